/*
 * Supplies the settings that value operations read (formats, date order, precision, text
 * comparison) along with the clock and zone offsets. Options are built from a parameter list, or
 * from the parameter definitions when there is none. The installed options and time source are
 * process-wide pointers, and the getters fall back to built-in defaults while these are null. Zone
 * offsets come from the C library, with TZ switched for the duration of a call when a zone is
 * named.
 */
#include "engine/core/values/CVValueOptions.h"

#include <sys/time.h>

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>

#include "engine/core/CVCollation.h"
#include "engine/core/CVParmList.h"

namespace {

// Both pointers are borrowed: what is installed must outlive its use, and installing null brings
// the defaults back.
const CVValueOptions* gOptions = nullptr;
CVTimeSource* gTimeSource = nullptr;

const CVValueOptions& DefaultOptions() {
    static const CVValueOptions defaults = cvValueOptionsFromParms(nullptr);
    return defaults;
}

// Static because options keep a pointer to it. Null when binding yields no collation.
const CVCollationBinding* DefaultBinding() {
    static const CVCollationBinding binding = [] {
        CVCollationBinding b;
        cvCollationBind(&b, cvCollationByName("1252LATIN1"), true);
        return b;
    }();
    return binding.collation != nullptr ? &binding : nullptr;
}

// The definition's default is consulted only without a list; a null text becomes an empty string.
std::string TextOf(CVParmList* list, int id) {
    const char* text = list != nullptr ? cvParmGetString(list, id) : cvParmDefinition(id).defaultText;
    return text != nullptr ? std::string(text) : std::string();
}

// Reads an unsigned decimal within low..high. The fallback is the definition's default, or low
// when it has none, and is not itself range-checked.
uint32_t NumberOf(CVParmList* list, int id, uint32_t low, uint32_t high) {
    const char* text = cvParmDefinition(id).defaultText;
    uint32_t fallback = text != nullptr ? cvParseDecimal(text) : low;
    if (list == nullptr) {
        return fallback;
    }
    const char* given = cvParmGetString(list, id);
    if (given == nullptr) {
        return fallback;
    }
    uint64_t value = 0;
    bool ok = *given != '\0';
    for (const char* c = given; *c != '\0' && ok; ++c) {
        ok = *c >= '0' && *c <= '9';
        value = value * 10 + static_cast<uint64_t>(*c - '0');
        // Testing against high after each digit ends the loop long before 64 bits could overflow:
        // with high 127, "1280" stops at 128. An empty string, a sign or a blank is rejected too.
        ok = ok && value <= high;
    }
    if (!ok || value < low) {
        cvParmReportBad(list, id);  // -1053 with the name; the option keeps its default
        return fallback;
    }
    return static_cast<uint32_t>(value);
}

CVSystemTimeSource& SystemSource() {
    static CVSystemTimeSource source;
    return source;
}

// TZ is process state: every use of an explicit zone switches it under this lock and puts it back.
std::mutex& ZoneMutex() {
    static std::mutex m;
    return m;
}

// An empty zone makes this a no-op without the lock, leaving the process's own TZ in force.
// Otherwise the destructor body restores TZ before the members are destroyed, so the lock is still
// held at that point.
class ZoneScope {
  public:
    explicit ZoneScope(const std::string& zone) : active_(!zone.empty()) {
        if (!active_) {
            return;
        }
        lock_ = std::unique_lock<std::mutex>(ZoneMutex());
        if (const char* old = std::getenv("TZ")) {
            // Copied because setenv may invalidate the pointer from getenv. An empty optional
            // means TZ was not set at all, which is restored with unsetenv rather than an empty
            // value.
            saved_ = std::string(old);
        }
        setenv("TZ", zone.c_str(), 1);
        tzset();
    }
    ~ZoneScope() {
        if (!active_) {
            return;
        }
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

  private:
    bool active_;
    std::unique_lock<std::mutex> lock_;
    std::optional<std::string> saved_;
};

bool IsLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Weekday of 1 January (0 = Sunday) of a Gregorian year.
int NewYearWeekday(int year) {
    // Counts weekday shifts over the 4, 100 and 400 year cycles. For 2024, y is 2023: 1 + 15 + 92
    // + 138 = 246, and 246 % 7 = 1, a Monday.
    int y = year - 1;
    return (1 + 5 * (y % 4) + 4 * (y % 100) + 6 * (y % 400)) % 7;
}

}  // namespace

CVValueOptions cvValueOptionsFromParms(CVParmList* list) {
    CVValueOptions o;
    o.dateFormat = TextOf(list, kCVParmDateFormat);
    o.dateOrder = TextOf(list, kCVParmDateOrder);
    o.nearestCentury = NumberOf(list, kCVParmNearestCentury, 0, 100);
    o.precision = NumberOf(list, kCVParmPrecision, 0, 127);
    o.scale = NumberOf(list, kCVParmScale, 0, 127);
    o.timeFormat = TextOf(list, kCVParmTimeFormat);
    o.timestampFormat = TextOf(list, kCVParmTimestampFormat);
    o.timestampTzFormat = TextOf(list, kCVParmTimestampTzFormat);
    o.timestampIncrement = NumberOf(list, kCVParmTimestampIncrement, 1, 60000000);
    // Only a default of 0 can get here, since NumberOf rejects a given value below 1. Timestamps
    // are rounded down to this increment, so it must stay above zero.
    if (o.timestampIncrement == 0) {
        o.timestampIncrement = 1;
    }
    // The choices are NUL-separated and index 1 is "respect"; without a list, case is ignored.
    o.caseSensitive = list != nullptr && cvParmGetChoice(list, kCVParmCase, "ignore\0respect\0") == 1;
    if (const CVCollationBinding* binding = DefaultBinding()) {
        cvValueOptionsUseCollation(&o, binding);
    }
    return o;
}

// The binding arrives untyped and must be a CVCollationBinding; cvValueOptionsUseCollation sets
// function and binding together to keep them matched.
int cvCompareWithBinding(const void* binding, const uint8_t* a, size_t lengthA, const uint8_t* b, size_t lengthB,
                         bool caseSensitive) {
    const auto* bound = static_cast<const CVCollationBinding*>(binding);
    return bound->utf8 ? cvCollationCompareUtf8(bound, a, lengthA, b, lengthB, caseSensitive)
                       : cvCollationCompareBytes(bound, a, lengthA, b, lengthB, caseSensitive);
}

// Stores the pointer, not a copy, so the binding must outlive these options and their copies.
void cvValueOptionsUseCollation(CVValueOptions* options, const CVCollationBinding* binding) {
    options->compareText = cvCompareWithBinding;
    options->collationBinding = binding;
}

const CVValueOptions& cvValueOptions() {
    return gOptions ? *gOptions : DefaultOptions();
}

void cvSetValueOptions(const CVValueOptions* options) {
    gOptions = options;
}

// Only the first letter counts, in either case: "DMY" gives 3, "mdy" gives 2, and everything else,
// empty included, gives 1.
int cvDateOrder() {
    const std::string& order = cvValueOptions().dateOrder;
    char c = order.empty() ? 'Y' : order[0];
    if (c == 'D' || c == 'd') {
        return 3;
    }
    if (c == 'M' || c == 'm') {
        return 2;
    }
    return 1;
}

int64_t CVSystemTimeSource::NowMicros() {
    struct timeval tv {};
    gettimeofday(&tv, nullptr);
    // Widened before multiplying so that a 32-bit time_t cannot overflow.
    return static_cast<int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec;
}

int32_t CVSystemTimeSource::OffsetAtUtc(int64_t utcSeconds) {
    ZoneScope scope(zone_);
    time_t t = static_cast<time_t>(utcSeconds);
    struct tm local {};
    if (localtime_r(&t, &local) == nullptr) {
        return 0;
    }
    // Seconds east of UTC: 3600 for one hour ahead.
    return static_cast<int32_t>(local.tm_gmtoff);
}

int32_t CVSystemTimeSource::OffsetAtLocal(const CVDateParts& parts) {
    // The platform's calendar is asked for a year of the same kind within 1970..2038, the window that
    // every platform's time functions cover.
    int year = parts.year;
    // Equal New Year weekday and leap status give identical calendars, so rules such as "last
    // Sunday of March" fall on the same date. All 14 combinations occur in the window, and the
    // earliest match wins: 2100, a common year starting on Friday, becomes 1971.
    if (year < 1970 || year > 2038) {
        int weekday = NewYearWeekday(year);
        bool leap = IsLeap(year);
        for (int y = 1970; y <= 2038; ++y) {
            if (NewYearWeekday(y) == weekday && IsLeap(y) == leap) {
                year = y;
                break;
            }
        }
    }
    ZoneScope scope(zone_);
    struct tm local {};
    local.tm_year = year - 1900;
    // Passed on unchanged, so parts.month counts from 0 as tm_mon does.
    local.tm_mon = parts.month;
    local.tm_mday = parts.day;
    local.tm_hour = parts.hour;
    local.tm_min = parts.minute;
    local.tm_sec = parts.second;
    // Lets mktime decide whether daylight saving applies. It also normalises the fields in local,
    // which the difference below relies on.
    local.tm_isdst = -1;
    time_t t = mktime(&local);
    if (t == static_cast<time_t>(-1)) {
        return 0;
    }
    struct tm utc {};
    gmtime_r(&t, &utc);
    int32_t diff =
        ((local.tm_hour - utc.tm_hour) * 60 + (local.tm_min - utc.tm_min)) * 60 + (local.tm_sec - utc.tm_sec);
    // The clock fields alone miss a date change. Local 01:30 against UTC 23:30 of the day before
    // gives -79200, and adding 86400 makes 7200, two hours east. Years are compared first because
    // the day of the year restarts at 0 on 1 January.
    if (local.tm_yday != utc.tm_yday || local.tm_year != utc.tm_year) {
        bool localLater = local.tm_year > utc.tm_year || (local.tm_year == utc.tm_year && local.tm_yday > utc.tm_yday);
        diff += localLater ? 86400 : -86400;
    }
    return diff;
}

CVTimeSource& cvTimeSource() {
    return gTimeSource ? *gTimeSource : SystemSource();
}

void cvSetTimeSource(CVTimeSource* source) {
    gTimeSource = source;
}
