// The caller's engine context (laid out as an SQL communication area) and the portable error block.
//
// The engine has no message texts: an outcome is a signed SQL code (0 success, positive warning, 100 no row,
// negative error) plus up to 70 bytes of NUL-separated parameter strings. Parameter 1 starts at byte 0, each
// further one after the NUL of the previous one; the parameter length counts up to and including the NUL of
// the last parameter written. Text that does not fit is cut; the area always ends in a NUL.
//
// Everything in this header works on memory the caller owns and needs no lock. Posting an error into the
// current request is in CVErrorPost.h.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

constexpr size_t kCVParmAreaSize = 70;
constexpr int32_t kCVContextLength = 136;
constexpr uint8_t kCVNoConnectionSlot = 254;

struct CVContext;

// The error block handed across the engine interface (also what the programming interface returns).
struct CVError {
    int32_t sqlcode = 0;
    int16_t parmLength = 0;
    char parms[kCVParmAreaSize] = {};
    int32_t errorPosition = 0;

    // Fills the block from a format: code set, error position 0, one parameter per letter: "S" (const char*,
    // int length; -1 means NUL-terminated), "s" (const char*), "d" (int), "u" (unsigned); a null text gives
    // "<NULL>"; other letters add nothing. Parameters that do not fit are cut silently.
    void Build(int32_t code, const char* format, va_list args);
    void Format(int32_t code, const char* format, ...);
    // Copy sqlcode, parameter length, the 70 parameter bytes and the error position (result word 2).
    void CopyFromContext(const CVContext* ctx);
    void CopyToContext(CVContext* ctx) const;
};

// The caller's context. Every connection embeds one; it is registered with the engine before use.
struct CVContext {
    char eyeCatcher[8];  // "SQLCA   "
    int32_t length;      // 136
    int32_t sqlcode;
    int16_t parmLength;
    char parms[kCVParmAreaSize];
    uint8_t reserved[8];
    int32_t resultWords[6];  // word 2: error position; word 5 low byte: connection slot (254 none)
    uint8_t warningFlags[8];
    uint8_t state[6];

    // Clears the whole area, writes the eye-catcher and the length, sets the error position to -1.
    void Init();
    // sqlcode 0, parameter length 0, error position -1; the parameter bytes are left as they are.
    // Callable without the engine mutex.
    void ClearError();

    [[nodiscard]] int32_t ErrorPosition() const { return resultWords[2]; }
    void SetErrorPosition(int32_t position) { resultWords[2] = position; }
    uint8_t ConnectionSlot() const { return static_cast<uint8_t>(resultWords[5] & 0xFF); }
    void SetConnectionSlot(uint8_t slot) { resultWords[5] = (resultWords[5] & ~0xFF) | slot; }
};

static_assert(sizeof(CVContext) == kCVContextLength, "CVContext must keep the SQL communication area layout");

// Number of parameters of the block and their start offsets (offsets may be null, else room for
// kCVParmAreaSize entries).
size_t cvErrorParameterOffsets(const CVError* block, uint16_t* offsets);
size_t cvErrorGetParameterCount(const CVError* block);
// Copies parameter n (1-based) into buffer, cut to fit and NUL-terminated. Returns the size the whole
// parameter needs (length + 1), or 0 (buffer untouched) when n is 0 or beyond the count.
size_t cvErrorGetParameter(const CVError* block, size_t n, char* buffer, size_t size);
// Text form: "<code> (<name>)" then " %<i>:<parameter>" per parameter, cut to the buffer and NUL-terminated.
// Returns the size the whole text needs (length + 1); buffer may be null when size is 0.
size_t cvErrorGetString(const CVError* block, char* buffer, size_t size);
// The parameters of the context's error joined by ",", stopping at the first parameter that does not fit
// whole or when fewer than 2 bytes remain. Returns the length written.
size_t cvErrorParametersText(const CVContext* ctx, char* buffer, size_t size);
// Name of a code in the text form: "OK", "WARNING", a few named errors, otherwise "ERROR".
const char* cvErrorCodeName(int32_t code);

