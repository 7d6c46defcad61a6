// The distributors' sequences. "distributors": "Mis Distribuidores" opened from the menu, its list and sections, the
// type "Mayorista" picked in the filter popover, "Distribuciones Levante S.L." chosen into the detail, its logistics,
// contacts, activities, the history and action-plan pages, the profit and loss with its link to the purchase report;
// then a comment written on "cervezas artesanas del Moncayo" and synchronised. "distributors-shown": the same
// steps, then the comment as the back end confirmed it. Pictures: distributors-list, distributors-filter,
// distributor-detail, distributor-logistics, distributor-contacts, distributor-activities, distributor-history,
// distributor-action-plans, distributor-profit, distributor-purchases, distributor-comment.
#include <cstdlib>
#include <memory>
#include <string>

#include "app/dashboards/DSTBRootView.h"
#include "app/dashboards/DSTRBDetail.h"
#include "app/dashboards/DSTRBFilter.h"
#include "app/dashboards/DSTRBSubscreens.h"
#include "app/dashboards/ProfitLossDashboards.h"
#include "app/dashboards/PurchaseDashboard.h"
#include "app/main/AppMain.h"
#include "app/main/plays/PlaySequences.h"
#include "app/pdv/PVActivities.h"
#include "app/pdv/PVContact.h"
#include "app/shell/WebScreens.h"
#include "app/shell/XoSincronizacion.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/ScreenView.h"
#include "platform/ui/qt/ViewRegistry.h"

