// CClientConfig: the process-wide store of the messaging client's configuration properties. A built-in table
// defines every property once (id, category, type, range, name, default); values are rows of the message store's
// settings table keyed by the id's decimal text ("401:<folder>" for a per-folder property), and a property never
// written reads as its default. Values travel as 8-bit text: booleans "1"/"0", integers in decimal.
//
// Writes of server-side properties (id below CLIENT_SIDE_BASE) by the user or the application are also recorded
// in the modified-settings table for the next settings exchange; values from the server are stored with their
// display mode and never recorded. Every write that changes a value is announced (ConfigChange.h).
//
// Threads: any thread. Only the creation of the instance is locked; each table access is serialised by the
// message store. A compare-then-write is not atomic as a whole (the later of two writers wins).
// Logging: level 1 of the messaging log; values of secret properties are never written to it.
#pragma once

#include <map>
#include <queue>

#include "messaging/common/CqdString.h"
#include "messaging/common/MessagingTypes.h"

// Result codes.
inline constexpr ETUINT32 CFGERR_VELKO_SUCCESS = 0;
inline constexpr ETUINT32 CFGERR_PROP_NOT_FOUND = 0x80000001;    // id not in the table
inline constexpr ETUINT32 CFGERR_PROP_INVALID = 0x80000002;      // bad definition, or a non-digit integer
inline constexpr ETUINT32 CFGERR_VALUE_NOT_SET = 0x80000004;     // no stored value under the key
inline constexpr ETUINT32 CFGERR_VALUE_TOO_SMALL = 0x80100000;   // below iMin (integer value or text length)
inline constexpr ETUINT32 CFGERR_VALUE_TOO_LARGE = 0x80100001;   // above iMax, or beyond 32 unsigned bits
inline constexpr ETUINT32 CFGERR_INVALID_BOOL = 0x80100002;      // a boolean other than "1" or "0"
inline constexpr ETUINT32 CFGERR_WRITE_FAILED = 0x80100003;      // settings or modified-settings row not written
inline constexpr ETUINT32 CFGERR_VALUE_EMPTY = 0x80100004;       // empty value for a property with a range

// Property types.
inline constexpr I32 PROP_TYPE_BOOL = 0;
inline constexpr I32 PROP_TYPE_INT = 1;
inline constexpr I32 PROP_TYPE_STRING = 2;
inline constexpr I32 PROP_TYPE_END = 3;  // only in the table's end row

// Ids from this one up are client-side: never recorded for the settings exchange.
inline constexpr int CLIENT_SIDE_BASE = 10000;
// The per-folder properties: from the first id up to, not including, the second.
inline constexpr int PROP_ID_SUBFOLDERS_ENABLED = 400;
inline constexpr int PROP_ID_MEMO_ENABLED = 500;
// The category of the properties that may carry a folder path.
inline constexpr const TCHAR* SUBFOLDERS_SUBKEY = "Subfolders";
// Display mode argument that leaves the stored mode unchanged.
inline constexpr int kKeepDisplayMode = -1;
// Display mode the front end treats as display only.
inline constexpr int kDisplayModeReadOnly = 1;

// Property ids used by the messaging client itself.
enum ClientPropertyId : int {
    PROP_SERVER_NAME = 1,
    PROP_SERVER_PORT = 2,
    PROP_COMPANY_ID = 3,
    PROP_USE_HTTPS = 20,
    PROP_DEVICE_MODEL = 1200,
    PROP_QDCA_TRACE_LEVEL = 1302,
    PROP_QDCA_TRACE_SIZE = 1303,
    PROP_URL_PREFIX = 1305,
    PROP_COMPRESSION_ENABLED = 1307,
    PROP_ENCRYPTION_ENABLED = 1308,
    PROP_CLIENT_WL_VERSION = 1401,
    PROP_WIDGETS_ENABLE = 2201,
    PROP_APP_SUPPORT_HWA = 3300,
    PROP_APP_VERSION = 3304,
    PROP_USER_NAME = 10001,
    PROP_ACTIVATION_CODE = 10002,
    PROP_SERVER_VERIFICATION_KEY = 10004,
    PROP_AUTO_REGISTRATION_HINT = 10005,
    PROP_TRUST_SERVER_KEY_ON_FIRST_USE = 10006,  // may the first server key be pinned when none is configured
    PROP_SYNCED_STORES = 10300,
    PROP_RESTORE_STATE = 11002,
    PROP_CLIENT_TIMESTAMP = 11003,
    PROP_SYNCED_ONCE = 11007,
    PROP_SERVER_PUBLIC_KEY = 11008,
    PROP_SERVER_AUTH_KEY = 11009,
    PROP_SETTINGS_EXCHANGE_COMPLETE = 20000,
    PROP_SETTINGS_COMPLETE = 20001,
};

// The client version recorded by ClearNonPersistentConfig.
inline constexpr const TCHAR* kClientWLVersion = "2.3.5.7810";

struct PROPERTY_RANGE {
    I32 iMin = 0;
    I32 iMax = 0;
};

