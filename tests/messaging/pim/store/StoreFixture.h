// A store test: a fresh application home, an in-memory messaging data vault behind the bridge, and helpers that
// read the store file directly with its key.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "messaging/common/Assert.h"
#include "messaging/common/DataVaultBridge.h"
#include "messaging/common/KeyVault.h"
#include "messaging/common/Paths.h"
#include "messaging/common/TestHome.h"
#include "messaging/pim/store/MessageStore.h"
#include "messaging/pim/store/StoreSchema.h"

struct FakeVault {
    bool exists = true;
    bool failSet = false;
    int32_t getError = 0;  // non-zero: what every get returns
    std::map<std::string, std::vector<uint8_t>> items;
};

class StoreTest : public TestHome {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the file as the store would, with `key`; null when it cannot be opened.
    sqlite3* openRaw(const std::vector<uint8_t>& key);
    // Builds a store file at `version` (steps up to it, DbVersion recorded) keyed with `key`.
    void buildStoreAt(int32_t version, const std::vector<uint8_t>& key);
    std::vector<uint8_t> vaultKey() { return vault_.items["DbKey"]; }
    int64_t queryInt(sqlite3* db, const std::string& sql);
    std::vector<std::string> debugLines(const std::string& containing) const;

    FakeVault vault_;
    mutable std::mutex linesMutex_;
    std::vector<std::string> lines_;  // under linesMutex_
};

// The folder that holds the store's attachment files.
inline std::string cachesDir() {
    ECString caches;
    EXPECT_EQ(GetCachesDirectory(caches), RETCODE_Success);
    return caches.GetString();
}

// The library's own key-derivation rounds, and the few the tests use so that opening a file costs little.
inline constexpr int kDefaultKdfIterations = 256000;
inline constexpr int kTestKdfIterations = 64;
void setCipherKdfIterations(int iterations);

inline int64_t count(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    int64_t value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}
