// The "closing" sequence, on the demo week's Wednesday: Bar Sol's Monday visit opened from its block in "Mi
// Agenda" ("Ver Actividad"), the result that loses the barrel tapped in the results form, the next visit's day a
// week on picked in its row's picker and its comment typed, then "Finalizar": the zone's survey opens, its first
// switch is tapped and its "Finalizar" finishes the visit, which then waits in the pending-close list until two
// synchronisations from the front page's status panel (the agenda that comes back closed first) close it.
// "closing-ga" (role GA): another demo visit, opened the same way, has its results form opened twice from the
// detail's button, each time "Asignar acción comercial" is tapped and the nearly used-up commercial action chosen
// in the action picker beside it (each form has room for its one unit left), and "Finalizar" is refused with the
// quota message. Pictures: closing-detail, closing-survey, closing-messages, closing-synchronised; closing-picker,
// closing-quota.
#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtCore/QTime>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/actions/XoEncuesta.h"
#include "app/actions/qt/SurveyViews.h"
#include "app/activity/XoActionPicker.h"
#include "app/activity/XoActivityDetail.h"
#include "app/activity/XoActivityForm.h"
#include "app/activity/XoActivityRoot.h"
#include "app/activity/XoWeekCalendar.h"
#include "app/activity/qt/ActivityDetailViews.h"
#include "app/activity/qt/ActivityFormViews.h"
#include "app/activity/qt/AgendaViews.h"
#include "app/main/AppMain.h"
#include "app/main/plays/PdvPlaySteps.h"
#include "app/main/plays/PlaySequences.h"
#include "app/main/plays/PlayTable.h"
#include "app/pdv/qt/SegmentationViews.h"
#include "app/shell/AppContext.h"
#include "app/shell/XoActivityControl.h"
#include "packages/kolva/Activities.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"
#include "platform/ui/qt/ScreenView.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/TextFieldWidget.h"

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
    bool formClosed = false;
    bool picked = false;       // the next visit's day and time were picked
    std::size_t scrolled = 0;  // the detail's rows scrolled to while looking for a comment box

    void next() { tapped = false; }
};

// The visit opened from its block in "Mi Agenda", with its detail and its root menu shown.
std::vector<PlayStep> closingOpenVisit(std::shared_ptr<ClosingPlayState> state, std::u16string id) {
    std::vector<PlayStep> steps;
    steps.push_back({"the demo visit " + platform::u8(id), [id](PlayRun&) {
                         if (!kolva::ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(id))
                             return PlayResult::failed("the demo data has no activity " + platform::u8(id));
                         return PlayResult::done();
                     }});
    for (auto& s : play::openActivityFromAgenda([id] { return id; }))
        steps.push_back(std::move(s));
    steps.push_back({"the visit " + platform::u8(id), [state, id](PlayRun& run) {
                         state->detail = top<XoActivityDetail>(run, ui::Pane::detail);
                         state->root = top<XoActivityRoot>(run, ui::Pane::master);
                         if (!state->detail || state->detail->key() != id || !state->root ||
                             !widgetOf<activityqt::ActivityRootWidget>(run, state->root) || !state->settled())
                             return PlayResult::wait();
                         state->next();
                         const auto finish = state->root->buttonTitle(kClosingPlayFinish);
                         if (!finish || *finish != u"Finalizar")
                             return PlayResult::failed("the activity's menu has no \"Finalizar\"");
                         run.say("visit " + quoted(state->detail->title()) + ": " +
                                 play::count(state->detail->resultados().size(), "results"));
                         return PlayResult::done();
                     }});
    return steps;
}

// Taps the button of the activity's menu that reads `title`.
PlayResult closingTapMenu(PlayRun& run, ClosingPlayState& state, const char16_t* title) {
    auto* view = widgetOf<activityqt::ActivityRootWidget>(run, state.root);
    if (!view || !play::tapButton(view, QString::fromUtf16(title)))
        return PlayResult::failed("the activity's menu shows no \"" + platform::u8(title) + "\" to tap");
    state.tapped = true;
    return PlayResult::wait();
}

