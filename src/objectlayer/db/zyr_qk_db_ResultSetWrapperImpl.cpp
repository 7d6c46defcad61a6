/*
 * Reads, moves over and updates the rows of one engine cursor on behalf of a connection wrapper.
 * attach() binds the cursor and records the connection's epoch; later uses of the cursor go
 * through live(), which hides it once the connection is gone or has a different epoch. Moves pass
 * the engine's answer through moved(), which separates the end of the rows from an error, and keep
 * curPosition_ in step: 0 before the first row, count() + 1 after the last. Numeric getters answer
 * 0 on a dead cursor, while those built on getString() raise. Updates run as updateBegin(), the
 * setters, then updateEnd().
 */
#include "objectlayer/db/zyr_qk_db_ResultSetWrapperImpl.h"

#include <optional>
#include <vector>

#include "engine/api/CVApi.h"
#include "objectlayer/db/zyr_qk_db_ConnectionWrapperImpl.h"
#include "objectlayer/util/ZYRBooleanUtil.h"
#include "objectlayer/util/ZYRDateTimeUtil.h"
#include "objectlayer/util/ZYRDateUtil.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRNumberUtil.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "objectlayer/util/ZYRTimeUtil.h"
#include "platform/core/Format.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

// Columns count from 1, so 0 stands for no column. The range check comes before the cast because a
// plain cast would wrap: 70000 would become 4464 and could name a real column.
uint16_t column(int32_t n) {
    return n < 0 || n > UINT16_MAX ? 0 : static_cast<uint16_t>(n);
}

bool absentOrEmpty(const std::optional<std::u16string>& text) {
    return !text || text->empty();
}

}  // namespace

// Closes the cursor without writing the row count to the trace, unlike close(). live() keeps this
// from touching a cursor whose connection is closed or has changed its epoch.
zyr_qk_db_ResultSetWrapperImpl::~zyr_qk_db_ResultSetWrapperImpl() {
    if (CVResultSet* rs = live())
        rs->Close();
}

// Takes over the cursor: from here on close() or the destructor closes it. A cursor held before is
// replaced without being closed, so call close() first when reusing the object. The cached count
// and the position are reset because they describe the earlier rows.
void zyr_qk_db_ResultSetWrapperImpl::attach(std::shared_ptr<zyr_qk_db_ConnectionWrapperImpl> cw, CVResultSet* rs) {
    cw_ = std::move(cw);
    rs_ = rs;
    // Must follow the move into cw_, because the epoch is read from the new wrapper. live()
    // compares against this value.
    epoch_ = cw_ ? cw_->connectionEpoch() : 0;
    closed_ = false;
    countValid_ = false;
    curPosition_ = 0;
}

// The one gate to rs_. The pointer itself does not show that its connection has ended, so the
// wrapper's connection and epoch are checked first. Null means that the cursor must not be used,
// not even to close it.
CVResultSet* zyr_qk_db_ResultSetWrapperImpl::live() const {
    if (rs_ == nullptr || !cw_ || cw_->getConnection() == nullptr || cw_->connectionEpoch() != epoch_)
        return nullptr;
    return rs_;
}

void zyr_qk_db_ResultSetWrapperImpl::traceValue(std::u16string_view name, const std::u16string& text) const {
    if (cw_ && cw_->sqlTraceDetail())
        cw_->traceValue(name, text);
}

void zyr_qk_db_ResultSetWrapperImpl::close() {
    // The count is only traced here: a count that cannot be read must not make a close (often a guard's) raise.
    if (!closed_ && cw_ && cw_->sqlTrace())
        cw_->traceCount(countValid_ ? count_ : rowCount().value_or(0), u"selected");
    // Comes after the trace and before rs_ is cleared: rowCount() needs the cursor still open, and
    // live() needs the pointer.
    if (CVResultSet* rs = live())
        rs->Close();
    rs_ = nullptr;
    // Keeps a second close() from tracing the count again. cw_ stays set, so a later getString()
    // can still raise through the wrapper.
    closed_ = true;
    countValid_ = false;
    curPosition_ = 0;
}

// Only a negative sqlcode is a failure; zero and positive codes, such as the no-row warning, are
// not. Without a connection there is no error to read and the answer is false.
bool zyr_qk_db_ResultSetWrapperImpl::engineFailed() const {
    const CVError* error = cw_ && cw_->getConnection() != nullptr ? cw_->getConnection()->GetLastError() : nullptr;
    return error != nullptr && error->sqlcode < 0;
}

