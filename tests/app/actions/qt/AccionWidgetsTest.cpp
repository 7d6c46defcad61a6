// The commercial-action widgets offscreen: the list's toolbar opens the filter and its search field narrows the
// rows as they are typed; the list drives the detail with its header and groups, the comment cards
// page with a drag, the filter popover hands its search to the list, and the activation list shows its waiting row
// and then its rows; each text of the list rows and of the activation rows is drawn where the row places it.
// Pictures are written beside the test program for people to look at.
#include <gtest/gtest.h>

#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QFontMetrics>
#include <QtGui/QPaintDevice>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTextEdit>

#include <memory>
#include <optional>
#include <vector>

#include "AccionFixture.h"
#include "platform/ui/qt/textfit/TextFit.h"
#include "app/actions/XoAComentario.h"
#include "app/actions/XoAEstado.h"
#include "app/actions/XoAccionDetalle.h"
#include "app/actions/XoAccionPrincipal.h"
#include "app/actions/XoFiltroAccion.h"
#include "app/actions/qt/XoAccionViews.h"
#include "app/resources/AppImages.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/TextFieldWidget.h"

namespace app::testing {
namespace {

// A paint device that keeps the texts painted on it (each line with where it starts) and draws nothing else.
class AccionDrawnTexts final : public QPaintDevice {
  public:
    // The text is kept just as the painter handed it over, padding included; textsIn and find trim
    // it when they read it.
    struct Drawn {
        QString text;
        QPointF at;  // the baseline's start, in the device's coordinates
    };
    // The size has to be that of the widget to be rendered, because metric() reports it as the
    // device's width and height and the texts are later looked up in that widget's own
    // coordinates.
    explicit AccionDrawnTexts(QSize size) : size_(size) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
    const std::vector<Drawn>& texts() const { return engine_.texts; }
    // The texts drawn within `area`, trimmed.
    std::vector<QString> textsIn(const QRectF& area) const {
        // The result keeps the drawing order, so a test that compares it with a list also checks
        // which text is painted first. A text counts as inside when its baseline's start is
        // inside: one that starts in the area and runs out of it is still listed.
        std::vector<QString> out;
        for (const auto& d : engine_.texts)
            if (area.contains(d.at))
                out.push_back(d.text.trimmed());
        return out;
    }
    // The first match in drawing order wins, and it is returned as a copy that does not depend on
    // the device staying alive. The comparison is on the whole trimmed text, so "Carta" does not
    // find "Carta con marcas Brisa".
    std::optional<Drawn> find(const QString& text, const QRectF& area) const {
        for (const auto& d : engine_.texts)
            if (d.text.trimmed() == text && area.contains(d.at))
                return d;
        return std::nullopt;
    }

  protected:
    // Fixed answers keep the measurements independent of the machine's screen. At 96 dots per inch
    // a font of 12 points is 16 pixels high, and a ratio of 1 makes a device pixel equal to a
    // widget's coordinate unit.
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth:
                return size_.width();
            case PdmHeight:
                return size_.height();
            case PdmDepth:
                return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                // Qt asks for this ratio as an integer in fixed point, so the ratio of 1 has to be
                // given multiplied by the scale; a plain 1 here would mean a ratio close to zero.
                return static_cast<int>(devicePixelRatioFScale());
            default:
                return QPaintDevice::metric(m);
        }
    }

  private:
    class Engine final : public QPaintEngine {
      public:
        // Claiming every feature keeps QPainter from emulating transforms by itself, so positions
        // reach the engine untransformed and drawTextItem has to map them.
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        // QPainter gives up painting on a device whose engine returns false here, and no text
        // would be recorded.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        // The point arrives in the painter's current coordinates, which move with each translation
        // made while painting. The device transform brings it back to the device: with the painter
        // moved 60 down, a text at (20, 25) is recorded at (20, 85).
        void drawTextItem(const QPointF& p, const QTextItem& item) override {
            texts.push_back({item.text(), painter()->deviceTransform().map(p)});
        }
        Type type() const override { return QPaintEngine::User; }
        // Texts pile up in drawing order and nothing empties the list, so a device is good for one
        // rendering; drawnTexts makes a new one at each call.
        std::vector<Drawn> texts;
    };
    QSize size_;
    // paintEngine() is const in Qt's interface but has to return an engine that can be written to,
    // hence mutable.
    mutable Engine engine_;
};

