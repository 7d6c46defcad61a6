// A query that orders one table by an index's keys may read the whole table in that index's order to spare the
// sort, or read only the rows its conditions bound through another index and sort them. The choice weighs the
// rows each reads: a rep's points of sale through the rep index and sorted, rather than every point of sale
// in key order; the order kept where it reads few rows anyway (a range of the order's own key, a TOP n, no
// index that the conditions bound). Either way the rows and their order are those of a copy of the table that
// has no index but its primary key.
#include <string>
#include <vector>

#include "ApiFixture.h"

namespace {

constexpr int kPdvs = 2000;
constexpr int kReps = 20;

std::string pdvKey(int i) {
    std::string digits = std::to_string(1000000000 + i);
    return digits;
}
std::string repId(int i) {
    return "R" + std::to_string(100 + i % kReps);
}

// The first column of every row, in the order given, as "a b c".
std::string firstColumn(CVPreparedStatement* q, const std::vector<std::string>& values) {
    if (!bindTexts(q, values))
        return "bind failed";
    CVResultSet* rows = q->ExecuteQuery();
    if (rows == nullptr)
        return "no result set";
    std::string out;
    char text[64];
    while (rows->Next()) {
        text[0] = 0;
        if (!rows->GetString(1, text, sizeof text))
            return "read failed";
        out += std::string(text) + " ";
    }
    rows->Close();
    return out;
}

class OrderIndexChoiceTest : public ApiTest {
  protected:
    void SetUp() override {
        ApiTest::SetUp();
        CVError error;
        c_ = CVDatabaseManager::CreateDatabase(dbf("order.db").c_str(), nullptr, &error);
        ASSERT_NE(c_, nullptr) << error.sqlcode;
        for (const char* table : {"pdv", "pdv_copy"})
            ASSERT_TRUE(c_->ExecuteStatement((std::string("CREATE TABLE ") + table +
                                              " (pdv_key VARCHAR(10) NOT NULL PRIMARY KEY, rep_id VARCHAR(8), "
                                              "name VARCHAR(40), pending SMALLINT NOT NULL)")
                                                 .c_str()));
        ASSERT_TRUE(c_->ExecuteStatement("CREATE INDEX pdv_rep ON pdv (rep_id)"));
        for (const char* table : {"pdv_os", "pdv_copy_os"})
            ASSERT_TRUE(c_->ExecuteStatement(
                (std::string("CREATE TABLE ") + table + " (pdv_key VARCHAR(10) NOT NULL PRIMARY KEY)").c_str()));
        for (const char* table : {"pdv", "pdv_copy"}) {
            CVPreparedStatement* insert =
                c_->PrepareStatement((std::string("INSERT INTO ") + table + " VALUES (?, ?, ?, ?)").c_str());
            ASSERT_NE(insert, nullptr);
            CVPreparedStatement* original =
                c_->PrepareStatement((std::string("INSERT INTO ") + table + "_os VALUES (?)").c_str());
            ASSERT_NE(original, nullptr);
            // Keys written out of order, so that the table's row order is not its key order.
            for (int n = 0; n < kPdvs; ++n) {
                const int i = (n * 7919) % kPdvs;
                const std::string key = pdvKey(i);
                const std::string rep = i % 97 == 0 ? std::string() : repId(i);
                const std::string name = "Bar " + std::to_string(i);
                ASSERT_TRUE(insert->SetParameterString(1, key.data(), static_cast<int32_t>(key.size())));
                if (rep.empty())
                    ASSERT_TRUE(insert->SetParameterNull(2));
                else
                    ASSERT_TRUE(insert->SetParameterString(2, rep.data(), static_cast<int32_t>(rep.size())));
                ASSERT_TRUE(insert->SetParameterString(3, name.data(), static_cast<int32_t>(name.size())));
                ASSERT_TRUE(insert->SetParameterInt(4, i % 5 == 0 ? 1 : 0));
                ASSERT_TRUE(insert->ExecuteStatement()) << code(c_);
                if (i % 3 == 0) {
                    ASSERT_TRUE(original->SetParameterString(1, key.data(), static_cast<int32_t>(key.size())));
                    ASSERT_TRUE(original->ExecuteStatement()) << code(c_);
                }
            }
            insert->Close();
            original->Close();
        }
        ASSERT_TRUE(c_->Commit());
    }
    void TearDown() override {
        if (c_ != nullptr)
            c_->Close(nullptr);
        ApiTest::TearDown();
    }

