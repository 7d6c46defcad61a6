#include "objectlayer/db/ZYRConnectionProfile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <latch>
#include <sstream>
#include <thread>

#include "objectlayer/trace/TraceTestSupport.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/trace/ZYRSqlTrace.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/core/Exception.h"
#include "platform/text/Utf.h"

namespace objectlayer {
namespace {

using testing::InstalledClient;
using testing::TempHome;

TEST(ZYRConnectionProfileSettings, MissingStringRaisesTheProfileError) {
    auto profile = ZYRConnectionProfile::getInstance();
    try {
        profile->getString(u"qzHost");
        FAIL() << "no exception";
    } catch (const ZYRPersistenceException& error) {
        EXPECT_EQ(error.errorCode(), 0);
        EXPECT_EQ(error.message(), u"Missing required connection profile property: qzHost");
    }
    profile->setString(u"qzHost", u"sync.example");
    EXPECT_EQ(profile->getString(u"qzHost"), u"sync.example");
    EXPECT_EQ(profile->getStringWithDefault(u"other", u"d"), u"d");
}

TEST(ZYRConnectionProfileSettings, TypedGettersReadTheTexts) {
    auto profile = ZYRConnectionProfile::getInstance();
    struct Case {
        std::u16string text;
        bool boolean;
        int32_t integer;
    };
    const std::vector<Case> table = {{u"true", true, 0},    {u"TRUE", true, 0},       {u"yes", false, 0},
                                     {u"1", false, 1},      {u"51200", false, 51200}, {u"-7", false, -7},
                                     {u"12abc", false, 12}, {u"", false, 0}};
    for (const auto& c : table) {
        profile->setString(u"k", c.text);
        EXPECT_EQ(profile->getBooleanWithDefault(u"k", true), c.boolean) << platform::u8(c.text);
        EXPECT_EQ(profile->getIntWithDefault(u"k", 99), c.integer) << platform::u8(c.text);
    }
    profile->remove(u"k");
    EXPECT_TRUE(profile->getBooleanWithDefault(u"k", true));
    EXPECT_EQ(profile->getIntWithDefault(u"k", 99), 99);
    EXPECT_FALSE(profile->getBoolean(u"k"));
    EXPECT_EQ(profile->getInt(u"k"), 0);

    profile->setBoolean(u"b", true);
    profile->setInt(u"i", -42);
    EXPECT_EQ(profile->item(u"b"), u"true");
    EXPECT_EQ(profile->item(u"i"), u"-42");
    EXPECT_TRUE(profile->containsKey(u"i"));
    EXPECT_EQ(profile->internalMap().size(), 2u);
    profile->clear();
    EXPECT_FALSE(profile->containsKey(u"i"));
    EXPECT_EQ(profile->maxDbConnections(), 2);
}

TEST(ZYRConnectionProfileSettings, StoringNoValueIsAnInvalidArgument) {
    auto profile = ZYRConnectionProfile::getInstance();
    try {
        profile->add(u"k", std::nullopt);
        FAIL() << "no exception";
    } catch (const platform::Exception& error) {
        EXPECT_EQ(error.name(), u"InvalidArgumentException");
    }
    EXPECT_FALSE(profile->containsKey(u"k"));
}

class InitTraceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        profile = ZYRConnectionProfile::getInstance();
        profile->setString(u"packageName", u"KOLVA");
        savedLevel = ZYRCFSCTrace::getTraceLevel();
        MBOLogger::setSinkForTesting([this](const std::u16string& line) {
            std::lock_guard<std::mutex> lock(mutex);
            logged.push_back(platform::u8(line));
        });
    }
    void TearDown() override {
        MBOLogger::setSinkForTesting(nullptr);
        ZYRCFSCTrace::setTraceLevel(savedLevel);
    }
    std::u16string expectedTraceFile() const {
        return platform::u16((platform::ApplicationHome::caches() / "KOLVA_log.txt").string());
    }

    TempHome home;
    std::shared_ptr<ZYRConnectionProfile> profile;
    int32_t savedLevel = 0;
    std::mutex mutex;
    std::vector<std::string> logged;
};

TEST_F(InitTraceTest, WithoutAClientTheDefaultsApply) {
    profile->setBoolean(u"enableTrace", true);
    profile->initTrace();
    EXPECT_TRUE(profile->initTraceCalled());
    EXPECT_EQ(profile->getString(u"enableTrace"), u"false");
    EXPECT_EQ(profile->getString(u"withPayload"), u"false");
    EXPECT_EQ(profile->getInt(u"maxTraceFileSize"), 51200);
    EXPECT_EQ(profile->getString(u"traceFile"), expectedTraceFile());
    EXPECT_EQ(ZYRCFSCTrace::getTraceLevel(), savedLevel);

    // Once per profile: later calls change nothing.
    profile->setBoolean(u"enableTrace", true);
    profile->initTrace();
    EXPECT_TRUE(profile->getBoolean(u"enableTrace"));
}

TEST_F(InitTraceTest, AnUnregisteredApplicationUsesTheDefaultsToo) {
    InstalledClient installed;
    installed.client->setProperty(1302, platform::NumberBox::fromInt32(5));
    profile->initTrace();
    EXPECT_FALSE(profile->getBoolean(u"enableTrace"));
    EXPECT_EQ(profile->getInt(u"maxTraceFileSize"), 51200);
    // The files are still registered for upload.
    EXPECT_EQ(installed.client->uploadList().size(), 2u);
}

