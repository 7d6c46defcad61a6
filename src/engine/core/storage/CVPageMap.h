// The page map of one file: logical page numbers to physical pages, with shadow paging.
//
// Invariants (between calls):
//  1. A physical page that an in-use entry of the last checkpoint names is never written until a later
//     checkpoint has been made durable (the entry moves to a donor page first: state 1/1/0, and the donor
//     keeps the old page pending, 0/1/1).
//  2. Every map page changed since the last checkpoint has generation 0; a checkpoint writes each map page
//     of generation below 2 into the copy the previous checkpoint did not use, so both copies agree after
//     two checkpoints without change.
//  3. The header written after a checkpoint names the copy just written; until it is durable, the other
//     copy and the pages it names are intact.
//
//   entry states (bits 30/29/28):  free 0/0/0 --alloc--> 1/1/0 --checkpoint--> 1/0/0 --write--> 1/1/0
//                                  1/1/0 --free--> 0/1/0 (free at once)   1/0/0 --free--> 0/1/1 --ckpt--> 0/0/0
//
// Map pages are read when the map is made, so that a damaged map is an error at open (-305 reason 7 or 10),
// never later. Errors are posted into the current request. Engine mutex held.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CVDbFile;

struct CVMapPage {
    std::vector<uint8_t> buffer;  // page size bytes: CRC, entries, generation, tags
    bool mayHaveFree = true;
};

constexpr uint32_t kCVNoRoomlessKind = 0;  // no record page has kind 0: its record-page bit is set

struct CVPageMap {
    CVDbFile* file = nullptr;
    uint32_t pageSize = 0;
    int log2 = 0;
    uint32_t e = 0;           // entries per map page
    uint8_t currentCopy = 1;  // the copy the next checkpoint writes
    uint32_t logicalHigh = 0;
    uint32_t physicalPages = 0;
    uint32_t inUse = 0;
    uint32_t pending = 0;
    uint32_t hint = 1;
    std::vector<CVMapPage> pages;
    // The last fruitless search for room of a kind (key and record-page bit): no page in use tagged with
    // that kind had bytes free, and since then only the candidates (in no order) got a tag of that kind with
    // that much free: the only way such a page can appear. A candidate whose tag drops below, or changes
    // kind, leaves the list; one more than the list holds forgets the memo. So a table that fills page after
    // page looks at the page it just began instead of scanning the whole map for each new one, and so do
    // several tables filled in turn (a load that writes each parent row with its children), each kind with
    // a memo of its own. The list holds the pages a commit leaves with room (those its rows' new versions were
    // made on and partly moved off again): with fewer, each such commit forgot the memo, and every fruitless
    // search after it scanned the whole map.
    static constexpr uint32_t kRoomCandidates = 64;
    struct RoomMemo {
        uint32_t kind = kCVNoRoomlessKind;  // kCVNoRoomlessKind: the memo is free
        uint32_t bytes = 0;
        uint32_t count = 0;
        uint32_t candidates[kRoomCandidates] = {};
    };
    static constexpr uint32_t kRoomMemos = 16;
    RoomMemo roomMemos[kRoomMemos];
    uint32_t nextRoomMemo = 0;  // the memo a new kind takes when none is free
    // Allocations, frees and moves since the last search for an unused end of the map (see
    // cvPageMapCheckpoint): a search reads every entry, so it waits until the map has changed enough.
    uint32_t changesSinceCut = 0;
    // For a file that no crash needs (the temporary file): a page may be allocated while the disk has no room to
    // extend the file to its place (it is held in memory until its write finds room, which extends the file).
    // placesBeyondEnd tells that such a page may lie beyond the file's end.
    bool deferExtension = false;
    bool placesBeyondEnd = false;
    // The map pages the checkpoint in progress wrote, as (map page, whether entries were released), and their
    // images as written, one buffer each: the map takes them once its header is durable (a buffer swapped with
    // its page's, so that the next checkpoint reuses it).
    std::vector<std::pair<uint32_t, bool>> written;
    std::vector<std::vector<uint8_t>> images;

    uint32_t Entry(uint32_t logical) const;
    uint32_t Tag(uint32_t logical) const;
};

enum CVPageReadResult { kCVPageReadFailed = 0, kCVPageReadOk = 1, kCVPageReadFree = 2 };

// Builds the map from the header image (offsets 71, 72, 76, 80) and reads its map pages. Null on failure.
std::unique_ptr<CVPageMap> cvPageMapCreate(CVDbFile* file, const uint8_t* header);
// A new logical page (state 1/1/0, tag 0), or 0x7FFFFF after posting the failure.
uint32_t cvPageMapAllocate(CVPageMap* map);
void cvPageMapFree(CVPageMap* map, uint32_t logical);
// Reads a logical page; with allowFree a page not in use gives kCVPageReadFree and no read.
CVPageReadResult cvPageMapRead(CVPageMap* map, uint32_t logical, uint8_t* buffer, uint32_t* tag, bool fromMirror,
                               bool allowFree);
