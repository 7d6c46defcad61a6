// The screens that read the most rows, over real KOLVA and CMKT package databases filled by a full synchronisation
// from the scaled demo back end, as the application's first start fills them: opening the point-of-sale list, a
// search keystroke, a point of sale's detail header, the agenda's week, the alert list of one priority, the action
// list, one action's activation list, the dashboards of one point of sale and of one distributor, and the distributor
// list. Each case is one screen from its creation until its reading (off the main thread where the screen does it
// there) is shown; a list that shows its first screenful ahead of the rest is timed until each apart. The agenda
// runs on the day the home was served for, whose week holds the demo's overlapping visits.
//
// KOLVAET_BENCH_SCALE and KOLVAET_BENCH_HOME choose the scale and where the home is kept (SynchronisedHome.h).
//
// Run in the release build: build/release/bench/app/app_screens_bench.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "SynchronisedHome.h"
#include "app/actions/AlertData.h"
#include "app/actions/AlertLists.h"
#include "app/actions/XoAEstado.h"
#include "app/actions/XoAccionData.h"
#include "app/actions/XoAccionDetalle.h"
#include "app/actions/XoAccionPrincipal.h"
#include "app/activity/KolvaAgendaSource.h"
#include "app/activity/XoWeekCalendar.h"
#include "app/dashboards/DSTBRootView.h"
#include "app/dashboards/DashboardScreen.h"
#include "app/dashboards/DstrbStore.h"
#include "app/dashboards/ProfitLossDashboards.h"
#include "app/dashboards/PurchaseDashboard.h"
#include "app/dashboards/SalesDashboards.h"
#include "app/pdv/PVController.h"
#include "app/pdv/PVRootView.h"
#include "app/pdv/PdvStore.h"
#include "app/shell/AppContext.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"
#include "support/demobackend/DemoScale.h"

namespace {

constexpr int kRowsOnScreen = 7;  // 100-point rows in the master pane

benchhome::SynchronisedHome& home() {
    static benchhome::SynchronisedHome made;
    return made;
}

void runUntil(const std::function<bool()>& done) {
    while (!done())
        platform::MainQueue::runFor(platform::Interval(0.0005));
}

template <class Table>
void firstScreenful(const Table& table) {
    int built = 0;
    for (int s = 0; s < table.numberOfSections() && built < kRowsOnScreen; ++s)
        for (int r = 0; r < table.numberOfRows(s) && built < kRowsOnScreen; ++r, ++built)
            benchmark::DoNotOptimize(table.cell({s, r}));
}

std::shared_ptr<app::PVRootView> openPdvList() {
    auto list = std::make_shared<app::PVRootView>(app::MenuScreenRequest{}, app::makeKolvaPdvStore());
    list->viewDidLoad();
    runUntil([&] { return !list->busy(); });
    firstScreenful(*list);
    return list;
}

void BM_PdvList(benchmark::State& state) {
    home();
    for (auto _ : state) {
        auto list = openPdvList();
        state.counters["rows"] = static_cast<double>(list->dataSource().size());
    }
}
BENCHMARK(BM_PdvList)->Unit(benchmark::kMillisecond);

// The first keystroke of a search ("s"), the one that narrows the most rows.
void BM_PdvSearchKeystroke(benchmark::State& state) {
    home();
    auto list = openPdvList();
    for (auto _ : state) {
        state.PauseTiming();
        list->textChanged(app::PVRootView::kSearchField, u"");
        runUntil([&] { return !list->busy(); });
        state.ResumeTiming();
        list->textChanged(app::PVRootView::kSearchField, u"s");
        runUntil([&] { return !list->busy(); });
        firstScreenful(*list);
    }
    state.counters["found"] = static_cast<double>(list->rows().size());
}
BENCHMARK(BM_PdvSearchKeystroke)->Unit(benchmark::kMillisecond);

// The detail of the list's first point of sale: its container and the header it reads.
void BM_PdvDetail(benchmark::State& state) {
    home();
    const auto list = openPdvList();
    if (list->dataSource().empty()) {
        state.SkipWithError("no point of sale");
        return;
    }
    const std::u16string key = list->dataSource().front().key;
    for (auto _ : state) {
        auto detail = std::make_shared<app::PVController>(false, key);
        detail->viewDidLoad();
        runUntil([&] { return detail->headerController() != nullptr; });
    }
}
BENCHMARK(BM_PdvDetail)->Unit(benchmark::kMillisecond);

// The agenda's clock at the day the home was served for, so that its first week is the demo's week of overlapping
// visits.
class DemoDay {
  public:
    DemoDay() : clock_(home().demoMorning()), context_(contextAt(clock_)) {}

