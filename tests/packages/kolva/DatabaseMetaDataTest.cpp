// The metadata object of the KOLVA package: its identity, its database operations, its class and entity lists and
// maps (the generated classes' own metadata where a family is generated, catalogue-level records elsewhere), the
// publications with their members, and the message listeners the package database registers for the entities.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "KolvaTestPackage.h"
#include "objectlayer/db/ZYREntityMessageListener.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/query/metadata/ZYROperationMap.h"
#include "objectlayer/query/metadata/ZYROperationMetaData.h"
#include "objectlayer/query/metadata/ZYRParameterMetaData.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "packages/common/PackageEntityMessageClass.h"
#include "packages/kolva/PdvLoadControl.h"
#include "packages/kolva/ZYR_KOLVAKOLVADBMetaData.h"
#include "platform/text/Utf.h"

namespace kolva {
namespace {

using namespace objectlayer;

// The cast gives null when the item is not an entity record, so callers assert the result before
// they read it. The pointer shares ownership with the list's own item, which lets tests compare
// records by address.
std::shared_ptr<ZYREntityMetaDataRBS> entityAt(const ZYRObjectList& list, int32_t i) {
    return std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(list.item(i));
}

// A failed cast or a missing name comes back as a marker text instead of a null or an exception,
// so a wrong class list shows up as a readable mismatch in the name comparison and the loop over
// the list can go on.
std::u16string nameOf(const platform::ObjectPtr& object) {
    const auto record = std::dynamic_pointer_cast<ZYRClassMetaDataRBS>(object);
    return record ? record->name().value_or(u"(none)") : u"(not a class record)";
}

// Keeps one entry per list item, in list order: "?" for an item that is no attribute record and an
// empty string for one without a name. The result is therefore as long as the list even when a
// cast fails, which the key count comparison by size relies on.
std::vector<std::u16string> attributeNames(const ZYRObjectList& list) {
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < list.size(); ++i) {
        const auto attribute = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(list.item(i));
        names.push_back(attribute ? attribute->name().value_or(u"") : u"?");
    }
    return names;
}

// Reads the metadata alone and creates no package database, so these tests need no temporary home.
// The two tests that construct a ZYR_KOLVAKOLVADB stand outside the fixture and set up their own.
class DatabaseMetaDataTest : public ::testing::Test {
  protected:
    std::shared_ptr<ZYR_KOLVAKOLVADBMetaData> metadata_ = ZYR_KOLVAKOLVADBMetaData::getInstance();
};

TEST_F(DatabaseMetaDataTest, IdentityCountsAndNoAttributes) {
    EXPECT_EQ(metadata_->id(), 0);
    EXPECT_EQ(metadata_->name(), u"KOLVADB");
    EXPECT_EQ(metadata_->packageName(), u"ZYR_KOLVA");
    EXPECT_EQ(metadata_->databaseName(), u"ZYR_KOLVAKOLVADB");
    // The class list covers both kinds of record: 289 classes less 233 entities leaves the 56
    // structures that the model order test counts one by one.
    EXPECT_EQ(metadata_->classList()->size(), 289);
    EXPECT_EQ(metadata_->entityList()->size(), 233);
    EXPECT_EQ(metadata_->operations()->size(), 17);
    EXPECT_EQ(metadata_->publications()->size(), 25);
    // The attribute list is present but empty, not null, and a lookup by name answers null instead
    // of throwing. "pending" is an attribute that entities such as LogRecordImpl do have; the
    // database record itself has none.
    EXPECT_EQ(metadata_->attributes()->size(), 0);
    EXPECT_EQ(metadata_->tryGetAttribute(u"name"), nullptr);
    EXPECT_EQ(metadata_->tryGetAttribute(u"pending"), nullptr);
}

TEST_F(DatabaseMetaDataTest, TheDatabaseOperationsInIdOrder) {
    // One expected operation. Three names occur twice with different parameters (cleanAllData,
    // synchronize, submitPendingOperations), so a name does not identify an operation and the rows
    // are matched by position. Inserting a row shifts the expected id of all rows after it.
    struct Row {
        const char16_t* name;
        const char16_t* returns;
        std::vector<std::pair<std::u16string, std::u16string>> parameters;
    };
    const Row rows[] = {
        {u"createDatabase", u"void", {}},
        {u"cleanAllData", u"void", {{u"p0", u"boolean"}}},
        {u"cleanAllData", u"void", {}},
        {u"getSyncUsername", u"string", {}},
        {u"loginToSync", u"void", {{u"p0", u"string"}, {u"p1", u"string"}}},
        {u"onlineLogin", u"void", {{u"p0", u"string"}, {u"p1", u"string"}}},
        {u"offlineLogin", u"boolean", {{u"p0", u"string"}, {u"p1", u"string"}}},
        {u"synchronize", u"void", {{u"p0", u"string"}}},
        {u"submitPendingOperations", u"void", {}},
        {u"synchronize", u"void", {}},
        {u"submitPendingOperations", u"void", {{u"p0", u"string"}}},
        {u"cancelPendingOperations", u"void", {}},
        {u"submitLogRecords", u"void", {}},
        {u"deleteDatabase", u"void", {}},
        {u"isSynchronized", u"boolean", {{u"p0", u"string"}}},
        {u"getLastSynchronizationTime", u"dateTime", {{u"p0", u"string"}}},
        {u"getPersonalizationParameters", u"PersonalizationParameters", {}},
    };
    const auto& operations = metadata_->operations();
    // Has to stop the test on a mismatch, because the loop runs to the size of the operation list
    // and uses the same index into the rows array.
    ASSERT_EQ(operations->size(), static_cast<int32_t>(std::size(rows)));
    for (int32_t i = 0; i < operations->size(); ++i) {
        const Row& row = rows[i];
        const auto op = std::dynamic_pointer_cast<ZYROperationMetaData>(operations->item(i));
        ASSERT_TRUE(op) << i;
        // Ids start at one while the list starts at zero: createDatabase at index 0 has id 1, and
        // getPersonalizationParameters at index 16 has id 17.
        EXPECT_EQ(op->id(), i + 1);
        EXPECT_EQ(op->name(), row.name) << i;
        EXPECT_EQ(op->returnType()->name(), row.returns) << i;
        EXPECT_TRUE(op->isStatic()) << i;
        const auto& parameters = op->parameters();
        // An operation without parameters may have a null list, which counts as zero here. The
        // loop below is bounded by the expected row, so a null list that passes this check is not
        // dereferenced.
        ASSERT_EQ(parameters ? parameters->size() : 0, static_cast<int32_t>(row.parameters.size())) << i;
        for (int32_t p = 0; p < static_cast<int32_t>(row.parameters.size()); ++p) {
            const auto parameter = std::dynamic_pointer_cast<ZYRParameterMetaData>(parameters->item(p));
            ASSERT_TRUE(parameter);
            EXPECT_EQ(parameter->name(), row.parameters[p].first);
            EXPECT_EQ(parameter->dataType()->name(), row.parameters[p].second);
        }
    }
    // The map is keyed by the exact spelling, so the capitalised form finds nothing. The
    // overloaded name still yields an entry.
    EXPECT_TRUE(metadata_->operationMap()->item(u"synchronize"));
    EXPECT_FALSE(metadata_->operationMap()->item(u"Synchronize"));
}

TEST_F(DatabaseMetaDataTest, ClassesAndEntitiesInModelOrderSharingOneRecordPerEntity) {
    const auto& classes = metadata_->classList();
    const auto names = classNames();
    // Guards the indexing of names in the loop below, which runs to the size of the class list.
    ASSERT_EQ(classes->size(), static_cast<int32_t>(names.size()));
    int32_t structures = 0;
    for (int32_t i = 0; i < classes->size(); ++i) {
        EXPECT_EQ(nameOf(classes->item(i)), names[i]) << i;
        // A structure is recognised by the failed cast: its record is a class record but not an
        // entity record.
        if (!std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(classes->item(i)))
            ++structures;
    }
    EXPECT_EQ(structures, 56);
    EXPECT_EQ(nameOf(classes->item(0)), u"Z_CRM_SFINAN_CLIENTE_I_PARTNER");

    const auto& entities = metadata_->entityList();
    // The catalogue and the entity list run in step: row i of one describes entry i of the other.
    // Reordering either of them breaks this test even if the content stays the same.
    const auto catalogued = catalogue();
    for (int32_t i = 0; i < entities->size(); ++i) {
        const auto entity = entityAt(*entities, i);
        ASSERT_TRUE(entity) << i;
        EXPECT_EQ(entity->name(), catalogued[i].name);
        EXPECT_EQ(entity->id(), catalogued[i].id);
        EXPECT_EQ(entity->table(), catalogued[i].table);
        EXPECT_EQ(entity->synchronizationGroup(), catalogued[i].group);
        EXPECT_EQ(entity->allowPending(), catalogued[i].allowPending);
        EXPECT_EQ(entity->isClientOnly(), catalogued[i].clientOnly);
        EXPECT_EQ(entity->superClassDefined(), catalogued[i].superClassDefined) << platform::u8(*entity->name());
        ASSERT_TRUE(entity->klass());
        // The class name is the package prefix put directly before the entity name, with no
        // separator: PDV becomes ZYR_KOLVAPDV.
        EXPECT_EQ(entity->klass()->name, u"ZYR_KOLVA" + std::u16string(catalogued[i].name));
        // The class list holds the very same record.
        EXPECT_EQ(metadata_->getClass(*entity->name()), std::static_pointer_cast<ZYRClassMetaDataProtocol>(entity));
        // Compares the number of keys, not their names; the names are checked for two chosen
        // entities in the test of columns and keys.
        EXPECT_EQ(attributeNames(*entity->keyList()).size(), catalogued[i].keys.size());
    }
    // Another metadata object holds the same singletons.
    EXPECT_EQ(ZYR_KOLVAKOLVADBMetaData::getInstance()->entityList()->item(72), entities->item(72));
}

TEST_F(DatabaseMetaDataTest, LookupsByNameAndById) {
    // The sample contains the ids 0 and 232 as well as values spread between them.
    for (const int64_t id : {0, 39, 53, 72, 94, 98, 167, 178, 179, 206, 231, 232}) {
        const CatalogueEntity* catalogued = catalogueEntity(id);
        ASSERT_TRUE(catalogued) << id;
        const auto entity = metadata_->getEntity(catalogued->name);
        ASSERT_TRUE(entity) << id;
        EXPECT_EQ(entity->id(), id);
        // The expected list position is the distance between the found row and the start of the
        // catalogue. This needs catalogueEntity to point into the same storage that catalogue()
        // returns; a pointer into a copy would make the subtraction meaningless.
        EXPECT_EQ(entity, entityAt(*metadata_->entityList(), static_cast<int32_t>(catalogued - catalogue().data())));
    }
    EXPECT_EQ(metadata_->getEntity(u"PDV")->table(), u"kolva_1_0_pdv");
    EXPECT_EQ(metadata_->getEntity(u"SISSubscription")->table(), u"zyr_sis_subscription");
    // Names match exactly; a structure is a class but not an entity.
    EXPECT_THROW(metadata_->getEntity(u"pdv"), ZYRBaseException);
    EXPECT_THROW(metadata_->getEntity(u"ChangeLogKey"), ZYRBaseException);
    EXPECT_EQ(metadata_->getClass(u"ChangeLogKey")->name(), u"ChangeLogKey");
    // Lookup goes by the model name without the package prefix, so the name of the generated class
    // is unknown here and throws like a misspelt one.
    EXPECT_THROW(metadata_->getClass(u"ZYR_KOLVAPDV"), ZYRBaseException);
}

TEST_F(DatabaseMetaDataTest, AGeneratedFamilyBringsItsOwnMetadata) {
    // Shared pointers compare by address, so equal columns and ids would not be enough: the
    // database metadata must hold the very record the generated class returns. The subscription is
    // fetched through getClass, as the other subscription classes of this package are compared as
    // class records too.
    EXPECT_EQ(metadata_->getEntity(u"PDV_LDCTRL"), ZYR_KOLVAPDV_LDCTRL::metaData());
    EXPECT_EQ(metadata_->getClass(u"PDV_LDCTRLSubscription"), ZYR_KOLVAPDV_LDCTRLSubscription::metaData());
    EXPECT_EQ(metadata_->getEntity(u"PDV_LDCTRL")->klass()->name, u"ZYR_KOLVAPDV_LDCTRL");
    // A generated class can create its objects through this entry, so it must be set.
    EXPECT_NE(metadata_->getEntity(u"PDV_LDCTRL")->klass()->newInstance, nullptr);
}

TEST_F(DatabaseMetaDataTest, CatalogueLevelRecordsHoldTheirKindsColumnsAndKeys) {
    struct Row {
        const char16_t* entity;
        std::vector<std::u16string> attributes;
        std::vector<std::u16string> keys;
    };
    const Row rows[] = {
        {u"RESELLER_LDCTRL_pull_pq", {u"username", u"remoteId", u"SyncpUseridParam", u"id"}, {u"id"}},
        {u"RESELLER_LDCTRLSynchronizationParameters",
         {u"SyncpUserid", u"SyncpUseridUserDefined", u"size_sp", u"user_sp"},
         {u"user_sp"}},
    };
    for (const Row& row : rows) {
        // An unknown entity name throws here, so a misspelt row ends the test instead of comparing
        // against a null record.
        const auto entity = metadata_->getEntity(row.entity);
        EXPECT_EQ(attributeNames(*entity->attributes()), row.attributes) << platform::u8(row.entity);
        // Both comparisons cover order as well as content, since the helper keeps list order. The
        // pull entity is keyed by its last attribute, id, and the parameters entity by user_sp.
        EXPECT_EQ(attributeNames(*entity->keyList()), row.keys) << platform::u8(row.entity);
    }
    // The system entities come with their families now; what the catalogue fixed for them still holds.
    const auto log = metadata_->getEntity(u"LogRecordImpl");
    EXPECT_EQ(log->getAttribute(u"messageId")->column(), u"d") << "the column its index gives it";
    EXPECT_EQ(log->getAttribute(u"pendingChange")->sqlDefault(), u"default 'N'");
    EXPECT_EQ(log->getAttribute(u"pending")->ident(), 20001);
    EXPECT_EQ(metadata_->getEntity(u"PDV_VTAS_SKU_DW")->getAttribute(u"surrogateKey")->generatedScheme(), 1);
    EXPECT_EQ(metadata_->getEntity(u"ChangeLogImpl")->getAttribute(u"surrogateKey")->generatedScheme(), 0);
    EXPECT_EQ(metadata_->getEntity(u"ChangeLogImpl")->keyClass(), u"ChangeLogKey");
    EXPECT_EQ(metadata_->getEntity(u"RESELLER_LDCTRL_pull_pq")->getAttribute(u"SyncpUseridParam")->defaultKey(),
              u"PK_USERID");
    EXPECT_EQ(metadata_->getEntity(u"RESELLER_LDCTRL_pull_pq")->synchronizationGroup(), u"unsubscribe");
    // The generic operations of the kind.
    EXPECT_TRUE(metadata_->getEntity(u"RESELLER_ADDRESS")->operationMap()->item(u"submitPending"));
    EXPECT_TRUE(metadata_->getEntity(u"RESELLER_LDCTRL_pull_pq")->operationMap()->item(u"findSub"));
}

TEST_F(DatabaseMetaDataTest, CatalogueLevelIndexesAndRelationships) {
    const auto other = metadata_->getEntity(u"RESELLER_COMMENTS");
    const auto index = other->getIndex(u"findByPrimaryKeyIndex");
    ASSERT_TRUE(index);
    // Stops the test before the second index column is read by position.
    ASSERT_EQ(index->attributes()->size(), 2);
    const auto column = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(index->attributes()->item(1));
    EXPECT_EQ(column->name(), u"IND");
    EXPECT_EQ(column->column(), u"b");
    // Index and entity share one attribute object, so a change made through either is seen by
    // both. An equal copy would fail this check.
    EXPECT_EQ(other->tryGetAttribute(u"IND"), column) << "the index names the entity's own attribute record";

    const auto pdv = metadata_->getEntity(u"PDV");
    int children = 0;
    for (const CatalogueRelationship& r : relationships())
        children += r.parent == u"PDV" ? 1 : 0;
    // The expected size is counted from the catalogue: one relation for each relationship that
    // names PDV as its parent.
    EXPECT_EQ(pdv->relationList()->size(), children);
    const auto contacts = pdv->getRelation(u"CONTACTPERSONs");
    ASSERT_TRUE(contacts);
    EXPECT_EQ(contacts->inverseEntity(), u"PDV_CONTACT_PERSON");
    EXPECT_EQ(contacts->cascadeString(), u"save,create,update,delete");
    // The trailing asterisk marks a list of the child entity. The filter operation checked below
    // builds its name from the relation: "get", CONTACTPERSONs, "FilterBy".
    EXPECT_EQ(contacts->dataType()->name(), u"PDV_CONTACT_PERSON*");
    EXPECT_FALSE(contacts->isPersistent());
    EXPECT_TRUE(pdv->operationMap()->item(u"getCONTACTPERSONsFilterBy"));

    const auto person = metadata_->getEntity(u"PDV_CONTACT_PERSON");
    // The same relationship seen from the child. The two ends name each other, PDV and its
    // CONTACTPERSONs attribute, and the cascade sits on the parent's side, so the child's end
    // reads "none".
    ASSERT_TRUE(person->cascadeParent());
    const auto parent = std::dynamic_pointer_cast<ZYRRelationshipMetaData>(person->cascadeParent());
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->inverseEntity(), u"PDV");
    EXPECT_EQ(parent->inverseAttribute(), u"CONTACTPERSONs");
    EXPECT_EQ(parent->cascadeString(), u"none");
    ASSERT_TRUE(parent->foreignKey());
    // The foreign key is given twice, as a name and as the resolved attribute record, and the two
    // must agree.
    EXPECT_EQ(parent->foreignKey()->name(), parent->fkAttribute());
    // The one relationship that cascades nowhere gives its child no cascade parent.
    const auto terms = metadata_->getEntity(u"PDV_COMM_TERMS_AAEE_DW");
    // The child does have its relation to the parent, so the null cascade parent below comes from
    // the missing cascade and not from a missing relationship.
    EXPECT_EQ(terms->relationList()->size(), 1);
    EXPECT_FALSE(terms->cascadeParent());
}

