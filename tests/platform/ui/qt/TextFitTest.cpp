// The fit check on small fixtures: each fault it names, and the texts it leaves alone.
#include <gtest/gtest.h>

#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

#include <iterator>
#include <memory>

#include "platform/ui/DisplayList.h"
#include "platform/ui/qt/DisplayListPainter.h"
#include "platform/ui/qt/DrawnTexts.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/textfit/TextFit.h"

namespace testsupport::textfit {
namespace {

// A widget that paints one display list, as the kit's drawn views do.
class Drawing : public QWidget {
  public:
    // The parent owns the drawing: the tests create it with new and leave its deletion to window_.
    Drawing(ui::DisplayList list, QWidget* parent) : QWidget(parent), list_(std::move(list)) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The list's rectangles are the widget's own coordinates, so a text at 0,0 of a drawing
        // placed at 10,10 lies at 10,10 of the window. The list is replayed whole at every paint.
        ui::qt::paintDisplayList(p, list_);
    }

  private:
    ui::DisplayList list_;
};

// A caption and an icon drawn by one paint, the icon at `icon`, as a view that draws its own blocks does.
class CaptionWithIcon : public QWidget {
  public:
    // `icon` is in this widget's coordinates, the same ones as the caption's fixed box, so a test
    // decides by this rectangle alone whether the two meet.
    CaptionWithIcon(QRectF icon, QWidget* parent) : QWidget(parent), icon_(icon) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        ui::qt::drawRecordedText(p, QRectF(5, 5, 190, 20), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Bar Sol"));
        // The fill leaves nothing but pixels; the record made next with the same rectangle is what
        // tells the check that an icon lies here. The two must keep the same rectangle, or the
        // check would judge a place where nothing is drawn.
        p.fillRect(icon_, Qt::black);
        ui::qt::recordDrawnIcon(p, icon_);
    }

