#include "engine/api/CVApi.h"

#include <strings.h>

#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "engine/api/CVConnectionInternal.h"
#include "engine/api/CVStmt.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVConnection.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/events/CVEventHooks.h"
#include "engine/core/schema/CVSchemaHooks.h"
#include "engine/core/tables/CVTableDescriptor.h"
#include "engine/sql/CVStatementApi.h"
#include "engine/sql/functions/CVBuiltinFunctions.h"

namespace {

bool& initialised() {
    static bool flag = false;
    return flag;
}
CVContext& managerContext() {
    static CVContext ctx{};
    return ctx;
}

class ConnectionImpl;
class PreparedStatementImpl;

// The column description of a statement's select list, shared by prepared statements and result sets.
class SchemaImpl final : public CVResultSetSchema {
  public:
    SchemaImpl(ConnectionImpl* connection, uint16_t number);
    uint16_t GetColumnCount() override { return static_cast<uint16_t>(columns_.size()); }
    uint16_t GetColumnIndex(const char* name) override;
    const char* GetColumnName(uint16_t column) override;
    int GetColumnType(uint16_t column) override {
        return check(column) ? cvApiValueType(columns_[column - 1].type) : 0;
    }
    int GetColumnSqlTypeCode(uint16_t column) override {
        return check(column) ? cvApiSqlTypeCode(columns_[column - 1].type) : 0;
    }
    bool check(uint16_t column);
    uint8_t TypeOf(uint16_t column) const { return columns_[column - 1].type; }

  private:
    ConnectionImpl* connection_;
    uint16_t number_;
    std::vector<CVColumnInfo> columns_;
};

class ResultSetImpl final : public CVResultSet, public CVConnectionChild {
  public:
    ResultSetImpl(ConnectionImpl* connection, PreparedStatementImpl* owner, uint16_t number)
        : connection_(connection), owner_(owner), number_(number), schema_(connection, number) {}
    void CloseChild() override { Close(); }
    void Close() override;
    CVResultSetSchema* GetResultSetSchema() override;
    bool Next() override { return move(2, 1); }
    bool Previous() override { return move(2, -1); }
    bool First() override { return move(1, 1); }
    bool Last() override { return move(1, -1); }
    bool BeforeFirst() override { return move(3, 0); }
    bool AfterLast() override { return move(4, 0); }
    bool Relative(int32_t offset) override { return move(2, offset); }
    int16_t GetState() override;
    uint32_t GetRowCount(uint32_t threshold) override;
    bool IsNull(uint16_t column) override;
    int32_t GetInt(uint16_t column) override {
        int32_t v = 0;
        read(column, kCVHostInt, 4, &v);
        return v;
    }
    int64_t GetIntegerOfType(uint16_t column, int valueType) override;
    double GetDouble(uint16_t column) override {
        double v = 0;
        read(column, kCVHostDouble, 8, &v);
        return v;
    }
    float GetFloat(uint16_t column) override {
        float v = 0;
        read(column, kCVHostFloat, 4, &v);
        return v;
    }
    bool GetDateTime(uint16_t column, CVDateParts* parts) override;
    bool GetString(uint16_t column, char* buffer, uint32_t size) override;
    bool GetBinary(uint16_t column, uint8_t* buffer, uint32_t size) override;
    uint32_t GetStringLength(uint16_t column) override;
    uint32_t ReadTextPart(uint16_t column, char* buffer, uint32_t size, uint32_t offset) override;
    bool IsNullByName(const char* name) override { return IsNull(byName(name)); }
    int32_t GetIntByName(const char* name) override { return GetInt(byName(name)); }
    double GetDoubleByName(const char* name) override { return GetDouble(byName(name)); }
    bool GetStringByName(const char* name, char* buffer, uint32_t size) override {
        return GetString(byName(name), buffer, size);
    }

    bool SetNull(uint16_t column) override;
    bool SetInt(uint16_t column, int32_t value) override { return write(column, kCVHostInt, 4, &value); }
    bool SetIntegerOfType(uint16_t column, int64_t value, int valueType) override;
    bool SetDouble(uint16_t column, double value) override { return write(column, kCVHostDouble, 8, &value); }
    bool SetString(uint16_t column, const char* text, int32_t length) override;
    bool InsertBegin() override {
        return tableOp([&] { cvStmtResetRowBuffer(ctx(), number_); });
    }
    bool Insert() override {
        return tableOp([&] { cvStmtInsert(ctx(), number_); });
    }
    bool Update() override {
        return tableOp([&] { cvStmtUpdate(ctx(), number_); });
    }
    bool Delete() override {
        return tableOp([&] { cvStmtDelete(ctx(), number_); });
    }
    bool PrepareFind() override {
        ctx()->ClearError();
        if (keyed_)
            return true;
        cvApiSetError(ctx(), kCVErrNotKeyed);
        return false;
    }
    bool FindFirst(uint16_t n) override { return find(1, 1, n); }
    bool FindLast(uint16_t n) override { return find(1, -1, n); }
    bool FindNext(uint16_t n) override { return find(2, 1, n); }
    bool FindPrevious(uint16_t n) override { return find(2, -1, n); }

    void OwnerGone() {
        owner_ = nullptr;
        ownsStatement_ = true;
    }
    void OwnStatement() { ownsStatement_ = true; }
    void MarkTable(bool keyed) {
        table_ = true;
        keyed_ = keyed;
    }
    // Test hook: how often the engine was asked for a column number.
    int engineLookups = 0;

