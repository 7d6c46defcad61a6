// The PIM datastore factory and the mail datastore over a real message store: server records to mail items and
// back, partly delivered mail and its answers, attachments kept back, versions, deletion and truncation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../pim/store/StoreFixture.h"
#include "messaging/device/MailDatastore.h"
#include "messaging/pim/store/AppIdTable.h"
#include "messaging/pim/store/Attachments.h"
#include "messaging/pim/store/EmailItems.h"

namespace fs = std::filesystem;

namespace {

using Fields = std::map<ETUINT32, ECField>;

void fill(EDSRecord& record, const Fields& fields) {
    for (const auto& [id, value] : fields)
        ASSERT_EQ(record.SetFieldValue(id, value), ERR_Success) << std::hex << id;
}

std::optional<std::string> text(EDSRecord& record, ETUINT32 id) {
    EDSField* field = nullptr;
    if (record.GetField(id, &field) != ERR_Success)
        return std::nullopt;
    return std::string(static_cast<const char*>(field->data));
}

std::optional<int> integer(EDSRecord& record, ETUINT32 id) {
    EDSField* field = nullptr;
    if (record.GetField(id, &field) != ERR_Success)
        return std::nullopt;
    return static_cast<int>(field->data);
}

std::vector<ETUINT32> ids(EDSRecord& record) {
    std::vector<ETUINT32> out;
    EDSField* field = nullptr;
    for (ETINT32 rc = record.GetFirstField(&field); rc == ERR_Success; rc = record.GetNextField(&field))
        out.push_back(field->id);
    return out;
}

ETINT32 idOf(const ECArray<ETUINT8>& recordId) {
    EXPECT_EQ(recordId.GetLength(), 4);
    const ETUINT8* b = recordId.GetRawBufferPtr();
    return static_cast<ETINT32>(ETUINT32(b[0]) | ETUINT32(b[1]) << 8 | ETUINT32(b[2]) << 16 | ETUINT32(b[3]) << 24);
}

ECArray<ETUINT8> recordIdOf(ETINT32 id) {
    ECArray<ETUINT8> recordId;
    EXPECT_EQ(recordId.SetLength(4, false), ERR_Success);
    for (int i = 0; i < 4; ++i)
        recordId.GetRawBufferPtr()[i] = static_cast<ETUINT8>(static_cast<ETUINT32>(id) >> (8 * i));
    return recordId;
}

struct ItemFree {
    void operator()(EmailItem* item) const { FreeEmail(item, 1); }
};
using Item = std::unique_ptr<EmailItem, ItemFree>;

Item load(ETINT32 id) {
    EmailItem* item = nullptr;
    EXPECT_EQ(GetEmailFromDb(&item, id, 1), RETCODE_Success);
    return Item(item);
}

std::string str(const char* text) {
    return text != nullptr ? text : "";
}

class MailDatastoreTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        setAssertionHandler([this](const AssertionFailure& failure) {
            std::lock_guard<std::mutex> lock(linesMutex_);
            assertions_.emplace_back(failure.expression);
        });
        ASSERT_EQ(factory_.Init(), RETCODE_Success);
    }
    void TearDown() override {
        setAssertionHandler({});
        StoreTest::TearDown();
    }

    std::unique_ptr<IPimDatastore> open(eSyncDatastoreType type) {
        auto datastore = factory_.CreateDatastore(type);
        EXPECT_NE(datastore, nullptr);
        if (datastore) {
            EXPECT_EQ(datastore->Open(), RETCODE_Success);
        }
        return datastore;
    }
    // Stores a new item from the fields; its row id.
    ETINT32 create(IPimDatastore& datastore, const Fields& fields, const char* appId = "app.mail") {
        EDSRecord record;
        fill(record, fields);
        ECArray<ETUINT8> recordId;
        EXPECT_EQ(datastore.UpdateRecord(recordId, record, appId), RETCODE_Success);
        return idOf(recordId);
    }
    ETINT32 update(IPimDatastore& datastore, ETINT32 id, EDSRecord& record) {
        ECArray<ETUINT8> recordId = recordIdOf(id);
        return datastore.UpdateRecord(recordId, record, nullptr);
    }
    int64_t storeCount(const std::string& sql) {
        csLock lock(&DbCriticalSection(), "test");
        EXPECT_EQ(OpenDb(), 0);
        return count(MsgDb(), sql.c_str());
    }
    std::vector<std::pair<std::string, int>> keptBack(ETINT32 id) {
        csLock lock(&DbCriticalSection(), "test");
        EXPECT_EQ(OpenDb(), 0);
        std::vector<std::pair<std::string, int>> rows;
        sqlite3_stmt* statement = nullptr;
        const std::string sql =
            "SELECT DisplayName, AttachmentSize FROM attachments WHERE ItemRowId = " + std::to_string(id) +
            " AND (AttachmentStatus IS NULL OR AttachmentStatus = 0) ORDER BY Id";
        EXPECT_EQ(sqlite3_prepare_v2(MsgDb(), sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
        while (sqlite3_step(statement) == SQLITE_ROW)
            rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                              sqlite3_column_int(statement, 1));
        sqlite3_finalize(statement);
        return rows;
    }
    std::vector<std::string> assertions() {
        std::lock_guard<std::mutex> lock(linesMutex_);
        return assertions_;
    }

    iPhoneDSFactory factory_;
    std::vector<std::string> assertions_;  // under linesMutex_
};

