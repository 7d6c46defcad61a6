// DeviceProvisioningHost: what hybrid-application provisioning needs of the device client, answered by the device
// client application: its connection and application log, the sync agent's mail datastore and soft-delete
// report, the change-event hooks, the client-initialise hook, the trace files queued for upload, and, through
// the front end's receivers (FrontEndCallbacks.h), token errors, application-log entries and the application id.
//
// Threads: any (see ProvisioningHost.h); the host keeps no state of its own beyond the application it serves.
#pragma once

#include <string>
#include <vector>

#include "messaging/client/provisioning/ProvisioningHost.h"

class CClientApp;

class DeviceProvisioningHost final : public ProvisioningHost {
  public:
    // `app` (not owned) outlives the host.
    explicit DeviceProvisioningHost(CClientApp* app) : app_(app) {}

    qd::CqdConnection* clientConnection() override;
    void logClientEvent(UI32 eventCode, UI32 area, UI32 retrySeconds) override;
    void logClientError(UI32 code, const char* text) override;
    // Through the started sync agent's mail datastore; -1 without one.
    I32 injectInboxRecord(EDSRecord& record, I32* rowId) override;
    // Only deletions have a report (the server's sync engine learns of soft deletes alone): false for any other
    // kind, and without a started sync agent.
    bool notifyServerOfRecord(I32 datastore, I32 rowId, I32 changeKind) override;
    void changeEvent(UI32 kind, UI32 subKind, I32 moduleId, I32 moduleVersion, I32 row) override;
    void pimChange(I32 datastore, I32 row, UI32 kind) override;
    bool clientInitHook(const char* path) override;
    void tokenError(I32 code, const qd::CqdString& message) override;
    void appLogMessage(const char* text, I32 code, I32 type) override;
    // The front end's application id; the process-wide default without one.
    std::string applicationId() override;
    std::vector<std::string> queuedTraceFiles() override;

  private:
    CClientApp* app_;
};
