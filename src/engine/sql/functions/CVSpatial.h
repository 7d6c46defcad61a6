// Spatial points (st_geometry, type 16): the stored form, its well-known-binary and text forms, coordinate
// checks and distances.
//
// Stored form (28 bytes): SRID (int32, host order), then a 21-byte well-known-binary point (byte-order marker
// 1 little-endian / 0 big-endian, geometry type 1, x, y as doubles in that order), then 3 zero bytes. Points
// built here are little-endian; a point taken from WKB keeps its byte order and readers honour it. Plain data,
// no lock; the codec is installed into the values library by cvInstallBuiltinFunctions.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kCVPointStorage = 28;
constexpr size_t kCVWkbPointLength = 21;
constexpr int32_t kCVSridWgs84 = 4326;
constexpr double kCVWgs84A = 6378137.0;
constexpr double kCVWgs84B = 6356752.314245179;

// Reads the coordinates of a stored point in its byte order.
struct CVPointReader {
    const uint8_t* point = nullptr;
    bool done = false;

    void Init(const uint8_t* storage) {
        point = storage;
        done = false;
    }
    // 1 with x and y; 0 once they have been read, or when the point is not a readable point.
    int ReadDouble(double* x, double* y);
};

// Writes a little-endian point into storage.
struct CVPointWriter {
    uint8_t* point = nullptr;
    // Clears the storage and writes the marker and geometry type 1.
    void Init(uint8_t* storage);
};
// Writes x, y and srid when the coordinates are in range for the SRID; else 0 and nothing written.
int cvPointMake(CVPointWriter* writer, double x, double y, int32_t srid);

// A 21-byte WKB point: length 21, type 1, srid >= -1, for 4326 -180..180 and -90..90, otherwise +-5e7.
bool cvPointValidate(const uint8_t* wkb, size_t length, int32_t srid);
// The same for a counted binary value (u16 length, bytes).
bool cvPointValidateCounted(const uint8_t* counted, int32_t srid);

// " SRID = # ; POINT ( # # ) ": 1 with the point (SRID and coordinates checked), 0 when the text does not
// match. Blanks of the template match any whitespace, letters match without regard to ASCII case.
int cvPointFromExtText(const char* text, size_t length, uint8_t* storage);
// " POINT ( # # ) " with the given SRID.
int cvPointFromText(const char* text, size_t length, uint8_t* storage, int32_t srid);
// "SRID=<srid>;Point( x y )" and "Point( x y )" into out (max bytes, no NUL); 1 with *length, 0 when the
// text does not fit or the point cannot be read.
int cvPointToExtText(const uint8_t* storage, char* out, size_t max, size_t* length);
int cvPointToText(const uint8_t* storage, char* out, size_t max, size_t* length);

int32_t cvPointSrid(const uint8_t* storage);

// Distance in metres on the ellipsoid of semi-axes a and b (Vincenty's inverse formula), x longitude and
// y latitude in degrees. When the iteration does not settle within 100 steps: half the perimeter of the
// meridian ellipse for points half a turn apart, else the arc on the sphere of radius a.
// cvGreatCircleDistance: on the sphere of radius r; cvEllipsePerimeter: the Gauss-Kummer series.
double cvGeodesicDistance(double x1, double y1, double x2, double y2, double a, double b);
double cvGreatCircleDistance(double x1, double y1, double x2, double y2, double r);
double cvEllipsePerimeter(double a, double b);
// The codec of the values library over these forms.
class CVPointCodec;
CVPointCodec* cvBuiltinPointCodec();
