// The demo back end's HTTPS services, called with libcurl trusting only the CA the back end wrote: the login
// endpoints, the protected page before and after a login, the services behind the gateway, the two OData services, the
// de-duplication service (also its scripted variant and bad bodies), the directory servlet and the pages.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoTestOptions.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The outcome of one request. An HTTP refusal such as 401 fills `status` and leaves `error` empty;
// a transfer that fails before any response leaves `status` at 0 and puts libcurl's text in
// `error`.
struct Answer {
    long status = 0;
    std::string body;
    std::string headers;
    std::string error;
};

// libcurl's callback for both the body and the headers. It may run several times per answer and
// the data carries no terminating null, so each piece is appended by its length. Returning
// anything but the full size would make libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t n, void* into) {
    static_cast<std::string*>(into)->append(data, size * n);
    return size * n;
}

// One back end serves the whole suite, so whatever a test leaves set in it is still there for the
// next. Each request uses a fresh curl handle, so no cookie or connection passes from one call to
// another.
class BackendHttp : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The process id keeps test programs running at the same time out of each other's folder.
        folder_ = fs::temp_directory_path() / ("demo-http-" + std::to_string(::getpid()));
        auto options = demobackend::demoTestOptions(folder_);
        backend_ = new demobackend::DemoBackend(options);
    }
    static void TearDownTestSuite() {
        // The back end goes first, because its options were built on this folder, and only then is
        // the folder removed.
        delete backend_;
        backend_ = nullptr;
        fs::remove_all(folder_);
    }
    // A request to the HTTPS port; `ca` empty: the system's trust store only.
    Answer call(const std::string& target, const std::string& user = {}, const std::string& body = {},
                const std::string& cookie = {}, const std::string& ca = backend_->caFile().string()) {
        // The default for `ca` is evaluated at each call, so it reads `backend_` as SetUpTestSuite
        // left it and must not be relied on outside the suite's lifetime.
        Answer a;
        CURL* curl = curl_easy_init();
        const std::string url = "https://127.0.0.1:" + std::to_string(backend_->httpsPort()) + target;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        // libcurl percent-encodes the bytes a URL may not hold; a target with such bytes goes out as it is.
        if (std::any_of(target.begin(), target.end(), [](unsigned char c) { return c >= 0x80; }))
            curl_easy_setopt(curl, CURLOPT_REQUEST_TARGET, target.c_str());
        if (!ca.empty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
        if (!user.empty()) {
            // With Basic as the sole method, libcurl sends the credentials in the first request
            // instead of waiting for a challenge. `user` holds name and password in one string, as
            // in "JGARCIA:demo-clave".
            curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
            curl_easy_setopt(curl, CURLOPT_USERPWD, user.c_str());
        }
        curl_slist* headers = nullptr;
        if (!body.empty()) {
            // Setting the fields turns the request into a POST; an empty body leaves it a GET.
            // libcurl keeps the pointer without copying the text, so `body` has to live until the
            // transfer ends, which the reference parameter ensures.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
            // This replaces libcurl's form type and goes out with every body, even one that is not
            // JSON.
            headers = curl_slist_append(headers, "Content-Type: application/json");
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        }
        if (!cookie.empty())
            curl_easy_setopt(curl, CURLOPT_COOKIE, cookie.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &a.body);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collect);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &a.headers);
        // The limit covers the whole transfer, so a server that never answers ends in `error`
        // rather than hanging the test run.
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
        const CURLcode rc = curl_easy_perform(curl);
        // A 4xx answer is still CURLE_OK here, since libcurl is not told to fail on HTTP errors.
        if (rc != CURLE_OK)
            a.error = curl_easy_strerror(rc);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &a.status);
        // The list is freed only now because libcurl reads it during the transfer. Without a body
        // it is null, which the call accepts.
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        return a;
    }
    // Takes the name=value pair out of the first Set-Cookie header, ready to hand back to call().
    // "Set-Cookie: " is 12 characters long, so from "Set-Cookie: KOLVAETDEMO=abc; Path=/" the text
    // between offset 12 and the ';' is "KOLVAETDEMO=abc". The search is case-sensitive, and an
    // answer without the header gives an empty string.
    static std::string sessionCookie(const Answer& a) {
        const size_t at = a.headers.find("Set-Cookie: ");
        if (at == std::string::npos)
            return {};
        const size_t end = a.headers.find(';', at);
        return a.headers.substr(at + 12, end - at - 12);
    }

    // Static because SetUpTestSuite runs before any fixture object exists, and each test gets an
    // object of its own.
    static inline demobackend::DemoBackend* backend_ = nullptr;
    static inline fs::path folder_;
};

