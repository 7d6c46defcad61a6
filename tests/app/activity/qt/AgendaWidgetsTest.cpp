// The agenda's widget offscreen: the week header over the day grid, the arrows that move the week, and the
// planner's drags from the list of unplanned activities onto the grid.
#include <gtest/gtest.h>

#include <QtCore/QRect>
#include <QtGui/QFontMetricsF>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTimeEdit>

#include <algorithm>
#include <future>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "app/activity/ActivityTestDates.h"
#include "app/activity/HeldRead.h"
#include "app/activity/XoDropFilter.h"
#include "app/activity/XoWeekCalendar.h"
#include "app/activity/qt/AgendaViews.h"
#include "app/shell/ShellFixture.h"
#include "app/shell/qt/InkContrast.h"
#include "platform/time/Clock.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/DrawnTexts.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/textfit/TextFit.h"

namespace app {
namespace {

class OneBlockWeek : public AgendaWeekSource {
  public:
    Week week(platform::Date, platform::Date) override {
        Week w;
        w.blocks.push_back(
            AgendaBlock{u"A1", u"Bar Sol", ui::Rect(142, 882, 136, 63), ui::Color::rgb(32, 85, 39, 0.9), true});
        return w;
    }
};

// A Monday visit 09:00-10:00 whose submitted change awaits the server: its block shows the lock. On Tuesday, a
// visit 09:00-10:00 beside two others: a third of the day's width.
class LockedAndNarrowBlocksWeek : public AgendaWeekSource {
  public:
    Week week(platform::Date, platform::Date) override {
        Week w;
        AgendaBlock b{u"L1", u"Bar Sol Mayor de Madrid", ui::Rect(2, 756, 136, 84), ui::Color::rgb(32, 85, 39, 0.9)};
        b.locked = true;
        w.blocks.push_back(b);
        w.blocks.push_back(
            AgendaBlock{u"N1", u"Taberna Los Arcos", ui::Rect(142, 756, 45, 84), ui::Color::rgb(32, 85, 39, 0.9)});
        return w;
    }
};

// A Monday visit 09:00-10:00 that may be changed, but whose submitted change awaits the server.
class LockedVisitWeek : public AgendaWeekSource {
  public:
    Week week(platform::Date, platform::Date) override {
        Week w;
        w.blocks.push_back(AgendaBlock{u"L1", u"Bar Sol", ui::Rect(2, 756, 136, 84), ui::Color::rgb(32, 85, 39, 0.9),
                                       true, true});
        return w;
    }
};

// A Monday visit 09:00-10:00 on its own, and on Tuesday at the same hours 500 visits side by side, each a sliver of
// the day's width, as a week of thousands of activities lays them out.
class SliversBesideABlockWeek : public AgendaWeekSource {
  public:
    static constexpr int kSlivers = 500;
    Week week(platform::Date, platform::Date) override {
        Week w;
        w.blocks.push_back(AgendaBlock{u"B1", u"Bar Sol", ui::Rect(2, 756, 136, 84), ui::Color::rgb(32, 85, 39, 0.9)});
        const double width = 136.0 / kSlivers;
        for (int i = 0; i < kSlivers; ++i)
            w.blocks.push_back(AgendaBlock{u"S" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)),
                                           u"Taberna Los Arcos", ui::Rect(142 + width * i, 756, width, 84),
                                           ui::Color::rgb(32, 85, 39, 0.9)});
        return w;
    }
    std::optional<PopoverActivity> popoverActivity(const std::u16string& id) override {
        PopoverActivity p;
        p.id = id;
        p.type = u"ZP10";
        p.bpNumber = u"PDV1";
        p.bpRole = u"ZCRPDV";
        p.bpName = u"Taberna Los Arcos";
        return p;
    }
};

// A half-hour slot of 1,200 visits side by side, as a week at the demo's scale 999 has: long names, short blocks.
class CrowdedHalfHourWeek : public AgendaWeekSource {
  public:
    static constexpr int kVisits = 1200;
    Week week(platform::Date, platform::Date) override {
        Week w;
        const double width = 136.0 / kVisits;
        for (int i = 0; i < kVisits; ++i)
            w.blocks.push_back(AgendaBlock{u"V" + platform::u16(std::to_string(i)),
                                           (i % 2 ? u"Pub La Luna " : u"Cervecería El Grifo ") +
                                               platform::u16(std::to_string(i + 1)),
                                           ui::Rect(2 + width * i, 756, width, 42), ui::Color::rgb(32, 85, 39, 0.9)});
        return w;
    }
};

// One unplanned visit of 60 minutes by its type, and the plannings asked for.
class OneVisitToPlan : public AgendaWeekSource {
  public:
    Week week(platform::Date, platform::Date) override {
        Week w;
        w.minutesByType = {{u"ZP10", 60}};
        return w;
    }
    std::vector<SourceRow> unplanned() override {
        if (planned.empty()) {
            SourceRow r;
            r.activity.id = u"A9";
            r.activity.type = u"ZP10";
            r.activity.status = u"E0001";
            r.caption = u"Bar Luna";
            r.texts.title = u"Bar Luna";
            r.colour = ui::Color::rgb(32, 85, 39);
            r.bpNumber = u"PDV9";
            return {r};
        }
        return {};
    }
    void plan(const std::u16string& id, platform::Date start, platform::Date end, PlanningDone done) override {
        planned.emplace_back(id, start, end);
        done(PlanningOutcome{PlanningOutcome::Kind::saved, u"E0002"});
    }
    std::optional<PartnerAddress> partnerAddress(const std::u16string& bp) override {
        return PartnerAddress{u"Bar Luna", bp, u"Bar", u"Calle Luna 1", u"Madrid", u"28001"};
    }
    std::vector<std::tuple<std::u16string, platform::Date, platform::Date>> planned;
};

