/*
 * Loads the rows of one point of sale once, keeps them with their status texts in two parallel
 * lists, and answers the table's questions from those lists. viewDidLoad fills both; cell,
 * statusText and tapRow then only index into them, so a row number means the same lead everywhere.
 * What a tap opens is a function shared by the whole class, which must be set beforehand through
 * setActionOpener.
 */
#include "app/pdv/PVActivations.h"

#include <algorithm>

#include "app/shell/AppContext.h"
#include "app/shell/DayText.h"
#include "app/shell/ScreenRead.h"
#include "app/shell/SmallViews.h"
#include "app/shell/XoColorSelector.h"
#include "platform/core/Format.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace {

// The opener lives in a function-local static, built on first use and shared by every screen of
// this class, so a replacement also reaches screens that are already open.
PVActivations::ActionOpener& activationsActionOpener() {
    static PVActivations::ActionOpener opener;
    return opener;
}

// Missing dates first, as the finder's ascending order puts NULLs.
bool activationDateLess(const std::optional<platform::Date>& a, const std::optional<platform::Date>& b) {
    // Two missing dates give false both ways and so count as equal, which std::stable_sort needs
    // for a consistent order. It also keeps the dereference below from meeting an empty date.
    if (!a || !b)
        return !a && b;
    return *a < *b;
}

}  // namespace

PVActivations::PVActivations(std::u16string pdvKey) : XoPDVGeneric(ui::TableStyle::grouped, std::move(pdvKey)) {
    ui::ScreenClasses::registerClass(kClassName, XoPDVGeneric::kClassName);
}

void PVActivations::setActionOpener(ActionOpener opener) {
    activationsActionOpener() = std::move(opener);
}

std::u16string PVActivations::subtitle(const PdvActivation& lead) {
    std::u16string out;
    if (lead.dateIni)
        out = platform::format(u"(%@)", dayText(*lead.dateIni));
    // With only an end date the text keeps its separator, as in " - (15/03/2015) ", trailing space
    // included.
    if (lead.dateFin)
        out += platform::format(u" - (%@) ", dayText(*lead.dateFin));
    return out;
}

void PVActivations::sortActivations(std::vector<PdvActivation>& leads) {
    // Ends of none, 10/03 and 15/03 come out in that order; the start date is compared only when
    // neither end is less than the other. Leads equal in both dates keep the order they were read
    // in.
    std::stable_sort(leads.begin(), leads.end(), [](const PdvActivation& a, const PdvActivation& b) {
        if (activationDateLess(a.dateFin, b.dateFin))
            return true;
        if (activationDateLess(b.dateFin, a.dateFin))
            return false;
        return activationDateLess(a.dateIni, b.dateIni);
    });
}

void PVActivations::viewDidLoad() {
    XoPDVGeneric::viewDidLoad();
    title_ = kTitle;
    if (loaded_)
        return;
    // Set before the read, so a failed read is not tried again if viewDidLoad runs a second time.
    loaded_ = true;
    // Activations that cannot be read show none, and the rep is told.
    const auto data = PdvActivityData::current();
    const bool read = readOrSay(u"las activaciones de " + pdvKey(), [&] {
        leads_ = data->activations(pdvKey());
        // Sorting must come before the status loop: status_[i] belongs to leads_[i] by position
        // alone, and a later sort would put texts beside the wrong leads.
        sortActivations(leads_);
        status_.clear();
        for (const auto& lead : leads_) {
            std::optional<std::u16string> text;
            if (lead.status)
                text = data->statusText(*lead.status);
            // A lead without a status still pushes an empty text, to keep the two lists the same
            // length.
            status_.push_back(text.value_or(std::u16string()));
        }
        namePdv_ = data->pdvName(pdvKey()).value_or(std::u16string());
    });
    if (!read) {
        // A failure may come after leads_ is filled, even at the name lookup, so both lists are
        // emptied together.
        leads_.clear();
        status_.clear();
    }
}

void PVActivations::viewWillAppear() {
    XoPDVGeneric::viewWillAppear();
    title_ = kTitle;
}

void PVActivations::viewDidDisappear() {
    title_ = kBackTitle;
}

std::u16string PVActivations::statusText(int row) const {
    if (row < 0 || row >= static_cast<int>(status_.size()))
        return {};
    return status_[static_cast<std::size_t>(row)];
}

ui::Rect PVActivations::statusFrame() const {
    // At the default width of 703 the label starts at (440, 5) and ends at x = 640; a width of
    // exactly 320 takes the narrow origin.
    const auto origin = viewWidth_ > 320 ? kStatusOriginWide : kStatusOriginNarrow;
    return ui::Rect(origin.x, origin.y, kStatusSize.width, kStatusSize.height);
}

ui::CellModel PVActivations::cell(ui::IndexPath path) const {
    ui::CellModel c;
    if (path.row < 0 || path.row >= static_cast<int>(leads_.size()))
        return c;
    const auto& lead = leads_[static_cast<std::size_t>(path.row)];
    // The status sits in the detail slot; the widget places it right-aligned in statusFrame().
    c.texts = {lead.desc.value_or(std::u16string()), subtitle(lead), statusText(path.row)};
    c.style = 3;  // subtitle
    c.height = kRowHeight;
    c.selectable = false;
    c.textColor = XoColorSelector::colorForText();
    c.detailColor = ui::Color::black();
    c.font = XoColorSelector::fontForTextWithSize(static_cast<int>(kFontSize));
    return c;
}

std::optional<ui::HeaderModel> PVActivations::header(int section) const {
    if (section != 0)
        return std::nullopt;
    ui::HeaderModel h;
    h.title = platform::format(kHeaderFormat, namePdv_);
    h.height = kHeaderHeight;
    CustomFlatHeader flat(ui::Rect(0, 0, viewWidth_, kHeaderHeight));
    flat.setTitle(h.title);
    h.drawing = flat.draw();
    return h;
}

void PVActivations::tapRow(ui::IndexPath path) {
    if (path.section != 0 || path.row < 0 || path.row >= static_cast<int>(leads_.size()))
        return;
    const auto& lead = leads_[static_cast<std::size_t>(path.row)];
    // A lead without a reference is still passed on, as an empty key, so the opener has to cope
    // with one. Without an opener the tap does nothing.
    if (const auto& open = activationsActionOpener())
        open(*this, lead.objRef.value_or(std::u16string()));
}

void PVActivations::navegacionDelMaestro() {
    if (auto* n = AppContext::current().navigator)
        n->popTo(ui::Pane::detail, 1, true);
}

ui::ScreenPtr makePVActivations(const std::u16string& key) {
    return std::make_shared<PVActivations>(key);
}

}  // namespace app
