#include "messaging/client/provisioning/ModuleJson.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// Values nested deeper than this are dropped while parsing: writing a member back as text recurses once per level.
constexpr int kMaxDepth = 64;

std::optional<Json> parseObject(std::string_view text) {
    const Json::parser_callback_t keepShallow = [](int depth, Json::parse_event_t, Json&) {
        return depth <= kMaxDepth;
    };
    Json value = Json::parse(text.begin(), text.end(), keepShallow, false);
    if (value.is_discarded() || !value.is_object())
        return std::nullopt;
    return value;
}

// The JSON text of a value, with invalid UTF-8 replaced rather than refused.
std::string dump(const Json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<int64_t> integer(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return std::nullopt;
    if (it->is_number_float()) {
        const double d = it->get<double>();
        if (!(d >= -2147483648.0 && d <= 2147483647.0))
            return std::nullopt;
        return static_cast<int64_t>(d);
    }
    if (it->is_number_unsigned()) {
        const uint64_t u = it->get<uint64_t>();
        return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::nullopt
                                                                              : std::optional<int64_t>(u);
    }
    return it->get<int64_t>();
}

}  // namespace

ModuleJsonParams ParseModuleJsonParams(std::string_view text) {
    ModuleJsonParams out;
    const std::optional<Json> object = parseObject(text);
    if (!object)
        return out;
    if (auto it = object->find("icons"); it != object->end() && it->is_array() && !it->empty())
        out.icons = dump(*it);
    out.isDefault = integer(*object, "isdefault") == 1;
    if (auto it = object->find("metadata"); it != object->end() && it->is_object())
        out.metadata = dump(*it);
    if (auto it = object->find("designerversion"); it != object->end() && it->is_string()) {
        std::string version = it->get<std::string>();
        if (!version.empty())
            out.designerVersion = std::move(version);
    }
    return out;
}

int32_t MetadataVersion(std::string_view clientVariables) {
    const std::optional<Json> object = parseObject(clientVariables);
    if (!object)
        return 0;
    const std::optional<int64_t> version = integer(*object, "version");
    if (!version || *version < std::numeric_limits<int32_t>::min() || *version > std::numeric_limits<int32_t>::max())
        return 0;
    return static_cast<int32_t>(*version);
}

std::string DeviceLogDescription(const std::string& applicationId, const std::string& logType,
                                 const std::string& fileName, int64_t fileLength) {
    Json description = Json::object();
    description["applicationId"] = applicationId;
    description["logType"] = logType;
    description["fileName"] = fileName;
    description["fileLength"] = fileLength;
    return dump(description);
}
