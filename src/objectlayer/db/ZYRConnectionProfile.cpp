#include "objectlayer/db/ZYRConnectionProfile.h"

#include <limits>

#include "objectlayer/db/ZYRStreamParamItems.h"
#include "objectlayer/mbs/MessagingClientLib.h"
#include "objectlayer/mbs/ZYRApplication.h"
#include "objectlayer/mbs/ZYRConnectionProperties.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/trace/ZYRSqlTrace.h"
#include "objectlayer/util/MBOLogger.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "objectlayer/util/ZYRBaseException.h"
#include "objectlayer/util/ZYRBooleanUtil.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRNumberUtil.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "objectlayer/vault/ZYRLoginCertificate.h"
#include "objectlayer/vault/ZYRLoginCredentials.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/files/ApplicationHome.h"
#include "platform/text/Redaction.h"
#include "platform/text/TextOps.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

int32_t clampToInt32(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

using stream_params::findItem;
using stream_params::ItemMatch;

bool present(const std::optional<std::u16string>& text) {
    return text && !text->empty();
}

}  // namespace

void ZYRConnectionProfile::add(std::u16string_view key, const std::optional<std::u16string>& value) {
    if (!value)
        platform::throwInvalidArgument(platform::format(u"no value for connection profile property %@", key));
    std::lock_guard<std::mutex> lock(mutex_);
    settings_.insert_or_assign(std::u16string(key), *value);
}

void ZYRConnectionProfile::remove(std::u16string_view key) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = settings_.find(key); it != settings_.end())
        settings_.erase(it);
}

void ZYRConnectionProfile::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_.clear();
}

bool ZYRConnectionProfile::containsKey(std::u16string_view key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_.find(key) != settings_.end();
}

std::optional<std::u16string> ZYRConnectionProfile::item(std::u16string_view key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = settings_.find(key);
    if (it == settings_.end())
        return std::nullopt;
    return it->second;
}

ZYRConnectionProfile::Map ZYRConnectionProfile::internalMap() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_;
}

std::shared_ptr<ZYRStringList> ZYRConnectionProfile::keys() const {
    auto list = ZYRStringList::getInstance();
    for (const auto& [key, value] : internalMap())
        list->add(key);
    return list;
}

std::shared_ptr<ZYRStringList> ZYRConnectionProfile::values() const {
    auto list = ZYRStringList::getInstance();
    for (const auto& [key, value] : internalMap())
        list->add(value);
    return list;
}

std::u16string ZYRConnectionProfile::getString(std::u16string_view key) const {
    auto value = item(key);
    if (!value) {
        throw ZYRPersistenceException(0, platform::format(u"Missing required connection profile property: %@", key));
    }
    return std::move(*value);
}

std::u16string ZYRConnectionProfile::getStringWithDefault(std::u16string_view key,
                                                          std::u16string_view defaultValue) const {
    auto value = item(key);
    return value ? std::move(*value) : std::u16string(defaultValue);
}

bool ZYRConnectionProfile::getBooleanWithDefault(std::u16string_view key, bool defaultValue) const {
    auto value = item(key);
    return value ? ZYRBooleanUtil::getBoolean_s(value) : defaultValue;
}

int32_t ZYRConnectionProfile::getIntWithDefault(std::u16string_view key, int32_t defaultValue) const {
    auto value = item(key);
    return value ? ZYRNumberUtil::getInt_s(value) : defaultValue;
}

void ZYRConnectionProfile::setBoolean(std::u16string_view key, bool value) {
    add(key, std::u16string(value ? u"true" : u"false"));
}

void ZYRConnectionProfile::setInt(std::u16string_view key, int32_t value) {
    add(key, platform::format(u"%d", value));
}

std::shared_ptr<ZYRConnectionProfile> ZYRConnectionProfile::syncProfile() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return syncProfile_;
}

void ZYRConnectionProfile::setSyncProfile(std::shared_ptr<ZYRConnectionProfile> profile) {
    std::lock_guard<std::mutex> lock(mutex_);
    syncProfile_.swap(profile);
}

void ZYRConnectionProfile::setDatabaseName(const std::optional<std::u16string>& name) {
    add(u"databaseName", name);
}

