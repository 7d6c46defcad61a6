// The KOLVA package as a whole, read from its generated metadata: every class and entity of the package's tables is
// generated, in their order, with the published ids 0 to 232; the 25 publications hold fresh generated records of
// their 368 members in order; the 37 relationships have their accessors at both ends; the 205 indexes stand in the
// created file; and every stored statement of every class prepares on that file, the texts that read another
// entity's table included.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "KolvaTestPackage.h"
#include "KolvaTotals.h"
#include "engine/api/CVApi.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "packages/kolva/ZYR_KOLVAKOLVADBMetaData.h"

namespace kolva::testing::totals {
namespace {

// These four records follow ChangeLogImpl in each business publication, follow the pull queries in
// "unsubscribe", and open "system". Their order matters, because the member lists are compared as
// sequences and not as sets.
const std::vector<std::u16string> kSystemMembers = {u"LogRecordImpl", u"OperationReplay", u"SISSubscription",
                                                    u"PackageProperties"};

// The class list: the parameter structure, the business entities, the system classes, the three classes of each
// subscription root and the personalisation and key classes.
std::vector<std::u16string> expectedClasses() {
    // The counts add up as 1 parameter structure, 122 business entities, 8 system classes, 3 for
    // each of the 51 roots (153) and 5 closing classes, which makes 289. A new root therefore
    // moves the total by three.
    std::vector<std::u16string> out = {u"Z_CRM_SFINAN_CLIENTE_I_PARTNER"};
    out.insert(out.end(), kBusinessEntities.begin(), kBusinessEntities.end());
    for (const char16_t* name : {u"LogRecordImpl", u"OperationReplay", u"SISSubscriptionKey", u"SISSubscription",
                                 u"PackageProperties", u"ChangeLogKey", u"ChangeLogImpl", u"OfflineAuthentication"})
        out.emplace_back(name);
    // The three classes of one root stand together, so the list runs root by root and not kind by
    // kind.
    for (const std::u16string& root : kRoots) {
        out.push_back(root + u"Subscription");
        out.push_back(root + u"SynchronizationParameters");
        out.push_back(root + u"_pull_pq");
    }
    for (const char16_t* name : {u"KeyPackageName", u"ClientPersonalization", u"PersonalizationParameters",
                                 u"KeyGenerator", u"LocalKeyGenerator"})
        out.emplace_back(name);
    return out;
}

// The entity list: the classes of the class list that are entities, in the same order.
std::vector<std::u16string> expectedEntities() {
    // 122 business entities, 6 system entities, 2 for each of the 51 roots (102) and 3 closing
    // ones make 233. The key, subscription and parameter structures of the class list are left out
    // here because they have no table.
    std::vector<std::u16string> out = kBusinessEntities;
    for (const char16_t* name : {u"LogRecordImpl", u"OperationReplay", u"SISSubscription", u"PackageProperties",
                                 u"ChangeLogImpl", u"OfflineAuthentication"})
        out.emplace_back(name);
    // A root's Subscription class is skipped, since it is a structure; the other two keep the
    // relative order they have in the class list.
    for (const std::u16string& root : kRoots) {
        out.push_back(root + u"SynchronizationParameters");
        out.push_back(root + u"_pull_pq");
    }
    for (const char16_t* name : {u"ClientPersonalization", u"KeyGenerator", u"LocalKeyGenerator"})
        out.emplace_back(name);
    return out;
}

// What the id tables say about one entity. The default id of -1 lies outside the valid range, so
// an entry that was never filled cannot pass for the entity with id 0.
struct ExpectedEntity {
    int32_t id = -1;
    std::u16string table;
    std::u16string group;
};

// Folds the letters A to Z only and leaves digits, underscores and other characters alone, which
// is enough for table names: PDV_LDCTRL becomes pdv_ldctrl. The text is taken by value, so the
// caller's name keeps its case.
std::u16string lower(std::u16string text) {
    for (char16_t& c : text)
        c = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
    return text;
}

// Every entity's id, table and synchronisation group, from the id tables.
std::map<std::u16string, ExpectedEntity> expectedById() {
    // The map is keyed by entity name, so a name that occurs in two of the id tables would
    // overwrite its first entry. The caller's check for 233 entries is what reveals such a
    // duplicate.
    std::map<std::u16string, ExpectedEntity> out;
    for (const BusinessRow& row : kBusinessById)
        out[row.name] = {row.id, u"kolva_1_0_" + lower(row.name), row.group};
    // Each root yields two entities with different naming rules. For PDV_LDCTRL the pull query's
    // table is kolva_1_0_pdv_ldctrl_pull_pq in the group "unsubscribe", while the parameters'
    // table is co_kolva_1_0_pdv_ldctrlsp with an empty group.
    for (const RootRow& row : kRootRows) {
        out[std::u16string(row.root) + u"_pull_pq"] = {row.pullQueryId, u"kolva_1_0_" + lower(row.root) + u"_pull_pq",
                                                       u"unsubscribe"};
        out[std::u16string(row.root) + u"SynchronizationParameters"] = {
            row.parametersId, u"co_kolva_1_0_" + lower(row.root) + u"sp", u""};
    }
    // System rows bring their table name ready-made, because it is not derived from the entity
    // name here.
    for (const SystemRow& row : kSystemRows)
        out[row.name] = {row.id, row.table, row.group};
    return out;
}

// The publications and their members: a business group's own entities, the system members, its pull queries and the
// key generator; then "unsubscribe", "system" and "initialSync".
std::vector<std::pair<std::u16string, std::vector<std::u16string>>> expectedPublications() {
    std::vector<std::pair<std::u16string, std::vector<std::u16string>>> out;
    // Each business group has six fixed members, namely ChangeLogImpl, the four system members and
    // KeyGenerator, around its own entities and pull queries. A publication of 8 members thus has
    // two of its own.
    for (const GroupRow& group : kGroups) {
        std::vector<std::u16string> members = group.own;
        members.emplace_back(u"ChangeLogImpl");
        members.insert(members.end(), kSystemMembers.begin(), kSystemMembers.end());
        members.insert(members.end(), group.pullQueries.begin(), group.pullQueries.end());
        members.emplace_back(u"KeyGenerator");
        out.emplace_back(group.name, members);
    }
    // All 51 pull queries are gathered here although each is also listed in its business group;
    // with the four system members and the key generator that makes 56.
    std::vector<std::u16string> unsubscribe;
    for (const std::u16string& root : kRoots)
        unsubscribe.push_back(root + u"_pull_pq");
    unsubscribe.insert(unsubscribe.end(), kSystemMembers.begin(), kSystemMembers.end());
    unsubscribe.emplace_back(u"KeyGenerator");
    out.emplace_back(u"unsubscribe", unsubscribe);
    std::vector<std::u16string> system = kSystemMembers;
    system.emplace_back(u"KeyGenerator");
    out.emplace_back(u"system", system);
    out.emplace_back(u"initialSync", std::vector<std::u16string>{u"PackageProperties", u"KeyGenerator"});
    return out;
}

// A wrong record type or a missing name becomes a marker text instead of a crash, so the list
// comparison that follows fails and prints the position of the odd entry. A null object takes the
// same path as a wrong type.
std::u16string nameOf(const platform::ObjectPtr& object) {
    const auto record = std::dynamic_pointer_cast<ZYRClassMetaDataRBS>(object);
    return record ? record->name().value_or(u"(none)") : u"(not a class record)";
}

// Keeps the list's order, so that comparing the result with an expected vector checks order, count
// and names in one step.
std::vector<std::u16string> names(const ZYRObjectList& list) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < list.size(); ++i)
        out.push_back(nameOf(list.item(i)));
    return out;
}

