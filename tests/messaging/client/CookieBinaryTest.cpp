// A binary the server keeps behind a cookie: fetched through the connection into its local file window by window,
// read back whole, released on the server with its file removed; a fetch that fails leaves no file.
#include <gtest/gtest.h>

#include <filesystem>

#include "RmiFixture.h"

namespace {

// Both tests have the server's answer carry only a cookie and a length, so the bytes travel in
// later GetStreamData calls, made when the value is asked for its data. The first test follows one
// value from unfetched, through a local file whose path derives from the cookie, to release on
// both sides. The second makes the fetch fail and checks the code the caller sees.
std::vector<uint8_t> pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i % 251);
    return bytes;
}

}  // namespace

TEST_F(RmiTest, ACookieBinaryIsFetchedIntoItsFileAndReleased) {
    constexpr size_t kSize = 200000;  // four windows, the last one short
    uint32_t cookie = 0;
    testsupport::MsgServer server([&](const testsupport::RmiRequest&) {
        testsupport::RmiResponse r;
        r.params.push_back(testsupport::rmiCookieBinary("ret", cookie, static_cast<uint32_t>(kSize), 2));
        return r;
    });
    // The handler reads this variable by reference when a call arrives. The server must exist
    // before it can give out a cookie, so the assignment has to come before ExecuteLimited.
    cookie = server.holdCookieData(pattern(kSize));
    auto conn = connect(server);
    qd::CqdObject call(conn.get());
    call.ExecuteLimited(nullptr, "Files", "Get");
    ASSERT_EQ(GetLastErr()->ErrorCode(), 0);
    ASSERT_NE(call.GetReturnParam(), nullptr);
    CqdBinary value;
    ASSERT_EQ(call.GetReturnParam()->GetBinary(value), 0);
    // The length came with the answer, so it is known before any byte is; GetData below starts the
    // fetch.
    EXPECT_FALSE(value.IsMaterialized());
    EXPECT_EQ(value.GetSize(), kSize);

    const uint8_t* data = value.GetData();
    ASSERT_NE(data, nullptr) << GetLastErr()->ErrorCode();
    EXPECT_TRUE(value.IsMaterialized());
    EXPECT_TRUE(isPattern(std::vector<uint8_t>(data, data + value.GetSize())));
    const std::string file = CqdBinary::CookieFilePath(cookie);
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file), kSize);
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::group_all,
              std::filesystem::perms::none);
    std::vector<long> windows;
    // Each GetStreamData call is one window: 200000 bytes in four calls means a window of 50000 to
    // 66666 bytes.
    for (const auto& c : server.calls())
        if (c.methodName == "GetStreamData")
            windows.push_back(1);
    EXPECT_EQ(windows.size(), 4u);

    value.ReleaseCookie();
    EXPECT_EQ(server.releasedCookies(), std::vector<uint32_t>{cookie});
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(RmiTest, ACookieTheServerNoLongerHoldsIsNotMaterialised) {
    testsupport::MsgServer server([&](const testsupport::RmiRequest& call) {
        // Get itself succeeds and only the fetch is refused, so the error shows at GetData and not
        // at the call.
        if (call.methodName == "GetStreamData")
            return testsupport::rmiErrorAnswer(1724, 0, "", "no data under that cookie", "server");
        testsupport::RmiResponse r;
        r.params.push_back(testsupport::rmiCookieBinary("ret", 0x4242, 1000, 2));
        return r;
    });
    auto conn = connect(server);
    qd::CqdObject call(conn.get());
    call.ExecuteLimited(nullptr, "Files", "Get");
    ASSERT_EQ(GetLastErr()->ErrorCode(), 0);
    CqdBinary value;
    ASSERT_EQ(call.GetReturnParam()->GetBinary(value), 0);
    EXPECT_EQ(value.GetData(), nullptr);
    EXPECT_EQ(GetLastErr()->ErrorCode(), 1724);
    EXPECT_FALSE(value.IsMaterialized());
    EXPECT_FALSE(std::filesystem::exists(CqdBinary::CookieFilePath(0x4242)));
    // Without a connection the value cannot be fetched at all.
    CqdBinary detached;
    // The same 1724 as the server's refusal above, so the code alone does not tell the two cases
    // apart.
    detached.SetCookie(7, 10);
    EXPECT_EQ(detached.Materialize(), 1724);
}
