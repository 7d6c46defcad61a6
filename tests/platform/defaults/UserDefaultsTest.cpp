/*
 * Tests a key-value store that keeps user values in a JSON file and falls back to a settings file
 * and then to registered defaults, together with the codec that writes boxed values as tagged
 * JSON. The fixture gives each test its own folder. Persistence tests set values or write a
 * damaged file, let the store go out of scope, and open a second one on the same paths, so that
 * what they compare has been through the disk. That order matters, because pending changes may be
 * written as late as the destructor. The codec tests work on text in memory and need no folder.
 */
#include "platform/defaults/UserDefaults.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/defaults/DefaultsCodec.h"
#include "platform/files/ApplicationHome.h"
#include "platform/files/FileManager.h"
#include "platform/text/Utf.h"

namespace platform {
namespace {
namespace fs = std::filesystem;

// Holds the paths of one test's folder, of the user file and of the settings file in it. Neither
// file exists at first, so a test starts with an empty store unless it writes them.
class UserDefaultsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* base = std::getenv("KOLVAET_TEST_TMP");
        // An empty variable counts as unset; otherwise the folders would be created relative to
        // the current directory.
        fs::path root = base != nullptr && *base != '\0' ? fs::path(base) : fs::temp_directory_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and the process id keep test processes that run at the same time out of
        // each other's folders.
        dir_ = root / ("defaults-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        // A run that ended before TearDown() may have left a folder with the same name, and its
        // old files would be loaded as values.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        file_ = dir_ / "defaults.json";
        settings_ = dir_ / "settings.json";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Each call builds a new store that reads the files afresh. Destroy the previous one first if
    // its changes are to be seen.
    std::unique_ptr<UserDefaults> open() { return std::make_unique<UserDefaults>(file_, settings_); }
    // An error code is true when something failed, so ASSERT_FALSE means that the write succeeded.
    // The checks on synchronize() and reloadSettings() read the same way.
    void write(const fs::path& p, const std::string& text) { ASSERT_FALSE(FileManager::writeAtomically(p, text)); }

    fs::path dir_, file_, settings_;
};

// Every kind a value can have, nested containers included.
std::shared_ptr<DictionaryBox> everyKind() {
    auto nested = std::make_shared<DictionaryBox>();
    // The keys are added in reverse alphabetical order, so a container that sorted them would be
    // noticed.
    nested->set(u"z-first", box(u"insertion order kept"));
    nested->set(u"a-second", NullBox::null());
    auto list = std::make_shared<ArrayBox>();
    list->push_back(box(1));
    list->push_back(box(u"two"));
    list->push_back(nested);
    auto all = std::make_shared<DictionaryBox>();
    all->set(u"text", box(u"Añadir \U0001F600"));
    // A surrogate without its partner has no valid UTF-8 form, so JSON text cannot carry this
    // string as it stands.
    all->set(u"lone surrogate", box(std::u16string(u"a\xD800z")));
    all->set(u"int64", NumberBox::fromInt64(std::numeric_limits<std::int64_t>::min()));
    all->set(u"int32", NumberBox::fromInt32(-7));
    all->set(u"bool", NumberBox::fromBool(true));
    all->set(u"double", NumberBox::fromDouble(0.1));
    // 0.1f and 0.1 are different numbers once widened to double, so the float must come back as a
    // float to stay exact.
    all->set(u"float", NumberBox::fromFloat(0.1f));
    // JSON has no number for infinity, so this value needs a form of its own in the file.
    all->set(u"inf", NumberBox::fromDouble(-std::numeric_limits<double>::infinity()));
    all->set(u"data", box(std::vector<std::uint8_t>{0, 1, 2, 254, 255}));
    // Empty data must come back as empty data and not as a missing value.
    all->set(u"empty data", box(std::vector<std::uint8_t>{}));
    all->set(u"date", box(Date(123456.789)));
    all->set(u"list", list);
    all->set(u"dict", nested);
    all->set(u"null", NullBox::null());
    return all;
}

TEST_F(UserDefaultsTest, EveryKindSurvivesAReopenExactly) {
    auto values = everyKind();
    {
        auto defaults = open();
        for (const auto& [key, value] : values->entries()) {
            // setObject() answers whether the value could be stored; nothing has to be on disk yet
            // at that point.
            ASSERT_TRUE(defaults->setObject(value, key)) << u8(key);
        }
        defaults->setString(u"12", u"numeric text");
        defaults->setInteger(5, u"set integer");
        defaults->setBool(false, u"set bool");
        defaults->setDouble(2.5, u"set double");
        defaults->setData({9, 8}, u"set data");
        ASSERT_FALSE(defaults->synchronize());
    }
    auto reopened = open();
    EXPECT_EQ(reopened->loadError(), "");
    for (const auto& [key, value] : values->entries()) {
        auto got = reopened->objectForKey(key);
        ASSERT_TRUE(got) << u8(key);
        EXPECT_TRUE(got->isEqual(*value)) << u8(key);
    }
    // The kind is restored, not only the value.
    auto kindOf = [&](std::u16string_view key) {
        // The cast is unchecked, so ask only for keys that hold a number.
        return std::static_pointer_cast<NumberBox>(reopened->objectForKey(key))->kind();
    };
    EXPECT_EQ(kindOf(u"int32"), NumberBox::Kind::Int32);
    EXPECT_EQ(kindOf(u"int64"), NumberBox::Kind::Int64);
    EXPECT_EQ(kindOf(u"bool"), NumberBox::Kind::Bool);
    EXPECT_EQ(kindOf(u"float"), NumberBox::Kind::Float);
    // setInteger() stores the 64-bit kind even for a small value such as 5.
    EXPECT_EQ(kindOf(u"set integer"), NumberBox::Kind::Int64);
    EXPECT_EQ(reopened->dictionaryForKey(u"dict")->keys(), (std::vector<std::u16string>{u"z-first", u"a-second"}));
    EXPECT_EQ(reopened->stringForKey(u"numeric text"), u"12");
    EXPECT_EQ(reopened->integerForKey(u"set integer"), 5);
    EXPECT_FALSE(reopened->boolForKey(u"set bool"));
    // boolForKey() also gives false for a missing key, so the test must check separately that the
    // stored false is there.
    EXPECT_NE(reopened->objectForKey(u"set bool"), nullptr);
    EXPECT_EQ(reopened->doubleForKey(u"set double"), 2.5);
    EXPECT_EQ(reopened->dataForKey(u"set data"), (std::vector<std::uint8_t>{9, 8}));
}

TEST_F(UserDefaultsTest, ChangesArePersistedWithoutSynchronize) {
    {
        auto defaults = open();
        // The setters take the value first and the key second; with two strings, the compiler
        // cannot notice a swap.
        defaults->setString(u"user", u"loggedUser");
        defaults->setInteger(3, u"MCL_EXEC_LIMIT");
        // A removal has to be saved like any other change, or the value could come back on the
        // next open.
        defaults->removeObjectForKey(u"MCL_EXEC_LIMIT");
        // No synchronize(): the background save or the destructor writes it.
    }
    auto reopened = open();
    EXPECT_EQ(reopened->stringForKey(u"loggedUser"), u"user");
    EXPECT_EQ(reopened->objectForKey(u"MCL_EXEC_LIMIT"), nullptr);
}

TEST_F(UserDefaultsTest, LenientTypedReads) {
    auto defaults = open();
    struct Case {
        ObjectPtr value;
        std::optional<std::u16string> text;
        std::int64_t integer;
        bool flag;
        double real;
    };
    // Numbers are read from the front of a text after white space, and the rest is ignored: "
    // -3.75xyz" gives -3 as an integer and -3.75 as a double. The flag is true for a non-zero
    // number or for words such as YES and true, so "007" is true and "000" false. Data and arrays
    // have no scalar reading and give nothing, 0 or false.
    const Case cases[] = {
        {box(u"12"), u"12", 12, true, 12.0},
        {box(u" -3.75xyz"), u" -3.75xyz", -3, true, -3.75},
        {box(u"abc"), u"abc", 0, false, 0.0},
        {box(u"YES"), u"YES", 0, true, 0.0},
        {box(u"true"), u"true", 0, true, 0.0},
        {box(u"no"), u"no", 0, false, 0.0},
        {box(u"007"), u"007", 7, true, 7.0},
        {box(u"000"), u"000", 0, false, 0.0},
        {NumberBox::fromBool(true), u"1", 1, true, 1.0},
        {NumberBox::fromInt64(42), u"42", 42, true, 42.0},
        {NumberBox::fromDouble(2.9), u"2.9", 2, true, 2.9},
        {NumberBox::fromDouble(0.0), u"0", 0, false, 0.0},
        {box(std::vector<std::uint8_t>{1}), std::nullopt, 0, false, 0.0},
        {std::make_shared<ArrayBox>(), std::nullopt, 0, false, 0.0},
        {nullptr, std::nullopt, 0, false, 0.0},
    };
    for (const auto& c : cases) {
        // The rows share one key, so each replaces the row before. Setting nullptr leaves the key
        // reading as if it had no value.
        defaults->setObject(c.value, u"k");
        SCOPED_TRACE(u8(describe(c.value)));
        EXPECT_EQ(defaults->stringForKey(u"k"), c.text);
        EXPECT_EQ(defaults->integerForKey(u"k"), c.integer);
        EXPECT_EQ(defaults->boolForKey(u"k"), c.flag);
        EXPECT_DOUBLE_EQ(defaults->doubleForKey(u"k"), c.real);
    }
    defaults->setString(u"x", u"k");
    // Leniency ends at the containers: a string is not converted to data, an array or a
    // dictionary, and the getters report nothing.
    EXPECT_EQ(defaults->dataForKey(u"k"), std::nullopt);
    EXPECT_EQ(defaults->arrayForKey(u"k"), nullptr);
    EXPECT_EQ(defaults->dictionaryForKey(u"k"), nullptr);
}

TEST_F(UserDefaultsTest, ContainersAreCopiedInAndOut) {
    auto defaults = open();
    auto list = std::make_shared<ArrayBox>();
    list->push_back(box(u"a"));
    ASSERT_TRUE(defaults->setObject(list, u"list"));
    // The caller still holds the list it passed in. If the store kept that same object, its size
    // below would be 2.
    list->push_back(box(u"changed after set"));
    auto got = defaults->arrayForKey(u"list");
    ASSERT_EQ(got->size(), 1u);
    got->push_back(box(u"changed after get"));
    // Asks the store again, because `got` is the caller's own copy and has two elements by now.
    EXPECT_EQ(defaults->arrayForKey(u"list")->size(), 1u);
}

TEST_F(UserDefaultsTest, RefusesValuesItCannotStore) {
    auto defaults = open();
    // Derives from the common base but is none of the kinds the codec can write.
    class Custom : public Object {};
    EXPECT_FALSE(defaults->setObject(std::make_shared<Custom>(), u"custom"));
    auto list = std::make_shared<ArrayBox>();
    // The check has to look inside containers: a bare nullptr cannot be stored, while NullBox is
    // the null that can.
    list->push_back(nullptr);
    EXPECT_FALSE(defaults->setObject(list, u"holds nullptr"));
    // A lone surrogate is refused in a key, although everyKind() shows that it is accepted in a
    // value.
    EXPECT_FALSE(defaults->setObject(box(u"v"), std::u16string(u"bad\xDC00key")));
    // The store is still empty, so no refused call left part of its value behind.
    EXPECT_EQ(defaults->dictionaryRepresentation()->size(), 0u);
}

TEST_F(UserDefaultsTest, DomainsAreSearchedUserSettingsRegistration) {
    // The settings file is plain JSON without type tags, unlike the user file. Its text "5" is
    // still read as the integer 5 below.
    write(settings_, R"({"serverHost": "sync.example.test", "serverPort": 8001, "useHttps": true,
                        "ratio": 0.5, "loggingKey": "5", "nothing": null, "list": [1, "a"]})");
    auto defaults = open();
    EXPECT_EQ(defaults->loadError(), "");
    // Two of these keys are also in the settings and must lose to them; onlyRegistered is found
    // nowhere else and must show through.
    DictionaryBox registered{{u"serverHost", box(u"registered.example.test")},
                             {u"serverPort", box(443)},
                             {u"onlyRegistered", box(u"fallback")}};
    defaults->registerDefaults(registered);

