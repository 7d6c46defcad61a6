#include "objectlayer/util/ZYRTypedLists.h"

#include "objectlayer/util/ZYRBinaryUtil.h"
#include "objectlayer/util/ZYRStringUtil.h"

namespace objectlayer {

namespace list_items {

OptionalText textOf(const ObjectPtr& item) {
    if (!item)
        return std::nullopt;
    if (const auto* s = dynamic_cast<const platform::StringBox*>(item.get()))
        return s->value();
    return ZYRStringUtil::toString_object(item);
}

OptionalBinary binaryOf(const ObjectPtr& item) {
    if (const auto* d = dynamic_cast<const platform::DataBox*>(item.get()))
        return d->bytes();
    return std::nullopt;
}

OptionalDate dateOf(const ObjectPtr& item) {
    if (const auto* d = dynamic_cast<const platform::DateBox*>(item.get()))
        return d->date();
    return std::nullopt;
}

}  // namespace list_items

void ZYRObjectList::addAll(const ZYRArrayList& other) {
    const auto& source = other.array()->items();
    auto& items = array()->items();
    if (&source == &items) {
        const std::vector<platform::ObjectPtr> copy = source;
        items.insert(items.end(), copy.begin(), copy.end());
        return;
    }
    items.insert(items.end(), source.begin(), source.end());
}

void ZYRObjectList::addAllFromArray(const std::vector<platform::ObjectPtr>& array) {
    for (const platform::ObjectPtr& item : array)
        addObject(item);
}

std::u16string ZYRStringList::concat() const {
    return ZYRStringUtil::concat(*this);
}

std::u16string ZYRStringList::join(std::u16string_view separator) const {
    return ZYRStringUtil::join(*this, separator);
}

std::shared_ptr<ZYRStringList> ZYRStringList::split(std::u16string_view text, std::u16string_view separator) {
    return splitWithLimit(text, separator, 2147483647);
}

std::shared_ptr<ZYRStringList> ZYRStringList::splitWithLimit(std::u16string_view text, std::u16string_view separator,
                                                             int32_t limit) {
    auto list = getInstance();
    std::size_t start = 0;
    if (limit > 0 && !separator.empty()) {
        int32_t cuts = 0;
        while (cuts < limit) {
            const std::size_t found = text.find(separator, start);
            if (found == std::u16string_view::npos)
                break;
            list->add(std::u16string(text.substr(start, found - start)));
            start = found + separator.size();
            ++cuts;
        }
    }
    if (start < text.size())
        list->add(std::u16string(text.substr(start)));
    return list;
}

std::u16string ZYRNullableStringList::concat() const {
    return ZYRStringUtil::concat(*this);
}

std::u16string ZYRNullableStringList::join(std::u16string_view separator) const {
    return ZYRStringUtil::join(*this, separator);
}

std::u16string ZYRCharList::concat() const {
    return ZYRStringUtil::fromChars(*this);
}

std::vector<uint8_t> ZYRByteList::concat() const {
    return ZYRBinaryUtil::fromBytes(*this);
}

}  // namespace objectlayer
