// The distributor screens' widgets offscreen: the list and the detail across both panes, the e-mail typed into
// the general information, and a long comment that wraps and shows whole in its box.
#include <gtest/gtest.h>

#include <QtGui/QFontMetrics>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include "app/dashboards/DSTBRootView.h"
#include "app/dashboards/DashboardScreen.h"
#include "app/dashboards/DashboardTestData.h"
#include "app/dashboards/DSTRBDetail.h"
#include "app/dashboards/DSTRBFilter.h"
#include "app/dashboards/DSTRBSubscreens.h"
#include "app/dashboards/DstrbTestStore.h"
#include "app/dashboards/qt/DstrbViews.h"
#include "app/pdv/PVContact.h"
#include "app/pdv/SectionFixture.h"
#include "app/resources/AppImages.h"
#include "app/shell/AppDelegate.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtAlertPresenter.h"
#include "platform/ui/qt/QtNavigator.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/TextFieldWidget.h"
#include "platform/ui/qt/textfit/TextFit.h"

namespace app {
namespace {

using testing::dstrbRow;

// The same key is written out in full in the expected `RESELLER_UPDATE_EMAIL 0000200001 ...`
// operations below, so a change here has to be made there too.
constexpr char16_t kLevanteKey[] = u"0000200001";

// Each test gets its own window, bridge and data, with the store filled before a screen is built.
// The helpers build on each other: `showBoth` puts up the two panes, `showLevante` clicks the
// list's row, `openDetailCopy` clicks the detail's menu. They drive the real canvases with mouse
// clicks and poll the event loop for the result. A failed step comes back as null or as an empty
// struct and not as a test failure, so a caller asserts on what it gets.
class DstrbWidgetsTest : public testing::DstrbTest {
  protected:
    // Runs once before the suite's first `SetUp`, because Qt needs its application object before a
    // widget is constructed.
    static void SetUpTestSuite() {
        ui::qt::testing::ensureTestApplication();
        registerAppImages();
        dashboardsqt::registerDistributorViews();
    }
    void SetUp() override {
        DstrbTest::SetUp();
        // The rows go in out of order, D, B, C, and the list is expected to show the sections B,
        // C, D. Levante is therefore at section 2, row 0, the index path the tests click. The
        // third name begins with a small c and still has to come under the capital "C".
        store_->setRows({dstrbRow(kLevanteKey, u"Distribuciones Levante S.L."),
                         dstrbRow(u"0000200002", u"Bebidas del Sur S.A.", u"Sevilla"),
                         dstrbRow(u"0000200007", u"cervezas artesanas del Moncayo", u"Zaragoza", u"ZD2")});
        DstrbInfo info;
        info.key = kLevanteKey;
        info.name = u"Distribuciones Levante S.L.";
        info.city = u"Valencia";
        info.email = u"pedidos@levante.es";
        // Two managers and one store address feed the row height checked in the first test: 500 +
        // 3 * 50 = 650. Pablo's entry has one part unset and one empty, so both kinds of absent
        // value pass through the header.
        info.managers = {{u"Juan", u"García", u"X"}, {u"Pablo", std::nullopt, u""}};
        info.storeAddresses = {{std::nullopt, u"PG", u"Fuente del Jarro"}};
        // The store holds this entry by key, and a test that needs other values changes
        // `store_->infos[kLevanteKey]` before it opens the detail.
        store_->infos[kLevanteKey] = info;
        // The distributor dashboards read the test's own figures.
        DashboardData::install(data_);
        // The bridge is made before the window and, in `TearDown`, released after it, so it is
        // there for the window's whole life.
        bridge_ = std::make_unique<ui::qt::MainLoopBridge>();
        window_ = std::make_unique<ui::qt::AppWindow>();
        // The context keeps plain pointers into the window. They are valid only while `window_`
        // lives, which is why `TearDown` points them back at the fixture's own objects before it
        // resets the window.
        AppContext::current().navigator = &window_->navigator();
        AppContext::current().alerts = &window_->alerts();
        window_->show();
    }
    void TearDown() override {
        // A dashboard's reading still running answers into this window: it ends, and its answer is taken, while
        // the window lives; then the context forgets the window's navigator and alerts before they go.
        EXPECT_TRUE(DashboardScreen::waitForReadings(30));
        ui::qt::testing::processFor(0.01);
        AppContext::current().navigator = &navigator_;
        AppContext::current().alerts = &alerts_;
        // The test's hold on the screens goes first, then the window that shows them.
        list_.reset();
        detail_.reset();
        window_.reset();
        // One more short turn of the event loop after the window has gone, while the bridge still
        // exists.
        ui::qt::testing::processFor(0.01);
        bridge_.reset();
        // The installed data is global to the process, so it is taken out again and does not reach
        // the next test.
        DashboardData::install(nullptr);
        DstrbTest::TearDown();
    }
    // The list in the master pane over an empty detail in the detail pane, once the list has read its rows.
    dashboardsqt::DSTBRootViewWidget* showBoth() {
        // With no key the detail starts empty. It shares `store_` with the list, so an edit made
        // in the detail can be read back from the same store's `ops`.
        detail_ = std::make_shared<DSTRBDetail>(false, std::nullopt, store_);
        MenuScreenRequest r;
        r.fromRoot = true;
        list_ = std::make_shared<DSTBRootView>(r, store_);
        window_->navigator().showSplitView(list_, detail_);
        // Not being busy does not by itself mean that rows are there, so the wait also asks for a
        // section. The result is not returned: a list that stays empty shows itself later, as a
        // missing row rectangle or as wrong header titles.
        ui::qt::testing::processUntil([&] { return !list_->busy() && list_->numberOfSections() > 0; }, 30);
        return viewOf<dashboardsqt::DSTBRootViewWidget>(list_);
    }
    // Waits until the navigator has a view for the screen and that view is of the type asked for.
    // The lambda assigns `view` on each poll, so after a timeout it holds the last failed cast,
    // null. A view of another type ends the same way as no view at all.
    template <class View>
    View* viewOf(const ui::ScreenPtr& screen) {
        View* view = nullptr;
        ui::qt::testing::processUntil(
            [&] { return (view = dynamic_cast<View*>(window_->navigator().viewFor(screen))) != nullptr; }, 10);
        return view;
    }
    // Finds a text field by its model's id anywhere in the window, and only if it is visible. It
    // returns null while there is none, so it can serve as the condition of a wait. With the
    // detail and its copy both on screen it could return either one's field; a test that needs a
    // particular one searches below that view instead.
    ui::qt::TextFieldWidget* field(const std::u16string& id) {
        for (auto* w : window_->findChildren<QWidget*>())
            if (auto* f = dynamic_cast<ui::qt::TextFieldWidget*>(w); f && f->model().id == id && f->isVisible())
                return f;
        return nullptr;
    }

