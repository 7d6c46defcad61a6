// The check of an e-mail address typed on a screen (a point of sale's contact, a distributor's general
// information).
#pragma once

#include <string_view>

namespace app {

// Whether the whole text is an address: [A-Z0-9._%+-]+ "@" [A-Z0-9.-]+ "." and two or more letters, letters in
// either case. The dot before the ending must be a real dot; the ending has no upper bound, since the company's
// own addresses end in labels of more than four letters ("...@hosteleria.example").
bool validEmail(std::u16string_view text);

}  // namespace app
