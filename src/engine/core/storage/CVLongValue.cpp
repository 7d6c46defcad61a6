/*
 * Keeps long byte strings as chains of records and moves bytes in and out of them through a stream
 * that holds at most one record pinned between calls. The caller's 8-byte reference is the shared
 * state: writing stores the first record id and the growing length in it, reading takes its start
 * and expected length from it. A writer calls Create or an open, then Write (or Reserve, fill,
 * Advance), and last Finish; a reader opens and pulls bytes with Read or ReadSpan, which move on
 * through NextPage. The functions at the end check, release and copy whole chains. Chain walks are
 * bounded by maxChain, so looping links end in an error.
 */
#include "engine/core/storage/CVLongValue.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/CVErrorPost.h"

namespace {

constexpr int kMaxReferences = 255;          // the count byte saturates here: one more reference is refused
constexpr uint32_t kFirstRecordGuess = 16;    // a first record made before the value's size is known

// Both values end a chain; they differ in where the data of that last record ends, which dataEndOf
// works out.
bool chainEnd(uint32_t link) {
    return link == 0 || link == kCVLongLinkUntrimmed;
}

// More records than the file can hold means the links of a damaged chain run in a circle.
uint64_t maxChain(CVStore* store) {
    // With 10 pages of 4096 bytes in use the bound is 10 * 2048 + 1 = 20481 steps.
    return cvStoreProperty(store, CVStoreProperty::kPagesInUse) * (store->pageSize / 2u) + 1;
}

// The data end of a record (checked against the record: a damaged trailer is an error, not a wild read).
bool dataEndOf(const uint8_t* record, uint32_t length, uint32_t start, uint32_t* end) {
    if (length < start) {
        return false;
    }
    // Any other link, a next id or 0, means the data fills the record to its last byte, so there
    // is no trailer to read.
    if (cvGet32(record) != kCVLongLinkUntrimmed) {
        *end = length;
        return true;
    }
    const uint32_t last = record[length - 1];
    // The inverse of WriteTrailer; change both together. A 255-byte record with last byte 45 has
    // its data end at 4 + 45 = 49; a 1000-byte record with last byte 200 ends at 1000 - 200 = 800.
    const uint32_t e = length <= kCVLongShortRecord ? kCVLongLinkSize + last : (last <= length ? length - last : 0);
    if (e < start || e > length) {
        return false;
    }
    *end = e;
    return true;
}

}  // namespace

CVLongValueStream::CVLongValueStream(CVStore* store, uint8_t* reference, uint16_t objectHandle, uint16_t clusterKey)
    : store_(store), reference_(reference), objectHandle_(objectHandle), clusterKey_(clusterKey) {}

CVLongValueStream::~CVLongValueStream() {
    // Close does not trim the last record, but each Advance has already written its trailer, so
    // data written without a Finish can still be read back.
    Close();
}

uint32_t CVLongValueStream::KindId() const {
    // cvLongValueCopy makes the same choice for the records it allocates; the two have to agree.
    return cvKindId(objectHandle_ == kCVSpecialHandle ? CVKind::kObject : CVKind::kLongValues, objectHandle_);
}

void CVLongValueStream::Clear() {
    ReleasePage();
    recordsEntered_ = 0;
    current_ = 0;
    position_ = 0;
    offset_ = 0;
    writing_ = false;
    started_ = false;
}

// started_ stays false, so the first Read sets offset_ to the data start of this record, which
// depends on whether the reference names it as the first.
void CVLongValueStream::InitAtPage(uint32_t recordId) {
    Clear();
    current_ = recordId;
}

void CVLongValueStream::Create(int16_t temporaryOwner) {
    Clear();
    temporaryOwner_ = temporaryOwner;
    // Only the reference is zeroed: a chain it still names is not freed here, so the caller
    // releases that value beforehand.
    cvPut32(reference_, 0);
    cvPut32(reference_ + kCVLongReferenceLength, 0);
    writing_ = true;
}

