/*
 * Tests the encrypted keychain file through its public calls: adding, finding, updating and
 * removing items, and what happens when the file, its key or the disk fails. Most checks open a
 * new Keychain on the same path, so what they see has come from disk. The keychain file and its
 * master key file lie side by side, and an environment variable can supply the key instead. Two
 * file system wrappers inject trouble through the fault hook of atomic writes: one kills the
 * process before a chosen step, the other makes the write step return an error.
 */
#include "platform/keychain/Keychain.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/ApplicationHome.h"
#include "support/httpserver/TempDir.h"

namespace platform {
namespace {
namespace fs = std::filesystem;

// Takes the characters without a terminating zero, so the sizes match the text.
std::vector<uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

KeychainItem keyItem(std::string_view tag, std::string_view data) {
    KeychainItem item;
    item.itemClass = KeychainClass::Key;
    item.attributes.applicationTag = bytes(tag);
    item.attributes.accessible = std::string(keychain_accessible::kAlwaysThisDeviceOnly);
    item.data = bytes(data);
    return item;
}

// Identified by its generic attribute, where keyItem uses the application tag; accessibility stays
// unset.
KeychainItem passwordItem(std::string_view generic, std::string_view data) {
    KeychainItem item;
    item.itemClass = KeychainClass::GenericPassword;
    item.attributes.generic = bytes(generic);
    item.data = bytes(data);
    return item;
}

// Leaves out the data, so an item built with empty data still finds the stored one.
KeychainQuery queryFor(const KeychainItem& item) {
    return KeychainQuery{item.itemClass, item.attributes};
}

// Attributes left unset do not restrict the match, so this finds key items with the tag whatever
// their account.
KeychainQuery tagQuery(std::string_view tag) {
    KeychainQuery query;
    query.itemClass = KeychainClass::Key;
    query.attributes.applicationTag = bytes(tag);
    return query;
}

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 0777;
}

std::string fileBytes(const fs::path& path) {
    return testsupport::readFile(path.string());
}

class KeychainTest : public ::testing::Test {
  protected:
    // A key from the environment would be used in place of the key file. It is cleared before each
    // test for the runner's own setting, and afterwards because a test here sets it.
    void SetUp() override { ::unsetenv(Keychain::kMasterKeyVariable); }
    void TearDown() override { ::unsetenv(Keychain::kMasterKeyVariable); }

    // The "sub" folder does not exist at first, so the first write has to create it.
    fs::path path() const { return dir_.path() / "sub" / "keychain.kc"; }

