// The file's end given back: a commit that rewrites many pages leaves their old places free, and a compacting
// checkpoint moves the pages in use at the end down into them and cuts the file; pages freed at the end go at
// a plain checkpoint; the temporary file's room beyond the pages still in use goes at a commit. The file must
// stay within its bounds, every record must be found after a reopen, and a fault at any step of the compacting
// checkpoint must leave the last commit intact.
#include <functional>
#include <map>

#include "engine/storage/StorageFixture.h"
#include "support/faultfile/FaultDbFile.h"
#include "support/faultfile/ForkedChild.h"

// A named namespace: the test batches put several test files into one unit.
namespace file_end {

constexpr uint32_t kPageSize = 1024;
constexpr uint32_t kRecordBytes = 700;  // one record per page
constexpr uint32_t kRecords = 160;
constexpr uint32_t kRewritten = 100;  // the large commit's records
constexpr uint32_t kExtension = 16;   // pages an extension of the file rounds up to

using Model = std::map<uint32_t, uint32_t>;  // record index -> version

void fill(uint8_t* data, uint32_t index, uint32_t version) {
    cvPut32(data, index);
    cvPut32(data + 4, version);
    for (uint32_t at = 8; at < kRecordBytes; ++at) {
        data[at] = static_cast<uint8_t>(index * 13 + version * 7 + at);
    }
}

bool intact(const uint8_t* data, uint32_t length, uint32_t index, uint32_t version) {
    if (length != kRecordBytes || cvGet32(data) != index || cvGet32(data + 4) != version) {
        return false;
    }
    for (uint32_t at = 8; at < kRecordBytes; ++at) {
        if (data[at] != static_cast<uint8_t>(index * 13 + version * 7 + at)) {
            return false;
        }
    }
    return true;
}

uint64_t filePages(CVStore* store) {
    return cvStoreProperty(store, CVStoreProperty::kFileSize) / kPageSize;
}

uint64_t inUse(CVStore* store) {
    return cvStoreProperty(store, CVStoreProperty::kPagesInUse);
}

// The pages a file needs for its pages in use, with no free page: the header area, the pages, and each map
// page's two copies (a map page lists pageSize / 8 - 1 pages), plus one page a group's start may skip.
uint64_t neededFor(uint64_t pages) {
    const uint64_t perMapPage = kPageSize / 8 - 1;
    return 1 + pages + 2 * (pages / perMapPage + 1) + 1;
}

uint64_t needed(CVStore* store) {
    return neededFor(inUse(store));
}

class FileEndTest : public StorageTest {
  protected:
    CVStoreParams storeParams(bool create) {
        CVStoreParams p = params("end.db", create);
        p.pageSize = kPageSize;
        return p;
    }

    // The load (commit 1) and the large commit that rewrites kRewritten records (commit 2). ids gets the
    // record ids; false when a step failed.
    bool loadAndRewrite(CVStore* store, std::vector<uint32_t>* ids, Model* model) {
        for (uint32_t i = 0; i < kRecords; ++i) {
            CVRecordHandle record;
            const uint32_t id = cvPageAllocate(store, 0x10001, kRecordBytes, &record);
            if (id == 0) {
                return false;
            }
            fill(record.data, i, 1);
            cvPageRelease(store, &record);
            ids->push_back(id);
            (*model)[i] = 1;
        }
        if (!cvStoreCommit(store)) {
            return false;
        }
        for (uint32_t i = 0; i < kRewritten; ++i) {
            CVRecordHandle record;
            if (!cvPagePinWrite(store, (*ids)[i], &record)) {
                return false;
            }
            fill(record.data, i, 2);
            cvPageRelease(store, &record);
            (*model)[i] = 2;
        }
        return cvStoreCommit(store);
    }

