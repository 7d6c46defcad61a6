// The two header copies as other builds of the format meet them: a closed file holds the same header in both,
// unmarked and without a proof; a file left open (a crash) is marked so that the previous release refuses it
// rather than read an older checkpoint; a first copy cut and zeroed is judged damaged, not taken unchecked; and
// a write that fails for want of room is the no-room error, after which the store goes on.
#include <algorithm>
#include <cstring>
#include <map>

#include "engine/storage/PreviousReader.h"
#include "engine/storage/StorageFixture.h"
#include "support/faultfile/FaultDbFile.h"
#include "support/faultfile/ForkedChild.h"

namespace {

class HeaderCopiesTest : public StorageTest, public ::testing::WithParamInterface<StoreVariant> {
  protected:
    CVStoreParams storeParams(bool create) {
        CVStoreParams p = variantParams("copies.db", create, GetParam());
        p.wrapFile = faultWrapper(plan_, counters_);
        return p;
    }

    // Adds count records of length bytes, keys from firstKey, and commits; false when a record could not be made
    // or the commit failed.
    bool commitRecords(CVStore* store, uint32_t firstKey, uint32_t count, uint32_t length) {
        for (uint32_t key = firstKey; key < firstKey + count; ++key) {
            CVRecordHandle record;
            const uint32_t id = cvPageAllocate(store, 0x10001, length, &record);
            if (id == 0) {
                return false;
            }
            std::memset(record.data, static_cast<int>(key), length);
            cvPut32(record.data, key);
            cvPageRelease(store, &record);
            records_[key] = {id, length};
        }
        return cvStoreCommit(store);
    }

    // Whether the store holds every record of `keys` as written.
    bool holds(CVStore* store, uint32_t firstKey, uint32_t count) {
        for (uint32_t key = firstKey; key < firstKey + count; ++key) {
            const auto [id, length] = records_.at(key);
            CVRecordHandle record;
            if (!cvPagePinRead(store, id, &record)) {
                ADD_FAILURE() << "record " << key << ": " << errorText();
                return false;
            }
            bool same = record.length == length && cvGet32(record.data) == key;
            for (uint32_t at = 4; same && at < length; ++at) {
                same = record.data[at] == static_cast<uint8_t>(key);
            }
            cvPageRelease(store, &record);
            if (!same) {
                ADD_FAILURE() << "record " << key << " changed";
                return false;
            }
        }
        return true;
    }

    // A request that starts clean but keeps the database's failure state (resetRequest clears it).
    void nextRequest() {
        cvEngineLeave();
        cvEngineEnter(&ctx_);
        useDatabase(&db_);
    }

    std::vector<uint8_t> bytes() const { return readFile(path("copies.db")); }

