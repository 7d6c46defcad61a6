/*
 * Builds the demo server's rows from a directory of JSON files, with relative dates resolved
 * against a given day. DataSet::load parses all files first, then takes them in name order;
 * figures.json is generated from lists and seeded draws, the others are read as written. Generated
 * rows stay JSON while Derivation rewrites their totals in place, and only then does Loader turn
 * them into typed column values and check them. One Loader serves a whole load, so its key counter
 * runs on from file to file. That order, and the position of a row within its generation, decide
 * the keys and the random figures.
 */
#include "support/demobackend/DemoData.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <unordered_map>
#include <utility>

#include "support/demobackend/DemoScale.h"

namespace demobackend {

namespace fs = std::filesystem;
using nlohmann::json;
using testsupport::SyncDate;
using testsupport::SyncDecimal;
using testsupport::SyncRow;
using testsupport::SyncTime;
using testsupport::SyncTimestamp;
using testsupport::SyncValue;

namespace {

// The loader's counter starts here: the first row without a surrogate key gets 100000001, the next
// 100000002. A row that brings its own key does not move the counter.
constexpr int64_t kFirstGeneratedKey = 100000001;
// What a draw adds to the generators' state (splitmix64's step): draw n of a file is made from seed + n steps.
constexpr uint64_t kDrawStep = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kDaysInLongestMonth = 31;

// Every fourth year is a leap year except the centuries that 400 does not divide: 2000 and 2024
// are, 1900 is not.
bool leap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
// The month indexes the table, so it must be 1 to 12 before the call; parseDay tests the month
// first for this reason.
int daysIn(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : kDays[m - 1];
}
// Days since 1970-01-01 and back (the civil-calendar algorithm on a proleptic Gregorian calendar).
int64_t dayNumber(const SyncDate& d) {
    // The year is counted from March, so that the leap day falls at its end: 2024-02-29 still
    // belongs to the year 2023 here.
    const int y = d.year - (d.month <= 2 ? 1 : 0);
    // An era is 400 years. Division truncates toward zero, so a negative year is shifted first to
    // get the floor.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Day of the March-based year, from 0: March 1 gives 0 and January 1 gives (153 * 10 + 2) / 5
    // = 306. The factor 153/5 spreads the 30 and 31 day months without a table.
    const int doy = (153 * (d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 days lie before 1970-01-01. For that date: era 4, year
    // 369 of the era, day 306, so 584388 + 135080 - 719468 = 0.
    return static_cast<int64_t>(era) * 146097 + doe - 719468;
}
// The inverse of dayNumber: adding days to a date goes through both, which carries over month and
// year ends without further cases.
SyncDate fromDayNumber(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out of the day of the era before dividing by 365, so that the last day
    // of a leap year is not counted into the next year.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // Month 0 is March here, so 0 to 9 become March to December, and 10 and 11 become January and
    // February, which belong to the following calendar year.
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return SyncDate{static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0)), m, d};
}

// Digits only, at most `max` of them.
bool number(const std::string& text, size_t at, size_t n, int& out) {
    // The length is tested before any character is read, so callers may ask beyond the end of a
    // short text. There is no overflow test: callers keep n small, at most six digits in this
    // code. After a false result `out` may hold the digits read so far.
    if (at + n > text.size())
        return false;
    out = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

// "HH:MM", "HH:MM:SS", or with a fraction of a second as the device writes its times ("12:20:00.000", up to
// microseconds).
std::optional<SyncTime> parseTime(const std::string& text) {
    int h = 0, m = 0, s = 0, micro = 0;
    // Ten to fifteen characters leave one to six digits after the point. "12:20:00." has nine
    // characters and fits none of the accepted lengths.
    const bool fraction = text.size() > 9 && text.size() <= 15 && text[8] == '.';
    if ((text.size() != 5 && text.size() != 8 && !fraction) || !number(text, 0, 2, h) || text[2] != ':' ||
        !number(text, 3, 2, m))
        return std::nullopt;
    if (text.size() >= 8 && (text[5] != ':' || !number(text, 6, 2, s)))
        return std::nullopt;
    if (fraction) {
        if (!number(text, 9, text.size() - 9, micro))
            return std::nullopt;
        // Fills up the missing digits to get microseconds: ".25" reads as 25, and four more
        // factors of ten make it 250000. Without this ".25" and ".000025" would be the same time.
        for (size_t digits = text.size() - 9; digits < 6; ++digits)
            micro *= 10;
    }
    // The two-digit fields can hold up to 99, so the ranges are tested here; "24:00" and a second
    // of 60 are refused.
    if (h > 23 || m > 59 || s > 59)
        return std::nullopt;
    return SyncTime{h, m, s, micro};
}

// Signed count: "+3", "-12", "0"; at most 5 digits.
std::optional<int> signedCount(const std::string& text) {
    if (text.empty() || text.size() > 6)
        return std::nullopt;
    size_t at = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        at = 1;
    }
    int value = 0;
    // A sign alone must be refused here, because number() accepts a run of zero digits and would
    // give 0.
    if (at == text.size() || !number(text, at, text.size() - at, value))
        return std::nullopt;
    return negative ? -value : value;
}

// "mon" … "sun" → 0 … 6.
std::optional<int> weekdayIndex(const std::string& text) {
    static const char* const kNames[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
    for (int i = 0; i < 7; ++i)
        if (text == kNames[i])
            return i;
    return std::nullopt;
}

// Monday of the week of `day` (weeks start on Monday), as a day number.
int64_t mondayOf(int64_t day) {
    // 1970-01-01 was a Thursday: day 0 is index 3 of its week.
    const int64_t index = ((day + 3) % 7 + 7) % 7;
    // The double remainder keeps the index at 0 to 6 for days before 1970 as well: day -5 gives
    // (-2 % 7 + 7) % 7 = 5, a Saturday, and its Monday is day -10.
    return day - index;
}

std::string where(const std::string& file, size_t row, const std::string& field) {
    return file + ": row " + std::to_string(row) + ": field \"" + field + "\"";
}

// As printf's "%.*f" writes it.
std::string decimalText(double value, int decimals) {
    // A double can have 309 digits before the point, hence the size. to_chars does not depend on
    // the locale and writes no terminator, so the text ends at written.ptr.
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, written.ptr);
}

// The derived figures of figures.json ("derive"): the generators draw only the leaf rows; every total, year-to-date
// and ratio is then computed from them, rule by rule in the file's order, so that the figures add up on every
// screen. The rules change values only, never which rows exist.
class Derivation {
  public:
    using Fail = std::function<DataError(const std::string&)>;

    // The rows are the caller's: the map holds pointers into them, so the caller must keep them in
    // place, without growing the vectors they sit in, until the last rule has run. A rule reads
    // what the rules before it wrote.
    Derivation(std::map<std::string, std::vector<json*>> rows, Fail fail)
        : rows_(std::move(rows)), fail_(std::move(fail)) {}

    void apply(const json& rule, size_t index) {
        // Set before any check, since fail() puts it in front of the message of whatever goes
        // wrong in this rule.
        where_ = "rule " + std::to_string(index) + ": ";
        if (!rule.is_object())
            throw fail("not an object");
        // The kinds are tested in this order and the first one found wins: a rule with both "sum"
        // and "ytd" runs as a sum.
        if (rule.contains("sum"))
            aggregate(rule, rule["sum"], false);
        else if (rule.contains("ytd"))
            aggregate(rule, rule["ytd"], true);
        else if (rule.contains("ratio"))
            ratio(rule);
        else if (rule.contains("change"))
            change(rule);
        else
            throw fail("needs \"sum\", \"ytd\", \"ratio\" or \"change\"");
    }