    EXPECT_EQ(defaults->stringForKey(u"serverHost"), u"sync.example.test") << "settings beat registration";
    EXPECT_EQ(defaults->integerForKey(u"serverPort"), 8001);
    EXPECT_TRUE(defaults->boolForKey(u"useHttps"));
    EXPECT_EQ(defaults->doubleForKey(u"ratio"), 0.5);
    EXPECT_EQ(defaults->integerForKey(u"loggingKey"), 5);
    // A null in the settings counts as no value at all, so the search finds nothing.
    EXPECT_EQ(defaults->objectForKey(u"nothing"), nullptr);
    EXPECT_EQ(defaults->arrayForKey(u"list")->size(), 2u);
    EXPECT_EQ(defaults->stringForKey(u"onlyRegistered"), u"fallback");

    defaults->setString(u"user.example.test", u"serverHost");
    EXPECT_EQ(defaults->stringForKey(u"serverHost"), u"user.example.test") << "user values beat settings";
    // Removing the user value uncovers the settings value underneath; it does not hide the key.
    defaults->removeObjectForKey(u"serverHost");
    EXPECT_EQ(defaults->stringForKey(u"serverHost"), u"sync.example.test");

    auto merged = defaults->dictionaryRepresentation();
    // The two keys present in both settings and registration count once each.
    EXPECT_EQ(merged->size(), 7u);  // six settings ("nothing" is null) and one registration

