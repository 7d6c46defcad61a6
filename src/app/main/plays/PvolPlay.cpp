// The "pvol" sequence: four screens of Bar Sol's detail over the synchronised home. Its potential volume (the lines
// and the totals panel, then the monthly report), its installed base (the four tables and the reasons of an order),
// the de-duplication of two demo points of sale (the cards, the request and the back end's answer, the merged one's
// load control deleted, the synchronisation the answer starts waited for) and the locator's map with its pin over
// the back end's tiles. Pictures: pvol-volume, pvol-report, pvol-installed-base, pvol-dedup-selection, pvol-locator.
#include <QtWidgets/QPushButton>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/main/AppMain.h"
#include "app/main/plays/PdvPlaySteps.h"
#include "app/main/plays/PlaySequences.h"
#include "app/pdv/IBViewController.h"
#include "app/pdv/PVControllerMultiSelect.h"
#include "app/pdv/PVRootView.h"
#include "app/pdv/XoLocalViewController.h"
#include "app/pdv/XoVolumePotential.h"
#include "app/shell/AppContext.h"
#include "app/shell/OnlineRequests.h"
#include "packages/kolva/PdvLoadControl.h"
#include "platform/core/Object.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/QtAlertPresenter.h"
#include "platform/ui/qt/QtNavigator.h"

