/*
 * Keeps text entries in a shared DictionaryBox and settles absent keys and values before the box
 * is touched. The constructor and addWithValue() store texts, while item() and values() still
 * convert what they read, since a caller of dictionary() can put other objects into the same box.
 */
#include "objectlayer/util/ZYRStringProperties.h"

#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "objectlayer/util/ZYRTypedLists.h"

namespace objectlayer {

ZYRStringProperties::ZYRStringProperties() : d_(std::make_shared<platform::DictionaryBox>()) {}

ZYRStringProperties::ZYRStringProperties(const platform::DictionaryBox& dictionary) : ZYRStringProperties() {
    for (const auto& [key, value] : dictionary.entries()) {
        // Nulls have to be skipped before the conversion below: toString_object() would turn them
        // into the text "null", which would then be stored like a real value.
        if (!value || platform::NullBox::isNull(value))
            continue;
        if (dynamic_cast<const platform::StringBox*>(value.get())) {
            d_->set(key, value);
        } else {
            d_->set(key, platform::box(ZYRStringUtil::toString_object(value)));
        }
    }
}

void ZYRStringProperties::addWithValue(const OptionalText& key, const OptionalText& value) {
    // The key is tested first, so an absent key throws even when the value is absent too and the
    // call would otherwise be a removal.
    if (!key)
        throw ZYRNullPointerException::nullPointerExceptionWithErrorCode(22401);
    if (!value) {
        d_->remove(*key);
        return;
    }
    d_->set(*key, platform::box(*value));
}

ZYRStringProperties::OptionalText ZYRStringProperties::item(const OptionalText& key) const {
    if (!key)
        return std::nullopt;
    platform::ObjectPtr value = d_->get(*key);
    if (!value)
        return std::nullopt;
    return ZYRStringUtil::toString_object(value);
}

bool ZYRStringProperties::containsKey(const OptionalText& key) const {
    return key && d_->contains(*key);
}

bool ZYRStringProperties::containsValue(const OptionalText& value) const {
    if (!value)
        return false;
    for (const auto& entry : d_->entries()) {
        // The cast also yields nullptr for an empty pointer, so only StringBox entries are
        // compared, by exact content and without any conversion.
        const auto* text = dynamic_cast<const platform::StringBox*>(entry.second.get());
        if (text && text->value() == *value)
            return true;
    }
    return false;
}

void ZYRStringProperties::remove(const OptionalText& key) {
    if (key)
        d_->remove(*key);
}

void ZYRStringProperties::clear() {
    d_->clear();
}

int32_t ZYRStringProperties::size() const {
    return static_cast<int32_t>(d_->size());
}

std::shared_ptr<ZYRStringList> ZYRStringProperties::keys() const {
    auto list = ZYRStringList::listWithCapacity(size());
    for (const auto& entry : d_->entries())
        list->add(entry.first);
    return list;
}

std::shared_ptr<ZYRStringList> ZYRStringProperties::values() const {
    auto list = ZYRStringList::listWithCapacity(size());
    for (const auto& entry : d_->entries())
        list->add(ZYRStringUtil::toString_object(entry.second));
    return list;
}

}  // namespace objectlayer
