// ZYRPersonalizationSource: what the package database and the entity layer ask of a package's personalisation
// parameters (the generated "PersonalizationParameters" class, on ZYRAbstractPersonalizationParameters in
// objectlayer/query/personalisation). The database delegate owns one such object per package and makes it on first
// request through the class delegate registered under "PersonalizationParameters"; the synchronisation puts the
// session credentials into it and sends getAllPersonalizationKeys() with its authentication parameters.
//
// The object is also a ZYRAbstractStructure: the entity layer reads its "<key>UserDefined" companions through the
// structure's typed access.
//
// Errors: the row tables' ZYRPersistenceException pass on from load(), saveUserNamePassword() and the reads (a
// reload is due after reset()); an unknown key name raises 22100.
// Threads: no lock of its own; its users (start-up, login, synchronisation under the package write lock, entity
// operations reading default keys) run one at a time.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Object.h"

namespace objectlayer {

class ZYRClassDelegate;

class ZYRPersonalizationSource {
  public:
    using Text = std::optional<std::u16string>;
    // Key name to value, in insertion order; a name appears once.
    using KeyValues = std::vector<std::pair<std::u16string, Text>>;

    virtual ~ZYRPersonalizationSource() = default;

    // Completes a new object made by its class's factory: the class delegate's metadata where the object has
    // none, the keys at their defaults, then load().
    virtual void initWithClassDelegate(const std::shared_ptr<ZYRClassDelegate>& classDelegate) = 0;
    // Reads every key from its store.
    virtual void load() = 0;
    // The next use reloads first.
    virtual void reset() = 0;
    virtual void setUsername(const Text& user) = 0;
    virtual void setPassword(const Text& password) = 0;
    // Copies username and password into the session keys (a null value removes the entry).
    virtual void saveUserNamePassword() = 0;
    // Every key with its plain value: session keys, then server rows, then client rows, a later store replacing an
    // earlier one of the same name; a stored row without a value removes the name.
    virtual KeyValues getAllPersonalizationKeys() = 0;
    // The keys marked encrypted; their values are masked wherever keys are traced.
    virtual std::vector<std::u16string> encryptedKeyNames() = 0;
    // The current value of the key's attribute (boxed, nullptr for none) and the attribute's default value.
    virtual platform::ObjectPtr getValue(const std::u16string& key) = 0;
    virtual platform::ObjectPtr getDefaultValue(const std::u16string& key) = 0;
};

}  // namespace objectlayer