// What the table's canvas draws.
std::unique_ptr<AccionDrawnTexts> drawnTexts(ui::qt::TableWidget* table) {
    // The device takes the canvas's full size and the canvas renders from its own origin, so a
    // recorded position can be compared directly with the rectangles of table->rectFor. It is held
    // by pointer because a QPaintDevice cannot be copied.
    auto device = std::make_unique<AccionDrawnTexts>(table->canvas()->size());
    table->canvas()->render(device.get());
    return device;
}

// Fixture with the list and its detail side by side in a real window, over three seeded actions. A
// test starts with the list already read; data changed afterwards is seen only by a screen that
// reads later.
class AccionWidgetsTest : public AccionTest {
  protected:
    // Runs once, before the first test. Qt needs its application object before a widget can exist,
    // and the views have to be registered before SetUp shows the first screen.
    static void SetUpTestSuite() {
        ui::qt::testing::ensureTestApplication();
        registerAppImages();
        actionsqt::registerActionViews();
    }
    void SetUp() override {
        AccionTest::SetUp();
        customizing();
        // A1 carries "Aurora" in its product and in a comment but not in its name, so the search
        // for "aur" must leave it out and find A2 alone.
        auto verano = action(u"A1", u"Barril de verano en terrazas", true);
        verano.productId = u"100200";
        verano.productText = u"Barril Aurora 30 L";
        data_->actions = {verano, action(u"A2", u"Degustación Aurora en barra", true, u"ZA02"),
                          action(u"A3", u"Carta con marcas Brisa", false, u"ZA03", u"E0001")};
        data_->channelRowsTable = {{u"A1", u"02"}, {u"A1", u"03"}};
        data_->quotas[u"A1"] = {5, 3, 1};
        // One comment for each card, in the order in which the cards page: the description is card
        // 0, ZRES card 1 and ZAMS card 2.
        data_->comments[{u"A1", u"DESC"}] = {u"Colocar barril Aurora en terrazas."};
        data_->comments[{u"A1", u"ZRES"}] = {u"Confirmar la fecha de instalación."};
        data_->comments[{u"A1", u"ZAMS"}] = {u"Fotografiar la terraza."};
        // The two activations differ in state and in address: only P1 gets an address row below,
        // so L2 shows the text for an unknown place.
        data_->addActivation(u"A1", u"L1", u"P1", u"E0002", u"Bar Sol");
        data_->addActivation(u"A1", u"L2", u"P2", u"E0001", u"Cervecería El Grifo");
        data_->addressRows[u"P1"] = {{u"X", u"Calle", u"del Sol", u"12", u"Madrid"}};
        // The bridge is made before the window and destroyed after it, so the loop can still
        // deliver posted work during the window's whole life.
        bridge_ = std::make_unique<ui::qt::MainLoopBridge>();
        window_ = std::make_unique<ui::qt::AppWindow>();
        // The screens below are built without being given a navigator; this context is where the
        // new window's one is made known, so it is set before they are created.
        AppContext::current().navigator = &window_->navigator();
        window_->show();
        // The list is given the same detail object that the right pane shows. That is why a click
        // on a row can be checked through detail_.
        detail_ = std::make_shared<XoAccionDetalle>(data_);
        list_ = std::make_shared<XoAccionPrincipal>(detail_, data_);
        window_->navigator().showSplitView(list_, detail_);
        // The rows are read in the background, so the loop runs until the list stops calculating.
        // A failure here is fatal and keeps the test's body from running on a half-filled list.
        ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !list_->estaCalculando(); }));
    }
    // The screens go first, then the window that showed them. The short run of the loop lets work
    // that was already posted finish while the bridge still exists.
    void TearDown() override {
        list_.reset();
        detail_.reset();
        window_.reset();
        ui::qt::testing::processFor(0.01);
        bridge_.reset();
        AccionTest::TearDown();
    }
    // Waits for the screen's view and casts it to the expected widget. A view of another type
    // counts as not there yet, so it ends as a timeout with a null result. The check is an EXPECT
    // because an ASSERT cannot be used in a function that returns a value; callers assert the
    // pointer themselves.
    template <typename W>
    W* viewOf(const ui::ScreenPtr& screen) {
        W* found = nullptr;
        EXPECT_TRUE(ui::qt::testing::processUntil([&] {
            found = dynamic_cast<W*>(window_->navigator().viewFor(screen));
            return found != nullptr;
        }));
        return found;
    }
    // The list's rows, under its toolbar.
    ui::qt::TableWidget* listTable() {
        // Looked up at each call, so a test that has put a new list in list_ gets the new list's
        // table.
        auto* view = viewOf<actionsqt::AccionPrincipalWidget>(list_);
        return view ? view->table() : nullptr;
    }
    // The shown button of `in` whose accessible name is `name`.
    static QPushButton* buttonNamed(QWidget* in, const QString& name) {
        // Matching goes by accessible name because the visible title may be padded, as in "
        // Filtros    ". Hidden buttons are passed over, and the search covers the children at
        // every depth.
        for (auto* b : in->findChildren<QPushButton*>())
            if (b->accessibleName() == name && b->isVisible())
                return b;
        return nullptr;
    }
    // Sends a real mouse click to the middle of the row, in the canvas's coordinates, so the
    // table's own hit testing is exercised. When the row has no rectangle the assertion leaves
    // only this helper; the test goes on with its failure recorded.
    static void click(ui::qt::TableWidget* table, ui::IndexPath path) {
        const auto rect = table->rectFor(path);
        ASSERT_TRUE(rect);
        QTest::mouseClick(table->canvas(), Qt::LeftButton, {}, rect->center().toPoint());
    }

    // Declared in the order of creation, so that even without TearDown they would be destroyed
    // from the screens back to the bridge.
    std::unique_ptr<ui::qt::MainLoopBridge> bridge_;
    std::unique_ptr<ui::qt::AppWindow> window_;
    std::shared_ptr<XoAccionDetalle> detail_;
    std::shared_ptr<XoAccionPrincipal> list_;
};

