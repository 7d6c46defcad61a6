// Long values: chain shape, untrimmed ends, sharing and copying.
#include <cstring>
#include <numeric>

#include "engine/core/storage/CVLongValue.h"
#include "engine/storage/StorageFixture.h"

namespace {

// Writes long values through CVLongValueStream and checks them by reading them back, by walking
// their record chains or by store counters. An eight-byte reference ties the steps together:
// Create and Write set it up, Finish trims the last record, and the read, append, copy and release
// calls start from it. The fixture keeps one store open for each test, which the helpers use. Two
// tests damage a chain by hand, and the last opens stores of its own to compare page keys.
class LongValueTest : public StorageTest {
  protected:
    void SetUp() override {
        StorageTest::SetUp();
        store_ = create(params("lv.db", true));
        ASSERT_TRUE(store_);
    }
    void TearDown() override {
        cvStoreClose(std::move(store_), false);
        StorageTest::TearDown();
    }

    // Follows the chain by taking the first four bytes of each record as the id of the next. Both
    // link 0 and the untrimmed marker end the walk, as neither is a record to pin. A failed pin
    // cuts the list short, so the caller's comparison fails. A circular chain would never end
    // here.
    std::vector<uint32_t> recordSizes(const uint8_t* reference) {
        std::vector<uint32_t> sizes;
        for (uint32_t id = cvLongValueFirst(reference); id != 0 && id != kCVLongLinkUntrimmed;) {
            CVRecordHandle record;
            if (!cvPagePinRead(store_.get(), id, &record)) {
                break;
            }
            sizes.push_back(record.length);
            id = cvGet32(record.data);
            cvPageRelease(store_.get(), &record);
        }
        return sizes;
    }

    // A new value of the data under the reference, finished.
    void writeValue(uint8_t* reference, const std::vector<uint8_t>& data) {
        CVLongValueStream stream(store_.get(), reference, 5);
        stream.Create(-1);
        EXPECT_EQ(data.size(), stream.Write(data.data(), data.size()));
        EXPECT_TRUE(stream.Finish());
    }

    std::vector<uint8_t> readAll(uint8_t* reference) {
        CVLongValueStream stream(store_.get(), reference, 5);
        EXPECT_TRUE(stream.OpenForRead(nullptr));
        // A hundred bytes more than the recorded length, so that a read running past the end shows
        // up as extra bytes instead of being cut off by the buffer.
        std::vector<uint8_t> out(cvLongValueLength(reference) + 100);
        out.resize(stream.Read(out.data(), out.size()));
        EXPECT_FALSE(stream.HasMore());
        return out;
    }

    std::unique_ptr<CVStore> store_;
};

// Bytes run 1, 2 up to 255, then 0, and repeat after 256. A full later record holds 251 data
// bytes, so full records swapped or read twice do not match.
std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> bytes(n);
    std::iota(bytes.begin(), bytes.end(), static_cast<uint8_t>(1));
    return bytes;
}

TEST_F(LongValueTest, ThreeHundredBytesMakeA16ByteRecordAnd255ByteRecords) {
    uint8_t reference[8];
    const std::vector<uint8_t> data = pattern(300);
    {
        CVLongValueStream stream(store_.get(), reference, 5);
        stream.Create(-1);
        ASSERT_EQ(300u, stream.Write(data.data(), data.size()));
        EXPECT_EQ((std::vector<uint32_t>{16, 255, 255}), recordSizes(reference));
        ASSERT_TRUE(stream.Finish());
    }
    EXPECT_EQ(300u, cvLongValueLength(reference));
    // The first record holds 11 data bytes, a full later one 251 behind its four-byte link. Of 300
    // bytes 38 are left for the third, which Finish trims from 255 to 42.
    EXPECT_EQ((std::vector<uint32_t>{16, 255, 4 + 300 - 11 - 251}), recordSizes(reference));
    EXPECT_EQ(data, readAll(reference));
}

TEST_F(LongValueTest, UntrimmedChainStopsAtItsRecordedEnd) {
    // Lengths on both sides of the record limits: 11 fills the first record and 12 starts a
    // second; 262 = 11 + 251 fills two and 263 starts a third.
    for (size_t n : {1u, 11u, 12u, 100u, 262u, 263u, 600u}) {
        uint8_t reference[8];
        const std::vector<uint8_t> data = pattern(n);
        {
            CVLongValueStream stream(store_.get(), reference, 5);
            stream.Create(-1);
            ASSERT_EQ(n, stream.Write(data.data(), data.size()));
            stream.Close();  // no Finish: the last record keeps its untrimmed end
        }
        EXPECT_EQ(data, readAll(reference)) << n;
        EXPECT_TRUE(cvLongValueRelease(store_.get(), 5, reference));
    }
}

