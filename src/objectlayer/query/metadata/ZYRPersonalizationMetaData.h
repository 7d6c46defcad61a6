// ZYRPersonalizationMetaData: the attribute record of a personalisation key, as the attribute factory makes it
// for a personalisation type other than 3.
//
// personalizationType: 0 a server-side key, 1 a client-side key, 2 a session key. isEncrypted marks a key whose
// value is stored in protected form. Threads: no lock; filled once, read afterwards.
#pragma once

#include <cstdint>
#include <memory>

#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"

namespace objectlayer {

class ZYRPersonalizationMetaData : public ZYRAttributeMetaDataRBS {
  public:
    using Ptr = std::shared_ptr<ZYRPersonalizationMetaData>;

    static constexpr int32_t kServerKey = 0;
    static constexpr int32_t kClientKey = 1;
    static constexpr int32_t kSessionKey = 2;

    ~ZYRPersonalizationMetaData() override;

    static Ptr getInstance();

    int32_t personalizationType() const { return personalizationType_; }
    void setPersonalizationType(int32_t type) { personalizationType_ = type; }
    bool isEncrypted() const { return isEncrypted_; }
    void setIsEncrypted(bool isEncrypted) { isEncrypted_ = isEncrypted; }

  private:
    int32_t personalizationType_ = 0;
    bool isEncrypted_ = false;
};

}  // namespace objectlayer
