// iPhoneMailDatastore: one mail folder of the message store ("Inbox", "Outbox", "Sent Mail") as a PIM datastore.
// Server records become rows of "emailitems" and rows become records for the upload; the record id is the row's
// Id as four little-endian bytes, the record version its Version column.
//
// It also carries partly delivered mail: an answer text in field 0x43000016 ("FullBody", "FullBody;<...>" or an
// attachment's name) brings the whole body and/or the attachment data, and the names and sizes of attachments
// the server kept back become announced attachment rows of a new item.
//
// No state besides the folder name and no lock: every call runs on its caller's thread and each store call takes
// the store's lock (not held across a load and its write-back).
#pragma once

#include "messaging/common/ECString.h"
#include "messaging/device/PimDatastore.h"

struct EmailItem;

// Field ids of mail records. The top four bits give the kind of value (1 integer, 4 text, 5 date-time, 6 span).
namespace mailfield {
inline constexpr ETUINT32 kFrom = 0x43000001;
inline constexpr ETUINT32 kTo = 0x43000002;
inline constexpr ETUINT32 kCc = 0x43000003;
inline constexpr ETUINT32 kBcc = 0x43000004;
inline constexpr ETUINT32 kSubject = 0x4300000A;
inline constexpr ETUINT32 kBody = 0x4300000D;
inline constexpr ETUINT32 kMReqSubject = 0x43000010;
inline constexpr ETUINT32 kMReqLocation = 0x43000011;
inline constexpr ETUINT32 kMReqWhen = 0x43000012;
inline constexpr ETUINT32 kMReqUID = 0x43000015;  // present: the record is a meeting request
inline constexpr ETUINT32 kMailGet = 0x43000016;  // in: the answer text; out: the request text
inline constexpr ETUINT32 kFolder = 0x43000017;
inline constexpr ETUINT32 kOriginalMailGuid = 0x43000018;
inline constexpr ETUINT32 kKeptBackNames = 0x4300001A;
inline constexpr ETUINT32 kKeptBackSizes = 0x4300001B;
inline constexpr ETUINT32 kMReqChair = 0x4100000D;
inline constexpr ETUINT32 kMReqRequired = 0x41000005;
inline constexpr ETUINT32 kMReqOptional = 0x41000006;
inline constexpr ETUINT32 kMReqStart = 0x51000007;
inline constexpr ETUINT32 kMReqDuration = 0x61000009;
inline constexpr ETUINT32 kSize = 0x13000007;
inline constexpr ETUINT32 kFlags = 0x13000008;
inline constexpr ETUINT32 kMReqResponse = 0x13000013;
inline constexpr ETUINT32 kMailType = 0x13000019;
inline constexpr ETUINT32 kSentDate = 0x53000005;  // Sent Mail only; wins over kReceivedDate
inline constexpr ETUINT32 kReceivedDate = 0x53000006;
inline constexpr ETUINT32 kModuleId = 0x19000001;  // present: the record is an application message
inline constexpr ETUINT32 kModuleVersion = 0x19000003;
inline constexpr ETUINT32 kIconIndex = 0x19000005;
inline constexpr ETUINT32 kModuleName = 0x49000002;
inline constexpr ETUINT32 kOriginalData = 0x49000004;  // in: OriginalData; out: SubmittedData
}  // namespace mailfield

// Bits of the flag word (field 0x13000008); others are ignored in and zero out.
namespace mailflag {
inline constexpr ETUINT32 kRead = 0x00000002;
inline constexpr ETUINT32 kCopyProtected = 0x00000100;
inline constexpr ETUINT32 kMeetingRequest = 0x00010000;  // out: MReqAction is not 0
inline constexpr ETUINT32 kRecurringMeeting = 0x00020000;
inline constexpr ETUINT32 kPartialBody = 0x00100000;
inline constexpr ETUINT32 kKeptBackList = 0x00200000;  // new items: the record lists attachments kept back
inline constexpr ETUINT32 kPriorityMask = 0x0F000000;
inline constexpr int kPriorityShift = 24;
}  // namespace mailflag

// Priority code of the flag word and the Priority column.
ETINT32 PriorityFromCode(ETUINT32 code);
ETUINT32 PriorityCodeOf(ETINT32 priority);
// The response code of field 0x13000013 for an MReqAction.
ETINT32 MeetingResponseCodeOf(ETINT32 action);

// The folder of a mail datastore type; "Unknown" (after an assertion "0") for any other.
const char* MailFolderOfType(eSyncDatastoreType type);

class iPhoneMailDatastore final : public iPhoneDatastoreBase {
  public:
    iPhoneMailDatastore(iPhoneDSFactory& factory, eSyncDatastoreType type);
    ~iPhoneMailDatastore() override;

    ETINT32 Open() override { return RETCODE_Success; }
    ETINT32 Close() override { return RETCODE_Success; }
    using iPhoneDatastoreBase::UpdateRecord;
    ETINT32 UpdateRecord(ECArray<ETUINT8>& recordId, EDSRecord& record, const TCHAR* appId) override;
    ETINT32 ReadRecord(const ECArray<ETUINT8>& recordId, EDSRecord& record) override;
    ETINT32 DeleteRecord(ECArray<ETUINT8>& recordId) override;
    ETINT32 Truncate() override;
    ETINT32 GetRecordVersion(const ECArray<ETUINT8>& recordId, tSyncRecordVer& version) override;

    const ECString& FolderName() const { return m_csFolderName; }

  private:
    // Answer flags of DoAppMailGet.
    static constexpr ETUINT32 kAnswerFullBody = 1;
    static constexpr ETUINT32 kAnswerAttachments = 2;

    ETUINT32 DoAppMailGet(ETINT32 itemId, EDSRecord& record, const char* answer);
    void ParseFilteredAttachmentInfo(ETINT32 itemId, EDSRecord& record);
    void applyServerFields(EmailItem& item, EDSRecord& record, bool isNew, bool& carriesKeptBackList);
    void writeDeviceFields(const EmailItem& item, ETINT32 itemId, EDSRecord& record, ETINT32& result);

    ECString m_csFolderName;
};
