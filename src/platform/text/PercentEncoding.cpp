/*
 * Encodes text byte by byte: the chosen set decides whether a byte is copied or written as "%" and
 * two hex digits. UTF-16 input is converted to UTF-8 first, so "é" becomes "%C3%A9".
 */
#include "platform/text/PercentEncoding.h"

#include "platform/text/Utf.h"

namespace platform {

namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// "%" stays, so "%20" passes unchanged here, while formValue turns it into "%2520".
bool staysInUrl(unsigned char c) {
    if (isUnreserved(c))
        return true;
    for (const char d : std::string_view(":/?#[]@!$&'()*+,;=%"))
        if (c == static_cast<unsigned char>(d))
            return true;
    return false;
}

}  // namespace

std::string percentEncode(std::string_view utf8, PercentSet set) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size());
    for (const char ch : utf8) {
        // A negative char would give a negative index into kHex below.
        const auto c = static_cast<unsigned char>(ch);
        if (set == PercentSet::formValue ? isUnreserved(c) : staysInUrl(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string percentEncode(std::u16string_view text, PercentSet set) {
    return percentEncode(u8(text), set);
}

}  // namespace platform
