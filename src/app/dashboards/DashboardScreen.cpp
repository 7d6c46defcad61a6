#include "app/dashboards/DashboardScreen.h"

#include "app/dashboards/Texts.h"
#include "app/shell/AppContext.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/text/Utf.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Navigator.h"

namespace app {

void DashboardScreen::runInBackground(std::function<void()> body) {
    platform::performInBackground(std::move(body), "dashboard");
}

void DashboardScreen::showError(const std::exception_ptr& error) {
    std::u16string message;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = platform::utf8ToUtf16(e.what()).value_or(u"");
    } catch (...) {  // whatever the reading threw, the user is told it failed
    }
    MBO_LOG(2, u"%@: %@", className(), message);
    if (auto* alerts = AppContext::current().alerts)
        alerts->show({dashboard_texts::kError, message, {dashboard_texts::kAceptar}, 0}, {});
}

void DashboardScreen::dismissSelf() {
    auto* nav = navigator() ? navigator() : AppContext::current().navigator;
    if (nav)
        nav->dismiss(shared_from_this());
}

}  // namespace app
