#include "messaging/device/MailDatastore.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string_view>

#include "messaging/common/Assert.h"
#include "messaging/common/DateTime.h"
#include "messaging/common/ECList.h"
#include "messaging/common/SplitJoin.h"
#include "messaging/pim/store/AppIdTable.h"
#include "messaging/pim/store/Attachments.h"
#include "messaging/pim/store/EmailItems.h"

namespace {

constexpr UI32 kMailLogMask = 0x8000;
constexpr std::string_view kFullBody = kFullBodyRequest;
constexpr ETINT32 kLastMailType = 4;  // MailType values 0..4 go out

// Text columns of an item and the fields that carry them. In, a field that is present replaces the column;
// out, a column without a value gives an empty text.
struct TextColumn {
    ETUINT32 field;
    char* EmailItem::*column;
};

// Taken from every server record that is not an answer; sent back for Outbox items.
constexpr TextColumn kMailTexts[] = {
    {mailfield::kSubject, &EmailItem::pcSubject}, {mailfield::kFrom, &EmailItem::pcFromAddr},
    {mailfield::kTo, &EmailItem::pcToAddr},       {mailfield::kCc, &EmailItem::pcCc},
    {mailfield::kBcc, &EmailItem::pcBcc},
};
// Taken from a meeting request (0x43000015 present); sent back, with the UID, for an Outbox meeting request.
constexpr TextColumn kMeetingTexts[] = {
    {mailfield::kMReqLocation, &EmailItem::pcMReqLocation},
    {mailfield::kMReqWhen, &EmailItem::pcMReqWhenEmail},
    {mailfield::kMReqSubject, &EmailItem::pcMReqSubject},
    {mailfield::kMReqChair, &EmailItem::pcMReqChair},
    {mailfield::kMReqRequired, &EmailItem::pcMReqRequiredAttendees},
    {mailfield::kMReqOptional, &EmailItem::pcMReqOptionalAttendees},
};

struct EmailItemFree {
    void operator()(EmailItem* item) const { FreeEmail(item, 1); }
};
using EmailItemPtr = std::unique_ptr<EmailItem, EmailItemFree>;

bool isIntegerType(EFieldType type) {
    return type == eFTINT8 || type == eFTINT16 || type == eFTINT32 || type == eFTUINT16 || type == eFTUINT32;
}

// A field of the record, or null when absent. The value types below are checked before conversion: a record
// from the server may carry a value whose type does not fit its id.
EDSField* findField(EDSRecord& record, ETUINT32 id) {
    EDSField* field = nullptr;
    return record.GetField(id, &field) == ERR_Success ? field : nullptr;
}

const char* textField(EDSRecord& record, ETUINT32 id) {
    EDSField* field = findField(record, id);
    if (field == nullptr || field->data.GetType() != eFTECString)
        return nullptr;
    return static_cast<const char*>(field->data);
}

bool intField(EDSRecord& record, ETUINT32 id, ETINT32& value) {
    EDSField* field = findField(record, id);
    if (field == nullptr || !isIntegerType(field->data.GetType()))
        return false;
    value = static_cast<int>(field->data);
    return true;
}

bool dateField(EDSRecord& record, ETUINT32 id, ECDateTime& value) {
    EDSField* field = findField(record, id);
    if (field == nullptr || field->data.GetType() != eFTECDateTime)
        return false;
    value = static_cast<ECDateTime>(field->data);
    return true;
}

// Replaces an item's text (the item's texts are malloc'd: FreeEmail frees them).
void replaceText(char*& slot, const char* value) {
    std::free(slot);
    slot = value != nullptr ? strdup(value) : nullptr;
}

void takeText(EDSRecord& record, EmailItem& item, const TextColumn& column) {
    if (const char* text = textField(record, column.field))
        replaceText(item.*column.column, text);
}

void putText(EDSRecord& record, ETUINT32 id, const char* text) {
    (void)record.SetFieldValue(id, ECField(text != nullptr ? text : ""));
}

void putInt(EDSRecord& record, ETUINT32 id, ETINT32 value) {
    (void)record.SetFieldValue(id, ECField(value));
}

// The item id in the first four bytes (little-endian); false for a shorter id, which names no item of ours.
bool itemIdOf(const ECArray<ETUINT8>& recordId, ETINT32& id) {
    if (recordId.GetLength() < 4)
        return false;
    const ETUINT8* bytes = recordId.GetRawBufferPtr();
    const ETUINT32 raw =
        ETUINT32(bytes[0]) | ETUINT32(bytes[1]) << 8 | ETUINT32(bytes[2]) << 16 | ETUINT32(bytes[3]) << 24;
    id = static_cast<ETINT32>(raw);
    return true;
}

ETINT32 setItemId(ECArray<ETUINT8>& recordId, ETINT32 id) {
    const ETINT32 rc = recordId.SetLength(4, false);
    if (rc != ERR_Success)
        return rc;
    const auto raw = static_cast<ETUINT32>(id);
    ETUINT8* bytes = recordId.GetRawBufferPtr();
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<ETUINT8>(raw >> (8 * i));
    return ERR_Success;
}

// A size as the server writes it: leading white space and a sign allowed, digits up to the first other
// character; no digits give 0. Values beyond 32 bits are clamped.
ETINT32 parseSize(const char* text) {
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<ETINT32>(value);
}

ECDateTime referenceZero() {
    return ECDateTime::FromDays(0.0, true, true, false);
}

}  // namespace

