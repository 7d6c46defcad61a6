#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "StoreFixture.h"
#include "messaging/pim/store/ClientQueueTable.h"
#include "messaging/common/DeviceIdKeychain.h"
#include "messaging/common/PlatformGlue.h"
#include "platform/keychain/Keychain.h"

namespace fs = std::filesystem;

namespace {

ETINT32 openLocked() {
    csLock lock(&DbCriticalSection(), "test");
    return OpenDb();
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> asideFiles(const std::string& storePath) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(fs::path(storePath).parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("qd_messaging.sql.aside-", 0) == 0 && name.find("-journal") == std::string::npos)
            found.push_back(entry.path().string());
    }
    return found;
}

constexpr const char* kUserTables =
    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'";
constexpr const char* kUserIndexes =
    "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%'";

}  // namespace

TEST(StoreSchemaTest, StepTableHasTheVersionsInOrder) {
    // version, first position, number of steps
    struct Group {
        int32_t version;
        size_t first;
        size_t count;
    };
    const Group groups[] = {{1, 0, 4},    {2, 4, 2},    {3, 6, 2},    {4, 8, 7},    {5, 15, 7},   {6, 22, 7},
                            {7, 29, 8},   {8, 37, 1},   {9, 38, 3},   {10, 41, 1},  {11, 42, 1},  {12, 43, 2},
                            {13, 45, 1},  {14, 46, 3},  {15, 49, 3},  {16, 52, 3},  {17, 55, 2},  {18, 57, 3},
                            {19, 60, 2},  {20, 62, 11}, {21, 73, 3},  {22, 76, 3},  {23, 79, 1},  {24, 80, 1},
                            {25, 81, 1},  {26, 82, 1},  {27, 83, 1},  {28, 84, 1},  {29, 85, 3},  {30, 88, 6},
                            {31, 94, 1},  {32, 95, 1},  {33, 96, 3},  {34, 99, 2},  {35, 101, 2}, {36, 103, 3},
                            {37, 106, 1}, {38, 107, 1}};
    const auto steps = UpgradeSteps();
    ASSERT_EQ(steps.size(), 109u);
    EXPECT_EQ(steps.back().kind, UpgradeStepKind::End);
    EXPECT_EQ(steps.back().sql, nullptr);
    for (const Group& group : groups) {
        for (size_t i = group.first; i < group.first + group.count; ++i) {
            EXPECT_EQ(steps[i].version, group.version) << "position " << i;
            EXPECT_EQ(steps[i].kind, UpgradeStepKind::RunSql) << "position " << i;
        }
    }
    EXPECT_STREQ(steps[94].sql, "SELECT * FROM absyncinfo");
    EXPECT_STREQ(steps[106].sql, "SELECT * FROM absyncinfo");
    EXPECT_STREQ(steps[107].sql, "ALTER TABLE attachments ADD COLUMN FileIv BLOB");
    EXPECT_EQ(steps[107].version, kRequiredDbVersion);
}

TEST_F(StoreTest, NewStoreRunsEveryStepAndIsNotMarked) {
    setCipherKdfIterations(kDefaultKdfIterations);  // the library's default derivation, once
    vault_.items.clear();  // the vault exists without "DbKey": the store makes one
    ASSERT_EQ(openLocked(), kStoreSuccess);
    ASSERT_EQ(vaultKey().size(), kNewDbKeyLength);
    sqlite3* db = MsgDb();
    EXPECT_EQ(count(db, kUserTables), 23);
    EXPECT_EQ(count(db, kUserIndexes), 45);
    EXPECT_EQ(count(db, "SELECT count(*) FROM systemsetup"), 1);
    EXPECT_EQ(count(db, "SELECT DbVersion FROM systemsetup"), kRequiredDbVersion);
    EXPECT_EQ(count(db, "SELECT NeedsRefresh + NeedsWipe + InitClient FROM systemsetup"), 0);
    EXPECT_EQ(count(db, "SELECT count(*) FROM systemsetup WHERE PinCode = ''"), 1);
    EXPECT_EQ(debugLines("Executed: ").size(), 108u);
    EXPECT_EQ(debugLines("Database does not require refresh").size(), 1u);
    EXPECT_FALSE(IsLockUpdateFileFound());
    EXPECT_FALSE(IsJSMigrationPending());

    // The keychain got the complemented store key item.
    platform::KeychainQuery query;
    query.attributes.generic = std::vector<uint8_t>{'i', 'o', 't', 'a', '_', 'k', 'e', 'y'};
    platform::KeychainItem item;
    EXPECT_EQ(platform::Keychain::standard().find(query, item), platform::KeychainStatus::Success);
    EXPECT_EQ(item.data.size(), 16u);

    // The file is encrypted with the vault's key: another key cannot read it, the vault's key can.
    CloseDb();
    sqlite3* wrong = openRaw(std::vector<uint8_t>(16, 0x11));
    EXPECT_EQ(count(wrong, kUserTables), -1);
    sqlite3_close(wrong);
    sqlite3* right = openRaw(vaultKey());
    EXPECT_EQ(count(right, kUserTables), 23);
    sqlite3_close(right);
}

