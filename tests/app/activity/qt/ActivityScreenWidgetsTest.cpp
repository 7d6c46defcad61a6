// The activity screens' own widgets offscreen: the detail's header buttons that open the objectives form, the
// form's category tables on their grid taking selections and writing on close, the next visit's date picker, the
// root menu's buttons beside the detail, the objective selector's two columns and the wizard's date picker.
// Grabs go under the build folder for people to look at.
#include <gtest/gtest.h>

#include <QtCore/QDate>
#include <QtCore/QRect>
#include <QtCore/QTime>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/activity/ActivityTestDates.h"
#include "app/activity/CreationTestRows.h"
#include "app/activity/DetailTestRows.h"
#include "app/activity/PickerTestRows.h"
#include "app/activity/XoActionPicker.h"
#include "app/activity/XoActivityDetail.h"
#include "app/activity/XoActivityForm.h"
#include "app/activity/XoActivityRoot.h"
#include "app/activity/XoCreacionActividad.h"
#include "app/activity/XoObjectiveSelector.h"
#include "app/activity/qt/ActivityDetailViews.h"
#include "app/activity/qt/ActivityFormViews.h"
#include "app/pdv/qt/SegmentationViews.h"
#include "app/resources/AppImages.h"
#include "app/shell/ShellFixture.h"
#include "app/shell/WebScreens.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/DateTimePicker.h"
#include "platform/ui/qt/ImageCatalogue.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtNavigator.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/textfit/TextFit.h"

namespace app {
namespace {

// Fixture for the widget tests: a real window with its navigator, a clock that stands still and a
// store held in memory. A test fills the store, has the navigator show a screen, clicks the
// widgets and lets the main loop run, then compares the widgets with the screen object behind them
// and with what reached the store. The shared application context points into this fixture's
// members, so they have to live as long as the screens are in use.
class ActivityScreenWidgetsTest : public testing::ShellTest {
  protected:
    // GoogleTest runs this once, before the first test of the suite. The application object comes
    // first, because Qt allows no widget without one. The registrations come before any screen is
    // shown, as the tests cast what the navigator returns for a screen to the concrete widget
    // classes.
    static void SetUpTestSuite() {
        ui::qt::testing::ensureTestApplication();
        activityqt::registerActivityScreenViews();
        registerAppImages();
        pdvqt::registerSegmentationViews();  // the shell's date picker
    }
    // The base fixture goes first and the build variant is installed before any screen is made, so
    // the screens see the "ZOLT" company mode and the "GC" role from the start. The context takes
    // plain pointers to the clock, the navigator and the alerts; the fixture keeps the ownership.
    // The bridge exists before the window and outlives it.
    void SetUp() override {
        ShellTest::SetUp();
        BuildVariant variant = BuildVariant::ofThisBuild();
        variant.companyMode = u"ZOLT";
        variant.userRole = u"GC";
        install(variant);
        AppContext& c = AppContext::current();
        c.timeZone = zone_;
        c.clock = &clock_;
        bridge_ = std::make_unique<ui::qt::MainLoopBridge>();
        window_ = std::make_unique<ui::qt::AppWindow>();
        c.navigator = &window_->navigator();
        c.alerts = &window_->alerts();
        window_->show();
        store_.partners[u"0000100001"] = u"Bar Sol";
    }
    // Takes things down in the reverse order of SetUp. The window goes first, then the loop runs
    // for 10 ms with the bridge still there, so that work queued by the closing can run out before
    // the bridge and the base fixture go.
    void TearDown() override {
        window_.reset();
        ui::qt::testing::processFor(0.01);
        bridge_.reset();
        ShellTest::TearDown();
    }
    ui::qt::QtNavigator& nav() { return window_->navigator(); }
    // Clicks a row of a table, scrolled into view first.
    void clickRow(ui::qt::TableWidget* table, ui::IndexPath path) {
        // The rectangle and the click share the canvas's coordinates, and the click lands on the
        // centre of the row. A path without a row fails here, but an ASSERT in a helper leaves
        // only the helper: the calling test goes on to its next line. The 50 ms afterwards let the
        // tap's effects arrive.
        const auto rect = table->rectFor(path);
        ASSERT_TRUE(rect.has_value()) << path.section << "/" << path.row;
        QTest::mouseClick(table->canvas(), Qt::LeftButton, {}, rect->center().toPoint());
        ui::qt::testing::processFor(0.05);
    }
    // Clicks the middle of the button. A null button is reported as a failure instead of being
    // handed to QTest.
    void click(QPushButton* b) {
        ASSERT_TRUE(b);
        QTest::mouseClick(b, Qt::LeftButton);
        ui::qt::testing::processFor(0.05);
    }
    // Puts the activity into the store before the detail is built, so that the detail finds its
    // row by id. The map is keyed by id, so a second call with "A1" replaces the earlier row,
    // which lets a test show several variants in turn. The 0.4 seconds give the split view time to
    // settle before a test measures or clicks it.
    std::shared_ptr<XoActivityDetail> showDetail(const DetailActivity& a) {
        store_.openRows[a.id] = a;
        auto d = std::make_shared<XoActivityDetail>(DetailRequest{a.id, false, std::nullopt, 1}, store_);
        nav().showSplitView(nullptr, d);
        ui::qt::testing::processFor(0.4);
        return d;
    }
    // The modal presented last, or null when none is open; the tests also use the null to check
    // that a form has closed.
    std::shared_ptr<ui::Screen> topModal() {
        const auto m = nav().modals();
        return m.empty() ? nullptr : m.back();
    }

