/*
 * Turns the server's download stream into row operations and hands them to a sink, table by table.
 * A row image carries no total length, so ReadImage walks the columns to find its end while
 * collecting the bytes in image_; ReadLongValues then reads the long contents, and DecodeInto
 * fills the row buffer. image_, length_ and longs_ are reused for each row, so a sink must finish
 * with a row before it returns. A broken stream sets the protocol error on the stream, while an
 * error sent by the server goes to the caller's context.
 */
#include "engine/sync/CVSyncDownloadReader.h"

#include <string>

#include "engine/core/CVErrorPost.h"
#include "engine/core/tables/CVRowImage.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/sync/CVSyncClient.h"

namespace {

// These are the byte values on the wire, so they cannot be renumbered.
enum : uint8_t {
    kOpEndTable = 0,
    kOpUpsert = 1,
    kOpDelete = 2,
    kOpRowBuffer = 4,
    kOpTableError = 5,
    kOpTruncate = 10,
};

// Most significant byte first: 01 02 gives 258.
uint64_t bigEndian(const uint8_t* p, unsigned n) {
    uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

// n may be at most 8, the size of the local buffer.
bool readBig(CVSyncProtocolStream& in, unsigned n, uint64_t* v) {
    uint8_t b[8];
    if (!in.Read(b, n))
        return false;
    *v = bigEndian(b, n);
    return true;
}

}  // namespace

// Returns false in every case, so that callers can report and leave in one statement.
bool CVSyncDownloadReader::Fail() {
    if (in_.Error())
        in_.Error()->Set(kCVStreamErrProtocol);
    return false;
}

bool CVSyncDownloadReader::SetRowLimit(uint32_t size) {
    // The announced size is only a limit: the buffer grows with the rows actually received, so a huge or
    // overflowing announcement can never turn into an allocation.
    if (size >= kCVMaxDownloadRow)
        return Fail();
    // The limit only grows: with 5000 in force, a size of 999 (limit 1000) changes nothing.
    if (size + 1 > limit_)
        limit_ = size + 1;
    return true;
}

// The header is 20 bytes: three 4-byte numbers and one of 8 bytes. A size that is too large fails
// the whole header.
bool CVSyncDownloadReader::ReadHeader(CVSyncDownloadHeader* header) {
    uint64_t minutes = 0, micros = 0, size = 0, kept = 0;
    if (!readBig(in_, 4, &minutes) || !readBig(in_, 4, &micros) || !readBig(in_, 4, &size) || !readBig(in_, 8, &kept))
        return Fail();
    header->minutes = static_cast<uint32_t>(minutes);
    header->micros = static_cast<uint32_t>(micros);
    header->rowBufferSize = static_cast<uint32_t>(size);
    header->kept = kept;
    return SetRowLimit(header->rowBufferSize);
}

bool CVSyncDownloadReader::Need(size_t n) {
    // n is compared first so that limit_ - n cannot wrap. With limit 100 and 90 bytes held, 20
    // more fail because 90 is above 80.
    if (n > limit_ || length_ > limit_ - n)
        return Fail();  // a row longer than the announced buffer
    if (image_.size() < length_ + n)
        image_.resize(length_ + n + 64);
    return true;
}

bool CVSyncDownloadReader::Take(size_t n) {
    if (!Need(n))
        return false;
    if (n && !in_.Read(image_.data() + length_, n))
        return Fail();
    // Counted only after the read has succeeded, so length_ covers just the bytes that arrived.
    length_ += n;
    return true;
}

// Seven bits per byte, lowest group first, with the top bit set while more bytes follow: AC 02 is
// 44 + 2 * 128 = 300. The bytes also stay in image_, because the row decoder reads them again.
// Reading stops after maxBytes even if the last byte announces another.
bool CVSyncDownloadReader::TakeVarint(unsigned maxBytes, uint64_t* value) {
    uint64_t v = 0;
    for (unsigned i = 0; i < maxBytes; ++i) {
        if (!Take(1))
            return false;
        const uint8_t b = image_[length_ - 1];
        if (i < 10)
            v |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
        if (!(b & 0x80))
            break;
    }
    *value = v;
    return true;
}

// Bits count from the lowest of each byte: bit 10 is bit 2 of byte 1. The caller checks the range.
bool CVSyncDownloadReader::Bit(uint16_t bit) const {
    return (image_[bit / 8] >> (bit % 8)) & 1;
}

// Must take up bits and bytes exactly as the row decoder does, or the following columns and
// operations are read from the wrong place. For a delete, columns is the number of key columns,
// and the walk covers that many storage positions from the first.
bool CVSyncDownloadReader::ReadImage(const CVTableDescriptor* table, uint16_t columns, unsigned* nonNullLongs) {
    length_ = 0;
    *nonNullLongs = 0;
    bitBytes_ = table->bitVectorBytes;
    if (!Take(bitBytes_))
        return false;
    uint16_t bit = 0;
    auto nextBit = [&](bool* v) {
        // With one byte of bits, asking for bit 8 fails here instead of reading column data as
        // flags.
        if (bit / 8 >= bitBytes_)
            return Fail();
        *v = Bit(bit++);
        return true;
    };
    uint64_t n = 0;
    for (uint16_t p = 0; p < columns && p < table->ColumnCount(); ++p) {
        const CVColumnDescriptor& c = table->AtStorage(p);
        const unsigned type = c.DataType();
        bool flag = false;
        if (c.Nullable()) {
            if (!nextBit(&flag))
                return false;
            // A set bit means NULL: the column has no data and does not use its second bit either.
            if (flag)
                continue;
        }
        // The value of this bit does not matter here; it is stepped over so that the bits of later
        // columns line up.
        if (cvTypeHasImageBit(type) && !nextBit(&flag))
            return false;
        switch (type) {
            case kCVSmallint:
            case kCVInteger:
            case kCVTinyint:
            case kCVUnsignedInt:
            case kCVUnsignedSmallint:
            case kCVDate:
                if (!TakeVarint(5, &n))
                    return false;
                break;
            case kCVBigint:
            case kCVUnsignedBigint:
                if (!TakeVarint(10, &n))
                    return false;
                break;
            case kCVNumeric: {
                if (!Take(1))
                    return false;
                const size_t digits = image_[length_ - 1];
                // The count byte is followed by digits + 1 bytes, so a count of 3 takes 5 bytes in
                // all. That total must fit the column's storage size.
                if (digits + 2 > cvTypeStorageSize(kCVNumeric, c.size) || !Take(digits + 1))
                    return Fail();
                break;
            }
            case kCVFloat:
                if (!Take(4))
                    return false;
                break;
            case kCVDouble:
                if (!Take(8))
                    return false;
                break;
            case kCVVarchar:
            case kCVBinary:
                if (!TakeVarint(5, &n))
                    return false;
                if (n > c.size || !Take(static_cast<size_t>(n)))
                    return Fail();
                break;
            case kCVLongVarchar:
            case kCVLongBinary:
                // The contents follow after the image, so the column is only counted for
                // ReadLongValues.
                ++*nonNullLongs;
                break;
            case kCVTimestampType:
            case kCVTime:
                if (!TakeVarint(5, &n) || !TakeVarint(5, &n))
                    return false;
                break;
            case kCVTimestampTz:
                if (!TakeVarint(5, &n) || !TakeVarint(5, &n) || !TakeVarint(5, &n))
                    return false;
                break;
            case kCVGeometry:
                if (!TakeVarint(5, &n) || !Take(1) || !TakeVarint(5, &n))
                    return false;
                // A length that does not suit a point is accepted here, within the row limit; the
                // session checks the decoded point.
                if (!Take(static_cast<size_t>(n)))
                    return Fail();
                break;
            case kCVUniqueIdentifier:
                if (!Take(16))
                    return false;
                break;
            default:
                break;
        }
    }
    return true;
}

// Each value is a run of chunks with a two-byte length, ended by length 0: 00 03 a b c 00 00 gives
// "abc", and 00 00 alone gives an empty value. The byte limit applies to all values of the row
// together, and memory grows by one chunk at a time.
bool CVSyncDownloadReader::ReadLongValues(unsigned count) {
    longs_.assign(count, std::string());
    size_t total = 0;
    for (unsigned i = 0; i < count; ++i) {
        for (;;) {
            uint8_t b[2];
            if (!in_.Read(b, 2))
                return Fail();
            const size_t chunk = static_cast<size_t>(b[0]) << 8 | b[1];
            if (chunk == 0)
                break;
            if (total + chunk > kCVMaxDownloadLongBytes)
                return Fail();
            const size_t at = longs_[i].size();
            longs_[i].resize(at + chunk);
            if (!in_.Read(longs_[i].data() + at, chunk))
                return Fail();
            total += chunk;
        }
    }
    return true;
}

bool CVSyncDownloadReader::DecodeInto(CVTableDescriptor* table, uint16_t columns, unsigned longs, CVRowBuffer* row) {
    const size_t dataLength = length_;
    if (table->longColumns) {
        // The wire image has no slot list; the row buffer's decoder expects one, so give it empty references
        // that the caller replaces with the stored long values.
        const size_t extra = 8 * static_cast<size_t>(longs) + 1;
        if (image_.size() < length_ + extra)
            image_.resize(length_ + extra);
        std::fill(image_.begin() + static_cast<long>(length_), image_.begin() + static_cast<long>(length_ + extra), 0);
        image_[length_ + extra - 1] = static_cast<uint8_t>(longs);
        length_ += extra;
    }
    row->SetAllNull(false);
    size_t consumed = 0;
    const size_t used = row->Decode(image_.data(), &consumed, length_, columns);
    length_ = dataLength;
    // An empty image may decode to nothing; for any other image, zero bytes used means failure.
    return used != 0 || dataLength == 0;
}

bool CVSyncDownloadReader::ReadTableError() {
    uint64_t code = 0, length = 0;
    if (!readBig(in_, 2, &code) || !readBig(in_, 2, &length))
        return Fail();
    std::string text(static_cast<size_t>(length), '\0');
    if (length && !in_.Read(text.data(), text.size()))
        return Fail();
    const std::string parameter = "[" + std::to_string(code) + "] " + text;
    // The whole text is kept separately because the error area may hold only part of it. Code 12
    // with text "no access" becomes "[12] no access".
    cvSyncKeepServerMessage(parameter);
    cvSetErrorText(kCVErrServerMessage, parameter.c_str());
    return false;
}

// Tables come in the order of tables_, each closed by an end operation, and the result is true
// only after the last one is closed. A resumed download enters at firstTable, possibly in the
// middle of that table's operations.
bool CVSyncDownloadReader::ReadTables(CVSyncDownloadSink& sink, size_t firstTable) {
    for (size_t t = firstTable; t < tables_.size(); ++t) {
        CVTableDescriptor* table = tables_[t];
        if (!sink.BeginTable(t))
            return false;
        CVRowBuffer row(table);
        if (!row.Block())
            return false;
        for (;;) {
            sink.BeforeOperation(t);
            uint8_t op = 0;
            if (!in_.ReadU8(&op))
                return Fail();
            if (op == kOpEndTable)
                break;
            unsigned longs = 0;
            CVSyncDownloadRow r;
            r.row = &row;
            switch (op) {
                case kOpUpsert:
                    if (!ReadImage(table, kCVAllColumns, &longs) || !ReadLongValues(longs))
                        return false;
                    r.image = image_.data();
                    r.imageLength = length_;
                    if (!DecodeInto(table, kCVAllColumns, longs, &row))
                        return Fail();
                    r.longs = &longs_;
                    if (!sink.Upsert(t, r) || !sink.AfterRow())
                        return false;
                    break;
                case kOpDelete: {
                    // Without an index the whole row serves as the key.
                    const uint16_t keys = table->IndexCount() ? table->indexes[0].KeyCount() : table->ColumnCount();
                    if (!ReadImage(table, keys, &longs))
                        return false;
                    r.image = image_.data();
                    r.imageLength = length_;
                    if (!DecodeInto(table, keys, 0, &row))
                        return Fail();
                    if (!sink.Remove(t, r) || !sink.AfterRow())
                        return false;
                    break;
                }
                case kOpRowBuffer: {
                    uint64_t n = 0;
                    // Raises the limit for the rows that follow. It is not a row, so AfterRow is
                    // not called.
                    if (!readBig(in_, 4, &n) || !SetRowLimit(static_cast<uint32_t>(n)))
                        return Fail();
                    break;
                }
                case kOpTableError:
                    return ReadTableError();
                case kOpTruncate:
                    if (!sink.Truncate(t) || !sink.AfterRow())
                        return false;
                    break;
                default:
                    // The length of an unknown operation cannot be told, so it cannot be skipped.
                    return Fail();
            }
        }
    }
    return true;
}