  private:
    bool move(int kind, int32_t offset);
    // Reads a column into one host item; true when it holds a value (false for null or an error).
    bool read(uint16_t column, int16_t hostType, int16_t length, void* data, int16_t* indicatorOut = nullptr);
    uint16_t byName(const char* name);
    CVContext* ctx() const;
    bool write(uint16_t column, int16_t hostType, int16_t length, void* data);
    template <typename F>
    bool tableOp(F f) {
        if (!table_) {
            cvApiSetError(ctx(), kCVErrNotAvailable);
            return false;
        }
        f();
        return ctx()->sqlcode >= 0;
    }
    bool find(int kind, int direction, uint16_t n) {
        if (!PrepareFind())
            return false;
        cvStmtFind(ctx(), number_, kind, direction, n);
        return ctx()->sqlcode == 0;
    }
    bool table_ = false;
    bool keyed_ = false;

    ConnectionImpl* connection_;
    PreparedStatementImpl* owner_;
    uint16_t number_;
    bool ownsStatement_ = false;
    SchemaImpl schema_;
    std::vector<std::string> nameCache_;
    std::vector<uint32_t> readPositions_;
};

class PreparedStatementImpl final : public CVPreparedStatement, public CVConnectionChild {
  public:
    PreparedStatementImpl(ConnectionImpl* connection, uint16_t number)
        : connection_(connection), number_(number), schema_(connection, number) {}
    void CloseChild() override { Close(); }
    void Close() override;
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
    bool SetParameterDateTime(uint16_t n, const CVDateParts* parts) override {
        return parts == nullptr ? SetParameterNull(n) : put(n, kCVHostDateParts, 16, const_cast<CVDateParts*>(parts));
    }
    bool SetParameterString(uint16_t n, const char* text, int32_t length) override;
    bool SetParameterBinary(uint16_t n, const uint8_t* value) override;

    void ResultSetGone() { resultSet_ = nullptr; }

  private:
    bool put(uint16_t n, int16_t hostType, int16_t length, void* data);
    bool checkParameter(uint16_t n);
    CVContext* ctx() const;

    ConnectionImpl* connection_;
    uint16_t number_;
    SchemaImpl schema_;
    ResultSetImpl* resultSet_ = nullptr;
};

class ConnectionImpl final : public CVConnection {
  public:
    CVConnectionChild* children = nullptr;
    CVContext ownContext{};
    CVContext* context = &ownContext;
    CVError lastError{};
    std::string textBuffer;
    void* callerData = nullptr;

    ConnectionImpl() {
        ownContext.Init();
        textBuffer.reserve(129);
    }
    void Close(CVError* error) override;
    int CountOpenChildren() override {
        int n = 0;
        for (CVConnectionChild* c = children; c != nullptr; c = c->nextChild)
            ++n;
        return n;
    }
    CVContext* GetEngineConnection() override { return context; }
    const CVError* GetLastError() override {
        lastError.CopyFromContext(context);
        return &lastError;
    }
    CVPreparedStatement* PrepareStatement(const char* sql) override;
    CVDatabaseSchema* GetDatabaseSchema() override;
    CVResultSet* OpenTable(const char* table, const char* index) override;
    bool ExecuteStatement(const char* sql) override;
    bool QueryFirstValue(void* buffer, uint32_t size, int valueType, const char* sql, ...) override {
        va_list args;
        va_start(args, sql);
        bool ok = QueryFirstValueV(buffer, size, valueType, sql, args);
        va_end(args);
        return ok;
    }
    bool QueryFirstValueV(void* buffer, uint32_t size, int valueType, const char* sql, va_list args) override;
    bool Commit() override {
        cvStmtCommit(context);
        return context->sqlcode >= 0;
    }
    bool Rollback() override {
        cvStmtRollback(context);
        return context->sqlcode >= 0;
    }
    bool SetDatabaseOption(const char* name, const char* value) override;
    bool SetDatabaseOptionInt(const char* name, int32_t value) override {
        return SetDatabaseOption(name, std::to_string(value).c_str());
    }
    void* SetCallerData(void* data) override {
        void* old = callerData;
        callerData = data;
        return old;
    }
    void* GetCallerData() override { return callerData; }

