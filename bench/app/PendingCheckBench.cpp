// The check for the main package's pending changes that leaving the agenda (and the synchronisation) asks, over
// package databases filled by a full synchronisation from the scaled demo back end: nothing pending, as after a
// synchronisation.
//
// KOLVAET_BENCH_SCALE and KOLVAET_BENCH_HOME choose the scale and where the home is kept (SynchronisedHome.h).
//
// Run in the release build: build/release/bench/app/app_pending_check_bench.
#include <benchmark/benchmark.h>

#include "SynchronisedHome.h"
#include "app/shell/XoMBOController.h"

namespace {

void BM_KZ01HasPendingOperations(benchmark::State& state) {
    static benchhome::SynchronisedHome home;
    bool pending = false;
    for (auto _ : state) {
        pending = app::XoMBOController::KZ01hasPendingOperations();
        benchmark::DoNotOptimize(pending);
    }
    state.counters["pending"] = pending ? 1 : 0;
}
BENCHMARK(BM_KZ01HasPendingOperations)->Unit(benchmark::kMillisecond);

}  // namespace
