// The survey screen's widget offscreen: the bar, the categories with their switches, and the records the switches
// and the scrolling create.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <memory>

#include "SurveyTestRows.h"
#include "app/actions/XoEncuesta.h"
#include "app/actions/qt/SurveyViews.h"
#include "app/shell/ShellFixture.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/textfit/TextFit.h"

namespace app::testing {
namespace {

// Puts a XoEncuesta full screen in a real AppWindow and checks it from both sides: what its
// widgets show, and what the survey object holds in respuestas(). SetUp gives a test its own rows,
// main-loop bridge and window, and points AppContext's navigator and alerts into that window, so
// they hold only while window_ lives. A test builds its survey from surveys_ itself, presents it,
// then turns the event loop until the widget and its records are there before it touches them.
class SurveyWidgetsTest : public ShellTest {
  protected:
    static void SetUpTestSuite() {
        ui::qt::testing::ensureTestApplication();
        actionsqt::registerSurveyViews();
    }
    void SetUp() override {
        ShellTest::SetUp();
        surveyRows(surveys_);
        bridge_ = std::make_unique<ui::qt::MainLoopBridge>();
        window_ = std::make_unique<ui::qt::AppWindow>();
        AppContext::current().navigator = &window_->navigator();
        AppContext::current().alerts = &window_->alerts();
        window_->show();
    }
    void TearDown() override {
        // The window goes before the bridge, the reverse of their making, and the event loop turns
        // between the two so that what the window left queued runs while the bridge still exists.
        window_.reset();
        ui::qt::testing::processFor(0.01);
        bridge_.reset();
        ShellTest::TearDown();
    }

    RowsSurveys surveys_;
    std::unique_ptr<ui::qt::MainLoopBridge> bridge_;
    std::unique_ptr<ui::qt::AppWindow> window_;
};

TEST_F(SurveyWidgetsTest, TheSwitchesCreateRecords) {
    auto survey = std::make_shared<XoEncuesta>(surveys_, true, u"0000000001", u"A1", false);
    window_->navigator().present(survey, ui::Presentation::fullScreen());
    actionsqt::SurveyWidget* widget = nullptr;
    // Neither the widget nor the records need exist right after present(), so the widget is looked
    // up again at each try and the size checks run only once it is found.
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            widget =
                dynamic_cast<actionsqt::SurveyWidget*>(window_->findChild<QWidget*>(QStringLiteral("surveyWidget")));
            return widget && widget->switches().size() == 3 && survey->respuestas().size() == 3;
        },
        30))
        << "the categories in view get their records";
    ASSERT_EQ(widget->barButtons().size(), 3u);
    EXPECT_EQ(widget->barButtons()[0]->text(), QStringLiteral("Ver Docum."));
    EXPECT_EQ(widget->titleLabel()->text(), QStringLiteral("Evaluación del punto de venta"));
    ASSERT_EQ(widget->switches()[0].size(), 2u);
    EXPECT_EQ(widget->switches()[0][0]->text(), QStringLiteral("No"));
    // One button holds both answers: the first click turns "No" into "Si" and stores X, the second
    // stores "-" in the same record and does not remove it.
    QTest::mouseClick(widget->switches()[0][0], Qt::LeftButton);
    ui::qt::testing::processFor(0.05);
    EXPECT_EQ(survey->respuestas().at(surveyAnswerKey(u"1", u"23")).respSiNo, u"X");
    EXPECT_EQ(widget->switches()[0][0]->text(), QStringLiteral("Si"));
    QTest::mouseClick(widget->switches()[0][0], Qt::LeftButton);
    ui::qt::testing::processFor(0.05);
    EXPECT_EQ(survey->respuestas().at(surveyAnswerKey(u"1", u"23")).respSiNo, u"-");
    QTest::mouseClick(widget->barButtons()[2], Qt::LeftButton);  // "Cerrar"
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return window_->navigator().modals().empty(); }, 30));
}

// The longest question wraps in its row beside its switch, whole; no text of the survey runs into another.
TEST_F(SurveyWidgetsTest, EveryQuestionShowsWholeBesideItsSwitch) {
    // Changed before the survey is built, so the row is laid out with the long text from the
    // start.
    surveys_.qus[0].pregunta = u"¿Está la cartelería de la marca visible desde la calle y en buen estado de conservación?";
    auto survey = std::make_shared<XoEncuesta>(surveys_, true, u"0000000001", u"A1", false);
    window_->navigator().present(survey, ui::Presentation::fullScreen());
    actionsqt::SurveyWidget* widget = nullptr;
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            widget =
                dynamic_cast<actionsqt::SurveyWidget*>(window_->findChild<QWidget*>(QStringLiteral("surveyWidget")));
            return widget && widget->switches().size() == 3 && survey->respuestas().size() == 3;
        },
        30));
    ui::qt::testing::processFor(0.6);  // the sheet's slide
    // The misfits are gathered first so that one failure lists them together.
    QStringList unfit;
    for (const auto& m : testsupport::textfit::misfits(widget, QStringLiteral("XoEncuesta")))
        unfit << m;
    EXPECT_TRUE(unfit.isEmpty()) << unfit.join(u'\n').toStdString();
}

}  // namespace
}  // namespace app::testing
