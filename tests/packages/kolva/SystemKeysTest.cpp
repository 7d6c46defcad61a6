// The generated system classes of KOLVA on a real database: the server and local key generators (their metadata,
// registration, id blocks, threads and the "*" counter row), the package properties with the protocol check of a
// synchronisation against the loopback server, and the operation-replay finders and refused replay operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <thread>

#include "KolvaTestPackage.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRSynchronizationContext.h"
#include "objectlayer/persistence/ZYRLocalEntityDelegate.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYROperationMetaData.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "packages/kolva/SystemKeys.h"
#include "platform/core/Format.h"
#include "support/syncserver/SyncTestServer.h"

namespace kolva::testing {
namespace {

constexpr char16_t kRanges[] = u"kolva_1_0_keygenerator";
constexpr char16_t kCounter[] = u"co_kolva_1_0_localkeygenerator";

std::vector<std::u16string> operationNames(const std::shared_ptr<ZYRClassMetaDataRBS>& metadata) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < metadata->operations()->size(); ++i) {
        const auto op = std::dynamic_pointer_cast<ZYROperationMetaData>(metadata->operations()->item(i));
        EXPECT_EQ(op->id(), i + 1);
        out.push_back(op->name());
    }
    return out;
}

std::vector<std::u16string> keyNames(const std::shared_ptr<ZYRClassMetaDataRBS>& metadata) {
    const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(metadata);
    std::vector<std::u16string> out;
    for (int32_t i = 0; entity && i < entity->keyList()->size(); ++i)
        out.push_back(
            std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(entity->keyList()->item(i))->name().value_or(u""));
    return out;
}

// The package database with the package's own key generators (no stand-in key sources).
class KolvaSystemTest : public KolvaDatabaseFixture {
  protected:
    void addRange(int64_t first, int64_t last, int64_t next, const char16_t* remote, int64_t batch) {
        exec(
            platform::format(u"insert into %@(\"first_id\",\"last_id\",\"next_id\",\"remote_id\",\"batch_id\") "
                             u"values (%lld,%lld,%lld,'%@',%lld)",
                             std::u16string(kRanges), first, last, next, std::u16string(remote), batch));
    }
};

