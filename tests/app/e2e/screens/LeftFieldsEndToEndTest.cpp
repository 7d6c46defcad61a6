// What a rep leaves behind by a tap elsewhere, after the first start over the demo back end: an e-mail typed into
// a point of sale's "Otros datos" and left by a tap on another row is checked as the return key checks it; an
// e-mail accepted in the distributor's detail shows in the copy of the detail that a section puts on the menu pane;
// and the agenda's visit popover closed by a tap beside it leaves the next tap to the button tapped.
#include <QtTest/QTest>
#include <QtGui/QWindow>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/activity/XoWeekCalendar.h"
#include "app/activity/qt/AgendaViews.h"
#include "app/dashboards/DSTBRootView.h"
#include "app/dashboards/DSTRBDetail.h"
#include "app/dashboards/DSTRBSubscreens.h"
#include "app/e2e/DemoAppFixture.h"
#include "app/e2e/screens/ActivityTouchSteps.h"
#include "app/main/AppMain.h"
#include "app/pdv/DetailTexts.h"
#include "app/pdv/PVController.h"
#include "app/pdv/PdvSectionScreens.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/TextFieldWidget.h"
#include "platform/ui/qt/textfit/TextFit.h"
#include "support/demobackend/DemoBackend.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace left_fields_end_to_end {
namespace {

constexpr char16_t kSol[] = u"0000100001";
constexpr char16_t kLevante[] = u"0000200001";

class LeftFieldsEndToEnd : public testing::ActivityTouchTest {
  protected:
    // The text field with the id that the view shows, or null.
    static ui::qt::TextFieldWidget* shownField(QWidget* view, const std::u16string& id) {
        for (auto* w : view ? view->findChildren<QWidget*>() : QList<QWidget*>())
            if (auto* f = dynamic_cast<ui::qt::TextFieldWidget*>(w); f && f->model().id == id && f->isVisible())
                return f;
        return nullptr;
    }
    // The first start, then "Otros datos" of Bar Sol shown; null, with the failure said, when either did not come.
    static std::shared_ptr<PVOther> startAtOtherData(KolvaetApp& app) {
        app.start();
        if (!reachesSplitView(app)) {
            ADD_FAILURE() << "the first start did not reach the split view";
            return nullptr;
        }
        auto other = std::dynamic_pointer_cast<PVOther>(
            openSectionOf(app, kSol, QStringLiteral("Bar Sol"), detail_texts::kOtrosDatos));
        if (!other || !viewShowing(app, other)) {
            ADD_FAILURE() << "\"Otros datos\" did not open";
            return nullptr;
        }
        testing::settle();
        return other;
    }
    // The alert's "Aceptar" tapped; false when no alert shows it.
    static bool acceptAlert(KolvaetApp& app) {
        for (auto* b : app.window().alerts().visibleButtons())
            if (b->text() == QStringLiteral("Aceptar"))
                return click(app, b) &&
                       ui::qt::testing::processUntil([&] { return app.window().alerts().visibleCount() == 0; }, 10);
        return false;
    }
};

class OtherDataEmailEndToEnd : public LeftFieldsEndToEnd {
  protected:
    void SetUp() override { useDemoHome("other-data-email"); }
};

// However the e-mail field is left, a wrong address is said once, in the words the return key has; a right one
// says nothing.
TEST_F(OtherDataEmailEndToEnd, AWrongAddressIsSaidWhenTheFieldIsLeftByATapOnAnotherRowOrTheReturnKey) {
    auto backend = startBackend();
    ASSERT_EQ(importBackendSettings(*backend), "");
    KolvaetApp app(AppOptions{});
    const auto other = startAtOtherData(app);
    ASSERT_TRUE(other);

    enum class Leave { tapOnRow, returnKey };
    const struct {
        const char16_t* typed;
        Leave leave;
        bool said;
    } cases[] = {
        {u"bar@es", Leave::tapOnRow, true},
        {u"reservas@", Leave::returnKey, true},
        {u"reservas@barsol", Leave::tapOnRow, true},
        {u"reservas@barsol.es", Leave::tapOnRow, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::u8(c.typed));
        ASSERT_TRUE(typeInto(viewShowing(app, other), PVOther::kEmailField, c.typed));
        EXPECT_EQ(app.window().alerts().visibleCount(), 0) << "nothing said while typing";
        if (c.leave == Leave::returnKey) {
            auto* field = shownField(viewShowing(app, other), PVOther::kEmailField);
            ASSERT_TRUE(field);
            QTest::keyClick(field->editor(), Qt::Key_Return);
        } else {
            // The opening hours' row, below: its field takes the keyboard.
            ASSERT_TRUE(tapRow(app, other, {0, 4}));
        }
        testing::settle();
        if (!c.said) {
            EXPECT_EQ(app.window().alerts().visibleCount(), 0);
            continue;
        }
        ASSERT_TRUE(ui::qt::testing::processUntil([&] { return app.window().alerts().visibleCount() > 0; }, 5))
            << "the wrong address was left without a word";
        EXPECT_EQ(app.window().alerts().visibleCount(), 1) << "said once";
        const auto alert = app.window().alerts().visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message, u"La dirección de mail " + std::u16string(c.typed) + u" no es valida.");
        ASSERT_TRUE(acceptAlert(app));
        testing::settle();
        EXPECT_EQ(app.window().alerts().visibleCount(), 0) << "said again after \"Aceptar\"";
    }
}

