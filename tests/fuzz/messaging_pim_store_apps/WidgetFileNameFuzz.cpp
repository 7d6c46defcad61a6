// Checks the file-name guard of application files against arbitrary names: every name it lets through, written
// below an application's folder ("/" and "\" both taken as separators), stays inside that folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "messaging/pim/store/apps/WidgetFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0;
    std::string name(reinterpret_cast<const char*>(data), size);
    name = name.substr(0, name.find('\0'));  // the store's names are NUL-terminated texts
    if (!IsSafeWidgetFileName(name.c_str()))
        return 0;
    std::string portable = name;
    for (char& c : portable)
        if (c == '\\')
            c = '/';
    const std::filesystem::path folder = "/app/folder";
    const std::string resolved = (folder / portable).lexically_normal().string();
    const std::string inside = folder.string() + "/";
    if (resolved != folder.string() && resolved.compare(0, inside.size(), inside) != 0)
        std::abort();
    return 0;
}