    void Link(CVConnectionChild* child) {
        child->nextChild = children;
        child->owningList = &children;
        children = child;
    }
    void Unlink(CVConnectionChild* child) {
        for (CVConnectionChild** p = &children; *p != nullptr; p = &(*p)->nextChild)
            if (*p == child) {
                *p = child->nextChild;
                child->nextChild = nullptr;
                child->owningList = nullptr;
                return;
            }
    }
    const char* Text(const std::string& text) {
        textBuffer = text;  // grows as needed
        return textBuffer.c_str();
    }
    // Sets an error with no parameters / one text parameter on the connection's context.
    void SetError(int32_t code) { cvApiSetError(context, code); }
    void PostErrorText(int32_t code, const char* text) { cvApiPostError(context, code, "s", text); }
    void PostErrorNumber(int32_t code, int n) { cvApiPostError(context, code, "d", n); }
};

// ---- schema

SchemaImpl::SchemaImpl(ConnectionImpl* connection, uint16_t number) : connection_(connection), number_(number) {
    uint16_t count = cvStmtDescribeSelect(connection->context, number, nullptr, 0);
    columns_.resize(count);
    if (count != 0)
        cvStmtDescribeSelect(connection->context, number, columns_.data(), count);
}

bool SchemaImpl::check(uint16_t column) {
    if (column >= 1 && column <= columns_.size())
        return true;
    connection_->PostErrorNumber(kCVErrColumnNumber, column);
    return false;
}

uint16_t SchemaImpl::GetColumnIndex(const char* name) {
    if (name == nullptr) {
        connection_->SetError(kCVErrInvalidArgument);
        return 0;
    }
    return cvStmtColumnNumber(connection_->context, number_, name);
}

const char* SchemaImpl::GetColumnName(uint16_t column) {
    if (!check(column))
        return nullptr;
    return connection_->Text(columns_[column - 1].name);
}

// ---- result set

CVContext* ResultSetImpl::ctx() const {
    return connection_->context;
}

void ResultSetImpl::Close() {
    cvStmtClose(ctx(), number_);
    connection_->Unlink(this);
    if (owner_ != nullptr)
        owner_->ResultSetGone();
    else if (ownsStatement_)
        cvStmtDrop(ctx(), &number_);
    delete this;
}

CVResultSetSchema* ResultSetImpl::GetResultSetSchema() {
    ctx()->ClearError();
    return &schema_;
}

bool ResultSetImpl::move(int kind, int32_t offset) {
    cvStmtFetch(ctx(), number_, kind, offset);
    return ctx()->sqlcode == 0;
}

int16_t ResultSetImpl::GetState() {
    int state = cvStmtCursorState(ctx(), number_);
    return static_cast<int16_t>(ctx()->sqlcode < 0 ? -1 : state);
}

uint32_t ResultSetImpl::GetRowCount(uint32_t threshold) {
    CVContext* c = ctx();
    int16_t state = GetState();
    if (state < 0)
        return 0;
    auto step = [&](int kind, int32_t offset) {
        cvStmtFetch(c, number_, kind, offset);
        return c->sqlcode == 0;
    };
    uint32_t position = 0;  // the current row's 1-based position
    uint32_t count = 0;
    if (state == 1) {
        position = 1;
        while (step(2, -1))
            ++position;
        step(1, static_cast<int32_t>(position));
        count = position;
    } else if (step(3, 0) && step(2, 1)) {
        count = 1;
    }
    while (count != 0 && (threshold == 0 || count < threshold) && step(2, 1))
        ++count;
    if (threshold != 0 && count > threshold)
        count = threshold;
    if (state == 1)
        step(1, static_cast<int32_t>(position));
    else
        step(state == 3 ? 4 : 3, 0);
    c->ClearError();
    return count;
}

bool ResultSetImpl::read(uint16_t column, int16_t hostType, int16_t length, void* data, int16_t* indicatorOut) {
    ctx()->ClearError();
    if (!schema_.check(column))
        return false;
    int16_t indicator = 0;
    CVHostItem item{hostType, length, data, &indicator};
    cvStmtGetData(ctx(), number_, column, &item);
    if (indicatorOut != nullptr)
        *indicatorOut = indicator;
    return ctx()->sqlcode >= 0 && indicator >= 0;
}

bool ResultSetImpl::IsNull(uint16_t column) {
    ctx()->ClearError();
    if (!schema_.check(column))
        return true;
    char dummy[2];
    int16_t indicator = 0;
    CVHostItem item{kCVHostText, 1, dummy, &indicator};
    cvStmtGetData(ctx(), number_, column, &item);
    return indicator < 0;
}

int64_t ResultSetImpl::GetIntegerOfType(uint16_t column, int valueType) {
    int64_t v = 0;
    switch (valueType) {
        case kCVValueInt32: {
            int32_t x = 0;
            read(column, kCVHostInt, 4, &x);
            return x;
        }
        case kCVValueUInt32: {
            uint32_t x = 0;
            read(column, kCVHostUnsignedInt, 4, &x);
            return x;
        }
        case kCVValueInt16: {
            int16_t x = 0;
            read(column, kCVHostSmallint, 2, &x);
            return x;
        }
        case kCVValueUInt16: {
            uint16_t x = 0;
            read(column, kCVHostUnsignedSmallint, 2, &x);
            return x;
        }
        case kCVValueInt64:
            read(column, kCVHostBigint, 8, &v);
            return v;
        case kCVValueUInt64: {
            uint64_t x = 0;
            read(column, kCVHostUnsignedBigint, 8, &x);
            return static_cast<int64_t>(x);
        }
        case kCVValueTinyint: {
            uint8_t x = 0;
            read(column, kCVHostTinyint, 1, &x);
            return x;
        }
        case kCVValueBit: {
            uint8_t x = 0;
            read(column, kCVHostBit, 1, &x);
            return x;
        }
        default:
            connection_->SetError(kCVErrUnsupportedType);
            return 0;
    }
}

bool ResultSetImpl::GetDateTime(uint16_t column, CVDateParts* parts) {
    if (parts == nullptr) {
        connection_->SetError(kCVErrInvalidArgument);
        return false;
    }
    *parts = CVDateParts{};
    read(column, kCVHostDateParts, 16, parts);
    return ctx()->sqlcode >= 0;
}

bool ResultSetImpl::GetString(uint16_t column, char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0 || size >= 32768) {
        connection_->SetError(kCVErrInvalidArgument);
        return false;
    }
    buffer[0] = '\0';
    int16_t indicator = 0;
    read(column, kCVHostText, static_cast<int16_t>(size), buffer, &indicator);
    if (indicator < 0)
        buffer[0] = '\0';
    return ctx()->sqlcode >= 0;
}

bool ResultSetImpl::GetBinary(uint16_t column, uint8_t* buffer, uint32_t size) {
    if (buffer == nullptr || size >= 32768) {
        connection_->SetError(kCVErrInvalidArgument);
        return false;
    }
    std::memset(buffer, 0, 2);
    read(column, kCVHostBinary, static_cast<int16_t>(size + 2), buffer);
    return ctx()->sqlcode >= 0;
}

uint32_t ResultSetImpl::GetStringLength(uint16_t column) {
    char dummy[1];
    int16_t indicator = 0;
    if (!read(column, kCVHostText, 1, dummy, &indicator))
        return 0;
    return indicator > 0 ? static_cast<uint32_t>(indicator) : 0;
}

uint32_t ResultSetImpl::ReadTextPart(uint16_t column, char* buffer, uint32_t size, uint32_t offset) {
    ctx()->ClearError();
    if (!schema_.check(column))
        return 0;
    if (buffer == nullptr && size != 0) {
        connection_->SetError(kCVErrInvalidArgument);
        return 0;
    }
    readPositions_.resize(schema_.GetColumnCount(), 0);
    return cvStmtReadText(ctx(), number_, column, buffer, size, offset, &readPositions_[column - 1]);
}

