// The in-process end-to-end tests over the demo back end: a new home with the back end's folder beside it, the
// back end started on the day of the machine (or a fixed one), its settings imported as a user imports them, the first
// start waited for until the split view, and pictures of the window written under the home for people to look at. The
// test program gives testpaths::demoModelDir and testpaths::demoDataDir (kolvaet_test_paths).
#pragma once

#include <QtCore/QString>
#include <QtGui/QPixmap>

#include <filesystem>
#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "app/e2e/AppHomeFixture.h"
#include "app/main/AppMain.h"
#include "app/pdv/PVRootView.h"
#include "app/pdv/PdvScreens.h"
#include "app/shell/RootViewController.h"
#include "app/shell/XoSincronizacion.h"
#include "platform/files/ApplicationHome.h"
#include "platform/ui/qt/QtTestApp.h"
#include "support/TestPaths.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoTestOptions.h"
#include "support/syncserver/SyncTestServer.h"

namespace app::testing {

class DemoAppTest : public AppHomeTest {
  protected:
    // The home "<kind>/home", the back end's folder "<kind>/backend".
    void useDemoHome(const std::string& kind) {
        root_ = useNewHome(kind, "home").parent_path();
        std::filesystem::create_directories(root_);
    }
    void TearDown() override {
        PdvScreens::clear();
        AppHomeTest::TearDown();
    }
    // The back end on the machine's day, or on the day given (which the application's clock is then given too).
    std::unique_ptr<demobackend::DemoBackend> startBackend(testsupport::SyncDate today = testsupport::localToday()) {
        auto options = demobackend::demoTestOptions(root_ / "backend", today);
        return std::make_unique<demobackend::DemoBackend>(options);
    }
    // The back end's settings imported into the home, as `kolvaet-app --import-settings` does; "" or the error.
    std::string importBackendSettings(demobackend::DemoBackend& backend) {
        const std::filesystem::path settings = root_ / "demo-settings.json";
        backend.writeSettings(settings);
        std::ostringstream out, err;
        const int status = importSettings(settings.string(), out, err);
        resetHome();
        return status == 0 ? std::string() : err.str() + " (status " + std::to_string(status) + ")";
    }
    // Whether the first start reached the split view within the limit.
    static bool reachesSplitView(KolvaetApp& app, double seconds = 240) {
        auto& navigator = app.window().navigator();
        return ui::qt::testing::processUntil([&] { return navigator.stack(ui::Pane::detail).size() == 1; },
                                             seconds);
    }
    // The menu pane's root screen of a started application (null before the split view).
    static std::shared_ptr<RootViewController> menuOf(KolvaetApp& app) {
        auto& navigator = app.window().navigator();
        const auto& stack = navigator.stack(ui::Pane::master);
        return stack.empty() ? nullptr : std::dynamic_pointer_cast<RootViewController>(stack.front());
    }
    // Presses the menu entry with this caption as a person would: false, with nothing pressed, when there is no such
    // entry or it is greyed.
    static bool pressMenuEntry(KolvaetApp& app, std::u16string_view caption) {
        const auto menu = menuOf(app);
        if (!menu)
            return false;
        const auto buttons = menu->menuButtons();
        const auto entry =
            std::find_if(buttons.begin(), buttons.end(), [&](const MenuButton& b) { return b.caption == caption; });
        if (entry == buttons.end() || !entry->enabled)
            return false;
        menu->pressButton(*entry);
        return true;
    }
    // "Mis Clientes" pressed and its list on the menu pane, its first read ended; null when it did not come.
    static std::shared_ptr<PVRootView> openPointOfSaleList(KolvaetApp& app) {
        if (!pressMenuEntry(app, u"Mis Clientes"))
            return nullptr;
        auto& navigator = app.window().navigator();
        const auto top = [&] { return std::dynamic_pointer_cast<PVRootView>(navigator.stack(ui::Pane::master).back()); };
        if (!ui::qt::testing::processUntil([&] { return top() != nullptr; }, 10))
            return nullptr;
        auto list = top();
        return ui::qt::testing::processUntil([&] { return !list->busy(); }, 60) ? list : nullptr;
    }
    // The user's synchronisation from its sheet, until its run has ended.
    static void synchronize(KolvaetApp& app) {
        auto& navigator = app.window().navigator();
        auto sync = std::make_shared<XoSincronizacion>();
        navigator.present(sync, ui::Presentation::formSheet(XoSincronizacion::kSheetSize));
        ui::qt::testing::processFor(0.4);
        sync->realizarSincronizacion();
        ASSERT_TRUE(ui::qt::testing::processUntil([] { return XoSincronizacion::runsInProgress() == 0; }, 180))
            << "the synchronisation did not end";
        for (const auto& modal : navigator.modals())
            if (modal == sync)
                navigator.dismiss(sync);
    }
    static void picture(KolvaetApp& app, const char* name) {
        const std::filesystem::path dir = platform::ApplicationHome::root() / "screens";
        std::filesystem::create_directories(dir);
        app.window().grab().save(QString::fromStdString((dir / name).string()));
    }
    std::filesystem::path root_;
};

}  // namespace app::testing