    testsupport::TempDir dir_{"keychain"};
};

TEST_F(KeychainTest, AddFindUpdateRemoveAcrossReopen) {
    {
        Keychain keychain(path());
        KeychainItem found;
        EXPECT_EQ(keychain.find(tagQuery("yvt_dev_id"), found), KeychainStatus::ItemNotFound);
        EXPECT_FALSE(fs::exists(path())) << "reading creates nothing";
        ASSERT_EQ(keychain.add(keyItem("yvt_dev_id", "device-1")), KeychainStatus::Success);
        ASSERT_EQ(keychain.add(passwordItem("iota_key", "k1")), KeychainStatus::Success);
        // The data plays no part in what counts as a duplicate: "other" is refused, and "device-1"
        // is still there after reopening.
        EXPECT_EQ(keychain.add(keyItem("yvt_dev_id", "other")), KeychainStatus::DuplicateItem);
    }
    EXPECT_EQ(modeOf(path()), 0600u);
    EXPECT_EQ(modeOf(Keychain(path()).keyFilePath()), 0600u);

    // A second object on the same path, so the item must come from the file and not from memory.
    Keychain reopened(path());
    KeychainItem found;
    ASSERT_EQ(reopened.find(tagQuery("yvt_dev_id"), found), KeychainStatus::Success);
    EXPECT_EQ(found.data, bytes("device-1"));
    EXPECT_EQ(found.attributes.accessible, std::string(keychain_accessible::kAlwaysThisDeviceOnly));

    KeychainUpdate update;
    update.data = bytes("device-2");
    update.accessible = std::string(keychain_accessible::kWhenUnlocked);
    ASSERT_EQ(reopened.update(tagQuery("yvt_dev_id"), update), KeychainStatus::Success);
    EXPECT_EQ(reopened.update(tagQuery("missing"), update), KeychainStatus::ItemNotFound);
    // An update that names neither data nor accessibility has nothing to change and is refused,
    // although the item exists.
    EXPECT_EQ(reopened.update(tagQuery("yvt_dev_id"), KeychainUpdate{}), KeychainStatus::InvalidArgument);

    // Shows that the update was written to disk and not just kept in the object that made it.
    Keychain third(path());
    ASSERT_EQ(third.find(tagQuery("yvt_dev_id"), found), KeychainStatus::Success);
    EXPECT_EQ(found.data, bytes("device-2"));
    EXPECT_EQ(found.attributes.accessible, std::string(keychain_accessible::kWhenUnlocked));

    ASSERT_EQ(third.remove(tagQuery("yvt_dev_id")), KeychainStatus::Success);
    EXPECT_EQ(third.remove(tagQuery("yvt_dev_id")), KeychainStatus::ItemNotFound);
    EXPECT_EQ(Keychain(path()).find(tagQuery("yvt_dev_id"), found), KeychainStatus::ItemNotFound);
    // The password item has been through an update and a removal of its neighbour and must be
    // unchanged.
    ASSERT_EQ(Keychain(path()).find(queryFor(passwordItem("iota_key", "")), found), KeychainStatus::Success);
    EXPECT_EQ(found.data, bytes("k1"));
}

TEST_F(KeychainTest, QueriesMatchOnClassAndTheAttributesTheyName) {
    Keychain keychain(path());
    KeychainItem shared = keyItem("tag", "as key");
    ASSERT_EQ(keychain.add(shared), KeychainStatus::Success);
    KeychainItem sameTagOtherClass = shared;
    sameTagOtherClass.itemClass = KeychainClass::GenericPassword;
    sameTagOtherClass.data = bytes("as password");
    ASSERT_EQ(keychain.add(sameTagOtherClass), KeychainStatus::Success) << "another class is another item";
    // Same class and tag as the first item; the account alone makes it a separate one.
    KeychainItem otherAccount = shared;
    otherAccount.attributes.account = "second";
    otherAccount.data = bytes("second");
    ASSERT_EQ(keychain.add(otherAccount), KeychainStatus::Success);

    // A tag-only query finds the first of the two key items, whatever their accessibility.
    KeychainItem found;
    ASSERT_EQ(keychain.find(tagQuery("tag"), found), KeychainStatus::Success);
    EXPECT_EQ(found.data, bytes("as key"));
    std::vector<KeychainItem> all;
    ASSERT_EQ(keychain.findAll(tagQuery("tag"), all), KeychainStatus::Success);
    EXPECT_EQ(all.size(), 2u);

    // An attribute named in the query must match. Both key items are AlwaysThisDeviceOnly, so
    // asking for WhenUnlocked finds neither.
    KeychainQuery byAccessible = tagQuery("tag");
    byAccessible.attributes.accessible = std::string(keychain_accessible::kWhenUnlocked);
    EXPECT_EQ(keychain.find(byAccessible, found), KeychainStatus::ItemNotFound);

    // Deleting all that match removes both key items, not the password.
    ASSERT_EQ(keychain.remove(tagQuery("tag")), KeychainStatus::Success);
    EXPECT_EQ(keychain.findAll(tagQuery("tag"), all), KeychainStatus::ItemNotFound);
    // Naming the class and no attribute matches any item of that class, here the one password
    // left.
    KeychainQuery passwords;
    passwords.itemClass = KeychainClass::GenericPassword;
    ASSERT_EQ(keychain.find(passwords, found), KeychainStatus::Success);
    EXPECT_EQ(found.data, bytes("as password"));
}

TEST_F(KeychainTest, StoredBytesHoldNothingInClear) {
    Keychain keychain(path());
    // The attributes tell what is stored and for whom, so they must be as unreadable in the file
    // as the data is.
    KeychainItem item = passwordItem("vault-attribute-name", "the-secret-value");
    item.attributes.account = "user-account-name";
    ASSERT_EQ(keychain.add(item), KeychainStatus::Success);
    const std::string stored = fileBytes(path());
    for (const char* clear : {"the-secret-value", "vault-attribute-name", "user-account-name"}) {
        EXPECT_EQ(stored.find(clear), std::string::npos) << clear;
    }
}

TEST_F(KeychainTest, DamagedFileIsReportedAndNeverReplaced) {
    {
        Keychain keychain(path());
        ASSERT_EQ(keychain.add(keyItem("a", "1")), KeychainStatus::Success);
    }
    const std::string good = fileBytes(path());
    std::string flipped = good;
    // One changed bit in the middle keeps the length right, so the damage can be noticed by
    // checking the content alone.
    flipped[flipped.size() / 2] ^= 0x01;
    // The empty file matters most: it must count as damage, whereas a missing file counts as a
    // keychain with no items yet.
    const std::string cases[] = {
        flipped,
        good.substr(0, good.size() - 1),  // cut
        good.substr(0, 6),                // cut inside the header
        std::string(),                    // empty
        "not a keychain at all, just some text",
    };
    for (const std::string& damaged : cases) {
        testsupport::writeFile(path().string(), damaged);
        Keychain keychain(path());
        KeychainItem found;
        EXPECT_EQ(keychain.find(tagQuery("a"), found), KeychainStatus::Corrupted);
        // If damage were treated as an empty keychain, this add would write a new file over items
        // that might still be recovered.
        EXPECT_EQ(keychain.add(keyItem("b", "2")), KeychainStatus::Corrupted);
        EXPECT_EQ(keychain.remove(tagQuery("a")), KeychainStatus::Corrupted);
        EXPECT_EQ(fileBytes(path()), damaged) << "a damaged keychain must stay as it is";
    }
    // With the good bytes back the item opens again, so the refused calls did not touch the master
    // key file either.
    testsupport::writeFile(path().string(), good);
    KeychainItem found;
    EXPECT_EQ(Keychain(path()).find(tagQuery("a"), found), KeychainStatus::Success);
}

TEST_F(KeychainTest, MasterKeyFromKeyFileOrEnvironment) {
    Keychain keychain(path());
    ASSERT_EQ(keychain.add(keyItem("a", "1")), KeychainStatus::Success);
    const fs::path keyFile = keychain.keyFilePath();
    KeychainItem found;

    // A key file others may read is refused, not trusted.
    fs::permissions(keyFile, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
    // The same Keychain object was used before the mode changed, so the key file is examined again
    // on each call and not once at construction.
    EXPECT_EQ(keychain.find(tagQuery("a"), found), KeychainStatus::KeyFileExposed);
    fs::permissions(keyFile, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);

    // Without its key the keychain is not given a new one.
    const std::string key = fileBytes(keyFile);
    fs::remove(keyFile);
    EXPECT_EQ(keychain.find(tagQuery("a"), found), KeychainStatus::NoMasterKey);
    // A new key could not open the items already stored, so the add must fail and not create one.
    EXPECT_EQ(keychain.add(keyItem("b", "2")), KeychainStatus::NoMasterKey);
    EXPECT_FALSE(fs::exists(keyFile));

    // The same key through the environment opens it; another key reads as damage; a malformed one is refused.
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    // Writes each byte as two digits, high half first: 0xA7 gives 10, "a", then 7, "7". The
    // unsigned type matters, as a negative char would index before the table.
    for (unsigned char c : key) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 0x0F];
    }
    ::setenv(Keychain::kMasterKeyVariable, hex.c_str(), 1);
    ASSERT_EQ(keychain.find(tagQuery("a"), found), KeychainStatus::Success);
    EXPECT_EQ(found.data, bytes("1"));
    // Changes one digit for another valid one, so the key stays well formed and is merely the
    // wrong key: Corrupted, not InvalidMasterKey.
    hex[0] = hex[0] == '0' ? '1' : '0';
    ::setenv(Keychain::kMasterKeyVariable, hex.c_str(), 1);
    EXPECT_EQ(keychain.find(tagQuery("a"), found), KeychainStatus::Corrupted);
    ::setenv(Keychain::kMasterKeyVariable, "abc", 1);
    EXPECT_EQ(keychain.find(tagQuery("a"), found), KeychainStatus::InvalidMasterKey);
}