  private:
    QRectF icon_;
};

// Every test fills a bare window with widgets at fixed places, then calls found() once they are
// all in. There is no layout, so the frames stay as given and can be worked out by hand.
class TextFitTest : public ::testing::Test {
  protected:
    // A QWidget can't be built without a QApplication, so this has to run before the first SetUp.
    static void SetUpTestSuite() { ui::qt::testing::ensureTestApplication(); }
    void SetUp() override {
        window_ = std::make_unique<QWidget>();
        // The frames in the tests are chosen for this 400x300 area; one that reached past it would
        // bring in a cut by the window's edge as well.
        window_->resize(400, 300);
    }
    // The parent owns the label. A widget made later is stacked above its earlier siblings, so the
    // order of these calls decides which text covers which.
    QLabel* label(const QString& text, QRect frame, QWidget* parent = nullptr) {
        auto* l = new QLabel(text, parent ? parent : window_.get());
        l->setGeometry(frame);
        return l;
    }
    QStringList found() {
        // Showing the window comes after the test has added its widgets: a child added to a window
        // already visible would stay hidden until shown itself.
        window_->show();
        // A short run of the event loop lets the show, the style sheets and the first paints take
        // effect before the texts are measured.
        ui::qt::testing::processFor(0.02);
        QStringList out;
        // "Prueba" names the place being checked and opens each message, as in "Prueba:
        // «Rentabilización Frente»".
        for (const auto& m : misfits(window_.get(), QStringLiteral("Prueba")))
            out << m;
        return out;
    }
    std::unique_ptr<QWidget> window_;
};

TEST_F(TextFitTest, TextsWithRoomAreLeftAlone) {
    label(QStringLiteral("Filtros"), {10, 10, 200, 30});
    auto* b = new QPushButton(QStringLiteral("Nueva Actividad"), window_.get());
    b->setGeometry(10, 60, 250, 40);
    EXPECT_TRUE(found().isEmpty()) << found().join(u'\n').toStdString();
}

// One label is too narrow for its text (40 pixels) and the other too low for a line (6 pixels).
// They lie 60 pixels apart, so no overlap adds a third message.
TEST_F(TextFitTest, NamesATextTooWideOrTooTallForItsBox) {
    label(QStringLiteral("Rentabilización Frente"), {10, 10, 40, 30});
    label(QStringLiteral("Distribuidor"), {10, 100, 200, 6});
    const QStringList m = found();
    // ASSERT and not EXPECT: the lines below index the list, which must not be read past its end.
    ASSERT_EQ(m.size(), 2) << m.join(u'\n').toStdString();
    EXPECT_TRUE(m[0].startsWith(QStringLiteral("Prueba: «Rentabilización Frente»"))) << m[0].toStdString();
    EXPECT_TRUE(m[0].contains(QStringLiteral("no cabe"))) << m[0].toStdString();
    // The box is told as x,y and width x height. The label is a direct child of the window, so
    // these are the numbers of its frame.
    EXPECT_TRUE(m[0].contains(QStringLiteral("caja 10,10 40x30"))) << m[0].toStdString();
    EXPECT_TRUE(m[1].contains(QStringLiteral("«Distribuidor»"))) << m[1].toStdString();
    EXPECT_TRUE(m[1].contains(QStringLiteral("no cabe"))) << m[1].toStdString();
}

TEST_F(TextFitTest, NamesTwoTextsOverOneAnother) {
    // The frames share x 20 to 210 and y 20 to 40, and both texts start near the left and are
    // centred in height, so the letters themselves meet. A pair gives one message, with the first
    // text as its subject and the second as the one overlapped.
    label(QStringLiteral("Datos Logísticos"), {10, 10, 200, 30});
    label(QStringLiteral("Actividades"), {20, 20, 200, 30});
    const QStringList m = found();
    ASSERT_EQ(m.size(), 1) << m.join(u'\n').toStdString();
    EXPECT_TRUE(m[0].contains(QStringLiteral("«Datos Logísticos»"))) << m[0].toStdString();
    EXPECT_TRUE(m[0].contains(QStringLiteral("solapa «Actividades»"))) << m[0].toStdString();
}

TEST_F(TextFitTest, NamesATextCutByItsParentsEdge) {
    auto* frame = new QWidget(window_.get());
    frame->setGeometry(0, 0, 120, 100);
    // The label has 200 pixels, enough for its text, but starts at 60 of a parent 120 wide, so 60
    // of them show. The fault is therefore the parent's edge and not a text too wide for its own
    // box.
    label(QStringLiteral("Filtros de búsqueda"), {60, 10, 200, 30}, frame);
    const QStringList m = found();
    ASSERT_EQ(m.size(), 1) << m.join(u'\n').toStdString();
    EXPECT_TRUE(m[0].contains(QStringLiteral("cortado por el borde de QWidget"))) << m[0].toStdString();
}

TEST_F(TextFitTest, NamesADrawnTextCutWhereItsBoxMayNotCutIt) {
    ui::DisplayList list;
    ui::DrawText cut{{0, 0, 60, 60}, u"Añadir Plan de Acción para el punto de venta", ui::FontSpec::system(15), {}};
    cut.lines = 2;
    // With truncateTail off, the box does not accept a shortened text; two lines of 60 pixels
    // can't hold this one, so the ellipsis it ends in is a fault.
    cut.truncateTail = false;
    list.text(cut);
    auto* d = new Drawing(list, window_.get());
    d->setGeometry(10, 10, 100, 100);
    const QStringList m = found();
    // The number of messages is left open, since a text that is cut may be named for more than one
    // fault. The first must carry the whole text, not the shortened one; the cut is looked for in
    // all of them.
    ASSERT_FALSE(m.isEmpty());
    EXPECT_TRUE(m[0].contains(QStringLiteral("«Añadir Plan de Acción para el punto de venta» (texto dibujado")))
        << m[0].toStdString();
    EXPECT_TRUE(m.join(u'\n').contains(QStringLiteral("cortado con «…»"))) << m.join(u'\n').toStdString();
}

TEST_F(TextFitTest, LeavesAloneTheCutsAndShrinksItsBoxAllows) {
    ui::DisplayList list;
    // truncateTail keeps its default here, so the ellipsis that a 60-pixel box forces on this text
    // is accepted.
    list.text({0, 0, 60, 20}, u"Volcado de datos del punto de venta", ui::FontSpec::system(15), {});
    ui::DrawText shrunk{{0, 30, 90, 20}, u"% Var Hls R s/AA", ui::FontSpec::system(17), {}};
    // The second text may not be cut but may go from 17 down to 8, which is enough for it to fit
    // in 90 pixels. Without this least size it would be named, as the same text is in a 60-pixel
    // box further down.
    shrunk.minimumFontSize = 8;
    shrunk.truncateTail = false;
    list.text(shrunk);
    auto* d = new Drawing(list, window_.get());
    d->setGeometry(10, 10, 200, 100);
    EXPECT_TRUE(found().isEmpty()) << found().join(u'\n').toStdString();
}

// A wrapped text with a least size keeps its font while its words fit whole in its lines, else shrinks until they
// do: a caption in two lines, a single long word in one smaller line; none of them is cut.
TEST_F(TextFitTest, AWrappedTextWithALeastSizeWrapsThenShrinksToReadWhole) {
    // `lines` and `smaller` are what is expected of each text at size 15 in its width. The second
    // breaks between words and keeps its size; the third is a single word with no place to break,
    // so it has to shrink to fit 80 pixels.
    const struct {
        const char16_t* text;
        double width;
        int lines;
        bool smaller;
    } kCases[] = {{u"Comentarios", 150, 1, false},
                  {u"Cuenta de Resultado", 103, 2, false},
                  {u"Instalaciones", 80, 1, true}};
    ui::DisplayList list;
    double y = 0;
    for (const auto& c : kCases) {
        ui::DrawText t{{0, y, c.width, 45}, c.text, ui::FontSpec::boldSystem(15), {}};
        t.lines = 2;
        t.minimumFontSize = 9;
        list.text(t);
        // Boxes 45 high placed every 50 leave a gap of 5, and three of them end at 145, inside the
        // drawing's 160, so neither an overlap nor the edge can add a fault.
        y += 50;
    }
    auto* d = new Drawing(list, window_.get());
    d->setGeometry(10, 10, 200, 160);
    EXPECT_TRUE(found().isEmpty()) << found().join(u'\n').toStdString();
    // The recording has to be open before grab() paints the drawing, and it stays open while the
    // texts of that paint are read.
    ui::qt::DrawnTexts::Recording recording;
    d->grab();
    const auto drawn = ui::qt::DrawnTexts::of(d);
    // Texts come in the order they were drawn, which is the order of kCases, so one index serves
    // both. The sizes must agree before the loop relies on that.
    ASSERT_EQ(drawn.size(), std::size(kCases));
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE(QString::fromStdU16String(kCases[i].text).toStdString());
        // `shown` holds the text as broken into lines, with a line feed between two of them:
        // "Cuenta de Resultado" has one, hence 1 + 1 = 2 lines.
        EXPECT_EQ(drawn[i].shown.count(u'\n') + 1, kCases[i].lines) << drawn[i].shown.toStdString();
        EXPECT_EQ(drawn[i].font.pixelSize() < 15, kCases[i].smaller) << drawn[i].font.pixelSize();
        // However long the word, the font may not go below minimumFontSize.
        EXPECT_GE(drawn[i].font.pixelSize(), 9);
    }
}

