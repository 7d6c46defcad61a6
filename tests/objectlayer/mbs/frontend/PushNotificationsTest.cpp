// Push registration and reconciliation against the configuration store, the device token text, the push listener
// walk, and the request listener walks that a failing listener ends.
#include <gtest/gtest.h>

#include "FrontEndFixture.h"
#include "objectlayer/mbs/RequestListenerDelegate.h"
#include "objectlayer/mbs/frontend/NSClientConfig.h"
#include "objectlayer/mbs/frontend/ZYRPushNotifications.h"
#include "objectlayer/mbs/requestInfo.h"

namespace objectlayer {
namespace {

class FakePushApplication final : public PushApplication {
  public:
    bool offersUserNotificationSettings() const override { return settings; }
    void registerUserNotificationSettings(int32_t types) override { registered.push_back(types); }
    void registerForRemoteNotifications() override { ++remoteRegistrations; }
    void registerForRemoteNotificationTypes(int32_t types) override { registered.push_back(-types); }
    int32_t currentUserNotificationTypes() const override { return allowed; }
    int32_t enabledRemoteNotificationTypes() const override { return allowed; }
    void setApplicationIconBadgeNumber(int64_t number) override { badges.push_back(number); }

    bool settings = true;
    int32_t allowed = kAllTypes;
    std::vector<int32_t> registered;
    int remoteRegistrations = 0;
    std::vector<int64_t> badges;
};

class PushNotificationsTest : public FrontEndTest {
  protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        ASSERT_TRUE(ZYREngine::isMessagingDBExist());
        for (int32_t kind = 0; kind <= 3; ++kind)
            (void)NSClientConfig::writePushNotificationEnabledStatus(kind, true);
    }
    FakePushApplication app_;
};

TEST_F(PushNotificationsTest, RegistrationUntilATokenThenReconciliationWithTheAllowedTypes) {
    (void)NSClientConfig::writePushDeviceToken(u"");
    MCLPush::setupForPush(app_);
    EXPECT_EQ(app_.registered, std::vector<int32_t>{7});
    EXPECT_EQ(app_.remoteRegistrations, 1);
    EXPECT_TRUE(app_.badges.empty());

    MCLPush::deviceTokenForPush(app_, {0x0A, 0xFF});
    EXPECT_EQ(NSClientConfig::readPushDeviceToken(), u"0AFF");
    EXPECT_EQ(pushDeviceTokenText(std::vector<uint8_t>(32, 0xAB)).size(), 64u);

    app_.allowed = PushApplication::kTypeBadge | PushApplication::kTypeAlert;  // sounds switched off
    MCLPush::setupForPush(app_);
    EXPECT_EQ(app_.registered.size(), 1u);  // no new registration
    EXPECT_TRUE(NSClientConfig::pushNotificationEnabled(NSClientConfig::kPushEnabled));
    EXPECT_TRUE(NSClientConfig::pushNotificationEnabled(NSClientConfig::kPushBadge));
    EXPECT_FALSE(NSClientConfig::pushNotificationEnabled(NSClientConfig::kPushSound));
    EXPECT_TRUE(NSClientConfig::pushNotificationEnabled(NSClientConfig::kPushAlert));
    EXPECT_EQ(app_.badges, std::vector<int64_t>{0});

    app_.settings = false;  // the older interface
    app_.allowed = 0;
    MCLPush::setupForPush(app_);
    EXPECT_FALSE(NSClientConfig::pushNotificationEnabled(NSClientConfig::kPushEnabled));
    MCLPush::pushRegistrationFailed(app_, std::nullopt);
    EXPECT_EQ(NSClientConfig::readPushDeviceToken(), u"0AFF");
}

class PushListener final : public PushNotificationListenerDelegate {
  public:
    PushListener(int32_t answer, bool raise) : answer_(answer), raise_(raise) {}
    int32_t onPushNotification(const std::shared_ptr<platform::DictionaryBox>&) override {
        ++seen;
        if (raise_)
            throw std::runtime_error("listener failed");
        return answer_;
    }
    int seen = 0;

  private:
    int32_t answer_;
    bool raise_;
};

class RequestListener final : public RequestListenerDelegate {
  public:
    explicit RequestListener(bool raise) : raise_(raise) {}
    void onEndRequest(const std::shared_ptr<requestInfo>&) override {
        ++ends;
        if (raise_)
            throw std::runtime_error("listener failed");
    }
    void onInterrupted(const std::shared_ptr<requestInfo>&, int32_t error) override { errors.push_back(error); }
    int ends = 0;
    std::vector<int32_t> errors;

  private:
    bool raise_;
};

TEST_F(PushNotificationsTest, ListenerWalks) {
    auto raising = std::make_shared<PushListener>(0, true);
    auto handling = std::make_shared<PushListener>(1, false);
    auto late = std::make_shared<PushListener>(0, false);
    for (const auto& l : {raising, handling, late})
        frontEnd_->addPushNotificationListener(l);
    MCLPush::pushNotification(app_, nullptr);
    EXPECT_EQ(raising->seen, 1);   // logged and skipped
    EXPECT_EQ(handling->seen, 1);  // handled: the walk stops
    EXPECT_EQ(late->seen, 0);
    EXPECT_EQ(app_.badges, std::vector<int64_t>{0});

    auto first = std::make_shared<RequestListener>(true);
    auto second = std::make_shared<RequestListener>(false);
    frontEnd_->addRequestListener(first);
    frontEnd_->addRequestListener(second);
    auto record = std::make_shared<requestInfo>();
    requestInfoEvents::endRequest(record);
    EXPECT_EQ(first->ends, 1);
    EXPECT_EQ(second->ends, 0);  // the walk ended at the failure
    requestInfoEvents::interrupted(record, 516);
    EXPECT_EQ(first->errors, std::vector<int32_t>{516});
    EXPECT_EQ(second->errors, std::vector<int32_t>{516});
}

}  // namespace
}  // namespace objectlayer
