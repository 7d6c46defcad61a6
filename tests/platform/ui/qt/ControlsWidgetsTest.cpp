// Offscreen widget tests of the kit's small controls: the switch, the Spanish calendar and time field, the page
// flip and the fade. They are driven by clicks and keys on the real widgets; grabs go to the build folder.
#include <gtest/gtest.h>

#include <QtCore/QAbstractItemModel>
#include <QtCore/QPropertyAnimation>
#include <QtCore/QVariantAnimation>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolButton>

#include <vector>

#include "QtTestApp.h"
#include "platform/ui/qt/DateTimePicker.h"
#include "platform/ui/qt/Fade.h"
#include "platform/ui/qt/FlipTransition.h"
#include "platform/ui/qt/SwitchWidget.h"

namespace ui::qt {
namespace {

class ControlsWidgetsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { testing::ensureTestApplication(); }
    void TearDown() override { testing::processFor(0.01); }
};

TEST_F(ControlsWidgetsTest, TheSwitchTogglesOnAClickAndOnTheSpaceKeyAndIsNamedByItsText) {
    QWidget host;
    host.resize(200, 60);
    SwitchWidget toggle(QStringLiteral("Temporalidad"), &host);
    toggle.move(10, 10);
    host.show();
    std::vector<bool> heard;
    QObject::connect(&toggle, &QAbstractButton::toggled, &host, [&](bool on) { heard.push_back(on); });
    EXPECT_EQ(toggle.accessibleName(), QStringLiteral("Temporalidad"));
    EXPECT_EQ(toggle.size(), QSize(51, 31));
    EXPECT_FALSE(toggle.isChecked());
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle.isChecked());
    host.grab().save(QStringLiteral("kit-switch-on.png"));
    toggle.setFocus();
    QTest::keyClick(&toggle, Qt::Key_Space);
    EXPECT_FALSE(toggle.isChecked());
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    toggle.setEnabled(false);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle.isChecked()) << "a disabled switch does not move";
}

TEST_F(ControlsWidgetsTest, TheCalendarNamesDaysAndMonthsInSpanishAndShowsTheMonthTitle) {
    SpanishCalendar calendar;
    calendar.resize(310, 200);
    calendar.setSelectedDate(QDate(2016, 3, 15));
    calendar.show();
    EXPECT_TRUE(calendar.isNavigationBarVisible());
    EXPECT_EQ(calendar.monthTitle(), QStringLiteral("marzo 2016"));
    auto* days = calendar.findChild<QTableView*>();
    ASSERT_TRUE(days);
    QStringList header;
    for (int c = 0; c < days->model()->columnCount(); ++c)
        header << days->model()->data(days->model()->index(0, c)).toString();
    EXPECT_EQ(header.join(QLatin1Char(' ')), QStringLiteral("lun mar mié jue vie sáb dom"));
    calendar.grab().save(QStringLiteral("kit-calendar.png"));

    // A click on the 17th chooses it; the next month's arrow turns to April.
    QDate chosen;
    QObject::connect(&calendar, &QCalendarWidget::clicked, &calendar, [&](QDate d) { chosen = d; });
    for (int r = 1; r < days->model()->rowCount() && !chosen.isValid(); ++r)
        for (int c = 0; c < days->model()->columnCount(); ++c) {
            const QModelIndex i = days->model()->index(r, c);
            if (days->model()->data(i).toString() == QStringLiteral("17") && r < 5) {
                QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, days->visualRect(i).center());
                break;
            }
        }
    EXPECT_EQ(chosen, QDate(2016, 3, 17));
    EXPECT_EQ(calendar.selectedDate(), QDate(2016, 3, 17));
    auto* next = calendar.findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"));
    ASSERT_TRUE(next);
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(calendar.monthTitle(), QStringLiteral("abril 2016"));
}

