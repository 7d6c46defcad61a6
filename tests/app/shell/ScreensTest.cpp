/*
 * Drives the shell's screens without a display: a test builds a screen, calls what the interface
 * would call, such as viewDidLoad, cell or tapRow, and reads back its state or what a recording
 * delegate received. Screens that need a place in the application go through the fixture's
 * navigator, whose stacks, popover and modals can be inspected. Fades are given time to run with
 * pump(), so checks before and after it see different states. The breadcrumb list of
 * XoSettingController is shared by all tests, so those that check it empty it first.
 */
#include <gtest/gtest.h>

#include "app/shell/BaseScreens.h"
#include "app/shell/Breadcrumb.h"
#include "app/shell/InitializingView.h"
#include "app/shell/Selectors.h"
#include "app/shell/ShellFixture.h"
#include "app/shell/Texts.h"
#include "app/shell/XoSettingController.h"
#include "app/shell/XoStatusConnect.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"

namespace app::testing {
namespace {

using ui::Pane;

class ScreensTest : public ShellTest {};

// Fills a pane in a test that needs some screen there and does not care which.
class BlankScreen final : public ui::Screen {
  public:
    std::u16string className() const override { return u"BlankScreen"; }
};

// Date picker -----------------------------------------------------------------------------------------------

struct DateRecorder : XoPickerViewDelegate {
    std::vector<platform::Date> dates;
    void changeDate(platform::Date d) override { dates.push_back(d); }
};

TEST_F(ScreensTest, DatePickerReportsNowAtOnceWithoutAnInitialDate) {
    platform::ManualClock clock;
    clock.setNow(platform::Date(800000000));
    AppContext::current().clock = &clock;
    DateRecorder recorder;
    XoPickerViewController picker;
    picker.setDelegate(&recorder);
    // The delegate has to be set before this call, since the first date is reported while the view
    // loads. With no initial date, that is the clock's present time, so the clock is set earlier
    // still.
    picker.viewDidLoad();
    ASSERT_EQ(recorder.dates.size(), 1u);
    EXPECT_EQ(recorder.dates[0].timeIntervalSinceReferenceDate(), 800000000);
    EXPECT_EQ(picker.pickerDate(), recorder.dates[0]);
    EXPECT_EQ(picker.pickerMode(), DatePickerMode::date);
    EXPECT_EQ(picker.minuteInterval(), 5);
    EXPECT_FALSE(picker.minimumDate());
    EXPECT_FALSE(picker.maximumDate());
    // A change made by the user reaches the delegate but does not alter dateSelected(), so whoever
    // needs the new date must keep the one reported.
    picker.dateChange(platform::Date(800000600));
    EXPECT_EQ(recorder.dates.size(), 2u);
    EXPECT_EQ(picker.dateSelected()->timeIntervalSinceReferenceDate(), 800000000);  // keeps the initial date
}

TEST_F(ScreensTest, DatePickerPassesBoundsAndMode) {
    DateRecorder recorder;
    // The arguments are the initial date, the minimum and the maximum, in that order: 100 lies
    // within 50 to 500.
    XoPickerViewController picker(platform::Date(100), platform::Date(50), platform::Date(500));
    picker.setDelegate(&recorder);
    // Mode 2 comes out as date and time; the picker of the test above, with no mode set, shows the
    // date alone.
    picker.setDatePickerMode(2);
    picker.viewDidLoad();
    EXPECT_EQ(recorder.dates.at(0).timeIntervalSinceReferenceDate(), 100);
    EXPECT_EQ(picker.minimumDate()->timeIntervalSinceReferenceDate(), 50);
    EXPECT_EQ(picker.maximumDate()->timeIntervalSinceReferenceDate(), 500);
    EXPECT_EQ(picker.pickerMode(), DatePickerMode::dateAndTime);
}

// Selectors ---------------------------------------------------------------------------------------------------

struct CustoRecorder : XoCustoSelectProtocol {
    std::vector<SegmentationValue> chosen;
    // Looks the value up with at(), so a choice reported without this key throws and fails the
    // test instead of recording an empty value.
    void customSelectedItem(const std::map<std::u16string, SegmentationValue>& c) override {
        chosen.push_back(c.at(u"kCustoObject"));
    }
};

TEST_F(ScreensTest, SegmentationValueOneOfImageLevelIsGreyAndSelectable) {
    const std::vector<SegmentationValue> items{
        {u"ZGC_SGNIVELIMG", u"1", u"Nivel 1"},
        {u"ZGC_SGNIVELIMG", u"2", u"Nivel 2"},
        {u"ZGC_TIPOESTAB", u"1", u"Bar"},
    };
    XoCustoSelect select(items);
    CustoRecorder recorder;
    select.setDelegate(&recorder);
    ASSERT_EQ(select.numberOfRows(0), 3);
    // Both the type and the value decide the grey: the second row has the same type with value 2
    // and the third has value 1 of another type, and each keeps the usual colour.
    EXPECT_EQ(select.cell({0, 0}).textColor, ui::Color::grey(2.0 / 3.0));
    EXPECT_EQ(select.cell({0, 1}).textColor, XoColorSelector::colorForText());
    EXPECT_EQ(select.cell({0, 2}).textColor, XoColorSelector::colorForText());
    EXPECT_EQ(select.cell({0, 2}).texts.at(0), u"Bar");
    // The grey is a matter of looks only: the row can still be chosen, and the delegate gets the
    // whole value.
    select.tapRow({0, 0});
    ASSERT_EQ(recorder.chosen.size(), 1u);
    EXPECT_EQ(recorder.chosen[0], items[0]);
}

// The two reports count differently: an addition carries the row tapped, whereas a removal carries
// a position in the list of selected records.
struct ObjRecorder : XoCustoObjSelectProtocol {
    std::vector<std::pair<std::u16string, ui::IndexPath>> added;
    std::vector<std::size_t> removed;
    void customObjSelectedItem(const std::u16string& d, ui::IndexPath p) override { added.emplace_back(d, p); }
    void removeItemSelectedAtPath(std::size_t position) override { removed.push_back(position); }
};

TEST_F(ScreensTest, ObjectiveListTicksAndUnticks) {
    const std::vector<ObjectiveRecord> all{{u"Venta", u"1"}, {u"Visibilidad", u"2"}, {u"Formación", u"3"}};
    auto source = [&] { return all; };
    // The selection starts as Visibilidad, Venta, Visibilidad, with a duplicate and in another
    // order than the rows, so that rows and positions cannot be confused.
    XoCustoObjSelect select({u"Venta", u"Visibilidad", u"Formación"}, {all[1], all[0], all[1]}, source);
    ObjRecorder recorder;
    select.setDelegate(&recorder);
    EXPECT_EQ(select.cell({0, 0}).accessory, ui::Accessory::checkmark);
    EXPECT_EQ(select.cell({0, 2}).accessory, ui::Accessory::none);

    select.tapRow({0, 1});  // ticked: the first matching record goes
    // Row 1 is Visibilidad, whose first record sits at position 0 of the selection. Only that one
    // goes, which leaves Venta and the second Visibilidad.
    EXPECT_EQ(recorder.removed, std::vector<std::size_t>{0});
    EXPECT_EQ(select.selected(), (std::vector<ObjectiveRecord>{all[0], all[1]}));
    select.tapRow({0, 2});  // unticked: its record is appended
    ASSERT_EQ(recorder.added.size(), 1u);
    EXPECT_EQ(recorder.added[0].first, u"Formación");
    EXPECT_EQ(recorder.added[0].second, (ui::IndexPath{0, 2}));
    // The row holds just a name; the full record, with its key 3, comes from the source the list
    // was given.
    EXPECT_EQ(select.selected().back(), all[2]);
    EXPECT_EQ(select.cell({0, 2}).accessory, ui::Accessory::checkmark);
}

TEST_F(ScreensTest, ObjectivePlaceholdersIgnoreTapsAndAListWithoutSelectionKeepsNone) {
    for (const char16_t* placeholder : {texts::kNoExistenObjetivos, texts::kSeleccioneTipoActividad}) {
        // The placeholder is an ordinary row of the list, so the screen has to recognise its text
        // to ignore the tap.
        XoCustoObjSelect select({placeholder}, {}, [] { return std::vector<ObjectiveRecord>{}; });
        ObjRecorder recorder;
        select.setDelegate(&recorder);
        select.tapRow({0, 0});
        EXPECT_TRUE(recorder.added.empty());
        EXPECT_EQ(select.cell({0, 0}).accessory, ui::Accessory::none);
    }
    // Built without a selection, the list still ticks the row and reports it, but selected() stays
    // empty. A caller of this form has to follow the choices through the delegate.
    XoCustoObjSelect bare({u"Venta"}, [] { return std::vector<ObjectiveRecord>{{u"Venta", u"1"}}; });
    ObjRecorder recorder;
    bare.setDelegate(&recorder);
    bare.tapRow({0, 0});
    EXPECT_EQ(recorder.added.size(), 1u);
    EXPECT_EQ(bare.cell({0, 0}).accessory, ui::Accessory::checkmark);
    EXPECT_TRUE(bare.selected().empty());
}

// Start screen --------------------------------------------------------------------------------------------------

TEST_F(ScreensTest, StartScreenProgressStopsAtOne) {
    auto view = std::make_shared<InitializingView>();
    EXPECT_EQ(view->statusText(), u"Iniciando ...");
    EXPECT_TRUE(view->indicatorAnimating());
    view->iniciarBarraProg();
    EXPECT_EQ(view->progress(), 1.0);
    view->resetProgressBar();
    // The last value is 1 after the reset, yet the steps that follow add up from 0: 0.1 + 0.2 +
    // 0.2 + 0.1 + 0.1 + 0.2 makes 0.9.
    EXPECT_EQ(view->lastValue(), 1.0);
    for (double step : {0.1, 0.2, 0.2, 0.1, 0.1, 0.2}) {
        view->updateProgressBar(step);
    }
    // Compared with a tolerance because sums of such decimal steps are not exact in a double.
    EXPECT_NEAR(*view->progress(), 0.9, 1e-9);
    // 0.9 + 0.2 would be 1.1, and the bar stops at 1.
    view->updateProgressBar(0.2);
    EXPECT_EQ(view->progress(), 1.0);
}

TEST_F(ScreensTest, StartScreenStates) {
    writeSettings(R"({"zyrusername": "jgarcia", "syncTemp_user": "jgarcia"})");
    auto view = std::make_shared<InitializingView>();
    // There is no progress at all until a bar exists, which is different from a progress of 0.
    EXPECT_FALSE(view->progress());
    view->setLoginSuccess();  // creates the missing bar first
    EXPECT_EQ(view->progress(), 1.0);
    EXPECT_EQ(view->statusText(),
              u"Autenticación correcta. Realizando sincronización. Por favor no cierre la aplicación");

    struct Case {
        void (InitializingView::*op)();
        std::u16string text;
        bool animating;
    };
    // The cases run in turn on one view, so each state must set both the text and the indicator
    // and not rely on what the one before left. The indicator stops for the final failures and the
    // cleared bar, but goes on in setConnectedFailure, whose text says it is still trying to
    // connect.
    const Case cases[] = {
        {&InitializingView::setRegistering, u"Registrando el dispositivo como jgarcia. Esperando respuesta", true},
        {&InitializingView::setLoginFailure, u"Error en la autenticación, nombre de usuario y/o contraseña incorrecto.",
         false},
        {&InitializingView::setConnected, u"Identificándose como JGARCIA. Esperando respuesta", true},
        {&InitializingView::setCreatingDataBase, u"Configurando la aplicación ...    ", true},
        {&InitializingView::setSyncError,
         u"Se ha cerrado la conexión. El servidor no puede continuar con la sincronización.", false},
        {&InitializingView::setConnectedFailure, u"Intentando conectar con el servidor", true},
        {&InitializingView::limpiarBarraEstado, u"", false},
    };
    for (const auto& c : cases) {
        (view.get()->*c.op)();
        EXPECT_EQ(view->statusText(), c.text);
        EXPECT_EQ(view->indicatorAnimating(), c.animating) << platform::u8(c.text);
    }
    // Without its label the view has no status text, and setSync must neither fail nor make a new
    // label, unlike setLoginSuccess, which makes the missing bar.
    view->dropLabelForTesting();
    view->setSync();  // only with a label
    EXPECT_FALSE(view->statusText());
    view->openSettings();
    ASSERT_EQ(navigator_.modals().size(), 1u);
    EXPECT_EQ(navigator_.modals()[0]->className(), u"SettingsSheet");
}

// Banner ----------------------------------------------------------------------------------------------------------

TEST_F(ScreensTest, BannerQuickChangesEndWithTheSecond) {
    auto banner = std::make_shared<XoStatusConnect>(ui::Rect{0, 0, 703, 40});
    banner->cambiarFondoErrorConTexto(u"Error en la conexión");
    pump(0.05);
    // The second change arrives 0.05 seconds into the first one's fade. The text is replaced at
    // once while the view is transparent, and the end of the first change must not bring back the
    // error look afterwards.
    banner->cambiarFondoInfoConTexto(u"Conectado");
    EXPECT_EQ(banner->textInfo().text(), u"Conectado");  // at once
    EXPECT_EQ(banner->viewAlpha(), 0.0);
    pump(0.5);
    EXPECT_EQ(banner->background().name, u"alert-info.png");
    EXPECT_EQ(banner->viewAlpha(), 1.0);
    EXPECT_EQ(banner->textInfo().text(), u"Conectado");

    // The count is taken before the call, since the look ends up the same and only the number of
    // fades shows that the change ran again.
    const int fades = banner->fades();
    banner->cambiarFondoInfo();  // the same look still fades out and in
    EXPECT_EQ(banner->fades(), fades + 1);
    EXPECT_EQ(banner->viewAlpha(), 0.0);
    pump(0.3);
    EXPECT_EQ(banner->viewAlpha(), 1.0);
}

// Base screens ------------------------------------------------------------------------------------------------------

class Container : public ui::Screen, public XoPDVGenericDelegate {
  public:
    // Bears the class name that the breadcrumb entries in these tests use for a container.
    std::u16string className() const override { return u"PVController"; }
    ui::ScreenPtr getRootViewForGeneric() override { return std::make_shared<XoNavViewController>(); }
};

class Sub : public XoPDVGeneric {
  public:
    using XoPDVGeneric::XoPDVGeneric;
    std::u16string className() const override { return u"PVComment"; }
};

TEST_F(ScreensTest, SubscreenLookByOrientation) {
    // Names PVComment as derived from XoPDVGeneric in the table of screen classes, which works
    // with class names as text.
    ui::ScreenClasses::registerClass(u"PVComment", XoPDVGeneric::kClassName);
    for (auto orientation : {ui::Orientation::landscapeLeft, ui::Orientation::portrait}) {
        Container container;
        auto sub = std::make_shared<Sub>(ui::TableStyle::plain, u"0000100001");
        sub->setDelegate(&container);
        // Set before the push, so that the subscreen takes its look for this orientation when it
        // is shown.
        sub->setOrientation(orientation);
        navigator_.showSplitView(nullptr, std::make_shared<Container>());
        navigator_.push(Pane::detail, sub);
        if (orientation == ui::Orientation::landscapeLeft) {
            // In landscape there is no menu button and the header keeps 50; in portrait the menu
            // is reached by a button and a popover, and the padding doubles to 100.
            EXPECT_TRUE(sub->backButtonHidden());
            EXPECT_FALSE(sub->rightButtonTitle());
            EXPECT_FALSE(sub->parentBackground());
            EXPECT_EQ(sub->headerPadding(), 50);
        } else {
            EXPECT_FALSE(sub->backButtonHidden());
            EXPECT_EQ(sub->rightButtonTitle(), u"Menú");
            EXPECT_EQ(sub->parentBackground()->image.name, u"Fondo_port.png");
            EXPECT_EQ(sub->headerPadding(), 100);
            sub->showPopOver();
            ASSERT_TRUE(navigator_.popoverRecord());
            EXPECT_EQ(navigator_.popoverRecord()->size, (ui::Size{320, 700}));
            const auto first = navigator_.popover();
            sub->showPopOver();  // open: dismissed and shown again, the same menu
            // Comparing the popover's content before and after shows that the menu is kept and
            // shown again, not built anew.
            EXPECT_EQ(navigator_.popover(), first);
        }
    }
}

TEST_F(ScreensTest, LeavingASubscreenRemovesAtMostOneEntryNeverTheHome) {
    ui::ScreenClasses::registerClass(u"PVComment", XoPDVGeneric::kClassName);
    XoSettingController::removeAllObjects();
    // The list holds the home screen, the container and a single subscreen entry, although two
    // subscreens are pushed below. The leavings therefore outnumber the entries that may go.
    XoSettingController::addController(BreadEntry{u"UINavigationController", u""});
    XoSettingController::addController(BreadEntry{u"PVController", u"K"});
    XoSettingController::addController(BreadEntry{u"PVComment", u"K"});
    navigator_.showSplitView(nullptr, std::make_shared<Container>());
    auto first = std::make_shared<Sub>();
    auto second = std::make_shared<Sub>();
    navigator_.push(Pane::detail, first);
    navigator_.push(Pane::detail, second);  // covering the first runs its fade too
    EXPECT_EQ(first->alpha(), 0.0);
    pump(0.3);
    // Covering the first subscreen counts as leaving it and takes the last of the three entries,
    // so two remain.
    EXPECT_EQ(XoSettingController::navViewControllers()->size(), 2u);
    navigator_.pop(Pane::detail);
    // Both subscreens are now left in turn. Two entries remain and one of them is the home
    // screen's, so only the container's can go.
    navigator_.pop(Pane::detail);
    pump(0.3);
    EXPECT_EQ(XoSettingController::navViewControllers()->size(), 1u);  // the home entry stays
    EXPECT_EQ(XoSettingController::navViewControllers()->front().className, u"UINavigationController");
}

TEST_F(ScreensTest, NavigateBackReturnsToTheContainerInOneStep) {
    navigator_.showSplitView(nullptr, std::make_shared<Container>());
    auto container = std::make_shared<Container>();
    navigator_.push(Pane::detail, container);
    navigator_.push(Pane::detail, std::make_shared<Sub>());
    auto deeper = std::make_shared<Sub>();
    navigator_.push(Pane::detail, deeper);
    deeper->navigateBack();
    // Four screens were stacked: the root, the container and two subscreens. Both subscreens go in
    // a single pop, so the count of pops is 1 and not 2.
    EXPECT_EQ(navigator_.stack(Pane::detail).size(), 2u);
    EXPECT_EQ(navigator_.top(Pane::detail), container);
    EXPECT_EQ(navigator_.popCount(Pane::detail), 1);
    pump(0.2);
}

// Breadcrumb screen and list holder --------------------------------------------------------------------------------

struct NavRecorder : XoNavViewControllerDelegate {
    // Indexes and closings are kept apart, so a test can tell a row that navigates from one that
    // merely closes.
    std::vector<int> indexes;
    int closes = 0;
    void navigateToIndex(int i) override { indexes.push_back(i); }
    void closeView() override { ++closes; }
};

TEST_F(ScreensTest, BreadcrumbScreenTitlesAndChoices) {
    ui::ScreenClasses::registerClass(u"XoActivityDetail", XoPDVGeneric::kClassName);
    XoSettingController::removeAllObjects();
    const std::vector<BreadEntry> list{{u"UINavigationController", u""},
                                       {u"XoWeekCalendar", u""},
                                       {u"XoActivityDetail", u"A1"},
                                       {u"SomeOtherScreen", u""}};
    for (const auto& e : list) {
        XoSettingController::addController(e);
    }
    XoNavViewController nav;
    NavRecorder recorder;
    nav.setDelegate(&recorder);
    // The control gets its list before the view loads, as the rows are made from it.
    nav.control().setViewControllers(*XoSettingController::navViewControllers());
    nav.viewDidLoad();
    ASSERT_EQ(nav.numberOfSections(), 4);
    std::vector<std::u16string> titles;
    for (int s = 0; s < 4; ++s)
        titles.push_back(nav.cell({s, 0}).texts.at(0));
    // A class without a title keeps its row, with an empty text, so the row numbers still match
    // the positions in the list.
    EXPECT_EQ(titles, (std::vector<std::u16string>{u"Pantalla de inicio", u"Agenda", u"Detalle de Actividad", u""}));
    nav.tapRow({3, 0});  // the screen shown: only closes
    nav.tapRow({0, 0});
    nav.tapRow({1, 0});  // an unknown class's neighbour, any row can be chosen
    // Rows 0 and 1 report their index and do not ask to close as well: the one closing comes from
    // row 3, the last entry.
    EXPECT_EQ(recorder.closes, 1);
    EXPECT_EQ(recorder.indexes, (std::vector<int>{0, 1}));
}

TEST_F(ScreensTest, TheBreadcrumbPopoverShowsTheStoredListAndClosesOnItsOwnWithTheHomeScreenOnly) {
    XoSettingController::removeAllObjects();
    XoSettingController::addController(BreadEntry{u"UINavigationController", u""});
    BreadcrumbPresenter presenter;
    presenter.showNavController();
    const auto& shown = navigator_.popoverRecord();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->content, presenter.navViewController());
    EXPECT_EQ(shown->size, (ui::Size{350, 350}));
    EXPECT_EQ(shown->anchor, nullptr);  // the window's rectangle above its top left corner
    // The rectangle runs from y = -250 to -250 + 250 = 0, so its lower edge lies on the top of the
    // window.
    EXPECT_EQ(shown->anchorRect, (ui::Rect{0, -250, 250, 250}));
    EXPECT_EQ(shown->arrows, ui::kArrowLeft);
    ASSERT_EQ(presenter.navViewController()->numberOfSections(), 1);
    EXPECT_EQ(presenter.navViewController()->cell({0, 0}).texts.at(0), u"Pantalla de inicio");
    presenter.showNavController();  // shown already: nothing
    EXPECT_TRUE(navigator_.popover());
    // The home screen's row is the screen shown: choosing it only closes the popover.
    presenter.navViewController()->tapRow({0, 0});
    EXPECT_FALSE(navigator_.popover());

