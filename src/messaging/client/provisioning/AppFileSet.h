// The file-set stream of an application version: the files that the "GetAppFileSet" call returns, one record after
// another, with nothing before the first record and nothing after the last:
//
//   name length   3 bytes   ASCII hexadecimal digits (either case), 0 to 0xFFF
//   name          that many bytes of text
//   data length   8 bytes   ASCII hexadecimal digits, 0 to 0xFFFFFFFF
//   data          that many bytes
//
// A record spans 3 + name length + 8 + data length bytes. The stream ends cleanly only before the first byte of a
// record. The server's stated data length is checked against MaxAppFileBytes() before any data are read, and the
// data are read in pieces, so a record that announces more than arrives never costs more memory than arrived.
//
// Results: 0 success; kFileSetEnd the stream ended cleanly; kFileSetBroken the stream ended inside a record or a
// record is malformed (a non-hexadecimal length, a data length over the limit, a name with a zero byte);
// kFileSetNoMemory; any other value is a message-store error passed on.
//
// One thread at a time per reader; the limit may be changed from any thread.
#pragma once

#include <string>
#include <vector>

#include "messaging/common/CqdBinary.h"
#include "messaging/common/MessagingTypes.h"

inline constexpr I32 kFileSetOk = 0;
inline constexpr I32 kFileSetEnd = -3;
inline constexpr I32 kFileSetBroken = -1;
inline constexpr I32 kFileSetNoMemory = -500;

// Widths of the two length fields, and the most bytes asked of the stream at once.
inline constexpr UI32 kFileNameLengthDigits = 3;
inline constexpr UI32 kFileDataLengthDigits = 8;
inline constexpr UI32 kFileSetReadPiece = 4096;
// The largest file a file set may deliver unless the setting says otherwise.
inline constexpr UI32 kDefaultMaxAppFileBytes = 64u << 20;

// The largest data length accepted for one file (never above what a 32-bit signed count holds).
UI32 MaxAppFileBytes();
// Replaces the limit; 0 restores the default.
void SetMaxAppFileBytes(UI32 bytes);

struct AppFileRecord {
    std::string name;
    std::vector<uint8_t> data;
    UI32 recordBytes = 0;  // bytes of the stream the record spans
};

class AppFileSetReader {
  public:
    // Reads from the stream's current position; the stream must outlive the reader.
    explicit AppFileSetReader(CqdBinary& stream) : stream_(stream) {}

    // The next record into `out`: kFileSetOk, kFileSetEnd before the first byte of a record, kFileSetBroken or
    // kFileSetNoMemory. After a failure `out` holds what was read of the record.
    [[nodiscard]] I32 Next(AppFileRecord& out);

    // Appends exactly n bytes to `out`: 0; kFileSetEnd when not one byte came; kFileSetBroken when fewer came or
    // n is 0.
    [[nodiscard]] I32 ReadExact(UI32 n, std::vector<uint8_t>& out);
    // One length field of `width` digits and the bytes it announces (replacing `out`), no more than `limit` of
    // them; the announced length in *length. kFileSetEnd only for a clean end before a name length.
    [[nodiscard]] I32 ReadChunk(UI32 width, UI32 limit, std::vector<uint8_t>& out, UI32* length);

  private:
    CqdBinary& stream_;
};

// Parses exactly `count` hexadecimal digits; false for any other character.
bool ParseHexLength(const uint8_t* digits, size_t count, UI32* value);
