// ActivityDetailStore: what the activity detail and its root menu read and write of the KOLVA package: one open or
// closed activity with its responsibles, objectives, results and comment lines, the customizing of its type, the
// partner it is for, the user's employee row, and the storing of one comment. The real store reads the package;
// tests give rows of their own.
//
// Threads: any; the real store enters the package, which takes its own locks.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/activity/ActivityComments.h"
#include "app/activity/CreationRules.h"
#include "platform/core/Date.h"

namespace app {

struct DetailResponsible {
    std::optional<std::u16string> isMain;  // "X" for the main one
    std::optional<std::u16string> firstName, lastName;
};

struct DetailObjective {
    std::u16string code, group;  // OBJECTIVE_CODE, CODEGRUPPE
    bool deleted = false;
};

struct DetailResult {
    std::u16string code, group;  // RESULT_CODE, CODEGRUPPE
    std::optional<std::u16string> objType, objId;
    bool pendingDelete = false;  // pendingChange "D"
};

// A customizing objective or result of the type.
struct DetailCustomizing {
    std::u16string code, group, description, category;
};

struct DetailActivity {
    std::u16string id;
    bool closed = false;  // an ACTVT_CLOSED row
    std::optional<std::u16string> type, description, status, bpNumber, bpRol;
    std::optional<platform::Date> dateIni, timeIni, nextVisitDateIni, nextVisitTimeIni;
    std::optional<std::u16string> street, postCode, companyName;
    bool mayModify = false;    // XoActivityControl::puedeModificarActividad
    bool pendingClose = false;  // in the pending-close list
    std::vector<DetailResponsible> responsibles;
    std::vector<DetailObjective> objectives;
    std::vector<DetailResult> results;
    std::vector<CommentLine> comments;
};

class ActivityDetailStore {
  public:
    virtual ~ActivityDetailStore() = default;
    // The open activity by id, else the open one with the surrogate key when given; nullopt when neither.
    virtual std::optional<DetailActivity> open(const std::u16string& id, std::optional<int64_t> surrogateKey) = 0;
    virtual std::optional<DetailActivity> closed(const std::u16string& id) = 0;
    virtual std::optional<std::u16string> typeDescription(const std::u16string& type) = 0;
    virtual std::vector<DetailCustomizing> objectiveCustomizing(const std::u16string& type) = 0;
    virtual std::vector<DetailCustomizing> resultCustomizing(const std::u16string& type) = 0;
    // The partner's NAME: a point of sale for "ZCRPDV", a distributor otherwise; nullopt when not on the device.
    virtual std::optional<std::u16string> partnerName(const std::u16string& bpNumber, const std::u16string& bpRol) = 0;
    // Whether the partner's full row is on the device (a point of sale's PDV row, a distributor's RESELLER row).
    virtual bool partnerOnDevice(const std::u16string& bpNumber, const std::u16string& bpRol) = 0;
    // Whether the point of sale's head is being de-duplicated.
    virtual bool pointOfSaleDeleted(const std::u16string& bpNumber) = 0;
    // FNAME and LNAME of the employee row of the user.
    virtual std::optional<std::pair<std::u16string, std::u16string>> employeeName(const std::u16string& user) = 0;
    // Stores the text as the activity's comment of the type (ActivityComments' plan), recorded, not submitted
    // (the extra lines' deletions are submitted).
    virtual void storeComment(const std::u16string& activityId, const std::u16string& type,
                              const std::u16string& text) = 0;
};

ActivityDetailStore& kolvaActivityDetailStore();

}  // namespace app
