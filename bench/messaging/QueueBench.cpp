// 10,000 requests through the QDCA client's queues and the loopback messaging server on 127.0.0.1:
//   - ClientQueue: asynchronous requests stored in the message store, then sent one at a time by the client
//     queue, each answer handed to a response handler (store insert, send, answer, delete per request);
//   - DirectCalls, the peer: the same 10,000 calls made synchronously on one connection, what the queue adds its
//     durability to;
//   - ServerQueue: 10,000 server requests polled in batches, run on a registered object, their results stored
//     and returned with the next polls.
// Each run checks that every request arrived exactly once. The home (store, settings) lies in a temporary folder.
// Run by hand, on an optimised build: build/release/bench/messaging/messaging_queue_bench
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "messaging/client/ClientConfig.h"
#include "messaging/client/Connection.h"
#include "messaging/client/CqdObject.h"
#include "messaging/client/queues/CqdcaAsyncResponse.h"
#include "messaging/client/queues/CqdcaClient.h"
#include "messaging/client/queues/ServerQueue.h"
#include "messaging/common/DataVaultBridge.h"
#include "messaging/common/DeviceIdKeychain.h"
#include "messaging/common/LastError.h"
#include "messaging/pim/store/ClientQueueTable.h"
#include "messaging/pim/store/MessageStore.h"
#include "platform/files/ApplicationHome.h"
#include "support/msgserver/MsgServer.h"

