#include "platform/time/DateFormatter.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include <unicode/locid.h>
#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "platform/text/Utf.h"
#include "platform/time/IcuTime.h"

namespace platform {

using time_detail::fromUDate;
using time_detail::TimeZoneAccess;
using time_detail::toUDate;

// ICU accepts a text that ends part-way through (or before) the pattern's trailing literal text: "12:00" reads with
// "HH:mm' h'". The parsing formatter's pattern therefore ends in this sentinel, which every parsed text gets too, so
// that the real trailing literal is followed by something and must match in full.
namespace time_detail {

// Not a pattern letter, so literal without quotes (and inside an unclosed quote too).
constexpr char16_t kParseSentinel = u'\uFFFF';

// One formatter for formatting and one, with the sentinel, for parsing.
struct FormatterPair {
    std::unique_ptr<icu::SimpleDateFormat> format;
    std::unique_ptr<icu::SimpleDateFormat> parse;
};

}  // namespace time_detail

using time_detail::FormatterPair;
using time_detail::kParseSentinel;

struct DateFormatter::Shared {
    std::u16string pattern;
    std::string locale;
    // Bounds a text must keep before ICU sees it (see textWithinBounds).
    size_t maxDigitRun = 0;
    size_t maxTextLength = 0;
    std::optional<TimeZone> zone;  // nullopt: the current zone at each call

    std::mutex mutex;
    // Guarded by mutex: the template every clone is made from (never used for work itself) and the idle clones.
    FormatterPair prototype;
    std::vector<FormatterPair> idle;

    // A pair for the caller's exclusive use; given back when the lease ends.
    class Lease {
      public:
        Lease(Shared& shared, FormatterPair pair) : shared_(shared), pair_(std::move(pair)) {}
        ~Lease() {
            if (pair_.format && pair_.parse) {
                std::lock_guard<std::mutex> lock(shared_.mutex);
                shared_.idle.push_back(std::move(pair_));
            }
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        bool ok() const { return pair_.format && pair_.parse; }
        icu::SimpleDateFormat& format() const { return *pair_.format; }
        icu::SimpleDateFormat& parse() const { return *pair_.parse; }

      private:
        Shared& shared_;
        FormatterPair pair_;
    };

    Lease borrow() {
        FormatterPair pair;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!idle.empty()) {
                pair = std::move(idle.back());
                idle.pop_back();
            } else {
                pair.format.reset(prototype.format->clone());
                pair.parse.reset(prototype.parse->clone());
            }
        }
        if (pair.format && pair.parse && !zone) {
            const TimeZone current = TimeZone::current();
            pair.format->setTimeZone(TimeZoneAccess::icuZone(current));
            pair.parse->setTimeZone(TimeZoneAccess::icuZone(current));
        }
        return Lease(*this, std::move(pair));
    }
};

