/*
 * Answers cascade questions by scanning the cascade string on each call, with nothing cached.
 */
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"

namespace objectlayer {

ZYRRelationshipMetaData::~ZYRRelationshipMetaData() = default;

ZYRRelationshipMetaData::Ptr ZYRRelationshipMetaData::getInstance() {
    return std::make_shared<ZYRRelationshipMetaData>();
}

bool ZYRRelationshipMetaData::isCascade() const {
    return cascadeString_ && *cascadeString_ != u"none";
}

bool ZYRRelationshipMetaData::isMany() const {
    return isList();
}

bool ZYRRelationshipMetaData::cascades(std::u16string_view word) const {
    if (!cascadeString_)
        return false;
    const std::u16string_view text = *cascadeString_;
    if (text == u"all")
        return true;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(u',', start);
        // For "save,delete" the first comma is at 4, giving "save"; the next search starts at 5,
        // finds no comma, and the npos length takes the rest, "delete". After a trailing comma the
        // last part is empty.
        const std::u16string_view part = text.substr(start, comma == std::u16string_view::npos ? comma : comma - start);
        if (part == word)
            return true;
        if (comma == std::u16string_view::npos)
            return false;
        start = comma + 1;
    }
}

}  // namespace objectlayer
