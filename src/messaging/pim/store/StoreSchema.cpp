#include "messaging/pim/store/StoreSchema.h"

#include <array>

namespace {

constexpr UpgradeStep sql(int32_t version, const char* text) {
    return UpgradeStep{version, UpgradeStepKind::RunSql, text};
}

// clang-format off
constexpr std::array kSteps{
    sql(1, "CREATE TABLE emailitems (Id INTEGER PRIMARY KEY AUTOINCREMENT, Version INTEGER, FromAddr TEXT, ToAddr TEXT, Cc TEXT, Bcc TEXT, ReceivedDate INTEGER, Size INTEGER, Read INTEGER, PartialBody INTEGER, Subject TEXT, Body TEXT, OriginalMailGuid TEXT, Folder TEXT, MailType INTEGER)"),  // 0
    sql(1, "CREATE INDEX ReceivedDateIndex ON emailitems (ReceivedDate)"),  // 1
    sql(1, "CREATE INDEX ReadIndex ON emailitems (Read)"),  // 2
    sql(1, "CREATE INDEX IdIndex ON emailitems (Id)"),  // 3
    sql(2, "CREATE TABLE systemsetup (DbVersion INTEGER, PinCode TEXT, NeedsRefresh INTEGER, NeedsWipe INTEGER)"),  // 4
    sql(2, "INSERT INTO systemsetup (DbVersion, PinCode, NeedsRefresh, NeedsWipe) VALUES (1, '', 0, 0)"),  // 5
    sql(3, "CREATE TABLE attachments (Id INTEGER PRIMARY KEY AUTOINCREMENT, ItemRowId INTEGER, AttachmentStatus INTEGER, DisplayName TEXT, AttachmentSize INTEGER, DSType INTEGER)"),  // 6
    sql(3, "CREATE INDEX DsTypeItemRowIdIndex ON attachments (DSType, ItemRowId)"),  // 7
    sql(4, "CREATE TABLE events (EventId INTEGER PRIMARY KEY AUTOINCREMENT, Version INTEGER, EdsRecord BLOB, StartDate INTEGER, EndDate INTEGER, ItemsGenerated INTEGER, ItemsGeneratedFromDate INTEGER, ItemsGeneratedToDate INTEGER)"),  // 8
    sql(4, "CREATE TABLE eventitems (EventItemId INTEGER PRIMARY KEY AUTOINCREMENT, EventId INTEGER, Subject TEXT, StartDate INTEGER, EndDate INTEGER, EventType INTEGER, IsAllDayEvent INTEGER, IsRepeatingEvent INTEGER)"),  // 9
    sql(4, "CREATE INDEX EventIdIndex ON events (EventId)"),  // 10
    sql(4, "CREATE INDEX EventItemIdIndex ON eventitems (EventItemId)"),  // 11
    sql(4, "CREATE INDEX EventItemEventIdIndex ON eventitems (EventId)"),  // 12
    sql(4, "CREATE INDEX EventItemStartDateIndex ON eventitems (StartDate)"),  // 13
    sql(4, "CREATE INDEX EventItemEndDateIndex ON eventitems (EndDate)"),  // 14
    sql(5, "CREATE TABLE tasks (TaskId INTEGER PRIMARY KEY AUTOINCREMENT, Version INTEGER, EdsRecord BLOB, StartDate INTEGER, EndDate INTEGER, ItemsGenerated INTEGER, ItemsGeneratedFromDate INTEGER, ItemsGeneratedToDate INTEGER)"),  // 15
    sql(5, "CREATE TABLE taskitems (TaskItemId INTEGER PRIMARY KEY AUTOINCREMENT, TaskId INTEGER, Subject TEXT, StartDate INTEGER, DueDate INTEGER, IsCompleted INTEGER, CompletionDate INTEGER, IsRepeatingTask INTEGER, Priority INTEGER, Confidential INTEGER, Categories TEXT, Notes TEXT)"),  // 16
    sql(5, "CREATE INDEX TaskIdIndex ON tasks (TaskId)"),  // 17
    sql(5, "CREATE INDEX TaskItemIdIndex ON taskitems (TaskItemId)"),  // 18
    sql(5, "CREATE INDEX TaskItemTaskIdIndex ON taskitems (TaskId)"),  // 19
    sql(5, "CREATE INDEX TaskItemStartDateIndex ON taskitems (StartDate)"),  // 20
    sql(5, "CREATE INDEX TaskItemDueDateIndex ON taskitems (DueDate)"),  // 21
    sql(6, "CREATE TABLE widgets (WidgetId INTEGER PRIMARY KEY AUTOINCREMENT, Version INTEGER, ModuleId INTEGER, ModuleVersion INTEGER, ModuleName TEXT, IconIndex INTEGER, Status TEXT, AppType INTEGER, XMLWidget TEXT, DisplayName TEXT, RequestHandle INTEGER, ExpiryDate INTEGER, UserInvocable INTEGER, DelMsgAfterProcessing INTEGER, MarkMsgAsProcessed INTEGER, SaveResponseInSentItems INTEGER, AlreadyProcessedForm TEXT, SupportCredentialsCache INTEGER, CredentialsKey TEXT, CredentialsScreen TEXT, WidgetCredentialId INTEGER)"),  // 22
    sql(6, "CREATE TABLE widgetcredentials (WidgetCredentialId INTEGER PRIMARY KEY AUTOINCREMENT, Version INTEGER, CredentialsKey TEXT, Expired INTEGER, Username TEXT, Password BLOB)"),  // 23
    sql(6, "CREATE INDEX WidgetIdIndex ON widgets (WidgetId)"),  // 24
    sql(6, "CREATE INDEX ModuleIdVersionIndex ON widgets (ModuleId, Version)"),  // 25
    sql(6, "CREATE INDEX RequestHandleIndex ON widgets (RequestHandle)"),  // 26
    sql(6, "CREATE INDEX WidgetCredentialIdIndex ON widgetcredentials (WidgetCredentialId)"),  // 27
    sql(6, "CREATE INDEX CredentialsKeyIndex ON widgetcredentials (CredentialsKey)"),  // 28
    sql(7, "ALTER TABLE emailitems ADD COLUMN IsAmpMessage INTEGER NOT NULL DEFAULT 0"),  // 29
    sql(7, "ALTER TABLE emailitems ADD COLUMN ModuleId INTEGER"),  // 30
    sql(7, "ALTER TABLE emailitems ADD COLUMN ModuleVersion INTEGER"),  // 31
    sql(7, "ALTER TABLE emailitems ADD COLUMN ModuleName TEXT"),  // 32
    sql(7, "ALTER TABLE emailitems ADD COLUMN OriginalData TEXT"),  // 33
    sql(7, "ALTER TABLE emailitems ADD COLUMN SubmittedData TEXT"),  // 34
    sql(7, "ALTER TABLE emailitems ADD COLUMN IconIndex INTEGER"),  // 35
    sql(7, "ALTER TABLE emailitems ADD COLUMN Processed INTEGER"),  // 36
    sql(8, "ALTER TABLE emailitems ADD COLUMN Priority INTEGER DEFAULT 1"),  // 37
    sql(9, "ALTER TABLE widgets ADD COLUMN RequiresActivation INTEGER DEFAULT 0"),  // 38
    sql(9, "ALTER TABLE widgets ADD COLUMN Activated INTEGER DEFAULT 1"),  // 39
    sql(9, "ALTER TABLE widgets ADD COLUMN ActivationForm TEXT"),  // 40
    sql(10, "ALTER TABLE emailitems ADD COLUMN WidgetCredentialId INTEGER DEFAULT 0"),  // 41
    sql(11, "ALTER TABLE emailitems ADD COLUMN CopyProtected INTEGER DEFAULT 0"),  // 42
    sql(12, "CREATE TABLE appids (DSType INTEGER, DSRecId INTEGER, AppId TEXT)"),  // 43
    sql(12, "CREATE INDEX DsRecIdIndex ON appids (DSRecId)"),  // 44
    sql(13, "CREATE INDEX FolderIndex ON emailitems (Folder)"),  // 45
    sql(14, "CREATE TABLE settings (SettingId INTEGER PRIMARY KEY AUTOINCREMENT, Version INTEGER, PropIdPath TEXT, Value TEXT, DisplayMode INTEGER)"),  // 46
    sql(14, "CREATE INDEX SettingIdIndex ON settings (SettingId)"),  // 47
    sql(14, "CREATE INDEX PropIdPathIndex ON settings (PropIdPath)"),  // 48
    sql(15, "CREATE TABLE modsettings (ModSettingId INTEGER PRIMARY KEY AUTOINCREMENT, Version INTEGER, ModPropIdPath TEXT, ModValue TEXT)"),  // 49
    sql(15, "CREATE INDEX ModSettingIdIndex ON modsettings (ModSettingId)"),  // 50
    sql(15, "CREATE INDEX ModPropIdPathIndex ON modsettings (ModPropIdPath)"),  // 51
    sql(16, "CREATE TABLE absyncinfo (ABSyncId INTEGER PRIMARY KEY AUTOINCREMENT, Version INTEGER, ABRecId INTEGER, ABRecVersion INTEGER, Flags INTEGER)"),  // 52
    sql(16, "CREATE INDEX ABSyncIdIndex ON absyncinfo (ABSyncId)"),  // 53
    sql(16, "CREATE INDEX ABRecIdIndex ON absyncinfo (ABRecId)"),  // 54
    sql(17, "CREATE TABLE qdcarequests (QDCARequestId INTEGER PRIMARY KEY AUTOINCREMENT, Version INTEGER, Timeout INTEGER, ObjectName TEXT, MethodName TEXT, ParamCount INTEGER, RetryCounter INTEGER, Response TEXT, ReqData BLOB)"),  // 55
    sql(17, "CREATE INDEX QDCARequestIdIndex ON qdcarequests (QDCARequestId)"),  // 56
    sql(18, "CREATE TABLE qdcaresponses (QDCAResponseId INTEGER PRIMARY KEY AUTOINCREMENT, Version INTEGER, QDCAReqIdForResp INTEGER, ParamCount INTEGER, RespData BLOB)"),  // 57
    sql(18, "CREATE INDEX QDCAResponseIdIndex ON qdcaresponses (QDCAResponseId)"),  // 58
    sql(18, "CREATE INDEX QDCAReqIdForRespIndex ON qdcaresponses (QDCAReqIdForResp)"),  // 59
    sql(19, "ALTER TABLE widgets ADD COLUMN ActivationKey TEXT"),  // 60
    sql(19, "CREATE INDEX ActivationKeyIndex ON widgets (ActivationKey)"),  // 61
    sql(20, "ALTER TABLE emailitems ADD COLUMN IsMReq INTEGER NOT NULL DEFAULT 0"),  // 62
    sql(20, "ALTER TABLE emailitems ADD COLUMN MReqUIDEmail TEXT"),  // 63
    sql(20, "ALTER TABLE emailitems ADD COLUMN MReqLocation TEXT"),  // 64
    sql(20, "ALTER TABLE emailitems ADD COLUMN MReqWhenEmail TEXT"),  // 65
    sql(20, "ALTER TABLE emailitems ADD COLUMN MReqSubject TEXT"),  // 66
    sql(20, "ALTER TABLE emailitems ADD COLUMN MReqAction INTEGER"),  // 67
    sql(20, "ALTER TABLE emailitems ADD COLUMN MReqType INTEGER"),  // 68
    sql(20, "ALTER TABLE emailitems ADD COLUMN MReqChair TEXT"),  // 69
    sql(20, "ALTER TABLE emailitems ADD COLUMN MReqRequiredAttendees TEXT"),  // 70
    sql(20, "ALTER TABLE emailitems ADD COLUMN MReqOptionalAttendees TEXT"),  // 71
    sql(20, "CREATE INDEX MReqUIDEmailIndex ON emailitems (MReqUIDEmail)"),  // 72
    sql(21, "ALTER TABLE events ADD COLUMN MReqUIDCal TEXT"),  // 73
    sql(21, "ALTER TABLE events ADD COLUMN MReqWhenCal TEXT"),  // 74
    sql(21, "CREATE INDEX MReqUIDCalIndex ON events (MReqUIDCal)"),  // 75
    sql(22, "CREATE TABLE mreqtransit (MReqTransitId INTEGER PRIMARY KEY AUTOINCREMENT, Version INTEGER, MReqUID TEXT, MReqWhen TEXT)"),  // 76
    sql(22, "CREATE INDEX MReqTransitIdIndex ON mreqtransit (MReqTransitId)"),  // 77
    sql(22, "CREATE INDEX MReqUIDIndex ON mreqtransit (MReqUID)"),  // 78
    sql(23, "ALTER TABLE systemsetup ADD COLUMN InitClient INTEGER DEFAULT 0"),  // 79
    sql(24, "CREATE TABLE widgetfiles (ModuleId INTEGER, ModuleVersion INTEGER, FileName TEXT, FileData BLOB)"),  // 80
    sql(25, "CREATE TABLE rmicache (ModuleId INTEGER, ModuleVersion INTEGER, LangCode TEXT, RequestExpiry REAL, RMIRequest TEXT, RMIResponse TEXT)"),  // 81
    sql(26, "CREATE TABLE workflowstorage (Id INTEGER PRIMARY KEY AUTOINCREMENT, ModuleId INTEGER, ModuleVersion INTEGER, Store TEXT, Key TEXT, Value TEXT)"),  // 82
    sql(27, "CREATE TABLE certificates (Host TEXT, CertData BLOB)"),  // 83
    sql(28, "CREATE TABLE httpauth (Name TEXT, Pw TEXT, Realm TEXT)"),  // 84
    sql(29, "ALTER TABLE widgets ADD COLUMN support_shared_storage INTEGER DEFAULT 0"),  // 85
    sql(29, "ALTER TABLE widgets ADD COLUMN shared_storage_key TEXT"),  // 86
    sql(29, "CREATE TABLE sharedstorage (Id INTEGER PRIMARY KEY AUTOINCREMENT, Store TEXT, Key TEXT, Value TEXT)"),  // 87
    sql(30, "CREATE INDEX ModuleIdVersionFilenameIndex ON widgetfiles (ModuleId, ModuleVersion, FileName)"),  // 88
    sql(30, "CREATE INDEX ModuleIdVersionLangcodeRMIRequestIndex ON rmicache (ModuleId, ModuleVersion, LangCode, RMIRequest)"),  // 89
    sql(30, "CREATE INDEX ModuleIdVersionStoreIndex ON workflowstorage (ModuleId, ModuleVersion, Store)"),  // 90
    sql(30, "CREATE INDEX ModuleIdVersionStoreKeyIndex ON workflowstorage (ModuleId, ModuleVersion, Store, Key)"),  // 91
    sql(30, "CREATE INDEX StoreIndex ON sharedstorage (Store)"),  // 92
    sql(30, "CREATE INDEX StoreKeyIndex ON sharedstorage (Store, Key)"),  // 93
    sql(31, "SELECT * FROM absyncinfo"),  // 94
    sql(32, "ALTER TABLE widgets ADD COLUMN custom_icon TEXT"),  // 95
    sql(33, "ALTER TABLE widgets ADD COLUMN IsDefault INTEGER DEFAULT 0"),  // 96
    sql(33, "ALTER TABLE widgets ADD COLUMN IsPackaged INTEGER DEFAULT 0"),  // 97
    sql(33, "ALTER TABLE widgets ADD COLUMN PrepackagedPath TEXT"),  // 98
    sql(34, "CREATE TABLE mediacache (ModuleId INTEGER, ModuleVersion INTEGER, Url TEXT, MimeType TEXT, FileData BLOB)"),  // 99
    sql(34, "CREATE INDEX ModuleIdVersionUrl ON mediacache (ModuleId, ModuleVersion, Url)"),  // 100
    sql(35, "ALTER TABLE widgets ADD COLUMN FileStreamIndex INTEGER DEFAULT 0"),  // 101
    sql(35, "ALTER TABLE widgets ADD COLUMN clientvariables TEXT"),  // 102
    sql(36, "CREATE INDEX StatusUserInvocableIndex ON widgets (Status, UserInvocable)"),  // 103
    sql(36, "CREATE INDEX ModuleIdVersionFilesIndex ON widgetfiles (ModuleId, ModuleVersion)"),  // 104
    sql(36, "CREATE INDEX ModuleIdVersionCacheIndex ON mediacache (ModuleId, ModuleVersion)"),  // 105
    sql(37, "SELECT * FROM absyncinfo"),  // 106
    // Version 38, attachment files: the random IV each file is enciphered under (NULL for files written before,
    // which were enciphered from a zero feedback block).
    sql(38, "ALTER TABLE attachments ADD COLUMN FileIv BLOB"),  // 107
    UpgradeStep{0, UpgradeStepKind::End, nullptr},
};
// clang-format on

}  // namespace

std::span<const UpgradeStep> UpgradeSteps() {
    return kSteps;
}
