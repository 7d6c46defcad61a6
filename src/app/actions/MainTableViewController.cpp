/*
 * Shows the alerts grouped by priority, reading them from the package into groups_ and turning
 * each non-empty group into a section with its own list of cards. Data goes from readGroups, with
 * readFirstCards on the background path, through install to rebuildSections, which fills
 * existence_ and controllers_ in step. Two numberings are in use: a displayed section counts only
 * the priorities present, while the section in a card's path is the priority itself. Taps on cards
 * come back through showDetailForPath, and requests from the detail or the full-screen list are
 * passed on to the delegate.
 */
#include "app/actions/MainTableViewController.h"

#include <exception>
#include <utility>

#include "app/actions/AlertLists.h"
#include "app/actions/AlertTexts.h"
#include "app/shell/AppContext.h"
#include "app/shell/ScreenRead.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/TextLayout.h"

namespace app {

namespace t = alert_texts;
using alerts::Priority;

// MultipleListViewController ---------------------------------------------------------------------------------------

MultipleListViewController::MultipleListViewController(std::vector<AlertRow> list, ui::Color pColor, int section,
                                                       std::shared_ptr<AlertData> data,
                                                       std::shared_ptr<const ReadCards> readAhead)
    : list_(std::move(list)),
      pColor_(pColor),
      section_(section),
      data_(std::move(data)),
      readAhead_(std::move(readAhead)) {}

// For a column of 200 by 100 the container is {5, 7, 190, 93}, the name frame {20, 12, 165, 40}
// and the category frame {20, 47, 180, 40}. The name thus ends at y 52, five points below the
// category's top.
MultipleListViewController::CardFrames MultipleListViewController::framesFor(ui::Size size) {
    CardFrames f;
    f.container = {5, 7, size.width - 10, size.height - 7};
    const double cw = f.container.size.width;
    // The parts in the card's own coordinates (the container's origin added).
    const auto in = [&](double x, double y, double w, double h) {
        return ui::Rect{f.container.origin.x + x, f.container.origin.y + y, w, h};
    };
    f.stripe = in(0, 0, 10, size.height - 5);
    f.name = in(15, 5, 165, 40);
    f.category = in(15, 40, cw - 10, 40);
    f.date = in(15, 65, cw - 10, 25);
    return f;
}

// Prefers a card read ahead and otherwise queries the package on the calling thread. The result is
// not kept, so a card outside the read-ahead set is read again at each call.
std::optional<MultipleListViewController::Card> MultipleListViewController::cardAt(int index) const {
    if (index < 0 || index >= static_cast<int>(list_.size()))
        return std::nullopt;
    const AlertRow& a = list_[static_cast<size_t>(index)];
    // Matched by alert id and not by position, so a card still finds its row after closed alerts
    // have been dropped from the group.
    if (readAhead_)
        for (const auto& [id, card] : *readAhead_)
            if (id == a.alertId)
                return card;
    return readCard(*data_, a, pColor_);
}

// Static and dependent only on its arguments, so that readFirstCards can run it on the background
// thread without a list object.
MultipleListViewController::Card MultipleListViewController::readCard(AlertData& data, const AlertRow& a,
                                                                       ui::Color pColor) {
    Card c;
    c.name = alerts::cardPartnerName(data, a);
    c.category = alerts::categoryText(data, a).value_or(u"");
    c.date = alerts::dayOf(a.expiryDate);
    c.stripe = pColor;
    // An expiry alert with live results gets a clear stripe whatever its priority, so this test
    // has to come first. Otherwise the alert's own priority colour applies, and pColor remains
    // when the priority yields none.
    if (alerts::isExpiry(a) && !alerts::liveResults(data, a.alertId).empty())
        c.stripe = ui::Color::clear();
    else if (const auto colour = alerts::priorityColor(a.priority))
        c.stripe = *colour;
    return c;
}

// An index outside the list gives an empty model, with nothing drawn.
ui::CardModel MultipleListViewController::card(int index, ui::Size size) const {
    ui::CardModel model;
    const auto c = cardAt(index);
    if (!c)
        return model;
    const auto f = framesFor(size);
    auto& d = model.drawing;
    d.fillRect(f.stripe, c->stripe);
    // Labels: each text centred in its frame's height, so that a name of two lines fills its frame and stays
    // above the category (the frames overlap by 5 points).
    d.wrappedText(f.name, c->name, ui::FontSpec::system(kNameFont), ui::Color::black(), ui::TextAlignment::left,
                  ui::kUnlimitedLines, ui::VerticalAlignment::center);
    d.wrappedText(f.category, c->category, ui::FontSpec::system(kOtherFont), ui::Color::black(),
                  ui::TextAlignment::left, ui::kUnlimitedLines, ui::VerticalAlignment::center);
    d.wrappedText(f.date, c->date, ui::FontSpec::system(kOtherFont), ui::Color::black(), ui::TextAlignment::center,
                  ui::kUnlimitedLines, ui::VerticalAlignment::center);
    // The border is stroked last because the stripe starts at the container's edge and would
    // otherwise paint over the line.
    ui::Path border;
    border.addRect(f.container);
    d.stroke(std::move(border), ui::Color::black(), 1);
    return model;
}

// section_ is the priority index given by rebuildSections, not the place of the section on screen;
// showDetailForPath relies on that.
void MultipleListViewController::tapCard(int index) {
    if (delegate_)
        delegate_->showDetailForPath({section_, index});
}

// MainTableViewController ------------------------------------------------------------------------------------------

MainTableViewController::MainTableViewController(std::shared_ptr<AlertData> data)
    : MainTableViewController(std::move(data), true) {}

// Fills the groups without install, so no change is notified during construction. If the read
// fails or is skipped, known_ stays false and the single section shows the loading title.
MainTableViewController::MainTableViewController(std::shared_ptr<AlertData> data, bool readNow)
    : data_(std::move(data)) {
    if (!readNow) {
        rebuildSections();
        return;
    }
    if (auto groups = readGroups(*data_, true)) {
        groups_ = std::move(*groups);
        known_ = true;
    }
    rebuildSections();
}

// All or nothing: a failure at the third priority also discards the two groups already read, so a
// caller never gets a partial overview. It touches no member, which lets updateAlertList call it
// off the main thread.
std::optional<MainTableViewController::Groups> MainTableViewController::readGroups(AlertData& data,
                                                                                   bool dropClosed) {
    Groups g;
    try {
        for (int i = 0; i < alerts::kPriorityCount; ++i) {
            auto rows = data.byPriority(alerts::kPriorityCodes[static_cast<size_t>(i)]);
            if (dropClosed)
                std::erase_if(rows, [](const AlertRow& a) { return alerts::isClosed(a); });
            // The array index is the priority's numeric value; other methods cast between the two,
            // so the order of kPriorityCodes has to match the Priority enumeration.
            g[static_cast<size_t>(i)] = std::move(rows);
        }
    } catch (const objectlayer::ZYRBaseException& e) {
        // No package to read (the front page shown before the start-up has opened it), or a start-up running
        // (it tells what it finds itself): no alerts yet. Any other failure of the package is told; what is
        // shown stays.
        if (leftToTheStartup(e))
            MBO_LOG(4, u"No se pueden leer las alertas: %@", platform::u16(e.what()));
        else
            sayCannotRead(u"las alertas", e);
        return std::nullopt;
    } catch (...) {
        passToTheLastLine(std::current_exception());
        return std::nullopt;
    }
    return g;
}

// Reads at most kCardsReadAhead cards per group: of 12 alerts, cards 0 to 7 are ready and 8 to 11
// are read by cardAt when drawn.
MainTableViewController::ReadCards MainTableViewController::readFirstCards(AlertData& data, const Groups& groups) {
    ReadCards cards;
    try {
        for (std::size_t i = 0; i < groups.size(); ++i) {
            auto read = std::make_shared<MultipleListViewController::ReadCards>();
            const auto colour = alerts::priorityColor(static_cast<Priority>(i));
            for (std::size_t k = 0; k < groups[i].size() && k < kCardsReadAhead; ++k)
                read->emplace_back(groups[i][k].alertId,
                                   MultipleListViewController::readCard(data, groups[i][k], colour));
            cards[i] = std::move(read);
        }
    } catch (const std::exception& e) {
        // The cards are read again as they are drawn.
        MBO_LOG(4, u"No se pueden leer las alertas: %@", platform::u16(e.what()));
        // Cards already read are dropped too. The null pointers returned here send cardAt to
        // readCard, and the groups themselves are still installed.
        return {};
    }
    return cards;
}

// Groups and cards are replaced together, before rebuildSections copies them into the new lists,
// and the change is notified last so that observers find the sections complete. Calling it without
// cards clears the old ones, which might no longer fit the new rows.
void MainTableViewController::install(std::optional<Groups> groups, ReadCards cards) {
    if (!groups)
        return;  // not readable yet: what is shown stays, and an overview that knew nothing still says so
    groups_ = std::move(*groups);
    cards_ = std::move(cards);
    known_ = true;
    rebuildSections();
    notifyChanged();
}

// Call on the main thread. Overlapping calls are allowed: each counts in reloads_, and the result
// installed last is the one shown.
void MainTableViewController::updateAlertList() {
    ++reloads_;
    // The weak pointer lets the screen go away while the read runs; the work holds data_ by its
    // own shared pointer, and the result is then simply dropped.
    std::weak_ptr<ui::Screen> weak = weak_from_this();
    platform::performInBackground(
        [weak, data = data_] {
            auto groups = readGroups(*data, true);
            auto cards = groups ? readFirstCards(*data, *groups) : ReadCards{};
            platform::MainQueue::async([weak, groups = std::move(groups), cards = std::move(cards)]() mutable {
                if (const auto self = std::static_pointer_cast<MainTableViewController>(weak.lock())) {
                    // Noted before groups is moved, so the later test does not depend on a
                    // moved-from value.
                    const bool read = groups.has_value();
                    self->install(std::move(groups), std::move(cards));
                    // Counted down after a failed read as well, or busy() would stay true. It
                    // comes before the delegate call, so that the delegate no longer finds this
                    // reload counted.
                    --self->reloads_;
                    if (read && self->delegate_)
                        self->delegate_->overviewReloaded();
                }
            });
        },
        "alert-overview");
}

// Reads on the calling thread and passes no cards, so the cards are read as they are drawn.
void MainTableViewController::refrescarDatos() {
    install(readGroups(*data_, false));
}

// Changes groups_ as well as counting. The card lists hold copies of their rows and follow only at
// the next rebuildSections.
int MainTableViewController::contadorElementos() {
    int n = 0;
    for (auto& g : groups_) {
        std::erase_if(g, [](const AlertRow& a) { return alerts::isClosed(a); });
        n += static_cast<int>(g.size());
    }
    return n;
}

// With 2 critical, no high, no medium and 1 low alert, two lists result: displayed section 0
// carries priority 0 and displayed section 1 carries priority 3. existence_ and controllers_ must
// grow together, as both are indexed by the displayed section.
void MainTableViewController::rebuildSections() {
    existence_.clear();
    controllers_.clear();
    for (int i = 0; i < alerts::kPriorityCount; ++i) {
        const auto& g = groups_[static_cast<size_t>(i)];
        if (g.empty())
            continue;
        existence_.push_back(alerts::kSectionKeys[static_cast<size_t>(i)]);
        auto list = std::make_shared<MultipleListViewController>(
            g, alerts::priorityColor(static_cast<Priority>(i)), i, data_, cards_[static_cast<size_t>(i)]);
        // A raw pointer, since this object owns the list and a shared one would make an ownership
        // cycle.
        list->setDelegate(this);
        controllers_.push_back(std::move(list));
    }
}

// Rebuilds the lists first, so pointers obtained earlier from cardList refer to replaced objects.
// Unlike numberOfSections, it answers 0 when there are no alerts.
int MainTableViewController::getCurrentSections() {
    rebuildSections();
    return static_cast<int>(existence_.size());
}

// An empty overview still has one section, whose header carries the message from titleForSection.
int MainTableViewController::numberOfSections() const {
    return existence_.empty() ? 1 : static_cast<int>(existence_.size());
}

std::u16string MainTableViewController::titleForSection(int section) const {
    if (existence_.empty())
        return known_ ? t::kNoExistenAlertas : t::kCargando;
    if (section < 0 || section >= static_cast<int>(existence_.size()))
        return {};
    // Looks the section's key up again to recover its priority, because the displayed position
    // skips empty priorities.
    for (int i = 0; i < alerts::kPriorityCount; ++i)
        if (alerts::kSectionKeys[static_cast<size_t>(i)] == existence_[static_cast<size_t>(section)])
            return alerts::sectionTitle(static_cast<Priority>(i));
    return {};
}

std::shared_ptr<MultipleListViewController> MainTableViewController::cardList(int section) {
    if (section < 0 || section >= static_cast<int>(controllers_.size()))
        return nullptr;
    return controllers_[static_cast<size_t>(section)];
}

// Takes the displayed section and returns a copy of the rows, so the full-screen list does not
// change with a later reload.
std::optional<std::vector<AlertRow>> MainTableViewController::datosParaSeccion(int section) const {
    if (section < 0 || section >= static_cast<int>(controllers_.size()))
        return std::nullopt;
    return controllers_[static_cast<size_t>(section)]->list();
}

// The placeholder section of an empty overview has no card list, so a tap on it does nothing.
void MainTableViewController::tapInSection(int section) {
    const auto alerts = datosParaSeccion(section);
    if (!alerts)
        return;
    auto list = std::make_shared<XoAlertExpandList>(*alerts, data_);
    // shared_from_this throws unless a shared_ptr already owns this object, so the screen has to
    // be created as one.
    list->setDelegate(std::static_pointer_cast<MainTableViewController>(shared_from_this()));
    if (auto* nav = AppContext::current().navigator)
        nav->present(list, ui::Presentation::formSheet(kExpandListSize, ui::ModalTransition::crossDissolve));
}

// Here path.section indexes groups_ directly by priority, with empty priorities counted, unlike
// the section of tapInSection.
void MainTableViewController::showDetailForPath(ui::IndexPath path) {
    if (path.section < 0 || path.section >= alerts::kPriorityCount)
        return;
    const auto& g = groups_[static_cast<size_t>(path.section)];
    if (path.row < 0 || path.row >= static_cast<int>(g.size()))
        return;
    auto detail = XoAlertDetail::readActive(g[static_cast<size_t>(path.row)].alertId, data_);
    if (!detail)
        return;  // the overview stays, and the rep is told
    detail->setDelegate(std::static_pointer_cast<MainTableViewController>(shared_from_this()));
    if (auto* nav = AppContext::current().navigator)
        nav->present(detail, XoAlertDetail::presentation());
}

void MainTableViewController::dNavigateToBP(const std::optional<std::u16string>& number,
                                            const std::optional<std::u16string>& role) {
    if (delegate_)
        delegate_->navigateToBP(number, role);
}

// Also reached through updateList. The overview does not reload here; that is left to the
// delegate.
void MainTableViewController::updateForFinalize() {
    if (delegate_)
        delegate_->updateForFinal();
}

}  // namespace app
