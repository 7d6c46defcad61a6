/*
 * Works on UTF-16 units, so nameInitial() has to find where the first visible character ends
 * before it upper-cases it. Both functions leave case conversion to the platform's text
 * operations.
 */
#include "app/shell/ListText.h"

#include "platform/text/TextOps.h"

namespace app {

namespace {

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
// The combining diacritical marks that a decomposed accented letter carries after its base.
bool isCombiningMark(char16_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

}  // namespace

std::u16string nameInitial(std::u16string_view name) {
    if (name.empty())
        return kNamelessSection;
    // Counts the units that form the first character: "e" followed by U+0301 gives 2, and a
    // surrogate pair followed by one mark gives 3. A lone surrogate counts as one unit.
    std::size_t n = 1;
    if (isHighSurrogate(name[0]) && name.size() > 1 && isLowSurrogate(name[1]))
        n = 2;
    while (n < name.size() && isCombiningMark(name[n]))
        ++n;
    return platform::toUpper(name.substr(0, n));
}

bool containsIgnoringCase(std::u16string_view text, std::u16string_view part) {
    if (part.empty())
        return true;
    // Both sides are folded the same way, so the search is case-blind but still tells accented
    // letters from plain ones.
    const std::u16string folded = platform::toLower(text);
    const std::u16string foldedPart = platform::toLower(part);
    return folded.find(foldedPart) != std::u16string::npos;
}

}  // namespace app