TEST_F(AccionWidgetsTest, TheListDrivesTheDetailWithItsHeaderAndGroups) {
    auto* table = listTable();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rowCount(), 3);
    // Paths are section and row, so this is the first row, A1.
    click(table, {0, 0});
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return detail_->obtenerClaveAccion().has_value(); }));
    EXPECT_EQ(detail_->obtenerClaveAccion(), u"A1");
    auto* view = viewOf<actionsqt::AccionDetalleWidget>(detail_);
    ASSERT_TRUE(view);
    // The detail's two tables appear after the key is set, so they are waited for before their
    // sections are counted.
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return view->headerTable() && view->groupTable(); }));
    EXPECT_EQ(view->headerTable()->sectionCount(), 4);
    EXPECT_EQ(view->groupTable()->sectionCount(), 3);
    // The first section's title is the action's name, which shows that the header was filled from
    // the row that was clicked.
    EXPECT_EQ(view->headerTable()->headerTitles().front(),
              QStringLiteral("Barril de verano en terrazas").toStdU16String());
    window_->grab().save(QStringLiteral("actions-list-detail.png"));
}

TEST_F(AccionWidgetsTest, AGroupsCompactCopyInTheMenuPaneIsLaidOutAtTheMenuPanesWidthFromItsFirstOpening) {
    auto* table = listTable();
    ASSERT_TRUE(table);
    click(table, {0, 0});
    auto* view = viewOf<actionsqt::AccionDetalleWidget>(detail_);
    ASSERT_TRUE(view);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return view->headerTable() && view->groupTable(); }));
    // A group of the detail: the compact copy of the action goes over the list, the group's screen in the detail.
    click(view->groupTable(), {0, 0});
    // The left pane's stack held the list alone; the compact copy on top of it makes two.
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] { return window_->navigator().stack(ui::Pane::master).size() == 2; }));
    const auto copy = window_->navigator().stack(ui::Pane::master).back();
    // The copy is a separate detail screen that the tests hold no pointer to, so it is taken from
    // the top of the stack.
    ASSERT_TRUE(std::dynamic_pointer_cast<XoAccionDetalle>(copy));
    auto* copyView = viewOf<actionsqt::AccionDetalleWidget>(copy);
    ASSERT_TRUE(copyView);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return copyView->headerTable() && copyView->groupTable(); }));
    // Leaves time for the pane to settle, so that the widths measured are the final ones.
    ui::qt::testing::processFor(0.5);
    EXPECT_EQ(copyView->width(), 320);
    auto* scroll = copyView->scrollArea();
    // The two bounds work together: more than 290 rules out a content too narrow for the 320-point
    // pane, and no more than the viewport rules out one that would have to scroll sideways.
    EXPECT_GT(scroll->widget()->width(), 290) << "laid out at the pane's width, not a default one";
    EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width()) << "the copy fits the pane";
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "no sideways scroll bar";
    EXPECT_EQ(copyView->headerTable()->width(), scroll->widget()->width());
    window_->grab().save(QStringLiteral("actions-compact-copy.png"));
}

