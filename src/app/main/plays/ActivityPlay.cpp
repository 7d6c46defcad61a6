// The "activity" sequence: "Bar Sol" from "Mis Clientes", its "Actividades" tab and "Agendar Visita": the wizard
// for the point of sale, its date row with the picker (the next working day at 10:00), its objectives row with
// the selector (two objectives chosen) and "Crear Actividad" ("Crear" when Bar Sol has a visit still to plan);
// then the new activity opened from its block in "Mi Agenda" ("Ver Actividad"), its detail with its root menu
// beside it, the results form from "Seleccionar Resultados" with two results, and "Salir". The date is picked by
// taps on the picker's month and digits typed into its time field. Pictures: activity-tab, activity-wizard,
// activity-wizard-date, activity-objectives, activity-detail, activity-root, activity-form.
#include <QtCore/QDate>
#include <QtCore/QTime>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/activity/CreationRules.h"
#include "app/activity/XoActivityDetail.h"
#include "app/activity/XoActivityForm.h"
#include "app/activity/XoActivityRoot.h"
#include "app/activity/XoCreacionActividad.h"
#include "app/activity/XoObjectiveSelector.h"
#include "app/activity/qt/ActivityDetailViews.h"
#include "app/activity/qt/ActivityFormViews.h"
#include "app/main/AppMain.h"
#include "app/main/plays/PdvPlaySteps.h"
#include "app/main/plays/PlaySequences.h"
#include "app/main/plays/PlayTable.h"
#include "app/pdv/PVActivities.h"
#include "app/pdv/PdvSectionNavigation.h"
#include "app/pdv/qt/PdvControls.h"
#include "app/pdv/qt/SegmentationViews.h"
#include "app/shell/AppContext.h"
#include "packages/kolva/Activities.h"
#include "packages/kolva/ActivityChildren.h"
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

// One instance is shared by all the steps, and each step fills what later ones read: the wizard
// before its rows are tapped, the id before the agenda opens it, the detail before the results
// form. A step is polled again and again. The inherited tapped flag parts its one-time tap from
// the wait for what the tap brings, and next() is called once that has arrived, so the following
// step starts at its own tap.
struct ActivityPlayState : play::PdvPlayState {
    std::shared_ptr<PVActivities> tab;
    std::shared_ptr<XoCreacionActividad> wizard;
    std::shared_ptr<XoObjectiveSelector> selector;
    std::vector<std::u16string> before;  // the partner's activities before the creation
    // Empty until crearActividad finds the new activity. The agenda and detail steps go by it.
    std::u16string id;
    std::shared_ptr<XoActivityDetail> detail;
    std::shared_ptr<XoActivityRoot> root;
    // Null until the form's choices are made, so theResultsForm also uses it to tell which phase
    // it is in.
    std::shared_ptr<XoActivityForm> form;
    // Taken before the form opens, because the detail may already list results.
    std::size_t resultsBefore = 0;
};

// Gives the row inside section 2 of the wizard's table, which follows the order of
// camposOtrosDatos: a label found third gives 2 and is clicked as {2, 2}. It is nullopt when the
// wizard does not offer that field, and the callers then fail their step.
std::optional<int> activityFieldRow(const XoCreacionActividad& wizard, const char16_t* label) {
    const auto& fields = wizard.camposOtrosDatos();
    const auto it = std::find(fields.begin(), fields.end(), std::u16string(label));
    if (it == fields.end())
        return std::nullopt;
    return static_cast<int>(it - fields.begin());
}

// Reads the list anew at each call, so crearActividad can compare the partner's activities before
// and after the creation. A null list gives no ids, and an object of another type is skipped.
std::vector<std::u16string> partnerActivityIds(const std::u16string& partner) {
    std::vector<std::u16string> ids;
    const auto list = kolva::ZYR_KOLVAACTVT_ACTIVE::findByBuinessPartner(partner);
    for (int32_t i = 0; list && i < list->size(); ++i)
        if (auto a = std::dynamic_pointer_cast<kolva::ZYR_KOLVAACTVT_ACTIVE>(list->getObject(i)))
            ids.push_back(a->ACTVT_ID());
    return ids;
}

// A null list counts as 0, the same as no rows yet, so a caller waiting for a number simply polls
// again.
std::size_t activityObjectiveCount(const std::u16string& id) {
    const auto list = kolva::ZYR_KOLVAA_ACTVT_OBJECTIVES::findByACTVT_ID(id);
    return list ? static_cast<std::size_t>(list->size()) : 0;
}

}  // namespace

