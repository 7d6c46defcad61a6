/*
 * Checks how parameters, parameter lists and message headers turn into bytes and back. A parameter
 * is written as type, pass type, name length and name, followed by a value whose form depends on
 * the type; a list is its parameters one after another, with the count passed to the reader
 * separately. The tests compare exact bytes, send values through a full round trip, and feed
 * broken input that must end in an error code and an empty list. Streams carry the data in
 * between, in memory or, for a large list, in a spill file. Failures are also looked up in the
 * thread's last error, which is cleared first where an old code could mislead.
 */
#include "messaging/common/CqdParamList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestHome.h"
#include "messaging/common/LastError.h"
#include "messaging/common/Paths.h"
#include "messaging/common/Stream.h"

namespace {

using namespace qd;
using Bytes = std::vector<uint8_t>;

class ParamWireTest : public TestHome {};

Bytes encode(CqdParam& param) {
    ECMemoryFile stream;
    CqdStreamWrapper out(&stream);
    EXPECT_EQ(0, param.WriteAll(out));
    Bytes bytes(static_cast<size_t>(stream.GetLength()));
    // Writing leaves the position at the end, so the stream goes back to the start before it is
    // read.
    stream.Seek(0);
    if (!bytes.empty()) {
        EXPECT_EQ(static_cast<ETINT32>(bytes.size()), stream.Read(bytes.data(), static_cast<ETINT32>(bytes.size())));
    }
    return bytes;
}

// Builds the bytes in front of a value by hand, with pass type 1. For type 7 and the default name
// they are 7, 1, 1, 'p'.
Bytes head(uint8_t type, const char* name = "p") {
    Bytes b = {type, 1, static_cast<uint8_t>(std::strlen(name))};
    b.insert(b.end(), name, name + std::strlen(name));
    return b;
}

// The first argument is a copy, so appending to it leaves the caller's bytes alone.
Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct ByteCase {
    const char* what;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*set)(CqdParam&);
    // Numbers go out high byte first: 0x12345678 gives 12 34 56 78, and a four-byte -2 gives FF FF
    // FF FE. A string has a four-byte length before its characters. A binary value has one more
    // byte, here 0, before that length.
    Bytes value;  // the bytes after the head
};

// The exact bytes of one value of each data type.
const ByteCase kByteCases[] = {
    {"string", [](CqdParam& p) { p.SetString("hi"); }, {0, 0, 0, 2, 'h', 'i'}},
    {"bool", [](CqdParam& p) { p.SetBool(true); }, {1}},
    {"type3", [](CqdParam& p) { p.SetType3Value(-2); }, {0xFF, 0xFF, 0xFF, 0xFE}},
    {"type4", [](CqdParam& p) { p.SetType4Value(0x0102030405060708); }, {1, 2, 3, 4, 5, 6, 7, 8}},
    {"double", [](CqdParam& p) { p.SetDouble(1.5); }, {0x3F, 0xF8, 0, 0, 0, 0, 0, 0}},
    {"binary", [](CqdParam& p) { p.SetBinary("\x01\x02\x03", 3); }, {0, 0, 0, 0, 3, 1, 2, 3}},
    {"long", [](CqdParam& p) { p.SetLong(0x12345678); }, {0x12, 0x34, 0x56, 0x78}},
    {"short", [](CqdParam& p) { p.SetShort(-1); }, {0xFF, 0xFF}},
    {"type9", [](CqdParam& p) { p.SetType9Value(0xFFFFFFFE); }, {0xFF, 0xFF, 0xFF, 0xFE}},
    {"ushort", [](CqdParam& p) { p.SetUShort(0xABCD); }, {0xAB, 0xCD}},
    {"empty", [](CqdParam& p) { p.SetString(nullptr); }, {}},
    {"datetime",
     [](CqdParam& p) {
         CqdDateTime d;
         // The month counts from 0, so 11 is December. The year takes two bytes on the wire and
         // each other part one.
         d.Set(126, 11, 17, 9, 5, 30);
         p.SetDateTime(d);
     },
     {0, 126, 11, 17, 9, 5, 30}},
    {"type19", [](CqdParam& p) { p.SetType19Value(-1); }, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"array of shorts",
     [](CqdParam& p) {
         // The four-byte count comes first, then the elements without any heads of their own: two
         // bytes each for type 8, so 1 and -2 become 00 01 and FF FE.
         p.SetArray(8, {WireScalar{int64_t{1}}, WireScalar{int64_t{-2}}});
     },
     {0, 0, 0, 2, 0, 1, 0xFF, 0xFE}},
};