TEST_F(AccionWidgetsTest, AListRowDrawsItsNameTypeStatusAndValidityInTheirLabels) {
    auto* table = listTable();
    ASSERT_TRUE(table);
    const auto row = table->rectFor({0, 2});  // "Carta con marcas Brisa": type ZA03, status E0001, no dates
    ASSERT_TRUE(row);
    const auto drawnRows = drawnTexts(table);
    const AccionDrawnTexts& drawn = *drawnRows;
    const std::vector<QString> texts = drawn.textsIn(*row);
    // The comparison is exact in content and order, so an extra text in the row or a missing one
    // fails as well.
    EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("Carta con marcas Brisa"), QStringLiteral("Carta"),
                                           QStringLiteral("Planificada"), QStringLiteral("Sin periodo de validez")}));
    // Type and status one under the other, the validity at the bottom, right-aligned against its label's end.
    const auto type = drawn.find(QStringLiteral("Carta"), *row),
               status = drawn.find(QStringLiteral("Planificada"), *row),
               validity = drawn.find(QStringLiteral("Sin periodo de validez"), *row);
    ASSERT_TRUE(type && status && validity);
    // Positions are taken relative to the row's corner, which makes them independent of where the
    // row lies in the table.
    EXPECT_NEAR(type->at.x() - row->x(), 20, 1);
    EXPECT_LT(type->at.y(), status->at.y());
    EXPECT_LT(status->at.y(), validity->at.y());
    // A left-aligned text would start at 20. Starting beyond 150 means that the text, less than
    // 170 points long, was pushed towards the label's end at 320.
    EXPECT_GT(validity->at.x() - row->x(), 150) << "right-aligned in 20 .. 320";
    EXPECT_GT(validity->at.y() - row->y(), 70);
}

// A name on two lines, the type and status under it and the validity with its year: each whole, none over another.
TEST_F(AccionWidgetsTest, AListRowsTextsFitTheirLabels) {
    auto longName = action(u"A4", u"Promoción Roble en locales de noche y terrazas de verano", true);
    // The two dates fall in different years, so the validity has to show the year, which makes it
    // a long text too.
    longName.start = day(2026, 12, 25);
    longName.end = day(2027, 7, 2);
    data_->actions.push_back(longName);
    // The list made in SetUp has already read its three rows; a new one reads the data again and
    // finds the fourth.
    list_ = std::make_shared<XoAccionPrincipal>(detail_, data_);
    window_->navigator().showSplitView(list_, detail_);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !list_->estaCalculando(); }));
    auto* table = listTable();
    ASSERT_TRUE(table);
    ASSERT_EQ(table->rowCount(), 4);
    ui::qt::testing::processFor(0.05);
    // The misfits are gathered first, so that one failure names them all.
    QStringList unfit;
    for (const auto& m : testsupport::textfit::misfits(window_.get(), QStringLiteral("XoAccionPrincipal")))
        unfit << m;
    EXPECT_TRUE(unfit.isEmpty()) << unfit.join(u'\n').toStdString();
}

