// The section screens offscreen in the application's window: the origins of a point of sale without any, the
// comment typed into its box and saved on leave, a long comment wrapped inside the box, the general information's
// "Establecer Preferente" button and its distributor popover, and the contact list's and editor's bars (adding,
// cancelling, deleting in delete mode, and "Hecho" refused without a first name).
#include <gtest/gtest.h>

#include <QtGui/QFontMetrics>
#include <QtGui/QPixmap>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <cstdlib>

#include "app/pdv/PVContact.h"
#include "app/pdv/PVGeneralInformation.h"
#include "app/pdv/PdvSectionScreens.h"
#include "app/pdv/SectionFixture.h"
#include "app/pdv/qt/PdvControls.h"
#include "app/pdv/qt/PdvDetailViews.h"
#include "app/resources/AppImages.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/TextFieldWidget.h"
#include "platform/ui/qt/textfit/TextFit.h"

namespace app {
namespace {

using testing::kSolKey;

// Drives the section screens through a real application window and checks each from two sides: the
// widget the navigator made for it, and the screen object or the operations recorded in store_. A
// typical test fills store_, pushes a screen onto the detail pane, waits until its widget exists,
// then clicks or types with QTest. The event loop runs only when a test calls processFor or
// processUntil, or a QTest call handles events, so a wait follows nearly every action. The fixture
// publishes the window's navigator and alerts in AppContext, which ties both to the life of
// window_.
class PdvSectionWidgets : public testing::SectionTest {
  protected:
    // Runs once, before any window of this suite is built. The view registration is what lets
    // viewFor hand back widgets such as PVContactWidget, which viewOf then casts to.
    static void SetUpTestSuite() {
        ui::qt::testing::ensureTestApplication();
        registerAppImages();
        pdvqt::registerPdvDetailViews();
    }
    // The base fixture goes first, then the bridge, then the window; TearDown undoes them in the
    // opposite order.
    void SetUp() override {
        SectionTest::SetUp();
        bridge_ = std::make_unique<ui::qt::MainLoopBridge>();
        window_ = std::make_unique<ui::qt::AppWindow>();
        // AppContext gets plain addresses of objects reached through window_, so the window has to
        // exist before these two lines run.
        AppContext::current().navigator = &window_->navigator();
        AppContext::current().alerts = &window_->alerts();
        window_->show();
        // Both panes start empty. The split must be in place before a test pushes a screen onto
        // Pane::detail.
        window_->navigator().showSplitView(nullptr, nullptr);
        ui::qt::testing::processFor(0.1);
    }
    // The window goes while the bridge still exists, and the short run of the event loop between
    // the two lets work left pending by the closing window finish before the bridge is destroyed.
    void TearDown() override {
        window_.reset();
        ui::qt::testing::processFor(0.01);
        bridge_.reset();
        SectionTest::TearDown();
    }
    // Searches all descendants of the window and returns the first visible field whose model has
    // this id, or nullptr. Hidden fields are passed over, so a widget that exists but is not shown
    // yet counts as missing; callers that have just pushed a screen poll this until it answers.
    ui::qt::TextFieldWidget* field(const std::u16string& id) {
        // The field widget has no meta-object of its own: find it by its C++ type.
        for (auto* w : window_->findChildren<QWidget*>())
            if (auto* f = dynamic_cast<ui::qt::TextFieldWidget*>(w); f && f->model().id == id && f->isVisible())
                return f;
        return nullptr;
    }

