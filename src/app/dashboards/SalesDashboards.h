// The sales dashboards of a point of sale: the monthly one ("PDVInfoVentasViewController", "Información de
// Ventas") and the daily one ("PDVInfoVentasDiarioViewController", "Información de Salidas"). Each chooses the
// last period for which the point of sale has figures, reads on a background thread a beer list of articles
// grouped by brand and a non-beer list of brands grouped by category, and shows one of its two tables; segment 0
// is beer, segment 1 non-beer. The monthly non-beer table exists only in company mode "VOQ".
//
// Opened by the point-of-sale detail container (PVController) as a full-screen modal; the links bar and "Atrás"
// close it and, for a link, ask the container to open that section.
//
// Threads: main thread (the reading runs on its own thread; see DashboardScreen).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dashboards/DashboardScreen.h"
#include "app/dashboards/SalesReading.h"
#include "app/dashboards/SalesTables.h"
#include "app/pdv/PdvCuadroDeMandoDelegate.h"

namespace app {

class PDVInfoVentasViewController : public DashboardScreen, public PdvDashboardScreen {
  public:
    static constexpr char16_t kMonthlyClassName[] = u"PDVInfoVentasViewController";
    static constexpr char16_t kDailyClassName[] = u"PDVInfoVentasDiarioViewController";

    // initWithNibName:bundle:parametro: (the daily one is PDVInfoVentasDiarioViewController).
    PDVInfoVentasViewController(SalesPeriod period, std::u16string pdvKey);
    // initWithNibName:bundle:parametro:parametro2:: the same with the beer figures' month code set; the choice of
    // the period as the dashboard comes on screen replaces it when the point of sale has figures of its own.
    PDVInfoVentasViewController(SalesPeriod period, std::u16string pdvKey, std::u16string codigMes);

    std::u16string className() const override;
    std::u16string key() const override { return pdvKey_; }
    static void registerClasses();

    void setCuadroDeMandoDelegate(PdvCuadroDeMandoDelegate* d) override { delegate_ = d; }
    PdvCuadroDeMandoDelegate* delegate() const { return delegate_; }

    void viewDidAppear() override;
    void viewDidDisappear() override;

    ui::DisplayList frameDrawing() const override;
    ui::Rect tableFrame() const override { return SalesTable::kTableFrame; }
    double rowHeight() const override { return SalesTable::kRowHeight; }
    int numberOfRows() const override;
    ui::DisplayList rowDrawing(int row) const override;
    std::vector<LinkButton> links() const override;
    std::vector<std::u16string> segmentTitles() const override;

    void changeView(int segment) override;
    void tapLink(int tag) override;
    void closeModal() override;
    // The five links (the bar reaches all but the conditions).
    void follow(DashboardLink link);

    SalesPeriod period() const { return period_; }
    const SalesCodes& codes() const { return codes_; }
    // codigMes / codigMesNoCerv; daily obtenerCadenaCerv / obtenerCadenaNoCerv ("yyyyMM" + "dd").
    std::u16string codigMes() const { return codes_.beer.month.value_or(u""); }
    std::u16string codigMesNoCerv() const { return codes_.nonBeer.month.value_or(u""); }
    std::u16string obtenerCadenaCerv() const { return codigMes() + codes_.beer.day.value_or(u""); }
    std::u16string obtenerCadenaNoCerv() const { return codigMesNoCerv() + codes_.nonBeer.day.value_or(u""); }
    // The daily year-to-date row of a daily period row (beer: by point of sale, brand, article and month;
    // non-beer: by point of sale, category, brand and month), the first found or none; on the calling thread.
    static std::optional<SalesFigureRow> obtenerListaPDV_VTAS_ACCUM_AGNO_SKU_D_DW(const SalesFigureRow& row);
    static std::optional<SalesFigureRow> obtenerListaPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_D_DW(const SalesFigureRow& row);
    const std::vector<SalesLine>& arrayInfoVenta() const { return beerLines_; }
    const std::vector<SalesLine>& arrayInfoVentaNoCerveza() const { return nonBeerLines_; }
    // The shown table (beer or, after the switch, non-beer).
    const SalesTable* shownTable() const;
    bool hasNonBeerTable() const { return nonBeerTable_ != nullptr; }

  private:
    struct Reading {
        SalesCodes codes;
        std::u16string title;
        std::vector<SalesLine> beer;
        std::vector<SalesLine> nonBeer;
    };
    bool withNonBeer() const;
    void setTitles();

    SalesPeriod period_;
    std::u16string pdvKey_;
    PdvCuadroDeMandoDelegate* delegate_ = nullptr;  // not owned: the container outlives its modal
    SalesCodes codes_;
    std::vector<SalesLine> beerLines_;
    std::vector<SalesLine> nonBeerLines_;
    std::unique_ptr<SalesTable> beerTable_;
    std::unique_ptr<SalesTable> nonBeerTable_;
};

}  // namespace app
