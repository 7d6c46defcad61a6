/*
 * Builds the table rows of the alert detail's panes and turns taps and typing in them into state
 * changes or delegate calls. Cells are computed on request from what each table holds, while
 * managers, status text and last amortisation are asked of AlertData again for each cell. The
 * header pane works on its own copy of the alert and comment: edits set a flag, and
 * viewWillDisappear() hands the flagged ones to the delegate. A changed commitment date is also
 * written to the row at once. The result picker keeps no decision of its own: a tap goes to the
 * delegate, and the ticks change when updateSelected() is called.
 */
#include "app/actions/AlertDetailParts.h"

#include <algorithm>
#include <utility>

#include "app/actions/AlertLooks.h"
#include "app/actions/AlertTexts.h"
#include "app/shell/AppContext.h"
#include "app/shell/OnlineRequests.h"
#include "app/shell/SmallViews.h"
#include "app/shell/TextLimits.h"
#include "app/shell/XoColorSelector.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace t = alert_texts;

namespace {

constexpr int kCellDefault = 0;
constexpr int kCellValue1 = 1;

// The title is drawn on a canvas 90 high whatever `height` says; `height` is what the table is
// told, and the callers here pass 50.
ui::HeaderModel flatHeader(const std::u16string& title, double width, double height) {
    CustomFlatHeader h({0, 0, width, 90});
    h.setTitle(title);
    return {title, height, h.draw()};
}

// Both parts are required: with only a first or only a last name the result is empty, not half a
// name.
std::u16string managerName(const AlertResponsible& r) {
    if (!r.firstName || !r.lastName)
        return {};
    return *r.firstName + u" " + *r.lastName;
}

// `texts` has two entries, the title at 0 and the detail at 1, and callers overwrite them by
// index. The row starts out not selectable, so a row that reacts to taps has to switch that on
// itself.
ui::CellModel valueCell(std::u16string title, std::u16string detail, double height) {
    ui::CellModel c;
    c.style = kCellValue1;
    c.texts = {std::move(title), std::move(detail)};
    c.height = height;
    c.textColor = XoColorSelector::colorForTitleInk();
    c.font = XoColorSelector::fontForTextWithSize(18);
    c.detailColor = ui::Color::black();
    c.selectable = false;
    return c;
}

// `texts` has a single entry here, so only index 0 may be written. Whether the row is selectable
// is left to the caller.
ui::CellModel textCell(std::u16string text, double height) {
    ui::CellModel c;
    c.style = kCellDefault;
    c.texts = {std::move(text)};
    c.height = height;
    c.textColor = XoColorSelector::colorForText();
    c.font = XoColorSelector::fontForTextWithSize(18);
    return c;
}

}  // namespace

// XoAlertRespon ------------------------------------------------------------------------------------------------------

XoAlertRespon::XoAlertRespon(const std::vector<AlertResponsible>& all) {
    // A manager without a role type compares unequal to the activation code and so lands among the
    // commercial ones. Each list keeps the order of `all`.
    for (const auto& r : all)
        (r.roleType == std::u16string_view(alerts::kActivationManager) ? ga_ : gc_).push_back(r);
}

// An empty group gets no section, so there may be none at all.
int XoAlertRespon::numberOfSections() const {
    return (gc_.empty() ? 0 : 1) + (ga_.empty() ? 0 : 1);
}

// Section numbers shift when there are no commercial managers. With both groups, 0 is gc_ and 1 is
// ga_; with only activation managers, the single section 0 is ga_.
const std::vector<AlertResponsible>& XoAlertRespon::listOf(int section) const {
    return section == 0 && !gc_.empty() ? gc_ : ga_;
}

int XoAlertRespon::numberOfRows(int section) const {
    return static_cast<int>(listOf(section).size());
}

// A row outside the list gives a cell with an empty title instead of reading past the end.
ui::CellModel XoAlertRespon::cell(ui::IndexPath path) const {
    const auto& list = listOf(path.section);
    ui::CellModel c = valueCell({}, {}, 44);
    if (path.row >= 0 && path.row < static_cast<int>(list.size()))
        c.texts[0] = managerName(list[static_cast<size_t>(path.row)]);
    c.textColor = XoColorSelector::colorForText();
    return c;
}