// SQL codes of the engine: one list, one name per value (0 success, positive warning, 100 no row,
// negative error). Codes are what callers and stored error texts see: never renumber one.
enum CVSqlCode : int32_t {
    kCVSqlOk = 0,
    kCVSqlNoRow = 100,
    kCVWarnNameTruncated = 101,  // a name was cut to its maximum length
    kCVWarnSchemaLoadDeletedRows = 130,  // a schema load deleted rows that no longer fit
    kCVWarnCascadeDelete = 137,  // a delete cascaded to referencing rows
    kCVWarnNoRowFilter = 138,  // no row filter applies to the rows counted
    kCVWarnParmIgnored = 139,
    kCVWarnPageFromMirror = 143,
    kCVWarnMirrorChecksumLevel = 144,
    kCVWarnEventQueueFull = 146,  // a note of the engine's own events was dropped by a full queue
    kCVWarnEventNotesDiscarded = 147,  // notes were discarded when their queue was destroyed
    kCVWarnEventNoQueue = 148,  // no queue matched the notification
    kCVErrOutOfMemory = -78,
    kCVErrCannotOpen = -82,
    kCVErrNoDatabase = -87,
    kCVErrParmSyntax = -95,
    kCVErrDatabaseRunning = -96,
    kCVErrTooManyConnections = -102,
    kCVErrBadLogin = -103,
    kCVErrConnectionNotFound = -108,
    kCVErrNotPermitted = -121,
    kCVErrIndexedColumn = -127,  // the column is used by an index
    kCVErrNoSuchUser = -140,
    kCVErrColumnNotFound = -143,  // no column of that name or number
    kCVErrEventQueueFull = -146,  // a user's note did not fit a full queue
    kCVErrNotConvertible = -157,
    kCVErrOutOfRange = -158,
    kCVErrNoParentRow = -194,  // no parent row for a foreign key
    kCVErrReferencedRow = -198,  // the row is referenced by a child row
    kCVErrRowLocked = -210,
    kCVErrCursorsActive = -214,  // open cursors prevent the change
    kCVErrIdentifierTooLong = -250,
    kCVErrInterrupted = -299,
    kCVErrInternal = -301,
    kCVErrStorage = -305,
    kCVErrFileRead = -602,
    kCVErrFileTooLarge = -604,
    kCVErrDivisionByZero = -628,  // division by zero
    kCVErrBadPageSize = -644,
    kCVErrCannotCreate = -645,
    kCVErrResourceLimit = -685,
    kCVErrInvalidArgument = -735,
    kCVErrNotAvailable = -749,
    kCVErrNotPlain = -760,
    kCVErrEventUndeclared = -771,  // the event was never declared
    kCVErrFileLocked = -816,
    kCVErrRowKey = -839,
    kCVErrBadKey = -840,
    kCVErrDecryptFailed = -851,
    kCVErrProvider = -895,
    kCVErrNewerFormat = -934,
    kCVErrPrimaryKeyChange = -937,  // the primary key cannot be dropped or changed
    kCVErrSchemaChangeRefused = -952,  // upload state unknown, or a partial download kept
    kCVErrDatabaseNotFound = -954,
    kCVErrConnectionNameInUse = -955,
    kCVErrSyncInfoInvalid = -956,
    kCVErrInflate = -960,  // a compressed stream does not inflate
    kCVErrCipherSetup = -984,  // the cipher of a deploy file cannot be set up
    kCVErrUnknownParm = -1002,
    kCVErrNotDatabaseFile = -1004,
    kCVErrFormatVersion = -1005,
    kCVErrHeaderDamaged = -1006,
    kCVErrBadParmValue = -1053,
    kCVErrNoRoomForUser = -1104,
    kCVErrTooManyReferences = -1107,  // a long value has too many references
    kCVErrKeyCannotChange = -1109,
    kCVErrTransactionSlotBusy = -1110,
    kCVErrRecordTooLarge = -1117,
    kCVErrMirrorMismatch = -1138,
    kCVErrCheckTable = -1185,
    kCVErrCheckIndex = -1186,
    kCVErrUserExists = -1198,
    kCVErrEventQueueNotFound = -1263,  // no event queue of that name
    kCVErrEventBadName = -1264,  // an invalid queue or event name
    kCVErrEventNameExists = -1265,  // a queue or event of that name exists
    kCVErrEventTimeout = -1266,  // a read timed out or was cancelled
    kCVErrEventNoParameter = -1267,  // the note has no such parameter
    kCVErrCloseSyncConnection = -1272,
    kCVErrCommunication = -1305,
    kCVErrSridMismatch = -1444,  // spatial values of different reference systems
    kCVErrUnknownCollation = -1506,
    kCVErrNotDeploy = -1625,  // the file is not a deploy file
};

// Reasons of -305 (kCVErrStorage): the error's parameter is the reason + kCVStorageReasonBase. Stored check
// reports and callers match these numbers: never renumber one.
constexpr int kCVStorageReasonBase = 200000;
// The parameter of -301 (kCVErrInternal) is the internal code + kCVInternalReasonBase.
constexpr int kCVInternalReasonBase = 100000;
enum CVInternalCode : int {
    kCVInternalTooManyPins = 3,         // a cache frame's pin count would overflow
    kCVInternalWritePinned = 4,         // a page write-pinned by another pin was marked dirty
    kCVInternalRecordSlotPinned = 8,    // a record-page slot's pins would overflow, or a pinned slot was reused
};
enum CVStorageReason : int {
    kCVStorageOk = 0,
    kCVStoragePageCrc = 6,          // a page fails its CRC or does not decrypt
    kCVStorageMapPageCrc = 7,       // a page-map page fails its CRC
    kCVStoragePageCheckWord = 9,    // a page without CRC has a non-zero check word (or names another page)
    kCVStorageMapEntry = 10,        // a page-map entry names no page, a page twice or a page outside the file
    kCVStorageMapCounters = 11,     // the header's page counters disagree with the map or the file
    kCVStorageRecordDamaged = 12,   // a record, its page, its directory or its chain is damaged
    kCVStorageSlotOutside = 13,     // a directory slot starts outside the page
    kCVStorageSlotOrder = 14,       // directory slots start out of order
    kCVStorageSlotOverlap = 15,     // a record overlaps the directory
    kCVStorageSlotFreed = 16,       // the record's slot was freed
    kCVStoragePageNumber = 17,      // a page holds another page's number
    kCVStorageRead = 19,            // a read failed or came back short
    kCVStorageWrite = 20,           // a write failed
    kCVStorageFlush = 21,           // a flush to storage failed
    kCVStorageExtend = 22,          // the file could not be extended
    kCVStorageTruncate = 23,        // the file could not be cut to its recorded size
    kCVStorageStat = 24,            // the file's size could not be read
    kCVStorageFileFull = 25,        // no logical page is left
    kCVStorageRekeyCipher = 26,     // the new key's cipher could not be set up
    kCVStorageRekeyPage = 27,       // a page did not read back under the old key while re-encrypting
    kCVStorageRowImage = 30,        // a row image is damaged
    kCVStorageRowDirectory = 31,    // the row directory is damaged
    kCVStorageIndex = 32,           // an index page is damaged
};
