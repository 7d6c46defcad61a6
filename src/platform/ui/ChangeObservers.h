// ChangeObservers: the listeners of one object's "changed" signal (a screen's). Each listener adds itself and
// keeps the ChangeObservation it gets back; dropping that removes the listener, so a view and the views inside
// it that show the same object each listen for as long as they live. Main thread only.
//
// A notification calls the listeners added before it, in the order they were added. A listener removed during
// a notification (a refresh that deletes a sibling view) is not called afterwards in it; one added during it is
// first called by the next one.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ui {

class ChangeObservers;

// One listener's registration; removes it when destroyed or reset. A default-made one holds none.
class ChangeObservation {
  public:
    ChangeObservation() = default;
    ChangeObservation(ChangeObservation&& other) noexcept = default;
    ChangeObservation& operator=(ChangeObservation&& other) noexcept {
        if (this != &other) {
            reset();
            entries_ = std::move(other.entries_);
            entry_ = std::move(other.entry_);
        }
        return *this;
    }
    ChangeObservation(const ChangeObservation&) = delete;
    ChangeObservation& operator=(const ChangeObservation&) = delete;
    ~ChangeObservation() { reset(); }

    // Whether the listener is still registered (false once the observed object is gone).
    bool active() const;
    void reset();

  private:
    friend class ChangeObservers;
    struct Entry {
        std::function<void()> call;
        bool active = true;
    };
    using Entries = std::vector<std::shared_ptr<Entry>>;

    ChangeObservation(std::weak_ptr<Entries> entries, std::weak_ptr<Entry> entry)
        : entries_(std::move(entries)), entry_(std::move(entry)) {}

    std::weak_ptr<Entries> entries_;
    std::weak_ptr<Entry> entry_;
};

class ChangeObservers {
  public:
    ChangeObservers() = default;
    // A copy of the observed object starts with no listeners; the listeners stay with the object they chose.
    ChangeObservers(const ChangeObservers&) {}
    ChangeObservers& operator=(const ChangeObservers&) { return *this; }
    ~ChangeObservers() = default;

    [[nodiscard]] ChangeObservation add(std::function<void()> observer) {
        auto entry = std::make_shared<ChangeObservation::Entry>();
        entry->call = std::move(observer);
        entries_->push_back(entry);
        return ChangeObservation(entries_, entry);
    }

    void notify() {
        // A copy: listeners may add and remove listeners, or drop the observed object, while they run.
        const ChangeObservation::Entries listeners = *entries_;
        for (const auto& entry : listeners) {
            if (entry->active && entry->call) {
                entry->call();
            }
        }
    }

    std::size_t size() const { return entries_->size(); }

  private:
    std::shared_ptr<ChangeObservation::Entries> entries_ = std::make_shared<ChangeObservation::Entries>();
};

inline bool ChangeObservation::active() const {
    const auto entry = entry_.lock();
    return entry && entry->active && !entries_.expired();
}

inline void ChangeObservation::reset() {
    if (const auto entry = entry_.lock()) {
        // The entry's function is kept: the listener may be the one running now.
        entry->active = false;
        if (const auto entries = entries_.lock()) {
            entries->erase(std::remove(entries->begin(), entries->end(), entry), entries->end());
        }
    }
    entry_.reset();
    entries_.reset();
}

}  // namespace ui
