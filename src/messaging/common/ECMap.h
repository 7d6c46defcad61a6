// ECMap<KEY, VALUE>: a map kept in ascending key order (KEY needs < and ==). It owns its entries and copies keys
// and values in; a VALUE that is a pointer is not freed. Pointers to stored values stay valid until their entry is
// removed. GetFirst / GetNext and GetFirstKey / GetNextKey walk the values and keys in key order with their own
// positions. One thread at a time.
#pragma once

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "messaging/common/Allocation.h"
#include "messaging/common/Assert.h"
#include "messaging/common/ECArray.h"
#include "messaging/common/MessagingTypes.h"

template <typename KEY, typename VALUE>
class ECMap {
  public:
    struct Entry {
        KEY key;
        VALUE value;
    };

    ECMap() = default;
    ECMap(const ECMap& other) { *this = other; }
    ECMap& operator=(const ECMap& other) {
        if (this == &other)
            return *this;
        entries_.clear();
        for (const auto& entry : other.entries_) {
            // When an entry cannot be had the copy stops there (assertion "EVFALSE").
            std::unique_ptr<Entry> copy = TryMakeUnique<Entry>(entry->key, entry->value);
            if (copy != nullptr && !reserveOneMore())
                copy.reset();
            if (!qdipAssert(copy != nullptr, "EVFALSE", __PRETTY_FUNCTION__, __FILE__, __LINE__))
                break;
            entries_.push_back(std::move(copy));
        }
        valueIndex_ = other.valueIndex_;
        keyIndex_ = other.keyIndex_;
        return *this;
    }

    // Inserts, or replaces the value of an existing key; *stored (when given) receives the stored value. 0, or
    // -500 (assertion "pnew", the map unchanged and *stored untouched) when a new entry cannot be had.
    ETINT32 Put(const KEY& key, const VALUE& value, VALUE** stored = nullptr) {
        ETINT32 index = 0;
        Entry* entry = nullptr;
        if (FindKey(key, index, &entry)) {
            entry->value = value;
        } else {
            std::unique_ptr<Entry> fresh = TryMakeUnique<Entry>(key, value);
            if (fresh != nullptr && !reserveOneMore())
                fresh.reset();
            if (!qdipAssert(fresh != nullptr, "pnew", __PRETTY_FUNCTION__, __FILE__, __LINE__))
                return ERR_OutOfMemory;
            entry = fresh.get();
            entries_.insert(entries_.begin() + index, std::move(fresh));  // within the reserved capacity
        }
        if (stored != nullptr)
            *stored = &entry->value;
        return ERR_Success;
    }
    VALUE* Get(const KEY& key) {
        ETINT32 index = 0;
        Entry* entry = nullptr;
        return FindKey(key, index, &entry) ? &entry->value : nullptr;
    }
    // True when found; index is the entry's position, or where the key would go.
    bool FindKey(const KEY& key, ETINT32& index, Entry** found = nullptr) const {
        auto at = std::lower_bound(entries_.begin(), entries_.end(), key,
                                   [](const std::unique_ptr<Entry>& e, const KEY& k) { return e->key < k; });
        index = static_cast<ETINT32>(at - entries_.begin());
        bool hit = at != entries_.end() && (*at)->key == key;
        if (found != nullptr)
            *found = hit ? at->get() : nullptr;
        return hit;
    }
    // 0 whether or not the key was there.
    ETINT32 Remove(KEY key) {
        ETINT32 index = 0;
        if (FindKey(key, index))
            entries_.erase(entries_.begin() + index);
        return ERR_Success;
    }
    ETINT32 RemoveAll() {
        entries_.clear();
        return ERR_Success;
    }
    ETINT32 GetLength() const { return static_cast<ETINT32>(entries_.size()); }

    VALUE* GetFirst() {
        valueIndex_ = 0;
        return valueAt(valueIndex_);
    }
    VALUE* GetNext() { return valueAt(++valueIndex_); }
    const KEY* GetFirstKey() {
        keyIndex_ = 0;
        return keyAt(keyIndex_);
    }
    const KEY* GetNextKey() { return keyAt(++keyIndex_); }

    // The keys in ascending order, appended to `keys` or replacing its elements. An empty map leaves `keys` alone.
    ETINT32 GetKeyArray(ECArray<KEY>& keys, ETBOOLEAN append) const {
        if (entries_.empty())
            return ERR_Success;
        ETINT32 start = append ? keys.GetLength() : 0;
        if (ETINT32 rc = keys.SetLength(start + GetLength(), false); rc != ERR_Success)
            return rc;
        for (size_t i = 0; i < entries_.size(); ++i)
            keys[start + static_cast<ETINT32>(i)] = entries_[i]->key;
        return ERR_Success;
    }

  private:
    bool reserveOneMore() {
        try {
            if (entries_.size() == entries_.capacity())
                entries_.reserve(entries_.size() * 2 + 1);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    VALUE* valueAt(size_t i) { return i < entries_.size() ? &entries_[i]->value : nullptr; }
    const KEY* keyAt(size_t i) { return i < entries_.size() ? &entries_[i]->key : nullptr; }

    std::vector<std::unique_ptr<Entry>> entries_;  // ascending by key
    size_t valueIndex_ = 0;
    size_t keyIndex_ = 0;
};