    CVConnection* c_ = nullptr;
};

}  // namespace

TEST_F(OrderIndexChoiceTest, TheOrderIndexIsKeptOnlyWhereItReadsFewRows) {
    // The finder's pending filter: a pending row, or one without an original-state copy.
    const std::string pending = "(p.pending = 1 OR NOT EXISTS (SELECT 1 FROM pdv_os o WHERE o.pdv_key = p.pdv_key))";
    struct Case {
        std::string sql;  // over pdv p (the copy's text names pdv_copy and pdv_copy_os instead)
        std::vector<std::string> values;
        const char* plan;  // what the plan text starts with
    };
    const Case cases[] = {
        // Before, both read every point of sale in key order: filter[index-scan(pdv,primary)]
        {"SELECT p.pdv_key FROM pdv p WHERE p.rep_id = ? AND " + pending + " ORDER BY p.pdv_key",
         {repId(3)},
         "temp[filter[index-scan(pdv,pdv_rep)]]"},
        {"SELECT p.pdv_key, p.name FROM pdv p WHERE p.rep_id = ? ORDER BY p.pdv_key DESC",
         {repId(7)},
         "temp[filter[index-scan(pdv,pdv_rep)]]"},
        // DISTINCT over the unique key is no DISTINCT at all: the same choice.
        {"SELECT DISTINCT p.pdv_key FROM pdv p WHERE p.rep_id = ? ORDER BY p.pdv_key",
         {repId(5)},
         "temp[filter[index-scan(pdv,pdv_rep)]]"},
        // A rep that has no point of sale.
        {"SELECT p.pdv_key FROM pdv p WHERE p.rep_id = ? ORDER BY p.pdv_key",
         {"R999"},
         "temp[filter[index-scan(pdv,pdv_rep)]]"},
        // The order's own key bounded: the order index reads only that range (read backward for DESC).
        {"SELECT p.pdv_key FROM pdv p WHERE p.pdv_key >= ? AND p.rep_id = ? ORDER BY p.pdv_key",
         {pdvKey(1990), repId(3)},
         "filter[index-scan(pdv,primary)]"},
        {"SELECT p.pdv_key FROM pdv p WHERE p.pdv_key <= ? AND p.rep_id = ? ORDER BY p.pdv_key DESC",
         {pdvKey(30), repId(3)},
         "filter[index-scan(pdv,primary)]"},
        // TOP 5: the kept order stops after five of the rep's rows, a few dozen read.
        {"SELECT TOP 5 p.pdv_key FROM pdv p WHERE p.rep_id = ? ORDER BY p.pdv_key",
         {repId(3)},
         "rowlimit[filter[scan(pdv,primary)]]"},
        // No index that the conditions bound: reading in key order costs no more than reading at all.
        {"SELECT p.pdv_key FROM pdv p WHERE p.name LIKE ? ORDER BY p.pdv_key", {"%7%"}, "filter[scan(pdv,primary)]"},
    };
    for (const Case& c : cases) {
        CVPreparedStatement* indexed = c_->PrepareStatement(c.sql.c_str());
        ASSERT_NE(indexed, nullptr) << c.sql << ": " << code(c_);
        std::string copySql = c.sql;
        for (size_t at = copySql.find("pdv p"); at != std::string::npos; at = copySql.find("pdv p", at + 1))
            copySql.replace(at, 5, "pdv_copy p");
        for (size_t at = copySql.find("pdv_os"); at != std::string::npos; at = copySql.find("pdv_os", at + 1))
            copySql.replace(at, 6, "pdv_copy_os");
        CVPreparedStatement* copy = c_->PrepareStatement(copySql.c_str());
        ASSERT_NE(copy, nullptr) << copySql << ": " << code(c_);
        const std::string plan = planOf(indexed);
        EXPECT_EQ(plan.rfind(c.plan, 0), 0u) << c.sql << ": " << plan;
        const std::string rows = firstColumn(indexed, c.values);
        EXPECT_EQ(rows, firstColumn(copy, c.values)) << c.sql;
        indexed->Close();
        copy->Close();
    }
}