// Call it directly on the result of the engine's move: it reads the connection's last error, which
// another engine call in between could replace. cw_ needs no check here, since engineFailed() is
// true only when there is a wrapper.
bool zyr_qk_db_ResultSetWrapperImpl::moved(bool onRow) {
    // The end of the rows is the no-row warning; an error (a page that cannot be read, a full disk, a row gone
    // under the cursor) answered as the end would show fewer rows, or call a stored row missing, without a word.
    if (!onRow && engineFailed())
        cw_->throwPersistenceException(kErrRead);
    return onRow;
}

// No value means unknown: the cursor is dead or the engine failed. It never raises, which close()
// depends on for its trace; count() turns the failure on a live cursor into an exception.
std::optional<int32_t> zyr_qk_db_ResultSetWrapperImpl::rowCount() const {
    CVResultSet* rs = live();
    if (rs == nullptr)
        return std::nullopt;
    const uint32_t rows = rs->GetRowCount(0);
    // A count of 0 is ambiguous, so the last error is consulted only then: an empty result gives
    // 0, a failed count gives no value.
    if (rows == 0 && engineFailed())
        return std::nullopt;
    // The engine counts in unsigned 32 bits. A count of 3000000000 is reported as 2147483647
    // instead of turning negative in the cast.
    return rows > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(rows);
}

int32_t zyr_qk_db_ResultSetWrapperImpl::count() {
    if (!countValid_) {
        const std::optional<int32_t> rows = rowCount();
        // A dead cursor counts as 0 rows without raising; a live one that cannot be counted
        // raises.
        if (!rows && live() != nullptr)
            cw_->throwPersistenceException(kErrRead);
        count_ = rows.value_or(0);
        // Only a count that was really read is cached. The 0 given for a dead cursor is not, so
        // the next call asks again.
        countValid_ = rows.has_value();
    }
    return count_;
}

bool zyr_qk_db_ResultSetWrapperImpl::next() {
    CVResultSet* rs = live();
    if (rs == nullptr || !moved(rs->Next()))
        return false;
    if (cw_->sqlTrace())
        cw_->traceText(u"result row");
    ++curPosition_;
    return true;
}

bool zyr_qk_db_ResultSetWrapperImpl::first() {
    CVResultSet* rs = live();
    if (rs == nullptr || !moved(rs->First()))
        return false;
    curPosition_ = 1;
    return true;
}

// Refuses to step back from the first row or from before it, so the position never falls below 1
// here.
bool zyr_qk_db_ResultSetWrapperImpl::previous() {
    CVResultSet* rs = live();
    if (rs == nullptr || curPosition_ < 2 || !moved(rs->Previous()))
        return false;
    --curPosition_;
    return true;
}

bool zyr_qk_db_ResultSetWrapperImpl::last() {
    CVResultSet* rs = live();
    if (rs == nullptr || !moved(rs->Last()))
        return false;
    // The engine's move does not tell the row number, so the position is taken from the count,
    // which may cost a counting call when none is cached.
    curPosition_ = count();
    return true;
}

bool zyr_qk_db_ResultSetWrapperImpl::beforeFirst() {
    CVResultSet* rs = live();
    if (rs == nullptr || !moved(rs->BeforeFirst()))
        return false;
    curPosition_ = 0;
    return true;
}

bool zyr_qk_db_ResultSetWrapperImpl::afterLast() {
    CVResultSet* rs = live();
    if (rs == nullptr || !moved(rs->AfterLast()))
        return false;
    curPosition_ = count() + 1;
    return true;
}

// Moves only when the target lies in 0 to count(). With 5 rows and the position at 4, a step of 2
// gives 6 and is refused before the cursor moves, while a step of -1 leads to row 3.
bool zyr_qk_db_ResultSetWrapperImpl::relative(int32_t n) {
    // Added in 64 bits: position 3 plus a step of 2147483647 would overflow 32 bits before the
    // range check could refuse it. The check also makes the later cast back to 32 bits lossless.
    const int64_t target = static_cast<int64_t>(curPosition_) + n;
    if (target < 0 || target > count())
        return false;
    CVResultSet* rs = live();
    if (rs == nullptr || !moved(rs->Relative(n)))
        return false;
    curPosition_ = static_cast<int32_t>(target);
    return true;
}

// Rows count from 1. The move is made as a relative step from a known row, so a cursor outside the
// rows is first put on the nearest end. With 5 rows and the position at 6, absolute(2) goes to row
// 5 and then steps by -3; from position 0, absolute(3) goes to row 1 and then steps by 2.
bool zyr_qk_db_ResultSetWrapperImpl::absolute(int32_t n) {
    if (n < 1 || n > count())
        return false;
    if (curPosition_ > count()) {
        if (!last())
            return false;
    } else if (curPosition_ < 1) {
        if (!first())
            return false;
    }
    const int32_t distance = n - curPosition_;
    // A distance of 0 means the cursor is already there, perhaps through last() or first() above,
    // and no engine call is made.
    return distance == 0 || relative(distance);
}

