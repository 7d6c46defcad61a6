/*
 * Shows how a point of sale pays and which blocks it has, in two tables: payment form and
 * condition, then blocks. startLoading gathers the texts in the background, with
 * financePaymentFormLines turning the payment codes into lines, and its second function stores
 * them in the members. cell builds each row from those members, so nothing is looked up while
 * drawing.
 */
#include "app/dashboards/PagosBloqueos.h"

#include <cmath>
#include <map>
#include <utility>

namespace app {

namespace ft = finance_texts;

namespace {

// These are positions in the list that tables() returns, so the two must change together.
constexpr int kPagosPaymentSection = 0;
constexpr int kPagosBlockSection = 1;
constexpr int kPagosPaymentLines = 10;

struct PagosTexts {
    bool found = false;
    std::u16string formaPago, condPago, bloqueos;
};

}  // namespace

// Each character is a code of its own. For "A0B", with A described as "Contado" and B without a
// row, the result is "Contado", a line break, "B" and a line break.
std::u16string financePaymentFormLines(std::u16string_view paymentForm, const std::vector<FinancePaymentForm>& forms) {
    std::map<std::u16string, std::u16string> descriptions;
    for (const auto& form : forms)
        descriptions[form.id] = form.description;
    std::u16string lines;
    for (const char16_t code : paymentForm) {
        if (code == u'0')
            continue;
        const std::u16string key(1, code);
        const auto found = descriptions.find(key);
        lines += (found != descriptions.end() ? found->second : key) + u"\n";
    }
    return lines;
}

pagosBloqueosViewController::pagosBloqueosViewController(std::u16string pdvKey)
    : FinanceFrameScreen(std::move(pdvKey), ft::kPagosTitle, ft::kPagosTitle) {}

std::vector<FinanceFrameScreen::TableInfo> pagosBloqueosViewController::tables() const {
    return {{ft::kFormaPago, 44}, {ft::kBloqueos, 44}};
}

int pagosBloqueosViewController::numberOfRows(int section) const {
    return section == kPagosPaymentSection ? 2 : section == kPagosBlockSection ? 1 : 0;
}

std::optional<double> pagosBloqueosViewController::rowHeight(ui::IndexPath path) const {
    // The payment-form row alone is tall, because it can hold several lines, one for each code.
    return path.section == kPagosPaymentSection && path.row == 0 ? kFirstRowHeight : 44;
}

ui::CellModel pagosBloqueosViewController::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.selectable = false;
    // rowHeight returns a value for each path, so the optional can be dereferenced without a test.
    c.height = *rowHeight(path);
    FinanceValueRow row;
    row.height = c.height;
    row.font = ui::FontSpec::named(u"BALMORIDCore", 14);
    if (path.section == kPagosPaymentSection) {
        c.texts = {path.row == 0 ? ft::kFormaPago : ft::kCondicionPago, path.row == 0 ? formaPago_ : condPago_};
        // The label beside the title: half the table's width minus 50 points, from its middle minus 50.
        const double half = std::floor(kFinanceTableWidth / 2);
        // With a table 700 wide, half is 350 and the label starts at 300 and is 300 wide, ending
        // 100 points before the right edge.
        row.detailFrame = ui::Rect{half - 50, 0, half - 50, c.height};
        row.detailAlignment = path.row == 0 ? ui::TextAlignment::right : ui::TextAlignment::center;
        if (path.row == 0)
            row.detailLines = kPagosPaymentLines;
    } else if (path.section == kPagosBlockSection) {
        c.texts = {ft::kBloqueo, bloqueos_};
    }
    // A section other than the two known ones leaves the texts empty, so both reads are guarded.
    row.title = c.texts.empty() ? std::u16string() : c.texts[0];
    row.detail = c.texts.size() > 1 ? c.texts[1] : std::u16string();
    c.drawing = financeValueRowDrawing(row);
    return c;
}

void pagosBloqueosViewController::startLoading() {
    // The key is copied so that the background function needs nothing from the screen.
    const std::u16string key = pdvKey();
    loadInBackground<PagosTexts>(
        [key](FinanceFrameData& data) {
            PagosTexts t;
            const auto other = data.otherData(key);
            if (!other)
                return t;
            t.found = true;
            t.condPago = other->paymentStatus;
            t.bloqueos = other->blocks;
            t.formaPago = financePaymentFormLines(other->paymentForm, data.paymentForms());
            return t;
        },
        [this](PagosTexts t) {
            if (!t.found)
                return;  // the texts of an earlier load stay
            // Once set, this stays set: after one successful load nothingToShow() remains false,
            // even if a later load finds nothing.
            found_ = true;
            formaPago_ = std::move(t.formaPago);
            condPago_ = std::move(t.condPago);
            bloqueos_ = std::move(t.bloqueos);
        });
}

}  // namespace app
