/*
 * Exercises file operations against real files: reads and writes, folder trees, permissions,
 * atomic replacement, extended attributes, child path checks and the application home. Operations
 * return a std::error_code, so EXPECT_FALSE or ASSERT_FALSE on one means success and EXPECT_TRUE
 * means failure, while exists and isDirectory give plain yes or no answers. The fixture gives each
 * of its tests a separate folder, which lets a test compare a whole listing with the names it
 * made. The home test changes environment variables of the whole process and puts them back at its
 * end.
 */
#include "platform/files/FileManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/files/ApplicationHome.h"

namespace platform {
namespace {
namespace fs = std::filesystem;

// A fresh folder per test under $KOLVAET_TEST_TMP (or the system temp folder), removed afterwards.
class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* base = std::getenv("KOLVAET_TEST_TMP");
        fs::path root = base != nullptr && *base != '\0' ? fs::path(base) : fs::temp_directory_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps two runs at the same time apart; suite and test name keep the tests
        // of one run apart.
        dir_ = root / ("files-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                       std::to_string(::getpid()));
        // Process ids are reused, so a folder left by an earlier run that died could have this
        // very name.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        // A test that stops early may leave the folder read-only, and its entries could then not
        // be removed. The error_code overloads keep clean-up from throwing.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }

    static std::string content(const fs::path& p) {
        std::string s;
        EXPECT_FALSE(FileManager::read(p, s));
        return s;
    }
    static unsigned mode(const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(0, ::stat(p.c_str(), &st));
        // Drops the file type bits, so that a regular file with mode 0100600 compares as 0600.
        return st.st_mode & 0777;
    }

    fs::path dir_;
};

TEST_F(FilesTest, BasicOperationsReportSuccessAndFailure) {
    fs::path f = dir_ / "a.txt";
    EXPECT_FALSE(FileManager::exists(f));
    // Any value that a missing file could not produce will do; it shows below that the failed call
    // did not write its output.
    std::uintmax_t n = 99;
    EXPECT_EQ(FileManager::size(f, n), std::errc::no_such_file_or_directory);
    EXPECT_EQ(n, 99u) << "output untouched on failure";

    ASSERT_FALSE(FileManager::append(f, "hello "));
    ASSERT_FALSE(FileManager::append(f, "world"));
    // The first append had to create the file and the second to add at its end, giving 6 + 5 = 11
    // bytes.
    EXPECT_EQ(content(f), "hello world");
    ASSERT_FALSE(FileManager::size(f, n));
    EXPECT_EQ(n, 11u);

    std::vector<std::uint8_t> bytes;
    ASSERT_FALSE(FileManager::read(f, bytes));
    EXPECT_EQ(bytes.size(), 11u);
    EXPECT_EQ(FileManager::read(dir_, bytes), std::errc::is_a_directory);

    fs::path g = dir_ / "b.txt";
    ASSERT_FALSE(FileManager::rename(f, g));
    EXPECT_FALSE(FileManager::exists(f));
    EXPECT_EQ(content(g), "hello world");
    // The first rename took f away. This failure must also leave g alone, as the remove below
    // still needs it.
    EXPECT_TRUE(FileManager::rename(f, g)) << "renaming a missing file fails";

    ASSERT_FALSE(FileManager::remove(g));
    // Removing something absent is an error here, unlike std::filesystem::remove, which reports no
    // error for it.
    EXPECT_EQ(FileManager::remove(g), std::errc::no_such_file_or_directory);
}

TEST_F(FilesTest, FoldersCreateListAndRemoveAsTrees) {
    fs::path deep = dir_ / "x" / "y" / "z";
    // None of x, y and z exists yet, so the call has to make the parents too.
    ASSERT_FALSE(FileManager::createDirectory(deep));
    ASSERT_FALSE(FileManager::createDirectory(deep)) << "existing folder is success";
    EXPECT_TRUE(FileManager::isDirectory(deep));
    ASSERT_FALSE(FileManager::append(deep / "f", "1"));
    ASSERT_FALSE(FileManager::append(dir_ / "x" / "b", "2"));
    ASSERT_FALSE(FileManager::append(dir_ / "x" / "a", "3"));

    std::vector<std::string> names;
    ASSERT_FALSE(FileManager::list(dir_ / "x", names));
    // The names come back sorted, though b was made before a, and cover one level: y is listed,
    // but not the z and f below it.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "y"}));
    EXPECT_TRUE(FileManager::list(dir_ / "missing", names));
    // The failed call above left the three names of the earlier listing in place.
    EXPECT_EQ(names.size(), 3u);

    // Here "a" is a regular file, so nothing can be made below it.
    EXPECT_EQ(FileManager::createDirectory(dir_ / "x" / "a" / "sub"), std::errc::not_a_directory);

    // The folder still holds files and subfolders; one call takes the whole tree.
    ASSERT_FALSE(FileManager::remove(dir_ / "x"));
    EXPECT_FALSE(FileManager::exists(dir_ / "x"));
}

TEST_F(FilesTest, OwnerOnlyPermissions) {
    fs::path secretDir = dir_ / "vault";
    // The second argument asks for owner-only access, which for a folder includes the execute bit
    // needed to enter it: 0700, against 0600 for files.
    ASSERT_FALSE(FileManager::createDirectory(secretDir, true));
    EXPECT_EQ(mode(secretDir), 0700u);

    fs::path secret = secretDir / "key";
    AtomicWriteOptions options;
    options.ownerOnly = true;
    ASSERT_FALSE(FileManager::writeAtomically(secret, "k", options));
    EXPECT_EQ(mode(secret), 0600u);

    fs::path plain = dir_ / "plain";
    ASSERT_FALSE(FileManager::append(plain, "p"));
    ASSERT_FALSE(FileManager::setOwnerOnly(plain));
    EXPECT_EQ(mode(plain), 0600u);
    EXPECT_TRUE(FileManager::setOwnerOnly(dir_ / "missing"));
}

TEST_F(FilesTest, AtomicWriteReplacesContentAndLeavesNoTemporary) {
    fs::path f = dir_ / "state.json";
    ASSERT_FALSE(FileManager::writeAtomically(f, "old"));
    ASSERT_FALSE(FileManager::writeAtomically(f, "new content"));
    EXPECT_EQ(content(f), "new content");
    std::vector<std::string> names;
    ASSERT_FALSE(FileManager::list(dir_, names));
    // Comparing the whole listing catches a leftover temporary under whatever name it was given.
    EXPECT_EQ(names, std::vector<std::string>{"state.json"});
}

TEST_F(FilesTest, AtomicWriteFailureAtEachStepKeepsOldFile) {
    fs::path f = dir_ / "state.json";
    ASSERT_FALSE(FileManager::writeAtomically(f, "old"));
    // SyncFolder is not in the list, because it comes after the rename, when the new content is
    // already in place.
    for (auto step :
         {AtomicWriteStep::CreateTemporary, AtomicWriteStep::Write, AtomicWriteStep::Sync, AtomicWriteStep::Rename}) {
        AtomicWriteOptions options;
        // An error returned from the hook makes that step fail; an empty error_code lets the step
        // go ahead. The step is captured by value, so the hook does not depend on the loop
        // variable.
        options.faultHook = [step](AtomicWriteStep s) {
            return s == step ? std::make_error_code(std::errc::io_error) : std::error_code{};
        };
        EXPECT_EQ(FileManager::writeAtomically(f, "new", options), std::errc::io_error);
        EXPECT_EQ(content(f), "old") << "step " << static_cast<int>(step);
        std::vector<std::string> names;
        ASSERT_FALSE(FileManager::list(dir_, names));
        EXPECT_EQ(names, std::vector<std::string>{"state.json"}) << "temporary file removed";
    }
}

TEST_F(FilesTest, AtomicWriteIntoReadOnlyFolderFailsAndKeepsOldFile) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root ignores folder permissions";
    }
    fs::path f = dir_ / "state.json";
    ASSERT_FALSE(FileManager::writeAtomically(f, "old"));
    // With mode 0500 the file can still be reached and read, but no entry can be created or
    // renamed in the folder. The file's own mode is unchanged, so the refusal comes from the
    // folder, where the temporary has to be made.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(FileManager::writeAtomically(f, "new"), std::errc::permission_denied);
    fs::permissions(dir_, fs::perms::owner_all);
    EXPECT_EQ(content(f), "old");
}

