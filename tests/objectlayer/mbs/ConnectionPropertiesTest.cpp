// The connection properties: the network protocol check, the user name in effect, the login from credentials or
// a certificate, the headers and cookies pushed to the messaging client only when they change (each value split
// at its commas), and the trusted certificates kept in step with a real keychain under a private home.
#include "objectlayer/mbs/ZYRConnectionProperties.h"

#include <gtest/gtest.h>

#include <functional>

#include "NullMessagingClient.h"
#include "objectlayer/mbs/MessagingClientLib.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "objectlayer/util/ZYRStringProperties.h"
#include "objectlayer/vault/VaultFixture.h"
#include "objectlayer/vault/ZYRLoginCertificate.h"
#include "objectlayer/vault/ZYRLoginCredentials.h"
#include "platform/crypto/Digest.h"
#include "platform/keychain/Keychain.h"
#include "platform/net/Certificate.h"
#include "platform/text/Utf.h"
#include "support/httpserver/TempDir.h"
#include "support/httpserver/TestPki.h"

namespace objectlayer {
namespace {

using Lists = MessagingClientLib::HttpValueLists;
using testing::bytes;

// A messaging client that records what it was handed.
class PushRecorder final : public testing::NullMessagingClient {
  public:
    // One call to setHttpHeaders. An absent table is kept apart from an empty one, because the
    // tests check for absence.
    struct Push {
        std::optional<Lists> headers;
        std::optional<Lists> cookies;
    };
    void setHttpHeaders(const std::optional<Lists>& headers, const std::optional<Lists>& cookies) override {
        pushes.push_back({headers, cookies});
    }
    // Pushes in order of arrival. Tests check the size before indexing, since the size also proves
    // that no extra push was made.
    std::vector<Push> pushes;
};

std::shared_ptr<ZYRStringProperties> map(std::initializer_list<std::pair<const char16_t*, const char16_t*>> entries) {
    auto out = ZYRStringProperties::getInstance();
    for (const auto& [name, value] : entries)
        out->add(std::u16string(name), std::u16string(value));
    return out;
}

// The code and reason of the ZYRConnectionPropertyException that `call` raises; (0, "") when none.
std::pair<int32_t, std::u16string> raised(const std::function<void()>& call) {
    // Only the one exception class is caught, so any other exception leaves the helper and fails
    // the test instead of being mistaken for success.
    try {
        call();
    } catch (const ZYRConnectionPropertyException& e) {
        return {e.errorCode(), e.reason().value_or(u"")};
    }
    return {0, u""};
}

// A private home, and so a private keychain, per test.
class ConnectionPropertiesTest : public testing::VaultFixture {
  protected:
    // The base fixture prepares the private home first; the recorder is then installed as the
    // client that the properties push to.
    void SetUp() override {
        VaultFixture::SetUp();
        MessagingClientLib::install(client_);
    }
    // The order is the reverse of SetUp. Locals of a test body are destroyed before this runs, so
    // what an object does on release still reaches the recorder and the test's own keychain.
    void TearDown() override {
        MessagingClientLib::install(nullptr);
        VaultFixture::TearDown();
    }

    // One throw-away PKI for the suite: key generation is the slow part.
    static const testsupport::TestPki& pki() {
        // Declared before the PKI that is built inside it, so at exit the folder is destroyed
        // after the PKI.
        static testsupport::TempDir folder("properties-pki");
        static testsupport::TestPki instance(folder.path().string(), 1024);
        return instance;
    }
    static std::shared_ptr<platform::Certificate> certificate(const std::string& pem) {
        std::vector<std::shared_ptr<platform::Certificate>> list;
        // A fatal ASSERT cannot be used in a function that returns a value, so a parse failure is
        // recorded here and an empty list gives null, which callers can test for. Only the first
        // certificate of the PEM text is returned.
        EXPECT_TRUE(platform::Certificate::parseList(bytes(pem), list));
        return list.empty() ? nullptr : list[0];
    }
    // Whether the keychain holds the certificate's item.
    static bool inKeychain(const std::shared_ptr<platform::Certificate>& certificate) {
        // The item is looked up by the SHA-256 of the certificate's DER bytes, used as its
        // application tag, and then its data is compared with the full DER. A lookup that fails
        // for whatever reason counts as not held.
        platform::KeychainQuery query;
        query.itemClass = platform::KeychainClass::Certificate;
        query.attributes.applicationTag = platform::crypto::sha256(certificate->der());
        platform::KeychainItem item;
        return platform::Keychain::standard().find(query, item) == platform::KeychainStatus::Success &&
               item.data == certificate->der();
    }

