/*
 * Holds the state behind a week planner, made of the blocks on the grid, the list of unplanned
 * activities beside it and the drag between them. Finger positions come in through beginDrag,
 * moveDrag and endDrag, and end as a tap or as a drop that the user must confirm. A confirmed drop
 * changes the grid in memory first and then asks the AgendaWeekSource to save it; any answer but
 * saved reloads both sides. blocks_ is the full set and shown_ the folded copy that is hit-tested,
 * so a change to blocks_ has to end in notify(). Slow reads run in the background and come back
 * over the main queue through a weak handle that close() empties.
 */
#include "app/activity/XoDropCalendar.h"

#include <algorithm>
#include <cmath>

#include "app/shell/AppContext.h"
#include "app/shell/ScreenRead.h"
#include "platform/text/Utf.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/time/Calendar.h"
#include "platform/ui/Alert.h"

namespace app {

using platform::Date;

namespace {

// A press becomes a drag once the finger has moved this far; less is a tap.
constexpr double kDragSlop = 8;

constexpr char16_t kNotice[] = u"Aviso";
constexpr char16_t kAccept[] = u"Aceptar";

// Without an alert service in the context nothing is shown and `answer` is not called.
void showAlert(std::u16string title, std::u16string message, std::vector<std::u16string> buttons,
               ui::AlertAnswer answer = {}) {
    if (auto* alerts = AppContext::current().alerts)
        alerts->show(ui::AlertSpec{std::move(title), std::move(message), std::move(buttons)}, std::move(answer));
}

// A change refused while the activity's creation awaits the server.
void showCreationPending() {
    showAlert(u"Mensaje", u"La actividad está en proceso de creación.\nSe bloqueará hasta que se confirme la creación",
              {kAccept});
}

}  // namespace

// The base class stores nothing and reports success at once. `done` then runs before plan()
// returns, so a caller must have finished its own changes before it calls.
void AgendaWeekSource::plan(const std::u16string&, Date, Date, PlanningDone done) {
    if (done)
        done(PlanningOutcome{PlanningOutcome::Kind::saved, std::u16string(status::kPlanned)});
}

// The status in the outcome matters here: the calendar copies newStatus into its activity once the
// unplanning is answered.
void AgendaWeekSource::unplan(const std::u16string&, PlanningDone done) {
    if (done)
        done(PlanningOutcome{PlanningOutcome::Kind::saved, std::u16string(status::kNotPlanned)});
}

// An id missing from the map leaves that block's lock as it is, so an empty map changes no lock.
std::map<std::u16string, int64_t> AgendaWeekSource::replayPending(const std::vector<std::u16string>&) {
    return {};
}

std::vector<SourceRow> AgendaWeekSource::firstUnplanned(std::size_t) {
    return {};
}

std::optional<PopoverActivity> AgendaWeekSource::popoverActivity(const std::u16string&) {
    return std::nullopt;
}

std::optional<PartnerAddress> AgendaWeekSource::partnerAddress(const std::u16string&) {
    return std::nullopt;
}

// A source without a search of its own ignores the criteria and the dates and gives the whole
// unplanned list.
std::vector<SourceRow> AgendaWeekSource::search(const SourceCriteria&, Date, Date, Date) {
    return unplanned();
}

bool AgendaWeekSource::partnerOnDevice(const std::u16string&, bool) {
    return true;
}

std::optional<std::u16string> AgendaWeekSource::pointOfSaleName(const std::u16string&) {
    return std::nullopt;
}

// While the planner has no rows to show yet the list has one row, the loading text. Without a
// planner it has none.
int PlannerSourceList::numberOfRows(int) const {
    if (!planner_)
        return 0;
    return planner_->sourceShown() ? static_cast<int>(planner_->sourceRows().size()) : 1;
}

ui::CellModel PlannerSourceList::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.height = kRowHeight;
    if (planner_ && !planner_->sourceShown()) {
        c.texts = {kLoadingText};
        c.selectable = false;
        return c;
    }
    // An index past the end gives an empty cell that still has its height, as the rows can shrink
    // between a count and a draw.
    if (!planner_ || path.row < 0 || static_cast<size_t>(path.row) >= planner_->sourceRows().size())
        return c;
    const SourceRow& row = planner_->sourceRows()[static_cast<size_t>(path.row)];
    // Each text on a line of its own: the title, the type, the reseller (wrapped) and the dates, right-aligned.
    // Each line ends inside the row; a text longer than its line gets a smaller font.
    const auto frame = [this](const std::u16string& text, double x, double y, double size,
                              ui::TextAlignment alignment) {
        // 4 points stay free at the right edge: a text starting at x = 15 gets kRowWidth - 19.
        const double width = kRowWidth - x - 4;
        // Shrinks one point at a time until the text fits on one line or the size reaches 8; a
        // text still too long at 8 is cut. Without metrics nothing can be measured and the size
        // stays as asked.
        while (metrics_ && size > 8 &&
               ui::layoutText(text, ui::FontSpec::system(size), width, 1, *metrics_).truncated)
            size -= 1;
        const ui::FontSpec font = ui::FontSpec::system(size);
        const double height = metrics_ ? std::max(20.0, std::ceil(metrics_->lineHeight(font))) : 20;
        return std::optional<ui::CellTextFrame>(
            ui::CellTextFrame{{x, y + 10 - height / 2, width, height}, font, std::nullopt, alignment, 1});
    };
    c.texts = {row.texts.title, row.texts.type, row.texts.reseller.value_or(u""), row.texts.dates};
    c.textFrames = {frame(c.texts[0], 15, 5, 20, ui::TextAlignment::left),
                    frame(c.texts[1], 27, 25, 14, ui::TextAlignment::left),
                    frame(c.texts[2], 27, 45, 14, ui::TextAlignment::left),
                    frame(c.texts[3], 27, 65, 14, ui::TextAlignment::right)};
    c.selectable = false;
    return c;
}

