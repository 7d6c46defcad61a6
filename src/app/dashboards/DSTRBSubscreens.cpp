/*
 * Both screens read the store for pdvKey() in viewDidLoad and afterwards build their cells from
 * members. The comment screen keeps the loaded text and the typed text apart; the modify flag,
 * raised by textChanged, decides which of them is displayed and whether guardar writes anything.
 * Saving reads the comment rows afresh instead of relying on what was loaded. The logistics screen
 * keeps one list per section and writes nothing.
 */
#include "app/dashboards/DSTRBSubscreens.h"

#include "app/dashboards/DstrbLooks.h"
#include "app/dashboards/DstrbTexts.h"
#include "app/shell/TextLimits.h"
#include "app/shell/TextRefusal.h"
#include "app/shell/XoColorSelector.h"
#include "platform/ui/DisplayList.h"

namespace app {

namespace t = dstrb_texts;

DstrbSubscreen::DstrbSubscreen(std::u16string key, std::shared_ptr<DstrbStore> store)
    : XoPDVGeneric(ui::TableStyle::grouped, std::move(key)), store_(std::move(store)) {}

void DstrbSubscreen::viewWillDisappear() {
    // The locked pointer stays in a local so that `o` remains valid during the call. An owner that
    // is gone, or is not a DstrbSubscreenOwner, leads to the base clean-up.
    const auto owner = owner_.lock();
    if (const auto* o = dynamic_cast<const DstrbSubscreenOwner*>(owner.get()); o && o->cuadroMando())
        return;
    XoPDVGeneric::viewWillDisappear();
}

// Comment.

DSTRBComment::DSTRBComment(std::u16string key, std::shared_ptr<DstrbStore> store)
    : DstrbSubscreen(std::move(key), std::move(store)) {
    registerClass();
}

void DSTRBComment::registerClass() {
    ui::ScreenClasses::registerClass(kClassName, XoPDVGeneric::kClassName);
}

std::u16string DSTRBComment::title() const {
    return t::kComentario;
}

void DSTRBComment::viewDidLoad() {
    XoPDVGeneric::viewDidLoad();
    shown_ = dstrbCommentText(store().commentsByIndex(pdvKey()));
    notifyChanged();
}

void DSTRBComment::viewDidDisappear() {
    guardar();
}

ui::CellModel DSTRBComment::cell(ui::IndexPath) const {
    ui::CellModel c;
    c.texts = {u""};
    c.selectable = false;
    c.height = kRowHeight;
    ui::TextFieldModel f;
    f.id = kTextField;
    // comentario_ is empty until the first edit, so the flag, not its content, picks the text. A
    // comment the user has emptied therefore stays empty when the cell is rebuilt instead of
    // falling back to the loaded one.
    f.text = isModify() ? comentario_ : shown_;
    f.multiline = true;
    f.font = XoColorSelector::fontForTextWithSize(kDstrbFontSize);
    f.frame = kTextFrame;
    text_limits::limitTo(f, text_limits::kComment);
    c.field = std::move(f);
    return c;
}

std::optional<ui::HeaderModel> DSTRBComment::header(int) const {
    return dstrbFlatHeader(t::kComentario);
}

void DSTRBComment::textChanged(std::u16string_view field, std::u16string_view text) {
    if (field != kTextField)
        return;
    comentario_ = std::u16string(text);
    setIsModify(true);
}

void DSTRBComment::guardar() {
    if (!isModify())
        return;
    // Only an exception that showTextRefusal accepts ends here; any other is rethrown unchanged to
    // the caller, which may be viewDidDisappear.
    try {
        storeComment(pdvKey());
    } catch (const std::exception& e) {
        if (!showTextRefusal(e))
            throw;
    }
}

// `rows` is a separate list of the live rows, so the deletions below do not disturb the iteration.
// With three live rows, the first takes the new text and the other two are deleted. submitPending
// comes last on both paths, after the changes it is to submit have been written.
void DSTRBComment::storeComment(const std::u16string& key) {
    // The rows the box showed: an earlier save's deleted ones are left out, not deleted again.
    std::vector<DstrbCommentRow> rows;
    for (auto& r : store().commentsByIndex(key))
        if (!r.deleted)
            rows.push_back(std::move(r));
    if (rows.empty()) {
        store().upsertComment(key, comentario_);
        store().submitPending(key);
        return;
    }
    // Starts at 1 because row 0 is the one that is kept and updated.
    for (std::size_t i = 1; i < rows.size(); ++i)
        store().deleteComment(rows[i].id);
    store().updateComment(rows.front().id, key, comentario_);
    store().updateReseller(key);
    store().submitPending(key);
}

// Logistics.

DSTRBLogic::DSTRBLogic(std::u16string key, std::shared_ptr<DstrbStore> store)
    : DstrbSubscreen(std::move(key), std::move(store)) {
    registerClass();
}

void DSTRBLogic::registerClass() {
    ui::ScreenClasses::registerClass(kClassName, XoPDVGeneric::kClassName);
}

std::u16string DSTRBLogic::title() const {
    return t::kDatosLogisticos;
}

void DSTRBLogic::viewDidLoad() {
    XoPDVGeneric::viewDidLoad();
    subcon_ = store().logistics(pdvKey(), kDstrbSubDealer);
    distri_ = store().logistics(pdvKey(), kDstrbSubDistributor);
    notifyChanged();
}

// Sections other than 0 and 1 have no rows.
int DSTRBLogic::numberOfRows(int section) const {
    return static_cast<int>(section == 0 ? subcon_.size() : section == 1 ? distri_.size() : 0);
}

std::optional<ui::HeaderModel> DSTRBLogic::header(int section) const {
    return dstrbFlatHeader(section == 0 ? t::kSubConcesionarios : t::kSubDistribuidores);
}

ui::CellModel DSTRBLogic::cell(ui::IndexPath p) const {
    ui::CellModel c;
    c.selectable = false;
    c.height = kRowHeight;
    const auto& list = p.section == 0 ? subcon_ : distri_;
    // A path outside the list gets a cell of the usual height without text or drawing.
    if (p.row < 0 || static_cast<std::size_t>(p.row) >= list.size())
        return c;
    const auto& row = list[static_cast<std::size_t>(p.row)];
    const std::u16string name = row.name.value_or(u"");
    c.texts = {row.related, name};
    const auto font = XoColorSelector::fontForTextWithSize(kDstrbFontSize);
    const auto caption = XoColorSelector::colorForText();
    // Two lines of height 35, at y 0 and 40, end at 75 and so fit the row height of 80. The values
    // are right-aligned to x 630. A change to kRowHeight has to be matched here, as the positions
    // are fixed.
    ui::DisplayList d;
    d.text({60, 0, 200, 35}, t::kCodigo, font, caption);
    d.text({430, 0, 200, 35}, row.related, font, ui::Color::black(), ui::TextAlignment::right);
    d.text({60, 40, 200, 35}, t::kNombre, font, caption);
    d.text({430, 40, 200, 35}, name, font, ui::Color::black(), ui::TextAlignment::right);
    c.drawing = std::move(d);
    return c;
}

}  // namespace app