// The names come in the record's attribute order, and an attribute without a name shows up as an
// empty text instead of being dropped, which keeps positions comparable.
std::vector<std::u16string> attributeNames(const ZYRClassMetaDataRBS& record) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < record.attributes()->size(); ++i)
        out.push_back(
            std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(record.attributes()->item(i))->name().value_or(u""));
    return out;
}

// Looks among the generated entities only, so a structure such as ChangeLogKey gives nullptr even
// though it has a generated class. The result points to the generated descriptor itself, which
// lets the relationship test compare descriptors by address.
const ZYRGeneratedClass* generatedEntity(std::u16string_view name) {
    for (const ZYRGeneratedClass* info : generatedEntities())
        if (info->entityName == name)
            return info;
    return nullptr;
}

// These tests read metadata alone and open no database. The index and statement tests further down
// use KolvaFixture instead, since they need the created file.
class KolvaTotalsTest : public ::testing::Test {
  protected:
    std::shared_ptr<ZYR_KOLVAKOLVADBMetaData> metadata_ = ZYR_KOLVAKOLVADBMetaData::getInstance();
};

// Compares three sources with each other: the expected lists, the generated class descriptors and
// the package's metadata object. Afterwards it checks each entity's record against the id tables
// and makes sure that the ids fill the range without a gap or a repeat.
TEST_F(KolvaTotalsTest, EveryClassAndEntityIsGeneratedInThePackagesOrderWithIdsZeroTo232) {
    const auto classes = expectedClasses();
    const auto entities = expectedEntities();
    // The expected lists are themselves checked first. If a helper table lost a row, the later
    // comparisons would otherwise blame the generated code.
    ASSERT_EQ(classes.size(), 289u);
    ASSERT_EQ(entities.size(), 233u);

    std::vector<std::u16string> generatedClassNames;
    for (const ZYRGeneratedClass* info : generatedClasses())
        generatedClassNames.emplace_back(info->className);
    // The generated class name carries the prefix ZYR_KOLVA and the metadata name does not, so the
    // prefix is added to the expectation here but not for the two metadata lists below.
    std::vector<std::u16string> prefixed;
    for (const std::u16string& name : classes)
        prefixed.push_back(u"ZYR_KOLVA" + name);
    EXPECT_EQ(generatedClassNames, prefixed) << "289 generated classes in class order";
    std::vector<std::u16string> generatedEntityNames;
    for (const ZYRGeneratedClass* info : generatedEntities())
        generatedEntityNames.emplace_back(info->entityName);
    EXPECT_EQ(generatedEntityNames, entities) << "233 generated entities in entity order";
    EXPECT_EQ(names(*metadata_->classList()), classes);
    EXPECT_EQ(names(*metadata_->entityList()), entities);

    const auto expected = expectedById();
    ASSERT_EQ(expected.size(), 233u);
    // Slot i holds the name of the entity with the id i, and an empty slot means that the id is
    // still free.
    std::vector<std::u16string> byId(233);
    for (const ZYRGeneratedClass* info : generatedEntities()) {
        const std::u16string name(info->entityName);
        SCOPED_TRACE(platform::u8(name));
        // The cast separates entities from plain class records: an entity whose metadata were only
        // a class record would give null and stop the test here.
        const auto record = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(generated::metaData(*info));
        ASSERT_TRUE(record);
        const auto it = expected.find(name);
        ASSERT_NE(it, expected.end());
        EXPECT_EQ(record->id(), it->second.id);
        EXPECT_EQ(record->table(), it->second.table);
        EXPECT_EQ(record->synchronizationGroup(), it->second.group);
        // Both bounds are assertions and not expectations because the id is used as an index into
        // the 233 slots right after them.
        ASSERT_GE(record->id(), 0);
        ASSERT_LT(record->id(), 233);
        EXPECT_TRUE(byId[static_cast<std::size_t>(record->id())].empty()) << "id " << record->id() << " twice";
        byId[static_cast<std::size_t>(record->id())] = name;
        // The package's entry is the generated singleton, whose class makes objects.
        EXPECT_EQ(std::static_pointer_cast<ZYRClassMetaDataProtocol>(metadata_->getEntity(name)),
                  std::static_pointer_cast<ZYRClassMetaDataProtocol>(record));
        // The class pointer is followed in the next two lines, so a record without one has to end
        // the test here.
        ASSERT_TRUE(record->klass());
        EXPECT_EQ(record->klass()->name, info->className);
        EXPECT_NE(record->klass()->newInstance, nullptr);
        EXPECT_FALSE(attributeNames(*record).empty());
    }
    // Names the missing id itself. With 233 entities, 233 slots and no id used twice, no slot can
    // stay empty, so a gap here goes together with a repeated id above.
    for (std::size_t id = 0; id < byId.size(); ++id)
        EXPECT_FALSE(byId[id].empty()) << "no entity has the id " << id;
    // The two flags are opposites for business entities: a replicated one accepts pending changes
    // and is not client-only, and one that is not replicated is the reverse. The same column of
    // the table decides both.
    for (const BusinessRow& row : kBusinessById) {
        const auto record = metadata_->getEntity(row.name);
        EXPECT_EQ(record->allowPending(), row.replicated) << platform::u8(row.name);
        EXPECT_EQ(record->isClientOnly(), !row.replicated) << platform::u8(row.name);
    }
    // The structures are classes of their own generated records, not entities.
    for (const char16_t* structure : {u"Z_CRM_SFINAN_CLIENTE_I_PARTNER", u"SISSubscriptionKey", u"ChangeLogKey",
                                      u"KeyPackageName", u"PersonalizationParameters", u"RESELLERSubscription"}) {
        // getClass answers for structures as well as entities, whereas getEntity further down must
        // throw for them and not return null. RESELLERSubscription stands for the subscription
        // structures of all roots.
        const auto record = metadata_->getClass(structure);
        ASSERT_TRUE(record) << platform::u8(structure);
        EXPECT_FALSE(attributeNames(*std::dynamic_pointer_cast<ZYRClassMetaDataRBS>(record)).empty())
            << platform::u8(structure);
        EXPECT_THROW(metadata_->getEntity(structure), ZYRBaseException) << platform::u8(structure);
    }
    // The package's id table holds no entry without its generated class.
    for (const CatalogueEntity& entry : catalogue())
        EXPECT_TRUE(generatedEntity(entry.name)) << platform::u8(entry.name) << " has no generated class";
}

