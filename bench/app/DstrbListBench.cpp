// The distributor list at field size: 10,000 distributors, the heads the demo back end serves at --scale 100000,
// read from a store in memory. Measured: opening the list (the read and sort off the main thread, the sections,
// the first screenful of cells) and each keystroke of "dis" in the search field until its result is shown. Each
// step has to stay under a visible pause (about 100 ms). The database read itself is not part of it.
//
// Run in the release build: build/release/bench/app/app_dstrb_bench.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/dashboards/DSTBRootView.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"
#include "support/demobackend/DemoScale.h"

namespace {

constexpr int kDistributors = 10000;
constexpr int kDstrbRowsOnScreen = 7;  // 100-point rows in the master pane

class DstrbMemoryStore final : public app::DstrbStore {
  public:
    explicit DstrbMemoryStore(std::vector<app::DstrbRow> rows) : rows_(std::move(rows)) {}
    std::vector<app::DstrbRow> resellers() override { return rows_; }
    std::vector<app::DstrbType> types() override { return {{u"ZD1", u"Distribuidor"}}; }
    std::optional<app::DstrbInfo> info(const std::u16string&) override { return std::nullopt; }
    void storeEmail(const std::u16string&, const std::u16string&) override {}
    std::vector<app::DstrbCommentRow> comments(const std::u16string&) override { return {}; }
    std::vector<app::DstrbCommentRow> commentsByIndex(const std::u16string&) override { return {}; }
    void deleteComment(std::int64_t) override {}
    void updateComment(std::int64_t, const std::u16string&, const std::u16string&) override {}
    void upsertComment(const std::u16string&, const std::u16string&) override {}
    void updateReseller(const std::u16string&) override {}
    void submitPending(const std::u16string&) override {}
    std::vector<app::DstrbLogisticRow> logistics(const std::u16string&, const std::u16string&) override { return {}; }

  private:
    std::vector<app::DstrbRow> rows_;
};

std::shared_ptr<DstrbMemoryStore> dstrbStore() {
    static const auto s = [] {
        std::vector<app::DstrbRow> rows;
        const auto entries = demobackend::scaledDistributors(kDistributors * 10);
        for (const auto& head : entries.at(0)["rows"]) {
            const auto text = [&](const char* name) {
                return std::optional<std::u16string>(platform::u16(head[name].get<std::string>().c_str()));
            };
            rows.push_back({*text("RESLLER_NUM"), text("NAME"), text("CITY"), text("POSTAL_CODE"), text("TYPE")});
        }
        return std::make_shared<DstrbMemoryStore>(std::move(rows));
    }();
    return s;
}

void dstrbSettle(const app::DSTBRootView& list) {
    while (list.busy())
        platform::MainQueue::runFor(platform::Interval(0.0005));
}

int dstrbFirstScreenful(const app::DSTBRootView& list) {
    int built = 0;
    for (int s = 0; s < list.numberOfSections() && built < kDstrbRowsOnScreen; ++s)
        for (int r = 0; r < list.numberOfRows(s) && built < kDstrbRowsOnScreen; ++r, ++built)
            benchmark::DoNotOptimize(list.cell({s, r}));
    return built;
}

std::shared_ptr<app::DSTBRootView> openDstrbList() {
    auto list = std::make_shared<app::DSTBRootView>(app::MenuScreenRequest{}, dstrbStore());
    list->viewDidLoad();
    dstrbSettle(*list);
    return list;
}

void BM_OpenDistributorList(benchmark::State& state) {
    dstrbStore();
    for (auto _ : state) {
        auto list = openDstrbList();
        benchmark::DoNotOptimize(dstrbFirstScreenful(*list));
        state.counters["rows"] = static_cast<double>(list->dataSource().size());
        state.counters["sections"] = list->numberOfSections();
    }
}
BENCHMARK(BM_OpenDistributorList)->Unit(benchmark::kMillisecond);

// One keystroke of "dis" (1: "d", 2: "di", 3: "dis"), from the text before it.
void BM_DistributorSearchKeystroke(benchmark::State& state) {
    const std::u16string text = std::u16string(u"dis").substr(0, static_cast<std::size_t>(state.range(0)));
    auto list = openDstrbList();
    for (auto _ : state) {
        state.PauseTiming();
        list->textChanged(app::DSTBRootView::kSearchField, text.substr(0, text.size() - 1));
        dstrbSettle(*list);
        state.ResumeTiming();
        list->textChanged(app::DSTBRootView::kSearchField, text);
        dstrbSettle(*list);
        benchmark::DoNotOptimize(dstrbFirstScreenful(*list));
    }
    state.counters["found"] = static_cast<double>(list->searchResult().size());
}
BENCHMARK(BM_DistributorSearchKeystroke)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

}  // namespace