    // Keeps the event loop running until the navigator has a widget of type View for the screen.
    // The predicate stores each cast in view, so the last result is what comes back. A nullptr
    // means either that no widget appeared in time or that it is of another type.
    template <class View>
    View* viewOf(const ui::ScreenPtr& screen) {
        View* view = nullptr;
        ui::qt::testing::processUntil(
            [&] { return (view = dynamic_cast<View*>(window_->navigator().viewFor(screen))) != nullptr; }, 10);
        return view;
    }
    // The assertions return from this helper only, not from the test that called it: a null or
    // hidden button is recorded as a failure and the test goes on. Callers may therefore pass the
    // unchecked result of a cast.
    static void click(QPushButton* b) {
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isVisible());
        QTest::mouseClick(b, Qt::LeftButton);
        ui::qt::testing::processFor(0.1);
    }
    // Opens Bar Sol's contact list with two contacts; nullptr when its widget did not show.
    pdvqt::PVContactWidget* openContacts(std::shared_ptr<PVContact>& list) {
        // The order matters to the callers: index 0 is Carmen, whom one test deletes and another
        // opens in the editor, and index 1 is Andrés, who must be left after the deletion.
        store_->pdvContacts[kSolKey] = {
            {1, u"0008000900", kSolKey, {u"Carmen", u"Ruiz Ortega", u"Encargada", u"carmen@barsol.es", u"", u""}, {}},
            {2, u"0008000901", kSolKey, {u"Andrés", u"Molina Vega", u"", u"", u"911000011", u""}, {}}};
        // The screen is handed out through the parameter so that a test can compare the model with
        // the returned widget. It is set even when the widget did not show.
        list = std::make_shared<PVContact>(kSolKey, std::u16string(kPdvRole));
        window_->navigator().push(ui::Pane::detail, list, false);
        return viewOf<pdvqt::PVContactWidget>(list);
    }
    // Looks only at the topmost modal and gives nullptr when there is none or when it is some
    // other screen. The tests use a null result as the sign that the editor has closed.
    std::shared_ptr<PVContactDetail> editor() {
        const auto modals = window_->navigator().modals();
        return modals.empty() ? nullptr : std::dynamic_pointer_cast<PVContactDetail>(modals.back());
    }

    // Declared before window_, so that member destruction, which runs in reverse, would also take
    // the window first.
    std::unique_ptr<ui::qt::MainLoopBridge> bridge_;
    std::unique_ptr<ui::qt::AppWindow> window_;
};

TEST_F(PdvSectionWidgets, CommentTypedIntoItsBoxIsSavedOnLeave) {
    // A screen below, so that the comment can be popped.
    window_->navigator().push(ui::Pane::detail, std::make_shared<PVStatus>(kSolKey), false);
    auto comment = std::make_shared<PVComment>(kSolKey);
    window_->navigator().push(ui::Pane::detail, comment, false);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return field(PVComment::kTextField) != nullptr; }, 10));
    auto* box = field(PVComment::kTextField)->textEdit();
    ASSERT_NE(box, nullptr);
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("Abre a las 8"));
    ui::qt::testing::processFor(0.05);
    // The screen follows the typing at once, before anything is saved.
    EXPECT_EQ(comment->shownText(), u"Abre a las 8");
    window_->navigator().pop(ui::Pane::detail, false);
    ui::qt::testing::processFor(0.2);
    // Comparing the whole log proves more than the save: a write for each of the 12 characters
    // typed, or a second write on leaving, would fail here.
    EXPECT_EQ(store_->ops, (std::vector<std::u16string>{u"UPSERT_PDV_COMMENT Abre a las 8"}));
}

TEST_F(PdvSectionWidgets, OriginsWithoutRowsShowTheirTitleOverAnEmptyTable) {
    auto origins = std::make_shared<PVOrigin>(kSolKey);
    window_->navigator().push(ui::Pane::detail, origins, false);
    auto* view = viewOf<ui::qt::TableWidget>(origins);
    ASSERT_NE(view, nullptr);
    ui::qt::testing::processFor(0.1);
    // The section keeps its header although it has no rows.
    EXPECT_EQ(view->headerTitles(), std::vector<std::u16string>{u"Orígenes"});
    EXPECT_EQ(view->rowCount(), 0);
    // A picture for a person to look at, written to the working directory. No test compares it or
    // checks that it was saved; the other grabs work the same way.
    view->grab().save(QStringLiteral("pdv-origins-empty.png"));
}

