// CqdDateTime: the date-time value carried in request parameters (wire form: ParamWireFormat.h, data type 14).
// Year counted from 1900, month from 0; all parts zero is the zero date.
#pragma once

#include <string>

#include "messaging/common/MessagingTypes.h"

class CqdDateTime {
  public:
    CqdDateTime() = default;

    // The device's local time now.
    static CqdDateTime GetCurrentTime();

    // Refuses a part out of range (year 0..8099 after 1900, month 0..11, day 1..days of that month, hour 0..23,
    // minute and second 0..59) with the thread's last error (5200..5205) and false; the value is then unchanged.
    bool Set(I16 year, I8 month, I8 day, I8 hour, I8 minute, I8 second);
    // The parts through the pointers given; nothing for the zero date.
    void Get(UI16* year, UI8* month, UI8* day, UI8* hour, UI8* minute, UI8* second) const;
    bool IsZero() const { return year_ == 0 && month_ == 0 && day_ == 0 && hour_ == 0 && minute_ == 0 && second_ == 0; }
    // "M/D/YYYY h:mm:ss AM" (or PM); the empty text for the zero date.
    std::string ToString() const;

    // Raw access for the wire codec, which checks the ranges itself.
    I16 year() const { return year_; }
    UI8 month() const { return month_; }
    UI8 day() const { return day_; }
    UI8 hour() const { return hour_; }
    UI8 minute() const { return minute_; }
    UI8 second() const { return second_; }

    bool operator==(const CqdDateTime&) const = default;

  private:
    I16 year_ = 0;
    UI8 month_ = 0;
    UI8 day_ = 0;
    UI8 hour_ = 0;
    UI8 minute_ = 0;
    UI8 second_ = 0;
};
