// The entity metadata of the test package, written the way the generated metadata classes build theirs.
#include "objectlayer/query/metadata/ZYRAttributeMap.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRClassMap.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "objectlayer/util/ZYRDataType.h"
#include "support/testpkg/TestPackage.h"

namespace testpkg {

namespace {

// One row of an entity's attribute table, filled by position. To reach a late field the ones
// before it must be written out: a plain column that may not be null ends in u"", false, 0, true,
// and the key of OperationReplay ends in u"", true, 0, false, 1. The texts are borrowed pointers,
// which EntityBuilder::add copies into strings of its own.
struct Column {
    const char16_t* name;
    // The name in the table, which may differ from the attribute's: count is stored in count_,
    // batchId in batch_id. The text none stands for an attribute without a column.
    const char16_t* column;
    int32_t typeCode;
    const char16_t* sqlType;
    const char16_t* sqlDefault = u"";
    bool isKey = false;
    int32_t ident = 0;  // 0: the next id of the entity
    // Refuses null for an attribute outside the key, such as the UserDefined companions and the
    // replicated system attributes.
    bool notNull = false;
    int32_t generatedScheme = 0;  // 1: a key the server's key generator allocates
};

// The attributes that carry a replicated row's pending state and its operation record.
constexpr Column kSystemColumns[] = {
    {u"pending", u"pending", ZYRDataType::BOOLEAN, u"tinyint"},
    {u"pendingChange", u"_pc", ZYRDataType::CHAR, u"char(1)", u"default 'N'"},
    {u"replayPending", u"_rp", ZYRDataType::LONG, u"bigint", u"default 0"},
    {u"replayFailure", u"_rf", ZYRDataType::LONG, u"bigint", u"default 0"},
    {u"replayCounter", u"_rc", ZYRDataType::LONG, u"bigint", u"default 0"},
    {u"disableSubmit", u"_ds", ZYRDataType::BOOLEAN, u"tinyint", u"default 0"},
};

// The system attributes of a replicated entity class, with the ids and types the replicated entity base serves.
constexpr Column kReplicatedColumns[] = {
    {u"pending", u"pending", ZYRDataType::BOOLEAN, u"tinyint", u"", false, 20001, true},
    {u"pendingChange", u"_pc", ZYRDataType::CHAR, u"char(1)", u"default 'N'", false, 20002, true},
    {u"disableSubmit", u"_ds", ZYRDataType::BOOLEAN, u"tinyint", u"default 0", false, 20003, true},
    {u"replayCounter", u"_rc", ZYRDataType::LONG, u"decimal(20,0)", u"default 0", false, 20004, true},
    {u"replayPending", u"_rp", ZYRDataType::LONG, u"decimal(20,0)", u"default 0", false, 20005, true},
    {u"replayFailure", u"_rf", ZYRDataType::LONG, u"decimal(20,0)", u"default 0", false, 20006, true},
};

// Builds one entity's metadata in a chain of calls, each returning the same builder. The order of
// the calls matters twice: it numbers the attributes, and index() and cascadeParent() look
// attributes up by name, so what they name must have been added before. A builder serves one
// entity and isn't reset by build().
class EntityBuilder {
  public:
    EntityBuilder(int32_t id, const char16_t* name, const char16_t* table, const char16_t* group)
        : entity_(ZYREntityMetaDataRBS::getInstance()) {
        entity_->setId(id);
        entity_->setName(std::u16string(name));
        entity_->setTable(std::u16string(table));
        entity_->setSynchronizationGroup(std::u16string(group));
        entity_->setAttributes(attributes_);
        // Made up front so that add() and index() can append without a check. The relation list is
        // instead made by the first relation().
        entity_->setKeyList(ZYRObjectList::getInstance());
        entity_->setIndexList(ZYRObjectList::getInstance());
    }