XoDropCalendar::XoDropCalendar(const platform::TimeZone& zone, std::shared_ptr<AgendaWeekSource> source,
                               std::function<void()> changed, std::function<void()> reload)
    : geometry_(zone),
      source_(std::move(source)),
      changed_(std::move(changed)),
      reload_(std::move(reload)),
      sourceList_(std::make_shared<PlannerSourceList>(this)),
      alive_(std::make_shared<XoDropCalendar*>(this)) {
    // The synchronisation announces its start and end from its own thread: the observers only post the reaction
    // to the main queue and never wait for it.
    auto& center = AppContext::current().notificationCenter();
    // Callbacks hold this weak handle and never the calendar itself. It fails in two ways that
    // both have to be tested: the handle is gone once the calendar is destroyed, and the pointer
    // inside is null once close() has run.
    std::weak_ptr<XoDropCalendar*> alive = alive_;
    const auto on = [&center, alive](const char16_t* name, SyncEdge edge) {
        return platform::ScopedObserver(
            center, center.addObserver(std::u16string(name), nullptr, [alive, edge](const platform::Notification&) {
                platform::MainQueue::async([alive, edge] {
                    if (const auto self = alive.lock(); self && *self)
                        (*self)->synchronisation(edge);
                });
            }));
    };
    syncStarted_ = on(u"kINICIO_SINCRONIZACION", SyncEdge::started);
    syncEnded_ = on(u"kFIN_SINCRONIZACION", SyncEdge::ended);
}

XoDropCalendar::~XoDropCalendar() {
    close();
}

// The observers go first so that no new reaction is posted, then the handle is emptied so that
// those already queued do nothing. The source list is detached last because a table may still hold
// it after the calendar is gone. The destructor calls this again after an explicit close, so each
// step must bear being repeated.
void XoDropCalendar::close() {
    syncStarted_.reset();
    syncEnded_.reset();
    *alive_ = nullptr;
    sourceList_->detach();
}

// shown_ is rebuilt before the callback, so a listener that redraws at once sees the new blocks.
// Taps and drags look at shown_ too, and without this call they would hit the old positions.
void XoDropCalendar::notify() {
    shown_ = foldCrowdedSlots(blocks_);
    if (changed_)
        changed_();
}