  private:
    static app::AppContext contextAt(const platform::Clock& clock) {
        app::AppContext context = app::AppContext::current();
        context.clock = &clock;
        return context;
    }
    platform::ManualClock clock_;
    app::ScopedAppContext context_;
};

// "Mi Agenda" opened on the demo's week: from its making until the week's grid holds its blocks (0), until the
// unplanned list's first rows are in place beside it (1), and until the whole list is (2).
void BM_AgendaWeek(benchmark::State& state) {
    home();
    const DemoDay day;
    const auto source = app::makeKolvaAgendaSource();
    for (auto _ : state) {
        auto agenda = std::make_shared<app::XoWeekCalendar>(nullptr, source);
        agenda->viewDidLoad();
        switch (state.range(0)) {
            case 0:
                runUntil([&] { return !agenda->building(); });
                break;
            case 1:
                runUntil([&] { return !agenda->building() && agenda->planner().sourceRows().size() > 0; });
                firstScreenful(*agenda->planner().sourceList());
                break;
            default:
                runUntil([&] { return !agenda->building() && agenda->planner().sourceKnown(); });
                break;
        }
        state.counters["blocks"] = static_cast<double>(agenda->blocks().size());
        state.counters["rows"] = static_cast<double>(agenda->planner().sourceRows().size());
        // No read is left running into the next iteration.
        state.PauseTiming();
        runUntil([&] { return !agenda->busy(); });
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AgendaWeek)->ArgName("shown")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// A week turned, from the arrow until the new week's grid holds its blocks: the one after the demo's week and back
// to it in turn.
void BM_AgendaWeekTurned(benchmark::State& state) {
    home();
    const DemoDay day;
    auto agenda = std::make_shared<app::XoWeekCalendar>(nullptr, app::makeKolvaAgendaSource());
    agenda->viewDidLoad();
    runUntil([&] { return !agenda->busy(); });
    bool forward = true;
    double demoWeekBlocks = 0;
    for (auto _ : state) {
        if (!(forward ? agenda->nextWeek() : agenda->previousWeek())) {
            state.SkipWithError("the week did not turn");
            break;
        }
        runUntil([&] { return !agenda->building(); });
        if (!forward)
            demoWeekBlocks = static_cast<double>(agenda->blocks().size());
        forward = !forward;
    }
    state.counters["blocks"] = demoWeekBlocks;
    runUntil([&] { return !agenda->busy(); });
}
BENCHMARK(BM_AgendaWeekTurned)->Unit(benchmark::kMillisecond);

// The week after the demo's turned as soon as the opening's week is shown, while the unplanned list is still read.
void BM_AgendaWeekTurnedWhileTheListIsRead(benchmark::State& state) {
    home();
    const DemoDay day;
    const auto source = app::makeKolvaAgendaSource();
    for (auto _ : state) {
        state.PauseTiming();
        auto agenda = std::make_shared<app::XoWeekCalendar>(nullptr, source);
        agenda->viewDidLoad();
        runUntil([&] { return !agenda->building(); });
        state.counters["list_read"] = agenda->planner().sourceKnown() ? 1 : 0;
        state.ResumeTiming();
        if (!agenda->nextWeek()) {
            state.SkipWithError("the week did not turn");
            break;
        }
        runUntil([&] { return !agenda->building(); });
        state.counters["blocks"] = static_cast<double>(agenda->blocks().size());
        state.PauseTiming();
        runUntil([&] { return !agenda->busy(); });
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AgendaWeekTurnedWhileTheListIsRead)->Unit(benchmark::kMillisecond);

// The list's filters searched by a town ("a": most rows meet it), from "Buscar" until the found rows are in place.
void BM_AgendaFilterSearch(benchmark::State& state) {
    home();
    const DemoDay day;
    auto agenda = std::make_shared<app::XoWeekCalendar>(nullptr, app::makeKolvaAgendaSource());
    agenda->viewDidLoad();
    runUntil([&] { return !agenda->busy(); });
    app::SourceCriteria criteria;
    criteria.localidad = u"a";
    for (auto _ : state) {
        agenda->startSearch(criteria);
        runUntil([&] { return !agenda->busy(); });
        state.counters["found"] = static_cast<double>(agenda->planner().sourceRows().size());
    }
}
BENCHMARK(BM_AgendaFilterSearch)->Unit(benchmark::kMillisecond);

// The critical alerts ("1") listed as the overview's header opens them: the overview holds the priority's rows
// (read off the main thread when the front page shows), and the list reads what its rows show behind its loading
// row: until its first screenful is shown (0), and until the facts of all its rows are in (1).
void BM_AlertListOfOnePriority(benchmark::State& state) {
    home();
    const auto data = app::packageAlertData();
    const auto critical = data->byPriority(u"1");
    const bool whole = state.range(0) == 1;
    for (auto _ : state) {
        auto list = std::make_shared<app::XoAlertExpandList>(critical, data);
        list->viewDidLoad();
        runUntil([&] { return !list->loading() && !(whole && list->readingRest()); });
        firstScreenful(*list);
        state.counters["rows"] = list->numberOfSections() ? list->numberOfRows(0) : 0;
        // No read is left running into the next iteration.
        state.PauseTiming();
        runUntil([&] { return !list->readingRest(); });
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AlertListOfOnePriority)->ArgName("whole")->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_ActionList(benchmark::State& state) {
    home();
    for (auto _ : state) {
        auto list = std::make_shared<app::XoAccionPrincipal>(std::make_shared<app::XoAccionDetalle>());
        list->viewDidLoad();
        list->viewWillAppear();
        runUntil([&] { return !list->estaCalculando(); });
        state.counters["actions"] = static_cast<double>(list->acciones().size());
    }
}
BENCHMARK(BM_ActionList)->Unit(benchmark::kMillisecond);

// The activations of the demo action that the scaled data activates at every copied point of sale.
void BM_ActivationList(benchmark::State& state) {
    home();
    const auto data = app::packageActionData();
    const auto detail = std::make_shared<app::XoAccionDetalle>(data);
    detail->mostrarDetalleAccion(platform::u16(demobackend::kScaledActivationsAction));
    for (auto _ : state) {
        auto states = std::make_shared<app::XoAEstado>(detail, data);
        states->viewDidLoad();
        runUntil([&] { return !states->busy(); });
        firstScreenful(*states->contenedor());
        state.counters["rows"] = static_cast<double>(states->contenedor()->listadoActivaciones().size());
    }
}
BENCHMARK(BM_ActivationList)->Unit(benchmark::kMillisecond);

// Each iteration: a dashboard from the maker, from its appearance until its reading is shown and its first
// screenful of rows drawn; then the readings still running are let finish.
template <class MakeDashboard>
void runDashboards(benchmark::State& state, MakeDashboard makeDashboard) {
    for (auto _ : state) {
        const std::shared_ptr<app::DashboardScreen> dashboard = makeDashboard();
        dashboard->viewDidLoad();
        dashboard->viewDidAppear();
        runUntil([&] { return dashboard->generation() > 0 && !dashboard->loading(); });
        for (int r = 0; r < dashboard->numberOfRows() && r < kRowsOnScreen; ++r)
            benchmark::DoNotOptimize(dashboard->rowDrawing(r));
        state.counters["rows"] = dashboard->numberOfRows();
    }
    (void)app::DashboardScreen::waitForReadings(60);
}

// The dashboards of the demo's "Bar Sol" (0: the monthly sales, 1: the daily sales, 2: the profit and loss), from
// their appearance until their reading is shown.
void BM_Dashboard(benchmark::State& state) {
    home();
    const std::u16string barSol = u"0000100001";
    runDashboards(state, [&]() -> std::shared_ptr<app::DashboardScreen> {
        switch (state.range(0)) {
            case 0:
                return std::make_shared<app::PDVInfoVentasViewController>(app::SalesPeriod::monthly, barSol);
            case 1:
                return std::make_shared<app::PDVInfoVentasViewController>(app::SalesPeriod::daily, barSol);
            default:
                return std::make_shared<app::ProfitLossDashboard>(false, barSol);
        }
    });
}
BENCHMARK(BM_Dashboard)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The dashboards of the demo's first distributor (0: the profit and loss, 1: the purchases by brand), from their
// appearance until their reading is shown.
void BM_DistributorDashboard(benchmark::State& state) {
    home();
    const std::u16string levante = u"0000200001";
    runDashboards(state, [&]() -> std::shared_ptr<app::DashboardScreen> {
        if (state.range(0) == 0)
            return std::make_shared<app::ProfitLossDashboard>(true, levante);
        return std::make_shared<app::DISTAgrupacionMarcaViewController>(levante);
    });
}
BENCHMARK(BM_DistributorDashboard)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_DistributorList(benchmark::State& state) {
    home();
    for (auto _ : state) {
        auto list = std::make_shared<app::DSTBRootView>(app::MenuScreenRequest{}, app::makeKolvaDstrbStore());
        list->viewDidLoad();
        runUntil([&] { return !list->busy(); });
        firstScreenful(*list);
        state.counters["rows"] = static_cast<double>(list->dataSource().size());
    }
}
BENCHMARK(BM_DistributorList)->Unit(benchmark::kMillisecond);

}  // namespace