class AlertKeyboardEndToEnd : public LeftFieldsEndToEnd {
  protected:
    void SetUp() override { useDemoHome("alert-keyboard"); }
};

// The keyboard while the wrong address is said: what is typed then reaches no field behind the alert, and after
// "Aceptar" the field has the keyboard again, holding what was left in it.
TEST_F(AlertKeyboardEndToEnd, KeysTypedWhileTheAlertShowsReachNoFieldBehindIt) {
    auto backend = startBackend();
    ASSERT_EQ(importBackendSettings(*backend), "");
    KolvaetApp app(AppOptions{});
    const auto other = startAtOtherData(app);
    ASSERT_TRUE(other);
    // Keys as the keyboard sends them: to the window, which hands them to what holds its focus.
    QWindow* window = app.window().windowHandle();
    ASSERT_TRUE(window);
    const auto typeOnKeyboard = [&](const char* keys) {
        for (const char* k = keys; *k; ++k)
            QTest::keyClick(window, *k);
        testing::settle();
    };

    const std::u16string wrong = u"reservas@";
    ASSERT_TRUE(typeInto(viewShowing(app, other), PVOther::kEmailField, wrong));
    auto* field = shownField(viewShowing(app, other), PVOther::kEmailField);
    ASSERT_TRUE(field);
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return app.window().alerts().visibleCount() > 0; }, 5))
        << "the wrong address was not said";
    typeOnKeyboard("barsol.es");
    EXPECT_EQ(field->text().toStdU16String(), wrong) << "the keys typed over the alert changed the field behind it";
    EXPECT_EQ(app.window().alerts().visibleCount(), 1);

    ASSERT_TRUE(acceptAlert(app));
    testing::settle();
    EXPECT_EQ(app.window().alerts().visibleCount(), 0) << "said again after \"Aceptar\"";
    EXPECT_TRUE(field->editor()->hasFocus()) << "the field did not get the keyboard back";
    typeOnKeyboard("barsol.es");
    QTest::keyClick(window, Qt::Key_Return);
    testing::settle();
    EXPECT_EQ(field->text().toStdU16String(), u"reservas@barsol.es");
    EXPECT_EQ(app.window().alerts().visibleCount(), 0) << "a right address";
}

class DistributorEmailCopyEndToEnd : public LeftFieldsEndToEnd {
  protected:
    void SetUp() override { useDemoHome("distributor-email-copy"); }
};

