// The device identity as the messaging client needs it: the platform's device id (the copy in the Documents folder, else
// the copy in the keychain; never made up here) and the device model text.
#pragma once

#include "messaging/common/ECString.h"

// True and the id in `out` when one is available; false and `out` unchanged otherwise.
bool GetPlatformDeviceId(ECString& out);
// Replaces the text by the model, " (", the system version and ")". True.
bool GetDeviceModelString(ECString& out);
