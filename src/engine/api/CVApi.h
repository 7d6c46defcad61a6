// The engine's programming interface: the entry points (CVDatabaseManager), connections, prepared statements,
// result-set schemas and result sets. Nothing here throws: every operation returns a result and leaves its
// outcome in the connection's engine context (GetLastError copies it out). A connection and its children are
// used by one thread at a time; different connections may run on different threads at once (every engine
// entry holds the engine-wide mutex).
//
// Ownership: the connection owns every object it hands out. Close (and Release) destroys the object it is
// called on: the caller's pointer is invalid afterwards, and an object must not be closed twice. The
// connection's Close closes every child still open, so a child closed after its connection is an error.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/CVError.h"
#include "engine/core/values/CVValueTypes.h"

// API value types.
enum CVValueType : int {
    kCVValueInt32 = 1,
    kCVValueUInt32 = 2,
    kCVValueInt16 = 3,
    kCVValueUInt16 = 4,
    kCVValueInt64 = 5,
    kCVValueUInt64 = 6,
    kCVValueTinyint = 7,
    kCVValueBit = 8,
    kCVValueDouble = 9,
    kCVValueFloat = 10,
    kCVValueBinary = 11,
    kCVValueDateTime = 12,
    kCVValueText = 13,
    kCVValueText2 = 14,
};
// Engine data type -> API value type and SQL type code (0 for types not in the table).
int cvApiValueType(uint8_t engineType);
int cvApiSqlTypeCode(uint8_t engineType);

// The offset of a piecewise read that continues where the previous read of the same column stopped.
constexpr uint32_t kCVContinueRead = 0xFFFFFFFFu;

class CVConnection;
class CVResultSet;
class CVTableSchema;
struct CVSyncInfo;
struct CVSyncResult;

// Secondary base of every object a connection hands out.
class CVConnectionChild {
  public:
    virtual ~CVConnectionChild() = default;
    // Called by the connection's Close for each child still open: closes and destroys the child, which
    // unlinks itself from owningList.
    virtual void CloseChild() = 0;
    CVConnectionChild* nextChild = nullptr;
    CVConnectionChild** owningList = nullptr;
};

// The columns of a result set or of a prepared statement's select list (1-based; a number outside 1 to the
// column count gives -143 with the number).
class CVResultSetSchema {
  public:
    virtual ~CVResultSetSchema() = default;
    virtual CVConnection* GetConnection() = 0;
    virtual uint16_t GetColumnCount() = 0;
    // 1-based number of the named column (without regard to case); 0 with -143 when unknown.
    virtual uint16_t GetColumnIndex(const char* name) = 0;
    // The column's name in the connection's text buffer (valid until the next text-returning call), or null.
    // Kinds: 0 correlation name "." column name, 1 display name, 2 base table, 3 base column, 4 owner-qualified
    // table "." column, 5 base table "." base column; any other kind gives null.
    virtual const char* GetColumnName(uint16_t column, int kind) = 0;
    const char* GetColumnName(uint16_t column) { return GetColumnName(column, 1); }
    virtual int GetColumnType(uint16_t column) = 0;
    virtual int GetColumnSqlTypeCode(uint16_t column) = 0;
    // The declared length of binary, varchar and st_geometry columns; else -624 and 0.
    virtual uint32_t GetColumnSize(uint16_t column) = 0;
    // Numeric columns only (else -624 and 0).
    virtual uint32_t GetColumnPrecision(uint16_t column) = 0;
    virtual uint32_t GetColumnScale(uint16_t column) = 0;
    // True when the select item is named by the query itself (an alias); false for table columns.
    virtual bool HasAlias(uint16_t column) = 0;
};

