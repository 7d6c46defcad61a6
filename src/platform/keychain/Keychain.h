// Keychain: the application's store of small secrets (keys, passwords, certificates, identities), one file under
// the application home.
//
// Items: a class, the identifying attributes (application tag, account, service, generic attribute), the kept
// attributes (accessibility, label) and the value data. Two items of one class with the same identifying
// attributes cannot both exist (add() gives DuplicateItem). A query names a class and any identifying or kept
// attributes; an item matches when it has the class and every attribute the query names, byte for byte.
//
// The file: owner-only (0600), written atomically (temporary file, flush, rename, folder flush), so a crash leaves
// the old or the new content. Its content is one AES-256-GCM message under the master key, with the file's header
// as associated data: a wrong key, a changed byte or a cut file all read as Corrupted, and a keychain that cannot
// be read is never replaced (every write fails until the file is repaired or removed by hand).
//
// The master key (32 bytes):
//   1. the environment variable KOLVAET_KEYCHAIN_KEY, 64 hexadecimal digits, when it is set;
//   2. otherwise the key file beside the keychain ("<keychain>.key", 32 raw bytes, mode 0600). It is created with
//      new random bytes by the first write, when neither it nor the keychain exists. A key file that group or others
//      may read is refused (KeyFileExposed) rather than trusted.
// Why: the device keeps this key in hardware that the application cannot read out; a desktop has no such store.
// The key file gives the same protection as the owner-only keychain file and keeps the keychain unreadable in a
// copy made without it (a backup of Library that excludes the key, a file sent for support); the variable lets an
// installation keep the key outside the home altogether (a session secret, a system key store).
//
// Threads: any thread may call any member; every Keychain object of the process shares one lock, and each call
// reads the file afresh, so objects for one path stay consistent. Processes do not lock each other out: one
// process at a time uses a keychain.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/FileSystem.h"

namespace platform {

enum class KeychainClass : uint8_t {
    Key = 1,
    GenericPassword = 2,
    Certificate = 3,
    Identity = 4,
};

// Results. ItemNotFound and DuplicateItem carry the device keychain's numbers, which the messaging layer logs.
enum class KeychainStatus : int32_t {
    Success = 0,
    DuplicateItem = -25299,
    ItemNotFound = -25300,
    InvalidArgument = -1001,   // an item without class, an update that changes nothing
    NoMasterKey = -1002,       // a keychain exists but no key for it (no variable, no key file)
    InvalidMasterKey = -1003,  // the variable is not 64 hexadecimal digits, or the key file not 32 bytes
    KeyFileExposed = -1004,    // the key file may be read by group or others
    Corrupted = -1005,         // the file does not decrypt or does not parse (damaged, cut, another key)
    IoError = -1006,           // reading or writing a file failed
    CryptoFailure = -1007,     // the random source or the cipher failed
    NoSpace = -1008,           // writing a file failed for want of room on its file system (ENOSPC, EDQUOT)
};

// A short English text for logs and error messages ("item not found").
std::string_view keychainStatusText(KeychainStatus status);

// Accessibility texts kept with an item; the device's classes as the messaging layer compares them.
namespace keychain_accessible {
inline constexpr std::string_view kAlwaysThisDeviceOnly = "always-this-device-only";
inline constexpr std::string_view kWhenUnlocked = "ak";
}  // namespace keychain_accessible

struct KeychainAttributes {
    // Identifying.
    std::optional<std::vector<uint8_t>> applicationTag;
    std::optional<std::string> account;
    std::optional<std::string> service;
    std::optional<std::vector<uint8_t>> generic;
    // Kept and read back, not identifying.
    std::optional<std::string> accessible;
    std::optional<std::string> label;

    bool operator==(const KeychainAttributes&) const = default;
};

struct KeychainItem {
    KeychainClass itemClass = KeychainClass::GenericPassword;
    KeychainAttributes attributes;
    std::vector<uint8_t> data;
};

struct KeychainQuery {
    KeychainClass itemClass = KeychainClass::GenericPassword;
    KeychainAttributes attributes;  // only the present ones are compared
};

// What update() changes in every matching item; absent fields stay.
struct KeychainUpdate {
    std::optional<std::vector<uint8_t>> data;
    std::optional<std::string> accessible;
    std::optional<std::string> label;
};

class Keychain {
  public:
    // The environment variable that holds the master key.
    static constexpr const char* kMasterKeyVariable = "KOLVAET_KEYCHAIN_KEY";

    // The keychain at `path`; nothing is read until the first call. `fileSystem` must outlive the object.
    explicit Keychain(std::filesystem::path path, FileSystem& fileSystem = FileSystem::real());

    // The application's keychain: ApplicationHome::library() / "keychain.kc", looked up on every call.
    static Keychain standard();
    static std::filesystem::path standardPath();

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path keyFilePath() const;

    // Adds the item. DuplicateItem when one of its class with the same identifying attributes exists.
    [[nodiscard]] KeychainStatus add(const KeychainItem& item);
    // The first match, in order of addition (match limit one: attributes and data). ItemNotFound when none.
    [[nodiscard]] KeychainStatus find(const KeychainQuery& query, KeychainItem& out);
    // Every match, in order of addition; ItemNotFound (and `out` empty) when none.
    [[nodiscard]] KeychainStatus findAll(const KeychainQuery& query, std::vector<KeychainItem>& out);
    // Applies the changes to every match. ItemNotFound when none; InvalidArgument when `changes` is empty.
    [[nodiscard]] KeychainStatus update(const KeychainQuery& query, const KeychainUpdate& changes);
    // Deletes every match. ItemNotFound when none.
    [[nodiscard]] KeychainStatus remove(const KeychainQuery& query);

  private:
    struct Contents;
    void removeStaleTemporaries();
    KeychainStatus load(Contents& contents, bool forWrite);
    KeychainStatus store(Contents& contents);
    KeychainStatus masterKey(std::vector<uint8_t>& key, bool createIfMissing);

    std::filesystem::path path_;
    FileSystem& fileSystem_;
};

}  // namespace platform
