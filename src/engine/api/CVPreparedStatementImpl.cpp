// Prepared statements: parameters bound by number through the statement layer, long parameters written in
// pieces, and the result set of a query, which may outlive its statement.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/api/CVApiImpl.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/values/CVUuid.h"

PreparedStatementImpl::PreparedStatementImpl(ConnectionImpl* connection, uint16_t number, int16_t parameters)
    : connection_(connection),
      number_(number),
      inputs_(parameters),
      schema_(std::make_shared<SchemaImpl>(connection, number)),
      streams_(connection->context, number) {
    // The initializers have already built the schema, which describes the statement too. If the
    // context holds an error by now, the inputs are not described and that error is left for the
    // caller to read.
    if (connection->context->sqlcode >= 0)
        cvStmtDescribe(connection->context, number, &inputs_, kCVDescribeInputs);
}

CVContext* PreparedStatementImpl::ctx() const {
    return connection_->context;
}

CVConnection* PreparedStatementImpl::GetConnection() {
    return connection_;
}

// Streams go first, because closing a writer completes its value and needs the statement. The
// object deletes itself at the end, so the caller's pointer is dead after this call and no member
// may be touched after the delete.
void PreparedStatementImpl::Close() {
    streams_.CloseAll();
    connection_->Unlink(this);
    if (resultSet_ != nullptr)
        resultSet_->OwnerGone();  // the result set stays usable and drops the statement at its close
    else
        cvStmtDrop(ctx(), &number_);
    delete this;
}

// The schema is shared with the result sets of this statement, which is why it can outlive the
// statement. The caller gets a plain pointer and does not own it.
CVResultSetSchema* PreparedStatementImpl::GetResultSetSchema() {
    ctx()->ClearError();
    return schema_.get();
}

bool PreparedStatementImpl::ExecuteStatement() {
    ctx()->ClearError();
    // Closing the writers completes long parameters sent in parts, so it has to happen before the
    // execution. The context was cleared just above, so a negative sqlcode after it means that a
    // value could not be completed, and the statement is not run.
    streams_.CloseAll();
    if (ctx()->sqlcode < 0)
        return false;
    cvStmtExecute(ctx(), &number_);
    return connection_->StatementDone();
}

CVResultSet* PreparedStatementImpl::ExecuteQuery() {
    ctx()->ClearError();
    // A statement has at most one open result set, since both work on the same statement number.
    // The caller must close the first before running the query again.
    if (resultSet_ != nullptr) {
        connection_->SetError(kCVErrResultSetOpen);
        return nullptr;
    }
    streams_.CloseAll();
    if (ctx()->sqlcode < 0)
        return nullptr;
    cvStmtOpen(ctx(), number_);
    if (ctx()->sqlcode != 0)
        return nullptr;
    // The result set object of an earlier execution is reused if there is one. release() hands it
    // over, so the statement no longer owns it while it is open.
    ResultSetImpl* rs = spareResultSet_.release();
    if (rs != nullptr)
        rs->Reopen();
    else
        rs = new (std::nothrow) ResultSetImpl(connection_, this, number_);
    // The cursor is already open here, so it is closed again before giving up. The error is set
    // after the close, so that out of memory is what the caller reads.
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
    uint8_t query = 0;
    CVHostItem answer{kCVHostBit, 1, &query, nullptr};
    cvStmtGetInfo(ctx(), number_, CVStmtInfo::IsQuery, nullptr, &answer);
    return ctx()->sqlcode >= 0 && query == 1;
}

// The count is read from the context and not kept here, so it has to be fetched before another
// call on the same connection changes the context.
int32_t PreparedStatementImpl::GetAffectedRowCount() {
    return ctx()->ErrorPosition();
}

uint16_t PreparedStatementImpl::GetParameterCount() {
    return static_cast<uint16_t>(inputs_.items.size());
}

uint16_t PreparedStatementImpl::GetParameterIndex(const char* name) {
    ctx()->ClearError();
    if (name == nullptr || std::strlen(name) >= 32768) {
        connection_->SetError(kCVErrInvalidArgument);
        return 0;
    }
    int16_t index = 0;
    CVHostItem question{kCVHostText, 0, const_cast<char*>(name), nullptr};
    CVHostItem answer{kCVHostSmallint, 2, &index, nullptr};
    cvStmtGetInfo(ctx(), number_, CVStmtInfo::ParameterNumber, &question, &answer);
    // Parameters are numbered from 1, which leaves 0 free to mean that the name was not found or
    // the request failed.
    return ctx()->sqlcode < 0 ? 0 : static_cast<uint16_t>(index);
}

// Numbers run from 1 to the parameter count; with two parameters, 0 and 3 are refused. The context
// is cleared first, so an error read after a setter belongs to that setter.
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
    return cvApiValueType(static_cast<uint8_t>(inputs_.items[n - 1].type));
}

bool PreparedStatementImpl::put(uint16_t n, int16_t hostType, int16_t length, void* data) {
    if (!checkParameter(n))
        return false;
    int16_t indicator = 0;
    CVHostItem item{hostType, length, data, &indicator};
    cvStmtPutData(ctx(), number_, n, &item);
    return connection_->Ok();
}

