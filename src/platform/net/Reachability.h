#pragma once
// Cheap reachability checks for callers that decide whether to try the network at all. Any thread may call.

#include <cstdint>
#include <string>

namespace platform {

// True when an interface other than loopback is up and has an address.
bool hasNetworkInterface();

// True when a TCP connection to host:port can be made within timeoutSeconds; the connection is closed at once.
bool canConnect(const std::string& host, uint16_t port, int timeoutSeconds);

}  // namespace platform
