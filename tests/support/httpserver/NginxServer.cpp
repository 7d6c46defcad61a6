/*
 * Writes an nginx configuration into the given folder, starts nginx on it as a child process and
 * polls the port until a connection succeeds. The constructor makes up to three attempts through
 * tryStart(), each with a newly chosen port. pid_ is the state that ties the methods together: it
 * is positive while there is a child to stop, and goes back to -1 once that child has been reaped.
 */
#include "support/httpserver/NginxServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "support/httpserver/TempDir.h"

namespace testsupport {

namespace {

// Binds to port 0, notes the port the kernel chose and releases it for nginx. The port is
// therefore only free at that moment, not reserved.
uint16_t freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t len = sizeof(addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// A completed connect is the whole test: no TLS handshake is made and nothing is sent.
bool accepts(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

std::string NginxServer::binary() {
    for (const char* candidate : {"/usr/sbin/nginx", "/usr/bin/nginx", "/usr/local/sbin/nginx"})
        if (::access(candidate, X_OK) == 0)
            return candidate;
    return {};
}

NginxServer::NginxServer(const std::string& folder, const NginxOptions& options) {
    const std::string nginx = binary();
    if (nginx.empty())
        throw std::runtime_error("nginx is not installed (scripts/setup.sh installs it)");
    // nginx does not create the folder of its log files, so it must exist before the start.
    std::filesystem::create_directories(folder + "/logs");
    // The free port may be taken by another test before nginx binds it: then try another one.
    for (int attempt = 0; attempt < 3; ++attempt)
        if (tryStart(nginx, folder, options))
            return;
    throw std::runtime_error("nginx did not start: " + readFile(folder + "/logs/error.log"));
}

// Returns false only when the child ended before the port answered, which the constructor answers
// with another attempt. Running out of time throws instead and is not retried.
bool NginxServer::tryStart(const std::string& nginx, const std::string& folder, const NginxOptions& options) {
    port_ = freePort();
    std::string conf;
    // Without daemon and master process nginx stays the very process that was forked, so pid_ is
    // the one to signal and wait for.
    conf += "daemon off;\nmaster_process off;\nworker_processes 1;\n";
    conf += "pid " + folder + "/nginx.pid;\nerror_log " + folder + "/logs/error.log info;\n";
    conf += "events { worker_connections 64; }\n";
    conf += "http {\n  access_log " + folder + "/logs/access.log;\n";
    // Without these lines nginx would use its built-in temp locations, outside the test's folder.
    for (const char* t : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
        conf += std::string("  ") + t + "_temp_path " + folder + "/" + t + ";\n";
    conf += "  server {\n    listen 127.0.0.1:" + std::to_string(port_) + " ssl;\n";
    conf += "    server_name localhost;\n";
    conf += "    ssl_certificate " + options.certFile + ";\n    ssl_certificate_key " + options.keyFile + ";\n";
    conf += "    ssl_protocols TLSv1.2 TLSv1.3;\n";
    if (!options.clientCaFile.empty())
        conf += "    ssl_client_certificate " + options.clientCaFile + ";\n    ssl_verify_client on;\n";
    conf += "    location / { default_type application/octet-stream; return 200 '" + options.body + "'; }\n";
    conf += "  }\n}\n";
    writeFile(folder + "/nginx.conf", conf);

    pid_ = ::fork();
    if (pid_ == 0) {
        // Passing the log with -e as well catches errors nginx reports before it has read the
        // configuration. If exec fails, the child leaves with 127 and the loop below sees it end.
        std::string errorLog = folder + "/logs/error.log";
        ::execl(nginx.c_str(), nginx.c_str(), "-e", errorLog.c_str(), "-p", folder.c_str(), "-c",
                (folder + "/nginx.conf").c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // At most 400 rounds with 25 ms of sleep, about 10 seconds.
    for (int i = 0; i < 400; ++i) {
        if (accepts(port_))
            return true;
        int status = 0;
        // This waitpid has reaped the child, so its pid may be given to another process; -1 keeps
        // stop() from signalling it.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // The exception leaves the constructor, so the destructor will not run and the child has to be
    // stopped here.
    stop();
    throw std::runtime_error("nginx did not accept connections: " + readFile(folder + "/logs/error.log"));
}

NginxServer::~NginxServer() {
    stop();
}

void NginxServer::stop() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    // Allows about 100 * 20 ms = 2 seconds for an orderly exit before SIGKILL; the wait after that
    // blocks, so no zombie remains.
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

}  // namespace testsupport
