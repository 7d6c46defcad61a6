/*
 * Checks WBXML in both directions: integer coding, the writer's bytes, the tokenizer's events and
 * limits, and full round trips with text XML. Writer tests run a generator and compare what
 * follows the fixed header; tokenizer tests put hand-made bytes behind that header. Copy tests
 * connect a parser to a generator through a handler, so an error on either side shows up in the
 * final text. Content of "Attach" is followed separately, because it arrives as a stream that
 * draws on the parser's input while the parse is running. The last test lets several writers share
 * one tag table across threads.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messaging/pim/xml/WBXMLCodec.h"
#include "messaging/pim/xml/WBXMLTokenizer.h"
#include "messaging/pim/xml/WBXMLWriter.h"
#include "messaging/pim/xml/XMLGenerator.h"
#include "XmlTestSupport.h"

namespace {

using Events = std::vector<std::string>;

const std::string kSyncMLId = "-//SYNCML//DTD SyncML 1.0//EN";
// Version, public identifier 0 with its string-table offset 0, character set 6A for UTF-8, then
// the table length: 1D is 29, the number of characters in the identifier, with no closing zero
// counted.
const std::string kHeader = bytesOf({0x02, 0x00, 0x00, 0x6A, 0x1D}) + kSyncMLId;

// The body of a WBXML document written by `body` (the bytes after the header).
template <typename Body>
std::string wbxmlBody(Body body, ETUINT32 type = kDefaultOutputType) {
    ECMemoryFile out;
    ECXMLGenerator g;
    EXPECT_EQ(g.StartDocument(&out, SystemWbxmlTagTable(), 0, type), 0);
    body(g);
    EXPECT_EQ(g.EndDocument(), 0);
    std::string all = contents(out);
    EXPECT_EQ(all.substr(0, kHeader.size()), kHeader);
    // min() keeps substr from throwing when the output is shorter than a header; the check above
    // has then already reported it.
    return all.substr(std::min(all.size(), kHeader.size()));
}

// Seven value bits per byte, highest group first, with the top bit set on all bytes but the last.
// 128 is 1 * 128 + 0, hence 81 00; 7FFFFFFF has three bits left for its first byte, hence 87.
TEST(Wbxml, MultiByteIntegers) {
    struct Case {
        uint32_t value;
        std::string bytes;
    } cases[] = {{0, bytesOf({0x00})},
                 {127, bytesOf({0x7F})},
                 {128, bytesOf({0x81, 0x00})},
                 {16384, bytesOf({0x81, 0x80, 0x00})},
                 {0x7FFFFFFF, bytesOf({0x87, 0xFF, 0xFF, 0xFF, 0x7F})}};
    for (const auto& c : cases) {
        std::string out;
        wbxml::appendMbUint32(out, c.value);
        EXPECT_EQ(out, c.bytes) << c.value;
        size_t pos = 0;
        uint32_t back = 1;
        ASSERT_EQ(wbxml::readMbUint32(reinterpret_cast<const uint8_t*>(out.data()), out.size(), pos, back),
                  wbxml::MbResult::kOk);
        EXPECT_EQ(back, c.value);
        EXPECT_EQ(pos, out.size());
    }
    // The first input runs to six bytes. The second has five and holds FFFFFFFF, which would fit
    // uint32_t and is still refused.
    std::string tooLong = bytesOf({0x81, 0x81, 0x81, 0x81, 0x81, 0x00});
    std::string tooBig = bytesOf({0x8F, 0xFF, 0xFF, 0xFF, 0x7F});
    for (const auto& bad : {tooLong, tooBig}) {
        size_t pos = 0;
        uint32_t v = 0;
        EXPECT_EQ(wbxml::readMbUint32(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), pos, v),
                  wbxml::MbResult::kInvalid);
    }
}

// A tag byte is the tag's number in its page, plus hex 40 when content follows and hex 80 when
// attributes do: SyncML is 2D when empty and would be 6D with content. The byte therefore depends
// on calls made after StartTag. Characters("") counts as content, so Data becomes 4F with an
// OPAQUE of length 0. A length of 200 is 1 * 128 + 72, written 81 48.
TEST(WbxmlWriter, EncodingTable) {
    struct Case {
        const char* what;
        std::function<void(ECXMLGenerator&)> body;
        std::string bytes;
        ETUINT32 type = kDefaultOutputType;
    } cases[] = {
        {"empty element: its token alone", [](ECXMLGenerator& g) { g.StartTag("SyncML"); g.EndTag(nullptr); },
         bytesOf({0x2D})},
        {"text: content bit, OPAQUE, END",
         [](ECXMLGenerator& g) { g.StartTag("Data"); g.Characters("ab"); g.EndTag(nullptr); },
         bytesOf({0x4F, 0xC3, 0x02, 'a', 'b', 0x01})},
        {"empty text still has content", [](ECXMLGenerator& g) { g.StartTag("Data"); g.Characters(""); g.EndTag(nullptr); },
         bytesOf({0x4F, 0xC3, 0x00, 0x01})},
        {"200 characters take a two-byte length",
         [](ECXMLGenerator& g) { g.Characters(std::string(200, 'z').c_str()); },
         bytesOf({0xC3, 0x81, 0x48}) + std::string(200, 'z')},
        {"inline strings", [](ECXMLGenerator& g) { g.Characters("ab"); }, bytesOf({0x03, 'a', 'b', 0x00}),
         kDefaultOutputType | kOutputInlineStrings},
        {"record page: one switch, attribute then child",
         [](ECXMLGenerator& g) {
             // 00 03 switches to page 3 once for the whole record. XMLRec is 06 with both flags,
             // C6; the next 06 is Version, as attribute names have their own numbering. C3 01 '2'
             // is the value and 01 ends the attributes. The Field with text is 47 up to its END,
             // the empty one is a bare 07 without END, and the last 01 closes XMLRec.
             g.StartTag("XMLRec");
             g.AddAttribute("Version", "2");
             g.StartTag("Field");
             g.Characters("ab");
             g.EndTag(nullptr);
             g.StartTag("Field");
             g.EndTag(nullptr);
             g.EndTag(nullptr);
         },
         bytesOf({0x00, 0x03, 0xC6, 0x06, 0xC3, 0x01, '2', 0x01, 0x47, 0xC3, 0x02, 'a', 'b', 0x01, 0x07, 0x01})},
        {"attributes without content end twice",
         [](ECXMLGenerator& g) { g.StartTag("XMLRec"); g.AddAttribute("ID", "7"); g.EndTag(nullptr); },
         bytesOf({0x00, 0x03, 0x86, 0x07, 0xC3, 0x01, '7', 0x01, 0x01})},
        {"unknown tag is not opened",
         [](ECXMLGenerator& g) { g.StartTag("NoSuchTag"); g.Characters("x"); g.EndTag(nullptr); },
         bytesOf({0xC3, 0x01, 'x'})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wbxmlBody(c.body, c.type), c.bytes) << c.what;
}

TEST(WbxmlWriter, StreamsWithoutALengthAreMeasured) {
    class NoLength : public PieceStream {
      public:
        using PieceStream::PieceStream;
        // OPAQUE puts the length ahead of the data, so an unknown length must be found out before
        // the data is written. 3000 is 23 * 128 + 56, giving 97 38.
        ETINT32 GetLength() override { return -1; }
    };
    NoLength data(std::string(3000, 'q'), 100);
    std::string body = wbxmlBody([&](ECXMLGenerator& g) { g.Characters(&data); });
    EXPECT_EQ(body, bytesOf({0xC3, 0x97, 0x38}) + std::string(3000, 'q'));
}

// An end event takes its name from the open element, not from the current page: after the switch
// to page 3 the outer element still ends as Unknown0905, made of page 09 and number 05. The
// reference to offset 0 yields the whole table, which holds no zero byte. Opaque data with a zero
// in it is passed on as a stream instead of text.
TEST(WbxmlTokenizer, TokenTable) {
    struct Case {
        const char* what;
        std::string body;
        Events events;
    } cases[] = {
        {"tag with content", bytesOf({0x6D, 0x01}), {"<SyncML", "/SyncML"}},
        {"tag with attributes", bytesOf({0xED, 0x05, 0xC3, 0x01, 'n', 0x01, 0x01}), {"<SyncML xmlns=n", "/SyncML"}},
        {"attribute value in parts", bytesOf({0xAD, 0x06, 0x03, 'a', 0x00, 0xC3, 0x01, 'b', 0x01, 0x01}),
         {"<SyncML ID=ab", "/SyncML"}},
        {"tag without content ends at once", bytesOf({0x2D, 0x2D}), {"<SyncML", "/SyncML", "<SyncML", "/SyncML"}},
        {"unknown tag of a page", bytesOf({0x00, 0x03, 0x51, 0x01}), {"<Unknown0311", "/Unknown0311"}},
        {"unknown page", bytesOf({0x00, 0x09, 0x45, 0x00, 0x03, 0x4E, 0x01, 0x01}),
         {"<Unknown0905", "<Attachments", "/Attachments", "/Unknown0905"}},
        {"string table reference", bytesOf({0x4F, 0x83, 0x00, 0x01}), {"<Data", "text:" + kSyncMLId, "/Data"}},
        {"opaque with a zero byte is a stream", bytesOf({0x4F, 0xC3, 0x03, 'A', 0x00, 'B', 0x01}),
         {"<Data", std::string("stream:A\0B", 10), "/Data"}},
        {"opaque text", bytesOf({0x4F, 0xC3, 0x02, 'A', 'B', 0x01}), {"<Data", "text:AB", "/Data"}},
        {"unsupported global token is skipped", bytesOf({0x4F, 0x02, 0xC3, 0x01, 'x', 0x01}),
         {"<Data", "text:x", "/Data"}},
    };
    for (const auto& c : cases)
        for (size_t piece : {1, 3, 2048}) {
            ETINT32 rc = 1;
            Events want{"begin"};
            want.insert(want.end(), c.events.begin(), c.events.end());
            want.push_back("end");
            EXPECT_EQ(parseEvents(kHeader + c.body, &rc, SystemWbxmlTagTable(), kNoTextLimit, piece), want)
                << c.what << " (pieces of " << piece << ")";
            EXPECT_EQ(rc, 0) << c.what;
        }
}

// Offset 1D equals the table length of 29, so it is the first one outside. The header that is cut
// short announces 29 bytes of table and brings 7.
TEST(WbxmlTokenizer, MalformedInputEndsWithACode) {
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"string-table offset outside the table", kHeader + bytesOf({0x4F, 0x83, 0x1D, 0x01})},
        {"END closing nothing", kHeader + bytesOf({0x01})},
        {"literal tag", kHeader + bytesOf({0x44, 0x00, 0x01})},
        {"tag token where an attribute value belongs", kHeader + bytesOf({0xED, 0x05, 0xC5, 0x01, 0x01})},
        {"global token where an attribute name belongs", kHeader + bytesOf({0xED, 0x03, 'a', 0x00, 0x01})},
        {"header cut short", bytesOf({0x02, 0x00, 0x00, 0x6A, 0x1D}) + "-//SYNC"},
        {"integer of six bytes", bytesOf({0x02, 0x81, 0x81, 0x81, 0x81, 0x81, 0x00, 0x6A, 0x00})},
    };
    for (const auto& c : cases) {
        ETINT32 rc = 0;
        (void)parseEvents(c.bytes, &rc, SystemWbxmlTagTable(), kNoTextLimit, 2048);
        EXPECT_EQ(rc, -1) << c.what;
    }
}

TEST(WbxmlTokenizer, StringTableIsBounded) {
    auto document = [](size_t tableLength) {
        // Public identifier 01 takes no table offset, so the table can be pure filler.
        std::string doc = bytesOf({0x02, 0x01, 0x6A});
        wbxml::appendMbUint32(doc, static_cast<uint32_t>(tableLength));
        return doc + std::string(tableLength, 'x') + bytesOf({0x2D});
    };
    for (auto [length, rc] : {std::pair<size_t, ETINT32>{kMaxWbxmlStringTable, 0}, {kMaxWbxmlStringTable + 1, -1}}) {
        std::string doc = document(length);
        PieceStream input(doc, 4096);
        CWBXMLTokenizer t(SystemWbxmlTagTable());
        // An oversized table is refused here already, before a token is asked for; the limit
        // itself still passes.
        EXPECT_EQ(t.Init(ECArray<ETUINT8>(), &input), rc) << length;
        if (rc == 0) {
            EXPECT_EQ(t.GetCodePage(), kCodePageUtf8);
        }
    }
}

TEST(WbxmlTokenizer, DataHeldInMemoryIsBounded) {
    // Opaque data outside "Attach", and inline strings, are held whole: beyond the limit the document ends
    // with -1. Under "Attach" the same length streams through.
    std::string big(3000, 'o');
    std::string opaque = bytesOf({0xC3, 0x97, 0x38}) + big;  // OPAQUE of 3000 bytes
    // 4F is Data on page 0 but Attach after the switch to page 3, so the first and last rows
    // differ by the page alone.
    struct Case {
        const char* what;
        std::string body;
        ETINT32 rc;
    } cases[] = {
        {"opaque text", bytesOf({0x4F}) + opaque + bytesOf({0x01}), -1},
        {"inline string", bytesOf({0x4F, 0x03}) + big + bytesOf({0x00, 0x01}), -1},
        {"attribute value", bytesOf({0xCF, 0x05}) + opaque + bytesOf({0x01, 0x01}), -1},
        {"attachment", bytesOf({0x00, 0x03, 0x4F}) + opaque + bytesOf({0x01}), 0},
    };
    for (const auto& c : cases) {
        PieceStream input(kHeader + c.body, 100);
        CWBXMLTokenizer t(SystemWbxmlTagTable());
        ASSERT_EQ(t.Init(ECArray<ETUINT8>(), &input), 0);
        t.SetInputLimit(2048);
        ETINT32 rc = 0;
        ETINT32 kind = kTokenWbxmlStart;
        while (rc == 0 && kind != kTokenNone) {
            ECString value;
            TokenExtra extra;
            rc = t.GetToken(kind, value, extra);
            // Attributes are asked for right after their start token, and both calls feed rc, so a
            // refused value ends the loop whichever of them reports it.
            if (rc == 0 && kind == kTokenWbxmlStart) {
                ECMap<ECString, ECString> attributes;
                rc = t.GetAttributes(attributes);
            }
            if (extra.stream) {
                EXPECT_EQ(readAll(*extra.stream), big);
            }
        }
        EXPECT_EQ(rc, c.rc) << c.what;
    }
}

TEST(WbxmlTokenizer, DepthIsBounded) {
    std::string body;
    // The <= writes one tag more than the limit, each opened inside the one before and none
    // closed.
    for (size_t i = 0; i <= kMaxWbxmlDepth; ++i)
        body += static_cast<char>(0x4F);
    PieceStream input(kHeader + body, 2048);
    CWBXMLTokenizer t(SystemWbxmlTagTable());
    ASSERT_EQ(t.Init(ECArray<ETUINT8>(), &input), 0);
    ETINT32 rc = 0;
    for (size_t i = 0; i <= kMaxWbxmlDepth && rc == 0; ++i) {
        ETINT32 kind = 0;
        ECString value;
        TokenExtra extra;
        rc = t.GetToken(kind, value, extra);
    }
    EXPECT_EQ(rc, -1);
}

// A document over every tag of one page written as text, copied to WBXML and back to text.
std::string pageDocument(ETUINT8 pageNumber) {
    // Needs a page with at least two tag names and one attribute name; both name lists end with a
    // null pointer.
    const WbxmlCodePage& page = SystemWbxmlTagTable()->pages[pageNumber];
    ECMemoryFile out;
    ECXMLGenerator g;
    // With no tag table and a code page as the type, the generator writes text.
    EXPECT_EQ(g.StartDocument(&out, nullptr, 0, kCodePageUtf8), 0);
    g.StartTag(page.tagNames[0]);
    size_t attributes = 0;
    while (page.attributeNames[attributes] != nullptr)
        ++attributes;
    g.AddAttribute(page.attributeNames[0], "first & <one>");
    // First and last name together reach both ends of the attribute list, and 150 characters need
    // a two-byte length in WBXML.
    g.AddAttribute(page.attributeNames[attributes - 1], std::string(150, 'v').c_str());
    for (size_t i = 0; page.tagNames[i] != nullptr; ++i) {
        if (std::string(page.tagNames[i]).find(' ') != std::string::npos)
            continue;  // a name with blanks has no text form
        g.StartTag(page.tagNames[i]);
        g.Characters(("t" + std::to_string(i) + " \"q\" & 'a'").c_str());
        g.EndTag(nullptr);
    }
    g.StartTag(page.tagNames[1]);  // an empty element
    g.EndTag(nullptr);
    g.EndTag(nullptr);
    EXPECT_EQ(g.EndDocument(), 0);
    return contents(out);
}

std::string copyDocument(const std::string& in, ETUINT32 outputType, size_t piece) {
    ECMemoryFile out;
    // Works in both directions: the parser recognises the form of the input from its bytes, while
    // outputType picks the form written. The generator is started first because the copier writes
    // into it during the parse.
    ECXMLGenerator g;
    EXPECT_EQ(g.StartDocument(&out, SystemWbxmlTagTable(), 0, outputType), 0);
    CopyHandler copier(g);
    PieceStream input(in, piece);
    ECSAXXMLParser parser;
    (void)parser.SetDocumentHandler(&copier);
    EXPECT_EQ(parser.Parse(&input, SystemWbxmlTagTable(), 0), 0);
    EXPECT_EQ(g.EndDocument(), 0);
    return contents(out);
}

TEST(Wbxml, TextToWbxmlToTextOverEveryPage) {
    for (ETUINT8 page = 0; page < SystemWbxmlTagTable()->pageCount; ++page) {
        std::string text = pageDocument(page);
        // Whole strings can be compared at the end because both texts come from the same
        // generator, so escaping and layout agree unless content was lost or changed on the way.
        for (ETUINT32 type : {kDefaultOutputType, kDefaultOutputType | kOutputInlineStrings}) {
            std::string binary = copyDocument(text, type, 5);
            ASSERT_EQ(binary.substr(0, kHeader.size()), kHeader);
            if (page != 0) {  // every element of another page is reached through one switch from page 0
                EXPECT_EQ(binary.substr(kHeader.size(), 2), bytesOf({0x00, page})) << int(page);
            }
            EXPECT_EQ(copyDocument(binary, kCodePageUtf8, 3), text) << "page " << int(page);
        }
    }
}

// Receives the Attach content as a stream; reads `readFirst` bytes of it, keeps it, or drops it.
class AttachHandler : public RecordingHandler {
  public:
    // Records how much a single Read returned, then keeps the stream or lets it be destroyed with
    // the rest unread. When a second stream is kept, it replaces the first, which is destroyed at
    // that point.
    ETINT32 Characters(std::unique_ptr<ECStream> data) override {
        isAttachmentStream = dynamic_cast<WBXMLAttachmentStream*>(data.get()) != nullptr;
        lengthBefore = data->GetLength();
        std::string got(readFirst, '\0');
        ETINT32 n = data->Read(got.data(), static_cast<ETINT32>(got.size()));
        got.resize(static_cast<size_t>(std::max(n, 0)));
        events.push_back("attach:" + std::to_string(got.size()));
        content = got;
        if (keep)
            kept = std::move(data);
        return 0;
    }
    size_t readFirst = 0;
    bool keep = false;
    bool isAttachmentStream = false;
    ETINT32 lengthBefore = -1;
    std::string content;
    std::unique_ptr<ECStream> kept;
};

class WholeFirstAttach : public RecordingHandler {
  public:
    // The flag keeps the second stream from overwriting the first payload.
    ETINT32 Characters(std::unique_ptr<ECStream> data) override {
        if (!done)
            first = readAll(*data);
        done = true;
        return 0;
    }
    bool done = false;
    std::string first;
};

TEST(Wbxml, AttachContentArrivesAsAStream) {
    std::string payload;
    // 7 is odd, so i * 7 runs through all 256 byte values. Among them are 00 and 01, which would
    // end a string or an element if the data were scanned instead of counted.
    for (int i = 0; i < 10000; ++i)
        payload += static_cast<char>(i * 7);
    ECMemoryFile source;
    (void)source.Write(payload.data(), static_cast<ETINT32>(payload.size()));
    std::string doc = kHeader + wbxmlBody([&](ECXMLGenerator& g) {
        g.StartTag("Attachments");
        g.StartTag("Attach");
        g.AddAttribute("FileName", "a.bin");
        g.Characters(&source);
        g.EndTag(nullptr);
        g.StartTag("Attach");
        g.Characters("after");
        g.EndTag(nullptr);
        g.EndTag(nullptr);
    });
    Events expected{"begin", "<Attachments", "<Attach FileName=a.bin", "attach:N", "/Attach",
                    "<Attach", "attach:5", "/Attach", "/Attachments", "end"};
    // The handler asks for more than there is, for a part, for nothing, and for a part while
    // holding on to the stream. In the last case the first stream is still alive when the parser
    // moves on to </Attach>, so skipping cannot wait for its destruction.
    struct Case {
        size_t readFirst;
        bool keep;
    } cases[] = {{20000, false}, {100, false}, {0, false}, {100, true}};
    for (const auto& c : cases)
        for (size_t piece : {1000, 4096}) {
            PieceStream input(doc, piece);
            AttachHandler handler;
            handler.readFirst = c.readFirst;
            handler.keep = c.keep;
            ECSAXXMLParser parser;
            (void)parser.SetDocumentHandler(&handler);
            ASSERT_EQ(parser.Parse(&input, SystemWbxmlTagTable(), 0), 0);
            Events want = expected;
            // Entries 3 and 6 are the two attach events; with readFirst at 100 they become
            // attach:100 and attach:5.
            want[3] = "attach:" + std::to_string(std::min(c.readFirst, payload.size()));
            want[6] = "attach:" + std::to_string(std::min<size_t>(c.readFirst, 5));
            EXPECT_EQ(handler.events, want) << c.readFirst << " " << piece;
            EXPECT_TRUE(handler.isAttachmentStream);
            // The field is overwritten by the second stream, so 5 is the length of "after": short
            // text under Attach arrives as a stream as well.
            EXPECT_EQ(handler.lengthBefore, 5);
            if (c.keep) {  // a stream kept past the parse delivers nothing more, and reads no freed input
                char byte = 0;
                EXPECT_EQ(handler.kept->Read(&byte, 1), 0);
                EXPECT_EQ(handler.kept->GetLength(), 0);
            }
        }
    // The whole payload, byte for byte.
    PieceStream input(doc, 777);
    WholeFirstAttach handler;
    ECSAXXMLParser parser;
    (void)parser.SetDocumentHandler(&handler);
    ASSERT_EQ(parser.Parse(&input, SystemWbxmlTagTable(), 0), 0);
    EXPECT_EQ(handler.first, payload);
}

TEST(Wbxml, AttachStreamReadsBufferedBytesFirst) {
    std::string doc = kHeader + bytesOf({0x00, 0x03, 0x4F, 0xC3, 0x0A}) + "0123456789" + bytesOf({0x01});
    // The read size exceeds the document, so one read can bring in the ten data bytes along with
    // the tag. The stream has to deliver those before it turns to the input again.
    PieceStream input(doc, 2048);
    CWBXMLTokenizer t(SystemWbxmlTagTable());
    ASSERT_EQ(t.Init(ECArray<ETUINT8>(), &input), 0);
    ETINT32 kind = 0;
    ECString value;
    TokenExtra start;
    ASSERT_EQ(t.GetToken(kind, value, start), 0);
    ASSERT_EQ(kind, kTokenWbxmlStart);
    EXPECT_STREQ(start.name, "Attach");
    TokenExtra data;
    ASSERT_EQ(t.GetToken(kind, value, data), 0);
    ASSERT_EQ(kind, kTokenStream);
    EXPECT_EQ(data.stream->GetLength(), 10);
    char buf[4];
    EXPECT_EQ(data.stream->Read(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "0123");
    // GetLength counts what is left: 10 - 4 = 6.
    EXPECT_EQ(data.stream->GetLength(), 6);
    EXPECT_EQ(data.stream->Write("x", 1), -1);
    data.stream.reset();  // destroying it early skips the rest
    TokenExtra end;
    ASSERT_EQ(t.GetToken(kind, value, end), 0);
    EXPECT_EQ(kind, kTokenWbxmlEnd);
    EXPECT_STREQ(end.name, "Attach");
}

}  // namespace

#include <thread>

namespace {

TEST(WbxmlWriter, ThreadsShareTheNameMapsOfATable) {
    // A table no writer has seen yet, so the threads race to build its maps.
    static const WbxmlTagTable fresh{SystemWbxmlTagTable()->pages, SystemWbxmlTagTable()->pageCount};
    // Sized before the threads start, so the elements do not move and each thread can write its
    // own without a lock. The joins below come before the results are read.
    std::vector<std::string> outputs(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < outputs.size(); ++i)
        threads.emplace_back([&outputs, i] {
            ECMemoryFile out;
            ECXMLGenerator g;
            (void)g.StartDocument(&out, &fresh, 0, kDefaultOutputType);
            g.StartTag("XMLRec");
            g.AddAttribute("Version", "2");
            g.StartTag("PushProfile");
            g.EndTag(nullptr);
            g.EndTag(nullptr);
            (void)g.EndDocument();
            outputs[i] = contents(out);
        });
    for (auto& t : threads)
        t.join();
    // PushProfile lies on page 4, hence the second switch. Its 0A has no content and so no END;
    // the final 01 closes XMLRec without a switch back to page 3.
    for (const auto& o : outputs)
        EXPECT_EQ(o, kHeader + bytesOf({0x00, 0x03, 0xC6, 0x06, 0xC3, 0x01, '2', 0x01, 0x00, 0x04, 0x0A, 0x01}));
}

}  // namespace
