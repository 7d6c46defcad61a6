/*
 * These tests cover the stored files of applications, the caches kept per version and the resume
 * position of a download. They go through the store's functions and check the result both by
 * reading back and by counting rows with direct SQL. Many keep rows of a neighbouring version
 * beside the one under test, to show that an operation touches nothing else. Output variables
 * start at values such as -1 or -7, which tell a written result from an untouched one.
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AppsFixture.h"
#include "messaging/pim/store/SqlHelpers.h"
#include "messaging/pim/store/apps/ApplicationStore.h"

namespace {

// The item points into the caller's name and data without copying them, so both must outlive the
// insert. Empty data becomes a null pointer with length 0.
int storeFile(I32 moduleId, I32 moduleVersion, const char* name, const std::string& data) {
    WidgetFileItem item;
    item.ModuleId = moduleId;
    item.ModuleVersion = moduleVersion;
    item.FileName = const_cast<char*>(name);
    item.FileData = data.empty() ? nullptr : reinterpret_cast<UI8*>(const_cast<char*>(data.data()));
    item.FileDataLength = static_cast<I32>(data.size());
    return InsertWidgetFileToDB(&item);
}

// The names are copied into strings before the store's array is released. The optional rc lets a
// caller tell an empty list from a failed read.
std::vector<std::string> fileNames(I32 moduleId, I32 moduleVersion, int* rc = nullptr) {
    char** names = nullptr;
    I32 count = -1;
    const int result = ReadWidgetFileNamesFromDb(&names, &count, moduleId, moduleVersion);
    if (rc)
        *rc = result;
    std::vector<std::string> out;
    for (I32 i = 0; i < count; ++i)
        out.emplace_back(names[i]);
    FreeStringArray(names, count);
    return out;
}

}  // namespace

TEST_F(AppsTest, FileNamesThatLeaveTheApplicationFolderAreRefused) {
    struct Case {
        const char* name = nullptr;
        bool safe = false;
    };
    // Two dots are refused as a whole path part, not as part of a name: "a..b/c.." and "..." pass,
    // while "a/.." fails. Both separators split parts, so "img/..\\..\\x.png" is refused as well.
    // A leading separator and an empty name are also refused.
    const Case cases[] = {
        {"index.html", true},   {"js/app.js", true},
        {"./a/b.css", true},    {"a..b/c..", true},
        {"...", true},          {"", false},
        {"/etc/passwd", false}, {"\\\\host\\x", false},
        {"..", false},          {"../x", false},
        {"a/../../x", false},   {"a\\..\\x", false},
        {"a/..", false},        {"img/..\\..\\x.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsSafeWidgetFileName(c.name), c.safe);
        // The insert must apply the same rule as the check, so a caller that skips the check still
        // cannot store such a name.
        EXPECT_EQ(storeFile(5, 1, c.name, "data"), c.safe ? 0 : kStoreFailure);
    }
    EXPECT_FALSE(IsSafeWidgetFileName(nullptr));
    // Five of the cases are accepted, so five rows show that no refused name left anything behind.
    EXPECT_EQ(number("SELECT count(*) FROM widgetfiles"), 5);

    // A rename is held to the same rule for its new name. It fails with a count of 0 and the row
    // keeps its old name.
    I32 changed = -1;
    EXPECT_EQ(UpdateWidgetFileNameInDB(5, 1, "index.html", "../../index.html", &changed), kStoreFailure);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(number("SELECT count(*) FROM widgetfiles WHERE FileName = 'index.html'"), 1);
}

TEST_F(AppsTest, FilesStoreReadRenameAndDelete) {
    // The explicit length is needed because the first byte is zero and would otherwise end the
    // string at once.
    const std::string binary("\x00\x01\xff", 3);
    ASSERT_EQ(storeFile(5, 1, "a.js", "first"), 0);
    ASSERT_EQ(storeFile(5, 1, "a.js", "second"), 0);  // no duplicate check
    ASSERT_EQ(storeFile(5, 1, "bin.dat", binary), 0);
    ASSERT_EQ(storeFile(5, 1, "empty.txt", ""), 0);
    ASSERT_EQ(storeFile(5, 2, "a.js", "other version"), 0);

    WidgetFileItem* file = nullptr;
    ASSERT_EQ(ReadWidgetFileFromDb(&file, 5, 1, "a.js"), 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(file->FileData), file->FileDataLength), "first");
    EXPECT_STREQ(file->FileName, "a.js");
    FreeWidgetFile(file, 1);
    ASSERT_EQ(ReadWidgetFileFromDb(&file, 5, 1, "bin.dat"), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(file->FileData), file->FileDataLength), binary);
    FreeWidgetFile(file, 1);
    ASSERT_EQ(ReadWidgetFileFromDb(&file, 5, 1, "empty.txt"), 0);
    // Empty content comes back as a null pointer with length 0, so a reader must look at the
    // length before using the data.
    EXPECT_EQ(file->FileData, nullptr);
    EXPECT_EQ(file->FileDataLength, 0);
    FreeWidgetFile(file, 1);
    // The pointer starts at a stack object to prove that a miss resets it to null. Left unchanged,
    // it could be taken for a record and freed by the caller.
    WidgetFileItem sentinel{};
    file = &sentinel;
    EXPECT_EQ(ReadWidgetFileFromDb(&file, 5, 1, "missing"), kStoreNoSuchRow);
    EXPECT_EQ(file, nullptr);

    EXPECT_EQ(fileNames(5, 1), (std::vector<std::string>{"a.js", "a.js", "bin.dat", "empty.txt"}));
    int rc = -9;
    // A version without files is a success with an empty list, whereas reading one missing file
    // gives kStoreNoSuchRow.
    EXPECT_TRUE(fileNames(5, 3, &rc).empty());
    EXPECT_EQ(rc, 0);

    I32 changed = -1;
    // Both rows named a.js are renamed, hence 2. A name that matches nothing is a success with 0
    // changes.
    EXPECT_EQ(UpdateWidgetFileNameInDB(5, 1, "a.js", "js/a.js", &changed), 0);
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(UpdateWidgetFileNameInDB(5, 1, "nothing", "x", &changed), 0);
    EXPECT_EQ(changed, 0);
    EXPECT_FALSE(debugLines("File name migration changed 0 records").empty());
    EXPECT_EQ(number("SELECT count(*) FROM widgetfiles WHERE FileName = 'a.js'"), 1);  // version 2's

    // Deleting by name removes both duplicates, and deleting a name that does not exist still
    // succeeds.
    EXPECT_EQ(DeleteFileForWidget(5, 1, "js/a.js"), 0);
    EXPECT_EQ(fileNames(5, 1), (std::vector<std::string>{"bin.dat", "empty.txt"}));
    EXPECT_EQ(DeleteFileForWidget(5, 1, "never"), 0);
    EXPECT_EQ(DeleteAllFilesForWidget(5, 1), 0);
    EXPECT_TRUE(fileNames(5, 1).empty());
    EXPECT_EQ(fileNames(5, 2), (std::vector<std::string>{"a.js"}));
}

TEST_F(AppsTest, DeleteAllWidgetFilesKeepsExactlyTheGivenVersion) {
    struct Case {
        const char* name = nullptr;
        I32 keepId = 0;
        I32 keepVersion = 0;
        std::vector<std::pair<I32, I32>> kept{};
    };
    // A row stays when its id and version both match. Keeping 5/2 removes 5/3, which shares the
    // id, and 7/2, which shares the version. With 0/0 even the row 0/4 goes, as a matching id is
    // not enough.
    const Case cases[] = {
        {"keep 5/2", 5, 2, {{5, 2}}},
        {"keep none", 0, 0, {}},
        {"keep a version without files", 9, 9, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM widgetfiles");
        for (auto [id, version] : std::vector<std::pair<I32, I32>>{{5, 2}, {5, 3}, {7, 2}, {7, 3}, {0, 4}})
            ASSERT_EQ(storeFile(id, version, "f", "x"), 0);
        EXPECT_EQ(DeleteAllWidgetFiles(c.keepId, c.keepVersion), 0);
        std::vector<std::pair<I32, I32>> left;
        for (auto [id, version] : std::vector<std::pair<I32, I32>>{{5, 2}, {5, 3}, {7, 2}, {7, 3}, {0, 4}})
            if (number("SELECT count(*) FROM widgetfiles" + where(id, version)) > 0)
                left.emplace_back(id, version);
        EXPECT_EQ(left, c.kept);
    }
}

// Every table gets one row for each of versions 1 and 2. After the clearing, version 1 must have
// none and version 2 its one row, so a delete that matched on the id alone would fail here.
TEST_F(AppsTest, CachesOfOneVersionAreCleared) {
    for (I32 version : {1, 2}) {
        const std::string ids = "5, " + std::to_string(version);
        exec("INSERT INTO rmicache (ModuleId, ModuleVersion, RMIRequest) VALUES (" + ids + ", 'r')");
        exec("INSERT INTO workflowstorage (ModuleId, ModuleVersion, Store, Key) VALUES (" + ids + ", 's', 'k')");
        exec("INSERT INTO mediacache (ModuleId, ModuleVersion, Url) VALUES (" + ids + ", 'u')");
    }
    EXPECT_EQ(RemoveAllRMICacheForWorkflow(5, 1), 0);
    EXPECT_EQ(ClearLocalPersistenceItems(5, 1), 0);
    EXPECT_EQ(DeleteMediaCacheInfo(5, 1), 0);
    for (const char* table : {"rmicache", "workflowstorage", "mediacache"}) {
        EXPECT_EQ(number(std::string("SELECT count(*) FROM ") + table + where(5, 1)), 0) << table;
        EXPECT_EQ(number(std::string("SELECT count(*) FROM ") + table + where(5, 2)), 1) << table;
    }
}

TEST_F(AppsTest, FileStreamIndexResumesADownload) {
    addWidget(5, 1, "Queued");
    I32 position = -7;
    // A row whose position was never set reads as 0, so a new download starts at the beginning.
    EXPECT_EQ(GetAppFileStreamIndex(5, 1, &position), 0);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(SetAppFileStreamIndex(5, 1, 4096), 0);
    EXPECT_EQ(GetAppFileStreamIndex(5, 1, &position), 0);
    EXPECT_EQ(position, 4096);
    // A whole-row update leaves the position alone.
    EXPECT_EQ(SetAmpComponentIconIndex(5, 1, 2), 0);
    EXPECT_EQ(GetAppFileStreamIndex(5, 1, &position), 0);
    EXPECT_EQ(position, 4096);

    position = -7;
    // For a missing row the read reports kStoreNoSuchRow and leaves the caller's value alone. The
    // write succeeds but creates no row, so its result does not prove that a position was saved.
    EXPECT_EQ(GetAppFileStreamIndex(5, 2, &position), kStoreNoSuchRow);
    EXPECT_EQ(position, -7);
    EXPECT_EQ(SetAppFileStreamIndex(5, 2, 10), 0);
    EXPECT_EQ(number("SELECT count(*) FROM widgets"), 1);
}
