// The client queue against the loopback server: stored asynchronous requests sent in order once the server queue
// is connected, handlers and retries, back-off, a restart in the middle of the queue, and device-to-server streams.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "HandServer.h"
#include "QueueFixture.h"

using namespace std::chrono_literals;
using testsupport::MsgFault;
using testsupport::MsgServer;
using testsupport::RmiParam;
using testsupport::RmiRequest;
using testsupport::RmiResponse;

namespace {

struct Answer {
    I32 id = 0;
    I32 code = 0;
    std::string method;
    int64_t ret = -1;
};

// Records every answer; after a failure asks for a retry after `retryDelay` seconds while `retries` last.
class Recorder final : public qd::CqdcaAsyncResponse {
  public:
    explicit Recorder(const char* name = "Recorder") : CqdcaAsyncResponse(name) {}
    void Response(I32 id, CqdError* error, const TCHAR* method, qd::CqdParamList* results) override {
        Answer a{id, error != nullptr ? error->ErrorCode() : 0, method, -1};
        if (qd::CqdParam* ret = results->getReturnParam())
            a.ret = ret->GetInt64();
        std::lock_guard<std::mutex> lock(mutex_);
        answers_.push_back(a);
        if (error != nullptr && retries_ > 0) {
            --retries_;
            setRetryRequestDelay(retryDelay_);
        }
        if (throwing_)
            throw std::runtime_error("handler failed");
    }
    std::vector<Answer> answers() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return answers_;
    }
    size_t size() const { return answers().size(); }
    void retry(int times, long delay) {
        std::lock_guard<std::mutex> lock(mutex_);
        retries_ = times;
        retryDelay_ = delay;
    }
    void throwing(bool on) {
        std::lock_guard<std::mutex> lock(mutex_);
        throwing_ = on;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<Answer> answers_;
    int retries_ = 0;
    long retryDelay_ = 0;
    bool throwing_ = false;
};

// The server's side: answers "Put" with its "n" as return value, fails "Flaky" while `failures` last, and records
// the order and time of the calls that reach it.
struct Backend {
    struct Call {
        std::string method;
        int64_t n = -1;
        int64_t requestId = -1;
        int64_t retryCounter = -1;  // "MIF^MRC", -1 when absent
        std::chrono::steady_clock::time_point at;
        RmiRequest request;
    };
    std::mutex mutex;
    std::vector<Call> calls;
    int flakyFailures = 0;

    RmiResponse operator()(const RmiRequest& r) {
        Call c{r.methodName, -1, -1, -1, std::chrono::steady_clock::now(), r};
        for (const RmiParam& p : r.params) {
            if (p.name == "n")
                c.n = p.integer;
            if (p.passType == 5)
                c.requestId = p.integer;
            if (p.name == "MIF^MRC")
                c.retryCounter = p.integer;
        }
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(c);
        if (r.methodName == "Flaky" && flakyFailures > 0) {
            --flakyFailures;
            return testsupport::rmiErrorAnswer(4000, 0, "busy", "try later", "backend");
        }
        RmiResponse answer;
        answer.params.push_back(testsupport::rmiInt32("ret", static_cast<int32_t>(c.n), 2));
        return answer;
    }
    std::vector<Call> snapshot() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<Call> async;
        for (const Call& c : calls)
            if (c.request.command != 134 && c.request.methodName != "Echo")
                async.push_back(c);
        return async;
    }
};

// A backend behind a loopback server and a started-later client whose handler "Recorder" records the answers;
// the client goes first when it ends.
struct Rig {
    Backend backend;
    MsgServer server{[this](const RmiRequest& r) { return backend(r); }};
    Recorder recorder;
    RecordingClient client{server.port()};
    Rig() { client.RegisterAsyncResponse(&recorder); }
};

