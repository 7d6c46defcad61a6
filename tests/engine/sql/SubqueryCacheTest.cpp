// The sub-query value cache over a scripted row source: when it re-reads, reopens, resets and serves
// from its area.
#include "engine/sql/CVSubqueryCache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "ExprHarness.h"
#include "engine/core/db/CVCursor.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVStatement.h"

namespace {

// Rows 1..n with the value 10 * row (row r NULL when listed), counting what the cache asks of it.
class ScriptedSource final : public CVRowSource {
  public:
    // The state starts as kCVClosed, so a test can tell from opens whether the cache opened the
    // source itself.
    explicit ScriptedSource(int rows) : CVRowSource(kCVRsSubquery), rows_(rows) {}
    int Open(CVCursor*, int) override {
        ++opens;
        row_ = 0;
        return state_ = kCVBeforeFirst;
    }
    // The direction is added whole to the row number, so a larger step still counts as one fetch.
    // The position is clamped to 0 and rows_ + 1, which lets a step back from the end land on the
    // last row: with 3 rows, +1 from row 3 gives 4 and kCVAfterLast, then -1 gives row 3 again.
    // Calls that cannot move are counted too.
    int Fetch(CVCursor*, int direction) override {
        ++fetches;
        if (state_ == kCVBeforeFirst && direction < 0)
            return state_;
        if (state_ == kCVAfterLast && direction > 0)
            return state_;
        row_ += direction;
        if (row_ < 1) {
            row_ = 0;
            return state_ = kCVBeforeFirst;
        }
        if (row_ > rows_) {
            row_ = rows_ + 1;
            return state_ = kCVAfterLast;
        }
        return state_ = kCVOnRow;
    }
    // Goes back before row 1 like Open, but under its own counter, so tests can tell a rewind from
    // a reopen.
    int Reset(CVCursor*, int) override {
        ++resets;
        row_ = 0;
        return state_ = kCVBeforeFirst;
    }
    int Close(CVCursor*) override {
        ++closes;
        return state_ = kCVClosed;
    }
    int GetState(CVCursor*) override { return state_; }

    int row() const { return row_; }
    std::vector<int> nullRows;
    int opens = 0, fetches = 0, resets = 0, closes = 0;

  private:
    int rows_;
    int row_ = 0;
    int state_ = kCVClosed;
};

// State shared by the fixture and scriptedValue. The two int32_t members are the storage behind
// the addresses the callback hands out, so they must outlive each call.
struct Harness {
    ScriptedSource* source = nullptr;
    std::vector<std::optional<int32_t>> outer;  // current outer values (nullopt: NULL)
    int32_t current = 0;
    int32_t outerValue = 0;
};
// The callback's parameters carry no pointer to the fixture, so it finds the running test's
// harness here; SetUp sets it and TearDown clears it.
Harness* gHarness = nullptr;

// A negative index asks for the sub-query's value on the source's current row, and an index from 0
// for that outer value. NULL is answered as a null address with length -1, any other value as an
// address with length 0.
bool scriptedValue(CVSubqueryCache*, uint8_t** address, int* length, int index) {
    Harness& h = *gHarness;
    if (index < 0) {
        const int row = h.source->row();
        for (int n : h.source->nullRows)
            if (n == row) {
                *address = nullptr;
                *length = -1;
                return true;
            }
        h.current = 10 * row;
        *address = reinterpret_cast<uint8_t*>(&h.current);
        *length = 0;
        return true;
    }
    if (!h.outer[index]) {
        *address = nullptr;
        *length = -1;
        return true;
    }
    // All outer values share this one slot, so an address is good only until the next outer value
    // is asked for. It is separate from current, so reading an outer value leaves the row's value
    // intact.
    h.outerValue = *h.outer[index];
    *address = reinterpret_cast<uint8_t*>(&h.outerValue);
    *length = 0;
    return true;
}

class SubqueryCacheTest : public ExprTest {
  protected:
    void SetUp() override {
        ExprTest::SetUp();
        cvPoolInit(&statement_.pool);
        statement_.cursor = &cursor_;
        cursor_.statement = &statement_;
        gHarness = &harness_;
    }
    void TearDown() override {
        if (cache_ != nullptr)
            cvSubqueryCacheRelease(cache_);
        // The pool goes after the cache, which was created on the statement that holds this pool.
        cvPoolRelease(&statement_.pool);
        gHarness = nullptr;
        ExprTest::TearDown();
    }