  private:
    // Gives the error back instead of throwing it, so that callers write "throw fail(...)" and the
    // end of the path is visible where it happens.
    DataError fail(const std::string& why) const { return fail_(where_ + why); }

    // Figures with decimals are kept as texts such as "12.50", by the generators and by the rules
    // alike, so texts have to be read back as numbers here. A missing attribute, a null and a text
    // that is not a number to its last character all give no value, which the callers keep apart
    // from zero.
    static std::optional<double> number(const json& row, const std::string& attribute) {
        const auto it = row.find(attribute);
        if (it == row.end() || it->is_null())
            return std::nullopt;
        if (it->is_number())
            return it->get<double>();
        if (it->is_string()) {
            const std::string& text = it->get_ref<const std::string&>();
            double value = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (ec == std::errc() && end == text.data() + text.size())
                return value;
        }
        return std::nullopt;
    }

    // A value equal to one of `wanted` (a value or a list of them).
    static bool oneOf(const json& value, const json& wanted) {
        // JSON equality compares numbers by value but keeps types apart: 5 equals 5.0, not the
        // text "5".
        if (wanted.is_array())
            return std::find(wanted.begin(), wanted.end(), value) != wanted.end();
        return value == wanted;
    }
    // {ATTRIBUTE: value | [values] | {"not": value | [values]}}
    static bool matches(const json& row, const json& where) {
        // All conditions must hold, so an empty "where" takes every row. A missing attribute
        // compares as null: {"X": null} also finds rows without X, and {"X": {"not": null}} those
        // that have a value.
        for (const auto& [name, wanted] : where.items()) {
            const json value = row.value(name, json());
            if (wanted.is_object() && wanted.contains("not") ? oneOf(value, wanted["not"]) : !oneOf(value, wanted))
                return false;
        }
        return true;
    }
    // The dumped values keep the text "1" and the number 1 apart. JSON escapes control characters
    // inside texts, so the separator cannot occur in a value, and two different lists of values
    // cannot run together into one key.
    static std::string keyOf(const json& row, const std::vector<std::string>& by) {
        std::string key;
        for (const std::string& name : by)
            key += row.value(name, json()).dump() + '\x1f';
        return key;
    }

    // The rows come in the order of the entity names and then of their generation. An entity known
    // to the map but without rows gives an empty result; one missing from the map is an error in
    // the rule.
    std::vector<json*> select(const json& entities, const json& where) const {
        std::vector<json*> out;
        for (const json& name : entities.is_array() ? entities : json::array({entities})) {
            if (!name.is_string())
                throw fail("an entity must be named by a text");
            const auto it = rows_.find(name.get<std::string>());
            if (it == rows_.end())
                throw fail("no generator makes rows of \"" + name.get<std::string>() + "\"");
            for (json* row : it->second)
                if (matches(*row, where))
                    out.push_back(row);
        }
        return out;
    }
    // A field left out gives an empty list; whether that is allowed is for the caller to decide.
    std::vector<std::string> names(const json& rule, const char* field) const {
        std::vector<std::string> out;
        const json list = rule.value(field, json::array());
        if (!list.is_array())
            throw fail("\"" + std::string(field) + "\" must be a list of attributes");
        for (const json& name : list) {
            if (!name.is_string())
                throw fail("\"" + std::string(field) + "\" must be a list of attributes");
            out.push_back(name.get<std::string>());
        }
        return out;
    }
    std::map<std::string, std::string> pairs(const json& rule, const char* field) const {
        std::map<std::string, std::string> out;
        const json map = rule.value(field, json::object());
        if (!map.is_object())
            throw fail("\"" + std::string(field) + "\" must be {ATTRIBUTE: ATTRIBUTE}");
        for (const auto& [name, other] : map.items()) {
            if (!other.is_string())
                throw fail("\"" + std::string(field) + "\" must be {ATTRIBUTE: ATTRIBUTE}");
            out[name] = other.get<std::string>();
        }
        return out;
    }
    // "yyyyMM" → year * 12 + month - 1.
    std::optional<int> monthIndex(const json& row, const std::string& attribute) const {
        const std::string code = row.value(attribute, "");
        int year = 0, month = 0;
        if (code.size() != 6 || std::from_chars(code.data(), code.data() + 4, year).ec != std::errc() ||
            std::from_chars(code.data() + 4, code.data() + 6, month).ec != std::errc() || month < 1 || month > 12)
            return std::nullopt;
        // Numbers months without a gap at the year's end: "202312" gives 24287 and "202401" gives
        // 24288, so spans are plain differences and a division by 12 gives the year back.
        return year * 12 + month - 1;
    }

