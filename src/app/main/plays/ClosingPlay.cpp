// The "closing" sequence, on the demo week's Wednesday: Bar Sol's Monday visit opened from the menu, the result
// that loses the barrel taken in the results form, a next-visit date and comment, then "Finalizar": the zone's
// survey opens, takes one answer and finishes the visit, which then waits in the pending-close list until two
// synchronisations close it. "closing-ga" (role GA): another demo visit's results form is opened twice from the
// detail's button, each time "Asignar acción comercial" is tapped and the nearly used-up commercial action chosen
// in the action picker beside it (each form has room for its one unit left), and "Finalizar" is refused with the
// quota message. Pictures: closing-detail, closing-survey, closing-messages, closing-synchronised; closing-picker,
// closing-quota.
#include <QtCore/QString>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/actions/XoEncuesta.h"
#include "app/activity/XoActionPicker.h"
#include "app/activity/XoActivityDetail.h"
#include "app/activity/XoActivityForm.h"
#include "app/activity/XoActivityRoot.h"
#include "app/activity/qt/ActivityDetailViews.h"
#include "app/activity/qt/ActivityFormViews.h"
#include "app/main/AppMain.h"
#include "app/main/plays/PdvPlaySteps.h"
#include "app/main/plays/PlaySequences.h"
#include "app/shell/AppContext.h"
#include "app/shell/RootViewController.h"
#include "app/shell/XoActivityControl.h"
#include "app/shell/XoSincronizacion.h"
#include "packages/kolva/Activities.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"
#include "platform/ui/qt/TableWidget.h"

namespace app {

namespace {

using play::clickRow;
using play::navigatorOf;
using play::quoted;
using play::top;
using play::widgetOf;

constexpr char16_t kClosingPlayVisit[] = u"0004000001";         // ZP10 at Bar Sol
constexpr char16_t kClosingPlayQuotaVisit[] = u"0004000003";    // ZP10 at Restaurante Casa Pepe
constexpr char16_t kClosingPlayNearlyUsedUp[] = u"A000000002";  // plan 10, assigned 9
constexpr int kClosingPlayFinish = 4;                           // "Finalizar" in the activity's menu
constexpr char16_t kClosingPlayAssignCode[] = u"0020";          // "Asignar acción comercial"
constexpr char16_t kClosingPlayAssignGroup[] = u"ZR400020";

struct ClosingPlayState {
    bool tapped = false;
    play::Settle settled;
    std::shared_ptr<XoActivityDetail> detail;
    std::shared_ptr<XoActivityRoot> root;
    std::shared_ptr<XoActivityForm> form;
    std::shared_ptr<XoEncuesta> survey;
    std::shared_ptr<XoContenedorAcciones> picker;
    std::shared_ptr<XoSincronizacion> sync;
    int syncs = 0;
    bool formClosed = false;