TEST_F(TextFitTest, NamesADrawnTextTooWideWhereItsBoxMayNotCutIt) {
    ui::DisplayList list;
    ui::DrawText wide{{0, 0, 60, 20}, u"% Var Hls R s/AA", ui::FontSpec::system(17), {}};
    // Neither way out is open to this text: it may not be cut, and no least size is set for it to
    // shrink to.
    wide.truncateTail = false;
    list.text(wide);
    auto* d = new Drawing(list, window_.get());
    d->setGeometry(10, 10, 200, 100);
    const QStringList m = found();
    ASSERT_EQ(m.size(), 1) << m.join(u'\n').toStdString();
    EXPECT_TRUE(m[0].contains(QStringLiteral("«% Var Hls R s/AA»"))) << m[0].toStdString();
    EXPECT_TRUE(m[0].contains(QStringLiteral("no cabe"))) << m[0].toStdString();
}

TEST_F(TextFitTest, NamesATextUnderABoxWithAGroundButNotOneLaidOnIt) {
    auto* arrow = new QPushButton(QStringLiteral(">"), window_.get());
    arrow->setGeometry(200, 30, 30, 30);
    // Made after the arrow, the counter is painted above it: its white ground covers y 10 to 40,
    // the top 10 pixels of the arrow's button at y 30 to 60.
    auto* counter = label(QStringLiteral("Pendientes :3"), {150, 10, 150, 30});
    counter->setStyleSheet(QStringLiteral("background: white;"));
    // The bar has no text of its own, just a ground. It is made before the button that lies on it,
    // so it is painted beneath and hides nothing of "Cerrar".
    auto* bar = label(QString(), {0, 100, 400, 50});
    bar->setStyleSheet(QStringLiteral("background: green;"));
    auto* onBar = new QPushButton(QStringLiteral("Cerrar"), window_.get());
    onBar->setGeometry(300, 110, 80, 30);
    const QStringList m = found();
    ASSERT_EQ(m.size(), 1) << m.join(u'\n').toStdString();
    EXPECT_TRUE(m[0].contains(QStringLiteral("«>»"))) << m[0].toStdString();
    EXPECT_TRUE(m[0].contains(QStringLiteral("solapa el fondo de QLabel"))) << m[0].toStdString();
}

