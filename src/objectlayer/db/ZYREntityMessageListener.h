// ZYREntityMessageListener: the listener of one entity class for the server's messages about it; and
// ZYRAuthExceptionUtil, which turns the server's authentication value after a failed synchronisation into the
// message of the synchronisation exception.
//
// Threads: no lock; a listener is called on the messaging layer's thread.
#pragma once

#include <cstdint>
#include <memory>

#include "objectlayer/db/ZYRCallbackHandler.h"
#include "objectlayer/db/ZYRSynchronizationContext.h"

namespace objectlayer {

class ZYRJsonArray;
class ZYRJsonObject;
class ZYRJsonStreamParser;

// The class operations of an entity class that answer its server messages.
class ZYREntityMessageHandler {
  public:
    virtual ~ZYREntityMessageHandler() = default;
    virtual void importHandler(const platform::ObjectPtr& content) = 0;
    virtual void streamImportHandler(const std::shared_ptr<ZYRJsonStreamParser>& parser) = 0;
    virtual void replayAccepted(const std::shared_ptr<ZYRJsonObject>& headers,
                                const std::shared_ptr<ZYRJsonArray>& content) = 0;
    virtual void replayRejected(const std::shared_ptr<ZYRJsonObject>& headers,
                                const std::shared_ptr<ZYRJsonArray>& content) = 0;
    virtual void searchAccepted(const std::shared_ptr<ZYRJsonObject>& headers,
                                const std::shared_ptr<ZYRJsonArray>& content) = 0;
    virtual void searchRejected(const std::shared_ptr<ZYRJsonObject>& headers,
                                const std::shared_ptr<ZYRJsonArray>& content) = 0;
};

class ZYREntityMessageListener : public platform::Object, public ZYRMessageListener {
  public:
    // nullptr: every message is ignored.
    explicit ZYREntityMessageListener(std::shared_ptr<ZYREntityMessageHandler> entityClass)
        : entityClass_(std::move(entityClass)) {}
    static std::shared_ptr<ZYREntityMessageListener> initWithClass(
        std::shared_ptr<ZYREntityMessageHandler> entityClass) {
        return std::make_shared<ZYREntityMessageListener>(std::move(entityClass));
    }

    // "import": the content stream to the stream handler when there is one, else the content to importHandler.
    // "replayResult", "replayFailed", "searchResult", "searchFailed": the headers and the content wrapped in a
    // one-element array to the matching handler. Any other method is ignored.
    void onMessage(const std::shared_ptr<ZYRJsonMessage>& message) override;

    // The class the listener answers for (nullptr: none).
    const std::shared_ptr<ZYREntityMessageHandler>& entityClass() const { return entityClass_; }

  private:
    std::shared_ptr<ZYREntityMessageHandler> entityClass_;
};

class ZYRAuthExceptionUtil {
  public:
    // The server's authentication values with a message of their own.
    static constexpr int32_t kFirstAuthValue = 3000;
    static constexpr int32_t kLastAuthValue = 3007;

    // For the values 3000 to 3007 raises the exception with the value's message (kept behind "loginFail," when
    // its message began with "loginFail"); for any other value, or without an exception, returns.
    static void checkAuthValueAfterSync(int32_t authValue, const ZYRSynchronizeException* exception);
};

}  // namespace objectlayer
