/*
 * Makes the package object that the object layer's tests run against. The constructor builds the
 * metadata and fills the synchronisation profile, while delegate() waits for its first call to
 * register the classes and to give each entity a class delegate. newEntity and newReplicated call
 * delegate() before they look an entity up, because the class delegate registered there is what
 * makes their objects. The entity's name decides the kind of class delegate, and with it the class
 * of the objects. The delegate is made and handed out under one mutex.
 */
#include "support/testpkg/TestPackage.h"

#include "support/testpkg/TestPersonalisation.h"

#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRLocalTransaction.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/db/ZYREntityMessageListener.h"
#include "objectlayer/persistence/ZYREntityDelegate.h"
#include "objectlayer/persistence/ZYRLocalEntityDelegate.h"
#include "objectlayer/query/metadata/ZYRAttributeMap.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRClassMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRClassRegistry.h"
#include "objectlayer/util/ZYRDataType.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Format.h"

namespace testpkg {

std::shared_ptr<TestPackageDB> TestPackageDB::create(bool allowConcurrentWrite, std::u16string name) {
    auto database = std::make_shared<TestPackageDB>(std::move(name));
    // The property is written for true alone; otherwise the profile keeps whatever it has for it.
    if (allowConcurrentWrite)
        database->connectionProfile()->setBoolean(u"allowConcurrentWrite", true);
    return database;
}

std::shared_ptr<TestPackageDB> TestPackageDB::instance() {
    static std::once_flag once;
    static std::shared_ptr<TestPackageDB> one;
    // If create() throws, the flag stays unset and the next call tries again. The object then
    // lives to the end of the process, so a change to its metadata is seen by later users.
    std::call_once(once, [] { one = create(); });
    return one;
}

std::shared_ptr<TestPackageDB> TestPackageDB::createPersonalised(std::u16string name) {
    return std::make_shared<TestPackageDB>(std::move(name), true);
}

// The parameter name has been moved into the base by the time the metadata is built, so the
// database name is read back with this->name().
TestPackageDB::TestPackageDB(std::u16string name, bool personalised)
    : ZYRAbstractDBRBS(std::move(name)), personalised_(personalised),
      metadata_(makeTestMetaData(this->name(), personalised)) {
    // One listener per entity, as the generated classes register; no test entity answers messages yet.
    const auto& entities = metadata_->entityList();
    for (int32_t i = 0; i < entities->size(); ++i) {
        const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(entities->item(i));
        messageListenerMap()->add(entity->name().value_or(u""), ZYREntityMessageListener::initWithClass(nullptr));
    }
    const auto profile = connectionProfile();
    profile->setPageSize(kPageSize);
    const auto sync = profile->syncProfile();
    sync->add(u"domainName", std::u16string(kDomainName));
    sync->add(u"qzHost", std::u16string(kDefaultHost));
    sync->setInt(u"qzPort", ZYRConnectionProfile::kDefaultPortNumber);
    sync->add(u"qzStreamType", std::u16string(u"http,https"));
    sync->add(u"qzStreamParams", std::u16string(u"trusted_certificates="));
    sync->add(u"qzUrlSuffix", std::u16string(u"url_suffix="));
    sync->remove(u"upa");
    sync->applyPropertiesFromApplication();
}

// Needs an object already owned by a shared_ptr, since shared_from_this() throws without one; the
// constructor therefore can't call it. The mutex isn't recursive and is held while everything is
// registered, so code reached from here must use the delegate_ passed to it and not call
// delegate() again on the same object.
std::shared_ptr<ZYRDatabaseDelegate> TestPackageDB::delegate() {
    std::lock_guard<std::mutex> lock(delegateMutex_);
    if (!delegate_) {
        registerTestClasses();
        delegate_ =
            ZYRDatabaseDelegate::initWithDatabase(std::dynamic_pointer_cast<ZYRAbstractDBRBS>(shared_from_this()));
        // Building the generated metadata registers every entity's class delegate, in the package's order.
        const auto& entities = metadata_->entityList();
        for (int32_t i = 0; i < entities->size(); ++i) {
            auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(entities->item(i));
            const std::u16string name = entity->name().value_or(u"");
            const auto self = std::dynamic_pointer_cast<ZYRAbstractDBRBS>(shared_from_this());
            // A personalised class delegate takes precedence: when the call reports true, the
            // entity is done and the general choice below is skipped.
            if (personalised_ && registerPersonalisedDelegate(name, entity, delegate_, self))
                continue;
            // Order gives a ZYREntityDelegate known as ZYR_TESTOrder with ReplicatedTestEntity
            // objects, Customer a ZYRLocalEntityDelegate known as ZYR_TESTCustomer with TestEntity
            // objects.
            if (hasReplicatedDelegate(name))
                ZYREntityDelegate::delegateWithName(testClassName(name), &kReplicatedTestEntityClass, entity, delegate_,
                                                    self);
            else
                ZYRLocalEntityDelegate::delegateWithName(testClassName(name), &kTestEntityClass, entity, delegate_, self);
        }
        if (personalised_)
            registerPersonalizationParameters(delegate_, std::dynamic_pointer_cast<ZYRAbstractDBRBS>(shared_from_this()));
    }
    return delegate_;
}

void registerTestClasses() {
    for (const ZYRClassReference* klass : {&kTestEntityClass, &kReplicatedTestEntityClass, &kTestKeyGeneratorKeyClass})
        ZYRClassRegistry::registerClass(*klass);
}

platform::ObjectPtr TestKeyGeneratorKey::newObject() {
    // The initialiser runs once, even with several threads, and each key then gets the same
    // metadata object, so a change to it reaches all keys. The ids count from 1: remoteId is 1,
    // batchId 2.
    static const auto metadata = [] {
        auto record = ZYRClassMetaDataRBS::getInstance();
        record->setName(std::u16string(u"KeyGeneratorKey"));
        record->setKlass(&kTestKeyGeneratorKeyClass);
        auto attributes = ZYRObjectList::getInstance();
        int32_t ident = 0;
        for (const auto& [name, code] :
             {std::pair{u"remoteId", ZYRDataType::STRING}, {u"batchId", ZYRDataType::LONG}}) {
            auto attribute = ZYRAttributeMetaDataRBS::getInstance();
            attribute->setIdent(++ident);
            attribute->setName(std::u16string(name));
            attribute->setDataType(ZYRDataType::forCode(code, false));
            attributes->add(attribute);
        }
        record->setAttributes(attributes);
        auto map = ZYRAttributeMap::getInstance();
        map->setAttributes(attributes);
        record->setAttributeMap(map);
        return record;
    }();
    auto key = std::make_shared<TestKeyGeneratorKey>();
    key->setClassMetaData(metadata);
    return key;
}

std::u16string testClassName(std::u16string_view entityName) {
    return u"ZYR_TEST" + std::u16string(entityName);
}

std::shared_ptr<TestEntity> TestPackageDB::newEntity(std::u16string_view name) {
    delegate();
    const auto metadata = entity(name);
    if (!metadata || !metadata->delegate())
        return nullptr;
    return std::dynamic_pointer_cast<TestEntity>(metadata->delegate()->newObject());
}

std::shared_ptr<ReplicatedTestEntity> TestPackageDB::newReplicated(std::u16string_view name) {
    delegate();
    const auto metadata = entity(name);
    if (!metadata || !metadata->delegate())
        return nullptr;
    return std::dynamic_pointer_cast<ReplicatedTestEntity>(metadata->delegate()->newObject());
}

bool isReplicatedTestEntity(std::u16string_view entityName) {
    return entityName == u"Order" || entityName == u"OrderLine";
}

// Also settles the class of the objects: SISSubscription gets ReplicatedTestEntity, so
// newReplicated serves it and newEntity returns nullptr, although isReplicatedTestEntity answers
// false.
bool hasReplicatedDelegate(std::u16string_view entityName) {
    return isReplicatedTestEntity(entityName) || entityName == u"SISSubscription";
}

std::u16string TestPackageDB::getSyncUsername() {
    return delegate()->getSyncUsername().value_or(u"");
}

std::u16string TestPackageDB::getDomainName() {
    return delegate()->getDomainName();
}

std::u16string TestPackageDB::syncParamsVersion() {
    // With the domain TESTDOMAIN this gives TESTDOMAIN_test.1_0.
    return platform::format(u"%@_test.1_0", getDomainName());
}

// The statement is closed before the commit. An exception while preparing or executing leaves the
// method before the commit is reached.
void TestPackageDB::execute(const std::u16string& sql) {
    const auto connection = getConnectionWrapper();
    const auto transaction = connection->beginTransaction();
    const auto statement = connection->prepareStatement(sql);
    statement->executeDelete(false);
    statement->close();
    transaction->commit();
}

// Searches the list in order, so the first match wins and an entity without a name matches
// nothing. It doesn't build the delegate, so the metadata may not have its class delegate yet.
std::shared_ptr<ZYREntityMetaDataRBS> TestPackageDB::entity(std::u16string_view name) const {
    const auto& entities = metadata_->entityList();
    for (int32_t i = 0; i < entities->size(); ++i) {
        auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(entities->item(i));
        if (entity && entity->name() == name)
            return entity;
    }
    return nullptr;
}

}  // namespace testpkg