    FaultPlan plan_;
    std::shared_ptr<FaultCounters> counters_ = std::make_shared<FaultCounters>();
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> records_;  // key -> (record id, length)
};

// Both 512-byte copies the same: minor version 0, the plain check word, no proof.
void expectClosedCopies(const std::vector<uint8_t>& file, const std::string& where) {
    ASSERT_GE(file.size(), 2 * kCVHeaderSectorSize) << where;
    EXPECT_EQ(0, std::memcmp(file.data(), file.data() + kCVHeaderCopyOffset, kCVHeaderSectorSize)) << where;
    EXPECT_EQ(0, cvGet16(file.data() + kCVHdrMinor)) << where;
    EXPECT_EQ(cvHeaderCopyCheck(file.data()), cvGet32(file.data() + kCVHeaderCheckOffset)) << where;
    EXPECT_TRUE(std::all_of(file.begin() + kCVHeaderProofOffset, file.begin() + kCVHeaderSectorSize,
                            [](uint8_t b) { return b == 0; }))
        << where;
    const HeaderReading before = previousReleaseReads(file);
    EXPECT_EQ(0, before.code) << where;
    EXPECT_EQ(cvGet32(file.data() + kCVHdrCheckpoints), before.checkpoints) << where;
}

// The clean close of a session of 1 to 8 small commits (each flushed once, its header with a proof, the copies
// taken in turn), after the creation and after a reopen.
TEST_P(HeaderCopiesTest, ACleanCloseLeavesBothCopiesUnmarkedWithoutAProof) {
    for (uint32_t commits = 1; commits <= 8; ++commits) {
        for (const bool created : {true, false}) {
            const std::string where = std::to_string(commits) + (created ? " commits after the creation" : " after a reopen");
            auto store = created ? create(storeParams(true)) : open(storeParams(false));
            ASSERT_TRUE(store) << where << ": " << errorText();
            const uint64_t flushes = counters_->flushes;
            for (uint32_t i = 0; i < commits; ++i) {
                ASSERT_TRUE(commitRecords(store.get(), 100 * commits + 10 * created + i, 1, 40)) << errorText();
            }
            // Every commit but a reopen's first (which marks the other copy first) flushes once.
            EXPECT_EQ(commits + (created ? 0 : 1), counters_->flushes - flushes) << where;
            cvStoreClose(std::move(store), false);
            expectClosedCopies(bytes(), where);
        }
        std::filesystem::remove(path("copies.db"));
    }
}

// Each state a crash may leave, as the store is given up: the previous release refuses the file as a newer
// format (it would take an older checkpoint, or call a copy with a proof damaged); this build opens it with every
// commit; its clean close leaves the copies closed again.
TEST_P(HeaderCopiesTest, EveryStateACrashLeavesIsRefusedByThePreviousRelease) {
    const uint32_t large = kCVProofMaxPages + 20;  // a page each: flushed before its header
    struct Step {
        bool reopen;  // a clean close and an open before the commits
        std::vector<uint32_t> commits;  // records of a page each per commit
    };
    const std::pair<const char*, Step> cases[] = {
        {"a small commit after the creation", {false, {1}}},
        {"two small commits after the creation", {false, {1, 1}}},
        {"a small commit after a reopen", {true, {1}}},
        {"a large commit, then a small one", {true, {large, 1}}},
        {"a small commit, then a large one", {true, {1, large}}},
        {"only the reopen of a crashed file", {false, {}}},
    };
    for (const auto& [name, step] : cases) {
        SCOPED_TRACE(name);
        std::filesystem::remove(path("copies.db"));
        records_.clear();
        auto store = create(storeParams(true));
        ASSERT_TRUE(store);
        ASSERT_TRUE(commitRecords(store.get(), 1, 2, 40));
        uint32_t key = 10;
        if (step.reopen) {
            cvStoreClose(std::move(store), false);
            store = open(storeParams(false));
            ASSERT_TRUE(store) << errorText();
        } else if (step.commits.empty()) {
            store.reset();  // a crash: the reopen below repairs the copies, and the crash that follows leaves them so
            store = open(storeParams(false));
            ASSERT_TRUE(store) << errorText();
        }
        for (const uint32_t pages : step.commits) {
            ASSERT_TRUE(commitRecords(store.get(), key, pages, 900)) << errorText();
            key += pages;
        }
        const uint64_t checkpoints = cvStoreProperty(store.get(), CVStoreProperty::kCheckpoints);
        store.reset();

        const std::vector<uint8_t> crashed = bytes();
        EXPECT_EQ(kCVFormatMinorInUse, cvGet16(crashed.data() + kCVHdrMinor));
        EXPECT_EQ(kCVFormatMinorInUse, cvGet16(crashed.data() + kCVHeaderCopyOffset + kCVHdrMinor));
        EXPECT_EQ(kCVErrNewerFormat, previousReleaseReads(crashed).code);
        EXPECT_EQ(checkpoints, thisBuildReads(crashed).checkpoints);

        resetRequest();
        store = open(storeParams(false));
        ASSERT_TRUE(store) << errorText();
        EXPECT_EQ(checkpoints, cvStoreProperty(store.get(), CVStoreProperty::kCheckpoints));
        EXPECT_TRUE(holds(store.get(), 1, 2));
        EXPECT_TRUE(holds(store.get(), 10, key - 10));
        EXPECT_TRUE(cvStoreCheckPages(store.get())) << errorText();
        cvStoreClose(std::move(store), false);
        expectClosedCopies(bytes(), name);
    }
}

// One copy of a closed file, and of a file a crash left open, damaged in the ways a torn or garbled write leaves
// it, read as the previous release itself read these files (its shell and check were run on each): a closed
// file's checkpoint is taken from whichever copy is sound, and refused as damaged only when neither is; a crashed
// file is refused as a newer format whatever its copies hold, and this build opens it from a sound copy, the last
// checkpoint's or the one before (a proof is seen by the check word of a copy that carries one, so both garbled
// leave a crashed file without a sound copy).
TEST_P(HeaderCopiesTest, ADamagedCopyIsReadAsThePreviousReleaseReadItAndNeverWrongly) {
    struct Damage {
        const char* name;
        std::vector<std::pair<size_t, size_t>> ranges;  // [from, to) set to `value`
        uint8_t value;
        bool noCopyClosed = false;   // no sound copy is left in a closed file
        bool noCopyCrashed = false;  // nor in a crashed one
    };
    constexpr size_t second = kCVHeaderCopyOffset;
    const Damage damages[] = {
        {"none", {}, 0},
        {"first copy zeroed from byte 200", {{200, second}}, 0},
        {"second copy zeroed from byte 200", {{second + 200, 2 * second}}, 0},
        {"second copy zeroed whole", {{second, 2 * second}}, 0},
        {"first check word 0", {{kCVHeaderCheckOffset, kCVHeaderSlotSize}}, 0},
        {"second check word 0", {{second + kCVHeaderCheckOffset, second + kCVHeaderSlotSize}}, 0},
        {"first copy garbled", {{40, 44}}, 0x5a},
        {"second copy garbled", {{second + 40, second + 44}}, 0x5a},
        {"both copies garbled", {{40, 44}, {second + 40, second + 44}}, 0x5a, true, true},
        {"both proofs garbled",
         {{kCVHeaderProofOffset + 10, kCVHeaderProofOffset + 14},
          {second + kCVHeaderProofOffset + 10, second + kCVHeaderProofOffset + 14}},
         0x77,
         false,
         true},
    };
    for (const bool crashed : {false, true}) {
        std::filesystem::remove(path("copies.db"));
        auto store = create(storeParams(true));
        ASSERT_TRUE(store);
        ASSERT_TRUE(commitRecords(store.get(), 1, 2, 40)) << errorText();
        ASSERT_TRUE(commitRecords(store.get(), 3, 1, 40)) << errorText();
        if (crashed) {
            store.reset();
        } else {
            cvStoreClose(std::move(store), false);
        }
        const std::vector<uint8_t> file = bytes();
        const uint32_t checkpoints = thisBuildReads(file).checkpoints;
        for (const Damage& d : damages) {
            SCOPED_TRACE(std::string(crashed ? "crashed, " : "closed, ") + d.name);
            std::vector<uint8_t> damaged = file;
            for (const auto& [from, to] : d.ranges) {
                std::fill(damaged.begin() + static_cast<std::ptrdiff_t>(from),
                          damaged.begin() + static_cast<std::ptrdiff_t>(to), d.value);
            }
            const HeaderReading before = previousReleaseReads(damaged);
            const HeaderReading now = thisBuildReads(damaged);
            if (crashed) {
                EXPECT_EQ(kCVErrNewerFormat, before.code);
            } else {
                EXPECT_EQ(d.noCopyClosed ? kCVErrHeaderDamaged : 0, before.code);
                EXPECT_EQ(d.noCopyClosed ? 0u : checkpoints, before.checkpoints);
            }
            const bool noCopy = crashed ? d.noCopyCrashed : d.noCopyClosed;
            EXPECT_EQ(noCopy ? kCVErrHeaderDamaged : 0, now.code);
            if (!noCopy && crashed) {
                // The copy of the last checkpoint damaged, the one before it is taken.
                EXPECT_TRUE(now.checkpoints == checkpoints || now.checkpoints + 1 == checkpoints) << now.checkpoints;
            } else {
                EXPECT_EQ(noCopy ? 0u : checkpoints, now.checkpoints);
            }
            EXPECT_EQ("", previousReleaseMisreads(damaged));
        }
    }
}

// The first copy cut at byte 200 and filled with zeros (check word and proof 0) as the commit in flight wrote it,
// while the second holds the commit before: the file opens from the second copy, as that commit, its pages sound.
TEST_P(HeaderCopiesTest, AFirstCopyZeroedFromByte200OpensFromTheSecond) {
    auto store = create(storeParams(true));
    ASSERT_TRUE(store);
    ASSERT_TRUE(commitRecords(store.get(), 1, 3, 300));
    ASSERT_TRUE(commitRecords(store.get(), 4, 3, 300));
    const uint64_t checkpoints = cvStoreProperty(store.get(), CVStoreProperty::kCheckpoints);
    ASSERT_TRUE(commitRecords(store.get(), 7, 3, 300));  // its header goes to copy 0
    store.reset();
    std::vector<uint8_t> file = bytes();
    ASSERT_EQ(checkpoints + 1, cvGet32(file.data() + kCVHdrCheckpoints));
    ASSERT_EQ(checkpoints, cvGet32(file.data() + kCVHeaderCopyOffset + kCVHdrCheckpoints));
    std::fill(file.begin() + 200, file.begin() + kCVHeaderSectorSize, 0);
    writeFile(path("copies.db"), file);

    store = open(storeParams(false));
    ASSERT_TRUE(store) << errorText();
    const uint8_t* header = cvStoreHeader(store.get());
    EXPECT_EQ(checkpoints, cvStoreProperty(store.get(), CVStoreProperty::kCheckpoints));
    EXPECT_EQ(0, std::memcmp(header + kCVHdrUuid, file.data() + kCVHeaderCopyOffset + kCVHdrUuid, 16));
    EXPECT_EQ(cvGet32(file.data() + kCVHeaderCopyOffset + kCVHdrOpens) + 1, cvGet32(header + kCVHdrOpens));
    EXPECT_TRUE(holds(store.get(), 1, 6));
    EXPECT_TRUE(cvStoreCheckPages(store.get())) << errorText();
    cvStoreClose(std::move(store), false);
}

// A header copy torn while a checkpoint overwrote it: its first bytes from the new header, the rest (check word
// and proof among them) from the checkpoint it held. With the other copy gone too, the open must refuse the file
// rather than take the torn copy, whatever the copy held (a proof, or none: a large commit's header) and wherever
// the write stopped.
TEST_P(HeaderCopiesTest, AHeaderTornOverAnotherNeverPassesForAGoodOne) {
    const uint32_t large = kCVProofMaxPages + 20;
    for (const uint32_t olderPages : {1u, large}) {
        std::filesystem::remove(path("copies.db"));
        resetRequest();
        auto store = create(storeParams(true));
        ASSERT_TRUE(store);
        ASSERT_TRUE(commitRecords(store.get(), 1, olderPages, 900));
        ASSERT_TRUE(commitRecords(store.get(), 5000, 1, 40));
        const uint32_t newer = cvGet32(cvStoreHeader(store.get()) + kCVHdrCheckpoints) % 2;
        store.reset();
        const std::vector<uint8_t> crashed = bytes();
        const size_t newAt = newer * kCVHeaderCopyOffset, oldAt = (1 - newer) * kCVHeaderCopyOffset;
        for (const size_t cut : {size_t{64}, size_t{128}, size_t{200}, size_t{256}, kCVHeaderSize}) {
            const std::string where = "older commit of " + std::to_string(olderPages) + " pages, cut at " + std::to_string(cut);
            std::vector<uint8_t> file = crashed;
            std::copy(crashed.begin() + newAt, crashed.begin() + newAt + cut, file.begin() + oldAt);
            std::fill(file.begin() + newAt, file.begin() + newAt + kCVHeaderSectorSize, 0);
            EXPECT_NE(0, thisBuildReads(file).code) << where << describeCopies(file);
            // The older copy as it was, beside the other gone, still opens: only the tear is refused.
            std::copy(crashed.begin() + oldAt, crashed.begin() + oldAt + kCVHeaderSectorSize, file.begin() + oldAt);
            EXPECT_EQ(0, thisBuildReads(file).code) << where;
        }
    }
}

// A write, extension or flush of a transaction (its records' pages, its commit) that fails for want of room:
// -604 with the system's text, the database not marked damaged; the same work done again once there is room
// commits, and so does the next; every record survives a reopen. Each step of the transaction in turn.
TEST_P(HeaderCopiesTest, ANoRoomFailureIsTheNoRoomErrorAndTheStoreGoesOn) {
    // The steps of the commit under test, from a run without a fault.
    uint64_t from = 0, to = 0;
    {
        auto store = create(storeParams(true));
        ASSERT_TRUE(store);
        ASSERT_TRUE(commitRecords(store.get(), 1, 3, 300));
        from = counters_->steps;
        ASSERT_TRUE(commitRecords(store.get(), 10, 12, 900));  // grows the file
        to = counters_->steps;
        cvStoreClose(std::move(store), false);
    }
    ASSERT_GT(counters_->extends, 0u);
    for (uint64_t step = from + 1; step <= to; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        std::filesystem::remove(path("copies.db"));
        resetRequest();
        records_.clear();
        counters_ = std::make_shared<FaultCounters>();
        plan_ = FaultPlan{FaultKind::FailEnospc, step, false};
        auto store = create(storeParams(true));
        ASSERT_TRUE(store);
        ASSERT_TRUE(commitRecords(store.get(), 1, 3, 300));
        EXPECT_FALSE(commitRecords(store.get(), 10, 12, 900));
        ASSERT_TRUE(counters_->fired);
        EXPECT_EQ(kCVErrDatabaseFull, sqlcode());
        EXPECT_NE(std::string::npos, errorText().find("No space left on device")) << errorText();
        EXPECT_FALSE(db_.damaged);
        EXPECT_FALSE(cvStoreFailed(store.get()));

        // The same work again (a record made before the failure stays, unnamed).
        nextRequest();
        EXPECT_TRUE(commitRecords(store.get(), 10, 12, 900)) << errorText();
        EXPECT_TRUE(commitRecords(store.get(), 30, 2, 40)) << errorText();
        cvStoreClose(std::move(store), false);
        plan_ = FaultPlan{};
        store = open(storeParams(false));
        ASSERT_TRUE(store) << errorText();
        EXPECT_TRUE(holds(store.get(), 1, 3));
        EXPECT_TRUE(holds(store.get(), 10, 12));
        EXPECT_TRUE(holds(store.get(), 30, 2));
        EXPECT_TRUE(cvStoreCheckPages(store.get())) << errorText();
        cvStoreClose(std::move(store), false);
    }
}

// A commit of 300 pages, each moved into a place of its own (every other page of the file, as the commit before
// left them free): more runs than a proof's sector holds. With pages of 4 KiB the proof goes on in the copy's
// extension and the commit flushes once. Made on pages of 4 KiB: 600 records of a page each, committed; the odd
// keys rewritten (byte 0xA1), committed; the even keys rewritten (0xB2), committed. Returns the checkpoints
// before the last commit.
class ScatteredCommitTest : public HeaderCopiesTest {
  protected:
    CVStoreParams params4k(bool create) {
        CVStoreParams p = storeParams(create);
        p.pageSize = 4096;
        return p;
    }

