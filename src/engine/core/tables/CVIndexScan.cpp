// Index scans: stepping along the leaf chain and seeking a key.
#include <array>

#include "engine/core/tables/CVBTreeInternal.h"

using namespace cvbtree;

void CVIndexScan::Init(CVTableDescriptor* table, uint16_t index) {
    Close();
    table_ = table;
    link_ = CVTableScanLink{};
    link_.index = index;
    link_.next = table->openScans;
    table->openScans = &link_;
    linked_ = true;
    leavesEntered_ = 0;
    keysFromEntries_ = false;
    skipEqualKeys_ = false;
    haveLastKey_ = false;
    stepNewKey_ = false;
    endPrefixLength_ = 0;
    endOrder_ = 0;
    seekProbeKept_ = false;
    walkEnd_.known = false;
    leafSeen_ = LeafSeen{};
}

void CVIndexScan::SetEndPrefix(const uint8_t* prefix, size_t length, int direction) {
    endDirection_ = direction;
    endPrefixLength_ = std::min(length, sizeof endPrefix_);
    if (endPrefixLength_ != 0) {
        std::memcpy(endPrefix_, prefix, endPrefixLength_);
    }
    endOrder_ = 0;
}

bool CVIndexScan::ReadKeysFromEntries(bool on) {
    keysFromEntries_ = on && table_ != nullptr && cvKeyPrefixReversible(*table_, table_->indexes[link_.index]);
    return keysFromEntries_;
}

void CVIndexScan::Reset() {
    seekProbeKept_ = false;
    walkEnd_.known = false;
    leavesEntered_ = 0;
    haveLastKey_ = false;
    stepNewKey_ = false;
    endOrder_ = 0;
    link_.page = kCVPageBeforeFirst;
    link_.position = 0;
    link_.currentRow = 0;
}

void CVIndexScan::Close() {
    if (linked_ && table_) {
        for (CVTableScanLink** l = &table_->openScans; *l; l = &(*l)->next) {
            if (*l == &link_) {
                *l = link_.next;
                break;
            }
        }
    }
    linked_ = false;
    table_ = nullptr;
    leafSeen_ = LeafSeen{};
    seekProbeKept_ = false;
    walkEnd_.known = false;
}

void CVIndexScan::Start(int direction) {
    seekProbeKept_ = false;
    walkEnd_.known = false;
    leavesEntered_ = 0;
    haveLastKey_ = false;
    stepNewKey_ = false;
    endOrder_ = 0;
    link_.page = direction == kForward ? kCVPageBeforeFirst : kCVPageAfterLast;
    link_.position = 0;
    link_.currentRow = 0;
}

namespace {

// The leftmost or rightmost leaf of the index, kCVNoPage for an empty index (or on failure, error posted).
uint32_t edgeLeaf(Walk& o, bool rightmost) {
    if (!cvIndexLoadRoot(o.t, o.x->number)) {
        return kCVNoPage;
    }
    uint32_t page = o.x->root;
    CVPagePin ph(o.store);
    for (int depth = 0; page != kCVNoPage; ++depth) {
        uint8_t* p = depth > kMaxDepth ? nullptr : pin(o, page, false, &ph);
        if (!p) {
            if (depth > kMaxDepth) {
                damaged();
            }
            return kCVNoPage;
        }
        if (isLeaf(p)) {
            return page;
        }
        page = innerChild(o, p, rightmost ? count(p) : 0);
    }
    return kCVNoPage;
}

}  // namespace

