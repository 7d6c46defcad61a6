// The "alerts" sequence: the front page's "Alertas" tab (its badge and its priorities), the detail of the first
// critical alert opened by a tap on its card, answered with a result ("Añadir Resultado", the picker's first row)
// and closed with "Finalizar", the full list of the high alerts opened by a tap on their header and Bar Sol's
// history by "Historial", then the wait for a new critical alert that the back end's "alerta" brings. Pictures:
// alerts-front-page, alerts-detail, alerts-list, alerts-history, alerts-new-alert.
#include <QtWidgets/QPushButton>

#include <memory>
#include <string>

#include "app/actions/AlertFrontPageTabs.h"
#include "app/actions/AlertLists.h"
#include "app/actions/AlertTexts.h"
#include "app/actions/XoAlertDetail.h"
#include "app/actions/qt/AlertViews.h"
#include "app/main/AppMain.h"
#include "app/main/plays/PdvPlaySteps.h"
#include "app/main/plays/PlaySequences.h"
#include "app/main/plays/PlayTable.h"
#include "app/shell/DetailViewController.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/CardListWidget.h"
#include "platform/ui/qt/TableWidget.h"

namespace app {

namespace {

struct AlertsPlayState {
    std::shared_ptr<AlertFrontPageTabs> tabs;
    std::shared_ptr<XoAlertDetail> detail;
    std::shared_ptr<ui::Screen> sheet;
    int critical = 0;
    int phase = 0;  // of the step playing: its taps in turn, then what they bring awaited
    play::Settle settled;
};

std::u16string badgeOf(const AlertFrontPageTabs& tabs) {
    return tabs.buttons().empty() ? u"" : tabs.buttons()[0].badge().value_or(u"");
}

int cardsOf(const AlertFrontPageTabs& tabs, int section) {
    const auto list = tabs.overview() ? tabs.overview()->cardList(section) : nullptr;
    return list ? list->numberOfCards() : 0;
}

ui::ScreenPtr topModal(PlayRun& run) {
    const auto modals = run.app().window().navigator().modals();
    return modals.empty() ? nullptr : modals.back();
}

// The overview as the "Alertas" tab shows it, null while it is not shown.
actionsqt::AlertOverviewWidget* overviewView(PlayRun& run, const AlertFrontPageTabs& tabs) {
    return play::shownView<actionsqt::AlertOverviewWidget>(run, tabs.overview());
}

// Taps the first card of the section's row; false when the row shows no card that takes a tap.
bool tapFirstCard(actionsqt::AlertOverviewWidget& overview, int section) {
    for (auto* row : overview.cardRows())
        if (row->property("section").toInt() == section) {
            const auto targets = row->tapTargets();
            if (targets.empty() || !row->isVisible())
                return false;
            play::tap(row, targets.front().rect.center());
            return true;
        }
    return false;
}

// The play's own names, apart from the other plays' in a batch of the library.
namespace alerts_play {

using State = std::shared_ptr<AlertsPlayState>;

PlayResult theAlertTab(PlayRun& run, const State& state) {
    const auto stack = run.app().window().navigator().stack(ui::Pane::detail);
    const auto page = stack.empty() ? nullptr : std::dynamic_pointer_cast<DetailViewController>(stack.front());
    state->tabs = page ? std::dynamic_pointer_cast<AlertFrontPageTabs>(page->tabs()) : nullptr;
    // The overview reads its rows off the main thread once the page shows.
    if (!state->tabs || !state->tabs->overview() || state->tabs->reading() || !state->settled())
        return PlayResult::wait();
    const auto& overview = *state->tabs->overview();
    std::string sections;
    for (int s = 0; s < overview.numberOfSections(); ++s)
        sections += (s ? ", " : "") + platform::u8(overview.titleForSection(s)) + " " +
                    std::to_string(cardsOf(*state->tabs, s));
    run.say("badge: " + platform::u8(badgeOf(*state->tabs)));
    run.say("priorities: " + sections);
    run.picture("alerts-front-page");
    state->critical = cardsOf(*state->tabs, 0);
    return state->critical > 0 ? PlayResult::done() : PlayResult::failed("no critical alert on the front page");
}

PlayResult aCriticalAlertClosed(PlayRun& run, const State& state) {
    if (!state->detail) {
        auto* overview = overviewView(run, *state->tabs);
        if (!overview || !state->settled())
            return PlayResult::wait();
        if (!tapFirstCard(*overview, 0))
            return PlayResult::wait();  // the row lays its cards out at its width
        state->detail = std::dynamic_pointer_cast<XoAlertDetail>(topModal(run));
        if (!state->detail)
            return PlayResult::failed("the card opened no detail");
        state->phase = 0;
        return PlayResult::wait();
    }
    auto* view = play::widgetOf<actionsqt::AlertDetailWidget>(run, state->detail);
    if (state->phase < 3 && !view)
        return PlayResult::failed("the alert's detail is not shown");
    if (state->phase == 0) {
        if (!state->settled())
            return PlayResult::wait();
        if (!state->detail->permiso())
            return PlayResult::failed("the critical alert may not be edited");
        // An alert that has a result already offers "Eliminar" in place of "Añadir Resultado".
        if (!view->createButton()->isVisible() && view->deleteButton()->isVisible()) {
            state->phase = 2;
            return PlayResult::wait();
        }
        if (!play::tapButton(view->createButton()))
            return PlayResult::failed("the detail has no \"" + platform::u8(alert_texts::kAnadirResultado) + "\"");
        state->phase = 1;
        return PlayResult::wait();
    }
    if (state->phase == 1) {
        auto* picker = dynamic_cast<ui::qt::TableWidget*>(view->pickerView());
        if (!picker || !picker->isVisible() || !state->settled())
            return PlayResult::wait();
        if (!play::clickRow(picker, {0, 0}))
            return PlayResult::failed("the result picker lists no result");
        state->phase = 2;
        return PlayResult::wait();
    }
    if (state->phase == 2) {
        if (!state->settled())
            return PlayResult::wait();
        run.say("detail: " + platform::u8(state->detail->title()));
        run.picture("alerts-detail");
        if (!play::tapButton(view->finishButton()))
            return PlayResult::failed("the detail has no \"" + platform::u8(alert_texts::kFinalizar) + "\"");
        state->phase = 3;
        return PlayResult::wait();
    }
    // The overview reads its rows again off the main thread once the detail has closed.
    if (state->detail->sendsStarted() == 0 || topModal(run) || state->tabs->reading())
        return PlayResult::wait();
    state->phase = 0;
    run.say("closed: " + platform::u8(state->detail->key()) + ", badge " + platform::u8(badgeOf(*state->tabs)));
    return cardsOf(*state->tabs, 0) == state->critical - 1
               ? PlayResult::done()
               : PlayResult::failed("the closed alert is still on the front page");
}

PlayResult theHighAlertsAndTheHistory(PlayRun& run, const State& state) {
    if (!state->sheet) {
        auto* overview = overviewView(run, *state->tabs);
        if (!overview || state->tabs->reading() || !state->settled())
            return PlayResult::wait();
        const auto& headers = overview->headers();
        const auto title = state->tabs->overview()->titleForSection(1);
        if (headers.size() < 2 || !play::tapTarget(headers[1], QString::fromStdU16String(title)))
            return PlayResult::failed("the overview shows no header \"" + platform::u8(title) + "\"");
        state->sheet = topModal(run);
        if (!std::dynamic_pointer_cast<XoAlertExpandList>(state->sheet))
            return PlayResult::failed("the header opened no list");
        return PlayResult::wait();
    }
    if (!state->settled())
        return PlayResult::wait();
    auto list = std::static_pointer_cast<XoAlertExpandList>(state->sheet);
    auto* view = play::widgetOf<actionsqt::AlertExpandListWidget>(run, state->sheet);
    if (!view)
        return PlayResult::failed("the list is not shown");
    if (state->phase == 0) {
        run.say("list: " + platform::u8(list->title()) + ", " + play::count(list->alerts().size(), "alerts"));
        run.picture("alerts-list");
        if (!play::tapButton(view->historyButton()))
            return PlayResult::failed("the list has no \"" + platform::u8(alert_texts::kHistorial) + "\"");
        state->phase = 1;
        return PlayResult::wait();
    }
    if (!list->historyShown() || !list->history())
        return PlayResult::wait();
    run.say("history: " + play::count(list->history()->meses().size(), "months"));
    run.picture("alerts-history");
    if (!play::tapButton(view, QString::fromStdU16String(alert_texts::kAtras)))
        return PlayResult::failed("the list has no \"" + platform::u8(alert_texts::kAtras) + "\"");
    state->phase = 0;
    return PlayResult::done();
}

PlayResult aNewAlertFromTheBackEnd(PlayRun& run, const State& state) {
    if (state->phase == 0) {
        state->critical = cardsOf(*state->tabs, 0);
        run.say("waiting for a new alert");
        state->phase = 1;
        return PlayResult::wait();
    }
    if (cardsOf(*state->tabs, 0) <= state->critical || !state->settled())
        return PlayResult::wait();
    run.say("new alert: badge " + platform::u8(badgeOf(*state->tabs)));
    run.picture("alerts-new-alert");
    return PlayResult::done();
}

constexpr PlayRow<AlertsPlayState> kAlertsPlay[] = {
    {"the alert tab", theAlertTab},
    {"a critical alert closed", aCriticalAlertClosed},
    {"the high alerts and the history", theHighAlertsAndTheHistory},
    {"a new alert from the back end", aNewAlertFromTheBackEnd, 300},
};

}  // namespace alerts_play

}  // namespace

std::vector<PlayStep> alertsPlay() {
    return playTable(alerts_play::kAlertsPlay);
}

}  // namespace app