// A publication's members must be copies built anew from the generated classes. The test therefore
// looks for different objects with equal content: the pointers differ from the singletons, while
// id, table, attributes, keys, indexes and class agree.
TEST_F(KolvaTotalsTest, TwentyFivePublicationsOf368FreshGeneratedRecordsInOrder) {
    const auto publications = expectedPublications();
    ASSERT_EQ(publications.size(), 25u);
    ASSERT_EQ(metadata_->publications()->size(), 25);
    std::size_t total = 0;
    // Holds the addresses of the records met so far across all publications. KeyGenerator, for
    // example, belongs to every one of the 25 and must be a separate record each time.
    std::set<const void*> seen;
    for (std::size_t p = 0; p < publications.size(); ++p) {
        const auto& [name, members] = publications[p];
        SCOPED_TRACE(platform::u8(name));
        // Publications are matched by position as well as by name, since the package lists them in
        // a fixed order with the three general ones last.
        EXPECT_EQ(metadata_->publications()->item(static_cast<int32_t>(p)), name);
        const auto list = metadata_->getEntitiesByPublication(name);
        ASSERT_TRUE(list);
        EXPECT_EQ(names(*list), members);
        total += members.size();
        for (int32_t m = 0; m < list->size(); ++m) {
            const auto member = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(list->item(m));
            ASSERT_TRUE(member);
            // getEntity returns the shared generated record, which serves here as the pattern that
            // the publication's copy is measured against.
            const auto listed = metadata_->getEntity(*member->name());
            EXPECT_NE(member, listed) << "a new record, not the singleton";
            EXPECT_TRUE(seen.insert(member.get()).second) << "one record per member";
            EXPECT_EQ(member->id(), listed->id());
            EXPECT_EQ(member->table(), listed->table());
            // Built from the generated class: its whole attribute list, keys and indexes, and its class.
            EXPECT_EQ(attributeNames(*member), attributeNames(*listed)) << platform::u8(*member->name());
            EXPECT_EQ(member->keyList()->size(), listed->keyList()->size()) << platform::u8(*member->name());
            EXPECT_EQ(member->indexList()->size(), listed->indexList()->size()) << platform::u8(*member->name());
            ASSERT_TRUE(member->klass());
            EXPECT_NE(member->klass()->newInstance, nullptr) << platform::u8(*member->name());
        }
    }
    EXPECT_EQ(total, 368u);
    // The total of 368 would not notice a member that moved from one group to another, so each
    // size is pinned as well. The last three are "unsubscribe" with 56, "system" with 5 and
    // "initialSync" with 2.
    const int counts[] = {8, 37, 8, 7, 7, 10, 11, 12, 8, 8, 8, 44, 8, 24, 9, 33, 8, 10, 12, 15, 8, 10, 56, 5, 2};
    for (std::size_t p = 0; p < publications.size(); ++p)
        EXPECT_EQ(static_cast<int>(publications[p].second.size()), counts[p]) << p;
}

