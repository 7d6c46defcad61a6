// Shared pieces of the performance tests: a private application home per test and a recording messaging client.
#pragma once

#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "objectlayer/mbs/MessagingClientLib.h"
#include "objectlayer/trace/PerformanceAgent.h"
#include "objectlayer/trace/ZYRSystemLog.h"
#include "objectlayer/util/ZYRBaseException.h"
#include "platform/files/ApplicationHome.h"
#include "support/httpserver/TempDir.h"

namespace perftest {

// Points the application home at a fresh folder and captures the system log.
class HomeFixture : public ::testing::Test {
  protected:
    // Order matters here. Writes queued by an earlier test are drained first so they cannot land
    // in the new folder, and the variable is set before the reset so the next lookup of the home
    // finds the new path.
    void SetUp() override {
        objectlayer::PerformanceAgent::waitForQueuedWrites();
        home_ = std::make_unique<testsupport::TempDir>("perf-home");
        ::setenv("KOLVAET_HOME", home_->path().c_str(), 1);
        platform::ApplicationHome::reset();
        // The sink holds this fixture by pointer, so TearDown has to remove it before the fixture
        // dies. The lock lets lines arrive from another thread while a test reads them.
        objectlayer::ZYRSystemLog::setSinkForTesting([this](const std::u16string& line) {
            std::lock_guard<std::mutex> lock(logMutex_);
            systemLog_.push_back(line);
        });
    }
    // Undoes SetUp with the folder last: pending writes still need it, and the sink must be gone
    // before the members it fills.
    void TearDown() override {
        objectlayer::PerformanceAgent::waitForQueuedWrites();
        objectlayer::ZYRSystemLog::setSinkForTesting(nullptr);
        platform::ApplicationHome::reset();
        ::unsetenv("KOLVAET_HOME");
        home_.reset();
    }
    // Returns a copy made under the lock, so a caller can walk it while further lines are being
    // added.
    std::vector<std::u16string> systemLog() {
        std::lock_guard<std::mutex> lock(logMutex_);
        return systemLog_;
    }
    // Waits for the queued writes before reading, otherwise a test could see the file without its
    // newest entry.
    std::string logFile() {
        objectlayer::PerformanceAgent::waitForQueuedWrites();
        return testsupport::readFile(objectlayer::PerformanceAgent::logFilePath().string());
    }

    std::unique_ptr<testsupport::TempDir> home_;
    std::mutex logMutex_;
    std::vector<std::u16string> systemLog_;
};

class FakeMessagingClient : public objectlayer::MessagingClientLib {
  public:
    // Answers the trace level property with a number and any other id with null. With failConfig
    // set it throws before looking at the id.
    platform::ObjectPtr getConfigProperty(int32_t propertyId) override {
        std::lock_guard<std::mutex> lock(mutex);
        if (failConfig)
            throw objectlayer::ZYRBaseException(0, u"RuntimeException: Failure in getConfigProperty");
        return propertyId == kServerTraceLevelProperty ? platform::NumberBox::fromInt32(traceLevel) : nullptr;
    }
    void addTraceFileForUpload(const std::optional<std::u16string>& folder,
                               const std::optional<std::u16string>& fileName) override {
        std::lock_guard<std::mutex> lock(mutex);
        // A missing folder or name is stored as an empty string, so tests cannot tell the two
        // apart.
        traceFiles.emplace_back(folder.value_or(u""), fileName.value_or(u""));
    }
    void log(const std::u16string& text, int32_t level) override {
        std::lock_guard<std::mutex> lock(mutex);
        logLines.emplace_back(text, level);
    }
    void addRequestListener(std::shared_ptr<objectlayer::RequestListenerDelegate> listener) override {
        std::lock_guard<std::mutex> lock(mutex);
        listeners.push_back(std::move(listener));
    }
    std::optional<std::u16string> getAppID() override { return u"app"; }
    std::u16string getDeviceID() override { return u"device"; }

    std::mutex mutex;
    int32_t traceLevel = 1;
    bool failConfig = false;
    std::vector<std::pair<std::u16string, std::u16string>> traceFiles;
    std::vector<std::pair<std::u16string, int32_t>> logLines;
    std::vector<std::shared_ptr<objectlayer::RequestListenerDelegate>> listeners;
};

// Splits on ";" and trims blanks.
inline std::vector<std::string> fields(const std::string& line) {
    // One more field than separators comes back: "a; ;b" gives "a", "" and "b", a trailing ";"
    // gives an empty last field, and an empty line gives one empty field.
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t end = line.find(';', start);
        std::string field = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t a = field.find_first_not_of(' ');
        size_t b = field.find_last_not_of(' ');
        // A field of blanks has no first non-blank, so it becomes empty before b is used.
        out.push_back(a == std::string::npos ? std::string() : field.substr(a, b - a + 1));
        if (end == std::string::npos)
            return out;
        start = end + 1;
    }
}

}  // namespace perftest
