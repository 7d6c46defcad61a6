// The statement layer's descriptor areas, describe, information, column names, name comparison and the host
// types beyond the interface classes' own, called directly as the layer's users call it.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/api/ApiFixture.h"
#include "engine/api/CVStmt.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/sql/CVRowSource.h"

namespace {

// Fixture with a connection to a table of five items, ids 1 to 5; item 3 has a NULL name and
// quantity. Tests call the statement layer through ctx_, the engine context of c_, and read each
// outcome from ctx_->sqlcode. The next statement call can overwrite that code, so it has to be
// checked before another helper runs.
class StmtTest : public ApiTest {
  protected:
    void SetUp() override {
        ApiTest::SetUp();
        c_ = createWithItems({KitRow{int64_t{1}, std::string("agua"), int64_t{10}},
                              KitRow{int64_t{2}, std::string("cerveza"), int64_t{24}},
                              KitRow{int64_t{3}, KitValue{}, KitValue{}},
                              KitRow{int64_t{4}, std::string("dulce"), int64_t{5}},
                              KitRow{int64_t{5}, std::string("empanada"), int64_t{1}}});
        ASSERT_NE(c_, nullptr);
        ctx_ = c_->GetEngineConnection();
    }
    // gtest runs TearDown even when SetUp stopped at a fatal assertion, so c_ can still be null
    // here. The connection is closed before the base class cleans up.
    void TearDown() override {
        if (c_ != nullptr)
            c_->Close(nullptr);
        ApiTest::TearDown();
    }
    // Returns the number of the compiled statement, which the caller drops with cvStmtDrop. The
    // check is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value; after a failure the test goes on with whatever number was left in n.
    uint16_t prepare(const char* sql) {
        uint16_t n = 0;
        cvStmtPrepare(ctx_, &n, sql, kCVStmtCompilePrepared);
        EXPECT_EQ(ctx_->sqlcode, 0) << sql << " " << text(c_->GetLastError());
        return n;
    }
    // A failed ASSERT leaves only this helper. The calling test carries on with its next line.
    void exec(const char* sql) { ASSERT_TRUE(c_->ExecuteStatement(sql)) << sql << " " << text(c_->GetLastError()); }
    // The name is taken by its stored length, so it need not end in a NUL.
    static std::string itemName(const CVHostItem& item) { return std::string(item.name, item.nameLength); }
    // An area whose items are all used.
    static CVDescriptorArea areaOf(std::initializer_list<CVHostItem> items) {
        CVDescriptorArea area(static_cast<int16_t>(items.size()));
        // used is what tells the layer how many items to take, apart from how many were allocated.
        // The items are copied but their data pointers are not followed: they still refer to the
        // caller's variables, which must outlive the area and may be changed between calls.
        area.used = area.allocated;
        std::copy(items.begin(), items.end(), area.items.begin());
        return area;
    }
    int16_t state(uint16_t n) {
        int16_t s = -1;
        // State is answered into a smallint item; a four-byte integer item is refused, as the row
        // count test shows.
        CVHostItem out{kCVHostSmallint, 2, &s, nullptr};
        cvStmtGetInfo(ctx_, n, CVStmtInfo::State, nullptr, &out);
        return s;
    }
    // Counts the rows of statement n, stopping at threshold; a threshold of 0 counts them all.
    // With five rows, 2 gives 2, 4 gives 4 and 0 gives 5. The count starts at 99, which no test
    // expects, so an answer that was never written shows up.
    uint32_t rows(uint16_t n, uint32_t threshold) {
        uint32_t count = 99;
        CVHostItem in{kCVHostUnsignedInt, 4, &threshold, nullptr};
        CVHostItem out{kCVHostUnsignedInt, 4, &count, nullptr};
        cvStmtGetInfo(ctx_, n, CVStmtInfo::RowCount, &in, &out);
        EXPECT_EQ(ctx_->sqlcode, 0);
        return count;
    }
    // Reads column 1 of the current row without moving the cursor, which lets a test prove that
    // the position was kept. The outcome code is not checked here; if nothing is written the
    // result stays -1.
    int32_t currentId(uint16_t n) {
        int32_t id = -1;
        CVHostItem item{kCVHostInt, 4, &id, nullptr};
        cvStmtGetData(ctx_, n, 1, &item);
        return id;
    }
    // Column name of kind k into a 460 item of `size` bytes.
    std::string name(uint16_t n, uint16_t column, CVNameKind k, int16_t size = 64, int16_t* length = nullptr) {
        // Filled with 'x' and not with zeros, so the NUL that ends the returned text has to come
        // from cvStmtColumnName.
        std::vector<char> buffer(static_cast<size_t>(size), 'x');
        CVHostItem item{kCVHostText, size, buffer.data(), nullptr};
        cvStmtColumnName(ctx_, n, column, k, &item);
        if (length != nullptr)
            *length = item.length;
        // Only a negative code counts as an error, so a name that was cut to fit is still returned
        // as text.
        return ctx_->sqlcode < 0 ? "<error>" : std::string(buffer.data());
    }

