#include "engine/core/values/CVUuid.h"

#include <algorithm>
#include <cstring>

#include "engine/core/values/CVCounted.h"
#include "engine/core/values/CVValueErrors.h"
#include "platform/crypto/Uuid.h"

namespace {

int HexValue(uint8_t c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

int cvUuidFromText(uint16_t capacity, uint8_t* value, const uint8_t* text) {
    size_t length = cvCountedLength(text);
    const uint8_t* t = cvCountedBytes(text);
    bool ok = true;
    if (length == 38) {
        ok = t[0] == '{' && t[37] == '}';
        ++t;
        length = 36;
    }
    ok = ok && length == 36 && capacity >= 16 && t[8] == '-' && t[13] == '-' && t[18] == '-' && t[23] == '-';
    uint8_t bytes[16];
    size_t n = 0;
    for (size_t i = 0; ok && i < 36; ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            continue;
        }
        int hi = HexValue(t[i]);
        int lo = i + 1 < 36 ? HexValue(t[i + 1]) : -1;
        if (hi < 0 || lo < 0) {
            ok = false;
            break;
        }
        bytes[n++] = static_cast<uint8_t>(hi * 16 + lo);
        ++i;
    }
    if (!ok || n != 16) {
        cvReportTextNotConvertible(kCVUniqueIdentifier, kCVVarchar, text);
        return 1;
    }
    cvCountedSet(16, value, bytes);
    return 0;
}

int cvUuidToText(uint16_t capacity, uint8_t* text, const uint8_t* value) {
    if (capacity < 36 || cvCountedLength(value) < 16) {
        cvReportCannotConvert(kCVVarchar, kCVBinary);
        return 1;
    }
    platform::crypto::Uuid uuid;
    std::memcpy(uuid.data(), cvCountedBytes(value), 16);
    std::string s = platform::crypto::uuidToString(uuid);
    cvCountedSet(36, text, s.data());
    if (capacity > 36) {
        text[2 + 36] = '\0';
    }
    return 0;
}

bool cvUuidGenerate(uint8_t* value) {
    std::optional<platform::crypto::Uuid> uuid = platform::crypto::randomUuid();
    if (!uuid) {
        cvCountedSetLength(value, 0);
        return false;
    }
    cvCountedSet(16, value, uuid->data());
    return true;
}

void cvGuidSwapByteOrder(uint8_t* bytes) {
    std::reverse(bytes, bytes + 4);
    std::swap(bytes[4], bytes[5]);
    std::swap(bytes[6], bytes[7]);
}
