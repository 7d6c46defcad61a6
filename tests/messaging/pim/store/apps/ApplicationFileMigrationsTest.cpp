/*
 * These tests run the script and file-name migrations on rows placed directly in the widgets and
 * widgetfiles tables, then compare the stored names and contents with the expected ones. Most call
 * a migration function themselves; the last installs the real routines and lets the opening of the
 * store run them. Both migrations are driven by pending flags, which a test sets beforehand and
 * checks afterwards. Repeated runs check that a finished migration changes nothing more.
 */
#include <string>
#include <vector>

#include "AppsFixture.h"
#include "messaging/common/DeprecatedScripts.h"
#include "messaging/common/PlatformGlue.h"
#include "messaging/pim/store/SqlHelpers.h"
#include "messaging/pim/store/apps/ApplicationStore.h"
#include "platform/defaults/UserDefaults.h"

namespace {

class FileMigrationsTest : public AppsTest {
  protected:
    // The last test installs the real routines, so they are removed here before the base class
    // closes the store and the next test opens one.
    void TearDown() override {
        SetApplicationMigrationRoutines({});
        AppsTest::TearDown();
    }
    // The item borrows the caller's name and data, hence the const_casts; both must live until the
    // insert returns. Empty data is passed as a null pointer with length 0.
    static int storeFile(I32 moduleId, I32 moduleVersion, const char* name, const std::string& data) {
        WidgetFileItem item;
        item.ModuleId = moduleId;
        item.ModuleVersion = moduleVersion;
        item.FileName = const_cast<char*>(name);
        item.FileData = data.empty() ? nullptr : reinterpret_cast<UI8*>(const_cast<char*>(data.data()));
        item.FileDataLength = static_cast<I32>(data.size());
        return InsertWidgetFileToDB(&item);
    }
    // The version's file names in name order.
    std::vector<std::string> names(I32 moduleId, I32 moduleVersion) {
        std::vector<std::string> out;
        // Each query fetches one name at a growing offset, and the first miss ends the loop. With
        // two files, offsets 0 and 1 give names and offset 2 returns the list.
        for (int i = 0;; ++i) {
            auto name = text("SELECT FileName FROM widgetfiles" + where(moduleId, moduleVersion) +
                             " ORDER BY FileName LIMIT 1 OFFSET " + std::to_string(i));
            if (!name)
                return out;
            out.push_back(*name);
        }
    }
    // The name goes into the SQL as it is, so it must not contain a single quote. A missing file
    // reads as an empty string, the same as an empty one.
    std::string content(I32 moduleId, I32 moduleVersion, const std::string& name) {
        auto bytes = blob("SELECT FileData FROM widgetfiles" + where(moduleId, moduleVersion) + " AND FileName = '" +
                          name + "'");
        return std::string(bytes.begin(), bytes.end());
    }
};

// Two references in one script catch a rewrite that stops after the first.
const std::string kOldScript = "load(\"/zyr.amp/a.js\"); load(\"/zyr.amp/b.js\");";
std::string migrated(const std::string& script) {
    std::string out = script;
    const std::string base = kDefaultLoopbackWebServerBase;
    // The base goes in just after the opening quote, and the search resumes behind it. In
    // kOldScript the first quote is at index 5, so the base is inserted at 6 and the next search
    // starts at the slash that follows it.
    for (size_t at = out.find("\"/zyr.amp"); at != std::string::npos; at = out.find("\"/zyr.amp", at + 1 + base.size()))
        out.insert(at + 1, base);
    return out;
}

TEST_F(FileMigrationsTest, ModuleQuestionsFollowTheTwoLists) {
    struct Case {
        const char* what;
        const char* status;  // of the one row; null: no row
        bool any;
        bool installed;
    };
    const Case cases[] = {
        {"no application", nullptr, false, false},
        {"only queued", "Queued", true, false},
        {"installed", "Installed", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case's row must go, or the "Queued" case would be judged together with
        // older rows.
        exec("DELETE FROM widgets");
        if (c.status)
            addWidget(5, 1, c.status);
        EXPECT_EQ(c.any, HasAnyModules());
        EXPECT_EQ(c.installed, HasInstalledModules());
    }
}

TEST_F(FileMigrationsTest, ScriptMigrationRewritesOnlyTheRuntimesOwnScripts) {
    addWidget(5, 1, "Installed");
    // A queued application has its scripts rewritten too, unlike the file-name migration, which
    // leaves queued ones alone.
    addWidget(6, 3, "Queued");
    ASSERT_EQ(0, storeFile(5, 1, "api.js", kOldScript));
    ASSERT_EQ(0, storeFile(5, 1, "Custom.JS", "no references here"));
    ASSERT_EQ(0, storeFile(5, 1, "app.js", kOldScript));  // the application's own script is left alone
    ASSERT_EQ(0, storeFile(5, 1, "empty.js", ""));
    ASSERT_EQ(0, storeFile(6, 3, "utils.js", kOldScript));
    // Despite the setter's name, true marks the migration as pending and false as finished.
    SetJSMigrationDone(true);

    EXPECT_EQ(0, migrateJSInDB());
    EXPECT_EQ(migrated(kOldScript), content(5, 1, "api.js"));
    EXPECT_EQ(migrated(kOldScript), content(6, 3, "utils.js"));
    EXPECT_EQ(kOldScript, content(5, 1, "app.js"));
    EXPECT_EQ("no references here", content(5, 1, "Custom.JS"));
    EXPECT_EQ(number("SELECT count(*) FROM widgetfiles"), 5);  // replaced, not added
    EXPECT_FALSE(IsJSMigrationPending());

    // Once more: nothing changes.
    EXPECT_EQ(0, migrateJSInDB());
    EXPECT_EQ(migrated(kOldScript), content(5, 1, "api.js"));
}

TEST_F(FileMigrationsTest, AFailedRewriteKeepsTheFileAndTheMigrationPending) {
    addWidget(5, 1, "Installed");
    ASSERT_EQ(0, storeFile(5, 1, "api.js", kOldScript));
    // The trigger fires on inserts and not on deletes, so the replacement fails halfway, after the
    // old row is gone. That is the point where a missing transaction would lose the file.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON widgetfiles BEGIN SELECT RAISE(ABORT, 'full'); END");
    SetJSMigrationDone(true);
    EXPECT_NE(0, migrateJSInDB());
    EXPECT_EQ(kOldScript, content(5, 1, "api.js"));  // the delete was rolled back with the insert
    EXPECT_TRUE(IsJSMigrationPending());
    // With the obstacle removed, the flag that stayed pending lets the same call finish the work.
    exec("DROP TRIGGER refuse");
    EXPECT_EQ(0, migrateJSInDB());
    EXPECT_EQ(migrated(kOldScript), content(5, 1, "api.js"));
    EXPECT_FALSE(IsJSMigrationPending());
}

TEST_F(FileMigrationsTest, FileNamesBecomeRelativeToTheBasePage) {
    struct Case {
        const char* what;
        std::vector<std::string> stored;
        std::vector<std::string> expected;  // in name order
        I32 renamed = 0;
    };
    // In the first case www/index.html makes www/ the base folder, which is cut from pages,
    // scripts and styles. Backslashes turn into slashes and "./" and "//" collapse, so
    // "www/./pages//more.HTM" becomes "pages/more.HTM"; the image keeps its name, which leaves 4
    // renames. In the third case "lib\\y.js" lies outside the base, yet its changed separator
    // counts as a rename. In the fourth, www/app.js would become app.js, which exists, so just the
    // page is renamed.
    const Case cases[] = {
        {"pages, scripts and styles under the base page's folder",
         {"www/index.html", "www/js/app.js", "www\\css\\site.css", "www/./pages//more.HTM", "www/img/logo.png"},
         {"css/site.css", "index.html", "js/app.js", "pages/more.HTM", "www/img/logo.png"},
         4},
        {"the base page is the one nearest the top",
         {"a/b/deep.html", "a/top.html", "a/b/x.js"},
         {"b/deep.html", "b/x.js", "top.html"},
         3},
        {"files outside the base folder keep their place",
         {"www/index.html", "lib/x.js", "lib\\y.js"},
         {"index.html", "lib/x.js", "lib/y.js"},
         2},
        {"a name that is taken is kept",
         {"www/index.html", "www/app.js", "app.js"},
         {"app.js", "index.html", "www/app.js"},
         1},
        {"no page: nothing renamed", {"www/app.js", "www/s.css"}, {"www/app.js", "www/s.css"}, 0},
        {"already current", {"index.html", "js/app.js"}, {"index.html", "js/app.js"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec("DELETE FROM widgetfiles");
        for (const std::string& name : c.stored)
            ASSERT_EQ(0, storeFile(5, 1, name.c_str(), "data of " + name));
        // A second version holding the same first name shows that the rename stays within the
        // version asked for.
        ASSERT_EQ(0, storeFile(5, 2, c.stored.front().c_str(), "another version"));
        // Starting at -1 exposes a migration that never writes its count, even where 0 is
        // expected.
        I32 renamed = -1;
        EXPECT_EQ(0, migrateFileNamesInDB(5, 1, &renamed));
        EXPECT_EQ(c.renamed, renamed);
        EXPECT_EQ(c.expected, names(5, 1));
        EXPECT_EQ(std::vector<std::string>{c.stored.front()}, names(5, 2));
        // Content travels with its name: each expected name holds the data of the stored name it came from.
        for (const std::string& now : c.expected) {
            const std::string data = content(5, 1, now);
            ASSERT_EQ(0u, data.rfind("data of ", 0)) << now;
            // The prefix "data of " is 8 characters long, so the rest is the name the file was
            // stored under. Just the last path parts are compared, split at either separator:
            // "www\\css\\site.css" and "css/site.css" both give "site.css".
            const std::string from = data.substr(8);
            EXPECT_EQ(now.substr(now.rfind('/') + 1), from.substr(from.find_last_of("/\\") + 1)) << now;
        }
        // Migrating again changes nothing.
        EXPECT_EQ(0, migrateFileNamesInDB(5, 1, &renamed));
        EXPECT_EQ(0, renamed);
        EXPECT_EQ(c.expected, names(5, 1));
    }
}

// Of the three, 5/1 alone is both installed and still in need of the migration. The queued 7/1
// keeps its own need after the pass, although the overall flag is cleared.
TEST_F(FileMigrationsTest, FileNameMigrationVisitsInstalledVersionsThatStillNeedIt) {
    addWidget(5, 1, "Installed");
    addWidget(6, 1, "Installed");
    addWidget(7, 1, "Queued");
    for (I32 id : {5, 6, 7}) {
        ASSERT_EQ(0, storeFile(id, 1, "www/index.html", "page"));
        ASSERT_EQ(0, storeFile(id, 1, "www/app.js", "script"));
    }
    SetModuleFileNameMigrationDone(6, 1, false);  // installed with the current naming
    platform::UserDefaults::standard().setBool(true, u"FileNameMigrationKey");

    EXPECT_EQ(0, migrateFileNamesInDB());
    EXPECT_EQ((std::vector<std::string>{"app.js", "index.html"}), names(5, 1));
    EXPECT_EQ((std::vector<std::string>{"www/app.js", "www/index.html"}), names(6, 1));
    EXPECT_EQ((std::vector<std::string>{"www/app.js", "www/index.html"}), names(7, 1));  // not installed
    EXPECT_FALSE(IsModuleFileNameMigrationNeeded(5, 1));
    EXPECT_TRUE(IsModuleFileNameMigrationNeeded(7, 1));
    EXPECT_FALSE(IsFileNameMigrationPending());
}

TEST_F(FileMigrationsTest, InstalledMigrationsRunWhenTheStoreOpens) {
    addWidget(5, 1, "Installed");
    ASSERT_EQ(0, storeFile(5, 1, "www/index.html", "page"));
    ASSERT_EQ(0, storeFile(5, 1, "zyr0.js", kOldScript));
    InstallApplicationFileMigrations();
    // The order matters: the rows need an open store, while the migrations run during opening. So
    // the store is closed, the flags are set, and the next open finds them.
    CloseDb();
    SetJSMigrationDone(true);
    platform::UserDefaults::standard().setBool(true, u"FileNameMigrationKey");
    ASSERT_EQ(0, PrepareMsgDbToStartEngine());
    EXPECT_EQ((std::vector<std::string>{"index.html", "zyr0.js"}), names(5, 1));
    EXPECT_EQ(migrated(kOldScript), content(5, 1, "zyr0.js"));
    EXPECT_FALSE(IsJSMigrationPending());
    EXPECT_FALSE(IsFileNameMigrationPending());
}

}  // namespace