// Starts from tomorrow even when today is a working day, then steps on past ISO weekdays 6 and 7.
// From a Friday at 15:00 it tries Saturday (6) and Sunday (7) and stops at Monday (1), giving
// Monday at 10:00. Only Saturday and Sunday are skipped; holidays are not considered.
platform::Date play::nextWorkingDayAtTen() {
    const platform::Calendar calendar(AppContext::current().zone());
    platform::Date day = AppContext::current().clockOrSystem().now();
    do {
        day = day + 86400;
    } while (calendar.components(day)->isoWeekday() > 5);
    // The loop carries the present time of day along, so the date is rebuilt from its year, month
    // and day with 10:00 in the app's zone.
    const auto c = *calendar.components(day);
    return *calendar.date(c.year, c.month, c.day, 10, 0);
}

namespace {

// The play's own names, apart from the other plays' in a batch of the library.
namespace activity_play {

using State = std::shared_ptr<ActivityPlayState>;

// The first poll finds the tab and taps its button; the later ones wait for the wizard to come up
// as the navigator's popover. A missing tab or button fails at once, while a wizard that is not
// ready only means another poll.
PlayResult agendarVisita(PlayRun& run, const State& state) {
    if (!state->tapped) {
        state->tab = top<PVActivities>(run, ui::Pane::detail);
        if (!state->tab)
            return PlayResult::failed("the detail pane shows no activity tab");
        auto* button =
            pdvqt::shownControl<QPushButton>(navigatorOf(run).viewFor(state->tab), QStringLiteral("Agendar Visita"));
        if (!button)
            return PlayResult::failed("the activity tab shows no \"Agendar Visita\"");
        if (!play::tapButton(button))
            return PlayResult::failed("\"Agendar Visita\" cannot be tapped");
        state->tapped = true;
        return PlayResult::wait();
    }
    // Looked up on every poll, since the popover can be absent at first. The field table must be
    // shown too, because the next steps click its rows.
    state->wizard = std::dynamic_pointer_cast<XoCreacionActividad>(navigatorOf(run).popover());
    if (!state->wizard || !state->wizard->fieldTableShown() || !state->settled())
        return PlayResult::wait();
    state->next();
    // The type and the point of sale may both be missing here; the line then says so and the step
    // still passes.
    const auto* type = state->wizard->tipoSeleccionado();
    const auto& pdv = state->wizard->cabeceraPdV();
    run.say("wizard: " + (type ? platform::u8(type->code) : std::string("no type")) + " for " +
            (pdv ? quoted(pdv->name.value_or(u"")) : std::string("nobody")) + ", " +
            play::count(state->wizard->camposOtrosDatos().size(), "fields"));
    run.picture("activity-wizard");
    return PlayResult::done();
}

// Opens the picker from the date row, then sets the day and the time separately, as the picker has
// a month to tap and a time field to type into.
PlayResult theDateRow(PlayRun& run, const State& state) {
    auto* view = widgetOf<activityqt::CreationWizardWidget>(run, state->wizard);
    if (!view)
        return PlayResult::failed("the wizard has no view");
    if (!state->tapped) {
        const auto row = activityFieldRow(*state->wizard, creation_fields::kDate);
        if (!row || !clickRow(view->table(), {2, *row}))
            return PlayResult::failed("the wizard shows no date row");
        state->tapped = true;
        return PlayResult::wait();
    }
    // The cast gives null for no picker view or one of another kind, and both cases wait like a
    // picker still hidden.
    auto* picker = dynamic_cast<pdvqt::XoPickerViewWidget*>(view->pickerView());
    if (!picker || !picker->isVisible() || !state->settled())
        return PlayResult::wait();
    state->next();
    // Only the day is used from this date. Its hour is typed below as 10:00, so the two must be
    // changed together.
    const auto when = platform::Calendar(AppContext::current().zone()).components(play::nextWorkingDayAtTen());
    if (!play::tapDay(picker->calendar(), QDate(when->year, when->month, when->day)))
        return PlayResult::failed("the picker's month shows no day to tap for the visit");
    if (!play::typeTime(picker->time(), QTime(10, 0)))
        return PlayResult::failed("the picker's time field does not take 10:00");
    std::u16string planned;
    // Read back from the wizard's own row, so the log tells what the wizard took and not what was
    // typed. It stays empty if no row bears the label.
    for (const auto& row : state->wizard->fieldRows())
        if (row.label == creation_fields::kDate)
            planned = row.detail;
    run.say("planned: " + platform::u8(planned));
    run.picture("activity-wizard-date");
    return PlayResult::done();
}

// Opens the selector from its row, chooses two objectives and accepts them. crearActividad waits
// for two recorded objectives, so a smaller choice here would leave that step waiting.
PlayResult theObjectives(PlayRun& run, const State& state) {
    auto* view = widgetOf<activityqt::CreationWizardWidget>(run, state->wizard);
    if (!view)
        return PlayResult::failed("the wizard has no view");
    if (!state->tapped) {
        const auto row = activityFieldRow(*state->wizard, creation_fields::kObjectives);
        if (!row || !clickRow(view->table(), {2, *row}))
            return PlayResult::failed("the wizard shows no objectives row");
        state->tapped = true;
        return PlayResult::wait();
    }
    state->selector = state->wizard->selector();
    auto* shown = widgetOf<activityqt::ObjectiveSelectorWidget>(run, state->selector);
    if (!shown || !state->settled())
        return PlayResult::wait();
    state->next();
    const auto& tables = shown->tables();
    if (tables.empty())
        return PlayResult::failed("the selector shows no category");
    // With two or more categories the first objective of each of the first two is taken; with a
    // single one, its first two rows.
    clickRow(tables[0], {0, 0});
    if (tables.size() > 1)
        clickRow(tables[1], {0, 0});
    else
        clickRow(tables[0], {0, 1});
    // Counted from the wizard's list while the selector is still open; a null list is reported as
    // 0.
    const auto chosen = state->wizard->listadoObjetivos();
    run.say("objectives: " + play::count(tables.size(), "categories") + ", " +
            play::count(chosen ? chosen->size() : 0, "chosen"));
    run.picture("activity-objectives");
    if (!play::tapButton(shown->titleBar()->button()))  // "Aceptar"
        return PlayResult::failed("the selector's \"Aceptar\" cannot be tapped");
    return PlayResult::done();
}

// Passes through up to four stages over its polls: the selector closing, the tap on the creation
// row, the answer to a question if one is asked, and the wait for the new rows.
PlayResult crearActividad(PlayRun& run, const State& state) {
    auto& app = run.app();
    if (!state->tapped) {
        const auto modals = navigatorOf(run).modals();
        if (std::find(modals.begin(), modals.end(), state->selector) != modals.end())
            return PlayResult::wait();  // the selector is still closing
        auto* view = widgetOf<activityqt::CreationWizardWidget>(run, state->wizard);
        // Must be read before the click. Taken later, it could already hold the new activity,
        // which would then never be told apart.
        state->before = partnerActivityIds(state->key);
        if (!view || !clickRow(view->table(), {3, 0}))
            return PlayResult::failed("the wizard shows no \"Crear Actividad\"");
        state->tapped = true;
        return PlayResult::wait();
    }
    // Bar Sol may have a visit still to plan: "Crear" all the same.
    if (const auto buttons = app.window().alerts().visibleButtons(); buttons.size() == 2) {
        // Checked on every poll after the tap, as the alert may come up later or not at all. Only
        // an alert with exactly two buttons is answered, by its second one.
        run.say("asked: " + platform::u8(app.window().alerts().visibleAlert()->message));
        play::tapButton(buttons[1]);
        return PlayResult::wait();
    }
    // The new activity is the id that was not there before: with A and B before and A, B and C
    // now, it is C. Once found it is kept and the search stops.
    if (state->id.empty())
        for (const auto& id : partnerActivityIds(state->key))
            if (std::find(state->before.begin(), state->before.end(), id) == state->before.end())
                state->id = id;
    // The rows are recorded off the main thread, the activity first.
    // The wizard closes before the menu is tapped.
    if (state->id.empty() || activityObjectiveCount(state->id) < 2 || navigatorOf(run).popover())
        return PlayResult::wait();
    state->next();
    run.say("created: " + platform::u8(state->id) + " with " +
            play::count(activityObjectiveCount(state->id), "objectives"));
    return PlayResult::done();
}

// Taps nothing: it waits until both panes show what opening the agenda block brings, then reports
// it.
PlayResult theDetailAndItsMenu(PlayRun& run, const State& state) {
    // Fetched on each poll, as the panes may still show other screens. Comparing the key with the
    // new id keeps the detail of another activity from being accepted.
    state->detail = top<XoActivityDetail>(run, ui::Pane::detail);
    state->root = top<XoActivityRoot>(run, ui::Pane::master);
    auto* rootView = widgetOf<activityqt::ActivityRootWidget>(run, state->root);
    if (!state->detail || state->detail->key() != state->id || !rootView || !state->settled())
        return PlayResult::wait();
    state->next();
    std::string sections;
    for (int s = 0; s < state->detail->numberOfSections(); ++s)
        sections += (s ? ", " : "") + quoted(state->detail->sectionTitle(s));
    run.say("detail " + quoted(state->detail->title()) + ": " + sections + "; " +
            play::count(state->detail->objetivos().size(), "objectives"));
    std::string buttons;
    // A row without a button is left out of the line, which is why the separator depends on the
    // text so far and not on the row number.
    for (int r = 0; r < state->root->numberOfRows(0); ++r)
        if (QPushButton* b = rootView->button(r))
            buttons += (buttons.empty() ? "" : ", ") + quoted(b->text().toStdU16String());
    run.say("menu: " + buttons);
    run.picture("activity-detail");
    run.picture("activity-root", rootView);
    return PlayResult::done();
}

// Three phases: tap the button, choose and accept in the form, then wait for the detail to show
// the results. The tapped flag marks the end of the first and a non-null form the end of the
// second.
PlayResult theResultsForm(PlayRun& run, const State& state) {
    auto* view = widgetOf<activityqt::ActivityDetailWidget>(run, state->detail);
    if (!view)
        return PlayResult::failed("the detail has no view");
    if (!state->tapped) {
        if (!view->resultsButton()->isVisible())
            return PlayResult::failed("the detail shows no \"Seleccionar Resultados\"");
        state->resultsBefore = state->detail->resultados().size();
        if (!play::tapButton(view->resultsButton()))
            return PlayResult::failed("\"Seleccionar Resultados\" cannot be tapped");
        state->tapped = true;
        return PlayResult::wait();
    }
    if (!state->form) {
        const auto modals = navigatorOf(run).modals();
        state->form = modals.empty() ? nullptr : std::dynamic_pointer_cast<XoActivityForm>(modals.back());
        auto* shown = widgetOf<activityqt::ActivityFormWidget>(run, state->form);
        if (!shown || !state->settled()) {
            // Cleared so that the next poll looks for the form again; left set, it would skip the
            // choices and go on to wait for results never chosen.
            state->form.reset();
            return PlayResult::wait();
        }
        if (shown->tables().empty())
            return PlayResult::failed("the results form shows no category");
        // Both taps fall in the first category. The wait at the end counts on two more results:
        // with 1 before, it goes on until the detail has 3.
        clickRow(shown->tables()[0], {0, 0});
        clickRow(shown->tables()[0], {0, 1});
        run.say("form " + quoted(state->form->title()) + ": " + play::count(shown->tables().size(), "categories") +
                ", " + play::count(state->form->container()->selectedResults().size(), "results chosen"));
        run.picture("activity-form");
        // "Aceptar": the form writes as it closes.
        if (!play::tapButton(shown->titleBar()->button()))
            return PlayResult::failed("the form's \"Aceptar\" cannot be tapped");
        return PlayResult::wait();
    }
    if (state->detail->resultados().size() < state->resultsBefore + 2)
        return PlayResult::wait();
    state->next();
    run.say("results: " + play::count(state->detail->resultados().size(), "shown"));
    return PlayResult::done();
}

// Taps the second button of the root menu kept by theDetailAndItsMenu, then waits for the activity
// to leave.
PlayResult salir(PlayRun& run, const State& state) {
    if (!state->tapped) {
        auto* rootView = widgetOf<activityqt::ActivityRootWidget>(run, state->root);
        QPushButton* exit = rootView ? rootView->button(1) : nullptr;
        if (!exit)
            return PlayResult::failed("the menu shows no \"Salir\"");
        if (!play::tapButton(exit))
            return PlayResult::failed("\"Salir\" cannot be tapped");
        state->tapped = true;
        return PlayResult::wait();
    }
    // The whole stack is searched, not just its top, so a detail merely covered by another screen
    // does not count as left.
    const auto shown = navigatorOf(run).stack(ui::Pane::detail);
    if (std::find(shown.begin(), shown.end(), state->detail) != shown.end())
        return PlayResult::wait();
    state->next();
    run.say("left the activity");
    return PlayResult::done();
}

// Rows play in this order, and each relies on the state left by those above it. The agenda row
// passes a function instead of the id itself, because the steps are built before the play runs,
// when the id is still empty.
constexpr PlayRow<ActivityPlayState> kActivityPlay[] = {
    {.steps = [](const State& state) { return play::selectBarSol(state); }},
    {.step = [](const State& state) { return play::containerStep(state); }},
    {.step =
         [](const State& state) {
             return play::sectionStep(state, {1, 0}, pdv_screens::kActivities, "activity-tab");
         }},
    {"\"Agendar Visita\"", agendarVisita},
    {"the date row", theDateRow},
    {"the objectives", theObjectives},
    {"\"Crear Actividad\"", crearActividad},
    // The new visit opened as a person opens it: its block in "Mi Agenda".
    {.steps = [](const State& state) { return play::openActivityFromAgenda([state] { return state->id; }); }},
    {"the detail and its menu", theDetailAndItsMenu},
    {"the results form", theResultsForm},
    {"\"Salir\"", salir},
};

}  // namespace activity_play

}  // namespace

std::vector<PlayStep> activityPlay() {
    return playTable(activity_play::kActivityPlay);
}

}  // namespace app
