// ZYRGeneratedPersonalizationParameters: the runtime base of a package's generated "PersonalizationParameters"
// class (tools/codegen, kind "personalizationParameters"). The generated class states its keys (personalisation
// attribute records of type 0 server, 1 client, 2 session) with their "<key>UserDefined" companions and the
// client-key table; this base gives them the behaviour of ZYRAbstractPersonalizationParameters:
//   - a new object starts with every key at its default text (none for a key without one) and every companion
//     false, and names the client-key table; the generated getInstance() then loads the stored keys, the object
//     the class reference makes for the database delegate is loaded by that delegate;
//   - a key set by id goes through the key's setter, so it is marked as set by the application like a direct call;
//   - the large-value accessors answer as the JSON accessors of the same id (the class has no large values).
//
// Errors: those of the base (an unknown id is refused as an unrecognised operation; loading raises the row
// tables' errors).
// Threads: as the base: one user at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "objectlayer/db/ZYRClassDelegate.h"
#include "objectlayer/persistence/ZYRGeneratedClass.h"
#include "objectlayer/query/personalisation/ZYRAbstractPersonalizationParameters.h"

namespace objectlayer {

class ZYRGeneratedPersonalizationParameters : public ZYRAbstractPersonalizationParameters {
  public:
    using Delegate = ZYRClassDelegate;

    // The class's metadata and delegate, then the keys at their defaults (initializeKeys); no load.
    virtual void initGenerated(const ZYRGeneratedClass& info);
    const ZYRGeneratedClass& info() const { return *info_; }

    std::u16string toString() override;

    void setAttributeString(int32_t id, const std::u16string& value) override;
    void setAttributeNullableString(int32_t id, const std::optional<std::u16string>& value) override;

    platform::ObjectPtr getAttributeLargeObject(int32_t id, bool loadFromDB) override;
    void setAttributeLargeObject(int32_t id, platform::ObjectPtr handle) override;

  protected:
    void initializeKeys() override;

  private:
    // The companion of the key with that attribute id, or 0 when the id is not a key's.
    int32_t companionOfKey(int32_t id) const;

    const ZYRGeneratedClass* info_ = nullptr;
};

}  // namespace objectlayer
