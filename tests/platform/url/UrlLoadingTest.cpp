/*
 * Runs real requests against HTTP and HTTPS servers on the loopback address and checks both ends:
 * the response or error that the caller gets, and the requests that the server recorded. An empty
 * record proves that a request was refused before it was sent. The TLS tests write keys and
 * certificates into a temporary folder, start the server with one pair, and let the request's CA
 * file decide whether the chain is accepted. The last tests need no server: they check URL
 * resolution, reason phrases and the exact bytes of a multipart body.
 */
#include "platform/url/UrlLoading.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

#include "platform/url/MultipartFormBody.h"
#include "support/httpserver/HttpTestServer.h"
#include "support/httpserver/LoopbackServer.h"
#include "support/httpserver/TempDir.h"
#include "support/httpserver/TestPki.h"

using platform::MultipartFormBody;
using platform::sendSynchronousRequest;
using platform::UrlError;
using platform::UrlRequest;
using testsupport::HttpReply;
using testsupport::HttpRequest;
using testsupport::HttpTestServer;

namespace {

// The scheme has to agree with how the server was started: "https" only for one given a ServerTls.
// The host is the numeric address, which is also the name that certificates are checked against.
std::string baseUrl(const HttpTestServer& server, const char* scheme = "http") {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(server.port());
}

// Fields not set here keep the defaults of UrlRequest, so a test changes only what it is about.
// The timeout keeps a server that never answers from blocking the run.
UrlRequest makeRequest(std::string url, std::string method = "GET", double timeoutSeconds = 10) {
    UrlRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.timeoutSeconds = timeoutSeconds;
    return request;
}

}  // namespace

TEST(UrlLoading, PostSendsHeadersAndExactBodyAndReadsTheAnswer) {
    // The answer is built from the received body, so a body cut short or altered on the way shows
    // in both the length header and the text.
    HttpTestServer server([](const HttpRequest& request) {
        HttpReply reply;
        reply.status = 201;
        reply.reason = "Created";
        reply.add("X-Echo-Length", std::to_string(request.body.size()));
        reply.body = "stored:" + request.body;
        return reply;
    });
    UrlRequest request = makeRequest(baseUrl(server) + "/upload?x=1", "POST");
    request.headers = {{"Content-Type", "text/xml"}, {"X-Custom", "a b"}};
    // The explicit length keeps the bytes after the embedded NUL, where a plain C string would
    // stop at 9. The count is 3 + 2 + 4 + 1 + 4 = 14, and the fifteenth byte is the literal's own
    // terminating NUL.
    request.body = std::string("<a>\xc3\xb1</a>\0tail", 15);
    UrlError error;
    auto response = sendSynchronousRequest(request, &error);
    ASSERT_TRUE(response) << error.message;
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(response->status, 201);
    EXPECT_EQ(response->reason, "Created");
    // The server sent X-Echo-Length: header names are looked up without regard to case.
    EXPECT_EQ(response->header("x-echo-length"), "15");
    EXPECT_EQ(response->body, "stored:" + request.body);

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/upload?x=1");
    EXPECT_EQ(requests[0].header("Content-Type"), "text/xml");
    EXPECT_EQ(requests[0].header("X-Custom"), "a b");
    EXPECT_EQ(requests[0].header("Content-Length"), "15");
    // With an Expect header the client would wait for the server's go-ahead before sending the
    // body.
    EXPECT_FALSE(requests[0].has("Expect"));
    EXPECT_EQ(requests[0].body, request.body);
}

TEST(UrlLoading, ErrorStatusesAreResponsesAndGetSendsNoBody) {
    HttpTestServer server([](const HttpRequest&) {
        HttpReply reply;
        reply.status = 500;
        reply.reason = "Internal Server Error";
        reply.body = "boom";
        return reply;
    });
    // A 500 is still an answer from the server, so the result holds a response. Only a failure to
    // get an answer leaves it empty.
    auto response = sendSynchronousRequest(makeRequest(baseUrl(server) + "/x"));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 500);
    EXPECT_EQ(response->body, "boom");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_TRUE(requests[0].body.empty());
}

TEST(UrlLoading, TransportFailuresGiveAnError) {
    UrlError error;
    // The ClosedPort temporary lives until the end of the full expression, so it outlasts the
    // request.
    EXPECT_FALSE(sendSynchronousRequest(
        makeRequest("http://127.0.0.1:" + std::to_string(testsupport::ClosedPort().port()) + "/"), &error));
    EXPECT_NE(error.code, 0);
    EXPECT_FALSE(error.message.empty());

    UrlError schemeError;
    // libcurl can read local files through this scheme, so the refusal has to come from the
    // loading's own limits.
    EXPECT_FALSE(sendSynchronousRequest(makeRequest("file:///etc/passwd"), &schemeError));
    EXPECT_NE(schemeError.code, 0);
}