TEST_F(BackendHttp, TheCertificateIsTrustedOnlyThroughTheWrittenCa) {
    EXPECT_EQ(call("/sso/1/loginredirect", "JGARCIA:demo-clave").status, 200);
    // /dev/null stands in as a bundle holding no certificates, so nothing vouches for the server.
    const Answer untrusted = call("/sso/1/loginredirect", "JGARCIA:demo-clave", {}, {}, "/dev/null");
    EXPECT_FALSE(untrusted.error.empty()) << "without the demo CA the handshake fails";
    EXPECT_EQ(fs::status(backend_->caFile()).type(), fs::file_type::regular);
}

TEST_F(BackendHttp, LoginEndpointsGiveACookieThatOpensTheProtectedPage) {
    for (const char* endpoint : {"/sso/1/loginredirect", "/sso/2/loginredirect"}) {
        // In turn: an unknown user with the valid password, a known user with a wrong one, and no
        // credentials at all.
        EXPECT_EQ(call(endpoint, "NADIE:demo-clave").status, 401) << endpoint;
        EXPECT_EQ(call(endpoint, "JGARCIA:otra").status, 401) << endpoint;
        EXPECT_EQ(call(endpoint).status, 401) << endpoint;
        const Answer ok = call(endpoint, "JGARCIA:demo-clave");
        EXPECT_EQ(ok.status, 200) << endpoint;
        // rfind from position 0 tests for a prefix. If no cookie came, the empty string yields
        // npos and the check fails.
        EXPECT_EQ(sessionCookie(ok).rfind("KOLVAETDEMO=", 0), 0u) << ok.headers;
    }
    EXPECT_EQ(call("/sso/protegida").status, 401);
    // The right cookie name with an invented value is refused, so the value has to be one that a
    // login issued.
    EXPECT_EQ(call("/sso/protegida", {}, {}, "KOLVAETDEMO=inventada").status, 401);
    const std::string cookie = sessionCookie(call("/sso/1/loginredirect", "JGARCIA:demo-clave"));
    EXPECT_EQ(call("/sso/protegida", {}, {}, cookie).status, 200);
}

// The OData services and the web applications sit behind the gateway, as on the real back end: a request passes
// with the cookie of a login or with the demo user's own Basic credentials, and is refused with a Basic challenge
// otherwise, so that the application's login runs in the demo. The pages of our own and the servlets need none.
TEST_F(BackendHttp, TheGatewayServicesNeedALoginSessionOrTheDemoUser) {
    const std::string cookie = sessionCookie(call("/sso/1/loginredirect", "JGARCIA:demo-clave"));
    // call() sends no cookie when given an empty string, so a failed login would otherwise show up
    // below as a puzzling 401 on each target.
    ASSERT_FALSE(cookie.empty());
    for (const char* target :
         {"/qor/opu/odata/QOR/ZCRM_PRIORIDAD_ACCION_SRV/PrioridadActivaGestorSet(Gestor='JGARCIA')?$format=json",
          "/qor/opu/odata/QOR/ZCRM_AM_MA_LOAD_CONTROL_SRV/AttributeCusSet?$format=json",
          "/qor/bc/wa5_wa5/qor/zgw_movacconl/index.html",
          "/qor/bc/wa5_wa5/qor/zcrm_managerwa5/prioridadAccion.html?guid=AB"}) {
        SCOPED_TRACE(target);
        const Answer refused = call(target);
        EXPECT_EQ(refused.status, 401);
        EXPECT_NE(refused.headers.find("WWW-Authenticate: Basic"), std::string::npos) << refused.headers;
        EXPECT_EQ(call(target, "JGARCIA:otra").status, 401);
        EXPECT_EQ(call(target, "NADIE:demo-clave").status, 401);
        EXPECT_EQ(call(target, {}, {}, "KOLVAETDEMO=inventada").status, 401);
        EXPECT_EQ(call(target, {}, {}, cookie).status, 200);
        EXPECT_EQ(call(target, "JGARCIA:demo-clave").status, 200);
    }
    for (const char* open : {"/paginas/nuevo_pdv.html", "/tiles/12/2005/1542.png"})
        EXPECT_EQ(call(open).status, 200) << open;
}