// A Monday visit 09:00-10:00 that opens its popover, and the plannings asked for.
class OneVisitPlanned : public AgendaWeekSource {
  public:
    explicit OneVisitPlanned(const platform::TimeZone& zone) {
        visit.id = u"P1";
        visit.type = u"ZP10";
        visit.status = u"E0002";
        visit.dateIni = visit.dateFin = testdates::planDay(2016, 3, 14);
        visit.timeIni = testdates::local(zone, 2016, 3, 14, 9, 0);
        visit.timeFin = testdates::local(zone, 2016, 3, 14, 10, 0);
    }
    Week week(platform::Date, platform::Date) override {
        Week w;
        w.blocks.push_back(AgendaBlock{u"P1", u"Bar Sol", ui::Rect(2, 756, 136, 84), ui::Color::rgb(32, 85, 39), true});
        w.activities = {visit};
        return w;
    }
    std::optional<PopoverActivity> popoverActivity(const std::u16string&) override {
        PopoverActivity p;
        p.id = visit.id;
        p.type = visit.type;
        p.category = u"ZP1";
        p.bpNumber = u"PDV1";
        p.bpRole = u"ZCRPDV";
        p.bpName = u"Bar Sol";
        p.mayModify = true;
        p.hasPartnerDetail = true;
        p.dateIni = visit.dateIni;
        p.dateFin = visit.dateFin;
        p.timeIni = visit.timeIni;
        p.timeFin = visit.timeFin;
        return p;
    }
    void plan(const std::u16string& id, platform::Date, platform::Date end, PlanningDone done) override {
        ends.emplace_back(id, end);
        done(PlanningOutcome{PlanningOutcome::Kind::saved, u"E0002"});
    }
    GridActivity visit;
    std::vector<std::pair<std::u16string, platform::Date>> ends;
};

// The visit to plan beside a Monday visit 09:00-10:00 already planned.
class VisitBesidePlanned : public OneVisitToPlan {
  public:
    explicit VisitBesidePlanned(const platform::TimeZone& zone) : planned_(zone) {}
    Week week(platform::Date first, platform::Date last) override {
        Week w = planned_.week(first, last);
        w.minutesByType = {{u"ZP10", 60}};
        return w;
    }

  private:
    OneVisitPlanned planned_;
};

// The same, with the list's read held at a gate.
class VisitBesidePlannedListHeld : public VisitBesidePlanned {
  public:
    VisitBesidePlannedListHeld(const platform::TimeZone& zone, std::shared_future<void> gate)
        : VisitBesidePlanned(zone), gate_(std::move(gate)) {}
    std::vector<SourceRow> unplanned() override {
        gate_.wait();
        return VisitBesidePlanned::unplanned();
    }

  private:
    std::shared_future<void> gate_;
};

class AgendaWidgetsTest : public testing::ShellTest {
  protected:
    static void SetUpTestSuite() {
        ui::qt::testing::ensureTestApplication();
        activityqt::registerActivityViews();
    }
    void SetUp() override {
        ShellTest::SetUp();
        AppContext& c = AppContext::current();
        c.timeZone = zone_;
        c.clock = &clock_;
        bridge_ = std::make_unique<ui::qt::MainLoopBridge>();
        window_ = std::make_unique<ui::qt::AppWindow>();
        c.navigator = &window_->navigator();
        c.alerts = &window_->alerts();
        window_->show();
    }
    void TearDown() override {
        agenda_.reset();
        window_.reset();
        ui::qt::testing::processFor(0.01);
        bridge_.reset();
        ShellTest::TearDown();
    }

    platform::TimeZone zone_ = testdates::zoneWithOffset(1);
    platform::ManualClock clock_{testdates::local(zone_, 2016, 3, 16, 10, 0)};
    std::unique_ptr<ui::qt::MainLoopBridge> bridge_;
    std::unique_ptr<ui::qt::AppWindow> window_;
    std::shared_ptr<XoWeekCalendar> agenda_;

    activityqt::WeekCalendarWidget* openPlanner(std::shared_ptr<AgendaWeekSource> source) {
        agenda_ = std::make_shared<XoWeekCalendar>(nullptr, std::move(source));
        window_->navigator().showFullWindow(agenda_);
        EXPECT_TRUE(ui::qt::testing::processUntil(
            [this] { return !agenda_->building() && agenda_->planner().sourceKnown(); }, 60.0));
        auto* view = dynamic_cast<activityqt::WeekCalendarWidget*>(window_->navigator().viewFor(agenda_));
        EXPECT_TRUE(view);
        ui::qt::testing::processFor(0.05);
        return view;
    }
    // The point of `to` that shows the grid point, for mouse events sent to `to`.
    static QPoint gridPointIn(activityqt::WeekCalendarWidget* view, QWidget* to, QPoint gridPoint) {
        return to->mapFrom(view, view->grid()->mapTo(view, gridPoint));
    }
};

