// Configuration changes and the other events of the messaging layer, the challenges with their default answers,
// and the assertion handler.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "FrontEndFixture.h"
#include "messaging/common/Assert.h"
#include "messaging/device/FrontEndCallbacks.h"
#include "objectlayer/mbs/frontend/MessagingCallbacks.h"
#include "objectlayer/mbs/frontend/QDIPAssertionHandler.h"
#include "platform/process/ProcessExit.h"
#include "platform/text/Utf.h"

using namespace std::chrono_literals;

namespace objectlayer {
namespace {

// Records the changes in the order they arrive. The count goes up before the optional throw, so a
// listener that raises is still seen to have been called.
class ConfigRecorder final : public ConfigurationChangeListenerDelegate {
  public:
    explicit ConfigRecorder(bool raise = false) : raise_(raise) {}
    void onConfigurationChange(int32_t id, const platform::ObjectPtr& value) override {
        ++calls;
        ids.push_back(id);
        values.push_back(value);
        if (raise_)
            throw std::runtime_error("listener failed");
    }
    std::atomic<int> calls{0};
    std::vector<int32_t> ids;
    std::vector<platform::ObjectPtr> values;

  private:
    bool raise_;
};

TEST_F(FrontEndTest, ConfigurationChangesReachTheListenersTypedByTheProperty) {
    auto recorder = std::make_shared<ConfigRecorder>();
    frontEnd_->addConfigurationChangeListener(recorder);
    struct Case {
        int id;
        const char* written;
        // Each row brings its own test of the delivered value, because the type of the box depends
        // on the property.
        std::function<bool(const platform::ObjectPtr&)> check;
    };
    // Builds a check for a boolean box. The kind is compared as well as the value, so a plain
    // number 1 would not pass for true.
    auto isBool = [](bool expected) {
        return [expected](const platform::ObjectPtr& v) {
            auto n = std::dynamic_pointer_cast<platform::NumberBox>(v);
            return n && n->kind() == platform::NumberBox::Kind::Bool && n->boolValue() == expected;
        };
    };
    // For the boolean, "TRUE " counts as true despite its case and the trailing space, while "yes"
    // counts as false. The port arrives as a number. An id the store does not know is still
    // announced, with a null value.
    const Case cases[] = {
        {PROP_USE_HTTPS, "TRUE ", isBool(true)},
        {PROP_USE_HTTPS, "yes", isBool(false)},
        {PROP_SERVER_PORT, "5011",
         [](const platform::ObjectPtr& v) {
             auto n = std::dynamic_pointer_cast<platform::NumberBox>(v);
             return n && n->int32Value() == 5011;
         }},
        {PROP_USER_NAME, "j\xc3\xb6rg",
         [](const platform::ObjectPtr& v) {
             auto s = std::dynamic_pointer_cast<platform::StringBox>(v);
             // The two UTF-8 bytes c3 b6 must arrive as the single character U+00F6.
             return s && s->value() == u"j\u00f6rg";
         }},
        {4242424, "x", [](const platform::ObjectPtr& v) { return v == nullptr; }},
    };
    for (const Case& c : cases)
        onConfigurationChange(c.id, qd::CqdString(c.written));  // as the store announces a write
    EXPECT_EQ(recorder->calls.load(), 0);  // only on the main queue
    ASSERT_TRUE(pumpUntil([&] { return recorder->calls.load() == 5; }));
    // Ids and values are compared by index, so the changes must also arrive in the order in which
    // they were announced.
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(recorder->ids[i], cases[i].id);
        EXPECT_TRUE(cases[i].check(recorder->values[i])) << cases[i].written;
    }
    // A real write is announced the same way.
    ASSERT_EQ(config().WriteUserProperty(PROP_COMPANY_ID, "7"), CFGERR_VELKO_SUCCESS);
    // The five direct calls already count, so a real write through the store has to bring the
    // total to six.
    ASSERT_TRUE(pumpUntil([&] { return recorder->calls.load() == 6; }));
    EXPECT_EQ(recorder->ids.back(), PROP_COMPANY_ID);
}

// Listeners are called in the order they were added. The first one raises, so the second is never
// reached, and the exception stays inside the delivery.
TEST_F(FrontEndTest, AListenerThatRaisesEndsTheWalkAndNothingReachesTheWriter) {
    auto raising = std::make_shared<ConfigRecorder>(true);
    auto later = std::make_shared<ConfigRecorder>();
    frontEnd_->addConfigurationChangeListener(raising);
    frontEnd_->addConfigurationChangeListener(later);
    // This only queues the change. The listener raises later, while the main queue is pumped, so
    // the writer cannot be hit by it.
    EXPECT_NO_THROW(onConfigurationChange(PROP_SERVER_NAME, qd::CqdString("h")));
    ASSERT_TRUE(pumpUntil([&] { return raising->calls.load() == 1; }));
    // Drains what is left in the queue, so that the zero below means the second listener was
    // skipped and not merely still waiting.
    EXPECT_NO_THROW((void)platform::MainQueue::runUntilIdle());
    EXPECT_EQ(later->calls.load(), 0);
}

TEST_F(FrontEndTest, ClientInitializeAndHttpsErrorsGoToTheirListeners) {
    // One object serves both listener lists. Plain members are enough, because the callbacks run
    // while this thread pumps the main queue.
    struct Both final : ClientInitializeListenerDelegate, HTTPSErrorListenerDelegate {
        void onClientInitialize() override { ++inits; }
        void onHTTPSError(int32_t code, const std::u16string& message) override {
            codes.push_back(code);
            messages.push_back(message);
        }
        int inits = 0;
        std::vector<int32_t> codes;
        std::vector<std::u16string> messages;
    };
    auto both = std::make_shared<Both>();
    frontEnd_->addClientInitializeListener(both);
    frontEnd_->addHTTPSErrorListener(both);
    // The events come from another thread, which is joined before any pumping starts, so they have
    // to be kept until the main queue runs.
    std::thread([] {
        mclOnClientInitialize();
        onHttpsError(7200, "Client Certificate is Invalid");
        // A null message must reach the listener as an empty string.
        onHttpsError(7201, nullptr);
    }).join();
    ASSERT_TRUE(pumpUntil([&] { return both->inits == 1 && both->codes.size() == 2; }));
    EXPECT_EQ(both->codes, (std::vector<int32_t>{7200, 7201}));
    EXPECT_EQ(both->messages, (std::vector<std::u16string>{u"Client Certificate is Invalid", u""}));
}

TEST_F(FrontEndTest, ChallengesWithoutAListenerAreAnsweredNoOnTheMainThread) {
    // Collects the results of all three kinds of challenge. onMain starts true and is only ever
    // combined with and, so one result on another thread would turn it false for good; only the
    // certificate result looks at it.
    struct Results final : CertificateChallengeResultListenerDelegate,
                           HTTPSClientCertificateChallengeResultListenerDelegate,
                           HTTPAuthChallengeResultListenerDelegate {
        void onCertificateChallengeResult(bool accepted) override {
            certificate.push_back(accepted);
            onMain = onMain && platform::isMainThread();
        }
        void onClientCertificateChallengeResult(const std::shared_ptr<platform::ClientIdentity>& identity) override {
            identities.push_back(identity);
        }
        void onHTTPAuthChallengeResult(bool supplied, const std::optional<std::u16string>& user,
                                       const std::optional<std::u16string>& password) override {
            // True if the answer claims to supply something or carries a user or a password, so a
            // recorded false means that all three are absent.
            auth.push_back(supplied || user || password);
        }
        std::vector<bool> certificate;
        std::vector<std::shared_ptr<platform::ClientIdentity>> identities;
        std::vector<bool> auth;
        bool onMain = true;
    };
    auto results = std::make_shared<Results>();
    frontEnd_->setCertChallengeResultListenerDelegate(results);
    frontEnd_->setHttpsClientCertificateChallengeResultListenerDelegate(results);
    frontEnd_->setHttpAuthChallengeResultListenerDelegate(results);
    // No challenge listener is set at this point, and the challenges are raised off the main
    // thread, so the default answers have to find their own way to it.
    std::thread([this] {
        frontEnd_->challengeCertificate(u"host.example");
        frontEnd_->httpsClientCertificateChallenge();
        frontEnd_->challengeHTTPAuth(u"host.example", u"user", std::nullopt);
    }).join();
    // The raising thread has ended, yet nothing is answered before the main queue is pumped.
    EXPECT_TRUE(results->certificate.empty());
    // Waits only for the HTTP authentication result, which belongs to the challenge raised last;
    // the two earlier ones must be there by then.
    ASSERT_TRUE(pumpUntil([&] { return results->auth.size() == 1; }));
    EXPECT_EQ(results->certificate, std::vector<bool>{false});
    ASSERT_EQ(results->identities.size(), 1u);
    // A null identity is the refusal of a client certificate challenge.
    EXPECT_EQ(results->identities[0], nullptr);
    EXPECT_EQ(results->auth, std::vector<bool>{false});
    EXPECT_TRUE(results->onMain);
    const std::string log = logText();
    EXPECT_NE(log.find("certChallengeListenerDelegate not implemented, deny HTTPS certificate"), std::string::npos);
    EXPECT_NE(log.find("httpAuthChallengeListenerDelegate not implemented, cancel HTTP authentication"),
              std::string::npos);

    // With a listener: it gets the kept strings, an absent realm stays absent; an answer without a result
    // listener does nothing.
    struct Asker final : HTTPAuthChallengeListenerDelegate {
        void onHTTPAuthChallenge(const std::optional<std::u16string>& host, const std::optional<std::u16string>& user,
                                 const std::optional<std::u16string>& realm) override {
            seen = {host, user, realm};
            ++calls;
        }
        std::vector<std::optional<std::u16string>> seen;
        int calls = 0;
    };
    auto asker = std::make_shared<Asker>();
    frontEnd_->setHttpAuthChallengeListenerDelegate(asker);
    frontEnd_->challengeHTTPAuth(u"h", u"u", std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return asker->calls == 1; }));
    EXPECT_EQ(asker->seen, (std::vector<std::optional<std::u16string>>{u"h", u"u", std::nullopt}));
    frontEnd_->setCertChallengeResultListenerDelegate(nullptr);
    EXPECT_NO_THROW(frontEnd_->certificateChallengeResult(true));
}

