// What the benchmarks that run each side in a process of its own share: a side reports its cases as lines on
// a pipe ("R name seconds rows hash sums...", "E name error", "C name value"), the parent reads them back and
// prints per case both times, the ratio (SQLite's time over the engine's: above 1 the engine is faster) and
// whether both gave the same rows, then the geometric mean of the ratios and the counters of both sides.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "SqlSides.h"

namespace benchsql {

// What one side reports of a case.
struct Outcome {
    double seconds = 0;
    int64_t rows = -1;  // -1: failed
    RowChecksum checksum;
    std::string error;
};

inline double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The wall clock, or the CPU time of this side's process: on a machine that other work loads, a side that shares
// its core is not charged for the other's time (nor for waits on the disk).
inline double sideClock(bool cpuTime) {
    if (!cpuTime)
        return now();
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

inline double fastest(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

// Writes one case's outcome as its line.
inline void reportOutcome(FILE* out, const std::string& name, const Outcome& r) {
    if (r.rows < 0) {
        std::fprintf(out, "E %s %s\n", name.c_str(), r.error.c_str());
    } else {
        std::fprintf(out, "R %s %.9f %lld %llu", name.c_str(), r.seconds, static_cast<long long>(r.rows),
                     static_cast<unsigned long long>(r.checksum.hash()));
        for (const double v : r.checksum.sums()) {
            std::fprintf(out, " %.17g", v);
        }
        std::fprintf(out, "\n");
    }
    std::fflush(out);
}

// The side's peak resident memory, as the counter peak_rss_kib.
inline void reportPeakMemory(FILE* out) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(out, "C peak_rss_kib %ld\n", usage.ru_maxrss);
    std::fflush(out);
}

// What the process has written so far, as /proc/self/io counts it: write calls and bytes (zero where the
// file cannot be read).
struct ProcessWrites {
    double calls = 0;
    double bytes = 0;
};
inline ProcessWrites processWrites() {
    ProcessWrites w;
    if (FILE* f = std::fopen("/proc/self/io", "r")) {
        char name[32];
        unsigned long long value = 0;
        while (std::fscanf(f, "%31s %llu", name, &value) == 2) {
            if (std::strcmp(name, "syscw:") == 0) {
                w.calls = static_cast<double>(value);
            } else if (std::strcmp(name, "wchar:") == 0) {
                w.bytes = static_cast<double>(value);
            }
        }
        std::fclose(f);
    }
    return w;
}

struct SideResults {
    std::vector<std::string> order;
    std::map<std::string, Outcome> outcomes;
    std::map<std::string, double> counters;
    std::string failure;
};

// Runs one side in a child process and reads what it reports.
inline SideResults runChild(const std::function<int(FILE*)>& body) {
    SideResults results;
    int fds[2];
    if (pipe(fds) != 0) {
        results.failure = "pipe failed";
        return results;
    }
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) {
        results.failure = "fork failed";
        return results;
    }
    if (pid == 0) {
        close(fds[0]);
        FILE* out = fdopen(fds[1], "w");
        const int rc = out ? body(out) : 1;
        if (out) {
            std::fclose(out);
        }
        _exit(rc);
    }
    close(fds[1]);
    FILE* in = fdopen(fds[0], "r");
    char line[16384];
    while (in && std::fgets(line, sizeof line, in)) {
        line[std::strcspn(line, "\n")] = '\0';
        char name[256] = {};
        if (line[0] == 'R') {
            Outcome r;
            long long rows = 0;
            unsigned long long hash = 0;
            int used = 0;
            if (std::sscanf(line + 2, "%255s %lf %lld %llu%n", name, &r.seconds, &rows, &hash, &used) == 4) {
                std::vector<double> sums;
                char* at = line + 2 + used;
                for (char* end = at;; at = end) {
                    const double v = std::strtod(at, &end);
                    if (end == at) {
                        break;
                    }
                    sums.push_back(v);
                }
                r.rows = rows;
                r.checksum.Set(hash, std::move(sums));
                results.order.push_back(name);
                results.outcomes[name] = r;
            }
        } else if (line[0] == 'E') {
            Outcome r;
            int used = 0;
            if (std::sscanf(line + 2, "%255s %n", name, &used) >= 1) {
                r.error = line + 2 + used;
                results.order.push_back(name);
                results.outcomes[name] = r;
            }
        } else if (line[0] == 'C') {
            double value = 0;
            if (std::sscanf(line + 2, "%255s %lf", name, &value) == 2) {
                results.counters[name] = value;
            }
        }
    }
    if (in) {
        std::fclose(in);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        results.failure = "the side's process ended with status " + std::to_string(status);
    }
    return results;
}

// runChild for the engine's side: the engine set up around the side's body and shut down after it.
inline SideResults runEngineChild(const std::function<int(FILE*)>& body) {
    return runChild([&body](FILE* out) {
        if (CVDatabaseManager::Init() != 1) {
            std::fprintf(out, "E setup the engine could not be initialised\n");
            return 1;
        }
        const int rc = body(out);
        CVDatabaseManager::Fini();
        return rc;
    });
}

// Folds a later run of the same side into best: each case keeps its fastest time; a case that failed in
// either run, or whose rows differ between the runs, is reported as failed; the counters and the order stay
// the first run's. A run whose process failed makes the whole failed.
inline void keepFastest(SideResults* best, const SideResults& next) {
    if (best->order.empty() && best->failure.empty()) {
        *best = next;
        return;
    }
    if (!next.failure.empty() && best->failure.empty()) {
        best->failure = next.failure;
    }
    for (const auto& [name, r] : next.outcomes) {
        const auto found = best->outcomes.find(name);
        if (found == best->outcomes.end()) {
            continue;
        }
        Outcome& b = found->second;
        if (b.rows < 0) {
            continue;
        }
        if (r.rows < 0) {
            b = r;
        } else if (r.rows != b.rows || !r.checksum.Agrees(b.checksum)) {
            b.rows = -1;
            b.error = "the runs gave different rows";
        } else {
            b.seconds = std::min(b.seconds, r.seconds);
        }
    }
}

// Prints the comparison of both sides; true when every case gave the same rows on both. A case named in
// unratioed (a check of the rows left, no time of its own) prints only whether the rows agree.
inline bool printComparison(const SideResults& engine, const SideResults& sqlite,
                            const std::vector<std::string>& unratioed = {"final_rows"}) {
    std::printf("SQLite side: %s\n", peerName().c_str());
    std::printf("%-28s %12s %12s %8s %10s  %s\n", "case", "engine ms", "sqlite ms", "ratio", "rows", "check");
    double logSum = 0;
    int counted = 0;
    double worst = 0;
    std::string worstName;
    bool allAgree = true;
    for (const std::string& name : engine.order) {
        const Outcome& e = engine.outcomes.at(name);
        const auto found = sqlite.outcomes.find(name);
        if (found == sqlite.outcomes.end()) {
            std::printf("%-28s not run by SQLite\n", name.c_str());
            allAgree = false;
            continue;
        }
        const Outcome& q = found->second;
        if (e.rows < 0 || q.rows < 0) {
            std::printf("%-28s failed: %s\n", name.c_str(),
                        (e.rows < 0 ? "engine: " + e.error : "sqlite: " + q.error).c_str());
            allAgree = false;
            continue;
        }
        const bool same = e.rows == q.rows && e.checksum.Agrees(q.checksum);
        allAgree = allAgree && same;
        if (std::find(unratioed.begin(), unratioed.end(), name) != unratioed.end()) {
            std::printf("%-28s %12s %12s %8s %10s  %s\n", name.c_str(), "", "", "", "", same ? "same" : "MISMATCH");
            continue;
        }
        const double ratio = e.seconds > 0 ? q.seconds / e.seconds : 0;
        std::printf("%-28s %12.3f %12.3f %8.2f %10lld  %s\n", name.c_str(), e.seconds * 1e3, q.seconds * 1e3, ratio,
                    static_cast<long long>(e.rows), same ? "same" : "MISMATCH");
        if (same && ratio > 0) {
            logSum += std::log(ratio);
            ++counted;
            if (worstName.empty() || ratio < worst) {
                worst = ratio;
                worstName = name;
            }
        }
    }
    if (counted > 0) {
        std::printf("geometric mean of the ratios %.2f over %d cases; worst %.2f (%s)\n", std::exp(logSum / counted),
                    counted, worst, worstName.c_str());
    }
    for (const auto& [name, value] : engine.counters) {
        const auto other = sqlite.counters.find(name);
        const double theirs = other == sqlite.counters.end() ? 0 : other->second;
        std::printf("%-28s engine %.10g, sqlite %.10g (engine / sqlite %.2f)\n", name.c_str(), value, theirs,
                    theirs > 0 ? value / theirs : 0);
    }
    for (const SideResults* r : {&engine, &sqlite}) {
        if (!r->failure.empty()) {
            std::printf("%s: %s\n", r == &engine ? "engine" : "sqlite", r->failure.c_str());
            allAgree = false;
        }
    }
    return allAgree;
}

}  // namespace benchsql
