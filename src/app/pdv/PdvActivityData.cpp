/*
 * Reads leads, status texts, names and planned visits straight from the package rows, with nothing
 * cached between calls. Callers get their source from `current()`, which prefers an installed one
 * and otherwise falls back to the shared package reader.
 */
#include "app/pdv/PdvActivityData.h"

#include <exception>

#include "packages/cmkt/LeadCustomizing.h"
#include "packages/cmkt/Leads.h"
#include "packages/kolva/Activities.h"
#include "packages/kolva/PdvHead.h"

namespace app {

namespace {

// Returned by reference so that `install` can replace the pointer in place.
std::shared_ptr<PdvActivityData>& installedActivityData() {
    static std::shared_ptr<PdvActivityData> data;
    return data;
}

class PackageActivityData final : public PdvActivityData {
  public:
    std::vector<PdvActivation> activations(const std::u16string& key) override {
        std::vector<PdvActivation> out;
        const auto list = cmkt::ZYR_CMKTLEAD::findByPdv(key);
        if (!list)
            return out;
        for (int32_t i = 0; i < list->size(); ++i) {
            const auto lead = std::dynamic_pointer_cast<cmkt::ZYR_CMKTLEAD>(list->objectAtIndex(i));
            if (!lead)
                continue;
            out.push_back({lead->LEAD_DESC(), lead->DATE_INI(), lead->DATE_FIN(), lead->STATUS(), lead->OBJ_REF()});
        }
        return out;
    }

    std::optional<std::u16string> statusText(const std::u16string& code) override {
        if (const auto row = cmkt::ZYR_CMKTLEAD_STATUS_CUST::findByPrimaryKey(code))
            return row->LEAD_STS_DESC();
        return std::nullopt;
    }

    // An own head row ends the search even when its name is absent; the extended rows are asked
    // only without one.
    std::optional<std::u16string> pdvName(const std::u16string& key) override {
        if (const auto head = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(key))
            return head->NAME();
        const auto ext = kolva::ZYR_KOLVAPDV_HEAD_EXT::findByPDV_KEY(key);
        if (ext && ext->size() > 0) {
            if (const auto row = std::dynamic_pointer_cast<kolva::ZYR_KOLVAPDV_HEAD_EXT>(ext->objectAtIndex(0)))
                return row->NAME();
        }
        return std::nullopt;
    }

    // Keeps two cases apart: a row without a name gives an empty string, no row gives nullopt.
    std::optional<std::u16string> ownHeadName(const std::u16string& key) override {
        if (const auto head = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(key))
            return head->NAME().value_or(std::u16string());
        return std::nullopt;
    }

    std::optional<PdvPlannedVisit> nextPlannedVisit(const std::u16string& bpNumber) override {
        const auto row = kolva::ZYR_KOLVAACTVT_ACTIVE::findNextPlannedForBusinessPartner(bpNumber);
        if (!row)
            return std::nullopt;
        return PdvPlannedVisit{row->ACTVT_ID(), row->ACTVT_DESC(), row->DATE_INI()};
    }
};

}  // namespace

std::shared_ptr<PdvActivityData> PdvActivityData::current() {
    auto& d = installedActivityData();
    return d ? d : packageActivityData();
}

// Installing null brings the package reader back. A caller that still holds the pointer from an
// earlier `current()` keeps using that object.
void PdvActivityData::install(std::shared_ptr<PdvActivityData> data) {
    installedActivityData() = std::move(data);
}

std::shared_ptr<PdvActivityData> packageActivityData() {
    static const auto data = std::make_shared<PackageActivityData>();
    return data;
}

}  // namespace app