TEST_F(TextFitTest, ATextScrolledPartlyOutOfViewIsNotCut) {
    auto* area = new QScrollArea(window_.get());
    area->setGeometry(0, 0, 200, 100);
    // The content starts without a parent; setWidget() below hands it, with its label, to the
    // scroll area.
    auto* content = new QWidget;
    content->resize(180, 400);
    auto* l = new QLabel(QStringLiteral("Cafetería Los Naranjos"), content);
    l->setGeometry(5, 90, 170, 30);  // its lower half below the area's edge
    area->setWidget(content);
    EXPECT_TRUE(found().isEmpty()) << found().join(u'\n').toStdString();
}

// A text scrolled partly under a scroll area's edge covers nothing beyond that edge: a label just below the area
// does not lie under it.
TEST_F(TextFitTest, ATextScrolledUnderTheEdgeOverlapsNothingBeyondIt) {
    auto* area = new QScrollArea(window_.get());
    area->setGeometry(0, 0, 200, 100);
    auto* content = new QWidget;
    content->resize(180, 400);
    auto* l = new QLabel(QStringLiteral("Objetivo"), content);
    l->setGeometry(5, 90, 170, 40);  // its text mostly below the area's edge
    area->setWidget(content);
    // This label covers y 110 to 130 and the scrolled one y 90 to 130. They would collide if the
    // scrolled text counted beyond the area's edge at 100.
    label(QStringLiteral("Marca / Formato"), {10, 110, 180, 20});
    EXPECT_TRUE(found().isEmpty()) << found().join(u'\n').toStdString();
}

// An icon a paint draws over the caption it draws is named; one beside it is not.
TEST_F(TextFitTest, NamesADrawnIconOverADrawnText) {
    auto* over = new CaptionWithIcon(QRectF(2, 2, 25, 25), window_.get());
    over->setGeometry(0, 0, 200, 40);
    // This icon, x 170 to 195, still lies inside the caption's box, which runs from 5 to 195, but
    // past the end of the short text. That no fault is named shows the overlap is measured on the
    // text and not on its box.
    auto* beside = new CaptionWithIcon(QRectF(170, 2, 25, 25), window_.get());
    beside->setGeometry(0, 100, 200, 40);
    const QStringList m = found();
    ASSERT_EQ(m.size(), 1) << m.join(u'\n').toStdString();
    EXPECT_TRUE(m[0].contains(QStringLiteral("«Bar Sol» (texto dibujado"))) << m[0].toStdString();
    EXPECT_TRUE(m[0].contains(QStringLiteral("solapa un icono de"))) << m[0].toStdString();
    EXPECT_TRUE(m[0].contains(QStringLiteral("caja 5,5 "))) << m[0].toStdString();
}

