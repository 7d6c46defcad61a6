/*
 * Shows two fixed frequency rows above one row for each route, all fed by a single background
 * read. The read hands back one bundle, and its completion moves the parts into the members that
 * numberOfRows() and cell() consult. Until then the two frequency rows are present with empty
 * values.
 */
#include "app/dashboards/RutasFrecuencias.h"

#include <optional>
#include <utility>

namespace app {

namespace ft = finance_texts;

namespace {

// Positions in the vector that tables() returns: both must change together.
constexpr int kRutasFrequencySection = 0;
constexpr int kRutasRouteSection = 1;

struct RutasRead {
    std::vector<std::u16string> routes;
    std::optional<FinanceOtherData> other;
};

}  // namespace

rutasFrecuenciasViewController::rutasFrecuenciasViewController(std::u16string pdvKey)
    : FinanceFrameScreen(std::move(pdvKey), ft::kRutasTitle, ft::kRutasTitle) {}

std::vector<FinanceFrameScreen::TableInfo> rutasFrecuenciasViewController::tables() const {
    return {{ft::kFrecuencias, 44}, {ft::kRutas, 44}};
}

int rutasFrecuenciasViewController::numberOfRows(int section) const {
    if (section == kRutasFrequencySection)
        return 2;
    return section == kRutasRouteSection ? static_cast<int>(lstRutas_.size()) : 0;
}

ui::CellModel rutasFrecuenciasViewController::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.selectable = false;
    if (path.section == kRutasFrequencySection) {
        c.texts = {path.row == 0 ? ft::kPreVenta : ft::kTeleVenta, path.row == 0 ? preVentaValue_ : teleVentaValue_};
        c.drawing = financeValueRowDrawing(c.texts[0], c.texts[1]);
    } else if (path.row >= 0 && path.row < static_cast<int>(lstRutas_.size())) {
        // A route row out of range gets an unselectable cell without texts.
        c.texts = {lstRutas_[static_cast<std::size_t>(path.row)]};
        FinanceValueRow row;
        row.title = c.texts[0];
        row.centredTitle = true;
        c.drawing = financeValueRowDrawing(row);
    }
    return c;
}

void rutasFrecuenciasViewController::startLoading() {
    // Copied so that the reading lambda needs nothing from the screen.
    const std::u16string key = pdvKey();
    loadInBackground<RutasRead>(
        [key](FinanceFrameData& data) { return RutasRead{data.routes(key), data.otherData(key)}; },
        [this](RutasRead r) {
            lstRutas_ = std::move(r.routes);
            // Without other data both visit values stay as they were, while the routes are
            // replaced even by an empty list.
            if (r.other) {
                teleVentaValue_ = std::move(r.other->saleTele);
                preVentaValue_ = std::move(r.other->salePre);
            }
        });
}

}  // namespace app
