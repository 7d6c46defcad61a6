// Server requests for the device client's synchronisation agent and file transfer, as the server sends them: the
// output parameters come in the request with their data type, for the device to fill.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/msgserver/MsgServer.h"

namespace testsupport {

// A "long" parameter (data type 7).
RmiParam rmiLong(const std::string& name, int32_t value, uint8_t passType = 1);

// "UpdateRecord" on "SyncAgent": "DsType", "Id" (binary, also the output), "Version" (long, also the output) and
// "RecordData" (the record document).
ServerRequest syncAgentUpdateRecord(int32_t dsType, std::vector<uint8_t> id, int32_t version,
                                    const std::string& recordXml);
// "GetTraceFiles" on "VelkoFileTransfer" with `slots` and the slot, "UserName" and "DeviceName" outputs.
ServerRequest getTraceFilesRequest(int32_t slots);

// The parameter of that name, or null.
const RmiParam* findParam(const std::vector<RmiParam>& params, const std::string& name);

}  // namespace testsupport
