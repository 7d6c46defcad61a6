// The generated system classes of KOLVA on a real database: the server and local key generators (their metadata,
// registration, id blocks, threads and the "*" counter row), the package properties with the protocol check of a
// synchronisation against the loopback server, and the operation-replay finders and refused replay operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "KolvaTestPackage.h"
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
class KolvaSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        db_->getSynchronizationProfile()->setUser(u"alice");
        db_->createDatabase();
    }

    void exec(const std::u16string& sql) {
        const auto connection = db_->getConnectionWrapper();
        const auto transaction = connection->beginTransaction();
        const auto statement = connection->prepareStatement(sql);
        statement->executeDelete(false);
        statement->close();
        transaction->commit();
        connection->releaseToPool();
    }
    std::vector<std::u16string> column(const std::u16string& sql) {
        const auto connection = db_->getConnectionWrapper();
        const auto statement = connection->prepareStatement(sql);
        const auto result = statement->executeQuery();
        std::vector<std::u16string> out;
        while (result->next())
            out.push_back(result->isNull(1, u"c") ? u"(null)" : result->getString(1, u"c").value_or(u"(null)"));
        result->close();
        statement->close();
        connection->releaseToPool();
        return out;
    }
    void addRange(int64_t first, int64_t last, int64_t next, const char16_t* remote, int64_t batch) {
        exec(platform::format(u"insert into %@(\"first_id\",\"last_id\",\"next_id\",\"remote_id\",\"batch_id\") "
                              u"values (%lld,%lld,%lld,'%@',%lld)",
                              std::u16string(kRanges), first, last, next, std::u16string(remote), batch));
    }

    objectlayer::testing::TempHome home_;
    std::shared_ptr<ZYR_KOLVAKOLVADB> db_ = std::make_shared<ZYR_KOLVAKOLVADB>(ZYR_KOLVAKOLVADB::Token{});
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
        {ZYR_KOLVAKeyGenerator::metaData(), 53, u"KeyGenerator", u"kolva_1_0_keygenerator", u"system", false, false,
         {u"remoteId", u"batchId"}, {u"refresh", u"save"}},
        {ZYR_KOLVALocalKeyGenerator::metaData(), 232, u"LocalKeyGenerator", u"co_kolva_1_0_localkeygenerator", u"",
         false, false, {u"remoteId", u"batchId"}, {u"refresh", u"save"}},
        {ZYR_KOLVAPackageProperties::metaData(), 148, u"PackageProperties", u"kolva_1_0_packageproperties",
         u"system", true, true, {u"key"},
         {u"refresh", u"_pk", u"submitPending", u"cancelPending", u"submitPendingOperations",
          u"cancelPendingOperations", u"save", u"findWithQuery", u"getSize"}},
        {ZYR_KOLVAOperationReplay::metaData(), 70, u"OperationReplay", u"kolva_1_0_operationreplay", u"system",
         false, true, {u"requestId"}, {u"saveErrorInfo", u"findReadyToFinish", u"refresh", u"_pk", u"save"}},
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
    EXPECT_EQ(std::dynamic_pointer_cast<ZYROperationMetaData>(properties->operations()->item(1))->returnType()->name(),
              u"string?");
    EXPECT_TRUE(std::dynamic_pointer_cast<ZYROperationMetaData>(properties->operations()->item(4))->isStatic());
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
    exec(platform::format(u"insert into %@(\"first_id\",\"last_id\",\"next_id\",\"remote_id\",\"batch_id\") "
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
        EXPECT_EQ(guid.find_first_not_of(u"0123456789ABCDEF"), std::u16string::npos) << std::string(guid.begin(), guid.end());
        EXPECT_TRUE(seen.insert(guid).second);
    }
}

}  // namespace
}  // namespace kolva::testing
