// Runs arbitrary bytes as SQL statements (one per line) on a fresh database that holds two small tables with
// indexes and a long column: DDL, DML and queries compiled and executed through the statement layer, as a
// program runs them. Every statement must end in rows or an error block, never in a crash or a sanitizer
// report; the database check must find the file sound afterwards, whatever the statements did.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/core/db/CVCheck.h"
#include "engine/core/db/CVConnection.h"
#include "engine/sqlkit/SqlKit.h"
#include "support/fuzz_driver/FuzzScratch.h"

#include <unistd.h>

namespace {

constexpr size_t kMaxStatements = 16;

std::vector<std::string> schema() {
    return {
        "CREATE TABLE kv (k INTEGER PRIMARY KEY, v VARCHAR(20), n INTEGER)",
        "CREATE INDEX kv_v ON kv (v)",
        "CREATE TABLE lv (k INTEGER PRIMARY KEY, doc LONG VARCHAR, p INTEGER)",
        "INSERT INTO kv VALUES (1, 'one', 10)",
        "INSERT INTO kv VALUES (2, 'two', NULL)",
        "INSERT INTO kv VALUES (3, NULL, 30)",
        "INSERT INTO lv VALUES (1, 'short text', 1)",
        "INSERT INTO lv VALUES (2, '" + std::string(4000, 'l') + "', 2)",
    };
}

}  // namespace

// A small cache: the tables fit in a few pages, and a cache sized for a real database costs more to set up and
// clear than the statements cost to run.
constexpr const char* kConnection = ";CACHE_MAX_SIZE=1M";

const std::filesystem::path& folder() {
    static const std::filesystem::path path = [] {
        return testsupport::fuzzScratchFolder() / ("engine_sql_statements_fuzz." + std::to_string(getpid()));
    }();
    return path;
}

// The database with the schema, made once per run; each input starts from a copy of its file, so that an input
// pays for a file copy and an open instead of a creation and the schema's statements and commits.
const std::filesystem::path& schemaFile() {
    // The run's folder goes at its end.
    static const struct Cleanup {
        ~Cleanup() {
            std::error_code ignored;
            std::filesystem::remove_all(folder(), ignored);
        }
    } cleanup;
    static const std::filesystem::path file = [] {
        const std::filesystem::path dir = folder() / "schema";
        std::filesystem::remove_all(dir);
        {
            SqlKitOpen open;
            open.connection = kConnection;
            SqlKit kit(dir.string(), open);
            if (!kit.ok())
                std::abort();
            for (const std::string& sql : schema()) {
                if (kit.exec(sql) < 0)
                    std::abort();  // the fixed schema must always be made
            }
        }
        return dir / "kit.db";
    }();
    return file;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path& schemaCopy = schemaFile();
    const std::filesystem::path work = folder() / "work";
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    std::filesystem::copy_file(schemaCopy, work / "kit.db");
    {
        SqlKitOpen open;
        open.connection = kConnection;
        open.existing = true;
        SqlKit kit(work.string(), open);
        if (!kit.ok())
            std::abort();
        size_t start = 0, statements = 0;
        while (start <= text.size() && statements < kMaxStatements) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string sql = text.substr(start, end - start);
            if (!sql.empty()) {
                kit.query(sql);
                ++statements;
            }
            start = end + 1;
        }
    }
    // Whatever the statements did, what they left is a sound database.
    CVContext ctx;
    if (!cvRegisterContext(&ctx))
        std::abort();
    const int32_t code = cvCheckDatabase(&ctx, ("DBF=" + (work / "kit.db").string() + kConnection).c_str());
    cvShutdownEngine(&ctx);
    if (code < 0)
        std::abort();
    std::filesystem::remove_all(work);
    return 0;
}
