/*
 * Checks that login names, client certificates and keychain credentials survive being stored and
 * read back, and that bad input is refused with a distinct error. The login objects are written to
 * a vault under a key and loaded from it again, while the credential store reads certificates and
 * identities straight from the keychain on refresh. The tests share one generated PKI, but each
 * has its own home and keychain from the base fixture.
 */
#include <gtest/gtest.h>

#include "VaultFixture.h"
#include "objectlayer/vault/MCLCredentials.h"
#include "objectlayer/vault/ZYRLoginCertificate.h"
#include "objectlayer/vault/ZYRLoginCredentials.h"
#include "platform/text/Utf.h"
#include "support/httpserver/TestPki.h"

namespace objectlayer {
namespace {

using testing::bytes;

class CredentialsTest : public testing::VaultFixture {
  protected:
    // One throw-away PKI for the suite: key generation is the slow part.
    static const testsupport::TestPki& pki() {
        // Declared before the PKI that lives in it, so the folder is destroyed after it: function
        // statics go in reverse order of construction.
        static testsupport::TempDir folder("vault-pki");
        static testsupport::TestPki instance(folder.path().string(), 1024);
        return instance;
    }
};

TEST_F(CredentialsTest, LoginCredentialsAreValuesKeptInTheVault) {
    auto credentials = ZYRLoginCredentials::getInstance();
    EXPECT_FALSE(credentials->username());
    EXPECT_FALSE(credentials->password());
    credentials->setUsername(u"rep01");
    credentials->setPassword(u"s3cret");
    auto copy = credentials->copy();
    copy->setUsername(u"other");
    EXPECT_EQ(credentials->username(), u"rep01") << "a copy is independent";

    auto vault = DataVault::createVault(u"creds", u"pw", u"salt");
    credentials->saveToVault(*vault, u"login");
    // Drops the open vault object, so the next getVault builds a new, locked one and the values
    // loaded below come from the keychain instead of memory.
    DataVault::forgetOpenVaults();
    vault = DataVault::getVault(u"creds");
    vault->unlock(u"pw", u"salt");
    auto loaded = ZYRLoginCredentials::loadFromVault(*vault, u"login");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->username(), u"rep01");
    EXPECT_EQ(loaded->password(), u"s3cret");

    // An absent password removes the stored one.
    loaded->setPassword(std::nullopt);
    loaded->saveToVault(*vault, u"login");
    auto again = ZYRLoginCredentials::loadFromVault(*vault, u"login");
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->password());
    // A key that was never saved gives a null pointer, not an exception.
    EXPECT_EQ(ZYRLoginCredentials::loadFromVault(*vault, u"nobody"), nullptr);
}

TEST_F(CredentialsTest, LoginCertificateImportsAndIsKeptInTheVault) {
    const auto p12 = bytes(pki().clientP12);
    const std::u16string password = platform::u16(pki().clientP12Password);
    auto certificate = ZYRLoginCertificate::fromPkcs12(p12, password, u"client.p12");
    ASSERT_TRUE(certificate->getIdentityKey());
    ASSERT_TRUE(certificate->subjectCN());
    EXPECT_FALSE(certificate->subjectCN()->empty());
    EXPECT_FALSE(certificate->signedCertificate().empty());
    EXPECT_EQ(certificate->getRawPKCS12Data(), p12);

    try {
        ZYRLoginCertificate::fromPkcs12(p12, u"wrong");
        FAIL() << "a wrong PKCS#12 password was accepted";
    } catch (const DataVaultException& exception) {
        EXPECT_EQ(exception.code(), DataVaultErrorCode::InvalidPassword);
    }
    // Bytes that are no PKCS#12 container fail even with the right password; here just the
    // exception type is checked, not its code.
    EXPECT_THROW(ZYRLoginCertificate::fromPkcs12(bytes("junk"), password), DataVaultException);

    auto vault = DataVault::createVault(u"certs", u"pw", u"salt");
    certificate->saveToVault(*vault, u"login");
    auto loaded = ZYRLoginCertificate::loadFromVault(*vault, u"login");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->subjectCN(), certificate->subjectCN());
    EXPECT_EQ(loaded->signedCertificate(), certificate->signedCertificate());
    EXPECT_EQ(loaded->getFileName(), u"client.p12");
    EXPECT_EQ(ZYRLoginCertificate::loadFromVault(*vault, u"other"), nullptr);
}

TEST_F(CredentialsTest, CredentialStoreLoadsCertificatesAndIdentitiesFromTheKeychain) {
    platform::Keychain keychain = platform::Keychain::standard();
    MCLCredentials store;
    // The home is new, so there is nothing to load yet; that is a success with an empty list.
    EXPECT_EQ(store.refresh(), platform::KeychainStatus::Success);
    EXPECT_TRUE(store.certificates().empty());

    ASSERT_EQ(MCLCredentials::addCertificate(keychain, bytes(pki().caCertDer), "test CA"),
              platform::KeychainStatus::Success);
    ASSERT_EQ(MCLCredentials::addIdentity(keychain, bytes(pki().clientP12), pki().clientP12Password, "client"),
              platform::KeychainStatus::Success);
    // This and the next call must leave nothing behind: the sizes of 1 checked after the refresh
    // would otherwise be 2.
    EXPECT_EQ(MCLCredentials::addCertificate(keychain, bytes("not DER"), "bad"),
              platform::KeychainStatus::InvalidArgument);
    EXPECT_EQ(MCLCredentials::addIdentity(keychain, bytes(pki().clientP12), "wrong", "bad"),
              platform::KeychainStatus::InvalidArgument);

    // The store was last refreshed while the keychain was empty, so the items added since then
    // appear after this call.
    ASSERT_EQ(store.refresh(), platform::KeychainStatus::Success);
    ASSERT_EQ(store.certificates().size(), 1u);
    EXPECT_EQ(store.certificates()[0]->der(), bytes(pki().caCertDer));
    EXPECT_EQ(store.identities().size(), 1u);
    EXPECT_EQ(store.skipped(), 0);

    // A keychain that does not read keeps what was loaded.
    testsupport::writeFile(keychain.path().string(), "damaged");
    // The refresh reports the damage but does not clear the list, so a caller must look at the
    // status to know that the content is old.
    EXPECT_EQ(store.refresh(), platform::KeychainStatus::Corrupted);
    EXPECT_EQ(store.certificates().size(), 1u);
}

}  // namespace
}  // namespace objectlayer
