// The application's support sheets: presented in the running application's window, the support screen and the
// manual synchronisation screen show their own views (their view registrations are part of the start).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <filesystem>

#include "app/main/AppMain.h"
#include "app/shell/XoSincronizacion.h"
#include "app/shell/XoSoporte.h"
#include "app/shell/qt/SupportViews.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/files/ApplicationHome.h"
#include "platform/ui/qt/QtTestApp.h"

namespace app {
namespace {

namespace fs = std::filesystem;

class AppSheetsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ui::qt::testing::ensureTestApplication(); }
    void SetUp() override {
        const char* base = std::getenv("KOLVAET_TEST_TMP");
        const fs::path root = base && *base ? fs::path(base) : fs::temp_directory_path();
        home_ = root / ("e2e-sheets-" + std::to_string(::getpid()));
        fs::remove_all(home_);
        ::setenv("KOLVAET_HOME", home_.c_str(), 1);
        platform::UserDefaults::resetStandard();
        platform::ApplicationHome::reset();
    }
    void TearDown() override {
        platform::UserDefaults::resetStandard();
        platform::ApplicationHome::reset();
        ::unsetenv("KOLVAET_HOME");
        fs::remove_all(home_);
    }
    fs::path home_;
};

TEST_F(AppSheetsTest, TheSupportAndManualSynchronisationSheetsShowTheirViews) {
    AppOptions options;
    options.startSeconds = 0.1;
    KolvaetApp app(options);
    app.start();
    auto& navigator = app.window().navigator();
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return navigator.stack(ui::Pane::detail).size() == 1; }, 10));

    auto support = std::make_shared<XoSoporte>();
    navigator.present(support, ui::Presentation::formSheet(XoSoporte::kSheetSize));
    auto* supportView = dynamic_cast<shellqt::SupportSheetWidget*>(navigator.viewFor(support));
    ASSERT_NE(supportView, nullptr);
    EXPECT_EQ(supportView->closeButton()->text(), QStringLiteral("Cerrar"));
    // Its count (the counters answer 0 on the empty home) ends before the sheet goes.
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return support->operacionesPendientes() == 0; }, 10));
    navigator.dismiss(support);

    auto sync = std::make_shared<XoSincronizacion>();
    navigator.present(sync, ui::Presentation::formSheet(XoSincronizacion::kSheetSize));
    auto* syncView = dynamic_cast<shellqt::ManualSyncWidget*>(navigator.viewFor(sync));
    ASSERT_NE(syncView, nullptr);
    EXPECT_EQ(syncView->syncButton()->text(), QStringLiteral("Sincronizar"));
    navigator.dismiss(sync);
}

}  // namespace
}  // namespace app
