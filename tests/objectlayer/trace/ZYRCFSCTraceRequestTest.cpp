/*
 * Checks the exact text of the call-trace records: plain records, detail records with entity
 * state, statement and parameters, and the synchronization summary. Tests build a record from
 * optional fields, replace or clear its thread name so that the text is predictable, and compare
 * description() with the expected string. They also fix which values are masked and how the global
 * trace level changes the summary. Absent and empty fields are treated differently throughout, so
 * the expected strings depend on that distinction.
 */
#include "objectlayer/trace/ZYRCFSCTraceRequest.h"

#include <gtest/gtest.h>

#include <regex>

#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/trace/ZYRCFSCTraceSync.h"
#include "platform/text/Utf.h"

namespace objectlayer {
namespace {

// Each request record ends with this separator, including the line breaks on both sides.
constexpr char16_t kRule[] = u"\n===============================\n";

std::u16string withRule(std::u16string body) {
    return body + kRule;
}

using Text = std::optional<std::u16string>;
using OptionalDate = std::optional<platform::Date>;

// One row of the table: the arguments of a plain record and its full text. An empty optional
// leaves the field and its label out, whereas empty text keeps the label, as the last row shows
// with MBO: and nothing after it.
struct RecordCase {
    const char* name;
    Text mbo, function, key, group;
    OptionalDate begin, end;
    int64_t count;
    Text context;
    std::u16string expected;
};

TEST(ZYRCFSCTraceRequestText, PlainRecordShapes) {
    const platform::Date epoch = platform::Date::fromTimeIntervalSince1970(0);
    const platform::Date begin = platform::Date::fromTimeIntervalSince1970(1766000000.25);
    // With both dates the text gives the duration, 0.5015 - 0.5 s = 1.500000 ms; with only one it
    // gives that moment in UTC. ROWS appears when there is an entity or the count is not zero, and
    // the context gets its MESSAGE label only when ROWS is present.
    const std::vector<RecordCase> cases = {
        {"finder",
         u"PDV",
         u"findAll",
         {},
         {},
         platform::Date(0.5),
         platform::Date(0.5015),
         3,
         {},
         withRule(u"OAPI: \nTHREAD:{0x1}\tINVOCATION TIME:1.500000 ms\tMBO:PDV\tFUNC:findAll\tROWS:3 \t")},
        {"begin only, UTC",
         {},
         {},
         {},
         {},
         epoch,
         {},
         0,
         u"x",
         withRule(u"OAPI: \nTHREAD:{0x1}\tTIMESTAMP:1970-01-01 00:00:00.000\tx")},
        {"end only",
         {},
         {},
         {},
         {},
         {},
         begin,
         0,
         u"x",
         withRule(u"OAPI: \nTHREAD:{0x1}\tTIMESTAMP:2025-12-17 19:33:20.250\tx")},
        {"entity with zero rows",
         u"PDV",
         {},
         {},
         {},
         {},
         {},
         0,
         {},
         withRule(u"OAPI: \nTHREAD:{0x1}\tMBO:PDV\tROWS:0 \t")},
        {"context only", {}, {}, {}, {}, {}, {}, 0, u"ctx", withRule(u"OAPI: \nTHREAD:{0x1}\tctx")},
        {"context with rows",
         {},
         {},
         {},
         {},
         {},
         {},
         3,
         u"ctx",
         withRule(u"OAPI: \nTHREAD:{0x1}\tROWS:3 \tMESSAGE:ctx")},
        {"all fields",
         u"PDV",
         u"save",
         u"42",
         u"SyncGrpPdvData",
         {},
         {},
         1,
         u"ok",
         withRule(u"OAPI: \nTHREAD:{0x1}\tMBO:PDV\tSURROGATE_KEY:42\tFUNC:save\tSYNCGROUP:SyncGrpPdvData\tROWS:1 "
                  u"\tMESSAGE:ok")},
        {"empty text is present",
         u"",
         {},
         {},
         {},
         {},
         {},
         0,
         u"",
         withRule(u"OAPI: \nTHREAD:{0x1}\tMBO:\tROWS:0 \tMESSAGE:")},
    };
    for (const auto& c : cases) {
        auto record =
            ZYRCFSCTraceRequest::initWithParams(c.mbo, c.function, c.key, c.group, c.begin, c.end, c.count, c.context);
        // The real name differs from run to run, so a fixed one is set before the comparison.
        record->setThreadName(u"{0x1}");
        // Both sides are converted to UTF-8 so that a mismatch is printed as readable text.
        EXPECT_EQ(platform::u8(record->description()), platform::u8(c.expected)) << c.name;
    }
}

TEST(ZYRCFSCTraceRequestText, ThreadNameIsTheCallingThreadsHexIdentity) {
    auto record = ZYRCFSCTraceRequest::initWithParams({}, {}, {}, {}, {}, {}, 0, {});
    ASSERT_TRUE(record->threadName());
    const std::string name = platform::u8(*record->threadName());
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(\{0x[0-9a-f]+\})"))) << name;
    // The name is taken from the thread that builds the record, which here is also the thread
    // asking for it.
    EXPECT_EQ(record->threadName(), ZYRCFSCTraceRequest::currentThreadName());
    // A record from getInstance() carries no thread name, so its text is just the heading and the
    // separator.
    EXPECT_FALSE(ZYRCFSCTraceRequest::getInstance()->threadName());
    EXPECT_EQ(ZYRCFSCTraceRequest::getInstance()->description(), std::u16string(u"OAPI: \n") + kRule);
}

TEST(ZYRCFSCTraceDetailRequestText, FlagsFollowTheKeyWithoutATab) {
    // All five flags are true but there is no key. The flags are part of the key's text, so none
    // of them is printed.
    auto noKey = ZYRCFSCTraceDetailRequest::initWithParams(u"PDV", u"save", {}, {}, {}, {}, 0, {}, true, true, true,
                                                           true, true, {}, {});
    // Clearing the thread name removes the whole THREAD field, which keeps the expected strings
    // short.
    noKey->setThreadName({});
    EXPECT_EQ(noKey->description(), withRule(u"OAPI: \nMBO:PDV\tFUNC:save\tROWS:0 \t"));

    auto keyed = ZYRCFSCTraceDetailRequest::initWithParams(u"PDV", u"save", u"7", {}, {}, {}, 0, {}, false, false,
                                                           false, false, false, u"UPDATE t SET a=?", u"[1]");
    keyed->setThreadName({});
    // The opening bracket directly follows the key 7, and the tab comes after the closing one.
    // Statement and parameters stand between FUNC and ROWS.
    EXPECT_EQ(keyed->description(),
              withRule(u"OAPI: \nMBO:PDV\tSURROGATE_KEY:7(isNew:F,isPending:F,isUpdated:F,isCreated:F,isDeleted:F)\t"
                       u"FUNC:save\tQUERY:UPDATE t SET a=?\tPARAMETER:[1]\tROWS:0 \t"));
}

TEST(ZYRCFSCTraceDetailRequestText, StatementsAndValuesKeepNoSecret) {
    struct Case {
        Text sql, parameters, context;
        std::u16string expected;  // the text from "QUERY:" on, without the separator line
    };
    // Values are matched to placeholders by position: for name = ? and pwd = ?, the list
    // bob;s3cret gives bob;***. The trailing skip= and take= entries are not counted as values and
    // stay readable. Secrets recognizable by their own wording, such as password=abc, are masked
    // even under a harmless column.
    const std::vector<Case> table = {
        {u"PRAGMA key='k3y'", {}, {}, u"QUERY:PRAGMA key='***'\tROWS:0 \t"},
        {u"select * from t where note = ?", u"PRAGMA key='secret' password=abc", {},
         u"QUERY:select * from t where note = ?\tPARAMETER:PRAGMA key='***' password=***\tROWS:0 \t"},
        {u"select * from t where name = ? and pwd = ?", u"bob;s3cret;skip=0;take=10", {},
         u"QUERY:select * from t where name = ? and pwd = ?\tPARAMETER:bob;***;skip=0;take=10\tROWS:0 \t"},
        {u"insert into t (name, token) values (?, ?)", u"bob;t0k3n;", {},
         u"QUERY:insert into t (name, token) values (?, ?)\tPARAMETER:bob;***;\tROWS:0 \t"},
        // A value holding the separator: the values no longer match the placeholders, so none is shown.
        {u"select * from t where a = ? and b = ?", u"x;y;z;", {},
         u"QUERY:select * from t where a = ? and b = ?\tPARAMETER:***;***;***;\tROWS:0 \t"},
        // No statement to match the values with: none is shown.
        {{}, u"s3cret;", {}, u"PARAMETER:***;\tROWS:0 \t"},
        {u"select 1", u"", u"Authorization: Basic dXNlcjpwYXNz",
         u"QUERY:select 1\tPARAMETER:\tROWS:0 \tMESSAGE:Authorization: Basic ***"},
    };
    for (const auto& c : table) {
        auto record = ZYRCFSCTraceDetailRequest::initWithParams(u"PDV", {}, {}, {}, {}, {}, 0, c.context, false,
                                                                false, false, false, false, c.sql, c.parameters);
        record->setThreadName({});
        // The parameters serve as the failure label, since the rows of the table have no names.
        EXPECT_EQ(platform::u8(record->description()), platform::u8(withRule(u"OAPI: \nMBO:PDV\t" + c.expected)))
            << platform::u8(c.parameters.value_or(u""));
    }
    // Plain records: the context is redacted as well.
    auto error = ZYRCFSCTraceRequest::initWithParams({}, {}, {}, {}, {}, {}, 0, u"ERROR=open failed, pwd=abc");
    error->setThreadName({});
    EXPECT_EQ(error->description(), withRule(u"OAPI: \nERROR=open failed, pwd=***"));
}

// The two orders differ in the last three flags: argument 12 is deleted but is printed last, and
// argument 13 is updated but is printed third.
TEST(ZYRCFSCTraceDetailRequestText, InitialiserFlagOrderDiffersFromTheTextOrder) {
    // Arguments 9..13 are new, pending, created, deleted, updated; the text lists new, pending, updated, created,
    // deleted.
    const std::vector<std::pair<int, std::u16string>> table = {
        {0, u"isNew:T,isPending:F,isUpdated:F,isCreated:F,isDeleted:F"},
        {1, u"isNew:F,isPending:T,isUpdated:F,isCreated:F,isDeleted:F"},
        {2, u"isNew:F,isPending:F,isUpdated:F,isCreated:T,isDeleted:F"},
        {3, u"isNew:F,isPending:F,isUpdated:F,isCreated:F,isDeleted:T"},
        {4, u"isNew:F,isPending:F,isUpdated:T,isCreated:F,isDeleted:F"},
    };
    for (const auto& [position, flags] : table) {
        bool f[5] = {false, false, false, false, false};
        // Only one flag is true per round, so two swapped arguments can't cancel each other out.
        f[position] = true;
        // The key k is needed because the flags are printed only together with a key.
        auto record = ZYRCFSCTraceDetailRequest::initWithParams({}, {}, u"k", {}, {}, {}, 0, {}, f[0], f[1], f[2], f[3],
                                                                f[4], {}, {});
        EXPECT_NE(record->description().find(u"SURROGATE_KEY:k(" + flags + u")\t"), std::u16string::npos) << position;
    }
}

TEST(ZYRCFSCTraceSyncText, EntityNamesOnlyAtLevelTwo) {
    auto sync = ZYRCFSCTraceSync::getInstance();
    EXPECT_EQ(
        sync->description(),
        u"\n{tables=0, SentInserts=0, SentUpdates=0, SentDeletes=0, RcvdInserts=0, RcvdUpdates=0, RcvdDeletes=0}\n");

    // The names are printed in the order they were added, PDV, ACTVT, ALERT; sorting by key would
    // put PDV last. The number of tables is the size of this map.
    auto map = std::make_shared<platform::DictionaryBox>();
    map->set(u"kolva_1_0_pdv", std::make_shared<platform::StringBox>(u"PDV"));
    map->set(u"kolva_1_0_actvt", std::make_shared<platform::StringBox>(u"ACTVT"));
    map->set(u"kolva_1_0_alert", std::make_shared<platform::StringBox>(u"ALERT"));
    sync->setMBOMap(map);
    sync->setInsertRowsSent(1);
    sync->setUpdateRowsSent(2);
    sync->setDeleteRowsSent(3);
    sync->setInsertRowsRecvd(4);
    sync->setUpdateRowsRecvd(5);
    // Larger than 32 bits can hold, so the counters must be 64 bits wide from the setter to the
    // text.
    sync->setDeleteRowsRecvd(6000000000);

    // The trace level is global, so it is saved here and restored at the end for the tests that
    // follow.
    const int32_t saved = ZYRCFSCTrace::getTraceLevel();
    ZYRCFSCTrace::setTraceLevel(1);
    EXPECT_EQ(sync->description(),
              u"\n{tables=3, SentInserts=1, SentUpdates=2, SentDeletes=3, RcvdInserts=4, "
              u"RcvdUpdates=5, RcvdDeletes=6000000000}\n");
    // The same object now prints differently, which shows that the level is read when the text is
    // built and not when the record is filled.
    ZYRCFSCTrace::setTraceLevel(2);
    EXPECT_EQ(sync->description(),
              u"\n{MBOS = PDV,ACTVT,ALERT\ntables=3, SentInserts=1, SentUpdates=2, SentDeletes=3, "
              u"RcvdInserts=4, RcvdUpdates=5, RcvdDeletes=6000000000}\n");

    auto copy = ZYRCFSCTraceSync::getInstance();
    copy->copyAll(*sync);
    // After copyAll both records point to the same map, so a later change to it shows up in both.
    EXPECT_EQ(copy->MBOMap(), map);  // shared, not copied
    EXPECT_EQ(copy->description(), sync->description());
    ZYRCFSCTrace::setTraceLevel(saved);
}

}  // namespace
}  // namespace objectlayer
