#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "objectlayer/db/ZYRCallbackHandler.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/db/zyr_qk_db_ConnectionWrapperImpl.h"
#include "objectlayer/persistence/ZYRKeyGenerator.h"
#include "objectlayer/persistence/ZYRLocalKeyGenerator.h"
#include "objectlayer/query/metadata/ZYRClassRegistry.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Format.h"
#include "platform/text/Utf.h"
#include "support/testpkg/TestPackage.h"
#include "PersistenceTestSupport.h"

namespace objectlayer {
namespace {

using testpkg::TestPackageDB;

constexpr char16_t kRanges[] = u"test_1_0_keygenerator";
constexpr char16_t kCounter[] = u"co_test_1_0_localkeygenerator";
// 2026-01-01 00:00:00 UTC in seconds since 1970, and the same moment counted from 2009-06-01.
constexpr double kNow = 1767225600.0;
constexpr int64_t kSeed = 1767225600 - 1243814400;

class KeyGeneratorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Every block of ids is a commit: without flushing them to storage (no test here reads the file after a
        // crash) eight threads' blocks do not wait for the disk one after the other.
        db_->getConnectionProfile()->setFlushForTesting(false);
        db_->delegate();
        // Opens the database (and creates it) before the key-generator connection is asked for.
        db_->getConnectionWrapper()->releaseToPool();
    }

    ZYRKeyGenerator::Ptr server() {
        auto generator = ZYRKeyGenerator::getInstance();
        generator->initWithParameters(db_->delegate(), kRanges, 100000);
        return generator;
    }
    ZYRLocalKeyGenerator::Ptr local() {
        auto generator = ZYRLocalKeyGenerator::getInstance();
        generator->initWithParameters(db_->delegate(), kCounter, 100000);
        generator->setClock([] { return kNow; });
        // As the package's singleton does: a stored counter row is where a new process starts.
        if (const auto stored = generator->find(ZYRKeyGeneratorPK(std::u16string(u"*"), 1)))
            generator->copyAll(*stored);
        return generator;
    }

    // The replay id of the generator's next local id.
    static int64_t replayId(const ZYRLocalKeyGenerator::Ptr& generator) {
        return generator->replayIdOf(generator->generateId());
    }
    void exec(const std::u16string& sql) {
        auto wrapper = std::static_pointer_cast<zyr_qk_db_ConnectionWrapperImpl>(db_->getConnectionWrapper());
        wrapper->executeNonQuery(sql);
        ASSERT_TRUE(wrapper->commit());
        wrapper->releaseToPool();
    }
    void addRange(int64_t first, int64_t last, int64_t next, const char16_t* remote, int64_t batch) {
        exec(
            platform::format(u"insert into %@(\"first_id\",\"last_id\",\"next_id\",\"remote_id\",\"batch_id\") "
                             u"values (%lld,%lld,%lld,'%@',%lld)",
                             std::u16string(kRanges), first, last, next, std::u16string(remote), batch));
    }
    // "first,last,next,remote,batch" of every row of the table, by first id.
    std::vector<std::string> rows(const char16_t* table) {
        auto wrapper = db_->getConnectionWrapper();
        auto statement = wrapper->prepareStatement(platform::format(
            u"select \"first_id\",\"last_id\",\"next_id\",\"remote_id\",\"batch_id\" from %@ order by \"first_id\", "
            u"\"batch_id\"",
            std::u16string(table)));
        auto result = statement->executeQuery();
        std::vector<std::string> list;
        while (result->next()) {
            list.push_back(std::to_string(result->getLong(1, u"")) + "," + std::to_string(result->getLong(2, u"")) +
                           "," + std::to_string(result->getLong(3, u"")) + "," +
                           platform::u8(result->getString(4, u"").value_or(u"")) + "," +
                           std::to_string(result->getLong(5, u"")));
        }
        result->close();
        statement->close();
        wrapper->releaseToPool();
        return list;
    }

