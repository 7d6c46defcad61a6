// What a device (or anything else on the loopback) sends the demo back end's HTTP services: the input's first byte
// picks the service, the rest is what the request carries there (a body, a credential, a page name, a manager).
// One back end serves every input. Whatever arrives, the back end answers with a status, a page name never
// reaches outside the pages' folder, and what a page echoes of the request is escaped.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/TestPaths.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoTestOptions.h"
#include "support/httpserver/TempDir.h"

namespace {

// One back end for the whole run, in a folder that goes with it when the run ends.
struct RunningBackend {
    testsupport::TempDir folder{"demo-request-fuzz"};
    std::unique_ptr<demobackend::DemoBackend> backend = [this] {
        auto options = demobackend::demoTestOptions(folder.path() / "backend");
        return std::make_unique<demobackend::DemoBackend>(options);
    }();
};

demobackend::DemoBackend& backend() {
    static RunningBackend running;
    return *running.backend;
}

void check(bool condition) {
    if (!condition)
        std::abort();
}

// A page that shows what the request carried: its own text before and after the part that echoes the request.
struct EchoPage {
    std::string before;
    std::string after;
};

// The data set's pages take the echo at their marker, in a paragraph of its own; the back end's form pages end
// with it, in a <pre> block.
const std::vector<EchoPage>& echoPages() {
    static const std::vector<EchoPage> pages = [] {
        std::vector<EchoPage> found;
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(testpaths::demoDataDir) / "pages")) {
            if (!entry.is_regular_file())
                continue;
            const std::string text = testsupport::readFile(entry.path().string());
            if (const size_t at = text.find("<!--recibido-->"); at != std::string::npos)
                found.push_back({text.substr(0, at) + "<p class=\"recibido\">", "</p>" + text.substr(at + 15)});
        }
        check(!found.empty());
        return found;
    }();
    return pages;
}

// The part of a page's body that echoes the request, or none when the body is not a page that echoes.
std::optional<std::string_view> echoed(std::string_view body) {
    for (const EchoPage& page : echoPages())
        if (body.size() >= page.before.size() + page.after.size() && body.starts_with(page.before) &&
            body.ends_with(page.after))
            return body.substr(page.before.size(), body.size() - page.before.size() - page.after.size());
    constexpr std::string_view kFormEnd = "</pre>\n</body></html>\n";
    const size_t open = body.find("<pre>");
    if (open != std::string_view::npos && body.ends_with(kFormEnd) && open + 5 <= body.size() - kFormEnd.size())
        return body.substr(open + 5, body.size() - kFormEnd.size() - open - 5);
    return std::nullopt;
}

// Whether the text is escaped for HTML: no markup character stands bare, and every "&" starts an entity.
bool escaped(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<' || text[i] == '>' || text[i] == '"')
            return false;
        if (text[i] == '&') {
            const std::string_view rest = text.substr(i);
            if (!rest.starts_with("&lt;") && !rest.starts_with("&gt;") && !rest.starts_with("&amp;") &&
                !rest.starts_with("&quot;"))
                return false;
        }
    }
    return true;
}

// Whether `answer` holds a whole HTTP answer: its head, and the body its Content-Length or chunked framing gives.
bool complete(const std::string& answer) {
    const size_t head = answer.find("\r\n\r\n");
    if (head == std::string::npos)
        return false;
    std::string lower = answer.substr(0, head);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("\r\ntransfer-encoding: chunked") != std::string::npos)
        return answer.find("\r\n0\r\n\r\n", head) != std::string::npos;
    const size_t length = lower.find("\r\ncontent-length:");
    if (length == std::string::npos)
        return false;  // framed by the connection's end
    return answer.size() >= head + 4 + std::strtoull(lower.c_str() + length + 17, nullptr, 10);
}

