/*
 * Builds the application's images as recipes and registers them by name in the ui::ImageTable. The
 * glyph strings are bare path data. The small text helpers wrap them in SVG markup, and the tile,
 * button and icon builders combine that markup with a palette or colour and pass it to svg().
 * registerAll() calls the builders and adds the results, base images ahead of the pressed names
 * that point at them. The list in appImageNames() is written by hand and not derived from those
 * calls, so a new image has to be entered in both places.
 */
#include "app/resources/AppImages.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/decimal/DoubleText.h"
#include "platform/ui/ImageTable.h"

namespace app {
namespace {

using ui::Color;
using ui::ImageRecipe;

// Sets only what a gradient needs; the SVG text and the caption keep their defaults, so kind alone
// tells the two sorts of recipe apart.
ImageRecipe gradient(Color top, Color bottom, ui::Size size) {
    ImageRecipe r;
    r.kind = ImageRecipe::Kind::gradient;
    r.top = top;
    r.bottom = bottom;
    r.size = size;
    return r;
}

// The size repeats the width and height written in the SVG text. The builders below feed both from
// the same values, while the fixed texts above registerAll() carry theirs as literals that must be
// kept equal by hand.
ImageRecipe svg(std::string text, ui::Size size) {
    ImageRecipe r;
    r.kind = ImageRecipe::Kind::svg;
    r.svg = std::move(text);
    r.size = size;
    return r;
}

// An SVG number: '.' whatever the process's locale (a ',' there splits the number in two).
std::string num(double v) {
    return platform::formatDoubleC(v, 'g');
}

// The start screen's background: the corporate green with the application's name.
constexpr const char* kFondoLand =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="1024" height="768" viewBox="0 0 1024 768">
<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">
<stop offset="0" stop-color="#2f7a39"/><stop offset="1" stop-color="#153a1b"/></linearGradient></defs>
<rect width="1024" height="768" fill="url(#g)"/>
<circle cx="512" cy="330" r="120" fill="none" stroke="#ffffff" stroke-opacity="0.85" stroke-width="10"/>
<path d="M452 250 v160 M452 330 l80 -80 M452 330 l80 80" stroke="#ffffff" stroke-width="18" fill="none" stroke-linecap="round"/>
<text x="512" y="520" font-family="DejaVu Sans" font-size="56" fill="#ffffff" text-anchor="middle">KolvaEt</text>
</svg>)svg";

// The portrait background carries no name or emblem: a pale ground with a green band 6 units high
// along its top edge.
constexpr const char* kFondoPort =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="768" height="1024" viewBox="0 0 768 1024">
<rect width="768" height="1024" fill="#e9efe9"/><rect y="0" width="768" height="6" fill="#205527"/></svg>)svg";

// The edition's logo in the navigation bar: the application's name in white on the bar's green.
constexpr const char* kLogo =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="150" height="35" viewBox="0 0 150 35">
<circle cx="17" cy="17.5" r="13" fill="none" stroke="#ffffff" stroke-width="3"/>
<path d="M12 9 v17 M12 17.5 l9 -8.5 M12 17.5 l9 8.5" stroke="#ffffff" stroke-width="3" fill="none" stroke-linecap="round"/>
<text x="38" y="25" font-family="DejaVu Sans" font-size="20" font-weight="bold" fill="#ffffff">KolvaEt</text>
</svg>)svg";

