// The distributors' sequences. "distributors": "Mis Distribuidores" opened from the menu, its list and sections, the
// type "Mayorista" picked in the filter popover, "Distribuciones Levante S.L." chosen into the detail, its logistics,
// contacts, activities, the history and action-plan pages, the profit and loss with its link to the purchase report;
// then a comment written on "cervezas artesanas del Moncayo" and synchronised. "distributors-shown": the same
// steps, then the comment as the back end confirmed it. Pictures: distributors-list, distributors-filter,
// distributor-detail, distributor-logistics, distributor-contacts, distributor-activities, distributor-history,
// distributor-action-plans, distributor-profit, distributor-purchases, distributor-comment. Every screen is reached,
// worked and left by taps and typing on the views the window shows.
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/dashboards/DSTBRootView.h"
#include "app/dashboards/DSTRBDetail.h"
#include "app/dashboards/DSTRBFilter.h"
#include "app/dashboards/DSTRBSubscreens.h"
#include "app/dashboards/ProfitLossDashboards.h"
#include "app/dashboards/PurchaseDashboard.h"
#include "app/dashboards/qt/DashboardView.h"
#include "app/dashboards/qt/DstrbViews.h"
#include "app/main/AppMain.h"
#include "app/main/plays/PdvPlaySteps.h"
#include "app/main/plays/PlaySequences.h"
#include "app/main/plays/PlayTable.h"
#include "app/pdv/PVActivities.h"
#include "app/pdv/PVContact.h"
#include "app/shell/WebScreens.h"
#include "app/shell/qt/ShellViews.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/ScreenView.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/TextFieldWidget.h"

