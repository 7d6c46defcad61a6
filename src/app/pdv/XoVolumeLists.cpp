/*
 * Turns a point of sale's stored volume lines into ordered lists and formatted totals, and writes
 * accumulated sales back into the own lines. Rows come from the PdvVolumeStore; the ordering
 * functions look up each row's category names, and sortedBy sorts on them. buildVolumeLists then
 * filters the result, and dataTotals sums the filtered lists. Number texts are ASCII digit strings
 * handled here, so the separators do not depend on a locale. Only dumpAccumulated changes the
 * store; the other functions compute from what they are given or read.
 */
#include "app/pdv/XoVolumeLists.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <string>

#include "platform/text/TextOps.h"

namespace app {

namespace {

// Yields exactly one char per UTF-16 unit. A unit outside ASCII becomes '?', which can be no part
// of a number, so the parsers stop there.
std::string asciiOf(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// Rounds the fixed decimal digits `digits` (no sign, one optional ".") to two decimals, halves to even.
std::string roundTwoDecimals(std::string digits) {
    // Works on the decimal text rather than the binary value, so a tie is judged by the digits:
    // 2.675 becomes 2.68 although the nearest double lies slightly below 2.675, and 0.125 becomes
    // 0.12.
    const auto dot = digits.find('.');
    std::string whole = dot == std::string::npos ? digits : digits.substr(0, dot);
    std::string frac = dot == std::string::npos ? std::string() : digits.substr(dot + 1);
    if (whole.empty())
        whole = "0";
    // The padding guarantees two kept digits: "5" gives "50", an empty fraction "00".
    std::string kept = (frac + "00").substr(0, 2);
    const std::string rest = frac.size() > 2 ? frac.substr(2) : std::string();
    bool up = false;
    if (!rest.empty()) {
        // Above 5 rounds up. A 5 followed by any non-zero digit is more than half and also rounds
        // up; an exact half does so only when the last kept digit is odd.
        if (rest[0] > '5')
            up = true;
        else if (rest[0] == '5')
            up = rest.find_first_not_of('0', 1) != std::string::npos || ((kept[1] - '0') % 2 == 1);
    }
    // Whole part and decimals form one digit string so that a carry crosses the point: 9.996 gives
    // "999", turns to "000", gets a leading 1 and comes out as "10.00".
    std::string all = whole + kept;
    if (up) {
        int i = static_cast<int>(all.size()) - 1;
        while (i >= 0 && all[static_cast<std::size_t>(i)] == '9') {
            all[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i < 0)
            all.insert(all.begin(), '1');
        else
            ++all[static_cast<std::size_t>(i)];
    }
    return all.substr(0, all.size() - 2) + "." + all.substr(all.size() - 2);
}

template <class Row, class Names>
std::vector<Row> sortedBy(const std::vector<Row>& rows, Names names) {
    // The names are computed once per row and sorted together with the row's index, because each
    // lookup scans the category tables; the rows themselves are copied only once, in final order.
    // The front() call sits inside decltype and is never executed, so it does not touch an empty
    // vector.
    std::vector<std::pair<decltype(names(rows.front())), std::size_t>> keyed;
    keyed.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        keyed.emplace_back(names(rows[i]), i);
    // The first name that differs decides. Returning false when all names match, together with the
    // stable sort, keeps equal rows in their given order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        for (std::size_t k = 0; k < a.first.size(); ++k)
            if (const int c = compareNames(a.first[k], b.first[k]); c != 0)
                return c < 0;
        return false;
    });
    std::vector<Row> out;
    out.reserve(rows.size());
    for (const auto& [k, i] : keyed)
        out.push_back(rows[i]);
    return out;
}

// The integer value of TYPE is 1 (leading blanks, a sign and zeros do not change it; what follows the digits is
// ignored).
bool isTypeOne(std::u16string_view type) {
    std::size_t i = 0;
    while (i < type.size() && (type[i] == u' ' || type[i] == u'\t'))
        ++i;
    if (i < type.size() && type[i] == u'+')
        ++i;
    long long v = 0;
    bool any = false;
    // The bound on v stops long digit runs before they can overflow; a value that large can no
    // longer be 1. " +01x" counts as 1, while "10" and "-1" do not.
    for (; i < type.size() && type[i] >= u'0' && type[i] <= u'9' && v < 1000; ++i) {
        v = v * 10 + (type[i] - u'0');
        any = true;
    }
    return any && v == 1;
}

}  // namespace

std::u16string formatLitres(double value) {
    // An infinity or NaN would print as letters, which the digit rounding cannot handle, so it is
    // shown as 0,00.
    if (!std::isfinite(value))
        value = 0;
    // Fixed notation of a double needs at most some 330 characters, at either end of its range, so
    // the buffer always suffices and the result's error code needs no test.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    const std::string fixed = roundTwoDecimals(std::string(buf, res.ptr));
    const auto dot = fixed.find('.');
    const std::string whole = fixed.substr(0, dot);
    std::u16string out;
    // Tested after rounding, so that -0.004 shows as "0,00" without a minus sign.
    const bool zero = fixed.find_first_not_of("0.") == std::string::npos;
    if (value < 0 && !zero)
        out.push_back(u'-');
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A point goes in wherever the number of digits still to come is a multiple of three: for
        // "1234" that is before the 2, giving "1.234".
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out.push_back(u'.');
        out.push_back(static_cast<char16_t>(whole[i]));
    }
    out.push_back(u',');
    for (std::size_t i = dot + 1; i < fixed.size(); ++i)
        out.push_back(static_cast<char16_t>(fixed[i]));
    return out;
}