namespace {

icu::UnicodeString toIcu(std::u16string_view text) {
    return icu::UnicodeString(text.data(), static_cast<int32_t>(text.size()));
}

std::u16string fromIcu(const icu::UnicodeString& text) {
    return std::u16string(text.getBuffer(), static_cast<size_t>(text.length()));
}

// The pattern's first character, looking into a leading quoted literal ("' 'yyyy").
bool patternBeginsWithWhiteSpace(std::u16string_view pattern) {
    if (pattern.size() >= 2 && pattern[0] == u'\'' && pattern[1] != u'\'') {
        pattern.remove_prefix(1);
    }
    return !pattern.empty() && u_isUWhiteSpace(pattern.front());
}

// ICU scales a fraction of a second by a power of ten kept in 32 bits: from 32 digits on that power is 0 and
// the parse divides by it (SIGFPE), and long before that the fraction it reads is wrong. Numbers of other
// fields that long are no valid values either. So every run of digits in a text is bounded by what the
// pattern's numeric fields can take: a field alone up to kFieldDigits (nine fraction digits give
// nanoseconds), fields written side by side ("ddMMhhmmssSSS") their widths and then kFieldDigits for the
// last, which ICU lets run on.
constexpr size_t kFieldDigits = 9;
constexpr size_t kMaxDigitRun = 30;  // below the 32 at which ICU's scaling becomes 0, for any pattern
// Room for literal text, month and day names in any locale and white space around fields.
constexpr size_t kTextLengthPerPatternUnit = 4;
constexpr size_t kTextLengthSlack = 64;

bool isPatternLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

size_t maxDigitRunOf(std::u16string_view pattern) {
    size_t longest = kFieldDigits;
    size_t group = 0;     // widths of the fields written side by side so far
    size_t i = 0;
    bool quoted = false;
    while (i < pattern.size()) {
        const char16_t c = pattern[i];
        if (c == u'\'') {
            quoted = !quoted;
            group = 0;
            ++i;
            continue;
        }
        if (quoted || !isPatternLetter(c)) {
            group = 0;
            ++i;
            continue;
        }
        size_t width = 0;
        while (i < pattern.size() && pattern[i] == c) {
            ++width;
            ++i;
        }
        longest = std::max(longest, group + std::max(width, kFieldDigits));
        group += width;
    }
    return std::min(longest, kMaxDigitRun);
}

// True when every run of digits (in any script ICU reads) and the whole text are within the bounds.
bool textWithinBounds(std::u16string_view text, size_t maxDigitRun, size_t maxTextLength) {
    if (text.size() > maxTextLength) {
        return false;
    }
    size_t run = 0;
    for (const char16_t c : text) {
        run = u_isdigit(c) ? run + 1 : 0;
        if (run > maxDigitRun) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<DateFormatter> DateFormatter::make(std::u16string_view pattern, std::optional<TimeZone> zone,
                                                 std::string_view locale) {
    const icu::Locale icuLocale(std::string(locale).c_str());
    if (icuLocale.isBogus()) {
        return std::nullopt;
    }
    auto makeFormat = [&](const icu::UnicodeString& icuPattern) -> std::unique_ptr<icu::SimpleDateFormat> {
        UErrorCode status = U_ZERO_ERROR;
        auto format = std::make_unique<icu::SimpleDateFormat>(icuPattern, icuLocale, status);
        if (U_FAILURE(status)) {
            return nullptr;
        }
        // Strict parsing: setLenient(false) also switches off ICU's white-space and numeric leniency.
        format->setLenient(false);
        format->setBooleanAttribute(UDAT_PARSE_PARTIAL_LITERAL_MATCH, false, status);
        format->setBooleanAttribute(UDAT_PARSE_MULTIPLE_PATTERNS_FOR_MATCH, false, status);
        if (U_FAILURE(status)) {
            return nullptr;
        }
        if (zone) {
            format->setTimeZone(TimeZoneAccess::icuZone(*zone));
        }
        return format;
    };
    FormatterPair pair;
    pair.format = makeFormat(toIcu(pattern));
    pair.parse = makeFormat(toIcu(pattern) + icu::UnicodeString(kParseSentinel));
    if (!pair.format || !pair.parse) {
        return std::nullopt;
    }
    auto shared = std::make_shared<Shared>();
    shared->pattern = std::u16string(pattern);
    shared->locale = std::string(locale);
    shared->maxDigitRun = maxDigitRunOf(pattern);
    shared->maxTextLength = pattern.size() * kTextLengthPerPatternUnit + kTextLengthSlack;
    shared->zone = std::move(zone);
    shared->prototype = std::move(pair);
    return DateFormatter(std::move(shared));
}

std::optional<DateFormatter> DateFormatter::create(std::u16string_view pattern, const TimeZone& zone,
                                                   std::string_view locale) {
    return make(pattern, zone, locale);
}

std::optional<DateFormatter> DateFormatter::create(std::string_view utf8Pattern, const TimeZone& zone,
                                                   std::string_view locale) {
    const std::optional<std::u16string> pattern = utf8ToUtf16(utf8Pattern);
    if (!pattern) {
        return std::nullopt;
    }
    return make(*pattern, zone, locale);
}

std::optional<DateFormatter> DateFormatter::createInCurrentZone(std::u16string_view pattern, std::string_view locale) {
    return make(pattern, std::nullopt, locale);
}

std::optional<DateFormatter> DateFormatter::createInCurrentZone(std::string_view utf8Pattern, std::string_view locale) {
    const std::optional<std::u16string> pattern = utf8ToUtf16(utf8Pattern);
    if (!pattern) {
        return std::nullopt;
    }
    return make(*pattern, std::nullopt, locale);
}

std::u16string DateFormatter::format(Date date) const {
    if (!std::isfinite(date.timeIntervalSinceReferenceDate())) {
        return {};
    }
    Shared::Lease lease = shared_->borrow();
    if (!lease.ok()) {
        return {};
    }
    icu::UnicodeString out;
    lease.format().format(toUDate(date), out);
    return fromIcu(out);
}

std::string DateFormatter::formatUtf8(Date date) const {
    return u8(format(date));
}

std::optional<Date> DateFormatter::parse(std::u16string_view text) const {
    // ICU skips white space before every field; a text may begin with white space only where the pattern does.
    if (!text.empty() && u_isUWhiteSpace(text.front()) && !patternBeginsWithWhiteSpace(shared_->pattern)) {
        return std::nullopt;
    }
    if (!textWithinBounds(text, shared_->maxDigitRun, shared_->maxTextLength)) {
        return std::nullopt;
    }
    Shared::Lease lease = shared_->borrow();
    if (!lease.ok()) {
        return std::nullopt;
    }
    const icu::UnicodeString icuText = toIcu(text) + icu::UnicodeString(kParseSentinel);
    icu::ParsePosition position(0);
    // This form of parse() starts from a cleared copy of the formatter's calendar and fails on invalid fields.
    const UDate udate = lease.parse().parse(icuText, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != icuText.length()) {
        return std::nullopt;
    }
    return fromUDate(udate);
}

std::optional<Date> DateFormatter::parse(std::string_view utf8Text) const {
    const std::optional<std::u16string> text = utf8ToUtf16(utf8Text);
    if (!text) {
        return std::nullopt;
    }
    return parse(std::u16string_view(*text));
}

const std::u16string& DateFormatter::pattern() const {
    return shared_->pattern;
}
const std::string& DateFormatter::locale() const {
    return shared_->locale;
}
std::optional<TimeZone> DateFormatter::timeZone() const {
    return shared_->zone;
}

std::u16string formatGmt(Date date, std::u16string_view pattern) {
    const std::optional<DateFormatter> formatter = DateFormatter::create(pattern);
    return formatter ? formatter->format(date) : std::u16string();
}

std::u16string formatLocal(Date date, std::u16string_view pattern) {
    const std::optional<DateFormatter> formatter = DateFormatter::createInCurrentZone(pattern);
    return formatter ? formatter->format(date) : std::u16string();
}

std::optional<Date> parseGmt(std::u16string_view text, std::u16string_view pattern) {
    const std::optional<DateFormatter> formatter = DateFormatter::create(pattern);
    return formatter ? formatter->parse(text) : std::nullopt;
}

}  // namespace platform