void ZYRConnectionProfile::setEncryptionKey(const std::optional<std::u16string>& key) {
    if (key)
        add(u"encryptionKey", key);
}

void ZYRConnectionProfile::setCollation(const std::optional<std::u16string>& collation) {
    if (collation)
        add(u"collation", collation);
}

void ZYRConnectionProfile::setCacheSize(int32_t bytes) {
    setInt(u"cacheSize", bytes < 1 ? kDefaultCacheSize : bytes);
}

void ZYRConnectionProfile::setPageSize(int32_t bytes) {
    setInt(u"pageSize", bytes < 1 ? kDefaultPageSize : bytes);
}

void ZYRConnectionProfile::setClientId(const std::optional<std::u16string>& clientId) {
    add(u"clientId", clientId);
}

void ZYRConnectionProfile::setServerName(const std::optional<std::u16string>& host) {
    if (!host)
        return;
    add(u"qzHost", host);
    userDefinedServer_.store(true);
}

void ZYRConnectionProfile::setPortNumber(int32_t port) {
    if (port <= 0)
        return;
    setInt(u"qzPort", port);
    userDefinedPort_.store(true);
}

void ZYRConnectionProfile::setNetworkProtocol(const std::optional<std::u16string>& protocol) {
    if (!protocol)
        return;
    add(u"qzStreamType", protocol);
    userDefinedNetworkProtocol_.store(true);
}

void ZYRConnectionProfile::setNetworkStreamParams(const std::optional<std::u16string>& params) {
    if (!params)
        return;
    std::u16string items = *params;
    if (items.empty() || items.back() != u';')
        items += u';';
    const ItemMatch suffix = findItem(items, u"url_suffix");
    if (suffix.found) {
        if (!suffix.value.empty()) {
            add(u"qzUrlSuffix", platform::format(u"url_suffix=%@", suffix.value));
            userDefinedUrlSuffix_.store(true);
        }
        items = suffix.remainder;
    }
    if (!items.empty()) {
        items.pop_back();  // the ";" that ends the last item
        add(u"qzStreamParams", items);
        userDefinedNetworkStreamParams_.store(true);
    }
}

std::optional<std::u16string> ZYRConnectionProfile::getNetworkStreamParams() const {
    const auto suffix = item(u"qzUrlSuffix");
    const auto params = item(u"qzStreamParams");
    if (suffix && params)
        return platform::format(u"%@;%@", *suffix, *params);
    return suffix ? suffix : params;
}

void ZYRConnectionProfile::appendStreamParams(const std::u16string& value, const std::u16string& key) {
    auto existing = item(u"qzStreamParams");
    if (!existing) {
        add(u"qzStreamParams", platform::format(u"%@=%@", key, value));
        return;
    }
    std::u16string searched = *existing;
    if (searched.empty() || searched.back() != u';')
        searched += u';';
    std::u16string old;
    if (const ItemMatch match = findItem(searched, key); match.found) {
        old = match.value;
        existing = match.remainder;
    }
    std::u16string buffer = *existing;
    const std::u16string& chosen = old.empty() ? value : old;
    if (buffer.empty() || buffer.back() == u';')
        buffer += platform::format(u"%@=%@", key, chosen);
    else
        buffer += platform::format(u";%@=%@", key, chosen);
    add(u"qzStreamParams", buffer);
}

void ZYRConnectionProfile::setDomainName(const std::optional<std::u16string>& domain) {
    if (!domain)
        return;
    add(u"domainName", domain);
    remove(u"upa");
    userDefinedDomainName_.store(true);
}

std::u16string ZYRConnectionProfile::getDomainName() const {
    if (auto domain = item(u"domainName"))
        return std::move(*domain);
    if (auto domain = ZYRApplication::domainName())
        return std::move(*domain);
    return u"default";
}

void ZYRConnectionProfile::setUser(const std::optional<std::u16string>& user) {
    add(u"user", user);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!credentials_)
            credentials_ = ZYRLoginCredentials::getInstance();
        credentials_->setUsername(user);
    }
    remove(u"upa");
}

void ZYRConnectionProfile::setPassword(const std::optional<std::u16string>& password) {
    add(u"password", password);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!credentials_)
            credentials_ = ZYRLoginCredentials::getInstance();
        credentials_->setPassword(password);
    }
    remove(u"upa");
}