// `commercial` repeats the test in listOf(); the two must agree, or the title would name one group
// above the rows of the other. Two or more managers in the list give the plural title.
std::optional<ui::HeaderModel> XoAlertRespon::header(int section) const {
    const bool commercial = section == 0 && !gc_.empty();
    const auto& list = listOf(section);
    std::u16string title = commercial ? (list.size() > 1 ? t::kGestoresComerciales : t::kGestorComercial)
                                      : (list.size() > 1 ? t::kGestoresActivacion : t::kGestorActivacion);
    return flatHeader(title, 360, 50);
}

// XoHDetail ----------------------------------------------------------------------------------------------------------

XoHDetail::XoHDetail(AlertRow alert, XoHDetailProtocol* delegate, std::shared_ptr<AlertData> data)
    : alert_(std::move(alert)), delegate_(delegate), data_(std::move(data)) {
    // The comment is read once, here. From then on sComment_ is the working copy that the field
    // shows and textChanged() replaces.
    sComment_ = createAlertComment();
}

// For each row a recorded update wins over a recorded upsert, and that over the stored text, so
// changes not yet sent are shown. The pieces are joined without a separator because one comment is
// cut into rows: "00" with "Visit on Mon" and "01" with "day" read "Visit on Monday".
std::u16string XoHDetail::createAlertComment() const {
    std::u16string out;
    for (const auto& c : inLineOrder(data_->comments(alert_.alertId))) {
        if (c.updateText)
            out += *c.updateText;
        else if (c.upsertText)
            out += *c.upsertText;
        else if (c.text)
            out += *c.text;
    }
    return out;
}

// Without a delegate the alert counts as a non-expiry one, and by editable() as read-only.
bool XoHDetail::expiry() const {
    return delegate_ && delegate_->esAlertaVencimiento();
}

bool XoHDetail::editable() const {
    return delegate_ && delegate_->puedeEditar();
}

void XoHDetail::viewDidLoad() {
    isModify_ = false;
    isModifyFVenc_ = false;
}

// The comment goes first, then the date. The flags are not reset here; that is left to
// clearModify() and clearModifyFVenc(), and while a flag stays set another disappearance hands the
// same change over again.
void XoHDetail::viewWillDisappear() {
    if (!delegate_)
        return;
    if (isModify_)
        delegate_->createComment(sComment_);
    if (isModifyFVenc_)
        delegate_->updateFechaCompromiso();
}

// The seventh row of an expiry alert is the last amortisation, which cell() serves from its
// default case.
int XoHDetail::numberOfRows(int section) const {
    if (section == 0)
        return expiry() ? 7 : 6;
    return 1;
}

// These conditions match the last branch of the commitment row in cell(), which leaves room for
// the button; change both together.
bool XoHDetail::showsClearButton() const {
    return expiry() && editable() && alert_.commitmentDate.has_value();
}

