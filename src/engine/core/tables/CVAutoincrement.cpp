/*
 * Keeps a 64-bit counter in each table's map area; for a partitioned table it is a position within
 * the block of values that the database's global id selects. Plain and global allocation both
 * advance it through cvAutoincNext, while explicitly supplied values can only raise it. Changing
 * the global id restarts the partitioned counters.
 */
#include "engine/core/tables/CVAutoincrement.h"

#include "engine/core/CVErrorPost.h"

uint64_t cvAutoincValue(const CVTableDescriptor* t) {
    const uint8_t* p = t->mapArea + kCVMapAutoinc;
    return static_cast<uint64_t>(cvGet32(p)) | (static_cast<uint64_t>(cvGet32(p + 4)) << 32);
}

void cvAutoincSetValue(CVTableDescriptor* t, uint64_t value) {
    uint8_t* p = t->mapArea + kCVMapAutoinc;
    cvPut32(p, static_cast<uint32_t>(value));
    cvPut32(p + 4, static_cast<uint32_t>(value >> 32));
}

int cvAutoincNext(uint64_t* value, CVTableDescriptor* t, uint64_t increment) {
    if (cvCurrentSqlCode() < 0) {
        return 1;
    }
    const uint64_t next = cvAutoincValue(t) + increment;
    // An increment of 0 only reads the counter: the last-identity table stays, and a result of 0
    // is then no failure.
    if (increment != 0) {
        t->rows->lastIdentityTable = t->handle;
    }
    if (next == 0 && increment != 0) {
        return 1;
    }
    cvAutoincSetValue(t, next);
    *value = next;
    return 0;
}

void cvAutoincNoteValue(uint64_t value, CVTableDescriptor* t) {
    if (value > cvAutoincValue(t)) {
        cvAutoincSetValue(t, value);
    }
}

void cvAutoincNoteValueInDb(uint64_t value, uint32_t globalId, CVTableDescriptor* t) {
    if (globalId == t->rows->globalDatabaseId) {
        cvAutoincNoteValue(value, t);
    }
}

int cvGlobalAutoincNext(uint64_t* position, uint32_t* globalId, uint64_t* partition, CVTableDescriptor* t,
                        uint64_t increment) {
    const uint32_t g = t->rows->globalDatabaseId;
    const uint64_t p = t->gaPartition;
    const uint64_t current = cvAutoincValue(t);
    // Reaching P exactly is allowed: with P = 100, position 99 still advances to 100, and the next
    // step of 1 fails. The last test catches a sum that wraps past 64 bits.
    if (g == kCVGlobalIdUnset || p == 0 || current + increment > p || current + increment < current) {
        return 1;
    }
    uint64_t next = 0;
    if (cvAutoincNext(&next, t, increment) != 0) {
        return 1;
    }
    *position = next;
    *globalId = g;
    *partition = p;
    return 0;
}

bool cvGlobalAutoincNextValue(CVTableDescriptor* t, uint64_t* value) {
    uint64_t position = 0, partition = 0;
    uint32_t g = 0;
    if (cvGlobalAutoincNext(&position, &g, &partition, t, 1) != 0) {
        return false;
    }
    uint64_t base = 0;
    // With G = 2, P = 100 and position 7 the value is 207. The position has already advanced, so
    // an overflow here uses it up.
    if (__builtin_mul_overflow(static_cast<uint64_t>(g), partition, &base) ||
        __builtin_add_overflow(base, position, value)) {
        return false;
    }
    return true;
}

void cvGlobalAutoincNoteValue(uint64_t value, CVTableDescriptor* t) {
    const uint64_t p = t->gaPartition;
    if (p == 0) {
        return;
    }
    // With G = 2 and P = 100, 257 raises a lower position to 57, while 357 gives 3 and is ignored.
    const uint64_t q = value / p;
    if (q <= 0xFFFFFFFFu && q == t->rows->globalDatabaseId) {
        cvAutoincNoteValue(value % p, t);
    }
}

bool cvSetGlobalDatabaseId(CVRowStore* rows, uint32_t id) {
    if (id == rows->globalDatabaseId) {
        return true;
    }
    // Stored before memory changes, so a failed store leaves the id and counters here as they
    // were.
    if (rows->storeGlobalId && !rows->storeGlobalId(rows, id)) {
        return false;
    }
    rows->globalDatabaseId = id;
    for (CVTableDescriptor* t : rows->tables) {
        if (t && t->gaPartition != 0) {
            cvAutoincSetValue(t, 0);
        }
    }
    return true;
}

uint32_t cvGetGlobalDatabaseId(const CVRowStore* rows) {
    return rows ? rows->globalDatabaseId : kCVGlobalIdUnset;
}

uint32_t cvGlobalAutoincrementPercentUsed(const CVRowStore* rows) {
    uint32_t most = 0;
    for (const CVTableDescriptor* t : rows->tables) {
        if (!t || t->gaPartition == 0) {
            continue;
        }
        uint64_t position = cvAutoincValue(t);
        uint64_t p = t->gaPartition;
        uint32_t figure = 100;
        if (position < p) {
            // Dropping 7 bits from both barely moves the ratio and keeps them below 2^57, so 100 *
            // position fits in 64 bits.
            if (p >= 42949673ull << 32) {
                position >>= 7;
                p >>= 7;
            }
            figure = static_cast<uint32_t>(100 * position / p);
        }
        most = figure > most ? figure : most;
        if (most >= 100) {
            break;
        }
    }
    return most;
}
