// The personalisation classes of the personalised test package, shaped like the generated ones: the class
// "PersonalizationParameters" (TestPersonalizationParameters) with the keys
//   PK_USERID   client key, default the empty text
//   PK_TOKEN    client key, encrypted, no default
//   SK_REGION   server key, default "NORTE"
//   username    session key
//   password    session key, encrypted
// each with its boolean companion "<key>UserDefined"; the synchronisation-parameter class of the entity
// "CustomerSynchronizationParameters" (TestSynchronizationParameters, pull query "CustomerSP_pull_pq"); and the
// delegate registration of the personalised entities.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/query/metadata/ZYRClassMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/persistence/ZYRAbstractSynchronizationParameters.h"
#include "objectlayer/query/personalisation/ZYRAbstractPersonalizationParameters.h"

namespace testpkg {

using namespace objectlayer;

class TestPersonalizationParameters : public ZYRAbstractPersonalizationParameters {
  public:
    // Attribute ids of the keys and their companions.
    static constexpr int32_t kUserId = 8176, kUserIdUserDefined = 8177;
    static constexpr int32_t kToken = 8182, kTokenUserDefined = 8183;
    static constexpr int32_t kRegion = 8184, kRegionUserDefined = 8185;
    static constexpr int32_t kUsername = 8178, kUsernameUserDefined = 8179;
    static constexpr int32_t kPassword = 8180, kPasswordUserDefined = 8181;

    static platform::ObjectPtr newObject() { return std::make_shared<TestPersonalizationParameters>(); }

    // A new object of the package's class, initialised and loaded as a generated getInstance does.
    static std::shared_ptr<TestPersonalizationParameters> getInstance(ZYRDatabaseDelegate& delegate);

    void setPK_USERID(const Text& value) { setKeyValue(u"PK_USERID", value); }
    Text PK_USERID() { return getAttributeNullableString(kUserId); }
    bool PK_USERIDUserDefined() { return getAttributeBoolean(kUserIdUserDefined); }

  protected:
    void initializeKeys() override;
};

class TestSynchronizationParameters : public ZYRAbstractSynchronizationParameters {
  public:
    static platform::ObjectPtr newObject() { return std::make_shared<TestSynchronizationParameters>(); }

  protected:
    std::u16string pullQueryClassName() const override { return u"CustomerSP_pull_pq"; }
};

// The metadata of the class.
std::shared_ptr<ZYRClassMetaDataRBS> makePersonalizationParametersMetaData();
// Registers the class delegate of "PersonalizationParameters" with the package's delegate.
void registerPersonalizationParameters(const std::shared_ptr<ZYRDatabaseDelegate>& delegate,
                                       const std::shared_ptr<ZYRAbstractDBRBS>& database);
// Registers the delegate of a personalised-package entity that needs one of its own; false for the others.
bool registerPersonalisedDelegate(std::u16string_view name, const std::shared_ptr<ZYREntityMetaDataRBS>& entity,
                                  const std::shared_ptr<ZYRDatabaseDelegate>& delegate,
                                  const std::shared_ptr<ZYRAbstractDBRBS>& database);

}  // namespace testpkg
