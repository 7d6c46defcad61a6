/*
 * Holds the constant name lists of the six WBXML code pages and the table that joins them. A
 * name's place in its list is its token number minus 5, and a page's place in kSystemPages is its
 * page number, so the order of both is part of the data format. Inserting, removing or moving an
 * entry changes the meaning of the tokens after it. The file also holds the comparison behind
 * ECMapStringKey, which orders keys by their text.
 */
#include "messaging/pim/xml/WBXMLTagTables.h"

#include <array>
#include <cstring>

namespace {

// Attribute list A (pages 0, 1, 2 and 5).
constexpr const char* kAttributesA[] = {
    "xmlns", "ID", "Code", "RecordID", "ContractID", "NodeID", "Version", "Type", "DisplayName", "Selected",
    "Selectable", "CanCustomize", "Count", "SelfNode", "NewCount", "ModCount", "DelCount", "SentCount",
    "RecvCount", "PublicKey", "Checksum", "Name", "Transactions", "Cursor", "Length", "CLen", "CType", "ZTime",
    "Decimals", "AllowNull", "Native", "Role", "ConflictResolution", "Changes", "Create", "Callback", "User",
    "Pass", "PromptOnDelete", "Flags", "PublicKeyRsa", "ConnType", "Encrypted", "State", "ClientPK", "Parent",
    "Child", "ParentContractID", "ParentTableName", "Transmute", "ChangeCounter", "Flags2", nullptr};

// Attribute list B (page 4); "schema" stands twice, the writer finds the first.
constexpr const char* kAttributesB[] = {
    "pushns", "configurable", "ID", "displayname", "schema", "type", "dstype", "schema", "selected",
    "selectable", "cradle", "new", "mod", "del", "Percent", "Preference", "DayBitMask", "StartTime", "EndTime",
    "BatchInterval", "PollInterval", "Value", "Name", "AllowPollFreqMod", "AllowPrefModeMod", nullptr};

// Attribute list C (page 3).
constexpr const char* kAttributesC[] = {"xmlrecns", "Version", "ID", "Null", "Name", "FileName", "Size",
                                        "Base64", nullptr};

// "Add" is token 5 and "Alert" is 6. The entry "Reserved for future use." fills token 0x30, so
// that "VerDTD" keeps 0x31; without it the later names would each move down by one.
constexpr const char* kTagsSyncML[] = {
    "Add", "Alert", "Archive", "Atomic", "Chal", "Cmd", "CmdID", "CmdRef", "Copy", "Cred", "Data", "Delete",
    "Exec", "Final", "Get", "Item", "Lang", "LocName", "LocURI", "Map", "MapItem", "Meta", "MsgID", "MsgRef",
    "NoResp", "NoResults", "Put", "Replace", "RespURI", "Results", "Search", "Sequence", "SessionID", "SftDel",
    "Source", "SourceRef", "Status", "Sync", "SyncBody", "SyncHdr", "SyncML", "Target", "TargetRef",
    "Reserved for future use.", "VerDTD", "VerProto", "Error", "Resync", "CurrentDateTime", "DeletedQuery",
    "ChangesQuery", nullptr};

// Sixteen names, tokens 5 to 20, from "Anchor" to "Version".
constexpr const char* kTagsMetInf[] = {"Anchor", "EMI", "Format", "FreeID", "FreeMem", "Last", "Mark",
                                       "MaxMsgSize", "Mem", "MetInf", "Next", "NextNonce", "SharedMem", "Size",
                                       "Type", "Version", nullptr};

// This list is full: its 59 names take tokens 5 to 63, with "PublicKeyRsa" on 63. A further name
// would need the number 64, which is the content bit of a tag token, and the tokenizer stops
// counting at 59.
constexpr const char* kTagsUserSettings[] = {
    "UserSettings", "ServerID", "MaxMsgSize", "SyncPartners", "FullSync", "NotConfigured", "NotRequested",
    "Contract", "Node", "DeleteContract", "SyncSettings", "StoreId", "DBSettings", "StoreSettings", "Filter",
    "PastDays", "FutureDays", "TruncMsg", "TruncMsgSize", "TruncMsgSfx", "InclAttach", "AttachSize",
    "AttachSfx", "SaveSentMail", "PreviewMsg", "PreviewMsgSize", "MinSeries", "DatabaseID", "UserLog",
    "SessionMode", "SessionResult", "ErrorCollection", "Error", "ConflictCollection", "Conflict", "ConflictMsg",
    "ConflictAction", "SyncUpdates", "RefreshStore", "AdapterSettings", "DistributionLists", "Config",
    "PublicKey", "DBSchema", "Table", "DBField", "Select", "PrimaryKey", "CreateSQL", "PreSQLOnce",
    "PostSQLOnce", "PreSQL", "PostSQL", "UIContractID", "AdapterType", "TestSettings", "DeviceType",
    "MiscSettings", "PublicKeyRsa", nullptr};

// The tokenizer compares element names with "Attach", token 15 here, to hand over opaque content
// as a stream read from the input. Under another spelling that content would be collected in
// memory first.
constexpr const char* kTagsRecord[] = {"RecData", "XMLRec", "Field", "Repeat", "RStart", "RRule", "RDate",
                                       "RDelEx", "RModEx", "Attachments", "Attach", "Fields", nullptr};

constexpr const char* kTagsPush[] = {
    "PushConfigStart", "PushConfigEnd", "PushConfigReq", "PushConfigResp", "PushConfigMsg", "PushProfile",
    "InCradle", "OutCradle", "Enable", "NotifyTriggers", "Trig", "Action", "Device", "Condition", "Server",
    "Notify", "Schedule", "Interval", "Method", "PollBattery", "DisableBattery", "Mode", "RegistrationKey",
    "Timezone", "DomainFilter", "WhiteList", nullptr};

// Tokens 5 to 14 of page 5; page 2 has no free token left for them.
constexpr const char* kTagsUserSettings2[] = {"Folders", "FKRelation", "FKField", "Warning", "WarningCollection",
                                              "TimeZone", "Folder", "SubfolderFilter", "Depth", "Cid", nullptr};

// The index is the page number sent after a page switch and must agree with the kWbxmlPage
// constants: the bytes 00 03 select the record page. Page 1 has neither a public identifier number
// nor a text.
constexpr std::array<WbxmlCodePage, 6> kSystemPages{{
    {0, "-//SYNCML//DTD SyncML 1.0//EN", kAttributesA, kTagsSyncML},
    {0, nullptr, kAttributesA, kTagsMetInf},
    {0, "-//MARSTEL//USERSETTINGS//EN", kAttributesA, kTagsUserSettings},
    {0, "-//MARSTEL//XMLRECORD//EN", kAttributesC, kTagsRecord},
    {0, "-//MARSTEL//PUSH//EN", kAttributesB, kTagsPush},
    {0, "-//MARSTEL//USERSETTINGS2//EN", kAttributesA, kTagsUserSettings2},
}};

// Points into kSystemPages; both have static storage, so the pointers hold for the whole run of
// the program.
constexpr WbxmlTagTable kSystemTable{kSystemPages.data(), kSystemPages.size()};

}  // namespace

// Gives the same table on each call; the caller must not free it.
const WbxmlTagTable* SystemWbxmlTagTable() {
    return &kSystemTable;
}

// A null and an empty text compare as equal. The order is strcmp's, so case counts. The text is
// read at each comparison, so changing the text behind a key already in a sorted container would
// break its order.
int ECMapStringKey::compare(const ECMapStringKey& other) const {
    return std::strcmp(text_ != nullptr ? text_ : "", other.text_ != nullptr ? other.text_ : "");
}
