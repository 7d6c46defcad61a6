// The dashboards' sequences. "dashboards": Bar Sol, reached from "Mis Clientes", opens its monthly sales dashboard
// from its container's section menu (and, where the company mode has it, the daily one); each says its period and
// its lines and closes with its "Atrás". "dashboards-profit" (second edition): the daily sales dashboard and the
// profit and loss of the ZSRT point of sale 0000100005 ("Hotel Mirador del Puerto"). "dashboards-distributor"
// (second edition, role GA, whose menu has "Mis Distribuidores"): a distributor's profit and loss from its detail's
// section menu and, from its "Informe Venta" link, the purchase report. Pictures: dashboard-sales-monthly,
// dashboard-sales-daily, dashboard-profit-pdv, dashboard-profit-distributor, dashboard-purchases.
#include <QtCore/QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "app/dashboards/DSTBRootView.h"
#include "app/dashboards/DSTRBDetail.h"
#include "app/dashboards/ProfitLossDashboards.h"
#include "app/dashboards/PurchaseDashboard.h"
#include "app/dashboards/SalesDashboards.h"
#include "app/dashboards/qt/DashboardView.h"
#include "app/main/AppMain.h"
#include "app/main/plays/PdvPlaySteps.h"
#include "app/main/plays/PlaySequences.h"
#include "app/main/plays/PlayTable.h"
#include "app/pdv/DetailTexts.h"
#include "app/pdv/PVController.h"
#include "app/shell/AppContext.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/QtConvert.h"

