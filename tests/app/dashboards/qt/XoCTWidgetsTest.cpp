// The commercial-terms and special-agreement widgets offscreen: the commercial terms screen shows its tabs in
// their columns and leads by taps to the thresholds, the lines and the agreements and back; the lines screen slides its
// editor in and creates a line whose discount is typed into the editable cell, fades the closed editor out, slides its
// buttons in delete mode and fades a switch of lists; the editor's titles show whole beside their fields (the
// comment's above its box) and the typed units show; the thresholds sheet switches fronts, fading the new rows in,
// and a long comment wraps whole in its popover; the agreements screen pages between agreements and shows its lights,
// its "Detalle" opens the condition lines in a sheet that "Cerrar" and Esc close, and its links lead on; the card
// dashboard draws its header and cards.
#include <gtest/gtest.h>

#include <algorithm>

#include <QtCore/QPointer>
#include <QtCore/QPropertyAnimation>
#include <QtCore/QRegularExpression>
#include <QtCore/QVariantAnimation>
#include <QtGui/QColor>
#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTextEdit>

#include "app/dashboards/CommTermsFixture.h"
#include "app/dashboards/PDVAAEEController.h"
#include "app/dashboards/PDVAAEEViewController.h"
#include "app/dashboards/XoCommTerms.h"
#include "app/dashboards/XoCommTermsMain.h"
#include "app/dashboards/qt/DashboardView.h"
#include "app/dashboards/qt/PDVAAEECardsView.h"
#include "app/dashboards/qt/PDVAAEEView.h"
#include "app/dashboards/qt/XoCTViews.h"
#include "app/pdv/PdvCuadroDeMandoDelegate.h"
#include "platform/ui/qt/textfit/TextFit.h"
#include "app/resources/AppImages.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/DragScroll.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/QtNavigator.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/TextFieldWidget.h"

namespace app {
namespace {

using testing::ctDay;
using testing::ctDec;

// The pixels of `area` in `image` dark enough to be text.
int ctDarkPixels(const QImage& image, const QRect& area) {
    // Counts a pixel only if its red, green and blue are all below 110, so a strong colour such as
    // (50, 50, 200) is not taken for text. The area is clipped to the image first; one wholly
    // outside gives 0.
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() < 110 && c.green() < 110 && c.blue() < 110;
        }
    return n;
}

// The shown control of `in` whose accessible name is `name`.
template <class B = QAbstractButton>
B* ctControl(QWidget* in, const QString& name) {
    // A null parent gives null, so a lookup that starts from a view that never came ends in the
    // caller's own assertion.
    if (!in)
        return nullptr;
    // Hidden controls are passed over because a screen can hold one with the same name that is not
    // on show; the first visible match wins.
    for (auto* b : in->findChildren<B*>())
        if (b->accessibleName() == name && b->isVisible())
            return b;
    return nullptr;
}

// The labels of `in` that read `text`.
std::vector<QLabel*> ctLabels(QWidget* in, const QString& text) {
    // Hidden labels are included, so a caller that cares about visibility checks it on the result.
    std::vector<QLabel*> out;
    for (auto* l : in->findChildren<QLabel*>())
        if (l->text() == text)
            out.push_back(l);
    return out;
}

// A finger's drag inside a scroll area: pressed on what lies under `from` (viewport coordinates), moved in
// steps to `to`, released there unless `release` is false.
void ctDrag(QScrollArea* area, QPoint from, QPoint to, bool release = true) {
    // The events go to the child under the finger and not to the scroll area, as they would for a
    // real press, so the drag has to work from on top of buttons and labels.
    QWidget* viewport = area->viewport();
    QWidget* under = viewport->childAt(from);
    QWidget* w = under ? under : viewport;
    // Worked out anew for each event: the child moves with the content it scrolls, so one viewport
    // point lands on a different point of the child after each step.
    const auto at = [&](QPoint p) { return w->mapFrom(viewport, p); };
    QTest::mousePress(w, Qt::LeftButton, {}, at(from));
    for (int i = 1; i <= 4; ++i) {
        // Four equal steps: from x 300 to x 100 the finger passes 250, 200, 150 and 100.
        const QPoint p = from + (to - from) * i / 4;
        // Built by hand so that it states the left button as held, which tells a drag from a
        // hover. sendEvent delivers it before returning, so the content has moved before the next
        // step is mapped.
        QMouseEvent move(QEvent::MouseMove, QPointF(at(p)), QPointF(w->mapToGlobal(at(p))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &move);
    }
    // With release false the finger stays down, so the caller can read the offset in mid-drag and
    // then has to send the release itself.
    if (release)
        QTest::mouseRelease(w, Qt::LeftButton, {}, at(to));
}

// A point-of-sale container that opens the lines and the commercial terms screen again, as the point of sale's
// container does, and records what the screens asked of it.
class CTContainer : public PdvCuadroDeMandoDelegate {
  public:
    // Keeps a reference to the window's navigator and hands itself to the screens it opens, so it
    // must live no longer than the window and at least as long as a screen may still call it.
    explicit CTContainer(ui::Navigator& navigator) : navigator_(navigator) {}
    // In call order, so the last entry is the latest request; opening a screen through the
    // container adds an entry as well.
    std::vector<std::string> calls;
    void cancelarCuadroMando() override { calls.push_back("cancelarCuadroMando"); }
    void metodoDelegadoAAEE() override { calls.push_back("AAEE"); }
    void metodoDelegadoCommTerms() override {
        calls.push_back("CommTerms");
        auto lines = std::make_shared<XoCommTerms>(u"P1");
        // The container is also the delegate of the screen it opens, which is how that screen's
        // "Atrás" gets back here.
        lines->setCuadroDeMandoDelegate(this);
        navigator_.present(lines, ui::Presentation::fullScreen(ui::ModalTransition::crossDissolve));
    }
    void metodoDelegadoCommTermsMain() override {
        calls.push_back("CommTermsMain");
        auto terms = std::make_shared<XoCommTermsMain>(u"P1");
        terms->setCuadroDeMandoDelegate(this);
        navigator_.present(terms, ui::Presentation::fullScreen());
    }
    void metodoDelegadoActividades() override { calls.push_back("Actividades"); }
    void metodoDelegadoInfGeneral() override { calls.push_back("InfGeneral"); }
    // The empty overrides leave no entry, so a test cannot tell from calls that one of them was
    // asked for.
    void metodoDelegadoDistribuidor() override {}
    void metodoDelegadoInformacionVentas() override {}
    void metodoDelegadoInstalacionesBarril() override { calls.push_back("InstalacionesBarril"); }
    void metodoDelegadoInstalaciones() override { calls.push_back("Instalaciones"); }
    void metodoDelegadoCondiciones() override { calls.push_back("Condiciones"); }
    void metodoDelegadoDistribuidorMarca() override {}

  private:
    ui::Navigator& navigator_;
};

// Each test fills store_ first, then shows a screen as a modal, either with present() or through a
// CTContainer, and works on its widget with real clicks and keys. screen_ remembers the screen so
// that TearDown can wait for its readings; a test that opens its screen through the container sets
// it by hand.
class CTWidgetsTest : public testing::CommTermsTest {
  protected:
    static void SetUpTestSuite() {
        ui::qt::testing::ensureTestApplication();
        registerAppImages();
        dashboardsqt::registerDashboardViews();
    }
    void SetUp() override {
        CommTermsTest::SetUp();
        bridge_ = std::make_unique<ui::qt::MainLoopBridge>();
        window_ = std::make_unique<ui::qt::AppWindow>();
        // As plain pointers into window_, these stop being valid when TearDown resets it.
        AppContext::current().navigator = &window_->navigator();
        AppContext::current().alerts = &window_->alerts();
        window_->show();
    }
    void TearDown() override {
        // A dashboard reads in the background, so the fixture waits until this screen has loaded
        // and no reading of any screen is left before it takes the window and the store away.
        // Other kinds of screen skip the wait.
        if (auto d = std::dynamic_pointer_cast<DashboardScreen>(screen_))
            ui::qt::testing::processUntil([&] { return !d->loading() && DashboardScreen::readingsInProgress() == 0; });
        // From here the order matters: the fixture's hold on the screen, then the window, a short
        // turn of the event loop for what they left queued, and the bridge last.
        screen_.reset();
        window_.reset();
        ui::qt::testing::processFor(0.01);
        bridge_.reset();
        CommTermsTest::TearDown();
    }
    template <class S>
    std::shared_ptr<S> topModal() const {
        // Gives null both when no modal is open and when the one on top is of another type, so a
        // test can use it to check that a screen has gone.
        const auto modals = window_->navigator().modals();
        return modals.empty() ? nullptr : std::dynamic_pointer_cast<S>(modals.back());
    }
    // The widget of the top sheet once it shows as a `V`.
    template <class V>
    V* topView() const {
        V* view = nullptr;
        ui::qt::testing::processUntil(
            [&] {
                // Looked up afresh on every pass, because the modal on top may still be the one
                // that is leaving when the wait begins. It gives up after ten seconds.
                const auto modals = window_->navigator().modals();
                view = modals.empty() ? nullptr : dynamic_cast<V*>(window_->navigator().viewFor(modals.back()));
                return view && view->isVisible();
            },
            10);
        ui::qt::testing::processFor(0.4);  // the sheet's slide or fade ends
        return view;
    }
    template <class V>
    V* present(ui::ScreenPtr screen, ui::Presentation how = ui::Presentation::fullScreen()) {
        // Kept for TearDown's wait.
        screen_ = screen;
        window_->navigator().present(screen, how);
        ui::qt::testing::processFor(0.2);
        return dynamic_cast<V*>(window_->navigator().viewFor(screen));
    }
    // Fields are told apart by their model's id, not by object name; null when the widget holds no
    // such field.
    static ui::qt::TextFieldWidget* fieldOf(QWidget* in, const char16_t* id) {
        // The field widget has no meta-object of its own: find it among the widgets.
        for (auto* w : in->findChildren<QWidget*>())
            if (auto* f = dynamic_cast<ui::qt::TextFieldWidget*>(w); f && f->model().id == id)
                return f;
        return nullptr;
    }
    // An agreement of point of sale P1 with status "A" that began twelve months before the test's
    // now and has no end date. Tests change single fields from there, so what they set is what
    // they are about.
    Agreement agreement(std::u16string cod, std::u16string type) {
        Agreement a;
        a.idPdv = u"P1";
        a.codAcuer = std::move(cod);
        a.tipo = std::move(type);
        a.statAcuer = u"A";
        a.fechaIni = ct::addCalendar(now(), -12, 0);
        return a;
    }

    // Destroyed in reverse order: the screen, the window, then the bridge.
    std::unique_ptr<ui::qt::MainLoopBridge> bridge_;
    std::unique_ptr<ui::qt::AppWindow> window_;
    ui::ScreenPtr screen_;
};

TEST_F(CTWidgetsTest, TheLinesScreenSlidesTheEditorInAndCreatesALine) {
    // One entry in each list, so index 0 is the one choice in every row of the editor below.
    store_->hierarchy = {{u"CT1", u"BAR", u"SG1", u"MK1", u"Barril", u"Lager", u"Marca Uno", u"Caña"}};
    store_->materials = {{u"M1", u"Lager 30L", u"BAR", u"Barril", u"CT1"}};
    store_->types = {{u"01", u"Descuento libre", u"X", u"X", std::nullopt, std::nullopt, ctDec("0")}};
    // The 5 is the limit that the typed discount of 4,5 stays under, which is why the editor's
    // state is expected to be kDentro.
    store_->thresholdRows = {{u"C", u"*", u"BAR", u"CT1", u"MK1", u"FA", ctDec("5"), ctDec("0.3"), u""}};
    auto lines = std::make_shared<XoCommTerms>(u"P1");
    auto* view = present<dashboardsqt::XoCommTermsView>(lines);
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->button("nueva"));
    QTest::mouseClick(view->button("nueva"), Qt::LeftButton);
    ui::qt::testing::processFor(0.05);
    ASSERT_TRUE(view->editorPanel());
    // Looked at 50 ms after the click, while the slide is still on its way to its resting place at
    // x 619.
    EXPECT_GT(view->editorPanel()->x(), 619) << "it starts off to the right";
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return view->editorPanel()->x() == 619; }, 10));

    auto editor = lines->editor();
    ASSERT_TRUE(editor);
    // The loop counts through the row constants, so they have to stay consecutive from rowEnvase
    // to rowTipo. Each row is touched before its object is chosen, and a row that refuses the
    // touch stops the test with its number.
    for (int row = XoCTItem::rowEnvase; row <= XoCTItem::rowTipo; ++row) {
        ASSERT_TRUE(editor->touchRow(row)) << row;
        editor->selectedObject(row, 0);
    }
    ui::qt::testing::processFor(0.1);
    // Looked up only after the choices have been processed, so that it is the field of the table
    // as it now stands.
    auto* discount = fieldOf(view->editorTable(), XoCTItem::kDiscountId);
    ASSERT_TRUE(discount && discount->lineEdit());
    discount->lineEdit()->setFocus();
    // The keys go through the real line edit: "4", a refused "x", then ",5". The text ends as
    // "4,5", so the refused key neither stays nor spoils what follows it.
    QTest::keyClicks(discount->lineEdit(), QStringLiteral("4"));
    QTest::keyClicks(discount->lineEdit(), QStringLiteral("x"));  // refused
    QTest::keyClicks(discount->lineEdit(), QStringLiteral(",5"));
    ui::qt::testing::processFor(0.05);
    EXPECT_EQ(editor->discountText(), u"4,5");
    EXPECT_EQ(editor->estado(), std::u16string(ct::kDentro));
    window_->grab().save(QStringLiteral("commterms-editor.png"));

    ASSERT_TRUE(view->editorButton("crear"));
    QTest::mouseClick(view->editorButton("crear"), Qt::LeftButton);
    ui::qt::testing::processFor(0.1);
    ASSERT_EQ(store_->added.size(), 1u);
    // Typed with a decimal comma and stored with a point.
    EXPECT_EQ(store_->added[0].second.discount, u"4.5");
    // The panel accessor is empty as soon as the line is created; a panel still fading out is
    // reached through closingPanel() instead.
    EXPECT_FALSE(view->editorPanel());
    EXPECT_EQ(lines->table().numberOfRows(), 1);
}

