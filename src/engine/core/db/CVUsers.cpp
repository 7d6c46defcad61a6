// Database user accounts in the user record (root slot 0).
#include "engine/core/db/CVUsers.h"

#include <cstring>

#include "engine/core/CVDigest.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/CVMemory.h"
#include "engine/core/CVParmList.h"
#include "engine/core/db/CVConnection.h"
#include "engine/core/values/CVCounted.h"
#include "engine/core/values/CVUuid.h"

namespace {

// The record keeps its capacity at byte 12, the count of accounts in use at byte 14 and the
// entries from byte 16. Four entries of 68 bytes end at 16 + 4 * 68 = 288, which is
// kCVUserRecordSize.
constexpr uint32_t kUserRecordKind = 0x37FFF;
constexpr size_t kEntriesOffset = 16;
// An entry is 32 bytes of zero-padded name, the 32-byte digest at 32 and the 4-byte salt at 64.
constexpr size_t kEntrySize = 68;

struct Settings {
    std::string user = "DBA";
    std::string password = "kbz";
};
Settings& settings() {
    static Settings s;
    return s;
}

struct Args {
    std::string name;
    std::string password;
};

// A negative length means NUL-terminated text. Null text counts as empty whatever length came with
// it.
size_t lengthOf(const char* text, int length) {
    if (!text) {
        return 0;
    }
    return length < 0 ? std::strlen(text) : static_cast<size_t>(length);
}

// The argument checks of every operation. False with -760 or -250 posted.
bool checkArgs(const char* name, int nameLength, const char* password, int passwordLength, bool withPassword,
               Args* out) {
    // The checks run on the copies in out, which the callers then go on using.
    out->name.assign(name ? name : "", lengthOf(name, nameLength));
    out->password.assign(password ? password : "", lengthOf(password, passwordLength));
    if (!cvParmValueIsPlain(out->name.c_str(), static_cast<int>(out->name.size()))) {
        cvSetError(kCVErrNotPlain);
        return false;
    }
    if (withPassword && !out->password.empty() &&
        !cvParmValueIsPlain(out->password.c_str(), static_cast<int>(out->password.size()))) {
        // The password never goes into the error.
        cvSetError(kCVErrNotPlain);
        return false;
    }
    // The name field must keep a terminating zero, so 31 characters pass and 32 are refused.
    if (out->name.size() >= 32) {
        cvSetErrorText(kCVErrIdentifierTooLong, out->name.c_str());
        return false;
    }
    return true;
}

// Stops at 31 characters or a NUL, whichever comes first. Without a collation only A to Z are
// folded.
std::string lowerName(CVDatabase* db, const char* name, size_t length) {
    std::string out;
    for (size_t i = 0; i < length && i < 31 && name[i]; ++i) {
        const uint8_t b = static_cast<uint8_t>(name[i]);
        out += static_cast<char>(db->collation ? db->collation->lower[b] : (b >= 'A' && b <= 'Z' ? b + 32 : b));
    }
    return out;
}

// Returns the entry's index or -1. The count read from the record is capped at kCVMaxUsers, so a
// damaged count cannot lead the loop past the last entry.
int findUser(CVDatabase* db, const uint8_t* record, const std::string& name) {
    const std::string wanted = lowerName(db, name.data(), name.size());
    const uint16_t count = cvGet16(record + 14);
    for (uint16_t i = 0; i < count && i < kCVMaxUsers; ++i) {
        const char* entry = reinterpret_cast<const char*>(record + kEntriesOffset + kEntrySize * i);
        if (lowerName(db, entry, strnlen(entry, 32)) == wanted) {
            return i;
        }
    }
    return -1;
}

// Used for both storing and checking a password, which keeps the two digests comparable.
bool digestOf(CVDatabase* db, const std::string& password, const uint8_t salt[4], uint8_t out[32]) {
    return cvHashWithSalt(&db->store->cipher, out, 32, password.data(), password.size(), salt, 4);
}

// Writes name, a fresh salt and the digest into an entry.
bool fillEntry(CVDatabase* db, uint8_t* entry, const std::string& name, const std::string& password) {
    uint8_t uuid[18] = {};
    if (!cvUuidGenerate(uuid)) {
        cvSetError(kCVErrInternal);
        return false;
    }
    // The salt is a checksum over a new uuid, so setting the same password again normally stores a
    // different digest.
    const uint32_t salt = ~cvCrc32(0xFFFFFFFFu, cvCountedBytes(uuid), 16);
    uint8_t saltBytes[4];
    cvPut32(saltBytes, salt);
    uint8_t digest[32];
    if (!digestOf(db, password, saltBytes, digest)) {
        return false;
    }
    // The entry is first touched here, after the uuid and the digest have succeeded. A failure
    // above therefore leaves the old account intact. The zero fill also terminates the name.
    std::memset(entry, 0, kEntrySize);
    std::memcpy(entry, name.data(), name.size());
    std::memcpy(entry + 32, digest, 32);
    std::memcpy(entry + 64, saltBytes, 4);
    cvWipe(digest, sizeof digest);
    return true;
}

// Both must be empty. A name given with an empty password is checked as exactly that, not replaced
// by the default.
void applyDefault(Args* a) {
    if (a->name.empty() && a->password.empty()) {
        a->name = settings().user;
        a->password = settings().password;
    }
}

}  // namespace

