// The catalog record: reader and writer of tagged fields.
#include <cstring>

#include "engine/core/db/CVCatalog.h"

// Turns values into a byte stream of tagged fields and back, with the same Exchange calls serving
// both directions. OpenWrite or OpenRead sets the mode and resets the shared position and error
// bits. Writing appends through PutNumber; reading lets Seek move the position forward to a tag,
// stepping over other fields with SkipData. A failed read doesn't stop the sequence: it sets error
// bits and leaves zero or empty values, so callers look at Errors afterwards.
void cvCatalogScramble(uint32_t tag, uint8_t* data, size_t length) {
    const uint8_t s = static_cast<uint8_t>(tag ^ (tag >> 8));
    for (size_t i = 0; i < length; ++i) {
        // The sum wraps at 8 bits. Tag 5 gives s = 5 and the sequence 0x60, 0xBB, 0x16.
        data[i] ^= static_cast<uint8_t>(s + (i + 1) * kCVScrambleConstant);
    }
}

// Runs at least once, so 0 still takes one byte. 300 becomes 0xAC 0x02: the low seven bits with
// the continue bit, then 2.
void CVCatalogRecord::PutNumber(uint64_t v) {
    do {
        uint8_t b = v & 0x7F;
        v >>= 7;
        if (v) {
            b |= 0x80;
        }
        bytes_.push_back(b);
    } while (v);
}

bool CVCatalogRecord::GetNumber(uint64_t* v) {
    *v = 0;
    // Ten groups cover 64 bits; a tenth byte that still has its continue bit set fails the read.
    for (unsigned shift = 0; shift < 70; shift += 7) {
        if (pos_ >= bytes_.size()) {
            errors_ |= kCVRecordTransferFailed;
            return false;
        }
        const uint8_t b = bytes_[pos_++];
        if (shift < 64) {
            *v |= static_cast<uint64_t>(b & 0x7F) << shift;
        }
        if (!(b & 0x80)) {
            return true;
        }
    }
    errors_ |= kCVRecordTransferFailed;
    return false;
}

void CVCatalogRecord::OpenWrite() {
    bytes_.clear();
    pos_ = 0;
    writing_ = true;
    errors_ = 0;
    bytes_.push_back(0);
    uint8_t zero = 0;
    // Needs writing_ already set, or this call would search the buffer instead of appending.
    ExchangeField(kCVCatalogStartTag, kCVFieldByte, &zero, 1);
}

void CVCatalogRecord::OpenRead(std::vector<uint8_t> bytes) {
    bytes_ = std::move(bytes);
    writing_ = false;
    errors_ = 0;
    pos_ = 0;
    uint64_t first = 0;
    // Only the leading 0 is consumed here. The start field stays in the stream, so the first seek
    // for another tag passes over it and sets kCVRecordFieldSkipped.
    if (!GetNumber(&first) || first != 0) {
        errors_ |= kCVRecordTransferFailed;
        pos_ = bytes_.size();
    }
}

void CVCatalogRecord::Finish() {
    // Without the end field, a search for a missing tag runs off the bytes and reports a failed
    // transfer instead of a reached end.
    if (writing_) {
        ExchangeMarker(kCVCatalogEndTag);
    }
}

bool CVCatalogRecord::SkipData(uint8_t kind) {
    uint64_t length = 0;
    switch (kind) {
        case kCVFieldByte:
            if (pos_ >= bytes_.size()) {
                return false;
            }
            ++pos_;
            return true;
        case kCVFieldNumber:
            return GetNumber(&length);
        case kCVFieldMarker:
        case kCVFieldNull:
        case kCVFieldScrambledNull:
            return true;
        case kCVFieldBytes:
        case kCVFieldScrambled:
            // Comparing with the bytes left, rather than adding length to pos_, keeps a huge
            // length from overflowing.
            if (!GetNumber(&length) || length > bytes_.size() - pos_) {
                return false;
            }
            pos_ += static_cast<size_t>(length);
            return true;
        default:
            // The size of an unknown kind can't be known, so the search can't continue past it.
            return false;
    }
}

// Peeks only: the position is restored, so the field can still be read. An unreadable tag also
// sets the transfer error bit.
uint32_t CVCatalogRecord::NextTag() {
    const size_t save = pos_;
    uint64_t tag = 0;
    if (!GetNumber(&tag)) {
        pos_ = save;
        return kCVCatalogEndTag;
    }
    pos_ = save;
    return static_cast<uint32_t>(tag);
}

// Finds the first match from the current position onward, so repeated tags are read one after
// another by repeated calls. On success the position is at the data, with any length already
// consumed.
bool CVCatalogRecord::Seek(uint32_t tag, uint8_t* kind, uint64_t* length) {
    while (pos_ < bytes_.size()) {
        const size_t start = pos_;
        uint64_t t = 0, k = 0;
        if (!GetNumber(&t) || !GetNumber(&k)) {
            break;
        }
        if (t == kCVCatalogEndTag) {
            pos_ = start;  // the end stays for later seeks
            errors_ |= kCVRecordEndReached;
            return false;
        }
        if (t == tag) {
            *kind = static_cast<uint8_t>(k);
            *length = 0;
            if ((k & 0x30) == 0x10 && (k == kCVFieldBytes || k == kCVFieldScrambled)) {
                if (!GetNumber(length) || *length > bytes_.size() - pos_) {
                    errors_ |= kCVRecordTransferFailed;
                    pos_ = bytes_.size();
                    return false;
                }
            }
            return true;
        }
        if (!SkipData(static_cast<uint8_t>(k))) {
            break;
        }
        errors_ |= kCVRecordFieldSkipped;
    }
    errors_ |= kCVRecordTransferFailed;
    // Parking at the end makes every later seek fail too, instead of reading from the middle of a
    // field.
    pos_ = bytes_.size();
    return false;
}

