/*
 * Builds the server requests a test hands to the messaging server, with inputs and empty outputs
 * in one parameter list, and looks parameters up by name.
 */
#include "support/msgserver/DeviceRequests.h"

namespace testsupport {

namespace {
constexpr uint8_t kDataTypeLong = 7;
constexpr uint8_t kPassOut = 0;
}  // namespace

// Takes the parameter rmiInt32 makes and changes its data type alone.
RmiParam rmiLong(const std::string& name, int32_t value, uint8_t passType) {
    RmiParam p = rmiInt32(name, value, passType);
    p.dataType = kDataTypeLong;
    return p;
}

ServerRequest syncAgentUpdateRecord(int32_t dsType, std::vector<uint8_t> id, int32_t version,
                                    const std::string& recordXml) {
    return ServerRequest{
        "SyncAgent",
        "UpdateRecord",
        {rmiLong("DsType", dsType), rmiBinary("Id", std::move(id), kPassOut), rmiLong("Version", version, kPassOut),
         rmiBinary("RecordData", std::vector<uint8_t>(recordXml.begin(), recordXml.end()), 1)}};
}

// Two slots give seven parameters: the count, two names, then TraceFileName1, TraceFile1,
// TraceFileName2 and TraceFile2. Zero slots leave the first three.
ServerRequest getTraceFilesRequest(int32_t slots) {
    ServerRequest request{"VelkoFileTransfer", "GetTraceFiles", {rmiLong("TraceFileSlots", slots)}};
    request.params.push_back(rmiText("UserName", "", kPassOut));
    request.params.push_back(rmiText("DeviceName", "", kPassOut));
    for (int32_t n = 1; n <= slots; ++n) {
        request.params.push_back(rmiText("TraceFileName" + std::to_string(n), "", kPassOut));
        request.params.push_back(rmiBinary("TraceFile" + std::to_string(n), {}, kPassOut));
    }
    return request;
}

// The first match wins; the pointer leads into `params` and is valid while that vector is
// unchanged.
const RmiParam* findParam(const std::vector<RmiParam>& params, const std::string& name) {
    for (const RmiParam& p : params)
        if (p.name == name)
            return &p;
    return nullptr;
}

}  // namespace testsupport