TEST_F(MailDatastoreTest, FactoryMakesTheThreeMailFoldersOnlyWhileInitialised) {
    const std::map<eSyncDatastoreType, std::string> folders = {{4, "Inbox"}, {5, "Outbox"}, {6, "Sent Mail"}};
    for (eSyncDatastoreType type = 0; type < DSType_Max; ++type) {
        auto datastore = factory_.CreateDatastore(type);
        if (folders.count(type) == 0) {
            EXPECT_EQ(datastore, nullptr) << type;
            continue;
        }
        auto* mail = dynamic_cast<iPhoneMailDatastore*>(datastore.get());
        ASSERT_NE(mail, nullptr) << type;
        EXPECT_STREQ(mail->FolderName().GetString(), folders.at(type).c_str());
    }
    EXPECT_TRUE(assertions().empty());

    EXPECT_EQ(factory_.Init(), RETCODE_Success);  // twice: still initialised
    EXPECT_NE(factory_.CreateDatastore(4), nullptr);
    EXPECT_EQ(factory_.Uninit(), RETCODE_Success);
    EXPECT_EQ(factory_.CreateDatastore(4), nullptr);
    EXPECT_EQ(assertions(), std::vector<std::string>{"m_bInited"});

    iPhoneDSFactory fresh;
    EXPECT_EQ(fresh.CreateDatastore(5), nullptr);
}