    // Settings and registrations are not written into the user domain's file.
    ASSERT_FALSE(defaults->synchronize());
    write(settings_, R"({"serverHost": "changed.example.test"})");
    // The user value for this key was removed above, so the reloaded setting is what the next read
    // finds.
    ASSERT_FALSE(defaults->reloadSettings());
    EXPECT_EQ(defaults->stringForKey(u"serverHost"), u"changed.example.test");
    // Destroys the store before reopening. With the settings file gone as well, a host that had
    // leaked into the user file would be the only one left to find.
    defaults.reset();
    fs::remove(settings_);
    auto reopened = open();
    EXPECT_EQ(reopened->objectForKey(u"serverHost"), nullptr);
    EXPECT_EQ(reopened->objectForKey(u"onlyRegistered"), nullptr);
}

TEST_F(UserDefaultsTest, DamagedFileIsKeptAsideAndReadablePartSurvives) {
    // One readable entry between two broken ones' worth of trouble: text that is not base64, and a
    // word where an integer belongs. The damage is inside the entries, while the JSON around them
    // still parses.
    write(file_, R"({"format":1,"values":{
        "good": {"t":"string","v":"kept"},
        "bad": {"t":"data","v":"not base64!"},
        "worse": {"t":"int64","v":"seven"}}})");
    {
        auto defaults = open();
        // The message names the broken key, so the reader of a log can tell which value was lost.
        EXPECT_NE(defaults->loadError().find("bad"), std::string::npos) << defaults->loadError();
        EXPECT_EQ(defaults->fileProblem(), UserDefaults::FileProblem::damaged);
        EXPECT_EQ(defaults->stringForKey(u"good"), u"kept");
        EXPECT_EQ(defaults->objectForKey(u"bad"), nullptr);
    }
    fs::path aside = file_;
    // The += operator appends to the file name, giving defaults.json.corrupt; the / operator would
    // have made it a file inside a folder.
    aside += ".corrupt";
    EXPECT_TRUE(FileManager::exists(aside)) << "the damaged file is kept";
    // This open finds no error, so the first store has replaced the damaged file with the values
    // it could read.
    auto reopened = open();
    EXPECT_EQ(reopened->loadError(), "");
    EXPECT_EQ(reopened->fileProblem(), UserDefaults::FileProblem::none) << "the kept copy is no problem of the file";
    EXPECT_EQ(reopened->stringForKey(u"good"), u"kept");
}