TEST_F(ParamWireTest, ExactBytesOfEachType) {
    for (const ByteCase& c : kByteCases) {
        CqdParam param;
        param.setName("p");
        param.setPassType(1);
        c.set(param);
        // The type byte is taken from the parameter itself, so what is compared is the layout that
        // follows from it.
        EXPECT_EQ(cat(head(param.getDataType()), c.value), encode(param)) << c.what;
    }
}

TEST_F(ParamWireTest, RecordsetAndStreamsHaveTheirStatedForm) {
    CqdRecordset table;
    // A recordset is built in a fixed order: fields, temporary table, Open, and then AddNew, the
    // values and Update for each record.
    ASSERT_EQ(0, table.AddField("N", QDFieldType::Int32, 4));
    ASSERT_EQ(0, table.AddField("S", QDFieldType::Text, 10));
    ASSERT_EQ(0, table.CreateTempTable());
    ASSERT_EQ(0, table.Open());
    ASSERT_EQ(0, table.AddNew());
    ASSERT_EQ(0, table.SetLong("N", 7));
    ASSERT_EQ(0, table.Update());
    CqdParam param;
    param.setName("p");
    ASSERT_EQ(0, param.SetRecordset(&table, false));
    // Read in groups: two fields; N with type 4 and size 4; S with type 2 and size 10; one record.
    // In the record a flag byte stands before each value, 0 for N followed by 7, and 1 for S,
    // which was never set and so is null and has no value bytes.
    Bytes expected = cat(head(11), {0, 2, 1, 'N', 4, 0, 0, 0, 4, 1, 'S', 2, 0, 0, 0, 10, 0, 0, 0, 1, 0, 0, 0, 0, 7, 1});
    EXPECT_EQ(expected, encode(param));

    struct Source : CqdD2sStreamSource {
        int calls = 0;
        I32 Read(void* buffer, I32 length) override {
            EXPECT_EQ(131072, length);
            // Gives two pieces and then 0 for the end. The counter is raised before the fill, so
            // the pieces hold 'b' and 'c', not 'a'.
            if (calls++ >= 2)
                return 0;
            std::memset(buffer, 'a' + calls, 2);
            return 2;
        }
    };
    CqdParam stream;
    stream.setName("p");
    ASSERT_EQ(0, stream.SetD2sStream(std::make_unique<Source>()));
    // Each piece has its own four-byte length, since the total is not known ahead. A length of 0
    // closes the chain.
    EXPECT_EQ(cat(head(25), {0, 0, 0, 2, 'b', 'b', 0, 0, 0, 2, 'c', 'c', 0, 0, 0, 0}), encode(stream));
}