// Every text field and its column, both ways, on an Outbox meeting request.
TEST_F(MailDatastoreTest, FieldIdsMapToColumnsAndBackForAnOutboxMeetingRequest) {
    struct Column {
        ETUINT32 field;
        char* EmailItem::*column;
        const char* value;
    };
    const Column columns[] = {
        {mailfield::kFrom, &EmailItem::pcFromAddr, "ana@example.com"},
        {mailfield::kTo, &EmailItem::pcToAddr, "luis@example.com"},
        {mailfield::kCc, &EmailItem::pcCc, "cc@example.com"},
        {mailfield::kBcc, &EmailItem::pcBcc, "bcc@example.com"},
        {mailfield::kSubject, &EmailItem::pcSubject, "Visita"},
        {mailfield::kBody, &EmailItem::pcBody, "Nos vemos el lunes"},
        {mailfield::kMReqSubject, &EmailItem::pcMReqSubject, "Reunión"},
        {mailfield::kMReqLocation, &EmailItem::pcMReqLocation, "Sala 2"},
        {mailfield::kMReqWhen, &EmailItem::pcMReqWhenEmail, "lunes 10:00"},
        {mailfield::kMReqUID, &EmailItem::pcMReqUIDEmail, "uid-77"},
        {mailfield::kOriginalMailGuid, &EmailItem::pcOriginalMailGuid, "guid-1"},
        {mailfield::kMReqChair, &EmailItem::pcMReqChair, "Marta"},
        {mailfield::kMReqRequired, &EmailItem::pcMReqRequiredAttendees, "Ana;Luis"},
        {mailfield::kMReqOptional, &EmailItem::pcMReqOptionalAttendees, "Pedro"},
    };
    auto outbox = open(DSType_Outbox);
    Fields fields;
    for (const Column& c : columns)
        fields[c.field] = ECField(c.value);
    ECDateTime received;
    NSTimeIntervalToECDateTime(700000000.0, received);
    fields[mailfield::kReceivedDate] = ECField(received);
    fields[mailfield::kSize] = ECField(1234);
    fields[mailfield::kFlags] = ECField(static_cast<ETINT32>(mailflag::kRead | 3u << mailflag::kPriorityShift));
    const ETINT32 id = create(*outbox, fields);

    Item item = load(id);
    for (const Column& c : columns)
        EXPECT_EQ(str(item.get()->*c.column), c.value) << std::hex << c.field;
    EXPECT_EQ(str(item->pcFolder), "Outbox");
    EXPECT_EQ(item->lReceivedDate, 700000000);
    EXPECT_EQ(item->lSize, 1234);
    EXPECT_TRUE(item->bRead);
    EXPECT_EQ(item->lPriority, 2);
    EXPECT_TRUE(item->bIsMReq);
    EXPECT_EQ(item->lVersion, 1);

    // The device's answer to the meeting (MReqAction 2, accepted tentatively) goes out as response code 3.
    {
        csLock lock(&DbCriticalSection(), "test");
        ASSERT_EQ(OpenDb(), 0);
        ASSERT_EQ(sqlite3_exec(
                      MsgDb(),
                      ("UPDATE emailitems SET MReqAction = 2, MailType = 2 WHERE Id = " + std::to_string(id)).c_str(),
                      nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    EDSRecord out;
    ASSERT_EQ(outbox->ReadRecord(recordIdOf(id), out), RETCODE_Success);
    for (const Column& c : columns)
        EXPECT_EQ(text(out, c.field), c.value) << std::hex << c.field;
    EXPECT_EQ(integer(out, mailfield::kMReqResponse), 3);
    EXPECT_EQ(integer(out, mailfield::kMailType), 2);
    EXPECT_EQ(integer(out, mailfield::kFlags),
              static_cast<int>(mailflag::kRead | mailflag::kMeetingRequest | 3u << mailflag::kPriorityShift));
    EDSField* date = nullptr;
    ASSERT_EQ(out.GetField(mailfield::kReceivedDate, &date), ERR_Success);
    EXPECT_EQ(ECDateTimeToNSTimeInterval(static_cast<ECDateTime>(date->data)), 700000000);
    EXPECT_EQ(out.GetField(mailfield::kMReqStart, &date), ERR_Success);
    EXPECT_EQ(out.GetField(mailfield::kMReqDuration, &date), ERR_Success);
    EXPECT_EQ(integer(out, mailfield::kSize), std::nullopt);
}

TEST_F(MailDatastoreTest, ReadRecordSendsWhatEachFolderOwes) {
    const Fields mail = {{mailfield::kSubject, ECField("Hola")},
                         {mailfield::kOriginalMailGuid, ECField("g-1")},
                         {mailfield::kFlags, ECField(static_cast<ETINT32>(mailflag::kRead))}};
    auto inbox = open(DSType_Inbox);
    auto sent = open(DSType_SentMail);
    EDSRecord fromInbox;
    ASSERT_EQ(inbox->ReadRecord(recordIdOf(create(*inbox, mail)), fromInbox), RETCODE_Success);
    EXPECT_EQ(ids(fromInbox),
              (std::vector<ETUINT32>{mailfield::kFlags, mailfield::kFolder, mailfield::kOriginalMailGuid}));
    EXPECT_EQ(text(fromInbox, mailfield::kFolder), "Inbox");
    EXPECT_EQ(integer(fromInbox, mailfield::kFlags), static_cast<int>(mailflag::kRead | 1u << 24));

    EDSRecord fromSent;
    ASSERT_EQ(sent->ReadRecord(recordIdOf(create(*sent, mail)), fromSent), RETCODE_Success);
    EXPECT_EQ(ids(fromSent), (std::vector<ETUINT32>{mailfield::kFlags, mailfield::kOriginalMailGuid}));

    // Application messages: Inbox sends the module and what the user submitted; Sent Mail sends nothing.
    const Fields amp = {{mailfield::kModuleId, ECField(31)},
                        {mailfield::kModuleVersion, ECField(2)},
                        {mailfield::kModuleName, ECField("Pedidos")},
                        {mailfield::kOriginalData, ECField("<f/>")},
                        {mailfield::kIconIndex, ECField(4)},
                        {mailfield::kFlags, ECField(static_cast<ETINT32>(mailflag::kRead | mailflag::kPartialBody))}};
    const ETINT32 inboxAmp = create(*inbox, amp);
    ASSERT_TRUE(load(inboxAmp)->bIsAmpMessage);
    EDSRecord ampOut;
    ASSERT_EQ(inbox->ReadRecord(recordIdOf(inboxAmp), ampOut), RETCODE_Success);
    EXPECT_EQ(ids(ampOut), (std::vector<ETUINT32>{mailfield::kFlags, mailfield::kModuleId, mailfield::kModuleVersion,
                                                  mailfield::kOriginalData}));
    EXPECT_EQ(integer(ampOut, mailfield::kFlags), static_cast<int>(mailflag::kRead));
    EDSRecord sentAmpOut;
    ASSERT_EQ(sent->ReadRecord(recordIdOf(create(*sent, amp)), sentAmpOut), RETCODE_Success);
    EXPECT_EQ(sentAmpOut.GetFieldCount(), 0);

    // An Outbox mail type outside 0..4 is not sent.
    auto outbox = open(DSType_Outbox);
    const ETINT32 outId = create(*outbox, mail);
    {
        csLock lock(&DbCriticalSection(), "test");
        ASSERT_EQ(OpenDb(), 0);
        ASSERT_EQ(sqlite3_exec(MsgDb(), "UPDATE emailitems SET MailType = 5", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    EDSRecord outboxOut;
    ASSERT_EQ(outbox->ReadRecord(recordIdOf(outId), outboxOut), RETCODE_Success);
    EXPECT_EQ(integer(outboxOut, mailfield::kMailType), std::nullopt);
    EXPECT_EQ(text(outboxOut, mailfield::kCc), "");  // a column without a value: an empty text
}

TEST_F(MailDatastoreTest, FlagWordPriorityDatesAndMeetingMarks) {
    auto inbox = open(DSType_Inbox);
    struct PriorityCase {
        ETUINT32 code;
        ETINT32 stored;
    };
    for (const PriorityCase c : {PriorityCase{0, 1}, {1, 1}, {2, 0}, {3, 2}, {4, 1}, {15, 1}}) {
        const ETINT32 id =
            create(*inbox, {{mailfield::kFlags, ECField(static_cast<ETINT32>(c.code << mailflag::kPriorityShift))}});
        EXPECT_EQ(load(id)->lPriority, c.stored) << c.code;
    }
    EXPECT_EQ(PriorityCodeOf(7), 1u);
    EXPECT_EQ(PriorityCodeOf(0), 2u);
    EXPECT_EQ(PriorityCodeOf(2), 3u);

    // Sent Mail takes 0x53000005 over 0x53000006; the Inbox ignores it.
    ECDateTime sentDate, receivedDate;
    NSTimeIntervalToECDateTime(500.0, sentDate);
    NSTimeIntervalToECDateTime(900.0, receivedDate);
    const Fields dates = {{mailfield::kSentDate, ECField(sentDate)}, {mailfield::kReceivedDate, ECField(receivedDate)}};
    auto sent = open(DSType_SentMail);
    EXPECT_EQ(load(create(*sent, dates))->lReceivedDate, 500);
    EXPECT_EQ(load(create(*inbox, dates))->lReceivedDate, 900);

    // Meeting marks: the UID always makes one; without it only bits 0x10000 / 0x20000 do.
    struct MeetingCase {
        bool uid;
        ETUINT32 flags;
        bool isMReq;
        ETINT32 type;
    };
    for (const MeetingCase c : {MeetingCase{true, 0, true, 0},
                                {true, mailflag::kRecurringMeeting, true, 2},
                                {false, mailflag::kMeetingRequest, true, 0},
                                {false, mailflag::kRecurringMeeting, true, 0},
                                {false, mailflag::kRead, false, 0}}) {
        Fields fields = {{mailfield::kFlags, ECField(static_cast<ETINT32>(c.flags))}};
        if (c.uid)
            fields[mailfield::kMReqUID] = ECField("uid");
        Item item = load(create(*inbox, fields));
        EXPECT_EQ(item->bIsMReq, c.isMReq) << c.uid << " " << c.flags;
        EXPECT_EQ(item->lMReqType, c.type) << c.uid << " " << c.flags;
    }

    // An application message needs all five fields; the ones present are kept anyway.
    const ETINT32 partial =
        create(*inbox, {{mailfield::kModuleId, ECField(8)}, {mailfield::kModuleVersion, ECField(3)}});
    EXPECT_FALSE(load(partial)->bIsAmpMessage);
    EXPECT_EQ(storeCount("SELECT ModuleId * 10 + ModuleVersion FROM emailitems WHERE Id = " + std::to_string(partial)),
              83);
}

TEST_F(MailDatastoreTest, VersionsUpdatesAndMissingRecords) {
    auto inbox = open(DSType_Inbox);
    const ETINT32 id = create(*inbox, {{mailfield::kSubject, ECField("uno")}, {mailfield::kTo, ECField("a@b")}});
    tSyncRecordVer version = 0;
    ASSERT_EQ(inbox->GetRecordVersion(recordIdOf(id), version), RETCODE_Success);
    EXPECT_EQ(version, 1u);

    // The two-argument form is the three-argument one without an application id.
    EDSRecord change;
    fill(change, {{mailfield::kSubject, ECField("dos")}});
    ECArray<ETUINT8> recordId = recordIdOf(id);
    ASSERT_EQ(inbox->UpdateRecord(recordId, change), RETCODE_Success);
    Item item = load(id);
    EXPECT_EQ(str(item->pcSubject), "dos");
    EXPECT_EQ(str(item->pcToAddr), "a@b");  // absent fields keep their values
    EXPECT_EQ(item->lVersion, 2);

    // A row that is gone: -3 and the log line; nothing is stored.
    const int64_t rows = storeCount("SELECT COUNT(*) FROM emailitems");
    EXPECT_EQ(update(*inbox, id + 100, change), -3);
    EXPECT_EQ(storeCount("SELECT COUNT(*) FROM emailitems"), rows);
    EXPECT_FALSE(
        debugLines("iPhoneMailDatastore update record failed, expected existing record " + std::to_string(id + 100))
            .empty());

    // Empty and short record ids.
    const ECArray<ETUINT8> empty;
    ECArray<ETUINT8> emptyMutable;
    EDSRecord out;
    EXPECT_EQ(inbox->ReadRecord(empty, out), -1);
    EXPECT_EQ(inbox->GetRecordVersion(empty, version), -1);
    EXPECT_EQ(inbox->DeleteRecord(emptyMutable), -1);
    EXPECT_FALSE(debugLines("GetRecordVersion failed, record ID not supplied").empty());
    EXPECT_FALSE(debugLines("DeleteRecord failed, record ID not supplied").empty());
    ECArray<ETUINT8> shortId;
    ASSERT_EQ(shortId.SetLength(2, false), ERR_Success);
    shortId.GetRawBufferPtr()[0] = static_cast<ETUINT8>(id);
    shortId.GetRawBufferPtr()[1] = 0;
    EXPECT_EQ(inbox->UpdateRecord(shortId, change, nullptr), -3);
    EXPECT_EQ(inbox->GetRecordVersion(shortId, version), -1);
    EXPECT_EQ(inbox->ReadRecord(shortId, out), -1);

    ASSERT_EQ(inbox->DeleteRecord(recordId), RETCODE_Success);
    EXPECT_EQ(inbox->GetRecordVersion(recordId, version), -1);
}

TEST_F(MailDatastoreTest, AnswersBringTheBodyAttachmentsOrBoth) {
    struct Case {
        const char* answer;
        bool bodyReplaced;
        bool attachmentStored;
    };
    const Case cases[] = {{"FullBody", true, false},
                          {"FullBody;", true, false},
                          {"FullBody;;", true, false},
                          {"FullBody;report.pdf", true, true},
                          {"report.pdf", false, true}};
    auto inbox = open(DSType_Inbox);
    for (const Case& c : cases) {
        const ETINT32 id = create(*inbox, {{mailfield::kSubject, ECField("Informe")},
                                           {mailfield::kBody, ECField("corto")},
                                           {mailfield::kFlags, ECField(static_cast<ETINT32>(mailflag::kPartialBody))}});
        ASSERT_EQ(load(id)->lPartialBody, 1);
        ASSERT_EQ(InsertFilteredAttachmentIntoDb(id, DSType_Inbox, "report.pdf", 7), RETCODE_Success);

        EDSRecord answer;
        fill(answer, {{mailfield::kMailGet, ECField(c.answer)},
                      {mailfield::kBody, ECField("cuerpo entero")},
                      {mailfield::kSubject, ECField("ignorado")},
                      {mailfield::kFlags, ECField(static_cast<ETINT32>(mailflag::kRead))}});
        const fs::path file = fs::path(cachesDir()) / ("XATT" + std::to_string(id));
        std::ofstream(file) << "PDF-DATA";
        auto attachment = std::make_unique<ECAttachment>();
        attachment->csName = "report.pdf";
        attachment->csFileName = file.string().c_str();
        attachment->bDeleteFile = true;
        ASSERT_EQ(answer.m_Attachments.Add(std::move(attachment)), ERR_Success);

        ASSERT_EQ(update(*inbox, id, answer), RETCODE_Success) << c.answer;
        Item item = load(id);
        EXPECT_EQ(str(item->pcBody), c.bodyReplaced ? "cuerpo entero" : "corto") << c.answer;
        EXPECT_EQ(item->lPartialBody, c.bodyReplaced ? 0 : 1) << c.answer;
        EXPECT_EQ(str(item->pcSubject), "Informe") << c.answer;  // the rest of an answer is ignored
        EXPECT_FALSE(item->bRead) << c.answer;
        EXPECT_EQ(str(item->pcFolder), "Inbox");
        EXPECT_EQ(fs::exists(file), !c.attachmentStored) << c.answer;
        ETINT32 attachmentId = 0;
        ASSERT_EQ(FindAttachmentByName(DSType_Inbox, id, "report.pdf", &attachmentId), RETCODE_Success);
        std::vector<UI8> content;
        EXPECT_EQ(ReadAttachmentContent(attachmentId, content) == RETCODE_Success, c.attachmentStored) << c.answer;
        if (c.attachmentStored) {
            EXPECT_EQ(std::string(content.begin(), content.end()), "PDF-DATA");
        }
        fs::remove(file);
    }
    EXPECT_FALSE(debugLines("The full body was sent from the server for record").empty());
}

TEST_F(MailDatastoreTest, AttachmentsKeptBackBecomeAnnouncedRows) {
    struct Case {
        const char* names;
        const char* sizes;
        ETUINT32 flags;
        std::vector<std::pair<std::string, int>> rows;
    };
    const ETUINT32 list = mailflag::kKeptBackList;
    const Case cases[] = {
        {"a.doc|b.xls|", "100|200", list, {{"a.doc", 100}, {"b.xls", 200}}},
        {"a.doc;b.xls", "100;200", list, {{"a.doc", 100}, {"b.xls", 200}}},
        {"a.doc|b.xls|", "100|200|", list, {}},
        {"a.doc;b.xls", "100;200", 0, {}},
        {"a.doc;b.xls;c.txt", "0;abc; 30x", list, {{"c.txt", 30}}},
        {"", "", list, {}},
    };
    auto inbox = open(DSType_Inbox);
    for (const Case& c : cases) {
        const ETINT32 id = create(*inbox, {{mailfield::kKeptBackNames, ECField(c.names)},
                                           {mailfield::kKeptBackSizes, ECField(c.sizes)},
                                           {mailfield::kFlags, ECField(static_cast<ETINT32>(c.flags))}});
        EXPECT_EQ(keptBack(id), c.rows) << c.names << " / " << c.sizes;
    }
    // An existing item never adds rows.
    const ETINT32 id = create(*inbox, {{mailfield::kSubject, ECField("x")}});
    EDSRecord again;
    fill(again, {{mailfield::kKeptBackNames, ECField("a.doc")},
                 {mailfield::kKeptBackSizes, ECField("5")},
                 {mailfield::kFlags, ECField(static_cast<ETINT32>(list))}});
    ASSERT_EQ(update(*inbox, id, again), RETCODE_Success);
    EXPECT_TRUE(keptBack(id).empty());
}

TEST_F(MailDatastoreTest, RequestTextsRaiseTheVersionAndTruncateEmptiesOnlyItsFolder) {
    auto inbox = open(DSType_Inbox);
    auto sent = open(DSType_SentMail);
    const ETINT32 id = create(*inbox, {{mailfield::kBody, ECField("corto")}});
    const ETINT32 other = create(*sent, {{mailfield::kBody, ECField("otro")}});
    EDSRecord plain;
    ASSERT_EQ(inbox->ReadRecord(recordIdOf(id), plain), RETCODE_Success);
    EXPECT_EQ(text(plain, mailfield::kMailGet), std::nullopt);
    EXPECT_EQ(load(id)->lVersion, 1);

    ASSERT_EQ(SetBodyStatus(id, kBodyPartial), RETCODE_Success);  // the whole body is wanted
    EDSRecord request;
    ASSERT_EQ(inbox->ReadRecord(recordIdOf(id), request), RETCODE_Success);
    EXPECT_EQ(text(request, mailfield::kMailGet), "FullBody");
    Item item = load(id);
    EXPECT_EQ(item->lVersion, 2);
    EXPECT_EQ(item->lPartialBody, kBodyRequested);

    ASSERT_EQ(inbox->Truncate(), RETCODE_Success);
    EXPECT_EQ(storeCount("SELECT COUNT(*) FROM emailitems WHERE Folder = 'Inbox'"), 0);
    EXPECT_EQ(storeCount("SELECT COUNT(*) FROM emailitems WHERE Id = " + std::to_string(other)), 1);
    EXPECT_TRUE(assertions().empty());
}

}  // namespace