    // A list through the agenda with the menu pane at its root keeps only the home screen.
    XoSettingController::addController(BreadEntry{u"XoWeekCalendar", u""});
    XoSettingController::addController(BreadEntry{u"PVController", u"0000100001"});
    // The split view is given a real screen on the menu side, not nullptr as in other tests,
    // because the trimming depends on a menu pane being there.
    navigator_.showSplitView(std::make_shared<BlankScreen>(), std::make_shared<BlankScreen>());
    presenter.showNavController();
    // The stored list itself is cut from three entries to one, not just the rows shown, so later
    // readers of it see the home screen alone.
    EXPECT_EQ(XoSettingController::navViewControllers()->size(), 1u);
    EXPECT_EQ(presenter.navViewController()->numberOfSections(), 1);
}

TEST_F(ScreensTest, BreadcrumbTrimsTwoActivityDetailsAndTheHolderKeepsFive) {
    ui::ScreenClasses::registerClass(u"XoActivityDetail", XoPDVGeneric::kClassName);
    XoNavViewController nav;
    nav.control().setViewControllers({{u"UINavigationController", u""},
                                      {u"XoActivityDetail", u"1"},
                                      {u"PVController", u""},
                                      {u"XoActivityDetail", u"2"}});
    nav.viewDidLoad();
    // Two of the four entries are activity details, and loading the view leaves three rows: one
    // entry is dropped, though the check does not tell which.
    EXPECT_EQ(nav.numberOfSections(), 3);

    XoNavigationController holder;
    for (int i = 0; i < 7; ++i) {
        holder.addViewController({u"S", platform::u16(std::to_string(i))});
    }
    // Seven entries with keys 0 to 6 go in and the oldest leave from the front, so 2 to 6 remain
    // in order.
    ASSERT_EQ(holder.countOfViewControllers(), 5u);
    EXPECT_EQ(holder.viewControllers().front().key, u"2");
    EXPECT_EQ(holder.viewControllers().back().key, u"6");
}

TEST_F(ScreensTest, SlideFrames) {
    const ui::Rect container{0, 0, 703, 748};
    const auto push = MGNavigationTransitioningDelegate().animatorFor(NavigationOperation::push);
    const auto pop = MGNavigationTransitioningDelegate().animatorFor(NavigationOperation::pop);
    EXPECT_EQ(push.transitionDuration(), 0.3);
    const auto in = push.frames(container, container, container);
    // On a push the new screen starts one container width to the right, at 703, while the old one
    // leaves by the same width to the left. A pop mirrors both.
    EXPECT_EQ(in.arrivingStart.x(), 703);
    EXPECT_EQ(in.leavingEnd.x(), -703);
    EXPECT_FALSE(in.removeLeavingAtEnd);
    const auto out = pop.frames(container, container, container);
    EXPECT_EQ(out.arrivingStart.x(), -703);  // from the left
    EXPECT_EQ(out.arrivingEnd.x(), 0);
    EXPECT_EQ(out.leavingEnd.x(), 703);  // out to the right
    // The leaving screen is taken out after a pop; after a push it is not removed by the
    // animation.
    EXPECT_TRUE(out.removeLeavingAtEnd);
    EXPECT_FALSE(MGSlideAnimatedTransitioning::completed(true));
}

}  // namespace
}  // namespace app::testing
