#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "StoreFixture.h"
#include "messaging/pim/store/ClientQueueTable.h"

namespace {

// A request record over the test's own buffers (an insert only reads them).
struct Request {
    std::string object = "SyncServer";
    std::string method = "Notify";
    std::string response = "NotifyDone";
    std::vector<UI8> data = {1, 2, 0, 3};
    QDCARequestItem item() {
        QDCARequestItem r;
        r.lRequestId = 777;  // ignored by the insert
        r.lTimeout = 900;
        r.pcObjectName = object.data();
        r.pcMethodName = method.data();
        r.lParamCount = 2;
        r.lRetryCounter = 0;
        r.pcResponse = response.data();
        r.pReqData = data.data();
        r.lReqDataLen = static_cast<ETINT32>(data.size());
        return r;
    }
};

ETINT32 enqueue(const std::string& method, std::vector<UI8> data = {9}) {
    Request r;
    r.method = method;
    r.data = std::move(data);
    QDCARequestItem item = r.item();
    ETINT32 id = 0;
    EXPECT_EQ(InsertQDCARequest(&item, &id), kStoreSuccess);
    return id;
}

// The method name of the oldest request, "" when there is none.
std::string oldestMethod() {
    QDCARequestItem* next = nullptr;
    if (ReadNextQDCARequest(&next) != kStoreSuccess)
        return "";
    std::string method = next->pcMethodName;
    FreeQDCARequestRecord(next, 1);
    return method;
}

}  // namespace

TEST_F(StoreTest, QueuedRequestRoundTrip) {
    QDCARequestItem* next = reinterpret_cast<QDCARequestItem*>(0x1);
    EXPECT_EQ(ReadNextQDCARequest(&next), kStoreNoSuchRow);
    EXPECT_EQ(next, reinterpret_cast<QDCARequestItem*>(0x1));

    Request r;
    QDCARequestItem item = r.item();
    ETINT32 id = 0;
    ASSERT_EQ(InsertQDCARequest(&item, &id), kStoreSuccess);
    EXPECT_GT(id, 0);
    const ETINT32 firstId = id;
    EXPECT_EQ(count(MsgDb(), "SELECT Version FROM qdcarequests"), 1);

    next = nullptr;
    ASSERT_EQ(ReadNextQDCARequest(&next), kStoreSuccess);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->lRequestId, id);
    EXPECT_EQ(next->lTimeout, 900);
    EXPECT_STREQ(next->pcObjectName, "SyncServer");
    EXPECT_STREQ(next->pcMethodName, "Notify");
    EXPECT_STREQ(next->pcResponse, "NotifyDone");
    EXPECT_EQ(next->lParamCount, 2);
    ASSERT_EQ(next->lReqDataLen, 4);
    EXPECT_EQ(std::vector<UI8>(next->pReqData, next->pReqData + 4), r.data);
    // A caller that keeps the bytes takes them out and frees only the rest.
    UI8* kept = next->pReqData;
    next->pReqData = nullptr;
    FreeQDCARequestRecord(next, 1);
    std::free(kept);

    // Null texts and no data: read back as empty texts and a null buffer.
    QDCARequestItem bare;
    ASSERT_EQ(InsertQDCARequest(&bare, &id), kStoreSuccess);
    ASSERT_EQ(DeleteQDCARequest(firstId), kStoreSuccess);
    next = nullptr;
    ASSERT_EQ(ReadNextQDCARequest(&next), kStoreSuccess);
    EXPECT_EQ(next->lRequestId, id);
    EXPECT_STREQ(next->pcObjectName, "");
    EXPECT_STREQ(next->pcResponse, "");
    EXPECT_EQ(next->pReqData, nullptr);
    EXPECT_EQ(next->lReqDataLen, 0);
    FreeQDCARequestRecord(next, 1);

    // Retries, counts and deletes.
    EXPECT_EQ(IncrementRetryCounterForQDCARequest(id), kStoreSuccess);
    EXPECT_EQ(IncrementRetryCounterForQDCARequest(id), kStoreSuccess);
    EXPECT_EQ(IncrementRetryCounterForQDCARequest(id + 50), kStoreNoSuchRow);
    EXPECT_EQ(count(MsgDb(), "SELECT RetryCounter * 10 + Version FROM qdcarequests"), 23);
    enqueue("Notify");
    enqueue("notify");
    ETINT32 n = -1;
    ASSERT_EQ(ReadQueuedRequestCount(&n, "SyncServer", "Notify"), kStoreSuccess);
    EXPECT_EQ(n, 1);  // exact, case-sensitive names
    ASSERT_EQ(ReadQueuedRequestCount(&n, "Other", "Notify"), kStoreSuccess);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(DeleteQDCARequest(12345), kStoreSuccess);
    EXPECT_EQ(DeleteAllQDCARequests(), kStoreSuccess);
    EXPECT_EQ(ReadNextQDCARequest(&next), kStoreNoSuchRow);

    // A record claiming a negative byte count is refused before anything is bound.
    Request bad;
    QDCARequestItem badItem = bad.item();
    badItem.lReqDataLen = -4;
    EXPECT_EQ(InsertQDCARequest(&badItem, &id), kStoreFailure);
    EXPECT_EQ(count(MsgDb(), "SELECT count(*) FROM qdcarequests"), 0);
}