ETINT32 PriorityFromCode(ETUINT32 code) {
    switch (code) {
        case 2:
            return 0;
        case 3:
            return 2;
        default:
            return 1;
    }
}

ETUINT32 PriorityCodeOf(ETINT32 priority) {
    switch (priority) {
        case 0:
            return 2;
        case 2:
            return 3;
        default:
            return 1;
    }
}

ETINT32 MeetingResponseCodeOf(ETINT32 action) {
    switch (action) {
        case 1:
            return 1;
        case 2:
            return 3;
        case 3:
            return 2;
        case 4:
            return 4;
        default:
            return 0;
    }
}

const char* MailFolderOfType(eSyncDatastoreType type) {
    switch (type) {
        case DSType_Inbox:
            return "Inbox";
        case DSType_Outbox:
            return "Outbox";
        case DSType_SentMail:
            return "Sent Mail";
        default:
            qdipAssert(false, "0", __PRETTY_FUNCTION__, __FILE__, __LINE__);
            return "Unknown";
    }
}

iPhoneMailDatastore::iPhoneMailDatastore(iPhoneDSFactory& factory, eSyncDatastoreType type)
    : iPhoneDatastoreBase(factory, type), m_csFolderName(MailFolderOfType(type)) {}

iPhoneMailDatastore::~iPhoneMailDatastore() {
    (void)Close();
}

ETINT32 iPhoneMailDatastore::UpdateRecord(ECArray<ETUINT8>& recordId, EDSRecord& record, const TCHAR* appId) {
    const bool isNew = recordId.GetLength() == 0;
    ETINT32 itemId = 0;
    EmailItemPtr item;
    if (isNew) {
        void* memory = std::calloc(1, sizeof(EmailItem));
        if (memory == nullptr) {
            qdipAssert(false, "0", __PRETTY_FUNCTION__, __FILE__, __LINE__);
            return ERR_OutOfMemory;
        }
        item.reset(new (memory) EmailItem{});
    } else {
        if (!itemIdOf(recordId, itemId)) {
            ClientLogPrintf(kMailLogMask, "iPhoneMailDatastore update record failed, expected existing record %d",
                            itemId);
            return kDatastoreNoSuchRecord;
        }
        EmailItem* loaded = nullptr;
        const ETINT32 rc = GetEmailFromDb(&loaded, itemId, 1);
        if (rc != RETCODE_Success || loaded == nullptr) {
            ClientLogPrintf(kMailLogMask, "iPhoneMailDatastore update record failed, expected existing record %d",
                            itemId);
            return rc != RETCODE_Success ? rc : ERR_Failure;
        }
        item.reset(loaded);
    }

    ETUINT32 answer = 0;
    if (const char* answerText = textField(record, mailfield::kMailGet); answerText != nullptr && *answerText)
        answer = DoAppMailGet(itemId, record, answerText);
    bool carriesKeptBackList = false;
    if (answer == 0)
        applyServerFields(*item, record, isNew, carriesKeptBackList);
    else if ((answer & kAnswerFullBody) != 0)
        item->lPartialBody = 0;

    replaceText(item->pcFolder, m_csFolderName.GetString());
    if (answer != kAnswerAttachments)
        if (const char* body = textField(record, mailfield::kBody))
            replaceText(item->pcBody, body);

    ETINT32 iRet = RETCODE_Success;
    if (isNew) {
        ETINT32 rowId = 0;
        iRet = InsertEmailIntoDb(item.get(), &rowId, appId);
        if (iRet == RETCODE_Success) {
            iRet = setItemId(recordId, rowId);
            item->lId = rowId;
            itemId = rowId;
        }
    } else {
        iRet = UpdateEmailIntoDb(item.get(), itemId);
    }
    QDAssertFunc(iRet == RETCODE_Success);
    if (iRet == RETCODE_Success && isNew && carriesKeptBackList)
        ParseFilteredAttachmentInfo(itemId, record);
    return iRet;
}