// The interface's cursor: the result of a prepared query, a catalog query, or a table cursor opened by name.
// Navigation returns true on a row; a move that finds none returns false with warning 100. Getters return
// 0, false or an empty text on error (the context tells an error from a null value). Long values can be read
// in parts (offset kCVContinueRead continues) and written in parts; a value written in parts is complete once
// the cursor next moves, changes or closes.
class CVResultSet {
  public:
    virtual ~CVResultSet() = default;
    // Closes the cursor, drops the statement when the result set owns it (or tells the prepared statement it
    // came from), and destroys the object.
    virtual void Close() = 0;
    virtual CVConnection* GetConnection() = 0;
    virtual CVResultSetSchema* GetResultSetSchema() = 0;
    // Moves: true on a row, also when a warning came with it (e.g. 143, a page read from the mirror copy), which
    // GetLastError then holds; false at the end of the rows (100) or on an error. BeforeFirst and AfterLast are
    // true unless an error is set.
    virtual bool Next() = 0;
    virtual bool Previous() = 0;
    virtual bool BeforeFirst() = 0;
    virtual bool First() = 0;
    virtual bool Last() = 0;
    virtual bool AfterLast() = 0;
    virtual bool Relative(int32_t offset) = 0;
    // 1 on a row, 2 before the first, 3 after the last, 4 closed; -1 when it cannot be read.
    virtual int16_t GetState() = 0;
    // Number of rows, counting stops at the threshold (0: all); the cursor stays where it was.
    virtual uint32_t GetRowCount(uint32_t threshold) = 0;
    // Query cursors in update mode and table cursors: write the values set to the current row.
    virtual bool UpdateBegin() = 0;
    virtual bool Update() = 0;
    virtual bool Delete() = 0;
    virtual bool DeleteFromNamedTable(const char* table) = 0;
    virtual bool IsNull(uint16_t column) = 0;
    virtual bool IsNullByName(const char* name) = 0;
    virtual int32_t GetInt(uint16_t column) = 0;
    virtual int32_t GetIntByName(const char* name) = 0;
    // Value types 1-8; -624 and 0 for others.
    virtual int64_t GetIntegerOfType(uint16_t column, int valueType) = 0;
    virtual int64_t GetIntegerOfTypeByName(const char* name, int valueType) = 0;
    virtual float GetFloat(uint16_t column) = 0;
    virtual float GetFloatByName(const char* name) = 0;
    virtual double GetDouble(uint16_t column) = 0;
    virtual double GetDoubleByName(const char* name) = 0;
    // A null value leaves the record cleared and returns true.
    virtual bool GetDateTime(uint16_t column, CVDateParts* parts) = 0;
    virtual bool GetDateTimeByName(const char* name, CVDateParts* parts) = 0;
    // 16 bytes in the order they were set with SetGuid; 16 zero bytes for null.
    virtual bool GetGuid(uint16_t column, uint8_t* guid) = 0;
    virtual bool GetGuidByName(const char* name, uint8_t* guid) = 0;
    // NUL-terminated text cut to size - 1 bytes; an empty text for null.
    virtual bool GetString(uint16_t column, char* buffer, uint32_t size) = 0;
    virtual bool GetStringByName(const char* name, char* buffer, uint32_t size) = 0;
    // Binary value as a u16 length and at most size bytes.
    virtual bool GetBinary(uint16_t column, uint8_t* buffer, uint32_t size) = 0;
    virtual bool GetBinaryByName(const char* name, uint8_t* buffer, uint32_t size) = 0;
    // Up to size - 1 bytes from offset and a NUL; the count read. A null buffer returns the length remaining
    // from the current position.
    virtual uint32_t ReadTextPart(uint16_t column, char* buffer, uint32_t size, uint32_t offset) = 0;
    virtual uint32_t ReadTextPartByName(const char* name, char* buffer, uint32_t size, uint32_t offset) = 0;
    // The same in 16-bit characters (size and offset count them).
    virtual uint32_t ReadWideTextPart(uint16_t column, uint16_t* buffer, uint32_t size, uint32_t offset) = 0;
    // Up to size bytes from offset, no terminator.
    virtual uint32_t ReadBytePart(uint16_t column, uint8_t* buffer, uint32_t size, uint32_t offset) = 0;
    virtual uint32_t ReadBytePartByName(const char* name, uint8_t* buffer, uint32_t size, uint32_t offset) = 0;
    // Length of the value as text / in bytes (0 for null; 16 for a uniqueidentifier column).
    virtual uint32_t GetStringLength(uint16_t column) = 0;
    virtual uint32_t GetStringLengthByName(const char* name) = 0;
    virtual uint32_t GetBinaryLength(uint16_t column) = 0;
    virtual uint32_t GetBinaryLengthByName(const char* name) = 0;

