// Crash safety: a forked child runs a scripted sequence of commits and is stopped at every write and flush
// in turn (killed, killed in the middle of a write, or with its unflushed writes dropped or garbled sector by
// sector as by a power loss).
// The parent reopens the file and checks that every acknowledged commit is there and nothing else.
//
// The normal suite runs a short script; KOLVAET_CRASH_FULL=1 (the "long" CTest label) runs the full one.
#include <cstdlib>
#include <ostream>
#include <cstring>
#include <functional>
#include <map>

#include "engine/storage/PreviousReader.h"
#include "engine/storage/StorageFixture.h"
#include "support/faultfile/FaultDbFile.h"
#include "support/faultfile/ForkedChild.h"

namespace {

using Model = std::map<uint32_t, uint32_t>;  // key -> version

uint32_t lengthOf(uint32_t key) {
    return 16 + (key * 53) % 400;
}

uint8_t filler(uint32_t key, uint32_t version, uint32_t at) {
    return static_cast<uint8_t>(key * 31 + version * 7 + at);
}

void fill(uint8_t* data, uint32_t key, uint32_t version) {
    cvPut32(data, key);
    cvPut32(data + 4, version);
    for (uint32_t at = 8; at < lengthOf(key); ++at) {
        data[at] = filler(key, version, at);
    }
}

// What commit i does, applied to the model; the child does the same to the store.
void applyCommit(Model& model, uint32_t i) {
    model[2 * i] = i;
    model[2 * i + 1] = i;
    if (i >= 2) {
        model[2 * (i - 1)] = i;
    }
    if (i >= 3) {
        model.erase(2 * (i - 2) + 1);
    }
}

Model modelAfter(int commits) {
    Model model;
    for (int i = 1; i <= commits; ++i) {
        applyCommit(model, static_cast<uint32_t>(i));
    }
    return model;
}

class CrashTest : public StorageTest, public ::testing::WithParamInterface<StoreVariant> {
  protected:
    CVStoreParams storeParams(bool create) { return variantParams("crash.db", create, GetParam()); }

    // Creation, then commits 1..commits, each acknowledged once durable. Returns false when a step failed
    // (an injected failure); a crash fault ends the process inside the file layer instead.
    bool runScript(FaultPlan plan, int commits, const std::function<void(int32_t)>& ack) {
        auto counters = std::make_shared<FaultCounters>();
        CVStoreParams p = storeParams(true);
        p.wrapFile = faultWrapper(plan, counters);
        uint8_t state = 0;
        auto store = cvStoreOpen(p, &state);
        if (!store) {
            return false;
        }
        bool ok = cvStoreFinishCreation(store.get());
        if (ok) {
            ack(0);
        }
        std::map<uint32_t, uint32_t> ids;
        for (uint32_t i = 1; ok && i <= static_cast<uint32_t>(commits); ++i) {
            for (uint32_t key : {2 * i, 2 * i + 1}) {
                CVRecordHandle record;
                const uint32_t id = cvPageAllocate(store.get(), 0x10001, lengthOf(key), &record);
                if (id == 0) {
                    ok = false;
                    break;
                }
                fill(record.data, key, i);
                cvPageRelease(store.get(), &record);
                ids[key] = id;
            }
            if (ok && i >= 2) {
                CVRecordHandle record;
                ok = cvPagePinWrite(store.get(), ids[2 * (i - 1)], &record) != nullptr;
                if (ok) {
                    fill(record.data, 2 * (i - 1), i);
                    cvPageRelease(store.get(), &record);
                }
            }
            if (ok && i >= 3) {
                cvPageFree(store.get(), ids[2 * (i - 2) + 1]);
            }
            ok = ok && cvStoreCommit(store.get());
            if (ok) {
                ack(static_cast<int32_t>(i));
            }
        }
        // A store that failed is given up as a crashed process would leave it; a good one is closed.
        if (ok) {
            cvStoreClose(std::move(store), false);
        }
        steps_ = counters->steps;
        lastCounters_ = counters;
        return ok && !counters->fired;
    }

