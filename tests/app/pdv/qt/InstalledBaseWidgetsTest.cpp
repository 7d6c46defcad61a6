// The installed-base dashboard offscreen: the overlays cover the four tables until the background read hands the
// lists back, then the tables show their rows and the title names the point of sale; the links bar's buttons read
// their captions whole, found and tapped by them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QPushButton>

#include <algorithm>

#include "app/pdv/IBViewController.h"
#include "app/pdv/qt/InstalledBaseViews.h"
#include "app/pdv/qt/PdvDetailViews.h"
#include "app/resources/AppImages.h"
#include "app/shell/ShellFixture.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/DrawnTexts.h"
#include "platform/ui/qt/textfit/TextFit.h"

namespace app {
namespace {

// Feeds the dashboard from a store with fixed rows and checks what its widget shows, draws and
// calls back. The store answers at once for any key, while the screen reports loading() until its
// read is done, so the tests wait on that flag before they look at the results. One test follows
// the overlays from shown to hidden; the other measures the link captions as drawn, then taps each
// link on a fresh screen and compares the callback recorded by a delegate.
class GatedIBStore : public PdvInstalledBaseStore {
  public:
    // The name reappears in the title the first test expects, "Información IdB: Bar Sol", so the
    // two change together.
    std::optional<IBHeadFacts> head(const std::u16string&) override { return IBHeadFacts{u"Bar Sol", u"RC"}; }
    std::vector<IBInstallationRow> installations(const std::u16string&) override {
        return {{u"IB01", u"Enfriador", u"Columna", u"Aurora", u"2"}};
    }
    std::vector<IBAssetRow> assets(const std::u16string&) override { return {{u"Nevera", u"1"}}; }
    std::vector<IBVisitRow> visits(const std::u16string&, const std::u16string&) override {
        // 8677 whole days of 86400 seconds plus 43200, half a day: a time in the middle of the day
        // keeps its calendar date under a modest time zone shift.
        return {{platform::Date(8677 * 86400.0 + 43200), u"Columna", u"Aurora", u"Revisada"}};
    }
    // The code M1 here is the one fronts() pairs with RC, and RC is also what head() returns;
    // changing one alone breaks that match.
    std::vector<IBReasonRow> reasons() override { return {{u"M1", u"Ampliación", u"1"}}; }
    std::vector<IBFrontRow> fronts() override { return {{u"M1", u"RC"}}; }
};

class IBWidgets : public testing::ShellTest {
  protected:
    static void SetUpTestSuite() {
        ui::qt::testing::ensureTestApplication();
        registerAppImages();
        pdvqt::registerPdvDetailViews();
    }
    void SetUp() override {
        ShellTest::SetUp();
        bridge_ = std::make_unique<ui::qt::MainLoopBridge>();
        window_ = std::make_unique<ui::qt::AppWindow>();
        AppContext::current().navigator = &window_->navigator();
        window_->show();
        window_->navigator().showSplitView(nullptr, nullptr);
        ui::qt::testing::processFor(0.1);
    }
    void TearDown() override {
        // Window first, then a turn of the event loop, then the bridge, so late work from the
        // window still finds the bridge alive.
        window_.reset();
        ui::qt::testing::processFor(0.01);
        bridge_.reset();
        ShellTest::TearDown();
    }
    pdvqt::IBViewWidget* present(const std::shared_ptr<IBViewController>& screen) {
        window_->navigator().present(screen, ui::Presentation::fullScreen());
        pdvqt::IBViewWidget* view = nullptr;
        // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a
        // value; after a timeout the caller gets null and asserts on it.
        EXPECT_TRUE(ui::qt::testing::processUntil(
            [&] {
                return (view = dynamic_cast<pdvqt::IBViewWidget*>(window_->navigator().viewFor(screen))) != nullptr;
            },
            10));
        return view;
    }
    std::unique_ptr<ui::qt::MainLoopBridge> bridge_;
    std::unique_ptr<ui::qt::AppWindow> window_;
};

TEST_F(IBWidgets, TablesFillBehindTheirOverlays) {
    auto screen = std::make_shared<IBViewController>(u"0000100001", std::make_shared<GatedIBStore>());
    window_->navigator().present(screen, ui::Presentation::fullScreen());
    pdvqt::IBViewWidget* view = nullptr;
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] { return (view = dynamic_cast<pdvqt::IBViewWidget*>(window_->navigator().viewFor(screen))) != nullptr; },
        10));
    screen->viewDidAppear();  // as each appearance does: overlays first
    // No events are processed between viewDidAppear() and these checks, so lists handed back
    // through the main loop can't have lifted the overlays yet.
    for (int t = 0; t < 4; ++t)
        EXPECT_TRUE(view->overlay(t)->isVisible()) << t;
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !screen->loading(); }, 10));
    // Gives the view a moment to catch up after loading() turns false, before its overlays and
    // title are read.
    ui::qt::testing::processFor(0.05);
    for (int t = 0; t < 4; ++t)
        EXPECT_FALSE(view->overlay(t)->isVisible()) << t;
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Información IdB: Bar Sol"));
    // Each list in GatedIBStore holds a single row, hence 1.
    EXPECT_EQ(screen->vista().rows(IBView::kHVP), 1);
    EXPECT_TRUE(view->orderButton()->isVisible());
    view->grab().save(QStringLiteral("installed-base.png"));
}