namespace app {

namespace {

constexpr char16_t kDstrbPlayLevante[] = u"0000200001";
constexpr char16_t kDstrbPlayMoncayo[] = u"0000200007";
constexpr char16_t kDstrbPlayComment[] = u"Sirve los lunes; pedido mínimo 10 cajas.";
constexpr std::size_t kDstrbPlayMayorista = 1;  // the second type of the demo

using play::count;

struct DstrbPlayState {
    std::shared_ptr<DSTBRootView> list;
    std::shared_ptr<DSTRBDetail> detail;  // the detail pane's
    std::shared_ptr<DSTRBDetail> root;    // the master pane's, once a section was mirrored
    std::shared_ptr<ui::Screen> shown;
    int phase = 0;
    play::Settle settled;
};

ui::Navigator& dstrbNav(PlayRun& run) {
    return run.app().window().navigator();
}

template <class S>
std::shared_ptr<S> dstrbTop(PlayRun& run, ui::Pane pane) {
    const auto stack = dstrbNav(run).stack(pane);
    return stack.empty() ? nullptr : std::dynamic_pointer_cast<S>(stack.back());
}

template <class S>
std::shared_ptr<S> dstrbModal(PlayRun& run) {
    const auto modals = dstrbNav(run).modals();
    return modals.empty() ? nullptr : std::dynamic_pointer_cast<S>(modals.back());
}

// A section of the root detail opened on the detail pane: `describe` says what it shows ("" while it waits).
PlayStep dstrbSectionStep(std::shared_ptr<DstrbPlayState> state, std::string name, std::string picture,
                          ui::IndexPath path, std::function<std::string(PlayRun&)> describe) {
    return {std::move(name), [state, picture, path, describe](PlayRun& run) {
                if (!state->root)
                    return PlayResult::failed("no root detail in the master pane");
                if (state->phase == 0) {
                    state->root->navigateSelectedPath(path);
                    state->phase = 1;
                    return PlayResult::wait();
                }
                if (!state->settled())
                    return PlayResult::wait();
                const std::string said = describe(run);
                if (said.empty())
                    return PlayResult::wait();
                run.say(said);
                run.picture(picture);
                state->phase = 0;
                return said.find("failed") == std::string::npos ? PlayResult::done() : PlayResult::failed(said);
            }};
}

// Whether the back-end pages are shown in the web engine: KOLVAET_PLAY_WEB_PAGES=0 (the sanitizer builds, where
// the engine's own code does not run) shows them as a plain screen.
bool dstrbPlayWebPages() {
    const char* v = std::getenv("KOLVAET_PLAY_WEB_PAGES");
    return !v || std::string(v) != "0";
}

// A back-end page of the root detail: presented, pictured, dismissed.
PlayStep dstrbPageStep(std::shared_ptr<DstrbPlayState> state, std::string name, std::string picture,
                       ui::IndexPath path) {
    return {name, [state, picture, path, name](PlayRun& run) {
                if (state->phase == 0) {
                    if (!dstrbPlayWebPages())
                        ui::qt::ViewRegistry::add(u"XoContenedorWeb", [](const ui::ScreenPtr& s, QWidget* parent) {
                            return new ui::qt::ScreenView(s, parent);
                        });
                    state->root->navigateSelectedPath(path);
                    state->phase = 1;
                    return PlayResult::wait();
                }
                auto web = dstrbModal<XoContenedorWeb>(run);
                if (!web)
                    return PlayResult::failed(name + " did not open");
                if (!state->settled())
                    return PlayResult::wait();
                run.say(name + ": " + web->url.substr(0, web->url.find('?')));
                run.picture(picture);
                dstrbNav(run).dismiss(web);
                state->phase = 0;
                return PlayResult::done();
            }};
}

std::vector<PlayStep> dstrbCommonSteps(const std::shared_ptr<DstrbPlayState>& state) {
    std::vector<PlayStep> steps;
    steps.push_back(play::openMenuEntry(u"Mis Distribuidores"));
    steps.push_back({"the list", [state](PlayRun& run) {
                         if (!state->list)
                             state->list = dstrbTop<DSTBRootView>(run, ui::Pane::master);
                         if (!state->list || state->list->busy() || !state->settled())
                             return PlayResult::wait();
                         std::string sections;
                         for (const auto& t : state->list->sectionTitles())
                             sections += " " + platform::u8(t);
                         run.say("list: " + count(state->list->dataSource().size(), "distributors") + ", sections" +
                                 sections);
                         run.picture("distributors-list");
                         return PlayResult::done();
                     }});
    steps.push_back({"the type filter", [state](PlayRun& run) {
                         auto& list = *state->list;
                         switch (state->phase) {
                             case 0: {
                                 list.tapFilterButton();
                                 auto form = std::dynamic_pointer_cast<DSTRBFilter>(dstrbNav(run).popover());
                                 if (!form)
                                     return PlayResult::failed("the filter popover did not open");
                                 form->tapRow({0, DSTRBFilter::kRowTipo});
                                 form->pickRow(kDstrbPlayMayorista);
                                 state->phase = 1;
                                 return PlayResult::wait();
                             }
                             case 1: {
                                 auto form = std::dynamic_pointer_cast<DSTRBFilter>(dstrbNav(run).popover());
                                 if (!form)
                                     return PlayResult::failed("the filter popover went");
                                 if (!state->settled())
                                     return PlayResult::wait();
                                 run.picture("distributors-filter");
                                 form->tapRow({0, DSTRBFilter::kRowBuscar});
                                 state->phase = 2;
                                 return PlayResult::wait();
                             }
                             default:
                                 if (list.busy())
                                     return PlayResult::wait();
                                 run.say("filter " + platform::u8(list.fTipo().value_or(u"")) + ": " +
                                         count(list.dataSource().size(), "distributors"));
                                 list.resetFilters();
                                 state->phase = 0;
                                 return PlayResult::done();
                         }
                     }});
    steps.push_back({"the detail", [state](PlayRun& run) {
                         auto& list = *state->list;
                         if (state->phase == 0) {
                             if (list.busy())
                                 return PlayResult::wait();
                             for (int s = 0; s < list.numberOfSections(); ++s)
                                 for (int r = 0; r < list.numberOfRows(s); ++r)
                                     if (const auto* row = list.rowAt({s, r}); row && row->key == kDstrbPlayLevante)
                                         list.tapRow({s, r});
                             state->detail = dstrbTop<DSTRBDetail>(run, ui::Pane::detail);
                             if (!state->detail || state->detail->key() != kDstrbPlayLevante)
                                 return PlayResult::failed("the detail did not load Distribuciones Levante S.L.");
                             state->phase = 1;
                             return PlayResult::wait();
                         }
                         if (!state->settled())
                             return PlayResult::wait();
                         const auto header = state->detail->headerController();
                         run.say("detail " + platform::u8(state->detail->key()) + ": " +
                                 count(static_cast<std::size_t>(header ? header->numberOfSections() : 0), "sections") +
                                 ", " + std::to_string(static_cast<int>(*state->detail->rowHeight({1, 0}))) +
                                 " points");
                         run.picture("distributor-detail");
                         state->phase = 0;
                         return PlayResult::done();
                     }});
    steps.push_back({"the logistics", [state](PlayRun& run) {
                         if (state->phase == 0) {
                             state->detail->navigateSelectedPath({DSTRBDAgrup::kLogistica, 0});
                             state->phase = 1;
                             return PlayResult::wait();
                         }
                         auto logistics = dstrbTop<DSTRBLogic>(run, ui::Pane::detail);
                         state->root = dstrbTop<DSTRBDetail>(run, ui::Pane::master);
                         if (!logistics || !state->root || !state->settled())
                             return PlayResult::wait();
                         run.say("logistics: " + count(logistics->subcon().size(), "sub-dealers") + ", " +
                                 count(logistics->distri().size(), "sub-distributors"));
                         run.picture("distributor-logistics");
                         state->phase = 0;
                         return PlayResult::done();
                     }});
    steps.push_back(dstrbSectionStep(
        state, "the contacts", "distributor-contacts", {DSTRBDAgrup::kContactos, 0}, [](PlayRun& run) -> std::string {
            auto c = dstrbTop<PVContact>(run, ui::Pane::detail);
            return c ? "contacts: " + count(c->contactos().size(), "persons") : "failed: no contact list";
        }));
    steps.push_back(dstrbSectionStep(state, "the activities", "distributor-activities", {DSTRBDAgrup::kActividades, 0},
                                     [state](PlayRun& run) -> std::string {
                                         auto a = dstrbTop<PVActivities>(run, ui::Pane::detail);
                                         if (!a)
                                             return "failed: no activity tab";
                                         return "activities: role " + platform::u8(a->bpRol()) + ", menu rows " +
                                                std::to_string(
                                                    state->root->agrup()->numberOfRows(DSTRBDAgrup::kActividades));
                                     }));
    steps.push_back(dstrbPageStep(state, "history page", "distributor-history", {DSTRBDAgrup::kActividades, 1}));
    steps.push_back(
        dstrbPageStep(state, "action plans page", "distributor-action-plans", {DSTRBDAgrup::kPlanesAccion, 0}));
    steps.push_back(
        {"the profit and loss and the purchase report", [state](PlayRun& run) {
             switch (state->phase) {
                 case 0:
                     state->root->navigateSelectedPath({DSTRBDAgrup::kCuentaResultados, 0});
                     state->phase = 1;
                     return PlayResult::wait();
                 case 1: {
                     auto profit = dstrbModal<ProfitLossDashboard>(run);
                     if (!profit || profit->generation() == 0 || profit->loading() || !state->settled())
                         return PlayResult::wait();
                     run.say("profit and loss: " + count(static_cast<std::size_t>(profit->numberOfRows()), "concepts"));
                     run.picture("distributor-profit");
                     profit->tapLink(ProfitLossDashboard::kInformeVenta);
                     state->phase = 2;
                     return PlayResult::wait();
                 }
                 default: {
                     auto report = dstrbModal<DISTAgrupacionMarcaViewController>(run);
                     if (!report || report->generation() == 0 || report->loading() || !state->settled())
                         return PlayResult::wait();
                     run.say("purchases: " + count(static_cast<std::size_t>(report->numberOfRows()), "rows") +
                             (state->root->cuadroMando() ? ", dashboard kept" : ", dashboard lost"));
                     run.picture("distributor-purchases");
                     report->closeModal();
                     state->phase = 0;
                     return PlayResult::done();
                 }
             }
         }});
    return steps;
}

}  // namespace

std::vector<PlayStep> distributorsPlay(DistributorsMode mode) {
    auto state = std::make_shared<DstrbPlayState>();
    std::vector<PlayStep> steps = dstrbCommonSteps(state);
    if (mode == DistributorsMode::edit) {
        steps.push_back({"the comment", [state](PlayRun& run) {
                             if (state->phase == 0) {
                                 auto comment =
                                     std::make_shared<DSTRBComment>(kDstrbPlayMoncayo, makeKolvaDstrbStore());
                                 dstrbNav(run).push(ui::Pane::detail, comment, false);
                                 state->shown = comment;
                                 state->phase = 1;
                                 return PlayResult::wait();
                             }
                             if (!state->settled())
                                 return PlayResult::wait();
                             auto& comment = static_cast<DSTRBComment&>(*state->shown);
                             comment.textChanged(DSTRBComment::kTextField, kDstrbPlayComment);
                             run.picture("distributor-comment");
                             dstrbNav(run).pop(ui::Pane::detail, false);
                             run.say("comment written");
                             state->phase = 0;
                             return PlayResult::done();
                         }});
        steps.push_back({"the synchronisation",
                         [state](PlayRun& run) {
                             if (state->phase == 0) {
                                 auto sync = std::make_shared<XoSincronizacion>();
                                 dstrbNav(run).present(sync, ui::Presentation::formSheet(XoSincronizacion::kSheetSize));
                                 state->shown = sync;
                                 state->phase = 1;
                                 return PlayResult::wait();
                             }
                             if (state->phase == 1) {
                                 if (!state->settled())
                                     return PlayResult::wait();
                                 static_cast<XoSincronizacion&>(*state->shown).realizarSincronizacion();
                                 state->phase = 2;
                                 return PlayResult::wait();
                             }
                             if (XoSincronizacion::runsInProgress() > 0)
                                 return PlayResult::wait();
                             for (const auto& m : dstrbNav(run).modals())
                                 if (m == state->shown)
                                     dstrbNav(run).dismiss(m);
                             run.say("synchronisation completed");
                             state->phase = 0;
                             return PlayResult::done();
                         },
                         600});
    } else {
        steps.push_back({"the confirmed comment", [](PlayRun& run) {
                             auto store = makeKolvaDstrbStore();
                             const auto rows = store->comments(kDstrbPlayMoncayo);
                             const bool pending = !rows.empty() && (rows[0].upsertText || rows[0].updateText);
                             auto comment = std::make_shared<DSTRBComment>(kDstrbPlayMoncayo, store);
                             dstrbNav(run).push(ui::Pane::detail, comment, false);
                             run.say(std::string("comment ") + platform::u8(kDstrbPlayMoncayo) +
                                     (pending ? " pending: " : " confirmed: ") + platform::u8(comment->shownText()));
                             run.picture("distributor-comment");
                             return pending || rows.empty() ? PlayResult::failed("the comment is not confirmed")
                                                            : PlayResult::done();
                         }});
    }
    return steps;
}

}  // namespace app
