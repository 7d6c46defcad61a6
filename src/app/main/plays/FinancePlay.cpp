// The finance sequence (second edition, "--variant VOQ/GC"). "finance": the ZSRT point of sale 0000100005 ("Hotel
// Mirador del Puerto"), reached from "Mis Clientes", opens from its container's section menu its commercial
// conditions, the rappels' page sheet from their bar button with an agreement's detail (closed with "Aceptar"); from
// its row again, its general information's routes; then its financial situation, whose "Consultar" queries the back
// end's credit and debts through the synchronisation, and from there the payment forms and blocks' page sheet
// (closed with "Atrás"). Pictures: finance-condiciones, finance-rappeles, finance-rappel-detalle, finance-rutas,
// finance-situacion, finance-pagos.
#include <QtCore/QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dashboards/CondicionesComerciales.h"
#include "app/dashboards/PagosBloqueos.h"
#include "app/dashboards/RappelViewController.h"
#include "app/dashboards/RutasFrecuencias.h"
#include "app/dashboards/SituacionFinanciera.h"
#include "app/main/AppMain.h"
#include "app/main/plays/PdvPlaySteps.h"
#include "app/main/plays/PlaySequences.h"
#include "app/main/plays/PlayTable.h"
#include "app/pdv/DetailTexts.h"
#include "app/pdv/PVController.h"
#include "app/pdv/PdvSectionNavigation.h"
#include "app/shell/AppContext.h"
#include "platform/text/Utf.h"

