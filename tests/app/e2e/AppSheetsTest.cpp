// The application's support sheets: presented in the running application's window, the support screen and the
// manual synchronisation screen show their own views (their view registrations are part of the start), and the
// support screen counts with the application's pending-operation counters.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/e2e/AppHomeFixture.h"
#include "app/main/AppMain.h"
#include "app/shell/XoSincronizacion.h"
#include "app/shell/XoSoporte.h"
#include "app/shell/qt/SupportViews.h"
#include "objectlayer/trace/ZYRSystemLog.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/files/ApplicationHome.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/QtTestApp.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// The console lines written while it lives.
class ConsoleLines {
  public:
    ConsoleLines() {
        objectlayer::ZYRSystemLog::setSinkForTesting([this](const std::u16string& line) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line);
        });
    }
    ~ConsoleLines() { objectlayer::ZYRSystemLog::setSinkForTesting({}); }
    ConsoleLines(const ConsoleLines&) = delete;
    ConsoleLines& operator=(const ConsoleLines&) = delete;
    int countContaining(const std::u16string& text) const {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (const auto& line : lines_)
            n += line.find(text) != std::u16string::npos ? 1 : 0;
        return n;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::u16string> lines_;
};

class AppSheetsTest : public testing::AppHomeTest {
  protected:
    void SetUp() override { home_ = useNewHome("sheets"); }
    fs::path home_;
};

TEST_F(AppSheetsTest, TheSupportAndManualSynchronisationSheetsShowTheirViews) {
    AppOptions options;
    options.startSeconds = 0.1;
    KolvaetApp app(options);
    app.start();
    auto& navigator = app.window().navigator();
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return navigator.stack(ui::Pane::detail).size() == 1; }, 10));

    ConsoleLines console;
    auto support = std::make_shared<XoSoporte>();
    navigator.present(support, ui::Presentation::formSheet(XoSoporte::kSheetSize));
    auto* supportView = dynamic_cast<shellqt::SupportSheetWidget*>(navigator.viewFor(support));
    ASSERT_NE(supportView, nullptr);
    EXPECT_EQ(supportView->closeButton()->text(), QStringLiteral("Cerrar"));
    // The home has no package databases yet: every counter of the total fails on its own, is reported, and the
    // count ends with 0.
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return support->operacionesPendientes() == 0; }, 10));
    for (const char16_t* family : {u"PDV", u"ACTVT", u"ALERT", u"RESELLER", u"TASK", u"NOTIF", u"LEAD", u"SURVEY"}) {
        EXPECT_EQ(console.countContaining(std::u16string(u"Error al obtener las operaciones pendientes ") + family +
                                          u" "),
                  1)
            << platform::u8(family);
    }
    ui::qt::testing::processFor(0.4);  // the sheet's appearance
    QTest::mouseClick(supportView->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return navigator.modals().empty(); }, 10))
        << "the support sheet's \"Cerrar\" left it open";

    auto sync = std::make_shared<XoSincronizacion>();
    navigator.present(sync, ui::Presentation::formSheet(XoSincronizacion::kSheetSize));
    auto* syncView = dynamic_cast<shellqt::ManualSyncWidget*>(navigator.viewFor(sync));
    ASSERT_NE(syncView, nullptr);
    EXPECT_EQ(syncView->syncButton()->text(), QStringLiteral("Sincronizar"));
    ui::qt::testing::processFor(0.4);  // the sheet's appearance
    QTest::mouseClick(syncView->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return navigator.modals().empty(); }, 10))
        << "the synchronisation sheet's close button left it open";
}

}  // namespace
}  // namespace app
