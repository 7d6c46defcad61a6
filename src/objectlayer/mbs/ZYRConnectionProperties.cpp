#include "objectlayer/mbs/ZYRConnectionProperties.h"

#include "objectlayer/mbs/MessagingClientLib.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "objectlayer/util/ZYRStringProperties.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "objectlayer/vault/ZYRLoginCertificate.h"
#include "objectlayer/vault/ZYRLoginCredentials.h"
#include "platform/crypto/CryptoError.h"
#include "platform/crypto/Digest.h"
#include "platform/keychain/Keychain.h"
#include "platform/net/Certificate.h"

namespace objectlayer {

namespace {

constexpr const char16_t* kValueSeparator = u",";

void wipe(ZYRConnectionProperties::Text& text) {
    if (text)
        platform::crypto::secureWipe(text->data(), text->size() * sizeof(char16_t));
    text.reset();
}

// The items of a comma-separated text (split: empty parts between commas count, an empty last part does not).
std::vector<std::u16string> splitValues(const std::u16string& text) {
    const auto list = ZYRStringList::split(text, kValueSeparator);
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < list->size(); ++i)
        out.push_back(list->item(i).value_or(u""));
    return out;
}

std::optional<ZYRConnectionProperties::NamedValues> namedValuesOf(const std::shared_ptr<ZYRStringProperties>& map) {
    if (!map)
        return std::nullopt;
    ZYRConnectionProperties::NamedValues out;
    for (const auto& [name, value] : map->dictionary()->entries())
        if (value)
            out.emplace_back(name, map->item(name));
    return out;
}

std::optional<MessagingClientLib::HttpValueLists> valueListsOf(
    const std::optional<ZYRConnectionProperties::NamedValues>& values) {
    if (!values)
        return std::nullopt;
    MessagingClientLib::HttpValueLists out;
    for (const auto& [name, value] : *values)
        out.emplace_back(name, splitValues(value.value_or(u"")));
    return out;
}

bool validProtocol(const std::u16string& text) {
    for (const std::u16string& part : splitValues(text)) {
        const std::u16string lower = ZYRStringUtil::toLowerCase(part);
        if (lower != u"http" && lower != u"https")
            return false;
    }
    return true;
}

// The keychain item of a trusted certificate: class Certificate, tagged with the digest of its DER bytes.
platform::KeychainQuery certificateQuery(const std::vector<uint8_t>& der) {
    platform::KeychainQuery query;
    query.itemClass = platform::KeychainClass::Certificate;
    query.attributes.applicationTag = platform::crypto::sha256(der);
    return query;
}

bool sameCertificates(const std::optional<ZYRConnectionProperties::CertificateList>& a,
                      const std::optional<ZYRConnectionProperties::CertificateList>& b) {
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    if (a->size() != b->size())
        return false;
    for (size_t i = 0; i < a->size(); ++i) {
        const auto& x = (*a)[i];
        const auto& y = (*b)[i];
        if (x != y && (!x || !y || x->der() != y->der()))
            return false;
    }
    return true;
}

[[noreturn]] void keychainFailure(const char16_t* message) {
    throw ZYRConnectionPropertyException::connectionPropertyExceptionWithErrorCode(
        ZYRConnectionProperties::kErrKeychain, std::u16string(message));
}

void removeFromKeychain(platform::Keychain& keychain, const ZYRConnectionProperties::CertificateList& certificates) {
    for (const auto& certificate : certificates) {
        if (!certificate)
            continue;
        const platform::KeychainStatus status = keychain.remove(certificateQuery(certificate->der()));
        if (status != platform::KeychainStatus::Success && status != platform::KeychainStatus::ItemNotFound)
            keychainFailure(u"fail to remove certificate from key chain");
    }
}

void addToKeychain(platform::Keychain& keychain, const ZYRConnectionProperties::CertificateList& certificates) {
    for (const auto& certificate : certificates) {
        if (!certificate)
            continue;
        platform::KeychainItem item;
        item.itemClass = platform::KeychainClass::Certificate;
        item.data = certificate->der();
        item.attributes.applicationTag = platform::crypto::sha256(item.data);
        item.attributes.label = certificate->subjectSummary();
        const platform::KeychainStatus status = keychain.add(item);
        if (status != platform::KeychainStatus::Success && status != platform::KeychainStatus::DuplicateItem)
            keychainFailure(u"fail to add certificate to key chain");
    }
}

}  // namespace