bool CVIndexScan::PassOverRuns(uint32_t row, uint32_t* passed) {
    *passed = 0;
    Start(kForward);
    if (!table_ || row < 2) {
        return table_ != nullptr;
    }
    Walk o(table_, link_.index);
    uint32_t page = edgeLeaf(o, false);
    if (page == kCVNoPage) {
        return cvCurrentSqlCode() >= 0;
    }
    uint8_t runPrefix[kCVMaxHashSize] = {};
    uint32_t runPage = kCVNoPage;
    int32_t runPosition = 0;
    uint32_t runStart = 0;
    uint32_t seen = 0;
    for (uint32_t leaves = 0; seen < row && page != kCVPageAfterLast && page != kCVPageBeforeFirst; ++leaves) {
        CVPagePin ph(o.store);
        const uint8_t* p = leaves > cvStorePageBound(o.store) ? nullptr : readPage(o, page, &leafFrame_, &ph);
        if (!p) {
            if (cvCurrentSqlCode() >= 0) {
                damaged();  // more leaves than the file has pages: a circle
            }
            Start(kForward);
            return false;
        }
        const int32_t n = count(p);
        for (int32_t pos = 0; pos < n && seen < row; ++pos) {
            const uint8_t* entry = leafEntry(o, p, static_cast<uint32_t>(pos));
            // A run is the entries of one prefix; where prefixes hold part of their keys it may join several
            // runs of equal keys, and then passes over fewer rows, never rows of the run sought.
            if (runPage == kCVNoPage || comparePrefix(runPrefix, entry + kLinkSize, o.h) != 0) {
                std::memcpy(runPrefix, entry + kLinkSize, o.h);
                runPage = page;
                runPosition = pos;
                runStart = seen;
            }
            // The rows a step would stop on: those the connection sees, or the version that replaced one
            // without an entry of its own.
            const uint32_t rid = cvGetUint24(entry);
            uint8_t owner = 0;
            uint16_t flags = 0;
            if (cvRowDirGet(table_, rid, &owner, &flags) == 0) {
                if (cvCurrentSqlCode() >= 0) {
                    damaged();
                }
                Start(kForward);
                return false;
            }
            if (!table_->rows->Visible(flags, owner)) {
                const uint32_t next = (flags & 0x0C) ? cvUnindexedReplacement(table_, rid) : 0;
                if (next == 0 || cvRowDirGet(table_, next, &owner, &flags) == 0 ||
                    !table_->rows->Visible(flags, owner)) {
                    if (cvCurrentSqlCode() < 0) {
                        Start(kForward);
                        return false;
                    }
                    continue;
                }
            }
            ++seen;
        }
        page = cvGetUint24(p + kLeafNext);
    }
    ++cvCurrent().workCounter;
    if (seen < row || runStart == 0) {
        return true;
    }
    // Before the run's first entry: the next forward step stands on it.
    link_.page = runPage;
    link_.position = static_cast<int16_t>(runPosition - 1);
    *passed = runStart;
    return true;
}

uint32_t CVIndexScan::RunAhead(uint32_t most) {
    if (!table_ || link_.position < 0 || link_.page == kCVNoPage || link_.page == kCVPageBeforeFirst ||
        link_.page == kCVPageAfterLast) {
        return 0;
    }
    Walk o(table_, link_.index);
    uint8_t runPrefix[kCVMaxHashSize] = {};
    bool started = false;
    uint32_t page = link_.page;
    int32_t pos = link_.position;
    uint32_t counted = 0;
    uint16_t frame = leafFrame_;
    for (uint32_t leaves = 0; counted < most && page != kCVPageAfterLast && page != kCVPageBeforeFirst; ++leaves) {
        CVPagePin ph(o.store);
        const uint8_t* p = leaves > cvStorePageBound(o.store) ? nullptr : readPage(o, page, &frame, &ph);
        if (!p) {
            return 0;
        }
        for (const int32_t n = count(p); pos < n && counted < most; ++pos, ++counted) {
            const uint8_t* entry = leafEntry(o, p, static_cast<uint32_t>(pos));
            if (!started) {
                std::memcpy(runPrefix, entry + kLinkSize, o.h);
                started = true;
            } else if (comparePrefix(runPrefix, entry + kLinkSize, o.h) != 0) {
                return counted;
            }
        }
        page = cvGetUint24(p + kLeafNext);
        pos = 0;
    }
    return counted;
}

int CVIndexScan::visibleVersion(uint32_t rid, uint32_t* rowId, uint32_t* address, uint8_t* owner, uint16_t* flags) {
    *address = cvRowDirGet(table_, rid, owner, flags);
    if (*address == 0) {
        // Every entry names a row of the directory (the check holds a file to it): one that names none is
        // damage, and passing over it would answer without that entry's row.
        if (cvCurrentSqlCode() >= 0) {
            damaged();
        }
        return -1;
    }
    *rowId = rid;
    if (table_->rows->Visible(*flags, *owner)) {
        return 1;
    }
    // A version whose update changed no key has no entries of its own: the entry of the version it replaced
    // leads to it (the key is the same).
    const uint32_t next = (*flags & 0x0C) ? cvUnindexedReplacement(table_, rid) : 0;
    if (next == 0) {
        return 0;
    }
    *address = cvRowDirGet(table_, next, owner, flags);
    if (*address == 0) {
        return cvCurrentSqlCode() < 0 ? -1 : 0;
    }
    if (!table_->rows->Visible(*flags, *owner)) {
        return 0;
    }
    *rowId = next;
    return 1;
}

