/*
 * Lets the user choose an activity's objectives or collect its results, holding additions and
 * noted removals in memory until the screen disappears. A tap is resolved through at() to a
 * customizing row, whose code and group together identify it in the store, in created_ and in
 * deleted_. A result that takes a commercial item waits in resultadoSeleccionado_ until the picker
 * answers or closes, then joins both created_ and the container, whose rows point back into
 * created_ by index. On disappearing, write() flushes a waiting result, copies what was collected
 * and hands it to a background task that reports on the main queue.
 */
#include "app/activity/XoActivityForm.h"

#include <algorithm>
#include <utility>

#include "app/activity/FormCategoryLayout.h"
#include "app/activity/XoActionPicker.h"
#include "app/activity/XoObjectiveSelector.h"
#include "app/shell/AppContext.h"
#include "app/shell/NoRoom.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/TextOps.h"
#include "platform/text/Utf.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace ftexts = form_texts;

// Rows of one category need not be adjacent: categories A, B, A give A with two elements and B
// with one, and elements keep their input order.
std::vector<FormCategory> formCategories(const std::vector<DetailCustomizing>& custo) {
    std::vector<FormCategory> out;
    for (const auto& c : custo) {
        auto it = std::find_if(out.begin(), out.end(), [&](const FormCategory& k) { return k.title == c.category; });
        // Inserting may reallocate the vector, so the iterator that insert returns replaces the
        // old one before the row is added.
        if (it == out.end())
            it = out.insert(out.end(), FormCategory{c.category, {}});
        it->elements.push_back(c);
    }
    return out;
}

// The result container ------------------------------------------------------------------------------------------

XoResultContainer::XoResultContainer(std::u16string activityType, std::vector<DetailCustomizing> custo,
                                     ActivityDetailStore& store)
    : type_(std::move(activityType)), custo_(std::move(custo)), store_(store) {}

// A result carries no category text of its own, so it is looked up by code and group among the
// customizing rows of the activation category.
bool XoResultContainer::comprobarActivaciones(std::size_t row) const {
    if (row >= results_.size())
        return false;
    const auto& r = results_[row];
    return std::any_of(custo_.begin(), custo_.end(), [&](const DetailCustomizing& c) {
        return c.category == ftexts::kActivationGroup && c.code == r.code && c.group == r.group;
    });
}

// Marks are row indexes and mean something only while the list stays unchanged, so leaving the
// delete mode drops them.
void XoResultContainer::setEditing(bool e) {
    editing_ = e;
    if (!e)
        marks_.clear();
}

// Marks are kept in the order of the taps, not of the rows; deleteSelected sorts its own copy.
void XoResultContainer::tap(std::size_t row) {
    if (!editing_ || row >= results_.size())
        return;
    const auto it = std::find(marks_.begin(), marks_.end(), row);
    if (it == marks_.end())
        marks_.push_back(row);
    else
        marks_.erase(it);
}

// An empty list still reports one row, which cell() fills with the "no results" text; cell()
// therefore tests for an empty list before it indexes results_.
int XoResultContainer::numberOfRows(int) const {
    return results_.empty() ? 1 : static_cast<int>(results_.size());
}

ui::CellModel XoResultContainer::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.style = 1;
    c.height = 40;
    c.selectable = editing_ && !results_.empty();  // a tap only marks results in the delete mode
    if (results_.empty()) {
        c.texts = {ftexts::kNoResults};
        return c;
    }
    const auto row = static_cast<std::size_t>(std::max(path.row, 0));
    if (row >= results_.size())
        return c;
    const auto& r = results_[row];
    std::u16string text;
    // There is no early exit, so if several customizing rows share code and group the last
    // description wins; with no match the text stays empty.
    for (const auto& k : custo_)
        if (k.code == r.code && k.group == r.group)
            text = k.description;
    std::u16string detail;
    // The linked item is looked up only for activations that have both halves of the link; a
    // description the store cannot find shows as empty text.
    if (comprobarActivaciones(row) && r.objId && r.objType)
        detail = store_.linkedDescription(*r.objType, *r.objId).value_or(u"");
    c.texts = {text, detail};
    c.selected = std::find(marks_.begin(), marks_.end(), row) != marks_.end();
    return c;
}

