// The KOLVA entity catalogue as the package is built with it: ids, kinds, tables, keys, relationships, indexes,
// the class and entity order and the publications, and the database lookups over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "packages/kolva/KolvaDatabaseCatalogue.h"
#include "packages/kolva/KolvaPackage.h"

namespace kolva {
namespace {

// Only the ASCII letters A to Z are folded; digits, underscores and all other code units pass
// through unchanged, so "PDV_HEAD" becomes "pdv_head". The work is done on a copy because a view
// cannot be written to.
std::u16string lower(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out)
        c = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
    return out;
}

// The result points at the element inside publications(), so it is usable only as long as that
// list lives. Null means that no name is equal, letter case included.
const PublicationInfo* publication(std::u16string_view name) {
    for (const PublicationInfo& p : publications()) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

bool has(std::span<const std::u16string_view> list, std::u16string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

TEST(Catalogue, IdsRunWithoutGapsInByteOrderOfTheFirstRange) {
    ASSERT_EQ(catalogue().size(), 233u);
    std::map<int32_t, std::u16string_view> byId;
    // emplace reports false in second when the id is already taken, so a repeated id is named here
    // instead of silently losing an entity.
    for (const CatalogueEntity& e : catalogue())
        EXPECT_TRUE(byId.emplace(e.id, e.name).second) << "id " << e.id;
    // With 233 distinct ids, a lowest of 0 and a highest of 232, no number in between can be
    // missing.
    ASSERT_EQ(byId.size(), 233u);
    EXPECT_EQ(byId.begin()->first, 0);
    EXPECT_EQ(byId.rbegin()->first, 232);
    // The order is by code unit, in which a prefix comes before the longer name: PDV has id 72 and
    // PDV_HEAD id 94.
    for (int32_t id = 1; id <= 178; ++id)
        EXPECT_LT(byId[id - 1], byId[id]) << "ids 0 to 178 follow the names' byte order at " << id;
    // From 179 on the ids no longer follow the names. Ids 180 to 230 span 51 numbers, as many as
    // there are synchronization parameter entities in the next test.
    EXPECT_EQ(byId[179], u"OfflineAuthentication");
    EXPECT_EQ(byId[180], u"ACTVT_ACTIVESynchronizationParameters");
    EXPECT_EQ(byId[230], u"TASK_LDCTRLSynchronizationParameters");
    EXPECT_EQ(byId[231], u"ClientPersonalization");
    EXPECT_EQ(byId[232], u"LocalKeyGenerator");
    for (const auto& [id, name] : byId)
        EXPECT_EQ(catalogueEntity(id)->name, name);
    EXPECT_EQ(catalogueEntity(int64_t{233}), nullptr);
    EXPECT_EQ(catalogueEntity(int64_t{-1}), nullptr);
}

TEST(Catalogue, KindsCountsTablesAndKeysFollowTheirRules) {
    std::map<CatalogueKind, int> kinds;
    int clientOnlyLocals = 0;
    for (const CatalogueEntity& e : catalogue()) {
        ++kinds[e.kind];
        SCOPED_TRACE(std::string(e.name.begin(), e.name.end()));
        // This is the plain table name; the branches below replace or prefix it. PDV_HEAD_pull_pq
        // keeps it and is stored in kolva_1_0_pdv_head_pull_pq.
        std::u16string table = u"kolva_1_0_" + lower(e.name);
        if (e.kind == CatalogueKind::PullQuery) {
            EXPECT_EQ(e.name, std::u16string(e.root) + u"_pull_pq");
            EXPECT_EQ(e.group, u"unsubscribe");
            EXPECT_EQ(std::vector<std::u16string_view>(e.keys.begin(), e.keys.end()),
                      std::vector<std::u16string_view>{u"id"});
        } else if (e.kind == CatalogueKind::SynchronizationParameters) {
            // The table is built from the root, not from the entity's own name:
            // PDV_HEADSynchronizationParameters lives in co_kolva_1_0_pdv_headsp.
            table = u"co_kolva_1_0_" + lower(e.root) + u"sp";
            EXPECT_EQ(e.group, u"");
            EXPECT_EQ(e.keys.size(), 1u);
            EXPECT_EQ(e.keys[0], u"user_sp");
        } else if (e.group.empty()) {
            table = u"co_" + table;
            clientOnlyLocals += e.kind == CatalogueKind::Local;
        }
        // One table name follows neither pattern. The override stands after the branches so that
        // it wins over whatever they built.
        if (e.name == u"SISSubscription")
            table = u"zyr_sis_subscription";
        EXPECT_EQ(e.table, table);
        EXPECT_FALSE(e.keys.empty());
        EXPECT_EQ(e.superClassDefined, e.name != u"KeyGenerator" && e.name != u"LocalKeyGenerator");
        if (e.kind == CatalogueKind::Replicated) {
            EXPECT_TRUE(e.allowPending && !e.clientOnly);
        }
        if (e.kind == CatalogueKind::Local) {
            EXPECT_TRUE(!e.allowPending && e.clientOnly);
        }
    }
    // The five totals, 54, 70, 51, 51 and 7, add up to the 233 entities. An entity that changes
    // its kind therefore breaks two of them.
    EXPECT_EQ(kinds[CatalogueKind::Replicated], 54);
    EXPECT_EQ(kinds[CatalogueKind::Local], 68 + 2);
    EXPECT_EQ(clientOnlyLocals, 2);
    EXPECT_EQ(kinds[CatalogueKind::PullQuery], 51);
    EXPECT_EQ(kinds[CatalogueKind::SynchronizationParameters], 51);
    EXPECT_EQ(kinds[CatalogueKind::System], 7);

    const CatalogueEntity* changeLog = catalogueEntity(u"ChangeLogImpl");
    ASSERT_TRUE(changeLog);
    EXPECT_EQ(changeLog->base, u"ZYRAbstractEntityRBS");
    EXPECT_FALSE(changeLog->allowPending);
    EXPECT_EQ(changeLog->group, u"SyncGrpPdvLoadCtrl");
    EXPECT_EQ(changeLog->keyClass, u"ChangeLogKey");
    // Despite its name, the set gathers the names of the entities that have a key class of their
    // own, not the key classes.
    std::set<std::u16string_view> keyClasses;
    for (const CatalogueEntity& e : catalogue()) {
        if (!e.keyClass.empty())
            keyClasses.insert(e.name);
    }
    EXPECT_EQ(keyClasses, (std::set<std::u16string_view>{u"ChangeLogImpl", u"SISSubscription", u"KeyGenerator",
                                                         u"LocalKeyGenerator"}));
    EXPECT_EQ(catalogueEntity(u"PDV_VTAS_SKU_DW")->kind, CatalogueKind::Replicated);
}

TEST(Catalogue, ClassOrderHoldsTheEntityOrder) {
    ASSERT_EQ(classNames().size(), 289u);
    EXPECT_EQ(classNames().front(), u"Z_CRM_SFINAN_CLIENTE_I_PARTNER");
    EXPECT_EQ(classNames().back(), u"LocalKeyGenerator");
    // Filtering keeps the order of classNames(), so the comparison below fails for an entity that
    // is moved, left out or repeated. The other 56 of the 289 classes are not entities.
    std::vector<std::u16string_view> entitiesInClassOrder;
    for (const std::u16string_view name : classNames()) {
        if (catalogueEntity(name))
            entitiesInClassOrder.push_back(name);
    }
    std::vector<std::u16string_view> entityOrder;
    for (const CatalogueEntity& e : catalogue())
        entityOrder.push_back(e.name);
    EXPECT_EQ(entitiesInClassOrder, entityOrder);
    EXPECT_EQ(entityOrder[3], u"MOTIVOS_CUST");
    // Catalogue order differs from id order: ClientPersonalization stands at position 230 but has
    // id 231.
    EXPECT_EQ(entityOrder[230], u"ClientPersonalization");
}

TEST(Catalogue, RelationshipsAndIndexes) {
    ASSERT_EQ(relationships().size(), 37u);
    int cascading = 0;
    for (const CatalogueRelationship& r : relationships()) {
        cascading += r.cascade == u"save,create,update,delete";
        const CatalogueEntity* child = catalogueEntity(r.child);
        ASSERT_TRUE(child && catalogueEntity(r.parent));
        ASSERT_FALSE(child->indexes.empty());
        // The foreign key's index has to be the last one of the child, bearing the foreign key's
        // name and leading with its column. An index appended after it would break this.
        EXPECT_EQ(child->indexes.back().name, r.foreignKey);
        EXPECT_EQ(child->indexes.back().columns[0], r.foreignKey);
    }
    EXPECT_EQ(cascading, 36);
    EXPECT_EQ(relationships().back().cascade, u"none");

    std::size_t indexes = 0;
    for (const CatalogueEntity& e : catalogue()) {
        indexes += e.indexes.size();
        // Attributes and columns are parallel lists, the model's name and the table's column at
        // the same position, hence the equal sizes.
        for (const CatalogueIndex& index : e.indexes) {
            EXPECT_FALSE(index.unique);
            EXPECT_EQ(index.attributes.size(), index.columns.size());
        }
        if (e.kind == CatalogueKind::PullQuery) {
            // Two indexes for each of the 51 pull queries make 102 of the 205 counted below; the
            // other kinds share the remaining 103.
            ASSERT_EQ(e.indexes.size(), 2u);
            EXPECT_EQ(e.indexes[0].name, u"remoteId");
            EXPECT_EQ(e.indexes[1].name, u"param_pull_index");
            EXPECT_EQ(e.indexes[1].columns[0], u"SyncpUseridParam");
        }
    }
    EXPECT_EQ(indexes, 205u);
    const CatalogueEntity* active = catalogueEntity(u"ACTVT_ACTIVE");
    EXPECT_EQ(active->indexes[0].columns[0], u"b");
    EXPECT_EQ(catalogueEntity(u"RESELLER")->indexes[0].attributes[0], u"RESLLER_NUM");
}

TEST(Catalogue, PublicationsAndTheirMembers) {
    ASSERT_EQ(publications().size(), 25u);
    // Expected member counts by position, so a reordered publication shows up as well as a changed
    // one. They add up to the 368 checked after the loop; the last entry, 2, leaves initialSync
    // just the two members required below.
    const int counts[] = {8, 37, 8, 7, 7, 10, 11, 12, 8, 8, 8, 44, 8, 24, 9, 33, 8, 10, 12, 15, 8, 10, 56, 5, 2};
    std::size_t total = 0;
    for (std::size_t i = 0; i < 25; ++i) {
        const PublicationInfo& p = publications()[i];
        EXPECT_EQ(static_cast<int>(p.members.size()), counts[i]) << i;
        total += p.members.size();
        EXPECT_TRUE(has(p.members, u"KeyGenerator"));
        EXPECT_TRUE(has(p.members, u"PackageProperties"));
        EXPECT_EQ(has(p.members, u"ChangeLogImpl"), i < 22) << i;
        for (const std::u16string_view member : p.members) {
            const CatalogueEntity* e = catalogueEntity(member);
            ASSERT_TRUE(e);
            // A co_ table belongs to an entity without a synchronization group, which no
            // publication may list.
            EXPECT_FALSE(e->table.starts_with(u"co_"));
            // The group is compared for these two kinds only. KeyGenerator and PackageProperties
            // are in all 25 publications, so their single group could not equal each name.
            if (e->kind == CatalogueKind::Replicated || e->kind == CatalogueKind::Local) {
                EXPECT_EQ(e->group, p.name);
            }
        }
    }
    EXPECT_EQ(total, 368u);
    EXPECT_EQ(publications()[22].name, u"unsubscribe");
    EXPECT_EQ(publications()[24].name, u"initialSync");
    EXPECT_EQ(publication(u"test"), nullptr);
    EXPECT_EQ(publication(u"syncgrppdvdata"), nullptr);  // names match exactly
}

TEST(DatabaseCatalogue, EntityNamesAreGivenForBusinessIdsOnly) {
    // Ids of known entities can still give no name, as the noted rows show. The row with 1 shifted
    // by 32 guards against narrowing: cut to 32 bits it would be 0 and wrongly return the name of
    // ACTVT_ACTIVE.
    const std::pair<int64_t, std::optional<std::u16string>> cases[] = {
        {-1, std::nullopt},
        {0, u"ZYR_KOLVAACTVT_ACTIVE"},
        {72, u"ZYR_KOLVAPDV"},
        {94, u"ZYR_KOLVAPDV_HEAD"},
        {178, u"ZYR_KOLVATHRSH_COMM_TERMS_CUST"},
        {167, std::nullopt},  // SISSubscription
        {53, std::nullopt},   // KeyGenerator
        {39, std::nullopt},   // ChangeLogImpl
        {3, std::nullopt},    // a pull query
        {179, std::nullopt},
        {232, std::nullopt},
        {int64_t{1} << 32, std::nullopt},
    };
    for (const auto& [id, name] : cases)
        EXPECT_EQ(getEntityName(id), name) << id;
    int named = 0;
    for (int64_t id = 0; id <= 232; ++id)
        named += getEntityName(id).has_value();
    // 122 equals the 54 replicated entities plus the 68 local ones that have a group.
    EXPECT_EQ(named, 122);
}

TEST(DatabaseCatalogue, TheTableMapIsNewOnEveryCall) {
    const auto first = getTableMBOMap();
    const auto second = getTableMBOMap();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->size(), 233u);
    // Emptying one map must leave the other, and any fetched later, complete. Callers may
    // therefore change the map they receive.
    first->clear();
    EXPECT_EQ(second->size(), 233u);
    EXPECT_EQ(getTableMBOMap()->size(), 233u);
    const auto map = getTableMBOMap();
    // Keys are table names and values describe themselves as entity names, which is why the
    // irregular tables are looked up here.
    EXPECT_EQ(map->get(u"zyr_sis_subscription")->description(), u"SISSubscription");
    EXPECT_EQ(map->get(u"co_kolva_1_0_pdv_headsp")->description(), u"PDV_HEADSynchronizationParameters");
    EXPECT_EQ(map->get(u"kolva_1_0_pdv_head_pull_pq")->description(), u"PDV_HEAD_pull_pq");
    EXPECT_EQ(map->get(u"co_kolva_1_0_localkeygenerator")->description(), u"LocalKeyGenerator");
}

}  // namespace
}  // namespace kolva
