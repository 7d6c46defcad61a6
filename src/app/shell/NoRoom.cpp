#include "app/shell/NoRoom.h"

#include "app/shell/AppContext.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"
#include "platform/ui/Alert.h"

namespace app {

bool saysNoRoom(std::string_view errorText) {
    // The system's texts of ENOSPC and EDQUOT, as the engine passes them on.
    return errorText.find("No space left on device") != std::string_view::npos ||
           errorText.find("Disk quota exceeded") != std::string_view::npos;
}

void logCannotRead(const std::u16string& what, const std::exception& e) {
    MBO_LOG(2, u"No se han podido leer %@: %@", what, platform::u16(e.what()));
}

void sayCannotRead(const std::u16string& what, const std::exception& e) {
    logCannotRead(what, e);
    sayFailure(e.what(), kNoRoomToRead, kCannotRead);
}

void sayFailure(std::string_view reason, const char16_t* noRoom, const char16_t* other) {
    const char16_t* sentence = saysNoRoom(reason) ? noRoom : other;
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