TEST_F(StoreTest, OlderStoreRunsOnlyTheLaterSteps) {
    buildStoreAt(30, vaultKey());
    ASSERT_EQ(openLocked(), kStoreSuccess);
    auto executed = debugLines("Executed: ");
    ASSERT_EQ(executed.size(), 14u);  // positions 94 to 107
    EXPECT_NE(executed.front().find("SELECT * FROM absyncinfo"), std::string::npos);
    EXPECT_EQ(count(MsgDb(), "SELECT DbVersion FROM systemsetup"), kRequiredDbVersion);
    EXPECT_EQ(count(MsgDb(), "SELECT NeedsRefresh FROM systemsetup"), 0);
    EXPECT_EQ(count(MsgDb(), kUserIndexes), 45);
    EXPECT_TRUE(IsJSMigrationPending());  // below 31: the scripts are still to be migrated
    EXPECT_TRUE(IsFileNameMigrationPending());

    // A store at the required version runs nothing and leaves no lock file.
    CloseDb();
    lines_.clear();
    ASSERT_EQ(openLocked(), kStoreSuccess);
    EXPECT_TRUE(debugLines("Executed: ").empty());
    EXPECT_FALSE(IsLockUpdateFileFound());
}

TEST_F(StoreTest, UpgradedRowsGetTheDefaultsOfTheNewColumns) {
    buildStoreAt(6, vaultKey());
    sqlite3* db = openRaw(vaultKey());
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO emailitems (Subject) VALUES ('x'); INSERT INTO widgets (ModuleId) "
                               "VALUES (7)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_EQ(openLocked(), kStoreSuccess);
    EXPECT_EQ(count(MsgDb(), "SELECT count(*) FROM emailitems WHERE IsAmpMessage = 0 AND Priority = 1 AND "
                             "WidgetCredentialId = 0 AND CopyProtected = 0 AND IsMReq = 0 AND ModuleName IS NULL"),
              1);
    EXPECT_EQ(count(MsgDb(), "SELECT count(*) FROM widgets WHERE RequiresActivation = 0 AND Activated = 1 AND "
                             "support_shared_storage = 0 AND IsDefault = 0 AND IsPackaged = 0 AND "
                             "FileStreamIndex = 0 AND custom_icon IS NULL"),
              1);
    EXPECT_TRUE(IsJSMigrationPending());
}

// A store that cannot be upgraded is kept aside, re-created and marked for refresh.
TEST_F(StoreTest, WrongKeyOrLeftoverLockRecreatesAfterCopyingAside) {
    struct Case {
        const char* name;
        bool wrongKey;
        bool leftoverLock;
        const char* reason;
    };
    const Case cases[] = {{"wrong key", true, false, "update instruction 4 failed"},
                          {"leftover db.lock", false, true, "update-lock file present"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(fs::path(MessageStorePath()).parent_path());
        ResetMessageStoreStateForTesting();
        lines_.clear();
        buildStoreAt(20, c.wrongKey ? std::vector<uint8_t>(16, 0x77) : vaultKey());
        const std::string before = readFile(MessageStorePath());
        if (c.leftoverLock) {
            ASSERT_TRUE(LockUpdate());
        }

        ASSERT_EQ(openLocked(), kStoreSuccess);
        EXPECT_EQ(count(MsgDb(), "SELECT DbVersion FROM systemsetup"), kRequiredDbVersion);
        EXPECT_EQ(count(MsgDb(), "SELECT NeedsRefresh FROM systemsetup"), 1);
        EXPECT_FALSE(IsLockUpdateFileFound());
        auto recreated = debugLines("Upgrade failed. Re-creating the database.");
        ASSERT_EQ(recreated.size(), 1u);
        EXPECT_NE(recreated[0].find(c.reason), std::string::npos) << recreated[0];
        auto aside = asideFiles(MessageStorePath());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(aside[0]), before);
        CloseDb();
    }
}

