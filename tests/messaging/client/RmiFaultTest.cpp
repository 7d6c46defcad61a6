// Remote calls against the loopback server's scripted faults (broken answers, TM statuses, a wrong key, slow
// answers), the carrier's time-out, the server's wipe order, the placement of server-queue answers and the
// process-wide limit of concurrent calls.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "RmiFixture.h"
#include "messaging/client/transport/HttpComm.h"
#include "messaging/client/transport/HttpCommMgr.h"
#include "messaging/pim/store/ClientQueueTable.h"
#include "platform/process/ProcessExit.h"

using namespace std::chrono_literals;

namespace {

// Unless a fault is scripted, the servers here answer a call with one return value. A fault
// strikes the next request and is then used up, so it is scripted after connecting when a call is
// to meet it, and before when the key exchange is. The tests then read the last error and, where
// it matters, what became of the connection, the stored key or the message store. Time-out and
// call limit are process-wide settings, put back to 0 before the checks.
testsupport::RmiResponse answerWithReturn(const testsupport::RmiRequest&) {
    testsupport::RmiResponse r;
    r.params.push_back(testsupport::rmiInt32("ret", 1, 2));
    return r;
}

// Thrown by the exit handler, so that an order to end the process unwinds to the test instead of
// ending it.
struct ExitCalled {
    int status;
};

}  // namespace

