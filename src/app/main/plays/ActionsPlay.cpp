// The "actions" sequence (a GA or VOQ variant, whose menu has "Mis Acciones"): the list of the demo's actions, the
// filter by type and status, the old action found shown with its header and quota, its comment cards paged, and
// its activations filtered by state. Pictures: actions-list, actions-filter, actions-detail, actions-comments,
// actions-activations.
#include <QtWidgets/QPushButton>

#include <memory>
#include <string>

#include "app/actions/XoAComentario.h"
#include "app/actions/XoAEstado.h"
#include "app/actions/XoAccionDetalle.h"
#include "app/actions/XoAccionPrincipal.h"
#include "app/actions/XoCabeceraAccion.h"
#include "app/actions/XoFiltroAccion.h"
#include "app/actions/qt/XoAccionViews.h"
#include "app/main/AppMain.h"
#include "app/main/plays/PdvPlaySteps.h"
#include "app/main/plays/PlaySequences.h"
#include "platform/text/Utf.h"

namespace app {

namespace {

struct ActionsPlayState {
    std::shared_ptr<XoAccionPrincipal> list;
    std::shared_ptr<XoFiltroAccion> filter;
    std::shared_ptr<XoAComentario> comments;
    std::shared_ptr<XoAEstado> states;
    std::size_t all = 0;
    bool searched = false;
    play::Settle settled;
};

template <typename T>
std::shared_ptr<T> topOf(PlayRun& run, ui::Pane pane) {
    const auto stack = run.app().window().navigator().stack(pane);
    return stack.empty() ? nullptr : std::dynamic_pointer_cast<T>(stack.back());
}

}  // namespace

std::vector<PlayStep> actionsPlay() {
    auto state = std::make_shared<ActionsPlayState>();
    std::vector<PlayStep> steps;
    steps.push_back(play::openMenuEntry(u"Mis Acciones"));

    steps.push_back({"the action list", [state](PlayRun& run) {
                         state->list = topOf<XoAccionPrincipal>(run, ui::Pane::master);
                         if (!state->list || state->list->estaCalculando() || !state->settled())
                             return PlayResult::wait();
                         run.say("actions: " + play::count(state->list->acciones().size(), "actions"));
                         run.picture("actions-list");
                         return state->list->acciones().empty() ? PlayResult::failed("no action in the list")
                                                                : PlayResult::done();
                     }});

    steps.push_back({"the filter by type and status", [state](PlayRun& run) {
                         auto& navigator = run.app().window().navigator();
                         if (!state->filter) {
                             auto* view = play::widgetOf<actionsqt::AccionPrincipalWidget>(run, state->list);
                             if (!view)
                                 return PlayResult::failed("the action list has no toolbar");
                             view->filterButton()->click();  // "    Filtros    "
                             state->filter = std::dynamic_pointer_cast<XoFiltroAccion>(navigator.popover());
                             return state->filter ? PlayResult::wait() : PlayResult::failed("no filter popover");
                         }
                         if (state->filter->listaTipos().empty() || state->filter->listaEstatus().empty() ||
                             !state->settled())
                             return PlayResult::wait();
                         state->filter->tapRow({XoFiltroAccion::kTipo, 0});
                         state->filter->selector()->tapRow({0, 0});
                         state->filter->tapRow({XoFiltroAccion::kEstatus, 0});
                         state->filter->selector()->tapRow({0, 1});
                         run.picture("actions-filter");
                         state->filter->tapRow({XoFiltroAccion::kBuscar, 0});
                         std::string found;
                         for (const auto& a : state->list->acciones())
                             found += (found.empty() ? "" : ", ") + platform::u8(a.description.value_or(u""));
                         run.say("filtered: " + found);
                         return state->list->acciones().empty() ? PlayResult::failed("the filter found nothing")
                                                                : PlayResult::done();
                     }});

    steps.push_back({"the action's detail", [state](PlayRun& run) {
                         const auto detail = state->list->detalle();
                         if (!detail->obtenerClaveAccion())
                             state->list->tapRow({0, 0});
                         if (!detail->cabeceraTabla() || !state->settled())
                             return PlayResult::wait();
                         const auto& header = *detail->cabeceraTabla();
                         run.say("detail: " + platform::u8(header.header(0)->title) + "; available " +
                                 platform::u8(header.celdaParaCupo(1).second));
                         run.picture("actions-detail");
                         return PlayResult::done();
                     }});

    steps.push_back({"the comment cards", [state](PlayRun& run) {
                         if (!state->comments) {
                             state->list->detalle()->agrupacion()->tapRow({2, 0});
                             state->comments = topOf<XoAComentario>(run, ui::Pane::detail);
                             if (!state->comments)
                                 return PlayResult::failed("the comments did not open");
                             state->comments->swipe(ui::SwipeDirection::left);
                             return PlayResult::wait();
                         }
                         if (!state->settled())
                             return PlayResult::wait();
                         run.say("comments: card " + std::to_string(state->comments->highlighted() + 1));
                         run.picture("actions-comments");
                         return PlayResult::done();
                     }});

    steps.push_back({"the activations by state", [state](PlayRun& run) {
                         auto& navigator = run.app().window().navigator();
                         if (!state->states) {
                             const auto copy = topOf<XoAccionDetalle>(run, ui::Pane::master);
                             if (!copy || !copy->agrupacion())
                                 return PlayResult::failed("no compact copy of the action");
                             copy->agrupacion()->tapRow({1, 0});
                             state->states = topOf<XoAEstado>(run, ui::Pane::detail);
                             return state->states ? PlayResult::wait() : PlayResult::failed("no activation states");
                         }
                         if (state->states->busy() || !state->settled())
                             return PlayResult::wait();
                         if (!state->searched) {
                             state->all = state->states->contenedor()->listadoActivaciones().size();
                             state->states->mostrarOpcionesEstado();
                             if (!navigator.popover())
                                 return PlayResult::failed("no state popover");
                             navigator.popover()->tapRow({0, 0});
                             state->states->realizarBusqueda();
                             state->searched = true;
                             return PlayResult::wait();
                         }
                         run.say("activations: " + std::to_string(state->all) + ", " +
                                 platform::u8(state->states->tituloEstado()) + " " +
                                 std::to_string(state->states->contenedor()->listadoActivaciones().size()));
                         run.picture("actions-activations");
                         return PlayResult::done();
                     }});
    return steps;
}

}  // namespace app
