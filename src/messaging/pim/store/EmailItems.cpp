#include "messaging/pim/store/EmailItems.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "messaging/common/Assert.h"
#include "messaging/common/CriticalSection.h"
#include "messaging/pim/store/AppIdTable.h"
#include "messaging/pim/store/Attachments.h"
#include "messaging/pim/store/MessageStore.h"
#include "messaging/pim/store/SqlHelpers.h"
#include "messaging/pim/store/StoreReport.h"

namespace {

constexpr ETUINT32 kNoChangeKind = 0;  // the change reported after injected messages were deleted

// Column positions of "SELECT * FROM emailitems" (table order).
enum Column {
    cId = 0,
    cVersion,
    cFromAddr,
    cToAddr,
    cCc,
    cBcc,
    cReceivedDate,
    cSize,
    cRead,
    cPartialBody,
    cSubject,
    cBody,
    cOriginalMailGuid,
    cFolder,
    cMailType,
    cIsAmpMessage,
    cModuleId,
    cModuleVersion,
    cModuleName,
    cOriginalData,
    cSubmittedData,
    cIconIndex,
    cProcessed,
    cPriority,
    cWidgetCredentialId,
    cCopyProtected,
    cIsMReq,
    cMReqUIDEmail,
    cMReqLocation,
    cMReqWhenEmail,
    cMReqSubject,
    cMReqAction,
    cMReqType,
    cMReqChair,
    cMReqRequiredAttendees,
    cMReqOptionalAttendees,
};
// The short read lacks OriginalData: its later columns sit one place earlier.
constexpr int kShortShift = 1;

constexpr const char* kShortReadSql =
    "SELECT Id, Version, FromAddr, ToAddr, Cc, Bcc, ReceivedDate, Size, Read, PartialBody, Subject, Body, "
    "OriginalMailGuid, Folder, MailType, IsAmpMessage, ModuleId, ModuleVersion, ModuleName, SubmittedData, IconIndex, "
    "Processed, Priority, WidgetCredentialId FROM emailitems WHERE Id = ?";
constexpr const char* kInsertSql =
    "INSERT INTO emailitems (Version, FromAddr, ToAddr, Cc, Bcc, ReceivedDate, Size, Read, PartialBody, Subject, "
    "Body, OriginalMailGuid, Folder, MailType, IsAmpMessage, ModuleId, ModuleVersion, ModuleName, OriginalData, "
    "SubmittedData, IconIndex, Processed, Priority, WidgetCredentialId, CopyProtected, IsMReq, MReqUIDEmail, "
    "MReqLocation, MReqWhenEmail, MReqSubject, MReqAction, MReqType, MReqChair, MReqRequiredAttendees, "
    "MReqOptionalAttendees) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?)";
#define KOLVAET_EMAIL_UPDATE_COLUMNS                                                                               \
    "UPDATE emailitems SET Version = (Version + 1), FromAddr = ?, ToAddr = ?, Cc = ?, Bcc = ?, ReceivedDate = ?, " \
    "Size = ?, Read = ?, PartialBody = ?, Subject = ?, Body = ?, OriginalMailGuid = ?, Folder = ?, MailType = ?, " \
    "SubmittedData = ?, Processed = ?, Priority = ?, WidgetCredentialId = ?, CopyProtected = ?, IsMReq = ?, "      \
    "MReqUIDEmail = ?, MReqLocation = ?, MReqWhenEmail = ?, MReqSubject = ?, MReqAction = ?, MReqType = ?, "       \
    "MReqChair = ?, MReqRequiredAttendees = ?, MReqOptionalAttendees = ?"
constexpr const char* kUpdateSql = KOLVAET_EMAIL_UPDATE_COLUMNS " WHERE Id = ?";
constexpr const char* kUpdateWithOriginalDataSql = KOLVAET_EMAIL_UPDATE_COLUMNS ", OriginalData = ? WHERE Id = ?";
#undef KOLVAET_EMAIL_UPDATE_COLUMNS

sqlite3_stmt* g_pFullReadStatement = nullptr;
sqlite3_stmt* g_pShortReadStatement = nullptr;
sqlite3_stmt* g_pGetMessageTypeStatement = nullptr;
sqlite3_stmt* g_pInsertEmailStatement = nullptr;
sqlite3_stmt* g_pUpdateEmailStatement = nullptr;
sqlite3_stmt* g_pUpdateEmailWithOriginalDataStatement = nullptr;
sqlite3_stmt* g_pDeleteEmailStatement = nullptr;
sqlite3_stmt* g_pSetBodyStatusStatement = nullptr;
sqlite3_stmt* g_pIncreaseVersionStatement = nullptr;
sqlite3_stmt* g_pDeleteInjectedStatement = nullptr;
sqlite3_stmt* g_pSetWidgetCredentialIdStatement = nullptr;
sqlite3_stmt* g_pSetIsAmpMessageStatement = nullptr;
sqlite3_stmt* g_pGetWorkflowMessagesStatement = nullptr;
sqlite3_stmt* g_pDeleteWorkflowMessagesStatement = nullptr;

std::atomic<PimChangeNotifier> g_pimChangeNotifier{nullptr};

void registerEmailFinalizer() {
    RegisterStoreStatementFinalizerOnce<&FinalizeEmailStatements>();
}

ETINT32 datastoreTypeOf(const char* folder) {
    if (folder != nullptr && std::strcmp(folder, "Sent Mail") == 0)
        return kSentMailType;
    if (folder != nullptr && std::strcmp(folder, "Outbox") == 0)
        return kOutboxType;
    return kInboxType;
}

char* copyText(const char* text) {
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy != nullptr)
        std::memcpy(copy, text, length + 1);
    return copy;
}