    testing::TempHome home_;
    std::shared_ptr<TestPackageDB> db_ = TestPackageDB::create();
};

TEST_F(KeyGeneratorTest, ARangeIsHandedOutInCommittedBlocksOfTwenty) {
    addRange(1000, 1999, 1000, u"dev", 1);
    const auto generator = server();
    EXPECT_EQ(generator->generateId(), 1000);
    EXPECT_EQ(rows(kRanges), (std::vector<std::string>{"1000,1999,1020,dev,1"}));
    for (int64_t expected = 1001; expected <= 1019; ++expected)
        ASSERT_EQ(generator->generateId(), expected);
    EXPECT_EQ(rows(kRanges), (std::vector<std::string>{"1000,1999,1020,dev,1"})) << "the block came from memory";
    EXPECT_EQ(generator->generateId(), 1020);
    EXPECT_EQ(rows(kRanges), (std::vector<std::string>{"1000,1999,1040,dev,1"}));

    // A new generator object (as after a restart) starts behind the reserved block.
    EXPECT_EQ(server()->generateId(), 1040);
}

TEST_F(KeyGeneratorTest, RangesAreTriedByFirstIdAndNeverPastTheirLastId) {
    addRange(5000, 5004, 5000, u"dev", 1);  // a remainder shorter than a block
    addRange(10, 19, 20, u"dev", 2);        // exhausted, tried first
    addRange(0, 0, 0, u".", 3);             // placeholders hold nothing
    exec(u"update test_1_0_keygenerator set \"last_id\"=-1 where \"batch_id\"=3");
    const auto generator = server();
    std::vector<int64_t> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(generator->generateId());
    EXPECT_EQ(ids, (std::vector<int64_t>{5000, 5001, 5002, 5003, 5004}));
    try {
        generator->generateId();
        FAIL() << "the range is used up";
    } catch (const ZYRSynchronizeRequiredException& error) {
        EXPECT_EQ(error.errorCode(), 23501);
        EXPECT_EQ(error.reason(), u"Illegal key generator status: the key generator must be populated first.");
    }
}

TEST_F(KeyGeneratorTest, InitialSynchronisationByRowCount) {
    const auto generator = server();
    EXPECT_EQ(errorCodeOf([&] { generator->generateId(); }), 23501) << "empty table";
    EXPECT_TRUE(generator->initSync());
    const std::vector<std::string> placeholders{"0,-1,0,.,1", "0,-1,0,.,2"};
    EXPECT_EQ(rows(kRanges), placeholders);
    EXPECT_EQ(errorCodeOf([&] { generator->generateId(); }), 23501) << "placeholders only";
    EXPECT_TRUE(generator->initSync()) << "two rows: nothing deleted";
    EXPECT_EQ(rows(kRanges), placeholders);

    // Four rows of which two are placeholders: they go, and the first range answers.
    addRange(100, 199, 100, u"dev", 1);
    addRange(300, 399, 300, u"dev", 2);
    EXPECT_FALSE(generator->initSync());
    EXPECT_EQ(rows(kRanges), (std::vector<std::string>{"100,199,100,dev,1", "300,399,300,dev,2"}));

    exec(u"update test_1_0_keygenerator set \"next_id\"=200 where \"batch_id\"=1");
    EXPECT_TRUE(generator->initSync()) << "the first range is used up";
}

TEST_F(KeyGeneratorTest, RowOperations) {
    auto generator = server();
    generator->setBatchId(7);
    generator->setLastId(99);
    generator->create();
    EXPECT_EQ(generator->remoteId(), u"") << "a missing remote id is stored as the empty text";
    EXPECT_FALSE(generator->isNew());
    EXPECT_FALSE(generator->isDirty());
    EXPECT_EQ(rows(kRanges), (std::vector<std::string>{"0,99,0,,7"}));

    // A second create of the key fails in the statement and is replaced by 21012 carrying it.
    const auto again = server();
    again->setRemoteId(std::u16string());
    again->setBatchId(7);
    try {
        again->create();
        FAIL();
    } catch (const ZYRPersistenceException& error) {
        EXPECT_EQ(error.errorCode(), 21012);
        EXPECT_TRUE(error.cause());
        EXPECT_TRUE(again->isNew()) << "flags stay";
    }

    // The update of a row that is gone raises 3201 unchanged; the delete of one succeeds.
    const auto gone = server();
    gone->setIsNew(false);
    gone->setRemoteId(std::u16string(u"none"));
    EXPECT_EQ(errorCodeOf([&] { gone->update(); }), 3201);
    gone->delete_();
    EXPECT_TRUE(gone->isDeleted());

    // refresh rereads; a row that is gone reads as zeros.
    generator->setNextId(42);
    generator->refresh();
    EXPECT_EQ(generator->nextId(), 0);
    EXPECT_FALSE(generator->isDirty());
    gone->refresh();
    EXPECT_EQ(gone->remoteId(), std::nullopt);
}

TEST_F(KeyGeneratorTest, LocalIdsFromTheClockWithAWriteEveryTwentyIds) {
    const auto generator = local();
    EXPECT_EQ(generator->generateId(), kSeed);
    const std::string row = "," + std::to_string(INT64_MAX) + ",";
    EXPECT_EQ(rows(kCounter),
              (std::vector<std::string>{std::to_string(kSeed) + row + std::to_string(kSeed + 20) + ",*,1"}));
    for (int64_t i = 1; i < 20; ++i)
        ASSERT_EQ(generator->generateId(), kSeed + i);
    EXPECT_EQ(rows(kCounter),
              (std::vector<std::string>{std::to_string(kSeed) + row + std::to_string(kSeed + 20) + ",*,1"}));
    EXPECT_EQ(generator->generateId(), kSeed + 20);
    EXPECT_EQ(rows(kCounter),
              (std::vector<std::string>{std::to_string(kSeed) + row + std::to_string(kSeed + 40) + ",*,1"}));
    generator->generateId();

    // A new process starts at the stored next id, though the earlier one had reserved ids left.
    const auto restarted = local();
    EXPECT_EQ(restarted->generateId(), kSeed + 40);
    EXPECT_EQ(rows(kCounter),
              (std::vector<std::string>{std::to_string(kSeed) + row + std::to_string(kSeed + 60) + ",*,1"}));
}

TEST_F(KeyGeneratorTest, AUsedUpCounterRowAdvancesByABatch) {
    exec(
        u"insert into co_test_1_0_localkeygenerator(\"first_id\",\"last_id\",\"next_id\",\"remote_id\","
        u"\"batch_id\") values (1,500,600,'*',1)");
    const auto generator = local();
    EXPECT_EQ(generator->generateId(), 600);
    EXPECT_EQ(generator->generateId(), 601);
    EXPECT_EQ(rows(kCounter), (std::vector<std::string>{"600,100600,620,*,1"}));
}

// Replay ids carry the home's identity below the local id. A home copied whole copies its identity row with the
// fingerprint of the file it was drawn for; the copy's file is another, so the copy takes an identity of its own at
// its next start and, counting the same local ids as the original, never draws the original's replay ids. An id
// of the original drawn after the copy is another home's; one drawn before is history the two share.
TEST_F(KeyGeneratorTest, AHomeCopiedWholeDrawsReplayIdsOfItsOwn) {
    constexpr int kBits = ZYRLocalKeyGenerator::kReplayHomeBits;
    constexpr int64_t kMask = (int64_t{1} << kBits) - 1;
    const int64_t beforeCopy = replayId(local());
    EXPECT_EQ(beforeCopy >> kBits, kSeed) << "the local id above the home's identity";
    EXPECT_NE(beforeCopy & kMask, 0);

    const auto restarted = local();
    const int64_t again = replayId(restarted);
    EXPECT_EQ(again & kMask, beforeCopy & kMask) << "the same file keeps its identity across starts";
    EXPECT_EQ(again >> kBits, kSeed + 20);
    EXPECT_FALSE(restarted->isAnotherHomesReplayId(beforeCopy));

    // The copy is the file as it stood before the original's next start, its fingerprint another file's.
    std::string counter;
    for (const auto& row : rows(kCounter))
        if (row.size() > 4 && row.compare(row.size() - 4, 4, ",*,1") == 0)
            counter = row;
    ASSERT_FALSE(counter.empty());
    const std::string stood = counter.substr(0, counter.size() - 4).substr(counter.rfind(',', counter.size() - 5) + 1);
    const int64_t originals = replayId(local());
    exec(platform::u16("update co_test_1_0_localkeygenerator set \"next_id\" = " + stood +
                       " where \"remote_id\" = '*'"));
    exec(u"update co_test_1_0_localkeygenerator set \"last_id\" = 12345 where \"remote_id\" = '@home'");
    const auto copy = local();
    const int64_t copys = replayId(copy);
    EXPECT_EQ(copys >> kBits, originals >> kBits) << "both homes count the same local ids";
    EXPECT_NE(copys, originals);
    EXPECT_NE(copys & kMask, beforeCopy & kMask) << "the copy took an identity of its own";
    EXPECT_TRUE(copy->isAnotherHomesReplayId(originals));
    EXPECT_FALSE(copy->isAnotherHomesReplayId(beforeCopy)) << "a change from before the copy is the copy's too";
    EXPECT_FALSE(copy->isAnotherHomesReplayId(copys));
    EXPECT_FALSE(copy->isAnotherHomesReplayId(kSeed)) << "a replay id of before the identities";
    EXPECT_EQ(replayId(local()) & kMask, copys & kMask) << "and keeps it across starts";
}

TEST_F(KeyGeneratorTest, AFailedCounterWriteHandsOutNothingAtOrAboveTheStoredNextId) {
    const auto generator = local();
    for (int i = 0; i < 20; ++i)
        generator->generateId();
    // The row vanishes: the write of the next block fails, and the same exception reaches the caller.
    exec(u"delete from co_test_1_0_localkeygenerator");
    EXPECT_EQ(errorCodeOf([&] { generator->generateId(); }), 3201);
    EXPECT_EQ(errorCodeOf([&] { generator->generateId(); }), 3201) << "no id without its reservation";

    // Back as it was stored: the next id is the stored one, reserved before it is handed out.
    exec(
        platform::format(u"insert into co_test_1_0_localkeygenerator(\"first_id\",\"last_id\",\"next_id\","
                         u"\"remote_id\",\"batch_id\") values (%lld,%lld,%lld,'*',1)",
                         kSeed, INT64_MAX, kSeed + 20));
    EXPECT_EQ(generator->generateId(), kSeed + 20);
    EXPECT_EQ(rows(kCounter).at(0),
              std::to_string(kSeed) + "," + std::to_string(INT64_MAX) + "," + std::to_string(kSeed + 40) + ",*,1");
}

TEST_F(KeyGeneratorTest, GeneratedKeySchemesTakeThePackagesGenerators) {
    addRange(70000, 79999, 70000, u"dev", 1);
    const std::u16string package(TestPackageDB::kPackageName);
    ZYRKeyGenerator::setObjectInstance(package, server());
    ZYRLocalKeyGenerator::setObjectInstance(package, local());
    installKeyGenerators(*db_->delegate(), package);

    const auto& metadata = *db_->entity(u"ClientOnlyItem");
    const auto key = metadata.getAttribute(u"id");
    const int32_t big = metadata.getAttribute(u"big")->ident();
    std::vector<int64_t> keys;
    for (int32_t scheme : {1, 2}) {
        key->setGeneratedScheme(scheme);
        const auto item = db_->newEntity(u"ClientOnlyItem");
        item->create();
        keys.push_back(item->getAttributeLong(key->ident()));
        // A key given is kept.
        const auto given = db_->newEntity(u"ClientOnlyItem");
        given->setAttributeLong(key->ident(), 10 + scheme);
        given->setAttributeNullableLong(big, platform::NumberBox::fromInt64(1));
        given->create();
        EXPECT_EQ(given->getAttributeLong(key->ident()), 10 + scheme);
    }
    key->setGeneratedScheme(0);
    EXPECT_EQ(keys, (std::vector<int64_t>{70000, kSeed}));
    EXPECT_FALSE(db_->delegate()->keyGeneratorNeedsInitialSync()) << "the range has room";
    exec(u"delete from test_1_0_keygenerator");
    EXPECT_TRUE(db_->delegate()->keyGeneratorNeedsInitialSync());
}

TEST_F(KeyGeneratorTest, EightThreadsGetUniqueIdsWithoutDeadlock) {
    addRange(1, 1000000, 1, u"dev", 1);
    const std::u16string package(TestPackageDB::kPackageName);
    ZYRKeyGenerator::setObjectInstance(package, server());
    ZYRLocalKeyGenerator::setObjectInstance(package, local());
    installKeyGenerators(*db_->delegate(), package);
    const auto delegate = db_->delegate();

    constexpr int kThreads = 8;
    constexpr int kIds = 10000;
    std::vector<std::vector<int64_t>> serverIds(kThreads);
    std::vector<std::vector<int64_t>> localIds(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kIds; ++i) {
                if ((i + t) % 2 == 0)
                    serverIds[t].push_back(delegate->generateId());
                else
                    localIds[t].push_back(delegate->generateLocalId());
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::set<int64_t> servers;
    std::set<int64_t> locals;
    for (int t = 0; t < kThreads; ++t) {
        servers.insert(serverIds[t].begin(), serverIds[t].end());
        locals.insert(localIds[t].begin(), localIds[t].end());
    }
    EXPECT_EQ(servers.size(), static_cast<std::size_t>(kThreads * kIds / 2));
    EXPECT_EQ(locals.size(), static_cast<std::size_t>(kThreads * kIds / 2));
    EXPECT_EQ(*servers.rbegin(), kThreads * kIds / 2) << "consecutive ids";
    EXPECT_EQ(*locals.begin(), kSeed);
    // The stored next ids stand behind everything handed out.
    EXPECT_EQ(rows(kRanges).at(0), "1,1000000," + std::to_string(kThreads * kIds / 2 + 1) + ",dev,1");
}

}  // namespace
}  // namespace objectlayer

