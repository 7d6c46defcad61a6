// A database file that counts the calls of the file layer and injects faults at one of them: a failed call
// (EIO or ENOSPC, once or from then on), a torn write, a crash (the process ends before the call), a
// power loss (every write since the last completed flush is undone, then the process ends), or a garbling
// power loss (each 512-byte sector written since the last completed flush keeps its new bytes, gets its old
// ones back or holds garbage, chosen from the plan's seed, then the process ends), or a mixed power loss (each
// write since the last completed flush, in order, arrives whole, is lost, arrives as its first 400 bytes only,
// or arrives with its last 512 bytes garbled: two bits of the seed per write, the newest write's lowest; writes
// older than the sixteenth newest arrive whole).
//
// Steps count the calls that change the file or make it durable: WriteHeader, WritePage, WritePages (one
// step for its run of pages: a torn one leaves the first half of the run's bytes), Extend, Flush, Truncate. A
// cut counts in truncations; a power loss after it leaves the file at its length as of the last completed
// flush, the cut-off part zeroed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/storage/CVDbFile.h"
#include "support/faultfile/ForkedChild.h"

// The failures fail with EIO, ENOSPC (no room) and EACCES (the system refuses the write).
enum class FaultKind {
    None,
    FailEio,
    FailEnospc,
    FailEacces,
    Tear,
    Crash,
    PowerLoss,
    PowerLossGarbled,
    PowerLossMixed
};

// The kind's name in a test name: "crash", "power_loss", "torn_write" and so on.
std::string faultKindName(FaultKind kind);

struct FaultPlan {
    FaultKind kind = FaultKind::None;
    uint64_t atStep = 0;  // 1-based
    bool sticky = false;  // failures: every step from atStep on fails
    int exitCode = 77;    // process exit of Tear, Crash and the power losses
    uint32_t seed = 1;    // PowerLossGarbled, PowerLossMixed: which sectors or writes keep, lose or garble their bytes
};

struct FaultCounters {
    uint64_t steps = 0;
    uint64_t headerWrites = 0;
    uint64_t pageWrites = 0;
    uint64_t pageRuns = 0;  // WritePages calls of more than one page
    uint64_t pageReads = 0;
    uint64_t extends = 0;
    uint64_t flushes = 0;
    uint64_t truncations = 0;
    std::vector<uint32_t> writtenPages;  // physical pages, in order
    std::vector<uint64_t> flushSteps;    // the step of each Flush, in order
    bool fired = false;
};

class FaultDbFile : public CVForwardingDbFile {
  public:
    FaultDbFile(std::unique_ptr<CVDbFile> inner, FaultPlan plan, std::shared_ptr<FaultCounters> counters);
    ~FaultDbFile() override;

    bool WriteHeader(int copy, const uint8_t* header, const uint8_t* proof = nullptr) override;
    bool ReadPage(uint32_t physical, uint8_t* buffer, bool fromMirror) override;
    bool WritePage(uint32_t physical, const uint8_t* buffer) override;
    bool WritePages(uint32_t first, const uint8_t* const* buffers, uint32_t count) override;
    bool Extend(uint32_t pages) override;
    bool Flush() override;
    bool Truncate(uint32_t pages) override;
    void Close(bool deleteFile) override;

    // Undoes every write since the last completed flush (what a power loss leaves on disk).
    void DropUnflushed();
    // Leaves each sector written since the last completed flush new, old or garbage (seeded).
    void GarbleUnflushed(uint32_t seed);
    // Leaves each write since the last completed flush whole, lost, cut or garbled at its end (seeded).
    void MixUnflushed(uint32_t seed);

  private:
    enum class Gate { Proceed, Fail, Tear };
    Gate Step();
    bool Failed(uint64_t offset, uint64_t length);
    void Remember(uint64_t offset, size_t length);
    bool TornWrite(const uint8_t* data, size_t length, uint64_t offset);
    int fd() const;

    FaultPlan plan_;
    std::shared_ptr<FaultCounters> counters_;
    struct Undo {
        uint64_t offset;
        std::vector<uint8_t> bytes;
    };
    std::vector<Undo> undo_;
    uint64_t flushedSize_ = 0;
};

// A wrapper for CVStoreParams::wrapFile that puts every file of a store behind a FaultDbFile.
CVDbFileWrapper faultWrapper(FaultPlan plan, std::shared_ptr<FaultCounters> counters);

// The steps of a child's whole script, counted in a forked child without a fault: work(ack, counters) runs the
// script with the counters its file layer fills. 0 when that child did not end with 0.
uint64_t countFaultSteps(const std::function<int(const AckFn&, const std::shared_ptr<FaultCounters>&)>& work);
// The distance between the steps a crash test injects its fault at: 1 (every step) with KOLVAET_CRASH_FULL set,
// otherwise about forty steps spread over them.
uint64_t faultStepStride(uint64_t steps);