TEST_F(LongValueTest, EmptyValue) {
    uint8_t reference[8];
    CVLongValueStream stream(store_.get(), reference, 5);
    stream.Create(-1);
    ASSERT_TRUE(stream.Finish());
    EXPECT_EQ(0u, cvLongValueFirst(reference));
    EXPECT_EQ(0u, cvLongValueLength(reference));
    CVLongValueStream reader(store_.get(), reference, 5);
    ASSERT_TRUE(reader.OpenForRead(nullptr));
    EXPECT_FALSE(reader.HasMore());
    uint8_t byte;
    EXPECT_EQ(0u, reader.Read(&byte, 1));
}

TEST_F(LongValueTest, SharedValueIsFreedWithItsLastReference) {
    const uint64_t before = cvStoreProperty(store_.get(), CVStoreProperty::kRecordCount);
    uint8_t reference[8];
    const std::vector<uint8_t> data = pattern(1000);
    {
        CVLongValueStream stream(store_.get(), reference, 5);
        stream.Create(-1);
        stream.Write(data.data(), data.size());
        EXPECT_TRUE(stream.Finish());
        ASSERT_TRUE(stream.AddRef());
    }
    // Without this check the final comparison would also hold if the value had never taken a
    // record.
    EXPECT_GT(cvStoreProperty(store_.get(), CVStoreProperty::kRecordCount), before);
    uint8_t second[8];
    // A plain byte copy names the same chain; the AddRef above is what lets each of the two be
    // released once.
    std::memcpy(second, reference, 8);
    ASSERT_TRUE(cvLongValueRelease(store_.get(), 5, reference));
    EXPECT_EQ(data, readAll(second));
    ASSERT_TRUE(cvLongValueRelease(store_.get(), 5, second));
    EXPECT_EQ(before, cvStoreProperty(store_.get(), CVStoreProperty::kRecordCount));
}

TEST_F(LongValueTest, CopyAndAppend) {
    uint8_t reference[8];
    const std::vector<uint8_t> data = pattern(700);
    writeValue(reference, data);
    uint8_t copy[8];
    std::memcpy(copy, reference, 8);
    // Until this call both references name the same chain; it puts the reference of a new one into
    // copy. 700 bytes make records of 16, 255, 255 and 191 bytes.
    ASSERT_TRUE(cvLongValueCopy(store_.get(), 5, copy));
    EXPECT_NE(cvLongValueFirst(copy), cvLongValueFirst(reference));
    EXPECT_EQ(recordSizes(reference), recordSizes(copy));
    {
        CVLongValueStream stream(store_.get(), copy, 5);
        ASSERT_TRUE(stream.OpenForAppend());
        EXPECT_EQ(700u, stream.position());
        stream.Write("tail", 4);
        EXPECT_TRUE(stream.Finish());
    }
    std::vector<uint8_t> expected = data;
    expected.insert(expected.end(), {'t', 'a', 'i', 'l'});
    EXPECT_EQ(expected, readAll(copy));
    EXPECT_EQ(data, readAll(reference));
}

TEST_F(LongValueTest, TooManyReferences) {
    uint8_t reference[8];
    CVLongValueStream stream(store_.get(), reference, 5);
    stream.Create(-1);
    stream.Write("x", 1);
    EXPECT_TRUE(stream.Finish());
    // Create leaves one reference, so 253 more make 254, and the next AddRef is refused.
    ASSERT_TRUE(stream.AdjustRefCount(253));
    EXPECT_FALSE(stream.AddRef());
    EXPECT_EQ(-1107, sqlcode());
    resetRequest();
}