// Section 1 is the comment field, section 0 the information rows by number. kCommitmentRow (3) and
// kManagerRow (4) share the switch with literal rows, so moving one means renumbering the others.
ui::CellModel XoHDetail::cell(ui::IndexPath path) const {
    if (path.section == 1) {
        ui::CellModel c = textCell({}, 130);
        c.selectable = false;
        ui::TextFieldModel f;
        f.id = kCommentField;
        f.text = sComment_;
        f.multiline = true;
        f.editable = editable();
        f.font = XoColorSelector::fontForTextWithSize(18);
        f.textColor = ui::Color::rgb(0, 0, 255);
        f.frame = {5, 5, 445, 115};
        text_limits::limitTo(f, text_limits::kComment);
        c.field = std::move(f);
        return c;
    }
    switch (path.row) {
        case 0:
            return valueCell(t::kPrioridad, alerts::headerPriorityText(alert_.priority).value_or(u""), 50);
        case 1:
            return valueCell(t::kTituloAlerta, alert_.desc.value_or(u""), 50);
        case 2:
            return valueCell(t::kFechaCreacion, alerts::dayOf(alert_.initDate), 50);
        case kCommitmentRow: {
            if (!expiry())
                return valueCell(t::kFechaVencimiento, alerts::dayOf(alert_.expiryDate), 50);
            auto c = valueCell(alert_.category == std::u16string_view(alerts::kCategoryCapped) ? t::kFechaCompromiso30
                                                                                               : t::kFechaCompromiso,
                               {}, 50);
            // Three forms: read-only shows the date as plain detail, editable without a date
            // offers a button to choose one, and editable with a date can be tapped to change it.
            if (!editable()) {
                c.texts[1] = alerts::dayOf(alert_.commitmentDate);
            } else if (!alert_.commitmentDate) {
                c.accessory = ui::Accessory::detailButton;
                c.selectable = true;
            } else {
                // The date in its own label, left of the clear button that the view lays over the row.
                c.texts[1] = alerts::dayOf(alert_.commitmentDate);
                // Frames go by the index of `texts`: entry 0, the title, keeps the default and
                // entry 1 places the date.
                c.textFrames.resize(2);
                c.textFrames[1] = ui::CellTextFrame{kCommitmentDateFrame, ui::FontSpec::system(14), ui::Color::black(),
                                                    ui::TextAlignment::right, 1};
                c.selectable = true;
            }
            return c;
        }
        case kManagerRow: {
            // The first manager marked as main is taken. Without one, or when that one lacks a
            // part of the name, the row shows an empty name.
            std::u16string name;
            for (const auto& r : data_->responsibles(alert_.alertId)) {
                if (r.isMain == std::u16string_view(alerts::kMainManager)) {
                    name = managerName(r);
                    break;
                }
            }
            auto c = valueCell(t::kGestorPrincipal, std::move(name), 50);
            c.accessory = ui::Accessory::detailButton;
            c.selectable = true;
            return c;
        }
        case 5:
            return valueCell(t::kEstado,
                             alert_.status ? data_->statusText(*alert_.status).value_or(u"") : std::u16string(), 50);
        default:
            return valueCell(t::kUltimaAmortizacion, getUltimaAmortizacion(), 50);
    }
}

std::optional<ui::HeaderModel> XoHDetail::header(int section) const {
    return flatHeader(section == 0 ? t::kInformacionAlerta : t::kComentario, 460, 50);
}

void XoHDetail::tapRow(ui::IndexPath path) {
    if (path.section != 0)
        return;
    // The popover's anchor is computed, not asked of the table: a header of 50 and rows of 50 put
    // row 3 at 50 + 150 = 200. It must follow any change to those heights in cell() or header().
    const ui::Rect rowFrame{0, 50.0 + 50.0 * path.row, kFrame.size.width, 50};
    if (path.row == kCommitmentRow && expiry() && editable())
        showPopOverDate(rowFrame);
    else if (path.row == kManagerRow)
        showResponInFrame(rowFrame);
}

// Typing only changes the working copy and sets the flag; nothing is recorded until the view
// disappears.
void XoHDetail::textChanged(std::u16string_view field, std::u16string_view text) {
    if (field != kCommentField || !editable())
        return;
    isModify_ = true;
    sComment_ = std::u16string(text);
    notifyChanged();
}

// Counted in the context's time zone: an alert begun on 1 March gives 31 March. The category plays
// no part here; showPopOverDate() leaves the limit out for kCategoryOpen. Without an initial date
// there is no limit.
std::optional<platform::Date> XoHDetail::pickerLimit() const {
    if (!alert_.initDate)
        return std::nullopt;
    const platform::Calendar calendar(AppContext::current().zone());
    return calendar.adding(*alert_.initDate, platform::DateComponentsDelta{.days = kPickerDays});
}

// The date already chosen comes first, otherwise now, but not past the limit. For an alert begun
// on 1 March, 10 March opens on that day, while 10 April opens on 31 March.
platform::Date XoHDetail::pickerInitialDate() const {
    if (alert_.commitmentDate)
        return *alert_.commitmentDate;
    const auto now = AppContext::current().clockOrSystem().now();
    const auto limit = pickerLimit();
    return limit && *limit < now ? *limit : now;
}