TEST(KolvaSystemMetadata, TheKeyGeneratorsPropertiesAndReplayFollowTheModel) {
    struct Case {
        std::shared_ptr<ZYRClassMetaDataRBS> metadata;
        int32_t id;
        const char16_t* name;
        const char16_t* table;
        const char16_t* group;
        bool pending;
        bool superClassDefined;
        std::vector<std::u16string> keys;
        std::vector<std::u16string> operations;
    } const cases[] = {
        {ZYR_KOLVAKeyGenerator::metaData(),
         53,
         u"KeyGenerator",
         u"kolva_1_0_keygenerator",
         u"system",
         false,
         false,
         {u"remoteId", u"batchId"},
         {u"refresh", u"save"}},
        {ZYR_KOLVALocalKeyGenerator::metaData(),
         232,
         u"LocalKeyGenerator",
         u"co_kolva_1_0_localkeygenerator",
         u"",
         false,
         false,
         {u"remoteId", u"batchId"},
         {u"refresh", u"save"}},
        {ZYR_KOLVAPackageProperties::metaData(),
         148,
         u"PackageProperties",
         u"kolva_1_0_packageproperties",
         u"system",
         true,
         true,
         {u"key"},
         {u"refresh", u"_pk", u"submitPending", u"cancelPending", u"submitPendingOperations",
          u"cancelPendingOperations", u"save", u"findWithQuery", u"getSize"}},
        {ZYR_KOLVAOperationReplay::metaData(),
         70,
         u"OperationReplay",
         u"kolva_1_0_operationreplay",
         u"system",
         false,
         true,
         {u"requestId"},
         {u"saveErrorInfo", u"findReadyToFinish", u"refresh", u"_pk", u"save"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(c.metadata);
        ASSERT_TRUE(entity);
        EXPECT_EQ(entity->id(), c.id);
        EXPECT_EQ(entity->name(), c.name);
        EXPECT_EQ(entity->table(), c.table);
        EXPECT_EQ(entity->synchronizationGroup(), c.group);
        EXPECT_EQ(entity->allowPending(), c.pending);
        EXPECT_EQ(entity->isClientOnly(), !c.pending);
        EXPECT_EQ(entity->superClassDefined(), c.superClassDefined);
        EXPECT_EQ(keyNames(c.metadata), c.keys);
        EXPECT_EQ(operationNames(c.metadata), c.operations);
    }
    const auto properties = ZYR_KOLVAPackageProperties::metaData();
    const auto pk = std::dynamic_pointer_cast<ZYROperationMetaData>(properties->operations()->item(1));
    const auto submitAll = std::dynamic_pointer_cast<ZYROperationMetaData>(properties->operations()->item(4));
    ASSERT_TRUE(pk && submitAll);
    EXPECT_EQ(pk->returnType()->name(), u"string?");
    EXPECT_FALSE(pk->isStatic());
    EXPECT_TRUE(submitAll->isStatic());
    EXPECT_EQ(properties->getAttribute(u"key")->column(), u"a");
    EXPECT_EQ(properties->getAttribute(u"value")->column(), u"b");
    const auto replay = ZYR_KOLVAOperationReplay::metaData();
    EXPECT_EQ(replay->getAttribute(u"requestId")->column(), u"b");
    EXPECT_EQ(replay->getAttribute(u"requestId")->generatedScheme(), 1);
    EXPECT_EQ(ZYR_KOLVAKeyGenerator::metaData()->getAttribute(u"remoteId")->column(), u"remote_id");
}

TEST_F(KolvaSystemTest, TheRangeGeneratorFailsUntilARangeIsSynchronisedThenHandsOutBlocksOfTwenty) {
    try {
        ZYR_KOLVAKeyGenerator::generateId();
        ADD_FAILURE() << "no range, no id";
    } catch (const ZYRSynchronizeRequiredException& e) {
        EXPECT_EQ(e.errorCode(), 10);
        EXPECT_EQ(e.reason(), u"Illegal key generator status: the key generator must be populated first.");
    }
    addRange(1000, 1999, 1000, u"dev1", 1);
    EXPECT_EQ(ZYR_KOLVAKeyGenerator::generateId(), 1000);
    EXPECT_EQ(column(u"select \"next_id\" from \"kolva_1_0_keygenerator\""), std::vector<std::u16string>{u"1020"});
    // The rest of the block comes from memory: the table is not read again until it is used up.
    exec(u"update \"kolva_1_0_keygenerator\" set \"next_id\" = 1500");
    for (int64_t expected = 1001; expected <= 1019; ++expected)
        ASSERT_EQ(ZYR_KOLVAKeyGenerator::generateId(), expected);
    EXPECT_EQ(ZYR_KOLVAKeyGenerator::generateId(), 1500);
    EXPECT_EQ(column(u"select \"next_id\" from \"kolva_1_0_keygenerator\""), std::vector<std::u16string>{u"1520"});
}

TEST_F(KolvaSystemTest, EveryNewRangeGeneratorIsTheRegisteredOne) {
    const auto first = ZYR_KOLVAKeyGenerator::getInstance();
    const auto second = ZYR_KOLVAKeyGenerator::getInstance();
    EXPECT_NE(first, second);
    EXPECT_EQ(ZYRKeyGenerator::getObjectInstance(u"ZYR_KOLVA"), second);
    EXPECT_EQ(ZYR_KOLVAKeyGenerator::registered(), second);
    EXPECT_EQ(second->tableName(), kRanges);
    EXPECT_EQ(second->batchSize(), 100000);
    EXPECT_EQ(second->dbDelegate(), db_->delegate());
    EXPECT_EQ(ZYR_KOLVAKeyGenerator::delegate()->name(), u"ZYR_KOLVAKeyGenerator");
    EXPECT_EQ(second->getClassMetaData(), ZYR_KOLVAKeyGenerator::metaData());
}

// The object layer finds the package's generators by their class names when none is registered.
TEST_F(KolvaSystemTest, WithoutARegisteredGeneratorThePackagesClassesMakeThem) {
    ZYRKeyGenerator::setObjectInstance(u"ZYR_KOLVA", nullptr);
    const auto server = ZYRKeyGenerator::getObjectInstance(u"ZYR_KOLVA");
    ASSERT_TRUE(std::dynamic_pointer_cast<ZYR_KOLVAKeyGenerator>(server));
    EXPECT_EQ(server->dbDelegate(), db_->delegate());
    EXPECT_EQ(server->tableName(), kRanges);
    EXPECT_EQ(ZYRKeyGenerator::getObjectInstance(u"ZYR_KOLVA"), server) << "and registered";
    EXPECT_EQ(ZYR_KOLVAKeyGenerator::registered(), server);

    ZYRLocalKeyGenerator::setObjectInstance(u"ZYR_KOLVA", nullptr);
    EXPECT_EQ(ZYRLocalKeyGenerator::getObjectInstance(u"ZYR_KOLVA"), ZYR_KOLVALocalKeyGenerator::instance());
    EXPECT_EQ(ZYRLocalKeyGenerator::registeredInstance(u"ZYR_KOLVA"), ZYR_KOLVALocalKeyGenerator::instance());
}

TEST_F(KolvaSystemTest, ThreadsGetNoDuplicateIdsFromEitherGenerator) {
    addRange(1, 1000000, 1, u"dev1", 1);
    constexpr int kThreads = 8;
    constexpr int kIdsEach = 300;
    std::vector<std::vector<int64_t>> server(kThreads), local(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kIdsEach; ++i) {
                server[t].push_back(ZYR_KOLVAKeyGenerator::generateId());
                local[t].push_back(ZYR_KOLVALocalKeyGenerator::generateId());
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (const auto* ids : {&server, &local}) {
        std::set<int64_t> seen;
        for (const auto& list : *ids)
            seen.insert(list.begin(), list.end());
        EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kIdsEach)) << (ids == &server ? "server" : "local");
    }
}

TEST_F(KolvaSystemTest, TheLocalGeneratorIsOneObjectLoadedFromTheStarRow) {
    exec(
        platform::format(u"insert into %@(\"first_id\",\"last_id\",\"next_id\",\"remote_id\",\"batch_id\") "
                         u"values (5,9223372036854775807,777000,'*',1)",
                         std::u16string(kCounter)));
    const auto generator = ZYR_KOLVALocalKeyGenerator::instance();
    EXPECT_EQ(ZYR_KOLVALocalKeyGenerator::getInstance(), generator);
    EXPECT_EQ(ZYR_KOLVALocalKeyGenerator::newObject(), generator);
    EXPECT_EQ(ZYR_KOLVALocalKeyGenerator::designateObjectForRetain(generator), generator);
    EXPECT_EQ(ZYRLocalKeyGenerator::getObjectInstance(u"ZYR_KOLVA"), generator);
    EXPECT_EQ(generator->nextId(), 777000);
    EXPECT_EQ(generator->batchId(), 1);
    EXPECT_EQ(generator->tableName(), kCounter);
    EXPECT_EQ(ZYR_KOLVALocalKeyGenerator::generateId(), 777000);
    EXPECT_EQ(ZYR_KOLVALocalKeyGenerator::generateId(), 777001);
    EXPECT_EQ(column(platform::format(u"select \"next_id\" from %@", std::u16string(kCounter))),
              std::vector<std::u16string>{u"777020"});
    EXPECT_EQ(ZYR_KOLVALocalKeyGenerator::delegate()->name(), u"ZYR_KOLVALocalKeyGenerator");
    EXPECT_TRUE(std::dynamic_pointer_cast<ZYRLocalEntityDelegate>(ZYR_KOLVALocalKeyGenerator::delegate()));
}

TEST_F(KolvaSystemTest, WithoutACounterRowTheLocalGeneratorStartsABatchOnFirstUse) {
    const auto generator = ZYR_KOLVALocalKeyGenerator::instance();
    EXPECT_EQ(generator->batchId(), 0) << "no row copied";
    EXPECT_TRUE(generator->isNew());
    const int64_t first = ZYR_KOLVALocalKeyGenerator::generateId();
    EXPECT_GT(first, 0);
    EXPECT_EQ(ZYR_KOLVALocalKeyGenerator::generateId(), first + 1);
    EXPECT_EQ(column(platform::format(u"select \"remote_id\" || ',' || \"next_id\" from %@", std::u16string(kCounter))),
              std::vector<std::u16string>{u"*," + platform::format(u"%lld", first + 20)});
}

TEST(KolvaLocalKeyGenerator, GuidsAreThirtyTwoUpperCaseHexDigitsAndNeverRepeat) {
    std::set<std::u16string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::u16string guid = ZYR_KOLVALocalKeyGenerator::generateGuid();
        ASSERT_EQ(guid.size(), 32u);
        EXPECT_EQ(guid.find_first_not_of(u"0123456789ABCDEF"), std::u16string::npos)
            << std::string(guid.begin(), guid.end());
        EXPECT_TRUE(seen.insert(guid).second);
    }
}

