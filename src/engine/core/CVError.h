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
    void ClearError() {
        sqlcode = 0;
        parmLength = 0;
        resultWords[2] = -1;
    }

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
    kCVSqlOk = 0,                // success
    kCVSqlNoRow = 100,           // no (further) row
    kCVWarnNameTruncated = 101,  // a name was cut to its maximum length
    kCVWarnWrongKind = 111,  // the statement is not of the kind the call runs (a query executed, a statement opened)
    kCVWarnSchemaLoadDeletedRows = 130,  // a schema load deleted rows that no longer fit
    kCVWarnCascadeDelete = 137,          // a delete cascaded to referencing rows
    kCVWarnNoRowFilter = 138,            // no row filter applies to the rows counted
    kCVWarnParmIgnored = 139,            // a connection parameter was ignored
    kCVWarnPageFromMirror = 143,         // a page was read from the mirror file
    kCVWarnMirrorChecksumLevel = 144,    // the mirror's checksum level differs from the database's
    kCVWarnDuplicateDownloadRow = 145,   // a download held the same row twice
    kCVWarnEventQueueFull = 146,         // a note of the engine's own events was dropped by a full queue
    kCVWarnEventNotesDiscarded = 147,    // notes were discarded when their queue was destroyed
    kCVWarnEventNoQueue = 148,           // no queue matched the notification
    kCVWarnNoSyncTables = 150,           // the synchronisation had no table to send or receive
    kCVWarnRecovered = 151,              // the database was recovered when it started
    kCVErrCannotStart = -75,             // the database server cannot start
    kCVErrOutOfMemory = -78,             // memory ran out
    kCVErrCannotOpen = -82,              // the database file cannot be opened
    kCVErrNoDatabase = -87,              // no database is running
    kCVErrParmSyntax = -95,              // a connection or start parameter string does not parse
    kCVErrDatabaseRunning = -96,         // the database is already running
    kCVErrTooManyConnections = -102,     // no connection slot is free
    kCVErrBadLogin = -103,               // the user id or password is wrong
    kCVErrConnectionNotFound = -108,     // no connection of that name
    kCVErrNameInUse = -110,              // a table of that name exists
    kCVErrIndexNameInUse = -111,         // an index of that name exists
    kCVErrPrimaryKeyAdd = -112,          // a column added to a table cannot be its primary key
    kCVErrNoMatchingKey = -113,          // the referenced table has no key matching the foreign key's columns
    kCVErrNoPrimaryKey = -118,           // the table has no primary key
    kCVErrNotPermitted = -121,           // the operation is not permitted (also: a default publication cannot change)
    kCVErrSecondPrimaryKey = -126,       // a table has one primary key only
    kCVErrIndexedColumn = -127,          // the column is used by an index
    kCVErrNoPreparedStatement = -130,    // no prepared statement of that number
    kCVErrSyntax = -131,                 // a statement does not parse
    kCVErrNotSupported = -134,           // the feature is not supported
    kCVErrNoSuchUser = -140,             // no user of that name
    kCVErrUnknownTable = -141,           // no table of that name
    kCVErrColumnNotFound = -143,         // no column of that name or number
    kCVErrAmbiguousName = -144,          // a column name fits more than one table
    kCVErrNotForeignKey = -145,          // no foreign key of that name
    kCVErrEventQueueFull = -146,         // a user's note did not fit a full queue
    kCVErrUnknownFunction = -148,        // an unknown function or function request
    kCVErrNotGrouped = -149,             // a column neither grouped nor in an aggregate
    kCVErrAggregateNotAllowed = -150,    // an aggregate where none is allowed
    kCVErrSubqueryItems = -151,          // a subquery selects more than the one item needed
    kCVErrOrderBy = -152,          // an ORDER BY item that is not allowed (a number out of range, an item not selected)
    kCVErrUnionItemCount = -153,   // the branches of a UNION select different numbers of items
    kCVErrArgumentCount = -154,    // a function called with the wrong number of arguments
    kCVErrBadHostVariable = -155,  // no host variable of that name, or a descriptor area without its tag
    kCVErrWrongKind = -156,        // a condition where a value is needed or the reverse; a length out of range
    kCVErrNotConvertible = -157,   // a value does not convert to the type wanted
    kCVErrOutOfRange = -158,       // a value is out of the range of its type
    kCVErrTooFewNames = -163,      // fewer names than needed (a load, a column list)
    kCVErrNoStatement = -170,      // no statement to run
    kCVErrResultSetOpen = -172,    // a result set of the statement is still open
    kCVErrNoCursor = -180,         // no cursor of that name or number
    kCVErrNullWithoutIndicator = -181,  // a NULL value was fetched into a host variable without indicator
    kCVErrUnknownIndex = -183,          // no index of that name
    kCVErrSubqueryRows = -186,          // a subquery used as a value gave more than one row
    kCVErrCursorNotUpdatable = -187,    // the cursor was not opened for changes or its query is not keyed
    kCVErrDuplicateKey = -193,          // a row with the same primary key exists
    kCVErrNoParentRow = -194,           // no parent row for a foreign key
    kCVErrNullNotAllowed = -195,        // NULL in a column that does not allow it
    kCVErrDuplicateIndexKey = -196,     // a row with the same key of a unique index exists
    kCVErrNoCurrentRow = -197,          // the cursor is not on a row
    kCVErrReferencedRow = -198,         // the row is referenced by a child row
    kCVErrNoTableToDelete = -199,       // the query names no table to delete from
    kCVErrUnknownOption = -200,         // an unknown database option
    kCVErrBadOptionValue = -201,        // an option value out of its range
    kCVErrValueCount = -207,            // the values are not as many as the columns
    kCVErrRowChanged = -208,            // the row changed since it was read
    kCVErrRowLocked = -210,             // the row is locked by another connection
    kCVErrCursorsActive = -214,         // open cursors prevent the change
    kCVErrIdentifierTooLong = -250,     // an identifier is longer than its maximum
    kCVErrForeignKeyNameInUse = -251,   // a foreign key of that name exists
    kCVErrUnknownPublication = -280,    // no publication of that name
    kCVErrTablePublished = -281,        // the table is in a publication
    kCVErrInterrupted = -299,           // the request was cancelled
    kCVErrInternal = -301,              // an internal error (the parameter names it)
    kCVErrStorage = -305,               // the file is damaged or failed (the parameter names the storage reason)
    kCVErrFileRead = -602,              // the file cannot be read
    kCVErrAccessRefused = -603,         // the system refused a file access (permissions, a read-only file system)
    kCVErrDatabaseFull = -604,          // the file or a row directory has no room left (a commit: rolled back)
    kCVErrUnsupportedType = -624,       // a host variable of a type the call does not take
    kCVErrDivisionByZero = -628,        // division by zero
    kCVErrBadPageSize = -644,           // the page size is not one the engine supports
    kCVErrCannotCreate = -645,          // the database file cannot be created
    kCVErrLongKey = -650,               // an index key is longer than its maximum
    kCVErrAmbiguousIndex = -678,        // more than one index fits
    kCVErrResourceLimit = -685,         // a resource limit was reached
    kCVErrParameterNumber = -689,       // no parameter of that number
    kCVErrInvalidArgument = -735,       // an argument is not valid (also: no statement was given)
    kCVErrNotInitialised = -739,        // the interface was not initialised
    kCVErrNotAvailable =
        -749,  // the operation is not available in this state (also: rows wait for upload, a long value grouped)
    kCVErrNotPlain = -760,               // the file is encrypted
    kCVErrEventUndeclared = -771,        // the event was never declared
    kCVErrServerRejected = -794,         // the server rejected the synchronisation
    kCVErrTooManyNames = -812,           // more names than values or columns
    kCVErrNotUpdatableQuery = -813,      // the query is not updatable
    kCVErrFileLocked = -816,             // the file is locked by another process
    kCVErrNoTableHandle = -817,          // no table of that handle
    kCVErrTableListedTwice = -822,       // a table is listed twice (in a profile or a publication)
    kCVErrDuplicateAlias = -830,         // two select items have the same alias
    kCVErrAliasBeforeDefinition = -831,  // an alias is used before its definition
    kCVErrRowKey = -839,                 // a row key cannot be built
    kCVErrBadKey = -840,                 // the encryption key is wrong
    kCVErrDecryptFailed = -851,          // the file does not decrypt
    kCVErrStatementState = -853,         // the statement is not in a state that allows the call
    kCVErrServerMessage = -857,          // the server reported an error in its message
    kCVErrOuterAggregate = -861,         // an aggregate mixes outer references with other columns
    kCVErrSecondDistinct = -863,         // a second DISTINCT aggregate in one block
    kCVErrProvider = -895,               // a stream provider failed
    kCVErrStatementDropped = -908,       // the statement was dropped
    kCVErrUnknownConstraint = -929,      // no constraint of that name
    kCVErrNewerFormat = -934,            // the file was written by a newer engine
    kCVErrPrimaryKeyChange = -937,       // the primary key cannot be dropped or changed (also: a second sync clause)
    kCVErrSchemaChangeRefused = -952,    // upload state unknown, or a partial download kept
    kCVErrOtherStatements = -953,        // other statements of the connection prevent the call
    kCVErrDatabaseNotFound = -954,       // no database of that name
    kCVErrConnectionNameInUse = -955,    // a connection of that name exists
    kCVErrSyncInfoInvalid = -956,        // the synchronisation information is not valid
    kCVErrInflate = -960,                // a compressed stream does not inflate
    kCVErrArticleTooLong = -973,         // a publication's table list is too long
    kCVErrCipherSetup = -984,            // the cipher of a deploy file cannot be set up
    kCVErrUnknownParm = -1002,           // an unknown connection or start parameter
    kCVErrNotDatabaseFile = -1004,       // the file is not a database file
    kCVErrFormatVersion = -1005,         // the file's format version is not supported
    kCVErrHeaderDamaged = -1006,         // the file's header is damaged
    kCVErrBadParmValue = -1053,          // a parameter value is not valid
    kCVErrSyncNotEnabled =
        -1092,  // synchronisation is not enabled, a table has no sync entry, or no notification routine is set
    kCVErrNotPiecewise = -1100,          // the value cannot be read or written in pieces
    kCVErrNoIndexForColumn = -1101,      // no index starts with the column
    kCVErrProtocolCheck = -1102,         // a synchronisation message failed its check
    kCVErrNoPartialDownload = -1103,     // no partial download to resume
    kCVErrNoRoomForUser = -1104,         // no room for another user
    kCVErrOnePublicationWanted = -1106,  // the call takes exactly one publication
    kCVErrTooManyReferences = -1107,     // a long value has too many references
    kCVErrKeyCannotChange = -1109,       // the encryption key cannot change now
    kCVErrTransactionSlotBusy = -1110,   // the system transaction slot is busy
    kCVErrNoSyncInfo = -1111,            // no synchronisation information is set
    kCVErrRecordTooLarge = -1117,        // a record is larger than a page can hold
    kCVErrRemoteIdRefused = -1118,       // the remote id cannot change now
    kCVErrRowTooLarge = -1132,           // a row is larger than its maximum
    kCVErrMirrorMismatch = -1138,        // the mirror file does not belong to the database
    kCVErrCheckTable = -1185,            // a table failed its check
    kCVErrCheckIndex = -1186,            // an index failed its check
    kCVErrUserExists = -1198,            // a user of that name exists
    kCVErrProfileNotFound = -1217,       // no synchronisation profile of that name
    kCVErrProfileExists = -1223,         // a synchronisation profile of that name exists
    kCVErrBadProfileText = -1224,        // a profile's option text does not parse
    kCVErrTooManyCursors = -1230,        // no cursor or temporary table slot is left
    kCVErrEventQueueNotFound = -1263,    // no event queue of that name
    kCVErrEventBadName = -1264,          // an invalid queue or event name
    kCVErrEventNameExists = -1265,       // a queue or event of that name exists
    kCVErrEventTimeout = -1266,          // a read timed out or was cancelled
    kCVErrEventNoParameter = -1267,      // the note has no such parameter
    kCVErrCloseSyncConnection = -1272,   // the synchronisation connection must be closed first
    kCVErrCommunication = -1305,         // the network connection failed
    kCVErrTokenTooLong = -1313,          // a token longer than its maximum
    kCVErrScriptWithoutGo = -1315,       // a script statement is not ended by "go"
    kCVErrNoSyncTablePublished = -1328,  // a publication holds a table that does not synchronise
    kCVErrBadSpatialValue = -1382,       // a spatial value in a download does not parse
    kCVErrBadSrid = -1409,               // an unknown spatial reference system
    kCVErrSridMismatch = -1444,          // spatial values of different reference systems
    kCVErrGeometryKey = -1453,           // a spatial column in a key
    kCVErrAuthFailed = -1497,            // the server refused the user's authentication
    kCVErrUnknownProperty = -1498,       // an unknown database property
    kCVErrUnknownCollation = -1506,      // an unknown collation
    kCVErrNotDeploy = -1625,             // the file is not a deploy file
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
