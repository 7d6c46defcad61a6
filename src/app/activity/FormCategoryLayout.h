// FormCategoryLayout: where the objectives and results form puts its category tables: two columns of tables 300
// points wide (x 20 and 340), each as tall as its rows (40 a row and a 31-point header), each below the one two
// places before it, shortened so that the grid fits the form. The first company mode caps the heights by user
// role; the second shortens the first and third tables to make room for a fifth, each only while it still shows
// three rows under its header.
//
// Threads: any (a pure function).
#pragma once

#include <vector>

#include "app/shell/BuildVariant.h"
#include "platform/ui/Geometry.h"

namespace app {

// The frames of the tables of categories with these row counts, in category order.
std::vector<ui::Rect> formCategoryFrames(const std::vector<int>& rowCounts, const BuildVariant& variant);

}  // namespace app
