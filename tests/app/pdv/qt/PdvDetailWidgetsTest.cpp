// The detail container's widget offscreen: the download button and its question, the header's change buttons
// by role, a long header text that wraps inside its row, and the front-change sheet's buttons.
#include <gtest/gtest.h>

#include <QtGui/QFontMetrics>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStyle>

#include "app/pdv/DetailFixture.h"
#include "app/pdv/qt/PdvDetailViews.h"
#include "app/resources/AppImages.h"
#include "app/shell/qt/InkContrast.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtAlertPresenter.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/textfit/TextFit.h"

namespace app {
namespace {

using testing::head;

// Runs each test on a real AppWindow over the stores of DetailTest. A test puts heads into store_,
// calls show() or showIn(), then checks the widget that the navigator built for the controller.
// The display is built from the store's content, so a test fills the store before it shows the
// detail.
class PdvDetailWidgetsTest : public testing::DetailTest {
  protected:
    // Runs once for the suite. The application comes first, since Qt allows no widget without one,
    // and the views are registered before a test asks the navigator for a PVControllerWidget.
    static void SetUpTestSuite() {
        ui::qt::testing::ensureTestApplication();
        registerAppImages();
        pdvqt::registerPdvDetailViews();
    }
    // The base sets up first: openWindow() writes into the AppContext and the tests use its
    // stores.
    void SetUp() override {
        DetailTest::SetUp();
        openWindow();
    }
    // Takes things down in the reverse order of their use: controller, window, bridge, then the
    // base's stores and context.
    void TearDown() override {
        detail_.reset();
        window_.reset();
        // Gives the event loop a short turn between the window's end and the bridge's, so that
        // events still queued at that point are handled while the bridge exists.
        ui::qt::testing::processFor(0.01);
        bridge_.reset();
        DetailTest::TearDown();
    }
    // Also replaces a window that is already open. The context takes plain addresses of objects
    // inside the window, so both have to be set again for each new window.
    void openWindow() {
        window_.reset();
        bridge_ = std::make_unique<ui::qt::MainLoopBridge>();
        window_ = std::make_unique<ui::qt::AppWindow>();
        AppContext::current().navigator = &window_->navigator();
        AppContext::current().alerts = &window_->alerts();
        window_->show();
    }
    // The role's build, in a new window.
    void useRole(std::u16string role) {
        // The old window goes before the role changes, so that none of its widgets lives on into
        // the new role; the test then shows its detail afresh in the new window.
        window_.reset();
        use(u"ZOLT", std::move(role));
        openWindow();
    }
    // Returns null when the navigator has no view for the controller or one of another type, so
    // callers assert on the result before using it. The widget belongs to the window: the pointer
    // is of no use after openWindow() or useRole().
    pdvqt::PVControllerWidget* show(const std::u16string& key) {
        detail_ = std::make_shared<PVController>(false, key);
        window_->navigator().showSplitView(nullptr, detail_);
        ui::qt::testing::processFor(0.4);
        return dynamic_cast<pdvqt::PVControllerWidget*>(window_->navigator().viewFor(detail_));
    }
    // The container of `key` in the detail pane, or as the root copy in the master pane.
    pdvqt::PVControllerWidget* showIn(bool root, const std::u16string& key) {
        // The flag goes to the controller as well as choosing the pane, so the root copy is a
        // controller built as root and not the same one moved to the left.
        detail_ = std::make_shared<PVController>(root, key);
        if (root)
            window_->navigator().showSplitView(detail_, nullptr);
        else
            window_->navigator().showSplitView(nullptr, detail_);
        // The event loop has to run before geometry is read, so that the panes have been laid out
        // at their final sizes.
        ui::qt::testing::processFor(0.4);
        return dynamic_cast<pdvqt::PVControllerWidget*>(window_->navigator().viewFor(detail_));
    }
    // Keeps the header's own order, so a comparison with an expected list checks the order of the
    // buttons as well as their texts.
    std::vector<QString> buttonTitles(pdvqt::PVControllerWidget* view) {
        std::vector<QString> out;
        for (auto* b : view->header()->buttons())
            out.push_back(b->text());
        return out;
    }
    ui::qt::QtAlertPresenter& alerts() { return window_->alerts(); }

