// The application log ring: entry texts, positions that wrap, the shared keys of the store, resizing, engine
// statuses, change reports, and a store that keeps nothing.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "messaging/common/Assert.h"
#include "messaging/device/AppLog.h"

namespace {

struct Report {
    ETUINT32 position;
    int kind;
    ETUINT32 code;
};

std::mutex g_reportsMutex;
std::vector<Report> g_reports;  // under g_reportsMutex

void record(ETUINT32 position, int kind, ETUINT32 code, long long) {
    std::lock_guard<std::mutex> lock(g_reportsMutex);
    g_reports.push_back({position, kind, code});
}

class AppLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store_ = std::make_shared<MemoryAppLogKeyStore>();
        std::lock_guard<std::mutex> lock(g_reportsMutex);
        g_reports.clear();
    }
    std::map<std::string, std::string> keys() { return store_->Snapshot(); }
    std::vector<Report> reports() {
        std::lock_guard<std::mutex> lock(g_reportsMutex);
        return g_reports;
    }

    std::shared_ptr<MemoryAppLogKeyStore> store_;
};

TEST(AppLogEntry, TextsAndTheirParts) {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 31;
    t.tm_hour = 8;
    t.tm_min = 9;
    t.tm_sec = 10;
    EXPECT_EQ(CAppLog::FormatEntry(CAppLog::kError, t, 20003, "Can't open Datastore:9"),
              "E: 20240131T080910,20003,Can't open Datastore:9");
    EXPECT_EQ(CAppLog::FormatEntry(CAppLog::kStatus, t, 3, ""), "S: 20240131T080910,3,");
    EXPECT_EQ(CAppLog::FormatEntry(CAppLog::kStatus, t, 0xFFFFFFFFu, nullptr), "S: 20240131T080910,-1,");

    const auto entry = CAppLog::SplitEntry("E: 20240131T080910,20003,Can't open Datastore:9");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->kind, CAppLog::kError);
    EXPECT_EQ(entry->code, 20003u);
    EXPECT_EQ(entry->time.tm_year, 124);
    EXPECT_EQ(entry->time.tm_mday, 31);
    EXPECT_EQ(entry->time.tm_sec, 10);
    for (const char* bad : {"X: 20240131T080910,1,", "E: 2024013T080910,1,", "E: 20240131X080910,1,",
                            "E: 20240131T080910,1", "E: 20240131T080910,,", "E: 2024O131T080910,1,", ""})
        EXPECT_FALSE(CAppLog::SplitEntry(bad)) << bad;
}

TEST(AppLogEntry, NextPositionWraps) {
    EXPECT_EQ(CAppLog::GetNextPos(0, 10), 1u);
    EXPECT_EQ(CAppLog::GetNextPos(9, 10), 10u);
    EXPECT_EQ(CAppLog::GetNextPos(10, 10), 1u);
}

TEST_F(AppLogTest, TheRingWrapsOverItsOldestEntries) {
    CAppLog log(store_);
    EXPECT_FALSE(log.Init(0, nullptr));
    ASSERT_TRUE(log.Init(3, nullptr));
    EXPECT_EQ(keys(), (std::map<std::string, std::string>{{"CurPos", "0"}, {"Size", "3"}}));
    for (ETUINT32 code = 1; code <= 5; ++code)
        ASSERT_TRUE(log.LogError(code, ("error " + std::to_string(code)).c_str()));
    auto k = keys();
    EXPECT_EQ(k["CurPos"], "2");
    ASSERT_TRUE(CAppLog::SplitEntry(k["1"]));
    EXPECT_EQ(CAppLog::SplitEntry(k["1"])->code, 4u);
    EXPECT_EQ(CAppLog::SplitEntry(k["2"])->code, 5u);
    EXPECT_EQ(CAppLog::SplitEntry(k["3"])->code, 3u);
    EXPECT_NE(k["2"].find(",5,error 5"), std::string::npos);
    EXPECT_EQ(k.count("4"), 0u);

    // A second Init changes nothing; after Uninit nothing is written.
    EXPECT_TRUE(log.Init(8, nullptr));
    EXPECT_EQ(log.Size(), 3u);
    log.Uninit();
    EXPECT_FALSE(log.LogError(6, "late"));
    EXPECT_EQ(keys()["CurPos"], "2");
}

