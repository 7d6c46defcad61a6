// ZYRJsonObject: a JSON object, its members kept in the order in which they were first stored.
//
// Members live in one array (name, value), made in the parser's arena for a parsed object (ZYRJsonMemberList); a null member holds nullptr, so it counts for containsKey() and keys()
// but reads back as absent. Lookup scans the vector while the object is small and uses an open-addressing index of
// member positions once it grows past kIndexThreshold members, so building and reading entity JSON stays linear.
// Storing under an existing name replaces the value in place (the member keeps its position).
//
// Typed access (see ZYRJsonValue for the conversions and their errors): get<Type>(name), getNullable<Type>(name),
// set<Type>(name, value), setNullable<Type>(name, value) for every scalar type, plus getArray / getObject /
// setArray / setObject. A setter converts before it stores, so a failed setter leaves the object unchanged.
//
// Ownership: the object shares the values stored in it. Threads: not synchronised; one thread at a time, or shared
// read-only once built.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "objectlayer/json/ZYRJsonMemberList.h"
#include "objectlayer/json/ZYRJsonValue.h"
#include "platform/core/Object.h"

namespace objectlayer {

class ZYRStringList;
class ZYRObjectList;

class ZYRJsonObject final : public platform::Object {
  public:
    // A member; value nullptr is JSON null.
    using Member = ZYRJsonMemberList::Member;
    // Up to this many members a scan of the short names is as quick as hashing them, and needs no index to build.
    static constexpr std::size_t kIndexThreshold = 16;

    ZYRJsonObject() = default;
    static std::shared_ptr<ZYRJsonObject> getInstance() { return std::make_shared<ZYRJsonObject>(); }

    // Stores the value under the name (replacing an earlier value); nullptr and the null markers store JSON null.
    void add(std::u16string name, platform::ObjectPtr value);
    // add() of each member in order, for values made by a parser: JSON values or nullptr, never a null marker.
    // The members are moved from. Into an empty object, the members' array is made in the arena when it fits a cell.
    void addParsed(std::span<Member> members);
    void addParsed(ZYRJsonValueArena& arena, std::span<Member> members);
    // The value; nullptr for a missing and for a null member.
    platform::ObjectPtr item(std::u16string_view name) const;
    // The value without a reference count change; nullptr as item(). Valid until the member is changed.
    const platform::Object* find(std::u16string_view name) const;
    // Whether the object has a member of that name, null members included.
    bool containsKey(std::u16string_view name) const { return indexOf(name) >= 0; }
    // Removes the member; a missing name changes nothing.
    void remove(std::u16string_view name);
    void clear();
    int32_t size() const { return static_cast<int32_t>(members_.size()); }
    // Room for n members without reallocation.
    void reserve(std::size_t n) { members_.reserve(n); }

    // New lists of the names / values in member order; a null member contributes a ZYRNull marker to values().
    std::shared_ptr<ZYRStringList> keys() const;
    std::shared_ptr<ZYRObjectList> values() const;
    // The members themselves, in order (the object's map); valid until the object is changed.
    std::span<const Member> members() const { return members_.members(); }

    // The compact JSON text.
    std::u16string toString() const;
    std::u16string description() const override { return toString(); }

#define ZYR_JSON_OBJECT_ACCESSORS(Type, In, Out, NIn, NOut)            \
    Out get##Type(std::u16string_view name) const {                    \
        return ZYRJsonValue::get##Type(itemRef(name));                 \
    }                                                                  \
    NOut getNullable##Type(std::u16string_view name) const {           \
        return ZYRJsonValue::getNullable##Type(itemRef(name));         \
    }                                                                  \
    void set##Type(std::u16string name, In value) {                    \
        add(std::move(name), ZYRJsonValue::from##Type(value));         \
    }                                                                  \
    void setNullable##Type(std::u16string name, NIn value) {           \
        add(std::move(name), ZYRJsonValue::fromNullable##Type(value)); \
    }
    ZYR_JSON_SCALAR_TYPES(ZYR_JSON_OBJECT_ACCESSORS)
#undef ZYR_JSON_OBJECT_ACCESSORS

    std::shared_ptr<ZYRJsonArray> getArray(std::u16string_view name) const {
        return ZYRJsonValue::getArray(itemRef(name));
    }
    std::shared_ptr<ZYRJsonObject> getObject(std::u16string_view name) const {
        return ZYRJsonValue::getObject(itemRef(name));
    }
    void setArray(std::u16string name, const std::shared_ptr<ZYRJsonArray>& value) {
        add(std::move(name), ZYRJsonValue::fromArray(value));
    }
    void setObject(std::u16string name, const std::shared_ptr<ZYRJsonObject>& value) {
        add(std::move(name), ZYRJsonValue::fromObject(value));
    }

  private:
    // The stored value, or a shared nullptr for a missing member; valid until the object changes.
    const platform::ObjectPtr& itemRef(std::u16string_view name) const;
    // Position of the member, -1 when missing.
    int32_t indexOf(std::u16string_view name) const;
    void rebuildIndex();
    // add() once the value is known not to be a null marker.
    void store(ZYRJsonText&& name, platform::ObjectPtr&& value);
    void indexInsert(std::size_t position);

    ZYRJsonMemberList members_;
    // Open addressing over members_: each slot holds position + 1, 0 when free. Empty while the object is small.
    std::vector<uint32_t> slots_;
};

}  // namespace objectlayer
