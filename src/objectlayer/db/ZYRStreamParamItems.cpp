#include "objectlayer/db/ZYRStreamParamItems.h"

#include <cstddef>
#include <optional>

namespace objectlayer::stream_params {

namespace {

char16_t asciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool nameAt(std::u16string_view text, size_t at, std::u16string_view name) {
    if (text.size() - at < name.size() + 1)
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (asciiLower(text[at + i]) != asciiLower(name[i]))
            return false;
    }
    return text[at + name.size()] == u'=';
}

struct Span {
    size_t begin = 0;       // the item's first character
    size_t end = 0;         // one past its ";"
    size_t valueBegin = 0;  // the value, without quotes
    size_t valueEnd = 0;
};

// The item that starts at `at`, when one does: the quoted form first, then the plain one, each with the longest
// value that ends as the form requires.
std::optional<Span> itemAt(std::u16string_view text, size_t at, std::u16string_view name) {
    if (!nameAt(text, at, name))
        return std::nullopt;
    const size_t value = at + name.size() + 1;
    size_t run = value;  // the value's characters cannot go past the next "="
    while (run < text.size() && text[run] != u'=')
        ++run;
    if (value < text.size() && text[value] == u'"') {
        // The closing quote and ";" both lie before the "=" that ends the run.
        for (size_t quote = run; quote-- > value + 1;) {
            if (text[quote] == u'"' && quote + 1 < text.size() && text[quote + 1] == u';')
                return Span{at, quote + 2, value + 1, quote};
        }
    }
    for (size_t semicolon = run; semicolon-- > value;) {
        if (text[semicolon] == u';')
            return Span{at, semicolon + 1, value, semicolon};
    }
    return std::nullopt;
}

}  // namespace

AllItemsMatch findAllItems(std::u16string_view text, std::u16string_view name) {
    AllItemsMatch result;
    size_t copied = 0;  // text before this has been handled
    size_t at = 0;
    while (at < text.size()) {
        const std::optional<Span> span = itemAt(text, at, name);
        if (!span) {
            ++at;
            continue;
        }
        result.values.emplace_back(text.substr(span->valueBegin, span->valueEnd - span->valueBegin));
        result.remainder.append(text.substr(copied, span->begin - copied));
        copied = span->end;
        at = span->end;
    }
    result.remainder.append(text.substr(copied));
    return result;
}

ItemMatch findItem(std::u16string_view text, std::u16string_view name) {
    AllItemsMatch all = findAllItems(text, name);
    ItemMatch result;
    result.found = !all.values.empty();
    if (result.found)
        result.value = std::move(all.values.front());
    result.remainder = std::move(all.remainder);
    return result;
}

}  // namespace objectlayer::stream_params