// Writes a list holding every data type and reads it back.
TEST_F(ParamWireTest, EveryDataTypeRoundTrips) {
    CqdParamList list;
    // The pointer returned belongs to the list. Each parameter gets pass type 0 and a name of its
    // own, by which it is looked up after reading.
    auto add = [&](const char* name) {
        CqdParam* p = list.AddNew();
        p->setName(name);
        p->setPassType(0);
        return p;
    };
    add("s")->SetString("text \xC3\xA9");
    add("b")->SetBool(true);
    add("i3")->SetType3Value(-123456);
    add("i4")->SetType4Value(INT64_MIN);
    add("d")->SetDouble(-0.1);
    // The value begins with a zero byte, so its length has to be passed and cannot be found from
    // the text.
    add("bin")->SetBinary("\0\1\2", 3);
    add("l")->SetLong(INT32_MIN);
    add("sh")->SetShort(INT16_MIN);
    add("u9")->SetType9Value(UINT32_MAX);
    add("us")->SetUShort(UINT16_MAX);
    add("e")->SetEmpty();
    CqdDateTime date;
    ASSERT_TRUE(date.Set(100, 1, 29, 23, 59, 59));
    add("dt")->SetDateTime(date);
    add("i19")->SetType19Value(INT64_MAX);
    add("arr")->SetArray(0, {WireScalar{std::string("x")}, WireScalar{std::string("")}});
    add("arr8")->SetArray(1, {WireScalar{int64_t{-128}}, WireScalar{int64_t{127}}});
    // The second element is a date that was never set, so the unset state must survive the trip
    // too.
    add("arrd")->SetArray(14, {WireScalar{date}, WireScalar{CqdDateTime()}});
    CqdRecordset table;
    table.AddField("I", QDFieldType::Int32, 4);
    table.AddField("T", QDFieldType::Text, 0);
    table.AddField("B", QDFieldType::Bytes, 0);
    table.AddField("U", QDFieldType::UInt16, 2);
    table.CreateTempTable();
    table.Open();
    table.AddNew();
    table.SetLong("I", -5);
    table.SetString("T", "row");
    table.SetBinary("B", "\xFF\x00", 2);
    table.SetUShort("U", 65535);
    table.Update();
    table.AddNew();
    table.Update();  // all null
    add("rs")->SetRecordset(&table, false);
    CqdParam* guid = add("frag");
    struct Empty : CqdD2sStreamSource {
        I32 Read(void*, I32) override { return 0; }
    };
    // The source ends at once and supplies no data. What is checked after reading is the fragment
    // guid, which comes back as the parameter's text.
    guid->SetD2sStream(std::make_unique<Empty>());
    guid->SetFragmentGuid("0123456789ABCDEF");

    ECArray<unsigned char> bytes;
    ASSERT_EQ(0, list.WriteToByteArray(bytes));
    CqdParamList back;
    // The bytes do not say how many parameters they hold, so the count is passed along with them.
    ASSERT_EQ(0, back.ReadFromByteArray(bytes.GetRawBufferPtr(), bytes.GetLength(), list.GetParamCount(), 135));
    ASSERT_EQ(list.GetParamCount(), back.GetParamCount());
    for (UI32 i = 0; i < list.GetParamCount(); ++i) {
        CqdParam* a = list.GetParamByIndex(i);
        CqdParam* b = back.GetParamByIndex(i);
        // Comparing by index shows that the order is kept as well as names and types.
        EXPECT_EQ(a->getName(), b->getName());
        EXPECT_EQ(a->getDataType(), b->getDataType()) << a->getName();
        EXPECT_EQ(a->getPassType(), b->getPassType());
    }
    CqdString text;
    EXPECT_EQ(0, back.GetParam("s")->GetString(text));
    EXPECT_STREQ("text \xC3\xA9", text.c_str());
    EXPECT_TRUE(back.GetParam("b")->GetBool());
    EXPECT_EQ(-123456, back.GetParam("i3")->GetInt64());
    EXPECT_EQ(INT64_MIN, back.GetParam("i4")->GetInt64());
    // An exact comparison is right here: the eight bytes of the double travel unchanged, so no
    // rounding takes place.
    EXPECT_EQ(-0.1, back.GetParam("d")->GetDouble());
    Bytes binary;
    EXPECT_EQ(0, back.GetParam("bin")->ReadBinaryData(binary));
    EXPECT_EQ((Bytes{0, 1, 2}), binary);
    EXPECT_EQ(INT32_MIN, back.GetParam("l")->GetLong());
    EXPECT_EQ(INT16_MIN, back.GetParam("sh")->GetInt64());
    // Type 9 is unsigned: the four FF bytes must come back as 4294967295 and not as -1.
    EXPECT_EQ(UINT32_MAX, back.GetParam("u9")->GetInt64());
    EXPECT_EQ(UINT16_MAX, back.GetParam("us")->GetInt64());
    CqdDateTime dateBack;
    EXPECT_EQ(0, back.GetParam("dt")->GetDateTime(dateBack));
    EXPECT_EQ(date, dateBack);
    EXPECT_EQ(INT64_MAX, back.GetParam("i19")->GetInt64());
    EXPECT_EQ(list.GetParam("arr")->GetArray(), back.GetParam("arr")->GetArray());
    EXPECT_EQ(list.GetParam("arr8")->GetArray(), back.GetParam("arr8")->GetArray());
    EXPECT_EQ(list.GetParam("arrd")->GetArray(), back.GetParam("arrd")->GetArray());
    CqdRecordset tableBack;
    EXPECT_EQ(0, back.GetParam("rs")->GetRecordset(tableBack));
    EXPECT_TRUE(tableBack == table);
    EXPECT_EQ(0, back.GetParam("frag")->GetString(text));
    EXPECT_STREQ("0123456789ABCDEF", text.c_str());
}

