// Rows for the closing's tests: a closing store over maps of activities, points of sale, actions, activations and
// quota rows that records what the closing writes, and an activity-rules store that records closes and follow-ups.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/activity/ActivityClosingStore.h"
#include "app/shell/XoActivityControl.h"

namespace app::testing {

// Reads answer from the maps the test fills, and writes are recorded in the vectors. Some writes
// also change the maps, so a closing that reads again sees its own changes.
class RowsClosingStore : public ActivityClosingStore {
  public:
    std::map<std::u16string, ClosingActivity> activities;
    std::map<std::u16string, ClosingPdvHead> heads;
    std::map<std::u16string, ManagerMail> managers;
    std::map<std::u16string, ClosingQuota> quotas;  // by action
    std::map<std::u16string, ClosingLead> leads;
    std::vector<ClosingQuota> written;
    std::vector<std::pair<std::u16string, std::u16string>> leadStatuses;  // lead, status
    std::vector<std::u16string> quotaReads, planned, deletedPdvs;
    // The default comparison lets a test compare the whole list of changes with an expected one.
    struct FrontChange {
        std::optional<std::u16string> front;
        bool submitted;
        bool operator==(const FrontChange&) const = default;
    };
    std::vector<FrontChange> frontChanges;
    struct Closure {
        platform::Date closedAt;
        std::optional<platform::Date> nextStart, nextEnd;
    };
    // Holds the last closure only; a second setClosure replaces the first, and the activity's id
    // is not kept.
    std::optional<Closure> closure;
    bool failDeletion = false;

    std::optional<ClosingActivity> activity(const std::u16string& id) override {
        const auto it = activities.find(id);
        return it == activities.end() ? std::nullopt : std::optional(it->second);
    }
    void setClosure(const std::u16string&, platform::Date at, std::optional<platform::Date> s,
                    std::optional<platform::Date> e) override {
        closure = Closure{at, s, e};
    }
    void planAgain(const std::u16string& id) override { planned.push_back(id); }
    void deletePdv(const std::u16string& bp) override {
        // Thrown before the key is recorded, so a failed deletion leaves deletedPdvs as it was.
        if (failDeletion)
            throw std::runtime_error("bloqueado");
        deletedPdvs.push_back(bp);
    }
    ManagerMail managerMail(const std::u16string& bp) override {
        const auto it = managers.find(bp);
        // An unknown partner gives a default ManagerMail, not an empty optional as the other
        // lookups here do.
        return it == managers.end() ? ManagerMail{} : it->second;
    }
    std::optional<ClosingPdvHead> pdvHead(const std::u16string& bp) override {
        const auto it = heads.find(bp);
        return it == heads.end() ? std::nullopt : std::optional(it->second);
    }
    void changeFront(const std::u16string& bp, const std::optional<std::u16string>& front, bool submit) override {
        // A change without a front leaves the head alone but is still recorded below. With a
        // front, an unknown partner gets a new head through operator[].
        if (front)
            heads[bp].front = front;
        frontChanges.push_back({front, submit});
    }
    std::optional<ClosingQuota> quota(const std::u16string& actionId) override {
        const auto it = quotas.find(actionId);
        return it == quotas.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<ClosingLead> lead(const std::u16string& leadId) override {
        const auto it = leads.find(leadId);
        return it == leads.end() ? std::nullopt : std::optional(it->second);
    }
    void writeQuota(const ClosingQuota& row) override {
        // The vector keeps each write in order while the map keeps the latest row. Two writes for
        // one action give two entries in written, and quota() then answers the second.
        written.push_back(row);
        quotas[row.actionId] = row;
    }
    void setLeadStatus(const std::u16string& leadId, const std::u16string& status) override {
        leadStatuses.emplace_back(leadId, status);
        // Creates a default lead when the id is unknown, so lead() finds one from then on.
        leads[leadId].status = status;
    }
    void requestQuotaRead(const std::u16string& actionId, const std::u16string&) override {
        quotaReads.push_back(actionId);
    }
};

// Closes and follow-ups are only recorded: find() gives the same facts after close() as before it,
// and the values passed to close() are dropped.
class ClosingRulesActivities final : public ActivityStore {
  public:
    std::map<std::u16string, ActivityFacts> facts;
    std::map<std::u16string, std::vector<CommentFacts>> commentsOf;
    std::vector<std::u16string> closed;
    std::vector<FollowUpValues> followUps;
    std::vector<std::pair<std::u16string, std::size_t>> released;

    std::optional<ActivityFacts> find(const std::u16string& id) override {
        const auto it = facts.find(id);
        return it == facts.end() ? std::nullopt : std::optional(it->second);
    }
    // Asking for an unknown id gives an empty list and also leaves an empty entry in the map.
    std::vector<CommentFacts> comments(const std::u16string& id) override { return commentsOf[id]; }
    void releaseComment(const std::u16string& id, std::size_t index, bool) override {
        // The index isn't checked, so it must point into the comments the test stored under this
        // id. The flag is cleared in the stored row, so a later comments() shows the release.
        commentsOf[id][index].heldBack = false;
        released.emplace_back(id, index);
    }
    std::optional<int64_t> procedureDuration(const std::optional<std::u16string>& type) override {
        // Only ZP10 has a duration, 30. A missing type compares unequal to it and gives nullopt
        // like any other type.
        return type == u"ZP10" ? std::optional<int64_t>(30) : std::nullopt;
    }
    void close(const std::u16string& id, const CloseValues&) override { closed.push_back(id); }
    void createFollowUp(const FollowUpValues& v) override { followUps.push_back(v); }
};

}  // namespace app::testing
