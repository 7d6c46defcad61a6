// Date: an instant, as seconds since the reference date 2001-01-01 00:00:00 GMT (a double, fractions allowed).
//
// A small value type: copy freely, compare, add seconds. Calendars and formatters live elsewhere (platform/time).
// All members may be called from any thread.
#pragma once

#include <compare>
#include <string>

namespace platform {

class Date {
  public:
    // Seconds between 1970-01-01 00:00:00 GMT and the reference date.
    static constexpr double kTimeIntervalBetween1970AndReferenceDate = 978307200.0;

    // The reference date itself.
    constexpr Date() = default;
    constexpr explicit Date(double secondsSinceReferenceDate) : seconds_(secondsSinceReferenceDate) {}

    // The current wall-clock time (system clock, microsecond resolution or better).
    static Date now();
    static constexpr Date fromTimeIntervalSinceReferenceDate(double seconds) { return Date(seconds); }
    static constexpr Date fromTimeIntervalSince1970(double seconds) {
        return Date(seconds - kTimeIntervalBetween1970AndReferenceDate);
    }

    constexpr double timeIntervalSinceReferenceDate() const { return seconds_; }
    constexpr double timeIntervalSince1970() const { return seconds_ + kTimeIntervalBetween1970AndReferenceDate; }
    // this - other, in seconds.
    constexpr double timeIntervalSince(Date other) const { return seconds_ - other.seconds_; }
    constexpr Date addingTimeInterval(double seconds) const { return Date(seconds_ + seconds); }

    constexpr Date operator+(double seconds) const { return addingTimeInterval(seconds); }
    constexpr Date operator-(double seconds) const { return addingTimeInterval(-seconds); }
    Date& operator+=(double seconds) {
        seconds_ += seconds;
        return *this;
    }
    constexpr double operator-(Date other) const { return timeIntervalSince(other); }

    constexpr auto operator<=>(const Date&) const = default;
    constexpr bool operator==(const Date&) const = default;

    // "yyyy-MM-dd HH:mm:ss +0000" in GMT (fractions dropped, rounded down); for logs and descriptions only.
    // Non-finite values give "(invalid date)".
    std::u16string description() const;

  private:
    double seconds_ = 0.0;
};

}  // namespace platform