TEST_F(StoreTest, QueuedRequestsSurviveAReopenOldestFirst) {
    const ETINT32 a = enqueue("first");
    const ETINT32 b = enqueue("second");
    const ETINT32 c = enqueue("third");
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    ASSERT_EQ(DeleteQDCARequest(c), kStoreSuccess);
    const ETINT32 d = enqueue("fourth");
    EXPECT_GT(d, c);  // ids are never reused
    CloseDb();
    ResetMessageStoreStateForTesting();

    std::vector<std::string> order;
    for (std::string method = oldestMethod(); !method.empty(); method = oldestMethod()) {
        order.push_back(method);
        QDCARequestItem* next = nullptr;
        ASSERT_EQ(ReadNextQDCARequest(&next), kStoreSuccess);
        ASSERT_EQ(DeleteQDCARequest(next->lRequestId), kStoreSuccess);
        FreeQDCARequestRecord(next, 1);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "fourth"}));
}

TEST_F(StoreTest, AKillRightAfterAnEnqueueReturnsLosesNothing) {
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    CloseDb();
    ResetMessageStoreStateForTesting();
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Each id goes to the parent as soon as the insert returns; the child then waits to be killed.
        for (const char* method : {"m1", "m2"}) {
            Request r;
            r.method = method;
            QDCARequestItem item = r.item();
            ETINT32 id = 0;
            if (InsertQDCARequest(&item, &id) != kStoreSuccess)
                _exit(3);
            if (write(toParent[1], &id, sizeof id) != sizeof id)
                _exit(4);
        }
        char never = 0;
        (void)!read(toChild[0], &never, 1);
        _exit(0);
    }
    close(toParent[1]);
    ETINT32 ids[2] = {0, 0};
    for (ETINT32& id : ids)
        ASSERT_EQ(read(toParent[0], &id, sizeof id), static_cast<ssize_t>(sizeof id));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    close(toParent[0]);
    close(toChild[0]);
    close(toChild[1]);

    QDCARequestItem* next = nullptr;
    ASSERT_EQ(ReadNextQDCARequest(&next), kStoreSuccess);
    EXPECT_EQ(next->lRequestId, ids[0]);
    EXPECT_STREQ(next->pcMethodName, "m1");
    FreeQDCARequestRecord(next, 1);
    ASSERT_EQ(DeleteQDCARequest(ids[0]), kStoreSuccess);
    ASSERT_EQ(ReadNextQDCARequest(&next), kStoreSuccess);
    EXPECT_EQ(next->lRequestId, ids[1]);
    EXPECT_EQ(next->lReqDataLen, 4);
    FreeQDCARequestRecord(next, 1);
}

TEST_F(StoreTest, StoredResponses) {
    EXPECT_FALSE(IsQDCAResponseInDB(5));
    ETINT32 params = -9;
    EXPECT_EQ(ReadQDCAResponseParamCountFromDB(5, &params), kStoreNoSuchRow);
    EXPECT_EQ(params, -9);
    EXPECT_EQ(AddQDCAResponseToDB(nullptr), kStoreFailure);

    std::vector<UI8> first = {0xAA, 0x00, 0xBB};
    QDCAResponseItem r1{5, 3, first.data(), 3};
    QDCAResponseItem r2{5, 1, nullptr, 0};
    ASSERT_EQ(AddQDCAResponseToDB(&r1), kStoreSuccess);
    ASSERT_EQ(AddQDCAResponseToDB(&r2), kStoreSuccess);  // both kept; reads take the first
    EXPECT_EQ(count(MsgDb(), "SELECT count(*) FROM qdcaresponses WHERE QDCAReqIdForResp = 5"), 2);
    EXPECT_TRUE(IsQDCAResponseInDB(5));
    ASSERT_EQ(ReadQDCAResponseParamCountFromDB(5, &params), kStoreSuccess);
    EXPECT_EQ(params, 3);
    QDCAResponseItem* read = nullptr;
    ASSERT_EQ(ReadQDCAResponseFromDB(5, &read), kStoreSuccess);
    EXPECT_EQ(read->lRequestId, 5);
    EXPECT_EQ(read->lParamCount, 3);
    ASSERT_EQ(read->lRespDataLen, 3);
    EXPECT_EQ(std::vector<UI8>(read->pRespData, read->pRespData + 3), first);
    FreeQDCAResponseRecord(read, 1);

    // A damaged parameter count read back is reported, not handed on.
    ASSERT_EQ(sqlite3_exec(MsgDb(), "UPDATE qdcaresponses SET ParamCount = -2", nullptr, nullptr, nullptr), SQLITE_OK);
    read = nullptr;
    EXPECT_EQ(ReadQDCAResponseFromDB(5, &read), kStoreFailure);
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(ReadQDCAResponseFromDB(6, &read), kStoreNoSuchRow);

    ASSERT_EQ(DeleteAllQDCAResponsesFromDB(), kStoreSuccess);
    EXPECT_FALSE(IsQDCAResponseInDB(5));

    // Every failure answers false.
    CloseDb();
    ResetMessageStoreStateForTesting();
    vault_.getError = kDataVaultFailed;
    EXPECT_FALSE(IsQDCAResponseInDB(5));
    EXPECT_EQ(AddQDCAResponseToDB(&r1), kStoreFailure);
    ETINT32 id = 0;
    Request r;
    QDCARequestItem item = r.item();
    EXPECT_EQ(InsertQDCARequest(&item, &id), kStoreNoKey);
    EXPECT_EQ(id, 0);
}
