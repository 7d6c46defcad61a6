/*
 * Converts values to and from text and offers the search, comparison, pattern, identifier and JSON
 * helpers that work on UTF-16 code units. Plain conversions of optional values throw on an absent
 * argument, while their nullable counterparts answer with the text "null" and then mostly delegate
 * to the plain form. Positions are int32_t with -1 for "not found", and they are checked before
 * being cast to the unsigned sizes of the string library. Nothing here keeps state of its own;
 * small integers and single characters come from the shared tables of ZYRStringCache.
 */
#include "objectlayer/util/ZYRStringUtil.h"

#include <random>

#include "objectlayer/util/ZYRArrayList.h"
#include "objectlayer/util/ZYRBinaryUtil.h"
#include "objectlayer/util/ZYRDateTimeUtil.h"
#include "objectlayer/util/ZYRDateUtil.h"
#include "objectlayer/util/ZYRDecimalBox.h"
#include "objectlayer/util/ZYRNumberUtil.h"
#include "objectlayer/util/ZYRStringCache.h"
#include "objectlayer/util/ZYRTimeUtil.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/crypto/Uuid.h"
#include "platform/text/TextOps.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

// Being noreturn, it lets callers go straight on to the element access after their bounds test.
[[noreturn]] void throwRangeAt(int32_t index, std::size_t length) {
    platform::throwRange(
        platform::format(u"index %d beyond bounds [0 .. %lld]", index, static_cast<long long>(length)));
}

// Translates the library's npos into -1. Without the test the result would depend on narrowing the
// largest size_t value to 32 bits.
int32_t toIndex(std::size_t position) {
    return position == std::u16string_view::npos ? -1 : static_cast<int32_t>(position);
}

// The text of a StringBox item, nullptr for anything else (absent items of a text list add nothing).
const std::u16string* textOf(const platform::ObjectPtr& item) {
    const auto* s = dynamic_cast<const platform::StringBox*>(item.get());
    return s ? &s->value() : nullptr;
}

}  // namespace

char16_t ZYRStringUtil::charAt(std::u16string_view text, int32_t index) {
    // The sign is tested before the cast, because a negative index turns into a huge unsigned
    // number. An index equal to the size is refused as well, so an empty text has no valid index.
    if (index < 0 || static_cast<std::size_t>(index) >= text.size())
        throwRangeAt(index, text.size());
    return text[static_cast<std::size_t>(index)];
}

char16_t ZYRStringUtil::getChar(const OptionalText& text) {
    if (!text)
        platform::throwNullArgument();
    // An empty text ends in the range error of charAt(), unlike getChar_s(), which answers a
    // blank, and getNullableChar_s(), which answers nullopt.
    return charAt(*text, 0);
}

char16_t ZYRStringUtil::getChar_s(const OptionalText& text) {
    if (!text)
        platform::throwNullArgument();
    return text->empty() ? u' ' : (*text)[0];
}

std::u16string ZYRStringUtil::getNullableChar(char16_t c) {
    return ZYRStringCache::fromChar(c);
}

ZYRStringUtil::OptionalText ZYRStringUtil::getNullableChar_s(const OptionalText& text) {
    if (!text || text->empty())
        return std::nullopt;
    return ZYRStringCache::fromChar((*text)[0]);
}

ZYRStringUtil::OptionalText ZYRStringUtil::toString_binary(const std::optional<Binary>& value) {
    return ZYRBinaryUtil::toStringBase16(value);
}

std::u16string ZYRStringUtil::toString_char(char16_t c) {
    return ZYRStringCache::fromChar(c);
}

std::u16string ZYRStringUtil::toString_long(int64_t value) {
    // The pointer form of the cache lookup copies the text once, into the result. 127 comes from
    // the table, 128 is formatted.
    if (const std::u16string* cached = ZYRStringCache::cachedLong(value))
        return *cached;
    return platform::format(u"%lld", value);
}

std::u16string ZYRStringUtil::toString_integer(const std::optional<platform::Decimal>& value) {
    if (!value)
        platform::throwNullArgument();
    return value->toU16String();
}

std::u16string ZYRStringUtil::toString_decimal(const std::optional<platform::Decimal>& value) {
    return toString_integer(value);
}

