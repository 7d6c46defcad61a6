// DateFormatter: formats and parses dates with an ICU pattern ("yyyy-MM-dd HH:mm:ss.SSS", "ddMMhhmmssSSS", ...),
// bound to a time zone and a locale.
//
// Patterns are ICU's (Unicode date-format notation), used as they stand: "hh" is the 12-hour clock, text in single
// quotes is literal, other non-letters are literal. The locale defaults to "en_US_POSIX", whose output never depends
// on the user's settings (ASCII digits, English month names); give another one ("es_ES") for user-facing text.
// The zone is either a fixed TimeZone (GMT by default) or "the current zone", read at every call, so that a
// formatter made once follows later changes of TimeZone::current().
//
// Parsing is strict: the whole text must match the pattern (trailing text, missing fields and values out of their
// range, such as month 13 or 25 o'clock, give nullopt; ICU's lenient heuristics are off). Fields the pattern lacks
// take their values from 1970-01-01 00:00:00.000 in the formatter's zone.
//
// Threads: a DateFormatter (and every copy of it, which shares its state) may be used from many threads at once.
// ICU formatters are not thread-safe, so each call borrows a private ICU clone from a pool that belongs to the
// formatter: clones are made on demand and kept for reuse, and calls wait for each other only to take a clone out
// of the pool or put it back.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Date.h"
#include "platform/time/TimeZone.h"

namespace platform {

class DateFormatter {
  public:
    static constexpr std::string_view kPosixLocale = "en_US_POSIX";

    // A formatter in `zone`. Returns nullopt when ICU rejects the pattern or the locale id.
    static std::optional<DateFormatter> create(std::u16string_view pattern, const TimeZone& zone = TimeZone::gmt(),
                                               std::string_view locale = kPosixLocale);
    static std::optional<DateFormatter> create(std::string_view utf8Pattern, const TimeZone& zone = TimeZone::gmt(),
                                               std::string_view locale = kPosixLocale);
    // A formatter that uses the zone current at each call.
    static std::optional<DateFormatter> createInCurrentZone(std::u16string_view pattern,
                                                            std::string_view locale = kPosixLocale);
    static std::optional<DateFormatter> createInCurrentZone(std::string_view utf8Pattern,
                                                            std::string_view locale = kPosixLocale);

    // The text of the date. A non-finite date gives the empty text.
    std::u16string format(Date date) const;
    std::string formatUtf8(Date date) const;

    // The instant the whole text denotes (see the header comment), or nullopt.
    std::optional<Date> parse(std::u16string_view text) const;
    std::optional<Date> parse(std::string_view utf8Text) const;

    const std::u16string& pattern() const;
    const std::string& locale() const;
    // The fixed zone, or nullopt for a formatter that follows the current zone.
    std::optional<TimeZone> timeZone() const;

  private:
    struct Shared;
    explicit DateFormatter(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    static std::optional<DateFormatter> make(std::u16string_view pattern, std::optional<TimeZone> zone,
                                             std::string_view locale);

    std::shared_ptr<Shared> shared_;
};

// One-off helpers; each makes a formatter, so loops should keep a DateFormatter instead.
// The date in GMT with the pattern (en_US_POSIX); empty text for a bad pattern or a non-finite date.
std::u16string formatGmt(Date date, std::u16string_view pattern);
// The date in the current zone with the pattern (en_US_POSIX): local time for logs and screens.
std::u16string formatLocal(Date date, std::u16string_view pattern);
// Strict GMT parse of the whole text with the pattern (en_US_POSIX).
std::optional<Date> parseGmt(std::u16string_view text, std::u16string_view pattern);

}  // namespace platform