TEST_F(AppLogTest, ShrinkingClearsTheStoreAndEngineStatusesAreKept) {
    for (int i = 1; i <= 50; ++i)
        ASSERT_TRUE(store_->SetString(std::to_string(i), "old"));
    ASSERT_TRUE(store_->SetInt("Size", 50));
    ASSERT_TRUE(store_->SetInt("CurPos", 17));
    CAppLog log(store_);
    ASSERT_TRUE(log.LogStatus(1, "before", 2) == false);  // not initialised: the status is still kept
    EXPECT_EQ(log.EngineStatus(), 2u);
    ASSERT_TRUE(log.Init(10, nullptr));
    EXPECT_EQ(keys(), (std::map<std::string, std::string>{{"CurPos", "0"}, {"EngStat", "2"}, {"Size", "10"}}));

    ASSERT_TRUE(log.LogStatus(3, "Status Event: Connected", 1));
    EXPECT_EQ(keys()["EngStat"], "1");
    ASSERT_TRUE(store_->SetString("EngStat", "x"));
    ASSERT_TRUE(log.LogStatus(3, "again", 0));  // 0 leaves "EngStat" alone
    ASSERT_TRUE(log.LogStatus(3, "same", 1));   // so does the status already kept
    EXPECT_EQ(keys()["EngStat"], "x");
    EXPECT_EQ(keys()["CurPos"], "3");
    EXPECT_EQ(keys()["1"].substr(0, 3), "S: ");

    // Growing keeps the entries.
    CAppLog larger(store_);
    ASSERT_TRUE(larger.Init(20, nullptr));
    EXPECT_EQ(keys()["Size"], "20");
    EXPECT_EQ(keys()["CurPos"], "3");
    EXPECT_EQ(keys().count("1"), 1u);
}

TEST_F(AppLogTest, TwoRingsShareTheKeysAndKeepTheirOwnSizes) {
    CAppLog small(store_);
    CAppLog big(store_);
    ASSERT_TRUE(big.Init(5, nullptr));
    ASSERT_TRUE(small.Init(2, nullptr));  // smaller: resets the shared store
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(big.LogError(static_cast<ETUINT32>(i), "big"));
    EXPECT_EQ(keys()["CurPos"], "4");
    ASSERT_TRUE(small.LogError(9, "small"));  // a position beyond its size: starts again at 1
    EXPECT_EQ(keys()["CurPos"], "1");
    EXPECT_EQ(CAppLog::SplitEntry(keys()["1"])->code, 9u);
}

TEST_F(AppLogTest, ConcurrentWritersGetDistinctPositions) {
    CAppLog log(store_);
    ASSERT_TRUE(log.Init(400, nullptr));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < 50; ++i)
                (void)log.LogError(static_cast<ETUINT32>(t * 100 + i), "x");
        });
    for (auto& thread : threads)
        thread.join();
    auto k = keys();
    EXPECT_EQ(k["CurPos"], "200");
    std::vector<bool> seen(400, false);
    for (int position = 1; position <= 200; ++position) {
        const auto entry = CAppLog::SplitEntry(k[std::to_string(position)]);
        ASSERT_TRUE(entry) << position;
        EXPECT_FALSE(seen[entry->code]);
        seen[entry->code] = true;
    }
}

TEST_F(AppLogTest, NewEntriesAreReportedInOrderAcrossTheWrap) {
    CAppLog log(store_);
    ASSERT_TRUE(log.Init(3, record));
    for (ETUINT32 code = 10; code < 15; ++code)
        ASSERT_TRUE(code % 2 == 0 ? log.LogError(code, "e") : log.LogStatus(code, "s", 0));
    const std::vector<Report> got = reports();
    ASSERT_EQ(got.size(), 5u);
    const ETUINT32 positions[] = {1, 2, 3, 1, 2};
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].position, positions[i]);
        EXPECT_EQ(got[i].code, 10 + i);
        EXPECT_EQ(got[i].kind, i % 2 == 0 ? CAppLog::kError : CAppLog::kStatus);
    }

    // A report of the position just reported again brings nothing new; after Uninit nothing is reported.
    log.Notify(2);
    EXPECT_EQ(reports().size(), 5u);
    log.Uninit();
    ASSERT_TRUE(store_->SetInt("CurPos", 3));
    EXPECT_EQ(reports().size(), 5u);
}

TEST_F(AppLogTest, AStoreThatKeepsNothing) {
    auto none = std::make_shared<NullAppLogKeyStore>();
    EXPECT_EQ(none->GetInt("Size"), 0);
    EXPECT_FALSE(none->GetString("CurPos"));
    EXPECT_FALSE(none->SetInt("Size", 3));
    EXPECT_FALSE(none->SetString("1", "x"));
    EXPECT_TRUE(none->Clear());

    CAppLog log(none);
    EXPECT_FALSE(log.Init(10, record));  // no change reports: stays uninitialised
    EXPECT_FALSE(log.IsInitialized());
    ASSERT_TRUE(log.Init(10, nullptr));
    EXPECT_FALSE(log.LogError(1, "lost"));  // the messaging log line is the only trace
}

}  // namespace
