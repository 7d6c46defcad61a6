/*
 * Stores lists of strings as boxed arrays in the user defaults. changeDefaultsList holds the
 * shared lock from its read to its write; readDefaultsList and writeDefaultsList take no lock
 * themselves, so a caller that pairs them must hold defaultsListsLock around both.
 */
#include "app/shell/DefaultsLists.h"

#include "app/shell/AppContext.h"
#include "platform/core/Object.h"
#include "platform/defaults/UserDefaults.h"

namespace app {

std::recursive_mutex& defaultsListsLock() {
    static std::recursive_mutex lock;
    return lock;
}

std::optional<std::vector<std::u16string>> readDefaultsList(std::u16string_view key) {
    const auto array = AppContext::current().userDefaults().arrayForKey(key);
    if (!array)
        return std::nullopt;
    std::vector<std::u16string> out;
    for (const auto& item : array->items()) {
        // Items that are not strings are skipped, so writing the list back drops them from the
        // defaults.
        if (const auto text = std::dynamic_pointer_cast<platform::StringBox>(item))
            out.push_back(text->value());
    }
    return out;
}

void writeDefaultsList(std::u16string_view key, const std::vector<std::u16string>& list) {
    auto array = std::make_shared<platform::ArrayBox>();
    for (const auto& s : list)
        array->push_back(std::make_shared<platform::StringBox>(s));
    AppContext::current().userDefaults().setObject(array, key);
}

void changeDefaultsList(std::u16string_view key,
                        const std::function<bool(std::vector<std::u16string>& list, bool existed)>& change) {
    std::lock_guard<std::recursive_mutex> lock(defaultsListsLock());
    auto stored = readDefaultsList(key);
    const bool existed = stored.has_value();
    // An absent key and a stored empty list both reach `change` as an empty vector; `existed`
    // tells them apart.
    std::vector<std::u16string> list = stored.value_or(std::vector<std::u16string>{});
    if (change(list, existed))
        writeDefaultsList(key, list);
}

}  // namespace app
