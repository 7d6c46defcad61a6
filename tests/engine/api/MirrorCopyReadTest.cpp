// Rows on pages whose main copy fails its check: each such page is read from the mirror copy, and the move that
// read it answers the warning 143 with its row. A warning with a row is a row: every row of the
// table comes back, and the warning is readable right after the move that met it.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "ApiFixture.h"
#include "engine/core/storage/CVDbFormat.h"

namespace {

constexpr int kMirrorTableRows = 400;

class MirrorCopyReadTest : public ApiTest {
  protected:
    std::string connection(const std::string& name) const {
        return dbf(name + ".db") + ";mirror_file=" + (dir_ / (name + ".mirror")).string();
    }

    // The table items with kMirrorTableRows rows, written to the main file and its mirror; then the main copy of every
    // page that holds its rows gets one byte changed, so that it fails its check. Returns the pages damaged.
    size_t makeDamaged() {
        CVError error;
        CVConnection* c = CVDatabaseManager::CreateDatabase(connection("made").c_str(), "checksum_level=2", &error);
        EXPECT_NE(c, nullptr) << text(&error);
        if (c == nullptr)
            return 0;
        EXPECT_TRUE(c->ExecuteStatement(
            "CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(200) NULL, qty INTEGER NULL)"))
            << text(c->GetLastError());
        for (int id = 1; id <= kMirrorTableRows; ++id) {
            const std::string sql = "INSERT INTO items VALUES (" + std::to_string(id) + ", '" +
                                    std::string(150, static_cast<char>('a' + id % 26)) + "', " +
                                    std::to_string(kMirrorTableRows - id) + ")";
            EXPECT_TRUE(c->ExecuteStatement(sql.c_str())) << text(c->GetLastError());
        }
        EXPECT_TRUE(c->Commit()) << text(c->GetLastError());
        c->Close(nullptr);

        const std::string path = (dir_ / "made.db").string();
        CVFileDescription file;
        EXPECT_TRUE(cvApiDescribeFile(path.c_str(), nullptr, &file, &error)) << text(&error);
        // The table's rows fill the most record pages of one key.
        std::map<uint32_t, size_t> recordPages;
        for (const CVPageMapEntryDescription& page : file.pages)
            if (page.tag & kCVTagRecordPage)
                ++recordPages[page.tag >> kCVTagKeyShift];
        uint32_t key = 0;
        for (const auto& [k, n] : recordPages)
            if (n > recordPages[key])
                key = k;
        std::fstream main(path, std::ios::in | std::ios::out | std::ios::binary);
        size_t damaged = 0;
        for (const CVPageMapEntryDescription& page : file.pages) {
            if (!(page.tag & kCVTagRecordPage) || page.tag >> kCVTagKeyShift != key)
                continue;
            const uint64_t at = cvPhysicalOffset(page.physical, file.header.pageSize) + file.header.pageSize - 10;
            char byte = 0;
            main.seekg(static_cast<std::streamoff>(at));
            main.read(&byte, 1);
            byte = static_cast<char>(byte ^ 0x5A);
            main.seekp(static_cast<std::streamoff>(at));
            main.write(&byte, 1);
            ++damaged;
        }
        EXPECT_TRUE(main.good());
        return damaged;
    }

    // A fresh copy of the damaged files under a name of its own (a read repairs the main copy when the
    // connection writes it back), and a connection to it.
    CVConnection* openDamagedCopy() {
        const std::string name = "use" + std::to_string(++copies_);
        for (const char* ext : {".db", ".mirror"})
            std::filesystem::copy_file(dir_ / (std::string("made") + ext), dir_ / (name + ext));
        CVError error;
        CVConnection* c = CVDatabaseManager::OpenConnection(connection(name).c_str(), &error);
        EXPECT_NE(c, nullptr) << text(&error);
        return c;
    }

