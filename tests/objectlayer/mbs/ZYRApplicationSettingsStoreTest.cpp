// The pushed application settings: values from the cache, the configuration and the security files, and the four
// arrivals that make the device registered exactly once.
#include "objectlayer/mbs/ZYRApplicationSettingsStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>

#include "objectlayer/mbs/MessagingClientLib.h"
#include "objectlayer/mbs/ZYRApplicationErrors.h"

namespace objectlayer {
namespace {

// Serves configuration properties from `texts` and counts the requests per id in `reads`, so a
// test can tell a value kept by the store from one fetched again. An id missing from `texts`
// throws, which plays a property that cannot be read; an id mapped to u"" is readable but empty,
// and the store treats the two differently.
class PropertyClient final : public MessagingClientLib {
  public:
    platform::ObjectPtr getConfigProperty(int32_t id) override {
        // Counted before the lookup, so a read that throws is counted too.
        ++reads[id];
        auto found = texts.find(id);
        if (found == texts.end())
            throw std::runtime_error("unknown property");
        return std::make_shared<platform::StringBox>(found->second);
    }
    void addTraceFileForUpload(const std::optional<std::u16string>&, const std::optional<std::u16string>&) override {}
    void log(const std::u16string&, int32_t) override {}
    void addRequestListener(std::shared_ptr<RequestListenerDelegate>) override {}
    std::optional<std::u16string> getAppID() override { return u"app"; }
    std::u16string getDeviceID() override { return u"DEV__app"; }

    std::map<int32_t, std::u16string> texts;
    std::map<int32_t, int> reads;
};

// Keeps the reports in order of arrival as (status, code) pairs and drops the message. Comparing
// the whole vector therefore catches a second report as well as a wrong one.
class RecordingCallback final : public ZYRApplicationCallback {
  public:
    void onRegistrationStatusChanged(int32_t status, int32_t code, const std::optional<std::u16string>&) override {
        reports.emplace_back(status, code);
    }
    std::vector<std::pair<int32_t, int32_t>> reports;
};

// The registration status is a plain field: the store changes it through setRegistrationStatus,
// and the tests also write it directly to choose the state an arrival meets.
class FakeApplication final : public ZYRApplication {
  public:
    bool connectionInfoConfigured() const override { return true; }
    std::optional<std::u16string> applicationDomainName() const override { return std::nullopt; }
    std::shared_ptr<ZYRApplicationSettings> applicationSettings() const override { return nullptr; }
    std::shared_ptr<ZYRApplicationCallback> applicationCallback() const override { return callback; }
    int32_t registrationStatus() const override { return status; }
    void setRegistrationStatus(int32_t s) override { status = s; }

