#include "messaging/client/InternalCalls.h"

#include "messaging/common/CqdBinary.h"
#include "messaging/common/CqdParam.h"
#include "messaging/common/LastError.h"

namespace qd {
namespace {
constexpr const char* kJqdCookiePrefix = "jqd_";
}  // namespace

const char* CqdInternalCalls::ObjectFor(const std::string& cookie) {
    return cookie.rfind(kJqdCookiePrefix, 0) == 0 ? kJqdInternalObject : kInternalObject;
}

void CqdInternalCalls::ReleaseCookie(const std::string& cookie) {
    GetLastErr()->Clear();
    ClearParams();
    if (AddParam("Cookie", static_cast<QD_DATATYPE>(wire::QdDataType::String), false, cookie.c_str()) == nullptr)
        return;
    ExecuteLimited(nullptr, ObjectFor(cookie), "RemoveStreamData");
}

void CqdInternalCalls::GetStreamData(const std::string& cookie, long start, unsigned long& count,
                                     std::vector<uint8_t>* data) {
    GetLastErr()->Clear();
    ClearParams();
    const I32 startIdx = static_cast<I32>(start);
    const I32 wanted = static_cast<I32>(count);
    const auto longType = static_cast<QD_DATATYPE>(wire::QdDataType::Long);
    if (AddParam("Cookie", static_cast<QD_DATATYPE>(wire::QdDataType::String), false, cookie.c_str()) == nullptr ||
        AddParam("StartIdx", longType, false, &startIdx) == nullptr ||
        AddParam("ByteCount", longType, false, &wanted) == nullptr ||
        AddParam("ReturnData", static_cast<QD_DATATYPE>(wire::QdDataType::Empty), true, nullptr) == nullptr)
        count = 0;
    ExecuteLimited(nullptr, ObjectFor(cookie), "GetStreamData");
    if (GetLastErr()->ErrorCode() != 0)
        count = 0;
    if (CqdParam* p = GetParamList()->GetParam("ReturnData", false)) {
        std::vector<uint8_t> bytes;
        if (p->ReadBinaryData(bytes) == 0) {
            count = bytes.size();
            if (data != nullptr)
                *data = std::move(bytes);
        }
    }
}

void InstallCookieStreamFunctions() {
    CookieStreamFunctions functions;
    functions.fetch = [](CqdConnection* connection, UI32 cookie, UI32 offset, UI32 count,
                         std::vector<uint8_t>& out) -> I32 {
        CqdInternalCalls calls(connection);
        unsigned long got = count;
        calls.GetStreamData(CqdInternalCalls::CookieText(cookie), static_cast<long>(offset), got, &out);
        return GetLastErr()->ErrorCode();
    };
    functions.release = [](CqdConnection* connection, UI32 cookie) {
        CqdInternalCalls calls(connection);
        calls.ReleaseCookie(CqdInternalCalls::CookieText(cookie));
    };
    SetCookieStreamFunctions(functions);
}

std::string CqdInternalCalls::CookieText(UI32 cookie) {
    return std::to_string(cookie);
}

void CqdInternalCalls::Echo() {
    GetLastErr()->Clear();
    CqdRequestOptions options;
    options.setClientTimeout(kEchoTimeout);
    ExecuteLimited(&options, kInternalObject, "Echo");
}

}  // namespace qd
