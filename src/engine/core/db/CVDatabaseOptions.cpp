// Database properties by name, SET OPTION and the engine-information function.
#include <strings.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCatalog.h"
#include "engine/core/db/CVConnection.h"
#include "engine/core/db/CVProperty.h"
#include "engine/core/tables/CVRowDirectory.h"

namespace {

// A property's number is its index here plus one: "PageSize" at index 15 is number 16 and is
// answered by case 16 of cvDbPropertyValue. An entry inserted in the middle would move the later
// names away from their cases, so a new name belongs at the end, with the bound of 27 in
// cvFindDbPropertyName raised to match.
const char* const kPropertyNames[27] = {"date_format",
                                        "date_order",
                                        "nearest_century",
                                        "precision",
                                        "scale",
                                        "time_format",
                                        "timestamp_format",
                                        "timestamp_increment",
                                        "Name",
                                        "File",
                                        "Encryption",
                                        "global_database_id",
                                        "qz_remote_id",
                                        "CharSet",
                                        "Collation",
                                        "PageSize",
                                        "CaseSensitive",
                                        "ConnCount",
                                        "MaxHashSize",
                                        "ChecksumLevel",
                                        "CheckpointCount",
                                        "commit_flush_timeout",
                                        "commit_flush_count",
                                        "isolation_level",
                                        "timestamp_with_time_zone_format",
                                        "cache_allocation",
                                        "DatabaseFileVersion"};

// Options have a numbering of their own, again index plus one: commit_flush_timeout is option 3
// here but property 22 above. cvDbSetOption switches on these positions and also takes the name
// for its error texts from here.
const char* const kOptionNames[6] = {"global_database_id", "qz_remote_id",    "commit_flush_timeout",
                                     "commit_flush_count", "isolation_level", "cache_allocation"};

const char* const kEncryptionNames[5] = {"None", "Simple", "AES", "AES_FIPS", "Custom"};

// Cuts text to what fits and always ends it with a zero byte: ten characters into a buffer of 4
// leave the first three.
void putText(char* buffer, size_t size, const std::string& text) {
    // With size 0 there is no room even for the terminator, and size - 1 below would wrap to a
    // huge count.
    if (size == 0) {
        return;
    }
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

// Here a need not be zero-terminated, but b must be. Comparing the lengths first keeps a prefix
// from matching, so "scal" does not find "scale".
bool nameEquals(const char* a, size_t length, const char* b) {
    return std::strlen(b) == length && strncasecmp(a, b, length) == 0;
}

// The value-conversion rules for an unsigned 32-bit number: blanks around, an optional "+".
bool parseUnsigned(const std::string& text, uint32_t* out) {
    size_t i = 0;
    // The cast matters: the ctype functions are undefined for negative char values, which bytes
    // above 127 can be.
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    if (i < text.size() && text[i] == '+') {
        ++i;
    }
    // 64 bits wide so that one more digit cannot wrap before the range check: 4294967295 is
    // accepted, while 4294967296 is still held exactly and refused.
    uint64_t v = 0;
    size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        v = v * 10 + static_cast<uint64_t>(text[i] - '0');
        if (v > 0xFFFFFFFFull) {
            return false;
        }
        ++i;
        ++digits;
    }
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    // Refuses text without a digit ("", "+") and anything left over ("12x", "1 2", "-1"). The
    // caller's number is written only on success.
    if (digits == 0 || i != text.size()) {
        return false;
    }
    *out = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

// Maps percent onto the range from minFrames to maxFrames and moves the cache to the nearest whole
// chunk count. With 100 to 1100 frames and 64 frames per chunk, 25 percent gives 350 frames, and
// (350 + 32) / 64 makes 5 chunks.
void cvDbResizePageCache(CVStore* store, uint32_t percent) {
    CVPageCache& cache = store->cache;
    CVCacheBudget& budget = store->budget;
    CVCacheClient& page = budget.clients[kCVPageCacheClient];
    // The divisions below need a chunk size, and the growing loop needs the registered client's
    // take callback.
    if (cache.framesPerChunk == 0 || !page.registered) {
        return;
    }
    percent = std::min<uint32_t>(percent, 100);
    const uint64_t span = cache.maxFrames - cache.minFrames;
    const uint64_t frames = cache.minFrames + (span * percent + 50) / 100;
    // The cache grows and shrinks by whole chunks of the budget; it always keeps one.
    const uint64_t chunks = std::clamp<uint64_t>((frames + cache.framesPerChunk / 2) / cache.framesPerChunk, 1,
                                                 cache.maxFrames / cache.framesPerChunk);
    // One acquire may grant fewer chunks than asked for, so the loop asks again for the rest until
    // the target is met or nothing more is granted.
    while (cache.chunks.size() < chunks) {
        // New chunks while memory lasts, else chunks the row cache gives way.
        uint32_t count = static_cast<uint32_t>(chunks - cache.chunks.size());
        void** got = cvCacheBudgetAcquire(&budget, kCVPageCacheClient, &count);
        if (!got || count == 0) {
            break;
        }
        // The callbacks run over a copy, so the walk does not depend on the returned array staying
        // unchanged meanwhile.
        std::vector<void*> taken(got, got + count);
        for (void* chunk : taken) {
            page.take(chunk, page.context);
        }
    }
    if (cache.chunks.size() > chunks) {
        // Only the page cache gives back: the row cache is left out of the walk for this one call.
        CVCacheClient& row = budget.clients[kCVRowCacheClient];
        const bool rowRegistered = row.registered;
        row.registered = false;
        // The target counts the chunks of the whole budget, so only the surplus is taken off: with
        // 40 chunks in the budget, and 12 in the page cache where 9 are wanted, it becomes 37.
        cvCacheBudgetSetTarget(&budget, budget.chunkCount - static_cast<uint32_t>(cache.chunks.size() - chunks));
        // Puts back the saved value instead of true, so that a row cache that was not registered
        // stays that way.
        row.registered = rowRegistered;
    }
}

// Matches without regard to case and gives a number from 1 to 27 for cvDbPropertyValue. On failure
// the number is not written and the error carries the name with its length.
bool cvFindDbPropertyName(CVDatabase*, const char* name, size_t length, int* number) {
    for (int i = 0; i < 27; ++i) {
        if (nameEquals(name, length, kPropertyNames[i])) {
            *number = i + 1;
            return true;
        }
    }
    cvSetErrorCounted(kCVErrUnknownProperty, name, static_cast<int>(length));
    return false;
}

// Writes the property as text, cut to the buffer by putText. When it returns false the buffer is
// untouched. Several cases fall back to a field of db or to 0 while no store is attached.
bool cvDbPropertyValue(CVDatabase* db, int number, char* buffer, size_t size) {
    CVStore* store = db->store.get();
    switch (number) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
            // Numbers 1 to 7 use slots 0 to 6. Number 8 is kept as an integer, so slot 7 serves
            // number 25 instead.
            putText(buffer, size, db->creationTexts[number - 1]);
            return true;
        case 25:
            putText(buffer, size, db->creationTexts[7]);
            return true;
        case 8:
            putText(buffer, size, std::to_string(db->timestampIncrement));
            return true;
        case 9:
            putText(buffer, size, db->name);
            return true;
        case 10:
            putText(buffer, size, store ? store->paths[kCVMainFile] : db->filePath);
            return true;
        case 11:
            // A kind of 5 or more is reported as "Custom" rather than read past the table.
            putText(buffer, size, kEncryptionNames[db->encryptionKind < 5 ? db->encryptionKind : 4]);
            return true;
        case 12:
            putText(buffer, size, std::to_string(db->globalDatabaseId));
            return true;
        case 13: {
            char text[130];
            if (!cvPropertyGetText(kCVPropRemoteId, kCVCategoryOpt, text, sizeof text)) {
                return false;
            }
            putText(buffer, size, text);
            return true;
        }
        case 14:
            putText(buffer, size, db->utf8 ? "UTF8" : db->collationName);
            return true;
        case 15:
            putText(buffer, size, db->collationName);
            return true;
        case 16:
            putText(buffer, size, std::to_string(store ? store->pageSize : 0));
            return true;
        case 17:
            putText(buffer, size, db->caseSensitive ? "ON" : "OFF");
            return true;
        case 18:
            putText(buffer, size, std::to_string(cvCountConnectionsOn(db)));
            return true;
        case 19:
            putText(buffer, size, std::to_string(db->maxHashSize));
            return true;
        case 20:
            putText(buffer, size, std::to_string(store ? store->checksumLevel : 0));
            return true;
        case 21:
            putText(buffer, size, std::to_string(store ? cvGet32(cvStoreHeader(store) + kCVHdrCheckpoints) : 0));
            return true;
        case 22:
            putText(buffer, size, std::to_string(db->commitFlushTimeout));
            return true;
        case 23:
            putText(buffer, size, std::to_string(db->commitFlushCount));
            return true;
        case 24: {
            const CVTransactionEntry* tx = cvCurrentTransactionEntry();
            // Either flag makes the level read_uncommitted; without a transaction entry the answer
            // is read_committed.
            const bool ru = tx && (tx->flags & (kCVTxReadUncommitted | kCVTxReadUncommittedNow));
            putText(buffer, size, ru ? "read_uncommitted" : "read_committed");
            return true;
        }
        case 26: {
            const uint64_t minimum = store ? store->cache.minFrames : 0;
            const uint64_t maximum = store ? store->cache.maxFrames : 0;
            const uint64_t current = store ? store->cache.frames : 0;
            // Equal limits, which include the case of no store, give 100 and avoid dividing by
            // zero. The figure comes from the frames in use, not from the percentage that was set:
            // limits of 100 and 1100 with 320 frames report 22, even if 25 was asked for.
            const uint64_t percent =
                maximum == minimum ? 100 : (100 * (current - minimum) + (maximum - minimum) / 2) / (maximum - minimum);
            putText(buffer, size, std::to_string(percent));
            return true;
        }
        case 27: {
            if (!store) {
                return false;
            }
            const uint8_t* h = cvStoreHeader(store);
            char text[128];
            // The engine version is packed as 4, 4, 8 and 16 bits and printed in decimal after the
            // "v", while the fields before it are hexadecimal: 0x12030405 prints as v1.2.3.1029.
            const uint32_t v = cvGet32(h + kCVHdrEngineVersion);
            // The format's minor version: the in-use mark of an open file is no version of its own.
            const uint16_t minor = cvGet16(h + kCVHdrMinor) == kCVFormatMinorInUse ? 0 : cvGet16(h + kCVHdrMinor);
            std::snprintf(text, sizeof text, "%x,%x %x %x %x %x v%d.%d.%d.%d", cvGet16(h + kCVHdrVersion),
                          minor, cvGet32(h + kCVHdrDbId), cvGet32(h + 40), cvGet32(h + kCVHdrFlags),
                          cvGet32(h + 48), (v >> 28) & 0xF, (v >> 24) & 0xF, (v >> 16) & 0xFF, v & 0xFFFF);
            putText(buffer, size, text);
            return true;
        }
        default:
            cvSetErrorInt(kCVErrUnknownProperty, number);
            return false;
    }
}

// Gives the option number, 1 to 6, that cvDbSetOption expects; a property that is missing from
// kOptionNames is refused here.
bool cvFindSettableOption(CVDatabase*, const char* name, size_t length, int* option) {
    for (int i = 0; i < 6; ++i) {
        if (nameEquals(name, length, kOptionNames[i])) {
            *option = i + 1;
            return true;
        }
    }
    cvSetErrorCounted(kCVErrUnknownOption, name, static_cast<int>(length));
    return false;
}

// Stores the id but does not commit; cvDbSetOption does that once no error is posted.
void cvDbSetRemoteId(CVDatabase* db, const char* text, size_t length) {
    if (db->uploadUnknown) {
        cvSetError(kCVErrRemoteIdRefused);
        return;
    }
    cvPropertySetText(kCVPropRemoteId, kCVCategoryOpt, text, std::min<size_t>(length, 128));
    char stored[130] = {};
    // Reads the text back so that the header receives what the property store holds, cut to 128
    // bytes. The header is written only if its flags already mark a remote id.
    if (cvPropertyGetText(kCVPropRemoteId, kCVCategoryOpt, stored, sizeof stored) &&
        (cvGet32(cvStoreHeader(db->store.get()) + kCVHdrFlags) & kCVDbFlagRemoteId)) {
        cvHeaderSetRemoteId(cvStoreHeader(db->store.get()), stored);
    }
}

void cvDbSetOption(CVDatabase* db, int option, const char* value, size_t length) {
    if (option <= 0 || option > 6) {
        cvSetErrorInt(kCVErrUnknownOption, option);
        return;
    }
    const char* name = kOptionNames[option - 1];
    // A length of 0xFFFF or more means that value is zero-terminated and must be measured.
    if (value && length >= 0xFFFF) {
        length = std::strlen(value);
    }
    // A null value becomes empty text. Numeric options refuse null, option 2 passes the empty id
    // on, and option 5 refuses it because it names no level.
    const std::string text = value ? std::string(value, length) : std::string();
    uint32_t number = 0;
    const bool numeric = option == 1 || option == 3 || option == 4 || option == 6;
    if (numeric && (!value || !parseUnsigned(text, &number))) {
        cvSetErrorText(kCVErrBadOptionValue, name);
        return;
    }
    switch (option) {
        case 1:
            // Setting the id that is already in force neither writes nor commits.
            if (number != db->globalDatabaseId) {
                if (!cvDbSetGlobalDatabaseId(db, number) || cvCurrentSqlCode() < 0) {
                    return;
                }
                cvCommit();
            }
            return;
        case 2:
            cvDbSetRemoteId(db, text.c_str(), text.size());
            if (cvCurrentSqlCode() >= 0) {
                cvCommit();
            }
            return;
        case 3:
            db->commitFlushTimeout = number;
            return;
        case 4:
            // Checked before narrowing to 16 bits, where 65536 would otherwise become 0; the
            // highest accepted count is 32767.
            if (number >= 32768) {
                cvSetErrorText(kCVErrBadOptionValue, name);
                return;
            }
            db->commitFlushCount = static_cast<uint16_t>(number);
            return;
        case 5: {
            CVTransactionEntry* tx = cvCurrentTransactionEntry();
            if (nameEquals(text.c_str(), text.size(), "read_committed")) {
                if (tx) {
                    // Clears just this flag; kCVTxReadUncommittedNow, if set, still makes property
                    // 24 report read_uncommitted.
                    tx->flags &= static_cast<uint8_t>(~kCVTxReadUncommitted);
                }
            } else if (nameEquals(text.c_str(), text.size(), "read_uncommitted")) {
                if (tx) {
                    tx->flags |= kCVTxReadUncommitted;
                }
            } else {
                cvSetErrorText(kCVErrBadOptionValue, name);
            }
            return;
        }
        case 6: {
            if (number > 100) {
                cvSetErrorText(kCVErrBadOptionValue, name);
                return;
            }
            // The percentage is kept even when no store is attached; the cache itself is resized
            // only when there is one.
            db->cacheAllocation = static_cast<int>(number);
            if (db->store) {
                cvDbResizePageCache(db->store.get(), number);
            }
            return;
        }
    }
}

void qkfunc(const char* request, const char* argument, char* result, size_t size) {
    // The answer stays "?" unless a branch replaces it, as when rowcount has no current database
    // or finds no such table.
    putText(result, size, "?");
    CVDatabase* db = cvCurrentDatabase();
    if (strcasecmp(request, "ver") == 0) {
        putText(result, size, "16.0.0.2087");
    } else if (strcasecmp(request, "upload_unknown") == 0) {
        putText(result, size, db && db->uploadUnknown ? "1" : "0");
    } else if (strcasecmp(request, "unittest") == 0) {
    } else if (strcasecmp(request, "rowcount") == 0) {
        if (!db) {
            return;
        }
        const uint16_t h = cvFindTableByCName(db, argument ? argument : "");
        CVTableDescriptor* t = cvLookupTable(db, h);
        if (!t) {
            return;
        }
        uint32_t live = 0, all = 0;
        CVRowDirCursor c;
        if (cvRowDirOpen(t, &c, false)) {
            uint32_t rowId = 0, address = 0;
            uint16_t state = 0;
            while (cvRowDirNext(&c, &rowId, &address, &state)) {
                ++all;
                // Rows whose state carries a delete mark above its low four bits count in the
                // total but not as live, so five entries with two marked give "3,5".
                if (((state >> 4) & kCVRowDeleteMask) == 0) {
                    ++live;
                }
            }
            cvRowDirRelease(&c);
        }
        putText(result, size, std::to_string(live) + "," + std::to_string(all));
    } else {
        cvSetErrorText(kCVErrUnknownFunction, request);
    }
}