// The texts of a record, in one place for freeing and for the out-of-memory check of a read.
template <typename F>
void forEachText(EmailItem* item, F f) {
    for (auto member :
         {&EmailItem::pcFromAddr, &EmailItem::pcToAddr, &EmailItem::pcCc, &EmailItem::pcBcc, &EmailItem::pcSubject,
          &EmailItem::pcBody, &EmailItem::pcOriginalMailGuid, &EmailItem::pcFolder, &EmailItem::pcModuleName,
          &EmailItem::pcOriginalData, &EmailItem::pcSubmittedData, &EmailItem::pcMReqUIDEmail,
          &EmailItem::pcMReqLocation, &EmailItem::pcMReqWhenEmail, &EmailItem::pcMReqSubject, &EmailItem::pcMReqChair,
          &EmailItem::pcMReqRequiredAttendees, &EmailItem::pcMReqOptionalAttendees})
        f(item->*member);
}

// Reads the statement's row into a new record (full: the "SELECT *" row; else the short read's row).
ETINT32 CopyEmail(sqlite3_stmt* pDbStatement, EmailItem** out, int full) {
    QDAssertFunc(pDbStatement != NULL);
    auto* item = static_cast<EmailItem*>(std::calloc(1, sizeof(EmailItem)));
    if (item == nullptr) {
        QDAssertFunc(0);
        return kStoreNoMemory;
    }
    bool memoryShort = false;
    auto text = [&](int column, int32_t maxChars = 0) {
        char* copy = CopyColumnText(pDbStatement, column, maxChars);
        memoryShort = memoryShort || copy == nullptr;
        return copy;
    };
    auto integer = [&](int column) { return sqlite3_column_int(pDbStatement, column); };
    item->lId = integer(cId);
    item->lVersion = integer(cVersion);
    item->pcFromAddr = text(cFromAddr);
    item->pcToAddr = text(cToAddr);
    item->pcCc = text(cCc);
    item->pcBcc = text(cBcc);
    item->lReceivedDate = integer(cReceivedDate);
    item->lSize = integer(cSize);
    item->bRead = integer(cRead) != 0;
    item->pcSubject = text(cSubject);
    item->pcFolder = text(cFolder);
    item->bIsAmpMessage = integer(cIsAmpMessage) == 1;
    if (item->bIsAmpMessage) {
        item->lModuleId = integer(cModuleId);
        item->lModuleVersion = integer(cModuleVersion);
        item->pcModuleName = text(cModuleName);
        const int shift = full != 0 ? 0 : kShortShift;
        if (full != 0)
            item->pcOriginalData = text(cOriginalData);
        item->pcSubmittedData = text(cSubmittedData - shift);
        item->lIconIndex = integer(cIconIndex - shift);
        item->bProcessed = integer(cProcessed - shift) == 1;
        item->lPriority = integer(cPriority - shift);
        item->lWidgetCredentialId = integer(cWidgetCredentialId - shift);
    } else {
        item->lPriority = integer(cPriority);
        item->lWidgetCredentialId = integer(cWidgetCredentialId);
        item->bCopyProtected = integer(cCopyProtected) != 0;
        item->lPartialBody = integer(cPartialBody);
        item->pcBody = text(cBody, full != 0 ? 0 : kShortBodyChars);
        item->pcOriginalMailGuid = text(cOriginalMailGuid);
        item->lMailType = integer(cMailType);
        item->bIsMReq = integer(cIsMReq) == 1;
        item->pcMReqUIDEmail = text(cMReqUIDEmail);
        item->pcMReqLocation = text(cMReqLocation);
        item->pcMReqWhenEmail = text(cMReqWhenEmail);
        item->pcMReqSubject = text(cMReqSubject);
        item->lMReqAction = integer(cMReqAction);
        item->lMReqType = integer(cMReqType);
        item->pcMReqChair = text(cMReqChair);
        item->pcMReqRequiredAttendees = text(cMReqRequiredAttendees);
        item->pcMReqOptionalAttendees = text(cMReqOptionalAttendees);
    }
    if (memoryShort) {
        FreeEmail(item, 1);
        return kStoreNoMemory;
    }
    *out = item;
    return kStoreSuccess;
}

