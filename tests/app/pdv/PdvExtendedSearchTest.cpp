// The extended search of other points of sale over scripted package steps: the parameters sent for what the
// filter form gave, the listed results, the entry checks, entering the mode, and a search that fails on its thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "PdvFixture.h"
#include "app/pdv/PdvExtendedSearch.h"
#include "app/pdv/PdvScreens.h"
#include "app/shell/XoSettingController.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"

namespace app {
namespace {

using testing::pdv;

// Scripted steps: each logged call goes into calls_, in order, and the results come from stored.
// The search calls the steps from its own thread while the test reads on the main one, so two
// mutexes are used: mutex_ guards the log, holdMutex_ guards the two flags of the held
// synchronisation. They are not held together, so calls() can be read while a synchronisation is
// blocked.
class ScriptedSearch : public PdvSearchSteps {
  public:
    // Handed out by results() without a lock, so a test fills it before startSearch().
    std::vector<PdvRow> stored;
    bool failSync = false;

    void setAsyncReplay(bool on) override { log(on ? "async on" : "async off"); }
    void recordReset(const std::u16string& user) override { log("reset " + platform::u8(user)); }
    // The call is logged before anything can block or throw, so even a held or failed
    // synchronisation shows up in calls(). With hold_ false the wait returns at once, and syncing_
    // is set either way.
    void synchronizeSearchGroup() override {
        log("sync search group");
        {
            std::unique_lock<std::mutex> lock(holdMutex_);
            syncing_ = true;
            holdChanged_.notify_all();
            // One condition variable serves both directions: the test waits on it for syncing_,
            // this thread for hold_ to fall. A wake-up may be meant for the other side, which is
            // why both waits check a predicate and both sides use notify_all.
            holdChanged_.wait(lock, [this] { return !hold_; });
        }
        if (failSync)
            throw std::runtime_error("sin conexión");
    }
    // Turning synchronisations on does nothing. Turning them off marks the stop and releases a
    // held synchronisation. Neither is logged, so the expected call lists don't mention it.
    void allowSynchronizations(bool on) override {
        if (on)
            return;
        stopped = true;
        // hold_ changes under the mutex, or the waiting thread could test it, miss the
        // notification and sleep on.
        std::lock_guard<std::mutex> lock(holdMutex_);
        hold_ = false;
        holdChanged_.notify_all();
    }
    // Call it before startSearch(): a synchronisation that has already passed its wait is not held
    // any more.
    void holdSync() {
        std::lock_guard<std::mutex> lock(holdMutex_);
        hold_ = true;
    }
    // Gives false after 60 seconds instead of hanging the test. syncing_ is not set back, so this
    // tells only of the first synchronisation of an instance.
    bool waitUntilSyncing() {
        std::unique_lock<std::mutex> lock(holdMutex_);
        return holdChanged_.wait_for(lock, std::chrono::seconds(60), [this] { return syncing_; });
    }
    std::atomic<bool> stopped{false};
    // The parameters are dropped here; how they are built is checked on pdvExtSearchParameters
    // directly.
    void recordSearch(const std::u16string&, const PdvExtSearchParameters&) override { log("search"); }
    void synchronizeChanges() override { log("sync changes"); }
    std::vector<PdvRow> results() override { return stored; }
    std::u16string bottleCode() override { return u"B1"; }

    // Returns a copy made under the lock, so the caller can walk it while the search thread goes
    // on logging.
    std::vector<std::string> calls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }

