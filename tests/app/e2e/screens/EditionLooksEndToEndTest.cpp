// The edition's colours in the views themselves, not only on the bars: the application started in each edition
// and the screens' pictures read as a person sees them. The panes' bars, the front page's priority bars and tabs,
// the "Mis Distribuidores" and "Mis Acciones" tiles, the sections of the lists of points of sale and of
// distributors, the header of an alert list, the actions' toolbar and a dashboard's links bar show no pixel of the
// first edition's dark green in the second edition (and show it in the first, so that the look sees it); in the
// second edition the strongest ink on each bar or header against its ground reads (a contrast of 4.5:1), and in
// both the texts of a dashboard's total row, white and its variations' own colours, read on its grey.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/actions/AlertLists.h"
#include "app/actions/XoAccionPrincipal.h"
#include "app/dashboards/DSTBRootView.h"
#include "app/dashboards/DSTRBDetail.h"
#include "app/dashboards/DSTRBSubscreens.h"
#include "app/dashboards/ProfitLossDashboards.h"
#include "app/dashboards/PurchaseDashboard.h"
#include "app/dashboards/qt/DashboardView.h"
#include "app/e2e/DemoAppFixture.h"
#include "app/main/AppMain.h"
#include "app/pdv/PVRootView.h"
#include "app/shell/qt/MenuPaneViews.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/textfit/TextFit.h"
#include "support/demobackend/DemoBackend.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace edition_looks_end_to_end {
namespace {

const QColor kFirstEditionGreen(32, 85, 39);
constexpr double kReadable = 4.5;  // the least contrast of body text

double luminance(const QColor& c) {
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(const QColor& a, const QColor& b) {
    double la = luminance(a), lb = luminance(b);
    if (la < lb)
        std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

// What a picture of a view shows: its pixels of the first edition's green, its ground (the commonest colour) and
// the contrast against it of the ink that stands out most.
struct Look {
    int firstEditionGreen = 0;
    QColor ground;
    double ink = 1;
};

Look lookOf(QWidget* view, QRect area = {}) {
    const QImage image =
        view->grab(area.isNull() ? view->rect() : area).toImage().convertToFormat(QImage::Format_RGB32);
    Look look;
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            ++counts[c.rgb()];
            if (std::abs(c.red() - kFirstEditionGreen.red()) <= 1 &&
                std::abs(c.green() - kFirstEditionGreen.green()) <= 1 &&
                std::abs(c.blue() - kFirstEditionGreen.blue()) <= 1)
                ++look.firstEditionGreen;
        }
    if (counts.empty())
        return look;
    look.ground = QColor::fromRgb(
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first);
    for (const auto& [rgb, n] : counts)
        look.ink = std::max(look.ink, contrast(QColor::fromRgb(rgb), look.ground));
    return look;
}

class EditionLooks : public testing::DemoAppTest {
  protected:
    void SetUp() override { useDemoHome("edition-looks"); }

    // The views' look in this edition: no first-edition green in the second edition, some in the first (in one of
    // them at least); in the second, where they carry text, the strongest ink of each reads on its ground.
    void expectEditionLook(const char* what, const std::vector<QWidget*>& views, bool text, QRect area = {}) {
        ASSERT_FALSE(views.empty()) << what << " is not shown";
        int green = 0;
        for (QWidget* view : views) {
            ASSERT_TRUE(view && view->isVisible()) << what << " is not shown";
            const Look look = lookOf(view, area);
            green += look.firstEditionGreen;
            if (zolt_)
                continue;
            EXPECT_EQ(look.firstEditionGreen, 0) << what << " keeps the first edition's dark green";
            if (text)
                EXPECT_GE(look.ink, kReadable) << what << ": its text on " << look.ground.name().toStdString()
                                               << " has a contrast of " << look.ink;
        }
        if (zolt_)
            EXPECT_GT(green, 0) << what << ": the first edition's green is its own";
    }
    void expectEditionLook(const char* what, QWidget* view, bool text, QRect area = {}) {
        expectEditionLook(what, std::vector<QWidget*>{view}, text, area);
    }

    template <class S>
    static std::shared_ptr<S> top(ui::Navigator& n, ui::Pane pane) {
        const auto stack = n.stack(pane);
        return stack.empty() ? nullptr : std::dynamic_pointer_cast<S>(stack.back());
    }
    template <class D>
    static std::shared_ptr<D> shownDashboard(ui::Navigator& n) {
        std::shared_ptr<D> found;
        ui::qt::testing::processUntil(
            [&] {
                const auto modals = n.modals();
                found = modals.empty() ? nullptr : std::dynamic_pointer_cast<D>(modals.back());
                return found && found->generation() > 0 && !found->loading();
            },
            60);
        return found;
    }
    // The picture of a table's first section header.
    static QRect firstHeader(ui::qt::TableWidget* table) {
        for (const auto& item : table ? table->canvas()->items() : std::vector<ui::qt::TableCanvas::Item>{})
            if (item.kind == ui::qt::TableCanvas::Item::Kind::header)
                return item.rect.toRect();
        return {};
    }

    // Every text in view reads on its ground (4.5:1) and none runs under another or past its box.
    static void expectTextsRead(KolvaetApp& app, const char* what) {
        for (const auto& faint : testsupport::textfit::lowContrasts(&app.window(), QString::fromUtf8(what)))
            ADD_FAILURE() << faint.toStdString();
        for (const auto& misfit : testsupport::textfit::misfits(&app.window(), QString::fromUtf8(what)))
            ADD_FAILURE() << misfit.toStdString();
    }

    void run(const char16_t* mode) {
        zolt_ = std::u16string_view(mode) == u"ZOLT";
        auto backend = startBackend(testsupport::SyncDate{2015, 3, 10});
        ASSERT_EQ(importBackendSettings(*backend), "");
        AppOptions options;
        options.variant = BuildVariant::Choice{mode, u"GA"};  // the role whose menu has both tiles in each edition
        KolvaetApp app(options);
        platform::ManualClock clock(platform::Calendar::gmt().date(2015, 3, 10, 11, 0).value());
        AppContext::current().clock = &clock;
        app.start();
        auto& navigator = app.window().navigator();
        ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
        testing::settle();

        // The front page: the menu pane's bar, the priority bars and the tabs; the menu's tiles.
        expectEditionLook("the menu pane's bar", navigator.navigationBar(ui::Pane::master), true);
        std::vector<QWidget*> priorities, tabs;
        for (auto* w : app.window().findChildren<QWidget*>(QStringLiteral("alertSectionHeader")))
            if (w->isVisible())
                priorities.push_back(w);
        for (auto* w : app.window().findChildren<QAbstractButton*>(QStringLiteral("tab")))
            if (w->isVisible())
                tabs.push_back(w);
        expectEditionLook("the front page's priority bars", priorities, true);
        expectEditionLook("the front page's tabs", tabs, true);
        expectTextsRead(app, "the front page");
        // An alert list's header: the list that a tap on the first priority bar opens.
        ASSERT_FALSE(priorities.empty());
        QTest::mouseClick(priorities.front(), Qt::LeftButton);
        std::shared_ptr<XoAlertExpandList> alerts;
        ASSERT_TRUE(ui::qt::testing::processUntil(
            [&] {
                for (const auto& m : navigator.modals())
                    if (auto l = std::dynamic_pointer_cast<XoAlertExpandList>(m))
                        alerts = l;
                return alerts && viewShowing(app, alerts);
            },
            30))
            << "the priority bar opens its alert list";
        testing::settle();
        expectEditionLook("an alert list's header", viewShowing(app, alerts), true, QRect(0, 0, 700, 45));
        ASSERT_TRUE(closeSheet(app, alerts));
        ASSERT_TRUE(ui::qt::testing::processUntil([&] { return navigator.modals().empty(); }, 10));

        for (const char16_t* caption : {u"Mis Distribuidores", u"Mis Acciones"}) {
            QWidget* tile = nullptr;
            for (auto* b : app.window().findChildren<QAbstractButton*>())
                if (auto* t = dynamic_cast<shellqt::MenuImageButton*>(b);
                    t && t->isVisible() && t->menuButton().caption == caption)
                    tile = t;
            expectEditionLook(platform::u8(caption).c_str(), tile, false);
        }

        // The lists' section headers.
        auto pdvs = openPointOfSaleList(app);
        ASSERT_TRUE(pdvs);
        ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !pdvs->busy(); }, 60));
        testing::settle();
        auto* pdvTable = viewShowing<ui::qt::TableWidget>(app, pdvs);
        ASSERT_FALSE(firstHeader(pdvTable).isEmpty()) << "the list of points of sale shows its sections";
        expectEditionLook("a section header of the points of sale", pdvTable->canvas(), true, firstHeader(pdvTable));
        expectTextsRead(app, "the points of sale");

