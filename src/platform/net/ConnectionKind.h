// What kind of network route the machine has, from the kernel's view of its interfaces (/sys/class/net): none,
// Wi-Fi (an interface that is up and has a "wireless" folder), or mobile (an up interface of device type "wwan").
// Any other interface that is up (a wired one) counts as Wi-Fi: a route exists, and the screens only tell Wi-Fi
// and mobile apart. Any thread.
#pragma once

#include <filesystem>

namespace platform {

enum class ConnectionKind { none = 0, wifi = 1, mobile = 2 };

// `sysClassNet` is the folder of the interfaces (tests give a tree of their own).
ConnectionKind currentConnectionKind(const std::filesystem::path& sysClassNet = "/sys/class/net");

}  // namespace platform
