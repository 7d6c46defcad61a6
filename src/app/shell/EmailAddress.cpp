/*
 * Decides whether a text has the form of an e-mail address by splitting it at the first "@" and
 * checking each half against its own ASCII character set. Nothing is trimmed, so a surrounding
 * space is refused.
 */
#include "app/shell/EmailAddress.h"

#include <algorithm>

namespace app {

namespace {

bool isAsciiLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isAsciiAlnum(char16_t c) {
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9');
}

bool isLocalChar(char16_t c) {
    return isAsciiAlnum(c) || c == u'.' || c == u'_' || c == u'%' || c == u'+' || c == u'-';
}

bool isDomainChar(char16_t c) {
    return isAsciiAlnum(c) || c == u'.' || c == u'-';
}

}  // namespace

bool validEmail(std::u16string_view text) {
    const auto at = text.find(u'@');
    if (at == std::u16string_view::npos || at == 0)
        return false;
    const auto local = text.substr(0, at);
    const auto domain = text.substr(at + 1);
    if (!std::all_of(local.begin(), local.end(), isLocalChar))
        return false;
    if (!std::all_of(domain.begin(), domain.end(), isDomainChar))
        return false;  // also refuses a second "@"
    // An empty domain passes the all_of above and is refused here, as it has no dot.
    const auto dot = domain.rfind(u'.');
    if (dot == std::u16string_view::npos || dot == 0)
        return false;
    const auto ending = domain.substr(dot + 1);
    return ending.size() >= 2 && std::all_of(ending.begin(), ending.end(), isAsciiLetter);
}

}  // namespace app
