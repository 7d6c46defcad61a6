// The client-initialise hook that a reinitialisation of the client calls with the prepackaged workflow's path,
// and that provisioning calls when the server changes the default workflow.
//
// Threads: any. Installing or replacing the hook is safe while others call it (a call uses the hook it found).
#pragma once

#include <functional>

// The client-initialise hook: receives the prepackaged workflow's path (null when it has none) and answers whether
// it handled it. Empty removes it; CallClientInitHook answers false without one.
using ClientInitHook = std::function<bool(const char* workflowPath)>;
void SetClientInitHook(ClientInitHook hook);
bool CallClientInitHook(const char* workflowPath);