    // "sum": each target row gets the sums of the source rows with its "by" values. "ytd": each target row gets the
    // sums of the source rows with its "by" values from January of its month's year to its month; months before the
    // first generated one are taken as the mean of those there are. Both: "add" lists the amounts summed,
    // "variations" {VARIATION: AMOUNT} the percent changes over the previous year, recomputed from the rows' previous
    // amounts, "perUnit" {RATE: AMOUNT} the rates per unit, recomputed from the rows' units. A target row
    // without source rows gets zero.
    void aggregate(const json& rule, const json& target, bool yearToDate) {
        const auto by = names(rule, "by");
        const auto add = names(rule, "add");
        const auto variations = pairs(rule, "variations");
        const auto perUnit = pairs(rule, "perUnit");
        const std::string month = rule.value("month", "CODIGMES");
        if (!rule.contains("from") || by.empty())
            throw fail("needs \"from\" and \"by\"");
        // A source: an entity, or {"entity": E, "where": {...}, "months": "before"} (a year-to-date of the months
        // before the target's, to which a source of the target's own month adds).
        struct Source {
            const json* row;
            bool before;
        };
        // Groups the source rows once, so that each target row finds its own by key instead of
        // searching them all. The rows are pointed to, not copied: where a row is both source and
        // target, later target rows see the figures already written to it.
        std::unordered_map<std::string, std::vector<Source>> sources;
        // One source or a list of them is treated the same from here on.
        const json from = rule["from"].is_array() ? rule["from"] : json::array({rule["from"]});
        for (const json& source : from) {
            const bool described = source.is_object();
            const json entity = described ? source.value("entity", json()) : source;
            // "fromWhere" applies to sources given by name alone. A described source uses its own
            // "where", and without one it takes all rows of its entity.
            json where = described ? source.value("where", json::object()) : rule.value("fromWhere", json::object());
            const bool before = described && source.value("months", "") == "before";
            for (const json* row : select(entity, where))
                sources[keyOf(*row, by)].push_back({row, before});
        }
        for (json* row : select(target, rule.value("where", json::object()))) {
            std::vector<const json*> parts;
            double extrapolation = 1;
            const auto found = sources.find(keyOf(*row, by));
            if (yearToDate) {
                const auto upTo = monthIndex(*row, month);
                if (!upTo)
                    throw fail("a target row has no month \"yyyyMM\" in \"" + month + "\"");
                // Integer division finds January of the target's year: 24290 (March 2024) gives
                // 24290 / 12 * 12 = 24288.
                const int january = *upTo / 12 * 12;
                for (const Source& source : found == sources.end() ? std::vector<Source>{} : found->second) {
                    const auto m = monthIndex(*source.row, month);
                    // For a target of March, an ordinary source gives January to March and a
                    // "before" source January and February. The lower bound keeps out the previous
                    // year. Rows without a readable month are left out, which is why the month can
                    // be read again below without a test.
                    if (m && *m >= january && (source.before ? *m < *upTo : *m <= *upTo))
                        parts.push_back(source.row);
                }
                // Counts distinct months, since one month can have several source rows. With a
                // target of June and rows for April to June only, the factor is 6 / 3 = 2, so the
                // missing months count as average ones.
                std::set<int> months;
                for (const json* p : parts)
                    months.insert(*monthIndex(*p, month));
                if (!months.empty())
                    extrapolation = static_cast<double>(*upTo - january + 1) / static_cast<double>(months.size());
            } else if (found != sources.end())
                for (const Source& source : found->second)
                    parts.push_back(source.row);
            for (const std::string& amount : add) {
                double total = 0;
                // `whole` stays true while no source has a figure other than an integer, null or
                // nothing; the total is then written as an integer. One text such as "12.50" makes
                // it a text with two decimals. `any` tells whether a number was found at all.
                bool whole = true, any = false;
                for (const json* p : parts) {
                    const auto value = number(*p, amount);
                    any = any || value;
                    total += value.value_or(0);
                    const auto it = p->find(amount);
                    whole = whole && (it == p->end() || it->is_null() || it->is_number_integer());
                }
                total *= extrapolation;
                // Two empty cases differ: with no source rows the total is zero, but with source
                // rows that all lack the figure it is null.
                if (!any && !parts.empty()) {
                    (*row)[amount] = nullptr;  // no row has the figure: neither has their total
                    continue;
                }
                (*row)[amount] = whole ? json(static_cast<int64_t>(std::llround(total))) : json(decimalText(total, 2));
            }
            // Percentages cannot be added, so the previous amounts are rebuilt: 110 at +10 % was
            // 100 and 300 at +50 % was 200, which makes 100 * (410 - 300) / 300 = "36.67". The
            // year-to-date factor is not needed, as it would cancel out.
            for (const auto& [variation, amount] : variations) {
                double now = 0, before = 0;
                for (const json* p : parts) {
                    const auto a = number(*p, amount);
                    const auto v = number(*p, variation);
                    // At -100 % the divisor would be zero, and below that negative, so no previous
                    // amount can be rebuilt. The row is left out of both sums to keep them
                    // comparable.
                    if (!a || !v || *v <= -100)
                        continue;
                    now += *a;
                    before += *a / (1 + *v / 100);
                }
                (*row)[variation] =
                    before == 0 ? json() : json(decimalText(100 * (now - before) / std::abs(before), 2));
            }
            // The rate is weighted by units, not averaged: 100 at a rate of 5 is 20 units and 60
            // at a rate of 2 is 30, together 160 / 50 = "3.20". Rows without a usable rate add
            // neither amount nor units.
            for (const auto& [rate, amount] : perUnit) {
                double sum = 0, units = 0;
                for (const json* p : parts) {
                    const auto a = number(*p, amount);
                    const auto r = number(*p, rate);
                    if (!a || !r || *r == 0)
                        continue;
                    sum += *a;
                    units += *a / *r;
                }
                (*row)[rate] = units == 0 ? json() : json(decimalText(sum / units, 2));
            }
        }
    }

    // "set" = "times" × "num" / "den", with the denominator (and a "factor") of the row itself, or with "over":
    // {"by": [...], "where": {...}} the sum of "den" over the rows of the same entities with the row's "by" values
    // that match "where", and the "factor" of the first of them. A row without the figures keeps its value.
    void ratio(const json& rule) {
        // Entities are worked one by one, so the totals of "over" are those of one entity and do
        // not mix with the next one's.
        for (const json& entity : rule["ratio"].is_array() ? rule["ratio"] : json::array({rule["ratio"]}))
            ratioOf(rule, entity);
    }
    void ratioOf(const json& rule, const json& entity) {
        const std::string set = rule.value("set", ""), num = rule.value("num", ""), den = rule.value("den", ""),
                          factor = rule.value("factor", "");
        // A share in percent uses 100 here: 30 of 120 then gives 100 * 30 / 120 * 1 = "25.00".
        const double times = rule.value("times", 1.0);
        const int decimals = rule.value("decimals", 2);
        if (set.empty() || num.empty() || den.empty())
            throw fail("needs \"set\", \"num\" and \"den\"");
        const json over = rule.value("over", json());
        std::vector<std::string> by;
        std::unordered_map<std::string, std::pair<double, std::optional<double>>> totals;  // den sum, factor
        if (over.is_object()) {
            by = names(over, "by");
            for (const json* row : select(entity, over.value("where", json::object()))) {
                // `first` is true only for the row that opens the group, so the factor comes from
                // that row alone. If it has none, the group has no factor and its target rows stay
                // as they are.
                auto [it, first] = totals.try_emplace(keyOf(*row, by), 0.0, std::nullopt);
                it->second.first += number(*row, den).value_or(0);
                if (first && !factor.empty())
                    it->second.second = number(*row, factor);
            }
        }
        for (json* row : select(entity, rule.value("where", json::object()))) {
            const auto n = number(*row, num);
            // No "factor" in the rule counts as 1, but one that is named and missing from the row
            // blocks the calculation. With "over", both values are replaced below by those of the
            // row's group.
            std::optional<double> d = number(*row, den), f = factor.empty() ? 1.0 : number(*row, factor);
            if (over.is_object()) {
                const auto it = totals.find(keyOf(*row, by));
                d = it == totals.end() ? std::nullopt : std::optional<double>(it->second.first);
                f = factor.empty() ? 1.0 : (it == totals.end() ? std::nullopt : it->second.second);
            }
            // Skipping here instead of writing null is what leaves the row's drawn value in place;
            // it also keeps out a division by zero.
            if (!n || !d || !f || *d == 0)
                continue;
            (*row)[set] = decimalText(times * *n / *d * *f, decimals);
        }
    }

    // "set" = the percent change of "of" over "from" (the previous year's figure).
    void change(const json& rule) {
        const std::string set = rule.value("set", ""), of = rule.value("of", ""), from = rule.value("from", "");
        if (set.empty() || of.empty() || from.empty())
            throw fail("needs \"set\", \"of\" and \"from\"");
        for (json* row : select(rule["change"], rule.value("where", json::object()))) {
            const auto now = number(*row, of);
            const auto before = number(*row, from);
            // Dividing by the absolute value keeps the sign meaningful when the previous figure is
            // negative: from -50 to -25 is 100 * 25 / 50 = "50.00", a rise. Without a previous
            // figure, or with zero, the row is not touched.
            if (now && before && *before != 0)
                (*row)[set] = decimalText(100 * (*now - *before) / std::abs(*before), 2);
        }
    }

    // Entity name to its rows; the rows belong to the caller.
    std::map<std::string, std::vector<json*>> rows_;
    Fail fail_;
    std::string where_;
};

class Loader {
  public:
    // Keeps a reference to the model, which must outlive the loader, and one fixed day, so that
    // all relative dates of a load agree.
    Loader(const Model& model, const SyncDate& today) : model_(model), today_(today) {}

