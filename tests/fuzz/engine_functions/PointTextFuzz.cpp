// Point texts: reading any text must be safe, and every point read must pass the coordinate check, write
// back as text and read again to the same SRID and coordinates.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/sql/functions/CVSpatial.h"

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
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
    check(std::memcmp(point, again, 25) == 0);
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
