// The test package "TEST:1.0" (protocol 4): a package database class with its delegate and entity metadata, shaped
// like a generated package, for the object layer's tests. Its database file lies in the application home, so a
// test sets up a temporary home (testing::TempHome) before it makes the package.
//
// Entities, in registration order (tables in the schema follow it):
//   ClientOnlyItem            "co_clientonlyitem"          client-only, one attribute of every type code
//   Customer                  "test_1_0_customer"          replicated parent: key, system and operation columns,
//                                                          an index on the name; keeps pending changes; the
//                                                          to-many association "addresses" (cascading none:
//                                                          tests that cascade set it)
//   CustomerAddress           "test_1_0_customeraddress"   bound child of Customer, foreign-key index; the to-one
//                                                          association "customer" with "customerValid" over
//                                                          its foreign key "customerId"
//   OperationReplay           "test_1_0_operationreplay"   key "id" from the server's key generator; the record
//                                                          texts on long varchar columns
//   PackageProperties         "test_1_0_packageproperties"
//   KeyGenerator              "test_1_0_keygenerator"      keyed by remoteId and batchId
//   SISSubscription           "zyr_sis_subscription"       the fixed subscription layout, client-only, keyed by
//                                                          domain, package, group and client id; a replicated
//                                                          entity delegate (ZYREntityDelegate), as generated
//   CustomerFindByName        "test_1_0_customerfindbyname_pull_pq"  pull query of Customer by name
//   LocalKeyGenerator         "co_test_1_0_localkeygenerator"  the local key generator's counter row
//   Order                     "test_1_0_order"             replicated (ZYREntityDelegate, ReplicatedTestEntity):
//                                                          large string "notes", large binary "photo", the
//                                                          cascading to-many "lines"
//   OrderLine                 "test_1_0_orderline"         replicated, bound child of Order ("order" over
//                                                          "orderId", its cascade parent)
// Every other entity has a ZYRLocalEntityDelegate named testClassName() and the class TestEntity.
//
// A personalised package (createPersonalised) has, besides, the personalisation classes of a generated package
// (see TestPersonalisation.h): the class "PersonalizationParameters" and the entities
//   ClientPersonalization     "co_test_1_0_clientpersonalization"  the client key rows, client-only
//   PersonalizationKeyValues  "personalization_key_values"         the server key rows
//   CustomerSynchronizationParameters "co_test_1_0_customersp"     synchronisation parameters (class
//                                                                  TestSynchronizationParameters) with list
//                                                                  parameters and "...UserDefined" companions
//   CustomerSP_pull_pq        "test_1_0_customersp_pull_pq"        its pull query (ZYREntityDelegate)
// Publications: "default" (Customer, CustomerAddress, CustomerFindByName) and "system" (PackageProperties,
// KeyGenerator, SISSubscription); the group "orders" of Order and OrderLine is not published.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRClassDelegate.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/persistence/ZYRAbstractEntityRBS.h"
#include "objectlayer/persistence/ZYRAbstractLocalEntity.h"
#include "objectlayer/query/metadata/ZYRClassReference.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"

