// The "pdv-list" sequence: "Mis Clientes" opened from the menu, the list and its sections, the channel "Bar"
// chosen in the filter popover's channel sheet (closed by "Aceptar"), "sol" typed key by key into the search field,
// and "Bar Sol" selected. Pictures: pdv-list, pdv-filter (the popover open), pdv-horeca (the channel sheet),
// pdv-search.
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <memory>
#include <string>

#include "app/main/AppMain.h"
#include "app/main/plays/PdvPlaySteps.h"
#include "app/main/plays/PlaySequences.h"
#include "app/main/plays/PlayTable.h"
#include "app/pdv/PVFilterContent.h"
#include "app/pdv/PVRootView.h"
#include "app/pdv/qt/PdvControls.h"
#include "app/pdv/qt/PdvViews.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/TextFieldWidget.h"

namespace app {

namespace {

constexpr char16_t kMisClientes[] = u"Mis Clientes";
// Matched against the channel's description in the sheet. The points of sale carry a code instead,
// which is why the code is looked up and kept.
constexpr char16_t kChannel[] = u"Bar";
// A narrow array, so its size includes the closing zero: sizeof gives 4 for three keys. It is
// widened before it is compared with the list's search text.
constexpr char kTyped[] = "sol";
constexpr char16_t kFound[] = u"Bar Sol";

using play::count;

// Separate from play::PdvPlayState, which the shared steps take. This play fills its own fields
// and hands them to none of those steps.
struct PdvPlayState {
    std::shared_ptr<PVRootView> list;
    // Set when the filter button opens the popover, read by the channel sheet's step, and released
    // once the popover has gone.
    std::shared_ptr<PVFilterContent> form;
    // The number of points of sale before filtering. theChannelFilter demands fewer than this.
    std::size_t listed = 0;
    std::u16string channelCode;
    // Progress of theChannelSheet: 0 opens the sheet, 1 chooses in it, 2 awaits its closing and
    // taps "Buscar". It goes back to 0 at the end.
    int phase = 0;
    std::size_t typed = 0;
    play::Settle settled;
};

// Null when the list has no view or a view of another class, so callers test the result before
// use.
pdvqt::PVRootViewWidget* viewOf(PlayRun& run, const std::shared_ptr<PVRootView>& list) {
    return dynamic_cast<pdvqt::PVRootViewWidget*>(run.app().window().navigator().viewFor(list));
}

// The play's own names, apart from the other plays' in a batch of the library.
namespace pdv_list_play {

using State = std::shared_ptr<PdvPlayState>;

PlayResult theList(PlayRun& run, const State& state) {
    auto& nav = run.app().window().navigator();
    const auto master = nav.stack(ui::Pane::master);
    // Only the topmost screen of the menu pane is tried. While something else is on top the cast
    // gives null and the next poll tries again.
    if (!state->list && !master.empty())
        state->list = std::dynamic_pointer_cast<PVRootView>(master.back());
    if (!state->list || state->list->busy() || !state->settled())
        return PlayResult::wait();
    const auto& list = *state->list;
    state->listed = list.dataSource().size();
    std::string sections;
    for (const auto& t : list.sectionTitles())
        sections += " \"" + platform::u8(t) + "\"";
    run.say("list: " + count(state->listed, "points of sale") + " in " +
            count(list.sectionTitles().size(), "sections:") + sections);
    // Taken before the empty list is refused, so that this failure has a picture too.
    run.picture("pdv-list");
    if (state->listed == 0)
        return PlayResult::failed("the list is empty");
    return PlayResult::done();
}

// The form has to be there in the same poll as the tap, because the tap is delivered
// synchronously. Only the picture waits for the application to settle.
PlayResult theFilterPopover(PlayRun& run, const State& state) {
    auto& nav = run.app().window().navigator();
    if (!state->form) {
        auto* view = viewOf(run, state->list);
        if (!view || !play::tapButton(view->filterButton()))
            return PlayResult::failed("the list shows no filter button");
        state->form = std::dynamic_pointer_cast<PVFilterContent>(nav.popover());
        if (!state->form)
            return PlayResult::failed("the filter button opened no filter form");
    }
    if (!state->settled())
        return PlayResult::wait();
    run.picture("pdv-filter");
    return PlayResult::done();
}

// "Canal Horeca" opens the channel sheet; "Bar" is tapped there and the sheet closed by "Aceptar".
PlayResult theChannelSheet(PlayRun& run, const State& state) {
    auto& nav = run.app().window().navigator();
    auto* formView = dynamic_cast<ui::qt::TableWidget*>(nav.viewFor(state->form));
    if (!formView)
        return PlayResult::failed("the filter form has no table");
    // Rows are tapped by their place in this list, so a form with its rows in another order still
    // works.
    const auto rows = state->form->rowKinds();
    switch (state->phase) {
        case 0: {
            const auto horeca = std::find(rows.begin(), rows.end(), PVFilterContent::Row::horeca);
            if (horeca == rows.end() || !play::clickRow(formView, {0, static_cast<int>(horeca - rows.begin())}))
                return PlayResult::failed("the form has no \"Canal Horeca\"");
            state->phase = 1;
            return PlayResult::wait();
        }
        case 1: {
            const auto modals = nav.modals();
            auto sheet = modals.empty() ? nullptr : std::dynamic_pointer_cast<PVHorecaFilter>(modals.back());
            auto* sheetView = dynamic_cast<pdvqt::PVHorecaFilterWidget*>(nav.viewFor(sheet));
            if (!sheetView || !state->settled())
                return PlayResult::wait();
            // The sheet's rows are taken to follow the form's channels one for one: if "Bar" is
            // the third channel, row {0, 2} is tapped.
            const auto& channels = state->form->channels();
            const auto bar = std::find_if(channels.begin(), channels.end(),
                                          [](const PdvChannel& c) { return c.description == kChannel; });
            if (bar == channels.end())
                return PlayResult::failed("the sheet offers no channel \"Bar\"");
            // Kept for theChannelFilter, which compares it with each remaining row.
            state->channelCode = bar->code;
            play::clickRow(sheetView->table(), {0, static_cast<int>(bar - channels.begin())});
            // Comes after the tap on the row and before "Aceptar", so it shows the sheet with the
            // choice made.
            run.picture("pdv-horeca");
            auto* aceptar = pdvqt::shownControl<QPushButton>(sheetView, QStringLiteral("Aceptar"));
            if (!aceptar)
                return PlayResult::failed("the channel sheet has no \"Aceptar\"");
            if (!play::tapButton(aceptar))
                return PlayResult::failed("the channel sheet's \"Aceptar\" could not be tapped");
            state->phase = 2;
            return PlayResult::wait();
        }
        default: {
            // "Buscar" lies in the form underneath, so the sheet has to be gone and its closing
            // settled before that row is tapped.
            if (!nav.modals().empty() || !state->settled())
                return PlayResult::wait();
            state->phase = 0;
            run.say("channels chosen: " + platform::u8(state->form->canalesSeleccionados().value_or(u"none")));
            const auto buscar = std::find(rows.begin(), rows.end(), PVFilterContent::Row::buscar);
            if (buscar == rows.end() || !play::clickRow(formView, {0, static_cast<int>(buscar - rows.begin())}))
                return PlayResult::failed("the form has no \"Buscar\"");
            return PlayResult::done();
        }
    }
}

PlayResult theChannelFilter(PlayRun& run, const State& state) {
    auto& nav = run.app().window().navigator();
    // A closed popover alone does not show that the filter was applied. The list must also have
    // recorded a filter and finished its work.
    if (nav.popover() || !state->list->lastFilter() || state->list->busy())
        return PlayResult::wait();
    state->form.reset();
    const auto& rows = state->list->dataSource();
    // This is true for an empty list as well, so it proves something only because the empty list
    // is refused first.
    const bool allBars =
        std::all_of(rows.begin(), rows.end(), [&](const PdvRow& r) { return r.horecaCod == state->channelCode; });
    run.say("filter \"Bar\": " + count(rows.size(), "points of sale") + " of " + std::to_string(state->listed));
    // The count must fall, but not to nothing. With 40 points of sale listed before, 12 pass,
    // while 0 and 40 both fail.
    if (rows.empty() || rows.size() >= state->listed)
        return PlayResult::failed("the channel did not narrow the list");
    if (!allBars)
        return PlayResult::failed("the filter kept points of sale of other channels");
    return PlayResult::done();
}

PlayResult typingSol(PlayRun& run, const State& state) {
    // The closing zero is left out: indexes 0 to 2 type s, o and l, and from the fourth poll on
    // the step waits for the result.
    if (state->typed < sizeof(kTyped) - 1) {
        auto* view = viewOf(run, state->list);
        if (!view || !view->table()->searchField())
            return PlayResult::failed("the list has no search field");
        play::typeKey(view->table()->searchField()->lineEdit(), kTyped[state->typed++]);
        return PlayResult::wait();  // one key a poll, the way fast typing reaches the list
    }
    const auto& list = *state->list;
    if (list.busy() || !state->settled())
        return PlayResult::wait();
    // Checks that each key arrived, so that a lost key is reported as such and not as a failed
    // search.
    if (list.searchText() != platform::u16(kTyped))
        return PlayResult::failed("the search field holds \"" + platform::u8(list.searchText()) + "\"");
    const auto& rows = list.rows();
    const bool found = std::any_of(rows.begin(), rows.end(), [](const PdvRow& r) { return r.name == kFound; });
    run.say("search \"sol\": " + count(rows.size(), "points of sale") +
            (found ? ", \"Bar Sol\" among them" : ", no \"Bar Sol\""));
    run.picture("pdv-search");
    return found ? PlayResult::done() : PlayResult::failed("\"sol\" did not find \"Bar Sol\"");
}

// Finishes in a single poll: the tap is handled before clickRow returns, so the selection can be
// read straight after it. Only section 0 is looked through.
PlayResult selectingBarSol(PlayRun& run, const State& state) {
    auto& list = *state->list;
    auto* view = viewOf(run, state->list);
    for (int r = 0; r < list.numberOfRows(0); ++r) {
        const PdvRow* row = list.rowAt({0, r});
        if (row && row->name == kFound) {
            // Copied before the tap, because `row` points to data of the list that the tap is
            // about to act on.
            const std::u16string key = row->key;
            if (!view || !play::clickRow(view->table(), {0, r}))
                return PlayResult::failed("the row of \"Bar Sol\" is not shown");
            const auto& selected = list.pdvSelected();
            run.say("selected " + (selected ? platform::u8(*selected) : std::string("nothing")));
            return selected && *selected == key ? PlayResult::done() : PlayResult::failed("the row was not selected");
        }
    }
    return PlayResult::failed("\"Bar Sol\" is not listed");
}

// Each step relies on the one before: the list is found first, its full count is the yardstick for
// the filter, and the channel's code chosen in the sheet checks the filtered rows. The name is
// then searched for in the narrowed list.
constexpr PlayRow<PdvPlayState> kPdvListPlay[] = {
    {.step = [](const State&) { return play::openMenuEntry(kMisClientes); }},
    {"the list", theList},
    {"the filter popover", theFilterPopover},
    {"the channel sheet", theChannelSheet},
    {"the channel filter", theChannelFilter},
    {"typing \"sol\"", typingSol},
    {"selecting \"Bar Sol\"", selectingBarSol},
};

}  // namespace pdv_list_play

}  // namespace

std::vector<PlayStep> pdvListPlay() {
    return playTable(pdv_list_play::kPdvListPlay);
}

}  // namespace app