// Connects to the back end's port. The fuzzer's timer for -timeout (SIGALRM) interrupts a blocking call, and a
// loaded machine can leave a loopback connect waiting long enough to be hit: a connect cut short goes on being set
// up, so its outcome is awaited here rather than taken for a refusal.
bool connectTo(int fd, uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return true;
    if (errno != EINTR)
        return false;
    for (;;) {
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, 30000);  // far beyond any connect: only a hung server reaches it
        if (ready < 0 && errno == EINTR)
            continue;
        int error = 0;
        socklen_t length = sizeof error;
        return ready > 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
}

// Sends the request over a fresh connection and returns the back end's answer. A send or receive that the
// fuzzer's timer interrupts is taken up again.
std::string askBackend(uint16_t port, const std::string& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    check(fd >= 0);
    timeval limit{30, 0};  // far beyond any answer: only a hung server reaches it
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    check(connectTo(fd, port));
    for (size_t sent = 0; sent < request.size();) {
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;  // the back end may refuse early (a body too large) and close
        sent += static_cast<size_t>(n);
    }
    std::string answer;
    char buffer[8192];
    while (!complete(answer)) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return answer;
}

// The text as it may stand in a request line or a header: without line ends, blanks or NUL.
std::string headerSafe(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n' || c == ' ' || c == '\t' || c == '\0')
            c = '_';
    return text;
}

std::string post(const std::string& target, const std::string& type, const std::string& body) {
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string get(const std::string& target, const std::string& extra = {}) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extra + "\r\n";
}

const char kDemoBasic[] = "Authorization: Basic SkdBUkNJQTpkZW1vLWNsYXZl\r\n";  // JGARCIA:demo-clave

}  // namespace

// The back end starts before the first input, so that its start (seconds under the sanitizers) does not count
// as that input's time. (The corpus driver has no such call: there the first input starts it.)
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    (void)backend();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const uint16_t port = backend().httpPort();
    std::string request;
    bool echoes = false;  // the answer is a page that shows what it received
    bool page = false;
    switch (data[0] % 7) {
        case 0:
            request = post("/kolvaetweb/proxy/ActionServletPdv?action=deduplicar", "application/json", input);
            break;
        case 1:
            request = post("/kolvaetweb/directorio", "application/x-www-form-urlencoded", input);
            echoes = true;
            break;
        case 2:
            request = post("/kolvaetweb/ldap/Ldap_servlet", "multipart/form-data; boundary=x", input);
            echoes = true;
            break;
        case 3:
            request = get("/sso/1/loginredirect", "Authorization: Basic " + headerSafe(input) + "\r\n");
            break;
        case 4:
            request = get("/paginas/" + headerSafe(input));
            page = true;
            break;
        case 5:
            request = get("/tiles/" + headerSafe(input));
            page = true;
            break;
        default:
            request = get("/qor/opu/odata/QOR/ZCRM_PRIORIDAD_ACCION_SRV/PrioridadActivaGestorSet(Gestor='" +
                              headerSafe(input) + "')?$format=json",
                          kDemoBasic);
            break;
    }
    const std::string answer = askBackend(port, request);
    // The connection's thread may still be at its end (the answer's last bytes sent): the input ends with it, so
    // that the fuzzer's leak check between inputs never looks at memory the server is in the middle of freeing.
    while (!backend().httpIdle())
        ::usleep(200);
    check(answer.rfind("HTTP/1.1 ", 0) == 0 && answer.size() >= 12);
    const int status = std::atoi(answer.c_str() + 9);
    check(status >= 200 && status <= 599);
    if (page && (input.find("..") != std::string::npos || input.find('\0') != std::string::npos))
        check(status == 404 || status == 400);
    if (echoes && status == 200) {
        // What the page shows of the request must be escaped; its own markup around that is not the input's.
        const size_t body = answer.find("\r\n\r\n");
        check(body != std::string::npos);
        const std::optional<std::string_view> echo = echoed(std::string_view(answer).substr(body + 4));
        check(echo.has_value() && escaped(*echo));
    }
    return 0;
}
