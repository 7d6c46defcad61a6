// ZYRConnectionProfile: a package database's connection profile or synchronisation profile, a map of named
// settings held as texts with typed getters and setters.
//
// Every package database has two: the database profile, which holds the synchronisation profile as its
// syncProfile(). Booleans are stored as "true"/"false" and read as true exactly when the text equals "true"
// ignoring case; integers are stored as decimal text and read as 32-bit integers (ZYRNumberUtil::getInt_s).
//
// Trace settings ("enableTrace", "withPayload", "traceFile", "maxTraceFileSize") are filled once per profile by
// initTrace() from the messaging client's trace configuration; the SQL trace reads them through ZYRTraceProfile.
//
// Named properties read and write their keys with the defaults below (port 2480, protocol "tcpip", cache size
// 10485760, page size 4096, asynchronous replay and compression on). The setters of server, port, protocol,
// stream parameters, URL suffix and domain mark the value as the application's own: the settings the server
// pushes (applyPropertiesFromApplication) never replace such a value.
//
// description() lists every setting with the values of secret names (keys, passwords, "upa") written as "***";
// the credentials and the certificate are never described.
//
// Errors: getString() of a missing key throws ZYRPersistenceException (code 0) "Missing required connection
// profile property: <key>"; storing an absent value throws platform::Exception "InvalidArgumentException".
// Threads: the settings are guarded by the profile's own mutex, so a profile may be read and written from any
// thread (the trace reads it from every thread that uses the package database); initTrace() runs once even when
// threads race to the first call. The mutex is never held while the messaging client runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "objectlayer/trace/ZYRTraceProfile.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Object.h"

namespace objectlayer {

class ZYRLoginCertificate;
class ZYRLoginCredentials;

class ZYRConnectionProfile : public platform::Object, public ZYRTraceProfile {
  public:
    using Map = std::map<std::u16string, std::u16string, std::less<>>;

    // The level and size used while there is no messaging client or the application is not registered.
    static constexpr int32_t kDefaultTraceLevel = 1;
    static constexpr int32_t kDefaultTraceFileSize = 51200;

    // An empty map, maxDbConnections 2, trace not initialised, no synchronisation profile.
    ZYRConnectionProfile() = default;
    static std::shared_ptr<ZYRConnectionProfile> getInstance() { return std::make_shared<ZYRConnectionProfile>(); }
    static std::shared_ptr<ZYRConnectionProfile> newInstance() { return getInstance(); }

    // Map operations, without conversion or defaults.
    void add(std::u16string_view key, const std::optional<std::u16string>& value);
    void setString(std::u16string_view key, const std::optional<std::u16string>& value) { add(key, value); }
    void remove(std::u16string_view key);
    void clear();
    bool containsKey(std::u16string_view key) const;
    // The stored text, or nullopt.
    std::optional<std::u16string> item(std::u16string_view key) const;
    // A copy of the settings.
    Map internalMap() const;
    // New lists of the keys and of the values, in the map's order.
    std::shared_ptr<ZYRStringList> keys() const;
    std::shared_ptr<ZYRStringList> values() const;

    // Typed getters and setters.
    std::u16string getString(std::u16string_view key) const override;
    std::u16string getStringWithDefault(std::u16string_view key, std::u16string_view defaultValue) const;
    bool getBoolean(std::u16string_view key) const { return getBooleanWithDefault(key, false); }
    bool getBooleanWithDefault(std::u16string_view key, bool defaultValue) const override;
    int32_t getInt(std::u16string_view key) const { return getIntWithDefault(key, 0); }
    int32_t getIntWithDefault(std::u16string_view key, int32_t defaultValue) const override;
    void setBoolean(std::u16string_view key, bool value);
    void setInt(std::u16string_view key, int32_t value);

    // The synchronisation profile of a database profile; nullptr in a synchronisation profile.
    std::shared_ptr<ZYRConnectionProfile> syncProfile() const;
    void setSyncProfile(std::shared_ptr<ZYRConnectionProfile> profile);
    std::shared_ptr<ZYRTraceProfile> syncTraceProfile() const override { return syncProfile(); }

