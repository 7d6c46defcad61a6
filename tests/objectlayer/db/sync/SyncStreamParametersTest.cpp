// The stream parameter text of a synchronisation: item order and conditions, what the profile's own text
// contributes, the application's and the relay's headers and cookies, values that try to add items, the masked
// trace form, and the client identity file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/sync/ZYRSyncStreamParameters.h"
#include "objectlayer/mbs/MessagingClientLib.h"
#include "objectlayer/mbs/ZYRApplication.h"
#include "objectlayer/mbs/ZYRConnectionProperties.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "objectlayer/vault/ZYRLoginCertificate.h"
#include "platform/files/ApplicationHome.h"
#include "platform/text/Utf.h"

namespace objectlayer::sync_stream {
namespace {

class Properties final : public ZYRConnectionProperties {
  public:
    std::shared_ptr<ZYRLoginCredentials> loginCredentials() const override { return nullptr; }
    std::shared_ptr<ZYRLoginCertificate> loginCertificate() const override { return nullptr; }
    std::optional<HttpCredentials> httpCredentials() const override { return credentials; }
    std::optional<NamedValues> httpHeaders() const override { return headers; }
    std::optional<NamedValues> httpCookies() const override { return cookies; }
    std::optional<HttpCredentials> credentials;
    std::optional<NamedValues> headers, cookies;
};

class Application final : public ZYRApplication {
  public:
    bool connectionInfoConfigured() const override { return true; }
    std::optional<std::u16string> applicationDomainName() const override { return std::nullopt; }
    std::shared_ptr<ZYRApplicationSettings> applicationSettings() const override { return nullptr; }
    std::shared_ptr<ZYRConnectionProperties> connectionProperties() const override { return properties; }
    std::shared_ptr<Properties> properties = std::make_shared<Properties>();
};

class RelayClient final : public testing::FakeMessagingClient {
  public:
    std::vector<std::pair<std::u16string, std::u16string>> getCookiesByHost(const std::u16string& host,
                                                                           const std::u16string& path) override {
        asked = host + u" " + path;
        return relayCookies;
    }
    std::vector<std::pair<std::u16string, std::u16string>> relayCookies;
    std::u16string asked;
};

class StreamParametersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previousApplication_ = ZYRApplication::install(application_);
        previousClient_ = MessagingClientLib::install(client_);
    }
    void TearDown() override {
        ZYRApplication::install(previousApplication_);
        MessagingClientLib::install(previousClient_);
    }
    std::u16string build(const std::u16string& profileText, bool https = false) {
        if (!profileText.empty())
            profile_->setNetworkStreamParams(profileText);
        StreamParameterInputs inputs;
        inputs.serverName = u"sync.example";
        inputs.port = 8000;
        inputs.https = https;
        inputs.applicationIdentifier = u"app1";
        inputs.versionedPrefix = u"KOLVA:1.0";
        return buildStreamParameters(*profile_, inputs).text;
    }

    testing::TempHome home_;
    std::shared_ptr<ZYRConnectionProfile> profile_ = ZYRConnectionProfile::getInstance();
    std::shared_ptr<Application> application_ = std::make_shared<Application>();
    std::shared_ptr<RelayClient> client_ = std::make_shared<RelayClient>();
    std::shared_ptr<ZYRApplication> previousApplication_;
    std::shared_ptr<MessagingClientLib> previousClient_;
};

TEST_F(StreamParametersTest, ItemsInTheirOrderWithWhatIsLeftLast) {
    const std::u16string text = build(
        u"other=1;trusted_certificates=ca.pem;identity=me.p12;identity_password=pw;e2ee_public_key=k.pem;"
        u"zlib_upload_window_size=12;zlib_download_window_size=13;custom_header=\"A:1\";custom_header=\"B:2\";"
        u"set_cookie=\"s=1\"",
        true);
    EXPECT_EQ(text,
              u"host=sync.example;port=8000;trusted_certificates=ca.pem;identity=me.p12;identity_password=pw;"
              u"e2ee_public_key=k.pem;compression=zlib;zlib_upload_window_size=12;zlib_download_window_size=13;"
              u"url_suffix=/qz/app1/KOLVA:1.0;custom_header=\"A:1\";custom_header=\"B:2\";other=1;set_cookie=\"s=1\";");
    // A value cannot hold "=", so the profile's set_cookie item with its pair stays among what is left.
}

