#include "app/shell/ScreenRead.h"

#include "app/shell/AppContext.h"
#include "app/shell/AppDelegate.h"
#include "objectlayer/util/MBOLogger.h"
#include "objectlayer/persistence/ZYRGeneratedClass.h"
#include "objectlayer/util/ZYRBaseException.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/text/Utf.h"
#include "platform/ui/Alert.h"
#include "platform/ui/AppLifecycle.h"

namespace app {

namespace {

// The presenter that shows the last line's read alert, while it is unanswered.
const ui::AlertPresenter*& readAlertShownBy() {
    static const ui::AlertPresenter* presenter = nullptr;
    return presenter;
}

void logEscaped(const std::u16string& description) {
    MBO_LOG(1, u"%@", BALMORID_NONAMEAppDelegate::exceptionReport(description, u""));
}

}  // namespace

void ScreenLoad::failed(const std::u16string& what, const std::exception& e) {
    if (failed_) {
        logCannotRead(what, e);
        return;
    }
    failed_ = true;
    sayCannotRead(what, e);
}

bool packageNotOpenYet(const std::exception& e) {
    const auto* persistence = dynamic_cast<const objectlayer::ZYRPersistenceException*>(&e);
    return persistence && persistence->errorCode() == objectlayer::ZYRGeneratedPackage::kErrNoPackage;
}

void sayEscapedFailure(std::exception_ptr error) {
    auto* alerts = AppContext::current().alerts;
    try {
        std::rethrow_exception(error);
    } catch (const objectlayer::ZYRBaseException& e) {
        logEscaped(platform::u16(e.what()));
        if (!alerts || readAlertShownBy() == alerts)
            return;
        readAlertShownBy() = alerts;
        alerts->show({u"Error", saysNoRoom(e.what()) ? kNoRoomToRead : kCannotRead, {u"Aceptar"}, 0},
                     [alerts](int) {
                         if (readAlertShownBy() == alerts)
                             readAlertShownBy() = nullptr;
                     });
        return;
    } catch (const std::exception& e) {
        logEscaped(platform::u16(e.what()));
    } catch (...) {
        logEscaped(u"(sin descripción)");
    }
    if (!alerts) {
        ui::AppLifecycle::terminate(1);
    }
    alerts->show({u"Error", kUnexpectedFailure, {u"Aceptar"}, 0}, [](int) { ui::AppLifecycle::terminate(1); });
}

}  // namespace app
