// Alerts of the test's own: a table AlertData that records every operation by name, the shell's temporary home
// with its fake navigator and alert presenter, a manual clock, the GMT zone, a settable network and connection
// status, and a background runner that runs the send at once on the test's thread.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/actions/AlertData.h"
#include "app/actions/AlertServices.h"
#include "app/shell/ShellFixture.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"
#include "platform/ui/NetworkStatus.h"

namespace app::testing {

// Keeps alerts in memory and lets a test both seed them and see what the code under test did to
// them. Reads answer from public maps and vectors; writes go through record(), which logs the
// operation or throws, and mostly change the tables too. AlertTest installs this data and the
// services before each test and withdraws them after it, once background reads have ended. The
// log, the operations and the read counters can be reached from several threads, so they are
// locked or atomic. Tables should be seeded before a background read starts, as seeding takes no
// lock.
class TableAlertData : public AlertData {
  public:
    struct Entry {
        AlertRow row;
        std::vector<AlertResult> results;
        std::vector<AlertComment> comments;
        std::vector<AlertResponsible> responsibles;
        // Set by closing and by recording a commitment date. Results have a pending flag of their
        // own.
        bool pending = false;
    };
    std::vector<Entry> entries;  // in EXPIRY_DATE descending order, as the finders give them
    std::map<std::pair<std::u16string, std::u16string>, std::u16string> categories;
    std::map<std::u16string, std::vector<AlertResultChoice>> choices;
    std::map<std::u16string, std::u16string> statuses;
    // The authorisation codes are keyed by type and category, one map per kind of user.
    std::map<std::pair<std::u16string, std::u16string>, std::u16string> gcAuth, gaAuth;
    std::map<std::u16string, AlertPartner> pdvs, distributors;
    std::map<std::u16string, platform::Date> amortisations;
    // The operations recorded, as "NAME ALERT_ID [argument]".
    std::vector<std::u16string> ops;
    // Operations that throw instead ("ALERT_CLOSE", "ALERT_UPDATE_COMMENTS" ...).
    std::vector<std::u16string> failing;
    // Starts well above the keys tests write by hand, such as 7 and 8, so generated ones do not
    // meet them.
    std::int64_t nextKey = 1000;

    // The pointer goes into the vector, so it is good until the next add() or clear. An unknown id
    // gives null, and the seeding and most writes use the result unchecked: the alert has to exist
    // first.
    Entry* find(const std::u16string& id) {
        for (auto& e : entries)
            if (e.row.alertId == id)
                return &e;
        return nullptr;
    }
    // Appends without sorting, so the caller adds alerts in the order the finders should give. The
    // returned reference may dangle after the next add().
    Entry& add(AlertRow row) {
        entries.push_back({std::move(row), {}, {}, {}, false});
        return entries.back();
    }
    // Seeds a result as if it had been there before, without recording an operation. With pending
    // true it counts as not yet sent, and deleting it withdraws it.
    void addResult(const std::u16string& id, std::u16string code, bool pending = false) {
        find(id)->results.push_back({nextKey++, std::move(code), u"ZAR1", pending, pending, false});
    }
    // Matches at the start of the text only. "ALERT_CLOSE" counts the closes of all alerts, and
    // "ALERT_CLOSE A1" would also count one of A10.
    int count(const std::u16string& prefix) const {
        return static_cast<int>(
            std::count_if(ops.begin(), ops.end(), [&](const std::u16string& o) { return o.rfind(prefix, 0) == 0; }));
    }