    testing::RowsDetailStore store_;
    // Declared before the clock, whose initial value is computed with this zone: members are
    // initialised in the order of their declaration.
    platform::TimeZone zone_ = testdates::zoneWithOffset(1);
    // The clock stands at 10:32 local time on 15 March 2016. Tests further down count on this
    // moment, both as the date a picker starts with and as the earliest day it offers, so changing
    // it changes their expected texts.
    platform::ManualClock clock_{testdates::local(zone_, 2016, 3, 15, 10, 32)};
    std::unique_ptr<ui::qt::MainLoopBridge> bridge_;
    std::unique_ptr<ui::qt::AppWindow> window_;
};

// Nine objectives of one category, "Rotación 1" to "Rotación 9".
std::vector<DetailCustomizing> nineActivityObjectivesOfOneCategory() {
    std::vector<DetailCustomizing> rows;
    for (int i = 1; i <= 9; ++i) {
        // Builds the digit by adding to the character '0', which works for one digit only: 9 gives
        // "9", while 10 would give ":". More than nine objectives would need another way to write
        // the number.
        const std::u16string n = std::u16string(1, static_cast<char16_t>(u'0' + i));
        rows.push_back({u"O" + n, u"ZO100010", u"Rotación " + n, u"VENTA"});
    }
    return rows;
}

// Follows one objective from the tap to the store: header button, modal form, choice in a category
// table, "Aceptar", writing, end of the overlay. The customizing is set before the detail is
// shown, since it decides which of the two header buttons appear.
TEST_F(ActivityScreenWidgetsTest, TheHeaderButtonOpensTheFormWhoseTablesSelectAndWriteOnClose) {
    store_.objCusto = nineActivityObjectivesOfOneCategory();
    auto detail = showDetail(testing::visit(u"A1", u"ZP10"));
    auto* view = dynamic_cast<activityqt::ActivityDetailWidget*>(nav().viewFor(detail));
    ASSERT_TRUE(view);
    // Objectives customizing only: the objectives header has its button, the results header none.
    ASSERT_TRUE(view->objectivesButton()->isVisible());
    EXPECT_EQ(view->objectivesButton()->text(), QStringLiteral("Seleccionar Objetivos"));
    EXPECT_FALSE(view->resultsButton()->isVisible());
    EXPECT_EQ(view->objectivesButton()->size(), QSize(180, 36));
    view->grab().save(QStringLiteral("activity-detail-buttons.png"));

    click(view->objectivesButton());
    auto form = std::dynamic_pointer_cast<XoActivityForm>(topModal());
    ASSERT_TRUE(form) << "the objectives form is presented";
    ui::qt::testing::processFor(0.4);
    auto* formView = dynamic_cast<activityqt::ActivityFormWidget*>(nav().viewFor(form));
    ASSERT_TRUE(formView);
    EXPECT_EQ(formView->titleBar()->titleLabel()->text(), QStringLiteral("Objetivos"));
    ASSERT_EQ(formView->tables().size(), 1u);
    // One category in the first company mode for a representative: the grid's first place, 351 high.
    EXPECT_EQ(formView->tables()[0]->geometry(), QRect(20, 70, 300, 351));
    EXPECT_FALSE(formView->resultList()) << "no result list in objectives mode";

    clickRow(formView->tables()[0], {0, 0});
    clickRow(formView->tables()[0], {0, 2});
    clickRow(formView->tables()[0], {0, 2});  // chosen, then not
    // Row 0 was tapped once and row 2 twice. A tap in objectives mode switches the choice over, so
    // only "O1" is left to be written when the form closes.
    EXPECT_TRUE(form->isChosen(0, 0));
    EXPECT_FALSE(form->isChosen(0, 2));
    formView->grab().save(QStringLiteral("activity-form-objectives.png"));

    // "Aceptar": closes, and the form writes behind the detail's progress overlay, which goes once it has written.
    {
        // The test holds the gate that the store's write has to pass, so the writing stays pending
        // for as long as this block lasts. That gives time to see the overlay and its texts while
        // the count of writes is still 0. The block must end before the wait for the write below,
        // or that wait would run into its ten seconds.
        std::unique_lock<std::mutex> held(store_.writeGate);
        click(formView->titleBar()->button());
        ASSERT_TRUE(ui::qt::testing::processUntil([&] { return view->writingOverlay()->isVisible(); }, 10.0));
        EXPECT_EQ(view->writingLabel()->text(), QStringLiteral("Espere un momento"));
        EXPECT_EQ(view->writingDetail()->text(), QStringLiteral("Insertando información en la base de datos"));
        view->grab().save(QStringLiteral("activity-detail-writing.png"));
        EXPECT_EQ(store_.writes, 0);
    }
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return store_.writes == 1; }, 10.0));
    // Waited for separately from the write: the store can count the write a moment before the main
    // loop has taken the overlay away.
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return !view->writingOverlay()->isVisible(); }, 10.0));
    ASSERT_EQ(store_.addedObjectives.size(), 1u) << "an objective added and removed again is not written";
    EXPECT_EQ(store_.addedObjectives[0].code, u"O1");
    EXPECT_EQ(topModal(), nullptr);
}