bool ResultSetImpl::write(uint16_t column, int16_t hostType, int16_t length, void* data) {
    ctx()->ClearError();
    if (!schema_.check(column))
        return false;
    if (!table_) {
        connection_->SetError(kCVErrStatementState);  // a query cursor binds values only in update mode
        return false;
    }
    int16_t indicator = 0;
    CVHostItem item{hostType, length, data, &indicator};
    cvStmtPutData(ctx(), number_, column, &item);
    return ctx()->sqlcode >= 0;
}

bool ResultSetImpl::SetNull(uint16_t column) {
    ctx()->ClearError();
    if (!schema_.check(column))
        return false;
    if (!table_) {
        connection_->SetError(kCVErrStatementState);
        return false;
    }
    int16_t indicator = -1;
    CVHostItem item{0, 0, nullptr, &indicator};
    cvStmtPutData(ctx(), number_, column, &item);
    return ctx()->sqlcode >= 0;
}

bool ResultSetImpl::SetIntegerOfType(uint16_t column, int64_t value, int valueType) {
    switch (valueType) {
        case kCVValueInt32: {
            int32_t x = static_cast<int32_t>(value);
            return write(column, kCVHostInt, 4, &x);
        }
        case kCVValueUInt32: {
            uint32_t x = static_cast<uint32_t>(value);
            return write(column, kCVHostUnsignedInt, 4, &x);
        }
        case kCVValueInt16: {
            int16_t x = static_cast<int16_t>(value);
            return write(column, kCVHostSmallint, 2, &x);
        }
        case kCVValueUInt16: {
            uint16_t x = static_cast<uint16_t>(value);
            return write(column, kCVHostUnsignedSmallint, 2, &x);
        }
        case kCVValueInt64:
            return write(column, kCVHostBigint, 8, &value);
        case kCVValueUInt64: {
            uint64_t x = static_cast<uint64_t>(value);
            return write(column, kCVHostUnsignedBigint, 8, &x);
        }
        case kCVValueTinyint: {
            uint8_t x = static_cast<uint8_t>(value);
            return write(column, kCVHostTinyint, 1, &x);
        }
        case kCVValueBit: {
            uint8_t x = value != 0 ? 1 : 0;
            return write(column, kCVHostBit, 1, &x);
        }
        default:
            connection_->SetError(kCVErrUnsupportedType);
            return false;
    }
}

bool ResultSetImpl::SetString(uint16_t column, const char* text, int32_t length) {
    if (text == nullptr)
        return SetNull(column);
    size_t len = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    if (len >= 32768) {
        connection_->SetError(kCVErrInvalidArgument);
        return false;
    }
    return write(column, kCVHostFixedText, static_cast<int16_t>(len), const_cast<char*>(text));
}

uint16_t ResultSetImpl::byName(const char* name) {
    if (name == nullptr) {
        connection_->SetError(kCVErrInvalidArgument);
        return 0;
    }
    nameCache_.resize(schema_.GetColumnCount());
    for (size_t i = 0; i < nameCache_.size(); ++i)
        if (!nameCache_[i].empty() && strcasecmp(nameCache_[i].c_str(), name) == 0)
            return static_cast<uint16_t>(i + 1);
    ++engineLookups;
    uint16_t n = cvStmtColumnNumber(ctx(), number_, name);
    if (n != 0)
        nameCache_[n - 1] = name;
    return n;  // 0: the numbered operation reports -143 with 0
}

// ---- prepared statement

CVContext* PreparedStatementImpl::ctx() const {
    return connection_->context;
}

void PreparedStatementImpl::Close() {
    connection_->Unlink(this);
    if (resultSet_ != nullptr)
        resultSet_->OwnerGone();  // the result set stays usable and drops the statement at its close
    else
        cvStmtDrop(ctx(), &number_);
    delete this;
}

CVResultSetSchema* PreparedStatementImpl::GetResultSetSchema() {
    ctx()->ClearError();
    return &schema_;
}

bool PreparedStatementImpl::ExecuteStatement() {
    cvStmtExecute(ctx(), &number_);
    return ctx()->sqlcode == 0;
}

CVResultSet* PreparedStatementImpl::ExecuteQuery() {
    if (resultSet_ != nullptr) {
        connection_->SetError(kCVErrResultSetOpen);
        return nullptr;
    }
    cvStmtOpen(ctx(), number_);
    if (ctx()->sqlcode != 0)
        return nullptr;
    auto* rs = new (std::nothrow) ResultSetImpl(connection_, this, number_);
    if (rs == nullptr) {
        cvStmtClose(ctx(), number_);
        connection_->SetError(kCVErrOutOfMemory);
        return nullptr;
    }
    connection_->Link(rs);
    resultSet_ = rs;
    return rs;
}

bool PreparedStatementImpl::ProducesResultSet() {
    return cvStmtIsQuery(ctx(), number_) == 1;
}

int32_t PreparedStatementImpl::GetAffectedRowCount() {
    return ctx()->ErrorPosition();
}

uint16_t PreparedStatementImpl::GetParameterCount() {
    return cvStmtParameterCount(ctx(), number_, nullptr, 0);
}

uint16_t PreparedStatementImpl::GetParameterIndex(const char* name) {
    if (name == nullptr || std::strlen(name) >= 32768) {
        connection_->SetError(kCVErrInvalidArgument);
        return 0;
    }
    return cvStmtParameterIndex(ctx(), number_, name);
}

bool PreparedStatementImpl::checkParameter(uint16_t n) {
    ctx()->ClearError();
    if (n >= 1 && n <= GetParameterCount())
        return true;
    connection_->SetError(kCVErrParameterNumber);
    return false;
}

int PreparedStatementImpl::GetParameterType(uint16_t n) {
    if (!checkParameter(n))
        return 0;
    std::vector<uint8_t> types(n);
    cvStmtParameterCount(ctx(), number_, types.data(), n);
    return cvApiValueType(types[n - 1]);
}

