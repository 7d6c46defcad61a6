/*
 * Builds the general-information table of a distributor row by row from its loaded record and
 * keeps the e-mail being typed in an object shared through the distributor key. The table methods
 * first derive the section list from the record, so a section number is a position in that list
 * and shifts when a section has no rows. The field's events write into the shared object and have
 * the other headers redraw, and actualizarEmail() hands the text to the store. viewDidLoad()
 * replaces the record but leaves an unsaved edit alone.
 */
#include "app/dashboards/DSTRBDHeader.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <map>

#include "app/dashboards/DstrbLooks.h"
#include "app/dashboards/DstrbTexts.h"
#include "app/shell/AppContext.h"
#include "app/shell/EmailAddress.h"
#include "app/shell/TextLimits.h"
#include "app/shell/TextRefusal.h"
#include "app/shell/XoColorSelector.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/text/Utf.h"
#include "platform/ui/Alert.h"

namespace app {

namespace t = dstrb_texts;

namespace {

constexpr char16_t kDstrbKz1Mark[] = u"X";
constexpr int kDstrbGeneralRows = 4;
constexpr int kDstrbInformationRows = 3;
// Position inside the information section: row 0 is the address, row 1 the e-mail field, and what
// remains the telephone.
constexpr int kDstrbEmailRow = 1;

std::u16string dstrbOr(const DstrbText& v) {
    return v.value_or(u"");
}

}  // namespace

std::shared_ptr<DSTRBDHeader::SharedEmail> DSTRBDHeader::sharedEmail(const std::u16string& key) {
    // Main thread only, as the headers are; an entry lives as long as a header of the distributor does.
    static std::map<std::u16string, std::weak_ptr<SharedEmail>> shared;
    // Dead entries go before the lookup, so the map does not grow with each distributor visited.
    // erase() returns the next iterator, which is why the loop header has no increment.
    for (auto it = shared.begin(); it != shared.end();)
        it = it->second.expired() ? shared.erase(it) : std::next(it);
    auto& slot = shared[key];
    auto email = slot.lock();
    // The map keeps a weak reference and the caller gets the owning one; a strong reference here
    // would keep an old edit alive after its last header.
    if (!email)
        slot = email = std::make_shared<SharedEmail>();
    return email;
}

// email_ is declared after distKey_ and so initialized after it: sharedEmail() reads the member,
// as the parameter has already been moved from.
DSTRBDHeader::DSTRBDHeader(std::u16string distKey, std::optional<DstrbInfo> dist, std::shared_ptr<DstrbStore> store)
    : distKey_(std::move(distKey)), dist_(std::move(dist)), store_(std::move(store)), email_(sharedEmail(distKey_)) {
    // The first header alone seeds the text; a second one created during an edit would otherwise
    // put the stored address over what was typed.
    if (email_->headers.empty() && dist_)
        email_->text = dstrbOr(dist_->email);
    email_->headers.push_back(this);
}

DSTRBDHeader::~DSTRBDHeader() {
    auto& headers = email_->headers;
    // The shared object may outlive this header through another one, so the raw pointer has to
    // leave the list here.
    headers.erase(std::remove(headers.begin(), headers.end(), this), headers.end());
}

void DSTRBDHeader::viewDidLoad() {
    // Read again by key, as the table shows it now.
    if (!distKey_.empty())
        if (auto fresh = store_->info(distKey_)) {
            // When the store finds nothing, the record given to the constructor stays in use.
            dist_ = std::move(fresh);
            if (!email_->modified)
                email_->text = dstrbOr(dist_->email);
        }
}

void DSTRBDHeader::showEmailElsewhere() {
    // Runs over a copy of the list, so a header registered during a notification cannot invalidate
    // the iterators.
    for (auto* other : std::vector<DSTRBDHeader*>(email_->headers))
        if (other != this)
            other->notifyChanged();
}

std::vector<DstrbInfoSection> DSTRBDHeader::sections() const {
    // No record means no sections. The row methods rely on this: a section number that passes
    // their range check proves that dist_ holds a value.
    return dist_ ? dstrbInfoSections(*dist_) : std::vector<DstrbInfoSection>{};
}

int DSTRBDHeader::numberOfSections() const {
    return static_cast<int>(sections().size());
}

int DSTRBDHeader::numberOfRows(int section) const {
    const auto s = sections();
    if (section < 0 || static_cast<std::size_t>(section) >= s.size())
        return 0;
    switch (s[static_cast<std::size_t>(section)]) {
        case DstrbInfoSection::general:
            return kDstrbGeneralRows;
        case DstrbInfoSection::information:
            return kDstrbInformationRows;
        case DstrbInfoSection::managers:
            return static_cast<int>(dist_->managers.size());
        case DstrbInfoSection::storeAddresses:
            break;
    }
    return static_cast<int>(dist_->storeAddresses.size());
}

std::optional<ui::HeaderModel> DSTRBDHeader::header(int section) const {
    const auto s = sections();
    if (section < 0 || static_cast<std::size_t>(section) >= s.size())
        return std::nullopt;
    switch (s[static_cast<std::size_t>(section)]) {
        case DstrbInfoSection::general:
            return dstrbFlatHeader(dstrbOr(dist_->name), width_);
        case DstrbInfoSection::information:
            return dstrbFlatHeader(t::kInformacionGeneral, width_);
        case DstrbInfoSection::managers:
            return dstrbFlatHeader(t::kGestoresComerciales, width_);
        case DstrbInfoSection::storeAddresses:
            break;
    }
    return dstrbFlatHeader(t::kDirecciones, width_);
}

ui::Rect DSTRBDHeader::emailFrame() const {
    // In a narrower table (the menu pane's copy) the field starts right after the "Email" label (which ends near
    // x 70) and ends inside the row (the grouped rows are inset 10 points on each side): an address of the demo's
    // length reads whole there in the field's least font.
    const double row = width_ - 2 * 10;
    // At width 320 the row is 300, so x is max(75, 300 - 225) = 75 and the field 300 - 10 - 75 =
    // 215 wide. At width 720 the row is 700, x stays at 230 and the full 450 fits, since 460 are
    // free.
    const double x = std::min(kEmailFrame.x(), std::max(75.0, row - 10 - 215));
    return {x, kEmailFrame.y(), std::min(kEmailFrame.width(), row - 10 - x), kEmailFrame.height()};
}

ui::CellModel DSTRBDHeader::cell(ui::IndexPath p) const {
    const auto s = sections();
    if (p.section < 0 || static_cast<std::size_t>(p.section) >= s.size() || p.row < 0)
        return {};
    const auto row = static_cast<std::size_t>(p.row);
    switch (s[static_cast<std::size_t>(p.section)]) {
        case DstrbInfoSection::general: {
            static const char16_t* const kTitles[] = {t::kCIF, t::kCodigo, t::kLocalidad, t::kTipo};
            // Parallel to kTitles: both arrays must keep the same order and length, and the row
            // test guards the two of them.
            const DstrbText values[] = {dist_->taxNum, dist_->key, dist_->city, dist_->type};
            return row < 4 ? dstrbValueCell(kTitles[row], dstrbOr(values[row]), kRowHeight) : ui::CellModel{};
        }
        case DstrbInfoSection::information: {
            if (p.row == kDstrbEmailRow) {
                ui::CellModel c = dstrbValueCell(t::kEmail, u"", kRowHeight);
                // Keeps the title alone; the text field takes the place of the value.
                c.texts.resize(1);
                ui::TextFieldModel f;
                f.id = kEmailField;
                f.text = email_->text;
                f.alignment = ui::TextAlignment::right;
                f.font = XoColorSelector::fontForTextWithSize(18);
                // A long address in the menu pane's narrow copy reads whole in a smaller font.
                f.minimumFontSize = kEmailLeastFontSize;
                f.frame = emailFrame();
                text_limits::limitTo(f, text_limits::kEmail);
                c.field = std::move(f);
                return c;
            }
            return p.row == 0
                       ? dstrbValueCell(t::kDireccionPrincipal, dstrbStandardAddress(dist_->addresses), kRowHeight)
                       : dstrbValueCell(t::kTelefono, dstrbOr(dist_->telNumber), kRowHeight);
        }
        case DstrbInfoSection::managers: {
            if (row >= dist_->managers.size())
                return {};
            const auto& m = dist_->managers[row];
            return dstrbValueCell(dstrbManagerName(m), m.fromKz1 == kDstrbKz1Mark ? t::kKZ1 : u"", kRowHeight);
        }
        case DstrbInfoSection::storeAddresses:
            break;
    }
    if (row >= dist_->storeAddresses.size())
        return {};
    return dstrbValueCell(t::kDireccionNave, dstrbStreetText(dist_->storeAddresses[row]), kRowHeight);
}

void DSTRBDHeader::textChanged(std::u16string_view field, std::u16string_view text) {
    if (field != kEmailField)
        return;
    // Set before the early return, so retyping the same text still gets its check at the end of
    // the edit.
    unchecked_ = true;
    // An equal text is skipped only when the flag is already set: the first event of an edit must
    // mark it as modified even if the text matches.
    if (email_->modified && email_->text == text)
        return;
    email_->modified = true;
    email_->text = std::u16string(text);
    showEmailElsewhere();
}

void DSTRBDHeader::textEditingEnded(std::u16string_view field) {
    if (field != kEmailField || !unchecked_)
        return;
    unchecked_ = false;
    // Only a warning: the flag set when the edit began stays, so the typed text is stored either way.
    if (validEmail(email_->text))
        return;
    if (auto* a = AppContext::current().alerts)
        a->show(ui::AlertSpec{t::kError, t::kEmailNoValido, {t::kAceptar}, 0}, nullptr);
}

void DSTRBDHeader::actualizarEmail() {
    // Without a record nothing is written and the flag stays as it is.
    if (!email_->modified || !dist_)
        return;
    try {
        store_->storeEmail(distKey_, email_->text);
        // Reached only if the store did not throw; after an exception the flag is still set and
        // the next call tries again.
        email_->modified = false;
    } catch (const std::exception& e) {  // logged, never shown: the edit stays in the field for the next store
        showTextRefusal(e);              // but a text its column would cut is said
        MBO_LOG(2, u"%@", platform::u16(e.what()));
    }
}

}  // namespace app