    CVConnection* c_ = nullptr;
    CVContext* ctx_ = nullptr;
};

TEST_F(StmtTest, DescribeCountsNamesCutsAndChecksTheTag) {
    uint16_t n = 0;
    CVDescriptorArea counted;
    // The statement is described in the same call that compiles it. The area has no items, so it
    // can only report how many the select list needs; a caller can then allocate that many and
    // describe again.
    cvStmtPrepare(ctx_, &n, "SELECT id, name AS a_name_that_runs_past_thirty_bytes_long, qty + 1 FROM items WHERE id > ?",
                  kCVStmtCompilePrepared, &counted, kCVDescribeSelect);
    ASSERT_EQ(ctx_->sqlcode, 0) << text(c_->GetLastError());
    EXPECT_EQ(counted.used, 3);  // no items allocated: only the count
    EXPECT_TRUE(counted.items.empty());

    CVDescriptorArea select(3);
    EXPECT_EQ(select.allocated, 3);
    EXPECT_EQ(select.byteSize, static_cast<int32_t>(16 + 3 * sizeof(CVHostItem)));
    cvStmtDescribe(ctx_, n, &select, kCVDescribeSelect);
    ASSERT_EQ(ctx_->sqlcode, 0);
    EXPECT_EQ(select.used, 3);
    EXPECT_EQ(itemName(select.items[0]), "id");
    // Only the low five bits of the type are compared with the column type; these checks say
    // nothing about the higher bits.
    EXPECT_EQ(select.items[0].type & 0x1F, kCVInteger);
    EXPECT_EQ(itemName(select.items[1]), "a_name_that_runs_past_thirty_b");  // cut to 30 bytes
    EXPECT_EQ(select.items[1].type & 0x1F, kCVVarchar);
    EXPECT_EQ(select.items[1].length, 40);
    EXPECT_EQ(itemName(select.items[2]), "[expr]");

    CVDescriptorArea small(1);  // fewer items than columns: counted, one written
    cvStmtDescribe(ctx_, n, &small, kCVDescribeSelect);
    EXPECT_EQ(small.used, 3);
    EXPECT_EQ(itemName(small.items[0]), "id");

    CVDescriptorArea inputs(1);
    // The same statement described for its inputs: one marker, given the name "?".
    cvStmtDescribe(ctx_, n, &inputs, kCVDescribeInputs);
    EXPECT_EQ(inputs.used, 1);
    EXPECT_EQ(itemName(inputs.items[0]), "?");

    CVDescriptorArea wrong(3);
    wrong.tag[7] = '!';  // only the first seven bytes are checked
    cvStmtDescribe(ctx_, n, &wrong, kCVDescribeSelect);
    EXPECT_EQ(ctx_->sqlcode, 0);
    wrong.tag[0] = 'X';
    cvStmtDescribe(ctx_, n, &wrong, kCVDescribeSelect);
    EXPECT_EQ(ctx_->sqlcode, kCVErrBadHostVariable);
    // No statement was prepared under this number. The area is a good one, so the code can only
    // come from the missing statement.
    cvStmtDescribe(ctx_, 4321, &select, kCVDescribeSelect);
    EXPECT_EQ(ctx_->sqlcode, kCVErrNoStatement);

    uint16_t t = 0;
    cvStmtOpenTable(ctx_, "items", nullptr, &t);
    ASSERT_EQ(ctx_->sqlcode, 0);
    CVDescriptorArea table(3);
    table.tag[0] = 'X';  // a table cursor's describe has no tag to check
    cvStmtDescribe(ctx_, t, &table, kCVDescribeSelect);
    EXPECT_EQ(ctx_->sqlcode, 0);
    EXPECT_EQ(table.used, 3);
    EXPECT_EQ(table.items[1].type & 0x1F, kCVVarchar);
    EXPECT_EQ(table.items[1].length, 40);
    // A table cursor describes types and lengths but leaves the names empty, unlike the select
    // above.
    EXPECT_EQ(table.items[1].nameLength, 0);
    cvStmtClose(ctx_, t);
    cvStmtDrop(ctx_, &n);
}

TEST_F(StmtTest, InputAndOutputAreasBindExecuteAndFetch) {
    uint16_t n = prepare("SELECT id, name FROM items WHERE id >= ? AND id <= ?");
    // The range takes in item 3, whose name is NULL, so that the indicator is seen both set and
    // clear.
    int32_t low = 2, high = 4;
    CVDescriptorArea in(2);
    in.used = 2;
    in.items[0] = CVHostItem{kCVHostInt, 4, &low, nullptr};
    in.items[1] = CVHostItem{kCVHostInt, 4, &high, nullptr};
    cvStmtOpen(ctx_, n, &in);
    ASSERT_EQ(ctx_->sqlcode, 0) << text(c_->GetLastError());
    int32_t id = 0;
    char label[16] = {};
    int16_t indicator = 0;
    CVDescriptorArea out(2);
    out.used = 2;
    out.items[0] = CVHostItem{kCVHostInt, 4, &id, nullptr};
    out.items[1] = CVHostItem{kCVHostText, sizeof label, label, &indicator};
    std::vector<std::pair<int32_t, int16_t>> seen;
    for (;;) {
        // Each call moves one row on and fills the bound variables; the first one after the open
        // lands on the first row.
        cvStmtFetch(ctx_, n, 2, 1, &out);
        if (ctx_->sqlcode != 0)
            break;
        // Reached only when a row was fetched, so the values left from the last row are not
        // recorded again at the end.
        seen.emplace_back(id, indicator);
    }
    EXPECT_EQ(ctx_->sqlcode, kCVSqlNoRow);
    // Items 2, 3 and 4 in turn: the NULL name of item 3 sets the indicator to -1, and item 4 puts
    // it back to 0.
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int16_t>>{{2, 0}, {3, -1}, {4, 0}}));
    cvStmtClose(ctx_, n);
    cvStmtDrop(ctx_, &n);

    // Execute immediate: inputs bound, the first row into the output area.
    int32_t wanted = 5;
    CVDescriptorArea one(1);
    one.used = 1;
    one.items[0] = CVHostItem{kCVHostInt, 4, &wanted, nullptr};
    CVDescriptorArea first(2);
    first.used = 2;
    first.items[0] = CVHostItem{kCVHostInt, 4, &id, nullptr};
    first.items[1] = CVHostItem{kCVHostText, sizeof label, label, &indicator};
    // Compiles, binds, runs and fetches in one call. No statement number comes back, so there is
    // nothing to drop afterwards.
    cvStmtExecuteImmediate(ctx_, "SELECT id, name FROM items WHERE id = ?", &one, &first);
    EXPECT_EQ(ctx_->sqlcode, 0) << text(c_->GetLastError());
    EXPECT_EQ(id, 5);
    EXPECT_STREQ(label, "empanada");
    // A data-changing statement through cvStmtExecute with an input area.
    uint16_t u = prepare("UPDATE items SET qty = ? WHERE id = ?");
    int32_t qty = 77;
    CVDescriptorArea set(2);
    set.used = 2;
    set.items[0] = CVHostItem{kCVHostInt, 4, &qty, nullptr};
    set.items[1] = CVHostItem{kCVHostInt, 4, &wanted, nullptr};
    // The input area is bound by position: its first item goes to the marker for qty, its second
    // to the marker for id. The statement remains after execution and is dropped below.
    cvStmtExecute(ctx_, &u, &set);
    EXPECT_EQ(ctx_->sqlcode, 0) << text(c_->GetLastError());
    cvStmtDrop(ctx_, &u);
    // The area still has two items allocated. Lowering used to 1 fits it to the one-column query,
    // and the old second item plays no part.
    first.used = 1;
    first.items[0] = CVHostItem{kCVHostInt, 4, &id, nullptr};
    cvStmtExecuteImmediate(ctx_, "SELECT qty FROM items WHERE id = 5", nullptr, &first);
    EXPECT_EQ(id, 77);
}

