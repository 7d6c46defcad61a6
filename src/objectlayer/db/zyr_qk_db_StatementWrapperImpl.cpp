#include "objectlayer/db/zyr_qk_db_StatementWrapperImpl.h"

#include "engine/api/CVApi.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/zyr_qk_db_ConnectionWrapperImpl.h"
#include "objectlayer/db/zyr_qk_db_ResultSetWrapperImpl.h"
#include "objectlayer/trace/ZYRSqlTrace.h"
#include "objectlayer/util/ZYRBooleanUtil.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRNumberUtil.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "platform/core/Format.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

// The reason of a persistence exception, for the trace line that reports it.
std::u16string messageOf(const ZYRPersistenceException& error) {
    return error.message().value_or(u"(null)");
}

}  // namespace

zyr_qk_db_StatementWrapperImpl::~zyr_qk_db_StatementWrapperImpl() {
    close();
}

void zyr_qk_db_StatementWrapperImpl::attach(std::shared_ptr<zyr_qk_db_ConnectionWrapperImpl> cw,
                                            CVPreparedStatement* ps) {
    close();
    cw_ = std::move(cw);
    ps_ = ps;
    epoch_ = cw_ ? cw_->connectionEpoch() : 0;
}

CVPreparedStatement* zyr_qk_db_StatementWrapperImpl::live() const {
    if (ps_ == nullptr || !cw_ || cw_->getConnection() == nullptr || cw_->connectionEpoch() != epoch_)
        return nullptr;
    return ps_;
}

void zyr_qk_db_StatementWrapperImpl::close() {
    if (CVPreparedStatement* ps = live())
        ps->Close();
    ps_ = nullptr;
}

std::shared_ptr<ZYRResultSetWrapper> zyr_qk_db_StatementWrapperImpl::resultSet() const {
    return rs_;
}

void zyr_qk_db_StatementWrapperImpl::validate_ps() {
    if (live() == nullptr) {
        throw ZYRPersistenceException(
            kErrNoStatement, platform::format(u"%@: There is an exception %@", u"zyr_qk_db_StatementWrapperImpl",
                                              u"null value for CVPreparedStatement"));
    }
}

std::shared_ptr<ZYRResultSetWrapper> zyr_qk_db_StatementWrapperImpl::executeQuery() {
    try {
        if (rs_) {
            if (cw_ && cw_->sqlTrace())
                ZYRSqlTrace::log(cw_->getConnectionProfile(), u"result set is not empty! executeQuery is not run.");
            return rs_;
        }
        CVPreparedStatement* ps = live();
        CVResultSet* rows = ps != nullptr ? ps->ExecuteQuery() : nullptr;
        if (rows == nullptr) {
            if (!cw_)
                throw ZYRPersistenceException(kErrQuery, u"executeQuery exception");
            cw_->throwPersistenceException(kErrQuery);
        }
        auto rs = zyr_qk_db_ResultSetWrapperImpl::getInstance();
        rs->attach(cw_, rows);
        rs_ = rs;
        return rs;
    } catch (ZYRPersistenceException& error) {
        if (cw_) {
            ZYRSqlTrace::throwableError(cw_->getConnectionProfile(), u"%@: There is an exception %@", u"executeQuery",
                                        messageOf(error));
        }
        if (error.errorCode() == 0)
            error.setErrorCode(kErrQuery);
        throw;
    } catch (...) {
        // Any failure becomes this operation's own exception, with the original kept as its cause.
        throw ZYRPersistenceException(kErrQuery, u"executeQuery exception", std::nullopt, std::current_exception());
    }
}

void zyr_qk_db_StatementWrapperImpl::execute() {
    try {
        validate_ps();
        // A change that finds no row ends with the no-row warning: a success that changed nothing.
        if (!ps_->ExecuteStatement() && ps_->GetConnection()->GetLastError()->sqlcode != kCVSqlNoRow)
            cw_->throwPersistenceException(kErrExecute);
        const int32_t affected = ps_->GetAffectedRowCount();
        rowsExecuted_ = affected < 0 ? 0 : static_cast<uint32_t>(affected);
        if (cw_->sqlTrace())
            cw_->traceCount(rowsExecuted_, u"executed");
        cw_->autoCommit();
    } catch (ZYRPersistenceException& error) {
        if (cw_) {
            cw_->autoRollback();
            ZYRSqlTrace::error(cw_->getConnectionProfile(), true,
                               platform::format(u"%@: There is an exception %@", u"execute", messageOf(error)));
        }
        if (error.errorCode() == 0)
            error.setErrorCode(kErrExecute);
        throw;
    } catch (...) {
        // Any failure becomes this operation's own exception, with the original kept as its cause.
        throw ZYRPersistenceException(kErrExecute, u"execute statement exception", std::nullopt,
                                      std::current_exception());
    }
}

