// How a picture of a text on its ground reads: its ground (the commonest colour) and the contrast against it of
// the ink that stands out most, by relative luminance (body text needs 4.5:1).
#pragma once

#include <QtGui/QImage>

#include <algorithm>
#include <map>

#include "app/dashboards/TotalRowContrast.h"

namespace app::testing {

struct InkOnGround {
    QRgb ground = 0;
    double contrast = 1;
};

inline InkOnGround inkOnGround(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    InkOnGround look;
    if (counts.empty())
        return look;
    look.ground =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    const auto colour = [](QRgb c) { return ui::Color::rgb(qRed(c), qGreen(c), qBlue(c), 1.0); };
    for (const auto& [rgb, n] : counts)
        look.contrast = std::max(look.contrast, contrastRatio(colour(rgb), colour(look.ground)));
    return look;
}

}  // namespace app::testing
