// ZYRStringProperties: a small map from texts to texts (HTTP headers and cookies of the connection properties, the
// headers of a failed HTTP exchange).
//
// Keys compare exactly (case matters). A key never maps to an absent value: storing an absent value removes the
// key. Entries have no defined order. Absent arguments are answered, not refused (nullopt, false, nothing done),
// except an absent key given to add(), which throws ZYRNullPointerException 22401 and changes nothing.
//
// Ownership: the map owns its dictionary; dictionary() hands out the live one, shared. Threads: no lock; one thread
// at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Object.h"

namespace objectlayer {

class ZYRStringList;

class ZYRStringProperties final : public platform::Object {
  public:
    using OptionalText = std::optional<std::u16string>;

    ZYRStringProperties();
    // initWithDictionary: a new dictionary holding a copy of the entries (text values as they are, other objects as
    // their text form, null values left out); later changes on either side are not seen by the other.
    explicit ZYRStringProperties(const platform::DictionaryBox& dictionary);
    static std::shared_ptr<ZYRStringProperties> getInstance() { return std::make_shared<ZYRStringProperties>(); }

    // Stores the value under the key, replacing an earlier value; an absent value removes the key.
    // An absent key throws ZYRNullPointerException with error code 22401.
    void addWithValue(const OptionalText& key, const OptionalText& value);
    void add(const OptionalText& key, const OptionalText& value) { addWithValue(key, value); }
    // The value under the key; nullopt for an absent key or a key without entry.
    OptionalText item(const OptionalText& key) const;
    bool containsKey(const OptionalText& key) const;
    // Whether some entry holds an equal value; false for an absent value.
    bool containsValue(const OptionalText& value) const;
    void remove(const OptionalText& key);
    void clear();
    int32_t size() const;
    // New, independent lists of the keys / of the values (a value stored under several keys once per key).
    std::shared_ptr<ZYRStringList> keys() const;
    std::shared_ptr<ZYRStringList> values() const;
    // The live backing dictionary (StringBox values): changes made through it change the map.
    const std::shared_ptr<platform::DictionaryBox>& dictionary() const { return d_; }

    std::u16string description() const override { return d_->description(); }

  private:
    std::shared_ptr<platform::DictionaryBox> d_;
};

}  // namespace objectlayer
