/*
 * Checks the calls that read or change single fields of a widget row, and the rules that tie
 * widgets to their credentials and shared storage. Rows are seeded with SQL, changed through the
 * store, and inspected with SQL again, including the row version that counts writes. The deletion
 * tests depend on order: a credentials or storage row can go only after the widgets pointing to it
 * are unlinked, and a check that cannot finish counts as a refusal. Other tests cover queueing,
 * expiry through the link, and the activation key lookup.
 */
#include <cstdlib>
#include <memory>
#include <string>

#include "AppsFixture.h"
#include "messaging/pim/store/apps/WidgetStatus.h"

namespace {

// Takes over a text the store allocated and frees it after copying, so getters can be compared
// inline without leaking. Null becomes "<null>" to keep it apart from an empty text, a difference
// some tests below rely on.
std::string owned(char* text) {
    std::unique_ptr<char, decltype(&std::free)> holder(text, &std::free);
    return text != nullptr ? std::string(text) : std::string("<null>");
}

}  // namespace

TEST_F(AppsTest, FieldOperationsChangeOneFieldAndRaiseTheRowVersion) {
    addWidget(5, 1, "Queued", true, ", IconIndex, XMLWidget, DisplayName", ", 3, '<a/>', 'Old'");
    EXPECT_EQ(GetAmpComponentIconIndex(5, 1), 3);
    EXPECT_EQ(owned(GetAmpComponentXMLWidget(5, 1)), "<a/>");
    EXPECT_EQ(owned(GetAmpComponentStatus(5, 1)), "Queued");

    // Four setters follow, each changing one column and raising the row version once, so the
    // version ends at 1 + 4 = 5. XMLWidget is not among them and must keep its seeded value.
    EXPECT_EQ(SetAmpComponentIconIndex(5, 1, 9), 0);
    EXPECT_EQ(SetAmpComponentStatus(5, 1, kWidgetStatusInstalled), 0);
    EXPECT_EQ(SetAmpComponentClientVariables(5, 1, "x=1"), 0);
    std::string name = "New name";
    EXPECT_EQ(SetAmpComponentDisplayName(5, 1, name.c_str()), 0);
    EXPECT_EQ(name, "New name");  // the caller's text is copied, not taken
    EXPECT_EQ(GetAmpComponentIconIndex(5, 1), 9);
    EXPECT_EQ(owned(GetAmpComponentStatus(5, 1)), "Installed");
    EXPECT_EQ(text("SELECT clientvariables FROM widgets" + where(5, 1)), "x=1");
    EXPECT_EQ(text("SELECT DisplayName FROM widgets" + where(5, 1)), "New name");
    EXPECT_EQ(text("SELECT XMLWidget FROM widgets" + where(5, 1)), "<a/>");
    EXPECT_EQ(number("SELECT Version FROM widgets" + where(5, 1)), 5);

    // A missing row: the getters' failure values and the read's -3.
    EXPECT_EQ(GetAmpComponentIconIndex(5, 2), -1);
    EXPECT_EQ(GetAmpComponentXMLWidget(5, 2), nullptr);
    EXPECT_EQ(GetAmpComponentStatus(5, 2), nullptr);
    // The text getters answer null and the icon getter -1, but here the result code itself comes
    // back in place of an id. Callers must treat negative values as errors, not as links.
    EXPECT_EQ(GetWidgetCredentialId(5, 2), kStoreNoSuchRow);
    EXPECT_EQ(SetAmpComponentIconIndex(5, 2, 1), kStoreNoSuchRow);
    EXPECT_EQ(SetAmpComponentStatus(5, 2, "Queued"), kStoreNoSuchRow);
    // The setters reported the missing row and did not create it.
    EXPECT_EQ(number("SELECT count(*) FROM widgets"), 1);

    // A null text is refused before anything is written: two calls add two counted assertion
    // failures, and the row version stays at 5.
    const uint64_t before = assertionFailureCount();
    EXPECT_EQ(SetAmpComponentStatus(5, 1, nullptr), kStoreFailure);
    EXPECT_EQ(SetAmpComponentDisplayName(5, 1, nullptr), kStoreFailure);
    EXPECT_EQ(assertionFailureCount(), before + 2);
    EXPECT_EQ(number("SELECT Version FROM widgets" + where(5, 1)), 5);
}

TEST_F(AppsTest, QueueInsertsOnceThenUpdates) {
    // There is no row yet, so queueing inserts one holding little more than the ids, the status
    // and the request handle. The name stays NULL and the numbers are 0.
    EXPECT_EQ(QueueAmpComponent(5, 1, 17), 0);
    EXPECT_EQ(number("SELECT count(*) FROM widgets"), 1);
    EXPECT_EQ(text("SELECT Status FROM widgets" + where(5, 1)), "Queued");
    EXPECT_EQ(number("SELECT RequestHandle FROM widgets" + where(5, 1)), 17);
    EXPECT_EQ(text("SELECT ModuleName FROM widgets" + where(5, 1)), std::nullopt);
    EXPECT_EQ(number("SELECT IconIndex + AppType + UserInvocable FROM widgets" + where(5, 1)), 0);

    // Moving the status away from "Queued" first makes the next check meaningful, because queueing
    // again has to set it back.
    ASSERT_EQ(SetAmpComponentStatus(5, 1, kWidgetStatusInstalled), 0);
    EXPECT_EQ(QueueAmpComponent(5, 1, 18), 0);
    EXPECT_EQ(number("SELECT count(*) FROM widgets"), 1);
    EXPECT_EQ(text("SELECT Status FROM widgets" + where(5, 1)), "Queued");
    EXPECT_EQ(number("SELECT RequestHandle FROM widgets" + where(5, 1)), 18);
    // The insert gave version 1, the status change 2 and the second queueing 3, so the existing
    // row was updated and not replaced.
    EXPECT_EQ(number("SELECT Version FROM widgets" + where(5, 1)), 3);
}