// Blocks wide enough pass through unchanged and in their order; the narrow ones follow, regrouped
// by slot. The input is not altered, so the planner can fold again from the full set after each
// change.
std::vector<AgendaBlock> foldCrowdedSlots(const std::vector<AgendaBlock>& blocks) {
    // The small tolerance keeps a block whose width equals the minimum, but came out a hair lower
    // by rounding, among the wide ones.
    constexpr double kNarrow = kMinBlockWidth - 1e-9;
    std::vector<AgendaBlock> out;
    std::vector<const AgendaBlock*> crowded;
    for (const auto& b : blocks)
        if (b.frame.width() < kNarrow)
            crowded.push_back(&b);
        else
            out.push_back(b);
    if (crowded.empty())
        return out;
    // Finds the day column from the left edge. The tolerance keeps an edge that rounding put just
    // below a column's start from falling into the day before.
    const auto columnOf = [](const AgendaBlock& b) {
        return static_cast<int>(std::floor((b.frame.x() - grid::kBlockInset) / grid::kColumnWidth + 1e-9));
    };
    // Column first and then top edge, so that the blocks of one slot are neighbours and a single
    // pass can find them.
    std::stable_sort(crowded.begin(), crowded.end(), [&](const AgendaBlock* a, const AgendaBlock* b) {
        const int ca = columnOf(*a), cb = columnOf(*b);
        return ca != cb ? ca < cb : a->frame.y() < b->frame.y();
    });
    // The width of each kept block in a folded slot; the count block takes what is left of the
    // column.
    const double share = (grid::kBlockWidth - kCountBlockWidth) / static_cast<double>(kFoldedShown);
    // A slot: the crowded blocks of one column whose times chain into each other.
    for (std::size_t first = 0; first < crowded.size();) {
        const int column = columnOf(*crowded[first]);
        double bottom = crowded[first]->frame.maxY();
        std::size_t end = first + 1;
        // The running bottom is the lowest edge so far, not that of the previous block. Blocks at
        // 0-60, 30-90 and 80-120 form one slot although the first and third do not touch, and a
        // short block inside a long one does not end the slot early. A block starting exactly at
        // the bottom opens a new slot.
        while (end < crowded.size() && columnOf(*crowded[end]) == column && crowded[end]->frame.y() < bottom) {
            bottom = std::max(bottom, crowded[end]->frame.maxY());
            ++end;
        }
        std::vector<const AgendaBlock*> slot(crowded.begin() + static_cast<std::ptrdiff_t>(first),
                                             crowded.begin() + static_cast<std::ptrdiff_t>(end));
        // Left to right keeps the order the blocks already had side by side, which also decides
        // which ones stay visible when the slot folds.
        std::stable_sort(slot.begin(), slot.end(), [](const AgendaBlock* a, const AgendaBlock* b) {
            return a->frame.x() != b->frame.x() ? a->frame.x() < b->frame.x() : a->frame.y() < b->frame.y();
        });
        const double left = column * grid::kColumnWidth + grid::kBlockInset;
        // Taken from `crowded`, which is still sorted by top edge; the first of `slot` is the
        // leftmost block and may start later.
        const double top = crowded[first]->frame.y();
        // A slot that holds one more than the kept blocks shows them all at a third of the column each.
        const bool folds = slot.size() > kFoldedShown + 1;
        // With two kept blocks, a slot of three shows all three at a third each, and a slot of
        // five shows two and "+3". The count is therefore at least 2, as a slot with one block too
        // many does not fold. A slot of one gets the full width.
        const std::size_t kept = folds ? kFoldedShown : slot.size();
        const double width = folds ? share : grid::kBlockWidth / static_cast<double>(kept);
        for (std::size_t i = 0; i < kept; ++i) {
            AgendaBlock b = *slot[i];
            // The left edge and the width change; top and height express the time and stay.
            b.frame = ui::Rect(std::trunc(left + static_cast<double>(i) * width), b.frame.y(), width, b.frame.height());
            out.push_back(std::move(b));
        }
        if (kept < slot.size()) {
            // Stands for the hidden blocks and has no activity id of its own. It spans the whole
            // slot from the first start to the last end, even where the hidden blocks are shorter.
            AgendaBlock count;
            count.caption = u"+" + platform::u16(std::to_string(slot.size() - kept).c_str());
            count.frame = ui::Rect(std::trunc(left + static_cast<double>(kept) * share), top,
                                   grid::kBlockWidth - static_cast<double>(kept) * share, bottom - top);
            count.colour = ui::Color::rgb(90, 90, 90);
            for (std::size_t i = kept; i < slot.size(); ++i) {
                // Both lists are filled in step: the same index in each means the same activity.
                count.foldedIds.push_back(slot[i]->activityId);
                count.foldedCaptions.push_back(slot[i]->caption);
            }
            out.push_back(std::move(count));
        }
        first = end;
    }
    return out;
}

// Takes over a whole week at once. monday_ has to change together with the blocks, because drops
// and searches work out their dates from it.
void XoDropCalendar::loadWeek(AgendaWeekSource::Week week, Date monday) {
    monday_ = monday;
    blocks_ = std::move(week.blocks);
    activities_ = std::move(week.activities);
    minutesByType_ = std::move(week.minutesByType);
    notify();
}