  private:
    std::mutex holdMutex_;
    std::condition_variable holdChanged_;
    bool hold_ = false;
    bool syncing_ = false;
    void log(std::string s) {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(std::move(s));
    }
    std::mutex mutex_;
    std::vector<std::string> calls_;
};

class ExtSearchDetail : public ui::Screen, public PdvDetailTarget {
  public:
    std::u16string className() const override { return u"PVController"; }
    void addDataToDetail(const std::u16string& key, int type) override { shown.push_back({key, type}); }
    void resetView() override { ++resets; }
    // Pairs of key and type in the order handed over; comparing the whole vector also shows that
    // one tap hands over one row.
    std::vector<std::pair<std::u16string, int>> shown;
    int resets = 0;
};

TEST(PdvExtSearchParameters, WhatTheFormSentBecomesTheParameters) {
    struct Case {
        const char* what;
        PdvFilterRequest request;
        // Order of the values: cp, nombre, localidad, calle, bottle code, codFrente, and a last
        // one that stays null in all the cases.
        PdvExtSearchParameters expected;
    };
    PdvFilterRequest nameOnly;
    nameOnly.nombre = u"Sol";
    PdvFilterRequest bottles = nameOnly;
    // Neither PL nor BR reaches the parameters: the selection only decides that the code passed as
    // second argument, B1, is sent.
    bottles.botella = std::vector<std::u16string>{u"PL", u"BR"};
    PdvFilterRequest noBottles = nameOnly;
    // A present but empty selection is not the same as nullopt, yet both must give the empty code.
    noBottles.botella = std::vector<std::u16string>{};
    PdvFilterRequest all;
    all.nombre = u"Bar";
    all.cp = u"28013";
    all.localidad = u"Madrid";
    all.calle = u"Sol";
    all.codFrente = u"RC";
    all.horeca = std::vector<PdvChannel>{{u"03", u"Bar"}};
    const std::vector<Case> cases = {
        {"a name only: every other parameter null, the classification empty",
         nameOnly,
         {std::nullopt, u"Sol", std::nullopt, std::nullopt, u"", std::nullopt, std::nullopt}},
        {"a bottle selection sends the first bottle-development code",
         bottles,
         {std::nullopt, u"Sol", std::nullopt, std::nullopt, u"B1", std::nullopt, std::nullopt}},
        {"an empty bottle selection",
         noBottles,
         {std::nullopt, u"Sol", std::nullopt, std::nullopt, u"", std::nullopt, std::nullopt}},
        {"every field; the channels are never sent",
         all,
         {u"28013", u"Bar", u"Madrid", u"Sol", u"", u"RC", std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pdvExtSearchParameters(c.request, u"B1"), c.expected);
    }
}

// The key alone decides: the row named "Reset" has a name but no key and is dropped. The three
// left come in as Taberna, Bar Sol, Mesón and differ in their first letter, so the place of
// accented letters in the sort is not covered.
TEST(PdvExtSearchResults, RowsWithAnEmptyKeyAreHiddenAndTheRestSortedByName) {
    const auto rows = pdvExtSearchResults(
        {pdv(u"2", u"Taberna"), pdv(u"", u""), pdv(u"1", u"Bar Sol"), pdv(u"", u"Reset"), pdv(u"3", u"Mesón")});
    std::vector<std::u16string> names;
    for (const auto& r : rows)
        names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Bar Sol", u"Mesón", u"Taberna"}));
    EXPECT_TRUE(pdvExtSearchResults({pdv(u"", u"")}).empty());
}

class PdvExtendedSearchTest : public testing::ShellTest {
  protected:
    // The callbacks read network_ and status_ when they are called, so a test may change either
    // after make(). They capture the fixture, so the search must not outlive it.
    std::shared_ptr<PdvExtendedSearch> make() {
        PdvExtendedSearch::Options o;
        o.steps = steps_;
        o.store = store_;  // the fronts' descriptions of the rows shown
        o.showLoading = [this](const std::u16string& text) { overlay_.push_back(u"show " + text); };
        o.hideLoading = [this] { overlay_.push_back(u"hide"); };
        o.networkUp = [this] { return network_; };
        o.connectionStatus = [this] { return status_; };
        return std::make_shared<PdvExtendedSearch>(std::move(o));
    }
    // Turns the main queue in slices of 0.01 s, because the search ends through work on that queue
    // and merely sleeping here would keep it from finishing. The final check makes a timeout come
    // back as false.
    bool settle(PdvExtendedSearch& s) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (s.searching() && std::chrono::steady_clock::now() < limit)
            platform::MainQueue::runFor(platform::Interval(0.01));
        return !s.searching();
    }

    // Shared with the search, so a test can still ask the steps what happened after the search is
    // destroyed.
    std::shared_ptr<ScriptedSearch> steps_ = std::make_shared<ScriptedSearch>();
    std::shared_ptr<testing::TablePdvStore> store_ = std::make_shared<testing::TablePdvStore>();
    std::vector<std::u16string> overlay_;
    bool network_ = true;
    int status_ = 103;
};

TEST_F(PdvExtendedSearchTest, EntryChecks) {
    namespace st = pdv_texts::ext_search;
    struct Case {
        const char* what;
        bool editing, network;
        int status;
        bool enters;
        std::vector<std::u16string> alert;  // title, message, button
    };
    // Each refused case breaks a single condition and leaves the other two good, so the alert can
    // be traced to it. Which alert wins when several fail is not covered.
    const std::vector<Case> cases = {
        {"de-duplicating", true, true, 103, false, {u"Error", st::kDeduplicando, u"OK"}},
        {"no network", false, false, 103, false, {u"Error", st::kNoServidor, u"Aceptar"}},
        {"still connecting", false, true, 102, false, {u"Mensaje", st::kEstableciendo, u"Aceptar"}},
        {"connected", false, true, 103, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The presenter gathers alerts over the loop; without this the second refused case would
        // count two.
        alerts_.clear();
        network_ = c.network;
        status_ = c.status;
        EXPECT_EQ(make()->canEnter(c.editing), c.enters);
        if (c.alert.empty()) {
            EXPECT_TRUE(alerts_.shown().empty());
        } else {
            ASSERT_EQ(alerts_.shown().size(), 1u);
            const auto& spec = alerts_.shown()[0].spec;
            EXPECT_EQ((std::vector<std::u16string>{spec.title, spec.message, spec.buttons.at(0)}), c.alert);
        }
    }
}

TEST_F(PdvExtendedSearchTest, SearchListsTheServersRowsAndEnteringAgainEmptiesListAndDetail) {
    auto detail = std::make_shared<ExtSearchDetail>();
    navigator_.showSplitView(nullptr, nullptr);
    navigator_.push(ui::Pane::detail, detail, false);
    // The blank row comes first and the names are in reverse order, so the listing must both
    // filter and sort to give two rows with Bar Alegría on top.
    steps_->stored = {pdv(u"", u""), pdv(u"0000500002", u"Cafetería Alegría"), pdv(u"0000500001", u"Bar Alegría")};
    auto s = make();
    navigator_.push(ui::Pane::master, s, false);
    s->enter();
    EXPECT_EQ(detail->resets, 1);

    PdvFilterRequest request;
    request.nombre = u"Alegría";
    s->startSearch(request);
    ASSERT_TRUE(settle(*s));
    // The whole list is compared, so order counts: replay goes off before the first step and on
    // again after the last.
    EXPECT_EQ(steps_->calls(),
              (std::vector<std::string>{"async off", "reset " + platform::u8(XoSettingController::upperCaseSyncUser()),
                                        "sync search group", "search", "sync changes", "async on"}))
        << "with the user of this home";
    ASSERT_EQ(s->rows().size(), 2u);
    EXPECT_EQ(s->rows()[0].name, u"Bar Alegría");
    EXPECT_EQ(overlay_, (std::vector<std::u16string>{u"show Buscando otros Puntos de Venta", u"hide"}));

    // Row 0 is of the sorted list: the tap must give 0000500001, which was stored last.
    s->tapRow({0, 0});
    EXPECT_EQ(s->selectedExtPdv(), u"0000500001");
    EXPECT_EQ(detail->shown, (std::vector<std::pair<std::u16string, int>>{{u"0000500001", kPdvHeadExtended}}));

    // Entering again takes effect at once, with no settle(): the rows go and the detail gets its
    // second reset.
    s->enter();
    EXPECT_TRUE(s->rows().empty());
    EXPECT_EQ(s->numberOfRows(0), 0);
    EXPECT_EQ(detail->resets, 2);
}

TEST_F(PdvExtendedSearchTest, AResultWithoutANameIsTitledByItsKey) {
    navigator_.showSplitView(nullptr, nullptr);
    // The name is empty but the key is not, so the row stays in the list; the key then serves as
    // title and appears again in the "Id" line.
    steps_->stored = {pdv(u"0000500003", u"", u"FA", u"03", u"Sevilla")};
    auto s = make();
    navigator_.push(ui::Pane::master, s, false);
    s->enter();
    PdvFilterRequest request;
    request.localidad = u"Sevilla";
    s->startSearch(request);
    ASSERT_TRUE(settle(*s));
    ASSERT_EQ(s->numberOfRows(0), 1);
    EXPECT_EQ(s->cell({0, 0}).texts, (std::vector<std::u16string>{u"0000500003", u"Id 0000500003", u"Localidad Sevilla",
                                                                  u"Frente Activación"}));
}

TEST_F(PdvExtendedSearchTest, APickWithNoContainerOnTheDetailPaneOpensOneForIt) {
    // The factory registered below refers to a local vector of this test, so it must not stay
    // registered. A destructor clears it even when an ASSERT returns early.
    struct Forget {
        ~Forget() { PdvScreens::clear(); }
    } forget;
    std::vector<std::shared_ptr<ExtSearchDetail>> made;
    PdvScreens::registerDetail([&made](const std::u16string&) {
        made.push_back(std::make_shared<ExtSearchDetail>());
        return made.back();
    });
    navigator_.showSplitView(nullptr, nullptr);
    steps_->stored = {pdv(u"0000500001", u"Bar Alegría")};
    auto s = make();
    navigator_.push(ui::Pane::master, s, false);
    s->enter();
    s->startSearch(PdvFilterRequest{});
    ASSERT_TRUE(settle(*s));
    s->tapRow({0, 0});
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(navigator_.top(ui::Pane::detail), made[0]);
    EXPECT_EQ(made[0]->shown, (std::vector<std::pair<std::u16string, int>>{{u"0000500001", kPdvHeadExtended}}))
        << "shown as a point of sale of the extended search";
}

TEST_F(PdvExtendedSearchTest, NoConnectionWhenSearchingLeavesTheListAsItWas) {
    auto s = make();
    // canEnter() is not called here: startSearch() checks the connection itself.
    status_ = 101;
    s->startSearch(PdvFilterRequest{});
    EXPECT_FALSE(s->searching());
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].spec.message, pdv_texts::ext_search::kNoConexion);
    EXPECT_EQ(alerts_.shown()[0].spec.buttons, std::vector<std::u16string>{u"OK"});
    EXPECT_EQ(overlay_.back(), u"hide");
    // Refused before the first step, so asynchronous replay was not switched off either.
    EXPECT_TRUE(steps_->calls().empty());
}

