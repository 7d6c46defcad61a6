/*
 * Checks the default workflow flag, the prepackaged workflow lookup and the move of rows from one
 * module id to another. The first two tests treat the default as a property of the whole table:
 * setting one clears the others, and a failure half way must leave the old default in place. The
 * migration works differently: it keeps what has already moved when a later table fails, and
 * relies on being run again to finish.
 */
#include <cstdlib>
#include <string>

#include "AppsFixture.h"
#include "messaging/pim/store/apps/ApplicationStore.h"

TEST_F(AppsTest, ExactlyOneDefaultWorkflow) {
    // Two flagged rows are seeded behind the store's back, so setting a third must clear every
    // flag it finds and not just one.
    addWidget(5, 1, "Installed", true, ", IsDefault", ", 1");
    addWidget(6, 1, "Installed", true, ", IsDefault", ", 1");  // the server flagged a second one
    addWidget(7, 1, "Installed");
    ASSERT_EQ(SetDefaultWorkflow(7, 1), 0);
    EXPECT_EQ(number("SELECT count(*) FROM widgets WHERE IsDefault = 1"), 1);
    EXPECT_TRUE(IsDefaultWorkflow(7, 1));
    EXPECT_FALSE(IsDefaultWorkflow(5, 1));
    EXPECT_FALSE(IsDefaultWorkflow(9, 9));
    I32 id = 0, version = 0;
    EXPECT_EQ(GetDefaultWorkflow(&id, &version), 0);
    EXPECT_EQ(id, 7);
    EXPECT_EQ(version, 1);

    // Setting fails half way: the default there was stays.
    exec(
        "CREATE TRIGGER no_default BEFORE UPDATE OF IsDefault ON widgets WHEN NEW.IsDefault = 1 "
        "BEGIN SELECT RAISE(ABORT, 'no'); END");
    EXPECT_NE(SetDefaultWorkflow(5, 1), 0);
    EXPECT_EQ(number("SELECT count(*) FROM widgets WHERE IsDefault = 1"), 1);
    EXPECT_TRUE(IsDefaultWorkflow(7, 1));
    EXPECT_FALSE(debugLines("g_pSetDefaultWorkflowStatement - sqlite3_step error.").empty());
    exec("DROP TRIGGER no_default");

    // 0, or a version without a row: the flag is only cleared.
    ASSERT_EQ(SetDefaultWorkflow(8, 1), 0);
    EXPECT_EQ(number("SELECT count(*) FROM widgets WHERE IsDefault = 1"), 0);
    // Gives the next call a default to clear. Without it, the count of 0 would hold even if
    // passing id 0 did nothing.
    ASSERT_EQ(SetDefaultWorkflow(5, 1), 0);
    ASSERT_EQ(SetDefaultWorkflow(0, 1), 0);
    EXPECT_EQ(number("SELECT count(*) FROM widgets WHERE IsDefault = 1"), 0);
    id = -7;
    EXPECT_EQ(GetDefaultWorkflow(&id, &version), kStoreNoSuchRow);
    EXPECT_EQ(id, -7);
}

TEST_F(AppsTest, DefaultWorkflowMustBeInstalled) {
    // The row is flagged but only queued, so it is not reported and the outputs keep their values.
    addWidget(5, 1, "Queued", true, ", IsDefault", ", 1");
    I32 id = -7, version = -7;
    EXPECT_EQ(GetDefaultWorkflow(&id, &version), kStoreNoSuchRow);
    EXPECT_EQ(id, -7);
}

