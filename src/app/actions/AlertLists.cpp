/*
 * Builds the rows, headers and taps of the alert lists shown for one point of sale, for one set of
 * alerts, and for a partner's history by month. The base class holds the alerts and turns each
 * into a cell through the subclass's row(), so the subclasses differ mainly in the facts they read
 * and when they read them. A tap reads the alert again and presents its detail, which gets the
 * list as its delegate; updateForFinalize then drops closed alerts, redraws and calls
 * afterRefresh. The expandable list reads its facts in the background and merges them on the main
 * queue, while the other two read in their constructors.
 */
#include "app/actions/AlertLists.h"

#include <algorithm>
#include <utility>

#include "app/actions/AlertLooks.h"
#include "app/actions/AlertTexts.h"
#include "app/actions/MainTableViewController.h"
#include "app/pdv/PdvDetailServices.h"
#include "app/pdv/PdvSectionNavigation.h"
#include "app/shell/AppContext.h"
#include "app/shell/Drawing.h"
#include "app/shell/ScreenRead.h"
#include "app/shell/SmallViews.h"
#include "app/shell/XoColorSelector.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/core/Format.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace t = alert_texts;

namespace {

constexpr int kSubtitleStyle = 3;
constexpr double kListWidth = 700;  // the lists' and the history's width on the sheet

// The frame depends on the width of the view: listCell passes kListWidth, and 700 is over 320, so
// its rows get the wide frame.
ui::Rect priorityLabelFrame(double viewWidth) {
    return viewWidth > 320 ? AlertListBase::kWideLabelFrame : AlertListBase::kNarrowLabelFrame;
}

// A list row: the main and detail texts on the left, the priority text on the right, the mark or "Tiene plan".
ui::CellModel listCell(const AlertListRow& r, ui::Rect markFrame) {
    // The texts go in twice: as plain strings in the model and as drawing commands placed by hand.
    // The priority label and the mark exist in the drawing alone, so a change of wording has to
    // reach both places.
    ui::CellModel c;
    c.style = kSubtitleStyle;
    c.height = AlertListBase::kRowHeight;
    c.texts = {r.text, r.detail};
    c.textColor = XoColorSelector::colorForText();
    c.font = XoColorSelector::fontForTextWithSize(18);
    c.selectable = false;
    ui::DisplayList d;
    d.text({15, 6, 420, 26}, r.text, XoColorSelector::fontForTextWithSize(18), XoColorSelector::colorForText());
    d.text({15, 32, 420, 22}, r.detail, ui::FontSpec::system(14), ui::Color::grey(0.4));
    if (!r.priorityLabel.empty())
        d.text(priorityLabelFrame(kListWidth), r.priorityLabel, ui::FontSpec::system(17), ui::Color::black(),
               ui::TextAlignment::right);
    // The plan text wins over the mark, and a row with neither leaves the right side without them.
    // An absent mark therefore differs from a clear one, which is still drawn, though invisibly.
    if (r.tienePlan) {
        d.text(AlertListBase::kPlanFrame, t::kTienePlan, ui::FontSpec::system(18), ui::Color::grey(0.4),
               ui::TextAlignment::right);
    } else if (r.mark) {
        d.fill(createRoundedRectPath(markFrame, 5), *r.mark);
    }
    c.drawing = std::move(d);
    return c;
}

// One centred text in place of the rows: an empty list, or one still being read.
ui::CellModel messageCell(const std::u16string& text) {
    ui::CellModel c;
    c.height = AlertListBase::kRowHeight;
    c.texts = {text};
    c.selectable = false;
    ui::DisplayList d;
    d.text({0, 0, kListWidth, AlertListBase::kRowHeight}, text, XoColorSelector::fontForTextWithSize(18),
           XoColorSelector::colorForText(), ui::TextAlignment::center);
    c.drawing = std::move(d);
    return c;
}

ui::HeaderModel flatHeaderOf(const std::u16string& title, double height) {
    CustomFlatHeader h({0, 0, kListWidth, height});
    h.setTitle(title);
    return {title, height, h.draw()};
}

// Reads the alert by its id instead of showing the row in hand, which may be out of date. The
// delegate is weak, so an open detail does not keep its list alive.
void presentDetail(const AlertRow& a, const std::shared_ptr<AlertData>& data,
                   std::weak_ptr<XoAlertDetailProtocol> delegate, bool hideButton) {
    auto detail = XoAlertDetail::readActive(a.alertId, data);
    if (!detail)
        return;  // the list stays, and the rep is told
    detail->setDelegate(std::move(delegate));
    detail->setHideButton(hideButton);
    if (auto* nav = AppContext::current().navigator)
        nav->present(detail, XoAlertDetail::presentation());
}

}  // namespace