TEST_F(AccionWidgetsTest, TheCommentCardsPageWithADrag) {
    // The detail must hold its action before the comment screen is built, because the comments
    // screen receives nothing but the detail.
    detail_->mostrarDetalleAccion(u"A1");
    auto comments = std::make_shared<XoAComentario>(detail_);
    window_->navigator().push(ui::Pane::detail, comments, false);
    auto* view = viewOf<actionsqt::AccionComentarioWidget>(comments);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->card()->toPlainText(), QStringLiteral("Colocar barril Aurora en terrazas."));
    const QPoint from(600, 400), to(200, 400);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    // The drag goes through 11 moves, from 600 down to 200 in steps of 40, as a hand would make
    // it. Dragging to the left brings the next card.
    for (int x = from.x(); x >= to.x(); x -= 40)
        QTest::mouseMove(view, QPoint(x, 400));
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return comments->highlighted() == 1; }));
    EXPECT_EQ(view->card()->toPlainText(), QStringLiteral("Confirmar la fecha de instalación."));
    // A button goes straight to its card, and the change is complete when the click returns, so
    // nothing is waited for.
    QTest::mouseClick(view->button(2), Qt::LeftButton);
    EXPECT_EQ(comments->highlighted(), 2);
    EXPECT_EQ(view->card()->toPlainText(), QStringLiteral("Fotografiar la terraza."));
    window_->grab().save(QStringLiteral("actions-comments.png"));
    // The three buttons read their titles whole, "Comentario de MAs" the longest, with room to spare at each side;
    // the list beside them shows its rows' right ends.
    EXPECT_EQ(view->button(2)->text(), QStringLiteral("Comentario de MAs"));
    for (int i = 0; i < 3; ++i) {
        auto* b = view->button(i);
        // Six points are kept free at each side: a title 120 points wide needs a button of at
        // least 132.
        EXPECT_LE(QFontMetrics(b->font()).horizontalAdvance(b->text()) + 2 * 6, b->width()) << b->text().toStdString();
    }
    for (const auto& m : testsupport::textfit::misfits(window_.get(), QStringLiteral("XoAComentario")))
        ADD_FAILURE() << m.toStdString();
}

TEST_F(AccionWidgetsTest, TheToolbarsFilterButtonOpensTheFilterAndItsSearchFieldNarrowsTheRows) {
    auto* view = viewOf<actionsqt::AccionPrincipalWidget>(list_);
    ASSERT_TRUE(view) << "the list has its toolbar";
    auto* filtros = buttonNamed(view, QStringLiteral("Filtros"));
    ASSERT_TRUE(filtros);
    EXPECT_EQ(filtros->text(), QStringLiteral("    Filtros    "));
    // The search field beside the button, over the white box drawn for it, the rows below both.
    auto* search = view->table()->searchField();
    ASSERT_TRUE(search && search->isVisible() && search->lineEdit());
    // The field is not placed directly in the view, so its corner is mapped into the view's
    // coordinates before it is compared with the button and the box.
    const QRect field(search->mapTo(view, QPoint(0, 0)), search->size());
    EXPECT_TRUE(field.contains(QRect(155, 10, 160, 30))) << "the field covers its box";
    // QRect::right() is the last column inside the rectangle, so the button may touch the field
    // but not cover it.
    EXPECT_LE(filtros->geometry().right(), field.left());
    const auto first = view->table()->rectFor({0, 0});
    ASSERT_TRUE(first);
    EXPECT_GE(view->table()->canvas()->mapTo(view, first->topLeft().toPoint()).y(), 50);
    window_->grab().save(QStringLiteral("actions-list-toolbar.png"));
    // Empty, the field shows: its box and the placeholder inside it.
    {
        auto* empty = search;
        EXPECT_TRUE(empty->lineEdit()->text().isEmpty());
        EXPECT_EQ(empty->lineEdit()->placeholderText(), QStringLiteral("Buscar"));
        EXPECT_FALSE(empty->searchBox().isEmpty());
        EXPECT_TRUE(empty->searchBox().contains(empty->lineEdit()->geometry())) << "the text lies in the box";
        empty->grab().save(QStringLiteral("actions-list-empty-search.png"));
    }

    // Typing in lower case also shows that the search ignores case: "aur" has to find "Degustación
    // Aurora en barra".
    search->lineEdit()->setFocus();
    QTest::keyClicks(search->lineEdit(), QStringLiteral("aur"));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return list_->acciones().size() == 1; }));
    EXPECT_EQ(list_->acciones().front().actionId, u"A2");
    EXPECT_EQ(view->table()->rowCount(), 1);

    QTest::mouseClick(filtros, Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return window_->navigator().popover() != nullptr; }));
    EXPECT_TRUE(std::dynamic_pointer_cast<XoFiltroAccion>(window_->navigator().popover()));
    window_->grab().save(QStringLiteral("actions-filter-open.png"));
}

