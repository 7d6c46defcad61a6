// The process-wide cookie store: what each request sends back, and the requests of the URL loading filling it.
#include <gtest/gtest.h>

#include <string>

#include "platform/url/CookieStore.h"
#include "platform/url/UrlLoading.h"
#include "support/httpserver/HttpTestServer.h"

namespace platform {
namespace {

using testsupport::HttpReply;
using testsupport::HttpRequest;
using testsupport::HttpTestServer;

// Stores cookies from two hosts, then asks for the header of several URLs. What a URL gets depends
// on the host, the path and the scheme, never on the port. The second half reuses the same store,
// so its expectations depend on the cookies left by the first.
TEST(CookieStore, CookiesGoBackOnlyWhereTheirDomainPathAndSchemeAllow) {
    CookieStore store;
    store.setCookieFromHeader("https://sso.example.com/sso/1/loginredirect", "SESION=abc; Path=/; Secure; HttpOnly");
    store.setCookieFromHeader("https://sso.example.com/qor/bc/app/index.html", "APP=1");  // path /qor/bc/app
    store.setCookieFromHeader("https://a.example.com/", "DOM=d; Domain=.example.com");
    store.setCookieFromHeader("https://a.example.com/", "AJENA=x; Domain=other.org");  // not the host's domain
    store.setCookieFromHeader("https://a.example.com/", "sin-igual");
    struct Case {
        const char* url;
        const char* header;
    };
    // APP leads although SESION was stored first: the cookie with the longer path goes first, and
    // cookies with equal paths keep the order in which they were set. A path matches by whole
    // segments, so /qor/bc/app covers /qor/bc/app/pagina.html but not /qor/bc/application.
    const Case cases[] = {
        {"https://sso.example.com/qor/bc/app/pagina.html", "APP=1; SESION=abc; DOM=d"},
        {"https://SSO.example.com:8443/otra", "SESION=abc; DOM=d"},  // ports and case do not matter
        {"http://sso.example.com/otra", "DOM=d"},                    // the secure cookie stays on https
        {"https://sso.example.com/qor/bc/application", "SESION=abc; DOM=d"},
        {"https://b.example.com/", "DOM=d"},
        {"https://example.org/", ""},
        {"https://other.org/", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store.cookieHeaderFor(c.url), c.header) << c.url;

    // Replacing and expiring.
    store.setCookieFromHeader("https://sso.example.com/", "SESION=nueva; Path=/");
    // The same name, host and path make it the same cookie: its value changes, nothing is sent
    // twice, and it stays ahead of DOM.
    EXPECT_EQ(store.cookieHeaderFor("https://sso.example.com/x"), "SESION=nueva; DOM=d");
    store.setCookieFromHeader("https://sso.example.com/", "SESION=; Path=/; Max-Age=0");
    // The cookie was set with Domain=.example.com and is expired here without the dot. Both forms
    // must name the same domain, or DOM would survive.
    store.setCookieFromHeader("https://a.example.com/", "DOM=; Domain=example.com; Expires=Thu, 01 Jan 1970 00:00:00 GMT");
    EXPECT_EQ(store.cookieHeaderFor("https://sso.example.com/x"), "");
}

// Attributes that name nothing are ignored, and the cookie is kept as if they were not there.
TEST(CookieStore, AttributesWithoutAValueAreIgnored) {
    CookieStore store;
    // A sign without digits is no number. Read as zero, it would expire the cookie at once.
    store.setCookieFromHeader("https://a.example.com/x", "SIGNO=1; Max-Age=-");
    store.setCookieFromHeader("https://a.example.com/x", "PUNTO=2; Domain=.");
    store.setCookieFromHeader("https://a.example.com/x", "VACIO=3; Max-Age=; Domain=");
    // The default path of /x is its directory "/", so the cookies also go to the root.
    EXPECT_EQ(store.cookieHeaderFor("https://a.example.com/"), "SIGNO=1; PUNTO=2; VACIO=3");
    EXPECT_EQ(store.cookieHeaderFor("https://b.example.com/"), "");
    // The header would look the same with an expiry far in the future, so the stored fields are
    // checked as well.
    for (const Cookie& c : store.cookies()) {
        EXPECT_TRUE(c.hostOnly) << c.name;
        EXPECT_EQ(c.domain, "a.example.com") << c.name;
        EXPECT_FALSE(c.expiresAt) << c.name;
    }
}

TEST(CookieStore, ObserversSeeEveryChange) {
    CookieStore store;
    std::vector<std::string> seen;
    const auto id = store.addObserver([&](const Cookie& c, bool removed) {
        seen.push_back((removed ? "-" : "+") + c.name + "=" + c.value);
    });
    store.setCookieFromHeader("https://h/", "A=1");
    // The removal is reported with the cookie of the expiring header, whose value is empty, hence
    // "-A=". clear() reports the stored cookie, hence "-B=2".
    store.setCookieFromHeader("https://h/", "A=; Max-Age=0");
    store.setCookieFromHeader("https://h/", "B=2");
    store.clear();
    store.removeObserver(id);
    // Stored after the observer was removed, so it must not show up in the list.
    store.setCookieFromHeader("https://h/", "C=3");
    EXPECT_EQ(seen, (std::vector<std::string>{"+A=1", "-A=", "+B=2", "-B=2"}));
}

TEST(CookieStore, RequestsSendAndFillTheStoreTheyAreGiven) {
    // The login answers with two separate Set-Cookie lines, and both must reach the store. Any
    // other target echoes the Cookie header it received, which makes the sent header visible as
    // the body.
    HttpTestServer server([](const HttpRequest& request) {
        HttpReply reply;
        if (request.target == "/login") {
            reply.add("Set-Cookie", "SESION=s1; Path=/");
            reply.add("Set-Cookie", "OTRA=o2; Path=/");
        } else {
            reply.body = request.header("Cookie").value_or("(ninguna)");
        }
        return reply;
    });
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    CookieStore store;
    UrlRequest login;
    login.url = base + "/login";
    // The request holds only a pointer, so the store has to outlive the call.
    login.cookies = &store;
    ASSERT_TRUE(sendSynchronousRequest(login));
    UrlRequest page;
    page.url = base + "/pagina";
    page.cookies = &store;
    EXPECT_EQ(sendSynchronousRequest(page)->body, "SESION=s1; OTRA=o2");
    page.cookies = nullptr;  // a request without a store sends none
    EXPECT_EQ(sendSynchronousRequest(page)->body, "(ninguna)");
}

TEST(UrlLoading, TransportFailuresCarryTheirUrlLoadingCode) {
    UrlRequest request;
    // The test counts on nothing listening on port 1 of the loopback address.
    request.url = "http://127.0.0.1:1/";
    request.cookies = nullptr;
    UrlError error;
    EXPECT_FALSE(sendSynchronousRequest(request, &error));
    EXPECT_EQ(error.loadingCode, UrlLoadingCode::cannotConnectToHost);
    // Zero is libcurl's success and maps to no error.
    EXPECT_EQ(urlLoadingCodeForCurlResult(0), 0);
    EXPECT_TRUE(UrlLoadingCode::isCertificateFailure(urlLoadingCodeForCurlResult(60)));  // peer verification
}

}  // namespace
}  // namespace platform
