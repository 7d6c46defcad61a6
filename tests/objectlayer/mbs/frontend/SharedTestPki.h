// The TLS tests' certificates and keys, made once for the whole program: five RSA keys take seconds to generate,
// and no test changes them. The folder lives until the program ends.
#pragma once

#include "support/httpserver/TempDir.h"
#include "support/httpserver/TestPki.h"

namespace objectlayer {

inline const testsupport::TestPki& sharedTestPki() {
    static const testsupport::TempDir folder("frontend-pki");
    static const testsupport::TestPki pki(folder.path().string());
    return pki;
}

}  // namespace objectlayer