std::u16string ZYRStringUtil::toString_double(double value) {
    // The format pads to 20 columns with ten decimals, and trim() removes the padding again: 1.5
    // becomes "1.5000000000". Trailing zeros stay, and digits beyond the tenth decimal are rounded
    // away.
    return platform::trim(platform::format(u"%20.10f", value));
}

std::u16string ZYRStringUtil::toString_date(const std::optional<platform::Date>& value) {
    if (!value)
        platform::throwNullArgument();
    return ZYRDateUtil::toString(*value);
}

std::u16string ZYRStringUtil::toString_time(const std::optional<platform::Date>& value) {
    if (!value)
        platform::throwNullArgument();
    return ZYRTimeUtil::toString(*value);
}

std::u16string ZYRStringUtil::toString_dateTime(const std::optional<platform::Date>& value) {
    if (!value)
        platform::throwNullArgument();
    return ZYRDateTimeUtil::toString(*value);
}

std::u16string ZYRStringUtil::toString_nullableBoolean(const platform::ObjectPtr& value) {
    if (!value)
        return u"null";
    // The boxed value is read as a number, and any non-zero result counts as true, so 2 gives the
    // same text as 1.
    return toString_boolean(ZYRNumberUtil::getLong_n(value) != 0);
}

std::u16string ZYRStringUtil::toString_nullableBinary(const std::optional<Binary>& value) {
    if (!value)
        return u"null";
    return *toString_binary(value);
}

std::u16string ZYRStringUtil::toString_nullableChar(const OptionalText& value) {
    if (!value)
        return u"null";
    return *value;
}

std::u16string ZYRStringUtil::toString_nullableByte(const platform::ObjectPtr& value) {
    if (!value)
        return u"null";
    return toString_byte(ZYRNumberUtil::getByte_n(value));
}

std::u16string ZYRStringUtil::toString_nullableShort(const platform::ObjectPtr& value) {
    if (!value)
        return u"null";
    return toString_short(ZYRNumberUtil::getShort_n(value));
}

std::u16string ZYRStringUtil::toString_nullableInt(const platform::ObjectPtr& value) {
    if (!value)
        return u"null";
    return toString_int(ZYRNumberUtil::getInt_n(value));
}

std::u16string ZYRStringUtil::toString_nullableLong(const platform::ObjectPtr& value) {
    if (!value)
        return u"null";
    return toString_long(ZYRNumberUtil::getLong_n(value));
}

std::u16string ZYRStringUtil::toString_nullableInteger(const std::optional<platform::Decimal>& value) {
    if (!value)
        return u"null";
    return value->toU16String();
}

std::u16string ZYRStringUtil::toString_nullableDecimal(const std::optional<platform::Decimal>& value) {
    return toString_nullableInteger(value);
}

std::u16string ZYRStringUtil::toString_nullableFloat(const platform::ObjectPtr& value) {
    if (!value)
        return u"null";
    return toString_float(ZYRNumberUtil::getFloat_n(value));
}

std::u16string ZYRStringUtil::toString_nullableDouble(const platform::ObjectPtr& value) {
    if (!value)
        return u"null";
    return toString_double(ZYRNumberUtil::getDouble_n(value));
}

std::u16string ZYRStringUtil::toString_nullableDate(const std::optional<platform::Date>& value) {
    return value ? toString_date(value) : u"null";
}

std::u16string ZYRStringUtil::toString_nullableTime(const std::optional<platform::Date>& value) {
    return value ? toString_time(value) : u"null";
}

std::u16string ZYRStringUtil::toString_nullableDateTime(const std::optional<platform::Date>& value) {
    return value ? toString_dateTime(value) : u"null";
}

// The order of the tests matters: an empty pointer must be caught before description() is called
// on it, and a StringBox gives its raw content rather than whatever its description would be.
// ZYRStringProperties relies on this for every value it reads back as text.
std::u16string ZYRStringUtil::toString_object(const platform::ObjectPtr& value) {
    if (!value || platform::NullBox::isNull(value))
        return u"null";
    if (const std::u16string* text = textOf(value))
        return *text;
    return value->description();
}

// A DateBox alone does not say whether its date, its time or both are wanted, so the type code
// picks the formatter. Any other code, and any value that is not a DateBox, falls through to the
// general form; an empty pointer fails the cast and ends up as "null" there.
std::u16string ZYRStringUtil::toString_object(const platform::ObjectPtr& value, int32_t typeCode) {
    if (const auto* date = dynamic_cast<const platform::DateBox*>(value.get())) {
        switch (typeCode) {
            case 14:
                return ZYRDateUtil::toString(date->date());
            case 15:
                return ZYRTimeUtil::toString(date->date());
            case 16:
                return ZYRDateTimeUtil::toString(date->date());
            default:
                break;
        }
    }
    return toString_object(value);
}