uint32_t CVIndexScan::StepRun(CVRowBuffer* row, uint16_t columns, uint64_t skip, uint16_t tieColumn, RunVisit visit,
                              void* context, uint32_t* last) {
    *last = 0;
    if (!table_ || !row || link_.position < 0 || link_.page == kCVNoPage || link_.page == kCVPageBeforeFirst ||
        link_.page == kCVPageAfterLast) {
        return 0;
    }
    Walk o(table_, link_.index);
    uint8_t runPrefix[kCVMaxHashSize] = {};
    bool started = false;
    // The row ids of a leaf's entries of the run, taken while the leaf is held: reading their rows may
    // evict it.
    std::array<uint32_t, 256> rids{};
    std::array<uint32_t, 256> addresses{};
    std::array<uint16_t, 256> states{};
    uint32_t page = link_.page;
    int32_t from = link_.position;
    uint32_t handed = 0;
    haveLastKey_ = false;
    stepNewKey_ = false;
    walkEnd_.known = false;
    for (uint32_t leaves = 0;;) {
        size_t got = 0;
        bool runEnds = false;
        bool leafDone = false;
        uint32_t next = kCVPageAfterLast;
        {
            CVPagePin ph(o.store);
            const uint8_t* p = readPage(o, page, &leafFrame_, &ph);
            if (!p) {
                link_.page = kCVNoPage;
                return handed;
            }
            const int32_t n = count(p);
            if (!started) {
                if (from >= n) {
                    return 0;
                }
                std::memcpy(runPrefix, leafEntry(o, p, static_cast<uint32_t>(from)) + kLinkSize, o.h);
                started = true;
            }
            int32_t at = from + 1;
            for (; at < n && got < rids.size(); ++at) {
                const uint8_t* entry = leafEntry(o, p, static_cast<uint32_t>(at));
                if (comparePrefix(runPrefix, entry + kLinkSize, o.h) != 0) {
                    runEnds = true;
                    break;
                }
                rids[got++] = cvGetUint24(entry);
            }
            leafDone = !runEnds && at >= n;
            if (leafDone) {
                next = cvGetUint24(p + kLeafNext);
            }
        }
        // The run's rows lie mostly on few directory leaves: their entries read a leaf at a time.
        const size_t direct = cvRowDirGetRun(table_, rids.data(), got, addresses.data(), states.data());
        for (size_t i = 0; i < got; ++i) {
            link_.page = page;
            link_.position = static_cast<int16_t>(from + 1 + static_cast<int32_t>(i));
            link_.currentRow = rids[i];
            ++cvCurrent().workCounter;
            uint8_t owner = i < direct ? static_cast<uint8_t>(states[i] & 0xF) : 0;
            uint16_t flags = i < direct ? static_cast<uint16_t>(states[i] >> 4) : 0;
            uint32_t address = i < direct ? addresses[i] : 0;
            uint32_t rowId = rids[i];
            // Anything else (a free entry, a version not seen, an unread leaf) goes the single row's way.
            const int seen = address != 0 && table_->rows->Visible(flags, owner)
                                 ? 1
                                 : visibleVersion(rids[i], &rowId, &address, &owner, &flags);
            if (seen < 0) {
                link_.page = kCVNoPage;
                return handed;
            }
            if (seen == 0) {
                continue;
            }
            // Read from the record (or the tie memo), not through the row cache's entries: a run's rows are
            // read by few positions once each, and then the few that matter whole.
            const bool read = tieColumn != kNoTieColumn ? row->DecodeTie(rowId, address, columns, skip, tieColumn)
                                                       : row->DecodeRecord(address, columns, skip);
            if (!read) {
                link_.page = kCVNoPage;
                return handed;
            }
            row->SetStatus(owner, flags);
            ++handed;
            *last = rowId;
            if (!visit(context, rowId)) {
                return handed;
            }
        }
        if (runEnds) {
            return handed;
        }
        if (!leafDone) {
            from += static_cast<int32_t>(got);  // the rest of the leaf in the next batch
            continue;
        }
        if (next == kCVPageAfterLast || next == kCVPageBeforeFirst) {
            return handed;
        }
        if (++leaves > cvStorePageBound(o.store)) {
            damaged();  // more leaves than the file has pages: a circle
            link_.page = kCVNoPage;
            return handed;
        }
        page = next;
        from = -1;
    }
}

