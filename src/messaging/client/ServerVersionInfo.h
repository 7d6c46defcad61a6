// qd::ServerVersionInfo: what the device knows of the server's version (version text, protocol version, whether
// the server offers the "jqd" channel, when this was fetched). One process-wide instance, fetched with a
// "tm://getversion" query on a connection of its own and persisted in properties 10301 and 10302.
//
// Threads: every operation on the fields holds the process-wide recursive version lock (the channel flag is also
// atomic, for the capability check's lock-free fast path); a refresh holds it for the whole exchange. Reset clears
// the fields in place, so an instance handed out earlier stays valid.
#pragma once

#include <atomic>
#include <ctime>
#include <mutex>
#include <string>

#include "messaging/client/Connection.h"

namespace qd {

class ServerVersionInfo {
  public:
    static ServerVersionInfo& GetInstance();
    // Clears the persisted form and starts over with the initial values.
    static void Reset();

    int GetRefreshPeriod() const;
    // Seconds since the epoch of the last fetch; 0 when never fetched.
    std::time_t GetLastRefreshTime() const;
    int GetQdProtocolVersion() const;
    // The version text, loaded from the persisted form when empty.
    void GetServerVersion(std::string& out);
    // Fetches, parses and persists the version with a connection made from `source`'s settings. Outcome in the
    // last error (a connect failure stays set; other failures are cleared).
    void RefreshVersionInfo(CqdConnection& source);
    bool IsServerCapableOf(const TCHAR* name);
    // Four dot-separated numbers compared from the left; a missing or non-numeric part counts as 0.
    static bool IsVersionAtLeast(const TCHAR* version, const TCHAR* minimum);

    void LoadVersionInfo();
    void ParseVersionInfo(const std::string& text);
    void PersistVersionInfo(const std::string& text, std::time_t when);
    void ClearVersionInfo();

    // The query's target; %d is the port.
    static constexpr const char* kQueryFormat = "tm://getversion?getversion=y&port=%d";

  private:
    ServerVersionInfo() = default;
    void resetFields();

    mutable std::recursive_mutex lock_;
    std::string version_;
    int protocolVersion_ = kInitialProtocolVersion;
    std::time_t lastRefresh_ = 0;
    int refreshPeriod_ = kDefaultRefreshPeriod;
    // Atomic as well: IsServerCapableOf reads it without the lock so that a caller is not held up behind a
    // refresh's whole exchange once the server is known to offer the channel.
    std::atomic<bool> jqdCapable_{false};

    static constexpr int kInitialProtocolVersion = 11;
    static constexpr int kDefaultRefreshPeriod = 86400;  // a day
};

}  // namespace qd
