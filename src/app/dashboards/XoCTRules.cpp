/*
 * Reads typed amounts, judges discounts against thresholds, ranks and matches threshold rows, and
 * does the day arithmetic and texts for commercial terms. Text becomes a number in one place,
 * ctLeadingNumber; field input with a decimal comma must pass through typedToPlain first. Policy
 * checks reduce both sides to float, the precision in which new lines store their amounts. The
 * functions keep no state, but the date functions read the time zone from AppContext on each call.
 */
#include "app/dashboards/XoCTRules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <tuple>

#include "app/dashboards/DashboardFormats.h"
#include "app/shell/AppContext.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"
#include "platform/time/DateFormatter.h"

namespace app::ct {

namespace {

// The leading number of a plain text: optional sign, digits, optional "." and digits.
platform::Decimal ctLeadingNumber(std::u16string_view text) {
    std::string number;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        number += static_cast<char>(text[i++]);
    bool digits = false;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        number += static_cast<char>(text[i++]);
        digits = true;
    }
    if (i < text.size() && text[i] == u'.') {
        std::string fraction;
        ++i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
            fraction += static_cast<char>(text[i++]);
        // The point counts only when a digit follows: "12." reads as 12, ".5" becomes "0.5" and
        // "-.5" becomes "-0.5".
        if (!fraction.empty()) {
            number += (digits ? "." : "0.") + fraction;
            digits = true;
        }
    }
    // Without a digit, as in "-" or "abc", the result is zero, so callers cannot tell unreadable
    // text from a typed 0.
    if (!digits)
        return platform::Decimal::zero();
    return platform::Decimal::parse(number).value_or(platform::Decimal::zero());
}

// A missing or NaN value counts as 0, which keeps NaN out of the policy comparisons, where it
// would make each test false.
float ctSingle(const CTDecimal& value) {
    return value && !value->isNaN() ? static_cast<float>(value->toDouble()) : 0.0f;
}

// The shortest text of the float as a decimal: the value a single-precision field stores.
platform::Decimal ctFromFloat(float value) {
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same float:
    // 0.1f gives "0.1", whereas widening it to double would bring in digits such as 0.100000001.
    // The buffer is far larger than such a text needs, so the error code is not tested.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return platform::Decimal::parse(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)))
        .value_or(platform::Decimal::zero());
}

platform::Calendar ctCalendar() {
    return platform::Calendar(AppContext::current().zone());
}

}  // namespace

// Points are taken as thousands separators and dropped, and the comma becomes the decimal point:
// "1.234,5" gives "1234.5". Do not apply it to text that is already plain, since "12.5" would
// become "125".
std::u16string typedToPlain(std::u16string_view text) {
    std::u16string out;
    for (char16_t c : text) {
        if (c == u'.')
            continue;
        out += c == u',' ? u'.' : c;
    }
    return out;
}

platform::Decimal readTypedNumber(std::u16string_view text) {
    return ctLeadingNumber(typedToPlain(text));
}

// Expects plain text with a decimal point and rounds it through float, while readTypedNumber takes
// the typed form and keeps the full decimal.
platform::Decimal readSinglePrecision(const std::optional<std::u16string>& text) {
    if (!text)
        return platform::Decimal::zero();
    return ctFromFloat(static_cast<float>(ctLeadingNumber(*text).toDouble()));
}

bool numberFieldAccepts(std::u16string_view inserted) {
    // An empty insertion is a deletion, which must stay possible.
    if (inserted.empty())
        return true;
    return std::any_of(inserted.begin(), inserted.end(),
                       [](char16_t c) { return (c >= u'0' && c <= u'9') || c == u','; });
}

bool commentAccepts(std::size_t currentLength, std::u16string_view inserted) {
    // Once the limit is reached only deletions are taken, so a full comment can still be
    // shortened.
    return inserted.empty() || currentLength < kCommentLimit;
}

// Compares the size of the discount without its sign: -12 against a threshold of 10 gives kFuera,
// and exactly 10 gives kDentro. A missing threshold counts as 0, so any discount other than zero
// is then outside.
std::u16string policyState(const CTDecimal& discount, const CTDecimal& threshold) {
    return std::fabs(ctSingle(discount)) > ctSingle(threshold) ? kFuera : kDentro;
}

