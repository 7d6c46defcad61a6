#include "app/dashboards/RappelViewController.h"

#include <utility>

#include "app/shell/XoColorSelector.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace ft = finance_texts;

namespace {

// A label of an agreement's row: its text, frame, colour (the theme's text colour when absent) and alignment.
struct RappelLabel {
    std::u16string text;
    ui::Rect frame;
    bool black = false;
    ui::TextAlignment alignment = ui::TextAlignment::left;
};

}  // namespace

RappelViewController::RappelViewController(std::u16string pdvKey)
    : FinanceFrameScreen(std::move(pdvKey), ft::kRappelTitle, ft::kRappelTitle) {}

std::vector<FinanceFrameScreen::TableInfo> RappelViewController::tables() const {
    return {{ft::kRappelHeader, kRowHeight}};
}

int RappelViewController::numberOfRows(int section) const {
    return section == 0 ? static_cast<int>(rows_.size()) : 0;
}

std::vector<std::u16string> RappelViewController::rappelTexts(const FinanceRappelRow& row) {
    return {row.agreementCod, row.desAgr, row.period,
            u"Desde " + financeDate(row.validIni) + u"  Hasta " + financeDate(row.validEnd) + u"  "};
}

ui::CellModel RappelViewController::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.height = kRowHeight;
    c.accessory = ui::Accessory::disclosure;
    if (path.section != 0 || path.row < 0 || path.row >= static_cast<int>(rows_.size()))
        return c;
    const auto texts = rappelTexts(rows_[static_cast<std::size_t>(path.row)]);
    c.texts = {texts[0], texts[1]};
    const std::vector<RappelLabel> labels = {
        {ft::kNAcuerdo, {10, 0, 150, 40}},
        {texts[0], {10, 20, 150, 40}, true},
        {ft::kDescripcion, {170, 0, 150, 40}},
        {texts[1], {260, 0, 270, 40}, true, ui::TextAlignment::right},
        {ft::kPeriodo, {170, 30, 150, 40}},
        {texts[2], {260, 30, 270, 40}, true, ui::TextAlignment::right},
        {texts[3], {235, 60, 300, 40}, true, ui::TextAlignment::right},
    };
    ui::DisplayList d;
    const ui::FontSpec font = XoColorSelector::fontForTextWithSize(15);
    for (const auto& l : labels)
        d.text(l.frame, l.text, font, l.black ? ui::Color::black() : XoColorSelector::colorForText(), l.alignment);
    c.drawing = std::move(d);
    return c;
}

void RappelViewController::startLoading() {
    const std::u16string key = pdvKey();
    loadInBackground<std::vector<FinanceRappelRow>>(
        [key](FinanceFrameData& data) { return data.rappels(key); },
        [this](std::vector<FinanceRappelRow> rows) { rows_ = std::move(rows); });
}

void RappelViewController::viewWillDisappear() {
    setTitle(ft::kAtras);
}

void RappelViewController::tapRow(ui::IndexPath path) {
    if (path.section != 0 || path.row < 0 || path.row >= static_cast<int>(rows_.size()))
        return;
    const FinanceRappelRow& row = rows_[static_cast<std::size_t>(path.row)];
    auto lines = FinanceFrameData::current()->rappelLines(pdvKey(), row.agreementCod);
    if (lines.empty()) {
        showAlert(ft::kInformacion, ft::kSinAcuerdo);
        return;
    }
    auto* n = nav();
    if (!n)
        return;
    auto self = std::static_pointer_cast<RappelViewController>(shared_from_this());
    // Covered by the detail, whether or not the navigator tells the list it disappears.
    setTitle(ft::kAtras);
    n->present(std::make_shared<RappelDetailViewController>(row, std::move(lines), self),
               ui::Presentation::pageSheet());
}

RappelDetailViewController::RappelDetailViewController(FinanceRappelRow cabecera, std::vector<FinanceTermRow> lines,
                                                       std::weak_ptr<RappelViewController> list)
    : FinanceFrameScreen(u"", ft::kRappelDetailTitle, u""),
      cabecera_(std::move(cabecera)),
      lines_(std::move(lines)),
      list_(std::move(list)) {}

std::vector<FinanceFrameScreen::TableInfo> RappelDetailViewController::tables() const {
    return {{cabecera_.desAgr, kRowHeight}};
}

int RappelDetailViewController::numberOfRows(int section) const {
    return section == 0 ? static_cast<int>(lines_.size()) : 0;
}

const FinanceColumnLayout& RappelDetailViewController::columns() {
    static const FinanceColumnLayout layout{{{77}, {265}, {81}, {62}, {99, false, true}}, 11};
    return layout;
}

std::vector<std::u16string> RappelDetailViewController::lineTexts(const FinanceTermRow& row) {
    return {row.codMat, row.desMat, financeAmountWithUnit(row.amount, row.unit), financePlainNumber(row.by),
            u" " + row.matUnit.value_or(u"")};
}

ui::CellModel RappelDetailViewController::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.height = kRowHeight;
    c.selectable = false;
    if (path.section != 0 || path.row < 0 || path.row >= static_cast<int>(lines_.size()))
        return c;
    c.texts = lineTexts(lines_[static_cast<std::size_t>(path.row)]);
    c.drawing = financeColumnRow(columns(), c.texts, kRowHeight);
    return c;
}

std::optional<std::u16string> RappelDetailViewController::leftButtonTitle() const {
    if (const auto list = list_.lock())
        return list->title();
    return ft::kAtras;
}

void RappelDetailViewController::tapLeftButton() {
    auto* n = nav();
    if (!n)
        return;
    auto self = shared_from_this();
    n->dismiss(self);
    // Back on the list: it reads its rows again, as every appearance does.
    if (const auto list = list_.lock())
        list->viewDidAppear();
}

void RappelDetailViewController::tapRightButton() {
    auto* n = nav();
    if (!n)
        return;
    auto self = shared_from_this();
    const auto list = list_.lock();
    n->dismiss(self);
    if (list)
        n->dismiss(list);
}

void RappelDetailViewController::startLoading() {
    loadInBackground<bool>([](FinanceFrameData&) { return true; },
                           [this](bool) { setTitle(std::u16string(ft::kRappelDetailTitle) + cabecera_.agreementCod); });
}

}  // namespace app