std::shared_ptr<ZYRLoginCredentials> ZYRConnectionProfile::credentials() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return credentials_;
}

void ZYRConnectionProfile::setCredentials(std::shared_ptr<ZYRLoginCredentials> credentials) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (credentials_ == credentials)
            return;
        credentials_ = std::move(credentials);
    }
    remove(u"upa");
}

std::shared_ptr<ZYRLoginCertificate> ZYRConnectionProfile::certificate() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return certificate_;
}

void ZYRConnectionProfile::setCertificate(std::shared_ptr<ZYRLoginCertificate> certificate) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (certificate_ == certificate)
            return;
        certificate_ = std::move(certificate);
    }
    remove(u"upa");
}

std::optional<std::u16string> ZYRConnectionProfile::getUser() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (certificate_)
        return certificate_->subjectCN();
    if (credentials_)
        return credentials_->username();
    return std::nullopt;
}

std::optional<std::u16string> ZYRConnectionProfile::getPassword() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (certificate_)
        return ZYRBase64Encoding::encode(certificate_->signedCertificate());
    if (credentials_)
        return credentials_->password();
    return std::nullopt;
}

uint32_t ZYRConnectionProfile::getPasswordHash() const {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!certificate_ && !credentials_)
            return 0;
    }
    return static_cast<uint32_t>(ZYRStringUtil::hashCode(getPassword()));
}

std::optional<std::u16string> ZYRConnectionProfile::getUPA() {
    if (auto cached = item(u"upa"))
        return cached;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!certificate_ && !credentials_)
            return std::nullopt;
    }
    const std::optional<std::u16string> user = getUser();
    const std::optional<std::u16string> password = getPassword();
    const std::u16string domain = getDomainName();
    const std::u16string userText = user.value_or(u"");
    const std::u16string passwordText = password.value_or(u"");
    const std::u16string text = domain.empty() || domain == u"default"
                                    ? platform::format(u"%@%@%@", userText, u":", passwordText)
                                    : platform::format(u"%@%@%@%@%@", userText, u"@", domain, u":", passwordText);
    const std::string utf8 = platform::u8(text);
    std::u16string upa = ZYRBase64Encoding::encode(std::vector<uint8_t>(utf8.begin(), utf8.end()));
    add(u"upa", upa);
    return upa;
}

void ZYRConnectionProfile::applyPropertiesFromApplication() {
    if (!ZYRApplication::isConnectionInfoConfigured())
        return;
    const auto application = ZYRApplication::getInstance();
    if (!application)
        return;
    if (const auto properties = application->connectionProperties()) {
        if (!credentials()) {
            if (const auto login = properties->loginCredentials()) {
                if (login->username())
                    setUser(login->username());
                if (login->password())
                    setPassword(login->password());
            }
        }
        if (!certificate())
            setCertificate(properties->loginCertificate());
    }
    const auto settings = application->applicationSettings();
    if (!settings)
        return;

    if (const auto host = settings->getStringFromSettings(u"SyncServerHost"); present(host) && !isUserDefinedServer())
        add(u"qzHost", host);
    if (const auto port = settings->getStringFromSettings(u"SyncServerPort"); present(port) && !isUserDefinedPort()) {
        if (const int32_t number = ZYRNumberUtil::getInt_s(port); number != 0)
            setInt(u"qzPort", number);
    }
    if (const auto protocol = settings->getStringFromSettings(u"SyncServerProtocol");
        present(protocol) && !isUserDefinedNetworkProtocol()) {
        add(u"qzStreamType", std::u16string(platform::equalsIgnoringCase(*protocol, u"https") ? u"https" : u"http"));
    }
    if (const auto params = settings->getStringFromSettings(u"SyncServerStreamParams");
        present(params) && !isUserDefinedNetworkStreamParams()) {
        add(u"qzStreamParams", params);
    }
    if (const auto certificates = settings->getStringFromSettings(u"SyncTrustedCertificates"))
        appendStreamParams(*certificates, u"trusted_certificates");
    if (settings->getBooleanProperty(ZYRApplicationSettings::kE2eeEnabledProperty)) {
        const auto key = settings->getStringFromSettings(u"SyncE2EEEncryptionKey");
        const auto type = settings->getStringProperty(ZYRApplicationSettings::kE2eeTypeProperty);
        if (key && present(type)) {
            appendStreamParams(*key, u"e2ee_public_key");
            appendStreamParams(*type, u"e2ee_type");
        }
    }
    if (const auto suffix = settings->getStringFromSettings(u"SyncServerUrlSuffix");
        present(suffix) && !isUserDefinedUrlSuffix()) {
        static constexpr std::u16string_view kPrefix = u"url_suffix=";
        const bool prefixed = suffix->size() >= kPrefix.size() &&
                              platform::equalsIgnoringCase(suffix->substr(0, kPrefix.size()), kPrefix);
        add(u"qzUrlSuffix", prefixed ? *suffix : platform::format(u"url_suffix=%@", *suffix));
    }
    if (const auto domain = settings->domainName(); present(domain) && !isUserDefinedDomainName())
        add(u"domainName", domain);
}

