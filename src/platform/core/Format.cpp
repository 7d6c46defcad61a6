/*
 * Turns a printf-style format and a span of type-tagged arguments into UTF-16 text. The public
 * functions build a temporary Formatter and call run(), which copies plain text and calls
 * directive() at a '%'. That parses a Spec, picks the argument and passes both to convert(), which
 * chooses a routine by letter; the routine then reads the argument by its stored kind, not by what
 * the letter promises. Integers go through snprintf, floating-point conversions through
 * formatDoubleC() and localized(), text and pointers through pad(). The results collect in out_,
 * while next_ carries the argument position from one directive to the next.
 */
#include "platform/core/Format.h"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>

#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "platform/core/NumberConvert.h"
#include "platform/decimal/DoubleText.h"
#include "platform/text/Utf.h"

namespace platform {
namespace {

// Limits how far one directive can pad and how many digits it can ask for. Both readNumber() and
// starValue() clamp to it, so a width can be negated without overflowing int.
constexpr int kMaxWidth = 4096;

// Parsed form of one directive, filled before its argument is looked at. Zero and -1 differ:
// "%.0s" prints no text at all, while "%s" leaves precision at -1 and sets no limit.
struct Spec {
    bool minus = false, zero = false, plus = false, space = false, hash = false;
    int width = -1;      // -1: none
    int precision = -1;  // -1: none
    int length = 0;      // -2 hh, -1 h, 0 none, 1 l, 2 ll and the wider ones
};

// State for a single pass over one format. It borrows the format and the arguments, so both must
// outlive run(), and a second run() would start with next_ already advanced.
class Formatter {
  public:
    Formatter(std::u16string_view fmt, std::span<const FormatArg> args, std::u16string decimalSeparator)
        : fmt_(fmt), args_(args), separator_(std::move(decimalSeparator)) {}

    std::u16string run();

  private:
    // An index past the end gives nullptr, which convert() prints as "(missing)" and starValue()
    // reports as not present.
    const FormatArg* arg(std::size_t index) const { return index < args_.size() ? &args_[index] : nullptr; }
    const FormatArg* nextArg() { return arg(next_++); }

    bool readNumber(std::size_t& i, int& value) const;
    void directive(std::size_t& i);
    void convert(char16_t conv, const Spec& spec, const FormatArg* a);

    void signedConv(const Spec& spec, const FormatArg& a);
    void unsignedConv(char conv, const Spec& spec, const FormatArg& a);
    void floatConv(char conv, const Spec& spec, const FormatArg& a);
    void charConv(const Spec& spec, const FormatArg& a);
    void textConv(const Spec& spec, const FormatArg& a);
    void pointerConv(const Spec& spec, const FormatArg& a);

    // Appends text padded to the spec's width (left-justified with '-').
    void pad(const Spec& spec, std::u16string_view text);
    // Runs snprintf with the C integer directive built from the spec and appends the result.
    void printC(const Spec& spec, const char* lengthAndConv, auto value);
    // The text of a floating-point value with '.', or with the locale's separator in formatLocalized().
    std::u16string localized(std::string text) const;

