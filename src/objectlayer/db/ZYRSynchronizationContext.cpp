/*
 * Renders a synchronisation context as text and builds progress records and synchronisation
 * exceptions. The text is put together from the fields as they stand at the call and changes none
 * of them. The exception factories here all end with code 0 and differ in where the message comes
 * from: the cause, the caller or a name.
 */
#include "objectlayer/db/ZYRSynchronizationContext.h"

#include "platform/core/Format.h"

namespace objectlayer {

std::u16string ZYRSynchronizationContext::description() const {
    std::u16string text = platform::format(u"[status=%d", status_);
    text += platform::format(u";context=%@", userContext_);
    // Code and message are tested separately, so a message set with code 0 still appears:
    // "[status=5;context=...;errorMessage=...]".
    if (errorCode_ != 0)
        text += platform::format(u";errorCode=%d", errorCode_);
    if (errorMessage_)
        text += platform::format(u";errorMessage=%@", *errorMessage_);
    text += u"]";
    return text;
}

// The error code starts at 0 and the error text unset; only their setters fill them.
ZYRSyncStatusInfo::ZYRSyncStatusInfo(int32_t state, std::optional<std::u16string> currentMBO, int64_t receivedBytes,
                                     int64_t sentBytes, int32_t receivedDeletes, int32_t receivedInserts,
                                     int32_t receivedUpdates, int32_t sentDeletes, int32_t sentInserts,
                                     int32_t sentUpdates)
    : state_(state),
      currentMBO_(std::move(currentMBO)),
      receivedBytes_(receivedBytes),
      sentBytes_(sentBytes),
      receivedDeletes_(receivedDeletes),
      receivedInserts_(receivedInserts),
      receivedUpdates_(receivedUpdates),
      sentDeletes_(sentDeletes),
      sentInserts_(sentInserts),
      sentUpdates_(sentUpdates) {}

ZYRSynchronizeException ZYRSynchronizeException::withCause(std::exception_ptr cause) {
    // Read before the call below, because arguments are evaluated in no fixed order and the move
    // could empty the cause first.
    auto reason = ZYRBaseException::reasonOf(cause);
    return ZYRSynchronizeException(0, std::move(reason), std::nullopt, std::move(cause));
}

ZYRSynchronizeException ZYRSynchronizeException::withCauseAndMessage(std::exception_ptr cause,
                                                                     std::optional<std::u16string> message) {
    return ZYRSynchronizeException(0, std::move(message), std::nullopt, std::move(cause));
}

ZYRSynchronizeException ZYRSynchronizeException::forUnexpectedNull(std::u16string_view name) {
    return withMessage(u"unexpected null value for '" + std::u16string(name) + u"'");
}

}  // namespace objectlayer
