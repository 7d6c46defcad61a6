/*
 * Turns raw sales-figure rows into the text fields of the four row models. Each constructor copies
 * its codes and names, then hands its row and the optional year-to-date twin to fillFigures, which
 * passes the numbers through figureField, so the models share one rule for missing values. Unset
 * and empty text are kept apart throughout, and describe makes the difference visible in the log.
 */
#include "app/dashboards/SalesRows.h"

namespace app {

Field figureField(const std::optional<platform::Decimal>& figure) {
    if (!figure)
        return std::nullopt;
    // Not-a-number gives a set but empty text, so a caller that only tests whether the field has a
    // value still sees one here, unlike for an absent figure.
    if (figure->isNaN())
        return std::u16string();
    return figure->toU16String();
}

namespace {

const std::u16string kEmpty;

template <typename Line>
void emptyFields(std::initializer_list<Field Line::*> fields, Line& line) {
    for (auto f : fields)
        line.*f = kEmpty;
}

// The figures that every kind of line has, from its row and its year-to-date twin; the non-beer lines also carry
// the gross contribution. Without a twin, the year-to-date fields are empty texts (unset stays for "no figure").
template <typename Line>
void fillFigures(Line& line, SalesPeriod period, const SalesFigureRow& row,
                 const std::optional<SalesFigureRow>& accum) {
    // True when the line type has a contrBruta field. The if constexpr branches below drop the
    // contribution code for InfoVenta and InfoMarca, which have no such fields and would not
    // compile with it.
    constexpr bool nonBeer = requires {
        &Line::contrBruta;
    };
    const bool monthly = period == SalesPeriod::monthly;
    line.uds = figureField(row.udsVentas);
    line.litros = figureField(row.litros);
    line.variacion = figureField(row.varLitros);
    // Daily lines skip this block, so their discount and contribution fields keep the unset
    // default.
    if (monthly) {
        line.dcto = figureField(row.dctoReal);
        line.dctoEuros = figureField(row.dctoLitros);
        if constexpr (nonBeer) {
            line.contrBruta = figureField(row.contrBruta);
            line.varContrBruta = figureField(row.varCb);
        }
    }
    if (accum) {
        line.udsAA = figureField(accum->udsVentas);
        line.litrosAA = figureField(accum->litros);
        line.variacionAA = figureField(accum->varLitros);
        if (monthly) {
            line.dctoAA = figureField(accum->dctoReal);
            line.dctoEurosAA = figureField(accum->dctoLitros);
            line.variacionDCTOAA = figureField(accum->varDcto);
            if constexpr (nonBeer) {
                line.contrBrutaAA = figureField(accum->contrBruta);
                line.varContrBrutaAA = figureField(accum->varCb);
            }
        }
        return;
    }
    emptyFields<Line>({&Line::udsAA, &Line::litrosAA, &Line::variacionAA, &Line::variacionDCTOAA}, line);
    // Without a twin, a daily beer line leaves dctoAA and dctoEurosAA unset although
    // variacionDCTOAA is already an empty text; a daily non-beer line gets empty texts in all
    // three, and its contribution fields stay unset.
    if (monthly || nonBeer)
        emptyFields<Line>({&Line::dctoAA, &Line::dctoEurosAA}, line);
    if constexpr (nonBeer) {
        if (monthly)
            emptyFields<Line>({&Line::contrBrutaAA, &Line::varContrBrutaAA}, line);
    }
}

}  // namespace

InfoVenta::InfoVenta(SalesPeriod period, const SalesFigureRow& sku, const std::optional<SalesFigureRow>& accum) {
    marca = sku.desMarca;
    codigo = sku.codProdu;
    referencia = sku.desProdu;
    codMarca = sku.codMarca;
    fillFigures(*this, period, sku, accum);
}

InfoMarca::InfoMarca(SalesPeriod period, const SalesFigureRow& marca, const std::optional<SalesFigureRow>& accum) {
    // cabeceraMarca stays unset here. SalesTable reads codMarca to tell a brand total from the
    // point-of-sale total.
    codMarca = marca.codMarca;
    fillFigures(*this, period, marca, accum);
}

InfoVentaNoCerveza::InfoVentaNoCerveza(SalesPeriod period, const SalesFigureRow& sku,
                                       const std::optional<SalesFigureRow>& accum) {
    marca = sku.desMarca;
    categoria = sku.codCateg;
    desCateg = sku.desCateg;
    fillFigures(*this, period, sku, accum);
}

InfoCatNoCerveza::InfoCatNoCerveza(SalesPeriod period, const SalesFigureRow& categ,
                                   const std::optional<SalesFigureRow>& accum) {
    categoria = categ.codCateg;
    desCateg = categ.desCateg;
    fillFigures(*this, period, categ, accum);
}

namespace {

void add(std::u16string& out, std::u16string_view name, const Field& f) {
    out += name;
    out += u": ";
    // An unset uds prints as "uds: (null)", while an empty one prints as "uds: " with nothing
    // after it.
    out += f ? *f : std::u16string(u"(null)");
    out += u"\n";
}

}  // namespace

// The result has one "name: value" text line per field, each ended by a line break; a monostate
// line gives an empty string.
std::u16string describe(const SalesLine& line) {
    std::u16string out;
    if (const auto* v = std::get_if<InfoVenta>(&line)) {
        add(out, u"codMarca", v->codMarca);
        add(out, u"codigo", v->codigo);
        add(out, u"uds", v->uds);
        add(out, u"litros", v->litros);
        add(out, u"udsAA", v->udsAA);
        add(out, u"litrosAA", v->litrosAA);
    } else if (const auto* m = std::get_if<InfoMarca>(&line)) {
        add(out, u"codMarca", m->codMarca);
        add(out, u"uds", m->uds);
        add(out, u"litros", m->litros);
    } else if (const auto* n = std::get_if<InfoVentaNoCerveza>(&line)) {
        add(out, u"categoria", n->categoria);
        add(out, u"marca", n->marca);
        add(out, u"uds", n->uds);
        add(out, u"litros", n->litros);
    } else if (const auto* c = std::get_if<InfoCatNoCerveza>(&line)) {
        add(out, u"categoria", c->categoria);
        add(out, u"uds", c->uds);
        add(out, u"litros", c->litros);
    }
    return out;
}

}  // namespace app
