/*
 * Drives an XML generator through small documents and compares the bytes it writes, or the codes
 * it returns, with fixed expectations. A shared helper opens a document on a memory file, lets the
 * test's callback emit tags, text and attributes, closes it and hands back the bytes; the
 * table-driven tests feed their rows through that helper. Start tags are held back until text, a
 * child or an end tag follows, which is why attributes are accepted only right after a start tag.
 * The out-of-order test skips the helper and walks one generator through a sequence in which each
 * check depends on the calls before it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "messaging/common/Assert.h"
#include "messaging/pim/xml/XMLGenerator.h"
#include "messaging/pim/xml/XMLWriter.h"
#include "XmlTestSupport.h"

namespace {

// Each text document in UTF-8 starts with this line, so the layout tables hold only what follows
// it.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n";

// Runs `body` between the start and end of a text document and returns what was written.
std::string textDocument(const std::function<void(ECXMLGenerator&)>& body, ETUINT32 type = kCodePageUtf8) {
    // Declared before the generator, which gets its address, so that it is destroyed after it.
    ECMemoryFile out;
    ECXMLGenerator g;
    EXPECT_EQ(g.StartDocument(&out, nullptr, 0, type), 0);
    body(g);
    // Zero needs a body that closed its tags: ending with one still open returns
    // kGeneratorOutOfOrder.
    EXPECT_EQ(g.EndDocument(), 0);
    return contents(out);
}

// An ampersand is escaped without looking at what follows it, so "&lt;" becomes "&amp;lt;" and the
// function must run just once over a text.
TEST(XmlEscape, PredefinedEntitiesOnly) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a<b&c", "a&lt;b&amp;c"},
        {"say \"hi\" it's", "say &quot;hi&quot; it&apos;s"},
        {"&lt; stays escaped again", "&amp;lt; stays escaped again"},
        {"1 > 0", "1 &gt; 0"},
        {"ctrl\x01\t\xc3\xa9", "ctrl\x01\t\xc3\xa9"},  // control characters and UTF-8 pass through
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeXmlText(c.in), c.out) << c.in;
}

// Levels are indented by three spaces and lines end in CR LF. An end tag goes on its own line
// after a child of another name, but directly after text or in an empty element.
TEST(XmlTextWriter, LayoutTable) {
    struct Case {
        const char* what;
        std::function<void(ECXMLGenerator&)> body;
        std::string expected;
    } cases[] = {
        {"one empty element", [](ECXMLGenerator& g) { g.StartTag("a"); g.EndTag(nullptr); },
         "<a></a>\r\n"},
        {"nested, text-only child closes on its line",
         [](ECXMLGenerator& g) {
             g.StartTag("a");
             g.StartTag("b");
             g.Characters("t");
             g.EndTag(nullptr);
             g.StartTag("c");
             g.StartTag("d");
             g.EndTag(nullptr);
             g.EndTag(nullptr);
             g.EndTag(nullptr);
         },
         "<a>\r\n   <b>t</b>\r\n   <c>\r\n      <d></d>\r\n   </c>\r\n</a>\r\n"},
        {"child of the same name: outer end follows inner end",
         [](ECXMLGenerator& g) {
             g.StartTag("a");
             g.StartTag("a");
             g.EndTag(nullptr);
             g.EndTag(nullptr);
         },
         "<a>\r\n   <a></a></a>\r\n"},
        {"attributes sorted by name, values escaped, names as given",
         [](ECXMLGenerator& g) {
             g.StartTag("e");
             g.AddAttribute("z", "1\"");
             g.AddAttribute("a", "x<y");
             g.EndTag(nullptr);
         },
         "<e a=\"x&lt;y\" z=\"1&quot;\"></e>\r\n"},
        {"two deferred tags: the first is written with its attributes when the second begins",
         [](ECXMLGenerator& g) {
             g.StartTag("p");
             g.AddAttribute("k", "v");
             g.StartTag("q");
             g.EndTag(nullptr);
             g.EndTag(nullptr);
         },
         "<p k=\"v\">\r\n   <q></q>\r\n</p>\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textDocument(c.body), kDecl + c.expected) << c.what;
}

TEST(XmlTextWriter, DeclaredCharset) {
    struct Case {
        ETUINT32 type;
        const char* name;
        bool known;
    } cases[] = {
        {0x80000000u | 1252, "windows-1252", true},  // bit 31 is not part of the lookup
        {0x40000000u, "utf-16", true},
        {28598, "iso-8859-8", true},
        {10008, "gb2312", true},
        {12345, "us-ascii", false},
    };
    for (const auto& c : cases) {
        // The count runs on across rows and tests, so only its growth during this row tells
        // whether an unknown type was reported.
        uint64_t failures = assertionFailureCount();
        // With an empty body the declaration's line break is followed by the one that ends the
        // document, hence the two CR LF pairs below.
        std::string doc = textDocument([](ECXMLGenerator&) {}, c.type);
        EXPECT_EQ(doc, std::string("<?xml version=\"1.0\" encoding=\"") + c.name + "\" ?>\r\n\r\n") << c.type;
        EXPECT_EQ(assertionFailureCount() > failures, !c.known) << c.type;
        ETUINT32 iana = 0;
        EXPECT_EQ(CXMLWriterBase::GetWbxmlIdFromOutputType(c.type, iana), c.known);
    }
}

// The rows with embedded zeros give their length explicitly, since a string built from the bare
// literal would stop at the first zero.
TEST(XmlTextWriter, DataStreamsAreEscapedText) {
    struct Case {
        std::string bytes;
        std::string written;
    } cases[] = {
        {"AB", "AB"},
        {std::string("A\0<\0", 4), "A&lt;"},             // second byte zero: 16-bit text
        {std::string("A&B\0C", 5), "A&amp;B"},           // 8-bit text ends at its first zero
        {std::string(5000, 'x') + "<", std::string(5000, 'x') + "&lt;"},  // several chunks
    };
    for (const auto& c : cases) {
        std::string doc = textDocument([&](ECXMLGenerator& g) {
            // Gone when the callback returns, before EndDocument runs, so Characters has to
            // consume the stream within the call.
            ECMemoryFile data;
            (void)data.Write(c.bytes.data(), static_cast<ETINT32>(c.bytes.size()));
            g.StartTag("d");
            g.Characters(&data);
            g.EndTag(nullptr);
        });
        EXPECT_EQ(doc, kDecl + "<d>" + c.written + "</d>\r\n");
    }
}

TEST(XmlGenerator, CallsOutOfOrder) {
    ECXMLGenerator g;
    EXPECT_EQ(g.GetLength(), -1);
    EXPECT_EQ(g.EndDocument(), 0);  // nothing started
    // The cast picks the overload that takes a name instead of a stream; with a null name the
    // generator writes to memory. ASSERT is used because the later checks need an open document.
    ASSERT_EQ(g.StartDocument(static_cast<const TCHAR*>(nullptr), nullptr, 0, kCodePageUtf8), 0);
    EXPECT_EQ(g.StartDocument(static_cast<const TCHAR*>(nullptr), nullptr, 0, kCodePageUtf8),
              kGeneratorOutOfOrder);
    g.StartTag("a");
    // A refused attribute leaves the pending start tag usable: the text after it is still
    // accepted.
    EXPECT_EQ(g.AddAttribute(nullptr, "v"), kGeneratorOutOfOrder);
    EXPECT_EQ(g.Characters("x"), 0);
    EXPECT_EQ(g.AddAttribute("k", "v"), kGeneratorOutOfOrder);  // the start tag is written already
    EXPECT_GT(g.GetLength(), 0);
    EXPECT_EQ(g.EndDocument(), kGeneratorOutOfOrder);  // "a" still open; the memory stream is freed anyway
    EXPECT_EQ(g.GetLength(), -1);
    EXPECT_EQ(g.EndTag(nullptr), kGeneratorOutOfOrder);
}

// kDefaultOutputType has to give the same bytes as plain UTF-8 output here, declaration included.
TEST(XmlGenerator, WbxmlBitWithoutTableWritesText) {
    std::string doc = textDocument([](ECXMLGenerator& g) { g.StartTag("a"); g.EndTag(nullptr); }, kDefaultOutputType);
    EXPECT_EQ(doc, kDecl + "<a></a>\r\n");
}

}  // namespace
