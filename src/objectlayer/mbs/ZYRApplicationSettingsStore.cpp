#include "objectlayer/mbs/ZYRApplicationSettingsStore.h"

#include <algorithm>

#include "objectlayer/mbs/MessagingClientLib.h"
#include "objectlayer/mbs/ZYRApplicationErrors.h"

namespace objectlayer {

namespace {

struct SettingSource {
    const char16_t* name;
    int32_t propertyId;
};
constexpr SettingSource kPropertySources[] = {
    {u"Custom1", 2300},          {u"Custom2", 2301},        {u"Custom3", 2302},
    {u"Custom4", 2303},          {u"DomainName", 7},        {u"SyncServerHost", 8},
    {u"SyncServerPort", 9},      {u"SyncServerProtocol", 10}, {u"SyncServerUrlSuffix", 11},
    {u"SyncServerStreamParams", 12},
};
constexpr const char16_t* kE2eeKeyName = u"SyncE2EEEncryptionKey";
constexpr const char16_t* kCertificatesName = u"SyncTrustedCertificates";
constexpr int32_t kDomainNameProperty = 7;

struct Sources {
    std::mutex mutex;
    ZYRApplicationSettingsStore::SecurityFileSource e2eeKey;              // guarded by mutex
    ZYRApplicationSettingsStore::SecurityFileSource trustedCertificates;  // guarded by mutex
};
Sources& sources() {
    static Sources s;
    return s;
}

int32_t propertyOf(std::u16string_view name) {
    for (const SettingSource& s : kPropertySources)
        if (name == s.name)
            return s.propertyId;
    return 0;
}

// The configuration property, or nullptr when there is no client or it cannot be read.
platform::ObjectPtr readProperty(int32_t propertyId) {
    auto client = MessagingClientLib::getInstance();
    if (!client)
        return nullptr;
    try {
        return client->getConfigProperty(propertyId);
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::optional<std::u16string> textOf(const platform::ObjectPtr& value) {
    if (!value)
        return std::nullopt;
    return value->description();
}

}  // namespace

void ZYRApplicationSettingsStore::setSecurityFileSources(SecurityFileSource e2eeKey,
                                                         SecurityFileSource trustedCertificates) {
    Sources& s = sources();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.e2eeKey = std::move(e2eeKey);
    s.trustedCertificates = std::move(trustedCertificates);
}

std::shared_ptr<ZYRApplicationSettingsStore> ZYRApplicationSettingsStore::getInstance() {
    return std::make_shared<ZYRApplicationSettingsStore>();
}

std::optional<std::u16string> ZYRApplicationSettingsStore::cachedText(std::u16string_view name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [key, value] : dict_)
        if (key == name)
            return textOf(value);
    return std::nullopt;
}

void ZYRApplicationSettingsStore::cache(std::u16string name, platform::ObjectPtr value) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& entry : dict_)
        if (entry.first == name) {
            entry.second = std::move(value);
            return;
        }
    dict_.emplace_back(std::move(name), std::move(value));
}

std::optional<std::u16string> ZYRApplicationSettingsStore::connectionId() const {
    if (auto cached = cachedText(u"ConnectionId"))
        return cached;
    auto client = MessagingClientLib::getInstance();
    if (!client)
        return std::nullopt;
    std::u16string id = client->getDeviceID();
    cache(u"ConnectionId", std::make_shared<platform::StringBox>(id));
    return id;
}

std::optional<std::u16string> ZYRApplicationSettingsStore::domainName() const {
    auto cached = cachedText(u"DomainName");
    if (cached && !cached->empty())
        return cached;
    auto value = textOf(readProperty(kDomainNameProperty));
    if (value)
        cache(u"DomainName", std::make_shared<platform::StringBox>(*value));
    return value ? value : cached;
}

std::optional<std::u16string> ZYRApplicationSettingsStore::getStringFromSettings(std::u16string_view name) const {
    if (auto cached = cachedText(name))
        return cached;
    std::optional<std::u16string> value;
    if (name == kE2eeKeyName || name == kCertificatesName) {
        SecurityFileSource source;
        {
            Sources& s = sources();
            std::lock_guard<std::mutex> lock(s.mutex);
            source = name == kE2eeKeyName ? s.e2eeKey : s.trustedCertificates;
        }
        if (source)
            value = source();
    } else {
        value = textOf(readProperty(propertyOf(name)));
    }
    if (value && !value->empty())
        cache(std::u16string(name), std::make_shared<platform::StringBox>(*value));
    return value;
}