    // The fixture is built anew for each test, so the list of pushes starts empty. Holding the
    // recorder here lets a test uninstall it, install it again and still read what it recorded.
    std::shared_ptr<PushRecorder> client_ = std::make_shared<PushRecorder>();
};

TEST_F(ConnectionPropertiesTest, StartsWithFarmZeroAndPortZeroAndKeepsPlainValuesAsGiven) {
    auto properties = ZYRConnectionProperties::getInstance();
    EXPECT_EQ(properties->farmId(), u"0");
    EXPECT_EQ(properties->portNumber(), 0);
    EXPECT_EQ(properties->serverName(), std::nullopt);
    EXPECT_EQ(properties->activationCode(), std::nullopt);
    EXPECT_EQ(properties->networkProtocol(), std::nullopt);
    EXPECT_EQ(properties->getUserName(), std::nullopt);
    properties->setServerName(u"srv.example");
    properties->setPortNumber(5001);
    // Setting an absent farm id really clears it; the initial "0" does not come back.
    properties->setFarmId(std::nullopt);
    properties->setUrlSuffix(u"/relay/ias");
    properties->setActivationCode(u"123");
    EXPECT_EQ(properties->serverName(), u"srv.example");
    EXPECT_EQ(properties->portNumber(), 5001);
    EXPECT_EQ(properties->farmId(), std::nullopt);
    EXPECT_EQ(properties->urlSuffix(), u"/relay/ias");
    EXPECT_EQ(properties->activationCode(), u"123");
    // None of the plain setters above touches the client.
    EXPECT_TRUE(client_->pushes.empty());
}

TEST_F(ConnectionPropertiesTest, NetworkProtocolIsHttpOrHttpsOrAListOfThem) {
    struct Case {
        std::optional<std::u16string> text;
        bool accepted;
    };
    // Case is ignored and one trailing comma is allowed, as in "https,". A leading or doubled
    // comma is rejected, and spaces are not trimmed, so "http, https" fails where "Http,hTTps"
    // passes. Empty and absent values are both accepted.
    const Case cases[] = {
        {u"http", true},   {u"HTTPS", true},        {u"Http,hTTps", true}, {u"", true},
        {u"https,", true}, {std::nullopt, true},    {u"ftp", false},       {u"http, https", false},
        {u",http", false}, {u"http,,https", false}, {u"https ", false},    {u"httpx", false},
    };
    auto properties = ZYRConnectionProperties::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::u8(c.text.value_or(u"<absent>")));
        // Every case starts from a known good value, so a rejected text can be shown to leave the
        // earlier one in place, and no case depends on the one before.
        properties->setNetworkProtocol(u"http");
        const auto [code, reason] = raised([&] { properties->setNetworkProtocol(c.text); });
        if (c.accepted) {
            EXPECT_EQ(code, 0);
            // The accepted text is kept exactly as given: "HTTPS" is not turned into lower case,
            // and an absent value stays absent.
            EXPECT_EQ(properties->networkProtocol(), c.text);
        } else {
            EXPECT_EQ(code, 14812);
            EXPECT_EQ(reason, u"Networkprotocol can only be 'http' or 'https'.");
            EXPECT_EQ(properties->networkProtocol(), u"http");
        }
    }
}

