// The activity tab offscreen in the detail pane: its three buttons drawn at the frames the tab computes for the
// pane's width, "Historial" and "Última evaluación" opening their web pages and "Agendar Visita" the creation
// popover at the button.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QPushButton>

#include <optional>

#include "app/pdv/ActivityDataFixture.h"
#include "app/pdv/PVActivities.h"
#include "app/pdv/qt/ActivityTabViews.h"
#include "app/pdv/qt/PdvControls.h"
#include "app/resources/AppImages.h"
#include "app/shell/WebScreens.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/QtTestApp.h"

namespace app {
namespace {

// Runs the activity tab inside an AppWindow and checks it through widget geometry and mouse
// clicks. open() pushes a PVActivities and waits for its view; the tests then look buttons up by
// caption, click them and read the outcome from the navigator's modal list or from an opener
// callback. Outcomes are polled with processUntil rather than read straight after a click.
// AppContext points at the window's navigator and the openers are shared by all tabs, so TearDown
// has to undo what a test leaves behind.
class ActivityTabWidgets : public testing::ActivityDataTest {
  protected:
    static void SetUpTestSuite() {
        // Qt needs its application object before the first QWidget exists, so this comes ahead of
        // any window.
        ui::qt::testing::ensureTestApplication();
        registerAppImages();
        pdvqt::registerActivityTabViews();
    }
    void SetUp() override {
        ActivityDataTest::SetUp();
        bridge_ = std::make_unique<ui::qt::MainLoopBridge>();
        window_ = std::make_unique<ui::qt::AppWindow>();
        // These are raw pointers into window_, good only while it lives, so they are set again for
        // each test's window.
        AppContext::current().navigator = &window_->navigator();
        AppContext::current().alerts = &window_->alerts();
        window_->show();
        window_->navigator().showSplitView(nullptr, nullptr);
        ui::qt::testing::processFor(0.1);
    }
    void TearDown() override {
        // Cleared first because an opener outlives the test body, while the one installed below
        // captures that body's locals by reference.
        PVActivities::setOpeners({});
        tab_.reset();
        // The window goes before the bridge, with a short run of the event loop between them so
        // that work still queued is handled while the bridge exists.
        window_.reset();
        ui::qt::testing::processFor(0.01);
        bridge_.reset();
        ActivityDataTest::TearDown();
    }
    // The tab of P1 on the detail pane.
    ui::qt::ScreenView* open() {
        tab_ = std::make_shared<PVActivities>(std::u16string(u"P1"));
        tab_->setBpRol(u"P");
        window_->navigator().push(ui::Pane::detail, tab_, false);
        ui::qt::ScreenView* view = nullptr;
        // A wait that runs out without a view leaves this null, which is why the callers assert on
        // the result.
        ui::qt::testing::processUntil(
            [&] { return (view = window_->navigator().viewFor(tab_)) != nullptr && view->isVisible(); }, 10);
        ui::qt::testing::processFor(0.05);
        return view;
    }
    std::shared_ptr<XoContenedorWeb> presentedWeb() const {
        const auto modals = window_->navigator().modals();
        // Only the last modal counts; null means that none is open or that the last one is another
        // kind of screen.
        return modals.empty() ? nullptr : std::dynamic_pointer_cast<XoContenedorWeb>(modals.back());
    }

    std::unique_ptr<ui::qt::MainLoopBridge> bridge_;
    std::unique_ptr<ui::qt::AppWindow> window_;
    std::shared_ptr<PVActivities> tab_;
};

TEST_F(ActivityTabWidgets, TheThreeButtonsSitAtTheirFramesAndOpenTheirPages) {
    data_->planned[u"P1"] = {{u"A1", u"Visita mensual", day(2027, 1, 6, 10)}};
    auto* view = open();
    ASSERT_NE(view, nullptr);
    // The expected frames are worked out from this width, so the test stops here if the pane has
    // another one.
    ASSERT_EQ(view->width(), 703);
    view->grab().save(QStringLiteral("pdv-activities-tab.png"));
    struct Case {
        QString title;
        QRect frame;  // in the tab's view, for its width W = 703
    };
    // The x positions come to 508, 348 and 158. The third button ends at 338 and the second at
    // 498, leaving 10 between neighbours, and the first ends at 658, 45 short of the right edge.
    const Case cases[] = {{QStringLiteral("Agendar Visita"), QRect(703 - 195, 30, 150, 40)},
                          {QStringLiteral("Historial"), QRect(703 - 355, 30, 150, 40)},
                          {QStringLiteral("Última evaluación"), QRect(703 - 545, 30, 180, 40)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        auto* b = pdvqt::shownControl<QPushButton>(view, c.title);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), c.title);
        // mapTo gives the position in the tab's view even if the button sits in a nested widget,
        // where pos() would be relative to its parent.
        EXPECT_EQ(QRect(b->mapTo(view, QPoint(0, 0)), b->size()), c.frame);
    }

    struct Page {
        QString button;
        int type;
    };
    for (const Page& p : {Page{QStringLiteral("Historial"), 3}, Page{QStringLiteral("Última evaluación"), 5}}) {
        SCOPED_TRACE(p.button.toStdString());
        QTest::mouseClick(pdvqt::shownControl<QPushButton>(view, p.button), Qt::LeftButton);
        ASSERT_TRUE(ui::qt::testing::processUntil([this] { return presentedWeb() != nullptr; }, 5.0));
        EXPECT_EQ(presentedWeb()->tipoAplicacion, p.type);
        EXPECT_EQ(presentedWeb()->pdv, u"P1");
        // The page must be gone before the next round: presentedWeb() would otherwise still return
        // it, and the next wait would end at once on the old page.
        window_->navigator().dismiss(presentedWeb());
        ASSERT_TRUE(ui::qt::testing::processUntil([this] { return window_->navigator().modals().empty(); }, 5.0));
    }
}

TEST_F(ActivityTabWidgets, AgendarVisitaOpensTheCreationAtItsButton) {
    // Empty until the opener runs, so a call with any rectangle, even a zero one, can be told from
    // no call.
    std::optional<ui::Rect> anchor;
    PVActivities* opened = nullptr;
    PVActivities::setOpeners({{}, [&](PVActivities& tab, ui::Rect r) {
                                  opened = &tab;
                                  anchor = r;
                              }});
    auto* view = open();
    ASSERT_NE(view, nullptr);
    auto* b = pdvqt::shownControl<QPushButton>(view, QStringLiteral("Agendar Visita"));
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return anchor.has_value(); }, 5.0));
    EXPECT_EQ(opened, tab_.get());
    // The popover's anchor is where the button is in the tab's view.
    EXPECT_EQ(ui::qt::toQRect(*anchor).toRect(), QRect(b->mapTo(view, QPoint(0, 0)), b->size()));
}

}  // namespace
}  // namespace app
