#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaData.h"
#include "objectlayer/query/metadata/ZYRMetaDataExceptions.h"

namespace objectlayer {
namespace {

void expectNoSuchClass(const std::function<void()>& call) {
    try {
        call();
        ADD_FAILURE() << "no exception";
    } catch (const ZYRNoSuchClassException& e) {
        EXPECT_EQ(e.errorCode(), 33000);
        EXPECT_EQ(e.reason(), std::nullopt);
    }
}

class MetadataPackageLookups : public ::testing::Test {
  protected:
    void SetUp() override {
        pdv->setName(u"PDV");
        key->setName(u"ChangeLogKey");
        plainEntity->setName(u"PLAIN");
        auto classes = ZYRObjectList::getInstance();
        classes->add(pdv);
        classes->add(key);
        classes->add(plainEntity);
        auto entities = ZYRObjectList::getInstance();
        entities->add(pdv);
        entities->add(plainEntity);
        database->setClassList(classes);
        database->classMap()->setClasses(classes);
        database->setEntityList(entities);
        database->entityMap()->setEntities(entities);
    }

    ZYRDatabaseMetaDataRBS::Ptr database = ZYRDatabaseMetaDataRBS::getInstance();
    ZYREntityMetaDataRBS::Ptr pdv = ZYREntityMetaDataRBS::getInstance();
    ZYRClassMetaDataRBS::Ptr key = ZYRClassMetaDataRBS::getInstance();
    ZYREntityMetaData::Ptr plainEntity = ZYREntityMetaData::getInstance();
};

TEST_F(MetadataPackageLookups, ClassMapHoldsEntitiesToo) {
    EXPECT_EQ(database->getClass(u"PDV"), pdv);
    EXPECT_EQ(database->getClass(u"ChangeLogKey"), key);
    expectNoSuchClass([&] { database->getClass(u"pdv"); });
}

TEST_F(MetadataPackageLookups, EntityMustBeAGeneratedEntityRecord) {
    EXPECT_EQ(database->getEntity(u"PDV"), pdv);
    const ZYRDatabaseMetaDataProtocol& protocol = *database;
    EXPECT_EQ(protocol.getEntity(u"PDV"), pdv);
    expectNoSuchClass([&] { database->getEntity(u"ChangeLogKey"); });  // a class, not an entity
    expectNoSuchClass([&] { database->getEntity(u"PLAIN"); });         // an entity of the plain family
    expectNoSuchClass([&] { database->getEntity(u"missing"); });
}

TEST_F(MetadataPackageLookups, ServicesAreLookedUpInTheServiceMap) {
    expectNoSuchClass([&] { database->getService(u"PDV"); });
    auto service = ZYRServiceMetaData::getInstance();
    service->setName(u"Search");
    auto services = ZYRObjectList::getInstance();
    services->add(service);
    services->add(pdv);
    database->serviceMap()->setClasses(services);
    database->serviceMap()->finishInit();
    EXPECT_EQ(database->getService(u"Search"), service);
    expectNoSuchClass([&] { database->getService(u"PDV"); });  // indexed, but not a service record

    EXPECT_TRUE(service->isService());
    EXPECT_FALSE(service->rpc() || service->sms());
    service->setRpc(true);
    EXPECT_TRUE(service->rpc());
    EXPECT_FALSE(service->sms());
}

TEST(MetadataDatabaseMetaData, DefaultsAndPublications) {
    auto database = ZYRDatabaseMetaDataRBS::getInstance();
    EXPECT_EQ(database->databaseName(), u"");
    EXPECT_EQ(database->databaseFile(), u"");
    ASSERT_EQ(database->publications()->size(), 1);
    EXPECT_EQ(database->publications()->item(0), u"default");
    EXPECT_EQ(database->publicationsMap()->size(), 0u);
    EXPECT_EQ(database->getEntitiesByPublication(u"default"), nullptr);
    EXPECT_EQ(database->packageName(), std::nullopt);
    EXPECT_EQ(database->classList()->size(), 0);

    auto carried = ZYRObjectList::getInstance();
    database->publicationsMap()->set(u"SyncGrpPdvData", carried);
    EXPECT_EQ(database->getEntitiesByPublication(u"SyncGrpPdvData"), carried);
    EXPECT_EQ(database->getEntitiesByPublication(u"syncgrppdvdata"), nullptr);
    EXPECT_EQ(database->getEntitiesByPublication(u"unknown"), nullptr);
}

}  // namespace
}  // namespace objectlayer