TEST_F(CTWidgetsTest, TheEditorsTitlesShowWholeBesideOrAboveTheirFieldsAndTheTypedUnitsShow) {
    store_->hierarchy = {{u"CT1", u"BAR", u"SG1", u"MK1", u"Barril", u"Lager", u"Marca Uno", u"Caña"}};
    store_->materials = {{u"M1", u"Lager 30L", u"BAR", u"Barril", u"CT1"}};
    store_->types = {{u"01", u"Descuento libre", u"X", u"X", std::nullopt, std::nullopt, ctDec("0")}};
    store_->thresholdRows = {{u"C", u"*", u"BAR", u"CT1", u"MK1", u"FA", ctDec("5"), ctDec("0.3"), u""}};
    auto lines = std::make_shared<XoCommTerms>(u"P1");
    auto* view = present<dashboardsqt::XoCommTermsView>(lines);  // a modal: its host paints its widgets white
    ASSERT_TRUE(view);
    QTest::mouseClick(view->button("nueva"), Qt::LeftButton);
    // The geometry below is measured only once the panel rests at x 619.
    ASSERT_TRUE(
        ui::qt::testing::processUntil([&] { return view->editorPanel() && view->editorPanel()->x() == 619; }, 10));
    auto editor = lines->editor();
    ASSERT_TRUE(editor);
    for (int row = XoCTItem::rowEnvase; row <= XoCTItem::rowTipo; ++row) {
        ASSERT_TRUE(editor->touchRow(row)) << row;
        editor->selectedObject(row, 0);
    }
    // The values are typed into the editor's model and not into the widgets, so the checks below
    // show that they reach the fields.
    ASSERT_TRUE(editor->typeInField(XoCTItem::discountField, 0, 0, u"4,5"));
    // Only the discount's editing is ended; the units are still being edited when their field is
    // read.
    editor->endEditingField(XoCTItem::discountField);
    ASSERT_TRUE(editor->typeInField(XoCTItem::unitsField, 0, 0, u"36"));
    ASSERT_TRUE(editor->typeInComment(0, 0, u"Revisar la cartelería"));
    ui::qt::testing::processFor(0.1);

    auto* table = view->editorTable();
    auto* units = fieldOf(table, XoCTItem::kUnitsId);
    ASSERT_TRUE(units);
    EXPECT_EQ(units->text(), QStringLiteral("36")) << "the cell shows the units the editor holds";
    // One picture serves all the pixel checks, so nothing may change the table after this point.
    const QImage shot = table->grab().toImage();
    const QFontMetrics titleFont(ui::qt::toQFont(ui::defaultCellFont()));
    const struct {
        int row;
        const char16_t* field;
    } titled[] = {{XoCTItem::rowDescuento, XoCTItem::kDiscountId}, {XoCTItem::rowUnidades, XoCTItem::kUnitsId}};
    for (const auto& t : titled) {
        const auto rowRect = table->rectFor({0, t.row});
        auto* field = fieldOf(table, t.field);
        ASSERT_TRUE(rowRect && field) << t.row;
        // A cell's text can carry more lines after the title, so only the part before the first
        // line break is measured.
        const QString title = ui::qt::toQString(editor->cell({0, t.row}).texts.at(0)).section(QLatin1Char('\n'), 0, 0);
        // Where the whole title would end: the cell's left inset plus the width of the text in the
        // default cell font.
        const int titleEnd = static_cast<int>(ui::CellTextLayout::kTextInset) + titleFont.horizontalAdvance(title);
        const int fieldX = field->geometry().x();
        // Makes sure there is something to test: if the title ended before its field, the area
        // below would be empty and the check for dark pixels would mean nothing.
        ASSERT_GT(titleEnd, fieldX + 4) << title.toStdString() << " reaches under its field";
        // The part of the title that runs on under the field, without the field's border. With a
        // title ending at 130 and a field starting at 115, it covers x 116 to 128.
        const QRect underField = QRect(fieldX + 1, static_cast<int>(rowRect->top()), titleEnd - fieldX - 2,
                                       static_cast<int>(rowRect->height()))
                                     .intersected(field->geometry());
        // Dark pixels here mean that the field does not paint over the end of its title.
        EXPECT_GT(ctDarkPixels(shot, underField), 0) << title.toStdString() << " is drawn whole";
    }
    // "Comentario:" has a line of its own, and the comment box lies under it across the panel.
    const auto commentRow = table->rectFor({0, XoCTItem::rowComentario});
    auto* commentBox = fieldOf(table, XoCTItem::kCommentId);
    ASSERT_TRUE(commentRow && commentBox);
    const QRect row = commentRow->toRect();
    const QRect box = commentBox->geometry();
    EXPECT_GE(box.top(), row.top() + titleFont.height()) << "the box starts under the title's line";
    EXPECT_TRUE(row.contains(box)) << "the box stays in its row";
    EXPECT_GT(box.width(), row.width() * 3 / 4) << "the box takes the panel's width";
    // The strip runs from the row's top to the box's top, so text typed in the box cannot be taken
    // for the title.
    EXPECT_GT(ctDarkPixels(shot, QRect(row.left(), row.top(), row.width(), box.top() - row.top())), 0)
        << "the title is drawn above its box";
    EXPECT_GT(ctDarkPixels(shot, box), 0) << "the typed comment is drawn in its box";
    // The units are right-aligned in their field.
    const QRect unitsEnd = units->geometry().adjusted(units->width() - 40, 0, 0, 0);
    // Only the field's last 40 pixels are searched: in a field 160 wide, from 120 to its right
    // edge. The title runs in from the left, so it is not what is found there.
    EXPECT_GT(ctDarkPixels(shot, unitsEnd), 0) << "the typed units are drawn";
    window_->grab().save(QStringLiteral("commterms-editor-fields.png"));
}

