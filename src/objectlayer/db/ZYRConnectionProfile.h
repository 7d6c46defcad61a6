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
#include "platform/core/Object.h"

namespace objectlayer {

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
    std::atomic<int32_t> maxDbConnections_{2};
    std::atomic<bool> initTraceCalled_{false};
    std::mutex initTraceMutex_;  // serialises initTrace(); taken before mutex_, never inside it
};

}  // namespace objectlayer