namespace app {

namespace {

constexpr char16_t kLevante[] = u"0000200001";
constexpr char16_t kZsrtName[] = u"Hotel Mirador del Puerto";
constexpr char kZsrtTyped[] = "mirador";

struct DashboardPlayState {
    std::shared_ptr<DashboardScreen> dashboard;
    bool asked = false;
    bool closing = false;
    play::Settle settled;
};

std::string salesLine(const PDVInfoVentasViewController& d) {
    int articles = 0, totals = 0;
    for (const auto& l : d.arrayInfoVenta()) {
        articles += std::holds_alternative<InfoVenta>(l) ? 1 : 0;
        totals += std::holds_alternative<InfoMarca>(l) ? 1 : 0;
    }
    const auto& last = d.arrayInfoVenta();
    const bool pointOfSaleTotal = !last.empty() && std::holds_alternative<InfoMarca>(last.back()) &&
                                  std::get<InfoMarca>(last.back()).codMarca == std::optional<std::u16string>(u"-");
    return platform::u8(d.obtenerCadenaCerv()) + ": " + play::count(static_cast<std::size_t>(articles), "articles") +
           ", " + play::count(static_cast<std::size_t>(totals), "totals") +
           (pointOfSaleTotal ? ", point-of-sale total last" : ", no point-of-sale total");
}

// Opens a dashboard of class D with the tap that `open` makes (false while its control is not shown yet), waits for
// its reading, says what it shows (`describe`), takes its picture and, with `close`, closes it with its "Atrás".
template <class D>
PlayStep dashboardStep(std::shared_ptr<DashboardPlayState> state, std::string name, std::string picture,
                       std::function<bool(PlayRun&)> open, std::function<std::string(PlayRun&, D&)> describe,
                       bool close = true) {
    PlayStep s;
    s.name = name;
    s.poll = [state, name, picture, open, describe, close](PlayRun& run) {
        auto& navigator = run.app().window().navigator();
        if (state->closing) {
            const auto modals = navigator.modals();
            if (std::find(modals.begin(), modals.end(), state->dashboard) != modals.end())
                return PlayResult::wait();
            state->closing = false;
            return PlayResult::done();
        }
        if (!state->asked) {
            if (!state->settled() || !open(run))
                return PlayResult::wait();
            state->dashboard.reset();
            state->asked = true;
            return PlayResult::wait();
        }
        std::shared_ptr<D> shown;
        if (const auto modals = navigator.modals(); !modals.empty())
            shown = std::dynamic_pointer_cast<D>(modals.back());
        if (!shown)
            return PlayResult::wait();
        state->dashboard = shown;
        if (shown->generation() == 0 || shown->loading() || !state->settled() ||
            !play::shownView<dashboardsqt::DashboardView>(run, shown))
            return PlayResult::wait();
        const std::string said = describe(run, *shown);
        run.say(said);
        run.picture(picture);
        if (said.find("failed") != std::string::npos)
            return PlayResult::failed(said);
        state->asked = false;
        if (!close)
            return PlayResult::done();
        if (!play::tapButton(play::shownView<dashboardsqt::DashboardView>(run, shown), QStringLiteral("atras")))
            return PlayResult::failed(name + " shows no \"Atrás\"");
        state->closing = true;
        return PlayResult::wait();
    };
    return s;
}

// The point of sale's container reached from "Mis Clientes" (Bar Sol without a name), for the steps that tap its
// section menu.
std::vector<PlayStep> openPointOfSale(const char16_t* name = nullptr, const char* typed = nullptr) {
    auto pdv = std::make_shared<play::PdvPlayState>();
    auto steps = name ? play::selectPointOfSale(pdv, name, typed) : play::selectBarSol(pdv);
    steps.push_back(play::containerStep(pdv));
    return steps;
}

std::function<bool(PlayRun&)> section(const char16_t* title) {
    return [title](PlayRun& run) { return play::tapSection(run, title); };
}

// The daily sales dashboard, a section of the second edition.
PlayStep dailyStep(const std::shared_ptr<DashboardPlayState>& state) {
    return dashboardStep<PDVInfoVentasViewController>(
        state, "the daily sales dashboard", "dashboard-sales-daily", section(detail_texts::kInformacionSalidas),
        [](PlayRun&, PDVInfoVentasViewController& sales) -> std::string {
            if (sales.period() != SalesPeriod::daily)
                return "failed: the section opened " + platform::u8(sales.className());
            return "daily sales " + salesLine(sales);
        });
}

std::string profitLine(PlayRun&, ProfitLossDashboard& profit) {
    return "profit and loss " + platform::u8(profit.key()) + " " + platform::u8(profit.codigmes()) + ": " +
           play::count(static_cast<std::size_t>(profit.numberOfRows()), "concepts") + "; " +
           platform::u8(profit.title());
}

// "Mis Distribuidores" and the Levante distributor's row, until its detail shows its section menu.
std::vector<PlayStep> openLevante() {
    std::vector<PlayStep> steps{play::openMenuEntry(u"Mis Distribuidores")};
    auto tapped = std::make_shared<bool>(false);
    steps.push_back({"the distributor's detail", [tapped](PlayRun& run) {
                         if (!*tapped) {
                             auto list = play::top<DSTBRootView>(run, ui::Pane::master);
                             if (!list || list->busy())
                                 return PlayResult::wait();
                             for (int s = 0; s < list->numberOfSections(); ++s)
                                 for (int r = 0; r < list->numberOfRows(s); ++r)
                                     if (const auto* row = list->rowAt({s, r}); row && row->key == kLevante) {
                                         if (!play::clickRow(play::shownTable(run, list), {s, r}))
                                             return PlayResult::wait();  // the list is still being laid out
                                         *tapped = true;
                                         return PlayResult::wait();
                                     }
                             return PlayResult::failed("the distributors list no Distribuciones Levante S.L.");
                         }
                         auto detail = play::top<DSTRBDetail>(run, ui::Pane::detail);
                         if (!detail || detail->key() != kLevante || !detail->agrup() ||
                             !play::shownTable(run, detail->agrup()))
                             return PlayResult::wait();
                         return PlayResult::done();
                     }});
    return steps;
}

// The play's own names, apart from the other plays' in a batch of the library.
namespace dashboards_play {

using State = std::shared_ptr<DashboardPlayState>;

PlayStep monthlyStep(const State& state) {
    return dashboardStep<PDVInfoVentasViewController>(
        state, "the monthly sales dashboard", "dashboard-sales-monthly", section(detail_texts::kInformacionVentas),
        [](PlayRun&, PDVInfoVentasViewController& sales) -> std::string {
            return "monthly sales " + salesLine(sales) + "; " + platform::u8(sales.shownTable()->tituloActual());
        });
}

PlayStep pdvProfitStep(const State& state) {
    return dashboardStep<ProfitLossDashboard>(state, "the point of sale's profit and loss", "dashboard-profit-pdv",
                                              section(detail_texts::kCuentaResultado), profitLine);
}

// Left open: its link closes it for the purchase report.
PlayStep distributorProfitStep(const State& state) {
    return dashboardStep<ProfitLossDashboard>(
        state, "the distributor's profit and loss", "dashboard-profit-distributor",
        [](PlayRun& run) {
            auto detail = play::top<DSTRBDetail>(run, ui::Pane::detail);
            return detail &&
                   play::clickRow(play::shownTable(run, detail->agrup()), {DSTRBDAgrup::kCuentaResultados, 0});
        },
        profitLine, false);
}

PlayStep purchasesStep(const State& state) {
    return dashboardStep<DISTAgrupacionMarcaViewController>(
        state, "the distributor's purchase report", "dashboard-purchases",
        [state](PlayRun& run) {
            // The link is drawn on the profit and loss's bar: a tap where it lies.
            auto* view = play::shownView<dashboardsqt::DashboardView>(run, state->dashboard);
            for (const auto& link : view ? state->dashboard->links() : std::vector<LinkButton>{})
                if (link.tag == ProfitLossDashboard::kInformeVenta) {
                    play::tap(view, ui::qt::toQRect(link.frame).center());
                    return true;
                }
            return false;
        },
        [](PlayRun&, DISTAgrupacionMarcaViewController& report) -> std::string {
            if (!report.report())
                return "failed: the purchase report read nothing";
            const auto& rows = report.report()->month();
            return "purchases " + platform::u8(report.codigmes().value_or(u"")) + ": " +
                   play::count(rows.size(), "brands") +
                   (!rows.empty() && rows.back().codMarca == u"-" ? ", total last" : ", no total");
        });
}

constexpr PlayRow<DashboardPlayState> kDashboardsPlay[] = {
    {.steps = [](const State&) { return openPointOfSale(); }},
    {.step = monthlyStep},
    // The daily one where the company mode has it.
    {.steps = [](const State& state) { return play::secondEditionOnly(dailyStep(state)); }},
};

constexpr PlayRow<DashboardPlayState> kDashboardsProfitPlay[] = {
    {.step = [](const State&) { return play::secondEditionStep("the profit and loss needs --variant VOQ"); }},
    {.steps = [](const State&) { return openPointOfSale(); }},
    {.step = dailyStep},
    {.steps = [](const State&) { return openPointOfSale(kZsrtName, kZsrtTyped); }},
    {.step = pdvProfitStep},
};

constexpr PlayRow<DashboardPlayState> kDashboardsDistributorPlay[] = {
    {.step =
         [](const State&) {
             return play::secondEditionStep("the distributor's profit and loss needs --variant VOQ/GA");
         }},
    {.steps = [](const State&) { return openLevante(); }},
    {.step = distributorProfitStep},
    {.step = purchasesStep},
};

}  // namespace dashboards_play

}  // namespace

std::vector<PlayStep> dashboardsPlay() {
    return playTable(dashboards_play::kDashboardsPlay);
}

std::vector<PlayStep> dashboardsProfitPlay() {
    return playTable(dashboards_play::kDashboardsProfitPlay);
}

std::vector<PlayStep> dashboardsDistributorPlay() {
    return playTable(dashboards_play::kDashboardsDistributorPlay);
}

}  // namespace app