    // Declared before the window so that it also outlives it when members are destroyed, which
    // happens in reverse order.
    std::unique_ptr<ui::qt::MainLoopBridge> bridge_;
    std::unique_ptr<ui::qt::AppWindow> window_;
    std::shared_ptr<PVController> detail_;
};

// Follows the whole path with real clicks: button, question, confirmation, download, menu. The
// download's end is played by hand through download_, so nothing here depends on a network.
TEST_F(PdvDetailWidgetsTest, TheDownloadButtonAsksFirst) {
    // The point of sale is known by its head only and its key is not in store_->full, which is why
    // the container shows the download button and has no menu.
    store_->own[testing::kBarSolKey] = head(testing::kBarSolKey, u"Bar Sol", u"RC");
    auto* view = show(testing::kBarSolKey);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->menu(), nullptr);
    ASSERT_TRUE(view->downloadButton()->isVisible());
    EXPECT_EQ(view->downloadButton()->text(), QStringLiteral("Descargar información PdV"));
    QTest::mouseClick(view->downloadButton(), Qt::LeftButton);
    ui::qt::testing::processFor(0.05);
    ASSERT_EQ(alerts().visibleCount(), 1);
    // The question has two buttons and the second one confirms; the size is asserted first because
    // the index would otherwise run past the end.
    const auto buttons = alerts().visibleButtons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[1]->text(), QStringLiteral("Aceptar"));
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    ui::qt::testing::processFor(0.05);
    // Comparing the whole list shows that one confirmation asked for one download, of this key and
    // no other.
    ASSERT_EQ(download_->keys, std::vector<std::u16string>{testing::kBarSolKey});

    // The download delivers: the menu takes the button's place.
    store_->full.insert(testing::kBarSolKey);
    // The key is already in store_->full at this point, so the container finds the full data when
    // the outcome makes it look again.
    download_->done(PdvDownloadOutcome::delivered);
    ui::qt::testing::processFor(0.05);
    EXPECT_FALSE(view->downloadButton()->isVisible());
    ASSERT_NE(view->menu(), nullptr);
    EXPECT_EQ(view->menu()->sectionCount(), 8);
    view->grab().save(QStringLiteral("pdv-detail-menu.png"));
}

// A point of sale without a name: the header and the download question name it by its key.
TEST_F(PdvDetailWidgetsTest, APointOfSaleWithoutANameIsTitledByItsKey) {
    const std::u16string key = u"0000100041";
    // The empty second argument is the name; the front "FA" plays no part in what is checked.
    store_->own[key] = head(key, u"", u"FA");
    auto* view = show(key);
    ASSERT_NE(view, nullptr);
    // Looked up by object name, so renaming the label in the widget breaks this test although the
    // screen looks the same.
    auto* title = view->header()->findChild<QLabel*>(QStringLiteral("headerTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("0000100041"));
    ASSERT_TRUE(view->downloadButton()->isVisible());
    QTest::mouseClick(view->downloadButton(), Qt::LeftButton);
    ui::qt::testing::processFor(0.05);
    const auto question = alerts().visibleAlert();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->message, u"Esta seguro que quiere descargar el PdV: 0000100041");
    view->grab().save(QStringLiteral("pdv-detail-nameless.png"));
}

// The sections' menu ends inside the container, so that its last section can be scrolled into view: the VOQ
// build's eleven sections are more than the room under the header.
TEST_F(PdvDetailWidgetsTest, TheSectionsMenuEndsInsideTheContainer) {
    // The edition changes here, so the window is closed first and opened again after use(), as
    // useRole() does for a role.
    window_.reset();
    use(u"VOQ", u"GC");
    openWindow();
    store_->own[testing::kBarSolKey] = head(testing::kBarSolKey, u"Bar Sol", u"RC");
    store_->full.insert(testing::kBarSolKey);
    auto* view = show(testing::kBarSolKey);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->menu(), nullptr);
    EXPECT_EQ(view->menu()->sectionCount(), 11);
    view->grab().save(QStringLiteral("pdv-detail-menu-voq.png"));
    // QRect::bottom() is the last row of pixels inside the rectangle, so equal values mean that
    // the menu ends flush with the container, which is allowed.
    EXPECT_LE(view->menu()->geometry().bottom(), view->rect().bottom())
        << "the menu reaches " << view->menu()->geometry().bottom() << " in a container " << view->height()
        << " tall";
}

