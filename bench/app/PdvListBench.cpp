// The point-of-sale list at field size: the demo data set at --scale 250 (over 10,000 heads, the same rows the
// demo back end serves), read from a store in memory. Measured: opening the list (the query and sort off the main
// thread, the sections, the first screenful of cells), each keystroke of "sol" in the search field until its
// result is shown, and a channel filter from the filter form. Each step has to stay under a visible pause (about
// 100 ms). The database read itself is not part of it.
//
// Run in the release build: build/release/bench/app/app_pdv_bench.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/pdv/DemoPdvRows.h"  // tests/: the demo rows at any scale
#include "app/pdv/PVRootView.h"
#include "platform/dispatch/MainQueue.h"

namespace {

using app::PdvRow;

constexpr int kScale = 250;
constexpr int kRowsOnScreen = 7;  // 100-point rows in the master pane

class MemoryStore final : public app::PdvStore {
  public:
    explicit MemoryStore(std::vector<PdvRow> rows) : rows_(std::move(rows)) {}
    std::vector<PdvRow> heads() override { return rows_; }
    std::optional<PdvRow> head(const std::u16string&) override { return std::nullopt; }
    std::vector<app::PdvFront> fronts() override {
        return {{u"FA", u"Activación"}, {u"FC", u"Fidelización Cliente"}, {u"RF", u"Rentabilización Frente"}};
    }
    std::vector<app::PdvChannel> channels() override { return {{u"03", u"Bar"}}; }
    std::vector<std::u16string> bottleDevelopmentCodes() override { return {u"BO"}; }
    std::u16string bottleDescription(const std::u16string&) override { return {}; }

  private:
    std::vector<PdvRow> rows_;
};

std::shared_ptr<MemoryStore> store() {
    static const auto s = std::make_shared<MemoryStore>(app::testing::demoPdvRows(kScale));
    return s;
}

void settle(const app::PVRootView& list) {
    while (list.busy())
        platform::MainQueue::runFor(platform::Interval(0.0005));
}

int firstScreenful(const app::PVRootView& list) {
    int built = 0;
    for (int s = 0; s < list.numberOfSections() && built < kRowsOnScreen; ++s)
        for (int r = 0; r < list.numberOfRows(s) && built < kRowsOnScreen; ++r, ++built)
            benchmark::DoNotOptimize(list.cell({s, r}));
    return built;
}

std::shared_ptr<app::PVRootView> openList() {
    auto list = std::make_shared<app::PVRootView>(app::MenuScreenRequest{}, store());
    list->viewDidLoad();
    settle(*list);
    return list;
}

void BM_OpenList(benchmark::State& state) {
    store();
    for (auto _ : state) {
        auto list = openList();
        benchmark::DoNotOptimize(firstScreenful(*list));
        state.counters["rows"] = static_cast<double>(list->dataSource().size());
        state.counters["sections"] = list->numberOfSections();
    }
}
BENCHMARK(BM_OpenList)->Unit(benchmark::kMillisecond);

// One keystroke of "sol" (1: "s", 2: "so", 3: "sol"), from the text before it.
void BM_SearchKeystroke(benchmark::State& state) {
    const std::u16string text = std::u16string(u"sol").substr(0, static_cast<std::size_t>(state.range(0)));
    auto list = openList();
    for (auto _ : state) {
        state.PauseTiming();
        list->textChanged(app::PVRootView::kSearchField, text.substr(0, text.size() - 1));
        settle(*list);
        state.ResumeTiming();
        list->textChanged(app::PVRootView::kSearchField, text);
        settle(*list);
        benchmark::DoNotOptimize(firstScreenful(*list));
    }
    state.counters["found"] = static_cast<double>(list->rows().size());
}
BENCHMARK(BM_SearchKeystroke)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

void BM_ChannelFilter(benchmark::State& state) {
    auto list = openList();
    app::PdvFilterRequest bars;
    bars.horeca = std::vector<app::PdvChannel>{{u"03", u"Bar"}};
    for (auto _ : state) {
        list->startSearch(bars);
        settle(*list);
        benchmark::DoNotOptimize(firstScreenful(*list));
    }
    state.counters["found"] = static_cast<double>(list->dataSource().size());
}
BENCHMARK(BM_ChannelFilter)->Unit(benchmark::kMillisecond);

}  // namespace