// Kills and reaps a forked child on every way out of a test: left running it would hold the test's output open.
struct ChildGuard {
    pid_t pid;
    ~ChildGuard() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

class ClientQueueTest : public QueueTest {
  protected:
    long queue(qd::CqdcaClient& client, const char* method, int n, const char* handler = "Recorder",
               UI16 timeout = 0) {
        qd::CqdParamList list;
        qd::CqdParam* p = list.AddNew();
        p->setName("n");
        (void)p->SetLong(n);
        p->setPassType(1);
        const long id = client.QueueAsyncInvoke("Store", method, timeout, &list, handler);
        EXPECT_EQ(list.GetParamCount(), 0u) << "the caller's list is emptied";
        return id;
    }
    // The child's side of a fork test: takes the server's port from the pipe, queues "Put" 0 to requests - 1 for
    // `handler`, starts the client and waits to be killed.
    [[noreturn]] void queueInChild(int portPipe, qd::CqdcaAsyncResponse& handler, int requests) {
        uint16_t port = 0;
        if (read(portPipe, &port, sizeof port) != static_cast<ssize_t>(sizeof port))
            _exit(3);
        RecordingClient client(port);
        client.RegisterAsyncResponse(&handler);
        for (int n = 0; n < requests; ++n)
            queue(client, "Put", n);
        client.Start();
        for (;;)
            std::this_thread::sleep_for(1s);
    }
    static bool polling(const MsgServer& server) {
        for (const auto& call : server.calls())
            if (call.command == 134)
                return true;
        return false;
    }
};

}  // namespace

TEST_F(ClientQueueTest, RequestsQueuedWhileStoppedGoOutInOrderAfterStart) {
    Rig rig;
    [[maybe_unused]] auto& backend = rig.backend;
    [[maybe_unused]] auto& server = rig.server;
    [[maybe_unused]] auto& recorder = rig.recorder;
    [[maybe_unused]] auto& client = rig.client;
    std::vector<long> ids;
    for (int n = 0; n < 5; ++n)
        ids.push_back(queue(client, "Put", n));
    for (size_t i = 1; i < ids.size(); ++i)
        EXPECT_GT(ids[i], ids[i - 1]);
    EXPECT_EQ(client.GetQueuedRequestCount("Store", "Put"), 5);
    EXPECT_EQ(client.GetQueuedRequestCount("Store", "Other"), 0);
    EXPECT_EQ(client.GetQueuedRequestCount("Stor", "Put"), 0);

    client.Start();
    ASSERT_TRUE(eventually([&] { return recorder.size() == 5; }));
    const auto calls = backend.snapshot();
    ASSERT_EQ(calls.size(), 5u);
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(calls[n].n, n);
        EXPECT_EQ(calls[n].requestId, ids[n]) << "the request-id parameter carries the stored id";
        EXPECT_EQ(calls[n].retryCounter, -1) << "no retry counter on a first send";
        EXPECT_EQ(calls[n].request.command, 101);
        const auto answers = recorder.answers();
        EXPECT_EQ(answers[n].id, ids[n]);
        EXPECT_EQ(answers[n].code, 0);
        EXPECT_EQ(answers[n].method, "Put");
        EXPECT_EQ(answers[n].ret, n);
    }
    ASSERT_TRUE(eventually([&] { return queuedRows() == 0; }));
}

