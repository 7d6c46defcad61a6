// What database options and states do beyond recording a value: the page cache follows cache_allocation, and
// the connection that runs a synchronisation cannot be closed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/CVErrorPost.h"
#include "engine/kit/DbKit.h"

namespace {

class DbOptionEffectsTest : public DbKitTest {
  protected:
    int32_t set(const char* name, const char* value) {
        return on(ctx_, [&] {
            int option = 0;
            if (cvFindSettableOption(cvCurrentDatabase(), name, std::strlen(name), &option)) {
                cvDbSetOption(cvCurrentDatabase(), option, value, 0xFFFF);
            }
        });
    }
    std::string property(const char* name) {
        char text[160] = "unchanged";
        on(ctx_, [&] {
            int number = 0;
            if (cvFindDbPropertyName(cvCurrentDatabase(), name, std::strlen(name), &number)) {
                cvDbPropertyValue(cvCurrentDatabase(), number, text, sizeof text);
            }
        });
        return text;
    }
    CVPageCache& cache() { return cvDatabaseOfSlot(ctx_->ConnectionSlot())->store->cache; }
};

TEST_F(DbOptionEffectsTest, CacheAllocationResizesThePageCache) {
    createDb(ctx_, "cache.db", "cache_size=262144;cache_min_size=262144;cache_max_size=2097152");
    const uint32_t minimum = cache().minFrames;
    const uint32_t maximum = cache().maxFrames;
    ASSERT_LT(minimum, maximum);
    ASSERT_GE(minimum, cache().framesPerChunk);

    ASSERT_EQ(0, set("cache_allocation", "100")) << errorText(ctx_);
    EXPECT_EQ(maximum, cache().frames);
    EXPECT_EQ("100", property("cache_allocation"));

    // Shrinking writes dirty frames back first: what was committed stays readable.
    ASSERT_EQ(0, on(ctx_,
                    [] {
                        kitCreateTable("t", {{"id", kCVInteger}}, {{{0}}});
                        for (int i = 0; i < 200; ++i) {
                            kitInsert("t", {int64_t{i}});
                        }
                        cvCommit();
                    }))
        << errorText(ctx_);
    ASSERT_EQ(0, set("cache_allocation", "0")) << errorText(ctx_);
    EXPECT_EQ(minimum, cache().frames);
    EXPECT_EQ("0", property("cache_allocation"));
    size_t rows = 0;
    EXPECT_EQ(0, on(ctx_, [&] { rows = kitScan("t").size(); }));
    EXPECT_EQ(200u, rows);

    ASSERT_EQ(0, set("cache_allocation", "100"));
    EXPECT_EQ(maximum, cache().frames);
    EXPECT_EQ(kCVErrBadOptionValue, set("cache_allocation", "101"));
    EXPECT_EQ(maximum, cache().frames);
}

TEST_F(DbOptionEffectsTest, ClosingTheSynchronisingConnectionIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const uint8_t syncing = createDb(ctx_, "sync.db");
    CVContext* other = newContext();
    const uint8_t bystander = connect(other, "sync.db");
    ASSERT_LT(bystander, 16) << errorText(other);
    CVDatabase* db = cvDatabaseOfSlot(syncing);
    const uint8_t txSlot = cvEngineGlobals().connections[syncing].transactionSlot;
    cvDbBeginSynchronising(db, txSlot);

    EXPECT_DEATH(
        {
            cvSetFatalHandler(nullptr);
            cvDisconnect(ctx_, syncing);
        },
        "FATAL ERROR: SQLCODE=-1272");
    EXPECT_DEATH(
        {
            cvSetFatalHandler(nullptr);
            cvShutdownEngine(ctx_);
        },
        "SQLCODE=-1272");

    // Another connection of the database closes normally while the synchronisation runs.
    cvDisconnect(other, bystander);
    EXPECT_EQ(0, other->sqlcode) << errorText(other);
    EXPECT_EQ(kCVNoConnectionSlot, other->ConnectionSlot());

    cvDbEndSynchronising(db);
    EXPECT_FALSE(db->synchronising);
    cvDisconnect(ctx_, syncing);
    EXPECT_EQ(0, ctx_->sqlcode) << errorText(ctx_);
    EXPECT_EQ(1, fileState("sync.db"));
}

}  // namespace
