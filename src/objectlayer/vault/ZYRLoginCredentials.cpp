/*
 * Keeps an optional user name and password in memory and moves them to and from a data vault as
 * two separately named values. Saving and loading build those names through the same valueName
 * helper, so a pair is found again only under the name it was saved with. The destructor and
 * setPassword overwrite the held password before letting go of it.
 */
#include "objectlayer/vault/ZYRLoginCredentials.h"

#include <algorithm>

#include "objectlayer/vault/DataVault.h"
#include "objectlayer/vault/ZYRVaultValueNames.h"

namespace objectlayer {

namespace {

void wipe(std::optional<std::u16string>& text) {
    if (!text)
        return;
    // volatile stores, so the compiler keeps them although the text dies next.
    volatile char16_t* data = text->data();
    for (std::size_t i = 0; i < text->size(); ++i)
        data[i] = 0;
    text.reset();
}

using vault_names::valueName;

// Deleting the value of an absent text keeps one from an earlier save from turning up at the next
// load. An empty text counts as present and is still written.
void saveText(DataVault& vault, const std::u16string& valueName, const std::optional<std::u16string>& text) {
    if (text) {
        vault.setString(valueName, *text);
    } else {
        vault.deleteValue(valueName);
    }
}

}  // namespace

std::shared_ptr<ZYRLoginCredentials> ZYRLoginCredentials::getInstance() {
    return std::make_shared<ZYRLoginCredentials>();
}

ZYRLoginCredentials::ZYRLoginCredentials(std::optional<std::u16string> username, std::optional<std::u16string> password)
    : username_(std::move(username)), password_(std::move(password)) {}

ZYRLoginCredentials::~ZYRLoginCredentials() {
    wipe(password_);
}

void ZYRLoginCredentials::setPassword(std::optional<std::u16string> password) {
    wipe(password_);
    password_ = std::move(password);
}

void ZYRLoginCredentials::saveToVault(DataVault& vault, std::u16string_view name) const {
    saveText(vault, valueName(name, u"username"), username_);
    saveText(vault, valueName(name, u"password"), password_);
}

std::shared_ptr<ZYRLoginCredentials> ZYRLoginCredentials::loadFromVault(DataVault& vault, std::u16string_view name) {
    auto username = vault.getString(valueName(name, u"username"));
    auto password = vault.getString(valueName(name, u"password"));
    // One text is enough for a pair: a kept user name without a password gives credentials whose
    // password is absent.
    if (!username && !password)
        return nullptr;
    return std::make_shared<ZYRLoginCredentials>(std::move(username), std::move(password));
}

}  // namespace objectlayer