    uint64_t makeScatteredCommits(std::unique_ptr<CVStore>* store, const AckFn& ack) {
        *store = create(params4k(true));
        if (!*store || !commitRecords(store->get(), 1, 600, 3000)) {
            return 0;
        }
        const auto rewrite = [&](uint32_t parity, uint8_t fill) {
            for (uint32_t key = 1 + parity; key <= 600; key += 2) {
                CVRecordHandle record;
                if (!cvPagePinWrite(store->get(), records_.at(key).first, &record)) {
                    return false;
                }
                std::memset(record.data + 4, fill, 3000 - 4);
                cvPageRelease(store->get(), &record);
            }
            return cvStoreCommit(store->get());
        };
        if (!rewrite(0, 0xA1)) {
            return 0;
        }
        const uint64_t before = cvStoreProperty(store->get(), CVStoreProperty::kCheckpoints);
        ack(1);
        if (!rewrite(1, 0xB2)) {
            return 0;
        }
        ack(2);
        return before;
    }

    // Byte 2999 of a record: 0xA1 or 0xB2 as rewritten, else its key's low byte.
    uint8_t contents(CVStore* store, uint32_t key) {
        CVRecordHandle record;
        EXPECT_NE(nullptr, cvPagePinRead(store, records_.at(key).first, &record)) << errorText();
        const uint8_t byte = record.data ? record.data[2999] : 0;
        cvPageRelease(store, &record);
        return byte;
    }

