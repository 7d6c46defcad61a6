/*
 * Keeps named values in a database table with a map in front of it. A lookup tries the map first
 * and falls back to the table; a store compares with the current value, writes the row and then
 * updates the map. The package lock covers the table and mutex_ covers the map. Where both are
 * held the package lock is taken first, and no path asks for the package lock while holding
 * mutex_. Failures of table access leave through one function that traces and wraps them.
 */
#include "objectlayer/db/ZYRLocalStorage.h"

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRPackageGuards.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/util/ZYRBaseException.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

using package_guards::Closer;
using package_guards::PooledConnection;

// Traces the failure being handled and raises it as the storage's own error, with it as cause.
[[noreturn]] void raiseStorageFailure(std::u16string_view operation) {
    // Must run inside a catch block: the bare rethrow below needs a current exception, and without
    // one the process would terminate. The pointer taken here keeps the original failure alive as
    // the cause of the new exception.
    const std::exception_ptr failure = std::current_exception();
    std::u16string name = u"std::exception";
    std::u16string reason;
    try {
        throw;
    } catch (const platform::Exception& error) {
        name = error.name();
        reason = error.reason().value_or(u"");
    } catch (const std::exception& error) {
        reason = platform::u16(error.what());
    } catch (...) {
        // A failure of a type that carries no text: named as unknown rather than lost.
        name = u"unknown";
    }
    ZYRCFSCTrace::logError(platform::format(u"ZYRPersistenceException from %@: -- %@", operation,
                                            platform::format(u"%@: %@", name, reason)));
    throw ZYRPersistenceException(ZYRLocalStorage::kErrLocalStorage, reason, std::nullopt, failure);
}

std::shared_ptr<ZYRAbstractDBRBS> databaseOf(const std::shared_ptr<ZYRDatabaseDelegate>& delegate) {
    // The storage holds its delegate weakly, so this is also reached once the delegate is gone.
    // The code 0 does not reach the caller: the catch blocks wrap this error as kErrLocalStorage.
    if (!delegate)
        throw ZYRPersistenceException(0, std::u16string(u"local storage without a package database"));
    return delegate->database();
}

}  // namespace

// The primary key permits one row per name, which is why setLocalVariable has to choose between
// update and insert. The value may be null, so a variable can exist without one.
std::u16string ZYRLocalStorage::getCreateTableSql() {
    return u"create table \"co_localstorage\" (\"var_value\" varchar(128) null, \"var_name\" varchar(32), primary "
           u"key(\"var_name\"), SYNCHRONIZE OFF)";
}

std::shared_ptr<ZYRLocalVariable> ZYRLocalStorage::getLocalVariable(std::u16string_view name) {
    {
        // The inner block releases the mutex before the table is read; the read takes the package
        // lock, and setLocalVariable takes the two in the opposite order.
        std::lock_guard<std::mutex> lock(mutex_);
        // A cached null value is a hit too. A name without a row is not cached, so each lookup of
        // it goes to the table again.
        if (auto it = localVarMap_.find(name); it != localVarMap_.end())
            return ZYRLocalVariable::getInstance(std::u16string(name), it->second);
    }
    auto variable = readLocalVariableFromDB(name);
    if (variable) {
        std::lock_guard<std::mutex> lock(mutex_);
        localVarMap_.insert_or_assign(std::u16string(name), variable->varValue());
    }
    return variable;
}

std::shared_ptr<ZYRLocalVariable> ZYRLocalStorage::readLocalVariableFromDB(std::u16string_view name) {
    try {
        const auto database = databaseOf(dbDelegate());
        const auto lock = database->dblock();
        // The guards are destroyed in reverse order: rows, statement, connection, and the package
        // lock last, so the cursor is finished before a writer can enter.
        ZYRLockGuard hold(*lock, ZYRLockGuard::Mode::Read);
        PooledConnection connection(database->getConnectionWrapper());
        Closer<ZYRStatementWrapper> statement(
            connection->prepareStatement(u"select \"var_value\" from co_localstorage where \"var_name\"=?"));
        statement->setString(1, u"var_name", std::u16string(name));
        Closer<ZYRResultSetWrapper> rows(statement->executeQuery());
        if (!rows->next())
            return nullptr;
        return ZYRLocalVariable::getInstance(std::u16string(name), rows->getString(1, u"var_value"));
    } catch (...) {
        // Not swallowed: the failure is traced and raised again as this operation's.
        raiseStorageFailure(u"readLocalVariableFromDB");
    }
}

void ZYRLocalStorage::setLocalVariable(const ZYRLocalVariable& variable) {
    try {
        // The lookup runs before the write lock is requested because it may take the same lock for
        // reading. Its result also selects the statement below.
        const auto existing = getLocalVariable(variable.varName());
        // Two absent values count as equal, like two equal texts.
        if (existing && existing->varValue() == variable.varValue())
            return;
        const auto database = databaseOf(dbDelegate());
        const auto lock = database->dblock();
        ZYRLockGuard hold(*lock, ZYRLockGuard::Mode::Write);
        PooledConnection connection(database->getConnectionWrapper());
        Closer<ZYRStatementWrapper> statement(connection->prepareStatement(
            existing ? u"update co_localstorage set \"var_value\"=? where \"var_name\"=?"
                     : u"insert co_localstorage (\"var_value\",\"var_name\") values (?,?)"));
        // Both statements name the value first and the name second, so one binding order serves
        // update and insert.
        statement->setString(1, u"var_value", variable.varValue());
        statement->setString(2, u"var_name", variable.varName());
        if (existing)
            statement->executeUpdate(true);
        else
            statement->executeInsert();
        // Reached only when the statement did not throw, so a failed write leaves the old cached
        // value in place.
        std::lock_guard<std::mutex> cache(mutex_);
        localVarMap_.insert_or_assign(variable.varName(), variable.varValue());
    } catch (const ZYRPersistenceException& error) {
        // The code tells a failure that was already wrapped from a fresh one. A read failure
        // arrives here with kErrLocalStorage and passes unchanged; wrapping it again would trace
        // it twice and bury its cause one level deeper.
        if (error.errorCode() == kErrLocalStorage)
            throw;  // already traced by the read
        raiseStorageFailure(u"setLocalVariable");
    } catch (...) {
        // Not swallowed: the failure is traced and raised again as this operation's.
        raiseStorageFailure(u"setLocalVariable");
    }
}

}  // namespace objectlayer