// An open popover is closed and replaced, whereas showResponInFrame() does nothing while one is
// open. shared_from_this() requires this screen to be owned by a shared_ptr.
void XoHDetail::showPopOverDate(ui::Rect rect) {
    auto* nav = AppContext::current().navigator;
    if (!nav)
        return;
    nav->dismissPopover();
    const bool open = alert_.category == std::u16string_view(alerts::kCategoryOpen);
    auto picker = std::make_shared<XoPickerViewController>(pickerInitialDate(), alert_.initDate,
                                                           open ? std::nullopt : pickerLimit());
    picker->setDelegate(this);
    nav->showPopover(picker, kPickerSize, shared_from_this(), rect, ui::kArrowLeft);
}

void XoHDetail::showResponInFrame(ui::Rect rect) {
    auto* nav = AppContext::current().navigator;
    if (!nav || nav->popover())
        return;
    const auto all = data_->responsibles(alert_.alertId);
    auto list = std::make_shared<XoAlertRespon>(all);
    // The height allows 100 for each manager plus 50, so three managers give 350.
    nav->showPopover(list, {420, 100.0 * static_cast<double>(all.size()) + 50}, shared_from_this(), rect,
                     ui::kArrowLeft);
}

// The chosen moment is moved to noon of its day in the context's zone, so that the hour in the
// picker does not matter. With 5 May 12:00 held, picking 5 May 17:30 becomes 12:00 again and is no
// change: no flag, no write. A held date that is not at noon is replaced by noon and does count as
// a change.
void XoHDetail::changeDate(platform::Date date) {
    if (alert_.commitmentDate && *alert_.commitmentDate == date)
        return;
    const platform::Calendar calendar(AppContext::current().zone());
    auto parts = calendar.components(date);
    if (!parts)
        return;
    const auto noon = calendar.date(parts->year, parts->month, parts->day, 12);
    if (!noon)
        return;
    if (alert_.commitmentDate && *alert_.commitmentDate == *noon)
        return;  // the same day chosen again
    alert_.commitmentDate = *noon;
    isModifyFVenc_ = true;
    try {
        data_->writeCommitmentDate(alert_.alertId, alert_.commitmentDate);
    } catch (const AlertOperationError&) {
        // The row stays as it was; the flag still hands the change to the detail, which records it.
    }
    notifyChanged();
}

// Without a date there is nothing to clear, so neither flag nor write. As in changeDate(), the
// flag is set before the write, and a refused write still leaves the date empty here and the
// change due for the delegate.
void XoHDetail::cleanFechaCompromiso() {
    if (!alert_.commitmentDate)
        return;
    alert_.commitmentDate.reset();
    isModifyFVenc_ = true;
    try {
        data_->writeCommitmentDate(alert_.alertId, std::nullopt);
    } catch (const AlertOperationError&) {
    }
    notifyChanged();
}

std::u16string XoHDetail::getUltimaAmortizacion() const {
    return alerts::dayOf(data_->lastAmortisation(alert_.numOperExt));
}

// XoHResultContainer -------------------------------------------------------------------------------------------------

XoHResultContainer::XoHResultContainer(std::optional<AlertRow> alert, bool expiry, std::shared_ptr<AlertData> data)
    : alert_(std::move(alert)), expiry_(expiry) {
    // `data` is used only here and not kept, so later results have to come through
    // updateResults(). Without an alert both lists stay empty and the table shows its single
    // message row.
    if (alert_) {
        results_ = alerts::liveResults(*data, alert_->alertId);
        customizing_ = data->resultChoices(alert_->type.value_or(u""));
    }
}

// Results marked deleted are dropped, so row numbers count the live ones only. selectedPath_ holds
// row positions, not keys, and is left as it is; clearSelection() empties it.
void XoHResultContainer::updateResults(std::vector<AlertResult> results) {
    results_.clear();
    for (auto& r : results)
        if (!r.deleted)
            results_.push_back(std::move(r));
    notifyChanged();
}

// An empty list still reports one row, which cell() fills with the message. results() is therefore
// the place to ask for the real count.
int XoHResultContainer::numberOfRows(int) const {
    return results_.empty() ? 1 : static_cast<int>(results_.size());
}