// ---- the exception -----------------------------------------------------------------------------------------------

ZYRConnectionPropertyException ZYRConnectionPropertyException::getInstance() {
    return ZYRConnectionPropertyException(0, std::nullopt);
}

ZYRConnectionPropertyException ZYRConnectionPropertyException::withMessage(std::optional<std::u16string> message) {
    return ZYRConnectionPropertyException(0, std::move(message));
}

ZYRConnectionPropertyException ZYRConnectionPropertyException::withCause(std::exception_ptr cause) {
    auto message = reasonOf(cause);
    return ZYRConnectionPropertyException(0, std::move(message), std::nullopt, std::move(cause));
}

// ---- the properties ----------------------------------------------------------------------------------------------

std::shared_ptr<ZYRConnectionProperties> ZYRConnectionProperties::getInstance() {
    return std::make_shared<ZYRConnectionProperties>();
}

ZYRConnectionProperties::~ZYRConnectionProperties() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (httpHeaders_ || httpCookies_) {
        httpHeaders_.reset();
        httpCookies_.reset();
        try {
            pushHeadersLocked();
        } catch (...) {
            // A client that cannot take the push keeps its table; a destructor has no one to tell.
        }
    }
    if (trustedCertificates_) {
        try {
            platform::Keychain keychain = platform::Keychain::standard();
            removeFromKeychain(keychain, *trustedCertificates_);
        } catch (...) {
            // Certificates that could not be removed stay; the next set of the same ones finds them there.
        }
    }
    wipe(password_);
    if (httpCredentials_)
        wipe(httpCredentials_->password);
}

#define KOLVAET_PLAIN_PROPERTY(getter, setter, field)                       \
    ZYRConnectionProperties::Text ZYRConnectionProperties::getter() const { \
        std::lock_guard<std::mutex> lock(mutex_);                           \
        return field;                                                       \
    }                                                                       \
    void ZYRConnectionProperties::setter(Text value) {                      \
        std::lock_guard<std::mutex> lock(mutex_);                           \
        field = std::move(value);                                           \
    }
KOLVAET_PLAIN_PROPERTY(activationCode, setActivationCode, activationCode_)
KOLVAET_PLAIN_PROPERTY(securityConfiguration, setSecurityConfiguration, securityConfiguration_)
KOLVAET_PLAIN_PROPERTY(serverName, setServerName, serverName_)
KOLVAET_PLAIN_PROPERTY(urlSuffix, setUrlSuffix, urlSuffix_)
KOLVAET_PLAIN_PROPERTY(farmId, setFarmId, farmId_)
#undef KOLVAET_PLAIN_PROPERTY

ZYRConnectionProperties::Text ZYRConnectionProperties::networkProtocol() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return networkProtocol_;
}

void ZYRConnectionProperties::setNetworkProtocol(const Text& protocol) {
    if (protocol && !validProtocol(*protocol))
        throw ZYRConnectionPropertyException::connectionPropertyExceptionWithErrorCode(
            kErrInvalidNetworkProtocol, std::u16string(u"Networkprotocol can only be 'http' or 'https'."));
    std::lock_guard<std::mutex> lock(mutex_);
    networkProtocol_ = protocol;
}

std::shared_ptr<ZYRLoginCredentials> ZYRConnectionProperties::loginCredentials() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return loginCredentials_ ? loginCredentials_->copy() : nullptr;
}

void ZYRConnectionProperties::setLoginCredentials(const std::shared_ptr<ZYRLoginCredentials>& credentials) {
    std::lock_guard<std::mutex> lock(mutex_);
    loginCredentials_ = credentials ? credentials->copy() : nullptr;
    if (loginCredentials_)
        setLoginInEffectLocked(loginCredentials_->username(), loginCredentials_->password());
}