namespace objectlayer {
namespace {

TEST(KeyGeneratorJson, FormsOfGeneratorsAndKeys) {
    auto generator = ZYRKeyGenerator::getInstance();
    generator->setRemoteId(std::u16string(u"dev"));
    generator->setFirstId(1000);
    generator->setLastId(1999);
    generator->setNextId(1020);
    generator->setBatchId(3);
    EXPECT_EQ(ZYRKeyGenerator::toJson(generator)->toString(),
              u"{\"firstId\":1000,\"lastId\":1999,\"nextId\":1020,\"remoteId\":\"dev\",\"batchId\":3,\"_op\":\"C\"}")
        << "new and dirty: 'C'";
    EXPECT_EQ(generator->keyToString(), u"{\"remoteId\":\"dev\",\"batchId\":3}");

    auto json = generator->toJson();
    json->setChar(u"_op", u'U');
    const auto read = ZYRLocalKeyGenerator::fromJson(json);
    EXPECT_FALSE(read->isNew());
    EXPECT_TRUE(read->isDirty());
    EXPECT_EQ(read->nextId(), 1020);
    EXPECT_EQ(read->remoteId(), u"dev");

    auto list = ZYRObjectList::getInstance();
    list->add(generator);
    list->add(read);
    const auto array = ZYRKeyGenerator::toJSONList(list);
    ASSERT_EQ(array->size(), 2);
    const auto back = ZYRKeyGenerator::fromJSONList(array);
    ASSERT_EQ(back->size(), 2);
    EXPECT_TRUE(std::dynamic_pointer_cast<ZYRKeyGenerator>(back->item(0))->isNew());
    EXPECT_EQ(ZYRKeyGenerator::fromJson(nullptr), nullptr);
    EXPECT_EQ(ZYRKeyGenerator::toJSONList(nullptr), nullptr);

    const auto key = ZYRKeyGeneratorPK::fromJson(generator->pk()->toJson());
    EXPECT_EQ(key->remoteId(), u"dev");
    EXPECT_EQ(key->batchId(), 3);
    EXPECT_EQ(ZYRKeyGeneratorPK::fromJSONList(ZYRKeyGeneratorPK::toJSONList(ZYRObjectList::getInstance()))->size(), 0);

    const auto handler = generator->getCallbackHandler();
    ASSERT_TRUE(handler) << "a default handler is made when none is set";
    EXPECT_EQ(generator->getCallbackHandler(), handler) << "and kept";
}

}  // namespace
}  // namespace objectlayer

