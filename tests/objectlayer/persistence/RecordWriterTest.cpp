// The operation-record writer: the record's form and escapes, the large values streamed from the database in
// pieces, the large values a delete keeps, and the old flag of nested objects and of each array element.
#include <gtest/gtest.h>

#include <algorithm>

#include "PersistenceTestSupport.h"
#include "ReplicatedTestSupport.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "objectlayer/persistence/ZYRJsonBigValues.h"
#include "objectlayer/persistence/ZYRJsonRecordWriter.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "objectlayer/util/ZYRExceptions.h"

namespace objectlayer {
namespace record_writer_test {

// Keeps every piece it is given.
class RecordingSink final : public ZYRTextSink {
  public:
    // Copies the view into an entry of its own, so the caller's buffer may go away after the call.
    // One call makes one entry, which lets a test check where the writer cut its output as well as
    // what it wrote.
    void write(std::u16string_view text) override { pieces.emplace_back(text); }
    std::u16string text() const {
        std::u16string all;
        for (const auto& piece : pieces)
            all += piece;
        return all;
    }
    std::vector<std::u16string> pieces;
};

// A large value in memory, as the writer sees a handle: remembers the old flag of its null test.
template <typename Interface>
class MemoryValue : public Interface {
  public:
    using Value = typename Interface::Value;
    MemoryValue(std::u16string attribute, std::optional<Value> value) : value_(std::move(value)) {
        // The base class depends on the template parameter, so this inherited method is found only
        // through this->.
        this->setAttributeName(std::move(attribute));
    }
    // Rewinds to the start. The array test writes the same handles twice, and without this the
    // second pass would find them already read to the end.
    void openForRead() override { at_ = 0; }
    void openForWrite(int64_t) override {}
    void seek(int64_t) override {}
    void flush() override {}
    void close() override {}
    // A null value reports -1, which keeps it apart from an empty one with length 0.
    int64_t length() override { return value_ ? static_cast<int64_t>(value_->size()) : -1; }
    int64_t position() override { return static_cast<int64_t>(at_); }
    using Interface::isNull;
    // The answer is the same for both flags. The flag is only noted, so that a test can tell which
    // one the writer passed down.
    bool isNull(bool old) override {
        seenOld = old;
        return !value_;
    }
    void checkIfInitialized() override {}
    // Hands out at most count elements and moves the position on. The end of the value, a null
    // value and a count of zero or less give nullopt, so a returned piece is never empty. A value
    // of 70000 read by 30000 gives 30000, 30000, 10000 and then nullopt.
    std::optional<Value> read(int64_t count) override {
        if (!value_ || at_ >= value_->size() || count <= 0)
            return std::nullopt;
        // The count is known to be positive here, so the cast to an unsigned type cannot wrap.
        const std::size_t n = std::min(value_->size() - at_, static_cast<std::size_t>(count));
        Value piece(value_->begin() + static_cast<std::ptrdiff_t>(at_),
                    value_->begin() + static_cast<std::ptrdiff_t>(at_ + n));
        at_ += n;
        return piece;
    }
    std::optional<Value> value() override { return value_; }
    void setValue(const std::optional<Value>&) override {}

    // Empty until the null test is called, so comparing it with true or false also fails when the
    // writer never asked.
    std::optional<bool> seenOld;

