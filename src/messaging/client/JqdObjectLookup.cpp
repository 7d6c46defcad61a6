#include "messaging/client/JqdObjectLookup.h"

#include <cctype>

#include "messaging/client/ServerVersionInfo.h"

namespace qd {
namespace {

std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

JqdObjectLookup& JqdObjectLookup::GetInstance() {
    static JqdObjectLookup instance;
    return instance;
}

JqdObjectLookup::JqdObjectLookup()
    : table_{
          {"ADDDEVICEREGISTRATION@QUELM:DEVICEMANAGEMENT.DLL:DEVICEMANAGEMENT",
           "register@jqd:com.tarvik.zyr.jqd.services.Registration@2.2.0.0"},
          {"DELETEDEVICEREGISTRATION@QUELM:DEVICEMANAGEMENT.DLL:DEVICEMANAGEMENT",
           "delete@jqd:com.tarvik.zyr.jqd.services.Registration@2.2.0.0"},
          {"EXECUTE@QUELM:ZYRBRIDGE.DLL:ZYRMESSAGECHANNEL",
           "execute@jqd:com.tarvik.zyr.jqd.services.MessageChannelObject@2.2.2.0"},
          {"EXECUTE2@QUELM:ZYRBRIDGE.DLL:ZYRMESSAGECHANNEL",
           "execute2@jqd:com.tarvik.zyr.jqd.services.MessageChannelObject@2.2.2.0"},
      } {}

bool JqdObjectLookup::Lookup(CqdString& methodName, CqdString& objectName) const {
    const auto it = table_.find(upper(methodName.value() + "@" + objectName.value()));
    if (it == table_.end())
        return false;
    const std::string& value = it->second;
    const size_t first = value.find('@');
    const size_t last = value.rfind('@');
    std::string version;
    ServerVersionInfo::GetInstance().GetServerVersion(version);
    if (!ServerVersionInfo::IsVersionAtLeast(version.c_str(), value.substr(last + 1).c_str()))
        return false;
    methodName = CqdString(value.substr(0, first));
    objectName = CqdString(value.substr(first + 1, last - first - 1));
    return true;
}

}  // namespace qd
