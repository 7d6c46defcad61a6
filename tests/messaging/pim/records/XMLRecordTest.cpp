/*
 * Checks that a record keeps its fields, recurrence and attachments through XML, WBXML and
 * copying, and that malformed input gives the expected codes. Most comparisons go through dump,
 * which turns a record into text, so two records count as equal when their dumps match. The fill
 * helper builds the rich record shared by the round-trip, inline and copy tests. Version 1 writes
 * one Field element per value, version 2 a single packed list, and both must read back alike. The
 * fixture fixes the zone one hour ahead of GMT, on which the expected dates and weekdays depend.
 */
#include "messaging/pim/records/XMLRecord.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RecordsTestSupport.h"
#include "messaging/common/TestHome.h"
#include "platform/decimal/DoubleText.h"
#include "support/SpanishLocale.h"

namespace {

// The current zone is process-wide state. It is set after the base fixture is ready and reset
// before the base is torn down, so that it does not leak into other tests.
class XMLRecordTest : public TestHome {
  protected:
    void SetUp() override {
        TestHome::SetUp();
        platform::TimeZone::setCurrent(*platform::TimeZone::named("Etc/GMT-1"));
    }
    void TearDown() override {
        platform::TimeZone::resetCurrentToHost();
        TestHome::TearDown();
    }

