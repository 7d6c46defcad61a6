// Typed writes of configuration properties, the display-only lock, the whole-settings write with its change
// detection and reset, and secrets (of the store and of the connection properties) kept out of every log and trace
// file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "FrontEndFixture.h"
#include "messaging/client/ClientConfigHelpers.h"
#include "objectlayer/mbs/ZYRConnectionProperties.h"
#include "objectlayer/util/ZYRStringProperties.h"
#include "objectlayer/vault/ZYRLoginCredentials.h"

namespace objectlayer {
namespace {

// Boxes the text behind the base pointer type, so a table row can hold a string, a number or no
// value in the same field.
platform::ObjectPtr str(const char16_t* text) {
    return std::make_shared<platform::StringBox>(text);
}

// The rows run in order against one store, so each stored value also shows what the rows before it
// left behind. The string for the boolean must come before the number: it expects the untouched
// "0", while the number 5 then turns the property into "1".
TEST_F(FrontEndTest, SetConfigPropertyTakesTheValueKindOfThePropertysType) {
    struct Case {
        const char* what;
        int32_t id;
        platform::ObjectPtr value;
        int32_t code;          // 0: written
        // Null skips the look into the store, as for the unknown id, which has nothing there to
        // compare.
        const char* stored;    // what the store holds afterwards
    };
    // Kept in a named string because the port rows hold its c_str() pointer, which would dangle if
    // the text were a temporary.
    const std::string port = std::to_string(server_->port());
    // The three bad ports are told apart by code: 0 is too small, 70000 is too large for a 16-bit
    // port, and -1 is invalid altogether. After each of them the store still holds the loopback
    // server's port.
    const Case cases[] = {
        {"boolean from a string", PROP_USE_HTTPS, str(u"1"), 14804, "0"},
        {"boolean from a number", PROP_USE_HTTPS, platform::NumberBox::fromInt32(5), 0, "1"},
        {"string from a number", PROP_SERVER_NAME, platform::NumberBox::fromInt32(1), 14804, "127.0.0.1"},
        {"no value", PROP_SERVER_NAME, nullptr, 14804, "127.0.0.1"},
        {"port 0", PROP_SERVER_PORT, platform::NumberBox::fromInt32(0), static_cast<int32_t>(CFGERR_VALUE_TOO_SMALL), port.c_str()},
        {"port 70000", PROP_SERVER_PORT, platform::NumberBox::fromInt32(70000), static_cast<int32_t>(CFGERR_VALUE_TOO_LARGE), port.c_str()},
        {"port -1", PROP_SERVER_PORT, platform::NumberBox::fromInt32(-1), static_cast<int32_t>(CFGERR_PROP_INVALID), port.c_str()},
        {"unknown id", 4242424, str(u"x"), static_cast<int32_t>(CFGERR_PROP_NOT_FOUND), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(raised([&] { frontEnd_->setConfigProperty(c.id, c.value); }).first, c.code);
        if (c.stored != nullptr) {
            EXPECT_EQ(stored(c.id), c.stored);
        }
    }
    // Display-only: refused before the value is looked at.
    ASSERT_EQ(config().WriteProperty(PROP_COMPANY_ID, "7", nullptr, 1), CFGERR_VELKO_SUCCESS);
    // The 7 was written straight to the store, past setConfigProperty, so that the last check of
    // this test can tell a refused write from one that cleared the value.
    EXPECT_TRUE(frontEnd_->propertyIsDisplayOnly(PROP_COMPANY_ID));
    // A missing value alone would give 14804, as in the table. Getting 14816 here proves that the
    // lock is tested first.
    EXPECT_EQ(raised([&] { frontEnd_->setConfigProperty(PROP_COMPANY_ID, nullptr); }),
              std::make_pair(14816,
                             std::u16string(u"MessagingClientLib: setProperty FAILED -- property is locked - display only.")));
    EXPECT_EQ(stored(PROP_COMPANY_ID), "7");
}

// The server public key serves as a marker for the reset: "PUB" is planted first, survives a write
// that changes nothing, and is gone after one that changes the port.
TEST_F(FrontEndTest, ConnectionPropertiesResetTheServerBoundStateOnlyWhenSomethingChanged) {
    const int32_t port = server_->port();
    ASSERT_EQ(SetServerPublicKeyProperty("PUB", nullptr), 0);
    // Counts the change message over the whole log read afresh, so the number is cumulative: 0
    // after the first write and 1 after the second. Stepping on from at + 1 keeps a match from
    // being found twice.
    auto restarts = [this] {
        std::string log = logText();
        int n = 0;
        for (size_t at = log.find("server configuration changes detected!"); at != std::string::npos;
             at = log.find("server configuration changes detected!", at + 1))
            ++n;
        return n;
    };
    frontEnd_->setConnectionProperties(u"127.0.0.1", port, u"0", u"user", u"ACT-1");
    EXPECT_EQ(restarts(), 0);
    ECString key;
    ASSERT_EQ(GetServerPublicKeyProperty(key, nullptr), 0);
    EXPECT_STREQ(key.GetString(), "PUB");

    clearAnnounced();
    // Only the port differs from the call before, which shows that a single changed setting is
    // enough for the reset.
    frontEnd_->setConnectionProperties(u"127.0.0.1", port + 1, u"0", u"user", u"ACT-1");
    EXPECT_EQ(restarts(), 1);
    EXPECT_EQ(stored(PROP_SERVER_PORT), std::to_string(port + 1));
    // After the reset the key still reads with success, but as an empty string.
    ASSERT_EQ(GetServerPublicKeyProperty(key, nullptr), 0);
    EXPECT_STREQ(key.GetString(), "");
    // User and server name are both empty here, and the error names the user, so the user is
    // checked first. The next call supplies the user and gets as far as the server name.
    EXPECT_EQ(raised([&] { frontEnd_->setConnectionProperties(u"", port, u"0", u"", u"A"); }),
              std::make_pair(kMclErrSettingsIncomplete, std::u16string(u"Invalid user name")));
    EXPECT_EQ(raised([&] { frontEnd_->setConnectionProperties(u"", port, u"0", u"user", u"A"); }),
              std::make_pair(kMclErrSettingsIncomplete, std::u16string(u"Invalid server name")));
}

TEST_F(FrontEndTest, SecretPropertiesNeverReachALogOrTraceFile) {
    // Each secret is a different word, so a hit in a file tells which setting leaked. Entries 0, 3
    // and 4 go into the connection properties, and 0, 1, 2 and 5 are written as configuration
    // properties.
    const char16_t* secrets[] = {u"SEKRETAC1",   u"IMAPSEKRET", u"SMTPSEKRET",
                                 u"LOGINSEKRET", u"HTTPSEKRET", u"VERIFYSEKRET"};
    // The application's connection properties hold the activation code and both passwords.
    auto properties = ZYRConnectionProperties::getInstance();
    properties->setActivationCode(std::u16string(secrets[0]));
    properties->setLoginCredentials(std::make_shared<ZYRLoginCredentials>(u"user", secrets[3]));
    properties->setHttpCredentials(std::make_shared<ZYRLoginCredentials>(u"proxy", secrets[4]));
    auto headers = ZYRStringProperties::getInstance();
    headers->add(std::u16string(u"X-App"), std::u16string(u"kolva"));
    properties->setHttpHeaders(headers);
    frontEnd_->setConfigProperty(PROP_ACTIVATION_CODE, str(secrets[0]));
    // The first element spells out the pair type, from which the list gets its element type; the
    // bare braces after it could not supply one.
    for (const auto& [id, secret] :
         {std::pair<int32_t, const char16_t*>{1705, secrets[1]}, {1804, secrets[2]}, {10004, secrets[5]}}) {
        int type = -1;
        if (config().GetPropType(id, &type) != CFGERR_VELKO_SUCCESS)
            continue;  // not a property of this store
        // Written and read back, because either call may leave a line in the log.
        frontEnd_->setConfigProperty(id, str(secret));
        (void)frontEnd_->getConfigProperty(id);
    }
    (void)frontEnd_->getConfigProperty(PROP_ACTIVATION_CODE);
    // A start and a shutdown let the client work with the planted settings before the files are
    // searched.
    frontEnd_->startClient();
    frontEnd_->shutdownClient();
    // Every file under the home that a log or trace may have gone to.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home_)) {
        if (!entry.is_regular_file() || entry.path().filename() == "qd_messaging.sql")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        // Inserting an empty file puts the stream into a failed state, but its text stays empty,
        // so the search below simply finds nothing.
        text << in.rdbuf();
        for (const char16_t* secret : secrets)
            EXPECT_EQ(text.str().find(platform::u8(secret)), std::string::npos)
                << platform::u8(secret) << " in " << entry.path();
    }
    // The call itself must still be logged, with nothing between the equals sign and the line end.
    // Without this check the test would also pass if nothing had been logged at all.
    EXPECT_NE(logText().find("getConfigProperty called with propid:10002 = \n"), std::string::npos);
    int type = -1;
    // The loop above passes over ids the store does not know; this makes sure that 10004 was not
    // one of them before its log line is expected.
    ASSERT_EQ(config().GetPropType(10004, &type), CFGERR_VELKO_SUCCESS);  // the server verification key
    EXPECT_NE(logText().find("getConfigProperty called with propid:10004 = \n"), std::string::npos);
}

}  // namespace
}  // namespace objectlayer
