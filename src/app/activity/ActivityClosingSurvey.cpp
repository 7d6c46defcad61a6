/*
 * Picks the survey for a visit by filtering the evaluation rules against the point of sale, the
 * user's role and the day, and keeps the presenter through which the activity opens it.
 * hayEncuesta drives the lookup: place, zones and rules come from the SurveyRuleStore,
 * matchingSurveyRules filters and sorts, and the first rule left decides. The presenter sits in
 * one process-wide slot behind a mutex and is null until one is installed.
 */
#include "app/activity/ActivityClosingSurvey.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "app/shell/AppContext.h"
#include "app/shell/XoActivityControl.h"
#include "packages/cmkt/Surveys.h"
#include "packages/kolva/PdvHead.h"
#include "platform/time/Clock.h"

namespace app {

namespace {

class CmktSurveyRuleStore final : public SurveyRuleStore {
  public:
    std::optional<SurveyPlace> place(const std::u16string& bp) override {
        // The extension is tried only when there is no head, and then just its first row counts.
        if (const auto head = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(bp))
            return SurveyPlace{head->POSTAL_CODE(), head->FRENTE_COD(), head->HORECA_COD()};
        const auto ext = kolva::ZYR_KOLVAPDV_HEAD_EXT::findByPDV_KEY(bp);
        if (ext && ext->size() > 0)
            if (const auto e = std::dynamic_pointer_cast<kolva::ZYR_KOLVAPDV_HEAD_EXT>(ext->getObject(0)))
                return SurveyPlace{e->POSTAL_CODE(), e->FRENTE_COD(), e->HORECA_COD()};
        return std::nullopt;
    }
    std::vector<std::u16string> zones(const std::u16string& province) override {
        std::vector<std::u16string> out;
        const auto list = cmkt::ZYR_CMKTEVAL_ZP::findByBLAND(province);
        // A null list gives no zones, and an entry of another class is skipped.
        for (int32_t i = 0; list && i < list->size(); ++i)
            if (const auto z = std::dynamic_pointer_cast<cmkt::ZYR_CMKTEVAL_ZP>(list->getObject(i)))
                out.push_back(z->ZONA());
        return out;
    }
    std::vector<SurveyRuleRow> rules() override {
        std::vector<SurveyRuleRow> out;
        const auto list = cmkt::ZYR_CMKTEVAL_RULE::findAll();
        for (int32_t i = 0; list && i < list->size(); ++i)
            if (const auto r = std::dynamic_pointer_cast<cmkt::ZYR_CMKTEVAL_RULE>(list->getObject(i)))
                out.push_back({r->TIPO(), r->ZONA(), r->BLAND(), r->FRENTE(), r->CANAL_HORECA(), r->F_DESDE(),
                               r->F_HASTA(), r->ORDEN(), r->ID_SURVEY()});
        return out;
    }
};

struct SurveyPresenterSlot {
    std::mutex mutex;
    std::shared_ptr<ActivitySurveyPresenter> presenter;
};
SurveyPresenterSlot& surveyPresenterSlot() {
    static SurveyPresenterSlot slot;
    return slot;
}

// Zeros of any length count. Empty text gives false, hence the separate empty test in hayEncuesta.
bool surveyValueIsZero(const std::u16string& id) {
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char16_t c) { return c == u'0'; });
}

}  // namespace

SurveyRuleStore& cmktSurveyRuleStore() {
    static CmktSurveyRuleStore store;
    return store;
}

std::optional<std::u16string> provinceOf(const std::optional<std::u16string>& postalCode) {
    if (!postalCode || postalCode->size() < 2)
        return std::nullopt;
    return postalCode->substr(0, 2);
}

std::vector<SurveyRuleRow> matchingSurveyRules(const std::vector<SurveyRuleRow>& rules,
                                               const std::vector<std::u16string>& zones,
                                               const std::optional<std::u16string>& front,
                                               const std::optional<std::u16string>& province,
                                               const std::optional<std::u16string>& channel, const std::u16string& role,
                                               platform::Date today) {
    // A missing value fits only "*".
    const auto starOr = [](const std::u16string& field, const std::optional<std::u16string>& value) {
        return field == u"*" || (value && field == *value);
    };
    std::vector<SurveyRuleRow> out;
    for (const auto& r : rules) {
        if (!starOr(r.tipo, role))
            continue;
        // Without a province only the rules for every province ("*", no zone) apply.
        const bool byProvince = r.zona.empty() && (r.bland == u"*" || (province && r.bland == *province));
        // A rule with a zone is judged by that zone alone; its BLAND is not looked at.
        const bool byZone = !r.zona.empty() && std::find(zones.begin(), zones.end(), r.zona) != zones.end();
        if (!byProvince && !byZone)
            continue;
        if (!starOr(r.frente, front) || !starOr(r.canal, channel))
            continue;
        // Both end days are included, and a rule lacking either date doesn't apply.
        if (!r.desde || !r.hasta || *r.desde > today || *r.hasta < today)
            continue;
        out.push_back(r);
    }
    // Text order puts "10" before "9". Rules of equal ORDEN keep the order in which the store gave
    // them.
    std::stable_sort(out.begin(), out.end(),
                     [](const SurveyRuleRow& a, const SurveyRuleRow& b) { return a.orden < b.orden; });
    return out;
}

std::optional<std::u16string> hayEncuesta(SurveyRuleStore& store, const std::u16string& bpNumber) {
    // An unknown point of sale doesn't end the lookup: with every field missing, rules that have
    // "*" for province, front and channel can still match.
    const auto place = store.place(bpNumber).value_or(SurveyPlace{});
    const auto province = provinceOf(place.postalCode);
    const auto zones = province ? store.zones(*province) : std::vector<std::u16string>{};
    const auto& context = AppContext::current();
    const auto rules =
        matchingSurveyRules(store.rules(), zones, place.front, province, place.channel, context.variant.userRole,
                            XoActivityControl::storedDay(context.clockOrSystem().now()));
    // Only the first rule is asked. With id "0000000000" at ORDEN "0010" and another id at "0020"
    // the answer is none, so a zero rule switches off those behind it.
    if (rules.empty() || rules.front().idSurvey.empty() || surveyValueIsZero(rules.front().idSurvey))
        return std::nullopt;
    return rules.front().idSurvey;
}

void installActivitySurveyPresenter(std::shared_ptr<ActivitySurveyPresenter> presenter) {
    auto& slot = surveyPresenterSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.presenter = std::move(presenter);
}

// The returned shared_ptr keeps the presenter alive for the caller even if another is installed
// meanwhile.
std::shared_ptr<ActivitySurveyPresenter> activitySurveyPresenter() {
    auto& slot = surveyPresenterSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    return slot.presenter;
}

}  // namespace app
