// The connection properties' headers and cookies reach the messaging transport's requests through the front end:
// a loopback HTTP server sees each part of a comma-separated value as a header line of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "FrontEndFixture.h"
#include "messaging/client/transport/HttpCommMgr.h"
#include "messaging/client/transport/HttpCookieStore.h"
#include "objectlayer/mbs/ZYRConnectionProperties.h"
#include "objectlayer/util/ZYRStringProperties.h"
#include "support/httpserver/HttpTestServer.h"

namespace objectlayer {
namespace {

// A request body of exactly one byte: the first successful read hands out 'x', and later reads
// return 0, which marks the end of the body.
class OneByte final : public TMReadFunction {
  public:
    I32 Read(UI8* buffer, I32 size) override {
        // A null buffer transfers nothing and leaves sent_ alone: size -1 gets 0, any other size
        // gets -1.
        if (buffer == nullptr)
            return size == -1 ? 0 : -1;
        if (sent_ || size < 1)
            return 0;
        sent_ = true;
        buffer[0] = 'x';
        return 1;
    }

  private:
    bool sent_ = false;
};

// The header lines of one exchange with the server.
std::vector<std::pair<std::string, std::string>> exchange(testsupport::HttpTestServer& server) {
    HttpCommMgr channel("127.0.0.1", server.port(), kHttpProtocolHttp);
    // EXPECT rather than ASSERT, since gtest's fatal assertions need a function returning void;
    // after a failure the code below still runs.
    EXPECT_EQ(channel.sendRequest("/tm", std::make_unique<OneByte>()), 0);
    // Reads the reply in pieces of up to 64 bytes and drops them; the bound of 1000 reads keeps a
    // reply that never ends from looping forever.
    for (int i = 0; i < 1000; ++i) {
        UI8 buffer[64];
        I32 n = 0;
        if (channel.readResponse(buffer, sizeof(buffer), &n) != 0)
            break;
    }
    // The test uses one server for both exchanges, so the last recorded request is the one wanted.
    const auto requests = server.requests();
    return requests.empty() ? std::vector<std::pair<std::string, std::string>>{} : requests.back().headers;
}

// Names must match exactly, case included. Repeated lines stay separate and in order, so X-Multi
// sent twice gives {"uno", "dos"}.
std::vector<std::string> valuesOf(const std::vector<std::pair<std::string, std::string>>& headers,
                                  const std::string& name) {
    std::vector<std::string> out;
    for (const auto& [n, v] : headers)
        if (n == name)
            out.push_back(v);
    return out;
}

TEST_F(FrontEndTest, ConnectionPropertiesHeadersAndCookiesReachTheTransportsRequests) {
    testsupport::HttpTestServer server([](const testsupport::HttpRequest&) { return testsupport::HttpReply{}; });
    auto properties = ZYRConnectionProperties::getInstance();
    auto headers = ZYRStringProperties::getInstance();
    headers->add(std::u16string(u"X-Multi"), std::u16string(u"uno,dos"));
    // A non-ASCII value, to check the conversion from UTF-16 to the bytes of the narrow literal
    // compared below.
    headers->add(std::u16string(u"X-Tienda"), std::u16string(u"Añil"));
    properties->setHttpHeaders(headers);
    auto cookies = ZYRStringProperties::getInstance();
    cookies->add(std::u16string(u"sid"), std::u16string(u"abc"));
    properties->setHttpCookies(cookies);

    auto first = exchange(server);
    EXPECT_EQ(valuesOf(first, "X-Multi"), (std::vector<std::string>{"uno", "dos"}));
    EXPECT_EQ(valuesOf(first, "X-Tienda"), (std::vector<std::string>{"Añil"}));
    EXPECT_EQ(valuesOf(first, "Cookie"), (std::vector<std::string>{"sid=abc"}));

    // Releasing the properties takes the headers off later requests.
    properties.reset();
    // The local headers list is still alive here, so only the release of properties can account
    // for the missing lines.
    auto second = exchange(server);
    EXPECT_TRUE(valuesOf(second, "X-Multi").empty());
    EXPECT_TRUE(valuesOf(second, "X-Tienda").empty());
    // The cookie store is shared, so it is emptied to keep sid out of later tests.
    HttpCookieStore::shared().RemoveAll();
}

}  // namespace
}  // namespace objectlayer