TEST_F(FilesTest, ExtendedAttributes) {
    fs::path f = dir_ / "f";
    ASSERT_FALSE(FileManager::append(f, "x"));
    // The zero bytes show that the value is handled by length and not as a C string; 250 covers a
    // byte above 127.
    std::vector<std::uint8_t> value{0, 1, 2, 250};
    auto ec = FileManager::setExtendedAttribute(f, "kolvaet.backup", value);
    if (ec == std::errc::operation_not_supported) {
        GTEST_SKIP() << "file system without extended attributes";
    }
    ASSERT_FALSE(ec) << ec.message();
    std::vector<std::uint8_t> got;
    ASSERT_FALSE(FileManager::getExtendedAttribute(f, "kolvaet.backup", got));
    EXPECT_EQ(got, value);
    // An empty value is still a present attribute: reading it succeeds and clears the four bytes
    // that got held. After the removal below, reading fails instead.
    ASSERT_FALSE(FileManager::setExtendedAttribute(f, "kolvaet.backup", {}));
    ASSERT_FALSE(FileManager::getExtendedAttribute(f, "kolvaet.backup", got));
    EXPECT_TRUE(got.empty());
    ASSERT_FALSE(FileManager::removeExtendedAttribute(f, "kolvaet.backup"));
    EXPECT_TRUE(FileManager::getExtendedAttribute(f, "kolvaet.backup", got));
    EXPECT_TRUE(FileManager::removeExtendedAttribute(f, "kolvaet.backup"));
    EXPECT_TRUE(FileManager::setExtendedAttribute(dir_ / "missing", "a", value));
}