TEST_F(RmiTest, ScriptedFaultsGiveTheirErrorCodes) {
    struct Case {
        const char* what;
        testsupport::MsgFault fault;
        UI16 clientTimeout;
        I32 expected;
    };
    // Only the last row sets a client time-out; the others leave it at 0, so their codes come from
    // the fault itself. The TM rows 5 and 18 take their code from MapTLStatusToError, while 22 has
    // a code of its own because it also drops the stored key.
    const Case cases[] = {
        {"authentication failed (TM type 5)", testsupport::MsgFault{testsupport::MsgFault::TmStatus, 0, 5}, 0, MapTLStatusToError(5)},
        {"error packet (TM type 18)", testsupport::MsgFault{testsupport::MsgFault::TmStatus, 0, 18, 0}, 0, MapTLStatusToError(18)},
        {"old public key (TM type 22)", testsupport::MsgFault{testsupport::MsgFault::TmStatus, 0, 22}, 0, qd::kRmiErrOldKey},
        {"connection broken after 10 answer bytes", testsupport::MsgFault{testsupport::MsgFault::CloseAtByte, 10}, 0, 516},
        {"connection broken before any answer", testsupport::MsgFault{testsupport::MsgFault::DropRequest}, 0, 516},
        {"an answer slower than the client waits", testsupport::MsgFault{testsupport::MsgFault::SlowAnswer, 0, 0, 0, 3000}, 3,
         qd::kRmiErrTimedOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A server for each row keeps a fault of one row from reaching the next.
        testsupport::MsgServer server(&answerWithReturn);
        auto conn = connect(server);
        server.scriptFault(c.fault);
        qd::CqdObject call(conn.get());
        qd::CqdRequestOptions options;
        options.setClientTimeout(c.clientTimeout);
        GetLastErr()->Clear();
        call.ExecuteLimited(&options, "Store", "Put");
        EXPECT_EQ(GetLastErr()->ErrorCode(), c.expected);
        if (c.expected == qd::kRmiErrOldKey) {
            EXPECT_EQ(stored(PROP_SERVER_PUBLIC_KEY), "") << "the old key is dropped";
        }
        // The next call on a fresh connection works.
        auto again = connect(server);
        // This uses the same server as the failed call, which shows that the fault struck once and
        // left nothing behind on either side.
        qd::CqdObject next(again.get());
        GetLastErr()->Clear();
        next.ExecuteLimited(nullptr, "Store", "Put");
        EXPECT_EQ(GetLastErr()->ErrorCode(), 0);
    }
}

TEST_F(RmiTest, AKeyExchangeWithAnotherServerKeyIsRefused) {
    testsupport::MsgServer server(&answerWithReturn);
    auto first = connect(server);  // pins the server's key
    first->Disconnect();
    ASSERT_EQ(SetServerPublicKeyProperty("", nullptr), 0);  // the next connect fetches the key again
    // Emptying the stored key did not undo the pin, so the key offered now is still checked
    // against the first one. Scripted before Connect, since the exchange happens there.
    server.scriptFault(testsupport::MsgFault{testsupport::MsgFault::WrongKey});
    qd::CqdConnection conn("127.0.0.1", server.port(), "0", "name", "", "user", "pw", false, false, false);
    EXPECT_EQ(conn.Connect(), kConnErrKeyVerification);
    EXPECT_FALSE(conn.IsConnected());
}

TEST_F(RmiTest, AnAnswerThatMakesNoProgressTimesOutWith530) {
    HttpCommMgr::setRequestTimeoutForTesting(1);
    testsupport::MsgServer server(&answerWithReturn);
    auto conn = connect(server);
    server.scriptFault(testsupport::MsgFault{testsupport::MsgFault::SlowAnswer, 0, 0, 0, 4000});
    qd::CqdObject call(conn.get());
    GetLastErr()->Clear();
    // No request options are passed, so it is the carrier's own limit that ends the wait, with 530
    // and not with the client time-out's kRmiErrTimedOut.
    call.ExecuteLimited(nullptr, "Store", "Put");
    HttpCommMgr::setRequestTimeoutForTesting(0);
    EXPECT_EQ(GetLastErr()->ErrorCode(), 530);
    EXPECT_FALSE(conn->IsConnected());
}

TEST_F(RmiTest, AnEncryptedWipeOrderWipesTheStoreAndEndsTheProcess) {
    // One queued request, so that finding none at the end proves the wipe.
    QDCARequestItem item;
    std::string name = "Store";
    item.pcObjectName = name.data();
    item.pcMethodName = name.data();
    item.pcResponse = name.data();
    ETINT32 id = 0;
    ASSERT_EQ(InsertQDCARequest(&item, &id), 0);
    testsupport::MsgServer server(&answerWithReturn);
    auto conn = connect(server);
    // The same TM type 18 as the plain error packet above; the last field, 43 here and 0 there,
    // makes it the wipe order.
    server.scriptFault(testsupport::MsgFault{testsupport::MsgFault::TmStatus, 0, 18, 43});
    qd::CqdObject call(conn.get());
    platform::ScopedProcessExitHandler onExit([](int status) { throw ExitCalled{status}; });
    bool exited = false;
    try {
        call.ExecuteLimited(nullptr, "Store", "Put");
    } catch (const ExitCalled& e) {
        exited = true;
        EXPECT_EQ(e.status, 0);
    }
    // Without this flag the test would also pass if the call returned normally and the handler
    // never ran.
    EXPECT_TRUE(exited);
    EXPECT_EQ(GetLastErr()->ErrorCode(), 583);
    ResetMessageStoreStateForTesting();
    QDCARequestItem* left = nullptr;
    EXPECT_EQ(ReadNextQDCARequest(&left), -3) << "the store was wiped";
}

TEST_F(RmiTest, AServerQueueAnswerIsReadOneRequestAtATime) {
    testsupport::MsgServer server(&answerWithReturn);
    const int64_t first = server.queueServerRequest({"Calc", "add", {testsupport::rmiInt32("a", 1, 1)}});
    const int64_t second = server.queueServerRequest({"Files", "put", {}});
    auto conn = connect(server);
    qd::CqdObject poll(conn.get());
    qd::CqdRequestOptions options;
    options.setCommand(QD_CMD_SERVER_QUEUE_POLL);
    GetLastErr()->Clear();
    poll.ExecuteLimited(&options, "", "");
    ASSERT_EQ(GetLastErr()->ErrorCode(), 0);
    // A reference to the object's own list: the parse below refills it, so values of the first
    // request must be read before that.
    qd::CqdParamList& list = *poll.GetParamList();
    EXPECT_EQ(text(list.getObjectNameParam()), "Calc");
    EXPECT_EQ(text(list.getMethodNameParam()), "add");
    ASSERT_NE(list.getRequestIDParam(), nullptr);
    EXPECT_EQ(list.getRequestIDParam()->GetLong(), first);
    // Object name, method name and request id take three places and "a" the fourth; the second
    // request has no parameters and gives 3.
    EXPECT_EQ(list.GetParamCount(), 4u);
    EXPECT_TRUE(poll.HasMoreResponseParams());
    I32 type = 0;
    // Takes the second request from the answer already received, without a new call to the server.
    poll.ParseStreamedResponse(&options, &type);
    ASSERT_EQ(GetLastErr()->ErrorCode(), 0);
    EXPECT_EQ(type, qd::kResponseServerRequests);
    EXPECT_EQ(text(list.getObjectNameParam()), "Files");
    EXPECT_EQ(list.getRequestIDParam()->GetLong(), second);
    EXPECT_EQ(list.GetParamCount(), 3u);
    EXPECT_FALSE(poll.HasMoreResponseParams());
}

TEST_F(RmiTest, ALimitOfOneRunsConcurrentCallsOneAfterTheOther) {
    std::atomic<int> active{0};
    std::atomic<int> most{0};
    testsupport::MsgServer server([&](const testsupport::RmiRequest& r) {
        const int now = ++active;
        int seen = most.load();
        // Raises the maximum without a lock: a failed exchange reloads seen, and the loop ends
        // once the stored value is at least now. With now = 2 and most = 1 it stores 2.
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        // Keeps a call in the handler long enough for the other to overlap with it if nothing held
        // that one back.
        std::this_thread::sleep_for(300ms);
        --active;
        return answerWithReturn(r);
    });
    mclExecLimitSetForTesting(1);
    auto callOnce = [&] {
        // Each thread has its own connection, so only the process-wide limit can keep the calls
        // apart.
        qd::CqdConnection conn("127.0.0.1", server.port(), "0", "name", "", "user", "pw", false, false, false);
        ASSERT_EQ(conn.Connect(), 0);
        qd::CqdObject call(&conn);
        call.ExecuteLimited(nullptr, "Store", "Put");
        EXPECT_EQ(GetLastErr()->ErrorCode(), 0);
        FreeLastErr();
    };
    std::thread a(callOnce);
    std::thread b(callOnce);
    a.join();
    b.join();
    mclExecLimitSetForTesting(0);
    EXPECT_EQ(most.load(), 1);
    // Both calls did arrive, so a maximum of 1 cannot come from one of them being lost.
    EXPECT_EQ(server.calls().size(), 2u);
}
