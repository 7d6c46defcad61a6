// Pages by an index's order with a tie-breaker (TOP n START AT k ... ORDER BY day, id over an index on day
// alone): the table is read in the index's order, the runs of days wholly before the page are passed over
// in the index without their rows being read, and only the rest is sorted. Every page is held against the same
// query over a copy of the table that has no index but its primary key, on both connections while one holds
// uncommitted inserts, deletes and updates (of the key and of other columns), and after it commits.
#include <regex>
#include <string>
#include <vector>

#include "ApiFixture.h"

namespace {

constexpr int kNotes = 90;

class PageWalkTest : public ApiTest {
  protected:
    static void Run(CVConnection* c, const std::string& sql) {
        ASSERT_TRUE(c->ExecuteStatement(sql.c_str())) << sql << ": " << code(c);
    }
    static void Both(CVConnection* c, const std::string& sql) {
        for (const char* table : {"notes", "notes_copy"}) {
            std::string text = sql;
            text.replace(text.find("{t}"), 3, table);
            Run(c, text);
        }
    }
    // The ids of a page, as "3 9 12 ", and the plan over the indexed table.
    static std::string Page(CVConnection* c, const std::string& table, int start, std::string* plan = nullptr) {
        const std::string sql = "SELECT TOP 4 START AT " + std::to_string(start) + " id, title FROM " + table +
                                " ORDER BY day, id";
        CVPreparedStatement* q = c->PrepareStatement(sql.c_str());
        if (q == nullptr)
            return "prepare failed";
        CVResultSet* rows = q->ExecuteQuery();
        std::string out = rows == nullptr ? "no result set" : "";
        while (rows != nullptr && rows->Next())
            out += std::to_string(rows->GetInt(1)) + " ";
        if (rows != nullptr)
            rows->Close();
        if (plan != nullptr)
            *plan = planOf(q);
        q->Close();
        return out;
    }
    // Every page from the first to past the end agrees with the copy's.
    static void ExpectPagesAgree(CVConnection* c, const char* when) {
        for (int start : {1, 2, 5, 6, 7, 12, 13, 30, 44, 61, 85, 88, 90, 91, 100, 120}) {
            std::string plan;
            EXPECT_EQ(Page(c, "notes", start, &plan), Page(c, "notes_copy", start)) << when << ", page at " << start;
            EXPECT_EQ(std::regex_replace(plan, std::regex(":[0-9]+"), ""), "rowlimit[temp[scan(notes,notes_day)]]");
        }
    }
};

TEST_F(PageWalkTest, PagesAgreeWithASortOfTheWholeTableThroughOpenTransactions) {
    CVError error;
    CVConnection* a = CVDatabaseManager::CreateDatabase(dbf().c_str(), nullptr, &error);
    ASSERT_NE(a, nullptr) << error.sqlcode;
    Both(a, "CREATE TABLE {t} (id INTEGER PRIMARY KEY, day INTEGER, title VARCHAR(40))");
    Run(a, "CREATE INDEX notes_day ON notes (day)");
    // Fifteen days of six notes, some without a day, inserted from the last id down, so that the rows'
    // order in the table is not the ids'.
    for (int id = kNotes; id >= 1; --id) {
        const std::string day = id % 13 == 0 ? "NULL" : std::to_string(id * 7 % 15);
        Both(a, "INSERT INTO {t} VALUES (" + std::to_string(id) + ", " + day + ", 'nota " + std::to_string(id) + "')");
    }
    ASSERT_TRUE(a->Commit());
    ExpectPagesAgree(a, "committed");
    // By hand: the notes without a day (13, 26, .., 78) come first, then day 0's: 15, 30, .., 90.
    EXPECT_EQ(Page(a, "notes", 1), "13 26 39 52 ");
    EXPECT_EQ(Page(a, "notes", 6), "78 15 30 45 ");
    // A deep page reads the rows of the day it starts in and those up to its end (and one more), not the 60
    // before it: day 10's six (rows 61 to 66, ids 10, 25, .., 85), then the first of day 11.
    std::string plan;
    EXPECT_EQ(Page(a, "notes", 61, &plan), "10 25 40 55 ");
    EXPECT_EQ(plan, "rowlimit:4[temp:4[scan:7(notes,notes_day)]]");

    CVConnection* b = CVDatabaseManager::OpenConnection(dbf().c_str(), &error);
    ASSERT_NE(b, nullptr) << error.sqlcode;
    for (int id = 200; id < 220; ++id)
        Both(b, "INSERT INTO {t} VALUES (" + std::to_string(id) + ", " + std::to_string(id % 4) + ", 'nueva')");
    Both(b, "DELETE FROM {t} WHERE id % 9 = 0");
    Both(b, "UPDATE {t} SET title = 'cambiada' WHERE id % 5 = 1");  // no key changed: no entries of their own
    Both(b, "UPDATE {t} SET day = 14 - day WHERE id % 7 = 3");
    ExpectPagesAgree(b, "b's open transaction on b");
    ExpectPagesAgree(a, "b's open transaction on a");
    ASSERT_TRUE(b->Commit());
    ExpectPagesAgree(a, "b committed, on a");
    ExpectPagesAgree(b, "b committed, on b");
    b->Close(nullptr);
    a->Close(nullptr);
}

// Days of twenty tasks and pages of three: a page within a day's first rows reads only the day's sort keys
// and then its own rows. The tie-breaker is the id, or a number that repeats and may be NULL (whose rows go
// one by one as before), in either direction; every page is held against the same query over the copy
// without the index, on both connections while one holds uncommitted inserts, deletes and updates, and
// after it commits.
TEST_F(PageWalkTest, PagesWithinLongRunsOfTiesAgreeThroughOpenTransactions) {
    CVError error;
    CVConnection* a = CVDatabaseManager::CreateDatabase(dbf().c_str(), nullptr, &error);
    ASSERT_NE(a, nullptr) << error.sqlcode;
    const auto both = [&](CVConnection* c, const std::string& sql) {
        for (const char* table : {"tasks", "tasks_copy"}) {
            std::string text = sql;
            text.replace(text.find("{t}"), 3, table);
            Run(c, text);
        }
    };
    both(a, "CREATE TABLE {t} (id INTEGER PRIMARY KEY, day INTEGER, seq SMALLINT, title VARCHAR(40))");
    Run(a, "CREATE INDEX tasks_day ON tasks (day)");
    constexpr int kTasks = 120;
    for (int n = 0; n < kTasks; ++n) {
        const int id = (n * 37) % kTasks + 1;  // ids out of the rows' order
        const std::string seq = id % 11 == 0 ? "NULL" : std::to_string(id % 7);
        both(a, "INSERT INTO {t} VALUES (" + std::to_string(id) + ", " + std::to_string(id % 6) + ", " + seq +
                    ", 'tarea " + std::to_string(id) + "')");
    }
    ASSERT_TRUE(a->Commit());
    const auto pages = [](CVConnection* c, const char* when) {
        for (const char* order : {"day, id", "day, id DESC", "day, seq", "day, seq DESC"}) {
            const bool byNumber = std::string(order).find("seq") != std::string::npos;
            for (int start : {1, 2, 5, 18, 21, 23, 41, 44, 60, 101, 118, 121}) {
                std::string rows[2];
                for (int copy = 0; copy < 2; ++copy) {
                    const std::string sql = "SELECT TOP 3 START AT " + std::to_string(start) + " id, day, seq, title FROM " +
                                            (copy ? "tasks_copy" : "tasks") + " ORDER BY " + order;
                    CVPreparedStatement* q = c->PrepareStatement(sql.c_str());
                    ASSERT_NE(q, nullptr) << sql;
                    CVResultSet* result = q->ExecuteQuery();
                    ASSERT_NE(result, nullptr) << sql;
                    // Rows of equal days and numbers may come in either order: those show as their keys.
                    while (result->Next())
                        rows[copy] += byNumber ? std::to_string(result->GetInt(2)) + ":" +
                                                     (result->IsNull(3) ? "NULL" : std::to_string(result->GetInt(3))) + " "
                                               : std::to_string(result->GetInt(1)) + " ";
                    result->Close();
                    if (copy == 0) {
                        EXPECT_EQ(std::regex_replace(planOf(q), std::regex(":[0-9]+"), ""),
                                  "rowlimit[temp[scan(tasks,tasks_day)]]") << sql;
                    }
                    q->Close();
                }
                EXPECT_EQ(rows[0], rows[1]) << when << ", ORDER BY " << order << ", page at " << start;
            }
        }
    };
    pages(a, "committed");
    // By hand: day 0's ids are the multiples of 6; ORDER BY day, id starts 6 12 18, and day 1's third page
    // row is id 13 (1, 7, 13).
    CVPreparedStatement* first = a->PrepareStatement("SELECT TOP 3 START AT 21 id FROM tasks ORDER BY day, id");
    ASSERT_NE(first, nullptr);
    CVResultSet* result = first->ExecuteQuery();
    ASSERT_NE(result, nullptr);
    std::string ids;
    while (result->Next())
        ids += std::to_string(result->GetInt(1)) + " ";
    result->Close();
    first->Close();
    EXPECT_EQ(ids, "1 7 13 ");

    CVConnection* b = CVDatabaseManager::OpenConnection(dbf().c_str(), &error);
    ASSERT_NE(b, nullptr) << error.sqlcode;
    for (int id = 300; id < 330; ++id)
        both(b, "INSERT INTO {t} VALUES (" + std::to_string(id) + ", " + std::to_string(id % 3) + ", " +
                    std::to_string(id % 5) + ", 'nueva')");
    both(b, "DELETE FROM {t} WHERE id % 8 = 0");
    both(b, "UPDATE {t} SET title = 'cambiada' WHERE id % 5 = 1");  // no key changed: no entries of their own
    both(b, "UPDATE {t} SET seq = NULL WHERE id % 9 = 2");
    both(b, "UPDATE {t} SET day = 5 - day WHERE id % 7 = 3");
    both(b, "UPDATE {t} SET id = id + 1000 WHERE id % 10 = 4");
    pages(b, "b's open transaction on b");
    pages(a, "b's open transaction on a");
    ASSERT_TRUE(b->Commit());
    pages(a, "b committed, on a");
    b->Close(nullptr);
    a->Close(nullptr);
}

// The same pages run again and again (as a walk reads a day's rows for each of its pages) while the rows
// change under them: the tie-breaker of rows read before (a column no index keys, or the primary key) is
// changed, rolled back, changed and committed, and rows are deleted and others inserted in their places.
// Every page holds against the copy without the index after each change.
TEST_F(PageWalkTest, PagesReadAgainFollowEveryChangeOfTheTieBreaker) {
    for (const char* order : {"day, seq", "day, id DESC"}) {
        SCOPED_TRACE(order);
        CVError error;
        // Small pages: the row directory's leaves fill, so that the places of deleted rows are taken again.
        const std::string file = std::string(order).find("seq") != std::string::npos ? "seq.db" : "id.db";
        CVConnection* a = CVDatabaseManager::CreateDatabase(dbf(file).c_str(), "page_size=1024", &error);
        ASSERT_NE(a, nullptr) << error.sqlcode;
        for (const char* table : {"visits", "visits_copy"})
            Run(a, std::string("CREATE TABLE ") + table +
                       " (id INTEGER PRIMARY KEY, day INTEGER, seq BIGINT, title VARCHAR(40))");
        Run(a, "CREATE INDEX visits_day ON visits (day)");
        constexpr int kVisits = 400;  // four days of a hundred
        const auto insert = [&](int id, int day, int seq) {
            for (const char* table : {"visits", "visits_copy"})
                Run(a, std::string("INSERT INTO ") + table + " VALUES (" + std::to_string(id) + ", " +
                           std::to_string(day) + ", " + std::to_string(seq) + ", 'visita " + std::to_string(id) + "')");
        };
        for (int n = 0; n < kVisits; ++n) {
            const int id = (n * 53) % kVisits + 1;  // ids out of the rows' order
            insert(id, id % 4, (id * 37) % 1009);   // numbers without repeats
        }
        ASSERT_TRUE(a->Commit());
        // Prepared once and run again, as a walk's statement is.
        std::vector<CVPreparedStatement*> kept;
        const auto pages = [&](const char* when) {
            size_t k = 0;
            for (int start : {1, 4, 98, 101, 107, 301, 398}) {
                std::string rows[2];
                for (int copy = 0; copy < 2; ++copy, ++k) {
                    const std::string sql = "SELECT TOP 3 START AT " + std::to_string(start) + " id, seq FROM " +
                                            (copy ? "visits_copy" : "visits") + " ORDER BY " + order;
                    if (kept.size() <= k)
                        kept.push_back(a->PrepareStatement(sql.c_str()));
                    ASSERT_NE(kept[k], nullptr) << sql;
                    CVResultSet* result = kept[k]->ExecuteQuery();
                    ASSERT_NE(result, nullptr) << sql;
                    while (result->Next())
                        rows[copy] += std::to_string(result->GetInt(1)) + ":" + std::to_string(result->GetInt(2)) + " ";
                    result->Close();
                }
                EXPECT_EQ(rows[0], rows[1]) << when << ", page at " << start;
            }
        };
        const auto both = [&](const std::string& sql) {
            for (const char* table : {"visits", "visits_copy"}) {
                std::string text = sql;
                text.replace(text.find("{t}"), 3, table);
                Run(a, text);
            }
        };
        pages("committed");
        pages("committed, again");
        both("UPDATE {t} SET seq = 2000 - seq WHERE id % 3 = 0");
        pages("numbers changed");
        ASSERT_TRUE(a->Rollback());
        pages("numbers changed and rolled back");
        both("UPDATE {t} SET id = id + 1000 WHERE id % 5 = 2");
        pages("ids changed");
        ASSERT_TRUE(a->Commit());
        pages("ids changed, committed");
        both("UPDATE {t} SET seq = seq + 3000 WHERE id % 3 = 1");
        ASSERT_TRUE(a->Commit());
        pages("numbers changed, committed");
        // The places of rows deleted and committed go to the rows inserted next.
        both("DELETE FROM {t} WHERE id % 4 = 1");
        ASSERT_TRUE(a->Commit());
        pages("rows deleted");
        for (int id = 2001; id <= 2100; ++id)
            insert(id, id % 4, 9000 - id);
        pages("others inserted in their places");
        ASSERT_TRUE(a->Commit());
        pages("committed at the end");
        // The table made again: its rows take the first places again, with other numbers.
        for (CVPreparedStatement* q : kept)
            if (q != nullptr)
                q->Close();
        kept.clear();
        for (const char* table : {"visits", "visits_copy"}) {
            Run(a, std::string("DROP TABLE ") + table);
            Run(a, std::string("CREATE TABLE ") + table +
                       " (id INTEGER PRIMARY KEY, day INTEGER, seq BIGINT, title VARCHAR(40))");
        }
        Run(a, "CREATE INDEX visits_day ON visits (day)");
        for (int n = 0; n < kVisits; ++n) {
            const int id = (n * 53) % kVisits + 1;
            insert(id, id % 4, 5000 - (id * 37) % 1009);
        }
        ASSERT_TRUE(a->Commit());
        pages("the table made again");
        for (CVPreparedStatement* q : kept)
            if (q != nullptr)
                q->Close();
        a->Close(nullptr);
    }
}

}  // namespace
