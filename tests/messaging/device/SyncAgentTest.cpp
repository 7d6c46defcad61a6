// The sync agent and its request handler over a real message store: records pushed into the mail stores (first
// record clears the store, new ids, vanished ids, deletions), reinitialisation, the handler's parameters and
// answers, and the hook into hybrid-application provisioning.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "../client/ClientFixture.h"
#include "messaging/client/provisioning/CQdAMP.h"
#include "messaging/common/Assert.h"
#include "messaging/common/LastError.h"
#include "messaging/device/ClientApp.h"
#include "messaging/device/ClientEngineStartAndStop.h"
#include "messaging/device/FrontEndCallbacks.h"
#include "messaging/device/MailDatastore.h"
#include "messaging/device/SyncAgent.h"
#include "messaging/device/SyncAgentHandler.h"
#include "messaging/pim/records/XMLRecord.h"
#include "messaging/pim/store/ClientQueueTable.h"
#include "messaging/pim/store/EmailItems.h"
#include "messaging/pim/store/MessageStore.h"

namespace sync_agent_test {

using qd::wire::QdDataType;

struct ChangeEvent {
    UI32 a;
    UI32 b;
    I32 c, d, e;
    bool operator==(const ChangeEvent&) const = default;
};

std::mutex g_eventsMutex;
std::vector<ChangeEvent> g_events;

void recordChange(UI32 a, UI32 b, I32 c, I32 d, I32 e) {
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    g_events.push_back({a, b, c, d, e});
}

std::vector<ChangeEvent> takeEvents() {
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    std::vector<ChangeEvent> out;
    out.swap(g_events);
    return out;
}

ECArray<ETUINT8> idBytes(ETINT32 id) {
    ECArray<ETUINT8> recordId;
    EXPECT_EQ(recordId.SetLength(4, false), ERR_Success);
    for (int i = 0; i < 4; ++i)
        recordId.GetRawBufferPtr()[i] = static_cast<ETUINT8>(static_cast<ETUINT32>(id) >> (8 * i));
    return recordId;
}

ETINT32 idOf(const ECArray<ETUINT8>& recordId) {
    if (recordId.GetLength() != 4)
        return -1;
    const ETUINT8* b = recordId.GetRawBufferPtr();
    return static_cast<ETINT32>(ETUINT32(b[0]) | ETUINT32(b[1]) << 8 | ETUINT32(b[2]) << 16 | ETUINT32(b[3]) << 24);
}

std::string mailXml(const std::string& subject) {
    return "<XMLRec Version=\"1\"><Field ID=\"4300000A\">" + subject + "</Field></XMLRec>";
}

void parse(EXMLRecord& record, const std::string& xml) {
    ASSERT_EQ(record.Parse(xml.c_str()), 0) << xml;
}

int64_t mailCount() {
    csLock lock(&DbCriticalSection(), "test");
    EXPECT_EQ(OpenDb(), 0);
    return count(MsgDb(), "SELECT COUNT(*) FROM emailitems");
}

class SyncAgentTest : public ClientTest {
  protected:
    void SetUp() override {
        ClientTest::SetUp();
        ASSERT_EQ(PrepareMsgDbToStartEngine(), 0);
        SetChangeEventCallback(recordChange);
        (void)takeEvents();
        ResetSyncedOnceForTesting();
        setAssertionHandler([this](const AssertionFailure& failure) {
            std::lock_guard<std::mutex> lock(mutex_);
            assertions_.emplace_back(failure.expression);
        });
    }
    void TearDown() override {
        if (agent_)
            (void)agent_->Stop();
        agent_.reset();
        setAssertionHandler({});
        SetChangeEventCallback(nullptr);
        ClientTest::TearDown();
    }
    CSyncAgent& started() {
        agent_ = std::make_unique<CSyncAgent>();
        EXPECT_EQ(agent_->Start(), 0);
        return *agent_;
    }
    // Stores a record of `type` under `id`; the result, with id and version as they come back.
    bool update(eSyncDatastoreType type, ECArray<ETUINT8>& id, const std::string& subject, tSyncRecordVer& version) {
        EXMLRecord record;
        parse(record, mailXml(subject));
        return agent_->UpdateRecord(type, id, record, version, nullptr);
    }
    std::vector<std::string> assertions() {
        std::lock_guard<std::mutex> lock(mutex_);
        return assertions_;
    }

