#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "StoreFixture.h"
#include "messaging/common/Paths.h"
#include "messaging/pim/store/Attachments.h"
#include "messaging/pim/store/EmailItems.h"
#include "messaging/pim/store/SqlHelpers.h"

namespace fs = std::filesystem;

namespace {

// An EmailItem over strings the test owns (inserts and updates only read the record).
struct Mail {
    std::string from = "ana@example.com";
    std::string to = "luis@example.com";
    std::string subject = "Pedido 42";
    std::string body = "Hola";
    std::string folder = "Inbox";
    std::optional<std::string> originalData;
    std::string submittedData = "<form/>";
    std::string moduleName = "Approvals";
    bool amp = false;
    ETINT32 partialBody = 0;
    ETINT32 version = 7;

    EmailItem item() {
        EmailItem e;
        e.lVersion = version;
        e.pcFromAddr = from.data();
        e.pcToAddr = to.data();
        e.pcSubject = subject.data();
        e.pcBody = body.data();
        e.pcFolder = folder.data();
        e.lReceivedDate = 1000;
        e.lSize = 5;
        e.bRead = true;
        e.lPartialBody = partialBody;
        e.lMailType = 2;
        e.lPriority = 3;
        e.bIsAmpMessage = amp;
        e.lModuleId = amp ? 31 : 0;
        e.lModuleVersion = amp ? 2 : 0;
        e.pcModuleName = amp ? moduleName.data() : nullptr;
        e.pcOriginalData = originalData ? originalData->data() : nullptr;
        e.pcSubmittedData = amp ? submittedData.data() : nullptr;
        e.lIconIndex = 4;
        e.bProcessed = amp;
        e.lWidgetCredentialId = 0;
        return e;
    }
};

ETINT32 insert(Mail mail, const char* appId = "app.mail") {
    EmailItem e = mail.item();
    ETINT32 row = 0;
    EXPECT_EQ(InsertEmailIntoDb(&e, &row, appId), kStoreSuccess);
    return row;
}

int64_t storeCount(const std::string& sql) {
    csLock lock(&DbCriticalSection(), "test");
    EXPECT_EQ(OpenDb(), kStoreSuccess);
    return count(MsgDb(), sql.c_str());
}

// Announces attachments "att0", "att1", ... of the mail with the given statuses (-1: left NULL); their ids.
std::vector<ETINT32> attach(ETINT32 mail, const std::vector<ETINT32>& statuses) {
    std::vector<ETINT32> ids;
    for (size_t i = 0; i < statuses.size(); ++i) {
        const std::string name = "att" + std::to_string(i);
        EXPECT_EQ(InsertFilteredAttachmentIntoDb(mail, 4, name.c_str(), 100), kStoreSuccess);
        ETINT32 id = 0;
        EXPECT_EQ(FindAttachmentByName(4, mail, name.c_str(), &id), kStoreSuccess);
        if (statuses[i] >= 0) {
            EXPECT_EQ(SetAttachmentStatus(id, statuses[i]), kStoreSuccess);
        }
        ids.push_back(id);
    }
    return ids;
}

std::vector<ETINT32> statusesOf(const std::vector<ETINT32>& ids) {
    std::vector<ETINT32> statuses;
    for (ETINT32 id : ids)
        statuses.push_back(static_cast<ETINT32>(
            storeCount("SELECT ifnull(AttachmentStatus, -1) FROM attachments WHERE Id = " + std::to_string(id))));
    return statuses;
}

}  // namespace