    // Runs first in the reads by priority, by partner and of the comments, with the read's name ("byPriority",
    // "byPartner", "comments"), as a failing read of the package throws.
    std::function<void(std::u16string_view read)> beforeRead;
    std::vector<AlertRow> byPriority(const std::u16string& priority) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // The hook runs with the lock held, and the mutex is not recursive: a hook must not call
        // either finder or record an operation. Throwing is fine, as the guard releases the lock.
        if (beforeRead)
            beforeRead(u"byPriority");
        std::vector<AlertRow> out;
        for (const auto& e : entries)
            if (e.row.priority == priority)
                out.push_back(e.row);
        return out;
    }
    std::vector<AlertRow> byPartner(const std::u16string& bp) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (beforeRead)
            beforeRead(u"byPartner");
        std::vector<AlertRow> out;
        for (const auto& e : entries)
            if (e.row.bpNumber == bp)
                out.push_back(e.row);
        return out;
    }
    std::optional<AlertRow> byId(const std::u16string& id) override {
        if (auto* e = find(id))
            return e->row;
        return std::nullopt;
    }
    // The reads of list facts, and the number of alerts the last one asked for.
    std::atomic<int> listReads{0};
    std::atomic<std::size_t> lastListSize{0};
    std::vector<AlertListFacts> listFacts(const std::vector<AlertRow>& alerts) override {
        ++listReads;
        lastListSize = alerts.size();
        // The qualified call runs the base class's version; an unqualified one would come back to
        // this override without end.
        return AlertData::listFacts(alerts);
    }
    // The reads of an alert's results made on the main thread (a card drawn reads them unless they were read ahead).
    std::atomic<int> mainThreadResultReads{0};
    std::vector<AlertResult> results(const std::u16string& id) override {
        // Counts the call even when the alert is unknown, since it is the read on this thread that
        // matters, not its outcome.
        if (platform::MainQueue::isMainThread())
            ++mainThreadResultReads;
        auto* e = find(id);
        // Results marked as deleted are still in the list, so the caller has to leave them out
        // when showing it.
        return e ? e->results : std::vector<AlertResult>{};
    }
    std::vector<AlertComment> comments(const std::u16string& id) override {
        // Here the hook runs without the lock, before the search, so a throw stands for a read
        // that gave nothing.
        if (beforeRead)
            beforeRead(u"comments");
        auto* e = find(id);
        return e ? e->comments : std::vector<AlertComment>{};
    }
    std::vector<AlertResponsible> responsibles(const std::u16string& id) override {
        auto* e = find(id);
        return e ? e->responsibles : std::vector<AlertResponsible>{};
    }
    std::optional<std::u16string> categoryText(const std::u16string& type, const std::u16string& cat) override {
        return lookup(categories, {type, cat});
    }
    std::vector<AlertResultChoice> resultChoices(const std::u16string& type) override {
        const auto it = choices.find(type);
        return it == choices.end() ? std::vector<AlertResultChoice>{} : it->second;
    }
    std::optional<std::u16string> statusText(const std::u16string& code) override { return lookup(statuses, code); }
    std::optional<std::u16string> authorisation(const std::u16string& type, const std::u16string& cat,
                                                bool ga) override {
        // The flag chooses one map and there is no fallback to the other. A missing pair gives
        // nullopt, which differs from a stored empty code.
        return lookup(ga ? gaAuth : gcAuth, {type, cat});
    }
    std::optional<AlertPartner> pointOfSale(const std::u16string& bp) override { return lookup(pdvs, bp); }
    std::optional<AlertPartner> distributor(const std::u16string& bp) override { return lookup(distributors, bp); }
    std::optional<platform::Date> lastAmortisation(const std::u16string& agreement) override {
        return lookup(amortisations, agreement);
    }

    void addResult(const std::u16string& id, const AlertResultChoice& c) override {
        // Recorded before the table changes, as in the other writes: when the name is in `failing`
        // the throw leaves the alert as it was.
        record(u"ALERT_ADD_RESULT", id, c.resultCode.value_or(u""));
        find(id)->results.push_back({nextKey++, c.resultCode, c.codeGruppe, true, true, false});
    }
    void deleteResult(const std::u16string& id, std::int64_t key) override {
        auto& rs = find(id)->results;
        // An unknown key ends quietly, with no operation recorded.
        const auto it = std::find_if(rs.begin(), rs.end(), [&](const AlertResult& r) { return r.key == key; });
        if (it == rs.end())
            return;
        if (it->pending) {
            // The code is read before the erase, which invalidates the iterator.
            record(u"cancelPending", id, it->resultCode.value_or(u""));
            rs.erase(it);
        } else {
            record(u"ALERT_DELETE_RESULT", id, it->resultCode.value_or(u""));
            // A result already sent is marked rather than removed, and becomes pending itself.
            // Deleting the same key again would therefore take the branch above and remove the
            // row.
            it->deleted = true;
            it->pending = true;
        }
    }
    void deleteComment(const std::u16string& id, std::int64_t key) override {
        // Records only; the comment stays in the list that comments() returns.
        record(u"ALERT_DELETE_COMMENTS_FROM_CDB", id, platform::u16(std::to_string(key)));
    }
    void updateComment(const std::u16string& id, std::int64_t key, const std::u16string& text) override {
        record(u"ALERT_UPDATE_COMMENTS", id, platform::u16(std::to_string(key)) + u" " + text);
        // Only the update text changes, and the original text remains beside it. A key that is not
        // found leaves the comments alone, though the operation has been recorded.
        for (auto& c : find(id)->comments)
            if (c.key == key)
                c.updateText = text;
    }
    void upsertComment(const std::u16string& id, const std::u16string& text) override {
        record(u"ALERT_UPSERT_COMMENTS", id, text);
        // Appends in every case, with the text as both original and update, so the next reading of
        // comments finds one to update.
        find(id)->comments.push_back({nextKey++, u"A001", u"00", text, std::nullopt, text});
    }
    void closeAlert(const std::u16string& id, platform::Date now) override {
        record(u"ALERT_CLOSE", id, {});
        auto* e = find(id);
        e->row.status = u"E0003";
        e->row.closureDate = now;
        e->pending = true;
    }
    void writeCommitmentDate(const std::u16string& id, std::optional<platform::Date> date) override {
        // Changes the row and records nothing. The operation is logged separately by
        // recordCommitmentDate(), whose text does not contain the date, so a test of the value has
        // to look at the row.
        find(id)->row.commitmentDate = date;
    }
    void recordCommitmentDate(const std::u16string& id) override {
        record(u"ALERT_UPDATE_FCOMP", id, {});
        find(id)->pending = true;
    }
    bool alertPending(const std::u16string& id) override {
        auto* e = find(id);
        return e && e->pending;
    }
    // Leaves the pending flags alone, so alertPending() still answers true after a submit and a
    // second submit of the same alert shows up as a second entry.
    void submit(const std::u16string& id) override { record(u"submitPending", id, {}); }

  private:
    // Callers may pass the key as a braced pair because K is then deduced from the map alone. The
    // value is returned as a copy.
    template <typename K, typename V>
    static std::optional<V> lookup(const std::map<K, V>& m, const K& k) {
        const auto it = m.find(k);
        return it == m.end() ? std::nullopt : std::optional<V>(it->second);
    }
    void record(const std::u16string& name, const std::u16string& id, const std::u16string& arg) {
        // The check comes before the push, so a refused operation leaves no trace in ops. The
        // thrown text is what the detail quotes when a close fails.
        if (std::find(failing.begin(), failing.end(), name) != failing.end())
            throw AlertOperationError("bloqueado");
        std::lock_guard<std::mutex> lock(mutex_);
        // The argument is left out together with its space when empty: a close gives "ALERT_CLOSE
        // A1", a result "ALERT_ADD_RESULT A1 R02".
        ops.push_back(name + u" " + id + (arg.empty() ? u"" : u" " + arg));
    }
    std::mutex mutex_;
};