void ZYRConnectionProperties::setUsername(Text user) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!loginCredentials_)
        loginCredentials_ = ZYRLoginCredentials::getInstance();
    loginCredentials_->setUsername(std::move(user));
    setLoginInEffectLocked(loginCredentials_->username(), loginCredentials_->password());
}

std::shared_ptr<ZYRLoginCertificate> ZYRConnectionProperties::loginCertificate() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return loginCertificate_;
}

void ZYRConnectionProperties::setLoginCertificate(std::shared_ptr<ZYRLoginCertificate> certificate) {
    std::lock_guard<std::mutex> lock(mutex_);
    loginCertificate_ = std::move(certificate);
    if (loginCertificate_)
        setLoginInEffectLocked(loginCertificate_->subjectCN(),
                               ZYRBase64Encoding::encode(loginCertificate_->signedCertificate()));
}

void ZYRConnectionProperties::setLoginInEffectLocked(Text username, Text password) {
    username_ = std::move(username);
    wipe(password_);
    password_ = std::move(password);
}

ZYRConnectionProperties::Text ZYRConnectionProperties::getUserName() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (username_ && !username_->empty() && securityConfiguration_ && !securityConfiguration_->empty() &&
        ZYRStringUtil::toLowerCase(*securityConfiguration_) != u"admin")
        return *username_ + u"@" + *securityConfiguration_;
    return username_;
}

ZYRConnectionProperties::Text ZYRConnectionProperties::getPassword() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return password_;
}

std::optional<ZYRConnectionProperties::NamedValues> ZYRConnectionProperties::httpHeaders() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return httpHeaders_;
}

void ZYRConnectionProperties::setHttpHeaders(const std::shared_ptr<ZYRStringProperties>& headers) {
    replaceAndPush(httpHeaders_, headers);
}

std::optional<ZYRConnectionProperties::NamedValues> ZYRConnectionProperties::httpCookies() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return httpCookies_;
}

void ZYRConnectionProperties::setHttpCookies(const std::shared_ptr<ZYRStringProperties>& cookies) {
    replaceAndPush(httpCookies_, cookies);
}

void ZYRConnectionProperties::replaceAndPush(std::optional<NamedValues>& field,
                                             const std::shared_ptr<ZYRStringProperties>& map) {
    auto values = namedValuesOf(map);
    std::lock_guard<std::mutex> lock(mutex_);
    if (values == field)
        return;
    field = std::move(values);
    pushHeadersLocked();
}

std::optional<ZYRConnectionProperties::HttpCredentials> ZYRConnectionProperties::httpCredentials() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return httpCredentials_;
}

void ZYRConnectionProperties::setHttpCredentials(const std::shared_ptr<ZYRLoginCredentials>& credentials) {
    std::optional<HttpCredentials> value;
    if (credentials)
        value = HttpCredentials{credentials->username(), credentials->password()};
    std::lock_guard<std::mutex> lock(mutex_);
    if (value == httpCredentials_) {
        if (value)
            wipe(value->password);
        return;
    }
    if (httpCredentials_)
        wipe(httpCredentials_->password);
    httpCredentials_ = std::move(value);
    pushHeadersLocked();
}

void ZYRConnectionProperties::setMessageLibHeaders() {
    std::lock_guard<std::mutex> lock(mutex_);
    pushHeadersLocked();
}

void ZYRConnectionProperties::pushHeadersLocked() {
    if (auto client = MessagingClientLib::getInstance())
        client->setHttpHeaders(valueListsOf(httpHeaders_), valueListsOf(httpCookies_));
}

std::optional<ZYRConnectionProperties::CertificateList> ZYRConnectionProperties::getTrustedCertificates() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return trustedCertificates_;
}

void ZYRConnectionProperties::setTrustedCertificates(std::optional<CertificateList> certificates) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sameCertificates(certificates, trustedCertificates_))
        return;
    platform::Keychain keychain = platform::Keychain::standard();
    if (trustedCertificates_) {
        removeFromKeychain(keychain, *trustedCertificates_);
        trustedCertificates_.reset();
    }
    trustedCertificates_ = std::move(certificates);
    if (trustedCertificates_)
        addToKeychain(keychain, *trustedCertificates_);
}

}  // namespace objectlayer