TEST_F(CTWidgetsTest, TheClosedEditorDeleteModeAndASwitchOfListsAnimate) {
    // One line still runs and one has ended, so the active list and the historic one hold one row
    // each.
    store_->lines = {line(1, daysFromNow(30)), line(2, daysFromNow(-30))};
    auto lines = std::make_shared<XoCommTerms>(u"P1");
    auto* view = present<dashboardsqt::XoCommTermsView>(lines);
    ASSERT_TRUE(view);

    // "Cancelar" closes the editor at once; its panel fades out, taking no input, and then goes.
    QTest::mouseClick(view->button("nueva"), Qt::LeftButton);
    ASSERT_TRUE(
        ui::qt::testing::processUntil([&] { return view->editorPanel() && view->editorPanel()->x() == 619; }, 10));
    QTest::mouseClick(view->editorButton("cerrar"), Qt::LeftButton);
    // The model and the view let go of the editor within the click; only the fading widget
    // remains, held by closingPanel().
    EXPECT_FALSE(lines->editor());
    EXPECT_FALSE(view->editorPanel());
    // A QPointer turns null when its widget is deleted, which the wait at the end of this part
    // uses to see the panel go.
    QPointer<QWidget> closing = view->closingPanel();
    ASSERT_TRUE(closing);
    EXPECT_FALSE(closing->isEnabled());
    auto* effect = dynamic_cast<QGraphicsOpacityEffect*>(closing->graphicsEffect());
    ASSERT_TRUE(effect);
    auto* fade = closing->findChild<QPropertyAnimation*>(QStringLiteral("fadeOut"));
    ASSERT_TRUE(fade);
    // The animation must drive the effect set on the panel, or it would run without the panel
    // fading.
    EXPECT_EQ(fade->targetObject(), effect);
    EXPECT_EQ(fade->duration(), 500);
    EXPECT_EQ(fade->endValue().toDouble(), 0.0);
    // The effect and the animation are deleted with the panel, so neither may be used after this
    // wait.
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return closing.isNull(); }, 10));

    // Delete mode: the buttons slide 150 points to the left while "Cancelar" fades in where "Eliminar" stood;
    // "Cancelar" slides them back and fades out.
    auto* create = view->button("nueva");
    auto* cancel = view->button("cancelar");
    // 1024 - 215 = 809, the button's resting place. In delete mode it slides to 809 - 150 = 659,
    // while "Cancelar" stands at 914.
    EXPECT_EQ(create->x(), 1024 - 215);
    QTest::mouseClick(view->button("eliminar"), Qt::LeftButton);
    ASSERT_TRUE(lines->table().editing());
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_EQ(cancel->x(), 1024 - 110);
    EXPECT_TRUE(create->findChild<QPropertyAnimation*>(QStringLiteral("slide"))) << "it slides, not jumps";
    // The slide has ended when the button is at 659, and the fade when "Cancelar" has lost its
    // opacity effect; both must come true.
    EXPECT_TRUE(ui::qt::testing::processUntil(
        [&] { return create->x() == 1024 - 215 - 150 && !cancel->graphicsEffect(); }, 10));
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_FALSE(lines->table().editing());
    EXPECT_TRUE(cancel->isVisible()) << "it fades out first";
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return !cancel->isVisible() && create->x() == 1024 - 215; }, 10));

    // Deleting the chosen line puts the buttons back at once and fades the table out and in.
    QTest::mouseClick(view->button("eliminar"), Qt::LeftButton);
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return create->x() == 1024 - 215 - 150; }, 10));
    // The click goes to the view itself, 5 below the table's top, which is inside the first row.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(100, dashboardsqt::XoCommTermsView::kTableTop + 5));
    ASSERT_TRUE(lines->table().isSelected(0));
    // In delete mode with a line chosen, the same button no longer switches the mode but asks for
    // confirmation.
    QTest::mouseClick(view->button("eliminar"), Qt::LeftButton);
    const auto answers = window_->alerts().visibleButtons();
    // Asserted because the next line takes the second answer by its index.
    ASSERT_EQ(answers.size(), 2u);
    QTest::mouseClick(answers[1], Qt::LeftButton);  // "Aceptar"
    // The ended line is not on the active list, so removing the one that was leaves it empty.
    EXPECT_EQ(lines->table().numberOfRows(), 0);
    EXPECT_EQ(create->x(), 1024 - 215) << "no slide after a deletion";
    EXPECT_FALSE(cancel->isVisible());
    // The opacity is 1.0 before the fade as well as after it, so waiting for 1.0 alone could
    // succeed before anything had moved. The lowest value seen has to drop below 1.0 first.
    double leastAfterDelete = 1.0;
    EXPECT_TRUE(ui::qt::testing::processUntil(
        [&] {
            leastAfterDelete = std::min(leastAfterDelete, view->tableOpacity());
            return leastAfterDelete < 1.0 && view->tableOpacity() == 1.0;
        },
        10));

    // To the historic list: the old rows and the buttons fade out, then the new rows fade in without the buttons.
    QTest::mouseClick(view->button("historicas"), Qt::LeftButton);
    // The list changes its status at once, while what is on screen is still fading.
    EXPECT_EQ(lines->viewStatus(), 1);
    EXPECT_TRUE(view->button("nueva")->isVisible()) << "the buttons fade out first";
    double least = 1.0;
    EXPECT_TRUE(ui::qt::testing::processUntil(
        [&] {
            // The lowest opacity is followed through both waits: this one ends when the buttons
            // have gone, the next when the new rows stand fully drawn.
            least = std::min(least, view->tableOpacity());
            return !view->button("nueva")->isVisible();
        },
        10));
    EXPECT_TRUE(ui::qt::testing::processUntil(
        [&] {
            least = std::min(least, view->tableOpacity());
            return view->tableOpacity() == 1.0;
        },
        10));
    EXPECT_LT(least, 1.0) << "the rows faded";
    // The button names the list it leads to, so on the historic list it offers the active one.
    EXPECT_EQ(view->button("historicas")->text(), QStringLiteral("Activas"));
    // Back to the active list: the buttons show again at once.
    QTest::mouseClick(view->button("historicas"), Qt::LeftButton);
    EXPECT_TRUE(view->button("nueva")->isVisible());
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return view->tableOpacity() == 1.0; }, 10));
}

