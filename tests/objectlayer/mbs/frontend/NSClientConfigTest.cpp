// The application's access to the configuration store by id, and its named shortcuts over a real message store.
#include "objectlayer/mbs/frontend/NSClientConfig.h"
#include "platform/text/Utf.h"

#include <gtest/gtest.h>

#include "messaging/client/ClientFixture.h"

namespace objectlayer {
namespace {

using NSClientConfigTest = ClientTest;

// These tests check the static NSClientConfig functions against the same configuration store that
// the fixture's config() writes, often writing through one side and reading through the other. The
// thread running through them is the difference between a value that is stored and one that is
// merely in effect: some calls report only stored values, while others fall back to a default.
// Values stay in the store within a test, so later checks often build on earlier writes.
TEST_F(NSClientConfigTest, StoredValuesDefaultsTypesAndFolders) {
    // A marker value: a failed read must leave the output argument alone, which the comparison two
    // lines on confirms.
    std::u16string value = u"untouched";
    EXPECT_EQ(NSClientConfig::readPropValue(PROP_SERVER_PORT, value), CFGERR_VALUE_NOT_SET);
    EXPECT_EQ(value, u"untouched");
    EXPECT_FALSE(NSClientConfig::propertyExists(PROP_SERVER_PORT));
    // Unlike readPropValue, the getProp functions fall back to the property's default, so 5001
    // comes back although nothing is stored.
    EXPECT_EQ(NSClientConfig::getPropString(PROP_SERVER_PORT), u"5001");  // the default
    EXPECT_EQ(NSClientConfig::getPropInt(PROP_SERVER_PORT), 5001);

    // The accented letters check that the text survives the way into the store and back to UTF-16.
    EXPECT_EQ(NSClientConfig::writeUserPropValue(PROP_SERVER_NAME, u"servidor.ñandú"), CFGERR_VELKO_SUCCESS);
    EXPECT_EQ(NSClientConfig::readPropValue(PROP_SERVER_NAME, value), CFGERR_VELKO_SUCCESS);
    EXPECT_EQ(value, u"servidor.ñandú");
    EXPECT_TRUE(NSClientConfig::propertyExists(PROP_SERVER_NAME));
    // A refused value must not be stored, so the port still does not exist after this; each
    // property checks by its own type, a number for its range and a flag for its form.
    EXPECT_EQ(NSClientConfig::writeUserPropValue(PROP_SERVER_PORT, u"70000"), CFGERR_VALUE_TOO_LARGE);
    EXPECT_EQ(NSClientConfig::writeUserPropValue(PROP_USE_HTTPS, u"yes"), CFGERR_INVALID_BOOL);
    EXPECT_FALSE(NSClientConfig::propertyExists(PROP_SERVER_PORT));

    // The type numbers are 0 for a flag, 1 for a number and 2 for a text; an id the store does not
    // know gives kUnknownPropertyType.
    EXPECT_EQ(NSClientConfig::readPropType(PROP_USE_HTTPS), 0);
    EXPECT_EQ(NSClientConfig::readPropType(PROP_SERVER_PORT), 1);
    EXPECT_EQ(NSClientConfig::readPropType(PROP_SERVER_NAME), 2);
    EXPECT_EQ(NSClientConfig::readPropType(4242424), NSClientConfig::kUnknownPropertyType);

    // A sub-folder property is kept per folder path.
    const std::u16string folder = u"Inbox/Pedidos";
    EXPECT_EQ(NSClientConfig::writeUserPropValue(PROP_ID_SUBFOLDERS_ENABLED, u"1", folder), CFGERR_VELKO_SUCCESS);
    EXPECT_TRUE(NSClientConfig::propertyExists(PROP_ID_SUBFOLDERS_ENABLED, folder));
    EXPECT_FALSE(NSClientConfig::propertyExists(PROP_ID_SUBFOLDERS_ENABLED, std::u16string(u"Inbox/Otros")));
    EXPECT_EQ(NSClientConfig::getPropInt(PROP_ID_SUBFOLDERS_ENABLED, folder), 1);

    // The last argument is the display mode, which getDisplayMode reads back; the server name,
    // written above as a user value, has mode 0.
    ASSERT_EQ(config().WriteProperty(PROP_COMPANY_ID, "7", nullptr, 1), CFGERR_VELKO_SUCCESS);
    EXPECT_EQ(NSClientConfig::getDisplayMode(PROP_COMPANY_ID), 1);
    EXPECT_EQ(NSClientConfig::getDisplayMode(PROP_SERVER_NAME), 0);
}

// Hiding takes both a stored 0 and a display mode other than 0. A 0 with mode 0 leaves the tab
// visible, and so does a 1 with mode 1.
TEST_F(NSClientConfigTest, ATabIsHiddenOnlyWhenDisabledByTheServer) {
    struct Case {
        const char* what;
        const char* value;  // nullptr: nothing stored
        int displayMode;
        bool visible;
    };
    // The row with nothing stored has to come first, because no row removes what an earlier one
    // wrote. Each tab has its own id, so this row finds an unset property for every tab.
    const Case cases[] = {
        {"nothing stored", nullptr, 0, true},      {"disabled, changeable", "0", 0, true},
        {"disabled by the server", "0", 1, false}, {"disabled by the server, another mode", "0", 2, false},
        {"enabled by the server", "1", 1, true},
    };
    struct Tab {
        int id;
        bool (*visible)();
    };
    const Tab tabs[] = {
        {300, NSClientConfig::isEmailTabVisible},     {100, NSClientConfig::isCalendarTabVisible},
        {800, NSClientConfig::isTasksTabVisible},     {200, NSClientConfig::isContactsTabVisible},
        {600, NSClientConfig::isOutboxFolderVisible}, {700, NSClientConfig::isSentItemsFolderVisible},
    };
    for (const Tab& tab : tabs) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(tab.id) + ": " + c.what);
            if (c.value != nullptr) {
                ASSERT_EQ(config().WriteServerToClientProperty("T1", tab.id, c.value, c.displayMode, nullptr),
                          CFGERR_VELKO_SUCCESS);
            }
            EXPECT_EQ(tab.visible(), c.visible);
        }
    }
}

