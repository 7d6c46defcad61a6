#include "objectlayer/mbs/frontend/AuthenticationChallenge.h"

#include <algorithm>
#include <utility>

namespace objectlayer {

std::shared_ptr<URLCredential> URLCredential::withUser(std::u16string user, std::u16string password,
                                                       CredentialPersistence persistence) {
    auto credential = std::make_shared<URLCredential>(Key{});
    credential->user_ = std::move(user);
    credential->password_ = std::move(password);
    credential->persistence_ = persistence;
    return credential;
}

std::shared_ptr<URLCredential> URLCredential::withIdentity(std::shared_ptr<platform::ClientIdentity> identity,
                                                           CredentialPersistence persistence) {
    if (!identity)
        return nullptr;
    auto credential = std::make_shared<URLCredential>(Key{});
    credential->identity_ = std::move(identity);
    credential->persistence_ = persistence;
    return credential;
}

std::shared_ptr<URLCredential> URLCredential::forTrust(std::vector<std::shared_ptr<platform::Certificate>> anchors) {
    auto credential = std::make_shared<URLCredential>(Key{});
    credential->anchors_ = std::move(anchors);
    credential->persistence_ = CredentialPersistence::forSession;
    return credential;
}

URLCredentialStorage& URLCredentialStorage::shared() {
    static URLCredentialStorage storage;
    return storage;
}

std::shared_ptr<URLCredential> URLCredentialStorage::defaultCredential(const ProtectionSpace& space) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = entries_.find(space);
    return found == entries_.end() ? nullptr : found->second.defaultCredential;
}

void URLCredentialStorage::setDefaultCredential(const std::shared_ptr<URLCredential>& credential,
                                                const ProtectionSpace& space) {
    if (!credential || credential->persistence() == CredentialPersistence::none)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    Entry& entry = entries_[space];
    entry.defaultCredential = credential;
    if (std::find(entry.credentials.begin(), entry.credentials.end(), credential) == entry.credentials.end())
        entry.credentials.push_back(credential);
}

void URLCredentialStorage::setCredential(const std::shared_ptr<URLCredential>& credential,
                                         const ProtectionSpace& space) {
    if (!credential || credential->persistence() == CredentialPersistence::none)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    Entry& entry = entries_[space];
    if (std::find(entry.credentials.begin(), entry.credentials.end(), credential) == entry.credentials.end())
        entry.credentials.push_back(credential);
}

std::vector<std::shared_ptr<URLCredential>> URLCredentialStorage::credentials(const ProtectionSpace& space) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = entries_.find(space);
    return found == entries_.end() ? std::vector<std::shared_ptr<URLCredential>>{} : found->second.credentials;
}

void URLCredentialStorage::removeAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
}

}  // namespace objectlayer
