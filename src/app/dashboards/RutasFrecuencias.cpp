#include "app/dashboards/RutasFrecuencias.h"

#include <optional>
#include <utility>

namespace app {

namespace ft = finance_texts;

namespace {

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
    } else if (path.row >= 0 && path.row < static_cast<int>(lstRutas_.size())) {
        const std::u16string& name = lstRutas_[static_cast<std::size_t>(path.row)];
        c.texts = {name};
        // The route's name is centred in its row.
        ui::DisplayList d;
        d.text(ui::Rect{0, 0, 703, 44}, name, ui::FontSpec::system(14), ui::Color::black(),
               ui::TextAlignment::center);
        c.drawing = std::move(d);
    }
    return c;
}

void rutasFrecuenciasViewController::startLoading() {
    const std::u16string key = pdvKey();
    loadInBackground<RutasRead>(
        [key](FinanceFrameData& data) { return RutasRead{data.routes(key), data.otherData(key)}; },
        [this](RutasRead r) {
            lstRutas_ = std::move(r.routes);
            if (r.other) {
                teleVentaValue_ = std::move(r.other->saleTele);
                preVentaValue_ = std::move(r.other->salePre);
            }
        });
}

}  // namespace app
