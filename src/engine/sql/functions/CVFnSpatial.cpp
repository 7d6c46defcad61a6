// The spatial built-in functions over stored points.
#include <cmath>
#include <cstring>

#include "engine/core/CVErrorPost.h"
#include "engine/sql/functions/CVFnSupport.h"
#include "engine/sql/functions/CVSpatial.h"

namespace cvfn {
namespace {

// Builds, reads and compares stored points, each laid out as a 4-byte SRID followed by the point's
// WKB bytes. Constructors that take an SRID check it with badSrid while it is still 64 bits wide.
// All constructors build the point in a local buffer, and putPoint copies it to the result only
// once it is complete, so a failure leaves the holder alone. The distance and comparison bodies
// decode both numbers through coordinates, and the text writers share textOf.
bool badSrid(int64_t srid) {
    if (srid >= 0 && srid <= INT32_MAX)
        return false;
    cvSetErrorInt(kCVErrBadSrid, static_cast<int>(srid < INT32_MIN ? INT32_MIN : srid));
    return true;
}

// Copies a fixed kCVPointStorage bytes without looking at r->size, so the holder must have been
// set up for a point.
int putPoint(CVValue* r, const uint8_t* point) {
    std::memcpy(r->data, point, kCVPointStorage);
    return kCVFnResult;
}

// On false the outputs may be unset, so callers must test the return value before using x or y.
bool coordinates(const CVValue& v, double* x, double* y) {
    CVPointReader reader;
    reader.Init(v.data);
    return reader.ReadDouble(x, y) == 1;
}

int textOf(CVValue* r, const CVValue& v, int (*write)(const uint8_t*, char*, size_t, size_t*)) {
    size_t length = 0;
    // The text goes directly behind the two-byte count with r->size as its limit; the count is
    // written only once the writer has succeeded.
    if (write(v.data, reinterpret_cast<char*>(r->data + 2), r->size, &length) != 1)
        return kCVFnNoResult;
    cvCountedSetLength(r->data, static_cast<uint16_t>(length));
    return kCVFnResult;
}

}  // namespace

int StPoint(CVValue* r, const CVFnArgs& a) {
    // A missing or null third argument means SRID 0.
    int64_t srid = a.count > 2 && !a.IsNull(2) ? Int(a[2]) : 0;
    if (badSrid(srid))
        return kCVFnNoResult;
    uint8_t point[kCVPointStorage];
    CVPointWriter w;
    w.Init(point);
    if (!cvPointMake(&w, Dbl(a[0]), Dbl(a[1]), static_cast<int32_t>(srid)))
        return kCVFnNoResult;
    return putPoint(r, point);
}

int StPointfromexttext(CVValue* r, const CVFnArgs& a) {
    uint8_t point[kCVPointStorage];
    // The extended text call takes no SRID, so unlike the two constructors below there is no
    // second argument to check.
    if (cvPointFromExtText(reinterpret_cast<const char*>(cvCountedBytes(a[0].data)), Bytes(a[0]), point) != 1) {
        cvReportInvalidArgument();
        return kCVFnNoResult;
    }
    return putPoint(r, point);
}

int StPointfromtext(CVValue* r, const CVFnArgs& a) {
    int64_t srid = Int(a[1]);
    if (badSrid(srid))
        return kCVFnNoResult;
    uint8_t point[kCVPointStorage];
    if (cvPointFromText(reinterpret_cast<const char*>(cvCountedBytes(a[0].data)), Bytes(a[0]), point,
                        static_cast<int32_t>(srid)) != 1) {
        cvReportInvalidArgument();
        return kCVFnNoResult;
    }
    return putPoint(r, point);
}

int StPointfromwkb(CVValue* r, const CVFnArgs& a) {
    int64_t srid = Int(a[1]);
    if (badSrid(srid))
        return kCVFnNoResult;
    // Has to run before the copy below, which reads kCVWkbPointLength bytes whatever the length of
    // the argument.
    if (!cvPointValidateCounted(a[0].data, static_cast<int32_t>(srid))) {
        cvReportInvalidArgument();
        return kCVFnNoResult;
    }
    uint8_t point[kCVPointStorage] = {};
    auto id = static_cast<int32_t>(srid);
    std::memcpy(point, &id, 4);
    std::memcpy(point + 4, cvCountedBytes(a[0].data), kCVWkbPointLength);
    return putPoint(r, point);
}

int StAsbinary(CVValue* r, const CVFnArgs& a) {
    // Out would silently cut the bytes to a shorter holder, and a partial WKB point cannot be read
    // back, so a short result is refused.
    if (r->size < kCVWkbPointLength)
        return kCVFnNoResult;
    Out out(r);
    // Starts after the 4-byte SRID, which is therefore not part of the binary result.
    out.Bytes(a[0].data + 4, kCVWkbPointLength);
    return out.Done();
}
int StAsexttext(CVValue* r, const CVFnArgs& a) {
    return textOf(r, a[0], cvPointToExtText);
}
int StAstext(CVValue* r, const CVFnArgs& a) {
    return textOf(r, a[0], cvPointToText);
}

int StDistance(CVValue* r, const CVFnArgs& a) {
    double x1, y1, x2, y2;
    if (!coordinates(a[0], &x1, &y1) || !coordinates(a[1], &x2, &y2))
        return kCVFnNoResult;
    // Coordinates under this SRID are angles on an ellipsoid, so the geodesic distance is used.
    // Otherwise the distance is planar: (0,0) to (3,4) gives 5.
    if (cvPointSrid(a[0].data) == kCVSridWgs84)
        return PutDouble(r, cvGeodesicDistance(x1, y1, x2, y2, kCVWgs84A, kCVWgs84B));
    return PutDouble(r, std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1)));
}

int StEquals(CVValue* r, const CVFnArgs& a) {
    double x1, y1, x2, y2;
    // The order matters: coordinates are compared only after both reads succeeded, and not at all
    // when the SRIDs differ. The comparison is exact, without a tolerance.
    bool equal = cvPointSrid(a[0].data) == cvPointSrid(a[1].data) && coordinates(a[0], &x1, &y1) &&
                 coordinates(a[1], &x2, &y2) && x1 == x2 && y1 == y2;
    return PutInt(r, equal ? 1 : 0);
}

int StIntersectsrect(CVValue* r, const CVFnArgs& a) {
    double x, y, x1, y1, x2, y2;
    int32_t srid = cvPointSrid(a[0].data);
    // The second argument is the corner with the smaller x and y and the third the one with the
    // larger; corners given the other way round yield 0. Points on the border count as inside. A
    // missing or null third argument yields 0, not a null result.
    bool inside = a.count > 2 && !a.IsNull(2) && srid == cvPointSrid(a[1].data) && srid == cvPointSrid(a[2].data) &&
                  coordinates(a[0], &x, &y) && coordinates(a[1], &x1, &y1) && coordinates(a[2], &x2, &y2) && x1 <= x &&
                  x <= x2 && y1 <= y && y <= y2;
    return PutInt(r, inside ? 1 : 0);
}

int StSrid(CVValue* r, const CVFnArgs& a) {
    return PutInt(r, cvPointSrid(a[0].data));
}
int StX(CVValue* r, const CVFnArgs& a) {
    double x, y;
    return coordinates(a[0], &x, &y) ? PutDouble(r, x) : kCVFnNoResult;
}
int StY(CVValue* r, const CVFnArgs& a) {
    double x, y;
    return coordinates(a[0], &x, &y) ? PutDouble(r, y) : kCVFnNoResult;
}

}  // namespace cvfn
