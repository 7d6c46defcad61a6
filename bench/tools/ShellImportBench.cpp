// kolvaet-sql's .import of 100,000 CSV rows beside sqlite3's .import of the same file, both as programs started
// fresh on an empty table, each in one transaction. The ratio counter is kolvaet-sql's time over sqlite3's.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TestPaths.h"

namespace {

constexpr int kRows = 100000;
constexpr const char* kSqlite = "/usr/bin/sqlite3";

// The folder with the CSV file, written before the first run and removed after the last.
struct WorkFolder {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("sqlshell-import-bench-" + std::to_string(getpid()));
    WorkFolder() {
        std::filesystem::create_directories(dir);
        std::ofstream csv(dir / "rows.csv");
        for (int i = 0; i < kRows; ++i)
            csv << i << ",\"punto de venta " << i << "\"," << (i % 1000) << ".25\n";
    }
    ~WorkFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Runs the program with standard input from /dev/null and output dropped; true when it exits with 0.
bool runQuiet(const std::vector<std::string>& args) {
    pid_t pid = fork();
    if (pid == 0) {
        FILE* in = std::freopen("/dev/null", "r", stdin);
        FILE* out = std::freopen("/dev/null", "w", stdout);
        (void)in;
        (void)out;
        std::vector<char*> v;
        for (const auto& a : args)
            v.push_back(const_cast<char*>(a.c_str()));
        v.push_back(nullptr);
        execv(v[0], v.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Seconds one fresh import takes; negative when it failed.
double importOnce(const std::filesystem::path& dir, bool ours) {
    std::filesystem::path db = dir / (ours ? "k.db" : "s.db");
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().rfind(db.filename().string(), 0) == 0)
            std::filesystem::remove(entry.path());
    std::string csv = (dir / "rows.csv").string();
    const char* create = "CREATE TABLE p (id INTEGER PRIMARY KEY, name VARCHAR(40), x DOUBLE)";
    std::vector<std::string> setup = {ours ? testpaths::sqlShellProgram : kSqlite, db.string(), create};
    std::vector<std::string> load =
        ours ? std::vector<std::string>{testpaths::sqlShellProgram, db.string(), ".import " + csv + " p"}
             : std::vector<std::string>{kSqlite, db.string(), ".import --csv " + csv + " p"};
    if (!runQuiet(setup))
        return -1;
    auto start = std::chrono::steady_clock::now();
    bool ok = runQuiet(load);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return ok ? seconds : -1;
}

void BM_ShellImport100kRows(benchmark::State& state) {
    if (access(kSqlite, X_OK) != 0) {
        state.SkipWithError("sqlite3 is not installed (scripts/setup.sh installs it)");
        return;
    }
    WorkFolder work;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        double k = importOnce(work.dir, true), s = importOnce(work.dir, false);
        if (k < 0 || s < 0) {
            state.SkipWithError("an import failed");
            return;
        }
        ours += k;
        theirs += s;
        state.SetIterationTime(k);
    }
    state.counters["kolvaet_s"] = ours / static_cast<double>(state.iterations());
    state.counters["sqlite3_s"] = theirs / static_cast<double>(state.iterations());
    state.counters["ratio"] = ours / theirs;
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ShellImport100kRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