// The physical page of a logical page in use, or 0x7FFFFF for one that is not (no error posted).
uint32_t cvPageMapPlaceOf(const CVPageMap* map, uint32_t logical);
// Writes a page in use, moving it first when it still belongs to the last checkpoint.
[[nodiscard]] bool cvPageMapWrite(CVPageMap* map, uint32_t logical, const uint8_t* buffer, uint32_t tag);
// What cvPageMapWrite does before its write: moves the page when it still belongs to the last checkpoint,
// records its tag and makes the file reach its place. The physical page the caller then writes (the bytes
// stay the page's own until it does), or 0x7FFFFF after posting the failure.
[[nodiscard]] uint32_t cvPageMapPlace(CVPageMap* map, uint32_t logical, uint32_t tag);
// Makes the file reach, in one extension, the places that the next `pages` placements take beyond the entries
// the map has free (a write that moves a page of the last checkpoint takes one, so does a new page), instead of
// one extension every few pages as each placement finds its own: for work about to write that many pages.
// Places it then does not take are an unused end, which a checkpoint gives back as any other. False with the
// failure posted (no room is kCVErrDatabaseFull).
[[nodiscard]] bool cvPageMapReserve(CVPageMap* map, uint32_t pages);
// Writes a page in place, without moving it (re-encryption inside a multi-step change).
[[nodiscard]] bool cvPageMapWriteInPlace(CVPageMap* map, uint32_t logical, const uint8_t* buffer);
void cvPageMapSetTag(CVPageMap* map, uint32_t logical, uint32_t tag);
// A logical page in use whose tag is cvRecordPageTag(key, free) with at least bytes free, starting at *cursor
// (updated); 0x7FFFFF when none.
uint32_t cvPageMapFindWithRoom(CVPageMap* map, uint16_t key, uint32_t* cursor, uint32_t bytes);
// The next logical page in use at or after position, 0x7FFFFF at the end.
uint32_t cvPageMapNextInUse(const CVPageMap* map, uint32_t position, uint32_t* tag);
// Moves the pages in use that lie beyond the places the highest of them needs into unused places below,
// which no checkpoint holds, so that the checkpoint that follows can give the file's end back. buffer: a
// page's bytes. A mirrored file's pages stay where they are.
[[nodiscard]] bool cvPageMapMoveDown(CVPageMap* map, uint8_t* buffer);
// For a file that no crash needs (the temporary file), where only the pages' numbers matter: moves the pages
// in use into the lowest places and gives the unused entries the places above in the order of their numbers,
// whatever numbers the pages in use have, so that the file can end after the last page in use. *filePages:
// the pages the file needs then. Pages a checkpoint of the file holds stay where they are.
[[nodiscard]] bool cvPageMapPack(CVPageMap* map, uint8_t* buffer, uint32_t* filePages);
// A map whose unused end is looked for at a checkpoint once it has changed this share of its entries.
constexpr uint32_t kCVCutScanShare = 64;
// Pages a checkpoint gives back at least: fewer would cut a few pages only for the next commits to extend the
// file again (and rewrite map pages for it); a compacting checkpoint gives back any.
constexpr uint32_t kCVCutFilePages = 64;
// Writes the map pages due (generation below 2) into the current copy and records copy and counters in the
// header image. The caller then writes the header and calls cvPageMapSwitchCopy. First, with cut, or when
// the last entry is unused and the map has changed enough since it last looked, lowers the high-water mark
// to the last page in use (by number and by place) when that gives back kCVCutFilePages or more:
// physicalPages then tells how much of the file the checkpoint needs, and the caller may cut the file to that
// once the header is durable.
// written (when given) receives the physical pages this checkpoint names that were written since the last one:
// the places of the pages in use moved since then, and the map pages it writes. The entries in memory stay as
// they are (the last checkpoint's pages held), so that a checkpoint that fails can be made again.
[[nodiscard]] bool cvPageMapCheckpoint(CVPageMap* map, uint8_t* header, bool cut = false,
                                       std::vector<uint32_t>* written = nullptr);
// Once the checkpoint's header is durable: the map takes the pages it wrote (the last checkpoint's pages are
// free from now on) and the next checkpoint writes the other copy.
void cvPageMapSwitchCopy(CVPageMap* map);
// Consistency of entries and counters: 0, or the -305 reason 10 (entries) or 11 (counters).
[[nodiscard]] int cvPageMapCheck(const CVPageMap* map);
// Data pages neither in use nor held by the last checkpoint.
uint64_t cvPageMapFreePages(const CVPageMap* map);
// Whether a checkpoint is worth doing: at most 1% of the physical pages free and at least 10% pending.
[[nodiscard]] bool cvPageMapCheckpointWorthwhile(const CVPageMap* map);
// Whether the map changed since its last checkpoint: a map page of generation 0 (invariant 2) or a page
// left pending.
[[nodiscard]] bool cvPageMapChangedSinceCheckpoint(const CVPageMap* map);
