#include "messaging/client/provisioning/AppFileSet.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <limits>
#include <new>

#include "messaging/common/MessagingLog.h"

namespace {

std::atomic<UI32> g_maxAppFileBytes{kDefaultMaxAppFileBytes};

// A count that the store's 32-bit signed lengths and the stream index can still hold with a record around it.
constexpr UI32 kHardMaxAppFileBytes = static_cast<UI32>(std::numeric_limits<I32>::max()) - 0x2000;

}  // namespace

UI32 MaxAppFileBytes() {
    return g_maxAppFileBytes.load();
}

void SetMaxAppFileBytes(UI32 bytes) {
    g_maxAppFileBytes.store(bytes == 0 ? kDefaultMaxAppFileBytes : std::min(bytes, kHardMaxAppFileBytes));
}

bool ParseHexLength(const uint8_t* digits, size_t count, UI32* value) {
    if (count == 0)
        return false;
    const char* first = reinterpret_cast<const char*>(digits);
    const char* last = first + count;
    UI32 n = 0;
    const auto [end, error] = std::from_chars(first, last, n, 16);
    if (error != std::errc() || end != last)
        return false;
    *value = n;
    return true;
}

I32 AppFileSetReader::ReadExact(UI32 n, std::vector<uint8_t>& out) {
    if (n == 0)
        return kFileSetBroken;
    UI32 got = 0;
    try {
        while (got < n) {
            UI32 want = std::min(kFileSetReadPiece, n - got);
            const size_t at = out.size();
            out.resize(at + want);  // grows only by what is asked of the stream at once
            if (stream_.Read(out.data() + at, &want) != 0)
                want = 0;
            out.resize(at + want);
            if (want == 0)
                break;
            got += want;
        }
    } catch (const std::bad_alloc&) {
        return kFileSetNoMemory;
    }
    if (got == 0)
        return kFileSetEnd;
    return got < n ? kFileSetBroken : kFileSetOk;
}

I32 AppFileSetReader::ReadChunk(UI32 width, UI32 limit, std::vector<uint8_t>& out, UI32* length) {
    out.clear();
    *length = 0;
    std::vector<uint8_t> digits;
    const I32 rc = ReadExact(width, digits);
    if (rc == kFileSetEnd)
        return width == kFileNameLengthDigits ? kFileSetEnd : kFileSetBroken;
    if (rc != kFileSetOk)
        return rc == kFileSetNoMemory ? rc : kFileSetBroken;
    UI32 n = 0;
    if (!ParseHexLength(digits.data(), digits.size(), &n)) {
        QdLogf(CqdCALog::eLevel1, "File set: a length field holds other characters than hexadecimal digits");
        return kFileSetBroken;
    }
    *length = n;
    if (n == 0)
        return kFileSetOk;
    if (n > limit) {
        QdLogf(CqdCALog::eLevel1, "File set: a record announces %u bytes, more than the limit of %u", n, limit);
        return kFileSetBroken;
    }
    const I32 data = ReadExact(n, out);
    if (data == kFileSetNoMemory)
        return data;
    return data == kFileSetOk ? kFileSetOk : kFileSetBroken;
}

I32 AppFileSetReader::Next(AppFileRecord& out) {
    out.name.clear();
    out.data.clear();
    out.recordBytes = 0;
    std::vector<uint8_t> name;
    UI32 nameLength = 0;
    if (const I32 rc = ReadChunk(kFileNameLengthDigits, 0xFFF, name, &nameLength); rc != kFileSetOk)
        return rc;
    out.name.assign(name.begin(), name.end());
    if (out.name.find('\0') != std::string::npos) {
        QdLogf(CqdCALog::eLevel1, "File set: a file name holds a zero byte");
        return kFileSetBroken;
    }
    QdLogf(CqdCALog::eLevel1, "Read a string chunk, data = %s, len = %u", out.name.c_str(), nameLength);
    UI32 dataLength = 0;
    if (const I32 rc = ReadChunk(kFileDataLengthDigits, MaxAppFileBytes(), out.data, &dataLength); rc != kFileSetOk)
        return rc;
    out.recordBytes = kFileNameLengthDigits + nameLength + kFileDataLengthDigits + dataLength;
    return kFileSetOk;
}