// An absent operand makes each of these six comparisons false. They are therefore not negations of
// one another: with one side absent, equal() and notEqual() are both false, and so are lessThan()
// and greaterEqual(). Replacing one by the negation of another would change the answer for absent
// texts.
bool ZYRStringUtil::equal(const OptionalText& a, const OptionalText& b) {
    return a && b && platform::compareCodeUnits(*a, *b) == 0;
}

bool ZYRStringUtil::notEqual(const OptionalText& a, const OptionalText& b) {
    return a && b && platform::compareCodeUnits(*a, *b) != 0;
}

bool ZYRStringUtil::lessThan(const OptionalText& a, const OptionalText& b) {
    return a && b && platform::compareCodeUnits(*a, *b) < 0;
}

bool ZYRStringUtil::lessEqual(const OptionalText& a, const OptionalText& b) {
    return a && b && platform::compareCodeUnits(*a, *b) <= 0;
}

bool ZYRStringUtil::greaterThan(const OptionalText& a, const OptionalText& b) {
    return a && b && platform::compareCodeUnits(*a, *b) > 0;
}

bool ZYRStringUtil::greaterEqual(const OptionalText& a, const OptionalText& b) {
    return a && b && platform::compareCodeUnits(*a, *b) >= 0;
}

bool ZYRStringUtil::startsWith(std::u16string_view text, std::u16string_view prefix) {
    return text.starts_with(prefix);
}

bool ZYRStringUtil::endsWith(std::u16string_view text, std::u16string_view suffix) {
    return text.ends_with(suffix);
}

bool ZYRStringUtil::startsWith2(std::u16string_view text, std::u16string_view prefix, int32_t offset) {
    // An offset equal to the size is allowed and leaves an empty rest, which only an empty prefix
    // matches. Anything beyond must be stopped here, because substr() throws for a position past
    // the end.
    if (offset < 0 || static_cast<std::size_t>(offset) > text.size())
        return false;
    return text.substr(static_cast<std::size_t>(offset)).starts_with(prefix);
}

int32_t ZYRStringUtil::indexOf(std::u16string_view text, std::u16string_view part) {
    return indexOf2(text, part, 0);
}

// A negative start counts as 0. A start equal to the size is still searched, so an empty part is
// found there: for "abc" and start 3 the answer is 3, for start 4 it is -1.
int32_t ZYRStringUtil::indexOf2(std::u16string_view text, std::u16string_view part, int32_t start) {
    if (start < 0)
        start = 0;
    if (static_cast<std::size_t>(start) > text.size())
        return -1;
    return toIndex(text.find(part, static_cast<std::size_t>(start)));
}

int32_t ZYRStringUtil::lastIndexOf(std::u16string_view text, std::u16string_view part) {
    return toIndex(text.rfind(part));
}

// The index is the highest position at which a match may begin, not where it must end: in
// "abcabc", looking for "abc" with index 2 gives 0, and with index 3 gives 3. An index of 0 or
// less sets no limit, and the whole text is searched.
int32_t ZYRStringUtil::lastIndexOf2(std::u16string_view text, std::u16string_view part, int32_t index) {
    if (index <= 0)
        return lastIndexOf(text, part);
    return toIndex(text.rfind(part, static_cast<std::size_t>(index)));
}

// A start equal to the length gives an empty text; a larger one makes the end smaller than the
// start and is refused by substring2().
std::u16string ZYRStringUtil::substring(std::u16string_view text, int32_t start) {
    return substring2(text, start, static_cast<int32_t>(text.size()));
}

