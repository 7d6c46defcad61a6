// Cursors of a connection, temporary-table ids and temporary long values.
//
// A cursor is the record a statement or table cursor keeps on a database: an id unique among its
// connection's cursors (at most 64 per connection), flags that the row-change marks set, and a
// remembered position that lets relative moves be shortened. Temporary long values are registered under
// their owner (a cursor id or a temporary-table id) and freed when it goes; they never survive a restart.
//
// Engine mutex held; the current database and connection of the request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/db/CVDatabase.h"

constexpr uint8_t kCVCursorNoRow = 0x01;
constexpr uint8_t kCVCursorMoved = 0x02;
constexpr uint8_t kCVCursorPositionInvalid = 0x04;
constexpr uint8_t kCVCursorKeepNoRow = 0x08;
constexpr uint8_t kCVCursorStepBack = 0x10;
constexpr uint8_t kCVCursorRowChanged = 0x20;
constexpr uint16_t kCVMaxCursorId = 61438;
constexpr int kCVMaxCursorsPerConnection = 64;

// Bitmaps stored from the end: the last byte's lowest bit is bit 1.
// Sets the first clear bit from the end and returns its number (1-based); 0 when all are set.
unsigned cvBitmapAllocFromEnd(uint8_t* bitmap, size_t size);
void cvBitmapClearFromEnd(uint8_t* bitmap, size_t size, unsigned n);

struct CVCursor {
    CVCursor* next = nullptr;
    uint32_t connectionSlot = 0;
    std::string name;
    uint16_t id = 0;
    uint8_t flags = kCVCursorNoRow;
    uint8_t direction = 1;  // 1 forward, 255 backward
    uint32_t count = 0;
    std::vector<uint8_t> state;  // run-time state of the plan operators
    // The statement whose plan runs on this cursor (its result area is `state` meanwhile), and the first
    // three operators opened on it.
    struct CVStatement* statement = nullptr;
    class CVRowSource* openSources[3] = {};

    // Picks the id, links the cursor first in the database's list; null with -1230 at 64 cursors.
    static CVCursor* Create(size_t stateSize, uint8_t connectionSlot);
    // Frees the temporary long values of the cursor, unlinks and frees it.
    void Destroy();
    // Ends the statement, destroys the cursor, warning 100 when not found.
    void Close(bool found);
    void SetNoRow() { flags |= kCVCursorNoRow; }
    void SetFound(bool found);
    // -197 when there is no current row (unless kCVCursorKeepNoRow).
    bool CheckCurrentRow() const;
    void SetName(const char* text) { name = text ? std::string(text).substr(0, 31) : std::string(); }

    void ResetSkipCache(int dir);
    void AdjustSkipCache(int dir, uint32_t n);
    // Shortens a relative move of *n rows in *dir by the remembered count; false when it cannot.
    bool UseSkipCache(uint32_t* n, int* dir);
};

// Cursor on the current connection (null when it is not usable or at the limit).
CVCursor* cvCursorCreate(size_t stateSize);
// Destroys every cursor of a connection slot on db.
void cvDestroyConnectionCursors(CVDatabase* db, uint8_t connectionSlot);
size_t cvCursorCount(CVDatabase* db, uint8_t connectionSlot);

// Temporary-table ids of the current connection: 0xF000 + 64 x slot + n, n = 1..64.
uint16_t cvTempTableIdAlloc();
void cvTempTableIdFree(uint16_t id);

// Temporary long values (first record id, object handle, temporary owner).
void cvTempPageMapAdd(CVDatabase* db, uint32_t firstRecord, uint16_t owner, uint16_t objectHandle);
void cvTempPageMapReleaseOwner(CVDatabase* db, uint16_t owner);
void cvTempPageMapReleaseAll(CVDatabase* db);
// Removes the value's entry (a row takes the value over); false when it is not registered.
bool cvTempPageMapFind(CVDatabase* db, uint32_t firstRecord);
size_t cvTempPageMapCount(CVDatabase* db);

// Segment-2 tables: registers a finished descriptor under 32768 + slot (65535 when all 32 are used).
uint16_t cvDbAddTempTable(CVDatabase* db, std::unique_ptr<CVTableDescriptor> table);
void cvDbReleaseTable(CVDatabase* db, uint16_t handle);
// Storage reuse of temporary tables: a released temporary table leaves its emptied first index (header record
// and root page) in the first free of four reuse slots; cvDbAddTempTable gives it to the next temporary table
// whose first index has the same prefix size (flag kCVIndexReused), which then creates only what is missing.
// False with the error posted when the kept root cannot be rewritten.
bool cvDbReuseTempStorage(CVDatabase* db, CVTableDescriptor* table);
// Frees what the reuse slots still hold (at close; nothing is freed on a failed database).
void cvDbFreeTempStorageReuse(CVDatabase* db);
