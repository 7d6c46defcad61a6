// The configuration C helpers, the file helpers of library start and wipe, and the request options.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ClientFixture.h"
#include "messaging/client/RequestOptions.h"
#include "platform/device/DeviceIdentity.h"
#include "platform/files/ApplicationHome.h"
#include "platform/keychain/Keychain.h"

namespace fs = std::filesystem;

TEST_F(ClientTest, ProtocolIsHttpsUnlessConfiguredOff) {
    EXPECT_EQ(GetConfiguredProtocolType(), 2);  // nothing stored
    ASSERT_EQ(config().WriteUserProperty(PROP_USE_HTTPS, "0"), CFGERR_VELKO_SUCCESS);
    EXPECT_EQ(GetConfiguredProtocolType(), 1);
    ASSERT_EQ(config().WriteUserProperty(PROP_USE_HTTPS, "1"), CFGERR_VELKO_SUCCESS);
    EXPECT_EQ(GetConfiguredProtocolType(), 2);
}

TEST_F(ClientTest, KeyHelpers) {
    struct Pair {
        int (*get)(ECString&, void*);
        int (*set)(const char*, void*);
        int id;
    };
    const Pair pairs[] = {
        {GetServerPublicKeyProperty, SetServerPublicKeyProperty, PROP_SERVER_PUBLIC_KEY},
        {GetServerAuthKeyProperty, SetServerAuthKeyProperty, PROP_SERVER_AUTH_KEY},
        {GetServerVerificationKeyProperty, SetServerVerificationKeyProperty, PROP_SERVER_VERIFICATION_KEY},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.id);
        ECString key("untouched");
        EXPECT_EQ(p.get(key, nullptr), -1);
        EXPECT_EQ(key, "untouched");
        EXPECT_EQ(p.set("ABCD", nullptr), 0);
        EXPECT_EQ(p.get(key, nullptr), 0);
        EXPECT_EQ(key, "ABCD");
        EXPECT_EQ(p.set(nullptr, nullptr), -1);
        EXPECT_EQ(stored(p.id), "ABCD");
        EXPECT_EQ(p.set("", nullptr), 0);  // clearing
        EXPECT_EQ(p.get(key, nullptr), 0);
        EXPECT_EQ(key, "");
    }
    std::queue<MODIFIED_PROPERTY> q;
    ASSERT_TRUE(config().LoadModifiedProperties(q));
    EXPECT_TRUE(q.empty());  // client-side keys are never reported
}

TEST_F(ClientTest, DeviceIdWithSuffix) {
    const std::string platformId = testDeviceId();
    ASSERT_FALSE(platformId.empty());
    qd::CqdString id("");
    GetDeviceId(id);
    EXPECT_EQ(id.value(), platformId);
    DeviceIdSuffix() = "app7";
    qd::CqdString appended("pre-");
    GetDeviceId(appended);
    EXPECT_EQ(appended.value(), std::string("pre-") + platformId + "__app7");
    DeviceIdSuffix().Empty();
}

namespace {

// The platform's own identity item of the installation (the configuration's copy of the id).
void storeConfiguredId(const std::string& id) {
    platform::Keychain keychain = platform::Keychain::standard();
    platform::KeychainItem item;
    item.itemClass = platform::KeychainClass::GenericPassword;
    item.attributes.service = platform::kDeviceIdentifierService;
    item.attributes.account = platform::kDeviceIdentifierAccount;
    item.data.assign(id.begin(), id.end());
    ASSERT_EQ(keychain.add(item), platform::KeychainStatus::Success);
}

std::string fileCopy() {
    ECString id;
    return GetDevIdFromFile(id) == 0 ? std::string(id.GetString(), id.GetLength()) : "<none>";
}

std::string keychainCopy() {
    ECString id;
    return GetDevIdFromKeyChain(id) == 0 ? std::string(id.GetString(), id.GetLength()) : "<none>";
}

std::string platformId() {
    ECString id;
    return GetPlatformDeviceId(id) ? std::string(id.GetString(), id.GetLength()) : "<failed>";
}

}  // namespace