// AlertListBase ------------------------------------------------------------------------------------------------------

AlertListBase::AlertListBase(std::vector<AlertRow> alerts, std::shared_ptr<AlertData> data)
    : alerts_(std::move(alerts)), data_(std::move(data)) {}

// An empty list still reports one row, which cell() fills with the "no alerts" message. The two
// have to agree: 0 alerts give 1 row, 5 alerts give 5.
int AlertListBase::numberOfRows(int) const {
    return alerts_.empty() ? 1 : static_cast<int>(alerts_.size());
}

ui::CellModel AlertListBase::cell(ui::IndexPath path) const {
    if (alerts_.empty())
        return messageCell(t::kNoExistenAlertas);
    // The range is checked on the signed value, since a negative row cast to size_t would become a
    // huge index.
    if (path.row < 0 || path.row >= static_cast<int>(alerts_.size()))
        return {};
    return listCell(row(alerts_[static_cast<size_t>(path.row)]), kMarkFrame);
}

void AlertListBase::tapRow(ui::IndexPath path) {
    if (path.row < 0 || path.row >= static_cast<int>(alerts_.size()))
        return;  // the placeholder row of an empty list
    // The cast gives null for a subclass that does not implement the detail's protocol, and the
    // detail then opens with no delegate.
    presentDetail(alerts_[static_cast<size_t>(path.row)], data_,
                  std::dynamic_pointer_cast<XoAlertDetailProtocol>(shared_from_this()), false);
}

void AlertListBase::cleanArrayFromClosed() {
    // Alerts that cannot be read again leave the list as it was, and the rep is told.
    std::vector<AlertRow> kept;
    // The new rows are gathered in `kept` and take the place of alerts_ after the whole pass has
    // succeeded, so a failure halfway cannot leave a shortened list.
    if (!readOrSay(u"las alertas", [&] {
            for (const auto& a : alerts_) {
                // An alert that is no longer found is judged by the row in hand, so it stays
                // unless that row was already closed. With three alerts of which the second now
                // reads as closed, the first and third are kept, in order and with fresh data.
                const auto fresh = data_->byId(a.alertId);
                const AlertRow& current = fresh ? *fresh : a;
                if (!alerts::isClosed(current))
                    kept.push_back(current);
            }
        }))
        return;
    alerts_ = std::move(kept);
}

// The rows are cleaned before the redraw and before afterRefresh, so whoever is told next finds
// the list up to date. Both steps also run when the read failed, with the old rows.
void AlertListBase::updateForFinalize() {
    cleanArrayFromClosed();
    notifyChanged();
    afterRefresh();
}

// The title names what a tap will bring, not what is showing. Without a partner it is empty, and
// tapHistoryItem does nothing.
std::u16string AlertListBase::historyItemTitle() const {
    if (!historyPartner())
        return {};
    return historyShown_ ? t::kMostrarAlertas : t::kHistorial;
}

void AlertListBase::tapHistoryItem() {
    const auto partner = historyPartner();
    if (!partner)
        return;
    // The history is read anew at each opening, so it reflects alerts changed since the last one.
    // Going back to the list needs no read and cannot fail.
    if (!historyShown_) {
        // A history that cannot be read leaves the list shown, and the rep is told.
        auto history = readOrSay(u"el historial de alertas de " + *partner,
                                 [&] { return std::make_shared<XoAlertHistory>(*partner, data_); });
        if (!history)
            return;
        history_ = std::move(*history);
    }
    historyShown_ = !historyShown_;
    notifyChanged();
}

// XoAlertList --------------------------------------------------------------------------------------------------------

namespace {

// Closed alerts are dropped here, whereas XoAlertHistory uses the same byPartner rows unfiltered.
std::vector<AlertRow> openAlertsOf(AlertData& data, const std::u16string& bp) {
    auto rows = data.byPartner(bp);
    std::erase_if(rows, [](const AlertRow& a) { return alerts::isClosed(a); });
    return rows;
}

}  // namespace

