#pragma once
// nginx as a child process on a free 127.0.0.1 port, with its configuration, pid, logs and temp paths all inside a
// folder of the test. Serves "location /" with a fixed 200 answer over TLS (optionally requiring a client
// certificate of the test CA). Stopped (SIGTERM, then SIGKILL) by stop() or the destructor.

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace testsupport {

struct NginxOptions {
    std::string certFile, keyFile;
    std::string clientCaFile;  // non-empty: ssl_verify_client on
    std::string body = "nginx-ok";
};

class NginxServer {
  public:
    // Path of the nginx binary, or empty when nginx is not installed.
    static std::string binary();

    // Starts nginx and waits until it accepts connections; throws std::runtime_error with nginx's error log when it
    // does not come up.
    NginxServer(const std::string& folder, const NginxOptions& options);
    ~NginxServer();
    uint16_t port() const { return port_; }
    void stop();

  private:
    bool tryStart(const std::string& nginx, const std::string& folder, const NginxOptions& options);

    pid_t pid_ = -1;
    uint16_t port_ = 0;
};

}  // namespace testsupport