TEST_F(AgendaWidgetsTest, ShowsTheWeekHeaderAndTheGridAndMovesWithTheArrows) {
    agenda_ = std::make_shared<XoWeekCalendar>(nullptr, std::make_shared<OneBlockWeek>());
    window_->navigator().showFullWindow(agenda_);
    ASSERT_TRUE(ui::qt::testing::processUntil([this] { return !agenda_->building(); }, 60.0));
    auto* view = dynamic_cast<activityqt::WeekCalendarWidget*>(window_->navigator().viewFor(agenda_));
    ASSERT_TRUE(view);
    ui::qt::testing::processFor(0.05);
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Semana 11 (Mar 14 - Mar 18, 2016)"));
    ASSERT_EQ(view->dayLabels().size(), 5u);
    EXPECT_EQ(view->dayLabels()[0]->text(), QStringLiteral("Lun 14"));
    EXPECT_EQ(view->dayLabels()[4]->text(), QStringLiteral("Vie 18"));
    EXPECT_EQ(view->grid()->height(), 24 * 84);
    EXPECT_EQ(agenda_->blocks().size(), 1u);

    QTest::mouseClick(view->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([this] { return !agenda_->building(); }, 60.0));
    ui::qt::testing::processFor(0.05);
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Semana 12 (Mar 21 - Mar 25, 2016)"));
    QTest::mouseClick(view->backButton(), Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([this] { return !agenda_->building(); }, 60.0));
    ui::qt::testing::processFor(0.05);
    EXPECT_EQ(view->dayLabels()[0]->text(), QStringLiteral("Lun 14"));
}

// The header's title, arrows and pending counter, the list's bar with "Filtros", its rows and "Nueva Actividad"
// each show their text whole, none over another.
TEST_F(AgendaWidgetsTest, EveryTextOfTheAgendaFitsItsBox) {
    auto* view = openPlanner(std::make_shared<OneVisitToPlan>());
    ASSERT_TRUE(view);
    ui::qt::testing::processFor(0.6);  // the fades of the first week
    QStringList unfit;
    for (const auto& m : testsupport::textfit::misfits(window_.get(), QStringLiteral("XoWeekCalendar")))
        unfit << m;
    EXPECT_TRUE(unfit.isEmpty()) << unfit.join(u'\n').toStdString();
    // "Filtros" lies on the list bar, over its title: the title's letters keep off the button's frame, which the
    // check above passes as a button laid on a bar.
    const QRect filters(view->filtersButton()->mapTo(window_.get(), QPoint(0, 0)), view->filtersButton()->size());
    bool title = false;
    for (const auto& t : testsupport::textfit::shownTexts(window_.get())) {
        if (t.text != QStringLiteral("Actividades") || t.kind != QStringLiteral("etiqueta"))
            continue;
        title = true;
        EXPECT_FALSE(t.ink.intersects(filters)) << "«Actividades» at " << t.ink.x() << "," << t.ink.y() << " "
                                                << t.ink.width() << "x" << t.ink.height() << ", «Filtros» at "
                                                << filters.x() << "," << filters.y() << " " << filters.width() << "x"
                                                << filters.height();
    }
    EXPECT_TRUE(title);
    // The filter popover under "Filtros": its captions and fields inside its edge.
    QTest::mouseClick(view->filtersButton(), Qt::LeftButton);
    ui::qt::testing::processFor(0.3);
    ASSERT_TRUE(view->filterPopover());
    unfit.clear();
    for (const auto& m : testsupport::textfit::misfits(window_.get(), QStringLiteral("XoDropFilter")))
        unfit << m;
    EXPECT_TRUE(unfit.isEmpty()) << unfit.join(u'\n').toStdString();
}

// A locked block's caption keeps off the lock over its top-left corner, and a narrow block's shows whole.
TEST_F(AgendaWidgetsTest, ALockedBlocksCaptionKeepsOffItsLockAndANarrowBlocksFitsIt) {
    auto* view = openPlanner(std::make_shared<LockedAndNarrowBlocksWeek>());
    ASSERT_TRUE(view);
    ui::qt::testing::processFor(0.6);
    ASSERT_EQ(agenda_->blocks().size(), 2u);
    ASSERT_TRUE(agenda_->blocks()[0].locked);
    QStringList unfit;
    for (const auto& m : testsupport::textfit::misfits(window_.get(), QStringLiteral("XoWeekCalendar")))
        unfit << m;
    EXPECT_TRUE(unfit.isEmpty()) << unfit.join(u'\n').toStdString();
    // The check sees the lock and the caption, both in the grid's view.
    bool lock = false, caption = false;
    for (const auto& t : testsupport::textfit::shownTexts(window_.get())) {
        lock = lock || (t.widget == view->grid() && t.kind == QStringLiteral("icono dibujado"));
        caption = caption || (t.widget == view->grid() &&
                              QString(t.text).replace(u'\n', u' ') == QStringLiteral("Bar Sol Mayor de Madrid"));
    }
    EXPECT_TRUE(lock);
    EXPECT_TRUE(caption);
}

