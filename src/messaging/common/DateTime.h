// ECDateTime and ECTimeSpan: the common library's date-time and time span, and the 89-zone table that
// ConvertZone indexes.
//
// ECDateTime holds days since 1899-12-30 00:00 as a double (the time of day is the fraction) with three flags:
// date set, time set, GMT. A value with neither date nor time is unset.
//
// The zone table (TimeZoneTable.cpp) lists 89 zones by a display name and the IANA zone id whose rules apply; the
// rules (standard offset and daylight saving periods, past and present) are those of the ICU time-zone data that
// the platform layer links, looked up by that id. -1, or an index of 89 or more, means the device's current zone.
#pragma once

#include <string_view>

#include "messaging/common/ECString.h"
#include "messaging/common/MessagingTypes.h"

inline constexpr ETINT32 kTimeZoneCount = 89;
inline constexpr ETINT32 kCurrentTimeZone = -1;

struct TimeZoneEntry {
    std::string_view displayName;
    std::string_view zoneId;  // IANA id, resolved through ICU
};
// The table entry, or null for an index outside 0..88.
const TimeZoneEntry* GetTimeZoneEntry(ETINT32 index);

bool IsLeapYear(ETUINT32 year);

class ECTimeSpan {
  public:
    ECTimeSpan(double days = 0.0) : days_(days) {}
    ECTimeSpan(unsigned days, int hours, int minutes, int seconds)
        : days_(days + (hours * 3600.0 + minutes * 60.0 + seconds) / 86400.0) {}
    operator double() const { return days_; }
    double days() const { return days_; }
    // Days times 86400, rounded half away from zero; clamped to the 32-bit range.
    I32 GetTotalSeconds() const;
    void SetSeconds(I32 seconds) { days_ = seconds / 86400.0; }

  private:
    double days_ = 0.0;
};

class ECDateTime {
  public:
    ECDateTime() = default;

    static ECDateTime GetCurrentTime();  // local, date and time set

    void Invalidate() { *this = ECDateTime(); }
    bool HasDate() const { return hasDate_; }
    bool HasTime() const { return hasTime_; }
    bool HasDateAndTime() const { return hasDate_ && hasTime_; }
    bool IsSet() const { return hasDate_ || hasTime_; }
    bool IsGMT() const { return gmt_; }
    operator double() const { return value_; }

    // 0, or -1 when the part is not set.
    ETINT32 GetDate(ETINT32* year, ETINT32* month, ETINT32* day) const;
    ETINT32 GetTime(ETINT32* hours, ETINT32* minutes, ETINT32* seconds) const;
    // Keep the other part; -4 for an invalid date (years 1..9999) or time.
    ETINT32 SetDate(ETINT32 year, ETINT32 month, ETINT32 day);
    ETINT32 SetTime(ETINT32 hours, ETINT32 minutes, ETINT32 seconds);
    ETINT32 Set(int year, int month, int day, int hour, int minute, int second);
    void SetGMT(bool gmt) { gmt_ = gmt; }

    // The value in GMT under the zone of the table index (see the file comment).
    ECDateTime ConvertZone(ETINT32 zoneIndex) const;
    // A GMT value shifted back to the device's zone, the GMT mark cleared; other values unchanged.
    ECDateTime ConvertToLocal() const;

    // ISO 8601 basic form: "YYYYMMDD", "YYYYMMDDTHHMMSS[Z]", "THHMMSS[Z]" (a ninth character after a date is
    // ignored). 0; -4 for another form or an invalid date or time (the value is then unset).
    ETINT32 SetISO(const ECString& text);
    // With `gmt` the value converted to GMT and "Z", else the local value. 0.
    ETINT32 GetISO(ECString& out, ETBOOLEAN gmt) const;

    I32 GetTotalSeconds() const { return ECTimeSpan(value_).GetTotalSeconds(); }
    void SetSeconds(I32 seconds) { value_ = seconds / 86400.0; }

    bool operator>(const ECDateTime& other) const { return value_ > other.value_; }
    bool operator==(const ECDateTime& other) const {
        return value_ == other.value_ && hasDate_ == other.hasDate_ && hasTime_ == other.hasTime_ && gmt_ == other.gmt_;
    }
    ECTimeSpan operator-(const ECDateTime& other) const { return ECTimeSpan(value_ - other.value_); }
    ECDateTime& operator+=(const ECTimeSpan& span) {
        value_ += span.days();
        return *this;
    }

    // Raw construction for the codecs and tests.
    static ECDateTime FromDays(double days, bool hasDate, bool hasTime, bool gmt);

  private:
    double value_ = 0.0;
    bool hasTime_ = false;
    bool hasDate_ = false;
    bool gmt_ = false;
};

// The date-time's parts taken as a local time of the device, as whole seconds since 2001-01-01 00:00:00 GMT.
I32 ECDateTimeToNSTimeInterval(const ECDateTime& value);
// The reverse: the local date and time of the instant.
void NSTimeIntervalToECDateTime(double seconds, ECDateTime& out);
