// The application's support sheet, opened from the front page's status panel on a home that has no package
// databases yet: it shows its own view (the view registrations are part of the start) and counts with the
// application's pending-operation counters. (The synchronisation sheet, whose panel button a home without a server
// greys, is opened by touch in every end-to-end synchronisation: DemoAppFixture's synchronize.)
#include <gtest/gtest.h>
#include <unistd.h>

#include <QtTest/QTest>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/e2e/AppHomeFixture.h"
#include "app/e2e/Settle.h"
#include "app/main/AppMain.h"
#include "app/shell/XoSoporte.h"
#include "app/shell/qt/FrontPageViews.h"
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

    // The support sheet from the status panel's "Soporte", the panel pulled down by a drag over the front page.
    ConsoleLines console;
    auto* front = dynamic_cast<shellqt::FrontPageWidget*>(navigator.viewFor(navigator.stack(ui::Pane::detail).back()));
    ASSERT_NE(front, nullptr);
    ui::qt::testing::dragAt(front, QPoint(350, 300), {0, 120});
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !front->statsContainers().empty(); }, 5))
        << "a drag over the front page pulled no status panel down";
    shellqt::ButtonTableWidget* table = nullptr;
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            table = dynamic_cast<shellqt::ButtonTableWidget*>(front->statusTableIn(front->statsContainers().front()));
            return table && table->button(QStringLiteral("Soporte"));
        },
        5));
    // The panel's own row counts them first, each failure reported once.
    const std::vector<std::u16string> families{u"PDV", u"ACTVT", u"ALERT", u"RESELLER", u"TASK", u"NOTIF", u"LEAD",
                                               u"SURVEY"};
    const auto reports = [&](const std::u16string& family) {
        return console.countContaining(u"Error al obtener las operaciones pendientes " + family + u" ");
    };
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] { return std::all_of(families.begin(), families.end(), [&](const auto& f) { return reports(f) == 1; }); },
        10))
        << "the status panel's count of pending operations reported no failures";
    QTest::mouseClick(table->button(QStringLiteral("Soporte")), Qt::LeftButton);
    std::shared_ptr<XoSoporte> support;
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            for (const auto& modal : navigator.modals())
                if (auto s = std::dynamic_pointer_cast<XoSoporte>(modal))
                    support = s;
            return support != nullptr;
        },
        10))
        << "the panel's \"Soporte\" opened no sheet";
    auto* supportView = dynamic_cast<shellqt::SupportSheetWidget*>(navigator.viewFor(support));
    ASSERT_NE(supportView, nullptr);
    EXPECT_EQ(supportView->closeButton()->text(), QStringLiteral("Cerrar"));
    // The home has no package databases yet: every counter of the sheet's total fails on its own, is reported
    // again, and the count ends with 0.
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return support->operacionesPendientes() == 0; }, 10));
    for (const auto& family : families)
        EXPECT_EQ(reports(family), 2) << platform::u8(family);
    testing::settle();  // the sheet's appearance
    QTest::mouseClick(supportView->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return navigator.modals().empty(); }, 10))
        << "the support sheet's \"Cerrar\" left it open";

}

}  // namespace
}  // namespace app