// Follows each relationship row from both sides, first through the generated accessors and then
// through the metadata. Ids and names found on one side are used to check the other, so the two
// ends cannot drift apart unnoticed.
TEST_F(KolvaTotalsTest, EveryRelationshipHasItsAccessorsAtBothEnds) {
    ASSERT_EQ(std::size(kRelationships), 37u);
    // The totals are taken over all classes before the rows are followed. The loop below shows
    // that each listed relationship exists, and these sums show that no class has an additional
    // accessor that the table does not know.
    std::size_t lists = 0;
    std::size_t references = 0;
    for (const ZYRGeneratedClass* info : generatedClasses()) {
        lists += info->children.size();
        references += info->parents.size();
    }
    EXPECT_EQ(lists, 37u) << "no list accessor beyond the package's relationships";
    EXPECT_EQ(references, 37u);
    for (const RelationshipRow& r : kRelationships) {
        const std::string where = platform::u8(r.parent) + "." + platform::u8(r.parentEnd);
        SCOPED_TRACE(where);
        const ZYRGeneratedClass* parent = generatedEntity(r.parent);
        const ZYRGeneratedClass* child = generatedEntity(r.child);
        // Both descriptors are dereferenced from here on, so an unknown entity name in the row
        // stops the test.
        ASSERT_TRUE(parent && child);
        const auto parentRecord = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(generated::metaData(*parent));
        const auto childRecord = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(generated::metaData(*child));
        const auto list = parentRecord->getAttribute(r.parentEnd);
        const auto role = childRecord->getAttribute(r.childEnd);
        ASSERT_TRUE(list && role);
        // A list attribute has the child's name with a star as its type, and a reference attribute
        // has the parent's plain name. The star is what tells a collection from a single object.
        EXPECT_EQ(list->dataType()->name(), std::u16string(r.child) + u"*");
        EXPECT_EQ(role->dataType()->name(), r.parent);
        // The parent's list accessor names the child class, its role and foreign key.
        const auto children =
            std::find_if(parent->children.begin(), parent->children.end(),
                         [&](const ZYRGeneratedChildren& c) { return c.attributeId == list->ident(); });
        ASSERT_NE(children, parent->children.end()) << "no list accessor";
        // Compares addresses: the accessor has to lead to the very descriptor of the child class,
        // not merely to one with the same name.
        EXPECT_EQ(&children->child(), child);
        EXPECT_EQ(children->childRoleId, role->ident());
        EXPECT_EQ(children->fkAttribute, r.foreignKey);
        // The child's reference accessor names the parent class and the foreign key attribute.
        const auto parents = std::find_if(child->parents.begin(), child->parents.end(),
                                          [&](const ZYRGeneratedParent& p) { return p.roleId == role->ident(); });
        ASSERT_NE(parents, child->parents.end()) << "no parent accessor";
        EXPECT_EQ(&parents->parent(), parent);
        // The two accessors store the foreign key differently. The parent's list keeps the
        // attribute's name, and the child's reference keeps its numeric id, which is why the
        // attribute is looked up here first.
        const auto fk = childRecord->getAttribute(r.foreignKey);
        ASSERT_TRUE(fk);
        EXPECT_EQ(parents->fkId, fk->ident());
        // The metadata of both ends.
        const auto parentEnd = parentRecord->getRelation(r.parentEnd);
        const auto childEnd = childRecord->getRelation(r.childEnd);
        ASSERT_TRUE(parentEnd && childEnd);
        EXPECT_EQ(parentEnd->inverseEntity(), r.child);
        EXPECT_EQ(parentEnd->inverseAttribute(), r.childEnd);
        EXPECT_EQ(parentEnd->cascadeString(), r.cascade);
        EXPECT_EQ(childEnd->inverseEntity(), r.parent);
        EXPECT_EQ(childEnd->inverseAttribute(), r.parentEnd);
        EXPECT_EQ(childEnd->cascadeString(), u"none");
        EXPECT_EQ(childEnd->fkAttribute(), r.foreignKey);
        // The cascade text is kept at the parent end, and the child end reads "none" even when the
        // relationship cascades. The flag isCascadeParent, in contrast, must agree at both ends,
        // and the child record then also has a cascade parent.
        const bool cascades = std::u16string_view(r.cascade) != u"none";
        EXPECT_EQ(parentEnd->isCascadeParent(), cascades);
        EXPECT_EQ(childEnd->isCascadeParent(), cascades);
        EXPECT_EQ(childRecord->cascadeParent() != nullptr, cascades);
    }
}