TEST_F(ParamWireTest, Int8AndUInt8ReadBack) {
    // The same byte 0x80 is read under two types: signed type 1 makes it -128, unsigned type 13
    // makes it 128.
    Bytes bytes = cat(head(1, "a"), {0x80});
    bytes = cat(bytes, cat(head(13, "b"), {0x80}));
    CqdParamList list;
    ASSERT_EQ(0, list.ReadFromByteArray(bytes.data(), static_cast<I32>(bytes.size()), 2, 108));
    EXPECT_EQ(-128, list.GetParam("a")->GetInt64());
    EXPECT_EQ(128, list.GetParam("b")->GetInt64());
}

TEST_F(ParamWireTest, StreamBackedBinaryGoesInPieces) {
    // 300000 bytes are two full pieces of 131072 and a rest of 37856, hence the three pieces
    // counted below.
    std::vector<uint8_t> content(300000);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<uint8_t>(i * 7);
    auto source = std::make_unique<ECMemoryFile>();
    source->Write(content.data(), static_cast<ETINT32>(content.size()));
    CqdParam param;
    param.setName("f");
    ASSERT_EQ(0, param.SetBinaryStream(std::move(source)));
    ECMemoryFile sink;
    CqdStreamWrapper out(&sink);
    // The state carries the progress from one call to the next. It must begin at the start value
    // and be handed back unchanged until it reads done.
    STREAM_STATE state = kStreamStateStart;
    int calls = 0;
    while (state != kStreamStateDone) {
        ASSERT_EQ(0, param.WriteToStream(&out, &state));
        ++calls;
    }
    EXPECT_EQ(1 + 3, calls);  // head and length, then three pieces of at most 131072 bytes
    CqdStreamWrapper in(&sink);
    CqdParam back;
    ASSERT_EQ(0, back.ReadFromStream(in));
    Bytes read;
    ASSERT_EQ(0, back.ReadBinaryData(read));
    EXPECT_EQ(content, read);
}

