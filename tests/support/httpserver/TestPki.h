#pragma once
// A throw-away PKI made at test time with OpenSSL: a test CA, a server certificate for "localhost" and 127.0.0.1
// signed by it, a client certificate signed by it (also as PKCS#12 with a pass phrase), and a self-signed server
// certificate that no test trusts. Everything is written as files into the given folder.

#include <string>
#include <vector>

namespace testsupport {

struct TestPki {
    // What to make: everything, or only the CA and the server certificate it signs (the other members and
    // their files stay empty), as a server that never checks clients needs, at two keys instead of five.
    enum class Parts { all, caAndServer };
    // Generates into folder; throws std::runtime_error on failure. `keyPems`: private keys (PEM) to take, in
    // order, for the CA, the server and the others before any is generated (generating a key is most of the
    // time), as a test that makes many PKIs keeps them; a text that holds no private key is refused.
    explicit TestPki(const std::string& folder, int rsaBits = 2048, Parts parts = Parts::all,
                     const std::vector<std::string>& keyPems = {});

    std::string caCertPem;      // CA certificate (PEM)
    std::string caKeyPem;       // its private key
    std::string caCertDer;      // CA certificate (DER)
    std::string serverCertPem;  // server certificate, CN=localhost, SAN localhost and 127.0.0.1
    std::string serverKeyPem;
    std::string otherCertPem;  // self-signed, CN=localhost: its chain never verifies
    std::string otherKeyPem;
    std::string wrongNameCertPem;  // CA-signed, CN and SAN "elsewhere.test"
    std::string wrongNameKeyPem;
    std::string clientCertPem;
    std::string clientKeyPem;
    std::string clientP12;  // PKCS#12 of the client identity, pass phrase below
    std::string clientP12Password = "test-pass";

    // File paths of the above (in folder).
    std::string caCertFile, caCertDerFile, serverCertFile, serverKeyFile, otherCertFile, otherKeyFile,
        wrongNameCertFile, wrongNameKeyFile, clientCertFile, clientKeyFile, clientP12File, bothCertsFile;
};

}  // namespace testsupport
