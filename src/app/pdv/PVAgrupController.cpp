/*
 * Supplies the section menu of a point of sale as a folding table: each section shows one heading
 * row, and the section holding selectedPath_ shows its further entries. The application variant
 * decides how many sections there are and what each number means, so counts, titles and taps all
 * ask agrupZolt. The methods here only read selectedPath_; a tap is handed to the delegate.
 */
#include "app/pdv/PVAgrupController.h"

#include <array>

#include "app/pdv/DetailTexts.h"
#include "app/shell/AppContext.h"
#include "app/shell/XoColorSelector.h"

namespace app {

namespace agrup_t = detail_texts;

namespace {

// These counts must match the cases in titleFor, 0 to 7 here and 0 to 10 for the other variant; a
// section added in one place only would show an empty title or never appear.
constexpr int kAgrupZoltSections = 8;
constexpr int kAgrupVoqSections = 11;
constexpr int kAgrupZoltGeneralRows = 8;
constexpr int kAgrupVoqGeneralRows = 9;
constexpr int kAgrupActivityRows = 2;
constexpr double kAgrupFontSize = 18;
constexpr ui::Color kAgrupLightGrey = ui::Color::grey(0.8);  // the chosen entry: its title colour still reads on it

bool agrupZolt() {
    return AppContext::current().variant.isZolt();
}

// The position in this list is the row number in section 0. The variant with 8 rows leaves out the
// last entry, so an entry meant for both must go before it.
const std::array<const char16_t*, 9> kAgrupGeneralRows = {
    agrup_t::kInformacionGeneral, agrup_t::kSegmentacion,   agrup_t::kVolumenPotencial,
    agrup_t::kPersonasContacto,   agrup_t::kOrigenes,       agrup_t::kEstadoPdV,
    agrup_t::kOtrosDatos,         agrup_t::kComentarioMenu, agrup_t::kRutasFrecuencias};

}  // namespace

int PVAgrupController::numberOfSections() const {
    return agrupZolt() ? kAgrupZoltSections : kAgrupVoqSections;
}

// With the selection at section 0, row 3, section 0 has 8 or 9 rows and the others 1 each. Moving
// it to section 1 folds section 0 back to 1 and opens 2 rows there.
int PVAgrupController::numberOfRows(int section) const {
    if (!selectedPath_ || selectedPath_->section != section)
        return 1;
    if (section == 0)
        return agrupZolt() ? kAgrupZoltGeneralRows : kAgrupVoqGeneralRows;
    if (section == 1)
        return kAgrupActivityRows;
    return 1;
}

std::u16string PVAgrupController::titleFor(ui::IndexPath p) {
    const bool z = agrupZolt();
    if (p.section == 0) {
        const int rows = z ? kAgrupZoltGeneralRows : kAgrupVoqGeneralRows;
        // The range check guards the array access and turns a row outside the variant's list into
        // an empty title.
        return p.row >= 0 && p.row < rows ? kAgrupGeneralRows[static_cast<std::size_t>(p.row)] : u"";
    }
    if (p.section == 1)
        return p.row == 0 ? agrup_t::kActividades : p.row == 1 ? agrup_t::kHistorial : u"";
    // From section 2 on there is just the heading row, so other rows have no title.
    if (p.row != 0)
        return {};
    if (z) {
        switch (p.section) {
            case 2:
                return AppContext::current().variant.isProd() ? agrup_t::kAcuerdosEspeciales
                                                              : agrup_t::kCondicionesComerciales;
            case 3:
                return agrup_t::kInformacionIdB;
            case 4:
                return agrup_t::kInformacionVentas;
            case 5:
                return agrup_t::kAcciones;
            case 6:
                return agrup_t::kActivaciones;
            case 7:
                return agrup_t::kAlertas;
            default:
                return {};
        }
    }
    // The same number can name different entries: section 5 is kAcciones in the switch above and
    // kActivaciones here. A section number therefore means nothing without the variant.
    switch (p.section) {
        case 2:
            return agrup_t::kAcuerdosEspecialesVoq;
        case 3:
            return agrup_t::kInformacionIdB;
        case 4:
            return agrup_t::kInformacionVentas;
        case 5:
            return agrup_t::kActivaciones;
        case 6:
            return agrup_t::kAlertas;
        case 7:
            return agrup_t::kInformacionSalidas;
        case 8:
            return agrup_t::kCondicionesComerciales;
        case 9:
            return agrup_t::kCuentaResultado;
        case 10:
            return agrup_t::kSituacionFinanciera;
        default:
            return {};
    }
}

bool PVAgrupController::hasBorder() {
    return agrupZolt();
}

// Marks the entries below the heading of the open section: with row 3 of section 0 selected, rows
// 1 and up qualify and row 0 does not.
bool PVAgrupController::isRightAligned(ui::IndexPath p) const {
    return selectedPath_ && selectedPath_->section == p.section && p.row > 0;
}

ui::CellModel PVAgrupController::cell(ui::IndexPath p) const {
    ui::CellModel c;
    c.texts = {titleFor(p)};
    c.height = kRowHeight;
    c.font = XoColorSelector::fontForTextWithSize(static_cast<int>(kAgrupFontSize));
    c.textColor = XoColorSelector::colorForText();
    const bool expanded = selectedPath_ && selectedPath_->section == p.section;
    // The heading of the open section loses its arrow, while its entries and the headings of
    // folded sections keep theirs.
    c.accessory = expanded && p.row == 0 ? ui::Accessory::none : ui::Accessory::disclosure;
    // Compares the whole path, so only the chosen row turns grey, not its section.
    if (selectedPath_ && *selectedPath_ == p)
        c.background = kAgrupLightGrey;
    return c;
}

void PVAgrupController::tapRow(ui::IndexPath p) {
    if (!delegate_)
        return;
    // The delegate has one method per variant because the path alone does not tell which entry was
    // tapped.
    if (agrupZolt())
        delegate_->selectRowForZOLT(p);
    else
        delegate_->selectRowForVOQ(p);
}

}  // namespace app
