#include "app/dashboards/PurchaseReport.h"

#include <algorithm>

#include "app/dashboards/DashboardFormats.h"
#include "app/dashboards/MonthTitles.h"
#include "app/dashboards/Texts.h"
#include "platform/core/Format.h"

namespace app {

namespace texts = dashboard_texts;

namespace {

constexpr int kReportDecimals = 1;

struct ReportColumn {
    double labelX, labelWidth, boxX, boxWidth;
};

const std::vector<ReportColumn>& reportColumns() {
    static const std::vector<ReportColumn> c{{5, 125, 0, 131},        {132, 80, 131, 82.4},   {214, 80, 213.4, 82.4},
                                       {296, 80, 295.8, 82.4},  {378, 80, 378.2, 82.4}, {461, 80, 460.6, 82.4},
                                       {545, 80, 544, 82.4},    {627, 80, 626.4, 82.4}, {709, 80, 708.8, 82.4},
                                       {792, 80, 791.2, 82.4},  {874, 80, 873.6, 82.4}};
    return c;
}

// The figures of one row in the report's columns: volumes, then the variation (coloured, in the total row's
// colours on a total) and the two shares.
void addReportFigures(std::vector<std::u16string>& texts, std::vector<std::optional<ui::Color>>& colours,
                const BrandPurchaseRow* row, bool total) {
    if (!row) {
        for (int i = 0; i < 5; ++i) {
            texts.emplace_back();
            colours.emplace_back();
        }
        return;
    }
    texts.push_back(formatNumber(row->vol, kReportDecimals));
    texts.push_back(formatNumber(row->volAa, kReportDecimals));
    texts.push_back(formatPercent(row->varVol, kReportDecimals));
    texts.push_back(formatPercent(row->porcPeso, kReportDecimals));
    texts.push_back(formatPercent(row->porcPesoAa, kReportDecimals));
    colours.emplace_back();
    colours.emplace_back();
    colours.push_back(total ? totalVariationColor(row->varVol)
                            : variationColor(row->varVol, ui::Color::black()));
    colours.emplace_back();
    colours.emplace_back();
}

}  // namespace

bool isTotalBrand(const std::u16string& code) {
    return code.find(u'-') != std::u16string::npos;
}

void moveTotalLast(std::vector<BrandPurchaseRow>& rows) {
    const auto last = std::find_if(rows.rbegin(), rows.rend(),
                                   [](const BrandPurchaseRow& r) { return isTotalBrand(r.codMarca); });
    if (last == rows.rend())
        return;
    const auto it = std::next(last).base();
    BrandPurchaseRow moved = std::move(*it);
    rows.erase(it);
    rows.push_back(std::move(moved));
}

void PurchaseReport::setMonthCode(const std::u16string& code) {
    const auto month = formatMonthCode(code, u"MMMM yyyy");
    const auto year = formatMonthCode(code, u"yyyy");
    tituloActual_ = month.empty() ? std::u16string(texts::kReal) : platform::format(texts::kRealFmt, month);
    tituloAA_ = year.empty() ? std::u16string(texts::kAcumulado) : platform::format(texts::kAcumuladoFmt, year);
}

bool PurchaseReport::isEmphasised(int row) const {
    return row >= 0 && row < numberOfRows() && isTotalBrand(month_[static_cast<std::size_t>(row)].codMarca);
}

std::vector<CellText> PurchaseReport::cells(int row) const {
    if (row < 0 || row >= numberOfRows())
        return {};
    const auto& m = month_[static_cast<std::size_t>(row)];
    const BrandPurchaseRow* ytd = nullptr;
    for (const auto& y : year_)
        if (y.codMarca == m.codMarca) {
            ytd = &y;
            break;
        }
    std::vector<std::u16string> texts{m.desMarca.value_or(u"")};
    std::vector<std::optional<ui::Color>> colours{std::nullopt};
    const bool total = isTotalBrand(m.codMarca);
    addReportFigures(texts, colours, &m, total);
    addReportFigures(texts, colours, ytd, total);
    std::vector<CellText> out;
    const auto& cols = reportColumns();
    for (std::size_t i = 0; i < cols.size(); ++i)
        out.push_back({{cols[i].labelX, 4, cols[i].labelWidth, 22}, texts[i], false, colours[i], 1});
    return out;
}

ui::DisplayList PurchaseReport::drawRow(int row) const {
    RowDrawing drawing;
    drawing.total = isEmphasised(row);
    drawing.dataStyle = 2;
    drawing.dataLastCell = true;
    drawing.cells = cells(row);
    // Every label of the report is right-aligned, the brand too.
    drawing.groups = {{0, 0, 542, kRowHeight}, {545, 0, kTableFrame.width() - 545, kRowHeight}};
    for (const auto& c : reportColumns())
        drawing.boxes.push_back({c.boxX, 0, c.boxWidth, kRowHeight});
    return app::drawRow(drawing);
}

std::vector<TitleBox> PurchaseReport::titleBoxes() const {
    return {{{141, 20, 411, 50}, tituloActual_, 2}, {{554, 20, 413, 50}, tituloAA_, 2}};
}

std::vector<HeaderGroup> PurchaseReport::headerGroups() const {
    return {{{10, 80, 543, 30},
             {{0, 131, u"Marca"},
              {132, 81, u"Hls R"},
              {214, 81, u"Hls AA"},
              {296, 81, u"% Var Hls R s/AA"},
              {379, 81, u"% Peso R"},
              {461, 81, u"% Peso AA"}},
             true},
            {{554, 80, 412, 30},
             {{1, 81, u"Hls R"}, {83, 81, u"Hls AA"}, {165, 81, u"% Var Hls R s/AA"}, {248, 81, u"% Peso R"},
              {330, 81, u"% Peso AA"}},
             true}};
}

ui::DisplayList PurchaseReport::drawFrame() const {
    return drawTableFrame(titleBoxes(), headerGroups());
}

}  // namespace app
