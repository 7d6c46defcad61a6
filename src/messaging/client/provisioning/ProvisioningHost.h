// ProvisioningHost: what the provisioning objects need of the layers that sit on the messaging client (the device
// client and the messaging front end), which this library cannot call itself. The device client implements it
// and hands it to StartProvisioning (Provisioning.h); tests replace it. Every operation has a default that does
// nothing or answers "none", so a host overrides only what it has.
//
// Threads: called from the threads that run provisioning (the client queue's, the server queue's and the
// caller of a component request); an implementation must allow calls from any of them.
#pragma once

#include <string>
#include <vector>

#include "messaging/common/CqdString.h"
#include "messaging/common/MessagingTypes.h"

class EDSRecord;
namespace qd {
class CqdConnection;
}

// Application-log events of the hybrid-application area.
inline constexpr UI32 kAmpEventUpdateFailed = 0x103;
inline constexpr UI32 kAmpEventInstalled = 0x106;
inline constexpr UI32 kAmpLogArea = 0xC0000;
// The client error of an unknown provisioning command.
inline constexpr UI32 kAmpErrUnknownCommand = 20005;
// The mail datastore and the record version of injected inbox items.
inline constexpr I32 kAmpMailDatastore = 4;
inline constexpr I32 kAmpInjectedRecordVersion = 10005;
// Change events: kind 1 is a module with sub-kinds installed, changed and removed.
inline constexpr UI32 kChangeModule = 1;
inline constexpr UI32 kModuleInstalled = 1;
inline constexpr UI32 kModuleChanged = 2;
inline constexpr UI32 kModuleRemoved = 3;
// Mail-store change kinds (of the device client's change events too): a row added, changed or deleted, and many
// rows at once (row 0).
inline constexpr UI32 kPimChangeAdded = 1;
inline constexpr UI32 kPimChangeChanged = 2;
inline constexpr UI32 kPimChangeDeleted = 3;
inline constexpr UI32 kPimChangeMany = 4;
// The change kind reported to the server for a deleted inbox row.
inline constexpr I32 kRecordDeleted = 3;

class ProvisioningHost {
  public:
    virtual ~ProvisioningHost() = default;

    // The device client's messaging connection (not owned); null when there is none.
    virtual qd::CqdConnection* clientConnection() { return nullptr; }
    // The application log of the device client.
    virtual void logClientEvent(UI32 /*eventCode*/, UI32 /*area*/, UI32 /*retrySeconds*/) {}
    virtual void logClientError(UI32 /*code*/, const char* /*text*/) {}
    // Adds the record to the mail datastore as a new inbox item (record version kAmpInjectedRecordVersion):
    // 0 with the new row id in *rowId, or the datastore's failure.
    virtual I32 injectInboxRecord(EDSRecord& /*record*/, I32* /*rowId*/) { return -1; }
    // Tells the server's synchronisation engine of a changed inbox row; false without a synchronisation agent.
    virtual bool notifyServerOfRecord(I32 /*datastore*/, I32 /*rowId*/, I32 /*changeKind*/) { return false; }
    // The device client's change-event hook and its mail-store change report.
    virtual void changeEvent(UI32 /*kind*/, UI32 /*subKind*/, I32 /*moduleId*/, I32 /*moduleVersion*/, I32 /*row*/) {}
    virtual void pimChange(I32 /*datastore*/, I32 /*row*/, UI32 /*kind*/) {}
    // The device client's initialise hook, given the packaged application's path; false without a hook.
    virtual bool clientInitHook(const char* /*path*/) { return false; }
    // The front end's token-error callback.
    virtual void tokenError(I32 /*code*/, const qd::CqdString& /*message*/) {}
    // The object layer's application log (text, code, type).
    virtual void appLogMessage(const char* /*text*/, I32 /*code*/, I32 /*type*/) {}
    // The application id the front end registered with; the default is the process-wide device-id suffix.
    virtual std::string applicationId();
    // Paths of the trace files queued for upload, oldest first.
    virtual std::vector<std::string> queuedTraceFiles() { return {}; }

    // The device id text of the client connection; empty without one.
    std::string deviceId();
    // The user name of the client connection; empty without one.
    std::string userName();
};