// Checks which buttons each pair of role and front gets, then follows the front-change button
// through its sheet to the stored change.
TEST_F(PdvDetailWidgetsTest, TheChangeButtonsByRole) {
    struct Case {
        std::u16string role, front;
        std::vector<QString> buttons;
    };
    // The front works in opposite ways for the two roles: "Cambio de Frente" appears for GC on
    // "RC" and for GA on "FA". "WorkFlow" depends on the role alone, so GA on "RC" is left with no
    // button.
    const std::vector<Case> cases = {
        {u"GC", u"RC", {QStringLiteral("WorkFlow"), QStringLiteral("Cambio de Frente")}},
        {u"GC", u"FA", {QStringLiteral("WorkFlow")}},
        {u"GA", u"FA", {QStringLiteral("Cambio de Frente")}},
        {u"GA", u"RC", {}},
    };
    for (const auto& c : cases) {
        // Copies each UTF-16 unit into one char, which is enough for the plain ASCII codes used
        // here.
        SCOPED_TRACE(std::string(c.role.begin(), c.role.end()) + " " + std::string(c.front.begin(), c.front.end()));
        useRole(c.role);
        // Leaves the point of sale of this case as the only one in the store, whatever the round
        // before put there.
        store_->own.clear();
        addFull(head(testing::kBarSolKey, u"Bar Sol", c.front));
        auto* view = show(testing::kBarSolKey);
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->header(), nullptr);
        EXPECT_EQ(buttonTitles(view), c.buttons);
        for (auto* b : view->header()->buttons())
            EXPECT_TRUE(view->header()->rect().contains(b->geometry())) << b->text().toStdString();
    }
    // "Cambio de Frente" opens the change sheet.
    useRole(u"GC");
    addFull(head(testing::kBarSolKey, u"Bar Sol", u"RC"));
    auto* view = show(testing::kBarSolKey);
    ASSERT_NE(view, nullptr);
    QPushButton* change = view->header()->findChild<QPushButton*>(QStringLiteral("cambioFrente"));
    ASSERT_NE(change, nullptr);
    QTest::mouseClick(change, Qt::LeftButton);
    ui::qt::testing::processFor(0.4);
    // The sheet is a modal of the navigator and not a child of the header, so it is fetched from
    // there and its widget through viewFor().
    ASSERT_EQ(window_->navigator().modals().size(), 1u);
    auto sheet = std::dynamic_pointer_cast<XoCambioFrente>(window_->navigator().modals()[0]);
    ASSERT_TRUE(sheet);
    auto* sheetView = dynamic_cast<pdvqt::XoCambioFrenteWidget*>(window_->navigator().viewFor(sheet));
    ASSERT_NE(sheetView, nullptr);
    EXPECT_EQ(sheetView->table()->rowCount(), 4);
    // Nothing can be confirmed until a front has been chosen; the tap below brings up both
    // buttons.
    EXPECT_FALSE(sheetView->confirmar()->isVisible());
    sheet->tapRow({1, 2});  // "FA": the request step
    ui::qt::testing::processFor(0.05);
    EXPECT_TRUE(sheetView->confirmar()->isVisible());
    EXPECT_TRUE(sheetView->modificar()->isVisible());
    sheetView->grab().save(QStringLiteral("pdv-front-change.png"));
    // Confirming closes the sheet and stores one change. Its workflow flag tells a request for
    // approval from a direct change.
    QTest::mouseClick(sheetView->confirmar(), Qt::LeftButton);
    ui::qt::testing::processFor(0.4);
    EXPECT_TRUE(window_->navigator().modals().empty());
    ASSERT_EQ(store_->changes.size(), 1u);
    EXPECT_TRUE(store_->changes[0].change.workflow);
}

TEST_F(PdvDetailWidgetsTest, ALongHeaderTextWrapsInsideItsRow) {
    addFull(head(testing::kBarSolKey, u"Bar Sol", u"RC"));
    const std::u16string longName = u"Distribuciones y Suministros Hosteleros del Levante y la Costa S.L.";
    store_->distributors[testing::kBarSolKey] = longName;
    auto* view = show(testing::kBarSolKey);
    ASSERT_NE(view, nullptr);
    auto* header = view->header();
    ASSERT_NE(header, nullptr);
    // Row 3 holds the distributor, the value set above through store_->distributors.
    QLabel* value = header->value(3);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->text(), QString::fromStdU16String(longName));
    const QRect row = header->rowRect(3);
    EXPECT_TRUE(row.contains(value->geometry()));
    const QFontMetrics metrics(value->font());
    const QRect single = metrics.boundingRect(value->text());
    // Guards the test itself: with a wider cell or a smaller font the name would fit on one line
    // and the checks below would prove nothing.
    ASSERT_GT(single.width(), value->width()) << "the text must be longer than its cell for this check";
    // The height of 10000 leaves room for any number of lines, so only the width limits the text.
    // Qt::TextWordWrap breaks between words, so a single word wider than the cell would show as a
    // width above the label's.
    const QRect wrapped = metrics.boundingRect(QRect(0, 0, value->width(), 10000), Qt::TextWordWrap, value->text());
    EXPECT_LE(wrapped.width(), value->width());
    EXPECT_LE(wrapped.height(), row.height());
    // The measurement above wraps by itself; this makes sure that the label does so too.
    EXPECT_TRUE(value->wordWrap());
    header->grab().save(QStringLiteral("pdv-detail-header.png"));
}

