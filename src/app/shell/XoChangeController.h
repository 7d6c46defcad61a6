// XoChangeController: listens for the named notifications about imports, replays and synchronisations and forwards
// each to one delegate. List screens that refresh after a synchronisation own one.
//
// Threads: handlers run on the posting thread (the system posts on the main thread); the delegate is atomic.
#pragma once

#include <atomic>
#include <vector>

#include "platform/notify/NotificationCenter.h"

namespace app {

class XoChangeControllerDelegate {
  public:
    virtual ~XoChangeControllerDelegate() = default;
    virtual void receiveOnImportSuccess(const platform::ObjectPtr&) {}
    virtual void receiveOnReplaySuccess(const platform::ObjectPtr&) {}
    virtual void receiveOnSyncSuccess(const platform::ObjectPtr&) {}
    virtual void receiveOnSyncStart(const platform::ObjectPtr&) {}
    virtual void receiveOnSyncOnDemandFinish(const platform::Notification&) {}
    virtual void receiveOnSyncError(const platform::Notification&) {}
    virtual void receiveOnSyncOnChargeCDB(const platform::Notification&) {}
    virtual void receiveOnRemoveView(const platform::ObjectPtr&) {}
};

class XoChangeController {
  public:
    XoChangeController();  // observes at once
    ~XoChangeController();
    XoChangeController(const XoChangeController&) = delete;
    XoChangeController& operator=(const XoChangeController&) = delete;

    void removeAllObservers();
    // Removes, then registers again: never doubles a registration.
    void addAllobservers();

    XoChangeControllerDelegate* delegate() const { return delegate_.load(); }
    void setDelegate(XoChangeControllerDelegate* d) { delegate_.store(d); }

  private:
    std::atomic<XoChangeControllerDelegate*> delegate_{nullptr};
    std::vector<platform::ScopedObserver> observers_;
};

}  // namespace app
