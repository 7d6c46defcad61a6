// ActivityClosingStore: what the closing of an activity reads and writes beyond the activity rules of
// XoActivityControl: the open activity's results and objectives, the point of sale it is for (its sales front, its
// load control, its manager's e-mail), and the commercial actions, activations and quota rows its results name.
// The real store reads the KOLVA and CMKT packages; tests give rows of their own.
//
// Threads: any; the real store enters the packages, which take their own locks. Every write records a pending
// operation only: nothing here needs a connection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Date.h"

namespace app {

// One result row of the open activity.
struct ClosingResult {
    std::u16string code, group;  // RESULT_CODE, CODEGRUPPE
    std::optional<std::u16string> objType, objId;
    bool deleted = false;  // isDeleted: gone or pending deletion
    bool pending = false;
};

// The open activity as the closing reads it.
struct ClosingActivity {
    std::u16string id;
    std::optional<std::u16string> type, bpNumber, bpRol;
    std::vector<ClosingResult> results;
    bool objectivePending = false;  // one of its objectives has a pending change
};

// The quota row of an action (the server's or the local copy), as whole numbers.
struct ClosingQuota {
    std::u16string actionId, buPartner;
    int64_t plan = 0, assigned = 0, implemented = 0;  // QUOTA_PLAN, QUOTA_ASIG, QUOTA_IMPL
    bool operator==(const ClosingQuota&) const = default;
};

// An activation (a lead of the CMKT package).
struct ClosingLead {
    std::u16string leadId;
    std::optional<std::u16string> status, action, bpNumber;  // STATUS, OBJ_REF, BP_NUMBER
};

// The head of a point of sale.
struct ClosingPdvHead {
    std::optional<std::u16string> front;  // FRENTE_COD
    bool replayPending = false;
};

// How far the lookup of a point of sale's manager got.
struct ManagerMail {
    bool pdvFound = false;
    std::optional<std::u16string> userId;  // GC_USERID
    std::optional<std::u16string> email;   // EMAIL of the employee row
};

class ActivityClosingStore {
  public:
    virtual ~ActivityClosingStore() = default;
    virtual std::optional<ClosingActivity> activity(const std::u16string& id) = 0;
    // CLOUSURE_DATE/_TIME and, when given, the next visit's start and end; stored without an operation.
    virtual void setClosure(const std::u16string& id, platform::Date closedAt, std::optional<platform::Date> nextStart,
                            std::optional<platform::Date> nextEnd) = 0;
    // PLAN_ACTVT and submitPending.
    virtual void planAgain(const std::u16string& id) = 0;

    // Removes the head locally and records the deletions of both load-control rows; raises on failure.
    virtual void deletePdv(const std::u16string& bpNumber) = 0;
    virtual ManagerMail managerMail(const std::u16string& bpNumber) = 0;
    virtual std::optional<ClosingPdvHead> pdvHead(const std::u16string& bpNumber) = 0;
    // FRENTE_COD (when given), FLAG_WF empty and PDV_HEAD_CHANGE_FRENTE; submitted when `submit`.
    virtual void changeFront(const std::u16string& bpNumber, const std::optional<std::u16string>& front,
                             bool submit) = 0;

    // The quota row XoControlCupo shows for the action; nullopt when the action or its row is missing.
    virtual std::optional<ClosingQuota> quota(const std::u16string& actionId) = 0;
    virtual std::optional<ClosingLead> lead(const std::u16string& leadId) = 0;
    // Writes the row's numbers on the shown row (updateCore) and on its local copy (made when missing). A failure
    // of either is logged.
    virtual void writeQuota(const ClosingQuota& row) = 0;
    // STATUS, CHANGE_LEAD_STATUS and submitPending.
    virtual void setLeadStatus(const std::u16string& leadId, const std::u16string& status) = 0;
    // READ_QUOTA on the action's first quota row with the user, unless the action has a pending change.
    virtual void requestQuotaRead(const std::u16string& actionId, const std::u16string& user) = 0;
};

ActivityClosingStore& kolvaActivityClosingStore();

}  // namespace app
