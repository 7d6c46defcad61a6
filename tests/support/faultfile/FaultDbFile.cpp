/*
 * Wraps a database file so that a planned fault strikes at a chosen operation. Header writes, page
 * writes, growth, flushes and cuts pass through Step(), which numbers them in shared counters and
 * decides whether to go on, fail, tear, or end the process. Before a write goes on, Remember()
 * keeps the bytes it will replace; a successful Flush() forgets them and records the file's size.
 * The power-loss kinds use that undo list to put the file in a state a disk could hold after
 * losing unflushed writes. The functions at the end name the kinds, build the wrapper and choose
 * which steps to test.
 */
#include "support/faultfile/FaultDbFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/core/storage/CVDbFormat.h"

namespace {

// The default serves FailEio: of the kinds for which Step() answers Gate::Fail, it is the one
// without a case of its own.
int failureErrno(FaultKind kind) {
    switch (kind) {
        case FaultKind::FailEnospc:
            return ENOSPC;
        case FaultKind::FailEacces:
            return EACCES;
        default:
            return EIO;
    }
}

}  // namespace

FaultDbFile::FaultDbFile(std::unique_ptr<CVDbFile> inner, FaultPlan plan, std::shared_ptr<FaultCounters> counters)
    : CVForwardingDbFile(std::move(inner)), plan_(plan), counters_(std::move(counters)) {
    // What the file holds when it is wrapped counts as flushed, so a power loss before the first
    // flush cuts it back to this size.
    flushedSize_ = Size();
}

FaultDbFile::~FaultDbFile() = default;

// The inner file must be a CVPosixDbFile, as the cast is not checked. The descriptor lets the undo
// and tear code read and write past the inner file's own methods.
int FaultDbFile::fd() const {
    return static_cast<CVPosixDbFile*>(inner())->fd();
}

// Called once per operation, before the inner file is touched, so an operation that meets its
// fault has not begun there. The kinds that end the process do not return from here.
FaultDbFile::Gate FaultDbFile::Step() {
    const uint64_t step = ++counters_->steps;
    // Steps count from 1. With atStep 5 the fault strikes at step 5 alone; with sticky also at 6,
    // 7 and so on, as on a disk that stays full.
    const bool due = plan_.kind != FaultKind::None && (step == plan_.atStep || (plan_.sticky && step > plan_.atStep));
    if (!due) {
        return Gate::Proceed;
    }
    counters_->fired = true;
    switch (plan_.kind) {
        case FaultKind::FailEio:
        case FaultKind::FailEnospc:
        case FaultKind::FailEacces:
            return Gate::Fail;
        case FaultKind::Tear:
            return Gate::Tear;
        case FaultKind::Crash:
            // _exit runs no destructors, so nothing gets closed or flushed on the way out. Writes
            // already handed to the system stay in the file, unlike with the power-loss kinds.
            _exit(plan_.exitCode);
        case FaultKind::PowerLoss:
            DropUnflushed();
            _exit(plan_.exitCode);
        case FaultKind::PowerLossGarbled:
            GarbleUnflushed(plan_.seed);
            _exit(plan_.exitCode);
        case FaultKind::PowerLossMixed:
            MixUnflushed(plan_.seed);
            _exit(plan_.exitCode);
        case FaultKind::None:
            break;
    }
    return Gate::Proceed;
}

// The false result lets a caller report the error and return in one statement.
bool FaultDbFile::Failed(uint64_t offset, uint64_t length) {
    cvReportFileError(20, failureErrno(plan_.kind), offset, length);
    return false;
}

// Must run before the write it covers, since it reads the present bytes from the file. These may
// come from an earlier unflushed write, which is why the list is undone from its end.
void FaultDbFile::Remember(uint64_t offset, size_t length) {
    Undo undo{offset, std::vector<uint8_t>(length, 0)};
    const uint64_t size = inner()->Size();
    if (offset < size) {
        // Only bytes inside the file have an old value. In a file of 10000 bytes, a 4096-byte
        // write at 8192 keeps 1808; one starting at or past the end keeps an empty entry.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(length, size - offset));
        if (pread(fd(), undo.bytes.data(), n, static_cast<off_t>(offset)) != static_cast<ssize_t>(n)) {
            undo.bytes.resize(0);
        }
        undo.bytes.resize(n);
    } else {
        undo.bytes.clear();
    }
    undo_.push_back(std::move(undo));
}