double parseLitres(std::u16string_view text) {
    std::u16string plain;
    for (char16_t c : text)
        if (c != u'.')
            plain.push_back(c == u',' ? u'.' : c);
    const std::string s = asciiOf(plain);
    std::size_t i = s.find_first_not_of(" \t\n\r");
    if (i == std::string::npos)
        return 0;
    // from_chars skips no blanks and accepts no plus sign, so both are passed over by hand.
    if (s[i] == '+')
        ++i;
    double v = 0;
    if (std::from_chars(s.data() + i, s.data() + s.size(), v).ec != std::errc())
        return 0;
    return v;
}

platform::Decimal decimalValue(std::u16string_view text) {
    const std::string s = asciiOf(text);
    std::size_t i = s.find_first_not_of(" \t\n\r");
    if (i == std::string::npos)
        return platform::Decimal::fromInt64(0);
    if (s[i] == '+')
        ++i;
    // The longest number at the start: sign, digits, one ".", digits, an exponent with its digits.
    const auto digits = [&](std::size_t at) {
        while (at < s.size() && s[at] >= '0' && s[at] <= '9')
            ++at;
        return at;
    };
    // The end of the number is found by hand so that Decimal::parse receives just the number:
    // "12.5 l" passes on "12.5". At least one digit is required before or after the point, so "-"
    // and "." give 0.
    std::size_t end = i < s.size() && s[i] == '-' ? i + 1 : i;
    const std::size_t intStart = end;
    end = digits(end);
    bool any = end > intStart;
    if (end < s.size() && s[end] == '.') {
        const std::size_t fraction = digits(end + 1);
        any = any || fraction > end + 1;
        end = fraction;
    }
    if (!any)
        return platform::Decimal::fromInt64(0);
    if (end < s.size() && (s[end] == 'e' || s[end] == 'E')) {
        std::size_t e = end + 1;
        if (e < s.size() && (s[e] == '+' || s[e] == '-'))
            ++e;
        // An exponent counts only when digits follow it; "3e+" is read as 3.
        if (const std::size_t after = digits(e); after > e)
            end = after;
    }
    const auto value = platform::Decimal::parse(std::string_view(s).substr(i, end - i));
    return value ? *value : platform::Decimal::fromInt64(0);
}

float floatValue(std::u16string_view text) {
    const std::string s = asciiOf(text);
    std::size_t i = s.find_first_not_of(" \t\n\r");
    if (i == std::string::npos)
        return 0;
    if (s[i] == '+')
        ++i;
    float v = 0;
    // Reading stops at the first character that does not fit, so a comma ends the number: "12,5"
    // gives 12. A value outside the float range gives 0.
    const auto res = std::from_chars(s.data() + i, s.data() + s.size(), v);
    if (res.ec != std::errc())
        return 0;
    return v;
}