void XoDropCalendar::reloadSource() {
    readSource([](AgendaWeekSource& source) { return source.unplanned(); });
}

// `read` runs on a background thread and therefore gets the source as its argument; it must not
// touch the calendar. The task shares ownership of the source, so a read can finish after the
// calendar is gone. With no source the list is empty and known at once.
void XoDropCalendar::readSource(std::function<std::vector<SourceRow>(AgendaWeekSource&)> read) {
    if (!source_) {
        setSourceRows({});
        return;
    }
    // Tens of thousands of rows take a while to read: the list shows its loading row meanwhile, the window goes on.
    const std::uint64_t started = sourceReadStarted();
    // The task holds the counter as well, so it can be counted back without the calendar.
    ++*sourceReads_;
    std::weak_ptr<XoDropCalendar*> alive = alive_;
    platform::performInBackground(
        [alive, started, reads = sourceReads_, read = std::move(read), source = source_] {
            // A list that cannot be read shows empty, and the rep is told.
            auto rows = std::make_shared<std::vector<SourceRow>>(
                readOrSay(u"las actividades pendientes", [&] { return read(*source); }).value_or(std::vector<SourceRow>{}));
            // Counted back even when the agenda closed meanwhile: the read is over either way.
            platform::MainQueue::async([alive, started, reads, rows] {
                --*reads;
                if (const auto self = alive.lock(); self && *self)
                    (*self)->sourceRowsRead(started, std::move(*rows));
            });
        },
        "agenda-list");
}

// Empties the list and returns the number that belongs to this read. Whoever delivers rows has to
// hand the number back, which is how a late result is told from the current one.
std::uint64_t XoDropCalendar::sourceReadStarted() {
    sourceKnown_ = false;
    rows_.clear();
    plannedFromFirstRows_.clear();
    sourceList_->notifyChanged();
    notify();
    return ++sourceSets_;
}

void XoDropCalendar::sourceRowsRead(std::uint64_t read, std::vector<SourceRow> rows) {
    // Each new read and each direct setting of the rows raises sourceSets_. If a read got 5 and a
    // search then got 6, the rows that come with 5 are dropped, whichever read finishes first.
    if (read != sourceSets_)
        return;
    // The read may have looked at the store before these plannings were saved and would bring
    // their rows back. This has to happen before setSourceRows, which forgets the ids.
    if (!plannedFromFirstRows_.empty())
        std::erase_if(rows, [this](const SourceRow& r) { return plannedFromFirstRows_.count(r.activity.id) > 0; });
    setSourceRows(std::move(rows));
}

void XoDropCalendar::firstSourceRowsRead(std::uint64_t read, std::vector<SourceRow> rows) {
    // Only while the read is out and nothing was planned from the list yet.
    if (read != sourceSets_ || sourceKnown_ || !rows_.empty() || !plannedFromFirstRows_.empty())
        return;
    // sourceKnown_ stays false and sourceSets_ is not raised, so these rows are provisional and
    // the complete read still replaces them.
    rows_ = std::move(rows);
    sourceList_->notifyChanged();
    notify();
}

// Raising the number also invalidates a read that is still out, so its rows cannot overwrite
// these.
void XoDropCalendar::setSourceRows(std::vector<SourceRow> rows) {
    ++sourceSets_;
    sourceKnown_ = true;
    plannedFromFirstRows_.clear();
    rows_ = std::move(rows);
    sourceList_->notifyChanged();
    notify();
}

void XoDropCalendar::search(const SourceCriteria& criteria, Date now) {
    criteria_ = criteria;
    if (!source_)
        return;
    if (!criteria.anySet()) {
        reloadSource();
        return;
    }
    // The week shown: Monday to Sunday.
    const Date first = monday_, last = monday_ + 7 * 86400 - 1;
    // The criteria and dates are copied into the task, so moving to another week during the read
    // does not change what is searched. `last` is one second short of seven days after monday_,
    // which keeps the next Monday out.
    readSource(
        [criteria, now, first, last](AgendaWeekSource& source) { return source.search(criteria, now, first, last); });
}

std::optional<ui::Point> XoDropCalendar::gridPoint(ui::Point p) const {
    if (!viewport_.grid.contains(p))
        return std::nullopt;
    return toGrid(p);
}