    // The list, then Levante's detail with its menu, chosen in the list.
    dashboardsqt::DSTRBDetailWidget* showLevante() {
        auto* view = showBoth();
        if (!view)
            return nullptr;
        // Section 2 is "D", where Levante is the only row. The rectangle is used in the canvas's
        // coordinates, so the click has to go to `canvas()` and not to the table around it.
        const auto row = view->table()->rectFor({2, 0});
        if (!row)
            return nullptr;
        QTest::mouseClick(view->table()->canvas(), Qt::LeftButton, {}, row->center().toPoint());
        // The click only starts the choice; the detail's key is the sign that it has arrived.
        if (!ui::qt::testing::processUntil([&] { return detail_->key() == kLevanteKey; }, 10))
            return nullptr;
        // The view and its menu are waited for separately, as the view can be there while `menu()`
        // is still null.
        auto* detailView = viewOf<dashboardsqt::DSTRBDetailWidget>(detail_);
        if (!detailView || !ui::qt::testing::processUntil([&] { return detailView->menu() != nullptr; }, 10))
            return nullptr;
        return detailView;
    }

    // The two members can fail apart: `copy` may be set while `view` is null, when the screen was
    // pushed but its widget did not appear in time. The tests check both.
    struct DetailCopy {
        std::shared_ptr<DSTRBDetail> copy;
        dashboardsqt::DSTRBDetailWidget* view = nullptr;
    };
    // Levante's detail, then the menu's section ("Comentario" unless told): its screen in the detail pane, a copy of
    // the detail over the list in the menu pane. Empty when a step fails.
    DetailCopy openDetailCopy(int section = DSTRBDAgrup::kComentario) {
        auto* detailView = showLevante();
        if (!detailView)
            return {};
        // Lets pending layout run before the menu's rectangle is read, so that the click lands
        // where the entry finally lies.
        ui::qt::testing::processFor(0.1);
        const auto entry = detailView->menu()->rectFor({section, 0});
        if (!entry)
            return {};
        // This click is on the menu of the original detail; the copy comes into being as its
        // consequence.
        QTest::mouseClick(detailView->menu()->canvas(), Qt::LeftButton, {}, entry->center().toPoint());
        if (!ui::qt::testing::processUntil(
                [&] { return window_->navigator().stack(ui::Pane::master).size() == 2; }, 10))
            return {};
        // Two screens in the master stack are the list and, on top, the copy. The cast gives null
        // if the top screen is of another type.
        auto copy = std::dynamic_pointer_cast<DSTRBDetail>(window_->navigator().stack(ui::Pane::master).back());
        if (!copy)
            return {};
        auto* view = viewOf<dashboardsqt::DSTRBDetailWidget>(copy);
        return {std::move(copy), view};
    }

