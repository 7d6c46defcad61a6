// Remote calls against the loopback messaging server: the request header, answers of type 101 and 108, the
// client time-out, cancelling, and device-to-server stream parameters inside a synchronous call.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "RmiFixture.h"

using testsupport::RmiRequest;
using testsupport::RmiResponse;

// Apart from the last test, which needs no server, the tests run calls through a CqdObject against
// a loopback server and compare two views of them: the last error on the client and the requests
// the server recorded. The last error is cleared before the calls whose code is checked, so that
// the code read belongs to them. Where timing matters, RmiGate holds the server's handler, and
// with it the answer, while the client gives up or is cancelled.
TEST_F(RmiTest, RequestHeaderBytes) {
    // The bytes all differ, counting up from 0xA0, so a handle sent back shifted or cut short
    // would not compare equal.
    std::vector<uint8_t> handle(qd::kObjectHandleBytes);
    for (size_t i = 0; i < handle.size(); ++i)
        handle[i] = static_cast<uint8_t>(0xA0 + i);
    testsupport::MsgServer server([&](const RmiRequest&) {
        RmiResponse r;
        r.handle = handle;  // every answer hands the object its handle
        return r;
    });
    auto conn = connect(server);
    qd::CqdObject object(conn.get());
    const std::string method255(255, 'm');
    // In flags, 1 stands for a handle and 2 for a cookie. The header length is 18 fixed bytes plus
    // both names plus 16 for a handle and 4 for a cookie: "Obj" and "Ping" with both give 18 + 3 +
    // 4 + 16 + 4 = 45.
    struct Case {
        const char* what;
        std::string method;
        UI32 cookie;
        I32 expected;
        uint8_t flags;
        uint16_t headerLength;
    };
    // The order of the rows matters, since one object runs them all: the first answer gives it the
    // handle, so the later rows that are sent carry flag 1. A cookie of 0 means none goes out,
    // which is why the flag 2 of the third row is gone in the fourth.
    const Case cases[] = {
        {"first call: no handle yet", "Ping", 0, 0, 0, 18 + 3 + 4},
        {"the handle goes back", "Ping", 0, 0, 1, 18 + 3 + 4 + 16},
        {"handle and cookie", "Ping", 0x01020304, 0, 3, 18 + 3 + 4 + 16 + 4},
        {"255-byte method name", method255, 0, 0, 1, 18 + 3 + 255 + 16},
        {"256-byte method name", std::string(256, 'm'), 0, qd::kRmiErrMethodTooLong, 0, 0},
    };
    // Counts only the calls that reached the server; the refused row leaves it as it was.
    size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A row does not rely on the one before it having left the connection open.
        if (!conn->IsConnected()) {
            ASSERT_EQ(conn->Connect(), 0);
        }
        GetLastErr()->Clear();
        object.SetStreamCookie(c.cookie);
        object.Execute(nullptr, "Obj", c.method.c_str());
        EXPECT_EQ(GetLastErr()->ErrorCode(), c.expected);
        if (c.expected != 0) {
            EXPECT_EQ(server.calls().size(), sent);  // refused before anything was built
            continue;
        }
        const auto calls = server.calls();
        ASSERT_EQ(calls.size(), ++sent);
        const RmiRequest& r = calls.back();
        EXPECT_EQ(r.kind, 12);
        EXPECT_EQ(r.flags, c.flags);
        EXPECT_EQ(r.headerLength, c.headerLength);
        EXPECT_EQ(r.command, 101);
        EXPECT_EQ(r.marker, 0xFFFF);
        EXPECT_EQ(r.codePage, 65001);
        EXPECT_EQ(r.paramCount, 0);
        EXPECT_EQ(r.objectName, "Obj");
        EXPECT_EQ(r.methodName, c.method);
        EXPECT_EQ(r.handle.has_value(), (c.flags & 1) != 0);
        if (r.handle) {
            EXPECT_EQ(*r.handle, handle);
        }
        EXPECT_EQ(r.cookie.has_value(), (c.flags & 2) != 0);
        if (r.cookie) {
            EXPECT_EQ(*r.cookie, c.cookie);
        }
        EXPECT_TRUE(object.HasObjectHandle());
    }
    EXPECT_EQ(server.failures(), std::vector<std::string>{});
}

