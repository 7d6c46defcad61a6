// The implementations of the interface classes, shared by the files of this library: the connection with
// its child list and text buffer, the result-set schema, result sets and table cursors, prepared statements
// and the column streams through which both read and write long values in pieces. Not for callers of the
// interface (they use CVApi.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/api/CVApi.h"
#include "engine/api/CVStmt.h"
#include "engine/core/CVErrorPost.h"
#include "engine/sql/CVStatementApi.h"

class ConnectionImpl;
class PreparedStatementImpl;

// Long-value streams of one statement or cursor, one entry per column or parameter. An entry holds at most
// one reader or writer; opening another kind closes what it held. CloseAll frees readers and finishes
// writers, so that a value written in pieces is complete.
class CVColumnStreamTable {
  public:
    enum Kind : uint8_t {
        kNone = 0,
        kTextRead = 1,
        kBinaryRead = 2,
        kTextWrite = 3,
        kBinaryWrite = 4,
        kWideTextRead = 5,
        kWideTextWrite = 6
    };
    CVColumnStreamTable(CVContext* ctx, uint16_t number) : ctx_(ctx), number_(number) {}
    ~CVColumnStreamTable() { CloseAll(); }
    CVColumnStreamTable(const CVColumnStreamTable&) = delete;
    CVColumnStreamTable& operator=(const CVColumnStreamTable&) = delete;
    // The stream of that kind on entry n (1-based), reused when it already holds that kind; null on failure.
    CVPiecewiseHandle* Open(uint16_t n, Kind kind);
    void CloseAll();

  private:
    struct Entry {
        CVPiecewiseHandle* handle = nullptr;
        Kind kind = kNone;
    };
    void CloseEntry(Entry& e);
    CVContext* ctx_;
    uint16_t number_;
    std::vector<Entry> entries_;
};

// The column description of a statement's select list or of a table cursor's columns.
class SchemaImpl final : public CVResultSetSchema {
  public:
    SchemaImpl(ConnectionImpl* connection, uint16_t number);
    CVConnection* GetConnection() override;
    uint16_t GetColumnCount() override { return static_cast<uint16_t>(columns_.items.size()); }
    uint16_t GetColumnIndex(const char* name) override;
    using CVResultSetSchema::GetColumnName;
    const char* GetColumnName(uint16_t column, int kind) override;
    int GetColumnType(uint16_t column) override;
    int GetColumnSqlTypeCode(uint16_t column) override;
    uint32_t GetColumnSize(uint16_t column) override;
    uint32_t GetColumnPrecision(uint16_t column) override;
    uint32_t GetColumnScale(uint16_t column) override;
    bool HasAlias(uint16_t column) override;

    // Clears the error, then checks the number (-143 with it).
    bool Check(uint16_t column);
    // The same check before a read that enters the engine next (the entry clears the error itself): a number
    // in range costs no call.
    bool CheckBeforeRead(uint16_t column) { return (column >= 1 && column <= columns_.items.size()) || Check(column); }
    uint8_t TypeOf(uint16_t column) const { return static_cast<uint8_t>(columns_.items[column - 1].type & 0x1F); }

  private:
    ConnectionImpl* connection_;
    uint16_t number_;
    CVDescriptorArea columns_;  // described with the select list (type and declared length of each)
};

class ConnectionImpl final : public CVConnection {
  public:
    CVConnectionChild* children = nullptr;
    CVContext ownContext{};
    CVContext* context = &ownContext;
    CVError lastError{};
    std::string textBuffer;
    size_t textCapacity = 129;  // what a returned text may hold, its NUL included
    void* callerData = nullptr;

