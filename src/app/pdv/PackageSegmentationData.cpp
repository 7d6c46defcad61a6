// The segmentation screen's reads and records over the KOLVA package.
#include <exception>

#include "app/pdv/XoSegmentacion.h"
#include "objectlayer/util/MBOLogger.h"
#include "packages/kolva/PdvChildrenB.h"
#include "packages/kolva/PdvCustomizing.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/PointsOfSale.h"
#include "packages/kolva/Segmentation.h"
#include "platform/text/Utf.h"

namespace app {

namespace {

using namespace kolva;

// Turns a package list into typed rows. A null list gives an empty vector, and an element of
// another class is left out, so the result can be shorter than the list but never holds a null.
template <class E>
std::vector<std::shared_ptr<E>> segmentationRowsOf(const objectlayer::generated::ObjectListPtr& list) {
    std::vector<std::shared_ptr<E>> out;
    if (!list)
        return out;
    for (int32_t i = 0; i < list->size(); ++i) {
        if (auto row = std::dynamic_pointer_cast<E>(list->objectAtIndex(i)))
            out.push_back(std::move(row));
    }
    return out;
}

class PackageSegmentationData final : public SegmentationData {
  public:
    // nullopt means that the key has no segmentation row. With a row, all four fields are present
    // in the map, even where the value itself is empty.
    std::optional<SegFields> segmentation(const std::u16string& key) override {
        const auto row = ZYR_KOLVASEGMENTATION::findByPrimaryKey(key);
        if (!row)
            return std::nullopt;
        return SegFields{{seg_fields::kTipoEstab, row->ZGC_TIPOESTAB()},
                         {seg_fields::kNivelImg, row->ZGC_SGNIVELIMG()},
                         {seg_fields::kOpb, row->ZGC_OPB()},
                         {seg_fields::kTematico, row->ZGC_TIPO_TEMATICO()}};
    }

    std::optional<SeasonData> season(const std::u16string& key) override {
        const auto row = ZYR_KOLVAOTHER_DATA::findByPrimaryKey(key);
        if (!row)
            return std::nullopt;
        // Filled by position: opening time, first date, last date, then the period type. A change
        // in the member order of SeasonData has to be followed here.
        return SeasonData{row->APERTURE_TIME(), row->APERTURE_DATE_INI(), row->APERTURE_DATE_FIN(),
                          row->TIPO_TEMPORALIDAD()};
    }

    // The own head row decides as soon as it exists, even when it carries no front; the extended
    // rows are asked only without one, and then just the first of them counts.
    std::optional<std::u16string> salesFront(const std::u16string& key) override {
        if (const auto head = ZYR_KOLVAPDV_HEAD::findByPrimaryKey(key))
            return head->FRENTE_COD();
        const auto ext = segmentationRowsOf<ZYR_KOLVAPDV_HEAD_EXT>(ZYR_KOLVAPDV_HEAD_EXT::findByPDV_KEY(key));
        return ext.empty() ? std::nullopt : ext.front()->FRENTE_COD();
    }

    std::vector<SegmentationValue> choices(const std::u16string& segName) override {
        std::vector<SegmentationValue> out;
        for (const auto& r :
             segmentationRowsOf<ZYR_KOLVACRM_SEG_ATTRIB_CUST>(ZYR_KOLVACRM_SEG_ATTRIB_CUST::findBySEG_NAME(segName)))
            out.push_back({r->SEG_NAME(), r->SEG_VALUE(), r->SEG_TEXT()});
        return out;
    }

    std::vector<PeriodType> periodTypes() override {
        std::vector<PeriodType> out;
        for (const auto& r : segmentationRowsOf<ZYR_KOLVATEMPORALIDAD_CUST>(ZYR_KOLVATEMPORALIDAD_CUST::findAll()))
            out.push_back({r->VALUE(), r->TEXTO()});
        return out;
    }

    std::optional<std::u16string> authorisation(const std::u16string& field, const std::u16string& front,
                                                const std::u16string& roleType) override {
        if (const auto row = ZYR_KOLVASEG_ATTRIB_AUTH_CUST::findByPrimaryKey(field, front, roleType))
            return row->AUTORIZACION();
        return std::nullopt;
    }