TEST_F(ActivityScreenWidgetsTest, TheResultsFormListsEachTapAndDeletesMarkedResults) {
    // The first two results share the category "VENTA" and the third has "SERVICIO", so the form
    // shows two tables. Row 0 of the first table is "R1" and row 0 of the second is "R3".
    store_.resCusto = {{u"R1", u"ZR100010", u"Pedido", u"VENTA"},
                       {u"R2", u"ZR100010", u"Cartelería", u"VENTA"},
                       {u"R3", u"ZR200010", u"Formación", u"SERVICIO"}};
    auto detail = showDetail(testing::visit(u"A1", u"ZP10"));
    auto* view = dynamic_cast<activityqt::ActivityDetailWidget*>(nav().viewFor(detail));
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->resultsButton()->isVisible());
    EXPECT_FALSE(view->objectivesButton()->isVisible());
    click(view->resultsButton());
    auto form = std::dynamic_pointer_cast<XoActivityForm>(topModal());
    ASSERT_TRUE(form);
    ui::qt::testing::processFor(0.4);
    auto* formView = dynamic_cast<activityqt::ActivityFormWidget*>(nav().viewFor(form));
    ASSERT_TRUE(formView);
    ASSERT_EQ(formView->tables().size(), 2u);
    EXPECT_EQ(formView->tables()[1]->geometry().topLeft(), QPoint(340, 70)) << "the second column";
    EXPECT_EQ(formView->tables()[0]->headerTitles(), std::vector<std::u16string>{u"Venta"}) << "capitalised";
    ASSERT_TRUE(formView->resultList());
    EXPECT_EQ(formView->resultList()->geometry(), QRect(670, 100, 310, 600));
    EXPECT_EQ(formView->resultList()->rowCount(), 1) << "\"Sin resultados\"";

    clickRow(formView->tables()[0], {0, 0});
    clickRow(formView->tables()[0], {0, 0});  // the same result twice: two results
    clickRow(formView->tables()[1], {0, 0});
    // Results add up where objectives switch over: two taps on "R1" and one on "R3" make three
    // entries. The list now has three rows and not four, as the row that stood for the empty list
    // has gone.
    ASSERT_EQ(form->container()->selectedResults().size(), 3u);
    EXPECT_EQ(formView->resultList()->rowCount(), 3);
    // Outside the delete mode the list takes no tap: a press on a result lights nothing up.
    {
        auto* list = formView->resultList();
        const auto row = list->rectFor({0, 0});
        ASSERT_TRUE(row);
        // The canvas is drawn once before the press and once while the button is down, and the two
        // pictures must be equal pixel for pixel. The release follows the second picture, so that
        // the mouse button is not still down when the next clicks come.
        const QImage before = list->canvas()->grab().toImage();
        QTest::mousePress(list->canvas(), Qt::LeftButton, {}, row->center().toPoint());
        ui::qt::testing::processFor(0.05);
        const QImage pressed = list->canvas()->grab().toImage();
        QTest::mouseRelease(list->canvas(), Qt::LeftButton, {}, row->center().toPoint());
        EXPECT_TRUE(pressed == before) << "a result lights up under a press that does nothing";
        EXPECT_TRUE(form->container()->marks().empty());
    }

    // "Eliminar" marks, a tap in the list marks a row, "Borrar Selección" asks, "Aceptar" deletes.
    EXPECT_EQ(formView->deleteButton()->text(), QStringLiteral("Eliminar"));
    EXPECT_FALSE(formView->cancelButton()->isVisible());
    click(formView->deleteButton());
    EXPECT_EQ(formView->deleteButton()->text(), QStringLiteral("Borrar Selección"));
    EXPECT_TRUE(formView->cancelButton()->isVisible());
    clickRow(formView->resultList(), {0, 2});
    EXPECT_EQ(form->container()->marks().size(), 1u);
    formView->grab().save(QStringLiteral("activity-form-results.png"));
    // Cancelling leaves the delete mode and drops the mark without deleting anything. That is why
    // all three results are still expected in the store at the end of the test.
    click(formView->cancelButton());
    EXPECT_EQ(formView->deleteButton()->text(), QStringLiteral("Eliminar"));
    EXPECT_TRUE(form->container()->marks().empty());

    click(formView->titleBar()->button());
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return store_.writes == 1; }, 10.0));
    ASSERT_EQ(store_.addedResults.size(), 3u);
    // The counter tells equal results of one activity apart. "R1" was tapped twice, so its first
    // entry carries "0" and its second "1".
    EXPECT_EQ(store_.addedResults[0].counter, u"0");
    EXPECT_EQ(store_.addedResults[1].counter, u"1");
}

