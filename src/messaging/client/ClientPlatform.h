// The device identity as the messaging client needs it: the platform's device id and the device model text.
//
// The id has three copies: the file in the Documents folder, the keychain's key item, and the identity the platform
// keeps for the installation (its configuration). The file wins; without it the configuration's copy, then the
// keychain's, is taken and written back to the copies that lack it; with none an identifier is made once for the
// installation and kept in all three. So every installation has its own id, the same after every restart.
#pragma once

#include "messaging/common/ECString.h"

// True and the id in `out`; false and `out` unchanged only when no copy exists and none can be kept (a keychain that
// cannot be read or written). Any thread.
bool GetPlatformDeviceId(ECString& out);
// Replaces the text by the model, " (", the system version and ")". True.
bool GetDeviceModelString(ECString& out);
