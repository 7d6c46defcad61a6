// The agenda's planner at field size: 10,000 unplanned activities in its list (what the demo data set gives at
// --scale 10000, one per generated point of sale), read from memory. Measured: opening the agenda until its week
// is built with the first screenful of the list's cells, and one filter search (a town typed into the filters)
// over all of them with the rows of its result. Each has to stay under a visible pause (about 100 ms).
//
// Run in the release build: build/release/bench/app/app_planner_bench.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/activity/SourceListFilter.h"
#include "app/activity/XoWeekCalendar.h"
#include "app/shell/AppContext.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"

namespace {

constexpr int kRows = 10000;
constexpr int kRowsOnScreen = 7;  // 90-point rows in the list
const char16_t* const kTowns[] = {u"Madrid", u"Sevilla", u"Málaga", u"Valencia", u"Bilbao"};

std::u16string number(int i) {
    std::u16string s;
    for (const char c : std::to_string(100000 + i))
        s.push_back(static_cast<char16_t>(c));
    return s;
}

class ManyUnplanned final : public app::AgendaWeekSource {
  public:
    ManyUnplanned() {
        for (int i = 0; i < kRows; ++i) {
            app::SourceRow r;
            r.activity.id = u"04" + number(i);
            r.activity.type = i % 2 ? u"ZP10" : u"ZP20";
            r.activity.status = u"E0001";
            r.caption = u"Bar " + number(i);
            r.bpNumber = u"00" + number(i);
            r.texts.title = r.caption;
            r.texts.type = u"Visita";
            r.texts.dates = u"Creación Manual";
            rows.push_back(r);
        }
    }
    Week week(platform::Date, platform::Date) override { return {}; }
    std::vector<app::SourceRow> unplanned() override { return rows; }
    std::vector<app::SourceRow> rows;
};

// An application context of its own: a zone one hour east of GMT, a fixed Wednesday, defaults in a scratch home.
class Context {
  public:
    Context() {
        dir_ = std::filesystem::temp_directory_path() / ("planner-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        defaults_ = std::make_unique<platform::UserDefaults>(dir_ / "defaults.json");
        app::AppContext c;
        c.timeZone = platform::TimeZone::named("GMT+01:00");
        clock_ = std::make_unique<platform::ManualClock>(
            platform::Calendar(*c.timeZone).date(2016, 3, 16, 10, 0).value_or(platform::Date()));
        c.clock = clock_.get();
        c.defaults = defaults_.get();
        scope_ = std::make_unique<app::ScopedAppContext>(std::move(c));
        platform::MainQueue::setMainThread();
    }
    ~Context() {
        scope_.reset();
        defaults_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

  private:
    std::filesystem::path dir_;
    std::unique_ptr<platform::UserDefaults> defaults_;
    std::unique_ptr<platform::ManualClock> clock_;
    std::unique_ptr<app::ScopedAppContext> scope_;
};

void BM_OpenPlanner(benchmark::State& state) {
    const Context context;
    const auto source = std::make_shared<ManyUnplanned>();
    for (auto _ : state) {
        auto agenda = std::make_shared<app::XoWeekCalendar>(nullptr, source);
        agenda->viewDidLoad();
        // The list follows the week on its own read.
        while (agenda->building() || !agenda->planner().sourceKnown())
            platform::MainQueue::runUntilIdle();
        const auto& list = *agenda->planner().sourceList();
        for (int r = 0; r < kRowsOnScreen; ++r)
            benchmark::DoNotOptimize(list.cell({0, r}));
        state.counters["rows"] = list.numberOfRows(0);
    }
}
BENCHMARK(BM_OpenPlanner)->Unit(benchmark::kMillisecond);

void BM_FilterSearch(benchmark::State& state) {
    const platform::TimeZone zone = platform::TimeZone::named("GMT+01:00").value_or(platform::TimeZone::gmt());
    const platform::Calendar calendar(zone);
    std::vector<app::SourceCandidate> all;
    for (int i = 0; i < kRows; ++i) {
        app::SourceCandidate c;
        c.id = u"04" + number(i);
        c.bpName = u"Bar " + number(i);
        c.description = u"Visita";
        c.typeText = u"Visita";
        c.pointOfSale = true;
        c.city = kTowns[i % 5];
        c.postalCode = u"28" + number(i).substr(3);
        c.dateMaxIni = calendar.date(2016, 3, 14);
        c.dateMaxFin = calendar.date(2016, 3, 28);
        all.push_back(c);
    }
    const app::SourceListFilter filter(zone, nullptr, nullptr);
    app::SourceCriteria criteria;
    criteria.localidad = u"sevilla";
    const platform::Date now = calendar.date(2016, 3, 16, 10, 0).value_or(platform::Date());
    const platform::Date first = calendar.date(2016, 3, 14).value_or(platform::Date());
    for (auto _ : state) {
        const auto found = filter.apply(criteria, all, now, first, first + 7 * 86400 - 1);
        for (size_t r = 0; r < found.size() && r < static_cast<size_t>(kRowsOnScreen); ++r)
            benchmark::DoNotOptimize(filter.rowTexts(found[r]));
        state.counters["found"] = static_cast<double>(found.size());
    }
}
BENCHMARK(BM_FilterSearch)->Unit(benchmark::kMillisecond);

}  // namespace