// 100 with *isAmp; -3 no row; -1 failure. Runs under the caller's lock.
ETINT32 GetMessageType(bool* isAmp, ETINT32 id) {
    ClientLogPrintf(kClientLogStoreMask, "GetMessageType, row=%d", id);
    int rc = PrepareCached(g_pGetMessageTypeStatement, "SELECT IsAmpMessage FROM emailitems WHERE Id = ?");
    if (rc != SQLITE_OK) {
        ClientLogPrintf(kClientLogStoreMask,
                        "GetMessageType sqlite3_prepare_v2 unexpected db error %d with message '%s'", rc,
                        StoreErrorMessage());
        return kStoreFailure;
    }
    if (SqlBindInt(g_pGetMessageTypeStatement, 1, id) != kStoreSuccess) {
        ClientLogPrintf(kClientLogStoreMask, "GetMessageType bind unexpected db error %d with message '%s'", -1,
                        StoreErrorMessage());
        DropCached(g_pGetMessageTypeStatement);
        return kStoreFailure;
    }
    rc = sqlite3_step(g_pGetMessageTypeStatement);
    ETINT32 result = kStoreFailure;
    if (rc == SQLITE_ROW) {
        *isAmp = sqlite3_column_int(g_pGetMessageTypeStatement, 0) == 1;
        result = SQLITE_ROW;
    } else if (rc == SQLITE_DONE) {
        result = kStoreNoSuchRow;
    } else {
        ClientLogPrintf(kClientLogStoreMask, "GetEmailFromDB step unexpected db error %d with message '%s'", rc,
                        StoreErrorMessage());
        DropCached(g_pGetMessageTypeStatement);
        return kStoreFailure;
    }
    sqlite3_reset(g_pGetMessageTypeStatement);
    ClientLogPrintf(kClientLogStoreMask, "GetMessageType, row=%d, bIsAmpMessage = %d, returning %d", id, *isAmp ? 1 : 0,
                    result);
    return result;
}

// The texts of one single-statement operation.
struct SimpleTexts {
    const char* prepare;
    const char* bind;
    const char* step;
};

// The pattern of the single-statement operations, with the lock and OpenDb already done. 0, -1, or -3 when
// countChanges is set and no row changed.
ETINT32 runSimple(sqlite3_stmt*& slot, const char* sql, std::initializer_list<ETINT32> values, const SimpleTexts& t,
                  bool countChanges) {
    int rc = PrepareCached(slot, sql);
    if (rc != SQLITE_OK) {
        ClientLogPrintf(kClientLogStoreMask, t.prepare, rc, StoreErrorMessage());
        return kStoreFailure;
    }
    int index = 1;
    for (ETINT32 value : values) {
        const ETINT32 bound = SqlBindInt(slot, index++, value);
        if (bound != kStoreSuccess) {
            ClientLogPrintf(kClientLogStoreMask, t.bind, bound, StoreErrorMessage());
            DropCached(slot);
            return kStoreFailure;
        }
    }
    rc = sqlite3_step(slot);
    if (rc != SQLITE_DONE) {
        ClientLogPrintf(kClientLogStoreMask, t.step, rc, StoreErrorMessage());
        DropCached(slot);
        return kStoreFailure;
    }
    const int changed = sqlite3_changes(MsgDb());
    sqlite3_reset(slot);
    return countChanges && changed < 1 ? kStoreNoSuchRow : kStoreSuccess;
}

// Binds the record's columns from `first` on in the order of `texts`/`numbers` interleaved as the statements list
// them. The helpers below keep that order in one place per statement.
class Binder {
  public:
    explicit Binder(sqlite3_stmt* statement) : statement_(statement) {}
    Binder& text(const char* value) {
        if (status_ == kStoreSuccess)
            status_ = SqlBindText(statement_, index_, value);
        ++index_;
        return *this;
    }
    Binder& body(const char* value) {
        if (status_ == kStoreSuccess)
            status_ = SqlBindTextTruncating(statement_, index_, value);
        ++index_;
        return *this;
    }
    Binder& number(ETINT32 value) {
        if (status_ == kStoreSuccess)
            status_ = SqlBindInt(statement_, index_, value);
        ++index_;
        return *this;
    }
    Binder& flag(bool value) { return number(value ? 1 : 0); }
    ETINT32 status() const { return status_; }

  private:
    sqlite3_stmt* statement_ = nullptr;
    int index_ = 1;
    ETINT32 status_ = kStoreSuccess;
};

// The two runs of columns that inserting and updating an email bind alike, each in table order: the message itself
// (From through Folder) and its processing and meeting-request state (Processed through the optional attendees).
Binder& bindMessageColumns(Binder& bind, const EmailItem& e) {
    return bind.text(e.pcFromAddr)
        .text(e.pcToAddr)
        .text(e.pcCc)
        .text(e.pcBcc)
        .number(e.lReceivedDate)
        .number(e.lSize)
        .flag(e.bRead)
        .number(e.lPartialBody)
        .text(e.pcSubject)
        .body(e.pcBody)
        .text(e.pcOriginalMailGuid)
        .text(e.pcFolder);
}

Binder& bindProcessingColumns(Binder& bind, const EmailItem& e) {
    return bind.flag(e.bProcessed)
        .number(e.lPriority)
        .number(e.lWidgetCredentialId)
        .flag(e.bCopyProtected)
        .flag(e.bIsMReq)
        .text(e.pcMReqUIDEmail)
        .text(e.pcMReqLocation)
        .text(e.pcMReqWhenEmail)
        .text(e.pcMReqSubject)
        .number(e.lMReqAction)
        .number(e.lMReqType)
        .text(e.pcMReqChair)
        .text(e.pcMReqRequiredAttendees)
        .text(e.pcMReqOptionalAttendees);
}

}  // namespace