TEST_F(PdvSectionWidgets, LongCommentWrapsInsideItsBox) {
    std::u16string text;
    // Twelve copies of an 87-character sentence make 1,044 characters, enough to need many lines.
    for (int i = 0; i < 12; ++i)
        text += u"El encargado prefiere las visitas por la mañana antes de las once y pide aviso previo. ";
    store_->commentRows[kSolKey] = {{1, u"00", text, {}, {}, {}}};
    auto comment = std::make_shared<PVComment>(kSolKey);
    window_->navigator().push(ui::Pane::detail, comment, false);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return field(PVComment::kTextField) != nullptr; }, 10));
    auto* box = field(PVComment::kTextField)->textEdit();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->toPlainText(), QString::fromStdU16String(text));
    const QRect area = box->viewport()->rect();
    // Lays the text out again with the box's own font, wrapped at the viewport's width. The result
    // grows downwards past the area when there are too many lines, and sideways only when a single
    // word is wider than the box.
    const QRect needed =
        QFontMetrics(box->font()).boundingRect(area, Qt::TextWordWrap, QString::fromStdU16String(text));
    EXPECT_LE(needed.width(), area.width());
    EXPECT_LE(needed.height(), area.height());  // the whole text is visible without scrolling
    // A narrow but very tall box would pass the two checks above, so the width has a floor of its
    // own.
    EXPECT_GE(area.width(), 500);
}