// A drag of a locked block is refused with the warning, and the week behind it stays however far the finger went
// sideways; the same gesture on an empty part of the grid is a swipe to the week before.
TEST_F(AgendaWidgetsTest, ARefusedDragOfALockedBlockTurnsNoWeek) {
    auto* view = openPlanner(std::make_shared<LockedVisitWeek>());
    ASSERT_TRUE(view);
    ASSERT_TRUE(agenda_->blocks()[0].locked);
    const QString week11 = QStringLiteral("Semana 11 (Mar 14 - Mar 18, 2016)");
    ASSERT_EQ(view->titleLabel()->text(), week11);
    view->gridScroll()->verticalScrollBar()->setValue(700);  // the locked block's hour in view
    ui::qt::testing::processFor(0.05);
    QWidget* grid = view->grid();
    // A sideways drag from the grid point `from`, in steps as a finger moves.
    const auto sideways = [&](QPoint from) {
        QTest::mousePress(grid, Qt::LeftButton, {}, from);
        for (int dx = 20; dx <= 300; dx += 20)
            QTest::mouseMove(grid, from + QPoint(dx, 0));
        QTest::mouseRelease(grid, Qt::LeftButton, {}, from + QPoint(300, 0));
        ui::qt::testing::processFor(0.05);
    };
    sideways({60, 798});  // the locked Monday block 09:00-10:00
    const auto warning = window_->alerts().visibleAlert();
    ASSERT_TRUE(warning) << "the locked block's drag shows its warning";
    EXPECT_EQ(warning->message, u"La actividad está pendiente de una sincronización. No se pueden realizar "
                                u"modificaciones hasta que se haya sincronizado");
    ui::qt::testing::processFor(0.3);
    EXPECT_FALSE(agenda_->building()) << "the refused drag started a week";
    EXPECT_EQ(view->titleLabel()->text(), week11);
    const auto buttons = window_->alerts().visibleButtons();
    ASSERT_EQ(buttons.size(), 1u);
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !window_->alerts().visibleAlert(); }));

    sideways({60, 1100});  // Monday 13:00, no block
    ASSERT_TRUE(ui::qt::testing::processUntil([this] { return !agenda_->building(); }, 60.0));
    ui::qt::testing::processFor(0.05);
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Semana 10 (Mar 7 - Mar 11, 2016)"));
}

// A slot of 500 visits side by side: the first two keep a readable width, a count block stands for the rest and
// reads "+498", and no caption spills over its neighbours. A tap on the count lists the visits it stands for, and
// one chosen there opens its actions.
TEST_F(AgendaWidgetsTest, ACrowdedSlotKeepsReadableBlocksAndACountOfTheRestThatListsThem) {
    auto* view = openPlanner(std::make_shared<SliversBesideABlockWeek>());
    ASSERT_TRUE(view);
    ui::qt::testing::processFor(0.6);
    ASSERT_EQ(agenda_->blocks().size(), 1u + kFoldedShown + 1u) << "the wide block, two of the slot and the count";
    const AgendaBlock* count = nullptr;
    for (const auto& b : agenda_->blocks()) {
        if (!b.foldedIds.empty())
            count = &b;
        else
            EXPECT_GE(b.frame.width(), kMinBlockWidth) << platform::u8(b.caption);
    }
    ASSERT_TRUE(count);
    EXPECT_EQ(count->caption, u"+498");
    EXPECT_EQ(count->foldedIds.size(), 498u);
    QStringList captions;
    for (const auto& t : testsupport::textfit::shownTexts(window_.get()))
        if (t.widget == view->grid() && !t.text.isEmpty())
            captions << t.text;
    EXPECT_TRUE(captions.contains(QStringLiteral("Bar Sol"))) << captions.join(u',').toStdString();
    EXPECT_TRUE(captions.contains(QStringLiteral("+498"))) << captions.join(u',').toStdString();
    QStringList unfit;
    for (const auto& m : testsupport::textfit::misfits(window_.get(), QStringLiteral("XoWeekCalendar")))
        unfit << m;
    EXPECT_TRUE(unfit.isEmpty()) << unfit.join(u'\n').toStdString();
    window_->grab().save(QStringLiteral("agenda-crowded-slot.png"));

    const QPoint atCount = ui::qt::toQRect(count->frame).center().toPoint();
    const std::u16string firstFolded = count->foldedIds.front();
    view->gridScroll()->ensureVisible(atCount.x(), atCount.y());
    ui::qt::testing::processFor(0.05);
    QTest::mouseClick(view->grid(), Qt::LeftButton, {}, atCount);
    std::shared_ptr<XoSlotActivities> list;
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return (list = agenda_->slotList()) != nullptr; }))
        << "the count opened no list";
    EXPECT_EQ(list->numberOfRows(0), 498);
    EXPECT_EQ(list->cell({0, 0}).texts.at(0), u"Taberna Los Arcos");
    auto* table = dynamic_cast<ui::qt::TableWidget*>(window_->navigator().viewFor(list));
    ASSERT_TRUE(table);
    ui::qt::testing::processFor(0.05);
    const auto row = table->rectFor({0, 0});
    ASSERT_TRUE(row);
    QTest::mouseClick(table->canvas(), Qt::LeftButton, {}, row->center().toPoint());
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return agenda_->actions() != nullptr; }))
        << "the visit chosen in the list opened no actions";
    EXPECT_EQ(agenda_->actions()->activity().id, firstFolded);
    EXPECT_FALSE(agenda_->slotList());
}

