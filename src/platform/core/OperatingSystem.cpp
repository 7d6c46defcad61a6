/*
 * Asks uname() afresh on each call and widens the chosen field to UTF-16, giving "unknown" when
 * the call fails.
 */
#include "platform/core/OperatingSystem.h"

#include <sys/utsname.h>

namespace platform {

namespace {

std::u16string ascii(const char* text) {
    std::u16string out;
    // The unsigned step keeps bytes above 0x7F from sign-extending into 0xFFxx units.
    for (const char* p = text; *p != '\0'; ++p)
        out += static_cast<char16_t>(static_cast<unsigned char>(*p));
    return out;
}

}  // namespace

std::u16string operatingSystemName() {
    utsname names{};
    return uname(&names) == 0 ? ascii(names.sysname) : std::u16string(u"unknown");
}

std::u16string operatingSystemVersion() {
    utsname names{};
    return uname(&names) == 0 ? ascii(names.release) : std::u16string(u"unknown");
}

}  // namespace platform