// Pictograms: white strokes on a 24 x 24 grid, drawn at any scale.
namespace glyph {
// Glyphs are drawn as strokes with no fill, so a closed outline stays hollow. The strings go into
// a double-quoted attribute unescaped and must not contain a quote.
constexpr const char* kStore = "M3 10h18 M4.5 10v10h15V10 M2.5 10l2-6h15l2 6 M10 20v-6h4v6";
constexpr const char* kCalendar =
    "M4 6h16v14H4z M4 10.5h16 M8.5 3v5 M15.5 3v5 M8 14h2 M11 14h2 M14 14h2 M8 17h2 M11 17h2";
// The wheels are arcs that end 0.01 beside their start, because SVG drops an arc whose two ends
// coincide. The large-arc flag sends the stroke the long way round, and the gap left is too small
// to see.
constexpr const char* kTruck =
    "M2 7h11v9H2z M13 10h4.5l3 3v3H13z M6.5 18.5a1.5 1.5 0 1 0 0.01 0 M16.5 18.5a1.5 1.5 0 1 0 0.01 0";
// Three rings about one centre: each starts at the top of its circle, at 12 minus its radius (12 -
// 9 = 3, 12 - 4.5 = 7.5, 12 - 0.8 = 11.2), so all are centred on 12,12. Changing a radius means
// moving its start too.
constexpr const char* kTarget = "M12 3a9 9 0 1 0 0.01 0 M12 7.5a4.5 4.5 0 1 0 0.01 0 M12 11.2a0.8 0.8 0 1 0 0.01 0";
constexpr const char* kGlobe =
    "M12 3a9 9 0 1 0 0.01 0 M3 12h18 M12 3c-3.5 3-3.5 15 0 18 M12 3c3.5 3 3.5 15 0 18 M5 7.5h14 M5 16.5h14";
// The last stroke leaves the right box at its foot (18,8), turns at height 12 and enters the lower
// box at the middle of its top edge (12,16), so it has to follow if a box moves.
constexpr const char* kFlow = "M3 4h6v4H3z M15 4h6v4h-6z M9 16h6v4H9z M9 6h6 M18 8v4H12v4";
// The dot of the "i" is a stroke only 0.6 long; the round caps set in glyphAt() turn it into a
// dot.
constexpr const char* kInfo = "M12 3a9 9 0 1 0 0.01 0 M12 11v6 M12 7.2v0.6";
constexpr const char* kDocument = "M6 3h8.5L18 6.5V21H6z M9 9h6 M9 12.5h6 M9 16h3.5";
constexpr const char* kBarrel = "M7 4h10c1.5 3 1.5 13 0 16H7C5.5 17 5.5 7 7 4z M6 8.5h12 M6 15.5h12";
constexpr const char* kComment = "M4 5h16v10H10l-5 4v-4H4z M8 9h8 M8 12h5";
// The bars rise from height 16, clear of the axis at 20. The second uses an absolute V7 and the
// others relative lengths, which gives heights of 5, 9, 8 and 3.
constexpr const char* kChart = "M4 3v17h17 M8 16v-5 M12 16V7 M16 16v-8 M20 16v-3";
// The arc joins two points 11 apart with radius 6, taking the long way round, which leaves the
// opening on the right. Below a radius of 5.5 the ends could not be joined and SVG would enlarge
// the arc.
constexpr const char* kEuro = "M17 6.5a6 6 0 1 0 0 11 M5 10.5h9 M5 13.5h8";
// The inner ring starts at 7.5 with radius 2.5, so its centre is 12,10, the same as that of the
// rounded head.
constexpr const char* kPin = "M12 21s-6-6.2-6-11a6 6 0 0 1 12 0c0 4.8-6 11-6 11z M12 7.5a2.5 2.5 0 1 0 0.01 0";
constexpr const char* kLock = "M6.5 11h11v9h-11z M9 11V8a3 3 0 0 1 6 0v3 M12 14.5v2";
constexpr const char* kCheck = "M5 12.5l4.5 4.5L19 7.5";
constexpr const char* kCross = "M7.5 7.5l9 9 M16.5 7.5l-9 9";
constexpr const char* kPencil = "M5 19l1-4L16 5l3 3L9 18z M14 7l3 3";
constexpr const char* kPlus = "M12 6v12 M6 12h12";
constexpr const char* kPerson = "M9 7.5a3.5 3.5 0 1 0 0.01 0 M2.5 20c0.5-4 3-6 6.5-6s6 2 6.5 6";
// This and kNext mirror each other about x = 12, so the two arrows sit alike in their discs.
constexpr const char* kBack = "M15 5l-7 7 7 7";
constexpr const char* kNext = "M9 5l7 7-7 7";
}  // namespace glyph

// The light colour is the top of the gradient and the dark one its foot. The text colour is used
// only by linkButton(), since menu tiles have no caption.
struct Palette {
    const char* light;
    const char* dark;
    Color text;  // a caption on the gradient: white does not read on the second edition's light green
};
constexpr Palette kZolt{"#3f8f4a", "#205527", Color::white()};
constexpr Palette kVoq{"#9bd12a", "#5f8f00", Color::black()};

// The id has to match the url(#g) written in menuTile() and linkButton(); another id would leave
// their rectangles without a paint to refer to. Reusing "g" in every image causes no clash,
// because each one is an SVG document of its own.
std::string gradientDefs(const Palette& p, const char* id = "g") {
    return std::string("<defs><linearGradient id=\"") + id +
           "\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"" + p.light +
           "\"/><stop offset=\"1\" stop-color=\"" + p.dark + "\"/></linearGradient></defs>";
}

