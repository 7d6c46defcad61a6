/*
 * Reads certificates and client identities into objects that own their OpenSSL handles, and gives
 * back names and DER bytes. Raw X509 pointers pass through wrap(), which takes over one reference,
 * so each must be handed over exactly once. parseList() splits PEM data into blocks and sends each
 * through fromDer(), the same path that plain DER data takes. Parsers that fail also clear
 * OpenSSL's error queue, which belongs to the thread and would otherwise confuse a later call.
 */
#include "platform/net/Certificate.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>

#include <cstring>
#include <string>

#include "platform/net/CertificateImpl.h"

namespace platform {

namespace {

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};

// Offset of "-----BEGIN " after leading blanks and line ends, or npos when the data is not PEM.
size_t pemStart(const std::vector<uint8_t>& data) {
    // `i` never passes data.size(), so the subtraction below cannot wrap. The marker is 11
    // characters long: data with 10 bytes left after the blanks is reported as not PEM without
    // being compared.
    size_t i = 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    static const char kBegin[] = "-----BEGIN ";
    if (data.size() - i >= sizeof(kBegin) - 1 && std::memcmp(data.data() + i, kBegin, sizeof(kBegin) - 1) == 0)
        return i;
    return std::string::npos;
}

// Takes over the caller's reference to `x`; the caller must not free it afterwards.
std::shared_ptr<Certificate> wrap(X509* x) {
    auto impl = std::make_unique<Certificate::Impl>();
    impl->x509.reset(x);
    return std::make_shared<Certificate>(std::move(impl));
}

}  // namespace

Certificate::Certificate(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the complete Impl, which the public header
// only declares.
Certificate::~Certificate() = default;

std::shared_ptr<Certificate> Certificate::fromDer(const uint8_t* data, size_t size) {
    // d2i_X509 moves the pointer it is given, so it gets a copy.
    const unsigned char* p = data;
    X509* x = d2i_X509(nullptr, &p, static_cast<long>(size));
    if (x == nullptr) {
        ERR_clear_error();
        return nullptr;
    }
    return wrap(x);
}

bool Certificate::parseList(const std::vector<uint8_t>& data, std::vector<std::shared_ptr<Certificate>>& out) {
    const size_t start = pemStart(data);
    if (start == std::string::npos) {
        auto cert = fromDer(data.data(), data.size());
        if (!cert)
            return false;
        out.push_back(cert);
        return true;
    }
    // The BIO reads straight from `data` without copying it, so `data` must stay unchanged until
    // the loop ends.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(data.data() + start, static_cast<int>(data.size() - start)));
    if (!bio)
        return false;
    bool any = false;
    for (;;) {
        char* name = nullptr;
        char* header = nullptr;
        unsigned char* body = nullptr;
        long length = 0;
        if (PEM_read_bio(bio.get(), &name, &header, &body, &length) != 1) {
            // With two good blocks, the third read finds no start line and the result is true. If
            // the first read already fails, `any` is still false and so is the result.
            unsigned long err = ERR_peek_last_error();
            ERR_clear_error();
            // Running out of blocks ends the list; anything else is a damaged block.
            return any && ERR_GET_REASON(err) == PEM_R_NO_START_LINE;
        }
        // The block's label is not looked at. A private key between two certificates fails here,
        // leaving the first certificate in `out` and a false result.
        auto cert = fromDer(body, static_cast<size_t>(length));
        OPENSSL_free(name);
        OPENSSL_free(header);
        OPENSSL_free(body);
        if (!cert)
            return false;
        out.push_back(cert);
        any = true;
    }
}

std::string Certificate::subjectSummary() const {
    X509_NAME* subject = X509_get_subject_name(impl_->x509.get());
    // Searching from -1 finds the first common name when the subject has several.
    int index = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
    if (index >= 0) {
        ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index));
        unsigned char* utf8 = nullptr;
        int n = ASN1_STRING_to_UTF8(&utf8, value);
        // A negative length means the name could not be converted; the one-line subject below is
        // used instead.
        if (n >= 0) {
            std::string text(reinterpret_cast<char*>(utf8), static_cast<size_t>(n));
            OPENSSL_free(utf8);
            return text;
        }
    }
    char buffer[512];
    X509_NAME_oneline(subject, buffer, sizeof(buffer));
    return buffer;
}

std::vector<uint8_t> Certificate::der() const {
    unsigned char* out = nullptr;
    // With a null `out`, i2d_X509 allocates the buffer itself, hence the OPENSSL_free after
    // copying.
    int n = i2d_X509(impl_->x509.get(), &out);
    if (n <= 0)
        return {};
    std::vector<uint8_t> bytes(out, out + n);
    OPENSSL_free(out);
    return bytes;
}

ClientIdentity::ClientIdentity(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ClientIdentity::~ClientIdentity() = default;

std::shared_ptr<Certificate> ClientIdentity::certificate() const {
    return impl_->certificate;
}
const std::vector<std::shared_ptr<Certificate>>& ClientIdentity::chain() const {
    return impl_->chain;
}

std::shared_ptr<ClientIdentity> ClientIdentity::fromPkcs12(const std::vector<uint8_t>& data,
                                                           const std::string& password, NetError& error) {
    const unsigned char* p = data.data();
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(data.size()));
    if (p12 == nullptr) {
        error = {NetStatus::identityInvalid, static_cast<int>(ERR_get_error()), "not PKCS#12 data"};
        ERR_clear_error();
        return nullptr;
    }
    // The MAC is checked before parsing so that a wrong pass phrase gets a status of its own. Data
    // without a MAC skips this step, and a failure then shows up as identityInvalid from the
    // parse.
    if (PKCS12_mac_present(p12) && PKCS12_verify_mac(p12, password.c_str(), static_cast<int>(password.size())) != 1) {
        PKCS12_free(p12);
        ERR_clear_error();
        error = {NetStatus::identityPassword, 0, "wrong pass phrase"};
        return nullptr;
    }
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* ca = nullptr;
    int ok = PKCS12_parse(p12, password.c_str(), &key, &cert, &ca);
    // The key and certificates that the parse returned hold their own references and outlive the
    // container.
    PKCS12_free(p12);
    // Both a key and its certificate are required; a container with only certificates is refused.
    // The free functions accept null, so whichever parts were read are released.
    if (ok != 1 || key == nullptr || cert == nullptr) {
        error = {NetStatus::identityInvalid, static_cast<int>(ERR_get_error()), "identity could not be read"};
        ERR_clear_error();
        EVP_PKEY_free(key);
        X509_free(cert);
        sk_X509_pop_free(ca, X509_free);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->key.reset(key);
    impl->certificate = wrap(cert);
    for (int i = 0; ca != nullptr && i < sk_X509_num(ca); ++i)
        impl->chain.push_back(wrap(sk_X509_value(ca, i)));
    // This frees only the stack, whereas the failure path above uses pop_free to release the
    // certificates as well.
    sk_X509_free(ca);  // the certificates now belong to the chain
    error = {};
    return std::make_shared<ClientIdentity>(std::move(impl));
}

}  // namespace platform
