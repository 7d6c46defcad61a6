// The network status of this machine for the screens: the connection kind of its interfaces (platform/net), asked
// anew at every call. The signal strength stays the desktop stand-in (0).
#pragma once

#include "platform/net/ConnectionKind.h"
#include "platform/ui/NetworkStatus.h"

namespace app {

class SystemNetworkStatus : public ui::NetworkStatus {
  public:
    ui::NetworkKind kind() const override {
        switch (platform::currentConnectionKind()) {
            case platform::ConnectionKind::wifi:
                return ui::NetworkKind::wifi;
            case platform::ConnectionKind::mobile:
                return ui::NetworkKind::mobile;
            case platform::ConnectionKind::none:
                break;
        }
        return ui::NetworkKind::none;
    }
};

}  // namespace app
