// A messaging client test: a fresh home with its message store (StoreTest), a fresh messaging log, and a recorder of
// the configuration-change announcements. The device id is the one the home makes for itself on first use.
#pragma once

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "messaging/client/ClientConfig.h"
#include "messaging/client/ClientConfigHelpers.h"
#include "messaging/client/ClientPlatform.h"
#include "messaging/client/ConfigChange.h"
#include "messaging/client/Connection.h"
#include "messaging/client/transport/HttpCommMgr.h"
#include "messaging/common/DeviceIdKeychain.h"
#include "messaging/common/MessagingLog.h"
#include "messaging/pim/store/StoreFixture.h"

// The platform device id of the test's home (made on first use).
inline std::string testDeviceId() {
    ECString id;
    EXPECT_TRUE(GetPlatformDeviceId(id));
    return std::string(id.GetString(), id.GetLength());
}

class ClientTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        InitQdClientLibrary();
        CqdCALog::ShutdownGlobalLog();
        CqdCALog::InitGlobalLog();
        DeviceIdSuffix().Empty();
        ResetConnectionStateForTesting();
        HttpCommMgr::resetProcessState();
        SetConfigurationChangeListener([this](int id, const qd::CqdString& value) {
            std::lock_guard<std::mutex> lock(announcedMutex_);
            announced_.emplace_back(id, value.value());
        });
    }
    void TearDown() override {
        SetConfigurationChangeListener({});
        CqdCALog::ShutdownGlobalLog();
        StoreTest::TearDown();
    }

    CClientConfig& config() { return *CClientConfig::GetInstance(); }
    std::vector<std::pair<int, std::string>> announced() {
        std::lock_guard<std::mutex> lock(announcedMutex_);
        return announced_;
    }
    void clearAnnounced() {
        std::lock_guard<std::mutex> lock(announcedMutex_);
        announced_.clear();
    }
    std::string logText() const {
        CqdCALog* log = CqdCALog::global();
        if (log == nullptr)
            return {};
        std::ifstream in(log->path());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The stored value, or "<none>".
    std::string stored(int id, const char* folder = nullptr) {
        qd::CqdString value("");
        return config().ReadPropertyValueAsString(id, value, folder) == CFGERR_VELKO_SUCCESS ? value.value()
                                                                                                : "<none>";
    }

  private:
    std::mutex announcedMutex_;
    std::vector<std::pair<int, std::string>> announced_;
};
