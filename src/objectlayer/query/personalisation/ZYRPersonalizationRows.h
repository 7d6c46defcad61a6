// Internal to the personalisation classes: the frames in which the client and server rows are written and read.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/persistence/ZYRPersistenceFrames.h"
#include "objectlayer/trace/ZYRSqlTrace.h"
#include "objectlayer/util/ZYRExceptions.h"

namespace objectlayer::personalisation_rows {

// The package database object of a row delegate's database delegate; ZYRPersistenceException when it is gone.
inline std::shared_ptr<ZYRAbstractDBRBS> databaseOf(const std::weak_ptr<ZYRDatabaseDelegate>& delegate) {
    const auto owner = delegate.lock();
    if (!owner)
        throw ZYRPersistenceException(0, std::u16string(u"the package of the personalization rows is gone"));
    return owner->database();
}

// Inside a catch block: "ZYRPersistenceException from <operation>: -- <name>: <reason>" to the call trace and,
// as an error with the call stack, to the SQL trace.
inline void logPersistenceFailure(ZYRAbstractDBRBS& database, const char16_t* operation) {
    persistence_frames::logCaught(operation);
    ZYRSqlTrace::throwableError(database.connectionProfile(), u"ZYRPersistenceException from %@: -- %@", operation,
                                persistence_frames::describeCaught());
}

// One row write: the package lock for writing, the thread's connection in the caller's transaction or one of its
// own, `body` (prepare, bind, execute), then commit. A ZYRPersistenceException is logged and passes on; on every
// exit the statement is closed, an own transaction rolled back unless committed, the connection given back and the
// lock released.
inline void writeRow(ZYRAbstractDBRBS& database, const char16_t* operation,
                     const std::function<void(persistence_frames::WriteFrame&)>& body) {
    const auto lock = database.dblock();
    ZYRLockGuard hold(*lock, ZYRLockGuard::Mode::Write);
    try {
        persistence_frames::WriteFrame frame(database);
        body(frame);
        frame.commit();
    } catch (const ZYRPersistenceException&) {
        logPersistenceFailure(database, operation);
        throw;
    }
}

}  // namespace objectlayer::personalisation_rows