XoAlertList::XoAlertList(std::u16string pdvKey, std::shared_ptr<AlertData> data)
    : AlertListBase({}, data), pdvKey_(std::move(pdvKey)) {
    // A list that cannot be read opens empty, and the rep is told once.
    if (auto read = load_.read(u"las alertas de " + pdvKey_, [&] { return openAlertsOf(*data_, pdvKey_); }))
        alerts_ = std::move(*read);
}

void XoAlertList::viewWillAppear() {
    // After a failed load the name is not read at all, so the same trouble is not reported twice.
    // The read gives an optional inside an optional, and value_or flattens "failed" and "not
    // found" into one empty result; the title then stays as it was.
    const auto pdv = load_.failed() ? std::nullopt
                                    : load_.read(u"el punto de venta " + pdvKey_, [&] { return data_->pointOfSale(pdvKey_); })
                                          .value_or(std::nullopt);
    if (pdv && pdv->name)
        title_ = platform::format(t::kAlertasPara, *pdv->name);
    notifyChanged();
}

std::optional<ui::HeaderModel> XoAlertList::header(int) const {
    return flatHeaderOf(t::kAlertasActivas, 50);
}

AlertListRow XoAlertList::row(const AlertRow& a) const {
    AlertListRow r;
    r.text = alerts::categoryText(*data_, a).value_or(u"");
    r.priorityLabel = alerts::listPriorityText(a.priority);
    r.detail = alerts::expiryText(a);
    // The results are looked up for expiry alerts alone, as the && stops early for the others. An
    // expiry alert without a live result gets no mark; every other row gets its priority's colour,
    // or a clear one if it has none.
    const bool unanswered = alerts::isExpiry(a) && alerts::liveResults(*data_, a.alertId).empty();
    if (!unanswered)
        r.mark = alerts::priorityColor(a.priority).value_or(ui::Color::clear());
    return r;
}

// XoAlertExpandList --------------------------------------------------------------------------------------------------

XoAlertExpandList::XoAlertExpandList(std::vector<AlertRow> alerts, std::shared_ptr<AlertData> data)
    : AlertListBase(std::move(alerts), std::move(data)), loading_(!alerts_.empty()) {}

// The first alert speaks for the whole list, so the title fits when all the alerts share one
// priority. An empty list or an unknown priority falls back to the general title.
std::u16string XoAlertExpandList::title() const {
    if (alerts_.empty() || !alerts::priorityOf(alerts_.front().priority))
        return t::kListadoAlertas;
    return alerts::listPriorityText(alerts_.front().priority);
}

// Starts the read once, however often the view loads. An empty list has nothing to read and was
// never in the loading state.
void XoAlertExpandList::viewDidLoad() {
    if (alerts_.empty() || readStarted_)
        return;
    readStarted_ = true;
    readingRest_ = true;
    std::weak_ptr<ui::Screen> weak = weak_from_this();
    // The task works on its own copies of the alerts and the data pointer and holds the list
    // weakly. It never touches the list's members off the main thread, and the sheet may close
    // while it runs.
    platform::performInBackground(
        [weak, data = data_, alerts = alerts_] {
            // The first screenful's facts first, then the rest's: a priority may hold thousands of alerts.
            const std::size_t first = std::min(alerts.size(), kFirstRows);
            const auto readFacts = [&](std::size_t from, std::size_t to) {
                auto facts = std::make_shared<std::map<std::u16string, AlertListFacts>>();
                // The failure is caught inside the batch so that an empty map is still handed to
                // show(); otherwise loading_ would stay set and the list would not leave its
                // loading message.
                try {
                    const std::vector<AlertRow> part(alerts.begin() + static_cast<std::ptrdiff_t>(from),
                                                     alerts.begin() + static_cast<std::ptrdiff_t>(to));
                    // Facts are matched to alerts by position, so listFacts has to answer in the
                    // order asked. The loop ends at the shorter of the two, and a repeated id
                    // keeps its first facts.
                    auto read = data->listFacts(part);
                    for (std::size_t i = 0; i < part.size() && i < read.size(); ++i)
                        facts->try_emplace(part[i].alertId, std::move(read[i]));
                } catch (const std::exception& e) {
                    // The rows then read their facts one by one.
                    MBO_LOG(2, u"No se pueden leer las alertas: %@", platform::u16(e.what()));
                }
                return facts;
            };
            const auto show = [weak](std::shared_ptr<std::map<std::u16string, AlertListFacts>> facts, bool last) {
                platform::MainQueue::async([weak, facts, last] {
                    if (const auto self = std::static_pointer_cast<XoAlertExpandList>(weak.lock())) {
                        // merge() keeps the entries already in facts_, so a later batch adds ids
                        // but does not replace any. It runs on the main queue, where cell() reads
                        // the map.
                        self->facts_.merge(*facts);
                        self->loading_ = false;
                        self->readingRest_ = !last;
                        self->notifyChanged();
                    }
                });
            };
            // A list that fits in the first batch is marked as last at once and skips the second
            // read. With 1000 alerts and a smaller kFirstRows, the first batch covers 0 up to
            // kFirstRows and the second the rest up to 1000.
            show(readFacts(0, first), first == alerts.size());
            if (first < alerts.size())
                show(readFacts(first, alerts.size()), true);
        },
        "alert-list");
}

