/*
 * Builds a small certificate authority in memory with OpenSSL, issues the certificates the TLS
 * tests need, and stores them as strings and as files in a folder. The constructor drives it all:
 * it takes or generates a key, has makeCert() fill and sign a certificate for it, turns both into
 * PEM or DER, and writes them through put(). Failures caught by check() surface as
 * std::runtime_error, and the unique_ptr types release keys and certificates on the way out.
 */
#include "support/httpserver/TestPki.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <string_view>

#include "support/httpserver/TempDir.h"

namespace testsupport {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509* x) const { X509_free(x); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

void check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("test PKI: ") + what);
}

// A null key from OpenSSL is turned into an exception here, so callers can use the result
// unchecked.
Key makeKey(int bits) {
    Key key(EVP_RSA_gen(static_cast<unsigned>(bits)));
    check(key != nullptr, "key generation");
    return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The context lets OpenSSL derive values from the certificates: "hash" for the subject key
    // identifier is computed from cert's public key, which must therefore be set before.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    // The certificate receives a copy, so ext is still ours to free; -1 appends it at the end.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// With issuer and issuerKey null the certificate is self-signed: it names itself as issuer and is
// signed with its own key.
Cert makeCert(EVP_PKEY* key, const std::string& cn, X509* issuer, EVP_PKEY* issuerKey, bool ca, const char* san,
              long serial) {
    Cert cert(X509_new());
    // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Valid from one hour ago, which tolerates a clock that is slightly behind, for 3600 * 24 * 30
    // = 2592000 seconds (30 days) from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600L * 24 * 30);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("KolvaEt Test"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
    // Comes after the subject is filled in, because a self-signed certificate copies its own
    // subject as the issuer name.
    X509* signer = issuer != nullptr ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    if (ca) {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert.get(), signer, NID_basic_constraints, "CA:FALSE");
    }
    addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    if (san != nullptr)
        addExtension(cert.get(), signer, NID_subject_alt_name, san);
    // Signing comes last since the signature covers all the fields and extensions set above.
    // X509_sign returns the signature's size, or 0 on failure.
    check(X509_sign(cert.get(), issuerKey != nullptr ? issuerKey : key, EVP_sha256()) > 0, "signing");
    return cert;
}

// Takes over the bio and frees it. data points into the bio's own memory, so the text is copied
// first.
std::string bioText(BIO* bio) {
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<size_t>(n));
    BIO_free(bio);
    return text;
}

std::string certPem(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    return bioText(bio);
}

// No cipher and no password are given, so the key is written unencrypted.
std::string keyPem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    return bioText(bio);
}

std::string certDer(X509* cert) {
    // A null pointer makes i2d_X509 allocate the buffer itself, which then has to go back through
    // OPENSSL_free.
    unsigned char* out = nullptr;
    int n = i2d_X509(cert, &out);
    std::string der(reinterpret_cast<char*>(out), static_cast<size_t>(n));
    OPENSSL_free(out);
    return der;
}

}  // namespace