TEST_F(UserDefaultsTest, UnparsableFilesReportErrors) {
    write(file_, "{ this is not json");
    // This is valid JSON but a list where an object is needed. Both files fail here, and the one
    // loadError() text must mention both, while fileProblem() speaks for the user file.
    write(settings_, "[1, 2]");
    auto defaults = open();
    EXPECT_NE(defaults->loadError().find("not valid JSON"), std::string::npos) << defaults->loadError();
    EXPECT_EQ(defaults->fileProblem(), UserDefaults::FileProblem::damaged);
    EXPECT_NE(defaults->loadError().find("settings"), std::string::npos) << defaults->loadError();
    EXPECT_EQ(defaults->dictionaryRepresentation()->size(), 0u);
}

TEST_F(UserDefaultsTest, UnreadableFileIsNeverOverwritten) {
    fs::create_directories(file_);  // a folder where the file should be: it cannot be read
    auto defaults = open();
    EXPECT_NE(defaults->loadError(), "");
    // Damaged and unreadable lead to different actions. A damaged file is copied aside and
    // rewritten, but what an unreadable one holds is unknown, so it must stay as it is.
    EXPECT_EQ(defaults->fileProblem(), UserDefaults::FileProblem::unreadable);
    defaults->setString(u"v", u"k");
    // An error code that is true means that the save was refused. The value set above is not on
    // disk.
    EXPECT_TRUE(defaults->synchronize());
    EXPECT_TRUE(FileManager::isDirectory(file_));
}

