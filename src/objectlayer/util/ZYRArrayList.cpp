/*
 * Keeps an ordered list in a shared backing array that is never null, with absent items held as
 * null markers. Items written one by one pass through stored(), which turns nullptr into the
 * marker; objectAtIndex() turns it back, whereas toString() and the iterator read the stored
 * references directly. Indexes are checked before anything is modified. Searching for nullptr,
 * removeObject() and addSlice() work through virtual methods, so overrides in a subclass affect
 * them.
 */
#include "objectlayer/util/ZYRArrayList.h"

#include <algorithm>
#include <limits>

#include "objectlayer/util/ZYRStringUtil.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"

namespace objectlayer {

namespace {

platform::ObjectPtr stored(platform::ObjectPtr object) {
    if (!object)
        return platform::NullBox::null();
    return object;
}

// A larger count is reported as 2147483647 instead of wrapping to a negative number, which could
// be taken for the "not found" value -1.
int32_t clampCount(std::size_t n) {
    return n > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                             : static_cast<int32_t>(n);
}

}  // namespace

ZYRArrayList::ZYRArrayList() : array_(std::make_shared<platform::ArrayBox>()) {}

ZYRArrayList::ZYRArrayList(int32_t capacity) : ZYRArrayList() {
    // The sign test matters because a negative capacity converted to size_t would become a huge
    // request that reserve() rejects with an exception.
    if (capacity > 0)
        array_->items().reserve(static_cast<std::size_t>(capacity));
}

ZYRArrayList::ZYRArrayList(std::shared_ptr<platform::ArrayBox> array)
    : array_(array ? std::move(array) : std::make_shared<platform::ArrayBox>()) {}

ZYRArrayList::~ZYRArrayList() = default;

void ZYRArrayList::setArray(std::shared_ptr<platform::ArrayBox> array) {
    // The condition is evaluated before the move, so the pointer is still intact when it is
    // tested.
    array_ = array ? std::move(array) : std::make_shared<platform::ArrayBox>();
}

// Not virtual: it counts the backing array even where a subclass overrides size().
int32_t ZYRArrayList::length() const {
    return clampCount(array_->size());
}

int32_t ZYRArrayList::size() const {
    return length();
}

// The limit is exclusive. With 3 items a read passes 3 and accepts 0 to 2; an insertion passes 4
// and so also accepts 3, the append position.
void ZYRArrayList::checkIndex(int32_t index, std::size_t limit) {
    if (index < 0 || static_cast<std::size_t>(index) >= limit) {
        platform::throwRange(
            platform::format(u"index %d beyond bounds [0 .. %lld)", index, static_cast<long long>(limit)));
    }
}

platform::ObjectPtr ZYRArrayList::objectAtIndex(int32_t index) const {
    checkIndex(index, array_->size());
    const platform::ObjectPtr& item = array_->items()[static_cast<std::size_t>(index)];
    // A backing array supplied from outside may hold plain null pointers besides markers; both
    // read as absent.
    if (!item || platform::NullBox::isNull(item))
        return nullptr;
    return item;
}

int32_t ZYRArrayList::indexOfObject(const platform::ObjectPtr& object) const {
    // A non-null object is compared with the stored references directly, without objectAtIndex(),
    // so passing the null marker itself finds a stored marker.
    if (object) {
        const auto& items = array_->items();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (platform::isEqual(items[i], object))
                return clampCount(i);
        }
        return -1;
    }
    const int32_t n = size();
    for (int32_t i = 0; i < n; ++i) {
        if (!objectAtIndex(i))
            return i;
    }
    return -1;
}

std::u16string ZYRArrayList::toString() const {
    std::u16string out = u"[";
    bool first = true;
    for (const platform::ObjectPtr& item : array_->items()) {
        if (!first)
            out += u", ";
        first = false;
        out += ZYRStringUtil::toString_object(item);
    }
    out += u"]";
    return out;
}

void ZYRArrayList::addObject(platform::ObjectPtr object) {
    array_->push_back(stored(std::move(object)));
}

void ZYRArrayList::setObjectAt(platform::ObjectPtr object, int32_t index) {
    checkIndex(index, array_->size());
    array_->items()[static_cast<std::size_t>(index)] = stored(std::move(object));
}

void ZYRArrayList::insertObjectAt(platform::ObjectPtr object, int32_t index) {
    checkIndex(index, array_->size() + 1);
    auto& items = array_->items();
    items.insert(items.begin() + index, stored(std::move(object)));
}

void ZYRArrayList::removeObjectAt(int32_t index) {
    checkIndex(index, array_->size());
    auto& items = array_->items();
    items.erase(items.begin() + index);
}

bool ZYRArrayList::removeObject(const platform::ObjectPtr& object) {
    const int32_t index = indexOfObject(object);
    if (index == -1)
        return false;
    // Only the first match goes: removing a from [a, b, a] leaves [b, a].
    removeObjectAt(index);
    return true;
}

void ZYRArrayList::clear() {
    array_->items().clear();
}

void ZYRArrayList::addSlice(const ZYRArrayList& source, int32_t start, int32_t end) {
    const int32_t n = source.size();
    // Read every item before appending, so that a slice of the receiver itself copies the range as it stood.
    std::vector<platform::ObjectPtr> items;
    // From 5 items, start -2 and end 2 copy items 0 and 1, while start 3 and end 1 fail the test
    // at once and copy nothing.
    for (int32_t i = std::max(start, 0); i < n && i < end; ++i)
        items.push_back(source.objectAtIndex(i));
    for (auto& item : items)
        addObject(std::move(item));
}

int32_t ZYRArrayList::sliceLength(int32_t length, int32_t start, int32_t end) {
    const int64_t size = std::max<int64_t>(length, 0);
    // Of 5 items, start 3 and end 9 clamp to 3 and 5, giving 2; start 4 and end 2 raise the end to
    // 4, giving 0. Clamping start first keeps the bounds of the second clamp in order, as
    // std::clamp requires.
    const int64_t first = std::clamp<int64_t>(start, 0, size);
    const int64_t last = std::clamp<int64_t>(end, first, size);
    return static_cast<int32_t>(last - first);
}

void ZYRArrayList::reverse() {
    // Reversing a copy leaves other holders of the old array unaffected, but it also ends the
    // sharing: their later changes no longer reach this list.
    auto reversed = std::make_shared<platform::ArrayBox>(
        std::vector<platform::ObjectPtr>(array_->items().rbegin(), array_->items().rend()));
    array_ = std::move(reversed);
}

platform::ObjectPtr ZYRArrayList::Iterator::operator*() const {
    const auto& items = list_->array_->items();
    // The list may have shrunk since the last comparison, so the index is tested again and the
    // null marker stands in for a vanished item.
    return index_ < items.size() ? items[index_] : platform::NullBox::null();
}

// The argument is ignored because the walk ends wherever the length is now; this is why end() can
// return an iterator with index 0.
bool ZYRArrayList::Iterator::operator!=(const Iterator&) const {
    return index_ < list_->array_->size();
}

}  // namespace objectlayer