// The names in a crowded half-hour slot read as words: no line holds a piece of a word but one cut with "…", no
// caption runs past its block's bottom, and the count of the rest ("+1198") stays on one line.
TEST_F(AgendaWidgetsTest, ACrowdedSlotsNamesBreakAtWordsInsideTheirBlocks) {
    auto* view = openPlanner(std::make_shared<CrowdedHalfHourWeek>());
    ASSERT_TRUE(view);
    ui::qt::testing::processFor(0.6);
    ASSERT_EQ(agenda_->blocks().size(), kFoldedShown + 1u);
    for (const auto& b : agenda_->blocks())
        if (b.foldedIds.empty())
            EXPECT_GE(b.frame.width(), kMinBlockWidth) << platform::u8(b.caption);
    view->gridScroll()->ensureVisible(60, 780);
    const ui::qt::DrawnTexts::Recording recording;
    view->grid()->repaint();
    int names = 0;
    bool count = false;
    for (const auto& t : ui::qt::DrawnTexts::of(view->grid())) {
        if (!t.box.intersects(QRectF(0, 756, 140, 42)))
            continue;
        SCOPED_TRACE(t.shown.toStdString());
        const QStringList lines = t.shown.split(u'\n');
        EXPECT_LE(lines.size() * QFontMetricsF(t.font).lineSpacing(), t.box.height() + 0.5)
            << "the caption runs past its block's bottom";
        if (t.shown.startsWith(u'+')) {
            count = true;
            EXPECT_EQ(t.shown, QStringLiteral("+1198"));
            continue;
        }
        ++names;
        const QStringList whole = (t.text.contains(QStringLiteral("Pub")) ? QStringLiteral("Pub La Luna 2")
                                                                          : QStringLiteral("Cervecería El Grifo 1"))
                                      .split(u' ');
        for (const QString& line : lines)
            for (QString word : line.split(u' ', Qt::SkipEmptyParts)) {
                const bool cut = word.endsWith(QChar(0x2026));
                if (cut)
                    word.chop(1);
                const bool known = std::any_of(whole.begin(), whole.end(), [&](const QString& w) {
                    return cut ? w.startsWith(word) : w == word;
                });
                EXPECT_TRUE(known) << "«" << word.toStdString() << "» is a piece of a word";
            }
    }
    EXPECT_EQ(names, static_cast<int>(kFoldedShown));
    EXPECT_TRUE(count) << "no count drawn";
    window_->grab().save(QStringLiteral("agenda-crowded-half-hour.png"));
}

// The agenda's bars in each edition: the day strip, the list's bar with "Filtros" and "Nueva Actividad" take the
// edition's corporate colour (no first-edition green in the second) and an ink that reads on it.
TEST_F(AgendaWidgetsTest, TheAgendasBarsTakeTheEditionsColourAndTheirTextsRead) {
    const QColor firstEditionGreen(32, 85, 39);
    for (const std::u16string mode : {u"ZOLT", u"VOQ"}) {
        SCOPED_TRACE(platform::u8(mode));
        agenda_.reset();
        window_.reset();
        install(testing::variantWith(mode));
        AppContext& c = AppContext::current();
        c.timeZone = zone_;
        c.clock = &clock_;
        window_ = std::make_unique<ui::qt::AppWindow>();
        c.navigator = &window_->navigator();
        c.alerts = &window_->alerts();
        window_->show();
        auto* view = openPlanner(std::make_shared<OneBlockWeek>());
        ASSERT_TRUE(view);
        ui::qt::testing::processFor(0.6);
        std::vector<QWidget*> bars(view->dayLabels().begin(), view->dayLabels().end());
        bars.push_back(view->findChild<QWidget*>(QStringLiteral("sourceTitle")));
        bars.push_back(view->findChild<QWidget*>(QStringLiteral("newActivity")));
        for (QWidget* bar : bars) {
            ASSERT_TRUE(bar && bar->isVisible());
            SCOPED_TRACE(bar->objectName().toStdString());
            const QImage image = bar->grab().toImage();
            const testing::InkOnGround look = testing::inkOnGround(image);
            EXPECT_GE(look.contrast, 4.5) << "its text on " << QColor::fromRgb(look.ground).name().toStdString()
                                          << " has a contrast of " << look.contrast;
            if (mode == u"ZOLT")
                continue;
            int green = 0;
            const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < pixels.height(); ++y)
                for (int x = 0; x < pixels.width(); ++x)
                    green += QColor::fromRgb(pixels.pixel(x, y)) == firstEditionGreen ? 1 : 0;
            EXPECT_EQ(green, 0) << "it keeps the first edition's green";
        }
        window_->grab().save(QStringLiteral("agenda-%1.png").arg(QString::fromStdU16String(mode)));
    }
}

// The loading overlay: over the whole agenda with its text while the first week is built, over the day grid
// without text while a moved-to week is built; each time it fades out and goes once the week is in place.
TEST_F(AgendaWidgetsTest, TheLoadingOverlayCoversTheBuildingAndFadesOut) {
    agenda_ = std::make_shared<XoWeekCalendar>(nullptr, std::make_shared<OneBlockWeek>());
    window_->navigator().showFullWindow(agenda_);
    auto* view = dynamic_cast<activityqt::WeekCalendarWidget*>(window_->navigator().viewFor(agenda_));
    ASSERT_TRUE(view && view->loadingOverlay());
    auto* overlay = view->loadingOverlay();
    ASSERT_TRUE(agenda_->building());
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->geometry(), view->rect());
    overlay->grab().save(QStringLiteral("agenda-loading-overlay.png"));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !agenda_->building() && !overlay->isVisible(); }, 60.0))
        << "the overlay stayed after the week was built";

    QTest::mouseClick(view->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(agenda_->building());
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->geometry(), QRect(244, 180, 700, 561)) << "over the day grid only";
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !agenda_->building() && !overlay->isVisible(); }, 60.0));
}

