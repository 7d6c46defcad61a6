// The dashboards' sequences. "dashboards": Bar Sol's container opens its monthly sales dashboard (and, where the
// company mode has it, the daily one); each says its period and its lines, flips to its other table and closes
// with a pinch. "dashboards-profit" (second edition): the daily sales dashboard, the profit and loss of the ZSRT
// point of sale 0000100005, then a distributor's profit and loss and purchase report. Pictures: dashboard-sales-monthly,
// dashboard-sales-daily, dashboard-profit-pdv, dashboard-profit-distributor, dashboard-purchases.
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "app/dashboards/ProfitLossDashboards.h"
#include "app/dashboards/PurchaseDashboard.h"
#include "app/dashboards/SalesDashboards.h"
#include "app/main/AppMain.h"
#include "app/main/plays/PlaySequences.h"
#include "app/pdv/PVController.h"
#include "app/shell/AppContext.h"
#include "platform/text/Utf.h"

namespace app {

namespace {

constexpr char16_t kBarSol[] = u"0000100001";
constexpr char16_t kZsrt[] = u"0000100005";
constexpr char16_t kLevante[] = u"0000200001";
// The container's sections of the dashboards (section 7 is the daily sales in the second edition only).
constexpr int kMonthlySection = 4;
constexpr int kDailySection = 7;
constexpr int kProfitSection = 9;

struct DashboardPlayState {
    std::shared_ptr<PVController> container;
    std::shared_ptr<DashboardScreen> dashboard;
    bool asked = false;
    play::Settle settled;
};

// The container of a point of sale on the detail pane, pushed by the step that first needs it.
std::shared_ptr<PVController> containerOf(PlayRun& run, const std::shared_ptr<DashboardPlayState>& state,
                                          const char16_t* key) {
    if (!state->container || state->container->key() != key) {
        state->container = std::make_shared<PVController>(false, key);
        run.app().window().navigator().push(ui::Pane::detail, state->container, false);
    }
    return state->container;
}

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

// Opens a dashboard (`open`), waits for its reading, says what it shows (`describe`), takes its picture and closes
// it with a pinch.
PlayStep dashboardStep(std::shared_ptr<DashboardPlayState> state, std::string name, std::string picture,
                       std::function<void(PlayRun&)> open,
                       std::function<std::string(PlayRun&, DashboardScreen&)> describe) {
    PlayStep s;
    s.name = name;
    s.poll = [state, picture, open, describe](PlayRun& run) {
        auto& navigator = run.app().window().navigator();
        if (!state->asked) {
            state->dashboard.reset();
            open(run);
            state->asked = true;
            return PlayResult::wait();
        }
        if (!state->dashboard) {
            const auto modals = navigator.modals();
            state->dashboard = modals.empty() ? nullptr : std::dynamic_pointer_cast<DashboardScreen>(modals.back());
            if (!state->dashboard)
                return PlayResult::wait();
        }
        if (state->dashboard->generation() == 0 || state->dashboard->loading() || !state->settled())
            return PlayResult::wait();
        const std::string said = describe(run, *state->dashboard);
        run.say(said);
        run.picture(picture);
        if (said.find("failed") != std::string::npos)
            return PlayResult::failed(said);
        state->dashboard->pinch();
        if (!navigator.modals().empty())
            return PlayResult::failed("the pinch did not close the dashboard");
        state->asked = false;
        return PlayResult::done();
    };
    return s;
}

// The daily sales dashboard, a section of the second edition.
PlayStep dailyStep(const std::shared_ptr<DashboardPlayState>& state) {
    return dashboardStep(
        state, "the daily sales dashboard", "dashboard-sales-daily",
        [state](PlayRun& run) { containerOf(run, state, kBarSol)->proxyNavigation({kDailySection, 0}); },
        [](PlayRun&, DashboardScreen& d) -> std::string {
            auto* sales = dynamic_cast<PDVInfoVentasViewController*>(&d);
            if (!sales || sales->period() != SalesPeriod::daily)
                return "failed: the section opened " + platform::u8(d.className());
            return "daily sales " + salesLine(*sales);
        });
}

}  // namespace

std::vector<PlayStep> dashboardsPlay() {
    auto state = std::make_shared<DashboardPlayState>();
    std::vector<PlayStep> steps;
    steps.push_back(dashboardStep(
        state, "the monthly sales dashboard", "dashboard-sales-monthly",
        [state](PlayRun& run) { containerOf(run, state, kBarSol)->proxyNavigation({kMonthlySection, 0}); },
        [](PlayRun&, DashboardScreen& d) -> std::string {
            auto* sales = dynamic_cast<PDVInfoVentasViewController*>(&d);
            if (!sales)
                return "failed: the section opened " + platform::u8(d.className());
            return "monthly sales " + salesLine(*sales) + "; " + platform::u8(sales->shownTable()->tituloActual());
        }));
    if (!AppContext::current().variant.isZolt())
        steps.push_back(dailyStep(state));
    return steps;
}

std::vector<PlayStep> dashboardsProfitPlay() {
    auto state = std::make_shared<DashboardPlayState>();
    std::vector<PlayStep> steps;
    const auto profitLine = [](PlayRun&, DashboardScreen& d) -> std::string {
        auto* profit = dynamic_cast<ProfitLossDashboard*>(&d);
        if (!profit)
            return "failed: opened " + platform::u8(d.className());
        return "profit and loss " + platform::u8(profit->key()) + " " + platform::u8(profit->codigmes()) + ": " +
               play::count(static_cast<std::size_t>(profit->numberOfRows()), "concepts") + "; " +
               platform::u8(profit->title());
    };
    if (AppContext::current().variant.isZolt()) {
        steps.push_back({"the second edition", [](PlayRun&) {
                             return PlayResult::failed("the profit and loss needs --variant VOQ");
                         }});
        return steps;
    }
    steps.push_back(dailyStep(state));
    steps.push_back(dashboardStep(
        state, "the point of sale's profit and loss", "dashboard-profit-pdv",
        [state](PlayRun& run) { containerOf(run, state, kZsrt)->proxyNavigation({kProfitSection, 0}); }, profitLine));
    steps.push_back(dashboardStep(
        state, "the distributor's profit and loss", "dashboard-profit-distributor",
        [](PlayRun& run) {
            run.app().window().navigator().present(std::make_shared<ProfitLossDashboard>(true, kLevante),
                                                   ui::Presentation::fullScreen());
        },
        profitLine));
    steps.push_back(dashboardStep(
        state, "the distributor's purchase report", "dashboard-purchases",
        [](PlayRun& run) {
            run.app().window().navigator().present(std::make_shared<DISTAgrupacionMarcaViewController>(kLevante),
                                                   ui::Presentation::fullScreen());
        },
        [](PlayRun&, DashboardScreen& d) -> std::string {
            auto* report = dynamic_cast<DISTAgrupacionMarcaViewController*>(&d);
            if (!report || !report->report())
                return "failed: opened " + platform::u8(d.className());
            const auto& rows = report->report()->month();
            return "purchases " + platform::u8(report->codigmes().value_or(u"")) + ": " +
                   play::count(rows.size(), "brands") +
                   (!rows.empty() && rows.back().codMarca == u"-" ? ", total last" : ", no total");
        }));
    return steps;
}

}  // namespace app