// Each copy that exists is taken in its order (file, configuration, keychain), the copies that lack it get it back,
// and a home without any makes its own: one id per installation, the same after a restart or a lost copy.
TEST_F(ClientTest, DeviceIdFromItsSources) {
    struct Case {
        const char* what;
        const char* file;
        const char* keychain;
        const char* configuration;
        const char* expected;  // null: a new id
    };
    const Case cases[] = {
        {"file only", "FILE-ID", nullptr, nullptr, "FILE-ID"},
        {"keychain only", nullptr, "KEYCHAIN-ID", nullptr, "KEYCHAIN-ID"},
        {"configuration only", nullptr, nullptr, "CONFIG-ID", "CONFIG-ID"},
        {"configuration beside another keychain copy", nullptr, "KEYCHAIN-ID", "CONFIG-ID", "CONFIG-ID"},
        {"file and a different keychain copy", "FILE-ID", "KEYCHAIN-ID", nullptr, "FILE-ID"},
        {"none", nullptr, nullptr, nullptr, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A home of its own for each case.
        const std::filesystem::path home = home_ / ("case-" + std::to_string(++n));
        std::filesystem::create_directories(home);
        ::setenv("KOLVAET_HOME", home.c_str(), 1);
        platform::ApplicationHome::reset();
        if (c.file)
            SetDevIdIntoFile(ECString(c.file));
        if (c.keychain) {
            ASSERT_EQ(SetDevIdIntoKeyChain(ECString(c.keychain)), 0);
        }
        if (c.configuration)
            storeConfiguredId(c.configuration);

        const std::string id = platformId();
        if (c.expected) {
            EXPECT_EQ(id, c.expected);
        } else {
            EXPECT_FALSE(id.empty());
            EXPECT_NE(id, "<failed>");
        }
        EXPECT_EQ(fileCopy(), id);
        if (!c.file) {
            EXPECT_EQ(keychainCopy(), id);  // a copy taken from elsewhere is kept in the keychain too
        }
        // A restart, and (where the keychain holds it too) a lost file: the same id.
        EXPECT_EQ(platformId(), id);
        if (!c.file) {
            RemoveDevIdFromFile();
            EXPECT_EQ(platformId(), id);
        }
    }
    // Two fresh homes: two ids.
    std::string made[2];
    for (int i = 0; i < 2; ++i) {
        const std::filesystem::path home = home_ / ("fresh-" + std::to_string(i));
        std::filesystem::create_directories(home);
        ::setenv("KOLVAET_HOME", home.c_str(), 1);
        platform::ApplicationHome::reset();
        made[i] = platformId();
        EXPECT_FALSE(made[i].empty());
    }
    EXPECT_NE(made[0], made[1]);
    ::setenv("KOLVAET_HOME", home_.c_str(), 1);
    platform::ApplicationHome::reset();
}

TEST_F(ClientTest, TraceSettings) {
    I32 size = 0, level = 0;
    EXPECT_EQ(GetQdcaTraceSize(&size), -1);
    EXPECT_EQ(size, kQdcaTraceSizeFallbackKB);
    EXPECT_EQ(GetQdcaTraceLevel(&level), -1);
    EXPECT_EQ(level, kQdcaTraceLevelFallback);
    ASSERT_EQ(config().WriteUserProperty(PROP_QDCA_TRACE_SIZE, "300"), CFGERR_VELKO_SUCCESS);
    ASSERT_EQ(config().WriteUserProperty(PROP_QDCA_TRACE_LEVEL, "2"), CFGERR_VELKO_SUCCESS);
    EXPECT_EQ(GetQdcaTraceSize(&size), 0);
    EXPECT_EQ(size, 300);
    EXPECT_EQ(GetQdcaTraceLevel(&level), 0);
    EXPECT_EQ(level, 2);
}

TEST_F(ClientTest, DeleteFilesMatchingScansWithoutChangingDirectory) {
    const fs::path dir = home_ / "scan";
    fs::create_directories(dir / "sub.d");
    for (const char* name : {"a.db", "b.txt", "noext", ".hidden.db", "c.db-journal"})
        std::ofstream(dir / name) << "x";
    std::ofstream(dir / "sub.d" / "inner.db") << "x";
    const fs::path before = fs::current_path();

    DeleteFilesMatching(dir.c_str(), "*.db");
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_FALSE(fs::exists(dir / "a.db"));
    EXPECT_TRUE(fs::exists(dir / ".hidden.db"));  // a leading dot must be matched explicitly
    EXPECT_TRUE(fs::exists(dir / "c.db-journal"));
    EXPECT_TRUE(fs::exists(dir / "sub.d" / "inner.db"));

    DeleteFilesMatching(dir.c_str(), "sub.d/*.db");
    EXPECT_FALSE(fs::exists(dir / "sub.d" / "inner.db"));

    DeleteFilesMatching(dir.c_str(), "*.*");
    EXPECT_FALSE(fs::exists(dir / "b.txt"));
    EXPECT_TRUE(fs::exists(dir / "noext"));
    EXPECT_TRUE(fs::is_directory(dir / "sub.d"));  // directories are left

    DeleteFilesMatching((home_ / "missing").c_str(), "*");
    DeleteFilesMatching(nullptr, "*");
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_TRUE(fs::exists(dir / "noext"));

    ECString folder("queue/");
    EXPECT_EQ(AppendTestFolderName(folder), "queue/iTest");
}

TEST(RequestOptionsTest, DefaultsSettersAndCopy) {
    qd::CqdRequestOptions o;
    EXPECT_EQ(o.getCommand(), QD_CMD_SYNC_CALL);
    EXPECT_EQ(o.getClientTimeout(), 0);
    EXPECT_EQ(o.getRequestHandle(), 0);
    EXPECT_EQ(o.getAsyncObjectName().value(), "");
    EXPECT_EQ(o.getQdcaClient(), nullptr);
    EXPECT_FALSE(o.isNoAuthRequest());
    EXPECT_FALSE(o.isZyrRequestIdSet());
    EXPECT_FALSE(o.isQorPassportSet());
    EXPECT_FALSE(o.isJqdRequest());
    o.setQorPassport(nullptr);
    EXPECT_EQ(o.getQorPassport().value(), "");
    EXPECT_FALSE(o.isQorPassportSet());

    qd::CqdRequestOptions src;
    src.setCommand(QD_CMD_ASYNC_CALL);
    src.setClientTimeout(65535);
    src.setRequestHandle(77);
    src.setAsyncObjectName("Handler");
    src.setQdcaClient(reinterpret_cast<qd::CqdcaClient*>(&o));
    src.setNoAuthRequest(true);
    src.setZyrRequestId("rid");
    src.setQorPassport("pp");
    src.setJqdRequest(true);
    qd::CqdRequestOptions dst;
    CopyRequestOptions(&src, &dst);
    EXPECT_EQ(dst.getCommand(), QD_CMD_ASYNC_CALL);
    EXPECT_EQ(dst.getClientTimeout(), 65535);
    EXPECT_EQ(dst.getRequestHandle(), 77);
    EXPECT_EQ(dst.getAsyncObjectName().value(), "Handler");
    EXPECT_EQ(dst.getQdcaClient(), src.getQdcaClient());
    EXPECT_TRUE(dst.isNoAuthRequest());
    EXPECT_TRUE(dst.isZyrRequestIdSet());
    EXPECT_EQ(dst.getZyrRequestId().value(), "rid");
    EXPECT_TRUE(dst.isQorPassportSet());
    EXPECT_EQ(dst.getQorPassport().value(), "pp");
    EXPECT_TRUE(dst.isJqdRequest());
    // Any command value is kept as it is.
    dst.setCommand(static_cast<QD_COMMAND>(999));
    EXPECT_EQ(dst.getCommand(), 999);
}