void CVCatalogRecord::ExchangeField(uint32_t tag, uint8_t kind, void* variable, unsigned size) {
    if (writing_) {
        PutNumber(tag);
        PutNumber(kind);
        if (kind == kCVFieldByte) {
            bytes_.push_back(*static_cast<uint8_t*>(variable));
        } else if (kind == kCVFieldNumber) {
            uint64_t v = 0;
            switch (size) {
                case 1:
                    v = *static_cast<uint8_t*>(variable);
                    break;
                case 2:
                    v = *static_cast<uint16_t*>(variable);
                    break;
                case 4:
                    v = *static_cast<uint32_t*>(variable);
                    break;
                default:
                    v = *static_cast<uint64_t*>(variable);
                    break;
            }
            PutNumber(v);
        }
        return;
    }
    uint64_t v = 0;
    uint8_t k = 0;
    uint64_t length = 0;
    const size_t save = pos_;
    if (Seek(tag, &k, &length)) {
        // The kind stored in the record decides how the value is read, not the kind argument, so a
        // field written as a byte can be read as a number.
        if (k == kCVFieldByte && pos_ < bytes_.size()) {
            v = bytes_[pos_++];
        } else if (k == kCVFieldNumber) {
            if (!GetNumber(&v)) {
                v = 0;  // a number cut by the end of the record reads as missing
            }
        } else {
            SkipData(k);
        }
    } else if (errors_ & kCVRecordEndReached) {
        // Undoes the search for a missing field. With fields 1 and 3 stored, asking for 2 runs
        // past 3 to the end; going back keeps 3 readable.
        pos_ = save;
    }
    if (kind == kCVFieldMarker) {
        return;
    }
    // A missing field overwrites the variable with 0, so earlier defaults are lost. Larger values
    // are truncated: 70000 read into two bytes gives 4464.
    switch (size) {
        case 1:
            *static_cast<uint8_t*>(variable) = static_cast<uint8_t>(v);
            break;
        case 2:
            *static_cast<uint16_t*>(variable) = static_cast<uint16_t>(v);
            break;
        case 4:
            *static_cast<uint32_t*>(variable) = static_cast<uint32_t>(v);
            break;
        // Any other size is handled as eight bytes, so the variable must be that large.
        default:
            *static_cast<uint64_t*>(variable) = v;
            break;
    }
}

void CVCatalogRecord::ExchangeNumber(uint32_t tag, uint64_t* value) {
    ExchangeField(tag, kCVFieldNumber, value, 8);
}
void CVCatalogRecord::ExchangeByte(uint32_t tag, uint8_t* value) {
    ExchangeField(tag, kCVFieldByte, value, 1);
}
void CVCatalogRecord::ExchangeMarker(uint32_t tag) {
    uint8_t none = 0;
    ExchangeField(tag, kCVFieldMarker, &none, 1);
}

void CVCatalogRecord::ExchangeString(uint32_t tag, std::string* text, size_t limit, bool* isNull) {
    if (writing_) {
        PutNumber(tag);
        // When writing, isNull is an input and the text is ignored; when reading, it is an output
        // that tells a stored null from an empty or missing string.
        if (isNull && *isNull) {
            PutNumber(scramble_ ? kCVFieldScrambledNull : kCVFieldNull);
            return;
        }
        // Works on a copy, so cutting leaves the caller's string whole.
        std::string data = *text;
        if (data.size() > limit) {
            data.resize(limit);
            errors_ |= kCVRecordStringCut;
        }
        PutNumber(scramble_ ? kCVFieldScrambled : kCVFieldBytes);
        PutNumber(data.size());
        // An offset, because the insert may reallocate the buffer. Only the data is scrambled;
        // tag, kind and length stay plain so readers can skip the field.
        const size_t at = bytes_.size();
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        if (scramble_) {
            cvCatalogScramble(tag, bytes_.data() + at, data.size());
        }
        return;
    }
    text->clear();
    if (isNull) {
        *isNull = false;
    }
    uint8_t k = 0;
    uint64_t length = 0;
    const size_t save = pos_;
    if (!Seek(tag, &k, &length)) {
        if (errors_ & kCVRecordEndReached) {
            pos_ = save;
        }
        return;
    }
    if (k == kCVFieldNull || k == kCVFieldScrambledNull) {
        if (isNull) {
            *isNull = true;
        }
        return;
    }
    if (k != kCVFieldBytes && k != kCVFieldScrambled) {
        SkipData(k);
        return;
    }
    text->assign(reinterpret_cast<const char*>(bytes_.data() + pos_), static_cast<size_t>(length));
    pos_ += static_cast<size_t>(length);
    // Follows the stored kind, so reading doesn't depend on SetScramble.
    if (k == kCVFieldScrambled) {
        cvCatalogScramble(tag, reinterpret_cast<uint8_t*>(text->data()), text->size());
    }
    // The position has already passed the full stored length, so cutting here doesn't disturb the
    // next field.
    if (text->size() > limit) {
        text->resize(limit);
        errors_ |= kCVRecordStringCut;
    }
}

void CVCatalogRecord::ExchangeBytes(uint32_t tag, uint8_t* buffer, size_t length) {
    std::string text;
    if (writing_) {
        text.assign(reinterpret_cast<const char*>(buffer), length);
        ExchangeString(tag, &text);
        return;
    }
    ExchangeString(tag, &text);
    // Zeroing first covers a missing or shorter field; bytes beyond the buffer's length are
    // dropped without an error bit.
    std::memset(buffer, 0, length);
    std::memcpy(buffer, text.data(), std::min(length, text.size()));
}
