/*
 * Fills a one-table finance screen from rows_, which startLoading() replaces whole when a reading
 * is done; numberOfRows() and cell() answer from it, and termTexts() gives its six texts in the
 * order of the widths in columns().
 */
#include "app/dashboards/CondicionesComerciales.h"

#include <memory>
#include <utility>

#include "app/dashboards/RappelViewController.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace ft = finance_texts;

CondicionesComercialesViewController::CondicionesComercialesViewController(std::u16string pdvKey)
    : FinanceFrameScreen(std::move(pdvKey), ft::kCondTitle, ft::kCondTitlePrefix) {}

std::vector<FinanceFrameScreen::TableInfo> CondicionesComercialesViewController::tables() const {
    return {{ft::kBonificaciones, 44}};
}

int CondicionesComercialesViewController::numberOfRows(int section) const {
    return section == 0 ? static_cast<int>(rows_.size()) : 0;
}

const FinanceColumnLayout& CondicionesComercialesViewController::columns() {
    static const FinanceColumnLayout layout{
        {{77}, {204}, {81}, {36}, {41, false, true}, {146}}, 13};
    return layout;
}

// A row without a material unit still gets a single blank as its fifth text, so the texts keep
// matching the six columns by position; a unit "KG" becomes " KG".
std::vector<std::u16string> CondicionesComercialesViewController::termTexts(const FinanceTermRow& row) {
    return {row.codMat,
            row.desMat,
            financeAmountWithUnit(row.amount, row.unit),
            financePlainNumber(row.by),
            u" " + row.matUnit.value_or(u""),
            financeDate(row.dateIni) + u" - " + financeDate(row.dateEnd)};
}

ui::CellModel CondicionesComercialesViewController::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.selectable = false;
    // A path outside the rows gets an empty cell that still can't be selected.
    if (path.section != 0 || path.row < 0 || path.row >= static_cast<int>(rows_.size()))
        return c;
    c.texts = termTexts(rows_[static_cast<std::size_t>(path.row)]);
    c.drawing = financeColumnRow(columns(), c.texts, 44);
    return c;
}

void CondicionesComercialesViewController::startLoading() {
    // The key is copied so that the reading lambda touches nothing of the screen; the destructor's
    // joinThreads() runs while rows_ still exists.
    const std::u16string key = pdvKey();
    loadInBackground<std::vector<FinanceTermRow>>(
        [key](FinanceFrameData& data) { return data.commercialTerms(key); },
        [this](std::vector<FinanceTermRow> rows) { rows_ = std::move(rows); });
}

void CondicionesComercialesViewController::mostrarRappeles() {
    if (auto* n = nav())
        n->present(std::make_shared<RappelViewController>(pdvKey()), ui::Presentation::pageSheet());
}

}  // namespace app