    // Setters: on a table cursor they fill the row buffer (for Insert, Update, the lookups and finds); on a
    // query cursor they need update mode.
    virtual bool SetNull(uint16_t column) = 0;
    virtual bool SetNullByName(const char* name) = 0;
    virtual bool SetDefault(uint16_t column) = 0;
    virtual bool SetDefaultByName(const char* name) = 0;
    virtual bool SetInt(uint16_t column, int32_t value) = 0;
    virtual bool SetIntByName(const char* name, int32_t value) = 0;
    virtual bool SetIntegerOfType(uint16_t column, int64_t value, int valueType) = 0;
    virtual bool SetIntegerOfTypeByName(const char* name, int64_t value, int valueType) = 0;
    virtual bool SetFloat(uint16_t column, float value) = 0;
    virtual bool SetFloatByName(const char* name, float value) = 0;
    virtual bool SetDouble(uint16_t column, double value) = 0;
    virtual bool SetDoubleByName(const char* name, double value) = 0;
    // null record: SetNull.
    virtual bool SetDateTime(uint16_t column, const CVDateParts* parts) = 0;
    virtual bool SetDateTimeByName(const char* name, const CVDateParts* parts) = 0;
    virtual bool SetGuid(uint16_t column, const uint8_t* guid) = 0;
    virtual bool SetGuidByName(const char* name, const uint8_t* guid) = 0;
    // length -1: up to the NUL; null text: SetNull.
    virtual bool SetString(uint16_t column, const char* text, int32_t length) = 0;
    virtual bool SetStringByName(const char* name, const char* text, int32_t length) = 0;
    // A u16 length and the bytes; null: SetNull.
    virtual bool SetBinary(uint16_t column, const uint8_t* value) = 0;
    virtual bool SetBinaryByName(const char* name, const uint8_t* value) = 0;
    // Appends to a long column; the first append of a stream empties the column.
    virtual bool AppendTextPart(uint16_t column, const char* text, uint32_t length) = 0;
    virtual bool AppendTextPartByName(const char* name, const char* text, uint32_t length) = 0;
    virtual bool AppendWideTextPart(uint16_t column, const uint16_t* text, uint32_t length) = 0;
    virtual bool AppendBytePart(uint16_t column, const uint8_t* bytes, uint32_t length) = 0;
    virtual bool AppendBytePartByName(const char* name, const uint8_t* bytes, uint32_t length) = 0;
    // Table cursors: a new schema of the table (a child of the connection); null for other cursors.
    virtual CVTableSchema* GetTableSchema() = 0;
    // Table cursors: every column takes its default unless set before Insert; -749 on a query cursor.
    virtual bool InsertBegin() = 0;
    virtual bool Insert() = 0;
    virtual bool DeleteAllRows() = 0;
    virtual bool TruncateTable() = 0;
    // Key searches on the leading n columns of the cursor's index, whose values were set with the setters;
    // -187 on a cursor without a key. A search that finds nothing returns false with warning 100.
    virtual bool PrepareLookup() = 0;
    virtual bool Lookup(uint16_t n) = 0;
    virtual bool LookupAtOrAfter(uint16_t n) = 0;
    virtual bool LookupAtOrBefore(uint16_t n) = 0;
    virtual bool PrepareFind() = 0;
    virtual bool Find(uint16_t n) = 0;
    virtual bool FindFirst(uint16_t n) = 0;
    virtual bool FindLast(uint16_t n) = 0;
    virtual bool FindNext(uint16_t n) = 0;
    virtual bool FindPrevious(uint16_t n) = 0;
    // The same as Close: destroys the object.
    virtual void Release() = 0;
};