TEST(UrlLoading, HeaderLinesCannotBeInjected) {
    HttpTestServer server([](const HttpRequest&) { return HttpReply{}; });
    UrlRequest request = makeRequest(baseUrl(server) + "/");
    // Written out as it stands, the CR LF would end the X-A line and make X-Injected a header of
    // its own.
    request.headers = {{"X-A", "1\r\nX-Injected: yes"}};
    UrlError error;
    EXPECT_FALSE(sendSynchronousRequest(request, &error));
    // The request is refused as a whole, not sent with the value cut or the header dropped.
    EXPECT_TRUE(server.requests().empty());
}

TEST(UrlLoading, TlsIsVerifiedByDefault) {
    // Declared before the server, so the folder with its key files is destroyed after it.
    testsupport::TempDir dir("url-tls");
    testsupport::TestPki pki(dir.path().string());
    testsupport::ServerTls tls;
    tls.certFile = pki.serverCertFile;
    tls.keyFile = pki.serverKeyFile;
    HttpTestServer server(
        [](const HttpRequest&) {
            HttpReply reply;
            reply.body = "secure";
            return reply;
        },
        &tls);
    std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/";

    // No CA file is given, so the test's own CA is unknown and the handshake must fail.
    UrlError error;
    EXPECT_FALSE(sendSynchronousRequest(makeRequest(url), &error));
    EXPECT_NE(error.code, 0);

    // Same server and URL as before, with only the CA file added: the earlier refusal was
    // therefore about the issuer and not about the server.
    UrlRequest trustedRequest = makeRequest(url);
    trustedRequest.caFile = pki.caCertFile;
    auto trusted = sendSynchronousRequest(trustedRequest);
    ASSERT_TRUE(trusted);
    EXPECT_EQ(trusted->body, "secure");
}

// A self-signed certificate for 127.0.0.1 whose validity ended yesterday, written as PEM files.
void writeExpiredCertificate(const std::string& certFile, const std::string& keyFile) {
    // ASSERT macros return from the enclosing function, which is why this one returns void. The
    // smart pointers free the key and the certificate on those early returns.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(2048), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    ASSERT_TRUE(key && cert);
    // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 7);
    // The offsets are seconds from now: valid from 172800 seconds ago until 86400 seconds ago, a
    // correct one-day period that is over.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -2L * 24 * 3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), -1L * 24 * 3600);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // Issuer and subject are the same name, and the certificate is signed with its own key below:
    // that makes it self-signed.
    X509_set_issuer_name(cert.get(), name);
    X509_set_pubkey(cert.get(), key.get());
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    // The address entry satisfies the host check, and CA:TRUE lets the certificate act as its own
    // CA file. Expiry is then the only reason left to refuse it.
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        ASSERT_TRUE(extension);
        // X509_add_ext stores a copy, so the extension is still ours to free.
        X509_add_ext(cert.get(), extension, -1);
        X509_EXTENSION_free(extension);
    }
    // Signing comes last because the signature covers the dates, names, key and extensions set
    // above. It returns the signature's size, or 0 on failure.
    ASSERT_GT(X509_sign(cert.get(), key.get(), EVP_sha256()), 0);
    FILE* out = std::fopen(certFile.c_str(), "w");
    ASSERT_TRUE(out);
    PEM_write_X509(out, cert.get());
    std::fclose(out);
    out = std::fopen(keyFile.c_str(), "w");
    ASSERT_TRUE(out);
    // Without a cipher the key is written unencrypted, so the server can load it with no
    // passphrase.
    PEM_write_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(out);
}

