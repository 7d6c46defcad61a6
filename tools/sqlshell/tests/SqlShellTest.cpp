// The shell program through pipes: exit status, transactions, statement splitting, errors, output modes,
// .import and the .schema round trip.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "ShellProcess.h"
#include "support/TestPaths.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Gives each test a folder and a database path of its own. Every call of shell starts a new
// process, so settings such as .mode and open transactions end with the call, and only what
// reached the files carries over to the next one.
class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = freshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        db_ = (dir_ / "t.db").string();
    }
    // gtest calls this also after a failed ASSERT, so the folder goes away in that case too.
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Runs the shell on the test's database: options, then the file, then the SQL arguments.
    ShellRun shell(const std::string& input, std::vector<std::string> options = {},
                   const std::vector<std::string>& sql = {}, const std::string& db = "") {
        // options is a copy owned by this call, so it can grow into the full argument list.
        // {"-list"} with one statement becomes -list, the database path, the statement.
        options.push_back(db.empty() ? db_ : db);
        options.insert(options.end(), sql.begin(), sql.end());
        return runProgram(testpaths::sqlShellProgram, options, input);
    }
    // Returns the printed text, newline included, so callers compare with "3\n" and not with a
    // number. It opens the database in a new process and therefore sees committed rows only.
    std::string count(const std::string& table) {
        return shell("", {"-list", "-noheader"}, {"SELECT count(*) FROM " + table}).out;
    }

    std::filesystem::path dir_;
    std::string db_;
};

// The status tells 0 (nothing failed) from 1 (a statement or dot command failed) and 2 (an unknown
// option). A later success does not reset it: SELEKT fails, SELECT 2 succeeds, and the status is
// still 1.
TEST_F(ShellTest, ExitStatusIsOneWhenAnyStatementFailedWithOrWithoutBail) {
    struct Case {
        const char* input;
        std::vector<std::string> options;
        int status;
        const char* notInOutput;  // what must not run
    } cases[] = {
        {"SELECT 1 FROM dummy;\n", {}, 0, ""},
        {"SELEKT 1;\nSELECT 2 AS two FROM dummy;\n", {}, 1, ""},
        {"SELEKT 1;\nSELECT 2 AS two FROM dummy;\n", {"-bail"}, 1, "two"},
        {"SELEKT 1;\n.quit\nSELECT 3 AS three FROM dummy;\n", {}, 1, "three"},
        {".bogus\n", {}, 1, ""},
        {"SELECT 1 FROM dummy;\n.quit\n", {}, 0, ""},
    };
    for (const Case& c : cases) {
        ShellRun run = shell(c.input, c.options);
        EXPECT_EQ(run.status, c.status) << c.input << run.err;
        // An empty text is a substring of any output, so Not(HasSubstr("")) would fail each time;
        // the empty entry means that there is nothing to look for.
        if (*c.notInOutput != '\0') {
            EXPECT_THAT(run.out, Not(HasSubstr(c.notInOutput))) << c.input;
        }
    }
    // The same rule for SQL given as an argument instead of on standard input.
    EXPECT_EQ(shell("", {}, {"SELECT nope FROM dummy"}).status, 1);
    EXPECT_EQ(shell("", {"--help"}).status, 0);
    EXPECT_EQ(shell("", {"--bogus"}).status, 2);
    EXPECT_THAT(shell("", {"--version"}).out, HasSubstr("kolvaet-sql"));
}

TEST_F(ShellTest, ErrorsAreSentencesWithLineColumnAndCaret) {
    ShellRun run = shell("CREATE TABLE t (id INTEGER PRIMARY KEY);\n\nSELECT id,\n       nope FROM t;\n");
    EXPECT_THAT(run.err, HasSubstr("Error near line 4, column 8: no column named 'nope' (SQLCODE -143)\n"
                                   "         nope FROM t\n"
                                   "         ^\n"))
        << run.err;
    EXPECT_THAT(run.err, Not(HasSubstr("%1")));
    run = shell("INSERT INTO nosuch VALUES (1);\n");
    EXPECT_THAT(run.err, HasSubstr("no table named 'nosuch' (SQLCODE -141)"));
}