bool CVLongValueStream::PinCurrent(bool write) {
    // A pin already held is kept as it is, whatever write asks for; a read pin does not become a
    // write pin here.
    if (pinned_) {
        return true;
    }
    if (current_ == 0) {
        return false;
    }
    uint8_t* data = write ? cvPagePinWrite(store_, current_, &pin_) : cvPagePinRead(store_, current_, &pin_);
    if (!data) {
        return false;
    }
    // The record must hold its link, and the first one its count byte too, before either is read.
    // pinned_ is still false here, so the pin is given back directly.
    if (pin_.length < DataStart()) {
        cvPageRelease(store_, &pin_);
        cvReportStorageError(kCVStorageRecordDamaged);
        return false;
    }
    pinned_ = true;
    return true;
}

void CVLongValueStream::ReleasePage() {
    if (pinned_) {
        cvPageRelease(store_, &pin_);
        pinned_ = false;
    }
}

// Unlike Clear, this leaves writing_ as it was.
void CVLongValueStream::Close() {
    ReleasePage();
    recordsEntered_ = 0;
    current_ = 0;
    position_ = 0;
    offset_ = 0;
    started_ = false;
}

bool CVLongValueStream::OpenForRead(const CVLongValuePosition* saved) {
    Clear();
    if (saved && saved->recordId) {
        current_ = saved->recordId;
        position_ = saved->position;
        offset_ = saved->offset;
        // Keeps the restored offset: with started_ false, Read would move back to the data start.
        started_ = true;
        return PinCurrent(false);
    }
    current_ = first();
    offset_ = kCVLongFirstDataStart;
    started_ = true;
    // An empty value has no record to pin and still opens; the first read then returns nothing.
    return current_ == 0 || PinCurrent(false);
}

bool CVLongValueStream::OpenForWrite(const CVLongValuePosition* saved) {
    Clear();
    writing_ = true;
    if (saved && saved->recordId) {
        current_ = saved->recordId;
        position_ = saved->position;
        offset_ = saved->offset;
        return PinCurrent(true);
    }
    current_ = first();
    offset_ = kCVLongFirstDataStart;
    return current_ == 0 || PinCurrent(true);
}

bool CVLongValueStream::OpenForAppend() {
    Clear();
    writing_ = true;
    current_ = first();
    if (current_ == 0) {
        return true;
    }
    uint64_t steps = 0;
    while (true) {
        if (!PinCurrent(false)) {
            return false;
        }
        uint32_t end = 0;
        if (!dataEndOf(pin_.data, pin_.length, DataStart(), &end)) {
            ReleasePage();
            cvReportStorageError(kCVStorageRecordDamaged);
            return false;
        }
        // position_ adds up data bytes only, so at the last record it is the length of the whole
        // chain, where new bytes go.
        position_ += end - DataStart();
        const uint32_t link = cvGet32(pin_.data);
        if (chainEnd(link)) {
            offset_ = end;
            // The walk pins for reading, and only the last record is turned into a writable one,
            // so the records passed over do not become dirty.
            cvRecordMarkDirty(store_, &pin_);
            return true;
        }
        if (++steps > maxChain(store_)) {
            ReleasePage();
            cvReportStorageError(kCVStorageRecordDamaged);  // a chain that loops
            return false;
        }
        ReleasePage();
        current_ = link;
    }
}

void CVLongValueStream::GetPosition(CVLongValuePosition* out) const {
    out->position = position_;
    out->recordId = current_;
    out->offset = offset_;
}

uint8_t* CVLongValueStream::Reserved() const {
    return pinned_ ? pin_.data + offset_ : nullptr;
}

