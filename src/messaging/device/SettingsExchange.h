// The settings exchange: keeps the configuration properties (CClientConfig) in step with the messaging server.
//
// CQdSettingsExchange is the device's request object: "GetDeviceSettings" asks for the settings changed on the
// server since the client timestamp (property 11003), "SetServerPropGroup" sends the properties changed on the
// device. Both go to kSettingsExchangeServerObject as queued calls (command 135, 900 s client time-out); their
// outcome is the calling thread's last error, and nothing is retried.
//
// CQdcaSettingsExchange is the object the server calls, registered as "SettingsExchange": "PropChange" (a
// change set stamped "ModTime") and "SettingsComplete". A change set older than the client timestamp is ignored;
// an applied one is announced as property 20000, followed by the device's own modified properties, and, when it
// changed a stored value, an engine restart. A change set may not lower SecurityManagerLevel (1400) to 0 unless
// the local setting SettingsExchangeAllowsSecurityDowngrade() allows it: without it the row is refused and the
// stored level and the credentials' protection stay as they are.
//
// Threads: the requests run on the thread that starts the device client, Run on a worker thread of the server
// queue; neither takes a lock (the property store serialises its own accesses). Log lines never show the value of
// a secret property.
#pragma once

#include <functional>
#include <mutex>

#include "messaging/client/CqdObject.h"
#include "messaging/client/CqdcaObject.h"
#include "messaging/common/CqdDateTime.h"
#include "messaging/common/CqdRecordset.h"
#include "messaging/common/CqdString.h"

class CClientApp;

inline constexpr const TCHAR* kSettingsExchangeObjectName = "SettingsExchange";
inline constexpr const TCHAR* kSettingsExchangeServerObject = "quelm:SettingsExchange.dll:SettingsExchange";
// Client time-out of both requests, in seconds.
inline constexpr unsigned short kSettingsExchangeTimeout = 900;

// Property ids the exchange treats specially.
enum SettingsExchangePropertyId : int {
    kPropInboxEnabled = 300,
    kPropInboxPastDays = 302,
    kPropSentEnabled = 700,
    kPropSentPastDays = 702,
    kPropSecurityManagerLevel = 1400,
    kPropApnsEnabled = 2600,
    kPropLastFilterTime = 11006,
};

// The local setting that lets a server change set lower SecurityManagerLevel to 0. Off unless the environment
// variable KOLVAET_ALLOW_SERVER_SECURITY_DOWNGRADE is "1" (read on first use) or the setter turns it on.
bool SettingsExchangeAllowsSecurityDowngrade();
void SetSettingsExchangeAllowsSecurityDowngrade(bool allow);

// Run when a change set turns push notifications on (APNSEnabled true); the front end installs it. Empty removes.
using PushSetupReceiver = std::function<void()>;
void SetPushSetupReceiver(PushSetupReceiver receiver);

class CQdSettingsExchange final : public qd::CqdObject {
  public:
    // Bound to `connection` (not owned); `app` (not owned) receives the status events and the restart request.
    CQdSettingsExchange(qd::CqdConnection* connection, CClientApp* app);
    ~CQdSettingsExchange() override;

    // Sends "GetDeviceSettings" with the client timestamp. The flag (client version changed) does not change the
    // request.
    void RequestServerSettings(bool newClientVersion);
    // Sends the modified properties in one "SetServerPropGroup" and clears their list whatever the outcome. False,
    // with the list untouched, while there is no client timestamp (the device never had settings from the server);
    // otherwise true when at least one property was sent.
    bool SendClientSettings();
    void GetDeviceSettings(const qd::CqdString& deviceName, const CqdDateTime* timestamp,
                           qd::CqdRequestOptions* options);
    void SetServerPropGroup(const qd::CqdString& deviceName, qd::CqdRecordset* changeSet, const CqdDateTime* timestamp,
                            qd::CqdRequestOptions* options);
    // Property 11003 as a date-time; 1 January 2001 00:00:00 when it is empty or unreadable.
    CqdDateTime GetClientTimestamp();

  private:
    CClientApp* app_;
    // One request at a time: a request is built in the object's own parameter list, and the engine's start and the
    // server's "PropChange" both send the client's settings, from different threads.
    std::recursive_mutex requestMutex_;
};

class CQdcaSettingsExchange final : public qd::CqdcaObject {
  public:
    // `requester` and `app` are not owned and must outlive the object.
    CQdcaSettingsExchange(const TCHAR* name, CQdSettingsExchange* requester, CClientApp* app);

    // "PropChange" and "SettingsComplete" (names compared without regard to case); other methods are ignored.
    void Run(const TCHAR* method, qd::CqdParamList& params) override;

  private:
    void OnPropChange(qd::CqdParamList& params);
    void OnSettingsComplete(qd::CqdParamList& params);

    CQdSettingsExchange* requester_;
    CClientApp* app_;
};