namespace objectlayer {
namespace {

// A package whose generators are found only by their classes' names: each factory counts its calls and registers
// what it makes, as a generated generator class does.
std::atomic<int> gServersMade{0};
std::atomic<int> gLocalsMade{0};

platform::ObjectPtr makeServer() {
    ++gServersMade;
    auto generator = ZYRKeyGenerator::getInstance();
    ZYRKeyGenerator::setObjectInstance(u"BYNAME", generator);
    return generator;
}
platform::ObjectPtr makeLocal() {
    ++gLocalsMade;
    auto generator = ZYRLocalKeyGenerator::getInstance();
    ZYRLocalKeyGenerator::setObjectInstance(u"BYNAME", generator);
    return generator;
}
// Makes a generator of the wrong kind for the name.
platform::ObjectPtr makeLocalAsServer() { return ZYRLocalKeyGenerator::getInstance(); }

constexpr ZYRClassReference kServerByName{u"BYNAMEKeyGenerator", &makeServer};
constexpr ZYRClassReference kLocalByName{u"BYNAMELocalKeyGenerator", &makeLocal};
constexpr ZYRClassReference kWrongKind{u"WRONGKeyGenerator", &makeLocalAsServer};

TEST(KeyGeneratorByName, ARegistryMissMakesThePackagesGeneratorOnceFromItsClass) {
    EXPECT_EQ(ZYRKeyGenerator::getObjectInstance(u"NOCLASS"), nullptr) << "no class of that name";
    EXPECT_EQ(ZYRLocalKeyGenerator::getObjectInstance(u"NOCLASS"), nullptr);
    ZYRClassRegistry::registerClass(kWrongKind);
    EXPECT_EQ(ZYRKeyGenerator::getObjectInstance(u"WRONG"), nullptr) << "a class that makes no server generator";

    ZYRClassRegistry::registerClass(kServerByName);
    ZYRClassRegistry::registerClass(kLocalByName);
    EXPECT_EQ(ZYRKeyGenerator::registeredInstance(u"BYNAME"), nullptr);
    // Threads that miss at once get one generator: two would each hand out the same block of ids.
    constexpr int kThreads = 8;
    std::vector<ZYRKeyGenerator::Ptr> servers(kThreads);
    std::vector<ZYRLocalKeyGenerator::Ptr> locals(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            servers[t] = ZYRKeyGenerator::getObjectInstance(u"BYNAME");
            locals[t] = ZYRLocalKeyGenerator::getObjectInstance(u"BYNAME");
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(gServersMade, 1);
    EXPECT_EQ(gLocalsMade, 1);
    ASSERT_TRUE(servers[0]);
    ASSERT_TRUE(locals[0]);
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(servers[t], servers[0]);
        EXPECT_EQ(locals[t], locals[0]);
    }
    EXPECT_EQ(ZYRKeyGenerator::registeredInstance(u"BYNAME"), servers[0]);
    EXPECT_EQ(ZYRLocalKeyGenerator::registeredInstance(u"BYNAME"), locals[0]);
}

}  // namespace
}  // namespace objectlayer
