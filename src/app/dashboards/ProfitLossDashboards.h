// The profit-and-loss dashboards: the account of a distributor ("DISTCuentaResultadoViewController", opened from
// the distributor detail, with a links bar to the distributor's other sections) or of a point of sale in the
// second edition ("PDVCuentaResultadoVOQViewController", opened from the point-of-sale container). Segment 0 shows
// the latest month's table, segment 1 the year-to-date table; a table reads its rows each time it is shown. The
// tables' latest months are read on the first reading's thread too: the main thread only installs what it read.
//
// Threads: main thread (the reading runs on its own thread; see DashboardScreen).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/dashboards/DashboardScreen.h"
#include "app/dashboards/ProfitLossTables.h"
#include "app/pdv/PdvCuadroDeMandoDelegate.h"

namespace app {

class ProfitLossDashboard : public DashboardScreen, public PdvDashboardScreen {
  public:
    static constexpr char16_t kDistributorClassName[] = u"DISTCuentaResultadoViewController";
    static constexpr char16_t kPointOfSaleClassName[] = u"PDVCuentaResultadoVOQViewController";
    // The links bar's tags (distributor only), in the bar's order.
    enum LinkTag { kDatosLogis = 0, kActivities = 1, kCuentaResultado = 2, kInformeVenta = 3, kComment = 4 };

    // initWithNibName:bundle:codDistrib: with the distributor's or the point of sale's key.
    ProfitLossDashboard(bool distributor, std::u16string key);

    std::u16string className() const override;
    std::u16string key() const override { return key_; }
    static void registerClasses();

    void setCuadroDeMandoDelegate(PdvCuadroDeMandoDelegate* d) override { delegate_ = d; }
    void setDelegateDist(CuadroDeMandoDISTDelegate* d) { delegateDist_ = d; }
    bool aCM() const { return aCM_; }

    void viewDidAppear() override;
    void viewDidDisappear() override;

    ui::DisplayList frameDrawing() const override;
    ui::Rect tableFrame() const override { return ProfitLossTable::kTableFrame; }
    double rowHeight() const override { return ProfitLossTable::kRowHeight; }
    int numberOfRows() const override;
    bool nothingToShow() const override { return numberOfRows() == 0; }
    ui::DisplayList rowDrawing(int row) const override;
    double contentOrigin() const override { return 0; }
    std::vector<LinkButton> links() const override;
    std::vector<std::u16string> segmentTitles() const override;

    void changeView(int segment) override;
    void tapLink(int tag) override;
    void closeModal() override;
    // The tables' delegate operations.
    void llamarAlDelegadoInfGeneral();
    void llamarAlDelegadoAgrupacionMarca();

    const std::u16string& codigmes() const { return codigmes_; }
    const std::u16string& codigmesACCUM() const { return codigmesAccum_; }
    const ProfitLossTable* shownTable() const;

  private:
    struct Reading {
        // The latest months of the month and the year-to-date tables, when the reading had to find them.
        std::optional<std::pair<std::optional<std::u16string>, std::optional<std::u16string>>> months;
        std::u16string title;
        std::vector<ProfitLossRow> rows;
    };
    // Reads the shown table's rows on the reading's thread, and first the tables' months while none are known.
    void readShownTable();
    // The two tables on their months (the current one where a table has none).
    void makeTables(ProfitLossKind monthKind, ProfitLossKind yearKind, const std::optional<std::u16string>& month,
                    const std::optional<std::u16string>& year, const std::u16string& current);

    bool distributor_;
    std::u16string key_;
    PdvCuadroDeMandoDelegate* delegate_ = nullptr;        // not owned
    CuadroDeMandoDISTDelegate* delegateDist_ = nullptr;  // not owned
    bool aCM_ = false;
    std::u16string codigmes_;
    std::u16string codigmesAccum_;
    std::unique_ptr<ProfitLossTable> month_;
    std::unique_ptr<ProfitLossTable> year_;
};

}  // namespace app