    ConnectionImpl() {
        ownContext.Init();
        textBuffer.reserve(textCapacity);
    }
    void Close(CVError* error) override;
    int CountOpenChildren() override;
    CVContext* GetEngineConnection() override { return context; }
    const CVError* GetLastError() override {
        lastError.CopyFromContext(context);
        return &lastError;
    }
    CVPreparedStatement* PrepareStatement(const char* sql) override;
    CVResultSet* OpenTable(const char* table, const char* index) override;
    bool ExecuteStatement(const char* sql) override;
    bool QueryFirstValue(void* buffer, uint32_t size, int valueType, const char* sql, ...) override;
    bool QueryFirstValueV(void* buffer, uint32_t size, int valueType, const char* sql, va_list args) override;
    bool Commit() override;
    bool Rollback() override;
    bool Checkpoint() override;
    CVDatabaseSchema* GetDatabaseSchema() override;
    bool SetUserPassword(const char* user, const char* password) override;
    bool DropUser(const char* user) override;
    bool StartSynchronizationDelete() override;
    bool StopSynchronizationDelete() override;
    bool ChangeEncryptionKey(const char* newKey) override;
    const char* GetDatabaseProperty(const char* name) override;
    uint32_t GetDatabasePropertyInt(const char* name) override;
    bool SetDatabaseOption(const char* name, const char* value) override;
    bool SetDatabaseOptionInt(const char* name, int32_t value) override {
        return SetDatabaseOption(name, std::to_string(value).c_str());
    }
    void ResetSyncInfo(CVSyncInfo* info) override;
    bool SetSyncProfile(const char* profileName, const CVSyncInfo* info) override;
    bool Synchronize(CVSyncInfo* info) override;
    bool SynchronizeByProfileName(const char* profileName, const char* parameters, CVSyncObserver observer,
                                  void* userData) override;
    bool RollbackPartialDownload() override;
    bool ReadLastSyncResult(CVSyncResult* result) override;
    uint64_t GetLastAutoincrementValue() override;
    uint32_t GetGlobalAutoincrementPercentUsed() override;
    uint32_t CountUploadRows(const char* publications, uint32_t threshold) override;
    bool GetLastDownloadTime(const char* publications, CVDateParts* time) override;
    bool ResetLastDownloadTime(const char* publications) override;
    bool CheckDatabase(uint16_t flags, CVCheckProgressFn progress, void* userData, const char* table) override;
    bool SetSynchronizationObserver(CVSyncObserver observer, void* userData) override;
    bool CreateEventQueue(const char* queue) override;
    bool DropEventQueue(const char* queue) override;
    bool AddEventName(const char* event) override;
    bool SubscribeQueueToEvent(const char* event, const char* object, const char* queue, bool registerQueue) override;
    bool PostToEventQueue(const char* queue, const char* event, const char* parameters) override;
    bool RaiseEvent(const char* event, const char* parameters) override;
    const char* WaitForEvent(const char* queue, uint32_t waitMs) override;
    const char* GetEventParameter(const char* queue, const char* parameter) override;
    bool WakeEventQueue(const char* queue) override;
    void* SetCallerData(void* data) override {
        void* old = callerData;
        callerData = data;
        return old;
    }
    void* GetCallerData() override { return callerData; }

    void Link(CVConnectionChild* child);
    void Unlink(CVConnectionChild* child);
    // Copies text into the text buffer (growing it as needed) and returns it.
    const char* Text(const std::string& text);
    // Grows the buffer so that a text of n bytes and its NUL fit; a failed growth keeps the old one.
    char* TextRoom(size_t n);
    void SetError(int32_t code) { cvApiSetError(context, code); }
    void PostErrorText(int32_t code, const char* text) { cvApiPostError(context, code, "s", text); }
    void PostErrorNumber(int32_t code, int n) { cvApiPostError(context, code, "d", n); }
    bool Ok() const { return context->sqlcode >= 0; }
    // A statement executed: done unless it failed or was a query run as a change (111). A warning (a page read
    // from the mirror copy, no row to change) comes with a statement that did its work.
    bool StatementDone() const { return Ok() && context->sqlcode != kCVWarnWrongKind; }
};