TEST_F(ConnectionPropertiesTest, UserNameCarriesTheSecurityConfigurationUnlessItIsAdmin) {
    struct Case {
        std::optional<std::u16string> user;
        std::optional<std::u16string> configuration;
        std::optional<std::u16string> expected;
    };
    // The suffix is added only to a non-empty user and only for a non-empty configuration other
    // than "admin" in whatever case. So "ana" with "corp" gives "ana@corp", while an empty user
    // stays empty and an absent one stays absent, with no bare "@corp".
    const Case cases[] = {
        {u"ana", u"corp", u"ana@corp"},
        {u"ana", u"admin", u"ana"},
        {u"ana", u"AdMiN", u"ana"},
        {u"ana", u"", u"ana"},
        {u"ana", std::nullopt, u"ana"},
        {u"", u"corp", u""},
        {std::nullopt, u"corp", std::nullopt},
    };
    for (const Case& c : cases) {
        auto properties = ZYRConnectionProperties::getInstance();
        properties->setLoginCredentials(std::make_shared<ZYRLoginCredentials>(c.user, u"pw"));
        // Set after the credentials, so the user name has to take account of a configuration that
        // arrives later.
        properties->setSecurityConfiguration(c.configuration);
        EXPECT_EQ(properties->getUserName(), c.expected)
            << platform::u8(c.user.value_or(u"-")) << " / " << platform::u8(c.configuration.value_or(u"-"));
        EXPECT_EQ(properties->getPassword(), u"pw");
    }
}

TEST_F(ConnectionPropertiesTest, TheLoginLastSetGivesTheUserNameAndPassword) {
    auto properties = ZYRConnectionProperties::getInstance();
    auto credentials = std::make_shared<ZYRLoginCredentials>(u"rep01", u"secret");
    properties->setLoginCredentials(credentials);
    // Changes only the caller's object for now; the new password is picked up when the same object
    // is set again at the end of this test.
    credentials->setPassword(u"changed");  // the kept credentials are a copy
    EXPECT_EQ(properties->getPassword(), u"secret");
    EXPECT_EQ(properties->loginCredentials()->password(), u"secret");
    properties->loginCredentials()->setUsername(u"other");  // and so is what the getter hands out
    EXPECT_EQ(properties->loginCredentials()->username(), u"rep01");

    auto certificate = ZYRLoginCertificate::fromPkcs12(bytes(pki().clientP12), platform::u16(pki().clientP12Password));
    // The name must be present, otherwise the user name check below could pass by comparing two
    // absent values.
    ASSERT_TRUE(certificate->subjectCN());
    properties->setLoginCertificate(certificate);
    // Shared pointers compare by address, so this expects the very object that was set, unlike the
    // credentials, which are copied.
    EXPECT_EQ(properties->loginCertificate(), certificate);
    EXPECT_EQ(properties->getUserName(), certificate->subjectCN());
    // With a certificate login the password is the Base64 text of the signed certificate, not the
    // password that opened the PKCS#12 data.
    EXPECT_EQ(properties->getPassword(), ZYRBase64Encoding::encode(certificate->signedCertificate()));

    // Setting no login leaves the user in effect; credentials set again take over.
    properties->setLoginCredentials(nullptr);
    properties->setLoginCertificate(nullptr);
    // The stored credentials are gone although the user name remains, so the login in effect is
    // held apart from the object it came from.
    EXPECT_EQ(properties->loginCredentials(), nullptr);
    EXPECT_EQ(properties->getUserName(), certificate->subjectCN());
    properties->setLoginCredentials(credentials);
    EXPECT_EQ(properties->getUserName(), u"rep01");
    EXPECT_EQ(properties->getPassword(), u"changed");
}