bool PreparedStatementImpl::put(uint16_t n, int16_t hostType, int16_t length, void* data) {
    if (!checkParameter(n))
        return false;
    int16_t indicator = 0;
    CVHostItem item{hostType, length, data, &indicator};
    cvStmtPutData(ctx(), number_, n, &item);
    return ctx()->sqlcode >= 0;
}

bool PreparedStatementImpl::SetParameterNull(uint16_t n) {
    if (!checkParameter(n))
        return false;
    int16_t indicator = -1;
    CVHostItem item{0, 0, nullptr, &indicator};
    cvStmtPutData(ctx(), number_, n, &item);
    return ctx()->sqlcode >= 0;
}

bool PreparedStatementImpl::SetParameterIntegerOfType(uint16_t n, int64_t value, int valueType) {
    switch (valueType) {
        case kCVValueInt32: {
            int32_t x = static_cast<int32_t>(value);
            return put(n, kCVHostInt, 4, &x);
        }
        case kCVValueUInt32: {
            uint32_t x = static_cast<uint32_t>(value);
            return put(n, kCVHostUnsignedInt, 4, &x);
        }
        case kCVValueInt16: {
            int16_t x = static_cast<int16_t>(value);
            return put(n, kCVHostSmallint, 2, &x);
        }
        case kCVValueUInt16: {
            uint16_t x = static_cast<uint16_t>(value);
            return put(n, kCVHostUnsignedSmallint, 2, &x);
        }
        case kCVValueInt64:
            return put(n, kCVHostBigint, 8, &value);
        case kCVValueUInt64: {
            uint64_t x = static_cast<uint64_t>(value);
            return put(n, kCVHostUnsignedBigint, 8, &x);
        }
        case kCVValueTinyint: {
            uint8_t x = static_cast<uint8_t>(value);
            return put(n, kCVHostTinyint, 1, &x);
        }
        case kCVValueBit: {
            uint8_t x = value != 0 ? 1 : 0;
            return put(n, kCVHostBit, 1, &x);
        }
        default:
            connection_->SetError(kCVErrUnsupportedType);
            return false;
    }
}

bool PreparedStatementImpl::SetParameterString(uint16_t n, const char* text, int32_t length) {
    if (text == nullptr)
        return SetParameterNull(n);
    size_t len = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    if (len >= 32768) {
        connection_->SetError(kCVErrInvalidArgument);
        return false;
    }
    return put(n, kCVHostFixedText, static_cast<int16_t>(len), const_cast<char*>(text));
}

bool PreparedStatementImpl::SetParameterBinary(uint16_t n, const uint8_t* value) {
    if (value == nullptr)
        return SetParameterNull(n);
    uint16_t len = 0;
    std::memcpy(&len, value, 2);
    return put(n, kCVHostBinary, static_cast<int16_t>(len + 2), const_cast<uint8_t*>(value));
}

// ---- schema objects: snapshots of the catalog's table descriptions

constexpr int32_t kCVErrNoIndexForColumn = -1101;

class IndexSchemaImpl final : public CVIndexSchema, public CVConnectionChild {
  public:
    IndexSchemaImpl(ConnectionImpl* c, std::string table, CVTableDescription::Index index)
        : connection_(c), table_(std::move(table)), index_(std::move(index)) {}
    void CloseChild() override { Close(); }
    void Close() override {
        connection_->Unlink(this);
        delete this;
    }
    const char* GetName() override { return connection_->Text(index_.name); }
    const char* GetTableName() override { return connection_->Text(table_); }
    uint16_t GetColumnCount() override { return static_cast<uint16_t>(index_.columns.size()); }
    const char* GetColumnName(uint16_t n) override {
        connection_->context->ClearError();
        if (!check(n))
            return nullptr;
        return connection_->Text(index_.columns[n - 1]);
    }
    uint16_t GetIndexColumnPosition(const char* column) override {
        connection_->context->ClearError();
        if (column == nullptr) {
            connection_->SetError(kCVErrInvalidArgument);
            return 0;
        }
        for (size_t i = 0; i < index_.columns.size(); ++i)
            if (strcasecmp(index_.columns[i].c_str(), column) == 0)
                return static_cast<uint16_t>(i + 1);
        connection_->PostErrorText(kCVErrColumnNumber, column);
        return 0;
    }
    bool IsColumnDescending(uint16_t n) override {
        connection_->context->ClearError();
        return check(n) && index_.descending[n - 1];
    }
    bool IsUnique() override { return index_.unique; }

  private:
    bool check(uint16_t n) {
        if (n >= 1 && n <= index_.columns.size())
            return true;
        connection_->PostErrorNumber(kCVErrColumnNumber, n);
        return false;
    }
    ConnectionImpl* connection_;
    std::string table_;
    CVTableDescription::Index index_;
};

