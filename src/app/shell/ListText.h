// The texts of a list of names in alphabetical order (the points of sale, the distributors): its sections' titles
// and its search.
#pragma once

#include <string>
#include <string_view>

namespace app {

// The section title of a name: its first whole character (a surrogate pair and the combining marks that follow
// count as one), upper-cased; kNamelessSection for an empty name.
inline constexpr char16_t kNamelessSection[] = u" ";
std::u16string nameInitial(std::u16string_view name);

// Whether `text` holds `part` as a literal, compared without regard to case; an empty part is held by any text.
bool containsIgnoringCase(std::u16string_view text, std::u16string_view part);

}  // namespace app
