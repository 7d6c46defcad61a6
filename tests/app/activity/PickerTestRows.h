// Rows for the action picker's tests: a store of one test's commercial actions, activations, quota rows, status
// texts and result rows, and the ids of a proposal list.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/activity/XoActionPicker.h"

namespace app::testing {

class RowsPickerStore final : public ActionPickerStore {
  public:
    std::vector<PickerAction> actionRows;
    std::vector<PickerLead> leadRows;
    std::map<std::u16string, ClosingQuota> quotas;
    std::map<std::u16string, std::u16string> statusTexts;
    std::vector<ResultLink> resultRows;  // every result row of the database

    std::vector<PickerAction> actions() override { return actionRows; }
    std::optional<PickerAction> action(const std::u16string& id) override {
        for (const auto& a : actionRows)
            if (a.actionId == id)
                return a;
        return std::nullopt;
    }
    std::vector<PickerLead> leadsOfAction(const std::u16string& id) override {
        std::vector<PickerLead> out;
        for (const auto& l : leadRows)
            if (l.action == id)
                out.push_back(l);
        return out;
    }
    std::vector<PickerLead> leadsOf(const std::u16string& bp, const std::u16string& status) override {
        std::vector<PickerLead> out;
        for (const auto& l : leadRows)
            if (l.bpNumber == bp && l.status == status)
                out.push_back(l);
        return out;
    }
    std::optional<ClosingQuota> quota(const std::u16string& id) override {
        const auto it = quotas.find(id);
        return it == quotas.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<std::u16string> leadStatusText(const std::u16string& s) override {
        const auto it = statusTexts.find(s);
        return it == statusTexts.end() ? std::nullopt : std::optional(it->second);
    }
    std::vector<ResultLink> allResults() override { return resultRows; }
};

// The ids of a proposal list: "L:" activations, "A:" actions.
inline std::vector<std::u16string> pickerItemIds(const std::vector<PickerItem>& items) {
    std::vector<std::u16string> out;
    for (const auto& i : items) {
        if (const auto* l = std::get_if<PickerLead>(&i))
            out.push_back(u"L:" + l->leadId);
        else
            out.push_back(u"A:" + std::get<PickerAction>(i).actionId);
    }
    return out;
}

}  // namespace app::testing