class TableSchemaImpl final : public CVTableSchema, public CVConnectionChild {
  public:
    TableSchemaImpl(ConnectionImpl* c, CVTableDescription table) : connection_(c), table_(std::move(table)) {}
    void CloseChild() override { Close(); }
    void Close() override {
        connection_->Unlink(this);
        delete this;
    }
    const char* GetName() override { return connection_->Text(table_.name); }
    uint16_t GetColumnCount() override { return static_cast<uint16_t>(table_.columns.size()); }
    const char* GetColumnName(uint16_t column) override {
        return check(column) ? connection_->Text(table_.columns[column - 1].name) : nullptr;
    }
    int GetColumnType(uint16_t column) override {
        return check(column) ? cvApiValueType(table_.columns[column - 1].dataType) : 0;
    }
    int GetColumnSqlTypeCode(uint16_t column) override {
        return check(column) ? cvApiSqlTypeCode(table_.columns[column - 1].dataType) : 0;
    }
    bool IsColumnNullable(uint16_t column) override { return check(column) && table_.columns[column - 1].nullable; }
    const char* FindIndexForColumn(uint16_t column) override {
        if (!check(column))
            return nullptr;
        const std::string& name = table_.columns[column - 1].name;
        const CVTableDescription::Index* found = nullptr;
        for (const auto& ix : table_.indexes)
            if (!ix.columns.empty() && ix.columns[0] == name && (found == nullptr || ix.name == "primary"))
                found = &ix;
        if (found == nullptr) {
            connection_->PostErrorNumber(kCVErrNoIndexForColumn, column);
            return nullptr;
        }
        return connection_->Text(found->name);
    }
    uint16_t GetIndexCount() override { return static_cast<uint16_t>(table_.indexes.size()); }
    CVIndexSchema* NextIndex(uint16_t* iterator) override {
        connection_->context->ClearError();
        if (iterator == nullptr) {
            connection_->SetError(kCVErrInvalidArgument);
            return nullptr;
        }
        uint16_t i = *iterator == 0 ? 1 : *iterator;
        if (i > table_.indexes.size())
            return nullptr;
        *iterator = static_cast<uint16_t>(i + 1);
        return make(table_.indexes[i - 1]);
    }
    CVIndexSchema* GetIndexSchema(const char* name) override {
        connection_->context->ClearError();
        if (name == nullptr) {
            connection_->SetError(kCVErrInvalidArgument);
            return nullptr;
        }
        for (const auto& ix : table_.indexes)
            if (strcasecmp(ix.name.c_str(), name) == 0)
                return make(ix);
        connection_->PostErrorText(kCVErrIndexName, name);
        return nullptr;
    }
    CVIndexSchema* GetPrimaryKey() override {
        connection_->context->ClearError();
        for (const auto& ix : table_.indexes)
            if (ix.name == "primary")
                return make(ix);
        if (table_.indexes.empty()) {
            connection_->PostErrorText(kCVErrIndexName, "primary");
            return nullptr;
        }
        return make(table_.indexes[0]);
    }

  private:
    bool check(uint16_t column) {
        connection_->context->ClearError();
        if (column >= 1 && column <= table_.columns.size())
            return true;
        connection_->PostErrorNumber(kCVErrColumnNumber, column);
        return false;
    }
    CVIndexSchema* make(const CVTableDescription::Index& ix) {
        auto* schema = new (std::nothrow) IndexSchemaImpl(connection_, table_.name, ix);
        if (schema == nullptr) {
            connection_->SetError(kCVErrOutOfMemory);
            return nullptr;
        }
        connection_->Link(schema);
        return schema;
    }
    ConnectionImpl* connection_;
    CVTableDescription table_;
};

class DatabaseSchemaImpl final : public CVDatabaseSchema, public CVConnectionChild {
  public:
    explicit DatabaseSchemaImpl(ConnectionImpl* c) : connection_(c) {}
    void CloseChild() override { Close(); }
    void Close() override {
        connection_->Unlink(this);
        delete this;
    }
    uint16_t GetTableCount() override {
        std::vector<CVTableDescription> tables;
        cvConnectionDescribeTables(connection_, &tables);
        return static_cast<uint16_t>(tables.size());
    }
    CVTableSchema* NextTable(uint16_t* iterator) override {
        if (iterator == nullptr) {
            connection_->SetError(kCVErrInvalidArgument);
            return nullptr;
        }
        std::vector<CVTableDescription> tables;
        if (!cvConnectionDescribeTables(connection_, &tables))
            return nullptr;
        uint16_t i = *iterator == 0 ? 1 : *iterator;
        if (i > tables.size())
            return nullptr;
        *iterator = static_cast<uint16_t>(i + 1);
        return make(std::move(tables[i - 1]));
    }
    CVTableSchema* GetTableSchema(const char* name) override {
        if (name == nullptr) {
            connection_->SetError(kCVErrInvalidArgument);
            return nullptr;
        }
        std::vector<CVTableDescription> tables;
        if (!cvConnectionDescribeTables(connection_, &tables))
            return nullptr;
        for (auto& t : tables)
            if (strcasecmp(t.name.c_str(), name) == 0)
                return make(std::move(t));
        connection_->PostErrorText(kCVErrUnknownTable, name);
        return nullptr;
    }

  private:
    CVTableSchema* make(CVTableDescription table) {
        auto* schema = new (std::nothrow) TableSchemaImpl(connection_, std::move(table));
        if (schema == nullptr) {
            connection_->SetError(kCVErrOutOfMemory);
            return nullptr;
        }
        connection_->Link(schema);
        return schema;
    }
    ConnectionImpl* connection_;
};

CVDatabaseSchema* ConnectionImpl::GetDatabaseSchema() {
    auto* schema = new (std::nothrow) DatabaseSchemaImpl(this);
    if (schema == nullptr) {
        SetError(kCVErrOutOfMemory);
        return nullptr;
    }
    context->ClearError();
    Link(schema);
    return schema;
}

// ---- connection

void ConnectionImpl::Close(CVError* error) {
    while (children != nullptr)
        children->CloseChild();
    cvStmtDisconnect(context);
    if (error != nullptr)
        error->CopyFromContext(context);
    if (context == &ownContext)
        cvShutdownEngine(&ownContext);
    delete this;
}

CVPreparedStatement* ConnectionImpl::PrepareStatement(const char* sql) {
    if (sql == nullptr) {
        SetError(kCVErrInvalidArgument);
        return nullptr;
    }
    uint16_t number = 0;
    cvStmtPrepare(context, &number, sql, kCVStmtCompilePrepared);
    if (context->sqlcode < 0)
        return nullptr;
    auto* st = new (std::nothrow) PreparedStatementImpl(this, number);
    if (st == nullptr) {
        cvStmtDrop(context, &number);
        SetError(kCVErrOutOfMemory);
        return nullptr;
    }
    context->ClearError();
    Link(st);
    return st;
}

