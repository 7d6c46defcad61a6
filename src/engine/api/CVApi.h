// The engine's programming interface: the entry points (CVDatabaseManager), connections, prepared statements,
// result-set schemas and result sets. Nothing here throws: every operation returns a result and leaves its
// outcome in the connection's engine context (GetLastError copies it out). A connection and its children are
// used by one thread at a time; different connections may run on different threads at once (every engine
// entry holds the engine-wide mutex).
#pragma once

#include <cstdarg>
#include <cstdint>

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

constexpr int32_t kCVErrResultSetOpen = -172;
constexpr int32_t kCVErrUnsupportedType = -624;
constexpr int32_t kCVErrNotInitialised = -739;

class CVConnection;
class CVResultSet;

// Secondary base of every object a connection hands out.
class CVConnectionChild {
  public:
    virtual ~CVConnectionChild() = default;
    virtual void CloseChild() = 0;
    CVConnectionChild* nextChild = nullptr;
    CVConnectionChild** owningList = nullptr;
};

class CVResultSetSchema {
  public:
    virtual ~CVResultSetSchema() = default;
    virtual uint16_t GetColumnCount() = 0;
    // 1-based number of the named column (without regard to case); 0 with -143 when unknown.
    virtual uint16_t GetColumnIndex(const char* name) = 0;
    // The column's name in the connection's text buffer (valid until the next text-returning call), or null.
    virtual const char* GetColumnName(uint16_t column) = 0;
    virtual int GetColumnType(uint16_t column) = 0;
    virtual int GetColumnSqlTypeCode(uint16_t column) = 0;
};

class CVResultSet {
  public:
    virtual ~CVResultSet() = default;
    virtual void Close() = 0;
    virtual CVResultSetSchema* GetResultSetSchema() = 0;
    virtual bool Next() = 0;
    virtual bool Previous() = 0;
    virtual bool First() = 0;
    virtual bool Last() = 0;
    virtual bool BeforeFirst() = 0;
    virtual bool AfterLast() = 0;
    virtual bool Relative(int32_t offset) = 0;
    // 1 on a row, 2 before the first, 3 after the last, 4 closed; -1 when it cannot be read.
    virtual int16_t GetState() = 0;
    // Number of rows, counting stops at the threshold (0: all); the cursor stays where it was.
    virtual uint32_t GetRowCount(uint32_t threshold) = 0;
    virtual bool IsNull(uint16_t column) = 0;
    virtual int32_t GetInt(uint16_t column) = 0;
    virtual int64_t GetIntegerOfType(uint16_t column, int valueType) = 0;
    virtual double GetDouble(uint16_t column) = 0;
    virtual float GetFloat(uint16_t column) = 0;
    virtual bool GetDateTime(uint16_t column, CVDateParts* parts) = 0;
    // NUL-terminated text cut to size - 1 bytes; an empty text for null.
    virtual bool GetString(uint16_t column, char* buffer, uint32_t size) = 0;
    // Binary value as a u16 length and at most size bytes.
    virtual bool GetBinary(uint16_t column, uint8_t* buffer, uint32_t size) = 0;
    // Length of the value as text (0 for null).
    virtual uint32_t GetStringLength(uint16_t column) = 0;
    // Up to size - 1 bytes from offset (0xFFFFFFFF: where the previous read stopped) and a NUL; the count.
    virtual uint32_t ReadTextPart(uint16_t column, char* buffer, uint32_t size, uint32_t offset) = 0;
    virtual bool IsNullByName(const char* name) = 0;
    virtual int32_t GetIntByName(const char* name) = 0;
    virtual double GetDoubleByName(const char* name) = 0;
    virtual bool GetStringByName(const char* name, char* buffer, uint32_t size) = 0;

    // Setters: on a table cursor they fill the row buffer (for Insert, Update and the finds).
    virtual bool SetNull(uint16_t column) = 0;
    virtual bool SetInt(uint16_t column, int32_t value) = 0;
    virtual bool SetIntegerOfType(uint16_t column, int64_t value, int valueType) = 0;
    virtual bool SetDouble(uint16_t column, double value) = 0;
    // length -1: up to the NUL; null text: SetNull.
    virtual bool SetString(uint16_t column, const char* text, int32_t length) = 0;
    // Table cursors: every column takes its default unless set before Insert; -749 on a query cursor.
    virtual bool InsertBegin() = 0;
    virtual bool Insert() = 0;
    virtual bool Update() = 0;
    virtual bool Delete() = 0;
    // Key searches on the leading n columns of the cursor's index, whose values were set with the setters;
    // -187 on a cursor without a key. A search that finds nothing returns false with warning 100.
    virtual bool PrepareFind() = 0;
    virtual bool FindFirst(uint16_t n) = 0;
    virtual bool FindLast(uint16_t n) = 0;
    virtual bool FindNext(uint16_t n) = 0;
    virtual bool FindPrevious(uint16_t n) = 0;
};

