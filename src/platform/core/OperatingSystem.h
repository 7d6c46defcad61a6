// The name and version of the operating system the process runs on, as the device reports them ("Linux",
// "6.1.0-18-amd64"). Threads: any thread.
#pragma once

#include <string>

namespace platform {

std::u16string operatingSystemName();
std::u16string operatingSystemVersion();

}  // namespace platform
