// The finance screens' rows for their tests: a FinanceFrameData that answers from tables the test fills, a switch
// that makes every read fail, and query steps that record what they were asked and fail where the test says.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/dashboards/FinanceFrame.h"
#include "app/dashboards/SituacionFinanciera.h"
#include "platform/decimal/Decimal.h"

namespace app::testing {

inline platform::Decimal financeDec(const char* text) {
    return platform::Decimal::fromString(std::string_view(text));
}

// Every read takes the mutex, then runs check(), then copies its answer out, so a read with
// `failing` set throws before it touches a table. The tables are public: a test that changes them
// while a screen may be reading in the background has to hold `mutex` itself.
class FinanceTables : public FinanceFrameData {
  public:
    std::optional<std::u16string> pointOfSaleName(const std::u16string& key) override {
        std::lock_guard lock(mutex);
        check();
        const auto it = names.find(key);
        // An unknown key gives nullopt, which callers can tell apart from a name that is present
        // but empty.
        return it == names.end() ? std::nullopt : std::optional<std::u16string>(it->second);
    }
    std::vector<std::u16string> financeOrigins(const std::u16string& key) override {
        std::lock_guard lock(mutex);
        check();
        // operator[] adds an empty list for a key the test never filled, so an unknown key answers
        // with no rows. It also means this read writes to the map and needs the lock like any
        // change; the other keyed lists work the same way.
        return origins[key];
    }
    std::vector<FinanceCreditRow> creditRows() override {
        std::lock_guard lock(mutex);
        check();
        return credit;
    }
    std::vector<FinanceDebtRow> debtRows() override {
        std::lock_guard lock(mutex);
        check();
        return debts;
    }
    std::vector<FinanceTermRow> commercialTerms(const std::u16string& key) override {
        std::lock_guard lock(mutex);
        check();
        return terms[key];
    }
    std::vector<FinanceRappelRow> rappels(const std::u16string& key) override {
        std::lock_guard lock(mutex);
        check();
        return rappelRows[key];
    }
    std::vector<FinanceTermRow> rappelLines(const std::u16string& key, const std::u16string& agreement) override {
        std::lock_guard lock(mutex);
        check();
        // The two keys are joined with a slash: key P1 and agreement 7 look up "P1/7", and a test
        // must fill `lines` under that same text.
        return lines[key + u"/" + agreement];
    }
    std::optional<FinanceOtherData> otherData(const std::u16string& key) override {
        std::lock_guard lock(mutex);
        check();
        const auto it = other.find(key);
        return it == other.end() ? std::nullopt : std::optional<FinanceOtherData>(it->second);
    }
    std::vector<FinancePaymentForm> paymentForms() override {
        std::lock_guard lock(mutex);
        check();
        return forms;
    }
    std::vector<std::u16string> routes(const std::u16string& key) override {
        std::lock_guard lock(mutex);
        check();
        return routeRows[key];
    }

    std::mutex mutex;
    std::map<std::u16string, std::u16string> names;
    std::map<std::u16string, std::vector<std::u16string>> origins;
    std::vector<FinanceCreditRow> credit;
    std::vector<FinanceDebtRow> debts;
    std::map<std::u16string, std::vector<FinanceTermRow>> terms;
    std::map<std::u16string, std::vector<FinanceRappelRow>> rappelRows;
    std::map<std::u16string, std::vector<FinanceTermRow>> lines;
    std::map<std::u16string, FinanceOtherData> other;
    std::vector<FinancePaymentForm> forms;
    std::map<std::u16string, std::vector<std::u16string>> routeRows;
    // Atomic, so a test can flip it at any moment without taking the mutex.
    std::atomic<bool> failing{false};

  private:
    // Runs with the caller's lock held; the lock_guard releases it when the exception leaves the
    // read.
    void check() const {
        if (failing)
            throw std::runtime_error("la base de datos no responde");
    }
};

// Query steps that record each call ("async:off", "reset:credit", "sync:group", "search:debt", "sync:changes" ...)
// and throw from the step named in `failAt`; `during` runs inside the named step (a notification the server's
// answer would bring, new result rows).
class RecordingFinanceSteps : public FinanceQuerySteps {
  public:
    void setAsyncReplay(bool on) override { step(on ? "async:on" : "async:off"); }
    void resetCredit() override { step("reset:credit"); }
    void resetDebt() override { step("reset:debt"); }
    void synchronizeGroup() override { step("sync:group"); }
    void searchCredit(const std::vector<std::u16string>& partners) override {
        {
            // The block ends before step() is called because step() locks this same mutex, which
            // is not recursive: keeping it held would deadlock. Storing first also lets the
            // `during` hook see the partners, and keeps them when the step throws.
            std::lock_guard lock(mutex);
            creditPartners = partners;
        }
        step("search:credit");
    }
    void searchDebt(const std::vector<std::u16string>& partners) override {
        {
            std::lock_guard lock(mutex);
            debtPartners = partners;
        }
        step("search:debt");
    }
    void synchronizeChanges() override { step("sync:changes"); }

    // Returns a copy taken under the lock, so the test can compare it while later steps are still
    // being recorded.
    std::vector<std::string> calls() {
        std::lock_guard lock(mutex);
        return calls_;
    }

    std::mutex mutex;
    // Compared with the full step name, for example "sync:group"; a name that no step uses makes
    // nothing fail.
    std::string failAt;
    std::string duringStep;
    std::function<void()> during;
    // Each search overwrites its list, so these hold the partners of the last call only.
    std::vector<std::u16string> creditPartners, debtPartners;

  private:
    // Records the call, runs the hook, then throws, in that order: a failing step still appears in
    // calls(), and its hook has already run.
    void step(const std::string& name) {
        std::function<void()> hook;
        bool fail = false;
        {
            std::lock_guard lock(mutex);
            calls_.push_back(name);
            if (name == duringStep)
                hook = during;
            // Decided before the hook runs, so a hook that changes `failAt` affects the following
            // steps and not this one.
            fail = name == failAt;
        }
        // Called with the mutex free, so the hook may use calls() or even run another step. The
        // test for an empty function matters because calling one throws bad_function_call.
        if (hook)
            hook();
        if (fail)
            throw std::runtime_error("fallo en " + name);
    }
    std::vector<std::string> calls_;
};

}  // namespace app::testing
