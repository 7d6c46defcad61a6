// Test helpers of the trace and profile tests: a private application home, a recording messaging client and a
// map-backed trace profile.
#pragma once

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "objectlayer/mbs/MessagingClientLib.h"
#include "objectlayer/trace/ZYRTraceProfile.h"
#include "objectlayer/util/ZYRBaseException.h"
#include "objectlayer/util/ZYRBooleanUtil.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRNumberUtil.h"
#include "platform/core/Format.h"
#include "platform/files/ApplicationHome.h"

namespace objectlayer::testing {

// A unique folder under $KOLVAET_TEST_TMP that is the application home while the object lives.
class TempHome {
  public:
    TempHome() {
        // The process id keeps test programs running side by side apart, and the counter separates
        // homes within one process: oltrace-4711-0, then oltrace-4711-1.
        static std::atomic<int> counter{0};
        const char* base = std::getenv("KOLVAET_TEST_TMP");
        path_ = std::filesystem::path(base ? base : std::filesystem::temp_directory_path().string()) /
                ("oltrace-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Process ids are reused, so a folder left by an earlier run could have the same name;
        // removing it guarantees an empty start.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        ::setenv("KOLVAET_HOME", path_.c_str(), 1);
        // The environment variable is set before these calls, so the home they set up is the new
        // folder.
        platform::ApplicationHome::reset();
        platform::ApplicationHome::ensureCreated();
    }
    ~TempHome() {
        platform::ApplicationHome::reset();
        std::error_code ignored;
        // The error_code overload reports failure without throwing; an exception leaving a
        // destructor would end the program.
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Records what the object layer hands to the messaging client.
class FakeMessagingClient : public MessagingClientLib {
  public:
    // Throws for an id that was never set, or for every id while failConfig is on. A null stored
    // on purpose with setProperty is returned as null and does not throw.
    platform::ObjectPtr getConfigProperty(int32_t propertyId) override {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = properties.find(propertyId);
        if (failConfig || it == properties.end())
            throw ZYRBaseException(14801, u"RuntimeException: Failure in getConfigProperty");
        return it->second;
    }
    void addTraceFileForUpload(const std::optional<std::u16string>& folder,
                               const std::optional<std::u16string>& fileName) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failUpload)
            throw ZYRBaseException(0, u"FileNotFoundException: upload list is full");
        // An absent folder or file name is recorded as the text (null), so a test can tell it from
        // an empty one.
        uploads.emplace_back(folder.value_or(u"(null)"), fileName.value_or(u"(null)"));
    }
    void log(const std::u16string& text, int32_t level) override {
        {
            // The inner block releases the mutex before the notification, so a woken waiter does
            // not run straight into a held lock. Text and level are added together and share the
            // same index.
            std::lock_guard<std::mutex> lock(mutex_);
            lines.push_back(text);
            levels.push_back(level);
        }
        changed_.notify_all();
    }
    void addRequestListener(std::shared_ptr<RequestListenerDelegate>) override {}
    std::optional<std::u16string> getAppID() override { return u"kolvaet"; }
    std::u16string getDeviceID() override { return u"device"; }

    // Waits (bounded) until at least `count` lines were logged; true when they were.
    bool waitForLines(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The condition is tested first, so lines logged before the call count as well, and again
        // after each wake-up. On a timeout the result is whatever the condition says at that
        // moment.
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return lines.size() >= count; });
    }
    // Returns a copy made under the lock, which stays valid while other threads go on logging.
    std::vector<std::u16string> loggedLines() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines;
    }
    std::vector<std::pair<std::u16string, std::u16string>> uploadList() {
        std::lock_guard<std::mutex> lock(mutex_);
        return uploads;
    }
    void setProperty(int32_t id, platform::ObjectPtr value) {
        std::lock_guard<std::mutex> lock(mutex_);
        properties[id] = std::move(value);
    }

    // These switches are read under the mutex but set without it, so set them before other threads
    // use the client.
    bool failConfig = false;
    bool failUpload = false;

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int32_t, platform::ObjectPtr> properties;
    std::vector<std::u16string> lines;
    std::vector<int32_t> levels;
    std::vector<std::pair<std::u16string, std::u16string>> uploads;
};

// Installs a fake client for the scope (and no registration check).
class InstalledClient {
  public:
    // Ownership is shared with the installed pointer, so the test can still read the recorded
    // lines through its own member.
    InstalledClient() : client(std::make_shared<FakeMessagingClient>()) { MessagingClientLib::install(client); }
    ~InstalledClient() {
        // Both settings are global. Clearing them keeps a client or a check set by one test from
        // reaching the next.
        MessagingClientLib::install(nullptr);
        MessagingClientLib::setRegistrationCheck(nullptr);
    }
    std::shared_ptr<FakeMessagingClient> client;
};

// A trace profile over a plain map; initTrace() counts its calls.
class FakeTraceProfile : public ZYRTraceProfile {
  public:
    void initTrace() override { ++initCalls; }
    // A missing key throws here, while the two getters with a default return that default, so a
    // test must set() each key that the code under test requires.
    std::u16string getString(std::u16string_view key) const override {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = values.find(std::u16string(key));
        if (it == values.end())
            throw ZYRPersistenceException(0,
                                          platform::format(u"Missing required connection profile property: %@", key));
        return it->second;
    }
    bool getBooleanWithDefault(std::u16string_view key, bool defaultValue) const override {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = values.find(std::u16string(key));
        // The default applies only when the key is absent; a value that is present goes through
        // the converter, whatever its text.
        return it == values.end() ? defaultValue : ZYRBooleanUtil::getBoolean_s(it->second);
    }
    int32_t getIntWithDefault(std::u16string_view key, int32_t defaultValue) const override {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = values.find(std::u16string(key));
        return it == values.end() ? defaultValue : ZYRNumberUtil::getInt_s(it->second);
    }
    std::shared_ptr<ZYRTraceProfile> syncTraceProfile() const override { return sync; }

    void set(const std::u16string& key, const std::u16string& value) {
        std::lock_guard<std::mutex> lock(mutex_);
        values[key] = value;
    }

    std::atomic<int> initCalls{0};
    // Null until a test assigns it. Pointing it at a second profile imitates a connection whose
    // trace settings live elsewhere.
    std::shared_ptr<ZYRTraceProfile> sync;

  private:
    // Mutable because the const getters have to lock it too.
    mutable std::mutex mutex_;
    std::map<std::u16string, std::u16string> values;
};

}  // namespace objectlayer::testing