// A compiled statement; parameters by number (1-based; outside 1 to the count: -689).
class CVPreparedStatement {
  public:
    virtual ~CVPreparedStatement() = default;
    // Drops the statement and destroys the object. A result set of it that is still open stays usable and
    // drops the statement at its own close.
    virtual void Close() = 0;
    virtual CVConnection* GetConnection() = 0;
    virtual CVResultSetSchema* GetResultSetSchema() = 0;
    // True when the statement did its work, also with a warning (143, a page read from the mirror copy; 100, no
    // row to change), which GetLastError then holds; false on an error, and for a query (111).
    virtual bool ExecuteStatement() = 0;
    // A result set over the query, or null (-172 while this statement's previous result set is open).
    virtual CVResultSet* ExecuteQuery() = 0;
    virtual bool ProducesResultSet() = 0;
    virtual int32_t GetAffectedRowCount() = 0;
    virtual uint16_t GetParameterCount() = 0;
    // 1-based number of the named host variable (":name"), 0 when none.
    virtual uint16_t GetParameterIndex(const char* name) = 0;
    virtual int GetParameterType(uint16_t n) = 0;
    virtual bool SetParameterNull(uint16_t n) = 0;
    virtual bool SetParameterInt(uint16_t n, int32_t value) = 0;
    virtual bool SetParameterIntegerOfType(uint16_t n, int64_t value, int valueType) = 0;
    virtual bool SetParameterFloat(uint16_t n, float value) = 0;
    virtual bool SetParameterDouble(uint16_t n, double value) = 0;
    virtual bool SetParameterDateTime(uint16_t n, const CVDateParts* parts) = 0;
    virtual bool SetParameterGuid(uint16_t n, const uint8_t* guid) = 0;
    // length -1: up to the NUL; null text: SetParameterNull.
    virtual bool SetParameterString(uint16_t n, const char* text, int32_t length) = 0;
    virtual bool SetParameterBinary(uint16_t n, const uint8_t* value) = 0;
    // Long parameters in parts; the value is complete at the next execution or close.
    virtual bool AppendParameterTextPart(uint16_t n, const char* text, uint32_t length) = 0;
    virtual bool AppendParameterWideTextPart(uint16_t n, const uint16_t* text, uint32_t length) = 0;
    virtual bool AppendParameterBytePart(uint16_t n, const uint8_t* bytes, uint32_t length) = 0;
    // The plan text cut to size - 1 bytes and a NUL; its length.
    virtual uint32_t GetPlanText(char* buffer, uint32_t size) = 0;
    // The same as Close: destroys the object.
    virtual void Release() = 0;
};

class CVIndexSchema {
  public:
    virtual ~CVIndexSchema() = default;
    // Closes the catalog query behind the object (keeping the connection's last error) and destroys it.
    virtual void Close() = 0;
    virtual CVConnection* GetConnection() = 0;
    virtual const char* GetName() = 0;
    virtual const char* GetTableName() = 0;
    virtual uint16_t GetColumnCount() = 0;
    // The n-th (1-based) key column's name in the text buffer; null with -143 and n when there is none.
    virtual const char* GetColumnName(uint16_t n) = 0;
    // 1-based position of the column in the key; 0 with -143 and the name when absent.
    virtual uint16_t GetIndexColumnPosition(const char* column) = 0;
    // False for every column of a foreign key.
    virtual bool IsColumnDescending(uint16_t n) = 0;
    // 7 primary key; 2 unique key; 4 unique index; 0 other; foreign keys 18, plus 32 nullable, 64 checked on
    // commit.
    virtual uint32_t GetIndexFlags() = 0;
    // Foreign keys: the referenced table's index / the referenced table; else -145 and null.
    virtual const char* GetForeignPrimaryIndexName() = 0;
    virtual const char* GetForeignTableName() = 0;
    // Destroys the object and leaves its catalog query to the connection's close.
    virtual void Release() = 0;
    // Primary keys, unique keys and unique indexes.
    bool IsUnique() {
        uint32_t flags = GetIndexFlags();
        return flags != 0 && (flags & 16) == 0;
    }
};