// Fails every atomic write while `failing` is set.
class FailingWrites : public FileSystemWrapper {
  public:
    // Wraps the real file system, so whatever is not overridden here, such as reading, goes
    // through to it.
    FailingWrites() : FileSystemWrapper(FileSystem::real()) {}
    std::error_code writeAtomically(const fs::path& path, std::string_view bytes,
                                    const AtomicWriteOptions& options) override {
        if (failing) {
            // Returns before anything is written, so the file keeps its old content as it would on
            // a full disk.
            return std::make_error_code(std::errc::no_space_on_device);
        }
        return FileSystemWrapper::writeAtomically(path, bytes, options);
    }
    // Atomic because the store may save from a background thread while the test changes the flag.
    std::atomic<bool> failing{false};
};

TEST_F(UserDefaultsTest, FailedWriteIsReportedAndRetriedAndKeepsTheOldFile) {
    // Declared outside the block so that it outlives the store, whose destructor may still write
    // through it.
    FailingWrites files;
    {
        UserDefaults defaults(file_, {}, files);
        defaults.setString(u"old", u"k");
        ASSERT_FALSE(defaults.synchronize());
        files.failing = true;
        defaults.setString(u"new", u"k");
        EXPECT_EQ(defaults.synchronize(), std::errc::no_space_on_device);
        EXPECT_EQ(defaults.stringForKey(u"k"), u"new") << "the value stays in memory";
        // A second store on the same file shows what is on disk, whatever the first one holds in
        // memory.
        EXPECT_EQ(UserDefaults(file_).stringForKey(u"k"), u"old") << "the file still holds the old value";
        files.failing = false;
        // Nothing was set since the failure, so the store must have remembered that it still has
        // unsaved changes.
        EXPECT_FALSE(defaults.synchronize()) << "the unsaved change is written by the next synchronize";
    }
    EXPECT_EQ(UserDefaults(file_).stringForKey(u"k"), u"new");
}

TEST_F(UserDefaultsTest, ConcurrentWritersAndReaders) {
    auto defaults = open();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop goes on changing t. The
        // references to the rest stay valid, as all threads are joined before the test ends.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Each thread writes a key of its own, k0 to k3, so the last value of each is
                // known to be 199 whatever the interleaving.
                std::u16string key = u"k" + std::u16string(1, static_cast<char16_t>(u'0' + t));
                defaults->setInteger(i, key);
                EXPECT_GE(defaults->integerForKey(key), 0);
                // Walks the whole store while other threads change it; the result is not needed.
                defaults->dictionaryRepresentation();
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    ASSERT_FALSE(defaults->synchronize());
    defaults.reset();
    auto reopened = open();
    for (char16_t t = u'0'; t < u'4'; ++t) {
        EXPECT_EQ(reopened->integerForKey(std::u16string(u"k") + t), 199);
    }
}

TEST_F(UserDefaultsTest, StandardLivesUnderTheApplicationHome) {
    const char* old = std::getenv("KOLVAET_HOME");
    // Copied because the text returned by getenv may change once setenv is called.
    std::string saved = old != nullptr ? old : "";
    ::setenv("KOLVAET_HOME", (dir_ / "home").c_str(), 1);
    // The variable has to be set before both resets, so that the home folder and then the standard
    // store are built anew from it.
    ApplicationHome::reset();
    UserDefaults::resetStandard();
    UserDefaults::standard().setString(u"5", u"loggingKey");
    EXPECT_EQ(UserDefaults::standard().file(), dir_ / "home" / "Library" / "Preferences" / "defaults.json");
    // Dropping the standard store also saves its change, which is why the file is there on the
    // next line without a synchronize().
    UserDefaults::resetStandard();
    EXPECT_TRUE(FileManager::exists(dir_ / "home" / "Library" / "Preferences" / "defaults.json"));
    EXPECT_EQ(UserDefaults::standard().integerForKey(u"loggingKey"), 5);
    // Must come before the variable is restored and the folder deleted, or a later test could be
    // handed a store that still points there.
    UserDefaults::resetStandard();
    // A variable that was unset is unset again rather than set to empty text, which a program can
    // tell apart.
    if (old != nullptr) {
        ::setenv("KOLVAET_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("KOLVAET_HOME");
    }
    ApplicationHome::reset();
}

TEST(DefaultsCodec, Base64) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::string text;
    };
    // The rows cover the three endings: one, two or three bytes in the last group need two, one or
    // no padding signs. 0xFB 0xFF 0xBF splits into the six-bit numbers 62, 63, 62 and 63, the last
    // two symbols of the alphabet.
    const Case cases[] = {{{}, ""},
                          {{'f'}, "Zg=="},
                          {{'f', 'o'}, "Zm8="},
                          {{'f', 'o', 'o'}, "Zm9v"},
                          {{0xFB, 0xFF, 0xBF}, "+/+/"},
                          {{0, 0, 0, 0}, "AAAAAA=="}};
    for (const auto& c : cases) {
        EXPECT_EQ(defaults_codec::base64Encode(c.bytes), c.text);
        EXPECT_EQ(defaults_codec::base64Decode(c.text), c.bytes) << c.text;
    }
    // The decoder accepts one spelling per byte sequence. In "Zh==" the h is 33, binary 100001,
    // and its low four bits belong to no byte; they must be zero, as in "Zg==". A single symbol
    // before the padding holds six bits, too few for a byte.
    for (const char* bad : {"Zg=", "Zg=a", "Z===", "Zh==", "Zm9v\n", "Zm=v", "****"}) {
        EXPECT_EQ(defaults_codec::base64Decode(bad), std::nullopt) << bad;
    }
}