TEST_F(DatabaseMetaDataTest, PublicationsHoldFreshRecordsOfTheirMembers) {
    const auto& names = metadata_->publications();
    const auto catalogued = kolva::publications();
    ASSERT_EQ(names->size(), 25);
    int32_t total = 0;
    // Holds plain addresses of all member records across the publications. Addresses are sure to
    // differ while the objects live, so the check depends on the metadata keeping its records
    // after the local list goes out of scope.
    std::set<const void*> seen;
    for (int32_t p = 0; p < names->size(); ++p) {
        EXPECT_EQ(names->item(p), catalogued[p].name);
        const auto members = metadata_->getEntitiesByPublication(*names->item(p));
        ASSERT_TRUE(members) << p;
        ASSERT_EQ(members->size(), static_cast<int32_t>(catalogued[p].members.size())) << p;
        for (int32_t m = 0; m < members->size(); ++m) {
            const auto member = entityAt(*members, m);
            ASSERT_TRUE(member);
            EXPECT_EQ(member->name(), catalogued[p].members[m]);
            // The listed record serves for comparison: the member must agree with it in id and
            // table yet be a different object.
            const auto listed = metadata_->getEntity(catalogued[p].members[m]);
            EXPECT_NE(member, listed) << "a new record, not the entity list's";
            EXPECT_EQ(member->id(), listed->id());
            EXPECT_EQ(member->table(), listed->table());
            EXPECT_TRUE(seen.insert(member.get()).second) << "one record per publication member";
        }
        total += members->size();
    }
    // With 233 entities, 368 memberships mean that entities are listed more than once, and each
    // membership gets its own record.
    EXPECT_EQ(total, 368);
    // An unknown publication gives null, neither an empty list nor the exception that getEntity
    // throws. The second name checks a spelling in lower case throughout.
    EXPECT_EQ(metadata_->getEntitiesByPublication(u"test"), nullptr);
    EXPECT_EQ(metadata_->getEntitiesByPublication(u"syncgrppdvdata"), nullptr);
}

