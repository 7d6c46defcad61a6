// XoDropCalendar: the planner inside the week agenda. On the left the list of unplanned activities, on the right
// the week grid with a block per planned or closed activity. A row dragged onto the grid plans its activity, a
// block dragged to another slot plans it again; each drop asks for confirmation first. Planning and unplanning are
// handed to the week source, which records them on a background thread and answers on the main queue; they are
// never submitted here.
//
// Points: the drag intents come in the agenda view's coordinates. The view tells the planner where its list and
// grid are and how far each is scrolled (setViewport), so that a point becomes a list row or a grid point.
//
// Threads: main thread only; the list's rows are read on background threads, which answer on the main queue.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/activity/AgendaReactions.h"
#include "app/activity/PlannerDrop.h"
#include "app/activity/PlannerGeometry.h"
#include "app/activity/SourceListFilter.h"
#include "app/activity/XoAccionesActividad.h"
#include "app/activity/XoPopOverPendientes.h"
#include "platform/core/Date.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/time/TimeZone.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Table.h"

namespace app {

// A block the grid draws.
struct AgendaBlock {
    std::u16string activityId;
    std::u16string caption;
    ui::Rect frame;
    ui::Color colour;
    bool draggable = false;
    // A submitted change of the activity awaits the server: the block shows the lock and cannot be dragged.
    bool locked = false;
    // A crowded slot's count block ("+N"): the activities it stands for, whose blocks are not drawn, and their
    // captions. A tap on it lists them.
    std::vector<std::u16string> foldedIds{};
    std::vector<std::u16string> foldedCaptions{};
};

// The blocks as the grid draws them: in a slot whose overlapping blocks would each be narrower than
// kMinBlockWidth, the first kFoldedShown by position share the column side by side and one count block at the
// slot's right, kCountBlockWidth wide, stands for the rest. Other blocks stay as they are.
inline constexpr double kMinBlockWidth = 45;    // three to a column, as the A/B/C overlap; narrower names do not read
inline constexpr std::size_t kFoldedShown = 2;  // each 47 points wide beside the count
inline constexpr double kCountBlockWidth = 42;  // "+45954" on one line
std::vector<AgendaBlock> foldCrowdedSlots(const std::vector<AgendaBlock>& blocks);

// An unplanned activity of the list.
struct SourceRow {
    PlannedActivity activity;
    std::u16string caption;  // what its block will read
    std::u16string bpNumber;
    SourceRowTexts texts;
    ui::Color colour;
};

// How a recorded planning or unplanning ended.
struct PlanningOutcome {
    enum class Kind { saved, refused, failed };
    Kind kind = Kind::saved;
    std::u16string newStatus;
};
using PlanningDone = std::function<void(PlanningOutcome)>;

// The activities of a week, as blocks and accompaniment days, the unplanned activities, and the recording of
// plannings; the agenda asks it for each week it builds.
class AgendaWeekSource {
  public:
    virtual ~AgendaWeekSource() = default;
    struct Week {
        std::vector<AgendaBlock> blocks;
        std::vector<std::u16string> diasAcompa;  // Monday first; "X" marks an accompaniment
        // The activities the overlap layout counts (blocks are laid out again from them after a drop); a week
        // without them keeps its blocks' frames.
        std::vector<GridActivity> activities;
        std::map<std::u16string, int64_t> minutesByType;
    };
    // The reads below raise what the package raises when it cannot be read; the agenda tells the rep.
    // The week's blocks, laid out. Called on a background thread (the agenda's overlay shows meanwhile).
    virtual Week week(platform::Date first, platform::Date last) = 0;
    // What the source keeps from week to week for the next weeks it reads (their partners' names) is read anew
    // from the next week on: the agenda opens, a synchronisation ended or an activity was created.
    virtual void forgetKept() {}
    // The unplanned activities, in the list's order.
    virtual std::vector<SourceRow> unplanned() { return {}; }
    // The first `count` of them, read ahead of the whole list so that its first screenful shows early. The default
    // reads none ahead: the list shows when the whole of it is read.
    virtual std::vector<SourceRow> firstUnplanned(std::size_t count);
    // Records the planning (or the unplanning) of an activity; `done` runs on the main queue with the outcome.
    // The default records nothing and answers at once.
    virtual void plan(const std::u16string& activityId, platform::Date start, platform::Date end, PlanningDone done);
    virtual void unplan(const std::u16string& activityId, PlanningDone done);
    // The replay-pending counters of the open activities among `ids` (an id not found has none). Called on a
    // background thread.
    virtual std::map<std::u16string, int64_t> replayPending(const std::vector<std::u16string>& ids);
    // What the actions popover shows of an activity of the grid; nothing when it is not there.
    virtual std::optional<PopoverActivity> popoverActivity(const std::u16string& activityId);
    // The address of a partner: its point of sale, else its distributor; nothing when neither is on the device.
    virtual std::optional<PartnerAddress> partnerAddress(const std::u16string& bpNumber);
    // The unplanned activities that meet the filters' criteria (SourceListFilter), in the list's order; `now` and
    // the shown week serve the date criterion. The default filters nothing.
    virtual std::vector<SourceRow> search(const SourceCriteria& criteria, platform::Date now, platform::Date weekFirst,
                                          platform::Date weekLast);
    // Whether the detail of a point of sale (`pointOfSale`) or of a distributor is on the device.
    virtual bool partnerOnDevice(const std::u16string& bpNumber, bool pointOfSale);
    // The name of a point of sale on the device.
    virtual std::optional<std::u16string> pointOfSaleName(const std::u16string& bpNumber);
};

// Where the planner's list and grid are in the agenda's view, and how far each is scrolled.
struct PlannerViewport {
    ui::Rect source;
    double sourceScroll = 0;
    ui::Rect grid;
    double gridScroll = 0;
};

// The floating block under the finger while a drag lasts.
struct DraggedBlock {
    ui::Rect frame;  // agenda view coordinates
    std::u16string caption;
    ui::Color colour;
    std::u16string hour;  // the time bubble: "09:05", or empty left of the hours
};

// The floating block as it goes when a drag ends: it fades out while its centre moves to `centre` (agenda view
// coordinates): where the dropped block lands, or where the finger left it.
struct GhostExit {
    static constexpr double kSeconds = 0.5;
    DraggedBlock ghost;
    ui::Point centre;
};

class XoDropCalendar;

// The list of unplanned activities as a table (one row of 90 points per activity).
class PlannerSourceList : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"XoDropSourceList";
    static constexpr double kRowHeight = 90;
    // The one row while the list's rows are being read.
    static constexpr char16_t kLoadingText[] = u"Cargando ...";

