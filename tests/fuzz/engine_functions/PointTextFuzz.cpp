// Point texts: reading any text must be safe, and every point read must pass the coordinate check, write
// back as text and read again to the same SRID and, to the text form's precision, the same coordinates.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/sql/functions/CVSpatial.h"

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

// The engine's text form of a double shows 18 digits worked out in double arithmetic, so a coordinate may
// come back a few units in the last place away: equal within a relative 1e-15, plus one unit for each
// scaling by 1e9 that brings a far exponent to nine digits (about 32 at 1e-287), plus as many of the
// smallest subnormal for values that small.
bool same(double a, double b) {
    if (a == b)
        return true;
    const double magnitude = std::max(std::fabs(a), std::fabs(b));
    const double scalings = std::fabs(std::log10(magnitude)) / 9 + 1;
    const double slack = (1e-15 + scalings * std::numeric_limits<double>::epsilon()) * magnitude +
                         scalings * std::numeric_limits<double>::denorm_min();
    return std::fabs(a - b) <= slack;
}

void roundTrip(const uint8_t* point) {
    uint8_t wkb[kCVWkbPointLength];
    std::memcpy(wkb, point + 4, sizeof wkb);
    int32_t srid = cvPointSrid(point);
    check(cvPointValidate(wkb, sizeof wkb, srid));
    char text[160];
    size_t length = 0;
    check(cvPointToExtText(point, text, sizeof text, &length) == 1);
    uint8_t again[kCVPointStorage];
    check(cvPointFromExtText(text, length, again) == 1);
    // The same point: SRID and coordinate values (the text form writes -0 as 0, which is the same value).
    check(cvPointSrid(again) == srid);
    double x = 0, y = 0, x2 = 0, y2 = 0;
    CVPointReader first, second;
    first.Init(point);
    second.Init(again);
    check(first.ReadDouble(&x, &y) == 1 && second.ReadDouble(&x2, &y2) == 1);
    check(same(x, x2) && same(y, y2));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    uint8_t point[kCVPointStorage];
    if (cvPointFromExtText(text, size, point) == 1)
        roundTrip(point);
    if (cvPointFromText(text, size, point, 0) == 1)
        roundTrip(point);
    if (cvPointFromText(text, size, point, kCVSridWgs84) == 1)
        roundTrip(point);
    return 0;
}