TEST_F(NSClientConfigTest, FeatureSecurityAndPushShortcuts) {
    // Mail can be sent unless the groupware type is exactly "None".
    EXPECT_TRUE(NSClientConfig::canSendEmail());
    // The comparison is case-sensitive, so none in lower case still allows sending. Naming
    // std::pair in the first entry gives the list its element type, which the two braced entries
    // then take on.
    for (const auto& [type, canSend] : {std::pair{u"none", true}, {u"Exchange", true}, {u"None", false}}) {
        ASSERT_EQ(NSClientConfig::writeUserPropValue(2000, type), CFGERR_VELKO_SUCCESS);
        EXPECT_EQ(NSClientConfig::canSendEmail(), canSend) << platform::u8(type);
    }

    EXPECT_TRUE(NSClientConfig::isCorpDirectoryLookupEnabled());
    EXPECT_TRUE(NSClientConfig::isWidgetFolderEnabled());
    // Property 2201 is the widget folder's switch, which counts as on while nothing is stored.
    ASSERT_EQ(NSClientConfig::writeUserPropValue(2201, u"0"), CFGERR_VELKO_SUCCESS);
    EXPECT_FALSE(NSClientConfig::isWidgetFolderEnabled());

    // Level 2 is only the default, so securityLevelExists stays false until a level is written.
    EXPECT_EQ(NSClientConfig::securityLevel(), 2);
    EXPECT_FALSE(NSClientConfig::securityLevelExists());
    EXPECT_EQ(NSClientConfig::writeSecurityLevel(3), CFGERR_VELKO_SUCCESS);
    EXPECT_EQ(NSClientConfig::securityLevel(), 3);
    EXPECT_TRUE(NSClientConfig::securityLevelExists());
    // Nothing has been stored for these four, so they show the defaults; strong PINs are required
    // until 2401 is set to 0 below.
    EXPECT_EQ(NSClientConfig::secMinPwLength(), 4);
    EXPECT_TRUE(NSClientConfig::secRequireStrongPin());
    EXPECT_EQ(NSClientConfig::secIdleTimeout(), 10);
    EXPECT_EQ(NSClientConfig::secMissedPwDataWipe(), 99);
    EXPECT_EQ(NSClientConfig::writeUserPropValue(2402, u"1001"), CFGERR_VALUE_TOO_LARGE);
    ASSERT_EQ(NSClientConfig::writeUserPropValue(2401, u"0"), CFGERR_VELKO_SUCCESS);
    EXPECT_FALSE(NSClientConfig::secRequireStrongPin());

    EXPECT_EQ(NSClientConfig::readPushDeviceToken(), u"");
    EXPECT_EQ(NSClientConfig::writePushDeviceToken(u"a1b2c3"), CFGERR_VELKO_SUCCESS);
    EXPECT_EQ(NSClientConfig::readPushDeviceToken(), u"a1b2c3");
    struct Push {
        int32_t kind;
        int id;
        bool byDefault;
    };
    // The kinds do not follow the order of the ids: kind 3 is 2601, while 1 and 2 are 2602 and
    // 2603. Kind 0 is the one that is off by default.
    const Push kinds[] = {{0, 2600, false}, {1, 2602, true}, {2, 2603, true}, {3, 2601, true}};
    for (const Push& p : kinds) {
        SCOPED_TRACE(p.kind);
        EXPECT_EQ(NSClientConfig::pushNotificationEnabled(p.kind), p.byDefault);
        EXPECT_EQ(NSClientConfig::writePushNotificationEnabledStatus(p.kind, !p.byDefault), CFGERR_VELKO_SUCCESS);
        // Reading the raw property by its id proves that the write reached the right one, which
        // the shortcut's own answer could not show.
        EXPECT_EQ(stored(p.id), p.byDefault ? "0" : "1");
        EXPECT_EQ(NSClientConfig::pushNotificationEnabled(p.kind), !p.byDefault);
    }
    // Another kind is the push switch itself.
    EXPECT_EQ(NSClientConfig::writePushNotificationEnabledStatus(9, false), CFGERR_VELKO_SUCCESS);
    // The loop left 2600 at 1 when it flipped kind 0, so the 0 here can only come from the write
    // for kind 9.
    EXPECT_EQ(stored(2600), "0");
    // Kind -1 also falls back to 2600 and therefore reads the 0 just written.
    EXPECT_FALSE(NSClientConfig::pushNotificationEnabled(-1));
}

