#pragma once
// X.509 certificates and PKCS#12 client identities over OpenSSL.
//
// Objects are immutable once made and may be shared between threads.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/NetError.h"

namespace platform {

class Certificate {
  public:
    struct Impl;

    // Reads one DER certificate. Returns nullptr when the bytes are not a certificate.
    static std::shared_ptr<Certificate> fromDer(const uint8_t* data, size_t size);

    // Reads a sequence of PEM blocks (data that starts, after blanks and line ends, with "-----BEGIN ") or else one
    // DER certificate. Returns every certificate in order; false (and a partial list) when any block is unusable.
    static bool parseList(const std::vector<uint8_t>& data, std::vector<std::shared_ptr<Certificate>>& out);

    // The platform's short description of the subject: its common name, else the one-line subject.
    std::string subjectSummary() const;
    std::vector<uint8_t> der() const;

    explicit Certificate(std::unique_ptr<Impl> impl);
    ~Certificate();
    const Impl& impl() const { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

// A private key with its certificate and chain, presented to servers that ask for a client certificate.
class ClientIdentity {
  public:
    struct Impl;

    // Imports PKCS#12 data. A wrong pass phrase gives NetStatus::identityPassword, other failures identityInvalid.
    static std::shared_ptr<ClientIdentity> fromPkcs12(const std::vector<uint8_t>& data, const std::string& password,
                                                      NetError& error);

    std::shared_ptr<Certificate> certificate() const;
    const std::vector<std::shared_ptr<Certificate>>& chain() const;

    explicit ClientIdentity(std::unique_ptr<Impl> impl);
    ~ClientIdentity();
    const Impl& impl() const { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
