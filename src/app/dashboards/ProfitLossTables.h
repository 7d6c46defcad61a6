// The profit-and-loss tables: the account of one distributor or point of sale for one month code, one row per
// concept in the order of the concept codes, with three column groups (the period, the same period of the
// previous year "AA", and the variation). Four tables share this one design: distributor month and year to date,
// point of sale (second edition) month and year to date. The account's structure lives in the data: table row p
// (from 1) shows the row whose concept code reads as p, and rows 5, 14 and 17 are its totals, drawn emphasised.
//
// Threads: main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/dashboards/DashboardFrame.h"
#include "platform/decimal/Decimal.h"
#include "platform/ui/DisplayList.h"

namespace app {

enum class ProfitLossKind { distributorMonth, distributorYear, pointOfSaleMonth, pointOfSaleYear };

// One row of a profit-and-loss entity.
struct ProfitLossRow {
    std::u16string codConcep;
    std::u16string codigMes;
    std::optional<std::u16string> desConcep;
    std::optional<platform::Decimal> euros, eurosHl, porcVb, eurosAa, eurosHlAa, porcVbAa, varEuros, varEurosHl,
        porcVaEh;
};

class ProfitLossTable {
  public:
    static constexpr double kRowHeight = 24;
    static constexpr ui::Rect kTableFrame{4, 136, 993, 481};
    static constexpr int kRows = 20;  // the table never scrolls: 481 points hold twenty rows

    ProfitLossTable(ProfitLossKind kind, std::u16string key, std::u16string monthCode);

    ProfitLossKind kind() const { return kind_; }
    std::u16string className() const;
    const std::u16string& key() const { return key_; }
    const std::u16string& codigmes() const { return codigmes_; }
    bool distributor() const {
        return kind_ == ProfitLossKind::distributorMonth || kind_ == ProfitLossKind::distributorYear;
    }
    bool yearToDate() const { return kind_ == ProfitLossKind::distributorYear || kind_ == ProfitLossKind::pointOfSaleYear; }

    // "Mes Actual (marzo/2015)", "Año Actual (2015)" (the point of sale's in lower case), or the bare title when
    // the month code does not read.
    std::u16string titulo() const;
    std::u16string variationTitle() const;

    void setRows(std::vector<ProfitLossRow> rows) { rows_ = std::move(rows); }
    const std::vector<ProfitLossRow>& rows() const { return rows_; }
    int numberOfRows() const { return static_cast<int>(rows_.size()); }

    static bool isEmphasised(int position);
    // The row shown at a position (from 1): the first whose concept code reads as it; none when no row has it.
    const ProfitLossRow* rowAt(int position) const;
    std::vector<CellText> cells(int tableRow) const;
    ui::DisplayList drawRow(int tableRow) const;
    std::vector<TitleBox> titleBoxes() const;
    std::vector<HeaderGroup> headerGroups() const;
    ui::DisplayList drawFrame() const;

  private:
    ProfitLossKind kind_;
    std::u16string key_;
    std::u16string codigmes_;
    std::vector<ProfitLossRow> rows_;
};

// The number a concept code reads as from its leading digits (0 when none).
int conceptNumber(std::u16string_view code);

}  // namespace app