// May return less than n, even with exact set, so callers loop as Write does. 0 means that n was 0
// or that no record could be allocated.
uint32_t CVLongValueStream::Reserve(uint32_t n, bool exact) {
    if (n == 0) {
        return 0;
    }
    if (pinned_) {
        uint32_t free = pin_.length - offset_;
        if (free >= n) {
            return n;
        }
        if (exact) {
            // Growth in place adds just what is missing: a 100-byte record filled to 90 has 10
            // free, so a request for 30 aims at 100 + 30 - 10 = 120. If the record cannot grow,
            // the bytes still free are handed out first.
            const uint32_t target = std::min<uint32_t>(pin_.length + n - free, store_->pageSize - 20u);
            if (target > pin_.length && cvStoreRecordGrow(store_, &pin_, target)) {
                free = pin_.length - offset_;
            }
        }
        // A new record is started only once this one has no free byte, because a record with a
        // next link counts as full to its end.
        if (free > 0) {
            return std::min(free, n);
        }
    }
    const bool isFirst = first() == 0;
    const uint32_t header = isFirst ? kCVLongFirstDataStart : kCVLongLinkSize;
    const uint32_t size =
        exact ? std::min<uint32_t>(header + n, kCVLongShortRecord) : (isFirst ? kFirstRecordGuess : kCVLongShortRecord);
    CVRecordHandle fresh;
    const uint32_t id = cvPageAllocate(store_, KindId(), size, &fresh, clusterKey_);
    if (id == 0) {
        return 0;
    }
    // The fresh record is a valid empty one from the start: the trailer is 0, or 1 in a first
    // record, where the count byte lies between link and data (4 + 1 = 5, the data start).
    cvPut32(fresh.data, kCVLongLinkUntrimmed);
    fresh.data[fresh.length - 1] = static_cast<uint8_t>(header - kCVLongLinkSize);
    if (isFirst) {
        fresh.data[kCVLongRefCountByte] = 1;
        cvPut32(reference_, id);
    } else if (pinned_) {
        // The old record's link is written while its pin is still held; pin_ is replaced right
        // after.
        cvPut32(pin_.data, id);
        ReleasePage();
    }
    pin_ = fresh;
    pinned_ = true;
    current_ = id;
    offset_ = header;
    return std::min(pin_.length - offset_, n);
}

void CVLongValueStream::WriteTrailer() {
    // A full record has data in its last byte, so no trailer may be written there; link 0 says so.
    if (offset_ == pin_.length) {
        cvPut32(pin_.data, 0);
        return;
    }
    cvPut32(pin_.data, kCVLongLinkUntrimmed);
    uint32_t unused = pin_.length - offset_;
    // One byte cannot count more than 255 unused bytes, so the record is cut to the data plus one
    // byte for the trailer.
    if (pin_.length > kCVLongShortRecord && unused > kCVLongShortRecord && cvStoreRecordShrink(store_, &pin_, offset_ + 1)) {
        unused = 1;
    }
    // The length is tested again because the shrink may have brought the record down to the short
    // form, which counts used bytes: data ending at 49 gives 49 - 4 = 45.
    pin_.data[pin_.length - 1] = static_cast<uint8_t>(pin_.length <= kCVLongShortRecord ? offset_ - kCVLongLinkSize : unused);
}

// n must not exceed what Reserve returned, and the bytes belong in place before the call. The
// length in the caller's reference grows at once, so that buffer has to outlive the writing.
void CVLongValueStream::Advance(uint32_t n) {
    offset_ += n;
    position_ += n;
    cvPut32(reference_ + kCVLongReferenceLength, cvLongValueLength(reference_) + n);
    WriteTrailer();
}

// If records come at the size asked for, 300 bytes go 11 into a first record of 16, 251 into one
// of 255 and 38 into another, which Finish cuts to 42.
size_t CVLongValueStream::Write(const void* bytes, size_t n) {
    const auto* source = static_cast<const uint8_t*>(bytes);
    size_t done = 0;
    while (done < n) {
        const uint32_t piece = static_cast<uint32_t>(std::min<size_t>(n - done, 65535));
        const uint32_t room = Reserve(piece, false);
        if (room == 0) {
            break;
        }
        std::memcpy(pin_.data + offset_, source + done, room);
        Advance(room);
        done += room;
    }
    return done;
}