    std::u16string_view fmt_;
    std::span<const FormatArg> args_;
    std::u16string separator_;  // empty: '.'
    // Advanced by '*' and by directives without "n$". A positional directive leaves it alone, so
    // in "%2$d %d" the second directive takes argument 1.
    std::size_t next_ = 0;
    std::u16string out_;
};

// Rebuilds the start of a C directive in the order C requires: flags, width, precision. Minus,
// width 8 and precision 3 give "%-8.3", to which printC() adds the length and letter.
std::string cFlags(const Spec& spec) {
    std::string s = "%";
    if (spec.minus)
        s += '-';
    if (spec.zero)
        s += '0';
    if (spec.plus)
        s += '+';
    if (spec.space)
        s += ' ';
    if (spec.hash)
        s += '#';
    if (spec.width >= 0)
        s += std::to_string(spec.width);
    if (spec.precision >= 0)
        s += '.' + std::to_string(spec.precision);
    return s;
}

std::u16string Formatter::run() {
    out_.reserve(fmt_.size() + 16 * args_.size());
    std::size_t i = 0;
    while (i < fmt_.size()) {
        char16_t c = fmt_[i];
        if (c != u'%') {
            out_.push_back(c);
            ++i;
            continue;
        }
        // This moves i past at least the '%', which guarantees that the loop ends.
        directive(i);
    }
    return std::move(out_);
}

// Without a digit at i it returns false and leaves i and value untouched, so a caller with an
// uninitialised int must test the result first.
bool Formatter::readNumber(std::size_t& i, int& value) const {
    if (i >= fmt_.size() || fmt_[i] < u'0' || fmt_[i] > u'9')
        return false;
    long v = 0;
    while (i < fmt_.size() && fmt_[i] >= u'0' && fmt_[i] <= u'9') {
        // Stops adding up once past the cap but still steps over the digits, so none of them is
        // mistaken for a conversion. For "99999" v goes 9, 99, 999, 9999 and stays there, and the
        // result is 4096.
        if (v <= kMaxWidth)
            v = v * 10 + (fmt_[i] - u'0');
        ++i;
    }
    value = static_cast<int>(v > kMaxWidth ? kMaxWidth : v);
    return true;
}

// Reads the argument of a '*'. If it is absent or not an integer, present stays false and the
// caller acts as if no number were given; nextArg() has moved on all the same.
int starValue(const FormatArg* a, bool& present) {
    present = false;
    if (!a)
        return 0;
    int64_t v;
    switch (a->kind()) {
        case FormatArg::Kind::Signed:
            v = a->signedValue();
            break;
        case FormatArg::Kind::Unsigned:
            // Clamped before the cast: a value such as 2 to the power 63 would otherwise become
            // negative and be taken as a request to left-justify.
            v = a->unsignedValue() > 1u << 30 ? 1 << 30 : static_cast<int64_t>(a->unsignedValue());
            break;
        default:
            return 0;
    }
    present = true;
    if (v > kMaxWidth)
        return kMaxWidth;
    if (v < -kMaxWidth)
        return -kMaxWidth;
    return static_cast<int>(v);
}

// Parses the directive whose '%' is at i and leaves i just after it. Until the conversion letter
// is known to be valid, only '*' uses up arguments.
void Formatter::directive(std::size_t& i) {
    const std::size_t start = i++;
    if (i >= fmt_.size()) {
        out_.push_back(u'%');
        return;
    }
    if (fmt_[i] == u'%') {
        out_.push_back(u'%');
        ++i;
        return;
    }
    // "n$" argument position.
    std::size_t position = static_cast<std::size_t>(-1);
    {
        // Looks ahead on a copy, since digits here may be a position or a width. "%2$s" gives
        // position 1 and moves i past the '$'; in "%08d" no '$' follows, so i stays put and the
        // flag loop still sees the '0'.
        std::size_t j = i;
        int n = 0;
        if (readNumber(j, n) && j < fmt_.size() && fmt_[j] == u'$' && n > 0) {
            position = static_cast<std::size_t>(n - 1);
            i = j + 1;
        }
    }
    Spec spec;
    for (; i < fmt_.size(); ++i) {
        char16_t f = fmt_[i];
        if (f == u'-')
            spec.minus = true;
        else if (f == u'0')
            spec.zero = true;
        else if (f == u'+')
            spec.plus = true;
        else if (f == u' ')
            spec.space = true;
        else if (f == u'#')
            spec.hash = true;
        else if (f == u'\'')
            continue;  // grouping: not applied
        else
            break;
    }
    if (i < fmt_.size() && fmt_[i] == u'*') {
        ++i;
        bool present;
        int w = starValue(nextArg(), present);
        if (present) {
            if (w < 0) {
                spec.minus = true;
                w = -w;
            }
            spec.width = w;
        }
    } else {
        int w;
        if (readNumber(i, w))
            spec.width = w;
    }
    if (i < fmt_.size() && fmt_[i] == u'.') {
        ++i;
        // A '.' without digits means precision 0, as in C. Only a '*' with a negative or unusable
        // argument puts it back to none.
        spec.precision = 0;
        if (i < fmt_.size() && fmt_[i] == u'*') {
            ++i;
            bool present;
            int p = starValue(nextArg(), present);
            spec.precision = present && p >= 0 ? p : -1;
        } else {
            int p;
            if (readNumber(i, p))
                spec.precision = p;
        }
    }
    for (; i < fmt_.size(); ++i) {
        char16_t l = fmt_[i];
        // The first 'h' gives -1 and a second one turns that into -2. The other letters share the
        // value 2, which cutSigned() and cutUnsigned() treat like 0.
        if (l == u'h')
            spec.length = spec.length == -1 ? -2 : -1;
        else if (l == u'l' || l == u'q' || l == u'j' || l == u'z' || l == u't' || l == u'L')
            spec.length = 2;
        else
            break;
    }
    // The format ended before a conversion letter, so the unfinished directive is printed from its
    // '%': "%-5" comes out as "%-5".
    if (i >= fmt_.size()) {
        out_.append(fmt_.substr(start));
        return;
    }
    const char16_t conv = fmt_[i++];
    // Checked before the value argument is taken, so an unknown letter does not use up one meant
    // for a later directive. convert() sends letters without a case to floatConv(), so a letter
    // added here needs a case there unless it is a floating-point conversion.
    switch (conv) {
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X':
        case u'o':
        case u'D':
        case u'U':
        case u'O':
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G':
        case u'a':
        case u'A':
        case u'c':
        case u'C':
        case u's':
        case u'S':
        case u'@':
        case u'p':
        case u'n':
            break;
        default:
            out_.append(fmt_.substr(start, i - start));  // unknown: copied as it stands
            return;
    }
    const FormatArg* a = position != static_cast<std::size_t>(-1) ? arg(position) : nextArg();
    convert(conv, spec, a);
}

void Formatter::convert(char16_t conv, const Spec& spec, const FormatArg* a) {
    // Tested before the null check, so "%n" prints nothing even when no argument is left.
    // directive() has already counted its argument, which keeps the following directives in step.
    if (conv == u'n')
        return;  // never writes through a pointer
    if (!a) {
        pad(spec, u"(missing)");
        return;
    }
    switch (conv) {
        case u'd':
        case u'i':
        case u'D':
            signedConv(spec, *a);
            break;
        case u'u':
        case u'U':
            unsignedConv('u', spec, *a);
            break;
        case u'o':
        case u'O':
            unsignedConv('o', spec, *a);
            break;
        case u'x':
            unsignedConv('x', spec, *a);
            break;
        case u'X':
            unsignedConv('X', spec, *a);
            break;
        case u'c':
        case u'C':
            charConv(spec, *a);
            break;
        case u's':
        case u'S':
        case u'@':
            textConv(spec, *a);
            break;
        case u'p':
            pointerConv(spec, *a);
            break;
        default:
            floatConv(static_cast<char>(conv), spec, *a);
            break;
    }
}

// Cuts a value to the width named by hh or h, as C's conversion to signed/unsigned char or short does.
int64_t cutSigned(int64_t v, int length) {
    // Only the low 8 bits stay, and the top one of them becomes the sign: 300 gives 44 and 200
    // gives -56.
    if (length == -2)
        return static_cast<int8_t>(v);
    if (length == -1)
        return static_cast<int16_t>(v);
    return v;
}

uint64_t cutUnsigned(uint64_t v, int length) {
    if (length == -2)
        return static_cast<uint8_t>(v);
    if (length == -1)
        return static_cast<uint16_t>(v);
    return v;
}

// Removes the sign bits that widening to 64 bits added: int32 -1 is stored as 64 one bits and
// comes back as ffffffff. The case of 64 is separate because shifting a 64-bit value by 64 is
// undefined.
uint64_t maskToBits(uint64_t v, int bits) {
    return bits >= 64 ? v : v & ((uint64_t{1} << bits) - 1);
}

void Formatter::signedConv(const Spec& spec, const FormatArg& a) {
    int64_t v;
    switch (a.kind()) {
        case FormatArg::Kind::Signed:
            v = a.signedValue();
            break;
        case FormatArg::Kind::Unsigned: {
            // Same bits read as signed at the argument's width, as C does.
            uint64_t u = a.unsignedValue();
            int bits = a.bits();
            // Copies the top bit of a narrower value upwards. For uint32 4294967295 bit 31 is set,
            // so bits 32 to 63 are filled and the result is -1. The test for 64 also keeps the
            // shift below defined.
            if (bits < 64 && (u >> (bits - 1)) & 1)
                u |= ~uint64_t{0} << bits;
            v = static_cast<int64_t>(u);
            break;
        }
        case FormatArg::Kind::Char:
            // A character is stored zero-extended, so its code prints as a non-negative number:
            // 'A' gives 65, and a char holding byte E9 gives 233 even where char is signed.
            v = static_cast<int64_t>(a.unsignedValue());
            break;
        case FormatArg::Kind::Floating:
            v = saturatingInt64(a.doubleValue());
            break;
        case FormatArg::Kind::Pointer:
            v = static_cast<int64_t>(reinterpret_cast<uintptr_t>(a.pointer()));
            break;
        default:
            pad(spec, u"(invalid)");
            return;
    }
    // The value is always passed as long long, so "lld" fits every kind. The effect of hh and h
    // comes from cutting the value first, not from a C length modifier.
    printC(spec, "lld", static_cast<long long>(cutSigned(v, spec.length)));
}

void Formatter::unsignedConv(char conv, const Spec& spec, const FormatArg& a) {
    uint64_t v;
    switch (a.kind()) {
        case FormatArg::Kind::Signed:
            v = maskToBits(static_cast<uint64_t>(a.signedValue()), a.bits());
            break;
        case FormatArg::Kind::Unsigned:
            v = a.unsignedValue();
            break;
        case FormatArg::Kind::Char:
            v = a.unsignedValue();
            break;
        case FormatArg::Kind::Floating:
            // Goes through the signed type, so -1.0 with "%x" gives the bits of -1 and prints 16
            // f's.
            v = static_cast<uint64_t>(saturatingInt64(a.doubleValue()));
            break;
        case FormatArg::Kind::Pointer:
            v = reinterpret_cast<uintptr_t>(a.pointer());
            break;
        default:
            pad(spec, u"(invalid)");
            return;
    }
    const char* lc = conv == 'u' ? "llu" : conv == 'o' ? "llo" : conv == 'x' ? "llx" : "llX";
    printC(spec, lc, static_cast<unsigned long long>(cutUnsigned(v, spec.length)));
}

// Accepts numbers and characters. A Date also keeps its time in doubleValue(), but its separate
// kind makes it print "(invalid)" here.
void Formatter::floatConv(char conv, const Spec& spec, const FormatArg& a) {
    double v;
    switch (a.kind()) {
        case FormatArg::Kind::Floating:
            v = a.doubleValue();
            break;
        case FormatArg::Kind::Signed:
            v = static_cast<double>(a.signedValue());
            break;
        case FormatArg::Kind::Unsigned:
        case FormatArg::Kind::Char:
            v = static_cast<double>(a.unsignedValue());
            break;
        default:
            pad(spec, u"(invalid)");
            return;
    }
    if (std::isnan(v))
        v = std::fabs(v);  // the sign of a NaN means nothing: never print "-nan"
    // Never snprintf: it writes the process locale's decimal point.
    FloatDirective directive;
    // Width and flags travel with the directive, and the result is appended without pad(), so
    // padding is the work of formatDoubleC().
    directive.conversion = conv;
    directive.precision = spec.precision;
    directive.width = spec.width;
    directive.minus = spec.minus;
    directive.zero = spec.zero;
    directive.plus = spec.plus;
    directive.space = spec.space;
    directive.hash = spec.hash;
    out_.append(localized(formatDoubleC(v, directive)));
}

// Appends one code point as one or two units. For U+1F600, subtracting 10000 leaves F600; its
// upper bits give D83D and its low ten bits DE00. Values beyond 10FFFF become U+FFFD.
void appendCodePoint(std::u16string& s, uint64_t cp) {
    if (cp <= 0xFFFF) {
        s.push_back(static_cast<char16_t>(cp));
    } else if (cp <= 0x10FFFF) {
        cp -= 0x10000;
        s.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        s.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        s.push_back(u'\uFFFD');
    }
}

void Formatter::charConv(const Spec& spec, const FormatArg& a) {
    uint64_t cp;
    switch (a.kind()) {
        case FormatArg::Kind::Char:
            cp = a.unsignedValue();
            break;
        case FormatArg::Kind::Signed:
            // A negative code wraps to a huge unsigned value, which appendCodePoint() turns into
            // U+FFFD.
            cp = static_cast<uint64_t>(a.signedValue());
            break;
        case FormatArg::Kind::Unsigned:
            cp = a.unsignedValue();
            break;
        default:
            pad(spec, u"(invalid)");
            return;
    }
    std::u16string s;
    appendCodePoint(s, cp);
    pad(spec, s);
}

// Finds the argument's text, cuts it to the precision, then pads it. UTF-16 arguments are viewed
// in place; other kinds build their text in owned, which must stay alive as long as the view.
void Formatter::textConv(const Spec& spec, const FormatArg& a) {
    std::u16string owned;
    std::u16string_view text;
    switch (a.kind()) {
        case FormatArg::Kind::Text16:
            text = a.text16();
            break;
        case FormatArg::Kind::Text8:
            owned = u16(a.text8());
            break;
        case FormatArg::Kind::Null:
            owned = u"(null)";
            break;
        case FormatArg::Kind::Object:
            owned = a.object()->description();
            break;
        case FormatArg::Kind::Signed:
            owned = u16(std::to_string(a.signedValue()));
            break;
        case FormatArg::Kind::Unsigned:
            owned = u16(std::to_string(a.unsignedValue()));
            break;
        case FormatArg::Kind::Floating: {
            double d = a.doubleValue();
            if (std::isnan(d)) {
                owned = u"nan";
            } else {
                owned = localized(formatDoubleC(d, 'g', 16));
            }
            break;
        }
        case FormatArg::Kind::Char:
            appendCodePoint(owned, a.unsignedValue());
            break;
        case FormatArg::Kind::Pointer: {
            char buf[32];
            std::snprintf(buf, sizeof buf, "0x%llx",
                          static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(a.pointer())));
            owned = u16(buf);
            break;
        }
        case FormatArg::Kind::Date:
            owned = Date(a.doubleValue()).description();
            break;
    }
    // The view is taken only after owned has its final content, since a later assignment could
    // leave it dangling. The test is on the kind because an empty UTF-16 argument is valid text.
    if (a.kind() != FormatArg::Kind::Text16)
        text = owned;
    if (spec.precision >= 0 && text.size() > static_cast<std::size_t>(spec.precision)) {
        // With precision 2, "a" followed by U+1F600 has three units; the second is a high
        // surrogate, so cut drops to 1 and only "a" is printed.
        std::size_t cut = static_cast<std::size_t>(spec.precision);
        // Never leave half of a surrogate pair.
        if (cut > 0 && text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF)
            --cut;
        text = text.substr(0, cut);
    }
    Spec padding = spec;
    padding.zero = false;
    pad(padding, text);
}

// Prints an address as hex. An object gives its own address, a text the address of its first
// character, and an integer is taken as the address itself.
void Formatter::pointerConv(const Spec& spec, const FormatArg& a) {
    uintptr_t p;
    switch (a.kind()) {
        case FormatArg::Kind::Pointer:
            p = reinterpret_cast<uintptr_t>(a.pointer());
            break;
        case FormatArg::Kind::Null:
            p = 0;
            break;
        case FormatArg::Kind::Object:
            p = reinterpret_cast<uintptr_t>(a.object());
            break;
        case FormatArg::Kind::Text16:
            p = reinterpret_cast<uintptr_t>(a.text16().data());
            break;
        case FormatArg::Kind::Text8:
            p = reinterpret_cast<uintptr_t>(a.text8().data());
            break;
        case FormatArg::Kind::Signed:
            p = static_cast<uintptr_t>(a.signedValue());
            break;
        case FormatArg::Kind::Unsigned:
            p = static_cast<uintptr_t>(a.unsignedValue());
            break;
        default:
            pad(spec, u"(invalid)");
            return;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(p));
    Spec padding = spec;
    padding.zero = false;
    pad(padding, u16(buf));
}

// Width is a minimum, so longer text is appended whole; "abc" at width 6 gets three spaces. The
// sizes are compared before subtracting because the unsigned difference would wrap. The '0' flag
// is not looked at, so "(invalid)" is filled with spaces even under "%012d".
void Formatter::pad(const Spec& spec, std::u16string_view text) {
    std::size_t width = spec.width > 0 ? static_cast<std::size_t>(spec.width) : 0;
    std::size_t fill = width > text.size() ? width - text.size() : 0;
    if (!spec.minus)
        out_.append(fill, u' ');
    out_.append(text);
    if (spec.minus)
        out_.append(fill, u' ');
}

// The type of value must match lengthAndConv, since snprintf reads it by the directive alone; the
// callers cast to long long or unsigned long long for this.
void Formatter::printC(const Spec& spec, const char* lengthAndConv, auto value) {
    std::string directive = cFlags(spec) + lengthAndConv;
    char small[128];
    int n = std::snprintf(small, sizeof small, directive.c_str(), value);
    if (n < 0) {
        pad(spec, u"(invalid)");
        return;
    }
    std::string text;
    // snprintf returns the full length without the terminator even when it had to cut, so 128
    // characters already do not fit. The second call then gets n + 1 bytes, and the last resize
    // drops the terminator.
    if (static_cast<std::size_t>(n) < sizeof small) {
        text.assign(small, static_cast<std::size_t>(n));
    } else {
        text.resize(static_cast<std::size_t>(n) + 1);
        std::snprintf(text.data(), text.size(), directive.c_str(), value);
        text.resize(static_cast<std::size_t>(n));
    }
    out_.append(text.begin(), text.end());  // an integer's digits: ASCII in every locale
}

// Swaps the decimal point for the separator, so "1.50" with "," becomes "1,50". The separator is a
// string and may be longer than one unit.
std::u16string Formatter::localized(std::string text) const {
    std::u16string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '.' && !separator_.empty()) {
            out.append(separator_);
        } else {
            out.push_back(static_cast<unsigned char>(c));
        }
    }
    return out;
}