    // Created anew with each fixture, so `failing`, set by one test, does not carry over to
    // another.
    std::shared_ptr<testing::TableDashboardData> data_ = std::make_shared<testing::TableDashboardData>();
    // Members are destroyed in reverse order of declaration, so the screens go before the window
    // and the window before the bridge, the same order that `TearDown` follows. Keep the
    // declarations in this order.
    std::unique_ptr<ui::qt::MainLoopBridge> bridge_;
    std::unique_ptr<ui::qt::AppWindow> window_;
    std::shared_ptr<DSTBRootView> list_;
    std::shared_ptr<DSTRBDetail> detail_;
};

TEST_F(DstrbWidgetsTest, TheListFillsTheDetailPaneWithTheChosenDistributor) {
    auto* view = showBoth();
    ASSERT_NE(view, nullptr);
    // The "C" comes from "cervezas", written with a small letter in the data.
    EXPECT_EQ(view->table()->headerTitles(), (std::vector<std::u16string>{u"B", u"C", u"D"}));
    // The spaces on both sides belong to the label and are part of the comparison.
    EXPECT_EQ(view->filterButton()->text(), QStringLiteral("    Filtros    "));
    ASSERT_NE(view->table()->searchField(), nullptr);
    // Empty, the field shows: its box and the placeholder inside it.
    {
        auto* empty = view->table()->searchField();
        EXPECT_TRUE(empty->lineEdit()->text().isEmpty());
        EXPECT_EQ(empty->lineEdit()->placeholderText(), QStringLiteral("Buscar"));
        EXPECT_FALSE(empty->searchBox().isEmpty());
        EXPECT_TRUE(empty->searchBox().contains(empty->lineEdit()->geometry())) << "the text lies in the box";
        // The pictures the tests save are for looking at; no expectation depends on them.
        empty->grab().save(QStringLiteral("distributors-empty-search.png"));
    }

    const auto rect = view->table()->rectFor({2, 0});
    ASSERT_TRUE(rect);
    QTest::mouseClick(view->table()->canvas(), Qt::LeftButton, {}, rect->center().toPoint());
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return detail_->key() == kLevanteKey; }, 10));
    auto* detailView = viewOf<dashboardsqt::DSTRBDetailWidget>(detail_);
    ASSERT_NE(detailView, nullptr);
    ui::qt::testing::processFor(0.1);
    ASSERT_NE(detailView->header(), nullptr);
    ASSERT_NE(detailView->menu(), nullptr);
    // The first section is titled with the distributor's own name, so this also shows that the
    // chosen row's data reached the header.
    EXPECT_EQ(detailView->header()->headerTitles(),
              (std::vector<std::u16string>{u"Distribuciones Levante S.L.", u"Información General",
                                           u"Gestores Comerciales", u"Direcciónes"}));
    EXPECT_EQ(detailView->menu()->sectionCount(), 7);
    // Levante has two managers and one address: 500 + 2 * 50 + 1 * 50 = 650.
    EXPECT_EQ(detail_->rowHeight({1, 0}), 650) << "500 and 50 per manager and store address";
    // The general information at the height of all its rows, the menu under it.
    EXPECT_EQ(detailView->header()->height(), detailView->header()->canvas()->height());
    EXPECT_FALSE(detailView->header()->scrollArea()->verticalScrollBar()->isVisible());
    // `QRect::bottom()` is the last row of pixels inside the rectangle, so a menu placed directly
    // under the header has a `y` one greater and passes.
    EXPECT_GE(detailView->menu()->y(), detailView->header()->geometry().bottom());

    QTest::mouseClick(view->filterButton(), Qt::LeftButton);
    ui::qt::testing::processFor(0.1);
    EXPECT_TRUE(std::dynamic_pointer_cast<DSTRBFilter>(window_->navigator().popover()));
    window_->grab().save(QStringLiteral("distributor-list-detail.png"));
}

