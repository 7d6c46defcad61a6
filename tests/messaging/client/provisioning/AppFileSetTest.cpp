// The file-set stream: record framing, the stated-length limit, reading in pieces, the resume index saved after
// every stored file, the completion of the module, and the pushed single file.
#include <gtest/gtest.h>

#include "ProvisioningFixture.h"
#include "messaging/client/provisioning/DefinitionText.h"
#include "messaging/client/provisioning/ModuleJson.h"
#include "messaging/common/DeprecatedScripts.h"

namespace {

class AppFileSetTest : public ProvisioningTest {
  protected:
    RecordingHost host;

    I32 process(const std::string& stream, I32 moduleId, I32 moduleVersion, I32 start) {
        qd::CqdParam result;
        (void)result.SetBinary(stream.data(), static_cast<UI32>(stream.size()));
        return ProcessAppFileSet(&result, moduleId, moduleVersion, start, host);
    }
};

// A binary that counts the bytes asked of it, to show that a record's data are read in bounded pieces.
struct ReadOutcome {
    I32 rc;
    std::string name;
    std::string data;
};
ReadOutcome readOne(const std::string& stream) {
    CqdBinary binary;
    binary.SetData(stream.data(), static_cast<UI32>(stream.size()));
    AppFileSetReader reader(binary);
    AppFileRecord record;
    const I32 rc = reader.Next(record);
    return {rc, record.name, std::string(record.data.begin(), record.data.end())};
}

}  // namespace

TEST_F(AppFileSetTest, RecordsAreFramedByHexadecimalLengthsOfFixedWidth) {
    const std::string name26(26, 'n');
    struct Case {
        const char* what;
        std::string stream;
        I32 rc;
        std::string name;
        std::string data;
    } cases[] = {
        {"empty stream ends cleanly", "", kFileSetEnd, "", ""},
        {"01A announces 26 name bytes", "01A" + name26 + "00000003abc", kFileSetOk, name26, "abc"},
        {"lower-case digits", "001x0000000f" + std::string(15, 'd'), kFileSetOk, "x", std::string(15, 'd')},
        {"upper-case digits", "001x0000000F" + std::string(15, 'd'), kFileSetOk, "x", std::string(15, 'd')},
        {"no data", "001x00000000", kFileSetOk, "x", ""},
        {"two bytes of a name length", "00", kFileSetBroken, "", ""},
        {"cut inside the name", "005ab", kFileSetBroken, "", ""},
        {"cut inside the data length", "001x0000", kFileSetBroken, "x", ""},
        {"cut inside the data", "001x00000005abc", kFileSetBroken, "x", "abc"},
        {"a non-hexadecimal length", "0g1x00000000", kFileSetBroken, "", ""},
        {"a sign in the data length", "001x-0000001a", kFileSetBroken, "x", ""},
        {"a zero byte in the name", std::string("002a\0", 5) + "00000000", kFileSetBroken, std::string("a\0", 2), ""},
    };
    for (const Case& c : cases) {
        const ReadOutcome got = readOne(c.stream);
        EXPECT_EQ(got.rc, c.rc) << c.what;
        EXPECT_EQ(got.name, c.name) << c.what;
        EXPECT_EQ(got.data, c.data) << c.what;
    }
}

TEST_F(AppFileSetTest, ADataLengthOverTheLimitIsRefusedBeforeAnyDataAreRead) {
    SetMaxAppFileBytes(16);
    EXPECT_EQ(readOne("001x00000010" + std::string(16, 'a')).rc, kFileSetOk);
    EXPECT_EQ(readOne("001x00000011" + std::string(17, 'a')).rc, kFileSetBroken);
    // The default limit refuses the largest length the field can state.
    SetMaxAppFileBytes(0);
    EXPECT_EQ(readOne("001xFFFFFFFF" + std::string(10, 'a')).rc, kFileSetBroken);
    EXPECT_NE(logText().find("more than the limit"), std::string::npos);
}

TEST_F(AppFileSetTest, AnAnnouncedLengthCostsOnlyWhatArrives) {
    // Under the largest limit a lying length is read piece by piece: the reader keeps what came (a few bytes),
    // not the 2 GiB announced.
    SetMaxAppFileBytes(0x7FFFFFFF);
    CqdBinary binary;
    const std::string stream = "001x7FFF0000" + std::string(5000, 'z');
    binary.SetData(stream.data(), static_cast<UI32>(stream.size()));
    AppFileSetReader reader(binary);
    AppFileRecord record;
    EXPECT_EQ(reader.Next(record), kFileSetBroken);
    EXPECT_EQ(record.data.size(), 5000u);
    EXPECT_LT(record.data.capacity(), 64u * 1024);
}

