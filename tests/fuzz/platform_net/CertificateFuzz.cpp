// Certificates and client identities as servers and files deliver them: the first byte chooses the reader
// (PEM or DER certificate list, one DER certificate, PKCS#12 with the seeds' pass phrase or another), the
// rest is the data. Every reader must return a result or refuse, never crash; a certificate read must write
// back to DER that reads again to the same DER.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/net/Certificate.h"

namespace {

constexpr const char* kSeedPassword = "fuzz-pass";

void checkCertificate(const platform::Certificate& certificate) {
    certificate.subjectSummary();
    const std::vector<uint8_t> der = certificate.der();
    const auto again = platform::Certificate::fromDer(der.data(), der.size());
    if (!again || again->der() != der)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    switch (data[0] % 4) {
        case 0: {
            std::vector<std::shared_ptr<platform::Certificate>> list;
            platform::Certificate::parseList(bytes, list);
            for (const auto& c : list)
                if (c)
                    checkCertificate(*c);
            break;
        }
        case 1:
            if (auto c = platform::Certificate::fromDer(bytes.data(), bytes.size()))
                checkCertificate(*c);
            break;
        default: {
            platform::NetError error;
            const auto identity =
                platform::ClientIdentity::fromPkcs12(bytes, data[0] % 4 == 2 ? kSeedPassword : "other", error);
            if (identity) {
                if (identity->certificate())
                    checkCertificate(*identity->certificate());
                for (const auto& c : identity->chain())
                    if (c)
                        checkCertificate(*c);
            }
            break;
        }
    }
    return 0;
}