TEST_F(ParamWireTest, ListReadingRules) {
    // Like head above, but with a free choice of pass type, since these rules depend on it.
    auto param = [](uint8_t dataType, uint8_t passType, const char* name, Bytes value) {
        Bytes b = {dataType, passType, static_cast<uint8_t>(std::strlen(name))};
        b.insert(b.end(), name, name + std::strlen(name));
        return cat(b, value);
    };
    // 134: pass types 3, 4 and 5 designated; reading stops after the request id.
    Bytes queue = cat(cat(param(0, 3, "o", {0, 0, 0, 1, 'O'}), param(0, 4, "m", {0, 0, 0, 1, 'M'})),
                      cat(param(7, 5, "r", {0, 0, 0, 9}), param(7, 1, "after", {0, 0, 0, 1})));
    CqdParamList list;
    // Four parameters are announced, yet three are kept: the one with pass type 5 ends the
    // reading, and "after" is never taken in.
    ASSERT_EQ(0, list.ReadFromByteArray(queue.data(), static_cast<I32>(queue.size()), 4, 134));
    EXPECT_EQ(3u, list.GetParamCount());
    ASSERT_NE(nullptr, list.getRequestIDParam());
    EXPECT_EQ(9, list.getRequestIDParam()->GetLong());
    EXPECT_EQ("o", list.getObjectNameParam()->getName());
    EXPECT_EQ("m", list.getMethodNameParam()->getName());

    // Other types: the return is appended, the rest fill the parameters of the same name.
    Bytes answer = cat(param(7, 2, "ret", {0, 0, 0, 1}), param(7, 0, "x", {0, 0, 0, 42}));
    // ReadFromByteArray starts from an empty list: the stream form keeps the existing parameter.
    CqdParamList call2;
    // The parameter has to exist before reading, because an incoming value with pass type 0 looks
    // for one of the same name and does not add it.
    CqdParam* x = call2.AddNew();
    x->setName("x");
    x->setPassType(0);
    ECMemoryFile stream;
    stream.Write(answer.data(), static_cast<ETINT32>(answer.size()));
    CqdStreamWrapper in(&stream);
    ASSERT_EQ(0, call2.ReadFromStream(&in, 2, 101));
    // The value for x went into the existing parameter, so only the return with pass type 2 was
    // added.
    EXPECT_EQ(2u, call2.GetParamCount());
    EXPECT_EQ(42, call2.GetParam("x")->GetLong());
    EXPECT_EQ(1, call2.getReturnParam()->GetLong());

    Bytes unknown = param(7, 0, "nobody", {0, 0, 0, 1});
    CqdParamList empty;
    ECMemoryFile s2;
    s2.Write(unknown.data(), static_cast<ETINT32>(unknown.size()));
    CqdStreamWrapper in2(&s2);
    // The list has no parameter called "nobody" to fill. The reading fails, and the detail names
    // the one that was looked for.
    EXPECT_EQ(kErrParamNotFound, empty.ReadFromStream(&in2, 1, 101));
    EXPECT_STREQ("Param Name: nobody", GetLastErr()->Detail());
}

struct CorruptCase {
    const char* what;
    Bytes bytes;
    I32 error;
};

