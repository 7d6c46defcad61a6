// The activation list of one commercial action at field size: 10,000 activations, one at every point of sale,
// each point of sale with its name and standard address, read from a store in memory. Measured: opening the
// activation states (the reading off the main thread, the sort by name, the first screenful of rows) and a name
// search from the filter box until its result is shown. Each step has to stay under a visible pause (about
// 100 ms). The database read itself is not part of it.
//
// Run in the release build: build/release/bench/app/app_action_activations_bench.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/actions/XoAEstado.h"
#include "app/actions/XoAccionData.h"
#include "platform/dispatch/MainQueue.h"

namespace {

constexpr int kActivations = 10000;
constexpr int kActivationRowsOnScreen = 5;  // 100-point rows under the filter box

std::u16string benchText(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

class MemoryActionData final : public app::ActionData {
  public:
    MemoryActionData() {
        static const char* const kKinds[] = {"Bar", "Cafeteria", "Restaurante", "Hotel", "Pub", "Taberna"};
        static const char* const kStates[] = {"E0001", "E0002", "E0003", "E0004"};
        for (int i = 0; i < kActivations; ++i) {
            const std::u16string bp = benchText(std::to_string(1000000000 + i));
            activations_.push_back(
                {benchText(std::to_string(2000000000 + i)), u"Activacion", benchText(kStates[i % 4]), bp});
            names_[bp] = benchText(std::string(kKinds[i % 6]) + " " + std::to_string((i * 7919) % kActivations));
            addresses_[bp] = {{u"X", u"CL", benchText("Calle " + std::to_string(i % 300)), u"12", u"Madrid"}};
        }
    }
    std::vector<app::ActionRow> allOrderedByDates() override { return {}; }
    std::vector<app::ActionRow> byType(const std::u16string&) override { return {}; }
    std::vector<app::ActionRow> byStatus(const std::u16string&) override { return {}; }
    std::optional<app::ActionRow> byId(const std::u16string&) override { return std::nullopt; }
    std::vector<app::ActionProduct> productsLike(const std::u16string&) override { return {}; }
    std::vector<app::ActionChannelRow> channelRows(const std::vector<std::u16string>&) override { return {}; }
    std::vector<std::u16string> channels(const std::u16string&) override { return {}; }
    std::vector<std::u16string> provinces(const std::u16string&) override { return {}; }
    std::vector<std::u16string> fronts(const std::u16string&) override { return {}; }
    std::vector<app::ActionProduct> products(const std::u16string&) override { return {}; }
    std::vector<std::optional<std::u16string>> commentLines(const std::u16string&, const std::u16string&) override {
        return {};
    }
    std::optional<app::ActionQuota> quota(const std::u16string&) override { return std::nullopt; }
    std::vector<app::ActionCodeText> statuses() override { return {}; }
    std::vector<app::ActionCodeText> types() override { return {}; }
    std::vector<app::ActionCodeText> objectives() override { return {}; }
    std::vector<app::ActionCodeText> typeDetails() override { return {}; }
    std::vector<app::ActionCodeText> leadStatuses() override {
        return {{u"E0001", u"Abierta"}, {u"E0002", u"En curso"}, {u"E0003", u"Realizada"}, {u"E0004", u"Cancelada"}};
    }
    std::optional<std::u16string> channelText(const std::u16string&) override { return std::nullopt; }
    std::optional<std::u16string> frontText(const std::u16string&) override { return std::nullopt; }
    std::vector<app::ActionCodeText> allChannels() override { return {}; }
    std::vector<app::ActionActivation> activations(const std::u16string&) override { return activations_; }
    std::optional<std::u16string> pdvName(const std::u16string& bp) override { return names_.at(bp); }
    std::vector<app::ActionPdvAddress> addresses(const std::u16string& bp) override { return addresses_.at(bp); }

  private:
    std::vector<app::ActionActivation> activations_;
    std::unordered_map<std::u16string, std::u16string> names_;
    std::unordered_map<std::u16string, std::vector<app::ActionPdvAddress>> addresses_;
};

std::shared_ptr<MemoryActionData> activationStore() {
    static const auto s = std::make_shared<MemoryActionData>();
    return s;
}

void settleStates(const app::XoAEstado& states) {
    while (states.busy())
        platform::MainQueue::runFor(platform::Interval(0.0005));
}

std::shared_ptr<app::XoAEstado> openStates() {
    auto states = std::make_shared<app::XoAEstado>(nullptr, activationStore());
    states->viewDidLoad();
    settleStates(*states);
    const auto& list = *states->contenedor();
    for (int r = 0; r < kActivationRowsOnScreen && r < list.numberOfRows(0); ++r)
        benchmark::DoNotOptimize(list.cell({0, r}));
    return states;
}

void BM_OpenActivationList(benchmark::State& state) {
    activationStore();
    for (auto _ : state) {
        auto states = openStates();
        state.counters["rows"] = static_cast<double>(states->contenedor()->listadoActivaciones().size());
    }
}
BENCHMARK(BM_OpenActivationList)->Unit(benchmark::kMillisecond);

void BM_NameFilter(benchmark::State& state) {
    auto states = openStates();
    states->textChanged(app::XoAEstado::kNameField, u"bar 1");
    for (auto _ : state) {
        states->realizarBusqueda();
        settleStates(*states);
        state.counters["rows"] = static_cast<double>(states->contenedor()->listadoActivaciones().size());
    }
}
BENCHMARK(BM_NameFilter)->Unit(benchmark::kMillisecond);

}  // namespace
