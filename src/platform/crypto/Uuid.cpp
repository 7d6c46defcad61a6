/*
 * Makes random UUIDs and converts them to and from text. randomUuidString chains randomUuid, which
 * draws its bytes from fillRandom, and uuidToString; uuidFromString reads the text back with the
 * same byte order and dash places.
 */
#include "platform/crypto/Uuid.h"

#include "platform/crypto/Random.h"

namespace platform::crypto {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

int hexValue(char c) {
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

bool isDashPosition(size_t index) {
    return index == 8 || index == 13 || index == 18 || index == 23;
}

}  // namespace

std::optional<Uuid> randomUuid(CryptoError* error) {
    Uuid uuid{};
    if (!fillRandom(uuid, error)) {
        return std::nullopt;
    }
    // Keeps the low nibble and forces the high one: 0xAB becomes 0x4B.
    uuid[6] = static_cast<uint8_t>((uuid[6] & 0x0F) | 0x40);
    // Keeps the low six bits: 0xFF becomes 0xBF, so this byte's first digit in text is 8, 9, a or
    // b.
    uuid[8] = static_cast<uint8_t>((uuid[8] & 0x3F) | 0x80);
    return uuid;
}

std::optional<std::string> randomUuidString(CryptoError* error) {
    const std::optional<Uuid> uuid = randomUuid(error);
    if (!uuid) {
        return std::nullopt;
    }
    return uuidToString(*uuid);
}

std::string uuidToString(const Uuid& uuid) {
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < uuid.size(); ++i) {
        // A dash before bytes 4, 6, 8 and 10 lands at text positions 8, 13, 18 and 23, the ones
        // isDashPosition tests.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        text += kHexDigits[uuid[i] >> 4];
        text += kHexDigits[uuid[i] & 0x0F];
    }
    return text;
}

std::optional<Uuid> uuidFromString(std::string_view text) {
    if (text.size() == 38) {
        if (text.front() != '{' || text.back() != '}') {
            return std::nullopt;
        }
        text = text.substr(1, 36);
    }
    if (text.size() != 36) {
        return std::nullopt;
    }
    Uuid uuid{};
    size_t byte = 0;
    // The first digit of a pair waits here; -1 means none is waiting. The 36 characters less 4
    // dashes leave 32 digits, so exactly 16 bytes are written and no digit is left over.
    int high = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (isDashPosition(i)) {
            if (text[i] != '-') {
                return std::nullopt;
            }
            continue;
        }
        const int value = hexValue(text[i]);
        if (value < 0) {
            return std::nullopt;
        }
        if (high < 0) {
            high = value;
        } else {
            uuid[byte++] = static_cast<uint8_t>((high << 4) | value);
            high = -1;
        }
    }
    return uuid;
}

}  // namespace platform::crypto