class AlertTest : public ShellTest {
  protected:
    void SetUp() override {
        // Comes first because the lines after it adjust the context that is current by then.
        ShellTest::SetUp();
        AppContext::current().timeZone = platform::TimeZone::gmt();
        // The context gets the address of a fixture member, as with the network below, so neither
        // may be used after the fixture has gone.
        AppContext::current().clock = &clock_;
        AppContext::current().network = &network_;
        AlertServices services;
        // Reads the member at each call, so a test can change status_ after SetUp, even between
        // two sheets.
        services.connectionStatus = [this] { return status_; };
        services.runInBackground = [this](std::function<void()> task) {
            ++backgroundRuns_;
            // The task ends before the call returns, so a test can check operations and log
            // straight after closing a sheet, without waiting.
            task();
        };
        AlertServices::install(std::move(services));
        objectlayer::MBOLogger::setLogLevel(4);
        AlertData::install(data_);
        objectlayer::MBOLogger::setSinkForTesting([this](const std::u16string& line) {
            // "[LEVEL] [file:line] text" becomes "[LEVEL] text".
            std::u16string kept = line;
            // For "[INFO] [a.cpp:12] Hola", `first` is 5. The second search starts at 7, past the
            // bracket already found, and gives 16; the first 7 characters and those from 18 on
            // make "[INFO] Hola". A line without a location is kept whole.
            const auto first = line.find(u"] [");
            const auto second = first == std::u16string::npos ? first : line.find(u"] ", first + 2);
            if (second != std::u16string::npos)
                kept = line.substr(0, first + 2) + line.substr(second + 2);
            std::lock_guard<std::mutex> lock(logMutex_);
            log_.push_back(std::move(kept));
        });
    }
    void TearDown() override {
        // The reads still out in the background end before the log sink and the data they use go.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The main queue is run in slices of 10 ms instead of just sleeping, so work that the
        // background tasks post to it can proceed. After 60 seconds the teardown goes on
        // regardless.
        while (platform::backgroundTasksRunning() > 0 && std::chrono::steady_clock::now() < limit)
            platform::MainQueue::runFor(platform::Interval(0.01));
        // The sink captures this fixture, so it has to be gone before the fixture is destroyed.
        objectlayer::MBOLogger::setSinkForTesting(nullptr);
        AlertData::install(nullptr);
        AlertServices::install({});
        // Runs what is still posted, such as an opener's update a test did not wait for, while the
        // shell's part of the fixture is still up.
        platform::MainQueue::runUntilIdle();
        ShellTest::TearDown();
    }

