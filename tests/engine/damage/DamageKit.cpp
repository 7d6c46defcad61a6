/*
 * Damages database files through the store's page cache, so that a later checkpoint writes the
 * changed pages out like ordinary ones. The three page walkers share one path: an EngineSession,
 * openToDamage, a walk over the main file's pages in use, the caller's callback, then
 * cvStoreCheckpoint and cvStoreClose. damagePage is the helper for callbacks that receive the
 * store and page numbers. damageCheck stands apart and runs the database check on the file under a
 * context of its own.
 */
#include "engine/damage/DamageKit.h"

#include <map>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCheck.h"
#include "engine/core/db/CVConnection.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/tables/CVBTree.h"
#include "engine/core/tables/CVRowDirectory.h"

namespace {

// The engine entered with a registered context of its own for the life of the guard.
class EngineSession {
  public:
    EngineSession() {
        registered_ = cvRegisterContext(&ctx_);
        if (registered_) {
            cvEngineEnter(&ctx_);
            cvCurrent().database = &state_;
        }
    }
    // Undoes the constructor in reverse: the current database pointer is cleared while the engine
    // is still entered, since state_ dies with this guard. When registration failed, nothing was
    // entered and nothing is undone.
    ~EngineSession() {
        if (registered_) {
            cvCurrent().database = nullptr;
            cvEngineLeave();
            cvShutdownEngine(&ctx_);
        }
    }
    // Not copyable, because the engine holds the addresses of ctx_ and state_, and a second
    // destructor would leave and shut down again.
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;

    bool ok() const { return registered_; }
    CVDbState* state() { return &state_; }

  private:
    CVContext ctx_{};
    CVDbState state_{};
    bool registered_ = false;
};

}  // namespace

bool damagePage(CVStore* store, uint32_t page, const std::function<void(uint8_t*)>& change) {
    CVPageHandle ph;
    uint8_t* p = cvPageGetForWrite(store, page, &ph);
    if (!p) {
        return false;
    }
    // The bytes may be touched only between the get and the put, so change must not keep p.
    change(p);
    cvPageMarkDirty(store, &ph);
    cvPagePut(store, &ph);
    return true;
}

// The file's store opened in the session, its writes not flushed; null when the session or the open failed.
static std::unique_ptr<CVStore> openToDamage(EngineSession& session, const std::string& path, const std::string& key) {
    if (!session.ok()) {
        return nullptr;
    }
    CVStoreParams params;
    params.path = path;
    params.key = key.empty() ? nullptr : key.c_str();
    params.database = session.state();
    params.flushToStorage = false;
    uint8_t state = 0;
    return cvStoreOpen(params, &state);
}

bool damageLeafChain(const std::string& path, const std::string& key,
                     const std::function<void(CVStore*, const std::vector<DamageLeaf>&)>& damage) {
    // Declared before the store so that it is destroyed after it on every return path.
    EngineSession session;
    std::unique_ptr<CVStore> store = openToDamage(session, path, key);
    if (!store) {
        return false;
    }
    std::map<uint32_t, DamageLeaf> leaves;
    CVPageMap* map = store->maps[kCVMainFile].get();
    // The walk starts at page 1, so page 0 is never offered. Asking again from page + 1 moves it
    // forward until kCVNoPage.
    for (uint32_t page = cvPageMapNextInUse(map, 1, nullptr); page != kCVNoPage;
         page = cvPageMapNextInUse(map, page + 1, nullptr)) {
        CVPageHandle ph;
        const uint8_t* p = cvPageGet(store.get(), page, &ph);
        if (!p) {
            cvStoreClose(std::move(store), false);
            return false;
        }
        const uint16_t flags = cvGet16(p + kCVPgFlags);
        // The type alone also matches index pages that are not leaves, hence the second test on
        // the leaf flag.
        if ((flags & kCVPageTypeMask) == kCVIndexPageType && (flags & kCVIndexLeafFlag)) {
            leaves[page] = DamageLeaf{page, cvGetUint24(p + kDamageLeafPrevious), cvGetUint24(p + kDamageLeafNext)};
        }
        cvPagePut(store.get(), &ph);
    }
    std::vector<DamageLeaf> longest;
    // Each leaf without a predecessor starts one chain, so a file with several indexes yields
    // several candidates.
    for (const auto& [page, leaf] : leaves) {
        if (leaf.previous != kCVPageBeforeFirst) {
            continue;
        }
        std::vector<DamageLeaf> chain{leaf};
        // The size bound ends the walk when links form a circle: with 3 leaves in the file it
        // stops once the chain holds 4 entries. A link to a page that is not a leaf ends the chain
        // early.
        while (chain.back().next != kCVPageAfterLast && chain.size() <= leaves.size()) {
            auto it = leaves.find(chain.back().next);
            if (it == leaves.end()) {
                break;
            }
            chain.push_back(it->second);
        }
        // On a tie the chain whose first leaf has the lower page number stays, as the map is
        // ordered by page. With no leaf at all, damage receives an empty vector.
        if (chain.size() > longest.size()) {
            longest = chain;
        }
    }
    damage(store.get(), longest);
    const bool ok = cvStoreCheckpoint(store.get(), kCVMainFile, true);
    cvStoreClose(std::move(store), false);
    return ok;
}