uint32_t CVIndexScan::Step(int direction, CVRowBuffer* row, uint16_t columns, uint64_t skip) {
    return step(direction, row, columns, nullptr, 0, nullptr, skip);
}

uint32_t CVIndexScan::step(int direction, CVRowBuffer* row, uint16_t columns, const uint8_t* probe, size_t probeLength,
                           CVPagePin* held, uint64_t skip, const CVRowBuffer* keysFirst, uint16_t keysFirstColumns) {
    if (!table_) {
        return 0;  // a held leaf comes only from a seek, which needs the table
    }
    const bool forward = direction == kForward;
    Walk o(table_, link_.index);
    // A leaf handed over by a seek is released on every way out, used or not.
    CVPagePin heldLeaf(o.store);
    if (held) {
        heldLeaf = std::move(*held);
    }
    stepNewKey_ = false;
    for (uint32_t guard = 0; guard < (1u << 24) + 2; ++guard) {
        if (link_.page == kCVNoPage) {
            return 0;
        }
        if (link_.page == (forward ? kCVPageAfterLast : kCVPageBeforeFirst)) {
            return 0;
        }
        if (link_.page == kCVPageBeforeFirst || link_.page == kCVPageAfterLast) {
            const uint32_t leaf = edgeLeaf(o, !forward);
            if (leaf == kCVNoPage) {
                if (cvCurrentSqlCode() < 0) {
                    link_.page = kCVNoPage;
                }
                return 0;
            }
            CVPagePin edge(o.store);
            uint8_t* p = pin(o, leaf, false, &edge);
            if (!p) {
                link_.page = kCVNoPage;
                return 0;
            }
            link_.page = leaf;
            link_.position = static_cast<int16_t>(forward ? -1 : count(p));
        }
        // Nothing below calls into the store before the leaf is let go: a cached leaf is read unpinned.
        CVPagePin ph(o.store);
        const uint8_t* p = nullptr;
        if (heldLeaf.data()) {
            ph = std::move(heldLeaf);
            p = ph.data();  // checked when the seek pinned it
        } else if (leafSeen_.data && leafSeen_.page == link_.page &&
                   leafSeen_.cacheChanges == cvPageCacheChanges(o.store) &&
                   leafSeen_.entryChanges == indexEntryChanges() && !cvStoreFailed(o.store)) {
            p = leafSeen_.data;
            cvPageCountPeek(o.store);
        } else if (!(p = readPage(o, link_.page, &leafFrame_, &ph))) {
            leafSeen_.data = nullptr;
            link_.page = kCVNoPage;
            return 0;
        } else {
            leafSeen_ = LeafSeen{p, link_.page, cvPageCacheChanges(o.store), indexEntryChanges()};
        }
        const int32_t n = count(p);
        int32_t pos = link_.position + (forward ? 1 : -1);
        if (pos < 0 || pos >= n) {
            const uint32_t next = cvGetUint24(p + (forward ? kLeafNext : kLeafPrev));
            ph.Release();
            if (next == kCVPageAfterLast || next == kCVPageBeforeFirst) {
                // Past the end nothing is passed over: a step back meets the last key again.
                haveLastKey_ = false;
                link_.page = forward ? kCVPageAfterLast : kCVPageBeforeFirst;
                link_.position = 0;
                link_.currentRow = 0;
                return 0;
            }
            if (direction != leafDirection_) {
                leafDirection_ = direction;
                leavesEntered_ = 0;
            }
            CVPagePin nh(o.store);
            uint8_t* np = ++leavesEntered_ > cvStorePageBound(o.store) ? nullptr
                                                                        : pinNeighbour(o, link_.page, next, forward, &nh);
            if (!np) {
                if (cvCurrentSqlCode() >= 0) {
                    damaged();  // more leaves in one direction than the file has pages: a circle
                }
                link_.page = kCVNoPage;
                return 0;
            }
            link_.page = next;
            link_.position = static_cast<int16_t>(forward ? -1 : count(np));
            continue;
        }
        link_.position = static_cast<int16_t>(pos);
        const uint8_t* entry = leafEntry(o, p, static_cast<uint32_t>(pos));
        const uint32_t rid = cvGetUint24(entry);
        endOrder_ =
            static_cast<int8_t>(endPrefixLength_ ? comparePrefix(entry + kLinkSize, endPrefix_, endPrefixLength_) : 0);
        if (endOrder_ == (forward ? 1 : -1) && direction == endDirection_) {
            // Past the end prefix of this direction: the walk ends on this entry without its row being read.
            ph.Release();
            ++cvCurrent().workCounter;
            link_.currentRow = rid;
            haveLastKey_ = false;
            return 0;
        }
        if (probe && comparePrefix(probe, entry + kLinkSize, probeLength) != 0) {
            // Prefix bytes that differ mean keys that differ: the walk of equal keys ends here, on this entry,
            // without its row being read.
            ph.Release();
            ++cvCurrent().workCounter;
            link_.currentRow = rid;
            haveLastKey_ = false;
            return 0;
        }
        if (probe == seekProbe_ && endPrefixLength_ == 0) {
            // A match of the seek's key: whether the next step in this direction ends the walk is on this leaf.
            const int32_t after = pos + (forward ? 1 : -1);
            walkEnd_.known = false;
            if (after >= 0 && after < n) {
                const uint8_t* nextEntry = leafEntry(o, p, static_cast<uint32_t>(after));
                // The seek's search may have found the next entry above the key by its row already.
                const bool aboveKnown = forward && static_cast<uint32_t>(after) == seekAbove_ &&
                                        link_.page == seekLeaf_ && seekEntryChanges_ == indexEntryChanges();
                if (aboveKnown || comparePrefix(probe, nextEntry + kLinkSize, probeLength) != 0) {
                    walkEnd_.known = true;
                    walkEnd_.chainEnd = false;
                    walkEnd_.endRow = cvGetUint24(nextEntry);
                }
            } else {
                const uint32_t next = cvGetUint24(p + (forward ? kLeafNext : kLeafPrev));
                if (next == kCVPageAfterLast || next == kCVPageBeforeFirst) {
                    walkEnd_.known = true;
                    walkEnd_.chainEnd = true;
                }
            }
            if (walkEnd_.known) {
                walkEnd_.direction = direction;
                walkEnd_.page = link_.page;
                walkEnd_.position = link_.position;
                walkEnd_.entryChanges = indexEntryChanges();
            }
        }
        uint8_t prefix[kCVMaxHashSize];
        if (keysFromEntries_ && row) {
            if (skipEqualKeys_ && haveLastKey_ && comparePrefix(lastKey_, entry + kLinkSize, o.h) == 0) {
                // The reader has this key already: the rest of its run on this leaf goes too, without the leaf
                // being looked up again for each entry.
                for (int32_t a = pos + (forward ? 1 : -1);
                     a >= 0 && a < n &&
                     comparePrefix(lastKey_, leafEntry(o, p, static_cast<uint32_t>(a)) + kLinkSize, o.h) == 0;
                     a += forward ? 1 : -1) {
                    link_.position = static_cast<int16_t>(a);
                }
                ph.Release();
                continue;
            }
            std::memcpy(prefix, entry + kLinkSize, o.h);
        }
        if (const int32_t ahead = pos + (forward ? 1 : -1); row && ahead >= 0 && ahead < n) {
            // The next step's row entry lies on a directory leaf of its own: its read overlaps this row's. An
            // entry of this key that the next step passes over needs no row.
            const uint8_t* next = leafEntry(o, p, static_cast<uint32_t>(ahead));
            if (!(keysFromEntries_ && skipEqualKeys_ && comparePrefix(next + kLinkSize, entry + kLinkSize, o.h) == 0)) {
                cvRowDirPrefetch(table_, cvGetUint24(next));
            }
        }
        ph.Release();
        ++cvCurrent().workCounter;
        link_.currentRow = rid;
        if (!row) {
            return rid;
        }
        uint8_t owner = 0;
        uint16_t flags = 0;
        uint32_t address = 0;
        uint32_t rowId = 0;
        if (const int seen = visibleVersion(rid, &rowId, &address, &owner, &flags); seen <= 0) {
            if (seen == 0) {
                continue;
            }
            link_.page = kCVNoPage;
            return 0;
        }
        if (keysFromEntries_ && cvDecodeKeyPrefix(*o.x, prefix, row)) {
            row->SetStatus(owner, flags);
            // An equal key would have been passed over: this one differs from the last one stopped on.
            stepNewKey_ = skipEqualKeys_ && haveLastKey_;
            std::memcpy(lastKey_, prefix, o.h);
            haveLastKey_ = true;
            return rowId;
        }
        haveLastKey_ = false;  // a prefix that does not tell its key (NULL or not) is never skipped over
        if (keysFirst != nullptr) {
            if (!cvRowFetchKeys(row, rowId, o.x->keyDecodeCount)) {
                return 0;
            }
            if (compareKeyColumns(*table_, *o.x, keysFirstColumns, *keysFirst, *row) != 0) {
                stepKeyDiffered_ = true;
                return rowId;
            }
        }
        if (!cvRowFetchAt(row, rowId, columns, address, owner, flags, skip)) {
            return 0;
        }
        return rowId;
    }
    damaged();
    return 0;
}