    // The source belongs to the fixture: TearDown releases the cache, which closes it.
    ScriptedSource& Make(int rows, std::initializer_list<std::optional<int32_t>> outer, uint16_t entryLength = 0) {
        source_ = std::make_unique<ScriptedSource>(rows);
        ScriptedSource* source = source_.get();
        harness_.source = source;
        harness_.outer = outer;
        cache_ = cvSubqueryCacheCreate(&statement_, nullptr, source, &cursor_, scriptedValue, kCVInteger, 4);
        EXPECT_NE(cache_, nullptr);
        // Adds one entry per outer value, so the entry indexes match harness_.outer. A nonzero
        // entryLength declares them as texts of that length instead of 4-byte integers.
        for (size_t i = 0; i < harness_.outer.size(); ++i)
            cvSubqueryCacheAddEntry(cache_, entryLength ? kCVVarchar : kCVInteger, entryLength ? entryLength : 4);
        return *source;
    }

    // Opens the cache and reads every value ("N" for NULL).
    std::vector<std::string> ReadAll() {
        EXPECT_EQ(cvSubqueryCacheOpen(cache_), kCVBeforeFirst);
        std::vector<std::string> out;
        uint8_t* value = nullptr;
        bool isNull = false;
        while (cvSubqueryCacheNext(cache_, &value, &isNull)) {
            if (isNull) {
                out.push_back("N");
            } else {
                int32_t v;
                std::memcpy(&v, value, 4);
                out.push_back(std::to_string(v));
            }
            // Stops a cache that never reports its end; the overlong list then fails the caller's
            // comparison instead of hanging the test.
            if (out.size() > 1000)
                break;
        }
        // Closing the cache leaves the source open for the next read: the first test reads three
        // times and counts a single source close.
        EXPECT_EQ(cvSubqueryCacheClose(cache_), kCVClosed);
        return out;
    }

    static std::vector<std::string> Expected(int rows) {
        std::vector<std::string> v;
        for (int r = 1; r <= rows; ++r)
            v.push_back(std::to_string(10 * r));
        return v;
    }

