/*
 * Sorts failures into a full database and everything else by the engine's error code, then shows
 * the matching sentence. Reading failures are logged first and then shown through sayFailure(),
 * which can be called from any thread.
 */
#include "app/shell/NoRoom.h"

#include "app/shell/AppContext.h"
#include "engine/core/CVError.h"
#include "objectlayer/util/MBOLogger.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"
#include "platform/ui/Alert.h"

namespace app {

bool saysNoRoom(const std::exception& e) {
    return objectlayer::engineCodeOf(e) == kCVErrDatabaseFull;
}

bool saysNoRoom(const std::exception_ptr& e) {
    return objectlayer::engineCodeOf(e) == kCVErrDatabaseFull;
}

// Reduces the exception to its code and text, so the failure can be reported without the exception
// at hand.
KeptFailure KeptFailure::of(const std::exception& e) {
    return KeptFailure{objectlayer::engineCodeOf(e), e.what()};
}

bool KeptFailure::noRoom() const {
    return engineCode == kCVErrDatabaseFull;
}

void logCannotRead(const std::u16string& what, const std::exception& e) {
    MBO_LOG(2, u"No se han podido leer %@: %@", what, platform::u16(e.what()));
}

void sayCannotRead(const std::u16string& what, const std::exception& e) {
    logCannotRead(what, e);
    sayFailure(KeptFailure::of(e), kNoRoomToRead, kCannotRead);
}

void sayFailure(const KeptFailure& failure, const char16_t* noRoom, const char16_t* other) {
    const char16_t* sentence = failure.noRoom() ? noRoom : other;
    // Captures only the pointer, so both sentences must be static texts: the queued call may run
    // after sayFailure() has returned. Without an alert presenter nothing is shown.
    const auto show = [sentence] {
        if (auto* alerts = AppContext::current().alerts)
            alerts->show({u"Error", sentence, {u"Aceptar"}, 0}, {});
    };
    if (platform::isMainThread())
        show();
    else
        platform::MainQueue::async(show);
}

}  // namespace app
