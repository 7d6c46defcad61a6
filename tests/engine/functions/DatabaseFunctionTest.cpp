// The system functions that read the current database, run as bodies inside a request on a real database
// file: properties, engine information, event queues, stored profiles and the upload count.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/CVCurrent.h"
#include "engine/core/events/CVEvents.h"
#include "engine/core/sync/CVSyncProfileStore.h"
#include "engine/core/values/CVCounted.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/kit/DbKit.h"
#include "engine/sql/functions/CVBuiltinFunctions.h"

namespace {

// Calls builtin functions by number inside a request on a freshly created database and compares
// the text form of what they return. Each test first fills the database through requests of its
// own, then makes its calls. The helper builds the arguments and the result holder outside the
// request, runs the one builtin inside it and turns the holder into text afterwards. Queues,
// profiles and rows outlive a single call, so the order of calls inside a test matters.
class DatabaseFunctionTest : public DbKitTest {
  protected:
    void SetUp() override {
        DbKitTest::SetUp();
        createDb(ctx_, "fn.db");
    }
    void TearDown() override {
        // Runs as a request because it needs a current database, and before the base TearDown for
        // the same reason.
        on(ctx_, [] { cvDropAllEventState(cvCurrentDatabase()); });
        DbKitTest::TearDown();
    }

    // Runs function id over text arguments (or an integer second argument) as one request: the result
    // text, "NULL" for no result; the request's sqlcode in code_.
    std::string Call(unsigned id, std::initializer_list<std::string> texts, uint16_t resultSize = 64,
                     const int64_t* number = nullptr) {
        // Holds the storage that refs is set from, so it has to live until the call is over.
        std::vector<std::unique_ptr<CVValue>> owned;
        for (const std::string& t : texts) {
            // One more than the text length, so that an empty text still gets a declared length of
            // 1.
            owned.push_back(std::make_unique<CVValue>(kCVVarchar, static_cast<uint16_t>(t.size() + 1)));
            owned.back()->SetCString(t.c_str());
        }
        if (number != nullptr) {
            owned.push_back(std::make_unique<CVValue>(kCVInteger, 0));
            owned.back()->SetBigint(*number);
        }
        std::vector<CVValue> refs(owned.size());
        for (size_t i = 0; i < owned.size(); ++i)
            refs[i].Set(0xFFFF, owned[i]->data, owned[i]->type, owned[i]->size);
        // Decides both the holder type and how the result is read, so another function with an
        // integer result has to be added here.
        bool integer = id == 28;
        CVValue out(integer ? kCVInteger : kCVVarchar, integer ? 0 : resultSize);
        // Starts as no result, so a request that ends before the assignment reads as "NULL".
        int answer = kCVFnNoResult;
        code_ = on(ctx_, [&] {
            answer = cvCallBuiltin(id, &out, CVFnArgs{refs.data(), nullptr, static_cast<uint16_t>(refs.size())});
        });
        if (answer != kCVFnResult)
            return "NULL";
        if (integer)
            return std::to_string(out.GetBigint());
        // The holder keeps a two-byte length and then the bytes: "3,4" is length 3 with the text
        // at offset 2.
        return std::string(reinterpret_cast<const char*>(out.data + 2), cvCountedLength(out.data));
    }
    std::string Call2(unsigned id, const std::string& text, int64_t number) { return Call(id, {text}, 64, &number); }

