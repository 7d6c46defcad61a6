/*
 * Keeps a ring of log entries as text in a key store, under the keys "1" up to the ring size,
 * beside the size, the last written position and the engine status. A write stores the entry and
 * then moves the position; a change of that position reaches Notify, which reads the entries not
 * yet reported and hands them to the installed function. mutex_ guards the ring and notifyMutex_
 * the reporting; where both are held, mutex_ is taken first. Entries are refused until Init has
 * succeeded.
 */
#include "messaging/device/AppLog.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "messaging/common/Assert.h"
#include "messaging/common/MessagingLog.h"

namespace {

constexpr size_t kKindPrefixLength = 3;  // "S: ", "E: "
constexpr size_t kTimeStampLength = 15;  // yyyymmddThhmmss
constexpr int kMaxReportsPerNotify = 3;

std::string positionKey(ETUINT32 position) {
    return std::to_string(position);
}

// True only when the whole text is one number that fits an int: "12x" fails although value has
// become 12 by then, so value counts only after true. A leading '-' is accepted, a '+' or a space
// is not.
bool readNumber(std::string_view text, int& value) {
    if (text.empty())
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Needed beside readNumber, which would take a '-' within a time stamp field. An empty text
// passes, so callers check the length first.
bool allDigits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace

CAppLog::CAppLog(std::shared_ptr<AppLogKeyStore> store) : store_(std::move(store)) {}

CAppLog::~CAppLog() {
    Uninit();
}

// May assign store_, so it is called with mutex_ held.
AppLogKeyStore& CAppLog::store() {
    if (!store_)
        store_ = AppLogKeyStore::shared();
    return *store_;
}

bool CAppLog::Init(ETUINT32 size, AppLogNotifyFunc notify) {
    if (size == 0)
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    // A second Init changes nothing: its size and function are ignored until Uninit has run.
    if (initialized_)
        return true;
    size_ = size;
    AppLogKeyStore& keys = store();
    const auto stored = static_cast<ETUINT32>(keys.GetInt(kAppLogKeySize));
    // Growing keeps the entries and the position, so a ring going from 10 to 20 at position 7
    // writes 8 next. Shrinking clears the store, since entries could lie beyond the new size;
    // reset reads size_, which must be set by then.
    if (stored != size) {
        (void)keys.SetInt(kAppLogKeySize, static_cast<int32_t>(size));
        if (stored == 0)
            (void)keys.SetInt(kAppLogKeyCurPos, 0);
        if (size < stored)
            reset();
    }
    {
        // Set before registering, so that a change reported at once finds the function. Notify
        // works from these copies under notifyMutex_ alone and so can run even on a thread that
        // holds mutex_, as writeEntry does while moving the position.
        std::lock_guard<std::mutex> notifyLock(notifyMutex_);
        notify_ = notify;
        notifyStore_ = store_;
        notifySize_ = size;
    }
    if (notify != nullptr) {
        const bool registered = keys.RegisterChange(kAppLogKeyCurPos, this, [this](const std::string& value) {
            int position = 0;
            if (QDAssertFunc(readNumber(value, position) && position > 0))
                Notify(static_cast<ETUINT32>(position));
        });
        if (!registered)
            return false;
    }
    initialized_ = true;
    return true;
}

void CAppLog::Uninit() {
    std::shared_ptr<AppLogKeyStore> keys;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        keys = store_;
    }
    // Called with neither mutex held, so a Notify already running can take notifyMutex_ and
    // finish. Only then is the function cleared. The destructor runs all this again after an
    // explicit Uninit, which does no harm.
    if (keys)
        keys->UnregisterChanges(this);
    std::lock_guard<std::mutex> lock(mutex_);
    std::lock_guard<std::mutex> notifyLock(notifyMutex_);
    notify_ = nullptr;
    initialized_ = false;
}

// Under mutex_.
void CAppLog::reset() {
    // Clear drops the bookkeeping keys along with the entries, so all three are written again from
    // the members, the position as 0 for an empty ring.
    AppLogKeyStore& keys = store();
    (void)keys.Clear();
    (void)keys.SetInt(kAppLogKeySize, static_cast<int32_t>(size_));
    (void)keys.SetInt(kAppLogKeyCurPos, 0);
    (void)keys.SetInt(kAppLogKeyEngStat, static_cast<int32_t>(engineStatus_));
}

// Positions run from 1 to size, with 0 standing for nothing written yet: at size 3 the sequence is
// 0, 1, 2, 3, 1. A position beyond size asserts and gives 1.
ETUINT32 CAppLog::GetNextPos(ETUINT32 position, ETUINT32 size) {
    qdipAssert(position <= size, "dwCurPos <= dwSize", __PRETTY_FUNCTION__, __FILE__, __LINE__);
    return position < size ? position + 1 : 1;
}

bool CAppLog::LogStatus(ETUINT32 code, const TCHAR* text, ETUINT32 engineStatus) {
    {
        // The lock ends with this block because writeEntry takes the same non-recursive mutex. An
        // engineStatus of 0 leaves the kept status alone, and an unchanged one is not stored
        // again.
        std::lock_guard<std::mutex> lock(mutex_);
        if (engineStatus != 0 && engineStatus != engineStatus_) {
            engineStatus_ = engineStatus;
            (void)store().SetInt(kAppLogKeyEngStat, static_cast<int32_t>(engineStatus));
        }
    }
    return writeEntry(kStatus, code, text);
}

bool CAppLog::LogError(ETUINT32 code, const TCHAR* text) {
    return writeEntry(kError, code, text);
}

// The code is written signed, so 0xFFFFFFFF appears as -1 and SplitEntry casts it back. The text
// comes last and may hold commas, since SplitEntry looks no further than the second one.
std::string CAppLog::FormatEntry(EntryKind kind, const std::tm& t, ETUINT32 code, const TCHAR* text) {
    char head[64];
    std::snprintf(head, sizeof head, "%s%04d%02d%02dT%02d%02d%02d,%d,",
                  kind == kError ? "E: " : "S: ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                  t.tm_sec, static_cast<int>(static_cast<ETINT32>(code)));
    std::string entry = head;
    if (text != nullptr)
        entry += text;
    return entry;
}

std::optional<CAppLog::Entry> CAppLog::SplitEntry(const std::string& text) {
    const std::string_view view = text;
    Entry entry;
    const std::string_view prefix = view.substr(0, kKindPrefixLength);
    if (prefix == "E: ")
        entry.kind = kError;
    else if (prefix == "S: ")
        entry.kind = kStatus;
    else
        return std::nullopt;
    // In a well-formed entry the stamp fills positions 3 to 17 and its comma is at 18, so 18 - 3
    // must equal kTimeStampLength; the fixed offsets below depend on this check.
    const size_t stampEnd = view.find(',', kKindPrefixLength);
    if (stampEnd == std::string_view::npos || stampEnd - kKindPrefixLength != kTimeStampLength)
        return std::nullopt;
    const std::string_view stamp = view.substr(kKindPrefixLength, kTimeStampLength);
    if (stamp[8] != 'T' || !allDigits(stamp.substr(0, 8)) || !allDigits(stamp.substr(9)))
        return std::nullopt;
    // The results of readNumber can be ignored, because each field is already known to be two or
    // four digits.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    (void)readNumber(stamp.substr(0, 4), year);
    (void)readNumber(stamp.substr(4, 2), month);
    (void)readNumber(stamp.substr(6, 2), day);
    (void)readNumber(stamp.substr(9, 2), hour);
    (void)readNumber(stamp.substr(11, 2), minute);
    (void)readNumber(stamp.substr(13, 2), second);
    const size_t codeEnd = view.find(',', stampEnd + 1);
    if (codeEnd == std::string_view::npos)
        return std::nullopt;
    int code = 0;
    if (!readNumber(view.substr(stampEnd + 1, codeEnd - stampEnd - 1), code))
        return std::nullopt;
    entry.time.tm_year = year - 1900;
    entry.time.tm_mon = month - 1;
    entry.time.tm_mday = day;
    entry.time.tm_hour = hour;
    entry.time.tm_min = minute;
    entry.time.tm_sec = second;
    // Lets mktime work out whether daylight saving time applied, which the stamp does not record.
    entry.time.tm_isdst = -1;
    entry.code = static_cast<ETUINT32>(code);
    return entry;
}

bool CAppLog::writeEntry(EntryKind kind, ETUINT32 code, const TCHAR* text) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialized_)
        return false;
    const std::string entry = FormatEntry(kind, localNow(), code, text);
    if (CqdCALog* log = CqdCALog::global()) {
        const std::string line = std::string("App Log - ") + (text != nullptr ? text : "");
        (void)log->Write(line.c_str(), CqdCALog::eLevel1);
    }
    AppLogKeyStore& keys = store();
    const auto current = static_cast<ETUINT32>(keys.GetInt(kAppLogKeyCurPos));
    // Another ring of the process may have left a position beyond this ring's size: start again at 1.
    const ETUINT32 next = GetNextPos(current <= size_ ? current : size_, size_);
    // The entry goes in before the position, because the change of position makes Notify read it.
    // Both writes are attempted even if the first fails, and the position then still advances.
    const bool entryKept = keys.SetString(positionKey(next), entry);
    const bool positionKept = keys.SetInt(kAppLogKeyCurPos, static_cast<int32_t>(next));
    return entryKept && positionKept;
}