// "Establecer Preferente" is a 250 by 35 flat button in the distributors' footer, 290 points from the table's
// right edge; a tap on it opens the distributor popover. Without distributors there is no button.
TEST_F(PdvSectionWidgets, GeneralInformationsPreferButtonOpensTheDistributorPopover) {
    {
        // The case without distributors runs first, in a block of its own, and is popped so that
        // its screen does not stay under the next one.
        auto bare = std::make_shared<PVGeneralInformation>(kSolKey);
        window_->navigator().push(ui::Pane::detail, bare, false);
        auto* view = viewOf<pdvqt::PVGeneralInformationWidget>(bare);
        ASSERT_NE(view, nullptr);
        ui::qt::testing::processFor(0.2);
        EXPECT_EQ(pdvqt::shownControl(view, QStringLiteral("Establecer Preferente")), nullptr);
        window_->navigator().pop(ui::Pane::detail, false);
        ui::qt::testing::processFor(0.1);
    }
    // Filled only after the bare screen was checked. A new screen object is then made for the case
    // with two distributors.
    store_->resellerRows[kSolKey] = {{u"D1", u"Distribuciones Sur", u"X"}, {u"D2", u"Bebidas Norte", u""}};
    auto gi = std::make_shared<PVGeneralInformation>(kSolKey);
    window_->navigator().push(ui::Pane::detail, gi, false);
    auto* view = viewOf<pdvqt::PVGeneralInformationWidget>(gi);
    ASSERT_NE(view, nullptr);
    ui::qt::testing::processFor(0.2);
    // Makes sure that the popover found later was opened by the tap.
    EXPECT_FALSE(window_->navigator().popover());
    auto* button = pdvqt::shownControl(view, QStringLiteral("Establecer Preferente"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->size(), QSize(250, 35));
    QWidget* canvas = view->table()->canvas();
    // With the canvas as parent, the button's x and y are in the same coordinates as the
    // rectangles from rectFor, which the next checks rely on.
    EXPECT_EQ(button->parentWidget(), canvas);
    // Measured from the button's left edge: being 250 wide, it ends 40 points short of the
    // canvas's right edge.
    EXPECT_EQ(canvas->width() - button->x(), 290);
    // Section 2 holds the distributors, so row 1 is the second and last of them. A row ending at
    // 400 puts the button at 410.
    const auto lastDistributor = view->table()->rectFor({2, 1});
    ASSERT_TRUE(lastDistributor);
    EXPECT_EQ(button->y(), static_cast<int>(lastDistributor->bottom()) + 10) << "10 points into the footer";
    // A finger on the button's place in the table.
    QTest::mouseClick(canvas->childAt(button->geometry().center()), Qt::LeftButton);
    ui::qt::testing::processFor(0.2);
    const auto popover = window_->navigator().popover();
    ASSERT_TRUE(std::dynamic_pointer_cast<PVGIHeaderContainer>(popover));
    auto* list = window_->navigator().viewFor(popover);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    // Its arrow points up at the first distributor row moved 40 points up: the list starts a few points into
    // that row (the arrow's height below the moved row's bottom), not under the pane's top.
    const auto firstDistributor = view->table()->rectFor({2, 0});
    ASSERT_TRUE(firstDistributor);
    // The list and the canvas have different parents, so both tops are converted to window
    // coordinates before they are compared.
    const int rowTop = canvas->mapTo(window_.get(), firstDistributor->topLeft().toPoint()).y();
    const int listTop = list->mapTo(window_.get(), QPoint(0, 0)).y();
    // Both bounds are strict: for a row 35 high at 300, a list top from 301 to 334 passes.
    EXPECT_GT(listTop, rowTop) << "row at " << rowTop << ", list at " << listTop;
    EXPECT_LT(listTop, rowTop + static_cast<int>(firstDistributor->height()))
        << "row at " << rowTop << ", list at " << listTop;
}

// The general information's rows: each caption ("Distribuidor" beside a long name above all) shows whole, off its
// value.
TEST_F(PdvSectionWidgets, EveryGeneralInformationCaptionShowsWholeBesideItsValue) {
    // The long name is also on the preferred row, marked "X", so the caption, the name and the
    // mark compete for the same width.
    store_->resellerRows[kSolKey] = {
        {u"D1", u"Distribuciones y Suministros Hosteleros del Levante y la Costa S.L.", u"X"},
        {u"D2", u"Bebidas Norte", u""}};
    auto gi = std::make_shared<PVGeneralInformation>(kSolKey);
    window_->navigator().push(ui::Pane::detail, gi, false);
    ui::qt::testing::processFor(0.4);
    ASSERT_NE(window_->navigator().viewFor(gi), nullptr);
    int captions = 0;
    for (const auto& t : testsupport::textfit::shownTexts(window_.get()))
        if (t.text == QStringLiteral("Distribuidor"))
            ++captions;
    EXPECT_EQ(captions, 2);
    QStringList unfit;
    // Gathers every misfit first, so that one failure message lists them all.
    for (const auto& m : testsupport::textfit::misfits(window_.get(), QStringLiteral("PVGeneralInformation")))
        unfit << m;
    EXPECT_TRUE(unfit.isEmpty()) << unfit.join(u'\n').toStdString();
}

// Each general information row holds its title on the left and its value at the right end, on one line inside
// the 35-point row.
TEST_F(PdvSectionWidgets, TheGeneralInformationRowsShowTheTitleLeftAndTheValueRightOnOneLine) {
    auto& f = store_->generalRows[kSolKey];
    f.hasAddress = true;
    f.streetType = u"Calle";
    f.street = u"Mayor";
    f.number = u"12";
    // The city differs from the region on purpose for the lookup below: find takes the first exact
    // match in the window, and a city named "Sevilla" would answer for the "Provincia" row as
    // well.
    f.city = u"Dos Hermanas";
    f.regionName = u"Sevilla";
    f.postalCode = u"41701";
    f.gcFirst = u"Ana";
    f.gcLast = u"López";
    f.gaFirst = u"Luis";
    f.gaLast = u"Gil";
    store_->resellerRows[kSolKey] = {{u"D2", u"Bebidas Norte", u""}};
    auto gi = std::make_shared<PVGeneralInformation>(kSolKey);
    window_->navigator().push(ui::Pane::detail, gi, false);
    ui::qt::testing::processFor(0.4);
    ASSERT_NE(window_->navigator().viewFor(gi), nullptr);
    window_->grab().save(QStringLiteral("pdv-general-information.png"));
    // Some values are composed by the screen: "Calle", "Mayor" and "12" become "Calle Mayor,Nº
    // 12", and "Ana" with "López" becomes "Ana López".
    const struct {
        const char* title;
        const char* value;
    } kRows[] = {{"Calle y Número", "Calle Mayor,Nº 12"}, {"Localidad", "Dos Hermanas"}, {"Provincia", "Sevilla"},
                 {"Código Postal", "41701"},           {"Responsable GC", "Ana López"}, {"Responsable GA", "Luis Gil"},
                 {"Distribuidor", "Bebidas Norte"}};
    const auto shown = testsupport::textfit::shownTexts(window_.get());
    // Returns an iterator into shown, or its end when no text matches exactly; shown therefore has
    // to outlive the results and stay unchanged.
    const auto find = [&](const char* text) {
        return std::find_if(shown.begin(), shown.end(),
                            [&](const auto& t) { return t.text == QString::fromUtf8(text); });
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.title);
        const auto title = find(row.title);
        const auto value = find(row.value);
        ASSERT_NE(title, shown.end());
        ASSERT_NE(value, shown.end());
        EXPECT_GT(value->ink.left(), title->ink.right()) << "value beside the title";
        EXPECT_LE(std::abs(value->ink.center().y() - title->ink.center().y()), 1) << "on one line";
        // Both inside the row, the value at its right end.
        EXPECT_TRUE(title->visible.contains(title->ink));
        EXPECT_TRUE(value->visible.contains(value->ink));
        // The value may stop up to 20 points before the right edge of its visible area, which
        // leaves room for a margin.
        EXPECT_GE(value->ink.right(), value->visible.right() - 20);
    }
    QStringList unfit;
    for (const auto& m : testsupport::textfit::misfits(window_.get(), QStringLiteral("PVGeneralInformation")))
        unfit << m;
    EXPECT_TRUE(unfit.isEmpty()) << unfit.join(u'\n').toStdString();
}