    std::string writeFile(const std::string& name, const std::string& bytes) {
        std::filesystem::path path = home_ / name;
        // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
        // before the path is returned. Binary mode keeps line ends as they are.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
};

// A file that cannot be opened yields an empty string, the same as an empty file; tests that must
// tell them apart use exists.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

std::string wrapXml(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + body;
}

// The text is a local that is destroyed on return, so whatever the record keeps must not point
// into it. ValuesOutliveTheTextTheyWereReadFrom relies on this.
ETINT32 parseText(EXMLRecord& record, const std::string& xml) {
    ECString text(xml);
    return record.FromXML(text);
}

std::string toXml(EXMLRecord& record) {
    ECString out;
    EXPECT_EQ(0, record.ToXML(out));
    return out.str();
}

// Fields as "id:type:value" lines, the recurrence and the attachments: what must survive a round trip.
std::string dump(EXMLRecord& record) {
    std::string out;
    EDSField* field = nullptr;
    for (ETINT32 rc = record.GetFirstField(&field); rc == 0; rc = record.GetNextField(&field)) {
        char head[32];
        // Eight hex digits, two colons and a small type number fit well within 32 characters.
        std::snprintf(head, sizeof head, "%08X:%d:", field->id, static_cast<int>(field->data.GetType()));
        out += head;
        switch (field->data.GetType()) {
        case eFTINT32: out += std::to_string(static_cast<int>(field->data)); break;
        case eFTDOUBLE: out += platform::formatDoubleC(static_cast<double>(field->data), 'f'); break;
        case eFTEBOOLEAN: out += static_cast<bool>(field->data) ? "true" : "false"; break;
        case eFTECString: out += static_cast<const char*>(field->data); break;
        case eFTECDateTime: {
            ECString iso;
            // Dates are printed in their GMT form, with a final Z, so that a value compares equal
            // whichever form it was read from.
            static_cast<ECDateTime>(field->data).GetISO(iso, true);
            out += iso.str();
            break;
        }
        case eFTECTimeSpan: out += std::to_string(static_cast<ECTimeSpan>(field->data).GetTotalSeconds()); break;
        // A null value leaves just id and type, as in "53000006:0:", while an empty string shows
        // type 9, so the two cannot be confused.
        default: break;
        }
        out += "\n";
    }
    ECString rule;
    record.m_RepeatingField.GetRRule(rule);
    ECDateTime start;
    record.m_RepeatingField.GetStart(start);
    ECString startText;
    start.GetISO(startText, true);
    out += "rule:" + rule.str() + " start:" + startText.str() + " rdate:" + record.m_RepeatingField.GetRDates().str() +
           " exdate:" + record.m_RepeatingField.GetDeletedDates().str() + "\n";
    ECDateTime date;
    EDSRecord* modified = nullptr;
    for (ETINT32 rc = record.m_RepeatingField.GetFirstModException(date, modified); rc == 0;
         rc = record.m_RepeatingField.GetNextModException(date, modified)) {
        ECString iso;
        date.GetISO(iso, true);
        // Only the date and the number of fields of a modified occurrence are compared, not its
        // field values.
        out += "modex:" + iso.str() + ":" + std::to_string(modified->GetFieldCount()) + "\n";
    }
    for (ETINT32 i = 0; i < record.m_Attachments.GetLength(); ++i) {
        ECAttachment* a = record.m_Attachments.GetAt(i);
        // The file's bytes are printed instead of its path, because a record read back or copied
        // has its attachments in new files. An example is "attach:one.txt:3:abc".
        out += "attach:" + a->csName.str() + ":" + std::to_string(a->lSize) + ":" + fileBytes(a->csFileName.str()) + "\n";
    }
    return out;
}

// A record with a field of every type that has a text form, a recurrence with a modified occurrence, and two
// attachments.
void fill(EXMLRecord& record, const std::string& file1, const std::string& file2) {
    // An ASSERT here returns from fill alone, and the calling test goes on with a partly filled
    // record. The first hex digit of an id goes with the value's type: 1 integer, 2 double, 3
    // boolean, 4 string, 5 date, 6 time span.
    ASSERT_EQ(0, record.SetFieldValue(0x13000008, ECField(-5)));
    EDSField number;
    number.data = 2.5;
    ASSERT_EQ(0, record.SetField(0x23000001, number));
    EDSField flag;
    flag.data = true;
    ASSERT_EQ(0, record.SetField(0x33000001, flag));
    // The value mixes what a writer can spoil: markup characters that need escaping, both kinds of
    // quote, a two-byte letter and a four-byte character.
    ASSERT_EQ(0, record.SetFieldValue(0x43000001, ECField("A\xC3\xB1 <&> \"'\xF0\x9F\x98\x80")));
    ASSERT_EQ(0, record.SetFieldValue(0x43000002, ECField("")));
    ECDateTime when;
    // 00:30 local falls on the previous day in GMT, so an error in the zone conversion would
    // change the date as well as the hour.
    ASSERT_EQ(0, when.Set(2009, 3, 1, 0, 30, 0));
    ASSERT_EQ(0, record.SetFieldValue(0x53000001, ECField(when)));
    ASSERT_EQ(0, record.SetFieldValue(0x63000001, ECField(ECTimeSpan(0, 1, 30, 0))));
    EDSField empty;
    // A field without a value must stay distinct from the empty string stored above.
    ASSERT_EQ(0, record.SetField(0x53000006, empty));

    // The recurrence as it arrives: rule in GMT terms (Saturday in GMT is Sunday locally), extra and deleted
    // dates, and one modified occurrence.
    ASSERT_EQ(0, record.m_RepeatingField.Parse(
                     "<Repeat><RStart>20090228T233000Z</RStart><RRule>FREQ=WEEKLY;BYDAY=SA</RRule>"
                     "<RDate>20090310</RDate><RDelEx>20090315T003000Z</RDelEx>"
                     "<RModEx><XMLRec Version=\"2\"><Fields>410000015~moved5700000215~20090308T003000</Fields>"
                     "</XMLRec></RModEx></Repeat>"));
    ASSERT_EQ(1, record.m_RepeatingField.GetModExceptionCount());
    auto a1 = std::make_unique<ECAttachment>();
    a1->csName = "one.txt";
    a1->csFileName = file1.c_str();
    a1->lSize = 3;
    // The move hands ownership to the list; a1 is empty afterwards and must not be used.
    ASSERT_EQ(0, record.m_Attachments.Add(std::move(a1)));
    auto a2 = std::make_unique<ECAttachment>();
    a2->csName = "two.bin";
    a2->csFileName = file2.c_str();
    // The size is a fixed number that is not taken from the file. The copy test passes 304 bytes
    // and still expects every one of them in the copied file.
    a2->lSize = 300;
    ASSERT_EQ(0, record.m_Attachments.Add(std::move(a2)));
}

TEST_F(XMLRecordTest, CompactFieldListReadsAndWritesBack) {
    EXMLRecord record;
    // The length of field 43000001 is 2 although its text takes three bytes. Field 53000006 has
    // "~" with no length before it, which stands for a null value.
    ASSERT_EQ(0, parseText(record, wrapXml("<XMLRec Version=\"2\"><Fields>130000081~5430000012~A\xC3\xB1"
                                           "53000006~</Fields></XMLRec>")));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(0u, dump(record).rfind("13000008:3:5\n43000001:9:A\xC3\xB1\n53000006:0:\nrule: ", 0)) << dump(record);
    std::string xml = toXml(record);
    // The literal is split because a hex escape takes in every hex digit after it; unsplit, the
    // 53000006 would become part of \xB1.
    EXPECT_NE(std::string::npos, xml.find("<Fields>130000081~5430000012~A\xC3\xB1" "53000006~</Fields>")) << xml;

    // Four-byte characters count two units, three-byte ones one; an empty string has length 0.
    EXMLRecord units;
    // The four-byte character counts 2 and the euro sign 1, so the length written is 3 for seven
    // bytes of UTF-8.
    ASSERT_EQ(0, units.SetFieldValue(0x43000001, ECField("\xF0\x9F\x98\x80\xE2\x82\xAC")));
    ASSERT_EQ(0, units.SetFieldValue(0x43000002, ECField("")));
    xml = toXml(units);
    EXPECT_NE(std::string::npos, xml.find("<Fields>430000013~\xF0\x9F\x98\x80\xE2\x82\xAC" "430000020~</Fields>"))
        << xml;
    EXMLRecord back;
    ECString text(xml);
    ASSERT_EQ(0, back.FromXML(text));
    EXPECT_EQ(dump(units), dump(back));
}

// Under the C library's locale of a rep's desktop a double's text is still "12.5", written and read.
TEST_F(XMLRecordTest, DoublesReadAndWrittenWithAPointUnderTheSpanishLocale) {
    // With a decimal comma in force, C functions such as strtod would stop at the point and read
    // "12.5" as 12, and printf would write "2,500000".
    testsupport::SpanishLocale spanish;
    KOLVAET_REQUIRE_SPANISH_LOCALE(spanish);
    const struct {
        std::string text;
        double value;
    } reads[] = {{"12.5", 12.5}, {"-0.001", -0.001}, {"1e3", 1000.0}};
    for (const auto& c : reads) {
        EXMLRecord record;
        // The length can be taken from size because these texts are ASCII: "12.5" gives
        // "230000014~12.5".
        ASSERT_EQ(0, parseText(record, wrapXml("<XMLRec Version=\"2\"><Fields>23000001" + std::to_string(c.text.size()) +
                                               "~" + c.text + "</Fields></XMLRec>")));
        EDSField* field = nullptr;
        ASSERT_EQ(0, record.GetFirstField(&field));
        EXPECT_EQ(static_cast<double>(field->data), c.value) << c.text;
    }
    EXMLRecord record;
    EDSField number;
    number.data = 2.5;
    ASSERT_EQ(0, record.SetField(0x23000001, number));
    const std::string xml = toXml(record);
    // Six decimals are written, so 2.5 becomes the 8 characters "2.500000" and the length is 8.
    EXPECT_NE(std::string::npos, xml.find("<Fields>230000018~2.500000</Fields>")) << xml;
}

TEST_F(XMLRecordTest, BrokenFieldListsAndDocuments) {
    AssertRecorder asserts;
    struct Case {
        const char* body;
        ETINT32 result;
    };
    // Damage inside a packed list gives -1004, a missing or unknown version -9, a Field without an
    // ID -4 and an id whose type has no text form -2. The last case shows that a record nested in
    // RecData is accepted.
    const std::vector<Case> cases = {
        {"<XMLRec Version=\"2\"><Fields>130000081</Fields></XMLRec>", -1004},   // length without "~"
        {"<XMLRec Version=\"2\"><Fields>1300000</Fields></XMLRec>", -1004},     // id cut short
        {"<XMLRec Version=\"2\"><Fields>130000089~5</Fields></XMLRec>", -1004},  // length beyond the end
        {"<XMLRec Version=\"2\"><Fields>13000008-1~5</Fields></XMLRec>", -1004}, // negative length
        {"<XMLRec Version=\"2\"><Fields>1300000899999999999999999999~5</Fields></XMLRec>", -1004},
        {"<XMLRec Version=\"3\"></XMLRec>", -9},
        {"<XMLRec></XMLRec>", -9},
        {"<XMLRec Version=\"2\"><Field>1</Field></XMLRec>", -4},
        {"<XMLRec Version=\"2\"><Field ID=\"73000001\">x</Field></XMLRec>", -2},
        {"<RecData><XMLRec Version=\"1\"><Field ID=\"13000001\">4</Field></XMLRec></RecData>", 0},
    };
    for (const Case& c : cases) {
        // A new record for each case, because a failed parse keeps the fields it had already read.
        EXMLRecord record;
        EXPECT_EQ(c.result, parseText(record, wrapXml(c.body))) << c.body;
    }
}

TEST_F(XMLRecordTest, VersionOneFieldsNullsAndEmptyValues) {
    EXMLRecord record;
    // Element names match in any case here, and so does the value of Null: "y" is read and "Y" is
    // written.
    ASSERT_EQ(0, parseText(record, wrapXml("<xmlrec Version=\"1\">"
                                           "<Field ID=\"43000001\" Null=\"y\"/>"
                                           "<Field ID=\"43000002\"></Field>"
                                           "<Field ID=\"13000003\">   </Field>"
                                           "<Field ID=\"13000004\">99999999999</Field>"
                                           "<Field ID=\"63000005\">90</Field>"
                                           "<FIELD ID=\"43000006\">a&amp;b</FIELD>"
                                           "</xmlrec>")));
    EDSField field;
    ASSERT_EQ(0, record.GetField(0x43000001, field));
    // Null="y" leaves no value at all, whereas the empty element below gives an empty string.
    EXPECT_EQ(eFTNONE, field.data.GetType());
    ASSERT_EQ(0, record.GetField(0x43000002, field));
    EXPECT_EQ(eFTECString, field.data.GetType());
    EXPECT_STREQ("", static_cast<const char*>(field.data));
    ASSERT_EQ(0, record.GetField(0x13000003, field));
    // Blank text in an integer field counts as 0 and does not fail the parse.
    EXPECT_EQ(0, static_cast<int>(field.data));
    ASSERT_EQ(0, record.GetField(0x13000004, field));
    EXPECT_EQ(INT32_MAX, static_cast<int>(field.data));  // saturated, never overflowing
    ASSERT_EQ(0, record.GetField(0x63000005, field));
    // The text of a time span is a plain number of seconds.
    EXPECT_EQ(90, static_cast<ECTimeSpan>(field.data).GetTotalSeconds());
    ASSERT_EQ(0, record.GetField(0x43000006, field));
    EXPECT_STREQ("a&b", static_cast<const char*>(field.data));

    // A new record writes the version 2 list, so the Field elements have to be asked for.
    record.SetXMLRecordVersion("1");
    std::string xml = toXml(record);
    EXPECT_NE(std::string::npos, xml.find("<Field ID=\"43000001\" Null=\"Y\"")) << xml;
    EXPECT_NE(std::string::npos, xml.find("a&amp;b")) << xml;
    EXMLRecord back;
    ECString text(xml);
    ASSERT_EQ(0, back.FromXML(text));
    EXPECT_EQ(dump(record), dump(back));
}

TEST_F(XMLRecordTest, ParsingReplacesTheContent) {
    EXMLRecord record;
    // The document names the second and fourth of five fields, so fields must be dropped at both
    // ends and in the middle.
    for (ETUINT32 id : {0x43000001u, 0x43000002u, 0x43000003u, 0x43000004u, 0x43000005u})
        ASSERT_EQ(0, record.SetFieldValue(id, ECField("old")));
    ASSERT_EQ(0, parseText(record, wrapXml("<XMLRec Version=\"2\"><Fields>430000023~new430000040~</Fields>"
                                           "</XMLRec>")));
    EXPECT_EQ(2, record.GetFieldCount());
    EDSField* field = nullptr;
    ASSERT_EQ(0, record.GetField(0x43000002, &field));
    EXPECT_EQ(0x43000002u, field->id);  // the parse mark is gone
    EXPECT_STREQ("new", static_cast<const char*>(field->data));
    ASSERT_EQ(0, record.GetField(0x43000004, &field));
    EXPECT_STREQ("", static_cast<const char*>(field->data));
}

TEST_F(XMLRecordTest, ValuesOutliveTheTextTheyWereReadFrom) {
    // Two field lists in one record, and a parse that fails half-way followed by another: every string value
    // must stay readable (under AddressSanitizer a value that pointed into released text fails here).
    EXMLRecord record;
    // Reading the second list must not disturb the string taken from the first.
    ASSERT_EQ(0, parseText(record, wrapXml("<XMLRec Version=\"2\"><Fields>430000015~first</Fields>"
                                           "<Fields>430000026~second</Fields></XMLRec>")));
    EDSField* field = nullptr;
    ASSERT_EQ(0, record.GetField(0x43000001, &field));
    EXPECT_STREQ("first", static_cast<const char*>(field->data));
    ASSERT_EQ(0, record.GetField(0x43000002, &field));
    EXPECT_STREQ("second", static_cast<const char*>(field->data));

    // Field 43000003 is complete, but the "43" after it is an id cut short. The parse therefore
    // fails with one field already stored.
    EXPECT_EQ(-1004, parseText(record, wrapXml("<XMLRec Version=\"2\"><Fields>430000035~third43</Fields>"
                                               "</XMLRec>")));
    ASSERT_EQ(0, parseText(record, wrapXml("<XMLRec Version=\"2\"><Fields>430000044~four</Fields></XMLRec>")));
    ASSERT_EQ(0, record.GetField(0x43000004, &field));
    EXPECT_STREQ("four", static_cast<const char*>(field->data));
    // The failed parse kept what it had read; the next parse swept it.
    EXPECT_EQ(-3, record.GetField(0x43000003, &field));
    EXPECT_EQ(1, record.GetFieldCount());
}

TEST_F(XMLRecordTest, TextOutsideFieldsGoesNowhere) {
    // The last field a document named is removed by its owner before the next document arrives; text ahead of
    // that document's first field, or after the record, must not reach the removed field.
    EXMLRecord record;
    ASSERT_EQ(0, parseText(record, wrapXml("<XMLRec Version=\"1\"><Field ID=\"43000001\">a</Field></XMLRec>")));
    ASSERT_EQ(0, record.RemoveField(0x43000001));
    ASSERT_EQ(0, parseText(record, wrapXml("<RecData><XMLRec Version=\"1\">stray<Field ID=\"43000002\">b</Field>"
                                           "</XMLRec>after</RecData>")));
    // One field, holding exactly "b", shows that neither "stray" nor "after" became a field or was
    // appended to a value.
    EXPECT_EQ(1, record.GetFieldCount());
    EDSField* field = nullptr;
    ASSERT_EQ(0, record.GetField(0x43000002, &field));
    EXPECT_STREQ("b", static_cast<const char*>(field->data));
}

TEST_F(XMLRecordTest, ByteArraysHaveNoTextForm) {
    AssertRecorder asserts;
    EXMLRecord record;
    EDSField bytes;
    ECArray<unsigned char> data;
    (void)data.Add(1);
    bytes.data = data;
    ASSERT_EQ(0, record.SetField(0x73000001, bytes));
    ECString out;
    EXPECT_EQ(-2, record.ToXML(out));
    EXMLRecord invalidTop;
    // An id starting with 0 is refused with the same code, even though the field has no value to
    // write.
    ASSERT_EQ(0, invalidTop.SetField(0x03000001, EDSField()));
    EXPECT_EQ(-2, invalidTop.ToXML(out));
    // The record still holds the byte array that gives -2, so -4 shows that the null generator is
    // noticed before any field is written. The cast selects the overload.
    EXPECT_EQ(-4, record.Generate(static_cast<ECXMLGenerator*>(nullptr)));
}

// A record written as XML and as WBXML reads back equal, in both versions, with its recurrence and attachments.
TEST_F(XMLRecordTest, XmlAndWbxmlRoundTrips) {
    std::string file1 = writeFile("one.txt", "abc");
    // Opaque data travel whole only in WBXML: XML text carries text.
    std::string file2 = writeFile("two.bin", std::string(300, 'b'));
    for (const char* version : {"2", "1"}) {
        EXMLRecord record;
        fill(record, file1, file2);
        record.SetXMLRecordVersion(version);
        std::string xml = toXml(record);
        EXPECT_NE(std::string::npos, xml.find("<XMLRec Version=\"")) << xml;
        // The rule is stored as Sunday in local terms and must leave as SA, the day in GMT.
        EXPECT_NE(std::string::npos, xml.find("<RRule>FREQ=WEEKLY;COUNT=0;INTERVAL=1;BYDAY=SA;WKST=SU</RRule>"))
            << xml;
        EXPECT_NE(std::string::npos, xml.find("<RStart>20090228T233000Z</RStart>")) << xml;

        EXMLRecord fromText;
        ECString text(xml);
        ASSERT_EQ(0, fromText.FromXML(text)) << version;
        // The attachment data came along: new files, same bytes.
        EXPECT_EQ(dump(record), dump(fromText)) << version;
        ASSERT_EQ(2, fromText.m_Attachments.GetLength());
        EXPECT_NE(file1, fromText.m_Attachments.GetAt(0)->csFileName.str());
        // Files made for received attachments have names beginning with XATT; a result of 0 means
        // the prefix was found at the start.
        EXPECT_EQ(0u, std::filesystem::path(fromText.m_Attachments.GetAt(0)->csFileName.str())
                          .filename()
                          .string()
                          .rfind("XATT", 0));

        ECMemoryFile wbxml;
        ASSERT_EQ(0, wbxml.Open(nullptr, "w+b"));
        // Naming the base class reaches its file overloads, which a Generate declared in
        // EXMLRecord would hide.
        ASSERT_EQ(0, record.ECXMLObjBase::Generate(&wbxml, true));
        EXMLRecord fromWbxml;
        // The test does not rewind the memory file between writing and reading, so positioning is
        // left to these two calls.
        ASSERT_EQ(0, fromWbxml.ECXMLObjBase::Parse(&wbxml)) << version;
        EXPECT_EQ(dump(record), dump(fromWbxml)) << version;
    }
}

TEST_F(XMLRecordTest, InlineAttachmentsDifferOnlyInsideAttachments) {
    std::string file1 = writeFile("one.txt", "abc");
    std::string file2 = writeFile("two.bin", std::string(300, 'x'));
    EXMLRecord record;
    fill(record, file1, file2);
    ECString plain, inlined;
    ASSERT_EQ(0, record.ToXML(plain));
    ASSERT_EQ(0, record.ToXMLInline(inlined));
    std::string a = plain.str(), b = inlined.str();
    size_t cutA = a.find("<Attachments>"), cutB = b.find("<Attachments>");
    ASSERT_NE(std::string::npos, cutA);
    // The texts must agree up to the attachments, so inlining may not alter the fields or the
    // recurrence.
    EXPECT_EQ(a.substr(0, cutA), b.substr(0, cutB));
    EXPECT_NE(std::string::npos, b.find("Base64=\"Y\"")) << b;
    EXPECT_NE(std::string::npos, b.find("YWJj")) << b;  // "abc"
    // Inline data read back decode into the same files' bytes.
    EXMLRecord back;
    // The reader has to recognise the Base64 mark itself, as FromXML is given no hint that the
    // data are inline.
    ASSERT_EQ(0, back.FromXML(inlined));
    ASSERT_EQ(2, back.m_Attachments.GetLength());
    EXPECT_EQ("abc", fileBytes(back.m_Attachments.GetAt(0)->csFileName.str()));
    EXPECT_EQ(std::string(300, 'x'), fileBytes(back.m_Attachments.GetAt(1)->csFileName.str()));
}

TEST_F(XMLRecordTest, CopyKeepsAttachmentsAndExceptions) {
    std::string file1 = writeFile("one.txt", "abc");
    // The explicit length 4 is needed because the second part begins with a zero byte, where a
    // plain C string would end. These bytes would show a copy that passed through text or stopped
    // at a zero.
    const std::string binary = std::string(300, '\x02') + std::string("\0\xFF\r\n", 4);
    std::string file2 = writeFile("two.bin", binary);
    EXMLRecord source;
    fill(source, file1, file2);
    EXMLRecord& original = source;

    EXMLRecord copy;
    // The source has no such field, so equal dumps also prove that Copy replaces the old content
    // instead of adding to it.
    ASSERT_EQ(0, copy.SetFieldValue(0x43000077, ECField("replaced")));
    ASSERT_EQ(0, copy.Copy(original));
    EXPECT_EQ(dump(original), dump(copy));
    // The dumps would also match if both records had lost the modified occurrence, so its line is
    // looked for separately.
    EXPECT_NE(std::string::npos, dump(copy).find("modex:")) << dump(copy);
    ASSERT_EQ(2, copy.m_Attachments.GetLength());
    // The path is saved now because RemoveAll takes the attachment entry away along with its file.
    std::string copiedFile = copy.m_Attachments.GetAt(1)->csFileName.str();
    EXPECT_NE(original.m_Attachments.GetAt(1)->csFileName.str(), copiedFile);
    EXPECT_EQ(binary, fileBytes(copiedFile));

    // The copy's files are its own: they go with it, and the originals stay.
    copy.RemoveAll();
    EXPECT_FALSE(std::filesystem::exists(copiedFile));
    EXPECT_TRUE(std::filesystem::exists(original.m_Attachments.GetAt(1)->csFileName.str()));
    EXPECT_TRUE(std::filesystem::exists(file1));
}

}  // namespace
