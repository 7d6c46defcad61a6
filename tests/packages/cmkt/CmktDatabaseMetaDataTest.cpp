// The package record of CMKT against the package's published tables: the entity ids, the class and entity order,
// the database operations, the publications with their members, the entity-name and table lookups of the package
// database and its message listeners; and the records of the system classes (attribute rows, keys, operations)
// with their stored finder texts prepared on a real file.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "CmktTestPackage.h"
#include "objectlayer/db/ZYREntityMessageListener.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRClassMap.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/query/metadata/ZYROperationMap.h"
#include "objectlayer/query/metadata/ZYROperationMetaData.h"
#include "objectlayer/query/metadata/ZYRParameterMetaData.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "packages/cmkt/SystemKeys.h"
#include "packages/cmkt/SystemLogs.h"
#include "packages/cmkt/SystemPersonalization.h"
#include "packages/cmkt/ZYR_CMKTCMKTDBMetaData.h"
#include "packages/common/PackageEntityMessageClass.h"

namespace cmkt::testing {
namespace {

// Cuts a table string at each ", " and keeps the order: "ACTION, LEAD" gives "ACTION" from index
// 0, then the search goes on at 8 and finds no comma, so "LEAD" is the last item. Names must be
// parted by exactly one comma and one space, since any further blank would become part of the next
// name.
std::vector<std::u16string> split(std::u16string_view text) {
    std::vector<std::u16string> out;
    std::size_t at = 0;
    // The position may equal the text's size, so an empty text still gives one empty item rather
    // than an empty list, and a text ending in ", " gives an empty last item.
    while (at <= text.size()) {
        const std::size_t comma = text.find(u", ", at);
        out.emplace_back(text.substr(at, comma == std::u16string_view::npos ? std::u16string_view::npos : comma - at));
        if (comma == std::u16string_view::npos)
            break;
        at = comma + 2;
    }
    return out;
}

// Gives a readable marker instead of failing when the object is null or not a class record, so a
// wrong list element shows up as a plain mismatch in the compared name lists.
std::u16string nameOf(const platform::ObjectPtr& object) {
    const auto record = std::dynamic_pointer_cast<ZYRClassMetaDataRBS>(object);
    return record ? record->name().value_or(u"(none)") : u"(not a class record)";
}

// Keeps the list's own order and its duplicates. Comparing the result with split() therefore
// checks membership, order and count in one step.
std::vector<std::u16string> names(const ZYRObjectList& list) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < list.size(); ++i)
        out.push_back(nameOf(list.item(i)));
    return out;
}

// The package's tables as published.
constexpr std::u16string_view kClasses =
    u"ZNO_RFC_SURVEY_CREATE_IM_ZNO_TT_SURVEY_RESP, ACTION, EVAL_HEAD, ACTION_LDCTRL, ACTION_OBJECTIVE_CUST, "
    u"ACTION_QUOTA_DATA_LOCAL, ACTION_STATUS_CUST, ACTION_TYDET_CUST, ACTION_TYPE_CUST, EVAL_CAT, EVAL_QU, EVAL_QV, "
    u"EVAL_RULE, EVAL_ZP, LEAD, LEAD_LDCTRL, LEAD_STATUS_CUST, LEAD_TYPE_CUST, ACTION_CHORECA_DATA, "
    u"ACTION_COMMENTS_DATA, ACTION_FRENTE_DATA, ACTION_PROD_DATA, ACTION_PROV_DATA, ACTION_QUOTA_DATA, "
    u"ACTION_QUOTA_DATA_LOCALKey, LogRecordImpl, OperationReplay, SISSubscriptionKey, SISSubscription, "
    u"PackageProperties, ChangeLogKey, ChangeLogImpl, OfflineAuthentication, ACTIONSubscription, "
    u"ACTIONSynchronizationParameters, ACTION_pull_pq, ACTION_LDCTRLSubscription, "
    u"ACTION_LDCTRLSynchronizationParameters, ACTION_LDCTRL_pull_pq, LEADSubscription, LEADSynchronizationParameters, "
    u"LEAD_pull_pq, LEAD_LDCTRLSubscription, LEAD_LDCTRLSynchronizationParameters, LEAD_LDCTRL_pull_pq, "
    u"ACTION_QUOTA_DATASubscription, ACTION_QUOTA_DATASynchronizationParameters, ACTION_QUOTA_DATA_pull_pq, "
    u"EVAL_HEADRESPOND_SURVEYOperation, KeyPackageName, ClientPersonalization, PersonalizationParameters, "
    u"KeyGenerator, LocalKeyGenerator";
// The class table without its eleven structures, in the same relative order. The structures are
// the survey response, the three key classes, the five subscriptions, KeyPackageName and
// PersonalizationParameters, which takes 54 names down to 43.
constexpr std::u16string_view kEntities =
    u"ACTION, EVAL_HEAD, ACTION_LDCTRL, ACTION_OBJECTIVE_CUST, ACTION_QUOTA_DATA_LOCAL, ACTION_STATUS_CUST, "
    u"ACTION_TYDET_CUST, ACTION_TYPE_CUST, EVAL_CAT, EVAL_QU, EVAL_QV, EVAL_RULE, EVAL_ZP, LEAD, LEAD_LDCTRL, "
    u"LEAD_STATUS_CUST, LEAD_TYPE_CUST, ACTION_CHORECA_DATA, ACTION_COMMENTS_DATA, ACTION_FRENTE_DATA, "
    u"ACTION_PROD_DATA, ACTION_PROV_DATA, ACTION_QUOTA_DATA, LogRecordImpl, OperationReplay, SISSubscription, "
    u"PackageProperties, ChangeLogImpl, OfflineAuthentication, ACTIONSynchronizationParameters, ACTION_pull_pq, "
    u"ACTION_LDCTRLSynchronizationParameters, ACTION_LDCTRL_pull_pq, LEADSynchronizationParameters, LEAD_pull_pq, "
    u"LEAD_LDCTRLSynchronizationParameters, LEAD_LDCTRL_pull_pq, ACTION_QUOTA_DATASynchronizationParameters, "
    u"ACTION_QUOTA_DATA_pull_pq, EVAL_HEADRESPOND_SURVEYOperation, ClientPersonalization, KeyGenerator, "
    u"LocalKeyGenerator";