class CVTableSchema {
  public:
    virtual ~CVTableSchema() = default;
    virtual CVConnection* GetConnection() = 0;
    virtual uint16_t GetColumnCount() = 0;
    virtual uint16_t GetColumnIndex(const char* name) = 0;
    virtual const char* GetColumnName(uint16_t column, int kind) = 0;
    const char* GetColumnName(uint16_t column) { return GetColumnName(column, 1); }
    virtual int GetColumnType(uint16_t column) = 0;
    virtual int GetColumnSqlTypeCode(uint16_t column) = 0;
    virtual uint32_t GetColumnSize(uint16_t column) = 0;
    virtual uint32_t GetColumnPrecision(uint16_t column) = 0;
    virtual uint32_t GetColumnScale(uint16_t column) = 0;
    virtual bool HasAlias(uint16_t column) = 0;
    // Closes the catalog queries and the table cursor behind the object (keeping the connection's last
    // error) and destroys it.
    virtual void Close() = 0;
    virtual const char* GetName() = 0;
    // The default as the catalog shows it ("autoincrement", "'text'", ...), empty without one.
    virtual const char* GetColumnDefault(uint16_t column) = 0;
    // 0 none, 1 autoincrement, 2 global autoincrement, 3 current timestamp, 4 current utc timestamp, 5 current
    // time, 6 current date, 7 newid, 8 any other default.
    virtual int GetColumnDefaultKind(uint16_t column) = 0;
    virtual bool IsColumnNullable(uint16_t column) = 0;
    // The name of an index whose first column is this one (a one-column index preferred); null with -1101.
    virtual const char* FindIndexForColumn(uint16_t column) = 0;
    virtual bool GetGlobalAutoincrementBlockSize(uint16_t column, uint64_t* size) = 0;
    // 1 no_sync, 2 all_sync, 3 download_only, 0 other.
    virtual int GetTableSyncType() = 0;
    // -183 with the name when the index does not exist.
    virtual bool IndexHasColumn(uint16_t column, const char* index) = 0;
    virtual uint16_t GetIndexCount() = 0;
    // The index at *iterator (1 = the first), advancing it; null after the last.
    virtual CVIndexSchema* NextIndex(uint16_t* iterator) = 0;
    // null with -183 and the name when the table has no such index.
    virtual CVIndexSchema* GetIndexSchema(const char* name) = 0;
    virtual CVIndexSchema* GetPrimaryKey() = 0;
    // -280 with the name when the publication does not exist.
    virtual bool BelongsToPublication(const char* publication) = 0;
    // The article's row predicate (empty when it has none); null when the table is not an article.
    virtual const char* GetPublicationWhereExpr(const char* publication) = 0;
    // Closes the table cursor, destroys the object and leaves its catalog queries to the connection's close.
    virtual void Release() = 0;
};

class CVDatabaseSchema {
  public:
    virtual ~CVDatabaseSchema() = default;
    // Destroys the object; the table schemas it handed out stay open until their own close.
    virtual void Close() = 0;
    virtual CVConnection* GetConnection() = 0;
    virtual uint16_t GetTableCount() = 0;
    // The table at *iterator (1 = the first), advancing it; null after the last (and for 0).
    virtual CVTableSchema* NextTable(uint16_t* iterator) = 0;
    // null with -141 and the name when there is no such table (-735 for a null name).
    virtual CVTableSchema* GetTableSchema(const char* name) = 0;
    // Publications other than the default one ("qk_default_pub").
    virtual uint8_t GetPublicationCount() = 0;
    virtual const char* NextPublicationName(uint16_t* iterator) = 0;
    // The same as Close: destroys the object.
    virtual void Release() = 0;
};

// Progress of CheckDatabase: called before each table is checked; a non-zero result stops the check.
using CVCheckProgressFn = int (*)(void* userData, const char* tableName);
// Observer of a synchronisation: called with a CVSyncStatus (engine/sync/CVSyncClient.h); set its stop to 1 to
// cancel.
using CVSyncObserver = int (*)(void* userData, const void* status);

