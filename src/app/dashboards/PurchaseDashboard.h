// DISTAgrupacionMarcaViewController: the distributor's purchase report by brand ("Cuadro Mando de Distribuidor
// Agrupación"), opened from the distributor detail. Each appearance opens on the latest month with figures (the
// current month when there are none), rebuilds the report and reads it on a background thread, the month too; the
// links bar leads to the distributor's other sections.
//
// Threads: main thread (the reading runs on its own thread; see DashboardScreen).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dashboards/DashboardScreen.h"
#include "app/dashboards/PurchaseReport.h"
#include "app/pdv/PdvCuadroDeMandoDelegate.h"

namespace app {

class DISTAgrupacionMarcaViewController : public DashboardScreen, public PdvDashboardScreen {
  public:
    static constexpr char16_t kClassName[] = u"DISTAgrupacionMarcaViewController";

    // initWithNibName:bundle:parametro: (and :parametro2: with a month code, which a month found replaces).
    explicit DISTAgrupacionMarcaViewController(std::u16string coddistrib,
                                               std::optional<std::u16string> codigmes = std::nullopt);

    std::u16string className() const override { return kClassName; }
    std::u16string key() const override { return coddistrib_; }
    static void registerClass();

    void setCuadroDeMandoDelegate(PdvCuadroDeMandoDelegate* d) override { delegate_ = d; }
    void setDelegateDist(CuadroDeMandoDISTDelegate* d) { delegateDist_ = d; }
    bool aCM() const { return aCM_; }

    void viewDidAppear() override;
    void viewDidDisappear() override;

    ui::DisplayList frameDrawing() const override;
    ui::Rect tableFrame() const override { return PurchaseReport::kTableFrame; }
    double rowHeight() const override { return PurchaseReport::kRowHeight; }
    int numberOfRows() const override { return report_ ? report_->numberOfRows() : 0; }
    bool nothingToShow() const override { return numberOfRows() == 0; }
    ui::DisplayList rowDrawing(int row) const override;
    std::vector<LinkButton> links() const override;

    void changeView(int) override {}
    void tapLink(int tag) override;
    void closeModal() override;
    void metodoDelegadoInstalaciones();

    const std::optional<std::u16string>& codigmes() const { return codigmes_; }
    const PurchaseReport* report() const { return report_.get(); }

  private:
    struct Reading {
        std::u16string codigmes;  // the latest month with figures, or the one given
        std::u16string title;
        std::vector<BrandPurchaseRow> month;
        std::vector<BrandPurchaseRow> year;
    };

    std::u16string coddistrib_;
    std::optional<std::u16string> codigmes_;
    PdvCuadroDeMandoDelegate* delegate_ = nullptr;        // not owned
    CuadroDeMandoDISTDelegate* delegateDist_ = nullptr;  // not owned
    bool aCM_ = false;
    std::unique_ptr<PurchaseReport> report_;
};

}  // namespace app
