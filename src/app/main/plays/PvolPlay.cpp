// The "pvol" sequence: four screens of Bar Sol's detail over the synchronised home, reached and left by taps as a
// person does. Bar Sol from "Mis Clientes" and its general information (which puts its section menu on the menu
// pane); from that menu its potential volume (the lines and the totals panel, then the monthly report by "Informe
// Ventas", left by "Atrás") and its installed base (the four tables, the reasons that "Crear Orden IB" shows, closed
// by a tap beside them, left by "Atrás"); the de-duplication of two demo points of sale (the first held down in
// "Mis Clientes", the second tapped, "Deduplicar", the back end's answer accepted, the merged one's load control
// deleted, the synchronisation the answer starts waited for); and Bar Sol's locator from its header's button, the
// map with its pin over the back end's tiles, closed by a tap beside it. Pictures: pvol-general-information,
// pvol-volume, pvol-report, pvol-installed-base, pvol-dedup-selection, pvol-locator. On a home last synchronised on
// another day, the day's synchronisation comes first.
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main/AppMain.h"
#include "app/main/plays/PdvPlaySteps.h"
#include "app/main/plays/PlaySequences.h"
#include "app/main/plays/PlayTable.h"
#include "app/pdv/IBViewController.h"
#include "app/pdv/PVControllerMultiSelect.h"
#include "app/pdv/PVRootView.h"
#include "app/pdv/PdvSectionNavigation.h"
#include "app/pdv/XoLocalViewController.h"
#include "app/pdv/XoVolumePotential.h"
#include "app/pdv/qt/DeduplicationViews.h"
#include "app/pdv/qt/PdvDetailViews.h"
#include "app/pdv/qt/PdvViews.h"
#include "app/shell/AppContext.h"
#include "app/shell/OnlineRequests.h"
#include "packages/kolva/PdvLoadControl.h"
#include "platform/decimal/DoubleText.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/QtAlertPresenter.h"
#include "platform/ui/qt/QtNavigator.h"
#include "platform/ui/qt/TableWidget.h"

