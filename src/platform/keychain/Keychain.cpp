/*
 * Keeps all items in one encrypted file that is read, decrypted and parsed afresh for each lookup
 * or change, and rewritten whole by each change. add, update and remove call load, edit the list
 * in memory and finish with store; find and findAll stop after load. load clears leftover
 * temporaries, gets the key from masterKey and opens the file, and store seals with the key that
 * load left in the same Contents. One process-wide mutex is taken before load and held to the end,
 * so no thread writes back a list that another has changed meanwhile.
 */
#include "platform/keychain/Keychain.h"

#include <algorithm>
#include <cerrno>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/ByteRecord.h"
#include "platform/crypto/AesGcm.h"
#include "platform/crypto/CryptoError.h"
#include "platform/crypto/Random.h"
#include "platform/dispatch/Mutex.h"
#include "platform/files/ApplicationHome.h"

namespace platform {

// File layout: header (magic, format version, three zero bytes), then one AES-256-GCM message (nonce, ciphertext,
// tag) whose associated data is the header. The plaintext is the item list:
//   u32 item count, then per item: u8 class, u8 presence bits (one per optional attribute, in kFieldOrder),
//   each present attribute as u32 length + bytes, then the data as u32 length + bytes.
// Integers are little-endian.
namespace {

constexpr std::array<uint8_t, 4> kMagic{'K', 'V', 'K', 'C'};
// load compares the whole header, so a file with any other version is reported as Corrupted.
// Raising this number makes existing keychains unreadable unless load also learns to accept the
// old one.
constexpr uint8_t kFormatVersion = 1;
constexpr std::size_t kHeaderSize = 8;           // magic, version, 3 reserved zero bytes
constexpr std::size_t kMasterKeySize = 32;       // AES-256
constexpr std::size_t kMasterKeyHexDigits = 64;  // the variable's form of the key
constexpr uint32_t kMaxItems = 1u << 20;         // far above any real keychain; bounds a damaged count
constexpr mode_t kGroupOtherBits = 077;

// Presence bits, in the order the attributes are written.
enum FieldBit : uint8_t {
    // These values are stored in the file. Renumbering a bit or giving it to another attribute
    // would make existing keychains parse wrongly; a new attribute needs a new bit, which must
    // also be added to kKnownBits.
    kTagBit = 1u << 0,
    kAccountBit = 1u << 1,
    kServiceBit = 1u << 2,
    kGenericBit = 1u << 3,
    kAccessibleBit = 1u << 4,
    kLabelBit = 1u << 5,
};
constexpr uint8_t kKnownBits = kTagBit | kAccountBit | kServiceBit | kGenericBit | kAccessibleBit | kLabelBit;

// Shared by all Keychain objects in the process, whatever their path. load, store, masterKey and
// removeStaleTemporaries do not lock by themselves and rely on the calling operation to hold it.
Mutex& processLock() {
    static Mutex mutex;
    return mutex;
}

bool validClass(KeychainClass itemClass) {
    switch (itemClass) {
        case KeychainClass::Key:
        case KeychainClass::GenericPassword:
        case KeychainClass::Certificate:
        case KeychainClass::Identity:
            return true;
    }
    // Reached for a value outside the enumeration, which can happen because ItemReader casts a raw
    // byte from the file to KeychainClass before asking here.
    return false;
}

template <typename Value>
bool fieldMatches(const std::optional<Value>& wanted, const std::optional<Value>& have) {
    // An unset wanted value accepts anything, a missing attribute included. A set one needs an
    // equal value, so it does not match an item that lacks the attribute.
    return !wanted || wanted == have;
}

bool matches(const KeychainQuery& query, const KeychainItem& item) {
    const KeychainAttributes& q = query.attributes;
    const KeychainAttributes& a = item.attributes;
    // The class is the one criterion that cannot be left open: a query with no attributes matches
    // all items of its class and none of another.
    return query.itemClass == item.itemClass && fieldMatches(q.applicationTag, a.applicationTag) &&
           fieldMatches(q.account, a.account) && fieldMatches(q.service, a.service) &&
           fieldMatches(q.generic, a.generic) && fieldMatches(q.accessible, a.accessible) &&
           fieldMatches(q.label, a.label);
}

// Decides what counts as a duplicate. Label and accessibility are left out, so adding an item that
// differs only in those is refused. Unlike in matches, an absent attribute equals only another
// absent one. update cannot change any field compared here, so it cannot turn two items into
// duplicates.
bool sameIdentity(const KeychainItem& a, const KeychainItem& b) {
    return a.itemClass == b.itemClass && a.attributes.applicationTag == b.attributes.applicationTag &&
           a.attributes.account == b.attributes.account && a.attributes.service == b.attributes.service &&
           a.attributes.generic == b.attributes.generic;
}

// --- encoding ---

std::vector<uint8_t> encodeItems(const std::vector<KeychainItem>& items) {
    // Must write exactly what ItemReader::readAll reads, in the same order. An item with account
    // "bob", service "x" and two data bytes takes 1 class byte, 1 bits byte (2 + 4 = 6), then 4+3,
    // 4+1 and 4+2 bytes: 20 in all, after the 4-byte count.
    std::vector<uint8_t> out;
    putU32(out, static_cast<uint32_t>(items.size()));
    for (const KeychainItem& item : items) {
        const KeychainAttributes& a = item.attributes;
        out.push_back(static_cast<uint8_t>(item.itemClass));
        // The bits keep an absent attribute apart from an empty one: absent leaves its bit clear
        // and writes nothing, empty sets the bit and writes a zero length. The two differ for
        // sameIdentity, so the difference has to survive a save.
        uint8_t bits = 0;
        if (a.applicationTag)
            bits |= kTagBit;
        if (a.account)
            bits |= kAccountBit;
        if (a.service)
            bits |= kServiceBit;
        if (a.generic)
            bits |= kGenericBit;
        if (a.accessible)
            bits |= kAccessibleBit;
        if (a.label)
            bits |= kLabelBit;
        out.push_back(bits);
        if (a.applicationTag)
            putBytes(out, *a.applicationTag);
        if (a.account)
            putBytes(out, *a.account);
        if (a.service)
            putBytes(out, *a.service);
        if (a.generic)
            putBytes(out, *a.generic);
        if (a.accessible)
            putBytes(out, *a.accessible);
        if (a.label)
            putBytes(out, *a.label);
        putBytes(out, item.data);
    }
    return out;
}

// Reads the item list; false for anything that is not exactly one well-formed list.
class ItemReader {
  public:
    explicit ItemReader(std::span<const uint8_t> bytes) : reader_(bytes) {}

