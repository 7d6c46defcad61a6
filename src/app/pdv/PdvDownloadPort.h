// PdvDownloadPort: how the detail container asks for the full data of a point of sale whose head row alone is on
// the device. The container asks the user first (connection checks, the question); the port then runs the
// download with its own overlay, timer and alerts, and reports how it ended so that the container can show the
// point of sale's menu.
//
// Threads: main thread only; `done` is called on the main thread.
#pragma once

#include <functional>
#include <string>

namespace app {

// How a download ended, as its caller needs to know it. The download has already told the user (overlay hidden,
// alert shown) when `done` runs; the caller only refreshes what it shows.
enum class PdvDownloadOutcome {
    delivered,     // the point of sale's full row is on the device now
    notDelivered,  // the server did not send it (unknown to the server, or lost connection); pending rows cancelled
    timedOut,      // the time-out came first; nothing is shown afterwards, even when the data arrives later
};

class PdvDownloadPort {
  public:
    virtual ~PdvDownloadPort() = default;
    // Starts the download of the point of sale `key` (PDV_KEY). `done` runs once, on the main thread, when the
    // download has ended or timed out, whichever comes first; it may be empty.
    virtual void descargarPdV(const std::u16string& key, std::function<void(PdvDownloadOutcome)> done) = 0;
};

}  // namespace app
