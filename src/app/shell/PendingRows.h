// What the pending-operation counters and the submission share: the pending rows of a generated class as typed
// objects, and the key lists they build. Internal to the shell.
#pragma once

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/text/Utf.h"

namespace app::pending {

using Keys = std::vector<std::u16string>;

// The class's pending rows (getPendingObjects), in the order the package gives them.
template <class E>
std::vector<std::shared_ptr<E>> rowsOf() {
    std::vector<std::shared_ptr<E>> rows;
    const auto list = E::getPendingObjects();
    if (!list)
        return rows;
    rows.reserve(static_cast<std::size_t>(list->size()));
    for (int32_t i = 0; i < list->size(); ++i) {
        if (auto row = std::dynamic_pointer_cast<E>(list->objectAtIndex(i)))
            rows.push_back(std::move(row));
    }
    return rows;
}

inline void add(Keys& keys, const std::u16string& key) {
    keys.push_back(key);
}
inline void addOnce(Keys& keys, const std::u16string& key) {
    if (std::find(keys.begin(), keys.end(), key) == keys.end())
        keys.push_back(key);
}
// "[a, b]": the key list as the console lines show it.
inline std::u16string text(const Keys& keys) {
    std::u16string out = u"[";
    for (std::size_t i = 0; i < keys.size(); ++i)
        out += (i ? u", " : u"") + keys[i];
    return out + u"]";
}

// The failure's text for a log line.
inline std::u16string textOf(const std::exception& e) {
    return platform::u16(e.what());
}

}  // namespace app::pending