TEST_F(ClientQueueTest, AHandlersRetryDelayHoldsTheHeadAndTheRetryCounterGrows) {
    Rig rig;
    [[maybe_unused]] auto& backend = rig.backend;
    [[maybe_unused]] auto& server = rig.server;
    [[maybe_unused]] auto& recorder = rig.recorder;
    [[maybe_unused]] auto& client = rig.client;
    {
        std::lock_guard<std::mutex> lock(backend.mutex);
        backend.flakyFailures = 2;
    }
    recorder.retry(2, 1);
    queue(client, "Flaky", 1);
    client.Start();
    ASSERT_TRUE(eventually([&] { return recorder.size() == 1; }));
    queue(client, "Put", 2);  // queued during the retry wait: it wakes the thread but must not overtake
    ASSERT_TRUE(eventually([&] { return recorder.size() == 4; }));
    const auto calls = backend.snapshot();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].method, "Flaky");
    EXPECT_EQ(calls[1].method, "Flaky");
    EXPECT_EQ(calls[2].method, "Flaky");
    EXPECT_EQ(calls[3].method, "Put");
    EXPECT_EQ(calls[0].retryCounter, -1);
    EXPECT_EQ(calls[1].retryCounter, 1);
    EXPECT_EQ(calls[2].retryCounter, 2);
    EXPECT_GE(calls[1].at - calls[0].at, 900ms);
    EXPECT_GE(calls[2].at - calls[1].at, 900ms);
    const auto answers = recorder.answers();
    EXPECT_EQ(answers[0].code, 4000);
    EXPECT_EQ(answers[1].code, 4000);
    EXPECT_EQ(answers[2].code, 0);
    EXPECT_NE(logText().find("ClientQueue - going to retry request in 1 seconds."), std::string::npos);
}

TEST_F(ClientQueueTest, WithoutAHandlerOrWithAThrowingOneTheRequestIsDeleted) {
    Backend backend;
    backend.flakyFailures = 1;
    MsgServer server([&](const RmiRequest& r) { return backend(r); });
    Recorder thrower("Thrower");
    thrower.throwing(true);
    thrower.retry(5, 0);  // the retry it asks for is lost with the exception
    RecordingClient client(server.port());
    client.RegisterAsyncResponse(&thrower);
    queue(client, "Put", 1, "Missing");
    queue(client, "Flaky", 2, "Thrower");
    client.Start();
    ASSERT_TRUE(eventually([&] { return thrower.size() == 1; }));
    ASSERT_TRUE(eventually([&] { return queuedRows() == 0; }));
    EXPECT_EQ(backend.snapshot().size(), 2u) << "each went out once";
    const std::string log = logText();
    EXPECT_NE(log.find("Caught unhandled exception in response callback"), std::string::npos);
    EXPECT_NE(log.find("Object Name: 'Missing'"), std::string::npos);
}

TEST_F(ClientQueueTest, ARetryableFailureBacksOffAndTheRequestGoesOutAgain) {
    Rig rig;
    [[maybe_unused]] auto& backend = rig.backend;
    [[maybe_unused]] auto& server = rig.server;
    [[maybe_unused]] auto& recorder = rig.recorder;
    [[maybe_unused]] auto& client = rig.client;
    client.Start();
    ASSERT_TRUE(eventually([&] { return polling(server); }));
    server.scriptFault(MsgFault{MsgFault::DropRequest});
    server.scriptFault(MsgFault{MsgFault::DropRequest});
    queue(client, "Put", 3);
    ASSERT_TRUE(eventually([&] { return recorder.size() == 1; }));
    EXPECT_EQ(recorder.answers()[0].code, 0) << "the handler sees only the final outcome";
    EXPECT_EQ(recorder.answers()[0].ret, 3);
    const std::string log = logText();
    EXPECT_NE(log.find("WaitForQueuedRequest will honor RetryRequestDelay of 1 seconds"), std::string::npos);
    EXPECT_NE(log.find("WaitForQueuedRequest will honor RetryRequestDelay of 2 seconds"), std::string::npos);
}

// An answer lost on the way after the server's side ran: the device sends the request again (with its retry
// counter) and, with the repeat filter of msgserver and the demo back end, gets the first answer without a second
// run.
TEST_F(ClientQueueTest, ARequestWhoseAnswerWasLostRunsOnceOnTheServerWithTheRepeatFilter) {
    Rig rig;
    rig.server.setRepeatFilter(true);
    rig.client.Start();
    ASSERT_TRUE(eventually([&] { return polling(rig.server); }));
    rig.server.scriptFault(MsgFault{MsgFault::CloseAtByte, 10});
    rig.server.scriptFault(MsgFault{MsgFault::CloseAtByte, 10});
    queue(rig.client, "Put", 3);
    ASSERT_TRUE(eventually([&] { return rig.recorder.size() == 1; }));
    EXPECT_EQ(rig.recorder.answers()[0].code, 0);
    EXPECT_EQ(rig.recorder.answers()[0].ret, 3) << "the kept answer";
    const auto calls = rig.backend.snapshot();
    ASSERT_EQ(calls.size(), 1u) << "the server's side ran once";
    EXPECT_EQ(rig.server.repeatsDropped(), 2);
    int sendings = 0;
    for (const auto& call : rig.server.calls())
        sendings += call.methodName == "Put" ? 1 : 0;
    EXPECT_EQ(sendings, 3) << "the device sent it three times";
}

