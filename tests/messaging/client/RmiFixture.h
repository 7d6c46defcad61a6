// Remote call tests: a connected messaging connection to a loopback messaging server whose answers the test
// scripts, and a pattern stream source for device-to-server parameters.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>

#include "ClientFixture.h"
#include "messaging/client/CqdObject.h"
#include "messaging/client/ServerVersionInfo.h"
#include "messaging/common/CqdBinary.h"
#include "messaging/common/LastError.h"
#include "support/msgserver/MsgServer.h"

// Bytes i % 251 for i in 0..size-1, handed out in reads of at most `piece` bytes.
class PatternSource final : public CqdD2sStreamSource {
  public:
    explicit PatternSource(size_t size, size_t piece = 50000) : size_(size), piece_(piece) {}
    I32 Read(void* buffer, I32 length) override {
        const size_t n = std::min({static_cast<size_t>(length), size_ - pos_, piece_});
        auto* out = static_cast<uint8_t*>(buffer);
        for (size_t i = 0; i < n; ++i)
            out[i] = static_cast<uint8_t>((pos_ + i) % 251);
        pos_ += n;
        return static_cast<I32>(n);
    }

  private:
    size_t size_ = 0;
    size_t piece_ = 0;
    size_t pos_ = 0;
};

inline bool isPattern(const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] != static_cast<uint8_t>(i % 251))
            return false;
    return true;
}

class RmiTest : public ClientTest {
  protected:
    void SetUp() override {
        ClientTest::SetUp();
        // The loopback server speaks plain HTTP.
        ASSERT_EQ(config().WriteUserProperty(PROP_USE_HTTPS, "0"), CFGERR_VELKO_SUCCESS);
        qd::ServerVersionInfo::Reset();  // each test fetches the version afresh
    }
    // A connected connection to `server`.
    std::unique_ptr<qd::CqdConnection> connect(const testsupport::MsgServer& server) {
        auto conn = std::make_unique<qd::CqdConnection>("127.0.0.1", server.port(), "0", "name", "", "user", "pw",
                                                        false, false, false);
        EXPECT_EQ(conn->Connect(), 0) << GetLastErr()->ErrorCode();
        return conn;
    }
    static std::string text(qd::CqdParam* p) {
        if (p == nullptr)
            return "<none>";
        qd::CqdString value("");
        (void)p->GetString(value);
        return value.value();
    }
};
