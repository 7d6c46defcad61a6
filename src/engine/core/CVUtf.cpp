/*
 * Converts between UTF-8 and UTF-16 in one forward pass, using the same loop to measure and to
 * write: a null destination skips the room checks and only counts. Both directions return bytes,
 * not characters, and stop before the first character that does not fit whole. With
 * kCVNulTerminated the NUL is converted like any other character and then ends the loop, so it is
 * absent from the output when there was no room for it.
 */
#include "engine/core/CVUtf.h"

unsigned cvUtf8SequenceLength(uint8_t lead) {
    if (lead < 0x80)
        return 1;
    // Continuation bytes 0x80-0xBF land here too; cvUtf8ToUtf16 filters them out before it asks
    // for a length.
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    return 4;
}

bool cvUtf8SequenceValid(const uint8_t* bytes, size_t n) {
    if (n < 1 || n > 4) {
        return false;
    }
    // Both tables are indexed by n. For n = 3, 0xE2 & 0xF0 gives 0xE0, the form of a three-byte
    // lead.
    static const uint8_t kMask[5] = {0, 0x80, 0xE0, 0xF0, 0xF8};
    static const uint8_t kForm[5] = {0, 0x00, 0xC0, 0xE0, 0xF0};
    if ((bytes[0] & kMask[n]) != kForm[n]) {
        return false;
    }
    for (size_t i = 1; i < n; ++i) {
        if ((bytes[i] & 0xC0) != 0x80) {
            return false;
        }
    }
    return true;
}

size_t cvUtf8ToUtf16(uint16_t* destination, const uint8_t* source, size_t destinationBytes, size_t sourceLength) {
    const bool terminated = sourceLength == kCVNulTerminated;
    size_t written = 0;
    size_t i = 0;
    // written never passes destinationBytes, so the subtraction cannot wrap.
    auto room = [&](size_t bytes) { return !destination || destinationBytes - written >= bytes; };
    auto put = [&](uint16_t unit) {
        if (destination) {
            destination[written / 2] = unit;
        }
        written += 2;
    };
    for (;;) {
        if (!terminated && i >= sourceLength) {
            break;
        }
        uint8_t lead = source[i];
        if (terminated && lead == 0) {
            if (room(2)) {
                put(0);
            }
            break;
        }
        if ((lead >= 0x80 && lead <= 0xBF) || lead >= 0xF8) {
            if (!room(2))
                break;
            put(0x3F);
            ++i;
            continue;
        }
        unsigned n = cvUtf8SequenceLength(lead);
        uint32_t code = n == 1 ? lead : n == 2 ? (lead & 0x1F) : n == 3 ? (lead & 0x0F) : (lead & 0x07);
        bool cut = false;
        for (unsigned k = 1; k < n; ++k) {
            // Bytes are tested one at a time, so a sequence broken by the terminator is never read
            // beyond it.
            if ((!terminated && i + k >= sourceLength) || source[i + k] == 0) {
                cut = true;
                break;
            }
            code = (code << 6) | (source[i + k] & 0x3F);
        }
        if (cut) {
            break;
        }
        if (n == 4) {
            if (!room(4))
                break;
            // U+1F600 leaves 0xF600, which splits into 0xD83D and 0xDE00. The ten-bit masks keep
            // both units in the surrogate ranges whatever code was.
            code -= 0x10000;
            put(static_cast<uint16_t>(0xD800 + ((code >> 10) & 0x3FF)));
            put(static_cast<uint16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            if (!room(2))
                break;
            put(static_cast<uint16_t>(code));
        }
        i += n;
    }
    return written;
}

size_t cvUtf16ToUtf8(uint8_t* destination, const uint16_t* source, size_t destinationBytes, size_t sourceBytes) {
    const bool terminated = sourceBytes == kCVNulTerminated;
    // An odd last byte is ignored: 5 bytes count as 2 units.
    const size_t units = terminated ? 0 : sourceBytes / 2;
    size_t written = 0;
    for (size_t i = 0;; ++i) {
        if (!terminated && i >= units) {
            break;
        }
        uint32_t code = source[i];
        bool last = terminated && code == 0;
        // A high surrogate with nothing after it is not combined and goes out alone as three
        // bytes.
        if (code >= 0xD800 && code <= 0xDBFF && (terminated ? source[i + 1] != 0 : i + 1 < units)) {
            // 0xD83D followed by 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The second unit
            // is consumed whatever it holds.
            code = 0x10000 + ((code - 0xD800) << 10) + ((source[i + 1] - 0xDC00u) & 0x3FF);
            ++i;
        }
        uint8_t bytes[4];
        size_t n;
        if (code < 0x80) {
            bytes[0] = static_cast<uint8_t>(code);
            n = 1;
        } else if (code < 0x800) {
            bytes[0] = static_cast<uint8_t>(0xC0 | (code >> 6));
            bytes[1] = static_cast<uint8_t>(0x80 | (code & 0x3F));
            n = 2;
        } else if (code < 0x10000) {
            bytes[0] = static_cast<uint8_t>(0xE0 | (code >> 12));
            bytes[1] = static_cast<uint8_t>(0x80 | ((code >> 6) & 0x3F));
            bytes[2] = static_cast<uint8_t>(0x80 | (code & 0x3F));
            n = 3;
        } else {
            bytes[0] = static_cast<uint8_t>(0xF0 | (code >> 18));
            bytes[1] = static_cast<uint8_t>(0x80 | ((code >> 12) & 0x3F));
            bytes[2] = static_cast<uint8_t>(0x80 | ((code >> 6) & 0x3F));
            bytes[3] = static_cast<uint8_t>(0x80 | (code & 0x3F));
            n = 4;
        }
        if (destination) {
            if (destinationBytes - written < n) {
                break;
            }
            for (size_t k = 0; k < n; ++k) {
                destination[written + k] = bytes[k];
            }
        }
        written += n;
        if (last) {
            break;
        }
    }
    return written;
}

size_t cvUtf16Length(const uint16_t* text) {
    size_t n = 0;
    while (text[n]) {
        ++n;
    }
    return n;
}