TEST_F(CTWidgetsTest, TheThresholdsSheetSwitchesFrontsAndWrapsALongComment) {
    const std::u16string longComment =
        u"El umbral de este formato se aplica a todos los gestores comerciales del área y prevalece sobre los "
        u"umbrales propios de cada gestor, que solo valen para los formatos sin umbral definido; se revisa cada "
        u"trimestre con la dirección comercial y se comunica a los distribuidores antes de su entrada en vigor.";
    // One threshold for each front, FA and FC, so a switch of fronts swaps the whole list: C1 goes
    // and C2 comes.
    store_->thresholdRows = {{u"C1", u"*", u"*", u"*", u"*", u"FA", ctDec("5"), ctDec("0.3"), longComment},
                             {u"C2", u"*", u"*", u"*", u"*", u"FC", ctDec("7"), std::nullopt, u"Corto"}};
    auto sheet = std::make_shared<XoCTUmbrales>(u"P1");
    auto* view = present<dashboardsqt::XoCTUmbralesView>(
        sheet, ui::Presentation::formSheet(XoCTUmbrales::kSheetSize, ui::ModalTransition::crossDissolve));
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->frontButton(0) && view->frontButton(1));
    EXPECT_TRUE(view->frontButton(0)->isChecked());
    // The sheet's own first fade has to be over, or its low opacity would be taken for that of the
    // switch.
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return view->rowsOpacity() == 1.0; }, 10));
    QTest::mouseClick(view->frontButton(1), Qt::LeftButton);
    double least = 1.0;
    EXPECT_TRUE(ui::qt::testing::processUntil(
        [&] {
            // As the opacity is 1.0 before and after the fade, it has to be seen lower in between.
            least = std::min(least, view->rowsOpacity());
            return least < 1.0 && view->rowsOpacity() == 1.0;
        },
        10))
        << "the new front's rows fade in";
    EXPECT_EQ(sheet->frenteLabel(), u"FC");
    EXPECT_TRUE(view->frontButton(1)->isChecked());
    EXPECT_FALSE(view->frontButton(0)->isChecked());
    ASSERT_EQ(sheet->arrayDatos().size(), 1u);
    EXPECT_EQ(sheet->arrayDatos()[0].condCode, u"C2");
    // Back to the first front, whose single row carries the long comment.
    QTest::mouseClick(view->frontButton(0), Qt::LeftButton);

    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(100, dashboardsqt::XoCTUmbralesView::kTableTop + 5));
    ui::qt::testing::processFor(0.2);
    const auto popover = std::dynamic_pointer_cast<XoCTUmbralComment>(window_->navigator().popover());
    ASSERT_TRUE(popover) << "the comment opens in a popover";
    EXPECT_EQ(popover->comment(), longComment);
    // The popover's view is a table with the comment as its one row, so the row's height tells
    // whether the text was wrapped or cut.
    auto* table = dynamic_cast<ui::qt::TableWidget*>(window_->navigator().viewFor(popover));
    ASSERT_TRUE(table);
    const auto row = table->rectFor({0, 0});
    ASSERT_TRUE(row);
    EXPECT_GT(row->height(), 200) << "the row grows to the whole wrapped comment";
    window_->grab().save(QStringLiteral("commterms-thresholds.png"));
}

// Two-digit percentages are wider than a figure's cell at the table's font: drawn centred and cut at both edges,
// 14 % read ".4,00%". Each shows whole, in its own cell.
TEST_F(CTWidgetsTest, TheThresholdsShowTwoDigitPercentagesWhole) {
    // Three percentages of two digits and one amount with a thousands separator; 1234.5 is shown
    // as "1.234,50".
    store_->thresholdRows = {{u"C1", u"*", u"*", u"*", u"*", u"FA", ctDec("14"), ctDec("0.055"), u""},
                             {u"C2", u"*", u"*", u"*", u"*", u"FA", ctDec("12"), ctDec("1234.5"), u""},
                             {u"C3", u"*", u"*", u"*", u"*", u"FA", ctDec("10"), std::nullopt, u""}};
    auto sheet = std::make_shared<XoCTUmbrales>(u"P1");
    auto* view = present<dashboardsqt::XoCTUmbralesView>(
        sheet, ui::Presentation::formSheet(XoCTUmbrales::kSheetSize, ui::ModalTransition::crossDissolve));
    ASSERT_TRUE(view);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return view->rowsOpacity() == 1.0; }, 10));
    // Each shown text comes with the size it needs and the box it has, which the loop compares
    // figure by figure.
    const auto shown = testsupport::textfit::shownTexts(view);
    for (const char* figure : {"14,00%", "12,00%", "10,00%", "1.234,50"}) {
        const auto it = std::find_if(shown.begin(), shown.end(),
                                     [&](const auto& t) { return t.text == QString::fromUtf8(figure); });
        // Asserted, since the next line reads through the iterator.
        ASSERT_NE(it, shown.end()) << figure << " is not drawn";
        EXPECT_LE(it->need.width(), it->box.width()) << figure << " is wider than its cell";
    }
    // The named figures are checked first for a clear message; this covers the rest of the sheet's
    // texts.
    for (const auto& m : testsupport::textfit::misfits(view, QStringLiteral("XoCTUmbrales")))
        ADD_FAILURE() << m.toStdString();
}