    EntityBuilder& add(const Column& c) {
        auto attribute = ZYRAttributeMetaDataRBS::getInstance();
        // An explicit id is taken as it stands and doesn't advance the counter. In Order the six
        // plain attributes get 1 to 6, the system attributes bring 20001 to 20006, and the
        // association lines that follows them gets 7.
        attribute->setIdent(c.ident != 0 ? c.ident : ++nextIdent_);
        attribute->setName(std::u16string(c.name));
        // An attribute counts as a companion when it is marked notNull or is a boolean without a
        // column, like orderValid. ClientOnlyItem's flag is a boolean with a column, and tags has
        // no column but is a list, so both stay nullable.
        const bool isCompanion =
            c.notNull || (std::u16string_view(c.column) == u"none" && c.typeCode == ZYRDataType::BOOLEAN);
        attribute->setColumn(std::u16string(c.column));
        // A list starts as a list of objects; an entity that holds plain values in it replaces the
        // type after build(), as the synchronisation parameters do with strings. For other codes
        // the second argument is the same condition that setIsNullable gets below, so the two must
        // change together.
        attribute->setDataType(c.typeCode == ZYRDataType::LIST ? ZYRDataType::listOf(ZYRDataType::objectType())
                                                               : ZYRDataType::forCode(c.typeCode, !c.isKey && !isCompanion));
        attribute->setSqlType(std::u16string(c.sqlType));
        attribute->setSqlDefault(std::u16string(c.sqlDefault));
        attribute->setIsKey(c.isKey);
        attribute->setGeneratedScheme(c.generatedScheme);
        attribute->setIsNullable(!c.isKey && !isCompanion);
        attributes_->add(attribute);
        // The key list refers to the same attribute object, in the order of the add() calls: for
        // KeyGenerator that is remoteId, then batchId.
        if (c.isKey)
            entity_->keyList()->add(attribute);
        return *this;
    }
    // Taking the array by reference keeps its length, so a shared table of columns can be passed
    // by name alone. Rows without an id of their own are numbered in order from the entity's
    // counter: in Customer, after id 1 and name 2, the six rows of kSystemColumns get 3 to 8.
    template <std::size_t N>
    EntityBuilder& add(const Column (&columns)[N]) {
        for (const Column& c : columns)
            add(c);
        return *this;
    }
    // The map is rebuilt first, so that the lookup by name covers the attributes added so far. The
    // index takes the entity's own attribute objects, in the order given.
    EntityBuilder& index(const char16_t* name, std::initializer_list<const char16_t*> attributeNames,
                         bool unique = false) {
        finishMap();
        auto index = ZYRIndexMetaData::getInstance();
        index->setName(std::u16string(name));
        index->setUnique(unique);
        for (const char16_t* attributeName : attributeNames)
            index->attributes()->add(entity_->getAttribute(attributeName));
        entity_->indexList()->add(index);
        return *this;
    }
    // An association to the entity (a list of them when `many`), with no column of its own. A to-one association
    // has its "<name>Valid" companion (before it), which tells whether it was loaded.
    EntityBuilder& relation(const char16_t* name, const char16_t* inverseEntity, bool many,
                            const char16_t* inverseAttribute = nullptr, const char16_t* fkAttribute = nullptr,
                            const char16_t* cascade = u"none") {
        // The companion goes through add(), which makes it a non-nullable boolean without a column
        // and gives it the id just below the association's: in CustomerAddress customerValid is 10
        // and customer 11. The temporary string that c_str() points into lives until add() has
        // returned, and add() has copied it by then.
        if (!many)
            add({(std::u16string(name) + u"Valid").c_str(), u"none", ZYRDataType::BOOLEAN, u""});
        auto relation = ZYRRelationshipMetaData::getInstance();
        relation->setIdent(++nextIdent_);
        relation->setName(std::u16string(name));
        relation->setColumn(std::u16string(u"none"));
        relation->setDataType(many ? ZYRDataType::listOf(ZYRDataType::objectType()) : ZYRDataType::objectType());
        relation->setIsAssociation(true);
        relation->setIsNullable(true);
        // The other side is given by name and not by pointer, because associations run both ways:
        // Customer names CustomerAddress before that entity has been built.
        relation->setInverseEntity(std::u16string(inverseEntity));
        relation->setCascadeString(std::u16string(cascade));
        if (inverseAttribute)
            relation->setInverseAttribute(std::u16string(inverseAttribute));
        // The foreign key is an attribute of this entity, so the to-one side gives it, as
        // OrderLine does with orderId; the to-many side leaves it out, since the column is in the
        // child's table.
        if (fkAttribute)
            relation->setFkAttribute(std::u16string(fkAttribute));
        // Stored as an attribute too, so that cascadeParent() can find it by name.
        attributes_->add(relation);
        if (!entity_->relationList())
            entity_->setRelationList(ZYRObjectList::getInstance());
        entity_->relationList()->add(relation);
        return *this;
    }
    // Sets the flag alone; the pending-state attributes have to be added as well, from
    // kSystemColumns or kReplicatedColumns.
    EntityBuilder& pending() {
        entity_->setAllowPending(true);
        return *this;
    }
    EntityBuilder& clientOnly() {
        entity_->setIsClientOnly(true);
        return *this;
    }
    EntityBuilder& bound() {
        entity_->setIsBoundEntity(true);
        return *this;
    }
    // The to-one association that leads to the parent of a composite.
    EntityBuilder& cascadeParent(const char16_t* relation) {
        // The association may have been added after the last map was made, so the map is rebuilt
        // before the lookup. The result is used directly, so relation() must have been called with
        // this name earlier in the chain.
        finishMap();
        const auto attribute = entity_->getAttribute(relation);
        attribute->setIsCascadeParent(true);
        entity_->setCascadeParent(attribute);
        return *this;
    }
    // Brings the map up to date with attributes added since the last index() or cascadeParent().
    // The builder's own entity is returned, not a copy, so the caller may go on changing it, as
    // addPersonalisedEntities does.
    std::shared_ptr<ZYREntityMetaDataRBS> build() {
        finishMap();
        return entity_;
    }

