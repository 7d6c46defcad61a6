#include "objectlayer/db/zyr_qk_db_BigStreamCore.h"

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/db/zyr_qk_db_BigDataUtil.h"
#include "objectlayer/db/zyr_qk_db_ConnectionWrapperImpl.h"
#include "objectlayer/trace/ZYRPerfAgentServiceImpl.h"
#include "objectlayer/util/MBOLogger.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"

namespace objectlayer {

template <typename Interface>
zyr_qk_db_BigStreamCore<Interface>::zyr_qk_db_BigStreamCore(const ZYRBigStreamTexts& texts,
                                                            std::shared_ptr<ZYRConnectionWrapper> connection,
                                                            std::shared_ptr<ZYRStatementWrapper> statement)
    : texts_(texts), mode_(Mode::Statement), qkConn_(std::move(connection)), statement_(std::move(statement)) {}

template <typename Interface>
zyr_qk_db_BigStreamCore<Interface>::zyr_qk_db_BigStreamCore(const ZYRBigStreamTexts& texts,
                                                            std::shared_ptr<ZYRConnectionWrapper> connection,
                                                            std::shared_ptr<ZYRResultSetWrapper> rs)
    : texts_(texts), mode_(Mode::ResultSet), qkConn_(std::move(connection)) {
    this->setRs(std::move(rs));
}

template <typename Interface>
zyr_qk_db_BigStreamCore<Interface>::~zyr_qk_db_BigStreamCore() {
    // A handle dropped while open gives back what it holds rather than keeping the package lock for ever.
    if (this->isOpen())
        releaseAll();
}

template <typename Interface>
void zyr_qk_db_BigStreamCore<Interface>::throwNotOpen() {
    throw ZYRStreamNotOpenException(kErrNotOpen, u"ZYRBigBinary attempt to access an object that is not open");
}

template <typename Interface>
void zyr_qk_db_BigStreamCore<Interface>::checkOwnerSaved() const {
    const auto owner = this->rbsMbo();
    if (owner && owner->isNew())
        throw ZYRObjectNotFoundException(kErrNewOwner, u"Instance must be saved before this method");
}

template <typename Interface>
void zyr_qk_db_BigStreamCore<Interface>::startInterval(std::u16string_view verb, std::u16string_view type) {
    if (!ZYRPerfAgentServiceImpl::isEnabled())
        return;
    auto name = platform::format(u"[%@ %@]", this->attributeName().value_or(u""), std::u16string(verb));
    try {
        ZYRPerfAgentServiceImpl::getInstance()->startInterval(name, std::u16string(type));
        interval_ = std::move(name);
    } catch (const platform::Exception&) {
        // Another stream of the same attribute is being measured: this one goes unmeasured.
    }
}

template <typename Interface>
void zyr_qk_db_BigStreamCore<Interface>::stopInterval() {
    if (!interval_)
        return;
    try {
        ZYRPerfAgentServiceImpl::getInstance()->stopInterval(*interval_);
    } catch (const platform::Exception&) {
        // Measurement was switched off meanwhile.
    }
    interval_.reset();
}

template <typename Interface>
void zyr_qk_db_BigStreamCore<Interface>::releaseAll() noexcept {
    if (auto rs = this->rs()) {
        try {
            rs->close();
        } catch (const platform::Exception&) {
            // Nothing more can be done for the cursor.
        }
        this->setRs(nullptr);
    }
    if (qkConn_ && connectionFromPool_) {
        try {
            qkConn_->releaseToPool();
        } catch (const platform::Exception&) {
            // The pool forgets the connection with its thread.
        }
        qkConn_.reset();
        connectionFromPool_ = false;
    }
    if (lockHeld_) {
        lockHeld_ = false;
        try {
            this->dbClass()->dblock()->unlock();
        } catch (const std::exception&) {
            // Another thread than the opener: the lock refuses, and there is nothing else to do.
        }
    }
    this->setIsOpen(false);
    this->setIsOpenForWriting(false);
    this->setDataPosition(0);
    this->internalSetDataLength(-1);
    this->setLengthRefresh(true);
    stopInterval();
}

template <typename Interface>
void zyr_qk_db_BigStreamCore<Interface>::openCursor(bool forRead) {
    if (!qkConn_) {
        if (!this->dbClass())
            zyr_qk_db_BigDataUtil::checkIfInitialized(*this);
        qkConn_ = this->dbClass()->getConnectionWrapper();
        connectionFromPool_ = true;
    }
    try {
        this->setRs(zyr_qk_db_BigDataUtil::open(forRead, this, qkConn_));
    } catch (...) {
        // Any failure: the cleanup here runs, and the failure goes on as it came.
        releaseAll();
        throw;
    }
    lockHeld_ = true;
}

template <typename Interface>
bool zyr_qk_db_BigStreamCore<Interface>::stepToRow() {
    try {
        return this->rs() && this->rs()->next();
    } catch (...) {
        // A step the engine fails raises: the cursor, the connection and the lock go back first.
        releaseAll();
        throw;
    }
}

template <typename Interface>
void zyr_qk_db_BigStreamCore<Interface>::openForRead() {
    if (this->isOpen() && !this->isOpenForWriting()) {
        this->setDataPosition(0);
        return;
    }
    if (texts_.newOwnerCheckOnRead && !this->rs())
        checkOwnerSaved();
    if (this->isOpen()) {
        close();
    } else if (isNull()) {
        throw ZYRObjectNotFoundException(texts_.nullCode, std::u16string(texts_.readNull));
    }
    startInterval(texts_.kind == u"BigBinary" ? u"readBigBinary" : u"readBigString", u"PersistenceRead");
    if (!this->rs())
        openCursor(true);
    if (!this->rs()) {
        releaseAll();
        throw ZYRPersistenceException(kErrOpenRead, u"failed to open stream for read");
    }
    if (!stepToRow()) {
        releaseAll();
        throw ZYRPersistenceException(kErrOpenRead, u"unable to open for read/write");
    }
    this->setDataPosition(0);
    this->setIsOpen(true);
    this->setIsOpenForWriting(false);
    didOpenForRead();
}

template <typename Interface>
void zyr_qk_db_BigStreamCore<Interface>::openForWrite(int64_t /*length*/) {
    if (mode_ != Mode::Statement || texts_.kind == u"BigBinary")
        checkOwnerSaved();
    if (this->isOpen())
        close();
    startInterval(texts_.kind == u"BigBinary" ? u"writeBigBinary" : u"writeBigString", u"PersistenceWrite");
    allowPendingState_ = this->getBoolean(u"allow_pending_state");
    pending_ = this->getBoolean(u"pending");
    try {
        if (mode_ == Mode::Statement) {
            this->setRs(statement_->executeQuery());
        } else {
            if (allowPendingState_)
                zyr_qk_db_BigDataUtil::updateMBOIfNeeded(*this, allowPendingState_);
            openCursor(false);
        }
    } catch (...) {
        // Any failure: the cleanup here runs, and the failure goes on as it came.
        releaseAll();
        throw;
    }
    if (!stepToRow()) {
        releaseAll();
        throw ZYRPersistenceException(kErrOpenWrite, u"unable to open for read/write");
    }
    if (mode_ != Mode::Standalone) {
        try {
            this->rs()->updateBegin();
        } catch (...) {
            // Any failure: the cleanup here runs, and the failure goes on as it came.
            releaseAll();
            throw;
        }
    }
    this->setDataPosition(0);
    this->setIsOpen(true);
    this->setIsOpenForWriting(true);
    firstWrite_ = true;
    wrote_ = false;
    writeNull_ = false;
    written_.clear();
}

template <typename Interface>
void zyr_qk_db_BigStreamCore<Interface>::seek(int64_t target) {
    if (!this->isOpen() || this->isOpenForWriting())
        throwNotOpen();
    if (target < this->dataPosition()) {
        close();
        openForRead();
    }
    while (this->dataPosition() < target && this->dataPosition() < length()) {
        if (!skipOne())
            break;
    }
}

template <typename Interface>
void zyr_qk_db_BigStreamCore<Interface>::flush() {
    if (!this->isOpen())
        throwNotOpen();
}

template <typename Interface>
void zyr_qk_db_BigStreamCore<Interface>::close() {
    if (!this->isOpen())
        throwNotOpen();
    const bool wasWriting = this->isOpenForWriting();
    const int64_t written = this->dataLength();
    std::exception_ptr failure;
    try {
        if (wasWriting && mode_ == Mode::Standalone) {
            storeWritten();
        } else if (wasWriting) {
            if (auto rs = this->rs()) {
                if (mode_ == Mode::Statement)
                    (void)rs->setLong(2, written);
                rs->updateEnd();
            }
            if (auto impl = std::dynamic_pointer_cast<zyr_qk_db_ConnectionWrapperImpl>(qkConn_))
                impl->autoCommit();
        }
    } catch (const platform::Exception&) {
        failure = std::current_exception();
    }
    const bool wrote = wrote_;
    wrote_ = false;
    written_.clear();
    written_.shrink_to_fit();
    // Cursor and connection go back before the length is stored: the length is written through the thread's pooled
    // connection again. The lock stays until the very end.
    const bool lockHeld = lockHeld_;
    lockHeld_ = false;
    releaseAll();
    lockHeld_ = lockHeld;
    if (!failure && wasWriting && wrote && mode_ == Mode::Standalone && storesLength()) {
        try {
            zyr_qk_db_BigDataUtil::updateLengthDB(*this, written);
        } catch (const platform::Exception&) {
            failure = std::current_exception();
        }
    }
    if (lockHeld_) {
        lockHeld_ = false;
        try {
            this->dbClass()->dblock()->unlock();
        } catch (const std::exception&) {
            // Not the opening thread; nothing else can be done.
        }
    }
    if (failure) {
        // The cause's reason goes along (a device without room says so), so that the caller can tell why.
        std::u16string text(texts_.closeFailed);
        if (const auto reason = ZYRBaseException::reasonOf(failure); reason && !reason->empty())
            text += u": " + *reason;
        throw ZYRPersistenceException(kErrClose, std::move(text), std::nullopt, failure);
    }
}

template <typename Interface>
int64_t zyr_qk_db_BigStreamCore<Interface>::length() {
    if (this->lengthRefresh()) {
        this->setLengthRefresh(false);
        this->internalSetDataLength(mode_ == Mode::ResultSet ? getLengthFromResultSet()
                                                             : zyr_qk_db_BigDataUtil::length(*this));
    }
    return this->dataLength();
}

template <typename Interface>
int64_t zyr_qk_db_BigStreamCore<Interface>::getLengthFromResultSet() {
    const auto& rs = this->rs();
    if (!rs)
        return 0;
    const int32_t row = rs->getRow();
    if (row >= 1)
        return rs->getLong(2, u"length");
    if (row < 0)
        return 0;
    int64_t result = 0;
    if (rs->next())
        result = rs->getLong(2, u"length");
    (void)rs->beforeFirst();
    return result;
}

template <typename Interface>
int64_t zyr_qk_db_BigStreamCore<Interface>::position() {
    if (isNull())
        throw ZYRObjectNotFoundException(texts_.nullCode, std::u16string(texts_.positionNull));
    if (!this->rs())
        throwNotOpen();
    return this->dataPosition();
}

template <typename Interface>
bool zyr_qk_db_BigStreamCore<Interface>::isNull(bool checkPending) {
    if (this->isOpen() || mode_ != Mode::Standalone)
        return false;
    return zyr_qk_db_BigDataUtil::isNull(*this, checkPending);
}

template <typename Interface>
void zyr_qk_db_BigStreamCore<Interface>::checkIfInitialized() {
    if (mode_ == Mode::Standalone)
        zyr_qk_db_BigDataUtil::checkIfInitialized(*this);
}

template <typename Interface>
void zyr_qk_db_BigStreamCore<Interface>::addWritten(int64_t count) {
    this->setDataPosition(this->dataPosition() + count);
    if (firstWrite_) {
        this->internalSetDataLength(count);
        firstWrite_ = false;
    } else {
        this->internalSetDataLength(this->dataLength() + count);
    }
    this->setLengthRefresh(false);
}

template <typename Interface>
bool zyr_qk_db_BigStreamCore<Interface>::appendValue(const uint8_t* bytes, size_t count) {
    if (!this->rs() || !this->isOpenForWriting())
        throwNotOpen();
    if (mode_ != Mode::Standalone)
        return appendToCursor(*this->rs(), bytes, count);
    if (writeNull_ || !wrote_)
        written_.clear();
    written_.append(reinterpret_cast<const char*>(bytes), count);
    wrote_ = true;
    writeNull_ = false;
    return true;
}

template <typename Interface>
bool zyr_qk_db_BigStreamCore<Interface>::setValueNull() {
    if (!this->rs() || !this->isOpenForWriting())
        throwNotOpen();
    if (mode_ != Mode::Standalone)
        return this->rs()->setColumnNull();
    written_.clear();
    wrote_ = true;
    writeNull_ = true;
    return true;
}

template <typename Interface>
void zyr_qk_db_BigStreamCore<Interface>::storeWritten() {
    // The cursor goes first: the row is changed through a statement of the same connection.
    if (auto rs = this->rs()) {
        rs->close();
        this->setRs(nullptr);
    }
    if (!wrote_)
        return;
    const auto owner = this->rbsMbo();
    if (!owner)
        zyr_qk_db_BigDataUtil::checkIfInitialized(*this);
    const auto sql =
        zyr_qk_db_BigDataUtil::constructValueUpdateQuery(*owner->bigDataMetaData(), *this->attributeName());
    auto statement = qkConn_->prepareStatement(sql);
    try {
        if (writeNull_)
            statement->setNull(1, *this->attributeName());
        else
            bindWrittenValue(*statement, 1, written_);
        zyr_qk_db_BigDataUtil::bindValueToStatement(*statement, 1, *owner, pending_);
        statement->executeUpdate(true);
    } catch (...) {
        // Any failure: the cleanup here runs, and the failure goes on as it came.
        statement->close();
        throw;
    }
    statement->close();
}

template <typename Interface>
auto zyr_qk_db_BigStreamCore<Interface>::value() -> std::optional<Value> {
    checkOwnerSaved();
    if (this->isOpen())
        throw ZYRStreamNotClosedException(kErrNotClosed, u"ZYRBigBinary value accessed while stream is open");
    checkIfInitialized();
    std::optional<Value> result;
    try {
        openForRead();
        result = this->read(length());
    } catch (const platform::Exception& e) {
        MBO_LOG(5, u"%@:%@", e.name(), e.reason());
    }
    if (this->isOpen())
        close();
    return result;
}

template <typename Interface>
void zyr_qk_db_BigStreamCore<Interface>::setValue(const std::optional<Value>& value) {
    checkOwnerSaved();
    if (this->isOpen())
        throw ZYRStreamNotClosedException(kErrNotClosed, u"ZYRBigBinary value accessed while stream is open");
    openForWrite(0);
    if (value) {
        try {
            this->write(value);
        } catch (const platform::Exception&) {
            try {
                close();
            } catch (const platform::Exception&) {
                // The write's failure is the one to report.
            }
            throw;
        }
        this->internalSetDataLength(static_cast<int64_t>(value->size()));
    } else {
        if (!setValueNull()) {
            close();
            throw ZYRPersistenceException(kErrSetValue,
                                          platform::format(u"failed to setValue: %@ into field: %@", u"(null)",
                                                           this->attributeName().value_or(u"")));
        }
        this->internalSetDataLength(-1);
    }
    close();
}

template class zyr_qk_db_BigStreamCore<ZYRBigBinary>;
template class zyr_qk_db_BigStreamCore<ZYRBigString>;

}  // namespace objectlayer
