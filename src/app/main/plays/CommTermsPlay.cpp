// The "commterms" sequence (VOQ, second edition) on "Hotel Mirador del Puerto": its commercial terms screen, whose
// "Editar" opens the lines in force and historic, a new line within policy made in the line editor and an older line
// ended, both sent by a synchronisation; the lines opened again with the new one in force; the discount thresholds
// opened by the commercial terms screen's "Umbrales Descuento" and closed by their "X"; the special agreements with
// their lights, the historic ones and the card dashboard. Pictures: commterms-main, commterms-lines, commterms-editor,
// commterms-thresholds, commterms-agreements, commterms-cards.
#include <QtWidgets/QAbstractButton>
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

namespace app {

namespace {

constexpr char16_t kCommTermsPdv[] = u"0000100005";
constexpr char16_t kCommTermsOlder[] = u"Aurora Lager 30 L";

struct CommTermsPlayState {
    std::shared_ptr<PVController> container;
    std::shared_ptr<XoCommTerms> lines;
    std::shared_ptr<ui::Screen> shown;
    int phase = 0;
    play::Settle settled;
};

ui::Navigator& commTermsNav(PlayRun& run) {
    return run.app().window().navigator();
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

int commTermsRowOf(const XoCommTerms& s, std::u16string_view material) {
    for (int r = 0; r < s.table().numberOfRows(); ++r)
        if (s.table().row(r).material == material)
            return r;
    return -1;
}

bool commTermsChoose(XoCTItem& e, int row, std::u16string_view text) {
    const auto list = e.touchRow(row);
    if (!list)
        return false;
    const auto at = std::find(list->texts.begin(), list->texts.end(), text);
    if (at == list->texts.end())
        return false;
    e.selectedObject(row, static_cast<int>(at - list->texts.begin()));
    return true;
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
                         const auto opened = commTermsOpenLines(run, *state);
                         if (opened.status != PlayResult::Status::done)
                             return opened;
                         auto& lines = *state->lines;
                         const int active = lines.table().numberOfRows();
                         run.picture("commterms-lines");
                         lines.changeDataView();
                         const int historic = lines.table().numberOfRows();
                         lines.changeDataView();
                         run.say("lines: " + platform::u8(lines.title()) + ": " +
                                 play::count(static_cast<std::size_t>(active), "in force") + ", " +
                                 play::count(static_cast<std::size_t>(historic), "historic"));
                         return PlayResult::done();
                     }});

    steps.push_back({"a new line and an older one ended", [state](PlayRun& run) {
                         auto& lines = *state->lines;
                         if (state->phase == 0) {
                             lines.createNewItem();
                             auto editor = lines.editor();
                             if (!editor)
                                 return PlayResult::failed("no line editor");
                             if (!commTermsChoose(*editor, XoCTItem::rowEnvase, u"Barril") ||
                                 !commTermsChoose(*editor, XoCTItem::rowSegmento, u"Lager") ||
                                 !commTermsChoose(*editor, XoCTItem::rowMarca, u"Aurora") ||
                                 !commTermsChoose(*editor, XoCTItem::rowFormato, u"30 L") ||
                                 !commTermsChoose(*editor, XoCTItem::rowMaterial, kCommTermsOlder) ||
                                 !commTermsChoose(*editor, XoCTItem::rowTipo, u"Descuento en factura"))
                                 return PlayResult::failed("the editor does not offer the Aurora Lager 30 L line");
                             if (!editor->typeInField(XoCTItem::discountField, 0, 0, u"5,5"))
                                 return PlayResult::failed("the discount was refused");
                             editor->endEditingField(XoCTItem::discountField);
                             editor->typeInField(XoCTItem::unitsField, 0, 0, u"3");
                             state->phase = 1;
                             return PlayResult::wait();
                         }
                         if (!state->settled())
                             return PlayResult::wait();
                         auto editor = lines.editor();
                         run.say("editor: threshold " + platform::u8(editor->umbral()) + ", " +
                                 platform::u8(editor->estado().value_or(u"no state")));
                         run.picture("commterms-editor");
                         // The older line, taken before the new one (of the same material) joins the list.
                         const int older = commTermsRowOf(lines, kCommTermsOlder);
                         if (older < 0)
                             return PlayResult::failed("the older line is not listed");
                         const auto olderLine = lines.table().datos()[static_cast<std::size_t>(older)];
                         editor->createItem();
                         const int rows = lines.table().numberOfRows();
                         lines.deleteCommCond(olderLine);
                         lines.dismissView();
                         commTermsDismissAll(run);
                         state->lines.reset();
                         state->phase = 0;
                         run.say("created: " + play::count(static_cast<std::size_t>(rows), "in force") +
                                 ", the older line ended");
                         return PlayResult::done();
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
                         const auto opened = commTermsOpenLines(run, *state);
                         if (opened.status != PlayResult::Status::done)
                             return opened;
                         auto& lines = *state->lines;
                         std::string found, listed;
                         for (int r = 0; r < lines.table().numberOfRows(); ++r) {
                             const auto row = lines.table().row(r);
                             listed += " [" + platform::u8(row.material) + " " + platform::u8(row.discount) + "]";
                             if (row.discount == u"5,50 %")
                                 found = platform::u8(row.material) + " " + platform::u8(row.discount) + ", " +
                                         platform::u8(row.policy) + ", " + platform::u8(row.state);
                         }
                         lines.changeDataView();
                         const int historic = lines.table().numberOfRows();
                         lines.dismissView();
                         commTermsDismissAll(run);
                         state->lines.reset();
                         if (found.empty())
                             return PlayResult::failed("the new line is not in force:" + listed);
                         run.say("again: " + found + "; " +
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
