// What a synchronisation's writes leave in the file: a delete spread over every page and a round of updates
// each need a copy of every page they change beside the pages the last checkpoint holds, and an explicit
// checkpoint gives those copies back. After each, the file is no longer than after the load (the writes
// only removed rows or changed fixed-size values) but for the few pages a checkpoint leaves at the end rather
// than cut, and a reopen finds every row left.
#include <filesystem>

#include "engine/api/ApiFixture.h"
#include "engine/core/storage/CVStore.h"

// A named namespace: the test batches put several test files into one unit.
namespace file_growth {

constexpr int64_t kRows = 20000;

std::string nameOf(int64_t id) {
    return "name " + std::to_string(id) + std::string(28, 'x');
}

class FileGrowthTest : public ApiTest {
  protected:
    uint64_t fileBytes() const { return std::filesystem::file_size(dir_ / "t.db"); }
    // A checkpoint leaves fewer than this many bytes the file does not need at its end.
    static uint64_t cutSlack(CVConnection* c) {
        return static_cast<uint64_t>(kCVCutFilePages) * static_cast<uint64_t>(c->GetDatabasePropertyInt("PageSize"));
    }

    // The rows left and the sum of their quantities, read after a reopen.
    void expectAfterReopen(CVConnection*& c, int32_t rows, int32_t qtySum, const char* where) {
        c->Close(nullptr);
        CVError error;
        c = CVDatabaseManager::OpenConnection(dbf().c_str(), &error);
        ASSERT_NE(nullptr, c) << where << ": " << text(&error);
        int32_t count = -1;
        int32_t sum = -1;
        EXPECT_TRUE(c->QueryFirstValue(&count, 4, kCVValueInt32, "SELECT COUNT(*) FROM items", nullptr)) << where;
        EXPECT_TRUE(c->QueryFirstValue(&sum, 4, kCVValueInt32, "SELECT SUM(qty) FROM items", nullptr)) << where;
        EXPECT_EQ(rows, count) << where;
        EXPECT_EQ(qtySum, sum) << where;
    }
};

TEST_F(FileGrowthTest, ExplicitCheckpointGivesTheWritesCopiesBack) {
    std::vector<KitRow> rows;
    int32_t sum = 0;
    for (int64_t id = 1; id <= kRows; ++id) {
        rows.push_back({id, nameOf(id), id % 7});
        sum += static_cast<int32_t>(id % 7);
    }
    CVConnection* c = createWithItems(rows);
    ASSERT_NE(nullptr, c);
    ASSERT_TRUE(c->Checkpoint()) << code(c);
    const uint64_t afterLoad = fileBytes();

    // Every third row: a change on every row page, in one commit.
    ASSERT_TRUE(c->ExecuteStatement("DELETE FROM items WHERE MOD(id, 3) = 0")) << code(c);
    ASSERT_TRUE(c->Commit()) << code(c);
    EXPECT_GT(fileBytes(), afterLoad);  // the commit's copies beside the load's pages
    int32_t left = 0;
    for (int64_t id = 1; id <= kRows; ++id) {
        if (id % 3 == 0) {
            sum -= static_cast<int32_t>(id % 7);
        } else {
            ++left;
        }
    }
    ASSERT_TRUE(c->Checkpoint()) << code(c);
    EXPECT_LE(fileBytes(), afterLoad + cutSlack(c));
    expectAfterReopen(c, left, sum, "after the delete");
    ASSERT_NE(nullptr, c);

    // Keyed updates in commits of a thousand, as a synchronisation applies them.
    for (int64_t from = 1; from <= kRows; from += 1000) {
        const std::string range = std::to_string(from) + " AND " + std::to_string(from + 999);
        ASSERT_TRUE(c->ExecuteStatement(("UPDATE items SET qty = qty + 1 WHERE id BETWEEN " + range).c_str()))
            << code(c);
        ASSERT_TRUE(c->Commit()) << code(c);
    }
    ASSERT_TRUE(c->Checkpoint()) << code(c);
    EXPECT_LE(fileBytes(), afterLoad + cutSlack(c));
    expectAfterReopen(c, left, sum + left, "after the updates");
    ASSERT_NE(nullptr, c);
    c->Close(nullptr);
}

}  // namespace file_growth
