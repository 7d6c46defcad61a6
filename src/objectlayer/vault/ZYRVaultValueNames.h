// Internal to the vault library: the names under which the login credentials and certificates keep their parts.
#pragma once

#include <string>
#include <string_view>

namespace objectlayer::vault_names {

// "<name>.<part>".
inline std::u16string valueName(std::u16string_view name, std::u16string_view part) {
    std::u16string out(name);
    out += u'.';
    out += part;
    return out;
}

}  // namespace objectlayer::vault_names
