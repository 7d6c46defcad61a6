// The built-in property table. Generated once from the property list; keep the rows in this order.
#include "messaging/client/ClientConfig.h"

namespace {

// The number of real rows. Each of the three arrays below holds one more, so properties take
// indices 0 to 124 and index 125 is the closing row. Adding a property in the middle means raising
// this count, inserting a row at the same index in all three arrays, and moving up the kRanges and
// kDefaults indices that the later rows of kProperties name. A surplus row does not compile, but a
// forgotten range or default does: the language fills the tail with zeros, and from the gap on
// properties take their neighbour's values.
constexpr size_t kPropertyCount = 125;

// Row n belongs to row n of kProperties; the id behind each row is only a label, and the ids do
// not ascend (20 stands between 101 and 103). A {0, 0} row cannot be read as literal limits: 1310
// has it with a default of 3, and 2403 with a default of 99. The integer rows with other limits
// hold their default: 1300 runs from 30 to 1800 with 240, and 1302 from 1 to 5 with 5, right on
// its upper limit. Narrowing a range therefore needs a look at the same index in kDefaults.
constexpr PROPERTY_RANGE kRanges[kPropertyCount + 1] = {
    {1, 100},  // 1
    {1, 65535},  // 2
    {0, 0},  // 3
    {1, 512},  // 10001
    {0, 10},  // 10002
    {0, 0},  // 10004
    {0, 0},  // 10005
    {0, 0},  // 10006
    {0, 255},  // 7
    {0, 0},  // 8
    {0, 65535},  // 9
    {0, 0},  // 10
    {0, 0},  // 11
    {0, 0},  // 12
    {0, 0},  // 100
    {0, 10000},  // 101
    {0, 0},  // 20
    {0, 0},  // 103
    {0, 0},  // 200
    {0, 0},  // 201
    {0, 0},  // 300
    {1, 100},  // 301
    {0, 10000},  // 302
    {0, 0},  // 303
    {0, 0},  // 400
    {1, 100},  // 401
    {0, 10000},  // 402
    {0, 0},  // 10100
    {0, 0},  // 10101
    {0, 0},  // 10102
    {0, 0},  // 500
    {0, 0},  // 501
    {0, 0},  // 600
    {0, 0},  // 601
    {0, 0},  // 700
    {1, 100},  // 701
    {0, 10000},  // 702
    {0, 0},  // 703
    {0, 0},  // 704
    {0, 0},  // 800
    {0, 0},  // 801
    {0, 0},  // 802
    {0, 0},  // 1200
    {0, 0},  // 10300
    {0, 0},  // 10200
    {0, 0},  // 2100
    {0, 0},  // 10201
    {0, 0},  // 10202
    {30, 1800},  // 1300
    {5, 100},  // 1301
    {1, 5},  // 1302
    {50, 1000},  // 1303
    {0, 0},  // 11000
    {0, 1440},  // 11001
    {0, 0},  // 11002
    {0, 0},  // 1304
    {0, 0},  // 1305
    {0, 0},  // 10301
    {0, 0},  // 10302
    {0, 0},  // 1309
    {0, 0},  // 1310
    {0, 0},  // 2001
    {0, 0},  // 1400
    {0, 0},  // 1401
    {0, 0},  // 1402
    {0, 0},  // 1403
    {0, 0},  // 1406
    {0, 0},  // 1404
    {0, 0},  // 1202
    {0, 0},  // 1203
    {1, 100},  // 1803
    {1, 512},  // 1804
    {1, 100},  // 1806
    {1, 100},  // 1805
    {1, 100},  // 1704
    {1, 512},  // 1705
    {0, 0},  // 2000
    {0, 0},  // 2200
    {0, 0},  // 2201
    {0, 0},  // 11003
    {0, 0},  // 11004
    {0, 0},  // 11005
    {0, 0},  // 11006
    {0, 0},  // 11008
    {0, 0},  // 11009
    {0, 0},  // 2400
    {0, 0},  // 2401
    {0, 1000},  // 2402
    {0, 0},  // 2403
    {0, 0},  // 2600
    {0, 0},  // 2601
    {0, 0},  // 2602
    {0, 0},  // 2603
    {0, 0},  // 2606
    {0, 0},  // 2300
    {0, 0},  // 2301
    {0, 0},  // 2302
    {0, 0},  // 2303
    {0, 0},  // 2800
    {0, 0},  // 2801
    {0, 0},  // 2802
    {0, 0},  // 11007
    {0, 0},  // 20000
    {0, 0},  // 20001
    {0, 0},  // 3000
    {0, 0},  // 3001
    {0, 0},  // 2903
    {0, 0},  // 3100
    {0, 0},  // 3101
    {0, 0},  // 3102
    {0, 0},  // 3103
    {0, 0},  // 3104
    {0, 0},  // 3105
    {0, 0},  // 3106
    {0, 0},  // 3107
    {0, 0},  // 3108
    {0, 0},  // 3109
    {0, 0},  // 3110
    {0, 0},  // 3300
    {0, 0},  // 3301
    {0, 0},  // 3302
    {0, 0},  // 3304
    {0, 0},  // 3303
    {0, 0},  // 1307
    {0, 0},  // 1308
    {0, 0},
};

// The rows carry no id, so a default is found by its index: kDefaults[48] is {240, nullptr},
// kProperties[48] is 1300 (KeepAlive), and kRanges[48] limits it to 30 to 1800. Integer and
// boolean properties use the number and leave the text null; string properties have the number 0
// and a text that is never null, though empty for all but 3001. A row that slips by one breaks
// this pairing and can hand a null text to a string property, so change a value in place and never
// reorder this array alone.
constexpr PROPERTY_DEFAULT kDefaults[kPropertyCount + 1] = {
    {0, ""},
    {5001, nullptr},
    {0, ""},
    {0, ""},
    {0, ""},
    {0, ""},
    {0, nullptr},
    {1, nullptr},
    {0, ""},
    {0, ""},
    {0, nullptr},
    {0, ""},
    {0, ""},
    {0, ""},
    {0, nullptr},
    {100, nullptr},
    {1, nullptr},
    {1, nullptr},
    {0, nullptr},
    {1, nullptr},
    {0, nullptr},
    {2, nullptr},
    {7, nullptr},
    {1, nullptr},
    {0, nullptr},
    {2, nullptr},
    {30, nullptr},
    {0, nullptr},
    {0, nullptr},
    {0, nullptr},
    {0, nullptr},
    {1, nullptr},
    {0, nullptr},
    {0, ""},
    {0, nullptr},
    {2, nullptr},
    {7, nullptr},
    {1, nullptr},
    {1, nullptr},
    {0, nullptr},
    {0, nullptr},
    {1, nullptr},
    {0, ""},
    {0, nullptr},
    {1, nullptr},
    {0, nullptr},
    {0, nullptr},
    {0, nullptr},
    {240, nullptr},
    {50, nullptr},
    {5, nullptr},
    {500, nullptr},
    {0, nullptr},
    {30, nullptr},
    {0, nullptr},
    {1, nullptr},
    {0, ""},
    {0, ""},
    {0, ""},
    {1, nullptr},
    {3, nullptr},
    {0, ""},
    {2, nullptr},
    {0, ""},
    {0, ""},
    {0, ""},
    {0, ""},
    {0, nullptr},
    {0, ""},
    {0, ""},
    {0, ""},
    {0, ""},
    {0, ""},
    {0, ""},
    {0, ""},
    {0, ""},
    {0, ""},
    {1, nullptr},
    {1, nullptr},
    {0, ""},
    {0, ""},
    {0, ""},
    {0, ""},
    {0, ""},
    {0, ""},
    {4, nullptr},
    {1, nullptr},
    {10, nullptr},
    {99, nullptr},
    {0, nullptr},
    {1, nullptr},
    {1, nullptr},
    {1, nullptr},
    {0, ""},
    {0, ""},
    {0, ""},
    {0, ""},
    {0, ""},
    {0, nullptr},
    {0, ""},
    {0, ""},
    {0, nullptr},
    {0, nullptr},
    {0, nullptr},
    {0, ""},
    {0, "http://<host>:<port>/GWC/ZYRNotification"},
    {0, ""},
    {0, nullptr},
    {0, nullptr},
    {0, nullptr},
    {0, nullptr},
    {0, nullptr},
    {0, nullptr},
    {0, nullptr},
    {0, nullptr},
    {0, nullptr},
    {0, nullptr},
    {0, nullptr},
    {1, nullptr},
    {1, nullptr},
    {1, nullptr},
    {0, ""},
    {0, ""},
    {1, nullptr},
    {1, nullptr},
    {0, nullptr},
};

// UseHTTPS (20) defaults to on: the transport checks the server's certificate, and only a configured "0"
// falls back to plain HTTP.
constexpr CONFIG_PROPERTY kProperties[kPropertyCount + 1] = {
    {1, "Connection", PROP_TYPE_STRING, &kRanges[0], "ServerName", &kDefaults[0]},
    {2, "Connection", PROP_TYPE_INT, &kRanges[1], "ServerPort", &kDefaults[1]},
    {3, "Connection", PROP_TYPE_STRING, &kRanges[2], "CompanyId", &kDefaults[2]},
    {10001, "Connection", PROP_TYPE_STRING, &kRanges[3], "UserName", &kDefaults[3]},
    {10002, "Connection", PROP_TYPE_STRING, &kRanges[4], "ActivationCode", &kDefaults[4]},
    {10004, "Connection", PROP_TYPE_STRING, &kRanges[5], "ServerVerificationKey", &kDefaults[5]},
    {10005, "Connection", PROP_TYPE_INT, &kRanges[6], "AutoRegistrationHint", &kDefaults[6]},
    {10006, "Connection", PROP_TYPE_BOOL, &kRanges[7], "TrustServerKeyOnFirstUse", &kDefaults[7]},
    {7, "Connection", PROP_TYPE_STRING, &kRanges[8], "Domain", &kDefaults[8]},
    {8, "Connection", PROP_TYPE_STRING, &kRanges[9], "SS_Host", &kDefaults[9]},
    {9, "Connection", PROP_TYPE_INT, &kRanges[10], "SS_Port", &kDefaults[10]},
    {10, "Connection", PROP_TYPE_STRING, &kRanges[11], "SS_Prot", &kDefaults[11]},
    {11, "Connection", PROP_TYPE_STRING, &kRanges[12], "SS_URL_SUF", &kDefaults[12]},
    {12, "Connection", PROP_TYPE_STRING, &kRanges[13], "SS_Params", &kDefaults[13]},
    {100, "Calendar", PROP_TYPE_BOOL, &kRanges[14], "Enabled", &kDefaults[14]},
    {101, "Calendar", PROP_TYPE_INT, &kRanges[15], "PastApptCnt", &kDefaults[15]},
    {20, "Connection", PROP_TYPE_BOOL, &kRanges[16], "UseHTTPS", &kDefaults[16]},
    {103, "Calendar", PROP_TYPE_BOOL, &kRanges[17], "SendDeviceChanges", &kDefaults[17]},
    {200, "Contacts", PROP_TYPE_BOOL, &kRanges[18], "Enabled", &kDefaults[18]},
    {201, "Contacts", PROP_TYPE_BOOL, &kRanges[19], "SendDeviceChanges", &kDefaults[19]},
    {300, "Inbox", PROP_TYPE_BOOL, &kRanges[20], "Enabled", &kDefaults[20]},
    {301, "Inbox", PROP_TYPE_INT, &kRanges[21], "PreviewMsgSize", &kDefaults[21]},
    {302, "Inbox", PROP_TYPE_INT, &kRanges[22], "PastDays", &kDefaults[22]},
    {303, "Inbox", PROP_TYPE_BOOL, &kRanges[23], "SendDeviceChanges", &kDefaults[23]},
    {400, "Subfolders", PROP_TYPE_BOOL, &kRanges[24], "Enabled", &kDefaults[24]},
    {401, "Subfolders", PROP_TYPE_INT, &kRanges[25], "PreviewMsgSize", &kDefaults[25]},
    {402, "Subfolders", PROP_TYPE_INT, &kRanges[26], "PastDays", &kDefaults[26]},
    {10100, "Subfolders", PROP_TYPE_INT, &kRanges[27], "Count", &kDefaults[27]},
    {10101, "Subfolders", PROP_TYPE_BOOL, &kRanges[28], "All", &kDefaults[28]},
    {10102, "Subfolders", PROP_TYPE_INT, &kRanges[29], "Flags", &kDefaults[29]},
    {500, "Memo", PROP_TYPE_BOOL, &kRanges[30], "Enabled", &kDefaults[30]},
    {501, "Memo", PROP_TYPE_BOOL, &kRanges[31], "SendDeviceChanges", &kDefaults[31]},
    {600, "Outbox", PROP_TYPE_BOOL, &kRanges[32], "Enabled", &kDefaults[32]},
    {601, "Outbox", PROP_TYPE_STRING, &kRanges[33], "Signature", &kDefaults[33]},
    {700, "SentItems", PROP_TYPE_BOOL, &kRanges[34], "Enabled", &kDefaults[34]},
    {701, "SentItems", PROP_TYPE_INT, &kRanges[35], "PreviewMsgSize", &kDefaults[35]},
    {702, "SentItems", PROP_TYPE_INT, &kRanges[36], "PastDays", &kDefaults[36]},
    {703, "SentItems", PROP_TYPE_BOOL, &kRanges[37], "SaveSentItems", &kDefaults[37]},
    {704, "SentItems", PROP_TYPE_BOOL, &kRanges[38], "SendDeviceChanges", &kDefaults[38]},
    {800, "Tasks", PROP_TYPE_BOOL, &kRanges[39], "Enabled", &kDefaults[39]},
    {801, "Tasks", PROP_TYPE_BOOL, &kRanges[40], "UncompletedOnly", &kDefaults[40]},
    {802, "Tasks", PROP_TYPE_BOOL, &kRanges[41], "SendDeviceChanges", &kDefaults[41]},
    {1200, "DeviceInfo", PROP_TYPE_STRING, &kRanges[42], "Model", &kDefaults[42]},
    {10300, "DeviceInfo", PROP_TYPE_INT, &kRanges[43], "SyncedStores", &kDefaults[43]},
    {10200, "Advanced", PROP_TYPE_BOOL, &kRanges[44], "Enabled", &kDefaults[44]},
    {2100, "Advanced", PROP_TYPE_BOOL, &kRanges[45], "SMSNotify", &kDefaults[45]},
    {10201, "Advanced", PROP_TYPE_BOOL, &kRanges[46], "Restore", &kDefaults[46]},
    {10202, "Advanced", PROP_TYPE_BOOL, &kRanges[47], "Restart", &kDefaults[47]},
    {1300, "Advanced", PROP_TYPE_INT, &kRanges[48], "KeepAlive", &kDefaults[48]},
    {1301, "Advanced", PROP_TYPE_INT, &kRanges[49], "StatusCount", &kDefaults[49]},
    {1302, "Advanced", PROP_TYPE_INT, &kRanges[50], "QdcaTraceLevel", &kDefaults[50]},
    {1303, "Advanced", PROP_TYPE_INT, &kRanges[51], "QdcaTraceSize", &kDefaults[51]},
    {11000, "Advanced", PROP_TYPE_INT, &kRanges[52], "UiFlags", &kDefaults[52]},
    {11001, "Advanced", PROP_TYPE_INT, &kRanges[53], "HeartBeatTime", &kDefaults[53]},
    {11002, "Advanced", PROP_TYPE_INT, &kRanges[54], "RestoreState", &kDefaults[54]},
    {1304, "Advanced", PROP_TYPE_BOOL, &kRanges[55], "AllowRoaming", &kDefaults[55]},
    {1305, "Advanced", PROP_TYPE_STRING, &kRanges[56], "URLPrefix", &kDefaults[56]},
    {10301, "Advanced", PROP_TYPE_STRING, &kRanges[57], "ServerVer", &kDefaults[57]},
    {10302, "Advanced", PROP_TYPE_STRING, &kRanges[58], "VerRefreshTime", &kDefaults[58]},
    {1309, "Advanced", PROP_TYPE_BOOL, &kRanges[59], "LogRetrievalEnabled", &kDefaults[59]},
    {1310, "Advanced", PROP_TYPE_INT, &kRanges[60], "LogRetrievalPendingCount", &kDefaults[60]},
    {2001, "Advanced", PROP_TYPE_STRING, &kRanges[61], "ServerPublicKey", &kDefaults[61]},
    {1400, "FileTransfer", PROP_TYPE_INT, &kRanges[62], "SecurityManagerLevel", &kDefaults[62]},
    {1401, "FileTransfer", PROP_TYPE_STRING, &kRanges[63], "ClientWLVersion", &kDefaults[63]},
    {1402, "FileTransfer", PROP_TYPE_STRING, &kRanges[64], "ClientSMVersion", &kDefaults[64]},
    {1403, "FileTransfer", PROP_TYPE_STRING, &kRanges[65], "ClientCDVersion", &kDefaults[65]},
    {1406, "FileTransfer", PROP_TYPE_STRING, &kRanges[66], "ClientQDVersion", &kDefaults[66]},
    {1404, "FileTransfer", PROP_TYPE_BOOL, &kRanges[67], "ForceSMAtActivation", &kDefaults[67]},
    {1202, "DeviceInfo", PROP_TYPE_STRING, &kRanges[68], "PhoneNumber", &kDefaults[68]},
    {1203, "DeviceInfo", PROP_TYPE_STRING, &kRanges[69], "IMSI", &kDefaults[69]},
    {1803, "Credentials", PROP_TYPE_STRING, &kRanges[70], "SMTPUser", &kDefaults[70]},
    {1804, "Credentials", PROP_TYPE_STRING, &kRanges[71], "SMTPPassword", &kDefaults[71]},
    {1806, "Credentials", PROP_TYPE_STRING, &kRanges[72], "SMTPEmailAddr", &kDefaults[72]},
    {1805, "Credentials", PROP_TYPE_STRING, &kRanges[73], "SMTPDisplay", &kDefaults[73]},
    {1704, "Credentials", PROP_TYPE_STRING, &kRanges[74], "IMAPUserName", &kDefaults[74]},
    {1705, "Credentials", PROP_TYPE_STRING, &kRanges[75], "IMAPPassword", &kDefaults[75]},
    {2000, "Advanced", PROP_TYPE_STRING, &kRanges[76], "GroupwareType", &kDefaults[76]},
    {2200, "Features", PROP_TYPE_BOOL, &kRanges[77], "CorpDirEnable", &kDefaults[77]},
    {2201, "Features", PROP_TYPE_BOOL, &kRanges[78], "WidgetsEnable", &kDefaults[78]},
    {11003, "Advanced", PROP_TYPE_STRING, &kRanges[79], "ClientTimestamp", &kDefaults[79]},
    {11004, "Advanced", PROP_TYPE_STRING, &kRanges[80], "LastReceivedTime", &kDefaults[80]},
    {11005, "Advanced", PROP_TYPE_STRING, &kRanges[81], "SendReceiveResult", &kDefaults[81]},
    {11006, "Advanced", PROP_TYPE_STRING, &kRanges[82], "LastFilterTime", &kDefaults[82]},
    {11008, "Advanced", PROP_TYPE_STRING, &kRanges[83], "ServerPublicKey", &kDefaults[83]},
    {11009, "Advanced", PROP_TYPE_STRING, &kRanges[84], "ServerAuthKey", &kDefaults[84]},
    {2400, "Advanced", PROP_TYPE_INT, &kRanges[85], "SecMinPwLength", &kDefaults[85]},
    {2401, "Advanced", PROP_TYPE_BOOL, &kRanges[86], "SecReqStrongPw", &kDefaults[86]},
    {2402, "Advanced", PROP_TYPE_INT, &kRanges[87], "SecIdleTimeout", &kDefaults[87]},
    {2403, "Advanced", PROP_TYPE_INT, &kRanges[88], "SecMissedPwDataTime", &kDefaults[88]},
    {2600, "Advanced", PROP_TYPE_BOOL, &kRanges[89], "APNSEnabled", &kDefaults[89]},
    {2601, "Advanced", PROP_TYPE_BOOL, &kRanges[90], "APNSPopup", &kDefaults[90]},
    {2602, "Advanced", PROP_TYPE_BOOL, &kRanges[91], "APNSBadge", &kDefaults[91]},
    {2603, "Advanced", PROP_TYPE_BOOL, &kRanges[92], "APNSSound", &kDefaults[92]},
    {2606, "Advanced", PROP_TYPE_STRING, &kRanges[93], "APNSDeviceToken", &kDefaults[93]},
    {2300, "Custom", PROP_TYPE_STRING, &kRanges[94], "Custom1", &kDefaults[94]},
    {2301, "Custom", PROP_TYPE_STRING, &kRanges[95], "Custom2", &kDefaults[95]},
    {2302, "Custom", PROP_TYPE_STRING, &kRanges[96], "Custom3", &kDefaults[96]},
    {2303, "Custom", PROP_TYPE_STRING, &kRanges[97], "Custom4", &kDefaults[97]},
    {2800, "Security", PROP_TYPE_BOOL, &kRanges[98], "E2EEnabled", &kDefaults[98]},
    {2801, "Security", PROP_TYPE_STRING, &kRanges[99], "E2EType", &kDefaults[99]},
    {2802, "Security", PROP_TYPE_STRING, &kRanges[100], "TlsType", &kDefaults[100]},
    {11007, "DeviceInfo", PROP_TYPE_BOOL, &kRanges[101], "SyncedOnce", &kDefaults[101]},
    {20000, "DeviceInfo", PROP_TYPE_BOOL, &kRanges[102], "SettingsExchangeComplete", &kDefaults[102]},
    {20001, "DeviceInfo", PROP_TYPE_BOOL, &kRanges[103], "SettingsComplete", &kDefaults[103]},
    {3000, "Proxy", PROP_TYPE_STRING, &kRanges[104], "AppEndpoint", &kDefaults[104]},
    {3001, "Proxy", PROP_TYPE_STRING, &kRanges[105], "PushEndpoint", &kDefaults[105]},
    {2903, "ApplicationSettings", PROP_TYPE_STRING, &kRanges[106], "CustomizationResources", &kDefaults[106]},
    {3100, "PwdPolicy", PROP_TYPE_BOOL, &kRanges[107], "PwdEnabled", &kDefaults[107]},
    {3101, "PwdPolicy", PROP_TYPE_BOOL, &kRanges[108], "AllowDefault", &kDefaults[108]},
    {3102, "PwdPolicy", PROP_TYPE_INT, &kRanges[109], "MinLength", &kDefaults[109]},
    {3103, "PwdPolicy", PROP_TYPE_BOOL, &kRanges[110], "HasDigits", &kDefaults[110]},
    {3104, "PwdPolicy", PROP_TYPE_BOOL, &kRanges[111], "HasUpper", &kDefaults[111]},
    {3105, "PwdPolicy", PROP_TYPE_BOOL, &kRanges[112], "HasLower", &kDefaults[112]},
    {3106, "PwdPolicy", PROP_TYPE_BOOL, &kRanges[113], "HasSpecial", &kDefaults[113]},
    {3107, "PwdPolicy", PROP_TYPE_INT, &kRanges[114], "ExpirationDays", &kDefaults[114]},
    {3108, "PwdPolicy", PROP_TYPE_INT, &kRanges[115], "MinUnique", &kDefaults[115]},
    {3109, "PwdPolicy", PROP_TYPE_INT, &kRanges[116], "LockTimeout", &kDefaults[116]},
    {3110, "PwdPolicy", PROP_TYPE_INT, &kRanges[117], "RetryLimit", &kDefaults[117]},
    {3300, "Capable", PROP_TYPE_BOOL, &kRanges[118], "AppSupportHWA", &kDefaults[118]},
    {3301, "Capable", PROP_TYPE_BOOL, &kRanges[119], "AppSupportPwdPol", &kDefaults[119]},
    {3302, "Capable", PROP_TYPE_BOOL, &kRanges[120], "AppSupportCallable", &kDefaults[120]},
    {3304, "ApplicationSettings", PROP_TYPE_STRING, &kRanges[121], "AppVersion", &kDefaults[121]},
    {3303, "ApplicationSettings", PROP_TYPE_STRING, &kRanges[122], "ZyrSdkVersion", &kDefaults[122]},
    {1307, "Advanced", PROP_TYPE_BOOL, &kRanges[123], "CompressionEnabled", &kDefaults[123]},
    {1308, "Advanced", PROP_TYPE_BOOL, &kRanges[124], "EncryptionEnabled", &kDefaults[124]},
    {0, nullptr, PROP_TYPE_END, &kRanges[kPropertyCount], nullptr, &kDefaults[kPropertyCount]},
};

}  // namespace

// Gives the first row without a length, so a reader walks on until it meets PROP_TYPE_END. That
// row has the id 0 and null section and name, so the type must be tested before the texts are
// compared. The rows are sorted neither by id nor by section (Calendar's 101 is followed by
// Connection's 20), which rules out a binary search. Look a property up by its id: section and
// name do not single out a row, as Advanced/ServerPublicKey stands at both 2001 and 11008.
const CONFIG_PROPERTY* ClientPropertyTable() {
    // The rows are compile-time constants with static storage, so they can be read before dynamic
    // initialisers have run, from any thread without a lock, and until the process ends. The
    // caller does not own them and must not free them. They hold built-in defaults and limits
    // only; a configured value has to live elsewhere.
    return kProperties;
}
