// What the device client reports up to the messaging front end: connection-state changes, requests to restart the
// messaging engine and client re-initialisations. The front end installs the receivers (the messaging stack may
// not depend on it); without one, a report goes nowhere and a restart request does nothing.
//
// Threads: any thread. A receiver runs on the reporting thread, outside any lock of this file; installing a
// receiver while reports are under way is safe (a report runs the receiver it found).
#pragma once

#include <functional>

#include "messaging/common/MessagingTypes.h"

using ConnectionStateReceiver =
    std::function<void(I32 status, I32 connectionType, I32 errorCode, const TCHAR* errorMessage)>;
using EngineRestartReceiver = std::function<void()>;
using ClientInitializeReceiver = std::function<void()>;

// Each replaces its receiver; an empty function removes it.
void SetConnectionStateReceiver(ConnectionStateReceiver receiver);
void SetEngineRestartReceiver(EngineRestartReceiver receiver);
void SetClientInitializeReceiver(ClientInitializeReceiver receiver);

void mclOnConnectionStateChanged(I32 status, I32 connectionType, I32 errorCode, const TCHAR* errorMessage);
// Stops and restarts the messaging engine (on a thread of its own when called on a queue thread of the messaging
// client); returns at once in that case.
void mclRequestEngineRestart();
void mclOnClientInitialize();