void zyr_qk_db_StatementWrapperImpl::executeInsert() {
    execute();
    if (rowsExecuted_ == 0)
        throw ZYRPersistenceException(kErrExecute, u"insert affected no rows");
    cw_->traceText(u"insert is completed");
}

void zyr_qk_db_StatementWrapperImpl::executeUpdate(bool /*flag*/) {
    execute();
    if (rowsExecuted_ == 0)
        throw ZYRPersistenceException(kErrExecute, u"update affected no rows");
    cw_->traceText(u"update is completed");
}

void zyr_qk_db_StatementWrapperImpl::executeDelete(bool /*flag*/) {
    execute();
    cw_->traceText(u"delete is completed");
}

void zyr_qk_db_StatementWrapperImpl::traceValue(std::u16string_view name, const std::u16string& text) const {
    if (cw_->sqlTraceDetail())
        cw_->traceValue(name, text);
}

void zyr_qk_db_StatementWrapperImpl::bound(bool ok) {
    if (!ok)
        cw_->throwPersistenceException(kErrBind);
}

void zyr_qk_db_StatementWrapperImpl::setNull(int32_t n, std::u16string_view name) {
    validate_ps();
    traceValue(name, u"null");
    bound(ps_->SetParameterNull(static_cast<uint16_t>(n)));
}

void zyr_qk_db_StatementWrapperImpl::setIntegerOfType(int32_t n, std::u16string_view name, int64_t value,
                                                      int valueType) {
    validate_ps();
    traceValue(name, ZYRStringUtil::toString_long(value));
    bound(ps_->SetParameterIntegerOfType(static_cast<uint16_t>(n), value, valueType));
}

void zyr_qk_db_StatementWrapperImpl::setBoolean(int32_t n, std::u16string_view name, bool value) {
    validate_ps();
    traceValue(name, ZYRStringUtil::toString_boolean(value));
    bound(ps_->SetParameterIntegerOfType(static_cast<uint16_t>(n), value ? 1 : 0, kCVValueBit));
}

void zyr_qk_db_StatementWrapperImpl::setString(int32_t n, std::u16string_view name, const Text& value) {
    if (!value) {
        setNull(n, name);
        return;
    }
    validate_ps();
    traceValue(name, *value);
    const std::string utf8 = platform::u8(*value);
    const auto column = static_cast<uint16_t>(n);
    if (utf8.size() < kLongTextBytes) {
        bound(ps_->SetParameterString(column, utf8.c_str(), static_cast<int32_t>(utf8.size())));
    } else {
        bound(ps_->AppendParameterTextPart(column, utf8.c_str(), static_cast<uint32_t>(utf8.size())));
    }
}

void zyr_qk_db_StatementWrapperImpl::setBinary(int32_t n, std::u16string_view name,
                                               const std::optional<Binary>& value) {
    if (!value) {
        setNull(n, name);
        return;
    }
    validate_ps();
    static constexpr uint8_t kNoBytes = 0;  // a valid address for an empty value
    const uint8_t* bytes = value->empty() ? &kNoBytes : value->data();
    bound(ps_->AppendParameterBytePart(static_cast<uint16_t>(n), bytes, static_cast<uint32_t>(value->size())));
}

void zyr_qk_db_StatementWrapperImpl::setChar(int32_t n, std::u16string_view name, char16_t value) {
    setString(n, name, ZYRStringUtil::toString_char(value));
}

void zyr_qk_db_StatementWrapperImpl::setByte(int32_t n, std::u16string_view name, int8_t value) {
    setIntegerOfType(n, name, value, kCVValueTinyint);
}

void zyr_qk_db_StatementWrapperImpl::setShort(int32_t n, std::u16string_view name, int16_t value) {
    setIntegerOfType(n, name, value, kCVValueInt16);
}

void zyr_qk_db_StatementWrapperImpl::setInt(int32_t n, std::u16string_view name, int32_t value) {
    validate_ps();
    traceValue(name, ZYRStringUtil::toString_int(value));
    bound(ps_->SetParameterInt(static_cast<uint16_t>(n), value));
}

