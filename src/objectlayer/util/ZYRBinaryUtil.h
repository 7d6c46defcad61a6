// ZYRBinaryUtil: operations on the binary attribute type (byte buffers): the empty value, null checks, equality and
// the base-16 text form ("0aff") in which binaries are written as text.
//
// A missing binary (nullopt) is distinct from an empty one. Threads: stateless; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace objectlayer {

class ZYRArrayList;

class ZYRBinaryUtil {
  public:
    using Binary = std::vector<uint8_t>;

    static Binary emptyBinary() { return {}; }
    // The binary itself; absent throws NullArgumentException (empty reason).
    static Binary getBinary(const std::optional<Binary>& value);
    static std::optional<Binary> getNullableBinary(const std::optional<Binary>& value) { return value; }
    // fromStringBase16 of the text (absent gives absent).
    static std::optional<Binary> getBinary_s(const std::optional<std::u16string>& text) {
        return fromStringBase16(text);
    }
    static std::optional<Binary> getNullableBinary_s(const std::optional<std::u16string>& text) {
        return fromStringBase16(text);
    }
    // True when both are absent, false when only one is, else whether the bytes are equal.
    static bool equal(const std::optional<Binary>& a, const std::optional<Binary>& b);
    static bool notEqual(const std::optional<Binary>& a, const std::optional<Binary>& b) { return !equal(a, b); }

    // Two lower-case hexadecimal digits per byte; absent gives absent, no bytes the empty text.
    static std::optional<std::u16string> toStringBase16(const std::optional<Binary>& value);
    static std::u16string toStringBase16(const Binary& value);
    // length / 2 bytes (an odd last character is ignored); each pair of characters is read as hexadecimal, upper or
    // lower case. A pair that is not a hexadecimal number gives the value of its leading hexadecimal digits
    // ("0z" gives 0, "zz" gives 0). Absent gives absent.
    static std::optional<Binary> fromStringBase16(const std::optional<std::u16string>& text);

    // A buffer as long as the list whose byte i is the int value of item i cut to 8 bits (absent items give 0).
    static Binary fromBytes(const ZYRArrayList& list);

    // Not supported: Base64 lives in ZYRBase64Encoding. Each throws platform::Exception "InvalidArgumentException".
    [[noreturn]] static std::u16string toStringBase64(const std::optional<Binary>& value);
    [[noreturn]] static Binary fromStringBase64(const std::optional<std::u16string>& text);
};

}  // namespace objectlayer
