// The JSON texts of hybrid-application provisioning: the module definition's JSON parameters, the metadata
// version kept in a module row's client variables, and the description sent with a device log. The texts come
// from the server; anything that is not the expected JSON reads as absent members.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct ModuleJsonParams {
    std::optional<std::string> icons;            // the "icons" array as JSON text, when it has an element
    bool isDefault = false;                      // "isdefault" is the integer 1
    std::optional<std::string> metadata;         // the "metadata" object as JSON text
    std::optional<std::string> designerVersion;  // "designerversion", when a non-empty string
};

ModuleJsonParams ParseModuleJsonParams(std::string_view text);
// The integer member "version" of the client variables; 0 when missing, empty or not JSON.
int32_t MetadataVersion(std::string_view clientVariables);
// {"applicationId": ..., "logType": ..., "fileName": ..., "fileLength": ...}
std::string DeviceLogDescription(const std::string& applicationId, const std::string& logType,
                                 const std::string& fileName, int64_t fileLength);