    SyncRow row(const ModelEntity& entity, const json& values, const std::string& file, size_t index) {
        const testsupport::SyncTableSchema* table = model_.table(entity.table);
        // Everything below is placed by the column numbers of this table, so the test comes before
        // any value is looked at.
        if (!table)
            throw DataError(file + ": row " + std::to_string(index) + ": entity \"" + entity.name +
                            "\" has no table the server serves (its family has no attributes yet)");
        if (!values.is_object())
            throw DataError(file + ": row " + std::to_string(index) + ": not an object");
        SyncRow row(table->columns.size());
        // Kept apart from the values because a null in the file counts as given: "pending": null
        // stays null and does not get the default below.
        std::vector<bool> given(table->columns.size(), false);
        for (const auto& [name, value] : values.items()) {
            const ModelAttribute* attribute = entity.attribute(name);
            // A negative column number marks an attribute without a column; the test also protects
            // the index used next.
            if (!attribute || attribute->columnNumber < 0)
                throw DataError(where(file, index, name) + ": entity \"" + entity.name + "\" has no such attribute");
            const auto& column = table->columns[static_cast<size_t>(attribute->columnNumber)];
            try {
                // convert() knows neither file nor row, so it reports a plain invalid_argument,
                // and the position is added here.
                row[static_cast<size_t>(attribute->columnNumber)] = convert(column, value);
            } catch (const std::invalid_argument& why) {
                throw DataError(where(file, index, name) + ": " + why.what());
            }
            given[static_cast<size_t>(attribute->columnNumber)] = true;
        }
        // The columns the rows leave to the loader.
        static const std::map<std::string, SyncValue> kReplication = {
            {"pending", int64_t{0}},        {"pendingChange", std::string("N")}, {"replayPending", SyncDecimal{"0"}},
            {"replayFailure", SyncDecimal{"0"}}, {"replayCounter", SyncDecimal{"0"}}, {"disableSubmit", int64_t{0}}};
        for (const ModelAttribute& a : entity.attributes) {
            if (a.columnNumber < 0 || given[static_cast<size_t>(a.columnNumber)])
                continue;
            const auto& column = table->columns[static_cast<size_t>(a.columnNumber)];
            SyncValue& slot = row[static_cast<size_t>(a.columnNumber)];
            // The default is fitted to the column: an integer one becomes a decimal in a decimal
            // column, and a decimal one becomes the integer 0 elsewhere. The text "N" goes in
            // unchanged.
            if (const auto it = kReplication.find(a.name); it != kReplication.end())
                slot = column.type == 3 && std::holds_alternative<int64_t>(it->second)
                           ? SyncValue(SyncDecimal{std::to_string(std::get<int64_t>(it->second))})
                           : (column.type != 3 && std::holds_alternative<SyncDecimal>(it->second)
                                  ? SyncValue(int64_t{0})
                                  : it->second);
            else if (a.name == "surrogateKey")
                slot = column.type == 3 ? SyncValue(SyncDecimal{std::to_string(nextKey_)}) : SyncValue(nextKey_);
        }
        // The number is used up once per row, after the loop has written it, and only where it is
        // part of the entity's key and the row did not bring one. DataSet::load applies the same
        // condition when it reserves keys for generated rows, so the two must change together.
        if (std::find(entity.keys.begin(), entity.keys.end(), "surrogateKey") != entity.keys.end() &&
            !values.contains("surrogateKey"))
            ++nextKey_;
        // The server's own rules on the finished row (sizes, ranges, NULL in a key column).
        try {
            testsupport::SyncTestServer::checkRow(*table, row);
        } catch (const std::invalid_argument& why) {
            // The check's message names the column, but the author of a JSON file knows the
            // attribute, so it is looked up. The quotes keep a column whose name is part of
            // another one from matching. If no column is named, the field stays empty.
            std::string field;
            const std::string text = why.what();
            for (const ModelAttribute& a : entity.attributes)
                if (a.columnNumber >= 0 && text.find("\"" + a.column + "\"") != std::string::npos)
                    field = a.name;
            throw DataError(where(file, index, field) + ": " + text);
        }
        return row;
    }

    // Null is accepted for any column here; checkRow decides later whether the column may hold it.
    // The object form comes before the switch because text columns take relative dates too.
    SyncValue convert(const testsupport::SyncColumnSchema& column, const json& value) {
        if (value.is_null())
            return std::monostate{};
        const bool text = column.type == 9 || column.type == 10 || column.type == 11 || column.type == 12;
        if (value.is_object()) {
            const auto it = value.find("date");
            if (value.size() != 1 || it == value.end() || !it->is_string())
                throw std::invalid_argument("an object value must be {\"date\": RELATIVE}");
            const auto resolved = resolveDate(it->get<std::string>(), today_);
            if (!resolved)
                throw std::invalid_argument("\"" + it->get<std::string>() + "\" is not a date form this reader knows");
            // A text column stores a date as digits: with today at 2024-03-15, {"date": "month-1"}
            // becomes "202402" and {"date": "+1d"} becomes "20240316". A time of day in the form
            // is dropped.
            if (text) {
                const SyncDate day = std::holds_alternative<SyncDate>(resolved->value)
                                         ? std::get<SyncDate>(resolved->value)
                                         : std::get<SyncTimestamp>(resolved->value).date;
                return dateCode(day, resolved->month);
            }
            return dateValue(column, *resolved, it->get<std::string>());
        }
        switch (column.type) {
            // Integer columns take true and false as 1 and 0. A number written with a fraction,
            // even 3.0, is refused and not rounded.
            case 1: case 2: case 19: case 20: case 21: case 22: case 23: case 24:
                if (value.is_boolean())
                    return int64_t{value.get<bool>() ? 1 : 0};
                if (value.is_number_integer())
                    return value.get<int64_t>();
                throw std::invalid_argument("expected an integer, got " + value.dump());
            case 3:
                // Decimals are kept as text, so they do not pass through a double on the way to
                // the column. A value given as text is taken over as it stands, without a test at
                // this point.
                if (value.is_number_integer())
                    return SyncDecimal{value.dump()};
                if (value.is_number_float())
                    return SyncDecimal{value.dump()};
                if (value.is_string())
                    return SyncDecimal{value.get<std::string>()};
                throw std::invalid_argument("expected a number, got " + value.dump());
            case 4: case 5:
                if (value.is_number())
                    return value.get<double>();
                if (value.is_string()) {  // a number as the device wrote it
                    const std::string s = value.get<std::string>();
                    double d = 0;
                    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
                    // The whole text must be used, otherwise "12x" would be taken as 12.
                    if (ec == std::errc() && end == s.data() + s.size() && !s.empty())
                        return d;
                }
                throw std::invalid_argument("expected a number, got " + value.dump());
            case 6: case 13: case 14: {
                if (!value.is_string())
                    throw std::invalid_argument("expected a date or time text, got " + value.dump());
                const std::string s = value.get<std::string>();
                if (column.type == 14) {
                    if (const auto t = parseTime(s))
                        return *t;
                    throw std::invalid_argument("\"" + s + "\" is not a time HH:MM[:SS]");
                }
                // Absolute and relative forms are both allowed here, so a plain text "+3d" in such
                // a column is a date and needs no {"date": ...} around it.
                const auto resolved = resolveDate(s, today_);
                if (!resolved)
                    throw std::invalid_argument("\"" + s + "\" is not a date form this reader knows");
                return dateValue(column, *resolved, s);
            }
            // Numbers are not turned into texts: a code that must be text has to be quoted in the
            // file.
            default:
                if (value.is_string())
                    return value.get<std::string>();
                throw std::invalid_argument("expected a text, got " + value.dump());
        }
    }

