#include <gtest/gtest.h>

#include <map>

#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRConnectionSyncParams.h"
#include "objectlayer/db/zyr_qk_db_DatabaseManagerImpl.h"
#include "objectlayer/mbs/ZYRApplication.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/text/Utf.h"

namespace objectlayer {
namespace {

// Server-pushed settings and an application object that reports its connection information as configured.
class FakeSettings : public ZYRApplicationSettings {
  public:
    std::optional<std::u16string> getStringFromSettings(std::u16string_view name) const override {
        auto it = values.find(std::u16string(name));
        return it == values.end() ? std::nullopt : std::optional<std::u16string>(it->second);
    }
    bool getBooleanProperty(int32_t id) const override { return id == kE2eeEnabledProperty && e2ee; }
    std::optional<std::u16string> getStringProperty(int32_t id) const override {
        return id == kE2eeTypeProperty ? e2eeType : std::nullopt;
    }
    std::optional<std::u16string> domainName() const override { return domain; }

    std::map<std::u16string, std::u16string> values;
    bool e2ee = false;
    std::optional<std::u16string> e2eeType;
    std::optional<std::u16string> domain;
};

class FakeApplication : public ZYRApplication {
  public:
    bool connectionInfoConfigured() const override { return configured; }
    std::optional<std::u16string> applicationDomainName() const override { return u"APPDOMAIN"; }
    std::shared_ptr<ZYRApplicationSettings> applicationSettings() const override { return settings; }

    bool configured = true;
    std::shared_ptr<FakeSettings> settings = std::make_shared<FakeSettings>();
};

class PushedSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override { ZYRApplication::install(application_); }
    void TearDown() override { ZYRApplication::install(nullptr); }

