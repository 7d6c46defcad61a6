/*
 * Checks the path from raw bytes to handler calls, first for the parser alone and then for the
 * object layer on top of it. The parser tests send strings through piecewise streams into a
 * recording handler and compare the event list, the encoding and the return code. The object tests
 * call Parse on an object and let a parent pass the running parser to its child and get it back.
 * Unusable input gives -1, and a nonzero handler result is returned as it is.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "messaging/common/Assert.h"
#include "messaging/pim/xml/SAXXMLParser.h"
#include "messaging/pim/xml/XMLObjBase.h"
#include "XmlTestSupport.h"

namespace {

using Events = std::vector<std::string>;

// The encoding is read even after a failed parse, because the table below expects a value for
// refused input too.
ETUINT32 encodingOf(const std::string& bytes, ETINT32* rc = nullptr) {
    PieceStream stream(bytes, 2048);
    RecordingHandler handler;
    ECSAXXMLParser parser;
    (void)parser.SetDocumentHandler(&handler);
    ETINT32 result = parser.Parse(&stream, SystemWbxmlTagTable(), 0);
    if (rc != nullptr)
        *rc = result;
    return parser.GetEncoding();
}

// Low byte first, so 'a' becomes 61 00 and the optional mark FF FE is the little-endian one.
std::string utf16(const std::u16string& text, bool mark) {
    std::string out = mark ? std::string("\xff\xfe") : std::string();
    for (char16_t u : text) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

TEST(XmlParser, EventsOfATextDocument) {
    ETINT32 rc = -1;
    // The declaration yields no event, but the line break after it does. The two characters after
    // </r> are not reported.
    Events got = parseEvents("<?xml version=\"1.0\"?>\r\n<r a='1'>\r\n  <x>t&amp;u</x>\r\n  <y/>\r\n</r>\r\n", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(got, (Events{"begin", "space:\r\n", "<r a=1", "space:\r\n  ", "<x", "text:t&u", "/x",
                           "space:\r\n  ", "<y", "/y", "space:\r\n", "/r", "end"}));
}

// A blank or an EF where '<' would stand sends the document to the WBXML side; it fails there with
// -1, yet the encoding still names the form that was chosen.
TEST(XmlParser, FormAndEncodingFromTheFirstBytes) {
    struct Case {
        const char* what;
        std::string bytes;
        ETINT32 rc;
        ETUINT32 encoding;
    } cases[] = {
        {"utf-8 in double quotes", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", 0, 65001},
        {"capitals, single quotes", "<?XML VERSION='1.0' ENCODING='ISO-8859-1'?><a/>", 0, 28591},
        {"no encoding: code page 0", "<?xml version=\"1.0\"?><a/>", 0, 0},
        {"no declaration", "<a></a>", 0, 0},
        {"16-bit with a mark", utf16(u"<a></a>", true), 0, kEncodingUtf16Mark},
        {"16-bit without a mark", utf16(u"<a></a>", false), 0, 0},
        {"16-bit declaration", utf16(u"<?xml version='1.0' encoding='utf-16'?><a/>", true), 0,
         kEncodingUtf16Mark | kOutputUtf16},
        {"one byte", "<", -1, 0},
        {"leading blank is taken for WBXML", " <a/>", -1, kEncodingWbxml},
        {"byte-order mark of UTF-8 is taken for WBXML", "\xef\xbb\xbf<a/>", -1, kEncodingWbxml},
    };
    for (const auto& c : cases) {
        ETINT32 rc = 99;
        EXPECT_EQ(encodingOf(c.bytes, &rc), c.encoding) << c.what;
        EXPECT_EQ(rc, c.rc) << c.what;
    }
    // Sixteen-bit text reaches the handler as UTF-8: the unit 00E9 comes out as C3 A9.
    EXPECT_EQ(parseEvents(utf16(u"<a>\u00e9</a>", true)), (Events{"begin", "<a", "text:\xc3\xa9", "/a", "end"}));
}

TEST(XmlParser, FailuresAndHandlerResults) {
    ETINT32 rc = 0;
    EXPECT_EQ(parseEvents("<", &rc), Events{});
    EXPECT_EQ(rc, -1);
    // The null third argument is the tag table; without one a WBXML document is refused before
    // begin is reported.
    EXPECT_EQ(parseEvents(bytesOf({0x02, 0x00, 0x00, 0x6a, 0x00, 0x45, 0x01}), &rc, nullptr), Events{});
    EXPECT_EQ(rc, -1);

    PieceStream stream("<a><stop/><b/></a>");
    RecordingHandler handler;
    // A nonzero handler result ends the parse at once and becomes its result: 5 comes back, and
    // neither </stop> nor <b/> is reported.
    handler.stopAt = "stop";
    handler.stopResult = 5;
    ECSAXXMLParser parser;
    (void)parser.SetDocumentHandler(&handler);
    EXPECT_EQ(parser.Parse(&stream, nullptr, 0), 5);
    EXPECT_EQ(handler.events, (Events{"begin", "<a", "<stop"}));  // no EndDocument

    ECSAXXMLParser fileParser;
    EXPECT_EQ(fileParser.Parse("/nonexistent/dir/doc.xml", nullptr), ERR_NotFound);
}

TEST(XmlParser, NestingIsBounded) {
    // The limit itself is accepted and one level more is refused, so the two calls pin the exact
    // boundary.
    auto nested = [](size_t depth) {
        std::string doc;
        for (size_t i = 0; i < depth; ++i)
            doc += "<a>";
        for (size_t i = 0; i < depth; ++i)
            doc += "</a>";
        return doc;
    };
    ETINT32 rc = 1;
    (void)parseEvents(nested(kMaxXmlNestingDepth), &rc, nullptr, kNoTextLimit, 2048);
    EXPECT_EQ(rc, 0);
    (void)parseEvents(nested(kMaxXmlNestingDepth + 1), &rc, nullptr, kNoTextLimit, 2048);
    EXPECT_EQ(rc, -1);
}

TEST(XmlParser, ParsesAFile) {
    const char* base = std::getenv("KOLVAET_TEST_TMP");
    std::filesystem::path dir = base && *base ? base : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(dir);
    std::filesystem::path path = dir / ("xml-parser-" + std::to_string(::getpid()) + ".xml");
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // Parse opens it.
    std::ofstream(path, std::ios::binary) << "<a>x</a>";
    RecordingHandler handler;
    ECSAXXMLParser parser;
    (void)parser.SetDocumentHandler(&handler);
    EXPECT_EQ(parser.Parse(path.c_str(), nullptr), 0);
    EXPECT_EQ(handler.events, (Events{"begin", "<a", "text:x", "/a", "end"}));
    std::filesystem::remove(path);
}

// An object with a child object that takes over the events of its "kid" element.
class Child : public ECXMLObjBase {
  public:
    ETINT32 StartElement(const TCHAR* name, ECMap<ECString, ECString>&) override {
        seen += std::string("<") + name;
        return 0;
    }
    ETINT32 Characters(ECString& text) override {
        seen += text.str();
        return 0;
    }
    // Hands the parser back on the end tag of "inner", so the </kid> that follows goes to the
    // parent again.
    ETINT32 EndElement(const TCHAR* name) override {
        seen += std::string("/") + name;
        if (std::string(name) == "inner")
            ReturnToParent();
        return 0;
    }
    ETINT32 Generate(ECXMLGenerator*) override { return 0; }
    std::string seen;
};

class Parent : public ECXMLObjBase {
  public:
    using ECXMLObjBase::Generate;
    ETINT32 StartElement(const TCHAR* name, ECMap<ECString, ECString>&) override {
        seen += std::string("<") + name;
        // The switch counts from the next event on: <kid> is recorded here, <inner> already in the
        // child. SetParser gives the child the parser and the parent that ReturnToParent needs.
        if (std::string(name) == "kid") {
            (void)child.SetParser(m_pParser, this);
            (void)m_pParser->SetDocumentHandler(&child);
        }
        return std::string(name) == "fail" ? -9 : 0;
    }
    ETINT32 EndElement(const TCHAR* name) override {
        seen += std::string("/") + name;
        return 0;
    }
    // Writes the content alone; the base overloads add the declaration around it. The using line
    // keeps those overloads visible, since this override would otherwise hide them from
    // p.Generate(out).
    ETINT32 Generate(ECXMLGenerator* g) override {
        g->StartTag("r");
        g->AddAttribute("k", "v&w");
        g->Characters("t");
        return g->EndTag(nullptr);
    }
    Child child;
    std::string seen;
};

TEST(XmlObjBase, ParentHandsTheParserToAChildAndBack) {
    Parent p;
    // Set on the parent alone; the 42 found in the child below arrives with the handover.
    p.m_nContext = 42;
    EXPECT_EQ(p.Parse("<r><kid><inner>x</inner></kid><after/></r>"), 0);
    EXPECT_EQ(p.seen, "<r<kid/kid<after/after/r");
    EXPECT_EQ(p.child.seen, "<innerx/inner");
    EXPECT_EQ(p.child.m_nContext, 42);

    Child alone;  // parsed on its own: ReturnToParent without a parent changes nothing
    EXPECT_EQ(alone.Parse("<inner>y</inner>"), 0);
    EXPECT_EQ(alone.seen, "<innery/inner");
}

TEST(XmlObjBase, ParseAndGenerateResults) {
    Parent p;
    EXPECT_EQ(p.Parse(""), -1);
    EXPECT_EQ(p.Parse("<"), -1);
    EXPECT_EQ(p.Parse("<r><fail/></r>"), -9);

    // The preset text proves that Generate replaces the string instead of appending to it.
    ECString out("old content");
    ASSERT_EQ(p.Generate(out), 0);
    EXPECT_EQ(out.str(), "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<r k=\"v&amp;w\">t</r>\r\n");

    // The second argument of Generate selects WBXML, which is parsed back so that events are
    // compared instead of bytes.
    ECMemoryFile wb;
    ASSERT_EQ(p.Generate(&wb, true), 0);
    Events got = parseEvents(std::string(reinterpret_cast<const char*>(wb.Data().GetRawBufferPtr()),
                                         static_cast<size_t>(wb.Data().GetLength())));
    // "r" and "k" are in no page of the system table: the writer drops the unknown element.
    EXPECT_EQ(got, (Events{"begin", "text:t", "end"}));
}

}  // namespace