    // The values a generator's "each" list takes in one copy, each with its position in the whole list (all the
    // copies' values), and the whole list's length.
    struct Chosen {
        std::vector<std::pair<json, uint64_t>> values;
        uint64_t whole = 0;
    };

    // A generated row: its position among the rows of the whole generation (where its draws are), and the slot it
    // is numbered by.
    struct Generated {
        uint64_t at = 0;
        uint64_t slot = 0;
        json values;
    };

    // The rows of a generator, each with its position among the rows of the whole generation: `chosen` narrows
    // "each" lists to one copy's values (a list it leaves out takes all its values). The random values of the row
    // at position p are the draws from `first` + p times the draws of a row, so that a copy draws what a generation
    // of the whole lists would have drawn for it; `wholeRows` is set to the rows of the whole generation.
    // The slots, which number the rows, do not depend on today: a month's days take 31 of them whatever today's
    // day, so that a row keeps its key on every day the back end starts, and so do the rows numbered after it.
    // `wholeSlots` is set to the slots of the whole generation.
    std::vector<Generated> generate(const json& spec, const std::map<std::string, Chosen>& chosen, uint64_t first,
                                    uint64_t& wholeRows, uint64_t& wholeSlots, const std::string& file, size_t index) {
        const auto fail = [&](const std::string& why) {
            return DataError(file + ": generator " + std::to_string(index) + ": " + why);
        };
        // Starts from one empty row that every list multiplies, so a generator without lists makes
        // exactly one row.
        std::vector<Generated> rows{{0, 0, json::object()}};
        uint64_t whole = 1;
        uint64_t slots = 1;
        const json each = spec.value("each", json::object());
        const json fixed = spec.value("fixed", json::object());
        const json random = spec.value("random", json::object());
        // Lists are taken in the alphabetical order of their names, as the JSON object keeps them,
        // not in the file's order. The last one varies fastest. Renaming or adding a list
        // therefore moves rows to other positions and gives them other draws and keys.
        for (const auto& [name, values] : each.items()) {
            if (!values.is_array() || values.empty())
                throw fail("\"each\" of \"" + name + "\" must be a list of values");
            Chosen all;
            const Chosen* list = &all;
            if (const auto it = chosen.find(name); it != chosen.end()) {
                list = &it->second;
            } else {
                for (const json& v : values)
                    all.values.emplace_back(v, all.values.size());
                all.whole = all.values.size();
            }
            std::vector<Generated> next;
            for (const auto& [at, slot, r] : rows)
                for (const auto& [v, position] : list->values) {
                    json copy = r;
                    copy[name] = v;
                    // Counts like digits of mixed size: with lists of 3 and 4 values, value 2 of
                    // the first and value 1 of the second give 2 * 4 + 1 = 9 of 12. The length is
                    // that of the whole list even when only one copy's values are made.
                    next.push_back({at * list->whole + position, slot * list->whole + position, std::move(copy)});
                }
            whole *= list->whole;
            slots *= list->whole;
            rows = std::move(next);
        }
        if (spec.contains("months")) {
            const json& months = spec["months"];
            const std::string attribute = spec.value("monthAttribute", "");
            std::optional<ResolvedDate> from, to;
            if (months.is_array() && months.size() == 2 && months[0].is_string() && months[1].is_string()) {
                from = resolveDate(months[0].get<std::string>(), today_);
                to = resolveDate(months[1].get<std::string>(), today_);
            }
            if (!from || !to || !from->month || !to->month || attribute.empty())
                throw fail("\"months\" must be [\"month-N\", \"month+M\"] with a \"monthAttribute\"");
            std::vector<Generated> next;
            // The number of months is needed before the first row is placed, hence a first pass
            // that only counts. If the range ends before it begins, the count is zero and the
            // generator makes no rows.
            uint64_t monthCount = 0;
            for (SyncDate m = std::get<SyncDate>(from->value); dayNumber(m) <= dayNumber(std::get<SyncDate>(to->value));
                 m = m.month == 12 ? SyncDate{m.year + 1, 1, 1} : SyncDate{m.year, m.month + 1, 1})
                ++monthCount;
            for (const auto& [at, slot, r] : rows) {
                uint64_t n = 0;
                for (SyncDate m = std::get<SyncDate>(from->value); dayNumber(m) <= dayNumber(std::get<SyncDate>(to->value));
                     m = m.month == 12 ? SyncDate{m.year + 1, 1, 1} : SyncDate{m.year, m.month + 1, 1}) {
                    json copy = r;
                    copy[attribute] = dateCode(m, true);
                    next.push_back({at * monthCount + n, slot * monthCount + n, std::move(copy)});
                    ++n;
                }
            }
            whole *= monthCount;
            slots *= monthCount;
            rows = std::move(next);
        }
        if (spec.contains("days")) {
            // Daily figures: every day from the first of today's month to today ("all"), or today only ("last").
            const json& days = spec["days"];
            const std::string monthAttribute = spec.value("monthAttribute", "");
            const std::string dayAttribute = spec.value("dayAttribute", "");
            // Anything but a text becomes an empty one and fails the test below. "months" is
            // excluded because both would write the month attribute.
            const std::string which = days.is_string() ? days.get<std::string>() : "";
            if ((which != "all" && which != "last") || monthAttribute.empty() || dayAttribute.empty() ||
                spec.contains("months"))
                throw fail("\"days\" must be \"all\" or \"last\" with a \"monthAttribute\" and a \"dayAttribute\"");
            std::vector<Generated> next;
            const int firstDay = which == "all" ? 1 : today_.day;
            const auto dayCount = static_cast<uint64_t>(today_.day - firstDay + 1);
            // "all": a slot for each day a month can have; "last": one, today's row.
            const uint64_t daySlots = which == "all" ? kDaysInLongestMonth : 1;
            for (const auto& [at, slot, r] : rows)
                for (int day = firstDay; day <= today_.day; ++day) {
                    char code[8];
                    std::snprintf(code, sizeof code, "%02d", day);
                    json copy = r;
                    copy[monthAttribute] = dateCode(today_, true);
                    copy[dayAttribute] = std::string(code);
                    const auto nth = static_cast<uint64_t>(day - firstDay);
                    // Position and slot part here. On the 15th the second base row starts at
                    // position 15 but slot 31; a day later at position 16 and still slot 31. So
                    // the draws may change with the day while the keys do not.
                    next.push_back({at * dayCount + nth, slot * daySlots + nth, std::move(copy)});
                }
            whole *= dayCount;
            slots *= daySlots;
            rows = std::move(next);
        }
        // The random values' ranges, read once for all the rows.
        struct Range {
            std::string name;
            double lo = 0, hi = 0, scale = 1;
            int decimals = 0;
        };
        std::vector<Range> ranges;
        for (const auto& [name, range] : random.items()) {
            Range r{name, range.value("min", 0.0), range.value("max", 0.0), 1, range.value("decimals", 0)};
            if (r.hi < r.lo || r.decimals < 0 || r.decimals > 8)
                throw fail("\"random\" of \"" + name + "\" needs min <= max and 0..8 decimals");
            r.scale = std::pow(10.0, r.decimals);
            ranges.push_back(std::move(r));
        }
        // Reported for the whole generation, also when only one copy's rows were made, because
        // load() uses them to place the generators that follow.
        wholeRows = whole;
        wholeSlots = slots;
        // Later sources win: a fixed value replaces one from a list of the same name, and a random
        // one replaces both.
        for (auto& [at, slot, r] : rows) {
            for (const auto& [name, value] : fixed.items())
                r[name] = value;
            // Jumps straight to the row's own draws without making those before it: with two
            // random values, position 3 starts six steps on. Unsigned overflow wraps, just as
            // stepping one by one would.
            uint64_t state = first + at * ranges.size() * kDrawStep;
            for (const Range& range : ranges) {
                // The upper 53 bits, as many as a double holds exactly, divided by 2 to the power
                // 53 give a number from 0 up to but not including 1.
                const double unit = static_cast<double>(next(state) >> 11) / 9007199254740992.0;
                // Rounds to the wanted decimals: 10 to 20 with one decimal and a draw of 0.12345
                // gives 11.2345 and then 11.2. Rounding can also reach the maximum itself: 1 to 3
                // at 0.9 is 2.8, so 3.
                const double drawn = std::round((range.lo + (range.hi - range.lo) * unit) * range.scale) / range.scale;
                // Stored as an integer, not as text, so that the sums in Derivation stay integers
                // too.
                if (range.decimals == 0) {
                    r[range.name] = static_cast<int64_t>(drawn);
                    continue;
                }
                r[range.name] = decimalText(drawn, range.decimals);
            }
        }
        return rows;
    }