// The preferred distributor's mark ("finalizar24.png", 24 by 24) is its row's accessory: at the row's right end,
// past the row's texts, on that row alone; in the general information's rows and in the choice popover's list.
TEST_F(PdvSectionWidgets, ThePreferredDistributorsMarkIsTheAccessoryAtItsRowsRightEnd) {
    store_->resellerRows[kSolKey] = {{u"D1", u"Distribuciones Sur", u"X"}, {u"D2", u"Bebidas Norte", u""}};
    auto gi = std::make_shared<PVGeneralInformation>(kSolKey);
    window_->navigator().push(ui::Pane::detail, gi, false);
    ui::qt::testing::processFor(0.3);
    // Shared by the two places that draw the mark. Its assertions leave only the lambda, so a
    // failure in the general information does not keep the popover from being checked; the
    // SCOPED_TRACE around each call tells which one failed.
    const auto checkMark = [](QWidget* scope, const QString& screen) {
        ASSERT_NE(scope, nullptr);
        scope->grab().save(QStringLiteral("pdv-preferred-mark-%1.png").arg(screen));
        const auto shown = testsupport::textfit::shownTexts(scope);
        std::vector<testsupport::textfit::ShownText> marks;
        for (const auto& t : shown)
            if (t.kind == QStringLiteral("icono dibujado"))
                marks.push_back(t);
        ASSERT_EQ(marks.size(), 1u) << "one mark, on the preferred row alone";
        const auto preferred = std::find_if(
            shown.begin(), shown.end(), [](const auto& t) { return t.text == QStringLiteral("Distribuciones Sur"); });
        ASSERT_NE(preferred, shown.end());
        const auto& mark = marks.front();
        EXPECT_NEAR(mark.box.width(), 24, 1);
        EXPECT_NEAR(mark.box.height(), 24, 1);
        // The mark is tied to its row by height: its centre may differ from that of the preferred
        // name by at most 2 points.
        EXPECT_LE(std::abs(mark.box.center().y() - preferred->ink.center().y()), 2) << "on the preferred row";
        EXPECT_GT(mark.box.left(), preferred->ink.right()) << "past the row's texts";
        // The preferred name's bounds are its row's.
        const QRect row = preferred->visible;
        EXPECT_TRUE(row.contains(mark.box)) << "inside the row";
        EXPECT_GE(mark.box.right(), row.right() - 20) << "at the row's right end";
        QStringList unfit;
        for (const auto& m : testsupport::textfit::misfits(scope, screen))
            unfit << m;
        EXPECT_TRUE(unfit.isEmpty()) << unfit.join(u'\n').toStdString();
    };
    {
        SCOPED_TRACE("the general information's rows");
        checkMark(window_->navigator().viewFor(gi), QStringLiteral("PVGeneralInformation"));
    }
    click(qobject_cast<QPushButton*>(
        pdvqt::shownControl(window_->navigator().viewFor(gi), QStringLiteral("Establecer Preferente"))));
    ui::qt::testing::processFor(0.1);
    const auto popover = window_->navigator().popover();
    ASSERT_TRUE(std::dynamic_pointer_cast<PVGIHeaderContainer>(popover));
    {
        SCOPED_TRACE("the choice popover's list");
        checkMark(window_->navigator().viewFor(popover), QStringLiteral("PVGIHeaderContainer"));
    }
}