bool CVIndexScan::EndOfWalkKnown(int direction) {
    const WalkEnd& end = walkEnd_;
    walkEnd_.known = false;
    if (end.direction != direction || end.page != link_.page || end.position != link_.position ||
        end.entryChanges != indexEntryChanges() || endPrefixLength_ != 0) {
        return false;
    }
    // As step leaves the scan past the end of the chain, or on the entry of another prefix.
    if (end.chainEnd) {
        link_.page = direction == kForward ? kCVPageAfterLast : kCVPageBeforeFirst;
        link_.position = 0;
        link_.currentRow = 0;
        return true;
    }
    link_.position = static_cast<int16_t>(link_.position + (direction == kForward ? 1 : -1));
    link_.currentRow = end.endRow;
    endOrder_ = 0;
    haveLastKey_ = false;
    stepNewKey_ = false;
    ++cvCurrent().workCounter;
    return true;
}

uint32_t CVIndexScan::StepRow(int direction, const CVRowBuffer& key, uint16_t k, CVRowBuffer* row, uint16_t columns,
                              uint64_t skip) {
    if (!table_) {
        return 0;
    }
    // The key's prefix, compared with each entry stepped onto, ends the walk at the first entry of another
    // key without reading its row, and where it is exact an equal entry needs no comparison of rows.
    Op o(table_, link_.index);
    o.SetProbe(key, k, 0);
    const uint32_t rid =
        step(direction, row, std::max(o.x->keyDecodeCount, columns), o.prefix, o.prefixLength, nullptr, skip);
    if (!rid) {
        return 0;
    }
    return o.exact || compareKeys(o, key, *row) == 0 ? rid : 0;
}

