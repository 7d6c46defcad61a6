/*
 * Keeps members in an array in the order they were first stored and finds them by name, by a scan
 * up to kIndexThreshold members and through the hash slots beyond that. Additions go through
 * store(), which looks the name up first; addParsed() bypasses it only for names that cannot be
 * repeats. An empty slots_ is what selects the scan, so code that adds, moves or drops members
 * must keep the slots in step with their positions.
 */
#include "objectlayer/json/ZYRJsonObject.h"

#include <functional>

#include "objectlayer/json/ZYRJsonWriter.h"
#include "objectlayer/util/ZYRTypedLists.h"

namespace objectlayer {

namespace {

std::size_t hashName(std::u16string_view name) {
    return std::hash<std::u16string_view>()(name);
}

}  // namespace

int32_t ZYRJsonObject::indexOf(std::u16string_view name) const {
    if (slots_.empty()) {
        for (std::size_t i = 0; i < members_.size(); ++i) {
            if (members_[i].first.view() == name)
                return static_cast<int32_t>(i);
        }
        return -1;
    }
    const std::size_t mask = slots_.size() - 1;
    // Linear probing, wrapping by the mask because the slot count is a power of two. It ends at a
    // free slot, and there is always one since at least half the slots are free.
    for (std::size_t slot = hashName(name) & mask;; slot = (slot + 1) & mask) {
        const uint32_t entry = slots_[slot];
        if (entry == 0)
            return -1;
        if (members_[entry - 1].first.view() == name)
            return static_cast<int32_t>(entry - 1);
    }
}

// Needs a built index and a name not yet in it: it takes the first free slot without comparing
// names.
void ZYRJsonObject::indexInsert(std::size_t position) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hashName(members_[position].first.view()) & mask;
    while (slots_[slot] != 0)
        slot = (slot + 1) & mask;
    slots_[slot] = static_cast<uint32_t>(position + 1);
}

void ZYRJsonObject::rebuildIndex() {
    slots_.clear();
    if (members_.size() <= kIndexThreshold)
        return;
    // For 17 members the capacity doubles from 16 to 64, as 32 is less than 34; that lasts until
    // the 33rd member, which needs 66 and gets 128.
    std::size_t capacity = 16;
    while (capacity < members_.size() * 2)
        capacity *= 2;  // load factor at most one half
    slots_.assign(capacity, 0);
    for (std::size_t i = 0; i < members_.size(); ++i)
        indexInsert(i);
}

void ZYRJsonObject::add(std::u16string name, platform::ObjectPtr value) {
    if (value && ZYRJsonValue::kindOf(value) == ZYRJsonValue::Kind::Null)
        value = nullptr;
    store(ZYRJsonText(name), std::move(value));
}

void ZYRJsonObject::addParsed(ZYRJsonValueArena& arena, std::span<Member> members) {
    if (members_.empty())
        members_.reserveIn(arena, members.size());
    addParsed(members);
}

void ZYRJsonObject::addParsed(std::span<Member> members) {
    members_.reserve(members_.size() + members.size());
    // Into an empty object, a name whose bit in `seen` is still clear repeats no earlier name, so its look-up is
    // skipped: in a parsed object most are, and the rest take store()'s look-up.
    const bool fresh = members_.empty();
    uint64_t seen = 0;
    for (Member& member : members) {
        // The shortcut fills at most 16 members, the most that may stand without an index. The
        // 17th goes to store(), which builds it.
        if (fresh && members_.size() < kIndexThreshold) {
            const std::u16string_view name = member.first.view();
            // Mixes only length, first and last character, so different names can share a bit:
            // "name" and "note" both give 59. The second then goes through store(), which finds no
            // match and appends it; a shared bit costs a look-up, never a member.
            const std::size_t mix = name.empty() ? 0 : (name.size() * 31 + name.front()) * 31 + name.back();
            const uint64_t bit = uint64_t{1} << (mix & 63);
            const bool maybeSeen = (seen & bit) != 0;
            seen |= bit;
            if (!maybeSeen) {
                members_.emplace_back(std::move(member.first), std::move(member.second));
                continue;
            }
        }
        store(std::move(member.first), std::move(member.second));
    }
}

void ZYRJsonObject::store(ZYRJsonText&& name, platform::ObjectPtr&& value) {
    const int32_t existing = indexOf(name.view());
    if (existing >= 0) {
        // The position is unchanged, so the index stays valid.
        members_[static_cast<std::size_t>(existing)].second = std::move(value);
        return;
    }
    // Appended before the index is touched, because rebuildIndex() counts this member and
    // indexInsert() reads its name from the array.
    members_.emplace_back(std::move(name), std::move(value));
    if (members_.size() <= kIndexThreshold)
        return;
    if (slots_.empty() || members_.size() * 2 > slots_.size()) {
        rebuildIndex();
    } else {
        indexInsert(members_.size() - 1);
    }
}

platform::ObjectPtr ZYRJsonObject::item(std::u16string_view name) const {
    const int32_t i = indexOf(name);
    return i < 0 ? nullptr : members_[static_cast<std::size_t>(i)].second;
}

const platform::ObjectPtr& ZYRJsonObject::itemRef(std::u16string_view name) const {
    // Static, so the reference returned for a missing name outlives the call.
    static const platform::ObjectPtr kMissing;
    const int32_t i = indexOf(name);
    return i < 0 ? kMissing : members_[static_cast<std::size_t>(i)].second;
}

const platform::Object* ZYRJsonObject::find(std::u16string_view name) const {
    const int32_t i = indexOf(name);
    return i < 0 ? nullptr : members_[static_cast<std::size_t>(i)].second.get();
}

void ZYRJsonObject::remove(std::u16string_view name) {
    const int32_t i = indexOf(name);
    if (i < 0)
        return;
    members_.erase(static_cast<std::size_t>(i));
    rebuildIndex();  // positions after the removed member moved down
}

void ZYRJsonObject::clear() {
    members_.clear();
    // Old slots would point at positions that no longer exist.
    slots_.clear();
}

std::shared_ptr<ZYRStringList> ZYRJsonObject::keys() const {
    auto list = ZYRStringList::listWithCapacity(size());
    for (const Member& member : members_)
        list->add(std::u16string(member.first.view()));
    return list;
}

std::shared_ptr<ZYRObjectList> ZYRJsonObject::values() const {
    auto list = ZYRObjectList::listWithCapacity(size());
    for (const Member& member : members_) {
        list->add(member.second ? member.second : platform::ObjectPtr(ZYRNull::getInstance()));
    }
    return list;
}

std::u16string ZYRJsonObject::toString() const {
    return ZYRJsonWriter::write(this);
}

}  // namespace objectlayer