namespace app {

namespace {

constexpr char16_t kVolumeBarSol[] = u"0000100001";
// The two demo points of sale merged: the back end keeps the first and names the second.
constexpr char16_t kDedupMaster[] = u"0000100003";
constexpr char16_t kDedupMerged[] = u"0000100004";

struct PvolPlayState : play::PdvPlayState {
    std::shared_ptr<XoVolumePotential> volume;
    std::shared_ptr<IBViewController> ib;
    std::shared_ptr<PVControllerMultiSelect> selection;
    std::shared_ptr<XoLocalViewController> locator;
    std::shared_ptr<PVRootView> dedupList;
    int phase = 0;
    QElapsedTimer held;  // since the finger went down on the master's row
    // Bar Sol reached again for the locator.
    std::shared_ptr<play::PdvPlayState> again = std::make_shared<play::PdvPlayState>();
    // The de-duplication's answer, and the ends of synchronisations after it.
    bool answered = false;
    int syncsEnded = 0;
    std::vector<platform::ScopedObserver> watching;
};

bool loadControlKept(const char16_t* key) {
    const auto l = Utils::dinamicQueryPdvLdctrl(key);
    return l && !l->isDeletedOrPendingDelete();
}

std::string pinDegrees(double degrees) {
    return platform::formatDoubleC(degrees, 'f', 6);
}

void watchDeduplication(const std::shared_ptr<PvolPlayState>& state) {
    auto& center = AppContext::current().notificationCenter();
    const std::weak_ptr<PvolPlayState> weak = state;
    state->watching.emplace_back(
        center, center.addObserver(std::u16string(dedup::kOk), nullptr, [weak](const platform::Notification&) {
            if (const auto s = weak.lock())
                s->answered = true;
        }));
    state->watching.emplace_back(center, center.addObserver(std::u16string(u"kFIN_SINCRONIZACION"), nullptr,
                                                            [weak](const platform::Notification&) {
                                                                const auto s = weak.lock();
                                                                if (s && s->answered)
                                                                    ++s->syncsEnded;
                                                            }));
}

// The topmost sheet of class S, once its view shows.
template <class S>
std::shared_ptr<S> shownSheet(PlayRun& run) {
    const auto modals = play::navigatorOf(run).modals();
    auto sheet = modals.empty() ? nullptr : std::dynamic_pointer_cast<S>(modals.back());
    return play::shownViewOf(run, sheet) ? sheet : nullptr;
}

// Taps the row of Bar Sol's section menu on the menu pane (the copy its general information put there); false when
// the menu shows no such row.
bool tapSection(PlayRun& run, const PvolPlayState& state, ui::IndexPath path) {
    return state.root && state.root->agrup() &&
           play::clickRow(play::shownView<ui::qt::TableWidget>(run, state.root->agrup()), path);
}

// A tap on the popover's layer beside the popover, as a finger closes it; false when none is shown.
bool tapBesidePopover(PlayRun& run) {
    auto& navigator = play::navigatorOf(run);
    QWidget* layer = navigator.popoverLayer();
    QWidget* frame = navigator.popoverFrame();
    if (!navigator.popover() || !layer || !frame || !layer->isVisible())
        return false;
    const QRect inside(frame->mapTo(layer, QPoint()), frame->size());
    QPoint beside(4, layer->height() - 4);
    if (inside.contains(beside))
        beside = {layer->width() - 4, layer->height() - 4};
    play::tap(layer, beside);
    return true;
}

// The list's row of the point of sale, if it lists it.
std::optional<ui::IndexPath> listRowOf(const PVRootView& list, const std::u16string& key) {
    for (int s = 0; s < list.numberOfSections(); ++s)
        for (int r = 0; r < list.numberOfRows(s); ++r)
            if (const auto* row = list.rowAt({s, r}); row && row->key == key)
                return ui::IndexPath{s, r};
    return std::nullopt;
}

// The middle of the list's row, scrolled into view, in its canvas; nullopt when the list draws no such row.
std::optional<QPointF> listRowCentre(ui::qt::TableWidget* table, ui::IndexPath path) {
    const auto r = table ? table->rectFor(path) : std::nullopt;
    if (!r)
        return std::nullopt;
    table->scrollArea()->ensureVisible(static_cast<int>(r->center().x()), static_cast<int>(r->center().y()));
    return r->center();
}

// The mouse's button pressed (down) or released (up) at `at` in the widget, as a finger gives them.
void fingerOn(QWidget* widget, QPointF at, bool down) {
    QMouseEvent e(down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, at, widget->mapToGlobal(at),
                  Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &e);
}

// The play's own names, apart from the other plays' in a batch of the library.
namespace pvol_play {

using State = std::shared_ptr<PvolPlayState>;

// The sheet's "Atrás" (`view` its view) tapped, on to `phase`; failed when it shows none.
PlayResult tapBack(QWidget* view, PvolPlayState& state, const std::string& sheet, int phase) {
    if (!play::tapButton(view, QStringLiteral("back")))
        return PlayResult::failed(sheet + " shows no \"Atrás\"");
    state.phase = phase;
    return PlayResult::wait();
}

PlayResult thePotentialVolume(PlayRun& run, const State& state) {
    auto* view = play::shownViewOf(run, state->volume);
    switch (state->phase) {
        case 0:
            if (!tapSection(run, *state, {0, 2}))
                return PlayResult::failed("the menu pane shows no \"Volumen Potencial\" row");
            state->phase = 1;
            return PlayResult::wait();
        case 1: {
            state->volume = shownSheet<XoVolumePotential>(run);
            if (!state->volume || !state->volume->loaded() || !state->settled())
                return PlayResult::wait();
            const auto& lists = state->volume->lists();
            run.say(platform::u8(state->volume->title()) + ": " + play::count(lists.dProp.size(), "own lines") + ", " +
                    play::count(lists.dComp.size(), "competitor lines"));
            std::string totals;
            for (const auto& row : state->volume->totals().rows())
                totals += (totals.empty() ? "" : "; ") + platform::u8(row.title) + " " + platform::u8(row.value);
            run.say("totals: " + totals);
            run.picture("pvol-volume");
            if (lists.dProp.empty())
                return PlayResult::failed("Bar Sol has no own lines");
            if (!play::tapButton(play::shownViewOf(run, state->volume), QStringLiteral("switch")))
                return PlayResult::failed("the potential volume shows no \"Informe Ventas\"");
            state->phase = 2;
            return PlayResult::wait();
        }
        case 2: {
            if (!state->settled())
                return PlayResult::wait();
            const auto rows = state->volume->informe().numberOfRows(0);
            run.say("report: " + play::count(static_cast<std::size_t>(rows), "categories"));
            run.picture("pvol-report");
            if (rows <= 0)
                return PlayResult::failed("the report is empty");
            return tapBack(view, *state, "the potential volume", 3);
        }
        default:
            return play::sheetsGone(run, state->settled, state->phase);
    }
}

PlayResult theInstalledBase(PlayRun& run, const State& state) {
    auto& navigator = play::navigatorOf(run);
    switch (state->phase) {
        case 0:
            if (!tapSection(run, *state, {3, 0}))
                return PlayResult::failed("the menu pane shows no \"Información IdB\" row");
            state->phase = 1;
            return PlayResult::wait();
        case 1: {
            state->ib = shownSheet<IBViewController>(run);
            if (!state->ib || !state->ib->hasOrderButton() || state->ib->loading() || !state->settled())
                return PlayResult::wait();
            const auto& v = state->ib->vista();
            run.say(platform::u8(state->ib->title()) + ": " +
                    play::count(static_cast<std::size_t>(v.rows(IBView::kIB)), "installations") + ", " +
                    play::count(static_cast<std::size_t>(v.rows(IBView::kOA)), "assets") + ", " +
                    play::count(static_cast<std::size_t>(v.rows(IBView::kHVP) + v.rows(IBView::kHVA)), "visits"));
            run.picture("pvol-installed-base");
            if (v.rows(IBView::kIB) == 0 || v.rows(IBView::kOA) == 0)
                return PlayResult::failed("the installed base's tables are empty");
            if (!play::tapButton(play::shownViewOf(run, state->ib), QStringLiteral("order")))
                return PlayResult::failed("the installed base shows no \"Crear Orden IB\"");
            state->phase = 2;
            return PlayResult::wait();
        }
        case 2:
            if (!state->ib->pop() || navigator.popover() != state->ib->pop() || !state->settled())
                return PlayResult::wait();
            run.say("order reasons: " + play::count(state->ib->pop()->listadoLinks().size(), "reasons"));
            if (!tapBesidePopover(run))
                return PlayResult::failed("the order's reasons cannot be closed by a tap beside them");
            state->phase = 3;
            return PlayResult::wait();
        case 3:
            if (navigator.popover() || !state->settled())
                return PlayResult::wait();
            return tapBack(play::shownViewOf(run, state->ib), *state, "the installed base", 4);
        default:
            return play::sheetsGone(run, state->settled, state->phase);
    }
}

PlayResult theDeDuplication(PlayRun& run, const State& state) {
    auto& alerts = run.app().window().alerts();
    auto* listView = play::shownView<pdvqt::PVRootViewWidget>(run, state->dedupList);
    switch (state->phase) {
        case 0: {
            // The master held down in the list: the selection on the detail pane.
            if (!state->dedupList)
                state->dedupList = play::top<PVRootView>(run, ui::Pane::master);
            if (!state->dedupList || state->dedupList->busy() || !listView || !state->settled())
                return PlayResult::wait();
            const auto path = listRowOf(*state->dedupList, kDedupMaster);
            if (!path)
                return PlayResult::failed("the list does not list " + platform::u8(kDedupMaster));
            const auto at = listRowCentre(listView->table(), *path);
            if (!at)
                return PlayResult::failed("the list draws no row for " + platform::u8(kDedupMaster));
            fingerOn(listView->table()->canvas(), *at, true);
            state->held.start();
            state->phase = 1;
            return PlayResult::wait();
        }
        case 1: {
            if (state->held.elapsed() < ui::qt::TableWidget::kLongPressMs + 300)
                return PlayResult::wait();
            const auto path = listRowOf(*state->dedupList, kDedupMaster);
            const auto at = path && listView ? listView->table()->rectFor(*path) : std::nullopt;
            if (!at)
                return PlayResult::failed("the held row went away");
            fingerOn(listView->table()->canvas(), at->center(), false);
            state->phase = 2;
            return PlayResult::wait();
        }
        case 2: {
            state->selection = play::top<PVControllerMultiSelect>(run, ui::Pane::detail);
            if (!state->selection || !play::shownViewOf(run, state->selection) || !state->settled())
                return PlayResult::wait();
            // The second point of sale tapped in the list joins the cards.
            const auto path = listRowOf(*state->dedupList, kDedupMerged);
            if (!path || !listView || !play::clickRow(listView->table(), *path))
                return PlayResult::failed("the list draws no row for " + platform::u8(kDedupMerged));
            state->phase = 3;
            return PlayResult::wait();
        }
        case 3: {
            if (!state->settled())
                return PlayResult::wait();
            std::string keys;
            for (const auto& k : state->selection->keys())
                keys += (keys.empty() ? "" : ", ") + platform::u8(k);
            run.say("selected: " + keys);
            run.picture("pvol-dedup-selection");
            if (state->selection->keys().size() != 2)
                return PlayResult::failed("the selection holds other cards than the two");
            watchDeduplication(state);
            auto* view = play::shownView<pdvqt::PVControllerMultiSelectWidget>(run, state->selection);
            if (!view || !play::tapButton(view->deduplicateButton()))
                return PlayResult::failed("the selection shows no \"Deduplicar\" to tap");
            state->phase = 4;
            return PlayResult::wait();
        }
        case 4: {
            const auto alert = alerts.visibleAlert();
            if (!alert)
                return PlayResult::wait();
            std::string message = platform::u8(alert->message);
            for (auto& c : message)
                c = c == '\n' ? ' ' : c;
            run.say("deduplication answer: " + platform::u8(alert->title) + ": " + message);
            if (alert->title != u"Información")
                return PlayResult::failed("the de-duplication failed: " + message);
            state->phase = 5;
            return PlayResult::wait();
        }
        case 5: {
            if (loadControlKept(kDedupMerged))
                return PlayResult::wait();
            const bool masterKept = loadControlKept(kDedupMaster);
            run.say(std::string("deleted: ") + platform::u8(kDedupMerged) +
                    (masterKept ? ", master kept" : ", master deleted"));
            // The answer's "Aceptar"; the answer has taken the selection away.
            const auto buttons = alerts.visibleButtons();
            if (buttons.empty() || !play::tapButton(buttons.front()))
                return PlayResult::failed("the answer shows no button to tap");
            state->phase = 6;
            return masterKept ? PlayResult::wait() : PlayResult::failed("the master was deleted");
        }
        default:
            // The success starts a synchronisation in the background; the play goes on once it
            // ended, so that none of it still runs when the application ends.
            if (state->syncsEnded == 0 || alerts.visibleAlert() || !state->settled())
                return PlayResult::wait();
            state->watching.clear();
            run.say("synchronised after the answer");
            state->phase = 0;
            return PlayResult::done();
    }
}

PlayResult theLocator(PlayRun& run, const State& state) {
    auto& navigator = play::navigatorOf(run);
    switch (state->phase) {
        case 0: {
            auto* view = play::shownView<pdvqt::PVControllerWidget>(run, state->again->container);
            if (!view || !play::tapButton(view->header(), QStringLiteral("locator")))
                return PlayResult::failed("Bar Sol's header shows no \"Localizador\"");
            state->phase = 1;
            return PlayResult::wait();
        }
        case 1: {
            if (const auto alert = run.app().window().alerts().visibleAlert())
                return PlayResult::failed("the locator says \"" + platform::u8(alert->message) + "\"");
            state->locator = std::dynamic_pointer_cast<XoLocalViewController>(navigator.popover());
            const auto& map = state->locator ? state->locator->mapView() : nullptr;
            if (!map || !state->settled())
                return PlayResult::wait();
            if (map->pins().empty())
                return PlayResult::failed("the map has no pin");
            const auto& pin = map->pins().front();
            run.say("locator pin: " + pinDegrees(pin.coordinate.latitude) + ", " +
                    pinDegrees(pin.coordinate.longitude) + " " + platform::u8(pin.title) + " / " +
                    platform::u8(pin.subtitle));
            run.say(std::string("locator tiles: ") +
                    (map->tileUrlTemplate().rfind("https://", 0) == 0 ? "from the back end" : "none"));
            run.picture("pvol-locator");
            if (!tapBesidePopover(run))
                return PlayResult::failed("the locator cannot be closed by a tap beside it");
            state->phase = 2;
            return PlayResult::wait();
        }
        default:
            if (navigator.popover() || !state->settled())
                return PlayResult::wait();
            state->phase = 0;
            return PlayResult::done();
    }
}

constexpr PlayRow<PvolPlayState> kPvolPlay[] = {
    // On a home last synchronised on another day, today's rows first, as the application asks for them.
    {.step = [](const State&) { return play::daysSynchronisationStep(); }},
    {.steps = [](const State& state) { return play::selectBarSol(state); }},
    {.step = [](const State& state) { return play::containerStep(state); }},
    {.step =
         [](const State& state) {
             return play::sectionStep(state, {0, 0}, pdv_screens::kGeneralInformation, "pvol-general-information");
         }},
    {"the potential volume", thePotentialVolume},
    {"the installed base", theInstalledBase},
    {.step = [](const State&) { return play::openMenuEntry(u"Mis Clientes"); }},
    {"the de-duplication", theDeDuplication},
    // Bar Sol again, and its header's "Localizador".
    {.steps = [](const State& state) { return play::selectBarSol(state->again); }},
    {.step = [](const State& state) { return play::containerStep(state->again); }},
    {"the locator", theLocator},
};

}  // namespace pvol_play

}  // namespace

std::vector<PlayStep> pvolPlay() {
    return playTable(pvol_play::kPvolPlay);
}

}  // namespace app