TEST_F(RmiTest, ResultAnswerFillsOutputsByNameAndErrorAnswerFillsTheLastError) {
    testsupport::MsgServer server([](const RmiRequest& r) {
        if (r.methodName == "Fail")
            return testsupport::rmiErrorAnswer(4711, -9, "server message", "server detail", "server.cpp");
        RmiResponse ok;
        // Inputs are read by position, in the order of the AddParam calls: A is 0 and S is 1. The
        // answer goes the other way by name, so its order need not match the caller's.
        const int32_t a = static_cast<int32_t>(r.params.at(0).integer);
        ok.params = {testsupport::rmiText("Echoed", r.params.at(1).text), testsupport::rmiInt32("Twice", 2 * a),
                     testsupport::rmiInt32("Result", a + 1, 2)};
        if (r.methodName == "Extra")
            ok.params.push_back(testsupport::rmiInt32("Undeclared", 1));
        return ok;
    });
    auto conn = connect(server);
    qd::CqdObject object(conn.get());
    // With 20 the handler answers Twice = 40 and Result = 21. Result was never declared, yet it
    // raises no error as Undeclared does below: its third argument, 2, makes it the return value.
    const I32 a = 20;
    object.AddParam("A", 3, false, &a);
    object.AddParam("S", 0, false, "text in");
    object.AddParam("Echoed", 0, true, nullptr);
    object.AddParam("Twice", 3, true, nullptr);
    GetLastErr()->Clear();
    object.Execute(nullptr, "Calc", "Run");
    ASSERT_EQ(GetLastErr()->ErrorCode(), 0);
    EXPECT_EQ(text(object.GetParam("Echoed")), "text in");
    EXPECT_EQ(object.GetParam("Twice")->GetInt64(), 40);
    ASSERT_NE(object.GetReturnParam(), nullptr);
    EXPECT_EQ(object.GetReturnParam()->GetInt64(), 21);
    const auto calls = server.calls();
    ASSERT_EQ(calls.size(), 1u);
    // Declared outputs travel in the request too, so two inputs and two outputs make four.
    ASSERT_EQ(calls[0].params.size(), 4u);
    EXPECT_EQ(calls[0].paramCount, 4);
    EXPECT_EQ(calls[0].params[0].passType, 1);
    EXPECT_EQ(calls[0].params[2].passType, 0);
    EXPECT_EQ(calls[0].params[2].dataType, 12);  // an output without a value goes empty

    // An output the caller did not declare.
    ASSERT_EQ(conn->Connect(), 0);
    GetLastErr()->Clear();
    object.Execute(nullptr, "Calc", "Extra");
    EXPECT_EQ(GetLastErr()->ErrorCode(), qd::kErrParamNotFound);

    // Connecting again keeps this call independent of the state in which the failed one left the
    // connection.
    ASSERT_EQ(conn->Connect(), 0);
    GetLastErr()->Clear();
    object.Execute(nullptr, "Calc", "Fail");
    CqdErr* err = GetLastErr();
    EXPECT_EQ(err->ErrorCode(), 4711);
    EXPECT_EQ(err->NativeErrorCode(), -9);
    EXPECT_STREQ(err->Message(), "server message");
    EXPECT_STREQ(err->Detail(), "server detail");
    // Searched for and not compared whole, so the source may hold more than the server's text.
    EXPECT_NE(std::string(err->Source()).find("server.cpp"), std::string::npos);
    EXPECT_NE(object.GetParam("EC"), nullptr);  // the list now holds the error fields
}

namespace {

// Holds each answer until released, and tells when a request has arrived.
class RmiGate {
  public:
    // Runs on the server's side. Waiting gives up the mutex, so waitArrived and release can get in
    // meanwhile. After 20 seconds it returns even if nobody released it, so a test that goes wrong
    // ends instead of hanging.
    void arrived() {
        std::unique_lock<std::mutex> lock(mutex_);
        arrived_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(20), [this] { return released_; });
    }
    // The flag is tested before waiting, so an arrival that came first is not missed. It also
    // returns after 20 seconds without an arrival and does not say which of the two happened.
    void waitArrived() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(20), [this] { return arrived_; });
    }
    // Both waits share one condition variable, so all waiters are woken and each tests its own
    // flag. A release that comes before the arrival counts as well: the handler then passes
    // straight through.
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // Neither flag goes back to false, so a gate holds back one request only; a test that repeats
    // needs a new gate each time.
    bool arrived_ = false;
    bool released_ = false;
};

}  // namespace

