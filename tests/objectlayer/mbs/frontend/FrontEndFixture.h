// Front-end tests: a fresh home with its message store and messaging log, connection settings that point at a
// loopback messaging server the test starts, the front end created with an application id, and the test's thread
// as the main thread (the tests pump the main queue themselves).
#pragma once

#include <chrono>
#include <dirent.h>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "messaging/client/ClientFixture.h"
#include "messaging/device/ClientApp.h"
#include "objectlayer/mbs/frontend/MessagingClientException.h"
#include "objectlayer/mbs/frontend/MessagingClientFrontEnd.h"
#include "objectlayer/mbs/frontend/ZYREngine.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"
#include "support/msgserver/MsgServer.h"

namespace objectlayer {

inline constexpr const char16_t* kTestAppId = u"kolvaet";

// The server's answer to a registration call: an activation code (when given), the error code (a long) and text.
inline testsupport::RmiResponse registrationAnswer(std::optional<std::string> activationCode, int32_t errorCode,
                                                   const std::string& message) {
    testsupport::RmiResponse r;
    if (activationCode)
        r.params.push_back(testsupport::rmiText("sActivationCode", *activationCode));
    testsupport::RmiParam code = testsupport::rmiInt32("iErrorCode", errorCode, 0);
    code.dataType = 7;
    r.params.push_back(code);
    r.params.push_back(testsupport::rmiText("sErrorMessage", message));
    return r;
}

// Every connection-state event that reached the listener, and whether each came on the main thread.
class StateRecorder final : public ConnectionStateListenerDelegate {
  public:
    void onConnectionStateChanged(int32_t state, int32_t type, int32_t error, const std::u16string& message) override {
        std::lock_guard<std::mutex> lock(mutex_);
        states_.push_back(state);
        types_.push_back(type);
        errors_.push_back(error);
        messages_.push_back(message);
        allOnMain_ = allOnMain_ && platform::isMainThread();
    }
    std::vector<int32_t> states() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return states_;
    }
    std::vector<int32_t> types() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return types_;
    }
    std::vector<std::u16string> messages() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }
    bool allOnMain() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return allOnMain_;
    }
    int count(int32_t state) const {
        int n = 0;
        for (int32_t s : states())
            n += s == state ? 1 : 0;
        return n;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<int32_t> states_;
    std::vector<int32_t> types_;
    std::vector<int32_t> errors_;
    std::vector<std::u16string> messages_;
    bool allOnMain_ = true;
};

// Threads of this process, from /proc.
inline int threadCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            count += entry->d_name[0] != '.' ? 1 : 0;
        closedir(dir);
    }
    return count;
}

class FrontEndTest : public ClientTest {
  protected:
    void SetUp() override {
        ClientTest::SetUp();
        platform::MainQueue::setMainThread();
        server_ = std::make_unique<testsupport::MsgServer>([this](const testsupport::RmiRequest& request) {
            std::lock_guard<std::mutex> lock(answerMutex_);
            return answer_ ? answer_(request) : testsupport::RmiResponse{};
        });
        server_->setPollHold(std::chrono::milliseconds(300));
        ASSERT_EQ(config().WriteUserProperty(PROP_USE_HTTPS, "0"), CFGERR_VELKO_SUCCESS);
        configure(true);
        MessagingClientFrontEnd::initInstance(std::u16string(kTestAppId));
        frontEnd_ = MessagingClientFrontEnd::getInstance();
    }
    void TearDown() override {
        if (frontEnd_)
            frontEnd_->shutdownClient();
        frontEnd_.reset();
        MessagingClientFrontEnd::forgetInstanceForTesting();
        (void)platform::MainQueue::runUntilIdle();
        server_.reset();
        ClientTest::TearDown();
    }

    // The connection settings of the loopback server; without the activation code when `complete` is false.
    void configure(bool complete) {
        ASSERT_EQ(config().WriteUserProperty(PROP_SERVER_NAME, "127.0.0.1"), CFGERR_VELKO_SUCCESS);
        ASSERT_EQ(config().WriteUserProperty(PROP_SERVER_PORT, std::to_string(server_->port()).c_str()),
                  CFGERR_VELKO_SUCCESS);
        ASSERT_EQ(config().WriteUserProperty(PROP_COMPANY_ID, "0"), CFGERR_VELKO_SUCCESS);
        ASSERT_EQ(config().WriteUserProperty(PROP_USER_NAME, "user"), CFGERR_VELKO_SUCCESS);
        if (complete)
            ASSERT_EQ(config().WriteUserProperty(PROP_ACTIVATION_CODE, "ACT-1"), CFGERR_VELKO_SUCCESS);
        else
            ASSERT_EQ(config().WriteProperty(PROP_ACTIVATION_CODE, ""), CFGERR_VELKO_SUCCESS);
    }

    // Pumps the main queue until `done` holds; false after `limit`.
    static bool pumpUntil(const std::function<bool()>& done,
                          std::chrono::milliseconds limit = std::chrono::milliseconds(20000)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            (void)platform::MainQueue::runFor(std::chrono::milliseconds(5));
        }
        return true;
    }

    // The code of the MessagingClientException that `call` raises (0 when none), and its message.
    static std::pair<int32_t, std::u16string> raised(const std::function<void()>& call) {
        try {
            call();
        } catch (const MessagingClientException& e) {
            return {e.userInfoErrorCode(), e.reason().value_or(u"")};
        }
        return {0, u""};
    }


    // How the server answers remote calls from now on (an empty answer by default).
    void answerCalls(std::function<testsupport::RmiResponse(const testsupport::RmiRequest&)> answer) {
        std::lock_guard<std::mutex> lock(answerMutex_);
        answer_ = std::move(answer);
    }

    std::mutex answerMutex_;
    std::function<testsupport::RmiResponse(const testsupport::RmiRequest&)> answer_;  // guarded by answerMutex_
    std::unique_ptr<testsupport::MsgServer> server_;
    std::shared_ptr<MessagingClientFrontEnd> frontEnd_;
};

}  // namespace objectlayer