        ASSERT_TRUE(pressMenuEntry(app, u"Mis Distribuidores"));
        std::shared_ptr<DSTBRootView> distributors;
        ASSERT_TRUE(ui::qt::testing::processUntil(
            [&] { return (distributors = top<DSTBRootView>(navigator, ui::Pane::master)) && !distributors->busy(); },
            60));
        testing::settle();
        auto* distributorTable = viewShowing<ui::qt::TableWidget>(app, distributors);
        ASSERT_FALSE(firstHeader(distributorTable).isEmpty()) << "the list of distributors shows its sections";
        expectEditionLook("a section header of the distributors", distributorTable->canvas(), true,
                          firstHeader(distributorTable));

        // A dashboard's links bar (the profit and loss of the first distributor), and the total row of its
        // purchase report.
        std::optional<ui::IndexPath> first;
        for (int s = 0; s < distributors->numberOfSections() && !first; ++s)
            for (int r = 0; r < distributors->numberOfRows(s) && !first; ++r)
                if (distributors->rowAt({s, r})->key == u"0000200001")
                    first = ui::IndexPath{s, r};
        ASSERT_TRUE(first && tapRow(app, distributors, *first));
        std::shared_ptr<DSTRBDetail> detail;
        ASSERT_TRUE(ui::qt::testing::processUntil(
            [&] { return (detail = top<DSTRBDetail>(navigator, ui::Pane::detail)) && detail->agrup(); }, 30));
        testing::settle();
        expectEditionLook("the detail pane's bar", navigator.navigationBar(ui::Pane::detail), true);
        expectTextsRead(app, "a distributor's detail");
        ASSERT_TRUE(tapRow(app, detail->agrup(), {DSTRBDAgrup::kCuentaResultados, 0}));
        auto profit = shownDashboard<ProfitLossDashboard>(navigator);
        ASSERT_TRUE(profit);
        testing::settle();
        auto* dashboardView = viewShowing<dashboardsqt::DashboardView>(app, profit);
        ASSERT_TRUE(dashboardView && !profit->links().empty());
        for (const auto& link : profit->links())
            expectEditionLook(("the links bar's " + platform::u8(link.image.name)).c_str(), dashboardView, true,
                              ui::qt::toQRect(link.frame).toRect());
        for (std::size_t i = 1; i < profit->links().size(); ++i)
            EXPECT_LE(profit->links()[i - 1].frame.x() + profit->links()[i - 1].frame.width(),
                      profit->links()[i].frame.x())
                << platform::u8(profit->links()[i - 1].image.name) << " runs under the next button";
        expectTextsRead(app, "a distributor's profit and loss");
        ASSERT_TRUE(tapLink(app, profit, ProfitLossDashboard::kInformeVenta));
        auto purchases = shownDashboard<DISTAgrupacionMarcaViewController>(navigator);
        ASSERT_TRUE(purchases && purchases->numberOfRows() > 0);
        const auto totalRow = purchases->rowDrawing(purchases->numberOfRows() - 1);
        const auto grounds = totalRow.all<ui::DrawGradient>();
        ASSERT_FALSE(grounds.empty()) << "the total row draws its ground";
        // Every text, a variation's own colour too (red when negative).
        int whiteTexts = 0;
        for (const auto& text : totalRow.all<ui::DrawText>()) {
            if (text.color == ui::Color::white())
                ++whiteTexts;
            for (const auto& g : grounds)
                for (const auto& ground : {g.start, g.end})
                    EXPECT_GE(contrast(ui::qt::toQColor(text.color), ui::qt::toQColor(ground)), kReadable)
                        << "«" << platform::u8(text.text) << "» of the total row on its grey";
        }
        EXPECT_GT(whiteTexts, 0) << "the total row's texts are white";
        ASSERT_TRUE(closeSheet(app, purchases));
        ASSERT_TRUE(ui::qt::testing::processUntil([&] { return navigator.modals().empty(); }, 10));

        // The actions' toolbar.
        ASSERT_TRUE(pressMenuEntry(app, u"Mis Acciones"));
        std::shared_ptr<XoAccionPrincipal> actions;
        ASSERT_TRUE(ui::qt::testing::processUntil(
            [&] {
                return (actions = top<XoAccionPrincipal>(navigator, ui::Pane::master)) && viewShowing(app, actions);
            },
            30));
        testing::settle();
        expectEditionLook("the actions' toolbar", viewShowing(app, actions), true,
                          ui::qt::toQRect(XoAccionPrincipal::kToolbar).toRect());
    }

    bool zolt_ = false;
};

// One suite an edition: each start of the application needs a process of its own.
class EditionLooksZolt : public EditionLooks {};
class EditionLooksVoq : public EditionLooks {};

TEST_F(EditionLooksZolt, TheViewsTakeTheFirstEditionsColours) {
    run(u"ZOLT");
}
TEST_F(EditionLooksVoq, TheViewsTakeTheSecondEditionsColoursAndTheirTextsRead) {
    run(u"VOQ");
}

}  // namespace
}  // namespace edition_looks_end_to_end
}  // namespace app