CVResultSet* ConnectionImpl::OpenTable(const char* table, const char* index) {
    if (table == nullptr) {
        SetError(kCVErrInvalidArgument);
        return nullptr;
    }
    uint16_t number = 0;
    cvStmtOpenTable(context, table, index, &number);
    if (context->sqlcode < 0)
        return nullptr;
    auto* rs = new (std::nothrow) ResultSetImpl(this, nullptr, number);
    if (rs == nullptr) {
        cvStmtClose(context, number);
        SetError(kCVErrOutOfMemory);
        return nullptr;
    }
    bool keyed = false;
    cvStmtIsTableCursor(context, number, &keyed);
    rs->MarkTable(keyed);
    context->ClearError();
    Link(rs);
    return rs;
}

bool ConnectionImpl::ExecuteStatement(const char* sql) {
    if (sql == nullptr) {
        SetError(kCVErrInvalidArgument);
        return false;
    }
    cvStmtExecuteImmediate(context, sql, nullptr, 0);
    return context->sqlcode == 0;
}

bool ConnectionImpl::QueryFirstValueV(void* buffer, uint32_t size, int valueType, const char* sql, va_list args) {
    CVPreparedStatement* st = PrepareStatement(sql);
    if (st == nullptr)
        return false;
    uint16_t count = st->GetParameterCount();
    for (uint16_t i = 1; i <= count; ++i) {
        const char* text = va_arg(args, const char*);
        if (text == nullptr)
            break;
        if (!st->SetParameterString(i, text, -1)) {
            CVError kept;
            kept.CopyFromContext(context);
            st->Close();
            kept.CopyToContext(context);
            return false;
        }
    }
    CVResultSet* rs = st->ExecuteQuery();
    if (rs == nullptr) {
        CVError kept;
        kept.CopyFromContext(context);
        st->Close();
        kept.CopyToContext(context);
        return false;
    }
    bool result = false;
    if (rs->Next()) {
        switch (valueType) {
            case 1:
            case 2: {
                auto v = static_cast<uint32_t>(rs->GetIntegerOfType(1, valueType));
                std::memcpy(buffer, &v, 4);
                break;
            }
            case 3:
            case 4: {
                auto v = static_cast<uint16_t>(rs->GetIntegerOfType(1, valueType));
                std::memcpy(buffer, &v, 2);
                break;
            }
            case 5:
            case 6: {
                int64_t v = rs->GetIntegerOfType(1, valueType);
                std::memcpy(buffer, &v, 8);
                break;
            }
            case 7:
            case 8: {
                auto v = static_cast<uint8_t>(rs->GetIntegerOfType(1, valueType));
                std::memcpy(buffer, &v, 1);
                break;
            }
            case 9: {
                double v = rs->GetDouble(1);
                std::memcpy(buffer, &v, 8);
                break;
            }
            case 10: {
                float v = rs->GetFloat(1);
                std::memcpy(buffer, &v, 4);
                break;
            }
            case 11:
                rs->GetBinary(1, static_cast<uint8_t*>(buffer), size);
                break;
            case 12:
                rs->GetDateTime(1, static_cast<CVDateParts*>(buffer));
                break;
            case 13:
            case 14:
                rs->GetString(1, static_cast<char*>(buffer), size);
                break;
            default:
                SetError(kCVErrInvalidArgument);
                break;
        }
        if (context->sqlcode >= 0) {
            CVError kept;
            kept.CopyFromContext(context);
            result = !rs->IsNull(1);
            kept.CopyToContext(context);
        }
    }
    CVError kept;
    kept.CopyFromContext(context);
    rs->Close();
    st->Close();
    kept.CopyToContext(context);
    return result;
}

bool ConnectionImpl::SetDatabaseOption(const char* name, const char* value) {
    if (name == nullptr) {
        SetError(kCVErrInvalidArgument);
        return false;
    }
    std::string sql = std::string("SET OPTION ") + name + " = ";
    if (value != nullptr) {
        sql += '\'';
        for (const char* p = value; *p != '\0'; ++p) {
            sql += *p;
            if (*p == '\'')
                sql += '\'';
        }
        sql += '\'';
    }
    return ExecuteStatement(sql.c_str());
}

void installOptionalParts() {
    static std::once_flag once;
    std::call_once(once, [] {
        cvInstallBuiltinFunctions();
        cvInstallEventHooks();
        cvInstallSchemaHooks();
    });
}

CVConnection* open(const char* connectionString, const char* creation, bool create, CVError* error, CVContext* shared) {
    if (error != nullptr)
        *error = CVError{};
    if (!initialised()) {
        if (error != nullptr)
            error->sqlcode = kCVErrNotInitialised;
        return nullptr;
    }
    auto* c = new (std::nothrow) ConnectionImpl;
    if (c == nullptr) {
        if (error != nullptr)
            error->sqlcode = kCVErrOutOfMemory;
        return nullptr;
    }
    bool registered = false;
    if (shared != nullptr && !create)
        c->context = shared;
    else
        registered = cvSqlContextInit(&c->ownContext) != 0;
    bool ok = (shared != nullptr && !create) || registered;
    if (ok)
        ok = create ? cvStmtCreateDatabase(c->context, connectionString != nullptr ? connectionString : "", creation)
                    : cvStmtConnect(c->context, connectionString != nullptr ? connectionString : "");
    if (!ok) {
        if (error != nullptr)
            error->CopyFromContext(c->context);
        if (registered)
            cvShutdownEngine(&c->ownContext);
        delete c;
        return nullptr;
    }
    return c;
}

}  // namespace

