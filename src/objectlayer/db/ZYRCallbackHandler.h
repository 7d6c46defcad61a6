// The small interfaces through which a package database talks to the application and to the server's messages:
// ZYRCallbackHandler (the application's handler of a package) with ZYRDefaultCallbackHandler, which does nothing;
// ZYRSyncStatusListener (progress of a synchronisation) with ZYRDefaultSyncStatusListener, which carries a
// context beside the user's own listener; ZYRMessageListener and ZYRMessageListenerMap (entity name to listener).
//
// Threads: none of these locks. A handler is called on the thread that runs the package operation; a listener map
// is filled while its package database is made and only read afterwards.
#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Object.h"

namespace objectlayer {

class ZYRJsonMessage;
class ZYRSynchronizationContext;
class ZYRSyncStatusInfo;

class ZYRCallbackHandler {
  public:
    virtual ~ZYRCallbackHandler() = default;
    virtual void onMessageStart(int32_t requestId, const platform::ObjectPtr& method,
                                const platform::ObjectPtr& mbo) = 0;
    virtual void beforeImport(const platform::ObjectPtr& value) = 0;
    virtual void onImport(const platform::ObjectPtr& value) = 0;
    virtual void onReplayFailure(const platform::ObjectPtr& entity) = 0;
    virtual void onReplaySuccess(const platform::ObjectPtr& entity) = 0;
    virtual void onSearchFailure(const platform::ObjectPtr& value) = 0;
    virtual void onSearchSuccess(const platform::ObjectPtr& value) = 0;
    virtual void onLoginFailure() = 0;
    virtual void onLoginSuccess() = 0;
    virtual void onRecoverFailure() = 0;
    virtual void onRecoverSuccess() = 0;
    virtual void onSubscribeFailure() = 0;
    virtual void onSubscribeSuccess() = 0;
    virtual void onSynchronizeFailure() = 0;
    virtual void onSynchronizeSuccess() = 0;
    // Asked before, after and around each synchronisation; 1 lets it go ahead where the context's status asks.
    virtual int32_t onSynchronize(const std::shared_ptr<ZYRObjectList>& groups,
                                  const std::shared_ptr<ZYRSynchronizationContext>& context) = 0;
    virtual void onSuspendSubscriptionFailure() = 0;
    virtual void onSuspendSubscriptionSuccess() = 0;
    virtual void onResumeSubscriptionFailure() = 0;
    virtual void onResumeSubscriptionSuccess() = 0;
    virtual void onUnsubscribeFailure() = 0;
    virtual void onUnsubscribeSuccess() = 0;
    virtual void onImportSuccess() = 0;
    // Told of a synchronisation failure; the handler may raise it again.
    virtual void onMessageException(std::exception_ptr exception) = 0;
    virtual void onTransactionCommit() = 0;
    virtual void onTransactionRollback() = 0;
    virtual void onResetSuccess() = 0;
    virtual void onSubscriptionEnd() = 0;
    // Optional.
    virtual void onStorageSpaceLow() {}
    virtual void onStorageSpaceRecovered() {}
    virtual void onConnectionStatusChange(int32_t /*status*/, int32_t /*type*/, int32_t /*errorCode*/,
                                          const std::optional<std::u16string>& /*errorText*/) {}
    virtual void onApplicationConnectionPropertyChange(int32_t /*propertyId*/, const platform::ObjectPtr& /*value*/) {}
};

// Does nothing, answers 1 to onSynchronize() and raises what onMessageException() is given. The application's
// handler derives from it and overrides what it needs.
class ZYRDefaultCallbackHandler : public platform::Object, public ZYRCallbackHandler {
  public:
    static std::shared_ptr<ZYRDefaultCallbackHandler> getInstance() {
        return std::make_shared<ZYRDefaultCallbackHandler>();
    }
    static std::shared_ptr<ZYRDefaultCallbackHandler> newInstance() { return getInstance(); }

