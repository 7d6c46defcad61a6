// The real middleware link of the start-up: the messaging vault (its password and salt made per device at the
// first start and kept in the keychain, never a built-in constant) and the process's application object.
#pragma once

#include <memory>

#include "app/shell/AppDelegate.h"
#include "app/shell/messaging/MessagingHome.h"

namespace app {

std::unique_ptr<MiddlewareLink> makeRealMiddlewareLink();

// The messaging vault's password and salt of this device: read from the keychain, or made (random) and stored
// there on first use (the keychain of the installed context). Also handed to the messaging layer, which opens the
// same vault.
VaultSecrets messagingVaultSecrets();

}  // namespace app
