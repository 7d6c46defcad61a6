/*
 * Decodes in one left-to-right pass that alternates between copying a stretch of plain characters
 * and handling the one character that stopped it. That character is either a backslash, whose
 * escape is decoded, or a refused control character, which ends the pass with an exception. The
 * output is appended to, so a caller that reuses a buffer has to clear it first.
 */
#include "objectlayer/json/ZYRJsonStringDecoding.h"

#include "objectlayer/json/ZYRJsonException.h"

namespace objectlayer::json_decoding {

int32_t hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    std::u16string message = u"invalid hexadecimal digit: ";
    message += c;
    throw ZYRJsonException(0, std::move(message));
}

void decodeStringInto(std::u16string_view raw, std::u16string& out, bool rejectC1) {
    const std::size_t n = raw.size();
    std::size_t i = 0;
    while (i < n) {
        // Copy the run of plain characters in one go.
        std::size_t run = i;
        while (run < n && raw[run] != u'\\' && !isStringControl(raw[run], rejectC1))
            ++run;
        out.append(raw.data() + i, run - i);
        i = run;
        if (i == n)
            break;
        if (raw[i] != u'\\')
            throw ZYRJsonException(0, u"invalid string character");
        if (i + 1 == n) {
            out += u'\\';  // nothing follows it: not an escape
            break;
        }
        switch (raw[i + 1]) {
            case u'"':
            case u'\\':
            case u'/':
                out += raw[i + 1];
                break;
            case u'b':
                out += u'\b';
                break;
            case u'f':
                out += u'\f';
                break;
            case u'n':
                out += u'\n';
                break;
            case u'r':
                out += u'\r';
                break;
            case u't':
                out += u'\t';
                break;
            case u'u':
                if (i + 5 >= n)
                    throw ZYRJsonException(0, u"invalid unicode escape sequence");
                out += static_cast<char16_t>((hexDigit(raw[i + 2]) << 12) | (hexDigit(raw[i + 3]) << 8) |
                                             (hexDigit(raw[i + 4]) << 4) | hexDigit(raw[i + 5]));
                // Skips the four digits; the common step of 2 below covers the backslash and the
                // u.
                i += 4;
                break;
            default:
                throw ZYRJsonException(0, u"invalid string escape character");
        }
        i += 2;
    }
}

}  // namespace objectlayer::json_decoding