// Steps of a server record that is not an answer: flags, dates, texts, meeting request, application message.
void iPhoneMailDatastore::applyServerFields(EmailItem& item, EDSRecord& record, bool isNew, bool& carriesKeptBackList) {
    ETINT32 flagValue = 0;
    const bool hasFlags = intField(record, mailfield::kFlags, flagValue);
    const auto flags = static_cast<ETUINT32>(flagValue);
    if (hasFlags) {
        item.bRead = (flags & mailflag::kRead) != 0;
        item.bCopyProtected = (flags & mailflag::kCopyProtected) != 0;
        item.lPriority = PriorityFromCode((flags & mailflag::kPriorityMask) >> mailflag::kPriorityShift);
        if (isNew)
            item.lPartialBody = (flags & mailflag::kPartialBody) != 0 ? 1 : 0;
        carriesKeptBackList = (flags & mailflag::kKeptBackList) != 0;
    }

    ECDateTime date;
    if (dateField(record, mailfield::kReceivedDate, date))
        item.lReceivedDate = ECDateTimeToNSTimeInterval(date);
    if (m_eDsType == DSType_SentMail && dateField(record, mailfield::kSentDate, date))
        item.lReceivedDate = ECDateTimeToNSTimeInterval(date);

    for (const TextColumn& column : kMailTexts)
        takeText(record, item, column);
    (void)intField(record, mailfield::kSize, item.lSize);
    takeText(record, item, {mailfield::kOriginalMailGuid, &EmailItem::pcOriginalMailGuid});

    item.lMReqAction = 0;
    if (const char* uid = textField(record, mailfield::kMReqUID)) {
        item.bIsMReq = true;
        replaceText(item.pcMReqUIDEmail, uid);
        ECDateTime firstRDate;
        const bool recurring =
            (flags & mailflag::kRecurringMeeting) != 0 || record.m_RepeatingField.GetFirstRDate(firstRDate) == 0;
        item.lMReqType = recurring ? 2 : 0;
        for (const TextColumn& column : kMeetingTexts)
            takeText(record, item, column);
    } else {
        item.bIsMReq = (flags & (mailflag::kMeetingRequest | mailflag::kRecurringMeeting)) != 0;
    }

    if (intField(record, mailfield::kModuleId, item.lModuleId)) {
        item.bIsAmpMessage = true;
        bool complete = intField(record, mailfield::kModuleVersion, item.lModuleVersion);
        if (const char* name = textField(record, mailfield::kModuleName))
            replaceText(item.pcModuleName, name);
        else
            complete = false;
        if (const char* data = textField(record, mailfield::kOriginalData))
            replaceText(item.pcOriginalData, data);
        else
            complete = false;
        complete = intField(record, mailfield::kIconIndex, item.lIconIndex) && complete;
        if (!complete)
            item.bIsAmpMessage = false;
    }
}

