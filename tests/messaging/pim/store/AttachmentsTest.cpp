#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "StoreFixture.h"
#include "messaging/common/Paths.h"
#include "messaging/common/StreamCipher.h"
#include "messaging/pim/store/Attachments.h"

namespace fs = std::filesystem;

namespace {

std::vector<UI8> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string attachmentFile(ETINT32 dsType, ETINT32 id) {
    return cachesDir() + "/Attachments/" + std::to_string(dsType) + "/" + std::to_string(id) + ".att";
}

// Content over more than one 4096-byte read.
std::vector<UI8> content(size_t size, UI8 seed) {
    std::vector<UI8> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<UI8>(seed + i * 7 + i / 251);
    return bytes;
}

class AttachmentTest : public StoreTest {
  protected:
    // A received file with the bytes, in the home's temporary folder.
    std::string source(const std::vector<UI8>& bytes, const std::string& name = "received.bin") {
        fs::create_directories(home_ / "in");
        const std::string path = (home_ / "in" / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    ETINT32 announce(ETINT32 item, const char* name, ETINT32 dsType = 4) {
        EXPECT_EQ(InsertFilteredAttachmentIntoDb(item, dsType, name, 1000), kStoreSuccess);
        ETINT32 id = 0;
        EXPECT_EQ(FindAttachmentByName(dsType, item, name, &id), kStoreSuccess);
        return id;
    }
    ETINT32 store(ETINT32 item, const char* name, const std::vector<UI8>& bytes, ETINT32 dsType = 4) {
        ETINT32 id = -1;
        EXPECT_EQ(InsertAttachmentIntoDb(item, dsType, source(bytes).c_str(), name, &id), kStoreSuccess);
        return id;
    }
    std::vector<UI8> storedIv(ETINT32 id) {
        sqlite3_stmt* statement = nullptr;
        std::vector<UI8> iv;
        csLock lock(&DbCriticalSection(), "test");
        EXPECT_EQ(OpenDb(), kStoreSuccess);
        if (sqlite3_prepare_v2(MsgDb(), "SELECT FileIv FROM attachments WHERE Id = ?", -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_bind_int(statement, 1, id) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
            const auto* data = static_cast<const UI8*>(sqlite3_column_blob(statement, 0));
            iv.assign(data, data + sqlite3_column_bytes(statement, 0));
        }
        sqlite3_finalize(statement);
        return iv;
    }
    int64_t status(ETINT32 id) {
        csLock lock(&DbCriticalSection(), "test");
        EXPECT_EQ(OpenDb(), kStoreSuccess);
        return count(MsgDb(),
                     ("SELECT ifnull(AttachmentStatus, -1) FROM attachments WHERE Id = " + std::to_string(id)).c_str());
    }
};

}  // namespace

TEST_F(AttachmentTest, FilesAreEncipheredEachUnderItsOwnIv) {
    const std::vector<UI8> plain = content(10000, 3);
    const ETINT32 a = announce(10, "report.pdf");
    const ETINT32 b = announce(10, "copy of report.pdf");
    ASSERT_GT(a, 0);
    ASSERT_EQ(store(10, "report.pdf", plain), a);
    ASSERT_EQ(store(10, "copy of report.pdf", plain), b);

    const std::vector<UI8> fileA = readBytes(attachmentFile(4, a));
    const std::vector<UI8> fileB = readBytes(attachmentFile(4, b));
    EXPECT_EQ(fileA.size(), plain.size());  // no header, no padding
    EXPECT_EQ(fileB.size(), plain.size());
    EXPECT_NE(fileA, plain);
    EXPECT_NE(fileA, fileB);  // the same content under two IVs: no key stream is used twice
    size_t sameBytes = 0;
    for (size_t i = 0; i < plain.size(); ++i)
        sameBytes += fileA[i] == fileB[i] ? 1 : 0;
    EXPECT_LT(sameBytes, plain.size() / 50);

    const std::vector<UI8> ivA = storedIv(a);
    ASSERT_EQ(ivA.size(), kAttachmentFileIvBytes);
    EXPECT_NE(ivA, storedIv(b));
    EXPECT_EQ(status(a), kAttachmentStored);
    struct stat st {};
    ASSERT_EQ(stat(attachmentFile(4, a).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The format on its own: the stream cipher under the store key, started from the row's IV.
    StreamCipherContext context;
    const std::vector<UI8> key = vaultKey();
    ASSERT_EQ(StreamCipherInit(&context, key.data(), static_cast<UI32>(key.size())), 0);
    std::copy(ivA.begin(), ivA.end(), context.feedback.begin());
    std::vector<UI8> deciphered(fileA.size());
    ASSERT_EQ(StreamCipherDecrypt(&context, fileA.data(), static_cast<UI32>(fileA.size()), deciphered.data()), 0);
    EXPECT_EQ(deciphered, plain);

    std::vector<UI8> read;
    ASSERT_EQ(ReadAttachmentContent(b, read), kStoreSuccess);
    EXPECT_EQ(read, plain);
}

TEST_F(AttachmentTest, StoringContentEdgeCases) {
    // No row for the name: nothing stored.
    ETINT32 id = -1;
    EXPECT_EQ(InsertAttachmentIntoDb(10, 4, source({1, 2, 3}).c_str(), "unknown.txt", &id), kStoreSuccess);
    EXPECT_EQ(id, 0);
    EXPECT_FALSE(fs::exists(cachesDir() + "/Attachments/4/0.att"));

    // Replacing: a new IV, exactly the second length, and it reads back.
    const ETINT32 a = announce(11, "a.txt");
    ASSERT_EQ(store(11, "a.txt", content(5000, 1)), a);
    const std::vector<UI8> firstIv = storedIv(a);
    ASSERT_EQ(store(11, "a.txt", content(300, 9)), a);
    EXPECT_EQ(readBytes(attachmentFile(4, a)).size(), 300u);
    EXPECT_NE(storedIv(a), firstIv);
    EXPECT_FALSE(fs::exists(attachmentFile(4, a) + ".tmp"));
    std::vector<UI8> read;
    ASSERT_EQ(ReadAttachmentContent(a, read), kStoreSuccess);
    EXPECT_EQ(read, content(300, 9));

    // An empty source writes no file (and removes a replaced one) and still sets the status to 3.
    ASSERT_EQ(store(11, "a.txt", {}), a);
    EXPECT_FALSE(fs::exists(attachmentFile(4, a)));
    EXPECT_EQ(status(a), kAttachmentStored);
    ASSERT_EQ(ReadAttachmentContent(a, read), kStoreSuccess);
    EXPECT_TRUE(read.empty());

    // A missing source file fails; the row is unchanged.
    const ETINT32 b = announce(11, "b.txt");
    EXPECT_EQ(InsertAttachmentIntoDb(11, 4, (home_ / "nothing-here").c_str(), "b.txt", &id), kStoreFailure);
    EXPECT_EQ(status(b), -1);
    EXPECT_EQ(ReadAttachmentContent(b, read), kStoreNoSuchRow);
}

TEST_F(AttachmentTest, KeyMissingOnlyForTheFileGivesNoKey) {
    const ETINT32 a = announce(12, "k.txt");
    ASSERT_GT(a, 0);
    // The store is open; the vault then stops answering: the file cannot be keyed.
    vault_.getError = kDataVaultFailed;
    ETINT32 id = 0;
    EXPECT_EQ(InsertAttachmentIntoDb(12, 4, source({1, 2}).c_str(), "k.txt", &id), kStoreNoKey);
    vault_.getError = 0;
    EXPECT_EQ(status(a), -1);
    EXPECT_FALSE(fs::exists(attachmentFile(4, a)));
}

TEST_F(AttachmentTest, OlderFilesAndDamagedIvs) {
    // A file written before the IV column: enciphered from a zero feedback block, FileIv NULL.
    const std::vector<UI8> plain = content(700, 5);
    const ETINT32 a = announce(13, "old.txt");
    StreamCipherContext context;
    const std::vector<UI8> key = vaultKey();
    ASSERT_EQ(StreamCipherInit(&context, key.data(), static_cast<UI32>(key.size())), 0);
    std::vector<UI8> cipher(plain.size());
    ASSERT_EQ(StreamCipherEncrypt(&context, plain.data(), static_cast<UI32>(plain.size()), cipher.data()), 0);
    char* path = nullptr;
    ASSERT_EQ(GetAttachmentFileName(4, a, "att", &path), kStoreSuccess);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(cipher.data()), static_cast<std::streamsize>(cipher.size()));
    std::free(path);
    ASSERT_EQ(SetAttachmentStatus(a, kAttachmentStored), kStoreSuccess);
    std::vector<UI8> read;
    ASSERT_EQ(ReadAttachmentContent(a, read), kStoreSuccess);
    EXPECT_EQ(read, plain);

    // An IV read back that is not a whole block is refused.
    {
        csLock lock(&DbCriticalSection(), "test");
        ASSERT_EQ(
            sqlite3_exec(MsgDb(), "UPDATE attachments SET FileIv = x'0102030405060708'", nullptr, nullptr, nullptr),
            SQLITE_OK);
    }
    EXPECT_EQ(ReadAttachmentContent(a, read), kStoreFailure);
    EXPECT_TRUE(read.empty());
}

TEST_F(AttachmentTest, RowsListsAndDeletion) {
    // Preconditions of an announced row.
    EXPECT_EQ(InsertFilteredAttachmentIntoDb(0, 4, "x", 1), kStoreFailure);
    EXPECT_EQ(InsertFilteredAttachmentIntoDb(1, 0, "x", 1), kStoreFailure);
    EXPECT_EQ(InsertFilteredAttachmentIntoDb(1, 4, "", 1), kStoreFailure);
    EXPECT_EQ(InsertFilteredAttachmentIntoDb(1, 4, nullptr, 1), kStoreFailure);
    EXPECT_EQ(InsertFilteredAttachmentIntoDb(1, 4, "x", 0), kStoreFailure);

    AttachmentInformation* list = reinterpret_cast<AttachmentInformation*>(0x1);
    int n = 7;
    ASSERT_EQ(GetRequestedAttachmentsFromDb(20, 4, &list, &n), kStoreSuccess);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(n, 0);

    const ETINT32 a = announce(20, "a");
    const ETINT32 b = announce(20, "b");
    const ETINT32 c = announce(20, "c");
    const ETINT32 d = announce(20, "d");
    const ETINT32 other = announce(20, "e", 6);
    ASSERT_EQ(SetAttachmentStatus(d, kAttachmentWanted), kStoreSuccess);
    ASSERT_EQ(SetAttachmentStatus(b, kAttachmentRequested), kStoreSuccess);
    ASSERT_EQ(SetAttachmentStatus(other, kAttachmentWanted), kStoreSuccess);
    ASSERT_EQ(store(20, "c", {1, 2, 3}), c);
    ASSERT_EQ(GetRequestedAttachmentsFromDb(20, 4, &list, &n), kStoreSuccess);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(list[0].lAttachmentId, b);
    EXPECT_EQ(list[0].lStatus, kAttachmentRequested);
    EXPECT_STREQ(list[0].pcDisplayName, "b");
    EXPECT_EQ(list[0].lSize, 1000);
    EXPECT_EQ(list[1].lAttachmentId, d);
    FreeAttachmentInformation(list, n);

    // An announced size read back that the record cannot hold is not passed on as a wrapped number.
    {
        csLock lock(&DbCriticalSection(), "test");
        ASSERT_EQ(sqlite3_exec(MsgDb(), "UPDATE attachments SET AttachmentSize = 5000000000 WHERE DisplayName = 'b'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    ASSERT_EQ(GetRequestedAttachmentsFromDb(20, 4, &list, &n), kStoreSuccess);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(list[0].lSize, 0);
    FreeAttachmentInformation(list, n);

    // The path of an attachment file, with its folders made.
    char* path = nullptr;
    ASSERT_EQ(GetAttachmentFileName(4, 17, "att", &path), kStoreSuccess);
    EXPECT_EQ(std::string(path), cachesDir() + "/Attachments/4/17.att");
    std::free(path);
    EXPECT_TRUE(fs::is_directory(cachesDir() + "/Attachments/4"));

    csLock lock(&DbCriticalSection(), "test");
    ASSERT_EQ(OpenDb(), kStoreSuccess);
    // Only stored attachments have files; every row of the item goes.
    std::ofstream(attachmentFile(4, a)) << "stray";  // a file of a row not in status 3 stays
    ASSERT_EQ(DeleteAttachments(20), kStoreSuccess);
    EXPECT_FALSE(fs::exists(attachmentFile(4, c)));
    EXPECT_TRUE(fs::exists(attachmentFile(4, a)));
    EXPECT_EQ(count(MsgDb(), "SELECT count(*) FROM attachments"), 0);

    const uint64_t asserted = assertionFailureCount();
    EXPECT_EQ(CleanAttachements("Drafts"), kStoreFailure);
    EXPECT_EQ(assertionFailureCount(), asserted + 1);

    announce(21, "i");
    announce(21, "s", 6);
    store(21, "s", {4, 5}, 6);
    ASSERT_EQ(CleanAttachements("Inbox"), kStoreSuccess);
    EXPECT_EQ(count(MsgDb(), "SELECT count(*) FROM attachments WHERE DSType = 4"), 0);
    EXPECT_EQ(count(MsgDb(), "SELECT count(*) FROM attachments WHERE DSType = 6"), 1);
    EXPECT_FALSE(fs::exists(cachesDir() + "/Attachments/4"));
    EXPECT_TRUE(fs::exists(cachesDir() + "/Attachments/6"));

    ASSERT_EQ(CleanAllAttachments(), kStoreSuccess);
    EXPECT_EQ(count(MsgDb(), "SELECT count(*) FROM attachments"), 0);
    EXPECT_FALSE(fs::exists(cachesDir() + "/Attachments"));
}

TEST_F(AttachmentTest, WipeAndRecreationLeaveNoAttachmentFiles) {
    const ETINT32 a = announce(30, "in.txt");
    ASSERT_EQ(store(30, "in.txt", {1, 2, 3}), a);
    const ETINT32 s = announce(31, "sent.txt", 6);
    ASSERT_EQ(store(31, "sent.txt", {4, 5}, 6), s);
    ASSERT_TRUE(fs::exists(attachmentFile(4, a)));

    // A wipe that clears the mail datastores takes their attachment files with the store.
    WipeMessagingDatabase(true, false);
    EXPECT_FALSE(fs::exists(cachesDir() + "/Attachments/4"));
    EXPECT_FALSE(fs::exists(cachesDir() + "/Attachments/6"));
    EXPECT_FALSE(fs::exists(MessageStorePath()));

    // A store re-created after a failed open starts its ids again: the old files go.
    const ETINT32 b = announce(32, "again.txt");
    ASSERT_EQ(store(32, "again.txt", {6}), b);
    CloseDb();
    ResetMessageStoreStateForTesting();
    vault_.items["DbKey"] = std::vector<uint8_t>(16, 0x33);  // the old file no longer opens
    {
        csLock lock(&DbCriticalSection(), "test");
        ASSERT_EQ(OpenDb(), kStoreSuccess);
    }
    EXPECT_FALSE(fs::exists(cachesDir() + "/Attachments"));
}

TEST_F(AttachmentTest, KilledWhileReplacingAFileLeavesOldNewOrNothing) {
    // The replacement is killed at each of its trace lines in turn, until it runs to the end; what reopens must be
    // the old content, the new content, or no stored content, never bytes deciphered under the wrong IV.
    const std::vector<UI8> oldContent = content(6000, 1);
    const std::vector<UI8> newContent = content(5000, 2);
    const ETINT32 id = announce(40, "r.bin");
    const std::string newSource = source(newContent, "new.bin");
    bool finished = false;
    int sawOld = 0;
    int sawNothing = 0;
    for (int kill = 0; !finished && kill < 100; ++kill) {
        SCOPED_TRACE("killed at line " + std::to_string(kill));
        ASSERT_EQ(store(40, "r.bin", oldContent), id);
        CloseDb();
        ResetMessageStoreStateForTesting();
        fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int lines = 0;
            TMSetDebugLogSink([&](UI32, const char*) {
                if (lines++ == kill)
                    ::raise(SIGKILL);
            });
            ETINT32 stored = 0;
            _exit(InsertAttachmentIntoDb(40, 4, newSource.c_str(), "r.bin", &stored) == kStoreSuccess ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        std::vector<UI8> read;
        const ETINT32 rc = ReadAttachmentContent(id, read);
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0);
            EXPECT_EQ(rc, kStoreSuccess);
            EXPECT_EQ(read, newContent);
            finished = true;
        } else if (rc == kStoreSuccess) {
            EXPECT_TRUE(read == oldContent || read == newContent);
            sawOld += read == oldContent ? 1 : 0;
        } else {
            EXPECT_EQ(rc, kStoreNoSuchRow);  // not stored: the content is asked for again
            ++sawNothing;
        }
    }
    EXPECT_TRUE(finished);
    EXPECT_GT(sawOld, 0);      // killed before the old file was given up
    EXPECT_GT(sawNothing, 0);  // killed between giving it up and recording the new one
}
