#include "app/activity/FormCategoryLayout.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

constexpr double kTop = 70;
constexpr double kBelow = 90;  // 20 points under a table that starts at 70
constexpr double kBottom = 720;

double whole(double v) {
    return std::trunc(v);
}

// A table's height less `by` points, yet never below its header and three rows (nor above what it had).
double shortened(double height, double by) {
    constexpr double kLeast = 31 + 3 * 40;
    return std::max(height - by, std::min(height, kLeast));
}

}  // namespace

std::vector<ui::Rect> formCategoryFrames(const std::vector<int>& rowCounts, const BuildVariant& variant) {
    const bool zolt = variant.companyMode == variant::kZolt;
    std::vector<ui::Rect> f;
    for (std::size_t i = 0; i < rowCounts.size(); ++i) {
        const double n = rowCounts[i];
        double h = 40 * n + 31;
        const double x = i % 2 == 0 ? 20 : 340;
        double y = kTop;
        double p = 0;
        if (i == 4) {
            // The two tables above are shortened first to make room.
            ui::Rect& t0 = f[0];
            ui::Rect& t2 = f[2];
            if (zolt) {
                if (t0.height() > 240)
                    t0 = ui::Rect(t0.x(), kTop, t0.width(), 240);
                if (t2.height() > 240)
                    t2 = ui::Rect(t2.x(), t0.height() + kBelow, t2.width(), 240);
                else
                    t2 = ui::Rect(t2.x(), t0.y() + t0.height() + 20, t2.width(), t2.height());
            } else {
                // Each gives its points only while it still shows three rows under its header: cut lower, its
                // rows would hide behind a drag inside a strip of a row or less.
                const double t0Height = shortened(t0.height(), 50);
                const double up = t0.height() - t0Height;
                t0 = ui::Rect(t0.x(), t0.y(), t0.width(), t0Height);
                t2 = ui::Rect(t2.x(), t2.y() - up, t2.width(), shortened(t2.height(), 30));
            }
            p = whole(t0.height() + t2.height());
            y = whole(t0.height() + t2.height() + (zolt ? 110 : 100));
        } else if (i >= 2) {
            y = whole(f[i - 2].height() + kBelow);
            p = whole(f[i - 2].height());
        }
        if (zolt) {
            if (h < 306) {
                if (i == 4 && p > 304)
                    h = 160;
            } else if (y > 400) {
                h = 305;
            } else if (y + h > kBottom) {
                h = 40 * n + h - 689;
            }
            if (variant.userRole == variant::kRoleGA) {
                if (y + h > kBottom)
                    h = 2 * h - kBottom;
            } else if (variant.userRole == variant::kRoleGC) {
                if (y + h > kBottom)
                    h = 701 - y;
                if (i == 3 && h > 370)
                    h = 380;
                else if (i == 0 && h >= 352)
                    h = 351;
            }
            if (rowCounts.size() == 2 && y + h > 470)
                h = 310;
        } else {
            if (h >= 306) {
                if (y > 400) {
                    h = 305;
                } else if (y + h > kBottom) {
                    h = 40 * n + h - 689;
                    if (y + h > kBottom)
                        h = 340;
                }
            }
            if (h < 306) {
                if (p >= 306)
                    h = 305;
                if (i == 4 && p > 304) {
                    h = 160;
                    if (y > 630) {
                        h = 150;
                        y = 550;
                    }
                }
            }
        }
        f.emplace_back(x, y, 300, h);
    }
    return f;
}

}  // namespace app