TEST_F(AppFileSetTest, TheIndexIsSavedAfterEachFileAndARestartResumesThere) {
    announce(7, 1);
    const std::string first = record("index.html", "<html/>");
    const std::string second = record("app/main.css", "body{}");
    const std::string third = record("img/logo.png", std::string("\x89PNG\0\1", 6));
    const std::string whole = first + second + third;

    // The download breaks inside the third file's data.
    EXPECT_EQ(process(whole.substr(0, whole.size() - 2), 7, 1, 0), kFileSetBroken);
    const I32 saved = streamIndex(7, 1);
    EXPECT_EQ(saved, static_cast<I32>(first.size() + second.size()));
    EXPECT_EQ(fileNames(7, 1), (std::vector<std::string>{"app/main.css", "index.html"}));
    EXPECT_EQ(status(7, 1), "Queued");
    EXPECT_TRUE(host.changes.empty());

    // The next request starts at the saved index; the server sends the rest from there.
    EXPECT_EQ(process(whole.substr(static_cast<size_t>(saved)), 7, 1, saved), 0);
    EXPECT_EQ(fileNames(7, 1), (std::vector<std::string>{"app/main.css", "img/logo.png", "index.html"}));
    EXPECT_EQ(fileData(7, 1, "img/logo.png"), std::string("\x89PNG\0\1", 6));
    EXPECT_EQ(status(7, 1), "Installed");
    EXPECT_EQ(streamIndex(7, 1), 0);
    ASSERT_EQ(host.changes.size(), 1u);
    EXPECT_EQ(host.changes[0].kind, kChangeModule);
    EXPECT_EQ(host.changes[0].subKind, kModuleInstalled);
    EXPECT_EQ(host.changes[0].moduleId, 7);
}

TEST_F(AppFileSetTest, AnEmptyStreamCompletesTheModuleAndADefaultBecomesTheDefault) {
    announce(3, 2);
    WidgetItem* row = nullptr;
    ASSERT_EQ(ReadWidgetRecordFromDB(3, 2, &row), 0);
    row->IsDefault = true;
    ASSERT_EQ(UpdateWidgetRecordToDB(3, 2, row), 0);
    FreeWidgetItemRecord(row, 1);
    ASSERT_EQ(SetAppFileStreamIndex(3, 2, 40), 0);

    EXPECT_EQ(process("", 3, 2, 40), 0);
    EXPECT_EQ(status(3, 2), "Installed");
    EXPECT_EQ(streamIndex(3, 2), 0);
    I32 id = 0;
    I32 version = 0;
    ASSERT_EQ(GetDefaultWorkflow(&id, &version), 0);
    EXPECT_EQ(id, 3);
    EXPECT_EQ(version, 2);
}

TEST_F(AppFileSetTest, AModuleMarkedForDeletionStaysSoWhenItsSetCompletes) {
    announce(4, 1);
    ASSERT_EQ(SetAmpComponentStatus(4, 1, "MarkedForDelete"), 0);
    const std::string one = record("a.html", "x");
    EXPECT_EQ(process(one, 4, 1, 5), 0);
    EXPECT_EQ(status(4, 1), "MarkedForDelete");
    EXPECT_EQ(streamIndex(4, 1), 5 + static_cast<I32>(one.size()));
    EXPECT_TRUE(host.changes.empty());
}

TEST_F(AppFileSetTest, DeprecatedScriptsAreStoredRewrittenWhileTheIndexCountsTheBytesReceived) {
    announce(5, 1);
    const std::string script = "load(\"/zyr.amp/zyr0.js\");";
    const std::string rec = record("zyr0.js", script);
    EXPECT_EQ(process(rec + "00", 5, 1, 0), kFileSetBroken);
    EXPECT_EQ(streamIndex(5, 1), static_cast<I32>(rec.size()));
    EXPECT_EQ(fileData(5, 1, "zyr0.js"), "load(\"" + LoopbackWebServerBase() + "/zyr.amp/zyr0.js\");");
}

