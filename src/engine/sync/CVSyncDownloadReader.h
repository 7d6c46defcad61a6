#pragma once
// The reader of the server's download data (the payload of its record with id 1): the header, then per synchronised
// table the operations, each row image read from the record stream and decoded into a row buffer of the table.
//
// Download integers are big-endian. Row images carry no length: the reader walks the table's columns in storage
// order to know where an image ends, and checks every length against the declared column size and the announced
// row buffer before anything is decoded, so a decoded image is always sound. Anything malformed is protocol error
// 231 in the shared stream error; the row buffer never grows beyond kCVMaxDownloadRow whatever the server announces.
//
// Threads: the caller's (engine mutex held when the sink touches the database).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/tables/CVRowBuffer.h"
#include "engine/sync/CVSyncProtocolStream.h"

// Largest row image and largest sum of long values of one downloaded row that the client accepts.
constexpr uint32_t kCVMaxDownloadRow = 1u << 20;
constexpr uint32_t kCVMaxDownloadLongBytes = 64u << 20;

struct CVSyncDownloadHeader {
    uint32_t minutes = 0, micros = 0;  // the new last download time
    uint32_t rowBufferSize = 0;
    uint64_t kept = 0;
};

// One operation as the reader hands it over. For an upsert, longs holds the values of the non-NULL long columns in
// storage order.
struct CVSyncDownloadRow {
    CVRowBuffer* row = nullptr;
    const uint8_t* image = nullptr;  // the image as received (no slot list)
    size_t imageLength = 0;
    std::vector<std::string>* longs = nullptr;
};

class CVSyncDownloadSink {
  public:
    virtual ~CVSyncDownloadSink() = default;
    // Before the operations of table `position` of the order.
    virtual bool BeginTable(size_t position) = 0;
    // Before each operation: `offset` counts the payload bytes of the record consumed so far.
    virtual void BeforeOperation(size_t position) = 0;
    virtual bool Upsert(size_t position, CVSyncDownloadRow& row) = 0;
    virtual bool Remove(size_t position, CVSyncDownloadRow& key) = 0;
    virtual bool Truncate(size_t position) = 0;
    // After every row operation; false stops the download (an error is then set).
    virtual bool AfterRow() = 0;
};

class CVSyncDownloadReader {
  public:
    CVSyncDownloadReader(CVSyncProtocolStream& in, const std::vector<CVTableDescriptor*>& tables)
        : in_(in), tables_(tables) {}

    bool ReadHeader(CVSyncDownloadHeader* header);
    // Raises the row buffer limit to size + 1 bytes (never lowers it); kCVMaxDownloadRow or more: 231.
    bool SetRowLimit(uint32_t size);
    uint32_t RowLimit() const { return limit_; }
    // The operations of the tables from `firstTable` on. False when a stream error or an SQL error is set.
    bool ReadTables(CVSyncDownloadSink& sink, size_t firstTable);

  private:
    bool Fail();
    bool Need(size_t n);
    bool Take(size_t n);
    bool TakeVarint(unsigned maxBytes, uint64_t* value);
    bool Bit(uint16_t bit) const;
    // Reads one image of the first `columns` storage positions into image_; nonNullLongs counts long columns.
    bool ReadImage(const CVTableDescriptor* table, uint16_t columns, unsigned* nonNullLongs);
    bool ReadLongValues(unsigned count);
    bool ReadTableError();
    bool DecodeInto(CVTableDescriptor* table, uint16_t columns, unsigned longs, CVRowBuffer* row);

    CVSyncProtocolStream& in_;
    const std::vector<CVTableDescriptor*>& tables_;
    uint32_t limit_ = 2048;
    std::vector<uint8_t> image_;
    size_t length_ = 0;
    uint16_t bitBytes_ = 0;
    std::vector<std::string> longs_;
};
