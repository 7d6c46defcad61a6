// What the device client reports up to the messaging front end: connection-state changes, requests to restart the
// messaging engine, client re-initialisations, hybrid-application token errors and application-log entries, and
// what it asks of it: the application id. The front end installs the receivers (the messaging stack may not
// depend on it); without one, a report goes nowhere, a restart request does nothing and the application id is
// empty.
//
// Threads: any thread. A receiver runs on the reporting thread, outside any lock of this file; installing a
// receiver while reports are under way is safe (a report runs the receiver it found).
#pragma once

#include <functional>
#include <string>

#include "messaging/common/CqdString.h"
#include "messaging/common/MessagingTypes.h"

using ConnectionStateReceiver =
    std::function<void(I32 status, I32 connectionType, I32 errorCode, const TCHAR* errorMessage)>;
using EngineRestartReceiver = std::function<void()>;
using ClientInitializeReceiver = std::function<void()>;
using TokenErrorReceiver = std::function<void(I32 code, const qd::CqdString& message)>;
// An entry of the application's own log: text, code, type.
using AppLogReceiver = std::function<void(const char* text, I32 code, I32 type)>;
// The application id the front end was set up with (UTF-8).
using ApplicationIdSource = std::function<std::string()>;

// Each replaces its receiver; an empty function removes it.
void SetConnectionStateReceiver(ConnectionStateReceiver receiver);
void SetEngineRestartReceiver(EngineRestartReceiver receiver);
void SetClientInitializeReceiver(ClientInitializeReceiver receiver);
void SetTokenErrorReceiver(TokenErrorReceiver receiver);
void SetAppLogReceiver(AppLogReceiver receiver);
void SetApplicationIdSource(ApplicationIdSource source);

void mclOnConnectionStateChanged(I32 status, I32 connectionType, I32 errorCode, const TCHAR* errorMessage);
// Stops and restarts the messaging engine (on a thread of its own when called on a queue thread of the messaging
// client); returns at once in that case.
void mclRequestEngineRestart();
void mclOnClientInitialize();
void mclOnTokenError(I32 code, const qd::CqdString& message);
void mclAppLogMessage(const char* text, I32 code, I32 type);
// Empty without a source.
std::string mclApplicationId();