void zyr_qk_db_StatementWrapperImpl::setLong(int32_t n, std::u16string_view name, int64_t value) {
    setIntegerOfType(n, name, value, kCVValueInt64);
}

void zyr_qk_db_StatementWrapperImpl::setInteger(int32_t n, std::u16string_view name,
                                                const std::optional<platform::Decimal>& value) {
    if (!value) {
        setNull(n, name);
        return;
    }
    setString(n, name, ZYRStringUtil::toString_integer(value));
}

void zyr_qk_db_StatementWrapperImpl::setDecimal(int32_t n, std::u16string_view name,
                                                const std::optional<platform::Decimal>& value) {
    setInteger(n, name, value);
}

void zyr_qk_db_StatementWrapperImpl::setFloat(int32_t n, std::u16string_view name, float value) {
    validate_ps();
    traceValue(name, ZYRStringUtil::toString_float(value));
    bound(ps_->SetParameterFloat(static_cast<uint16_t>(n), value));
}

void zyr_qk_db_StatementWrapperImpl::setDouble(int32_t n, std::u16string_view name, double value) {
    validate_ps();
    traceValue(name, ZYRStringUtil::toString_double(value));
    bound(ps_->SetParameterDouble(static_cast<uint16_t>(n), value));
}

void zyr_qk_db_StatementWrapperImpl::setDate(int32_t n, std::u16string_view name,
                                             const std::optional<platform::Date>& value) {
    if (!value) {
        setNull(n, name);
        return;
    }
    setString(n, name, ZYRStringUtil::toString_date(value));
}

void zyr_qk_db_StatementWrapperImpl::setTime(int32_t n, std::u16string_view name,
                                             const std::optional<platform::Date>& value) {
    if (!value) {
        setNull(n, name);
        return;
    }
    setString(n, name, ZYRStringUtil::toString_time(value));
}

void zyr_qk_db_StatementWrapperImpl::setDateTime(int32_t n, std::u16string_view name,
                                                 const std::optional<platform::Date>& value) {
    if (!value) {
        setNull(n, name);
        return;
    }
    setString(n, name, ZYRStringUtil::toString_dateTime(value));
}

// Boxed values: nullptr binds null, anything else is unboxed and bound as its type.
void zyr_qk_db_StatementWrapperImpl::setNullableBoolean(int32_t n, std::u16string_view name,
                                                        const platform::ObjectPtr& value) {
    if (value)
        setBoolean(n, name, ZYRBooleanUtil::getBoolean(value));
    else
        setNull(n, name);
}

void zyr_qk_db_StatementWrapperImpl::setNullableByte(int32_t n, std::u16string_view name,
                                                     const platform::ObjectPtr& value) {
    if (value)
        setByte(n, name, ZYRNumberUtil::getByte_n(value));
    else
        setNull(n, name);
}

void zyr_qk_db_StatementWrapperImpl::setNullableShort(int32_t n, std::u16string_view name,
                                                      const platform::ObjectPtr& value) {
    if (value)
        setShort(n, name, ZYRNumberUtil::getShort_n(value));
    else
        setNull(n, name);
}

void zyr_qk_db_StatementWrapperImpl::setNullableInt(int32_t n, std::u16string_view name,
                                                    const platform::ObjectPtr& value) {
    if (value)
        setInt(n, name, ZYRNumberUtil::getInt_n(value));
    else
        setNull(n, name);
}

void zyr_qk_db_StatementWrapperImpl::setNullableLong(int32_t n, std::u16string_view name,
                                                     const platform::ObjectPtr& value) {
    if (value)
        setLong(n, name, ZYRNumberUtil::getLong_n(value));
    else
        setNull(n, name);
}

void zyr_qk_db_StatementWrapperImpl::setNullableFloat(int32_t n, std::u16string_view name,
                                                      const platform::ObjectPtr& value) {
    if (value)
        setFloat(n, name, ZYRNumberUtil::getFloat_n(value));
    else
        setNull(n, name);
}

void zyr_qk_db_StatementWrapperImpl::setNullableDouble(int32_t n, std::u16string_view name,
                                                       const platform::ObjectPtr& value) {
    if (value)
        setDouble(n, name, ZYRNumberUtil::getDouble_n(value));
    else
        setNull(n, name);
}

}  // namespace objectlayer