bool FaultDbFile::TornWrite(const uint8_t* data, size_t length, uint64_t offset) {
    // The first half reaches the disk, the rest never does; then the process is gone.
    Remember(offset, length);
    // Of a 4096-byte page the first 2048 bytes are written and the rest keeps its old content. An
    // exit code one higher tells the parent that even this half could not be written.
    if (pwrite(fd(), data, length / 2, static_cast<off_t>(offset)) < 0) {
        _exit(plan_.exitCode + 1);
    }
    fsync(fd());
    _exit(plan_.exitCode);
}

bool FaultDbFile::WriteHeader(int copy, const uint8_t* header, const uint8_t* proof) {
    ++counters_->headerWrites;
    const uint64_t offset = copy == 0 ? 0 : kCVHeaderCopyOffset;
    switch (Step()) {
        case Gate::Fail:
            return Failed(offset, kCVHeaderSectorSize);
        case Gate::Tear: {
            // The sector is built here because the tear goes past the inner file. A torn header
            // write leaves the proof's extension unwritten.
            uint8_t sector[kCVHeaderSectorSize];
            (void)cvHeaderSectorFill(sector, header, proof);
            return TornWrite(sector, sizeof sector, offset);
        }
        case Gate::Proceed:
            break;
    }
    // A proof's runs past the sector go to the copy's extension: a write of their own to undo.
    if (proof != nullptr && cvProofCoveredBytes(proof) > kCVHeaderProofSize) {
        Remember(cvProofExtensionOffset(copy, PageSize()), cvProofCoveredBytes(proof) - kCVHeaderProofSize);
    }
    Remember(offset, kCVHeaderSectorSize);
    return inner()->WriteHeader(copy, header, proof);
}

bool FaultDbFile::ReadPage(uint32_t physical, uint8_t* buffer, bool fromMirror) {
    // Reads are counted but are not steps, so a change in how often pages are read does not move
    // the step at which a fault strikes.
    ++counters_->pageReads;
    return inner()->ReadPage(physical, buffer, fromMirror);
}

bool FaultDbFile::WritePage(uint32_t physical, const uint8_t* buffer) {
    ++counters_->pageWrites;
    counters_->writtenPages.push_back(physical);
    const uint64_t offset = cvPhysicalOffset(physical, PageSize());
    switch (Step()) {
        case Gate::Fail:
            return Failed(offset, PageSize());
        case Gate::Tear:
            return TornWrite(buffer, PageSize(), offset);
        case Gate::Proceed:
            break;
    }
    Remember(offset, PageSize());
    return inner()->WritePage(physical, buffer);
}

bool FaultDbFile::WritePages(uint32_t first, const uint8_t* const* buffers, uint32_t count) {
    const uint32_t pageSize = PageSize();
    counters_->pageWrites += count;
    // Only runs of two or more pages count as runs. The whole run is one step, though each page is
    // counted and listed: first 7 with count 3 lists 7, 8 and 9.
    counters_->pageRuns += count > 1 ? 1 : 0;
    for (uint32_t i = 0; i < count; ++i) {
        counters_->writtenPages.push_back(first + i);
    }
    const uint64_t offset = cvPhysicalOffset(first, pageSize);
    const size_t length = static_cast<size_t>(count) * pageSize;
    switch (Step()) {
        case Gate::Fail:
            return Failed(offset, length);
        case Gate::Tear: {
            // The pages are joined so that the tear falls in the middle of the run, not of a page:
            // of three 4096-byte pages, 6144 bytes arrive, the first page and half of the second.
            std::vector<uint8_t> run(length);
            for (uint32_t i = 0; i < count; ++i) {
                std::memcpy(run.data() + static_cast<size_t>(i) * pageSize, buffers[i], pageSize);
            }
            return TornWrite(run.data(), length, offset);
        }
        case Gate::Proceed:
            break;
    }
    // One undo entry covers the run, so MixUnflushed gives all its pages the same fate.
    Remember(offset, length);
    return inner()->WritePages(first, buffers, count);
}