// Entity ids 0 to 42, in id order.
constexpr std::u16string_view kById =
    u"ACTION, ACTION_CHORECA_DATA, ACTION_COMMENTS_DATA, ACTION_FRENTE_DATA, ACTION_LDCTRL, ACTION_LDCTRL_pull_pq, "
    u"ACTION_OBJECTIVE_CUST, ACTION_PROD_DATA, ACTION_PROV_DATA, ACTION_QUOTA_DATA, ACTION_QUOTA_DATA_pull_pq, "
    u"ACTION_STATUS_CUST, ACTION_TYDET_CUST, ACTION_TYPE_CUST, ACTION_pull_pq, ChangeLogImpl, EVAL_CAT, EVAL_HEAD, "
    u"EVAL_HEADRESPOND_SURVEYOperation, EVAL_QU, EVAL_QV, EVAL_RULE, EVAL_ZP, KeyGenerator, LEAD, LEAD_LDCTRL, "
    u"LEAD_LDCTRL_pull_pq, LEAD_STATUS_CUST, LEAD_TYPE_CUST, LEAD_pull_pq, LogRecordImpl, OperationReplay, "
    u"PackageProperties, SISSubscription, ACTION_QUOTA_DATA_LOCAL, OfflineAuthentication, "
    u"ACTIONSynchronizationParameters, ACTION_LDCTRLSynchronizationParameters, LEADSynchronizationParameters, "
    u"LEAD_LDCTRLSynchronizationParameters, ACTION_QUOTA_DATASynchronizationParameters, ClientPersonalization, "
    u"LocalKeyGenerator";
// One expected publication. The member text must follow the ", " format that split() reads, and
// its order counts, as it is compared with the record list position by position.
struct Publication {
    const char16_t* name;
    std::u16string_view members;
};
// Compared by index with the metadata's publication list, so the order of the rows is part of the
// expectation. Entities may appear in several rows: KeyGenerator and PackageProperties are in all
// nine, ChangeLogImpl in the first six.
constexpr Publication kPublications[] = {
    {u"SyncGrpLeadLoadCtrl",
     u"LEAD_LDCTRL, ChangeLogImpl, LogRecordImpl, OperationReplay, SISSubscription, PackageProperties, "
     u"LEAD_LDCTRL_pull_pq, KeyGenerator"},
    {u"SyncGrpCustData",
     u"LEAD_TYPE_CUST, LEAD_STATUS_CUST, ACTION_TYPE_CUST, ACTION_STATUS_CUST, ACTION_OBJECTIVE_CUST, "
     u"ACTION_TYDET_CUST, ChangeLogImpl, LogRecordImpl, OperationReplay, SISSubscription, PackageProperties, "
     u"KeyGenerator"},
    {u"SyncGrpActionLdCtrl",
     u"ACTION_LDCTRL, ChangeLogImpl, LogRecordImpl, OperationReplay, SISSubscription, PackageProperties, "
     u"ACTION_LDCTRL_pull_pq, KeyGenerator"},
    {u"SyncGrpAction",
     u"ACTION_PROV_DATA, ACTION_FRENTE_DATA, ACTION_PROD_DATA, ACTION_CHORECA_DATA, ACTION_COMMENTS_DATA, ACTION, "
     u"ACTION_QUOTA_DATA, ChangeLogImpl, LogRecordImpl, OperationReplay, SISSubscription, PackageProperties, "
     u"ACTION_pull_pq, ACTION_QUOTA_DATA_pull_pq, KeyGenerator"},
    {u"SyncGrpLead",
     u"LEAD, ChangeLogImpl, LogRecordImpl, OperationReplay, SISSubscription, PackageProperties, LEAD_pull_pq, "
     u"KeyGenerator"},
    {u"SyncEvalData",
     u"EVAL_QU, EVAL_HEAD, EVAL_CAT, EVAL_QV, EVAL_RULE, EVAL_ZP, EVAL_HEADRESPOND_SURVEYOperation, ChangeLogImpl, "
     u"LogRecordImpl, OperationReplay, SISSubscription, PackageProperties, KeyGenerator"},
    {u"unsubscribe",
     u"ACTION_pull_pq, ACTION_LDCTRL_pull_pq, LEAD_pull_pq, LEAD_LDCTRL_pull_pq, ACTION_QUOTA_DATA_pull_pq, "
     u"LogRecordImpl, OperationReplay, SISSubscription, PackageProperties, KeyGenerator"},
    {u"system", u"LogRecordImpl, OperationReplay, SISSubscription, PackageProperties, KeyGenerator"},
    {u"initialSync", u"PackageProperties, KeyGenerator"},
};

// Shared by the tests that look at the database record only. They need no database file, as
// everything is read from the metadata object.
class CmktDatabaseMetaDataTest : public ::testing::Test {
  protected:
    // The same instance serves every test of this fixture, so a test that changed it would affect
    // those that run after it. The tests here only read.
    std::shared_ptr<ZYR_CMKTCMKTDBMetaData> metadata_ = ZYR_CMKTCMKTDBMetaData::getInstance();
};

TEST_F(CmktDatabaseMetaDataTest, IdentityClassesAndEntitiesInThePackagesOrder) {
    EXPECT_EQ(metadata_->id(), 0);
    EXPECT_EQ(metadata_->name(), u"CMKTDB");
    EXPECT_EQ(metadata_->packageName(), u"ZYR_CMKT");
    EXPECT_EQ(metadata_->databaseName(), u"ZYR_CMKTCMKTDB");
    // The attribute list of the database record exists but is empty; it is dereferenced here, so a
    // null list would not pass for an empty one.
    EXPECT_EQ(metadata_->attributes()->size(), 0);
    EXPECT_EQ(names(*metadata_->classList()), split(kClasses));
    EXPECT_EQ(names(*metadata_->entityList()), split(kEntities));
    // The counts pin the expected tables themselves. A name dropped by mistake from both the table
    // and the metadata would still compare equal above, but would fail here.
    EXPECT_EQ(split(kClasses).size(), 54u);
    EXPECT_EQ(split(kEntities).size(), 43u);
    // Every entity carries its published id, and the class list holds the entity list's own record.
    const auto byId = split(kById);
    // Fatal, because the loop below takes the position in this table as the entity id.
    ASSERT_EQ(byId.size(), 43u);
    for (std::size_t id = 0; id < byId.size(); ++id) {
        SCOPED_TRACE(platform::u8(byId[id]));
        const auto entity = metadata_->getEntity(byId[id]);
        ASSERT_TRUE(entity);
        EXPECT_EQ(entity->id(), static_cast<int32_t>(id));
        // Same object, not just equal content: both lookups must lead to one record. The cast only
        // brings the two pointers to a common type for the comparison.
        EXPECT_EQ(metadata_->getClass(byId[id]), std::static_pointer_cast<ZYRClassMetaDataProtocol>(entity));
        // Checked first because the next line reads the name through this pointer.
        ASSERT_TRUE(entity->klass());
        // Class names carry the package prefix and entity names do not: EVAL_HEAD belongs to
        // ZYR_CMKTEVAL_HEAD.
        EXPECT_EQ(entity->klass()->name, u"ZYR_CMKT" + byId[id]);
    }
    // The structures are classes without an entity.
    for (const char16_t* structure : {u"ZNO_RFC_SURVEY_CREATE_IM_ZNO_TT_SURVEY_RESP", u"ACTION_QUOTA_DATA_LOCALKey",
                                      u"SISSubscriptionKey", u"ChangeLogKey", u"KeyPackageName",
                                      u"PersonalizationParameters", u"LEADSubscription"}) {
        EXPECT_EQ(metadata_->getClass(structure)->name(), structure);
        // Asking for a structure as an entity throws; it does not return null. Callers that are
        // unsure whether a name is an entity have to be ready for the exception.
        EXPECT_THROW(metadata_->getEntity(structure), ZYRBaseException) << platform::u8(structure);
    }
}