std::u16string volumeEditText(const std::optional<double>& vol) {
    if (!vol)
        return u"0";
    char buf[400];
    // Without a precision, to_chars writes the shortest digits that read back to the same double,
    // so nothing is rounded or grouped here: 1234.567 shows as "1234,567", where formatLitres
    // gives "1.234,57".
    const auto res = std::to_chars(buf, buf + sizeof buf, *vol, std::chars_format::fixed);
    std::u16string out;
    for (const char* p = buf; p != res.ptr; ++p)
        out.push_back(*p == '.' ? u',' : static_cast<char16_t>(*p));
    return out;
}

XoProp XoProp::make(std::u16string_view cid, std::int64_t sk, const std::vector<OwnCategoryRow>& categories) {
    XoProp p;
    p.SK = sk;
    for (const auto& c : categories)
        if (c.categoryId == cid) {
            p.CONTAINER = c.container;
            p.SEGMENT = c.segment;
            p.MARK = c.mark;
            break;
        }
    return p;
}

XoComp XoComp::make(std::u16string_view format, std::u16string_view mat, OptText mark, std::int64_t sk,
                    const std::vector<CompFormatRow>& formats, const std::vector<CompMatRow>& materials) {
    XoComp c;
    c.SK = sk;
    c.MARK = std::move(mark);
    // Material and format are looked up independently, so a missing row leaves only its own names
    // nil. COMP_MAT receives the material's mark, not its category id.
    for (const auto& m : materials)
        if (m.categoryId == mat) {
            c.COMP_MAT = m.mark;
            c.SEGMENT = m.segment;
            break;
        }
    for (const auto& f : formats)
        if (f.categoryId == format) {
            c.COMP_FORMAT = f.container;
            break;
        }
    return c;
}

int compareNames(const OptText& a, const OptText& b) {
    // Two nil names compare equal, which lets sortedBy go on to the next name.
    if (!a || !b)
        return a ? 1 : (b ? -1 : 0);
    return platform::compareIgnoringCase(*a, *b);
}

std::vector<VolOwnRow> orderOwnLines(const std::vector<VolOwnRow>& rows, const std::vector<OwnCategoryRow>& cats) {
    std::vector<VolOwnRow> a, b;
    // The type is read as a number here, so "01" also joins the first group; dumpAccumulated
    // compares the exact text "1".
    for (const auto& r : rows)
        (isTypeOne(r.type) ? a : b).push_back(r);
    const auto names = [&](const VolOwnRow& r) {
        const XoProp p = XoProp::make(r.catProp, r.id, cats);
        return std::array<OptText, 3>{p.CONTAINER, p.SEGMENT, p.MARK};
    };
    std::vector<VolOwnRow> out = a.empty() ? a : sortedBy(a, names);
    if (!b.empty())
        for (auto& r : sortedBy(b, names))
            out.push_back(std::move(r));
    return out;
}

std::vector<VolCompRow> orderCompLines(const std::vector<VolCompRow>& rows, const std::vector<CompFormatRow>& formats,
                                       const std::vector<CompMatRow>& materials) {
    if (rows.empty())
        return {};
    return sortedBy(rows, [&](const VolCompRow& r) {
        // XoComp::make takes the mark as given, so it is looked up here first, from the same first
        // material row that make uses for the segment.
        OptText mark;
        for (const auto& m : materials)
            if (m.categoryId == r.catMat) {
                mark = m.mark;
                break;
            }
        const XoComp c = XoComp::make(r.catFormat, r.catMat, mark, r.id, formats, materials);
        return std::array<OptText, 3>{c.COMP_FORMAT, c.SEGMENT, c.MARK};
    });
}

std::vector<VolAccumRow> orderAccumRows(const std::vector<VolAccumRow>& rows, const std::vector<OwnCategoryRow>& cats) {
    if (rows.empty())
        return {};
    return sortedBy(rows, [&](const VolAccumRow& r) {
        const XoProp p = XoProp::make(r.categoryId, r.id, cats);
        return std::array<OptText, 3>{p.CONTAINER, p.SEGMENT, p.MARK};
    });
}

