// What a failed registration tells the person: the messaging layer's code behind the failure, and the alert text
// for it (no network or no server, a refused user, a refused activation code, or the general text).
#pragma once

#include <cstdint>
#include <exception>

namespace app {

// The code behind a failed registration, the first found along the exception's causes: a messaging client
// exception's code, or the application object's own credential refusal (14814); 0 when there is none.
int32_t registrationFailureCode(const std::exception& e);

// One of BALMORID_NONAMEAppDelegate's registration alert texts for the code; without a network, the one that says so.
const char16_t* registrationAlertText(int32_t code, bool networkUp);

}  // namespace app
