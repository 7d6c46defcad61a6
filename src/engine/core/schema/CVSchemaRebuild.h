// The move of one table's rows from an old descriptor into a new one, in steps that can each be undone:
// shared by the single-table rebuild and by the apply step of a schema script.
//
//   Convert      every row's image re-encoded into the new layout as a new record; the directory entries
//                point at the new records (row ids, owner states and row flags stay). The old records stay.
//                Where only the columns' storage order changes (a new index over a column stored after the
//                key columns), the new image has the old one's length and is written over it in its record
//                instead: no second copy of the table, whose pages the next checkpoint would have to keep
//                beside the old ones; those rows go page by page in the order of the pages' places, read ahead
//                in runs, so that each page is read, changed and written back once. The file grows once, at the
//                start, for every place the rewrite takes. The keys of the indexes that BuildIndexes will make
//                are gathered from each new image as it is made, so that a table larger than the cache is read
//                once, not twice.
//   BuildIndexes indexes of the new descriptor that match an old one take its storage; the others get a
//                new header and every row's key (those Convert gathered, then the rows it did not reach).
//   Finish       success: the old records and the old indexes nobody took are freed.
//   Undo         failure: directory entries point at the old records again, new records and new indexes
//                are freed, images rewritten in place are written back in the old order; the old
//                descriptor's storage is as before Convert.
//
// The new descriptor takes over the old one's row directory (map record and map area); an empty directory
// and empty indexes it had of its own are given up. Engine mutex held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CVIndexEntryBatch;
class CVRowBuffer;
struct CVTableDescriptor;

class CVTableRebuild {
  public:
    CVTableRebuild(CVTableDescriptor* oldTable, CVTableDescriptor* newTable);
    ~CVTableRebuild();
    CVTableRebuild(const CVTableRebuild&) = delete;
    CVTableRebuild& operator=(const CVTableRebuild&) = delete;
    [[nodiscard]] bool Convert();
    [[nodiscard]] bool BuildIndexes();
    void Finish();
    void Undo();

  private:
    struct Moved {
        uint32_t rowId;
        uint32_t oldAddress;
        uint32_t newAddress;
    };
    // Converts the image of rows_[position], stored at address, through from (old layout) and to (new).
    [[nodiscard]] bool ConvertRow(size_t position, uint32_t address, CVRowBuffer& from, CVRowBuffer& to,
                                  uint32_t* newAddress);
    // The rows of the directory (row id, address), read once and shared by both steps.
    [[nodiscard]] bool CollectRows();
    // Puts the rows in the order Convert takes them and grows the file once for the pages it will write.
    [[nodiscard]] bool ReservePlaces();
    // Reads ahead the pages of the rows from *from on (as many as the store reads ahead at once), moving *from
    // past those rows.
    [[nodiscard]] bool ReadAhead(size_t* from);
    // Per new index: the old index whose storage it takes, or -1 when it is built here.
    void PlanIndexes();
    // The new image's keys into the batches of the indexes built by gathering, while they have room.
    [[nodiscard]] bool GatherKeys(size_t position, const CVRowBuffer& row);
    // Writes the record's image (new layout) back in the old layout, in place.
    [[nodiscard]] bool RestoreInPlace(uint32_t address);

    CVTableDescriptor* old_;
    CVTableDescriptor* new_;
    bool sameLayout_ = false;
    bool reorderOnly_ = false;  // the same columns (by id, type, size, nullability) in another storage order
    bool tookDirectory_ = false;
    uint32_t ownMapRecord_ = 0;  // the new descriptor's own (empty) map record, freed by Finish
    std::vector<Moved> moved_;
    std::vector<uint32_t> rewritten_;  // records whose image Convert rewrote in place
    std::vector<bool> adopted_;  // per old index: taken by the new descriptor
    std::vector<bool> created_;  // per new index: storage made here
    bool rowsCollected_ = false;
    // (row id, address): in directory order, or by address where Convert rewrites the records in place
    std::vector<std::pair<uint32_t, uint32_t>> rows_;
    std::vector<int> sameIndex_;  // per new index: the old index it takes, or -1
    // Per new index built by gathering: its batch, and how many of rows_ (from the first) it holds.
    std::vector<std::unique_ptr<CVIndexEntryBatch>> batches_;
    std::vector<size_t> gathered_;
    size_t gatheredTotal_ = 0;
};

// Whether two finished descriptors lay rows out the same way (same columns by id, type, size and storage
// position), so that their images need no conversion.
[[nodiscard]] bool cvTableSameLayout(const CVTableDescriptor& a, const CVTableDescriptor& b);
// Whether two finished descriptors have the same columns by id, type, size and nullability, whatever their
// storage order: an image of one converts to the other by reordering its values.
[[nodiscard]] bool cvTableSameColumnsReordered(const CVTableDescriptor& a, const CVTableDescriptor& b);
// Index k of the old table whose definition equals index of the new one (flags, hash size, key columns by
// id with the same type, size, nullability and direction), or -1.
[[nodiscard]] int cvTableFindSameIndex(const CVTableDescriptor& oldTable, const CVTableDescriptor& newTable, uint16_t index);
