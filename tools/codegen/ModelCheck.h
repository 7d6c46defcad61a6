// Checks what the generator can derive against what the model states, and that the model is one the templates can
// generate: unique entity and attribute ids, each SQL type against its data type and length, the generated column
// sequence, the system attributes of replicated entities, the tables of the naming rule, the companions of a
// subscription root, keys, indexes and foreign keys that name declared attributes, operation ids 1, 2, 3 ...,
// query placeholders against their bind lists, stated select lists, default operations against the plain ones,
// the publication counts and the package's class and entity lists.
//
// Every finding names the model file, the entity and the attribute, operation or index; check() throws one
// ModelError that lists all findings, one per line.
#pragma once

#include <string>
#include <vector>

#include "codegen/Model.h"

namespace codegen {

// The findings, in model order; empty for a sound model.
std::vector<std::string> findings(const Package& package);
// What the checker could not check yet (a text or a copy that names an entity whose family is not generated):
// reported, not failed.
std::vector<std::string> notices(const Package& package);
// Throws ModelError with every finding when there is one.
void check(const Package& package);

}  // namespace codegen
