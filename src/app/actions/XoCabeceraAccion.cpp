/*
 * Builds the texts for two tables of the action detail from data supplied by XoAccionDetalle.
 * XoCabeceraAccion takes the action and its target rows when constructed and settles there which
 * sections exist; afterwards kindOf turns a section number into its kind for the row counts,
 * headers and cells. A cell gets its title and value from fila, which passes quota rows on to
 * celdaParaCupo. Both classes hold the detail weakly, and the header rows come out blank once it
 * is gone.
 */
#include "app/actions/XoCabeceraAccion.h"

#include <utility>

#include "app/actions/XoAccionDetalle.h"
#include "app/actions/XoAccionTexts.h"
#include "app/shell/DayText.h"
#include "app/shell/XoColorSelector.h"
#include "platform/core/Format.h"

namespace app {

namespace at = accion_texts;

namespace {

std::u16string dayOrEmpty(const std::optional<platform::Date>& d) {
    return d ? dayText(*d) : std::u16string();
}

// A stored zero gives "0", while a missing amount leaves the cell empty.
std::u16string amount(const std::optional<std::int64_t>& v) {
    return v ? platform::format(u"%li", static_cast<long>(*v)) : std::u16string();
}

}  // namespace

// delegado must not be null, as it is used at once to read the action.
XoCabeceraAccion::XoCabeceraAccion(std::u16string claveAccion, const std::shared_ptr<XoAccionDetalle>& delegado)
    : claveAccion_(std::move(claveAccion)), delegado_(delegado) {
    accion_ = delegado->cabecera();
    const auto channels = delegado->canalHoreca().value_or(std::vector<std::u16string>{});
    const auto provinces = delegado->provincias().value_or(std::vector<std::u16string>{});
    const auto fronts = delegado->frentes().value_or(std::vector<std::u16string>{});
    // This order fixes the target rows: with two channels and one province, rows 0 and 1 are the
    // channels and row 2 the province.
    for (const auto& c : channels)
        origins_.push_back({at::kCanalHoreca, delegado->textoCanal(c).value_or(at::kSinDescripcion)});
    for (const auto& p : provinces)
        origins_.push_back({at::kProvincia, p});
    for (const auto& f : fronts)
        origins_.push_back({at::kFrente, delegado->textoFrente(f).value_or(at::kSinDescripcion)});
    // Positions shift with the content: for an existing action the quota is section 3 when there
    // are target rows and section 2 when there are none. Ask kindOf instead of comparing section
    // numbers.
    sections_ = {Kind::general, Kind::objective};
    if (!origins_.empty())
        sections_.push_back(Kind::target);
    if (!delegado->esAccionNueva())
        sections_.push_back(Kind::quota);
}

int XoCabeceraAccion::numberOfRows(int section) const {
    switch (kindOf(section)) {
        case Kind::general:
            // The sixth row is the material, present only when the action names a product.
            return accion_ && !accion_->productId.empty() ? 6 : 5;
        case Kind::objective:
            return 2;
        case Kind::target:
            return static_cast<int>(origins_.size());
        case Kind::quota:
            return 5;
    }
    return 0;
}

std::optional<ui::HeaderModel> XoCabeceraAccion::header(int section) const {
    std::u16string title;
    switch (kindOf(section)) {
        case Kind::general:
            title = accion_ ? accion_->description.value_or(u"") : u"";
            break;
        case Kind::objective:
            title = at::kObjetivo;
            break;
        case Kind::target:
            title = at::kPublicoObjetivo;
            break;
        case Kind::quota:
            title = at::kCupoGestor;
            break;
    }
    return ui::HeaderModel{title, kHeaderHeight, std::nullopt};
}

std::pair<std::u16string, std::u16string> XoCabeceraAccion::fila(ui::IndexPath path) const {
    // Without an action a default row is used, so the titles are still shown.
    const ActionRow a = accion_.value_or(ActionRow{});
    const auto d = owner();
    if (!d)
        return {};
    switch (kindOf(path.section)) {
        case Kind::general:
            switch (path.row) {
                case 0:
                    return {at::kTipoAccion, d->obtenerDescripcionParaTipo(a.type)};
                case 1:
                    return {at::kFechaInicio, dayOrEmpty(a.start)};
                case 2:
                    return {at::kFechaFin, dayOrEmpty(a.end)};
                case 3:
                    return {at::kEstatus, d->obtenerDescripcionParaEstado(a.status)};
                case 4:
                    return {at::kNombrePlan, a.parentDescr.value_or(u"")};
                default: {
                    // The material's id read as a whole number, as the back end sends it.
                    long id = 0;
                    // Stops at the first character that is not a digit, and leading zeros vanish:
                    // 000123 gives 123, 12A4 gives 12, and a leading letter gives 0.
                    for (char16_t c : a.productId) {
                        if (c < u'0' || c > u'9')
                            break;
                        id = id * 10 + (c - u'0');
                    }
                    return {at::kMaterialAccion, platform::format(u"%ld - %@", id, a.productText)};
                }
            }
        case Kind::objective:
            if (path.row == 0)
                return {at::kDetalleTipo, d->obtenerDescripcionParaDetalleTipo(a.typeDetail)};
            return {at::kObjetivo, a.objective && !a.objective->empty()
                                       ? d->obtenerDescripcionParaObjectivo(a.objective)
                                       : std::u16string()};
        case Kind::target: {
            // at() throws for a row past the end, so callers must stay within numberOfRows.
            const auto& o = origins_.at(static_cast<size_t>(path.row));
            return {o.title, o.value};
        }
        case Kind::quota:
            return celdaParaCupo(path.row);
    }
    return {};
}

// row must be 0 to 4, as it indexes kTitles unchecked. Without a quota all five rows keep their
// title and have no value, even the cost, which comes from the action.
std::pair<std::u16string, std::u16string> XoCabeceraAccion::celdaParaCupo(int row) const {
    static constexpr const char16_t* kTitles[] = {at::kPlanificado, at::kDisponible, at::kAsignado, at::kImplementado,
                                                  at::kCoste};
    const std::u16string title = kTitles[row];
    const auto d = owner();
    const auto quota = d ? d->cupo() : std::nullopt;
    if (!quota)
        return {title, u""};
    switch (row) {
        case 0:
            return {title, amount(quota->plan)};
        case 1:
            // Missing parts count as 0: 100 planned, 30 assigned and no implemented amount give
            // 70. Unlike its neighbours, this row shows 0 when all three are missing.
            return {title,
                    amount(quota->plan.value_or(0) - quota->assigned.value_or(0) - quota->implemented.value_or(0))};
        case 2:
            return {title, amount(quota->assigned)};
        case 3:
            return {title, amount(quota->implemented)};
        default: {
            if (!accion_ || !accion_->unitCost)
                return {title, u""};
            const auto currency = accion_->unitCostCurrency.value_or(u"");
            // Shown as a whole number, followed by the currency if there is one: 12 and EUR give
            // "12 EUR".
            const long cost = static_cast<long>(*accion_->unitCost);
            return {title,
                    currency.empty() ? platform::format(u"%li", cost) : platform::format(u"%li %@", cost, currency)};
        }
    }
}

ui::CellModel XoCabeceraAccion::cell(ui::IndexPath path) const {
    const auto [title, value] = fila(path);
    ui::CellModel c;
    c.texts = {title, value};
    c.style = 1;  // title left, value right
    const auto d = owner();
    // The smaller size also applies once the detail is gone.
    c.font = XoColorSelector::fontForTextWithSize(d && d->esDetalle() ? 18 : 15);
    c.textColor = XoColorSelector::colorForText();
    c.detailColor = ui::Color::rgb(0, 0, 0);
    c.background = ui::Color::rgb(255, 255, 255);
    c.selectable = false;
    return c;
}

// Brands and formats -----------------------------------------------------------------------------------------------

XoAMFormato::XoAMFormato(const std::shared_ptr<XoAccionDetalle>& datasource) : datasource_(datasource) {
    // Taken once, so later changes to the detail's products do not reach this table; a missing
    // list gives no sections.
    listaMarcas_ = datasource->listaMarcas().value_or(std::vector<ActionProduct>{});
}

std::u16string XoAMFormato::title() const {
    return at::kMarcaFormato;
}

std::optional<ui::HeaderModel> XoAMFormato::header(int section) const {
    return ui::HeaderModel{listaMarcas_.at(static_cast<size_t>(section)).productDescr, kHeaderHeight, std::nullopt};
}

// Each section has a single row, so the section alone picks the product. The id stands on the
// right; the description is in the section header.
ui::CellModel XoAMFormato::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.texts = {u"", listaMarcas_.at(static_cast<size_t>(path.section)).productId};
    c.style = 1;
    c.selectable = false;
    return c;
}

void XoAMFormato::navegacionDelMaestro() {
    if (const auto d = datasource_.lock())
        d->navegacionDelMaestro();
}

}  // namespace app