ui::CellModel XoHResultContainer::cell(ui::IndexPath path) const {
    ui::CellModel c = textCell({}, 50);
    c.selectable = editing_ && !results_.empty();  // a tap only chooses results in the edit mode
    if (results_.empty()) {
        c.texts[0] = expiry_ ? t::kNoExistePlan : t::kNoExistenResultados;
        return c;
    }
    if (path.row < 0 || path.row >= static_cast<int>(results_.size()))
        return c;
    const auto& r = results_[static_cast<size_t>(path.row)];
    // The first choice with the same result code gives the text; the code group is not compared. A
    // code without a choice leaves the row blank.
    for (const auto& cust : customizing_) {
        if (cust.resultCode == r.resultCode) {
            c.texts[0] = cust.resultDesc.value_or(u"");
            break;
        }
    }
    c.selected = editing_ && std::any_of(selectedPath_.begin(), selectedPath_.end(),
                                         [&](const ui::IndexPath& p) { return p.row == path.row; });
    return c;
}

// A second tap on a row takes it out of the selection again. The message row of an empty list
// cannot be chosen.
void XoHResultContainer::tapRow(ui::IndexPath path) {
    if (!editing_ || results_.empty())
        return;
    const auto it = std::find_if(selectedPath_.begin(), selectedPath_.end(),
                                 [&](const ui::IndexPath& p) { return p.row == path.row; });
    if (it != selectedPath_.end())
        selectedPath_.erase(it);
    else
        selectedPath_.push_back(path);
    notifyChanged();
}

// Leaving the edit mode keeps selectedPath_; cell() merely stops showing it, and the rows appear
// selected again when editing returns.
void XoHResultContainer::setEditing(bool editing) {
    editing_ = editing;
    notifyChanged();
}

// XoAResultContainer -------------------------------------------------------------------------------------------------

XoAResultContainer::XoAResultContainer(const std::u16string& type, const std::u16string& category,
                                       XoAResultContainerDelegate* d, std::shared_ptr<AlertData> data)
    : elements_(data->resultChoices(type)), delegate_(d), expiry_(Utils::esAlertaConVencimiento(type, category)) {}

// Replaces the whole selection, so the caller passes every chosen result, not just the new one.
void XoAResultContainer::updateSelected(std::vector<AlertResultChoice> selected) {
    selected_ = std::move(selected);
    notifyChanged();
}

// Only the result code counts, so a choice whose group or descriptions differ, or are missing,
// still ticks its row.
bool XoAResultContainer::isSelected(const AlertResultChoice& c) const {
    return std::any_of(selected_.begin(), selected_.end(),
                       [&](const AlertResultChoice& s) { return s.resultCode == c.resultCode; });
}

int XoAResultContainer::numberOfRows(int) const {
    return elements_.empty() ? 1 : static_cast<int>(elements_.size());
}

ui::CellModel XoAResultContainer::cell(ui::IndexPath path) const {
    ui::CellModel c = textCell({}, 44);
    if (elements_.empty()) {
        c.texts[0] = t::kNoExistenResultadosTipo;
        return c;
    }
    if (path.row < 0 || path.row >= static_cast<int>(elements_.size()))
        return c;
    const auto& e = elements_[static_cast<size_t>(path.row)];
    c.texts[0] = e.resultDesc.value_or(u"");
    c.selected = isSelected(e);
    return c;
}

std::optional<ui::HeaderModel> XoAResultContainer::header(int) const {
    return flatHeader(expiry_ ? t::kSeleccionePlan : t::kSeleccioneResultados, 400, 50);
}

void XoAResultContainer::tapRow(ui::IndexPath path) {
    if (elements_.empty() || path.row < 0 || path.row >= static_cast<int>(elements_.size()) || !delegate_)
        return;
    // A copy, so that the choice stays valid during the call even if the delegate replaces or
    // releases this table.
    const auto e = elements_[static_cast<size_t>(path.row)];
    // selected_ is not changed here. Until the delegate answers with updateSelected(), the tick
    // stays as it was and a further tap on the row reports the same action again.
    if (isSelected(e))
        delegate_->deleteResult(e);
    else
        delegate_->insertResult(e);
}

}  // namespace app
