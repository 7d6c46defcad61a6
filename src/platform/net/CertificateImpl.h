#pragma once
// OpenSSL side of Certificate and ClientIdentity, shared by the files of this folder only.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <vector>

#include "platform/net/Certificate.h"

namespace platform {

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

struct Certificate::Impl {
    std::unique_ptr<X509, X509Free> x509;
};

struct ClientIdentity::Impl {
    std::unique_ptr<EVP_PKEY, PkeyFree> key;
    std::shared_ptr<Certificate> certificate;
    std::vector<std::shared_ptr<Certificate>> chain;
};

}  // namespace platform
