/*
 * Converts booleans between plain values, text and number boxes, and compares boxes by their
 * integer value. Unrecognized input becomes false instead of raising an error.
 */
#include "objectlayer/util/ZYRBooleanUtil.h"

#include "objectlayer/util/ZYRNumberUtil.h"
#include "platform/text/TextOps.h"

namespace objectlayer {

bool ZYRBooleanUtil::getBoolean(const platform::ObjectPtr& value) {
    return value && ZYRNumberUtil::getLong_n(value) == 1;
}

bool ZYRBooleanUtil::getBoolean_s(const std::optional<std::u16string>& value) {
    return value && platform::equalsIgnoringCase(*value, u"true");
}

std::shared_ptr<platform::NumberBox> ZYRBooleanUtil::getNullableBoolean(bool value) {
    return platform::NumberBox::fromInt32(value ? 1 : 0);
}

std::shared_ptr<platform::NumberBox> ZYRBooleanUtil::getNullableBoolean_s(const std::optional<std::u16string>& value) {
    // Only absent text and "null" give no box; other text that is not "true", such as "yes", gives
    // a box of false.
    if (!value || platform::equalsIgnoringCase(*value, u"null"))
        return nullptr;
    return platform::NumberBox::fromBool(getBoolean_s(value));
}

bool ZYRBooleanUtil::equal(const platform::ObjectPtr& a, const platform::ObjectPtr& b) {
    return a && b && ZYRNumberUtil::getLong_n(a) == ZYRNumberUtil::getLong_n(b);
}

bool ZYRBooleanUtil::notEqual(const platform::ObjectPtr& a, const platform::ObjectPtr& b) {
    // Not the negation of equal(): with a nullptr on either side both return false.
    return a && b && ZYRNumberUtil::getLong_n(a) != ZYRNumberUtil::getLong_n(b);
}

}  // namespace objectlayer
