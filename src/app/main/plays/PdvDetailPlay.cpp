// The "pdv-detail" sequence: "Bar Sol" found among every front's points of sale in "Mis Clientes" and selected, its
// detail container with the header (one line for each of code, town, channel, distributor and front), the sales-front
// change screen opened and closed, three screens of the section menu (general information, contact persons, status; in
// company mode "VOQ" also sections 5 and 7), and, when the list's "Otros PdV" button is enabled, the extended search
// for "Bar" through its filter form and "Mis Clientes" back to the own list. Pictures: pdv-detail, pdv-detail-header,
// pdv-front-change, pdv-general-information, pdv-contacts, pdv-status, (VOQ) pdv-activations, and
// pdv-extended-search.
#include <QtCore/QString>
#include <QtGui/QTextDocumentFragment>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "app/main/AppMain.h"
#include "app/main/plays/PdvPlaySteps.h"
#include "app/main/plays/PlaySequences.h"
#include "app/main/plays/PlayTable.h"
#include "app/pdv/PVAgrupController.h"
#include "app/pdv/PVController.h"
#include "app/pdv/PVFilterContent.h"
#include "app/pdv/PVHeaderController.h"
#include "app/pdv/PVRootView.h"
#include "app/pdv/PdvExtendedSearch.h"
#include "app/pdv/PdvSectionNavigation.h"
#include "app/pdv/XoCambioFrente.h"
#include "app/pdv/qt/PdvControls.h"
#include "app/pdv/qt/PdvDetailViews.h"
#include "app/pdv/qt/PdvExtendedSearchView.h"
#include "app/pdv/qt/PdvViews.h"
#include "app/shell/AppContext.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/TextFieldWidget.h"