// Keeps the sign, unlike policyState: here -12 against 10 gives kDentro. The two are therefore not
// interchangeable for negative discounts.
std::u16string typedPolicyState(const platform::Decimal& discount, const CTDecimal& threshold) {
    return ctSingle(discount) <= ctSingle(threshold) ? kDentro : kFuera;
}

std::u16string twoDecimals(const CTDecimal& value) {
    return formatNumber(value, 2);
}

std::u16string oneDecimal(const CTDecimal& value) {
    return formatNumber(value, 1);
}

std::u16string discountText(const CTDecimal& discount, const CTText& unit) {
    if (!discount)
        return {};
    return twoDecimals(discount) + u" " + unit.value_or(u"");
}

// A missing status is not awaiting approval, so both state texts below show such a line as
// "Activo".
bool awaitingApproval(const CTText& status) {
    return status && *status == kAwaitingApproval;
}

std::u16string lineStateShort(const CTLine& line) {
    return awaitingApproval(line.status) ? u"Pdte. Aprobación" : u"Activo";
}

std::u16string lineStateLong(const CTLine& line) {
    return awaitingApproval(line.status) ? u"Pendiente de Aprobación" : u"Activo";
}

// The wildcard kAny works only in the row's columns; a searched value equal to kAny matches
// nothing but a kAny column. All five columns have to match.
bool thresholdMatches(const CTThreshold& t, const std::u16string& manager, const std::u16string& containerId,
                      const std::u16string& markId, const std::u16string& formatId, const std::u16string& frente) {
    const auto is = [](const std::u16string& column, const std::u16string& value) {
        return column == value || column == kAny;
    };
    return is(t.manager, manager) && is(t.containerId, containerId) && is(t.markId, markId) &&
           is(t.formatId, formatId) && is(t.frente, frente);
}

void orderThresholdsForLookup(std::vector<CTThreshold>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const CTThreshold& a, const CTThreshold& b) {
        // With b on the left the order is descending. The format weighs most, then mark,
        // container, front and manager; fully equal rows keep their incoming order.
        return std::tie(b.formatId, b.markId, b.containerId, b.frente, b.manager) <
               std::tie(a.formatId, a.markId, a.containerId, a.frente, a.manager);
    });
}

void orderThresholdsForSheet(std::vector<CTThreshold>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const CTThreshold& a, const CTThreshold& b) {
        // Also descending, but led by the manager. The front is not compared, so rows that differ
        // only in it stay in the order they came.
        return std::tie(b.manager, b.containerId, b.markId, b.formatId) <
               std::tie(a.manager, a.containerId, a.markId, a.formatId);
    });
}

std::u16string hierarchyName(const CTHierarchy& row, int level) {
    switch (level) {
        case 0:
            return row.container;
        case 1:
            return row.segment;
        case 2:
            return row.mark;
        default:
            return row.catFormat;
    }
}

// Keeps the first row of each name, in incoming order: names A, B, A give the first two rows. The
// ids of a later row with the same name are lost with it.
std::vector<CTHierarchy> distinctByName(const std::vector<CTHierarchy>& rows, int level) {
    std::vector<CTHierarchy> out;
    std::set<std::u16string> seen;
    for (const auto& r : rows)
        if (seen.insert(hierarchyName(r, level)).second)
            out.push_back(r);
    return out;
}

// Compares calendar days in the application's zone, not elapsed time: 23:30 and 00:30 an hour
// later are different days. If either date cannot be split into components, the answer is false.
bool sameDay(platform::Date a, platform::Date b) {
    const auto calendar = ctCalendar();
    const auto x = calendar.components(a);
    const auto y = calendar.components(b);
    return x && y && x->year == y->year && x->month == y->month && x->day == y->day;
}

platform::Date addCalendar(platform::Date date, int months, int days) {
    platform::DateComponentsDelta delta;
    delta.months = months;
    delta.days = days;
    // When the calendar cannot compute the new date, the original comes back unchanged, so the
    // caller gets no sign of the failure.
    return ctCalendar().adding(date, delta).value_or(date);
}

// Writes 5 March 2024 as "05/03/2024". A missing date and a formatter that cannot be created both
// give an empty text.
std::u16string formatDay(const CTDate& date) {
    if (!date)
        return {};
    const auto writer = platform::DateFormatter::create(u"dd/MM/yyyy", AppContext::current().zone());
    return writer ? writer->format(*date) : std::u16string();
}

}  // namespace app::ct