// Five types, as the demo has: their picker, open under the types' row, ends above the statuses' row, so that the
// last type ("Promoción") is not drawn over "Estatus".
TEST_F(AccionWidgetsTest, TheTypesPickerEndsAboveTheStatusesRow) {
    // The types are added before the filter opens, because it reads them then; with the fixture's
    // three they make five.
    data_->typeRows.push_back({u"ZA04", u"Material de visibilidad"});
    data_->typeRows.push_back({u"ZA05", u"Promoción"});
    auto* list = viewOf<actionsqt::AccionPrincipalWidget>(list_);
    ASSERT_TRUE(list);
    QTest::mouseClick(buttonNamed(list, QStringLiteral("Filtros")), Qt::LeftButton);
    auto filter = std::dynamic_pointer_cast<XoFiltroAccion>(window_->navigator().popover());
    ASSERT_TRUE(filter);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return filter->listaTipos().size() == 5; }));
    auto* view = viewOf<actionsqt::FiltroAccionWidget>(filter);
    ASSERT_TRUE(view);
    auto* table = view->table();
    click(table, {XoFiltroAccion::kTipo, 0});
    auto* picker = view->picker();
    ASSERT_TRUE(picker && picker->isVisible());
    // Opening the picker moves the rows below it, so the statuses' row is measured once the table
    // gives it a place again.
    ASSERT_TRUE(ui::qt::testing::processUntil([&] {
        return table->rectFor({XoFiltroAccion::kEstatus, 0}).has_value();
    }));
    const auto statuses = table->rectFor({XoFiltroAccion::kEstatus, 0});
    // The row's top is known in the canvas's coordinates and the picker's geometry in the view's,
    // so one is mapped to the other before comparing.
    const int statusTop = table->canvas()->mapTo(view, QPoint(0, static_cast<int>(statuses->top()))).y();
    EXPECT_LE(picker->geometry().bottom(), statusTop) << "the picker runs over «Estatus»";
    window_->grab().save(QStringLiteral("actions-filter-five-types.png"));
}