    // Reopens the file and checks that it holds the checkpoint before the last commit or the last, every record
    // as that one left it and every page sound; then closes it.
    void expectOneOfTheLastTwo(uint64_t before, bool lastRequired) {
        resetRequest();
        auto store = open(params4k(false));
        ASSERT_TRUE(store) << errorText();
        const uint64_t checkpoints = cvStoreProperty(store.get(), CVStoreProperty::kCheckpoints);
        EXPECT_TRUE(checkpoints == before + 1 || (!lastRequired && checkpoints == before)) << checkpoints;
        for (uint32_t key = 1; key <= 600; ++key) {
            const uint8_t expected = key % 2 == 1 ? 0xA1 : checkpoints == before + 1 ? 0xB2 : static_cast<uint8_t>(key);
            if (contents(store.get(), key) != expected) {
                ADD_FAILURE() << "record " << key << " at checkpoint " << checkpoints;
                break;
            }
        }
        EXPECT_TRUE(cvStoreCheckPages(store.get())) << errorText();
        cvStoreClose(std::move(store), false);
    }
};

TEST_P(ScatteredCommitTest, ItFlushesOnceWithItsProofInTheExtension) {
    std::unique_ptr<CVStore> store;
    uint64_t flushes = 0;
    const uint64_t before = makeScatteredCommits(&store, [&](int32_t n) {
        if (n == 1) {
            flushes = counters_->flushes;
        }
    });
    ASSERT_NE(0u, before) << errorText();
    EXPECT_EQ(1u, counters_->flushes - flushes);
    const uint32_t newer = static_cast<uint32_t>((before + 1) % 2);
    store.reset();
    const std::vector<uint8_t> crashed = bytes();
    const uint8_t* copy = crashed.data() + newer * kCVHeaderCopyOffset;
    ASSERT_EQ(before + 1, cvGet32(copy + kCVHdrCheckpoints));
    EXPECT_GT(cvGet16(copy + kCVHeaderProofOffset + 4), kCVProofMaxRuns);
    EXPECT_EQ("", previousReleaseMisreads(crashed));
    expectOneOfTheLastTwo(before, true);
    expectClosedCopies(bytes(), "after the reopen");
}

// A power loss at the last commit's one flush that keeps any mix of its writes (pages, map page, the header's
// sector and its extension: each whole, lost, cut or garbled at its end): the file reopens as one of the last two
// commits, every record as it left them; the previous release refuses it or reads it so.
TEST_P(ScatteredCommitTest, APowerLossAtItsFlushLeavesOneOfTheLastTwoCommits) {
    std::unique_ptr<CVStore> store;
    size_t flushesBefore = 0;
    const uint64_t before = makeScatteredCommits(&store, [&](int32_t n) {
        if (n == 1) {
            flushesBefore = counters_->flushSteps.size();
        }
    });
    ASSERT_NE(0u, before) << errorText();
    ASSERT_EQ(flushesBefore + 1, counters_->flushSteps.size());
    const uint64_t step = counters_->flushSteps.back();
    cvStoreClose(std::move(store), false);
    // The records' ids are the same in every run of the script: those of the run above are checked against.
    for (uint32_t seed = 0; seed < 24 && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::filesystem::remove(path("copies.db"));
        resetRequest();
        counters_ = std::make_shared<FaultCounters>();
        plan_ = FaultPlan{FaultKind::PowerLossMixed, step, false, 77, seed};
        const ChildEnd end = runForkedChild([&](const AckFn& ack) {
            std::unique_ptr<CVStore> child;
            return makeScatteredCommits(&child, ack) != 0 ? 0 : 8;
        });
        plan_ = FaultPlan{};
        ASSERT_TRUE(end.exited && end.exitCode == 77) << end.exitCode;
        EXPECT_EQ(1, end.lastAck);
        EXPECT_EQ("", previousReleaseMisreads(bytes()));
        expectOneOfTheLastTwo(before, false);
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, ScatteredCommitTest,
                         ::testing::Values(StoreVariant{"plain", nullptr, 0}, StoreVariant{"encrypted", "copies-key", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Variants, HeaderCopiesTest,
                         ::testing::Values(StoreVariant{"plain", nullptr, 0}, StoreVariant{"encrypted", "copies-key", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
