/*
 * Finds a request's header by a linear scan and returns a copy, so an absent header and an empty
 * one look alike.
 */
#include "platform/ui/WebView.h"

#include <cctype>

namespace ui {

std::string WebRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (key.size() != name.size())
            continue;
        bool same = true;
        // The casts matter: tolower is undefined for negative char values.
        for (size_t i = 0; i < key.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(key[i])) == std::tolower(static_cast<unsigned char>(name[i]));
        if (same)
            return value;
    }
    return {};
}

}  // namespace ui