class CVConnection {
  public:
    virtual ~CVConnection() = default;
    // Closes every child, the connection slot and the object (the pointer is invalid afterwards); the last
    // error goes into error when given.
    virtual void Close(CVError* error) = 0;
    virtual int CountOpenChildren() = 0;
    virtual CVContext* GetEngineConnection() = 0;
    virtual const CVError* GetLastError() = 0;
    virtual CVPreparedStatement* PrepareStatement(const char* sql) = 0;
    // A table cursor in the order of the index (null: the primary key; "": row order, no key operations).
    virtual CVResultSet* OpenTable(const char* table, const char* index) = 0;
    // Runs the text once; true as CVPreparedStatement::ExecuteStatement is.
    virtual bool ExecuteStatement(const char* sql) = 0;
    // First column of the first row into the buffer; true when a non-null value was stored. Text parameters
    // follow the SQL text and end with a null pointer.
    virtual bool QueryFirstValue(void* buffer, uint32_t size, int valueType, const char* sql, ...) = 0;
    virtual bool QueryFirstValueV(void* buffer, uint32_t size, int valueType, const char* sql, va_list args) = 0;
    virtual bool Commit() = 0;
    virtual bool Rollback() = 0;
    virtual bool Checkpoint() = 0;
    // The schema objects describe the database's user tables as the catalog holds them when asked.
    virtual CVDatabaseSchema* GetDatabaseSchema() = 0;
    // Creates the user or changes its password.
    virtual bool SetUserPassword(const char* user, const char* password) = 0;
    virtual bool DropUser(const char* user) = 0;
    // Deletes are recorded for upload again / from now on kept out of the upload.
    virtual bool StartSynchronizationDelete() = 0;
    virtual bool StopSynchronizationDelete() = 0;
    virtual bool ChangeEncryptionKey(const char* newKey) = 0;
    // The property's text in the text buffer, or null (unknown, null, or longer than the buffer).
    virtual const char* GetDatabaseProperty(const char* name) = 0;
    virtual uint32_t GetDatabasePropertyInt(const char* name) = 0;
    // Runs SET OPTION name = 'value' (the value quoted as an SQL string; null: nothing after " = ").
    virtual bool SetDatabaseOption(const char* name, const char* value) = 0;
    virtual bool SetDatabaseOptionInt(const char* name, int32_t value) = 0;
    virtual void ResetSyncInfo(CVSyncInfo* info) = 0;
    // Stores the record as the named synchronisation profile; a null record deletes it.
    virtual bool SetSyncProfile(const char* profileName, const CVSyncInfo* info) = 0;
    virtual bool Synchronize(CVSyncInfo* info) = 0;
    virtual bool SynchronizeByProfileName(const char* profileName, const char* parameters, CVSyncObserver observer,
                                          void* userData) = 0;
    // -1103 when no partial download is kept.
    virtual bool RollbackPartialDownload() = 0;
    virtual bool ReadLastSyncResult(CVSyncResult* result) = 0;
    virtual uint64_t GetLastAutoincrementValue() = 0;
    virtual uint32_t GetGlobalAutoincrementPercentUsed() = 0;
    virtual uint32_t CountUploadRows(const char* publications, uint32_t threshold) = 0;
    // -1106 when the list names more than one publication.
    virtual bool GetLastDownloadTime(const char* publications, CVDateParts* time) = 0;
    virtual bool ResetLastDownloadTime(const char* publications) = 0;
    // Checks the indexes of every table (or of the named one) against its rows.
    virtual bool CheckDatabase(uint16_t flags, CVCheckProgressFn progress, void* userData, const char* table) = 0;
    virtual bool SetSynchronizationObserver(CVSyncObserver observer, void* userData) = 0;
    // Event notifications (see engine/core/events/CVEvents.h).
    virtual bool CreateEventQueue(const char* queue) = 0;
    virtual bool DropEventQueue(const char* queue) = 0;
    virtual bool AddEventName(const char* event) = 0;
    virtual bool SubscribeQueueToEvent(const char* event, const char* object, const char* queue,
                                       bool registerQueue) = 0;
    virtual bool PostToEventQueue(const char* queue, const char* event, const char* parameters) = 0;
    virtual bool RaiseEvent(const char* event, const char* parameters) = 0;
    // The event name of the queue's next notification in the text buffer, or null (-1266 after the wait, in
    // milliseconds). The engine mutex is released while it waits.
    virtual const char* WaitForEvent(const char* queue, uint32_t waitMs) = 0;
    virtual const char* GetEventParameter(const char* queue, const char* parameter) = 0;
    virtual bool WakeEventQueue(const char* queue) = 0;
    virtual void* SetCallerData(void* data) = 0;
    virtual void* GetCallerData() = 0;
};

