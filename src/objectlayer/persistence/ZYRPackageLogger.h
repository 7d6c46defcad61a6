// ZYRPackageLogger: the base of each data package's logger, a ZYRAbstractLogger whose records are rows of the
// package's log-record entity and take their message ids from the package's server-allocated key range.
//
// Before the package's first synchronisation there is no key range: a record made then is dropped with one line
// to the console log (MBOLogger, level WARN), the logging call returns normally and createLogRecord() returns
// nullptr. Dropping keeps the caller working (logging is never the reason an operation fails) and keeps no
// unbounded queue of records in memory; every other failure of the key source, the delegate or the save reaches
// the caller unchanged.
//
// Threads: as ZYRAbstractLogger.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "objectlayer/trace/ZYRAbstractLogger.h"

namespace objectlayer {

class ZYRDatabaseDelegate;

class ZYRPackageLogger : public ZYRAbstractLogger {
  public:
    // The code of every record the logger makes.
    static constexpr int32_t kLoggerCode = 9999;

    std::shared_ptr<ZYRLogRecord> createLogRecord(int32_t level, const std::optional<std::u16string>& message) override;

  protected:
    // The next message id of the package; ZYRSynchronizeRequiredException while the package has no key range
    // (the key source raises it, or answers 0 because none is installed yet).
    static int64_t nextMessageId(const ZYRDatabaseDelegate& delegate);
};

}  // namespace objectlayer