// The end of a download on demand, and the data loaded from the database, each end the modal presentation the list
// takes part in: the filter's popover that its button opened goes, animated.
TEST_F(DstrbWidgetsTest, TheEndOfADownloadOnDemandOrOfTheLoadFromTheDatabaseClosesTheFilterPopover) {
    auto* view = showBoth();
    ASSERT_NE(view, nullptr);
    // Both notifications are tried in the same window. The first turn must really close its
    // popover, or the wait for an open one in the second turn would be met by the old one.
    for (const char16_t* notification : {u"onDemand", u"chargerFromCDB"}) {
        SCOPED_TRACE(platform::u8(notification));
        QTest::mouseClick(view->filterButton(), Qt::LeftButton);
        ASSERT_TRUE(ui::qt::testing::processUntil(
            [&] { return std::dynamic_pointer_cast<DSTRBFilter>(window_->navigator().popover()) != nullptr; }, 10));
        AppContext::current().notificationCenter().post(notification, nullptr);
        EXPECT_TRUE(ui::qt::testing::processUntil([&] { return window_->navigator().popover() == nullptr; }, 10));
        EXPECT_EQ(window_->navigator().stack(ui::Pane::master).back(), list_) << "the list itself stays";
    }
    // The list may be reading again after the notifications, so its titles are compared only once
    // it is idle.
    ui::qt::testing::processUntil([&] { return !list_->busy(); }, 30);
    EXPECT_EQ(view->table()->headerTitles(), (std::vector<std::u16string>{u"B", u"C", u"D"}));
}

// Opening a distributor's profit and loss or its action plans from the detail's menu sets the application
// delegate's `activities` flag, as each modal dashboard is presented.
TEST_F(DstrbWidgetsTest, TheDashboardsAndTheActionPlansSetTheActivitiesFlag) {
    auto* view = showBoth();
    ASSERT_NE(view, nullptr);
    const auto row = view->table()->rectFor({2, 0});
    ASSERT_TRUE(row);
    QTest::mouseClick(view->table()->canvas(), Qt::LeftButton, {}, row->center().toPoint());
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return detail_->key() == kLevanteKey; }, 10));
    auto* detailView = viewOf<dashboardsqt::DSTRBDetailWidget>(detail_);
    ASSERT_NE(detailView, nullptr);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return detailView->menu() != nullptr; }, 10));
    for (const int section : {int(DSTRBDAgrup::kCuentaResultados), int(DSTRBDAgrup::kPlanesAccion)}) {
        SCOPED_TRACE(section);
        // Cleared on each turn, so that the second section cannot pass on the flag the first one
        // set.
        BALMORID_NONAMEAppDelegate::setActivities(false);
        const auto entry = detailView->menu()->rectFor({section, 0});
        ASSERT_TRUE(entry);
        QTest::mouseClick(detailView->menu()->canvas(), Qt::LeftButton, {}, entry->center().toPoint());
        ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !window_->navigator().modals().empty(); }, 10));
        EXPECT_TRUE(BALMORID_NONAMEAppDelegate::activities());
        // The dashboard is dismissed and the stack waited empty before the next turn; otherwise
        // that turn's wait for a modal would be met at once by this one.
        window_->navigator().dismiss(window_->navigator().modals().back());
        ASSERT_TRUE(ui::qt::testing::processUntil([&] { return window_->navigator().modals().empty(); }, 10));
    }
    // The flag is static and outlives the window, so it is left cleared for the tests that follow.
    BALMORID_NONAMEAppDelegate::setActivities(false);
}