// Package properties.

class KolvaPackagePropertiesTest : public KolvaSystemTest {
  protected:
    // A row as the server leaves it: not pending, no change.
    void addDownloaded(const std::u16string& key, const std::u16string& value) {
        exec(u"insert into \"kolva_1_0_packageproperties\" (\"a\", \"b\", \"pending\", \"_pc\") values ('" + key +
             u"', '" + value + u"', 0, 'N')");
    }
};

TEST_F(KolvaPackagePropertiesTest, KeyMarksNewValueMarksDirtyAndTheSameValueNeither) {
    const auto fresh = ZYR_KOLVAPackageProperties::getInstance();
    fresh->setIsNew(false);
    fresh->setKey(u"k");
    EXPECT_TRUE(fresh->isNew());
    EXPECT_FALSE(fresh->isDirty()) << "a key marks new, not dirty";

    addDownloaded(u"protocol_version", u"4");
    const auto found = ZYR_KOLVAPackageProperties::find(u"protocol_version");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->value(), u"4");
    EXPECT_EQ(found->getAttributeString(ZYR_KOLVAPackageProperties::kIdvalue), u"4");
    EXPECT_FALSE(found->isNew());
    found->setKey(found->key());
    found->setValue(found->value());
    EXPECT_FALSE(found->isNew());
    EXPECT_FALSE(found->isDirty()) << "the same texts change no flag";
    EXPECT_EQ(found->getLastOperation(), u"") << "a downloaded row has no pending change";
    found->setValue(u"5");
    EXPECT_TRUE(found->isDirty());
    found->save();
    EXPECT_EQ(column(u"select \"b\" || ',' || \"pending\" || ',' || \"_pc\" from \"kolva_1_0_packageproperties\" "
                     u"order by \"pending\""),
              (std::vector<std::u16string>{u"4,0,N", u"5,1,U"}))
        << "a local change is a pending row beside the downloaded one";
    EXPECT_EQ(ZYR_KOLVAPackageProperties::find(u"protocol_version")->getLastOperation(), u"update");

    EXPECT_EQ(ZYR_KOLVAPackageProperties::find(u"protocol-version"), nullptr) << "keys match as the database compares";
    EXPECT_EQ(ZYR_KOLVAPackageProperties::find(u"none"), nullptr);
}

