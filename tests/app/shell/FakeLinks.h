// Recording package links and middleware link for the start-up and synchronisation-control tests: every call is
// recorded as "<package>.<operation>[ <argument>]", and an operation can be scripted to raise.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/AppDelegate.h"
#include "app/shell/PackageLink.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/text/Utf.h"

namespace app::testing {

// Collects the calls of the fakes below in one list and holds the failures a test scripts for
// them. RecordingLink and FakeMiddleware keep a reference to the log, so it must outlive them, and
// one log shared by several fakes shows the order of calls across them. A recorded operation first
// adds its entry and then asks maybeFail() whether to raise, so a call that fails is still in the
// list. One mutex guards the entries and both scripts, so calls may come from several threads.
class CallLog {
  public:
    void add(std::string call) {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(std::move(call));
    }
    // Returns a copy, so a test can walk it while other threads go on adding.
    std::vector<std::string> calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    // The calls that start with the prefix.
    std::vector<std::string> with(const std::string& prefix) const {
        std::vector<std::string> out;
        // calls() locks for the copy. The mutex must not be held here as well, because std::mutex
        // is not recursive.
        for (const auto& c : calls()) {
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        }
        return out;
    }
    // Compares whole entries: "kolva.synchronize" does not count "kolva.synchronize G1", which
    // with("kolva.synchronize") would return.
    int count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls())
            n += c == call ? 1 : 0;
        return n;
    }
    // Forgets the entries only; scripted failures and refusals stay armed.
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
    }
    // The next `times` calls that equal `call` raise.
    void failOn(const std::string& call, int times = 1000) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Keyed by the full entry with its argument, such as "kolva.async on". A second script for
        // the same entry replaces the count that was left.
        failures_[call] = times;
    }
    // The next `times` calls that equal `call` are refused as a package refuses a synchronisation while another
    // thread is inside its synchronisation callback.
    void refuseInsideCallbackOn(const std::string& call, int times) {
        std::lock_guard<std::mutex> lock(mutex_);
        refusals_[call] = times;
    }
    void maybeFail(const std::string& call) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Refusals are used up before failures. With two refusals and one failure scripted for a
        // call, the first two calls raise the persistence exception, the third the runtime_error,
        // and the fourth passes.
        if (auto r = refusals_.find(call); r != refusals_.end() && r->second > 0) {
            --r->second;
            throw objectlayer::ZYRPersistenceException(21999, u"nested synchronize call is detected");
        }
        auto it = failures_.find(call);
        if (it != failures_.end() && it->second > 0) {
            --it->second;
            throw std::runtime_error("scripted failure of " + call);
        }
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::map<std::string, int> failures_;
    std::map<std::string, int> refusals_;
};

// Stands in for one package. Its answers come from the public fields, which are atomic where a
// test may change them during a run; the optional and the two hooks are not, so they must be set
// beforehand.
class RecordingLink final : public PackageLink {
  public:
    RecordingLink(PackageId id, CallLog& log) : id_(id), log_(log) {}
    PackageId id() const override { return id_; }

    bool databaseExists() override { return exists; }
    void createDatabase() override {
        // The hook runs before the entry is added, so whatever it records comes ahead of
        // "createDatabase".
        if (duringCreate)
            duringCreate();
        call("createDatabase");
        // Reached only when the call did not raise: after a scripted failure the database still
        // does not exist.
        exists = true;
    }
    void deleteDatabase() override {
        call("deleteDatabase");
        exists = false;
    }
    void configureConnection() override { call("configureConnection"); }
    void configureSynchronization(const SyncProfileValues& v) override {
        call("configureSynchronization " + platform::u8(v.user) + " " + platform::u8(v.streamParameters));
    }
    void setAsyncReplay(bool on) override { call(std::string("async ") + (on ? "on" : "off")); }
    void subscribe() override {
        call("subscribe");
        // A scripted failure of "subscribe" leaves before this, so the hook runs only for a
        // subscription that succeeds.
        if (duringSubscribe)
            duringSubscribe();
    }
    void synchronize(const std::optional<std::u16string>& groups) override {
        call("synchronize" + (groups ? " " + platform::u8(*groups) : std::string()));
        // A synchronisation of named groups leaves the pending operations, and so does a full one
        // that raises above.
        if (!groups && sendsPending)
            pending = false;  // a full synchronisation carried them
        // A server that stopped answering: the synchronisation ends only when synchronisations are switched off.
        std::unique_lock<std::mutex> lock(allowMutex_);
        // Returns at once unless holdSynchronize is set. Clearing that flag later wakes nobody; a
        // waiting thread looks again when allowSynchronizations() notifies.
        allowChanged_.wait(lock, [this] { return !holdSynchronize.load() || !allowed_; });
    }
    void allowSynchronizations(bool on) override {
        call(std::string("allowSync ") + (on ? "on" : "off"));
        // Changed under the mutex of the wait, so the switch cannot fall between the waiter's
        // check and its sleep. A scripted failure above leaves the switch as it was.
        std::lock_guard<std::mutex> lock(allowMutex_);
        allowed_ = on;
        allowChanged_.notify_all();
    }
    void savePersonalizationUser(const std::u16string& user) override { call("personalization " + platform::u8(user)); }
    void enableServerSync(const std::u16string& group, int interval) override {
        call("sis " + platform::u8(group) + " " + std::to_string(interval));
    }
    bool setSyncUser(const std::u16string& className, const std::u16string& user) override {
        call("syncUser " + platform::u8(className) + " '" + platform::u8(user) + "'");
        return true;
    }
    std::vector<std::u16string> recordResetOperations(const std::u16string& user, ResetRecording) override {
        call("resets " + platform::u8(user));
        return {};
    }
    void registerCallbackHandler(const std::shared_ptr<objectlayer::ZYRCallbackHandler>&) override {
        call("registerCallbackHandler");
    }
    bool hasPendingOperations() override { return pending; }
    void closeConnections() override { call("closeConnections"); }
    std::optional<KeptFailure> readProblem() override { return problem; }