// Does not check that the point lies on the grid; gridPoint does. With the grid's top at 100 and a
// scroll of 300, a finger at y = 150 is at 350 on the grid.
ui::Point XoDropCalendar::toGrid(ui::Point p) const {
    return {p.x - viewport_.grid.origin.x, p.y - viewport_.grid.origin.y + viewport_.gridScroll};
}

// The pointer goes into activities_ and holds until that vector next changes; copy what is needed.
const GridActivity* XoDropCalendar::activityFor(const std::u16string& id) const {
    for (const auto& a : activities_)
        if (a.id == id)
            return &a;
    return nullptr;
}

// Records the press and decides nothing yet: moveDrag turns it into a drag, endDrag into a tap.
// During a running drag the press is dropped and pressed_ stays empty, so its release cannot count
// as a tap.
void XoDropCalendar::beginDrag(ui::Point p) {
    pressed_.reset();
    if (drag_.inProgress())
        return;
    draggedSincePress_ = false;
    pressed_ = p;
}

std::optional<size_t> XoDropCalendar::sourceRowAt(ui::Point p) const {
    if (!viewport_.source.contains(p))
        return std::nullopt;
    const double y = p.y - viewport_.source.origin.y + viewport_.sourceScroll;
    // Rounds down rather than towards zero, so a position just above the first row, possible with
    // a negative scroll, gives -1 and is rejected instead of picking row 0.
    const auto row = static_cast<int64_t>(std::floor(y / PlannerSourceList::kRowHeight));
    if (row < 0 || static_cast<size_t>(row) >= rows_.size())
        return std::nullopt;
    return static_cast<size_t>(row);
}

// Tries to pick up what lies under the point, a list row or a block. dragged_ is set after drag_
// has accepted, so a refusal leaves no half-begun drag.
bool XoDropCalendar::start(ui::Point p) {
    if (viewport_.source.contains(p)) {
        const auto row = sourceRowAt(p);
        if (!row)
            return false;
        const SourceRow& r = rows_[*row];
        if (!drag_.beginFromList(static_cast<int64_t>(*row), r.activity.id))
            return false;
        dragged_ = r;
        return true;
    }
    const auto gp = gridPoint(p);
    if (!gp)
        return false;
    // The block on top: the last drawn under the point.
    const auto hit = std::find_if(shown_.rbegin(), shown_.rend(), [&](const AgendaBlock& b) {
        return b.frame.contains(*gp);
    });
    if (hit == shown_.rend() || !hit->draggable)
        return false;
    // Tested after draggable: a block that could not be moved anyway gives no warning.
    if (hit->locked) {
        draggedSincePress_ = true;  // a refused drag is still no swipe: the week behind the warning stays
        showAlert(kNotice,
                  u"La actividad está pendiente de una sincronización. No se pueden realizar modificaciones hasta "
                  u"que se haya sincronizado",
                  {kAccept});
        return false;
    }
    if (!drag_.beginFromBlock(hit->activityId))
        return false;
    // A block carries no dates, so they come from the activity of the same id. Just the
    // GridActivity part is copied and the rest keeps its defaults. The id is set afterwards so
    // that it is right even when no activity was found.
    SourceRow r;
    if (const auto* a = activityFor(hit->activityId))
        static_cast<GridActivity&>(r.activity) = *a;
    r.activity.id = hit->activityId;
    r.caption = hit->caption;
    r.colour = hit->colour;
    dragged_ = std::move(r);
    return true;
}

void XoDropCalendar::placeGhost(ui::Point p) {
    if (!dragged_)
        return;
    // The first call makes the ghost, with the height the activity's duration will have on the
    // grid; later calls move it and update its hour.
    if (!ghost_) {
        ghost_ = DraggedBlock{};
        ghost_->caption = dragged_->caption;
        ghost_->colour = dragged_->colour;
        ghost_->frame.size = {grid::kBlockWidth, geometry_.blockHeight(dragged_->activity, minutesByType_)};
    }
    ghost_->frame.origin = {p.x - PlannerDrop::kFingerOffsetX, p.y - PlannerDrop::kFingerOffsetY};
    // The frame is in the same coordinates as the finger, while the hour needs the scrolled grid
    // position.
    ghost_->hour = PlannerDrop::hourText(toGrid(p));
}