ETUINT32 iPhoneMailDatastore::DoAppMailGet(ETINT32 itemId, EDSRecord& record, const char* answer) {
    ETUINT32 flags = 0;
    std::string_view rest = answer;
    if (rest.substr(0, kFullBody.size()) == kFullBody &&
        (rest.size() == kFullBody.size() || rest[kFullBody.size()] == ';')) {
        ClientLogPrintf(kMailLogMask, "The full body was sent from the server for record %d", itemId);
        flags |= kAnswerFullBody;
        rest.remove_prefix(kFullBody.size());
        while (!rest.empty() && rest.front() == ';')
            rest.remove_prefix(1);
    }
    if (rest.empty())
        return flags;
    flags |= kAnswerAttachments;
    ECAttachments& attachments = record.m_Attachments;
    for (ETINT32 i = 0; i < attachments.GetLength(); ++i) {
        ECAttachment* attachment = attachments.GetAt(i);
        // Only data the record parser wrote to a temporary file of its own; a path the document merely names is
        // never stored or deleted.
        if (attachment == nullptr || !attachment->bDeleteFile || attachment->csFileName.IsEmpty())
            continue;
        const char* file = attachment->csFileName.GetString();
        const char* name = attachment->csName.GetString();
        ETINT32 attachmentId = 0;
        const ETINT32 iRet = InsertAttachmentIntoDb(itemId, m_eDsType, file, name, &attachmentId);
        if (!QDAssertFunc(iRet == RETCODE_Success)) {
            if (attachmentId == 0)
                (void)FindAttachmentByName(m_eDsType, itemId, name, &attachmentId);
            if (attachmentId != 0)
                (void)SetAttachmentStatus(attachmentId,
                                          iRet == ERR_OutOfMemory ? kAttachmentNoMemory : kAttachmentStoreFailed);
        }
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }
    return flags;
}

void iPhoneMailDatastore::ParseFilteredAttachmentInfo(ETINT32 itemId, EDSRecord& record) {
    const char* namesField = textField(record, mailfield::kKeptBackNames);
    const char* sizesField = textField(record, mailfield::kKeptBackSizes);
    std::string_view names = namesField != nullptr ? namesField : "";
    const char* separator = ";";
    if (names.find('|') != std::string_view::npos) {
        separator = "|";
        names.remove_suffix(1);
    }
    if (names.empty())
        return;
    ECList<ECString> nameList;
    ECList<ECString> sizeList;
    (void)SplitString(ECString(std::string(names).c_str()), separator, nameList);
    (void)SplitString(ECString(sizesField != nullptr ? sizesField : ""), separator, sizeList);
    if (nameList.GetLength() != sizeList.GetLength())
        return;
    ECString* name = nameList.GetFirst();
    ECString* size = sizeList.GetFirst();
    for (; name != nullptr && size != nullptr; name = nameList.GetNext(), size = sizeList.GetNext()) {
        const ETINT32 iRet =
            InsertFilteredAttachmentIntoDb(itemId, m_eDsType, name->GetString(), parseSize(size->GetString()));
        QDAssertFunc(iRet == RETCODE_Success);
    }
}

ETINT32 iPhoneMailDatastore::ReadRecord(const ECArray<ETUINT8>& recordId, EDSRecord& record) {
    ETINT32 itemId = 0;
    if (recordId.GetLength() == 0) {
        qdipAssert(false, "0", __PRETTY_FUNCTION__, __FILE__, __LINE__);
        return ERR_Failure;
    }
    EmailItem* loaded = nullptr;
    if (!itemIdOf(recordId, itemId) || GetEmailFromDb(&loaded, itemId, 1) != RETCODE_Success || loaded == nullptr) {
        ClientLogPrintf(kMailLogMask, "iPhoneMailDatastore read record failed, expected existing record %d", itemId);
        return ERR_Failure;
    }
    const EmailItemPtr item(loaded);
    ETINT32 result = RETCODE_Success;
    if (item->bIsAmpMessage) {
        if (m_eDsType != DSType_SentMail) {
            putInt(record, mailfield::kModuleId, item->lModuleId);
            putInt(record, mailfield::kModuleVersion, item->lModuleVersion);
            putText(record, mailfield::kOriginalData, item->pcSubmittedData);
            putInt(record, mailfield::kFlags, item->bRead ? static_cast<ETINT32>(mailflag::kRead) : 0);
        }
        return result;
    }
    writeDeviceFields(*item, itemId, record, result);
    return result;
}