TEST_F(StoreTest, MailReadsFullAndShort) {
    Mail ordinary;
    ordinary.body = std::string(1000, 'b');
    ordinary.body[0] = 'A';
    const ETINT32 a = insert(ordinary);
    Mail amp;
    amp.amp = true;
    amp.originalData = "<original/>";
    const ETINT32 b = insert(amp);

    EmailItem* e = nullptr;
    ASSERT_EQ(GetEmailFromDb(&e, a, 1), kStoreSuccess);
    EXPECT_EQ(e->lId, a);
    EXPECT_EQ(e->lVersion, 1);  // a new row starts at 1 whatever the record says
    EXPECT_STREQ(e->pcFromAddr, "ana@example.com");
    EXPECT_STREQ(e->pcCc, "");  // NULL reads as ""
    EXPECT_EQ(std::strlen(e->pcBody), 1000u);
    EXPECT_TRUE(e->bRead);
    EXPECT_EQ(e->lMailType, 2);
    EXPECT_EQ(e->lPriority, 3);
    EXPECT_EQ(e->pcModuleName, nullptr);  // module fields stay zero for ordinary mail
    FreeEmail(e, 1);
    ASSERT_EQ(GetEmailFromDb(&e, a, 0), kStoreSuccess);
    EXPECT_EQ(std::string(e->pcBody), ordinary.body.substr(0, 255));
    FreeEmail(e, 1);

    ASSERT_EQ(GetEmailFromDb(&e, b, 0), kStoreSuccess);
    EXPECT_TRUE(e->bIsAmpMessage);
    EXPECT_EQ(e->pcOriginalData, nullptr);  // the short read leaves it out
    EXPECT_STREQ(e->pcSubmittedData, "<form/>");
    EXPECT_EQ(e->lIconIndex, 4);
    EXPECT_TRUE(e->bProcessed);
    EXPECT_EQ(e->lPriority, 3);
    EXPECT_EQ(e->lModuleId, 31);
    EXPECT_STREQ(e->pcModuleName, "Approvals");
    EXPECT_EQ(e->pcBody, nullptr);  // application messages carry no body in the record
    FreeEmail(e, 1);
    ASSERT_EQ(GetEmailFromDb(&e, b, 1), kStoreSuccess);
    EXPECT_STREQ(e->pcOriginalData, "<original/>");
    EXPECT_STREQ(e->pcSubmittedData, "<form/>");
    FreeEmail(e, 1);

    EmailItem* untouched = reinterpret_cast<EmailItem*>(0x1);
    EXPECT_EQ(GetEmailFromDb(&untouched, 999, 1), kStoreNoSuchRow);
    EXPECT_EQ(untouched, reinterpret_cast<EmailItem*>(0x1));
}

TEST_F(StoreTest, MailBodiesAboveTheLimitAreCut) {
    std::vector<std::string> appLog;
    MLogSetSink([&](const char* line) { appLog.emplace_back(line); });
    struct Case {
        size_t length;
        size_t stored;
    };
    const std::string suffix = kTruncationSuffix;
    for (const Case& c : {Case{32768, 32768}, Case{32769, 32722 + suffix.size()}, Case{100000, 32767}}) {
        SCOPED_TRACE(c.length);
        Mail mail;
        mail.body = std::string(c.length, 'x');
        const ETINT32 row = insert(mail);
        EmailItem* e = nullptr;
        ASSERT_EQ(GetEmailFromDb(&e, row, 1), kStoreSuccess);
        const std::string body = e->pcBody;
        FreeEmail(e, 1);
        EXPECT_EQ(body.size(), c.stored);
        if (c.length > kMaxBoundTextBytes) {
            EXPECT_EQ(body.substr(0, 32722), std::string(32722, 'x'));
            EXPECT_EQ(body.substr(32722), suffix);
        }
        // An update cuts the same way.
        EmailItem update = mail.item();
        ASSERT_EQ(UpdateEmailIntoDb(&update, row), kStoreSuccess);
        EXPECT_EQ(storeCount("SELECT length(Body) FROM emailitems WHERE Id = " + std::to_string(row)),
                  static_cast<int64_t>(c.stored));
    }
    size_t truncations = 0;
    for (const auto& line : appLog)
        truncations += line == "Truncating string to 32722 characters" ? 1 : 0;
    EXPECT_EQ(truncations, 4u);
    MLogSetSink({});
}

TEST_F(StoreTest, MailVersionsUpdatesAndApplicationIds) {
    Mail mail;
    const ETINT32 row = insert(mail);
    mail.subject = "Pedido 43";
    mail.body = "otra";
    EmailItem e = mail.item();
    ASSERT_EQ(UpdateEmailIntoDb(&e, row), kStoreSuccess);
    ASSERT_EQ(UpdateEmailIntoDb(&e, row), kStoreSuccess);
    EXPECT_EQ(storeCount("SELECT Version FROM emailitems WHERE Id = " + std::to_string(row)), 3);
    EXPECT_EQ(storeCount("SELECT count(*) FROM emailitems WHERE Subject = 'Pedido 43' AND Body = 'otra'"), 1);
    EXPECT_EQ(IncreaseEmailVersion(row), kStoreSuccess);
    EXPECT_EQ(storeCount("SELECT Version FROM emailitems WHERE Id = " + std::to_string(row)), 4);
    EXPECT_EQ(IncreaseEmailVersion(row + 100), kStoreNoSuchRow);
    EXPECT_EQ(UpdateEmailIntoDb(&e, row + 100), kStoreNoSuchRow);
    EXPECT_EQ(storeCount("SELECT count(*) FROM emailitems"), 1);

    // An update never changes the module fields.
    Mail amp;
    amp.amp = true;
    const ETINT32 ampRow = insert(amp);
    EmailItem changed = amp.item();
    changed.lModuleId = 99;
    changed.bIsAmpMessage = false;
    ASSERT_EQ(UpdateEmailIntoDb(&changed, ampRow), kStoreSuccess);
    EXPECT_EQ(storeCount("SELECT ModuleId * 10 + IsAmpMessage FROM emailitems WHERE Id = " + std::to_string(ampRow)),
              311);

    // Application ids go under the folder's datastore type; a text is bound, never spliced into the SQL.
    struct Case {
        const char* folder;
        int64_t type;
    };
    for (const Case& c : {Case{"Sent Mail", 6}, Case{"Outbox", 5}, Case{"Inbox", 4}, Case{"Drafts'; --", 4}}) {
        Mail m;
        m.folder = c.folder;
        const ETINT32 r = insert(m, "app'id");
        EXPECT_EQ(storeCount("SELECT DSType FROM appids WHERE DSRecId = " + std::to_string(r)), c.type) << c.folder;
    }
    EXPECT_EQ(storeCount("SELECT count(*) FROM emailitems WHERE Folder = 'Drafts''; --'"), 1);
}