std::optional<ui::HeaderModel> XoResultContainer::header(int) const {
    return ui::HeaderModel{ftexts::kSelectedResults, 31, std::nullopt};
}

// The form --------------------------------------------------------------------------------------------------------

namespace {

// The form's side of the action picker: the picker holds its owner weakly, the form owns this one.
class ActivityFormPickerOwner final : public XoContenedorAccionesDelegate {
  public:
    // The weak reference keeps the form and this owner from holding each other alive, and a call
    // arriving after the form is gone does nothing. The static casts below rely on showPicker
    // passing an XoActivityForm here.
    explicit ActivityFormPickerOwner(std::weak_ptr<ui::Screen> form) : form_(std::move(form)) {}
    void accionSeleccionada(ui::IndexPath path) override {
        if (auto f = std::static_pointer_cast<XoActivityForm>(form_.lock()))
            f->accionSeleccionada(path);
    }
    void contenedorCerrado() override {
        if (auto f = std::static_pointer_cast<XoActivityForm>(form_.lock()))
            f->contenedorCerrado();
    }

  private:
    std::weak_ptr<ui::Screen> form_;
};

// These must agree with the literal 31 and 40 that header(), cell() and rowHeight() give the
// table, because rowFrame computes row positions from them.
constexpr double kActivityFormHeaderHeight = 31;
constexpr double kActivityFormRowHeight = 40;

}  // namespace

XoActivityForm::XoActivityForm(std::u16string title, std::vector<FormCategory> categs, bool forObj,
                               std::u16string activityId, std::u16string activityType, ActivityDetailStore& store,
                               BuildVariant variant)
    : title_(std::move(title)),
      categs_(std::move(categs)),
      forObj_(forObj),
      activityId_(std::move(activityId)),
      activityType_(std::move(activityType)),
      store_(store),
      variant_(std::move(variant)) {
    // A snapshot taken at opening, which isSelected reads; counterFor and deselect ask the store
    // again instead.
    existing_ = forObj_ ? store_.objectiveRows(activityId_) : store_.resultRows(activityId_);
    // Only the results form gets a container, so a null container_ means an objectives form, and
    // the deletion methods return early on it.
    if (!forObj_) {
        container_ = std::make_unique<XoResultContainer>(activityType_, store_.resultCustomizing(activityType_), store_);
        std::vector<ContainerResult> shown;
        for (const auto& s : existing_)
            shown.push_back({s.key, std::nullopt, s.code, s.group, s.objType, s.objId, s.created, s.replayPending});
        container_->setResults(std::move(shown));
    }
}

// Defined here because the header only forward-declares ActionProposals, and destroying its
// unique_ptr needs the complete type.
XoActivityForm::~XoActivityForm() = default;

// The counts are passed in category order, and rowFrame uses the category number as index into the
// frames returned.
std::vector<ui::Rect> XoActivityForm::tableFrames() const {
    std::vector<int> counts;
    for (const auto& c : categs_)
        counts.push_back(static_cast<int>(c.elements.size()));
    return formCategoryFrames(counts, variant_);
}

ui::Size XoActivityForm::formSize() const {
    const bool tall = categs_.size() >= 3;
    if (forObj_)
        return {660, tall ? 720.0 : 460.0};
    return {1000, tall ? 720.0 : 400.0};
}

// Tags count up from kFirstTag, so kFirstTag + 2 is the third category. The pointer leads into
// categs_ and is valid as long as the form lives.
const std::vector<DetailCustomizing>* XoActivityForm::dataForTag(int tag) const {
    const int i = tag - kFirstTag;
    if (i < 0 || static_cast<std::size_t>(i) >= categs_.size())
        return nullptr;
    return &categs_[static_cast<std::size_t>(i)].elements;
}