TEST_F(AccionWidgetsTest, TheFilterPopoverHandsItsSearchToTheList) {
    auto* list = viewOf<actionsqt::AccionPrincipalWidget>(list_);
    ASSERT_TRUE(list);
    QTest::mouseClick(buttonNamed(list, QStringLiteral("Filtros")), Qt::LeftButton);
    auto filter = std::dynamic_pointer_cast<XoFiltroAccion>(window_->navigator().popover());
    ASSERT_TRUE(filter);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return filter->listaTipos().size() == 3; }));
    auto* view = viewOf<actionsqt::FiltroAccionWidget>(filter);
    ASSERT_TRUE(view);
    auto* table = view->table();
    // The types' row opens their names below it, in the row's open footer.
    click(table, {XoFiltroAccion::kTipo, 0});
    ASSERT_TRUE(filter->selector());
    auto* picker = view->picker();
    ASSERT_TRUE(picker && picker->isVisible()) << "the types' names are drawn";
    const auto typeRow = table->rectFor({XoFiltroAccion::kTipo, 0});
    ASSERT_TRUE(typeRow);
    // The footer opens at the bottom edge of the types' row, so the picker's top is that edge,
    // mapped into the view, plus 15.
    EXPECT_EQ(picker->geometry().top(), table->canvas()->mapTo(view, QPoint(0, static_cast<int>(typeRow->bottom()))).y() + 15)
        << "15 points into the footer";
    EXPECT_EQ(picker->geometry().width(), 330);
    EXPECT_EQ(picker->rowCount(), 3);
    window_->grab().save(QStringLiteral("actions-filter-types.png"));
    click(picker, {0, 1});  // "Degustación"
    // Choosing a name closes the picker by itself, with no further tap.
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !filter->selector(); }));
    EXPECT_EQ(filter->descTipo(), u"Degustación");
    window_->grab().save(QStringLiteral("actions-filter.png"));
    click(table, {XoFiltroAccion::kBuscar, 0});
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !window_->navigator().popover(); }));
    // An ASSERT, since front() on an empty list would be undefined. A2 is the only action with the
    // chosen type, ZA02.
    ASSERT_EQ(list_->acciones().size(), 1u);
    EXPECT_EQ(list_->acciones().front().actionId, u"A2");
}

TEST_F(AccionWidgetsTest, TheActivationListShowsItsWaitingRowThenItsRows) {
    detail_->mostrarDetalleAccion(u"A1");
    auto states = std::make_shared<XoAEstado>(detail_, data_);
    window_->navigator().push(ui::Pane::detail, states, false);
    // The reading hands its rows over on the main queue, which has not run yet.
    auto* view = dynamic_cast<actionsqt::AccionEstadoWidget*>(window_->navigator().viewFor(states));
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->list());
    ASSERT_TRUE(states->busy());
    EXPECT_EQ(view->list()->rowCount(), 1);
    EXPECT_EQ(states->contenedor()->cell({0, 0}).texts.at(0), u"Obteniendo Activaciones ... ");
    EXPECT_FALSE(view->searchButton()->isEnabled());
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !states->busy(); }));
    EXPECT_EQ(view->list()->rowCount(), 2);
    EXPECT_TRUE(view->searchButton()->isEnabled());
    window_->grab().save(QStringLiteral("actions-activations.png"));
    // Sorted by name: each row's name, address line and state, the state in its label at 450 .. 650.
    const auto drawnRows = drawnTexts(view->list());
    const AccionDrawnTexts& drawn = *drawnRows;
    // "Calle", "del Sol", "12" and "Madrid" from P1's address row make up the first address line.
    // The state texts are those of activations: E0001 reads "Abierta" here, while for an action
    // the same code reads "Planificada".
    const QString rows[2][3] = {
        {QStringLiteral("Bar Sol"), QStringLiteral("Calle del Sol ,Nº 12 en Madrid"), QStringLiteral("En curso")},
        {QStringLiteral("Cervecería El Grifo"), QStringLiteral("Ubicación desconocida"), QStringLiteral("Abierta")}};
    for (int r = 0; r < 2; ++r) {
        const auto rect = view->list()->rectFor({0, r});
        ASSERT_TRUE(rect);
        EXPECT_EQ(drawn.textsIn(*rect), (std::vector<QString>{rows[r][0], rows[r][1], rows[r][2]})) << r;
        const auto state = drawn.find(rows[r][2], *rect);
        ASSERT_TRUE(state);
        EXPECT_GE(state->at.x() - rect->x(), 450) << r;
        EXPECT_LT(state->at.x() - rect->x(), 650) << r;
    }
    QTest::mouseClick(view->stateButton(), Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return window_->navigator().popover() != nullptr; }));
    // The tap goes to the popover's screen itself and not through its widget.
    window_->navigator().popover()->tapRow({0, 0});  // "Abierta"
    QTest::mouseClick(view->searchButton(), Qt::LeftButton);
    // Both conditions are needed: a list that is not busy could still be showing the two rows from
    // before the search. One row is left because only L2 is in state E0001.
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !states->busy() && view->list()->rowCount() == 1; }));
}

}  // namespace
}  // namespace app::testing
