// The seams to the storage layer (long-value streams) and to the built-in functions (the point codec),
// driven through small in-memory stand-ins.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "engine/core/values/CVCounted.h"
#include "engine/core/values/CVValue.h"
#include "engine/core/values/CVValueErrors.h"
#include "engine/values/ValueTestSupport.h"

namespace {

// Long values kept in a map; the holder's 8-byte reference holds the key.
class MemoryStreams : public CVLongValueStreams {
  public:
    // A call without a position stores a whole value under a new key, so another holder that
    // shares the old key keeps its bytes. With a position, a holder whose key is 0 starts a new
    // value and later pieces are appended to it.
    bool Write(CVValue* value, const uint8_t* bytes, size_t length, CVLongPosition* position) override {
        uint64_t key;
        std::memcpy(&key, value->data, 8);
        if (position == nullptr || key == 0) {
            // Counting up before use makes the first key 1 and leaves 0 free to mean that nothing
            // is stored yet.
            key = ++next_;
            std::memcpy(value->data, &key, 8);
            store_[key].clear();
        }
        store_[key].append(reinterpret_cast<const char*>(bytes), length);
        if (position != nullptr) {
            position->bytePosition += static_cast<uint32_t>(length);
        }
        return true;
    }
    bool Finish(CVValue*, CVLongPosition*) override {
        ++finished_;
        return true;
    }
    // An offset at or past the end yields zero bytes and still returns true. A key not in the map
    // reads as an empty value, since the lookup adds an empty entry for it.
    bool Read(const CVValue& value, size_t offset, uint8_t* buffer, size_t size, size_t* got) override {
        const std::string& s = store_[Key(value)];
        *got = offset < s.size() ? std::min(size, s.size() - offset) : 0;
        // Limiting the offset keeps the source pointer within the string even when nothing is
        // copied.
        std::memcpy(buffer, s.data() + std::min(offset, s.size()), *got);
        return true;
    }
    uint64_t Length(const CVValue& value) override { return store_[Key(value)].size(); }

    static uint64_t Key(const CVValue& value) {
        uint64_t key;
        std::memcpy(&key, value.data, 8);
        return key;
    }
    int finished_ = 0;

  private:
    std::map<uint64_t, std::string> store_;
    uint64_t next_ = 0;
};

// Points as x, y (doubles) and the identifier (i32) in the first 20 of the 28 bytes.
class SimpleCodec : public CVPointCodec {
  public:
    void MakeZero(uint8_t* storage) override { std::memset(storage, 0, 28); }
    bool ToText(const uint8_t* p, char* buffer, size_t size, size_t* length) override {
        // snprintf returns the length the whole text needs, even when it was cut. The length is
        // therefore the text's real one just when the function returns true.
        int n = std::snprintf(buffer, size, "SRID=%d;POINT(%g %g)", Srid(p), X(p), Y(p));
        *length = static_cast<size_t>(n);
        return n > 0 && static_cast<size_t>(n) < size;
    }
    bool FromText(const char* text, size_t length, uint8_t* p) override {
        // The copy adds the terminating zero that sscanf needs, as the incoming text comes with a
        // length.
        std::string s(text, length);
        double x, y;
        int srid = 0;
        // A blank in the pattern matches any run of white space, also none. The form without SRID
        // is tried first and leaves srid at 0; otherwise all three numbers must be read.
        if (std::sscanf(s.c_str(), " POINT ( %lf %lf )", &x, &y) != 2 &&
            std::sscanf(s.c_str(), " SRID = %d ; POINT ( %lf %lf )", &srid, &x, &y) != 3) {
            return false;
        }
        std::memcpy(p, &x, 8);
        std::memcpy(p + 8, &y, 8);
        std::memcpy(p + 16, &srid, 4);
        return true;
    }
    // The binary form is not supported here: reading it fails and writing it gives no bytes.
    bool FromWkb(const uint8_t*, size_t, uint8_t*) override { return false; }
    size_t ToWkb(const uint8_t*, uint8_t*, size_t) override { return 0; }
    int32_t Srid(const uint8_t* p) override {
        int32_t v;
        std::memcpy(&v, p + 16, 4);
        return v;
    }
    double X(const uint8_t* p) override {
        double v;
        std::memcpy(&v, p, 8);
        return v;
    }
    double Y(const uint8_t* p) override {
        double v;
        std::memcpy(&v, p + 8, 8);
        return v;
    }
};

class ValuesSeamTest : public ValueTest {
  protected:
    // The engine is given pointers to members of the fixture, which live as long as the test. They
    // are set once the base fixture is ready.
    void SetUp() override {
        ValueTest::SetUp();
        cvSetLongValueStreams(&streams_);
        cvSetPointCodec(&codec_);
    }
    void TearDown() override {
        // Both pointers are taken back before the base is torn down and the members are destroyed,
        // so none is left pointing at a dead object.
        cvSetPointCodec(nullptr);
        cvSetLongValueStreams(nullptr);
        ValueTest::TearDown();
    }
    MemoryStreams streams_;
    SimpleCodec codec_;
};

TEST_F(ValuesSeamTest, LongValuesGoThroughTheStreams) {
    CVValue text(kCVLongVarchar, 0);
    // The accented letter takes two bytes in UTF-8, so the 11 characters are 12 bytes.
    text.SetCString("h\xC3\xA9llo world");
    EXPECT_EQ(text.ByteLength(), 12u);
    EXPECT_EQ(text.TextLength(true), 11u);
    // Six bytes hold the five bytes of the first four characters and the terminating zero.
    char buffer[6];
    size_t length = 0;
    text.ToText(buffer, sizeof buffer, &length, true);
    EXPECT_STREQ(buffer, "h\xC3\xA9ll");

    // The 5 is a length in bytes, so the two-byte letter leaves room for four characters.
    CVValue shortText(kCVVarchar, 5);
    CVValue::ConvertTo(&shortText, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(shortText.data + 2), cvCountedLength(shortText.data)), "h\xC3\xA9ll");

