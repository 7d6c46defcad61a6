/*
 * Moves uniqueidentifier values between their counted 16-byte form and text through the platform's
 * UUID type, copying the 16 bytes without reordering them. Both conversions test the capacity
 * before they write, so a failed one leaves its output untouched, whereas cvUuidGenerate sets the
 * length to 0 on failure.
 */
#include "engine/core/values/CVUuid.h"

#include <algorithm>
#include <cstring>

#include "engine/core/values/CVCounted.h"
#include "engine/core/values/CVValueErrors.h"
#include "platform/crypto/Uuid.h"

int cvUuidFromText(uint16_t capacity, uint8_t* value, const uint8_t* text) {
    // The platform reads the 36-character form, in braces too, with digits of either case.
    const std::optional<platform::crypto::Uuid> uuid =
        capacity >= 16 ? platform::crypto::uuidFromString(std::string_view(
                             reinterpret_cast<const char*>(cvCountedBytes(text)), cvCountedLength(text)))
                       : std::nullopt;
    if (!uuid) {
        cvReportTextNotConvertible(kCVUniqueIdentifier, kCVVarchar, text);
        return 1;
    }
    cvCountedSet(16, value, uuid->data());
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
    // The NUL is not part of the counted length, which stays 36. It lands at offset 38, behind the
    // two length bytes, and so needs a capacity of at least 37.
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