class ResultSetImpl final : public CVResultSet, public CVConnectionChild {
  public:
    ResultSetImpl(ConnectionImpl* connection, PreparedStatementImpl* owner, uint16_t number);
    void CloseChild() override { Close(); }
    void Close() override;
    CVConnection* GetConnection() override;
    CVResultSetSchema* GetResultSetSchema() override;
    bool Next() override { return move(2, 1); }
    bool Previous() override { return move(2, -1); }
    bool BeforeFirst() override { return move(3, 0); }
    bool First() override { return move(1, 1); }
    bool Last() override { return move(1, -1); }
    bool AfterLast() override { return move(4, 0); }
    bool Relative(int32_t offset) override { return move(2, offset); }
    int16_t GetState() override;
    uint32_t GetRowCount(uint32_t threshold) override;
    bool UpdateBegin() override;
    bool Update() override;
    bool Delete() override;
    bool DeleteFromNamedTable(const char* table) override;
    bool IsNull(uint16_t column) override;
    bool IsNullByName(const char* name) override { return IsNull(byName(name)); }
    int32_t GetInt(uint16_t column) override;
    int32_t GetIntByName(const char* name) override { return GetInt(byName(name)); }
    int64_t GetIntegerOfType(uint16_t column, int valueType) override;
    int64_t GetIntegerOfTypeByName(const char* name, int valueType) override {
        return GetIntegerOfType(byName(name), valueType);
    }
    float GetFloat(uint16_t column) override;
    float GetFloatByName(const char* name) override { return GetFloat(byName(name)); }
    double GetDouble(uint16_t column) override;
    double GetDoubleByName(const char* name) override { return GetDouble(byName(name)); }
    bool GetDateTime(uint16_t column, CVDateParts* parts) override;
    bool GetDateTimeByName(const char* name, CVDateParts* parts) override { return GetDateTime(byName(name), parts); }
    bool GetGuid(uint16_t column, uint8_t* guid) override;
    bool GetGuidByName(const char* name, uint8_t* guid) override { return GetGuid(byName(name), guid); }
    bool GetString(uint16_t column, char* buffer, uint32_t size) override;
    bool GetStringByName(const char* name, char* buffer, uint32_t size) override {
        return GetString(byName(name), buffer, size);
    }
    bool GetBinary(uint16_t column, uint8_t* buffer, uint32_t size) override;
    bool GetBinaryByName(const char* name, uint8_t* buffer, uint32_t size) override {
        return GetBinary(byName(name), buffer, size);
    }
    uint32_t ReadTextPart(uint16_t column, char* buffer, uint32_t size, uint32_t offset) override;
    uint32_t ReadTextPartByName(const char* name, char* buffer, uint32_t size, uint32_t offset) override {
        return ReadTextPart(byName(name), buffer, size, offset);
    }
    uint32_t ReadWideTextPart(uint16_t column, uint16_t* buffer, uint32_t size, uint32_t offset) override;
    uint32_t ReadBytePart(uint16_t column, uint8_t* buffer, uint32_t size, uint32_t offset) override;
    uint32_t ReadBytePartByName(const char* name, uint8_t* buffer, uint32_t size, uint32_t offset) override {
        return ReadBytePart(byName(name), buffer, size, offset);
    }
    uint32_t GetStringLength(uint16_t column) override;
    uint32_t GetStringLengthByName(const char* name) override { return GetStringLength(byName(name)); }
    uint32_t GetBinaryLength(uint16_t column) override;
    uint32_t GetBinaryLengthByName(const char* name) override { return GetBinaryLength(byName(name)); }