// A distributor's profit and loss whose reading fails ends its overlay and says why in the window's "Error"
// alert, which its "Aceptar" closes.
TEST_F(DstrbWidgetsTest, AProfitAndLossWhoseReadingFailsShowsItsErrorInTheWindow) {
    // Set before the dashboard is opened, because the reading starts from that opening.
    data_->failing = true;
    auto* detailView = showLevante();
    ASSERT_NE(detailView, nullptr);
    const auto entry = detailView->menu()->rectFor({int(DSTRBDAgrup::kCuentaResultados), 0});
    ASSERT_TRUE(entry);
    QTest::mouseClick(detailView->menu()->canvas(), Qt::LeftButton, {}, entry->center().toPoint());
    // The alert appears only after the reading has run and failed, hence the longer limit than for
    // a plain click.
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return window_->alerts().visibleCount() == 1; }, 30));
    const auto alert = window_->alerts().visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, u"Error");
    EXPECT_EQ(alert->message, u"tabla no disponible") << "the reading's own reason";
    // The alert lies over the dashboard and does not replace it: the modal is still presented
    // while the error shows.
    ASSERT_FALSE(window_->navigator().modals().empty());
    const auto dashboard = std::dynamic_pointer_cast<DashboardScreen>(window_->navigator().modals().back());
    ASSERT_TRUE(dashboard);
    EXPECT_FALSE(dashboard->loading()) << "the overlay ended";
    const auto buttons = window_->alerts().visibleButtons();
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("Aceptar"));
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return window_->alerts().visibleCount() == 0; }, 10));
}

// The window's menu pane is 320 wide, and that is the bound for the copy and for its header, menu
// and drawn titles. The copy is measured on its first opening, with no resize that could correct a
// width taken from the detail pane.
TEST_F(DstrbWidgetsTest, TheDetailsCopyInTheMenuPaneIsLaidOutAtTheMenuPanesWidthFromItsFirstOpening) {
    const auto [copy, copyView] = openDetailCopy();
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copyView && copyView->header() && copyView->menu());
    ui::qt::testing::processFor(0.5);
    EXPECT_EQ(copyView->width(), 320);
    auto* scroll = copyView->findChild<QScrollArea*>(QStringLiteral("detailScroll"));
    ASSERT_TRUE(scroll);
    // A column wider than the viewport is what would bring up the horizontal scroll bar, so the
    // cause and the visible effect are both checked.
    EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width()) << "the copy's column fits the pane";
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "no sideways scroll bar";
    EXPECT_LE(copyView->header()->width(), 320);
    EXPECT_LE(copyView->menu()->width(), 320);
    // The section titles the copy's table draws are centred in the menu pane, not in the wider detail pane.
    const auto* source = copyView->header()->screen()->tableSource();
    ASSERT_TRUE(source);
    // The titles are drawn, not widgets, so their place is read from the drawing operations.
    // `get_if` picks out the text operations and passes over the others. A title centred for a
    // wider pane would have its right edge beyond 320.
    for (int section = 0; section < source->numberOfSections(); ++section) {
        const auto header = source->header(section);
        ASSERT_TRUE(header && header->drawing) << section;
        for (const auto& op : header->drawing->ops())
            if (const auto* text = std::get_if<ui::DrawText>(&op))
                EXPECT_LE(text->rect.maxX(), 320) << "\"" << QString::fromStdU16String(text->text).toStdString() << "\"";
    }
    window_->grab().save(QStringLiteral("distributor-detail-copy.png"));
}