std::u16string ZYRConnectionProfile::description() const {
    std::u16string text = u"ZYRConnectionProfile {";
    bool first = true;
    for (const auto& [key, value] : internalMap()) {
        if (!first)
            text += u"; ";
        first = false;
        text += key;
        text += u" = ";
        text += platform::redactValue(key, value);
    }
    text += u"}";
    return text;
}

void ZYRConnectionProfile::initTrace() {
    if (initTraceCalled_.load())
        return;
    std::lock_guard<std::mutex> initLock(initTraceMutex_);
    if (initTraceCalled_.load())
        return;

    const std::shared_ptr<MessagingClientLib> client = MessagingClientLib::getInstance();
    std::u16string directory;
    std::u16string fileName;
    try {
        int32_t level = kDefaultTraceLevel;
        int64_t size = kDefaultTraceFileSize;
        if (client && MessagingClientLib::isApplicationRegistered()) {
            level = ZYRNumberUtil::getInt_n(client->getConfigProperty(MessagingClientLib::kServerTraceLevelProperty));
            size = 0;
        }
        switch (level) {
            case 2:
                ZYRCFSCTrace::setTraceLevel(1);
                break;
            case 4:
                ZYRCFSCTrace::setTraceLevel(2);
                break;
            case 3:
                setBoolean(u"enableTrace", true);
                setBoolean(u"withPayload", false);
                break;
            case 5:
                setBoolean(u"enableTrace", true);
                setBoolean(u"withPayload", true);
                break;
            default:
                setBoolean(u"enableTrace", false);
                setBoolean(u"withPayload", false);
                break;
        }
        if (size == 0 && client) {
            size = static_cast<int64_t>(
                       ZYRNumberUtil::getInt_n(client->getConfigProperty(MessagingClientLib::kTraceFileSizeProperty))) *
                   1024;
        }
        setInt(u"maxTraceFileSize", clampToInt32(size));

        directory = platform::format(u"%@/", platform::u16(platform::ApplicationHome::caches().string()));
        fileName = platform::format(u"%@_log.txt", getString(u"packageName"));
        add(u"traceFile", platform::format(u"%@%@", directory, fileName));
    } catch (...) {
        // The trace file is optional: settings that cannot be read leave the profile without one, and the failure is
        // traced.
        const auto [name, reason] = platform::describeCurrentException();
        const std::u16string text = platform::format(u"fail to getConfigProperty %@: %@ ", name, reason);
        MBO_LOG(2, u"%@", text);
        ZYRCFSCTrace::logError(text);
        return;
    }

    if (client) {
        try {
            client->addTraceFileForUpload(directory, fileName);
            client->addTraceFileForUpload(directory, platform::format(u"%@.bak", fileName));
        } catch (...) {
            // The trace file is optional: one the messaging client cannot take for upload is traced and left out.
            const std::u16string text = u"fail to call addTraceFileForUpload for adding trace file";
            MBO_LOG(2, u"%@", text);
            ZYRCFSCTrace::logError(text);
        }
    }
    initTraceCalled_.store(true);
}

void ZYRConnectionProfile::enableTrace(bool on) {
    enableTrace(on, false);
}

void ZYRConnectionProfile::enableTrace(bool on, bool withPayload) {
    initTrace();
    setBoolean(u"enableTrace", on);
    setBoolean(u"withPayload", withPayload);
}

}  // namespace objectlayer