  private:
    // splitmix64: small, and the same on every platform.
    static uint64_t next(uint64_t& state) {
        // One call moves the state by exactly one step, whatever the result; the jump to a row's
        // first draw in generate() depends on it.
        uint64_t z = (state += kDrawStep);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    static SyncValue dateValue(const testsupport::SyncColumnSchema& column, const ResolvedDate& resolved,
                               const std::string& text) {
        // A date column refuses a time of day, whereas a text column drops it. A month form passes
        // as the first day of that month.
        if (column.type == 6) {
            if (std::holds_alternative<SyncDate>(resolved.value))
                return resolved.value;
            throw std::invalid_argument("\"" + text + "\" has a time of day; the column is a date");
        }
        if (column.type == 13) {
            if (std::holds_alternative<SyncTimestamp>(resolved.value))
                return resolved.value;
            // A day without a time is completed with a default time, so timestamp columns take
            // plain dates as well.
            return SyncTimestamp{std::get<SyncDate>(resolved.value), {}};
        }
        throw std::invalid_argument("a date in a column that holds none");
    }

    const Model& model_;
    SyncDate today_;
    int64_t nextKey_ = kFirstGeneratedKey;

  public:
    // The number the next row without a surrogate key gets.
    int64_t nextKey() const { return nextKey_; }
    // Lets load() place the counter before each generated row, since the copies are made one after
    // another and not in the order of their keys.
    void setNextKey(int64_t key) { nextKey_ = key; }
};

}  // namespace

std::optional<SyncDate> parseDay(const std::string& text) {
    int y = 0, m = 0, d = 0;
    if (text.size() != 10 || !number(text, 0, 4, y) || text[4] != '-' || !number(text, 5, 2, m) || text[7] != '-' ||
        !number(text, 8, 2, d))
        return std::nullopt;
    // The month is tested before daysIn() uses it as an index. "2023-02-29" is refused, not moved
    // to March.
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > daysIn(y, m))
        return std::nullopt;
    return SyncDate{y, m, d};
}

// Zero padding gives a fixed width, on which the month arithmetic of the derived figures relies:
// March 2024 is "202403".
std::string dateCode(const SyncDate& date, bool monthOnly) {
    char buffer[16];
    if (monthOnly)
        std::snprintf(buffer, sizeof buffer, "%04d%02d", date.year, date.month);
    else
        std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", date.year, date.month, date.day);
    return buffer;
}

std::optional<ResolvedDate> resolveDate(const std::string& text, const SyncDate& today) {
    // The month form takes no time: whatever follows the word must be a signed count or nothing,
    // and "month3" without a sign is refused.
    if (text.rfind("month", 0) == 0) {
        const std::string rest = text.substr(5);
        const auto n = rest.empty() ? std::optional<int>(0) : signedCount(rest);
        if (!n || (rest.size() > 0 && rest[0] != '+' && rest[0] != '-'))
            return std::nullopt;
        // Counting in months carries over the year: with today in January 2024, "month-1" is 24288
        // - 1 = 24287, year 2023 and remainder 11, so December. The year test comes before the
        // remainder is used, which keeps negative counts out of it.
        int64_t months = static_cast<int64_t>(today.year) * 12 + (today.month - 1) + *n;
        const int year = static_cast<int>(months / 12);
        if (year < 1 || year > 9999)
            return std::nullopt;
        return ResolvedDate{SyncDate{year, static_cast<int>(months % 12) + 1, 1}, true};
    }
    // The day part ends at the first space, or for the week form ("week+1 fri") at the second one; a time may follow.
    const bool weekForm = text.rfind("week", 0) == 0;
    // In "week+1 fri 08:30" the first space belongs to the day part, so the search goes on to the
    // second. If there is none, the whole text is the day.
    size_t space = text.find(' ');
    if (weekForm && space != std::string::npos)
        space = text.find(' ', space + 1);
    const std::string day = text.substr(0, space);
    std::optional<SyncTime> time;
    if (space != std::string::npos) {
        // A space promises a time: if what follows is not one, the whole text is refused and the
        // day is not used alone.
        time = parseTime(text.substr(space + 1));
        if (!time)
            return std::nullopt;
    }
    std::optional<SyncDate> date;
    if (weekForm) {
        const size_t gap = day.find(' ');
        if (gap == std::string::npos || gap < 5 || (day[4] != '+' && day[4] != '-'))
            return std::nullopt;
        const auto n = signedCount(day.substr(4, gap - 4));
        const auto weekday = weekdayIndex(day.substr(gap + 1));
        if (!n || !weekday)
            return std::nullopt;
        // With today at Wednesday 2024-05-15, "week+1 fri" is Monday the 13th + 7 + 4 days, so
        // 2024-05-24.
        date = fromDayNumber(mondayOf(dayNumber(today)) + static_cast<int64_t>(*n) * 7 + *weekday);
    } else {
        date = parseDay(day);
        // Tried only after the absolute form has failed. It needs at least a sign, a digit and the
        // unit: "-2w" is 14 days back.
        if (!date && day.size() >= 3 && (day[0] == '+' || day[0] == '-') && (day.back() == 'd' || day.back() == 'w')) {
            const auto n = signedCount(day.substr(0, day.size() - 1));
            if (!n)
                return std::nullopt;
            date = fromDayNumber(dayNumber(today) + static_cast<int64_t>(*n) * (day.back() == 'w' ? 7 : 1));
        }
    }
    // Day arithmetic can leave the four-digit years even though both parts were valid, so the
    // result is tested again.
    if (!date || date->year < 1 || date->year > 9999)
        return std::nullopt;
    if (time)
        return ResolvedDate{SyncTimestamp{*date, *time}, false};
    return ResolvedDate{*date, false};
}

// Uses a loader of its own, so its key counter starts anew at each call: two rows made this way
// without a surrogate key get the same number.
SyncRow DataSet::makeRow(const Model& model, const ModelEntity& entity, const std::string& jsonObject,
                         const SyncDate& today, const std::string& where) {
    json values;
    try {
        values = json::parse(jsonObject);
    } catch (const json::exception& e) {
        throw DataError(where + ": not JSON: " + e.what());
    }
    Loader loader(model, today);
    return loader.row(entity, values, where, 1);
}

// Gives the served rows only; held rows and search answers are kept in other members and are
// missing here, as they are from rowCount().
std::map<std::string, std::vector<SyncRow>> DataSet::rows() const {
    std::map<std::string, std::vector<SyncRow>> out;
    for (const auto& [table, store] : rows_)
        out.emplace(table, store.all());
    return out;
}

size_t DataSet::rowCount() const {
    size_t n = 0;
    for (const auto& [table, rows] : rows_)
        n += rows.size();
    return n;
}

DataSet DataSet::load(const Model& model, const fs::path& dir, const SyncDate& today, int scale) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            files.push_back(entry.path());
    // If the directory cannot be opened, the loop above simply finds nothing, so the error code
    // has to be tested afterwards to tell this from an empty directory.
    if (ec)
        throw DataError(dir.string() + ": cannot be read: " + ec.message());
    // A directory lists its files in no fixed order, but keys are handed out in the order of
    // reading. Sorting gives the same keys on every machine.
    std::sort(files.begin(), files.end());
    if (scale < 1 || scale > kMaxScale)
        throw DataError("the scale must be 1 to " + std::to_string(kMaxScale) + ", not " + std::to_string(scale));
    // All files are parsed before the first row is made, because the identifiers to copy are
    // looked for across all of them.
    std::vector<std::pair<std::string, json>> contents;
    for (const fs::path& path : files) {
        const std::string file = path.filename().string();
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        try {
            contents.emplace_back(file, json::parse(std::move(text).str()));
        } catch (const json::exception& e) {
            throw DataError(file + ": not JSON: " + e.what());
        }
    }
    const std::set<std::string> identifiers = scale > 1 ? scaledIdentifiers(contents) : std::set<std::string>{};
    json ownVisits, ownActivations = json::array();
    // The additions drawn from pdv.json belong to files whose names sort before it, so they must
    // be ready before the main loop starts.
    for (const auto& [file, content] : contents)
        if (file == "pdv.json") {
            ownVisits = unplannedVisitsOfCopies(content, scale, identifiers);
            ownActivations = activationsOfCopies(content, scale, identifiers);
        }
    DataSet set;
    Loader loader(model, today);
    for (auto& entry : contents) {
        const std::string& file = entry.first;
        // The parsed content is moved out and lives only for this turn, so memory is freed file by
        // file while the rows grow.
        json content = std::move(entry.second);
        entry.second = nullptr;
        // The entries the file itself holds: what is added below is the scale's own, never copied.
        const size_t ownEntries = content.is_array() ? content.size() : 0;
        if (file == "activities.json" && !ownVisits.is_null() && content.is_array())
            content.push_back(std::move(ownVisits));
        if (file == "actions_activations.json" && content.is_array())
            for (json& activations : ownActivations)
                content.push_back(std::move(activations));
        if (file == "resellers_detail.json" && content.is_array())
            for (json& distributors : scaledDistributors(scale))
                content.push_back(std::move(distributors));
        const auto entityOf = [&](const json& entry, const std::string& what) -> const ModelEntity& {
            const std::string name = entry.value("entity", "");
            const ModelEntity* entity = model.entity(name, entry.value("package", ""));
            if (!entity)
                throw DataError(file + ": " + what + ": unknown entity \"" + name + "\"");
            return *entity;
        };
        if (file == "figures.json") {
            if (!content.is_object())
                throw DataError(file + ": must be {\"seed\": N, \"generators\": [...]}");
            const uint64_t seed = content.value("seed", uint64_t{1});
            const json specs = content.value("generators", json::array());
            const json derive = content.value("derive", json::array());
            if (!derive.is_array())
                throw DataError(file + ": \"derive\" must be a list of rules");
            // Each generator as the whole (scaled) generation lays it out: where its draws and its numbered rows
            // begin, and for a copied one the list that names the copied points of sale.
            struct Generator {
                const ModelEntity* entity = nullptr;
                uint64_t firstDraw = 0;
                int64_t firstKey = 0;
                bool numbered = false;
                std::string copiedList;           // empty: not copied
                std::vector<std::string> copied;  // that list's identifiers, in order
                uint64_t listLength = 0;          // its length in the data set
            };
            std::vector<Generator> generators;
            std::set<std::string> entities;
            for (const json& spec : specs) {
                const std::string where = "generator " + std::to_string(generators.size() + 1);
                Generator g;
                g.entity = &entityOf(spec, where);
                entities.insert(spec.value("entity", ""));
                const json each = spec.value("each", json::object());
                for (const auto& [name, values] : each.items()) {
                    // Passed over here only: generate() reports a list that is not one.
                    if (!values.is_array())
                        continue;
                    std::vector<std::string> copied;
                    for (const json& v : values)
                        if (v.is_string() && identifiers.count(v.get<std::string>()))
                            copied.push_back(v.get<std::string>());
                    if (copied.empty())
                        continue;
                    // A copy's rows are placed as one block at the end of one list; with two such
                    // lists the positions worked out below would not hold.
                    if (!g.copiedList.empty())
                        throw DataError(file + ": " + where +
                                        ": only one \"each\" list may name copied points of sale");
                    g.copiedList = name;
                    g.copied = std::move(copied);
                    // The length of the whole list, with the values that are not copied: the
                    // copies' positions begin after all of them.
                    g.listLength = values.size();
                }
                // As the loader numbers a row that names no surrogate key of its own.
                static constexpr const char* kParts[] = {"each", "fixed", "random"};
                // Must agree with the condition in Loader::row, or the keys reserved for a
                // generator and those its rows use would drift apart.
                g.numbered =
                    std::find(g.entity->keys.begin(), g.entity->keys.end(), "surrogateKey") != g.entity->keys.end() &&
                    std::none_of(std::begin(kParts), std::end(kParts), [&](const char* part) {
                        return spec.value(part, json::object()).contains("surrogateKey");
                    });
                generators.push_back(std::move(g));
            }
            // One copy's figures at a time: its rows drawn where the whole generation draws them, derived among
            // themselves (every rule groups by the copied key) and numbered as the whole generation numbers them.
            const int64_t firstKey = loader.nextKey();
            int64_t keys = 0;    // the rows the whole generation numbers
            uint64_t drawn = 0;  // the values it draws
            // Copy 0 is the data set itself and runs every generator. Later copies run only those
            // whose lists name copied identifiers; rows of the others exist once.
            for (int copy = 0; copy < scale; ++copy) {
                std::vector<std::pair<size_t, std::vector<Loader::Generated>>> generated;
                for (size_t g = 0; g < generators.size(); ++g) {
                    Generator& gen = generators[g];
                    if (copy > 0 && gen.copiedList.empty())
                        continue;
                    std::map<std::string, Loader::Chosen> chosen;
                    if (!gen.copiedList.empty()) {
                        Loader::Chosen& list = chosen[gen.copiedList];
                        // With 5 values of which 3 are copied and a scale of 3, the whole list has
                        // 5 + 2 * 3 = 11 places. Copy 1 takes places 5 to 7, copy 2 places 8 to
                        // 10.
                        list.whole = gen.listLength + static_cast<uint64_t>(scale - 1) * gen.copied.size();
                        if (copy == 0) {
                            for (const json& v : specs[g]["each"][gen.copiedList])
                                list.values.emplace_back(v, list.values.size());
                        } else {
                            const uint64_t at = gen.listLength + static_cast<uint64_t>(copy - 1) * gen.copied.size();
                            for (size_t i = 0; i < gen.copied.size(); ++i)
                                list.values.emplace_back(renumbered(gen.copied[i], copy), at + i);
                        }
                    }
                    // Fixed in the first pass, while the running totals cover just the generators
                    // before this one; later copies use the same starts.
                    if (copy == 0) {
                        gen.firstDraw = drawn;
                        gen.firstKey = firstKey + keys;
                    }
                    uint64_t whole = 0, slots = 0;
                    auto rows =
                        loader.generate(specs[g], chosen, seed + gen.firstDraw * kDrawStep, whole, slots, file, g + 1);
                    // Added once only, since the counts already cover all copies. Keys are
                    // reserved by slot and not by row, so a month's days leave gaps in the
                    // numbering.
                    if (copy == 0) {
                        drawn += whole * specs[g].value("random", json::object()).size();
                        if (gen.numbered)
                            keys += static_cast<int64_t>(slots);
                    }
                    generated.emplace_back(g, std::move(rows));
                }
                // Every entity of the file gets an entry, even without rows in this copy.
                // Otherwise a rule naming it would fail in the later copies as if no generator
                // made it.
                std::map<std::string, std::vector<json*>> byEntity;
                for (const std::string& name : entities)
                    byEntity[name];
                // Takes addresses inside `generated`, so nothing may be added to it from here
                // until the rules have run.
                for (auto& [g, rows] : generated)
                    for (auto& row : rows)
                        byEntity[specs[g].value("entity", "")].push_back(&row.values);
                Derivation derivation(std::move(byEntity),
                                      [&](const std::string& why) { return DataError(file + ": " + why); });
                // The rules must finish before the rows are converted below, because they work on
                // the JSON values and not on the typed columns.
                for (size_t rule = 0; rule < derive.size(); ++rule)
                    derivation.apply(derive[rule], rule + 1);
                for (const auto& [g, rows] : generated) {
                    const Generator& gen = generators[g];
                    for (const auto& [at, slot, values] : rows) {
                        // Places the counter for this very row: with a first key of 100000001,
                        // slot 31 gets 100000032, whichever copy is being made.
                        loader.setNextKey(gen.firstKey + (gen.numbered ? static_cast<int64_t>(slot) : 0));
                        set.rows_[gen.entity->table].add(loader.row(
                            *gen.entity, values, file + " (generator " + std::to_string(g + 1) + ")", at + 1));
                    }
                }
            }
            // The rows above moved the counter back and forth; the files that follow go on after
            // the whole reserved block.
            loader.setNextKey(firstKey + keys);
            continue;
        }
        if (file == "searches.json") {
            if (!content.is_object() || !content.contains("searches") || !content["searches"].is_array())
                throw DataError(file + ": must be {\"searches\": [...]}");
            size_t index = 0;
            for (const json& spec : content["searches"]) {
                ++index;
                const std::string where = "search " + std::to_string(index);
                if (!spec.is_object())
                    throw DataError(file + ": " + where + ": not an object");
                const ModelEntity& entity = entityOf(spec, where);
                const auto text = [&](const char* name) {
                    const auto it = spec.find(name);
                    if (it == spec.end() || !it->is_string() || it->get<std::string>().empty())
                        throw DataError(file + ": " + where + ": needs the text \"" + name + "\"");
                    return it->get<std::string>();
                };
                SearchAnswers answers;
                const std::string operation = text("operation");
                answers.table = entity.table;
                answers.parameter = text("parameter");
                answers.key = text("key");
                const auto found = spec.find("answers");
                if (found == spec.end() || !found->is_object())
                    throw DataError(file + ": " + where + ": needs \"answers\": {VALUE: [rows]}");
                // Counts through all answers of the search, so the row number in an error message
                // does not start again with each value.
                size_t row = 0;
                for (const auto& [value, rows] : found->items()) {
                    // A value with an empty list passes this test but gets no entry in the
                    // answers' rows.
                    if (!rows.is_array())
                        throw DataError(file + ": " + where + ": the answer for \"" + value + "\" is not a list");
                    for (const json& values : rows)
                        answers.rows[value].push_back(loader.row(entity, values, file + " (" + where + ")", ++row));
                }
                // emplace does not replace an existing entry, so its result shows an operation
                // that was already answered, instead of one set of answers silently winning.
                if (!set.searches_.emplace(operation, std::move(answers)).second)
                    throw DataError(file + ": " + where + ": the operation \"" + operation + "\" is answered twice");
            }
            continue;
        }
        if (!content.is_array())
            throw DataError(file + ": must be a list of {\"entity\": NAME, \"rows\": [...]}");
        size_t entryIndex = 0;
        for (const json& entry : content) {
            ++entryIndex;
            if (!entry.is_object() || !entry.contains("rows") || !entry["rows"].is_array())
                throw DataError(file + ": entry " + std::to_string(entryIndex) + ": needs \"entity\" and \"rows\"");
            const ModelEntity& entity = entityOf(entry, "entry " + std::to_string(entryIndex));
            const auto held = entry.find("held");
            if (held != entry.end() && !held->is_boolean())
                throw DataError(file + ": entry " + std::to_string(entryIndex) + ": \"held\" must be true or false");
            size_t index = 0;
            // Held rows go through the same conversion and checks but are stored apart. The entry
            // ends here, so they are not copied at any scale.
            if (held != entry.end() && held->get<bool>()) {
                for (const json& values : entry["rows"])
                    set.held_[entity.table].push_back(loader.row(entity, values, file, ++index));
                continue;
            }
            // The data set's rows, then each copy's (made one row at a time) where the entry is copied.
            const int copies =
                scale > 1 && entryIndex <= ownEntries && isCopiedEntry(file, entry, identifiers) ? scale : 1;
            // Creates the table's store even when the entry has no rows, so the table is then
            // listed as an empty one.
            RowStore& target = set.rows_[entity.table];
            // Copy 0 takes the rows as written. A value that is not an object is handed on
            // unchanged, so that the loader reports it with its position. The index runs on
            // through the copies: after 10 rows, the first row of copy 1 is reported as row 11.
            for (int copy = 0; copy < copies; ++copy)
                for (const json& values : entry["rows"])
                    target.add(loader.row(
                        entity, copy == 0 || !values.is_object() ? values : copyOfRow(values, copy, identifiers), file,
                        ++index));
        }
    }
    return set;
}

}  // namespace demobackend