TEST_F(ClientQueueTest, ABoundedLoadIsDeliveredWithoutLossOrDuplicates) {
    Rig rig;
    [[maybe_unused]] auto& backend = rig.backend;
    [[maybe_unused]] auto& server = rig.server;
    [[maybe_unused]] auto& recorder = rig.recorder;
    [[maybe_unused]] auto& client = rig.client;
    client.Start();
    constexpr int kRequests = 200;
    // Queued from two threads while the queue sends.
    std::thread other([&] {
        for (int n = kRequests / 2; n < kRequests; ++n)
            queue(client, "Put", n);
    });
    for (int n = 0; n < kRequests / 2; ++n)
        queue(client, "Put", n);
    other.join();
    ASSERT_TRUE(eventually([&] { return recorder.size() == kRequests; }, 120s));
    std::set<int64_t> values;
    std::set<I32> ids;
    for (const auto& call : backend.snapshot())
        values.insert(call.n);
    for (const auto& a : recorder.answers()) {
        EXPECT_EQ(a.code, 0);
        ids.insert(a.id);
    }
    EXPECT_EQ(backend.snapshot().size(), static_cast<size_t>(kRequests));
    EXPECT_EQ(values.size(), static_cast<size_t>(kRequests));
    EXPECT_EQ(ids.size(), static_cast<size_t>(kRequests));
    const auto calls = backend.snapshot();
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_GT(calls[i].requestId, calls[i - 1].requestId) << "oldest first";
}

