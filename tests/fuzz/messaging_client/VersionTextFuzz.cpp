// The server's version text (lines of key=value) and the dotted-version comparison.
#include <cstddef>
#include <cstdint>
#include <string>

#include "messaging/client/ServerVersionInfo.h"

// Parses the whole input into the shared version object, then compares its first line with a fixed
// version in both argument orders.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    qd::ServerVersionInfo::GetInstance().ParseVersionInfo(text);
    // Without a newline, find returns npos and substr keeps the whole text.
    const std::string first = text.substr(0, text.find('\n'));
    (void)qd::ServerVersionInfo::IsVersionAtLeast(first.c_str(), "2.2.0.0");
    (void)qd::ServerVersionInfo::IsVersionAtLeast("2.2.0.0", first.c_str());
    return 0;
}
