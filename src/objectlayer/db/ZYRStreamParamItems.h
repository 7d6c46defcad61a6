// Items of a stream-parameter text ("name=value;name=\"value\";..."), as the connection profile finds and removes
// them: an item is the name (ignoring ASCII case), "=", a value that holds no "=", optionally between double
// quotes, and ";". Like the pattern name=("?)([^=]*)\1; searched leftmost with the value as long as possible,
// but in time linear in the text and with no recursion, since the text may come from the server.
//
// Threads: pure functions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace objectlayer::stream_params {

struct ItemMatch {
    bool found = false;
    std::u16string value;      // the first item's value, without its quotes
    std::u16string remainder;  // the text with every item of the name removed
};

ItemMatch findItem(std::u16string_view text, std::u16string_view name);

struct AllItemsMatch {
    std::vector<std::u16string> values;  // every item's value, in order, without quotes
    std::u16string remainder;            // the text with every item of the name removed
};

// As findItem(), collecting the value of every item.
AllItemsMatch findAllItems(std::u16string_view text, std::u16string_view name);

}  // namespace objectlayer::stream_params