TEST_F(ConnectionPropertiesTest, HeadersAndCookiesArePushedSplitAtCommasOnlyWhenTheyChange) {
    auto properties = ZYRConnectionProperties::getInstance();
    // The first change pushes at once. The value "a,b" reaches the client as two values under one
    // name, and the cookies are absent because none were set.
    properties->setHttpHeaders(map({{u"X-Multi", u"a,b"}, {u"X-One", u"v"}}));
    ASSERT_EQ(client_->pushes.size(), 1u);
    EXPECT_EQ(client_->pushes[0].headers, (Lists{{u"X-Multi", {u"a", u"b"}}, {u"X-One", {u"v"}}}));
    EXPECT_EQ(client_->pushes[0].cookies, std::nullopt);
    // The getter returns the unsplit text, so splitting at commas affects only what is pushed.
    EXPECT_EQ(properties->httpHeaders(),
              (ZYRConnectionProperties::NamedValues{{u"X-Multi", u"a,b"}, {u"X-One", u"v"}}));

    // The same again (another map of equal content) pushes nothing; a map changed after it was set is new.
    auto headers = map({{u"X-Multi", u"a,b"}, {u"X-One", u"v"}});
    properties->setHttpHeaders(headers);
    EXPECT_EQ(client_->pushes.size(), 1u);
    // Adding under an existing name replaces its value, so X-One goes from "v" to "w". The pointer
    // stays the same, so the change is noticed only if the object compares with contents of its
    // own, not with the caller's map.
    headers->add(std::u16string(u"X-One"), std::u16string(u"w"));
    properties->setHttpHeaders(headers);
    ASSERT_EQ(client_->pushes.size(), 2u);
    EXPECT_EQ(client_->pushes[1].headers, (Lists{{u"X-Multi", {u"a", u"b"}}, {u"X-One", {u"w"}}}));

    properties->setHttpCookies(map({{u"sid", u"1"}}));
    ASSERT_EQ(client_->pushes.size(), 3u);
    EXPECT_EQ(client_->pushes[2].cookies, (Lists{{u"sid", {u"1"}}}));
    // Credentials are not pushed, but a change of them repeats the push.
    properties->setHttpCredentials(std::make_shared<ZYRLoginCredentials>(u"hu", u"hp"));
    // The second call carries equal credentials in a new object and pushes nothing, so the two
    // calls raise the count only from 3 to 4.
    properties->setHttpCredentials(std::make_shared<ZYRLoginCredentials>(u"hu", u"hp"));
    ASSERT_EQ(client_->pushes.size(), 4u);
    // A push carries the full current state, so the headers are repeated even when something else
    // changed.
    EXPECT_EQ(client_->pushes[3].headers, client_->pushes[2].headers);
    EXPECT_EQ(properties->httpCredentials(), (ZYRConnectionProperties::HttpCredentials{u"hu", u"hp"}));
    // This call pushes without a change having been made, taking the count from 4 to 5.
    properties->setMessageLibHeaders();
    EXPECT_EQ(client_->pushes.size(), 5u);

    // Without a client nothing is pushed, and nothing fails.
    MessagingClientLib::install(nullptr);
    // The headers are cleared while no client is installed, so the count stays at 5. Installing
    // the client again does not deliver the missed change by itself.
    properties->setHttpHeaders(nullptr);
    MessagingClientLib::install(client_);
    EXPECT_EQ(properties->httpHeaders(), std::nullopt);

    // Releasing the object leaves the client without a header table.
    properties.reset();
    // The cookies were still held at release, so one last push is made, with both tables absent.
    ASSERT_EQ(client_->pushes.size(), 6u);
    EXPECT_EQ(client_->pushes[5].headers, std::nullopt);
    EXPECT_EQ(client_->pushes[5].cookies, std::nullopt);

    // An object that never held headers or cookies pushes nothing when released.
    ZYRConnectionProperties::getInstance()->setHttpCredentials(std::make_shared<ZYRLoginCredentials>(u"a", u"b"));
    // The temporary object is released at the end of the statement above. Setting its credentials
    // accounts for the step from 6 to 7, and the release adds nothing.
    EXPECT_EQ(client_->pushes.size(), 7u);
}

TEST_F(ConnectionPropertiesTest, TrustedCertificatesAreKeptInTheKeychainWhileTheObjectHoldsThem) {
    const auto ca = certificate(pki().caCertPem);
    const auto server = certificate(pki().serverCertPem);
    const auto client = certificate(pki().clientCertPem);
    // A null here would make the later checks meaningless, because setTrustedCertificates accepts
    // null entries.
    ASSERT_TRUE(ca && server && client);

    // A certificate already in the keychain is no failure, nor is removing one that has gone.
    auto early = ZYRConnectionProperties::getInstance();
    early->setTrustedCertificates(ZYRConnectionProperties::CertificateList{server});
    ASSERT_TRUE(inKeychain(server));

    auto properties = ZYRConnectionProperties::getInstance();
    // The list mixes a new certificate, one already in the keychain and a null. The null causes no
    // failure and is not dropped from the stored list, hence the size of 3 below.
    properties->setTrustedCertificates(ZYRConnectionProperties::CertificateList{ca, server, nullptr});
    EXPECT_TRUE(inKeychain(ca));
    EXPECT_TRUE(inKeychain(server));
    ASSERT_TRUE(properties->getTrustedCertificates());
    EXPECT_EQ(properties->getTrustedCertificates()->size(), 3u);

    early.reset();  // removes the server certificate, which `properties` placed there too
    EXPECT_FALSE(inKeychain(server));
    // Replacing the list removes the old certificates and adds the new one. The server certificate
    // is still in the old list but already gone from the keychain, which must not raise.
    properties->setTrustedCertificates(ZYRConnectionProperties::CertificateList{client});
    EXPECT_FALSE(inKeychain(ca));
    EXPECT_TRUE(inKeychain(client));

    // An absent list removes what was held and is itself reported as absent, not as an empty list.
    properties->setTrustedCertificates(std::nullopt);
    EXPECT_FALSE(inKeychain(client));
    EXPECT_EQ(properties->getTrustedCertificates(), std::nullopt);

    properties->setTrustedCertificates(ZYRConnectionProperties::CertificateList{ca});
    // Destroying the object has the same effect on the keychain as clearing its list.
    properties.reset();
    EXPECT_FALSE(inKeychain(ca));
}