// Records the five callbacks that the links are expected to make. The others do nothing, so a link
// wired to one of them leaves calls empty and the comparison fails.
struct Delegate : PdvCuadroDeMandoDelegate {
    std::vector<std::string> calls;
    void cancelarCuadroMando() override {}
    void metodoDelegadoAAEE() override { calls.push_back("AAEE"); }
    void metodoDelegadoCommTerms() override {}
    void metodoDelegadoCommTermsMain() override {}
    void metodoDelegadoActividades() override { calls.push_back("Actividades"); }
    void metodoDelegadoInfGeneral() override { calls.push_back("InfGeneral"); }
    void metodoDelegadoDistribuidor() override {}
    void metodoDelegadoInformacionVentas() override {}
    void metodoDelegadoInstalacionesBarril() override {}
    void metodoDelegadoInstalaciones() override { calls.push_back("Instalaciones"); }
    void metodoDelegadoCondiciones() override { calls.push_back("Condiciones"); }
    void metodoDelegadoDistribuidorMarca() override {}
};

TEST_F(IBWidgets, TheLinksReadTheirCaptionsWholeAndLeadWhereTheySay) {
    auto screen = std::make_shared<IBViewController>(u"0000100001", std::make_shared<GatedIBStore>());
    auto* view = present(screen);
    ASSERT_TRUE(view);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !screen->loading(); }, 10));
    constexpr int kLeastReadableSize = 11;
    // The order is that of link(i). Caption and callback needn't share a name: "Venta Mensual", at
    // index 4, leads to Condiciones.
    const struct {
        const char* caption;
        const char* call;
    } kLinks[] = {{"Información General", "InfGeneral"},
                  {"Actividades", "Actividades"},
                  {"Acuerdos Especiales", "AAEE"},
                  {"Base Instalada", "Instalaciones"},
                  {"Venta Mensual", "Condiciones"}};
    {
        // Opened before any text is read and kept for the whole block, so the text lookups and the
        // misfit check all happen while it is active; it ends before the image is grabbed.
        ui::qt::DrawnTexts::Recording recording;
        const auto shown = testsupport::textfit::shownTexts(view);
        for (int i = 0; i < 5; ++i) {
            const QString caption = QString::fromUtf8(kLinks[i].caption);
            SCOPED_TRACE(kLinks[i].caption);
            QAbstractButton* link = view->link(i);
            EXPECT_EQ(link->accessibleName(), caption);
            // Matches the widget as well as the text, so the same words drawn elsewhere in the
            // dashboard don't count for this link.
            const auto text = std::find_if(shown.begin(), shown.end(),
                                           [&](const auto& t) { return t.text == caption && t.widget == link; });
            ASSERT_NE(text, shown.end()) << "no caption drawn as text";
            // The drawn ink must lie wholly inside the button, both taken in the view's
            // coordinates; a caption that spills over an edge fails.
            EXPECT_TRUE(QRect(link->mapTo(view, QPoint()), link->size()).contains(text->ink));
            const auto drawn = ui::qt::DrawnTexts::of(link);
            // One drawn text means that the caption was painted in one piece, and it makes front()
            // below valid.
            ASSERT_EQ(drawn.size(), 1U);
            // pixelSize() is -1 for a font sized in points, so this also requires a size set in
            // pixels.
            EXPECT_GE(drawn.front().font.pixelSize(), kLeastReadableSize);
        }
        EXPECT_THAT(testsupport::textfit::misfits(view, QStringLiteral("Información IdB")), ::testing::IsEmpty());
    }
    view->grab().save(QStringLiteral("installed-base-links.png"));
    // A tap on a link closes the dashboard and goes where the link says.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(kLinks[i].caption);
        // Each tap closes its dashboard, so every round needs a new screen, with its own store and
        // an empty call list.
        auto again = std::make_shared<IBViewController>(u"0000100001", std::make_shared<GatedIBStore>());
        Delegate delegate;
        again->setCuadroDeMandoDelegate(&delegate);
        auto* shown = present(again);
        ASSERT_TRUE(shown);
        ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !again->loading(); }, 10));
        QTest::mouseClick(shown->link(i), Qt::LeftButton);
        // Read right after the click, with no wait, so the callback has to come from within the
        // click's handling. ElementsAre also rejects a second call.
        EXPECT_THAT(delegate.calls, ::testing::ElementsAre(kLinks[i].call));
        // The screen was given the address of a local, so it is cleared before delegate goes out
        // of scope at the end of the round.
        again->setCuadroDeMandoDelegate(nullptr);
        // Leaves time for the closing to finish before the next round presents its screen on the
        // same navigator.
        ui::qt::testing::processFor(0.5);
    }
}

}  // namespace
}  // namespace app