void SetPimChangeNotifier(PimChangeNotifier notifier) {
    g_pimChangeNotifier.store(notifier);
}

ETINT32 GetEmailFromDb(EmailItem** item, ETINT32 id, int full) {
    csLock lock(&DbCriticalSection(), "GetEmailFromDb");
    ClientLogPrintf(kClientLogStoreMask, "GetEmailFromDb, row=%d", id);
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    registerEmailFinalizer();
    if (!QDAssertFunc(item != NULL))
        return kStoreFailure;
    int rc = PrepareCached(g_pFullReadStatement, "SELECT * FROM emailitems WHERE Id = ?");
    if (rc != SQLITE_OK) {
        ClientLogPrintf(kClientLogStoreMask,
                        "GetEmailFromDB sqlite3_prepare_v2 unexpected db error %d with message '%s'", rc,
                        StoreErrorMessage());
        return kStoreFailure;
    }
    if (SqlBindInt(g_pFullReadStatement, 1, id) != kStoreSuccess) {
        ClientLogPrintf(kClientLogStoreMask, "GetEmailFromDB bind unexpected db error %d with message '%s'", -1,
                        StoreErrorMessage());
        DropCached(g_pFullReadStatement);
        return kStoreFailure;
    }
    rc = PrepareCached(g_pShortReadStatement, kShortReadSql);
    if (rc != SQLITE_OK) {
        ClientLogPrintf(kClientLogStoreMask,
                        "GetEmailFromDB sqlite3_prepare_v2 for no xml unexpected db error %d with message '%s'", rc,
                        StoreErrorMessage());
        sqlite3_reset(g_pFullReadStatement);
        return kStoreFailure;
    }
    if (SqlBindInt(g_pShortReadStatement, 1, id) != kStoreSuccess) {
        ClientLogPrintf(kClientLogStoreMask, "GetEmailFromDB bind for no xml unexpected db error %d with message '%s'",
                        -1, StoreErrorMessage());
        DropCached(g_pShortReadStatement);
        sqlite3_reset(g_pFullReadStatement);
        return kStoreFailure;
    }
    bool isAmp = false;
    ETINT32 result = GetMessageType(&isAmp, id);
    if (result == SQLITE_ROW) {
        const bool fullRead = !isAmp || full != 0;
        sqlite3_stmt* read = fullRead ? g_pFullReadStatement : g_pShortReadStatement;
        rc = sqlite3_step(read);
        if (rc == SQLITE_ROW) {
            result = CopyEmail(read, item, fullRead ? full : 0);
        } else if (rc == SQLITE_DONE) {
            result = kStoreNoSuchRow;
        } else {
            result = kStoreFailure;
        }
    }
    if (result != kStoreSuccess && result != kStoreNoSuchRow && result != kStoreNoMemory) {
        ClientLogPrintf(kClientLogStoreMask, "GetEmailFromDB step unexpected db error %d with message '%s'", result,
                        StoreErrorMessage());
        DropCached(g_pFullReadStatement);
        DropCached(g_pShortReadStatement);
        return kStoreFailure;
    }
    sqlite3_reset(g_pFullReadStatement);
    sqlite3_reset(g_pShortReadStatement);
    ClientLogPrintf(kClientLogStoreMask, "GetEmailFromDb, row=%d, returning %d", id, result);
    return result;
}

ETINT32 InsertEmailIntoDb(const EmailItem* pEmailItem, ETINT32* rowId, const char* appId) {
    csLock lock(&DbCriticalSection(), "InsertEmailIntoDb");
    ClientLogPrintf(kClientLogStoreMask, "InsertEmailIntoDb");
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    registerEmailFinalizer();
    if (!QDAssertFunc(pEmailItem != NULL) || !QDAssertFunc(rowId != NULL))
        return kStoreFailure;
    int rc = PrepareCached(g_pInsertEmailStatement, kInsertSql);
    if (rc != SQLITE_OK) {
        ClientLogPrintf(kClientLogStoreMask,
                        "InsertEmailIntoDB sqlite3_prepare_v2 unexpected db error %d with message '%s'", rc,
                        StoreErrorMessage());
        return kStoreFailure;
    }
    const EmailItem& e = *pEmailItem;
    Binder bind(g_pInsertEmailStatement);
    bind.number(1);  // a new row starts at Version 1, whatever the record says
    bindMessageColumns(bind, e);
    QDAssertFunc(pEmailItem->lMailType >= DONT_KNOW && pEmailItem->lMailType <= FORWARD);
    bind.number(e.lMailType)
        .flag(e.bIsAmpMessage)
        .number(e.lModuleId)
        .number(e.lModuleVersion)
        .text(e.pcModuleName)
        .text(e.pcOriginalData)
        .text(e.pcSubmittedData)
        .number(e.lIconIndex);
    bindProcessingColumns(bind, e);
    ETINT32 result = kStoreSuccess;
    if (bind.status() != kStoreSuccess) {
        ClientLogPrintf(kClientLogStoreMask, "InsertEmailIntoDb bind unexpected db error %d and message '%s'",
                        bind.status(), StoreErrorMessage());
        DropCached(g_pInsertEmailStatement);
        result = bind.status() == kStoreNoMemory ? kStoreNoMemory : kStoreFailure;
    } else {
        rc = sqlite3_step(g_pInsertEmailStatement);
        if (rc == SQLITE_DONE) {
            *rowId = static_cast<ETINT32>(sqlite3_last_insert_rowid(MsgDb()));
            sqlite3_reset(g_pInsertEmailStatement);
            result = InsertAppId(datastoreTypeOf(e.pcFolder), *rowId, appId);
            if (result != kStoreSuccess)
                ClientLogPrintf(kClientLogStoreMask, "InsertAppId call from InsertEmailIntoDb failed, iRet=%d", result);
        } else {
            ClientLogPrintf(kClientLogStoreMask, "InsertEmailIntoDb step unexpected db error %d and message '%s'", rc,
                            StoreErrorMessage());
            DropCached(g_pInsertEmailStatement);
            result = kStoreFailure;
        }
    }
    if (e.pcSubject != nullptr)
        ClientLogPrintf(kClientLogStoreMask, "InsertEmailIntoDb, subject=%s, row=%d, returning %d", e.pcSubject, *rowId,
                        result);
    else
        ClientLogPrintf(kClientLogStoreMask, "InsertEmailIntoDb, returning %d, row=%d", result, *rowId);
    return result;
}