TEST_F(InitTraceTest, TheServerTraceLevelDecides) {
    struct Case {
        int32_t serverLevel;
        const char16_t* enable;  // nullptr: left unset
        const char16_t* payload;
        int32_t callTraceLevel;  // -1: unchanged
    };
    const std::vector<Case> table = {{2, nullptr, nullptr, 1},    {3, u"true", u"false", -1},
                                     {4, nullptr, nullptr, 2},    {5, u"true", u"true", -1},
                                     {1, u"false", u"false", -1}, {7, u"false", u"false", -1}};
    for (const auto& c : table) {
        InstalledClient installed;
        MessagingClientLib::setRegistrationCheck([] { return true; });
        installed.client->setProperty(1302, platform::NumberBox::fromInt32(c.serverLevel));
        installed.client->setProperty(1303, std::make_shared<platform::StringBox>(u"100"));
        ZYRCFSCTrace::setTraceLevel(0);

        auto p = ZYRConnectionProfile::getInstance();
        p->setString(u"packageName", u"KOLVAMessage");
        p->initTrace();
        EXPECT_TRUE(p->initTraceCalled());
        EXPECT_EQ(p->item(u"enableTrace"), c.enable ? std::optional<std::u16string>(c.enable) : std::nullopt)
            << c.serverLevel;
        EXPECT_EQ(p->item(u"withPayload"), c.payload ? std::optional<std::u16string>(c.payload) : std::nullopt)
            << c.serverLevel;
        EXPECT_EQ(ZYRCFSCTrace::getTraceLevel(), c.callTraceLevel < 0 ? 0 : c.callTraceLevel) << c.serverLevel;
        EXPECT_EQ(p->getInt(u"maxTraceFileSize"), 102400);

        const auto uploads = installed.client->uploadList();
        const std::u16string folder = platform::u16(platform::ApplicationHome::caches().string()) + u"/";
        ASSERT_EQ(uploads.size(), 2u);
        EXPECT_EQ(uploads[0], std::make_pair(folder, std::u16string(u"KOLVAMessage_log.txt")));
        EXPECT_EQ(uploads[1], std::make_pair(folder, std::u16string(u"KOLVAMessage_log.txt.bak")));
    }
}

TEST_F(InitTraceTest, AConfigurationFailureIsLoggedAndRetriedLater) {
    InstalledClient installed;
    MessagingClientLib::setRegistrationCheck([] { return true; });
    installed.client->failConfig = true;
    EXPECT_NO_THROW(profile->initTrace());
    EXPECT_FALSE(profile->initTraceCalled());
    EXPECT_FALSE(profile->containsKey(u"traceFile"));
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(
        logged[0].find("fail to getConfigProperty ZYRBaseException: RuntimeException: Failure in getConfigProperty "),
        std::string::npos)
        << logged[0];

    installed.client->failConfig = false;
    installed.client->setProperty(1302, platform::NumberBox::fromInt32(3));
    installed.client->setProperty(1303, platform::NumberBox::fromInt32(1));
    profile->initTrace();
    EXPECT_TRUE(profile->initTraceCalled());
    EXPECT_TRUE(profile->getBoolean(u"enableTrace"));
    EXPECT_EQ(profile->getInt(u"maxTraceFileSize"), 1024);
}

TEST_F(InitTraceTest, AnUploadFailureIsLoggedAndTheSetUpCompletes) {
    InstalledClient installed;
    installed.client->failUpload = true;
    profile->initTrace();
    EXPECT_TRUE(profile->initTraceCalled());
    EXPECT_EQ(profile->getString(u"traceFile"), expectedTraceFile());
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged[0].find("fail to call addTraceFileForUpload for adding trace file"), std::string::npos);
}

TEST_F(InitTraceTest, AProfileWithoutPackageNameStaysUninitialised) {
    auto bare = ZYRConnectionProfile::getInstance();
    bare->initTrace();
    EXPECT_FALSE(bare->initTraceCalled());
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged[0].find("Missing required connection profile property: packageName"), std::string::npos);
}

TEST_F(InitTraceTest, RacingFirstCallsInitialiseOnce) {
    InstalledClient installed;
    constexpr int kThreads = 8;
    std::latch go(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            go.arrive_and_wait();
            profile->initTrace();
            EXPECT_FALSE(ZYRSqlTrace::getEnabled(profile));
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(installed.client->uploadList().size(), 2u);
}

TEST_F(InitTraceTest, EnableTraceSwitchesTheSqlTraceOfTheProfile) {
    auto sync = ZYRConnectionProfile::getInstance();
    sync->setString(u"packageName", u"KOLVAMessage");
    profile->setSyncProfile(sync);
    EXPECT_EQ(profile->syncProfile(), sync);
    EXPECT_EQ(profile->syncTraceProfile(), sync);

    profile->enableTrace(true, true);
    EXPECT_TRUE(profile->getBoolean(u"withPayload"));
    ZYRSqlTrace::log(profile, u"select %d", 1);
    ZYRSqlTrace::mbsLog(profile, u"not traced: the sync profile is off");
    std::ifstream in(platform::ApplicationHome::caches() / "KOLVA_log.txt");
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_NE(content.str().find("[SQL TRACE][DEBUG] select 1"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(platform::ApplicationHome::caches() / "KOLVAMessage_log.txt"));

    profile->enableTrace(false);
    EXPECT_FALSE(profile->getBoolean(u"enableTrace"));
    EXPECT_FALSE(profile->getBoolean(u"withPayload"));
    EXPECT_FALSE(ZYRSqlTrace::getEnabled(profile));
}

}  // namespace
}  // namespace objectlayer
