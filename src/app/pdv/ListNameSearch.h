// The name search of a list screen (the points of sale, and the distributors' list above them): it runs off the
// main thread over the rows the list held when it started, and its answer comes back on the main thread only while
// the list still lives.
//
// Threads: start it on the main thread; `deliver` runs there.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dispatch/MainQueue.h"

namespace app {

template <typename Row>
using ListRows = std::shared_ptr<const std::vector<Row>>;

// Runs `search(*rows, text)` in the background, then `deliver(result)` on the main thread unless `alive` has
// expired by then. Which answer is still wanted (a newer search, an emptied text) is for `deliver` to decide.
template <typename Row>
void searchNamesInBackground(ListRows<Row> rows, std::u16string text,
                             std::vector<Row> (*search)(const std::vector<Row>&, std::u16string_view),
                             std::weak_ptr<bool> alive, std::function<void(ListRows<Row>)> deliver,
                             const std::string& taskName) {
    platform::performInBackground(
        [rows = std::move(rows), text = std::move(text), search, alive = std::move(alive),
         deliver = std::move(deliver)]() mutable {
            ListRows<Row> result = std::make_shared<const std::vector<Row>>(search(*rows, text));
            platform::MainQueue::async(
                [alive = std::move(alive), deliver = std::move(deliver), result = std::move(result)]() mutable {
                    if (!alive.expired())
                        deliver(std::move(result));
                });
        },
        taskName);
}

}  // namespace app