ETINT32 UpdateEmailIntoDb(const EmailItem* pEmailItem, ETINT32 id) {
    csLock lock(&DbCriticalSection(), "UpdateEmailIntoDb");
    ClientLogPrintf(kClientLogStoreMask, "UpdateEmailIntoDb, row=%d", id);
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    registerEmailFinalizer();
    if (!QDAssertFunc(pEmailItem != NULL))
        return kStoreFailure;
    const EmailItem& e = *pEmailItem;
    const bool withOriginalData = e.pcOriginalData != nullptr;
    sqlite3_stmt*& slot = withOriginalData ? g_pUpdateEmailWithOriginalDataStatement : g_pUpdateEmailStatement;
    int rc = PrepareCached(slot, withOriginalData ? kUpdateWithOriginalDataSql : kUpdateSql);
    if (rc != SQLITE_OK) {
        ClientLogPrintf(kClientLogStoreMask,
                        withOriginalData
                            ? "UpdateEmailIntoDB (With OriginalData) sqlite3_prepare_v2 unexpected db error %d with "
                              "message '%s'"
                            : "UpdateEmailIntoDB sqlite3_prepare_v2 unexpected db error %d with message '%s'",
                        rc, StoreErrorMessage());
        return kStoreFailure;
    }
    Binder bind(slot);
    bindMessageColumns(bind, e).number(e.lMailType).text(e.pcSubmittedData);
    bindProcessingColumns(bind, e);
    if (withOriginalData)
        bind.text(e.pcOriginalData);
    bind.number(id);
    ETINT32 result = kStoreSuccess;
    if (bind.status() != kStoreSuccess) {
        ClientLogPrintf(kClientLogStoreMask, "UpdateEmailIntoDb bind unexpected db error %d and message '%s'",
                        bind.status(), StoreErrorMessage());
        DropCached(slot);
        result = bind.status() == kStoreNoMemory ? kStoreNoMemory : kStoreFailure;
    } else {
        rc = sqlite3_step(slot);
        if (rc == SQLITE_DONE) {
            result = sqlite3_changes(MsgDb()) >= 1 ? kStoreSuccess : kStoreNoSuchRow;
            sqlite3_reset(slot);
        } else {
            ClientLogPrintf(kClientLogStoreMask, "UpdateEmailIntoDb step unexpected db error %d and message '%s'", rc,
                            StoreErrorMessage());
            DropCached(slot);
            result = kStoreFailure;
        }
    }
    if (e.pcSubject != nullptr)
        ClientLogPrintf(kClientLogStoreMask, "UpdateEmailIntoDb, subject=%s, row=%d, returning %d", e.pcSubject, id,
                        result);
    else
        ClientLogPrintf(kClientLogStoreMask, "UpdateEmailIntoDb, row=%d, returning %d", id, result);
    return result;
}

