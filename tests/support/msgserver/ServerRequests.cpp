#include <algorithm>

#include "support/msgserver/MsgServer.h"

namespace testsupport {

namespace {
constexpr uint8_t kFieldText = 2;
constexpr uint8_t kFieldInt32 = 4;
}  // namespace

ServerRequest propChangeRequest(RmiParam modTime, const std::vector<PropChangeRow>& rows) {
    modTime.name = "ModTime";
    std::vector<std::vector<RmiCell>> records;
    for (const PropChangeRow& row : rows)
        records.push_back({RmiCell{false, row.id, {}}, RmiCell{false, 0, row.folder}, RmiCell{false, 0, row.value},
                           RmiCell{false, row.displayMode, {}}});
    RmiParam changeSet = rmiRecordset("ChangeSet",
                                      {{"PropId", kFieldInt32, 4},
                                       {"Subfolder", kFieldText, 0},
                                       {"NewValue", kFieldText, 0},
                                       {"DisplayMode", kFieldInt32, 4}},
                                      std::move(records));
    return ServerRequest{"SettingsExchange", "PropChange", {std::move(modTime), std::move(changeSet)}};
}

ServerRequest settingsCompleteRequest() {
    return ServerRequest{"SettingsExchange", "SettingsComplete", {}};
}

std::vector<ServerRequest> putSecFileRequests(const std::string& fileType, const std::vector<uint8_t>& data,
                                              size_t chunk) {
    std::vector<ServerRequest> requests;
    chunk = std::max<size_t>(chunk, 1);
    size_t offset = 0;
    do {
        const size_t length = std::min(chunk, data.size() - offset);
        std::vector<uint8_t> part(data.begin() + static_cast<std::ptrdiff_t>(offset),
                                  data.begin() + static_cast<std::ptrdiff_t>(offset + length));
        requests.push_back(ServerRequest{
            "ZYR",
            "PutSecFile",
            {rmiText("FileType", fileType, 1), rmiInt32("FileOffset", static_cast<int32_t>(offset), 1),
             rmiInt32("FileSize", static_cast<int32_t>(data.size()), 1), rmiBinary("FileData", std::move(part), 1)}});
        offset += length;
    } while (offset < data.size());
    return requests;
}

}  // namespace testsupport
