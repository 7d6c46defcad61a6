// The server version record, the remapping of classic addresses for servers with the jqd channel, and the calls on
// the internal object.
#include "RmiFixture.h"
#include "messaging/client/InternalCalls.h"
#include "messaging/client/JqdObjectLookup.h"

TEST(ServerVersionTextTest, ParsingAndComparison) {
    struct Case {
        const char* text;
        const char* version;
        int protocol;
        bool jqd;
    };
    const Case cases[] = {
        {"ServerVersionString=2.1.0.0\nQDProtocolVersion=12\n", "2.1.0.0", 12, false},
        {"ServerVersionString=2.1.0.0\njqd=true\n", "2.1.0.0", 11, true},
        {"ServerVersionString=3.0\njqd=false", "3.0", 11, false},
        {"ServerVersionString=1.0\njqd=False", "1.0", 11, true},  // only the exact "false" disables
        {"ServerVersionString=2.2.0.0\r\nQDProtocolVersion=13\r\n", "2.2.0.0", 13, true},
        {"ServerVersionString=2.3=4\nnoequals\nServerVersionString=", "", 11, false},
    };
    auto& info = qd::ServerVersionInfo::GetInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        qd::ServerVersionInfo::Reset();
        info.ParseVersionInfo(c.text);
        std::string version;
        info.GetServerVersion(version);
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(info.GetQdProtocolVersion(), c.protocol);
        EXPECT_EQ(info.IsServerCapableOf("JQD"), c.jqd);
        EXPECT_FALSE(info.IsServerCapableOf("other"));
    }
    qd::ServerVersionInfo::Reset();
    EXPECT_TRUE(qd::ServerVersionInfo::IsVersionAtLeast("2.2.0.0", "2.2.0.0"));
    EXPECT_TRUE(qd::ServerVersionInfo::IsVersionAtLeast("2.10.0.0", "2.9.0.0"));
    EXPECT_FALSE(qd::ServerVersionInfo::IsVersionAtLeast("2.1.9.9", "2.2.0.0"));
    EXPECT_TRUE(qd::ServerVersionInfo::IsVersionAtLeast("2.2", "2.2.0.0"));  // missing parts count as 0
    EXPECT_FALSE(qd::ServerVersionInfo::IsVersionAtLeast(nullptr, "1"));
}

TEST_F(RmiTest, VersionIsFetchedOnceAndPersisted) {
    testsupport::MsgServer server([](const testsupport::RmiRequest&) { return testsupport::RmiResponse{}; });
    auto conn = connect(server);
    qd::CqdObject object(conn.get());
    GetLastErr()->Clear();
    object.Execute(nullptr, "Obj", "First");
    ASSERT_EQ(GetLastErr()->ErrorCode(), 0);
    ASSERT_EQ(conn->Connect(), 0);
    object.Execute(nullptr, "Obj", "Second");
    ASSERT_EQ(GetLastErr()->ErrorCode(), 0);
    EXPECT_EQ(server.versionQueries(), 1);
    EXPECT_EQ(server.calls().size(), 2u);
    EXPECT_EQ(stored(10301), "ServerVersionString=2.1.0.0\nQDProtocolVersion=12\n");
    EXPECT_NE(stored(10302), "");
    EXPECT_EQ(qd::ServerVersionInfo::GetInstance().GetQdProtocolVersion(), 12);
}