// SVG applies the scale before the translation, so x and y are in the units of the finished image,
// not of the 24-unit grid. The scale also widens the stroke: 2 at scale 2.8 is drawn 5.6 wide.
std::string glyphAt(const char* path, double x, double y, double scale, const char* colour = "#ffffff",
                    double stroke = 2) {
    return "<path transform=\"translate(" + num(x) + " " + num(y) + ") scale(" + num(scale) + ")\" d=\"" + path +
           "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"" + num(stroke) +
           "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>";
}

// Returns only the opening tag, so each caller has to append the closing one. The viewBox equals
// the size, which lets the builders place shapes in the image's own units.
std::string open(double w, double h) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(w) + "\" height=\"" + num(h) +
           "\" viewBox=\"0 0 " + num(w) + " " + num(h) + "\">";
}

// A menu tile: a rounded square in the edition's green with the pictogram in white.
ImageRecipe menuTile(const char* path, const Palette& p) {
    // The square is inset by 2, leaving room for the outer half of its border. The pictogram is 24
    // * 2.8 = 67.2 wide, and starting it at 26 leaves 26.8 on the far side, so it looks centred.
    // These numbers are written for 120 and do not follow s.
    const double s = 120;
    std::string text = open(s, s) + gradientDefs(p) + "<rect x=\"2\" y=\"2\" width=\"116\" height=\"116\" rx=\"22\" " +
                       "fill=\"url(#g)\" stroke=\"#ffffff\" stroke-opacity=\"0.6\" stroke-width=\"2\"/>" +
                       glyphAt(path, 26, 26, 2.8, "#ffffff", 2) + "</svg>";
    return svg(std::move(text), {s, s});
}

// A link-bar button: a rounded bar with a pictogram in white, its label drawn over it as text right of the
// pictogram where the button is shown: in one line, or two where the label is long, shrinking down to the least
// readable size only where a word is wider than the room.
constexpr double kLinkCaptionSize = 15;
// Becomes the caption's minimum font size, so it has to stay at or below kLinkCaptionSize.
constexpr double kLinkCaptionLeastSize = 11;

// The label is kept out of the SVG and travels in the recipe's caption, so the SVG holds only the
// bar and the pictogram.
ImageRecipe linkButton(const char* path, std::u16string_view label, ui::Size size, const Palette& p = kZolt) {
    const double w = size.width, h = size.height;
    // Leaves 11 units above and below the pictogram. A height of 51 gives 29 / 24, a pictogram 29
    // units high from 11 to 40. The height must exceed 22, or the scale falls to zero or below.
    const double iconScale = (h - 22) / 24;
    // Left margin, pictogram width, then a gap of 8. For a height of 51 this is 12 + 29 + 8 = 49,
    // which leaves a button 123 wide with 123 - 49 - 8 = 66 for its label.
    const double textX = 12 + 24 * iconScale + 8;
    std::string text = open(w, h) + gradientDefs(p) + "<rect x=\"1\" y=\"1\" width=\"" + num(w - 2) + "\" height=\"" +
                       num(h - 2) + "\" rx=\"7\" fill=\"url(#g)\" stroke=\"#123516\"/>" +
                       glyphAt(path, 12, 11, iconScale) + "</svg>";
    ImageRecipe r = svg(std::move(text), size);
    // With an empty label the recipe gets no caption at all, as for BPdv_Localizador.png.
    if (!label.empty()) {
        ui::DrawText caption;
        caption.rect = ui::Rect(textX, 3, w - textX - 8, h - 6);
        caption.text = std::u16string(label);
        caption.font = ui::FontSpec::boldSystem(kLinkCaptionSize);
        caption.color = p.text;
        caption.lines = 2;
        caption.minimumFontSize = kLinkCaptionLeastSize;
        r.caption = std::move(caption);
    }
    return r;
}

// A round icon: a filled disc with a white pictogram.
ImageRecipe roundIcon(const char* path, const char* fill, double size) {
    // The radius is one unit short of half the size, which keeps the disc's edge inside the image.
    // The pictogram takes the middle 60 percent: at size 30 it starts at 6, is 18 wide and has
    // scale 0.75, so its stroke of 2.5 comes out at 1.875.
    std::string text = open(size, size) + "<circle cx=\"" + num(size / 2) + "\" cy=\"" + num(size / 2) + "\" r=\"" +
                       num(size / 2 - 1) + "\" fill=\"" + fill + "\"/>" +
                       glyphAt(path, size * 0.2, size * 0.2, size * 0.6 / 24, "#ffffff", 2.5) + "</svg>";
    return svg(std::move(text), {size, size});
}