CVResultSet* cvConnectionOpenQuery(CVConnection* connection, const char* sql, const char* const* textParameters,
                                   int parameterCount) {
    auto* c = static_cast<ConnectionImpl*>(connection);
    CVContext* ctx = c->context;
    if (sql == nullptr) {
        c->SetError(kCVErrInvalidArgument);
        return nullptr;
    }
    uint16_t number = 0;
    cvStmtPrepare(ctx, &number, sql, kCVStmtCompileCatalog);
    if (ctx->sqlcode < 0)
        return nullptr;
    auto fail = [&] {
        CVError kept;
        kept.CopyFromContext(ctx);
        cvStmtDrop(ctx, &number);
        kept.CopyToContext(ctx);
        return nullptr;
    };
    for (int i = 0; i < parameterCount; ++i) {
        const char* text = textParameters[i] != nullptr ? textParameters[i] : "";
        int16_t indicator = textParameters[i] != nullptr ? 0 : -1;
        CVHostItem item{kCVHostFixedText, static_cast<int16_t>(std::strlen(text)), const_cast<char*>(text), &indicator};
        cvStmtPutData(ctx, number, static_cast<uint16_t>(i + 1), &item);
        if (ctx->sqlcode < 0)
            return fail();
    }
    cvStmtOpen(ctx, number);
    if (ctx->sqlcode != 0)
        return fail();
    auto* rs = new (std::nothrow) ResultSetImpl(c, nullptr, number);
    if (rs == nullptr) {
        c->SetError(kCVErrOutOfMemory);
        return fail();
    }
    rs->OwnStatement();
    ctx->ClearError();
    c->Link(rs);
    return rs;
}

bool cvConnectionDescribeTables(CVConnection* connection, std::vector<CVTableDescription>* tables) {
    tables->clear();
    CVContext* ctx = static_cast<ConnectionImpl*>(connection)->context;
    cvOnConnection(ctx, [&] {
        CVDatabase* db = cvCurrentDatabase();
        if (db == nullptr)
            return;
        for (const auto& t : db->userTables) {
            CVTableDescription d;
            d.name = t->name;
            for (const CVColumnDescriptor& col : t->columns) {
                CVTableDescription::Column c;
                c.name = col.name;
                c.type = cvTypeName(col.DataType());
                if (col.DataType() == kCVVarchar || col.DataType() == kCVBinary)
                    c.type += "(" + std::to_string(col.size) + ")";
                c.nullable = col.Nullable();
                c.dataType = col.DataType();
                d.columns.push_back(std::move(c));
            }
            for (const CVIndexDescriptor& ix : t->indexes) {
                CVTableDescription::Index i;
                i.name = ix.name;
                i.unique = (ix.flags & kCVIndexUniqueKey) != 0;
                for (size_t k = 0; k < ix.keys.size(); ++k) {
                    uint16_t column = ix.KeyColumn(k);
                    if (column < t->columns.size()) {
                        i.columns.push_back(t->columns[column].name);
                        i.descending.push_back((ix.keys[k] & kCVKeyDescending) != 0);
                    }
                }
                d.indexes.push_back(std::move(i));
            }
            tables->push_back(std::move(d));
        }
    });
    return ctx->sqlcode >= 0;
}

int cvApiValueType(uint8_t engineType) {
    switch (engineType & 0x1F) {
        case kCVSmallint:
            return 3;
        case kCVInteger:
            return 1;
        case kCVNumeric:
            return 13;
        case kCVFloat:
            return 10;
        case kCVDouble:
            return 9;
        case kCVDate:
        case kCVTimestampType:
        case kCVTime:
        case kCVTimestampTz:
            return 12;
        case kCVVarchar:
        case kCVLongVarchar:
        case kCVGeometry:
        case kCVUniqueIdentifier:
            return 13;
        case kCVBinary:
        case kCVLongBinary:
            return 11;
        case kCVTinyint:
            return 7;
        case kCVBigint:
            return 5;
        case kCVUnsignedInt:
            return 2;
        case kCVUnsignedSmallint:
            return 4;
        case kCVUnsignedBigint:
            return 6;
        case kCVBit:
            return 8;
        default:
            return 0;
    }
}

int cvApiSqlTypeCode(uint8_t engineType) {
    switch (engineType & 0x1F) {
        case kCVSmallint:
            return 3;
        case kCVInteger:
            return 1;
        case kCVNumeric:
            return 14;
        case kCVFloat:
            return 13;
        case kCVDouble:
            return 12;
        case kCVDate:
            return 10;
        case kCVVarchar:
            return 16;
        case kCVLongVarchar:
            return 17;
        case kCVBinary:
            return 15;
        case kCVLongBinary:
            return 18;
        case kCVTimestampType:
            return 9;
        case kCVTime:
            return 11;
        case kCVGeometry:
            return 20;
        case kCVTinyint:
            return 7;
        case kCVBigint:
            return 5;
        case kCVUnsignedInt:
            return 2;
        case kCVUnsignedSmallint:
            return 4;
        case kCVUnsignedBigint:
            return 6;
        case kCVBit:
            return 8;
        case kCVTimestampTz:
            return 21;
        case kCVUniqueIdentifier:
            return 19;
        default:
            return 0;
    }
}

int CVDatabaseManager::Init() {
    if (initialised())
        return 0;
    installOptionalParts();
    CVContext& ctx = managerContext();
    ctx.Init();
    if (cvSqlContextInit(&ctx) == 0)
        return 0;
    initialised() = true;
    return 1;
}

void CVDatabaseManager::Fini() {
    if (initialised())
        cvShutdownEngine(&managerContext());
    initialised() = false;
}

CVConnection* CVDatabaseManager::OpenConnection(const char* connectionString, CVError* error, CVContext* shared) {
    return open(connectionString, nullptr, false, error, shared);
}

CVConnection* CVDatabaseManager::CreateDatabase(const char* connectionString, const char* creationParameters,
                                                CVError* error) {
    return open(connectionString, creationParameters, true, error, nullptr);
}
