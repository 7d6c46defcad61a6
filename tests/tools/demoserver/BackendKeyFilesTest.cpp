// The demo back end's secrets on disk: the TLS private key, the messaging files and the state file are their
// owner's alone (0600) whatever the umask the back end was started under; the certificates stay readable.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoTestOptions.h"
#include "support/httpserver/TempDir.h"

// A namespace of its own: the test files of this program are compiled together.
namespace backendkeyfiles {
namespace {

namespace fs = std::filesystem;

unsigned modeOf(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 0777) : 01000;
}

// The process's umask for the test's length.
class ScopedUmask {
  public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

  private:
    mode_t previous_;
};

TEST(BackendKeyFiles, TheSecretsAreTheOwnersAloneWhateverTheUmask) {
    for (const mode_t mask : {mode_t{0}, mode_t{022}}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        testsupport::TempDir dir("demo-key-files");
        auto options = demobackend::demoTestOptions(dir.path() / "backend");
        options.stateFile = dir.path() / "state.json";
        {
            ScopedUmask scoped(mask);
            demobackend::DemoBackend backend(options);
        }
        const fs::path pki = options.folder / "pki";
        EXPECT_EQ(modeOf(pki / "server.key"), 0600u) << "the TLS private key";
        EXPECT_EQ(modeOf(options.folder / "messaging" / "trustedCertificates"), 0600u);
        EXPECT_EQ(modeOf(options.folder / "messaging" / "e2eeKey"), 0600u);
        EXPECT_EQ(modeOf(options.stateFile), 0600u) << "the state file";
        EXPECT_EQ(modeOf(pki / "server.pem") & 0600u, 0600u) << "the certificate is still written";
    }
}

}  // namespace
}  // namespace backendkeyfiles