    // Takes the date without checking that it exists, so the arguments must form a real one;
    // months count from 1.
    static platform::Date day(int y, int m, int d, int h = 0) { return *platform::Calendar::gmt().date(y, m, d, h); }
    // The customizing of the demo's kind: categories, results and states of ZT10 and ZT22, two partners.
    void customizing() {
        data_->categories = {{{u"ZT10", u"Z01"}, u"Comercial"},
                             {{u"ZT10", u"Z02"}, u"Calidad"},
                             {{u"ZT22", u"Z81"}, u"Caducidad"},
                             {{u"ZT22", u"Z82"}, u"Compromiso"}};
        // The order matters: tests choose results by row number.
        data_->choices[u"ZT10"] = {{u"ZT10", u"R01", u"ZAR1", u"Resuelta en visita", u"Resolución"},
                                   {u"ZT10", u"R02", u"ZAR1", u"Resuelta por teléfono", u"Resolución"},
                                   {u"ZT10", u"R09", u"ZAR2", u"No procede", u"Descarte"}};
        data_->choices[u"ZT22"] = {{u"ZT22", u"R10", u"ZAR3", u"Acuerdo renovado", u"Acuerdos"}};
        data_->statuses = {{u"E0001", u"Abierta"}, {u"E0003", u"Cerrada"}};
        data_->pdvs[u"P1"] = {u"Bar Sol", false};
        data_->distributors[u"D1"] = {u"Bebidas del Sur S.A.", false};
        // Grants all eight pairs, including those without a category text, so editing is allowed
        // unless a test uses another category or changes a code. The GA map stays empty.
        for (const auto* type : {u"ZT10", u"ZT22"})
            for (const auto* cat : {u"Z01", u"Z02", u"Z81", u"Z82"})
                data_->gcAuth[{type, cat}] = u"02";
    }
    AlertRow alert(std::u16string id, std::u16string priority, std::u16string type = u"ZT10",
                   std::u16string cat = u"Z01", std::u16string bp = u"P1", std::u16string role = u"ZCRPDV") {
        AlertRow a;
        a.alertId = std::move(id);
        a.priority = std::move(priority);
        a.type = std::move(type);
        a.category = std::move(cat);
        a.bpNumber = std::move(bp);
        a.bpRole = std::move(role);
        a.status = u"E0001";
        // The title mentions no repetition at "0"; tests of that text set another value.
        a.retries = u"0";
        a.initDate = day(2026, 12, 1);
        a.expiryDate = day(2027, 1, 15);
        a.desc = u"Caída de volumen de barril";
        return a;
    }
    std::vector<std::u16string> log() {
        // Returns a copy made under the lock, as lines may still arrive from other threads.
        std::lock_guard<std::mutex> lock(logMutex_);
        return log_;
    }
    // Runs the main queue until `done` holds (a hang ends the test).
    template <typename F>
    void waitFor(F done) {
        // Uses the steady clock, as the manual one does not move by itself and would never reach
        // the limit.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < limit)
            platform::MainQueue::runFor(platform::Interval(0.01));
        // The condition is evaluated once more here, so it must bear repeated calls. A failure
        // returns from this function only, not from the test.
        ASSERT_TRUE(done()) << "never happened";
    }

    std::shared_ptr<TableAlertData> data_ = std::make_shared<TableAlertData>();
    // The present for these tests: 10:00 GMT on 29 December 2026, before the default expiry of 15
    // January 2027.
    platform::ManualClock clock_{day(2026, 12, 29, 10)};
    ui::FixedNetworkStatus network_{ui::NetworkKind::wifi};
    // Together with the wifi above this counts as connected, so tests submit unless they change
    // one of the two.
    int status_ = 103;
    int backgroundRuns_ = 0;
    std::mutex logMutex_;
    std::vector<std::u16string> log_;
};

}  // namespace app::testing