TEST_F(PdvExtendedSearchTest, AnExceptionOnTheSearchThreadStillEndsTheSearch) {
    // Set before the thread starts, as the flag is a plain bool. The throw comes right after "sync
    // search group" is logged.
    steps_->failSync = true;
    auto s = make();
    s->startSearch(PdvFilterRequest{});
    ASSERT_TRUE(settle(*s)) << "the search ended on the main thread";
    EXPECT_EQ(overlay_.back(), u"hide");
    ASSERT_FALSE(steps_->calls().empty());
    EXPECT_EQ(steps_->calls().back(), "async on") << "asynchronous replay is switched back on";
}

TEST_F(PdvExtendedSearchTest, OwnerGoingDuringTheSynchronisationStopsItAndDropsTheResult) {
    steps_->holdSync();
    auto s = make();
    s->startSearch(PdvFilterRequest{});
    ASSERT_TRUE(steps_->waitUntilSyncing());
    // The held thread wakes only through allowSynchronizations(false); a destructor that joined
    // without calling it would hang here.
    s.reset();  // returns: the synchronisation was stopped, the thread joined
    EXPECT_TRUE(steps_->stopped.load());
    // Gives anything still queued for the main thread its chance to run. The overlay must then
    // still hold just its "show": no callback comes after the owner is gone.
    platform::MainQueue::runFor(platform::Interval(0.1));
    EXPECT_EQ(overlay_, std::vector<std::u16string>{u"show Buscando otros Puntos de Venta"});
}

}  // namespace
}  // namespace app