// Covers the three ways a tap on a result can go: a result that needs no action is listed at once,
// one that needs an action is listed after a choice in the popover, and one whose popover is
// dismissed is listed without an action. The write at the end checks the last two.
TEST_F(ActivityScreenWidgetsTest, AResultThatNamesAnActionIsCompletedInThePickerBesideItsRow) {
    store_.resCusto = {{u"R1", u"ZR100010", u"Pedido", u"VENTA"},
                       {u"0020", u"ZR400020", u"Asignar acción", u"ACTIVACION"}};
    store_.linked = {{u"ACC2", u"Nevera de barril"}};
    testing::RowsPickerStore actions;
    actions.actionRows = {{u"ACC1", u"Cartelería verano", std::nullopt, testdates::local(zone_, 2016, 6, 30, 12, 0)},
                          {u"ACC2", u"Nevera de barril", std::nullopt, std::nullopt}};
    actions.quotas[u"ACC1"] = {u"ACC1", u"JGARCIA", 5, 3, 1};
    actions.quotas[u"ACC2"] = {u"ACC2", u"JGARCIA", 5, 1, 1};
    auto detail = showDetail(testing::visit(u"A1", u"ZP10"));
    // Set before the results button is clicked, because the picker opened from the form lists the
    // actions of this store.
    detail->setActionPickerStore(actions);
    auto* view = dynamic_cast<activityqt::ActivityDetailWidget*>(nav().viewFor(detail));
    ASSERT_TRUE(view);
    click(view->resultsButton());
    auto form = std::dynamic_pointer_cast<XoActivityForm>(topModal());
    ASSERT_TRUE(form);
    ui::qt::testing::processFor(0.4);
    auto* formView = dynamic_cast<activityqt::ActivityFormWidget*>(nav().viewFor(form));
    ASSERT_TRUE(formView);
    ASSERT_EQ(formView->tables().size(), 2u);

    // The counterpart first: this tap adds "Pedido" as row 0 of the result list and opens no
    // popover, so the popover seen after the next tap must come from the second table.
    clickRow(formView->tables()[0], {0, 0});
    EXPECT_EQ(nav().popover(), nullptr) << "\"Pedido\" names no action";
    clickRow(formView->tables()[1], {0, 0});
    const auto picker = form->contenedorActivaciones();
    ASSERT_TRUE(picker);
    ASSERT_EQ(nav().popover(), picker);
    ui::qt::testing::processFor(0.4);
    auto* list = dynamic_cast<ui::qt::TableWidget*>(nav().viewFor(picker));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->rowCount(), 2);
    const QWidget* table = formView->tables()[1];
    const QWidget* frame = nav().popoverFrame();
    ASSERT_TRUE(frame);
    // The popover's frame and the table have different parents, so their own coordinates can't be
    // compared. Both points are turned into global ones: the frame's left edge has to lie at or
    // beyond the table's right edge.
    EXPECT_GE(frame->mapToGlobal(QPoint(0, 0)).x(), table->mapToGlobal(QPoint(table->width(), 0)).x())
        << "beside the tapped table, on its right";
    window_->grab().save(QStringLiteral("activity-form-picker.png"));

    // Choosing closes the popover and adds the result. It becomes row 1, after "Pedido", with the
    // result's name as first text and the chosen action's name as second.
    clickRow(list, {0, 1});  // "Nevera de barril"
    EXPECT_EQ(nav().popover(), nullptr);
    ASSERT_EQ(formView->resultList()->rowCount(), 2);
    EXPECT_EQ(form->container()->cell({0, 1}).texts,
              (std::vector<std::u16string>{u"Asignar acción", u"Nevera de barril"}));
    EXPECT_EQ(form->proposals()->controlCupo().asignado(u"ACC2"), 1);

    // Dismissed with a tap beside it: the result is listed without an action.
    clickRow(formView->tables()[1], {0, 0});
    ASSERT_TRUE(nav().popoverLayer());
    // A point near the corner of the layer, outside the popover's frame, so the click counts as a
    // tap beside the popover and dismisses it.
    QTest::mouseClick(nav().popoverLayer(), Qt::LeftButton, {}, QPoint(5, 5));
    ui::qt::testing::processFor(0.05);
    EXPECT_EQ(nav().popover(), nullptr);
    ASSERT_EQ(formView->resultList()->rowCount(), 3);

    click(formView->titleBar()->button());
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return store_.writes == 1; }, 10.0));
    ASSERT_EQ(store_.addedResults.size(), 3u);
    // The entries arrive in the order of the taps. Entry 0 is "Pedido", entry 1 carries the chosen
    // action "ACC2" with the type "1", and entry 2 is the dismissed one, which has no action id.
    // Entry 2 repeats the code of entry 1, hence its counter "1".
    EXPECT_EQ(store_.addedResults[1].objType, std::optional<std::u16string>(u"1"));
    EXPECT_EQ(store_.addedResults[1].objId, std::optional<std::u16string>(u"ACC2"));
    EXPECT_EQ(store_.addedResults[2].objId, std::nullopt);
    EXPECT_EQ(store_.addedResults[2].counter, u"1");
}