void XoDropCalendar::moveDrag(ui::Point p) {
    const auto phase = drag_.phase();
    if (phase == DragState::Phase::idle) {
        // The distance is measured in a straight line: 5 across and 6 down is about 7.8 and still
        // a tap, 6 and 6 is about 8.5 and a drag.
        if (!pressed_ || std::hypot(p.x - pressed_->x, p.y - pressed_->y) < kDragSlop)
            return;
        // The drag starts from where the finger went down, since by now it may be over a
        // neighbour. The press is cleared before start(), so a refused drag is not tried again,
        // with its warning, on each further move.
        const ui::Point origin = *pressed_;
        pressed_.reset();
        if (!start(origin))
            return;
        draggedSincePress_ = true;
    } else if (phase == DragState::Phase::dropping) {
        return;
    }
    placeGhost(p);
    notify();
}

void XoDropCalendar::endDrag(ui::Point p) {
    const auto pressed = pressed_;
    pressed_.reset();
    const auto phase = drag_.phase();
    // A refused drag has already cleared the press, so its release does not open the block as a
    // tap would.
    if (phase == DragState::Phase::idle && pressed && !draggedSincePress_) {
        tap(*pressed);
        return;
    }
    if (phase != DragState::Phase::fromList && phase != DragState::Phase::fromBlock)
        return;
    // Released off the grid, the drag ends without a drop point, nothing is asked and the ghost
    // leaves from the finger's position.
    const auto gp = gridPoint(p);
    if (!gp) {
        (void)drag_.end(std::nullopt);
        retireGhost(p);
        dragged_.reset();
        notify();
        return;
    }
    placeGhost(p);
    (void)drag_.end(PlannerGeometry::snappedDropPoint(PlannerDrop::dropPointFor(*gp)));
    notify();
    // The drop now waits for the user, and the calendar may be closed before the answer comes.
    // Button 1 is the second of the two, the accepting one.
    std::weak_ptr<XoDropCalendar*> alive = alive_;
    showAlert(kNotice, u"¿Está seguro de cambiar la planificación para la actividad?", {u"Cancelar", kAccept},
              [alive](int button) {
                  if (const auto self = alive.lock(); self && *self)
                      (*self)->confirmDrop(button == 1);
              });
}

void XoDropCalendar::tap(ui::Point p) {
    const auto gp = gridPoint(p);
    if (!gp)
        return;
    const auto hit = std::find_if(shown_.rbegin(), shown_.rend(), [&](const AgendaBlock& b) {
        return b.frame.contains(*gp);
    });
    // A locked block takes no tap either.
    if (hit == shown_.rend() || hit->locked)
        return;
    // A count block has no single activity to open, so the whole block goes to a callback of its
    // own.
    if (!hit->foldedIds.empty()) {
        if (countTapped_)
            countTapped_(*hit, p);
        return;
    }
    if (tapped_)
        tapped_(hit->activityId, p);
}

void XoDropCalendar::changeEnd(const std::u16string& activityId, Date newEnd, double height) {
    // The source needs the start along with the new end. It stays empty for an unknown id, and
    // then nothing is sent.
    std::optional<Date> start;
    for (auto& a : activities_)
        if (a.id == activityId) {
            start = geometry_.start(a);
            a.dateFin = planDay(newEnd);
            a.timeFin = newEnd;
            a.status = std::u16string(status::kPlanned);
        }
    // A height of zero or less leaves the block's frame as it is.
    for (auto& b : blocks_)
        if (b.activityId == activityId && height > 0)
            b.frame.size.height = height;
    notify();
    if (source_ && start)
        source_->plan(activityId, *start, newEnd, answer([](XoDropCalendar& self, const PlanningOutcome& o) {
                          if (o.kind == PlanningOutcome::Kind::refused)
                              showCreationPending();
                          if (o.kind != PlanningOutcome::Kind::saved)
                              self.reloadAll();
                      }));
}

void XoDropCalendar::confirmDrop(bool accepted) {
    // Read before confirm() or cancel() below, which end the drag that holds these values. If
    // drag_ accepts neither, no drop was waiting and nothing changes.
    const auto point = drag_.dropPoint();
    const bool fromList = drag_.fromList();
    const int64_t row = drag_.sourceRow();
    if (!(accepted ? drag_.confirm() : drag_.cancel()))
        return;
    std::optional<ui::Point> landing;
    if (accepted && point && dragged_) {
        const std::u16string id = dragged_->activity.id;
        drop(*point, fromList, row);
        // Looked up after drop(), which gives the block its final frame. The landing point is its
        // centre turned back from grid to finger coordinates, the reverse of toGrid. When
        // cancelled it stays empty and the ghost leaves from where it is.
        const auto block =
            std::find_if(blocks_.begin(), blocks_.end(), [&](const AgendaBlock& b) { return b.activityId == id; });
        if (block != blocks_.end())
            landing = ui::Point{viewport_.grid.x() + block->frame.midX(),
                                viewport_.grid.y() + block->frame.midY() - viewport_.gridScroll};
    }
    retireGhost(landing);
    dragged_.reset();
    notify();
}