void iPhoneMailDatastore::writeDeviceFields(const EmailItem& item, ETINT32 itemId, EDSRecord& record, ETINT32& result) {
    if (m_eDsType == DSType_Inbox)
        putText(record, mailfield::kFolder, m_csFolderName.GetString());
    ETUINT32 flags = PriorityCodeOf(item.lPriority) << mailflag::kPriorityShift;
    if (item.bRead)
        flags |= mailflag::kRead;
    if (item.lPartialBody != 0)
        flags |= mailflag::kPartialBody;
    if (item.lMReqAction != 0)
        flags |= mailflag::kMeetingRequest;
    putInt(record, mailfield::kFlags, static_cast<ETINT32>(flags));

    char* request = nullptr;
    const ETINT32 requestCode = ProcessMailGetRequests(itemId, m_eDsType, &request, 1);
    if (requestCode == RETCODE_Success) {
        putText(record, mailfield::kMailGet, request);
        const ETINT32 iRet = IncreaseEmailVersion(itemId);
        if (!QDAssertFunc(iRet == RETCODE_Success))
            result = iRet;
    } else if (requestCode != kDatastoreNoSuchRecord) {
        result = requestCode;
    }
    std::free(request);

    putText(record, mailfield::kOriginalMailGuid, item.pcOriginalMailGuid);
    if (m_eDsType != DSType_Outbox)
        return;
    for (const TextColumn& column : kMailTexts)
        putText(record, column.field, item.*column.column);
    putText(record, mailfield::kBody, item.pcBody);
    ECDateTime received;
    NSTimeIntervalToECDateTime(static_cast<double>(item.lReceivedDate), received);
    (void)record.SetFieldValue(mailfield::kReceivedDate, ECField(received));
    if (item.lMailType >= 0 && item.lMailType <= kLastMailType)
        putInt(record, mailfield::kMailType, item.lMailType);
    if (!item.bIsMReq)
        return;
    putText(record, mailfield::kMReqUID, item.pcMReqUIDEmail);
    for (const TextColumn& column : kMeetingTexts)
        putText(record, column.field, item.*column.column);
    putInt(record, mailfield::kMReqResponse, MeetingResponseCodeOf(item.lMReqAction));
    (void)record.SetFieldValue(mailfield::kMReqStart, ECField(referenceZero()));
    (void)record.SetFieldValue(mailfield::kMReqDuration, ECField(ECTimeSpan(0.0)));
}

ETINT32 iPhoneMailDatastore::GetRecordVersion(const ECArray<ETUINT8>& recordId, tSyncRecordVer& version) {
    if (recordId.GetLength() == 0) {
        ClientLogPrintf(kMailLogMask, "iPhoneMailDatastore GetRecordVersion failed, record ID not supplied");
        return ERR_Failure;
    }
    ETINT32 itemId = 0;
    EmailItem* loaded = nullptr;
    if (!itemIdOf(recordId, itemId) || GetEmailFromDb(&loaded, itemId, 0) != RETCODE_Success || loaded == nullptr) {
        ClientLogPrintf(kMailLogMask, "iPhoneMailDatastore GetRecordVersion failed, expected existing record %d",
                        itemId);
        return ERR_Failure;
    }
    const EmailItemPtr item(loaded);
    version = static_cast<tSyncRecordVer>(item->lVersion);
    return RETCODE_Success;
}

ETINT32 iPhoneMailDatastore::DeleteRecord(ECArray<ETUINT8>& recordId) {
    if (recordId.GetLength() == 0) {
        ClientLogPrintf(kMailLogMask, "iPhoneMailDatastore DeleteRecord failed, record ID not supplied");
        return ERR_Failure;
    }
    ETINT32 itemId = 0;
    if (!itemIdOf(recordId, itemId))
        return kDatastoreNoSuchRecord;
    return DeleteEmailFromDb(itemId);
}

ETINT32 iPhoneMailDatastore::Truncate() {
    const ETINT32 result = TruncateDb(m_csFolderName.GetString());
    (void)DeleteAllAppIdsForDatastore(m_eDsType);
    return result;
}
