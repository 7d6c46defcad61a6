// The distributor's purchase report by brand: for one month, brand by brand, the real volume ("Hls R"), the
// comparison volume ("Hls AA"), the variation and each brand's share, once for the month and once for the year to
// date. Month rows come ordered by volume, descending; the row whose brand code contains "-" (the distributor's
// total) is moved to the end and emphasised.
//
// Threads: main thread (the ordering runs on the reading thread; it touches no screen).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/dashboards/DashboardFrame.h"
#include "platform/decimal/Decimal.h"
#include "platform/ui/DisplayList.h"

namespace app {

struct BrandPurchaseRow {
    std::u16string codMarca;
    std::u16string codigMes;
    std::optional<std::u16string> desMarca;
    std::optional<platform::Decimal> vol, porcPeso, volAa, porcPesoAa, varVol;
};

// Whether a brand code marks a total row (it contains "-").
bool isTotalBrand(const std::u16string& code);
// Moves the last total row (in list order) to the end; the others keep their places.
void moveTotalLast(std::vector<BrandPurchaseRow>& rows);

class PurchaseReport {
  public:
    static constexpr double kRowHeight = 25;
    // The rows start under the column titles' band (y 80, 30 high), whose second lines they covered from 105.
    static constexpr ui::Rect kTableFrame{10, 110, 956, 495};

    void setLists(std::vector<BrandPurchaseRow> month, std::vector<BrandPurchaseRow> yearToDate) {
        month_ = std::move(month);
        year_ = std::move(yearToDate);
    }
    const std::vector<BrandPurchaseRow>& month() const { return month_; }
    int numberOfRows() const { return static_cast<int>(month_.size()); }

    // "Real mayo 2014" and "Acumulado (2014)", or "Real" and "Acumulado" when the code does not read.
    void setMonthCode(const std::u16string& code);
    const std::u16string& tituloActual() const { return tituloActual_; }
    const std::u16string& tituloAA() const { return tituloAA_; }

    bool isEmphasised(int row) const;
    std::vector<CellText> cells(int row) const;
    ui::DisplayList drawRow(int row) const;
    std::vector<TitleBox> titleBoxes() const;
    std::vector<HeaderGroup> headerGroups() const;
    ui::DisplayList drawFrame() const;

  private:
    std::vector<BrandPurchaseRow> month_;
    std::vector<BrandPurchaseRow> year_;
    std::u16string tituloActual_;
    std::u16string tituloAA_;
};

}  // namespace app