// A plain pictogram in one colour on a transparent ground.
ImageRecipe pictogram(const char* path, const char* colour, double size) {
    // The grid fills the whole image, so a size of 24 draws the path at its own scale. Other sizes
    // change the stroke width in proportion.
    std::string text = open(size, size) + glyphAt(path, 0, 0, size / 24, colour, 2) + "</svg>";
    return svg(std::move(text), {size, size});
}

// A traffic light: a lit disc with a highlight.
ImageRecipe light(const char* centre, const char* edge) {
    // The circles below are literals laid out for a side of 30. Changing s alone would alter the
    // canvas around them but not scale them. The gradient's centre lies up and to the left, on the
    // same side as the highlight.
    const double s = 30;
    std::string text =
        open(s, s) +
        "<defs><radialGradient id=\"l\" cx=\"0.4\" cy=\"0.35\" r=\"0.65\"><stop offset=\"0\" "
        "stop-color=\"" +
        centre + "\"/><stop offset=\"1\" stop-color=\"" + edge +
        "\"/></radialGradient></defs><circle cx=\"15\" cy=\"15\" r=\"13\" fill=\"url(#l)\" "
        "stroke=\"#333333\" stroke-width=\"1.5\"/><circle cx=\"11\" cy=\"10\" r=\"3.5\" fill=\"#ffffff\" "
        "fill-opacity=\"0.45\"/></svg>";
    return svg(std::move(text), {s, s});
}

// A background pattern tile with a hairline at its foot (rows of a grid).
ImageRecipe ruledPattern(const char* fill, const char* line, ui::Size size) {
    // The line is one unit high and lies inside the tile, on its last row (y = 83 for a height of
    // 84), so tiles stacked vertically show one line between neighbours.
    std::string text = open(size.width, size.height) + "<rect width=\"" + num(size.width) + "\" height=\"" +
                       num(size.height) + "\" fill=\"" + fill + "\"/><rect y=\"" + num(size.height - 1) +
                       "\" width=\"" + num(size.width) + "\" height=\"1\" fill=\"" + line + "\"/></svg>";
    return svg(std::move(text), size);
}

// The pointers refer to string literals and own nothing. A name needs an extension: registerAll()
// splits it at its last dot, and without one the second substr() would throw.
struct LinkEntry {
    const char16_t* name;
    const char* path;
    const char16_t* label;
    ui::Size size;
};

// The link bars' buttons carry their own labels (the screens give them no title), drawn as text.
const LinkEntry kLinkButtons[] = {
    {u"BInformacion_general.png", glyph::kInfo, u"Información General", {202, 50}},
    {u"B_Informacion_General.png", glyph::kInfo, u"Información General", {202, 50}},
    {u"BActividades.png", glyph::kCalendar, u"Actividades", {143, 51}},
    {u"B_Actividades.png", glyph::kCalendar, u"Actividades", {143, 51}},
    {u"BPDV_AAEE.png", glyph::kDocument, u"AAEE", {123, 51}},
    {u"B_Acuerdos_Especiales.png", glyph::kDocument, u"Acuerdos Especiales", {160, 51}},
    {u"BPDV_Instalaciones.png", glyph::kBarrel, u"Instalaciones", {160, 51}},
    {u"B_Informacion_Idb.png", glyph::kBarrel, u"Base Instalada", {160, 51}},
    {u"B_Informacion_Venta_Mensual.png", glyph::kChart, u"Venta Mensual", {160, 51}},
    {u"B_Comentario.png", glyph::kComment, u"Comentarios", {160, 51}},
    {u"B_Cuenta_de_Resultado.png", glyph::kEuro, u"Cuenta de Resultado", {160, 51}},
    {u"B_Datos_Logisticos.png", glyph::kTruck, u"Datos Logísticos", {202, 50}},
    {u"B_Informe_Venta_Dist.png", glyph::kChart, u"Informe de Ventas", {180, 51}},
};

