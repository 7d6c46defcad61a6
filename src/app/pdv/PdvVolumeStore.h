// PdvVolumeStore: what the potential-volume screen of a point of sale reads and writes: its own and competitor
// lines, its accumulated monthly sales by category and the three category hierarchies. Every write goes through a
// named operation of the line's entity or through the pending-state operations, and stays pending until the
// shell submits the point of sale. Tests give a store of their own rows; the real one goes through the KOLVA
// package.
//
// Threads: main thread (the screen's thread).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pdv/PdvSectionStore.h"
#include "platform/decimal/Decimal.h"

namespace app {

// An own line (ZYR_KOLVAPDV_VOL_POT_OWN).
struct VolOwnRow {
    std::int64_t id = 0;     // surrogateKey
    std::u16string type;     // TYPE: "1" billed by the distributor, "2" parallel
    std::u16string catProp;  // CAT_PROP: CATEGORY_ID of the own hierarchy
    std::optional<double> vol;
    PdvRowState state;  // `deleted`: deleted on the device (pending or not)
};

// A competitor line (ZYR_KOLVAPDV_VOL_POT_COMP).
struct VolCompRow {
    std::int64_t id = 0;
    std::u16string catFormat;  // CAT_COMP_FORMAT
    std::u16string catMat;     // CAT_COMP_MAT
    std::optional<double> vol;
    PdvRowState state;
};

// Accumulated sales of one category (ZYR_KOLVAPDV_VOLCAT_ACUM); months[0] is MONTH_VOL_1.
struct VolAccumRow {
    std::int64_t id = 0;
    std::u16string categoryId;
    std::array<std::optional<double>, 12> months{};
};

struct OwnCategoryRow {  // ZYR_KOLVACATHIER_OWN_CUST
    std::u16string categoryId, container, segment, mark, format;
};
struct CompFormatRow {  // ZYR_KOLVACATHIER_COMP_FORMAT_CUST
    std::u16string categoryId, container, format;
};
struct CompMatRow {  // ZYR_KOLVACATHIER_COMP_MAT_CUST
    std::u16string categoryId, segment, mark;
};

enum class VolLineKind { own, comp };

class PdvVolumeStore {
  public:
    virtual ~PdvVolumeStore() = default;

    // NAME of the head row, else of the first head-extension row; nil without either (or without a name).
    virtual OptText pdvName(const std::u16string& key) = 0;
    // The point of sale's lines read afresh from the database, pending ones (deleted included) too, in
    // relationship order.
    virtual std::vector<VolOwnRow> ownLines(const std::u16string& key) = 0;
    virtual std::vector<VolCompRow> compLines(const std::u16string& key) = 0;
    virtual std::vector<VolAccumRow> accumRows(const std::u16string& key) = 0;
    // Every row of each hierarchy in stored order (findAll).
    virtual std::vector<OwnCategoryRow> ownCategories() = 0;
    virtual std::vector<CompFormatRow> compFormats() = 0;
    virtual std::vector<CompMatRow> compMaterials() = 0;

    // A new line of the point of sale, recorded by CREATE_PDV_VOLPOT_OWN / CREATE_PDV_VOLPOT_COMP.
    virtual void createOwn(const std::u16string& key, const std::u16string& type, const std::u16string& catProp,
                           const platform::Decimal& vol) = 0;
    virtual void createComp(const std::u16string& key, const std::u16string& catFormat, const std::u16string& catMat,
                            const platform::Decimal& vol) = 0;
    // VOL of the line := vol, recorded by UPDATE_PDV_VOLPOT_OWN / UPDATE_PDV_VOLPOT_COMP.
    virtual void updateVolume(VolLineKind kind, std::int64_t id, const platform::Decimal& vol) = 0;
    // VOL of the line := vol, written over its pending row (updateCore): no new operation.
    virtual void updateCore(VolLineKind kind, std::int64_t id, const platform::Decimal& vol) = 0;
    // DELETE_PDV_VOLPOT_OWN / DELETE_PDV_VOLPOT_COMP.
    virtual void deleteLine(VolLineKind kind, std::int64_t id) = 0;
    // Withdraws the line's pending change (a line created on the device goes).
    virtual void cancelPending(VolLineKind kind, std::int64_t id) = 0;
};

// The device's database through the KOLVA package.
std::shared_ptr<PdvVolumeStore> makeKolvaPdvVolumeStore();

// The store the potential-volume screen uses: the installed one, else the KOLVA store (made once).
std::shared_ptr<PdvVolumeStore>& installedVolumeStore();
std::shared_ptr<PdvVolumeStore> volumeStoreOrKolva();

}  // namespace app