TEST_F(ConnectionPropertiesTest, AKeychainThatCannotBeWrittenRaises14831) {
    const auto ca = certificate(pki().caCertPem);
    const auto server = certificate(pki().serverCertPem);
    auto properties = ZYRConnectionProperties::getInstance();
    properties->setTrustedCertificates(ZYRConnectionProperties::CertificateList{ca});
    ASSERT_TRUE(inKeychain(ca));

    const std::string keychain = platform::Keychain::standardPath().string();
    // The intact contents are saved so that the keychain can be brought back later with the CA
    // certificate still in it.
    const std::string good = testsupport::readFile(keychain);
    testsupport::writeFile(keychain, "damaged");
    // This object has an old certificate to take out, so it fails at removal, before the new one
    // is added.
    EXPECT_EQ(raised([&] { properties->setTrustedCertificates(ZYRConnectionProperties::CertificateList{server}); }),
              std::make_pair(14831, std::u16string(u"fail to remove certificate from key chain")));
    ASSERT_TRUE(properties->getTrustedCertificates());
    EXPECT_EQ(properties->getTrustedCertificates()->at(0), ca);  // the old list stays, to be removed later

    auto fresh = ZYRConnectionProperties::getInstance();
    // This object holds nothing to remove, so it gets as far as adding and fails there. The code
    // is the same and only the reason tells the two steps apart.
    EXPECT_EQ(raised([&] { fresh->setTrustedCertificates(ZYRConnectionProperties::CertificateList{server}); }),
              std::make_pair(14831, std::u16string(u"fail to add certificate to key chain")));
    ASSERT_TRUE(fresh->getTrustedCertificates());  // the new list is kept

    testsupport::writeFile(keychain, good);
    // With the contents restored, the list kept after the failed attempt still names the CA
    // certificate, so this retry can remove it and then add the server certificate.
    properties->setTrustedCertificates(ZYRConnectionProperties::CertificateList{server});
    EXPECT_FALSE(inKeychain(ca));
    EXPECT_TRUE(inKeychain(server));
}

TEST(ConnectionPropertyException, FactoriesMakeTheirOwnClass) {
    // A code alone leaves the reason absent, and a message alone leaves the code at 0.
    const auto withCode = ZYRConnectionPropertyException::connectionPropertyExceptionWithErrorCode(14853);
    EXPECT_EQ(withCode.errorCode(), 14853);
    EXPECT_EQ(withCode.reason(), std::nullopt);
    EXPECT_EQ(withCode.name(), u"ZYRConnectionPropertyException");
    const auto withMessage = ZYRConnectionPropertyException::withMessage(u"bad");
    EXPECT_EQ(withMessage.errorCode(), 0);
    EXPECT_EQ(withMessage.reason(), u"bad");
    // The reason is taken over from the wrapped exception, which stays available through cause().
    const auto withCause = ZYRConnectionPropertyException::withCause(std::make_exception_ptr(withMessage));
    EXPECT_EQ(withCause.reason(), u"bad");
    EXPECT_TRUE(withCause.cause());
    const auto plain = ZYRConnectionPropertyException::getInstance();
    EXPECT_EQ(plain.errorCode(), 0);
    EXPECT_EQ(plain.reason(), std::nullopt);
    // Caught as the application's runtime exception too.
    EXPECT_THROW(throw ZYRConnectionPropertyException::withMessage(u"x"), ZYRApplicationRuntimeException);
}

}  // namespace
}  // namespace objectlayer