class CVPreparedStatement {
  public:
    virtual ~CVPreparedStatement() = default;
    virtual void Close() = 0;
    virtual CVResultSetSchema* GetResultSetSchema() = 0;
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
    // length -1: up to the NUL; null text: SetParameterNull.
    virtual bool SetParameterString(uint16_t n, const char* text, int32_t length) = 0;
    virtual bool SetParameterBinary(uint16_t n, const uint8_t* value) = 0;
};

class CVIndexSchema {
  public:
    virtual ~CVIndexSchema() = default;
    virtual void Close() = 0;
    virtual const char* GetName() = 0;
    virtual const char* GetTableName() = 0;
    virtual uint16_t GetColumnCount() = 0;
    // The n-th (1-based) key column's name in the text buffer; null with -143 and n when there is none.
    virtual const char* GetColumnName(uint16_t n) = 0;
    // 1-based position of the column in the key; 0 with -143 and the name when absent.
    virtual uint16_t GetIndexColumnPosition(const char* column) = 0;
    virtual bool IsColumnDescending(uint16_t n) = 0;
    virtual bool IsUnique() = 0;
};

class CVTableSchema {
  public:
    virtual ~CVTableSchema() = default;
    virtual void Close() = 0;
    virtual const char* GetName() = 0;
    virtual uint16_t GetColumnCount() = 0;
    virtual const char* GetColumnName(uint16_t column) = 0;
    virtual int GetColumnType(uint16_t column) = 0;
    virtual int GetColumnSqlTypeCode(uint16_t column) = 0;
    virtual bool IsColumnNullable(uint16_t column) = 0;
    // The name of an index whose first column is this one (the primary key preferred); null with -1101.
    virtual const char* FindIndexForColumn(uint16_t column) = 0;
    virtual uint16_t GetIndexCount() = 0;
    // The index at *iterator (1 = the first), advancing it; null after the last.
    virtual CVIndexSchema* NextIndex(uint16_t* iterator) = 0;
    // null with -183 and the name when the table has no such index.
    virtual CVIndexSchema* GetIndexSchema(const char* name) = 0;
    // The index named "primary", else the table's first index.
    virtual CVIndexSchema* GetPrimaryKey() = 0;
};

class CVDatabaseSchema {
  public:
    virtual ~CVDatabaseSchema() = default;
    virtual void Close() = 0;
    virtual uint16_t GetTableCount() = 0;
    virtual CVTableSchema* NextTable(uint16_t* iterator) = 0;
    // null with -141 and the name when there is no such table (-735 for a null name).
    virtual CVTableSchema* GetTableSchema(const char* name) = 0;
};

class CVConnection {
  public:
    virtual ~CVConnection() = default;
    // Closes every child, the connection slot and the object; the last error goes into error when given.
    virtual void Close(CVError* error) = 0;
    virtual int CountOpenChildren() = 0;
    virtual CVContext* GetEngineConnection() = 0;
    virtual const CVError* GetLastError() = 0;
    virtual CVPreparedStatement* PrepareStatement(const char* sql) = 0;
    // A table cursor in the order of the index (null: the primary key; "": row order, no key operations).
    virtual CVResultSet* OpenTable(const char* table, const char* index) = 0;
    virtual bool ExecuteStatement(const char* sql) = 0;
    // The schema objects describe the database's user tables as they stood when each object was made.
    virtual CVDatabaseSchema* GetDatabaseSchema() = 0;
    // First column of the first row into the buffer; true when a non-null value was stored. Text parameters
    // follow the SQL text and end with a null pointer.
    virtual bool QueryFirstValue(void* buffer, uint32_t size, int valueType, const char* sql, ...) = 0;
    virtual bool QueryFirstValueV(void* buffer, uint32_t size, int valueType, const char* sql, va_list args) = 0;
    virtual bool Commit() = 0;
    virtual bool Rollback() = 0;
    virtual bool SetDatabaseOption(const char* name, const char* value) = 0;
    virtual bool SetDatabaseOptionInt(const char* name, int32_t value) = 0;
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
};

// Text of an error block: see cvErrorGetString.
inline size_t cvApiErrorText(const CVError* error, char* buffer, size_t size) {
    return cvErrorGetString(error, buffer, size);
}
