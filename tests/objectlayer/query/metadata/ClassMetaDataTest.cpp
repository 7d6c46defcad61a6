/*
 * Checks the descriptions of classes and entities: finding attributes, operations, indexes and
 * relations by name, the state of new records, and the builders for system attributes and
 * operations. A fixture fills one entity with a small set of members, and the lookup tests differ
 * in whether case matters and whether a miss raises or returns null. The builder tests first give
 * an entity its name and key type, because the results take their types from these. Built records
 * are returned to the caller and are not attached to the entity.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "objectlayer/query/metadata/ZYRClassMetaData.h"
#include "objectlayer/query/metadata/ZYRClassMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaData.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRMetaDataExceptions.h"
#include "objectlayer/util/ZYRBasicTypes.h"

namespace objectlayer {
namespace {

// Smallest class that can be created through a class reference; the tests only need to recognise
// its type and tell two objects apart.
struct Widget : platform::Object {
    static platform::ObjectPtr newObject() { return std::make_shared<Widget>(); }
};
// Lives at namespace scope, so the address handed to setKlass stays valid for the whole run.
constexpr ZYRClassReference kWidgetClass{u"Widget", &Widget::newObject};

// Makes a record with just an id, a name and a column. An absent column is passed on as absent,
// which is different from the text "none".
ZYRAttributeMetaDataRBS::Ptr attribute(int32_t id, std::u16string name, std::optional<std::u16string> column) {
    auto record = ZYRAttributeMetaDataRBS::getInstance();
    record->setIdent(id);
    record->setName(std::move(name));
    record->setColumn(std::move(column));
    return record;
}

// Requires that the call raises exactly this kind of failure with this code and nothing else
// filled in. An exception of an unrelated type is not caught here and fails the test through the
// framework.
template <class Exception>
void expectLookupFailure(int32_t code, const std::function<void()>& call) {
    try {
        call();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.errorCode(), code);
        EXPECT_EQ(e.reason(), std::nullopt);  // the looked-up name never enters the exception
        EXPECT_EQ(e.arguments(), std::nullopt);
        EXPECT_EQ(e.cause(), nullptr);
    }
}

// The framework builds a new fixture object for each test, so changes made to the entity in one
// test do not reach the next.
class MetadataEntityLookups : public ::testing::Test {
  protected:
    // Fills the entity with four attributes, one operation and one index. Lists and maps are set
    // separately, and each map gets the same list as the entity, so both routes lead to the same
    // records.
    void SetUp() override {
        entity->setName(u"PDV_OTHER_DATA");
        auto list = ZYRObjectList::getInstance();
        list->add(attribute(1, u"PDV1", std::nullopt));
        list->add(key);
        // Must come after key: both have column a, and the column lookup is expected to return the
        // first match.
        list->add(shadow);
        list->add(attribute(4, u"PDV1Valid", u"none"));
        entity->setAttributes(list);
        auto map = ZYRAttributeMap::getInstance();
        map->setAttributes(list);
        entity->setAttributeMap(map);

        auto operations = ZYRObjectList::getInstance();
        operations->add(ZYROperationMetaData::createOperationMetaData(1, u"findAll", ZYRBasicTypes::t_void(), true));
        auto operationMap = ZYROperationMap::getInstance();
        operationMap->setOperations(operations);
        entity->setOperations(operations);
        entity->setOperationMap(operationMap);

        // A new entity already has an index list, and a new index its attribute list, so both are
        // extended in place without being set first.
        auto index = ZYRIndexMetaData::getInstance();
        index->setName(u"findByPrimaryKeyIndex");
        index->attributes()->add(key);
        entity->indexList()->add(index);
    }

    ZYREntityMetaDataRBS::Ptr entity = ZYREntityMetaDataRBS::getInstance();
    // Kept as members so that the tests can compare the records found with the very objects that
    // were added.
    ZYRAttributeMetaDataRBS::Ptr key = attribute(2, u"PDV_KEY", u"a");
    ZYRAttributeMetaDataRBS::Ptr shadow = attribute(3, u"PDV_KEY_COPY", u"a");
};

// Names match by exact case. On a miss, tryGetAttribute returns null while getAttribute raises
// 22100, so the choice of method decides how a missing name is handled.
TEST_F(MetadataEntityLookups, AttributeByNameIsExact) {
    EXPECT_EQ(entity->getAttribute(u"PDV_KEY"), key);
    EXPECT_EQ(entity->tryGetAttribute(u"pdv_key"), nullptr);
    expectLookupFailure<ZYRNoSuchAttributeException>(22100, [&] { entity->getAttribute(u"pdv_key"); });
}

TEST_F(MetadataEntityLookups, AttributeByColumnIsExactAndFirst) {
    EXPECT_EQ(entity->getAttributeByColumn(u"a"), key);  // shadow shares the column but comes later
    // The text "none" is matched like any other column here, although it marks an attribute that
    // is not stored.
    EXPECT_EQ(entity->getAttributeByColumn(u"none")->name(), u"PDV1Valid");
    expectLookupFailure<ZYRNoSuchAttributeException>(22100, [&] { entity->getAttributeByColumn(u"A"); });
    // An attribute without a column never matches, not even the empty text.
    expectLookupFailure<ZYRNoSuchAttributeException>(22100, [&] { entity->getAttributeByColumn(u""); });
}

// Operation names are case-sensitive as well: findAll is found and findall raises 22300.
TEST_F(MetadataEntityLookups, OperationByName) {
    EXPECT_EQ(entity->getOperation(u"findAll")->name(), u"findAll");
    expectLookupFailure<ZYRNoSuchOperationException>(22300, [&] { entity->getOperation(u"findall"); });
}

// Index lookup is the one that ignores case. A missing index or relation gives null instead of an
// exception, so callers must check the result.
TEST_F(MetadataEntityLookups, IndexIgnoresCaseRelationNeverRaises) {
    ASSERT_NE(entity->getIndex(u"FINDBYPRIMARYKEYINDEX"), nullptr);
    EXPECT_EQ(entity->getIndex(u"FINDBYPRIMARYKEYINDEX")->name(), u"findByPrimaryKeyIndex");
    EXPECT_EQ(entity->getIndex(u"PDV1FK"), nullptr);
    EXPECT_EQ(entity->getRelation(u"PDV1"), nullptr);
}

// A new RBS entity has empty collections, ready for adding, but absent name and table and no
// class. The test then sets a class and creates objects through it.
TEST(MetadataClassMetaDataRBS, DefaultsAndTheDescribedClass) {
    auto record = ZYREntityMetaDataRBS::getInstance();
    EXPECT_TRUE(record->isEntity());
    EXPECT_FALSE(record->isService());
    EXPECT_FALSE(record->allowPending() || record->useOldValue() || record->superClassDefined());
    EXPECT_FALSE(record->isClientOnly() || record->isBoundEntity() || record->isLoadedFromDB());
    EXPECT_EQ(record->name(), std::nullopt);
    EXPECT_EQ(record->table(), std::nullopt);
    EXPECT_EQ(record->attributes()->size(), 0);
    EXPECT_EQ(record->keyList()->size(), 0);
    EXPECT_EQ(record->relationMap()->size(), 0u);
    EXPECT_EQ(record->cascadeParent(), nullptr);
    // Without a class set, no object can be made and the result is null, not an exception.
    EXPECT_EQ(record->getInstanceOfClass(), nullptr);

    record->setKlass(&kWidgetClass);
    // Each call runs newObject again, so the two results are separate objects of the class that
    // was set.
    auto a = record->getInstanceOfClass();
    auto b = record->getInstanceOfClass();
    EXPECT_NE(dynamic_cast<Widget*>(a.get()), nullptr);
    EXPECT_NE(a, b);
    // The entity flag comes from the kind of record: the plain class record of the same family
    // says false.
    EXPECT_FALSE(ZYRClassMetaDataRBS::getInstance()->isEntity());
}

// Unlike the RBS entity, a new plain record has null lists and maps. Lookups must still raise the
// usual failure and not trip over the missing map.
TEST(MetadataClassMetaData, NewPlainRecordHasNoMapsAndRaisesForEveryName) {
    auto record = ZYRClassMetaData::getInstance();
    EXPECT_EQ(record->name(), u"");
    EXPECT_EQ(record->attributes(), nullptr);
    EXPECT_EQ(record->attributeMap(), nullptr);
    EXPECT_EQ(record->finishInit(), record);
    expectLookupFailure<ZYRNoSuchAttributeException>(22100, [&] { record->getAttribute(u"anything"); });
    expectLookupFailure<ZYRNoSuchOperationException>(22300, [&] { record->getOperation(u"anything"); });
    EXPECT_EQ(ZYRClassMetaData::noSuchAttributeExceptionWithAttributeName(u"x").errorCode(), 22100);
    // Both builder functions start with the same words, but the one taking an operation name
    // carries 22300, the code that getOperation raises.
    EXPECT_EQ(ZYRClassMetaData::noSuchAttributeExceptionWithOperationName(u"x").errorCode(), 22300);

    // Setting a map is enough for getAttribute to find the record; the attribute list is still
    // null at this point. The key passed to add is what the lookup uses.
    auto map = ZYRAttributeMap::getInstance();
    auto plain = ZYRAttributeMetaData::getInstance();
    plain->setName(u"pending");
    map->add(u"pending", plain);
    record->setAttributeMap(map);
    EXPECT_EQ(record->getAttribute(u"pending"), plain);
}

// Each builder takes an id and returns a record with a fixed name, column and type. The double
// quotes belong to the column text itself, so code that compares these columns must include them.
TEST(MetadataEntityMetaData, SystemAttributeBuilders) {
    auto entity = ZYREntityMetaData::getInstance();
    // Needed before the builders run, because originalState uses the entity's own name, PDV, as
    // its type.
    entity->setName(u"PDV");
    const struct {
        ZYRAttributeMetaData::Ptr record;
        const char16_t* name;
        std::optional<std::u16string> column;
        const char16_t* type;
    } cases[] = {
        {entity->a_pending(20001), u"pending", u"\"_pf\"", u"boolean"},
        {entity->a_pendingChange(20002), u"pendingChange", u"\"_pc\"", u"char"},
        {entity->a_replayCounter(20004), u"replayCounter", u"\"_rc\"", u"long"},
        {entity->a_replayPending(20005), u"replayPending", u"\"_rp\"", u"long"},
        {entity->a_replayFailure(20006), u"replayFailure", u"\"_rf\"", u"string?"},
        {entity->a_dynamicAttributes(9), u"dynamicAttributes", u"\"_da\"", u"com.tarvik.reflection.DynamicAttributes"},
        {entity->a_originalState(20008), u"originalState", std::nullopt, u"PDV"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.record->name()->begin(), c.record->name()->end()));
        EXPECT_EQ(c.record->name(), c.name);
        EXPECT_EQ(c.record->column(), c.column);
        EXPECT_EQ(c.record->dataType()->name(), c.type);
    }
    EXPECT_EQ(cases[0].record->ident(), 20001);
    // originalState has no column, so it is described like the others but not stored.
    EXPECT_FALSE(cases[6].record->isPersistent());
}

// Operation builders combine the given id with types taken from the entity: results that return
// several objects use its name with a star, and find takes a key of its key type.
TEST(MetadataEntityMetaData, SystemOperationBuilders) {
    auto entity = ZYREntityMetaData::getInstance();
    entity->setName(u"PDV");
    // Must be set before o_find, which copies this type into the key parameter.
    entity->setKeyType(ZYRBasicTypes::t_long());

    auto find = entity->o_find(4);
    EXPECT_EQ(find->id(), 4);
    EXPECT_EQ(find->name(), u"find");
    EXPECT_TRUE(find->isStatic());
    // The star after PDV is what makes the type a list, as the LIST code on the next line
    // confirms.
    EXPECT_EQ(find->returnType()->name(), u"PDV*");
    EXPECT_EQ(find->returnType()->code(), ZYRDataType::LIST);
    ASSERT_EQ(find->parameters()->size(), 1);
    EXPECT_EQ(find->getParameter(u"key")->dataType(), ZYRBasicTypes::t_long());

    EXPECT_EQ(entity->o_findWithQuery(1)->getParameter(u"query")->dataType()->name(), u"com.tarvik.persistence.Query");
    EXPECT_EQ(entity->o_copyAll(1)->getParameter(u"entity")->dataType()->name(), u"PDV");
    // Operations on one object, such as copyAll, isDirty and save, are not static; finding objects
    // and handling pending ones are.
    EXPECT_FALSE(entity->o_copyAll(1)->isStatic());
    EXPECT_EQ(entity->o_isDirty(1)->returnType(), ZYRBasicTypes::t_boolean());
    EXPECT_FALSE(entity->o_isDirty(1)->isStatic());
    EXPECT_EQ(entity->o_save(1)->returnType(), ZYRBasicTypes::t_void());
    EXPECT_FALSE(entity->o_save(1)->isStatic());
    EXPECT_EQ(entity->o_save(1)->parameters()->size(), 0);
    EXPECT_TRUE(entity->o_submitPendingOperations(1)->isStatic());
    EXPECT_TRUE(entity->o_getPendingObjects(1)->isStatic());
    EXPECT_EQ(entity->o_findAll(1)->returnType()->name(), u"PDV*");
    // Builders make new records and leave the entity alone.
    EXPECT_NE(entity->o_save(1), entity->o_save(1));
    // The list is still null after many builder calls, so a caller that wants these operations on
    // the entity has to add them itself.
    EXPECT_EQ(entity->operations(), nullptr);
    EXPECT_TRUE(entity->isEntity());
    EXPECT_EQ(entity->table(), u"");
}

}  // namespace
}  // namespace objectlayer