    // The rows' width beside the list's scroll bar: the texts' lines end inside it.
    static constexpr double kRowWidth = 208;

    explicit PlannerSourceList(XoDropCalendar* planner) : planner_(planner) {}
    // The platform's text measures, with which a title too long for its line gets a smaller font (none: not).
    void setTextMetrics(const ui::TextMetrics* metrics) { metrics_ = metrics; }
    std::u16string className() const override { return kClassName; }
    std::u16string title() const override { return u"Actividades"; }
    const ui::TableSource* tableSource() const override { return this; }

    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath) const override { return kRowHeight; }

    void detach() { planner_ = nullptr; }

  private:
    XoDropCalendar* planner_;
    const ui::TextMetrics* metrics_ = nullptr;
};

class XoDropCalendar {
  public:
    // `changed` runs after every change the grid or the ghost shows; `reload` asks the agenda to build its week
    // again (a planning that was not saved).
    XoDropCalendar(const platform::TimeZone& zone, std::shared_ptr<AgendaWeekSource> source,
                   std::function<void()> changed, std::function<void()> reload);
    ~XoDropCalendar();
    XoDropCalendar(const XoDropCalendar&) = delete;
    XoDropCalendar& operator=(const XoDropCalendar&) = delete;

    // A week built: its blocks and the activities of its layout; `monday` is the grid's column 0.
    void loadWeek(AgendaWeekSource::Week week, platform::Date monday);
    // Reads the unplanned activities again, on a background thread (the list shows its loading row meanwhile).
    void reloadSource();
    // The list's rows read elsewhere (the agenda's opening reads them on its background thread): until they come
    // the list shows its loading row. Returns the read's number for sourceRowsRead.
    std::uint64_t sourceReadStarted();
    // The rows of that read; a list set since (a search, a reload) keeps its own rows.
    void sourceRowsRead(std::uint64_t read, std::vector<SourceRow> rows);
    // The first rows of that read, shown while the rest is read: the whole list (sourceRowsRead) then takes their
    // place, less the rows planned from the list meanwhile.
    void firstSourceRowsRead(std::uint64_t read, std::vector<SourceRow> rows);
    // Whether the list's rows are known: false until they are first read and while the read last started is out.
    bool sourceKnown() const { return sourceKnown_; }
    // Whether the list shows rows: all of them once known, its first ones while the rest is read.
    bool sourceShown() const { return sourceKnown_ || !rows_.empty(); }
    // The list by the filters' criteria (all unplanned activities when none is set), read on a background thread
    // like reloadSource; the criteria are kept for the next opening of the filters.
    void search(const SourceCriteria& criteria, platform::Date now);
    // Whether a read of the list's rows that this planner started is still out.
    bool readingSource() const { return *sourceReads_ > 0; }
    const SourceCriteria& criteria() const { return criteria_; }
    // Stops answering: the recordings still under way change nothing once the agenda is closed.
    void close();

