// Locale identifiers for message formatting. The platform text library has no list of available locales yet; this
// adapter reads ICU's and is meant to move into platform/text.
//
// Threads: any thread.
#pragma once

#include <string>
#include <string_view>

namespace objectlayer::detail {

// Whether ICU lists the identifier ("es_ES", "en") among its available locales; "-" separators count as "_".
bool isAvailableLocaleIdentifier(std::u16string_view localeId);
// The identifier of the process's current locale ("en_US", "" for the root locale).
std::string currentLocaleIdentifier();

}  // namespace objectlayer::detail