TEST_F(AppsTest, CredentialsAndSharedStorageAreDeletedOnlyOnceUnlinked) {
    exec("INSERT INTO widgetcredentials (WidgetCredentialId, Version, CredentialsKey, Expired) VALUES (7, 1, 'k', 0)");
    // Module 5 links to credentials 7 and to store-a. Module 6 names a store too, but its shared
    // storage flag is 0. The rows under store-c belong to no widget and show whether a delete
    // reaches too far.
    addWidget(5, 1, "Installed", true, ", WidgetCredentialId, support_shared_storage, shared_storage_key",
              ", 7, 1, 'store-a'");
    addWidget(6, 1, "Installed", true, ", support_shared_storage, shared_storage_key", ", 0, 'store-b'");
    exec(
        "INSERT INTO sharedstorage (Store, Key, Value) VALUES ('store-a', 'k1', 'v'), ('store-a', 'k2', 'v'), "
        "('store-c', 'k1', 'v')");

    EXPECT_EQ(GetWidgetCredentialId(6, 1), 0);
    EXPECT_EQ(owned(GetWidgetSharedStorageKey(6, 1)), "<null>");  // set, but the flag is off
    ASSERT_EQ(GetWidgetCredentialId(5, 1), 7);
    ASSERT_EQ(owned(GetWidgetSharedStorageKey(5, 1)), "store-a");

    // Still linked: refused, both sides intact.
    EXPECT_EQ(DeleteWidgetCredentialsFromDB(7), kStoreFailure);
    EXPECT_EQ(DeleteWidgetSharedStorageFromDB("store-a"), kStoreFailure);
    EXPECT_EQ(number("SELECT count(*) FROM widgetcredentials"), 1);
    EXPECT_EQ(number("SELECT count(*) FROM sharedstorage WHERE Store = 'store-a'"), 2);
    // The search text has to match the logged message letter for letter, including its spelling.
    EXPECT_FALSE(debugLines("Unlink all widget before deleting the crredential").empty());

    // The removal order: unlink, then delete.
    EXPECT_EQ(ClearWidgetCredentialId(5, 1), 0);
    EXPECT_EQ(DeleteWidgetCredentialsFromDB(7), 0);
    EXPECT_EQ(number("SELECT count(*) FROM widgetcredentials"), 0);
    EXPECT_EQ(ClearWidgetSharedStorageKey(5, 1), 0);
    // Clearing removes the key and leaves the flag. The getter therefore changes from "store-a" to
    // an empty text, while null is kept for widgets whose flag is off.
    EXPECT_EQ(number("SELECT support_shared_storage FROM widgets" + where(5, 1)), 1);
    EXPECT_EQ(owned(GetWidgetSharedStorageKey(5, 1)), "");  // flag still on: an empty text, not null
    // Both store-a rows go in one call, since deletion is by store and not by key. The store-c row
    // stays.
    EXPECT_EQ(DeleteWidgetSharedStorageFromDB("store-a"), 0);
    EXPECT_EQ(number("SELECT count(*) FROM sharedstorage WHERE Store = 'store-a'"), 0);
    EXPECT_EQ(number("SELECT count(*) FROM sharedstorage WHERE Store = 'store-c'"), 1);

    // Nothing to delete is not a failure.
    EXPECT_EQ(DeleteWidgetCredentialsFromDB(99), 0);
    EXPECT_EQ(DeleteWidgetSharedStorageFromDB("none"), 0);
}