// The e-mail accepted on the detail pane is the one the menu pane's copy shows when a section opens.
TEST_F(DistributorEmailCopyEndToEnd, TheCopyOnTheMenuPaneShowsTheEmailAcceptedOnTheDetail) {
    auto backend = startBackend(testsupport::SyncDate{2015, 3, 10});
    ASSERT_EQ(importBackendSettings(*backend), "");
    KolvaetApp app(AppOptions{});
    platform::ManualClock clock(platform::Calendar::gmt().date(2015, 3, 10, 11, 0).value());
    AppContext::current().clock = &clock;
    app.start();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
    ASSERT_TRUE(pressMenuEntry(app, u"Mis Distribuidores"));
    std::shared_ptr<DSTBRootView> list;
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] { return (list = topOf<DSTBRootView>(app, ui::Pane::master)) && !list->busy(); }, 60));
    std::optional<ui::IndexPath> levante;
    for (int s = 0; s < list->numberOfSections(); ++s)
        for (int r = 0; r < list->numberOfRows(s); ++r)
            if (const auto* row = list->rowAt({s, r}); row && row->key == kLevante)
                levante = ui::IndexPath{s, r};
    ASSERT_TRUE(levante);
    ASSERT_TRUE(tapRow(app, list, *levante));
    std::shared_ptr<DSTRBDetail> detail;
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            detail = topOf<DSTRBDetail>(app, ui::Pane::detail);
            return detail && detail->key() == kLevante && detail->agrup() && viewShowing(app, detail);
        },
        30));
    testing::settle();

    // Longer than the copy's box is wide.
    const std::u16string typed = u"departamento.compras@levante-bebidas.es";
    ASSERT_TRUE(typeInto(viewShowing(app, detail), DSTRBDHeader::kEmailField, typed));
    auto* field = shownField(viewShowing(app, detail), DSTRBDHeader::kEmailField);
    ASSERT_TRUE(field);
    QTest::keyClick(field->editor(), Qt::Key_Return);
    testing::settle();
    EXPECT_EQ(app.window().alerts().visibleCount(), 0) << "a right address";

    ASSERT_TRUE(tapRow(app, detail->agrup(), {DSTRBDAgrup::kLogistica, 0}));
    std::shared_ptr<DSTRBDetail> copy;
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            copy = topOf<DSTRBDetail>(app, ui::Pane::master);
            return copy && copy->isRoot() && viewShowing(app, copy) && topOf<DSTRBLogic>(app, ui::Pane::detail);
        },
        10))
        << "the logistics did not open with the menu on the menu pane";
    testing::settle();
    auto* shown = shownField(viewShowing(app, copy), DSTRBDHeader::kEmailField);
    ASSERT_TRUE(shown) << "the copy shows no e-mail";
    EXPECT_EQ(shown->text().toStdU16String(), typed);
    auto* line = qobject_cast<QLineEdit*>(shown->editor());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->cursorPosition(), 0) << "the copy shows the address from its end, its start cut off";
}

class DistributorEmailBothPanesEndToEnd : public LeftFieldsEndToEnd {
  protected:
    void SetUp() override { useDemoHome("distributor-email-both-panes"); }
    // The pane bar's "Atrás" tapped; false when the bar shows none or the pane keeps its depth.
    static bool tapBack(KolvaetApp& app, ui::Pane pane) {
        auto& navigator = app.window().navigator();
        QWidget* bar = navigator.navigationBar(pane);
        for (auto* b : bar ? bar->findChildren<QAbstractButton*>() : QList<QAbstractButton*>())
            if (b->isVisible() && b->objectName() == QStringLiteral("backButton")) {
                const auto depth = navigator.stack(pane).size();
                return click(app, b) &&
                       ui::qt::testing::processUntil([&] { return navigator.stack(pane).size() < depth; }, 10);
            }
        return false;
    }
};