TEST_F(ParamWireTest, CorruptInputGivesAnErrorCode) {
    // Each row starts with type, pass type and name length. A length is held against its maximum
    // first and against the remaining input second: a string length of 9 with one byte left counts
    // as truncated, while 0x7FFFFFFF counts as too large. In the row on recordset records, 0, 1,
    // 0, 0 announces 65536 records with no bytes behind them.
    const CorruptCase cases[] = {
        {"nothing", {}, kErrStreamTruncated},
        {"data type 27", {27, 0, 0}, kErrBadStreamParam},
        {"pass type 6", {0, 6, 0}, kErrBadStreamParam},
        {"array of recordsets", {0x80 + 11, 0, 0, 0, 0, 0, 0}, kErrUnknownDataType},
        {"reserved type 15", {15, 0, 0}, kErrUnknownDataType},
        {"name cut short", {0, 0, 5, 'a'}, kErrStreamTruncated},
        {"string longer than the input", {0, 0, 0, 0, 0, 0, 9, 'a'}, kErrStreamTruncated},
        {"string over its maximum", {0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF}, kErrParamTooLarge},
        {"binary over its maximum", {6, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, kErrParamTooLarge},
        {"binary form 2", {6, 0, 0, 2}, kErrBadStreamParam},
        {"array count over the input", {0x80, 0, 0, 0, 0x0F, 0xFF, 0xFF}, kErrStreamTruncated},
        {"array count over its maximum", {0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, kErrParamTooLarge},
        {"recordset records over the input", {11, 0, 0, 0, 1, 1, 'a', 4, 0, 0, 0, 4, 0, 1, 0, 0}, kErrStreamTruncated},
        {"recordset field type 0", {11, 0, 0, 0, 1, 1, 'a', 0, 0, 0, 0, 4}, kErrFieldType},
        {"recordset null flag 2", {11, 0, 0, 0, 1, 1, 'a', 4, 0, 0, 0, 4, 0, 0, 0, 1, 2}, kErrStreamTruncated},
        {"date month 12", {14, 0, 0, 0, 100, 12, 1, 0, 0, 0}, kErrStreamTruncated},
        {"date 30 February", {14, 0, 0, 0, 100, 1, 30, 0, 0, 0}, kErrStreamTruncated},
        {"stream chunk over its maximum", {25, 0, 0, 0, 0x10, 0, 1}, kErrParamTooLarge},
        {"stream chain without its end", {25, 0, 0, 0, 0, 0, 1, 'x'}, kErrStreamTruncated},
    };
    for (const CorruptCase& c : cases) {
        // Without this a code left by the previous row could pass for the one expected now.
        GetLastErr()->Clear();
        CqdParamList list;
        // The first row passes a null pointer with length 0, which must count as truncated input
        // and not be read.
        const void* data = c.bytes.empty() ? nullptr : c.bytes.data();
        EXPECT_EQ(c.error, list.ReadFromByteArray(data, static_cast<I32>(c.bytes.size()), 1, 108)) << c.what;
        EXPECT_EQ(c.error, GetLastErr()->ErrorCode()) << c.what;
        // A failed read must not leave a half-filled list behind.
        EXPECT_EQ(0u, list.GetParamCount()) << c.what;
    }
}

TEST_F(ParamWireTest, WrapperHeadersAndShortWrites) {
    ECMemoryFile stream;
    CqdStreamWrapper out(&stream);
    uint8_t header[kRequestHeaderBytes] = {12, 0, 1};
    UI16 length = 0x1234, command = 101, marker = 0xFFFF, page = kCodePageUtf8;
    // The header holds its two-byte fields in the machine's own order, some at odd offsets, so
    // they are copied in with memcpy. WriteRequestHeader puts them on the wire high byte first:
    // 0x1234 as 12 34 and 101 as 00 65 in hex.
    std::memcpy(header + 3, &length, 2);
    std::memcpy(header + 5, &command, 2);
    std::memcpy(header + 11, &marker, 2);
    std::memcpy(header + 13, &page, 2);
    header[15] = 3;
    ASSERT_EQ(0, out.WriteRequestHeader(header));
    // An unsigned long may have eight bytes in memory, but four go out. With the 18 bytes of the
    // header this makes the 22 read back below.
    ASSERT_EQ(0, out.Write(0xA1B2C3D4ul));
    uint8_t written[22] = {};
    stream.Seek(0);
    ASSERT_EQ(22, stream.Read(written, 22));
    const uint8_t expected[22] = {12,   0,    1,    0x12, 0x34, 0, 101, 0,    0,    0,    0,
                                  0xFF, 0xFF, 0xFD, 0xE9, 3,    0, 0,   0xA1, 0xB2, 0xC3, 0xD4};
    EXPECT_EQ(0, std::memcmp(expected, written, 22));

    ECMemoryFile answer;
    const uint8_t response[7] = {9, 1, 0x01, 0x02, 0x00, 0x87, 4};
    answer.Write(response, 7);
    CqdStreamWrapper in(&answer);
    uint8_t parsed[7] = {};
    // Reading turns the two-byte fields back into the machine's order: 01 02 becomes 0x0102, and
    // 00 87 becomes 135.
    ASSERT_EQ(0, in.ReadResponseHeader(parsed));
    UI16 field2 = 0, field4 = 0;
    std::memcpy(&field2, parsed + 2, 2);
    std::memcpy(&field4, parsed + 4, 2);
    EXPECT_EQ(0x0102, field2);
    EXPECT_EQ(135, field4);
    unsigned long value = 0;
    // The header has used up all seven bytes, so there is nothing left for a number.
    EXPECT_EQ(kErrStreamTruncated, in.Read(&value));

    struct Refusing : ECStream {
        ETINT32 Read(void*, ETINT32) override { return 0; }
        // Takes one byte less than it is offered, which the wrapper must treat as a failed write
        // and not as partial success.
        ETINT32 Write(const void*, ETINT32 n) override { return n - 1; }
    } refusing;
    CqdStreamWrapper failing(&refusing);
    EXPECT_EQ(kErrStreamWrite, failing.Write(1ul));
    EXPECT_EQ(kErrStreamWrite, GetLastErr()->ErrorCode());
    EXPECT_STREQ("Error writing data to a stream.", GetLastErr()->Detail());
    EXPECT_TRUE(failing.failed());
    // Writing no bytes answers 0 even after the failure, while failed() keeps the earlier one on
    // record.
    EXPECT_EQ(0, failing.WriteRaw(nullptr, 0));
}

TEST_F(ParamWireTest, TypedGettersReportTheWrongType) {
    CqdParam param;
    param.setName("n");
    param.SetString("x");
    GetLastErr()->Clear();
    // A getter of the wrong type returns 0, which could also be a real value, so only the last
    // error tells the two apart.
    EXPECT_EQ(0, param.GetLong());
    EXPECT_EQ(kErrParamWrongType, GetLastErr()->ErrorCode());
    EXPECT_STREQ("Param Name: n", GetLastErr()->Detail());
    param.SetEmpty();
    EXPECT_FALSE(param.GetBool());
    // Starts with one byte in it, to show that reading an empty parameter succeeds and clears the
    // caller's buffer.
    Bytes none{1};
    EXPECT_EQ(0, param.ReadBinaryData(none));
    EXPECT_TRUE(none.empty());
}

}  // namespace

namespace {

// The bytes of a binary value's content, read through the value itself.
Bytes contentOf(CqdBinary& value) {
    // Reading goes on from the value's current position, so it is set to the start first, whatever
    // was read before.
    value.Rewind();
    Bytes all;
    uint8_t chunk[4096];
    for (;;) {
        // The size goes in as the room in chunk and comes back as the bytes read, so it has to be
        // set again on each round.
        UI32 size = sizeof chunk;
        if (value.Read(chunk, &size) != 0 || size == 0)
            break;
        all.insert(all.end(), chunk, chunk + size);
    }
    return all;
}

// Fills the list with a short string, a binary value of the chosen size and a number. The number
// has no name and gets pass type 5, so the tests reach it by its index, 2.
void fillList(CqdParamList& list, size_t binaryBytes) {
    CqdParam* s = list.AddNew();
    s->setName("s");
    s->SetString("text");
    CqdParam* bin = list.AddNew();
    bin->setName("bin");
    Bytes data(binaryBytes);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7 + 1);
    bin->SetBinary(data.data(), static_cast<UI32>(data.size()));
    CqdParam* id = list.AddNew();
    id->SetLong(77);
    id->setPassType(5);
}

// A small list stays in memory, a large one goes to a spill file; either way the value holds exactly the bytes of
// the array form, and the list reads back from the value itself.
TEST_F(ParamWireTest, ListIntoBinaryValueSpillsWhenLarge) {
    // One size on each side of the point where the list moves to a file: 10 bytes stay in memory,
    // 100000 do not.
    for (size_t binaryBytes : {size_t{10}, size_t{100000}}) {
        CqdParamList list;
        fillList(list, binaryBytes);
        ECArray<unsigned char> array;
        ASSERT_EQ(0, list.WriteToByteArray(array));
        Bytes expected(array.GetRawBufferPtr(), array.GetRawBufferPtr() + array.GetLength());

        CqdBinary value;
        ASSERT_EQ(0, list.WriteToByteArray(value, 1));
        // The value is backed by a stream in both cases. Whether that stream has a file behind it
        // is looked at further down.
        EXPECT_TRUE(value.IsStream());
        EXPECT_EQ(expected.size(), value.GetSize());
        EXPECT_EQ(expected, contentOf(value)) << binaryBytes;

        CqdParamList back;
        // contentOf has just read the value to its end, so this also shows that reading the list
        // starts from the beginning again.
        ASSERT_EQ(0, back.ReadFromByteArray(value, list.GetParamCount(), 135)) << binaryBytes;
        ASSERT_EQ(3u, back.GetParamCount());
        Bytes binary;
        ASSERT_EQ(0, back.GetParam("bin")->ReadBinaryData(binary));
        EXPECT_EQ(binaryBytes, binary.size());
        EXPECT_EQ(77, back.GetParamByIndex(2)->GetLong());
        EXPECT_EQ(5, back.GetParamByIndex(2)->getPassType());
        // Read again from the start: the value can be read more than once.
        CqdParamList again;
        ASSERT_EQ(0, again.ReadFromByteArray(value, list.GetParamCount(), 135));
        EXPECT_EQ(3u, again.GetParamCount());

        // The value gives up its stream, so the test now decides when it is destroyed. memory only
        // looks into it and is dead after the reset.
        std::unique_ptr<ECStream> stream = value.DetachStream();
        auto* memory = dynamic_cast<ECMemoryFile*>(stream.get());
        ASSERT_NE(nullptr, memory);
        EXPECT_EQ(binaryBytes > 75000, memory->IsSpilled()) << binaryBytes;
        if (memory->IsSpilled()) {
            // The path is copied before the reset, because the object that supplies it is
            // destroyed there.
            std::string spill = memory->SpillPath().GetString();
            EXPECT_TRUE(EFileExists(spill.c_str()));
            stream.reset();
            EXPECT_FALSE(EFileExists(spill.c_str()));  // the spill file goes with the value's stream
        }
    }
}

TEST_F(ParamWireTest, ListIntoBinaryValueFailureLeavesItEmpty) {
    CqdParamList list;
    fillList(list, 100000);
    struct Empty : CqdD2sStreamSource {
        I32 Read(void*, I32) override { return 0; }
    };
    // The parameter that cannot be written is added last, so the failure comes after the large one
    // before it.
    CqdParam* stream = list.AddNew();
    stream->SetD2sStream(std::make_unique<Empty>());
    (void)stream->DetachD2sStream();  // a type-25 parameter left without its source cannot be written
    CqdBinary value;
    // The value starts with old content, so the checks below show that a failure leaves neither
    // that nor a partly written list.
    value.SetData("old", 3);
    GetLastErr()->Clear();
    EXPECT_EQ(kErrNullStream, list.WriteToByteArray(value, 1));
    EXPECT_EQ(kErrNullStream, GetLastErr()->ErrorCode());
    EXPECT_FALSE(value.IsStream());
    EXPECT_EQ(0u, value.GetSize());

    // A value still held by the server is not read.
    CqdBinary cookie;
    cookie.SetCookie(5, 100);
    CqdParamList back;
    EXPECT_EQ(kErrInvalidParamList, back.ReadFromByteArray(cookie, 1, 135));
    // A value shorter than the parameters it should hold: an error, never a read past its end.
    CqdBinary shortValue;
    // Type 0, pass type 1, a name length of 1 and the name "p", but no string length after it. The
    // 4 is passed because the text begins with a zero byte.
    shortValue.SetData("\x00\x01\x01p", 4);
    EXPECT_NE(0, back.ReadFromByteArray(shortValue, 1, 135));
}

}  // namespace