// The operations are compared by position, because a name alone does not identify one: overloads
// share it and differ in their parameters. The rows also hold two forms of
// submitPendingOperations, one without a parameter and one with a string.
TEST_F(CmktDatabaseMetaDataTest, SeventeenDatabaseOperationsWithTwoFormsOfCleaningAndSynchronising) {
    struct Row {
        const char16_t* name;
        const char16_t* returns;
        // Order matters, as the list is compared as a whole; an empty list stands for an operation
        // without parameters.
        std::vector<std::u16string> parameters;  // "name type"
    };
    const Row rows[] = {
        {u"createDatabase", u"void", {}},
        {u"cleanAllData", u"void", {u"p0 boolean"}},
        {u"cleanAllData", u"void", {}},
        {u"getSyncUsername", u"string", {}},
        {u"loginToSync", u"void", {u"p0 string", u"p1 string"}},
        {u"onlineLogin", u"void", {u"p0 string", u"p1 string"}},
        {u"offlineLogin", u"boolean", {u"p0 string", u"p1 string"}},
        {u"synchronize", u"void", {u"p0 string"}},
        {u"submitPendingOperations", u"void", {}},
        {u"synchronize", u"void", {}},
        {u"submitPendingOperations", u"void", {u"p0 string"}},
        {u"cancelPendingOperations", u"void", {}},
        {u"submitLogRecords", u"void", {}},
        {u"deleteDatabase", u"void", {}},
        {u"isSynchronized", u"boolean", {u"p0 string"}},
        {u"getLastSynchronizationTime", u"dateTime", {u"p0 string"}},
        {u"getPersonalizationParameters", u"PersonalizationParameters", {}},
    };
    const auto& operations = metadata_->operations();
    // Fatal, since the index of the loop is also used on the 17 expected rows.
    ASSERT_EQ(operations->size(), 17);
    for (int32_t i = 0; i < operations->size(); ++i) {
        const auto op = std::dynamic_pointer_cast<ZYROperationMetaData>(operations->item(i));
        ASSERT_TRUE(op) << i;
        // Operation ids start at 1 and follow the list: createDatabase at index 0 has id 1,
        // getPersonalizationParameters at index 16 has id 17. Inserting an operation in the middle
        // shifts every id after it.
        EXPECT_EQ(op->id(), i + 1);
        EXPECT_EQ(op->name(), rows[i].name) << i;
        EXPECT_EQ(op->returnType()->name(), rows[i].returns) << i;
        EXPECT_TRUE(op->isStatic()) << i;
        std::vector<std::u16string> parameters;
        // An operation without parameters may have a null list or an empty one. The null test has
        // to come before the size, and both cases leave the collected list empty.
        for (int32_t p = 0; op->parameters() && p < op->parameters()->size(); ++p) {
            const auto parameter = std::dynamic_pointer_cast<ZYRParameterMetaData>(op->parameters()->item(p));
            // Builds the same "name type" text as the rows, for example "p0 string". A type
            // without a name leaves a trailing blank and so fails the comparison instead of
            // stopping the test.
            parameters.push_back(parameter->name() + u" " + parameter->dataType()->name().value_or(u""));
        }
        EXPECT_EQ(parameters, rows[i].parameters) << i;
    }
    // Both forms must stay in the operation list. The map is asked by name alone, so for an
    // overloaded name it is only required to know the name, not to tell which form it gives.
    for (const char16_t* twice : {u"cleanAllData", u"synchronize"}) {
        int found = 0;
        for (int32_t i = 0; i < operations->size(); ++i)
            found += std::dynamic_pointer_cast<ZYROperationMetaData>(operations->item(i))->name() == twice;
        EXPECT_EQ(found, 2) << platform::u8(twice);
        EXPECT_TRUE(metadata_->operationMap()->item(twice));
    }
}

// Publications hand out records of their own. A member must agree with the listed singleton in id
// and table, yet be a different object, and no two publications may share one.
TEST_F(CmktDatabaseMetaDataTest, NinePublicationsOfNewMemberRecordsInOrder) {
    const auto& groups = metadata_->publications();
    ASSERT_EQ(groups->size(), 9);
    // Addresses of all member records met so far, over all publications. They are only compared
    // and never dereferenced, and the check relies on the records staying alive while the loop
    // runs.
    std::set<const void*> seen;
    for (int32_t p = 0; p < groups->size(); ++p) {
        const Publication& expected = kPublications[p];
        EXPECT_EQ(groups->item(p), expected.name);
        // Looked up by the expected name rather than the one from the list, so the order of the
        // list and the lookup by name are checked independently.
        const auto members = metadata_->getEntitiesByPublication(expected.name);
        ASSERT_TRUE(members) << p;
        EXPECT_EQ(names(*members), split(expected.members)) << p;
        for (int32_t m = 0; m < members->size(); ++m) {
            const auto member = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(members->item(m));
            ASSERT_TRUE(member);
            // The member knows its entity name, which leads back to the singleton it is compared
            // with.
            const auto listed = metadata_->getEntity(*member->name());
            EXPECT_NE(member, listed) << "a new record, not the singleton";
            EXPECT_EQ(member->id(), listed->id());
            EXPECT_EQ(member->table(), listed->table());
            // The insertion fails if this very record was already seen. KeyGenerator is in nine
            // publications, for example, and has to add nine different addresses.
            EXPECT_TRUE(seen.insert(member.get()).second);
        }
    }
    EXPECT_EQ(metadata_->getEntitiesByPublication(u"initialSync")->size(), 2);
    // Entity 5 travels with its load control and with the unsubscription.
    const auto five = *catalogueEntity(5);
    EXPECT_EQ(five.name, u"ACTION_LDCTRL_pull_pq");
    // A pull queue entity is needed in two places at once, so its presence is checked in both
    // member lists. Its position was already checked with the full lists above.
    for (const char16_t* group : {u"SyncGrpActionLdCtrl", u"unsubscribe"}) {
        const auto members = names(*metadata_->getEntitiesByPublication(group));
        EXPECT_NE(std::find(members.begin(), members.end(), u"ACTION_LDCTRL_pull_pq"), members.end());
    }
}