    CVStatement statement_;
    CVCursor cursor_;
    Harness harness_;
    CVSubqueryCache* cache_ = nullptr;
    std::unique_ptr<ScriptedSource> source_;
};

TEST_F(SubqueryCacheTest, SameOuterValueIsServedFromTheAreaAndAChangeReopens) {
    ScriptedSource& source = Make(3, {7});
    EXPECT_EQ(ReadAll(), Expected(3));
    EXPECT_EQ(source.opens, 1);
    const int fetches = source.fetches;
    EXPECT_EQ(ReadAll(), Expected(3)) << "read again without a stale fourth value";
    EXPECT_EQ(source.opens, 1);
    EXPECT_EQ(source.fetches, fetches) << "cached rows are not fetched again";

    // The source gives the same rows whatever the outer value is, so only the counters below show
    // that the change from 7 to 8 was noticed.
    harness_.outer[0] = 8;
    EXPECT_EQ(ReadAll(), Expected(3));
    EXPECT_EQ(source.opens, 2);
    EXPECT_EQ(source.closes, 1);
}

TEST_F(SubqueryCacheTest, NullOuterValueEqualsALaterNull) {
    // Unlike SQL's NULL = NULL, which is UNKNOWN, two NULL outer values must match here, or the
    // second read would reopen the source.
    ScriptedSource& source = Make(2, {std::nullopt, 3});
    ReadAll();
    ReadAll();
    EXPECT_EQ(source.opens, 1);
    harness_.outer[0] = 0;  // NULL -> 0 is a change
    ReadAll();
    EXPECT_EQ(source.opens, 2);
}

TEST_F(SubqueryCacheTest, NullRowsKeepTheirNullBit) {
    ScriptedSource& source = Make(4, {1});
    // Setting this after Make is early enough, since the callback looks at the list each time a
    // row's value is read.
    source.nullRows = {2, 4};
    const std::vector<std::string> want{"10", "N", "30", "N"};
    EXPECT_EQ(ReadAll(), want);
    EXPECT_EQ(ReadAll(), want);
    EXPECT_EQ(source.opens, 1);
}

TEST_F(SubqueryCacheTest, MoreValuesThanFitAreReadByRepositioningTheSource) {
    ScriptedSource& source = Make(80, {1});
    EXPECT_EQ(ReadAll(), Expected(80));
    const int fetches = source.fetches;
    EXPECT_EQ(ReadAll(), Expected(80));
    EXPECT_EQ(source.opens, 1);
    EXPECT_GT(source.fetches, fetches);
    // Together with the check above, the second read must cost between 1 and 79 fetches: some
    // values come from the area and the rest from the source, without a second open.
    EXPECT_LT(source.fetches - fetches, 80) << "the cached first values cost no fetch";
}

TEST_F(SubqueryCacheTest, OuterValuesThatDoNotFitTurnCachingOff) {
    ScriptedSource& source = Make(3, {1}, 300);
    // The declared length of 300 is enough to set the flag while the entry is added, before
    // anything is opened or read.
    EXPECT_TRUE(cache_->flags & kCVCacheOverflow);
    EXPECT_EQ(ReadAll(), Expected(3));
    EXPECT_EQ(ReadAll(), Expected(3));
    EXPECT_EQ(source.opens, 1);
    EXPECT_EQ(source.resets, 1) << "every later open resets the source";
}

TEST_F(SubqueryCacheTest, ReadingPastTheEndAnswersFalseUntilTheNextOpen) {
    Make(1, {1});
    ASSERT_EQ(cvSubqueryCacheOpen(cache_), kCVBeforeFirst);
    uint8_t* value = nullptr;
    bool isNull = false;
    EXPECT_TRUE(cvSubqueryCacheNext(cache_, &value, &isNull));
    EXPECT_FALSE(cvSubqueryCacheNext(cache_, &value, &isNull));
    EXPECT_TRUE(cache_->flags & kCVCacheAtEnd);
    EXPECT_FALSE(cvSubqueryCacheNext(cache_, &value, &isNull));
    // Opened again with no close in between: this must clear the end flag and serve the single row
    // once more.
    ASSERT_EQ(cvSubqueryCacheOpen(cache_), kCVBeforeFirst);
    EXPECT_FALSE(cache_->flags & kCVCacheAtEnd);
    EXPECT_TRUE(cvSubqueryCacheNext(cache_, &value, &isNull));
}

TEST_F(SubqueryCacheTest, ReleaseClosesAnOpenSourceOnce) {
    ScriptedSource& source = Make(2, {1});
    ReadAll();
    EXPECT_EQ(statement_.subqueryCaches, cache_);
    cvSubqueryCacheReleaseAll(&statement_);
    EXPECT_EQ(statement_.subqueryCaches, nullptr);
    EXPECT_EQ(source.closes, 1);
    // The cache pointer must still be usable after ReleaseAll: another release answers kCVClosed
    // and does not close the source again. TearDown depends on this, because cache_ stays set and
    // is released there once more.
    EXPECT_EQ(cvSubqueryCacheRelease(cache_), kCVClosed);
    EXPECT_EQ(source.closes, 1);
}

}  // namespace
