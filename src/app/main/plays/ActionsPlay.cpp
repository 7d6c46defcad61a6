// The "actions" sequence (a GA or VOQ variant, whose menu has "Mis Acciones"): the list of the demo's actions, the
// filter by type and status, the old action found shown with its header and quota, its comment cards paged, and
// its activations filtered by state, each by taps on the toolbar, the rows, the pickers and the buttons and a
// drag over the cards. Pictures: actions-list, actions-filter, actions-detail, actions-comments,
// actions-activations.
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

#include <iterator>
#include <memory>
#include <optional>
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
#include "app/main/plays/PlayTable.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/TableWidget.h"

namespace app {

namespace {

struct ActionsPlayState {
    std::shared_ptr<XoAccionPrincipal> list;
    std::shared_ptr<XoFiltroAccion> filter;
    std::shared_ptr<XoAComentario> comments;
    std::shared_ptr<XoAEstado> states;
    std::size_t all = 0;
    int phase = 0;  // of the step playing: its taps in turn, then what they bring awaited
    play::Settle settled;
};

template <typename T>
std::shared_ptr<T> topOf(PlayRun& run, ui::Pane pane) {
    const auto stack = run.app().window().navigator().stack(pane);
    return stack.empty() ? nullptr : std::dynamic_pointer_cast<T>(stack.back());
}

// Taps the group row at `path` of an action's detail view, its page scrolled to the row first.
bool tapGroupRow(actionsqt::AccionDetalleWidget* view, ui::IndexPath path) {
    auto* groups = view ? view->groupTable() : nullptr;
    const auto row = groups ? groups->rectFor(path) : std::nullopt;
    if (!row)
        return false;
    if (auto* page = view->scrollArea(); page && page->widget()) {
        const QPoint centre = groups->canvas()->mapTo(page->widget(), row->center().toPoint());
        page->ensureVisible(centre.x(), centre.y());
    }
    return play::clickRow(groups, path);
}

// The play's own names, apart from the other plays' in a batch of the library.
namespace actions_play {

using State = std::shared_ptr<ActionsPlayState>;

PlayResult theActionList(PlayRun& run, const State& state) {
    state->list = topOf<XoAccionPrincipal>(run, ui::Pane::master);
    if (!state->list || state->list->estaCalculando() || !state->settled())
        return PlayResult::wait();
    run.say("actions: " + play::count(state->list->acciones().size(), "actions"));
    run.picture("actions-list");
    return state->list->acciones().empty() ? PlayResult::failed("no action in the list") : PlayResult::done();
}

// "    Filtros    ", then the type's row and its picker's first name, the status's row and its second name, and
// the form's "Buscar".
PlayResult theFilterByTypeAndStatus(PlayRun& run, const State& state) {
    auto& navigator = play::navigatorOf(run);
    if (!state->filter) {
        auto* view = play::widgetOf<actionsqt::AccionPrincipalWidget>(run, state->list);
        if (!view || !play::tapButton(view->filterButton()))  // "    Filtros    "
            return PlayResult::failed("the action list has no filter button");
        state->filter = std::dynamic_pointer_cast<XoFiltroAccion>(navigator.popover());
        state->phase = 0;
        return state->filter ? PlayResult::wait() : PlayResult::failed("no filter popover");
    }
    // The rows tapped in turn: the type, its name, the status, its name; then "Buscar".
    constexpr struct {
        bool picker;
        int section, row;
    } kTaps[] = {{false, XoFiltroAccion::kTipo, 0}, {true, 0, 0}, {false, XoFiltroAccion::kEstatus, 0}, {true, 0, 1}};
    constexpr int kSearched = static_cast<int>(std::size(kTaps)) + 1;
    if (state->phase == kSearched) {
        if (navigator.popover() || state->list->estaCalculando() || !state->settled())
            return PlayResult::wait();
        state->phase = 0;
        std::string found;
        for (const auto& a : state->list->acciones())
            found += (found.empty() ? "" : ", ") + platform::u8(a.description.value_or(u""));
        run.say("filtered: " + found);
        return state->list->acciones().empty() ? PlayResult::failed("the filter found nothing") : PlayResult::done();
    }
    auto* form = play::shownView<actionsqt::FiltroAccionWidget>(run, state->filter);
    if (!form || state->filter->listaTipos().empty() || state->filter->listaEstatus().empty() || !state->settled())
        return PlayResult::wait();
    if (state->phase < static_cast<int>(std::size(kTaps))) {
        const auto& t = kTaps[state->phase];
        if (!play::clickRow(t.picker ? form->picker() : form->table(), {t.section, t.row}))
            return PlayResult::failed(t.picker ? "the filter shows no picker of names"
                                               : "the filter has no row to open its picker");
        ++state->phase;
        return PlayResult::wait();
    }
    if (state->phase == static_cast<int>(std::size(kTaps))) {
        run.picture("actions-filter");
        if (!play::clickRow(form->table(), {XoFiltroAccion::kBuscar, 0}))
            return PlayResult::failed("the filter has no \"Buscar\"");
        ++state->phase;
        return PlayResult::wait();
    }
    return PlayResult::failed("no such phase");
}

PlayResult theActionDetail(PlayRun& run, const State& state) {
    const auto detail = state->list->detalle();
    if (!detail->obtenerClaveAccion()) {
        if (state->phase == 0) {
            auto* view = play::widgetOf<actionsqt::AccionPrincipalWidget>(run, state->list);
            if (!view || !play::clickRow(view->table(), {0, 0}))
                return PlayResult::failed("the action list shows no row");
            state->phase = 1;
        }
        return PlayResult::wait();
    }
    if (!detail->cabeceraTabla() || !state->settled())
        return PlayResult::wait();
    state->phase = 0;
    const auto& header = *detail->cabeceraTabla();
    run.say("detail: " + platform::u8(header.header(0)->title) + "; available " +
            platform::u8(header.celdaParaCupo(1).second));
    run.picture("actions-detail");
    return PlayResult::done();
}

// The group row of the comments, then a finger's drag to the left over most of a card.
PlayResult theCommentCards(PlayRun& run, const State& state) {
    if (!state->comments) {
        if (state->phase == 0) {
            auto* view = play::shownView<actionsqt::AccionDetalleWidget>(run, state->list->detalle());
            if (!tapGroupRow(view, {2, 0}))
                return PlayResult::failed("the action's detail shows no comments row");
            state->phase = 1;
        }
        state->comments = topOf<XoAComentario>(run, ui::Pane::detail);
        return PlayResult::wait();
    }
    auto* view = play::shownView<actionsqt::AccionComentarioWidget>(run, state->comments);
    if (!view || !state->settled())
        return PlayResult::wait();
    if (state->phase == 1) {
        play::drag(view, view->rect().center(), {-static_cast<int>(XoAComentario::kPageWidth * 0.7), 0});
        state->phase = 2;
        return PlayResult::wait();
    }
    state->phase = 0;
    run.say("comments: card " + std::to_string(state->comments->highlighted() + 1));
    run.picture("actions-comments");
    return PlayResult::done();
}

// The compact copy's group row of the activations, then the state button, "Abierta" in its popover and the
// search button.
PlayResult theActivationsByState(PlayRun& run, const State& state) {
    auto& navigator = run.app().window().navigator();
    if (!state->states) {
        if (state->phase == 0) {
            const auto copy = topOf<XoAccionDetalle>(run, ui::Pane::master);
            if (!copy || !tapGroupRow(play::shownView<actionsqt::AccionDetalleWidget>(run, copy), {1, 0}))
                return PlayResult::failed("no compact copy of the action with its activations");
            state->phase = 1;
        }
        state->states = topOf<XoAEstado>(run, ui::Pane::detail);
        return PlayResult::wait();
    }
    auto* view = play::shownView<actionsqt::AccionEstadoWidget>(run, state->states);
    if (!view || state->states->busy() || !state->settled())
        return PlayResult::wait();
    if (state->phase == 1) {
        state->all = state->states->contenedor()->listadoActivaciones().size();
        if (!play::tapButton(view->stateButton()))
            return PlayResult::failed("the activations have no state button");
        state->phase = 2;
        return PlayResult::wait();
    }
    if (state->phase == 2) {
        auto* states = play::shownView<ui::qt::TableWidget>(run, navigator.popover());
        if (!states)
            return PlayResult::failed("no state popover");
        if (!play::clickRow(states, {0, 0}))
            return PlayResult::failed("the state popover lists no state");
        state->phase = 3;
        return PlayResult::wait();
    }
    if (state->phase == 3) {
        if (!play::tapButton(view->searchButton()))
            return PlayResult::failed("the activations have no search button");
        state->phase = 4;
        return PlayResult::wait();
    }
    state->phase = 0;
    run.say("activations: " + std::to_string(state->all) + ", " + platform::u8(state->states->tituloEstado()) + " " +
            std::to_string(state->states->contenedor()->listadoActivaciones().size()));
    run.picture("actions-activations");
    return PlayResult::done();
}

constexpr PlayRow<ActionsPlayState> kActionsPlay[] = {
    {.step = [](const State&) { return play::openMenuEntry(u"Mis Acciones"); }},
    {"the action list", theActionList},
    {"the filter by type and status", theFilterByTypeAndStatus},
    {"the action's detail", theActionDetail},
    {"the comment cards", theCommentCards},
    {"the activations by state", theActivationsByState},
};

}  // namespace actions_play

}  // namespace

std::vector<PlayStep> actionsPlay() {
    return playTable(actions_play::kActionsPlay);
}

}  // namespace app