bool PreparedStatementImpl::SetParameterNull(uint16_t n) {
    if (!checkParameter(n))
        return false;
    // A negative indicator marks the value as NULL, so the item needs neither a host type nor
    // data.
    int16_t indicator = -1;
    CVHostItem item{0, 0, nullptr, &indicator};
    cvStmtPutData(ctx(), number_, n, &item);
    return connection_->Ok();
}

bool PreparedStatementImpl::SetParameterIntegerOfType(uint16_t n, int64_t value, int valueType) {
    int16_t hostType = 0, length = 0;
    if (!cvApiIntegerHostType(valueType, &hostType, &length)) {
        ctx()->ClearError();
        connection_->SetError(kCVErrUnsupportedType);
        return false;
    }
    // Eight bytes hold the widest integer type. A narrower one fills the front of the array, and
    // length tells the layer how much of it counts: 4 for a 32-bit value.
    uint8_t bytes[8] = {};
    cvApiNarrowInteger(valueType, value, bytes);
    return put(n, hostType, length, bytes);
}

bool PreparedStatementImpl::SetParameterDateTime(uint16_t n, const CVDateParts* parts) {
    return parts == nullptr ? SetParameterNull(n) : put(n, kCVHostDateParts, 16, const_cast<CVDateParts*>(parts));
}

bool PreparedStatementImpl::SetParameterGuid(uint16_t n, const uint8_t* guid) {
    if (guid == nullptr)
        return SetParameterNull(n);
    uint8_t counted[18];
    cvApiCountedGuid(guid, counted);
    return put(n, kCVHostBinary, 18, counted);
}

// A null pointer binds NULL, whereas an empty string binds a text of length 0. With a length of 0
// or more the text needs no terminator; a negative length has it measured up to the terminator.
bool PreparedStatementImpl::SetParameterString(uint16_t n, const char* text, int32_t length) {
    if (text == nullptr)
        return SetParameterNull(n);
    int16_t len = 0;
    if (!cvApiTextLength(text, length, &len)) {
        ctx()->ClearError();
        connection_->SetError(kCVErrInvalidArgument);
        return false;
    }
    return put(n, kCVHostFixedText, len, const_cast<char*>(text));
}

// The value begins with its own two-byte length, so no separate size is passed: five data bytes
// are bound as an item of 7.
bool PreparedStatementImpl::SetParameterBinary(uint16_t n, const uint8_t* value) {
    if (value == nullptr)
        return SetParameterNull(n);
    int16_t len = 0;
    if (!cvApiBinaryLength(value, &len)) {
        ctx()->ClearError();
        connection_->SetError(kCVErrInvalidArgument);
        return false;
    }
    return put(n, kCVHostBinary, len, const_cast<uint8_t*>(value));
}

bool PreparedStatementImpl::appendPart(uint16_t n, CVColumnStreamTable::Kind kind, const void* data, uint32_t length) {
    if (!checkParameter(n))
        return false;
    // Unlike in the setters, a null pointer is an error here and does not mean NULL, because a
    // part only adds to a value already begun.
    if (data == nullptr) {
        connection_->SetError(kCVErrInvalidArgument);
        return false;
    }
    // Repeated calls for the same parameter and kind get the same open handle, so the parts join
    // into one value. It is completed when the stream closes, at the latest before the next
    // execution or at Close().
    CVPiecewiseHandle* h = streams_.Open(n, kind);
    if (h == nullptr)
        return false;
    switch (kind) {
        case CVColumnStreamTable::kTextWrite:
            return cvStmtAppendText(ctx(), h, static_cast<const char*>(data), length);
        case CVColumnStreamTable::kWideTextWrite:
            return cvStmtAppendWideText(ctx(), h, static_cast<const uint16_t*>(data), length);
        default:
            return cvStmtAppendBytes(ctx(), h, static_cast<const uint8_t*>(data), length);
    }
}

bool PreparedStatementImpl::AppendParameterTextPart(uint16_t n, const char* text, uint32_t length) {
    return appendPart(n, CVColumnStreamTable::kTextWrite, text, length);
}

bool PreparedStatementImpl::AppendParameterWideTextPart(uint16_t n, const uint16_t* text, uint32_t length) {
    return appendPart(n, CVColumnStreamTable::kWideTextWrite, text, length);
}

bool PreparedStatementImpl::AppendParameterBytePart(uint16_t n, const uint8_t* bytes, uint32_t length) {
    return appendPart(n, CVColumnStreamTable::kBinaryWrite, bytes, length);
}

uint32_t PreparedStatementImpl::GetPlanText(char* buffer, uint32_t size) {
    // The layer's item holds at most 32767 bytes; a larger buffer is used up to that.
    char none = '\0';
    CVHostItem plan{kCVHostText, static_cast<int16_t>(std::min<uint32_t>(size, 32767)),
                    buffer != nullptr && size != 0 ? buffer : &none, nullptr};
    // Without a usable buffer the item points to the local byte with length 0, so the layer has a
    // valid address but no room to write. The result is then the length the layer reports.
    if (buffer == nullptr || size == 0)
        plan.length = 0;
    cvStmtGetInfo(ctx(), number_, CVStmtInfo::PlanText, nullptr, &plan);
    return ctx()->sqlcode < 0 ? 0 : static_cast<uint32_t>(plan.length);
}