class CVDatabaseManager {
  public:
    // 1 when the engine is now initialised; 0 when it failed or already was.
    static int Init();
    static void Fini();
    // A connection, or null with the error in error (when given): -739 before Init, -954 missing file, ...
    static CVConnection* OpenConnection(const char* connectionString, CVError* error, CVContext* shared = nullptr);
    static CVConnection* CreateDatabase(const char* connectionString, const char* creationParameters, CVError* error);
    // Feature enables, called once after Init in this order: AES (nothing to do), the compression stream, the
    // synchronisation client with its HTTP stream, the end-to-end encryption stream.
    static void EnableAesFeature();
    static void EnableZlibStreamFeature();
    static void EnableHttpStreamFeature();
    static void EnableRsaE2eeStreamFeature();
};

// ---- for tools that read scripts and show schemas (the SQL shell)

// Where the first statement of a script ends, found by the engine's own lexer, so that a tool steps over
// strings, quoted names and comments exactly as the compiler does. Thread-safe; touches no engine state.
enum class CVScriptEnd {
    terminated,  // a ';' ends the first statement; *end is its offset
    open,        // the text ends inside a string, a quoted name or a block comment: more text is needed
    none,        // no ';' (the text may hold a last statement without one)
};
// Scans length bytes of text (an embedded NUL ends it); lexical errors other than an open string are stepped
// over, the compiler reports them when the statement runs.
[[nodiscard]] CVScriptEnd cvApiFindStatementEnd(const char* text, size_t length, size_t* end);
// True when the text holds no token (only blanks and closed comments).
bool cvApiStatementIsBlank(const char* text, size_t length);

// What a statement's leading words make it, for a tool that handles transaction control and schema changes
// itself. begin is BEGIN alone or BEGIN TRANSACTION / BEGIN WORK (the dialect has no such statement: a
// transaction is always open); any other BEGIN is other. Thread-safe.
enum class CVApiStatementKind { blank, begin, commit, rollback, create, drop, alter, other };
CVApiStatementKind cvApiStatementKind(const char* text, size_t length);
// The kinds that change the schema: the engine commits the open transaction before it runs them.
inline bool cvApiChangesSchema(CVApiStatementKind kind) {
    return kind == CVApiStatementKind::create || kind == CVApiStatementKind::drop || kind == CVApiStatementKind::alter;
}
// True when the word (length bytes, any case) is a keyword of the dialect, so that a name spelled like it
// must be quoted. Thread-safe.
bool cvApiIsKeyword(const char* word, size_t length);

// The flags of a described index (CVTableDescription::Index::flags) ...
constexpr uint16_t kCVApiIndexUnique = 0x0001;           // a unique index or key
constexpr uint16_t kCVApiIndexUniqueKey = 0x0002;        // declared as a UNIQUE constraint
constexpr uint16_t kCVApiIndexForeignKey = 0x0004;       // a foreign key
constexpr uint16_t kCVApiIndexFkCheckOnCommit = 0x0010;  // foreign key checked at commit
constexpr uint16_t kCVApiIndexFkNullable = 0x0020;       // foreign key whose columns may be null
// ... and of a described table (CVTableDescription::flags): its synchronisation kind.
constexpr uint8_t kCVApiTableNoSync = 0x01;
constexpr uint8_t kCVApiTableAllSync = 0x02;
constexpr uint8_t kCVApiTableDownloadOnly = 0x80;

// A user table as the catalog describes it.
struct CVTableDescription {
    struct Column {
        std::string name;
        std::string type;  // e.g. "integer", "varchar(40)"
        bool nullable = false;
        uint8_t dataType = 0;     // engine data type code (kCVSmallint, ...)
        uint16_t size = 0;        // declared size (numeric: precision | scale << 8)
        std::string defaultText;  // as the catalog shows it; empty without a default
    };
    struct Index {
        std::string name;
        bool unique = false;
        bool primary = false;  // the table's first index
        uint16_t flags = 0;    // kCVApiIndex*
        std::vector<std::string> columns;
        std::vector<bool> descending;
        std::string foreignTable;  // foreign keys: the referenced table and its index
        std::string foreignIndex;
    };
    std::string name;
    uint8_t flags = 0;  // kCVApiTable* (synchronisation type)
    std::vector<Column> columns;
    std::vector<Index> indexes;
};
// A publication other than the default one: its name and articles (table name, row predicate, empty when
// none).
struct CVPublicationDescription {
    std::string name;
    std::vector<std::pair<std::string, std::string>> articles;
};
// The user tables of the connection's database in creation order / its publications in publication id order;
// false with the error in the connection's context.
bool cvConnectionDescribeTables(CVConnection* connection, std::vector<CVTableDescription>* tables);
bool cvConnectionDescribePublications(CVConnection* connection, std::vector<CVPublicationDescription>* publications);

