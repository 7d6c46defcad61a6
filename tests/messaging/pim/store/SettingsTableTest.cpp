#include <cstdlib>
#include <string>

#include "StoreFixture.h"
#include "messaging/pim/store/SettingsTable.h"

namespace {

// A copy of a malloc'd text, freed.
std::string take(char* text) {
    std::string copy = text != nullptr ? text : "<null>";
    std::free(text);
    return copy;
}

}  // namespace

TEST_F(StoreTest, SettingValueAndDisplayModeRules) {
    struct Case {
        const char* what;
        bool existing;          // a row with value "old" and mode 5 is there first
        const char* value;      // what UpdateSetting writes
        ETINT32 mode;           // its display mode argument
        std::string readValue;  // what ReadSettingValue then gives
        ETINT32 readMode;       // and ReadSettingDisplayMode
        int64_t version;
    };
    const Case cases[] = {
        {"new, no mode: NULL mode reads 0", false, "a", kNoDisplayMode, "a", 0, 1},
        {"new with a mode", false, "b", 2, "b", 2, 1},
        {"new with a null value reads empty", false, nullptr, kNoDisplayMode, "", 0, 1},
        {"existing, no mode: mode kept", true, "c", kNoDisplayMode, "c", 5, 2},
        {"existing with a mode", true, "d", 1, "d", 1, 2},
        {"existing, null value", true, nullptr, 0, "", 0, 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string key = "30" + std::to_string(n++);
        if (c.existing) {
            ASSERT_EQ(UpdateSetting(key.c_str(), "old", 5), kStoreSuccess);
        }
        ASSERT_EQ(UpdateSetting(key.c_str(), c.value, c.mode), kStoreSuccess);
        char* value = nullptr;
        ASSERT_EQ(ReadSettingValue(key.c_str(), &value), kStoreSuccess);
        EXPECT_EQ(take(value), c.readValue);
        ETINT32 mode = -7;
        ASSERT_EQ(ReadSettingDisplayMode(key.c_str(), &mode), kStoreSuccess);
        EXPECT_EQ(mode, c.readMode);
        EXPECT_TRUE(IsSettingInDB(key.c_str()));
        EXPECT_EQ(count(MsgDb(), ("SELECT count(*) FROM settings WHERE PropIdPath = '" + key + "'").c_str()), 1);
        EXPECT_EQ(count(MsgDb(), ("SELECT Version FROM settings WHERE PropIdPath = '" + key + "'").c_str()), c.version);
    }

    // Keys are exact: a folder key is another row, and a missing key writes nothing.
    ASSERT_EQ(UpdateSetting("401:Inbox/Work", "3", kNoDisplayMode), kStoreSuccess);
    char* untouched = reinterpret_cast<char*>(0x1);
    EXPECT_EQ(ReadSettingValue("401", &untouched), kStoreNoSuchRow);
    EXPECT_EQ(untouched, reinterpret_cast<char*>(0x1));
    ETINT32 mode = 9;
    EXPECT_EQ(ReadSettingDisplayMode("401:inbox/work", &mode), kStoreNoSuchRow);
    EXPECT_EQ(mode, 9);
    EXPECT_FALSE(IsSettingInDB("401"));

    // A null key changes nothing.
    const int64_t rows = count(MsgDb(), "SELECT count(*) FROM settings");
    EXPECT_EQ(UpdateSetting(nullptr, "x", kNoDisplayMode), kStoreFailure);
    EXPECT_EQ(UpdateModSetting(nullptr, "x"), kStoreFailure);
    EXPECT_EQ(count(MsgDb(), "SELECT count(*) FROM settings"), rows);
    EXPECT_EQ(count(MsgDb(), "SELECT count(*) FROM modsettings"), 0);
}

TEST_F(StoreTest, ModifiedSettingsListReadAndClear) {
    ETINT32* ids = reinterpret_cast<ETINT32*>(0x1);
    ETINT32 n = 5;
    ASSERT_EQ(PopulateModifiedSettings(&ids, &n), kStoreSuccess);
    EXPECT_EQ(ids, nullptr);
    EXPECT_EQ(n, 0);

    ASSERT_EQ(UpdateModSetting("1", "host"), kStoreSuccess);
    ASSERT_EQ(UpdateModSetting("2", "5001"), kStoreSuccess);
    ASSERT_EQ(UpdateModSetting("401:Inbox", nullptr), kStoreSuccess);
    ASSERT_EQ(UpdateModSetting("1", "other-host"), kStoreSuccess);  // same key: the same row, Version 2
    EXPECT_TRUE(IsModSettingInDB("1"));
    EXPECT_FALSE(IsModSettingInDB("3"));
    EXPECT_FALSE(IsModSettingInDB(nullptr));
    EXPECT_EQ(count(MsgDb(), "SELECT Version FROM modsettings WHERE ModPropIdPath = '1'"), 2);

    ASSERT_EQ(PopulateModifiedSettings(&ids, &n), kStoreSuccess);
    ASSERT_EQ(n, 3);
    std::map<std::string, std::string> read;
    for (ETINT32 i = 0; i < n; ++i) {
        char* path = nullptr;
        char* value = nullptr;
        ASSERT_EQ(ReadModSetting(ids[i], &path, &value), kStoreSuccess);
        read[take(path)] = take(value);
    }
    std::free(ids);
    EXPECT_EQ(read, (std::map<std::string, std::string>{{"1", "other-host"}, {"2", "5001"}, {"401:Inbox", ""}}));
    char* path = reinterpret_cast<char*>(0x1);
    char* value = reinterpret_cast<char*>(0x1);
    EXPECT_EQ(ReadModSetting(999, &path, &value), kStoreNoSuchRow);
    EXPECT_EQ(path, reinterpret_cast<char*>(0x1));
    EXPECT_EQ(value, reinterpret_cast<char*>(0x1));

    // Each delete leaves the other table alone.
    ASSERT_EQ(UpdateSetting("1", "host", kNoDisplayMode), kStoreSuccess);
    ASSERT_EQ(DeleteAllSettings(), kStoreSuccess);
    EXPECT_EQ(count(MsgDb(), "SELECT count(*) FROM settings"), 0);
    EXPECT_EQ(count(MsgDb(), "SELECT count(*) FROM modsettings"), 3);
    ASSERT_EQ(UpdateSetting("1", "host", kNoDisplayMode), kStoreSuccess);
    ASSERT_EQ(DeleteAllModSettings(), kStoreSuccess);
    EXPECT_EQ(count(MsgDb(), "SELECT count(*) FROM modsettings"), 0);
    EXPECT_EQ(count(MsgDb(), "SELECT count(*) FROM settings"), 1);

    // The cached statements are prepared again on a reopened store.
    CloseDb();
    EXPECT_EQ(MsgDb(), nullptr);
    ASSERT_EQ(UpdateModSetting("7", "x"), kStoreSuccess);
    ASSERT_EQ(PopulateModifiedSettings(&ids, &n), kStoreSuccess);
    EXPECT_EQ(n, 1);
    std::free(ids);
    char* again = nullptr;
    ASSERT_EQ(ReadSettingValue("1", &again), kStoreSuccess);
    EXPECT_EQ(take(again), "host");
}

TEST_F(StoreTest, SettingChecksWhenTheStoreCannotOpen) {
    vault_.getError = kDataVaultFailed;  // no key: OpenDb fails
    EXPECT_TRUE(IsModSettingInDB("1"));  // a failed check counts as a row
    EXPECT_FALSE(IsSettingInDB("1"));
    char* value = nullptr;
    EXPECT_EQ(ReadSettingValue("1", &value), kStoreNoKey);
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(UpdateSetting("1", "x", kNoDisplayMode), kStoreFailure);
    ETINT32* ids = nullptr;
    ETINT32 n = 3;
    EXPECT_EQ(PopulateModifiedSettings(&ids, &n), kStoreFailure);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(DeleteAllSettings(), kStoreNoKey);
}

TEST_F(StoreTest, SecretSettingValuesNeverReachTheTrace) {
    struct Case {
        const char* path;
        bool secret;
    };
    const Case cases[] = {
        {"10002", true},   {"10004", true}, {"1804", true},   {"1705", true},    {"2001", true},
        {"11008", true},   {"11009", true}, {"1804:x", true}, {"10001", false},  {"1", false},
        {"100020", false}, {"", false},     {"abc", false},   {"-10002", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSecretSettingPath(c.path), c.secret) << c.path;
    EXPECT_FALSE(IsSecretSettingPath(nullptr));

    ASSERT_EQ(UpdateSetting("10002", "act-7781", kNoDisplayMode), kStoreSuccess);
    ASSERT_EQ(UpdateSetting("10002", "act-7782", 0), kStoreSuccess);
    ASSERT_EQ(UpdateModSetting("1804", "smtp-pw-1"), kStoreSuccess);
    ASSERT_EQ(UpdateModSetting("1804", "smtp-pw-2"), kStoreSuccess);
    ASSERT_EQ(UpdateSetting("10001", "plain-user", kNoDisplayMode), kStoreSuccess);
    EXPECT_TRUE(debugLines("act-77").empty());
    EXPECT_TRUE(debugLines("smtp-pw").empty());
    EXPECT_EQ(debugLines("UpdateSetting, pcPropIdPath=10002 , pcValue=(secret, not shown)").size(), 2u);
    EXPECT_EQ(debugLines("pcValue=plain-user").size(), 1u);  // other values are traced as they are

    // The secret is stored all the same (the store file is encrypted).
    char* value = nullptr;
    ASSERT_EQ(ReadSettingValue("10002", &value), kStoreSuccess);
    EXPECT_EQ(take(value), "act-7782");
}
