// The four sales tables: monthly beer, monthly non-beer, daily beer and daily non-beer. One design drawn with the
// dashboard frame: three title boxes (the line's identity, the period, the year to date), three header groups,
// a table of 44-point rows and a links bar. A beer table shows article lines (InfoVenta), each brand's run closed
// by its total (InfoMarca), and the point-of-sale total (code "-"); a non-beer table brand lines
// (InfoVentaNoCerveza) within categories closed by category totals (InfoCatNoCerveza).
//
// Threads: main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/dashboards/DashboardFrame.h"
#include "app/dashboards/SalesRows.h"
#include "platform/core/Date.h"
#include "platform/ui/DisplayList.h"

namespace app {

enum class SalesTableKind { monthlyBeer, monthlyNonBeer, dailyBeer, dailyNonBeer };

class SalesTable {
  public:
    static constexpr double kRowHeight = 44;
    static constexpr ui::Rect kTableFrame{4, 91, 993, 481};

    explicit SalesTable(SalesTableKind kind, std::vector<SalesLine> lines = {});

    SalesTableKind kind() const { return kind_; }
    // The class name of the table ("PDVInfoVentasView" ...).
    std::u16string className() const;
    void setArrayIV(std::vector<SalesLine> lines) { lines_ = std::move(lines); }
    const std::vector<SalesLine>& arrayIV() const { return lines_; }
    int numberOfRows() const { return static_cast<int>(lines_.size()); }

    // The titles, set each time the table is shown: monthly from the figures' month code ("Mes Actual
    // (marzo/2014)", "Acumulado (2014)"), daily from today ("05 marzo 2014", "Acumulado (2014)").
    void setMonthCode(const std::optional<std::u16string>& code);
    void setToday(platform::Date today);
    const std::u16string& tituloActual() const { return tituloActual_; }
    const std::u16string& tituloAA() const { return tituloAA_; }

    // The frame's elements (the "Cerveza" box of the monthly beer table only in company mode "VOQ").
    std::vector<TitleBox> titleBoxes() const;
    std::vector<HeaderGroup> headerGroups() const;
    std::vector<LinkButton> linksBar(double viewWidth) const;
    double linksBarWidth() const;

    // Whether row i is a total line, and what its cells show (in column order; empty for a blank row).
    bool isTotal(int row) const;
    std::vector<CellText> cells(int row) const;
    // Row i drawn in the row's own coordinates (0, 0, 993, 44).
    ui::DisplayList drawRow(int row) const;
    // The titles and headers (the view draws the links bar over its buttons).
    ui::DisplayList drawFrame(double viewWidth) const;

  private:
    bool beer() const { return kind_ == SalesTableKind::monthlyBeer || kind_ == SalesTableKind::dailyBeer; }
    bool monthly() const { return kind_ == SalesTableKind::monthlyBeer || kind_ == SalesTableKind::monthlyNonBeer; }
    bool isPointOfSaleTotal(const SalesLine& line) const;
    std::vector<std::u16string> identityTexts(int row) const;

    SalesTableKind kind_;
    std::vector<SalesLine> lines_;
    std::u16string tituloActual_;
    std::u16string tituloAA_;
};

}  // namespace app
