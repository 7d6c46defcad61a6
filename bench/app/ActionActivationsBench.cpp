// The activation list of one commercial action at field size: the demo back end at --scale 250 (over 10,000 points
// of sale; each copied one with an activation of the demo action "A000000005", 11,454 of them besides the data
// set's own 11), synchronised once per run into real KOLVA and CMKT package databases in a temporary home, as the
// application's first synchronisation fills them. Measured over those databases: opening the activation states
// (the reading of the activations with each one's point-of-sale name and addresses off the main thread, the sort
// by name, the first screenful of rows) and a name search from the filter box until its result is shown. Each step
// has to stay under a visible pause (about 100 ms).
//
// Run in the release build: build/release/bench/app/app_action_activations_bench.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/actions/XoAEstado.h"
#include "app/actions/XoAccionData.h"
#include "app/actions/XoAccionDetalle.h"
#include "app/shell/PackageLink.h"
#include "objectlayer/trace/TraceTestSupport.h"  // tests/: a private application home
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoScale.h"
#include "support/demobackend/DemoTestOptions.h"

namespace {

constexpr int kBenchScale = 250;
constexpr int kActivationRowsOnScreen = 5;  // 100-point rows under the filter box

// The home, the back end and the two databases it filled; made on first use and kept for the run.
class FieldScaleActions {
  public:
    FieldScaleActions() {
        auto options = demobackend::demoTestOptions(home_.path() / "backend");
        options.e2ee = false;
        options.scale = kBenchScale;
        backend_ = std::make_unique<demobackend::DemoBackend>(options);
        const app::PackageLinks links = app::realPackageLinks();
        const auto sync = demobackend::demoSyncValues<app::SyncProfileValues>(*backend_);
        for (app::PackageLink* link : {links.kolva, links.cmkt}) {
            link->configureConnection();
            link->createDatabase();
            link->configureSynchronization(sync);
        }
        // The points of sale with their addresses, then the actions, their customizing and the leads.
        links.kolva->synchronize(u"SyncGrpPdvData");
        for (const char16_t* group : {u"SyncGrpCustData", u"SyncGrpAction", u"SyncGrpLead"})
            links.cmkt->synchronize(std::u16string(group));
        if (!backend_->syncServer().refusals().empty()) {
            std::fprintf(stderr, "the synchronisation was refused: %s\n",
                         backend_->syncServer().refusals().front().c_str());
            std::exit(1);
        }
        data_ = app::packageActionData();
        detail_ = std::make_shared<app::XoAccionDetalle>(data_);
        detail_->mostrarDetalleAccion(platform::u16(demobackend::kScaledActivationsAction));
    }
    const std::shared_ptr<app::ActionData>& data() const { return data_; }
    // The detail showing the demo action, whose activations the states read.
    const std::shared_ptr<app::XoAccionDetalle>& detail() const { return detail_; }
    ~FieldScaleActions() {
        detail_.reset();
        data_.reset();
        const app::PackageLinks links = app::realPackageLinks();
        links.kolva->closeConnections();
        links.cmkt->closeConnections();
        backend_.reset();
    }
    FieldScaleActions(const FieldScaleActions&) = delete;
    FieldScaleActions& operator=(const FieldScaleActions&) = delete;

  private:
    objectlayer::testing::TempHome home_;
    std::unique_ptr<demobackend::DemoBackend> backend_;
    std::shared_ptr<app::ActionData> data_;
    std::shared_ptr<app::XoAccionDetalle> detail_;
};

FieldScaleActions& fieldScaleActions() {
    static FieldScaleActions made;  // its home goes at the end of the run
    return made;
}

void settleActivationStates(const app::XoAEstado& states) {
    while (states.busy())
        platform::MainQueue::runFor(platform::Interval(0.0005));
}

// The activation states of the demo action, read and shown.
std::shared_ptr<app::XoAEstado> openActivationStates() {
    auto states = std::make_shared<app::XoAEstado>(fieldScaleActions().detail(), fieldScaleActions().data());
    states->viewDidLoad();
    settleActivationStates(*states);
    const auto& list = *states->contenedor();
    for (int r = 0; r < kActivationRowsOnScreen && r < list.numberOfRows(0); ++r)
        benchmark::DoNotOptimize(list.cell({0, r}));
    return states;
}

void BM_OpenActivationList(benchmark::State& state) {
    fieldScaleActions();
    for (auto _ : state) {
        auto states = openActivationStates();
        state.counters["rows"] = static_cast<double>(states->contenedor()->listadoActivaciones().size());
    }
}
BENCHMARK(BM_OpenActivationList)->Unit(benchmark::kMillisecond);

// "sol 1": the copies of the data set's "... Sol" points of sale whose copy number starts with 1.
void BM_NameFilter(benchmark::State& state) {
    auto states = openActivationStates();
    states->textChanged(app::XoAEstado::kNameField, u"sol 1");
    for (auto _ : state) {
        states->realizarBusqueda();
        settleActivationStates(*states);
        state.counters["rows"] = static_cast<double>(states->contenedor()->listadoActivaciones().size());
    }
}
BENCHMARK(BM_NameFilter)->Unit(benchmark::kMillisecond);

}  // namespace