// The installed function is called with notifyMutex_ held, so it must not call Init or Uninit,
// which take the same mutex.
void CAppLog::Notify(ETUINT32 position) {
    std::lock_guard<std::mutex> notifyLock(notifyMutex_);
    const AppLogNotifyFunc notify = notify_;
    if (notify == nullptr || !notifyStore_) {
        qdipAssert(false, "0", __PRETTY_FUNCTION__, __FILE__, __LINE__);
        return;
    }
    AppLogKeyStore* keys = notifyStore_.get();
    const ETUINT32 size = notifySize_;
    if (position > size)
        return;
    // The first report starts at its own position, so entries written earlier are not reported.
    if (nextNotify_ == 0)
        nextNotify_ = position;
    // The position just before nextNotify_ has been dealt with, so its repeat is ignored. In a
    // ring of size 1 both are 1, and the first half of the test lets the new entry through.
    const ETUINT32 before = nextNotify_ == 1 ? size : nextNotify_ - 1;
    if (nextNotify_ != position && position == before)
        return;
    // Catches up on changes that were not reported one by one: with nextNotify_ 4 and position 6
    // it reads 4, 5 and 6. With position 9 it stops after 6, and nextNotify_ still moves past 9,
    // so 7 to 9 are passed over. A missing entry asserts; one that does not parse is skipped
    // silently.
    for (int pass = 0; pass < kMaxReportsPerNotify; ++pass) {
        const std::optional<std::string> text = keys->GetString(positionKey(nextNotify_));
        if (!text) {
            qdipAssert(false, "0", __PRETTY_FUNCTION__, __FILE__, __LINE__);
        } else if (std::optional<Entry> entry = SplitEntry(*text)) {
            std::tm time = entry->time;
            notify(position, entry->kind, entry->code, static_cast<long long>(std::mktime(&time)));
        }
        if (nextNotify_ == position)
            break;
        nextNotify_ = GetNextPos(nextNotify_, size);
        // Three passes that wrap reach position 2 at most (size, 1, 2), hence the exception for
        // positions below 3.
        qdipAssert(position >= nextNotify_ || position < 3, "dwPosition >= m_dwNextNotify || dwPosition < 3",
                   __PRETTY_FUNCTION__, __FILE__, __LINE__);
    }
    qdipAssert(nextNotify_ == position, "m_dwNextNotify == dwPosition", __PRETTY_FUNCTION__, __FILE__, __LINE__);
    nextNotify_ = GetNextPos(position, size);
}

// Takes mutex_, as do the two readers below, so code already holding it must read the member
// directly.
ETUINT32 CAppLog::EngineStatus() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return engineStatus_;
}

ETUINT32 CAppLog::Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return size_;
}

bool CAppLog::IsInitialized() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return initialized_;
}