const DetailCustomizing* XoActivityForm::at(std::size_t category, std::size_t row) const {
    if (category >= categs_.size() || row >= categs_[category].elements.size())
        return nullptr;
    return &categs_[category].elements[row];
}

// Looks only at the rows stored when the form opened; isChosen adds the changes made since.
bool XoActivityForm::isSelected(std::size_t category, std::size_t row) const {
    const auto* c = at(category, row);
    return c && std::any_of(existing_.begin(), existing_.end(), [&](const StoredChild& s) {
               return s.code == c->code && s.group == c->group;
           });
}

// With two rows of the code stored and one added here the next counter is "3". Additions flagged
// as deleted still count.
std::u16string XoActivityForm::counterFor(const DetailCustomizing& c) const {
    // The rows of that code already stored and those added here: the first of a code is "0".
    const auto stored = forObj_ ? store_.objectiveRows(activityId_) : store_.resultRows(activityId_);
    const auto same = [&](const std::u16string& code, const std::u16string& group) {
        return code == c.code && group == c.group;
    };
    const auto n = std::count_if(stored.begin(), stored.end(), [&](const StoredChild& s) { return same(s.code, s.group); }) +
                   std::count_if(created_.begin(), created_.end(), [&](const Added& a) { return same(a.row.code, a.row.group); });
    return platform::u16(std::to_string(n));
}

void XoActivityForm::addResult(NewChild r) {
    // The copy goes into created_ first, because the next statement moves the strings out of r and
    // needs the index of the new entry.
    created_.push_back({r, false});
    container_->addObject({std::nullopt, created_.size() - 1, std::move(r.code), std::move(r.group),
                           std::move(r.objType), std::move(r.objId), true, 0});
}

void XoActivityForm::select(std::size_t category, std::size_t row) {
    const auto* c = at(category, row);
    if (!c)
        return;
    if (!forObj_) {
        // The result is not added yet: it waits for the picker, and showPicker sends its own
        // change notice.
        if (pickerStore_ && resultTakesCommercialItem(c->code, c->group)) {
            showPicker(*c, category, row);
            return;
        }
        addResult({c->code, c->group, counterFor(*c), std::nullopt, std::nullopt});
        notifyChanged();
        return;
    }
    // Reselecting an objective whose removal was noted keeps the stored one.
    const auto before = deleted_.size();
    // A shrunken list means a removal was undone, so the stored row simply stays; adding one as
    // well would write the objective twice.
    std::erase_if(deleted_, [&](const StoredChild& s) { return s.code == c->code && s.group == c->group; });
    if (deleted_.size() == before)
        created_.push_back({{c->code, c->group, counterFor(*c), std::nullopt, std::nullopt}, false});
    notifyChanged();
}

// Results are not taken back by tapping their row, so this does nothing in the results form; they
// go through deleteSelected.
void XoActivityForm::deselect(std::size_t category, std::size_t row) {
    const auto* c = at(category, row);
    if (!c || !forObj_)
        return;
    const auto matches = [&](const std::u16string& code, const std::u16string& group) {
        return code == c->code && group == c->group;
    };
    const auto stored = store_.objectiveRows(activityId_);
    // Searching from the end picks the most recently listed row when the objective is stored more
    // than once.
    const auto last = std::find_if(stored.rbegin(), stored.rend(),
                                   [&](const StoredChild& s) { return matches(s.code, s.group); });
    if (last != stored.rend()) {
        // A pending row is cancelled in the store at once. Any other is only noted in deleted_ and
        // removed by write(), which is what lets select() undo it.
        if (last->pending)
            store_.cancelPendingObjective(last->key);
        else
            deleted_.push_back(*last);
        const auto first = std::find_if(created_.begin(), created_.end(),
                                        [&](const Added& a) { return matches(a.row.code, a.row.group); });
        if (first != created_.end())
            created_.erase(first);
    } else {
        // Nothing is stored for this objective, so dropping its additions is enough and write()
        // never sees them.
        std::erase_if(created_, [&](const Added& a) { return matches(a.row.code, a.row.group); });
    }
    notifyChanged();
}

