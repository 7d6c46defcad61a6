// ZYRApplicationSettingsStore: the application settings the server pushes (connection id, custom values 1 to 4,
// domain name, the synchronisation server's host, port, protocol, URL suffix and stream parameters, the end-to-end
// encryption key and the trusted certificates), cached as they are found, and the tracking of the four arrivals
// that complete a registration: the domain name (7), the encryption key (-9002), the trusted certificates (-9001)
// and the end of the server's settings exchange (20000). When all four have arrived while the device is not
// registered, the application object becomes registered (203) and its callback is told, once.
//
// Values not cached are read from the messaging client's configuration properties (through the installed
// MessagingClientLib), the connection id from its device id, the key and the certificates from the security-file
// sources the security files install.
//
// Threads: any thread; one mutex guards the cache and no callback runs under it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "objectlayer/mbs/ZYRApplication.h"
#include "platform/core/Object.h"

namespace objectlayer {

class ZYRApplicationSettingsStore final : public ZYRApplicationSettings {
  public:
    // Change ids of the arrivals.
    static constexpr int32_t kE2eeKeyArrived = -9002;
    static constexpr int32_t kCertificatesArrived = -9001;
    static constexpr int32_t kDomainNameArrived = 7;
    static constexpr int32_t kSettingsExchangeComplete = 20000;

    using SecurityFileSource = std::function<std::optional<std::u16string>()>;
    // The sources of "SyncE2EEEncryptionKey" and "SyncTrustedCertificates" (empty functions: none).
    static void setSecurityFileSources(SecurityFileSource e2eeKey, SecurityFileSource trustedCertificates);

    static std::shared_ptr<ZYRApplicationSettingsStore> getInstance();

    std::optional<std::u16string> connectionId() const override;
    std::optional<std::u16string> custom1() const { return getStringFromSettings(u"Custom1"); }
    std::optional<std::u16string> custom2() const { return getStringFromSettings(u"Custom2"); }
    std::optional<std::u16string> custom3() const { return getStringFromSettings(u"Custom3"); }
    std::optional<std::u16string> custom4() const { return getStringFromSettings(u"Custom4"); }
    std::optional<std::u16string> domainName() const override;

    // The cached value's text, else the value from its source (cached when present and not empty).
    std::optional<std::u16string> getStringFromSettings(std::u16string_view name) const override;
    std::optional<std::u16string> getStringProperty(int32_t propertyId) const override;
    bool getBooleanProperty(int32_t propertyId) const override;
    int64_t getIntegerProperty(int32_t propertyId) const;

    // Replaces the cached value of `key`; ignored when either is absent.
    void addValueForKey(platform::ObjectPtr value, std::optional<std::u16string> key);
    bool containsKey(std::u16string_view key) const;
    bool containsValue(const platform::ObjectPtr& value) const;
    platform::ObjectPtr item(std::u16string_view key) const;
    size_t size() const;
    std::vector<std::u16string> keys() const;
    std::vector<platform::ObjectPtr> values() const;

    bool isApplicationSettingsAvailable(bool strict);
    void onConfigurationChange(int32_t changeId);
    // Empties the cache and forgets every arrival but the settings exchange's.
    void internal_reset();

    bool isSettingAvailable() const { return isSettingAvailable_.load(); }
    bool e2eeKeyNotified() const { return e2eeKeyNotified_.load(); }
    bool certificateNotified() const { return certificateNotified_.load(); }
    bool domainNotified() const { return domainNotified_.load(); }
    bool settingExchangeCompleted() const { return settingExchangeCompleted_.load(); }

  private:
    std::optional<std::u16string> cachedText(std::u16string_view name) const;
    void cache(std::u16string name, platform::ObjectPtr value) const;

    mutable std::mutex mutex_;
    mutable std::vector<std::pair<std::u16string, platform::ObjectPtr>> dict_;  // guarded by mutex_
    std::atomic<bool> isSettingAvailable_{false};
    std::atomic<bool> e2eeKeyNotified_{false};
    std::atomic<bool> certificateNotified_{false};
    std::atomic<bool> domainNotified_{false};
    std::atomic<bool> settingExchangeCompleted_{false};
    std::atomic<bool> registrationReported_{false};  // since the last reset
};

}  // namespace objectlayer