    // Tells whether a multiline row of the key is pending with a `replayPending()` of 0. A pending
    // row with a `replayPending()` of 5, say, doesn't count, and the search goes on to the next
    // row. Each row is refreshed before it is tested, and a refresh that throws doesn't end the
    // loop.
    bool multilinePendingUnreplayed(const std::u16string& key) override {
        for (const auto& row :
             segmentationRowsOf<ZYR_KOLVASEGMENTATION_MULTILINE>(ZYR_KOLVASEGMENTATION_MULTILINE::findByPDV_KEY(key))) {
            try {
                row->refresh();
            } catch (const std::exception&) {
                // The row as it stands.
            }
            if (row->isPending() && row->replayPending() == 0)
                return true;
        }
        return false;
    }

    // False means either that the key has no row or that the operation threw. The values go into
    // the row first, because the operation takes no arguments and works on the row. Unlike in
    // `recordSegmentation`, an absent value is passed on as it is, not turned into an empty
    // string.
    bool recordSeason(const std::u16string& key, const SeasonData& s) override {
        const auto row = ZYR_KOLVAOTHER_DATA::findByPrimaryKey(key);
        if (!row)
            return false;
        row->setAPERTURE_DATE_INI(s.dateIni);
        row->setAPERTURE_DATE_FIN(s.dateFin);
        row->setAPERTURE_TIME(s.apertureTime);
        row->setTIPO_TEMPORALIDAD(s.tipoTemporalidad);
        // Without a point of sale under the key, the row keeps the link it has and the operation
        // still runs.
        if (const auto pdv = ZYR_KOLVAPDV::findByPrimaryKey(key))
            row->setPDV1(pdv);
        return guarded(u"UPDATE_PDV_OTHER_DATA", [&] { row->UPDATE_PDV_OTHER_DATA(); });
    }

    void recordSegmentation(const std::u16string& key, const SegFields& fields) override {
        const auto row = ZYR_KOLVASEGMENTATION::findByPrimaryKey(key);
        if (!row)
            return;
        // A field missing from the map and a field holding nullopt both become an empty string, so
        // the caller has to pass all four. A map with only kOpb = "X" writes "X" there and blanks
        // the other three.
        const auto value = [&](const char16_t* f) {
            const auto it = fields.find(f);
            return it == fields.end() ? std::u16string() : it->second.value_or(std::u16string());
        };
        row->setZGC_TIPOESTAB(value(seg_fields::kTipoEstab));
        row->setZGC_SGNIVELIMG(value(seg_fields::kNivelImg));
        row->setZGC_OPB(value(seg_fields::kOpb));
        row->setZGC_TIPO_TEMATICO(value(seg_fields::kTematico));
        if (const auto pdv = ZYR_KOLVAPDV::findByPrimaryKey(key))
            row->setPDV1(pdv);
        (void)guarded(u"UPDATE_PDV_SEGMENTATION", [&] { row->UPDATE_PDV_SEGMENTATION(); });
    }

    void recordGenData(const std::u16string& key) override {
        if (const auto pdv = ZYR_KOLVAPDV::findByPrimaryKey(key))
            (void)guarded(u"UPDATE_PDV_GEN_DATA", [&] { pdv->UPDATE_PDV_GEN_DATA(); });
    }

  private:
    // A failed record is logged; the edits stay on the screen and the next leave tries again.
    template <class F>
    static bool guarded(const char16_t* operation, F&& run) {
        // Only exceptions derived from std::exception become false; anything else passes through
        // to the caller.
        try {
            run();
            return true;
        } catch (const std::exception& e) {
            MBO_LOG(2, u"%@ fallida: %@", std::u16string(operation), platform::u16(e.what()));
            return false;
        }
    }
};

}  // namespace

// Built on the first call and shared from then on, which works because the class keeps no state
// between calls.
std::shared_ptr<SegmentationData> packageSegmentationData() {
    static const auto data = std::make_shared<PackageSegmentationData>();
    return data;
}

}  // namespace app
