// The "alerts" sequence: the front page's "Alertas" tab (its badge and its priorities), the detail of the first
// critical alert answered with a result and closed with "Finalizar", the full list of the high alerts and Bar Sol's
// history, then the wait for a new critical alert that the back end's "alerta" brings. Pictures: alerts-front-page,
// alerts-detail, alerts-list, alerts-history, alerts-new-alert.
#include <memory>
#include <string>

#include "app/actions/AlertFrontPageTabs.h"
#include "app/actions/AlertLists.h"
#include "app/actions/XoAlertDetail.h"
#include "app/main/AppMain.h"
#include "app/main/plays/PlaySequences.h"
#include "app/shell/DetailViewController.h"
#include "platform/text/Utf.h"

namespace app {

namespace {

struct AlertsPlayState {
    std::shared_ptr<AlertFrontPageTabs> tabs;
    std::shared_ptr<XoAlertDetail> detail;
    std::shared_ptr<ui::Screen> sheet;
    int critical = 0;
    bool asked = false;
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

}  // namespace

std::vector<PlayStep> alertsPlay() {
    auto state = std::make_shared<AlertsPlayState>();
    std::vector<PlayStep> steps;

    steps.push_back({"the alert tab", [state](PlayRun& run) {
                         const auto stack = run.app().window().navigator().stack(ui::Pane::detail);
                         const auto page =
                             stack.empty() ? nullptr : std::dynamic_pointer_cast<DetailViewController>(stack.front());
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
                         return state->critical > 0 ? PlayResult::done()
                                                    : PlayResult::failed("no critical alert on the front page");
                     }});

    steps.push_back({"a critical alert closed", [state](PlayRun& run) {
                         if (!state->detail) {
                             state->tabs->overview()->cardList(0)->tapCard(0);
                             state->detail = std::dynamic_pointer_cast<XoAlertDetail>(topModal(run));
                             if (!state->detail)
                                 return PlayResult::failed("the card opened no detail");
                             return PlayResult::wait();
                         }
                         if (!state->asked) {
                             if (!state->settled())
                                 return PlayResult::wait();
                             if (!state->detail->permiso())
                                 return PlayResult::failed("the critical alert may not be edited");
                             state->detail->showViewForResult();
                             state->detail->picker()->tapRow({0, 0});
                             run.say("detail: " + platform::u8(state->detail->title()));
                             run.picture("alerts-detail");
                             state->detail->tapFinish();
                             state->asked = true;
                             return PlayResult::wait();
                         }
                         // The overview reads its rows again off the main thread once the detail has closed.
                         if (state->detail->sendsStarted() == 0 || topModal(run) || state->tabs->reading())
                             return PlayResult::wait();
                         state->asked = false;
                         run.say("closed: " + platform::u8(state->detail->key()) + ", badge " +
                                 platform::u8(badgeOf(*state->tabs)));
                         return cardsOf(*state->tabs, 0) == state->critical - 1
                                    ? PlayResult::done()
                                    : PlayResult::failed("the closed alert is still on the front page");
                     }});

    steps.push_back({"the high alerts and the history", [state](PlayRun& run) {
                         if (!state->sheet) {
                             state->tabs->overview()->tapInSection(1);
                             state->sheet = topModal(run);
                             if (!std::dynamic_pointer_cast<XoAlertExpandList>(state->sheet))
                                 return PlayResult::failed("the header opened no list");
                             return PlayResult::wait();
                         }
                         if (!state->settled())
                             return PlayResult::wait();
                         auto list = std::dynamic_pointer_cast<XoAlertExpandList>(state->sheet);
                         if (list && !list->historyShown()) {
                             run.say("list: " + platform::u8(list->title()) + ", " +
                                     play::count(list->alerts().size(), "alerts"));
                             run.picture("alerts-list");
                             list->tapHistoryItem();
                             return PlayResult::wait();
                         }
                         if (list) {
                             run.say("history: " + play::count(list->history()->meses().size(), "months"));
                             run.picture("alerts-history");
                             list->backAction();
                         }
                         return PlayResult::done();
                     }});

    steps.push_back({"a new alert from the back end",
                     [state](PlayRun& run) {
                         if (!state->asked) {
                             state->critical = cardsOf(*state->tabs, 0);
                             run.say("waiting for a new alert");
                             state->asked = true;
                             return PlayResult::wait();
                         }
                         if (cardsOf(*state->tabs, 0) <= state->critical || !state->settled())
                             return PlayResult::wait();
                         run.say("new alert: badge " + platform::u8(badgeOf(*state->tabs)));
                         run.picture("alerts-new-alert");
                         return PlayResult::done();
                     },
                     300});
    return steps;
}

}  // namespace app