    // The blocks as drawn (foldCrowdedSlots of the week's blocks).
    const std::vector<AgendaBlock>& blocks() const { return shown_; }
    const std::vector<SourceRow>& sourceRows() const { return rows_; }
    const std::shared_ptr<PlannerSourceList>& sourceList() const { return sourceList_; }
    const DragState& drag() const { return drag_; }
    const std::optional<DraggedBlock>& ghost() const { return ghost_; }
    // How the last floating block went, and how many have gone (each one the view animates).
    const std::optional<GhostExit>& ghostExit() const { return ghostExit_; }
    int ghostExits() const { return ghostExits_; }
    // The blocks that the last drop moved or narrowed (the dropped one aside), and how many drops laid the blocks
    // out anew: the grid fades those blocks out and back in (eased out, over kRefitFadeSeconds).
    const std::vector<std::u16string>& refitted() const { return refitted_; }
    int refits() const { return refits_; }
    static constexpr double kRefitFadeSeconds = 0.5;
    // The row of the list under a point of the agenda's view.
    std::optional<size_t> sourceRowAt(ui::Point p) const;
    // Whether the current press became a drag (so it is no swipe).
    bool dragging() const { return drag_.inProgress() || draggedSincePress_; }

    void setViewport(const PlannerViewport& viewport) { viewport_ = viewport; }
    const PlannerViewport& viewport() const { return viewport_; }

    // The drag, in the agenda view's coordinates.
    void beginDrag(ui::Point p);
    void moveDrag(ui::Point p);
    void endDrag(ui::Point p);

    // A synchronisation started or ended: the blocks whose change waits for replay are read on a background
    // thread and locked or unlocked (AgendaReactions). The agenda's observers call it on the main queue.
    void synchronisation(SyncEdge edge);
    // How many of those reactions have been applied.
    int lockReactions() const { return lockReactions_; }

    // A block tapped (a press on it that did not drag): its activity and the point in the agenda's view.
    void setTapHandler(std::function<void(const std::u16string&, ui::Point)> handler) { tapped_ = std::move(handler); }
    // A crowded slot's count block tapped: the block and the point in the agenda's view.
    void setCountTapHandler(std::function<void(const AgendaBlock&, ui::Point)> handler) {
        countTapped_ = std::move(handler);
    }
    // A new end of a planned activity (the popover's duration picker): the block takes the height, the planning
    // is recorded.
    void changeEnd(const std::u16string& activityId, platform::Date newEnd, double height);

    // Takes the activity's planning away (the popover's "Cancelar Planificación" / "Eliminar Actividad").
    void unplan(const std::u16string& activityId);

  private:
    void notify();
    std::optional<ui::Point> gridPoint(ui::Point p) const;
    ui::Point toGrid(ui::Point p) const;
    bool start(ui::Point p);
    void tap(ui::Point p);
    void placeGhost(ui::Point p);
    // Takes the floating block away, fading towards `centre` (its own centre when none is given).
    void retireGhost(std::optional<ui::Point> centre);
    void confirmDrop(bool accepted);
    void drop(ui::Point snapped, bool fromList, int64_t row);
    void relayout(const std::vector<WidthRecord>& records, const std::u16string& dropped);
    platform::Date planDay(platform::Date at) const;
    void reloadAll();
    void setSourceRows(std::vector<SourceRow> rows);
    // Starts a read of the list's rows on a background thread; its rows replace the list's unless another read
    // or rows set came since.
    void readSource(std::function<std::vector<SourceRow>(AgendaWeekSource&)> read);
    PlanningDone answer(std::function<void(XoDropCalendar&, const PlanningOutcome&)> then);
    const GridActivity* activityFor(const std::u16string& id) const;

    PlannerGeometry geometry_;
    std::shared_ptr<AgendaWeekSource> source_;
    std::function<void()> changed_;
    std::function<void()> reload_;
    std::function<void(const std::u16string&, ui::Point)> tapped_;
    std::function<void(const AgendaBlock&, ui::Point)> countTapped_;
    std::shared_ptr<PlannerSourceList> sourceList_;
    // Cleared on close so that answers arriving later do nothing.
    std::shared_ptr<XoDropCalendar*> alive_;

    platform::Date monday_;
    std::vector<AgendaBlock> blocks_;
    std::vector<AgendaBlock> shown_;  // foldCrowdedSlots(blocks_), as of the last notify()
    std::vector<std::u16string> refitted_;
    int refits_ = 0;
    std::vector<GridActivity> activities_;
    std::map<std::u16string, int64_t> minutesByType_;
    std::vector<SourceRow> rows_;
    bool sourceKnown_ = false;
    // The rows planned from the list while only its first rows were shown: the whole list, read before, leaves them.
    std::set<std::u16string> plannedFromFirstRows_;
    std::uint64_t sourceSets_ = 0;  // reads started and rows set, so that a read overtaken is dropped
    // readSource's reads still out; shared with them, so that one ending after the close still counts back.
    std::shared_ptr<int> sourceReads_ = std::make_shared<int>(0);
    SourceCriteria criteria_;

    PlannerViewport viewport_;
    DragState drag_;
    bool draggedSincePress_ = false;
    std::optional<ui::Point> pressed_;  // a press that has not moved far enough to be a drag
    std::optional<DraggedBlock> ghost_;
    std::optional<GhostExit> ghostExit_;
    int ghostExits_ = 0;
    std::optional<SourceRow> dragged_;

    platform::ScopedObserver syncStarted_, syncEnded_;
    int lockReactions_ = 0;  // what is being dragged, as a row (a block's activity included)
};

}  // namespace app
