// The "commterms" sequence (VOQ, second edition) on "Hotel Mirador del Puerto": its commercial terms screen, whose
// "Editar" opens the lines in force and historic, a new line within policy made in the line editor and an older line
// ended, both sent by a synchronisation; the lines opened again with the new one in force; the discount thresholds
// opened by the commercial terms screen's "Umbrales Descuento" and closed by their "X"; the special agreements with
// their lights, the historic ones and the card dashboard. Pictures: commterms-main, commterms-lines, commterms-editor,
// commterms-thresholds, commterms-agreements, commterms-cards.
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
#include "app/pdv/PVController.h"
#include "app/pdv/PdvDetailServices.h"
#include "app/shell/XoSincronizacion.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/TextFieldWidget.h"

namespace app {

namespace {

constexpr char16_t kCommTermsPdv[] = u"0000100005";
constexpr char16_t kCommTermsOlder[] = u"Aurora Lager 30 L";

ui::Navigator& commTermsNav(PlayRun& run) {
    return run.app().window().navigator();
}

struct CommTermsPlayState {
    std::shared_ptr<PVController> container;
    std::shared_ptr<XoCommTerms> lines;
    std::shared_ptr<ui::Screen> shown;
    int phase = 0;
    std::size_t choice = 0;  // the editor's list being chosen from; the lines shown in force
    int switched = 0;        // the switch of lists tapped so many times on the lines screen
    int historic = 0;        // the historic lines, as the switch showed them
    std::string found;       // the new line as listed in force
    play::Settle settled;
};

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
        if (b->text() == name) {
            play::tap(b, b->rect().center());
            return true;
        }
    return false;
}

void commTermsDismissAll(PlayRun& run) {
    for (const auto& modal : commTermsNav(run).modals())
        commTermsNav(run).dismiss(modal);
}

template <class S>
std::shared_ptr<S> commTermsTopModal(PlayRun& run) {
    const auto modals = commTermsNav(run).modals();
    return modals.empty() ? nullptr : std::dynamic_pointer_cast<S>(modals.back());
}

// The point of sale's container, in the detail pane, and its commercial terms screen over it as the container
// presents its dashboards; answers the screen's view once it shows.
dashboardsqt::XoCommTermsMainView* commTermsShowMain(PlayRun& run, CommTermsPlayState& state) {
    if (!state.container) {
        state.container = std::make_shared<PVController>(false, kCommTermsPdv);
        commTermsNav(run).push(ui::Pane::detail, state.container, false);
    }
    auto main = commTermsTopModal<XoCommTermsMain>(run);
    if (!main) {
        auto screen = PdvDetailServices::current().makeScreen(XoCommTermsMain::kClassName, kCommTermsPdv);
        main = std::dynamic_pointer_cast<XoCommTermsMain>(screen);
        if (!main)
            return nullptr;
        main->setCuadroDeMandoDelegate(state.container.get());
        commTermsNav(run).present(main, ui::Presentation::fullScreen());
    }
    return play::widgetOf<dashboardsqt::XoCommTermsMainView>(run, main);
}

// Opens the lines screen by the commercial terms screen's "Editar" and waits for it to show.
PlayResult commTermsOpenLines(PlayRun& run, CommTermsPlayState& state) {
    if (state.phase == 0) {
        auto* main = commTermsShowMain(run, state);
        if (!main)
            return PlayResult::failed("the commercial terms screen did not open");
        if (!state.settled())
            return PlayResult::wait();
        run.picture("commterms-main");
        main->detailButton(1)->click();  // "Editar": the container opens the lines
        state.phase = 1;
        return PlayResult::wait();
    }
    state.lines = commTermsTopModal<XoCommTerms>(run);
    if (!state.lines)
        return PlayResult::failed("the lines screen did not open");
    if (!state.settled())
        return PlayResult::wait();
    state.phase = 0;
    return PlayResult::done();
}

}  // namespace