TEST_F(ControlsWidgetsTest, TheTimeFieldTakesTypedDigitsOnceEndedAndStepsByItsMinuteStep) {
    QWidget host;
    host.resize(200, 60);
    TimeField field(&host);
    field.setGeometry(10, 10, 120, 40);
    field.setMinuteStep(5);
    std::vector<QTime> picked;
    // The owner keeps times on a five-minute grid and shows back what it kept.
    field.setOnPicked([&](QTime t) {
        picked.push_back(t);
        field.display(QTime(t.hour(), t.minute() / 5 * 5));
    });
    field.display(QTime(9, 0));
    EXPECT_TRUE(picked.empty()) << "what the owner shows is no pick";
    host.show();
    field.setSelectedSection(QDateTimeEdit::HourSection);
    QTest::keyClicks(&field, QStringLiteral("1033"));
    EXPECT_TRUE(picked.empty()) << "no pick digit by digit";
    EXPECT_EQ(field.text(), QStringLiteral("10:33"));
    QTest::keyClick(&field, Qt::Key_Return);
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0], QTime(10, 33));
    EXPECT_EQ(field.text(), QStringLiteral("10:30")) << "the kept value shows";

    // Up on the minutes moves by one step.
    QTest::keyClick(&field, Qt::Key_End);
    QTest::keyClick(&field, Qt::Key_Up);
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_EQ(picked[1], QTime(10, 35));
    QTest::keyClick(&field, Qt::Key_Down);
    ASSERT_EQ(picked.size(), 3u);
    EXPECT_EQ(picked[2], QTime(10, 30));
    EXPECT_EQ(field.text(), QStringLiteral("10:30"));
}

// A host that paints one colour, the state the flip turns to.
class Page : public QWidget {
  public:
    Page() : flip(this) { resize(200, 100); }
    QColor colour = Qt::red;
    FlipTransition flip;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), colour);
        flip.paint(p);
    }
};

TEST_F(ControlsWidgetsTest, TheFlipRunsItsSecondAndASecondFlipEndsTheFirstOnItsFinalState) {
    Page page;
    page.show();
    int ended = 0;
    page.flip.setOnFinished([&] { ++ended; });
    const auto turn = [&](QColor to, FlipTransition::From from) {
        page.flip.finish();
        QPixmap before = page.grab();
        page.colour = to;
        page.flip.start(page.rect(), std::move(before), page.grab(), from);
    };
    turn(Qt::blue, FlipTransition::From::left);
    auto* clock = page.findChild<QVariantAnimation*>(QStringLiteral("flip"));
    ASSERT_TRUE(clock);
    EXPECT_EQ(clock->duration(), 1000);
    EXPECT_TRUE(page.flip.running());
    testing::processFor(0.3);
    EXPECT_EQ(ended, 0);
    page.grab().save(QStringLiteral("kit-flip-midway.png"));

    // A second turn during the first: the first ends at once, the second starts from the blue page.
    turn(Qt::green, FlipTransition::From::right);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(page.flip.running());
    EXPECT_EQ(page.flip.from(), FlipTransition::From::right);
    ASSERT_TRUE(testing::processUntil([&] { return !page.flip.running(); }));
    EXPECT_EQ(ended, 2);
    page.grab().save(QStringLiteral("kit-flip-ended.png"));
    page.flip.finish();
    EXPECT_EQ(ended, 2) << "finishing an ended flip does nothing";
}

TEST_F(ControlsWidgetsTest, AFadeRunsHalfASecondAndASecondFadeEndsTheFirstAtItsEnd) {
    QWidget page;
    page.resize(200, 100);
    page.show();
    int ended = 0;
    setWidgetOpacity(&page, 0.0);
    auto* in = fadeWidget(&page, 1.0, kFadeMs, [&] { ++ended; });
    EXPECT_EQ(in->duration(), 500);
    EXPECT_EQ(page.findChild<QPropertyAnimation*>(QStringLiteral("fade")), in);
    testing::processFor(0.1);
    EXPECT_EQ(ended, 0);
    EXPECT_LT(widgetOpacity(&page), 1.0);
    // Fading out during the fade in: the fade in ends at full opacity first.
    fadeWidget(&page, 0.0, kFadeMs, [&] { ended += 10; });
    EXPECT_EQ(ended, 1);
    ASSERT_TRUE(testing::processUntil([&] { return ended == 11; }));
    EXPECT_EQ(widgetOpacity(&page), 0.0);
    EXPECT_FALSE(page.findChild<QPropertyAnimation*>(QStringLiteral("fade")));
}

}  // namespace
}  // namespace ui::qt