// A dead cursor answers null, so the nullable getters return null there instead of reaching a
// getter that gives 0 or raises. Only the null is traced here; a value is traced by the getter
// that reads it.
bool zyr_qk_db_ResultSetWrapperImpl::isNull(int32_t n, std::u16string_view name) {
    CVResultSet* rs = live();
    const bool null = rs == nullptr || rs->IsNull(column(n));
    if (null && cw_ && cw_->sqlTraceDetail())
        cw_->traceNull(name);
    return null;
}

std::u16string zyr_qk_db_ResultSetWrapperImpl::getLastError() {
    return cw_ ? cw_->lastErrorText() : u"";
}

// Shared by the boolean, byte, short and long getters. A dead cursor gives 0 and the engine's
// error state is not consulted, so 0 alone does not prove a stored zero. The trace shows the
// 64-bit value, before a caller narrows it.
int64_t zyr_qk_db_ResultSetWrapperImpl::integerOfType(int32_t n, std::u16string_view name, int valueType) {
    CVResultSet* rs = live();
    const int64_t value = rs != nullptr ? rs->GetIntegerOfType(column(n), valueType) : 0;
    traceValue(name, ZYRStringUtil::toString_long(value));
    return value;
}

bool zyr_qk_db_ResultSetWrapperImpl::getBoolean(int32_t n, std::u16string_view name) {
    return integerOfType(n, name, kCVValueBit) != 0;
}

ZYRResultSetWrapper::Text zyr_qk_db_ResultSetWrapperImpl::getString(int32_t n, std::u16string_view name) {
    CVResultSet* rs = live();
    if (rs == nullptr) {
        // Without a wrapper there is no connection to raise through, so the exception is built
        // here. Both branches must leave the method, because the code below uses rs unchecked.
        if (!cw_)
            throw ZYRPersistenceException(kErrRead, u"getString on a closed result set");
        cw_->throwPersistenceException(kErrRead);
    }
    const uint32_t length = rs->GetStringLength(column(n));
    std::u16string value;
    if (length < kShortTextBuffer) {
        // The length is the text's in bytes: a buffer of that size and its terminator holds it whole.
        std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
        if (!rs->GetString(column(n), buffer.data(), length + 1))
            cw_->throwPersistenceException(kErrRead);
        value = platform::u16(buffer.data());
    } else {
        // From offset 0, so that a second read of the same value gives the whole text again.
        std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
        const uint32_t read = rs->ReadTextPart(column(n), buffer.data(), length + 1, 0);
        if (read == 0)
            cw_->throwPersistenceException(kErrRead);
        value = platform::u16(std::string_view(buffer.data(), read));
    }
    traceValue(name, value);
    return value;
}

// A null column and a stored value of length 0 both come back as no value, since only the length
// is looked at.
std::optional<ZYRResultSetWrapper::Binary> zyr_qk_db_ResultSetWrapperImpl::getBinary(int32_t n,
                                                                                     std::u16string_view name) {
    CVResultSet* rs = live();
    if (rs == nullptr)
        return std::nullopt;
    const uint32_t length = rs->GetBinaryLength(column(n));
    if (length == 0)
        return std::nullopt;
    Binary bytes(length);
    const uint32_t read = rs->ReadBytePart(column(n), bytes.data(), length, 0);
    // The length is known to be above 0 here, so reading nothing is a failure and not an empty
    // value.
    if (read == 0)
        cw_->throwPersistenceException(kErrRead);
    // The engine may deliver fewer bytes than announced; without this the tail would be zero bytes
    // that were never stored.
    bytes.resize(read);
    // Checked before the text is built, so a large value is not converted when detail tracing is
    // off. Longer values are cut to kTracedBytes and marked with dots.
    if (cw_->sqlTraceDetail()) {
        if (bytes.size() > kTracedBytes) {
            const Binary head(bytes.begin(), bytes.begin() + kTracedBytes);
            traceValue(name, platform::format(u"%@...", ZYRStringUtil::toString_binary(head)));
        } else {
            traceValue(name, ZYRStringUtil::toString_binary(bytes).value_or(u""));
        }
    }
    return bytes;
}