// The week shows as soon as it is read: with the list's read held back, the week's visit is on the grid and the
// list says it is loading (its one row cannot be dragged); then the list's rows arrive.
TEST_F(AgendaWidgetsTest, TheWeekShowsFirstAndTheListFollows) {
    testing::HeldRead held;
    agenda_ =
        std::make_shared<XoWeekCalendar>(nullptr, std::make_shared<VisitBesidePlannedListHeld>(zone_, held.gate()));
    window_->navigator().showFullWindow(agenda_);
    auto* view = dynamic_cast<activityqt::WeekCalendarWidget*>(window_->navigator().viewFor(agenda_));
    ASSERT_TRUE(view && view->sourceTable() && view->loadingOverlay());
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] { return !agenda_->building() && !view->loadingOverlay()->isVisible(); }, 60.0))
        << "the week waited for the list";
    ASSERT_EQ(agenda_->blocks().size(), 1u);
    EXPECT_EQ(agenda_->blocks()[0].activityId, u"P1");
    EXPECT_TRUE(view->nextButton()->isEnabled());
    EXPECT_EQ(view->pendingLabel()->text(), QStringLiteral("Pendientes :..."));
    ASSERT_EQ(view->sourceTable()->rowCount(), 1);
    EXPECT_EQ(agenda_->planner().sourceList()->cell({0, 0}).texts, std::vector<std::u16string>{u"Cargando ..."});
    view->grab().save(QStringLiteral("agenda-list-loading.png"));

    QWidget* canvas = view->sourceTable()->canvas();
    const auto row = view->sourceTable()->rectFor({0, 0});
    ASSERT_TRUE(row);
    const QPoint pressed = row->center().toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, {}, pressed);
    QTest::mouseMove(canvas, pressed + QPoint(20, 0));
    QTest::mouseMove(canvas, gridPointIn(view, canvas, {300, 1000}));
    EXPECT_FALSE(agenda_->planner().ghost()) << "the loading row is no activity";
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, gridPointIn(view, canvas, {300, 1000}));
    EXPECT_FALSE(window_->alerts().visibleAlert());

    held.open();
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return agenda_->planner().sourceKnown(); }, 60.0));
    ui::qt::testing::processFor(0.05);
    EXPECT_EQ(view->pendingLabel()->text(), QStringLiteral("Pendientes :1"));
    ASSERT_EQ(view->sourceTable()->rowCount(), 1);
    EXPECT_EQ(agenda_->planner().sourceList()->cell({0, 0}).texts.front(), u"Bar Luna");
}

TEST_F(AgendaWidgetsTest, DraggingARowOntoTheGridPlansItAtTheDroppedSlot) {
    auto source = std::make_shared<OneVisitToPlan>();
    auto* view = openPlanner(source);
    ASSERT_TRUE(view && view->sourceTable());
    ASSERT_EQ(view->sourceTable()->rowCount(), 1);
    EXPECT_EQ(view->pendingLabel()->text(), QStringLiteral("Pendientes :1"));
    // The morning shows first.
    EXPECT_EQ(view->gridScroll()->verticalScrollBar()->value(), 8 * 84);

    QWidget* canvas = view->sourceTable()->canvas();
    const auto row = view->sourceTable()->rectFor({0, 0});
    ASSERT_TRUE(row);
    const QPoint pressed = row->center().toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, {}, pressed);
    QTest::mouseMove(canvas, pressed + QPoint(20, 0));
    QTest::mouseMove(canvas, gridPointIn(view, canvas, {200, 990}));
    const QPoint target = gridPointIn(view, canvas, {300, 1000});
    QTest::mouseMove(canvas, target);
    ASSERT_TRUE(agenda_->planner().ghost());
    EXPECT_EQ(agenda_->planner().ghost()->hour, u"11:20");
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, target);

    // The drop waits for its confirmation.
    const auto alert = window_->alerts().visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message, u"¿Está seguro de cambiar la planificación para la actividad?");
    EXPECT_TRUE(source->planned.empty());
    const auto buttons = window_->alerts().visibleButtons();
    ASSERT_EQ(buttons.size(), 2u);
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !source->planned.empty(); }, 60.0));

    const auto& [id, start, end] = source->planned.front();
    EXPECT_EQ(id, u"A9");
    EXPECT_EQ(start, testdates::local(zone_, 2016, 3, 16, 11, 20));
    EXPECT_EQ(end, testdates::local(zone_, 2016, 3, 16, 12, 20));
    ASSERT_EQ(agenda_->blocks().size(), 1u);
    EXPECT_EQ(agenda_->blocks()[0].activityId, u"A9");
    EXPECT_EQ(agenda_->blocks()[0].frame, ui::Rect(282, 952, 136, 84));
    EXPECT_FALSE(agenda_->planner().ghost());
    ui::qt::testing::processFor(0.02);
    EXPECT_EQ(view->sourceTable()->rowCount(), 0);
    EXPECT_EQ(view->pendingLabel()->text(), QStringLiteral("Pendientes :0"));
}