namespace app {

namespace {

constexpr char16_t kVolumeBarSol[] = u"0000100001";
// The two demo points of sale merged: the back end keeps the first and names the second.
constexpr char16_t kDedupMaster[] = u"0000100003";
constexpr char16_t kDedupMerged[] = u"0000100004";

struct PvolPlayState {
    std::shared_ptr<XoVolumePotential> volume;
    std::shared_ptr<IBViewController> ib;
    std::shared_ptr<PVControllerMultiSelect> selection;
    std::shared_ptr<XoLocalViewController> locator;
    int phase = 0;
    play::Settle settled;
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
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", degrees);
    return text;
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

}  // namespace

std::vector<PlayStep> pvolPlay() {
    auto state = std::make_shared<PvolPlayState>();
    std::vector<PlayStep> steps;

    steps.push_back({"the potential volume", [state](PlayRun& run) {
                         auto& navigator = play::navigatorOf(run);
                         switch (state->phase) {
                             case 0:
                                 state->volume = std::make_shared<XoVolumePotential>(kVolumeBarSol);
                                 navigator.present(state->volume, ui::Presentation::fullScreen());
                                 state->phase = 1;
                                 return PlayResult::wait();
                             case 1: {
                                 if (!state->volume->loaded() || !state->settled())
                                     return PlayResult::wait();
                                 const auto& lists = state->volume->lists();
                                 run.say(platform::u8(state->volume->title()) + ": " +
                                         play::count(lists.dProp.size(), "own lines") + ", " +
                                         play::count(lists.dComp.size(), "competitor lines"));
                                 std::string totals;
                                 for (const auto& row : state->volume->totals().rows())
                                     totals += (totals.empty() ? "" : "; ") + platform::u8(row.title) + " " +
                                               platform::u8(row.value);
                                 run.say("totals: " + totals);
                                 run.picture("pvol-volume");
                                 if (lists.dProp.empty())
                                     return PlayResult::failed("Bar Sol has no own lines");
                                 state->volume->changeDataView();
                                 state->phase = 2;
                                 return PlayResult::wait();
                             }
                             case 2: {
                                 if (!state->settled())
                                     return PlayResult::wait();
                                 const auto rows = state->volume->informe().numberOfRows(0);
                                 run.say("report: " + play::count(static_cast<std::size_t>(rows), "categories"));
                                 run.picture("pvol-report");
                                 state->volume->dismissView();
                                 state->phase = 3;
                                 return rows > 0 ? PlayResult::wait() : PlayResult::failed("the report is empty");
                             }
                             default:
                                 if (!navigator.modals().empty())
                                     return PlayResult::wait();
                                 state->phase = 0;
                                 return PlayResult::done();
                         }
                     }});

    steps.push_back(
        {"the installed base", [state](PlayRun& run) {
             auto& navigator = play::navigatorOf(run);
             switch (state->phase) {
                 case 0:
                     state->ib = std::make_shared<IBViewController>(kVolumeBarSol);
                     navigator.present(state->ib, ui::Presentation::fullScreen());
                     state->phase = 1;
                     return PlayResult::wait();
                 case 1: {
                     if (!state->ib->hasOrderButton() || state->ib->loading() || !state->settled())
                         return PlayResult::wait();
                     const auto& v = state->ib->vista();
                     run.say(
                         platform::u8(state->ib->title()) + ": " +
                         play::count(static_cast<std::size_t>(v.rows(IBView::kIB)), "installations") + ", " +
                         play::count(static_cast<std::size_t>(v.rows(IBView::kOA)), "assets") + ", " +
                         play::count(static_cast<std::size_t>(v.rows(IBView::kHVP) + v.rows(IBView::kHVA)), "visits"));
                     run.picture("pvol-installed-base");
                     if (v.rows(IBView::kIB) == 0 || v.rows(IBView::kOA) == 0)
                         return PlayResult::failed("the installed base's tables are empty");
                     state->ib->mostrarLinks();
                     if (!state->ib->pop())
                         return PlayResult::failed("\"Crear Orden IB\" showed no reasons");
                     run.say("order reasons: " + play::count(state->ib->pop()->listadoLinks().size(), "reasons"));
                     navigator.dismissPopover();
                     state->ib->closeModal();
                     state->phase = 2;
                     return PlayResult::wait();
                 }
                 default:
                     if (!navigator.modals().empty())
                         return PlayResult::wait();
                     state->phase = 0;
                     return PlayResult::done();
             }
         }});

    steps.push_back({"the de-duplication", [state](PlayRun& run) {
                         auto& navigator = play::navigatorOf(run);
                         auto& alerts = run.app().window().alerts();
                         switch (state->phase) {
                             case 0:
                                 state->selection = std::make_shared<PVControllerMultiSelect>(kDedupMaster);
                                 navigator.push(ui::Pane::detail, state->selection, false);
                                 state->phase = 1;
                                 return PlayResult::wait();
                             case 1: {
                                 // The second point of sale selected in the list joins the cards.
                                 auto info = std::make_shared<platform::DictionaryBox>();
                                 info->set(u"idPdV", platform::box(std::u16string(kDedupMerged)));
                                 AppContext::current().notificationCenter().post(
                                     platform::Notification{PVRootView::kAddPdV, nullptr, info});
                                 state->phase = 2;
                                 return PlayResult::wait();
                             }
                             case 2: {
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
                                 state->selection->btnDeduplicarPressed();
                                 state->phase = 3;
                                 return PlayResult::wait();
                             }
                             case 3: {
                                 const auto alert = alerts.visibleAlert();
                                 if (!alert)
                                     return PlayResult::wait();
                                 std::string message = platform::u8(alert->message);
                                 for (auto& c : message)
                                     c = c == '\n' ? ' ' : c;
                                 run.say("deduplication answer: " + platform::u8(alert->title) + ": " + message);
                                 if (alert->title != u"Información")
                                     return PlayResult::failed("the de-duplication failed: " + message);
                                 state->phase = 4;
                                 return PlayResult::wait();
                             }
                             case 4: {
                                 if (loadControlKept(kDedupMerged))
                                     return PlayResult::wait();
                                 const bool masterKept = loadControlKept(kDedupMaster);
                                 run.say(std::string("deleted: ") + platform::u8(kDedupMerged) +
                                         (masterKept ? ", master kept" : ", master deleted"));
                                 const auto buttons = alerts.visibleButtons();
                                 if (!buttons.empty())
                                     buttons.front()->click();
                                 navigator.pop(ui::Pane::detail, false);
                                 state->phase = 5;
                                 return masterKept ? PlayResult::wait() : PlayResult::failed("the master was deleted");
                             }
                             default:
                                 // The success starts a synchronisation in the background; the play goes on once it
                                 // ended, so that none of it still runs when the application ends.
                                 if (state->syncsEnded == 0)
                                     return PlayResult::wait();
                                 state->watching.clear();
                                 run.say("synchronised after the answer");
                                 state->phase = 0;
                                 return PlayResult::done();
                         }
                     }});

    steps.push_back({"the locator", [state](PlayRun& run) {
                         auto& navigator = play::navigatorOf(run);
                         if (state->phase == 0) {
                             state->locator = std::make_shared<XoLocalViewController>(kVolumeBarSol, u"Bar Sol");
                             navigator.showPopover(state->locator, XoLocalViewController::kContentSize, nullptr,
                                                   ui::Rect{550, 100, 150, 35});
                             state->phase = 1;
                             return PlayResult::wait();
                         }
                         if (const auto alert = run.app().window().alerts().visibleAlert())
                             return PlayResult::failed("the locator says \"" + platform::u8(alert->message) + "\"");
                         const auto& map = state->locator->mapView();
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
                         navigator.dismissPopover();
                         state->phase = 0;
                         return PlayResult::done();
                     }});
    return steps;
}

}  // namespace app