namespace testpkg {

using namespace objectlayer;

// The class of every test entity: its values are kept by attribute id, driven by the metadata, as a generated
// class keeps them; the class delegate gives each new object its entity's metadata.
class TestEntity : public ZYRAbstractROEntity {
  public:
    static platform::ObjectPtr newObject() { return std::make_shared<TestEntity>(); }
};
inline constexpr ZYRClassReference kTestEntityClass{u"TestEntity", &TestEntity::newObject};

// The class of the replicated test entities (Order, OrderLine), kept the same way; its operation name is the
// generated classes' one.
class ReplicatedTestEntity : public ZYRAbstractEntityRBS {
  public:
    static platform::ObjectPtr newObject() { return std::make_shared<ReplicatedTestEntity>(); }
    std::u16string getLastOperation() override { return lastOperationFromRecord(); }
};
inline constexpr ZYRClassReference kReplicatedTestEntityClass{u"ReplicatedTestEntity", &ReplicatedTestEntity::newObject};

// A compound key class of the key-generator rows, registered by name as the package name followed by the key
// class name "KeyGeneratorKey" ("TEST:1.0KeyGeneratorKey"): a structure of the two key attributes "remoteId" and
// "batchId", as a generated key class is. No entity names it: a test that wants key objects gives KeyGenerator
// that key class. Its metadata is made once and shared.
class TestKeyGeneratorKey : public ZYRAbstractStructure {
  public:
    static platform::ObjectPtr newObject();
};
inline constexpr ZYRClassReference kTestKeyGeneratorKeyClass{u"TEST:1.0KeyGeneratorKey",
                                                             &TestKeyGeneratorKey::newObject};

// Registers the test package's classes by name (ZYRClassRegistry), as a generated package registers its own; a
// package object does it when it makes its delegate.
void registerTestClasses();

// Whether the entity of that name is one of the replicated test entities.
bool isReplicatedTestEntity(std::u16string_view entityName);
// Whether its class delegate is a replicated entity delegate (the replicated entities and SISSubscription).
bool hasReplicatedDelegate(std::u16string_view entityName);

// The generated class name of a test entity ("ZYR_TEST" and the entity name), under which its class delegate is
// known.
std::u16string testClassName(std::u16string_view entityName);

// A new copy of the package's database metadata (each package object has its own, so tests may change it); with
// `personalised` the entities of a personalised package too.
std::shared_ptr<ZYRDatabaseMetaDataRBS> makeTestMetaData(std::u16string_view databaseName, bool personalised = false);

class TestPackageDB final : public ZYRAbstractDBRBS {
  public:
    static constexpr std::u16string_view kDatabaseName = u"TEST1_0";
    static constexpr std::u16string_view kPackageName = u"TEST:1.0";
    static constexpr std::u16string_view kDomainName = u"TESTDOMAIN";
    static constexpr int32_t kProtocolVersion = 4;
    static constexpr int32_t kPageSize = 4096;
    // The synchronisation host written as the default; tests never connect to it.
    static constexpr std::u16string_view kDefaultHost = u"sync.invalid";

    // A package object of its own (not the process's one), its lock kind fixed by allowConcurrentWrite at the first
    // use of its manager. The name names the database file.
    static std::shared_ptr<TestPackageDB> create(bool allowConcurrentWrite = false,
                                                 std::u16string name = std::u16string(kDatabaseName));
    // The process's one package object, made on first use.
    static std::shared_ptr<TestPackageDB> instance();
    // A package object with the personalisation classes (see the header comment).
    static std::shared_ptr<TestPackageDB> createPersonalised(std::u16string name = std::u16string(kDatabaseName));

    explicit TestPackageDB(std::u16string name, bool personalised = false);
    bool personalised() const { return personalised_; }

    std::u16string className() const override { return u"TestPackageDB"; }
    std::shared_ptr<ZYRDatabaseMetaDataRBS> metaData() override { return metadata_; }
    std::shared_ptr<ZYRDatabaseDelegate> delegate() override;
    int32_t getProtocolVersion() override { return kProtocolVersion; }
    std::u16string getSyncUsername() override;
    std::u16string getDomainName() override;
    std::u16string defaultDomainName() override { return std::u16string(kDomainName); }
    int32_t getSchemaVersion() override { return ZYRDatabaseDelegate::kSchemaVersion; }
    std::u16string packageVersionedPrefix() override { return std::u16string(kPackageName); }
    std::u16string syncParamsVersion() override;
    bool checkAllReplayPending() override { return false; }
    // The schema comes from the delegate, as in the generated classes.
    void createDatabase() override { delegate()->createDatabase(); }

    // Runs one statement that returns no rows on this thread's connection and commits it.
    void execute(const std::u16string& sql);

    // The entity metadata of the package by entity name; nullptr for an unknown name.
    std::shared_ptr<ZYREntityMetaDataRBS> entity(std::u16string_view name) const;
    // A new object of the entity, with the package's metadata and class delegate; nullptr for an unknown name (or
    // a replicated entity: newReplicated).
    std::shared_ptr<TestEntity> newEntity(std::u16string_view name);
    std::shared_ptr<ReplicatedTestEntity> newReplicated(std::u16string_view name);

  private:
    bool personalised_ = false;
    std::shared_ptr<ZYRDatabaseMetaDataRBS> metadata_;
    std::shared_ptr<ZYRDatabaseDelegate> delegate_;  // guarded by delegateMutex_
    std::mutex delegateMutex_;
};

}  // namespace testpkg