// The copy of the detail in the menu pane: its general information lies at its rows' whole height in the detail's
// scroll, without a scroll of its own, and a long e-mail shows whole in a field as wide as the row leaves it.
TEST_F(DstrbWidgetsTest, TheCopysGeneralInformationShowsAllItsRowsAndTheWholeEmail) {
    // The store is changed before the detail is opened, since the detail shows what it read when
    // the distributor was chosen.
    store_->infos[kLevanteKey].email = u"pedidos.central@levante.es";
    // A second address makes the header taller: two managers and two addresses, 500 + 4 * 50 = 700
    // by the rule of the first test.
    store_->infos[kLevanteKey].storeAddresses.push_back({std::nullopt, u"PG", u"Mediterráneo"});
    const auto [copy, copyView] = openDetailCopy();
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copyView && copyView->header());
    ui::qt::testing::processFor(0.5);
    window_->grab().save(QStringLiteral("distributor-detail-copy-email.png"));

    auto* header = copyView->header();
    EXPECT_FALSE(header->scrollArea()->verticalScrollBar()->isVisible()) << "no scroll bar of its own";
    EXPECT_GE(header->height(), header->canvas()->height()) << "all its rows laid out";
    const auto* source = copy->headerController().get();
    ASSERT_TRUE(source);
    // The last row of the last section is the lowest one. If its bottom lies within the table's
    // height, the rows above it do too.
    const int lastSection = source->numberOfSections() - 1;
    const auto last = header->rectFor({lastSection, source->numberOfRows(lastSection) - 1});
    ASSERT_TRUE(last);
    EXPECT_LE(last->bottom(), header->height()) << "the last store address inside the table";

    ui::qt::TextFieldWidget* email = nullptr;
    // Searched below the copy's view and not with `field`, which looks through the whole window
    // and could find the field of the original detail.
    for (auto* w : copyView->findChildren<QWidget*>())
        if (auto* f = dynamic_cast<ui::qt::TextFieldWidget*>(w); f && f->model().id == DSTRBDHeader::kEmailField)
            email = f;
    ASSERT_NE(email, nullptr);
    auto* line = email->lineEdit();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("pedidos.central@levante.es"));
    // `horizontalAdvance` is the width the text takes in the field's own font, so the test holds
    // whatever font the machine provides.
    EXPECT_GE(line->width(), QFontMetrics(line->font()).horizontalAdvance(line->text()))
        << "field " << line->width() << " wide";
    QStringList unfit;
    // Each misfit is a line of text; joined, they name all the offending places in one failure
    // message.
    for (const auto& m : testsupport::textfit::misfits(copyView, QStringLiteral("DSTRBDetail")))
        unfit << m;
    EXPECT_TRUE(unfit.isEmpty()) << unfit.join(u'\n').toStdString();
}

TEST_F(DstrbWidgetsTest, TheEmailTypedIntoItsFieldIsCheckedAndStored) {
    showBoth();
    // The detail is filled directly, without a click in the list, because this test is about the
    // field alone.
    detail_->addDataToDetail(std::u16string(kLevanteKey));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return field(DSTRBDHeader::kEmailField) != nullptr; }, 10));
    auto* line = field(DSTRBDHeader::kEmailField)->lineEdit();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("pedidos@levante.es"));
    line->setFocus();
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("compras@levante"));
    QTest::keyClick(line, Qt::Key_Return);
    ui::qt::testing::processFor(0.1);
    const auto header = detail_->headerController();
    // The alert warns but does not reject: the header keeps the text as typed and counts as
    // modified.
    EXPECT_EQ(header->emailText(), u"compras@levante");
    EXPECT_TRUE(header->isModify());
    EXPECT_EQ(window_->alerts().visibleCount(), 1) << "the address is not valid";

    // Moving to another distributor is what writes the pending edit. The operation has to carry
    // the key of the one being left, 0000200001, and not that of the one coming in. The comparison
    // is with the whole list, so a second write would fail it.
    detail_->addDataToDetail(std::u16string(u"0000200002"));
    EXPECT_EQ(store_->ops, std::vector<std::u16string>{u"RESELLER_UPDATE_EMAIL 0000200001 compras@levante"});
}