TEST_F(RmiTest, ClientTimeOutAndCancel) {
    // Declared before the server so that it is destroyed after it: the handler uses the gate by
    // reference.
    RmiGate gate;
    testsupport::MsgServer server([&](const RmiRequest&) {
        gate.arrived();
        return RmiResponse{};
    });
    auto conn = connect(server);
    qd::CqdObject object(conn.get());
    qd::CqdRequestOptions options;
    options.setClientTimeout(3);  // given up once a second has passed
    GetLastErr()->Clear();
    object.Execute(&options, "Slow", "Run");
    EXPECT_EQ(GetLastErr()->ErrorCode(), qd::kRmiErrTimedOut);
    EXPECT_NE(std::string(GetLastErr()->Detail()).find("timeout value set as 3 seconds"), std::string::npos);
    // Without this the handler would sit in the gate until its 20 seconds ran out.
    gate.release();
}

// A cancel ends the call it falls on and only that call, whichever phase it reaches: the call reports 6600 with the
// cancel used up, and the next call on the connection is answered, or fails as disconnected (never as cancelled,
// and never after the server ran it); after a reconnect the one after is answered.
TEST_F(RmiTest, ACancelAtAnyPhaseEndsOnlyItsOwnCall) {
    enum class Phase { BeforeTheSend, AfterTheBodyIsWritten, WhileWaiting };
    const std::pair<const char*, Phase> phases[] = {
        {"before the send", Phase::BeforeTheSend},
        {"after the body is written (from the server's handler)", Phase::AfterTheBodyIsWritten},
        {"while waiting for the answer", Phase::WhileWaiting},
    };
    for (const auto& [what, phase] : phases) {
        SCOPED_TRACE(what);
        RmiGate gate;
        // The handler is built before the connection exists, so it gets the pointer through this
        // variable; it is atomic because the server's side reads it while the test thread sets it.
        std::atomic<qd::CqdConnection*> target{nullptr};
        // phase is copied under its own name because a structured binding cannot be captured by a
        // plain [&] before C++20.
        testsupport::MsgServer server([&, phase = phase](const RmiRequest& r) {
            // The handler runs once the server has read the request, so the client has written all
            // of it by then.
            if (r.methodName == "Run" && phase == Phase::AfterTheBodyIsWritten)
                target.load()->StopOutstandingRequest();
            else if (r.methodName == "Run" && phase == Phase::WhileWaiting)
                gate.arrived();
            return RmiResponse{};
        });
        auto conn = connect(server);
        target = conn.get();
        qd::CqdObject object(conn.get());
        GetLastErr()->Clear();
        object.Execute(nullptr, "Obj", "Warm");  // fetches the server version: the calls below send only themselves
        ASSERT_EQ(GetLastErr()->ErrorCode(), 0);

        std::thread canceller;
        // No call is running yet: the cancel is kept and the Run call below uses it up, so the
        // server never sees Run.
        if (phase == Phase::BeforeTheSend)
            conn->StopOutstandingRequest();
        else if (phase == Phase::WhileWaiting)
            canceller = std::thread([&] {
                // Waiting for the arrival makes sure that the cancel meets a client already
                // waiting for its answer, and not one still sending.
                gate.waitArrived();
                conn->StopOutstandingRequest();
            });
        GetLastErr()->Clear();
        object.Execute(nullptr, "Obj", "Run");
        // Copied at once, before the clean-up below can touch the last error.
        const I32 cancelled = GetLastErr()->ErrorCode();
        if (canceller.joinable())
            canceller.join();
        // Frees the handler held in the waiting phase; in the other two phases nobody is at the
        // gate and this has no effect.
        gate.release();
        EXPECT_EQ(cancelled, qd::kRmiErrCancelled);
        EXPECT_FALSE(conn->UserCancelled());
        if (phase == Phase::BeforeTheSend) {
            EXPECT_TRUE(server.callsOf("Run").empty());
        }

        GetLastErr()->Clear();
        object.Execute(nullptr, "Obj", "Next");
        const I32 next = GetLastErr()->ErrorCode();
        EXPECT_NE(next, qd::kRmiErrCancelled);
        // Either outcome is accepted, but report and server must agree: success means that Next
        // ran exactly once, failure that it did not run at all.
        if (next == 0) {
            EXPECT_EQ(server.callsOf("Next").size(), 1u);
        } else {
            EXPECT_TRUE(server.callsOf("Next").empty()) << "the server ran a call reported as failed: " << next;
            EXPECT_FALSE(conn->IsConnected());
            ASSERT_EQ(conn->Connect(), 0);
        }
        GetLastErr()->Clear();
        object.Execute(nullptr, "Obj", "Last");
        EXPECT_EQ(GetLastErr()->ErrorCode(), 0);
        EXPECT_EQ(server.callsOf("Last").size(), 1u);
        EXPECT_FALSE(conn->UserCancelled());
    }
}

