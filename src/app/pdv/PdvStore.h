// PdvStore: what the point-of-sale list reads from the device's database: the head rows (with the manager and
// "full" marks of their point-of-sale rows), the sales fronts and Horeca channels of the customizing, and the
// bottle-development codes. The list asks it once per change of its contents and works on the copy; tests give
// a store of their own rows.
//
// Threads: the real store reads through the object layer's pooled connections, from the thread that calls it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/pdv/PdvRows.h"

namespace app {

struct PdvFront {
    std::u16string code;         // FRENTE_COD
    std::u16string description;  // FRENTE_DESC
};

struct PdvChannel {
    std::u16string code;         // HORECA_COD
    std::u16string description;  // HORECA_DESC
};

class PdvStore {
  public:
    virtual ~PdvStore() = default;
    // Every head row in the order the database returns them.
    virtual std::vector<PdvRow> heads() = 0;
    // Re-reads one head row: nullopt when it is gone.
    virtual std::optional<PdvRow> head(const std::u16string& key) = 0;
    virtual std::vector<PdvFront> fronts() = 0;
    virtual std::vector<PdvChannel> channels() = 0;
    virtual std::vector<std::u16string> bottleDevelopmentCodes() = 0;
    // The short description of a classification's bottle parametrisation; empty when none.
    virtual std::u16string bottleDescription(const std::u16string& clasificCod) = 0;
};

// The device's database through the KOLVA package.
std::shared_ptr<PdvStore> makeKolvaPdvStore();

}  // namespace app
