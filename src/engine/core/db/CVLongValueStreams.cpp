// The values layer's long-value streams over the current database's long values: a holder's 8-byte reference
// is read and written through CVLongValueStream, in the store of the holder's table (or the current
// database's store, main file, for a value of no table).
//
// A new value starts with one reference, registered in the temporary map under the holder's owner (its
// temporary id) and the table's handle: the first row that stores the value adopts that reference; a value no
// row adopts is released with its owner (at the latest when the database is released). Writing a new value
// over a holder never releases what the holder referred to before: a row's old value stays with the row
// version that holds it, and the row layer drops it with that version.
#include <cstring>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVConnection.h"
#include "engine/core/db/CVCursor.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/storage/CVLongValue.h"
#include "engine/core/tables/CVTableDescriptor.h"
#include "engine/core/values/CVValue.h"

namespace {

struct Place {
    CVDatabase* db = nullptr;
    CVStore* store = nullptr;
    // A value of no table (a parameter, an expression's result) is kept in the main file as well: a row may
    // take it over by reference, so it must outlive the temporary file.
    uint16_t handle = 0;
    uint16_t clusterKey = 0;
};

bool placeOf(const CVValue& value, Place* place) {
    place->db = cvCurrentDatabase();
    if (place->db == nullptr) {
        cvSetError(kCVErrConnectionNotFound);
        return false;
    }
    place->store = place->db->store.get();
    if (value.table != nullptr) {
        place->handle = value.table->handle;
        place->clusterKey = value.table->ClusterKey();
        if (value.table->rows != nullptr && value.table->rows->store != nullptr)
            place->store = value.table->rows->store;
    }
    return place->store != nullptr;
}

CVLongPosition toPosition(const CVLongValuePosition& p) {
    CVLongPosition out;
    out.bytePosition = p.position;
    out.charPosition = 0xFFFFFFFFu;
    out.page = p.recordId;
    out.pageOffset = static_cast<uint16_t>(p.offset);
    return out;
}

CVLongValuePosition fromPosition(const CVLongPosition& p) {
    CVLongValuePosition out;
    out.position = p.bytePosition;
    out.recordId = p.page;
    out.offset = p.pageOffset;
    return out;
}

bool isFresh(const CVLongPosition* position) {
    return position == nullptr || (position->page == 0 && position->bytePosition == 0);
}

class DbLongValueStreams final : public CVLongValueStreams {
  public:
    bool Write(CVValue* value, const uint8_t* bytes, size_t length, CVLongPosition* position) override {
        Place place;
        if (!placeOf(*value, &place))
            return false;
        const bool fresh = isFresh(position);
        CVLongValueStream stream(place.store, value->data, place.handle, place.clusterKey);
        if (fresh) {
            stream.Create(static_cast<int16_t>(value->tempTableId));
        } else {
            const CVLongValuePosition saved = fromPosition(*position);
            if (!stream.OpenForWrite(&saved))
                return false;
        }
        const uint32_t firstBefore = fresh ? 0 : cvLongValueFirst(value->data);
        const size_t written = length > 0 ? stream.Write(bytes, length) : 0;
        const uint32_t first = cvLongValueFirst(value->data);
        if (first != 0 && first != firstBefore) {
            // Without an owner of its own the value waits for a row under the shared one (0xFFFE).
            const uint16_t owner = value->tempTableId == 0xFFFF ? 0xFFFE : value->tempTableId;
            cvTempPageMapAdd(place.db, first, owner, place.handle);
        }
        if (written != length) {
            stream.Close();
            return false;
        }
        if (position == nullptr)
            return stream.Finish();
        CVLongValuePosition saved;
        stream.GetPosition(&saved);
        stream.ReleasePage();
        *position = toPosition(saved);
        return true;
    }

    bool Finish(CVValue* value, CVLongPosition* position) override {
        if (position == nullptr || cvLongValueFirst(value->data) == 0)
            return true;
        Place place;
        if (!placeOf(*value, &place))
            return false;
        CVLongValueStream stream(place.store, value->data, place.handle);
        const CVLongValuePosition saved = fromPosition(*position);
        if (!stream.OpenForWrite(&saved))
            return false;
        return stream.Finish();
    }

    bool Read(const CVValue& value, size_t offset, uint8_t* buffer, size_t size, size_t* got) override {
        *got = 0;
        const uint32_t length = cvLongValueLength(value.data);
        if (cvLongValueFirst(value.data) == 0 || offset >= length)
            return true;
        Place place;
        if (!placeOf(value, &place))
            return false;
        // The stream only reads through the reference; the holder's bytes are not changed.
        uint8_t reference[8];
        std::memcpy(reference, value.data, 8);
        CVLongValueStream stream(place.store, reference, place.handle);
        if (!stream.OpenForRead(nullptr))
            return false;
        if (offset > 0 && stream.Read(nullptr, offset) != offset) {
            stream.Close();
            return cvCurrentSqlCode() >= 0;
        }
        *got = stream.Read(buffer, size);
        stream.Close();
        return cvCurrentSqlCode() >= 0;
    }

    uint64_t Length(const CVValue& value) override { return cvLongValueLength(value.data); }
};

DbLongValueStreams gStreams;

}  // namespace

void cvInstallLongValueStreams() {
    cvSetLongValueStreams(&gStreams);
}