TEST_F(RmiTest, ClassicAddressesAreRemappedForJqdServers) {
    struct Case {
        const char* versionText;
        const char* method;
        const char* object;
        const char* sentMethod;
        const char* sentObject;
    };
    const char* kDevMgmt = "quelm:DeviceManagement.dll:DeviceManagement";
    const char* kChannel = "quelm:ZYRBridge.dll:ZyrMessageChannel";
    const char* kRegistration = "jqd:com.tarvik.zyr.jqd.services.Registration";
    const Case cases[] = {
        {"ServerVersionString=2.2.0.0", "AddDeviceRegistration", kDevMgmt, "register", kRegistration},
        {"ServerVersionString=2.1.9.9\njqd=true", "AddDeviceRegistration", kDevMgmt, "AddDeviceRegistration",
         kDevMgmt},
        {"ServerVersionString=2.2.1.0", "Execute", kChannel, "Execute", kChannel},
        {"ServerVersionString=2.2.2.0", "execute", "QUELM:ZYRBRIDGE.DLL:ZYRMESSAGECHANNEL", "execute",
         "jqd:com.tarvik.zyr.jqd.services.MessageChannelObject"},
        {"ServerVersionString=2.1.0.0", "AddDeviceRegistration", kDevMgmt, "AddDeviceRegistration", kDevMgmt},
        {"ServerVersionString=9.0.0.0", "Other", kDevMgmt, "Other", kDevMgmt},
    };
    DeviceIdSuffix() = qd::CqdString("APP7");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.versionText) + " " + c.method);
        qd::ServerVersionInfo::Reset();
        testsupport::MsgServer server([](const testsupport::RmiRequest&) { return testsupport::RmiResponse{}; });
        server.setVersionText(c.versionText);
        auto conn = connect(server);
        qd::CqdObject object(conn.get());
        qd::CqdRequestOptions options;
        GetLastErr()->Clear();
        object.Execute(&options, c.object, c.method);
        ASSERT_EQ(GetLastErr()->ErrorCode(), 0);
        ASSERT_EQ(server.calls().size(), 1u);
        EXPECT_EQ(server.calls()[0].methodName, c.sentMethod);
        EXPECT_EQ(server.calls()[0].objectName, c.sentObject);
        const bool jqd = std::string(c.sentObject).rfind("jqd:", 0) == 0;
        EXPECT_EQ(options.isJqdRequest(), jqd);
        const std::string path = server.callPaths()[0];
        EXPECT_EQ(path, jqd ? "/tm2/APP7/" + std::string(c.sentObject).substr(4) : std::string("/tm"));
    }
    DeviceIdSuffix().Empty();
}

TEST_F(RmiTest, InternalCalls) {
    testsupport::MsgServer server([](const testsupport::RmiRequest& r) {
        testsupport::RmiResponse answer;
        if (r.methodName == "GetStreamData") {
            testsupport::RmiParam data;
            data.dataType = 6;
            data.passType = 0;
            data.name = "ReturnData";
            data.bytes.assign(100, 0x5A);
            answer.params.push_back(data);
        }
        return answer;
    });
    auto conn = connect(server);
    qd::CqdInternalCalls internal(conn.get());
    internal.Echo();
    ASSERT_EQ(GetLastErr()->ErrorCode(), 0);
    ASSERT_EQ(conn->Connect(), 0);
    unsigned long count = 1048576;
    std::vector<uint8_t> data;
    internal.GetStreamData("jqd_c1", 0, count, &data);
    ASSERT_EQ(GetLastErr()->ErrorCode(), 0);
    EXPECT_EQ(count, 100u);
    EXPECT_EQ(data, std::vector<uint8_t>(100, 0x5A));
    ASSERT_EQ(conn->Connect(), 0);
    internal.ReleaseCookie("c2jqd_");
    ASSERT_EQ(GetLastErr()->ErrorCode(), 0);

    const auto calls = server.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].objectName, "QDInternalQD");
    EXPECT_EQ(calls[0].methodName, "Echo");
    EXPECT_EQ(calls[1].objectName, "jqd:com.tarvik.zyr.jqd.services.JqdInternal");
    ASSERT_EQ(calls[1].params.size(), 4u);
    EXPECT_EQ(calls[1].params[1].name, "StartIdx");
    EXPECT_EQ(calls[1].params[2].integer, 1048576);
    EXPECT_EQ(calls[2].objectName, "QDInternalQD");  // "jqd_" later in the cookie does not count
    EXPECT_EQ(calls[2].methodName, "RemoveStreamData");
    EXPECT_EQ(calls[2].params.at(0).text, "c2jqd_");
}