TEST(KolvaDatabaseMetaData, ThePackageDatabaseHandsOutOneForTheProcess) {
    // Declared before the databases so that it is destroyed after them.
    objectlayer::testing::TempHome home;
    const auto first = std::make_shared<ZYR_KOLVAKOLVADB>(ZYR_KOLVAKOLVADB::Token{});
    const auto second = std::make_shared<ZYR_KOLVAKOLVADB>(ZYR_KOLVAKOLVADB::Token{});
    EXPECT_EQ(first->metaData(), first->metaData());
    // Two separate database objects must share one metadata object, not merely equal ones.
    EXPECT_EQ(first->metaData(), second->metaData());
    EXPECT_TRUE(std::dynamic_pointer_cast<ZYR_KOLVAKOLVADBMetaData>(first->metaData()));
}

TEST(KolvaDatabaseMetaData, EveryEntityButTheLocalKeyGeneratorHasAListenerBoundToItsClass) {
    objectlayer::testing::TempHome home;
    const auto db = std::make_shared<ZYR_KOLVAKOLVADB>(ZYR_KOLVAKOLVADB::Token{});
    const auto& listeners = db->messageListenerMap();
    // One less than the 233 entities, because LocalKeyGenerator has no listener.
    EXPECT_EQ(listeners->keys()->size(), 232);
    EXPECT_FALSE(listeners->containsKey(u"LocalKeyGenerator"));
    for (const CatalogueEntity& entity : catalogue()) {
        if (entity.name == u"LocalKeyGenerator")
            continue;
        const auto listener = std::dynamic_pointer_cast<ZYREntityMessageListener>(listeners->item(entity.name));
        ASSERT_TRUE(listener) << platform::u8(entity.name);
        // The listener is bound through a wrapper around the generated class, so the cast comes
        // first and the class name is read from the wrapped class. A listener registered under the
        // wrong entity would show a different name here.
        const auto klass = std::dynamic_pointer_cast<packages::PackageEntityMessageClass>(listener->entityClass());
        ASSERT_TRUE(klass);
        EXPECT_EQ(klass->klass().name, u"ZYR_KOLVA" + std::u16string(entity.name));
    }
}

}  // namespace
}  // namespace kolva