// Stands in for the screen. The alerts stay as a history, while an answer callback is taken out
// once it is used. open counts the alerts not yet answered, and mostOpen keeps the highest value
// it has reached.
struct PresentedAlerts {
    std::mutex mutex;
    std::vector<AssertionAlert> alerts;
    std::vector<std::function<void(int)>> answers;
    int open = 0;
    int mostOpen = 0;
};

TEST_F(FrontEndTest, AFailedAssertionAsksOnlyWhenTheSwitchIsOffAndOneAlertAtATime) {
    auto presented = std::make_shared<PresentedAlerts>();
    // The presenter only records the alert and returns, and the failed assertion stays blocked
    // until its callback is called. The state is captured as a shared pointer, so it lives as long
    // as the presenter is installed.
    setAssertionAlertPresenter([presented](const AssertionAlert& alert, std::function<void(int)> answer) {
        std::lock_guard<std::mutex> lock(presented->mutex);
        presented->alerts.push_back(alert);
        presented->answers.push_back(std::move(answer));
        // Raises the open count and the high mark in one step: two alerts shown together would
        // leave 2 here, and the test expects 1.
        presented->mostOpen = std::max(presented->mostOpen, ++presented->open);
    });
    // Answers the oldest open alert and returns false when there is none, so a pumping loop can
    // call it again and again until one appears.
    auto answerNext = [presented](int index) {
        std::function<void(int)> answer;
        {
            std::lock_guard<std::mutex> lock(presented->mutex);
            if (presented->answers.empty())
                return false;
            answer = std::move(presented->answers.front());
            presented->answers.erase(presented->answers.begin());
            // Lowered before the callback runs, since an alert shown in response would otherwise
            // be counted as overlapping with this one.
            --presented->open;
        }
        // Called after the lock is released. The answer may lead to the next alert, and the
        // presenter takes the same mutex, which must not be locked twice by one thread.
        answer(index);
        return true;
    };

    // With the switch on, a failed assertion returns false at once and shows no alert.
    SetQdAssertionState(true);
    EXPECT_FALSE(qdipAssert(false, "x > 0", "void f()", "/src/f.cpp", 12));
    EXPECT_TRUE(presented->alerts.empty());

    SetQdAssertionState(false);
    std::atomic<int> returned{0};
    // Two assertions fail on separate threads at about the same time, so the second has to wait
    // for the answer to the first.
    std::thread one([&] {
        (void)qdipAssert(false, "a", "void a()", "/src/a.cpp", 1);
        ++returned;
    });
    std::thread two([&] {
        (void)qdipAssert(false, "b", "void b()", "/src/b.cpp", 2);
        ++returned;
    });
    int answered = 0;
    ASSERT_TRUE(pumpUntil([&] {
        if (answerNext(1))  // "Ignore"
            ++answered;
        // Both counts are needed: an answer is given before the waiting thread gets to return, and
        // the joins below should not have to wait for a blocked one.
        return answered == 2 && returned.load() == 2;
    }));
    one.join();
    two.join();
    EXPECT_EQ(presented->mostOpen, 1);
    ASSERT_EQ(presented->alerts.size(), 2u);
    EXPECT_EQ(presented->alerts[0].title, u"Assertion Failure!");
    EXPECT_EQ(presented->alerts[0].cancelButton, u"Abort");
    EXPECT_EQ(presented->alerts[0].otherButton, u"Ignore");
    const std::u16string& message = presented->alerts[0].message;
    // Either thread may come first, so both texts are accepted. Each has the function, the file
    // with its line, and the failed expression.
    EXPECT_TRUE(message == u"void a()\nFile: /src/a.cpp; Line: 1\n\nAssertion: a" ||
                message == u"void b()\nFile: /src/b.cpp; Line: 2\n\nAssertion: b")
        << platform::u8(message);

    // "Abort" hands the failure to the default handling, which ends the process.
    struct Ended {
        int status;
    };
    // Throws instead of ending the process, so the exit status can be examined. The exception
    // passes out of the assertion handler and must be caught on the same thread, because one that
    // leaves a thread function terminates the program.
    platform::ScopedProcessExitHandler exitHandler([](int status) { throw Ended{status}; });
    std::optional<int> status;
    std::thread aborting([&] {
        try {
            NSQDIPAssertionHandler::handleFailureInMethod("save:", "ZYRThing", "/src/t.mm", 3, "ok");
        } catch (const Ended& e) {
            status = e.status;
        }
    });
    // Index 0 is the "Abort" button. answerNext gives false until the alert is there, so this line
    // both waits for it and answers it.
    ASSERT_TRUE(pumpUntil([&] { return answerNext(0); }));
    aborting.join();
    // Read only after the join, which makes the value written by the other thread visible here.
    EXPECT_EQ(status, NSQDIPAssertionHandler::kExitStatusOnAbort);
    // back() is the newest alert, as the two earlier ones remain in the list. A failure in a
    // method is headed by class and method in brackets instead of a function signature.
    EXPECT_EQ(presented->alerts.back().message.rfind(u"[ZYRThing save:]\n", 0), 0u);
    setAssertionAlertPresenter(nullptr);
}