// Each shortcut is read after a write through config() by property id, which ties its name to that
// id; the domain is property 7.
TEST_F(NSClientConfigTest, ActivationCodeDomainAndTheMessagingLogLevel) {
    EXPECT_EQ(NSClientConfig::activationCode(), u"");
    ASSERT_EQ(config().WriteUserProperty(PROP_ACTIVATION_CODE, "AC-77"), CFGERR_VELKO_SUCCESS);
    EXPECT_EQ(NSClientConfig::activationCode(), u"AC-77");
    ASSERT_EQ(config().WriteProperty(7, "kolva.local"), CFGERR_VELKO_SUCCESS);
    EXPECT_EQ(NSClientConfig::domain(), u"kolva.local");

    EXPECT_EQ(NSClientConfig::GetQDCALogLevel(), 1);  // not the property's default of 5
    EXPECT_EQ(NSClientConfig::getPropInt(PROP_QDCA_TRACE_LEVEL), 5);
    // A stored value takes the place of the shortcut's own fallback of 1.
    ASSERT_EQ(config().WriteUserProperty(PROP_QDCA_TRACE_LEVEL, "3"), CFGERR_VELKO_SUCCESS);
    EXPECT_EQ(NSClientConfig::GetQDCALogLevel(), 3);
}

}  // namespace
}  // namespace objectlayer