// Runs one write in a child that is killed (SIGKILL, no clean-up) just before `killAt`; the parent then reads.
class KillingFileSystem final : public FileSystemWrapper {
  public:
    // Keeps a reference to the target, which must outlive this object.
    KillingFileSystem(FileSystem& target, AtomicWriteStep killAt) : FileSystemWrapper(target), killAt_(killAt) {}
    std::error_code writeAtomically(const fs::path& path, std::string_view data,
                                    const AtomicWriteOptions& options) override {
        // The key file is named keychain.kc.key, so its extension is ".key" and its writes pass
        // through unharmed.
        if (path.extension() != ".kc")
            return target().writeAtomically(path, data, options);
        // The caller's options are const and their other settings must hold, so a copy takes the
        // hook.
        AtomicWriteOptions killing = options;
        killing.faultHook = [this](AtomicWriteStep step) -> std::error_code {
            if (step == killAt_)
                ::kill(::getpid(), SIGKILL);
            return {};
        };
        return target().writeAtomically(path, data, killing);
    }

  private:
    AtomicWriteStep killAt_;
};

TEST_F(KeychainTest, KillDuringAWriteLeavesTheOldOrTheNewContent) {
    // Written before any child starts, so the key file exists and each child writes just the
    // keychain.
    ASSERT_EQ(Keychain(path()).add(keyItem("old", "old-value")), KeychainStatus::Success);
    struct Case {
        AtomicWriteStep killAt;
        bool newContent;
    };
    // The rename is the moment of change. A kill before Write, Sync or Rename leaves the old file
    // in place; SyncFolder follows the rename, so the new content is already there.
    for (const Case c : {Case{AtomicWriteStep::Write, false}, Case{AtomicWriteStep::Sync, false},
                         Case{AtomicWriteStep::Rename, false}, Case{AtomicWriteStep::SyncFolder, true}}) {
        // The kill has to hit a separate process, as SIGKILL cannot be caught and would end the
        // test program.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            KillingFileSystem killing(FileSystem::real(), c.killAt);
            Keychain keychain(path(), killing);
            (void)keychain.add(keyItem("new", "new-value"));
            ::_exit(0);  // not reached
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A normal exit would mean that the step was not reached and the case proved nothing.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child was to die at step " << static_cast<int>(c.killAt);

        Keychain keychain(path());
        KeychainItem found;
        ASSERT_EQ(keychain.find(tagQuery("old"), found), KeychainStatus::Success);
        EXPECT_EQ(keychain.find(tagQuery("new"), found),
                  c.newContent ? KeychainStatus::Success : KeychainStatus::ItemNotFound)
            << static_cast<int>(c.killAt);
        // Takes the new item out again, so that a following case would start with the old one
        // alone.
        if (c.newContent) {
            ASSERT_EQ(keychain.remove(tagQuery("new")), KeychainStatus::Success);
        }
    }
    // A temporary file left by a killed writer does not disturb the next write, and is gone after it.
    EXPECT_EQ(Keychain(path()).add(keyItem("after", "x")), KeychainStatus::Success);
    for (const auto& entry : fs::directory_iterator(path().parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << entry.path();
}

// Fails the atomic writes of the files whose names end so with the error given, at their write step.
class FailingFileSystem final : public FileSystemWrapper {
  public:
    // The error is an errno value such as ENOSPC, and the suffix is compared with the file name
    // without its folder.
    FailingFileSystem(FileSystem& target, std::string suffix, int error)
        : FileSystemWrapper(target), suffix_(std::move(suffix)), error_(error) {}
    std::error_code writeAtomically(const fs::path& path, std::string_view data,
                                    const AtomicWriteOptions& options) override {
        const std::string name = path.filename().string();
        // The length test comes first, as the subtraction would wrap round for a name shorter than
        // the suffix. For keychain.kc.key the suffix ".kc.key" matches, but ".kc" does not, since
        // the last three characters are "key"; each case thus hits one of the two files.
        if (name.size() < suffix_.size() || name.compare(name.size() - suffix_.size(), suffix_.size(), suffix_) != 0)
            return target().writeAtomically(path, data, options);
        AtomicWriteOptions failing = options;
        failing.faultHook = [this](AtomicWriteStep step) -> std::error_code {
            // In the generic category errno values compare equal to the matching std::errc
            // conditions.
            return step == AtomicWriteStep::Write ? std::error_code(error_, std::generic_category()) : std::error_code();
        };
        return target().writeAtomically(path, data, failing);
    }

  private:
    std::string suffix_;
    int error_;
};

// A write that finds the file system full says so (the user can free space); another failed write stays a plain
// I/O failure. The key file's first write and the keychain's own both count, and what was stored stays.
TEST_F(KeychainTest, AWriteOnAFullDiskSaysTheDiskIsFull) {
    // A full disk and an exhausted quota (EDQUOT) both count as no space, since freeing files
    // helps with either; EIO does not.
    struct Case {
        const char* file;  // the end of the name of the file whose write fails
        bool keychainThere;
        int error;
        KeychainStatus status;
    };
    const Case cases[] = {
        {".kc.key", false, ENOSPC, KeychainStatus::NoSpace},
        {".kc", true, ENOSPC, KeychainStatus::NoSpace},
        {".kc", true, EDQUOT, KeychainStatus::NoSpace},
        {".kc", true, EIO, KeychainStatus::IoError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::strerror(c.error));
        // Removes the key file along with the keychain, so the first case really has to write a
        // key.
        fs::remove_all(path().parent_path());
        if (c.keychainThere)
            ASSERT_EQ(Keychain(path()).add(keyItem("old", "old-value")), KeychainStatus::Success);
        // Installed after the old item was stored through the real file system, so that set-up
        // cannot fail.
        FailingFileSystem failing(FileSystem::real(), c.file, c.error);
        Keychain keychain(path(), failing);
        EXPECT_EQ(keychain.add(passwordItem("ldap", "clave")), c.status);
        if (c.status == KeychainStatus::NoSpace)
            EXPECT_NE(std::string(keychainStatusText(c.status)).find("disk is full"), std::string::npos);
        KeychainItem found;
        // Reads through the real file system. The old item survives the failed write; in the first
        // case nothing was stored, and the keychain reads as empty.
        EXPECT_EQ(Keychain(path()).find(tagQuery("old"), found),
                  c.keychainThere ? KeychainStatus::Success : KeychainStatus::ItemNotFound);
    }
}

TEST_F(KeychainTest, TemporariesOfGoneWritersAreRemovedAtTheNextOpen) {
    ASSERT_EQ(Keychain(path()).add(keyItem("k", "v")), KeychainStatus::Success);
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        ::_exit(0);
    // Until it is waited for, an ended child remains as a zombie and its process id still counts
    // as existing. Afterwards the id stands for a writer that is gone.
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const fs::path folder = path().parent_path();
    // The parent of the test process serves as a live process that is not this one.
    const std::string dead = std::to_string(gone), self = std::to_string(::getpid()),
                      live = std::to_string(::getppid());
    // A temporary is the target's name, ".tmp.", the writer's process id, a dot and a number.
    // Removal needs that full form, one of this keychain's two files, and a writer that is gone or
    // is this process.
    struct Case {
        std::string name;
        bool removed;
    };
    const Case cases[] = {
        {"keychain.kc.tmp." + dead + ".0", true},       // its writer was killed
        {"keychain.kc.key.tmp." + dead + ".3", true},   // the key file's
        {"keychain.kc.tmp." + self + ".12", true},      // this process writes only under the lock held at open
        {"keychain.kc.tmp." + live + ".1", false},      // another live process may be writing it now
        {"keychain.kc.tmp.x.1", false},                 // not a name the writes make
        {"keychain.kc.tmp." + dead, false},
        {"other.kc.tmp." + dead + ".0", false},         // another file's
    };
    for (const Case& c : cases)
        std::ofstream(folder / c.name) << "secret";
    KeychainItem found;
    // Finding an item is enough to set off the clean-up; no write is needed.
    ASSERT_EQ(Keychain(path()).find(tagQuery("k"), found), KeychainStatus::Success);
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(folder / c.name), !c.removed) << c.name;
}

TEST_F(KeychainTest, LibraryFolderIsOwnerOnlyWhateverTheUmask) {
    const char* old = std::getenv("KOLVAET_HOME");
    const std::string saved = old != nullptr ? old : "";
    const fs::path home = dir_.path() / "home";
    fs::create_directories(home / "Library");
    // The folder already exists with mode 0777, so the keychain has to tighten it and cannot rely
    // on the mode given at creation.
    fs::permissions(home / "Library", fs::perms::all);  // made earlier under a loose umask
    ::setenv("KOLVAET_HOME", home.c_str(), 1);
    // With a umask of 0 new files get exactly the mode they ask for, so a careless one would show.
    // The old mask is kept, as it belongs to the whole process.
    const mode_t mask = ::umask(0);
    // Drops the cached root, so that the standard keychain goes into the test home and not the
    // user's own.
    ApplicationHome::reset();
    ASSERT_EQ(Keychain::standard().add(keyItem("k", "v")), KeychainStatus::Success);
    ::umask(mask);
    EXPECT_EQ(modeOf(home / "Library"), 0700u);
    // The mask 077 keeps the group and other bits, so zero means that the owner alone has access.
    EXPECT_EQ(modeOf(Keychain::standardPath()) & 077, 0u);
    if (old != nullptr)
        ::setenv("KOLVAET_HOME", saved.c_str(), 1);
    else
        ::unsetenv("KOLVAET_HOME");
    // Later code in this process must read the restored variable and not keep a root in the
    // temporary folder.
    ApplicationHome::reset();
}

}  // namespace
}  // namespace platform