  private:
    // Makes a new map from all attributes so far and puts it in place of the former one. It may
    // run several times for one entity: in Customer once for index() and once for build().
    void finishMap() {
        auto map = ZYRAttributeMap::getInstance();
        map->setAttributes(attributes_);
        entity_->setAttributeMap(map);
    }

    std::shared_ptr<ZYREntityMetaDataRBS> entity_;
    std::shared_ptr<ZYRObjectList> attributes_ = ZYRObjectList::getInstance();
    int32_t nextIdent_ = 0;
};

// Lists share the entity objects: Customer in the entity list and Customer in the default
// publication are one object, so a change made through either is seen in both.
std::shared_ptr<ZYRObjectList> listOf(std::initializer_list<std::shared_ptr<ZYREntityMetaDataRBS>> entities) {
    auto list = ZYRObjectList::getInstance();
    for (const auto& entity : entities)
        list->add(entity);
    return list;
}

}  // namespace

// The entities of a personalised package: the client key rows and the server key rows.
void addPersonalisedEntities(ZYRObjectList& entities) {
    // The key id comes last and so gets number 6, after description with 5. user_defined has a
    // real column, so being a boolean doesn't make it a companion in add(), and notNull is written
    // out.
    entities.add(EntityBuilder(20, u"ClientPersonalization", u"co_test_1_0_clientpersonalization", u"")
                     .clientOnly()
                     .add({u"key_name", u"key_name", ZYRDataType::STRING, u"varchar(300)"})
                     .add({u"user", u"user", ZYRDataType::STRING, u"varchar(300)"})
                     .add({u"value", u"value", ZYRDataType::STRING, u"long varchar"})
                     .add({u"user_defined", u"user_defined", ZYRDataType::BOOLEAN, u"tinyint", u"", false, 0, true})
                     .add({u"description", u"description", ZYRDataType::STRING, u"varchar(300)"})
                     .add({u"id", u"id", ZYRDataType::LONG, u"decimal(20,0)", u"", true})
                     .build());
    // Four attributes together form the key, in the order key_name, user_name, package_name,
    // domain_name. Unlike the client key rows, this entity isn't marked client-only.
    entities.add(EntityBuilder(21, u"PersonalizationKeyValues", u"personalization_key_values", u"")
                     .add({u"value", u"value", ZYRDataType::STRING, u"long varchar"})
                     .add({u"user_defined", u"user_defined", ZYRDataType::BOOLEAN, u"tinyint", u"", false, 0, true})
                     .add({u"package_script_version", u"package_script_version", ZYRDataType::STRING, u"varchar(100)"})
                     .add({u"key_name", u"key_name", ZYRDataType::STRING, u"varchar(300)", u"", true})
                     .add({u"user_name", u"user_name", ZYRDataType::STRING, u"varchar(300)", u"", true})
                     .add({u"package_name", u"package_name", ZYRDataType::STRING, u"varchar(100)", u"", true})
                     .add({u"domain_name", u"domain_name", ZYRDataType::STRING, u"varchar(100)", u"", true})
                     .build());
    // A synchronisation-parameter entity and its pull query: the user id from the key PK_USERID, a channel with
    // a default, two list parameters (regions and zones) stored as JSON; each parameter with its companion.
    auto parameters = EntityBuilder(22, u"CustomerSynchronizationParameters", u"co_test_1_0_customersp", u"")
                          .clientOnly()
                          .add({u"user_sp", u"user_sp", ZYRDataType::STRING, u"varchar(100)", u"", true})
                          .add({u"size_sp", u"size_sp", ZYRDataType::INT, u"integer"})
                          .add({u"SyncpUserid", u"syncpuserid", ZYRDataType::STRING, u"varchar(40)"})
                          .add({u"SyncpUseridUserDefined", u"syncpuseridud", ZYRDataType::BOOLEAN, u"tinyint", u"",
                                false, 0, true})
                          .add({u"SyncpChannel", u"syncpchannel", ZYRDataType::STRING, u"varchar(40)"})
                          .add({u"SyncpChannelUserDefined", u"syncpchannelud", ZYRDataType::BOOLEAN, u"tinyint", u"",
                                false, 0, true})
                          .add({u"SyncpRegion", u"syncpregion", ZYRDataType::LIST, u"long varchar"})
                          .add({u"SyncpRegionUserDefined", u"syncpregionud", ZYRDataType::BOOLEAN, u"tinyint", u"",
                                false, 0, true})
                          .add({u"SyncpZones", u"syncpzones", ZYRDataType::LIST, u"long varchar"})
                          .add({u"SyncpZonesUserDefined", u"syncpzonesud", ZYRDataType::BOOLEAN, u"tinyint", u"",
                                false, 0, true})
                          .build();
    // Column has no field for this mark, so it is set on the finished entity. user_sp, size_sp and
    // the UserDefined companions are left out, as they aren't parameters themselves.
    for (const char16_t* name : {u"SyncpUserid", u"SyncpChannel", u"SyncpRegion", u"SyncpZones"})
        parameters->getAttribute(name)->setIsSynchronizationParameters(true);
    // Replaces the list of objects that add() chose: the elements are strings that may not be
    // null.
    for (const char16_t* name : {u"SyncpRegion", u"SyncpZones"})
        parameters->getAttribute(name)->setDataType(ZYRDataType::listOf(ZYRDataType::forCode(ZYRDataType::STRING, false)));
    // A default key names the personalisation key that supplies the value, while the default value
    // set on SyncpChannel is the value itself.
    parameters->getAttribute(u"SyncpUserid")->setDefaultKey(std::u16string(u"PK_USERID"));
    parameters->getAttribute(u"SyncpChannel")->setDefaultValue(std::u16string(u"HORECA"));
    entities.add(parameters);
    // Every attribute is part of the key here. SyncpRegion is a single varchar(40) string, not the
    // list it is among the parameters, and SyncpZones has no counterpart.
    auto pullQuery = EntityBuilder(23, u"CustomerSP_pull_pq", u"test_1_0_customersp_pull_pq", u"")
                         .add({u"username", u"username", ZYRDataType::STRING, u"varchar(100)", u"", true})
                         .add({u"SyncpUserid", u"syncpuserid", ZYRDataType::STRING, u"varchar(40)", u"", true})
                         .add({u"SyncpChannel", u"syncpchannel", ZYRDataType::STRING, u"varchar(40)", u"", true})
                         .add({u"SyncpRegion", u"syncpregion", ZYRDataType::STRING, u"varchar(40)", u"", true})
                         .build();
    for (const char16_t* name : {u"SyncpUserid", u"SyncpChannel", u"SyncpRegion"})
        pullQuery->getAttribute(name)->setIsSynchronizationParameters(true);
    entities.add(pullQuery);
}

// Builds the entities first, then joins them: entity list, personalised entities, entity map,
// publications. Each entity's number is its builder's first argument, and the entity list below
// follows those numbers from 1 to 11.
std::shared_ptr<ZYRDatabaseMetaDataRBS> makeTestMetaData(std::u16string_view databaseName, bool personalised) {
    // The key id is the one attribute here that refuses null. Column names differ for count, day
    // and blob, so statements written by hand must use count_, day_ and blob_.
    auto clientOnly = EntityBuilder(1, u"ClientOnlyItem", u"co_clientonlyitem", u"")
                          .clientOnly()
                          .add({u"id", u"id", ZYRDataType::LONG, u"bigint", u"", true})
                          .add({u"flag", u"flag", ZYRDataType::BOOLEAN, u"bit"})
                          .add({u"text", u"text", ZYRDataType::STRING, u"varchar(40)"})
                          .add({u"bytes", u"bytes", ZYRDataType::BINARY, u"varbinary(64)"})
                          .add({u"letter", u"letter", ZYRDataType::CHAR, u"char(1)"})
                          .add({u"tiny", u"tiny", ZYRDataType::BYTE, u"tinyint"})
                          .add({u"small", u"small", ZYRDataType::SHORT, u"smallint"})
                          .add({u"count", u"count_", ZYRDataType::INT, u"integer"})
                          .add({u"big", u"big", ZYRDataType::LONG, u"bigint"})
                          .add({u"whole", u"whole", ZYRDataType::INTEGER, u"decimal(20,0)"})
                          .add({u"amount", u"amount", ZYRDataType::DECIMAL, u"decimal(20,8)"})
                          .add({u"ratio", u"ratio", ZYRDataType::FLOAT, u"real"})
                          .add({u"measure", u"measure", ZYRDataType::DOUBLE, u"double"})
                          .add({u"day", u"day_", ZYRDataType::DATE, u"date"})
                          .add({u"clock", u"clock", ZYRDataType::TIME, u"time"})
                          .add({u"stamp", u"stamp", ZYRDataType::DATE_TIME, u"timestamp"})
                          .add({u"blob", u"blob_", ZYRDataType::BIG_BINARY, u"long binary"})
                          .add({u"memo", u"memo", ZYRDataType::BIG_STRING, u"long varchar"})
                          .add({u"tags", u"none", ZYRDataType::LIST, u""})  // an association: no column
                          .build();
    // The rows of kSystemColumns aren't marked notNull, so the pending-state attributes are
    // nullable here, unlike those of Order and OrderLine. The association addresses follows them
    // with id 9.
    auto customer = EntityBuilder(2, u"Customer", u"test_1_0_customer", u"default")
                        .pending()
                        .add({u"id", u"id", ZYRDataType::LONG, u"bigint", u"", true})
                        .add({u"name", u"name", ZYRDataType::STRING, u"varchar(40)"})
                        .add(kSystemColumns)
                        .relation(u"addresses", u"CustomerAddress", true, u"customer")
                        .index(u"nameIdx", {u"name"})
                        .build();
    auto address = EntityBuilder(3, u"CustomerAddress", u"test_1_0_customeraddress", u"default")
                       .pending()
                       .bound()
                       .add({u"id", u"id", ZYRDataType::LONG, u"bigint", u"", true})
                       .add({u"customerId", u"customerId", ZYRDataType::LONG, u"bigint"})
                       .add({u"street", u"street", ZYRDataType::STRING, u"varchar(60)"})
                       .add(kSystemColumns)
                       .relation(u"customer", u"Customer", false, u"addresses", u"customerId")
                       .index(u"customerFK", {u"customerId"})
                       .build();
    // The record texts are plain strings on long columns, as the generated operation-replay class has them; the
    // key comes from the server's key generator.
    auto replay = EntityBuilder(4, u"OperationReplay", u"test_1_0_operationreplay", u"system")
                      .add({u"id", u"id", ZYRDataType::LONG, u"bigint", u"", true, 0, false, 1})
                      .add({u"remoteId", u"remoteId", ZYRDataType::STRING, u"varchar(100)"})
                      .add({u"component", u"component", ZYRDataType::STRING, u"varchar(100)"})
                      .add({u"entityKey", u"entityKey", ZYRDataType::STRING, u"varchar(256)"})
                      .add({u"operation", u"operation", ZYRDataType::STRING, u"varchar(100)"})
                      .add({u"parameters", u"parameters", ZYRDataType::STRING, u"long varchar"})
                      .add({u"attributes", u"attributes", ZYRDataType::STRING, u"long varchar"})
                      .add({u"completed", u"completed", ZYRDataType::BOOLEAN, u"bit", u"default 0"})
                      .add({u"exception", u"exception", ZYRDataType::STRING, u"varchar(1000)"})
                      .build();
    auto properties = EntityBuilder(5, u"PackageProperties", u"test_1_0_packageproperties", u"system")
                          .add({u"key", u"key", ZYRDataType::STRING, u"varchar(200)", u"", true})
                          .add({u"value", u"value", ZYRDataType::STRING, u"varchar(500)"})
                          .build();
    // The key-generator tables: the server's ranges and the local counter row.
    constexpr Column kKeyGeneratorColumns[] = {
        {u"firstId", u"first_id", ZYRDataType::LONG, u"decimal(20,0)"},
        {u"lastId", u"last_id", ZYRDataType::LONG, u"decimal(20,0)"},
        {u"nextId", u"next_id", ZYRDataType::LONG, u"decimal(20,0)"},
        {u"remoteId", u"remote_id", ZYRDataType::STRING, u"varchar(300)", u"", true},
        {u"batchId", u"batch_id", ZYRDataType::LONG, u"decimal(20,0)", u"", true},
    };
    // The same table of columns serves both key-generator entities. remoteId is 4 and batchId 5
    // here but 1 and 2 in TestKeyGeneratorKey, so the two must be matched by name, not by id.
    auto keyGenerator = EntityBuilder(6, u"KeyGenerator", u"test_1_0_keygenerator", u"system")
                            .clientOnly()
                            .add(kKeyGeneratorColumns)
                            .build();
    // Carries number 9 although it is built before 7 and 8; the entity list below, not the order
    // of building, fixes the order of registration. It is in neither publication.
    auto localKeyGenerator = EntityBuilder(9, u"LocalKeyGenerator", u"co_test_1_0_localkeygenerator", u"")
                                 .clientOnly()
                                 .add(kKeyGeneratorColumns)
                                 .build();
    // The subscription table has the same fixed layout in every package; its rows are read and written by
    // ZYRSISSubscription with statements of its own.
    auto subscription = EntityBuilder(7, u"SISSubscription", u"zyr_sis_subscription", u"system")
                            .clientOnly()
                            .add({u"deviceId", u"device_id", ZYRDataType::STRING, u"varchar(200)"})
                            .add({u"username", u"user_name", ZYRDataType::STRING, u"varchar(100)"})
                            .add({u"appname", u"h", ZYRDataType::STRING, u"varchar(100)"})
                            .add({u"enable", u"i", ZYRDataType::BOOLEAN, u"tinyint"})
                            .add({u"adminLock", u"admin_lock", ZYRDataType::BOOLEAN, u"tinyint"})
                            .add({u"interval", u"l", ZYRDataType::INT, u"integer"})
                            .add({u"protocol", u"m", ZYRDataType::STRING, u"varchar(100)"})
                            .add({u"address", u"n", ZYRDataType::STRING, u"varchar(300)"})
                            .add({u"domain", u"domain", ZYRDataType::STRING, u"varchar(100)", u"", true})
                            .add({u"package", u"pkg", ZYRDataType::STRING, u"varchar(100)", u"", true})
                            .add({u"syncGroup", u"sync_group", ZYRDataType::STRING, u"varchar(100)", u"", true})
                            .add({u"clientId", u"cid", ZYRDataType::STRING, u"varchar(100)", u"", true})
                            .build();
    auto pullQuery = EntityBuilder(8, u"CustomerFindByName", u"test_1_0_customerfindbyname_pull_pq", u"default")
                         .add({u"username", u"username", ZYRDataType::STRING, u"varchar(100)", u"", true})
                         .add({u"remoteId", u"remoteId", ZYRDataType::STRING, u"varchar(100)", u"", true})
                         .add({u"nameParam", u"nameParam", ZYRDataType::STRING, u"varchar(40)", u"", true})
                         .add({u"id", u"id", ZYRDataType::LONG, u"bigint"})
                         .build();

    // Replicated entities (the class ReplicatedTestEntity, delegate ZYREntityDelegate): an order with large
    // attributes and its lines, a cascading composite; their group is not published.
    auto order = EntityBuilder(10, u"Order", u"test_1_0_order", u"orders")
                     .pending()
                     .add({u"id", u"id", ZYRDataType::LONG, u"bigint", u"", true})
                     .add({u"customer", u"customer", ZYRDataType::STRING, u"varchar(40)"})
                     .add({u"notes", u"notes", ZYRDataType::BIG_STRING, u"long varchar"})
                     .add({u"photo", u"photo", ZYRDataType::BIG_BINARY, u"long binary"})
                     // Each large value's length beside it, as generated metadata declares it.
                     .add({u"notesLength", u"notes_length", ZYRDataType::DECIMAL, u"decimal(20,0)"})
                     .add({u"photoLength", u"photo_length", ZYRDataType::DECIMAL, u"decimal(20,0)"})
                     .add(kReplicatedColumns)
                     .relation(u"lines", u"OrderLine", true, u"order", nullptr, u"all")
                     .build();
    auto orderLine = EntityBuilder(11, u"OrderLine", u"test_1_0_orderline", u"orders")
                         .pending()
                         .bound()
                         .add({u"id", u"id", ZYRDataType::LONG, u"bigint", u"", true})
                         .add({u"orderId", u"orderId", ZYRDataType::LONG, u"bigint"})
                         .add({u"product", u"product", ZYRDataType::STRING, u"varchar(40)"})
                         .add(kReplicatedColumns)
                         .relation(u"order", u"Order", false, u"lines", u"orderId")
                         .cascadeParent(u"order")
                         .build();

    auto metadata = std::make_shared<ZYRDatabaseMetaDataRBS>();
    metadata->setDatabaseName(std::u16string(databaseName));
    metadata->setPackageName(std::u16string(TestPackageDB::kPackageName));
    // This order is the one in which the package object registers message listeners and class
    // delegates.
    metadata->setEntityList(
        listOf({clientOnly, customer, address, replay, properties, keyGenerator, subscription, pullQuery,
                localKeyGenerator, order, orderLine}));
    // Appended before the entity map is made from the list, so that the map covers these entities
    // too.
    if (personalised)
        addPersonalisedEntities(*metadata->entityList());
    auto entityMap = ZYREntityMap::getInstance();
    entityMap->setEntities(metadata->entityList());
    metadata->setEntityMap(entityMap);
    auto publications = ZYRStringList::getInstance();
    publications->add(std::u16string(u"default"));
    publications->add(std::u16string(u"system"));
    metadata->setPublications(publications);
    auto map = std::make_shared<platform::DictionaryBox>();
    // The keys must be the names listed as publications above. A synchronisation group alone
    // doesn't publish an entity: OperationReplay has the group system but is in neither list.
    map->set(u"default", listOf({customer, address, pullQuery}));
    map->set(u"system", listOf({properties, keyGenerator, subscription}));
    metadata->setPublicationsMap(map);
    return metadata;
}

}  // namespace testpkg