    int32_t maxDbConnections() const { return maxDbConnections_.load(); }
    void setMaxDbConnections(int32_t value) { maxDbConnections_.store(value); }
    bool initTraceCalled() const { return initTraceCalled_.load(); }
    void setInitTraceCalled(bool value) { initTraceCalled_.store(value); }

    // Named properties.
    static constexpr int32_t kDefaultCacheSize = 10485760;  // bytes of engine cache when none is set
    static constexpr int32_t kDefaultPageSize = 4096;       // bytes per page of a new database
    static constexpr int32_t kDefaultPortNumber = 2480;     // the synchronisation server's usual port

    void setDatabaseName(const std::optional<std::u16string>& name);
    std::optional<std::u16string> databaseName() const { return item(u"databaseName"); }
    // The database key; an absent key leaves the stored one in place.
    void setEncryptionKey(const std::optional<std::u16string>& key);
    std::optional<std::u16string> encryptionKey() const { return item(u"encryptionKey"); }
    std::optional<std::u16string> getEncryptionKey() const { return encryptionKey(); }
    void setCollation(const std::optional<std::u16string>& collation);
    std::optional<std::u16string> collation() const { return item(u"collation"); }
    std::optional<std::u16string> getCollation() const { return collation(); }
    // A value below 1 stores the default.
    void setCacheSize(int32_t bytes);
    int32_t cacheSize() const { return getCacheSize(); }
    int32_t getCacheSize() const { return getIntWithDefault(u"cacheSize", kDefaultCacheSize); }
    void setPageSize(int32_t bytes);
    int32_t getPageSize() const { return getIntWithDefault(u"pageSize", kDefaultPageSize); }
    void setClientId(const std::optional<std::u16string>& clientId);
    void setAsyncReplay(bool on) { setBoolean(u"asyncReplay", on); }
    bool getAsyncReplay() const { return getBooleanWithDefault(u"asyncReplay", true); }
    void setZlibCompression(bool on) { setBoolean(u"zlibCompression", on); }
    bool getZlibCompression() const { return getBooleanWithDefault(u"zlibCompression", true); }
    void setResumeSynchronization(bool on) { setBoolean(u"resumeSync", on); }
    bool getResumeSynchornization() const { return getBooleanWithDefault(u"resumeSync", false); }
    // For tests only, never for an application: false opens the database file without flushing its writes to
    // storage ("flushForTesting" false adds the engine's no-flush database flag), so that a crash of the machine
    // may lose committed transactions. Tests of durability keep the default, true.
    void setFlushForTesting(bool on) { setBoolean(u"flushForTesting", on); }
    bool getFlushForTesting() const { return getBooleanWithDefault(u"flushForTesting", true); }

    // Server, port and protocol; an absent text (or a port of 0 or less) is ignored and marks nothing.
    void setServerName(const std::optional<std::u16string>& host);
    std::u16string getServerName() const { return getString(u"qzHost"); }
    void setPortNumber(int32_t port);
    int32_t getPortNumber() const { return getIntWithDefault(u"qzPort", kDefaultPortNumber); }
    void setNetworkProtocol(const std::optional<std::u16string>& protocol);
    std::u16string getNetworkProtocol() const { return getStringWithDefault(u"qzStreamType", u"tcpip"); }
    // Splits "name=value;..." into the URL suffix ("qzUrlSuffix" = "url_suffix=<path>") and the other items
    // ("qzStreamParams"); see the source for the exact rules. Absent text does nothing.
    void setNetworkStreamParams(const std::optional<std::u16string>& params);
    // The URL suffix and the stream parameters joined by ";" (suffix first), either alone, or nullopt.
    std::optional<std::u16string> getNetworkStreamParams() const;
    // Adds key=value to "qzStreamParams"; a value already present there and not empty wins and moves to the end.
    void appendStreamParams(const std::u16string& value, const std::u16string& key);
    void setDomainName(const std::optional<std::u16string>& domain);
    // The stored domain, else the application's domain name, else "default".
    std::u16string getDomainName() const;
    // User and password: stored as "user" and "password" (for the message channel's header) and in the
    // credentials, which are made empty first when there are none. Each change forgets the cached "upa".
    void setUser(const std::optional<std::u16string>& user);
    void setPassword(const std::optional<std::u16string>& password);

