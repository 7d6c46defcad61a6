/*
 * Answers from the local interface list, or by making a real connection through TcpSocket.
 */
#include "platform/net/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>

#include "platform/net/TcpSocket.h"

namespace platform {

bool hasNetworkInterface() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    bool found = false;
    // The list can hold an entry without an address, hence the null test.
    for (ifaddrs* i = list; i != nullptr && !found; i = i->ifa_next)
        found = i->ifa_addr != nullptr && (i->ifa_flags & IFF_UP) != 0 && (i->ifa_flags & IFF_LOOPBACK) == 0;
    ::freeifaddrs(list);
    return found;
}

bool canConnect(const std::string& host, uint16_t port, int timeoutSeconds) {
    // The socket's destructor closes the connection on return.
    TcpSocket socket;
    socket.setTimeout(timeoutSeconds);
    return socket.connect(host, port);
}

}  // namespace platform
