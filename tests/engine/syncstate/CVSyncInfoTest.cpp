/*
 * Tests the record of synchronisation options and its profile text: the checks on the record,
 * conversion in both directions, merging of overrides, and reading single options with passwords
 * masked. A last table fixes which operation is uploaded for a row's flags and owner. Most record
 * tests start from Valid(), a record that passes the checks, and change it until one fails.
 * TakeError() reads the posted error and clears it, so it has to follow an expected failure before
 * the next error is judged.
 */
#include "engine/core/sync/CVSyncInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/EngineFixture.h"
#include "engine/core/db/CVDatabase.h"

namespace {

class SyncInfoTest : public EngineRequestTest {
  protected:
    // The error of the request as "code param1 param2", then cleared.
    std::string TakeError() {
        CVError block;
        block.CopyFromContext(&ctx_);
        std::string out = std::to_string(block.sqlcode);
        char parm[80];
        // Error parameters are numbered from 1. With no error posted the result is "0", which the
        // cases use to mean success.
        for (size_t i = 1; i <= cvErrorGetParameterCount(&block); ++i) {
            cvErrorGetParameter(&block, i, parm, sizeof parm);
            out += std::string(" ") + parm;
        }
        ctx_.ClearError();
        // The error is kept in the context and flagged in the request state; both are reset so
        // that the next case starts without it.
        cvCurrent().errorPosted = 0;
        return out;
    }
    static CVSyncInfo Valid() {
        CVSyncInfo info;
        cvSyncInfoInit(&info);
        info.userName = "u";
        info.version = "v";
        return info;
    }
};

TEST_F(SyncInfoTest, ChecksRunInOrderAndNameTheFailingParameter) {
    // Cases with two faults fix the order of the checks: exclusive options, then user name, then
    // version, then authentication parameters. With the user name missing and Ping combined with
    // UploadOnly, the error names Ping; with user name and version both empty, it names the user
    // name.
    struct Case {
        const char* name;
        std::function<void(CVSyncInfo&)> change;
        const char* expected;
    };
    const Case cases[] = {
        {"valid", [](CVSyncInfo&) {}, "0"},
        {"download only", [](CVSyncInfo& i) { i.downloadOnly = 1; }, "0"},
        {"upload only and continue",
         [](CVSyncInfo& i) {
             i.uploadOnly = 1;
             i.continueDownload = 1;
         },
         "-956 UploadOnly (upload_only)"},
        {"ping and download only",
         [](CVSyncInfo& i) {
             i.ping = 1;
             i.downloadOnly = 1;
         },
         "-956 Ping"},
        {"download and upload only",
         [](CVSyncInfo& i) {
             i.downloadOnly = 1;
             i.uploadOnly = 1;
         },
         "-956 DownloadOnly (download_only)"},
        {"no user, exclusive checked first",
         [](CVSyncInfo& i) {
             i.userName.clear();
             i.ping = 1;
             i.uploadOnly = 1;
         },
         "-956 Ping"},
        {"no user",
         [](CVSyncInfo& i) {
             i.userName.clear();
             i.version.clear();
         },
         "-956 TessaroUid (user_name)"},
        {"continue needs no version",
         [](CVSyncInfo& i) {
             i.continueDownload = 1;
             i.version.clear();
             // Adds a null parameter, the fault that the last case reports as AuthParms. Here it
             // passes together with the empty version, so continuing a download skips both checks.
             i.authParms.emplace_back();
         },
         "0"},
        {"no version",
         [](CVSyncInfo& i) {
             i.version.clear();
             i.authParms.emplace_back();
         },
         "-956 ScriptVersion (version)"},
        {"null auth parameter",
         [](CVSyncInfo& i) {
             i.authParms = {std::string("a"), std::nullopt};
         },
         "-956 AuthParms (auth_parms)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVSyncInfo info = Valid();
        // The record must hold its own address in initVerify. Setting it here keeps the result
        // dependent on the case and not on where Valid() built the record.
        info.initVerify = &info;
        c.change(info);
        EXPECT_EQ(cvSyncInfoCheck(nullptr, &info, nullptr), std::string(c.expected) == "0");
        EXPECT_EQ(TakeError(), c.expected);
    }
}

// Validity depends on initVerify being the address of the record itself. The copy has the right
// fields but the original's address, and the default-constructed record was never given one.
TEST_F(SyncInfoTest, ARecordNeverInitialisedFailsEvenWhenEveryFieldIsValid) {
    CVSyncInfo original = Valid();
    CVSyncInfo copy = original;  // still points at the original
    EXPECT_FALSE(cvSyncInfoValidate(nullptr, &copy));
    EXPECT_EQ(TakeError(), "-956 init_verify");
    CVSyncInfo fresh;
    fresh.userName = "u";
    fresh.version = "v";
    EXPECT_FALSE(cvSyncInfoCheck(nullptr, &fresh, nullptr));
    EXPECT_EQ(TakeError(), "-956 init_verify");
}

TEST_F(SyncInfoTest, AdditionalParametersAreParsedAndCheckedByValidate) {
    CVSyncInfo info = Valid();
    // The comma and space belong to the value of TableOrder, which ends at the semicolon. Without
    // a database the order is kept as text and the names are not looked up.
    info.additionalParms = "CheckpointStore=1;TableOrder=a, b;";
    CVSyncExtraParms extra;
    EXPECT_TRUE(cvSyncInfoValidate(nullptr, &info, &extra));
    EXPECT_EQ(extra.checkpointStore, 1);
    EXPECT_EQ(extra.tableOrder, "a, b");
    EXPECT_EQ(extra.clientWords[0], 1u);
    info.additionalParms = "Bogus=1";
    EXPECT_FALSE(cvSyncInfoValidate(nullptr, &info, &extra));
    EXPECT_EQ(TakeError(), "-956 additional_parms");
}

// Options at their default are left out, so SendColumnNames shows up only when it is 0. The order
// of the text is fixed, whatever the order of assignment, and stream parameters go in braces
// behind the stream's name.
TEST_F(SyncInfoTest, ToTextGivesTheCanonicalText) {
    CVSyncInfo info = Valid();
    EXPECT_EQ(cvSyncInfoToText(&info), "TessaroUid=u;ScriptVersion=v;");
    info.sendColumnNames = 0;
    EXPECT_EQ(cvSyncInfoToText(&info), "TessaroUid=u;ScriptVersion=v;SendColumnNames=0;");

    CVSyncInfo full = Valid();
    full.password = std::string("p");
    full.newPassword = std::string("n");
    full.publications = "pub1";
    full.uploadOnly = 1;
    full.ping = 1;
    full.stream = "http";
    full.streamParms = std::string("host=h;port=80");
    full.authParms = {std::string("x"), std::string("y")};
    full.additionalParms = "CheckpointStore=1;";
    EXPECT_EQ(cvSyncInfoToText(&full),
              "TessaroUid=u;TessaroPwd=p;NewTessaroPwd=n;ScriptVersion=v;Publications=pub1;UploadOnly=1;Ping=1;"
              "Stream=http{host=h;port=80};AuthParms=x,y;CheckpointStore=1;");
}

TEST_F(SyncInfoTest, ProfileTextRoundTripsThroughTheRecord) {
    const std::string texts[] = {
        "TessaroUid=u;ScriptVersion=v;",
        "TessaroUid=u;TessaroPwd=p;ScriptVersion=v;Publications=a;DownloadOnly=1;SendColumnNames=0;"
        "KeepPartialDownload=1;Stream=https{host=h;port=443};AuthParms=x,y;CheckpointStore=1;TableOrder=\"b, a\";",
    };
    // These texts are already in canonical form, so reading one and writing it again has to give
    // the same characters.
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        auto info = cvSyncInfoFromText("prof", text.c_str(), -1);
        ASSERT_NE(info, nullptr) << TakeError();
        EXPECT_EQ(info->initVerify, info.get());
        EXPECT_EQ(cvSyncInfoToText(info.get()), text);
    }
    // A password that holds a separator is written so that it reads back whole.
    CVSyncInfo info = Valid();
    info.password = std::string("a;b c");
    std::string text = cvSyncInfoToText(&info);
    auto back = cvSyncInfoFromText("prof", text.c_str(), -1);
    ASSERT_NE(back, nullptr) << TakeError();
    EXPECT_EQ(back->password.str(), "a;b c");
    EXPECT_EQ(back->version, "v");
    info.publications = "a(dp=ay";  // a parenthesis opens a group when read bare
    text = cvSyncInfoToText(&info);
    back = cvSyncInfoFromText("prof", text.c_str(), -1);
    ASSERT_NE(back, nullptr) << text << " " << TakeError();
    EXPECT_EQ(back->publications, "a(dp=ay");

    // So is a quoted stream value that holds separators and braces (it has no parameters of its own).
    for (const char* stream : {"x;a=http{}, y", "tcp{host=h}"}) {
        SCOPED_TRACE(stream);
        CVSyncInfo streamed = Valid();
        streamed.stream = stream;
        text = cvSyncInfoToText(&streamed);
        back = cvSyncInfoFromText("prof", text.c_str(), -1);
        ASSERT_NE(back, nullptr) << text << " " << TakeError();
        EXPECT_EQ(back->stream, stream);
        EXPECT_TRUE(back->streamParms.empty());
        EXPECT_EQ(cvSyncInfoToText(back.get()), text);
    }

    // A stream group opened by a parenthesis closes only on a parenthesis, so it is written back as it came:
    // in braces its inner "}" would end the group early.
    text = "Stream=tcp(host=h};port=1);";
    back = cvSyncInfoFromText("prof", text.c_str(), -1);
    ASSERT_NE(back, nullptr) << TakeError();
    EXPECT_EQ(back->stream, "tcp");
    EXPECT_EQ(back->streamParms.str(), "host=h};port=1");
    const std::string again = cvSyncInfoToText(back.get());
    back = cvSyncInfoFromText("prof", again.c_str(), -1);
    ASSERT_NE(back, nullptr) << again << " " << TakeError();
    EXPECT_EQ(back->streamParms.str(), "host=h};port=1");
}

TEST_F(SyncInfoTest, BadProfileTextNamesTheProfileAndTheParameter) {
    // Only the start of the error is compared, so the -95 cases leave its parameters open. "x 'a"
    // is properly closed outside and broken inside, so the error can name AuthParms; 'a is never
    // closed and TessaroUid has no value, so the text itself cannot be parsed.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"TessaroUid=u;Bogus=1", "-1224 prof Bogus"},
        {"UploadOnly=maybe", "-1224 prof UploadOnly"},
        {"AuthParms=\"x 'a\"", "-1224 prof AuthParms"},
        {"AuthParms='a", "-95"},
        {"TessaroUid", "-95"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(cvSyncProfileValidate("prof", c.text, -1));
        std::string error = TakeError();
        EXPECT_EQ(error.substr(0, std::string(c.expected).size()), c.expected);
    }
    // A text without user name or version still converts, so those requirements belong to the
    // checks on the record and not to the parsing.
    auto info = cvSyncInfoFromText("prof", "Stream=tcpip{host=a;port=2}", -1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->stream, "tcpip");
    EXPECT_EQ(info->streamParms.str(), "host=a;port=2");
}

TEST_F(SyncInfoTest, MergeReplacesInPlaceRemovesOnEmptyAndReachesIntoBraces) {
    // An option present is replaced where it stands, taking the spelling of the override, as
    // tessarouid shows. An empty value removes it, and is no error when the option is absent, as
    // with Ping. A new option goes to the end, or to the end of the braces: Stream.proxy=p follows
    // port=1.
    struct Case {
        const char* overrides;
        const char* expected;
    } cases[] = {
        {"ScriptVersion=", "TessaroUid=u;Stream=http{host=a;port=1};"},
        {"ScriptVersion=w", "TessaroUid=u;ScriptVersion=w;Stream=http{host=a;port=1};"},
        {"tessarouid=x", "tessarouid=x;ScriptVersion=v;Stream=http{host=a;port=1};"},
        {"Stream.port=2", "TessaroUid=u;ScriptVersion=v;Stream=http{host=a;port=2};"},
        {"Stream.port=", "TessaroUid=u;ScriptVersion=v;Stream=http{host=a};"},
        {"Stream.proxy=p", "TessaroUid=u;ScriptVersion=v;Stream=http{host=a;port=1;proxy=p};"},
        {"Publications=p;Ping=", "TessaroUid=u;ScriptVersion=v;Stream=http{host=a;port=1};Publications=p;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.overrides);
        // The merge edits the text in place, so each case needs its own copy.
        std::string text = "TessaroUid=u;ScriptVersion=v;Stream=http{host=a;port=1};";
        ASSERT_TRUE(cvSyncProfileMergeParms("prof", &text, c.overrides, -1)) << TakeError();
        EXPECT_EQ(text, c.expected);
    }
    std::string text = "TessaroUid=u;";
    EXPECT_FALSE(cvSyncProfileMergeParms("prof", &text, "Nope.x=1", -1));
    EXPECT_EQ(TakeError(), "-1224 prof Nope.x");
}

TEST_F(SyncInfoTest, OptionsReadBackNeverShowPasswords) {
    const char* text = "TessaroUid=u;TessaroPwd=secret;Stream=http{host=a;identity_password=s2};Publications='p q';";
    // Index 0 gives the whole text, and so does the name "*". From 1 on the options are counted in
    // order, with a group's parameters counted after the group: Stream is 3, Stream.host 4,
    // Stream.identity_password 5 and Publications 6. An index gives name and value, a name gives
    // the value alone.
    auto byIndex = [&](uint32_t i) { return cvSyncProfileOption(text, i, "", true); };
    EXPECT_EQ(byIndex(0).value(),
              "TessaroUid=u;TessaroPwd=***;Stream=http{host=a;identity_password=***};Publications='p q';");
    EXPECT_EQ(cvSyncProfileOption(text, 0, "*", false), byIndex(0));
    EXPECT_EQ(byIndex(1).value(), "TessaroUid=u");
    EXPECT_EQ(byIndex(2).value(), "TessaroPwd=***");
    EXPECT_EQ(byIndex(3).value(), "Stream=http{host=a;identity_password=***}");
    EXPECT_EQ(byIndex(4).value(), "Stream.host=a");
    EXPECT_EQ(byIndex(5).value(), "Stream.identity_password=***");
    EXPECT_EQ(byIndex(6).value(), "Publications='p q'");
    EXPECT_FALSE(byIndex(7).has_value());
    EXPECT_EQ(cvSyncProfileOption(text, 0, "tessaropwd", false).value(), "***");
    EXPECT_EQ(cvSyncProfileOption(text, 0, "Stream.HOST", false).value(), "a");
    EXPECT_EQ(cvSyncProfileOption(text, 0, "Stream.identity_password", false).value(), "***");
    EXPECT_FALSE(cvSyncProfileOption(text, 0, "Missing", false).has_value());

    char small[5];
    // Five bytes hold four characters and the closing zero, so "TessaroUid=u" is cut to "Tess".
    // The result counts the characters without the zero, and sqlcode 101 reports the cut.
    EXPECT_EQ(cvSyncProfileGetOption(text, small, sizeof small, 1, "", true), 4u);
    EXPECT_STREQ(small, "Tess");
    EXPECT_EQ(ctx_.sqlcode, 101);
    char none[8] = "x";
    EXPECT_EQ(cvSyncProfileGetOption(text, none, sizeof none, 0, "Missing", false), 0u);
}

// Row flags: bits 0-1 transaction mark, 2-3 delete mark, 4-5 upload history, 7-8 commit during a sync.
TEST(RowSyncOperation, TruthTable) {
    constexpr uint8_t C = kCVOwnerCommitted, O = 3;  // committed / owned by connection slot 3
    struct Row {
        // 0x018 has delete mark 2 and upload history 1, which gives action 6; 0x008 has the same
        // delete mark but no history and gives 0. 0x090 is a commit during a synchronisation with
        // history 1 and gives 1, while 0x080, without history, gives 2.
        uint16_t flags;
        uint8_t owner;
        // Matters for rows owned by a connection: flags 0x000 with owner 3 give 1 when it is true
        // and 0 when it is false. The connection's own insert, 0x001, stays at 0 even when it is
        // true.
        bool allSync;
        int action;
    } table[] = {
        // deleted without upload and never uploaded: nothing, whatever else holds
        {0x008, C, false, 0},
        {0x008, O, true, 0},
        {0x088, C, false, 0},
        // being sent by the running synchronisation: nothing
        {0x002, C, false, 0},
        {0x032, C, true, 0},
        {0x086, O, false, 0},
        // committed, no sync-commit mark: by the delete mark
        {0x000, C, false, 1},
        {0x010, C, false, 1},
        {0x004, C, false, 2},
        {0x014, C, false, 2},
        {0x018, C, false, 6},
        {0x028, C, true, 6},
        {0x00C, C, false, 2},
        {0x03C, C, false, 2},
        {0x001, C, false, 1},
        {0x005, C, false, 2},
        // owned by a connection: its own insert is not uploaded; all_sync tables upload; else history decides
        {0x001, O, true, 0},
        {0x011, O, false, 0},
        {0x000, O, true, 1},
        {0x004, O, true, 1},
        {0x000, O, false, 0},
        {0x004, O, false, 0},
        {0x010, O, false, 1},
        {0x024, O, false, 1},
        {0x01C, O, false, 1},
        {0x03C, O, false, 1},
        // committed during a synchronisation with something to upload: history gives update, else delete
        {0x080, C, false, 2},
        {0x090, C, false, 1},
        {0x0A4, O, false, 1},
        {0x084, O, true, 2},
        {0x081, O, false, 2},
        // committed during a synchronisation with nothing to upload, or both marks: nothing
        {0x100, C, false, 0},
        {0x130, C, true, 0},
        {0x180, C, false, 0},
        {0x1B4, O, true, 0},
    };
    for (const Row& r : table) {
        EXPECT_EQ(cvRowSyncOperation(r.flags, r.owner, r.allSync), r.action)
            << "flags 0x" << std::hex << r.flags << std::dec << " owner " << int(r.owner) << " all_sync " << r.allSync;
    }
}

}  // namespace
