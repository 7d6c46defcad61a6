/*
 * Feeds attachment lists with XML and WBXML and compares what they hold and write with real files
 * on disk. The fixture creates files under home_, the tests hand their paths to a list through
 * Parse or Add, and the bytes are read back from the path an entry reports. Inline content lives
 * in a file that goes with the list, while a file named by the document outlives it. Blocks inside
 * the tests mark where a list dies, so checks after the closing brace see the disk without it.
 */
#include "messaging/pim/records/Attachments.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "RecordsTestSupport.h"
#include "messaging/common/TestHome.h"

namespace {

class AttachmentsTest : public TestHome {
  protected:
    // The stream is a temporary, so it is flushed and closed at the end of its statement, before
    // the path is handed out. Files must lie below home_, since Parse refuses a FileName outside
    // it with -4.
    std::string writeFile(const std::string& name, const std::string& bytes) {
        std::filesystem::path path = home_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // Gives an empty string for a file that cannot be opened, so a match with non-empty text also
    // proves that the file exists.
    static std::string bytesOf(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    static std::string xmlOf(ECAttachments& list) {
        ECString out;
        EXPECT_EQ(0, list.Generate(out));
        return out.str();
    }
};

TEST_F(AttachmentsTest, InlineBase64LandsInATemporaryFileThatGoesWithTheList) {
    // Declared outside the block so that the file can be looked for after the list is destroyed.
    std::string path;
    {
        ECAttachments list;
        // The line feed splits the Base64 between two groups: aGVs is "hel" and bG8= is "lo", five
        // bytes as Size says.
        ASSERT_EQ(0, list.Parse("<Attachments><Attach Name=\"a.txt\" Size=\"5\" Base64=\"Y\">aGVs\nbG8=</Attach>"
                                "<Attach Name=\"b.txt\">plain &amp; text</Attach></Attachments>"));
        ASSERT_EQ(2, list.GetLength());
        ECAttachment* a = list.GetAt(0);
        EXPECT_EQ("a.txt", a->csName.str());
        EXPECT_EQ(5u, a->lSize);
        path = a->csFileName.str();
        EXPECT_EQ(0u, std::filesystem::path(path).filename().string().rfind("XATT", 0)) << path;
        EXPECT_EQ("hello", bytesOf(path));
        EXPECT_TRUE(a->fData.IsOpen());
        char first = 0;
        EXPECT_EQ(1, a->fData.Read(&first, 1));  // open for reading
        EXPECT_EQ('h', first);
        EXPECT_EQ("plain & text", bytesOf(list.GetAt(1)->csFileName.str()));
        EXPECT_NE(path, list.GetAt(1)->csFileName.str());
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(AttachmentsTest, NamedFilesAreOpenedAndNeverDeleted) {
    std::string mine = writeFile("mine.dat", "keep me");
    {
        ECAttachments list;
        std::string doc = "<Attachments><Attach Name=\"x\" FileName=\"" + mine + "\" Size=\"7\"/>"
                          "<Attach Name=\"y\">data</Attach><Attach Name=\"z\" FileName=\"" + mine + "\"/>"
                          "</Attachments>";
        ASSERT_EQ(0, list.Parse(doc.c_str()));
        ASSERT_EQ(3, list.GetLength());
        EXPECT_EQ(mine, list.GetAt(0)->csFileName.str());
        EXPECT_TRUE(list.GetAt(0)->fData.IsOpen());
        // The second's inline data is its own; the third, without content, gets no copy of it.
        EXPECT_EQ("data", bytesOf(list.GetAt(1)->csFileName.str()));
        EXPECT_EQ(mine, list.GetAt(2)->csFileName.str());
    }
    // A path that came from the document is outside input: destroying the list leaves the file alone.
    EXPECT_EQ("keep me", bytesOf(mine));

    // Files outside the application's home cannot be named, also not by a way out of it.
    std::filesystem::path outside = home_.parent_path() / ("outside-" + home_.filename().string());
    std::ofstream(outside) << "secret";
    // Both spellings reach the same file, but the second begins with home_ and leaves it through
    // "..", so a prefix comparison of the raw text would accept it.
    for (const std::string& path : {outside.string(), (home_ / ".." / outside.filename()).string()}) {
        ECAttachments list;
        std::string doc = "<Attachments><Attach Name=\"x\" FileName=\"" + path + "\"/></Attachments>";
        EXPECT_EQ(-4, list.Parse(doc.c_str())) << path;
        EXPECT_EQ(0, list.GetLength());
    }
    std::filesystem::remove(outside);

    ECAttachments missing;
    std::string doc = "<Attachments><Attach Name=\"x\" FileName=\"" + (home_ / "absent").string() +
                      "\"/></Attachments>";
    EXPECT_EQ(-4, missing.Parse(doc.c_str()));
    EXPECT_EQ(0, missing.GetLength());
}

TEST_F(AttachmentsTest, BadElementsAndText) {
    AssertRecorder asserts;
    // Result and count are checked apart because 0 does not mean that each element was kept: the
    // nested row succeeds with two Attach elements and one entry.
    struct Case {
        const char* doc;
        ETINT32 result;
        ETINT32 kept;
    };
    const Case cases[] = {
        {"<Attachments><Other/></Attachments>", -6, 0},
        {"<Attachments><Attach Name=\"a\">x</Attach><Attachments><Attach Name=\"b\">y</Attach>"
         "</Attachments></Attachments>",
         0, 1},  // an inner list empties the list
        {"<Attachments><Attach Name=\"a\" Base64=\"Y\">not*base64</Attach></Attachments>", -1, 0},
        {"<Attachments><Attach Name=\"a\" Base64=\"y\">aGk=</Attach></Attachments>", 0, 1},  // "y" is not "Y"
    };
    for (const Case& c : cases) {
        ECAttachments list;
        EXPECT_EQ(c.result, list.Parse(c.doc)) << c.doc;
        EXPECT_EQ(c.kept, list.GetLength()) << c.doc;
    }
    ECAttachments list;
    // The count in the table cannot tell decoded from literal text; decoding aGk= would give "hi".
    ASSERT_EQ(0, list.Parse("<Attachments><Attach Name=\"a\" Base64=\"y\">aGk=</Attach></Attachments>"));
    EXPECT_EQ("aGk=", bytesOf(list.GetAt(0)->csFileName.str()));
}

TEST_F(AttachmentsTest, InlineWritingLimitsAndLines) {
    ECAttachments list;
    std::string small = writeFile("small", std::string(100, 'q'));
    std::string big = writeFile("big", std::string(600 * 1024, 'z'));
    for (const std::string& path : {small, big}) {
        auto a = std::make_unique<ECAttachment>();
        a->csName = "n";
        a->csFileName = path.c_str();
        ASSERT_EQ(0, list.Add(std::move(a)));
    }
    list.SetInline(true);
    std::string xml = xmlOf(list);
    // 100 bytes give 136 Base64 characters: a line of 72 and one of 64, each ended by a line feed.
    size_t open = xml.find('>', xml.find("<Attach ")) + 1;
    size_t close = xml.find("</Attach>", open);
    ASSERT_NE(std::string::npos, close) << xml;
    std::string body = xml.substr(open, close - open);
    // 34 groups of four characters plus two line feeds make 138; the first feed sits at 72, the
    // last at 72 + 1 + 64 = 137.
    EXPECT_EQ(138u, body.size()) << body;
    EXPECT_EQ('\n', body[72]);
    EXPECT_EQ('\n', body[137]);
    EXPECT_NE(std::string::npos, xml.find("Base64=\"Y\"")) << xml;
    // The 600 KiB file is written without content.
    size_t second = xml.find("<Attach ", close);
    size_t secondBody = xml.find('>', second) + 1;
    // Equal positions mean that the end tag directly follows the start tag; a self-closing element
    // would fail here.
    EXPECT_EQ(secondBody, xml.find("</Attach>", second)) << xml.substr(second, 200);
    EXPECT_EQ(std::string::npos, xml.find("zzzz"));
    // Attributes in name order.
    EXPECT_LT(xml.find("Base64="), xml.find("FileName="));
    // The value belongs to the search text, since Name= alone would already match inside
    // FileName=.
    EXPECT_LT(xml.find("FileName="), xml.find("Name=\"n\""));
    EXPECT_LT(xml.find("Name=\"n\""), xml.find("Size="));
}

TEST_F(AttachmentsTest, StreamedDataCopyInPieces) {
    // Data larger than one copy piece and the spill size of a memory stream travel whole through WBXML.
    std::string data;
    // 7 is odd, so the low byte runs through all 256 values, zero included, before it repeats.
    for (int i = 0; i < 80000; ++i)
        data += static_cast<char>(i * 7);
    std::string path = writeFile("data", data);
    ECAttachments list;
    auto a = std::make_unique<ECAttachment>();
    a->csName = "d";
    a->csFileName = path.c_str();
    a->lSize = static_cast<ETUINT32>(data.size());
    ASSERT_EQ(0, list.Add(std::move(a)));
    ECMemoryFile wbxml;
    ASSERT_EQ(0, wbxml.Open(nullptr, "w+b"));
    ASSERT_EQ(0, list.Generate(&wbxml, true));
    ECAttachments back;
    // Nothing rewinds the stream between Generate and Parse; the pair has to handle the position
    // itself.
    ASSERT_EQ(0, back.Parse(&wbxml));
    ASSERT_EQ(1, back.GetLength());
    EXPECT_EQ(data, bytesOf(back.GetAt(0)->csFileName.str()));
    EXPECT_EQ(80000u, back.GetAt(0)->lSize);

    // Sizes from 2 GiB on survive their signed decimal form.
    back.GetAt(0)->lSize = 3000000000u;
    ECString xml;
    ASSERT_EQ(0, back.Generate(xml));
    EXPECT_NE(std::string::npos, xml.str().find("Size=\"-1294967296\"")) << xml.str();
    ECAttachments again;
    ASSERT_EQ(0, again.Parse(xml.GetString()));
    ASSERT_EQ(1, again.GetLength());
    EXPECT_EQ(3000000000u, again.GetAt(0)->lSize);
}

}  // namespace