void cvSetDefaultAccount(const std::string& user, const std::string& password) {
    settings().user = user;
    settings().password = password;
}
const std::string& cvDefaultAccountUser() {
    return settings().user;
}
const std::string& cvDefaultAccountPassword() {
    return settings().password;
}

bool cvUserCreateInitial(CVDatabase* db, const char* name, const char* password) {
    Args a;
    a.name = name ? name : "";
    a.password = password ? password : "";
    applyDefault(&a);
    if (!checkArgs(a.name.c_str(), -1, a.password.c_str(), -1, true, &a)) {
        return false;
    }
    CVRecordHandle h;
    const uint32_t id = cvPageAllocate(db->store.get(), kUserRecordKind, kCVUserRecordSize, &h);
    if (!id) {
        return false;
    }
    std::memset(h.data, 0, h.length);
    cvPut16(h.data + 12, kCVMaxUsers);
    const bool ok = fillEntry(db, h.data + kEntriesOffset, a.name, a.password);
    // The count rises to 1 only once the entry is complete.
    if (ok) {
        cvPut16(h.data + 14, 1);
    }
    cvPageRelease(db->store.get(), &h);
    if (!ok) {
        // The new record is not yet in root slot 0, so on failure it must be freed here or nothing
        // would refer to it.
        cvPageFree(db->store.get(), id);
        return false;
    }
    // Set last, so that the slot never names a record without an account.
    cvDbHeaderSetRootPage(db, 0, id);
    return true;
}

bool cvUserAuthenticate(CVDatabase* db, const char* name, const char* password) {
    const uint32_t id = cvRootSlotGet(db, 0);
    if (!id) {
        return true;  // a database still being created
    }
    Args a;
    a.name = name ? name : "";
    a.password = password ? password : "";
    applyDefault(&a);
    if (!checkArgs(a.name.c_str(), -1, a.password.c_str(), -1, true, &a)) {
        return false;
    }
    CVRecordHandle h;
    const uint8_t* p = cvPagePinRead(db->store.get(), id, &h);
    if (!p) {
        return false;
    }
    bool ok = false;
    // A shorter record is not searched, since its entries could reach past its end. The login then
    // fails.
    if (h.length >= kCVUserRecordSize) {
        const int i = findUser(db, p, a.name);
        if (i >= 0) {
            const uint8_t* entry = p + kEntriesOffset + kEntrySize * i;
            uint8_t digest[32];
            if (digestOf(db, a.password, entry + 64, digest)) {
                // Differences are gathered over all 32 bytes instead of stopping at the first, so
                // the time taken does not tell how much of the digest matched.
                uint8_t diff = 0;
                for (int k = 0; k < 32; ++k) {
                    diff |= static_cast<uint8_t>(digest[k] ^ entry[32 + k]);
                }
                ok = diff == 0;
            }
            cvWipe(digest, sizeof digest);
        }
    }
    cvPageRelease(db->store.get(), &h);
    // An unknown name and a wrong password end in the same error. An error posted earlier is kept.
    if (!ok && cvCurrentSqlCode() >= 0) {
        cvSetError(kCVErrBadLogin);
    }
    return ok;
}