TEST_F(PdvSectionWidgets, ContactListBarAddsCancelsAndDeletesInDeleteMode) {
    std::shared_ptr<PVContact> list;
    auto* view = openContacts(list);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->newLabel()->text(), QStringLiteral("Añadir"));
    EXPECT_EQ(view->deleteLabel()->text(), QStringLiteral("Eliminar"));
    EXPECT_TRUE(view->newLabel()->isVisible());
    // Outside delete mode the rows carry no delete buttons.
    EXPECT_TRUE(view->deleteButtons().empty());

    // "Añadir" opens an empty editor with "Cancelar", which closes it without saving.
    click(view->newButton());
    const auto added = editor();
    ASSERT_TRUE(added);
    EXPECT_TRUE(added->isNew());
    auto* sheet = viewOf<pdvqt::PVContactDetailWidget>(added);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->hecho()->text(), QStringLiteral("Hecho"));
    EXPECT_EQ(sheet->cancelar()->text(), QStringLiteral("Cancelar"));
    click(sheet->cancelar());
    EXPECT_FALSE(editor());
    EXPECT_TRUE(store_->ops.empty());

    // "Eliminar" switches delete mode on; the first contact's delete records it and takes it off the list.
    click(view->deleteModeButton());
    EXPECT_TRUE(list->enableEdit());
    ASSERT_EQ(view->deleteButtons().size(), 2u);
    view->grab().save(QStringLiteral("pdv-contacts.png"));
    // The buttons are asked for again on each use, because their number changes with the mode and
    // with each deletion. Index 0 belongs to Carmen.
    click(view->deleteButtons()[0]);
    EXPECT_EQ(opsNamed(u"DELETE_PDV_CONTACT_PERSON").size(), 1u);
    ASSERT_EQ(list->contactos().size(), 1u);
    EXPECT_EQ(list->contactos()[0].values.nombre, u"Andrés");
    // The list stays in delete mode after a deletion, with one button left for Andrés.
    EXPECT_EQ(view->deleteButtons().size(), 1u);
}

