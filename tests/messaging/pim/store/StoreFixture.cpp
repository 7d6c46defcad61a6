/*
 * Each store test gets a clean state here: a fresh vault behind the bridge, a captured debug log
 * and a cheap key derivation. The bridge callbacks and the log sink capture the fixture itself, so
 * a test steers them by changing vault_ while it runs, and TearDown has to detach them before the
 * fixture goes away. The raw helpers go round the store's own connection and work on its file with
 * a key given by the test.
 */
#include "StoreFixture.h"

#include <filesystem>

void StoreTest::SetUp() {
    TestHome::SetUp();
    ResetMessageStoreStateForTesting();
    // No test reads a store after a crash of the machine: its thousands of commits need not wait for the disk.
    SetMessageStoreSyncForTesting(false);
    ZYRKeyVault::clearRegistryForTesting();
    setKeyVaultPinHashIterations(1000);
    setCipherKdfIterations(kTestKdfIterations);
    vault_ = FakeVault{};
    vault_.items["DbKey"] = std::vector<uint8_t>(16, 0x5A);
    lines_.clear();
    // Store code logs from the threads that some tests start: the sink is shared.
    TMSetDebugLogSink([this](UI32, const char* line) {
        std::lock_guard<std::mutex> lock(linesMutex_);
        lines_.emplace_back(line);
    });
    DataVaultBridgeFunctions functions;
    functions.getValue = [this](std::string_view, std::string_view item, std::vector<uint8_t>& out) -> int32_t {
        // The checks run in order of rank: an injected error hides a missing vault, and a missing
        // vault hides a missing item. On these paths out stays untouched.
        if (vault_.getError != 0)
            return vault_.getError;
        if (!vault_.exists)
            return kDataVaultVaultMissing;
        auto found = vault_.items.find(std::string(item));
        // An item with no bytes counts as missing, so a test can blank a key without erasing its
        // entry.
        if (found == vault_.items.end() || found->second.empty())
            return kDataVaultItemMissing;
        out = found->second;
        return kDataVaultSuccess;
    };
    functions.setValue = [this](std::string_view, std::string_view item, std::span<const uint8_t> bytes) -> int32_t {
        if (!vault_.exists || vault_.failSet)
            return kDataVaultFailed;
        vault_.items[std::string(item)] = std::vector<uint8_t>(bytes.begin(), bytes.end());
        return kDataVaultSuccess;
    };
    functions.exists = [this](std::string_view) { return vault_.exists; };
    functions.isLocked = [](std::string_view) { return false; };
    functions.changePassword = [](std::string_view, std::string_view, std::string_view) { return 0; };
    installDataVaultBridge(std::move(functions));
}

void StoreTest::TearDown() {
    // The connection closes first, while the bridge and the log sink that capture this fixture are
    // still in place.
    CloseDb();
    ResetMessageStoreStateForTesting();
    SetMessageStoreSyncForTesting(true);
    uninstallDataVaultBridge();
    TMSetDebugLogSink({});
    ZYRKeyVault::clearRegistryForTesting();
    setCipherKdfIterations(kDefaultKdfIterations);
    TestHome::TearDown();
}

sqlite3* StoreTest::openRaw(const std::vector<uint8_t>& key) {
    std::filesystem::create_directories(std::filesystem::path(MessageStorePath()).parent_path());
    sqlite3* db = nullptr;
    // SQLite can hand back a handle even when the open fails, so both failures go through the
    // close, which accepts null.
    if (sqlite3_open(MessageStorePath().c_str(), &db) != SQLITE_OK ||
        sqlite3_key(db, key.data(), static_cast<int>(key.size())) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

void StoreTest::buildStoreAt(int32_t version, const std::vector<uint8_t>& key) {
    sqlite3* db = openRaw(key);
    ASSERT_NE(db, nullptr);
    // Steps of another kind are skipped, as are later versions. With version 3, a RunSql step of
    // version 4 does not run.
    for (const UpgradeStep& step : UpgradeSteps()) {
        if (step.kind != UpgradeStepKind::RunSql || step.version > version)
            continue;
        ASSERT_EQ(sqlite3_exec(db, step.sql, nullptr, nullptr, nullptr), SQLITE_OK) << step.sql;
    }
    std::string sql = "UPDATE systemsetup SET DbVersion = " + std::to_string(version);
    // Below version 2 the file is left without a recorded DbVersion.
    if (version >= 2) {
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3_close(db);
}

void setCipherKdfIterations(int iterations) {
    // The process-wide default of every connection opened afterwards (and of forked children).
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    const std::string sql = "PRAGMA cipher_default_kdf_iter = " + std::to_string(iterations);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

int64_t StoreTest::queryInt(sqlite3* db, const std::string& sql) {
    return count(db, sql.c_str());
}

std::vector<std::string> StoreTest::debugLines(const std::string& containing) const {
    std::vector<std::string> found;
    // The matches are copied under the lock, so the caller can read them while other threads go on
    // logging.
    std::lock_guard<std::mutex> lock(linesMutex_);
    for (const auto& line : lines_)
        if (line.find(containing) != std::string::npos)
            found.push_back(line);
    return found;
}