TEST_F(ClientQueueTest, QueuedRequestsSurviveAKilledProcessAndGoOutInOrderFork) {
    // The child must start from a process that only this test has used: threads and locks that earlier tests
    // left in a shared process do not survive the fork.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() > 1)
        GTEST_SKIP() << "runs in a process of its own";
    constexpr int kRequests = 30;
    int portPipe[2];
    ASSERT_EQ(pipe(portPipe), 0);
    ResetMessageStoreStateForTesting();  // the child opens the store itself
    // Forked before the server starts its threads, so the child starts from this thread alone (a lock that a
    // server thread held at the fork would stay taken in the child); it learns the port through the pipe.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(portPipe[1]);
        Recorder recorder;
        queueInChild(portPipe[0], recorder, kRequests);  // killed by the parent
    }
    close(portPipe[0]);
    ChildGuard guard{child};
    Backend backend;
    MsgServer server([&](const RmiRequest& r) {
        std::this_thread::sleep_for(20ms);  // slow enough that the child dies in the middle of the queue
        return backend(r);
    });
    const uint16_t port = server.port();
    ASSERT_EQ(write(portPipe[1], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    close(portPipe[1]);
    ASSERT_TRUE(eventually([&] { return backend.snapshot().size() >= 5; }));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    guard.pid = -1;
    const size_t before = backend.snapshot().size();
    ASSERT_LT(before, static_cast<size_t>(kRequests));

    ResetMessageStoreStateForTesting();
    Recorder recorder;
    RecordingClient client(server.port());
    client.RegisterAsyncResponse(&recorder);
    client.Start();
    ASSERT_TRUE(eventually([&] { return queuedRows() == 0; }, 60s));
    client.Stop();
    // Every request reached the server in order; only the one in flight at the kill may have gone twice.
    const auto calls = backend.snapshot();
    std::vector<int64_t> firsts;
    std::set<int64_t> seen;
    for (const auto& c : calls)
        if (seen.insert(c.n).second)
            firsts.push_back(c.n);
    ASSERT_EQ(firsts.size(), static_cast<size_t>(kRequests));
    for (int n = 0; n < kRequests; ++n)
        EXPECT_EQ(firsts[n], n);
    EXPECT_LE(calls.size(), static_cast<size_t>(kRequests) + 1);
    // The restarted client got an answer for every call after the restart; a call whose handler was still running
    // at the kill reached the backend after `before` was counted, and its answer went to the dead process.
    EXPECT_LE(recorder.size() + before, calls.size());
    EXPECT_GE(recorder.size() + before + 1, calls.size());
}

// The device calls the response handler of a queued request and only then deletes its row, so a device killed in
// between sends the request again when it starts: the server msgserver runs (and the demo back end with it) answers
// the repeat as before and runs its side once.
TEST_F(ClientQueueTest, ARequestSentAgainAfterAKillReachesTheServersSideOnceFork) {
    if (::testing::UnitTest::GetInstance()->test_to_run_count() > 1)
        GTEST_SKIP() << "runs in a process of its own";
    constexpr int kRequests = 5;
    constexpr int kKilledAt = 2;  // the child dies in the response handler of this request
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("queue-repeat-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "accounts") << "user - ACT-1\n";
    int portPipe[2];
    ASSERT_EQ(pipe(portPipe), 0);
    ResetMessageStoreStateForTesting();  // the child opens the store itself
    // Forked before the server starts its threads (see QueuedRequestsSurviveAKilledProcessAndGoOutInOrderFork).
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(portPipe[1]);
        struct KilledInTheHandler final : qd::CqdcaAsyncResponse {
            KilledInTheHandler() : CqdcaAsyncResponse("Recorder") {}
            // The requests are answered in order: the answer of request kKilledAt comes after kKilledAt others.
            void Response(I32, CqdError*, const TCHAR*, qd::CqdParamList*) override {
                if (answers++ == kKilledAt)
                    raise(SIGKILL);
            }
            int answers = 0;
        } handler;
        queueInChild(portPipe[0], handler, kRequests);
    }
    close(portPipe[0]);
    ChildGuard guard{child};
    std::mutex mutex;
    std::vector<std::string> out;
    msgserver::HandOptions options;
    options.accountsFile = (folder / "accounts").string();
    std::string why;
    auto hand = msgserver::HandServer::start(
        options,
        [&](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex);
            out.push_back(line);
        },
        [](const std::string&) {}, &why);
    ASSERT_TRUE(hand) << why;
    const uint16_t port = hand->port();
    ASSERT_EQ(write(portPipe[1], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    close(portPipe[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);  // within the test's limit: the handler kills it
    guard.pid = -1;
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended otherwise: " << status;
    ASSERT_GT(queuedRows(), 0) << "the request whose handler ran is still stored";

    ResetMessageStoreStateForTesting();
    Recorder recorder;
    RecordingClient client(port);
    client.RegisterAsyncResponse(&recorder);
    client.Start();
    ASSERT_TRUE(eventually([&] { return queuedRows() == 0; }, 60s));
    client.Stop();
    const auto lines = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return out;
    }();
    int handled = 0;
    int repeats = 0;
    for (const auto& line : lines) {
        handled += line.rfind("call Store.Put from device ", 0) == 0 ? 1 : 0;
        repeats += line.find("(Store.Put)") != std::string::npos && line.find("came again") != std::string::npos;
    }
    EXPECT_EQ(handled, kRequests) << "each request ran once on the server's side";
    EXPECT_EQ(repeats, 1);
    // The restarted device got an answer for the repeat too: its own handler ran again (handlers of the device must
    // take that), and for the requests after it.
    EXPECT_EQ(recorder.size(), static_cast<size_t>(kRequests - kKilledAt));
    hand.reset();
    std::filesystem::remove_all(folder);
}

TEST_F(ClientQueueTest, DeviceToServerStreamsGoAheadInFragmentsThroughTheQueue) {
    Rig rig;
    [[maybe_unused]] auto& backend = rig.backend;
    [[maybe_unused]] auto& server = rig.server;
    [[maybe_unused]] auto& recorder = rig.recorder;
    [[maybe_unused]] auto& client = rig.client;
    qd::CqdConnection connection("127.0.0.1", server.port(), "0", nullptr, "", "user", "", false, false, false);
    struct Case {
        size_t size;
        std::vector<uint32_t> sequence;
    };
    const Case cases[] = {{131071, {}}, {131072, {1}}, {300000, {1, 2, 3}}};
    for (const Case& c : cases) {
        qd::CqdObject call(&connection);
        CqdBinary source(std::make_unique<PatternSource>(c.size));
        ASSERT_NE(call.AddParam("blob", 25, false, &source), nullptr);
        qd::CqdRequestOptions options;
        options.setCommand(QD_CMD_ASYNC_CALL);
        options.setAsyncObjectName("Recorder");
        GetLastErr()->Clear();
        call.ExecuteLimited(&options, "Store", "Upload");
        ASSERT_EQ(GetLastErr()->ErrorCode(), 0) << c.size;
        EXPECT_NE(options.getRequestHandle(), 0);
    }
    EXPECT_EQ(client.GetQueuedRequestCount("QDInternalQD", "SaveD2sData"), 4);
    EXPECT_EQ(client.GetQueuedRequestCount("Store", "Upload"), 3);
    client.Start();
    ASSERT_TRUE(eventually([&] { return recorder.size() == 7; }, 60s));
    std::vector<RmiRequest> uploads;
    for (const auto& call : server.calls())
        if (call.methodName == "Upload")
            uploads.push_back(call);
    ASSERT_EQ(uploads.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].size);
        const RmiParam& blob = uploads[i].params.at(0);
        if (cases[i].sequence.empty()) {
            EXPECT_EQ(blob.dataType, 6);
            EXPECT_EQ(blob.bytes.size(), cases[i].size);
            EXPECT_TRUE(isPattern(blob.bytes));
            continue;
        }
        ASSERT_EQ(blob.dataType, 26);
        const size_t caret = blob.text.find('^');
        ASSERT_NE(caret, std::string::npos);
        EXPECT_EQ(blob.text.substr(caret + 1), std::to_string(cases[i].size));
        const std::string guid = blob.text.substr(0, caret);
        EXPECT_EQ(guid.size(), 32u);
        EXPECT_EQ(server.fragmentSequence(guid), cases[i].sequence);
        const auto content = server.fragmentContent(guid);
        EXPECT_EQ(content.size(), cases[i].size);
        EXPECT_TRUE(isPattern(content));
    }
}

TEST_F(ClientQueueTest, AnAsynchronousCallWithoutAClientFails) {
    MsgServer server([](const RmiRequest&) { return RmiResponse{}; });
    { RecordingClient gone(server.port()); }
    EXPECT_EQ(RecordingClient::DefaultClient(), nullptr);
    qd::CqdConnection connection("127.0.0.1", server.port(), "0", nullptr, "", "user", "", false, false, false);
    qd::CqdObject call(&connection);
    qd::CqdRequestOptions options;
    options.setCommand(QD_CMD_ASYNC_CALL);
    call.ExecuteLimited(&options, "Store", "Put");
    EXPECT_EQ(GetLastErr()->ErrorCode(), qd::kRmiErrNoQdcaClient);
    EXPECT_TRUE(server.calls().empty());
}

TEST(AsyncResponseTest, RetryDelayIsCappedAndStartsAtZero) {
    Recorder r;
    EXPECT_EQ(r.getRetryRequestDelay(), 0);
    r.setRetryRequestDelay(86400);
    EXPECT_EQ(r.getRetryRequestDelay(), 3600);
    r.setRetryRequestDelay(-5);
    EXPECT_EQ(r.getRetryRequestDelay(), -5);
}