TEST_F(CTWidgetsTest, TheAgreementsScreenPagesAndShowsTheLights) {
    auto yfpe = agreement(u"1", u"YFPE");
    yfpe.impAcPro = ctDec("8000");  // amber amount light
    store_->agreementRows = {yfpe, agreement(u"2", u"ZZZZ"), agreement(u"3", u"ZZZZ")};
    store_->profitRows[u"1"] = {{ct::addCalendar(now(), -1, 0), {}, {}, {}, {}, {}}};
    auto agreements = std::make_shared<PDVAAEEController>(u"P1");
    auto* view = present<dashboardsqt::PDVAAEEView>(agreements);
    ASSERT_TRUE(view);
    // The agreements are read in the background and their pages are built afterwards, so both
    // conditions are waited for.
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !agreements->loading() && view->pageCount() == 3; }, 20));
    EXPECT_EQ(view->light()->property("image").toString(), QStringLiteral("3ambar.png"));
    // Three pages of 927 each make 2781.
    EXPECT_EQ(view->pages()->widget()->width(), 2781);
    EXPECT_EQ(view->currentPage(), 0);
    // The arrow keys are handled by the view, so it takes the focus first.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(view->currentPage(), 1);
    view->showPage(2);
    EXPECT_EQ(view->currentPage(), 2);
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(view->currentPage(), 2) << "no page after the last";
    view->showPage(0);
    // The amounts of the in-force YFPE agreement carry its light.
    auto* header = view->pages()->widget()->findChild<QWidget*>(QStringLiteral("aaeeHeader"));
    ASSERT_TRUE(header);
    for (auto* b : header->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Importes"))
            QTest::mouseClick(b, Qt::LeftButton);
    ui::qt::testing::processFor(0.05);
    const auto lights = header->findChildren<QLabel*>(QStringLiteral("rowLight"));
    // One light in the whole section: one row of the amounts carries it and the others have none.
    ASSERT_EQ(lights.size(), 1);
    EXPECT_EQ(lights[0]->property("image").toString(), QStringLiteral("3ambar.png"));
    window_->grab().save(QStringLiteral("commterms-agreements.png"));
    // A data page's tab shown is the pressed one; a tap on another moves the press to it.
    auto* data = view->pages()->widget()->findChild<QWidget*>(QStringLiteral("aaeeData"));
    ASSERT_TRUE(data);
    const auto pressedTabs = [&] {
        QStringList out;
        for (auto* b : data->findChildren<QPushButton*>())
            if (b->isChecked())
                out << b->text();
        return out;
    };
    // The literal is split after \xAD because a hexadecimal escape takes in every hex digit that
    // follows; joined, the "a" of "as" would become part of it.
    EXPECT_EQ(pressedTabs(), QStringList{QString::fromUtf8("Garant\xC3\xAD" "as")});
    for (auto* b : data->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Rentabilidad"))
            QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(pressedTabs(), QStringList{QStringLiteral("Rentabilidad")});
}

TEST_F(CTWidgetsTest, TheAgreementsPagesTurnByADragAndAPressDuringATurnEndsItOnItsPage) {
    store_->agreementRows = {agreement(u"1", u"YFPE"), agreement(u"2", u"ZZZZ"), agreement(u"3", u"ZZZZ")};
    auto agreements = std::make_shared<PDVAAEEController>(u"P1");
    auto* view = present<dashboardsqt::PDVAAEEView>(agreements);
    ASSERT_TRUE(view);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !agreements->loading() && view->pageCount() == 3; }, 20));
    auto* area = view->pages();
    // The scroll offset in pixels: page n, counted from 0, rests at n times 927.
    const auto offset = [&] { return area->horizontalScrollBar()->value(); };
    const QPoint middle(300, 450);  // below the section buttons, on the header page's rows

    // The content follows the finger while it drags.
    ctDrag(area, middle, middle - QPoint(200, 0), false);
    // With the finger still down, a drag of 200 to the left has moved the content by exactly 200.
    EXPECT_EQ(offset(), 200);
    QTest::mouseRelease(area->viewport(), Qt::LeftButton, {}, middle - QPoint(200, 0));
    // Let go, it turns to the next page: running for a while, then resting on the page.
    EXPECT_TRUE(view->pager().turning());
    // The current page is the one the turn leads to, from the moment the finger lets go.
    EXPECT_EQ(view->currentPage(), 1);
    auto* turn = area->findChild<QPropertyAnimation*>(QStringLiteral("pageTurn"));
    ASSERT_TRUE(turn);
    EXPECT_EQ(turn->duration(), 300);
    // Moves the animation's own clock instead of waiting, so the middle of the turn is reached
    // whatever the speed of the machine.
    turn->setCurrentTime(150);  // halfway through, on the way to the page
    EXPECT_TRUE(view->pager().turning());
    EXPECT_GT(offset(), 200);
    EXPECT_LT(offset(), 927);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !view->pager().turning(); }, 5));
    EXPECT_EQ(offset(), 927);
    window_->grab().save(QStringLiteral("commterms-agreements-page2.png"));

    // A short drag is no turn: the page comes back.
    ctDrag(area, middle, middle - QPoint(40, 0));
    // The drag of 40 takes the offset from 927 to 967, too little for a turn, so it runs back to
    // 927. The next drag, of 120, is enough.
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !view->pager().turning(); }, 5));
    EXPECT_EQ(offset(), 927);
    EXPECT_EQ(view->currentPage(), 1);

    // A press while a turn runs ends it on its page; the drag from there turns back.
    ctDrag(area, middle, middle - QPoint(120, 0));
    // The second drag is only worth making while this turn still runs, so the test stops here if
    // it does not.
    ASSERT_TRUE(view->pager().turning());
    ctDrag(area, middle, middle + QPoint(120, 0), false);
    // The press puts the third page at its place, 2 x 927 = 1854, and the drag of 120 to the right
    // takes it to 1734. Had the press stopped the turn where it was, the offset would be lower.
    EXPECT_EQ(offset(), 2 * 927 - 120) << "the turn ended on the third page when the finger came down";
    QTest::mouseRelease(area->viewport(), Qt::LeftButton, {}, middle + QPoint(120, 0));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !view->pager().turning(); }, 5));
    EXPECT_EQ(view->currentPage(), 1);
    EXPECT_EQ(offset(), 927);

    // No page before the first: a drag there comes back to it.
    view->showPage(0);
    // Dragging to the right asks for a page before the first, so the offset has to end at 0 again.
    ctDrag(area, middle, middle + QPoint(200, 0));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !view->pager().turning(); }, 5));
    EXPECT_EQ(offset(), 0);

    // A tap is no drag: the section buttons still take it.
    auto* header = area->widget()->findChild<QWidget*>(QStringLiteral("aaeeHeader"));
    ASSERT_TRUE(header);
    int clicks = 0;
    for (auto* b : header->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Importes")) {
            // Counts the button's own signal: exactly one shows that the scroll area neither
            // swallows the tap nor delivers it twice.
            QObject::connect(b, &QPushButton::clicked, [&] { ++clicks; });
            QTest::mouseClick(b, Qt::LeftButton);
        }
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(offset(), 0);
}

TEST_F(CTWidgetsTest, TheAgreementsSectionsFlipOverInOneSecondAndASecondTapEndsTheRunningFlip) {
    auto yfpe = agreement(u"1", u"YFPE");
    yfpe.impAcPro = ctDec("8000");  // amber amount light
    // A single agreement, so the only movement on the screen is the flip.
    store_->agreementRows = {yfpe};
    auto agreements = std::make_shared<PDVAAEEController>(u"P1");
    auto* view = present<dashboardsqt::PDVAAEEView>(agreements);
    ASSERT_TRUE(view);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !agreements->loading() && view->pageCount() == 1; }, 20));
    auto* header = view->pages()->widget()->findChild<QWidget*>(QStringLiteral("aaeeHeader"));
    ASSERT_TRUE(header);
    const auto tap = [&](const char* title) {
        for (auto* b : header->findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8(title))
                QTest::mouseClick(b, Qt::LeftButton);
    };
    // Looked up at each use, so that a tap which starts a new animation is not judged by the old
    // one.
    const auto flip = [&] { return header->findChild<QVariantAnimation*>(QStringLiteral("flip")); };
    // Gives null unless there is exactly one light. The short wait lets the labels of the section
    // just left be deleted, so they are not counted.
    const auto light = [&]() -> QLabel* {
        ui::qt::testing::processFor(0.01);  // the old section's lights go
        const auto lights = header->findChildren<QLabel*>(QStringLiteral("rowLight"));
        return lights.size() == 1 ? lights[0] : nullptr;
    };
    // The section shown is the pressed one of the three, as a segmented control shows its selected segment.
    const auto pressed = [&] {
        QStringList out;
        for (auto* b : header->findChildren<QPushButton*>())
            if (b->isChecked())
                out << b->text();
        return out;
    };
    EXPECT_EQ(pressed(), QStringList{QStringLiteral("Inf. General")});
    tap("Inf. General");
    // No animation exists yet, which shows that the tap on the current section started none.
    EXPECT_FALSE(flip()) << "the section shown does not turn";
    EXPECT_EQ(pressed(), QStringList{QStringLiteral("Inf. General")}) << "a tap on the pressed section keeps it";

    tap("Importes");
    // The pressed button changes with the tap, without waiting for the flip.
    EXPECT_EQ(pressed(), QStringList{QStringLiteral("Importes")});
    ASSERT_TRUE(flip());
    EXPECT_EQ(flip()->duration(), 1000);
    EXPECT_EQ(flip()->state(), QAbstractAnimation::Running);
    ASSERT_TRUE(light());
    // The label already exists during the flip but is kept hidden until the page has turned.
    EXPECT_FALSE(light()->isVisible()) << "the light turns with the page";
    header->grab().save(QStringLiteral("agreements-flip.png"));
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return flip()->state() == QAbstractAnimation::Stopped; }));
    ASSERT_TRUE(light());
    EXPECT_TRUE(light()->isVisible()) << "the amounts' light shows once the flip ends";

    // To profitability and at once back to the amounts: the first flip ends, the second runs its own second.
    tap("Rentabilidad");
    EXPECT_EQ(flip()->state(), QAbstractAnimation::Running);
    // 0.2 s into a flip of one second, so the next tap comes while it is still running.
    ui::qt::testing::processFor(0.2);
    tap("Importes");
    EXPECT_EQ(flip()->state(), QAbstractAnimation::Running);
    // If the second tap had been dropped or had only finished the first flip, no running flip
    // would be found here.
    EXPECT_LT(flip()->currentTime(), 1000);
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return flip()->state() == QAbstractAnimation::Stopped; }));
    ASSERT_TRUE(light());
    // The light belongs to the amounts, so it shows that the second tap's section is the one that
    // stayed.
    EXPECT_TRUE(light()->isVisible());
    header->grab().save(QStringLiteral("agreements-flip-ended.png"));
}