    int copies_ = 0;
};

// One way of reading the table: the result set it opens (its first column numbers the rows 1..kMirrorTableRows)
// and the direction of its walk.
struct MirrorWalk {
    const char* name;
    std::function<CVResultSet*(CVConnection*)> open;
    bool backward;
};

CVResultSet* queryRows(CVConnection* c, const char* sql) {
    CVPreparedStatement* st = c->PrepareStatement(sql);
    EXPECT_NE(st, nullptr) << sql;
    if (st == nullptr)
        return nullptr;
    CVResultSet* rs = st->ExecuteQuery();
    EXPECT_NE(rs, nullptr) << sql << ": SQLCODE " << c->GetLastError()->sqlcode;
    if (rs == nullptr)
        st->Close();
    return rs;
}

TEST_F(MirrorCopyReadTest, RowsReadFromTheMirrorCopyAreRowsAndTheirWarningStaysReadable) {
    ASSERT_GT(makeDamaged(), 3u);
    const MirrorWalk walks[] = {
        {"a scan in row order", [](CVConnection* c) { return queryRows(c, "SELECT id, name FROM items"); }, false},
        {"the primary key's order",
         [](CVConnection* c) { return queryRows(c, "SELECT id, name FROM items ORDER BY id"); }, false},
        {"backward through the primary key",
         [](CVConnection* c) { return queryRows(c, "SELECT id, name FROM items ORDER BY id"); }, true},
        {"sorted by a column without an index",
         [](CVConnection* c) { return queryRows(c, "SELECT id, name FROM items ORDER BY qty"); }, false},
        {"grouped", [](CVConnection* c) { return queryRows(c, "SELECT qty + 1, max(name) FROM items GROUP BY qty"); },
         false},
        {"a table cursor", [](CVConnection* c) { return c->OpenTable("items", nullptr); }, false},
        {"a table cursor backward", [](CVConnection* c) { return c->OpenTable("items", nullptr); }, true},
    };
    for (const MirrorWalk& w : walks) {
        SCOPED_TRACE(w.name);
        CVConnection* c = openDamagedCopy();
        ASSERT_NE(c, nullptr);
        CVResultSet* rs = w.open(c);
        int warnings = 0;
        ASSERT_NE(rs, nullptr);
        if (w.backward) {
            ASSERT_TRUE(rs->AfterLast());
        }
        std::map<int, int> seen;
        while (w.backward ? rs->Previous() : rs->Next()) {
            const int32_t moved = code(c);
            EXPECT_TRUE(moved == 0 || moved == kCVWarnPageFromMirror) << moved;
            if (moved == kCVWarnPageFromMirror) {
                ++warnings;
                char page[16] = {};
                EXPECT_GT(cvErrorGetParameter(c->GetLastError(), 1, page, sizeof page), 1u);  // the page's number
            }
            ++seen[rs->GetInt(1)];
        }
        EXPECT_EQ(code(c), 100) << "the end of the rows";
        EXPECT_GT(warnings, 0) << "no page was read from the mirror copy";
        EXPECT_EQ(seen.size(), static_cast<size_t>(kMirrorTableRows));
        if (!seen.empty()) {
            EXPECT_EQ(seen.begin()->first, 1);
            EXPECT_EQ(seen.rbegin()->first, kMirrorTableRows);
        }
        rs->Close();
        c->Close(nullptr);
    }
}

// A change whose statement reads pages from the mirror copy succeeds with the warning: executed at once or
// prepared, it answers true, and its rows are changed and commit. As every success, a change that finds no row
// (100) answers true; executing a query as a change is the one warning that answers false (111).
TEST_F(MirrorCopyReadTest, ChangesThatReadTheMirrorCopySucceedWithTheirWarning) {
    ASSERT_GT(makeDamaged(), 3u);
    struct Change {
        const char* name;
        std::function<bool(CVConnection*)> run;
        const char* check;  // a count that the change leaves at kMirrorTableRows
    } changes[] = {
        {"executed at once", [](CVConnection* c) { return c->ExecuteStatement("UPDATE items SET qty = qty + 1000"); },
         "SELECT count(*) FROM items WHERE qty >= 1000"},
        {"prepared",
         [](CVConnection* c) {
             CVPreparedStatement* st = c->PrepareStatement("UPDATE items SET name = 'agua' WHERE qty >= 0");
             return st != nullptr && st->ExecuteStatement();
         },
         "SELECT count(*) FROM items WHERE name = 'agua'"},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        CVConnection* c = openDamagedCopy();
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(change.run(c)) << code(c);
        EXPECT_EQ(code(c), kCVWarnPageFromMirror);
        ASSERT_TRUE(c->Commit()) << text(c->GetLastError());
        int32_t changed = 0;
        EXPECT_TRUE(c->QueryFirstValue(&changed, sizeof changed, kCVValueInt32, change.check, nullptr));
        EXPECT_EQ(changed, kMirrorTableRows);
        c->Close(nullptr);
    }
    CVConnection* c = openDamagedCopy();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->ExecuteStatement("UPDATE items SET qty = 0 WHERE id < 0"));
    EXPECT_EQ(code(c), kCVSqlNoRow);
    CVPreparedStatement* query = c->PrepareStatement("SELECT id FROM items");
    ASSERT_NE(query, nullptr);
    EXPECT_FALSE(query->ExecuteStatement());
    EXPECT_EQ(code(c), kCVWarnWrongKind);
    c->Close(nullptr);
}

}  // namespace