std::u16string ZYRStringUtil::substring2(std::u16string_view text, int32_t start, int32_t end) {
    // The tests build on each other: once start is not negative and end is not below it, end is
    // not negative either, and its cast is exact. The end is exclusive, so "hello" with 1 and 3
    // gives "el", and equal bounds give an empty text.
    if (start < 0 || end < start || static_cast<std::size_t>(end) > text.size()) {
        platform::throwRange(platform::format(u"range [%d, %d) beyond bounds [0 .. %lld]", start, end,
                                              static_cast<long long>(text.size())));
    }
    return std::u16string(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

std::u16string ZYRStringUtil::toLowerCase(std::u16string_view text) {
    return platform::toLower(text);
}

std::u16string ZYRStringUtil::toUpperCase(std::u16string_view text) {
    return platform::toUpper(text);
}

std::u16string ZYRStringUtil::trim(std::u16string_view text) {
    return platform::trim(text);
}

std::u16string ZYRStringUtil::concat(const ZYRArrayList& list) {
    return join(list, u"");
}

std::u16string ZYRStringUtil::concat(const std::vector<std::u16string>& list) {
    return platform::join(list, u"");
}

// Runs over the items twice, first to add up the exact length and then to append, so that the
// result is allocated once. An item that is not a StringBox adds no text but keeps its separators:
// "a", an empty item and "b" joined with "," give "a,,b", for which the first pass counts 2
// separators plus 2 units.
std::u16string ZYRStringUtil::join(const ZYRArrayList& list, std::u16string_view separator) {
    const auto& items = list.array()->items();
    // The empty list needs its own case, since size() - 1 would wrap around to a huge unsigned
    // number and the reserve() below would fail.
    std::size_t total = items.empty() ? 0 : (items.size() - 1) * separator.size();
    for (const auto& item : items) {
        if (const std::u16string* text = textOf(item))
            total += text->size();
    }
    std::u16string out;
    out.reserve(total);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += separator;
        if (const std::u16string* text = textOf(items[i]))
            out += *text;
    }
    return out;
}

std::u16string ZYRStringUtil::join(const std::vector<std::u16string>& list, std::u16string_view separator) {
    return platform::join(list, separator);
}

std::u16string ZYRStringUtil::fromChars(const ZYRArrayList& list) {
    return concat(list);
}

std::optional<ZYRStringUtil::Binary> ZYRStringUtil::toUTF8(const OptionalText& text) {
    if (!text)
        return std::nullopt;
    std::u16string_view view(*text);
    // Only the part before the first NUL is converted, as with a C string. Without a NUL, find()
    // returns npos and substr() keeps the whole view. fromUTF8() cuts its bytes the same way, so
    // content after a NUL is lost in both directions.
    view = view.substr(0, view.find(u'\0'));
    auto utf8 = platform::utf16ToUtf8(view);
    // A failed conversion gives the same nullopt as an absent text; a caller cannot tell the two
    // apart.
    if (!utf8)
        return std::nullopt;
    return Binary(utf8->begin(), utf8->end());
}

ZYRStringUtil::OptionalText ZYRStringUtil::fromUTF8(const std::optional<Binary>& bytes) {
    if (!bytes)
        return std::nullopt;
    std::string_view view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    view = view.substr(0, view.find('\0'));
    return platform::utf8ToUtf16(view);
}

int32_t ZYRStringUtil::hashCode(const OptionalText& text) {
    if (!text)
        return 0;
    return static_cast<int32_t>(platform::hash32(*text));
}

// Matches the whole text, case-sensitively: "%" stands for any run of units, including none, and
// "_" for exactly one UTF-16 unit, so a surrogate pair needs two. There is no escape character.
// For "abcbd" and "a%bd", the first "b" matches but "c" fails against "d"; the search returns to
// the "%", lets it cover "b" and then "c", and matches "bd" at the end.
bool ZYRStringUtil::like(std::u16string_view text, std::u16string_view pattern) {
    // Greedy match with one backtrack point: on a mismatch, retry after the most recent "%" with the text advanced
    // by one. Only the latest "%" ever needs revisiting, so this decides the same as the recursive definition
    // without its exponential cost.
    std::size_t t = 0, p = 0;
    std::size_t starP = std::u16string_view::npos, starT = 0;
    while (t < text.size()) {
        // This test has to come before the literal comparison, or a "%" in the text would use up
        // the wildcard as an ordinary character.
        if (p < pattern.size() && pattern[p] == u'%') {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && (pattern[p] == u'_' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (starP != std::u16string_view::npos) {
            // The "%" takes in one more unit of text, and the pattern resumes just after it. starT
            // grows on each retry, so the loop ends.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // The text is used up here, so what remains of the pattern may consist only of "%", each
    // matching nothing.
    while (p < pattern.size() && pattern[p] == u'%')
        ++p;
    return p == pattern.size();
}

std::u16string ZYRStringUtil::guid36() {
    std::optional<platform::crypto::Uuid> uuid = platform::crypto::randomUuid();
    if (!uuid) {
        // The secure generator failed; an identifier still has to be unique, not secret.
        std::random_device device;
        uuid.emplace();
        // Each byte keeps the low 8 bits of one draw. Afterwards bytes 6 and 8 receive the version
        // 4 and variant bits of a random UUID: a drawn 0xAB in byte 6 becomes 0x4B, while in byte
        // 8 it stays 0xAB.
        for (auto& b : *uuid)
            b = static_cast<uint8_t>(device());
        (*uuid)[6] = static_cast<uint8_t>(((*uuid)[6] & 0x0f) | 0x40);
        (*uuid)[8] = static_cast<uint8_t>(((*uuid)[8] & 0x3f) | 0x80);
    }
    // The platform's standard text form of a UUID has upper-case digits.
    std::u16string text = platform::u16(platform::crypto::uuidToString(*uuid));
    // Only a to f are shifted; digits and hyphens lie outside the range and stay as they are.
    for (char16_t& c : text) {
        if (c >= u'a' && c <= u'f')
            c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return text;
}

std::u16string ZYRStringUtil::guid32() {
    const std::u16string g = guid36();
    // Picks the five groups of 8, 4, 4, 4 and 12 digits and leaves out the hyphens at positions 8,
    // 13, 18 and 23. The digits are upper-case because they come from guid36().
    return g.substr(0, 8) + g.substr(9, 4) + g.substr(14, 4) + g.substr(19, 4) + g.substr(24, 12);
}

void ZYRStringUtil::writeHex1(std::u16string& out, int32_t digit) {
    digit &= 15;
    // 87 is the code of "a" minus 10, so 10 gives 97, "a", and 15 gives "f". These digits are
    // lower-case, unlike those of the identifiers above.
    out += static_cast<char16_t>(digit >= 10 ? 87 + digit : u'0' + digit);
}

void ZYRStringUtil::writeHex4(std::u16string& out, int32_t value) {
    // Masking first drops higher bits and makes the value non-negative, so the divisions and
    // remainders below yield proper digits. 0x20AC, which is 8364, gives 2, 0, 10 and 12, written
    // as "20ac".
    value &= 0xffff;
    writeHex1(out, (value / 4096) & 15);
    writeHex1(out, (value / 256) % 16);
    writeHex1(out, (value / 16) % 16);
    writeHex1(out, value % 16);
}

std::u16string ZYRStringUtil::toJsonEscapedString(std::u16string_view text, bool quote) {
    std::u16string out;
    // The 2 extra units are for the quotes; escapes can make the text longer, and the string then
    // grows as needed.
    out.reserve(text.size() + 2);
    if (quote)
        out += u'"';
    appendJsonEscaped(out, text);
    if (quote)
        out += u'"';
    return out;
}

// Appends to the caller's buffer without quotes, so larger JSON output can be built in place. What
// it appends is printable ASCII only: everything outside 32 to 126 is escaped. Escapes are made
// per code unit, so a character outside the basic plane becomes two of them, its surrogate pair,
// as JSON expects.
void ZYRStringUtil::appendJsonEscaped(std::u16string& out, std::u16string_view text) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        // Runs of plain characters go in with one append each.
        std::size_t run = i;
        while (run < n && text[run] >= 32 && text[run] <= 126 && text[run] != u'"' && text[run] != u'\\')
            ++run;
        out.append(text.data() + i, run - i);
        // This return has to come before the read of text[run], which would otherwise go past the
        // end of the view.
        if (run == n)
            return;
        const char16_t c = text[run];
        switch (c) {
            case u'"':
                out += u"\\\"";
                break;
            case u'\\':
                out += u"\\\\";
                break;
            case 8:
                out += u"\\b";
                break;
            case 12:
                out += u"\\f";
                break;
            case 10:
                out += u"\\n";
                break;
            case 13:
                out += u"\\r";
                break;
            case 9:
                out += u"\\t";
                break;
            default:
                out += u"\\u";
                writeHex4(out, c);
        }
        // Continues behind the escaped unit, so each round consumes at least one unit, even when
        // two special characters follow each other and the run between them is empty.
        i = run + 1;
    }
}

}  // namespace objectlayer