TEST_F(AppsTest, PrepackagedWorkflowInfo) {
    bool packaged = true;
    I32 id = 9, version = 9;
    // Without a packaged row the call still returns 0 and zeroes id and version, but leaves the
    // path alone. Callers should look at the packaged flag before using or freeing the path.
    char sentinel = 0;
    char* path = &sentinel;
    EXPECT_EQ(GetPrepackagedWorkflowInfo(&packaged, &id, &version, &path), 0);
    EXPECT_FALSE(packaged);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(version, 0);
    EXPECT_EQ(path, &sentinel);

    // Packaged workflows sit under the reserved id -1, which kPrepackagedModuleId must equal.
    addWidget(-1, 3, "Installed", true, ", IsPackaged, PrepackagedPath", ", 1, '/bundle/app'");
    EXPECT_EQ(GetPrepackagedWorkflowInfo(&packaged, &id, &version, &path), 0);
    EXPECT_TRUE(packaged);
    EXPECT_EQ(id, kPrepackagedModuleId);
    EXPECT_EQ(version, 3);
    EXPECT_STREQ(path, "/bundle/app");
    // The path is an allocated copy that the caller has to free.
    std::free(path);
}

TEST_F(AppsTest, MigrateModuleIdMovesFiveTablesAndCompletesWhenRunAgain) {
    // The order matters: it follows the order in which the migration moves the tables, and the
    // check after the failure depends on it.
    const char* moved[] = {"widgets", "emailitems", "widgetfiles", "rmicache", "workflowstorage"};
    auto fill = [this] {
        // Two versions per table show that the move goes by module id alone, whatever the version.
        for (I32 version : {1, 2}) {
            const std::string ids = "-1, " + std::to_string(version);
            exec("INSERT INTO widgets (Version, ModuleId, ModuleVersion) VALUES (1, " + ids + ")");
            exec("INSERT INTO emailitems (Version, ModuleId, ModuleVersion) VALUES (1, " + ids + ")");
            exec("INSERT INTO widgetfiles (ModuleId, ModuleVersion, FileName) VALUES (" + ids + ", 'f')");
            exec("INSERT INTO rmicache (ModuleId, ModuleVersion) VALUES (" + ids + ")");
            exec("INSERT INTO workflowstorage (ModuleId, ModuleVersion, Store) VALUES (" + ids + ", 's')");
            exec("INSERT INTO mediacache (ModuleId, ModuleVersion, Url) VALUES (" + ids + ", 'u')");
        }
        exec("INSERT INTO widgets (Version, ModuleId, ModuleVersion) VALUES (1, 8, 1)");
    };
    fill();
    // The fourth table refuses: the first three have moved, the rest not.
    exec("CREATE TRIGGER hold_rmi BEFORE UPDATE ON rmicache BEGIN SELECT RAISE(ABORT, 'held'); END");
    EXPECT_NE(MigrateModuleId(-1, 42), 0);
    for (int i = 0; i < 5; ++i) {
        const std::string table = moved[i];
        // Tables 0 to 2 have moved their two rows, while rmicache, which refused, and
        // workflowstorage after it still have none under 42.
        EXPECT_EQ(number("SELECT count(*) FROM " + table + " WHERE ModuleId = 42"), i < 3 ? 2 : 0) << table;
    }
    EXPECT_FALSE(debugLines("g_pMigrateModuleIdStatement4 - sqlite3_step error.").empty());
    exec("DROP TRIGGER hold_rmi");

    // For the first three tables nothing is left under -1, so the second run passes over them and
    // completes the other two. Their counts stay at 2, so no row was doubled or lost.
    EXPECT_EQ(MigrateModuleId(-1, 42), 0);
    for (const char* table : moved) {
        EXPECT_EQ(number(std::string("SELECT count(*) FROM ") + table + " WHERE ModuleId = 42"), 2) << table;
        EXPECT_EQ(number(std::string("SELECT count(*) FROM ") + table + " WHERE ModuleId = -1"), 0) << table;
    }
    EXPECT_EQ(number("SELECT count(*) FROM mediacache WHERE ModuleId = -1"), 2);  // not part of the move
    EXPECT_EQ(number("SELECT count(*) FROM widgets WHERE ModuleId = 8"), 1);
}