// Each root's synchronisation user parameter has the root's maximum length L in its three classes: varchar(4L) in the
// pull query and the synchronisation parameters, varchar(L) in the subscription structure.
TEST_F(KolvaTotalsTest, EverySubscriptionParameterHasItsRootsWidth) {
    ASSERT_EQ(std::size(kRootRows), 51u);
    for (const RootRow& row : kRootRows) {
        SCOPED_TRACE(platform::u8(row.root));
        const std::u16string root(row.root);
        // With a length of 25 the wide type is varchar(100) and the narrow one varchar(25).
        const std::u16string wide = u"varchar(" + platform::u16(std::to_string(4 * row.length)) + u")";
        const std::u16string narrow = u"varchar(" + platform::u16(std::to_string(row.length)) + u")";
        // The pull query calls the parameter SyncpUseridParam and the other two classes call it
        // SyncpUserid, so each class is paired with its own attribute name and SQL type.
        const std::pair<std::u16string, std::pair<const char16_t*, std::u16string>> classes[] = {
            {root + u"_pull_pq", {u"SyncpUseridParam", wide}},
            {root + u"SynchronizationParameters", {u"SyncpUserid", wide}},
            {root + u"Subscription", {u"SyncpUserid", narrow}},
        };
        for (const auto& [name, parameter] : classes) {
            const auto record = std::dynamic_pointer_cast<ZYRClassMetaDataRBS>(metadata_->getClass(name));
            ASSERT_TRUE(record) << platform::u8(name);
            const auto attribute = record->tryGetAttribute(parameter.first);
            ASSERT_TRUE(attribute) << platform::u8(name);
            // The maximum length is the root's plain length in all three classes; only the SQL
            // type is widened by four.
            EXPECT_EQ(attribute->maxLength(), row.length) << platform::u8(name);
            EXPECT_EQ(attribute->sqlType(), parameter.second) << platform::u8(name);
        }
        EXPECT_EQ(metadata_->getEntity(root + u"_pull_pq")->id(), row.pullQueryId);
        EXPECT_EQ(metadata_->getEntity(root + u"SynchronizationParameters")->id(), row.parametersId);
        // The pull query travels with its root's group.
        const auto members = metadata_->getEntitiesByPublication(row.group);
        ASSERT_TRUE(members);
        const auto listed = names(*members);
        EXPECT_NE(std::find(listed.begin(), listed.end(), root + u"_pull_pq"), listed.end());
    }
}

