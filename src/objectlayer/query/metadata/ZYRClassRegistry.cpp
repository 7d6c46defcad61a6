#include "objectlayer/query/metadata/ZYRClassRegistry.h"

#include <map>
#include <mutex>
#include <string>

namespace objectlayer {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::u16string, const ZYRClassReference*, std::less<>> classes;  // guarded by mutex
};

Registry& registry() {
    static Registry one;
    return one;
}

}  // namespace

void ZYRClassRegistry::registerClass(const ZYRClassReference& klass) {
    if (klass.name.empty())
        return;
    auto& one = registry();
    std::lock_guard<std::mutex> lock(one.mutex);
    one.classes.insert_or_assign(std::u16string(klass.name), &klass);
}

const ZYRClassReference* ZYRClassRegistry::classNamed(std::u16string_view name) {
    auto& one = registry();
    std::lock_guard<std::mutex> lock(one.mutex);
    const auto it = one.classes.find(name);
    return it == one.classes.end() ? nullptr : it->second;
}

platform::ObjectPtr ZYRClassRegistry::newInstanceOf(std::u16string_view name) {
    // The factory runs unlocked: a class may register others (or look them up) while it makes its object.
    const ZYRClassReference* klass = classNamed(name);
    return klass ? klass->instantiate() : nullptr;
}

}  // namespace objectlayer