// A server certificate the device does not trust is refused before anything is sent, and the error says why in
// the TLS library's words, with the loading code of that reason.
TEST(UrlLoading, ARefusedServerCertificateSaysWhy) {
    testsupport::TempDir dir("url-tls-refused");
    testsupport::TestPki pki(dir.path().string());
    const std::string expiredCert = (dir.path() / "expired.pem").string();
    const std::string expiredKey = (dir.path() / "expired-key.pem").string();
    writeExpiredCertificate(expiredCert, expiredKey);
    struct Case {
        const char* what;
        std::string certFile, keyFile, caFile;
        int loadingCode;
        const char* reason;
    };
    // Each row leaves one cause of refusal. The expired certificate is its own CA file, so only
    // its dates fail; the one for another host comes with the CA file of the test PKI, so only its
    // name fails.
    const Case cases[] = {
        {"a CA the device does not know", pki.serverCertFile, pki.serverKeyFile, "",
         platform::UrlLoadingCode::serverCertificateHasUnknownRoot, "unable to get local issuer certificate"},
        {"self-signed", pki.otherCertFile, pki.otherKeyFile, pki.caCertFile,
         platform::UrlLoadingCode::serverCertificateHasUnknownRoot, "self-signed certificate"},
        {"expired", expiredCert, expiredKey, expiredCert, platform::UrlLoadingCode::serverCertificateHasBadDate,
         "certificate has expired"},
        {"made for another host", pki.wrongNameCertFile, pki.wrongNameKeyFile, pki.caCertFile,
         platform::UrlLoadingCode::serverCertificateUntrusted, "host name '127.0.0.1'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ServerTls tls;
        tls.certFile = c.certFile;
        tls.keyFile = c.keyFile;
        // The certificate is fixed when a server starts, so each case needs its own.
        HttpTestServer server([](const HttpRequest&) { return HttpReply{}; }, &tls);
        UrlRequest request = makeRequest(baseUrl(server, "https") + "/");
        request.caFile = c.caFile;
        UrlError error;
        EXPECT_FALSE(sendSynchronousRequest(request, &error));
        EXPECT_EQ(error.loadingCode, c.loadingCode) << error.message;
        EXPECT_TRUE(platform::UrlLoadingCode::isCertificateFailure(error.loadingCode));
        // Searched as a part of the text, since the library may add words around the reason.
        EXPECT_NE(error.certificateProblem.find(c.reason), std::string::npos) << error.certificateProblem;
        // The handshake fails first, so the server never sees a request line or headers.
        EXPECT_TRUE(server.requests().empty());
    }
    // Other failures carry no certificate reason.
    UrlError refused;
    EXPECT_FALSE(sendSynchronousRequest(
        makeRequest("http://127.0.0.1:" + std::to_string(testsupport::ClosedPort().port()) + "/"), &refused));
    EXPECT_TRUE(refused.certificateProblem.empty());
}

TEST(UrlLoading, ResolvesReferencesAgainstABase) {
    // A reference starting with a slash replaces the whole path but keeps the scheme, host and
    // port.
    EXPECT_EQ(platform::resolveUrl("http://h:8080/app/x", "/E2EClientTraceUploadW/UploadForm.jsp"),
              "http://h:8080/E2EClientTraceUploadW/UploadForm.jsp");
    // A relative reference replaces only what follows the last slash of the base: "b" gives way to
    // "c".
    EXPECT_EQ(platform::resolveUrl("http://h/a/b", "c"), "http://h/a/c");
    EXPECT_EQ(platform::resolveUrl("not a url", "/x"), std::nullopt);
    EXPECT_EQ(platform::reasonPhraseForStatusCode(200), "OK");
    EXPECT_EQ(platform::reasonPhraseForStatusCode(404), "Not Found");
    // A code without a standard phrase gets a fixed word, not an empty text.
    EXPECT_EQ(platform::reasonPhraseForStatusCode(299), "unknown");
}

TEST(MultipartFormBody, WritesPartsAndTheClosingDelimiter) {
    MultipartFormBody form("XyZ");
    form.addField("note", "hi");
    // A raw quote would end the quoted file name, and a raw CR LF would end the header line. They
    // are written as %22, %0D and %0A.
    form.addFile("optionalFile", "Business\"Transaction\r\n.xml", "text/xml", "<a/>");
    EXPECT_EQ(form.contentType(), "multipart/form-data; boundary=XyZ");
    // Each part opens with "--" and the boundary, in the order added; the last delimiter has "--"
    // after it too. Only the file part states a content type.
    EXPECT_EQ(form.body(),
              "--XyZ\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nhi\r\n"
              "--XyZ\r\nContent-Disposition: form-data; name=\"optionalFile\"; "
              "filename=\"Business%22Transaction%0D%0A.xml\"\r\nContent-Type: text/xml\r\n\r\n<a/>\r\n"
              "--XyZ--\r\n");
    // A form without parts is just the closing delimiter.
    EXPECT_EQ(MultipartFormBody("b").body(), "--b--\r\n");
}
