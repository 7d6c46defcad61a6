#include "app/dashboards/SalesRows.h"

namespace app {

Field figureField(const std::optional<platform::Decimal>& figure) {
    if (!figure)
        return std::nullopt;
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

}  // namespace

InfoVenta::InfoVenta(SalesPeriod period, const SalesFigureRow& sku, const std::optional<SalesFigureRow>& accum) {
    marca = sku.desMarca;
    codigo = sku.codProdu;
    referencia = sku.desProdu;
    codMarca = sku.codMarca;
    uds = figureField(sku.udsVentas);
    litros = figureField(sku.litros);
    variacion = figureField(sku.varLitros);
    if (period == SalesPeriod::monthly) {
        dcto = figureField(sku.dctoReal);
        dctoEuros = figureField(sku.dctoLitros);
    }
    if (accum) {
        udsAA = figureField(accum->udsVentas);
        litrosAA = figureField(accum->litros);
        variacionAA = figureField(accum->varLitros);
        if (period == SalesPeriod::monthly) {
            dctoAA = figureField(accum->dctoReal);
            dctoEurosAA = figureField(accum->dctoLitros);
            variacionDCTOAA = figureField(accum->varDcto);
        }
    } else if (period == SalesPeriod::monthly) {
        emptyFields<InfoVenta>({&InfoVenta::udsAA, &InfoVenta::litrosAA, &InfoVenta::variacionAA, &InfoVenta::dctoAA,
                                &InfoVenta::dctoEurosAA, &InfoVenta::variacionDCTOAA},
                               *this);
    } else {
        emptyFields<InfoVenta>(
            {&InfoVenta::udsAA, &InfoVenta::litrosAA, &InfoVenta::variacionAA, &InfoVenta::variacionDCTOAA}, *this);
    }
}

InfoMarca::InfoMarca(SalesPeriod period, const SalesFigureRow& marca, const std::optional<SalesFigureRow>& accum) {
    codMarca = marca.codMarca;
    uds = figureField(marca.udsVentas);
    litros = figureField(marca.litros);
    variacion = figureField(marca.varLitros);
    if (period == SalesPeriod::monthly) {
        dcto = figureField(marca.dctoReal);
        dctoEuros = figureField(marca.dctoLitros);
    }
    if (accum) {
        udsAA = figureField(accum->udsVentas);
        litrosAA = figureField(accum->litros);
        variacionAA = figureField(accum->varLitros);
        if (period == SalesPeriod::monthly) {
            dctoAA = figureField(accum->dctoReal);
            dctoEurosAA = figureField(accum->dctoLitros);
            variacionDCTOAA = figureField(accum->varDcto);
        }
    } else if (period == SalesPeriod::monthly) {
        emptyFields<InfoMarca>({&InfoMarca::udsAA, &InfoMarca::litrosAA, &InfoMarca::variacionAA, &InfoMarca::dctoAA,
                                &InfoMarca::dctoEurosAA, &InfoMarca::variacionDCTOAA},
                               *this);
    } else {
        emptyFields<InfoMarca>(
            {&InfoMarca::udsAA, &InfoMarca::litrosAA, &InfoMarca::variacionAA, &InfoMarca::variacionDCTOAA}, *this);
    }
}

InfoVentaNoCerveza::InfoVentaNoCerveza(SalesPeriod period, const SalesFigureRow& sku,
                                       const std::optional<SalesFigureRow>& accum) {
    using L = InfoVentaNoCerveza;
    marca = sku.desMarca;
    categoria = sku.codCateg;
    desCateg = sku.desCateg;
    uds = figureField(sku.udsVentas);
    litros = figureField(sku.litros);
    variacion = figureField(sku.varLitros);
    if (period == SalesPeriod::monthly) {
        dcto = figureField(sku.dctoReal);
        dctoEuros = figureField(sku.dctoLitros);
        contrBruta = figureField(sku.contrBruta);
        varContrBruta = figureField(sku.varCb);
    }
    if (accum) {
        udsAA = figureField(accum->udsVentas);
        litrosAA = figureField(accum->litros);
        variacionAA = figureField(accum->varLitros);
        if (period == SalesPeriod::monthly) {
            dctoAA = figureField(accum->dctoReal);
            dctoEurosAA = figureField(accum->dctoLitros);
            variacionDCTOAA = figureField(accum->varDcto);
            contrBrutaAA = figureField(accum->contrBruta);
            varContrBrutaAA = figureField(accum->varCb);
        }
    } else if (period == SalesPeriod::monthly) {
        emptyFields<L>({&L::udsAA, &L::litrosAA, &L::variacionAA, &L::dctoAA, &L::dctoEurosAA, &L::variacionDCTOAA,
                        &L::contrBrutaAA, &L::varContrBrutaAA},
                       *this);
    } else {
        emptyFields<L>({&L::udsAA, &L::litrosAA, &L::variacionAA, &L::dctoAA, &L::dctoEurosAA, &L::variacionDCTOAA},
                       *this);
    }
}

InfoCatNoCerveza::InfoCatNoCerveza(SalesPeriod period, const SalesFigureRow& categ,
                                   const std::optional<SalesFigureRow>& accum) {
    using L = InfoCatNoCerveza;
    categoria = categ.codCateg;
    desCateg = categ.desCateg;
    uds = figureField(categ.udsVentas);
    litros = figureField(categ.litros);
    variacion = figureField(categ.varLitros);
    if (period == SalesPeriod::monthly) {
        dcto = figureField(categ.dctoReal);
        dctoEuros = figureField(categ.dctoLitros);
        contrBruta = figureField(categ.contrBruta);
        varContrBruta = figureField(categ.varCb);
    }
    if (accum) {
        udsAA = figureField(accum->udsVentas);
        litrosAA = figureField(accum->litros);
        variacionAA = figureField(accum->varLitros);
        if (period == SalesPeriod::monthly) {
            dctoAA = figureField(accum->dctoReal);
            dctoEurosAA = figureField(accum->dctoLitros);
            variacionDCTOAA = figureField(accum->varDcto);
            contrBrutaAA = figureField(accum->contrBruta);
            varContrBrutaAA = figureField(accum->varCb);
        }
    } else if (period == SalesPeriod::monthly) {
        emptyFields<L>({&L::udsAA, &L::litrosAA, &L::variacionAA, &L::dctoAA, &L::dctoEurosAA, &L::variacionDCTOAA,
                        &L::contrBrutaAA, &L::varContrBrutaAA},
                       *this);
    } else {
        emptyFields<L>({&L::udsAA, &L::litrosAA, &L::variacionAA, &L::dctoAA, &L::dctoEurosAA, &L::variacionDCTOAA},
                       *this);
    }
}

namespace {

void add(std::u16string& out, std::u16string_view name, const Field& f) {
    out += name;
    out += u": ";
    out += f ? *f : std::u16string(u"(null)");
    out += u"\n";
}

}  // namespace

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
