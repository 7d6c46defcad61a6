/*
 * Drives the text tokenizers directly, without the parser, on 8-bit and 16-bit input. A run
 * initialises a tokenizer on a stream, sets its limits and pulls tokens until kTokenNone or a
 * nonzero code. Tokens are flattened to kind:value strings so that one comparison covers kind and
 * decoded text. Most inputs are repeated with several read sizes, because a token must come out
 * the same wherever a read cuts it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messaging/pim/xml/Tokenizer.h"
#include "XmlTestSupport.h"

namespace {

// Every token of a text document as "kind:value" (start tags with their attributes), read in pieces.
std::vector<std::string> tokens(const std::string& text, size_t piece = 7, ETINT32 limit = kNoTextLimit) {
    PieceStream input(text, piece);
    CASCIITokenizer t;
    EXPECT_EQ(t.Init(ECArray<ETUINT8>(), &input), 0);
    (void)t.SetMaxTextSize(limit);
    std::vector<std::string> out;
    // The stream is drained and the attributes are fetched before the next GetToken, since both
    // belong to the token just returned.
    for (;;) {
        ETINT32 kind = -1;
        ECString value;
        TokenExtra extra;
        EXPECT_EQ(t.GetToken(kind, value, extra), 0);
        if (kind == kTokenNone)
            return out;
        std::string line = std::to_string(kind) + ":" + (extra.stream ? readAll(*extra.stream) : value.str());
        if (kind == kTokenStartTag) {
            ECMap<ECString, ECString> attributes;
            EXPECT_EQ(t.GetAttributes(attributes), 0);
            for (const ECString* k = attributes.GetFirstKey(); k != nullptr; k = attributes.GetNextKey())
                line += " " + k->str() + "=" + attributes.Get(*k)->str();
        }
        out.push_back(line);
    }
}

using Tokens = std::vector<std::string>;

// The kinds in these rows are 1 text, 2 start tag, 3 end tag, 4 comment, 5 CDATA, 6 document type
// and 7 processing instruction. An empty-element tag gives a start and an end token, like a
// written-out pair. In the reference row &amp;lt; ends as &lt; because decoded output is not
// scanned again.
TEST(XmlTokenizer, TokenTable) {
    struct Case {
        const char* what;
        std::string text;
        Tokens expected;
    } cases[] = {
        {"empty-element tag", "<a/>", {"2:a", "3:a"}},
        {"empty-element tag with a blank", "<a />", {"2:a", "3:a"}},
        {"quoted attributes", "<a b='x' c=\"y z\">", {"2:a b=x c=y z"}},
        {"unquoted attributes", "<a b=1 c=2>", {"2:a b=1 c=2"}},
        {"no blank between quoted values loses a name's first character", "<a b='x'cd='y'>",
         {"2:a b=x d=y"}},
        {"attribute value references decoded", "<a v='&lt;&amp;'>", {"2:a v=<&"}},
        {"references decode once, numeric forms of both cases, others stay",
         "<a>&amp;lt;&#x3C;&#x3c;&#60&LT;&#62;</a>", {"2:a", "1:&lt;<<&#60&LT;>", "3:a"}},
        {"CDATA is not decoded", "<![CDATA[<&amp;]]>", {"5:<&amp;"}},
        {"document type with an internal subset", "<!DOCTYPE r [<!ELEMENT r ANY>]><r/>",
         {"6:<!DOCTYPE r [<!ELEMENT r ANY>]>", "2:r", "3:r"}},
        {"comment and processing instruction", "<!-- c --><?pi x?>", {"4:<!-- c -->", "7:<?pi x?>"}},
        {"end tag keeps a trailing blank", "</a >", {"3:a "}},
        {"a final line break is fewer than three characters", "<a>\r\n", {"2:a"}},
        {"a < without > swallows the rest", "<a>text<b never closed", {"2:a", "1:text"}},
        {"text split across reads is one token", "<a>" + std::string(100, 'q') + "</a>",
         {"2:a", "1:" + std::string(100, 'q'), "3:a"}},
    };
    // One-byte reads cut inside tags and references, while 2046 is larger than these inputs.
    for (const auto& c : cases)
        for (size_t piece : {1, 3, 2046})
            EXPECT_EQ(tokens(c.text, piece), c.expected) << c.what << " (pieces of " << piece << ")";
}

TEST(XmlTokenizer, LongTextBecomesAStreamWithReferencesWhole) {
    // References fall on every possible cut between reads; the stream must hold them decoded exactly once.
    std::string raw;
    std::string decoded;
    // Fourteen raw characters decode to five, so 5600 characters meet a text limit of 16. The read
    // sizes 5 and 11 share no factor with 14, which moves the cut through every offset of the
    // pattern.
    for (int i = 0; i < 400; ++i) {
        raw += "ab&amp;c&#x3C;";
        decoded += "ab&c<";
    }
    for (size_t piece : {1, 5, 6, 7, 11, 2046}) {
        Tokens got = tokens("<a>" + raw + "</a>", piece, 16);
        EXPECT_EQ(got, (Tokens{"2:a", "8:" + decoded, "3:a"})) << piece;
    }
    // Short text stays a value.
    EXPECT_EQ(tokens("<a>ab</a>", 2046, 16), (Tokens{"2:a", "1:ab", "3:a"}));
}

TEST(XmlTokenizer, SixteenBitText) {
    std::string wide;
    // 20AC is one unit and becomes three UTF-8 bytes. 1F600 is a surrogate pair that must be
    // joined into one four-byte sequence, even when a read ends inside it.
    const char16_t units[] = u"<a x='\u00e9'>\u20ac\U0001F600</a>";
    // Going through u16string drops the terminating zero unit of the array.
    for (char16_t u : std::u16string(units)) {
        wide += static_cast<char>(u & 0xFF);
        wide += static_cast<char>(u >> 8);
    }
    for (size_t piece : {1, 3, 2046}) {
        PieceStream input(wide, piece);
        CUnicodeTokenizer t;
        ASSERT_EQ(t.Init(ECArray<ETUINT8>(), &input), 0);
        (void)t.SetMaxTextSize(kNoTextLimit);
        Tokens got;
        ETINT32 kind = -1;
        do {
            ECString value;
            TokenExtra extra;
            ASSERT_EQ(t.GetToken(kind, value, extra), 0);
            if (kind != kTokenNone)
                got.push_back(std::to_string(kind) + ":" + value.str());
        } while (kind != kTokenNone);
        EXPECT_EQ(got, (Tokens{"2:a", "1:\xe2\x82\xac\xf0\x9f\x98\x80", "3:a"})) << piece;
    }
}

}  // namespace

namespace {

TEST(XmlTokenizer, ATokenBeyondTheInputLimitEndsWithACode) {
    // Without a text limit a token has to be held whole, so 500 characters run into the input
    // limit of 256 and GetToken returns -1.
    for (const std::string& doc : {"<a>" + std::string(500, 'x') + "</a>",  // long text without a stream
                                   "<a b='" + std::string(500, 'y') + "'>",  // long markup
                                   "<!-- " + std::string(500, 'z')}) {       // a comment that never ends
        PieceStream input(doc, 16);
        CASCIITokenizer t;
        ASSERT_EQ(t.Init(ECArray<ETUINT8>(), &input), 0);
        (void)t.SetMaxTextSize(kNoTextLimit);
        t.SetInputLimit(256);
        ETINT32 rc = 0;
        // Anything but kTokenNone will do here; it lets the loop start.
        ETINT32 kind = kTokenStartTag;
        while (rc == 0 && kind != kTokenNone) {
            ECString value;
            TokenExtra extra;
            rc = t.GetToken(kind, value, extra);
        }
        EXPECT_EQ(rc, -1) << doc.substr(0, 10);
    }
    // Streamed text is not held, so it passes any limit.
    PieceStream input("<a>" + std::string(5000, 'x') + "</a>", 16);
    CASCIITokenizer t;
    ASSERT_EQ(t.Init(ECArray<ETUINT8>(), &input), 0);
    (void)t.SetMaxTextSize(64);
    // Text above 64 characters is handed out as a stream, so 5000 characters pass under the same
    // limit of 256 that stopped 500 above.
    t.SetInputLimit(256);
    ETINT32 kind = kTokenNone;
    ECString value;
    TokenExtra start, text;
    ASSERT_EQ(t.GetToken(kind, value, start), 0);
    ASSERT_EQ(t.GetToken(kind, value, text), 0);
    ASSERT_EQ(kind, kTokenStream);
    EXPECT_EQ(readAll(*text.stream), std::string(5000, 'x'));
}

}  // namespace
