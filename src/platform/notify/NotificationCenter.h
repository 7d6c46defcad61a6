// NotificationCenter: named notifications (name, object, user information) broadcast to observers.
//
// Delivery:
//  - post() delivers synchronously on the calling thread, to the observers registered at the moment of the post,
//    in registration order, and returns when all have run (what the device platform's centre does).
//  - postOnMainQueue() delivers on the main thread: on the main thread itself it delivers synchronously, like
//    post(); from any other thread it queues the delivery on the main queue and returns at once. Screens observe
//    what background threads report this way.
//  - enqueueWhenIdle() always queues, and delivers when the main queue has nothing else to do (for low-priority
//    notices such as log entries).
// Observers run without the centre's lock held: they may post, add and remove observers. An observer removed
// during a delivery (by itself or another observer) is not called afterwards in that delivery. removeObserver()
// from another thread does not wait for a call already running there. An exception thrown by an observer reaches
// the caller of post() (or the main queue's pump) and the remaining observers of that delivery are skipped.
//
// Every member may be called from any thread. A centre of one's own (tests) must be destroyed on the main thread,
// so that no queued delivery runs while it goes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/dispatch/Mutex.h"

namespace platform {

struct Notification {
    std::u16string name;
    ObjectPtr object;                         // may be nullptr
    std::shared_ptr<DictionaryBox> userInfo;  // may be nullptr
};

// Identifies one registration. A default-made token identifies none.
class ObserverToken {
  public:
    ObserverToken() = default;
    bool valid() const { return id_ != 0; }
    friend bool operator==(const ObserverToken&, const ObserverToken&) = default;

  private:
    friend class NotificationCenter;
    explicit ObserverToken(std::uint64_t id) : id_(id) {}
    std::uint64_t id_ = 0;
};

class NotificationCenter {
  public:
    using Observer = std::function<void(const Notification&)>;

    // The process-wide centre, made on first use.
    static NotificationCenter& defaultCenter();

    NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;
    ~NotificationCenter();

    // Registers an observer for notifications named `name` (std::nullopt: every name) whose object is `object`
    // (nullptr: any object; otherwise only that very object, compared by identity). The centre keeps only a weak
    // reference to `object`: once it is gone the registration matches nothing. `owner` optionally tags the
    // registration so that removeObservers(owner) drops all of an owner's registrations at once.
    ObserverToken addObserver(std::optional<std::u16string> name, const ObjectPtr& object, Observer observer,
                              const void* owner = nullptr);
    // Drops the registration; unknown or empty tokens are ignored. After it returns the observer is not called
    // again by this thread's deliveries, nor by deliveries that start afterwards.
    void removeObserver(const ObserverToken& token);
    // Drops every registration tagged with `owner` (nullptr is ignored).
    void removeObservers(const void* owner);

    void post(const Notification& notification);
    void post(std::u16string name, ObjectPtr object = nullptr, std::shared_ptr<DictionaryBox> userInfo = nullptr);
    void postOnMainQueue(Notification notification);
    void postOnMainQueue(std::u16string name, ObjectPtr object = nullptr,
                         std::shared_ptr<DictionaryBox> userInfo = nullptr);
    void enqueueWhenIdle(Notification notification);

    // Number of registrations (for tests and diagnostics).
    std::size_t observerCount() const;

    struct Registration;  // one observer with its filter

  private:
    mutable Mutex mutex_;
    std::vector<std::shared_ptr<Registration>> registrations_ KOLVAET_GUARDED_BY(mutex_);
    std::uint64_t nextId_ KOLVAET_GUARDED_BY(mutex_) = 1;
    // The main queue may deliver after this centre is gone; queued deliveries hold only this weak handle.
    std::shared_ptr<NotificationCenter*> self_;
};

// Removes its registration when destroyed: keep one as a member of the observing object.
class ScopedObserver {
  public:
    ScopedObserver() = default;
    ScopedObserver(NotificationCenter& center, ObserverToken token) : center_(&center), token_(token) {}
    ScopedObserver(ScopedObserver&& other) noexcept;
    ScopedObserver& operator=(ScopedObserver&& other) noexcept;
    ScopedObserver(const ScopedObserver&) = delete;
    ScopedObserver& operator=(const ScopedObserver&) = delete;
    ~ScopedObserver() { reset(); }

    void reset();
    const ObserverToken& token() const { return token_; }

  private:
    NotificationCenter* center_ = nullptr;
    ObserverToken token_;
};

}  // namespace platform
