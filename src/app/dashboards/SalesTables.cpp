/*
 * Lays out and draws the four sales tables from one set of code, with the differences held in a
 * static layout per kind and a list of figures per line type. For a row, cells() decides whether
 * the line is a total, a data line or blank, builds the identity texts, then fills the remaining
 * columns from figuresOf(); drawRow() adds backgrounds and boxes around that result. The titles
 * are state: setMonthCode() or setToday() has to run before titleBoxes() or drawFrame(), or the
 * period boxes are empty. Rows are judged in context, since a repeated brand or category name
 * depends on the line before.
 */
#include "app/dashboards/SalesTables.h"

#include "app/dashboards/DashboardFormats.h"
#include "app/dashboards/MonthTitles.h"
#include "app/dashboards/Texts.h"
#include "app/shell/AppContext.h"
#include "platform/core/Format.h"
#include "platform/ui/Image.h"

#include <type_traits>
#include <variant>

namespace app {

namespace texts = dashboard_texts;

namespace {

struct SalesColumn {
    double x;
    double width;
};

// What a figure column shows: its field of each kind of line, decimals on a data and on a total line, whether it
// is a percentage and whether it turns red when negative.
enum class SalesFigureFormat { asReceived, number, percent };

// Geometry and captions of one table kind. The cell frames and group backgrounds are in the row's
// own coordinates, while title and header frames are in the view's, which is why a column at 218
// has its header at 222: the table itself starts at x 4. The first identityColumns entries of
// cells are identity columns; the others must match the figure list one for one.
struct SalesLayout {
    std::vector<SalesColumn> cells;         // every column's cell frame
    std::vector<SalesColumn> rowGroups;     // the group backgrounds
    std::vector<ui::Rect> headerFrames;
    std::vector<std::vector<HeaderColumn>> headers;
    std::vector<ui::Rect> titleFrames;  // identity, period, year to date
    const char16_t* identityTitle;
    int identityColumns;  // the columns before the figures
    int totalLabelColumn;
};

// The layouts are function-local statics, built once on first use, so the returned reference stays
// valid for the whole run. When a column is added, change cells, headers and figuresOf() together:
// monthly beer has 14 cells, 3 of identity, and so needs exactly 11 figures.
const SalesLayout& layoutOf(SalesTableKind kind) {
    static const SalesLayout monthlyBeer{
        {{0, 71}, {70, 51}, {120, 95}, {218, 71}, {288, 71}, {358, 71}, {428, 71}, {498, 71}, {572, 70},
         {641, 71}, {711, 71}, {781, 71}, {851, 71}, {921, 72}},
        {{0, 215}, {218, 351}, {572, 421}},
        {{4, 61, 215, 30}, {222, 61, 350, 30}, {575, 61, 422, 30}},
        {{{0, 70, u"Marca"}, {70, 50, u"Cód. Prod."}, {120, 95, u"Producto"}},
         {{0, 70, u"Uds."}, {70, 70, u"Litros R"}, {140, 70, u"% Litros/AA"}, {210, 70, u"% Dcto R s/VB"},
          {280, 70, u"Dcto €/Litro"}},
         {{0, 70, u"Uds."}, {70, 70, u"Litros R"}, {140, 70, u" % Litros/AA"}, {210, 70, u"% Dcto R s/VB"},
          {280, 70, u"Dcto €/Litro"}, {350, 72, u"Var pp Dcto R/AA"}}},
        {{5, 10, 215, 50}, {223, 10, 349, 50}, {575, 10, 422, 50}},
        texts::kCerveza,
        3,
        2};
    static const SalesLayout monthlyNonBeer{
        {{0, 187}, {187, 240}, {430, 71}, {500, 71}, {570, 71}, {640, 70}, {713, 71}, {783, 71}, {853, 71},
         {923, 70}},
        {{0, 427}, {430, 280}, {714, 421}},
        {{4, 61, 427, 30}, {434, 61, 280, 30}, {717, 61, 280, 30}},
        {{{0, 187, u"Categoria"}, {187, 240, u"Marca"}},
         {{0, 70, u"Uds."}, {70, 70, u"Litros R"}, {140, 70, u"% Litros/AA"}, {210, 70, u"Contr.\nBruta"}},
         {{0, 70, u"Uds."}, {70, 70, u"Litros R"}, {140, 70, u"% Litros/AA"}, {210, 70, u"Contr.\nBruta"}}},
        {{5, 10, 427, 50}, {435, 10, 279, 50}, {717, 10, 280, 50}},
        texts::kNoCerveza,
        2,
        1};
    static const SalesLayout dailyBeer{
        {{0, 71}, {70, 51}, {120, 95}, {218, 116}, {334, 116}, {450, 116}, {572, 140}, {712, 140}, {852, 140}},
        {{0, 215}, {218, 348}, {572, 420}},
        {{4, 61, 215, 30}, {222, 61, 348, 30}, {575, 61, 421, 30}},
        {{{0, 70, u"Marca"}, {70, 50, u"Cód.\nProd."}, {120, 95, u"Producto"}},
         {{0, 116, u"Uds."}, {116, 116, u"Litros R"}, {232, 116, u"% Litros/AA"}},
         {{0, 140, u"Uds."}, {140, 140, u"Litros R"}, {280, 140, u"% Litros/AA"}}},
        {{5, 10, 215, 50}, {223, 10, 349, 50}, {575, 10, 422, 50}},
        texts::kCerveza,
        3,
        2};
    static const SalesLayout dailyNonBeer{
        {{0, 107}, {107, 108}, {218, 116}, {334, 116}, {450, 116}, {572, 140}, {712, 140}, {852, 140}},
        {{0, 215}, {218, 348}, {572, 420}},
        {{4, 61, 215, 30}, {222, 61, 348, 30}, {575, 61, 421, 30}},
        {{{0, 107, u"Categoria"}, {107, 108, u"Marca"}},
         {{0, 116, u"Uds."}, {116, 116, u"Litros R"}, {232, 116, u"% Litros/AA"}},
         {{0, 140, u"UDS"}, {140, 140, u"Litros"}, {280, 140, u"% Litros/AA"}}},
        {{5, 10, 215, 50}, {223, 10, 349, 50}, {575, 10, 422, 50}},
        texts::kNoCerveza,
        2,
        1};
    switch (kind) {
        case SalesTableKind::monthlyBeer:
            return monthlyBeer;
        case SalesTableKind::monthlyNonBeer:
            return monthlyNonBeer;
        case SalesTableKind::dailyBeer:
            return dailyBeer;
        case SalesTableKind::dailyNonBeer:
            break;
    }
    return dailyNonBeer;
}

// A figure cell: the field's text, the format and decimals on a data line and on a total line, red when marked.
struct SalesFigure {
    // Points into the line it was built from, so a list of figures must not outlive that line or a
    // change of the table's lines.
    const Field* field;
    SalesFigureFormat format;
    int decimals;
    int totalDecimals;
    bool red;
};

// Lists the figure columns from left to right; cells() pairs them with the layout by position, so
// the order here is the order on screen. The line type picks beer or non-beer at compile time, and
// the kind then picks monthly or daily. Data lines and their totals share one list, which is why
// each entry carries two decimal counts.
template <typename Line>
std::vector<SalesFigure> figuresOf(SalesTableKind kind, const Line& l) {
    using F = SalesFigureFormat;
    if constexpr (std::is_same_v<Line, InfoVenta> || std::is_same_v<Line, InfoMarca>) {
        // Beer: InfoVenta and InfoMarca share the figure fields.
        if (kind == SalesTableKind::monthlyBeer)
            return {{&l.uds, F::asReceived, 0, 0, false},       {&l.litros, F::number, 0, 0, false},
                    {&l.variacion, F::percent, 1, 1, true},     {&l.dcto, F::percent, 1, 2, false},
                    {&l.dctoEuros, F::number, 2, 2, false},     {&l.udsAA, F::asReceived, 0, 0, false},
                    {&l.litrosAA, F::number, 0, 0, false},      {&l.variacionAA, F::percent, 1, 1, true},
                    {&l.dctoAA, F::percent, 1, 1, false},       {&l.dctoEurosAA, F::number, 2, 2, false},
                    {&l.variacionDCTOAA, F::percent, 1, 1, true}};
        // Daily beer has six figures, three for the period and three for the year to date. Only
        // the year-to-date variation is marked for colouring; the period's variation keeps the
        // cell's default colour.
        return {{&l.uds, F::asReceived, 0, 0, false},   {&l.litros, F::number, 0, 0, false},
                {&l.variacion, F::percent, 1, 1, false}, {&l.udsAA, F::asReceived, 0, 0, false},
                {&l.litrosAA, F::number, 0, 0, false},  {&l.variacionAA, F::percent, 1, 1, true}};
    } else {
        // The decimals can differ by line kind: the year-to-date contribution is formatted with 2
        // decimals on a brand line and with 1 on a category total.
        if (kind == SalesTableKind::monthlyNonBeer)
            return {{&l.uds, F::asReceived, 0, 0, false},      {&l.litros, F::number, 0, 0, false},
                    {&l.variacion, F::percent, 1, 1, true},    {&l.contrBruta, F::number, 2, 2, false},
                    {&l.udsAA, F::asReceived, 0, 0, false},    {&l.litrosAA, F::number, 0, 0, false},
                    {&l.variacionAA, F::percent, 1, 1, true},  {&l.contrBrutaAA, F::number, 2, 1, false}};
        return {{&l.uds, F::asReceived, 0, 0, false},   {&l.litros, F::number, 0, 0, false},
                {&l.variacion, F::percent, 1, 1, false}, {&l.udsAA, F::asReceived, 0, 0, false},
                {&l.litrosAA, F::number, 0, 0, false},  {&l.variacionAA, F::percent, 1, 1, true}};
    }
}

std::u16string salesFigureText(const SalesFigure& f, bool total) {
    switch (f.format) {
        case SalesFigureFormat::asReceived:
            // Units are shown exactly as figureField() wrote them, without rounding or grouping;
            // unset and empty fields both give a blank cell.
            return f.field->value_or(u"");
        case SalesFigureFormat::number:
            return formatFigure(*f.field, total ? f.totalDecimals : f.decimals);
        case SalesFigureFormat::percent:
            break;
    }
    return formatFigurePercent(*f.field, total ? f.totalDecimals : f.decimals);
}

// Gives the code that tells which total a line is: the brand code of an InfoMarca, the category of
// an InfoCatNoCerveza. For other lines it returns the static unset field, so the reference is
// valid in every case.
const Field& totalCodeOf(const SalesLine& line) {
    static const Field none;
    if (const auto* m = std::get_if<InfoMarca>(&line))
        return m->codMarca;
    if (const auto* c = std::get_if<InfoCatNoCerveza>(&line))
        return c->categoria;
    return none;
}

}  // namespace

SalesTable::SalesTable(SalesTableKind kind, std::vector<SalesLine> lines) : kind_(kind), lines_(std::move(lines)) {}

std::u16string SalesTable::className() const {
    switch (kind_) {
        case SalesTableKind::monthlyBeer:
            return u"PDVInfoVentasView";
        case SalesTableKind::monthlyNonBeer:
            return u"PDVInfoVentasNoCervezaView";
        case SalesTableKind::dailyBeer:
            return u"PDVInfoVentasDiarioCervezaView";
        case SalesTableKind::dailyNonBeer:
            break;
    }
    return u"PDVInfoVentasDiarioNoCervezaView";
}

// An unset code is passed on as an empty string. Both titles come from the same code, so for March
// 2014 one shows month and year and the other the year alone.
void SalesTable::setMonthCode(const std::optional<std::u16string>& code) {
    const std::u16string c = code.value_or(u"");
    tituloActual_ = platform::format(texts::kMesActualFmt, formatMonthCode(c, u"MMMM/yyyy"));
    tituloAA_ = platform::format(texts::kAcumuladoFmt, formatMonthCode(c, u"yyyy"));
}

void SalesTable::setToday(platform::Date date) {
    // Unlike the monthly title, the date stands alone here, without the "Mes Actual" wording.
    tituloActual_ = formatToday(date, u"dd MMMM yyyy");
    tituloAA_ = platform::format(texts::kAcumuladoFmt, formatToday(date, u"yyyy"));
}

std::vector<TitleBox> SalesTable::titleBoxes() const {
    const auto& l = layoutOf(kind_);
    std::vector<TitleBox> boxes;
    // The identity box is left out in one case only: the monthly beer table when the variant's
    // isZolt() holds. The period boxes then move up to index 0 and 1, so callers cannot rely on a
    // fixed position in the list.
    if (kind_ != SalesTableKind::monthlyBeer || !AppContext::current().variant.isZolt())
        boxes.push_back({l.titleFrames[0], l.identityTitle, 1});
    boxes.push_back({l.titleFrames[1], tituloActual_, 1});
    boxes.push_back({l.titleFrames[2], tituloAA_, 1});
    return boxes;
}

std::vector<HeaderGroup> SalesTable::headerGroups() const {
    const auto& l = layoutOf(kind_);
    std::vector<HeaderGroup> groups;
    // headerFrames and headers are parallel lists; a layout with fewer header lists than frames
    // would read past the end.
    for (std::size_t i = 0; i < l.headerFrames.size(); ++i)
        groups.push_back({l.headerFrames[i], l.headers[i], false});
    return groups;
}

// These widths are repeated as the second argument of layoutLinksBar() in linksBar(), so change
// both places together.
double SalesTable::linksBarWidth() const {
    return monthly() ? 835 : 628;
}

std::vector<LinkButton> SalesTable::linksBar(double viewWidth) const {
    if (monthly())
        return layoutLinksBar(viewWidth, 835, 640,
                              {{0, {202, 50}, 0, u"B_Informacion_General.png", u"B_Informacion_General_Upon.png"},
                               {212, {143, 51}, 2, u"B_Actividades.png", u"B_Actividades_Upon.png"},
                               {365, {160, 51}, 3, u"B_Acuerdos_Especiales.png", u"B_Acuerdos_Especiales_Upon.png"},
                               {535, {160, 51}, 5, u"B_Informacion_Idb.png", u"B_Informacion_Idb_Upon.png"},
                               {705, {160, 51}, 6, u"B_Informacion_Venta_Mensual.png",
                                u"B_Informacion_Venta_Mensual_Upon.png"}});
    return layoutLinksBar(viewWidth, 628, 615,
                          {{0, {202, 50}, 0, u"BInformacion_general.png", u"BInformacion_general_press.png"},
                           {212, {143, 51}, 2, u"BActividades.png", u"BActividades_press.png"},
                           {365, {123, 51}, 3, u"BPDV_AAEE.png", u"BPDV_AAEE_press.png"},
                           {498, {160, 51}, 5, u"BPDV_Instalaciones.png", u"BPDV_Instalaciones_press.png"}});
}

// Meaningful for total lines only. A data line has no total code, so outside the daily beer table
// it would count as an unset code and give true; cells() therefore asks only after isTotal().
bool SalesTable::isPointOfSaleTotal(const SalesLine& line) const {
    const auto& code = totalCodeOf(line);
    if (code == std::u16string(u"-"))
        return true;
    // The daily beer table knows the point-of-sale total by its "-" only; the others also by an empty code.
    return kind_ != SalesTableKind::dailyBeer && (!code || code->empty());
}

bool SalesTable::isTotal(int row) const {
    // Out-of-range rows are simply not totals, so callers may ask without checking the index
    // first.
    if (row < 0 || row >= numberOfRows())
        return false;
    const auto& line = lines_[static_cast<std::size_t>(row)];
    // Each table accepts only its own total type: an InfoCatNoCerveza in a beer table is not a
    // total, and cells() then treats it as a blank row.
    return beer() ? std::holds_alternative<InfoMarca>(line) : std::holds_alternative<InfoCatNoCerveza>(line);
}

// Expects a valid row that holds the table's own data line type, which cells() checks beforehand;
// std::get throws on any other kind.
std::vector<std::u16string> SalesTable::identityTexts(int row) const {
    const auto& line = lines_[static_cast<std::size_t>(row)];
    const SalesLine* previous = row > 0 ? &lines_[static_cast<std::size_t>(row - 1)] : nullptr;
    if (beer()) {
        const auto& v = std::get<InfoVenta>(line);
        const auto* pv = previous ? std::get_if<InfoVenta>(previous) : nullptr;
        // The brand name is shown only on the first line of a run. With brand codes 7, 7, 9 the
        // second line has a blank name. A total in between breaks the run, since the previous line
        // is then no InfoVenta, and the name is shown again. Codes are compared rather than names,
        // and two unset codes count as equal.
        const bool sameBrand = pv && pv->codMarca == v.codMarca;
        return {sameBrand ? u"" : v.marca.value_or(u""), leadingInteger(v.codigo.value_or(u"")),
                v.referencia.value_or(u"")};
    }
    const auto& n = std::get<InfoVentaNoCerveza>(line);
    const auto* pn = previous ? std::get_if<InfoVentaNoCerveza>(previous) : nullptr;
    // Same rule as for brands, applied to the category code.
    const bool sameCategory = pn && pn->categoria == n.categoria;
    return {sameCategory ? u"" : n.desCateg.value_or(u""), n.marca.value_or(u"")};
}

// Returns one cell per layout column, or an empty list for a bad index or a line that does not
// belong in this table. drawRow() relies on that empty list to draw nothing.
std::vector<CellText> SalesTable::cells(int row) const {
    if (row < 0 || row >= numberOfRows())
        return {};
    const auto& l = layoutOf(kind_);
    const auto& line = lines_[static_cast<std::size_t>(row)];
    const bool total = isTotal(row);
    const bool data = beer() ? std::holds_alternative<InfoVenta>(line)
                             : std::holds_alternative<InfoVentaNoCerveza>(line);
    if (!total && !data)
        return {};  // a line of another kind is a blank row

    // A total fills one identity column with its label and leaves the others blank: column 2 in
    // the beer tables, column 1 in the non-beer ones.
    std::vector<std::u16string> identity(static_cast<std::size_t>(l.identityColumns));
    if (total)
        identity[static_cast<std::size_t>(l.totalLabelColumn)] =
            isPointOfSaleTotal(line) ? texts::kTotalPdV : texts::kTotal;
    else
        identity = identityTexts(row);

    std::vector<SalesFigure> figures =
        std::visit([&](const auto& x) -> std::vector<SalesFigure> {
            // The monostate branch is there because std::visit must handle every alternative; such
            // lines have already returned above.
            if constexpr (std::is_same_v<std::decay_t<decltype(x)>, std::monostate>)
                return {};
            else
                return figuresOf(kind_, x);
        }, line);

    std::vector<CellText> out;
    constexpr double kInset = 4;
    for (std::size_t i = 0; i < l.cells.size(); ++i) {
        const auto& c = l.cells[i];
        CellText cell;
        // The text is inset by 4 points on both sides: a column at 70 with width 51 gives a text
        // frame at 74 with width 43.
        cell.frame = {c.x + kInset, 0, c.width - 2 * kInset, kRowHeight};
        cell.first = i == 0;
        if (i < identity.size()) {
            cell.text = identity[i];
            // The product description takes up to three lines.
            if (beer() && i == 2 && !total)
                cell.lines = 3;
        } else {
            // The index is shifted by the identity columns, so in a beer table cell 3 shows figure
            // 0. There is no bounds check, hence the need for matching counts in layoutOf() and
            // figuresOf().
            const auto& f = figures[i - identity.size()];
            cell.text = salesFigureText(f, total);
            if (f.red) {
                // The colour is worked out from the field's full text, not from the rounded text
                // in the cell. An unset field passes nullopt to the colour function.
                const auto value = *f.field ? numberFromString(**f.field) : std::nullopt;
                cell.color = total ? totalVariationColor(value) : variationColor(value, ui::Color::black());
            }
        }
        out.push_back(std::move(cell));
    }
    return out;
}

ui::DisplayList SalesTable::drawRow(int row) const {
    const auto& l = layoutOf(kind_);
    RowDrawing drawing;
    drawing.total = isTotal(row);
    drawing.cells = cells(row);
    // A blank row gets no group backgrounds or boxes either.
    if (drawing.cells.empty())
        return {};
    for (const auto& g : l.rowGroups)
        drawing.groups.push_back({g.x, 0, g.width, kRowHeight});
    // Boxes are one point taller than the row, 45 against 44, so each reaches into the top of the
    // row below.
    for (const auto& c : l.cells)
        drawing.boxes.push_back({c.x, 0, c.width, kRowHeight + 1});
    drawing.dataStyle = 2;
    // The qualifier is needed: inside the class, plain drawRow names this member function and
    // hides the free one.
    return app::drawRow(drawing);
}

ui::DisplayList SalesTable::drawFrame(double viewWidth) const {
    (void)viewWidth;  // the links bar is drawn by the view, over its buttons
    return drawTableFrame(titleBoxes(), headerGroups());
}

}  // namespace app
