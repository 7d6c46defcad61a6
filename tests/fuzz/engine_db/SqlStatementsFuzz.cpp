// Runs arbitrary bytes as SQL statements (one per line) on a fresh database that holds two small tables with
// indexes and a long column: DDL, DML and queries compiled and executed through the statement layer, as a
// program runs them. Every statement must end in rows or an error block, never in a crash or a sanitizer
// report; the database check must find the file sound afterwards, whatever the statements did.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/db/CVCheck.h"
#include "engine/core/db/CVConnection.h"
#include "engine/sqlkit/SqlKit.h"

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

const std::filesystem::path& folder() {
    static const std::filesystem::path path = [] {
        const char* base = std::getenv("TMPDIR");
        return std::filesystem::path(base ? base : "/tmp") / ("engine_sql_statements_fuzz." + std::to_string(getpid()));
    }();
    return path;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::filesystem::remove_all(folder());
    {
        SqlKit kit(folder().string());
        if (!kit.ok())
            std::abort();
        for (const std::string& sql : schema()) {
            if (kit.exec(sql) < 0)
                std::abort();  // the fixed schema must always be made
        }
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
    const int32_t code = cvCheckDatabase(&ctx, ("DBF=" + (folder() / "kit.db").string()).c_str());
    cvShutdownEngine(&ctx);
    if (code < 0)
        std::abort();
    std::filesystem::remove_all(folder());
    return 0;
}