ETINT32 DeleteEmailFromDb(ETINT32 id) {
    csLock lock(&DbCriticalSection(), "DeleteEmailFromDb");
    ClientLogPrintf(kClientLogStoreMask, "DeleteEmailFromDb, row=%d", id);
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    registerEmailFinalizer();
    int rc = PrepareCached(g_pDeleteEmailStatement, "DELETE FROM emailitems WHERE Id = ?");
    ETINT32 result = kStoreSuccess;
    if (rc != SQLITE_OK) {
        ClientLogPrintf(kClientLogStoreMask,
                        "DeleteEmailIntoDB sqlite3_prepare_v2 unexpected db error %d with message '%s'", rc,
                        StoreErrorMessage());
        return kStoreFailure;
    }
    if (SqlBindInt(g_pDeleteEmailStatement, 1, id) != kStoreSuccess) {
        ClientLogPrintf(kClientLogStoreMask, "DeleteEmailIntoDb bind unexpected db error %d and message '%s'", -1,
                        StoreErrorMessage());
        DropCached(g_pDeleteEmailStatement);
        result = kStoreFailure;
    } else {
        if (DeleteAttachments(id) != kStoreSuccess)
            ClientLogPrintf(kClientLogStoreMask, "DeleteEmailIntoDb failed to delete attachments. ");
        rc = sqlite3_step(g_pDeleteEmailStatement);
        if (rc == SQLITE_DONE) {
            sqlite3_reset(g_pDeleteEmailStatement);
        } else {
            ClientLogPrintf(kClientLogStoreMask, "DeleteEmailIntoDb step unexpected db error %d and message '%s'", rc,
                            StoreErrorMessage());
            DropCached(g_pDeleteEmailStatement);
            result = kStoreFailure;
        }
    }
    ClientLogPrintf(kClientLogStoreMask, "DeleteEmailFromDb, row=%d, returning %d", id, result);
    return result;
}

ETINT32 TruncateDb(const char* folder) {
    csLock lock(&DbCriticalSection(), "TruncateDb");
    ClientLogPrintf(kClientLogStoreMask, "TruncateDb");
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(
        MsgDb(), folder == nullptr ? "DELETE FROM emailitems WHERE 1" : "DELETE FROM emailitems WHERE Folder = ?", -1,
        &raw, nullptr);
    StatementHandle pDbStatement(raw);
    if (rc != SQLITE_OK) {
        ClientLogPrintf(kClientLogStoreMask, "TruncateDb sqlite3_prepare_v2 unexpected db error %d", rc);
        return kStoreFailure;
    }
    QDAssertFunc(pDbStatement.get() != NULL);
    if (folder != nullptr && SqlBindText(pDbStatement.get(), 1, folder) != kStoreSuccess)
        return kStoreFailure;
    const ETINT32 cleaned = folder == nullptr ? CleanAllAttachments() : CleanAttachements(folder);
    if (cleaned != kStoreSuccess)
        ClientLogPrintf(kClientLogStoreMask, "TruncateDb, failed to clean attachments.");
    rc = sqlite3_step(pDbStatement.get());
    const ETINT32 result = rc == SQLITE_DONE || rc == SQLITE_OK ? kStoreSuccess : rc;
    ClientLogPrintf(kClientLogStoreMask, "TruncateDb, returning %d", result);
    return result;
}

ETINT32 SetBodyStatus(ETINT32 id, ETINT32 status) {
    csLock lock(&DbCriticalSection(), "SetBodyStatus");
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    registerEmailFinalizer();
    static constexpr SimpleTexts kTexts{"SetBodyStatus sqlite3_prepare_v2 unexpected db error %d with message '%s'",
                                        "SetBodyStatus bind unexpected db error %d and message '%s'",
                                        "SetBodyStatus step unexpected db error %d and message '%s'"};
    const ETINT32 result = runSimple(g_pSetBodyStatusStatement, "UPDATE emailitems SET PartialBody = ? WHERE Id = ?",
                                     {status, id}, kTexts, false);
    ClientLogPrintf(kClientLogStoreMask, "SetBodyStatus, returning %d", result);
    return result;
}

ETINT32 IncreaseEmailVersion(ETINT32 id) {
    csLock lock(&DbCriticalSection(), "IncreaseEmailVersion");
    ClientLogPrintf(kClientLogStoreMask, "IncreaseEmailVersion, row=%d", id);
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    registerEmailFinalizer();
    static constexpr SimpleTexts kTexts{
        "IncreaseEmailVersion sqlite3_prepare_v2 unexpected db error %d with message '%s'",
        "IncreaseEmailVersion bind unexpected db error %d and message '%s'",
        "IncreaseEmailVersion step unexpected db error %d and message '%s'"};
    const ETINT32 result = runSimple(g_pIncreaseVersionStatement,
                                     "UPDATE emailitems SET Version = (Version + 1) WHERE Id = ?", {id}, kTexts, true);
    ClientLogPrintf(kClientLogStoreMask, "IncreaseEmailVersion, row=%d, returning %d", id, result);
    return result;
}

ETINT32 DeleteInjectedWidgetMessages(ETINT32 credentialId) {
    csLock lock(&DbCriticalSection(), "DeleteInjectedWidgetMessages");
    ClientLogPrintf(kClientLogStoreMask, "DeleteInjectedWidgetMessages, cred ID = %d", credentialId);
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    registerEmailFinalizer();
    static constexpr SimpleTexts kTexts{
        "DeleteInjectedWidgetMessages sqlite3_prepare_v2 unexpected db error %d with message '%s'",
        "DeleteInjectedWidgetMessages bind unexpected db error %d and message '%s'",
        "DeleteInjectedWidgetMessages step unexpected db error %d and message '%s'"};
    const ETINT32 result = runSimple(g_pDeleteInjectedStatement, "DELETE FROM emailitems WHERE WidgetCredentialId = ?",
                                     {credentialId}, kTexts, false);
    if (result == kStoreSuccess) {
        if (PimChangeNotifier notify = g_pimChangeNotifier.load())
            notify(kInboxType, 0, kNoChangeKind);
    }
    ClientLogPrintf(kClientLogStoreMask, "DeleteInjectedWidgetMessages, row=%d, returning %d", credentialId, result);
    return result;
}