// A default: bit 0 of iValue for a boolean, iValue for an integer, szValue for a string.
struct PROPERTY_DEFAULT {
    I32 iValue = 0;
    const TCHAR* szValue = nullptr;
};

struct CONFIG_PROPERTY {
    I32 iPropId = 0;
    const TCHAR* szCategory = nullptr;
    I32 eType = PROP_TYPE_END;
    const PROPERTY_RANGE* pRange = nullptr;
    const TCHAR* szRegName = nullptr;
    const PROPERTY_DEFAULT* pDefault = nullptr;
};

// One entry of the modified-properties queue of the settings exchange.
struct MODIFIED_PROPERTY {
    I32 iPropId = 0;
    qd::CqdString strValue{""};
    qd::CqdString strFolderPath{""};
};

class CClientConfig {
  public:
    // The process-wide instance, made on first use; it lives until the process ends.
    static CClientConfig* GetInstance();

    virtual ~CClientConfig() = default;
    CClientConfig(const CClientConfig&) = delete;
    CClientConfig& operator=(const CClientConfig&) = delete;

    // The table row of the id, or null.
    const CONFIG_PROPERTY* FindProperty(int iPropId) const;
    ETUINT32 GetPropType(int iPropId, int* piType) const;
    ETUINT32 GetPropRange(int iPropId, int* piMin, int* piMax) const;

    // The stored value only (no default); strValue unchanged unless the result is success.
    ETUINT32 ReadPropertyValueAsString(int iPropId, qd::CqdString& strValue, const TCHAR* szFolderPath = nullptr);
    ETUINT32 ReadDefaultPropertyValueAsString(int iPropId, qd::CqdString& strValue);
    // Stored value, else default, else the empty text.
    qd::CqdString GetPropString(int iPropId, const TCHAR* szFolderPath = nullptr);
    // Stored or default value of a boolean or integer property; 0 for strings and unlisted ids.
    int GetPropInt(int iPropId, const TCHAR* szFolderPath = nullptr);
    bool PropertyExists(int iPropId, const TCHAR* szFolderPath = nullptr);

    ETUINT32 ValidateProperty(int iPropId, const TCHAR* szValue) const;
    // Stores a changed value without validation and announces it; an unchanged value is success, untouched.
    ETUINT32 WriteProperty(int iPropId, const TCHAR* szValue, const TCHAR* szFolderPath, int iDisplayMode);
    ETUINT32 WriteProperty(int iPropId, const TCHAR* szValue);
    // False only when a stored value exists and equals the text.
    bool HasPropertyChanged(int iPropId, const TCHAR* szValue, const TCHAR* szFolderPath = nullptr);
    int GetDisplayMode(int iPropId, const TCHAR* szFolderPath = nullptr);
    bool HasDisplayModeChanged(int iPropId, int iDisplayMode, const TCHAR* szFolderPath = nullptr);
    // A write by the user or the application: validated, recorded as modified (server-side ids), stored.
    ETUINT32 WriteUserProperty(int iPropId, const TCHAR* szValue, const TCHAR* szFolderPath = nullptr);
    // Records a server-side property for the settings exchange; true also when nothing needs recording.
    bool WriteModifiedUserProperty(int iPropId, const TCHAR* szValue, const TCHAR* szFolderPath = nullptr);
    // WriteUserProperty of a client-side integer property, formatted unsigned.
    ETUINT32 SetPropInt(int iPropId, int iValue, const TCHAR* szFolderPath = nullptr);

    // Settings exchange side (modified records, client timestamp, resets).
    bool LoadModifiedProperties(std::queue<MODIFIED_PROPERTY>& queue);
    void ClearModifiedProperties();
    void MarkConnectionPropertiesModified();
    void SetClientTimestamp(const TCHAR* szTimestamp);
    qd::CqdString GetClientTimestamp();
    // Also stores a new display mode of an unchanged value (announcing nothing then).
    ETUINT32 WriteServerToClientProperty(const TCHAR* szTimestamp, int iPropId, const TCHAR* szValue,
                                         int iDisplayMode, const TCHAR* szFolderPath);
    void NotifySettingsExchangeComplete();
    void NotifySettingsComplete();
    // Stored, non-empty server name, port, user name and activation code.
    bool IsConfigured();
    // Clears the timestamp and every settings and modified row; true whatever the deletions yield.
    bool DeleteConfig();
    // Empties the configuration but for the properties that must survive; false when a counted write-back failed.
    bool ClearNonPersistentConfig();

  private:
    CClientConfig();
    // WriteProperty; with `storeModeChange` (values from the server) a changed display mode alone is stored too.
    ETUINT32 writeProperty(int iPropId, const TCHAR* szValue, const TCHAR* szFolderPath, int iDisplayMode,
                           bool storeModeChange);

    std::map<int, size_t> index_;  // property id -> row of the table
};

// The built-in table, ending with the row whose id is 0.
const CONFIG_PROPERTY* ClientPropertyTable();