bool CVLongValueStream::Finish() {
    if (!pinned_) {
        return true;
    }
    // After the cut the data fills the record, so link 0 replaces the untrimmed mark. If the
    // record is full already or cannot shrink, WriteTrailer picks the right form.
    if (offset_ < pin_.length && cvStoreRecordShrink(store_, &pin_, offset_)) {
        cvPut32(pin_.data, 0);
    } else {
        WriteTrailer();
    }
    ReleasePage();
    writing_ = false;
    return true;
}

// Needs a pinned record. 0 reports damage and cannot be mistaken for an end, since data starts at
// 4 or 5.
uint32_t CVLongValueStream::DataEnd() {
    uint32_t end = 0;
    if (!dataEndOf(pin_.data, pin_.length, DataStart(), &end)) {
        cvReportStorageError(kCVStorageRecordDamaged);
        return 0;
    }
    return end;
}

bool CVLongValueStream::NextPage() {
    if (!pinned_ && !PinCurrent(false)) {
        return false;
    }
    // The link is read before the release, as the record's bytes may not be touched without the
    // pin.
    const uint32_t link = cvGet32(pin_.data);
    ReleasePage();
    if (chainEnd(link)) {
        current_ = 0;
        if (!writing_ && position_ < cvLongValueLength(reference_)) {
            cvReportStorageError(kCVStorageRecordDamaged);  // the chain ends before the value does: never a value cut short
        }
        return false;
    }
    // A link back to the record itself, or more records than the file can hold: the chain loops.
    if (link == current_ || ++recordsEntered_ > maxChain(store_)) {
        current_ = 0;
        cvReportStorageError(kCVStorageRecordDamaged);
        return false;
    }
    current_ = link;
    // A record reached through a link is not the first, so its data follows the link word
    // directly.
    offset_ = kCVLongLinkSize;
    return PinCurrent(false);
}

uint32_t CVLongValueStream::BytesLeftInPage() {
    if (!pinned_ && !PinCurrent(writing_)) {
        return 0;
    }
    // For a writer the whole rest of the record is room; for a reader only the bytes up to the
    // data end count.
    if (writing_) {
        return pin_.length - offset_;
    }
    const uint32_t end = DataEnd();
    return end > offset_ ? end - offset_ : 0;
}

size_t CVLongValueStream::Read(void* buffer, size_t n) {
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    if (!started_) {
        started_ = true;
        if (current_ == 0) {
            current_ = first();
        }
        offset_ = DataStart();
    }
    while (done < n && current_ != 0) {
        if (!PinCurrent(false)) {
            break;
        }
        const uint32_t end = DataEnd();
        if (end == 0) {
            break;
        }
        if (offset_ < DataStart() || offset_ > end) {
            // A restored offset may lie outside the data; without the clamp, end - offset_ could
            // wrap to a huge count.
            offset_ = std::clamp(offset_, DataStart(), end);
        }
        const uint32_t take = static_cast<uint32_t>(std::min<size_t>(end - offset_, n - done));
        if (out) {
            std::memcpy(out + done, pin_.data + offset_, take);
        }
        offset_ += take;
        position_ += take;
        done += take;
        // At the end of the last record the stream moves on even if the request is satisfied, so
        // that NextPage compares the bytes read with the length. In other records it waits for the
        // next call.
        if (offset_ == end && (done < n || chainEnd(cvGet32(pin_.data)))) {
            if (!NextPage()) {
                break;
            }
        }
    }
    return done;
}

// The span points into the pinned record and holds until the stream drops that pin. It does not
// cross records, so *count may be below n while more data follows.
const uint8_t* CVLongValueStream::ReadSpan(uint32_t n, uint32_t* count) {
    *count = 0;
    if (!HasMore()) {
        return nullptr;
    }
    const uint32_t end = DataEnd();
    const uint32_t take = std::min(end - offset_, n);
    const uint8_t* span = pin_.data + offset_;
    offset_ += take;
    position_ += take;
    *count = take;
    return span;
}