// The comment box of the detail with the id, scrolled into view a row at a time; null while it shows none.
ui::qt::TextFieldWidget* closingCommentField(ui::qt::ScreenView* view, ui::qt::TableWidget* table,
                                             const std::u16string& id, std::size_t& scrolled) {
    for (auto* w : view ? view->findChildren<QWidget*>() : QList<QWidget*>())
        if (auto* f = dynamic_cast<ui::qt::TextFieldWidget*>(w); f && f->model().id == id && f->isVisible())
            return f;
    if (table && scrolled < table->canvas()->items().size()) {
        const QRectF rect = table->canvas()->items()[scrolled++].rect;
        table->scrollArea()->ensureVisible(static_cast<int>(rect.center().x()), static_cast<int>(rect.center().y()));
    }
    return nullptr;
}

// The play's own names, apart from the other plays' in a batch of the library.
namespace closing_play {

using State = std::shared_ptr<ClosingPlayState>;

PlayResult theResultThatLosesTheBarrel(PlayRun& run, const State& state) {
    auto* detailView = widgetOf<activityqt::ActivityDetailWidget>(run, state->detail);
    if (!detailView)
        return PlayResult::failed("the detail has no view");
    if (!state->tapped) {
        if (!play::tapButton(detailView->resultsButton()))
            return PlayResult::failed("the detail shows no \"Seleccionar Resultados\" to tap");
        state->tapped = true;
        return PlayResult::wait();
    }
    if (!state->formClosed) {
        const auto modals = navigatorOf(run).modals();
        state->form = modals.empty() ? nullptr : std::dynamic_pointer_cast<XoActivityForm>(modals.back());
        auto* shown = widgetOf<activityqt::ActivityFormWidget>(run, state->form);
        if (!shown || !state->settled())
            return PlayResult::wait();
        bool chosen = false;
        const auto& categs = state->form->categs();
        for (std::size_t c = 0; c < categs.size() && c < shown->tables().size() && !chosen; ++c)
            for (std::size_t r = 0; r < categs[c].elements.size() && !chosen; ++r)
                if (categs[c].elements[r].code == u"0070" && categs[c].elements[r].group == u"ZR100010")
                    chosen = clickRow(shown->tables()[c], {0, static_cast<int>(r)});
        if (!chosen)
            return PlayResult::failed("the results form shows no result 0070 of ZR100010");
        // "Aceptar": the form writes as it closes.
        if (!play::tapButton(shown->titleBar()->button()))
            return PlayResult::failed("the form's \"Aceptar\" cannot be tapped");
        state->formClosed = true;
        return PlayResult::wait();
    }
    const auto& rs = state->detail->resultados();
    if (std::none_of(rs.begin(), rs.end(), [](const DetailResult& r) { return r.code == u"0070"; }))
        return PlayResult::wait();
    state->form.reset();
    state->formClosed = false;
    state->next();
    return PlayResult::done();
}

// The next visit a week on at 10:00, picked in the picker that a tap on its row opens and that a tap beside it
// closes, then its comment typed into its box.
PlayResult theNextVisit(PlayRun& run, const State& state) {
    auto& nav = navigatorOf(run);
    auto* detailView = widgetOf<activityqt::ActivityDetailWidget>(run, state->detail);
    if (!detailView)
        return PlayResult::failed("the detail has no view");
    if (!state->tapped) {
        if (!state->settled())
            return PlayResult::wait();
        for (int sct = 0; sct < state->detail->numberOfSections(); ++sct)
            for (int r = 0; r < state->detail->numberOfRows(sct); ++r) {
                const auto texts = state->detail->cell({sct, r}).texts;
                if (std::find(texts.begin(), texts.end(), std::u16string(detail_texts::kNextDate)) != texts.end() &&
                    clickRow(detailView->table(), {sct, r})) {
                    state->tapped = true;
                    return PlayResult::wait();
                }
            }
        return PlayResult::failed("the detail shows no row of the next visit's day");
    }
    if (!state->picked) {
        auto* picker = widgetOf<pdvqt::XoPickerViewWidget>(run, nav.popover());
        if (!picker || !picker->isVisible() || !state->settled())
            return PlayResult::wait();
        const platform::Calendar calendar(AppContext::current().zone());
        const auto week = calendar.components(AppContext::current().clockOrSystem().now() + 7 * 86400);
        if (!week)
            return PlayResult::failed("no next-visit date a week on");
        if (!play::tapDay(picker->calendar(), QDate(week->year, week->month, week->day)))
            return PlayResult::failed("the picker's month shows no day a week on to tap");
        if (!play::typeTime(picker->time(), QTime(10, 0)))
            return PlayResult::failed("the picker's time field does not take 10:00");
        if (!play::tapBesidePopover(run))
            return PlayResult::failed("the picker is not shown in a popover");
        state->picked = true;
        return PlayResult::wait();
    }
    if (nav.popover() || !state->settled())
        return PlayResult::wait();
    auto* field = closingCommentField(detailView, detailView->table(), detail_field_ids::kNextComment, state->scrolled);
    if (!field) {
        if (state->scrolled >= detailView->table()->canvas()->items().size())
            return PlayResult::failed("the detail shows no box for the next visit's comment");
        return PlayResult::wait();
    }
    // The box scrolled into view; the tap on it gives it the keyboard, the typing then goes over what it
    // holds.
    const QString comment = QStringLiteral("Volver con la cartelería nueva");
    detailView->table()->scrollArea()->ensureWidgetVisible(field);
    play::tap(field->editor(), QPointF(field->editor()->width() / 2.0, 8));
    field->editor()->setFocus();
    play::replaceText(field->editor(), comment);
    if (field->text() != comment)
        return PlayResult::failed("the next visit's comment box shows \"" + field->text().toStdString() +
                                  "\" after the typing");
    state->picked = false;
    state->scrolled = 0;
    state->next();
    run.say("results: " + play::count(state->detail->resultados().size(), "shown") + ", next visit in a week");
    run.picture("closing-detail");
    return PlayResult::done();
}

PlayResult finalizarAndTheSurvey(PlayRun& run, const State& state) {
    if (!state->tapped)
        return closingTapMenu(run, *state, u"Finalizar");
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
    // The first question's switch tapped to "Si".
    auto* view = widgetOf<actionsqt::SurveyWidget>(run, state->survey);
    if (!view || view->switches().empty() || view->switches()[0].empty() || !play::tapButton(view->switches()[0][0]))
        return PlayResult::failed("the survey shows no switch to tap");
    run.say("survey " + platform::u8(head->idSurvey) + ": " + quoted(state->survey->title()) + ", " +
            play::count(state->survey->respuestas().size(), "answers"));
    return PlayResult::done();
}

PlayResult theSurveyAnswered(PlayRun& run, const State& state) {
    if (!state->settled())
        return PlayResult::wait();
    run.picture("closing-survey");
    if (!play::tapButton(widgetOf<actionsqt::SurveyWidget>(run, state->survey), QStringLiteral("Finalizar")))
        return PlayResult::failed("the survey shows no \"Finalizar\" to tap");
    return PlayResult::done();
}

PlayResult theClosing(PlayRun& run, const State& state) {
    if (!XoActivityControl::estaPendienteCerrar(kClosingPlayVisit) || !state->settled())
        return PlayResult::wait();
    const auto alert = run.app().window().alerts().visibleAlert();
    run.say("closed: " + platform::u8(kClosingPlayVisit) + " waits for the back end" +
            (alert ? "; says " + quoted(alert->message) : std::string()));
    run.picture("closing-messages");
    return PlayResult::done();
}

// The agenda that the visit was opened from comes back over the menu: "Terminado", and "No" to its question
// whether to synchronise.
PlayResult theAgendaClosed(PlayRun& run, const State& state) {
    auto& nav = navigatorOf(run);
    std::shared_ptr<XoWeekCalendar> agenda;
    for (const auto& m : nav.modals())
        if (auto a = std::dynamic_pointer_cast<XoWeekCalendar>(m))
            agenda = a;
    if (!state->settled())
        return PlayResult::wait();
    for (auto* b : run.app().window().alerts().visibleButtons())
        if (b->text() == QStringLiteral("No")) {
            play::tapButton(b);
            return PlayResult::wait();
        }
    if (!agenda) {
        state->next();
        return PlayResult::done();
    }
    if (state->tapped)
        return PlayResult::wait();
    auto* view = widgetOf<activityqt::WeekCalendarWidget>(run, agenda);
    if (!view || !play::tapButton(view->closeButton()))
        return PlayResult::failed("the agenda shows no \"Terminado\" to tap");
    state->tapped = true;
    return PlayResult::wait();
}

PlayResult theVisitClosed(PlayRun& run, const State& state) {
    if (XoActivityControl::estaPendienteCerrar(kClosingPlayVisit) || !state->settled())
        return PlayResult::wait();
    const auto alert = run.app().window().alerts().visibleAlert();
    run.say("synchronised: " + platform::u8(kClosingPlayVisit) + " closed" +
            (alert ? "; asks " + quoted(alert->message) : std::string()));
    run.picture("closing-synchronised");
    return PlayResult::done();
}

constexpr PlayRow<ClosingPlayState> kClosingPlay[] = {
    {.steps = [](const State& state) { return closingOpenVisit(state, kClosingPlayVisit); }},
    {"the result that loses the barrel", theResultThatLosesTheBarrel},
    {"the next visit", theNextVisit},
    {"\"Finalizar\" and the survey", finalizarAndTheSurvey},
    {"the survey answered", theSurveyAnswered},
    {"the closing", theClosing},
    {"the agenda closed", theAgendaClosed},
    // The results wait for the back end: the first synchronisation sends them, the second closes the visit.
    {.step = [](const State&) { return play::synchronisationStep(); }},
    {.step = [](const State&) { return play::synchronisationStep(); }},
    {"the visit closed", theVisitClosed},
};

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
    return {
        "the results form assigns the nearly used-up action (" + std::to_string(round) + ")",
        [state, round](PlayRun& run) {
            auto& nav = navigatorOf(run);
            auto* detailView = widgetOf<activityqt::ActivityDetailWidget>(run, state->detail);
            if (!detailView)
                return PlayResult::failed("the detail has no view");
            if (!state->tapped) {
                if (!detailView->resultsButton()->isVisible())
                    return PlayResult::failed("the detail shows no \"Seleccionar Resultados\"");
                if (!play::tapButton(detailView->resultsButton()))
                    return PlayResult::failed("\"Seleccionar Resultados\" cannot be tapped");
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
                    return PlayResult::failed("the picker does not offer " + platform::u8(kClosingPlayNearlyUsedUp));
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
                // "Aceptar": the form writes as it closes.
                if (!play::tapButton(shown->titleBar()->button()))
                    return PlayResult::failed("the form's \"Aceptar\" cannot be tapped");
                state->formClosed = true;
                return PlayResult::wait();
            }
            if (closingPlayResultsNaming(*state->detail, kClosingPlayNearlyUsedUp) < round || !state->settled())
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

PlayResult roleGA(PlayRun&, const State&) {
    if (AppContext::current().variant.userRole != u"GA")
        return PlayResult::failed("the role is not GA");
    return PlayResult::done();
}

PlayResult finalizarRefused(PlayRun& run, const State& state) {
    if (!state->tapped)
        return closingTapMenu(run, *state, u"Finalizar");
    const auto alert = run.app().window().alerts().visibleAlert();
    if (!alert || !state->settled())
        return PlayResult::wait();
    state->next();
    run.say("refused: " + platform::u8(alert->title) + ": " + platform::u8(alert->message));
    run.picture("closing-quota");
    if (XoActivityControl::estaPendienteCerrar(kClosingPlayQuotaVisit))
        return PlayResult::failed("the refused visit is in the pending-close list");
    return PlayResult::done();
}

constexpr PlayRow<ClosingPlayState> kClosingQuotaPlay[] = {
    {"role GA", roleGA},
    {.steps = [](const State& state) { return closingOpenVisit(state, kClosingPlayQuotaVisit); }},
    {.step = [](const State& state) { return closingAssignThroughForm(state, 1); }},
    {.step = [](const State& state) { return closingAssignThroughForm(state, 2); }},
    {"\"Finalizar\" refused", finalizarRefused},
};

}  // namespace closing_play

}  // namespace

std::vector<PlayStep> closingPlay() {
    return playTable(closing_play::kClosingPlay);
}

std::vector<PlayStep> closingQuotaPlay() {
    return playTable(closing_play::kClosingQuotaPlay);
}

}  // namespace app