TEST_F(LongValueTest, ACircularChainIsAnErrorNotAHang) {
    uint8_t reference[8];
    const std::vector<uint8_t> data = pattern(600);
    writeValue(reference, data);
    // Point the last record back at the first.
    uint32_t id = cvLongValueFirst(reference);
    // Finish left link 0 in the last record, which is how the loop finds it. 600 bytes make four
    // records, holding 11, 251, 251 and 87 data bytes.
    for (;;) {
        CVRecordHandle record;
        ASSERT_TRUE(cvPagePinWrite(store_.get(), id, &record));
        const uint32_t next = cvGet32(record.data);
        if (next == 0) {
            cvPut32(record.data, cvLongValueFirst(reference));
            cvPageRelease(store_.get(), &record);
            break;
        }
        cvPageRelease(store_.get(), &record);
        id = next;
    }
    CVLongValueStream stream(store_.get(), reference, 5);
    EXPECT_FALSE(stream.OpenForAppend());
    EXPECT_EQ(kCVErrStorage, sqlcode());
    resetRequest();
}

TEST_F(LongValueTest, ARecordTooShortForItsLinkIsAnErrorWhenCopiedAndNoPinStays) {
    uint8_t reference[8];
    const std::vector<uint8_t> data = pattern(600);
    writeValue(reference, data);
    const uint64_t pins = cvStoreProperty(store_.get(), CVStoreProperty::kOutstandingPins);
    // Cut the second record of the chain to two bytes, as a damaged file can hold it.
    {
        CVRecordPin first(store_.get());
        ASSERT_TRUE(first.Read(cvLongValueFirst(reference)));
        const uint32_t second = cvGet32(first.data());
        // Shrinking in place needs the only pin on the record's page, and the first two records
        // may share a page, so this pin has to go first.
        first.Release();
        CVRecordPin record(store_.get());
        ASSERT_TRUE(record.Write(second));
        ASSERT_TRUE(cvStoreRecordShrink(store_.get(), record.handle(), 2));
    }
    uint8_t copy[8];
    std::memcpy(copy, reference, 8);
    EXPECT_FALSE(cvLongValueCopy(store_.get(), 5, copy));
    EXPECT_EQ(kCVErrStorage, sqlcode());
    // The pins of the block above ended with its scope, so a higher count here would be a pin kept
    // by the failed copy.
    EXPECT_EQ(pins, cvStoreProperty(store_.get(), CVStoreProperty::kOutstandingPins));
    resetRequest();
}

// cluster_mode "s" keeps long values on pages of key 0x8000, apart from rows; "b" adds the owning table's
// cluster key, so that each table's values lie on pages of their own.
TEST_F(LongValueTest, ClusterModeGroupsLongValuesByTheirTablesClusterKey) {
    struct Case {
        const char* name;
        uint32_t flags;
        uint16_t firstKey, secondKey;
    };
    // With both flags the key is 0x8000 plus the cluster key: 12 gives 0x800C and 13 gives 0x800D.
    // With separation alone both values get 0x8000, and without flags 0.
    for (const Case& c : {Case{"bs.db", kCVDbFlagClusterLong | kCVDbFlagSeparateLong, 0x800C, 0x800D},
                          Case{"s.db", kCVDbFlagSeparateLong, 0x8000, 0x8000}, Case{"none.db", 0, 0, 0}}) {
        SCOPED_TRACE(c.name);
        CVStoreParams p = params(c.name, true);
        p.dbFlags = c.flags;
        auto store = create(p);
        ASSERT_TRUE(store);
        auto keyOfValue = [&](uint16_t handle, uint16_t clusterKey) {
            uint8_t reference[kCVLongReferenceSize] = {};
            CVLongValueStream stream(store.get(), reference, handle, clusterKey);
            stream.Create(-1);
            const std::vector<uint8_t> data = pattern(3000);
            EXPECT_EQ(data.size(), stream.Write(data.data(), data.size()));
            EXPECT_TRUE(stream.Finish());
            CVPageHandle h;
            // The low log2 - 1 bits of a record id are its slot and the rest its page; a log2 of
            // 12 means a shift by 11.
            const uint8_t* page = cvPageGet(store.get(), cvLongValueFirst(reference) >> (store->log2 - 1), &h);
            if (page == nullptr) {
                ADD_FAILURE() << "the value's first page cannot be read";
                // No case expects 0xFFFF, so the key comparison fails as well.
                return uint16_t{0xFFFF};
            }
            const uint16_t key = cvGet16(page + kCVPgKey);
            cvPagePut(store.get(), &h);
            return key;
        };
        EXPECT_EQ(c.firstKey, keyOfValue(5, 12));
        EXPECT_EQ(c.secondKey, keyOfValue(6, 13));
        cvStoreClose(std::move(store), false);
    }
}

}  // namespace
