#include "engine/stream/CVStreamParams.h"

#include <algorithm>

bool cvNamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

CVStreamParams::CVStreamParams(std::initializer_list<std::pair<std::string, std::string>> entries) {
    for (const auto& [n, v] : entries) Add(n, v);
}

void CVStreamParams::Add(std::string name, std::string value) {
    Entry e;
    e.name = std::move(name);
    e.value = std::move(value);
    e.used = !e.name.empty() && e.name[0] == '_';  // internal names are never reported
    entries_.push_back(std::move(e));
}

void CVStreamParams::AddDefault(const std::string& name, std::string value) {
    if (!Has(name)) Add(name, std::move(value));
}

void CVStreamParams::Remove(std::string_view name) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) { return cvNamesEqual(e.name, name); }),
                   entries_.end());
}

bool CVStreamParams::Has(std::string_view name) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return cvNamesEqual(e.name, name); });
}

std::optional<std::string> CVStreamParams::Get(std::string_view name) {
    std::optional<std::string> value;
    for (auto& e : entries_) {
        if (cvNamesEqual(e.name, name)) {
            e.used = true;
            value = e.value;
        }
    }
    return value;
}

std::vector<std::string> CVStreamParams::GetAll(std::string_view name) {
    std::vector<std::string> values;
    for (auto& e : entries_) {
        if (cvNamesEqual(e.name, name)) {
            e.used = true;
            values.push_back(e.value);
        }
    }
    return values;
}

std::vector<std::string> CVStreamParams::Unused() const {
    std::vector<std::string> names;
    for (const auto& e : entries_)
        if (!e.used) names.push_back(e.name);
    return names;
}
