/*
 * Holds the recipes and pressed-name pairs in one process-wide table behind a single mutex.
 * Lookups hand out copies, so a caller can keep a result while another thread registers images. A
 * name is resolved through its own recipe first, then through the base that a registered pair or
 * its suffix gives.
 */
#include "platform/ui/ImageTable.h"

#include <map>
#include <mutex>

namespace ui {
namespace {

struct Table {
    std::mutex mutex;
    // The transparent comparator lets find take a string_view without building a string.
    std::map<std::u16string, ImageRecipe, std::less<>> recipes;
    std::map<std::u16string, std::u16string, std::less<>> pressed;  // pressed name -> base name
    std::uint64_t generation = 0;
};

Table& table() {
    static Table t;
    return t;
}

}  // namespace

void ImageTable::add(std::u16string name, ImageRecipe recipe) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    t.recipes.insert_or_assign(std::move(name), std::move(recipe));
    ++t.generation;
}

void ImageTable::addPressed(std::u16string name, std::u16string base) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    t.pressed.insert_or_assign(std::move(name), std::move(base));
    ++t.generation;
}

std::uint64_t ImageTable::generation() {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    return t.generation;
}

std::optional<ImageRecipe> ImageTable::find(std::u16string_view name) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.recipes.find(name);
    // An exact match wins; ".png" is tried only for a name with no dot at all.
    if (it == t.recipes.end() && name.find(u'.') == std::u16string_view::npos) {
        it = t.recipes.find(std::u16string(name) + u".png");
    }
    if (it == t.recipes.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::optional<std::u16string> ImageTable::pressedBase(std::u16string_view name) {
    {
        auto& t = table();
        std::lock_guard lock(t.mutex);
        // Registered pairs come before the suffix rule, so a pair can override the base the name
        // would imply.
        if (auto it = t.pressed.find(name); it != t.pressed.end()) {
            return it->second;
        }
    }
    for (std::u16string_view suffix : {std::u16string_view(u"_press"), std::u16string_view(u"_Upon")}) {
        const auto dot = name.rfind(u'.');
        const auto stem = name.substr(0, dot == std::u16string_view::npos ? name.size() : dot);
        // The stem must be longer than the suffix, so the base is never left without a stem.
        // "a_press.png" has the stem "a_press", which is cut to "a" and gets its extension back:
        // "a.png".
        if (stem.size() > suffix.size() && stem.substr(stem.size() - suffix.size()) == suffix) {
            std::u16string base(stem.substr(0, stem.size() - suffix.size()));
            if (dot != std::u16string_view::npos) {
                base += name.substr(dot);
            }
            return base;
        }
    }
    return std::nullopt;
}

bool ImageTable::resolves(std::u16string_view name) {
    // No lock is held here: find and pressedBase each take the mutex, which is not recursive. Only
    // one step to a base is followed.
    if (find(name)) {
        return true;
    }
    const auto base = pressedBase(name);
    return base && find(*base).has_value();
}

std::vector<std::u16string> ImageTable::names() {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    std::vector<std::u16string> out;
    for (const auto& [name, recipe] : t.recipes) {
        out.push_back(name);
    }
    // A name with both a recipe and a pressed pair is listed twice.
    for (const auto& [name, base] : t.pressed) {
        out.push_back(name);
    }
    return out;
}

}  // namespace ui
