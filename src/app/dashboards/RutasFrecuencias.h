// rutasFrecuenciasViewController: the routes a point of sale of the second edition belongs to and its pre-sale
// and tele-sale visit values, read from the local database each time the screen appears.
//
// Threads: main thread (the reading runs on its own thread).
#pragma once

#include <string>
#include <vector>

#include "app/dashboards/FinanceFrame.h"

namespace app {

namespace finance_texts {
inline constexpr char16_t kRutasTitle[] = u"Rutas y Frecuencias: ";
inline constexpr char16_t kFrecuencias[] = u"Frecuencias";
inline constexpr char16_t kRutas[] = u"Rutas";
inline constexpr char16_t kPreVenta[] = u"Visita de Pre-Venta";
inline constexpr char16_t kTeleVenta[] = u"Visita de Tele-Venta";
}  // namespace finance_texts

class rutasFrecuenciasViewController : public FinanceFrameScreen {
  public:
    static constexpr char16_t kClassName[] = u"rutasFrecuenciasViewController";

    explicit rutasFrecuenciasViewController(std::u16string pdvKey);
    ~rutasFrecuenciasViewController() override { joinThreads(); }

    std::u16string className() const override { return kClassName; }
    std::vector<TableInfo> tables() const override;
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;

    const std::vector<std::u16string>& lstRutas() const { return lstRutas_; }

  protected:
    void startLoading() override;

  private:
    std::vector<std::u16string> lstRutas_;
    std::u16string preVentaValue_;
    std::u16string teleVentaValue_;
};

}  // namespace app