TEST_F(CTWidgetsTest, TheAgreementsDetalleShowsTheConditionLinesInASheetThatClosesByItsButtonAndByEsc) {
    // The code keeps its leading zeros: the details' title and label are expected to show it
    // whole.
    auto a = agreement(u"0000012345", u"YFPE");
    a.fechaIni = ctDay(2026, 1, 1);
    a.fechaFin = ctDay(2027, 12, 31);
    store_->agreementRows = {a};
    // Keyed by the agreement's full code, zeros included, so that the details find their lines.
    store_->conditionRows[u"0000012345"] = {{u"M1", u"Aurora Lager", ctDec("1234.5"), u"EUR", ctDec("6"), u"HL"},
                                            {u"M2", u"Brisa", ctDec("0"), u"EUR", ctDec("1.5"), u"L"}};
    auto agreements = std::make_shared<PDVAAEEController>(u"P1");
    auto* view = present<dashboardsqt::PDVAAEEView>(agreements);
    ASSERT_TRUE(view);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !agreements->loading() && view->pageCount() == 1; }, 20));

    // Both ways of closing run in one test, so the second pass also shows that "Detalle" opens a
    // new sheet after the first was closed.
    for (const char* way : {"Cerrar", "Esc"}) {
        SCOPED_TRACE(way);
        auto* detalle = ctControl(view->pages()->widget(), QStringLiteral("Detalle"));
        ASSERT_TRUE(detalle);
        QTest::mouseClick(detalle, Qt::LeftButton);
        auto* sheet = topView<dashboardsqt::PDVAAEEDetailsView>();
        ASSERT_TRUE(sheet) << "the details have a view of their own";
        EXPECT_EQ(topModal<PDVAAEEDetails>()->title(), u"Condiciones del Acuerdo: 0000012345");
        EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("titleTop"))->text(), QStringLiteral("Acción Especial"));
        EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("lbAcuerdo"))->text(), QStringLiteral("0000012345"));
        EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("lbFechasValidez"))->text(),
                  QStringLiteral("01/01/2026 - 31/12/2027"));

        // The header row and the two lines, each cut into 30, 30, 20, 10 and 10 % of the row, without gaps.
        auto* table = sheet->table();
        ASSERT_TRUE(table);
        // Just the direct children with one of the two exact names, so the labels inside the rows
        // are not counted: one header and two lines.
        const auto rows = table->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^(header|line)$")),
                                                        Qt::FindDirectChildrenOnly);
        ASSERT_EQ(rows.size(), 3);
        const auto texts = [](QWidget* row) {
            QStringList out;
            for (int i = 1; i <= 5; ++i)
                out << row->findChild<QLabel*>(QStringLiteral("label%1").arg(i))->text();
            return out;
        };
        EXPECT_EQ(texts(rows[0]),
                  (QStringList{QStringLiteral("Código"), QStringLiteral("Descripción"), QStringLiteral("Importe"),
                               QStringLiteral("Por"), QStringLiteral("UM")}));
        EXPECT_EQ(texts(rows[1]),
                  (QStringList{QStringLiteral("M1"), QStringLiteral("Aurora Lager"), QStringLiteral("1.234,50 EUR"),
                               QStringLiteral("6"), QStringLiteral("HL")}));
        // Two columns from the third on. A zero amount is still written out with its currency, and
        // the quantity 1.5 keeps its decimal point while the amounts use a comma.
        EXPECT_EQ(texts(rows[2]).mid(2, 2), (QStringList{QStringLiteral("0,00 EUR"), QStringLiteral("1.5")}));
        for (auto* row : rows) {
            const double w = row->width();
            const double shares[] = {0.3, 0.3, 0.2, 0.1, 0.1};
            // The running edge of the cells: each must start where the last one ended. In a row
            // 704 wide the shares are 211.2, 211.2, 140.8, 70.4 and 70.4, so whole pixels may
            // differ from them by up to 1.
            int x = 0;
            for (int i = 1; i <= 5; ++i) {
                const auto g = row->findChild<QLabel*>(QStringLiteral("label%1").arg(i))->geometry();
                EXPECT_EQ(g.x(), x) << i;
                EXPECT_NEAR(g.width(), w * shares[i - 1], 1.0) << i;
                x = g.x() + g.width();
            }
            // The rounded widths still have to fill the row, with nothing left over at its right
            // end.
            EXPECT_EQ(x, row->width());
        }
        EXPECT_TRUE(rows[0]->styleSheet().contains(QStringLiteral("lightgray"))) << "the header row on light grey";
        EXPECT_EQ(rows[0]->findChild<QLabel*>(QStringLiteral("label1"))->font().pixelSize(), 17);
        EXPECT_EQ(rows[1]->findChild<QLabel*>(QStringLiteral("label1"))->font().pixelSize(), 12);
        EXPECT_EQ(rows[0]->height(), 44);
        EXPECT_EQ(rows[1]->height(), 44);
        window_->grab().save(QStringLiteral("commterms-agreement-details.png"));

        if (std::string(way) == "Cerrar") {
            auto* close = ctControl(sheet, QStringLiteral("Cerrar"));
            ASSERT_TRUE(close);
            QTest::mouseClick(close, Qt::LeftButton);
        } else {
            // Esc goes where the keyboard is: the sheet, not the agreements beneath it.
            ASSERT_TRUE(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }
        ui::qt::testing::processFor(0.1);
        // Compared with the agreements' own object, so a new screen of the same type would not
        // pass.
        EXPECT_EQ(topModal<PDVAAEEController>(), agreements) << "the sheet closed, the agreements stay";
        ASSERT_EQ(window_->navigator().modals().size(), 1u);
    }

    // The links bar leads on to the container's sections.
    CTContainer container(window_->navigator());
    agreements->setCuadroDeMandoDelegate(&container);
    EXPECT_EQ(view->linkButtons().size(), 4u);
    auto* link = ctControl(view, QStringLiteral("Base Instalada"));
    ASSERT_TRUE(link);
    QTest::mouseClick(link, Qt::LeftButton);
    ui::qt::testing::processFor(0.1);
    // The whole list is compared, so the tap made this one request and no other.
    EXPECT_EQ(container.calls, (std::vector<std::string>{"Instalaciones"}));
    // The link also closes the agreements and leaves the container free to open its section.
    EXPECT_TRUE(window_->navigator().modals().empty());
    agreements->setCuadroDeMandoDelegate(nullptr);
}

// A point of sale without conditions: its conditions table says so where the rows would be, as the other empty
// tables do, and the text reads whole.
TEST_F(CTWidgetsTest, AnEmptyConditionsTableSaysThereIsNothingToShow) {
    store_->lines = {};
    CTContainer container(window_->navigator());
    container.metodoDelegadoCommTermsMain();
    auto* view = topView<dashboardsqt::XoCommTermsMainView>();
    ASSERT_TRUE(view);
    // This screen was opened by the container and not by present(), so it is noted here for
    // TearDown's wait.
    screen_ = topModal<XoCommTermsMain>();
    QScrollArea* conditions = view->tab(1);
    ASSERT_TRUE(conditions);
    const auto said = ctLabels(conditions, QStringLiteral("No hay datos para mostrar"));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0]->isVisible());
    // Mapped into the viewport because a label scrolled out of sight still counts as visible to
    // Qt.
    const QRect at(said[0]->mapTo(conditions->viewport(), QPoint()), said[0]->size());
    EXPECT_TRUE(conditions->viewport()->rect().intersects(at));
    view->grab().save(QStringLiteral("commterms-empty-conditions.png"));
    for (const auto& m : testsupport::textfit::misfits(view, QStringLiteral("XoCommTermsMain")))
        ADD_FAILURE() << m.toStdString();
}