std::optional<std::u16string> ZYRApplicationSettingsStore::getStringProperty(int32_t propertyId) const {
    return textOf(readProperty(propertyId));
}

bool ZYRApplicationSettingsStore::getBooleanProperty(int32_t propertyId) const {
    auto value = readProperty(propertyId);
    if (auto number = std::dynamic_pointer_cast<platform::NumberBox>(value))
        return number->boolValue();
    auto text = textOf(value);
    return text && (*text == u"true" || *text == u"1" || *text == u"YES" || *text == u"yes");
}

int64_t ZYRApplicationSettingsStore::getIntegerProperty(int32_t propertyId) const {
    auto value = readProperty(propertyId);
    if (auto number = std::dynamic_pointer_cast<platform::NumberBox>(value))
        return number->int64Value();
    return 0;
}

void ZYRApplicationSettingsStore::addValueForKey(platform::ObjectPtr value, std::optional<std::u16string> key) {
    if (!value || !key)
        return;
    cache(std::move(*key), std::move(value));
}

bool ZYRApplicationSettingsStore::containsKey(std::u16string_view key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(dict_.begin(), dict_.end(), [&](const auto& e) { return e.first == key; });
}

bool ZYRApplicationSettingsStore::containsValue(const platform::ObjectPtr& value) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(dict_.begin(), dict_.end(), [&](const auto& e) { return platform::isEqual(e.second.get(), value.get()); });
}

platform::ObjectPtr ZYRApplicationSettingsStore::item(std::u16string_view key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [name, value] : dict_)
        if (name == key)
            return value;
    return nullptr;
}

size_t ZYRApplicationSettingsStore::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dict_.size();
}

std::vector<std::u16string> ZYRApplicationSettingsStore::keys() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::u16string> out;
    for (const auto& entry : dict_)
        out.push_back(entry.first);
    return out;
}

std::vector<platform::ObjectPtr> ZYRApplicationSettingsStore::values() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<platform::ObjectPtr> out;
    for (const auto& entry : dict_)
        out.push_back(entry.second);
    return out;
}

bool ZYRApplicationSettingsStore::isApplicationSettingsAvailable(bool strict) {
    try {
        const auto domain = domainName();
        if (domain && !domain->empty())
            domainNotified_.store(true);
        if (getStringFromSettings(kE2eeKeyName))
            e2eeKeyNotified_.store(true);
        if (getStringFromSettings(kCertificatesName))
            certificateNotified_.store(true);
        if (domainNotified_ && e2eeKeyNotified_ && certificateNotified_)
            isSettingAvailable_.store(true);
        else if (!strict && domainNotified_ && !e2eeKeyNotified_ && !certificateNotified_)
            isSettingAvailable_.store(true);
    } catch (const std::exception&) {
        isSettingAvailable_.store(false);
    }
    return isSettingAvailable_.load();
}

void ZYRApplicationSettingsStore::onConfigurationChange(int32_t changeId) {
    auto application = ZYRApplication::getInstance();
    if (application && application->registrationStatus() == kRegistrationRegistered)
        return;
    switch (changeId) {
        case kE2eeKeyArrived: e2eeKeyNotified_.store(true); break;
        case kCertificatesArrived: certificateNotified_.store(true); break;
        case kDomainNameArrived: domainNotified_.store(true); break;
        case kSettingsExchangeComplete: settingExchangeCompleted_.store(true); break;
        default: return;
    }
    if (!(e2eeKeyNotified_ && certificateNotified_ && domainNotified_ && settingExchangeCompleted_))
        return;
    isSettingAvailable_.store(true);
    // The last arrival, seen by one thread only: the registration is reported once.
    if (registrationReported_.exchange(true))
        return;
    if (!application)
        return;
    application->setRegistrationStatus(kRegistrationRegistered);
    if (auto callback = application->applicationCallback())
        callback->onRegistrationStatusChanged(kRegistrationRegistered, 0, std::nullopt);
}

void ZYRApplicationSettingsStore::internal_reset() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dict_.clear();
    }
    isSettingAvailable_.store(false);
    e2eeKeyNotified_.store(false);
    domainNotified_.store(false);
    certificateNotified_.store(false);
    registrationReported_.store(false);
}

}  // namespace objectlayer
