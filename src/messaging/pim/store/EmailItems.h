// The table "emailitems": the device's mail items of the folders "Inbox", "Outbox" and "Sent Mail" (among them
// meeting requests) and the application messages injected for server-delivered applications (IsAmpMessage 1,
// tied to a module id and version), each read into and written from one in-memory EmailItem.
//
// Records read are calloc'd with malloc'd texts; the caller frees them with FreeEmail(item, 1). A null text
// stands for NULL when writing and reads back as "". Results: 0, -1 failure, -3 no such row, -500 no memory. Any
// thread; each call takes the store lock (the lock is recursive, so these may call one another).
#pragma once

#include "messaging/common/ECList.h"
#include "messaging/common/MessagingTypes.h"

// Datastore types of the mail folders.
inline constexpr ETINT32 kInboxType = 4;
inline constexpr ETINT32 kOutboxType = 5;
inline constexpr ETINT32 kSentMailType = 6;

// Mail types.
inline constexpr ETINT32 DONT_KNOW = 0;
inline constexpr ETINT32 FORWARD = 4;

// Body statuses the store gives meaning to.
inline constexpr ETINT32 kBodyPartial = 2;    // part of the body is stored; the full body may be asked for
inline constexpr ETINT32 kBodyRequested = 3;  // the full body has been asked for

// The request ProcessMailGetRequests gives for a mail's full body.
inline constexpr const char* kFullBodyRequest = "FullBody";

// Longest body a short read (full clear) returns, in characters.
inline constexpr ETINT32 kShortBodyChars = 255;

struct EmailItem {
    ETINT32 lId = 0;
    ETINT32 lVersion = 0;
    char* pcFromAddr = nullptr;
    char* pcToAddr = nullptr;
    char* pcCc = nullptr;
    char* pcBcc = nullptr;
    ETINT32 lReceivedDate = 0;
    ETINT32 lSize = 0;
    bool bRead = false;
    ETINT32 lPartialBody = 0;
    char* pcSubject = nullptr;
    char* pcBody = nullptr;  // longer than 32768 bytes: stored cut
    char* pcOriginalMailGuid = nullptr;
    char* pcFolder = nullptr;
    ETINT32 lMailType = 0;  // DONT_KNOW..FORWARD
    ETINT32 lPriority = 0;
    bool bIsAmpMessage = false;
    ETINT32 lModuleId = 0;
    ETINT32 lModuleVersion = 0;
    char* pcModuleName = nullptr;
    char* pcOriginalData = nullptr;
    char* pcSubmittedData = nullptr;
    ETINT32 lIconIndex = 0;
    bool bProcessed = false;
    ETINT32 lWidgetCredentialId = 0;
    bool bCopyProtected = false;
    bool bIsMReq = false;
    char* pcMReqUIDEmail = nullptr;
    char* pcMReqLocation = nullptr;
    char* pcMReqWhenEmail = nullptr;
    char* pcMReqSubject = nullptr;
    ETINT32 lMReqAction = 0;
    ETINT32 lMReqType = 0;
    char* pcMReqChair = nullptr;
    char* pcMReqRequiredAttendees = nullptr;
    char* pcMReqOptionalAttendees = nullptr;
    ETINT32 lStartTime = 0;  // kept by the mail datastore only
    ETINT32 lDuration = 0;   // likewise
};

// 0 with a new record of the row; -3 when no row has the id. With full clear an application message comes
// without OriginalData and an ordinary mail's body is cut to kShortBodyChars characters.
[[nodiscard]] ETINT32 GetEmailFromDb(EmailItem** item, ETINT32 id, int full);
// Inserts the record as a new row (Version 1) and records appId for it (datastore type 6 for "Sent Mail", 5 for
// "Outbox", else 4); *rowId = the new Id.
[[nodiscard]] ETINT32 InsertEmailIntoDb(const EmailItem* item, ETINT32* rowId, const char* appId);
// Rewrites the row's changeable columns and raises its Version; -3 when no row has the id.
[[nodiscard]] ETINT32 UpdateEmailIntoDb(const EmailItem* item, ETINT32 id);
// Deletes the row after its attachments; 0 also when no row had the id.
ETINT32 DeleteEmailFromDb(ETINT32 id);
// Deletes the rows of one folder (null: all) after cleaning their attachments. 0, -1 or a SQLite code.
ETINT32 TruncateDb(const char* folder);
[[nodiscard]] ETINT32 SetBodyStatus(ETINT32 id, ETINT32 status);
// What to ask the server for next: 0 with *request a malloc'd "FullBody" or an attachment's display name, -3
// when nothing may be asked. At most one download per mail is outstanding: the body first, then the attachments
// one at a time by Id. With markRequested set the choice is marked as asked (body status 3, attachment status 2)
// in the same locked step.
[[nodiscard]] ETINT32 ProcessMailGetRequests(ETINT32 id, ETINT32 dsType, char** request, int markRequested);
// Version + 1; -3 when no row has the id.
[[nodiscard]] ETINT32 IncreaseEmailVersion(ETINT32 id);
// Deletes the rows delivered under the credential and reports a change of the mail datastore.
ETINT32 DeleteInjectedWidgetMessages(ETINT32 credentialId);
[[nodiscard]] ETINT32 SetWidgetCredentialId(ETINT32 id, ETINT32 credentialId);
[[nodiscard]] ETINT32 SetIsAmpMessage(ETINT32 moduleId, ETINT32 moduleVersion, ETINT32 isAmp);
// Appends the Ids of the module version's application messages to `deleted`, then deletes those rows.
ETINT32 DeleteWorkflowMessages(ETINT32 moduleId, ETINT32 version, ECList<ETINT32>* deleted);
// Frees the record (null: asserted, nothing freed), with freeTexts its texts too.
void FreeEmail(EmailItem* item, int freeTexts);
// Finalizes this table's and the attachments' cached statements.
void FinalizeEmailStatements();

// Where changes of the mail datastore are reported (the device client installs it); none: nothing is reported.
using PimChangeNotifier = void (*)(ETINT32 dsType, ETINT32 recordId, ETUINT32 changeType);
void SetPimChangeNotifier(PimChangeNotifier notifier);