    void next() { tapped = false; }
};

// The visit opened from the menu, with its detail and its root menu shown.
PlayStep closingOpenVisit(std::shared_ptr<ClosingPlayState> state, std::u16string id) {
    return {"the visit " + platform::u8(id), [state, id](PlayRun& run) {
                auto& nav = navigatorOf(run);
                if (!state->tapped) {
                    const auto master = nav.stack(ui::Pane::master);
                    auto* menu = master.empty() ? nullptr : dynamic_cast<RootViewController*>(master.front().get());
                    if (!menu)
                        return PlayResult::failed("the menu pane shows no menu");
                    if (!kolva::ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(id))
                        return PlayResult::failed("the demo data has no activity " + platform::u8(id));
                    menu->navigateToActivity(MenuActivity{MenuActivity::Kind::open, id, u"E0002"});
                    state->tapped = true;
                    return PlayResult::wait();
                }
                state->detail = top<XoActivityDetail>(run, ui::Pane::detail);
                state->root = top<XoActivityRoot>(run, ui::Pane::master);
                if (!state->detail || state->detail->key() != id || !state->root || !state->settled())
                    return PlayResult::wait();
                state->next();
                const auto finish = state->root->buttonTitle(kClosingPlayFinish);
                if (!finish || *finish != u"Finalizar")
                    return PlayResult::failed("the activity's menu has no \"Finalizar\"");
                run.say("visit " + quoted(state->detail->title()) + ": " +
                        play::count(state->detail->resultados().size(), "results"));
                return PlayResult::done();
            }};
}

std::vector<PlayStep> closingPlaySteps() {
    auto state = std::make_shared<ClosingPlayState>();
    std::vector<PlayStep> steps;
    steps.push_back(closingOpenVisit(state, kClosingPlayVisit));

    steps.push_back(
        {"the result that loses the barrel", [state](PlayRun& run) {
             if (!state->tapped) {
                 state->form = state->detail->actionInsertResu();
                 if (!state->form)
                     return PlayResult::failed("the detail opens no results form");
                 state->tapped = true;
                 return PlayResult::wait();
             }
             if (state->form) {
                 if (!state->settled())
                     return PlayResult::wait();
                 bool chosen = false;
                 const auto& categs = state->form->categs();
                 for (std::size_t c = 0; c < categs.size() && !chosen; ++c)
                     for (std::size_t r = 0; r < categs[c].elements.size() && !chosen; ++r)
                         if (categs[c].elements[r].code == u"0070" && categs[c].elements[r].group == u"ZR100010") {
                             state->form->select(c, r);
                             chosen = true;
                         }
                 if (!chosen)
                     return PlayResult::failed("the results form has no result 0070 of ZR100010");
                 state->form->cancelSelection();
                 state->form.reset();
                 return PlayResult::wait();
             }
             const auto& rs = state->detail->resultados();
             if (std::none_of(rs.begin(), rs.end(), [](const DetailResult& r) { return r.code == u"0070"; }))
                 return PlayResult::wait();
             state->next();
             const platform::Calendar calendar(AppContext::current().zone());
             const auto week = calendar.components(AppContext::current().clockOrSystem().now() + 7 * 86400);
             const auto nextVisit = week ? calendar.date(week->year, week->month, week->day, 10, 0) : std::nullopt;
             if (!nextVisit)
                 return PlayResult::failed("no next-visit date a week on");
             state->detail->changeDate(*nextVisit);
             state->detail->textChanged(detail_field_ids::kNextComment, u"Volver con la cartelería nueva");
             run.say("results: " + play::count(rs.size(), "shown") + ", next visit in a week");
             run.picture("closing-detail");
             return PlayResult::done();
         }});

    steps.push_back({"\"Finalizar\" and the survey", [state](PlayRun& run) {
                         if (!state->tapped) {
                             state->root->tapButton(kClosingPlayFinish);
                             state->tapped = true;
                             return PlayResult::wait();
                         }
                         if (!state->survey)
                             for (const auto& m : navigatorOf(run).modals())
                                 if (auto s = std::dynamic_pointer_cast<XoEncuesta>(m))
                                     state->survey = s;
                         if (!state->survey || state->survey->respuestas().empty() || !state->settled())
                             return PlayResult::wait();
                         state->next();
                         const auto& head = state->survey->cuestionario();
                         if (!head)
                             return PlayResult::failed("the survey has no questionnaire");
                         state->survey->cambioSeleccion(0, 0, true);
                         run.say("survey " + platform::u8(head->idSurvey) + ": " + quoted(state->survey->title()) +
                                 ", " + play::count(state->survey->respuestas().size(), "answers"));
                         return PlayResult::done();
                     }});

    steps.push_back({"the survey answered", [state](PlayRun& run) {
                         if (!state->settled())
                             return PlayResult::wait();
                         run.picture("closing-survey");
                         state->survey->finalizarActividad();
                         return PlayResult::done();
                     }});

    steps.push_back({"the closing", [state](PlayRun& run) {
                         if (!XoActivityControl::estaPendienteCerrar(kClosingPlayVisit) || !state->settled())
                             return PlayResult::wait();
                         const auto alert = run.app().window().alerts().visibleAlert();
                         run.say("closed: " + platform::u8(kClosingPlayVisit) + " waits for the back end" +
                                 (alert ? "; says " + quoted(alert->message) : std::string()));
                         run.picture("closing-messages");
                         return PlayResult::done();
                     }});

    // The results wait for the back end: the first synchronisation sends them, the second closes the visit.
    steps.push_back({"the synchronisations",
                     [state](PlayRun& run) {
                         auto& nav = navigatorOf(run);
                         if (state->syncs < 2 && !state->sync) {
                             state->sync = std::make_shared<XoSincronizacion>();
                             nav.present(state->sync, ui::Presentation::formSheet(XoSincronizacion::kSheetSize));
                             state->tapped = false;
                             return PlayResult::wait();
                         }
                         if (state->sync && !state->tapped) {
                             if (!state->settled())
                                 return PlayResult::wait();
                             state->sync->realizarSincronizacion();
                             state->tapped = true;
                             return PlayResult::wait();
                         }
                         if (state->sync) {
                             if (XoSincronizacion::runsInProgress() > 0)
                                 return PlayResult::wait();
                             nav.dismiss(state->sync);
                             state->sync.reset();
                             ++state->syncs;
                             return PlayResult::wait();
                         }
                         if (XoActivityControl::estaPendienteCerrar(kClosingPlayVisit) || !state->settled())
                             return PlayResult::wait();
                         state->next();
                         const auto alert = run.app().window().alerts().visibleAlert();
                         run.say("synchronised: " + platform::u8(kClosingPlayVisit) + " closed" +
                                 (alert ? "; asks " + quoted(alert->message) : std::string()));
                         run.picture("closing-synchronised");
                         return PlayResult::done();
                     },
                     600});
    return steps;
}

// How many results of the visit name the action.
std::size_t closingPlayResultsNaming(const XoActivityDetail& detail, const std::u16string& action) {
    const auto& rs = detail.resultados();
    return static_cast<std::size_t>(std::count_if(rs.begin(), rs.end(), [&](const DetailResult& r) {
        return r.code == kClosingPlayAssignCode && r.group == kClosingPlayAssignGroup && r.objType == u"1" &&
               r.objId == action;
    }));
}

// The results form opened with the detail's button, "Asignar acción comercial" tapped, the nearly used-up action
// tapped in the picker beside it and the form closed with "Aceptar"; the detail then shows `round` results naming
// the action.
PlayStep closingAssignThroughForm(std::shared_ptr<ClosingPlayState> state, std::size_t round) {
    return {"the results form assigns the nearly used-up action (" + std::to_string(round) + ")",
            [state, round](PlayRun& run) {
                auto& nav = navigatorOf(run);
                auto* detailView = widgetOf<activityqt::ActivityDetailWidget>(run, state->detail);
                if (!detailView)
                    return PlayResult::failed("the detail has no view");
                if (!state->tapped) {
                    if (!detailView->resultsButton()->isVisible())
                        return PlayResult::failed("the detail shows no \"Seleccionar Resultados\"");
                    detailView->resultsButton()->click();
                    state->tapped = true;
                    return PlayResult::wait();
                }
                if (!state->form) {
                    const auto modals = nav.modals();
                    state->form = modals.empty() ? nullptr : std::dynamic_pointer_cast<XoActivityForm>(modals.back());
                    auto* shown = widgetOf<activityqt::ActivityFormWidget>(run, state->form);
                    if (!shown || !state->settled()) {
                        state->form.reset();
                        return PlayResult::wait();
                    }
                    const auto& categs = state->form->categs();
                    for (std::size_t c = 0; c < categs.size() && c < shown->tables().size(); ++c)
                        for (std::size_t r = 0; r < categs[c].elements.size(); ++r)
                            if (categs[c].elements[r].code == kClosingPlayAssignCode &&
                                categs[c].elements[r].group == kClosingPlayAssignGroup &&
                                clickRow(shown->tables()[c], {0, static_cast<int>(r)}))
                                return PlayResult::wait();
                    return PlayResult::failed("the results form has no result 0020 of ZR400020");
                }
                if (!state->picker) {
                    state->picker = state->form->contenedorActivaciones();
                    if (!state->picker || nav.popover() != state->picker || !state->settled()) {
                        state->picker.reset();
                        return PlayResult::wait();
                    }
                    const auto& items = state->picker->listadoAcciones();
                    const auto it = std::find_if(items.begin(), items.end(), [](const PickerItem& i) {
                        const auto* a = std::get_if<PickerAction>(&i);
                        return a && a->actionId == kClosingPlayNearlyUsedUp;
                    });
                    if (it == items.end())
                        return PlayResult::failed("the picker does not offer " +
                                                  platform::u8(kClosingPlayNearlyUsedUp));
                    if (round == 1) {
                        run.say("picker: " + play::count(items.size(), "actions") + ", " +
                                platform::u8(kClosingPlayNearlyUsedUp) + " among them");
                        run.picture("closing-picker");
                    }
                    if (!clickRow(widgetOf<ui::qt::TableWidget>(run, state->picker),
                                  {0, static_cast<int>(it - items.begin())}))
                        return PlayResult::failed("the picker shows no row for the action");
                    return PlayResult::wait();
                }
                if (nav.popover() == state->picker)
                    return PlayResult::wait();
                if (!state->formClosed) {
                    auto* shown = widgetOf<activityqt::ActivityFormWidget>(run, state->form);
                    if (!shown)
                        return PlayResult::failed("the results form went away");
                    shown->titleBar()->button()->click();  // "Aceptar": the form writes as it closes
                    state->formClosed = true;
                    return PlayResult::wait();
                }
                if (closingPlayResultsNaming(*state->detail, kClosingPlayNearlyUsedUp) < round ||
                    !state->settled())
                    return PlayResult::wait();
                state->form.reset();
                state->picker.reset();
                state->formClosed = false;
                state->next();
                run.say("form " + std::to_string(round) + ": " +
                        play::count(closingPlayResultsNaming(*state->detail, kClosingPlayNearlyUsedUp), "results") +
                        " assign " + platform::u8(kClosingPlayNearlyUsedUp));
                return PlayResult::done();
            }};
}

std::vector<PlayStep> closingQuotaPlaySteps() {
    auto state = std::make_shared<ClosingPlayState>();
    std::vector<PlayStep> steps;
    steps.push_back({"role GA", [](PlayRun&) {
                         if (AppContext::current().variant.userRole != u"GA")
                             return PlayResult::failed("the role is not GA");
                         return PlayResult::done();
                     }});
    steps.push_back(closingOpenVisit(state, kClosingPlayQuotaVisit));
    steps.push_back(closingAssignThroughForm(state, 1));
    steps.push_back(closingAssignThroughForm(state, 2));
    steps.push_back({"\"Finalizar\" refused", [state](PlayRun& run) {
                         if (!state->tapped) {
                             state->root->tapButton(kClosingPlayFinish);
                             state->tapped = true;
                             return PlayResult::wait();
                         }
                         const auto alert = run.app().window().alerts().visibleAlert();
                         if (!alert || !state->settled())
                             return PlayResult::wait();
                         state->next();
                         run.say("refused: " + platform::u8(alert->title) + ": " + platform::u8(alert->message));
                         run.picture("closing-quota");
                         if (XoActivityControl::estaPendienteCerrar(kClosingPlayQuotaVisit))
                             return PlayResult::failed("the refused visit is in the pending-close list");
                         return PlayResult::done();
                     }});
    return steps;
}

}  // namespace

std::vector<PlayStep> closingPlay() {
    return closingPlaySteps();
}

std::vector<PlayStep> closingQuotaPlay() {
    return closingQuotaPlaySteps();
}

}  // namespace app
