/*
 * Keeps registrations in a mutex-guarded list and delivers each notification to those that match.
 * A delivery copies the matching shared pointers under the lock and calls the observers after
 * releasing it, so the list may change meanwhile; the atomic active flag carries a removal into
 * deliveries already under way. Work queued for the main thread reaches the centre through a weak
 * handle and ends in the same post().
 */
#include "platform/notify/NotificationCenter.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>

#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/StallWatch.h"

namespace platform {

// Once a registration is in the list only `active` changes, so post() can read the other fields
// without the lock; `active` is atomic because a removal may set it while another thread delivers.
struct NotificationCenter::Registration {
    std::uint64_t id = 0;
    std::optional<std::u16string> name;
    bool anyObject = true;
    const Object* objectIdentity = nullptr;
    std::weak_ptr<Object> object;
    Observer observer;
    const void* owner = nullptr;
    std::atomic<bool> active{true};

    bool matches(const Notification& n) const {
        if (name && *name != n.name) {
            return false;
        }
        if (anyObject) {
            return true;
        }
        // Identity, and the object still alive (an address may be reused by a new object).
        return n.object.get() == objectIdentity && !object.expired();
    }
};

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::NotificationCenter() : self_(std::make_shared<NotificationCenter*>(this)) {}

NotificationCenter::~NotificationCenter() = default;

ObserverToken NotificationCenter::addObserver(std::optional<std::u16string> name, const ObjectPtr& object,
                                              Observer observer, const void* owner) {
    auto registration = std::make_shared<Registration>();
    registration->name = std::move(name);
    registration->anyObject = object == nullptr;
    registration->objectIdentity = object.get();
    registration->object = object;
    registration->observer = std::move(observer);
    registration->owner = owner;
    MutexLock lock(mutex_);
    // Taken under the same lock as the insertion, so ids rise in list order. Counting starts at 1,
    // which leaves 0 to the empty token.
    registration->id = nextId_++;
    registrations_.push_back(registration);
    return ObserverToken(registration->id);
}

void NotificationCenter::removeObserver(const ObserverToken& token) {
    if (!token.valid()) {
        return;
    }
    std::shared_ptr<Registration> removed;  // released outside the lock: its observer's captures may be heavy
    MutexLock lock(mutex_);
    auto it =
        std::find_if(registrations_.begin(), registrations_.end(), [&](const auto& r) { return r->id == token.id_; });
    if (it != registrations_.end()) {
        (*it)->active = false;
        removed = std::move(*it);
        registrations_.erase(it);
    }
}

void NotificationCenter::removeObservers(const void* owner) {
    if (owner == nullptr) {
        return;
    }
    // Declared before the lock and therefore destroyed after it is released: an observer's
    // captures may run destructors that call back into this centre.
    std::vector<std::shared_ptr<Registration>> removed;
    MutexLock lock(mutex_);
    for (auto it = registrations_.begin(); it != registrations_.end();) {
        if ((*it)->owner == owner) {
            (*it)->active = false;
            removed.push_back(std::move(*it));
            // erase() shifts the later entries down and returns the next one to examine, so the
            // remaining observers keep their delivery order.
            it = registrations_.erase(it);
        } else {
            ++it;
        }
    }
}

void NotificationCenter::post(const Notification& notification) {
    // Shared ownership keeps an observer's function alive while it runs, even if it removes its
    // own registration.
    std::vector<std::shared_ptr<Registration>> targets;
    {
        MutexLock lock(mutex_);
        for (const auto& r : registrations_) {
            if (r->matches(notification)) {
                targets.push_back(r);
            }
        }
    }
    // Its observers' work is named after it when the main thread is watched for stalls.
    std::optional<StallWatch::Scope> named;
    // The label is built only when it will be used. Each UTF-16 unit outside ASCII becomes one
    // '?', so "Tür" gives notification "T?r". The scope then lasts until post() returns.
    if (!targets.empty() && StallWatch::watching()) {
        std::string label = "notification \"";
        for (const char16_t c : notification.name)
            label += c < 0x80 ? static_cast<char>(c) : '?';
        named.emplace(label + "\"");
    }
    for (const auto& r : targets) {
        // Checked just before each call, not once for the snapshot, so that an earlier observer
        // can still cancel a later one.
        if (r->active) {
            r->observer(notification);
        }
    }
}

void NotificationCenter::post(std::u16string name, ObjectPtr object, std::shared_ptr<DictionaryBox> userInfo) {
    post(Notification{std::move(name), std::move(object), std::move(userInfo)});
}

void NotificationCenter::postOnMainQueue(Notification notification) {
    if (isMainThread()) {
        post(notification);
        return;
    }
    std::weak_ptr<NotificationCenter*> center = self_;
    MainQueue::async([center, notification = std::move(notification)]() {
        // Locking keeps only the small handle alive, not the centre itself, so this check is sound
        // only while the centre is destroyed on the main thread.
        if (auto self = center.lock()) {
            (*self)->post(notification);
        }
    });
}

void NotificationCenter::postOnMainQueue(std::u16string name, ObjectPtr object,
                                         std::shared_ptr<DictionaryBox> userInfo) {
    postOnMainQueue(Notification{std::move(name), std::move(object), std::move(userInfo)});
}

void NotificationCenter::enqueueWhenIdle(Notification notification) {
    std::weak_ptr<NotificationCenter*> center = self_;
    MainQueue::asyncWhenIdle([center, notification = std::move(notification)]() {
        if (auto self = center.lock()) {
            (*self)->post(notification);
        }
    });
}

std::size_t NotificationCenter::observerCount() const {
    MutexLock lock(mutex_);
    // Includes registrations whose object has gone: they match nothing but stay listed until
    // removed.
    return registrations_.size();
}

ScopedObserver::ScopedObserver(ScopedObserver&& other) noexcept : center_(other.center_), token_(other.token_) {
    // Emptying the source makes its destructor's reset() do nothing; otherwise it would remove the
    // registration just handed over.
    other.center_ = nullptr;
    other.token_ = {};
}

ScopedObserver& ScopedObserver::operator=(ScopedObserver&& other) noexcept {
    if (this != &other) {
        // Drops the registration held so far before taking the new one. Without the self-check
        // above, this would remove the very registration being assigned.
        reset();
        center_ = other.center_;
        token_ = other.token_;
        other.center_ = nullptr;
        other.token_ = {};
    }
    return *this;
}

void ScopedObserver::reset() {
    // The centre is held by plain pointer and must outlive this object. Clearing both fields
    // afterwards makes a second reset() harmless.
    if (center_ != nullptr) {
        center_->removeObserver(token_);
    }
    center_ = nullptr;
    token_ = {};
}

}  // namespace platform