// A saved contact's editor, as a person opens it from the list: "Hecho" and "Cancelar" in its bar, every field
// whole inside the sheet without a scroll, and "Cancelar" leaves with nothing typed saved.
TEST_F(PdvSectionWidgets, ASavedContactsEditorShowsEveryFieldAndCancelsWithoutSaving) {
    std::shared_ptr<PVContact> list;
    auto* view = openContacts(list);
    ASSERT_NE(view, nullptr);
    auto* table = view->table();
    ASSERT_NE(table, nullptr);
    // Finds the row among the items the canvas holds, by kind and path, to get the rectangle to
    // click. The range and the later end check come from separate items() calls, so these must
    // refer to one and the same container.
    const auto carmen =
        std::find_if(table->canvas()->items().begin(), table->canvas()->items().end(), [](const auto& item) {
            return item.kind == ui::qt::TableCanvas::Item::Kind::row &&
                   item.path.section == PVContact::kContactSection && item.path.row == 0;
        });
    ASSERT_NE(carmen, table->canvas()->items().end());
    QTest::mouseClick(table->canvas(), Qt::LeftButton, {}, carmen->rect.center().toPoint());
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return editor() != nullptr; }, 10));
    const auto existing = editor();
    EXPECT_FALSE(existing->isNew());
    auto* sheet = viewOf<pdvqt::PVContactDetailWidget>(existing);
    ASSERT_NE(sheet, nullptr);
    ui::qt::testing::processFor(0.3);
    EXPECT_TRUE(sheet->hecho()->isVisible());
    ASSERT_TRUE(sheet->cancelar()->isVisible());
    EXPECT_EQ(sheet->cancelar()->text(), QStringLiteral("Cancelar"));
    sheet->grab().save(QStringLiteral("pdv-contact-editor-saved.png"));

    // What of the sheet the window shows: the sheet's frame, as its parents leave it in view.
    QRect shown(sheet->mapTo(window_.get(), QPoint()), sheet->size());
    // Each ancestor can only cut the rectangle further. A sheet 600 high inside a parent that
    // shows 400 of it leaves 400, and a field below that fails although it lies within the sheet's
    // own frame.
    for (QWidget* p = sheet->parentWidget(); p && p != window_.get(); p = p->parentWidget())
        shown &= QRect(p->mapTo(window_.get(), QPoint()), p->size());
    for (const char16_t* id : {PVContactDetail::kNombre, PVContactDetail::kApellido, PVContactDetail::kCargo,
                               PVContactDetail::kEmail, PVContactDetail::kTelefono, PVContactDetail::kMovil}) {
        SCOPED_TRACE(QString::fromUtf16(id).toStdString());
        auto* f = field(id);
        ASSERT_NE(f, nullptr);
        const QRect at(f->mapTo(window_.get(), QPoint()), f->size());
        EXPECT_TRUE(shown.contains(at)) << "field at " << at.y() << "+" << at.height() << ", sheet shows " << shown.y()
                                        << "+" << shown.height();
    }
    // Reports each misfit as a failure of its own without stopping the test.
    for (const auto& m : testsupport::textfit::misfits(sheet, QStringLiteral("PVContactDetail")))
        ADD_FAILURE() << m.toStdString();

    auto* phone = field(PVContactDetail::kTelefono)->lineEdit();
    ASSERT_NE(phone, nullptr);
    QTest::mouseClick(phone, Qt::LeftButton);
    QTest::keyClicks(phone, QStringLiteral("600111222"));
    ui::qt::testing::processFor(0.05);
    click(sheet->cancelar());
    EXPECT_FALSE(editor());
    // The typed number must reach neither the store nor, as checked next, the contact held by the
    // list.
    EXPECT_TRUE(store_->ops.empty());
    ASSERT_EQ(list->contactos().size(), 2u);
    EXPECT_EQ(list->contactos()[0].values.telefono, u"");
}

TEST_F(PdvSectionWidgets, ContactEditorRefusesHechoWithoutAFirstName) {
    std::shared_ptr<PVContact> list;
    auto* view = openContacts(list);
    ASSERT_NE(view, nullptr);
    click(view->newButton());
    const auto added = editor();
    ASSERT_TRUE(added);
    auto* sheet = viewOf<pdvqt::PVContactDetailWidget>(added);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return field(PVContactDetail::kApellido) != nullptr; }, 10));
    // With a surname filled in, the missing first name is the only reason left for the refusal.
    auto* surname = field(PVContactDetail::kApellido)->lineEdit();
    ASSERT_NE(surname, nullptr);
    surname->setFocus();
    QTest::keyClicks(surname, QStringLiteral("Sanz"));
    ui::qt::testing::processFor(0.05);

    sheet->grab().save(QStringLiteral("pdv-contact-editor.png"));
    click(sheet->hecho());
    const auto shown = window_->alerts().visibleAlert();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title, u"Advertencia");
    EXPECT_EQ(shown->message, u"Debe indicar el nombre del contacto");
    // It is the very same editor object, so what was typed is still there: "Sanz" is not typed
    // again and has to appear in the contact saved at the end.
    EXPECT_EQ(editor(), added) << "the editor stays open";
    EXPECT_TRUE(store_->ops.empty());
    const auto buttons = window_->alerts().visibleButtons();
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("Aceptar"));
    // The alert is dismissed before typing goes on in the sheet beneath it.
    click(buttons[0]);

    auto* name = field(PVContactDetail::kNombre)->lineEdit();
    ASSERT_NE(name, nullptr);
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Julia"));
    ui::qt::testing::processFor(0.05);
    click(sheet->hecho());
    EXPECT_FALSE(editor());
    ASSERT_EQ(opsNamed(u"CREATE_PDV_CONTACT_PERSON").size(), 1u);
    // The two contacts from openContacts plus the new one, which is added at the end.
    ASSERT_EQ(list->contactos().size(), 3u);
    EXPECT_EQ(list->contactos().back().values.nombre, u"Julia");
    EXPECT_EQ(list->contactos().back().values.apellido, u"Sanz");
}

}  // namespace
}  // namespace app