char16_t zyr_qk_db_ResultSetWrapperImpl::getChar(int32_t n, std::u16string_view name) {
    return ZYRStringUtil::getChar_s(getString(n, name));
}

// Keeps the low 8 bits as a signed value: 200 from the engine becomes -56, while the trace shows
// 200.
int8_t zyr_qk_db_ResultSetWrapperImpl::getByte(int32_t n, std::u16string_view name) {
    return static_cast<int8_t>(integerOfType(n, name, kCVValueTinyint));
}

int16_t zyr_qk_db_ResultSetWrapperImpl::getShort(int32_t n, std::u16string_view name) {
    return static_cast<int16_t>(integerOfType(n, name, kCVValueInt16));
}

int32_t zyr_qk_db_ResultSetWrapperImpl::getInt(int32_t n, std::u16string_view name) {
    CVResultSet* rs = live();
    const int32_t value = rs != nullptr ? rs->GetInt(column(n)) : 0;
    traceValue(name, ZYRStringUtil::toString_int(value));
    return value;
}

int64_t zyr_qk_db_ResultSetWrapperImpl::getLong(int32_t n, std::u16string_view name) {
    return integerOfType(n, name, kCVValueInt64);
}

// Parsed from the column's text, so the digits do not pass through a binary floating-point value.
// Empty text gives no value and never reaches the parser; a dead cursor raises in getString().
// getDecimal() and the date and time getters follow the same pattern.
std::optional<platform::Decimal> zyr_qk_db_ResultSetWrapperImpl::getInteger(int32_t n, std::u16string_view name) {
    const Text text = getString(n, name);
    return absentOrEmpty(text) ? std::nullopt : ZYRNumberUtil::getInteger_s(text);
}

std::optional<platform::Decimal> zyr_qk_db_ResultSetWrapperImpl::getDecimal(int32_t n, std::u16string_view name) {
    const Text text = getString(n, name);
    return absentOrEmpty(text) ? std::nullopt : ZYRNumberUtil::getDecimal_s(text);
}

float zyr_qk_db_ResultSetWrapperImpl::getFloat(int32_t n, std::u16string_view name) {
    CVResultSet* rs = live();
    const float value = rs != nullptr ? rs->GetFloat(column(n)) : 0.0f;
    traceValue(name, ZYRStringUtil::toString_float(value));
    return value;
}

double zyr_qk_db_ResultSetWrapperImpl::getDouble(int32_t n, std::u16string_view name) {
    CVResultSet* rs = live();
    const double value = rs != nullptr ? rs->GetDouble(column(n)) : 0.0;
    traceValue(name, ZYRStringUtil::toString_double(value));
    return value;
}

std::optional<platform::Date> zyr_qk_db_ResultSetWrapperImpl::getDate(int32_t n, std::u16string_view name) {
    const Text text = getString(n, name);
    return absentOrEmpty(text) ? std::nullopt : ZYRDateUtil::getDate_s(text);
}

std::optional<platform::Date> zyr_qk_db_ResultSetWrapperImpl::getTime(int32_t n, std::u16string_view name) {
    const Text text = getString(n, name);
    return absentOrEmpty(text) ? std::nullopt : ZYRTimeUtil::getTime_s(text);
}

std::optional<platform::Date> zyr_qk_db_ResultSetWrapperImpl::getDateTime(int32_t n, std::u16string_view name) {
    const Text text = getString(n, name);
    return absentOrEmpty(text) ? std::nullopt : ZYRDateTimeUtil::getDateTime_s(text);
}

// The null test has to come first, because getBoolean() answers false for 0 and cannot tell a null
// apart. The other nullable getters rely on the same order.
platform::ObjectPtr zyr_qk_db_ResultSetWrapperImpl::getNullableBoolean(int32_t n, std::u16string_view name) {
    return isNull(n, name) ? nullptr : ZYRBooleanUtil::getNullableBoolean(getBoolean(n, name));
}

platform::ObjectPtr zyr_qk_db_ResultSetWrapperImpl::getNullableByte(int32_t n, std::u16string_view name) {
    return isNull(n, name) ? nullptr : ZYRNumberUtil::getNullableByte(getByte(n, name));
}

platform::ObjectPtr zyr_qk_db_ResultSetWrapperImpl::getNullableShort(int32_t n, std::u16string_view name) {
    return isNull(n, name) ? nullptr : ZYRNumberUtil::getNullableShort(getShort(n, name));
}

platform::ObjectPtr zyr_qk_db_ResultSetWrapperImpl::getNullableInt(int32_t n, std::u16string_view name) {
    return isNull(n, name) ? nullptr : ZYRNumberUtil::getNullableInt(getInt(n, name));
}