TEST_F(StmtTest, TableCursorAreasOnInsertLookupAndFind) {
    exec(
        "CREATE TABLE stock (id INT PRIMARY KEY, label VARCHAR(20) NULL, qty INT DEFAULT 7, serial INT DEFAULT "
        "AUTOINCREMENT)");
    uint16_t t = 0;
    cvStmtOpenTable(ctx_, "stock", nullptr, &t);
    ASSERT_EQ(ctx_->sqlcode, 0) << text(c_->GetLastError());
    // The areas below hold pointers to these variables, so an assignment to one of them changes
    // what the next insert, lookup or find sends.
    int32_t id = 0, qty = 0, serial = 0;
    char label[8] = "uno";
    // The area's items go into columns 1, 2, ...; a default marker and the columns past the area take
    // their defaults.
    const CVDescriptorArea in = areaOf({{kCVHostInt, 4, &id, nullptr},
                                        {kCVHostText, sizeof label, label, nullptr},
                                        {kCVHostDefault, 0, nullptr, nullptr}});
    // Rows go in as 3, 1, 2 so that key order and insertion order differ. serial counts
    // insertions: id 3 gets 1, id 1 gets 2 and id 2 gets 3. The first letter follows the key: 'a'
    // + 2 makes "cno" for id 2.
    for (int32_t k : {3, 1, 2}) {
        id = k;
        label[0] = static_cast<char>('a' + k);
        // The row buffer is reset before each insert, and serial, which the three-item area does
        // not reach, then takes its default.
        cvStmtResetRowBuffer(ctx_, t);
        cvStmtInsert(ctx_, t, &in);
        ASSERT_EQ(ctx_->sqlcode, 0) << k << " " << text(c_->GetLastError());
    }
    // An explicit autoincrement value raises the counter the next default continues from.
    serial = 50;
    id = 9;
    // Names all four columns, so no default applies: row 9 gets quantity 0 and serial 50. Its
    // label is still "cno", left in the variable by the last turn of the loop.
    const CVDescriptorArea full = areaOf({{kCVHostInt, 4, &id, nullptr},
                                          {kCVHostText, sizeof label, label, nullptr},
                                          {kCVHostInt, 4, &qty, nullptr},
                                          {kCVHostInt, 4, &serial, nullptr}});
    cvStmtResetRowBuffer(ctx_, t);
    cvStmtInsert(ctx_, t, &full);
    ASSERT_EQ(ctx_->sqlcode, 0) << text(c_->GetLastError());
    // This row goes through the three-item area again, so its serial comes from the counter: 51,
    // one past the explicit 50.
    id = 10;
    cvStmtResetRowBuffer(ctx_, t);
    cvStmtInsert(ctx_, t, &in);
    ASSERT_EQ(ctx_->sqlcode, 0) << text(c_->GetLastError());

    int32_t gotId = 0, gotQty = 0, gotSerial = 0;
    char gotLabel[8] = {};
    CVDescriptorArea out = areaOf({{kCVHostInt, 4, &gotId, nullptr},
                                   {kCVHostText, sizeof gotLabel, gotLabel, nullptr},
                                   {kCVHostInt, 4, &gotQty, nullptr},
                                   {kCVHostInt, 4, &gotSerial, nullptr}});
    // One key item that points at id; setting id before a call is enough to change the key.
    const CVDescriptorArea key = areaOf({{kCVHostInt, 4, &id, nullptr}});
    id = 2;  // lookup: the first row at or after the key
    cvStmtLookup(ctx_, t, 1, &key, &out, 1);
    ASSERT_EQ(ctx_->sqlcode, 0) << text(c_->GetLastError());
    EXPECT_EQ(std::make_tuple(gotId, std::string(gotLabel), gotQty, gotSerial),
              std::make_tuple(2, std::string("cno"), 7, 3));
    id = 8;  // at or before, backwards
    // The keys are 1, 2, 3, 9 and 10. Going backwards from 8 lands on 3, the first row inserted,
    // hence serial 1.
    cvStmtLookup(ctx_, t, -1, &key, &out, 1);
    ASSERT_EQ(ctx_->sqlcode, 0);
    EXPECT_EQ(gotId, 3);
    EXPECT_EQ(gotSerial, 1);
    id = 10;  // find: the row whose key equals it
    cvStmtFind(ctx_, t, 1, 1, &key, &out, 1);
    ASSERT_EQ(ctx_->sqlcode, 0) << text(c_->GetLastError());
    EXPECT_EQ(std::make_tuple(gotId, gotQty, gotSerial), std::make_tuple(10, 7, 51));
    // A value no row has, so that the check below can tell an untouched output area from one
    // written again.
    gotId = -1;
    // No new key is given, so this asks for a further row with the key 10. The key is unique and
    // there is none.
    cvStmtFind(ctx_, t, 2, 1, nullptr, &out, 1);
    EXPECT_EQ(ctx_->sqlcode, kCVSqlNoRow);
    EXPECT_EQ(gotId, -1) << "no row: the output area is left alone";
    id = 4;
    // The same absent key under both calls: find needs an equal key and reports no row, while
    // lookup goes on to the next key present, 9.
    cvStmtFind(ctx_, t, 1, 1, &key, &out, 1);
    EXPECT_EQ(ctx_->sqlcode, kCVSqlNoRow);
    cvStmtLookup(ctx_, t, 1, &key, &out, 1);
    ASSERT_EQ(ctx_->sqlcode, 0);
    EXPECT_EQ(gotId, 9);
    EXPECT_EQ(std::make_tuple(std::string(gotLabel), gotQty, gotSerial), std::make_tuple(std::string("cno"), 0, 50));
    cvStmtClose(ctx_, t);
}