VolumeLists buildVolumeLists(PdvVolumeStore& store, const std::u16string& key) {
    VolumeLists out;
    const auto own = orderOwnLines(store.ownLines(key), store.ownCategories());
    const auto comp = orderCompLines(store.compLines(key), store.compFormats(), store.compMaterials());
    // Filtering after the sort leaves the order intact.
    for (const auto& r : own)
        if (!r.state.deleted && !r.catProp.empty())
            out.dProp.push_back(r);
    for (const auto& r : comp)
        if (!r.state.deleted && !r.catFormat.empty())
            out.dComp.push_back(r);
    return out;
}

std::u16string totalOwn(const std::vector<VolOwnRow>& rows) {
    // Each addition rounds to single precision, so large sums lose small volumes: 16777216 plus 1
    // stays 16777216. Summing in double could change the displayed total.
    float sum = 0;
    for (const auto& r : rows)
        sum += r.vol ? static_cast<float>(*r.vol) : 0.0F;
    return formatLitres(sum);
}

std::u16string totalComp(const std::vector<VolCompRow>& rows) {
    float sum = 0;
    for (const auto& r : rows)
        sum += r.vol ? static_cast<float>(*r.vol) : 0.0F;
    return formatLitres(sum);
}

std::u16string totalOfTotals(std::u16string_view own, std::u16string_view comp) {
    // Adds the rounded totals as displayed, so the three figures agree on screen: 0.125 and 0.125
    // show as "0,12" each and give "0,24", not "0,25".
    return formatLitres(parseLitres(own) + parseLitres(comp));
}

std::u16string totalAccum(const std::vector<VolAccumRow>& rows) {
    double sum = 0;
    for (const auto& r : rows)
        for (const auto& m : r.months)
            sum += m.value_or(0);
    return formatLitres(sum);
}

std::vector<std::u16string> dataTotals(const VolumeLists& lists) {
    const auto own = totalOwn(lists.dProp);
    const auto comp = totalComp(lists.dComp);
    return {own, comp, totalOfTotals(own, comp)};
}

float accumSum(const VolAccumRow& row) {
    // Kept in float because dumpAccumulated compares this sum with a volume narrowed to float.
    float sum = 0;
    for (const auto& m : row.months)
        sum += m ? static_cast<float>(*m) : 0.0F;
    return sum;
}

void dumpAccumulated(PdvVolumeStore& store, const std::u16string& key) {
    const auto accum = store.accumRows(key);
    const auto own = store.ownLines(key);  // read once: a line the dump creates is not found again
    for (const auto& a : accum) {
        const float sum = accumSum(a);
        // The dump writes the platform's float sum as it is (no rep typed it).
        const platform::Decimal summed = platform::Decimal::fromDouble(static_cast<double>(sum));
        const auto line = std::find_if(own.begin(), own.end(), [&](const VolOwnRow& r) {
            return r.type == kVolTypeDistributor && r.catProp == a.categoryId;
        });
        if (line == own.end()) {
            store.createOwn(key, kVolTypeDistributor, a.categoryId, summed);
            continue;
        }
        // The stored double is narrowed before comparing; otherwise a stored 0.1 would differ from
        // a float sum of 0.1 and be written again. A line without a volume is never equal, so even
        // a sum of 0 is written to it.
        const bool equal = line->vol && static_cast<float>(*line->vol) == sum;
        // An equal volume on a line that is not deleted records nothing, so repeating the dump
        // adds no operation for it.
        if (equal) {
            if (line->state.deleted)
                store.cancelPending(VolLineKind::own, line->id);
        } else if (line->state.pending) {
            store.updateCore(VolLineKind::own, line->id, summed);
        } else {
            // Only this call is guarded: an exception from createOwn, cancelPending or updateCore
            // leaves the function and ends the dump.
            try {
                store.updateVolume(VolLineKind::own, line->id, summed);
            } catch (const std::exception&) {
                // The row keeps its volume; the dump goes on with the next category.
            }
        }
    }
}

}  // namespace app
