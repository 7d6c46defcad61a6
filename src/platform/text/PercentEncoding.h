// Percent-encoding (RFC 3986) of UTF-8 text, with the two character sets the application's web requests need.
//
//  - PercentSet::formValue: only the unreserved characters (letters, digits, "-", ".", "_", "~") stay; everything
//    else, "&", "=", "+", "%" and spaces included, is encoded. For every value put into a form body or a query, so
//    that no value can end its field or add one.
//  - PercentSet::urlText: the characters a URL may hold as they are (unreserved, the reserved delimiters and "%")
//    stay; spaces, quotes, non-ASCII characters and the like are encoded. For whole URL texts whose parts are
//    already encoded.
#pragma once

#include <string>
#include <string_view>

namespace platform {

enum class PercentSet { formValue, urlText };

// Encodes the UTF-8 bytes of `text`; upper-case hexadecimal digits.
std::string percentEncode(std::string_view utf8, PercentSet set);
std::string percentEncode(std::u16string_view text, PercentSet set);

}  // namespace platform
