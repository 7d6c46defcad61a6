/*
 * Stores texts as UTF-8 item values and reads them back as UTF-16. Reading, replacing and removing
 * share one query, so they reach the same item.
 */
#include "platform/keychain/KeychainSecret.h"

#include <vector>

#include "platform/text/Utf.h"

namespace platform {
namespace {

// Accessibility and label stay unset, so an item matches whatever it holds there.
KeychainQuery secretQuery(std::string_view service, std::string_view account) {
    KeychainQuery q;
    q.itemClass = KeychainClass::GenericPassword;
    q.attributes.service = std::string(service);
    q.attributes.account = std::string(account);
    return q;
}

}  // namespace

std::u16string readSecretText(Keychain& keychain, std::string_view service, std::string_view account,
                              KeychainStatus* status) {
    KeychainItem item;
    const KeychainStatus found = keychain.find(secretQuery(service, account), item);
    // This reports the lookup alone: a value that is not valid UTF-8 gives an empty text with
    // Success.
    if (status != nullptr)
        *status = found;
    if (found != KeychainStatus::Success)
        return {};
    return utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(item.data.data()), item.data.size()))
        .value_or(std::u16string{});
}

KeychainStatus writeSecretText(Keychain& keychain, std::string_view service, std::string_view account,
                               std::u16string_view text) {
    const KeychainQuery query = secretQuery(service, account);
    if (text.empty()) {
        const KeychainStatus removed = keychain.remove(query);
        // An item that was never there is already the wanted result, so clearing a secret twice
        // succeeds both times.
        return removed == KeychainStatus::ItemNotFound ? KeychainStatus::Success : removed;
    }
    const std::string utf8 = u8(text);
    std::vector<uint8_t> data(utf8.begin(), utf8.end());
    KeychainUpdate change;
    change.data = data;
    // Updating first keeps the accessibility and label of an existing item, since `change` names
    // only the data. Only when nothing matched is an item added, and only then is kWhenUnlocked
    // set.
    KeychainStatus status = keychain.update(query, change);
    if (status == KeychainStatus::ItemNotFound) {
        KeychainItem item;
        item.itemClass = KeychainClass::GenericPassword;
        item.attributes.service = std::string(service);
        item.attributes.account = std::string(account);
        item.attributes.accessible = std::string(keychain_accessible::kWhenUnlocked);
        item.data = std::move(data);
        status = keychain.add(item);
    }
    return status;
}

}  // namespace platform
