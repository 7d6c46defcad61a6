#include <gtest/gtest.h>

#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/mbs/ZYRApplication.h"
#include "objectlayer/mbs/ZYRConnectionProperties.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "objectlayer/vault/ZYRLoginCertificate.h"
#include "objectlayer/vault/ZYRLoginCredentials.h"
#include "platform/text/Utf.h"
#include "support/httpserver/TempDir.h"
#include "support/httpserver/TestPki.h"

namespace objectlayer {
namespace {

std::u16string base64(std::u16string_view text) {
    const std::string utf8 = platform::u8(text);
    return ZYRBase64Encoding::encode(std::vector<uint8_t>(utf8.begin(), utf8.end()));
}

const testsupport::TestPki& pki() {
    static testsupport::TempDir folder("profile-pki");
    static testsupport::TestPki instance(folder.path().string(), 1024);
    return instance;
}

std::shared_ptr<ZYRLoginCertificate> clientCertificate() {
    const std::string& p12 = pki().clientP12;
    return ZYRLoginCertificate::fromPkcs12(std::vector<uint8_t>(p12.begin(), p12.end()),
                                           platform::u16(pki().clientP12Password));
}

TEST(ZYRConnectionProfileCredentials, UserAndPasswordFillTheCredentials) {
    auto profile = ZYRConnectionProfile::getInstance();
    EXPECT_FALSE(profile->getUser());
    EXPECT_FALSE(profile->getPassword());
    EXPECT_EQ(profile->getPasswordHash(), 0u);
    EXPECT_FALSE(profile->getUPA()) << "no login, nothing to encode";
    EXPECT_FALSE(profile->containsKey(u"upa"));

    profile->setPassword(u"s3cret");
    ASSERT_TRUE(profile->credentials());
    EXPECT_FALSE(profile->getUser());
    profile->setUser(u"rep01");
    EXPECT_EQ(profile->getUser(), u"rep01");
    EXPECT_EQ(profile->getPassword(), u"s3cret");
    EXPECT_EQ(profile->item(u"user"), u"rep01") << "the message channel reads the keys";
    EXPECT_EQ(profile->item(u"password"), u"s3cret");
    EXPECT_EQ(profile->getPasswordHash(), static_cast<uint32_t>(ZYRStringUtil::hashCode(u"s3cret")));

    const std::u16string text = profile->description();
    EXPECT_EQ(text.find(u"s3cret"), std::u16string::npos) << platform::u8(text);
}

TEST(ZYRConnectionProfileCredentials, UpaNamesTheDomainUnlessItIsDefaultOrEmpty) {
    struct Case {
        const char* name;
        std::optional<std::u16string> domain;
        std::u16string plain;
    };
    const Case cases[] = {
        {"named", u"KOLVAET", u"rep01@KOLVAET:pw"},
        {"default", u"default", u"rep01:pw"},
        {"empty", u"", u"rep01:pw"},
        {"unset", std::nullopt, u"rep01:pw"},  // no application installed: "default"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto profile = ZYRConnectionProfile::getInstance();
        profile->setCredentials(std::make_shared<ZYRLoginCredentials>(u"rep01", u"pw"));
        if (c.domain)
            profile->setDomainName(c.domain);
        EXPECT_EQ(profile->getUPA(), base64(c.plain));
        EXPECT_EQ(profile->item(u"upa"), base64(c.plain));
    }
}

TEST(ZYRConnectionProfileCredentials, UpaIsCachedUntilTheLoginOrDomainChanges) {
    auto profile = ZYRConnectionProfile::getInstance();
    auto credentials = std::make_shared<ZYRLoginCredentials>(u"a", u"1");
    profile->setCredentials(credentials);
    EXPECT_EQ(profile->getUPA(), base64(u"a:1"));

    profile->setCredentials(credentials);
    EXPECT_TRUE(profile->containsKey(u"upa")) << "the same object changes nothing";
    profile->setDomainName(u"D");
    EXPECT_EQ(profile->getUPA(), base64(u"a@D:1"));
    profile->setUser(u"b");
    EXPECT_EQ(profile->getUPA(), base64(u"b@D:1"));
    profile->setPassword(u"2");
    EXPECT_EQ(profile->getUPA(), base64(u"b@D:2"));
    profile->setCredentials(std::make_shared<ZYRLoginCredentials>(u"c", u"3"));
    EXPECT_EQ(profile->getUPA(), base64(u"c@D:3"));
    profile->setCertificate(nullptr);
    EXPECT_TRUE(profile->containsKey(u"upa")) << "no certificate before or after";
}

TEST(ZYRConnectionProfileCredentials, ACertificateTakesPrecedence) {
    auto profile = ZYRConnectionProfile::getInstance();
    profile->setUser(u"rep01");
    profile->setPassword(u"pw");
    EXPECT_TRUE(profile->getUPA());
    auto certificate = clientCertificate();
    ASSERT_TRUE(certificate->subjectCN());
    profile->setCertificate(certificate);
    EXPECT_FALSE(profile->containsKey(u"upa"));

    const std::u16string der = ZYRBase64Encoding::encode(certificate->signedCertificate());
    EXPECT_EQ(profile->getUser(), certificate->subjectCN());
    EXPECT_EQ(profile->getPassword(), der);
    EXPECT_EQ(profile->getPasswordHash(), static_cast<uint32_t>(ZYRStringUtil::hashCode(der)));
    EXPECT_EQ(profile->getUPA(), base64(*certificate->subjectCN() + u":" + der));
}

class FakeProperties : public ZYRConnectionProperties {
  public:
    std::shared_ptr<ZYRLoginCredentials> loginCredentials() const override { return credentials; }
    std::shared_ptr<ZYRLoginCertificate> loginCertificate() const override { return certificate; }
    std::shared_ptr<ZYRLoginCredentials> credentials;
    std::shared_ptr<ZYRLoginCertificate> certificate;
};

class CredentialApplication : public ZYRApplication {
  public:
    bool connectionInfoConfigured() const override { return true; }
    std::optional<std::u16string> applicationDomainName() const override { return std::nullopt; }
    std::shared_ptr<ZYRApplicationSettings> applicationSettings() const override { return nullptr; }
    std::shared_ptr<ZYRConnectionProperties> connectionProperties() const override { return properties; }
    std::shared_ptr<FakeProperties> properties = std::make_shared<FakeProperties>();
};

class ConfiguredLoginTest : public ::testing::Test {
  protected:
    void SetUp() override { ZYRApplication::install(application_); }
    void TearDown() override { ZYRApplication::install(nullptr); }
    std::shared_ptr<CredentialApplication> application_ = std::make_shared<CredentialApplication>();
};

TEST_F(ConfiguredLoginTest, TheConfiguredLoginFillsOnlyWhatTheProfileLacks) {
    application_->properties->credentials = std::make_shared<ZYRLoginCredentials>(u"cfg", std::nullopt);
    auto profile = ZYRConnectionProfile::getInstance();
    profile->applyPropertiesFromApplication();
    EXPECT_EQ(profile->getUser(), u"cfg");
    EXPECT_FALSE(profile->getPassword()) << "an absent password is not applied";
    EXPECT_FALSE(profile->containsKey(u"password"));

    auto own = ZYRConnectionProfile::getInstance();
    own->setUser(u"mine");
    own->applyPropertiesFromApplication();
    EXPECT_EQ(own->getUser(), u"mine") << "the profile's own credentials stay";

    auto certificate = std::make_shared<ZYRLoginCertificate>();
    application_->properties->certificate = certificate;
    own->applyPropertiesFromApplication();
    EXPECT_EQ(own->certificate(), certificate);
    own->setCertificate(nullptr);
    application_->properties->certificate = nullptr;
    own->applyPropertiesFromApplication();
    EXPECT_EQ(own->certificate(), nullptr);
}

}  // namespace
}  // namespace objectlayer