void XoDropCalendar::retireGhost(std::optional<ui::Point> centre) {
    // Without a ghost the last exit and its count stay untouched.
    if (ghost_) {
        ghostExit_ = GhostExit{*ghost_, centre.value_or(ui::Point{ghost_->frame.midX(), ghost_->frame.midY()})};
        ++ghostExits_;
    }
    ghost_.reset();
}

// Needs dragged_ to be set, which confirmDrop checks. The order is activity, block, layout, list
// row and, last, the save, because the source may answer before plan() returns and a failed answer
// reloads everything.
void XoDropCalendar::drop(ui::Point snapped, bool fromList, int64_t row) {
    PlannedActivity a = dragged_->activity;
    const DropPlan plan = PlannerDrop(geometry_).plan(a, snapped, monday_, minutesByType_);
    if (plan.outsideAllowedRange)
        showAlert(kNotice, u"Se ha planificado una actividad fuera del rango de fechas establecido", {kAccept});

    // As the package keeps them: the planned day (its midnight in GMT) apart from the time.
    a.dateIni = planDay(plan.start);
    a.timeIni = plan.start;
    a.dateFin = planDay(plan.end);
    a.timeFin = plan.end;
    a.status = std::u16string(status::kPlanned);
    // An activity from the list has no entry yet and is added; one moved on the grid is replaced
    // in place, so it is not laid out twice.
    const auto known = std::find_if(activities_.begin(), activities_.end(),
                                    [&](const GridActivity& g) { return g.id == a.id; });
    if (known != activities_.end())
        *known = a;
    else
        activities_.push_back(a);

    auto block = std::find_if(blocks_.begin(), blocks_.end(),
                              [&](const AgendaBlock& b) { return b.activityId == a.id; });
    if (block == blocks_.end()) {
        blocks_.push_back(AgendaBlock{a.id, dragged_->caption, {}, dragged_->colour, true});
        block = blocks_.end() - 1;
    }
    block->draggable = true;
    // The layout works on a copy, so activities_ is unaffected by it.
    std::vector<GridActivity> layout = activities_;
    const auto records = geometry_.layout(layout);
    // Refits the blocks around the dropped one first. Its own frame is set afterwards from the
    // plan; the other way round, relayout would overwrite it.
    relayout(records, a.id);
    block->frame = PlannerDrop::frameFor(plan, a.id, records);

    // The row number dates from the start of the drag, and a read may have replaced the list while
    // the question was open. The row goes only if it still holds this activity.
    if (fromList && row >= 0 && static_cast<size_t>(row) < rows_.size() && rows_[static_cast<size_t>(row)].activity.id == a.id) {
        // The complete read is still out and may contain this row; remembering the id lets
        // sourceRowsRead leave it out.
        if (!sourceKnown_)
            plannedFromFirstRows_.insert(a.id);
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
        sourceList_->notifyChanged();
    }
    if (source_)
        source_->plan(a.id, plan.start, plan.end, answer([](XoDropCalendar& self, const PlanningOutcome& o) {
                          if (o.kind == PlanningOutcome::Kind::refused)
                              showCreationPending();
                          // What the grid shows is only kept when it was saved.
                          if (o.kind != PlanningOutcome::Kind::saved)
                              self.reloadAll();
                      }));
}

Date XoDropCalendar::planDay(Date at) const {
    // Uses the day as seen in the grid's time zone: at two hours ahead of GMT, 00:30 on the 5th is
    // still the 4th in GMT, but the result is midnight GMT of the 5th. If the calendar gives no
    // day, the time itself is returned.
    return platform::Calendar(geometry_.zone()).dayInGmt(at).value_or(at);
}

