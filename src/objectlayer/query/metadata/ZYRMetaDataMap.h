// ZYRMetaDataMap: the name-keyed index shared by the attribute, operation, class, entity and service maps.
//
// A map holds a list of its members and a dictionary from member name to member. Keys are compared exactly
// (case-sensitive). add() of nullptr stores the platform's null marker, so containsKey() is true for that key
// while item() gives nullptr. Indexing a list (the subclasses' setAttributes(), setOperations() ...): when the
// list is the one already held nothing happens; otherwise the map holds the new list and adds, in list order,
// every member of the indexed kind under its name, a later member replacing an earlier one of the same name.
// Entries already in the dictionary stay, and remove() / clear() change the dictionary only, never the list.
// Members without a name, and list items of another kind, are skipped.
//
// Ownership: the map shares its list and its members. Threads: no lock; a map is filled by the thread that builds
// the metadata and only read afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Object.h"

namespace objectlayer {

namespace metadata_detail {
inline const std::optional<std::u16string>& keyOf(const std::optional<std::u16string>& name) {
    return name;
}
inline std::optional<std::u16string> keyOf(const std::u16string& name) {
    return name;
}
}  // namespace metadata_detail

template <class Member>
class ZYRMetaDataMap : public platform::Object {
  public:
    using MemberPtr = std::shared_ptr<Member>;

    // Stores the value under the key, replacing an earlier one; nullptr is stored as the null marker.
    void add(std::u16string key, MemberPtr value) {
        dictionary_->set(std::move(key), value ? platform::ObjectPtr(std::move(value)) : platform::NullBox::null());
    }
    // The stored member; nullptr when the key is absent, holds the null marker, or holds an object of another kind
    // (possible only through a dictionary given to the setter).
    MemberPtr item(std::u16string_view key) const { return std::dynamic_pointer_cast<Member>(dictionary_->get(key)); }
    // Whether the key is present, also when it holds the null marker.
    bool containsKey(std::u16string_view key) const { return dictionary_->contains(key); }
    void remove(std::u16string_view key) { dictionary_->remove(key); }
    void clear() { dictionary_->clear(); }
    // New lists of the keys / the stored values (null markers included), in no defined order.
    std::shared_ptr<ZYRStringList> keys() const {
        auto list = ZYRStringList::listWithCapacity(static_cast<int32_t>(dictionary_->size()));
        for (const auto& entry : dictionary_->entries())
            list->add(entry.first);
        return list;
    }
    std::shared_ptr<ZYRObjectList> values() const {
        auto list = ZYRObjectList::listWithCapacity(static_cast<int32_t>(dictionary_->size()));
        for (const auto& entry : dictionary_->entries())
            list->add(entry.second);
        return list;
    }

  protected:
    ZYRMetaDataMap() : list_(ZYRObjectList::getInstance()), dictionary_(std::make_shared<platform::DictionaryBox>()) {}
    ~ZYRMetaDataMap() override = default;

    const std::shared_ptr<ZYRObjectList>& heldList() const { return list_; }
    // Holds the list without indexing it.
    void holdList(std::shared_ptr<ZYRObjectList> list) { list_ = std::move(list); }
    // The indexing operation (see the header comment).
    void indexList(std::shared_ptr<ZYRObjectList> list) {
        if (list == list_)
            return;
        list_ = std::move(list);
        indexHeldList();
    }
    // Adds every indexed member of the held list under its name.
    void indexHeldList() {
        if (!list_)
            return;
        for (int32_t i = 0; i < list_->size(); ++i) {
            auto member = std::dynamic_pointer_cast<Member>(list_->item(i));
            if (!member || !indexes(*member))
                continue;
            const auto& key = metadata_detail::keyOf(member->name());
            if (key)
                dictionary_->set(*key, member);
        }
    }
    // Whether a member of the list is indexed; every one by default.
    virtual bool indexes(const Member&) const { return true; }

    const std::shared_ptr<platform::DictionaryBox>& dictionary() const { return dictionary_; }
    // nullptr gives a new empty dictionary.
    void setDictionary(std::shared_ptr<platform::DictionaryBox> dictionary) {
        dictionary_ = dictionary ? std::move(dictionary) : std::make_shared<platform::DictionaryBox>();
    }

  private:
    std::shared_ptr<ZYRObjectList> list_;
    std::shared_ptr<platform::DictionaryBox> dictionary_;
};

}  // namespace objectlayer