// A box of several typed lines with a clear ground over a row's drawn label: the lines run through the label.
TEST_F(TextFitTest, NamesTypedLinesOverALabelDrawnUnderAClearBox) {
    ui::DisplayList list;
    // The drawn label takes y 60 to 80, while the box opens at y 30 and holds four lines from its
    // top, so some of them cross the label.
    list.text({10, 60, 200, 20}, u"Comentario Resultado", ui::FontSpec::boldSystem(17), {});
    auto* row = new Drawing(list, window_.get());
    row->setGeometry(0, 0, 400, 250);
    auto* box = new QPlainTextEdit(row);
    box->setGeometry(10, 30, 300, 200);
    // The clear ground matters: an opaque one would hide the label instead of letting both texts
    // show through one another.
    box->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; }"));
    box->setPlainText(QStringLiteral("Pedido de dos barriles.\nCarteles nuevos.\nEntrega el lunes.\nLlamar antes."));
    const QStringList m = found();
    ASSERT_EQ(m.size(), 1) << m.join(u'\n').toStdString();
    EXPECT_TRUE(m[0].contains(QStringLiteral("«Comentario Resultado»"))) << m[0].toStdString();
    // The typed text is matched by its first line, without a closing quote, because more lines
    // follow it in the same text.
    EXPECT_TRUE(m[0].contains(QStringLiteral("solapa «Pedido de dos barriles."))) << m[0].toStdString();
}

// A widget drawn above a text with a ground of its own (a header band laid over a button's caption) hides the part
// it covers: named. One with a clear ground, or one drawn beneath the text, hides nothing; one that covers the
// text whole leaves nothing of it shown.
TEST_F(TextFitTest, NamesATextHiddenInPartByAWidgetDrawnAboveIt) {
    // Builds a bare widget with the given style sheet on top of whatever the window holds so far;
    // a label made afterwards lies above it.
    const auto band = [&](QRect frame, const char* sheet) {
        auto* w = new QWidget(window_.get());
        w->setGeometry(frame);
        w->setStyleSheet(QString::fromLatin1(sheet));
        return w;
    };
    label(QStringLiteral("Volcado de datos"), {10, 10, 200, 30});
    // The band starts at y 25, the middle of the label's frame (10 to 40), so the upper half of
    // the letters shows and the lower half does not.
    band({10, 25, 380, 30}, "background: rgb(32, 85, 39);");
    label(QStringLiteral("Estatus"), {10, 100, 200, 30});
    band({10, 115, 380, 30}, "background: transparent;");
    auto* beneath = band({10, 160, 380, 30}, "background: white;");
    label(QStringLiteral("Promoción"), {10, 150, 200, 30});
    // lower() puts the white widget beneath all its siblings, so its ground can't hide the text
    // drawn over it.
    beneath->lower();
    label(QStringLiteral("Material de visibilidad"), {10, 220, 200, 30});
    // The band, y 210 to 260 across the window, takes in the label's whole frame. With none of the
    // text shown, there is no half-read text to name.
    band({0, 210, 400, 50}, "background: white;");
    const QStringList m = found();
    ASSERT_EQ(m.size(), 1) << m.join(u'\n').toStdString();
    EXPECT_TRUE(m[0].contains(QStringLiteral("«Volcado de datos»"))) << m[0].toStdString();
    EXPECT_TRUE(m[0].contains(QStringLiteral("tapado en"))) << m[0].toStdString();
    EXPECT_TRUE(m[0].contains(QStringLiteral("por QWidget (10,25 380x30)"))) << m[0].toStdString();
}

}  // namespace
}  // namespace testsupport::textfit