    bool SetNull(uint16_t column) override;
    bool SetNullByName(const char* name) override { return SetNull(byName(name)); }
    bool SetDefault(uint16_t column) override;
    bool SetDefaultByName(const char* name) override { return SetDefault(byName(name)); }
    bool SetInt(uint16_t column, int32_t value) override { return write(column, kCVHostInt, 4, &value); }
    bool SetIntByName(const char* name, int32_t value) override { return SetInt(byName(name), value); }
    bool SetIntegerOfType(uint16_t column, int64_t value, int valueType) override;
    bool SetIntegerOfTypeByName(const char* name, int64_t value, int valueType) override {
        return SetIntegerOfType(byName(name), value, valueType);
    }
    bool SetFloat(uint16_t column, float value) override { return write(column, kCVHostFloat, 4, &value); }
    bool SetFloatByName(const char* name, float value) override { return SetFloat(byName(name), value); }
    bool SetDouble(uint16_t column, double value) override { return write(column, kCVHostDouble, 8, &value); }
    bool SetDoubleByName(const char* name, double value) override { return SetDouble(byName(name), value); }
    bool SetDateTime(uint16_t column, const CVDateParts* parts) override;
    bool SetDateTimeByName(const char* name, const CVDateParts* parts) override {
        return SetDateTime(byName(name), parts);
    }
    bool SetGuid(uint16_t column, const uint8_t* guid) override;
    bool SetGuidByName(const char* name, const uint8_t* guid) override { return SetGuid(byName(name), guid); }
    bool SetString(uint16_t column, const char* text, int32_t length) override;
    bool SetStringByName(const char* name, const char* text, int32_t length) override {
        return SetString(byName(name), text, length);
    }
    bool SetBinary(uint16_t column, const uint8_t* value) override;
    bool SetBinaryByName(const char* name, const uint8_t* value) override { return SetBinary(byName(name), value); }
    bool AppendTextPart(uint16_t column, const char* text, uint32_t length) override;
    bool AppendTextPartByName(const char* name, const char* text, uint32_t length) override {
        return AppendTextPart(byName(name), text, length);
    }
    bool AppendWideTextPart(uint16_t column, const uint16_t* text, uint32_t length) override;
    bool AppendBytePart(uint16_t column, const uint8_t* bytes, uint32_t length) override;
    bool AppendBytePartByName(const char* name, const uint8_t* bytes, uint32_t length) override {
        return AppendBytePart(byName(name), bytes, length);
    }
    CVTableSchema* GetTableSchema() override;
    bool InsertBegin() override;
    bool Insert() override;
    bool DeleteAllRows() override;
    bool TruncateTable() override;
    bool PrepareLookup() override { return keyCheck(); }
    bool Lookup(uint16_t n) override { return LookupAtOrAfter(n); }
    bool LookupAtOrAfter(uint16_t n) override { return lookup(1, n); }
    bool LookupAtOrBefore(uint16_t n) override { return lookup(-1, n); }
    bool PrepareFind() override { return keyCheck(); }
    bool Find(uint16_t n) override { return FindFirst(n); }
    bool FindFirst(uint16_t n) override { return find(1, 1, n); }
    bool FindLast(uint16_t n) override { return find(1, -1, n); }
    bool FindNext(uint16_t n) override { return find(2, 1, n); }
    bool FindPrevious(uint16_t n) override { return find(2, -1, n); }
    void Release() override { Close(); }

    void OwnerGone() {
        owner_ = nullptr;
        ownsStatement_ = true;
    }
    // Makes a closed result set of the statement new again for its next execution: no name learnt, no stream.
    void Reopen() {
        engineLookups = 0;
        nameCache_.clear();
    }
    void OwnStatement() { ownsStatement_ = true; }
    void MarkTable(const char* table, bool keyed) {
        table_ = true;
        keyed_ = keyed;
        tableName_ = table;
    }
    // How often a ...ByName operation had to ask the engine for a column number (the cache missed).
    int engineLookups = 0;

  private:
    CVContext* ctx() const;
    // Clears the error and closes the column streams (writers complete their values); false when that failed.
    bool closeStreams();
    bool move(int kind, int32_t offset);
    // Reads a column into one host item; true when it holds a value (false for null or an error).
    bool read(uint16_t column, int16_t hostType, int16_t length, void* data, int16_t* indicatorOut = nullptr);
    // One column of the current row into an item.
    void getData(uint16_t column, CVHostItem* item);
    // The cell of the current row's copy that answers a read of the column without a request (as
    // cvStmtRowDataFromCopy would), null where there is none; servedFromCopy counts such a read.
    const CVStmtRowColumns::Cell* copiedCell(uint16_t column) const;
    void servedFromCopy();
    bool write(uint16_t column, int16_t hostType, int16_t length, void* data, int16_t indicator = 0);
    uint16_t byName(const char* name);
    bool keyCheck();
    bool lookup(int direction, uint16_t n);
    bool find(int kind, int direction, uint16_t n);
    uint32_t readPart(uint16_t column, CVColumnStreamTable::Kind kind, void* buffer, uint32_t size, uint32_t offset);
    bool appendPart(uint16_t column, CVColumnStreamTable::Kind kind, const void* data, uint32_t length);
    // Full length of a long value (text or bytes) through a reader; 0 for null.
    uint32_t longLength(uint16_t column, int mode);

    ConnectionImpl* connection_;
    PreparedStatementImpl* owner_;
    uint16_t number_;
    bool ownsStatement_ = false;
    bool table_ = false;
    bool keyed_ = false;
    std::string tableName_;
    std::shared_ptr<SchemaImpl> schema_;  // a statement's result sets share its description
    CVColumnStreamTable streams_;
    std::vector<std::string> nameCache_;
    CVStmtRowColumns rowColumns_;  // a query's columns as its cursor's current opening has them
};

