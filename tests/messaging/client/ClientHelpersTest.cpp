// The configuration C helpers, the file helpers of library start and wipe, and the request options.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ClientFixture.h"
#include "messaging/client/RequestOptions.h"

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
    qd::CqdString id("");
    GetDeviceId(id);
    EXPECT_EQ(id.value(), kTestDeviceId);
    DeviceIdSuffix() = "app7";
    qd::CqdString appended("pre-");
    GetDeviceId(appended);
    EXPECT_EQ(appended.value(), std::string("pre-") + kTestDeviceId + "__app7");
    RemoveDevIdFromFile();
    qd::CqdString none("");
    GetDeviceId(none);
    EXPECT_EQ(none.value(), "__app7");
    DeviceIdSuffix().Empty();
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
