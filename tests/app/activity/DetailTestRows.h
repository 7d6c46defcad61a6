// Rows for the activity detail's tests: a store of one test's activities, customizing, partners and the
// operations asked of it, and a planned visit most tests start from.
#pragma once

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/activity/ActivityDetailStore.h"

namespace app::testing {

// Stands in for the database behind the activity detail. A test fills the public rows, reads look
// them up and give nullopt or an empty list when nothing matches, and writes are only recorded for
// the test to check. What is written never feeds back into the rows read, so a test that expects a
// reread to differ must change the rows itself. Comment and form writes take the mutex, as they
// may come from another thread.
class RowsDetailStore : public ActivityDetailStore {
  public:
    std::map<std::u16string, DetailActivity> openRows, closedRows;
    std::vector<DetailCustomizing> objCusto, resCusto;
    std::map<std::u16string, std::u16string> partners;  // BP_NUMBER -> NAME
    std::vector<std::u16string> onDevice, deleted;
    std::vector<std::pair<std::u16string, std::u16string>> stored;  // type, text
    std::mutex mutex;

    std::optional<DetailActivity> open(const std::u16string& id, std::optional<int64_t>) override {
        const auto it = openRows.find(id);
        return it == openRows.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<DetailActivity> closed(const std::u16string& id) override {
        const auto it = closedRows.find(id);
        return it == closedRows.end() ? std::nullopt : std::optional(it->second);
    }
    // Fixed, not taken from a row: a type other than ZP10 has no description.
    std::optional<std::u16string> typeDescription(const std::u16string& type) override {
        return type == u"ZP10" ? std::optional<std::u16string>(u"Visita") : std::nullopt;
    }
    std::vector<DetailCustomizing> objectiveCustomizing(const std::u16string&) override { return objCusto; }
    std::vector<DetailCustomizing> resultCustomizing(const std::u16string&) override { return resCusto; }
    std::optional<std::u16string> partnerName(const std::u16string& n, const std::u16string&) override {
        const auto it = partners.find(n);
        return it == partners.end() ? std::nullopt : std::optional(it->second);
    }
    bool partnerOnDevice(const std::u16string& n, const std::u16string&) override {
        return std::find(onDevice.begin(), onDevice.end(), n) != onDevice.end();
    }
    bool pointOfSaleDeleted(const std::u16string& n) override {
        return std::find(deleted.begin(), deleted.end(), n) != deleted.end();
    }
    std::optional<std::pair<std::u16string, std::u16string>> employeeName(const std::u16string& user) override {
        if (user == u"JGARCIA")
            return std::pair<std::u16string, std::u16string>(u"Javier", u"García López");
        return std::nullopt;
    }
    // Comment types whose store fails, as a refusing database would, or for want of room on the device; the
    // thread of each store, in order.
    std::vector<std::u16string> refusedTypes;
    std::vector<std::u16string> noRoomTypes;
    std::vector<std::thread::id> storeThreads;
    // The thread is recorded before the outcome is chosen, so storeThreads also counts attempts
    // that fail, while stored holds just the successes. A type in both lists is refused, as that
    // list is looked at first.
    CommentStore storeComment(const std::u16string&, const std::u16string& type, const std::u16string& text) override {
        std::lock_guard<std::mutex> lock(mutex);
        storeThreads.push_back(std::this_thread::get_id());
        if (std::find(refusedTypes.begin(), refusedTypes.end(), type) != refusedTypes.end())
            return CommentStore::refused;
        if (std::find(noRoomTypes.begin(), noRoomTypes.end(), type) != noRoomTypes.end())
            return CommentStore::noRoom;
        stored.emplace_back(type, text);
        return CommentStore::stored;
    }

    // The form's rows: what is stored, what was cancelled, written and deleted.
    std::vector<StoredChild> objectiveChildren, resultChildren;
    // These grow with each call, whereas writeForm replaces its three lists, leaving those of the
    // last write.
    std::vector<int64_t> cancelled, deletedResults;
    std::vector<NewChild> addedObjectives, addedResults;
    std::vector<int64_t> removedObjectives;
    // Atomic, so a test can poll the count without the mutex while a write runs on another thread.
    std::atomic<int> writes{0};
    std::mutex writeGate;
    std::map<std::u16string, std::u16string> linked;  // OBJ_ID -> description

    std::vector<StoredChild> objectiveRows(const std::u16string&) override { return objectiveChildren; }
    std::vector<StoredChild> resultRows(const std::u16string&) override { return resultChildren; }
    void cancelPendingObjective(int64_t key) override { cancelled.push_back(key); }
    std::optional<KeptFailure> writeForm(const std::u16string&, const std::vector<NewChild>& o,
                                         const std::vector<int64_t>& d, const std::vector<NewChild>& r) override {
        // Taken before the mutex: a write waiting at the gate must not hold the mutex, or
        // storeComment would stall with it.
        std::lock_guard<std::mutex> held(writeGate);  // a test that holds the gate holds the write
        std::lock_guard<std::mutex> lock(mutex);
        addedObjectives = o;
        removedObjectives = d;
        addedResults = r;
        // Raised after the lists are set, so a test that sees the new count finds that write's
        // lists in place.
        ++writes;
        return std::nullopt;
    }
    void deleteResult(int64_t key) override { deletedResults.push_back(key); }
    std::optional<std::u16string> linkedDescription(const std::u16string&, const std::u16string& id) override {
        const auto it = linked.find(id);
        return it == linked.end() ? std::nullopt : std::optional(it->second);
    }
};

// The partner number here has no name until the test adds it to partners, and the row is found by
// open() or closed() only once put in the matching map.
inline DetailActivity visit(const char16_t* id, const char16_t* type) {
    DetailActivity a;
    a.id = id;
    a.type = std::u16string(type);
    a.description = u"Visita en Bar Sol";
    a.status = u"E0002";
    a.bpNumber = u"0000100001";
    a.bpRol = u"ZCRPDV";
    a.mayModify = true;
    return a;
}

}  // namespace app::testing