namespace app {

namespace {

constexpr char16_t kDstrbPlayLevante[] = u"0000200001";
constexpr char16_t kDstrbPlayMoncayo[] = u"0000200007";
constexpr char16_t kDstrbPlayComment[] = u"Sirve los lunes; pedido mínimo 10 cajas.";
constexpr int kDstrbPlayMayorista = 1;  // the second type of the demo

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

// The list's row of the distributor, if it lists it.
std::optional<ui::IndexPath> dstrbRowOf(const DSTBRootView& list, const std::u16string& key) {
    for (int s = 0; s < list.numberOfSections(); ++s)
        for (int r = 0; r < list.numberOfRows(s); ++r)
            if (const auto* row = list.rowAt({s, r}); row && row->key == key)
                return ui::IndexPath{s, r};
    return std::nullopt;
}

// Taps the row of the list's table; false when the list shows no such row.
bool dstrbTapListRow(PlayRun& run, const std::shared_ptr<DSTBRootView>& list, ui::IndexPath path) {
    auto* view = play::shownView<dashboardsqt::DSTBRootViewWidget>(run, list);
    return view && play::clickRow(view->table(), path);
}

// Taps the row of the section menu that the detail (or its copy on the menu pane) shows; false when it shows none.
bool dstrbTapMenu(PlayRun& run, const std::shared_ptr<DSTRBDetail>& detail, ui::IndexPath path) {
    auto* view = play::shownView<dashboardsqt::DSTRBDetailWidget>(run, detail);
    return view && view->menu() && play::clickRow(view->menu(), path);
}

// Taps the row of the filter form in the popover; false when it shows none.
bool dstrbTapFilterRow(PlayRun& run, const std::shared_ptr<DSTRBFilter>& form, ui::IndexPath path) {
    return play::clickRow(play::shownView<ui::qt::TableWidget>(run, form), path);
}

// The section menu's copy on the menu pane, once a section was opened from a detail.
std::shared_ptr<DSTRBDetail> dstrbMenuCopy(PlayRun& run) {
    auto copy = dstrbTop<DSTRBDetail>(run, ui::Pane::master);
    return copy && copy->isRoot() ? copy : nullptr;
}

// A section of the root detail opened on the detail pane: `describe` says what it shows ("" while it waits).
PlayStep dstrbSectionStep(std::shared_ptr<DstrbPlayState> state, std::string name, std::string picture,
                          ui::IndexPath path, std::function<std::string(PlayRun&)> describe) {
    return {std::move(name), [state, picture, path, describe](PlayRun& run) {
                if (!state->root)
                    return PlayResult::failed("no root detail in the master pane");
                if (state->phase == 0) {
                    if (!dstrbTapMenu(run, state->root, path))
                        return PlayResult::failed("the menu pane shows no section row " + std::to_string(path.section) +
                                                  "." + std::to_string(path.row));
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
// the engine's own code does not run) shows them without it.
bool dstrbPlayWebPages() {
    const char* v = std::getenv("KOLVAET_PLAY_WEB_PAGES");
    return !v || std::string(v) != "0";
}

// A back-end page of the root detail: opened from its row, pictured, closed with its "Salir".
PlayStep dstrbPageStep(std::shared_ptr<DstrbPlayState> state, std::string name, std::string picture,
                       ui::IndexPath path) {
    return {name, [state, picture, path, name](PlayRun& run) {
                switch (state->phase) {
                    case 0:
                        if (!dstrbPlayWebPages())
                            shellqt::registerWebContainerWithoutEngine();
                        if (!dstrbTapMenu(run, state->root, path))
                            return PlayResult::failed("the menu pane shows no row for " + name);
                        state->phase = 1;
                        return PlayResult::wait();
                    case 1: {
                        auto web = dstrbModal<XoContenedorWeb>(run);
                        if (!web || !play::shownViewOf(run, web) || !state->settled())
                            return PlayResult::wait();
                        run.say(name + ": " + web->url.substr(0, web->url.find('?')));
                        run.picture(picture);
                        if (!play::tapButton(play::shownViewOf(run, web), QStringLiteral("Salir")))
                            return PlayResult::failed(name + " shows no \"Salir\"");
                        state->phase = 2;
                        return PlayResult::wait();
                    }
                    default:
                        return play::sheetsGone(run, state->settled, state->phase);
                }
            }};
}

// The list that the menu's "Mis Distribuidores" shows, once it has read its rows.
PlayStep dstrbListStep(std::shared_ptr<DstrbPlayState> state, std::string name,
                       std::function<PlayResult(PlayRun&)> shown) {
    return {std::move(name), [state, shown](PlayRun& run) {
                state->list = dstrbTop<DSTBRootView>(run, ui::Pane::master);
                if (!state->list || state->list->busy() || !play::shownViewOf(run, state->list) || !state->settled())
                    return PlayResult::wait();
                return shown(run);
            }};
}

// The distributor's row tapped in the list, until the detail pane shows its detail.
PlayStep dstrbChooseStep(std::shared_ptr<DstrbPlayState> state, std::u16string key,
                         std::function<PlayResult(PlayRun&)> shown) {
    return {"choosing " + platform::u8(key), [state, key, shown](PlayRun& run) {
                if (state->phase == 0) {
                    const auto path = dstrbRowOf(*state->list, key);
                    if (!path)
                        return PlayResult::failed("the list does not list " + platform::u8(key));
                    if (!dstrbTapListRow(run, state->list, *path))
                        return PlayResult::failed("the list draws no row for " + platform::u8(key));
                    state->phase = 1;
                    return PlayResult::wait();
                }
                auto detail = dstrbTop<DSTRBDetail>(run, ui::Pane::detail);
                if (!detail || detail->key() != key || !play::shownViewOf(run, detail) || !state->settled())
                    return PlayResult::wait();
                state->detail = detail;
                state->phase = 0;
                return shown(run);
            }};
}

// "cervezas artesanas del Moncayo" chosen from the list that the menu opens again, and its "Comentario" row.
std::vector<PlayStep> dstrbOpenComment(const std::shared_ptr<DstrbPlayState>& state) {
    std::vector<PlayStep> steps;
    steps.push_back(play::openMenuEntry(u"Mis Distribuidores"));
    steps.push_back(dstrbListStep(state, "the list again", [](PlayRun&) { return PlayResult::done(); }));
    steps.push_back(dstrbChooseStep(state, kDstrbPlayMoncayo, [](PlayRun&) { return PlayResult::done(); }));
    steps.push_back({"the comment's row", [state](PlayRun& run) {
                         if (state->phase == 0) {
                             if (!dstrbTapMenu(run, state->detail, {DSTRBDAgrup::kComentario, 0}))
                                 return PlayResult::failed("the detail shows no \"Comentario\" row");
                             state->phase = 1;
                             return PlayResult::wait();
                         }
                         auto comment = dstrbTop<DSTRBComment>(run, ui::Pane::detail);
                         if (!comment || !play::shownViewOf(run, comment) || !state->settled())
                             return PlayResult::wait();
                         state->shown = comment;
                         state->phase = 0;
                         return PlayResult::done();
                     }});
    return steps;
}

// The comment's box shown, null while it is not.
QPlainTextEdit* dstrbCommentBox(PlayRun& run, const ui::ScreenPtr& comment) {
    QWidget* view = play::shownViewOf(run, comment);
    if (!view)
        return nullptr;
    for (auto* w : view->findChildren<QWidget*>())
        if (auto* f = dynamic_cast<ui::qt::TextFieldWidget*>(w);
            f && f->model().id == DSTRBComment::kTextField && f->isVisible())
            return f->textEdit();
    return nullptr;
}

// The play's own names, apart from the other plays' in a batch of the library.
namespace distributors_play {

using State = std::shared_ptr<DstrbPlayState>;

// The filter form's rows tapped after "Filtros", one a phase, each once the form shows.
struct FilterTap {
    int phase;
    ui::IndexPath row;
    const char* missing;            // the failure when the form shows no such row
    bool picker = false;            // waits for the type picker too
    const char* picture = nullptr;  // taken before the tap
};
constexpr FilterTap kFilterTaps[] = {
    {1, {0, DSTRBFilter::kRowTipo}, "the filter shows no \"Tipo\" row"},
    {2, {1, kDstrbPlayMayorista}, "the filter's type picker shows no second type", true},
    {3, {0, DSTRBFilter::kRowBuscar}, "the filter shows no \"Buscar\" row", false, "distributors-filter"},
    // "Limpiar" shows every distributor again.
    {5, {0, DSTRBFilter::kRowLimpiar}, "the filter shows no \"Limpiar\" row"},
};

PlayResult theTypeFilter(PlayRun& run, const State& state) {
    auto& list = *state->list;
    auto form = std::dynamic_pointer_cast<DSTRBFilter>(dstrbNav(run).popover());
    const bool formShown = form && play::shownViewOf(run, form) && state->settled();
    for (const auto& tap : kFilterTaps) {
        if (tap.phase != state->phase)
            continue;
        if (!formShown || (tap.picker && !form->pickerOpen()))
            return PlayResult::wait();
        if (tap.picture)
            run.picture(tap.picture);
        if (!dstrbTapFilterRow(run, form, tap.row))
            return PlayResult::failed(tap.missing);
        ++state->phase;
        return PlayResult::wait();
    }
    switch (state->phase) {
        case 0:
        case 4: {
            // "Filtros" (again for the reset when the search closed the form).
            if (state->phase == 4 && (list.busy() || !state->settled()))
                return PlayResult::wait();
            if (state->phase == 4)
                run.say("filter " + platform::u8(list.fTipo().value_or(u"")) + ": " +
                        count(list.dataSource().size(), "distributors"));
            if (!form) {
                auto* view = play::shownView<dashboardsqt::DSTBRootViewWidget>(run, state->list);
                if (!view || !play::tapButton(view->filterButton()))
                    return PlayResult::failed("the list shows no \"Filtros\" to tap");
            }
            ++state->phase;
            return PlayResult::wait();
        }
        default:
            if (list.busy() || form || !state->settled())
                return PlayResult::wait();
            state->phase = 0;
            return PlayResult::done();
    }
}

PlayResult theLogistics(PlayRun& run, const State& state) {
    if (state->phase == 0) {
        if (!dstrbTapMenu(run, state->detail, {DSTRBDAgrup::kLogistica, 0}))
            return PlayResult::failed("the detail shows no \"Logística\" row");
        state->phase = 1;
        return PlayResult::wait();
    }
    auto logistics = dstrbTop<DSTRBLogic>(run, ui::Pane::detail);
    state->root = dstrbMenuCopy(run);
    if (!logistics || !state->root || !state->settled())
        return PlayResult::wait();
    run.say("logistics: " + count(logistics->subcon().size(), "sub-dealers") + ", " +
            count(logistics->distri().size(), "sub-distributors"));
    run.picture("distributor-logistics");
    state->phase = 0;
    return PlayResult::done();
}

PlayResult theProfitAndLossAndPurchases(PlayRun& run, const State& state) {
    switch (state->phase) {
        case 0:
            if (!dstrbTapMenu(run, state->root, {DSTRBDAgrup::kCuentaResultados, 0}))
                return PlayResult::failed("the menu pane shows no \"Cuenta de Resultados\" row");
            state->phase = 1;
            return PlayResult::wait();
        case 1: {
            auto profit = dstrbModal<ProfitLossDashboard>(run);
            auto* view = play::shownView<dashboardsqt::DashboardView>(run, profit);
            if (!view || profit->generation() == 0 || profit->loading() || !state->settled())
                return PlayResult::wait();
            run.say("profit and loss: " + count(static_cast<std::size_t>(profit->numberOfRows()), "concepts"));
            run.picture("distributor-profit");
            // The link to the purchase report, where the view draws it.
            for (const auto& link : profit->links())
                if (link.tag == ProfitLossDashboard::kInformeVenta) {
                    play::tap(view, ui::qt::toQRect(link.frame).center());
                    state->phase = 2;
                    return PlayResult::wait();
                }
            return PlayResult::failed("the profit and loss shows no link to the purchase report");
        }
        case 2: {
            auto report = dstrbModal<DISTAgrupacionMarcaViewController>(run);
            auto* view = play::shownView<dashboardsqt::DashboardView>(run, report);
            if (!view || report->generation() == 0 || report->loading() || !state->settled())
                return PlayResult::wait();
            run.say("purchases: " + count(static_cast<std::size_t>(report->numberOfRows()), "rows") +
                    (state->root->cuadroMando() ? ", dashboard kept" : ", dashboard lost"));
            run.picture("distributor-purchases");
            if (!play::tapButton(view, QStringLiteral("atras")))
                return PlayResult::failed("the purchase report shows no \"Atrás\"");
            state->phase = 3;
            return PlayResult::wait();
        }
        default:
            return play::sheetsGone(run, state->settled, state->phase);
    }
}

constexpr PlayRow<DstrbPlayState> kDstrbCommonSteps[] = {
    {.step = [](const State&) { return play::openMenuEntry(u"Mis Distribuidores"); }},
    {.step =
         [](const State& state) {
             return dstrbListStep(state, "the list", [state](PlayRun& run) {
                 std::string sections;
                 for (const auto& t : state->list->sectionTitles())
                     sections += " " + platform::u8(t);
                 run.say("list: " + count(state->list->dataSource().size(), "distributors") + ", sections" + sections);
                 run.picture("distributors-list");
                 return PlayResult::done();
             });
         }},
    {"the type filter", theTypeFilter},
    {.step =
         [](const State& state) {
             return dstrbChooseStep(state, kDstrbPlayLevante, [state](PlayRun& run) {
                 const auto header = state->detail->headerController();
                 run.say("detail " + platform::u8(state->detail->key()) + ": " +
                         count(static_cast<std::size_t>(header ? header->numberOfSections() : 0), "sections") + ", " +
                         std::to_string(static_cast<int>(*state->detail->rowHeight({1, 0}))) + " points");
                 run.picture("distributor-detail");
                 return PlayResult::done();
             });
         }},
    {"the logistics", theLogistics},
    {.step =
         [](const State& state) {
             return dstrbSectionStep(state, "the contacts", "distributor-contacts", {DSTRBDAgrup::kContactos, 0},
                                     [](PlayRun& run) -> std::string {
                                         auto c = dstrbTop<PVContact>(run, ui::Pane::detail);
                                         return c ? "contacts: " + count(c->contactos().size(), "persons") : "";
                                     });
         }},
    {.step =
         [](const State& state) {
             return dstrbSectionStep(
                 state, "the activities", "distributor-activities", {DSTRBDAgrup::kActividades, 0},
                 [state](PlayRun& run) -> std::string {
                     auto a = dstrbTop<PVActivities>(run, ui::Pane::detail);
                     if (!a)
                         return "";
                     return "activities: role " + platform::u8(a->bpRol()) + ", menu rows " +
                            std::to_string(state->root->agrup()->numberOfRows(DSTRBDAgrup::kActividades));
                 });
         }},
    {.step =
         [](const State& state) {
             return dstrbPageStep(state, "history page", "distributor-history", {DSTRBDAgrup::kActividades, 1});
         }},
    {.step =
         [](const State& state) {
             return dstrbPageStep(state, "action plans page", "distributor-action-plans",
                                  {DSTRBDAgrup::kPlanesAccion, 0});
         }},
    {"the profit and loss and the purchase report", theProfitAndLossAndPurchases},
};

std::vector<PlayStep> dstrbCommonSteps(const std::shared_ptr<DstrbPlayState>& state) {
    return playTable(kDstrbCommonSteps, state);
}

// Typed into its box; the comment is recorded when the screen goes, here for the logistics from the menu pane's
// copy.
PlayResult theComment(PlayRun& run, const State& state) {
    if (state->phase == 0) {
        auto* box = dstrbCommentBox(run, state->shown);
        if (!box)
            return PlayResult::failed("the comment's box is not shown");
        play::tap(box->viewport(), box->viewport()->rect().center());
        play::replaceText(box, QString::fromStdU16String(kDstrbPlayComment));
        state->phase = 1;
        return PlayResult::wait();
    }
    if (state->phase == 1) {
        if (!state->settled())
            return PlayResult::wait();
        run.picture("distributor-comment");
        if (!dstrbTapMenu(run, dstrbMenuCopy(run), {DSTRBDAgrup::kLogistica, 0}))
            return PlayResult::failed("the menu pane shows no \"Logística\" row");
        state->phase = 2;
        return PlayResult::wait();
    }
    if (!dstrbTop<DSTRBLogic>(run, ui::Pane::detail) || !state->settled())
        return PlayResult::wait();
    run.say("comment written");
    state->phase = 0;
    return PlayResult::done();
}

PlayResult theConfirmedComment(PlayRun& run, const State& state) {
    const auto& comment = static_cast<DSTRBComment&>(*state->shown);
    const auto rows = makeKolvaDstrbStore()->comments(kDstrbPlayMoncayo);
    const bool pending = !rows.empty() && (rows[0].upsertText || rows[0].updateText);
    run.say(std::string("comment ") + platform::u8(kDstrbPlayMoncayo) + (pending ? " pending: " : " confirmed: ") +
            platform::u8(comment.shownText()));
    run.picture("distributor-comment");
    return pending || rows.empty() ? PlayResult::failed("the comment is not confirmed") : PlayResult::done();
}

constexpr PlayRow<DstrbPlayState> kDistributorsPlay[] = {
    {.steps = dstrbCommonSteps},
    {.steps = dstrbOpenComment},
    {"the comment", theComment},
    {.step = [](const State&) { return play::synchronisationStep(); }},
};

constexpr PlayRow<DstrbPlayState> kDistributorsShownPlay[] = {
    {.steps = dstrbCommonSteps},
    {.steps = dstrbOpenComment},
    {"the confirmed comment", theConfirmedComment},
};

}  // namespace distributors_play

}  // namespace

std::vector<PlayStep> distributorsPlay(DistributorsMode mode) {
    return mode == DistributorsMode::edit ? playTable(distributors_play::kDistributorsPlay)
                                          : playTable(distributors_play::kDistributorsShownPlay);
}

}  // namespace app