namespace app {

namespace {

// Both go to play::selectPointOfSale in finPlayOpenZsrt. The typed text is a lower-case word of
// the name, so a change of one has to keep the other in step.
constexpr char16_t kFinPlayZsrtName[] = u"Hotel Mirador del Puerto";
constexpr char kFinPlayZsrtTyped[] = "mirador";

// One state goes through the whole play, held by a shared pointer in the steps. A step that uses
// `phase` expects to find it at 0 and puts it back to 0 when it is done; a step that ended with
// another value would make the next one skip its opening tap.
struct FinPlayState {
    int phase = 0;
    play::Settle settled;
    // Both flags only go from false to true within a play, so each closing step can serve once per
    // state. They remember a tap whose button goes away with its screen: asking for the button
    // again would answer false and the step would wait without end.
    bool rappelsLeft = false;   // the rappel detail's "Aceptar" tapped
    bool paymentsLeft = false;  // the payment forms' "Atrás" tapped
};

ui::Navigator& finPlayNav(PlayRun& run) {
    return run.app().window().navigator();
}

// The screen of that class on top of either pane or of the modals, once its reading has ended; null before.
template <class S>
std::shared_ptr<S> finPlayShown(PlayRun& run) {
    // All the modals are gathered, also those under another sheet, but only the top screen of each
    // pane's stack.
    auto& navigator = finPlayNav(run);
    std::vector<ui::ScreenPtr> tops = navigator.modals();
    for (const auto pane : {ui::Pane::master, ui::Pane::detail})
        if (const auto stack = navigator.stack(pane); !stack.empty())
            tops.push_back(stack.back());
    // The last match wins, so a screen on the detail pane goes before one on the master pane, and
    // both before a modal. Among several modals of the class it is the later one in the list.
    std::shared_ptr<S> found;
    for (const auto& s : tops)
        if (auto f = std::dynamic_pointer_cast<S>(s))
            found = f;
    // Only the screen kept is asked about its reading. While it still loads the answer is null,
    // even if an earlier match had finished.
    return found && found->generation() > 0 && !found->loading() ? found : nullptr;
}

std::string finPlayJoined(const std::vector<std::u16string>& texts) {
    std::string joined;
    // The separator depends on what is joined so far, not on the position: "a" and "b" give "a,
    // b", no texts give "", and an empty first text leaves no leading comma.
    for (const auto& t : texts)
        joined += (joined.empty() ? "" : ", ") + platform::u8(t);
    return joined;
}

// A finance screen: `open` taps what makes it come (false while that is not shown yet), the step waits for its reading
// and the settling, says what `describe` answers ("failed..." fails the step) and takes its picture.
template <class S>
PlayStep finPlayScreenStep(std::shared_ptr<FinPlayState> state, std::string name, std::string picture,
                           std::function<bool(PlayRun&)> open, std::function<std::string(PlayRun&, S&)> describe) {
    PlayStep s;
    s.name = std::move(name);
    s.poll = [state, picture = std::move(picture), open = std::move(open),
              describe = std::move(describe)](PlayRun& run) {
        // The settling is asked first, so `open` is not called on a window that still moves. A
        // false from `open` only means another try at the next poll; it must therefore answer true
        // just when its tap was made, because after that it is not called again.
        if (state->phase == 0) {
            if (!state->settled() || !open(run))
                return PlayResult::wait();
            state->phase = 1;
            return PlayResult::wait();
        }
        auto screen = finPlayShown<S>(run);
        if (!screen || !state->settled())
            return PlayResult::wait();
        // An empty answer keeps the step waiting and `describe` is asked again at the next poll,
        // so it has to bear being called several times.
        const std::string said = describe(run, *screen);
        if (said.empty())
            return PlayResult::wait();
        run.say(said);
        run.picture(picture);
        // Reset before the result is chosen, so the shared state is ready for the next step
        // whichever way this one ends.
        state->phase = 0;
        // This tests the beginning of the text only: "failed: no rows" fails the step, while "2
        // failed" passes.
        return said.rfind("failed", 0) == 0 ? PlayResult::failed(said) : PlayResult::done();
    };
    return s;
}

// Taps the button of the screen's view that reads `name` (its text or object name); false while it is not shown.
template <class S>
bool finPlayTapButton(PlayRun& run, const QString& name) {
    // Going through finPlayShown means that no button is tapped while the screen is still reading;
    // the callers take the false as "not yet" and poll again.
    const auto screen = finPlayShown<S>(run);
    return screen && play::tapButton(play::shownViewOf(run, screen), name);
}

std::function<bool(PlayRun&)> finPlaySection(const char16_t* title) {
    // The pointer is captured, not the text, so the title must outlive the step. Pass a constant,
    // never the buffer of a temporary string.
    return [title](PlayRun& run) { return play::tapSection(run, title); };
}

std::vector<PlayStep> finPlayOpenZsrt() {
    // Each call makes its own selection state, shared by the selecting steps and the container
    // step. The table opens this point of sale twice, and the second visit must not start from the
    // state the first one left.
    auto pdv = std::make_shared<play::PdvPlayState>();
    auto steps = play::selectPointOfSale(pdv, kFinPlayZsrtName, kFinPlayZsrtTyped);
    steps.push_back(play::containerStep(pdv));
    return steps;
}

// The play's own names, apart from the other plays' in a batch of the library.
namespace finance_play {

using State = std::shared_ptr<FinPlayState>;

PlayResult closingTheRappels(PlayRun& run, const State& state) {
    // The object name "financeRight" is also tapped on the commercial conditions; the class given
    // here decides whose button it is.
    if (!state->rappelsLeft)
        state->rappelsLeft = finPlayTapButton<RappelDetailViewController>(run, QStringLiteral("financeRight"));
    // The tap alone does not end the step: it waits until no modal is left, since the next rows
    // work on the panes beneath.
    if (!state->rappelsLeft || !finPlayNav(run).modals().empty())
        return PlayResult::wait();
    run.say("rappels closed");
    return PlayResult::done();
}

PlayResult theGeneralInformation(PlayRun& run, const State& state) {
    // The tap is retried until tapSection reports it made, then phase 1 waits for the screen.
    if (state->phase == 0) {
        if (!state->settled() || !play::tapSection(run, detail_texts::kInformacionGeneral))
            return PlayResult::wait();
        state->phase = 1;
        return PlayResult::wait();
    }
    const auto shown = finPlayNav(run).stack(ui::Pane::detail);
    // The screen is recognised by its class name on top of the detail pane, so the same screen
    // deeper in the stack does not count. The empty stack is tested first because back() needs an
    // element.
    if (shown.empty() || shown.back()->className() != pdv_screens::kGeneralInformation || !state->settled())
        return PlayResult::wait();
    state->phase = 0;
    return PlayResult::done();
}

// The financial situation, then its online query ("Consultar"): the back end's credit and debt rows.
PlayResult theFinancialSituation(PlayRun& run, const State& state) {
    switch (state->phase) {
        case 0:
            if (!state->settled() || !play::tapSection(run, detail_texts::kSituacionFinanciera))
                return PlayResult::wait();
            state->phase = 1;
            return PlayResult::wait();
        case 1:
            // The query button is reached only after the screen's first reading has ended, so the
            // query starts from a filled screen.
            if (!state->settled() ||
                !finPlayTapButton<SituacionFinancieraViewController>(run, QStringLiteral("financeLeft")))
                return PlayResult::wait();
            state->phase = 2;
            return PlayResult::wait();
        default: {
            auto situation = finPlayShown<SituacionFinancieraViewController>(run);
            // Finding the screen is not enough here, as it was already shown before the query;
            // querying() tells whether the answer is still awaited.
            if (!situation || situation->querying() || !state->settled())
                return PlayResult::wait();
            // Looked at before the rows, so that a query that ended with an alert fails with the
            // alert's own text instead of reporting whatever rows are there.
            if (const auto alert = run.app().window().alerts().visibleAlert())
                return PlayResult::failed("the query ended with the alert \"" + platform::u8(alert->title) + ": " +
                                          platform::u8(alert->message) + "\"");
            // Section 1 holds the debts, and the first text of each row names it; rows without
            // texts are left out.
            std::vector<std::u16string> documents;
            for (int row = 0; row < situation->numberOfRows(1); ++row)
                if (const auto texts = situation->cell({1, row}).texts; !texts.empty())
                    documents.push_back(texts[0]);
            // Sorted so that the line said does not depend on the order of the rows. The order is
            // that of text, not of numbers: "10" comes before "9".
            std::sort(documents.begin(), documents.end());
            // The first credit row is read only if section 0 has one; otherwise the list is empty
            // and the line shows "()".
            const auto granted =
                situation->numberOfRows(0) > 0 ? situation->cell({0, 0}).texts : std::vector<std::u16string>{};
            run.say("situation " + platform::u8(situation->pdvKey()) + ": partners " +
                    finPlayJoined(situation->lastPartners()) + "; " +
                    play::count(static_cast<std::size_t>(situation->numberOfRows(0)), "credit rows") + " (" +
                    finPlayJoined(granted) + "); debts " + finPlayJoined(documents) + "; " +
                    platform::u8(situation->title()));
            run.picture("finance-situacion");
            state->phase = 0;
            return PlayResult::done();
        }
    }
}

PlayResult closingThePaymentForms(PlayRun& run, const State& state) {
    // The same latch as in closingTheRappels: once the tap is made the button is not looked for
    // again, and the step ends when the last modal has gone.
    if (!state->paymentsLeft)
        state->paymentsLeft =
            finPlayTapButton<pagosBloqueosViewController>(run, QString::fromStdU16String(finance_texts::kAtras));
    return state->paymentsLeft && finPlayNav(run).modals().empty() ? PlayResult::done() : PlayResult::wait();
}

// The order of the rows matters, as each starts from the screen the one before left. The rappels
// need the conditions shown, the detail needs the rappels, the routes need the general
// information, and the payment forms need the financial situation. Each sheet is closed before a
// row that works on the panes again.
constexpr PlayRow<FinPlayState> kFinancePlay[] = {
    {.step = [](const State&) { return play::secondEditionStep("the finance screens need --variant VOQ/GC"); }},
    {.steps = [](const State&) { return finPlayOpenZsrt(); }},
    {.step =
         [](const State& state) {
             return finPlayScreenStep<CondicionesComercialesViewController>(
                 state, "the commercial conditions", "finance-condiciones",
                 finPlaySection(detail_texts::kCondicionesComerciales),
                 [](PlayRun&, CondicionesComercialesViewController& c) -> std::string {
                     // The amount is the third of the row's texts, so termTexts must give at least
                     // three. The sorted copy keeps the line the same whatever the order of the
                     // data.
                     std::vector<std::u16string> amounts;
                     for (const auto& row : c.bonificacionesData())
                         amounts.push_back(CondicionesComercialesViewController::termTexts(row)[2]);
                     std::sort(amounts.begin(), amounts.end());
                     return "conditions: " + play::count(static_cast<std::size_t>(c.numberOfRows(0)), "rows") + " (" +
                            finPlayJoined(amounts) + ")";
                 });
         }},
    // The rappels' page sheet opens from the conditions' bar button.
    {.step =
         [](const State& state) {
             return finPlayScreenStep<RappelViewController>(
                 state, "the rappels", "finance-rappeles",
                 [](PlayRun& run) {
                     return finPlayTapButton<CondicionesComercialesViewController>(run, QStringLiteral("financeRight"));
                 },
                 [](PlayRun&, RappelViewController& r) -> std::string {
                     std::vector<std::u16string> codes;
                     for (const auto& row : r.rappelData())
                         codes.push_back(row.agreementCod);
                     std::sort(codes.begin(), codes.end());
                     return "rappels: " + play::count(static_cast<std::size_t>(r.numberOfRows(0)), "agreements") +
                            " (" + finPlayJoined(codes) + ")";
                 });
         }},
    {.step =
         [](const State& state) {
             return finPlayScreenStep<RappelDetailViewController>(
                 state, "the rappel's detail", "finance-rappel-detalle",
                 [](PlayRun& run) {
                     // Its position in the data is used as the table row, which holds only while
                     // section 0 lists the agreements in the order of rappelData(). If R-5001 is
                     // the third, find_if stops two past the beginning and {0, 2} is tapped; if it
                     // is not there, the first row is tapped instead.
                     auto rappels = finPlayShown<RappelViewController>(run);
                     if (!rappels)
                         return false;
                     const auto& rows = rappels->rappelData();
                     const auto annual = std::find_if(rows.begin(), rows.end(), [](const FinanceRappelRow& row) {
                         return row.agreementCod == u"R-5001";
                     });
                     return play::clickRow(play::shownTable(run, rappels),
                                           {0, static_cast<int>(annual == rows.end() ? 0 : annual - rows.begin())});
                 },
                 [](PlayRun&, RappelDetailViewController& d) -> std::string {
                     return "rappel " + platform::u8(d.cabecera().agreementCod) + ": " +
                            play::count(static_cast<std::size_t>(d.numberOfRows(0)), "lines");
                 });
         }},
    {"closing the rappels", closingTheRappels},
    {.steps = [](const State&) { return finPlayOpenZsrt(); }},
    {"the general information", theGeneralInformation},
    {.step =
         [](const State& state) {
             return finPlayScreenStep<rutasFrecuenciasViewController>(
                 state, "the routes", "finance-rutas", finPlaySection(detail_texts::kRutasFrecuencias),
                 [](PlayRun&, rutasFrecuenciasViewController& r) -> std::string {
                     // `auto` takes a copy, so sorting leaves the screen's own list as it is.
                     auto names = r.lstRutas();
                     std::sort(names.begin(), names.end());
                     return "routes: " + finPlayJoined(names);
                 });
         }},
    {"the financial situation", theFinancialSituation, 300},
    {.step =
         [](const State& state) {
             return finPlayScreenStep<pagosBloqueosViewController>(
                 state, "the payment forms and blocks", "finance-pagos",
                 [](PlayRun& run) {
                     return finPlayTapButton<SituacionFinancieraViewController>(
                         run, QString::fromStdU16String(finance_texts::kCondPagos));
                 },
                 [](PlayRun&, pagosBloqueosViewController& p) -> std::string {
                     // The payment forms come as one text with a line for each. "A\nB" gives "A,
                     // B", and an empty line in the middle is kept: "A\n\nB" gives "A, , B".
                     std::vector<std::u16string> forms;
                     std::u16string line;
                     for (const char16_t c : p.formaPago()) {
                         if (c == u'\n') {
                             forms.push_back(line);
                             line.clear();
                         } else {
                             line += c;
                         }
                     }
                     // The last line may have no newline after it and is added here; a text that
                     // ends with a newline adds no empty form.
                     if (!line.empty())
                         forms.push_back(line);
                     return "payments: " + finPlayJoined(forms) + "; blocks: " + platform::u8(p.bloqueos());
                 });
         }},
    {"closing the payment forms", closingThePaymentForms},
};

}  // namespace finance_play

}  // namespace

std::vector<PlayStep> financePlay() {
    // No state is handed over, unlike in dstrbCommonSteps, where a nested table has to go on with
    // the state of its caller.
    return playTable(finance_play::kFinancePlay);
}

}  // namespace app
