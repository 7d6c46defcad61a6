// The containers of a parsed tree, made in the parser's arena from the items it collected for them.
//
// The items are JSON values or nullptr for JSON null, never a null marker (a parser makes none), so they go in
// without the marker checks of ZYRJsonArray::addObject and ZYRJsonObject::add. The items are moved from; the caller
// drops what is left of them (a parser's lists keep their capacity for the next container).
#pragma once

#include <memory>
#include <span>

#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonValueArena.h"

namespace objectlayer::json_tree {

std::shared_ptr<ZYRJsonArray> makeArray(ZYRJsonValueArena& arena, std::span<platform::ObjectPtr> elements);
// A repeated name keeps its first place and its last value, as add() does.
std::shared_ptr<ZYRJsonObject> makeObject(ZYRJsonValueArena& arena, std::span<ZYRJsonObject::Member> members);

}  // namespace objectlayer::json_tree