TEST_F(FrontEndTest, ThePortReadsPropertiesByTypeAndKeepsTheActivationCodeOutOfTheLog) {
    // The raw pointer stays valid because frontEnd_ owns the same object, which the next line
    // confirms.
    MessagingClientLib* port = MessagingClientLib::getInstance().get();
    ASSERT_EQ(port, frontEnd_.get());
    auto portNumber = std::dynamic_pointer_cast<platform::NumberBox>(port->getConfigProperty(PROP_SERVER_PORT));
    ASSERT_TRUE(portNumber);
    EXPECT_EQ(portNumber->int32Value(), server_->port());
    auto code = std::dynamic_pointer_cast<platform::StringBox>(port->getConfigProperty(PROP_ACTIVATION_CODE));
    ASSERT_TRUE(code);
    EXPECT_EQ(code->value(), u"ACT-1");
    // The value comes back in full above, and still the log must not hold it.
    EXPECT_EQ(logText().find("ACT-1"), std::string::npos);
    EXPECT_EQ(raised([&] { (void)port->getConfigProperty(4242424); }).first, static_cast<int32_t>(CFGERR_PROP_NOT_FOUND));
    // A missing folder is refused with 14812 and no file is added; with both parts given, the pair
    // ends up last in the list.
    EXPECT_EQ(raised([&] { port->addTraceFileForUpload(std::nullopt, u"f"); }).first, 14812);
    port->addTraceFileForUpload(u"/tmp", u"trace.txt");
    ASSERT_FALSE(frontEnd_->traceFilesForUpload().empty());
    EXPECT_EQ(frontEnd_->traceFilesForUpload().back(),
              (std::pair<std::u16string, std::u16string>{u"/tmp", u"trace.txt"}));
}

