// The synchronisation client reading what a server sends over a whole synchronisation: the first contact, the
// authentication status, server errors, the upload acknowledgement, restart tokens, capabilities, keep-alive
// intervals and the download, in whatever order and shape the input has. The input is the server's side of the
// conversation as the client's socket would deliver it (the seeds are recorded from real sessions with the
// loopback server, see tests/engine/sync/SyncAnswerReplayTest.cpp); what the client writes is dropped.
// Every input must end in a result or an error, never a crash, a hang or a sanitizer report, and the database
// must still answer a query afterwards.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/sqlkit/SqlKit.h"
#include "engine/sync/CVSyncClient.h"
#include "support/syncreplay/SyncReplayStream.h"
#include "support/fuzz_driver/FuzzScratch.h"

namespace {

// The scratch folder of this process, removed when it exits.
struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder() {
        path = testsupport::fuzzScratchFolder() / ("engine_sync_answers_fuzz." + std::to_string(getpid()));
        std::filesystem::create_directories(path / "template");
        std::filesystem::create_directories(path / "work");
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
};

const std::filesystem::path& folder() {
    static const ScratchFolder scratch;
    return scratch.path;
}

// The database every input starts from, made once: the table the seeds were recorded with and three rows
// waiting to be uploaded. Copying it is far cheaper than creating a database per input.
bool makeTemplate() {
    SqlKit kit((folder() / "template").string());
    if (!kit.ok())
        return false;
    if (kit.exec("CREATE TABLE t1 (id INTEGER PRIMARY KEY, name VARCHAR(40))") != 0)
        return false;
    for (int i = 1; i <= 3; ++i)
        if (kit.exec("INSERT INTO t1 VALUES (" + std::to_string(i) + ", 'up " + std::to_string(i) + "')") != 0)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = makeTemplate();
    if (!ready || size > 200000)
        return 0;
    std::error_code failed;
    std::filesystem::copy_file(folder() / "template" / "kit.db", folder() / "work" / "kit.db",
                               std::filesystem::copy_options::overwrite_existing, failed);
    if (failed)
        return 0;
    SqlKitOpen open;
    open.existing = true;
    // A small cache: the table fits in a few pages, and a cache sized for a real database costs more to set up
    // than the synchronisation costs to run.
    open.connection = ";CACHE_MAX_SIZE=1M";
    SqlKit kit((folder() / "work").string(), open);
    if (!kit.ok())
        return 0;
    // The engine forgets the client with its last context, so each input installs it again.
    cvInstallSyncClient();
    {
        testsupport::SyncAnswerReplay replay(data, size);
        CVSyncInfo info;
        cvSyncInfoInit(&info);
        info.userName = "alice";
        info.password = CVSecretText("s3cret");
        info.version = "v1";
        info.stream = "tcpip";
        info.streamParms = CVSecretText("host=127.0.0.1;port=9;timeout=1");
        CVSyncOutcome outcome;
        cvSynchronize(kit.context(), &info, nullptr, nullptr, &outcome);
    }
    kit.query("SELECT id, name FROM t1 ORDER BY id");
    return 0;
}