// Pressed states whose names follow no "_press" / "_Upon" rule, with the image they darken.
const std::pair<const char16_t*, const char16_t*> kPressedPairs[] = {
    {u"B_Mi_Cartera_Upon.png", u"B_MI_Cartera.png"},
    {u"B_Mi_Cartera_Upon_VOQ.png", u"B_MI_Cartera_VOQ.png"},
    {u"B_Mis_Actividades_Upon_VOQ.png", u"B_Mis_Actividades_VOQ.png"},
    {u"B_Mis_Dist_Upon_VOQ.png", u"B_Mis_Dist_VOQ.png"},
    {u"B_Planificador_Upon_VOQ.png", u"B_Planificador_VOQ.png"},
    {u"workflow_1_pulsado.png", u"workflow_1_normal.png"},
    {u"button_editar_black_hit.png", u"button_editar_black_Normal.png"},
    {u"button_mas_info_black_hit.png", u"button_mas_info_black_Normal.png"},
};

// Holds no state of its own. The pairs at the end name their base images by exact spelling, and
// all of those are added earlier in this function.
void registerAll() {
    using ui::ImageTable;
    // Backgrounds.
    ImageTable::add(u"Fondo_land.png", svg(kFondoLand, {1024, 768}));
    ImageTable::add(u"Fondo_port.png", svg(kFondoPort, {768, 1024}));
    // The gradients take the top colour first, and in each of them it is the lighter of the two.
    ImageTable::add(u"newFondoZolt.png", gradient(Color::rgb(236, 242, 236), Color::rgb(214, 226, 215), {64, 64}));
    ImageTable::add(u"newFondoZoltTEMP.png", gradient(Color::rgb(244, 247, 244), Color::rgb(228, 236, 229), {64, 64}));
    ImageTable::add(u"Fondo_land_VOQ.png", gradient(Color::rgb(240, 246, 230), Color::rgb(220, 232, 200), {64, 64}));
    ImageTable::add(u"VOQDetail.png", gradient(Color::rgb(248, 250, 244), Color::rgb(232, 240, 220), {64, 64}));
    ImageTable::add(u"VOQBackDetail.png", gradient(Color::rgb(244, 249, 236), Color::rgb(226, 238, 206), {64, 64}));
    ImageTable::add(u"expandList.png", gradient(Color::rgb(240, 244, 240), Color::rgb(222, 230, 223), {64, 64}));
    ImageTable::add(u"back_popover.png", gradient(Color::rgb(52, 70, 54), Color::rgb(28, 40, 30), {64, 64}));
    ImageTable::add(u"UISearchBarBack.png", gradient(Color::rgb(216, 222, 216), Color::rgb(188, 196, 189), {1024, 44}));
    // The tile's height sets where the rule falls, at 83 here and at 37 for the calendar cell
    // below, so it should match the height of the rows it is drawn behind.
    ImageTable::add(u"calendar84Back.png", ruledPattern("#fbfcfa", "#c9d3ca", {700, 84}));
    ImageTable::add(u"cellBackgroundCalendar.png", ruledPattern("#f3f6f3", "#b9c6bb", {910, 38}));
    ImageTable::add(u"buscar_filtro_test.png", gradient(Color::rgb(78, 150, 88), Color::rgb(32, 85, 39), {64, 40}));
    ImageTable::add(u"reiniciar_filtro.png", gradient(Color::rgb(170, 176, 171), Color::rgb(118, 124, 119), {64, 40}));
    // The screens name this one with its extension twice.
    ImageTable::add(u"reiniciar_filtro.png.png",
                    gradient(Color::rgb(170, 176, 171), Color::rgb(118, 124, 119), {64, 40}));
    ImageTable::add(u"B_SALIR.png", gradient(Color::rgb(200, 62, 52), Color::rgb(150, 30, 24), {180, 33}));
    // The banner's looks: alert (amber), error (red), information (blue).
    ImageTable::add(u"alert.png", gradient(Color::rgb(247, 181, 56), Color::rgb(214, 138, 18), {8, 40}));
    ImageTable::add(u"error-alert-info.png", gradient(Color::rgb(214, 64, 54), Color::rgb(160, 30, 24), {8, 40}));
    ImageTable::add(u"alert-info.png", gradient(Color::rgb(76, 146, 214), Color::rgb(36, 96, 160), {8, 40}));
    ImageTable::add(u"Logo_Kolvaet_50px.png", svg(kLogo, {150, 35}));

    // The menu's tiles, in each edition's green.
    ImageTable::add(u"B_MI_Cartera.png", menuTile(glyph::kStore, kZolt));
    ImageTable::add(u"B_MI_Cartera_VOQ.png", menuTile(glyph::kStore, kVoq));
    ImageTable::add(u"B_Mis_Actividades.png", menuTile(glyph::kCalendar, kZolt));
    ImageTable::add(u"B_Mis_Actividades_VOQ.png", menuTile(glyph::kCalendar, kVoq));
    ImageTable::add(u"B_Mis_Dist.png", menuTile(glyph::kTruck, kZolt));
    ImageTable::add(u"B_Mis_Dist_VOQ.png", menuTile(glyph::kTruck, kVoq));
    ImageTable::add(u"B_Planificador.png", menuTile(glyph::kTarget, kZolt));
    ImageTable::add(u"B_Planificador_VOQ.png", menuTile(glyph::kTarget, kVoq));
    // This name and the next differ by a single letter and do not follow the "_VOQ" pattern:
    // "kolvaet" takes kVoq and "kolvet" takes kZolt. Exchanging them would swap the greens.
    ImageTable::add(u"kolvaet_online.png", menuTile(glyph::kGlobe, kVoq));
    ImageTable::add(u"kolvet_online.png", menuTile(glyph::kGlobe, kZolt));
    ImageTable::add(u"workflow_1_normal.png", menuTile(glyph::kFlow, kZolt));

    // The links in each edition's green: the second edition's under the name with "_VOQ" before the extension,
    // their pressed states ("_press", "_Upon") likewise.
    for (const auto& b : kLinkButtons) {
        ImageTable::add(b.name, linkButton(b.path, b.label, b.size));
        const std::u16string name(b.name);
        // Splits at the last dot so that the suffix can go before the extension:
        // "B_Actividades.png" gives "B_Actividades" and ".png", then "B_Actividades_VOQ.png".
        const std::u16string stem = name.substr(0, name.rfind(u'.')), extension = name.substr(name.rfind(u'.'));
        ImageTable::add(stem + u"_VOQ" + extension, linkButton(b.path, b.label, b.size, kVoq));
        // Both spellings are added for each link, for example "B_Actividades_Upon_VOQ.png"
        // pointing at "B_Actividades_VOQ.png". They need explicit entries because the pressed
        // suffix stands before "_VOQ" and not at the end of the stem. Pressed names without "_VOQ"
        // get no entry here.
        for (const char16_t* pressed : {u"_press", u"_Upon"})
            ImageTable::addPressed(stem + pressed + u"_VOQ" + extension, stem + u"_VOQ" + extension);
    }
    // At a height of 35 the pictogram shrinks to 13 units. Being outside the loop, this button
    // gets no "_VOQ" variant.
    ImageTable::add(u"BPdv_Localizador.png", linkButton(glyph::kPin, u"", {150, 35}));

    // Small controls.
    ImageTable::add(u"Back_Button.png", roundIcon(glyph::kBack, "#205527", 30));
    ImageTable::add(u"Next_Button.png", roundIcon(glyph::kNext, "#205527", 30));
    ImageTable::add(u"closeGreen.png", roundIcon(glyph::kCross, "#3f8f4a", 35));
    // This and delete_contact.png share one pictogram, so only the disc's colour, green or red,
    // tells them apart.
    ImageTable::add(u"new_contact.png", roundIcon(glyph::kPerson, "#3f8f4a", 50));
    ImageTable::add(u"delete_contact.png", roundIcon(glyph::kPerson, "#b8322a", 50));
    ImageTable::add(u"button_editar_black_Normal.png", roundIcon(glyph::kPencil, "#222222", 30));
    ImageTable::add(u"button_mas_info_black_Normal.png", roundIcon(glyph::kPlus, "#222222", 30));
    ImageTable::add(u"finalizar24.png", pictogram(glyph::kCheck, "#205527", 24));
    ImageTable::add(u"icon_lock.png", pictogram(glyph::kLock, "#333333", 25));

    // Traffic lights, levels 0 to 3.
    ImageTable::add(u"3gris.png", light("#d8d8d8", "#8c8c8c"));
    ImageTable::add(u"3verde.png", light("#7fe07a", "#1f8a2a"));
    ImageTable::add(u"3ambar.png", light("#ffd27a", "#d98a00"));
    ImageTable::add(u"3rojo.png", light("#ff8a7a", "#b81f12"));

    // Dropping the suffix would not lead to these bases: "B_Mi_Cartera_Upon.png" would give
    // "B_Mi_Cartera.png", while the registered name is spelled "B_MI_Cartera.png".
    for (const auto& [pressed, base] : kPressedPairs) {
        ImageTable::addPressed(pressed, base);
    }
}

}  // namespace