// The narrow root copy of the master pane wraps the distributor's name to several lines: its row grows to hold
// them, the rows below move down and the menu starts below the header.
TEST_F(PdvDetailWidgetsTest, EveryHeaderValueFitsItsRowInTheDetailAndTheMasterPane) {
    addFull(head(testing::kBarSolKey, u"Bar Sol", u"RC"));
    const std::u16string longName = u"Distribuciones y Suministros Hosteleros del Levante y la Costa S.L.";
    store_->distributors[testing::kBarSolKey] = longName;
    for (const bool root : {false, true}) {
        SCOPED_TRACE(root ? "root copy in the master pane" : "detail pane");
        auto* view = showIn(root, testing::kBarSolKey);
        ASSERT_NE(view, nullptr);
        auto* header = view->header();
        ASSERT_NE(header, nullptr);
        if (root) {
            EXPECT_EQ(header->width(), static_cast<int>(ui::kMasterWidth));
        }
        QLabel* distributor = header->value(3);
        ASSERT_NE(distributor, nullptr);
        ASSERT_EQ(distributor->text(), QString::fromStdU16String(longName));
        // Starts just above row 0 so that the first comparison passes: with a top of 44 this is
        // 43, and 44 > 43. Afterwards each row must start below the last pixel of the one before.
        int lastBottom = header->rowRect(0).top() - 1;
        // The header returns null past its last row, which ends the loop without a fixed count of
        // rows.
        for (int r = 0; header->value(r); ++r) {
            SCOPED_TRACE(r);
            const QRect row = header->rowRect(r);
            EXPECT_GT(row.top(), lastBottom) << "rows overlap";
            lastBottom = row.bottom();
            QLabel* value = header->value(r);
            // Font metrics measure the string as it stands, so the tags of a rich text would count
            // as visible characters. These rows still take part in the overlap check above.
            if (value->isHidden() || value->textFormat() == Qt::RichText)
                continue;
            EXPECT_TRUE(row.contains(value->geometry()));
            const QFontMetrics metrics(value->font());
            const QRect wrapped =
                metrics.boundingRect(QRect(0, 0, value->width(), 10000), Qt::TextWordWrap, value->text());
            EXPECT_LE(wrapped.width(), value->width());
            // Measured against the label itself, which is stricter than the row: the label lies
            // inside the row and may be lower than it.
            EXPECT_LE(wrapped.height(), value->height());
        }
        const QFontMetrics metrics(distributor->font());
        EXPECT_GT(metrics.boundingRect(distributor->text()).width(), distributor->width())
            << "the name must be longer than its cell for this check";
        // The last pixel row of a header 200 high is 199, hence the minus one.
        EXPECT_LE(lastBottom, header->height() - 1) << "the header cuts its last row";
        ASSERT_NE(view->menu(), nullptr);
        EXPECT_GE(view->menu()->geometry().top(), header->geometry().bottom());
        if (root)
            header->grab().save(QStringLiteral("pdv-root-header.png"));
    }
}

// Each caption of the header ("Distribuidor" above all, beside a name of three lines) shows whole, off its value,
// in the detail pane and in the master pane's narrow root copy.
TEST_F(PdvDetailWidgetsTest, EveryHeaderCaptionShowsWholeBesideItsValue) {
    addFull(head(testing::kBarSolKey, u"Bar Sol", u"RC"));
    store_->distributors[testing::kBarSolKey] = u"Distribuciones y Suministros Hosteleros del Levante y la Costa S.L.";
    for (const bool root : {false, true}) {
        SCOPED_TRACE(root ? "root copy in the master pane" : "detail pane");
        auto* view = showIn(root, testing::kBarSolKey);
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->header(), nullptr);
        // Gathers every misfit before checking, so that one failure lists all the texts that do
        // not fit.
        QStringList unfit;
        for (const auto& m : testsupport::textfit::misfits(view->header(), QStringLiteral("PVController")))
            unfit << m;
        EXPECT_TRUE(unfit.isEmpty()) << unfit.join(u'\n').toStdString();
    }
}