// The picker beside a result's row: its first row holds the first choice, and every text of its rows shows whole.
TEST_F(ActivityScreenWidgetsTest, ThePickersFirstRowHoldsAChoiceAndItsTextsFit) {
    // With a single category here, the result that needs an action is in the form's first table,
    // and one tap on its only row opens the picker.
    store_.resCusto = {{u"0020", u"ZR400020", u"Asignar acción", u"ACTIVACION"}};
    testing::RowsPickerStore actions;
    actions.actionRows = {{u"ACC1", u"Cartelería verano", std::nullopt, testdates::local(zone_, 2016, 6, 30, 12, 0)},
                          {u"ACC2", u"Nevera de barril", std::nullopt, std::nullopt}};
    actions.quotas[u"ACC1"] = {u"ACC1", u"JGARCIA", 5, 3, 1};
    actions.quotas[u"ACC2"] = {u"ACC2", u"JGARCIA", 5, 1, 1};
    auto detail = showDetail(testing::visit(u"A1", u"ZP10"));
    detail->setActionPickerStore(actions);
    auto* view = dynamic_cast<activityqt::ActivityDetailWidget*>(nav().viewFor(detail));
    ASSERT_TRUE(view);
    click(view->resultsButton());
    auto form = std::dynamic_pointer_cast<XoActivityForm>(topModal());
    ASSERT_TRUE(form);
    ui::qt::testing::processFor(0.4);
    auto* formView = dynamic_cast<activityqt::ActivityFormWidget*>(nav().viewFor(form));
    ASSERT_TRUE(formView);
    ASSERT_FALSE(formView->tables().empty());
    clickRow(formView->tables()[0], {0, 0});
    const auto picker = form->contenedorActivaciones();
    ASSERT_TRUE(picker);
    ASSERT_EQ(nav().popover(), picker);
    ui::qt::testing::processFor(0.4);
    auto* list = dynamic_cast<ui::qt::TableWidget*>(nav().viewFor(picker));
    ASSERT_TRUE(list);
    ASSERT_TRUE(nav().popoverFrame());
    const auto firstRow = list->rectFor({0, 0});
    ASSERT_TRUE(firstRow.has_value());
    // Moves the row's rectangle from the canvas's coordinates into those of the popover's frame,
    // which mapTo can do because the canvas lies inside that frame. The rectangle has fractions;
    // toAlignedRect rounds it outwards so that no part of the row is cut off.
    const QRect first = firstRow->toAlignedRect().translated(list->canvas()->mapTo(nav().popoverFrame(), QPoint()));
    const QRect frame(QPoint(), nav().popoverFrame()->size());
    EXPECT_TRUE(frame.contains(first.center())) << "the first row lies in the popover";
    // Looks for the text as it is drawn and asks that the middle of its ink falls within the first
    // row. The text turning up elsewhere in the popover would not be enough, nor would a first row
    // that holds something else.
    bool choice = false;
    for (const auto& t : testsupport::textfit::shownTexts(nav().popoverFrame()))
        choice = choice || (t.text == QStringLiteral("Cartelería verano") && first.contains(t.ink.center()));
    EXPECT_TRUE(choice) << "the first row shows \"Cartelería verano\"";
    QStringList unfit;
    // Each entry describes a text that does not fit its place. They are gathered and joined so
    // that a failure names all of them at once.
    for (const auto& m : testsupport::textfit::misfits(nav().popoverFrame(), QStringLiteral("XoContenedorAcciones")))
        unfit << m;
    EXPECT_TRUE(unfit.isEmpty()) << unfit.join(u'\n').toStdString();
    window_->grab().save(QStringLiteral("activity-form-picker-first-row.png"));
}

// "Acciones" shows on the results' header, at its left over its picture, while the activity may change and one of
// its results is a commercial action's ("0070", "0080" or "0090" of "ZR400020"); its click opens the back end's
// actions page (request type 4) over the detail.
TEST_F(ActivityScreenWidgetsTest, TheActionsButtonShowsForAnActionsResultAndOpensTheActionsPage) {
    struct Case {
        const char16_t* code;
        const char16_t* group;
        const char16_t* status;
        bool shown;
    };
    // Three rows that show the button, one for each code, then three that don't. Each of the
    // latter differs from the first row in one field only: the group, the code or the status. A
    // failure thus points at the condition that broke.
    const Case cases[] = {{u"0070", u"ZR400020", u"E0002", true},  {u"0080", u"ZR400020", u"E0002", true},
                          {u"0090", u"ZR400020", u"E0002", true},  {u"0070", u"ZR100010", u"E0002", false},
                          {u"0100", u"ZR400020", u"E0002", false}, {u"0070", u"ZR400020", u"E0003", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::u8(std::u16string(c.code) + u" " + c.group + u" " + c.status));
        auto a = testing::visit(u"A1", u"ZP10");
        a.status = std::u16string(c.status);
        // The case's result comes second, after an ordinary one, so the button must depend on all
        // the results and not just on the first.
        a.results = {{u"0010", u"ZR100010", std::nullopt, std::nullopt, false},
                     {c.code, c.group, std::nullopt, std::nullopt, false}};
        auto detail = showDetail(a);
        auto* view = dynamic_cast<activityqt::ActivityDetailWidget*>(nav().viewFor(detail));
        ASSERT_TRUE(view);
        ASSERT_EQ(view->actionsButton()->isVisible(), c.shown);
        if (!c.shown)
            continue;
        EXPECT_EQ(view->actionsButton()->text(), QStringLiteral("Acciones"));
        EXPECT_EQ(view->actionsButton()->size(), QSize(180, 33));
        // The button's corner goes through global coordinates into those of the canvas, as the
        // position on the header is what counts and not the one within the button's parent.
        const auto header = view->table()->canvas()->mapFromGlobal(view->actionsButton()->mapToGlobal(QPoint(0, 0)));
        EXPECT_EQ(header.x(), 47);
        click(view->actionsButton());
        auto page = std::dynamic_pointer_cast<XoContenedorWeb>(topModal());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->tipoAplicacion, 4);
        // The page is closed before the next case, which would otherwise find it still on top of
        // its own detail. The wait lets the closing finish.
        nav().dismiss(page);
        ui::qt::testing::processFor(0.4);
    }
}