// Returns empty both for '.' and when no symbols can be had, and localized() then keeps the point.
std::u16string decimalSeparatorOf(const char* localeId) {
    if (!localeId || !*localeId)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale(localeId);
    if (locale.isBogus())
        return {};
    icu::DecimalFormatSymbols symbols(locale, status);
    // ICU warnings, such as falling back to root data, do not count as failures, so an unknown
    // locale id still gets symbols.
    if (U_FAILURE(status))
        return {};
    const icu::UnicodeString& sep = symbols.getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol);
    // Copied with its explicit length because sep refers into symbols, which is destroyed on
    // return, and its buffer need not end in a null.
    std::u16string out(sep.getBuffer(), static_cast<std::size_t>(sep.length()));
    return out == u"." ? std::u16string() : out;
}

}  // namespace

std::u16string formatArgs(std::u16string_view fmt, std::span<const FormatArg> args) {
    return Formatter(fmt, args, {}).run();
}

std::u16string formatArgs(std::u16string_view fmt, std::initializer_list<FormatArg> args) {
    // The span points into the list's backing array, which lives until the call is over; the
    // returned text is independent of it.
    return formatArgs(fmt, std::span<const FormatArg>(args.begin(), args.size()));
}

std::u16string formatArgsLocalized(const char* localeId, std::u16string_view fmt, std::span<const FormatArg> args) {
    // The separator is looked up through ICU on each call and is not cached.
    return Formatter(fmt, args, decimalSeparatorOf(localeId)).run();
}

std::u16string formatArgsLocalized(const char* localeId, std::u16string_view fmt,
                                   std::initializer_list<FormatArg> args) {
    return formatArgsLocalized(localeId, fmt, std::span<const FormatArg>(args.begin(), args.size()));
}

}  // namespace platform