bool XoActivityForm::isChosen(std::size_t category, std::size_t row) const {
    const auto* c = at(category, row);
    if (!c)
        return false;
    const auto same = [&](const std::u16string& code, const std::u16string& group) {
        return code == c->code && group == c->group;
    };
    const bool removed = std::any_of(deleted_.begin(), deleted_.end(),
                                     [&](const StoredChild& s) { return same(s.code, s.group); });
    const bool added = std::any_of(created_.begin(), created_.end(),
                                   [&](const Added& a) { return !a.deleted && same(a.row.code, a.row.group); });
    // A noted removal hides only the stored row; an addition that is not deleted shows the
    // objective as chosen regardless.
    return (isSelected(category, row) && !removed) || added;
}

int XoActivityForm::numberOfRows(int section) const {
    if (section < 0 || static_cast<std::size_t>(section) >= categs_.size())
        return 0;
    return static_cast<int>(categs_[static_cast<std::size_t>(section)].elements.size());
}

ui::CellModel XoActivityForm::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.height = 40;
    // A negative index would turn into a huge one when cast to size_t, so it is turned away here
    // and an empty cell returned.
    if (path.section < 0 || path.row < 0)
        return c;
    if (const auto* k = at(static_cast<std::size_t>(path.section), static_cast<std::size_t>(path.row))) {
        c.texts = {k->description};
        // Result rows never show selected, since the same result can be added several times.
        c.selected = forObj_ && isChosen(static_cast<std::size_t>(path.section), static_cast<std::size_t>(path.row));
    }
    return c;
}

std::optional<ui::HeaderModel> XoActivityForm::header(int section) const {
    if (section < 0 || static_cast<std::size_t>(section) >= categs_.size())
        return std::nullopt;
    return ui::HeaderModel{capitalizedTitle(categs_[static_cast<std::size_t>(section)].title), 31, std::nullopt};
}

void XoActivityForm::tapRow(ui::IndexPath path) {
    if (path.section < 0 || path.row < 0)
        return;
    const auto c = static_cast<std::size_t>(path.section);
    const auto r = static_cast<std::size_t>(path.row);
    // Only objectives toggle; in the results form a second tap on a row adds a second result.
    if (forObj_ && isChosen(c, r))
        deselect(c, r);
    else
        select(c, r);
}

// The action picker ------------------------------------------------------------------------------------------------

void XoActivityForm::offerActions(ActionPickerStore& store, std::u16string bpNumber) {
    // Kept as a plain pointer, so the store must outlive the form. Call this before the first
    // picker: proposals_ is built once, with the number known at that moment.
    pickerStore_ = &store;
    bpNumber_ = std::move(bpNumber);
}

ui::Rect XoActivityForm::rowFrame(std::size_t category, std::size_t row) const {
    const auto frames = tableFrames();
    if (category >= frames.size())
        return {};
    const ui::Rect& t = frames[category];
    // A row that would fall below the table is pulled up to its last row slot. For a table at y
    // 100 and height 151, row 0 lies at 131, while row 10 would be 531 and becomes 211. The
    // maximum below covers a table lower than one row.
    const double y = std::min(t.y() + kActivityFormHeaderHeight + kActivityFormRowHeight * static_cast<double>(row),
                              t.y() + t.height() - kActivityFormRowHeight);
    return {t.x(), std::max(y, t.y()), t.width(), kActivityFormRowHeight};
}