TEST_F(StmtTest, RowCountKeepsThePositionAndStopsAtTheThreshold) {
    // Ordered by id, so for these five items a row's number and its id are the same, which lets
    // currentId stand for the position.
    uint16_t n = prepare("SELECT id FROM items ORDER BY id");
    cvStmtOpen(ctx_, n);
    ASSERT_EQ(ctx_->sqlcode, 0);
    EXPECT_EQ(state(n), kCVBeforeFirst);
    EXPECT_EQ(rows(n, 2), 2u);
    EXPECT_EQ(state(n), kCVBeforeFirst);
    EXPECT_EQ(rows(n, 0), 5u);
    EXPECT_EQ(state(n), kCVBeforeFirst);
    // Goes straight to row 3. The counts that follow must leave the cursor there, whether the
    // threshold lies before that row or after it.
    cvStmtFetch(ctx_, n, 1, 3);
    ASSERT_EQ(ctx_->sqlcode, 0);
    EXPECT_EQ(rows(n, 0), 5u);
    EXPECT_EQ(rows(n, 2), 2u);  // the current row lies past the threshold
    EXPECT_EQ(rows(n, 4), 4u);
    EXPECT_EQ(currentId(n), 3);  // still on its row
    // Leaves the cursor after the last row, so the count is also tried from a position that has no
    // current row.
    cvStmtFetch(ctx_, n, 4, 0);
    EXPECT_EQ(rows(n, 0), 5u);
    EXPECT_EQ(state(n), kCVAfterLast);

    uint16_t empty = prepare("SELECT id FROM items WHERE id > 100");
    // Prepared but not opened: the count is 0 and no error is raised, since the helper also checks
    // the code.
    EXPECT_EQ(rows(empty, 0), 0u);  // no cursor yet
    cvStmtOpen(ctx_, empty);
    EXPECT_EQ(rows(empty, 0), 0u);
    EXPECT_EQ(state(empty), kCVBeforeFirst);

    uint16_t t = 0;
    cvStmtOpenTable(ctx_, "items", nullptr, &t);
    EXPECT_EQ(rows(t, 0), 5u);
    EXPECT_EQ(state(t), kCVBeforeFirst);
    // The same checks on a table cursor: on row 2 with a threshold of 3, the count stops at 3 and
    // the cursor stays on row 2.
    cvStmtFetch(ctx_, t, 1, 2);
    EXPECT_EQ(rows(t, 3), 3u);
    EXPECT_EQ(currentId(t), 2);

    // Host types the kinds take, and the kinds a table cursor has not.
    uint32_t limit = 0, count = 0;
    CVHostItem in{kCVHostUnsignedInt, 4, &limit, nullptr};
    // Signed, while the row count takes an unsigned item. The size is the same, so it is the host
    // type that is refused.
    CVHostItem bad{kCVHostInt, 4, &count, nullptr};
    cvStmtGetInfo(ctx_, n, CVStmtInfo::RowCount, &in, &bad);
    EXPECT_EQ(ctx_->sqlcode, kCVErrInvalidArgument);
    cvStmtGetInfo(ctx_, n, CVStmtInfo::State, nullptr, &bad);
    EXPECT_EQ(ctx_->sqlcode, kCVErrInvalidArgument);
    uint8_t query = 0;
    CVHostItem bit{kCVHostBit, 1, &query, nullptr};
    // A table cursor has no statement text behind it, so whether it is a query cannot be asked of
    // it.
    cvStmtGetInfo(ctx_, t, CVStmtInfo::IsQuery, nullptr, &bit);
    EXPECT_EQ(ctx_->sqlcode, kCVErrNotAvailable);
    // No information kind has this number. The statement exists, so the code is about the kind,
    // unlike the unknown statement number tried next.
    cvStmtGetInfo(ctx_, n, static_cast<CVStmtInfo>(9), nullptr, &bit);
    EXPECT_EQ(ctx_->sqlcode, kCVErrNotAvailable);
    cvStmtGetInfo(ctx_, 4321, CVStmtInfo::IsQuery, nullptr, &bit);
    EXPECT_EQ(ctx_->sqlcode, kCVErrNoStatement);
    cvStmtClose(ctx_, t);
    cvStmtDrop(ctx_, &empty);
    cvStmtDrop(ctx_, &n);
}

TEST_F(StmtTest, InformationKindsQueryPlanAndParameterNumber) {
    uint16_t q = prepare("SELECT id FROM items WHERE id = :wanted OR qty = :other");
    uint16_t u = prepare("UPDATE items SET qty = 1 WHERE id = 1");
    // Starts at neither 0 nor 1, so the first check proves that an answer was written.
    uint8_t query = 9;
    CVHostItem bit{kCVHostBit, 1, &query, nullptr};
    cvStmtGetInfo(ctx_, q, CVStmtInfo::IsQuery, nullptr, &bit);
    EXPECT_EQ(query, 1);
    cvStmtGetInfo(ctx_, u, CVStmtInfo::IsQuery, nullptr, &bit);
    EXPECT_EQ(query, 0);

    char plan[8];
    // This local hides the fixture's text() helper for the rest of the test, which is why the
    // assertions below add no error text.
    CVHostItem text{kCVHostText, sizeof plan, plan, nullptr};
    cvStmtGetInfo(ctx_, q, CVStmtInfo::PlanText, nullptr, &text);
    ASSERT_EQ(ctx_->sqlcode, 0);
    const int16_t full = text.length;
    EXPECT_GT(full, 7);  // the whole length, though only 7 bytes and a NUL fit
    EXPECT_EQ(std::strlen(plan), 7u);
    // The length reported for the plan leaves out the closing NUL, hence the extra byte. The
    // second read must return the whole plan, starting with the same 7 bytes.
    std::vector<char> whole(static_cast<size_t>(full) + 1);
    CVHostItem all{kCVHostText, static_cast<int16_t>(whole.size()), whole.data(), nullptr};
    cvStmtGetInfo(ctx_, q, CVStmtInfo::PlanText, nullptr, &all);
    EXPECT_EQ(std::strlen(whole.data()), static_cast<size_t>(full));
    EXPECT_EQ(std::string(whole.data(), 7), std::string(plan));

    int16_t index = 0;
    CVHostItem answer{kCVHostSmallint, 2, &index, nullptr};
    // With a length of 0 the name is still found, so it is read up to its NUL and not by the
    // item's length. The const_cast is needed because an item's data pointer is not const; here it
    // is input.
    CVHostItem other{kCVHostText, 0, const_cast<char*>("other"), nullptr};
    cvStmtGetInfo(ctx_, q, CVStmtInfo::ParameterNumber, &other, &answer);
    EXPECT_EQ(ctx_->sqlcode, 0);
    // Parameters are numbered from 1 in the order they appear: wanted is 1 and other is 2.
    EXPECT_EQ(index, 2);
    // The same name with its correct length of 5, but as fixed text. The call is refused for the
    // host type alone.
    CVHostItem wrongInput{kCVHostFixedText, 5, const_cast<char*>("other"), nullptr};
    cvStmtGetInfo(ctx_, q, CVStmtInfo::ParameterNumber, &wrongInput, &answer);
    EXPECT_EQ(ctx_->sqlcode, kCVErrInvalidArgument);
    cvStmtDrop(ctx_, &q);
    cvStmtDrop(ctx_, &u);
}