uint32_t CVIndexScan::StepSeekRow(int direction, const CVRowBuffer& key, uint16_t k, CVRowBuffer* row,
                                  uint16_t columns, uint64_t skip) {
    if (!table_) {
        return 0;
    }
    const CVIndexDescriptor& x = table_->indexes[link_.index];
    const uint16_t keyColumns = std::min(k, x.KeyCount());
    if (!seekProbeKept_ || seekProbeColumns_ != keyColumns) {
        return StepRow(direction, key, k, row, columns, skip);
    }
    // The seek built this key's prefix: every step of its walk compares the entries with that one.
    if (walkEnd_.known && EndOfWalkKnown(direction)) {
        return 0;
    }
    const bool keysFirst = !seekProbeExact_ && row != nullptr && seekWalkSteps_++ == 1;
    stepKeyDiffered_ = false;
    const uint32_t rid = step(direction, row, std::max(x.keyDecodeCount, columns), seekProbe_, seekProbeLength_,
                              nullptr, skip, keysFirst ? &key : nullptr, keyColumns);
    if (!rid || stepKeyDiffered_) {
        return 0;
    }
    // Keys read first were equal: the row read after them is that row. The entry the seek's search found
    // of the key is (a version that changed no key holds it too).
    const bool equalAtSeek = link_.position >= 0 && static_cast<uint32_t>(link_.position) == seekEqualAt_ &&
                             link_.page == seekLeaf_ && seekEntryChanges_ == indexEntryChanges();
    return keysFirst || seekProbeExact_ || equalAtSeek || compareKeyColumns(*table_, x, keyColumns, key, *row) == 0
               ? rid
               : 0;
}