TEST_F(BackendHttp, ODataServicesAnswerWithDResults) {
    const std::string cookie = sessionCookie(call("/sso/1/loginredirect", "JGARCIA:demo-clave"));
    const Answer priority =
        call("/qor/opu/odata/QOR/ZCRM_PRIORIDAD_ACCION_SRV/PrioridadActivaGestorSet(Gestor='JGARCIA')?$format=json", {},
             {}, cookie);
    ASSERT_EQ(priority.status, 200);
    const json p = json::parse(priority.body);
    EXPECT_EQ(p["d"]["Titulo"], "Prioridad Q3: Barril en terrazas");
    EXPECT_EQ(p["d"]["Gestor"], "JGARCIA");
    EXPECT_EQ(p["d"]["Guid"].get<std::string>().size(), 24u);
    // A manager that is not UTF-8 text is refused with an answer, not with a closed connection.
    const Answer notText = call(
        "/qor/opu/odata/QOR/ZCRM_PRIORIDAD_ACCION_SRV/PrioridadActivaGestorSet(Gestor='GARC\xb9')?$format=json", {},
        {}, cookie);
    // The byte 0xB9 cannot stand alone in UTF-8. Being at least 0x80, it makes call() set the
    // request target itself, so it reaches the server unencoded. A dropped connection would show
    // as status 0 with a text in `error`.
    EXPECT_EQ(notText.status, 400) << notText.error;

    const Answer bottles =
        call("/qor/opu/odata/QOR/ZCRM_AM_MA_LOAD_CONTROL_SRV/AttributeCusSet?$format=json", {}, {}, cookie);
    ASSERT_EQ(bottles.status, 200);
    const json b = json::parse(bottles.body);
    ASSERT_TRUE(b["d"]["results"].is_array());
    // Both checks must stop the test before results[0] is read, as indexing an empty array is
    // undefined.
    ASSERT_FALSE(b["d"]["results"].empty());
    for (const char* member : {"Codigo", "DescripCorta", "DescripLarga", "DesarrollloBot", "Brisvada", "FactZolt"})
        EXPECT_TRUE(b["d"]["results"][0].contains(member)) << member;
}

TEST_F(BackendHttp, DeduplicationNamesAMasterAndKeysAmongThoseSent) {
    const std::string service = "/kolvaetweb/proxy/ActionServletPdv?action=deduplicar";
    const Answer merged = call(service, {}, R"({"pdvs":["0000100001","0000100002","0000100003"]})");
    ASSERT_EQ(merged.status, 200);
    const json m = json::parse(merged.body);
    EXPECT_NE(m["resultCode"], "E");
    // The first key sent becomes the master, and the others come back in the order sent.
    EXPECT_EQ(m["maestro"], "0000100001");
    EXPECT_EQ(m["pdvs"], json({"0000100002", "0000100003"}));

    // The scripted key is added to the next answer only: of keys 1 and 2 sent, 1 is the master and
    // the list holds 2 plus the scripted one. The call right after uses it up; left pending, it
    // would spoil a later test on the shared back end.
    backend_->scriptDeduplicationKey("0000199999");
    const json scripted = json::parse(call(service, {}, R"({"pdvs":["0000100001","0000100002"]})").body);
    EXPECT_EQ(scripted["pdvs"], json({"0000100002", "0000199999"})) << "a key that was not sent";
    EXPECT_EQ(json::parse(call(service, {}, R"({"pdvs":["0000100001","0000100002"]})").body)["pdvs"],
              json({"0000100002"}))
        << "the script holds for one answer";

    // Cut-off JSON, an array where an object is due, a string where the list is due, and a list of
    // numbers instead of strings.
    for (const char* bad : {"{\"pdvs\":[", "[]", "{\"pdvs\":\"0000100001\"}", "{\"pdvs\":[1,2]}"}) {
        const Answer a = call(service, {}, bad);
        EXPECT_EQ(a.status, 400) << bad;
        EXPECT_FALSE(a.body.empty()) << bad;
    }
}

