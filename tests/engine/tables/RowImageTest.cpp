// Row image bytes, the slot list and the row layout.
#include <climits>
#include <cstring>
#include <cstddef>
#include <functional>
#include <iterator>
#include <random>
#include <string>

#include "engine/core/tables/CVRowImage.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/tables/TablesFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class RowImageTest : public TablesTest {
  protected:
    void SetUp() override {
        TablesTest::SetUp();
        openStore();
    }
};

TEST_F(RowImageTest, IntegerMinimumPacksAsSignBitAndFiveBytesAndRoundTrips) {
    auto* t = makeTable("t", {{"a", kCVInteger}});
    CVRowBuffer row(t);
    put<int32_t>(row, 0, INT_MIN);
    const Bytes image = encode(row);
    EXPECT_EQ((Bytes{0x01, 0x80, 0x80, 0x80, 0x80, 0x08}), image);
    CVRowBuffer back(t);
    EXPECT_EQ(image.size(), back.Decode(image.data(), nullptr, image.size(), kCVAllColumns));
    EXPECT_EQ(INT_MIN, get<int32_t>(back, 0));
}

TEST_F(RowImageTest, PackedBytesPerType) {
    struct Case {
        const char* what;
        uint8_t type;
        uint16_t size;
        std::function<void(CVRowBuffer&)> fill;
        Bytes expected;  // bit vector included
    };
    const std::string text200(200, 'x');
    Bytes varchar200 = {0xC8, 0x01};
    varchar200.insert(varchar200.end(), text200.begin(), text200.end());
    varchar200.insert(varchar200.begin(), 0x00);  // one nullable bit, clear
    const Case cases[] = {
        {"empty varchar", kCVVarchar, 10, [](CVRowBuffer& r) { putText(r, 0, ""); }, {0x00, 0x00}},
        {"varchar of 200", kCVVarchar, 300, [&](CVRowBuffer& r) { putText(r, 0, text200); }, varchar200},
        {"bit true", kCVBit, 0, [](CVRowBuffer& r) { put<uint8_t>(r, 0, 1); }, {0x02}},
        {"smallint -1", kCVSmallint, 0, [](CVRowBuffer& r) { put<int16_t>(r, 0, -1); }, {0x02, 0x01}},
        {"bigint 300", kCVBigint, 0, [](CVRowBuffer& r) { put<int64_t>(r, 0, 300); }, {0x00, 0xAC, 0x02}},
        {"unsigned bigint max",
         kCVUnsignedBigint,
         0,
         [](CVRowBuffer& r) { put<uint64_t>(r, 0, UINT64_MAX); },
         {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"double 1.0",
         kCVDouble,
         0,
         [](CVRowBuffer& r) { put<double>(r, 0, 1.0); },
         {0x00, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
        {"float -2.0", kCVFloat, 0, [](CVRowBuffer& r) { put<float>(r, 0, -2.0f); }, {0x00, 0xC0, 0x00, 0x00, 0x00}},
        {"tinyint 200", kCVTinyint, 0, [](CVRowBuffer& r) { put<uint8_t>(r, 0, 200); }, {0x00, 0xC8, 0x01}},
        {"timestamp",
         kCVTimestampType,
         0,
         [](CVRowBuffer& r) {
             put<CVTimestamp>(r, 0, CVTimestamp{1000, 5, 0, 0});
         },
         {0x00, 0x05, 0xE8, 0x07}},
        {"timestamp with zone +60",
         kCVTimestampTz,
         0,
         [](CVRowBuffer& r) {
             put<CVTimestamp>(r, 0, CVTimestamp{1000, 0, 60, 0});
         },
         {0x00, 0x3C, 0x00, 0xAC, 0x07}},
        {"numeric",
         kCVNumeric,
         cvNumericSize(10, 2),
         [](CVRowBuffer& r) {
             const uint8_t n[] = {2, 0xC1, 5, 7};
             std::memcpy(r.ColumnData(0), n, sizeof n);
             r.SetNull(0, false);
         },
         {0x00, 2, 0xC1, 5, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* t = makeTable(c.what, {{"a", c.type, c.size, true}});
        CVRowBuffer row(t);
        c.fill(row);
        const Bytes image = encode(row);
        EXPECT_EQ(c.expected, image);
        CVRowBuffer back(t);
        ASSERT_NE(0u, back.Decode(image.data(), nullptr, image.size(), kCVAllColumns)) << errorText();
        EXPECT_EQ(encode(back), image);
    }
}

// The length measured from the values must be the length packing writes, for every type at the varint
// boundaries, with NULLs and with long columns.
TEST_F(RowImageTest, MeasuredLengthIsThePackedLength) {
    auto* t = makeTable("all", {{"si", kCVSmallint, 0, true},
                                {"i", kCVInteger, 0, true},
                                {"bi", kCVBigint, 0, true},
                                {"ti", kCVTinyint, 0, true},
                                {"us", kCVUnsignedSmallint, 0, true},
                                {"ui", kCVUnsignedInt, 0, true},
                                {"ub", kCVUnsignedBigint, 0, true},
                                {"d", kCVDate, 0, true},
                                {"tm", kCVTime, 0, true},
                                {"ts", kCVTimestampType, 0, true},
                                {"tz", kCVTimestampTz, 0, true},
                                {"v", kCVVarchar, 300, true},
                                {"b", kCVBinary, 300, true},
                                {"u", kCVUniqueIdentifier, 0, true},
                                {"f", kCVFloat, 0, true},
                                {"db", kCVDouble, 0, true},
                                {"bit", kCVBit, 0, true},
                                {"g", kCVGeometry, 0, true},
                                {"lv", kCVLongVarchar, 0, true}});
    const int64_t values[] = {0, 1, -1, 127, 128, -128, 16383, 16384, 32767, -32768, INT_MAX, INT_MIN,
                              INT64_MAX, INT64_MIN};
    for (const int64_t v : values) {
        for (const bool withNulls : {false, true}) {
            SCOPED_TRACE(std::to_string(v) + (withNulls ? " with NULLs" : ""));
            CVRowBuffer row(t);
            put<int16_t>(row, 0, static_cast<int16_t>(v));
            put<int32_t>(row, 1, static_cast<int32_t>(v));
            put<int64_t>(row, 2, v);
            put<uint8_t>(row, 3, static_cast<uint8_t>(v));
            put<uint16_t>(row, 4, static_cast<uint16_t>(v));
            put<uint32_t>(row, 5, static_cast<uint32_t>(v));
            put<uint64_t>(row, 6, static_cast<uint64_t>(v));
            put<uint32_t>(row, 7, static_cast<uint32_t>(v));
            put<CVTimestamp>(row, 8, CVTimestamp{static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 3), 0, 0});
            put<CVTimestamp>(row, 9, CVTimestamp{static_cast<uint32_t>(v), 7, 0, 0});
            put<CVTimestamp>(row, 10, CVTimestamp{static_cast<uint32_t>(v), 9, static_cast<int16_t>(v), 0});
            putText(row, 11, std::string(static_cast<size_t>(v & 0xFF), 'x'));
            putText(row, 12, std::string(static_cast<size_t>(v & 0x7F), 'y'));
            put<uint8_t>(row, 13, 0);
            put<float>(row, 14, static_cast<float>(v));
            put<double>(row, 15, static_cast<double>(v));
            put<uint8_t>(row, 16, static_cast<uint8_t>(v & 1));
            put<int32_t>(row, 17, static_cast<int32_t>(v));
            put<uint64_t>(row, 18, 0);
            if (withNulls) {
                for (uint16_t c = 0; c < t->ColumnCount(); c += 2) {
                    row.SetNull(c, true);
                }
            }
            Bytes image(4096);
            EXPECT_EQ(row.Encode(image.data()), row.EncodedLength());
            EXPECT_EQ(row.Encode(image.data()), row.Encode(nullptr));
        }
    }
}

// A row without long columns is packed in one walk over its storage slots: the bytes of packing it value by
// value through the cursor, in an image that held other bytes before, with the unused bits of the bit vector
// zero and nothing written past the measured length.
TEST_F(RowImageTest, RowPackedInOneWalkIsThePackingValueByValue) {
    auto* t = makeTable("nolong", {{"si", kCVSmallint, 0, true},
                                   {"i", kCVInteger, 0, true},
                                   {"bi", kCVBigint},
                                   {"ti", kCVTinyint, 0, true},
                                   {"ub", kCVUnsignedBigint, 0, true},
                                   {"d", kCVDate, 0, true},
                                   {"tz", kCVTimestampTz, 0, true},
                                   {"v", kCVVarchar, 300, true},
                                   {"u", kCVUniqueIdentifier, 0, true},
                                   {"f", kCVFloat, 0, true},
                                   {"db", kCVDouble},
                                   {"bit", kCVBit, 0, true},
                                   {"g", kCVGeometry, 0, true},
                                   {"n", kCVNumeric, 12, true}});
    const int64_t values[] = {0, 1, -1, 127, 128, -128, 16384, -32768, INT_MAX, INT_MIN, INT64_MAX, INT64_MIN};
    for (const int64_t v : values) {
        for (const int nulls : {0, 1, 2}) {  // none, every other column, all that may be
            SCOPED_TRACE(std::to_string(v) + " nulls " + std::to_string(nulls));
            CVRowBuffer row(t);
            put<int16_t>(row, 0, static_cast<int16_t>(v));
            put<int32_t>(row, 1, static_cast<int32_t>(v));
            put<int64_t>(row, 2, v);
            put<uint8_t>(row, 3, static_cast<uint8_t>(v));
            put<uint64_t>(row, 4, static_cast<uint64_t>(v));
            put<uint32_t>(row, 5, static_cast<uint32_t>(v));
            put<CVTimestamp>(row, 6, CVTimestamp{static_cast<uint32_t>(v), 9, static_cast<int16_t>(v), 0});
            putText(row, 7, std::string(static_cast<size_t>(v & 0xFF), 'x'));
            put<uint8_t>(row, 8, 0);
            put<float>(row, 9, static_cast<float>(v));
            put<double>(row, 10, static_cast<double>(v));
            put<uint8_t>(row, 11, static_cast<uint8_t>(v & 1));
            put<int32_t>(row, 12, static_cast<int32_t>(v));
            put<uint8_t>(row, 13, 0);  // a numeric of no digits
            for (uint16_t c = 0; c < t->ColumnCount(); ++c) {
                if (nulls != 0 && t->columns[c].Nullable() && (nulls == 2 || c % 2 == 0)) {
                    row.SetNull(c, true);
                }
            }
            // The reference: value by value through the cursor, storage position by storage position.
            Bytes expected(4096, 0);
            CVPackCursor c;
            c.Start(expected.data(), t->bitVectorBytes);
            for (uint16_t p = 0; p < t->ColumnCount(); ++p) {
                const CVColumnDescriptor& col = t->AtStorage(p);
                if (col.Nullable()) {
                    c.PutBit(row.NullBit(col.number));
                    if (row.NullBit(col.number)) {
                        continue;
                    }
                }
                cvPackValue(&c, col.DataType(), col.size, row.ColumnData(col.number));
            }
            expected.resize(c.bytes);
            Bytes image(4096, 0xA5);
            const size_t length = row.Encode(image.data());
            ASSERT_EQ(expected.size(), length);
            EXPECT_EQ(length, row.EncodedLength());
            EXPECT_EQ(expected, Bytes(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(length)));
            EXPECT_EQ(0xA5, image[length]);
        }
    }
}

TEST_F(RowImageTest, NullSmallintTakesOneBitAndNegativeOneTwo) {
    auto* t = makeTable("t", {{"a", kCVSmallint, 0, true}, {"b", kCVSmallint, 0, true}});
    EXPECT_EQ(1, t->bitVectorBytes);
    CVRowBuffer row(t);
    row.SetNull(0, true);
    put<int16_t>(row, 1, -5);
    const Bytes image = encode(row);
    EXPECT_EQ((Bytes{0x05, 0x05}), image);  // bits: a NULL, b not NULL, b negative
    CVRowBuffer back(t);
    back.Decode(image.data(), nullptr, image.size(), kCVAllColumns);
    EXPECT_TRUE(back.IsNull(0));
    EXPECT_EQ(-5, get<int16_t>(back, 1));

    row.SetNull(1, true);
    EXPECT_EQ((Bytes{0x03}), encode(row));  // all NULL: the bit vector only
}

TEST_F(RowImageTest, SlotListAndItsCountByte) {
    auto* t = makeTable("t", {{"id", kCVInteger}, {"l1", kCVLongVarchar, 0, true}, {"l2", kCVLongBinary, 0, true}});
    EXPECT_EQ(2, t->longColumns);
    CVRowBuffer row(t);
    put<int32_t>(row, 0, 7);
    row.SetNull(1, true);
    row.SetNull(2, true);
    EXPECT_EQ((Bytes{0x06, 0x07, 0x00}), encode(row));  // bits: id's sign, l1 NULL, l2 NULL

    const uint8_t ref[8] = {0x11, 0x22, 0x33, 0x44, 0x05, 0, 0, 0};
    std::memcpy(row.ColumnData(2), ref, 8);
    row.SetNull(2, false);  // l1 stays NULL: l2 takes the first entry
    const Bytes image = encode(row);
    Bytes expected = {0x02, 0x07};
    expected.insert(expected.end(), ref, ref + 8);
    expected.push_back(0x01);
    EXPECT_EQ(expected, image);
    EXPECT_EQ(2u, cvRowDataLength(t, image.data(), image.size()));
    EXPECT_EQ(image.size(), cvRowImageLength(t, 2, 1));

    CVRowBuffer back(t);
    ASSERT_EQ(2u, back.Decode(image.data(), nullptr, image.size(), kCVAllColumns));
    EXPECT_TRUE(back.IsNull(1));
    EXPECT_EQ(0, std::memcmp(ref, back.ColumnData(2), 8));

    // The same image stored as a record reads back identically, and its slot list reads on the page.
    const uint32_t id = row.StoreImage();
    ASSERT_NE(0u, id);
    CVRowBuffer stored(t);
    ASSERT_TRUE(stored.DecodeRecord(id, kCVAllColumns));
    EXPECT_EQ(image, encode(stored));
    CVSlotList list;
    ASSERT_TRUE(list.OpenPage(store_.get(), t, id));
    const uint8_t* entry = list.Next();
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(0, std::memcmp(ref, entry, 8));
    EXPECT_EQ(nullptr, list.Next());
    list.Release();
    EXPECT_EQ(entry, list.PinPage());  // the position survives an unpin
    list.Release();
}

TEST_F(RowImageTest, GeometryWithAnotherLengthReadsAsZeroPointAndDecodingGoesOn) {
    auto* t = makeTable("t", {{"g", kCVGeometry}, {"n", kCVInteger}});
    // Bits: srid sign 0, n sign 0. srid 4326 = E6 21; 00; length 3 and 3 bytes; then n = 9.
    const Bytes image = {0x00, 0xE6, 0x21, 0x00, 0x03, 1, 2, 3, 0x09};
    CVRowBuffer row(t);
    ASSERT_EQ(image.size(), row.Decode(image.data(), nullptr, image.size(), kCVAllColumns)) << errorText();
    EXPECT_EQ(4326, get<int32_t>(row, 0));
    EXPECT_EQ(Bytes(21, 0), Bytes(row.ColumnData(0) + 4, row.ColumnData(0) + 25));
    EXPECT_EQ(9, get<int32_t>(row, 1));
}

TEST_F(RowImageTest, DamagedImagesAreErrorsNotReads) {
    auto* t = makeTable("t", {{"a", kCVVarchar, 10}, {"l", kCVLongVarchar, 0, true}});
    const Bytes cases[] = {
        {0x00, 0x05, 'a', 0x00},        // varchar runs past the end
        {0x00, 0x0B, 'a', 0x00},        // longer than declared
        {0x00, 0x01, 'a', 0x03},        // slot count larger than the image
        {},                             // nothing at all
        {0x00, 0x01, 'a', 0x00, 0x01},  // count 1 but l is NULL-free without room
    };
    for (const auto& image : cases) {
        resetRequest();
        CVRowBuffer row(t);
        EXPECT_EQ(0u, row.Decode(image.data(), nullptr, image.size(), kCVAllColumns));
        EXPECT_EQ(kCVErrStorage, sqlcode());
    }
}

// Decoding reads varints and fixed-width values without a test per byte where the image has room for the
// longest form: an image cut anywhere is damage, and nothing past the cut is read (each cut is a heap
// copy of its own, so a read past it is an error under the address sanitizer).
TEST_F(RowImageTest, EveryCutOfAnImageIsDamageAndNothingPastTheCutIsRead) {
    auto* t = makeTable("t", {{"i", kCVInteger},
                              {"b", kCVBigint},
                              {"d", kCVDouble},
                              {"s", kCVSmallint, 0, true},
                              {"v", kCVVarchar, 20},
                              {"n", kCVBigint}});
    CVRowBuffer row(t);
    put<int32_t>(row, 0, -123456789);
    put<int64_t>(row, 1, INT64_MIN);
    put<double>(row, 2, -2.5);
    row.SetNull(3, true);
    putText(row, 4, "abc");
    put<int64_t>(row, 5, 1);  // one byte at the very end
    const Bytes image = encode(row);
    {
        CVRowBuffer back(t);
        ASSERT_EQ(image.size(), back.Decode(image.data(), nullptr, image.size(), kCVAllColumns));
        EXPECT_EQ(-123456789, get<int32_t>(back, 0));
        EXPECT_EQ(INT64_MIN, get<int64_t>(back, 1));
        EXPECT_EQ(-2.5, get<double>(back, 2));
        EXPECT_TRUE(back.NullBit(3));
        EXPECT_EQ(1, get<int64_t>(back, 5));
    }
    for (size_t cut = 0; cut < image.size(); ++cut) {
        resetRequest();
        const Bytes part(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut));
        CVRowBuffer back(t);
        EXPECT_EQ(0u, back.Decode(part.data(), nullptr, part.size(), kCVAllColumns)) << cut;
        EXPECT_EQ(kCVErrStorage, sqlcode()) << cut;
    }
}

// Numeric and double values amid other columns: whole images give them back, an image cut anywhere and a
// numeric whose length byte exceeds its column's room are damage, and nothing past the image is read.
TEST_F(RowImageTest, NumericAndDoubleValuesDecodeAndTheirDamageIsFound) {
    auto* t = makeTable("t", {{"n", kCVNumeric, cvNumericSize(10, 2)},
                              {"d", kCVDouble},
                              {"m", kCVNumeric, cvNumericSize(4, 0), true},
                              {"i", kCVInteger}});
    CVRowBuffer row(t);
    const uint8_t n[] = {3, 0xC2, 12, 34, 56};
    std::memcpy(row.ColumnData(0), n, sizeof n);
    row.SetNull(0, false);
    put<double>(row, 1, 1234.0625);
    const uint8_t m[] = {1, 0xC1, 9};
    std::memcpy(row.ColumnData(2), m, sizeof m);
    row.SetNull(2, false);
    put<int32_t>(row, 3, 7);
    const Bytes image = encode(row);
    {
        CVRowBuffer back(t);
        ASSERT_EQ(image.size(), back.Decode(image.data(), nullptr, image.size(), kCVAllColumns)) << errorText();
        EXPECT_EQ(0, std::memcmp(n, back.ColumnData(0), sizeof n));
        EXPECT_EQ(1234.0625, get<double>(back, 1));
        EXPECT_EQ(0, std::memcmp(m, back.ColumnData(2), sizeof m));
        EXPECT_EQ(7, get<int32_t>(back, 3));
        EXPECT_EQ(image, encode(back));
    }
    for (size_t cut = 0; cut < image.size(); ++cut) {
        resetRequest();
        const Bytes part(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut));
        CVRowBuffer back(t);
        EXPECT_EQ(0u, back.Decode(part.data(), nullptr, part.size(), kCVAllColumns)) << cut;
        EXPECT_EQ(kCVErrStorage, sqlcode()) << cut;
    }
    // The first numeric's length byte: past what a NUMERIC(10,2) slot holds, with the image long enough.
    Bytes overlong = image;
    const size_t at = static_cast<size_t>(t->bitVectorBytes);
    ASSERT_EQ(3, overlong[at]);
    overlong[at] = 8;
    overlong.resize(overlong.size() + 16, 0);
    resetRequest();
    CVRowBuffer back(t);
    EXPECT_EQ(0u, back.Decode(overlong.data(), nullptr, overlong.size(), kCVAllColumns));
    EXPECT_EQ(kCVErrStorage, sqlcode());
}

// Random rows of a table whose key columns are stored first, with NULLs: decoding the whole image gives
// every value and NULL back, and decoding the first storage positions gives those columns and leaves no
// NULL bit of another column set.
TEST_F(RowImageTest, DecodedRowsMatchTheirValuesWholeAndInPart) {
    auto* t = makeTable("t",
                        {{"i", kCVInteger, 0, true},
                         {"v", kCVVarchar, 40, true},
                         {"b", kCVBigint},
                         {"d", kCVDate, 0, true},
                         {"s", kCVSmallint, 0, true},
                         {"db", kCVDouble},
                         {"u", kCVUnsignedInt, 0, true},
                         {"bit", kCVBit, 0, true},
                         {"n", kCVNumeric, cvNumericSize(10, 2), true},
                         {"ti", kCVTinyint, 0, true},
                         {"us", kCVUnsignedSmallint},
                         {"ub", kCVUnsignedBigint, 0, true}},
                        {{{2, 4}, kCVIndexUniqueKey}, {{6}, 0}});
    std::mt19937_64 random(31);
    const auto number = [&]() -> int64_t {
        static constexpr int kBits[] = {3, 7, 8, 14, 15, 21, 28, 31, 35, 49, 56, 63};
        const int bits = kBits[random() % std::size(kBits)];
        const auto magnitude = static_cast<int64_t>(random() >> (64 - bits));
        return random() % 2 ? -magnitude : magnitude;
    };
    for (int r = 0; r < 300; ++r) {
        SCOPED_TRACE(r);
        CVRowBuffer row(t);
        put<int32_t>(row, 0, static_cast<int32_t>(number()));
        putText(row, 1, std::string(random() % 41, static_cast<char>('a' + r % 26)));
        put<int64_t>(row, 2, number());
        put<uint32_t>(row, 3, static_cast<uint32_t>(random() % 3000000));
        put<int16_t>(row, 4, static_cast<int16_t>(number()));
        put<double>(row, 5, static_cast<double>(number()) / 3);
        put<uint32_t>(row, 6, static_cast<uint32_t>(random()));
        put<uint8_t>(row, 7, static_cast<uint8_t>(random() % 2));
        const uint8_t numeric[] = {2, 0xC1, static_cast<uint8_t>(random() % 100), 7};
        std::memcpy(row.ColumnData(8), numeric, sizeof numeric);
        row.SetNull(8, false);
        put<uint8_t>(row, 9, static_cast<uint8_t>(random()));
        put<uint16_t>(row, 10, static_cast<uint16_t>(random()));
        put<uint64_t>(row, 11, random() >> (random() % 64));
        for (uint16_t c = 0; c < t->ColumnCount(); ++c) {
            if (t->columns[c].Nullable() && random() % 4 == 0) {
                row.SetNull(c, true);
            }
        }
        const Bytes image = encode(row);
        CVRowBuffer whole(t);
        ASSERT_EQ(image.size(), whole.Decode(image.data(), nullptr, image.size(), kCVAllColumns)) << errorText();
        EXPECT_EQ(image, encode(whole));
        // The bytes of a value's slot that hold it (a varchar's length and its characters).
        const auto valueBytes = [&](uint16_t c) {
            return t->columns[c].DataType() == kCVVarchar
                       ? size_t{2} + cvGet16(row.ColumnData(c))
                       : cvTypeStorageSize(t->columns[c].DataType(), t->columns[c].size);
        };
        for (uint16_t c = 0; c < t->ColumnCount(); ++c) {
            ASSERT_EQ(row.IsNull(c), whole.IsNull(c)) << t->columns[c].name;
            if (!row.IsNull(c)) {
                EXPECT_EQ(0, std::memcmp(row.ColumnData(c), whole.ColumnData(c), valueBytes(c))) << t->columns[c].name;
            }
        }
        const auto positions = static_cast<uint16_t>(random() % t->ColumnCount());
        CVRowBuffer part(t);
        part.SetAllNull(true);
        ASSERT_NE(0u, part.Decode(image.data(), nullptr, image.size(), positions)) << errorText();
        for (uint16_t c = 0; c < t->ColumnCount(); ++c) {
            const bool decoded = t->columns[c].storagePosition < positions;
            EXPECT_EQ(decoded && row.IsNull(c), part.IsNull(c)) << t->columns[c].name << " of " << positions;
            if (decoded && !row.IsNull(c)) {
                EXPECT_EQ(0, std::memcmp(row.ColumnData(c), part.ColumnData(c), valueBytes(c))) << t->columns[c].name;
            }
        }
        // Positions walked past: the others read as in a whole decode, the skipped ones keep their slot bytes
        // but get their NULL flag, and the walk ends where the whole decode ends.
        const uint64_t skip = random() & ((uint64_t{1} << t->ColumnCount()) - 1);
        const uint16_t upTo = r % 2 ? kCVAllColumns : positions;
        CVRowBuffer skipped(t);
        std::memset(skipped.Block() + 4 + t->nullBytes, 0xA5, t->rowBlockSize - 4u - t->nullBytes);
        size_t wholeUsed = 0, skippedUsed = 0;
        CVRowBuffer reference(t);
        ASSERT_NE(0u, reference.Decode(image.data(), &wholeUsed, image.size(), upTo)) << errorText();
        ASSERT_NE(0u, skipped.Decode(image.data(), &skippedUsed, image.size(), upTo, skip)) << errorText();
        EXPECT_EQ(wholeUsed, skippedUsed);
        for (uint16_t c = 0; c < t->ColumnCount(); ++c) {
            const uint16_t p = t->columns[c].storagePosition;
            const bool decoded = upTo == kCVAllColumns || p < upTo;
            SCOPED_TRACE(t->columns[c].name + " skip " + std::to_string(skip) + " up to " + std::to_string(upTo));
            EXPECT_EQ(decoded && row.IsNull(c), skipped.IsNull(c));
            if (decoded && !row.IsNull(c) && ((skip >> p) & 1) == 0) {
                // A numeric holds its length byte n and n + 1 bytes; the slot's rest is not part of it.
                const size_t bytes =
                    t->columns[c].DataType() == kCVNumeric ? size_t{2} + row.ColumnData(c)[0] : valueBytes(c);
                EXPECT_EQ(0, std::memcmp(row.ColumnData(c), skipped.ColumnData(c), bytes));
            }
        }
    }
}

// A text found where it lies in the image, past the positions before it, for a test of the one column before the
// row is decoded: the text the decode gives wherever it is not NULL (NULL: none), after values of every kind read
// directly, NULLs among them, and a long column that is NULL (but for a few behind a value the decode reads the slow
// way); in an image cut short, none, or that same text wholly inside the cut.
TEST_F(RowImageTest, TextFoundInTheImageIsTheDecodedText) {
    auto* t = makeTable("t", {{"ti", kCVTinyint, 0, true},
                              {"bit", kCVBit, 0, true},
                              {"us", kCVUnsignedSmallint, 0, true},
                              {"u", kCVUnsignedInt},
                              {"ub", kCVUnsignedBigint, 0, true},
                              {"n", kCVNumeric, cvNumericSize(20, 0), true},
                              {"v1", kCVVarchar, 12, true},
                              {"d", kCVDate, 0, true},
                              {"db", kCVDouble, 0, true},
                              {"b", kCVBigint, 0, true},
                              {"s", kCVSmallint},
                              {"v2", kCVVarchar, 40, true},
                              {"lv", kCVLongVarchar, 0, true},
                              {"v3", kCVVarchar, 8}});
    std::mt19937_64 random(77);
    const uint16_t texts[] = {6, 11, 13};
    // A value whose varint might reach the image's end is read the slow way by the decode: no text is found past
    // it, which leaves a few texts of the last positions to the decode.
    int storedTexts = 0;
    int foundTexts = 0;
    for (int r = 0; r < 300; ++r) {
        SCOPED_TRACE(r);
        CVRowBuffer row(t);
        put<uint8_t>(row, 0, static_cast<uint8_t>(random()));
        put<uint8_t>(row, 1, static_cast<uint8_t>(random() % 2));
        put<uint16_t>(row, 2, static_cast<uint16_t>(random()));
        put<uint32_t>(row, 3, static_cast<uint32_t>(random() >> (random() % 64)));
        put<uint64_t>(row, 4, random() >> (random() % 64));
        const uint8_t numeric[] = {3, 0xC1, static_cast<uint8_t>(random() % 100), 7, 1};
        std::memcpy(row.ColumnData(5), numeric, sizeof numeric);
        row.SetNull(5, false);
        putText(row, 6, std::string(random() % 13, static_cast<char>('a' + r % 26)));
        put<uint32_t>(row, 7, static_cast<uint32_t>(random() % 3000000));
        put<double>(row, 8, static_cast<double>(random() % 100000) / 7);
        put<int64_t>(row, 9, static_cast<int64_t>(random()));
        put<int16_t>(row, 10, static_cast<int16_t>(random()));
        putText(row, 11, std::string(random() % 41, static_cast<char>('A' + r % 26)));
        row.SetNull(12, true);
        putText(row, 13, std::string(random() % 9, '%'));
        for (uint16_t c = 0; c < 12; ++c) {
            if (t->columns[c].Nullable() && random() % 4 == 0) {
                row.SetNull(c, true);
            }
        }
        const Bytes image = encode(row);
        CVRowBuffer whole(t);
        ASSERT_NE(0u, whole.Decode(image.data(), nullptr, image.size(), kCVAllColumns)) << errorText();
        for (const uint16_t c : texts) {
            SCOPED_TRACE(t->columns[c].name);
            const uint8_t* text = nullptr;
            size_t length = 0;
            const bool found = cvRowImageText(t, image.data(), image.size(), t->columns[c].storagePosition, &text,
                                              &length);
            if (whole.IsNull(c)) {
                EXPECT_FALSE(found);
            } else if (found) {
                ++foundTexts;
                EXPECT_EQ(getText(whole, c), std::string(reinterpret_cast<const char*>(text), length));
            }
            storedTexts += whole.IsNull(c) ? 0 : 1;
        }
        // Another type at the position: none.
        const uint8_t* text = nullptr;
        size_t length = 0;
        EXPECT_FALSE(cvRowImageText(t, image.data(), image.size(), t->columns[9].storagePosition, &text, &length));
    }
    EXPECT_GT(foundTexts, storedTexts * 9 / 10);
    // Cut short, a table without the long column (whose slot list's count byte ends the image).
    auto* plain = makeTable("p", {{"ti", kCVTinyint, 0, true},
                                  {"n", kCVNumeric, cvNumericSize(20, 0), true},
                                  {"u", kCVUnsignedInt},
                                  {"v", kCVVarchar, 20, true},
                                  {"b", kCVBigint}});
    CVRowBuffer row(plain);
    put<uint8_t>(row, 0, 1);
    const uint8_t numeric[] = {3, 0xC1, 12, 34, 5};
    std::memcpy(row.ColumnData(1), numeric, sizeof numeric);
    row.SetNull(1, false);
    put<uint32_t>(row, 2, 300000);
    putText(row, 3, "PDV0001234");
    put<int64_t>(row, 4, -5);
    const Bytes image = encode(row);
    for (size_t cut = 0; cut <= image.size(); ++cut) {
        const Bytes part(image.begin(), image.begin() + static_cast<ptrdiff_t>(cut));
        const uint8_t* text = nullptr;
        size_t length = 0;
        if (cvRowImageText(plain, part.data(), part.size(), plain->columns[3].storagePosition, &text, &length)) {
            EXPECT_EQ("PDV0001234", std::string(reinterpret_cast<const char*>(text), length)) << cut;
            EXPECT_LE(text + length, part.data() + part.size()) << cut;
        } else {
            EXPECT_LT(cut, image.size());
        }
    }
}

// Positions walked past are still checked: an image cut anywhere is damage whichever positions are skipped,
// and a varchar longer than its declared size is refused when skipped too.
TEST_F(RowImageTest, SkippedPositionsAreCheckedAsStoredOnes) {
    auto* t = makeTable("t", {{"v", kCVVarchar, 5, true},
                              {"n", kCVNumeric, cvNumericSize(10, 2)},
                              {"d", kCVDate},
                              {"b", kCVBigint, 0, true},
                              {"db", kCVDouble}});
    CVRowBuffer row(t);
    putText(row, 0, "abc");
    const uint8_t numeric[] = {2, 0xC1, 12, 7};
    std::memcpy(row.ColumnData(1), numeric, sizeof numeric);
    put<uint32_t>(row, 2, 2449000);
    put<int64_t>(row, 3, -123456789012);
    put<double>(row, 4, 2.5);
    const Bytes image = encode(row);
    for (const uint64_t skip : {uint64_t{0x1F}, uint64_t{0x15}, uint64_t{0x0A}}) {
        SCOPED_TRACE(skip);
        CVRowBuffer back(t);
        size_t used = 0;
        ASSERT_EQ(image.size(), back.Decode(image.data(), &used, image.size(), kCVAllColumns, skip)) << errorText();
        EXPECT_EQ(image.size(), used);
        for (size_t cut = 0; cut < image.size(); ++cut) {
            const Bytes part(image.begin(), image.begin() + static_cast<ptrdiff_t>(cut));
            EXPECT_EQ(0u, back.Decode(part.data(), nullptr, part.size(), kCVAllColumns, skip)) << cut;
            resetRequest();
        }
    }
    // v declared 5 characters, stored with 6: damage whether v is read or walked past.
    Bytes overlong = image;
    ASSERT_EQ(3, overlong[1]);  // the bit vector, then v's length
    overlong[1] = 6;
    overlong.insert(overlong.begin() + 2, 3, 'x');
    for (const uint64_t skip : {uint64_t{0}, uint64_t{1}}) {
        CVRowBuffer back(t);
        EXPECT_EQ(0u, back.Decode(overlong.data(), nullptr, overlong.size(), kCVAllColumns, skip)) << skip;
        resetRequest();
    }
}

// A table whose null and sign bits outgrow one word (66 bits): the bits past the first 64 are read from the
// image, every value and NULL comes back, and every cut of the image is still damage.
TEST_F(RowImageTest, ABitVectorLongerThanAWordDecodesEveryColumn) {
    auto* t = makeTable("wide", {{"c0", kCVInteger, 0, true}, {"c1", kCVInteger, 0, true},
                                 {"c2", kCVInteger, 0, true}, {"c3", kCVInteger, 0, true},
                                 {"c4", kCVInteger, 0, true}, {"c5", kCVInteger, 0, true},
                                 {"c6", kCVInteger, 0, true}, {"c7", kCVInteger, 0, true},
                                 {"c8", kCVInteger, 0, true}, {"c9", kCVInteger, 0, true},
                                 {"c10", kCVInteger, 0, true}, {"c11", kCVInteger, 0, true},
                                 {"c12", kCVInteger, 0, true}, {"c13", kCVInteger, 0, true},
                                 {"c14", kCVInteger, 0, true}, {"c15", kCVInteger, 0, true},
                                 {"c16", kCVInteger, 0, true}, {"c17", kCVInteger, 0, true},
                                 {"c18", kCVInteger, 0, true}, {"c19", kCVInteger, 0, true},
                                 {"c20", kCVInteger, 0, true}, {"c21", kCVInteger, 0, true},
                                 {"c22", kCVInteger, 0, true}, {"c23", kCVInteger, 0, true},
                                 {"c24", kCVBigint, 0, true}, {"c25", kCVBigint, 0, true},
                                 {"c26", kCVBigint, 0, true}, {"c27", kCVBigint, 0, true},
                                 {"c28", kCVBigint, 0, true}, {"c29", kCVBigint, 0, true},
                                 {"c30", kCVVarchar, 8, true}, {"c31", kCVVarchar, 8, true},
                                 {"c32", kCVVarchar, 8, true}, {"c33", kCVVarchar, 8, true},
                                 {"c34", kCVVarchar, 8, true}, {"c35", kCVVarchar, 8, true}});
    ASSERT_EQ(9, t->bitVectorBytes);
    std::mt19937_64 random(5);
    for (int r = 0; r < 200; ++r) {
        SCOPED_TRACE(r);
        CVRowBuffer row(t);
        for (uint16_t c = 0; c < t->ColumnCount(); ++c) {
            const auto magnitude = static_cast<int64_t>(random() >> (1 + random() % 63));
            const int64_t v = random() % 2 ? -magnitude : magnitude;
            if (c < 24) {
                put<int32_t>(row, c, static_cast<int32_t>(v));
            } else if (c < 30) {
                put<int64_t>(row, c, v);
            } else {
                putText(row, c, std::string(random() % 9, 'x'));
            }
            row.SetNull(c, random() % 3 == 0);
        }
        const Bytes image = encode(row);
        CVRowBuffer back(t);
        ASSERT_EQ(image.size(), back.Decode(image.data(), nullptr, image.size(), kCVAllColumns)) << errorText();
        EXPECT_EQ(image, encode(back));
        for (uint16_t c = 0; c < t->ColumnCount(); ++c) {
            ASSERT_EQ(row.IsNull(c), back.IsNull(c)) << c;
        }
        if (r % 20 == 0) {
            for (size_t cut = 0; cut < image.size(); ++cut) {
                resetRequest();
                const Bytes part(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut));
                CVRowBuffer damaged(t);
                EXPECT_EQ(0u, damaged.Decode(part.data(), nullptr, part.size(), kCVAllColumns)) << cut;
                EXPECT_EQ(kCVErrStorage, sqlcode()) << cut;
            }
            resetRequest();
        }
    }
}

// A row read in two walks, the second going on from where the first stopped (a filter's narrow read of a row's
// first positions and then the rest of a row it passes), is the row one walk reads: over a bit vector longer than
// a word, NULLs and texts among the values, whatever position the first walk stops before; the second walk with
// positions to walk past leaves their slots as they were but their NULL flags set. A place that is not one of the
// image's is refused.
TEST_F(RowImageTest, ARowReadOnFromWhereAWalkStoppedIsTheRowReadWhole) {
    // Integers own a sign bit beside their NULL bit: the vector runs past its first word.
    auto* t = makeTable("wide", {{"c0", kCVVarchar, 12, true}, {"c1", kCVInteger, 0, true},
                                 {"c2", kCVDate, 0, true},     {"c3", kCVVarchar, 12, true},
                                 {"c4", kCVInteger, 0, true},  {"c5", kCVDate},
                                 {"c6", kCVVarchar, 12},       {"c7", kCVInteger, 0, true},
                                 {"c8", kCVDate, 0, true},     {"c9", kCVVarchar, 12, true},
                                 {"c10", kCVInteger, 0, true}, {"c11", kCVDate, 0, true},
                                 {"c12", kCVVarchar, 12, true}, {"c13", kCVInteger, 0, true},
                                 {"c14", kCVDate, 0, true},    {"c15", kCVVarchar, 12, true},
                                 {"c16", kCVInteger, 0, true}, {"c17", kCVDate, 0, true},
                                 {"c18", kCVVarchar, 12, true}, {"c19", kCVInteger, 0, true},
                                 {"c20", kCVDate, 0, true},    {"c21", kCVVarchar, 12, true},
                                 {"c22", kCVInteger, 0, true}, {"c23", kCVDate, 0, true},
                                 {"c24", kCVVarchar, 12, true}, {"c25", kCVInteger, 0, true},
                                 {"c26", kCVDate, 0, true},    {"c27", kCVVarchar, 12, true},
                                 {"c28", kCVInteger, 0, true}, {"c29", kCVDate, 0, true},
                                 {"c30", kCVVarchar, 12, true}, {"c31", kCVInteger, 0, true},
                                 {"c32", kCVDate, 0, true},    {"c33", kCVVarchar, 12, true},
                                 {"c34", kCVInteger, 0, true}, {"c35", kCVDate, 0, true},
                                 {"c36", kCVVarchar, 12, true}, {"c37", kCVInteger, 0, true},
                                 {"c38", kCVDate, 0, true},    {"c39", kCVVarchar, 12, true},
                                 {"c40", kCVInteger, 0, true}, {"c41", kCVDate, 0, true},
                                 {"c42", kCVVarchar, 12, true}, {"c43", kCVInteger, 0, true},
                                 {"c44", kCVDate, 0, true},    {"c45", kCVVarchar, 12, true},
                                 {"c46", kCVInteger, 0, true}, {"c47", kCVDate, 0, true},
                                 {"c48", kCVInteger, 0, true}, {"c49", kCVInteger, 0, true},
                                 {"c50", kCVInteger, 0, true}, {"c51", kCVInteger, 0, true},
                                 {"c52", kCVInteger, 0, true}, {"c53", kCVInteger, 0, true}});
    ASSERT_GT(t->bitVectorBytes, 8);
    std::mt19937_64 random(17);
    for (int r = 0; r < 120; ++r) {
        SCOPED_TRACE(r);
        CVRowBuffer row(t);
        for (uint16_t c = 0; c < t->ColumnCount(); ++c) {
            if (c % 3 == 0 && c < 48)
                putText(row, c, std::string(random() % 13, static_cast<char>('a' + c % 26)));
            else if (c % 3 == 1 || c >= 48)
                put<int32_t>(row, c, static_cast<int32_t>(random()));
            else
                put<uint32_t>(row, c, static_cast<uint32_t>(random() % 3000000));
            row.SetNull(c, t->columns[c].Nullable() && random() % 3 == 0);
        }
        const Bytes image = encode(row);
        const auto stop = static_cast<uint16_t>(random() % t->ColumnCount());
        CVRowBuffer twice(t);
        std::memset(twice.Block() + 4, 0, t->nullBytes);
        CVUnpackPlace place;
        ASSERT_TRUE(cvUnpackRowFrom(t, image.data(), image.size(), stop, twice.Block(), &place));
        EXPECT_EQ(stop, place.position);
        ASSERT_TRUE(cvUnpackRowFrom(t, image.data(), image.size(), kCVAllColumns, twice.Block(), &place));
        EXPECT_EQ(t->ColumnCount(), place.position);
        EXPECT_EQ(image.size(), place.offset);
        EXPECT_EQ(image, encode(twice)) << "stopped before " << stop;
        // The second walk passing over some of its positions.
        const uint64_t skip = random();
        CVRowBuffer skipped(t);
        std::memset(skipped.Block() + 4, 0, t->nullBytes);
        CVUnpackPlace at;
        ASSERT_TRUE(cvUnpackRowFrom(t, image.data(), image.size(), stop, skipped.Block(), &at));
        ASSERT_TRUE(cvUnpackRowFrom(t, image.data(), image.size(), kCVAllColumns, skipped.Block(), &at, skip));
        for (uint16_t c = 0; c < t->ColumnCount(); ++c) {
            const uint16_t p = t->columns[c].storagePosition;
            SCOPED_TRACE(t->columns[c].name);
            EXPECT_EQ(row.IsNull(c), skipped.IsNull(c));
            const bool passedOver = p >= stop && p - stop < 64 && ((skip >> (p - stop)) & 1) != 0;
            if (!row.IsNull(c) && !passedOver) {
                const size_t bytes = t->columns[c].DataType() == kCVVarchar
                                         ? size_t{2} + cvGet16(row.ColumnData(c))
                                         : cvTypeStorageSize(t->columns[c].DataType(), t->columns[c].size);
                EXPECT_EQ(0, std::memcmp(row.ColumnData(c), skipped.ColumnData(c), bytes));
            }
        }
        // A place past the image, or inside its bit vector, is no place of it.
        CVUnpackPlace wrong{1, static_cast<uint32_t>(image.size() + 1), 1};
        EXPECT_FALSE(cvUnpackRowFrom(t, image.data(), image.size(), kCVAllColumns, skipped.Block(), &wrong));
        CVUnpackPlace inVector{1, 1, 1};
        EXPECT_FALSE(cvUnpackRowFrom(t, image.data(), image.size(), kCVAllColumns, skipped.Block(), &inVector));
    }
}

// A varint whose bytes all carry the continuation bit ends after the longest form of its type (five bytes
// for 32 bits), as the packer never writes it; the next value is read after it.
TEST_F(RowImageTest, AnOverlongVarintEndsAtItsLongestForm) {
    auto* t = makeTable("t", {{"a", kCVInteger}, {"b", kCVSmallint}});
    const Bytes image = {0x00, 0x80, 0x80, 0x80, 0x80, 0x81, 0x05};
    CVRowBuffer back(t);
    EXPECT_EQ(image.size(), back.Decode(image.data(), nullptr, image.size(), kCVAllColumns)) << errorText();
    EXPECT_EQ(1 << 28, get<int32_t>(back, 0));
    EXPECT_EQ(5, get<int16_t>(back, 1));
}

TEST_F(RowImageTest, LayoutPutsKeyColumnsFirst) {
    auto* t = makeTable("t", {{"a", kCVInteger}, {"b", kCVVarchar, 20}, {"c", kCVSmallint}, {"d", kCVBigint}},
                        {{{3, 1}, kCVIndexUniqueKey}, {{2}, 0}});
    // Primary key (d, b): b and d first in column order, then c of the other index, then a.
    EXPECT_EQ(0, t->columns[1].storagePosition);
    EXPECT_EQ(1, t->columns[3].storagePosition);
    EXPECT_EQ(2, t->columns[2].storagePosition);
    EXPECT_EQ(3, t->columns[0].storagePosition);
    EXPECT_EQ(2, t->indexes[0].keyDecodeCount);
    EXPECT_EQ(3, t->indexes[1].keyDecodeCount);
    EXPECT_EQ(3, t->keyDecodeCount);
    // Header 4 + 1 NULL byte; b at 6 (22 bytes), d at 32, c at 40, a at 44; size 48.
    EXPECT_EQ(6, t->columns[1].valueOffset);
    EXPECT_EQ(32, t->columns[3].valueOffset);
    EXPECT_EQ(40, t->columns[2].valueOffset);
    EXPECT_EQ(44, t->columns[0].valueOffset);
    EXPECT_EQ(48, t->rowBlockSize);
    for (const auto& c : t->columns) {
        EXPECT_EQ(0, c.type & (kCVColPrimaryKey | kCVColOtherKey));
    }
}

TEST_F(RowImageTest, AUniqueIdentifierSlotHoldsItsSixteenBytesWhateverItsDeclaredSize) {
    // A catalog read back from a damaged file can give the column any size; decoding writes 16 bytes.
    auto* t = makeTable("t", {{"u", kCVUniqueIdentifier, 0}, {"n", kCVSmallint}});
    EXPECT_GE(t->columns[1].valueOffset, t->columns[0].valueOffset + 18);
    EXPECT_GE(t->rowBlockSize, t->columns[1].valueOffset + 2);
    CVRowBuffer row(t);
    std::vector<uint8_t> value(18);
    cvPut16(value.data(), 16);
    for (uint8_t i = 0; i < 16; ++i)
        value[2 + i] = static_cast<uint8_t>(0xA0 + i);
    std::memcpy(row.ColumnData(0), value.data(), value.size());
    row.SetNull(0, false);
    put<int16_t>(row, 1, -7);
    const std::vector<uint8_t> image = encode(row);
    CVRowBuffer back(t);
    ASSERT_NE(0u, back.Decode(image.data(), nullptr, image.size(), t->ColumnCount()));
    EXPECT_EQ(0, std::memcmp(back.ColumnData(0), value.data(), value.size()));
    EXPECT_EQ(-7, get<int16_t>(back, 1));
}

TEST_F(RowImageTest, OversizedTablesAreRefusedWhenDefined) {
    auto* big =
        makeTable("big", {{"a", kCVVarchar, 30000}, {"b", kCVVarchar, 30000}, {"c", kCVVarchar, 6000}}, {}, false);
    EXPECT_EQ(kCVErrRowTooLarge, sqlcode());
    EXPECT_EQ(65535, big->rowBlockSize);
    EXPECT_NE(std::string::npos, errorText().find("big"));

    // The boundary: header 5 bytes, the varchar at 6 with its length word; 65536 bytes is one too many.
    resetRequest();
    makeTable("edge", {{"v", kCVVarchar, 65528}}, {}, false);
    EXPECT_EQ(kCVErrRowTooLarge, sqlcode());
    resetRequest();
    EXPECT_EQ(65534, makeTable("fits", {{"v", kCVVarchar, 65526}})->rowBlockSize);

    resetRequest();
    auto t = std::make_unique<CVTableDescriptor>();
    t->name = "longs";
    for (int i = 0; i < 256; ++i) {
        CVColumnDescriptor c;
        c.type = kCVLongVarchar | kCVColNullable;
        t->columns.push_back(c);
    }
    EXPECT_FALSE(cvTableFinishDescriptor(t.get()));
    EXPECT_EQ(kCVErrRowTooLarge, sqlcode());
    t->columns.pop_back();
    resetRequest();
    EXPECT_TRUE(cvTableFinishDescriptor(t.get()));
}

TEST_F(RowImageTest, ForeignKeyColumnsCopyBothWays) {
    auto* parent = makeTable("parent", {{"name", kCVVarchar, 10}, {"id", kCVInteger}}, {{{1, 0}, kCVIndexUniqueKey}});
    auto* child =
        makeTable("child", {{"x", kCVInteger}, {"pid", kCVInteger, 0, true}, {"pname", kCVVarchar, 10, true}});
    CVIndexDescriptor fk;
    fk.keys = {1, 2};
    fk.flags = kCVIndexForeignKey;
    fk.refTable = parent->handle;
    fk.refIndex = 0;
    CVRowBuffer c(child), p(parent);
    put<int32_t>(c, 1, 77);
    putText(c, 2, "abc");
    EXPECT_EQ(0, cvForeignKeyToParentRow(fk, &p, c));
    EXPECT_EQ(77, get<int32_t>(p, 1));
    EXPECT_EQ("abc", getText(p, 0));
    c.SetNull(2, true);
    EXPECT_EQ(1, cvForeignKeyToParentRow(fk, &p, c));
    put<int32_t>(p, 1, 5);
    putText(p, 0, "zz");
    EXPECT_EQ(0, cvParentKeyToForeignRow(fk, &c, p));
    EXPECT_EQ(5, get<int32_t>(c, 1));
    EXPECT_FALSE(c.IsNull(2));
    EXPECT_EQ("zz", getText(c, 2));
}

TEST_F(RowImageTest, NotNullColumnRefusesNull) {
    auto* t = makeTable("t", {{"a", kCVInteger}, {"b", kCVInteger, 0, true}});
    CVRowBuffer row(t);
    EXPECT_TRUE(row.SetNullChecked(1, true));
    EXPECT_TRUE(row.SetNullChecked(0, false));
    EXPECT_FALSE(row.SetNullChecked(0, true));
    EXPECT_EQ(kCVErrNullNotAllowed, sqlcode());
    EXPECT_FALSE(row.IsNull(0));
}

}  // namespace