bool CVIndexScan::SeekKey(uint32_t rowId, CVEqualMarks* marks, uint16_t k, const CVRowBuffer& key, bool skipEqual) {
    return seek(rowId, marks, k, key, skipEqual, nullptr);
}

bool CVIndexScan::SeekAndStep(uint32_t seekRowId, uint16_t k, const CVRowBuffer& key, CVRowBuffer* row,
                              uint16_t columns, bool* stepped, uint32_t* rowId, uint64_t skip) {
    *stepped = false;
    *rowId = 0;
    CVPagePin leaf(table_ ? table_->rows->store : nullptr);
    if (!seek(seekRowId, nullptr, k, key, false, &leaf)) {
        return false;
    }
    if (!seekProbeExact_) {
        return true;
    }
    *stepped = true;
    *rowId = step(kForward, row, std::max(table_->indexes[link_.index].keyDecodeCount, columns), seekProbe_,
                  seekProbeLength_, &leaf, skip);
    return true;
}

namespace {
// A seek's search of a leaf memoises the wide prefixes of the entries it compares at its first steps, as the
// separators' are (in the slots that no separator holds): they compare the same few entries whichever key
// it seeks there. For a key sought lately (a detail opened again) it memoises every entry it compares: its
// later steps meet the same entries again. A key sought once pays for no memo of entries that no search
// compares again. An insertion's search is not a seek (a load would fill the memo with entries of rows that
// no search compares again).
constexpr uint32_t kLeafMemoSteps = 4;
constexpr uint32_t kLeafMemoStepsOfKeySoughtLately = 64;

// Whether the probe's key (its index and wide prefix) was most likely sought by one of the last seeks: their
// fingerprints are kept (under the engine mutex, as every index operation), and one met by another key
// costs only a memo.
bool soughtLately(Op& o) {
    static std::array<uint64_t, 4096> recent{};
    if (!wideKeysServe(o)) {
        return false;
    }
    uint64_t h = cvHashMix(reinterpret_cast<uintptr_t>(o.t), o.x->number);
    for (size_t i = 0; i < o.wideLength; i += sizeof(uint64_t)) {
        uint64_t word = 0;
        std::memcpy(&word, o.wide + i, std::min(sizeof word, o.wideLength - i));
        h = cvHashMix(h, word);
    }
    h |= 1;  // 0: an empty slot
    uint64_t& slot = recent[(h >> 11) % recent.size()];
    const bool seen = slot == h;
    slot = h;
    return seen;
}
}  // namespace

