// Opens a mutated database file through the engine, as a program opens one: the header and its key-check
// block, the page map, encrypted pages, the catalog and the schema load; then reads the persisted
// synchronisation state and the stored profiles, runs queries over the tables the seeds hold, and runs the
// database check. The first input byte chooses the key (0: none, otherwise the seeds' key); the rest is the
// file. Damage must come back as errors, never as a crash, a hang or a sanitizer report.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCheck.h"
#include "engine/core/db/CVConnection.h"
#include "engine/core/sync/CVSyncProfileStore.h"
#include "engine/core/sync/CVSyncState.h"
#include "engine/sqlkit/SqlKit.h"
#include "support/fuzz_driver/FuzzScratch.h"

namespace {

constexpr const char* kSeedKey = "fuzz-key";

const std::filesystem::path& folder() {
    static const std::filesystem::path path = [] {
        auto p = testsupport::fuzzScratchFolder() / ("engine_db_fuzz." + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return path;
}

void readSyncState(SqlKit& kit) {
    kit.run([] {
        CVSyncResult result;
        std::string authInfo;
        bool authInfoNull = false;
        cvSyncResultLoad(&result, &authInfo, &authInfoNull);
        cvErrorFlushPending();
        CVRestartState state;
        cvSyncStateLoad(&state);
        cvErrorFlushPending();
        CVSyncProfileStore profiles(cvCurrentDatabase());
        for (const std::string& name : profiles.Names()) {
            profiles.ReadText(name);
            profiles.OptionValue(name, "*", 0, false);
        }
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const bool keyed = data[0] != 0;
    const std::filesystem::path file = folder() / "kit.db";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
        if (!out)
            return 0;
    }
    // A small cache: the seeds' tables fit in a few pages, and a cache sized for a real database costs more to set
    // up than the queries cost to run.
    const std::string key = std::string(";CACHE_MAX_SIZE=1M") + (keyed ? std::string(";DBKEY=") + kSeedKey : "");
    {
        SqlKitOpen open;
        open.connection = key;
        open.existing = true;
        SqlKit kit(folder().string(), open);
        if (kit.ok()) {
            readSyncState(kit);
            for (const char* sql : {"SELECT k, v FROM kv ORDER BY k", "SELECT k FROM kv ORDER BY k DESC",
                                    "SELECT COUNT(*) FROM kv WHERE v > 'v3'", "SELECT k, doc FROM lv ORDER BY k",
                                    "SELECT LENGTH(doc) FROM lv WHERE k = 2"})
                kit.query(sql);
        }
    }
    CVContext ctx;
    if (cvRegisterContext(&ctx)) {
        cvCheckDatabase(&ctx, ("DBF=" + file.string() + key).c_str());
        cvShutdownEngine(&ctx);
    }
    std::filesystem::remove(file);
    return 0;
}
