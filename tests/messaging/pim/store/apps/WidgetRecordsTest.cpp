/*
 * Drives the widget table, the credentials table and the module lists through the store's C-style
 * calls, then looks at the SQLite rows directly with SQL, so a wrong write cannot hide behind a
 * matching wrong read. Tests seed rows through the fixture or raw SQL, call the store, and compare
 * result code, output arguments, row contents and sometimes the debug log. Output arguments are
 * often preset to odd values to show whether a call wrote them. Triggers stand in for database
 * failures, and two tests run the same calls from four threads to check that check-then-insert and
 * key creation are not split between callers.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "AppsFixture.h"
#include "messaging/common/PlatformGlue.h"
#include "messaging/pim/store/apps/WidgetStatements.h"
#include "platform/defaults/UserDefaults.h"

namespace {

// Owns the two parallel arrays a list call hands back, so they are released with free even when an
// assertion leaves the test early. The count starts at -1 to tell a call that never wrote it from
// one that reported 0 entries. Do not copy an instance: both destructors would free the same
// arrays.
struct ModuleList {
    I32* ids = nullptr;
    I32* versions = nullptr;
    int count = -1;
    ~ModuleList() {
        std::free(ids);
        std::free(versions);
    }
    // With a count of 0 or -1 the loop does not run, so null arrays are never dereferenced.
    std::vector<std::pair<I32, I32>> pairs() const {
        std::vector<std::pair<I32, I32>> out;
        for (int i = 0; i < count; ++i)
            out.emplace_back(ids[i], versions[i]);
        return out;
    }
};

using Pairs = std::vector<std::pair<I32, I32>>;

// Fixes the arguments the tests do not vary. The texts differ from one another, so that two
// swapped columns show up when the row is read back.
int install(I32 moduleId, I32 moduleVersion, I32 appType, bool cache, const char* credentialsKey,
            bool isDefault = false) {
    return InstallWidget(moduleId, moduleVersion, appType, "Display", "<w/>", true, false, true, "done-form", cache,
                         "cred-screen", credentialsKey, true, false, "act-form", true, "act-key", true, "store-a",
                         "icon.png", isDefault, "vars");
}

}  // namespace

TEST_F(AppsTest, ComponentExistsMakesOnePlaceholderAndReadFillsEveryText) {
    // The answer is false because no row existed at the time of the call, yet the call leaves one
    // behind. The same question asked again below is therefore answered true and adds nothing.
    EXPECT_FALSE(ComponentExists(5, 1, 3, "Orders", true));
    EXPECT_EQ(number("SELECT count(*) FROM widgets"), 1);
    // A new row starts at version 1, and its status is NULL rather than an empty text or "Queued".
    EXPECT_EQ(number("SELECT Version FROM widgets" + where(5, 1)), 1);
    EXPECT_EQ(text("SELECT Status FROM widgets" + where(5, 1)), std::nullopt);
    EXPECT_EQ(number("SELECT IconIndex FROM widgets" + where(5, 1)), 3);
    EXPECT_TRUE(ComponentExists(5, 1, 3, "Orders", true));
    EXPECT_EQ(number("SELECT count(*) FROM widgets"), 1);

    // The placeholder has only a few columns set, which makes it the right row for checking how
    // NULL columns are read.
    ReadRecord read(5, 1);
    ASSERT_EQ(read.rc, 0);
    ASSERT_NE(read.item, nullptr);
    EXPECT_STREQ(read.item->ModuleName, "Orders");
    EXPECT_TRUE(read.item->UserInvocable);
    // NULL columns read as empty texts, never as null pointers.
    for (const char* t : {read.item->Status, read.item->XMLWidget, read.item->DisplayName,
                          read.item->AlreadyProcessedForm, read.item->CredentialsKey, read.item->CredentialsScreen,
                          read.item->shared_storage_key, read.item->ActivationForm, read.item->ActivationKey,
                          read.item->custom_icon, read.item->clientvariables, read.item->PrepackagedPath}) {
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t, "");
    }

    // The pointer is preset to a local object, so the check below can tell "left alone" from "set
    // to null". Row 5 exists in version 1 only, and the lookup needs both numbers to match. The
    // 101 in the logged line is SQLITE_DONE, a step that ended without a row.
    WidgetItem sentinel{};
    WidgetItem* untouched = &sentinel;
    EXPECT_EQ(ReadWidgetRecordFromDB(5, 2, &untouched), kStoreNoSuchRow);
    EXPECT_EQ(untouched, &sentinel);
    EXPECT_FALSE(debugLines("ReadWidgetRecordFromDB - Widget record not found. Checked result code: 101").empty());

    // A null name is refused with one counted assertion failure and no placeholder for module 6.
    // The counter is compared with its earlier value, so failures counted before do not matter.
    const uint64_t before = assertionFailureCount();
    EXPECT_FALSE(ComponentExists(6, 1, 0, nullptr, false));
    EXPECT_EQ(assertionFailureCount(), before + 1);
    EXPECT_EQ(number("SELECT count(*) FROM widgets"), 1);
}

// Four threads ask for the same ten versions, 40 calls in all, and ten rows must remain. If
// looking and inserting were not one step to other threads, two of them could both find nothing
// and both insert.
TEST_F(AppsTest, ComponentExistsFromManyThreadsMakesOneRow) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] {
            for (int version = 1; version <= 10; ++version)
                (void)ComponentExists(9, version, 0, "Shared", true);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(number("SELECT count(*) FROM widgets"), 10);
    // The total alone is not enough: one version stored twice and another missing would also give
    // 10. This counts the versions that have more than one row.
    EXPECT_EQ(number("SELECT count(*) FROM (SELECT ModuleVersion FROM widgets GROUP BY ModuleVersion HAVING "
                     "count(*) > 1)"),
              0);
}

TEST_F(AppsTest, InsertReadUpdateRoundTripEveryField) {
    // Some fields are set and others deliberately left alone, so the round trip also shows what
    // unset flags and texts become.
    WidgetItem* item = NewWidgetItem();
    ASSERT_NE(item, nullptr);
    item->ModuleId = 11;
    item->ModuleVersion = 2;
    item->IconIndex = 7;
    item->AppType = 3;
    item->RequestHandle = 99;
    item->ExpiryDate = 1234;
    item->UserInvocable = true;
    item->MarkMsgAsProcessed = true;
    item->SupportCredentialsCache = true;
    item->WidgetCredentialId = 4;
    item->Activated = true;
    item->IsPackaged = true;
    ASSERT_TRUE(SetWidgetText(item->ModuleName, "Name"));
    ASSERT_TRUE(SetWidgetText(item->Status, "Queued"));
    // The non-ASCII character checks that text comes back byte for byte.
    ASSERT_TRUE(SetWidgetText(item->XMLWidget, "<x>é</x>"));
    ASSERT_TRUE(SetWidgetText(item->PrepackagedPath, "/pkg/app"));
    ASSERT_TRUE(SetWidgetText(item->clientvariables, "a=1"));
    I32 row = 0;
    // Insert hands back the id of the new row, which must match WidgetId when the record is read.
    ASSERT_EQ(InsertWidgetRecordToDB(item, &row), 0);
    EXPECT_GT(row, 0);
    EXPECT_EQ(number("SELECT FileStreamIndex FROM widgets" + where(11, 2)), 0);
    EXPECT_EQ(text("SELECT DisplayName FROM widgets" + where(11, 2)), std::nullopt);  // null text, NULL column

    {
        ReadRecord read(11, 2);
        ASSERT_EQ(read.rc, 0);
        const WidgetItem& r = *read.item;
        EXPECT_EQ(r.WidgetId, row);
        EXPECT_EQ(r.IconIndex, 7);
        EXPECT_EQ(r.AppType, 3);
        EXPECT_EQ(r.RequestHandle, 99);
        EXPECT_EQ(r.ExpiryDate, 1234);
        // The set flags and the unset ones below are checked together, so a flag bound to the
        // wrong column fails one of the two.
        EXPECT_TRUE(r.UserInvocable && r.MarkMsgAsProcessed && r.SupportCredentialsCache && r.Activated &&
                    r.IsPackaged);
        EXPECT_FALSE(r.DelMsgAfterProcessing || r.SaveResponseInSentItems || r.RequiresActivation || r.IsDefault ||
                     r.support_shared_storage);
        EXPECT_EQ(r.WidgetCredentialId, 4);
        EXPECT_STREQ(r.XMLWidget, "<x>é</x>");
        EXPECT_STREQ(r.PrepackagedPath, "/pkg/app");
        EXPECT_STREQ(r.clientvariables, "a=1");
    }

    // The record's own ids are not used: the arguments name the row.
    item->ModuleId = 500;
    item->IconIndex = 8;
    ASSERT_TRUE(SetWidgetText(item->Status, kWidgetStatusInstalled));
    EXPECT_EQ(UpdateWidgetRecordToDB(11, 2, item), 0);
    EXPECT_EQ(UpdateWidgetRecordToDB(11, 2, item), 0);  // no value changes, the row version still rises
    // The insert wrote version 1 and the two updates raised it by one each, giving 3. The second
    // update counts although its values were already stored.
    EXPECT_EQ(number("SELECT Version FROM widgets" + where(11, 2)), 3);
    EXPECT_EQ(number("SELECT IconIndex FROM widgets" + where(11, 2)), 8);
    EXPECT_EQ(number("SELECT count(*) FROM widgets WHERE ModuleId = 500"), 0);
    // An update does not create a row: version 3 of module 11 is reported as missing.
    EXPECT_EQ(UpdateWidgetRecordToDB(11, 3, item), kStoreNoSuchRow);
    // The item stayed with the caller through the insert and the updates, so it is released here,
    // after its last use.
    FreeWidgetItemRecord(item, 1);

    // Deleting a row that is not there succeeds, unlike updating one. The second call removes the
    // real row, and the empty table confirms it.
    EXPECT_EQ(DeleteWidgetRecordFromDB(11, 3), 0);
    EXPECT_EQ(DeleteWidgetRecordFromDB(11, 2), 0);
    EXPECT_EQ(number("SELECT count(*) FROM widgets"), 0);
}

TEST_F(AppsTest, InstallWritesTheDeliveredDefinition) {
    // The seeded values fall into two groups: request handle 77 and expiry 88 must be reset by the
    // install, while icon index, packaged flag and path must survive it.
    addWidget(5, 1, "Queued", false, ", IconIndex, RequestHandle, ExpiryDate, IsPackaged, PrepackagedPath",
              ", 6, 77, 88, 1, '/pkg'");
    addWidget(5, 2, "Queued");
    // Install fills in a row that already exists. Version 9 has none, so the call fails instead of
    // creating it.
    EXPECT_EQ(install(5, 9, 1, false, nullptr), kStoreNoSuchRow);

    ASSERT_EQ(install(5, 1, 1, false, "k"), 0);
    EXPECT_EQ(text("SELECT Status FROM widgets" + where(5, 1)), "Installed");
    // The row goes from version 1 to 2: the whole install counts as one change, however many
    // columns it writes.
    EXPECT_EQ(number("SELECT Version FROM widgets" + where(5, 1)), 2);
    // The seeded sum was 77 + 88 = 165, so 0 shows that both columns were cleared.
    EXPECT_EQ(number("SELECT RequestHandle + ExpiryDate FROM widgets" + where(5, 1)), 0);
    // What the install does not write stays.
    EXPECT_EQ(text("SELECT ModuleName FROM widgets" + where(5, 1)), "app5");
    EXPECT_EQ(number("SELECT IconIndex FROM widgets" + where(5, 1)), 6);
    EXPECT_EQ(number("SELECT IsPackaged FROM widgets" + where(5, 1)), 1);
    EXPECT_EQ(text("SELECT PrepackagedPath FROM widgets" + where(5, 1)), "/pkg");
    // A credentials key was passed, but with caching off it is not used: the widget links to id 0
    // and no credentials row appears.
    EXPECT_EQ(number("SELECT WidgetCredentialId FROM widgets" + where(5, 1)), 0);  // cache off
    EXPECT_EQ(number("SELECT count(*) FROM widgetcredentials"), 0);
    ReadRecord read(5, 1);
    ASSERT_EQ(read.rc, 0);
    const WidgetItem& r = *read.item;
    EXPECT_STREQ(r.DisplayName, "Display");
    EXPECT_STREQ(r.XMLWidget, "<w/>");
    EXPECT_STREQ(r.AlreadyProcessedForm, "done-form");
    EXPECT_STREQ(r.CredentialsScreen, "cred-screen");
    EXPECT_STREQ(r.ActivationForm, "act-form");
    EXPECT_STREQ(r.ActivationKey, "act-key");
    EXPECT_STREQ(r.shared_storage_key, "store-a");
    EXPECT_STREQ(r.custom_icon, "icon.png");
    EXPECT_STREQ(r.clientvariables, "vars");
    EXPECT_TRUE(r.DelMsgAfterProcessing && !r.MarkMsgAsProcessed && r.SaveResponseInSentItems && r.RequiresActivation &&
                !r.Activated && r.UserInvocable && r.support_shared_storage);

    // Application type 4: empty status, and its file names are to be migrated again.
    SetModuleFileNameMigrationDone(5, 2, true);
    ASSERT_EQ(platform::UserDefaults::standard().integerForKey(u"PerModuleFileNameMigrationKey_5_2"), 1);
    ASSERT_EQ(install(5, 2, kWidgetAppTypeNoStatus, false, nullptr), 0);
    // An empty text is stored here, not NULL, so this row stays distinct from a placeholder that
    // has no status yet.
    EXPECT_EQ(text("SELECT Status FROM widgets" + where(5, 2)), "");
    auto stored = platform::UserDefaults::standard().integerForKey(u"PerModuleFileNameMigrationKey_5_2");
    EXPECT_EQ(stored, 0);
}

TEST_F(AppsTest, InstallCachesOneCredentialsRowPerKey) {
    addWidget(5, 1, "Queued");
    addWidget(5, 2, "Queued");
    addWidget(6, 1, "Queued");
    // The first install with a key creates its credentials row. The row starts out expired, with
    // user name and password NULL.
    ASSERT_EQ(install(5, 1, 1, true, "shared-key"), 0);
    const int64_t id = number("SELECT WidgetCredentialId FROM widgets" + where(5, 1));
    EXPECT_GT(id, 0);
    EXPECT_EQ(number("SELECT count(*) FROM widgetcredentials"), 1);
    EXPECT_EQ(number("SELECT Expired FROM widgetcredentials WHERE WidgetCredentialId = " + std::to_string(id)), 1);
    EXPECT_EQ(text("SELECT Username FROM widgetcredentials"), std::nullopt);
    EXPECT_EQ(number("SELECT Password IS NULL FROM widgetcredentials"), 1);

    // Another version with the same key must link to the row that is already there. A second row
    // would split one login into two.
    ASSERT_EQ(install(5, 2, 1, true, "shared-key"), 0);
    EXPECT_EQ(number("SELECT WidgetCredentialId FROM widgets" + where(5, 2)), id);
    EXPECT_EQ(number("SELECT count(*) FROM widgetcredentials"), 1);

    ASSERT_EQ(install(6, 1, 1, true, "other-key"), 0);
    EXPECT_EQ(number("SELECT count(*) FROM widgetcredentials"), 2);
    EXPECT_NE(number("SELECT WidgetCredentialId FROM widgets" + where(6, 1)), id);

    // Both outputs are preset to wrong values to show that they are written when the key is
    // unknown. The result code is 0 either way, so a caller has to look at the exists flag to know
    // whether the id means anything.
    bool exists = true;
    I32 found = 9;
    EXPECT_EQ(GetWidgetCredentialInfoForKey("unknown", &exists, &found), 0);
    EXPECT_FALSE(exists);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(GetWidgetCredentialInfoForKey("shared-key", &exists, &found), 0);
    EXPECT_TRUE(exists);
    EXPECT_EQ(found, id);
}

TEST_F(AppsTest, PasswordsAreSealedAndOpenOnlyInTheirRow) {
    const std::string password = "s3cret-Passw0rd";
    const std::string user = "jane.user";
    // The fields borrow the local strings, hence the casts. Those strings must outlive the insert,
    // and this item must not be passed to FreeWidgetCredentialItem, which is for items the store
    // hands out.
    WidgetCredentialItem item;
    item.CredentialsKey = const_cast<char*>("crm");
    item.Username = const_cast<char*>(user.c_str());
    item.Password = reinterpret_cast<UI8*>(const_cast<char*>(password.data()));
    // The length travels separately, because the password is treated as bytes and not as
    // terminated text.
    item.PasswordLength = static_cast<I32>(password.size());
    I32 row = 0;
    ASSERT_EQ(InsertWidgetCredentialsToDB(&item, &row), 0);
    EXPECT_GT(row, 0);

    const std::vector<uint8_t> stored = blob("SELECT Password FROM widgetcredentials");
    // A blob shorter than the password could not contain it, and the search below would pass
    // without proving anything.
    ASSERT_GE(stored.size(), password.size());
    EXPECT_EQ(std::search(stored.begin(), stored.end(), password.begin(), password.end()), stored.end());

    WidgetCredentialItem* read = nullptr;
    ASSERT_EQ(GetWidgetCredentialsForKey("crm", &read), 0);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->WidgetCredentialId, row);
    EXPECT_STREQ(read->Username, user.c_str());
    // This has to stop the test on a mismatch, since the next line reads that many bytes from the
    // pointer.
    ASSERT_EQ(read->PasswordLength, static_cast<I32>(password.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(read->Password), password.size()), password);
    FreeWidgetCredentialItem(read);

    // The sealed bytes moved to another key's row do not open there.
    exec(
        "INSERT INTO widgetcredentials (Version, CredentialsKey, Expired, Username, Password) "
        "SELECT 1, 'other', 0, NULL, Password FROM widgetcredentials WHERE CredentialsKey = 'crm'");
    // The item was just freed, so the old pointer must be cleared. Otherwise the null check below
    // would look at a dangling value.
    read = nullptr;
    // The row exists but its password does not open, which is reported as a failure and hands out
    // no item. A key without a row gives the different code checked below.
    EXPECT_EQ(GetWidgetCredentialsForKey("other", &read), kStoreFailure);
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(GetWidgetCredentialsForKey("missing", &read), kStoreNoSuchRow);

    // Without a password nothing is sealed and none comes back.
    WidgetCredentialItem empty;
    empty.CredentialsKey = const_cast<char*>("bare");
    ASSERT_EQ(InsertWidgetCredentialsToDB(&empty, &row), 0);
    ASSERT_EQ(GetWidgetCredentialsForKey("bare", &read), 0);
    EXPECT_EQ(read->Password, nullptr);
    EXPECT_EQ(read->Username, std::string(""));
    FreeWidgetCredentialItem(read);

    // Neither the password nor the user name may reach the debug log, including on the failing
    // read above.
    for (const auto& line : debugLines("")) {
        EXPECT_EQ(line.find(password), std::string::npos) << line;
        EXPECT_EQ(line.find(user), std::string::npos) << line;
    }
}

TEST_F(AppsTest, ModuleListsKeepTheHighestVersionOfEachApplication) {
    // Holds the rows to seed and the list expected from each of the three calls, as pairs of id
    // and version.
    struct Case {
        const char* name = nullptr;
        std::vector<std::tuple<I32, I32, const char*, bool, bool, bool>> rows{};  // id, version, status, invocable,
                                                                                  // requires activation, activated
        Pairs all{};
        Pairs installed{};
        Pairs invokable{};
    };
    // In the first case versions 1 and 3 of module 5 reduce to (5, 3), and id 0 is left out. In
    // the second, version 3 is only queued, so the installed list falls back to (5, 1): status is
    // filtered before the highest version is picked. In the third neither row is invocable, but
    // module 4 still awaits activation and is listed, while module 8 is already activated and is
    // not.
    const Case cases[] = {
        {"empty", {}, {}, {}, {}},
        {"highest of each, id 0 never",
         {{5, 1, "Installed", true, false, true},
          {5, 3, "Installed", true, false, true},
          {7, 2, "Installed", true, false, true},
          {0, 9, "Installed", true, false, true}},
         {{5, 3}, {7, 2}},
         {{5, 3}, {7, 2}},
         {{5, 3}, {7, 2}}},
        {"only installed rows",
         {{5, 3, "Queued", true, false, true}, {5, 1, "Installed", true, false, true}},
         {{5, 3}},
         {{5, 1}},
         {{5, 1}}},
        {"activation pending counts as invocable",
         {{4, 1, "Installed", false, true, false}, {8, 1, "Installed", false, true, true}},
         {{4, 1}, {8, 1}},
         {{4, 1}, {8, 1}},
         {{4, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one store, so rows from the previous case must go first.
        exec("DELETE FROM widgets");
        for (const auto& [id, version, status, invocable, needsActivation, activated] : c.rows)
            addWidget(id, version, status, invocable, ", RequiresActivation, Activated",
                      std::string(", ") + (needsActivation ? "1" : "0") + ", " + (activated ? "1" : "0"));
        ModuleList all, installed, invokable;
        ASSERT_EQ(GetAllModules(&all.ids, &all.versions, &all.count), 0);
        ASSERT_EQ(GetInstalledModules(&installed.ids, &installed.versions, &installed.count), 0);
        ASSERT_EQ(GetInvokableInstalledModules(&invokable.ids, &invokable.versions, &invokable.count), 0);
        // The vectors are compared in order, so the calls must return modules by ascending id.
        EXPECT_EQ(all.pairs(), c.all);
        EXPECT_EQ(installed.pairs(), c.installed);
        EXPECT_EQ(invokable.pairs(), c.invokable);
        // An empty result is null arrays with a count of 0, written over the initial -1. Callers
        // need not expect an allocated array of length zero.
        if (c.all.empty()) {
            EXPECT_TRUE(all.ids == nullptr && all.versions == nullptr && all.count == 0);
        }
    }
}

TEST_F(AppsTest, LookupsByRequestHandleAndByName) {
    addWidget(5, 1, "Queued", true, ", RequestHandle", ", 42");
    addWidget(6, 2, "Installed");
    addWidget(7, 2, "Queued");
    // Modules 6 and 7 now share name and version and differ in status alone, so the name lookup
    // has to choose between them.
    exec("UPDATE widgets SET ModuleName = 'Sales' WHERE ModuleId IN (6, 7)");
    // The value -7 is not an id used here. It shows that failed lookups leave the output as it
    // was.
    I32 id = -7, version = -7;
    EXPECT_EQ(GetComponentByRequestHandle(42, &id, &version), 0);
    EXPECT_EQ(id, 5);
    EXPECT_EQ(version, 1);
    id = -7;
    EXPECT_EQ(GetComponentByRequestHandle(43, &id, &version), kStoreNoSuchRow);
    EXPECT_EQ(id, -7);
    EXPECT_EQ(GetModuleIdByNameAndVersion("Sales", 2, &id), 0);
    EXPECT_EQ(id, 6);  // the installed one, not the queued
    id = -7;
    EXPECT_EQ(GetModuleIdByNameAndVersion("Sales", 3, &id), kStoreNoSuchRow);
    EXPECT_EQ(id, -7);
}

TEST_F(AppsTest, DeleteAllEmptiesFourTablesTogetherOrNotAtAll) {
    // Puts one row in each of seven tables: the four that are to be emptied and three that must be
    // left alone.
    auto fill = [this] {
        addWidget(5, 1, "Installed");
        exec("INSERT INTO widgetcredentials (Version, CredentialsKey) VALUES (1, 'k')");
        exec("INSERT INTO sharedstorage (Store, Key, Value) VALUES ('s', 'k', 'v')");
        exec("INSERT INTO mediacache (ModuleId, ModuleVersion, Url) VALUES (5, 1, 'u')");
        exec("INSERT INTO widgetfiles (ModuleId, ModuleVersion, FileName) VALUES (5, 1, 'f')");
        exec("INSERT INTO rmicache (ModuleId, ModuleVersion) VALUES (5, 1)");
        exec("INSERT INTO workflowstorage (ModuleId, ModuleVersion, Store) VALUES (5, 1, 's')");
    };
    const char* tables[] = {"widgets", "widgetcredentials", "sharedstorage", "mediacache"};
    fill();
    // The last of the four deletes fails: the three before it are rolled back.
    exec("CREATE TRIGGER keep_media BEFORE DELETE ON mediacache BEGIN SELECT RAISE(ABORT, 'kept'); END");
    EXPECT_NE(DeleteAllWidgetsFromDB(), 0);
    for (const char* table : tables)
        EXPECT_EQ(number(std::string("SELECT count(*) FROM ") + table), 1) << table;
    EXPECT_FALSE(debugLines("DeleteAllWidgetsFromDB - sqlite3_step error.").empty());

    // The rows from the first fill are still there thanks to the rollback, so the second attempt
    // has real work to do. Its success also shows that the failed attempt left no transaction
    // open.
    exec("DROP TRIGGER keep_media");
    EXPECT_EQ(DeleteAllWidgetsFromDB(), 0);
    for (const char* table : tables)
        EXPECT_EQ(number(std::string("SELECT count(*) FROM ") + table), 0) << table;
    // These tables hold rows for the same module 5, version 1, and still keep them.
    for (const char* table : {"widgetfiles", "rmicache", "workflowstorage"})
        EXPECT_EQ(number(std::string("SELECT count(*) FROM ") + table), 1) << table;
}

TEST_F(AppsTest, StatementsAreCachedUntilTheStoreCloses) {
    addWidget(5, 1, "Installed");
    // The first read prepares its statement and leaves it in the cache.
    ReadRecord first(5, 1);
    ASSERT_EQ(first.rc, 0);
    EXPECT_TRUE(WidgetStatementCached(WidgetSql::ReadWidget));
    // A prepared statement belongs to the connection it was made on, so none may stay in the cache
    // once that connection is closed.
    CloseDb();
    EXPECT_FALSE(WidgetStatementCached(WidgetSql::ReadWidget));
    ReadRecord again(5, 1);  // reopens and prepares again
    EXPECT_EQ(again.rc, 0);

    // A failing step drops the statement; the next call prepares it afresh and works.
    exec("CREATE TRIGGER no_insert BEFORE INSERT ON widgets BEGIN SELECT RAISE(ABORT, 'no'); END");
    WidgetItem item;
    item.ModuleId = 8;
    I32 row = 0;
    EXPECT_EQ(InsertWidgetRecordToDB(&item, &row), kStoreFailure);
    // Unlike the lookups, a failed insert does write its output: the row id becomes -1, so the
    // initial 0 cannot be taken for a result.
    EXPECT_EQ(row, -1);
    EXPECT_FALSE(WidgetStatementCached(WidgetSql::InsertWidget));
    exec("DROP TRIGGER no_insert");
    EXPECT_EQ(InsertWidgetRecordToDB(&item, &row), 0);
    EXPECT_TRUE(WidgetStatementCached(WidgetSql::InsertWidget));
}

TEST_F(AppsTest, FirstPasswordsSealedFromManyThreadsShareOneKey) {
    constexpr int kThreads = 4;
    // The vector has its full size before the threads start and each thread writes just its own
    // element, so no lock is needed. A slot still at -9 means that its insert never returned.
    std::vector<int> results(kThreads, -9);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([i, &results] {
            // The item borrows these strings, so they live in the thread's own frame until the
            // insert is done.
            const std::string key = "key" + std::to_string(i);
            const std::string password = "pw" + std::to_string(i);
            WidgetCredentialItem item;
            item.CredentialsKey = const_cast<char*>(key.c_str());
            item.Password = reinterpret_cast<UI8*>(const_cast<char*>(password.data()));
            item.PasswordLength = static_cast<I32>(password.size());
            I32 row = 0;
            results[i] = InsertWidgetCredentialsToDB(&item, &row);
        });
    for (auto& t : threads)
        t.join();
    // If two threads had each made a sealing key, passwords sealed with the one that was not kept
    // would fail to open here. Reading happens after the joins, so the results are complete.
    for (int i = 0; i < kThreads; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results[i], 0);
        WidgetCredentialItem* read = nullptr;
        ASSERT_EQ(GetWidgetCredentialsForKey(("key" + std::to_string(i)).c_str(), &read), 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(read->Password), read->PasswordLength), "pw" + std::to_string(i));
        FreeWidgetCredentialItem(read);
    }
}