class PreparedStatementImpl final : public CVPreparedStatement, public CVConnectionChild {
  public:
    // parameters: the count the prepare described.
    PreparedStatementImpl(ConnectionImpl* connection, uint16_t number, int16_t parameters);
    void CloseChild() override { Close(); }
    void Close() override;
    CVConnection* GetConnection() override;
    CVResultSetSchema* GetResultSetSchema() override;
    bool ExecuteStatement() override;
    CVResultSet* ExecuteQuery() override;
    bool ProducesResultSet() override;
    int32_t GetAffectedRowCount() override;
    uint16_t GetParameterCount() override;
    uint16_t GetParameterIndex(const char* name) override;
    int GetParameterType(uint16_t n) override;
    bool SetParameterNull(uint16_t n) override;
    bool SetParameterInt(uint16_t n, int32_t value) override { return put(n, kCVHostInt, 4, &value); }
    bool SetParameterIntegerOfType(uint16_t n, int64_t value, int valueType) override;
    bool SetParameterFloat(uint16_t n, float value) override { return put(n, kCVHostFloat, 4, &value); }
    bool SetParameterDouble(uint16_t n, double value) override { return put(n, kCVHostDouble, 8, &value); }
    bool SetParameterDateTime(uint16_t n, const CVDateParts* parts) override;
    bool SetParameterGuid(uint16_t n, const uint8_t* guid) override;
    bool SetParameterString(uint16_t n, const char* text, int32_t length) override;
    bool SetParameterBinary(uint16_t n, const uint8_t* value) override;
    bool AppendParameterTextPart(uint16_t n, const char* text, uint32_t length) override;
    bool AppendParameterWideTextPart(uint16_t n, const uint16_t* text, uint32_t length) override;
    bool AppendParameterBytePart(uint16_t n, const uint8_t* bytes, uint32_t length) override;
    uint32_t GetPlanText(char* buffer, uint32_t size) override;
    void Release() override { Close(); }

    // Takes back its closed result set: kept for the next execution rather than freed and allocated again.
    void ResultSetGone(ResultSetImpl* closed) {
        resultSet_ = nullptr;
        spareResultSet_.reset(closed);
    }
    // The select list as described at prepare; a prepared statement's description does not change, so
    // each execution's result set shares it rather than copying it.
    const std::shared_ptr<SchemaImpl>& Schema() const { return schema_; }

  private:
    CVContext* ctx() const;
    bool put(uint16_t n, int16_t hostType, int16_t length, void* data);
    bool checkParameter(uint16_t n);
    bool appendPart(uint16_t n, CVColumnStreamTable::Kind kind, const void* data, uint32_t length);

    ConnectionImpl* connection_;
    uint16_t number_;
    CVDescriptorArea inputs_;  // the parameters' types, described at prepare
    std::shared_ptr<SchemaImpl> schema_;
    CVColumnStreamTable streams_;
    ResultSetImpl* resultSet_ = nullptr;
    std::unique_ptr<ResultSetImpl> spareResultSet_;
};

// A table schema of the named table, linked into the connection's child list; null with the error set
// (-141 for an unknown table).
CVTableSchema* cvApiMakeTableSchema(ConnectionImpl* connection, const char* table);
// The SQL type code and API value type of an engine data type are in CVApi.h; these hold for schemas.
bool cvApiIsLongType(uint8_t engineType);
// Host type and length of an integer value type (1-8), false for the others; the value in that type's
// representation.
bool cvApiIntegerHostType(int valueType, int16_t* hostType, int16_t* length);
void cvApiNarrowInteger(int valueType, int64_t value, uint8_t* bytes);
// The host forms of a set value: a GUID as a counted 16-byte binary in storage byte order; the length of a
// text (to its NUL when length < 0) or of a counted binary, false when it is longer than a host value holds.
void cvApiCountedGuid(const uint8_t* guid, uint8_t counted[18]);
bool cvApiTextLength(const char* text, int32_t length, int16_t* hostLength);
bool cvApiBinaryLength(const uint8_t* value, int16_t* hostLength);