void XoActivityForm::showPicker(const DetailCustomizing& c, std::size_t category, std::size_t row) {
    // This has to come before resultadoSeleccionado_ is set, or closing would consume the new
    // result; it also lets the counter below include the one just flushed.
    closePicker();  // a result still waiting from an earlier picker joins as it is
    if (!proposals_)
        proposals_ = std::make_unique<ActionProposals>(*pickerStore_, bpNumber_, std::vector<ResultLink>{},
                                                       pickerStore_->allResults());
    // The links of all results now in the container are passed on before the list is built, so
    // that the proposals take earlier choices and deletions into account.
    std::vector<ResultLink> links;
    for (const auto& r : container_->selectedResults())
        links.push_back({r.objType, r.objId, false});
    proposals_->setExisting(std::move(links));
    proposals_->crearListaAccionesParaResultado(c.code, c.group);
    resultadoSeleccionado_ = NewChild{c.code, c.group, counterFor(c), std::nullopt, std::nullopt};
    // The form must already be held by a shared_ptr here. The owner is created once and serves
    // later pickers too.
    if (!pickerOwner_)
        pickerOwner_ = std::make_shared<ActivityFormPickerOwner>(weak_from_this());
    contenedorActivaciones_ = std::make_shared<XoContenedorAcciones>(*pickerStore_);
    contenedorActivaciones_->setListadoAcciones(proposals_->listadoAcciones());
    contenedorActivaciones_->setDelegado(pickerOwner_);
    if (auto* n = navigator() ? navigator() : AppContext::current().navigator)
        n->showPopover(contenedorActivaciones_, contenedorActivaciones_->contentSize(), shared_from_this(),
                       rowFrame(category, row), ui::kArrowLeft | ui::kArrowRight);
    notifyChanged();
}

void XoActivityForm::closePicker() {
    auto* n = navigator() ? navigator() : AppContext::current().navigator;
    if (n && contenedorActivaciones_ && n->popover() == contenedorActivaciones_)
        n->dismissPopover();  // tells contenedorCerrado
    // Called directly as well, for when there is no navigator or the popover has already gone. A
    // second call finds no waiting result and only sends another change notice.
    contenedorCerrado();
}

void XoActivityForm::accionSeleccionada(ui::IndexPath path) {
    if (resultadoSeleccionado_ && proposals_ && path.row >= 0) {
        if (const auto link = proposals_->accionSeleccionada(static_cast<std::size_t>(path.row))) {
            // The waiting result is taken out before closePicker runs; otherwise contenedorCerrado
            // would add it again without its link. If no link comes back it stays waiting, and
            // closePicker adds it as it is.
            NewChild r = std::move(*resultadoSeleccionado_);
            resultadoSeleccionado_.reset();
            r.objType = link->objType;
            r.objId = link->objId;
            addResult(std::move(r));
        }
    }
    closePicker();
}

void XoActivityForm::contenedorCerrado() {
    if (resultadoSeleccionado_) {
        NewChild r = std::move(*resultadoSeleccionado_);
        resultadoSeleccionado_.reset();
        addResult(std::move(r));
    }
    notifyChanged();
}

std::u16string XoActivityForm::deleteButtonTitle() const {
    return marking() ? ftexts::kDeleteMarked : ftexts::kDelete;
}

// Works in two presses: the first enters the delete mode, the second asks for confirmation of the
// marked rows.
void XoActivityForm::deleteSelectedPath() {
    if (!container_)
        return;
    auto* alerts = AppContext::current().alerts;
    if (container_->selectedResults().empty()) {
        if (alerts)
            alerts->show({ftexts::kMessage, ftexts::kNothingToDelete, {ftexts::kAccept}, 0}, {});
        return;
    }
    if (!marking()) {
        container_->setEditing(true);
        notifyChanged();
        return;
    }
    // Without an alert presenter nobody can confirm, so nothing is deleted.
    if (!alerts)
        return;
    // The placeholder is replaced as plain text, not by printf formatting: two marks give "Se
    // eliminarán 2 resultados".
    const std::u16string message = platform::replaceAll(ftexts::kWillDelete, u"%lu",
                                                        platform::u16(std::to_string(container_->marks().size())));
    std::weak_ptr<ui::Screen> weak = weak_from_this();
    // Buttons are numbered in list order, so 1 is accept and any other answer leaves the delete
    // mode. The weak reference keeps an open alert from extending the form's life.
    alerts->show({ftexts::kMessage, message, {ftexts::kCancel, ftexts::kAccept}, 0}, [weak](int button) {
        auto self = std::static_pointer_cast<XoActivityForm>(weak.lock());
        if (!self)
            return;
        if (button == 1)
            self->deleteSelected();
        else
            self->cancelDelete();
    });
}

