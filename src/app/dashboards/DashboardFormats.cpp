/*
 * Turns figures held as text or Decimal into Spanish-formatted strings and picks the colours of
 * variations. Input text uses "." for decimals and "," for groups, the reverse of the output:
 * "1234.5" with two decimals becomes "1.234,50". The text variants go through numberFromString and
 * then share the Decimal path. A missing, unparsable or NaN value ends as an empty string, so
 * callers need no error handling of their own.
 */
#include "app/dashboards/DashboardFormats.h"

#include <unicode/numberformatter.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include <array>
#include <memory>
#include <mutex>
#include <string>

namespace app {

namespace {

constexpr int kMaxDecimals = 4;

// One formatter per number of decimals, made once.
const icu::number::LocalizedNumberFormatter& formatter(int decimals) {
    // One slot for each of 0 to 4 decimals, hence the + 1. call_once lets several threads ask for
    // their first formatter at the same time; after that the array is only read.
    static std::array<std::unique_ptr<icu::number::LocalizedNumberFormatter>, kMaxDecimals + 1> formatters;
    static std::once_flag once;
    std::call_once(once, [] {
        for (int d = 0; d <= kMaxDecimals; ++d) {
            formatters[static_cast<std::size_t>(d)] = std::make_unique<icu::number::LocalizedNumberFormatter>(
                icu::number::NumberFormatter::withLocale(icu::Locale("es", "ES"))
                    .precision(icu::number::Precision::fixedFraction(d))
                    .roundingMode(UNUM_ROUND_HALFEVEN)
                    // Spanish groups only from five digits by default; the tables group every thousand.
                    .grouping(UNUM_GROUPING_ON_ALIGNED)
                    .integerWidth(icu::number::IntegerWidth::zeroFillTo(1)));
        }
    });
    // Out-of-range requests are clamped, so -1 uses the formatter for 0 decimals and 7 the one for
    // 4.
    return *formatters[static_cast<std::size_t>(decimals < 0 ? 0 : (decimals > kMaxDecimals ? kMaxDecimals : decimals))];
}

// ASCII digits only, which is what makes the narrowing casts to char below lossless.
bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

}  // namespace

// Copies the accepted characters to `plain` without the group commas and lets Decimal parse the
// result. "1,234.50" becomes "1234.50", ".5" is accepted and "5." is read as "5". A comma must
// stand between digits of the integer part, but group lengths are not checked, so "12,3" reads as
// 123. Spaces, a leading "+" and exponents give no value.
std::optional<platform::Decimal> numberFromString(std::u16string_view text) {
    std::string plain;
    std::size_t i = 0;
    if (i < text.size() && text[i] == u'-') {
        plain.push_back('-');
        ++i;
    }
    bool digits = false;
    bool lastWasGroup = false;
    for (; i < text.size() && text[i] != u'.'; ++i) {
        const char16_t c = text[i];
        if (isDigit(c)) {
            plain.push_back(static_cast<char>(c));
            digits = true;
            lastWasGroup = false;
        } else if (c == u',' && digits && !lastWasGroup) {
            lastWasGroup = true;
        } else {
            return std::nullopt;
        }
    }
    // Rejects a comma at the end of the integer part, as in "1," or "1,.5".
    if (lastWasGroup)
        return std::nullopt;
    if (i < text.size()) {  // the "."
        plain.push_back('.');
        ++i;
        bool decimals = false;
        for (; i < text.size(); ++i) {
            if (!isDigit(text[i]))
                return std::nullopt;
            plain.push_back(static_cast<char>(text[i]));
            decimals = true;
        }
        if (!decimals && !digits)
            return std::nullopt;
        // Drops the "." just added when no decimals followed it.
        if (!decimals)
            plain.pop_back();
    }
    // Catches the empty text and a lone "-".
    if (!digits && plain.find('.') == std::string::npos)
        return std::nullopt;
    return platform::Decimal::parse(plain);
}

std::u16string formatNumber(const platform::Decimal& value, int decimals) {
    if (value.isNaN())
        return {};
    UErrorCode status = U_ZERO_ERROR;
    // StringPiece refers to these characters without copying them, so the string needs a name that
    // lives through the call.
    const std::string text = value.toString();
    const auto formatted = formatter(decimals).formatDecimal(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), status);
    if (U_FAILURE(status))
        return {};
    const icu::UnicodeString out = formatted.toString(status);
    if (U_FAILURE(status))
        return {};
    std::u16string result(out.getBuffer(), static_cast<std::size_t>(out.length()));
    // ICU writes the minus sign of es_ES as U+002D already; a "-0" of a tiny negative that rounds to zero keeps its
    // sign there, as the platform's formatter does.
    return result;
}

std::u16string formatNumber(const std::optional<platform::Decimal>& value, int decimals) {
    return value ? formatNumber(*value, decimals) : std::u16string();
}

// The empty string is the sign for "no value", so it is passed through without a stray " %".
std::u16string formatPercent(const std::optional<platform::Decimal>& value, int decimals) {
    const auto number = formatNumber(value, decimals);
    return number.empty() ? number : number + u" %";
}

std::u16string formatFigure(const std::optional<std::u16string>& text, int decimals) {
    return text ? formatNumber(numberFromString(*text), decimals) : std::u16string();
}

std::u16string formatFigurePercent(const std::optional<std::u16string>& text, int decimals) {
    return text ? formatPercent(numberFromString(*text), decimals) : std::u16string();
}

// The test uses the unrounded value: -0.04 is red even where one decimal displays it as "-0,0". A
// zero, signed or not, keeps the `otherwise` colour.
ui::Color variationColor(const std::optional<platform::Decimal>& value, ui::Color otherwise) {
    return value && !value->isNaN() && value->isNegative() && !value->isZero() ? kNegativeRed : otherwise;
}

// Black is passed merely as a colour distinct from kNegativeRed to detect the negative case; it is
// never returned.
ui::Color totalVariationColor(const std::optional<platform::Decimal>& value) {
    const bool negative = variationColor(value, ui::Color::black()) == kNegativeRed;
    return negative ? kNegativeRedOnTotal : ui::Color::white();
}

// Reads an optional sign and the digits after it, and stops at the first other character: "12abc"
// gives "12", "007" gives "7" and "+5" gives "5". Text without leading digits gives "0", not an
// empty string.
std::u16string leadingInteger(std::u16string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        if (value > 214748364)  // "%d": the value saturates at the 32-bit range
            break;
        value = value * 10 + (text[i] - u'0');
    }
    if (value > 2147483647LL)
        value = 2147483647LL;
    const std::string digits = std::to_string(negative ? -value : value);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace app
