// The runtime base of a package's generated subscription key ("SISSubscriptionKey"): the fields are
// ZYRSISSubscriptionKey's; the generated class adds its class metadata and class delegate.
// Threads: an object belongs to one thread at a time.
#pragma once

#include "objectlayer/db/ZYRClassDelegate.h"
#include "objectlayer/db/sync/ZYRSISSubscription.h"
#include "objectlayer/persistence/ZYRGeneratedClass.h"

namespace objectlayer {

template <typename Self>
class ZYRGeneratedSISSubscriptionKey : public ZYRSISSubscriptionKey {
  public:
    using Delegate = ZYRClassDelegate;
    void initGenerated(const ZYRGeneratedClass&) {}
};

}  // namespace objectlayer
