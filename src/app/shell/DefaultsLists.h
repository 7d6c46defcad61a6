// Lists of texts kept in the user defaults (pending creations and closures, queued groups): each change reads,
// changes and writes the list back under one process-wide lock, so changes from the start-up thread, the
// synchronising threads and the main thread never lose one another's entries.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The lock of every read-modify-write of a defaults list. Recursive: a change may read another list.
std::recursive_mutex& defaultsListsLock();

// The list under the key; nullopt when absent (or not a list).
std::optional<std::vector<std::u16string>> readDefaultsList(std::u16string_view key);
void writeDefaultsList(std::u16string_view key, const std::vector<std::u16string>& list);
// Under the lock: reads the list (absent: empty, `existed` false), lets `change` edit it and writes it back when
// `change` returns true.
void changeDefaultsList(std::u16string_view key,
                        const std::function<bool(std::vector<std::u16string>& list, bool existed)>& change);

}  // namespace app