// Stopping a running statement from another thread or from a signal handler. The handle names the
// connection's engine slot (-1 for a null connection or one without a slot). A request is a lock-free store,
// safe in a signal handler; the statement sees it at its next row or record and fails with -299, its changes
// undone. Clear the request before starting a statement, so that one made earlier does not stop it. Requests
// and clears with -1 do nothing.
int cvApiInterruptHandle(CVConnection* connection);
void cvApiRequestInterrupt(int handle);
void cvApiClearInterrupt(int handle);

// Whether the connection's open transaction holds changes that COMMIT would store and ROLLBACK would undo.
// After a COMMIT that failed it tells the two outcomes apart: a commit that a check refused (a foreign key
// checked at commit) leaves the transaction open with its changes, to be committed again or rolled back; one
// whose writing failed (no room on the disk) was rolled back whole, as SQLite's is. The connection's last error
// stays as it was. False for a null connection.
bool cvApiTransactionHasChanges(CVConnection* connection);

// The server's whole error text ("[code] text") of the connection's last synchronisation, of which the -857
// error's parameter holds only what fits the error area; "" when the server sent none. Copied into buffer (may
// be null when size is 0), cut to size and NUL-terminated; returns the size the whole text needs (length + 1).
size_t cvApiSyncServerMessage(CVConnection* connection, char* buffer, size_t size);

// ---- for tools that inspect a database file (dbdump)

// A database file's header as it stands in the file.
struct CVFileHeaderDescription {
    uint16_t formatVersion = 0;
    uint16_t formatMinor = 0;
    uint16_t pageSize = 0;
    uint8_t pageSizeLog2 = 0;
    uint8_t checksumLevel = 0;  // 0 none, 1 structure pages, 2 every page
    uint32_t flags = 0;
    uint8_t state = 0;
    uint8_t openFlag = 0;
    uint32_t checkpoints = 0;
    uint32_t rootRecord = 0;
    uint32_t records = 0;
    uint8_t mapCopy = 0;
    uint32_t logicalHigh = 0;
    uint32_t logicalInUse = 0;
    uint32_t physicalPages = 0;
    uint32_t opens = 0;
    uint32_t cleanCloses = 0;
    bool encrypted = false;
    uint8_t uuid[16] = {};
};
// One page in use of the main file's page map.
struct CVPageMapEntryDescription {
    uint32_t logical = 0;
    uint32_t physical = 0;
    uint32_t tag = 0;
};
struct CVFileDescription {
    CVFileHeaderDescription header;
    std::vector<CVPageMapEntryDescription> pages;  // in logical page order
    uint64_t pendingPages = 0;                     // pages freed but not yet reusable
};
// Opens the file (key: null for none) for reading only, as the database check does: nothing is started,
// recovered or written. True with *description filled; false with the error in *error (-954 for a missing
// file, -840 for a wrong key, ...); a warning may come with true. The call registers an engine context of
// its own for its duration; no connection of the process is touched.
bool cvApiDescribeFile(const char* path, const char* key, CVFileDescription* description, CVError* error);
// The database check (record directories, page map, schema, every index against its rows) of a file that
// no running database holds (-816 when one does). Returns the sqlcode (0 when the file is sound) and leaves
// the outcome in *error. The key (null for none) is passed quoted, so that one holding ";" or blanks stays
// one value, and is wiped from the call's memory afterwards.
int32_t cvApiCheckFile(const char* path, const char* key, CVError* error);

// Text of an error block: see cvErrorGetString.
inline size_t cvApiErrorText(const CVError* error, char* buffer, size_t size) {
    return cvErrorGetString(error, buffer, size);
}