// The address is checked whenever the field is left: by the return key, and by a tap on another row or on the list,
// which takes the keyboard away without a return. Each edit warns once.
TEST_F(DstrbWidgetsTest, TheEmailIsCheckedWhenTheFieldIsLeftByATapOrTheReturnKey) {
    auto* listView = showBoth();
    ASSERT_TRUE(listView);
    detail_->addDataToDetail(std::u16string(kLevanteKey));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return field(DSTRBDHeader::kEmailField) != nullptr; }, 10));
    auto* detailView = viewOf<dashboardsqt::DSTRBDetailWidget>(detail_);
    ASSERT_TRUE(detailView && detailView->header());
    enum class Leave { returnKey, tapOnRow, tapOnList };
    // The first two cases leave the same invalid address in two different ways. The third is
    // stored by the tap on the list although it warns, and the last is valid and must leave
    // without an alert.
    const struct {
        const char* typed;
        Leave leave;
        bool warns;
    } cases[] = {
        {"compras@levante", Leave::returnKey, true},
        {"compras@levante", Leave::tapOnRow, true},
        {"compras@", Leave::tapOnList, true},
        {"compras@levante.es", Leave::tapOnRow, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Looked up again on each turn, because showing the distributor again after the tap on the
        // list may have built the field anew.
        auto* line = field(DSTRBDHeader::kEmailField)->lineEdit();
        ASSERT_NE(line, nullptr);
        QTest::mouseClick(line, Qt::LeftButton);
        ASSERT_TRUE(ui::qt::testing::processUntil([&] { return line->hasFocus(); }, 10));
        line->selectAll();
        QTest::keyClicks(line, QString::fromUtf8(c.typed));
        // Also proves that the previous turn left no alert behind.
        EXPECT_EQ(window_->alerts().visibleCount(), 0) << "no check while typing";
        switch (c.leave) {
            case Leave::returnKey:
                QTest::keyClick(line, Qt::Key_Return);
                break;
            case Leave::tapOnRow: {
                // Another row of the general information; the click takes the focus from the field
                // without a key being pressed.
                const auto phone = detailView->header()->rectFor({1, 2});
                ASSERT_TRUE(phone);
                QTest::mouseClick(detailView->header()->canvas(), Qt::LeftButton, {}, phone->center().toPoint());
                break;
            }
            case Leave::tapOnList: {
                // This is Levante's own row, so the same distributor is loaded again and the next
                // turn still finds its field.
                const auto row = listView->table()->rectFor({2, 0});
                ASSERT_TRUE(row);
                QTest::mouseClick(listView->table()->canvas(), Qt::LeftButton, {}, row->center().toPoint());
                break;
            }
        }
        ui::qt::testing::processFor(0.1);
        // For "compras@" the last operation is "RESELLER_UPDATE_EMAIL 0000200001 compras@". The
        // other ways of leaving stay on the same data, so there the header's text is compared.
        if (c.leave == Leave::tapOnList)  // the list's choice shows the distributor again, storing the edit first
            EXPECT_EQ(store_->ops.back(), u"RESELLER_UPDATE_EMAIL 0000200001 " + platform::u16(c.typed));
        else
            EXPECT_EQ(detail_->headerController()->emailText(), platform::u16(c.typed));
        EXPECT_EQ(window_->alerts().visibleCount(), c.warns ? 1 : 0);
        if (window_->alerts().visibleCount() > 0) {
            // The alert is closed through its own button, as a user would do it. Hidden buttons
            // are passed over, since the search covers the whole window.
            QPushButton* accept = nullptr;
            for (auto* b : window_->findChildren<QPushButton*>())
                if (b->isVisible() && b->text() == QStringLiteral("Aceptar"))
                    accept = b;
            ASSERT_NE(accept, nullptr);
            QTest::mouseClick(accept, Qt::LeftButton);
            ASSERT_TRUE(ui::qt::testing::processUntil([&] { return window_->alerts().visibleCount() == 0; }, 10));
        }
        // Closing the alert moves the focus once more. A second check set off by that would raise
        // its warning during this wait and be counted below.
        ui::qt::testing::processFor(0.1);
        EXPECT_EQ(window_->alerts().visibleCount(), 0) << "one warning for one edit";
    }
}