    // Every record of the model read back by its id, unchanged, and the pages sound.
    void expectRecords(CVStore* store, const std::vector<uint32_t>& ids, const Model& model, const std::string& where) {
        for (const auto& [index, version] : model) {
            CVRecordHandle record;
            const uint8_t* data = cvPagePinRead(store, ids[index], &record);
            ASSERT_NE(nullptr, data) << where << ": record " << index << ": " << errorText();
            EXPECT_TRUE(intact(data, record.length, index, version)) << where << ": record " << index;
            cvPageRelease(store, &record);
        }
        EXPECT_TRUE(cvStoreCheckPages(store)) << where << ": " << errorText();
        EXPECT_EQ(0, cvPageMapCheck(store->maps[kCVMainFile].get())) << where;
    }
};

TEST_F(FileEndTest, CompactingCheckpointGivesTheLargeCommitsCopiesBack) {
    auto store = create(storeParams(true));
    ASSERT_TRUE(store);
    std::vector<uint32_t> ids;
    Model model;
    ASSERT_TRUE(loadAndRewrite(store.get(), &ids, &model)) << errorText();
    // Shadow paging: the large commit's copies sit beside the pages the load's checkpoint held.
    const uint64_t afterCommit = filePages(store.get());
    EXPECT_GE(afterCommit, inUse(store.get()) + kRewritten);
    EXPECT_LE(afterCommit, needed(store.get()) + kRewritten + kExtension);

    ASSERT_TRUE(cvStoreCheckpoint(store.get(), kCVMainFile, true, false, true)) << errorText();
    EXPECT_LE(filePages(store.get()), needed(store.get()));
    expectRecords(store.get(), ids, model, "compacted");

    // The file keeps working: a commit after the cut extends it again, and a reopen finds everything.
    CVRecordHandle record;
    const uint32_t id = cvPageAllocate(store.get(), 0x10001, kRecordBytes, &record);
    ASSERT_NE(0u, id);
    fill(record.data, kRecords, 1);
    cvPageRelease(store.get(), &record);
    ids.push_back(id);
    model[kRecords] = 1;
    ASSERT_TRUE(cvStoreCommit(store.get())) << errorText();
    cvStoreClose(std::move(store), false);
    store = open(storeParams(false));
    ASSERT_TRUE(store) << errorText();
    expectRecords(store.get(), ids, model, "reopened");
    EXPECT_LE(filePages(store.get()), needed(store.get()) + kExtension);
}

TEST_F(FileEndTest, PagesFreedAtTheEndGoAtAPlainCheckpoint) {
    auto store = create(storeParams(true));
    ASSERT_TRUE(store);
    std::vector<uint32_t> ids;
    Model model;
    ASSERT_TRUE(loadAndRewrite(store.get(), &ids, &model)) << errorText();
    ASSERT_TRUE(cvStoreCheckpoint(store.get(), kCVMainFile, true, false, true)) << errorText();
    const uint64_t before = filePages(store.get());
    // The last records' pages are the map's last pages in use: freeing more of them than a cut needs frees the end.
    for (uint32_t i = kRecords - 120; i < kRecords; ++i) {
        cvPageFree(store.get(), ids[i]);
        model.erase(i);
    }
    ASSERT_TRUE(cvStoreCommit(store.get())) << errorText();
    EXPECT_LE(filePages(store.get()), before - kCVCutFilePages);
    EXPECT_LE(filePages(store.get()), needed(store.get()));
    cvStoreClose(std::move(store), false);
    store = open(storeParams(false));
    ASSERT_TRUE(store) << errorText();
    expectRecords(store.get(), ids, model, "reopened");
}

// Commit after commit rewriting a scattered share of the records, as a synchronisation's keyed updates do, with
// one round committed by a compacting checkpoint (its moves leave holes whose places that same checkpoint
// frees): the places each checkpoint frees are taken again, so once the rounds after the compaction settle the
// file grows no more, and every record reads back as last written.
TEST_F(FileEndTest, RewritesCommitAfterCommitTakeThePlacesEachCheckpointFrees) {
    auto store = create(storeParams(true));
    ASSERT_TRUE(store);
    std::vector<uint32_t> ids;
    Model model;
    ASSERT_TRUE(loadAndRewrite(store.get(), &ids, &model)) << errorText();
    constexpr uint32_t kRounds = 24;
    constexpr uint32_t kCompacting = kRounds / 2;
    constexpr uint32_t kSettled = kCompacting + 3;
    constexpr uint32_t kShare = 5;  // every fifth record, a different fifth each round
    uint64_t settled = 0;
    for (uint32_t round = 0; round < kRounds; ++round) {
        for (uint32_t i = (round * 3) % kShare; i < kRecords; i += kShare) {
            CVRecordHandle record;
            ASSERT_NE(nullptr, cvPagePinWrite(store.get(), ids[i], &record)) << "round " << round << ": " << errorText();
            fill(record.data, i, model[i] + 1);
            cvPageRelease(store.get(), &record);
            ++model[i];
        }
        ASSERT_TRUE(round == kCompacting ? cvStoreCheckpoint(store.get(), kCVMainFile, true, false, true)
                                         : cvStoreCommit(store.get()))
            << "round " << round << ": " << errorText();
        const uint64_t pages = filePages(store.get());
        EXPECT_LE(pages, needed(store.get()) + kRewritten + kExtension) << "round " << round;
        if (round == kSettled) {
            settled = pages;
        } else if (round > kSettled) {
            EXPECT_LE(pages, settled) << "round " << round;
        }
    }
    expectRecords(store.get(), ids, model, "rewritten");
    cvStoreClose(std::move(store), false);
    store = open(storeParams(false));
    ASSERT_TRUE(store) << errorText();
    expectRecords(store.get(), ids, model, "reopened");
}

// The temporary file: a statement's pages, written out by a cache smaller than they are, are freed but for a
// few it keeps, at numbers up to the last. A commit ends the file after those few (their places are all that
// matter: no crash needs the file); they keep their bytes, and new pages take the places after them, so that a
// second statement grows the file from there and its last page goes the same way.
TEST_F(FileEndTest, CommitGivesBackTheTemporaryFileBeyondThePagesItKeeps) {
    CVStoreParams p = storeParams(true);
    p.withTempFile = true;
    p.cacheMaxSize = 128 * 1024;
    auto store = create(p);
    ASSERT_TRUE(store);
    const uint32_t kindId = cvKindId(CVKind::kRows, kCVTempObjectBit | 3);
    const CVPageMap* map = store->maps[kCVTempFile].get();
    const auto tempPages = [&store] { return std::filesystem::file_size(store->paths[kCVTempFile]) / kPageSize; };
    std::vector<uint32_t> ids;  // by record index
    Model kept;
    const auto expectKept = [&](const std::string& where) {
        for (const auto& [index, version] : kept) {
            CVRecordHandle record;
            const uint8_t* data = cvPagePinRead(store.get(), ids[index], &record);
            ASSERT_NE(nullptr, data) << where << ": record " << index << ": " << errorText();
            EXPECT_TRUE(intact(data, record.length, index, version)) << where << ": record " << index;
            cvPageRelease(store.get(), &record);
        }
        EXPECT_TRUE(cvStoreCheckPages(store.get())) << where << ": " << errorText();
        EXPECT_EQ(0, cvPageMapCheck(map)) << where;
    };
    // A statement's pages, far more than the cache holds; keep(index) tells which stay.
    const auto statement = [&](uint32_t count, const std::function<bool(uint32_t)>& keep) {
        const auto first = static_cast<uint32_t>(ids.size());
        for (uint32_t i = first; i < first + count; ++i) {
            CVRecordHandle record;
            const uint32_t id = cvPageAllocate(store.get(), kindId, kRecordBytes, &record);
            ASSERT_NE(0u, id) << errorText();
            fill(record.data, i, 1);
            cvPageRelease(store.get(), &record);
            ids.push_back(id);
        }
        for (uint32_t i = first; i < first + count; ++i) {
            if (keep(i - first)) {
                kept[i] = 1;
            } else {
                cvPageFree(store.get(), ids[i]);
            }
        }
    };
    constexpr uint32_t kFirst = 600;
    statement(kFirst, [](uint32_t i) { return i % 97 == 0 || i == kFirst - 1; });  // the last still in the cache
    ASSERT_FALSE(HasFailure());
    ASSERT_GE(tempPages(), kFirst);
    ASSERT_TRUE(cvStoreCommit(store.get())) << errorText();
    const uint64_t packed = tempPages();
    EXPECT_LE(packed, neededFor(map->inUse));
    expectKept("first");

    constexpr uint32_t kSecond = 500;
    statement(kSecond, [](uint32_t i) { return i == kSecond - 1; });
    ASSERT_FALSE(HasFailure());
    // The file grew again from the kept pages on: no further than the second statement's pages.
    EXPECT_LE(tempPages(), packed + neededFor(kSecond) + kExtension);
    ASSERT_TRUE(cvStoreCommit(store.get())) << errorText();
    EXPECT_LE(tempPages(), neededFor(map->inUse));
    expectKept("second");
}

// A fault at every step of the compacting checkpoint (its page moves, map pages, header writes, flushes and
// the cut), of every kind: the reopened file holds the large commit, sound, and takes further commits.
TEST_F(FileEndTest, FaultAtEveryStepOfTheCompactionLosesNothing) {
    uint64_t stepsBefore = 0;
    uint64_t stepsAll = 0;
    std::vector<uint32_t> ids;  // the same in every run: the same script on a new file
    {
        // A run without faults tells which steps belong to the compaction.
        auto counters = std::make_shared<FaultCounters>();
        CVStoreParams p = storeParams(true);
        p.wrapFile = faultWrapper(FaultPlan{}, counters);
        auto store = create(p);
        ASSERT_TRUE(store);
        Model model;
        ASSERT_TRUE(loadAndRewrite(store.get(), &ids, &model));
        stepsBefore = counters->steps;
        ASSERT_TRUE(cvStoreCheckpoint(store.get(), kCVMainFile, true, false, true)) << errorText();
        stepsAll = counters->steps;
        EXPECT_EQ(1u, counters->truncations);
        EXPECT_GE(counters->pageWrites, kRewritten);
        store.reset();
    }
    ASSERT_GT(stepsAll, stepsBefore + 4);
    const Model expected = [] {
        Model m;
        for (uint32_t i = 0; i < kRecords; ++i) {
            m[i] = i < kRewritten ? 2 : 1;
        }
        return m;
    }();
    for (FaultKind kind : {FaultKind::Crash, FaultKind::PowerLoss, FaultKind::PowerLossGarbled, FaultKind::Tear,
                           FaultKind::FailEio}) {
        for (uint64_t step = stepsBefore + 1; step <= stepsAll; ++step) {
            const std::string where = "fault " + std::to_string(static_cast<int>(kind)) + " at step " +
                                      std::to_string(step) + " of " + std::to_string(stepsAll);
            std::filesystem::remove_all(dir_);
            std::filesystem::create_directories(dir_);
            FaultPlan plan;
            plan.kind = kind;
            plan.atStep = step;
            plan.seed = static_cast<uint32_t>(step);
            auto script = [&]() {
                auto counters = std::make_shared<FaultCounters>();
                CVStoreParams p = storeParams(true);
                p.wrapFile = faultWrapper(plan, counters);
                uint8_t state = 0;
                auto store = cvStoreOpen(p, &state);
                Model model;
                std::vector<uint32_t> made;
                bool ok = store && cvStoreFinishCreation(store.get()) && loadAndRewrite(store.get(), &made, &model);
                ok = ok && cvStoreCheckpoint(store.get(), kCVMainFile, true, false, true);
                return ok ? 0 : 8;
            };
            if (kind == FaultKind::FailEio) {
                (void)script();  // a failure does not end the process: the store is given up as it stands
                resetRequest();
            } else {
                const ChildEnd end = runForkedChild([&](const AckFn&) { return script(); });
                ASSERT_TRUE(end.exited && end.exitCode == plan.exitCode) << where << ": child exit " << end.exitCode;
            }
            ASSERT_EQ(kRecords, ids.size()) << where;
            auto store = open(storeParams(false));
            ASSERT_TRUE(store) << where << ": reopen failed: " << errorText();
            expectRecords(store.get(), ids, expected, where);
            CVRecordHandle record;
            ASSERT_NE(0u, cvPageAllocate(store.get(), 0x10001, kRecordBytes, &record)) << where;
            fill(record.data, kRecords, 1);
            cvPageRelease(store.get(), &record);
            EXPECT_TRUE(cvStoreCommit(store.get())) << where << ": " << errorText();
            cvStoreClose(std::move(store), false);
            resetRequest();
            if (HasFailure()) {
                return;
            }
        }
    }
}

}  // namespace file_end