TestPki::TestPki(const std::string& folder, int rsaBits, Parts parts, const std::vector<std::string>& keyPems) {
    size_t given = 0;
    // Hands out the given keys in the order of the calls below (CA, server, other, wrong name,
    // client) and generates the rest. Two given keys thus become those of the CA and the server,
    // and the remaining three are new. Changing the order of the calls changes which certificate
    // gets which key.
    const auto nextKey = [&] {
        if (given == keyPems.size())
            return makeKey(rsaBits);
        const std::string& pem = keyPems[given++];
        BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
        check(bio != nullptr, "key reading");
        Key key(PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr));
        BIO_free(bio);
        check(key != nullptr, "a given key is no private key in PEM form");
        return key;
    };
    Key caKey = nextKey();
    Cert ca = makeCert(caKey.get(), "KolvaEt Test CA", nullptr, nullptr, true, nullptr, 1);
    Key serverKey = nextKey();
    Cert server = makeCert(serverKey.get(), "localhost", ca.get(), caKey.get(), false, "DNS:localhost,IP:127.0.0.1", 2);
    auto put = [&](const char* name, const std::string& bytes) {
        std::string path = folder + "/" + name;
        // A private key (and the client's PKCS#12, which holds one) is its owner's alone.
        const std::string_view n(name);
        const bool secret = n.ends_with(".key") || n.ends_with(".p12");
        if (secret)
            writeOwnerOnlyFile(path, bytes);
        else
            writeFile(path, bytes);
        return path;
    };
    caCertPem = certPem(ca.get());
    caKeyPem = keyPem(caKey.get());
    caCertDer = certDer(ca.get());
    serverCertPem = certPem(server.get());
    serverKeyPem = keyPem(serverKey.get());
    // The short form stops after two keys; the members for the other certificates and the PKCS#12
    // are not filled.
    if (parts == Parts::caAndServer) {
        caCertFile = put("ca.pem", caCertPem);
        caCertDerFile = put("ca.der", caCertDer);
        serverCertFile = put("server.pem", serverCertPem);
        serverKeyFile = put("server.key", serverKeyPem);
        return;
    }
    Key otherKey = nextKey();
    // Carries the server's names but is self-signed, so a client that trusts only the CA rejects
    // it for its issuer and not for its name.
    Cert other = makeCert(otherKey.get(), "localhost", nullptr, nullptr, false, "DNS:localhost,IP:127.0.0.1", 3);
    Key wrongKey = nextKey();
    // The reverse case: signed by the CA, but issued for a host name other than localhost.
    Cert wrong = makeCert(wrongKey.get(), "elsewhere.test", ca.get(), caKey.get(), false, "DNS:elsewhere.test", 4);
    Key clientKey = nextKey();
    Cert client = makeCert(clientKey.get(), "KolvaEt Test Client", ca.get(), caKey.get(), false, nullptr, 5);

    otherCertPem = certPem(other.get());
    otherKeyPem = keyPem(otherKey.get());
    wrongNameCertPem = certPem(wrong.get());
    wrongNameKeyPem = keyPem(wrongKey.get());
    clientCertPem = certPem(client.get());
    clientKeyPem = keyPem(clientKey.get());

    // The stack only borrows the CA certificate, which ca still owns. sk_X509_free releases the
    // stack alone; freeing its elements too would free the certificate twice.
    STACK_OF(X509)* chain = sk_X509_new_null();
    sk_X509_push(chain, ca.get());
    PKCS12* p12 =
        PKCS12_create(clientP12Password.c_str(), "client", clientKey.get(), client.get(), chain, 0, 0, 0, 0, 0);
    sk_X509_free(chain);
    check(p12 != nullptr, "PKCS#12");
    unsigned char* out = nullptr;
    int n = i2d_PKCS12(p12, &out);
    PKCS12_free(p12);
    clientP12.assign(reinterpret_cast<char*>(out), static_cast<size_t>(n));
    OPENSSL_free(out);

    // Files are written only now, when all keys, certificates and the PKCS#12 exist, so a failure
    // above leaves none behind.
    caCertFile = put("ca.pem", caCertPem);
    caCertDerFile = put("ca.der", caCertDer);
    serverCertFile = put("server.pem", serverCertPem);
    serverKeyFile = put("server.key", serverKeyPem);
    otherCertFile = put("other.pem", otherCertPem);
    otherKeyFile = put("other.key", otherKeyPem);
    wrongNameCertFile = put("wrongname.pem", wrongNameCertPem);
    wrongNameKeyFile = put("wrongname.key", wrongNameKeyPem);
    clientCertFile = put("client.pem", clientCertPem);
    clientKeyFile = put("client.key", clientKeyPem);
    clientP12File = put("client.p12", clientP12);
    // Holds two certificates in one file, so a client that loads it as its CA file gets both the
    // CA and the self-signed certificate.
    bothCertsFile = put("both.pem", caCertPem + otherCertPem);
}

}  // namespace testsupport