// Follows one path through the screens: the tabs' cells, the thresholds and back, the lines and
// back, then the controls that leave for the container. Views are fetched again after each way
// back, because the container opens a new screen each time.
TEST_F(CTWidgetsTest, TheCommercialTermsScreenShowsItsTabsInColumnsAndLeadsByTapsAndBack) {
    store_->hierarchy = {{u"CT1", u"BAR", u"SG1", u"MK1", u"Barril", u"Lager", u"Marca Uno", u"Caña"}};
    auto live = agreement(u"0000012345", u"YFPE");
    live.fechaIni = ctDay(2026, 3, 1);
    live.numMeses = 24;
    live.costeTeo = ctDec("12345.67");
    auto ended = agreement(u"0000099999", u"ZPEX");
    ended.statAcuer = u"X";  // not live: not listed
    store_->agreementRows = {live, ended};
    store_->materials = {{u"M1", u"Lager 30L", u"BAR", u"Barril", u"CT1"}};
    store_->types = {{u"01", u"Descuento libre", u"X", u"X", std::nullopt, std::nullopt, ctDec("0")}};
    auto outside = line(1, daysFromNow(30));
    // Beyond the threshold of 5 set below, so the line is expected to read "Fuera de política".
    outside.discount = ctDec("-12");
    outside.comments = u"Revisar en enero";
    auto inside = line(2, daysFromNow(-3), u"F");  // ended, but awaiting approval
    inside.discount = ctDec("7.5");
    store_->lines = {outside, inside};
    store_->thresholdRows = {{u"C", u"*", u"BAR", u"CT1", u"MK1", u"FA", ctDec("5"), ctDec("0.3"), u""}};

    CTContainer container(window_->navigator());
    // Opens the screen as the container would, which also makes the container its delegate;
    // without that, "Editar" and the links would have nobody to ask.
    const auto open = [&] {
        container.metodoDelegadoCommTermsMain();
        return topView<dashboardsqt::XoCommTermsMainView>();
    };
    auto* view = open();
    ASSERT_TRUE(view) << "the screen has a view of its own";
    screen_ = topModal<XoCommTermsMain>();
    EXPECT_EQ(view->geometry().size(), QSize(1024, 768));
    for (const char* name : {"Atrás", "Umbrales Descuento", "Más información", "Editar", "Información General",
                             "Actividades", "Acuerdos Especiales", "Base Instalada", "Venta Mensual"})
        EXPECT_TRUE(ctControl(view, QString::fromUtf8(name))) << name;
    // The links from x 68 to 933 at y 700; the detail buttons at the right of their title bars.
    ASSERT_EQ(view->linkButtons().size(), 5u);
    EXPECT_EQ(view->linkButtons().front()->geometry(), QRect(68, 700, 202, 50));
    // QRect's right() is the last pixel inside, so one is added to get the edge: 68 + 865 = 933.
    EXPECT_EQ(view->linkButtons().back()->geometry().right() + 1, 933);
    EXPECT_EQ(view->detailButton(0)->geometry(), QRect(1024 - 140, 3, 113, 35));
    EXPECT_EQ(view->detailButton(1)->parentWidget()->geometry(), QRect(10, 420, 1005, 40));

    // The tabs under their column titles: one framed label per column, at the column's box.
    auto* aaee = view->tab(0);
    auto* coco = view->tab(1);
    EXPECT_EQ(aaee->geometry(), QRect(10, 190, 1005, 192));
    EXPECT_EQ(coco->geometry(), QRect(10, 491, 1005, 192));
    // Gives an empty rectangle when the text is shown nowhere or more than once, so such a case
    // fails the comparison with the expected box.
    const auto cellAt = [](QWidget* tab, const QString& text) -> QRect {
        const auto found = ctLabels(tab, text);
        return found.size() == 1 ? found[0]->geometry() : QRect();
    };
    EXPECT_EQ(cellAt(aaee, QStringLiteral("0000012345")), QRect(0, 0, 113, 25));
    EXPECT_EQ(cellAt(aaee, QStringLiteral("01/03/2026")), QRect(113, 0, 113, 25));
    EXPECT_EQ(cellAt(aaee, QStringLiteral("24")), QRect(449, 0, 110, 25));
    // The estimated cost of 12345.67 is shown with a single decimal, rounded up to 12.345,7.
    EXPECT_EQ(cellAt(aaee, QStringLiteral("12.345,7")), QRect(559, 0, 110, 25));
    EXPECT_TRUE(ctLabels(aaee, QStringLiteral("0000099999")).empty());
    const auto materials = ctLabels(coco, QStringLiteral("Lager 30L"));
    ASSERT_EQ(materials.size(), 2u) << "both lines name their material";
    // The order in which the two labels are found does not matter for their union. The rows are 25
    // high and start at 0 and 24, overlapping by one pixel, so together they end at 49.
    EXPECT_EQ(materials[0]->geometry().united(materials[1]->geometry()), QRect(0, 0, 300, 49));
    EXPECT_EQ(cellAt(coco, QStringLiteral("-12,00 %")), QRect(300, 0, 110, 25));
    EXPECT_EQ(cellAt(coco, QStringLiteral("Fuera de política")), QRect(520, 0, 140, 25));
    EXPECT_EQ(cellAt(coco, QStringLiteral("7,50 %")), QRect(300, 24, 110, 25));
    EXPECT_EQ(cellAt(coco, QStringLiteral("Pendiente de Aprobación")), QRect(660, 24, 140, 25));
    auto* comments = coco->widget()->findChild<QTextEdit*>(QStringLiteral("comentarios"));
    ASSERT_TRUE(comments);
    EXPECT_EQ(comments->toPlainText(), QStringLiteral("Revisar en enero"));
    EXPECT_TRUE(comments->isReadOnly());
    EXPECT_EQ(comments->geometry(), QRect(805, 0, 195, 24));
    // Each column has its own label, so no label may hold several values joined by a dot.
    for (auto* l : coco->widget()->findChildren<QLabel*>())
        EXPECT_FALSE(l->text().contains(QStringLiteral(" · "))) << l->text().toStdString();
    window_->grab().save(QStringLiteral("commterms-main.png"));

    // The thresholds come over the screen and close back to it.
    QTest::mouseClick(ctControl(view, QStringLiteral("Umbrales Descuento")), Qt::LeftButton);
    // The thresholds are a second modal over this screen, so closing them leaves the same view in
    // place and it can be used again below.
    auto* thresholds = topView<dashboardsqt::XoCTUmbralesView>();
    ASSERT_TRUE(thresholds);
    QTest::mouseClick(ctControl(thresholds, QStringLiteral("X")), Qt::LeftButton);
    ui::qt::testing::processFor(0.1);
    EXPECT_TRUE(topModal<XoCommTermsMain>()) << "back on the commercial terms";

    // "Editar" leads through the container to the lines, whose "Atrás" comes back to a new commercial terms
    // screen.
    QTest::mouseClick(ctControl(view, QStringLiteral("Editar")), Qt::LeftButton);
    auto* lines = topView<dashboardsqt::XoCommTermsView>();
    ASSERT_TRUE(lines);
    // One modal, not two: the commercial terms were closed before the lines were opened.
    EXPECT_EQ(window_->navigator().modals().size(), 1u) << "the commercial terms left for the lines";
    EXPECT_EQ(container.calls.back(), "CommTerms");
    // The line editor slides in by "Nueva línea" and leaves by its "Cancelar".
    auto* nueva = ctControl(lines, QStringLiteral("Nueva línea"));
    ASSERT_TRUE(nueva);
    QTest::mouseClick(nueva, Qt::LeftButton);
    // The panel exists as soon as it starts to slide, so the test can look for its "Cancelar"
    // without waiting for it to arrive.
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return lines->editorPanel() != nullptr; }, 10));
    auto* cancelar = ctControl(lines->editorPanel(), QStringLiteral("Cancelar"));
    ASSERT_TRUE(cancelar);
    QTest::mouseClick(cancelar, Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return lines->editorPanel() == nullptr; }, 10));
    QTest::mouseClick(ctControl(lines, QStringLiteral("Atrás")), Qt::LeftButton);
    // The earlier view belonged to a screen that has been closed, so the pointer is replaced
    // before it is used again.
    view = topView<dashboardsqt::XoCommTermsMainView>();
    ASSERT_TRUE(view);
    EXPECT_EQ(container.calls.back(), "CommTermsMain");

    // "Más información" and the links leave for the container's sections; "Atrás" alone cancels.
    struct Case {
        const char* control;
        const char* call;
    };
    // The first case uses the view just fetched; each tap closes the screen, so the later ones
    // open it again.
    for (const auto& c : {Case{"Más información", "AAEE"}, Case{"Base Instalada", "Instalaciones"},
                          Case{"Venta Mensual", "Condiciones"}, Case{"Atrás", "cancelarCuadroMando"}}) {
        SCOPED_TRACE(c.control);
        if (!view)
            view = open();
        ASSERT_TRUE(view);
        auto* control = ctControl(view, QString::fromUtf8(c.control));
        ASSERT_TRUE(control);
        QTest::mouseClick(control, Qt::LeftButton);
        ui::qt::testing::processFor(0.1);
        // Opening the screen has itself added "CommTermsMain", so a tap that did nothing would
        // leave that as the last entry.
        EXPECT_EQ(container.calls.back(), c.call);
        // The control closes the screen besides making its request.
        EXPECT_FALSE(topModal<XoCommTermsMain>());
        // The widget has gone with its screen, and null makes the next pass open a new one.
        view = nullptr;
    }
}

// A long distributor's name in the card dashboard's header stays clear of its row's title.
TEST_F(CTWidgetsTest, TheCardDashboardsHeaderKeepsALongValueClearOfItsTitle) {
    store_->resellerNameRow = u"Hostelería Central Distribución";
    store_->agreementRows = {agreement(u"0000012345", u"YPRA")};
    auto dashboard = std::make_shared<PDVAAEEViewController>(u"P1");
    auto* view = present<dashboardsqt::PDVAAEECardsView>(dashboard);
    ASSERT_TRUE(view);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !dashboard->loading(); }, 20));
    ui::qt::testing::processFor(0.1);
    auto* row = view->header()->findChild<QWidget*>(QStringLiteral("dataRow2"));
    ASSERT_TRUE(row);
    // The whole name is expected, not a shortened one, so the fit check that follows has to be met
    // without cutting it.
    EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("dataValue"))->text(),
              QStringLiteral("Hostelería Central Distribución"));
    view->header()->grab().save(QStringLiteral("aaee-cards-header-long.png"));
    for (const auto& m : testsupport::textfit::misfits(view->header(), QStringLiteral("Acuerdos especiales")))
        ADD_FAILURE() << m.toStdString();
}

