// ZYRBTXUploadHandler: what the messaging front end implements to send an end-to-end trace document over the
// messaging connection (remote call "Execute" of "quelm:ZYRBridge.dll:ZyrMessageChannel" with the handler id
// "BTXUpload").
//
// The front end installs its handler with install(); getInstance() hands out the installed one. The credentials
// given at the first getInstance() call are kept (the end-to-end trace service passes the empty text); later
// arguments are ignored.
//
// Threads: getInstance() and install() may be called from any thread; upload() blocks its caller until the server
// has answered, and implementations must accept calls from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace objectlayer {

class ZYRBTXUploadHandler {
  public:
    virtual ~ZYRBTXUploadHandler() = default;

    // The installed handler (nullptr while none is installed). The first call's credentials are stored.
    static std::shared_ptr<ZYRBTXUploadHandler> getInstance(const std::u16string& credentials);
    // Installs the process's handler (nullptr uninstalls) and returns the one installed before.
    static std::shared_ptr<ZYRBTXUploadHandler> install(std::shared_ptr<ZYRBTXUploadHandler> handler);
    // The credentials stored by the first getInstance() call, or nullopt before it.
    static std::optional<std::u16string> credentials();
    // Forgets the stored credentials. For tests.
    static void resetCredentialsForTesting();

    // Sends the document's bytes and returns the server's reply decoded as UTF-8, or nullopt for an empty reply.
    // Throws a ZYRBaseException-derived exception when no connection can be opened or the remote call fails.
    virtual std::optional<std::u16string> upload(const std::vector<uint8_t>& xml) = 0;
};

}  // namespace objectlayer
