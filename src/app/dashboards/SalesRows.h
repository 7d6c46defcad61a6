// The sales dashboards' row models: one line of a sales table each, the figures of the period beside the
// year-to-date figures of the same line. Every field is a text that may be unset; a figure becomes its field by
// the figure rule (absent: unset; not-a-number: the empty text; else its plain decimal text, "." before the
// decimals, no grouping). No total is summed here: totals are rows of the brand and category entities.
//
// The models are built from `SalesFigureRow`s, the attributes of one sales-figure entity row that the dashboards
// read (KolvaSalesFigures makes them from the KOLVA entities).
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "platform/decimal/Decimal.h"

namespace app {

// One row of a sales-figure entity (article, brand, category; monthly or daily; period or year to date).
struct SalesFigureRow {
    std::u16string idPdv;
    std::u16string codMarca;   // CODMARCA (empty for a category row)
    std::u16string codProdu;   // CODPRODU (article rows)
    std::u16string codCateg;   // CODCATEG (non-beer rows)
    std::u16string codigMes;   // CODIGMES
    std::optional<std::u16string> codigDia;  // CODIGDIA (daily rows)
    std::optional<std::u16string> desMarca;
    std::optional<std::u16string> desProdu;
    std::optional<std::u16string> desCateg;
    std::optional<platform::Decimal> udsVentas, litros, dctoReal, dctoLitros, varDcto, varLitros, contrBruta, varCb;
};

using Field = std::optional<std::u16string>;

// The figure rule.
Field figureField(const std::optional<platform::Decimal>& figure);

// Whether a row model is built from monthly or daily figures (the daily entities carry no discounts).
enum class SalesPeriod { monthly, daily };

struct InfoVenta {
    Field marca, codigo, referencia, uds, litros, variacion, dcto, dctoEuros, udsAA, litrosAA, variacionAA, dctoAA,
        dctoEurosAA, variacionDCTOAA, codMarca;
    InfoVenta() = default;
    InfoVenta(SalesPeriod period, const SalesFigureRow& sku, const std::optional<SalesFigureRow>& accum);
};

struct InfoMarca {
    Field cabeceraMarca, codMarca, uds, litros, variacion, dcto, dctoEuros, udsAA, litrosAA, variacionAA, dctoAA,
        dctoEurosAA, variacionDCTOAA;
    InfoMarca() = default;
    InfoMarca(SalesPeriod period, const SalesFigureRow& marca, const std::optional<SalesFigureRow>& accum);
};

struct InfoVentaNoCerveza {
    Field marca, categoria, desCateg, uds, litros, variacion, dcto, dctoEuros, udsAA, litrosAA, variacionAA, dctoAA,
        dctoEurosAA, variacionDCTOAA, contrBruta, varContrBruta, contrBrutaAA, varContrBrutaAA;
    InfoVentaNoCerveza() = default;
    InfoVentaNoCerveza(SalesPeriod period, const SalesFigureRow& sku, const std::optional<SalesFigureRow>& accum);
};

struct InfoCatNoCerveza {
    Field cabeceraMarca, uds, litros, variacion, dcto, dctoEuros, udsAA, litrosAA, variacionAA, dctoAA, dctoEurosAA,
        variacionDCTOAA, categoria, desCateg, contrBruta, varContrBruta, contrBrutaAA, varContrBrutaAA;
    InfoCatNoCerveza() = default;
    InfoCatNoCerveza(SalesPeriod period, const SalesFigureRow& categ, const std::optional<SalesFigureRow>& accum);
};

// A line of a sales table: a kind the table does not know (monostate) shows as a blank row.
using SalesLine = std::variant<std::monostate, InfoVenta, InfoMarca, InfoVentaNoCerveza, InfoCatNoCerveza>;

// A multi-line description of a line's codes and figures, for the log.
std::u16string describe(const SalesLine& line);

}  // namespace app
