/*
 * Builds the containers of a parsed tree in the arena, moving the items out of the caller's spans.
 * An array gets a box filled beforehand; an object takes its members through addParsed(), which
 * settles repeated names.
 */
#include "objectlayer/json/ZYRJsonParsedTree.h"

namespace objectlayer::json_tree {

std::shared_ptr<ZYRJsonArray> makeArray(ZYRJsonValueArena& arena, std::span<platform::ObjectPtr> elements) {
    auto box = arena.make<platform::ArrayBox>();
    std::vector<platform::ObjectPtr>& items = box->items();
    items.reserve(elements.size());
    for (platform::ObjectPtr& element : elements) {
        if (element)
            items.push_back(std::move(element));
        else
            items.push_back(platform::NullBox::null());  // the list's form of an absent item
    }
    return arena.make<ZYRJsonArray>(std::move(box));
}

std::shared_ptr<ZYRJsonObject> makeObject(ZYRJsonValueArena& arena, std::span<ZYRJsonObject::Member> members) {
    auto object = arena.make<ZYRJsonObject>();
    // A null member stays nullptr here, unlike a null array element.
    object->addParsed(arena, members);
    return object;
}

}  // namespace objectlayer::json_tree
