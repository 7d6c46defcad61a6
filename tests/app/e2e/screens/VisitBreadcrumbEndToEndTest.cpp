// A demo visit opened from its block in "Mi Agenda" and left, once by its menu's "Salir" and once by the detail
// pane's "Atrás": either way the breadcrumb drops its last entry, the visit's.
#include <gtest/gtest.h>

#include <QtWidgets/QAbstractButton>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/activity/XoActivityDetail.h"
#include "app/activity/XoActivityRoot.h"
#include "app/e2e/DemoAppFixture.h"
#include "app/e2e/screens/ActivityTouchSteps.h"
#include "app/main/AppMain.h"
#include "app/shell/XoSettingController.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/QtTestApp.h"
#include "support/demobackend/DemoBackend.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace visit_breadcrumb_end_to_end {
namespace {

constexpr char16_t kSolVisit[] = u"0004000001";     // ZP10 at Bar Sol, Monday of the demo week
constexpr testsupport::SyncDate kDay{2026, 7, 15};  // a Wednesday of that week

std::vector<BreadEntry> breadcrumb() {
    return XoSettingController::navViewControllers().value_or(std::vector<BreadEntry>{});
}

std::string text(const std::vector<BreadEntry>& list) {
    std::string out;
    for (const auto& e : list)
        out += "[" + platform::u8(e.className) + ":" + platform::u8(e.key) + "]";
    return out;
}

class VisitBreadcrumbEndToEnd : public testing::ActivityTouchTest {
  protected:
    void SetUp() override { useDemoHome("visit-breadcrumb"); }

    // The detail pane's bar's back button, while the visit's detail shows.
    static QAbstractButton* detailBackButton(KolvaetApp& app) {
        QWidget* bar = app.window().navigator().navigationBar(ui::Pane::detail);
        for (auto* b : bar ? bar->findChildren<QAbstractButton*>() : QList<QAbstractButton*>())
            if (b->isVisible() && b->objectName() == QStringLiteral("backButton"))
                return b;
        return nullptr;
    }
};

TEST_F(VisitBreadcrumbEndToEnd, SalirAndTheDetailPanesAtrasBothDropTheVisitsEntry) {
    auto backend = startBackend(kDay);
    ASSERT_EQ(importBackendSettings(*backend), "");
    AppOptions options;
    options.today = AppOptions::Day{kDay.year, kDay.month, kDay.day};
    KolvaetApp app(options);
    app.start();
    auto& navigator = app.window().navigator();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";

    struct Way {
        const char* name;
        std::function<bool(const std::shared_ptr<XoActivityRoot>&)> leave;
    };
    const Way ways[] = {
        {"Salir",
         [&](const std::shared_ptr<XoActivityRoot>& root) {
             return tap(app, viewShowing(app, root), QStringLiteral("Salir"));
         }},
        {"Atrás of the detail pane",
         [&](const std::shared_ptr<XoActivityRoot>&) {
             QAbstractButton* back = detailBackButton(app);
             return back && back->text() == QStringLiteral("Atrás") && click(app, back);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const auto opened = openFromAgenda(app, kSolVisit, 0);
        ASSERT_TRUE(opened.first && opened.second);
        const auto open = breadcrumb();
        ASSERT_GE(open.size(), 2u) << text(open);
        EXPECT_EQ(open.back(), (BreadEntry{u"XoActivityDetail", kSolVisit})) << text(open);
        const std::vector<BreadEntry> before(open.begin(), open.end() - 1);

        ASSERT_TRUE(way.leave(opened.second)) << "the way out is there to tap";
        ASSERT_TRUE(ui::qt::testing::processUntil(
            [&] {
                const auto detail = navigator.stack(ui::Pane::detail);
                const auto master = navigator.stack(ui::Pane::master);
                return std::find(detail.begin(), detail.end(), opened.first) == detail.end() &&
                       std::find(master.begin(), master.end(), opened.second) == master.end();
            },
            30))
            << "the visit and its menu go";
        testing::settle();
        EXPECT_EQ(breadcrumb(), before) << "now " << text(breadcrumb()) << ", with the visit " << text(open);
    }
}

}  // namespace
}  // namespace visit_breadcrumb_end_to_end
}  // namespace app
