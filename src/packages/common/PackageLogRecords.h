// The log record that a package logger hands to its base (objectlayer::ZYRPackageLogger): a new, unsaved row of
// the package's log-record class with the given message id (the next of the package's key range), that id in decimal as
// request id, the current time, code 9999 and the logger's component; the base sets level and message and saves
// it (and drops a record made before the package's first synchronisation).
//
// Threads: as ZYRAbstractLogger; the records go to the package database bound to the generated classes.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "objectlayer/persistence/ZYRPackageLogger.h"
#include "platform/core/Date.h"
#include "platform/core/Format.h"

namespace packages {

template <class LogRecord>
std::shared_ptr<objectlayer::ZYRLogRecord> makePackageLogRecord(int64_t id, std::u16string_view component) {
    auto record = LogRecord::getInstance();
    record->setMessageId(id);
    record->setRequestId(platform::format(u"%lld", static_cast<long long>(id)));
    record->setTimestamp(platform::Date::now());
    record->setCode(objectlayer::ZYRPackageLogger::kLoggerCode);
    record->setComponent(std::u16string(component));
    return record;
}

}  // namespace packages
