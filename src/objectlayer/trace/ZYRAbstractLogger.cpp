/*
 * Filters messages by level and turns those that pass into saved log records. The six severity
 * methods go through logIfLogable(), which asks isLogable() and then calls createLogRecord(); the
 * subclass supplies the empty record. Calling createLogRecord() directly bypasses the filter.
 */
#include "objectlayer/trace/ZYRAbstractLogger.h"

#include "objectlayer/trace/ZYRLogLevel.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/core/Date.h"
#include "platform/text/Redaction.h"

namespace objectlayer {

// A level equal to the threshold passes, since the comparison then gives 0.
bool ZYRAbstractLogger::isLogable(int32_t level) const {
    return ZYRLogLevel::compareLevels(level, logLevel()) >= 0;
}

std::shared_ptr<ZYRLogRecord> ZYRAbstractLogger::createLogRecord(int32_t level,
                                                                 const std::optional<std::u16string>& message) {
    // A subclass that returns null causes an exception here, before anything is filled in or
    // saved.
    auto record = createRealLogRecord();
    if (!record)
        throw ZYRAssertionFailedException::assertionFailedExceptionWithErrorCode(21999, u"no log record was made");
    record->setLevel(level);
    // Log records travel to the server with the package's synchronisation.
    record->setMessage(message ? std::optional<std::u16string>(platform::redact(*message)) : std::nullopt);
    record->setTimestamp(platform::Date::now());
    // Saving comes last so that the stored record already has its level, masked message and time.
    record->save();
    return record;
}

// The level is tested first, so a rejected message costs neither a record nor the masking. The
// returned record is dropped, as it has been saved by then.
void ZYRAbstractLogger::logIfLogable(int32_t level, const std::optional<std::u16string>& message) {
    if (isLogable(level))
        createLogRecord(level, message);
}

void ZYRAbstractLogger::fatal(const std::optional<std::u16string>& message) {
    logIfLogable(ZYRLogLevel::FATAL(), message);
}
void ZYRAbstractLogger::error(const std::optional<std::u16string>& message) {
    logIfLogable(ZYRLogLevel::ERROR(), message);
}
void ZYRAbstractLogger::warn(const std::optional<std::u16string>& message) {
    logIfLogable(ZYRLogLevel::WARN(), message);
}
void ZYRAbstractLogger::info(const std::optional<std::u16string>& message) {
    logIfLogable(ZYRLogLevel::INFO(), message);
}
void ZYRAbstractLogger::debug(const std::optional<std::u16string>& message) {
    logIfLogable(ZYRLogLevel::Debug(), message);
}
void ZYRAbstractLogger::trace(const std::optional<std::u16string>& message) {
    logIfLogable(ZYRLogLevel::TRACE(), message);
}

}  // namespace objectlayer