TEST_F(StreamParametersTest, ProfileTextCases) {
    struct Case {
        const char16_t* profileText;
        bool https;
        const char16_t* expected;
    } const cases[] = {
        // Without https the trust item goes, the identity items stay in what is left.
        {u"trusted_certificates=ca.pem;identity=me.p12;identity_password=pw", false,
         u"host=sync.example;port=8000;compression=zlib;url_suffix=/qz/app1/KOLVA:1.0;identity=me.p12;"
         u"identity_password=pw;"},
        // compression=none in any case switches compression off; the window sizes then stay where they were.
        {u"compression=NoNe;zlib_upload_window_size=12", false,
         u"host=sync.example;port=8000;url_suffix=/qz/app1/KOLVA:1.0;zlib_upload_window_size=12;"},
        // The profile's URL suffix leads the path; an unknown item follows it and comes last.
        {u"url_suffix=relay/x;unknown=7", false,
         u"host=sync.example;port=8000;compression=zlib;url_suffix=relay/x/qz/app1/KOLVA:1.0;unknown=7;"},
    };
    for (const Case& c : cases) {
        profile_ = ZYRConnectionProfile::getInstance();
        EXPECT_EQ(platform::u8(build(c.profileText, c.https)), platform::u8(c.expected)) << platform::u8(c.profileText);
    }
    profile_ = ZYRConnectionProfile::getInstance();
    profile_->setNetworkStreamParams(u"compression=none");
    build(u"");
    EXPECT_EQ(build(u"").find(u"compression"), std::u16string::npos);
}

TEST_F(StreamParametersTest, ApplicationAndRelayHeadersAndCookies) {
    application_->properties->credentials = ZYRConnectionProperties::HttpCredentials{u"hu", u"hp"};
    application_->properties->headers =
        ZYRConnectionProperties::NamedValues{{u"QOR-PASSPORT", u"forged"}, {u"X-A", u"1"}};
    application_->properties->cookies = ZYRConnectionProperties::NamedValues{{u"c1", u"v1"}, {u"c2", u"v2"}};
    client_->relayCookies = {{u"r1", u"w1"}};
    const std::u16string text = build(u"");
    EXPECT_EQ(text, u"host=sync.example;port=8000;compression=zlib;url_suffix=/qz/app1/KOLVA:1.0;"
                    u"http_userid=hu;http_password=hp;custom_header=\"X-A:1\";set_cookie=\"c1=v1,c2=v2,r1=w1\"");
    EXPECT_EQ(client_->asked, u"sync.example /qz/app1/KOLVA:1.0");
    EXPECT_EQ(maskedStreamParameters(text),
              u"host=sync.example;port=8000;compression=zlib;url_suffix=/qz/app1/KOLVA:1.0;"
              u"http_userid=***;http_password=***;custom_header=\"X-A:1\";set_cookie=***");
}

TEST_F(StreamParametersTest, OutsideValuesCannotAddItems) {
    client_->relayCookies = {{u"r", u"x\";host=evil.example;a=\""}};
    application_->properties->headers = ZYRConnectionProperties::NamedValues{{u"X-B", u"1\";trusted_certificates=me;'"}};
    application_->properties->credentials = ZYRConnectionProperties::HttpCredentials{u"u;host=evil", u"p"};
    const std::u16string text = build(u"");
    EXPECT_EQ(text, u"host=sync.example;port=8000;compression=zlib;url_suffix=/qz/app1/KOLVA:1.0;"
                    u"http_userid=\"u;host=evil\";http_password=p;"
                    u"custom_header=\"X-B:1;trusted_certificates=me;'\";set_cookie='r=x\";host=evil.example;a=\"'");
    EXPECT_EQ(parameterValue(u"plain"), u"plain");
    EXPECT_EQ(quotedParameterValue(u"a'b\"c"), u"\"a'bc\"");
}

TEST_F(StreamParametersTest, ExtractionTakesEveryItemOfTheName) {
    std::optional<std::u16string> text = u"a=1;B=2;b=\"3\";c=4";
    EXPECT_EQ(extractAllStreamParameters(u"b", text), (std::vector<std::u16string>{u"2", u"3"}));
    EXPECT_EQ(*text, u"a=1;c=4;");
    EXPECT_EQ(extractStreamParameter(u"z", text), std::nullopt);
    EXPECT_EQ(*text, u"a=1;c=4;");
    // A value runs on over a ";" up to the next "=".
    std::optional<std::u16string> runOn = u"identity=me;noequals;identity_password=pw";
    EXPECT_EQ(extractStreamParameter(u"identity", runOn).value_or(u""), u"me;noequals");
    // A name with pattern characters is matched as written.
    std::optional<std::u16string> literal = u"a.b=1;axb=2";
    EXPECT_EQ(extractStreamParameter(u"a.b", literal).value_or(u""), u"1");
    EXPECT_EQ(*literal, u"axb=2;");
}

TEST_F(StreamParametersTest, IdentityFromACertificateIsWrittenOnce) {
    auto certificate = std::make_shared<ZYRLoginCertificate>();
    certificate->setFilePassword(u"certpw");
    certificate->setRawPKCS12Data(std::vector<uint8_t>{1, 2, 3});
    profile_->setCertificate(certificate);
    const std::u16string text = build(u"", true);
    const auto path = platform::ApplicationHome::documents() / "my_client_identity.p12";
    EXPECT_NE(text.find(u";identity=" + platform::u16(path.string()) + u";identity_password=certpw"),
              std::u16string::npos);
    EXPECT_EQ(std::filesystem::file_size(path), 3u);
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);

    certificate->setRawPKCS12Data(std::vector<uint8_t>{9, 9, 9, 9, 9});
    build(u"", true);
    EXPECT_EQ(std::filesystem::file_size(path), 3u);
}

}  // namespace
}  // namespace objectlayer::sync_stream