// The indexes of every entity, in index order: its own ones, then (a child) its foreign key's; a pull query's two.
struct Index {
    // The short name as the metadata has it. In the database file the table name and an underscore
    // are put before it.
    std::u16string name;
    std::vector<std::u16string> columns;
};

std::map<std::u16string, std::vector<Index>> expectedIndexes() {
    std::map<std::u16string, std::vector<Index>> out;
    // The entity's own indexes are added first because the test compares positions with the
    // metadata's index list.
    for (const IndexRow& row : kIndexes)
        out[row.entity].push_back({row.name, row.columns});
    // A foreign key index is named after the one column it covers. A child of several parents gets
    // one index per relationship, in the order of the relationship table.
    for (const RelationshipRow& r : kRelationships)
        out[r.child].push_back({r.foreignKey, {r.foreignKey}});
    // Assigns the two indexes instead of appending them, so these are the complete list for a pull
    // query.
    for (const std::u16string& root : kRoots)
        out[root + u"_pull_pq"] = {{u"remoteId", {u"remoteId"}}, {u"param_pull_index", {u"SyncpUseridParam"}}};
    return out;
}

// Checks each index twice, in the metadata by position and in the database file by name. The
// entity list drives the loop, so an expected index filed under a name that is no entity would be
// missing from the total at the end.
TEST_F(KolvaFixture, AllTwoHundredAndFiveIndexesStandInTheCreatedFile) {
    const auto expected = expectedIndexes();
    const auto metadata = ZYR_KOLVAKOLVADBMetaData::getInstance();
    std::size_t total = 0;
    const auto connection = db_->getConnectionWrapper();
    CVDatabaseSchema* schema = connection->getConnection()->GetDatabaseSchema();
    ASSERT_TRUE(schema);
    for (const std::u16string& name : expectedEntities()) {
        SCOPED_TRACE(platform::u8(name));
        const auto entity = metadata->getEntity(name);
        const auto found = expected.find(name);
        // An entity without an entry is still checked, with an empty list: its metadata must then
        // hold no index and its table nothing but the primary key.
        const std::vector<Index> indexes = found == expected.end() ? std::vector<Index>{} : found->second;
        total += indexes.size();
        // The metadata's index list, in order.
        ASSERT_EQ(entity->indexList()->size(), static_cast<int32_t>(indexes.size()));
        for (std::size_t i = 0; i < indexes.size(); ++i) {
            const auto index =
                std::dynamic_pointer_cast<ZYRIndexMetaData>(entity->indexList()->item(static_cast<int32_t>(i)));
            ASSERT_TRUE(index);
            EXPECT_EQ(index->name(), indexes[i].name);
            EXPECT_FALSE(index->unique()) << platform::u8(indexes[i].name);
        }
        // The file's table: its primary key and exactly these indexes, each on its columns in order.
        const std::string table = platform::u8(*entity->table());
        CVTableSchema* t = schema->GetTableSchema(table.c_str());
        ASSERT_TRUE(t) << table;
        // The primary key counts as one more index. A pull query's table therefore has 3, namely
        // the primary key, remoteId and param_pull_index.
        EXPECT_EQ(t->GetIndexCount(), indexes.size() + 1) << table;
        for (const Index& index : indexes) {
            // For example, the index remoteId of the PDV_LDCTRL pull query is called
            // kolva_1_0_pdv_ldctrl_pull_pq_remoteId in the file.
            const std::string indexName = table + "_" + platform::u8(index.name);
            CVIndexSchema* made = t->GetIndexSchema(indexName.c_str());
            ASSERT_TRUE(made) << indexName;
            std::vector<std::u16string> columns;
            // Columns of an index are numbered from 1, so the last one is at the column count
            // itself.
            for (uint16_t c = 1; c <= made->GetColumnCount(); ++c)
                columns.push_back(platform::u16(made->GetColumnName(c)));
            EXPECT_EQ(columns, index.columns) << indexName;
            EXPECT_FALSE(made->IsUnique()) << indexName;
            made->Close();
        }
        t->Close();
    }
    // The schema objects are closed from the inside out, index, table, then schema, before the
    // connection they came from goes back to the pool.
    schema->Close();
    connection->releaseToPool();
    // 37 foreign key indexes and two for each of the 51 pull queries (102) leave 66 that the
    // entities define themselves.
    EXPECT_EQ(total, 205u);
}