ETINT32 SetWidgetCredentialId(ETINT32 id, ETINT32 credentialId) {
    csLock lock(&DbCriticalSection(), "SetWidgetCredentialId");
    ClientLogPrintf(kClientLogStoreMask, "SetWidgetCredentialId, row = %d, cred ID = %d", id, credentialId);
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    registerEmailFinalizer();
    static constexpr SimpleTexts kTexts{
        "SetWidgetCredentialId sqlite3_prepare_v2 unexpected db error %d with message '%s'",
        "SetWidgetCredentialId bind unexpected db error %d and message '%s'",
        "SetWidgetCredentialId step unexpected db error %d and message '%s'"};
    const ETINT32 result =
        runSimple(g_pSetWidgetCredentialIdStatement, "UPDATE emailitems SET WidgetCredentialId = ? WHERE Id = ?",
                  {credentialId, id}, kTexts, false);
    ClientLogPrintf(kClientLogStoreMask, "SetWidgetCredentialId, returning %d", result);
    return result;
}

ETINT32 SetIsAmpMessage(ETINT32 moduleId, ETINT32 moduleVersion, ETINT32 isAmp) {
    csLock lock(&DbCriticalSection(), "SetIsAmpMessage");
    ClientLogPrintf(kClientLogStoreMask, "SetIsAmpMessage, lModuleId = %d, lModuleVersion = %d, IsAmpMessage = %d",
                    moduleId, moduleVersion, isAmp);
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    registerEmailFinalizer();
    static constexpr SimpleTexts kTexts{
        "g_pSetIsAmpMessageStatement sqlite3_prepare_v2 unexpected db error %d with message '%s'",
        "SetIsAmpMessage bind unexpected db error %d and message '%s'",
        "SetIsAmpMessage step unexpected db error %d and message '%s'"};
    const ETINT32 result = runSimple(g_pSetIsAmpMessageStatement,
                                     "UPDATE emailitems SET IsAmpMessage = ? WHERE ModuleId = ? AND ModuleVersion = ?",
                                     {isAmp, moduleId, moduleVersion}, kTexts, false);
    ClientLogPrintf(kClientLogStoreMask, "SetIsAmpMessage, returning %d", result);
    return result;
}

ETINT32 ProcessMailGetRequests(ETINT32 id, ETINT32 dsType, char** request, int markRequested) {
    if (!QDAssertFunc(request != NULL))
        return kStoreFailure;
    csLock lock(&DbCriticalSection(), "ProcessMailGetRequests");
    EmailItem* item = nullptr;
    ETINT32 rc = GetEmailFromDb(&item, id, 1);
    if (rc != kStoreSuccess)
        return rc;
    // The record goes on every way out.
    struct ItemGuard {
        EmailItem* item;
        ~ItemGuard() { FreeEmail(item, 1); }
    } guard{item};

    *request = nullptr;
    bool forbidden = false;
    bool bodyChosen = false;
    ETINT32 chosenAttachment = 0;
    if (item->lPartialBody == kBodyPartial) {
        *request = copyText(kFullBodyRequest);
        if (*request == nullptr)
            return kStoreNoMemory;
        bodyChosen = true;
    } else if (item->lPartialBody == kBodyRequested) {
        forbidden = true;  // the body is on its way: nothing else until it is in
    }
    if (!forbidden) {
        AttachmentInformation* list = nullptr;
        int count = 0;
        const ETINT32 iRet = GetRequestedAttachmentsFromDb(item->lId, dsType, &list, &count);
        QDAssertFunc(iRet == RETCODE_Success);
        for (int i = 0; i < count; ++i) {
            if (list[i].lStatus == kAttachmentRequested) {
                forbidden = true;
            } else if (!bodyChosen && chosenAttachment == 0) {
                *request = copyText(list[i].pcDisplayName);
                if (*request == nullptr) {
                    FreeAttachmentInformation(list, count);
                    return kStoreNoMemory;
                }
                chosenAttachment = list[i].lAttachmentId;
            }
            if (forbidden && (bodyChosen || chosenAttachment != 0))
                break;
        }
        FreeAttachmentInformation(list, count);
    }
    auto drop = [&](ETINT32 result) {
        std::free(*request);
        *request = nullptr;
        return result;
    };
    if (bodyChosen || chosenAttachment != 0) {
        if (forbidden)
            return drop(kStoreNoSuchRow);
        if (markRequested == 0)
            return kStoreSuccess;
        if (bodyChosen) {
            rc = SetBodyStatus(id, kBodyRequested);
            if (rc != kStoreSuccess)
                return drop(rc);
            ClientLogPrintf(kClientLogStoreMask, "iPhoneMailDatastore requesting full body for %d", id);
            return kStoreSuccess;
        }
        rc = SetAttachmentStatus(chosenAttachment, kAttachmentRequested);
        if (rc != kStoreSuccess)
            return drop(rc);
        ClientLogPrintf(kClientLogStoreMask, "iPhoneMailDatastore requesting attachment %s", *request);
        return kStoreSuccess;
    }
    return kStoreNoSuchRow;
}