// From the logistics, "Personas de Contacto" in the copy's menu replaces the logistics in the detail pane; the detail
// under them shows only between the two, and the menu pane keeps the copy's menu for the next section.
TEST_F(DstrbWidgetsTest, TheContactsAfterTheLogisticsKeepTheCopysMenuInTheMenuPane) {
    // The contact list reads the distributor's contact persons from a store of the test's own.
    auto sections = std::make_shared<testing::TableSectionStore>();
    installedSectionStore() = sections;
    // An `ASSERT_` that fails returns from the test at once, so the store is taken out by a
    // destructor, which runs on that path too.
    struct Uninstall {
        ~Uninstall() { installedSectionStore().reset(); }
    } uninstall;
    const auto [copy, copyView] = openDetailCopy(DSTRBDAgrup::kLogistica);
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copyView && copyView->menu());
    auto& navigator = window_->navigator();
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] { return std::dynamic_pointer_cast<DSTRBLogic>(navigator.stack(ui::Pane::detail).back()) != nullptr; },
        10));
    ui::qt::testing::processFor(0.5);
    // The entry is clicked in the copy's menu, the one in the menu pane, while the logistics still
    // fill the detail pane.
    const auto entry = copyView->menu()->rectFor({DSTRBDAgrup::kContactos, 0});
    ASSERT_TRUE(entry);
    QTest::mouseClick(copyView->menu()->canvas(), Qt::LeftButton, {}, entry->center().toPoint());
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] { return std::dynamic_pointer_cast<PVContact>(navigator.stack(ui::Pane::detail).back()) != nullptr; },
        10))
        << "no contacts in the detail pane";
    ui::qt::testing::processFor(0.5);
    // The two screens are the detail and the contacts. Contacts pushed on top of the logistics
    // would make three.
    const auto detail = navigator.stack(ui::Pane::detail);
    EXPECT_EQ(detail.size(), 2u) << "the contacts replace the logistics";
    const auto master = navigator.stack(ui::Pane::master);
    ASSERT_EQ(master.size(), 2u) << "the menu pane went back to the list";
    // The very same copy, not a new one made for the contacts: the pointers are compared.
    EXPECT_EQ(master.back(), copy);
}

TEST_F(DstrbWidgetsTest, ALongCommentWrapsAndShowsWholeInItsBox) {
    std::u16string text;
    // Ten repetitions make a text far too long for one line. It ends in a space, which the
    // comparison with the box's text includes.
    for (int i = 0; i < 10; ++i)
        text += u"Reparto martes y jueves antes de las diez; el almacén pide aviso con un día de antelación. ";
    DstrbCommentRow row;
    row.id = 1;
    row.ind = u"00";
    row.text = text;
    store_->commentRows[kLevanteKey] = {row};
    // No list is needed here: the master pane stays empty, and an empty detail is the screen the
    // comment is pushed over.
    window_->navigator().showSplitView(nullptr, std::make_shared<DSTRBDetail>(false, std::nullopt, store_));
    auto comment = std::make_shared<DSTRBComment>(kLevanteKey, store_);
    window_->navigator().push(ui::Pane::detail, comment, false);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return field(DSTRBComment::kTextField) != nullptr; }, 10));
    auto* box = field(DSTRBComment::kTextField)->textEdit();
    ASSERT_NE(box, nullptr);
    // The rows joined with nothing between.
    const QString shown = QString::fromStdU16String(text);
    EXPECT_EQ(box->toPlainText(), shown);
    const QRect area = box->viewport()->rect();
    // Measures the text as wrapped at the words within the width of the visible area. The
    // rectangle returned may be taller than `area`, and that is how a comment that needs scrolling
    // is found out.
    const QRect needed = QFontMetrics(box->font()).boundingRect(area, Qt::TextWordWrap, shown);
    EXPECT_LE(needed.width(), area.width());
    EXPECT_LE(needed.height(), area.height()) << "the whole comment shows without scrolling";
    // A lower bound on the width, so that the box cannot pass by being narrow and very tall.
    EXPECT_GE(area.width(), 500);
    window_->grab().save(QStringLiteral("distributor-comment.png"));
}

}  // namespace
}  // namespace app