// Every stored statement of every generated class, prepared on the package's created file: a text that names a
// column or table the schema lacks fails here. The texts that read another entity's table are among them.
TEST_F(KolvaFixture, EveryStoredStatementOfEveryClassPreparesOnTheCreatedFile) {
    // Counts the texts that prepared successfully; one that fails is reported and not counted.
    int32_t statements = 0;
    std::set<std::u16string> crossEntity;
    const auto connection = db_->getConnectionWrapper();
    // Collects the distinct package tables that a text names in quotes. The suffix "_os" is cut
    // off, so a query over kolva_1_0_pdv_ldctrl and its original-state table counts as one table
    // and not as a cross-entity read. Tables that begin with "co_" are not collected, because the
    // search text includes the opening quote.
    auto tablesRead = [](const std::u16string& sql) {
        std::set<std::u16string> tables;
        for (std::size_t at = sql.find(u"\"kolva_1_0_"); at != std::u16string::npos;
             at = sql.find(u"\"kolva_1_0_", at + 1)) {
            // Takes the text between the quotes. If the opening quote is at 0 and the closing one
            // at 21, the length is 21 - 0 - 1 = 20, which is exactly kolva_1_0_pdv_ldctrl.
            std::u16string table = sql.substr(at + 1, sql.find(u'"', at + 1) - at - 1);
            if (table.ends_with(u"_os"))
                table.resize(table.size() - 3);
            tables.insert(table);
        }
        return tables;
    };
    // Prepares the text and closes the statement without running it, so no parameters or rows are
    // needed. A failure is recorded with the class, the query and the full SQL, and the loop goes
    // on, so one run shows every broken text.
    auto prepare = [&](const ZYRGeneratedClass& info, std::u16string_view name, const std::u16string& sql) {
        try {
            connection->prepareStatement(sql)->close();
            ++statements;
            if (tablesRead(sql).size() > 1)
                crossEntity.insert(std::u16string(info.entityName) + u"." + std::u16string(name));
        } catch (const platform::Exception& error) {
            ADD_FAILURE() << platform::u8(info.className) << " " << platform::u8(name) << ": "
                          << platform::u8(error.reason().value_or(u"")) << "\n"
                          << platform::u8(sql);
        }
    };
    for (const ZYRGeneratedClass* info : generatedClasses()) {
        // The stored findAll text starts at its column list, so "select" is put before it here.
        // The findSub text is already a complete statement.
        if (!info->findAllText.empty())
            prepare(*info, u"findAll", u"select " + std::u16string(info->findAllText));
        if (!info->findSubText.empty())
            prepare(*info, u"findSub", std::u16string(info->findSubText));
        // A query marked single holds its whole text, while one that returns a list lacks the
        // leading "select" just as findAll does. Mixing up the two would make valid texts fail to
        // prepare.
        for (const ZYRGeneratedQuery& query : info->queries)
            prepare(*info, query.name,
                    query.single ? std::u16string(query.text) : u"select " + std::u16string(query.text));
    }
    connection->releaseToPool();
    // A lower bound and not an exact count. It guards against a run that passes because the texts
    // were empty and nothing was prepared.
    EXPECT_GT(statements, 400);
    // The activities' searches by point-of-sale and reseller name and the head's subset by the activities' fronts.
    for (const std::u16string prefix :
         {u"ACTVT_ACTIVE.findByPdvName", u"ACTVT_ACTIVE.findByResellerName", u"PDV_HEAD.findGAFrenteSubset"}) {
        // The names are compared by prefix, so any query whose name begins this way satisfies the
        // check.
        EXPECT_TRUE(std::any_of(crossEntity.begin(), crossEntity.end(),
                                [&](const std::u16string& each) { return each.starts_with(prefix); }))
            << platform::u8(prefix) << " reads another entity's table and prepares";
    }
}

}  // namespace
}  // namespace kolva::testing::totals