// Gives each block the frame that follows from the new widths. Blocks without an activity or a
// computable frame keep theirs. refitted_ names the others that really changed; the dropped block
// is left out because it moved by the user's hand.
void XoDropCalendar::relayout(const std::vector<WidthRecord>& records, const std::u16string& dropped) {
    refitted_.clear();
    const WidthLookup lookup(records);
    // The pointers refer into activities_, which must not change during this call. For a repeated
    // id the first entry counts.
    std::map<std::u16string, const GridActivity*> byId;
    for (const auto& a : activities_)
        byId.try_emplace(a.id, &a);
    for (auto& b : blocks_)
        if (const auto it = byId.find(b.activityId); it != byId.end())
            if (const auto frame = geometry_.blockFrame(*it->second, lookup, minutesByType_)) {
                if (b.activityId != dropped && !(*frame == b.frame))
                    refitted_.push_back(b.activityId);
                b.frame = *frame;
            }
    ++refits_;
}

// A drop from the list changed both the grid and the list, so undoing it means reading both again.
void XoDropCalendar::reloadAll() {
    if (reload_)
        reload_();
    reloadSource();
}

// Wraps a follow-up so that it does nothing once the calendar is closed. It does not switch
// threads: `then` runs on whichever thread the source answers from.
PlanningDone XoDropCalendar::answer(std::function<void(XoDropCalendar&, const PlanningOutcome&)> then) {
    std::weak_ptr<XoDropCalendar*> alive = alive_;
    return [alive, then = std::move(then)](PlanningOutcome outcome) {
        if (const auto self = alive.lock(); self && *self)
            then(**self, outcome);
    };
}

void XoDropCalendar::synchronisation(SyncEdge edge) {
    if (!source_)
        return;
    // Done before the counters are read below, so that the read does not rest on what the source
    // kept from before the synchronisation.
    if (edge == SyncEdge::ended)
        source_->forgetKept();
    std::vector<std::u16string> ids;
    for (const auto& b : blocks_)
        if (b.draggable || b.locked)
            ids.push_back(b.activityId);
    // Still counted as a reaction, although there is no lock to work out.
    if (ids.empty()) {
        ++lockReactions_;
        return;
    }
    std::weak_ptr<XoDropCalendar*> alive = alive_;
    platform::performInBackground(
        [alive, edge, ids = std::move(ids), source = source_] {
            std::map<std::u16string, int64_t> counters;
            try {
                counters = source->replayPending(ids);
            } catch (...) {
                // Unread counters change no lock.
                counters.clear();
            }
            platform::MainQueue::async([alive, edge, counters = std::move(counters)] {
                const auto self = alive.lock();
                if (!self || !*self)
                    return;
                ++(*self)->lockReactions_;
                bool changed = false;
                // Goes over the blocks present now, not those of the start. If another week was
                // loaded meanwhile, its blocks have no counter unless their id was asked for, and
                // they keep their lock.
                for (auto& b : (*self)->blocks_) {
                    const auto found = counters.find(b.activityId);
                    if (found == counters.end())
                        continue;
                    const bool locked = lockedAfter(edge, b.locked, found->second);
                    changed = changed || locked != b.locked;
                    b.locked = locked;
                }
                // A synchronisation that changes no lock causes no redraw.
                if (changed)
                    (*self)->notify();
            });
        },
        "agenda-locks");
}

// Unlike a drop, this waits for the answer before touching the grid, so a refusal or failure needs
// a message but no reload.
void XoDropCalendar::unplan(const std::u16string& activityId) {
    if (!source_ || activityId.empty())
        return;
    source_->unplan(activityId, answer([activityId](XoDropCalendar& self, const PlanningOutcome& o) {
                        if (o.kind == PlanningOutcome::Kind::refused) {
                            showCreationPending();
                            return;
                        }
                        if (o.kind == PlanningOutcome::Kind::failed) {
                            showAlert(u"Error", u"Se ha producido un error al realizar la operación", {kAccept});
                            return;
                        }
                        // The block goes; the activity stays among the layout's entries with its new status.
                        std::erase_if(self.blocks_,
                                      [&](const AgendaBlock& b) { return b.activityId == activityId; });
                        for (auto& a : self.activities_)
                            if (a.id == activityId) {
                                // The status comes from the source's answer. All four dates are
                                // cleared, so the entry no longer has a place in the week.
                                a.status = o.newStatus;
                                a.dateIni = a.dateFin = a.timeIni = a.timeFin = std::nullopt;
                            }
                        // The activity is unplanned again, and reading the list anew is what
                        // brings it back there.
                        self.reloadSource();
                        self.notify();
                    }));
}

}  // namespace app
