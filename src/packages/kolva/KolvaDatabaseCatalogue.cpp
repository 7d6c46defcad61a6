#include "packages/kolva/KolvaDatabaseCatalogue.h"

#include "packages/kolva/KolvaPackage.h"

namespace kolva {

namespace {

// The business entities have the ids 0 to 178; above that stand the client-only and companion entities.
constexpr int64_t kLastBusinessId = 178;

}  // namespace

std::optional<std::u16string> getEntityName(int64_t id) {
    if (id < 0 || id > kLastBusinessId)
        return std::nullopt;
    const CatalogueEntity* entity = catalogueEntity(id);
    if (!entity || (entity->kind != CatalogueKind::Replicated && entity->kind != CatalogueKind::Local) ||
        entity->group.empty())
        return std::nullopt;  // pull queries and system entities
    std::u16string name(u"ZYR_KOLVA");
    name += entity->name;
    return name;
}

std::shared_ptr<platform::DictionaryBox> getTableMBOMap() {
    auto map = std::make_shared<platform::DictionaryBox>();
    for (const CatalogueEntity& entity : catalogue())
        map->set(std::u16string(entity.table), platform::box(entity.name));
    return map;
}

}  // namespace kolva