bool damageDirectoryLeaves(const std::string& path, const std::string& key,
                           const std::function<void(CVStore*, const std::vector<uint32_t>&)>& damage) {
    EngineSession session;
    std::unique_ptr<CVStore> store = openToDamage(session, path, key);
    if (!store) {
        return false;
    }
    std::vector<uint32_t> leaves;
    CVPageMap* map = store->maps[kCVMainFile].get();
    for (uint32_t page = cvPageMapNextInUse(map, 1, nullptr); page != kCVNoPage;
         page = cvPageMapNextInUse(map, page + 1, nullptr)) {
        CVPageHandle ph;
        const uint8_t* p = cvPageGet(store.get(), page, &ph);
        if (!p) {
            cvStoreClose(std::move(store), false);
            return false;
        }
        if ((cvGet16(p + kCVPgFlags) & kCVPageTypeMask) == kCVDirLeafType) {
            leaves.push_back(page);
        }
        cvPagePut(store.get(), &ph);
    }
    damage(store.get(), leaves);
    const bool ok = cvStoreCheckpoint(store.get(), kCVMainFile, true);
    cvStoreClose(std::move(store), false);
    return ok;
}

bool damageRecords(const std::string& path, const std::string& key,
                   const std::function<bool(uint32_t recordId, uint8_t* data, uint16_t length)>& change) {
    EngineSession session;
    std::unique_ptr<CVStore> store = openToDamage(session, path, key);
    if (!store) {
        return false;
    }
    CVPageMap* map = store->maps[kCVMainFile].get();
    bool ok = true;
    for (uint32_t page = cvPageMapNextInUse(map, 1, nullptr); ok && page != kCVNoPage;
         page = cvPageMapNextInUse(map, page + 1, nullptr)) {
        CVPageHandle ph;
        const uint8_t* p = cvPageGet(store.get(), page, &ph);
        if (!p) {
            ok = false;
            break;
        }
        const bool records = (cvGet16(p + kCVPgFlags) & kCVPageTypeMask) == kCVPageTypeRecord;
        // Pages of other types count zero slots, so both slot loops pass over them.
        const uint32_t slots = records ? cvRecordSlotCount(p) : 0;
        // A pin of a freed slot reports damage and fails the store: those are passed over.
        std::vector<bool> freed(slots);
        for (uint32_t slot = 0; slot < slots; ++slot) {
            freed[slot] = cvRecordSlotFreed(p, slot);
        }
        cvPagePut(store.get(), &ph);
        // The slot takes the low bits of the record id, where too large a number would run into
        // the page number.
        for (uint32_t slot = 0; slot < slots && slot <= store->slotMask; ++slot) {
            if (freed[slot]) {
                continue;
            }
            // With log2 = 12 the page is shifted by 11: page 5, slot 3 gives 10240 + 3 = 10243.
            const uint32_t id = slot | (page << (store->log2 - 1));
            CVRecordHandle record;
            uint8_t* data = cvPagePinWrite(store.get(), id, &record);
            if (!data) {
                // The break leaves only the slot loop; the cleared ok then ends the page loop.
                ok = false;
                break;
            }
            // Only a true result marks the record dirty, so change must report what it wrote. The
            // release follows either way.
            if (change(id, data, record.length)) {
                cvRecordMarkDirty(store.get(), &record);
            }
            cvPageRelease(store.get(), &record);
        }
    }
    // After a failure the checkpoint is skipped, but the store is still closed.
    ok = ok && cvStoreCheckpoint(store.get(), kCVMainFile, true);
    cvStoreClose(std::move(store), false);
    return ok;
}

// When the context cannot be registered, its SQLCODE is returned and text is left as it was.
int32_t damageCheck(const std::string& path, const std::string& key, std::string* text) {
    CVContext ctx{};
    if (!cvRegisterContext(&ctx)) {
        return ctx.sqlcode;
    }
    std::string parameters = "DBF=" + path + (key.empty() ? "" : ";DBKEY=" + key);
    const int32_t code = cvCheckDatabase(&ctx, parameters.c_str());
    // The message is taken from the context, so it must be copied before the shutdown below. It is
    // filled in on success too.
    if (text) {
        CVError block;
        block.CopyFromContext(&ctx);
        char buffer[256];
        cvErrorGetString(&block, buffer, sizeof buffer);
        *text = buffer;
    }
    cvShutdownEngine(&ctx);
    return code;
}