// The package is complete: every class of its table is generated, its entities carry the ids 0 to 42 of the id
// table, the database metadata holds the generated singletons only, every publication's members are generated
// records, and every relationship has its accessors at both ends.
TEST_F(CmktDatabaseMetaDataTest, EveryClassAndEntityIsGeneratedAndNoCatalogueLevelEntryIsLeft) {
    const auto classes = split(kClasses);
    // Fatal, because the loop indexes the generated classes by the position of the name in the
    // table.
    ASSERT_EQ(generatedClasses().size(), 54u);
    for (std::size_t i = 0; i < classes.size(); ++i)
        EXPECT_EQ(generatedClasses()[i]->className, u"ZYR_CMKT" + classes[i]) << i;
    const auto entities = split(kEntities);
    ASSERT_EQ(generatedEntities().size(), 43u);
    // One slot for each id, all empty at first. The loop files each entity name under its record's
    // id, which turns the entity order into id order.
    std::vector<std::u16string> byId(43);
    for (std::size_t i = 0; i < entities.size(); ++i) {
        const ZYRGeneratedClass& info = *generatedEntities()[i];
        EXPECT_EQ(info.entityName, entities[i]) << i;
        // Reaches the record through the generated class description, without the database
        // metadata, so the two routes can be compared with each other below.
        const auto record = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(generated::metaData(info));
        ASSERT_TRUE(record) << platform::u8(entities[i]);
        // Both bounds must hold before the id is used as an index into the 43 slots.
        ASSERT_GE(record->id(), 0);
        ASSERT_LT(record->id(), 43);
        // A filled slot means that two entities carry the same id. With 43 entities, ids from 0 to
        // 42 and none used twice, no slot can stay empty.
        EXPECT_TRUE(byId[static_cast<std::size_t>(record->id())].empty()) << "id " << record->id() << " twice";
        // EVAL_HEAD is second in the entity order but has id 17, so it goes into slot 17, where
        // the id table has it too.
        byId[static_cast<std::size_t>(record->id())] = entities[i];
        // The database metadata's entry is the generated singleton, not a catalogue-level record.
        EXPECT_EQ(std::static_pointer_cast<ZYRClassMetaDataProtocol>(metadata_->getEntity(entities[i])),
                  std::static_pointer_cast<ZYRClassMetaDataProtocol>(record))
            << platform::u8(entities[i]);
    }
    EXPECT_EQ(byId, split(kById)) << "ids 0 to 42 in the order of the package's id table";
    // Every entry of the package's id table has its generated class.
    for (const CatalogueEntity& entry : catalogue()) {
        // Searches by name and not by position, as the catalogue need not be in the order of the
        // generated entities. This is the opposite direction to the loop above, which started from
        // the generated side.
        EXPECT_TRUE(std::any_of(generatedEntities().begin(), generatedEntities().end(),
                                [&](const ZYRGeneratedClass* info) { return info->entityName == entry.name; }))
            << platform::u8(entry.name) << " is known at catalogue level only";
    }
    // Together with the search above, the count rules out a catalogue that is shorter than the id
    // table and passes only because few entries were looked up.
    EXPECT_EQ(catalogue().size(), 43u);

    // A publication's member is a fresh record with its class's whole attribute list, as the singleton has it.
    for (const Publication& publication : kPublications) {
        const auto members = metadata_->getEntitiesByPublication(publication.name);
        ASSERT_TRUE(members);
        for (int32_t m = 0; m < members->size(); ++m) {
            const auto member = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(members->item(m));
            // The singleton serves as the reference for the attribute names, so the expected
            // attributes need not be written out again for every entity.
            const auto listed = metadata_->getEntity(*member->name());
            std::vector<std::u16string> memberAttributes;
            std::vector<std::u16string> listedAttributes;
            for (int32_t a = 0; a < member->attributes()->size(); ++a) {
                // Names are collected by position, so an attribute at another place counts as a
                // difference, not only a missing one. An attribute without a name is collected as
                // an empty text.
                memberAttributes.push_back(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(member->attributes()->item(a))
                                               ->name()
                                               .value_or(u""));
                listedAttributes.push_back(std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(listed->attributes()->item(a))
                                               ->name()
                                               .value_or(u""));
            }
            EXPECT_EQ(memberAttributes, listedAttributes) << platform::u8(*member->name());
            // Two empty lists would compare equal, so a record built without its attributes would
            // go unnoticed without this line.
            EXPECT_GT(memberAttributes.size(), 0u);
        }
    }

    // The nine relationships (the action's six, the survey header's three) have their accessors at both ends: the
    // parent's list names the child class and the child's role, and the child's reference names the parent class.
    ASSERT_EQ(relationships().size(), 9u);
    // Finds the generated class by its entity name without the package prefix and gives nullptr
    // for an unknown name; the loop below tests both ends before it uses them.
    auto generatedEntity = [](std::u16string_view name) -> const ZYRGeneratedClass* {
        for (const ZYRGeneratedClass* info : generatedEntities())
            if (info->entityName == name)
                return info;
        return nullptr;
    };
    for (const CatalogueRelationship& r : relationships()) {
        // Label for the failure messages, parent entity and list name joined by a dot, since nine
        // relationships run through the same checks.
        const std::string where = platform::u8(r.parent) + "." + platform::u8(r.parentEnd);
        const ZYRGeneratedClass* parent = generatedEntity(r.parent);
        const ZYRGeneratedClass* child = generatedEntity(r.child);
        ASSERT_TRUE(parent && child) << where;
        const auto parentRecord = generated::metaData(*parent);
        const auto childRecord = generated::metaData(*child);
        // The relationship table knows the two ends by name, whereas the accessors know them by
        // attribute id. Each name is first resolved to its attribute, whose id is then used for
        // the search.
        const auto list = parentRecord->getAttribute(r.parentEnd);
        const auto role = childRecord->getAttribute(r.childEnd);
        ASSERT_TRUE(list && role) << where;
        // A parent can have several child lists, the action has six, so the accessor is picked by
        // the id of its list attribute and not by the child class.
        const auto children = std::find_if(parent->children.begin(), parent->children.end(),
                                           [&](const ZYRGeneratedChildren& c) { return c.attributeId == list->ident(); });
        // Fatal, because the next lines dereference the iterator.
        ASSERT_NE(children, parent->children.end()) << where << ": no list accessor";
        // Compares addresses: the accessor must refer to the one generated description of the
        // child class, not to another with the same content.
        EXPECT_EQ(&children->child(), child) << where;
        // Ties the two ends together. The list accessor must name the same role attribute that the
        // child uses for its reference back, or parent and child would work on different
        // relationships.
        EXPECT_EQ(children->childRoleId, role->ident()) << where;
        EXPECT_EQ(children->fkAttribute, r.foreignKey) << where;
        // The same search from the child's side, where the role id identifies the reference to the
        // parent.
        const auto parents = std::find_if(child->parents.begin(), child->parents.end(),
                                          [&](const ZYRGeneratedParent& p) { return p.roleId == role->ident(); });
        ASSERT_NE(parents, child->parents.end()) << where << ": no parent accessor";
        // Closes the circle: parent to child was checked above, and the child's reference has to
        // lead back to the same parent description.
        EXPECT_EQ(&parents->parent(), parent) << where;
    }
}