TEST_F(StmtTest, ColumnNamesOfEveryKind) {
    // One column of each sort: renamed by the query, plain, and computed. The table has a
    // correlation name as well, so the kinds give different answers.
    uint16_t n = prepare("SELECT i.name AS label, qty, id + 1 FROM items i");
    struct Case {
        uint16_t column;
        CVNameKind kind;
        const char* expected;
    };
    // For column 1 the correlated name joins the table's alias with the column's alias, the base
    // names go back to the real table and column, and the owner-qualified name pairs the real
    // table with the column's alias. Column 3 is computed: it has no base names, which come back
    // empty, and "[expr]" is used for display.
    const Case statementCases[] = {
        {1, CVNameKind::Correlated, "i.label"},   {1, CVNameKind::Display, "label"},
        {1, CVNameKind::BaseTable, "items"},      {1, CVNameKind::BaseColumn, "name"},
        {1, CVNameKind::BaseQualified, "items.name"}, {1, CVNameKind::OwnerQualified, "items.label"},
        {2, CVNameKind::Correlated, "i.qty"},     {2, CVNameKind::Display, "qty"},
        {3, CVNameKind::Display, "[expr]"},       {3, CVNameKind::BaseTable, ""},
        {3, CVNameKind::Correlated, "[expr]"},    {3, CVNameKind::BaseQualified, ""},
    };
    for (const Case& k : statementCases)
        EXPECT_EQ(name(n, k.column, k.kind), k.expected) << k.column << " kind " << static_cast<int>(k.kind);

    uint16_t t = 0;
    cvStmtOpenTable(ctx_, "items", nullptr, &t);
    ASSERT_EQ(ctx_->sqlcode, 0);
    // A table cursor has no aliases, so the correlated name is the bare column name and both
    // qualified kinds give the same text.
    const Case tableCases[] = {
        {2, CVNameKind::Correlated, "name"},     {2, CVNameKind::Display, "name"},
        {2, CVNameKind::BaseTable, "items"},     {2, CVNameKind::BaseColumn, "name"},
        {2, CVNameKind::BaseQualified, "items.name"}, {2, CVNameKind::OwnerQualified, "items.name"},
    };
    for (const Case& k : tableCases)
        EXPECT_EQ(name(t, k.column, k.kind), k.expected) << "table kind " << static_cast<int>(k.kind);

    // Kind 5 is a bit: the query named the first item itself, not the second; a table column never.
    for (auto [number, column, expected] : {std::tuple{n, 1, 1}, std::tuple{n, 2, 0}, std::tuple{t, 1, 0}}) {
        // Starts at neither 0 nor 1, so a call that wrote nothing would fail the check.
        uint8_t aliased = 7;
        CVHostItem bit{kCVHostBit, 1, &aliased, nullptr};
        cvStmtColumnName(ctx_, number, static_cast<uint16_t>(column), CVNameKind::Aliased, &bit);
        EXPECT_EQ(ctx_->sqlcode, 0);
        EXPECT_EQ(aliased, expected) << number << " " << column;
    }

    // A cut name holds length - 1 bytes and a NUL; the item's length tells the room the whole name needs.
    int16_t length = 0;
    // "items.name" is 10 bytes and needs 11 with its NUL. A 6-byte item holds "items" and reports
    // 11, and a second call with that size gets the whole name.
    EXPECT_EQ(name(n, 1, CVNameKind::BaseQualified, 6, &length), "items");
    EXPECT_EQ(length, 11);
    EXPECT_EQ(name(n, 1, CVNameKind::BaseQualified, length, &length), "items.name");

    // Wrong host type, a column out of range, a kind past 6.
    uint8_t bitValue = 0;
    CVHostItem bit{kCVHostBit, 1, &bitValue, nullptr};
    cvStmtColumnName(ctx_, n, 1, CVNameKind::Display, &bit);
    EXPECT_EQ(ctx_->sqlcode, kCVErrInvalidArgument);
    // Must survive both calls made with textItem: the refused Aliased request, and the unknown
    // kind below, which succeeds with a length of 0 and writes no text.
    char buffer[16] = "untouched";
    CVHostItem textItem{kCVHostText, sizeof buffer, buffer, nullptr};
    cvStmtColumnName(ctx_, n, 1, CVNameKind::Aliased, &textItem);
    EXPECT_EQ(ctx_->sqlcode, kCVErrInvalidArgument);
    // The select list has three columns and numbering starts at 1, so 4 is past the end here and 0
    // is before the start for the table cursor.
    EXPECT_EQ(name(n, 4, CVNameKind::Display), "<error>");
    EXPECT_EQ(ctx_->sqlcode, kCVErrColumnNotFound);
    EXPECT_EQ(name(t, 0, CVNameKind::Display), "<error>");
    EXPECT_EQ(ctx_->sqlcode, kCVErrColumnNotFound);
    cvStmtColumnName(ctx_, n, 1, static_cast<CVNameKind>(7), &textItem);
    EXPECT_EQ(ctx_->sqlcode, 0);
    EXPECT_EQ(textItem.length, 0);
    EXPECT_STREQ(buffer, "untouched");
    cvStmtClose(ctx_, t);
    cvStmtDrop(ctx_, &n);
}