    // Overwritten by each Call, so a check of it has to come before the next one.
    int32_t code_ = 0;
};

TEST_F(DatabaseFunctionTest, DbPropertyReadsTheNamedProperty) {
    EXPECT_EQ(Call(41, {"Name"}), "fn");
    EXPECT_EQ(Call(41, {"casesensitive"}), "OFF") << "names match without regard to case";
    EXPECT_EQ(Call(41, {"global_database_id"}), "2147483647");
    // The path of the test directory can be longer than the default 64, and a result is cut at its
    // declared length.
    EXPECT_EQ(Call(41, {"File"}, 2000), path("fn.db"));
    EXPECT_EQ(Call(41, {"timestamp_format"}, 4).size(), 4u) << "cut at the result length";
    EXPECT_EQ(code_, 0);
    // An unknown name and a property that never got a value are NULL, and no error is left behind.
    EXPECT_EQ(Call(41, {"NoSuchProperty"}), "NULL");
    EXPECT_EQ(code_, 0);
    EXPECT_EQ(Call(41, {"qz_remote_id"}), "NULL");
    EXPECT_EQ(code_, 0);
}

TEST_F(DatabaseFunctionTest, QkfuncCountsLiveAndAllRowsOfATable) {
    on(ctx_, [] {
        kitCreateTable("T", {{"id", kCVInteger}, {"name", kCVVarchar, 20, true}}, {{{0}}});
        for (int64_t i = 1; i <= 4; ++i)
            kitInsert("T", {i, std::string("r")});
        // The four inserts are committed before one row is deleted, so 3 rows are live out of 4,
        // giving "3,4".
        cvCommit();
        kitDeleteWhere("T", int64_t{4});
    });
    EXPECT_EQ(Call(141, {"rowcount", "T"}), "3,4") << errorText(ctx_);
    EXPECT_EQ(Call(141, {"upload_unknown", ""}), "0");
    // The answer is still a text although the request fails, because Call looks at the answer and
    // not at code_.
    EXPECT_EQ(Call(141, {"rowcount", "Missing"}), "?");
    EXPECT_EQ(code_, -141);
}

TEST_F(DatabaseFunctionTest, QkeventCarriesANoteFromSendToRead) {
    EXPECT_EQ(Call(140, {"create_queue", "Q"}), "OK") << errorText(ctx_);
    // The note is a name, a colon and its parameters: read gives "E", get_parm gives "2" for b and
    // the whole list for "*".
    EXPECT_EQ(Call(140, {"Send", "Q", "E:a=1;b=2"}), "1");
    EXPECT_EQ(Call(140, {"get_parm", "Q", "b"}), "FAIL") << "no note in hand before a read";
    EXPECT_EQ(code_, kCVErrEventNoParameter);
    EXPECT_EQ(Call(140, {"read", "Q", "0"}), "E");
    EXPECT_EQ(Call(140, {"get_parm", "Q", "b"}), "2");
    EXPECT_EQ(Call(140, {"get_parm", "Q", "*"}), "a=1;b=2");
    EXPECT_EQ(Call(140, {"read", "Q", "0"}), "FAIL") << "the next read removes the note first";
    EXPECT_EQ(code_, kCVErrEventTimeout);
    EXPECT_EQ(Call(140, {"destroy_queue"}), "FAIL") << "a missing argument counts as empty";
    EXPECT_EQ(Call(140, {"bogus", "", ""}), "?");
    EXPECT_EQ(code_, -148);
}

TEST_F(DatabaseFunctionTest, StoredProfileOptionsShowNoPassword) {
    on(ctx_, [] {
        CVSyncProfileStore store(cvCurrentDatabase());
        EXPECT_TRUE(store.Create("p1", "TessaroUid=u;TessaroPwd=secret;Stream=http{host=h}"));
    });
    // Stops the test here, since what follows needs the profile.
    ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    EXPECT_EQ(Call(130, {"p1", "TessaroUid"}), "u");
    EXPECT_EQ(Call(130, {"p1", "TessaroPwd"}), "***");
    EXPECT_EQ(Call(130, {"p1", "Stream.host"}), "h");
    // An option absent from the profile is NULL without an error, while an unknown profile below
    // posts -1217.
    EXPECT_EQ(Call(130, {"p1", "ScriptVersion"}), "NULL");
    EXPECT_EQ(code_, 0);
    // Number 0 gives the whole list with a semicolon after each option; a number from 1 picks one
    // option without it, and 99 is past the end.
    EXPECT_EQ(Call2(131, "p1", 0), "TessaroUid=u;TessaroPwd=***;Stream=http{host=h};");
    EXPECT_EQ(Call2(131, "p1", 2), "TessaroPwd=***");
    EXPECT_EQ(Call2(131, "p1", 99), "NULL");
    EXPECT_EQ(Call(130, {"nope", "TessaroUid"}), "NULL");
    EXPECT_EQ(code_, -1217);
}

TEST_F(DatabaseFunctionTest, CountUploadRowsStopsAtTheThreshold) {
    on(ctx_, [] {
        kitCreateTable("T", {{"id", kCVInteger}}, {{{0}}});
        for (int64_t i = 1; i <= 5; ++i)
            kitInsert("T", {i});
        cvCommit();
    });
    int64_t all = std::stoll(Call2(28, "", 0));
    // Just a lower bound; the exact count is kept in all for the comparison below.
    EXPECT_GE(all, 5) << errorText(ctx_);
    EXPECT_EQ(Call2(28, "", 2), "2");
    EXPECT_EQ(Call2(28, "", -1), std::to_string(all)) << "a threshold below 1 counts every row";
    EXPECT_EQ(code_, 0);
}

TEST_F(DatabaseFunctionTest, ExplanationPrintsThePlanOfACompiledStatement) {
    on(ctx_, [] { kitCreateTable("t", {{"a", kCVInteger}, {"b", kCVInteger, 0, true}}, {{{0}}}); });
    EXPECT_EQ(Call(46, {"SELECT a FROM t WHERE b > 1"}, 200), "filter[scan(t)]");
    EXPECT_EQ(code_, 0);
    // Nothing to compile, or a text that does not compile: an empty plan and no error.
    EXPECT_EQ(Call(46, {""}), "");
    // An empty text is a result of length 0, which Call keeps apart from "NULL".
    EXPECT_EQ(Call(46, {"SELECT nosuch FROM t"}), "");
    EXPECT_EQ(code_, 0);
}

}  // namespace