    // When this returns false, the items read before the bad one are still in the list, so the
    // caller has to discard them, as load does.
    bool readAll(std::vector<KeychainItem>& items) {
        uint32_t count = 0;
        if (!u32(count) || count > kMaxItems)
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            KeychainItem item;
            uint8_t itemClass = 0;
            uint8_t bits = 0;
            // An unknown presence bit would mean a field whose place and length this reader cannot
            // tell, so everything after it would be misread. The list is refused instead.
            if (!u8(itemClass) || !u8(bits) || (bits & ~kKnownBits) != 0)
                return false;
            item.itemClass = static_cast<KeychainClass>(itemClass);
            if (!validClass(item.itemClass))
                return false;
            KeychainAttributes& a = item.attributes;
            if ((bits & kTagBit) && !field(a.applicationTag))
                return false;
            if ((bits & kAccountBit) && !field(a.account))
                return false;
            if ((bits & kServiceBit) && !field(a.service))
                return false;
            if ((bits & kGenericBit) && !field(a.generic))
                return false;
            if ((bits & kAccessibleBit) && !field(a.accessible))
                return false;
            if ((bits & kLabelBit) && !field(a.label))
                return false;
            if (!bytes(item.data))
                return false;
            items.push_back(std::move(item));
        }
        // Bytes left over after the last item make the list malformed, even when each item was
        // read correctly.
        return reader_.atEnd();
    }