TEST_F(StmtTest, NamesCompareUnderTheDatabaseRule) {
    struct Case {
        const char* a;
        const char* b;
        // A length of -1 means the name runs to its NUL. A count takes only that many bytes:
        // "itemsx" with 5 is compared as "items".
        int32_t la, lb;
        bool equal;
    } cases[] = {
        {"items", "ITEMS", -1, -1, true},  // the default rule ignores case
        {"items", "itemsx", -1, -1, false},
        {"itemsx", "items", 5, -1, true},  // counted lengths
        {"items", "items ", -1, -1, true},  // trailing blanks pad
        {"abc", "abd", -1, -1, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(cvStmtCompareNames(ctx_, k.a, k.b, k.la, k.lb) == 0, k.equal) << k.a << " / " << k.b;
    // The result also carries an order: negative when the first name sorts before the second.
    EXPECT_LT(cvStmtCompareNames(ctx_, "abc", "abd", -1, -1), 0);
}

// Adds a table with one column for each host type under test. Row 1 holds a value in every column
// and row 2 has only its id. The tests read from row 1, write what they read into row 2, and
// compare the two rows, so row 1 must stay unchanged.
class StmtHostTypeTest : public StmtTest {
  protected:
    void SetUp() override {
        StmtTest::SetUp();
        exec("CREATE TABLE kinds (id INT PRIMARY KEY, d DATE NULL, tm TIME NULL, ts TIMESTAMP NULL, "
             "v VARCHAR(40) NULL, price NUMERIC(10,2) NULL, body LONG VARCHAR NULL, blob LONG BINARY NULL)");
        exec("INSERT INTO kinds VALUES (1, '2026-12-17', '13:45:07', '2026-12-17 13:45:07.250', 'abcdefgh', 12.34, "
             "'the long text body', CAST('0123456789' AS BINARY(10)))");
        exec("INSERT INTO kinds (id) VALUES (2)");
    }
    // Binds item to column `column` of row 2 through "UPDATE kinds SET <column> = ? WHERE id = 2".
    void put(const char* column, const CVHostItem& item) {
        // The column name is put into the text because a marker can stand only for a value. The
        // new value itself travels as the host item.
        uint16_t u = prepare(("UPDATE kinds SET " + std::string(column) + " = ? WHERE id = 2").c_str());
        // Outside update mode the number passed is that of a parameter, so 1 is the only marker in
        // the statement.
        cvStmtPutData(ctx_, u, 1, &item);
        EXPECT_EQ(ctx_->sqlcode, 0) << column << " " << text(c_->GetLastError());
        cvStmtExecute(ctx_, &u);
        EXPECT_EQ(ctx_->sqlcode, 0) << column << " " << text(c_->GetLastError());
        cvStmtDrop(ctx_, &u);
    }
    // Reads column `column` of row `id` into item; the read's outcome (checked unless expected is given).
    int32_t get(const char* column, int id, CVHostItem* item, int32_t expected = 0) {
        uint16_t q = prepare(("SELECT " + std::string(column) + " FROM kinds WHERE id = " + std::to_string(id)).c_str());
        cvStmtOpen(ctx_, q);
        cvStmtFetch(ctx_, q, 2, 1);
        EXPECT_EQ(ctx_->sqlcode, 0);
        cvStmtGetData(ctx_, q, 1, item);
        // Saved before the close and the drop, which can set sqlcode again. The caller wants the
        // outcome of the read.
        const int32_t outcome = ctx_->sqlcode;
        EXPECT_EQ(outcome, expected) << column << " " << text(c_->GetLastError());
        cvStmtClose(ctx_, q);
        cvStmtDrop(ctx_, &q);
        return outcome;
    }
    // Reads a column as text so that values of different types can be compared alike. A negative
    // indicator marks a NULL, returned as "<null>" to set it apart from an empty text.
    std::string asText(const char* column, int id) {
        char buffer[64] = {};
        int16_t indicator = 0;
        CVHostItem item{kCVHostText, sizeof buffer, buffer, &indicator};
        get(column, id, &item);
        return indicator < 0 ? "<null>" : buffer;
    }
};

TEST_F(StmtHostTypeTest, DateTypesReadAndWriteDateParts) {
    struct Case {
        int16_t host;
        // The last case reads a timestamp through the date type with its low bit set. The round
        // trip must still keep the time of day, since the text of the whole timestamp is compared.
        const char* column;
    } cases[] = {{kCVHostDate, "d"}, {kCVHostTime, "tm"}, {kCVHostTimestamp, "ts"}, {kCVHostDate + 1, "ts"}};
    for (const Case& k : cases) {
        CVDateParts parts;
        CVHostItem item{k.host, 16, &parts, nullptr};
        get(k.column, 1, &item);
        // The item just filled from row 1 goes back unchanged into row 2, so the same host type is
        // tried for reading and for writing.
        put(k.column, item);
        EXPECT_EQ(asText(k.column, 2), asText(k.column, 1)) << k.host;
    }
    CVDateParts parts;
    CVHostItem item{kCVHostTimestamp, 16, &parts, nullptr};
    get("ts", 1, &item);
    EXPECT_EQ(parts.year, 2026);
    EXPECT_EQ(parts.month, 11);  // months count from 0
    EXPECT_EQ(parts.hour, 13);
    EXPECT_EQ(parts.minute, 45);
    EXPECT_EQ(parts.second, 7);
    // With months counted from 0, December is 11 and 12 is one past the end. The value is refused
    // when it is bound, before the statement is executed.
    parts.month = 12;  // an invalid date is refused
    uint16_t u = prepare("UPDATE kinds SET d = ? WHERE id = 2");
    CVHostItem bad{kCVHostDate, 16, &parts, nullptr};
    cvStmtPutData(ctx_, u, 1, &bad);
    EXPECT_EQ(ctx_->sqlcode, -157);
    cvStmtDrop(ctx_, &u);
}

TEST_F(StmtHostTypeTest, CountedAndLongFormsCutAndReportTheFullLength) {
    // 448: u16 length then the text, at most length - 2 bytes.
    uint8_t counted[6] = {};
    int16_t indicator = 0;
    // Six bytes leave room for four characters after the length. From "abcdefgh" the buffer gets
    // "abcd" with a stored length of 4, while the indicator reports the full 8.
    CVHostItem c448{kCVHostCountedText, sizeof counted, counted, &indicator};
    get("v", 1, &c448);
    uint16_t stored = 0;
    // The length sits in a plain byte buffer, so it is copied out and not read through a cast
    // pointer, which could break the alignment and aliasing rules.
    std::memcpy(&stored, counted, 2);
    EXPECT_EQ(stored, 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(counted) + 2, 4), "abcd");
    EXPECT_EQ(indicator, 8);
    // The leading 3, 0 is the two-byte length 3 with its low byte first, as a little-endian
    // machine stores it.
    const uint8_t in448[] = {3, 0, 'x', 'y', 'z'};
    put("v", CVHostItem{kCVHostCountedText, sizeof in448, const_cast<uint8_t*>(in448), nullptr});
    EXPECT_EQ(asText("v", 2), "xyz");

    // 456 and 528: capacity, stored length, full length, then the data.
    struct LongCase {
        int16_t host;
        const char* column;
        std::string whole;
    } cases[] = {{kCVHostLongText, "body", "the long text body"}, {kCVHostLongBinary, "blob", "0123456789"}};
    for (const LongCase& k : cases) {
        // Twelve bytes of header and room for five bytes of data. The capacity in the header must
        // be set before the read, since it tells the layer how much it may write.
        std::vector<uint8_t> buffer(12 + 5, 0);
        CVLongHostHeader head{5, 0, 0};
        std::memcpy(buffer.data(), &head, sizeof head);
        indicator = 0;
        CVHostItem item{k.host, static_cast<int16_t>(buffer.size()), buffer.data(), &indicator};
        get(k.column, 1, &item);
        std::memcpy(&head, buffer.data(), sizeof head);
        EXPECT_EQ(head.capacity, 5u);
        EXPECT_EQ(head.stored, 5u);
        EXPECT_EQ(head.fullLength, k.whole.size()) << k.host;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()) + 12, 5), k.whole.substr(0, 5));
        // The indicator also gets the full length, 18 for the text and 10 for the binary value,
        // though only 5 bytes were stored.
        EXPECT_EQ(indicator, static_cast<int16_t>(k.whole.size()));

        // Without an indicator the full length is left as it was.
        std::vector<uint8_t> bare(12 + 5, 0);
        CVLongHostHeader fresh{5, 0, 4242};
        std::memcpy(bare.data(), &fresh, sizeof fresh);
        CVHostItem noIndicator{k.host, static_cast<int16_t>(bare.size()), bare.data(), nullptr};
        get(k.column, 1, &noIndicator);
        std::memcpy(&fresh, bare.data(), sizeof fresh);
        EXPECT_EQ(fresh.stored, 5u);
        EXPECT_EQ(fresh.fullLength, 4242u);

        // Written: the stored length counts, whatever the capacity.
        std::vector<uint8_t> value(12 + 8, 0);
        // Room for 8 bytes, of which 3 count. The dashes after "XYZ" must not reach the column,
        // and the read below with a larger capacity proves it.
        CVLongHostHeader w{8, 3, 0};
        std::memcpy(value.data(), &w, sizeof w);
        std::memcpy(value.data() + 12, "XYZ-----", 8);
        put(k.column, CVHostItem{k.host, static_cast<int16_t>(value.size()), value.data(), nullptr});
        std::vector<uint8_t> back(12 + 32, 0);
        CVLongHostHeader r{32, 0, 0};
        std::memcpy(back.data(), &r, sizeof r);
        CVHostItem read{k.host, static_cast<int16_t>(back.size()), back.data(), nullptr};
        get(k.column, 2, &read);
        std::memcpy(&r, back.data(), sizeof r);
        EXPECT_EQ(r.stored, 3u) << k.host;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(back.data()) + 12, r.stored), "XYZ");
    }
}