    std::shared_ptr<RecordingCallback> callback = std::make_shared<RecordingCallback>();
    int32_t status = kRegistrationNotRegistered;
};

class SettingsStoreTest : public ::testing::Test {
  protected:
    // The store is obtained without arguments, so it can reach these fakes only through the two
    // installed globals. They must be in place before a test asks for a store.
    void SetUp() override {
        MessagingClientLib::install(client);
        ZYRApplication::install(application);
    }
    // The installed objects and the file sources are process-wide and would otherwise carry over
    // into the next test.
    void TearDown() override {
        MessagingClientLib::install(nullptr);
        ZYRApplication::install(nullptr);
        ZYRApplicationSettingsStore::setSecurityFileSources({}, {});
    }
    std::shared_ptr<PropertyClient> client = std::make_shared<PropertyClient>();
    std::shared_ptr<FakeApplication> application = std::make_shared<FakeApplication>();
};

// Runs the four arrivals in all 4! = 24 orders. The status must stay unregistered through the
// first three and change at the fourth, whichever arrival that is.
TEST_F(SettingsStoreTest, FourArrivalsInAnyOrderRegisterTheDeviceOnce) {
    std::vector<int32_t> ids = {ZYRApplicationSettingsStore::kDomainNameArrived,
                                ZYRApplicationSettingsStore::kE2eeKeyArrived,
                                ZYRApplicationSettingsStore::kCertificatesArrived,
                                ZYRApplicationSettingsStore::kSettingsExchangeComplete};
    // next_permutation visits every order only when it starts from the ascending one, and the list
    // above is not written in numeric order.
    std::sort(ids.begin(), ids.end());
    int orders = 0;
    do {
        // Status and reports are shared by all orders. A status left at registered would make the
        // store ignore the arrivals of the next order.
        application->status = kRegistrationNotRegistered;
        application->callback->reports.clear();
        // Each order relies on a store that has recorded no arrivals; ones left over from the
        // previous order would register the device too early.
        auto settings = ZYRApplicationSettingsStore::getInstance();
        for (size_t i = 0; i < ids.size(); ++i) {
            settings->onConfigurationChange(ids[i]);
            if (i == 1)
                settings->onConfigurationChange(ids[0]);  // a repeat before the fourth changes nothing
            settings->onConfigurationChange(12345);       // not an arrival
            // Checked after the first three arrivals, once the repeat and the foreign id have been
            // sent as well.
            if (i + 1 < ids.size()) {
                EXPECT_EQ(application->status, kRegistrationNotRegistered);
                EXPECT_TRUE(application->callback->reports.empty());
            }
        }
        EXPECT_EQ(application->status, kRegistrationRegistered);
        // Exactly one report, status 203 with code 0, although the foreign id 12345 came once more
        // after the fourth arrival.
        EXPECT_EQ(application->callback->reports, (std::vector<std::pair<int32_t, int32_t>>{{203, 0}}));
        EXPECT_TRUE(settings->isSettingAvailable());
        ++orders;
    } while (std::next_permutation(ids.begin(), ids.end()));
    EXPECT_EQ(orders, 24);
}

// Covers two states that change how an arrival counts: an application already registered, where
// the arrival is not even noted, and a store after internal_reset, which still remembers that the
// settings exchange was completed.
TEST_F(SettingsStoreTest, OnceRegisteredArrivalsSetNothingAndAResetKeepsOnlyTheExchange) {
    application->status = kRegistrationRegistered;
    auto settings = ZYRApplicationSettingsStore::getInstance();
    settings->onConfigurationChange(ZYRApplicationSettingsStore::kDomainNameArrived);
    EXPECT_FALSE(settings->domainNotified());

    application->status = kRegistrationNotRegistered;
    // The four arrivals as plain numbers. They register the device only while these are the values
    // of the store's constants, so a changed constant fails here.
    for (int32_t id : {7, -9001, -9002, 20000})
        settings->onConfigurationChange(id);
    ASSERT_EQ(application->status, kRegistrationRegistered);
    settings->addValueForKey(std::make_shared<platform::StringBox>(u"x"), u"Custom1");
    // Drops the cached Custom1 value and the domain arrival, but the completed exchange survives.
    settings->internal_reset();
    EXPECT_EQ(settings->size(), 0u);
    EXPECT_TRUE(settings->settingExchangeCompleted());
    EXPECT_FALSE(settings->domainNotified());
    // The registration is forgotten: three arrivals register again, with a report of its own.
    application->status = kRegistrationNotRegistered;
    // The id 20000 is left out: the exchange flag that survived the reset counts as the fourth
    // arrival.
    for (int32_t id : {7, -9001, -9002})
        settings->onConfigurationChange(id);
    EXPECT_EQ(application->status, kRegistrationRegistered);
    // One report from the registration before the reset and one from this one.
    EXPECT_EQ(application->callback->reports.size(), 2u);
}

// Without `strict`, a domain name with neither security file is enough, but a domain name with
// just one of the two is not: {true, true, false, false} gives false. With `strict`, the domain
// name, the key and the certificates must all be there. A missing domain name is not made up for
// by the two files.
TEST_F(SettingsStoreTest, AvailabilityNeedsAllThreeWhenStrictAndTheDomainAloneOtherwise) {
    struct Case {
        bool domain, key, certificates, strict, available;
    };
    const Case cases[] = {
        {true, false, false, false, true},  {true, true, false, false, false}, {true, false, true, false, false},
        {true, false, false, true, false},  {true, true, true, true, true},    {false, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.domain << c.key << c.certificates << c.strict);
        client->texts.clear();
        // A missing domain name is played by an empty text; leaving id 7 out would make the client
        // throw instead.
        client->texts[7] = c.domain ? u"corp.example" : u"";
        // The sources stay set until TearDown, when `cases` no longer exists, so the lambdas
        // capture their flag by value.
        ZYRApplicationSettingsStore::setSecurityFileSources(
            [k = c.key]() -> std::optional<std::u16string> { return k ? std::optional<std::u16string>(u"KEY") : std::nullopt; },
            [t = c.certificates]() -> std::optional<std::u16string> {
                return t ? std::optional<std::u16string>(u"CERTS") : std::nullopt;
            });
        auto settings = ZYRApplicationSettingsStore::getInstance();
        EXPECT_EQ(settings->isApplicationSettingsAvailable(c.strict), c.available);
    }
}

TEST_F(SettingsStoreTest, ValuesComeFromTheCacheElseTheirSourceAndEmptyOnesAreNotCached) {
    // Property 2300 stands behind custom1() and property 8 behind SyncServerHost.
    client->texts[2300] = u"";
    client->texts[8] = u"sync.example";
    auto settings = ZYRApplicationSettingsStore::getInstance();
    EXPECT_EQ(settings->custom1(), u"");
    EXPECT_EQ(settings->custom1(), u"");
    EXPECT_EQ(client->reads[2300], 2);  // read again: an empty value is not kept
    EXPECT_EQ(settings->getStringFromSettings(u"SyncServerHost"), u"sync.example");
    client->texts[8] = u"other.example";
    EXPECT_EQ(settings->getStringFromSettings(u"SyncServerHost"), u"sync.example");  // cached
    // The client has no text for this property and throws; the store turns that into an absent
    // value and lets no exception out.
    EXPECT_EQ(settings->getStringFromSettings(u"SyncServerPort"), std::nullopt);    // unreadable: none
    EXPECT_EQ(settings->connectionId(), u"DEV__app");
    // A pushed domain name keeps its value object.
    auto number = platform::NumberBox::fromInt32(5);
    settings->addValueForKey(number, u"DomainName");
    // Compares pointers: the store hands back the very object it was given, not an equal copy or
    // its text.
    EXPECT_EQ(settings->item(u"DomainName"), number);
    settings->addValueForKey(nullptr, u"Custom2");
    EXPECT_FALSE(settings->containsKey(u"Custom2"));
    // A second box holding 5 is found, so containsValue compares contents, not identity.
    EXPECT_TRUE(settings->containsValue(platform::NumberBox::fromInt32(5)));
}

TEST(ApplicationVocabulary, ConnectionStatesMapToStatusCodesAndNames) {
    struct Case {
        int32_t state;
        int32_t status;
        const char16_t* name;
    };
    // States 6, 8, 9 and 0 come back unchanged as their own status code, while the others are
    // translated, for example 3 to 14861. The name is looked up separately: 6 and 8 still have
    // one, 9 and 0 fall back to "Unknown".
    const Case cases[] = {
        {1, 103, u"Connected"},          {2, 105, u"Disconnected"},
        {3, 14861, u"DeviceInFlightMode"}, {4, 14864, u"DeviceOutOfNetworkCoverage"},
        {5, 102, u"WaitingToConnect"},   {6, 6, u"DeviceRoaming"},
        {7, 303, u"DeviceLowStorage"},   {8, 8, u"DeviceWaitForNotification"},
        {9, 9, u"Unknown"},              {0, 0, u"Unknown"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(connectionStatusOfState(c.state), c.status) << c.state;
        EXPECT_EQ(connectionStateName(c.state), c.name) << c.state;
    }
    EXPECT_EQ(connectionTypeName(1), u"Always_ON");
    // A connection type without a name yields an empty string, unlike a connection state, which
    // yields "Unknown".
    EXPECT_EQ(connectionTypeName(2), u"");
    EXPECT_EQ(configurationPropertyName(3), u"FarmID");
    EXPECT_EQ(configurationPropertyName(3110), u"PasswordPolicy_retry_limit");
    EXPECT_EQ(configurationPropertyName(1302), u"Default");
    EXPECT_EQ(registrationErrorName(516), u"ZYRApplicationError_REGISTRATION_Resetting Communications");
    EXPECT_EQ(registrationErrorName(14855), u"ZYRApplicationError_REGISTRATION_DEVICE_ALREADY_REGISTERED");
    // Being near a named code is not enough: 14849 and 14899 lie on either side of 14855 and get
    // the same fallback name as 1.
    for (int32_t unknown : {14808, 14819, 14849, 14899, 1})
        EXPECT_EQ(registrationErrorName(unknown), u"ZYRApplicationError_UNKNOWN") << unknown;
    EXPECT_EQ(ZYRApplicationTimeoutException::getInstance().reason(),
              u"call to either startConnection, stopConnection, registerApplication or unregisterApplication has "
              u"timed out");
    EXPECT_EQ(ZYRApplicationRuntimeException::applicationRuntimeExceptionWithErrorCode(14810).errorCode(), 14810);
}

}  // namespace
}  // namespace objectlayer
