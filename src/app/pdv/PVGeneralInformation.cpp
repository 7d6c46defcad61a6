/*
 * Shows the address, managers and distributors of one point of sale and lets the user choose the
 * preferred distributor. The header reads its data through the section store into its own members,
 * and the popover works on a copy of the distributor list. A tap in the popover asks for
 * confirmation, and the answer goes back through the delegate to the header, which changes the
 * marks in memory and in the store at once. When the screen disappears, a confirmed choice is also
 * recorded as a preference.
 */
#include "app/pdv/PVGeneralInformation.h"

#include "app/pdv/PVController.h"
#include "app/pdv/SectionTexts.h"
#include "app/shell/AppContext.h"
#include "app/shell/ScreenRead.h"
#include "app/shell/XoColorSelector.h"
#include "platform/core/Format.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace sect = section_t;

namespace {

// Value of a distributor's prefer field that marks it as preferred; selectedObject() writes an
// empty string to take the mark away.
constexpr char16_t kGiPreferred[] = u"X";
constexpr double kGiFontSize = 18;
constexpr double kGiRowHeight = 35;
constexpr double kGiHeaderHeight = 50;
constexpr double kGiFooterHeight = 45;
constexpr ui::Size kGiPreferredMarkSize{24, 24};

// The preferred distributor's mark, the accessory at its row's right end.
void giMarkPreferred(ui::CellModel& c) {
    c.accessoryImage = ui::ImageName{sect::kPreferredImage};
    c.accessoryImageSize = kGiPreferredMarkSize;
}

// Both parts must be present: "Ana" with an absent surname gives an empty text, not "Ana".
std::u16string giJoined(const OptText& a, const OptText& b) {
    return a && b ? platform::format(u"%@ %@", *a, *b) : std::u16string();
}

}  // namespace

// Changes nothing itself: the delegate is called only from the alert's answer.
void PVGIHeaderContainer::tapRow(ui::IndexPath p) {
    if (p.row < 0 || p.row >= static_cast<int>(datos_.size()))
        return;
    const PdvResellerRow r = datos_[static_cast<std::size_t>(p.row)];
    if (r.prefer == kGiPreferred)
        return;  // already the preferred one
    auto* alerts = AppContext::current().alerts;
    if (!alerts)
        return;
    // The alert can be answered after the popover is gone. The weak pointer turns a late answer
    // into a no-op, and the code is captured by value so the answer does not depend on the row.
    std::weak_ptr<ui::Screen> weak = weak_from_this();
    alerts->show(ui::AlertSpec{sect::kMensaje,
                               platform::format(sect::kConfirmarPreferente, r.name.value_or(u"")),
                               {sect::kCancelar, sect::kAceptar},
                               0},
                 [weak, code = r.code](int button) {
                     auto self = std::static_pointer_cast<PVGIHeaderContainer>(weak.lock());
                     if (!self || !self->delegate_)
                         return;
                     // Button numbers follow the title list above: 0 is kCancelar, 1 is kAceptar.
                     // Only 1 passes on the choice; selectedObject() closes the popover itself, so
                     // both branches end with it closed.
                     if (button == 1)
                         self->delegate_->selectedObject(code);
                     else
                         self->delegate_->closePopover();
                 });
}

ui::CellModel PVGIHeaderContainer::cell(ui::IndexPath p) const {
    const auto& r = datos_.at(static_cast<std::size_t>(p.row));
    ui::CellModel c;
    c.texts = {r.name.value_or(u"")};
    c.height = kRowHeight;
    if (r.prefer == kGiPreferred)
        giMarkPreferred(c);
    return c;
}

PVGIHeader::PVGIHeader(std::u16string key) : key_(std::move(key)), store_(sectionStore()) {
    reload();
}

// Members are emptied first and filled last, so a read that fails halfway leaves both empty rather
// than facts beside an old distributor list.
void PVGIHeader::reload() {
    // What cannot be read shows empty, and the rep is told.
    facts_ = PdvGeneralFacts{};
    resellers_.clear();
    (void)readOrSay(u"la información general de " + key_, [this] {
        PdvGeneralFacts facts = store_->general(key_);
        std::vector<PdvResellerRow> resellers;
        // A distributor without a code is dropped, because the code is what selectedObject()
        // matches and what the store's writes are keyed by.
        for (auto& r : store_->resellers(key_))
            if (!r.code.empty())
                resellers.push_back(std::move(r));
        facts_ = std::move(facts);
        resellers_ = std::move(resellers);
    });
}

// The counts must agree with the rows cell() builds: four address rows, then one row for each
// listed manager. With gcFirst "" and gaFirst absent, section 1 has one row, the GA one.
int PVGIHeader::numberOfRows(int section) const {
    switch (section) {
        case 0:
            return 4;
        case 1: {
            // A manager is listed unless the first name is the empty string (absent counts as present).
            const bool gc = !facts_.gcFirst || !facts_.gcFirst->empty();
            const bool ga = !facts_.gaFirst || !facts_.gaFirst->empty();
            return (gc ? 1 : 0) + (ga ? 1 : 0);
        }
        default:
            return static_cast<int>(resellers_.size());
    }
}