    void onMessageStart(int32_t, const platform::ObjectPtr&, const platform::ObjectPtr&) override {}
    void beforeImport(const platform::ObjectPtr&) override {}
    void onImport(const platform::ObjectPtr&) override {}
    void onReplayFailure(const platform::ObjectPtr&) override {}
    void onReplaySuccess(const platform::ObjectPtr&) override {}
    void onSearchFailure(const platform::ObjectPtr&) override {}
    void onSearchSuccess(const platform::ObjectPtr&) override {}
    void onLoginFailure() override {}
    void onLoginSuccess() override {}
    void onRecoverFailure() override {}
    void onRecoverSuccess() override {}
    void onSubscribeFailure() override {}
    void onSubscribeSuccess() override {}
    void onSynchronizeFailure() override {}
    void onSynchronizeSuccess() override {}
    int32_t onSynchronize(const std::shared_ptr<ZYRObjectList>&,
                          const std::shared_ptr<ZYRSynchronizationContext>&) override {
        return 1;
    }
    void onSuspendSubscriptionFailure() override {}
    void onSuspendSubscriptionSuccess() override {}
    void onResumeSubscriptionFailure() override {}
    void onResumeSubscriptionSuccess() override {}
    void onUnsubscribeFailure() override {}
    void onUnsubscribeSuccess() override {}
    void onImportSuccess() override {}
    void onMessageException(std::exception_ptr exception) override {
        if (exception)
            std::rethrow_exception(exception);
    }
    void onTransactionCommit() override {}
    void onTransactionRollback() override {}
    void onResetSuccess() override {}
    void onSubscriptionEnd() override {}
};

class ZYRSyncStatusListener {
  public:
    virtual ~ZYRSyncStatusListener() = default;
    // One progress step; setting the record's state to 999 asks the synchronisation to stop.
    virtual void onGetSyncStatusChange(const std::shared_ptr<ZYRSyncStatusInfo>& info) = 0;
};

// Hands each step to the user's listener, when there is one; the context is kept for the code that made it.
class ZYRDefaultSyncStatusListener : public platform::Object, public ZYRSyncStatusListener {
  public:
    static std::shared_ptr<ZYRDefaultSyncStatusListener> getInstance() {
        return std::make_shared<ZYRDefaultSyncStatusListener>();
    }
    static std::shared_ptr<ZYRDefaultSyncStatusListener> getInstance(
        std::shared_ptr<ZYRSynchronizationContext> context, std::shared_ptr<ZYRSyncStatusListener> userListener);

    void onGetSyncStatusChange(const std::shared_ptr<ZYRSyncStatusInfo>& info) override {
        if (userListener_)
            userListener_->onGetSyncStatusChange(info);
    }
    const std::shared_ptr<ZYRSynchronizationContext>& syncContext() const { return syncContext_; }
    void setSyncContext(std::shared_ptr<ZYRSynchronizationContext> context) { syncContext_ = std::move(context); }
    const std::shared_ptr<ZYRSyncStatusListener>& userListener() const { return userListener_; }
    void setUserListener(std::shared_ptr<ZYRSyncStatusListener> listener) { userListener_ = std::move(listener); }

  private:
    std::shared_ptr<ZYRSynchronizationContext> syncContext_;
    std::shared_ptr<ZYRSyncStatusListener> userListener_;
};

class ZYRMessageListener {
  public:
    virtual ~ZYRMessageListener() = default;
    virtual void onMessage(const std::shared_ptr<ZYRJsonMessage>& message) = 0;
};

// Entity name to listener. A key may be present without a listener.
class ZYRMessageListenerMap : public platform::Object {
  public:
    using ListenerPtr = std::shared_ptr<ZYRMessageListener>;

    static std::shared_ptr<ZYRMessageListenerMap> getInstance() { return std::make_shared<ZYRMessageListenerMap>(); }

    // Stores the listener (nullptr too) under the key, replacing an earlier entry.
    void add(std::u16string key, ListenerPtr listener) { map_.insert_or_assign(std::move(key), std::move(listener)); }
    void remove(std::u16string_view key);
    void clear() { map_.clear(); }
    // True also for a key stored without a listener.
    bool containsKey(std::u16string_view key) const { return map_.find(key) != map_.end(); }
    // The listener, or nullptr when the key is absent or holds none.
    ListenerPtr item(std::u16string_view key) const;
    std::shared_ptr<ZYRStringList> keys() const;
    const std::map<std::u16string, ListenerPtr, std::less<>>& internalMap() const { return map_; }

  private:
    std::map<std::u16string, ListenerPtr, std::less<>> map_;
};

}  // namespace objectlayer
