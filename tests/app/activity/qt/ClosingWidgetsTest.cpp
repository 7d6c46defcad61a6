// The closing of a visit offscreen: "Finalizar" (the bar button) with a missing result shows the error with its whole text, and a
// closing whose result asks for a barrel order makes the agenda ask the question.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <memory>
#include <vector>

#include "app/activity/ActivityClosing.h"
#include "app/activity/ActivityClosingSurvey.h"
#include "app/activity/ClosingTestRows.h"
#include "app/activity/DetailTestRows.h"
#include "app/activity/XoActivityDetail.h"
#include "app/activity/XoWeekCalendar.h"
#include "app/activity/qt/AgendaViews.h"
#include "app/shell/ShellFixture.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/QtTestApp.h"

namespace app::testing {
namespace {

// Runs the closing of visit A1 against row-holding test stores while a real AppWindow shows the
// alerts. SetUp points the navigator and alerts of AppContext at that window, so an alert raised
// by the code under test lands where the test can read it. Each test first sets the visit's
// results through results(), then closes it by a click on the bar button or by a direct
// preFinalize call. It pumps the Qt loop until an alert is visible, and then checks the alert and
// what the stores recorded.
class EmptyClosingWeek : public AgendaWeekSource {
  public:
    Week week(platform::Date, platform::Date) override { return {}; }
};

// No survey for any visit.
class NoSurveyRules final : public SurveyRuleStore {
  public:
    std::optional<SurveyPlace> place(const std::u16string&) override { return std::nullopt; }
    std::vector<std::u16string> zones(const std::u16string&) override { return {}; }
    std::vector<SurveyRuleRow> rules() override { return {}; }
};

class ClosingWidgetsTest : public ShellTest {
  protected:
    // Qt needs its application object before any widget is built, so this runs once ahead of every
    // SetUp.
    static void SetUpTestSuite() {
        ui::qt::testing::ensureTestApplication();
        activityqt::registerActivityViews();
    }
    void SetUp() override {
        ShellTest::SetUp();
        // The file has to be on disk before the reload that follows, which reads it.
        writeFile(dir_ / "settings.json", R"({"syncTemp_user": "jgarcia", "ldap_user": "jgarcia"})");
        (void)defaults_->reloadSettings();
        bridge_ = std::make_unique<ui::qt::MainLoopBridge>();
        window_ = std::make_unique<ui::qt::AppWindow>();
        // The context holds plain addresses into window_, so they are good only while the window
        // lives.
        AppContext::current().navigator = &window_->navigator();
        AppContext::current().alerts = &window_->alerts();
        window_->show();
        // The id A1 ties the three stores together, and the type is set to ZP10 here to agree with
        // the rows in closing_ and activities_.
        details_.openRows[u"A1"] = visit(u"A1", u"ZP70");
        details_.openRows[u"A1"].type = u"ZP10";
        closing_.heads[u"0000100001"] = {u"FC", false};
        activities_.facts[u"A1"] =
            ActivityFacts{u"A1", u"ZP10", u"E0002", false, 0, u"", std::vector<ResponsibleFacts>{}};
    }
    void TearDown() override {
        // Teardown reverses SetUp: the window goes first, the loop then runs briefly so that
        // leftover events are handled while the bridge still exists, and the bridge goes last.
        window_.reset();
        ui::qt::testing::processFor(0.01);
        bridge_.reset();
        ShellTest::TearDown();
    }
    // Replaces the whole closing row of A1. Its 0000100001 matches the key put in closing_.heads
    // by SetUp, and an empty vector is the missing-result case.
    void results(std::vector<ClosingResult> r) {
        closing_.activities[u"A1"] = {u"A1", u"ZP10", u"0000100001", u"ZCRPDV", std::move(r), false};
    }

    RowsDetailStore details_;
    RowsClosingStore closing_;
    NoSurveyRules rules_;
    ClosingRulesActivities activities_;
    // Declared after activities_, which it refers to, so it is built later and destroyed earlier.
    ScopedActivityStore scope_{activities_};
    std::unique_ptr<ui::qt::MainLoopBridge> bridge_;
    std::unique_ptr<ui::qt::AppWindow> window_;
};

TEST_F(ClosingWidgetsTest, FinalizarWithAMissingResultShowsTheWholeError) {
    results({});
    auto d = std::make_shared<XoActivityDetail>(DetailRequest{u"A1", false, std::nullopt, 1}, details_);
    d->setClosingStores(closing_, rules_);
    d->setFromHistory(true);
    window_->navigator().showSplitView(nullptr, d);
    ui::qt::testing::processFor(0.1);
    // "Finalizar" is the detail pane's bar button.
    QPushButton* finalizar = nullptr;
    // Hidden buttons with the same name are passed over; with no visible match the pointer stays
    // null and the assertion stops the test before the click.
    for (auto* b : window_->navigator().navigationBar(ui::Pane::detail)->findChildren<QPushButton*>())
        if (b->isVisible() && b->accessibleName() == QStringLiteral("Finalizar"))
            finalizar = b;
    ASSERT_NE(finalizar, nullptr);
    QTest::mouseClick(finalizar, Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return window_->alerts().visibleAlert().has_value(); }, 30));
    const auto shown = window_->alerts().visibleAlert();
    EXPECT_EQ(shown->title, u"Error");
    EXPECT_EQ(shown->message, u"Es obligatorio informar los resultados");
    const QString message = ui::qt::toQString(shown->message);
    QLabel* label = nullptr;
    // The comparison is with the full message, so a label holding a shortened text would not be
    // found.
    for (auto* l : window_->findChildren<QLabel*>())
        if (l->isVisible() && l->text() == message)
            label = l;
    ASSERT_TRUE(label) << "the message is shown";
    // A wrapping label needs the height its text takes at the current width, a single-line one the
    // height of its size hint.
    const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
    EXPECT_LE(needed, label->height()) << "its whole text is visible";
    // Width matters only without wrapping; for a wrapping label the bound of 100000 is there to
    // let the check pass.
    EXPECT_LE(label->fontMetrics().horizontalAdvance(message), label->wordWrap() ? 100000 : label->width());
    // The error must stop the closing before anything is planned or closed.
    EXPECT_TRUE(closing_.planned.empty());
    EXPECT_TRUE(activities_.closed.empty());
}

TEST_F(ClosingWidgetsTest, TheClosingAsksTheBarrelQuestion) {
    results({ClosingResult{u"0070", u"ZR100010", {}, {}, false, false}});
    auto agenda = std::make_shared<XoWeekCalendar>(nullptr, std::make_shared<EmptyClosingWeek>());
    // The agenda is on screen before the closing runs, so it is there to put the question.
    window_->navigator().showFullWindow(agenda);
    ui::qt::testing::processFor(0.1);
    ActivityClosing closing(closing_, details_);
    ClosingScreenState state;
    state.activityId = u"A1";
    ASSERT_TRUE(closing.preFinalize(state));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return window_->alerts().visibleAlert().has_value(); }, 30));
    EXPECT_EQ(window_->alerts().visibleAlert()->title, u"Confirme");
    const auto buttons = window_->alerts().visibleButtons();
    ASSERT_EQ(buttons.size(), 2u);
    // The visit is closed exactly once, and already before either button is pressed.
    EXPECT_EQ(activities_.closed, std::vector<std::u16string>{u"A1"});
}

}  // namespace
}  // namespace app::testing
