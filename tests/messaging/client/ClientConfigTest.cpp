// The configuration property store on a real message store: validation, reads and defaults, writes and their
// announcements, folder keys, the modified list, the client timestamp and the resets.
#include <algorithm>
#include <queue>
#include <set>
#include <tuple>
#include <string>

#include "ClientFixture.h"
#include "messaging/pim/store/SettingsTable.h"

namespace {

// Takes the queue by value, so emptying it here leaves the caller's queue as it was.
std::vector<std::tuple<int, std::string, std::string>> drain(std::queue<MODIFIED_PROPERTY> q) {
    std::vector<std::tuple<int, std::string, std::string>> out;
    for (; !q.empty(); q.pop())
        out.emplace_back(q.front().iPropId, q.front().strValue.value(), q.front().strFolderPath.value());
    return out;
}

// Sorted ids alone, for checks that should not depend on the row order or on the stored values.
std::vector<int> ids(std::queue<MODIFIED_PROPERTY> q) {
    std::vector<int> out;
    for (; !q.empty(); q.pop())
        out.push_back(q.front().iPropId);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST_F(ClientTest, TableHoldsEveryPropertyOnceWithItsDefinition) {
    const CONFIG_PROPERTY* table = ClientPropertyTable();
    std::set<int> seen;
    size_t rows = 0;
    // An id of 0 ends the table, so no real property may use it.
    for (; table[rows].iPropId != 0; ++rows) {
        EXPECT_TRUE(seen.insert(table[rows].iPropId).second) << table[rows].iPropId;
        EXPECT_NE(table[rows].szCategory, nullptr);
        EXPECT_NE(table[rows].szRegName, nullptr);
        EXPECT_NE(table[rows].pDefault, nullptr);
        // This has to be an ASSERT, since the range is dereferenced just below.
        ASSERT_NE(table[rows].pRange, nullptr);
        // A bool carries the range 0..0, although "1" is valid for it, so its values can't be
        // checked against the range.
        if (table[rows].eType == PROP_TYPE_BOOL) {
            EXPECT_EQ(table[rows].pRange->iMin, 0);
            EXPECT_EQ(table[rows].pRange->iMax, 0);
        }
    }
    // Adding or removing a property changes this count. After the loop, rows is the index of the
    // end entry, which the next check reads.
    EXPECT_EQ(rows, 125u);  // the listed properties and the first-use trust switch
    EXPECT_EQ(table[rows].eType, PROP_TYPE_END);
    int type = -1, lo = -1, hi = -1;
    EXPECT_EQ(config().GetPropType(1300, &type), CFGERR_VELKO_SUCCESS);
    EXPECT_EQ(type, PROP_TYPE_INT);
    EXPECT_EQ(config().GetPropRange(1300, &lo, &hi), CFGERR_VELKO_SUCCESS);
    EXPECT_EQ(lo, 30);
    EXPECT_EQ(hi, 1800);
    // The odd start value shows that a failed lookup leaves the output argument alone.
    type = -7;
    EXPECT_EQ(config().GetPropType(4242, &type), CFGERR_PROP_NOT_FOUND);
    EXPECT_EQ(type, -7);
    EXPECT_EQ(config().GetPropRange(4242, &lo, &hi), CFGERR_PROP_NOT_FOUND);
}

TEST_F(ClientTest, ValidationCodes) {
    struct Case {
        int id;
        const char* value;
        ETUINT32 expected;
    };
    // One character past the limit and exactly at it: 101 is refused, 100 is accepted.
    const std::string longName(101, 'n');
    const std::string maxName(100, 'n');
    // For a ranged integer the form is judged before the size: a sign or a stray letter is
    // invalid, while digits alone are too small or too large. The two huge ports guard against
    // wrap-around: 4294967295 would turn into -1 in a signed 32-bit int, and the 20-digit number
    // does not even fit 64 bits, yet both must come out as too large.
    const Case cases[] = {
        {PROP_SERVER_NAME, "", CFGERR_VALUE_EMPTY},
        {PROP_SERVER_NAME, longName.c_str(), CFGERR_VALUE_TOO_LARGE},
        {PROP_SERVER_NAME, maxName.c_str(), CFGERR_VELKO_SUCCESS},
        {PROP_SERVER_PORT, "70000", CFGERR_VALUE_TOO_LARGE},
        {PROP_SERVER_PORT, "0", CFGERR_VALUE_TOO_SMALL},
        {PROP_SERVER_PORT, "-5", CFGERR_PROP_INVALID},
        {PROP_SERVER_PORT, "50a", CFGERR_PROP_INVALID},
        {PROP_SERVER_PORT, "4294967295", CFGERR_VALUE_TOO_LARGE},
        {PROP_SERVER_PORT, "99999999999999999999", CFGERR_VALUE_TOO_LARGE},
        {PROP_SERVER_PORT, "", CFGERR_VALUE_EMPTY},
        {PROP_SERVER_PORT, "65535", CFGERR_VELKO_SUCCESS},
        {PROP_AUTO_REGISTRATION_HINT, "", CFGERR_VELKO_SUCCESS},  // integer without range
        {PROP_AUTO_REGISTRATION_HINT, "123456789012", CFGERR_VELKO_SUCCESS},
        {PROP_AUTO_REGISTRATION_HINT, "+1", CFGERR_PROP_INVALID},
        {PROP_USE_HTTPS, "1", CFGERR_VELKO_SUCCESS},
        {PROP_USE_HTTPS, "0", CFGERR_VELKO_SUCCESS},
        {PROP_USE_HTTPS, "true", CFGERR_INVALID_BOOL},
        {PROP_USE_HTTPS, "", CFGERR_INVALID_BOOL},
        {PROP_USE_HTTPS, "01", CFGERR_INVALID_BOOL},
        {PROP_ACTIVATION_CODE, "", CFGERR_VELKO_SUCCESS},  // string 0..10: iMax alone applies
        {PROP_ACTIVATION_CODE, "12345678901", CFGERR_VALUE_TOO_LARGE},
        {PROP_COMPANY_ID, "", CFGERR_VELKO_SUCCESS},
        {4242, "1", CFGERR_PROP_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " '" + c.value + "'");
        EXPECT_EQ(config().ValidateProperty(c.id, c.value), c.expected);
        // A refused value is never stored nor recorded.
        const ETUINT32 written = config().WriteUserProperty(c.id, c.value);
        EXPECT_EQ(written, c.expected);
        if (c.expected != CFGERR_VELKO_SUCCESS) {
            EXPECT_NE(stored(c.id), c.value);
        }
    }
}

TEST_F(ClientTest, ReadsFallBackToDefaultsAndUnlistedIdsFail) {
    EXPECT_EQ(config().GetPropString(PROP_SERVER_PORT).value(), "5001");
    // A default is returned by the getters but does not count as an existing property.
    EXPECT_FALSE(config().PropertyExists(PROP_SERVER_PORT));
    EXPECT_EQ(config().GetPropInt(PROP_SERVER_PORT), 5001);
    EXPECT_EQ(config().GetPropInt(1304), 1);  // bool default
    EXPECT_EQ(config().GetPropInt(PROP_SERVER_NAME), 0);  // string property
    // The default of 1304 is 1, so a stored "0" has to win over it and must not be taken for a
    // missing value.
    ASSERT_EQ(config().WriteProperty(1304, "0"), CFGERR_VELKO_SUCCESS);
    EXPECT_EQ(config().GetPropInt(1304), 0);
    ASSERT_EQ(config().WriteProperty(1304, "1"), CFGERR_VELKO_SUCCESS);
    EXPECT_EQ(config().GetPropInt(1304), 1);
    // The placeholders in this default come back as they are; the read does not fill them in.
    EXPECT_EQ(config().GetPropString(3001).value(), "http://<host>:<port>/GWC/ZYRNotification");

    // One string goes through three failing reads and must keep its text. The second read also
    // shows that ReadPropertyValueAsString reports an unset value where GetPropString would fall
    // back to the default.
    qd::CqdString untouched("keep");
    EXPECT_EQ(config().ReadPropertyValueAsString(4242, untouched), CFGERR_PROP_NOT_FOUND);
    EXPECT_EQ(config().ReadPropertyValueAsString(PROP_SERVER_NAME, untouched), CFGERR_VALUE_NOT_SET);
    EXPECT_EQ(config().ReadDefaultPropertyValueAsString(4242, untouched), CFGERR_PROP_NOT_FOUND);
    EXPECT_EQ(untouched.value(), "keep");
    EXPECT_EQ(config().WriteProperty(4242, "x"), CFGERR_PROP_NOT_FOUND);
    // These getters have no error code to return, so an unlisted id gives 0 or an empty string.
    EXPECT_EQ(config().GetPropInt(4242), 0);
    EXPECT_EQ(config().GetDisplayMode(4242), 0);
    EXPECT_EQ(config().GetPropString(4242).value(), "");
}

TEST_F(ClientTest, WritesStoreAndAnnounceOnlyChanges) {
    ASSERT_EQ(config().WriteProperty(PROP_SERVER_NAME, "host-a", nullptr, 2), CFGERR_VELKO_SUCCESS);
    EXPECT_EQ(config().GetDisplayMode(PROP_SERVER_NAME), 2);
    // The same value again: success, nothing stored, mode untouched, no announcement.
    ASSERT_EQ(config().WriteProperty(PROP_SERVER_NAME, "host-a", nullptr, 7), CFGERR_VELKO_SUCCESS);
    EXPECT_EQ(config().GetDisplayMode(PROP_SERVER_NAME), 2);
    EXPECT_FALSE(config().HasPropertyChanged(PROP_SERVER_NAME, "host-a"));
    EXPECT_TRUE(config().HasPropertyChanged(PROP_SERVER_NAME, "host-b"));
    // The comparison is with the stored value alone. Writing the default text is therefore a
    // change the first time, because it creates the stored value.
    EXPECT_TRUE(config().HasPropertyChanged(PROP_SERVER_PORT, "5001"));  // the default is not stored
    EXPECT_TRUE(config().HasDisplayModeChanged(PROP_SERVER_NAME, 1));
    EXPECT_FALSE(config().HasDisplayModeChanged(PROP_SERVER_NAME, 2));
    // A user write keeps the display mode.
    ASSERT_EQ(config().WriteProperty(PROP_COMPANY_ID, "x", nullptr, kDisplayModeReadOnly), CFGERR_VELKO_SUCCESS);
    // The read-only display mode does not block this write either; the store accepts "y" and keeps
    // the mode.
    ASSERT_EQ(config().WriteUserProperty(PROP_COMPANY_ID, "y"), CFGERR_VELKO_SUCCESS);
    EXPECT_EQ(config().GetDisplayMode(PROP_COMPANY_ID), kDisplayModeReadOnly);
    // Three announcements for four writes: the repeated "host-a" is missing, even though it came
    // with another display mode.
    EXPECT_EQ(announced(), (std::vector<std::pair<int, std::string>>{
                               {PROP_SERVER_NAME, "host-a"}, {PROP_COMPANY_ID, "x"}, {PROP_COMPANY_ID, "y"}}));
}

TEST_F(ClientTest, FolderPropertiesHaveTheirOwnKeys) {
    ASSERT_EQ(config().WriteUserProperty(401, "7", "Inbox/Work"), CFGERR_VELKO_SUCCESS);
    // The key is the id, a colon and the folder path, so a folder's value sits in a row of its
    // own.
    EXPECT_EQ(count(MsgDb(), "SELECT count(*) FROM settings WHERE PropIdPath = '401:Inbox/Work'"), 1);
    EXPECT_FALSE(config().PropertyExists(401));
    EXPECT_EQ(config().GetPropInt(401, "Inbox/Work"), 7);
    // The folder's 7 does not leak into the plain property, which still gives its default of 2.
    EXPECT_EQ(config().GetPropInt(401), 2);
    EXPECT_EQ(config().GetPropInt(401, ""), 2);  // an empty folder is no folder
}

TEST_F(ClientTest, ModifiedList) {
    ASSERT_EQ(config().WriteUserProperty(PROP_SERVER_NAME, "h1"), CFGERR_VELKO_SUCCESS);
    ASSERT_EQ(config().WriteUserProperty(PROP_SERVER_NAME, "h2"), CFGERR_VELKO_SUCCESS);  // one entry, later value
    ASSERT_EQ(config().WriteUserProperty(401, "5", "Inbox/A"), CFGERR_VELKO_SUCCESS);
    ASSERT_EQ(config().WriteUserProperty(PROP_USER_NAME, "u"), CFGERR_VELKO_SUCCESS);    // client-side
    ASSERT_EQ(config().SetPropInt(PROP_SYNCED_STORES, -1), CFGERR_VELKO_SUCCESS);        // client-side
    // A value that came from the server is not recorded as modified, so it is absent from the list
    // below.
    ASSERT_EQ(config().WriteServerToClientProperty("T1", 1300, "60", 0, nullptr), CFGERR_VELKO_SUCCESS);
    ASSERT_EQ(config().WriteUserProperty(1304, "1"), CFGERR_VELKO_SUCCESS);
    ASSERT_EQ(config().WriteUserProperty(1304, "1"), CFGERR_VELKO_SUCCESS);  // recorded though unchanged
    // The -1 is stored as its unsigned 32-bit form, 2^32 - 1.
    EXPECT_EQ(stored(PROP_SYNCED_STORES), "4294967295");
    // A row whose key yields no positive id is dropped.
    ASSERT_EQ(UpdateModSetting("junk", "v"), kStoreSuccess);
    ASSERT_EQ(UpdateModSetting(":x", "v"), kStoreSuccess);

    std::queue<MODIFIED_PROPERTY> q;
    // Loading must replace what the queue holds, so this entry may not show up in the result.
    q.push(MODIFIED_PROPERTY{99, qd::CqdString("stale"), qd::CqdString("")});
    ASSERT_TRUE(config().LoadModifiedProperties(q));
    using Row = std::tuple<int, std::string, std::string>;
    // Of all the writes above, three rows remain: the server name with its later value, the folder
    // property with its path split off the key, and the bool that was written twice.
    EXPECT_EQ(drain(q), (std::vector<Row>{{1, "h2", ""}, {401, "5", "Inbox/A"}, {1304, "1", ""}}));

    config().ClearModifiedProperties();
    // The queue still holds the three rows here, as drain worked on a copy, so this also checks
    // that a load with no rows empties it.
    ASSERT_TRUE(config().LoadModifiedProperties(q));
    EXPECT_TRUE(q.empty());

    ASSERT_EQ(config().WriteProperty(PROP_SERVER_PORT, "5002"), CFGERR_VELKO_SUCCESS);
    config().MarkConnectionPropertiesModified();  // 1 and 2 are stored, 3 is not
    ASSERT_TRUE(config().LoadModifiedProperties(q));
    // The marked rows carry the values stored now: "h2" survived the clearing of the list, which
    // removes the records but not the settings.
    EXPECT_EQ(drain(q), (std::vector<Row>{{1, "h2", ""}, {2, "5002", ""}}));
}

TEST_F(ClientTest, ClientTimestampAdvancesWithTheFirstPropertyOfAChangeSet) {
    EXPECT_EQ(config().GetClientTimestamp().value(), "");
    // The first argument is the timestamp of the server's change set. It differs from the empty
    // stored one, so it is stored along with the property.
    ASSERT_EQ(config().WriteServerToClientProperty("2026-12-01T10:00", 1300, "60", 1, nullptr),
              CFGERR_VELKO_SUCCESS);
    EXPECT_EQ(stored(PROP_CLIENT_TIMESTAMP), "2026-12-01T10:00");
    EXPECT_EQ(config().GetDisplayMode(1300), 1);
    // Dropping the earlier announcements lets the next check show what the second write of the
    // same set announces by itself.
    clearAnnounced();
    ASSERT_EQ(config().WriteServerToClientProperty("2026-12-01T10:00", 1301, "20", 0, nullptr),
              CFGERR_VELKO_SUCCESS);
    EXPECT_EQ(announced(), (std::vector<std::pair<int, std::string>>{{1301, "20"}}));  // timestamp unchanged
    // Even a failed write of the next set's first property moves the timestamp on.
    EXPECT_EQ(config().WriteServerToClientProperty("2026-12-02T09:00", 4242, "x", 0, nullptr),
              CFGERR_PROP_NOT_FOUND);
    EXPECT_EQ(config().GetClientTimestamp().value(), "2026-12-02T09:00");

    clearAnnounced();
    config().NotifySettingsExchangeComplete();
    config().NotifySettingsComplete();
    // Both completions travel through the same listener as property changes, under ids of their
    // own with the value "1". They are signals only, so 20000 is not stored.
    EXPECT_EQ(announced(), (std::vector<std::pair<int, std::string>>{{20000, "1"}, {20001, "1"}}));
    EXPECT_FALSE(config().PropertyExists(20000));
}

TEST_F(ClientTest, IsConfiguredNeedsStoredValues) {
    ASSERT_EQ(config().WriteUserProperty(PROP_SERVER_NAME, "h"), CFGERR_VELKO_SUCCESS);
    ASSERT_EQ(config().WriteUserProperty(PROP_USER_NAME, "u"), CFGERR_VELKO_SUCCESS);
    ASSERT_EQ(config().WriteUserProperty(PROP_ACTIVATION_CODE, "123"), CFGERR_VELKO_SUCCESS);
    EXPECT_FALSE(config().IsConfigured());  // the port is only a default
    ASSERT_EQ(config().WriteUserProperty(PROP_SERVER_PORT, "5001"), CFGERR_VELKO_SUCCESS);
    EXPECT_TRUE(config().IsConfigured());
    // An empty activation code is a valid value and is stored, but it does not count as
    // configured.
    ASSERT_EQ(config().WriteUserProperty(PROP_ACTIVATION_CODE, ""), CFGERR_VELKO_SUCCESS);
    EXPECT_FALSE(config().IsConfigured());
}

TEST_F(ClientTest, ClearNonPersistentConfigKeepsTheConnectionProperties) {
    ASSERT_EQ(config().WriteUserProperty(PROP_SERVER_NAME, "h"), CFGERR_VELKO_SUCCESS);
    ASSERT_EQ(config().WriteUserProperty(PROP_USER_NAME, "u"), CFGERR_VELKO_SUCCESS);
    ASSERT_EQ(config().WriteUserProperty(PROP_ACTIVATION_CODE, "123"), CFGERR_VELKO_SUCCESS);
    // This write stores a server-set value and, through its first argument, the client timestamp;
    // both must be gone after the reset.
    ASSERT_EQ(config().WriteServerToClientProperty("T", 2300, "custom", 0, nullptr), CFGERR_VELKO_SUCCESS);
    ASSERT_EQ(config().WriteUserProperty(PROP_SERVER_PUBLIC_KEY, "KEY"), CFGERR_VELKO_SUCCESS);

    EXPECT_TRUE(config().ClearNonPersistentConfig());
    EXPECT_EQ(stored(PROP_SERVER_NAME), "h");
    // The port was never written in this test. The reset writes back the value in effect, so the
    // default becomes a stored value.
    EXPECT_EQ(stored(PROP_SERVER_PORT), "5001");
    EXPECT_EQ(stored(PROP_USER_NAME), "u");
    EXPECT_EQ(stored(PROP_ACTIVATION_CODE), "123");
    EXPECT_EQ(stored(PROP_CLIENT_WL_VERSION), kClientWLVersion);
    EXPECT_EQ(stored(PROP_USE_HTTPS), "1");
    // The model depends on the machine, so the check asks only that one is stored.
    EXPECT_NE(stored(PROP_DEVICE_MODEL), "<none>");
    EXPECT_EQ(stored(2300), "<none>");
    EXPECT_EQ(stored(PROP_SERVER_PUBLIC_KEY), "<none>");
    EXPECT_EQ(stored(PROP_CLIENT_TIMESTAMP), "<none>");
    std::queue<MODIFIED_PROPERTY> q;
    ASSERT_TRUE(config().LoadModifiedProperties(q));
    // The reset also leaves these properties recorded as modified, including ones this test never
    // wrote.
    EXPECT_EQ(ids(q), (std::vector<int>{1, 2, 3, 20, 1200, 1305, 1401}));

    // Without a server name the write-back fails, and the rest is written all the same.
    EXPECT_TRUE(config().DeleteConfig());
    EXPECT_FALSE(config().ClearNonPersistentConfig());
    EXPECT_EQ(stored(PROP_CLIENT_WL_VERSION), kClientWLVersion);
}

TEST_F(ClientTest, SecretValuesNeverReachTheLog) {
    ASSERT_EQ(config().WriteUserProperty(PROP_ACTIVATION_CODE, "S3CR3T"), CFGERR_VELKO_SUCCESS);
    ASSERT_EQ(config().WriteUserProperty(1804, "MAILPASS"), CFGERR_VELKO_SUCCESS);
    // The verification key is set through a function of its own, so this covers a second way for a
    // secret to reach the log.
    ASSERT_EQ(SetServerVerificationKeyProperty("PINNEDKEY", nullptr), 0);
    ASSERT_EQ(config().WriteUserProperty(PROP_SERVER_NAME, "visible-host"), CFGERR_VELKO_SUCCESS);
    const std::string log = logText();
    // Without a value that must appear, an empty or unreadable log would pass the search for
    // secrets below.
    EXPECT_NE(log.find("visible-host"), std::string::npos);  // the log is being written
    EXPECT_NE(log.find("prop ID=10002"), std::string::npos);
    for (const char* secret : {"S3CR3T", "MAILPASS", "PINNEDKEY"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}