TEST_F(FrontEndTest, ProvisioningsTokenErrorsAndApplicationIdComeThroughTheDeviceClientsReceivers) {
    struct Tokens final : HybridAppTokenErrorDelegate {
        void onHybridAppTokenError(int32_t code, const std::u16string& message) override {
            seen.emplace_back(code, message);
        }
        std::vector<std::pair<int32_t, std::u16string>> seen;
    };
    auto tokens = std::make_shared<Tokens>();
    frontEnd_->setHybridAppTokenErrorDelegate(tokens);
    mclOnTokenError(401, qd::CqdString("token expired"));
    // Checked without pumping, so unlike the configuration changes the token error reaches its
    // delegate within the call itself.
    EXPECT_EQ(tokens->seen, (std::vector<std::pair<int32_t, std::u16string>>{{401, u"token expired"}}));
    EXPECT_EQ(mclApplicationId(), platform::u8(kTestAppId));
    // The class's own instance and the fixture's pointer are both given up. With no front end
    // left, the application id is an empty string and not a failure.
    MessagingClientFrontEnd::forgetInstanceForTesting();
    frontEnd_.reset();
    EXPECT_EQ(mclApplicationId(), "");
}

TEST_F(FrontEndTest, TheConnectionFromTheConfigurationIsMadeUnconnected) {
    std::unique_ptr<qd::CqdConnection> connection;
    // The new connection is handed over through the unique pointer, so the caller owns it. A
    // result of 0 is success, and the user name already comes from the configuration although no
    // connection has been opened.
    EXPECT_EQ(mclCreateConnectionFromConfig(connection), 0);
    ASSERT_NE(connection, nullptr);
    EXPECT_STREQ(connection->GetUserName(), "user");
}

}  // namespace
}  // namespace objectlayer