  private:
    std::optional<Value> value_;
    std::size_t at_ = 0;
};

class MemoryString final : public MemoryValue<ZYRBigString> {
  public:
    using MemoryValue::MemoryValue;
    int32_t readChar() override { return -1; }
    void write(const Text&) override {}
    void writeChar(char16_t) override {}
};

class MemoryBinary final : public MemoryValue<ZYRBigBinary> {
  public:
    using MemoryValue::MemoryValue;
    int32_t readByte() override { return -1; }
    void write(const std::optional<Binary>&) override {}
    void writeByte(uint8_t) override {}
};

class RecordWriterTest : public testpkg_fixture::ReplicatedFixture {
  protected:
    // Goes through write, which puts out the value alone; writeRecord adds the "entity" wrapper
    // around it.
    std::u16string write(const platform::ObjectPtr& value, bool old = false) {
        RecordingSink sink;
        ZYRJsonRecordWriter(db_->delegate()).write(sink, value, old);
        return sink.text();
    }
    static std::shared_ptr<MemoryString> text(std::u16string attribute, std::optional<std::u16string> value) {
        return std::make_shared<MemoryString>(std::move(attribute), std::move(value));
    }
};

TEST_F(RecordWriterTest, RecordFormAndEscapes) {
    RecordingSink sink;
    ZYRJsonRecordWriter(db_->delegate()).writeRecord(sink, ZYRJsonObject::getInstance(), false);
    EXPECT_EQ(sink.text(), u"{\"entity\":{}}");

    auto inner = ZYRJsonObject::getInstance();
    inner->setInt(u"a", 1);
    auto outer = ZYRJsonObject::getInstance();
    outer->setObject(u"entity", inner);
    EXPECT_EQ(write(outer), u"{\"a\":1}") << "an object with a member \"entity\" is written as that member";
    auto none = ZYRJsonObject::getInstance();
    // A null member "entity" is still the one chosen, and it comes out as an empty object, not as
    // null.
    none->add(u"entity", nullptr);
    EXPECT_EQ(write(none), u"{}");

    struct Case {
        std::u16string in, out;
    };
    // The rows sit on the borders of the rule: U+001F and U+0080 become escapes with lower-case
    // hex digits, while the space, '~' and U+007F between them pass unchanged. Five control
    // characters, the quote and the backslash have short forms.
    const Case cases[] = {
        {u"\u0001", u"\\u0001"},
        {u"\u00e9", u"\\u00e9"},
        {u"\u20ac", u"\\u20ac"},
        {u"\b\f\n\r\t", u"\\b\\f\\n\\r\\t"},
        {u"a\"b\\c", u"a\\\"b\\\\c"},
        {u"\u007f~ ", u"\u007f~ "},
        {u"\u001f\u0080", u"\\u001f\\u0080"},
    };
    for (const Case& c : cases) {
        RecordingSink escaped;
        ZYRJsonRecordWriter::writeWithEscape(escaped, c.in);
        EXPECT_EQ(escaped.text(), c.out) << platform::u8(c.in);
        auto keyed = ZYRJsonObject::getInstance();
        keyed->setInt(c.in, 2);
        EXPECT_EQ(write(keyed), u"{\"" + c.out + u"\":2}") << "keys are escaped the same way";
    }
    RecordingSink unit;
    ZYRJsonRecordWriter::writeUnicodeEscape(unit, u'\u00e9');
    EXPECT_EQ(unit.text(), u"\\u00e9");
}

TEST_F(RecordWriterTest, LargeValuesStreamInPiecesFromTheRows) {
    // 70000 characters in all. The last one needs an escape, so the final piece shows that
    // escaping is applied to streamed text too.
    const std::u16string notes = std::u16string(69999, u'n') + u"\u00e9";
    // One byte more than a whole piece of 30000, which leaves a last piece of a single byte.
    // Multiplying by 7 gives a pattern that repeats only every 256 bytes, so a piece in the wrong
    // place would change the result.
    std::vector<uint8_t> photo(30001);
    for (std::size_t i = 0; i < photo.size(); ++i)
        photo[i] = static_cast<uint8_t>(i * 7);
    download(1, u"Ana", notes, photo);
    const auto object = find(1);
    ASSERT_TRUE(object);
    const auto json = delegateOf(u"Order")->toJsonObject(object);
    EXPECT_NE(json->toString().find(u"\"notes\":null"), std::u16string::npos)
        << "the JSON model shows a large value as null";

    RecordingSink sink;
    ZYRJsonRecordWriter(db_->delegate()).writeRecord(sink, json, false);
    // Reading the output back shows that the joined pieces form valid JSON. The comparisons then
    // work on unescaped values.
    const auto record = std::dynamic_pointer_cast<ZYRJsonObject>(ZYRJsonReader::read(sink.text()));
    ASSERT_TRUE(record) << platform::u8(sink.text().substr(0, 200));
    const auto entity = record->getObject(u"entity");
    EXPECT_EQ(entity->getString(u"notes"), notes);
    EXPECT_EQ(entity->getString(u"photo"), ZYRBase64Encoding::encode(photo)) << "the pieces join to the whole";
    EXPECT_EQ(entity->getLong(u"id"), 1);

    // 30000, 30000 and 10000 characters; 30000 bytes (40000 characters, no padding) and the last byte.
    const auto has = [&](const std::u16string& piece) {
        return std::find(sink.pieces.begin(), sink.pieces.end(), piece) != sink.pieces.end();
    };
    EXPECT_TRUE(has(std::u16string(30000, u'n')));
    EXPECT_TRUE(has(std::u16string(9999, u'n') + u"\\u00e9"));
    // 30000 is a multiple of 3, so this piece encodes to 30000 / 3 * 4 = 40000 characters without
    // '='. Pieces of another length would put padding in the middle of the joined text and break
    // the Base64.
    const std::vector<uint8_t> head(photo.begin(), photo.begin() + 30000);
    EXPECT_TRUE(has(ZYRBase64Encoding::encode(head)));
    EXPECT_EQ(ZYRBase64Encoding::encode(head).size(), 40000u);
    EXPECT_TRUE(has(ZYRBase64Encoding::encode(std::vector<uint8_t>{photo.back()})));
    // Exactly two full pieces; the third is shorter and ends in the escape.
    EXPECT_EQ(std::count(sink.pieces.begin(), sink.pieces.end(), std::u16string(30000, u'n')), 2);
    expectAllGivenBack();
}

TEST_F(RecordWriterTest, ADeleteKeepsOnlyItsOperationRecord) {
    // Builds the same members for each kind of change, so the two outputs below differ only
    // because of pendingChange. For op and lobs the member key differs from the handle's attribute
    // name.
    const auto record = [&](const char16_t* change) {
        auto json = ZYRJsonObject::getInstance();
        json->setString(u"pendingChange", std::u16string(change));
        json_big::setBigString(*json, u"notes", text(u"notes", u"x"));
        json_big::setBigString(*json, u"op", text(u"cvpOperation", u"{\"cvp_name\":\"close\"}"));
        json_big::setBigString(*json, u"lobs", text(u"cvpOperationLobs", u"y"));
        json_big::setBigString(*json, u"empty", text(u"memo", std::nullopt));
        json_big::setBigBinary(*json, u"photo", std::make_shared<MemoryBinary>(u"photo", std::vector<uint8_t>{1, 2}));
        json->setInt(u"id", 4);
        return json;
    };
    // Plain members come first, so id stands before the large values although it was set last. The
    // lobs handle holds "y" and is still written as null, as is the handle without a value. The
    // bytes 1 and 2 give "AQI=".
    EXPECT_EQ(write(record(u"U")),
              u"{\"pendingChange\":\"U\",\"id\":4,\"notes\":\"x\",\"op\":\"{\\\"cvp_name\\\":\\\"close\\\"}\","
              u"\"lobs\":null,\"empty\":null,\"photo\":\"AQI=\"}");
    // In a delete the plain members stay and the large ones are left out altogether, not written
    // as null. Only the cvpOperation value remains.
    EXPECT_EQ(write(record(u"D")), u"{\"pendingChange\":\"D\",\"id\":4,\"op\":\"{\\\"cvp_name\\\":\\\"close\\\"}\"}");
    // A missing handle is an error, unlike a handle whose value is null.
    EXPECT_THROW(json_big::fromBigString(nullptr), ZYRJsonException);
    EXPECT_THROW(json_big::fromBigBinary(nullptr), ZYRJsonException);
}

TEST_F(RecordWriterTest, EachArrayElementGetsItsOwnOldFlag) {
    line(50, 5, u"agua")->create();
    downloadLine(51, 5, u"cafe");
    const auto changed = findLine(51);
    changed->setAttributeNullableString(id(u"OrderLine", u"product"), std::u16string(u"te"));
    changed->update();

    // The "?" member carries the class name. Together with the id it lets the writer find the
    // stored object behind an element.
    const auto element = [&](int64_t key, bool named, const std::shared_ptr<MemoryString>& memo) {
        auto json = ZYRJsonObject::getInstance();
        if (named)
            json->setString(u"?", std::u16string(u"OrderLine"));
        json->setLong(u"id", key);
        json_big::setBigString(*json, u"memo", memo);
        return json;
    };
    const auto created = text(u"memo", u"a");
    const auto downloaded = text(u"memo", u"b");
    const auto unnamed = text(u"memo", u"c");
    const auto nested = text(u"memo", u"d");
    auto lines = ZYRJsonArray::getInstance();
    lines->add(element(50, true, created));
    lines->add(element(51, true, downloaded));
    lines->add(element(50, false, unnamed));
    auto old = ZYRJsonObject::getInstance();
    json_big::setBigString(*old, u"memo", nested);
    auto json = ZYRJsonObject::getInstance();
    json->setArray(u"lines", lines);
    json->setObject(u"old", old);

    // Both parent flags are tried, because the elements must get the same answer each time while
    // the nested object follows the parent. The second pass overwrites the flags the handles noted
    // in the first.
    for (const bool parentFlag : {false, true}) {
        const auto written = write(json, parentFlag);
        // Nested objects are written before arrays, so "old" leads although it was set after
        // "lines".
        EXPECT_EQ(written.find(u"{\"old\":{\"memo\":\"d\"},\"lines\":["), 0u) << platform::u8(written);
        EXPECT_EQ(created->seenOld, true) << "a created child is written as a create";
        EXPECT_EQ(downloaded->seenOld, false) << "a changed downloaded child is not";
        EXPECT_EQ(unnamed->seenOld, false) << "an element that names no class is not";
        EXPECT_EQ(nested->seenOld, parentFlag) << "a nested object takes its parent's flag";
    }

    // The create test on objects.
    const auto db = db_->delegate();
    // Null and an object that is no entity both give false instead of raising.
    EXPECT_FALSE(ZYRAbstractEntityRBS::checkIsCreateOperation(nullptr, db));
    EXPECT_FALSE(ZYRAbstractEntityRBS::checkIsCreateOperation(ZYRJsonObject::getInstance(), db));
    EXPECT_TRUE(ZYRAbstractEntityRBS::checkIsCreateOperation(findLine(50), db));
    EXPECT_FALSE(ZYRAbstractEntityRBS::checkIsCreateOperation(changed, db));
    // Removes only the download row and leaves the pending one. The line is then looked up again,
    // so the answer rests on the rows as they are now.
    exec(u"delete from test_1_0_orderline where \"id\" = 51 and \"pending\" = 0");
    EXPECT_TRUE(ZYRAbstractEntityRBS::checkIsCreateOperation(findLine(51), db))
        << "a changed object whose download row is gone is a create";
    expectAllGivenBack();
}

}  // namespace record_writer_test
}  // namespace objectlayer