TEST_F(ActivityScreenWidgetsTest, TheNextVisitRowOpensTheDateAndTimePicker) {
    auto detail = showDetail(testing::visit(u"A1", u"ZP10"));
    auto* view = dynamic_cast<activityqt::ActivityDetailWidget*>(nav().viewFor(detail));
    ASSERT_TRUE(view);
    const auto row = view->table()->rectFor({3, 0});
    ASSERT_TRUE(row);
    // The next visit is the fourth section and may lie below the visible part. It is scrolled into
    // view first and the click follows once the scrolling has been carried out.
    view->table()->scrollArea()->ensureVisible(static_cast<int>(row->center().x()),
                                               static_cast<int>(row->center().y()));
    ui::qt::testing::processFor(0.1);
    clickRow(view->table(), {3, 0});
    ASSERT_TRUE(detail->picker());
    EXPECT_EQ(nav().popover(), detail->picker());
    EXPECT_DOUBLE_EQ(nav().popoverSize().width, 320);
    EXPECT_DOUBLE_EQ(nav().popoverSize().height, 250);
    ui::qt::testing::processFor(0.4);
    auto* picker = dynamic_cast<pdvqt::XoPickerViewWidget*>(nav().viewFor(detail->picker()));
    ASSERT_TRUE(picker);
    ASSERT_TRUE(picker->time()->isVisible()) << "date and time";
    // Opened without a date: the picker starts at now and tells the detail at once.
    EXPECT_EQ(detail->nextVisitText(), u"15/03/2016 a las 10:32");

    // Date and time are set one after the other and the detail's text follows without any
    // confirmation. Both parts end up in one value: the 22nd from the calendar and 09:15 from the
    // time field.
    picker->calendar()->setSelectedDate(QDate(2016, 3, 22));
    picker->time()->setTime(QTime(9, 15));
    ui::qt::testing::processFor(0.05);
    EXPECT_EQ(detail->nextVisitText(), u"22/03/2016 a las 09:15");
    window_->grab().save(QStringLiteral("activity-detail-picker.png"));
}

// One activity and the menu expected for it. The list of buttons has an entry for each row of the
// menu; an entry without a value is a row that shows no button, so the position of a text in the
// list is also its row number.
struct ActivityRootCase {
    const char* name;
    bool closed;
    const char16_t* rol;
    const char16_t* number;
    std::vector<std::optional<std::u16string>> buttons;  // by row
};

TEST_F(ActivityScreenWidgetsTest, TheRootMenuShowsItsButtonsBesideTheDetail) {
    const std::vector<ActivityRootCase> cases = {
        {"open, point of sale",
         false,
         u"ZCRPDV",
         u"0000100001",
         {u"Detalle del PdV", u"Salir", std::nullopt, std::nullopt, u"Finalizar"}},
        {"open, no partner", false, u"", u"", {u"Salir", std::nullopt, std::nullopt, std::nullopt, u"Finalizar"}},
        {"closed, distributor", true, u"ZKZDIS", u"0000700001", {u"Detalle del Distribuidor", u"Salir"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = testing::visit(u"A1", u"ZP10");
        a.closed = c.closed;
        a.bpRol = std::u16string(c.rol);
        a.bpNumber = std::u16string(c.number);
        // The cases all use the id "A1", and the last one moves it from the open activities to the
        // closed ones. Emptying both maps keeps a row of an earlier case from being found. The
        // closed flag in the request has to match the map the row was put in.
        store_.openRows.clear();
        store_.closedRows.clear();
        (c.closed ? store_.closedRows : store_.openRows)[a.id] = a;
        auto detail = std::make_shared<XoActivityDetail>(DetailRequest{a.id, c.closed, std::nullopt, 1}, store_);
        auto root = std::make_shared<XoActivityRoot>(detail, nullptr);
        int finished = 0;
        // Stands in for the real closing of the activity: it counts its calls and checks that it
        // is given the very detail the menu was made for.
        root->setFinalizer([&](XoActivityDetail& d) {
            EXPECT_EQ(&d, detail.get());
            ++finished;
        });
        // As the shell shows them: the detail first, then its menu beside it.
        nav().showSplitView(nullptr, detail);
        nav().push(ui::Pane::master, root, false);
        ui::qt::testing::processFor(0.4);
        auto* view = dynamic_cast<activityqt::ActivityRootWidget*>(nav().viewFor(root));
        ASSERT_TRUE(view);
        ASSERT_EQ(view->table()->rowCount(), static_cast<int>(c.buttons.size()));
        for (std::size_t i = 0; i < c.buttons.size(); ++i) {
            QPushButton* b = view->button(static_cast<int>(i));
            // The menu may have no button at all for such a row or a hidden one; both count as a
            // row without a button.
            if (!c.buttons[i]) {
                EXPECT_FALSE(b && b->isVisible()) << "row " << i;
                continue;
            }
            ASSERT_TRUE(b) << "row " << i;
            EXPECT_TRUE(b->isVisible()) << "row " << i;
            EXPECT_EQ(b->text(), QString::fromStdU16String(*c.buttons[i])) << "row " << i;
            EXPECT_EQ(b->size(), QSize(290, 40));
        }
        // The two open cases have five rows with "Finalizar" in the last one; the closed case has
        // two rows and skips this part. The button is 40 high and starts 5 below the top of its
        // row.
        if (c.buttons.size() == 5) {
            EXPECT_EQ(view->button(4)->geometry().y(), view->table()->rectFor({0, 4})->y() + 5);
            click(view->button(4));
            EXPECT_EQ(finished, 1) << "\"Finalizar\" hands the detail to the closing";
        }
        // The distance of the case from the start of the vector is its index, so the pictures end
        // in 0, 1 and 2. This needs the loop variable to be a reference; a copy would have an
        // unrelated address.
        view->grab().save(QStringLiteral("activity-root-%1.png").arg(&c - cases.data()));
    }
}

// The detail pane's "Atrás" from a visit back to the page under it takes the visit's menu off the menu pane too.
TEST_F(ActivityScreenWidgetsTest, TheDetailPanesBackFromAVisitTakesItsMenuAlong) {
    struct Page : ui::Screen {
        std::u16string className() const override { return u"TestPage"; }
        std::u16string title() const override { return {}; }  // as the front page: the back button reads "Atrás"
    };
    auto a = testing::visit(u"A1", u"ZP10");
    a.bpRol = std::u16string(u"ZCRPDV");
    a.bpNumber = std::u16string(u"0000100001");
    store_.openRows[a.id] = a;
    auto menu = std::make_shared<Page>();
    auto front = std::make_shared<Page>();
    // The front page and its menu form the bottom of the two panes. The visit is then pushed over
    // the front page and its own menu over the other one, so both panes have something to go back
    // to.
    nav().showSplitView(menu, front);
    auto detail = std::make_shared<XoActivityDetail>(DetailRequest{a.id, false, std::nullopt, 1}, store_);
    auto root = std::make_shared<XoActivityRoot>(detail, nullptr);
    nav().push(ui::Pane::detail, detail, false);
    nav().push(ui::Pane::master, root, false);
    ui::qt::testing::processFor(0.4);
    QWidget* bar = nav().navigationBar(ui::Pane::detail);
    ASSERT_TRUE(bar);
    QPushButton* back = nullptr;
    // The button is found by its accessible name. isVisibleTo asks whether it would show within
    // the bar, which leaves out a hidden button of the same name.
    for (auto* b : bar->findChildren<QPushButton*>())
        if (b->accessibleName() == QStringLiteral("Atrás") && b->isVisibleTo(bar))
            back = b;
    ASSERT_TRUE(back) << "the detail pane shows no \"Atrás\" over the visit";
    click(back);
    // The click acts on the detail pane, so the front page is awaited there first. Only then is
    // the menu pane checked, which has to follow without a click of its own.
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return nav().stack(ui::Pane::detail).back() == front; }));
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return nav().stack(ui::Pane::master).back() == menu; }, 10))
        << "the visit's menu stayed on the menu pane over the front page";
}

