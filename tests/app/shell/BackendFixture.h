// A shell home with a scripted URL session: each request is recorded and answered with the next scripted result
// for its path (a transport failure, or a status and body), on a thread of its own as the real session does.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ShellFixture.h"
#include "app/shell/BackendSession.h"
#include "app/shell/SettingsStore.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/url/CookieStore.h"

namespace app::testing {

// Stands in for the network in tests of the back-end code: a test queues results by path, and each
// request takes the next one when it is sent and receives it later on a background thread. One
// mutex guards the script, the record of requests, the hold flag and the count of running answers,
// since the test and the answering threads share them. The fixture installs the session in the
// application context, and its waits pump the main queue so that work posted there can run. At the
// end it waits for the running answers, because their threads still use the session.
class ScriptedSession : public UrlSession {
  public:
    // Any code, 404 or 500 included, is a completed exchange: the response is set and the error
    // keeps its defaults.
    static HttpResult status(int code, std::string body = {}, platform::HttpHeaders headers = {}) {
        HttpResult r;
        r.response = platform::UrlResponse{};
        r.response->status = code;
        r.response->body = std::move(body);
        r.response->headers = std::move(headers);
        return r;
    }
    // Leaves the response unset, which is how a transport failure differs from an error status.
    static HttpResult failure(int loadingCode) {
        HttpResult r;
        r.error.loadingCode = loadingCode;
        r.error.message = "failure " + std::to_string(loadingCode);
        return r;
    }

    // Results for one path are used up in the order queued: after two calls, the first two
    // requests get them and a third gets the default 404.
    void script(const std::string& path, HttpResult result) {
        std::lock_guard<std::mutex> lock(mutex_);
        script_[path].push_back(std::move(result));
    }
    void send(platform::UrlRequest request, Completion completion) override {
        HttpResult result = status(404);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Recorded before the script is looked up, so a request nobody scripted still shows in
            // sent().
            sent_.push_back(request);
            const auto parts = platform::parseUrl(request.url);
            const std::string path = parts ? parts->path : request.url;
            if (auto it = script_.find(path); it != script_.end() && !it->second.empty()) {
                // Chosen on the sender's thread, so results follow the order of sending even if
                // the answering threads finish in another order.
                result = std::move(it->second.front());
                it->second.pop_front();
            }
            // Counted before the thread starts; otherwise idle() could report true between the
            // send and its answer.
            ++running_;
        }
        platform::performInBackground([this, result = std::move(result), completion = std::move(completion)] {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                released_.wait(lock, [this] { return !holding_; });
            }
            // Runs with the mutex released: a completion may send the next request, and send()
            // locks the same mutex, which is not recursive.
            completion(result);
            std::lock_guard<std::mutex> lock(mutex_);
            // Lowered only after the completion has returned, so idle() also means that no
            // completion is still running.
            --running_;
        });
    }
    // From now on the answers wait on their threads until releaseAnswers() (an answer that comes late).
    void holdAnswers() {
        std::lock_guard<std::mutex> lock(mutex_);
        // Holds delivery only: requests sent meanwhile are still recorded and still take their
        // scripted result. An answer already past its wait is not called back.
        holding_ = true;
    }
    void releaseAnswers() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            holding_ = false;
        }
        released_.notify_all();
    }
    std::vector<platform::UrlRequest> sent() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return sent_;
    }
    std::vector<std::string> sentPaths() const {
        std::vector<std::string> out;
        // sent() takes the lock and returns a copy, so this method must not lock the mutex itself.
        for (const auto& r : sent()) {
            const auto parts = platform::parseUrl(r.url);
            out.push_back(parts ? parts->path : r.url);
        }
        return out;
    }
    bool idle() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return running_ == 0;
    }

  private:
    mutable std::mutex mutex_;
    std::map<std::string, std::deque<HttpResult>> script_;
    std::vector<platform::UrlRequest> sent_;
    int running_ = 0;
    bool holding_ = false;
    std::condition_variable released_;
};

class BackendTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        AppContext::current().urlSession = &session_;
        saveSettings({{u"zyrservername", u"Kolvaet.Example.com"}, {u"ldap_user", u"jgarcia"},
                      {u"ldap_pass", u"clave"}});
    }
    void TearDown() override {
        // Answers still running use session_, so they finish first; then the main queue is emptied
        // of what they posted, and only then does the base tear down. A test that holds answers
        // must release them before it ends, or this waits out the full limit.
        waitUntil([this] { return session_.idle(); });
        platform::MainQueue::runUntilIdle();
        ShellTest::TearDown();
    }
    void saveSettings(const SettingsStore::Values& values) {
        ASSERT_EQ(SettingsStore().save(values), "");
        (void)defaults().reloadSettings();
    }
    // Pumps the main queue until the condition holds, with a limit that only a hang reaches.
    static bool waitUntil(const std::function<bool()>& condition, double seconds = 120) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // Checked before any pumping: if the condition already holds, nothing on the main queue
        // runs. A false return means the limit passed, so callers should check it.
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            platform::MainQueue::runFor(platform::Interval(0.005));
        }
        return true;
    }
    // Records the names (and codes) of the single-sign-on notifications, in delivery order.
    struct SsoRecorder {
        // Declared before the observers, so it is destroyed after them and their callback has a
        // list to write to. An entry is the name alone, or the name, a space and the code when the
        // notification carries one.
        std::vector<std::string> seen;
        platform::ScopedObserver a, b, c;
        explicit SsoRecorder(platform::NotificationCenter& center) {
            auto record = [this](const platform::Notification& n) {
                std::string entry = platform::u8(n.name);
                if (n.userInfo) {
                    if (auto code = std::dynamic_pointer_cast<platform::NumberBox>(n.userInfo->get(u"code")))
                        entry += " " + std::to_string(code->int64Value());
                }
                seen.push_back(entry);
            };
            a = platform::ScopedObserver(center, center.addObserver(std::u16string(u"op_sso_loginstart"), nullptr, record));
            b = platform::ScopedObserver(center, center.addObserver(std::u16string(u"op_sso_loginsuccess"), nullptr, record));
            c = platform::ScopedObserver(center, center.addObserver(std::u16string(u"op_sso_loginfailed"), nullptr, record));
        }
    };

    ScriptedSession session_;
};

}  // namespace app::testing