    std::shared_ptr<FakeApplication> application_ = std::make_shared<FakeApplication>();
    FakeSettings& pushed() { return *application_->settings; }
    std::shared_ptr<ZYRConnectionProfile> profile_ = ZYRConnectionProfile::getInstance();
};

TEST(ZYRConnectionProfileProperties, DefaultsAndIgnoredValues) {
    auto profile = ZYRConnectionProfile::getInstance();
    EXPECT_EQ(profile->getPortNumber(), 2480);
    EXPECT_EQ(profile->getNetworkProtocol(), u"tcpip");
    EXPECT_TRUE(profile->getAsyncReplay());
    EXPECT_TRUE(profile->getZlibCompression());
    EXPECT_FALSE(profile->getResumeSynchornization());
    EXPECT_EQ(profile->getCacheSize(), 10485760);
    EXPECT_EQ(profile->getPageSize(), 4096);
    EXPECT_EQ(profile->getDomainName(), u"default");
    EXPECT_EQ(profile->getNetworkStreamParams(), std::nullopt);

    profile->setPortNumber(0);
    profile->setServerName(std::nullopt);
    profile->setCacheSize(-5);
    profile->setEncryptionKey(u"k");
    profile->setEncryptionKey(std::nullopt);
    EXPECT_FALSE(profile->containsKey(u"qzPort"));
    EXPECT_FALSE(profile->isUserDefinedPort());
    EXPECT_FALSE(profile->isUserDefinedServer());
    EXPECT_EQ(profile->item(u"cacheSize"), u"10485760");
    EXPECT_EQ(profile->encryptionKey(), u"k") << "nothing removes the key";
    EXPECT_EQ(profile->keys()->join(u","), u"cacheSize,encryptionKey");
    EXPECT_EQ(profile->values()->join(u","), u"10485760,k");
}

TEST(ZYRConnectionProfileProperties, StreamParametersSplitOffTheUrlSuffix) {
    struct Case {
        std::u16string input;
        std::optional<std::u16string> suffix;
        std::optional<std::u16string> params;
        bool paramsUserDefined;
    };
    const std::vector<Case> cases = {
        {u"a=1;url_suffix=/x/y;b=2", u"url_suffix=/x/y", u"a=1;b=2", true},
        {u"URL_SUFFIX=\"/q\";c=3;", u"url_suffix=/q", u"c=3", true},
        {u"url_suffix=/only", u"url_suffix=/only", std::nullopt, false},
        {u"url_suffix=;d=4", std::nullopt, u"d=4", true},
        {u"", std::nullopt, u"", true},
    };
    for (const Case& c : cases) {
        auto profile = ZYRConnectionProfile::getInstance();
        profile->setNetworkStreamParams(c.input);
        EXPECT_EQ(profile->item(u"qzUrlSuffix"), c.suffix) << platform::u8(c.input);
        EXPECT_EQ(profile->item(u"qzStreamParams"), c.params) << platform::u8(c.input);
        EXPECT_EQ(profile->isUserDefinedNetworkStreamParams(), c.paramsUserDefined) << platform::u8(c.input);
    }
    auto profile = ZYRConnectionProfile::getInstance();
    profile->setNetworkStreamParams(u"a=1;url_suffix=/x/y;b=2");
    EXPECT_EQ(profile->getNetworkStreamParams(), u"url_suffix=/x/y;a=1;b=2");
}

TEST(ZYRConnectionProfileProperties, AppendingKeepsAFilledValueAndFillsAnEmptyOne) {
    auto profile = ZYRConnectionProfile::getInstance();
    profile->appendStreamParams(u"v1", u"k");
    EXPECT_EQ(profile->item(u"qzStreamParams"), u"k=v1");
    profile->setString(u"qzStreamParams", u"trusted_certificates=;compression=zlib");
    profile->appendStreamParams(u"a.crt", u"trusted_certificates");
    EXPECT_EQ(profile->item(u"qzStreamParams"), u"compression=zlib;trusted_certificates=a.crt");
    profile->setString(u"qzStreamParams", u"trusted_certificates=mine.crt;compression=zlib");
    profile->appendStreamParams(u"theirs.crt", u"trusted_certificates");
    EXPECT_EQ(profile->item(u"qzStreamParams"), u"compression=zlib;trusted_certificates=mine.crt");
}

TEST(ZYRConnectionProfileProperties, SecretsAreMaskedWhenPrinted) {
    auto profile = ZYRConnectionProfile::getInstance();
    profile->setUser(u"alice");
    profile->setPassword(u"s3cret-pw");
    profile->setEncryptionKey(u"db-key-123");
    profile->setString(u"upa", u"YWxpY2U6czNjcmV0");
    profile->setString(u"qzStreamParams", u"password=inline-pw;host=h");
    const std::string text = platform::u8(profile->description());
    EXPECT_NE(text.find("alice"), std::string::npos);
    EXPECT_NE(text.find("host=h"), std::string::npos);
    for (const char* secret : {"s3cret-pw", "db-key-123", "YWxpY2U6czNjcmV0", "inline-pw"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;

    auto params = ZYRConnectionSyncParams::getInstance();
    params->setPassword(u"s3cret-pw");
    params->setUserName(u"alice");
    EXPECT_EQ(platform::u8(params->description()).find("s3cret-pw"), std::string::npos);
    EXPECT_FALSE(params->isHttps());
    EXPECT_EQ(params->authenticationParams(), nullptr);
}

TEST(ZYRConnectionProfileProperties, ConnectionStringsQuoteEveryTextValue) {
    auto profile = ZYRConnectionProfile::getInstance();
    profile->setString(u"databaseFile", u"/data/a;DBKEY=x/T.cvl");
    profile->setEncryptionKey(u"k;CACHE_MAX_SIZE=1");
    const std::string text = zyr_qk_db_DatabaseManagerImpl::connectionString(*profile);
    EXPECT_EQ(text.substr(0, 28), "DBF=\"/data/a;DBKEY=x/T.cvl\";");
    EXPECT_NE(text.find(";CACHE_MAX_SIZE=10485760;DBKEY=\"k;CACHE_MAX_SIZE=1\""), std::string::npos) << text;
    EXPECT_EQ(text.find("db_flags"), std::string::npos) << "a profile flushes unless a test says otherwise";
    profile->setFlushForTesting(false);
    EXPECT_NE(zyr_qk_db_DatabaseManagerImpl::connectionString(*profile).find(";CACHE_MAX_SIZE=10485760;db_flags=c;"),
              std::string::npos);
    profile->setFlushForTesting(true);
    EXPECT_EQ(zyr_qk_db_DatabaseManagerImpl::connectionString(*profile), text);
    profile->setEncryptionKey(u"it's \"quoted\"; really");
    EXPECT_THROW(zyr_qk_db_DatabaseManagerImpl::connectionString(*profile), ZYRPersistenceException);
    profile->setPageSize(2048);
    EXPECT_EQ(zyr_qk_db_DatabaseManagerImpl::creationParameters(*profile), "page_size=2048;collation=\"UTF8BIN\"");
}

TEST_F(PushedSettingsTest, PushedValuesNeverReplaceTheApplicationsOwn) {
    pushed().values = {{u"SyncServerHost", u"pushed.host"},
                       {u"SyncServerPort", u"8443"},
                       {u"SyncServerProtocol", u"HTTPS"},
                       {u"SyncServerStreamParams", u"pushed=1"},
                       {u"SyncServerUrlSuffix", u"/pushed/path"}};
    pushed().domain = u"PUSHEDDOMAIN";
    profile_->setServerName(u"mine.host");
    profile_->setPortNumber(2481);
    profile_->setNetworkProtocol(u"http");
    profile_->setNetworkStreamParams(u"url_suffix=/mine;a=1");
    profile_->setDomainName(u"MINE");
    profile_->applyPropertiesFromApplication();
    EXPECT_EQ(profile_->getServerName(), u"mine.host");
    EXPECT_EQ(profile_->getPortNumber(), 2481);
    EXPECT_EQ(profile_->getNetworkProtocol(), u"http");
    EXPECT_EQ(profile_->getNetworkStreamParams(), u"url_suffix=/mine;a=1");
    EXPECT_EQ(profile_->getDomainName(), u"MINE");

    auto fresh = ZYRConnectionProfile::getInstance();
    fresh->applyPropertiesFromApplication();
    EXPECT_EQ(fresh->getServerName(), u"pushed.host");
    EXPECT_EQ(fresh->getPortNumber(), 8443);
    EXPECT_EQ(fresh->getNetworkProtocol(), u"https");
    EXPECT_EQ(fresh->getNetworkStreamParams(), u"url_suffix=/pushed/path;pushed=1");
    EXPECT_EQ(fresh->getDomainName(), u"PUSHEDDOMAIN");
}

TEST_F(PushedSettingsTest, PushedCertificatesKeysAndSuffixes) {
    pushed().values = {{u"SyncTrustedCertificates", u"ca.crt"}, {u"SyncE2EEEncryptionKey", u"PUBKEY"}};
    pushed().e2ee = true;
    pushed().e2eeType = u"rsa";
    profile_->setString(u"qzStreamParams", u"trusted_certificates=");
    profile_->applyPropertiesFromApplication();
    EXPECT_EQ(profile_->item(u"qzStreamParams"), u"trusted_certificates=ca.crt;e2ee_public_key=PUBKEY;e2ee_type=rsa");

    for (const auto& [value, stored] : std::vector<std::pair<std::u16string, std::u16string>>{
             {u"/bare", u"url_suffix=/bare"}, {u"URL_SUFFIX=/up", u"URL_SUFFIX=/up"}, {u"url", u"url_suffix=url"}}) {
        pushed().values = {{u"SyncServerUrlSuffix", value}};
        auto profile = ZYRConnectionProfile::getInstance();
        profile->applyPropertiesFromApplication();
        EXPECT_EQ(profile->item(u"qzUrlSuffix"), stored) << platform::u8(value);
    }

    application_->configured = false;
    auto untouched = ZYRConnectionProfile::getInstance();
    untouched->applyPropertiesFromApplication();
    EXPECT_FALSE(untouched->containsKey(u"qzUrlSuffix"));
    EXPECT_EQ(untouched->getDomainName(), u"APPDOMAIN") << "the application's domain when none is stored";
}

}  // namespace
}  // namespace objectlayer