TEST_F(StoreTest, KeySources) {
    struct Case {
        const char* name;
        bool vaultExists;
        bool hasItem;
        bool failSet;
        int32_t getError;
        ETINT32 result;
    };
    const Case cases[] = {
        {"vault item", true, true, false, 0, kStoreSuccess},
        {"key vault", false, false, false, 0, kStoreSuccess},
        {"new key", true, false, false, 0, kStoreSuccess},
        {"new key not stored", true, false, true, 0, kStoreNoKey},
        {"keychain unreadable", true, true, false, kDataVaultKeychainReadFailed, kStoreNoKey},
        {"other vault error", true, true, false, kDataVaultFailed, kStoreNoKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloseDb();
        ResetMessageStoreStateForTesting();
        fs::remove(MessageStorePath());
        vault_ = FakeVault{};
        vault_.exists = c.vaultExists;
        vault_.failSet = c.failSet;
        vault_.getError = c.getError;
        const std::vector<uint8_t> itemKey(16, 0x42);
        if (c.hasItem)
            vault_.items["DbKey"] = itemKey;

        ASSERT_EQ(openLocked(), c.result);
        if (c.result != kStoreSuccess) {
            EXPECT_EQ(MsgDb(), nullptr);
            EXPECT_FALSE(fs::exists(MessageStorePath()));  // the file this attempt created is gone
            continue;
        }
        CloseDb();
        std::vector<uint8_t> expected = itemKey;
        if (!c.vaultExists) {
            UI8* buffer = nullptr;
            UI32 length = 0;
            ASSERT_TRUE(keyVaultGetKey(keyVaultDefaultId(), &buffer, &length));
            expected.assign(buffer, buffer + length);
            std::free(buffer);
        } else if (!c.hasItem) {
            expected = vaultKey();
            EXPECT_EQ(expected.size(), kNewDbKeyLength);
        }
        sqlite3* db = openRaw(expected);
        EXPECT_EQ(count(db, "SELECT DbVersion FROM systemsetup"), kRequiredDbVersion);
        sqlite3_close(db);
    }
}

// A store made while there was no messaging data vault (keyed with the key vault's key) is opened with that key
// once the vault exists and re-keyed with the vault's "DbKey"; the requests queued in it stay.
TEST_F(StoreTest, AStoreKeyedBeforeTheDataVaultCameIsReKeyedWithItsRequests) {
    for (const bool vaultHasKey : {false, true}) {
        SCOPED_TRACE(vaultHasKey ? "the vault holds a DbKey" : "the vault makes its DbKey");
        CloseDb();
        ResetMessageStoreStateForTesting();
        fs::remove(MessageStorePath());
        vault_ = FakeVault{};
        vault_.exists = false;
        ASSERT_EQ(openLocked(), kStoreSuccess);
        QDCARequestItem queued;
        std::string object = "Obj", method = "Queued", handler = "H";
        queued.pcObjectName = object.data();
        queued.pcMethodName = method.data();
        queued.pcResponse = handler.data();
        ETINT32 id = 0;
        ASSERT_EQ(InsertQDCARequest(&queued, &id), 0);
        CloseDb();
        ResetMessageStoreStateForTesting();

        vault_.exists = true;
        if (vaultHasKey)
            vault_.items["DbKey"] = std::vector<uint8_t>(16, 0x42);
        lines_.clear();
        ASSERT_EQ(openLocked(), kStoreSuccess);
        ETINT32 stillQueued = 0;
        ASSERT_EQ(ReadQueuedRequestCount(&stillQueued, "Obj", "Queued"), 0);
        EXPECT_EQ(stillQueued, 1);
        EXPECT_TRUE(debugLines("Upgrade failed").empty());
        EXPECT_TRUE(asideFiles(MessageStorePath()).empty());
        EXPECT_EQ(debugLines("re-keyed from the key vault's key").size(), 1u);
        CloseDb();
        ASSERT_EQ(vaultKey().size(), kNewDbKeyLength);
        sqlite3* db = openRaw(vaultKey());
        EXPECT_EQ(count(db, "SELECT count(*) FROM qdcarequests"), 1);
        sqlite3_close(db);
    }
}

// A child killed in the middle of each upgrade step leaves a file at a whole version, and the next open works.
TEST_F(StoreTest, KilledDuringEachUpgradeStepLeavesAStoreThatOpens) {
    // A killed process keeps what it wrote in the operating system's cache, so syncing to the disk adds nothing
    // here: the connections of this test skip it, which keeps the 108 runs short.
    auto skipSync = [](const char* line) {
        if (std::string_view(line).find("OPENED DATABASE VERSION") != std::string_view::npos)
            sqlite3_exec(MsgDb(), "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    };
    TMSetDebugLogSink([&](UI32, const char* line) { skipSync(line); });
    const auto steps = UpgradeSteps();
    for (size_t kill = 0; kill + 1 < steps.size(); ++kill) {
        SCOPED_TRACE("killed after position " + std::to_string(kill));
        CloseDb();
        ResetMessageStoreStateForTesting();
        fs::remove_all(fs::path(MessageStorePath()).parent_path());
        fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            size_t executed = 0;
            TMSetDebugLogSink([&](UI32, const char* line) {
                skipSync(line);
                if (std::string_view(line).find("Executed: ") != std::string_view::npos && executed++ == kill)
                    ::raise(SIGKILL);
            });
            (void)openLocked();
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        // What the child left: whole versions only (the steps of the version it was in are undone).
        const int32_t killedIn = steps[kill].version;
        sqlite3* db = openRaw(vaultKey());
        ASSERT_NE(db, nullptr);
        size_t expectedObjects = 0;
        for (const UpgradeStep& step : steps)
            if (step.kind == UpgradeStepKind::RunSql && step.version < killedIn &&
                std::string_view(step.sql).rfind("CREATE", 0) == 0)
                ++expectedObjects;
        EXPECT_EQ(count(db, "SELECT count(*) FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'"),
                  static_cast<int64_t>(expectedObjects));
        if (killedIn > 2) {
            EXPECT_EQ(count(db, "SELECT DbVersion FROM systemsetup"), killedIn - 1);
        }
        sqlite3_stmt* check = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
        sqlite3_finalize(check);
        sqlite3_close(db);

        ASSERT_EQ(openLocked(), kStoreSuccess);
        EXPECT_EQ(count(MsgDb(), "SELECT DbVersion FROM systemsetup"), kRequiredDbVersion);
        EXPECT_EQ(count(MsgDb(), kUserIndexes), 45);
    }
}

TEST_F(StoreTest, MarksPinAndWipe) {
    ASSERT_EQ(PrepareMsgDbToStartEngine(), kStoreSuccess);
    EXPECT_EQ(DoesNeedDirectoryWipe(), 0);
    MarkDirectoryForWipe();
    EXPECT_EQ(DoesNeedDirectoryWipe(), 1);
    MarkDirectoryWiped();
    EXPECT_EQ(DoesNeedDirectoryWipe(), 0);
    EXPECT_EQ(ThreadSafeMarkDatabaseForRefresh(true), kStoreSuccess);
    EXPECT_EQ(count(MsgDb(), "SELECT NeedsRefresh FROM systemsetup"), 1);
    EXPECT_EQ(SetPinCode("1234"), kStoreSuccess);
    EXPECT_EQ(count(MsgDb(), "SELECT count(*) FROM systemsetup WHERE PinCode = '1234'"), 1);

    WipeMessagingDatabase(false, false);
    EXPECT_EQ(MsgDb(), nullptr);
    EXPECT_FALSE(fs::exists(MessageStorePath()));
    ASSERT_EQ(SetPinCode("x"), kStoreSuccess);  // any store operation makes a new store
    EXPECT_EQ(count(MsgDb(), "SELECT NeedsRefresh FROM systemsetup"), 0);
}

namespace {
int finalizerRuns = 0;
void countingFinalizer() {
    ++finalizerRuns;
}
}  // namespace

TEST_F(StoreTest, CloseRunsEachFinalizerOnce) {
    finalizerRuns = 0;
    RegisterStoreStatementFinalizer(countingFinalizer);
    RegisterStoreStatementFinalizer(countingFinalizer);
    CloseDb();  // closed: nothing to finalize
    EXPECT_EQ(finalizerRuns, 0);
    ASSERT_EQ(PrepareMsgDbToStartEngine(), kStoreSuccess);
    CloseDb();
    EXPECT_EQ(finalizerRuns, 1);
    EXPECT_EQ(MsgDb(), nullptr);
}

TEST_F(StoreTest, OpenWithoutTheLockAsserts) {
    const uint64_t before = assertionFailureCount();
    csLock lock(&DbCriticalSection(), "test");
    lock.Unlock();
    ASSERT_EQ(OpenDb(), kStoreSuccess);
    EXPECT_GT(assertionFailureCount(), before);
}
