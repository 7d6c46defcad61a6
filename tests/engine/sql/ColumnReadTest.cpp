// A read-only query decodes only the columns its references use. Index key columns are stored first, so a
// used column may lie before columns it does not use: every access path must still give the used columns'
// values of the row it stands on, held here against the same rows read whole.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/values/CVValueTypes.h"
#include "engine/kit/DbKit.h"
#include "engine/sqlkit/SqlKit.h"

namespace {

using Rows = SqlKit::Rows;

// Indexes on the last columns: c6 and c5 are stored right after id, before c1 .. c4.
void createTable() {
    kitCreateTable("w",
                   {{"id", kCVInteger},
                    {"c1", kCVInteger, 0, true},
                    {"c2", kCVVarchar, 20, true},
                    {"c3", kCVInteger},
                    {"c4", kCVVarchar, 20, true},
                    {"c5", kCVInteger},
                    {"c6", kCVVarchar, 20}},
                   {{{0}}, {{6}, 0, 8, "w6"}, {{5}, 0, 8, "w5"}});
    for (int64_t id = 1; id <= 40; ++id) {
        const KitValue c1 = id % 7 == 0 ? KitValue{} : KitValue{id * 3};
        const KitValue c2 = id % 5 == 0 ? KitValue{} : KitValue{"v" + std::to_string(id * 11)};
        const KitValue c4 = id % 3 == 0 ? KitValue{} : KitValue{std::string(id % 9, 'q')};
        kitInsert("w", {id, c1, c2, id * id, c4, id % 6, std::string(id % 2 ? "k" : "m") + std::to_string(id)});
    }
}

class ColumnReadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(kit_.ok()) << kit_.errorText();
        ASSERT_EQ(kit_.run(createTable), 0);
        whole_ = Query("SELECT id, c1, c2, c3, c4, c5, c6 FROM w ORDER BY id");
        ASSERT_EQ(whole_.size(), 40u);
    }

    Rows Query(const std::string& sql) {
        Rows rows = kit_.query(sql);
        EXPECT_EQ(kit_.lastCode(), 0) << sql << ": " << kit_.errorText();
        return rows;
    }
    // The columns (0 id .. 6 c6) of the rows read whole that keep says, in id order.
    Rows Expected(const std::vector<int>& columns, const std::function<bool(const std::vector<std::string>&)>& keep) {
        Rows rows;
        for (const auto& row : whole_) {
            if (!keep(row))
                continue;
            std::vector<std::string> out;
            for (int c : columns)
                out.push_back(row[static_cast<size_t>(c)]);
            rows.push_back(out);
        }
        return rows;
    }
    static Rows Sorted(Rows rows) {
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // Without the row cache every fetch decodes the record (the cache would hand out the rows kept whole
    // since their insert).
    SqlKit kit_{"", SqlKitOpen{";disable_row_cache=1", "", false}};
    Rows whole_;
};

TEST_F(ColumnReadTest, EveryAccessPathGivesTheUsedColumnsOfItsRow) {
    const auto always = [](const std::vector<std::string>&) { return true; };
    const auto kRows = [](const std::vector<std::string>& r) { return r[6][0] == 'k' && r[6].size() == 2; };
    const auto fiveOrLess = [](const std::vector<std::string>& r) { return std::stoi(r[5]) <= 2; };
    // Table scan, lookup by key, like-scan, index range, ordering through a temporary table.
    EXPECT_EQ(Sorted(Query("SELECT c1, c4 FROM w")), Sorted(Expected({1, 4}, always)));
    EXPECT_EQ(Query("SELECT c3, c2 FROM w WHERE id = 12"),
              Expected({3, 2}, [](const std::vector<std::string>& r) { return r[0] == "12"; }));
    EXPECT_EQ(Sorted(Query("SELECT id, c2 FROM w WHERE c6 LIKE 'k_'")), Sorted(Expected({0, 2}, kRows)));
    EXPECT_EQ(Sorted(Query("SELECT c4 FROM w WHERE c6 LIKE 'k_'")), Sorted(Expected({4}, kRows)));
    EXPECT_EQ(Sorted(Query("SELECT c1, c3 FROM w WHERE c5 <= 2")), Sorted(Expected({1, 3}, fiveOrLess)));
    EXPECT_EQ(Query("SELECT id, c3 FROM w WHERE c5 <= 2 ORDER BY id"), Expected({0, 3}, fiveOrLess));
    Rows descending = Expected({2}, [](const std::vector<std::string>& r) { return r[5] == "1"; });
    std::reverse(descending.begin(), descending.end());  // c3 grows with id
    EXPECT_EQ(Query("SELECT c2 FROM w WHERE c5 = 1 ORDER BY c3 DESC"), descending);
    // A join whose inner side is read by an index on a late column.
    Rows joined = Query("SELECT a.id, b.c4 FROM w a JOIN w b ON b.c6 = a.c6 WHERE a.c5 = 3");
    EXPECT_EQ(Sorted(joined),
              Sorted(Expected({0, 4}, [](const std::vector<std::string>& r) { return r[5] == "3"; })));
}