TEST_F(RmiTest, StreamParametersArriveWholeInsideTheCall) {
    testsupport::MsgServer server([](const RmiRequest&) { return RmiResponse{}; });
    // 131071 and 131072 lie on either side of 128 KiB, and 300000 is two such blocks and 37856
    // bytes more; 0 is a stream that exists but holds nothing.
    for (size_t size : {size_t{0}, size_t{131071}, size_t{131072}, size_t{300000}}) {
        SCOPED_TRACE(size);
        auto conn = connect(server);
        qd::CqdObject object(conn.get());
        CqdBinary binary(std::make_unique<PatternSource>(size));
        object.AddParam("Blob", 25, false, &binary);
        // A parameter behind the stream shows that the server found the stream's exact end: one
        // byte too many or too few would spoil this value.
        const I32 after = 7;
        object.AddParam("After", 3, false, &after);
        GetLastErr()->Clear();
        object.Execute(nullptr, "Store", "Put");
        ASSERT_EQ(GetLastErr()->ErrorCode(), 0);
        // One server serves all the sizes, so the newest recorded call is the one of this round.
        const RmiRequest r = server.calls().back();
        ASSERT_EQ(r.params.size(), 2u);
        EXPECT_EQ(r.params[0].dataType, 25);
        EXPECT_EQ(r.params[0].bytes.size(), size);
        EXPECT_TRUE(isPattern(r.params[0].bytes));
        EXPECT_EQ(r.params[1].integer, 7);
    }
    EXPECT_EQ(server.failures(), std::vector<std::string>{});
}

// A server that hands out a cookie and a next request key with each answer: every later call on the connection
// continues the session (the server checks the cookie, the key, the sequence number and that no device keys or
// credentials come again), and the calls still reach the server as the device's. Without it every call is fresh.
TEST_F(RmiTest, CallsAfterAnAnswerWithACookieContinueTheSession) {
    for (const bool continuing : {true, false}) {
        SCOPED_TRACE(continuing ? "continuing" : "fresh");
        testsupport::MsgServer server([](const RmiRequest&) { return RmiResponse{}; });
        server.setContinuation(continuing);
        auto conn = connect(server);
        qd::CqdObject object(conn.get());
        for (int i = 0; i < 4; ++i) {
            GetLastErr()->Clear();
            object.Execute(nullptr, "Obj", "Ping");
            ASSERT_EQ(GetLastErr()->ErrorCode(), 0);
        }
        // Picked by name because the connection may send requests of its own, such as the fetch of
        // the server version.
        const auto pings = server.callsOf("Ping");
        ASSERT_EQ(pings.size(), 4u);
        for (const RmiRequest& ping : pings)
            EXPECT_EQ(ping.deviceId, testDeviceId());
        EXPECT_EQ(pings.back().continued, continuing);
        // The first of four pings has no earlier answer to build on, so three can continue. It
        // asks for at least three because other requests may continue too; without continuation
        // the count must stay below that.
        EXPECT_EQ(server.continuedRequests() >= 3, continuing) << server.continuedRequests();
        EXPECT_EQ(server.failures(), std::vector<std::string>{});
    }
}

TEST_F(RmiTest, AddParamTypes) {
    qd::CqdConnection conn;
    qd::CqdObject object(&conn);
    const I32 v = 1;
    GetLastErr()->Clear();
    // A null value turns the declared type 3 into 12, the type under which an output without a
    // value is sent.
    EXPECT_EQ(object.AddParam("N", 3, false, nullptr)->getDataType(), 12);
    EXPECT_EQ(GetLastErr()->ErrorCode(), 0);
    EXPECT_EQ(object.AddParam("Bad", 26, false, &v)->getDataType(), 26);
    EXPECT_EQ(GetLastErr()->ErrorCode(), qd::kErrUnknownDataType2);
    // A binary without a source differs from a stream of length 0: it is an error already when
    // added, before any call.
    CqdBinary empty;
    GetLastErr()->Clear();
    object.AddParam("S", 25, false, &empty);
    EXPECT_EQ(GetLastErr()->ErrorCode(), qd::kErrNullStream);
    // The two parameters that set an error were still added and keep their places in the list.
    EXPECT_EQ(object.GetParamCount(), 3u);

    GetLastErr()->Clear();
    // The constructor alone sets the error; no call is needed.
    qd::CqdObject unbound(nullptr);
    EXPECT_EQ(GetLastErr()->ErrorCode(), qd::kRmiErrNoConnection);
}