// getEntityName, the table map and the listeners of the package database.
class CmktLookupTest : public ::testing::Test {
  protected:
    // Declared before db_ on purpose: members are built in this order and destroyed in reverse, so
    // the home is there before the database object is created and outlives it.
    objectlayer::testing::TempHome home_;
    // Each test gets a database object of its own, as the fixture is built anew for every test.
    // What one test does to it is not seen by the next.
    std::shared_ptr<ZYR_CMKTCMKTDB> db_ = std::make_shared<ZYR_CMKTCMKTDB>(ZYR_CMKTCMKTDB::Token{});
};

// Only 22 of the 43 ids have a name here. The pull queues, the synchronization parameters and the
// system entities have none, and neither has ACTION_QUOTA_DATA_LOCAL with id 34. The names are
// class names with the package prefix, unlike the names in the metadata.
TEST_F(CmktLookupTest, EntityNamesOfTheBusinessIdsOnly) {
    const std::pair<int32_t, const char16_t*> named[] = {
        {0, u"ZYR_CMKTACTION"},          {1, u"ZYR_CMKTACTION_CHORECA_DATA"},   {2, u"ZYR_CMKTACTION_COMMENTS_DATA"},
        {3, u"ZYR_CMKTACTION_FRENTE_DATA"}, {4, u"ZYR_CMKTACTION_LDCTRL"},      {6, u"ZYR_CMKTACTION_OBJECTIVE_CUST"},
        {7, u"ZYR_CMKTACTION_PROD_DATA"}, {8, u"ZYR_CMKTACTION_PROV_DATA"},     {9, u"ZYR_CMKTACTION_QUOTA_DATA"},
        {11, u"ZYR_CMKTACTION_STATUS_CUST"}, {12, u"ZYR_CMKTACTION_TYDET_CUST"}, {13, u"ZYR_CMKTACTION_TYPE_CUST"},
        {16, u"ZYR_CMKTEVAL_CAT"},        {17, u"ZYR_CMKTEVAL_HEAD"},           {19, u"ZYR_CMKTEVAL_QU"},
        {20, u"ZYR_CMKTEVAL_QV"},         {21, u"ZYR_CMKTEVAL_RULE"},           {22, u"ZYR_CMKTEVAL_ZP"},
        {24, u"ZYR_CMKTLEAD"},            {25, u"ZYR_CMKTLEAD_LDCTRL"},         {27, u"ZYR_CMKTLEAD_STATUS_CUST"},
        {28, u"ZYR_CMKTLEAD_TYPE_CUST"},
    };
    // Remembers the ids that have a name, so the loop below can test the complement without a
    // second table to maintain.
    std::set<int32_t> ids;
    for (const auto& [id, name] : named) {
        EXPECT_EQ(db_->getEntityName(id), name) << id;
        ids.insert(id);
    }
    // Runs past both ends of the id range, -1 below and 43 to 45 above. Of these 47 ids 22 are
    // named, and the other 25 must give no value rather than throw or return an empty text.
    for (int32_t id = -1; id <= 45; ++id) {
        if (!ids.count(id)) {
            EXPECT_EQ(db_->getEntityName(id), std::nullopt) << id;
        }
    }
    EXPECT_EQ(db_->getEntityName(5), std::nullopt);
    EXPECT_EQ(db_->getEntityName(24), u"ZYR_CMKTLEAD");
    EXPECT_EQ(db_->getEntityName(-1), std::nullopt);
}

TEST_F(CmktLookupTest, TheTableMapIsNewOnEveryCallWithEveryEntitysTable) {
    const auto first = db_->getTableMBOMap();
    const auto second = db_->getTableMBOMap();
    // Two different map objects, although nothing changed between the calls.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->size(), 43u);
    // A sample of each naming pattern. Most tables are a prefix and the entity name in lower case,
    // but SynchronizationParameters is shortened to "sp", so LEADSynchronizationParameters is
    // stored in co_cmkt_1_0_leadsp, and SISSubscription has a table name of its own. The table
    // name can therefore not be derived from the entity name by one rule.
    const std::pair<const char16_t*, const char16_t*> rows[] = {
        {u"cmkt_1_0_eval_head", u"EVAL_HEAD"},
        {u"cmkt_1_0_lead_pull_pq", u"LEAD_pull_pq"},
        {u"cmkt_1_0_eval_headrespond_surveyoperation", u"EVAL_HEADRESPOND_SURVEYOperation"},
        {u"co_cmkt_1_0_action_quota_data_local", u"ACTION_QUOTA_DATA_LOCAL"},
        {u"co_cmkt_1_0_offlineauthentication", u"OfflineAuthentication"},
        {u"co_cmkt_1_0_clientpersonalization", u"ClientPersonalization"},
        {u"co_cmkt_1_0_localkeygenerator", u"LocalKeyGenerator"},
        {u"co_cmkt_1_0_leadsp", u"LEADSynchronizationParameters"},
        {u"co_cmkt_1_0_action_quota_datasp", u"ACTION_QUOTA_DATASynchronizationParameters"},
        {u"zyr_sis_subscription", u"SISSubscription"},
        {u"cmkt_1_0_keygenerator", u"KeyGenerator"},
        {u"cmkt_1_0_changelogimpl", u"ChangeLogImpl"},
    };
    for (const auto& [table, entity] : rows) {
        const auto value = first->get(table);
        ASSERT_TRUE(value) << platform::u8(table);
        // The map holds objects, so the entity name is read back as the object's text. It comes
        // without the package prefix, in contrast to getEntityName.
        EXPECT_EQ(value->description(), entity);
    }
    // Adds a 44th entry to the first map only; a map fetched afterwards must again have 43.
    first->set(u"extra", platform::box(u"X"));
    EXPECT_EQ(db_->getTableMBOMap()->size(), 43u) << "a caller's change stays in its own map";
}

// The listener map is keyed by entity name without the prefix, and each listener leads to the
// generated class with the prefix. LocalKeyGenerator is the only entity without a listener, which
// makes 42 out of 43.
TEST_F(CmktLookupTest, FortyTwoListenersInEntityOrderEachBoundToItsClass) {
    const auto& listeners = db_->messageListenerMap();
    const auto keys = listeners->keys();
    EXPECT_EQ(keys->size(), 42);
    EXPECT_FALSE(listeners->containsKey(u"LocalKeyGenerator"));
    for (const std::u16string& entity : split(kEntities)) {
        // Has no listener, as checked just above, so the lookup would fail the assertion below.
        if (entity == u"LocalKeyGenerator")
            continue;
        const auto listener = std::dynamic_pointer_cast<ZYREntityMessageListener>(listeners->item(entity));
        ASSERT_TRUE(listener) << platform::u8(entity);
        // The listener holds its class in a general form. The cast gets at the package's own
        // wrapper, which gives the generated class and with it the name to compare.
        const auto klass = std::dynamic_pointer_cast<packages::PackageEntityMessageClass>(listener->entityClass());
        ASSERT_TRUE(klass);
        EXPECT_EQ(klass->klass().name, u"ZYR_CMKT" + entity);
    }
}

// The system classes' records.