ui::CellModel PVGIHeader::cell(ui::IndexPath p) const {
    ui::CellModel c;
    // Value-1 rows: the title on the left, the value at the right end, both in the text font.
    c.detailBeside = true;
    c.font = XoColorSelector::fontForTextWithSize(kGiFontSize);
    c.detailFont = c.font;
    c.textColor = XoColorSelector::colorForText();
    c.detailColor = ui::Color::black();
    c.selectable = false;
    c.height = kGiRowHeight;
    if (p.section == 0) {
        const auto& f = facts_;
        switch (p.row) {
            case 0:
                // The line needs all three parts: "Calle", "Mayor" and "5" give "Calle Mayor,Nº
                // 5", while a missing number blanks the whole value.
                c.texts = {sect::kCalleNumero,
                           f.streetType && f.street && f.number
                               ? platform::format(u"%@ %@,Nº %@", *f.streetType, *f.street, *f.number)
                               : std::u16string()};
                break;
            case 1:
                c.texts = {sect::kLocalidad, f.city.value_or(u"")};
                break;
            case 2:
                c.texts = {sect::kProvincia, f.regionName.value_or(u"")};
                break;
            default:
                c.texts = {sect::kCodigoPostal, f.postalCode.value_or(u"")};
        }
        return c;
    }
    if (p.section == 1) {
        // Row 0 is the GC row; a single row when only GA has a name shows GA.
        const bool gc = !facts_.gcFirst || !facts_.gcFirst->empty();
        if (p.row == 0 && gc)
            c.texts = {sect::kResponsableGC, giJoined(facts_.gcFirst, facts_.gcLast)};
        else
            c.texts = {sect::kResponsableGA, giJoined(facts_.gaFirst, facts_.gaLast)};
        return c;
    }
    // Reached for the distributor section, which numberOfSections() reports only while the list is
    // not empty.
    const auto& r = resellers_.at(static_cast<std::size_t>(p.row));
    c.texts = {sect::kDistribuidor, r.name.value_or(u"")};
    if (r.prefer == kGiPreferred)
        giMarkPreferred(c);
    return c;
}

std::optional<ui::HeaderModel> PVGIHeader::header(int section) const {
    ui::HeaderModel h;
    h.height = kGiHeaderHeight;
    h.title = section == 0 ? sect::kDireccion : section == 1 ? sect::kResponsables : sect::kDistribuidores;
    return h;
}

std::optional<ui::HeaderModel> PVGIHeader::footer(int section) const {
    if (section != kResellerSection)
        return std::nullopt;
    // Room for the "Establecer Preferente" button, which the view lays over it.
    ui::HeaderModel h;
    h.height = kGiFooterHeight;
    return h;
}

// Builds a new popover on each call, so its copy of the list carries the marks of earlier choices.
// It is kept in popover_ so that closePopover() can recognise it.
std::shared_ptr<PVGIHeaderContainer> PVGIHeader::showPopOverForView(const ui::ScreenPtr& anchor, ui::Rect firstRow) {
    popover_ = std::make_shared<PVGIHeaderContainer>(resellers_);
    popover_->setDelegate(this);
    // The rectangle is a by-value copy, so the caller's stays as it was. The fallback of
    // establecerPreferente(), at y 40, ends up at y 0.
    firstRow.origin.y -= 40;
    if (auto* n = AppContext::current().navigator)
        n->showPopover(popover_, popover_->contentSize(), anchor, firstRow, ui::kArrowUp);
    return popover_;
}

// Writes only the rows whose mark changes: choosing B while A is preferred clears A and sets B,
// and choosing A again writes nothing.
void PVGIHeader::selectedObject(const std::u16string& code) {
    for (auto& r : resellers_) {
        if (r.code == code) {
            if (r.prefer != kGiPreferred) {
                r.prefer = kGiPreferred;
                store_->setPreferred(key_, r.code, kGiPreferred);
            }
        } else if (r.prefer == kGiPreferred) {
            r.prefer.clear();
            store_->setPreferred(key_, r.code, u"");
        }
    }
    isModify_ = true;
    closePopover();
}

// Dismisses only when the navigator's current popover is the one opened here, so a popover of
// another screen stays open.
void PVGIHeader::closePopover() {
    auto* n = AppContext::current().navigator;
    if (n && popover_ && n->popover() == popover_)
        n->dismissPopover();
}

// Without a confirmed choice nothing is recorded, even if the list read from the store already had
// a preferred distributor.
void PVGIHeader::tratarDistribuidores() {
    if (!isModify_)
        return;
    for (const auto& r : resellers_)
        if (r.prefer == kGiPreferred)
            store_->recordPreference(key_, r.code);
}

// The key is moved into the base, so the header must be built from pdvKey() and not from the
// parameter.
PVGeneralInformation::PVGeneralInformation(std::u16string key)
    : PdvSectionScreen(ui::TableStyle::plain, std::move(key)),
      header_(std::make_unique<PVGIHeader>(pdvKey())),
      title_(sect::kInformacionGeneral) {}

// The master may be absent or of another type; the cast then gives null and that step is skipped.
// The title is set again because viewWillDisappear() replaced it.
void PVGeneralInformation::viewWillAppear() {
    if (auto* container = dynamic_cast<PVController*>(master()))
        container->setCuadroMandoValue(false);
    setViewConfiguration();
    title_ = sect::kInformacionGeneral;
    notifyChanged();
}

void PVGeneralInformation::viewWillDisappear() {
    header_->tratarDistribuidores();
    title_ = sect::kAtras;
    notifyChanged();
}

void PVGeneralInformation::establecerPreferente(std::optional<ui::Rect> firstDistributorRow) {
    header_->showPopOverForView(shared_from_this(), firstDistributorRow.value_or(ui::Rect{0, 40, 700, kGiRowHeight}));
}

}  // namespace app