    CVValue copy(kCVLongVarchar, 0);
    CVValue::ConvertTo(&copy, text);
    EXPECT_EQ(MemoryStreams::Key(copy), MemoryStreams::Key(text));  // both name the same stored value

    CVValue number(kCVInteger, 0);
    number.SetInteger(-42);
    CVValue fromNumber(kCVLongVarchar, 0);
    CVValue::ConvertTo(&fromNumber, number);
    fromNumber.ToText(buffer, sizeof buffer, &length, true);
    EXPECT_STREQ(buffer, "-42");

    CVValue chunked(kCVLongBinary, 0);
    // Both pieces share this position, which tells MemoryStreams::Write to go on with the same
    // key. Without a position, the second piece would start a new value.
    CVLongPosition position;
    chunked.AppendBytes(reinterpret_cast<const uint8_t*>("abc"), 3, &position);
    chunked.AppendBytes(reinterpret_cast<const uint8_t*>("def"), 3, &position);
    chunked.FinishLongValue(&position);
    EXPECT_EQ(streams_.finished_, 1);
    EXPECT_EQ(chunked.ByteLength(), 6u);
    // Reading has a position of its own that starts at the front. Of six bytes, the first call
    // returns four and reports more, the second returns the last two.
    CVLongPosition read;
    bool more = true;
    uint8_t piece[4];
    chunked.ReadBytePart(piece, 4, &length, &more, &read);
    EXPECT_EQ(length, 4u);
    EXPECT_TRUE(more);
    chunked.ReadBytePart(piece, 4, &length, &more, &read);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(piece), length), "ef");
    EXPECT_FALSE(more);
    EXPECT_EQ(Code(), 0);
}

TEST_F(ValuesSeamTest, GeometryThroughThePointCodec) {
    CVValue text(kCVVarchar, 64);
    text.SetCString("SRID=4326;POINT(5 1)");
    // With 32767 as its length the target takes a point of any SRID, while the 0 given to strict
    // demands SRID 0 and refuses 4326.
    CVValue any(kCVGeometry, 32767);
    CVValue::ConvertTo(&any, text);
    EXPECT_EQ(Code(), 0);
    CVValue strict(kCVGeometry, 0);
    CVValue::ConvertTo(&strict, text);
    EXPECT_EQ(Code(), kCVErrSridMismatch);
    // The SRID of the point comes first, then the one the target demands.
    EXPECT_EQ(Parms(), (std::vector<std::string>{"4326", "0"}));

    Clear();
    CVValue other(kCVGeometry, 32767);
    text.SetCString("SRID=4326;POINT(1 2)");
    CVValue::ConvertTo(&other, text);
    EXPECT_EQ(cvCompareValues(any, other), -1);  // y first: (5, 1) sorts before (1, 2)

    CVValue back(kCVVarchar, 64);
    CVValue::ConvertTo(&back, any);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back.data + 2), cvCountedLength(back.data)), "SRID=4326;POINT(5 1)");
    // Neither pattern in FromText matches this, so it returns false and the conversion reports the
    // text together with the name of the target type.
    text.SetCString("LINE(1 2)");
    CVValue::ConvertTo(&other, text);
    EXPECT_EQ(Code(), kCVErrNotConvertible);
    EXPECT_EQ(Parms(), (std::vector<std::string>{"LINE(1 2)", "st_geometry"}));
}

TEST_F(ValuesSeamTest, WithoutTheSeamsTheFeatureIsNotAvailable) {
    // Undoes what SetUp registered, so storing even a single character has nowhere to go and must
    // report an error. TearDown sets the same null again.
    cvSetLongValueStreams(nullptr);
    CVValue text(kCVLongVarchar, 0);
    text.SetCString("x");
    EXPECT_EQ(Code(), kCVErrNotAvailable);
}

}  // namespace