TEST_F(KolvaPackagePropertiesTest, ANewPropertyIsAPendingCreate) {
    const auto property = ZYR_KOLVAPackageProperties::getInstance();
    property->setKey(u"mode");
    property->setValue(u"ZOLT");
    property->save();
    const auto found = ZYR_KOLVAPackageProperties::find(u"mode");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->value(), u"ZOLT");
    EXPECT_EQ(found->getLastOperation(), u"create");
    EXPECT_EQ(found->_pk(), u"mode");
    EXPECT_EQ(ZYR_KOLVAPackageProperties::getPendingObjects()->size(), 1);
    // The replay counter is a local id, taken when the change was saved.
    EXPECT_GT(found->replayCounter(), 0);
    EXPECT_EQ(found->toString(),
              u"\tPackageProperties = \n\t    value = ZOLT,\n\t    pending = 1,\n\t    pendingChange = C,\n"
              u"\t    replayPending = 0,\n\t    replayFailure = 0,\n\t    key = mode,\n\t    replayCounter = " +
                  platform::format(u"%lld", found->replayCounter()) +
                  u",\n\t    disableSubmit = 0,\n\t    isNew = 0,\n        isDirty = 0,\n        isDeleted = 0,\n\t\n");
}

// The protocol check after an exchange with the loopback server: the "protocol_version" row against 4.
class KolvaProtocolCheckTest : public KolvaPackagePropertiesTest {
  protected:
    void SetUp() override {
        KolvaPackagePropertiesTest::SetUp();
        // The tables the package uploads with the group "system", as the created file holds them.
        server_ = std::make_unique<testsupport::SyncTestServer>(
            testsupport::SyncTestServer::Transport::http,
            describeTables({"kolva_1_0_keygenerator", "kolva_1_0_operationreplay"}));
        const auto sync = db_->getSynchronizationProfile();
        sync->setServerName(u"127.0.0.1");
        sync->setPortNumber(server_->port());
        sync->setNetworkProtocol(u"http");
        sync->setUser(u"alice");
        sync->setPassword(u"s3cret");
        sync->setZlibCompression(false);
        // The fixed subscription table that every synchronisation group reads comes with its generated class.
        ASSERT_TRUE(db_->delegate()->entityNamed(u"SISSubscription"));
    }
    void TearDown() override {
        if (server_)
            server_->stop();
    }
    void setServerProtocol(const std::u16string& key, const std::u16string& version) {
        exec(u"delete from \"kolva_1_0_packageproperties\"");
        addDownloaded(key, version);
    }
    int32_t syncFailure() {
        try {
            db_->synchronize(std::u16string(u"system"));
        } catch (const ZYRPersistenceException& e) {
            reason_ = e.reason().value_or(u"");
            return e.errorCode();
        }
        return 0;
    }