    // The records of every record page, checked for damage.
    Model scan(CVStore* store, std::string* problem) {
        Model found;
        CVPageMap* map = store->maps[kCVMainFile].get();
        for (uint32_t logical = cvPageMapNextInUse(map, 1, nullptr); logical != kCVNoPage;
             logical = cvPageMapNextInUse(map, logical + 1, nullptr)) {
            CVPageHandle handle;
            const uint8_t* page = cvPageGet(store, logical, &handle);
            if (!page) {
                *problem = "page unreadable: " + errorText();
                break;
            }
            if (cvRecordDirCheck(page, 1024) != 0) {
                *problem = "bad directory";
            }
            for (uint32_t slot = 0; problem->empty() && slot < cvRecordSlotCount(page); ++slot) {
                if (cvRecordSlotFreed(page, slot)) {
                    continue;
                }
                const CVRecordSpan span = cvRecordSlot(page, 1024, slot);
                const uint8_t* data = page + span.start;
                const uint32_t key = cvGet32(data);
                const uint32_t version = cvGet32(data + 4);
                bool intact = span.length == lengthOf(key);
                for (uint32_t at = 8; intact && at < span.length; ++at) {
                    intact = data[at] == filler(key, version, at);
                }
                if (!intact || found.count(key)) {
                    *problem = "damaged or duplicated record " + std::to_string(key);
                }
                found[key] = version;
            }
            cvPagePut(store, &handle);
        }
        if (problem->empty() && !cvStoreCheckPages(store)) {
            *problem = "page check: " + errorText();
        }
        return found;
    }

    // What the reopened file holds, or nullopt when it does not exist. The recovered database must then
    // take further commits and reopen with them.
    std::optional<Model> reopen(std::string* problem) {
        if (!std::filesystem::exists(path("crash.db"))) {
            return std::nullopt;
        }
        resetRequest();
        auto store = open(storeParams(false));
        if (!store) {
            *problem = "reopen failed: " + errorText();
            return Model{};
        }
        const Model found = scan(store.get(), problem);
        if (!problem->empty()) {
            return found;
        }
        const uint32_t key = 1000001;
        CVRecordHandle record;
        bool ok = cvStoreCommit(store.get()) && cvPageAllocate(store.get(), 0x10001, lengthOf(key), &record) != 0;
        if (ok) {
            fill(record.data, key, 1);
            cvPageRelease(store.get(), &record);
            ok = cvStoreCommit(store.get());
        }
        cvStoreClose(std::move(store), false);
        store = open(storeParams(false));
        if (!ok || !store) {
            *problem = "no commit after recovery: " + errorText();
            return found;
        }
        Model expected = found;
        expected[key] = 1;
        if (scan(store.get(), problem) != expected && problem->empty()) {
            *problem = "the commit after recovery did not survive";
        }
        cvStoreClose(std::move(store), false);
        return found;
    }

    bool runForked(FaultPlan plan, int commits, int32_t* acked) {
        const ChildEnd end =
            runForkedChild([&](const AckFn& ack) { return runScript(plan, commits, ack) ? 0 : 8; });
        *acked = end.lastAck;
        const int code = end.exited ? end.exitCode : -1;
        EXPECT_TRUE(code == 0 || code == plan.exitCode) << "child exit " << code << " at step " << plan.atStep;
        return code == plan.exitCode;
    }

    // Runs the script once with the plan; returns whether the fault fired.
    bool runOnce(FaultPlan plan, int commits) {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        int32_t acked = -1;
        bool fired = false;
        if (plan.kind == FaultKind::FailEio || plan.kind == FaultKind::FailEnospc) {
            // Failures do not end the process: run in it, then reopen as after a restart.
            fired = !runScript(plan, commits, [&](int32_t n) { acked = n; });
            resetRequest();
        } else {
            fired = runForked(plan, commits, &acked);
        }

        const std::string where = std::string(GetParam().name) + " fault " + std::to_string(int(plan.kind)) +
                                  " at step " + std::to_string(plan.atStep) + ", acknowledged " + std::to_string(acked);
        // As the crash left it, before this build's open repairs it: the previous release refuses it or reads it
        // as this build will.
        if (std::filesystem::exists(path("crash.db"))) {
            const std::string misread = previousReleaseMisreads(readFile(path("crash.db")));
            EXPECT_TRUE(misread.empty()) << where << ": " << misread;
        }
        std::string problem;
        const std::optional<Model> found = reopen(&problem);
        EXPECT_TRUE(problem.empty()) << where << ": " << problem;
        if (!found) {
            EXPECT_EQ(-1, acked) << where << ": the database vanished";
        } else {
            const bool asAcked = acked >= 0 && *found == modelAfter(acked);
            const bool inFlight = acked < commits && *found == modelAfter(acked + 1);
            EXPECT_TRUE(asAcked || inFlight) << where << ": holds " << found->size() << " records";
        }
        ++runs_;
        return fired;
    }

    uint64_t steps_ = 0;
    uint64_t runs_ = 0;
    std::shared_ptr<FaultCounters> lastCounters_;

