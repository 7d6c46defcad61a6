#include "packages/kolva/KolvaDatabaseCatalogue.h"

#include "packages/kolva/KolvaCatalogueMetaData.h"

namespace kolva {

namespace {

// The business entities have the ids 0 to 178; above that stand the client-only and companion entities.
constexpr int64_t kLastBusinessId = 178;

}  // namespace

std::optional<std::u16string> getEntityName(int64_t id) {
    return packages::businessEntityClassName<KolvaModel>(id, kLastBusinessId);
}

std::shared_ptr<platform::DictionaryBox> getTableMBOMap() {
    return packages::tableMBOMap<KolvaModel>();
}

}  // namespace kolva