TEST(DefaultsCodec, MalformedTaggedValuesAreErrorsNotCrashes) {
    // Each input is valid JSON, so the error has to come from decode(). 4294967296 is 2^32 and
    // does not fit an int32, and 18446744073709551615 is 2^64 - 1 and does not fit an int64. 70000
    // is more than a 16-bit unit holds. A dictionary is a list of key and value pairs, so a lone
    // key or a number as key is refused.
    const char* inputs[] = {
        R"(null)",
        R"({"t":"string"})",
        R"({"t":"string","v":5})",
        R"({"t":"string","v":[65, 70000]})",
        R"({"t":"int32","v":4294967296})",
        R"({"t":"int64","v":18446744073709551615})",
        R"({"t":"bool","v":"true"})",
        R"({"t":"double","v":"NaN!"})",
        R"({"t":"array","v":[{"t":"bool","v":1}]})",
        R"({"t":"dict","v":[["k"]]})",
        R"({"t":"dict","v":[[1, {"t":"null","v":null}]]})",
        R"({"t":"mystery","v":1})",
    };
    for (const char* input : inputs) {
        std::string error;
        // nullptr can stand for failure because a stored null comes back as a NullBox object.
        EXPECT_EQ(defaults_codec::decode(defaults_codec::Json::parse(input), error), nullptr) << input;
        EXPECT_NE(error, "") << input;
    }
    // Deep nesting is refused rather than recursed into without end.
    std::string deep;
    // Puts a thousand arrays round one null. The text is well formed, so the depth is the one
    // reason to refuse it.
    for (int i = 0; i < 1000; ++i) {
        deep += R"({"t":"array","v":[)";
    }
    deep += R"({"t":"null","v":null})";
    for (int i = 0; i < 1000; ++i) {
        deep += "]}";
    }
    std::string error;
    EXPECT_EQ(defaults_codec::decode(defaults_codec::Json::parse(deep), error), nullptr);
    EXPECT_NE(error, "");
}

TEST(DefaultsCodec, DocumentRoundTripAndDamagedCopies) {
    const auto values = everyKind();
    const std::string text = defaults_codec::encodeDocument(*values);
    DictionaryBox back;
    EXPECT_EQ(defaults_codec::decodeDocument(text, back), "");
    EXPECT_TRUE(back.isEqual(*values));

    // Damaged copies (bytes replaced, the end cut off) must give an error or a partial result, never a crash.
    std::uint32_t seed = 12345;
    // A small generator with a fixed start, so each run damages the same bytes. The arithmetic
    // wraps at 2^32, which is well defined for unsigned numbers.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 300; ++round) {
        std::string damaged = text;
        for (int flips = 1 + next() % 3; flips > 0; --flips) {
            // The shift skips the lowest bits, which repeat after a short cycle in this kind of
            // generator.
            damaged[next() % damaged.size()] = static_cast<char>(next() >> 8);
        }
        if (round % 5 == 0) {
            // The new length is from 0 to one less than the old, so an empty document can occur
            // too.
            damaged.resize(next() % damaged.size());
        }
        DictionaryBox partial;
        std::string error = defaults_codec::decodeDocument(damaged, partial);
        EXPECT_LE(partial.size(), values->size());
        // Without an error, the number of values must be complete. Their contents are not
        // compared, because a changed letter inside a text can still be a valid document.
        if (error.empty()) {
            EXPECT_EQ(partial.size(), values->size()) << "no error but values lost";
        }
    }
}

}  // namespace
}  // namespace platform