ETINT32 DeleteWorkflowMessages(ETINT32 moduleId, ETINT32 version, ECList<ETINT32>* deleted) {
    ECList<ETINT32>* pvMessagesDeleted = deleted;
    if (!QDAssertFunc(pvMessagesDeleted != NULL))
        return kStoreFailure;
    csLock lock(&DbCriticalSection(), "DeleteWorkflowMessages");
    ClientLogPrintf(kClientLogStoreMask, "DeleteWorkflowMessages, iModuleId=%d, iVersion=%d", moduleId, version);
    if (OpenDb() != kStoreSuccess)
        return kStoreFailure;
    registerEmailFinalizer();
    int rc = PrepareCached(g_pGetWorkflowMessagesStatement,
                           "SELECT Id FROM emailitems WHERE IsAmpMessage = 1 AND ModuleId = ? AND ModuleVersion = ?");
    if (rc != SQLITE_OK) {
        ClientLogPrintf(kClientLogStoreMask,
                        "g_pGetWorkflowMessagesStatement sqlite3_prepare_v2 unexpected db error %d with message '%s'",
                        rc, StoreErrorMessage());
        return kStoreFailure;
    }
    ETINT32 result = kStoreSuccess;
    if (SqlBindInt(g_pGetWorkflowMessagesStatement, 1, moduleId) != kStoreSuccess ||
        SqlBindInt(g_pGetWorkflowMessagesStatement, 2, version) != kStoreSuccess) {
        ClientLogPrintf(kClientLogStoreMask, "DeleteWorkflowMessages bind get unexpected db error %d with message '%s'",
                        -1, StoreErrorMessage());
        DropCached(g_pGetWorkflowMessagesStatement);
        result = kStoreFailure;
    }
    if (result == kStoreSuccess) {
        while ((rc = sqlite3_step(g_pGetWorkflowMessagesStatement)) == SQLITE_ROW)
            deleted->AddLast(sqlite3_column_int(g_pGetWorkflowMessagesStatement, 0));
        if (rc != SQLITE_DONE) {
            ClientLogPrintf(kClientLogStoreMask, "DeleteWorkflowMessages step unexpected db error %d with message '%s'",
                            rc, StoreErrorMessage());
            DropCached(g_pGetWorkflowMessagesStatement);
            result = kStoreFailure;
        } else {
            sqlite3_reset(g_pGetWorkflowMessagesStatement);
            rc = PrepareCached(g_pDeleteWorkflowMessagesStatement,
                               "DELETE FROM emailitems WHERE IsAmpMessage = 1 AND ModuleId = ? AND ModuleVersion = ?");
            if (rc != SQLITE_OK) {
                ClientLogPrintf(kClientLogStoreMask,
                                "g_pDeleteWorkflowMessagesStatement sqlite3_prepare_v2 unexpected db error %d with "
                                "message '%s'",
                                rc, StoreErrorMessage());
                return kStoreFailure;
            }
            static constexpr SimpleTexts kTexts{
                "g_pDeleteWorkflowMessagesStatement sqlite3_prepare_v2 unexpected db error %d with message '%s'",
                "DeleteWorkflowMessages bind delete unexpected db error %d with message '%s'",
                "g_pDeleteWorkflowMessagesStatement step unexpected db error %d and message '%s'"};
            result = runSimple(g_pDeleteWorkflowMessagesStatement,
                               "DELETE FROM emailitems WHERE IsAmpMessage = 1 AND ModuleId = ? AND ModuleVersion = ?",
                               {moduleId, version}, kTexts, false);
        }
    }
    ClientLogPrintf(kClientLogStoreMask, "DeleteWorkflowMessages returning %d, num records deleted = %d", result,
                    static_cast<int>(deleted->GetLength()));
    return result;
}

void FreeEmail(EmailItem* pEmailItem, int freeTexts) {
    if (!QDAssertFunc(pEmailItem != NULL))
        return;
    if (freeTexts != 0)
        forEachText(pEmailItem, [](char*& text) {
            std::free(text);
            text = nullptr;
        });
    std::free(pEmailItem);
}

void FinalizeEmailStatements() {
    csLock lock(&DbCriticalSection(), "FinalizeEmailStatements");
    for (sqlite3_stmt** slot :
         {&g_pFullReadStatement, &g_pShortReadStatement, &g_pGetMessageTypeStatement, &g_pInsertEmailStatement,
          &g_pUpdateEmailStatement, &g_pUpdateEmailWithOriginalDataStatement, &g_pDeleteEmailStatement,
          &g_pSetBodyStatusStatement, &g_pIncreaseVersionStatement, &g_pDeleteInjectedStatement,
          &g_pSetWidgetCredentialIdStatement, &g_pSetIsAmpMessageStatement, &g_pGetWorkflowMessagesStatement,
          &g_pDeleteWorkflowMessagesStatement})
        DropCached(*slot);
    FinalizeAttachmentStatements();
}