    std::atomic<bool> exists{false};
    std::atomic<bool> pending{false};
    std::atomic<bool> sendsPending{true};  // a full synchronisation clears `pending`
    std::atomic<bool> holdSynchronize{false};
    std::optional<KeptFailure> problem;     // what readProblem() answers; set before the start-up runs
    std::function<void()> duringSubscribe;  // runs inside subscribe(); set before the start-up runs
    std::function<void()> duringCreate;     // runs inside createDatabase(), before a scripted failure

  private:
    void call(const std::string& what) {
        // The prefix tells the two packages apart in a shared log: "kolva.subscribe" and
        // "cmkt.subscribe" are counted and scripted separately.
        const std::string entry = std::string(id_ == PackageId::kolva ? "kolva." : "cmkt.") + what;
        log_.add(entry);
        log_.maybeFail(entry);
    }
    PackageId id_;
    CallLog& log_;
    std::mutex allowMutex_;
    std::condition_variable allowChanged_;
    bool allowed_ = true;
};

// Plays the messaging client without a server: the flags below decide whether it registers,
// connects and empties its queue. Its entries carry no package prefix but start with "app." or
// "vault.".
class FakeMiddleware final : public MiddlewareLink {
  public:
    explicit FakeMiddleware(CallLog& log) : log_(log) {}
    bool messagingDatabaseExists() override { return messagingDb; }
    void openMessagingVault(bool create) override { call(create ? "vault.create" : "vault.open"); }
    bool hasApplicationIdentifier() override { return !applicationId.empty(); }
    void setApplicationIdentifier(const std::u16string& id) override {
        call("app.setApplicationIdentifier " + platform::u8(id));
        applicationId = id;
    }
    void setConnectionProperties(const std::optional<std::u16string>& server, int port,
                                 const std::optional<std::u16string>&, const std::optional<std::u16string>& user,
                                 const std::optional<std::u16string>&) override {
        // An absent server or user is written as "-". The two unnamed texts are not recorded.
        call("app.properties " + platform::u8(server.value_or(u"-")) + ":" + std::to_string(port) + " " +
             platform::u8(user.value_or(u"-")));
    }
    void installCallback(const std::shared_ptr<CallBackHandler>&) override { call("app.installCallback"); }
    bool isRegistered() override { return registered; }
    void registerApplication(int seconds) override {
        call("app.register " + std::to_string(seconds));
        if (holdRegistration) {
            // A server that never completes the registration: the wait ends only with a stop (or a hang's limit).
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            // Polls every 2 ms. Both ways out end in the exception below, so a held registration
            // never succeeds.
            while (!stopped && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            throw std::runtime_error("registration stopped");
        }
        if (registrationFailure)
            std::rethrow_exception(registrationFailure);
        // With `registers` off the call returns normally and isRegistered() still answers false.
        registered = registers.load();
    }
    void startConnection(int seconds) override {
        call("app.startConnection " + std::to_string(seconds));
        // With `connects` off the call returns as well, and the status stays what it was.
        if (connects)
            status = 103;
    }
    void stopConnection(int seconds) override {
        call("app.stopConnection " + std::to_string(seconds));
        // Releases a held registration. The flag is not reset, and the status is left for the test
        // to change.
        stopped = true;
    }
    int connectionStatus() override { return status; }
    // The queue empties while the connection is up, unless `queueDrains` is off.
    std::optional<bool> hasQueuedMessages() override {
        // The queue is emptied by the question itself: the first one asked at status 103 already
        // answers false.
        if (status == 103 && queueDrains)
            queued = false;
        return queued.load();
    }
    std::optional<std::u16string> custom3() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return custom3_;
    }
    void setCustom3(std::optional<std::u16string> v) {
        std::lock_guard<std::mutex> lock(mutex_);
        custom3_ = std::move(v);
    }

    std::atomic<bool> messagingDb{false};
    std::atomic<bool> registered{false};
    std::atomic<bool> registers{true};
    std::atomic<bool> connects{true};
    std::atomic<bool> holdRegistration{false};
    std::exception_ptr registrationFailure;  // thrown by registerApplication when set (set before the start)
    std::atomic<bool> stopped{false};
    std::atomic<bool> queued{false};
    std::atomic<bool> queueDrains{true};
    std::atomic<int> status{105};
    std::u16string applicationId;

  private:
    void call(const std::string& what) {
        log_.add(what);
        log_.maybeFail(what);
    }
    CallLog& log_;
    // Guards custom3_ alone, since an optional string cannot be atomic like the flags.
    std::mutex mutex_;
    std::optional<std::u16string> custom3_;
};

}  // namespace app::testing