std::vector<PlayStep> commTermsPlay() {
    auto state = std::make_shared<CommTermsPlayState>();
    std::vector<PlayStep> steps;

    steps.push_back({"the lines", [state](PlayRun& run) {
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
                         run.say("lines: " + platform::u8(lines.title()) + ": " +
                                 play::count(state->choice, "in force") + ", " +
                                 play::count(static_cast<std::size_t>(state->historic), "historic"));
                         return PlayResult::done();
                     }});

    steps.push_back({"a new line and an older one ended", [state](PlayRun& run) {
                         auto& lines = *state->lines;
                         auto* view = play::widgetOf<dashboardsqt::XoCommTermsView>(run, state->lines);
                         if (!view)
                             return PlayResult::failed("the lines screen is not shown");
                         if (state->phase == 0) {
                             // The older line as listed, before the new one of the same material joins the list.
                             state->found.clear();
                             for (int r = 0; r < lines.table().numberOfRows(); ++r)
                                 if (lines.table().row(r).material == kCommTermsOlder)
                                     state->found =
                                         platform::u8(kCommTermsOlder + (u" " + lines.table().row(r).discount));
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
                         if (state->phase == 6) {
                             if (!state->settled())
                                 return PlayResult::wait();
                             if (!play::tapButton(view, QStringLiteral("Atrás")))
                                 return PlayResult::failed("the lines have no \"Atrás\"");
                             commTermsDismissAll(run);
                             state->lines.reset();
                             state->phase = 0;
                             run.say("created: " + play::count(static_cast<std::size_t>(state->choice), "in force") +
                                     ", the older line ended");
                             return PlayResult::done();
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
                     }});

    steps.push_back({"the synchronisation",
                     [state](PlayRun& run) {
                         if (state->phase == 0) {
                             auto sync = std::make_shared<XoSincronizacion>();
                             commTermsNav(run).present(sync,
                                                       ui::Presentation::formSheet(XoSincronizacion::kSheetSize));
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
                         commTermsDismissAll(run);
                         state->shown.reset();
                         state->phase = 0;
                         run.say("synchronisation completed");
                         return PlayResult::done();
                     },
                     600});

    steps.push_back({"the lines again", [state](PlayRun& run) {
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
                                     state->found = platform::u8(row.material) + " " + platform::u8(row.discount) +
                                                    ", " + platform::u8(row.policy) + ", " + platform::u8(row.state);
                             }
                             if (state->found.empty())
                                 return PlayResult::failed("the new line is not in force:" + listed);
                             auto* view = play::widgetOf<dashboardsqt::XoCommTermsView>(run, state->lines);
                             if (!play::tapButton(view, QStringLiteral("historicas")))
                                 return PlayResult::failed("the lines have no switch to the historic ones");
                             state->switched = 1;
                             return PlayResult::wait();
                         }
                         if (!state->settled())
                             return PlayResult::wait();
                         const int historic = state->lines->table().numberOfRows();
                         auto* view = play::widgetOf<dashboardsqt::XoCommTermsView>(run, state->lines);
                         if (!play::tapButton(view, QStringLiteral("Atrás")))
                             return PlayResult::failed("the lines have no \"Atrás\"");
                         commTermsDismissAll(run);
                         state->lines.reset();
                         state->switched = 0;
                         run.say("again: " + state->found + "; " +
                                 play::count(static_cast<std::size_t>(historic), "historic"));
                         return PlayResult::done();
                     }});

    steps.push_back({"the thresholds", [state](PlayRun& run) {
                         if (state->phase == 0) {
                             auto* main = commTermsShowMain(run, *state);
                             if (!main)
                                 return PlayResult::failed("the commercial terms screen did not open");
                             if (!state->settled())
                                 return PlayResult::wait();
                             main->thresholdsButton()->click();  // "Umbrales Descuento"
                             state->phase = 1;
                             return PlayResult::wait();
                         }
                         auto thresholds = commTermsTopModal<XoCTUmbrales>(run);
                         if (!thresholds)
                             return PlayResult::failed("the thresholds did not open");
                         if (!state->settled())
                             return PlayResult::wait();
                         run.say("thresholds: " + play::count(thresholds->segmentTitles().size(), "fronts") + ", " +
                                 play::count(thresholds->arrayDatos().size(), "rows"));
                         run.picture("commterms-thresholds");
                         auto* view = play::widgetOf<dashboardsqt::XoCTUmbralesView>(run, thresholds);
                         auto* close = view ? view->findChild<QPushButton*>(QStringLiteral("cerrar")) : nullptr;
                         if (!close)
                             return PlayResult::failed("the thresholds have no close button");
                         close->click();  // "X"
                         state->phase = 0;
                         return PlayResult::done();
                     }});

    steps.push_back({"back from the thresholds", [state](PlayRun& run) {
                         if (commTermsTopModal<XoCTUmbrales>(run))
                             return PlayResult::failed("the thresholds did not close");
                         auto main = commTermsTopModal<XoCommTermsMain>(run);
                         if (!main)
                             return PlayResult::failed("the thresholds did not close back to the commercial terms");
                         if (!state->settled())
                             return PlayResult::wait();
                         run.say("back on: " + platform::u8(main->title()));
                         commTermsDismissAll(run);
                         state->phase = 0;
                         return PlayResult::done();
                     }});

    steps.push_back({"the special agreements", [state](PlayRun& run) {
                         if (state->phase == 0) {
                             auto screen =
                                 PdvDetailServices::current().makeScreen(PDVAAEEController::kClassName, kCommTermsPdv);
                             if (!screen)
                                 return PlayResult::failed("no special-agreements screen");
                             commTermsNav(run).present(screen, ui::Presentation::fullScreen());
                             state->phase = 1;
                             return PlayResult::wait();
                         }
                         auto agreements = commTermsTopModal<PDVAAEEController>(run);
                         if (!agreements)
                             return PlayResult::failed("the special-agreements screen did not open");
                         if (agreements->generation() == 0 || agreements->loading() || !state->settled())
                             return PlayResult::wait();
                         const auto light = agreements->overallLight();
                         run.say("agreements: " + play::count(agreements->acciones().size(), "live") + ", light " +
                                 (light ? std::to_string(*light) : std::string("none")));
                         run.picture("commterms-agreements");
                         agreements->changeView(1);
                         run.say("historic agreements: " + play::count(agreements->acciones().size(), "agreements"));
                         agreements->openCardDashboard();
                         state->phase = 0;
                         return PlayResult::done();
                     }});

    steps.push_back({"the card dashboard", [state](PlayRun& run) {
                         auto cards = commTermsTopModal<PDVAAEEViewController>(run);
                         if (!cards)
                             return PlayResult::failed("the card dashboard did not open");
                         if (cards->generation() == 0 || cards->loading() || !state->settled())
                             return PlayResult::wait();
                         run.say("cards: " + play::count(cards->cards().size(), "cards"));
                         run.picture("commterms-cards");
                         commTermsDismissAll(run);
                         return PlayResult::done();
                     }});
    return steps;
}

}  // namespace app