// A visit dropped into the hour of a planned one: the planned block, narrowed to its half, fades out and back in;
// the dropped block shows at once while the floating block fades out on its way to it.
TEST_F(AgendaWidgetsTest, ABlockNarrowedByADropFadesBackIn) {
    auto source = std::make_shared<VisitBesidePlanned>(zone_);
    auto* view = openPlanner(source);
    ASSERT_TRUE(view && view->sourceTable());
    QWidget* canvas = view->sourceTable()->canvas();
    const auto row = view->sourceTable()->rectFor({0, 0});
    ASSERT_TRUE(row);
    const QPoint pressed = row->center().toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, {}, pressed);
    QTest::mouseMove(canvas, pressed + QPoint(20, 0));
    const QPoint target = gridPointIn(view, canvas, {40, 790});  // Monday 09:20
    QTest::mouseMove(canvas, target);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, target);
    const auto buttons = window_->alerts().visibleButtons();
    ASSERT_EQ(buttons.size(), 2u);
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !source->planned.empty(); }, 60.0));
    const auto* narrowed = [&]() -> const AgendaBlock* {
        for (const auto& b : agenda_->blocks())
            if (b.activityId == u"P1")
                return &b;
        return nullptr;
    }();
    ASSERT_TRUE(narrowed);
    EXPECT_EQ(narrowed->frame.width(), 68);
    EXPECT_LT(view->grid()->blockOpacity(u"P1"), 1.0) << "the narrowed block fades";
    EXPECT_EQ(view->grid()->blockOpacity(u"A9"), 1.0) << "the dropped block shows at once";
    EXPECT_TRUE(view->draggedBlock()->leaving()) << "the floating block fades on its way to the drop";
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !view->draggedBlock()->leaving(); }, 30.0));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return view->grid()->blockOpacity(u"P1") == 1.0; }, 30.0))
        << "the narrowed block did not come back";
}

TEST_F(AgendaWidgetsTest, ADragHeldPastTheGridsBottomEdgeScrollsTheGrid) {
    auto source = std::make_shared<OneVisitToPlan>();
    auto* view = openPlanner(source);
    ASSERT_TRUE(view && view->sourceTable());
    QScrollBar* bar = view->gridScroll()->verticalScrollBar();
    const int before = bar->value();
    ASSERT_LT(before, bar->maximum());

    QWidget* canvas = view->sourceTable()->canvas();
    const QPoint pressed = view->sourceTable()->rectFor({0, 0})->center().toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, {}, pressed);
    QTest::mouseMove(canvas, pressed + QPoint(20, 0));
    // Just below the grid's visible bottom, over Tuesday.
    QWidget* viewport = view->gridScroll()->viewport();
    const QPoint below = canvas->mapFrom(view, viewport->mapTo(view, QPoint(200, viewport->height() + 5)));
    QTest::mouseMove(canvas, below);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return bar->value() >= bar->maximum(); },
                                              ui::qt::testing::kHangSeconds));
    // The bubble follows the hours scrolled under the finger.
    ASSERT_TRUE(agenda_->planner().ghost());
    EXPECT_EQ(agenda_->planner().ghost()->hour.substr(0, 2), u"23");

    // Released over the list again: nothing is planned.
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, pressed);
    ui::qt::testing::processFor(0.02);
    EXPECT_FALSE(window_->alerts().visibleAlert());
    EXPECT_FALSE(agenda_->planner().ghost());
    EXPECT_TRUE(source->planned.empty());
    EXPECT_EQ(view->sourceTable()->rowCount(), 1);
}

TEST_F(AgendaWidgetsTest, ADoubleTapOnARowShowsItsPartnersAddress) {
    auto* view = openPlanner(std::make_shared<OneVisitToPlan>());
    ASSERT_TRUE(view && view->sourceTable());
    QWidget* canvas = view->sourceTable()->canvas();
    const QPoint row = view->sourceTable()->rectFor({0, 0})->center().toPoint();
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, row);
    ui::qt::testing::processFor(0.02);
    auto* popover = view->addressPopover();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->titleLabel()->text(), QStringLiteral("Bar Luna"));
    ASSERT_EQ(popover->values().size(), 5u);
    EXPECT_EQ(popover->values()[0]->text(), QStringLiteral("PDV9"));
    EXPECT_EQ(popover->values()[2]->text(), QStringLiteral("Calle Luna 1"));
    // Nothing was dragged or planned by the taps.
    EXPECT_FALSE(window_->alerts().visibleAlert());
    EXPECT_EQ(view->sourceTable()->rowCount(), 1);

    QTest::mouseClick(view->grid(), Qt::LeftButton, {}, QPoint(400, 1200));
    ui::qt::testing::processFor(0.02);
    EXPECT_FALSE(view->addressPopover());
}

// Two unplanned visits in two towns; a search keeps the rows of the town typed.
class TwoTowns : public OneVisitToPlan {
  public:
    std::vector<SourceRow> unplanned() override {
        SourceRow madrid = OneVisitToPlan::unplanned().front();
        SourceRow sevilla = madrid;
        sevilla.activity.id = u"A7";
        sevilla.texts.title = u"Bar Giralda";
        return {madrid, sevilla};
    }
    std::vector<SourceRow> search(const SourceCriteria& criteria, platform::Date, platform::Date,
                                  platform::Date) override {
        asked.push_back(criteria);
        std::vector<SourceRow> rows = unplanned();
        if (criteria.localidad == u"Sevilla")
            rows.erase(rows.begin());
        return rows;
    }
    std::vector<SourceCriteria> asked;
};

