#include "app/dashboards/ProfitLossTables.h"

#include "app/dashboards/DashboardFormats.h"
#include "app/dashboards/MonthTitles.h"
#include "app/dashboards/Texts.h"
#include "platform/core/Format.h"

namespace app {

namespace texts = dashboard_texts;

namespace {

struct ProfitColumn {
    double labelX, labelWidth, boxX, boxWidth;
    int decimals;
    bool percent;
    bool pointOfSalePercent;  // " %" in the point-of-sale tables only
    std::optional<platform::Decimal> ProfitLossRow::*figure;
};

const std::vector<ProfitColumn>& figureColumns() {
    static const std::vector<ProfitColumn> columns{
        {223, 84, 218, 94, 0, false, false, &ProfitLossRow::euros},
        {322, 69, 312, 81, 2, false, false, &ProfitLossRow::eurosHl},
        {398, 71, 393, 81, 1, true, false, &ProfitLossRow::porcVb},
        {480, 84, 475, 94, 0, false, false, &ProfitLossRow::eurosAa},
        {574, 71, 569, 81, 2, false, false, &ProfitLossRow::eurosHlAa},
        {655, 71, 650, 81, 1, true, false, &ProfitLossRow::porcVbAa},
        {737, 76, 732, 85, 1, false, true, &ProfitLossRow::varEuros},
        {822, 76, 817, 85, 1, false, true, &ProfitLossRow::varEurosHl},
        {907, 76, 902, 85, 1, true, false, &ProfitLossRow::porcVaEh},
    };
    return columns;
}

constexpr double kProfitBoxHeight = 25;

}  // namespace

int conceptNumber(std::u16string_view code) {
    int value = 0;
    for (char16_t c : code) {
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c - u'0');
        if (value > 100000)
            break;
    }
    return value;
}

ProfitLossTable::ProfitLossTable(ProfitLossKind kind, std::u16string key, std::u16string monthCode)
    : kind_(kind), key_(std::move(key)), codigmes_(std::move(monthCode)) {}

std::u16string ProfitLossTable::className() const {
    switch (kind_) {
        case ProfitLossKind::distributorMonth:
            return u"DISTCuentaResultadoView";
        case ProfitLossKind::distributorYear:
            return u"DISTCuentaResultadoACCUMView";
        case ProfitLossKind::pointOfSaleMonth:
            return u"PDVCuentaResultadoVOQView";
        case ProfitLossKind::pointOfSaleYear:
            break;
    }
    return u"PDVCuentaResultadoVOQACCUMView";
}

std::u16string ProfitLossTable::titulo() const {
    const std::u16string bare = yearToDate() ? (distributor() ? texts::kAnoActualDist : texts::kAnoActualPdv)
                                             : (distributor() ? texts::kMesActualDist : texts::kMesActualPdv);
    const auto period = formatMonthCode(codigmes_, yearToDate() ? u"yyyy" : u"MMMM/yyyy");
    if (period.empty())
        return bare;
    return bare + u" (" + period + u")";
}

std::u16string ProfitLossTable::variationTitle() const {
    return distributor() ? texts::kVarSAA : texts::kPorcVarSAA;
}

bool ProfitLossTable::isEmphasised(int position) {
    return position == 5 || position == 14 || position == 17;
}

const ProfitLossRow* ProfitLossTable::rowAt(int position) const {
    for (const auto& r : rows_)
        if (conceptNumber(r.codConcep) == position)
            return &r;
    return nullptr;
}

std::vector<CellText> ProfitLossTable::cells(int tableRow) const {
    const int position = tableRow + 1;
    const auto* row = rowAt(position);
    std::vector<CellText> out;
    out.push_back({{5, 0, 205, kRowHeight}, row ? row->desConcep.value_or(u"") : u"", true, std::nullopt, 1});
    for (const auto& c : figureColumns()) {
        std::u16string text;
        if (row) {
            const auto& value = row->*c.figure;
            const bool percent = c.percent || (c.pointOfSalePercent && !distributor());
            text = percent ? formatPercent(value, c.decimals) : formatNumber(value, c.decimals);
        }
        out.push_back({{c.labelX, 0, c.labelWidth, kRowHeight}, std::move(text), false, std::nullopt, 1});
    }
    return out;
}

ui::DisplayList ProfitLossTable::drawRow(int tableRow) const {
    RowDrawing drawing;
    drawing.total = isEmphasised(tableRow + 1);
    drawing.dataStyle = 2;
    drawing.dataLastCell = true;
    drawing.cells = cells(tableRow);
    drawing.groups = {{0, 0, 215, kRowHeight}, {218, 0, 256, kRowHeight}, {475, 0, 256, kRowHeight},
                      {732, 0, 256, kRowHeight}};
    drawing.boxes.push_back({0, 0, 215, kProfitBoxHeight});
    for (const auto& c : figureColumns())
        drawing.boxes.push_back({c.boxX, 0, c.boxWidth, kProfitBoxHeight});
    return app::drawRow(drawing);
}

std::vector<TitleBox> ProfitLossTable::titleBoxes() const {
    // The period title wraps onto a second line where a long month name needs it ("Mes actual (septiembre/2015)").
    return {{{223, 55, 256, 50}, titulo(), 2}, {{480, 55, 256, 50}, texts::kAA, 1},
            {{737, 55, 256, 50}, variationTitle(), 1}};
}

std::vector<HeaderGroup> ProfitLossTable::headerGroups() const {
    using texts::kEH;
    using texts::kEuros;
    using texts::kPorcSVB;
    const std::vector<HeaderColumn> period{{0, 94, kEuros}, {94, 81, kEH}, {175, 81, kPorcSVB}};
    return {{{4, 106, 215, 30}, {{0, 215, texts::kConcepto}}, false},
            {{222, 106, 256, 30}, period, false},
            {{479, 106, 256, 30}, period, false},
            {{736, 106, 256, 30}, {{0, 85, kEuros}, {85, 85, kEH}, {170, 85, texts::kPorcEH}}, false}};
}

ui::DisplayList ProfitLossTable::drawFrame() const {
    return drawTableFrame(titleBoxes(), headerGroups());
}

}  // namespace app