// While loading there is one row, whatever the number of alerts, and it carries the loading
// message from cell().
int XoAlertExpandList::numberOfRows(int section) const {
    return loading_ ? 1 : AlertListBase::numberOfRows(section);
}

ui::CellModel XoAlertExpandList::cell(ui::IndexPath path) const {
    return loading_ ? messageCell(t::kCargando) : AlertListBase::cell(path);
}

// The loading message sits at row 0, which is a valid index into alerts_, so without this check a
// tap on it would open the first alert.
void XoAlertExpandList::tapRow(ui::IndexPath path) {
    if (!loading_)
        AlertListBase::tapRow(path);
}

AlertListRow XoAlertExpandList::row(const AlertRow& a) const {
    const auto known = facts_.find(a.alertId);
    // A row drawn before its batch arrives, or whose batch failed, reads its own facts on the
    // spot. The result is not stored in facts_, so the next draw reads again until a batch
    // supplies it.
    const AlertListFacts f = known != facts_.end() ? known->second : data_->listFacts({a}).at(0);
    AlertListRow r;
    if (f.pointOfSaleName && f.categoryText)
        r.text = platform::format(t::kEnPdv, *f.categoryText, *f.pointOfSaleName);
    else
        r.text = t::kSinDescripcion;
    r.detail = alerts::expiryText(a);
    // An expiry alert with a live result shows the plan text in place of the coloured mark; all
    // others show the mark. XoAlertList draws the mark in that case instead.
    if (alerts::isExpiry(a) && f.hasLiveResult)
        r.tienePlan = true;
    else
        r.mark = alerts::priorityColor(a.priority).value_or(ui::Color::clear());
    return r;
}

void XoAlertExpandList::backAction() {
    // The history lies over the list in the same sheet: back from it is back to the list.
    if (historyShown_)
        tapHistoryItem();
    else
        dismissList();
}

void XoAlertExpandList::dismissList() {
    if (auto* nav = AppContext::current().navigator)
        nav->dismiss(shared_from_this());
}

// The delegate is told to navigate first and the sheet is dismissed afterwards, even if the
// delegate is already gone.
void XoAlertExpandList::dNavigateToBP(const std::optional<std::u16string>& number,
                                      const std::optional<std::u16string>& role) {
    if (const auto d = delegate_.lock())
        d->dNavigateToBP(number, role);
    dismissList();
}

void XoAlertExpandList::afterRefresh() {
    if (const auto d = delegate_.lock())
        d->updateList();
}

// The partner is taken from the first alert, so an empty list, or a first alert without a number,
// offers no history.
std::optional<std::u16string> XoAlertExpandList::historyPartner() const {
    if (alerts_.empty() || !alerts_.front().bpNumber)
        return std::nullopt;
    return alerts_.front().bpNumber;
}

// XoAlertHistory -----------------------------------------------------------------------------------------------------

