// The name search of a list screen (the points of sale, and the distributors' list above them): it runs off the
// main thread over the rows the list held when it started, and its answer comes back on the main thread only while
// the list still lives.
//
// Threads: start it on the main thread; `deliver` runs there.
#pragma once

#include <cstdint>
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

// What the list keeps of its searches: `alive` expires with the list; `generation` counts the searches and edits
// of the text (a result of an older one is dropped); `inFlight` counts the list's background work still out. The
// counters are the list's members, touched on the main thread only and only while `alive` holds.
struct ListSearchCounters {
    std::weak_ptr<bool> alive;
    std::uint64_t* generation;
    int* inFlight;
};

// Runs `search(*rows, text)` in the background, then on the main thread, while the list lives, counts the work as
// done and gives the result to `deliver` unless a newer search or edit came since. Whether the search is still on is
// for `deliver` to decide.
template <typename Row>
void searchNamesInBackground(ListRows<Row> rows, std::u16string text,
                             std::vector<Row> (*search)(const std::vector<Row>&, std::u16string_view),
                             ListSearchCounters counters, std::function<void(ListRows<Row>)> deliver,
                             const std::string& taskName) {
    const std::uint64_t generation = ++*counters.generation;
    ++*counters.inFlight;
    platform::performInBackground(
        [rows = std::move(rows), text = std::move(text), search, counters, generation,
         deliver = std::move(deliver)]() mutable {
            ListRows<Row> result = std::make_shared<const std::vector<Row>>(search(*rows, text));
            platform::MainQueue::async(
                [counters, generation, deliver = std::move(deliver), result = std::move(result)]() mutable {
                    if (counters.alive.expired())
                        return;
                    --*counters.inFlight;
                    if (generation == *counters.generation)
                        deliver(std::move(result));
                });
        },
        taskName);
}

}  // namespace app