bool FaultDbFile::Extend(uint32_t pages) {
    if (static_cast<uint64_t>(pages) * PageSize() <= inner()->Size()) {
        return true;  // nothing to do: not a step
    }
    ++counters_->extends;
    switch (Step()) {
        case Gate::Fail:
            cvReportFileError(22, failureErrno(plan_.kind), Size(), 1);
            return false;
        case Gate::Tear:  // a one-byte write cannot tear: it is lost instead
            _exit(plan_.exitCode);
        case Gate::Proceed:
            break;
    }
    // Growth needs no undo entry: a power loss cuts the file back to flushedSize_.
    return inner()->Extend(pages);
}

bool FaultDbFile::Flush() {
    ++counters_->flushes;
    // Step() has not counted this flush yet, hence the + 1: the list holds the step number the
    // flush is about to get, which a plan can use as atStep.
    counters_->flushSteps.push_back(counters_->steps + 1);
    switch (Step()) {
        case Gate::Fail:
            cvReportFileError(21, failureErrno(plan_.kind), 0, 0);
            return false;
        case Gate::Tear:
            // A torn flush makes nothing durable: the writes since the last successful one are
            // lost.
            DropUnflushed();
            _exit(plan_.exitCode);
        case Gate::Proceed:
            break;
    }
    if (!inner()->Flush()) {
        return false;
    }
    // Only after the inner flush succeeded. Had it failed, the writes would still be open to loss,
    // so their undo entries and the old size must stay.
    undo_.clear();
    flushedSize_ = inner()->Size();
    return true;
}

bool FaultDbFile::Truncate(uint32_t pages) {
    if (static_cast<uint64_t>(pages) * PageSize() >= inner()->Size()) {
        return false;  // nothing to do: not a step
    }
    ++counters_->truncations;
    switch (Step()) {
        case Gate::Fail:
            return false;
        case Gate::Tear:  // a cut cannot tear: it is lost instead
            _exit(plan_.exitCode);
        case Gate::Proceed:
            break;
    }
    return inner()->Truncate(pages);
}

void FaultDbFile::DropUnflushed() {
    // Newest first: if a page went from A to B to C since the flush, the entries hold A and B, and
    // writing B and then A ends with A. The other order would leave B.
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
        if (!it->bytes.empty()) {
            (void)!pwrite(fd(), it->bytes.data(), it->bytes.size(), static_cast<off_t>(it->offset));
        }
    }
    undo_.clear();
    (void)!ftruncate(fd(), static_cast<off_t>(flushedSize_));
    fsync(fd());
}

void FaultDbFile::GarbleUnflushed(uint32_t seed) {
    constexpr size_t kSector = 512;
    // The generator below is a xorshift, which never leaves a state of zero; the + 1 gives seed 0
    // a usable start. The same seed and writes give the same damage, so a failing case can be
    // repeated.
    uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    // Newest write first, so an older sector restored later wins, as on a disk that never saw the newer one.
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
        const size_t length = it->bytes.size();
        for (size_t at = 0; at < length; at += kSector) {
            const size_t n = std::min(kSector, length - at);
            const off_t offset = static_cast<off_t>(it->offset + at);
            // The fate is drawn per 512-byte piece, so one page can end up with new, old and
            // garbage pieces side by side.
            switch (next() % 3) {
                case 0:  // the new bytes reached the disk
                    break;
                case 1:
                    (void)!pwrite(fd(), it->bytes.data() + at, n, offset);
                    break;
                default: {
                    uint8_t garbage[kSector];
                    for (size_t i = 0; i < n; ++i) {
                        garbage[i] = static_cast<uint8_t>(next());
                    }
                    (void)!pwrite(fd(), garbage, n, offset);
                    break;
                }
            }
        }
    }
    undo_.clear();
    (void)!ftruncate(fd(), static_cast<off_t>(flushedSize_));
    fsync(fd());
}