// The vector is built on the first call and lives until the process ends, so callers may keep the
// reference. Some entries, such as "B_Actividades_Upon.png", have no add call of their own in
// registerAll().
const std::vector<std::u16string>& appImageNames() {
    // Every image name the screens use, as they spell it (pressed states and the extension-less "3gris" too).
    static const std::vector<std::u16string> names{
        u"3ambar.png",
        u"3gris",
        u"3gris.png",
        u"3rojo.png",
        u"3verde.png",
        u"BActividades.png",
        u"BActividades_press.png",
        u"BInformacion_general.png",
        u"BInformacion_general_press.png",
        u"BPDV_AAEE.png",
        u"BPDV_AAEE_press.png",
        u"BPDV_Instalaciones.png",
        u"BPDV_Instalaciones_press.png",
        u"BPdv_Localizador.png",
        u"B_Actividades.png",
        u"B_Actividades_Upon.png",
        u"B_Acuerdos_Especiales.png",
        u"B_Acuerdos_Especiales_Upon.png",
        u"B_Comentario.png",
        u"B_Comentario_Upon.png",
        u"B_Cuenta_de_Resultado.png",
        u"B_Cuenta_de_Resultado_Upon.png",
        u"B_Datos_Logisticos.png",
        u"B_Datos_Logisticos_Upon.png",
        u"B_Informacion_General.png",
        u"B_Informacion_General_Upon.png",
        u"B_Informacion_Idb.png",
        u"B_Informacion_Idb_Upon.png",
        u"B_Informacion_Venta_Mensual.png",
        u"B_Informacion_Venta_Mensual_Upon.png",
        u"B_Informe_Venta_Dist.png",
        u"B_Informe_Venta_Dist_Upon.png",
        u"B_MI_Cartera.png",
        u"B_MI_Cartera_VOQ.png",
        u"B_Mi_Cartera_Upon.png",
        u"B_Mi_Cartera_Upon_VOQ.png",
        u"B_Mis_Actividades.png",
        u"B_Mis_Actividades_Upon.png",
        u"B_Mis_Actividades_Upon_VOQ.png",
        u"B_Mis_Actividades_VOQ.png",
        u"B_Mis_Dist.png",
        u"B_Mis_Dist_Upon.png",
        u"B_Mis_Dist_Upon_VOQ.png",
        u"B_Mis_Dist_VOQ.png",
        u"B_Planificador.png",
        u"B_Planificador_Upon.png",
        u"B_Planificador_Upon_VOQ.png",
        u"B_Planificador_VOQ.png",
        u"B_SALIR.png",
        u"Back_Button.png",
        u"Back_Button_Upon.png",
        u"Fondo_land.png",
        u"Fondo_land_VOQ.png",
        u"Fondo_port.png",
        u"Logo_Kolvaet_50px.png",
        u"Next_Button.png",
        u"Next_Button_Upon.png",
        u"UISearchBarBack.png",
        u"VOQBackDetail.png",
        u"VOQDetail.png",
        u"alert-info.png",
        u"alert.png",
        u"back_popover.png",
        u"buscar_filtro_test.png",
        u"button_editar_black_Normal.png",
        u"button_editar_black_hit.png",
        u"button_mas_info_black_Normal.png",
        u"button_mas_info_black_hit.png",
        u"calendar84Back.png",
        u"cellBackgroundCalendar.png",
        u"closeGreen.png",
        u"delete_contact.png",
        u"error-alert-info.png",
        u"expandList.png",
        u"finalizar24.png",
        u"icon_lock.png",
        u"kolvaet_online.png",
        u"kolvaet_online_Upon.png",
        u"kolvet_online.png",
        u"kolvet_online_Upon.png",
        u"newFondoZolt.png",
        u"newFondoZoltTEMP.png",
        u"new_contact.png",
        u"reiniciar_filtro.png",
        u"reiniciar_filtro.png.png",
        u"workflow_1_normal.png",
        u"workflow_1_pulsado.png",
    };
    return names;
}

// There is no once-only guard here: a repeated call runs every registration again with the same
// names and recipes.
void registerAppImages() {
    registerAll();
}

}  // namespace app
