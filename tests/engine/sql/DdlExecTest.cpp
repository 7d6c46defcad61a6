// Data-definition statements executed against a real database file: the catalog afterwards, what survives
// a reopen, and the failures that must leave the schema as it was.
#include <fstream>

#include "engine/core/sync/CVSyncProfileStore.h"
#include "engine/sql/DdlKit.h"

namespace {

// A script statement run the way the fixture runs statements.
bool kitScriptStatement(void*, const char* text) {
    // Compiles in the constructor against the current database of the request that runs the
    // script. The object is released on return, so the next statement of the script compiles
    // against the catalog this one has left behind.
    DdlStatement st(text);
    return st.Execute();
}

// Fixture for executed statements. The helpers each read the catalog in a request of their own, so
// they see the state after the statement's request has ended.
class DdlExecTest : public DdlKitTest {
  protected:
    void SetUp() override {
        DdlKitTest::SetUp();
        // Schema scripts need a runner for their single statements. The setter takes no
        // connection, so the runner outlives ctx_ unless TearDown clears it.
        cvDdlSetScriptRunner(kitScriptStatement);
    }
    void TearDown() override {
        cvDdlSetScriptRunner(nullptr);
        DdlKitTest::TearDown();
    }
    // Names come in catalog order, which the tests compare as well. A missing table gives an empty
    // list, just as a table without indexes would.
    std::vector<std::string> indexNames(const std::string& table) {
        std::vector<std::string> names;
        on(ctx_, [&] {
            CVTableDescriptor* t = kitTable(table);
            if (t != nullptr)
                for (const auto& x : t->indexes)
                    names.push_back(x.name);
        });
        return names;
    }
    uint8_t syncKindOf(const std::string& table) {
        // Returned when the table does not exist. It has to differ from 0, which is the normal
        // kind.
        uint8_t kind = 0xEE;
        on(ctx_, [&] {
            CVTableDescriptor* t = kitTable(table);
            if (t != nullptr)
                kind = t->flags & kCVTableStoredFlags;
        });
        return kind;
    }
    bool exists(const std::string& table) {
        bool found = false;
        on(ctx_, [&] { found = kitTable(table) != nullptr; });
        return found;
    }
    // Closes the database and connects again on the same context, so that later checks see what
    // was stored in the file.
    void reopen() {
        cvDisconnect(ctx_, ctx_->ConnectionSlot());
        connect(ctx_, "ddl.db");
        ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    }
};

TEST_F(DdlExecTest, CreateTableNamesItsKeysAndSurvivesAReopen) {
    ASSERT_EQ(run("CREATE TABLE t (a INT PRIMARY KEY, b VARCHAR(10) UNIQUE, c INT, "
                  "FOREIGN KEY (c) REFERENCES t (a))"),
              0)
        << errorText(ctx_);
    // The order is the primary key, then the unique constraint on b, then the foreign key on c.
    // Neither of the last two has a name in the statement, so the first takes the table's name "t"
    // and the second the counter form "t000".
    EXPECT_EQ(indexNames("t"), (std::vector<std::string>{"primary", "t", "t000"}));
    ASSERT_EQ(run("CREATE INDEX ON t (c)"), 0) << errorText(ctx_);
    // The two unnamed indexes continue the counter of the constraints: the ascending one becomes
    // t001 and this one t002.
    ASSERT_EQ(run("CREATE INDEX ON t (c DESC)"), 0) << errorText(ctx_);
    on(ctx_, [] {
        // c refers to a of the same row, so the self-referencing foreign key is satisfied without
        // a parent row inserted before it.
        EXPECT_TRUE(kitInsert("t", {int64_t{1}, std::string("x"), int64_t{1}}));
        cvCommit();
    });
    EXPECT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    reopen();
    EXPECT_EQ(indexNames("t"), (std::vector<std::string>{"primary", "t", "t000", "t001", "t002"}));
    on(ctx_, [&] {
        CVTableDescriptor* t = kitTable("t");
        ASSERT_NE(t, nullptr);
        EXPECT_FALSE(t->columns[1].Nullable()) << "a unique constraint's column is made NOT NULL";
        EXPECT_TRUE(t->columns[2].Nullable());
        // Position 2 is t000, the index made for the foreign key.
        EXPECT_TRUE(t->indexes[2].flags & kCVIndexForeignKey);
        EXPECT_EQ(kitScan("t").size(), 1u);
    });
    EXPECT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
}

TEST_F(DdlExecTest, UnnamedIndexesTakeTheTableNameThenACounter) {
    ASSERT_EQ(run("CREATE TABLE t (a INT PRIMARY KEY, b INT)"), 0) << errorText(ctx_);
    EXPECT_EQ(run("CREATE INDEX ON t (b)"), 0) << errorText(ctx_);
    // A second index on the same column is accepted, because the generated name differs from the
    // first.
    EXPECT_EQ(run("CREATE INDEX ON t (b)"), 0) << errorText(ctx_);
    EXPECT_EQ(indexNames("t"), (std::vector<std::string>{"primary", "t", "t000"}));
}

TEST_F(DdlExecTest, CreateTableWithoutAPrimaryKeyFails) {
    EXPECT_EQ(run("CREATE TABLE t (a INT)"), -118);
    EXPECT_EQ(parameter(), "t");
    EXPECT_FALSE(exists("t"));
}

// Follows one table through its kinds: the name sets it at creation, a rename sets it again from
// the new suffix, and ALTER SYNCHRONIZE sets it without touching the name.
TEST_F(DdlExecTest, SynchronisationKindFollowsTheNameAndTheClause) {
    ASSERT_EQ(run("CREATE TABLE t_nosync (id INT PRIMARY KEY)"), 0) << errorText(ctx_);
    EXPECT_EQ(syncKindOf("t_nosync"), kCVTableNoSync);
    ASSERT_EQ(run("ALTER TABLE t_nosync RENAME t2"), 0) << errorText(ctx_);
    EXPECT_EQ(syncKindOf("t2"), 0) << "the suffix went, the kind returns to normal";
    ASSERT_EQ(run("ALTER TABLE t2 RENAME t2_allsync"), 0) << errorText(ctx_);
    EXPECT_EQ(syncKindOf("t2_allsync"), kCVTableAllSync);
    ASSERT_EQ(run("ALTER TABLE t2_allsync ALTER SYNCHRONIZE DOWNLOAD"), 0) << errorText(ctx_);
    EXPECT_EQ(syncKindOf("t2_allsync"), kCVTableDownloadOnly);
    ASSERT_EQ(run("CREATE TABLE u_allsync (id INT PRIMARY KEY, SYNCHRONIZE OFF)"), 0) << errorText(ctx_);
    EXPECT_EQ(syncKindOf("u_allsync"), kCVTableNoSync) << "the clause replaces the suffix";
    reopen();
    // The name still ends in _allsync, but the kind is download only. The kind is therefore stored
    // with the table and not worked out from the name again on opening.
    EXPECT_EQ(syncKindOf("t2_allsync"), kCVTableDownloadOnly);
}

// The inserted row is committed but never uploaded, which blocks a change of kind with -749. The
// rename to t_allsync fails for the same reason, since the new suffix would change the kind.
TEST_F(DdlExecTest, TheKindCannotChangeWhileRowsWaitForUpload) {
    ASSERT_EQ(run("CREATE TABLE t (a INT PRIMARY KEY)"), 0);
    on(ctx_, [] {
        kitInsert("t", {int64_t{1}});
        cvCommit();
    });
    EXPECT_EQ(run("ALTER TABLE t ALTER SYNCHRONIZE OFF"), -749);
    EXPECT_EQ(run("ALTER TABLE t RENAME t_allsync"), -749);
    EXPECT_EQ(run("ALTER TABLE t RENAME t3"), 0) << "a rename that keeps the kind is not checked";
    EXPECT_EQ(syncKindOf("t3"), 0);
}

// Without a size in the statement, the partition depends on the column type: 4294967296 for BIGINT
// and 65536 for SMALLINT. A size in parentheses, 1000 here, is used as given.
TEST_F(DdlExecTest, GlobalAutoincrementPartitionSizes) {
    ASSERT_EQ(run("CREATE TABLE g (a BIGINT DEFAULT GLOBAL AUTOINCREMENT PRIMARY KEY)"), 0) << errorText(ctx_);
    ASSERT_EQ(run("CREATE TABLE h (a INT DEFAULT GLOBAL AUTOINCREMENT (1000) PRIMARY KEY)"), 0) << errorText(ctx_);
    ASSERT_EQ(run("CREATE TABLE i (a SMALLINT DEFAULT GLOBAL AUTOINCREMENT PRIMARY KEY, b INT DEFAULT NULL)"), 0);
    on(ctx_, [&] {
        EXPECT_EQ(kitTable("g")->gaPartition, uint64_t{1} << 32);
        EXPECT_EQ(kitTable("h")->gaPartition, 1000u);
        EXPECT_EQ(kitTable("i")->gaPartition, uint64_t{1} << 16);
        // The parser records a default kind of its own for DEFAULT NULL, and the catalog must end
        // up without one.
        EXPECT_EQ(kitTable("i")->columns[1].defaultKind, kCVDefaultNone) << "DEFAULT NULL is no default";
    });
}

TEST_F(DdlExecTest, IfNotExistsOnAnExistingTableChangesNothing) {
    ASSERT_EQ(run("CREATE TABLE t (a INT PRIMARY KEY)"), 0) << errorText(ctx_);
    on(ctx_, [] {
        kitInsert("t", {int64_t{7}});
        cvCommit();
    });
    // The new definition has two columns where the existing table has one, so a replaced table
    // would show in the column count below, and a recreated one in the row count.
    EXPECT_EQ(run("CREATE TABLE IF NOT EXISTS t (x INT PRIMARY KEY, y INT)"), 0) << errorText(ctx_);
    on(ctx_, [&] {
        EXPECT_EQ(kitTable("t")->ColumnCount(), 1);
        EXPECT_EQ(kitScan("t").size(), 1u);
    });
}

TEST_F(DdlExecTest, DropIndexByNameOrQualified) {
    ASSERT_EQ(run("CREATE TABLE t1 (a INT PRIMARY KEY, b INT)"), 0);
    ASSERT_EQ(run("CREATE TABLE t2 (a INT PRIMARY KEY, b INT)"), 0);
    ASSERT_EQ(run("CREATE INDEX ix ON t1 (b)"), 0);
    ASSERT_EQ(run("CREATE INDEX ix ON t2 (b)"), 0);
    // Both tables have an ix, so the bare name is ambiguous. Once t1.ix has been dropped, the same
    // statement finds a single match and succeeds.
    EXPECT_EQ(run("DROP INDEX ix"), -678);
    EXPECT_EQ(run("DROP INDEX t1.ix"), 0) << errorText(ctx_);
    EXPECT_EQ(indexNames("t1"), (std::vector<std::string>{"primary"}));
    EXPECT_EQ(run("DROP INDEX ix"), 0) << errorText(ctx_);
    EXPECT_EQ(indexNames("t2"), (std::vector<std::string>{"primary"}));
    EXPECT_EQ(run("DROP INDEX ix"), -183);
    EXPECT_EQ(run("DROP INDEX IF EXISTS ix"), 0);
}

// The statements build on one another, so their order matters: later ones use the names and the
// nullability that earlier ones set.
TEST_F(DdlExecTest, AlterTableChangesColumnsAndConstraints) {
    ASSERT_EQ(run("CREATE TABLE t (a INT PRIMARY KEY, b INT, c VARCHAR(5))"), 0) << errorText(ctx_);
    EXPECT_EQ(run("ALTER TABLE t ALTER a NULL"), -127);
    EXPECT_EQ(parameter(), "a");
    EXPECT_EQ(run("ALTER TABLE t ADD d INT DEFAULT 4"), 0) << errorText(ctx_);
    // Has to come before the UNIQUE (a, c) below, because adding a unique constraint over a
    // nullable column is refused with -195.
    EXPECT_EQ(run("ALTER TABLE t ALTER c VARCHAR(9) NOT NULL DEFAULT 'z'"), 0) << errorText(ctx_);
    EXPECT_EQ(run("ALTER TABLE t RENAME b TO bb"), 0) << errorText(ctx_);
    EXPECT_EQ(run("ALTER TABLE t ADD CONSTRAINT uq UNIQUE (a, c)"), 0) << errorText(ctx_);
    EXPECT_EQ(run("ALTER TABLE t RENAME CONSTRAINT uq TO uq2"), 0) << errorText(ctx_);
    // This form gives the constraint no name, so it takes the table's name and stands last in the
    // list, behind uq2, which kept its place when it was renamed.
    EXPECT_EQ(run("ALTER TABLE t ALTER bb UNIQUE"), 0) << errorText(ctx_);
    EXPECT_EQ(indexNames("t"), (std::vector<std::string>{"primary", "uq2", "t"}));
    EXPECT_EQ(run("ALTER TABLE t DROP CONSTRAINT uq2"), 0) << errorText(ctx_);
    EXPECT_EQ(run("ALTER TABLE t DROP d"), 0) << errorText(ctx_);
    reopen();
    on(ctx_, [&] {
        CVTableDescriptor* t = kitTable("t");
        ASSERT_NE(t, nullptr);
        // Three columns started, d was added and dropped again, so a, bb and c remain.
        ASSERT_EQ(t->ColumnCount(), 3);
        EXPECT_EQ(t->columns[1].name, "bb");
        EXPECT_EQ(t->columns[2].size, 9);
        EXPECT_FALSE(t->columns[2].Nullable());
        EXPECT_EQ(t->columns[2].defaultText, "z");
    });
    EXPECT_EQ(indexNames("t"), (std::vector<std::string>{"primary", "t"}));
}

TEST_F(DdlExecTest, DroppingTwiceFailsUnlessIfExists) {
    ASSERT_EQ(run("CREATE TABLE t (a INT PRIMARY KEY)"), 0);
    EXPECT_EQ(run("DROP TABLE t"), 0) << errorText(ctx_);
    EXPECT_EQ(run("DROP TABLE t"), -141);
    EXPECT_EQ(run("DROP TABLE IF EXISTS t"), 0);
    EXPECT_FALSE(exists("t"));
}

// One compiled statement is executed twice, so the checks made at compile time are out of date for
// the second run.
TEST_F(DdlExecTest, AStatementRunTwiceChecksTheCatalogAgain) {
    on(ctx_, [&] {
        DdlStatement create("CREATE TABLE t (a INT PRIMARY KEY)");
        EXPECT_TRUE(create.Execute());
        // The compile found no t, but the first run has created it. Execution looks again and
        // fails with -110 instead of making a second t.
        EXPECT_FALSE(create.Execute());
        EXPECT_EQ(cvCurrentSqlCode(), -110);
    });
    on(ctx_, [&] {
        DdlStatement index("CREATE INDEX ON t (a DESC)");
        EXPECT_TRUE(index.Execute());
        // The name made up in the first run is not kept in the statement: the first index is t and
        // the second t000.
        EXPECT_TRUE(index.Execute()) << "the second run names its index anew";
    });
    EXPECT_EQ(indexNames("t"), (std::vector<std::string>{"primary", "t", "t000"}));
}

// A table that does not synchronise cannot be in a publication, and the rule holds from both
// sides: adding n_nosync fails, and so does giving the published t a _nosync name.
TEST_F(DdlExecTest, PublicationsAndTheirChecks) {
    ASSERT_EQ(run("CREATE TABLE t (a INT PRIMARY KEY)"), 0);
    ASSERT_EQ(run("CREATE TABLE n_nosync (a INT PRIMARY KEY)"), 0);
    ASSERT_EQ(run("CREATE PUBLICATION pub (TABLE t WHERE  a > 1)"), 0) << errorText(ctx_);
    EXPECT_EQ(run("CREATE PUBLICATION pn (TABLE n_nosync)"), -1328);
    EXPECT_EQ(errorText(ctx_), "-1328 (ERROR) %1:n_nosync %2:pn");
    EXPECT_EQ(run("ALTER PUBLICATION pub ADD TABLE n_nosync"), -1328);
    EXPECT_EQ(run("ALTER TABLE t RENAME t_nosync"), -1328);
    // A table named by a publication cannot be dropped. The same statement succeeds at the end of
    // the test, after the article and the publication are gone.
    EXPECT_EQ(run("DROP TABLE t"), -281);
    EXPECT_EQ(run("ALTER PUBLICATION pub ADD TABLE t"), -822);
    EXPECT_EQ(run("ALTER PUBLICATION pub ALTER TABLE t WHERE a > 2"), 0) << errorText(ctx_);
    EXPECT_EQ(run("ALTER PUBLICATION pub RENAME pub2"), 0) << errorText(ctx_);
    // The existing name settles the statement before its articles are checked, otherwise n_nosync
    // would give -1328 here too.
    EXPECT_EQ(run("CREATE PUBLICATION IF NOT EXISTS pub2 (TABLE n_nosync)"), 0);
    reopen();
    on(ctx_, [&] {
        CVDatabase* db = cvCurrentDatabase();
        int p = cvFindPublication(db, "pub2");
        // Index 0 would fail as well as a negative result, so pub2 has to stand behind at least
        // one other publication.
        ASSERT_GT(p, 0);
        ASSERT_EQ(db->publications[p].articles.size(), 1u);
        // The altered condition has replaced the first one, and it survives the rename and the
        // reopen.
        EXPECT_EQ(db->publications[p].articles[0].second, "a > 2");
    });
    EXPECT_EQ(run("ALTER PUBLICATION pub2 DROP TABLE t"), 0) << errorText(ctx_);
    // The article is already gone, and the publication itself remains without articles until it is
    // dropped.
    EXPECT_EQ(run("ALTER PUBLICATION pub2 DROP TABLE t"), -110);
    EXPECT_EQ(run("DROP PUBLICATION pub2"), 0) << errorText(ctx_);
    EXPECT_EQ(run("DROP PUBLICATION pub2"), -280);
    EXPECT_EQ(run("DROP TABLE t"), 0) << errorText(ctx_);
}

TEST_F(DdlExecTest, TheSixtyFifthPublicationIsRefused) {
    ASSERT_EQ(run("CREATE TABLE t (a INT PRIMARY KEY)"), 0);
    // Creates p1 to p63. With qk_default_pub, which the database has from the start, that makes
    // 64, so p64 would be the 65th.
    for (int i = 1; i < 64; ++i)
        ASSERT_EQ(run("CREATE PUBLICATION p" + std::to_string(i) + " (TABLE t)"), 0) << i << errorText(ctx_);
    EXPECT_EQ(run("CREATE PUBLICATION p64 (TABLE t)"), -1106);
    EXPECT_EQ(parameter(), "p64");
}

TEST_F(DdlExecTest, ProfilesCreateReplaceMergeAndDrop) {
    auto text = [&](const std::string& name) {
        std::string out;
        on(ctx_, [&] {
            CVSyncProfileStore store(cvCurrentDatabase());
            out = store.ReadText(name).value_or("<none>");
        });
        return out;
    };
    EXPECT_EQ(run("CREATE OR REPLACE SYNCHRONIZATION PROFILE sp 'TessaroUid=u'"), 0) << errorText(ctx_);
    EXPECT_EQ(text("sp"), "TessaroUid=u");
    EXPECT_EQ(run("CREATE OR REPLACE SYNCHRONIZATION PROFILE sp 'TessaroUid=v'"), 0) << errorText(ctx_);
    EXPECT_EQ(text("sp"), "TessaroUid=v");
    EXPECT_EQ(run("CREATE SYNCHRONIZATION PROFILE sp 'TessaroUid=w'"), -1223);
    EXPECT_LT(run("CREATE SYNCHRONIZATION PROFILE bad 'Bogus=1'"), 0) << "an invalid text is refused";
    EXPECT_EQ(text("bad"), "<none>");
    EXPECT_EQ(run("DROP SYNCHRONIZATION PROFILE sp"), 0) << errorText(ctx_);
    EXPECT_EQ(run("DROP SYNCHRONIZATION PROFILE sp"), -1217);
}

struct SyncCall {
    int calls = 0;
    std::string profile, options;
};
// The installed entry is a plain function and cannot capture test state, so the call is recorded
// in a global that the test resets first.
SyncCall gSyncCall;
void fakeSync(CVContext*, const char* profile, const char* options, uint32_t length, CVSyncObserverFn observer, void*) {
    ++gSyncCall.calls;
    // A null profile pointer is how the USING form arrives, so it is recorded as a text that the
    // test can compare.
    gSyncCall.profile = profile != nullptr ? profile : "<none>";
    // The options come with a length, and exactly that many bytes are copied.
    gSyncCall.options.assign(options, length);
    EXPECT_EQ(observer, nullptr);
}

TEST_F(DdlExecTest, SynchronizeCallsTheInstalledEntry) {
    on(ctx_, [] { cvEngineGlobals().runSyncProfile = fakeSync; });
    gSyncCall = {};
    EXPECT_EQ(run("SYNCHRONIZE PROFILE sp MERGE 'a=1'"), 0) << errorText(ctx_);
    EXPECT_EQ(gSyncCall.profile, "sp");
    EXPECT_EQ(gSyncCall.options, "a=1");
    EXPECT_EQ(run("SYNCHRONIZE USING 'b=2'"), 0) << errorText(ctx_);
    EXPECT_EQ(gSyncCall.profile, "<none>");
    EXPECT_EQ(gSyncCall.calls, 2);
    // The hook sits in the engine's globals, so it is taken out again for the tests that follow.
    on(ctx_, [] { cvEngineGlobals().runSyncProfile = nullptr; });
}

TEST_F(DdlExecTest, LoadTableIsNotAvailable) {
    ASSERT_EQ(run("CREATE TABLE t (a INT PRIMARY KEY)"), 0);
    // The table and column exist, so the compile checks pass on both, and the refusal names the
    // statement as its parameter.
    EXPECT_EQ(run("LOAD TABLE t (a) FROM 'x.csv'"), -134);
    EXPECT_EQ(parameter(), "LOAD TABLE");
}

}  // namespace