// A request sent for approval: the change row's state text wraps beside the "WorkFlow" button that the role adds
// to its row, whole and uncovered, in the detail pane and in the master pane's root copy (which has the second
// "WorkFlow" row below).
TEST_F(PdvDetailWidgetsTest, TheSentRequestReadsWholeBesideTheWorkFlowButton) {
    // The fourth argument puts the head into the state whose text is asserted below, the request
    // sent for approval.
    addFull(head(testing::kBarSolKey, u"Bar Sol", u"FA", u"X"));
    for (const bool root : {false, true}) {
        SCOPED_TRACE(root ? "root copy in the master pane" : "detail pane");
        auto* view = showIn(root, testing::kBarSolKey);
        // A missing view gives a null header too, so the one assertion below covers both cases.
        auto* header = view ? view->header() : nullptr;
        ASSERT_NE(header, nullptr);
        const auto rows = detail_->headerController()->rows();
        // The row is found by its kind, so the test does not depend on how many rows stand above
        // it.
        const int change = static_cast<int>(std::find(rows.begin(), rows.end(), PVHeaderController::Row::cambio) -
                                            rows.begin());
        QLabel* state = header->label(change);
        ASSERT_NE(state, nullptr);
        ASSERT_EQ(state->text(), QStringLiteral("Enviada petición de cambio de frente con aprobación"));
        const auto buttons = header->buttons();
        ASSERT_FALSE(buttons.empty());
        EXPECT_EQ(buttons[0]->text(), QStringLiteral("WorkFlow"));
        const QFontMetrics metrics(state->font());
        // Works out where the text itself lies, since the label may be larger and its blank part
        // may run under a button. A wrapped text of 180x40, left-aligned and vertically centred in
        // a 200x60 label at (10, 100), gives a rectangle at (10, 110).
        const QRect text = QStyle::alignedRect(
            Qt::LeftToRight, state->alignment(),
            metrics.boundingRect(QRect(0, 0, state->width(), 10000), Qt::TextWordWrap, state->text()).size(),
            state->geometry());
        for (auto* b : buttons)
            EXPECT_FALSE(text.intersects(b->geometry()))
                << b->text().toStdString() << " covers the state text " << text.x() << "," << text.y() << " "
                << text.width() << "x" << text.height();
        EXPECT_TRUE(header->rowRect(change).contains(text));
        for (auto* b : buttons)
            EXPECT_TRUE(header->rect().contains(b->geometry()))
                << "the header cuts " << b->text().toStdString() << " at " << b->geometry().y();
        QStringList unfit;
        // Takes in the whole container, not just the header, so texts outside the header have to
        // fit as well.
        for (const auto& m : testsupport::textfit::misfits(view, QStringLiteral("PVController")))
            unfit << m;
        EXPECT_TRUE(unfit.isEmpty()) << unfit.join(u'\n').toStdString();
        header->grab().save(root ? QStringLiteral("pdv-root-header-request.png")
                                 : QStringLiteral("pdv-detail-header-request.png"));
    }
}

// In each edition the header's title bar and its flat buttons (the locator's, the change row's) read: the second
// edition's light green takes a dark ink, where white read at a contrast of about 2:1.
TEST_F(PdvDetailWidgetsTest, TheHeadersTitleAndButtonsReadInBothEditions) {
    // Each edition needs its own window, opened after use(), so that the header is built with that
    // edition's colours.
    for (const std::u16string mode : {u"ZOLT", u"VOQ"}) {
        SCOPED_TRACE(platform::u8(mode));
        window_.reset();
        use(mode, u"GC");
        openWindow();
        store_->own.clear();
        addFull(head(testing::kBarSolKey, u"Bar Sol", u"RC"));
        auto* view = show(testing::kBarSolKey);
        ASSERT_NE(view, nullptr);
        auto* header = view->header();
        ASSERT_NE(header, nullptr);
        std::vector<QWidget*> parts = {header->title(), header->locator()};
        for (auto* b : header->buttons())
            parts.push_back(b);
        // The title and the locator make two, so three means at least one change button; without
        // it the loop could pass with those buttons unchecked.
        ASSERT_GE(parts.size(), 3u) << "the header shows no change button";
        for (QWidget* part : parts) {
            ASSERT_TRUE(part && part->isVisible());
            SCOPED_TRACE(part->objectName().toStdString());
            // The title bar's left part, where the name is; a button whole.
            const QRect area = part == header->title() ? QRect(0, 0, 200, part->height()) : part->rect();
            const testing::InkOnGround look = testing::inkOnGround(part->grab(area).toImage());
            // The contrast is measured on the drawn pixels and not on the palette, so a style that
            // overrides a colour counts too. White on the light green, at about 2:1, would fail
            // this limit.
            EXPECT_GE(look.contrast, 4.5) << "its text on " << QColor::fromRgb(look.ground).name().toStdString()
                                          << " has a contrast of " << look.contrast;
        }
    }
}

}  // namespace
}  // namespace app