// An e-mail typed on the detail pane, then another in the copy that a section puts on the menu pane: one value,
// whichever pane shows it; the last one typed is the one kept, stored and sent.
TEST_F(DistributorEmailBothPanesEndToEnd, TheLastEmailTypedInEitherPaneIsShownInBothAndKept) {
    auto backend = startBackend(testsupport::SyncDate{2015, 3, 10});
    ASSERT_EQ(importBackendSettings(*backend), "");
    KolvaetApp app(AppOptions{});
    platform::ManualClock clock(platform::Calendar::gmt().date(2015, 3, 10, 11, 0).value());
    AppContext::current().clock = &clock;
    app.start();
    auto& navigator = app.window().navigator();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
    const auto chooseLevante = [&]() -> std::shared_ptr<DSTRBDetail> {
        if (!pressMenuEntry(app, u"Mis Distribuidores"))
            return nullptr;
        std::shared_ptr<DSTBRootView> list;
        if (!ui::qt::testing::processUntil(
                [&] { return (list = topOf<DSTBRootView>(app, ui::Pane::master)) && !list->busy(); }, 60))
            return nullptr;
        for (int s = 0; s < list->numberOfSections(); ++s)
            for (int r = 0; r < list->numberOfRows(s); ++r)
                if (const auto* row = list->rowAt({s, r}); row && row->key == kLevante && !tapRow(app, list, {s, r}))
                    return nullptr;
        std::shared_ptr<DSTRBDetail> detail;
        ui::qt::testing::processUntil(
            [&] {
                detail = topOf<DSTRBDetail>(app, ui::Pane::detail);
                return detail && detail->key() == kLevante && detail->agrup() && viewShowing(app, detail);
            },
            30);
        testing::settle();
        return detail && detail->key() == kLevante ? detail : nullptr;
    };
    // Typed into the detail's e-mail, then left by a tap on the general information's first row.
    const auto typeAndTapElsewhere = [&](const std::shared_ptr<DSTRBDetail>& detail, const std::u16string& text) {
        ASSERT_TRUE(typeInto(viewShowing(app, detail), DSTRBDHeader::kEmailField, text));
        ASSERT_TRUE(tapRow(app, detail->headerController(), {0, 0}));
        testing::settle();
        auto* field = shownField(viewShowing(app, detail), DSTRBDHeader::kEmailField);
        ASSERT_TRUE(field);
        EXPECT_FALSE(field->editor()->hasFocus()) << "the tap elsewhere left the keyboard in the field";
        EXPECT_EQ(app.window().alerts().visibleCount(), 0) << "a right address";
    };
    const auto shownEmail = [&](const std::shared_ptr<DSTRBDetail>& detail) -> std::u16string {
        auto* field = shownField(viewShowing(app, detail), DSTRBDHeader::kEmailField);
        return field ? field->text().toStdU16String() : u"(no field)";
    };
    const std::u16string first = u"compras.levante@distribuidor.example";
    const std::u16string second = u"ruiz.nuevo@distribuidor.exa";

    auto detail = chooseLevante();
    ASSERT_TRUE(detail);
    typeAndTapElsewhere(detail, first);
    ASSERT_TRUE(tapRow(app, detail->agrup(), {DSTRBDAgrup::kLogistica, 0}));
    std::shared_ptr<DSTRBDetail> copy;
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            copy = topOf<DSTRBDetail>(app, ui::Pane::master);
            return copy && copy->isRoot() && viewShowing(app, copy) && topOf<DSTRBLogic>(app, ui::Pane::detail);
        },
        10));
    testing::settle();
    EXPECT_EQ(shownEmail(copy), first);
    typeAndTapElsewhere(copy, second);
    // The copy's narrow field shows the whole address.
    bool shownWhole = false;
    for (const auto& t : testsupport::textfit::shownTexts(viewShowing(app, copy)))
        if (t.text == QString::fromStdU16String(second)) {
            shownWhole = t.need.width() <= t.box.width() + 1;
            EXPECT_TRUE(shownWhole) << "the copy's field is " << t.box.width() << " wide, the address needs "
                                    << t.need.width();
        }
    EXPECT_TRUE(shownWhole);

    // The first "Atrás" takes the copy away and shows the detail again, with the address typed last.
    ASSERT_TRUE(tapBack(app, ui::Pane::master));
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] { return topOf<DSTRBDetail>(app, ui::Pane::detail) == detail && viewShowing(app, detail); }, 10));
    testing::settle();
    EXPECT_EQ(shownEmail(detail), second) << "the detail pane shows an older address than the one typed last";
    ASSERT_TRUE(tapBack(app, ui::Pane::master));
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] { return navigator.stack(ui::Pane::master).size() == 1u; }, 10));
    detail.reset();
    copy.reset();
    testing::settle();

    synchronize(app);
    EXPECT_EQ(servedTexts(*backend, "RESELLER", {{"RESLLER_NUM", platform::u8(kLevante)}}, "EMAIL"),
              std::vector<std::string>{platform::u8(second)});
    detail = chooseLevante();
    ASSERT_TRUE(detail);
    EXPECT_EQ(shownEmail(detail), second);
}

class VisitPopoverTapEndToEnd : public LeftFieldsEndToEnd {
  protected:
    void SetUp() override { useDemoHome("visit-popover-tap"); }
};

// The back end's day and the application's: a Wednesday whose week holds the demo's visits.
constexpr testsupport::SyncDate kWednesday{2015, 3, 4};