TEST_F(StmtHostTypeTest, NumericTakesPrecisionAndScaleFromTheLength) {
    // A numeric item has no fields of its own for precision and scale: its length carries both,
    // packed by cvNumericSize. Reading and writing the same bytes with the same length keeps the
    // value.
    const auto kTenTwo = static_cast<int16_t>(cvNumericSize(10, 2));
    uint8_t packed[16] = {};
    CVHostItem item{kCVHostNumeric, kTenTwo, packed, nullptr};
    get("price", 1, &item);
    put("price", item);
    EXPECT_EQ(asText("price", 2), "12.34");
    double value = 0;
    // Reads the stored price through another host type, so the check does not depend on the packed
    // form alone.
    CVHostItem d{kCVHostDouble, 8, &value, nullptr};
    get("price", 2, &d);
    EXPECT_DOUBLE_EQ(value, 12.34);
    // Read at scale 1 and written back at scale 1: the value follows the item's own scale.
    const auto kTenOne = static_cast<int16_t>(cvNumericSize(10, 1));
    // The column holds 12.34, but an item of scale 1 keeps 12.3. Written back with the same
    // length, it is still 12.3.
    uint8_t coarse[16] = {};
    CVHostItem one{kCVHostNumeric, kTenOne, coarse, nullptr};
    get("price", 1, &one);
    put("price", one);
    // Only the first four characters are compared, so a trailing zero from the column's scale of 2
    // makes no difference.
    EXPECT_EQ(asText("price", 2).substr(0, 4), "12.3");
}

TEST_F(StmtHostTypeTest, NumericItemTakesTheDescribedLength) {
    uint16_t q = prepare("SELECT price FROM kinds WHERE id = 1");
    CVDescriptorArea area(1);
    cvStmtDescribe(ctx_, q, &area, kCVDescribeSelect);
    ASSERT_EQ(area.used, 1);
    // The item's length is signed and the packed size is not, so it is converted before the
    // comparison. Below, the described length goes into a new item as it stands, which is how a
    // caller can read a column it knows nothing about beforehand.
    EXPECT_EQ(static_cast<uint16_t>(area.items[0].length), cvNumericSize(10, 2));
    cvStmtDrop(ctx_, &q);
    uint8_t packed[16] = {};
    CVHostItem item{kCVHostNumeric, area.items[0].length, packed, nullptr};
    get("price", 1, &item);
    put("price", item);
    EXPECT_EQ(asText("price", 2), "12.34");
}

TEST_F(StmtHostTypeTest, PositionedChangesTakeTheNewHostTypes) {
    CVDateParts day;
    CVHostItem readDay{kCVHostDate, 16, &day, nullptr};
    get("d", 1, &readDay);
    uint8_t price[16] = {};
    CVHostItem readPrice{kCVHostNumeric, static_cast<int16_t>(cvNumericSize(10, 2)), price, nullptr};
    get("price", 1, &readPrice);

    // FOR UPDATE makes the row open to changes through the cursor. The values were read from row 1
    // beforehand, by helpers that closed their own statements.
    uint16_t q = prepare("SELECT id, v, price, d FROM kinds WHERE id = 2 FOR UPDATE");
    cvStmtOpen(ctx_, q);
    cvStmtFetch(ctx_, q, 2, 1);
    ASSERT_EQ(ctx_->sqlcode, 0);
    // Puts the cursor in update mode. From here on cvStmtPutData names a column of the current row
    // and no longer a parameter, and the changes gather until cvStmtUpdate writes them.
    cvStmtBeginUpdate(ctx_, q);
    ASSERT_EQ(ctx_->sqlcode, 0) << text(c_->GetLastError());
    const uint8_t counted[] = {4, 0, 'p', 'o', 's', 'e'};
    const CVHostItem items[] = {
        {kCVHostCountedText, sizeof counted, const_cast<uint8_t*>(counted), nullptr},
        readPrice,
        readDay,
    };
    for (uint16_t i = 0; i < 3; ++i) {
        // The items start at column 2: v, then price, then d. The id in column 1 is left alone, so
        // the row is still found as row 2 afterwards.
        cvStmtPutData(ctx_, q, static_cast<uint16_t>(i + 2), &items[i]);
        EXPECT_EQ(ctx_->sqlcode, 0) << i << " " << text(c_->GetLastError());
    }
    cvStmtUpdate(ctx_, q);
    EXPECT_EQ(ctx_->sqlcode, 0) << text(c_->GetLastError());
    cvStmtClose(ctx_, q);
    cvStmtDrop(ctx_, &q);
    EXPECT_EQ(asText("v", 2), "pose");
    EXPECT_EQ(asText("price", 2), "12.34");
    EXPECT_EQ(asText("d", 2), asText("d", 1));
}

