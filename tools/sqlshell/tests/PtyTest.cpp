// The shell at a terminal: line editing and history, Ctrl-C at the prompt and during a statement.
#include <gtest/gtest.h>

#include <fstream>

#include "ShellProcess.h"
#include "support/TestPaths.h"

namespace {

TEST(ShellTerminalTest, HistoryRecallsAndCtrlCClearsTheLine) {
    std::filesystem::path dir = freshFolder("pty-history");
    std::string db = (dir / "t.db").string();
    std::vector<std::string> env = {"KOLVAET_HOME=" + (dir / "home").string(), "TERM=dumb"};
    {
        PtyProcess p(testpaths::sqlShellProgram, {db}, env);
        ASSERT_TRUE(p.expect("kolvaet-sql> "));
        p.type("SELECT 40 + 2 AS answer FROM dummy;\r");
        ASSERT_TRUE(p.expect("| 42     |"));
        ASSERT_TRUE(p.expect("kolvaet-sql> "));
        // Ctrl-C drops the half-typed statement and the shell stays.
        p.type("SELECT 'lost'");
        ASSERT_TRUE(p.expect("SELECT 'lost'"));  // the editor has the keys before Ctrl-C comes
        p.interrupt();
        ASSERT_TRUE(p.expect("kolvaet-sql> "));
        // Up arrow brings the last statement back, without escape bytes in it.
        p.type("\x1b[A\r");
        ASSERT_TRUE(p.expect("| 42     |")) << p.seen();
        p.type(".quit\r");
        EXPECT_EQ(p.wait(), 0);
    }
    // The history is kept for the next session, readable by its owner only.
    std::filesystem::path history = dir / "home" / "Library" / "kolvaet-sql_history";
    ASSERT_TRUE(std::filesystem::exists(history));
    EXPECT_EQ(std::filesystem::status(history).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    {
        PtyProcess p(testpaths::sqlShellProgram, {db}, env);
        ASSERT_TRUE(p.expect("kolvaet-sql> "));
        p.type("\x1b[A\x1b[A\r");
        ASSERT_TRUE(p.expect("| 42     |")) << p.seen();
        p.type(".quit\r");
        EXPECT_EQ(p.wait(), 0);
    }
    std::filesystem::remove_all(dir);
}

TEST(ShellTerminalTest, TheHistoryKeepsPasswordsMasked) {
    std::filesystem::path dir = freshFolder("pty-history-secret");
    std::string db = (dir / "t.db").string();
    std::vector<std::string> env = {"KOLVAET_HOME=" + (dir / "home").string(), "TERM=dumb"};
    {
        PtyProcess p(testpaths::sqlShellProgram, {db}, env);
        ASSERT_TRUE(p.expect("kolvaet-sql> "));
        // Port 9 on loopback refuses at once: the statement fails, but it is still remembered.
        p.type("SYNCHRONIZE USING 'TessaroUid=rep;TessaroPwd=s3cretPw;NewTessaroPwd=n3wPw;"
               "Stream=tcpip{host=127.0.0.1;port=9}';\r");
        ASSERT_TRUE(p.expect("kolvaet-sql> "));
        // With the password last in its literal, the recalled statement still parses: only the value is masked.
        p.type(
            "SYNCHRONIZE USING 'TessaroUid=rep;ScriptVersion=v1;Stream=tcpip{host=127.0.0.1;port=9};"
            "TessaroPwd=l4stPw';\r");
        ASSERT_TRUE(p.expect("kolvaet-sql> "));
        p.type("\x1b[A\r");
        ASSERT_TRUE(p.expect("TessaroPwd=***';")) << p.seen();
        ASSERT_TRUE(p.expect("kolvaet-sql> "));
        EXPECT_EQ(p.seen().find("syntax error"), std::string::npos) << p.seen();
        p.type(".quit\r");
        p.wait();
    }
    std::ifstream in(dir / "home" / "Library" / "kolvaet-sql_history");
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(kept.find("TessaroUid=rep"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("s3cretPw"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("n3wPw"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("l4stPw"), std::string::npos) << kept;
    EXPECT_NE(kept.find("TessaroPwd=***';"), std::string::npos) << kept;
    std::filesystem::remove_all(dir);
}

TEST(ShellTerminalTest, CtrlCStopsARunningQueryAndTheShellGoesOn) {
    std::filesystem::path dir = freshFolder("pty-interrupt");
    std::string db = (dir / "t.db").string();
    std::vector<std::string> env = {"KOLVAET_HOME=" + (dir / "home").string(), "TERM=dumb"};
    PtyProcess p(testpaths::sqlShellProgram, {"-list", db}, env);
    ASSERT_TRUE(p.expect("kolvaet-sql> "));
    p.type("CREATE TABLE n (i INTEGER PRIMARY KEY);\r");
    ASSERT_TRUE(p.expect("kolvaet-sql> "));
    std::string values = "BEGIN;";
    for (int i = 0; i < 60; ++i)
        values += "INSERT INTO n VALUES (" + std::to_string(i) + ");";
    p.type(values + "COMMIT;\r");
    ASSERT_TRUE(p.expect("kolvaet-sql> "));
    // 60^3 rows take long enough to print that Ctrl-C lands while they come.
    p.type("SELECT a.i, b.i, c.i FROM n a, n b, n c;\r");
    ASSERT_TRUE(p.expect("0|0|5\r\n"));
    p.interrupt();
    ASSERT_TRUE(p.expect("Error: interrupted")) << p.seen();
    ASSERT_TRUE(p.expect("kolvaet-sql> "));
    p.type("SELECT count(*) AS c FROM n;\r");
    ASSERT_TRUE(p.expect("60\r\n"));
    // Ctrl-C in a .read file ends the file and comes back to the prompt.
    std::ofstream(dir / "long.sql")
        << "SELECT a.i, b.i, c.i FROM n a, n b, n c;\nSELECT 'after the read' FROM dummy;\n";
    p.type(".read " + (dir / "long.sql").string() + "\r");
    ASSERT_TRUE(p.expect("0|0|5\r\n"));
    p.interrupt();
    ASSERT_TRUE(p.expect("Error: interrupted")) << p.seen();
    ASSERT_TRUE(p.expect("kolvaet-sql> "));
    p.type("SELECT 'still here' AS s FROM dummy;\r");
    ASSERT_TRUE(p.expect("still here\r\n"));
    EXPECT_EQ(p.transcript().find("after the read\r\n"), std::string::npos);
    p.type(".quit\r");
    EXPECT_EQ(p.wait(), 1);  // the interrupted statement counts as failed
    // Closed cleanly: no temporary file is left beside the database.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find('~'), std::string::npos) << entry.path();
    std::filesystem::remove_all(dir);
}

}  // namespace