    void runAll(int commits, bool full) {
        for (FaultKind kind : {FaultKind::Crash, FaultKind::PowerLoss, FaultKind::PowerLossGarbled, FaultKind::Tear,
                               FaultKind::FailEio, FaultKind::FailEnospc}) {
            if (kind == FaultKind::FailEnospc && !full) {
                continue;  // the same path as EIO; the full run covers it
            }
            for (uint64_t step = 1;; ++step) {
                FaultPlan plan;
                plan.kind = kind;
                plan.atStep = step;
                plan.seed = static_cast<uint32_t>(step);
                if (!runOnce(plan, commits) || HasFailure() || step > 5000) {
                    break;
                }
            }
        }
    }
};

TEST_P(CrashTest, EveryWriteAndFlush) {
    const char* full = std::getenv("KOLVAET_CRASH_FULL");
    const bool isFull = full && *full == '1';
    runAll(isFull ? 30 : 3, isFull);
    RecordProperty("runs", static_cast<int>(runs_));
}

// A commit that flushes once writes its pages, its map page and its header (into the copy the last commit left
// alone, with the proof of those pages) before that one flush. A power loss there may keep any mix of them: the
// header without a page of its run, a page without the header, the header with its proof cut short after its
// check word, the header copy or a page garbled at its end. Each such file reopens at the last acknowledged
// commit or the one in flight, every page intact. Every flush of the script, every mix of its last three writes
// before it (the header, the map page, a data page; the full run: of its last four).
TEST_P(CrashTest, AnyMixOfTheWritesBeforeAFlush) {
    const char* full = std::getenv("KOLVAET_CRASH_FULL");
    const uint32_t seeds = full && *full == '1' ? 256 : 64;
    ASSERT_TRUE(runScript(FaultPlan{}, 3, [](int32_t) {}));
    const std::vector<uint64_t> flushSteps = lastCounters_->flushSteps;
    ASSERT_GE(flushSteps.size(), 4u);
    for (const uint64_t step : flushSteps) {
        for (uint32_t seed = 0; seed < seeds && !HasFailure(); ++seed) {
            FaultPlan plan;
            plan.kind = FaultKind::PowerLossMixed;
            plan.atStep = step;
            plan.seed = seed;
            EXPECT_TRUE(runOnce(plan, 3)) << "step " << step;
        }
    }
    RecordProperty("runs", static_cast<int>(runs_));
}

INSTANTIATE_TEST_SUITE_P(Variants, CrashTest,
                         ::testing::Values(StoreVariant{"plain", nullptr, 0}, StoreVariant{"encrypted", "crash-key", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// How many flushes a commit costs, counted by the fault file with no fault planned.
class CommitFlushTest : public StorageTest {
  protected:
    std::unique_ptr<CVStore> openCounted(bool create) {
        CVStoreParams p = params("flush.db", create);
        p.pageSize = 1024;
        p.wrapFile = faultWrapper(FaultPlan{}, counters_);
        if (create) {
            return StorageTest::create(p);
        }
        return open(p);
    }

    // Adds records of `length` bytes (each key its own) and commits; the flushes the commit made.
    uint64_t commitRecords(CVStore* store, uint32_t firstKey, uint32_t count, uint32_t length) {
        for (uint32_t key = firstKey; key < firstKey + count; ++key) {
            CVRecordHandle record;
            EXPECT_NE(0u, cvPageAllocate(store, 0x10001, length, &record)) << errorText();
            std::memset(record.data, static_cast<int>(key), length);
            cvPut32(record.data, key);
            cvPageRelease(store, &record);
        }
        const uint64_t before = counters_->flushes;
        EXPECT_TRUE(cvStoreCommit(store)) << errorText();
        return counters_->flushes - before;
    }

    std::shared_ptr<FaultCounters> counters_ = std::make_shared<FaultCounters>();
};

TEST_F(CommitFlushTest, ASmallCommitFlushesOnceALargeOneTwice) {
    auto store = openCounted(true);
    ASSERT_TRUE(store);
    EXPECT_EQ(1u, commitRecords(store.get(), 1, 2, 40));
    EXPECT_EQ(1u, commitRecords(store.get(), 3, 20, 300));
    // A page each: more pages than a proof may name.
    EXPECT_EQ(2u, commitRecords(store.get(), 100, kCVProofMaxPages + 20, 900));
    EXPECT_EQ(1u, commitRecords(store.get(), 1000, 1, 40));
    const uint64_t checkpoints = cvStoreProperty(store.get(), CVStoreProperty::kCheckpoints);
    store.reset();  // given up as a crash leaves it: the last commit's header may be the one with a proof

    store = openCounted(false);
    ASSERT_TRUE(store) << errorText();
    EXPECT_EQ(checkpoints, cvStoreProperty(store.get(), CVStoreProperty::kCheckpoints));
    EXPECT_EQ(2u + 20 + kCVProofMaxPages + 20 + 1, cvStoreProperty(store.get(), CVStoreProperty::kRecordCount));
    EXPECT_TRUE(cvStoreCheckPages(store.get())) << errorText();
    EXPECT_EQ(1u, commitRecords(store.get(), 2000, 1, 40));
    cvStoreClose(std::move(store), false);
}

}  // namespace