TEST_F(FilesTest, WrapperForwardsAndLetsATestOverrideOneCall) {
    // Overrides one call and inherits the forwarding of the others to the real file system.
    struct NoRenames : FileSystemWrapper {
        NoRenames() : FileSystemWrapper(FileSystem::real()) {}
        std::error_code rename(const fs::path&, const fs::path&) override {
            return std::make_error_code(std::errc::read_only_file_system);
        }
    } files;
    fs::path f = dir_ / "f";
    // This succeeds although rename is overridden: the wrapper hands the whole atomic write to its
    // target, whose own rename step does not come back through this object.
    ASSERT_FALSE(files.writeAtomically(f, "via wrapper", {}));
    std::string text;
    ASSERT_FALSE(files.read(f, text));
    EXPECT_EQ(text, "via wrapper");
    EXPECT_EQ(files.rename(f, dir_ / "g"), std::errc::read_only_file_system);
    EXPECT_TRUE(files.exists(f));
    ASSERT_FALSE(files.remove(f));
    // Asks the real file system directly, to prove that the forwarded remove reached the disk.
    EXPECT_FALSE(FileManager::exists(f));
}

TEST(JoinChildPath, AcceptsOnlyNamesThatStayBelowParent) {
    struct Case {
        std::string name;
        bool ok;
    };
    // A name passes if it is relative and each part between slashes is non-empty and neither "."
    // nor "..". So "..hidden" and "a..b" pass, while "a/.." is refused even though it stays within
    // the parent. The last case gives its length, as the literal would otherwise end at the zero
    // byte and become the valid name "a".
    const Case cases[] = {
        {"file.txt", true},
        {"sub/file.txt", true},
        {"..hidden", true},
        {"a..b", true},
        {"", false},
        {"..", false},
        {"../etc/passwd", false},
        {"a/../../b", false},
        {"a/..", false},
        {".", false},
        {"./a", false},
        {"/etc/passwd", false},
        {"a//b", false},
        {"a/", false},
        {std::string("a\0b", 3), false},
    };
    const fs::path parent = "/base/dir";
    for (const auto& c : cases) {
        // A refused name must leave the output as it was, so it starts with a path that no case
        // yields.
        fs::path out = "/unchanged";
        auto ec = joinChildPath(parent, c.name, out);
        EXPECT_EQ(!ec, c.ok) << "name: " << c.name;
        if (c.ok) {
            EXPECT_EQ(out, parent / c.name);
        } else {
            EXPECT_EQ(ec, std::errc::invalid_argument);
            EXPECT_EQ(out, "/unchanged");
        }
    }
}

TEST_F(FilesTest, ApplicationHomeFollowsEnvironmentAndCreatesFolders) {
    const char* old = std::getenv("KOLVAET_HOME");
    // Copied at once, because a later setenv may invalidate the pointer that getenv returned.
    std::string saved = old != nullptr ? old : "";
    ::setenv("KOLVAET_HOME", (dir_ / "home").c_str(), 1);
    // The root is cached, so a changed variable has no effect until the cache is dropped.
    ApplicationHome::reset();

    EXPECT_EQ(ApplicationHome::root(), dir_ / "home");
    EXPECT_EQ(ApplicationHome::caches(), dir_ / "home" / "Library" / "Caches");
    // Asking for the caches path was enough to create the folder along with its parents;
    // ensureCreated has not run yet.
    EXPECT_TRUE(FileManager::isDirectory(dir_ / "home" / "Library" / "Caches"));
    EXPECT_EQ(ApplicationHome::documents(), dir_ / "home" / "Documents");
    EXPECT_TRUE(FileManager::isDirectory(dir_ / "home" / "Documents"));
    EXPECT_FALSE(ApplicationHome::ensureCreated());
    EXPECT_TRUE(FileManager::isDirectory(dir_ / "home" / "Library" / "Preferences"));

    ::setenv("KOLVAET_HOME", (dir_ / "other").c_str(), 1);
    EXPECT_EQ(ApplicationHome::root(), dir_ / "home") << "cached until reset";
    ApplicationHome::reset();
    EXPECT_EQ(ApplicationHome::root(), dir_ / "other");

    // Without KOLVAET_HOME the home is ~/.kolvaet; point HOME into the test folder to keep the real one clean.
    const char* oldHome = std::getenv("HOME");
    std::string savedHome = oldHome != nullptr ? oldHome : "";
    ::unsetenv("KOLVAET_HOME");
    ::setenv("HOME", (dir_ / "user").c_str(), 1);
    ApplicationHome::reset();
    EXPECT_EQ(ApplicationHome::root(), dir_ / "user" / ".kolvaet");
    if (oldHome != nullptr) {
        ::setenv("HOME", savedHome.c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
    // If the variable was not set at the start, nothing is left to do, as it was unset above.
    if (old != nullptr) {
        ::setenv("KOLVAET_HOME", saved.c_str(), 1);
    }
    // Without this the cached root would still point into the test folder, which TearDown deletes.
    ApplicationHome::reset();
}

}  // namespace
}  // namespace platform