    std::unique_ptr<testsupport::SyncTestServer> server_;
    std::u16string reason_;
};

TEST_F(KolvaProtocolCheckTest, AServerOlderThanProtocolFourFailsTheSynchronisation) {
    // The initial synchronisation (no range yet) checks nothing; a device with its range does.
    setServerProtocol(u"protocol_version", u"3");
    EXPECT_EQ(syncFailure(), 0);
    addRange(1000, 1999, 1000, u"dev1", 1);
    exec(u"delete from \"kolva_1_0_keygenerator\" where \"remote_id\" = '.'");
    setServerProtocol(u"protocol_version", u"4");
    EXPECT_EQ(syncFailure(), 0);
    EXPECT_EQ(server_->sessions(), 2);
    setServerProtocol(u"protocol_version", u"5");
    EXPECT_EQ(syncFailure(), 0);
    setServerProtocol(u"protocol_version", u"3");
    EXPECT_EQ(syncFailure(), ZYRDatabaseDelegate::kErrProtocolVersion);
    EXPECT_EQ(reason_, u"device protocol version is incompatible with the server protocol version. (4) > 3");
    setServerProtocol(u"protocol-version", u"4");
    EXPECT_EQ(syncFailure(), ZYRDatabaseDelegate::kErrProtocolVersion) << "a key spelled otherwise is not found";
    EXPECT_EQ(reason_, u"device protocol version is incompatible with the server protocol version. (4) > 0");
}

// Operation replay.

class KolvaReplayTest : public KolvaSystemTest {
  protected:
    void addReplay(int64_t requestId, const char16_t* remote, bool completed) {
        exec(
            platform::format(u"insert into \"kolva_1_0_operationreplay\" (\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\","
                             u"\"j\") values ('%@',%lld,'KOLVA.Pdv_rs','7','{}','create','{\"entity\":{}}',%d)",
                             std::u16string(remote), requestId, completed ? 1 : 0));
    }
    static std::vector<int64_t> requestIds(const generated::ObjectListPtr& list) {
        std::vector<int64_t> out;
        for (int32_t i = 0; list && i < list->size(); ++i)
            out.push_back(std::dynamic_pointer_cast<ZYR_KOLVAOperationReplay>(list->item(i))->requestId());
        return out;
    }
};

