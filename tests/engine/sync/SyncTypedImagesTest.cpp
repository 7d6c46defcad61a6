// NUMERIC, DATE, TIME, TIMESTAMP, FLOAT and DOUBLE values between the loopback synchronisation server and a real
// database: down through the engine's download reader and back out through SQL, up from SQL inserts into the
// server's decoder; plan values that cannot be stored, damaged upload images, and a server table that differs from
// the client's.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/sql/functions/CVBuiltinFunctions.h"
#include "engine/sqlkit/SqlKit.h"
#include "engine/stream/CVStreamRegistry.h"
#include "engine/sync/CVSyncClient.h"
#include "engine/sync/CVSyncProtocolStream.h"
#include "support/syncserver/SyncTestServer.h"

namespace {

using testsupport::SyncDate;
using testsupport::SyncDecimal;
using testsupport::SyncDownloadOp;
using testsupport::SyncPlan;
using testsupport::SyncRow;
using testsupport::SyncTableSchema;
using testsupport::SyncTestServer;
using testsupport::SyncTime;
using testsupport::SyncTimestamp;
using testsupport::SyncValue;

constexpr uint8_t kInteger = 2, kNumeric = 3, kFloat = 4, kDouble = 5, kDate = 6, kVarchar = 9, kTimestamp = 13,
                  kTime = 14;

// typedTable(), kSelectTyped and the VALUES lists, which name no columns, share this column order.
// A column added or moved here has to change in those and in the TypedCase rows too.
const char* const kCreateTyped =
    "CREATE TABLE typed (id INTEGER PRIMARY KEY, whole DECIMAL(20,0), amount DECIMAL(28,8), day DATE, clock TIME, "
    "stamp TIMESTAMP, ratio DOUBLE, small FLOAT)";

// The server's description of the same table. Numeric columns add precision and scale after the
// nullable flag, and the closing list gives the primary key by column position, counted from 0, so
// {0} is id.
SyncTableSchema typedTable() {
    SyncTableSchema t{"typed",
                      {{"id", kInteger, false},
                       {"whole", kNumeric, true, 20, 0},
                       {"amount", kNumeric, true, 28, 8},
                       {"day", kDate, true},
                       {"clock", kTime, true},
                       {"stamp", kTimestamp, true},
                       {"ratio", kDouble, true},
                       {"small", kFloat, true}},
                      {0}};
    return t;
}

// Text can spell what a built-in number cannot: 99999999999999999999 is beyond int64_t,
// -12.50000000 shows its trailing zeros, and the refusal test can pass the malformed 1e5.
SyncValue dec(const char* text) {
    return SyncDecimal{text};
}
SyncValue date(int y, int m, int d) {
    return SyncDate{y, m, d};
}
SyncValue time(int h, int m, int s, int us) {
    return SyncTime{h, m, s, us};
}
SyncValue stamp(int y, int mo, int d, int h, int mi, int s, int us) {
    return SyncTimestamp{{y, mo, d}, {h, mi, s, us}};
}
const SyncValue null{};

// One row three ways: as the server holds it, as SQL inserts it, and as SQL reads it back.
struct TypedCase {
    // Compared for equality with the decoded upload, so amounts are written with the column's
    // eight decimals: an inserted -12.5 is expected as -12.50000000.
    SyncRow row;
    const char* values;
    // The text kSelectTyped returns for each column. A nonzero fraction below one has no zero
    // before its point (.5, -.00000001), and NULL comes back as the word NULL.
    std::vector<std::string> selected;
};

// The largest value DECIMAL(20,0) holds. It is beyond int64_t, which ends at 9223372036854775807,
// so a conversion through 64-bit integers could not return it intact.
const std::string kNines(20, '9');

// The rows gather the limits of the types: first and last dates, midnight and a day's last
// microsecond, leap days, the smallest negative fraction, twenty nines and NULLs. The
// floating-point values are exact in binary, because they are compared for equality and setPlan()
// refuses a FLOAT value that is not.
std::vector<TypedCase> typedCases() {
    // Ids rise from 1, since the tests match these rows by position with a query ordered by id and
    // with the list of uploads. The timestamp in year 9999 has to stay at midnight: setPlan()
    // refuses hours and minutes there, which the engine drops from 7911 on.
    return {
        {{int64_t{1}, dec("-1"), dec("-12.50000000"), date(1, 1, 1), time(0, 0, 0, 0),
          stamp(2024, 2, 29, 10, 30, 45, 123456), 0.5, 1.5},
         "1, -1, -12.5, '0001-01-01', '00:00:00', '2024-02-29 10:30:45.123456', 0.5, 1.5",
         {"1", "-1", "-12.50000000", "0001-01-01", "00:00:00.000000", "2024-02-29 10:30:45.123456", ".5", "1.5"}},
        {{int64_t{2}, dec("0"), dec("0.00000000"), date(9999, 12, 31), time(23, 59, 59, 999999),
          stamp(1970, 1, 1, 0, 0, 0, 0), -100.0, -0.25},
         "2, 0, 0, '9999-12-31', '23:59:59.999999', '1970-01-01 00:00:00', -100, -0.25",
         {"2", "0", "0.00000000", "9999-12-31", "23:59:59.999999", "1970-01-01 00:00:00.000000", "-100", "-.25"}},
        {{int64_t{3}, dec("1"), dec("-0.00000001"), date(2000, 2, 29), time(12, 0, 0, 1),
          stamp(9999, 12, 31, 0, 0, 0, 0), null, null},
         "3, 1, -0.00000001, '2000-02-29', '12:00:00.000001', '9999-12-31 00:00:00', NULL, NULL",
         {"3", "1", "-.00000001", "2000-02-29", "12:00:00.000001", "9999-12-31 00:00:00.000000", "NULL", "NULL"}},
        {{int64_t{4}, dec(kNines.c_str()), dec("99999999999999999999.99999999"), date(2024, 2, 29),
          time(0, 0, 59, 500000), stamp(1, 1, 1, 23, 59, 59, 999999), 1e10, 0.0},
         "4, 99999999999999999999, 99999999999999999999.99999999, '2024-02-29', '00:00:59.5', "
         "'0001-01-01 23:59:59.999999', 10000000000, 0",
         {"4", kNines, "99999999999999999999.99999999", "2024-02-29", "00:00:59.500000",
          "0001-01-01 23:59:59.999999", "10000000000", "0"}},
        {{int64_t{5}, dec("-99999999999999999999"), dec("7.00000000"), null, null, null, null, null},
         "5, -99999999999999999999, 7, NULL, NULL, NULL, NULL, NULL",
         {"5", "-99999999999999999999", "7.00000000", "NULL", "NULL", "NULL", "NULL", "NULL"}},
        {{int64_t{6}, null, null, null, null, null, null, null},
         "6, NULL, NULL, NULL, NULL, NULL, NULL, NULL",
         {"6", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL"}},
    };
}

// Fixed DATEFORMAT patterns pin the text of dates and times. The fraction is printed with six
// digits, so an inserted 00:00:59.5 reads 00:00:59.500000. ORDER BY lets the result be compared
// with the cases row by row.
const char* const kSelectTyped =
    "SELECT id, whole, amount, CAST(DATEFORMAT(day, 'YYYY-MM-DD') AS VARCHAR(40)), "
    "CAST(DATEFORMAT(clock, 'HH:NN:SS.SSSSSS') AS VARCHAR(40)), "
    "CAST(DATEFORMAT(stamp, 'YYYY-MM-DD HH:NN:SS.SSSSSS') AS VARCHAR(40)), ratio, small FROM typed ORDER BY id";

// Runs the client database in kit_ against a loopback server that each test builds itself.
// GoogleTest makes a new fixture for every test, so a test creates its own tables and publication
// before it synchronises.
class SyncTypedImages : public ::testing::Test {
  protected:
    // The engine's globals start afresh with the first context, so the client's entries go in per test; the
    // built-in functions give DATEFORMAT.
    void SetUp() override {
        cvInstallSyncClient();
        cvInstallBuiltinFunctions();
    }

    // The ASSERT macros return from this function alone: the first failing statement ends the list
    // and fails the test, but the body of the calling test still goes on.
    void create(const std::vector<const char*>& statements) {
        ASSERT_TRUE(kit_.ok());
        for (const char* sql : statements)
            ASSERT_EQ(kit_.exec(sql), 0) << sql << ": " << kit_.errorText();
    }
    // The port comes from the server passed in, so a test can turn the same client to several
    // servers in turn. The result is 0 on success and -857 when the server refuses the client's
    // table.
    int32_t synchronize(const SyncTestServer& server) {
        return kit_.exec("SYNCHRONIZE USING 'TessaroUid=rep;ScriptVersion=v1;Stream=tcpip{host=127.0.0.1;port=" +
                         std::to_string(server.port()) + "}'");
    }

    // The server's whole error text of the last synchronisation.
    std::string serverMessage() {
        // The call without a buffer returns the size the text needs, its closing zero included;
        // the second call then fills a string of that size.
        std::string text(cvSyncServerMessage(kit_.context(), nullptr, 0), '\0');
        cvSyncServerMessage(kit_.context(), text.data(), text.size());
        // Drops the closing zero, which would otherwise count as a character of the std::string
        // and make comparisons with a literal fail.
        text.pop_back();
        return text;
    }

    SqlKit kit_;
};

TEST_F(SyncTypedImages, DownloadedValuesComeBackThroughSql) {
    create({kCreateTyped, "CREATE PUBLICATION p (TABLE typed)"});
    SyncTestServer server(SyncTestServer::Transport::tcp, {typedTable()});
    SyncPlan plan;
    SqlKit::Rows expected;
    for (const TypedCase& c : typedCases()) {
        plan.download[""]["typed"].push_back({SyncDownloadOp::upsert, c.row, 0, {}});
        expected.push_back(c.selected);
    }
    server.setPlan(plan);
    ASSERT_EQ(synchronize(server), 0) << kit_.errorText();
    EXPECT_EQ(kit_.query(kSelectTyped), expected) << kit_.errorText();
    EXPECT_EQ(kit_.query("SELECT count(*) FROM typed"), (SqlKit::Rows{{"6"}}));
    // The 20-digit values are exact numbers, not texts that happen to match.
    EXPECT_EQ(kit_.query("SELECT id FROM typed WHERE whole + 1 = 100000000000000000000 OR amount = -0.00000001 "
                         "ORDER BY id"),
              (SqlKit::Rows{{"3"}, {"4"}}));
}

TEST_F(SyncTypedImages, UploadedValuesDecodeToWhatWasInserted) {
    create({kCreateTyped, "CREATE PUBLICATION p (TABLE typed)"});
    for (const TypedCase& c : typedCases())
        ASSERT_EQ(kit_.exec(std::string("INSERT INTO typed VALUES (") + c.values + ")"), 0) << kit_.errorText();
    SyncTestServer server(SyncTestServer::Transport::tcp, {typedTable()});
    // An empty plan sends no rows down, so the rows the server commits can only come from the
    // inserts above.
    server.setPlan(SyncPlan{});
    ASSERT_EQ(synchronize(server), 0) << kit_.errorText();
    const auto uploaded = server.committedUploads();
    const auto cases = typedCases();
    ASSERT_EQ(uploaded.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(uploaded[i].action, 1);
        EXPECT_EQ(uploaded[i].row, cases[i].row) << "row " << i + 1;
    }
}

// No client takes part: setPlan() itself has to throw. Each case spoils one column of an otherwise
// valid row, so the message can only be about that column. Several values lie just past a limit:
// 2147483648 is one above the largest integer, and 1.123456789 has nine decimals where
// numeric(28,8) holds eight.
TEST_F(SyncTypedImages, PlanValuesThatDoNotFitTheirColumnAreRefusedWhenThePlanIsSet) {
    struct Case {
        size_t column;
        // The kind of value counts as well as its size: int64_t 5 would fit numeric(20,0) but is
        // refused because it is not a SyncDecimal. 0.1 is refused for the float column since no
        // binary fraction equals it, while 1.5 passes there.
        SyncValue value;
        const char* message;
    } const cases[] = {
        {0, null, "table \"typed\", column \"id\": NULL in a column that is not nullable"},
        {0, int64_t{2147483648}, "table \"typed\", column \"id\": 2147483648 is out of the range of integer"},
        {1, dec("123456789012345678901"),
         "table \"typed\", column \"whole\": 123456789012345678901 has more integer digits than numeric(20,0) holds"},
        {1, dec("0.5"), "table \"typed\", column \"whole\": 0.5 has more decimals than numeric(20,0) holds"},
        {1, int64_t{5}, "table \"typed\", column \"whole\": 5 is not a numeric(20,0) value"},
        {2, dec("1.123456789"),
         "table \"typed\", column \"amount\": 1.123456789 has more decimals than numeric(28,8) holds"},
        {2, dec("1e5"), "table \"typed\", column \"amount\": 1e5 is not a decimal number"},
        {3, date(2023, 2, 29), "table \"typed\", column \"day\": 2023-02-29 is not a valid date"},
        {3, date(10000, 1, 1), "table \"typed\", column \"day\": 10000-01-01 is not a valid date"},
        {4, time(24, 0, 0, 0), "table \"typed\", column \"clock\": 24:00:00.000000 is not a valid time of day"},
        {5, stamp(2023, 2, 29, 0, 0, 0, 0),
         "table \"typed\", column \"stamp\": 2023-02-29 00:00:00.000000 is not a valid timestamp"},
        {5, stamp(9999, 12, 31, 10, 0, 0, 0),
         "table \"typed\", column \"stamp\": 9999-12-31 10:00:00.000000 has an hour or minute, which the engine "
         "drops from the year 7911 on"},
        {7, 0.1, "table \"typed\", column \"small\": 0.1 is not exactly a float"},
    };
    SyncTestServer server(SyncTestServer::Transport::tcp, {typedTable()});
    for (const Case& c : cases) {
        SyncRow row = typedCases()[0].row;
        row[c.column] = c.value;
        SyncPlan plan;
        plan.download[""]["typed"] = {{SyncDownloadOp::upsert, row, 0, {}}};
        // Written out instead of EXPECT_THROW because the text is compared too. ADD_FAILURE is
        // reached only if the plan was accepted.
        try {
            server.setPlan(plan);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // A removal names only its key: the other columns are not looked at.
    SyncPlan removal;
    removal.download[""]["typed"] = {{SyncDownloadOp::remove, {int64_t{1}}, 0, {}}};
    EXPECT_NO_THROW(server.setPlan(removal));
}

// Uploads written by hand, so that their images can be damaged: the server refuses each with an error record,
// commits nothing and says which column it could not read.
class SyncDamagedUpload : public ::testing::Test {
  protected:
    // The table has to match the columns that upload() announces, or the refusal would be about
    // the table and not about the image. Here s is given no length, and the 20 announced for it is
    // accepted.
    SyncDamagedUpload()
        : server_(SyncTestServer::Transport::tcp,
                  {{"d", {{"id", kInteger, false}, {"n", kNumeric, false, 4, 0}, {"s", kVarchar, true}}, {0}}}) {
        error_.Init(&registry_.allocator);
        server_.setPlan(SyncPlan{});
    }
    void TearDown() override { server_.stop(); }

    // Sends one upload of table d: an insert action, then `rest` (the image and what follows it, the end of the
    // table included); the types of the answer's records.
    std::vector<uint16_t> upload(const std::vector<uint8_t>& rest) {
        CVStreamParams params;
        params.Add("host", "127.0.0.1");
        params.Add("port", std::to_string(server_.port()));
        auto stack = cvSyncStreamOpen(&registry_, "tcpip", &error_, params, &registry_.allocator);
        EXPECT_TRUE(stack && stack->top->Connect());
        CVSyncProtocolStream records;
        EXPECT_TRUE(records.Reopen(stack->top.get(), &error_, 4096));
        records.BeginRecord(59);
        records.WriteU8(1);
        records.BeginRecord(15);
        records.WriteString16("d");
        records.WriteBitMask(0, 0);
        records.WriteU16(3);
        // An entry goes out as name, type, flags and size, and the 3 written just before is the
        // number of entries. 0x40 marks the key, and 0x80 stands on s, the one nullable column.
        const struct {
            const char* name;
            uint8_t type, flags;
            uint16_t size;
        } columns[] = {{"id", kInteger, 0x40, 0}, {"n", kNumeric, 0, 4}, {"s", kVarchar, 0x80, 20}};  // id: the key
        for (const auto& c : columns) {
            records.WriteString16(c.name);
            records.WriteU8(c.type);
            records.WriteU8(c.flags);
            records.WriteU16(c.size);
        }
        records.BeginRecord(19);
        // The leading 1 is the insert action and the image starts right behind it. With an empty
        // `rest` the upload ends here, which is the first damaged case.
        std::vector<uint8_t> data{1};
        data.insert(data.end(), rest.begin(), rest.end());
        records.WriteBytes(data.data(), data.size());
        records.BeginRecord(20, 3);
        records.BeginRecord(12, 4);
        records.EndMessage(1);
        std::vector<uint16_t> types;
        // Reads until the answer that carries id 4, the id of the last record sent, or until no
        // record comes. Without the break the loop would ask for another record after that answer.
        while (records.NextRecord()) {
            types.push_back(records.RecordType());
            if (records.RecordId() == 4)
                break;
        }
        stack->top->Disconnect();
        // `records` was opened on this stack's top stream, so it must not be used once the stack
        // has been handed back.
        cvSyncStreamClose(&registry_, std::move(stack));
        return types;
    }

    SyncTestServer server_;
    CVStreamRegistry registry_;
    CVStreamError error_;
};

// The undamaged image is 0x00, 5, 1, 0xC0, 12, 1, 'x', 0. The bit vector 0x00 makes id positive
// and s not NULL; 5 is id; 1 counts the digit bytes of n, 0xC0 gives its sign and power, and 12 is
// its digit; the next 1 is the length of s, followed by its text; the last 0 ends the table.
TEST_F(SyncDamagedUpload, EachDamagedImageIsRefusedWithItsColumnAndNothingIsCommitted) {
    // Bit vector: id's sign, then s's null flag. n is numeric(4,0): at most 3 digit bytes.
    struct Case {
        // Integers hold seven bits a byte, lowest first: 0x81, 0x80, 0x80, 0x80, 0x08 is 1 + 8 *
        // 2^28 = 2147483649, one more than the magnitude of the smallest integer. In the case
        // before it the fifth byte still announces another, although five bytes are enough for 32
        // bits.
        std::vector<uint8_t> image;
        // NUMERIC digits are in base 100, so 150 is refused. With 0x3E the digit 1 decodes to
        // -0.0001, a fraction numeric(4,0) cannot hold. A count of 2 with no digits behind it, and
        // a length of 50 with one byte left, both point past the end of the upload.
        const char* refusal;
    } const cases[] = {
        {{}, "the image ends inside its bit vector of 1 bytes"},
        {{0x00, 0x80, 0x80, 0x80, 0x80, 0x81, 0x01, 1, 0xC0, 12, 0},
         "column \"id\" (integer): an overlong or cut variable-length integer"},
        {{0x00, 0x81, 0x80, 0x80, 0x80, 0x08, 1, 0xC0, 12, 0},
         "column \"id\" (integer): a magnitude of 2147483649 beyond the type's range"},
        {{0x00, 5, 4, 0xC0, 1, 2, 3, 4, 0}, "column \"n\" (numeric(4,0)): a digit count of 4 beyond the column's 3"},
        {{0x00, 5, 1, 0xC0, 150, 0}, "column \"n\" (numeric(4,0)): NUMERIC digit byte 150 above 99"},
        {{0x00, 5, 1, 0x3E, 1, 0}, "column \"n\" (numeric(4,0)): NUMERIC value -0.0001 beyond numeric(4,0)"},
        {{0x00, 5, 2, 0xC0}, "column \"n\" (numeric(4,0)): the image ends inside its digits"},
        {{0x00, 5, 1, 0xC0, 12, 50, 'x'},
         "column \"s\" (varchar): a length of 50 bytes beyond the end of the upload"},
    };
    for (const Case& c : cases) {
        const auto types = upload(c.image);
        // Type 1, the error record, stands where an accepted upload is answered with 9; the
        // records around it are the same in both answers.
        EXPECT_EQ(types, (std::vector<uint16_t>{6, 5, 1, 2})) << c.refusal;
        ASSERT_FALSE(server_.refusals().empty());
        EXPECT_EQ(server_.refusals().back(), std::string("damaged upload: table \"d\", ") + c.refusal);
    }
    // The cases share one server, so these totals show that none of them committed a row and that
    // each caused exactly one refusal.
    EXPECT_EQ(server_.committedUploads().size(), 0u);
    EXPECT_EQ(server_.refusals().size(), std::size(cases));

    // The same upload undamaged: 5, 12, 'x', and the end of the table.
    EXPECT_EQ(upload({0x00, 5, 1, 0xC0, 12, 1, 'x', 0}), (std::vector<uint16_t>{6, 5, 9, 2}));
    // The hand-written frame is accepted once its image is whole, so the refusals above came from
    // the damage. It also shows that the server still takes uploads after eight refusals.
    ASSERT_EQ(server_.committedUploads().size(), 1u);
    EXPECT_EQ(server_.committedUploads()[0].row, (SyncRow{int64_t{5}, SyncDecimal{"12"}, std::string("x")}));
}

// A server whose table is not the client's refuses the synchronisation, and the client's rows stay pending: a later
// synchronisation with a server that has the right columns uploads them.
TEST_F(SyncTypedImages, AServerTableThatDiffersFromTheClientsIsRefusedAndTheRowsStayPending) {
    // The row is inserted before the first synchronisation and has to stay pending through four
    // refusals, so that the matching server at the end receives it.
    create({"CREATE TABLE sale (id INTEGER PRIMARY KEY, memo VARCHAR(30))", "CREATE PUBLICATION sales (TABLE sale)",
            "INSERT INTO sale VALUES (1, 'sold on the road')"});
    struct Case {
        SyncTableSchema table;
        const char* refusal;
    } const cases[] = {
        {{"sale", {{"id", kInteger, false}}, {0}}, "table \"sale\": the client has 2 columns, the server 1"},
        {{"sale", {{"id", kVarchar, false}, {"memo", kVarchar, true}}, {0}},
         "table \"sale\": column 1 is id integer not null on the client, id varchar not null on the server"},
        {{"sale", {{"id", kInteger, false}, {"memo", kVarchar, true, 0, 0, 40}}, {0}},
         "table \"sale\": column 2 is memo varchar(30) null on the client, memo varchar(40) null on the server"},
        {{"sale", {{"id", kInteger, false}, {"note", kVarchar, true}}, {0}},
         "table \"sale\": column 2 is memo varchar(30) null on the client, note varchar null on the server"},
    };
    for (const Case& c : cases) {
        SyncTestServer wrong(SyncTestServer::Transport::tcp, {c.table});
        wrong.setPlan(SyncPlan{});
        // The client reports its own code, -857, and carries the server's code inside the text as
        // [-143].
        EXPECT_EQ(synchronize(wrong), -857) << c.refusal;
        EXPECT_NE(kit_.errorText().find("[-143]"), std::string::npos) << kit_.errorText();
        // The whole reason, the server's side included, reaches the caller.
        EXPECT_EQ(serverMessage(), std::string("[-143] ") + c.refusal);
        // The server records the bare reason, without the code in front. A single entry also shows
        // that the client did not try again after the refusal.
        EXPECT_EQ(wrong.refusals(), std::vector<std::string>{c.refusal});
        EXPECT_TRUE(wrong.committedUploads().empty());
    }
    // The sixth value of a column is its varchar length: 30 matches the client's VARCHAR(30),
    // where 40 was refused above.
    SyncTestServer right(SyncTestServer::Transport::tcp,
                         {{"sale", {{"id", kInteger, false}, {"memo", kVarchar, true, 0, 0, 30}}, {0}}});
    right.setPlan(SyncPlan{});
    ASSERT_EQ(synchronize(right), 0) << kit_.errorText();
    ASSERT_EQ(right.committedUploads().size(), 1u);
    EXPECT_EQ(right.committedUploads()[0].row, (SyncRow{int64_t{1}, std::string("sold on the road")}));
    EXPECT_TRUE(right.refusals().empty());
}

// The keys decide where each column stands in a row image: a server table keyed otherwise than the client's is
// refused with both keys named, never read with the values in each other's columns.
TEST_F(SyncTypedImages, AServerTableKeyedOtherwiseIsRefusedWithBothKeysNamed) {
    // id and qty are both INTEGER and hold 1 and 100, so values read into each other's columns
    // would still decode without an error. That is why the keys have to be compared before a row
    // is read.
    create({"CREATE TABLE stock (id INTEGER PRIMARY KEY, qty INTEGER NOT NULL, memo VARCHAR(30))",
            "CREATE PUBLICATION stocks (TABLE stock)", "INSERT INTO stock VALUES (1, 100, 'shelf')"});
    const std::vector<testsupport::SyncColumnSchema> columns = {
        {"id", kInteger, false}, {"qty", kInteger, false}, {"memo", kVarchar, true, 0, 0, 30}};
    struct Case {
        // After the columns come the positions of the primary key, then those of the other
        // indexes' columns: {0}, {2} means keyed on id with an index on memo.
        SyncTableSchema table;
        const char* refusal;
    } const cases[] = {
        {{"stock", columns, {1}}, "table \"stock\": the primary key is (id) on the client, (qty) on the server"},
        {{"stock", columns, {0, 1}}, "table \"stock\": the primary key is (id) on the client, (id, qty) on the server"},
        {{"stock", columns, {}}, "table \"stock\": the primary key is (id) on the client, () on the server"},
        {{"stock", columns, {0}, {2}},
         "table \"stock\": the other indexes' key columns are () on the client, (memo) on the server"},
    };
    for (const Case& c : cases) {
        SyncTestServer wrong(SyncTestServer::Transport::tcp, {c.table});
        wrong.setPlan(SyncPlan{});
        EXPECT_EQ(synchronize(wrong), -857) << c.refusal;
        EXPECT_EQ(serverMessage(), std::string("[-143] ") + c.refusal);
        EXPECT_EQ(wrong.refusals(), std::vector<std::string>{c.refusal});
        EXPECT_TRUE(wrong.committedUploads().empty());
    }
    // An index of the server's on qty moves no column (qty comes next anyway): the same table.
    SyncTestServer right(SyncTestServer::Transport::tcp, {{"stock", columns, {0}, {1}}});
    right.setPlan(SyncPlan{});
    ASSERT_EQ(synchronize(right), 0) << kit_.errorText();
    ASSERT_EQ(right.committedUploads().size(), 1u);
    EXPECT_EQ(right.committedUploads()[0].row, (SyncRow{int64_t{1}, int64_t{100}, std::string("shelf")}));
}

}  // namespace