namespace app {

namespace {

// Three letters are typed, one a poll, and the result has to hold the row named exactly as kHeld,
// accent included. Finding some other bar does not satisfy the search step.
constexpr char16_t kSearched[] = u"Bar";
constexpr char16_t kHeld[] = u"Bar Alegría";

using play::count;
using play::isZolt;
using play::navigatorOf;
using play::quoted;
using play::sectionStep;
using play::top;
using play::widgetOf;

// One object is shared by all the steps of the play through a shared pointer, because each step is
// polled many times and can keep nothing in local variables between two polls.
struct DetailPlayState : play::PdvPlayState {
    // Held from the poll that finds the sheet until the step after the close tap has seen it leave
    // the navigator's modals. It is compared by pointer there.
    std::shared_ptr<XoCambioFrente> sheet;
    ui::ScreenPtr daily;  // the daily sales dashboard that section 7 opened, until it has closed
    // Stays null when the list's button is disabled, which is how backToTheOwnList knows that
    // there is nothing to go back from.
    std::shared_ptr<PdvExtendedSearch> search;
    // Set once "Buscar" has been tapped. It divides theExtendedSearch into the polls that fill in
    // the form and those that await the result.
    bool searchStarted = false;
    std::size_t searchTyped = 0;  // keys of the searched name typed into the filter form
};

// What a label shows, without the markup of a rich text.
std::u16string shownText(const QLabel* label) {
    // Only a label set explicitly to Qt::RichText is converted, so "<b>Bar</b>" becomes "Bar"
    // there. Text of a label in another format, Qt::AutoText included, is returned as it stands.
    const QString text = label->textFormat() == Qt::RichText
                             ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                             : label->text();
    return text.toStdU16String();
}

// The play's own names, apart from the other plays' in a batch of the library.
namespace pdv_detail_play {

using State = std::shared_ptr<DetailPlayState>;

// The first poll taps the header's button. Later polls wait for the sheet to be the topmost modal
// and for the application to settle, then report the fronts, take the picture and tap the sheet's
// close button. Its disappearance is left to backFromTheFrontChange.
PlayResult theFrontChangeScreen(PlayRun& run, const State& state) {
    auto& nav = navigatorOf(run);
    if (!state->tapped) {
        auto* view = widgetOf<pdvqt::PVControllerWidget>(run, state->container);
        auto* button =
            view && view->header() ? view->header()->findChild<QPushButton*>(QStringLiteral("cambioFrente")) : nullptr;
        if (!button)
            return PlayResult::failed("the header has no \"Cambio de Frente\"");
        // tapButton refuses a disabled button as well as a hidden one. Testing this first gives
        // the two cases different messages.
        if (!button->isEnabled())
            return PlayResult::failed("\"Cambio de Frente\" is disabled");
        if (!play::tapButton(button))
            return PlayResult::failed("\"Cambio de Frente\" is not shown");
        state->tapped = true;
        return PlayResult::wait();
    }
    const auto modals = nav.modals();
    // The cast gives null while some other modal is on top, so the sheet is looked for again at
    // the next poll.
    if (!state->sheet && !modals.empty())
        state->sheet = std::dynamic_pointer_cast<XoCambioFrente>(modals.back());
    if (!state->sheet || !state->settled())
        return PlayResult::wait();
    std::string fronts;
    for (const auto& f : state->sheet->frentesPosibles())
        fronts += " " + quoted(f.description);
    run.say("front change: " + count(state->sheet->frentesPosibles().size(), "fronts offered:") + fronts);
    // Taken before the close button is tapped, while the sheet is still on screen.
    run.picture("pdv-front-change");
    auto* sheetView = widgetOf<pdvqt::XoCambioFrenteWidget>(run, state->sheet);
    if (!sheetView || !play::tapButton(sheetView->cerrar()))
        return PlayResult::failed("the front change screen has no close button");
    state->next();
    // Judged last, so that a sheet without fronts is still reported, pictured and tapped closed
    // before the step fails.
    if (state->sheet->frentesPosibles().empty())
        return PlayResult::failed("the front change screen offers no front");
    return PlayResult::done();
}

// Waits as long as the navigator still lists the sheet. It then demands the very same container
// object on top of the detail pane: another container for the same point of sale would fail too.
PlayResult backFromTheFrontChange(PlayRun& run, const State& state) {
    const auto modals = navigatorOf(run).modals();
    if (std::find(modals.begin(), modals.end(), state->sheet) != modals.end())
        return PlayResult::wait();
    state->sheet.reset();
    const auto now = top<PVController>(run, ui::Pane::detail);
    if (now != state->container)
        return PlayResult::failed("the detail pane no longer shows the container");
    run.say("front change closed");
    return PlayResult::done();
}

// Reads the menu's model and taps nothing, so one poll is enough. A section is reported by its
// number and the first text of its row 0, for example: 0 "A", 1 "B". A cell without texts is
// reported as an empty title.
PlayResult theSectionMenu(PlayRun& run, const State& state) {
    const auto& menu = state->container->agrup();
    if (!menu)
        return PlayResult::failed("the container shows no section menu");
    std::string titles;
    for (int s = 0; s < menu->numberOfSections(); ++s) {
        const auto cell = menu->cell({s, 0});
        titles += std::string(s ? ", " : " ") + std::to_string(s) + " " +
                  quoted(cell.texts.empty() ? std::u16string() : cell.texts[0]);
    }
    run.say("menu: " + count(static_cast<std::size_t>(menu->numberOfSections()), "sections:") + titles);
    return PlayResult::done();
}

// Passes whether or not the build has the dashboard. The first poll taps row 7.0; once settled, a
// dashboard on top is remembered and left, and further polls wait until it is gone. With no
// dashboard on top after settling, the step says so and ends as done.
PlayResult theDailySalesSection(PlayRun& run, const State& state) {
    auto& nav = navigatorOf(run);
    if (isZolt())
        return PlayResult::done();
    if (!state->tapped) {
        // The root copy is used without a null test: the first sectionStep of the table stores it,
        // so this step has to come after one of those.
        auto* menu = play::shownView<ui::qt::TableWidget>(run, state->root->agrup());
        if (!play::clickRow(menu, {7, 0}))
            return PlayResult::failed("the section menu shows no row 7.0");
        state->tapped = true;
        return PlayResult::wait();
    }
    // Without this wait, a poll just after the tap would take a dashboard that is still on its way
    // for one that the build does not have.
    if (!state->settled())
        return PlayResult::wait();
    const auto modals = nav.modals();
    const std::string title = quoted(PVAgrupController::titleFor({7, 0}));
    // The test of `daily` keeps the dashboard from being reported and tapped a second time while
    // it is closing.
    if (!state->daily && !modals.empty() && modals.back()->className() == pdv_screens::kDailySales) {
        run.say("section " + title + ": " + platform::u8(pdv_screens::kDailySales));
        state->daily = modals.back();
        if (!play::tapLeave(run, state->daily))
            return PlayResult::failed("the daily sales dashboard has no \"Atrás\"");
        return PlayResult::wait();
    }
    if (state->daily) {
        // Left by its "Atrás": awaited gone.
        if (std::find(modals.begin(), modals.end(), state->daily) != modals.end())
            return PlayResult::wait();
        state->daily.reset();
    } else {
        run.say("section " + title + ": no daily sales dashboard in this build");
    }
    state->next();
    return PlayResult::done();
}

// Uncovers the list on the menu pane, one back tap for each settled poll. With the root container
// lying directly over the list, that is one tap, followed by polls that wait for the list to be on
// top and idle.
PlayResult backToTheList(PlayRun& run, const State& state) {
    auto& nav = navigatorOf(run);
    const auto master = nav.stack(ui::Pane::master);
    // The list is searched for by pointer. If it is no longer in the stack, no number of back taps
    // could reach it, so the step fails at once.
    const auto at = std::find(master.begin(), master.end(), state->list);
    if (at == master.end())
        return PlayResult::failed("the list is gone from the menu pane");
    if (master.back() != state->list) {
        // The menu pane's "Atrás", once for each screen over the list.
        if (!state->settled())
            return PlayResult::wait();
        if (!play::tapMasterBack(run))
            return PlayResult::failed("the menu pane has no \"Atrás\"");
        return PlayResult::wait();
    }
    if (state->list->busy() || !state->settled())
        return PlayResult::wait();
    state->next();
    return PlayResult::done();
}

// Runs in three stages told apart by the state. While `search` is null the list's button is tapped
// and the new screen awaited; until `searchStarted` is set the form is opened and filled in; after
// that the result is awaited and judged.
PlayResult theExtendedSearch(PlayRun& run, const State& state) {
    // Trimmed for the messages only. The tap goes through the view's own rightButton() and does
    // not depend on this text.
    const std::string button =
        "\"" + QString::fromStdU16String(state->list->rightButtonTitle()).trimmed().toStdString() + "\"";
    if (!state->search) {
        if (!state->tapped) {
            // A disabled button is an accepted outcome: the step ends as done and leaves `search`
            // null for the next one.
            if (!state->list->rightButtonEnabled()) {
                run.say("the button " + button + " is not enabled: no extended search");
                return PlayResult::done();
            }
            auto* view = widgetOf<pdvqt::PVRootViewWidget>(run, state->list);
            if (!view || !view->rightButton())
                return PlayResult::failed("the list has no " + button + " button");
            if (!play::tapButton(view->rightButton()))
                return PlayResult::failed("the list's " + button + " could not be tapped");
            state->tapped = true;
        }
        // Null until the search is on top of the menu pane. Later polls come back here without
        // tapping again, because `tapped` is already set.
        state->search = top<PdvExtendedSearch>(run, ui::Pane::master);
        return PlayResult::wait();
    }
    // The search's filter button, the name typed into the form and its "Buscar".
    auto& nav = navigatorOf(run);
    if (!state->searchStarted) {
        if (!state->settled())
            return PlayResult::wait();
        // The popover itself tells whether the form is open. While there is none, a settled poll
        // taps the filter button and the next poll looks again.
        auto form = std::dynamic_pointer_cast<PVFilterContent>(nav.popover());
        if (!form) {
            auto* view = widgetOf<pdvqt::PdvExtendedSearchWidget>(run, state->search);
            if (!view)
                return PlayResult::failed("the extended search has no widget");
            if (!play::tapButton(view->filterButton()))
                return PlayResult::failed("the extended search shows no filter button");
            return PlayResult::wait();
        }
        auto* formView = dynamic_cast<ui::qt::TableWidget*>(nav.viewFor(form));
        auto* name = formView ? formView->canvas()->fieldFor(PVFilterContent::kFieldNombre) : nullptr;
        if (!name)
            return PlayResult::wait();
        const QString searched = QString::fromStdU16String(kSearched);
        // One key is typed a poll, and the index moves on with it. For "Bar" three polls type B, a
        // and r, and the fourth finds 3 typed and goes on to "Buscar".
        if (state->searchTyped < static_cast<std::size_t>(searched.size())) {
            play::typeKey(name->lineEdit(), searched.at(static_cast<int>(state->searchTyped++)));
            return PlayResult::wait();
        }
        const auto rows = form->rowKinds();
        // The row's number is its place among the form's row kinds: a "Buscar" found at index 6 is
        // tapped at {0, 6}. The row is not tied to a fixed place in the form.
        const auto buscar = std::find(rows.begin(), rows.end(), PVFilterContent::Row::buscar);
        if (buscar == rows.end() || !play::clickRow(formView, {0, static_cast<int>(buscar - rows.begin())}))
            return PlayResult::failed("the filter form has no \"Buscar\"");
        state->searchStarted = true;
        return PlayResult::wait();
    }
    // The end of the search needs all of these together. Before any parameters exist, searching()
    // being false would only mean that nothing has begun.
    if (nav.popover() || !state->search->lastParameters() || state->search->searching() || !state->settled())
        return PlayResult::wait();
    const auto& rows = state->search->rows();
    const bool held = std::any_of(rows.begin(), rows.end(), [](const PdvRow& r) { return r.name == kHeld; });
    run.say("extended search " + quoted(kSearched) + ": " + count(rows.size(), "points of sale") +
            (held ? ", " + quoted(kHeld) + " among them" : ", no " + quoted(kHeld)));
    // Taken before the verdict, so that a search that misses the name leaves its picture as well.
    run.picture("pdv-extended-search");
    if (!held)
        return PlayResult::failed("the extended search did not find " + quoted(kHeld));
    state->next();
    return PlayResult::done();
}

// Taps "Mis Clientes" once, then waits until the list object found at the start of the play is on
// top of the menu pane again, idle and settled.
PlayResult backToTheOwnList(PlayRun& run, const State& state) {
    if (!state->search)
        return PlayResult::done();  // no extended search in this build
    auto& nav = navigatorOf(run);
    if (!state->tapped) {
        auto* mine = pdvqt::shownControl<QPushButton>(nav.viewFor(state->search), QStringLiteral("Mis Clientes"));
        if (!mine)
            return PlayResult::failed("the extended search has no \"Mis Clientes\"");
        if (!play::tapButton(mine))
            return PlayResult::failed("the extended search's \"Mis Clientes\" could not be tapped");
        state->tapped = true;
        return PlayResult::wait();
    }
    const auto master = nav.stack(ui::Pane::master);
    if (master.empty() || master.back() != state->list || state->list->busy() || !state->settled())
        return PlayResult::wait();
    run.say("back to the own list: " + count(state->list->dataSource().size(), "points of sale"));
    state->next();
    return PlayResult::done();
}

// The order matters. Selecting stores the list and the key, the container step waits for that key
// and stores the container, and the first section step stores the root copy. The steps below them
// use these fields, mostly without testing for null.
constexpr PlayRow<DetailPlayState> kPdvDetailPlay[] = {
    {.steps = [](const State& state) { return play::selectBarSol(state); }},
    {.step =
         [](const State& state) {
             // `state` is captured by value, since this callback is kept in the step and runs long
             // after the surrounding lambda has returned.
             return play::containerStep(state, [state](PlayRun& run, pdvqt::PVControllerWidget& shown) {
                 auto* view = &shown;
                 // Safe to dereference here: containerStep calls back only once the container has
                 // a header controller, and it has stored the container in the state by then.
                 const auto& header = *state->container->headerController();
                 run.say("header " + quoted(view->header()->title()->text().toStdU16String()));
                 // What the header's rows show, by the row's kind.
                 using Row = PVHeaderController::Row;
                 // The lines are looked up by kind because `value` takes a position, and that
                 // position depends on which rows the header holds.
                 const std::pair<Row, const char*> wanted[] = {{Row::codigo, "code"},
                                                               {Row::municipio, "town"},
                                                               {Row::canalHoreca, "channel"},
                                                               {Row::distribuidor, "distributor"},
                                                               {Row::frente, "front"}};
                 const auto rows = header.rows();
                 std::string missing;
                 for (const auto& [kind, what] : wanted) {
                     const auto at = std::find(rows.begin(), rows.end(), kind);
                     const QLabel* value =
                         at == rows.end() ? nullptr : view->header()->value(static_cast<int>(at - rows.begin()));
                     // A line counts as shown only if its row exists and its label is visible and
                     // not empty. The loop goes on after a miss, so one failure names them all,
                     // for example "town, front".
                     if (!value || !value->isVisible() || value->text().isEmpty()) {
                         missing += std::string(missing.empty() ? "" : ", ") + what;
                         continue;
                     }
                     run.say(std::string(what) + " " + platform::u8(shownText(value)));
                 }
                 run.picture("pdv-detail");
                 // Both pictures come before the verdict on missing lines, so an incomplete header
                 // can be looked at.
                 run.picture("pdv-detail-header", view->header());
                 if (!missing.empty())
                     return PlayResult::failed("the header shows no " + missing);
                 return PlayResult::done();
             });
         }},
    {"the front change screen", theFrontChangeScreen},
    {"back from the front change", backFromTheFrontChange},
    {"the section menu", theSectionMenu},
    {.step =
         [](const State& state) {
             // As the first section opened, this one is tapped in the container's own menu. It
             // also stores the root copy, whose menu the later sections use.
             return sectionStep(state, {0, 0}, pdv_screens::kGeneralInformation, "pdv-general-information");
         }},
    {.step =
         [](const State& state) {
             return sectionStep(state, {0, 3}, pdv_screens::kContact, "pdv-contacts");
         }},
    {.step =
         [](const State& state) {
             return sectionStep(state, {0, 5}, pdv_screens::kStatus, "pdv-status");
         }},
    // Company mode "VOQ": section 5 opens the activations; section 7 the daily sales dashboard, when the build
    // has one.
    {.step =
         [](const State& state) {
             // The last argument makes the step end as done, without a tap, when the variant is
             // Zolt.
             return sectionStep(state, {5, 0}, pdv_screens::kActivations, "pdv-activations", true);
         }},
    {"the section 7.0", theDailySalesSection},
    {"back to the list", backToTheList},
    {"the extended search", theExtendedSearch},
    {"back to the own list", backToTheOwnList},
};

}  // namespace pdv_detail_play

}  // namespace

std::vector<PlayStep> pdvDetailPlay() {
    return playTable(pdv_detail_play::kPdvDetailPlay);
}

}  // namespace app