// Each statement hides a semicolon where a plain search would split wrongly: in a string, in block
// comments (one nested), after // and --, and in a quoted name. The input also begins with a UTF-8
// byte order mark, which must not become part of the first statement.
TEST_F(ShellTest, StatementEndsComeFromTheEngineLexer) {
    ShellRun run = shell(
        "\xEF\xBB\xBF"
        "SELECT 'a;b' AS s /* ; */ FROM dummy;\n"
        "SELECT /* nested /* ; */ still ; comment */ 2 AS n FROM dummy; // trailing ; comment\n"
        "SELECT 3 -- ; not the end\n AS m FROM dummy;\n"
        "SELECT 4 AS \"a;b\" FROM dummy;\n",
        {"-list"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Four pairs of header and value, one for each statement. A wrong split would add an error or
    // lose a pair.
    EXPECT_EQ(run.out, "s\na;b\nn\n2\nm\n3\na;b\n4\n");
}

// The steps build on each other: every count is the number of rows that the earlier steps left
// behind, so a step can't be moved or removed without working out the later numbers again.
TEST_F(ShellTest, AutocommitBeginAndRollback) {
    ASSERT_EQ(shell("CREATE TABLE t (id INTEGER PRIMARY KEY);\n").status, 0);
    // Autocommit: the row is committed before ROLLBACK runs, as in sqlite3.
    EXPECT_EQ(shell("INSERT INTO t VALUES (1);\nROLLBACK;\n").status, 0);
    // The ROLLBACK found nothing open to undo, and it is no error either: the status above is 0.
    EXPECT_EQ(count("t"), "1\n");
    // BEGIN keeps the changes until ROLLBACK.
    EXPECT_EQ(shell("BEGIN TRANSACTION;\nINSERT INTO t VALUES (2);\nROLLBACK;\n").status, 0);
    EXPECT_EQ(count("t"), "1\n");
    // After COMMIT the shell is back in autocommit, so row 3 stays without a COMMIT of its own.
    // Together with rows 1 and 2 that makes three.
    EXPECT_EQ(shell("BEGIN;\nINSERT INTO t VALUES (2);\nCOMMIT;\nINSERT INTO t VALUES (3);\n").status, 0);
    EXPECT_EQ(count("t"), "3\n");
    // .autocommit off: nothing is kept without COMMIT (the connection closes with the transaction open).
    EXPECT_EQ(shell(".autocommit off\nDELETE FROM t;\n").status, 0);
    EXPECT_EQ(count("t"), "3\n");
    // One transaction for the whole input: a failure rolls all of it back.
    ShellRun run = shell("INSERT INTO t VALUES (10);\nINSERT INTO t VALUES (1);\n", {"-transaction"});
    // Row 10 goes in, then row 1 collides with the key that is already there. The count of 3 below
    // shows that row 10 was taken out again.
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("rolled back"));
    EXPECT_EQ(count("t"), "3\n");
    // Separate SQL arguments share the one transaction just as the statements of an input do.
    EXPECT_EQ(shell("", {"-transaction"}, {"INSERT INTO t VALUES (10)", "INSERT INTO t VALUES (1)"}).status, 1);
    EXPECT_EQ(count("t"), "3\n");
    // Key 10 is free here only because both failed runs before it were rolled back. Three rows and
    // two new ones make five.
    EXPECT_EQ(shell("INSERT INTO t VALUES (10);\nINSERT INTO t VALUES (11);\n", {"-transaction"}).status, 0);
    EXPECT_EQ(count("t"), "5\n");
    // .read --transaction does the same for a file.
    std::ofstream(dir_ / "load.sql") << "INSERT INTO t VALUES (20);\nINSERT INTO t VALUES (20);\n";
    // The second row 20 collides with the first one of the same file, so an unchanged count proves
    // that the first was undone.
    EXPECT_EQ(shell(".read --transaction " + (dir_ / "load.sql").string() + "\n").status, 1);
    EXPECT_EQ(count("t"), "5\n");
}

// First a large file with the awkward parts of CSV, then small broken files that must leave the
// table as it was.
TEST_F(ShellTest, ImportLoadsTenThousandCsvLinesInOneTransaction) {
    ASSERT_EQ(shell("CREATE TABLE p (id INTEGER PRIMARY KEY, name VARCHAR(40), note VARCHAR(40), x DOUBLE);\n").status,
              0);
    {
        // The block around the stream closes it, so the file is complete before the shell reads
        // it.
        std::ofstream csv(dir_ / "p.csv", std::ios::binary);
        csv << "id,name,note,x\r\n";
        // Every record has a comma and doubled quotes in name and a line break in note, so it
        // covers two lines of the file. x is empty when i divides by 7: i = 8 gives 8.5, i = 14
        // gives an empty field.
        for (int i = 0; i < 10000; ++i)
            csv << i << ",\"name, \"\"" << i << "\"\"\",\"two\nlines\"," << (i % 7 == 0 ? "" : std::to_string(i) + ".5")
                << "\r\n";
    }
    // --skip 1 leaves out the line with the column names, whose "id" would not convert to an
    // integer.
    ShellRun run = shell(".import --skip 1 " + (dir_ / "p.csv").string() + " p\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(count("p"), "10000\n");
    run = shell("", {"-list", "-noheader"},
                {"SELECT name, note, x FROM p WHERE id = 8; SELECT count(*) FROM p WHERE x IS NULL"});
    // Record 8 comes back with single quotes marks and its line break. The multiples of 7 from 0
    // to 9999 are 0 and 1428 others, so 1429 empty fields became NULL.
    EXPECT_EQ(run.out, "name, \"8\"|two\nlines|8.5\n1429\n");

    // A bad record names its line, and nothing of the file stays.
    ASSERT_EQ(shell("CREATE TABLE q (id INTEGER PRIMARY KEY, v VARCHAR(10));\n").status, 0);
    // In each text the first record is good and the fault comes later, so an empty table
    // afterwards shows that the good record was taken back as well.
    struct Bad {
        const char* text;
        const char* message;
    } bad[] = {
        {"1,a\n2,b\n3\n", "line 3: expected 2 fields, found 1"},
        {"1,a\n2,\"b\n", "line 2: unterminated quoted field"},
        {"1,a\n2,b\"c\n", "line 2: quote inside unquoted field"},
        {"1,a\n1,b\n", "line 2: table 'q' already has a row with key 1"},
        {"1,a\nx,b\n", "line 2: column 1 (id): cannot convert 'x'"},
    };
    for (const Bad& b : bad) {
        // Opening the stream again cuts the file to nothing first, and the temporary closes at the
        // semicolon, before the shell starts.
        std::ofstream(dir_ / "q.csv", std::ios::binary) << b.text;
        run = shell(".import " + (dir_ / "q.csv").string() + " q\n");
        EXPECT_EQ(run.status, 1) << b.text;
        EXPECT_THAT(run.err, HasSubstr(b.message)) << run.err;
        // This also keeps the cases independent: a row with key 1 left behind would make the next
        // case fail for another reason.
        EXPECT_EQ(count("q"), "0\n") << b.text;
    }
    // A missing target table is reported as such, whatever the file holds.
    EXPECT_THAT(shell(".import " + (dir_ / "q.csv").string() + " nosuch\n").err, HasSubstr("no table named"));
}

// A field that does not convert to its column's type names its line and column and imports nothing, also
// when no good record came before it (whose value a bind that was not checked would have stored again).
TEST_F(ShellTest, ImportRefusesAFieldThatDoesNotConvert) {
    // One column for each kind of conversion; the primary key comes first so that the good and the
    // bad record can stand in one file.
    ASSERT_EQ(shell("CREATE TABLE q (id INTEGER PRIMARY KEY, i INTEGER, s SMALLINT, d DATE, n NUMERIC(5,2));\n").status,
              0);
    const char* good = "1,5,5,2024-01-01,1.25\n";
    // Each record spoils one field. 40000 is above the 32767 of a SMALLINT, and February has no
    // day 30. NUMERIC(5,2) leaves 5 - 2 = 3 digits before the point, so 1234.5 has one too many;
    // 25e-3 is 0.025 and needs three decimals where two are kept.
    struct Bad {
        const char* record;
        const char* message;
    } bad[] = {
        {"2,abc,5,2024-01-01,1.25", "column 2 (i): cannot convert 'abc' to integer"},
        {"2,5,40000,2024-01-01,1.25", "column 3 (s): value '40000' is out of range"},
        {"2,5,5,2024-02-30,1.25", "column 4 (d): cannot convert '2024-02-30'"},
        {"2,5,5,2024-01-01,1234.5", "column 5 (n): cannot convert '1234.5' to numeric"},
        // Past the scale the engine would round: the file's value is refused, not changed.
        {"2,5,5,2024-01-01,2.555", "column 5 (n): '2.555' has more decimals than numeric(5,2) keeps"},
        {"2,5,5,2024-01-01,-0.001", "column 5 (n): '-0.001' has more decimals than numeric(5,2) keeps"},
        {"2,5,5,2024-01-01,25e-3", "column 5 (n): '25e-3' has more decimals than numeric(5,2) keeps"},
    };
    // Trailing zeros and exponents that land within the scale lose nothing and are kept as the file says.
    std::ofstream(dir_ / "ok.csv", std::ios::binary) << "1,5,5,2024-01-01,2.550\n2,5,5,2024-01-01,255e-2\n"
                                                        "3,5,5,2024-01-01,-1.5\n";
    ShellRun ok = shell(".import " + (dir_ / "ok.csv").string() + " q\n");
    ASSERT_EQ(ok.status, 0) << ok.err;
    // 2.550 and 255e-2 are both 2.55. The output fills up to the scale, so -1.5 prints as -1.50.
    EXPECT_EQ(shell("", {"-list", "-noheader"}, {"SELECT n FROM q ORDER BY id"}).out, "2.55\n2.55\n-1.50\n");
    // The records below use keys 1 and 2, which the accepted file has taken; without this they
    // would fail as duplicates.
    ASSERT_EQ(shell("DELETE FROM q;\n").status, 0);
    for (const Bad& b : bad) {
        for (const bool first : {false, true}) {
            std::ofstream(dir_ / "q.csv", std::ios::binary) << (first ? "" : good) << b.record << "\n";
            ShellRun run = shell(".import " + (dir_ / "q.csv").string() + " q\n");
            EXPECT_EQ(run.status, 1) << b.record;
            EXPECT_THAT(run.err, HasSubstr(std::string("q.csv line ") + (first ? "1" : "2") + ": " + b.message))
                << run.err;
            EXPECT_THAT(run.err, HasSubstr("nothing was imported"));
            // Also when the good record came first, it must not stay.
            EXPECT_EQ(count("q"), "0\n") << b.record;
        }
    }
}

// A long field: a long varchar column takes it whole, however long (parts of at most 32,767 bytes, the most the
// engine reads as one value, each ending at a whole character); a varchar refuses a field longer than its bytes
// (which it would cut), and another type one longer than a value's 32,767 bytes; each refusal names the row, the
// column and the limit, and imports nothing.
TEST_F(ShellTest, ImportTakesALongFieldWholeOrNamesItsRowColumnAndLimit) {
    ASSERT_EQ(shell("CREATE TABLE w (id INTEGER PRIMARY KEY, v VARCHAR(100), l LONG VARCHAR, n INTEGER);\n").status, 0);
    // Repeats a piece, not a single char, so that characters of several bytes can be used. The
    // result has piece.size() * times bytes.
    const auto repeat = [](const std::string& piece, size_t times) {
        std::string out;
        for (size_t i = 0; i < times; ++i)
            out += piece;
        return out;
    };
    const std::string good = "1,a,b,1\n";
    // The lengths sit at the limits. 100 bytes fill varchar(100) and 101 do not; 51 times ñ is
    // only 51 characters but 102 bytes, so bytes count. "añ€😀" has 1 + 2 + 3 + 4 = 10 bytes,
    // 70,000 in all. A cut after 32,767 bytes would fall inside a 😀, so that part has to end
    // earlier.
    struct Long {
        std::string record;  // the second record of the file
        std::string stored;  // l as stored; empty: refused
        const char* message;
    } cases[] = {
        {"2,a," + repeat("x", 32768) + ",2", repeat("x", 32768), ""},
        {"2,a," + repeat("añ€😀", 7000) + ",2", repeat("añ€😀", 7000), ""},
        {"2," + repeat("v", 100) + ",b,2", "b", ""},
        {"2," + repeat("v", 101) + ",b,2", "",
         "q.csv line 2: row 2, column 2 (v): a field of 101 bytes does not fit varchar(100), which keeps 100 bytes"},
        {"2," + repeat("ñ", 51) + ",b,2", "",
         "q.csv line 2: row 2, column 2 (v): a field of 102 bytes does not fit varchar(100), which keeps 100 bytes"},
        {"2," + repeat("v", 32768) + ",b,2", "",
         "q.csv line 2: row 2, column 2 (v): a field of 32768 bytes does not fit varchar(100), which keeps 100 bytes"},
        {"2,a,b," + repeat("7", 32768), "",
         "q.csv line 2: row 2, column 4 (n): a field of 32768 bytes is longer than the 32767 bytes the engine reads "
         "as one value of integer"},
    };
    for (const Long& c : cases) {
        // Names the case in every failure message below; 40 bytes are enough to tell the records
        // apart without printing a field of thousands.
        SCOPED_TRACE(c.record.substr(0, 40));
        // Each file brings keys 1 and 2 again, so the rows of an accepted case must go first.
        ASSERT_EQ(shell("DELETE FROM w;\n").status, 0);
        std::ofstream(dir_ / "q.csv", std::ios::binary) << good << c.record << "\n";
        ShellRun run = shell(".import " + (dir_ / "q.csv").string() + " w\n");
        // An empty stored text marks a case that must be refused. No accepted case stores an empty
        // l, so the mark is unambiguous.
        if (c.stored.empty()) {
            EXPECT_EQ(run.status, 1);
            EXPECT_THAT(run.err, HasSubstr(c.message)) << run.err.substr(0, 400);
            EXPECT_THAT(run.err, HasSubstr("nothing was imported"));
            EXPECT_THAT(run.err, Not(HasSubstr("(-735)")));
            EXPECT_EQ(count("w"), "0\n");
            continue;
        }
        ASSERT_EQ(run.status, 0) << run.err.substr(0, 400);
        EXPECT_EQ(count("w"), "2\n");
        // Its bytes all there, and its first eight characters.
        size_t headBytes = 0;
        // Counts characters in UTF-8: the inner loop takes a first byte and then each following
        // byte of the form 10xxxxxx. For "añ€😀" repeated, eight characters are two pieces, 20
        // bytes; for "b" the end of the text stops the loop after one.
        for (int chars = 0; chars < 8 && headBytes < c.stored.size(); ++chars)
            do
                ++headBytes;
            while (headBytes < c.stored.size() && (static_cast<unsigned char>(c.stored[headBytes]) & 0xC0) == 0x80);
        const std::string head = c.stored.substr(0, headBytes);
        // The length shows that nothing was cut, and the head that the text is the right one. For
        // the mixed text this is 70000 and two pieces of "añ€😀".
        EXPECT_EQ(shell("", {"-list", "-noheader"}, {"SELECT byte_length(l), substr(l, 1, 8) FROM w WHERE id = 2"}).out,
                  std::to_string(c.stored.size()) + "|" + head + "\n");
    }
}

// A CSV round trip: NULL leaves as an empty field and comes back as NULL in a numeric column and as '' in a
// text column; an empty text stays ''.
TEST_F(ShellTest, CsvRoundTripMapsEmptyFieldsByColumnType) {
    const std::string out = (dir_ / "out.csv").string();
    // Export and import happen in one run, so the file that .once wrote must be complete when
    // .import opens it. Headers are off because .import is called without --skip and would take a
    // header line as a record.
    ShellRun run = shell(
        "CREATE TABLE a (id INTEGER PRIMARY KEY, n INTEGER, d DATE, s VARCHAR(5), e VARCHAR(5));\n"
        "INSERT INTO a VALUES (1, NULL, NULL, NULL, '');\n"
        ".mode csv\n.headers off\n.once " +
        out +
        "\nSELECT * FROM a;\n"
        "CREATE TABLE b (id INTEGER PRIMARY KEY, n INTEGER, d DATE, s VARCHAR(5), e VARCHAR(5));\n"
        ".import " +
        out + " b\n");
    ASSERT_EQ(run.status, 0) << run.err;
    // The conditions are in one WHERE, so id 1 comes out only if every column came back as
    // expected. s went out as NULL and e as '', and both must now be ''.
    EXPECT_EQ(shell("", {"-list", "-noheader"},
                    {"SELECT id FROM b WHERE n IS NULL AND d IS NULL AND s = '' AND e = '' AND s IS NOT NULL"})
                  .out,
              "1\n");
    EXPECT_THAT(shell(".help\n").out, HasSubstr("as '' in a text column"));
}

// Blank lines, LF and CRLF: at the start or in the middle they are a record of the wrong size on their own
// line; at the end they are skipped with a warning.
TEST_F(ShellTest, ImportNamesABlankLineAndSkipsBlankLinesAtTheEnd) {
    ASSERT_EQ(shell("CREATE TABLE q (id INTEGER PRIMARY KEY, v VARCHAR(10));\n").status, 0);
    // The whole table runs once for each line ending, since a CRLF blank line still has a carriage
    // return in it that must not count as a value.
    for (const std::string eol : {"\n", "\r\n"}) {
        struct Case {
            std::string text;
            int status;
            const char* message;
            const char* rows;
        } cases[] = {
            {eol + "1,a" + eol + "2,b" + eol, 1, "q.csv line 1: blank line: expected 2 fields, found 1", "0\n"},
            {"1,a" + eol + eol + "2,b" + eol, 1, "q.csv line 2: blank line: expected 2 fields, found 1", "0\n"},
            {"1,a" + eol + "2,b" + eol + eol, 0, "q.csv line 3: blank line at the end of the file skipped", "2\n"},
            {"1,a" + eol + "2,b" + eol + eol + eol, 0, "q.csv line 3: blank lines at the end of the file skipped",
             "2\n"},
            {"1,a" + eol + "2" + eol, 1, "q.csv line 2: expected 2 fields, found 1", "0\n"},
        };
        for (const Case& c : cases) {
            std::ofstream(dir_ / "q.csv", std::ios::binary) << c.text;
            ShellRun run = shell(".import " + (dir_ / "q.csv").string() + " q\n");
            EXPECT_EQ(run.status, c.status) << c.text;
            EXPECT_THAT(run.err, HasSubstr(c.message)) << c.text << run.err;
            EXPECT_EQ(count("q"), c.rows) << c.text;
            // The accepted cases leave keys 1 and 2 behind, which the next case inserts again.
            ASSERT_EQ(shell("DELETE FROM q;\n").status, 0);
        }
    }
}

// The engine commits the open work before a schema change: the shell says so and never claims a rollback
// of what that commit kept.
TEST_F(ShellTest, ASchemaChangeInsideATransactionIsAnnouncedAndItsCommitIsNotDenied) {
    ASSERT_EQ(shell("CREATE TABLE t (id INTEGER PRIMARY KEY);\n").status, 0);
    ShellRun run = shell("BEGIN;\nINSERT INTO t VALUES (1);\nCREATE TABLE u (id INTEGER PRIMARY KEY);\n"
                         "INSERT INTO t VALUES (2);\nROLLBACK;\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("Warning near line 3: CREATE commits the open transaction first"));
    // Row 1 survived the ROLLBACK through the commit of CREATE and row 2 did not, which leaves one
    // row.
    EXPECT_EQ(count("t"), "1\n");
    // DROP commits row 5, then row 1 fails as a duplicate. The message may speak only of the work
    // after the DROP, since row 5 is there to stay.
    run = shell("INSERT INTO t VALUES (5);\nDROP TABLE u;\nINSERT INTO t VALUES (1);\n", {"-transaction"});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("Warning near line 2: DROP commits the open transaction first"));
    EXPECT_THAT(run.err, HasSubstr("the work after the last schema change was rolled back"));
    EXPECT_THAT(run.err, Not(HasSubstr("whole transaction")));
    // Row 1 from the first run and row 5 from this one.
    EXPECT_EQ(count("t"), "2\n");
    // Without uncommitted work before it there is nothing to warn about.
    const char* quiet[] = {
        "CREATE TABLE v (id INTEGER PRIMARY KEY);\n",
        "BEGIN;\nCREATE TABLE w (id INTEGER PRIMARY KEY);\nROLLBACK;\n",
        "BEGIN;\nSELECT count(*) FROM t;\nDROP TABLE w;\nCOMMIT;\n",
        "BEGIN;\nINSERT INTO t VALUES (7);\nCOMMIT;\nBEGIN;\nCREATE TABLE w (id INTEGER PRIMARY KEY);\nCOMMIT;\n",
        "BEGIN;\nINSERT INTO t VALUES (8);\nROLLBACK;\nDROP TABLE w;\n",
        ".autocommit off\nINSERT INTO t VALUES (9);\n.autocommit on\nCREATE TABLE x (id INTEGER PRIMARY KEY);\n",
    };
    // The inputs share one database and must run in this order: the second creates w, which is
    // still there after its ROLLBACK, the third drops it, the fourth creates it again and the
    // fifth drops it.
    for (const char* input : quiet) {
        run = shell(input);
        EXPECT_EQ(run.status, 0) << input << run.err;
        EXPECT_THAT(run.err, Not(HasSubstr("Warning"))) << input;
    }
    // The same under -transaction: CREATE is the first statement, so nothing is open when it
    // commits.
    EXPECT_THAT(shell("CREATE TABLE y (id INTEGER PRIMARY KEY);\nINSERT INTO t VALUES (10);\n", {"-transaction"}).err,
                Not(HasSubstr("Warning")));
    EXPECT_THAT(shell("", {"--help"}).out, HasSubstr("commits the work"));
}

// A table whose foreign key names itself can be emptied; a row of another table that refers to it keeps it.
TEST_F(ShellTest, DeleteEmptiesASelfReferencingTableUnlessAnotherTableRefersToIt) {
    // A chain: 3 points to 2 and 2 to 1. Deleting row by row from the top would meet a row that is
    // still referred to, though the statement as a whole leaves no reference open.
    const std::string rows = "INSERT INTO e VALUES (1, NULL);\nINSERT INTO e VALUES (2, 1);\nINSERT INTO e VALUES (3, 2);\n";
    ASSERT_EQ(shell("CREATE TABLE e (id INTEGER PRIMARY KEY, boss INTEGER, FOREIGN KEY (boss) REFERENCES e (id));\n" +
                    rows)
                  .status,
              0);
    EXPECT_EQ(shell("DELETE FROM e;\n").status, 0);
    EXPECT_EQ(count("e"), "0\n");
    // Adding the rows again works because the DELETE emptied the table. The visit refers to row 3,
    // to which no row of e points, so the refusal below can come only from the other table.
    ASSERT_EQ(shell(rows + "CREATE TABLE visit (id INTEGER PRIMARY KEY, emp INTEGER, "
                           "FOREIGN KEY (emp) REFERENCES e (id));\nINSERT INTO visit VALUES (1, 3);\n")
                  .status,
              0);
    ShellRun run = shell("DELETE FROM e;\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("SQLCODE -198"));
    // Rows 1 and 2 have no visit, but the failed statement must leave them in place as well.
    EXPECT_EQ(count("e"), "3\n");
}

// Errors met before any statement runs are sentences too.
TEST_F(ShellTest, OpeningErrorsAreSentences) {
    // The first call creates the database with the key "right"; the second opens the same file
    // with another key and has no statement to run, so its error comes from opening.
    ASSERT_EQ(shell("CREATE TABLE t (id INTEGER PRIMARY KEY);\n", {"-key", "right"}).status, 0);
    ShellRun run = shell("", {"-key", "wrong"});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("the encryption key is missing or wrong (SQLCODE -840)"));
    std::ofstream(dir_ / "text.db") << "not a database\n";
    // An empty options list and no SQL: the text file stands in for the database, and the message
    // must say what is wrong with it.
    run = shell("", {}, {}, (dir_ / "text.db").string());
    EXPECT_THAT(run.err, HasSubstr("is not a database file (SQLCODE -1004)"));
}

// Checks .schema as a fixed point: its output, run as a script on a new database, must produce the
// same output there. The checks for single texts come in between because a clause dropped from the
// first output would be missing from both sides and the comparison alone would not show it.
TEST_F(ShellTest, SchemaRunsAgainAsTheSameSchema) {
    const char* ddl =
        "CREATE TABLE vendor (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL DEFAULT 'nadie',\n"
        "  created TIMESTAMP DEFAULT CURRENT TIMESTAMP, amount NUMERIC(12,3) DEFAULT 0, ratio DOUBLE,\n"
        "  seq BIGINT DEFAULT AUTOINCREMENT, flag BIT NOT NULL DEFAULT 1, \"order\" VARCHAR(5), day DATE,\n"
        "  UNIQUE (name));\n"
        "CREATE TABLE sale (id INTEGER, line SMALLINT, vendor INTEGER NOT NULL, at_time TIME, memo LONG VARCHAR,\n"
        "  PRIMARY KEY (id, line DESC), FOREIGN KEY fk_vendor (vendor) REFERENCES vendor (id),\n"
        "  SYNCHRONIZE ALL);\n"
        "CREATE TABLE local_only (k VARCHAR(10) PRIMARY KEY, SYNCHRONIZE OFF);\n"
        "CREATE UNIQUE INDEX sale_at ON sale (at_time DESC, line);\n"
        "CREATE INDEX vendor_ratio ON vendor (ratio);\n"
        "CREATE PUBLICATION pub_sales (TABLE sale WHERE line > 0, TABLE vendor);\n"
        // Every form of DEFAULT the dialect accepts.
        "CREATE TABLE defaulted (id INTEGER PRIMARY KEY, a VARCHAR(20) DEFAULT 'it''s', b UNIQUEIDENTIFIER DEFAULT "
        "newid(), c BIGINT DEFAULT GLOBAL AUTOINCREMENT(1000), e INTEGER DEFAULT AUTOINCREMENT, f DATE DEFAULT "
        "CURRENT DATE, g TIME DEFAULT CURRENT TIME, h TIMESTAMP DEFAULT CURRENT UTC TIMESTAMP, j INTEGER DEFAULT "
        "NULL, k INTEGER DEFAULT 42, l NUMERIC(8,2) DEFAULT 1.5, m BINARY(4) DEFAULT 0x1F, n VARCHAR(20) DEFAULT "
        "'a\\x41b', o VARCHAR(20) DEFAULT '', p VARCHAR(30) DEFAULT 'back\\slash', q VARCHAR(30) DEFAULT "
        "'\\x5Cx41');\n";
    ShellRun created = shell(ddl);
    ASSERT_EQ(created.status, 0) << created.err;
    ShellRun first = shell(".schema\n");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_THAT(first.out, HasSubstr("created timestamp NULL DEFAULT"));
    // Looks only at the text before the table defaulted, whose DEFAULT values contain backslashes
    // on purpose.
    EXPECT_THAT(first.out.substr(0, first.out.find("CREATE TABLE defaulted")), Not(HasSubstr("\\")));
    EXPECT_THAT(first.out, HasSubstr("\"order\" varchar(5)"));
    EXPECT_THAT(first.out, HasSubstr("CREATE UNIQUE INDEX sale_at ON sale (at_time DESC, line);"));
    EXPECT_THAT(first.out, HasSubstr("DEFAULT 'it''s'"));
    EXPECT_THAT(first.out, HasSubstr("DEFAULT newid()"));
    EXPECT_THAT(first.out, HasSubstr("DEFAULT global autoincrement (1000)"));

    // A second file in the test's folder; it does not exist yet, so the script starts from an
    // empty database.
    std::string copy = (dir_ / "copy.db").string();
    // The text that .schema printed goes in unchanged as standard input, and it must run without
    // one failed statement.
    ShellRun rerun = shell(first.out, {}, {}, copy);
    ASSERT_EQ(rerun.status, 0) << rerun.err << first.out;
    ShellRun second = shell(".schema\n", {}, {}, copy);
    EXPECT_EQ(second.out, first.out);
    // The index list is compared too, because it comes from another command than the schema text.
    EXPECT_EQ(shell(".indexes\n", {}, {}, copy).out, shell(".indexes\n").out);
}

// Names the lexer reads only in quotes (a replicated table's "_pc" and "_rp", a leading digit, a blank) come
// out quoted in keys, indexes and foreign keys too, and the schema runs again as itself.
TEST_F(ShellTest, SchemaQuotesEveryNameThatNeedsIt) {
    // The names that need quotes appear in each place where a name can stand: table, column, key,
    // foreign key, index and publication. a_b and ñandú need none, although ñandú is written with
    // them here.
    const char* ddl =
        "CREATE TABLE \"_owner\" (\"_pc\" INTEGER PRIMARY KEY, \"_rp\" VARCHAR(10), \"1st\" INTEGER,\n"
        "  \"two words\" INTEGER, a_b INTEGER, \"ñandú\" INTEGER, UNIQUE (\"_rp\"));\n"
        "CREATE TABLE item (id INTEGER PRIMARY KEY, \"_rf\" INTEGER, \"_rc\" INTEGER, \"_ds\" TIMESTAMP,\n"
        "  FOREIGN KEY \"_fk\" (\"_rf\") REFERENCES \"_owner\" (\"_pc\"));\n"
        "CREATE INDEX \"_by_rc\" ON item (\"_rc\" DESC, \"_ds\");\n"
        "CREATE PUBLICATION \"_pub\" (TABLE \"_owner\", TABLE item);\n";
    ShellRun created = shell(ddl);
    ASSERT_EQ(created.status, 0) << created.err;
    ShellRun first = shell(".schema\n");
    ASSERT_EQ(first.status, 0) << first.err;
    // These pieces include the quotes, so a name printed bare would not match.
    for (const char* quoted : {"CREATE TABLE \"_owner\"", "\"_pc\" integer", "\"_rp\" varchar(10)", "\"1st\" integer",
                               "\"two words\" integer", "FOREIGN KEY \"_fk\" (\"_rf\") REFERENCES \"_owner\"",
                               "\"_by_rc\" ON item (\"_rc\" DESC, \"_ds\")", "CREATE PUBLICATION \"_pub\""})
        EXPECT_THAT(first.out, HasSubstr(quoted));
    // The leading blank is part of the check: with a quote before the name, the text would not be
    // found.
    for (const char* bare : {" a_b integer", " ñandú integer", " id integer"})
        EXPECT_THAT(first.out, HasSubstr(bare));

    // The second proof: the quoted names must be readable again and lead to the same text.
    std::string copy = (dir_ / "copy.db").string();
    ShellRun rerun = shell(first.out, {}, {}, copy);
    ASSERT_EQ(rerun.status, 0) << rerun.err << first.out;
    EXPECT_EQ(shell(".schema\n", {}, {}, copy).out, first.out);
}

TEST_F(ShellTest, InputThatCannotBeReadIsRefusedAloud) {
    // The statement has no line break after its semicolon, so the end of the input has to finish
    // it.
    ASSERT_EQ(shell("CREATE TABLE t (i INTEGER PRIMARY KEY);").status, 0);
    const std::string folder = dir_.string();
    // input is a std::string because one case has a NUL in the middle, where a const char* would
    // end.
    struct Case {
        std::string input;
        const char* error;
    } cases[] = {
        {".import " + folder + " t\n", "is a folder, not a file"},
        {".read " + folder + "\n", "is a folder, not a file"},
        {std::string("INSERT INTO t VALUES (1);\nINSERT INTO t VALUES (2)") + '\0' + "junk;\nINSERT INTO t VALUES (3);\n",
         "line 2 holds a NUL byte"},
    };
    for (const Case& c : cases) {
        ShellRun run = shell(c.input);
        // Each input has one refused line, and that is enough for status 1 even where the other
        // lines succeed.
        EXPECT_EQ(run.status, 1) << c.input;
        EXPECT_THAT(run.err, HasSubstr(c.error)) << c.input;
    }
    // The line with the NUL ran nothing; the lines around it ran.
    EXPECT_EQ(shell("", {"-list", "-noheader"}, {"SELECT i FROM t ORDER BY i"}).out, "1\n3\n");
}

TEST_F(ShellTest, TablesAndIndexesCommands) {
    ASSERT_EQ(shell("CREATE TABLE vendor (id INTEGER PRIMARY KEY, name VARCHAR(9));\n"
                    "CREATE TABLE venue (id INTEGER PRIMARY KEY);\nCREATE TABLE other (id INTEGER PRIMARY KEY);\n"
                    "CREATE UNIQUE INDEX by_name ON vendor (name DESC);\n")
                  .status,
              0);
    // The argument of .tables is a LIKE pattern: ven% finds vendor and venue but not other. A
    // pattern that finds nothing prints nothing and is no failure, as the status shows.
    ShellRun run = shell(".tables ven%\n.tables nothing%\n.indexes vendor\n");
    EXPECT_EQ(run.status, 0) << run.err;
    // The primary key is listed among the indexes, and a descending column carries DESC.
    EXPECT_EQ(run.out, "vendor\nvenue\nvendor.primary primary key (id)\nvendor.by_name unique (name DESC)\n");
}

TEST_F(ShellTest, OutputModesHeadersAndFiles) {
    std::string once = (dir_ / "once.txt").string(), all = (dir_ / "all.txt").string();
    // One script goes through the modes, so each setting holds until the next one changes it.
    // .once redirects a single result, which is why 'after' is back on standard output, while
    // .output holds until the bare .output. The capitals in ON and Off check that case does not
    // matter.
    ShellRun run = shell(
        ".headers ON\n.mode json\nSELECT 1 AS a, 'x\"y' AS b, NULL AS c, 0.5e0 AS d FROM dummy;\n"
        ".mode line\nSELECT 1 AS a, 'long' AS bb FROM dummy;\n"
        ".mode csv\n.headers Off\n.once " +
        once + "\nSELECT 'to, once' FROM dummy;\nSELECT 'after' FROM dummy;\n.output " + all +
        "\nSELECT 'kept' FROM dummy;\n.output\nSELECT 'back' FROM dummy;\n");
    EXPECT_EQ(run.status, 0) << run.err;
    // JSON escapes the quote and writes NULL as null. Line mode right-aligns the names, so a gets
    // one blank to match bb. The texts 'to, once' and 'kept' are missing here because they went to
    // files.
    EXPECT_EQ(run.out, "[{\"a\":1,\"b\":\"x\\\"y\",\"c\":null,\"d\":0.5}]\n a = 1\nbb = long\nafter\nback\n");
    std::stringstream o, a;
    o << std::ifstream(once).rdbuf();
    a << std::ifstream(all).rdbuf();
    // The comma forces quotes around this field; 'kept' needs none. Neither file has a header
    // line, since headers are off by then.
    EXPECT_EQ(o.str(), "\"to, once\"\n");
    EXPECT_EQ(a.str(), "kept\n");
    // An unknown mode counts as a failed command.
    EXPECT_EQ(shell(".mode nonsense\n").status, 1);
}

TEST_F(ShellTest, DoublesReadBackTheSame) {
    // Doubles need enough digits to read back as the same value: 0.1 + 0.2 takes all 17, while
    // 123456.75 stays short. 2e0 prints as 2.0, so it can still be told from an integer.
    ShellRun run = shell("", {"-list", "-noheader"},
                         {"SELECT 0.1e0 + 0.2e0, 1e0 / 3e0, 2e0, 1e300 * 1e0, -0.000001e0, 123456.75e0 FROM dummy"});
    EXPECT_EQ(run.out, "0.30000000000000004|0.3333333333333333|2.0|1e+300|-1e-06|123456.75\n");
}

TEST_F(ShellTest, TableModeSizesColumnsByTheFirstRowsAndPrintsTheRestWhole) {
    // Table mode holds only the first rows to size its columns; a wider row after them is printed whole.
    ASSERT_EQ(shell("CREATE TABLE n (i INTEGER PRIMARY KEY);\n").status, 0);
    // One transaction for the 300 rows; in autocommit each INSERT would be a commit of its own.
    std::string inserts = "BEGIN;\n";
    for (int i = 0; i < 300; ++i)
        inserts += "INSERT INTO n VALUES (" + std::to_string(i * 1000) + ");\n";
    inserts += "COMMIT;\n";
    ASSERT_EQ(shell(inserts).status, 0);
    ShellRun run = shell("SELECT i FROM n ORDER BY i;\n");
    EXPECT_EQ(run.status, 0) << run.err;
    // rfind with position 0 can match only at the start of the output, so this tests what the
    // table begins with. The values run from 0 to 299000 in steps of 1000.
    EXPECT_EQ(run.out.rfind("+-------+\n| i     |\n+-------+\n| 0     |\n", 0), 0u);
    // Row 100 is 99000 with five digits, and the next one has six. The frame was already printed
    // for five, so the longer value pushes its bar to the right instead of being cut.
    EXPECT_THAT(run.out, HasSubstr("| 99000 |\n| 100000 |\n"));
    // The closing rule keeps the width of the opening one, although the last rows are wider.
    EXPECT_THAT(run.out, HasSubstr("| 299000 |\n+-------+\n"));
}

TEST_F(ShellTest, CtrlCEndsAPipedScriptAndTheDatabaseClosesCleanly) {
    // 60 rows joined three times give 60 * 60 * 60 = 216,000 rows, long enough for the signal to
    // arrive in the middle.
    std::string setup = "CREATE TABLE n (i INTEGER PRIMARY KEY);\nBEGIN;\n";
    for (int i = 0; i < 60; ++i)
        setup += "INSERT INTO n VALUES (" + std::to_string(i) + ");\n";
    ASSERT_EQ(shell(setup + "COMMIT;\n").status, 0);
    std::filesystem::path in = dir_ / "script.sql", out = dir_ / "out.txt", err = dir_ / "err.txt";
    std::ofstream(in) << "SELECT a.i, b.i, c.i FROM n a, n b, n c;\nSELECT 'after' FROM dummy;\n";
    // runProgram returns only after the child has ended, so the test forks here itself to have a
    // process id to signal while the shell runs.
    pid_t pid = fork();
    if (pid == 0) {
        FILE* i = std::freopen(in.c_str(), "r", stdin);
        FILE* o = std::freopen(out.c_str(), "w", stdout);
        FILE* e = std::freopen(err.c_str(), "w", stderr);
        (void)i, (void)o, (void)e;
        execl(testpaths::sqlShellProgram, testpaths::sqlShellProgram, "-list", db_.c_str(),
              static_cast<char*>(nullptr));
        // Without this a failed execl would let the child go on as a second copy of the test
        // program.
        _exit(127);
    }
    // Wait until rows are coming, then press Ctrl-C.
    for (int i = 0; i < 500 && (!std::filesystem::exists(out) || std::filesystem::file_size(out) < 4096); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // By now 4096 bytes have come out or 500 waits of 10 ms, about five seconds, have passed.
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    // The shell has to catch the signal and exit by itself; if SIGINT had ended it, this would be
    // false.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::stringstream o, e;
    o << std::ifstream(out).rdbuf();
    e << std::ifstream(err).rdbuf();
    EXPECT_THAT(e.str(), HasSubstr("interrupted"));
    // The interrupt ends the whole script and not just its running statement, so the second SELECT
    // must not run.
    EXPECT_THAT(o.str(), Not(HasSubstr("after")));
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().find('~'), std::string::npos) << entry.path();
    // Opens the database once more, so the interrupted run must have left it usable with its rows
    // in place.
    EXPECT_EQ(count("n"), "60\n");
}

// Ctrl-C stops a statement that has produced no row yet (here a count over a join that would run for
// minutes): the count never prints, the script stops and the database closes cleanly.
TEST_F(ShellTest, CtrlCStopsAStatementBeforeItsFirstRow) {
    // 60 rows joined five times are 60^5 = 777,600,000 combinations for the count to go through.
    std::string setup = "CREATE TABLE n (i INTEGER PRIMARY KEY);\nBEGIN;\n";
    for (int i = 0; i < 60; ++i)
        setup += "INSERT INTO n VALUES (" + std::to_string(i) + ");\n";
    ASSERT_EQ(shell(setup + "COMMIT;\n").status, 0);
    std::filesystem::path in = dir_ / "script.sql", out = dir_ / "out.txt", err = dir_ / "err.txt";
    // The first statement fails at once: its message says that the script runs.
    std::ofstream(in) << "SELECT nosuch FROM dummy;\nSELECT count(*) FROM n a, n b, n c, n d, n e;\n"
                         "SELECT 'after' FROM dummy;\n";
    pid_t pid = fork();
    if (pid == 0) {
        FILE* i = std::freopen(in.c_str(), "r", stdin);
        // Standard output goes to a file that must still be empty at the end, so it can't tell the
        // test that the script has begun; the error file does that.
        FILE* o = std::freopen(out.c_str(), "w", stdout);
        FILE* e = std::freopen(err.c_str(), "w", stderr);
        (void)i, (void)o, (void)e;
        execl(testpaths::sqlShellProgram, testpaths::sqlShellProgram, "-list", "-noheader", db_.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // Waits up to 1000 * 10 ms for the message of the first statement. A signal sent earlier could
    // reach the child before the shell is ready for it.
    for (int i = 0; i < 1000 && (!std::filesystem::exists(err) || std::filesystem::file_size(err) == 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Pressed until the shell ends (a press that lands between two statements is seen after the count).
    int status = 0;
    // waitpid with WNOHANG gives 0 while the child runs, and it fills status in the round in which
    // the child ends. The loop gives up after 3000 rounds of 10 ms, about 30 seconds.
    for (int i = 0; i < 3000 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
        // Every 20th round, so about five times a second. The waitpid just before has returned 0,
        // so pid still belongs to this child when the signal goes out.
        if (i % 20 == 0)
            kill(pid, SIGINT);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::stringstream o, e;
    o << std::ifstream(out).rdbuf();
    e << std::ifstream(err).rdbuf();
    EXPECT_THAT(e.str(), HasSubstr("interrupted"));
    // No count, no 'after' and, because of -noheader, no column name: the run must have printed
    // nothing at all.
    EXPECT_EQ(o.str(), "");
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().find('~'), std::string::npos) << entry.path();
    EXPECT_EQ(count("n"), "60\n");
}

}  // namespace

// A text of 32,767 bytes or more (40,000 characters, ASCII or two-byte) is printed whole in every output mode,
// and a CSV export with .once brings it back whole through .import.
TEST_F(ShellTest, LongTextsArePrintedWholeInEveryModeAndMovedWholeByCsv) {
    // Returns piece.size() * times bytes, so a two-byte character doubles the length.
    const auto repeat = [](const std::string& piece, size_t times) {
        std::string out;
        for (size_t i = 0; i < times; ++i)
            out += piece;
        return out;
    };
    // The different last character marks the end: a text that was cut would lose its z.
    const std::string ascii = repeat("a", 39999) + "z";
    const std::string accented = repeat("ñ", 39999) + "z";  // 79,999 bytes
    std::ofstream(dir_ / "in.csv", std::ios::binary) << "1," << ascii << "\n2," << accented << "\n";
    ShellRun made = shell("CREATE TABLE big (id INTEGER PRIMARY KEY, body LONG VARCHAR);\n.import " +
                          (dir_ / "in.csv").string() + " big\n");
    ASSERT_EQ(made.status, 0) << made.err.substr(0, 400);
    // Goes through both rows with the key and the text that was imported under it.
    for (const auto& [id, text] : {std::pair{1, ascii}, std::pair{2, accented}}) {
        const std::string where = "SELECT body FROM big WHERE id = " + std::to_string(id);
        // What each mode puts around the value, down to the last byte. Neither text has a comma, a
        // quote or a line break, so CSV prints it bare and JSON escapes nothing.
        const struct {
            const char* mode;
            std::string expected;
        } modes[] = {
            {"-list", text + "\n"},
            {"-csv", text + "\n"},
            {"-json", "[{\"body\":\"" + text + "\"}]\n"},
            {"-line", "body = " + text + "\n"},
        };
        for (const auto& m : modes) {
            ShellRun run = shell("", {m.mode, "-noheader"}, {where});
            EXPECT_EQ(run.status, 0) << m.mode << " " << run.err;
            // The sizes are compared first because two numbers tell at a glance how much is
            // missing.
            EXPECT_EQ(run.out.size(), m.expected.size()) << m.mode << " of row " << id;
            // EXPECT_TRUE on the comparison, where EXPECT_EQ would print both texts of up to 80 KB
            // when they differ; 80 bytes of the output are enough here.
            EXPECT_TRUE(run.out == m.expected) << m.mode << " of row " << id << ": " << run.out.substr(0, 80);
        }
        ShellRun table = shell("", {"-table", "-noheader"}, {where});
        EXPECT_EQ(table.status, 0) << table.err;
        // Table mode draws a frame around the value, so the test looks for the cell with its bars
        // instead of comparing the whole output.
        EXPECT_THAT(table.out, HasSubstr("| " + text + " |")) << table.out.substr(0, 80);
        // The value, not its .nullvalue.
        EXPECT_THAT(shell(".nullvalue NULO\n" + where + ";\n", {"-list", "-noheader"}).out, Not(HasSubstr("NULO")));
    }
    const std::string out = (dir_ / "out.csv").string();
    // .once must have the complete file written before .import reads it in the same run. The order
    // by id makes row 1 the ASCII text and row 2 the accented one.
    ShellRun moved = shell(".mode csv\n.headers off\n.once " + out +
                           "\nSELECT id, body FROM big ORDER BY id;\n"
                           "CREATE TABLE copy (id INTEGER PRIMARY KEY, body LONG VARCHAR);\n.import " +
                           out + " copy\n");
    ASSERT_EQ(moved.status, 0) << moved.err.substr(0, 400);
    // Character 39,999 is the last of the repeated ones and 40,000 is the z, so two characters
    // from there show the end of the text. ASCII has as many bytes as characters; the accented
    // text has 39,999 * 2 + 1 = 79,999.
    EXPECT_EQ(shell("", {"-list", "-noheader"},
                    {"SELECT id, char_length(body), byte_length(body), substr(body, 39999, 2) FROM copy ORDER BY id"})
                  .out,
              "1|40000|40000|az\n2|40000|79999|ñz\n");
    // Lengths and endings could agree while the middle differs, so the two bodies are finally
    // compared byte for byte.
    EXPECT_TRUE(shell("", {"-list", "-noheader"}, {"SELECT body FROM copy ORDER BY id"}).out ==
                ascii + "\n" + accented + "\n");
}
