// Where the connection settings come from: the properties the application set (mirrored into the preferences,
// never the password nor the activation code, which the keychain keeps) or the preferences alone; when they count
// as complete; and a registration that does not wait.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ApplicationFixture.h"
#include "objectlayer/mbs/ZYRApplicationErrors.h"
#include "platform/files/ApplicationHome.h"
#include "platform/keychain/KeychainSecret.h"
#include "platform/text/Utf.h"

namespace objectlayer {
namespace {

using Text = std::optional<std::u16string>;

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SettingsSourcesTest : public ApplicationTest {};

TEST_F(SettingsSourcesTest, PropertiesFromTheApplicationAreCompleteWithACodeOrAPassword) {
    struct Case {
        Text server;
        int32_t port;
        Text user;
        Text code;
        Text password;
        bool provisioned;
        bool automatic;
    };
    const Case cases[] = {
        {u"host", 5001, u"user", u"ACT", std::nullopt, true, false},
        {u"host", 5001, u"user", std::nullopt, u"pw", true, true},
        {u"host", 5001, u"user", u"", u"pw", true, true},
        {u"host", 5001, u"user", std::nullopt, std::nullopt, false, true},
        {u"host", 5001, u"   ", u"ACT", std::nullopt, false, false},
        {u"host", 0, u"user", u"ACT", std::nullopt, false, false},
        {std::nullopt, 5001, u"user", u"ACT", std::nullopt, false, false},
        {u" \t", 5001, u"user", u"ACT", std::nullopt, false, false},
    };
    auto& prefs = platform::UserDefaults::standard();
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::u8(c.user.value_or(u"-")) + " " + std::to_string(c.port));
        properties->setServerName(c.server);
        properties->setPortNumber(c.port);
        setLogin(c.user, c.password);
        properties->setActivationCode(c.code);
        EXPECT_EQ(app->provisioned(), c.provisioned);
        EXPECT_EQ(app->registrationAuto(), c.automatic);
        EXPECT_EQ(prefs.stringForKey(u"servername_preference"), c.server);
        EXPECT_EQ(prefs.stringForKey(u"username_preference"), c.user);  // untrimmed
        EXPECT_EQ(prefs.stringForKey(u"serverport_preference"), platform::u16(std::to_string(c.port)));
        EXPECT_EQ(prefs.stringForKey(u"urlprefix_preference"), u"");
    }
    // No password and no activation code reaches the preferences.
    const auto all = prefs.dictionaryRepresentation();
    for (const auto& [key, value] : all->entries()) {
        EXPECT_EQ(value->description().find(u"pw"), std::u16string::npos) << platform::u8(key);
        EXPECT_EQ(value->description().find(u"ACT"), std::u16string::npos) << platform::u8(key);
    }
}

TEST_F(SettingsSourcesTest, ThePreferencesAloneNeedAnActivationCodeAndAPortNumber) {
    app->setConnectionProperties(nullptr);
    auto& prefs = platform::UserDefaults::standard();
    prefs.setString(u"pref.example", u"servername_preference");
    prefs.setString(u"0", u"companyid_preference");
    prefs.setString(u"rep1", u"username_preference");
    prefs.setString(u"ACT-9", u"activationcode_preference");
    struct Case {
        const char16_t* port;
        bool provisioned;
    };
    for (const Case& c : {Case{u" 80 ", true}, Case{u"0", false}, Case{u"abc", false}, Case{u"", false}}) {
        SCOPED_TRACE(platform::u8(c.port));
        prefs.setString(c.port, u"serverport_preference");
        app->setConnectionProperties(nullptr);
        EXPECT_EQ(app->provisioned(), c.provisioned);
        EXPECT_FALSE(app->registrationAuto());
    }
    // The properties made on first use were filled from the preferences.
    EXPECT_EQ(properties->serverName(), u"pref.example");
    EXPECT_EQ(properties->getUserName(), u"rep1");
    EXPECT_EQ(properties->activationCode(), u"ACT-9");
    // Read once, the code moved from the preferences file to the keychain; without it there is none at all.
    EXPECT_FALSE(prefs.stringForKey(u"activationcode_preference").has_value());
    auto keychain = platform::Keychain::standard();
    ASSERT_EQ(platform::writeSecretText(keychain, ZYRApplicationImpl::kActivationCodeService,
                                        ZYRApplicationImpl::kActivationCodeAccount, u""),
              platform::KeychainStatus::Success);
    prefs.setString(u"80", u"serverport_preference");
    app->setConnectionProperties(nullptr);
    EXPECT_FALSE(app->provisioned());  // from the preferences there is never a password
    EXPECT_TRUE(app->registrationAuto());
}