TEST_F(StmtHostTypeTest, PositionedUpdateTakesLongFormsAndTheDefaultMarkers) {
    exec("CREATE TABLE tagged (id INT PRIMARY KEY, n INT NULL DEFAULT 42, note VARCHAR(10) NULL)");
    exec("INSERT INTO tagged VALUES (1, 5, NULL)");
    // Builds the header and the data in the caller's buffer and returns an item that points into
    // it. The buffer must therefore stay alive, and must not be resized, until the update has run;
    // each item needs a buffer of its own.
    auto longItem = [](int16_t host, std::vector<uint8_t>* buffer, const std::string& value) {
        buffer->assign(12 + value.size(), 0);
        const CVLongHostHeader head{static_cast<uint32_t>(value.size()), static_cast<uint32_t>(value.size()), 0};
        std::memcpy(buffer->data(), &head, sizeof head);
        std::memcpy(buffer->data() + 12, value.data(), value.size());
        return CVHostItem{host, 0, buffer->data(), nullptr};  // the header holds the sizes
    };
    // Longer than the 32767 that an item's signed 16-bit length can hold, so the size has to come
    // from the long header.
    const std::string longText(40000, 't');
    const std::string bytes = "\x01\x02\x03binary";
    std::vector<uint8_t> textBuffer, byteBuffer;
    uint16_t q = prepare("SELECT body, blob FROM kinds WHERE id = 2 FOR UPDATE");
    cvStmtOpen(ctx_, q);
    cvStmtFetch(ctx_, q, 2, 1);
    ASSERT_EQ(ctx_->sqlcode, 0);
    const CVDescriptorArea set = areaOf({longItem(kCVHostLongText, &textBuffer, longText),
                                         longItem(kCVHostLongBinary + 1, &byteBuffer, bytes)});  // low bit ignored
    // No cvStmtBeginUpdate comes first: an update that is given an input area starts update mode
    // itself.
    cvStmtUpdate(ctx_, q, &set);
    ASSERT_EQ(ctx_->sqlcode, 0) << text(c_->GetLastError());
    cvStmtClose(ctx_, q);
    cvStmtDrop(ctx_, &q);
    std::vector<uint8_t> back(12 + 50000, 0);
    const CVLongHostHeader room{50000, 0, 0};
    std::memcpy(back.data(), &room, sizeof room);
    // The item's own length is 0 here too; the capacity of 50000 in the header is what bounds the
    // read.
    CVHostItem read{kCVHostLongText, 0, back.data(), nullptr};
    get("body", 2, &read);
    CVLongHostHeader head;
    std::memcpy(&head, back.data(), sizeof head);
    EXPECT_EQ(head.stored, longText.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back.data()) + 12, head.stored), longText);
    // The first read wrote its own sizes into the header, so a fresh one is copied in before the
    // buffer serves the second read.
    std::memcpy(back.data(), &room, sizeof room);
    read.type = kCVHostLongBinary;
    get("blob", 2, &read);
    std::memcpy(&head, back.data(), sizeof head);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back.data()) + 12, head.stored), bytes);

    // 706 gives the column its default; 704 leaves it as it is, a NULL included.
    q = prepare("SELECT n, note FROM tagged WHERE id = 1 FOR UPDATE");
    cvStmtOpen(ctx_, q);
    cvStmtFetch(ctx_, q, 2, 1);
    ASSERT_EQ(ctx_->sqlcode, 0);
    // The markers carry no data. n goes from 5 to its default of 42, and note, which was NULL,
    // stays NULL; the count below finds the row only if both hold.
    const CVDescriptorArea markers =
        areaOf({{kCVHostDefault, 0, nullptr, nullptr}, {kCVHostKeepValue, 0, nullptr, nullptr}});
    cvStmtUpdate(ctx_, q, &markers);
    ASSERT_EQ(ctx_->sqlcode, 0) << text(c_->GetLastError());
    cvStmtClose(ctx_, q);
    cvStmtDrop(ctx_, &q);
    int32_t count = 0;
    ASSERT_TRUE(c_->QueryFirstValue(&count, sizeof count, kCVValueInt32,
                                    "SELECT count(*) FROM tagged WHERE n = 42 AND note IS NULL", nullptr));
    EXPECT_EQ(count, 1);

    // A table cursor keeps a NULL under 704 as well.
    uint16_t t = 0;
    cvStmtOpenTable(ctx_, "tagged", nullptr, &t);
    cvStmtFetch(ctx_, t, 2, 1);
    ASSERT_EQ(ctx_->sqlcode, 0);
    CVHostItem keep{kCVHostKeepValue, 0, nullptr, nullptr};
    // A table cursor takes a new column value without a cvStmtBeginUpdate call, which the query
    // cursor of the earlier test made first. Column 3 is note.
    cvStmtPutData(ctx_, t, 3, &keep);
    cvStmtUpdate(ctx_, t);
    EXPECT_EQ(ctx_->sqlcode, 0) << text(c_->GetLastError());
    cvStmtClose(ctx_, t);
    ASSERT_TRUE(c_->QueryFirstValue(&count, sizeof count, kCVValueInt32,
                                    "SELECT count(*) FROM tagged WHERE note IS NULL", nullptr));
    EXPECT_EQ(count, 1);
}

TEST_F(StmtTest, UpdateThroughAQueryCursorBeginsUpdateModeAndTakesAnInputArea) {
    uint16_t q = prepare("SELECT name, qty FROM items WHERE id = 2 FOR UPDATE");
    cvStmtOpen(ctx_, q);
    cvStmtFetch(ctx_, q, 2, 1);
    ASSERT_EQ(ctx_->sqlcode, 0);
    int32_t qty = 99;
    CVHostItem outside{kCVHostInt, 4, &qty, nullptr};
    cvStmtPutData(ctx_, q, 2, &outside);  // not in update mode: a parameter, and the cursor is open
    EXPECT_EQ(ctx_->sqlcode, -853);
    char label[] = "vino";
    CVDescriptorArea set(2);
    set.used = 2;
    set.items[0] = CVHostItem{kCVHostText, sizeof label, label, nullptr};
    set.items[1] = CVHostItem{kCVHostInt, 4, &qty, nullptr};
    // The cursor is not in update mode yet. The call begins it, puts the area's items into columns
    // 1 and 2, writes the row and ends the mode again.
    cvStmtUpdate(ctx_, q, &set);
    EXPECT_EQ(ctx_->sqlcode, 0) << text(c_->GetLastError());
    cvStmtPutData(ctx_, q, 2, &outside);  // update mode ended with the update
    EXPECT_EQ(ctx_->sqlcode, -853);
    // Closed and opened again so that the values below come from a new run of the query and not
    // from the cursor that made the change.
    cvStmtClose(ctx_, q);
    cvStmtOpen(ctx_, q);
    cvStmtFetch(ctx_, q, 2, 1);
    ASSERT_EQ(ctx_->sqlcode, 0);
    char written[16] = {};
    CVHostItem back{kCVHostText, sizeof written, written, nullptr};
    cvStmtGetData(ctx_, q, 1, &back);
    EXPECT_STREQ(written, "vino");
    int32_t qtyBack = 0;
    CVHostItem backQty{kCVHostInt, 4, &qtyBack, nullptr};
    cvStmtGetData(ctx_, q, 2, &backQty);
    EXPECT_EQ(qtyBack, 99);
    cvStmtDelete(ctx_, q, "items");
    EXPECT_EQ(ctx_->sqlcode, 0) << text(c_->GetLastError());
    cvStmtClose(ctx_, q);
    // The statement is still prepared, but its cursor is closed, so the code names a missing
    // cursor and not a missing statement.
    cvStmtBeginUpdate(ctx_, q);
    EXPECT_EQ(ctx_->sqlcode, kCVErrNoCursor);
    cvStmtDrop(ctx_, &q);
    int32_t rowsLeft = 0;
    CVDescriptorArea out(1);
    out.used = 1;
    out.items[0] = CVHostItem{kCVHostInt, 4, &rowsLeft, nullptr};
    // Looks for the row by its key and by its new quantity. Zero for both means that the delete
    // removed it; the count after this one, 4 of the 5 items, shows that no other row went with
    // it.
    cvStmtExecuteImmediate(ctx_, "SELECT COUNT(*) FROM items WHERE id = 2 OR qty = 99", nullptr, &out);
    EXPECT_EQ(rowsLeft, 0);
    cvStmtExecuteImmediate(ctx_, "SELECT COUNT(*) FROM items", nullptr, &out);
    EXPECT_EQ(rowsLeft, 4);
}

TEST_F(StmtHostTypeTest, UnknownHostTypesAreRefused) {
    int32_t value = 0;
    // A host type number the layer does not take. It is refused in both directions, when a column
    // is read into the item and when the item is bound to a parameter, so the update is never
    // executed.
    CVHostItem odd{446, 4, &value, nullptr};
    get("id", 1, &odd, kCVErrNotAvailable);
    uint16_t u = prepare("UPDATE kinds SET v = ? WHERE id = 2");
    cvStmtPutData(ctx_, u, 1, &odd);
    EXPECT_EQ(ctx_->sqlcode, kCVErrNotAvailable);
    cvStmtDrop(ctx_, &u);
}

}  // namespace