bool CVIndexScan::seek(uint32_t rowId, CVEqualMarks* marks, uint16_t k, const CVRowBuffer& key, bool skipEqual,
                       CVPagePin* keep) {
    if (!table_ || !cvIndexLoadRoot(table_, link_.index)) {
        return false;
    }
    Op o(table_, link_.index);
    setWideProbe(o, key, k, rowId);
    o.wantMarks = marks != nullptr || skipEqual;
    walkEnd_.known = false;
    seekProbeKept_ = true;
    seekProbeExact_ = o.exact;
    seekWalkSteps_ = 0;
    seekProbeColumns_ = o.keyColumns;
    seekProbeLength_ = static_cast<uint8_t>(o.prefixLength);
    std::memcpy(seekProbe_, o.prefix, o.prefixLength);
    leavesEntered_ = 0;
    haveLastKey_ = false;
    stepNewKey_ = false;
    endOrder_ = 0;
    uint32_t page = o.x->root;
    if (page == kCVNoPage) {
        link_.page = kCVPageBeforeFirst;
        link_.position = 0;
        return true;
    }
    // Without marks to note, an exact probe is decided by the entries' bytes alone.
    const bool exactOnly = o.exact && !o.wantMarks;
    CVPagePin ph(o.store);
    uint8_t* p = nullptr;
    for (int depth = 0;; ++depth) {
        p = depth > kMaxDepth ? nullptr : pin(o, page, false, &ph);
        if (!p || o.failed) {
            ph.Release();
            link_.page = kCVNoPage;
            return depth > kMaxDepth ? damaged() : false;
        }
        if (isLeaf(p)) {
            break;
        }
        const uint32_t child = innerChild(o, p, exactOnly ? exactChildSearch(o, p) : childSearch(o, p));
        ph.Release();
        page = child;
    }
    o.leafMemoSteps = soughtLately(o) ? kLeafMemoStepsOfKeySoughtLately : kLeafMemoSteps;
    uint32_t above = UINT32_MAX;
    bool keyAtPos = false;
    uint32_t pos = exactOnly ? exactLeafSearch(o, p) : leafSearch(o, p, true, &above, &keyAtPos);
    seekLeaf_ = page;
    seekAbove_ = o.failed ? UINT32_MAX : above;
    seekEqualAt_ = o.failed || !keyAtPos ? UINT32_MAX : pos;
    seekEntryChanges_ = indexEntryChanges();
    o.marks.foundEntry = false;
    // An exact probe without marks meets its very entry where prefix and row id are equal. Any probe is on
    // its very entry only where that carries the probe's row id: without marks to note, an entry of another
    // row (a seek before or after the equal keys) is not compared again, nor its row read.
    const uint8_t* at = pos < count(p) ? leafEntry(o, p, pos) : nullptr;
    const bool equal =
        at != nullptr && (exactOnly ? compareExactEntry(o, at) == 0
                                    : (o.wantMarks || cvGetUint24(at) == o.rowId) &&
                                          compareEntry(o, at, true) == 0 && o.marks.foundEntry);
    link_.page = page;
    link_.position = static_cast<int16_t>(equal ? static_cast<int32_t>(pos) : static_cast<int32_t>(pos) - 1);
    if (keep && !o.failed && !skipEqual) {
        *keep = std::move(ph);
    } else {
        ph.Release();
    }
    if (o.failed) {
        return false;
    }
    if (skipEqual && (o.x->flags & (kCVIndexUnique | kCVIndexUniqueKey | kCVIndexForeignKey))) {
        const bool foreign = (o.x->flags & kCVIndexForeignKey) != 0;
        LeafBudget budget(o.store);
        for (uint32_t from = kCVPageBeforeFirst;;) {
            if (foreign && o.marks.liveDuplicate) {
                break;
            }
            p = from == kCVPageBeforeFirst ? pin(o, link_.page, false, &ph) : pinNeighbour(o, from, link_.page, true, &ph);
            from = kCVPageBeforeFirst;
            if (!p) {
                link_.page = kCVNoPage;
                return false;
            }
            int32_t next = link_.position + 1;
            if (next >= count(p)) {
                const uint32_t after = cvGetUint24(p + kLeafNext);
                ph.Release();
                if (after == kCVPageAfterLast) {
                    break;
                }
                if (!budget.Enter()) {
                    link_.page = kCVNoPage;
                    return false;
                }
                from = link_.page;
                link_.page = after;
                link_.position = -1;
                continue;
            }
            const int r = compareEntry(o, leafEntry(o, p, static_cast<uint32_t>(next)), false);
            ph.Release();
            if (o.failed) {
                return false;
            }
            link_.position = static_cast<int16_t>(next);
            if (r != 0) {
                break;  // on the first entry that differs
            }
        }
    }
    if (marks) {
        *marks = o.marks;
    }
    return true;
}

uint32_t CVIndexScan::CurrentRow(CVRowBuffer* row, uint32_t rowId) {
    if (!table_ || link_.page == kCVNoPage || link_.page == kCVPageBeforeFirst || link_.page == kCVPageAfterLast ||
        link_.position < 0) {
        return 0;
    }
    Walk o(table_, link_.index);
    CVPagePin ph(o.store);
    uint8_t* p = pin(o, link_.page, false, &ph);
    if (!p) {
        return 0;
    }
    uint32_t rid = 0;
    if (link_.position < count(p)) {
        rid = cvGetUint24(leafEntry(o, p, static_cast<uint32_t>(link_.position)));
    }
    ph.Release();
    if (rid && rid != rowId && row && !cvRowFetch(row, rid, kCVAllColumns)) {
        return 0;
    }
    return rid;
}