TEST_F(AgendaWidgetsTest, TheFiltersSearchTheListAndKeepTheirTexts) {
    auto source = std::make_shared<TwoTowns>();
    auto* view = openPlanner(source);
    ASSERT_TRUE(view && view->filtersButton());
    ASSERT_EQ(view->sourceTable()->rowCount(), 2);
    QTest::mouseClick(view->filtersButton(), Qt::LeftButton);
    ui::qt::testing::processFor(0.02);
    auto* filters = view->filterPopover();
    ASSERT_TRUE(filters && filters->field(XoDropFilter::kTagCity) && filters->searchButton());
    QTest::keyClicks(filters->field(XoDropFilter::kTagCity), QStringLiteral("Sevilla"));
    QTest::mouseClick(filters->searchButton(), Qt::LeftButton);
    ui::qt::testing::processFor(0.02);
    EXPECT_FALSE(view->filterPopover());
    // The search reads in the background (the list shows its loading row meanwhile).
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return agenda_->planner().sourceRows().size() == 1; }));
    ASSERT_EQ(source->asked.size(), 1u);
    EXPECT_EQ(source->asked[0].localidad, std::optional<std::u16string>(u"Sevilla"));
    EXPECT_EQ(view->sourceTable()->rowCount(), 1);
    EXPECT_EQ(agenda_->planner().sourceRows()[0].activity.id, u"A7");

    // Reopened, the town is still there; "Limpiar Filtros" brings every row back.
    QTest::mouseClick(view->filtersButton(), Qt::LeftButton);
    ui::qt::testing::processFor(0.02);
    filters = view->filterPopover();
    ASSERT_TRUE(filters && filters->clearButton());
    EXPECT_EQ(filters->field(XoDropFilter::kTagCity)->text(), QStringLiteral("Sevilla"));
    QTest::mouseClick(filters->clearButton(), Qt::LeftButton);
    ui::qt::testing::processFor(0.02);
    EXPECT_FALSE(view->filterPopover());
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return view->sourceTable()->rowCount() == 2; }));
}

TEST_F(AgendaWidgetsTest, ATapOpensTheActionsPopoverAndItsPickerResizesTheBlock) {
    auto source = std::make_shared<OneVisitPlanned>(zone_);
    auto* view = openPlanner(source);
    ASSERT_TRUE(view);
    QTest::mouseClick(view->grid(), Qt::LeftButton, {}, QPoint(70, 800));
    ui::qt::testing::processFor(0.02);
    auto* popover = view->actionsPopover();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isVisible());
    // Partner detail and changes allowed: "Ver Información", "Ver Actividad", "Cancelar Planificación",
    // "Modificar Duración" under the "Cuenta" and "Tipo" rows.
    ASSERT_EQ(popover->buttons().size(), 4u);
    EXPECT_EQ(popover->height(), 45 * 4 + 40 * 2 + 55);
    EXPECT_EQ(popover->buttons()[3]->text(), QStringLiteral("Modificar Duración"));

    QTest::mouseClick(popover->buttons()[3], Qt::LeftButton);
    ui::qt::testing::processFor(0.02);
    ASSERT_TRUE(popover->picker());
    EXPECT_EQ(popover->height(), 45 * 4 + 40 * 2 + 55 + 250);
    EXPECT_EQ(popover->picker()->time(), QTime(10, 0));
    // Twenty minutes after the start at the least.
    EXPECT_EQ(popover->picker()->minimumTime(), QTime(9, 20));
    popover->picker()->setTime(QTime(10, 30));
    ui::qt::testing::processFor(0.02);
    ASSERT_EQ(agenda_->blocks().size(), 1u);
    EXPECT_EQ(agenda_->blocks()[0].frame.size.height, 126);
    ASSERT_FALSE(source->ends.empty());
    EXPECT_EQ(source->ends.back().second, testdates::local(zone_, 2016, 3, 14, 10, 30));

    // A press beside it closes it.
    QTest::mouseClick(view->grid(), Qt::LeftButton, {}, QPoint(400, 1200));
    ui::qt::testing::processFor(0.02);
    EXPECT_FALSE(agenda_->actions());
    EXPECT_FALSE(view->actionsPopover());
}

// A tap on a bar button while the actions popover shows only closes the popover (the button acts on the next tap);
// "Filtros" and the week's arrows never did anything under an open popover, which stayed over the new week.
TEST_F(AgendaWidgetsTest, ABarButtonTappedBesideTheActionsPopoverClosesItFirst) {
    auto source = std::make_shared<OneVisitPlanned>(zone_);
    auto* view = openPlanner(source);
    ASSERT_TRUE(view && view->filtersButton());
    auto* next = view->findChild<QPushButton*>(QStringLiteral("nextWeek"));
    ASSERT_TRUE(next);
    for (QPushButton* button : {view->filtersButton(), next}) {
        SCOPED_TRACE(button->objectName().toStdString());
        QTest::mouseClick(view->grid(), Qt::LeftButton, {}, QPoint(70, 800));
        ui::qt::testing::processFor(0.02);
        ASSERT_TRUE(view->actionsPopover());
        auto* title = view->findChild<QLabel*>(QStringLiteral("weekTitle"));
        ASSERT_TRUE(title);
        const QString week = title->text();
        QTest::mouseClick(button, Qt::LeftButton);
        ui::qt::testing::processFor(0.02);
        EXPECT_FALSE(agenda_->actions());
        EXPECT_FALSE(view->actionsPopover());
        EXPECT_FALSE(view->filterPopover());
        EXPECT_EQ(title->text(), week);
    }
    // With no popover shown, "Filtros" opens the filters.
    QTest::mouseClick(view->filtersButton(), Qt::LeftButton);
    ui::qt::testing::processFor(0.02);
    EXPECT_TRUE(view->filterPopover());
}

}  // namespace
}  // namespace app