struct AttributeRow {
    const char16_t* name;
    int32_t id;
    // Compared literally, including the question mark that some types end with: "string" and
    // "string?" are different expectations.
    const char16_t* type;
    const char16_t* column;  // nullptr: none
    const char16_t* sqlType;
    // The number in brackets for varchar and char columns, 300 for varchar(300). The other types
    // have -1, and so has LONG VARCHAR although it holds text.
    int32_t length;
};

// Returns void because the fatal assertions of GoogleTest need that. They leave this function
// only, so a failure in one class does not keep the caller from checking the next.
void expectAttributes(const std::shared_ptr<ZYRClassMetaDataRBS>& record, const std::vector<AttributeRow>& rows) {
    ASSERT_TRUE(record);
    // Names the class in every failure below, since many classes share these lines; the trace
    // inside the loop adds the attribute.
    SCOPED_TRACE(platform::u8(record->name().value_or(u"")));
    const auto& attributes = record->attributes();
    // Fatal, so that a list longer than the rows cannot index past their end.
    ASSERT_EQ(attributes->size(), static_cast<int32_t>(rows.size()));
    for (int32_t i = 0; i < attributes->size(); ++i) {
        const auto a = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(attributes->item(i));
        const AttributeRow& row = rows[i];
        SCOPED_TRACE(platform::u8(row.name));
        EXPECT_EQ(a->name(), row.name);
        EXPECT_EQ(a->ident(), row.id);
        EXPECT_EQ(a->dataType()->name(), row.type);
        if (row.column) {
            EXPECT_EQ(a->column(), row.column);
        } else {
            // Without an expected column both forms are accepted, no value at all or an empty
            // text.
            EXPECT_FALSE(a->column().has_value() && !a->column()->empty());
        }
        EXPECT_EQ(a->sqlType(), row.sqlType);
        EXPECT_EQ(a->maxLength(), row.length);
    }
}

// Gives the names in list order and on the way checks that the ids run from 1 without a gap. Only
// non-fatal checks are possible here, as the function returns a value.
std::vector<std::u16string> operationNames(const std::shared_ptr<ZYRClassMetaDataRBS>& record) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < record->operations()->size(); ++i) {
        const auto op = std::dynamic_pointer_cast<ZYROperationMetaData>(record->operations()->item(i));
        EXPECT_EQ(op->id(), i + 1);
        out.push_back(op->name());
    }
    return out;
}

// Gives the key attributes in key order, which matters for keys of several parts. A record that is
// not an entity gives an empty list, because the loop condition tests the cast first.
std::vector<std::u16string> keyNames(const std::shared_ptr<ZYRClassMetaDataRBS>& record) {
    const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(record);
    std::vector<std::u16string> out;
    for (int32_t i = 0; entity && i < entity->keyList()->size(); ++i)
        out.push_back(
            std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(entity->keyList()->item(i))->name().value_or(u""));
    return out;
}

// Checks what sets the system entities apart. The two with pending operations, PackageProperties
// and LogRecordImpl, are the two that are not client-only, and they alone list the submit and
// cancel operations. The three tables with the "co_" prefix belong to no synchronization group.
TEST(CmktSystemMetadata, EntitiesCarryTheirIdsTablesGroupsKeysAndOperations) {
    struct Row {
        std::shared_ptr<ZYRClassMetaDataRBS> record;
        int32_t id;
        const char16_t* table;
        const char16_t* group;
        bool allowPending;
        bool clientOnly;
        std::vector<std::u16string> keys;
        std::vector<std::u16string> operations;
    };
    // The two operation lists that several rows share. In this table "_pk" appears for entities
    // with a single key attribute, such as ClientPersonalization, and is absent where the key has
    // several parts, as in KeyGenerator.
    const std::vector<std::u16string> refreshSave = {u"refresh", u"save"};
    const std::vector<std::u16string> refreshKeySave = {u"refresh", u"_pk", u"save"};
    // The group is one name even where an entity is in several publications: ChangeLogImpl is a
    // member of six, and its record names SyncEvalData.
    const Row rows[] = {
        {ZYR_CMKTOperationReplay::metaData(), 31, u"cmkt_1_0_operationreplay", u"system", false, true,
         {u"requestId"}, {u"saveErrorInfo", u"findReadyToFinish", u"refresh", u"_pk", u"save"}},
        {ZYR_CMKTPackageProperties::metaData(), 32, u"cmkt_1_0_packageproperties", u"system", true, false, {u"key"},
         {u"refresh", u"_pk", u"submitPending", u"cancelPending", u"submitPendingOperations",
          u"cancelPendingOperations", u"save", u"findWithQuery", u"getSize"}},
        {ZYR_CMKTSISSubscription::metaData(), 33, u"zyr_sis_subscription", u"system", false, true,
         {u"domain", u"package", u"syncGroup", u"clientId"}, refreshSave},
        {ZYR_CMKTChangeLogImpl::metaData(), 15, u"cmkt_1_0_changelogimpl", u"SyncEvalData", false, true,
         {u"entityType", u"surrogateKey"}, {u"refresh", u"save", u"findWithQuery", u"getSize"}},
        {ZYR_CMKTLogRecordImpl::metaData(), 30, u"cmkt_1_0_logrecordimpl", u"system", true, false, {u"messageId"},
         {u"create", u"update", u"delete", u"refresh", u"_pk", u"submitPending", u"cancelPending",
          u"submitPendingOperations", u"cancelPendingOperations", u"save", u"findWithQuery", u"getSize"}},
        {ZYR_CMKTKeyGenerator::metaData(), 23, u"cmkt_1_0_keygenerator", u"system", false, true,
         {u"remoteId", u"batchId"}, refreshSave},
        {ZYR_CMKTLocalKeyGenerator::metaData(), 42, u"co_cmkt_1_0_localkeygenerator", u"", false, true,
         {u"remoteId", u"batchId"}, refreshSave},
        {ZYR_CMKTClientPersonalization::metaData(), 41, u"co_cmkt_1_0_clientpersonalization", u"", false, true,
         {u"id"}, refreshKeySave},
        {ZYR_CMKTOfflineAuthentication::metaData(), 35, u"co_cmkt_1_0_offlineauthentication", u"", false, true,
         {u"user"}, refreshKeySave},
    };
    for (const Row& row : rows) {
        // The rows hold class records; table, group and keys exist on the entity record only, so a
        // row that is no entity ends the test here.
        const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(row.record);
        ASSERT_TRUE(entity);
        SCOPED_TRACE(platform::u8(entity->name().value_or(u"")));
        EXPECT_EQ(entity->id(), row.id);
        EXPECT_EQ(entity->table(), row.table);
        EXPECT_EQ(entity->synchronizationGroup(), row.group);
        EXPECT_EQ(entity->allowPending(), row.allowPending);
        EXPECT_EQ(entity->isClientOnly(), row.clientOnly);
        EXPECT_EQ(keyNames(row.record), row.keys);
        EXPECT_EQ(operationNames(row.record), row.operations);
    }
    // Shorthand for the casts below, where the result is used at once; it gives null for a record
    // that is not an entity.
    auto entity = [](const std::shared_ptr<ZYRClassMetaDataRBS>& record) {
        return std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(record);
    };
    // Key classes are given by name. The first two are structures of this package without the
    // prefix, while ZYRKeyGeneratorPK is not among the package's classes.
    EXPECT_EQ(entity(ZYR_CMKTSISSubscription::metaData())->keyClass(), u"SISSubscriptionKey");
    EXPECT_EQ(entity(ZYR_CMKTChangeLogImpl::metaData())->keyClass(), u"ChangeLogKey");
    EXPECT_EQ(entity(ZYR_CMKTKeyGenerator::metaData())->keyClass(), u"ZYRKeyGeneratorPK");
    const auto index = entity(ZYR_CMKTLogRecordImpl::metaData())->getIndex(u"findByEntityTypeIndex");
    // The index is found by its name, and has to exist before its attributes are counted.
    ASSERT_TRUE(index);
    EXPECT_EQ(index->attributes()->size(), 2);
}

