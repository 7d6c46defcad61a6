// A segmentation data source of tables for the segmentation screen's tests: segmentation and season rows by
// point of sale, the fronts, the customizing values and period types, the authorisations, and what the screen
// recorded, in order.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/pdv/XoSegmentacion.h"
#include "app/shell/ReadFailures.h"

namespace app::testing {

// Serves the segmentation screen's reads from maps and lists that a test fills, and keeps what the
// screen writes apart from them. A write appends its operation name to recorded and, for season
// and segmentation data, keeps the last value passed. The source maps are not updated, so a read
// after a write still gives the old row. A test compares recorded for the order and lastSeason or
// lastSeg for the content.
class TableSegmentationData : public SegmentationData {
  public:
    std::map<std::u16string, SegFields> seg;
    std::map<std::u16string, SeasonData> other;
    std::map<std::u16string, std::u16string> fronts;
    // Defaults that a test may replace. The establishment values stand as 1, 5, 11, an order that
    // sorting them as text would change to 1, 11, 5.
    std::vector<SegmentationValue> values{{seg_fields::kTipoEstab, u"1", u"Bar"},
                                          {seg_fields::kTipoEstab, u"5", u"Restaurante"},
                                          {seg_fields::kTipoEstab, u"11", u"Cervecería Int."},
                                          {seg_fields::kNivelImg, u"1", u"Nivel 1"},
                                          {seg_fields::kNivelImg, u"2", u"Nivel 2"},
                                          {seg_fields::kNivelImg, u"3", u"Nivel 3"}};
    std::vector<PeriodType> periods{{u"V", u"Verano"}, {u"I", u"Invierno"}};
    // (field, front, role type) -> AUTORIZACION
    std::map<std::tuple<std::u16string, std::u16string, std::u16string>, std::u16string> auth;
    bool multiline = false;
    std::vector<std::u16string> recorded;  // operation names in order
    std::optional<SeasonData> lastSeason;
    std::optional<SegFields> lastSeg;

    // The read that raises as a package that cannot be read does ("segmentation").
    ReadFault fault;
    // The one read here that can be made to fail; the check comes before the lookup, so it raises
    // even for a key with no row.
    std::optional<SegFields> segmentation(const std::u16string& k) override {
        fault.check(u"segmentation");
        const auto it = seg.find(k);
        // Wrapping the value in std::optional gives both branches of the conditional a common type
        // with nullopt.
        return it == seg.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<SeasonData> season(const std::u16string& k) override {
        const auto it = other.find(k);
        return it == other.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<std::u16string> salesFront(const std::u16string& k) override {
        const auto it = fronts.find(k);
        return it == fronts.end() ? std::nullopt : std::optional(it->second);
    }
    // Keeps the order of the values table, so a test decides the order in which the screen
    // receives its choices.
    std::vector<SegmentationValue> choices(const std::u16string& name) override {
        std::vector<SegmentationValue> out;
        for (const auto& v : values) {
            if (v.SEG_NAME == name)
                out.push_back(v);
        }
        return out;
    }
    std::vector<PeriodType> periodTypes() override { return periods; }
    std::optional<std::u16string> authorisation(const std::u16string& field, const std::u16string& front,
                                                const std::u16string& role) override {
        const auto it = auth.find({field, front, role});
        return it == auth.end() ? std::nullopt : std::optional(it->second);
    }
    bool multilinePendingUnreplayed(const std::u16string&) override { return multiline; }
    // Needs an existing season row: without one it returns false, and recorded and lastSeason stay
    // as they were.
    bool recordSeason(const std::u16string& k, const SeasonData& s) override {
        if (!other.count(k))
            return false;
        recorded.push_back(u"UPDATE_PDV_OTHER_DATA");
        lastSeason = s;
        return true;
    }
    void recordSegmentation(const std::u16string&, const SegFields& s) override {
        recorded.push_back(u"UPDATE_PDV_SEGMENTATION");
        lastSeg = s;
    }
    // Logged by name without the key, like the other two writes, so a test with several points
    // cannot tell them apart here.
    void recordGenData(const std::u16string&) override { recorded.push_back(u"UPDATE_PDV_GEN_DATA"); }
};

}  // namespace app::testing
