/*
 * Wraps one engine connection: it prepares and runs SQL, commits or rolls back, answers
 * synchronization queries and writes trace lines. SQL goes to the engine as UTF-8, and a failed
 * prepare or execute is turned into an exception built from the connection's last error. The
 * engine connection may be absent, so methods test for it before use; some then raise, others
 * return an empty result. setConnection() and close() are the places where it changes, and they
 * keep the epoch and the shared counter of open connections in step. Automatic commit and rollback
 * hold back while a transaction is open.
 */
#include "objectlayer/db/zyr_qk_db_ConnectionWrapperImpl.h"

#include <array>

#include "engine/api/CVApi.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRDbThread.h"
#include "objectlayer/db/ZYRTransactionInterval.h"
#include "objectlayer/db/zyr_qk_db_DatabaseManagerImpl.h"
#include "objectlayer/db/zyr_qk_db_LocalTransactionImpl.h"
#include "objectlayer/db/zyr_qk_db_StatementWrapperImpl.h"
#include "objectlayer/trace/ZYRSqlTrace.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/core/Format.h"
#include "platform/text/TextOps.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"

namespace objectlayer {

namespace {

// The year the engine reports for publications that were never downloaded (also 0).
constexpr uint16_t kNeverDownloadedYear = 1900;

bool startsWithIgnoringCase(const std::u16string& text, std::u16string_view prefix) {
    return text.size() >= prefix.size() &&
           platform::equalsIgnoringCase(std::u16string_view(text).substr(0, prefix.size()), prefix);
}

}  // namespace

zyr_qk_db_ConnectionWrapperImpl::zyr_qk_db_ConnectionWrapperImpl(std::weak_ptr<zyr_qk_db_DatabaseManagerImpl> manager,
                                                                 std::shared_ptr<ZYRConnectionProfile> profile)
    : manager_(std::move(manager)), profile_(std::move(profile)) {}

zyr_qk_db_ConnectionWrapperImpl::~zyr_qk_db_ConnectionWrapperImpl() {
    close();
}

// May be called repeatedly: the early return keeps the counter from being lowered twice for one
// connection. The field is cleared and the epoch raised before the engine closes, so the wrapper
// already counts as closed during that call, and an epoch remembered earlier no longer matches.
void zyr_qk_db_ConnectionWrapperImpl::close() {
    if (connection_ == nullptr)
        return;
    CVConnection* connection = connection_;
    connection_ = nullptr;
    ++epoch_;
    connection->Close(nullptr);
    if (openCounter_)
        openCounter_->fetch_sub(1);
}

// Takes over the given connection and closes the one held before. Replacing a live connection
// raises the epoch by two and leaves the counter as it was (one down, one up). Do not pass the
// connection already held, since it would be closed before being stored again.
void zyr_qk_db_ConnectionWrapperImpl::setConnection(CVConnection* connection) {
    close();
    connection_ = connection;
    ++epoch_;
    if (connection_ != nullptr && openCounter_)
        openCounter_->fetch_add(1);
}

std::shared_ptr<ZYRStatementWrapper> zyr_qk_db_ConnectionWrapperImpl::dynamicStatement(const std::u16string& sql) {
    auto statement = zyr_qk_db_StatementWrapperImpl::getInstance();
    if (sqlTrace_)
        ZYRSqlTrace::log(profile_, u"%@", sql);
    CVPreparedStatement* prepared = nullptr;
    if (connection_ != nullptr)
        prepared = connection_->PrepareStatement(platform::u8(sql).c_str());
    // Reached both when the engine refuses the SQL and when there is no connection; in the second
    // case the exception has an empty text and engine code 0.
    if (prepared == nullptr)
        throwPersistenceException(kErrPrepare);
    // The statement receives a shared pointer to this wrapper, so the wrapper itself must be owned
    // by a shared_ptr.
    statement->attach(std::static_pointer_cast<zyr_qk_db_ConnectionWrapperImpl>(shared_from_this()), prepared);
    return statement;
}

// Builds paging into the SQL text. skip counts rows from 0 while "start at" counts from 1, so skip
// 20 and take 10 become "top 10 start at 21". Out-of-range values are brought into range, not
// refused.
std::shared_ptr<ZYRStatementWrapper> zyr_qk_db_ConnectionWrapperImpl::prepareQuery(const std::u16string& sql,
                                                                                   int32_t skip, int32_t take,
                                                                                   bool /*isDynamic*/,
                                                                                   std::u16string* sqlOut) {
    // The upper bound is one below kMaxPaging because skip + 1 goes into the clause, which then
    // reaches kMaxPaging at most.
    if (skip < 0)
        skip = 0;
    else if (skip >= kMaxPaging)
        skip = kMaxPaging - 1;
    // No usable take means no limit. The clause cannot skip without a "top" number, so with a skip
    // the largest one is used; without a skip, 0 leads to the unpaged path below.
    if (take < 1 || take >= kMaxPaging)
        take = skip != 0 ? kMaxPaging : 0;
    // Without paging the SQL passes through untouched, so a statement that is not a query is
    // accepted here.
    if (skip < 1 && take < 1) {
        if (sqlOut != nullptr)
            *sqlOut += sql;
        return dynamicStatement(sql);
    }
    const std::u16string clause = platform::format(u"top %d start at %d ", take, skip + 1);
    static constexpr std::u16string_view kSelectDistinct = u"select distinct ";
    static constexpr std::u16string_view kSelect = u"select";
    std::u16string paged;
    // Must be tested before plain "select", which matches the same text; the clause has to follow
    // "distinct". "select distinct a from t" becomes "select distinct top 10 start at 21 a from
    // t".
    if (startsWithIgnoringCase(sql, kSelectDistinct)) {
        paged = platform::format(u"select distinct %@%@", clause, sql.substr(kSelectDistinct.size()));
    } else if (startsWithIgnoringCase(sql, kSelect)) {
        // The blank after "select" is dropped: the clause brings its own.
        paged = platform::format(u"select %@%@", clause,
                                 sql.size() > kSelect.size() ? sql.substr(kSelect.size() + 1) : u"");
    } else {
        // The prefix must stand at the very start, so a query with a leading blank or a "with"
        // clause is refused too once paging is asked for.
        const std::u16string message =
            platform::format(u"cannot add skip = %d, take =%d, to SQL statement %@", skip, take, sql);
        throw ZYRPersistenceException(kErrPagingNotAQuery, message);
    }
    if (sqlTraceDetail_)
        ZYRSqlTrace::logWithDetail(profile_, u"%@", paged);
    auto statement = dynamicStatement(paged);
    // Appended, not assigned: text the caller already holds stays in front.
    if (sqlOut != nullptr)
        *sqlOut += paged;
    return statement;
}

void zyr_qk_db_ConnectionWrapperImpl::executeNonQuery(const std::u16string& sql) {
    if (sqlTraceDetail_)
        ZYRSqlTrace::logWithDetail(profile_, u"%@", sql);
    // Tested before the engine call, because the check below also reads the error record through
    // the connection.
    if (connection_ == nullptr)
        throwPersistenceException(kErrExecuteNonQuery);
    // A change that finds no row ends with the no-row warning: a success. The warning that the statement is a
    // query is a failure here.
    if (!connection_->ExecuteStatement(platform::u8(sql).c_str()) &&
        connection_->GetLastError()->sqlcode != kCVSqlNoRow)
        throwPersistenceException(kErrExecuteNonQuery);
}

// Null means a transaction is already open: the caller gets no handle of its own and must leave
// the ending to whoever holds the first one.
std::shared_ptr<ZYRLocalTransaction> zyr_qk_db_ConnectionWrapperImpl::beginTransaction() {
    if (inTransaction())
        return nullptr;
    if (sqlTraceDetail_)
        ZYRSqlTrace::log(profile_, u"begin transaction");
    auto transaction = zyr_qk_db_LocalTransactionImpl::getInstance();
    transaction->setCw(std::static_pointer_cast<zyr_qk_db_ConnectionWrapperImpl>(shared_from_this()));
    transaction_ = transaction;
    return transaction;
}

// The manager is held weakly. Once it is gone this does nothing, and the engine connection is
// closed by the destructor at the latest.
void zyr_qk_db_ConnectionWrapperImpl::releaseToPool() {
    if (auto manager = manager_.lock())
        manager->releaseToPool(profile_, this);
}

void zyr_qk_db_ConnectionWrapperImpl::stopSynchronizationDelete() {
    throw ZYRAbstractOperationException(0, u"stopSynchronizationDelete is not supported");
}

void zyr_qk_db_ConnectionWrapperImpl::startSynchronizationDelete() {
    throw ZYRAbstractOperationException(0, u"startSynchronizationDelete is not supported");
}

int32_t zyr_qk_db_ConnectionWrapperImpl::countUploadRows(const std::optional<std::u16string>& publications) {
    if (connection_ == nullptr)
        return 0;
    const uint32_t rows = connection_->CountUploadRows(platform::u8(publications.value_or(u"")).c_str(), 0);
    // The engine counts unsigned; 3000000000 rows would turn negative in the cast, so the result
    // stops at 2147483647.
    return rows > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(rows);
}

// False covers both a missing connection and a refusal by the engine.
bool zyr_qk_db_ConnectionWrapperImpl::rollbackPartialDownload() {
    return connection_ != nullptr && connection_->RollbackPartialDownload();
}

std::optional<platform::Date> zyr_qk_db_ConnectionWrapperImpl::getLastDownloadTime(const std::u16string& publications) {
    if (connection_ == nullptr)
        return std::nullopt;
    CVDateParts parts;
    if (!connection_->GetLastDownloadTime(platform::u8(publications).c_str(), &parts))
        return std::nullopt;
    // Checked before the conversion, so the placeholder years give nullopt, as a failed query
    // does, and not a date far in the past.
    if (parts.year == kNeverDownloadedYear || parts.year == 0)
        return std::nullopt;
    // The engine's months start at 0 and the calendar's at 1, so month 0 becomes January.
    return platform::Calendar::current().date(parts.year, parts.month + 1, parts.day, parts.hour, parts.minute,
                                              parts.second);
}

// The engine's answer is dropped, so the caller does not learn whether the reset took place.
void zyr_qk_db_ConnectionWrapperImpl::resetLastDownloadTime(const std::u16string& publications) {
    if (connection_ != nullptr)
        (void)connection_->ResetLastDownloadTime(platform::u8(publications).c_str());
}

// The interval object lives until the return, so it spans the engine's commit.
bool zyr_qk_db_ConnectionWrapperImpl::commit() {
    if (connection_ == nullptr)
        return false;
    ZYRTransactionInterval interval(u"[transaction commit]");
    return connection_->Commit();
}

// Inside an open transaction nothing is committed, since that would make part of its work
// permanent. A failed commit is not reported here; callers who need the result use commit().
void zyr_qk_db_ConnectionWrapperImpl::autoCommit() {
    ZYRTransactionInterval interval(u"[transaction autoCommit]");
    if (!inTransaction() && connection_ != nullptr)
        (void)connection_->Commit();
}

// Has the same guard as autoCommit(): a rollback here would also discard the earlier work of the
// open transaction.
void zyr_qk_db_ConnectionWrapperImpl::autoRollback() {
    if (!inTransaction() && connection_ != nullptr)
        (void)connection_->Rollback();
}

std::u16string zyr_qk_db_ConnectionWrapperImpl::lastErrorText() const {
    if (connection_ == nullptr)
        return u"";
    // Zero-filled, so the conversion below finds an empty string even if nothing is written into
    // the buffer.
    std::array<char, kErrorTextSize> buffer{};
    cvApiErrorText(connection_->GetLastError(), buffer.data(), buffer.size());
    return platform::u16(buffer.data());
}

// 0 stands for no connection as well as for no error record.
int32_t zyr_qk_db_ConnectionWrapperImpl::lastEngineCode() const {
    const CVError* error = connection_ != nullptr ? connection_->GetLastError() : nullptr;
    return error != nullptr ? error->sqlcode : 0;
}

// Builds the exception without throwing or tracing it, which leaves both to the caller.
ZYRPersistenceException zyr_qk_db_ConnectionWrapperImpl::lastEngineFailure(int32_t code) const {
    ZYRPersistenceException failure(code, lastErrorText());
    failure.setEngineCode(lastEngineCode());
    return failure;
}

// The failure is captured first, then traced, then thrown, so the trace line and the exception
// carry the same text.
void zyr_qk_db_ConnectionWrapperImpl::throwPersistenceException(int32_t code) {
    const ZYRPersistenceException failure = lastEngineFailure(code);
    traceError(failure.message().value_or(u""));
    throw failure;
}

void zyr_qk_db_ConnectionWrapperImpl::traceError(const std::u16string& message) const {
    ZYRSqlTrace::throwableError(profile_, u"{thread:%p,dbConn:%p}: ERROR: %@", db_thread::currentThreadObject(),
                                static_cast<const void*>(connection_), message);
}

void zyr_qk_db_ConnectionWrapperImpl::traceText(const std::u16string& text) const {
    ZYRSqlTrace::log(profile_, u"{thread:%p,dbConn:%p}:%@", db_thread::currentThreadObject(),
                     static_cast<const void*>(connection_), text);
}

// Goes to the detailed trace, unlike traceText() and traceCount(), so values do not show up in the
// plain one.
void zyr_qk_db_ConnectionWrapperImpl::traceValue(std::u16string_view name, const std::u16string& value) const {
    ZYRSqlTrace::logWithDetail(profile_, u"{thread:%p,dbConn:%p}:%@ = %@", db_thread::currentThreadObject(),
                               static_cast<const void*>(connection_), name, value);
}

// Only a count of 1 gets the singular: "1 row", but "0 rows" and "2 rows".
void zyr_qk_db_ConnectionWrapperImpl::traceCount(int64_t count, std::u16string_view text) const {
    ZYRSqlTrace::log(profile_, u"{thread:%p,dbConn:%p}: --- %d row%s %@", db_thread::currentThreadObject(),
                     static_cast<const void*>(connection_), count, count == 1 ? "" : "s", text);
}

}  // namespace objectlayer