// The activation code is a registration credential: a preferences file of an earlier version that holds it in
// clear gives it up to the keychain, and the code still registers.
TEST_F(SettingsSourcesTest, AnActivationCodeInThePreferencesFileMovesToTheKeychain) {
    app->setConnectionProperties(nullptr);
    auto& prefs = platform::UserDefaults::standard();
    prefs.setString(u"pref.example", u"servername_preference");
    prefs.setString(u"80", u"serverport_preference");
    prefs.setString(u"0", u"companyid_preference");
    prefs.setString(u"rep1", u"username_preference");
    prefs.setString(u"ACT-7731", u"activationcode_preference");
    ASSERT_FALSE(prefs.synchronize());
    ASSERT_NE(readAll(prefs.file()).find("ACT-7731"), std::string::npos);

    EXPECT_TRUE(app->provisioned());
    EXPECT_FALSE(app->registrationAuto());
    EXPECT_EQ(properties->activationCode(), u"ACT-7731");
    EXPECT_FALSE(prefs.stringForKey(u"activationcode_preference").has_value());
    EXPECT_EQ(readAll(prefs.file()).find("ACT-7731"), std::string::npos) << "the file still holds it in clear";
    auto keychain = platform::Keychain::standard();
    EXPECT_EQ(platform::readSecretText(keychain, ZYRApplicationImpl::kActivationCodeService,
                                       ZYRApplicationImpl::kActivationCodeAccount),
              u"ACT-7731");
    // Read again from the keychain alone.
    app->setConnectionProperties(nullptr);
    EXPECT_TRUE(app->provisioned());
    EXPECT_EQ(properties->activationCode(), u"ACT-7731");
}

TEST_F(SettingsSourcesTest, ARegistrationThatDoesNotWaitReportsThroughTheCallbackAndIsJoinedAtStop) {
    properties->setActivationCode(u"ACT-1");
    server_->queueServerRequest(testsupport::propChangeRequest(testsupport::rmiDateTime("", 2026, 3, 4, 10, 0, 0),
                                                               {{7, "", "corp.example", 0}}));
    server_->queueServerRequest(testsupport::settingsCompleteRequest());
    for (const char* type : {"e2eeKey", "trustedCertificates"})
        for (auto& request : testsupport::putSecFileRequests(type, {'k', 'e', 'y'}, 2))
            server_->queueServerRequest(std::move(request));
    app->registerApplication(0);
    EXPECT_EQ(callback->registrations(), std::vector<int32_t>{kRegistrationRegistering});
    ASSERT_TRUE(pumpUntil([&] { return app->registrationStatus() == kRegistrationRegistered; })) << logText();
    ASSERT_TRUE(pumpUntil([&] { return app->connectionStatus() == kConnectionConnected; }));
    app->stopConnection(20);
    EXPECT_EQ(app->connectionStatus(), kConnectionDisconnected);
    EXPECT_EQ(app->messageClientStatus(), ZYRApplicationImpl::kStopped);
    // The code that registered is in no file of the home in clear (preferences, logs, messaging files).
    (void)platform::UserDefaults::standard().synchronize();
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(platform::ApplicationHome::root(), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file()) {
            EXPECT_EQ(readAll(it->path()).find("ACT-1"), std::string::npos) << it->path();
        }
    }
}

}  // namespace
}  // namespace objectlayer