XoAlertHistory::XoAlertHistory(std::u16string bpNumber, std::shared_ptr<AlertData> data)
    : bpNumber_(std::move(bpNumber)), data_(std::move(data)) {
    const auto today = AppContext::current().clockOrSystem().now();
    const int month = getDatMonth(today);
    // getDatMonth returns the month and leaves the year in year_, so the year has to be copied
    // right after the call, before the loop below overwrites it.
    const int year = year_;
    for (int i = 0; i < kMonths; ++i) {
        // Counting months from year 0 makes the step over New Year plain division. For March 2024
        // and i = 3: 2024 * 12 + 2 - 3 = 24287, which gives month 24287 % 12 + 1 = 12 and year
        // 24287 / 12 = 2023.
        const int index = year * 12 + (month - 1) - i;
        meses_.push_back(Month{index % 12 + 1, index / 12, {}});
    }
    for (const auto& a : data_->byPartner(bpNumber_)) {
        if (!a.initDate)
            continue;
        // This call also sets year_ to the alert's year, which the comparison below relies on. A
        // date that cannot be split gives month 0 and matches no group; alerts older than the
        // oldest group are left out too.
        const int m = getDatMonth(*a.initDate);
        for (auto& g : meses_)
            if (g.mes == m && g.year == year_)
                g.items.push_back(a);
    }
    // Puts back the current year, since year_ now holds that of the last dated alert.
    year_ = year;
}

std::optional<std::u16string> XoAlertHistory::getMonthString(int month) {
    if (month < 1 || month > 12)
        return std::nullopt;
    return t::kMeses[month - 1];
}

// The month is taken in the app's time zone, so an alert dated near midnight at a month's end
// falls in the month the user's calendar shows.
int XoAlertHistory::getDatMonth(platform::Date date) {
    const platform::Calendar calendar(AppContext::current().zone());
    const auto parts = calendar.components(date);
    if (!parts)
        return 0;
    year_ = parts->year;
    return parts->month;
}

// A month without alerts still takes one row, which cell() leaves blank, so its header is not
// followed directly by the next.
int XoAlertHistory::numberOfRows(int section) const {
    if (section < 0 || section >= static_cast<int>(meses_.size()))
        return 0;
    const auto n = meses_[static_cast<size_t>(section)].items.size();
    return n == 0 ? 1 : static_cast<int>(n);
}

AlertListRow XoAlertHistory::row(const AlertRow& a) const {
    AlertListRow r;
    r.text = alerts::categoryText(*data_, a).value_or(u"");
    r.priorityLabel = alerts::listPriorityText(a.priority);
    r.detail = alerts::expiryText(a);
    r.mark = alerts::priorityColor(a.priority).value_or(ui::Color::clear());
    return r;
}

ui::CellModel XoAlertHistory::cell(ui::IndexPath path) const {
    if (path.section < 0 || path.section >= static_cast<int>(meses_.size()))
        return {};
    const auto& items = meses_[static_cast<size_t>(path.section)].items;
    if (path.row < 0 || path.row >= static_cast<int>(items.size())) {
        ui::CellModel empty;
        empty.height = AlertListBase::kRowHeight;
        empty.selectable = false;
        return empty;
    }
    return listCell(row(items[static_cast<size_t>(path.row)]), kMarkFrame);
}

std::optional<ui::HeaderModel> XoAlertHistory::header(int section) const {
    if (section < 0 || section >= static_cast<int>(meses_.size()))
        return std::nullopt;
    return flatHeaderOf(getMonthString(meses_[static_cast<size_t>(section)].mes).value_or(u""), 60);
}

void XoAlertHistory::tapRow(ui::IndexPath path) {
    if (path.section < 0 || path.section >= static_cast<int>(meses_.size()))
        return;
    const auto& items = meses_[static_cast<size_t>(path.section)].items;
    // Catches the blank row of an empty month, which has no alert behind it.
    if (path.row < 0 || path.row >= static_cast<int>(items.size()))
        return;
    // From the history the detail opens with its button hidden and no delegate, so nothing done
    // there reports back to this list.
    presentDetail(items[static_cast<size_t>(path.row)], data_, {}, true);
}

// Stores a factory under the alert list's key, replacing any earlier entry. Each call builds a new
// list, whose constructor reads the alerts straight away.
void registerPointOfSaleAlertList() {
    PdvDetailServices::current().screens[pdv_screens::kAlertList] = [](const std::u16string& key) {
        return std::make_shared<XoAlertList>(key);
    };
}

}  // namespace app