bool CVLongValueStream::HasMore() {
    if (!started_) {
        started_ = true;
        current_ = first();
        offset_ = kCVLongFirstDataStart;
    }
    // Records without unread data are passed over, so on true the stream is pinned at an unread
    // byte, which ReadSpan relies on.
    while (current_ != 0) {
        if (!PinCurrent(false)) {
            return false;
        }
        const uint32_t end = DataEnd();
        if (offset_ < end) {
            return true;
        }
        if (!NextPage()) {
            return false;
        }
    }
    return false;
}

bool CVLongValueStream::AdjustRefCount(int delta) {
    const uint32_t head = first();
    // An empty value has no record and so no count: adding or dropping a reference succeeds
    // without effect.
    if (head == 0) {
        return true;
    }
    // The inner block ends the write pin on the first record before the chain is freed below.
    int count = 0;
    {
        CVRecordPin record(store_);
        if (!record.Write(head)) {
            return false;
        }
        if (record.length() < kCVLongFirstDataStart) {
            cvReportStorageError(kCVStorageRecordDamaged);
            return false;
        }
        count = record.data()[kCVLongRefCountByte] + delta;
        record.data()[kCVLongRefCountByte] = static_cast<uint8_t>(std::clamp(count, 0, kMaxReferences));
    }
    if (count >= kMaxReferences) {
        cvSetError(kCVErrTooManyReferences);
        return false;
    }
    // With two rows sharing a value, one release takes the count from 2 to 1 and stops here, the
    // chain and this reference unchanged; the next takes it to 0 and frees.
    if (count > 0) {
        return true;
    }
    // Last reference: free the chain, reading each link before its record goes.
    Close();
    uint32_t id = head;
    for (uint64_t steps = 0; id != 0 && !chainEnd(id); ++steps) {
        if (steps > maxChain(store_)) {
            cvReportStorageError(kCVStorageRecordDamaged);  // a chain that loops
            return false;
        }
        CVRecordPin record(store_);
        if (!record.Read(id)) {
            return false;
        }
        // A record too short for a link ends the walk but is still freed.
        const uint32_t next = record.length() >= kCVLongLinkSize ? cvGet32(record.data()) : 0;
        record.Release();
        cvPageFree(store_, id);
        id = next;
    }
    cvPut32(reference_, 0);
    cvPut32(reference_ + kCVLongReferenceLength, 0);
    return true;
}

bool CVLongValueStream::Release() {
    return AdjustRefCount(-1);
}

bool cvLongValueLengthFits(const CVStore* store, const uint8_t* reference) {
    uint64_t held = 0;
    for (const auto& file : store->files) {
        held += file ? file->Size() : 0;
    }
    if (cvLongValueLength(reference) > held) {
        cvReportStorageError(kCVStorageRecordDamaged);
        return false;
    }
    return true;
}