// What the wizard answers the selector: the chosen objectives.
class ChosenObjectivesForTest : public XoSeleccionObjetivo {
  public:
    // In the order of the taps. Adding does not look for duplicates: the same objective added
    // twice would be kept twice, and removing it would then drop both. Removing one that isn't
    // here changes nothing.
    std::vector<CreationObjective> chosen;
    void addObjetivo(const CreationObjective& o) override { chosen.push_back(o); }
    void removeObjetivo(const CreationObjective& o) override {
        std::erase_if(chosen, [&](const CreationObjective& c) { return c.sameAs(o); });
    }
    bool estaSeleccionado(const CreationObjective& o) const override {
        for (const auto& c : chosen)
            if (c.sameAs(o))
                return true;
        return false;
    }
};

TEST_F(ActivityScreenWidgetsTest, TheSelectorLaysItsCategoriesInTwoColumnsAndReportsEachTap) {
    testing::RowsCatalog catalog = testing::demoCatalog();
    // Two objectives of the category "IMAGEN", "A0" and "A1", then nine of "VENTA DIRECTA", "B0"
    // to "B8". The different counts make the two tables differ in height, which the geometry below
    // checks.
    for (int i = 0; i < 2; ++i)
        catalog.objectiveRows.push_back(
            {u"ZP10", u"A" + std::u16string(1, char16_t(u'0' + i)), u"ZO1", u"Objetivo de imagen", u"IMAGEN"});
    for (int i = 0; i < 9; ++i)
        catalog.objectiveRows.push_back(
            {u"ZP10", u"B" + std::u16string(1, char16_t(u'0' + i)), u"ZO2", u"Objetivo de venta", u"VENTA DIRECTA"});
    ChosenObjectivesForTest wizard;
    // Makes a new selector each time but gives it the same delegate. The choices live in the
    // delegate, so they outlast the first form and the second can show them.
    const auto open = [&] {
        auto selector = std::make_shared<XoObjectiveSelector>(u"ZP10", catalog);
        selector->setDelegate(&wizard);
        nav().present(selector, ui::Presentation::formSheet(selector->formSize(), ui::ModalTransition::crossDissolve));
        ui::qt::testing::processFor(0.4);
        return selector;
    };
    auto selector = open();
    auto* view = dynamic_cast<activityqt::ObjectiveSelectorWidget*>(nav().viewFor(selector));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->titleBar()->titleLabel()->text(), QStringLiteral("Selección de objetivos"));
    // The details' background of the first company mode, a picture of our own drawing.
    EXPECT_EQ(view->backgroundImage(), XoColorSelector::backgroundDetailColorImage().image);
    EXPECT_EQ(view->backgroundImage().name, u"newFondoZoltTEMP.png");
    EXPECT_FALSE(ui::qt::ImageCatalogue::isPlaceholder(view->backgroundImage()));
    EXPECT_EQ(view->panel()->geometry(), QRect(10, 60, 640, 330));
    ASSERT_EQ(view->tables().size(), 2u);
    // 2 and 9 objectives: 111 and 305 high, side by side at y 70.
    EXPECT_EQ(view->tables()[0]->geometry(), QRect(20, 70, 300, 111));
    EXPECT_EQ(view->tables()[1]->geometry(), QRect(340, 70, 300, 305));
    EXPECT_EQ(view->tables()[1]->headerTitles(), std::vector<std::u16string>{u"Venta Directa"});

    // The second row of the first table is "A1" and the first row of the second table is "B0". The
    // delegate must hear of them in this order.
    clickRow(view->tables()[0], {0, 1});
    clickRow(view->tables()[1], {0, 0});
    ASSERT_EQ(wizard.chosen.size(), 2u);
    EXPECT_EQ(wizard.chosen[0].code, u"A1");
    EXPECT_EQ(wizard.chosen[1].code, u"B0");
    view->grab().save(QStringLiteral("activity-objective-selector.png"));
    click(view->titleBar()->button());
    EXPECT_EQ(topModal(), nullptr) << "\"Aceptar\" closes the form";

    // Opened again: what was chosen shows chosen, and a tap on it takes it away.
    selector = open();
    // The new selector has its own view, so the pointer is fetched again; the earlier one belonged
    // to the form that was closed.
    view = dynamic_cast<activityqt::ObjectiveSelectorWidget*>(nav().viewFor(selector));
    ASSERT_TRUE(view);
    // The selector counts its categories as sections, so the first table's second row is section
    // 0, row 1 here. Each table, by contrast, numbers its own rows from section 0.
    EXPECT_TRUE(selector->cell({0, 1}).selected);
    clickRow(view->tables()[0], {0, 1});
    ASSERT_EQ(wizard.chosen.size(), 1u);
    EXPECT_EQ(wizard.chosen[0].code, u"B0");
}