TEST_F(KolvaReplayTest, FindReadyToFinishGivesTheCompletedRowsInRequestOrder) {
    EXPECT_EQ(ZYR_KOLVAOperationReplay::findReadyToFinish()->size(), 0);
    addReplay(30, u"dev1", true);
    addReplay(10, u"dev1", true);
    addReplay(25, u"dev1", false);
    addReplay(20, u"dev2", true);
    EXPECT_EQ(requestIds(ZYR_KOLVAOperationReplay::findReadyToFinish()), (std::vector<int64_t>{10, 20, 30}));
    EXPECT_EQ(requestIds(ZYR_KOLVAOperationReplay::findReadyToFinish(1, 1)), (std::vector<int64_t>{20}));
    const auto row =
        std::dynamic_pointer_cast<ZYR_KOLVAOperationReplay>(ZYR_KOLVAOperationReplay::findReadyToFinish()->item(0));
    EXPECT_EQ(row->remoteId(), u"dev1");
    EXPECT_EQ(row->component(), u"KOLVA.Pdv_rs");
    EXPECT_EQ(row->entityKey(), u"7");
    EXPECT_EQ(row->operation(), u"create");
    EXPECT_EQ(row->parameters(), u"{\"entity\":{}}");
    EXPECT_EQ(row->replayLog(), std::nullopt);
    EXPECT_TRUE(row->completed());
    EXPECT_EQ(ZYR_KOLVAOperationReplay::find(25)->completed(), false);
    EXPECT_EQ(ZYR_KOLVAOperationReplay::find(99), nullptr);
}

TEST_F(KolvaReplayTest, TheReplayFindersRunOnTheTableAsTheMetadataMakesIt) {
    addReplay(3, u"dev1", false);
    addReplay(1, u"dev1", false);
    addReplay(2, u"dev1", true);
    addReplay(4, u"dev2", false);
    // Their texts test no columns that the table lacks.
    EXPECT_EQ(requestIds(ZYR_KOLVAOperationReplay::findReadyToReplay(u"dev1")), (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(requestIds(ZYR_KOLVAOperationReplay::findAsyncOperationToReplay(u"dev1")), (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(requestIds(ZYR_KOLVAOperationReplay::findReadyToReplay(u"dev2", 0, 1)), (std::vector<int64_t>{4}));
}

TEST_F(KolvaReplayTest, ReplayOperationsAreRefusedOnTheDeviceWith2002AndChangeNothing) {
    addReplay(5, u"dev1", false);
    const auto row = ZYR_KOLVAOperationReplay::find(5);
    ASSERT_TRUE(row);
    const std::function<void()> calls[] = {[&] { row->saveErrorInfo(); }, [&] { row->mbsReplay(); },
                                           [] { ZYR_KOLVAOperationReplay::replay(); }};
    for (const auto& call : calls) {
        try {
            call();
            ADD_FAILURE() << "raised nothing";
        } catch (const ZYRPersistenceException& e) {
            EXPECT_EQ(e.errorCode(), 2002);
            EXPECT_EQ(e.reason(), u"");
            ASSERT_TRUE(e.arguments());
            ASSERT_EQ(e.arguments()->size(), 1u);
            EXPECT_EQ(e.arguments()->front()->description(), u"void");
        }
    }
    EXPECT_EQ(column(u"select \"j\" || ',' || \"a\" from \"kolva_1_0_operationreplay\""),
              std::vector<std::u16string>{u"0,dev1"});
    EXPECT_EQ(ZYR_KOLVAOperationReplay::delegate()->name(), u"ZYR_KOLVAOperationReplay");
}

}  // namespace
}  // namespace kolva::testing
