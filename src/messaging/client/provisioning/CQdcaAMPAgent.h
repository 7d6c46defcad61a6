// CQdcaAMPAgent: the server-callable object "AMPAgent" through which the server's device management provisions
// hybrid applications. Run dispatches the provisioning commands by method name ("AMPDeleteComponents" in any
// letter case, every other name exactly); each command reads its parameters first (a missing one leaves error
// 1304 and ends the command with no effect), then changes the message store's application tables, injects inbox
// messages through the host, and for two commands sends a request back through the CQdAMP. An unknown method is
// logged as client error 20005. The agent adds no result to the request.
//
// Runs on the server queue's request thread; it keeps no state of its own between commands.
#pragma once

#include "messaging/client/CqdcaObject.h"

class CQdAMP;
class ProvisioningHost;

inline constexpr const char* kAmpAgentName = "AMPAgent";

class CQdcaAMPAgent final : public qd::CqdcaObject {
  public:
    // The request object and the host (not owned) must outlive the agent.
    CQdcaAMPAgent(CQdAMP& amp, ProvisioningHost& host);

    void Run(const TCHAR* method, qd::CqdParamList& params) override;

    // Removes what the device keeps for one module version: credential, shared storage, inbox messages (each
    // deleted row reported to the server), files and row.
    void DeleteComponentData(I32 moduleId, I32 moduleVersion);
    void DeleteModuleMessages(I32 moduleId, I32 moduleVersion);

  private:
    void deleteComponents(qd::CqdParamList& params);
    void moduleAssigned(qd::CqdParamList& params);
    void iconIndexChanged(qd::CqdParamList& params);
    void displayNameChanged(qd::CqdParamList& params);
    void credentialRequest(qd::CqdParamList& params);
    void getFiles(qd::CqdParamList& params);
    void getFilesFinished(qd::CqdParamList& params);
    void asyncRequestErrorNotification(qd::CqdParamList& params);
    void tokenRequest(qd::CqdParamList& params);
    void defaultWorkflowChanged(qd::CqdParamList& params);
    void metadataChanged(qd::CqdParamList& params);
    // Builds the inbox message and injects it: 0 with the new row id, else the datastore's failure.
    I32 injectMessage(const char* subject, const char* from, I32 moduleId, I32 moduleVersion, const char* moduleName,
                      const char* originalData, I32* rowId);

    CQdAMP& amp_;
    ProvisioningHost& host_;
};
