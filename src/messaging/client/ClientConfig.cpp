/*
 * Reads, checks and writes client settings, each known by a numeric id that is described in a
 * static property table and stored under a text key built from the id and an optional folder.
 * Reads look for a stored value first and fall back to the table's default. User changes are
 * validated, recorded as modified where that applies, then stored and announced; WriteProperty
 * enters at the storing step and does not validate. One shared instance, created under a lock,
 * serves all callers, and its index from id to table row is filled by the constructor.
 */
#include "messaging/client/ClientConfig.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "messaging/client/ClientPlatform.h"
#include "messaging/client/ConfigChange.h"
#include "messaging/client/StoreMemory.h"
#include "messaging/common/Assert.h"
#include "messaging/common/CriticalSection.h"
#include "messaging/common/MessagingLog.h"
#include "messaging/pim/store/MessageStore.h"
#include "messaging/pim/store/SettingsTable.h"

namespace {

constexpr const TCHAR* kNullFolder = "NULL";       // how log lines show a missing folder
constexpr const TCHAR* kHiddenValue = "<hidden>";  // how log lines show the value of a secret property

// Null and empty both mean no folder, so a key never ends in a bare colon.
bool hasFolder(const TCHAR* folder) {
    return folder != nullptr && folder[0] != '\0';
}

const TCHAR* folderText(const TCHAR* folder) {
    return folder != nullptr ? folder : kNullFolder;
}

// The value as a log line may show it.
const TCHAR* loggable(const std::string& key, const TCHAR* value) {
    // Tested before the value is looked at, so that a log line does not even show whether a secret
    // is missing.
    if (IsSecretSettingPath(key.c_str()))
        return kHiddenValue;
    return value != nullptr ? value : "";
}

bool isWellFormed(const CONFIG_PROPERTY& p) {
    return p.szCategory != nullptr && p.szRegName != nullptr;
}

// Owns a malloc'd text handed out by the store.
using messaging_detail::MallocFree;
using StoreText = std::unique_ptr<char, MallocFree>;
using StoreIds = std::unique_ptr<ETINT32, MallocFree>;

// Signed decimal in the manner of strtol (0 for text without digits), clamped to 32 bits.
int toSignedInt(const char* text) {
    // Where long has 64 bits, strtol can return more than an int holds: "3000000000" becomes
    // 2147483647. Text after the digits is ignored, so "12abc" gives 12.
    const long value = std::strtol(text != nullptr ? text : "", nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int>(value);
}

CqdCriticalSection& instanceSection() {
    // A local static is built on first use, so the lock is ready even for a call made during
    // static initialisation.
    static CqdCriticalSection section;
    return section;
}

}  // namespace

// The lock covers both the test and the creation, so concurrent first calls get the same object.
// The static pointer keeps ownership; callers must not delete the result.
CClientConfig* CClientConfig::GetInstance() {
    CqdLock lock(&instanceSection());
    static std::unique_ptr<CClientConfig> instance;
    if (!instance)
        instance.reset(new CClientConfig());  // private constructor: make_unique cannot reach it
    return instance.get();
}

CClientConfig::CClientConfig() {
    // An entry with id 0 ends the table, so 0 cannot serve as a property id.
    const CONFIG_PROPERTY* table = ClientPropertyTable();
    for (size_t i = 0; table[i].iPropId != 0; ++i)
        index_.emplace(table[i].iPropId, i);
}

// The result points into the property table and is null for an unknown id, which callers must
// test.
const CONFIG_PROPERTY* CClientConfig::FindProperty(int iPropId) const {
    auto found = index_.find(iPropId);
    return found == index_.end() ? nullptr : &ClientPropertyTable()[found->second];
}

namespace {

// PropIdPath: "<id>" or "<id>:<folder>"; a folder on a property outside "Subfolders" is an assertion.
std::string propIdPath(const CONFIG_PROPERTY& p, const TCHAR* folder) {
    std::string key = std::to_string(p.iPropId);
    if (hasFolder(folder)) {
        QDAssertFunc(p.szCategory != nullptr && std::string(p.szCategory) == SUBFOLDERS_SUBKEY);
        key += ":";
        key += folder;
    }
    return key;
}

}  // namespace

ETUINT32 CClientConfig::GetPropType(int iPropId, int* piType) const {
    const CONFIG_PROPERTY* p = FindProperty(iPropId);
    if (p == nullptr)
        return CFGERR_PROP_NOT_FOUND;
    if (piType != nullptr)
        *piType = p->eType;
    return CFGERR_VELKO_SUCCESS;
}

// Either output may be null. The range is read without a test, so every table row needs one; 0 and
// 0 stand for no limits in ValidateProperty.
ETUINT32 CClientConfig::GetPropRange(int iPropId, int* piMin, int* piMax) const {
    const CONFIG_PROPERTY* p = FindProperty(iPropId);
    if (p == nullptr)
        return CFGERR_PROP_NOT_FOUND;
    if (piMin != nullptr)
        *piMin = p->pRange->iMin;
    if (piMax != nullptr)
        *piMax = p->pRange->iMax;
    return CFGERR_VELKO_SUCCESS;
}

// Leaves strValue alone on every failure, which lets GetPropString go on to the default. A missing
// value is an error here, not an empty string.
ETUINT32 CClientConfig::ReadPropertyValueAsString(int iPropId, qd::CqdString& strValue, const TCHAR* szFolderPath) {
    const CONFIG_PROPERTY* p = FindProperty(iPropId);
    if (p == nullptr)
        return CFGERR_PROP_NOT_FOUND;
    if (!isWellFormed(*p))
        return CFGERR_PROP_INVALID;
    const std::string key = propIdPath(*p, szFolderPath);
    char* raw = nullptr;
    if (ReadSettingValue(key.c_str(), &raw) != kStoreSuccess || raw == nullptr)
        return CFGERR_VALUE_NOT_SET;
    // Takes over the text from the store, so that it is freed on return.
    StoreText value(raw);
    strValue = value.get();
    return CFGERR_VELKO_SUCCESS;
}

ETUINT32 CClientConfig::ReadDefaultPropertyValueAsString(int iPropId, qd::CqdString& strValue) {
    const CONFIG_PROPERTY* p = FindProperty(iPropId);
    if (p == nullptr)
        return CFGERR_PROP_NOT_FOUND;
    if (!QDAssertFunc(p->pDefault != nullptr))
        return CFGERR_PROP_INVALID;
    switch (p->eType) {
        case PROP_TYPE_BOOL:
            // Only the lowest bit of a boolean default counts: 3 gives "1", 2 gives "0".
            strValue = (p->pDefault->iValue & 1) != 0 ? "1" : "0";
            break;
        case PROP_TYPE_INT:
            strValue = std::to_string(p->pDefault->iValue).c_str();
            break;
        case PROP_TYPE_STRING:
            strValue = p->pDefault->szValue != nullptr ? p->pDefault->szValue : "";
            break;
        default:
            QDAssertFunc(!"property type");
            break;
    }
    return CFGERR_VELKO_SUCCESS;
}

// Starts from an empty string, so an unknown id yields "" once the assertion has been raised.
qd::CqdString CClientConfig::GetPropString(int iPropId, const TCHAR* szFolderPath) {
    qd::CqdString value("");
    ETUINT32 iResult = ReadPropertyValueAsString(iPropId, value, szFolderPath);
    if (iResult != CFGERR_VELKO_SUCCESS)
        iResult = ReadDefaultPropertyValueAsString(iPropId, value);
    QDAssertFunc(iResult == CFGERR_VELKO_SUCCESS);
    return value;
}

// Returns 0 for an unknown id and for a property that is neither boolean nor integer. A caller
// cannot tell these from a stored 0.
int CClientConfig::GetPropInt(int iPropId, const TCHAR* szFolderPath) {
    const CONFIG_PROPERTY* p = FindProperty(iPropId);
    if (p == nullptr) {
        QdLogf(CqdCALog::eLevel1, "GetPropInt failed, unable to get proerty ptr, PropId=%d, folder=%s", iPropId,
                  folderText(szFolderPath));
        return 0;
    }
    if (p->eType != PROP_TYPE_BOOL && p->eType != PROP_TYPE_INT)
        return 0;
    int result = 0;
    const std::string key = propIdPath(*p, szFolderPath);
    char* raw = nullptr;
    if (ReadSettingValue(key.c_str(), &raw) == kStoreSuccess && raw != nullptr) {
        StoreText value(raw);
        result = toSignedInt(value.get());
    } else {
        // Used when nothing is stored. A boolean default is reduced to its lowest bit, whereas a
        // stored text is converted as it stands.
        const I32 fallback = p->pDefault != nullptr ? p->pDefault->iValue : 0;
        result = p->eType == PROP_TYPE_BOOL ? (fallback & 1) : fallback;
        QdLogf(CqdCALog::eLevel1, "GetPropInt unable to locate property %d, defaulting to %d, folder=%s", iPropId, result,
                  folderText(szFolderPath));
    }
    if (iPropId == PROP_WIDGETS_ENABLE)
        QdLogf(CqdCALog::eLevel1, "GetPropInt returning %d for prop ID %d", result, iPropId);
    return result;
}

// Only a stored value counts: a property that merely has a default does not exist in this sense,
// while one stored as an empty text does.
bool CClientConfig::PropertyExists(int iPropId, const TCHAR* szFolderPath) {
    qd::CqdString value("");
    return ReadPropertyValueAsString(iPropId, value, szFolderPath) == CFGERR_VELKO_SUCCESS;
}

// Checks the value against the property's type and range without touching the store. Null is
// treated as empty text.
ETUINT32 CClientConfig::ValidateProperty(int iPropId, const TCHAR* szValue) const {
    const CONFIG_PROPERTY* p = FindProperty(iPropId);
    if (p == nullptr)
        return CFGERR_PROP_NOT_FOUND;
    const std::string value = szValue != nullptr ? szValue : "";
    const I32 iMin = p->pRange->iMin;
    const I32 iMax = p->pRange->iMax;
    const bool ranged = iMin != 0 || iMax != 0;
    switch (p->eType) {
        case PROP_TYPE_BOOL:
            if (value != "1" && value != "0")
                return CFGERR_INVALID_BOOL;
            if (!QDAssertFunc(!ranged))
                return CFGERR_PROP_INVALID;
            return CFGERR_VELKO_SUCCESS;
        case PROP_TYPE_INT: {
            // Digits only, so a minus sign is refused. Empty text passes this loop; it is accepted
            // without a range and reported as empty with one.
            for (char c : value)
                if (c < '0' || c > '9')
                    return CFGERR_PROP_INVALID;
            if (!ranged)
                return CFGERR_VELKO_SUCCESS;
            if (value.empty())
                return CFGERR_VALUE_EMPTY;
            // Unsigned, saturating at 32 bits: anything beyond is too large.
            uint64_t number = 0;
            for (char c : value) {
                // The loop stops at 32 bits, so the 64-bit product cannot overflow. 4294967295
                // itself counts as too large; 4294967294 is the highest number that goes on to the
                // range test.
                number = number * 10 + static_cast<uint64_t>(c - '0');
                if (number >= UINT32_MAX) {
                    number = UINT32_MAX;
                    break;
                }
            }
            if (number == UINT32_MAX)
                return CFGERR_VALUE_TOO_LARGE;
            ETUINT32 result = CFGERR_VELKO_SUCCESS;
            // A limit of 0 leaves that side open: with 0 and 100, "0" passes and "101" is too
            // large.
            if (iMin != 0 && number < static_cast<UI32>(iMin))
                result = CFGERR_VALUE_TOO_SMALL;
            if (iMax != 0 && number > static_cast<UI32>(iMax))
                result = CFGERR_VALUE_TOO_LARGE;
            return result;
        }
        case PROP_TYPE_STRING: {
            if (!ranged)
                return CFGERR_VELKO_SUCCESS;
            const size_t length = value.size();
            // For text the range limits the length, and here a limit of 0 is applied as it is.
            // With 4 and 8, "" is empty, "abc" too small and nine characters too large.
            if (length < static_cast<size_t>(iMin))
                return length == 0 ? CFGERR_VALUE_EMPTY : CFGERR_VALUE_TOO_SMALL;
            if (length > static_cast<size_t>(iMax))
                return CFGERR_VALUE_TOO_LARGE;
            return CFGERR_VELKO_SUCCESS;
        }
        default:
            QDAssertFunc(!"property type");
            return CFGERR_VELKO_SUCCESS;
    }
}

// A value that cannot be read counts as changed, so the first write is stored even if it equals
// the default.
bool CClientConfig::HasPropertyChanged(int iPropId, const TCHAR* szValue, const TCHAR* szFolderPath) {
    qd::CqdString stored("");
    if (ReadPropertyValueAsString(iPropId, stored, szFolderPath) != CFGERR_VELKO_SUCCESS)
        return true;
    return stored.value() != (szValue != nullptr ? szValue : "");
}

ETUINT32 CClientConfig::WriteProperty(int iPropId, const TCHAR* szValue, const TCHAR* szFolderPath,
                                      int iDisplayMode) {
    return writeProperty(iPropId, szValue, szFolderPath, iDisplayMode, false);
}

ETUINT32 CClientConfig::writeProperty(int iPropId, const TCHAR* szValue, const TCHAR* szFolderPath, int iDisplayMode,
                                      bool storeModeChange) {
    // With storeModeChange a new display mode of an unchanged value is stored too, but not announced.
    const bool valueChanged = HasPropertyChanged(iPropId, szValue, szFolderPath);
    // An unknown id does not end here: its value cannot be read, hence counts as changed, and the
    // lookup below reports the error.
    if (!valueChanged && (!storeModeChange || iDisplayMode == kKeepDisplayMode ||
                          !HasDisplayModeChanged(iPropId, iDisplayMode, szFolderPath)))
        return CFGERR_VELKO_SUCCESS;
    const CONFIG_PROPERTY* p = FindProperty(iPropId);
    // The log lines for failures need a key before propIdPath can be used, since that requires a
    // valid table row.
    const std::string bareKey = std::to_string(iPropId);
    if (p == nullptr) {
        QdLogf(CqdCALog::eLevel1, "CClientConfig::WriteProperty failing, file not found, prop ID=%d, value=%s, folder=%s", iPropId,
                  loggable(bareKey, szValue), folderText(szFolderPath));
        return CFGERR_PROP_NOT_FOUND;
    }
    if (!isWellFormed(*p)) {
        QdLogf(CqdCALog::eLevel1, "CClientConfig::WriteProperty failing, category or reg name=NULL, prop ID=%d, value=%s, folder=%s",
                  iPropId, loggable(bareKey, szValue), folderText(szFolderPath));
        return CFGERR_PROP_INVALID;
    }
    const std::string key = propIdPath(*p, szFolderPath);
    const ETINT32 rc = UpdateSetting(key.c_str(), szValue != nullptr ? szValue : "", iDisplayMode);
    QdLogf(CqdCALog::eLevel1, "CClientConfig::WriteProperty done, ret=%d, prop ID=%d, value=%s, folder=%s", rc, iPropId,
              loggable(key, szValue), folderText(szFolderPath));
    if (rc != kStoreSuccess)
        return CFGERR_WRITE_FAILED;
    // Announced only after the store has accepted the value, so a listener is not told of a change
    // that failed.
    if (valueChanged)
        mclOnConfigurationChange(iPropId, qd::CqdString(szValue != nullptr ? szValue : ""));
    return CFGERR_VELKO_SUCCESS;
}

ETUINT32 CClientConfig::WriteProperty(int iPropId, const TCHAR* szValue) {
    return WriteProperty(iPropId, szValue, nullptr, kKeepDisplayMode);
}

// Returns 0 when the property is unknown or no mode can be read, so HasDisplayModeChanged treats a
// missing mode as 0.
int CClientConfig::GetDisplayMode(int iPropId, const TCHAR* szFolderPath) {
    const CONFIG_PROPERTY* p = FindProperty(iPropId);
    if (p == nullptr || !isWellFormed(*p))
        return 0;
    const std::string key = propIdPath(*p, szFolderPath);
    ETINT32 mode = 0;
    if (ReadSettingDisplayMode(key.c_str(), &mode) != kStoreSuccess)
        return 0;
    return mode;
}

bool CClientConfig::HasDisplayModeChanged(int iPropId, int iDisplayMode, const TCHAR* szFolderPath) {
    return GetDisplayMode(iPropId, szFolderPath) != iDisplayMode;
}

// The modified copy is written before the value itself; if that fails, the stored value stays as
// it was. The copy is also written when the value is unchanged, because only WriteProperty
// compares.
ETUINT32 CClientConfig::WriteUserProperty(int iPropId, const TCHAR* szValue, const TCHAR* szFolderPath) {
    // Ids from PROP_ID_SUBFOLDERS_ENABLED up to, but not including, PROP_ID_MEMO_ENABLED exist per
    // folder and need one.
    QDAssertFunc(iPropId < PROP_ID_SUBFOLDERS_ENABLED || iPropId >= PROP_ID_MEMO_ENABLED || szFolderPath != NULL);
    const ETUINT32 valid = ValidateProperty(iPropId, szValue);
    if (valid != CFGERR_VELKO_SUCCESS)
        return valid;
    if (!WriteModifiedUserProperty(iPropId, szValue, szFolderPath))
        return CFGERR_WRITE_FAILED;
    return WriteProperty(iPropId, szValue, szFolderPath, kKeepDisplayMode);
}

bool CClientConfig::WriteModifiedUserProperty(int iPropId, const TCHAR* szValue, const TCHAR* szFolderPath) {
    // Ids from this base upwards are not recorded as modified. True means nothing went wrong, so
    // WriteUserProperty goes on to store the value.
    if (iPropId >= CLIENT_SIDE_BASE)
        return true;
    const CONFIG_PROPERTY* p = FindProperty(iPropId);
    // Also true, which leaves it to WriteProperty to return the precise error code.
    if (p == nullptr || !isWellFormed(*p))
        return true;
    const std::string key = propIdPath(*p, szFolderPath);
    return UpdateModSetting(key.c_str(), szValue != nullptr ? szValue : "") == kStoreSuccess;
}

ETUINT32 CClientConfig::SetPropInt(int iPropId, int iValue, const TCHAR* szFolderPath) {
    QDAssertFunc(iPropId > CLIENT_SIDE_BASE);
    // Converted as unsigned because ValidateProperty accepts digits only.
    const std::string text = std::to_string(static_cast<UI32>(iValue));
    return WriteUserProperty(iPropId, text.c_str(), szFolderPath);
}