void XoActivityForm::cancelDelete() {
    if (container_)
        container_->setEditing(false);
    notifyChanged();
}

void XoActivityForm::deleteSelected() {
    if (!container_)
        return;
    std::vector<std::size_t> marks = container_->marks();
    // Highest row first, because removing a row shifts those after it: with marks 1 and 3,
    // removing 1 first would leave 3 pointing at the wrong result.
    std::sort(marks.rbegin(), marks.rend());
    bool refused = false;
    for (std::size_t m : marks) {
        if (m >= container_->selectedResults().size())
            continue;
        const ContainerResult r = container_->selectedResults()[m];
        // The entry is flagged rather than erased, because other container rows hold indexes into
        // created_ that would shift; write() skips flagged entries.
        if (r.added) {
            created_[*r.added].deleted = true;  // never written
        } else if (r.key && (r.created || r.replayPending == 0)) {
            // Takes effect in the store at once, not at closing, for a row that is marked as
            // created or has no replay pending.
            store_.deleteResult(*r.key);
        } else {
            refused = true;
        }
        container_->removeAt(m);
    }
    container_->setEditing(false);
    if (refused)
        if (auto* alerts = AppContext::current().alerts)
            alerts->show({ftexts::kMessage, ftexts::kPendingOnServer, {ftexts::kAccept}, 0}, {});
    notifyChanged();
}

// Despite the name nothing collected is discarded: dismissing leads to viewWillDisappear, which
// writes it.
void XoActivityForm::cancelSelection() {
    if (auto* n = AppContext::current().navigator)
        n->dismiss(shared_from_this());
}

void XoActivityForm::viewWillDisappear() {
    write();
}

void XoActivityForm::write() {
    // The screen may disappear more than once, but what was collected must be written a single
    // time.
    if (written_)
        return;
    // A result still waiting for its item has to reach created_ before the rows are copied below.
    if (!forObj_)
        closePicker();
    written_ = true;
    writing_ = true;
    std::vector<NewChild> objectives, results;
    std::vector<int64_t> removed;
    for (const auto& a : created_)
        if (!a.deleted)
            (forObj_ ? objectives : results).push_back(a.row);
    for (const auto& d : deleted_)
        removed.push_back(d.key);
    std::weak_ptr<ui::Screen> weak = weak_from_this();
    // The task gets its own copies and weak references, so the write completes even if the form is
    // destroyed meanwhile. The store is passed as a plain pointer and must outlive the task.
    auto delegate = delegate_;
    if (auto d = delegate.lock())
        d->formWriting();
    platform::performInBackground(
        [store = &store_, id = activityId_, objectives, removed, results, weak, delegate] {
            const auto failure = store->writeForm(id, objectives, removed, results);
            // The form's state and the delegate are touched only on the main queue. The delegate
            // is told even when the write failed, so its progress display ends in both cases.
            platform::MainQueue::async([weak, delegate, failure] {
                if (auto self = std::static_pointer_cast<XoActivityForm>(weak.lock())) {
                    self->writing_ = false;
                    self->notifyChanged();
                }
                if (auto d = delegate.lock())
                    d->updateView();
                // Told, not only logged: the rows shown after it are what was stored.
                if (failure)
                    sayFailure(*failure, ftexts::kNoRoomForChoice, ftexts::kChoiceNotSaved);
            });
        },
        "formularioActividad");
}

}  // namespace app