TEST_F(AppFileSetTest, ANameThatWouldLeaveTheFolderEndsTheSetAndIsNotStored) {
    announce(6, 1);
    const std::string good = record("ok.html", "1");
    for (const char* bad : {"../escape.html", "/etc/passwd", "a/../../b", ""}) {
        EXPECT_EQ(process(good + record(bad, "evil") + record("after.html", "2"), 6, 1, 0), -1) << bad;
        EXPECT_EQ(streamIndex(6, 1), static_cast<I32>(good.size())) << bad;
        ASSERT_EQ(DeleteAllFilesForWidget(6, 1), 0);
    }
    EXPECT_NE(logText().find("Failure receiving app file ../escape.html"), std::string::npos);
    EXPECT_NE(logText().find("Failure receiving app file\n"), std::string::npos);
}

TEST_F(AppFileSetTest, APushedFileIsStoredFromMemoryOrFromAStream) {
    announce(8, 1);
    CqdBinary inMemory;
    inMemory.SetData("abc", 3);
    EXPECT_EQ(SaveAppFile("a.txt", inMemory, 8, 1), 0);
    CqdBinary streamed;
    ECMemoryFile* stream = streamed.CreateMemoryStream();
    ASSERT_NE(stream, nullptr);
    const std::string big(10000, 'q');
    ASSERT_EQ(streamed.Write(big.data(), static_cast<I32>(big.size())), static_cast<I32>(big.size()));
    streamed.Rewind();
    EXPECT_EQ(SaveAppFile("b.txt", streamed, 8, 1), 0);
    EXPECT_EQ(fileData(8, 1, "a.txt"), "abc");
    EXPECT_EQ(fileData(8, 1, "b.txt"), big);
    CqdBinary unsafe;
    unsafe.SetData("x", 1);
    EXPECT_NE(SaveAppFile("../x", unsafe, 8, 1), 0);
}

TEST(AmpResponseStreamerTest, ServesItsBytesInOrderThenNothing) {
    CQdAmpResponseStreamer empty("");
    char buffer[8] = {};
    EXPECT_EQ(empty.Read(buffer, 8), 0);
    CQdAmpResponseStreamer abc("abc");
    EXPECT_EQ(abc.Read(buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "ab");
    EXPECT_EQ(abc.Read(buffer, 2), 1);
    EXPECT_EQ(buffer[0], 'c');
    EXPECT_EQ(abc.Read(buffer, 2), 0);
    // Bytes with a zero inside are served whole.
    const std::string binary("a\0b", 3);
    CQdAmpResponseStreamer bytes{std::string_view(binary)};
    EXPECT_EQ(bytes.Read(buffer, 8), 3);
}

TEST(ModuleJsonTest, MembersAreReadByTheirTypesAndAnythingElseReadsAsAbsent) {
    const ModuleJsonParams full =
        ParseModuleJsonParams(R"({"icons":[1],"isdefault":1,"metadata":{"version":4},"designerversion":"2.3.5.7810"})");
    EXPECT_EQ(full.icons, "[1]");
    EXPECT_TRUE(full.isDefault);
    EXPECT_EQ(full.metadata, R"({"version":4})");
    EXPECT_EQ(full.designerVersion, "2.3.5.7810");
    const ModuleJsonParams other =
        ParseModuleJsonParams(R"({"icons":[],"isdefault":2,"metadata":[1],"designerversion":""})");
    EXPECT_FALSE(other.icons);
    EXPECT_FALSE(other.isDefault);
    EXPECT_FALSE(other.metadata);
    EXPECT_FALSE(other.designerVersion);
    EXPECT_FALSE(ParseModuleJsonParams("[1,").icons);
    // Deep nesting is dropped, not written back level by level.
    const ModuleJsonParams deep = ParseModuleJsonParams(R"({"icons":)" + std::string(100000, '[') +
                                                        std::string(100000, ']') + R"(,"isdefault":1})");
    EXPECT_TRUE(deep.isDefault);
    EXPECT_EQ(MetadataVersion(R"({"version":7})"), 7);
    EXPECT_EQ(MetadataVersion(R"({"version":"7"})"), 0);
    EXPECT_EQ(MetadataVersion(""), 0);
    EXPECT_EQ(DefinitionTextFromBytes(reinterpret_cast<const uint8_t*>("\xFF\xFE<\0a\0"), 6), "<a");
    EXPECT_EQ(DefinitionTextFromBytes(reinterpret_cast<const uint8_t*>("\xFE\xFF\0<\0a"), 6), "<a");
    EXPECT_EQ(DefinitionTextFromBytes(reinterpret_cast<const uint8_t*>("\0\0\xFE\xFF\0\0\0<"), 8), "<");
    EXPECT_EQ(DefinitionTextFromBytes(reinterpret_cast<const uint8_t*>("\xEF\xBB\xBF<b/>"), 7), "<b/>");
}