    std::unique_ptr<CSyncAgent> agent_;
    std::mutex mutex_;
    std::vector<std::string> assertions_;
};

TEST_F(SyncAgentTest, TheFirstRecordOfAStoreClearsItThenNewAndVanishedIdsGetNewItems) {
    // An item left from before the store was synced.
    {
        iPhoneDSFactory factory;
        ASSERT_EQ(factory.Init(), 0);
        auto inbox = factory.CreateDatastore(DSType_Inbox);
        EXMLRecord old;
        parse(old, mailXml("left over"));
        ECArray<ETUINT8> oldId;
        ASSERT_EQ(inbox->UpdateRecord(oldId, old), 0);
    }
    ASSERT_EQ(mailCount(), 1);
    CSyncAgent& agent = started();
    EXPECT_FALSE(agent.IsStoreSynced(DSType_Inbox));
    EXPECT_EQ(agent.Start(), -1) << "a second start changes nothing";

    ECArray<ETUINT8> id;
    tSyncRecordVer version = 0;
    FreeLastErr();
    ASSERT_TRUE(update(DSType_Inbox, id, "first", version));
    EXPECT_EQ(GetLastErr()->ErrorCode(), 0);
    EXPECT_EQ(mailCount(), 1) << "the old item was cleared, the new one stored";
    EXPECT_EQ(agent.HasSynced(), kSyncedInbox);
    EXPECT_EQ(stored(kPropSyncedStores), "1");
    EXPECT_EQ(stored(kPropSyncedOnce), "1");
    const ETINT32 first = idOf(id);
    EXPECT_GT(first, 0);
    EXPECT_EQ(version, 1u);
    EXPECT_TRUE(logText().find("Status Event: Cleared Inbox Item") != std::string::npos) << logText();
    EXPECT_TRUE(logText().find("Status Event: Received Inbox Item") != std::string::npos);

    // Changing it keeps the id and raises the version; an id the store no longer has becomes a new item.
    ASSERT_TRUE(update(DSType_Inbox, id, "changed", version));
    EXPECT_EQ(idOf(id), first);
    EXPECT_EQ(version, 2u);
    ECArray<ETUINT8> gone = idBytes(first + 100);
    ASSERT_TRUE(update(DSType_Inbox, gone, "again", version));
    const ETINT32 renewed = idOf(gone);
    EXPECT_NE(renewed, first + 100);
    EXPECT_EQ(mailCount(), 2);
    // A short id stores the item and raises no change event.
    ECArray<ETUINT8> shortId(2);
    shortId.GetRawBufferPtr()[0] = 1;
    shortId.GetRawBufferPtr()[1] = 0;
    (void)takeEvents();
    EXPECT_TRUE(update(DSType_SentMail, shortId, "sent", version));
    EXPECT_EQ(agent.HasSynced(), kSyncedInbox | kSyncedSentItems);

    // Deleting an item, then deleting it again: both true, both raise kind 3; Sent items raise no event.
    ECArray<ETUINT8> toDelete = idBytes(first);
    EXPECT_TRUE(agent.DeleteRecord(DSType_Inbox, toDelete));
    EXPECT_TRUE(agent.DeleteRecord(DSType_Inbox, toDelete));
    // A mail change event is (2, kind, -1, -1, row), as provisioning's are.
    const std::vector<ChangeEvent> expected = {{2, kPimChangeDeleted, -1, -1, first},
                                               {2, kPimChangeDeleted, -1, -1, first}};
    EXPECT_EQ(takeEvents(), expected);
}

TEST_F(SyncAgentTest, ChangeEventsCarryTheKindAndTypesWithoutDatastoreAreReported) {
    CSyncAgent& agent = started();
    ECArray<ETUINT8> id;
    tSyncRecordVer version = 0;
    ASSERT_TRUE(update(DSType_Inbox, id, "new", version));
    ASSERT_TRUE(update(DSType_Inbox, id, "changed", version));
    const I32 item = idOf(id);
    EXPECT_EQ(takeEvents(),
              (std::vector<ChangeEvent>{{2, kPimChangeAdded, -1, -1, item}, {2, kPimChangeChanged, -1, -1, item}}));

    for (eSyncDatastoreType type : {DSType_None, 10}) {
        FreeLastErr();
        ECArray<ETUINT8> none;
        EXPECT_TRUE(update(type, none, "x", version)) << type;
        EXPECT_EQ(GetLastErr()->ErrorCode(), kSyncErrCantOpenDatastore);
        EXPECT_EQ(GetLastErr()->NativeErrorCode(), kSyncNativeCantOpenDatastore);
        EXPECT_NE(logText().find("Can't open Datastore:" + std::to_string(type)), std::string::npos) << logText();
    }
    // The Outbox has a datastore but takes no server records.
    ECArray<ETUINT8> outbox;
    EXPECT_TRUE(update(DSType_Outbox, outbox, "x", version));
    EXPECT_EQ(outbox.GetLength(), 0);
    EXPECT_EQ(agent.GetTimestamp(), std::string());
}

TEST_F(SyncAgentTest, InitClientClearsSyncedStoresAndEmptiesTheQueues) {
    CSyncAgent& agent = started();
    ECArray<ETUINT8> id;
    tSyncRecordVer version = 0;
    ASSERT_TRUE(update(DSType_Inbox, id, "mail", version));
    ASSERT_EQ(mailCount(), 1);
    QDCARequestItem request;
    std::string object = "Obj", method = "Meth", handler = "";
    request.pcObjectName = object.data();
    request.pcMethodName = method.data();
    request.pcResponse = handler.data();
    ETINT32 requestId = 0;
    ASSERT_EQ(InsertQDCARequest(&request, &requestId), 0);
    ASSERT_EQ(config().SetPropInt(kPropRestoreState, 3), CFGERR_VELKO_SUCCESS);
    int initialised = 0;
    SetClientInitializeReceiver([&] { ++initialised; });
    (void)takeEvents();

    agent.InitClient(kInitResetConfiguration);
    EXPECT_EQ(mailCount(), 0) << "the synced Inbox was cleared";
    EXPECT_EQ(agent.HasSynced(), 0u);
    EXPECT_EQ(stored(kPropSyncedStores), "0");
    EXPECT_EQ(stored(kPropRestoreState), "0");
    QDCARequestItem* left = nullptr;
    EXPECT_NE(ReadNextQDCARequest(&left), 0) << "the request queue is empty";
    EXPECT_EQ(takeEvents(), (std::vector<ChangeEvent>{{1, 4, -1, -1, -1}, {2, 4, -1, -1, -1}}));
    EXPECT_EQ(initialised, 1);
    SetClientInitializeReceiver({});

    // The next Inbox record clears the store once more and sets the bit again.
    ECArray<ETUINT8> next;
    ASSERT_TRUE(update(DSType_Inbox, next, "after", version));
    EXPECT_EQ(agent.HasSynced(), kSyncedInbox);
}

// The handler with a parameter list as the server queue hands it over.
class SyncAgentHandlerTest : public SyncAgentTest {
  protected:
    static qd::CqdParam* add(qd::CqdParamList& list, const char* name) {
        qd::CqdParam* p = list.AddNew();
        p->setName(name);
        return p;
    }
    static void addLong(qd::CqdParamList& list, const char* name, I32 value) { (void)add(list, name)->SetLong(value); }
    static void addBinary(qd::CqdParamList& list, const char* name, const std::string& bytes) {
        (void)add(list, name)->SetBinary(bytes.data(), static_cast<UI32>(bytes.size()));
    }
    // An "UpdateRecord" request; the answered id bytes and version.
    std::pair<std::vector<uint8_t>, I32> updateRecord(CQdcaSyncAgent& handler, I32 type, const std::string& id,
                                                      const std::string& data) {
        qd::CqdParamList list;
        addLong(list, "DsType", type);
        addBinary(list, "Id", id);
        addLong(list, "Version", 0);
        addBinary(list, "RecordData", data);
        FreeLastErr();
        handler.Run("UpdateRecord", list);
        std::vector<uint8_t> answered;
        EXPECT_EQ(list.GetParam("Id")->ReadBinaryData(answered), 0);
        return {answered, list.GetParam("Version")->GetLong()};
    }
};

TEST_F(SyncAgentHandlerTest, UpdateRecordAnswersTheStoredIdOrAnEmptyOne) {
    CSyncAgent& agent = started();
    CQdcaSyncAgent handler(&agent, GetClientApp());

    auto [id, version] = updateRecord(handler, DSType_Inbox, "", mailXml("hello"));
    ASSERT_EQ(id.size(), 4u);
    EXPECT_EQ(version, 1);
    EXPECT_EQ(mailCount(), 1);
    EXPECT_NE(stored(kPropLastReceivedTime), "<none>");

    struct Case {
        const char* what;
        I32 type;
        std::string data;
        I32 lastError;
        const char* logged;
    };
    const Case cases[] = {
        {"unsupported type", 2, mailXml("x"), kSyncErrUnsupportedType, nullptr},
        {"record that does not parse", DSType_Inbox, "<XMLRec Version=\"7\"></XMLRec>", 0, "Record Parse Error"},
    };
    for (const Case& c : cases) {
        auto [failedId, failedVersion] = updateRecord(handler, c.type, "", c.data);
        EXPECT_TRUE(failedId.empty()) << c.what;
        EXPECT_EQ(failedVersion, 0) << c.what;
        if (c.lastError != 0) {
            EXPECT_EQ(GetLastErr()->ErrorCode(), c.lastError) << c.what;
        }
        if (c.logged != nullptr) {
            EXPECT_NE(logText().find(c.logged), std::string::npos) << c.what;
        }
    }
    EXPECT_EQ(mailCount(), 1) << "no failed request touched a store";

    // A missing input answers empty too and leaves the lookup's error.
    qd::CqdParamList noType;
    addBinary(noType, "Id", "");
    addLong(noType, "Version", 5);
    FreeLastErr();
    handler.Run("UpdateRecord", noType);
    EXPECT_EQ(GetLastErr()->ErrorCode(), qd::kErrParamNotFound);
    EXPECT_EQ(noType.GetParam("Version")->GetLong(), 0);
}

TEST_F(SyncAgentHandlerTest, TheOtherMethods) {
    CSyncAgent& agent = started();
    CQdcaSyncAgent handler(&agent, GetClientApp());
    auto [id, version] = updateRecord(handler, DSType_Inbox, "", mailXml("to delete"));
    ASSERT_EQ(mailCount(), 1);

    qd::CqdParamList del;
    addLong(del, "DsType", DSType_Inbox);
    addBinary(del, "Id", std::string(id.begin(), id.end()));
    handler.Run("DeleteRecord", del);
    EXPECT_EQ(mailCount(), 0);

    qd::CqdParamList cal;
    addLong(cal, "Version", 7);
    handler.Run("CalExpFinished", cal);
    EXPECT_EQ(cal.GetParam("Version")->GetLong(), -1);

    // "QueueEmpty" with the agent's (empty) timestamp records 6; any other text records nothing.
    qd::CqdParamList other;
    (void)add(other, "Timestamp")->SetString("20260101T000000");
    handler.Run("QueueEmpty", other);
    EXPECT_EQ(stored(kPropSendReceiveResult), "<none>");
    qd::CqdParamList same;
    (void)add(same, "Timestamp")->SetString("");
    handler.Run("QueueEmpty", same);
    EXPECT_EQ(stored(kPropSendReceiveResult), "6");

    // Names are compared with their case: "updaterecord" is unknown.
    qd::CqdParamList none;
    const size_t before = assertions().size();
    handler.Run("updaterecord", none);
    EXPECT_EQ(assertions().size(), before + 1);
    EXPECT_NE(logText().find("updaterecord"), std::string::npos);

    // "Init" logs the restore item and reinitialises with the configuration reset.
    ASSERT_EQ(config().SetPropInt(kPropSyncedStores, 9), CFGERR_VELKO_SUCCESS);
    handler.Run("Init", none);
    EXPECT_EQ(stored(kPropSyncedStores), "0");
    EXPECT_NE(logText().find("Status Event: Received Restore Item"), std::string::npos);
}

TEST_F(SyncAgentTest, AnUnknownModuleOfAnInboxRecordIsRequestedThroughProvisioning) {
    ASSERT_EQ(config().WriteUserProperty(PROP_SERVER_NAME, "127.0.0.1"), CFGERR_VELKO_SUCCESS);
    ASSERT_EQ(config().WriteUserProperty(PROP_SERVER_PORT, "9"), CFGERR_VELKO_SUCCESS);
    ASSERT_EQ(config().WriteUserProperty(PROP_APP_SUPPORT_HWA, "0"), CFGERR_VELKO_SUCCESS);
    ASSERT_TRUE(GetClientApp()->Initialize());
    GetClientApp()->GetSyncAgent()->Start();
    CSyncAgent& agent = *GetClientApp()->GetSyncAgent();
    EXPECT_TRUE(agent.Manager().HasProvisioning());

    // Module, version, icon and name: requested once (queued for the server, whose version is not known yet);
    // without the name nothing is requested.
    const std::string module =
        "<XMLRec Version=\"1\"><Field ID=\"19000001\">42</Field><Field ID=\"19000003\">3"
        "</Field><Field ID=\"19000005\">1</Field>";
    for (const std::string& xml : {module + "<Field ID=\"49000002\">Pedidos</Field></XMLRec>", module + "</XMLRec>"}) {
        EXMLRecord record;
        parse(record, xml);
        ECArray<ETUINT8> id;
        tSyncRecordVer version = 0;
        EXPECT_TRUE(agent.UpdateRecord(DSType_Inbox, id, record, version, nullptr));
    }
    ETINT32 queuedRequests = -1;
    ASSERT_EQ(ReadQueuedRequestCount(&queuedRequests, kAmpDeployer, "GetClientComponents6"), 0);
    EXPECT_EQ(queuedRequests, 1);
    EXPECT_NE(logText().find("Status Event: Queued AMP Item"), std::string::npos) << logText();
    (void)GetClientApp()->Uninitialize();

    // A sync agent of no device client has no provisioning: it still starts, and a request is only logged.
    CSyncAgent& alone = started();
    EXPECT_FALSE(alone.Manager().HasProvisioning());
    alone.Manager().SubmitGetClientComponents(7, 1);
    EXPECT_NE(logText().find("provisioning not available"), std::string::npos);
}

}  // namespace sync_agent_test