platform::ObjectPtr zyr_qk_db_ResultSetWrapperImpl::getNullableLong(int32_t n, std::u16string_view name) {
    return isNull(n, name) ? nullptr : ZYRNumberUtil::getNullableLong(getLong(n, name));
}

platform::ObjectPtr zyr_qk_db_ResultSetWrapperImpl::getNullableFloat(int32_t n, std::u16string_view name) {
    return isNull(n, name) ? nullptr : ZYRNumberUtil::getNullableFloat_d(static_cast<double>(getFloat(n, name)));
}

platform::ObjectPtr zyr_qk_db_ResultSetWrapperImpl::getNullableDouble(int32_t n, std::u16string_view name) {
    return isNull(n, name) ? nullptr : ZYRNumberUtil::getNullableDouble_d(getDouble(n, name));
}

// On a dead cursor this gives no value, where getString() called directly raises.
ZYRResultSetWrapper::Text zyr_qk_db_ResultSetWrapperImpl::getNullableString(int32_t n, std::u16string_view name) {
    if (isNull(n, name))
        return std::nullopt;
    return getString(n, name);
}

// Comes before the column setters. Unlike the reads, a failure here carries a fixed text and not
// the engine's own.
void zyr_qk_db_ResultSetWrapperImpl::updateBegin() {
    CVResultSet* rs = live();
    if (rs == nullptr)
        throw ZYRPersistenceException(kErrNoResultSet, u"attempting to begin update for empty resultset");
    if (!rs->UpdateBegin())
        throw ZYRPersistenceException(kErrUpdateBegin, u"failed to begin update for database");
}

// Sends the values set since updateBegin() to the engine. A refusal raises, whereas the setters
// only return false, so callers have to check those results themselves.
void zyr_qk_db_ResultSetWrapperImpl::updateEnd() {
    CVResultSet* rs = live();
    if (rs == nullptr)
        throw ZYRPersistenceException(kErrNoResultSet, u"attempting to end update for empty resultset");
    if (!rs->Update())
        throw ZYRPersistenceException(kErrUpdateEnd, u"fialed to end update for database");
}

bool zyr_qk_db_ResultSetWrapperImpl::setInt(int32_t n, int32_t value) {
    CVResultSet* rs = live();
    return rs != nullptr && rs->SetInt(column(n), value);
}

bool zyr_qk_db_ResultSetWrapperImpl::setLong(int32_t n, int64_t value) {
    CVResultSet* rs = live();
    return rs != nullptr && rs->SetIntegerOfType(column(n), value, kCVValueInt64);
}

// Works on column 1 only, the same column that setBlobOutputStreamString() writes.
bool zyr_qk_db_ResultSetWrapperImpl::setColumnNull() {
    CVResultSet* rs = live();
    return rs != nullptr && rs->SetNull(1);
}

// Reads the next part of the value, continuing from the previous call, where getBinary() starts at
// offset 0. The result is the engine's count, or -1 for a dead cursor; the 64-bit return type
// keeps a large unsigned count from being mistaken for -1.
int64_t zyr_qk_db_ResultSetWrapperImpl::getBlobInputStreamByte(int32_t n, uint32_t length, uint8_t* destination) {
    CVResultSet* rs = live();
    if (rs == nullptr)
        return -1;
    return rs->ReadBytePart(column(n), destination, length, kCVContinueRead);
}

int64_t zyr_qk_db_ResultSetWrapperImpl::getBlobInputStreamString(int32_t n, uint32_t length, char* destination) {
    CVResultSet* rs = live();
    if (rs == nullptr)
        return -1;
    return rs->ReadTextPart(column(n), destination, length, kCVContinueRead);
}

// Appends, so a large value is built by calling this once per part, in order. False means a dead
// cursor or a refused part.
bool zyr_qk_db_ResultSetWrapperImpl::setBlobOutputStreamByte(int32_t n, const uint8_t* bytes, uint32_t length) {
    CVResultSet* rs = live();
    return rs != nullptr && rs->AppendBytePart(column(n), bytes, length);
}

bool zyr_qk_db_ResultSetWrapperImpl::setBlobOutputStreamString(int32_t /*n*/, const std::string& utf8) {
    // Always the first column: the large-string stream selects the one column it writes.
    CVResultSet* rs = live();
    // The length is in UTF-8 bytes, not characters: a text of three letters with one umlaut counts
    // as 4.
    return rs != nullptr && rs->AppendTextPart(1, utf8.c_str(), static_cast<uint32_t>(utf8.size()));
}

}  // namespace objectlayer
