#include "messaging/client/ClientPlatform.h"

#include <string>

#include "messaging/common/DeviceIdKeychain.h"
#include "platform/device/DeviceIdentity.h"

namespace {
constexpr ETINT32 kDevIdFound = 0;
}

bool GetPlatformDeviceId(ECString& out) {
    ECString id;
    if (GetDevIdFromFile(id) == kDevIdFound && !id.IsEmpty()) {
        out = id;
        return true;
    }
    if (GetDevIdFromKeyChain(id) == kDevIdFound && !id.IsEmpty()) {
        out = id;
        return true;
    }
    return false;
}

bool GetDeviceModelString(ECString& out) {
    const std::string text = platform::deviceModel() + " (" + platform::systemVersion() + ")";
    out = text.c_str();
    return true;
}
