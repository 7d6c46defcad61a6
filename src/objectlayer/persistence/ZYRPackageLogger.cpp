/*
 * Creates log records through the base logger and turns a missing key range into a dropped record
 * instead of a failure.
 */
#include "objectlayer/persistence/ZYRPackageLogger.h"

#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/persistence/ZYRKeyGenerator.h"
#include "objectlayer/util/MBOLogger.h"

namespace objectlayer {

namespace {
constexpr int32_t kConsoleWarn = 3;  // MBOLogger's WARN
}  // namespace

std::shared_ptr<ZYRLogRecord> ZYRPackageLogger::createLogRecord(int32_t level,
                                                                const std::optional<std::u16string>& message) {
    // Catches only ZYRSynchronizeRequiredException; other exceptions go on to the caller. Callers
    // must expect nullptr.
    try {
        return ZYRAbstractLogger::createLogRecord(level, message);
    } catch (const ZYRSynchronizeRequiredException& error) {
        MBO_LOG(kConsoleWarn,
                u"log record of level %d dropped: the package has no key range before its first "
                u"synchronisation (%d)",
                level, error.errorCode());
        return nullptr;
    }
}

int64_t ZYRPackageLogger::nextMessageId(const ZYRDatabaseDelegate& delegate) {
    const int64_t id = delegate.generateId();
    // An id of 0 is never passed on: it becomes the same exception type that createLogRecord
    // catches, so both signs of a missing key range can be handled alike.
    if (id == 0)
        throw ZYRSynchronizeRequiredException(ZYRKeyGenerator::kErrNotPopulated,
                                              std::u16string(u"the package has no key generator yet"));
    return id;
}

}  // namespace objectlayer