  private:
    template <typename Bytes>
    bool field(std::optional<Bytes>& out) {
        // The optional has to hold a value before the reader can fill it. A failed read leaves it
        // set, which does no harm because readAll then drops the whole item.
        out.emplace();
        return reader_.bytes(*out);
    }
    bool u8(uint8_t& out) { return reader_.u8(out); }
    bool u32(uint32_t& out) { return reader_.u32(out); }
    template <typename Bytes>
    bool bytes(Bytes& out) {
        return reader_.bytes(out);
    }

    platform::ByteRecordReader reader_;
};

// The value initialisation supplies the three reserved zeros: the result is the four magic bytes,
// the version, then 0, 0, 0. store writes these bytes and load expects them, and both pass them to
// the cipher as associated data.
std::array<uint8_t, kHeaderSize> header() {
    std::array<uint8_t, kHeaderSize> out{};
    std::copy(kMagic.begin(), kMagic.end(), out.begin());
    out[kMagic.size()] = kFormatVersion;
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Negative marks a character that is not a hex digit; 0 is a valid digit value and could not
    // serve for that.
    return -1;
}

// A view, not a copy: the string must outlive the span and must not be changed while it is in use.
std::span<const uint8_t> asSpan(const std::string& bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

}  // namespace

// The decrypted state of one operation: the item list and the key that opened it, or that will
// seal it. It cannot be copied, so the key and the secrets are not duplicated by accident, and the
// destructor wipes them on every way out of an operation, early error returns included.
struct Keychain::Contents {
    std::vector<KeychainItem> items;
    std::vector<uint8_t> key;
    Contents() = default;
    Contents(const Contents&) = delete;
    Contents& operator=(const Contents&) = delete;
    ~Contents() {
        crypto::secureWipe(key);
        for (KeychainItem& item : items)
            crypto::secureWipe(item.data);
    }
};

namespace {

// A failed write: for want of room, said as such (the user can free space), else a plain I/O failure.
KeychainStatus writeFailure(const std::error_code& error) {
    // EDQUOT is compared by its raw number because std::errc has no constant for an exhausted
    // quota. For the user it means the same as a full disk.
    return error == std::errc::no_space_on_device || error.value() == EDQUOT ? KeychainStatus::NoSpace
                                                                              : KeychainStatus::IoError;
}

}  // namespace

std::string_view keychainStatusText(KeychainStatus status) {
    switch (status) {
        case KeychainStatus::Success:
            return "success";
        case KeychainStatus::DuplicateItem:
            return "the item already exists";
        case KeychainStatus::ItemNotFound:
            return "item not found";
        case KeychainStatus::InvalidArgument:
            return "invalid argument";
        case KeychainStatus::NoMasterKey:
            return "the keychain exists but its key is missing";
        case KeychainStatus::InvalidMasterKey:
            return "the keychain key is malformed";
        case KeychainStatus::KeyFileExposed:
            return "the keychain key file is readable by other users";
        case KeychainStatus::Corrupted:
            return "the keychain file is damaged or belongs to another key";
        case KeychainStatus::IoError:
            return "the keychain file could not be read or written";
        case KeychainStatus::CryptoFailure:
            return "the keychain cipher failed";
        case KeychainStatus::NoSpace:
            return "the disk is full: no space is left on the device for the keychain file";
    }
    return "unknown keychain status";
}

Keychain::Keychain(std::filesystem::path path, FileSystem& fileSystem)
    : path_(std::move(path)), fileSystem_(fileSystem) {}

std::filesystem::path Keychain::standardPath() {
    return ApplicationHome::library() / "keychain.kc";
}

Keychain Keychain::standard() {
    return Keychain(standardPath());
}

// Appends to the whole file name instead of replacing the extension: "keychain.kc" gives
// "keychain.kc.key" in the same folder.
std::filesystem::path Keychain::keyFilePath() const {
    std::filesystem::path keyPath = path_;
    keyPath += ".key";
    return keyPath;
}

// Looks for the key in the environment variable first, then in the key file, and creates a key
// file only when allowed and no keychain exists yet. While the variable is set it decides alone: a
// malformed value is an error and does not fall back to the file, and no key file is read or
// written.
KeychainStatus Keychain::masterKey(std::vector<uint8_t>& key, bool createIfMissing) {
    if (const char* variable = std::getenv(kMasterKeyVariable)) {
        const std::string_view text(variable);
        if (text.size() != kMasterKeyHexDigits)
            return KeychainStatus::InvalidMasterKey;
        key.assign(kMasterKeySize, 0);
        for (std::size_t i = 0; i < kMasterKeySize; ++i) {
            const int high = hexValue(text[2 * i]);
            const int low = hexValue(text[2 * i + 1]);
            if (high < 0 || low < 0) {
                crypto::secureWipe(key);
                return KeychainStatus::InvalidMasterKey;
            }
            // Two digits make one byte, the high one first: "a7" gives 10 * 16 + 7 = 167.
            key[i] = static_cast<uint8_t>(high * 16 + low);
        }
        return KeychainStatus::Success;
    }

    const std::filesystem::path keyPath = keyFilePath();
    struct stat info {};
    if (::stat(keyPath.c_str(), &info) == 0) {
        // Checked before the key is read. Mode 0600 passes, while 0640 & 077 leaves 040 and is
        // refused.
        if ((info.st_mode & kGroupOtherBits) != 0)
            return KeychainStatus::KeyFileExposed;
        std::string bytes;
        if (fileSystem_.read(keyPath, bytes))
            return KeychainStatus::IoError;
        // The file holds the 32 raw key bytes, not the 64 hex digits that the variable uses.
        if (bytes.size() != kMasterKeySize) {
            crypto::secureWipe(bytes);
            return KeychainStatus::InvalidMasterKey;
        }
        key.assign(bytes.begin(), bytes.end());
        crypto::secureWipe(bytes);
        return KeychainStatus::Success;
    }
    // A keychain without its key is not given a new one: that would hide the old items for good.
    if (!createIfMissing || fileSystem_.exists(path_))
        return KeychainStatus::NoMasterKey;

    auto fresh = crypto::randomBytes(kMasterKeySize);
    if (!fresh)
        return KeychainStatus::CryptoFailure;
    // The folder must exist before the key file can be written into it. On a first run this is the
    // earliest write, ahead of the one in store.
    if (const std::error_code error = fileSystem_.createDirectory(path_.parent_path(), false)) {
        crypto::secureWipe(*fresh);
        return writeFailure(error);
    }
    AtomicWriteOptions options;
    options.ownerOnly = true;
    const std::error_code error = fileSystem_.writeAtomically(
        keyPath, std::string_view(reinterpret_cast<const char*>(fresh->data()), fresh->size()), options);
    if (error) {
        crypto::secureWipe(*fresh);
        return writeFailure(error);
    }
    // The key is handed out only once its file has been written. Otherwise items could be sealed
    // with a key that is lost when the process ends. If the later store fails, the key file stays
    // and the next add uses it.
    key = std::move(*fresh);
    return KeychainStatus::Success;
}

// A write that was interrupted (the process killed between creating its temporary file and the rename) leaves
// "<file>.tmp.<pid>.<n>" beside the keychain or its key file. Such a file holds secrets and nothing ever reads it:
// it is removed when its writer is gone, or is this process (whose writes all run under processLock, held here).
// A temporary of another live process may be a write in progress and stays.
void Keychain::removeStaleTemporaries() {
    std::vector<std::string> names;
    // Cleaning up is best effort: a folder that cannot be listed, or a file that cannot be
    // removed, does not fail the operation in progress.
    if (fileSystem_.list(path_.parent_path(), names))
        return;
    const std::string prefixes[] = {path_.filename().string() + ".tmp.",
                                    keyFilePath().filename().string() + ".tmp."};
    for (const std::string& name : names) {
        for (const std::string& prefix : prefixes) {
            if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
                continue;
            // "<pid>.<n>", both decimal.
            const std::string_view rest = std::string_view(name).substr(prefix.size());
            const std::size_t dot = rest.find('.');
            // Accepts only names of the exact form: for "keychain.kc.tmp.4321.7" the rest is
            // "4321.7" and the dot is at 4. At most nine digits are taken for the process id, so
            // the largest, 999999999, still fits a pid_t. Other names are left alone.
            if (dot == 0 || dot == std::string_view::npos || dot > 9 || dot + 1 == rest.size())
                break;
            const auto digits = [](std::string_view t) {
                return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
            };
            if (!digits(rest.substr(0, dot)) || !digits(rest.substr(dot + 1)))
                break;
            const long pid = std::strtol(std::string(rest.substr(0, dot)).c_str(), nullptr, 10);
            // Signal 0 delivers nothing and only tests whether the process exists. Only ESRCH
            // proves that it is gone; EPERM means it is alive under another user. An id of 0 must
            // not reach kill, where it would address the whole process group, so it is tested
            // first.
            const bool writerGone = pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
            if (pid == static_cast<long>(::getpid()) || writerGone)
                (void)fileSystem_.remove(path_.parent_path() / name);
            break;
        }
    }
}

KeychainStatus Keychain::load(Contents& contents, bool forWrite) {
    removeStaleTemporaries();
    // With forWrite false, a missing keychain yields success, no items and an empty key. Callers
    // that go on to store must therefore either pass true or stop when they find no item.
    if (!fileSystem_.exists(path_)) {
        // No keychain yet: empty. Only a write needs the key (and creates it).
        if (!forWrite)
            return KeychainStatus::Success;
        return masterKey(contents.key, true);
    }
    // The keychain file exists here, so the key must exist too; a new one could not open it.
    if (KeychainStatus status = masterKey(contents.key, false); status != KeychainStatus::Success)
        return status;

    std::string bytes;
    if (fileSystem_.read(path_, bytes))
        return KeychainStatus::IoError;
    const std::span<const uint8_t> file = asSpan(bytes);
    const auto expected = header();
    // The size test comes first, because the comparison reads eight bytes from the file and the
    // subspan below starts after them.
    if (file.size() < kHeaderSize || !std::equal(expected.begin(), expected.end(), file.begin())) {
        return KeychainStatus::Corrupted;
    }
    // Opening fails for a wrong key just as for an altered byte in the header or the message. The
    // cipher cannot tell these apart, so they share one status.
    auto plain = crypto::aesGcmOpen(contents.key, file.subspan(kHeaderSize), expected);
    if (!plain)
        return KeychainStatus::Corrupted;
    const bool parsed = ItemReader(*plain).readAll(contents.items);
    crypto::secureWipe(*plain);
    if (!parsed) {
        contents.items.clear();
        return KeychainStatus::Corrupted;
    }
    return KeychainStatus::Success;
}

KeychainStatus Keychain::store(Contents& contents) {
    std::vector<uint8_t> plain = encodeItems(contents.items);
    const auto head = header();
    auto sealed = crypto::aesGcmSeal(contents.key, plain, head);
    // Wiped before the result is looked at, so the unencrypted list does not linger when sealing
    // fails.
    crypto::secureWipe(plain);
    if (!sealed)
        return KeychainStatus::CryptoFailure;

    // The header goes in front unencrypted, so load can check it before using the key. It must be
    // the same bytes that were just passed as associated data, or the file could not be opened
    // again.
    std::string file(head.begin(), head.end());
    file.append(reinterpret_cast<const char*>(sealed->data()), sealed->size());
    if (const std::error_code error = fileSystem_.createDirectory(path_.parent_path(), false))
        return writeFailure(error);
    AtomicWriteOptions options;
    options.ownerOnly = true;
    // The new file takes the old one's place by a rename, so a write that is cut short leaves the
    // previous keychain in use.
    const std::error_code error = fileSystem_.writeAtomically(path_, file, options);
    return error ? writeFailure(error) : KeychainStatus::Success;
}

KeychainStatus Keychain::add(const KeychainItem& item) {
    if (!validClass(item.itemClass))
        return KeychainStatus::InvalidArgument;
    MutexLock lock(processLock());
    Contents contents;
    // Passes true because the first add has no keychain file yet and still needs a key for store.
    if (KeychainStatus status = load(contents, true); status != KeychainStatus::Success)
        return status;
    for (const KeychainItem& existing : contents.items) {
        if (sameIdentity(existing, item))
            return KeychainStatus::DuplicateItem;
    }
    contents.items.push_back(item);
    return store(contents);
}

KeychainStatus Keychain::find(const KeychainQuery& query, KeychainItem& out) {
    MutexLock lock(processLock());
    Contents contents;
    if (KeychainStatus status = load(contents, false); status != KeychainStatus::Success)
        return status;
    for (const KeychainItem& item : contents.items) {
        if (matches(query, item)) {
            // Only the first match in stored order is returned, and `out` is written only on
            // success. The copy belongs to the caller and is not wiped with Contents.
            out = item;
            return KeychainStatus::Success;
        }
    }
    return KeychainStatus::ItemNotFound;
}

KeychainStatus Keychain::findAll(const KeychainQuery& query, std::vector<KeychainItem>& out) {
    // Cleared before anything can fail, so an error never leaves results of an earlier call in
    // `out`.
    out.clear();
    MutexLock lock(processLock());
    Contents contents;
    if (KeychainStatus status = load(contents, false); status != KeychainStatus::Success)
        return status;
    for (const KeychainItem& item : contents.items) {
        if (matches(query, item))
            out.push_back(item);
    }
    return out.empty() ? KeychainStatus::ItemNotFound : KeychainStatus::Success;
}

KeychainStatus Keychain::update(const KeychainQuery& query, const KeychainUpdate& changes) {
    // Refused before the file is touched, since a change that sets nothing would only rewrite the
    // keychain.
    if (!changes.data && !changes.accessible && !changes.label)
        return KeychainStatus::InvalidArgument;
    MutexLock lock(processLock());
    Contents contents;
    // False is enough here: without a keychain file the list is empty, nothing matches, and the
    // function returns before store would need a key. remove relies on the same.
    if (KeychainStatus status = load(contents, false); status != KeychainStatus::Success)
        return status;
    bool found = false;
    for (KeychainItem& item : contents.items) {
        if (!matches(query, item))
            continue;
        found = true;
        // Each matching item gets the change, not just the first. The old secret is wiped before
        // the assignment, which may free its buffer with the bytes still in it.
        if (changes.data) {
            crypto::secureWipe(item.data);
            item.data = *changes.data;
        }
        // An unset change leaves the attribute as it is, so update can replace an accessibility or
        // label but not take it away.
        if (changes.accessible)
            item.attributes.accessible = changes.accessible;
        if (changes.label)
            item.attributes.label = changes.label;
    }
    if (!found)
        return KeychainStatus::ItemNotFound;
    return store(contents);
}

KeychainStatus Keychain::remove(const KeychainQuery& query) {
    MutexLock lock(processLock());
    Contents contents;
    if (KeychainStatus status = load(contents, false); status != KeychainStatus::Success)
        return status;
    // Moves the items to keep to the front and the matches behind them: with B matching, A B C
    // becomes A C B and `removed` points at B. The order of the kept items must not change,
    // because find returns the first match.
    auto removed = std::stable_partition(contents.items.begin(), contents.items.end(),
                                         [&](const KeychainItem& item) { return !matches(query, item); });
    if (removed == contents.items.end())
        return KeychainStatus::ItemNotFound;
    // Done before the erase, which releases the buffers without clearing them.
    for (auto it = removed; it != contents.items.end(); ++it)
        crypto::secureWipe(it->data);
    contents.items.erase(removed, contents.items.end());
    // Removing the last item still writes a keychain, one with a count of 0; neither it nor its
    // key file is deleted.
    return store(contents);
}

}  // namespace platform