// Ids, types, columns and lengths are written out, not computed, because they follow no single
// rule: columns are often single letters, and the key attributes stand behind the others even when
// their ids are lower.
TEST(CmktSystemMetadata, AttributeRowsOfTheSystemClasses) {
    // A typed null, so that the rows of structures read clearly. Structures are not stored, and
    // therefore have no column while still having an SQL type and a length.
    constexpr const char16_t* kNone = nullptr;
    // The key, requestId, comes last although its id 955 is the second lowest. The select list of
    // the stored finder text has its columns in this same order, from "a" and "c" to "j" and then
    // "b".
    expectAttributes(ZYR_CMKTOperationReplay::metaData(),
                     {{u"remoteId", 954, u"string", u"a", u"varchar(100)", 100},
                      {u"component", 956, u"string", u"c", u"varchar(200)", 200},
                      {u"entityKey", 957, u"string", u"d", u"varchar(256)", 256},
                      {u"attributes", 958, u"string", u"e", u"LONG VARCHAR", -1},
                      {u"operation", 959, u"string", u"f", u"varchar(100)", 100},
                      {u"parameters", 960, u"string", u"g", u"LONG VARCHAR", -1},
                      {u"replayLog", 961, u"string?", u"h", u"LONG VARCHAR", -1},
                      {u"exception", 962, u"string?", u"i", u"LONG VARCHAR", -1},
                      {u"completed", 963, u"boolean", u"j", u"tinyint", -1},
                      {u"requestId", 955, u"long", u"b", u"decimal(20,0)", -1}});
    // The attributes with ids 20001 to 20006 belong to the pending state and return with the same
    // ids and columns in LogRecordImpl. Attribute ids are thus unique within a class, not within
    // the package.
    expectAttributes(ZYR_CMKTPackageProperties::metaData(),
                     {{u"value", 1042, u"string", u"b", u"varchar(300)", 300},
                      {u"pending", 20001, u"boolean", u"pending", u"tinyint", -1},
                      {u"pendingChange", 20002, u"char", u"_pc", u"char(1)", 1},
                      {u"replayPending", 20005, u"long", u"_rp", u"decimal(20,0)", -1},
                      {u"replayFailure", 20006, u"long", u"_rf", u"decimal(20,0)", -1},
                      {u"key", 1041, u"string", u"a", u"varchar(300)", 300},
                      {u"replayCounter", 20004, u"long", u"_rc", u"decimal(20,0)", -1},
                      {u"disableSubmit", 20003, u"boolean", u"_ds", u"tinyint", -1}});
    expectAttributes(ZYR_CMKTSISSubscription::metaData(),
                     {{u"deviceId", 1019, u"string", u"device_id", u"varchar(200)", 200},
                      {u"username", 1020, u"string", u"user_name", u"varchar(100)", 100},
                      {u"appname", 1021, u"string", u"h", u"varchar(100)", 100},
                      {u"enable", 1022, u"boolean", u"i", u"tinyint", -1},
                      {u"adminLock", 1023, u"boolean", u"admin_lock", u"tinyint", -1},
                      {u"interval", 1024, u"int", u"l", u"integer", -1},
                      {u"protocol", 1025, u"string", u"m", u"varchar(100)", 100},
                      {u"address", 1026, u"string?", u"n", u"varchar(300)", 300},
                      {u"domain", 1015, u"string", u"domain", u"varchar(100)", 100},
                      {u"package", 1016, u"string", u"pkg", u"varchar(100)", 100},
                      {u"syncGroup", 1017, u"string", u"sync_group", u"varchar(100)", 100},
                      {u"clientId", 1018, u"string", u"cid", u"varchar(100)", 100}});
    // Repeats the names of the four key attributes of SISSubscription, but with ids of its own and
    // a length of 300, where the entity has 100. The two sets of rows cannot be shared.
    expectAttributes(ZYR_CMKTSISSubscriptionKey::metaData(),
                     {{u"domain", 1002, u"string", kNone, u"varchar(300)", 300},
                      {u"package", 1003, u"string", kNone, u"varchar(300)", 300},
                      {u"syncGroup", 1004, u"string", kNone, u"varchar(300)", 300},
                      {u"clientId", 1005, u"string", kNone, u"varchar(300)", 300}});
    expectAttributes(ZYR_CMKTChangeLogImpl::metaData(),
                     {{u"operationType", 1066, u"char", u"c", u"char(1)", 1},
                      {u"rootEntityType", 1067, u"int", u"d", u"integer", -1},
                      {u"rootSurrogateKey", 1068, u"long", u"e", u"decimal(20,0)", -1},
                      {u"entityType", 1064, u"int", u"a", u"integer", -1},
                      {u"surrogateKey", 1065, u"long", u"b", u"decimal(20,0)", -1}});
    // Again separate ids for the same names: entityType is 1054 in the key and 1064 in the entity.
    expectAttributes(ZYR_CMKTChangeLogKey::metaData(), {{u"entityType", 1054, u"int", kNone, u"integer", -1},
                                                        {u"surrogateKey", 1055, u"long", kNone, u"decimal(20,0)", -1}});
    // The largest of the records: its own attributes first, then the pending ones, with the key
    // messageId between replayFailure and replayCounter. The two last attributes also stand behind
    // the key in PackageProperties.
    expectAttributes(ZYR_CMKTLogRecordImpl::metaData(),
                     {{u"level", 928, u"int", u"e", u"integer", -1},
                      {u"code", 929, u"int", u"f", u"integer", -1},
                      {u"eisCode", 930, u"string?", u"g", u"varchar(10)", 10},
                      {u"message", 931, u"string?", u"h", u"LONG VARCHAR", -1},
                      {u"component", 932, u"string?", u"i", u"varchar(200)", 200},
                      {u"entityKey", 933, u"string?", u"j", u"varchar(256)", 256},
                      {u"operation", 934, u"string?", u"l", u"varchar(100)", 100},
                      {u"requestId", 935, u"string?", u"m", u"varchar(100)", 100},
                      {u"timestamp", 936, u"dateTime?", u"n", u"datetime", -1},
                      {u"pending", 20001, u"boolean", u"pending", u"tinyint", -1},
                      {u"pendingChange", 20002, u"char", u"_pc", u"char(1)", 1},
                      {u"replayPending", 20005, u"long", u"_rp", u"decimal(20,0)", -1},
                      {u"replayFailure", 20006, u"long", u"_rf", u"decimal(20,0)", -1},
                      {u"messageId", 927, u"long", u"d", u"decimal(20,0)", -1},
                      {u"replayCounter", 20004, u"long", u"_rc", u"decimal(20,0)", -1},
                      {u"disableSubmit", 20003, u"boolean", u"_ds", u"tinyint", -1}});
    // Both generators have the same rows except for the ids, so one table with a moving base
    // serves the two.
    for (const auto& record : {ZYR_CMKTKeyGenerator::metaData(), ZYR_CMKTLocalKeyGenerator::metaData()}) {
        // The base is the id of remoteId, which is listed fourth. With 2591 the batch id is 2592
        // and firstId, lastId and nextId are 2593 to 2595; for the local generator the five ids
        // are 2628 to 2632. The records are told apart by address.
        const int32_t base = record == ZYR_CMKTKeyGenerator::metaData() ? 2591 : 2628;
        expectAttributes(record, {{u"firstId", base + 2, u"long", u"first_id", u"decimal(20,0)", -1},
                                  {u"lastId", base + 3, u"long", u"last_id", u"decimal(20,0)", -1},
                                  {u"nextId", base + 4, u"long", u"next_id", u"decimal(20,0)", -1},
                                  {u"remoteId", base, u"string", u"remote_id", u"varchar(300)", 300},
                                  {u"batchId", base + 1, u"long", u"batch_id", u"decimal(20,0)", -1}});
    }
    // The ids are not in list order here: package_name with 1344 stands before user_name with
    // 1343.
    expectAttributes(ZYR_CMKTKeyPackageName::metaData(),
                     {{u"key_name", 1342, u"string", kNone, u"varchar(255)", 255},
                      {u"package_name", 1344, u"string", kNone, u"varchar(100)", 100},
                      {u"user_name", 1343, u"string", kNone, u"varchar(255)", 255},
                      {u"domain_name", 1345, u"string", kNone, u"varchar(100)", 100}});
    // Each parameter is followed by a boolean with the suffix UserDefined and the next id, so a
    // new parameter needs two rows.
    expectAttributes(ZYR_CMKTPersonalizationParameters::metaData(),
                     {{u"PK_USERID", 1354, u"string", kNone, u"varchar(300)", 300},
                      {u"PK_USERIDUserDefined", 1355, u"boolean", kNone, u"tinyint", -1},
                      {u"username", 1356, u"string", kNone, u"varchar(300)", 300},
                      {u"usernameUserDefined", 1357, u"boolean", kNone, u"tinyint", -1},
                      {u"password", 1358, u"string", kNone, u"varchar(300)", 300},
                      {u"passwordUserDefined", 1359, u"boolean", kNone, u"tinyint", -1}});
    expectAttributes(ZYR_CMKTClientPersonalization::metaData(),
                     {{u"key_name", 1335, u"string", u"key_name", u"varchar(300)", 300},
                      {u"user", 1336, u"string", u"user", u"varchar(300)", 300},
                      {u"value", 1337, u"string?", u"value", u"LONG VARCHAR", -1},
                      {u"user_defined", 1338, u"boolean", u"user_defined", u"tinyint", -1},
                      {u"description", 1339, u"string?", u"description", u"varchar(300)", 300},
                      {u"id", 1334, u"long", u"id", u"decimal(20,0)", -1}});
    // The password hash is stored as a salted slow hash text, not the 32-bit code of the password.
    expectAttributes(ZYR_CMKTOfflineAuthentication::metaData(),
                     {{u"passwordHash", 1079, u"string", u"b", u"varchar(300)", 300},
                      {u"user", 1078, u"string", u"a", u"varchar(300)", 300}});
    // The rows have no field for the scheme, so it is checked apart. The two generated keys use
    // different schemes, 1 and 2, and must not be treated alike.
    EXPECT_EQ(ZYR_CMKTLogRecordImpl::metaData()->getAttribute(u"messageId")->generatedScheme(), 1);
    EXPECT_EQ(ZYR_CMKTClientPersonalization::metaData()->getAttribute(u"id")->generatedScheme(), 2);
}