TEST_F(AppsTest, DeletionIsRefusedWhenTheCheckCannotRun) {
    exec("INSERT INTO widgetcredentials (WidgetCredentialId, Version, CredentialsKey) VALUES (7, 1, 'k')");
    exec("INSERT INTO sharedstorage (Store, Key, Value) VALUES ('store-a', 'k', 'v')");
    // Nothing refers to either, but the check is interrupted: it cannot tell, so nothing is deleted.
    // Interrupts the first statement step that follows (the check), and lets every later one run.
    struct Once {
        int calls = 0;
    };
    // Runs the same interruption against both delete calls, as each makes its own check for
    // remaining links.
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which == 0 ? "credentials" : "shared storage");
        Once once;
        {
            // The handler is installed under the store's lock, because the connection is shared.
            // The lock is released before the delete call runs.
            csLock lock(&DbCriticalSection(), "test");
            // SQLite calls the handler after about every virtual machine instruction, and a
            // nonzero return interrupts the running statement. The counter is 0 on the first call,
            // which returns 1; later calls return 0 and let their statements finish.
            sqlite3_progress_handler(
                MsgDb(), 1, [](void* state) { return static_cast<Once*>(state)->calls++ == 0 ? 1 : 0; }, &once);
        }
        const int rc = which == 0 ? DeleteWidgetCredentialsFromDB(7) : DeleteWidgetSharedStorageFromDB("store-a");
        {
            csLock lock(&DbCriticalSection(), "test");
            // The handler holds the address of a local object, so it must be removed before that
            // object goes out of scope at the end of the pass.
            sqlite3_progress_handler(MsgDb(), 0, nullptr, nullptr);
        }
        // Shows that the handler really ran, so the failure comes from the interruption.
        EXPECT_GT(once.calls, 0);
        EXPECT_EQ(rc, kStoreFailure);
    }
    EXPECT_EQ(number("SELECT count(*) FROM widgetcredentials"), 1);
    EXPECT_EQ(number("SELECT count(*) FROM sharedstorage"), 1);
    // Code 9 is SQLITE_INTERRUPT, so the log names the interrupted check as the reason.
    EXPECT_FALSE(debugLines("DeleteWidgetCredentialsFromDB check step unexpected db error 9").empty());
    // With the handler gone the same two calls succeed, which shows that the refusals came from
    // the interrupted check and not from a link.
    EXPECT_EQ(DeleteWidgetCredentialsFromDB(7), 0);
    EXPECT_EQ(DeleteWidgetSharedStorageFromDB("store-a"), 0);
    EXPECT_EQ(number("SELECT count(*) FROM widgetcredentials") + number("SELECT count(*) FROM sharedstorage"), 0);
}

TEST_F(AppsTest, SetCredentialsExpired) {
    exec("INSERT INTO widgetcredentials (WidgetCredentialId, Version, CredentialsKey, Expired) VALUES (7, 1, 'k', 0)");
    // Three kinds of link: module 5 points to an existing credentials row, module 6 has id 0 for
    // none, and module 8 points to id 55, which has no row.
    addWidget(5, 1, "Installed", true, ", WidgetCredentialId", ", 7");
    addWidget(6, 1, "Installed", true, ", WidgetCredentialId", ", 0");
    addWidget(8, 1, "Installed", true, ", WidgetCredentialId", ", 55");

    EXPECT_EQ(SetCredentialsExpired(5, 1), 0);
    EXPECT_EQ(number("SELECT Expired FROM widgetcredentials"), 1);
    // The credentials row has a version of its own, which rises from 1 to 2. It must still be 2
    // after the call for module 6, which has nothing to expire.
    EXPECT_EQ(number("SELECT Version FROM widgetcredentials"), 2);
    EXPECT_EQ(SetCredentialsExpired(6, 1), 0);  // no credentials: nothing to expire
    EXPECT_EQ(number("SELECT Version FROM widgetcredentials"), 2);
    EXPECT_EQ(SetCredentialsExpired(8, 1), kStoreNoSuchRow);  // the linked row is missing
    EXPECT_EQ(SetCredentialsExpired(9, 1), kStoreNoSuchRow);  // no widgets row
}

TEST_F(AppsTest, ActivationKeyLookup) {
    struct Row {
        const char* status = nullptr;
        int activated = 0;
    };
    struct Case {
        const char* name = nullptr;
        std::vector<Row> rows{};
        bool expected = false;
    };
    // A row marked for delete does not count even when activated, so {marked, 1} with {installed,
    // 0} is false. The last case puts the activated row third, so a lookup that judged by the
    // first row alone would fail.
    const Case cases[] = {
        {"no row", {}, false},
        {"activated", {{"Installed", 1}}, true},
        {"not activated", {{"Installed", 0}}, false},
        {"marked for delete and activated, other not activated", {{"MarkedForDelete", 1}, {"Installed", 0}}, false},
        {"one of several activated", {{"MarkedForDelete", 1}, {"Queued", 0}, {"Installed", 1}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM widgets");
        // Rows of one case share module 5 and the key, so the rising version keeps them apart as
        // 5/1, 5/2 and 5/3.
        int version = 1;
        for (const Row& row : c.rows)
            addWidget(5, version++, row.status, true, ", ActivationKey, Activated",
                      ", 'KEY', " + std::to_string(row.activated));
        EXPECT_EQ(IsActivationKeyActivated("KEY"), c.expected);
    }
    // An empty key never opens the store.
    CloseDb();
    // The store is closed first, because an open one could answer without going to the vault. From
    // here on, opening fails.
    vault_.getError = 99;
    EXPECT_FALSE(IsActivationKeyActivated(""));
    EXPECT_EQ(MsgDb(), nullptr);
    // False can mean "not activated" or "could not look". Only the log line tells the two apart.
    EXPECT_FALSE(IsActivationKeyActivated("KEY"));  // the store cannot be opened
    EXPECT_FALSE(debugLines("IsActivationKeyActivated - OpenWidgetDb error. Execution return code").empty());
}