// With the row cache: rows first read through an index by queries that walk past most of their columns,
// then read whole through the same index, give every value (the cache holds no value a fetch walked past).
TEST(ColumnReadCacheTest, RowsReadInPartThroughAnIndexReadWholeLater) {
    // Made, then opened again: the rows reach the cache only through the reads below.
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("column_read_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    struct Cleanup {
        std::filesystem::path folder;
        ~Cleanup() { std::filesystem::remove_all(folder); }
    } cleanup{folder};
    {
        SqlKit made(folder.string());
        ASSERT_TRUE(made.ok()) << made.errorText();
        ASSERT_EQ(made.run(createTable), 0);
    }
    SqlKit kit(folder.string(), SqlKitOpen{"", "", true});
    ASSERT_TRUE(kit.ok()) << kit.errorText();
    // The rows as createTable makes them.
    const auto row = [](int64_t id) {
        const auto n = [](int64_t v) { return std::to_string(v); };
        return std::vector<std::string>{n(id),
                                        id % 7 == 0 ? "NULL" : n(id * 3),
                                        id % 5 == 0 ? "NULL" : "v" + n(id * 11),
                                        n(id * id),
                                        id % 3 == 0 ? "NULL" : std::string(static_cast<size_t>(id % 9), 'q'),
                                        n(id % 6),
                                        (id % 2 ? "k" : "m") + n(id)};
    };
    const auto expected = [&](const std::vector<size_t>& columns, int64_t c5Max, int64_t c5Min) {
        Rows out;
        for (int64_t id = 1; id <= 40; ++id) {
            if (id % 6 > c5Max || id % 6 < c5Min)
                continue;
            std::vector<std::string> r;
            for (size_t c : columns)
                r.push_back(row(id)[c]);
            out.push_back(r);
        }
        return out;
    };
    // Range and equality walks of the c5 index, and the c6 index inside a sub-query, reading one column.
    EXPECT_EQ(kit.query("SELECT c3 FROM w WHERE c5 <= 2 ORDER BY id"), expected({3}, 2, 0));
    EXPECT_EQ(kit.query("SELECT c3 FROM w WHERE c5 = 3 ORDER BY id"), expected({3}, 3, 3));
    EXPECT_EQ(kit.query("SELECT c2 FROM w a WHERE EXISTS (SELECT 1 FROM w b WHERE b.c6 = a.c6 AND b.c5 = 4) "
                        "ORDER BY id"),
              expected({2}, 4, 4));
    EXPECT_EQ(kit.query("SELECT id, c1, c2, c3, c4, c5, c6 FROM w WHERE c5 <= 4 ORDER BY id"),
              expected({0, 1, 2, 3, 4, 5, 6}, 4, 0));
    EXPECT_EQ(kit.query("SELECT id, c1, c2, c3, c4, c5, c6 FROM w WHERE c6 LIKE 'k%' AND c5 = 3 ORDER BY id"),
              expected({0, 1, 2, 3, 4, 5, 6}, 3, 3));
}

}  // namespace