// A visit's popover closed by a tap beside it on the grid: the next tap, on the week's ">", moves the week.
TEST_F(VisitPopoverTapEndToEnd, TheTapAfterTheVisitPopoverClosedMovesTheWeek) {
    auto backend = startBackend(kWednesday);
    ASSERT_EQ(importBackendSettings(*backend), "");
    AppOptions options;
    options.today = AppOptions::Day{kWednesday.year, kWednesday.month, kWednesday.day};
    options.secondsIntoToday = 16 * 3600;
    KolvaetApp app(options);
    app.start();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
    const auto agenda = openAgenda(app);
    ASSERT_TRUE(agenda) << "\"Mi Agenda\" did not open";
    auto* view = viewShowing<activityqt::WeekCalendarWidget>(app, agenda);
    ASSERT_TRUE(view);
    testing::settle();
    auto* title = view->findChild<QLabel*>(QStringLiteral("weekTitle"));
    ASSERT_TRUE(title);

    // Where the tap beside the popover lands: the grid where no block lies, the week's title, the list of visits to
    // plan.
    enum class Beside { grid, title, list };
    for (const Beside place : {Beside::grid, Beside::title, Beside::list}) {
        SCOPED_TRACE(static_cast<int>(place));
        ASSERT_FALSE(agenda->blocks().empty()) << "the week shows no visit";
        const AgendaBlock block = agenda->blocks().front();
        const QRect frame(static_cast<int>(block.frame.x()), static_cast<int>(block.frame.y()),
                          static_cast<int>(block.frame.width()), static_cast<int>(block.frame.height()));
        view->gridScroll()->ensureVisible(frame.center().x(), frame.center().y(), 0, frame.height() / 2);
        testing::settle();
        ASSERT_TRUE(onTop(app, view->grid(), frame.center()));
        QTest::mouseClick(view->grid(), Qt::LeftButton, {}, frame.center());
        ASSERT_TRUE(ui::qt::testing::processUntil(
            [&] { return view->actionsPopover() && view->actionsPopover()->isVisible(); }, 10))
            << "the visit's tap opened no popover";
        testing::settle();

        QWidget* target = nullptr;
        std::optional<QPoint> at;
        switch (place) {
            case Beside::grid: {
                // A point of the grid in view that no block and no popover covers.
                target = view->grid();
                const QRect shown = view->grid()->visibleRegion().boundingRect();
                for (int y = shown.top() + 10; !at && y < shown.bottom(); y += 20)
                    for (int x = shown.left() + 10; !at && x < shown.right(); x += 20) {
                        bool onBlock = false;
                        for (const AgendaBlock& b : agenda->blocks())
                            onBlock = onBlock || b.frame.insetBy(-10, -10).contains({double(x), double(y)});
                        if (!onBlock && onTop(app, view->grid(), {x, y}))
                            at = QPoint(x, y);
                    }
                break;
            }
            case Beside::title:
                target = title;
                at = title->rect().center();
                break;
            case Beside::list:
                target = view->sourceTable() ? view->sourceTable()->canvas() : nullptr;
                if (target)
                    at = QPoint(target->width() / 2, 10);
                break;
        }
        ASSERT_TRUE(target && at) << "nowhere to tap";
        ASSERT_TRUE(onTop(app, target, *at)) << "the popover covers the place beside it";
        QTest::mouseClick(target, Qt::LeftButton, {}, *at);
        ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !view->actionsPopover(); }, 5))
            << "the tap beside the popover left it open";
        testing::settle();

        const QString week = title->text();
        ASSERT_TRUE(click(app, view->nextButton()));
        EXPECT_TRUE(ui::qt::testing::processUntil(
            [&] { return title->text() != week && !agenda->building() && !agenda->busy(); }, 30))
            << "one tap on \">\" did not move the week from " << week.toStdString();
        testing::settle();
        ASSERT_TRUE(click(app, view->findChild<QPushButton*>(QStringLiteral("previousWeek"))));
        ASSERT_TRUE(ui::qt::testing::processUntil(
            [&] { return title->text() == week && !agenda->building() && !agenda->busy(); }, 30));
        testing::settle();
    }
}

}  // namespace
}  // namespace left_fields_end_to_end
}  // namespace app