    // The login of the synchronisation: a certificate, when set, takes precedence over the credentials. Setting
    // another object than the one held forgets the cached "upa".
    std::shared_ptr<ZYRLoginCredentials> credentials() const;
    void setCredentials(std::shared_ptr<ZYRLoginCredentials> credentials);
    std::shared_ptr<ZYRLoginCertificate> certificate() const;
    void setCertificate(std::shared_ptr<ZYRLoginCertificate> certificate);
    // The certificate's subject common name, else the credentials' user name, else nullopt.
    std::optional<std::u16string> getUser() const;
    // The Base64 text of the certificate's signed certificate, else the credentials' password, else nullopt.
    std::optional<std::u16string> getPassword() const;
    // ZYRStringUtil::hashCode of getPassword() as an unsigned number; 0 without certificate and credentials.
    uint32_t getPasswordHash() const;
    // Base64 of the UTF-8 text "user:password", or "user@domain:password" unless the domain (getDomainName) is
    // empty or "default"; cached under "upa" until the login or the domain changes. Without a certificate or
    // credentials there is no login to encode: nullopt, and nothing is cached.
    std::optional<std::u16string> getUPA();

    bool isUserDefinedServer() const { return userDefinedServer_.load(); }
    bool isUserDefinedPort() const { return userDefinedPort_.load(); }
    bool isUserDefinedNetworkProtocol() const { return userDefinedNetworkProtocol_.load(); }
    bool isUserDefinedNetworkStreamParams() const { return userDefinedNetworkStreamParams_.load(); }
    bool isUserDefinedDomainName() const { return userDefinedDomainName_.load(); }
    bool isUserDefinedUrlSuffix() const { return userDefinedUrlSuffix_.load(); }

    // Copies the server-pushed settings of the installed application (ZYRApplication) into this profile, except
    // the values the application set itself. Does nothing while the application's connection information is not
    // configured.
    void applyPropertiesFromApplication();

    // "ZYRConnectionProfile {key = value; ...}" with secret values written as "***".
    std::u16string description() const override;

    // Once per profile (until it completes): reads the server's trace level (configuration property 1302) and
    // the trace file size in kilobytes (1303) from the messaging client when there is one and the application is
    // registered, else uses level 1 and 51,200 bytes. Level 3: "enableTrace" true, "withPayload" false; 5: both
    // true; 2 and 4: the call-trace level 1 or 2, settings unchanged; any other level: both false. Sets
    // "maxTraceFileSize" and "traceFile" (the caches folder, "/", "<packageName>_log.txt"), and registers the file
    // and its ".bak" copy with the client for upload. Failures are logged (MBOLogger level 2 and the call trace)
    // and never thrown; a failure before the file is named leaves the trace uninitialised, so the next call
    // tries again.
    void initTrace() override;
    // initTrace(), then "enableTrace" = on and "withPayload" = false (or the given payload flag).
    void enableTrace(bool on);
    void enableTrace(bool on, bool withPayload);

  private:
    mutable std::mutex mutex_;
    Map settings_;                                       // guarded by mutex_
    std::shared_ptr<ZYRConnectionProfile> syncProfile_;  // guarded by mutex_
    std::shared_ptr<ZYRLoginCredentials> credentials_;   // guarded by mutex_
    std::shared_ptr<ZYRLoginCertificate> certificate_;   // guarded by mutex_
    std::atomic<int32_t> maxDbConnections_{2};
    std::atomic<bool> initTraceCalled_{false};
    std::mutex initTraceMutex_;  // serialises initTrace(); taken before mutex_, never inside it
    // Set by the application's setters, never cleared.
    std::atomic<bool> userDefinedServer_{false};
    std::atomic<bool> userDefinedPort_{false};
    std::atomic<bool> userDefinedNetworkProtocol_{false};
    std::atomic<bool> userDefinedNetworkStreamParams_{false};
    std::atomic<bool> userDefinedDomainName_{false};
    std::atomic<bool> userDefinedUrlSuffix_{false};
};

}  // namespace objectlayer
