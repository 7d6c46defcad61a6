/*
 * Keeps a process-wide table from class name to base name and answers kind-of questions by walking
 * it upwards; one mutex guards each access.
 */
#include "platform/ui/Screen.h"

#include <map>
#include <mutex>

namespace ui {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::u16string, std::u16string, std::less<>> bases;
};

Registry& registry() {
    // Built on first use, so it is ready even for calls made during static initialisation.
    static Registry r;
    return r;
}

}  // namespace

void ScreenClasses::registerClass(std::u16string_view name, std::u16string_view base) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Registering a name again replaces its base.
    r.bases.insert_or_assign(std::u16string(name), std::u16string(base));
}

bool ScreenClasses::isKnown(std::u16string_view name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.bases.find(name) != r.bases.end();
}

bool ScreenClasses::isKindOf(std::u16string_view name, std::u16string_view base) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::u16string current(name);
    for (int depth = 0; depth < 64 && !current.empty(); ++depth) {  // a cycle in the table cannot hang us
        // Compared before the lookup, so a name is a kind of itself even when unregistered; an
        // empty name matches nothing.
        if (current == base) {
            return true;
        }
        auto it = r.bases.find(current);
        if (it == r.bases.end()) {
            return false;
        }
        current = it->second;
    }
    return false;
}

}  // namespace ui