// Unlike GarbleUnflushed, the seed spells out the fate of each recent write, so a test can choose
// an exact combination.
void FaultDbFile::MixUnflushed(uint32_t seed) {
    constexpr size_t kCut = 400;
    constexpr size_t kSector = 512;
    // Newest write first, so that the old bytes an older write gets back win, as in GarbleUnflushed.
    for (size_t i = undo_.size(); i-- > 0;) {
        const Undo& undo = undo_[i];
        const size_t age = undo_.size() - 1 - i;  // 0: the newest
        // Two bits per write, the lowest for the newest. Seed 9 (binary 1001) loses the newest,
        // cuts the one before it short and lets older ones arrive whole. Past 16 writes the 32
        // bits are used up, and a shift that wide would be undefined.
        const uint32_t fate = age < 16 ? (seed >> (2 * age)) & 3 : 0;
        const size_t length = undo.bytes.size();
        switch (fate) {
            case 0:  // arrived whole
                break;
            case 1:  // lost
                if (length > 0) {
                    (void)!pwrite(fd(), undo.bytes.data(), length, static_cast<off_t>(undo.offset));
                }
                break;
            case 2:  // only its first bytes arrived
                if (length > kCut) {
                    (void)!pwrite(fd(), undo.bytes.data() + kCut, length - kCut, static_cast<off_t>(undo.offset + kCut));
                }
                break;
            default: {  // its last sector garbled
                // For 4096 remembered bytes this is 3584 to 4095. An empty entry gives n = 0 and
                // writes nothing.
                const size_t n = std::min(kSector, length);
                std::vector<uint8_t> garbage(n);
                for (size_t k = 0; k < n; ++k) {
                    garbage[k] = static_cast<uint8_t>(seed * 131 + i * 31 + k * 7 + 0x5A);
                }
                (void)!pwrite(fd(), garbage.data(), n, static_cast<off_t>(undo.offset + length - n));
                break;
            }
        }
    }
    undo_.clear();
    (void)!ftruncate(fd(), static_cast<off_t>(flushedSize_));
    fsync(fd());
}

void FaultDbFile::Close(bool deleteFile) {
    inner()->Close(deleteFile);
}

std::string faultKindName(FaultKind kind) {
    switch (kind) {
        case FaultKind::None:
            return "none";
        case FaultKind::FailEio:
            return "eio";
        case FaultKind::FailEnospc:
            return "enospc";
        case FaultKind::FailEacces:
            return "eacces";
        case FaultKind::Tear:
            return "torn_write";
        case FaultKind::Crash:
            return "crash";
        case FaultKind::PowerLoss:
            return "power_loss";
        case FaultKind::PowerLossGarbled:
            return "power_loss_garbled";
        case FaultKind::PowerLossMixed:
            return "power_loss_mixed";
    }
    return "unknown";
}

// Each wrapped file gets its own copy of the plan but shares the counters, so files opened one
// after another through one wrapper continue a single step count.
CVDbFileWrapper faultWrapper(FaultPlan plan, std::shared_ptr<FaultCounters> counters) {
    return [plan, counters](std::unique_ptr<CVDbFile> file) -> std::unique_ptr<CVDbFile> {
        return std::make_unique<FaultDbFile>(std::move(file), plan, counters);
    };
}

// The work runs in a child whose counters the parent cannot see, so the total comes back as the
// last ack, after those the work sends itself. A child that fails, or that took no step, gives 0.
uint64_t countFaultSteps(const std::function<int(const AckFn&, const std::shared_ptr<FaultCounters>&)>& work) {
    const ChildEnd end = runForkedChild([&](const AckFn& ack) {
        auto counters = std::make_shared<FaultCounters>();
        const int code = work(ack, counters);
        ack(static_cast<int32_t>(counters->steps));
        return code;
    });
    return end.exited && end.exitCode == 0 && end.lastAck > 0 ? static_cast<uint64_t>(end.lastAck) : 0;
}

uint64_t faultStepStride(uint64_t steps) {
    // Tests about 40 points over the range: 400 steps give a stride of 10, while 30 steps divide
    // to 0 and are raised to 1. Setting the variable, even to nothing, visits each step.
    return std::getenv("KOLVAET_CRASH_FULL") != nullptr ? 1 : std::max<uint64_t>(1, steps / 40);
}
