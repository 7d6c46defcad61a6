/*
 * Finds the identifier in the keychain or, on a miss, generates and adds it, all under one lock
 * shared by every keychain passed in. Lookup and insertion take service and account from the same
 * query, so a later call finds what an earlier one added. The model and version texts come from a
 * fresh uname() call each time.
 */
#include "platform/device/DeviceIdentity.h"

#include <sys/utsname.h>

#include "platform/crypto/Uuid.h"
#include "platform/dispatch/Mutex.h"

namespace platform {

namespace {

KeychainQuery identifierQuery() {
    KeychainQuery query;
    query.itemClass = KeychainClass::GenericPassword;
    query.attributes.service = kDeviceIdentifierService;
    query.attributes.account = kDeviceIdentifierAccount;
    return query;
}

}  // namespace

KeychainStatus deviceIdentifier(Keychain& keychain, std::string& out) {
    // Two first uses at once must not both make an identifier.
    static Mutex firstUse;
    MutexLock lock(firstUse);

    KeychainItem item;
    KeychainStatus status = keychain.find(identifierQuery(), item);
    if (status == KeychainStatus::Success) {
        out.assign(item.data.begin(), item.data.end());
        return status;
    }
    // Only a definite miss goes on to create an identifier; after another failure one may still be
    // stored, and a new one would change the device's identity.
    if (status != KeychainStatus::ItemNotFound)
        return status;

    auto text = crypto::randomUuidString();
    if (!text)
        return KeychainStatus::CryptoFailure;
    item = KeychainItem{};
    item.itemClass = KeychainClass::GenericPassword;
    item.attributes = identifierQuery().attributes;
    // Set on the stored item only; the lookup query leaves it out.
    item.attributes.accessible = std::string(keychain_accessible::kAlwaysThisDeviceOnly);
    item.data.assign(text->begin(), text->end());
    status = keychain.add(item);
    if (status == KeychainStatus::Success)
        out = *text;
    return status;
}

KeychainStatus deviceIdentifier(std::string& out) {
    Keychain keychain = Keychain::standard();
    return deviceIdentifier(keychain, out);
}

std::string deviceModel() {
    struct utsname names {};
    // On failure the fallback replaces the whole text, machine and system name together.
    if (::uname(&names) != 0)
        return "unknown";
    return std::string(names.machine) + " " + names.sysname;
}

std::string systemVersion() {
    struct utsname names {};
    if (::uname(&names) != 0)
        return "unknown";
    return names.release;
}

}  // namespace platform