// The default account is not filled in here, unlike at creation and login. All checks of mode and
// room come before the entry is written.
bool cvUserSet(CVDatabase* db, const char* name, int nameLength, const char* password, int passwordLength, int mode) {
    Args a;
    if (!checkArgs(name, nameLength, password, passwordLength, true, &a)) {
        return false;
    }
    const uint32_t id = cvRootSlotGet(db, 0);
    CVRecordHandle h;
    uint8_t* p = id ? cvPagePinWrite(db->store.get(), id, &h) : nullptr;
    if (!p) {
        if (cvCurrentSqlCode() >= 0) {
            cvSetError(kCVErrInternal);
        }
        return false;
    }
    const int found = findUser(db, p, a.name);
    const uint16_t count = cvGet16(p + 14);
    bool ok = true;
    if (mode == 2 && found >= 0) {
        cvSetErrorText(kCVErrUserExists, a.name.c_str());
        ok = false;
    } else if (mode == 1 && found < 0) {
        cvSetErrorText(kCVErrNoSuchUser, a.name.c_str());
        // Room matters only for a new name: with four accounts in use, mode 0 still replaces an
        // existing one.
        ok = false;
    } else if (found < 0 && count >= kCVMaxUsers) {
        cvSetError(kCVErrNoRoomForUser);
        ok = false;
    }
    if (ok) {
        // Entries in use have no gaps, so the count is also the index of the first free entry.
        const int slot = found >= 0 ? found : count;
        ok = fillEntry(db, p + kEntriesOffset + kEntrySize * slot, a.name, a.password);
        if (ok && found < 0) {
            cvPut16(p + 14, static_cast<uint16_t>(count + 1));
        }
        if (ok) {
            cvRecordMarkDirty(db->store.get(), &h);
        }
    }
    cvPageRelease(db->store.get(), &h);
    if (ok && cvCurrentSqlCode() >= 0) {
        cvCommit();
    }
    // The code is read again because the commit itself can post an error.
    return ok && cvCurrentSqlCode() >= 0;
}

bool cvUserDelete(CVDatabase* db, const char* name, int length) {
    Args a;
    if (!checkArgs(name, length, nullptr, 0, false, &a)) {
        return false;
    }
    const uint32_t id = cvRootSlotGet(db, 0);
    CVRecordHandle h;
    uint8_t* p = id ? cvPagePinWrite(db->store.get(), id, &h) : nullptr;
    if (!p) {
        return false;
    }
    const int found = findUser(db, p, a.name);
    const uint16_t count = cvGet16(p + 14);
    bool ok = true;
    if (found < 0) {
        cvSetErrorText(kCVErrNoSuchUser, a.name.c_str());
        // The last account stays, because a record without accounts would refuse every login.
        ok = false;
    } else if (count <= 1) {
        cvSetErrorText(kCVErrNotPermitted, a.name.c_str());
        ok = false;
    } else {
        uint8_t* entries = p + kEntriesOffset;
        // The last entry fills the gap, so the order may change: deleting entry 1 of four copies
        // entry 3 over it, wipes entry 3 and sets the count to 3. When the last entry itself goes,
        // nothing is copied, as memcpy must not be given overlapping ranges.
        if (found != count - 1) {
            std::memcpy(entries + kEntrySize * found, entries + kEntrySize * (count - 1), kEntrySize);
        }
        cvWipe(entries + kEntrySize * (count - 1), kEntrySize);
        cvPut16(p + 14, static_cast<uint16_t>(count - 1));
        cvRecordMarkDirty(db->store.get(), &h);
    }
    cvPageRelease(db->store.get(), &h);
    if (ok) {
        cvCommit();
    }
    return ok && cvCurrentSqlCode() >= 0;
}

uint16_t cvUserCount(CVDatabase* db) {
    const uint32_t id = cvRootSlotGet(db, 0);
    CVRecordHandle h;
    const uint8_t* p = id ? cvPagePinRead(db->store.get(), id, &h) : nullptr;
    if (!p) {
        // Zero is also the answer when the record cannot be pinned.
        return 0;
    }
    const uint16_t n = cvGet16(p + 14);
    cvPageRelease(db->store.get(), &h);
    return n;
}

// Uses mode 0, so an existing account gets the new password. The result stays false if the
// operation is not run.
bool cvUserSetLocked(CVContext* ctx, const char* name, const char* password) {
    bool ok = false;
    cvOnConnection(ctx, [&] { ok = cvUserSet(cvCurrentDatabase(), name, -1, password, -1, 0); });
    return ok;
}

bool cvUserDeleteLocked(CVContext* ctx, const char* name) {
    bool ok = false;
    cvOnConnection(ctx, [&] { ok = cvUserDelete(cvCurrentDatabase(), name, -1); });
    return ok;
}