TEST_F(StoreTest, MailDeletionTakesItsAttachments) {
    const ETINT32 inbox = insert(Mail{});
    Mail sentMail;
    sentMail.folder = "Sent Mail";
    const ETINT32 sent = insert(sentMail);
    EXPECT_EQ(DeleteEmailFromDb(12345), kStoreSuccess);

    // One stored attachment with its file, one announced.
    attach(inbox, {-1});
    fs::create_directories(fs::path(cachesDir()) / "in");
    const std::string source = cachesDir() + "/in/x.bin";
    std::ofstream(source) << "content";
    ETINT32 stored = 0;
    ASSERT_EQ(InsertFilteredAttachmentIntoDb(inbox, 4, "x.bin", 7), kStoreSuccess);
    ASSERT_EQ(InsertAttachmentIntoDb(inbox, 4, source.c_str(), "x.bin", &stored), kStoreSuccess);
    const std::string file = cachesDir() + "/Attachments/4/" + std::to_string(stored) + ".att";
    ASSERT_TRUE(fs::exists(file));
    ASSERT_EQ(DeleteEmailFromDb(inbox), kStoreSuccess);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(storeCount("SELECT count(*) FROM attachments"), 0);
    EXPECT_EQ(storeCount("SELECT count(*) FROM emailitems"), 1);

    // Truncating one folder leaves the others; truncating all empties the table and every attachment.
    const ETINT32 inbox2 = insert(Mail{});
    attach(inbox2, {1});
    ASSERT_EQ(InsertFilteredAttachmentIntoDb(sent, 6, "s", 1), kStoreSuccess);
    ASSERT_EQ(TruncateDb("Inbox"), kStoreSuccess);
    EXPECT_EQ(storeCount("SELECT count(*) FROM emailitems"), 1);
    EXPECT_EQ(storeCount("SELECT count(*) FROM attachments WHERE DSType = 6"), 1);
    EXPECT_EQ(storeCount("SELECT count(*) FROM attachments WHERE DSType = 4"), 0);
    ASSERT_EQ(TruncateDb(nullptr), kStoreSuccess);
    EXPECT_EQ(storeCount("SELECT count(*) FROM emailitems"), 0);
    EXPECT_EQ(storeCount("SELECT count(*) FROM attachments"), 0);
    EXPECT_FALSE(fs::exists(cachesDir() + "/Attachments"));
}

