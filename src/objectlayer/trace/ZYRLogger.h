// ZYRLogger and ZYRLogRecord: the interfaces of a data package's logger and of its log-record entity.
//
// Each package generates its logger (a ZYRAbstractLogger) and its log-record entity, whose rows are stored in the
// package database and travel to the server with the package's synchronisation. Levels are those of ZYRLogLevel.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Date.h"

namespace objectlayer {

// One log record of a package (fields messageId, level, code, eisCode, message, component, entityKey, operation,
// requestId, timestamp). The setters mark the record changed when the value differs.
class ZYRLogRecord {
  public:
    virtual ~ZYRLogRecord() = default;

    // The signatures are those of a generated log-record entity's accessors, which implement them.
    virtual int32_t level() = 0;
    virtual void setLevel(int32_t level) = 0;
    virtual std::optional<std::u16string> message() = 0;
    virtual void setMessage(const std::optional<std::u16string>& message) = 0;
    virtual std::optional<platform::Date> timestamp() = 0;
    virtual void setTimestamp(const std::optional<platform::Date>& timestamp) = 0;
    // Stores the record as a new row of the package's log-record table; throws the persistence layer's exception
    // on a database error.
    virtual void save() = 0;
};

class ZYRLogger {
  public:
    virtual ~ZYRLogger() = default;

    virtual int32_t logLevel() const = 0;
    virtual void setLogLevel(int32_t level) = 0;
    virtual int32_t getLogLevel() const = 0;
    // Makes, fills and saves a record with the level and text, and returns it.
    virtual std::shared_ptr<ZYRLogRecord> createLogRecord(int32_t level,
                                                          const std::optional<std::u16string>& message) = 0;
    virtual void fatal(const std::optional<std::u16string>& message) = 0;
    virtual void error(const std::optional<std::u16string>& message) = 0;
    virtual void warn(const std::optional<std::u16string>& message) = 0;
    virtual void info(const std::optional<std::u16string>& message) = 0;
    virtual void debug(const std::optional<std::u16string>& message) = 0;
    virtual void trace(const std::optional<std::u16string>& message) = 0;
};

}  // namespace objectlayer