TEST_F(BackendHttp, TheDirectoryServletAndThePagesSayWhatTheyReceived) {
    const Answer directory = call("/kolvaetweb/directorio", {}, "usuario=JGARCIA&pdv=0000100001");
    EXPECT_EQ(directory.status, 200);
    // The page escapes what it echoes, so the '&' sent comes back as "&amp;".
    EXPECT_NE(directory.body.find("usuario=JGARCIA&amp;pdv=0000100001"), std::string::npos) << directory.body;
    const Answer page = call("/paginas/nuevo_pdv.html?pdv=0000100001");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("Nuevo punto de venta"), std::string::npos);
    EXPECT_NE(page.body.find("Recibido: GET /paginas/nuevo_pdv.html?pdv=0000100001"), std::string::npos) << page.body;
    EXPECT_EQ(call("/paginas/../pki/server-key.pem").status, 404);
    EXPECT_EQ(call("/paginas/nada.html").status, 404);
}

// A name longer than the file system takes (a name of 256 bytes or more, a path past its limit) is a page or a
// tile that is not there: the answer says so, as for any other missing one.
TEST_F(BackendHttp, APageOrTileOfANameTooLongIsNotFound) {
    struct Case {
        std::string target;
        const char* text;
    };
    // The lengths sit on both sides of the 255-byte limit for a file name: 251 letters plus
    // ".html" make 256 bytes, 250 make 255. The shorter name fits but no such page exists, and the
    // answer must be the same.
    const std::vector<Case> cases = {
        {"/paginas/" + std::string(251, 'a') + ".html", "Página no encontrada\n"},  // 256 bytes
        {"/paginas/" + std::string(250, 'a') + ".html", "Página no encontrada\n"},  // 255 bytes
        {"/paginas/" + std::string(5000, 'a'), "Página no encontrada\n"},
        {"/tiles/12/2005/" + std::string(256, '1') + ".png", "Tesela no encontrada\n"},
        {"/tiles/12/2005/" + std::string(244, '1') + ".png", "Tesela no encontrada\n"},  // "12_2005_…png": 256
        {"/tiles/12/2005/" + std::string(5000, '1') + ".png", "Tesela no encontrada\n"},
    };
    for (const Case& c : cases) {
        const Answer a = call(c.target);
        // Failures are labelled with the target's size, since the longest targets run past 5000
        // characters.
        EXPECT_EQ(a.error, "") << c.target.size();
        EXPECT_EQ(a.status, 404) << c.target.size();
        EXPECT_EQ(a.body, c.text) << c.target.size();
    }
}

TEST_F(BackendHttp, MapTilesOfOurOwnAreServedAsPng) {
    const Answer tile = call("/tiles/12/2005/1542.png");
    EXPECT_EQ(tile.status, 200);
    EXPECT_NE(tile.headers.find("image/png"), std::string::npos) << tile.headers;
    // The eight bytes are the PNG signature. A shorter body makes substr return less and the
    // comparison fail, without throwing.
    EXPECT_EQ(tile.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // In turn: a tile that does not exist, no extension, a parent step, an empty segment, one
    // segment too many, and a zoom that is not a number.
    for (const char* missing : {"/tiles/12/1/1.png", "/tiles/12/2005/1542", "/tiles/12/../1542.png", "/tiles/12//1542.png",
                                "/tiles/12/2005/1542/1.png", "/tiles/x/2005/1542.png"})
        EXPECT_EQ(call(missing).status, 404) << missing;
}

// The settings file names the tiles' address as a template; filled in, it reaches a tile over the HTTPS port.
TEST_F(BackendHttp, TheSettingsFileNamesTheTilesAddressTemplate) {
    const fs::path file = folder_ / "tile-settings.json";
    backend_->writeSettings(file);
    std::ifstream in(file);
    const json settings = json::parse(in);
    ASSERT_TRUE(settings.contains("map_tile_url")) << settings.dump();
    std::string url = settings["map_tile_url"].get<std::string>();
    const std::string base = "https://127.0.0.1:" + std::to_string(backend_->httpsPort());
    // The address has to start with this back end's own base, because the base is cut off again
    // below: call() puts it in front itself.
    ASSERT_EQ(url.rfind(base, 0), 0u) << url;
    for (const auto& [field, value] : {std::pair{"{z}", "12"}, std::pair{"{x}", "2005"}, std::pair{"{y}", "1542"}}) {
        // Each placeholder is looked up afresh, as filling one in shifts the rest: "{z}" is 3
        // characters and "12" only 2, so what follows moves left by one.
        const size_t at = url.find(field);
        ASSERT_NE(at, std::string::npos) << field << " in " << url;
        url.replace(at, 3, value);
    }
    const Answer tile = call(url.substr(base.size()));
    EXPECT_EQ(tile.status, 200) << url;
    EXPECT_EQ(tile.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

}  // namespace