TEST_F(StoreTest, NextMailRequestRules) {
    struct Case {
        const char* what;
        ETINT32 partialBody;
        std::vector<ETINT32> attachments;  // statuses in Id order (-1 NULL)
        int mark;
        ETINT32 result;
        const char* request;  // null when none
        ETINT32 bodyAfter;
        std::vector<ETINT32> attachmentsAfter;
    };
    const Case cases[] = {
        {"partial body: the full body first", 2, {1, 1}, 1, kStoreSuccess, "FullBody", 3, {1, 1}},
        {"unmarked: same answer, nothing changes", 2, {1, 1}, 0, kStoreSuccess, "FullBody", 2, {1, 1}},
        {"body asked for: nothing more", 3, {1}, 1, kStoreNoSuchRow, nullptr, 3, {1}},
        {"body in: the lowest wanted attachment", 0, {1, 1}, 1, kStoreSuccess, "att0", 0, {2, 1}},
        {"unmarked attachment choice", 0, {1, 1}, 0, kStoreSuccess, "att0", 0, {1, 1}},
        {"one attachment outstanding", 0, {2, 1}, 1, kStoreNoSuchRow, nullptr, 0, {2, 1}},
        {"a later one outstanding", 0, {1, 2}, 1, kStoreNoSuchRow, nullptr, 0, {1, 2}},
        {"body wanted but an attachment outstanding", 2, {2}, 1, kStoreNoSuchRow, nullptr, 2, {2}},
        {"announced and stored ones do not count", 0, {-1, 3, 1}, 1, kStoreSuccess, "att2", 0, {-1, 3, 2}},
        {"nothing wanted", 0, {}, 1, kStoreNoSuchRow, nullptr, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mail mail;
        mail.partialBody = c.partialBody;
        const ETINT32 row = insert(mail);
        const std::vector<ETINT32> ids = attach(row, c.attachments);
        char* request = reinterpret_cast<char*>(0x1);
        EXPECT_EQ(ProcessMailGetRequests(row, 4, &request, c.mark), c.result);
        if (c.request != nullptr) {
            ASSERT_NE(request, nullptr);
            EXPECT_STREQ(request, c.request);
            std::free(request);
        } else {
            EXPECT_EQ(request, nullptr);
        }
        EXPECT_EQ(storeCount("SELECT PartialBody FROM emailitems WHERE Id = " + std::to_string(row)), c.bodyAfter);
        EXPECT_EQ(statusesOf(ids), c.attachmentsAfter);
    }
    char* request = nullptr;
    EXPECT_EQ(ProcessMailGetRequests(4242, 4, &request, 1), kStoreNoSuchRow);  // no such mail
    EXPECT_EQ(request, nullptr);
}

TEST_F(StoreTest, OneDownloadPerMailAtATime) {
    Mail mail;
    mail.partialBody = 2;
    const ETINT32 row = insert(mail);
    const std::vector<ETINT32> ids = attach(row, {1, 1});
    auto next = [&]() -> std::string {
        char* request = nullptr;
        const ETINT32 rc = ProcessMailGetRequests(row, 4, &request, 1);
        std::string text = rc == kStoreSuccess && request != nullptr ? request : "-3";
        std::free(request);
        return text;
    };
    EXPECT_EQ(next(), "FullBody");
    EXPECT_EQ(next(), "-3");                          // the body is on its way
    ASSERT_EQ(SetBodyStatus(row, 1), kStoreSuccess);  // the datastore stored the full body
    EXPECT_EQ(next(), "att0");
    EXPECT_EQ(next(), "-3");
    ASSERT_EQ(SetAttachmentStatus(ids[0], kAttachmentStored), kStoreSuccess);
    EXPECT_EQ(next(), "att1");
    EXPECT_EQ(statusesOf(ids), (std::vector<ETINT32>{3, 2}));
}

namespace {
std::vector<std::string> g_changes;
void recordChange(ETINT32 dsType, ETINT32 record, ETUINT32 kind) {
    g_changes.push_back(std::to_string(dsType) + "/" + std::to_string(record) + "/" + std::to_string(kind));
}
}  // namespace

TEST_F(StoreTest, ApplicationMessages) {
    Mail amp;
    amp.amp = true;
    const ETINT32 a = insert(amp);
    const ETINT32 b = insert(amp);
    const ETINT32 plain = insert(Mail{});

    ECList<ETINT32> deleted;
    ASSERT_EQ(DeleteWorkflowMessages(31, 9, &deleted), kStoreSuccess);  // a version without messages
    EXPECT_EQ(deleted.GetLength(), 0);
    EXPECT_EQ(DeleteWorkflowMessages(31, 2, nullptr), kStoreFailure);

    ASSERT_EQ(SetIsAmpMessage(31, 2, 0), kStoreSuccess);
    EXPECT_EQ(storeCount("SELECT count(*) FROM emailitems WHERE IsAmpMessage = 1"), 0);
    ASSERT_EQ(SetIsAmpMessage(31, 2, 1), kStoreSuccess);

    ASSERT_EQ(SetWidgetCredentialId(a, 8), kStoreSuccess);
    ASSERT_EQ(SetWidgetCredentialId(plain, 8), kStoreSuccess);
    g_changes.clear();
    SetPimChangeNotifier(&recordChange);
    ASSERT_EQ(DeleteInjectedWidgetMessages(8), kStoreSuccess);
    SetPimChangeNotifier(nullptr);
    EXPECT_EQ(g_changes, (std::vector<std::string>{"4/0/0"}));
    EXPECT_EQ(storeCount("SELECT count(*) FROM emailitems"), 1);

    ASSERT_EQ(DeleteWorkflowMessages(31, 2, &deleted), kStoreSuccess);
    ASSERT_EQ(deleted.GetLength(), 1);
    EXPECT_EQ(*deleted.GetFirst(), b);
    EXPECT_EQ(storeCount("SELECT count(*) FROM emailitems"), 0);

    // The statements are prepared again after the store was closed.
    CloseDb();
    EXPECT_EQ(insert(Mail{}), b + 2);
}
