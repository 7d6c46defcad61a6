/*
 * Builds the metadata for the personalisation class from one key table and registers the class and
 * entity delegates that use it. The table drives the metadata only: initializeKeys repeats the
 * starting values by attribute id, so a changed default must be edited in both places.
 * Registration hands the finished metadata to a class delegate, and getInstance later asks the
 * database delegate for a class delegate to initialise a new object.
 */
#include "support/testpkg/TestPersonalisation.h"

#include "objectlayer/db/ZYRClassDelegate.h"
#include "objectlayer/persistence/ZYREntityDelegate.h"
#include "objectlayer/query/metadata/ZYRAttributeMap.h"
#include "objectlayer/query/metadata/ZYRClassReference.h"
#include "objectlayer/query/metadata/ZYRPersonalizationMetaData.h"
#include "objectlayer/util/ZYRDataType.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "support/testpkg/TestPackage.h"

namespace testpkg {

namespace {

// Both references live for the whole program, so the addresses handed to the metadata and the
// delegates below stay valid.
inline constexpr ZYRClassReference kParametersClass{u"TestPersonalizationParameters",
                                                    &TestPersonalizationParameters::newObject};
inline constexpr ZYRClassReference kSyncParametersClass{u"TestSynchronizationParameters",
                                                        &TestSynchronizationParameters::newObject};

// One row describes two attributes: the key itself and its boolean companion.
struct Key {
    const char16_t* name;
    int32_t id;
    int32_t companionId;
    // 0 marks a server key, 1 a client key and 2 a session key.
    int32_t type;
    bool encrypted;
    // An empty text is a default in its own right, unlike nullptr: PK_USERID has one, PK_TOKEN has
    // none.
    const char16_t* defaultValue;  // nullptr: none
};

constexpr Key kKeys[] = {
    {u"PK_USERID", TestPersonalizationParameters::kUserId, TestPersonalizationParameters::kUserIdUserDefined, 1, false,
     u""},
    {u"PK_TOKEN", TestPersonalizationParameters::kToken, TestPersonalizationParameters::kTokenUserDefined, 1, true,
     nullptr},
    {u"SK_REGION", TestPersonalizationParameters::kRegion, TestPersonalizationParameters::kRegionUserDefined, 0, false,
     u"NORTE"},
    {u"username", TestPersonalizationParameters::kUsername, TestPersonalizationParameters::kUsernameUserDefined, 2,
     false, nullptr},
    {u"password", TestPersonalizationParameters::kPassword, TestPersonalizationParameters::kPasswordUserDefined, 2, true,
     nullptr},
};

}  // namespace

std::shared_ptr<ZYRClassMetaDataRBS> makePersonalizationParametersMetaData() {
    auto metadata = ZYRClassMetaDataRBS::getInstance();
    metadata->setName(std::u16string(u"PersonalizationParameters"));
    metadata->setKlass(&kParametersClass);
    auto attributes = ZYRObjectList::getInstance();
    // Each row adds the key first, then its companion. SK_REGION, for instance, gives attribute
    // 8184 with default "NORTE", then SK_REGIONUserDefined as 8185 with default "false".
    for (const Key& key : kKeys) {
        auto record = ZYRPersonalizationMetaData::getInstance();
        record->setIdent(key.id);
        record->setName(std::u16string(key.name));
        record->setDataType(ZYRDataType::forCode(ZYRDataType::STRING, true));
        record->setSqlType(std::u16string(u"varchar(300)"));
        record->setIsNullable(true);
        // Tests the pointer, not the text, so the empty default of PK_USERID is still set.
        if (key.defaultValue)
            record->setDefaultValue(std::u16string(key.defaultValue));
        record->setPersonalizationType(key.type);
        record->setIsEncrypted(key.encrypted);
        attributes->add(record);
        auto companion = ZYRAttributeMetaDataRBS::getInstance();
        companion->setIdent(key.companionId);
        companion->setName(std::u16string(key.name) + u"UserDefined");
        companion->setDataType(ZYRDataType::forCode(ZYRDataType::BOOLEAN, false));
        companion->setSqlType(std::u16string(u"tinyint"));
        companion->setDefaultValue(std::u16string(u"false"));
        attributes->add(companion);
    }
    // The metadata and the attribute map are given the same list, filled by now, so both describe
    // the same ten attributes.
    metadata->setAttributes(attributes);
    auto map = ZYRAttributeMap::getInstance();
    map->setAttributes(attributes);
    metadata->setAttributeMap(map);
    return metadata;
}

// The name looked up is the one set in the metadata, without the prefix that
// registerPersonalizationParameters puts before it.
std::shared_ptr<TestPersonalizationParameters> TestPersonalizationParameters::getInstance(
    ZYRDatabaseDelegate& delegate) {
    auto parameters = std::make_shared<TestPersonalizationParameters>();
    parameters->initWithClassDelegate(delegate.getDelegate(u"PersonalizationParameters"));
    return parameters;
}

// Every companion starts as false, meaning no key counts as set by the user yet. Token, username
// and password get no value here, matching their missing defaults in kKeys.
void TestPersonalizationParameters::initializeKeys() {
    setAttributeNullableString(kUserId, std::u16string());
    setAttributeBoolean(kUserIdUserDefined, false);
    setAttributeBoolean(kUsernameUserDefined, false);
    setAttributeBoolean(kPasswordUserDefined, false);
    setAttributeNullableString(kRegion, std::u16string(u"NORTE"));
    setAttributeBoolean(kRegionUserDefined, false);
    setAttributeBoolean(kTokenUserDefined, false);
    setClientPersonalizationTableName(std::u16string(u"co_test_1_0_clientpersonalization"));
}

void registerPersonalizationParameters(const std::shared_ptr<ZYRDatabaseDelegate>& delegate,
                                       const std::shared_ptr<ZYRAbstractDBRBS>& database) {
    ZYRClassDelegate::delegateWithName(u"ZYR_TESTPersonalizationParameters", &kParametersClass,
                                       makePersonalizationParametersMetaData(), delegate, database);
}

// Compares the plain entity name exactly, but registers under the name testClassName makes from
// it. A false result means nothing was registered.
bool registerPersonalisedDelegate(std::u16string_view name, const std::shared_ptr<ZYREntityMetaDataRBS>& entity,
                                  const std::shared_ptr<ZYRDatabaseDelegate>& delegate,
                                  const std::shared_ptr<ZYRAbstractDBRBS>& database) {
    if (name == u"CustomerSynchronizationParameters") {
        ZYRSyncParamEntityDelegate::delegateWithName(testClassName(name), &kSyncParametersClass, entity, delegate,
                                                     database);
        return true;
    }
    // Must stay equal to what TestSynchronizationParameters::pullQueryClassName returns, which
    // names this entity as its pull query.
    if (name == u"CustomerSP_pull_pq") {
        ZYREntityDelegate::delegateWithName(testClassName(name), &kTestEntityClass, entity, delegate, database);
        return true;
    }
    return false;
}

}  // namespace testpkg