namespace {

// One iteration of each benchmark is this many requests; the loops, the arrival checks and the
// items-per-second figure all use it, so they stay in step when it changes.
constexpr int kRequests = 10000;
constexpr const char* kActivationCode = "ACT-1";

// A fresh home with an in-memory data vault for the store's key, made once for the run.
struct Home {
    // The order matters: the environment variable is set before the application home is reset, and
    // the vault functions are installed before the client library is initialised, so that later
    // steps find the temporary folder and the in-memory vault.
    Home() {
        // The process id keeps runs going on at the same time apart; a folder left by an earlier
        // process with the same id is emptied first.
        folder = std::filesystem::temp_directory_path() / ("kolvaet-queue-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        ::setenv("KOLVAET_HOME", folder.c_str(), 1);
        platform::ApplicationHome::reset();
        DataVaultBridgeFunctions functions;
        // The lambdas that capture this hold the address of the Home, which therefore must not
        // move; the static in home() fixes it. The vault's name is ignored, so items are told
        // apart by item name alone.
        functions.getValue = [this](std::string_view, std::string_view item, std::vector<uint8_t>& out) -> int32_t {
            std::lock_guard<std::mutex> lock(mutex);
            auto found = items.find(std::string(item));
            if (found == items.end())
                return kDataVaultItemMissing;
            out = found->second;
            return kDataVaultSuccess;
        };
        functions.setValue = [this](std::string_view, std::string_view item, std::span<const uint8_t> b) -> int32_t {
            std::lock_guard<std::mutex> lock(mutex);
            items[std::string(item)] = std::vector<uint8_t>(b.begin(), b.end());
            return kDataVaultSuccess;
        };
        functions.exists = [](std::string_view) { return true; };
        functions.isLocked = [](std::string_view) { return false; };
        functions.changePassword = [](std::string_view, std::string_view, std::string_view) { return 0; };
        installDataVaultBridge(std::move(functions));
        InitQdClientLibrary();
        SetDevIdIntoFile(ECString("BENCH-1"));
        (void)CClientConfig::GetInstance()->WriteUserProperty(PROP_USE_HTTPS, "0");
    }
    // The store is closed before its folder is deleted.
    ~Home() {
        CloseDb();
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
    // Guards items, which the get and set functions may reach from different threads.
    std::mutex mutex;
    std::map<std::string, std::vector<uint8_t>> items;
};

// Built on the first call and destroyed at process exit, so all benchmarks of a run share one
// folder and one vault.
Home& home() {
    static Home h;
    return h;
}

// Echoes the request's n as ret, so a request with n = 42 gets 42 back; without an n the answer is
// 0.
testsupport::RmiResponse answer(const testsupport::RmiRequest& request) {
    testsupport::RmiResponse r;
    int32_t n = 0;
    for (const auto& p : request.params)
        if (p.name == "n")
            n = static_cast<int32_t>(p.integer);
    r.params.push_back(testsupport::rmiInt32("ret", n, 2));
    return r;
}

// Counts every answer in calls_ but only error-free ids in ids_, so the two numbers expose
// different failures: one id answered twice gives 10,001 calls and 10,000 ids, one failed request
// 10,000 calls and 9,999 ids. The mutex lets the benchmark thread poll while answers come in.
class Counter final : public qd::CqdcaAsyncResponse {
  public:
    Counter() : CqdcaAsyncResponse("Counter") {}
    void Response(I32 id, CqdError* error, const TCHAR*, qd::CqdParamList*) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (error == nullptr)
            ids_.insert(id);
        ++calls_;
    }
    int calls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    size_t distinct() {
        std::lock_guard<std::mutex> lock(mutex_);
        return ids_.size();
    }

  private:
    std::mutex mutex_;
    std::set<I32> ids_;
    int calls_ = 0;
};

// The name given to the base is the one the server requests address. The count is atomic because
// the benchmark thread reads what the client's side increments.
class Echo final : public qd::CqdcaObject {
  public:
    Echo() : CqdcaObject("Bench") {}
    void Run(const TCHAR*, qd::CqdParamList&) override { runs.fetch_add(1); }
    std::atomic<int> runs{0};
};

class BenchClient final : public qd::CqdcaClient {
  public:
    explicit BenchClient(uint16_t port)
        : CqdcaClient("127.0.0.1", port, "0", "user", qd::kServerQueueName, qd::kClientQueueName, kActivationCode) {}
    // Stops the client while the derived object is still whole, also when waitFor throws and the
    // explicit Stop is passed over.
    ~BenchClient() override { Stop(); }
};

// Polls every 2 ms and throws after ten minutes, so a lost request cannot hang the run. The steady
// clock keeps the limit independent of changes to the system time.
void waitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            throw std::runtime_error("the requests did not all arrive");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void BM_ClientQueue(benchmark::State& state) {
    // Called ahead of the loop, so that making the home is not timed.
    home();
    for (auto _ : state) {
        testsupport::MsgServer server(&answer);
        // Declared before the client, and so destroyed after it: the client never outlives the
        // handler it was given.
        Counter counter;
        BenchClient client(server.port());
        client.RegisterAsyncResponse(&counter);
        client.Start();
        for (int n = 0; n < kRequests; ++n) {
            qd::CqdParamList list;
            qd::CqdParam* p = list.AddNew();
            p->setName("n");
            (void)p->SetLong(n);
            p->setPassType(1);
            (void)client.QueueAsyncInvoke("Store", "Put", 0, &list, "Counter");
        }
        // At least, not exactly: a duplicate could carry the count past 10,000 between two polls.
        // The exact comparison follows below.
        waitFor([&] { return counter.calls() >= kRequests; });
        client.Stop();
        if (counter.distinct() != static_cast<size_t>(kRequests) || counter.calls() != kRequests)
            state.SkipWithError("lost or duplicated requests");
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}
// Real time, because the benchmark thread mostly sleeps while others work, and its CPU time would
// miss that.
BENCHMARK(BM_ClientQueue)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DirectCalls(benchmark::State& state) {
    home();
    for (auto _ : state) {
        testsupport::MsgServer server(&answer);
        // Opened inside the timed loop, so the connection's cost is spread over the 10,000 calls.
        qd::CqdConnection conn("127.0.0.1", server.port(), "0", "name", kActivationCode, "user", "", false, false,
                               false);
        if (conn.Connect() != 0) {
            state.SkipWithError(("no connection: " + std::to_string(GetLastErr()->ErrorCode())).c_str());
            break;
        }
        for (int n = 0; n < kRequests; ++n) {
            qd::CqdObject call(&conn);
            // AddParam gets this variable's address, so it is declared to live until the call has
            // been executed.
            I32 value = n;
            (void)call.AddParam("n", 7, false, &value);
            call.ExecuteLimited(nullptr, "Store", "Put");
            if (GetLastErr()->ErrorCode() != 0) {
                state.SkipWithError("a call failed");
                // Leaves only the loop over the requests; the outer loop ends by itself after its
                // single iteration.
                break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_DirectCalls)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ServerQueue(benchmark::State& state) {
    home();
    for (auto _ : state) {
        testsupport::MsgServer server(&answer);
        // The whole backlog is queued before the client starts, so its first poll already finds
        // work.
        for (int n = 0; n < kRequests; ++n)
            server.queueServerRequest({"Bench", "run", {testsupport::rmiInt32("n", n, 0)}});
        Echo object;
        BenchClient client(server.port());
        client.RegisterObject(&object);
        client.Start();
        // Waits for the results to be back at the server, not just for the runs, so the timing
        // covers the return trip too.
        if (!server.waitForResults(kRequests, std::chrono::minutes(10)))
            state.SkipWithError("results missing");
        client.Stop();
        if (object.runs.load() != kRequests)
            state.SkipWithError("a request ran twice or not at all");
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_ServerQueue)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
