// What network the device is on: none, Wi-Fi or mobile. Injectable, so screens are tested in each state.
#pragma once

namespace ui {

enum class NetworkKind { none, wifi, mobile };

class NetworkStatus {
  public:
    virtual ~NetworkStatus() = default;
    virtual NetworkKind kind() const = 0;
    // Signal strength of a mobile network; 0 when not connected (desktop stand-in).
    virtual int signalStrength() const { return 0; }
};

// A status that answers what it was set to (tests, and desktops without a better probe).
class FixedNetworkStatus : public NetworkStatus {
  public:
    explicit FixedNetworkStatus(NetworkKind kind = NetworkKind::wifi) : kind_(kind) {}
    NetworkKind kind() const override { return kind_; }
    void setKind(NetworkKind kind) { kind_ = kind; }

  private:
    NetworkKind kind_;
};

}  // namespace ui
