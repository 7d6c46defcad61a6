// --check for the Google Benchmark programs that compare the engine's answers with SQLite's: the test command runs
// each so, at its smallest size, every case once (no timing to speak of: one iteration, whatever the time), and the
// program ends 1 when a case stopped with an error, which is how a case reports rows that differ between the sides
// (or a side that failed). Without --check a program runs as before and ends 0.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace benchsql {

// Takes --check out of the arguments; true when it was there. Google Benchmark's own flags are left as they are.
inline bool takeCheckFlag(int* argc, char** argv) {
    bool found = false;
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        if (std::strcmp(argv[i], "--check") == 0) {
            found = true;
        } else {
            argv[kept++] = argv[i];
        }
    }
    *argc = kept;
    return found;
}

// Prints as the console does and counts the runs that ended in an error.
class ErrorCountingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) {
                ++errors_;
                failed_.push_back(r.benchmark_name() + ": " + r.error_message);
            }
        }
        benchmark::ConsoleReporter::ReportRuns(runs);
    }
    int errors() const { return errors_; }
    const std::vector<std::string>& failed() const { return failed_; }

  private:
    int errors_ = 0;
    std::vector<std::string> failed_;
};

// Initialises Google Benchmark from the arguments (with --check: one iteration a case) and runs the registered
// cases; the program's status: 1 for arguments it does not know, or in check mode for a case that ended in an
// error; otherwise 0.
inline int runRegistered(int argc, char** argv, bool check) {
    std::vector<char*> args(argv, argv + argc);
    static char oneIteration[] = "--benchmark_min_time=0";
    if (check) {
        args.push_back(oneIteration);
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 1;
    }
    ErrorCountingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (!check) {
        return 0;
    }
    for (const std::string& f : reporter.failed()) {
        std::fprintf(stderr, "MISMATCH or failure: %s\n", f.c_str());
    }
    return reporter.errors() == 0 ? 0 : 1;
}

}  // namespace benchsql
