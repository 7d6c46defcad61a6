#include "objectlayer/db/ZYRBigData.h"

namespace objectlayer {

bool ZYRBigData::getBoolean(std::u16string_view name) const {
    const auto it = parameters_.find(name);
    if (it == parameters_.end())
        return false;
    const auto* number = std::get_if<int64_t>(&it->second);
    return number != nullptr && *number == 1;
}

void ZYRBigData::setBoolean(std::u16string_view name, bool value) {
    parameters_.insert_or_assign(std::u16string(name), Parameter(int64_t{value ? 1 : 0}));
}

std::optional<std::u16string> ZYRBigData::getString(std::u16string_view name) const {
    const auto it = parameters_.find(name);
    if (it == parameters_.end())
        return std::nullopt;
    if (const auto* text = std::get_if<std::u16string>(&it->second))
        return *text;
    return std::nullopt;
}

void ZYRBigData::setString(std::u16string_view name, std::optional<std::u16string> value) {
    if (!value) {
        const auto it = parameters_.find(name);
        if (it != parameters_.end())
            parameters_.erase(it);
        return;
    }
    parameters_.insert_or_assign(std::u16string(name), Parameter(std::move(*value)));
}

}  // namespace objectlayer
