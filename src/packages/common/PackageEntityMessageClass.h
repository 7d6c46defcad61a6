// The class an entity's message listener of a generated package is bound to (the package's class prefix + the
// entity's name). The packages answer their server messages through the package database only
// ("asyncReplayCompleted" and "tcn"), and no generated class handles messages of its own, so every handler here
// leaves the message alone.
//
// Threads: immutable; any thread.
#pragma once

#include <memory>

#include "objectlayer/db/ZYREntityMessageListener.h"
#include "objectlayer/query/metadata/ZYRClassReference.h"

namespace packages {

class PackageEntityMessageClass final : public objectlayer::ZYREntityMessageHandler {
  public:
    // The reference must have static storage.
    explicit PackageEntityMessageClass(const objectlayer::ZYRClassReference& klass) : klass_(&klass) {}

    const objectlayer::ZYRClassReference& klass() const { return *klass_; }

    void importHandler(const platform::ObjectPtr&) override {}
    void streamImportHandler(const std::shared_ptr<objectlayer::ZYRJsonStreamParser>&) override {}
    void replayAccepted(const std::shared_ptr<objectlayer::ZYRJsonObject>&,
                        const std::shared_ptr<objectlayer::ZYRJsonArray>&) override {}
    void replayRejected(const std::shared_ptr<objectlayer::ZYRJsonObject>&,
                        const std::shared_ptr<objectlayer::ZYRJsonArray>&) override {}
    void searchAccepted(const std::shared_ptr<objectlayer::ZYRJsonObject>&,
                        const std::shared_ptr<objectlayer::ZYRJsonArray>&) override {}
    void searchRejected(const std::shared_ptr<objectlayer::ZYRJsonObject>&,
                        const std::shared_ptr<objectlayer::ZYRJsonArray>&) override {}

  private:
    const objectlayer::ZYRClassReference* klass_;
};

}  // namespace packages