bool cvLongValueCheck(CVStore* store, const uint8_t* reference, CVLongValueRecords* records) {
    const uint32_t length = cvLongValueLength(reference);
    uint32_t id = cvLongValueFirst(reference);
    if (id == 0) {
        return true;  // no chain (an empty value or NULL)
    }
    if (records) {
        const auto seen = records->find(id);
        if (seen != records->end()) {
            if (seen->second) {
                return true;  // a value several rows share: its chain was followed from its first record
            }
            cvReportStorageError(kCVStorageRecordDamaged);  // another chain runs into this value's first record
            return false;
        }
    }
    // 64 bits, so the sum over a damaged chain does not wrap round to a matching 32-bit length.
    uint64_t bytes = 0;
    for (uint64_t steps = 0;; ++steps) {
        // Each record is entered with whether it starts a chain; a failed insert means it was met
        // before, in this chain or an earlier one.
        if (steps > maxChain(store) || (records && !records->emplace(id, steps == 0).second)) {
            cvReportStorageError(kCVStorageRecordDamaged);  // the chain loops, or runs into another value's records
            return false;
        }
        CVRecordPin record(store);
        const uint8_t* data = record.Read(id);
        if (!data) {
            return false;
        }
        const uint32_t start = steps == 0 ? kCVLongFirstDataStart : kCVLongLinkSize;
        uint32_t end = 0;
        const bool sound = dataEndOf(data, record.length(), start, &end);
        const uint32_t link = record.length() >= kCVLongLinkSize ? cvGet32(data) : 0;
        record.Release();
        if (!sound) {
            cvReportStorageError(kCVStorageRecordDamaged);
            return false;
        }
        bytes += end - start;
        if (chainEnd(link)) {
            break;
        }
        id = link;
    }
    if (bytes != length) {
        cvReportStorageError(kCVStorageRecordDamaged);  // the chain holds more or fewer bytes than the row says
        return false;
    }
    return true;
}

bool cvLongValueRelease(CVStore* store, uint16_t objectHandle, uint8_t* reference) {
    CVLongValueStream stream(store, reference, objectHandle);
    return stream.Release();
}

bool cvLongValueCopy(CVStore* store, uint16_t objectHandle, uint8_t* reference) {
    uint32_t id = cvLongValueFirst(reference);
    if (id == 0) {
        return true;
    }
    const uint32_t kindId =
        cvKindId(objectHandle == kCVSpecialHandle ? CVKind::kObject : CVKind::kLongValues, objectHandle);
    // The new reference is built aside, so the caller's stays unchanged if the copy fails. The old
    // chain's count is not lowered either way.
    uint8_t copy[kCVLongReferenceSize] = {};
    cvPut32(copy + kCVLongReferenceLength, cvLongValueLength(reference));
    std::vector<uint8_t> piece;
    uint32_t previous = 0;
    bool ok = true;
    for (uint64_t steps = 0; id != 0 && !chainEnd(id) && ok; ++steps) {
        if (steps > maxChain(store)) {
            cvReportStorageError(kCVStorageRecordDamaged);  // a chain that loops
            ok = false;
            break;
        }
        CVRecordPin record(store);
        if (!record.Read(id)) {
            ok = false;
            break;
        }
        // The bytes are taken out first because the same pin object serves the source, the new
        // record and the previous one in turn.
        piece.assign(record.data(), record.data() + record.length());
        record.Release();
        // A record too short for its link (and, first, its count) comes from a damaged file: copying it would
        // read and write past its end.
        if (piece.size() < (previous == 0 ? kCVLongFirstDataStart : kCVLongLinkSize)) {
            cvReportStorageError(kCVStorageRecordDamaged);
            ok = false;
            break;
        }
        const uint32_t next = cvGet32(piece.data());
        const uint32_t fresh = record.Allocate(kindId, static_cast<uint32_t>(piece.size()));
        if (fresh == 0) {
            ok = false;
            break;
        }
        std::memcpy(record.data(), piece.data(), piece.size());
        if (previous == 0) {
            record.data()[kCVLongRefCountByte] = 1;
            cvPut32(copy, fresh);
        }
        // The untrimmed mark is kept, since the copied trailer byte needs it. A next id becomes 0
        // until the following copy exists, so a release after a failure never runs into the
        // source's records.
        cvPut32(record.data(), chainEnd(next) ? next : 0);
        if (previous != 0) {
            if (!record.Write(previous)) {
                ok = false;
                break;
            }
            // The previous copy gets its link only now that the id of its successor is known.
            cvPut32(record.data(), fresh);
        }
        record.Release();
        previous = fresh;
        id = next;
    }
    if (!ok) {
        // Gives back the part already copied; the first failure stays the one posted.
        (void)cvLongValueRelease(store, objectHandle, copy);
        return false;
    }
    std::memcpy(reference, copy, 8);
    return true;
}