namespace {

class DdlScriptTest : public DdlExecTest {
  protected:
    // Writes a script file and returns the statement that loads it. In the scripts, a line holding
    // "go" ends each statement.
    std::string script(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of this line, so the whole text is in the file
        // before the statement opens it.
        std::ofstream(path(name)) << text;
        return "ALTER DATABASE SCHEMA FROM FILE '" + path(name) + "'";
    }
};

TEST_F(DdlScriptTest, AFailingStatementRollsTheWholeScriptBack) {
    ASSERT_EQ(run("CREATE TABLE keep (a INT PRIMARY KEY, b INT)"), 0) << errorText(ctx_);
    on(ctx_, [] {
        kitInsert("keep", {int64_t{1}, int64_t{2}});
        cvCommit();
    });
    // A script states the new schema, so creating keep again is no error. s1 appears twice within
    // the script, and the second one fails with -110.
    const std::string failing = script("bad.sql",
                                       "CREATE TABLE keep (a INT PRIMARY KEY, b INT, c INT)\ngo\n"
                                       "CREATE TABLE s1 (a INT PRIMARY KEY)\ngo\n"
                                       "CREATE TABLE s1 (b INT PRIMARY KEY)\ngo\n");
    EXPECT_EQ(run(failing), -110) << errorText(ctx_);
    EXPECT_FALSE(exists("s1"));
    on(ctx_, [&] {
        ASSERT_NE(kitTable("keep"), nullptr);
        // The script had already given keep a third column, so a count of two shows that the
        // rollback reached the statements before the failing one.
        EXPECT_EQ(kitTable("keep")->ColumnCount(), 2);
        EXPECT_EQ(kitScan("keep").size(), 1u);
    });

    // Also covers the looser forms of the script text: a comment line ahead of a statement, and
    // spaces before "go".
    const std::string good = script("good.sql",
                                    "-- the new schema\nCREATE TABLE keep (a INT PRIMARY KEY, b INT, c INT)\ngo\n"
                                    "CREATE TABLE s2 (a INT PRIMARY KEY)\n  go\n");
    EXPECT_EQ(run(good), 0) << errorText(ctx_);
    reopen();
    EXPECT_TRUE(exists("s2"));
    on(ctx_, [&] {
        ASSERT_NE(kitTable("keep"), nullptr);
        EXPECT_EQ(kitTable("keep")->ColumnCount(), 3);
        EXPECT_EQ(kitScan("keep").size(), 1u) << "the rows move into the new definition";
    });
}

TEST_F(DdlScriptTest, FileErrorsAreReported) {
    EXPECT_EQ(run("ALTER DATABASE SCHEMA FROM FILE '" + path("missing.sql") + "'"), -602);
    EXPECT_EQ(run("ALTER DATABASE SCHEMA FROM FILE '" + std::string(600, 'x') + "'"), -602)
        << "a path beyond 512 bytes is refused unopened";
    // The only statement has no "go" after it. The script is refused with -1315, and the statement
    // is not run.
    EXPECT_EQ(run(script("nogo.sql", "CREATE TABLE s (a INT PRIMARY KEY)\n")), -1315);
    EXPECT_FALSE(exists("s"));
}

}  // namespace
