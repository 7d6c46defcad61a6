// The "commterms" sequence (ZOLT, first edition, whose point-of-sale menu leads to the commercial terms) on "Hotel
// Mirador del Puerto", all by touch: "Mis Clientes", every front's points of sale, "Hotel Mirador" typed into the
// search field and its row tapped; the container's section row "Condiciones Comerciales" opens the commercial terms
// screen, whose "Editar" opens the lines in force and historic; a new line within policy made in the line editor and
// an older line ended by "Eliminar", both sent by a synchronisation from the front page's status panel; the lines
// opened again the same way with the new one in force; the discount thresholds opened by the commercial terms
// screen's "Umbrales Descuento" and closed by their "X"; the special agreements opened by its "Más información",
// with their lights, the historic ones and the card dashboard. Pictures: commterms-main, commterms-lines,
// commterms-editor, commterms-thresholds, commterms-agreements, commterms-cards.
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "app/dashboards/PDVAAEEController.h"
#include "app/dashboards/PDVAAEEViewController.h"
#include "app/dashboards/XoCTItem.h"
#include "app/dashboards/XoCTRules.h"
#include "app/dashboards/XoCommTerms.h"
#include "app/dashboards/XoCommTermsMain.h"
#include "app/dashboards/qt/XoCTViews.h"
#include "app/main/AppMain.h"
#include "app/main/plays/PdvPlaySteps.h"
#include "app/main/plays/PlaySequences.h"
#include "app/main/plays/PlayTable.h"
#include "app/pdv/PVController.h"
#include "app/pdv/PVRootView.h"
#include "app/pdv/qt/PdvViews.h"
#include "app/shell/DetailViewController.h"
#include "app/shell/XoSincronizacion.h"
#include "app/shell/qt/FrontPageViews.h"
#include "app/shell/qt/SupportViews.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/ScreenView.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/TextFieldWidget.h"

namespace app {

namespace {

constexpr char16_t kCommTermsPdv[] = u"0000100005";
constexpr char16_t kCommTermsSearched[] = u"Hotel Mirador";
constexpr char16_t kCommTermsRow[] = u"Condiciones Comerciales";
constexpr char16_t kCommTermsOlder[] = u"Aurora Lager 30 L";

ui::qt::QtNavigator& commTermsNav(PlayRun& run) {
    return play::navigatorOf(run);
}

struct CommTermsPlayState {
    std::shared_ptr<PVRootView> list;
    std::shared_ptr<PVController> container;
    std::shared_ptr<XoCommTermsMain> main;
    std::shared_ptr<XoCommTerms> lines;
    int phase = 0;
    bool tapped = false;
    std::size_t choice = 0;  // the editor's list being chosen from; the lines shown in force
    int switched = 0;        // the switch of lists tapped so many times on the lines screen
    int historic = 0;        // the historic lines, as the switch showed them
    std::string found;       // the new line as listed in force
    play::Settle settled;