TEST_F(CTWidgetsTest, TheCardDashboardDrawsItsHeaderAndOneCardPerAgreement) {
    // Three agreements, one for each colour of the cards' lights: 15000 gives red, 3000 green, and
    // the ended one grey in spite of its 20000.
    auto red = agreement(u"0000012345", u"YPRA");
    red.impAcPro = ctDec("15000");
    red.rentabilidad = ctDec("12.5");
    auto other = agreement(u"2", u"ZZZZ");
    other.impAcPro = ctDec("3000");
    other.rentabilidad = ctDec("-55");
    auto old = agreement(u"3", u"ZZZZ");
    old.impAcPro = ctDec("20000");
    old.fechaFin = ct::addCalendar(now(), -7, 0);  // ended seven months ago: grey, and not counted
    store_->agreementRows = {red, other, old};
    auto dashboard = std::make_shared<PDVAAEEViewController>(u"P1");
    auto* view = present<dashboardsqt::PDVAAEECardsView>(dashboard);
    ASSERT_TRUE(view) << "the dashboard has its own widget";
    // The cards are built after the data has loaded, so their number is waited for as well.
    ASSERT_TRUE(
        ui::qt::testing::processUntil([&] { return !dashboard->loading() && view->cardWidgets().size() == 3; }, 20));

    // The header: the name in its band, the data rows, the overall light in the "Acuerdos Especiales" link.
    auto* titulo = view->header()->findChild<QLabel*>(QStringLiteral("titulo"));
    ASSERT_TRUE(titulo);
    EXPECT_EQ(titulo->text(), QStringLiteral("Bar Pepe"));
    EXPECT_EQ(dashboard->navigationTitle(), u"Acuerdos especiales: Bar Pepe");
    const std::pair<const char*, const char*> data[] = {{"Código", "P1"},
                                                        {"Municipio", "Sevilla"},
                                                        {"Distribuidor", "Distribuciones Sur"},
                                                        {"Canal Horeca", "Bar"},
                                                        {"Frente", "Activación"}};
    for (int i = 0; i < 5; ++i) {
        auto* row = view->header()->findChild<QWidget*>(QStringLiteral("dataRow%1").arg(i));
        ASSERT_TRUE(row) << i;
        // The rows start at 75, 119, 163, 207 and 251; each is 43 high in a step of 44, which
        // leaves a line of one pixel between them.
        EXPECT_EQ(row->geometry(), QRect(12, 75 + 44 * i, 280, 43));
        EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("dataTitle"))->text(), QString::fromUtf8(data[i].first));
        EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("dataValue"))->text(), QString::fromUtf8(data[i].second));
    }
    auto* link = view->header()->findChild<QWidget*>(QStringLiteral("link2"));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->findChild<QLabel*>(QStringLiteral("linkTitle"))->text(), QStringLiteral("Acuerdos Especiales"));
    EXPECT_EQ(view->overallLight()->parentWidget(), link);
    EXPECT_EQ(view->overallLight()->pos(), QPoint(170, 12));
    // Red, after the first agreement, the worst of those that count.
    EXPECT_EQ(view->overallLight()->property("image").toString(), QStringLiteral("3rojo.png"));

    // The cards side by side, 348 points apart.
    const auto cards = view->cardWidgets();
    EXPECT_EQ(cards[0]->geometry(), QRect(0, 0, 340, 664));
    EXPECT_EQ(cards[1]->geometry(), QRect(348, 0, 340, 664));
    EXPECT_EQ(cards[2]->geometry(), QRect(696, 0, 340, 664));
    // Three steps of 348 make 1044: each card is 340 wide with a gap of 8 after it, the last one
    // included.
    EXPECT_EQ(view->cards()->widget()->width(), 1044);
    // The row follows a sideways drag and stays where the finger left it.
    ctDrag(view->cards(), QPoint(500, 600), QPoint(350, 600));
    // From x 500 to 350 the finger goes 150 to the left, and the row does not move on to a card's
    // edge afterwards.
    EXPECT_EQ(view->cards()->horizontalScrollBar()->value(), 150);
    ctDrag(view->cards(), QPoint(100, 600), QPoint(500, 600));
    EXPECT_EQ(view->cards()->horizontalScrollBar()->value(), 0) << "no further than the first card";
    // A value sits in the row of its title, inside the card, and neither is cut.
    const auto valueOf = [](QWidget* card, const char* table, const char* title) -> QString {
        auto* t = card->findChild<QWidget*>(QString::fromLatin1(table));
        if (!t || !card->rect().contains(t->geometry()))
            return QStringLiteral("<no table inside the card>");
        const auto titles = t->findChildren<QLabel*>(QStringLiteral("rowTitle"));
        const auto values = t->findChildren<QLabel*>(QStringLiteral("rowValue"));
        for (auto* l : titles) {
            if (l->text() != QString::fromUtf8(title))
                continue;
            // The value has to be at the same height as the title and inside its table. The
            // title's label is the measure for both texts: if their widths together exceeded it,
            // they would run into each other.
            for (auto* v : values)
                if (v->y() == l->y() && t->rect().contains(v->geometry()) &&
                    l->fontMetrics().horizontalAdvance(l->text()) + v->fontMetrics().horizontalAdvance(v->text()) <=
                        l->width())
                    return v->text();
            return QStringLiteral("<no value in the row>");
        }
        return QStringLiteral("<no row>");
    };
    // The card shows the agreement's number without the leading zeros of its code.
    EXPECT_EQ(valueOf(cards[0], "financialData", "Nº Acuerdo"), QStringLiteral("12345"));
    EXPECT_EQ(valueOf(cards[0], "financialData", "Tipo"), QStringLiteral("YPRA"));
    EXPECT_EQ(valueOf(cards[0], "currentSituation", "Importe Acumulado Provisionado"), QStringLiteral("15.000,00"));
    EXPECT_EQ(valueOf(cards[0], "currentSituation", "Rentabilidad del acuerdo"), QStringLiteral("12,50%"));
    // A title of 44 and ten rows of 25 make 294; the current situation has five rows and is 169
    // high.
    EXPECT_EQ(cards[0]->findChild<QWidget*>(QStringLiteral("financialData"))->height(), 44 + 10 * 25);
    EXPECT_EQ(cards[0]->findChild<QWidget*>(QStringLiteral("currentSituation"))->height(), 44 + 5 * 25);

    // The lights, and in "VOQ" no profitability light and the details button only for other types than YPRA.
    const auto image = [](QWidget* card, const char* name) {
        // A label that is not there gives an empty name, which matches none of the expected
        // images.
        auto* l = card->findChild<QLabel*>(QString::fromLatin1(name));
        return l ? l->property("image").toString() : QString();
    };
    EXPECT_EQ(image(cards[0], "semaforoImage"), QStringLiteral("3rojo.png"));
    EXPECT_EQ(image(cards[1], "semaforoImage"), QStringLiteral("3verde.png"));
    EXPECT_EQ(image(cards[2], "semaforoImage"), QStringLiteral("3gris"));
    for (auto* card : cards) {
        auto* light = card->findChild<QLabel*>(QStringLiteral("semaforoImage"));
        auto* caption = card->findChild<QLabel*>(QStringLiteral("semaforoImageLabel"));
        ASSERT_TRUE(light && caption);
        // Only the horizontal centres are compared, so the caption may stand above or below its
        // light.
        EXPECT_EQ(caption->geometry().center().x(), light->geometry().center().x()) << "the caption is centred";
        // isVisibleTo() asks whether the label would show if the card did, so a card scrolled out
        // of the window gives the same answer as one in sight.
        EXPECT_FALSE(card->findChild<QLabel*>(QStringLiteral("semaforoRentabilidadImage"))->isVisibleTo(card));
    }
    // The first card is the YPRA agreement, which has no details button; the second, a ZZZZ, has
    // one.
    EXPECT_FALSE(cards[0]->findChild<QPushButton*>(QStringLiteral("ibDetailsBtn"))->isVisibleTo(cards[0]));
    EXPECT_TRUE(cards[1]->findChild<QPushButton*>(QStringLiteral("ibDetailsBtn"))->isVisibleTo(cards[1]));
    window_->grab().save(QStringLiteral("commterms-cards.png"));

    ASSERT_TRUE(view->backButton());
    QTest::mouseClick(view->backButton(), Qt::LeftButton);
    ui::qt::testing::processFor(0.05);
    EXPECT_TRUE(window_->navigator().modals().empty()) << "\"Atrás\" closes the dashboard";
}

}  // namespace
}  // namespace app
