// The application's images: our own pictograms (SVG text) and drawn backgrounds, registered by name in the
// ImageTable. Every image name the screens use is listed here; any other name draws as the placeholder.
#pragma once

#include <string>
#include <vector>

namespace app {

// Registers every image of the application (idempotent).
void registerAppImages();
// The names the screens use (the resolution test walks them).
const std::vector<std::u16string>& appImageNames();

}  // namespace app
