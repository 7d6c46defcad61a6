// ThreadSpecific<T>: one owned T per thread, destroyed when its thread ends (a POSIX thread key with a
// destructor). Every thread starts with no value.
//
// Meant for process-lifetime objects (a function-local static): destroying a ThreadSpecific deletes the key but
// not the values other threads still hold, and the main thread's value is not destroyed at process exit. A key
// that could not be created (the system's limit reached) makes ok() false: get() then gives nullptr and set()
// fails. Each thread sees only its own value, so the members need no lock.
#pragma once

#include <memory>
#include <utility>

#include <pthread.h>

namespace platform {

template <typename T>
class ThreadSpecific {
  public:
    ThreadSpecific() { ok_ = pthread_key_create(&key_, &destroy) == 0; }
    ~ThreadSpecific() {
        if (ok_)
            pthread_key_delete(key_);
    }
    ThreadSpecific(const ThreadSpecific&) = delete;
    ThreadSpecific& operator=(const ThreadSpecific&) = delete;

    bool ok() const { return ok_; }

    // The calling thread's value, nullptr when it has none. Owned by the slot.
    T* get() const { return ok_ ? static_cast<T*>(pthread_getspecific(key_)) : nullptr; }

    // Replaces the calling thread's value (the old one is destroyed). On failure `value` is destroyed, the old
    // value stays, and false is returned.
    [[nodiscard]] bool set(std::unique_ptr<T> value) {
        if (!ok_)
            return false;
        std::unique_ptr<T> old(get());
        if (pthread_setspecific(key_, value.get()) != 0) {
            old.release();  // still in the slot
            return false;
        }
        value.release();  // now owned by the slot
        return true;
    }

    // Hands the calling thread's value to the caller and empties the slot.
    std::unique_ptr<T> release() {
        std::unique_ptr<T> value(get());
        if (value && pthread_setspecific(key_, nullptr) != 0) {
            value.release();  // the slot could not be emptied: it keeps ownership
        }
        return value;
    }

    // Destroys the calling thread's value, if any.
    void reset() { release().reset(); }

  private:
    static void destroy(void* value) { std::unique_ptr<T> owned(static_cast<T*>(value)); }

    pthread_key_t key_{};
    bool ok_ = false;
};

}  // namespace platform