// The wizard is opened for a given point of sale and so shows its fields without any clicks
// through type and partner. The test then follows the date from the row to the picker, and from
// there back into the wizard, once set by code and once typed.
TEST_F(ActivityScreenWidgetsTest, TheWizardsDateRowShowsThePickerUnderTheFields) {
    testing::RowsCatalog catalog = testing::demoCatalog();
    auto wizard = std::make_shared<XoCreacionActividad>(AppContext::current().variant, catalog, u"P1", u"P");
    nav().showPopover(wizard, {320, 140}, nullptr, ui::Rect(400, 300, 10, 10));
    ui::qt::testing::processFor(0.4);
    auto* view = dynamic_cast<activityqt::CreationWizardWidget*>(nav().viewFor(wizard));
    ASSERT_TRUE(view);
    ASSERT_TRUE(wizard->fieldTableShown());
    const auto& fields = wizard->camposOtrosDatos();
    // The row is looked up by its title, so the test holds when fields are added or change places.
    // Its distance from the first field is the row number within section 2.
    const auto date = std::find(fields.begin(), fields.end(), std::u16string(u"Fecha y Hora"));
    ASSERT_NE(date, fields.end());
    EXPECT_FALSE(view->pickerView());
    // Taken before the tap, since the popover is expected to grow by exactly 220 for the picker.
    // The wait below allows for the growth not being immediate.
    const double before = nav().popoverSize().height;

    clickRow(view->table(), {2, static_cast<int>(date - fields.begin())});
    ASSERT_TRUE(wizard->mostrandoTomaFechas());
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return nav().popoverSize().height == before + 220; }, 10.0));
    ui::qt::testing::processFor(0.6);
    auto* picker = dynamic_cast<pdvqt::XoPickerViewWidget*>(view->pickerView());
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_GE(picker->geometry().top(), view->table()->geometry().bottom()) << "under the field rows";
    EXPECT_EQ(picker->calendar()->selectedDate(), QDate(2016, 3, 15));
    EXPECT_EQ(picker->calendar()->minimumDate(), QDate(2016, 3, 15)) << "nothing before the picker was made";

    // Steps of five minutes.
    picker->calendar()->setSelectedDate(QDate(2016, 3, 16));
    // The minutes are brought down to the step of five below them: 09:17 becomes 09:15, in the
    // wizard as well as in the field.
    picker->time()->setTime(QTime(9, 17));
    ui::qt::testing::processFor(0.05);
    ASSERT_TRUE(wizard->planificacion());
    EXPECT_EQ(*wizard->planificacion(), testdates::local(zone_, 2016, 3, 16, 9, 15));
    EXPECT_EQ(picker->time()->text(), QStringLiteral("09:15"));

    // In Spanish, with the month shown over the days.
    auto* calendar = dynamic_cast<ui::qt::SpanishCalendar*>(picker->calendar());
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->monthTitle(), QStringLiteral("marzo 2016"));
    // Qt numbers the days of the week from 1 for Monday, so the short name expected here is the
    // Spanish one for Monday.
    EXPECT_EQ(calendar->locale().dayName(1, QLocale::ShortFormat), QStringLiteral("lun"));

    // Typed digits count once ended, and the field shows the five-minute step the wizard kept.
    picker->time()->setSelectedSection(QDateTimeEdit::HourSection);
    QTest::keyClicks(picker->time(), QStringLiteral("1043"));
    EXPECT_EQ(*wizard->planificacion(), testdates::local(zone_, 2016, 3, 16, 9, 15)) << "not digit by digit";
    EXPECT_EQ(picker->time()->text(), QStringLiteral("10:43"));
    // Return ends the typing. Until then the wizard still has 09:15 while the field shows 10:43;
    // now the value is taken over and goes down to 10:40. The nearest step would have been 10:45,
    // so this also shows that the minutes are cut and not rounded.
    QTest::keyClick(picker->time(), Qt::Key_Return);
    ASSERT_TRUE(wizard->planificacion());
    EXPECT_EQ(*wizard->planificacion(), testdates::local(zone_, 2016, 3, 16, 10, 40));
    EXPECT_EQ(picker->time()->text(), QStringLiteral("10:40"));
    view->grab().save(QStringLiteral("wizard-picker.png"));
}

}  // namespace
}  // namespace app