// The stored texts of every class of the package, prepared on the package's created schema.
TEST_F(CmktDatabaseFixture, EveryStoredStatementOfThePackagePreparesOnItsFile) {
    // Pins one text exactly. It begins behind the word "select", takes its columns in the order of
    // the attribute rows, filters on "j", the column of completed, and sorts by "b", the column of
    // requestId.
    EXPECT_EQ(std::u16string(ZYR_CMKTOperationReplay::info().queries[0].text),
              u" r.\"a\",r.\"c\",r.\"d\",r.\"e\",r.\"f\",r.\"g\",r.\"h\",r.\"i\",r.\"j\",r.\"b\" from "
              u"\"cmkt_1_0_operationreplay\" r where r.\"j\" = 1 order by r.\"b\"");
    int32_t statements = 0;
    const auto connection = db_->getConnectionWrapper();
    // Prepares one text and closes it at once without running it. An exception is turned into a
    // non-fatal failure with the class and the SQL, so one run reports every text that does not
    // fit.
    auto prepare = [&](const ZYRGeneratedClass& info, const std::u16string& sql) {
        try {
            connection->prepareStatement(sql)->close();
            // Reached only when preparing and closing both went through, so the count holds
            // successes and not attempts.
            ++statements;
        } catch (const platform::Exception& error) {
            ADD_FAILURE() << platform::u8(info.className) << ": " << platform::u8(error.reason().value_or(u""))
                          << "\n"
                          << platform::u8(sql);
        }
    };
    for (const ZYRGeneratedClass* info : generatedClasses()) {
        // Empty means the class has no such text, which is not an error. This text is stored
        // without its "select", which has to be put in front.
        if (!info->findAllText.empty())
            prepare(*info, u"select " + std::u16string(info->findAllText));
        // In contrast to the text above this one is complete and is prepared as it stands.
        if (!info->findSubText.empty())
            prepare(*info, std::u16string(info->findSubText));
        // The single flag decides the form: a single query is stored whole, any other starts at
        // its select list, as the replay finder above does, and gets "select" in front.
        for (const ZYRGeneratedQuery& query : info->queries)
            prepare(*info, query.single ? std::u16string(query.text) : u"select " + std::u16string(query.text));
    }
    // Given back after the last text, since all of them share this one connection.
    connection->releaseToPool();
    // If no class had a stored text, the loop would find nothing to prepare and the test would
    // pass without checking anything; the lower bound prevents that.
    EXPECT_GE(statements, 3) << "the replay finders at least";
}

}  // namespace
}  // namespace cmkt::testing
