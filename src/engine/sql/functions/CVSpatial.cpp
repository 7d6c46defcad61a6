#include "engine/sql/functions/CVSpatial.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/core/CVNumbers.h"
#include "engine/core/values/CVNumericMath.h"
#include "engine/core/values/CVValue.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kPlanarLimit = 5e7;

double radians(double degrees) {
    return degrees * kPi / 180;
}

uint32_t load32(const uint8_t* p, bool little) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(p[little ? i : 3 - i]) << (8 * i);
    return v;
}
double loadDouble(const uint8_t* p, bool little) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= static_cast<uint64_t>(p[little ? i : 7 - i]) << (8 * i);
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}
void storeLittle(uint8_t* p, uint64_t v, int n) {
    for (int i = 0; i < n; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void storeDouble(uint8_t* p, double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    storeLittle(p, v, 8);
}

bool inRange(double x, double y, int32_t srid) {
    if (srid == kCVSridWgs84)
        return x >= -180 && x <= 180 && y >= -90 && y <= 90;
    return x >= -kPlanarLimit && x <= kPlanarLimit && y >= -kPlanarLimit && y <= kPlanarLimit;
}

// Matches a template: " " any whitespace, "#" a number, anything else one character ignoring ASCII case.
struct TemplateReader {
    const char* p;
    const char* end;
    double numbers[3];
    int count = 0;

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
    static bool isNumberChar(char c) {
        return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
    }
    static char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

    bool Number() {
        const char* start = p;
        while (p < end && isNumberChar(*p))
            ++p;
        if (p == start || count == 3)
            return false;
        const char* from = start;
        if (*from == '+')
            ++from;
        double v = 0;
        auto [next, ec] = std::from_chars(from, p, v);
        // The whole run must be one number.
        if (ec != std::errc() || next != p || from == p)
            return false;
        numbers[count++] = v;
        return true;
    }
    bool Match(const char* pattern) {
        for (const char* t = pattern; *t != '\0'; ++t) {
            if (*t == ' ') {
                while (p < end && isSpace(*p))
                    ++p;
            } else if (*t == '#') {
                if (!Number())
                    return false;
            } else {
                if (p == end || lower(*p) != lower(*t))
                    return false;
                ++p;
            }
        }
        return p == end;
    }
};

size_t writePoint(const uint8_t* storage, char* out, size_t max, bool* ok) {
    CVPointReader reader;
    reader.Init(storage);
    double x, y;
    *ok = false;
    if (reader.ReadDouble(&x, &y) != 1)
        return 0;
    char nx[50], ny[50];
    size_t lx = cvDoubleToText(x, nx, sizeof nx), ly = cvDoubleToText(y, ny, sizeof ny);
    if (lx == 0 || ly == 0)
        return 0;
    size_t need = 7 + lx + 1 + ly + 2;
    if (need > max)
        return 0;
    size_t n = 0;
    std::memcpy(out + n, "Point( ", 7);
    n += 7;
    std::memcpy(out + n, nx, lx);
    n += lx;
    out[n++] = ' ';
    std::memcpy(out + n, ny, ly);
    n += ly;
    std::memcpy(out + n, " )", 2);
    n += 2;
    *ok = true;
    return n;
}

}  // namespace

int CVPointReader::ReadDouble(double* x, double* y) {
    if (done || point == nullptr)
        return 0;
    done = true;
    uint8_t order = point[4];
    if (order > 1)
        return 0;
    bool little = order == 1;
    if (load32(point + 5, little) != 1)
        return 0;
    *x = loadDouble(point + 9, little);
    *y = loadDouble(point + 17, little);
    return 1;
}

void CVPointWriter::Init(uint8_t* storage) {
    point = storage;
    std::memset(storage, 0, kCVPointStorage);
    storage[4] = 1;
    storeLittle(storage + 5, 1, 4);
}

int cvPointMake(CVPointWriter* writer, double x, double y, int32_t srid) {
    if (!inRange(x, y, srid))
        return 0;
    std::memcpy(writer->point, &srid, 4);
    storeDouble(writer->point + 9, x);
    storeDouble(writer->point + 17, y);
    return 1;
}

bool cvPointValidate(const uint8_t* wkb, size_t length, int32_t srid) {
    if (length != kCVWkbPointLength || srid < -1 || wkb[0] > 1)
        return false;
    bool little = wkb[0] == 1;
    if (load32(wkb + 1, little) != 1)
        return false;
    return inRange(loadDouble(wkb + 5, little), loadDouble(wkb + 13, little), srid);
}

bool cvPointValidateCounted(const uint8_t* counted, int32_t srid) {
    size_t length = static_cast<size_t>(counted[0] | (counted[1] << 8));
    return cvPointValidate(counted + 2, length, srid);
}

int cvPointFromExtText(const char* text, size_t length, uint8_t* storage) {
    if (length < 17)
        return 0;
    TemplateReader t{text, text + length, {}};
    if (!t.Match(" SRID = # ; POINT ( # # ) "))
        return 0;
    double srid = t.numbers[0];
    if (!(srid >= 0 && srid <= 2147483647.0))
        return 0;
    CVPointWriter w;
    uint8_t point[kCVPointStorage];
    w.Init(point);
    if (!cvPointMake(&w, t.numbers[1], t.numbers[2], static_cast<int32_t>(srid)))
        return 0;
    std::memcpy(storage, point, kCVPointStorage);
    return 1;
}

int cvPointFromText(const char* text, size_t length, uint8_t* storage, int32_t srid) {
    if (length < 10)
        return 0;
    TemplateReader t{text, text + length, {}};
    if (!t.Match(" POINT ( # # ) "))
        return 0;
    CVPointWriter w;
    uint8_t point[kCVPointStorage];
    w.Init(point);
    if (!cvPointMake(&w, t.numbers[0], t.numbers[1], srid))
        return 0;
    std::memcpy(storage, point, kCVPointStorage);
    return 1;
}

int cvPointToText(const uint8_t* storage, char* out, size_t max, size_t* length) {
    bool ok;
    size_t n = writePoint(storage, out, max, &ok);
    if (!ok)
        return 0;
    *length = n;
    return 1;
}

int cvPointToExtText(const uint8_t* storage, char* out, size_t max, size_t* length) {
    char prefix[24];
    size_t n = 0;
    std::memcpy(prefix, "SRID=", 5);
    n = 5 + static_cast<size_t>(cvInt64ToText(cvPointSrid(storage), prefix + 5));
    prefix[n++] = ';';
    if (n > max)
        return 0;
    bool ok;
    size_t rest = writePoint(storage, out + n, max - n, &ok);
    if (!ok)
        return 0;
    std::memcpy(out, prefix, n);
    *length = n + rest;
    return 1;
}

int32_t cvPointSrid(const uint8_t* storage) {
    int32_t srid;
    std::memcpy(&srid, storage, 4);
    return srid;
}

double cvGreatCircleDistance(double x1, double y1, double x2, double y2, double r) {
    double p1 = radians(y1), p2 = radians(y2), d = radians(x2 - x1);
    double a = std::cos(p2) * std::sin(d);
    double b = std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(d);
    double c = std::sin(p1) * std::sin(p2) + std::cos(p1) * std::cos(p2) * std::cos(d);
    return r * std::atan2(std::sqrt(a * a + b * b), c);
}

double cvEllipsePerimeter(double a, double b) {
    double h = ((a - b) / (a + b)) * ((a - b) / (a + b));
    double sum = 1, term = h / 4;
    for (int n = 2; sum + term != sum && n < 10000; ++n) {
        sum += term;
        double k = (n - 1.5) / n;
        term = term * h * k * k;
    }
    return kPi * (a + b) * sum;
}

double cvGeodesicDistance(double x1, double y1, double x2, double y2, double a, double b) {
    if (a == b)
        return cvGreatCircleDistance(x1, y1, x2, y2, a);
    double f = (a - b) / a;
    double u1 = std::atan((1 - f) * std::tan(radians(y1)));
    double u2 = std::atan((1 - f) * std::tan(radians(y2)));
    double l = radians(x2 - x1);
    double lambda = l;
    double sinU1 = std::sin(u1), cosU1 = std::cos(u1), sinU2 = std::sin(u2), cosU2 = std::cos(u2);
    double sinSigma = 0, cosSigma = 0, sigma = 0, cos2Alpha = 0, cos2SigmaM = 0;
    bool converged = false;
    for (int i = 0; i < 100; ++i) {
        double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
        double p = cosU2 * sinLambda;
        double q = cosU1 * sinU2 - sinU1 * cosU2 * cosLambda;
        sinSigma = std::sqrt(p * p + q * q);
        if ((p == 0 && cosU1 * sinU2 == sinU1 * cosU2 * cosLambda) || sinSigma == 0)
            return 0;  // coincident points
        cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
        sigma = std::atan2(sinSigma, cosSigma);
        double sinAlpha = cosU1 * cosU2 * sinLambda / sinSigma;
        cos2Alpha = 1 - sinAlpha * sinAlpha;
        cos2SigmaM = cos2Alpha != 0 ? cosSigma - 2 * sinU1 * sinU2 / cos2Alpha : 0;
        double c = f / 16 * cos2Alpha * (4 + f * (4 - 3 * cos2Alpha));
        double next = l + (1 - c) * f * sinAlpha *
                              (sigma + c * sinSigma * (cos2SigmaM + c * cosSigma * (2 * cos2SigmaM * cos2SigmaM - 1)));
        bool close = std::fabs(next - lambda) <= 1e-12;
        lambda = next;
        if (close) {
            converged = true;
            break;
        }
    }
    if (!converged) {
        if (std::fabs(l) == kPi)
            return cvEllipsePerimeter(a, b) / 2;
        // Nearly antipodal points where the series does not settle (on the equator or off it): the arc on
        // the sphere of radius a stays within a fraction of a percent, where 0 would claim they coincide.
        return cvGreatCircleDistance(x1, y1, x2, y2, a);
    }
    double u = cos2Alpha * (a * a - b * b) / (b * b);
    double bigA = 1 + u / 16384 * (4096 + u * (-768 + u * (320 - 175 * u)));
    double bigB = u / 1024 * (256 + u * (-128 + u * (74 - 47 * u)));
    double deltaSigma =
        bigB * sinSigma *
        (cos2SigmaM + bigB / 4 *
                          (cosSigma * (2 * cos2SigmaM * cos2SigmaM - 1) -
                           bigB / 6 * cos2SigmaM * (4 * sinSigma * sinSigma - 3) * (4 * cos2SigmaM * cos2SigmaM - 3)));
    return b * bigA * (sigma - deltaSigma);
}

namespace {

class BuiltinPointCodec : public CVPointCodec {
  public:
    void MakeZero(uint8_t* storage) override {
        CVPointWriter w;
        w.Init(storage);
        cvPointMake(&w, 0, 0, 0);
    }
    bool ToText(const uint8_t* storage, char* buffer, size_t size, size_t* length) override {
        return cvPointToExtText(storage, buffer, size, length) == 1;
    }
    bool FromText(const char* text, size_t length, uint8_t* storage) override {
        return cvPointFromText(text, length, storage, 0) == 1 || cvPointFromExtText(text, length, storage) == 1;
    }
    bool FromWkb(const uint8_t* bytes, size_t length, uint8_t* storage) override {
        if (!cvPointValidate(bytes, length, 0))
            return false;
        std::memset(storage, 0, kCVPointStorage);
        std::memcpy(storage + 4, bytes, kCVWkbPointLength);
        return true;
    }
    size_t ToWkb(const uint8_t* storage, uint8_t* out, size_t size) override {
        size_t n = size < kCVWkbPointLength ? size : kCVWkbPointLength;
        std::memcpy(out, storage + 4, n);
        return n;
    }
    int32_t Srid(const uint8_t* storage) override { return cvPointSrid(storage); }
    bool Valid(const uint8_t* storage) override {
        return cvPointValidate(storage + 4, kCVWkbPointLength, cvPointSrid(storage));
    }
    double X(const uint8_t* storage) override {
        CVPointReader r;
        r.Init(storage);
        double x = 0, y = 0;
        r.ReadDouble(&x, &y);
        return x;
    }
    double Y(const uint8_t* storage) override {
        CVPointReader r;
        r.Init(storage);
        double x = 0, y = 0;
        r.ReadDouble(&x, &y);
        return y;
    }
};

}  // namespace

CVPointCodec* cvBuiltinPointCodec() {
    static BuiltinPointCodec codec;
    return &codec;
}
