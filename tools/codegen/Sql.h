// What the generator derives from a model: generated column names, the select lists of finders, the pending filter
// and the stored SQL texts of the finders (the texts that the generated classes keep as constants).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "codegen/Model.h"

namespace codegen {

// The replicated-row system attributes that every replicated entity declares after its own.
bool isSystemAttribute(const std::string& name);
// The generated column of the index-th business attribute: "a" to "z" without "k", then "ba", "bb" ...
std::string generatedColumn(int index);
// A large string or binary (never in a select list).
bool isLarge(const Attribute& attribute);
// Whether the attribute has a column of its table.
bool isStored(const Attribute& attribute);
// The surrogate-key attribute of an entity (its single key), or nullptr.
const Attribute* surrogateKey(const Entity& entity);
std::string lower(std::string text);

// alias."column" of every stored attribute that is not large, in declaration order, joined by ",".
std::string selectList(const Entity& entity, const std::string& alias);
// (((x."pending" = 1 or not exists (select x_os."<sk>" from "<table>_os" x_os where x_os."<sk>" = x."<sk>"))))
std::string pendingFilter(const Entity& entity);
// The stored text of a finder of a replicated or local entity: for a list finder (after "select ") it begins with
// a blank, for a single finder with "SELECT". Without a query: findAll:take:. A query's own "text" stands as it is.
std::string finderText(const Entity& entity, const Operation* query);
// The derived text of a child's finder of its parent's rows (get<R>s_for_<PARENT>:skip:take:): the select list,
// lower-case " from " and " where ", the pending filter of a replicated child, then ( x."<ROLE>FK"=?).
std::string childFinderText(const Entity& entity, const Operation& query);
// The double-quoted names of a SQL text (tables and columns), in order; single-quoted literals are skipped.
std::vector<std::string> quotedNames(const std::string& text);
// What the generated code does with a query or operation parameter of a data type the binder knows: the C++
// argument type of the finder or operation, and the ZYRJsonObject setter that records it in an operation record.
struct ParameterKind {
    const char* type;
    const char* argument;
    const char* jsonSetter;
};
// The kind of a scalar parameter type, or nullptr when the binder does not know it.
const ParameterKind* parameterKind(const std::string& type);
// The structure a "<STRUCTURE>*" parameter lists, or empty for any other type.
std::string structureListOf(const std::string& type);
// The number of comma-separated items of a select list (commas inside parentheses and literals do not count).
std::size_t selectItemCount(const std::string& select);

// A generic operation a local entity's metadata may list after the model's own (operationTail): its return type
// ("" for the entity's list type "<E>*", "pk" for the type of _pk), whether it is static, and whether it takes the
// one parameter query: "com.tarvik.persistence.Query".
struct TailOperation {
    const char* name;
    const char* returns;
    bool isStatic;
    bool takesQuery;
    bool isCreate = false;  // the create operation of a replicated entity whose rows are its operation's calls
};
// The tail operation of that name, or nullptr when a local entity has none of that name.
const TailOperation* localTailOperation(const std::string& name);
// The same for a replicated entity: its kind's generic operations, and "create" for an entity whose rows are the
// calls of another entity's operation (its metadata lists the create it travels as).
const TailOperation* replicatedTailOperation(const std::string& name);

// Pull-query entities: the stored text of findAll:take: and the statement of findSub:withSyncpUserid:.
std::string pullQueryFindAllText(const Entity& pullQuery);
std::string pullQueryFindSubText(const Entity& pullQuery, const std::string& parameterColumn);

}  // namespace codegen
