#include "messaging/device/AppLogKeyStore.h"

#include <charconv>

namespace {

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<AppLogKeyStore>& sharedSlot() {
    static std::shared_ptr<AppLogKeyStore> store;  // guarded by sharedMutex()
    return store;
}

}  // namespace

int32_t AppLogKeyStore::GetInt(const std::string& name) {
    const std::optional<std::string> text = GetString(name);
    if (!text)
        return 0;
    int32_t value = 0;
    const char* first = text->data();
    const char* last = first + text->size();
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last ? value : 0;
}

bool AppLogKeyStore::SetInt(const std::string& name, int32_t value) {
    return SetString(name, std::to_string(value));
}

std::shared_ptr<AppLogKeyStore> AppLogKeyStore::shared() {
    std::lock_guard<std::mutex> lock(sharedMutex());
    std::shared_ptr<AppLogKeyStore>& slot = sharedSlot();
    if (!slot)
        slot = std::make_shared<MemoryAppLogKeyStore>();
    return slot;
}

void InstallAppLogKeyStore(std::shared_ptr<AppLogKeyStore> store) {
    std::lock_guard<std::mutex> lock(sharedMutex());
    sharedSlot() = store ? std::move(store) : std::make_shared<MemoryAppLogKeyStore>();
}

std::optional<std::string> MemoryAppLogKeyStore::GetString(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = values_.find(name);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

bool MemoryAppLogKeyStore::SetString(const std::string& name, const std::string& value) {
    std::lock_guard<std::recursive_mutex> calls(callMutex_);
    std::vector<std::shared_ptr<ChangeFunction>> toCall;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        values_[name] = value;
        for (const Registration& registration : onChange_)
            if (registration.name == name)
                toCall.push_back(registration.function);
    }
    for (const auto& function : toCall)
        (*function)(value);
    return true;
}

bool MemoryAppLogKeyStore::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.clear();
    return true;
}

bool MemoryAppLogKeyStore::RegisterChange(const std::string& name, const void* owner, ChangeFunction function) {
    if (!function)
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    onChange_.push_back({name, owner, std::make_shared<ChangeFunction>(std::move(function))});
    return true;
}

void MemoryAppLogKeyStore::UnregisterChanges(const void* owner) {
    std::lock_guard<std::recursive_mutex> calls(callMutex_);
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(onChange_, [owner](const Registration& registration) { return registration.owner == owner; });
}

std::map<std::string, std::string> MemoryAppLogKeyStore::Snapshot() {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_;
}