    // Ready for the next step.
    void next() {
        phase = 0;
        tapped = false;
    }
};
using CommTermsState = std::shared_ptr<CommTermsPlayState>;

// The new line's choices in the editor: the row of its list and the entry taken.
struct CommTermsChoice {
    int row;
    const char16_t* text;
};
constexpr CommTermsChoice kCommTermsChoices[] = {
    {XoCTItem::rowEnvase, u"Barril"},         {XoCTItem::rowSegmento, u"Lager"},
    {XoCTItem::rowMarca, u"Aurora"},          {XoCTItem::rowFormato, u"30 L"},
    {XoCTItem::rowMaterial, kCommTermsOlder}, {XoCTItem::rowTipo, u"Descuento en factura"}};

// Taps the painted row of the lines list that reads `line` (its material and discount); false when none does.
bool commTermsTapLine(dashboardsqt::XoCommTermsView& view, const std::u16string& line) {
    return play::tapTarget(&view, QString::fromStdU16String(line));
}

// Taps the entry that reads `text` in the list the popover shows; false when the popover has no such entry.
bool commTermsTapEntry(PlayRun& run, std::u16string_view text) {
    const auto popover = commTermsNav(run).popover();
    auto* table = play::widgetOf<ui::qt::TableWidget>(run, popover);
    const auto* source = popover ? popover->tableSource() : nullptr;
    if (!table || !source)
        return false;
    for (int r = 0; r < source->numberOfRows(0); ++r) {
        const auto texts = source->cell({0, r}).texts;
        if (std::find(texts.begin(), texts.end(), text) != texts.end())
            return play::clickRow(table, {0, r});
    }
    return false;
}

// The line edit of the editor's field of that id, null while it is not shown.
QLineEdit* commTermsField(dashboardsqt::XoCommTermsView& view, const char16_t* id) {
    if (auto* table = view.editorTable())
        for (auto* w : table->findChildren<QWidget*>())
            if (auto* f = dynamic_cast<ui::qt::TextFieldWidget*>(w); f && f->model().id == id)
                return f->lineEdit();
    return nullptr;
}

// Types `text` into the editor's field of that id (what was there replaced); whether the field shows it then.
bool commTermsType(dashboardsqt::XoCommTermsView& view, const char16_t* id, const char16_t* text) {
    QLineEdit* edit = commTermsField(view, id);
    if (!edit)
        return false;
    play::tap(edit, edit->rect().center());
    play::replaceText(edit, QString::fromUtf16(text));
    edit = commTermsField(view, id);
    return edit && edit->text() == QString::fromUtf16(text);
}

// Taps the button of the alert shown that reads `name`; false when none is shown.
bool commTermsAnswer(PlayRun& run, const QString& name) {
    for (auto* b : run.app().window().alerts().visibleButtons())
        if (b->text() == name)
            return play::tapButton(b);
    return false;
}

template <class S>
std::shared_ptr<S> commTermsTopModal(PlayRun& run) {
    const auto modals = commTermsNav(run).modals();
    return modals.empty() ? nullptr : std::dynamic_pointer_cast<S>(modals.back());
}

// Every sheet left by its back or closing button, the top one first, until none is shown.
PlayStep commTermsCloseAll(CommTermsState state, std::string name) {
    return {std::move(name), [state](PlayRun& run) {
                if (!state->settled())
                    return PlayResult::wait();  // the last one still fading out, or the one below coming in
                if (commTermsNav(run).modals().empty()) {
                    state->next();
                    return PlayResult::done();
                }
                if (!play::tapLeave(run, commTermsNav(run).modals().back()))
                    return PlayResult::failed("the sheet " +
                                              platform::u8(commTermsNav(run).modals().back()->className()) +
                                              " shows no button that leaves it");
                return PlayResult::wait();
            }};
}

// "Mis Clientes" opened from the menu, every front's points of sale by the list's switch, "Hotel Mirador" typed
// into the search field and the row of the point of sale tapped, until the detail pane shows its container with
// its section menu.
std::vector<PlayStep> commTermsReachThePdv(CommTermsState state) {
    std::vector<PlayStep> steps;
    steps.push_back(play::openMenuEntry(u"Mis Clientes"));

    steps.push_back({"every front's points of sale", [state](PlayRun& run) {
                         state->list = play::top<PVRootView>(run, ui::Pane::master);
                         if (!state->list || state->list->busy() || !state->settled())
                             return PlayResult::wait();
                         if (state->list->frontSwitchTag() != PVRootView::kTagOwnList) {
                             state->next();
                             return PlayResult::done();
                         }
                         if (state->tapped)
                             return PlayResult::failed("the front switch did not change the list");
                         auto* view = play::shownView<pdvqt::PVRootViewWidget>(run, state->list);
                         if (!view || !play::tapButton(view->frontSwitch()))
                             return PlayResult::failed("the list has no front switch");
                         state->tapped = true;
                         return PlayResult::wait();
                     }});

    steps.push_back({"\"Hotel Mirador\" searched and picked", [state](PlayRun& run) {
                         auto& list = *state->list;
                         auto* view = play::shownView<pdvqt::PVRootViewWidget>(run, state->list);
                         if (!state->tapped) {
                             if (!view || !view->table()->searchField())
                                 return PlayResult::failed("the list has no search field");
                             play::replaceText(view->table()->searchField()->lineEdit(),
                                               QString::fromStdU16String(kCommTermsSearched));
                             state->tapped = true;
                             return PlayResult::wait();
                         }
                         // The search runs off the main thread once the typing has paused.
                         if (list.searchText() != kCommTermsSearched || list.busy() || !state->settled())
                             return PlayResult::wait();
                         for (int s = 0; s < list.numberOfSections(); ++s)
                             for (int r = 0; r < list.numberOfRows(s); ++r)
                                 if (const PdvRow* row = list.rowAt({s, r}); row && row->key == kCommTermsPdv) {
                                     if (!view || !play::clickRow(view->table(), {s, r}))
                                         return PlayResult::failed(
                                             "the row of \"Hotel Mirador del Puerto\" is not shown");
                                     state->next();
                                     return PlayResult::done();
                                 }
                         return PlayResult::failed("\"Hotel Mirador\" did not list \"Hotel Mirador del Puerto\"");
                     }});

    steps.push_back({"the point of sale's container", [state](PlayRun& run) {
                         auto container = play::top<PVController>(run, ui::Pane::detail);
                         if (!container || container->key() != kCommTermsPdv || !container->agrup() ||
                             !play::shownView<ui::qt::TableWidget>(run, container->agrup()) || !state->settled())
                             return PlayResult::wait();
                         state->container = container;
                         return PlayResult::done();
                     }});
    return steps;
}

// The container's section row "Condiciones Comerciales" tapped, until the commercial terms screen shows.
PlayStep commTermsOpenMain(CommTermsState state) {
    return {
        "the commercial terms screen", [state](PlayRun& run) {
            if (!state->tapped) {
                const auto& menu = state->container->agrup();
                auto* table = play::shownView<ui::qt::TableWidget>(run, menu);
                for (int s = 0; s < menu->numberOfSections(); ++s)
                    for (int r = 0; r < menu->numberOfRows(s); ++r)
                        if (const auto texts = menu->cell({s, r}).texts;
                            !texts.empty() && texts.front() == kCommTermsRow) {
                            if (!play::clickRow(table, {s, r}))
                                return PlayResult::failed("the section row \"Condiciones Comerciales\" is not shown");
                            state->tapped = true;
                            return PlayResult::wait();
                        }
                return PlayResult::failed("the section menu has no \"Condiciones Comerciales\"");
            }
            state->main = commTermsTopModal<XoCommTermsMain>(run);
            if (!state->main || !play::shownView<dashboardsqt::XoCommTermsMainView>(run, state->main) ||
                !state->settled())
                return PlayResult::wait();
            state->next();
            return PlayResult::done();
        }};
}

// The view of the commercial terms screen while one is the top sheet, null otherwise (the container shows a new
// one when the lines it opened in its place close).
dashboardsqt::XoCommTermsMainView* commTermsMainView(PlayRun& run, CommTermsPlayState& state) {
    state.main = commTermsTopModal<XoCommTermsMain>(run);
    return play::shownView<dashboardsqt::XoCommTermsMainView>(run, state.main);
}

// Opens the lines screen by the commercial terms screen's "Editar" and waits for it to show.
PlayResult commTermsOpenLines(PlayRun& run, CommTermsPlayState& state) {
    if (state.phase == 0) {
        auto* main = commTermsMainView(run, state);
        if (!main)
            return PlayResult::failed("the commercial terms screen is not shown");
        if (!state.settled())
            return PlayResult::wait();
        run.picture("commterms-main");
        if (!play::tapButton(main, QStringLiteral("Editar")))  // the container opens the lines
            return PlayResult::failed("the commercial terms screen has no \"Editar\"");
        state.phase = 1;
        return PlayResult::wait();
    }
    state.lines = commTermsTopModal<XoCommTerms>(run);
    if (!state.lines || !play::shownView<dashboardsqt::XoCommTermsView>(run, state.lines) || !state.settled())
        return PlayResult::wait();
    state.phase = 0;
    return PlayResult::done();
}

// The lines' "Atrás" tapped, until the commercial terms screen is on top again.
PlayResult commTermsLeaveLines(PlayRun& run, CommTermsPlayState& state) {
    if (!state.tapped) {
        auto* view = play::shownView<dashboardsqt::XoCommTermsView>(run, state.lines);
        if (!play::tapButton(view, QStringLiteral("Atrás")))
            return PlayResult::failed("the lines have no \"Atrás\"");
        state.tapped = true;
        return PlayResult::wait();
    }
    if (!commTermsMainView(run, state) || !state.settled())
        return PlayResult::wait();
    state.lines.reset();
    state.tapped = false;
    return PlayResult::done();
}

// The play's own names, apart from the other plays' in a batch of the library.
namespace commterms_play {

using State = std::shared_ptr<CommTermsPlayState>;

PlayResult theLines(PlayRun& run, const State& state) {
    if (state->switched == 0) {
        const auto opened = commTermsOpenLines(run, *state);
        if (opened.status != PlayResult::Status::done)
            return opened;
        state->choice = static_cast<std::size_t>(state->lines->table().numberOfRows());
        run.picture("commterms-lines");
    } else if (!state->settled()) {
        return PlayResult::wait();  // the switch fades the lists over
    }
    auto& lines = *state->lines;
    auto* view = play::widgetOf<dashboardsqt::XoCommTermsView>(run, state->lines);
    if (state->switched == 1)
        state->historic = lines.table().numberOfRows();
    if (state->switched < 2) {
        if (!play::tapButton(view, QStringLiteral("historicas")))
            return PlayResult::failed("the lines have no switch to the historic ones");
        ++state->switched;
        return PlayResult::wait();
    }
    state->switched = 0;
    run.say("lines: " + platform::u8(lines.title()) + ": " + play::count(state->choice, "in force") + ", " +
            play::count(static_cast<std::size_t>(state->historic), "historic"));
    return PlayResult::done();
}

PlayResult aNewLineAndAnOlderOneEnded(PlayRun& run, const State& state) {
    if (state->phase == 6) {
        if (const auto left = commTermsLeaveLines(run, *state); left.status != PlayResult::Status::done)
            return left;
        state->phase = 0;
        run.say("created: " + play::count(static_cast<std::size_t>(state->choice), "in force") +
                ", the older line ended");
        return PlayResult::done();
    }
    auto& lines = *state->lines;
    auto* view = play::shownView<dashboardsqt::XoCommTermsView>(run, state->lines);
    if (!view)
        return PlayResult::failed("the lines screen is not shown");
    if (state->phase == 0) {
        // The older line as listed, before the new one of the same material joins the list.
        state->found.clear();
        for (int r = 0; r < lines.table().numberOfRows(); ++r)
            if (lines.table().row(r).material == kCommTermsOlder)
                state->found = platform::u8(kCommTermsOlder + (u" " + lines.table().row(r).discount));
        if (state->found.empty())
            return PlayResult::failed("the older line is not listed");
        if (!play::tapButton(view, QStringLiteral("Nueva línea")))
            return PlayResult::failed("the lines have no \"Nueva línea\"");
        state->choice = 0;
        state->phase = 1;
        return PlayResult::wait();
    }
    // Each list of the editor: its row tapped, then its entry in the popover.
    if (state->phase == 1 || state->phase == 2) {
        if (!state->settled())
            return PlayResult::wait();
        if (!view->editorTable())
            return PlayResult::failed("no line editor");
        const auto& choice = kCommTermsChoices[state->choice];
        if (state->phase == 1) {
            if (!play::clickRow(view->editorTable(), {0, choice.row}))
                return PlayResult::failed("the editor has no row " + std::to_string(choice.row));
            state->phase = 2;
            return PlayResult::wait();
        }
        if (!commTermsTapEntry(run, choice.text))
            return PlayResult::failed("the editor does not offer the Aurora Lager 30 L line (no " +
                                      platform::u8(choice.text) + ")");
        state->phase = ++state->choice < std::size(kCommTermsChoices) ? 1 : 3;
        return PlayResult::wait();
    }
    if (state->phase == 3) {
        if (!state->settled())
            return PlayResult::wait();
        if (!commTermsType(*view, XoCTItem::kDiscountId, u"5,5"))
            return PlayResult::failed("the discount was refused");
        if (!commTermsType(*view, XoCTItem::kUnitsId, u"3"))
            return PlayResult::failed("the units were refused");
        state->phase = 4;
        return PlayResult::wait();
    }
    if (state->phase == 7) {
        // The lines in force with the new one (kept for the outcome), then the delete mode.
        if (!state->settled())
            return PlayResult::wait();
        state->choice = static_cast<std::size_t>(lines.table().numberOfRows());
        if (!play::tapButton(view, QStringLiteral("Eliminar")))
            return PlayResult::failed("the lines have no \"Eliminar\"");
        state->phase = 5;
        return PlayResult::wait();
    }
    if (state->phase == 5) {
        // The older line chosen in the delete mode, then the deletion confirmed.
        if (!state->settled())
            return PlayResult::wait();
        if (!commTermsTapLine(*view, platform::u16(state->found)))
            return PlayResult::failed("the older line is not listed");
        if (!play::tapButton(view, QStringLiteral("Borrar Selección")))
            return PlayResult::failed("the delete mode has no \"Borrar Selección\"");
        if (!commTermsAnswer(run, QStringLiteral("Aceptar")))
            return PlayResult::failed("the deletion asked for no confirmation");
        state->phase = 6;
        return PlayResult::wait();
    }
    if (!state->settled())
        return PlayResult::wait();
    auto editor = lines.editor();
    run.say("editor: threshold " + platform::u8(editor->umbral()) + ", " +
            platform::u8(editor->estado().value_or(u"no state")));
    run.picture("commterms-editor");
    if (!play::tapButton(view->editorPanel(), QStringLiteral("crear")))
        return PlayResult::failed("the editor has no button that creates the line");
    state->phase = 7;
    return PlayResult::wait();
}

PlayResult theLinesAgain(PlayRun& run, const State& state) {
    if (state->switched == 0) {
        const auto opened = commTermsOpenLines(run, *state);
        if (opened.status != PlayResult::Status::done)
            return opened;
        auto& lines = *state->lines;
        std::string listed;
        state->found.clear();
        for (int r = 0; r < lines.table().numberOfRows(); ++r) {
            const auto row = lines.table().row(r);
            listed += " [" + platform::u8(row.material) + " " + platform::u8(row.discount) + "]";
            if (row.discount == u"5,50 %")
                state->found = platform::u8(row.material) + " " + platform::u8(row.discount) + ", " +
                               platform::u8(row.policy) + ", " + platform::u8(row.state);
        }
        if (state->found.empty())
            return PlayResult::failed("the new line is not in force:" + listed);
        auto* view = play::widgetOf<dashboardsqt::XoCommTermsView>(run, state->lines);
        if (!play::tapButton(view, QStringLiteral("historicas")))
            return PlayResult::failed("the lines have no switch to the historic ones");
        state->switched = 1;
        return PlayResult::wait();
    }
    if (state->switched == 1) {
        if (!state->settled())
            return PlayResult::wait();
        state->historic = state->lines->table().numberOfRows();
        state->switched = 2;
    }
    if (const auto left = commTermsLeaveLines(run, *state); left.status != PlayResult::Status::done)
        return left;
    state->switched = 0;
    run.say("again: " + state->found + "; " + play::count(static_cast<std::size_t>(state->historic), "historic"));
    return PlayResult::done();
}

PlayResult theThresholds(PlayRun& run, const State& state) {
    if (state->phase == 0) {
        auto* main = commTermsMainView(run, *state);
        if (!main)
            return PlayResult::failed("the commercial terms screen is not shown");
        if (!state->settled())
            return PlayResult::wait();
        if (!play::tapButton(main, QStringLiteral("Umbrales Descuento")))
            return PlayResult::failed("the commercial terms screen has no \"Umbrales Descuento\"");
        state->phase = 1;
        return PlayResult::wait();
    }
    auto thresholds = commTermsTopModal<XoCTUmbrales>(run);
    auto* view = play::shownView<dashboardsqt::XoCTUmbralesView>(run, thresholds);
    if (!view || !state->settled())
        return PlayResult::wait();
    run.say("thresholds: " + play::count(thresholds->segmentTitles().size(), "fronts") + ", " +
            play::count(thresholds->arrayDatos().size(), "rows"));
    run.picture("commterms-thresholds");
    if (!play::tapButton(view, QStringLiteral("cerrar")))  // "X"
        return PlayResult::failed("the thresholds have no close button");
    state->phase = 0;
    return PlayResult::done();
}

PlayResult backFromTheThresholds(PlayRun& run, const State& state) {
    if (!state->settled())
        return PlayResult::wait();
    if (commTermsTopModal<XoCTUmbrales>(run))
        return PlayResult::failed("the thresholds did not close");
    if (!commTermsMainView(run, *state))
        return PlayResult::failed("the thresholds did not close back to the commercial terms");
    run.say("back on: " + platform::u8(state->main->title()));
    return PlayResult::done();
}

// "Más información" on the commercial terms screen; the agreements' "Históricos", then their "Cuadro de mando".
PlayResult theSpecialAgreements(PlayRun& run, const State& state) {
    if (state->phase == 0) {
        auto* main = commTermsMainView(run, *state);
        if (!main)
            return PlayResult::failed("the commercial terms screen is not shown");
        if (!play::tapButton(main, QStringLiteral("detalleAAEE")))
            return PlayResult::failed("the commercial terms screen has no \"Más información\"");
        state->phase = 1;
        return PlayResult::wait();
    }
    auto agreements = commTermsTopModal<PDVAAEEController>(run);
    auto* view = play::shownView<ui::qt::ScreenView>(run, agreements);
    if (!view || agreements->generation() == 0 || agreements->loading() || !state->settled())
        return PlayResult::wait();
    if (state->phase == 1) {
        const auto light = agreements->overallLight();
        run.say("agreements: " + play::count(agreements->acciones().size(), "live") + ", light " +
                (light ? std::to_string(*light) : std::string("none")));
        run.picture("commterms-agreements");
        if (!play::tapButton(view, QStringLiteral("Históricos")))
            return PlayResult::failed("the agreements have no \"Históricos\"");
        state->phase = 2;
        return PlayResult::wait();
    }
    run.say("historic agreements: " + play::count(agreements->acciones().size(), "agreements"));
    if (!play::tapButton(view, QStringLiteral("Cuadro de mando")))
        return PlayResult::failed("the agreements have no \"Cuadro de mando\"");
    state->phase = 0;
    return PlayResult::done();
}

PlayResult theCardDashboard(PlayRun& run, const State& state) {
    auto cards = commTermsTopModal<PDVAAEEViewController>(run);
    if (!cards || !play::shownViewOf(run, cards) || cards->generation() == 0 || cards->loading() || !state->settled())
        return PlayResult::wait();
    run.say("cards: " + play::count(cards->cards().size(), "cards"));
    run.picture("commterms-cards");
    return PlayResult::done();
}

constexpr PlayRow<CommTermsPlayState> kCommTermsPlay[] = {
    {.steps = [](const State& state) { return commTermsReachThePdv(state); }},
    {.step = [](const State& state) { return commTermsOpenMain(state); }},
    {"the lines", theLines},
    {"a new line and an older one ended", aNewLineAndAnOlderOneEnded},
    // The commercial terms screen left by its "Atrás", then the synchronisation from the front page; the point of
    // sale reached again as before.
    {.step = [](const State& state) { return commTermsCloseAll(state, "back to the container"); }},
    {.step = [](const State&) { return play::synchronisationStep(); }},
    {.steps = [](const State& state) { return commTermsReachThePdv(state); }},
    {.step = [](const State& state) { return commTermsOpenMain(state); }},
    {"the lines again", theLinesAgain},
    {"the thresholds", theThresholds},
    {"back from the thresholds", backFromTheThresholds},
    {"the special agreements", theSpecialAgreements},
    {"the card dashboard", theCardDashboard},
    {.step = [](const State& state) { return commTermsCloseAll(state, "back to the container at the end"); }},
};

}  // namespace commterms_play

}  // namespace

std::vector<PlayStep> commTermsPlay() {
    return playTable(commterms_play::kCommTermsPlay);
}

}  // namespace app
