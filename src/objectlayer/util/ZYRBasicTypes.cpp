/*
 * Creates the shared type descriptors and keeps the locked table that finds them by name. An
 * accessor builds its descriptor on the first call and hands out the same pointer afterwards, so
 * descriptors can be compared by address. The constructor fills the table through those accessors;
 * later changes touch only the table, not the descriptors. Public table operations hold the mutex
 * throughout and must not call one another, because std::mutex is not recursive.
 */
#include "objectlayer/util/ZYRBasicTypes.h"

#include "objectlayer/util/ZYRTypedLists.h"

namespace objectlayer {

#define ZYR_BASIC_TYPE_DEFINITION(accessor, code, name, nullable)                                       \
    const ZYRDataType::Ptr& ZYRBasicTypes::accessor() {                                                 \
        static const ZYRDataType::Ptr descriptor = std::make_shared<ZYRDataType>(code, name, nullable); \
        return descriptor;                                                                              \
    }
ZYR_BASIC_TYPE_DESCRIPTORS(ZYR_BASIC_TYPE_DEFINITION)
#undef ZYR_BASIC_TYPE_DEFINITION

ZYRBasicTypes& ZYRBasicTypes::instance() {
    static ZYRBasicTypes types;
    return types;
}

ZYRBasicTypes::ZYRBasicTypes() {
    // Every basic descriptor by its name, except n_void: "void?" names an object type.
#define ZYR_BASIC_TYPE_ENTRY(accessor, code, name, nullable) \
    if (accessor() != n_void())                              \
        table_.set(name, accessor());
    // The test compares addresses, not codes: t_void shares code 0 with n_void but is another
    // object, so "void" stays in the table.
    ZYR_BASIC_TYPE_DESCRIPTORS(ZYR_BASIC_TYPE_ENTRY)
#undef ZYR_BASIC_TYPE_ENTRY
}

void ZYRBasicTypes::add(std::u16string name, ZYRDataType::Ptr type) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A null type is stored as a marker object so that the name still counts as present.
    table_.set(std::move(name), type ? platform::ObjectPtr(std::move(type)) : platform::NullBox::null());
}

void ZYRBasicTypes::remove(std::u16string_view name) {
    std::lock_guard<std::mutex> lock(mutex_);
    table_.remove(name);
}

void ZYRBasicTypes::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    table_.clear();
}

bool ZYRBasicTypes::containsKey(std::u16string_view name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return table_.contains(name);
}

ZYRDataType::Ptr ZYRBasicTypes::item(std::u16string_view name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The null marker is not a ZYRDataType, so the cast turns it into nullptr; containsKey() tells
    // such an entry from a missing name.
    return std::dynamic_pointer_cast<ZYRDataType>(table_.get(name));
}

// The list is filled under the lock and is the caller's own afterwards. keys() and values() lock
// separately, so their positions match only if no other thread changes the table between the two
// calls.
std::shared_ptr<ZYRStringList> ZYRBasicTypes::keys() const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto list = ZYRStringList::listWithCapacity(static_cast<int32_t>(table_.size()));
    for (const auto& entry : table_.entries())
        list->add(entry.first);
    return list;
}

std::shared_ptr<ZYRObjectList> ZYRBasicTypes::values() const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto list = ZYRObjectList::listWithCapacity(static_cast<int32_t>(table_.size()));
    for (const auto& entry : table_.entries())
        list->addObject(entry.second);
    return list;
}

int32_t ZYRBasicTypes::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int32_t>(table_.size());
}

}  // namespace objectlayer
