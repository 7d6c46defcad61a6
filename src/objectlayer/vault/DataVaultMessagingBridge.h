// Installs the data vault as the implementation of the messaging layer's plain-function bridge
// (messaging/common/DataVaultBridge.h). The application calls it once at start-up, before the messaging layer
// opens its store; calling it again changes nothing.
//
// The bridge's codes: a missing vault gives 5, a missing or empty value 3, a keychain that cannot be read 15, a
// locked vault 4, any other vault error its DataVaultErrorCode.
#pragma once

namespace objectlayer {

void installDataVaultMessagingBridge();

}  // namespace objectlayer
