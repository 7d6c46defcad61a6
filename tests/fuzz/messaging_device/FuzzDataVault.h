// The data vault and key derivation as the device's fuzz harnesses need them: a vault that holds one key in memory
// (the store's "DbKey"), the key vault's and SQLCipher's key derivations made cheap (they run at every open), and
// assertion failures reported as result codes instead of ending the run.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "messaging/common/Assert.h"
#include "messaging/common/DataVaultBridge.h"
#include "messaging/common/KeyVault.h"

namespace fuzzsupport {

// `key` must outlive the bridge: the vault reads and writes it in place.
inline void installFuzzDataVault(std::vector<uint8_t>& key) {
    setAssertionHandler([](const AssertionFailure&) {});
    setKeyVaultPinHashIterations(1000);
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) == SQLITE_OK)
        sqlite3_exec(db, "PRAGMA cipher_default_kdf_iter = 64", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    DataVaultBridgeFunctions functions;
    functions.getValue = [&key](std::string_view, std::string_view, std::vector<uint8_t>& out) -> int32_t {
        out = key;
        return kDataVaultSuccess;
    };
    functions.setValue = [&key](std::string_view, std::string_view, std::span<const uint8_t> bytes) -> int32_t {
        key.assign(bytes.begin(), bytes.end());
        return kDataVaultSuccess;
    };
    functions.exists = [](std::string_view) { return true; };
    functions.isLocked = [](std::string_view) { return false; };
    functions.changePassword = [](std::string_view, std::string_view, std::string_view) { return 0; };
    installDataVaultBridge(std::move(functions));
}

}  // namespace fuzzsupport
