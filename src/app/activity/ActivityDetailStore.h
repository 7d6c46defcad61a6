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
#include "app/shell/NoRoom.h"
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

// An objective or result row of an open activity as the form sees it.
struct StoredChild {
    int64_t key = 0;  // surrogate key
    std::u16string code, group;
    bool pending = false;
    bool created = false;  // a pending creation
    int64_t replayPending = 0;
    std::optional<std::u16string> objType, objId;
};

// A row the form adds: its code, group and COUNTER, and for a result the item it names (OBJ_TYPE, OBJ_ID).
struct NewChild {
    std::u16string code, group, counter;
    std::optional<std::u16string> objType, objId;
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
    // What became of a comment's store.
    enum class CommentStore {
        stored,
        refused,  // the activity gone, the database refused: the cause is logged
        noRoom,   // the device has no room left for it
    };
    // Stores the text as the activity's comment of the type (ActivityComments' plan), recorded, not submitted
    // (the extra lines' deletions are submitted). Unless stored, the text was not written and the caller still
    // holds the only copy of it.
    virtual CommentStore storeComment(const std::u16string& activityId, const std::u16string& type,
                                      const std::u16string& text) = 0;

    // The objectives and results form.
    virtual std::vector<StoredChild> objectiveRows(const std::u16string& activityId) = 0;
    virtual std::vector<StoredChild> resultRows(const std::u16string& activityId) = 0;
    virtual void cancelPendingObjective(int64_t key) = 0;
    // Records ACTVT_ADD_OBJECTIVE, ACTVT_DEL_OBJECTIVE and ACTVT_ADD_RESULT for the rows; each failure is logged
    // and the next row written. The failure of the first row that could not be written, or nullopt.
    virtual std::optional<KeptFailure> writeForm(const std::u16string& activityId,
                                                 const std::vector<NewChild>& addObjectives,
                                                 const std::vector<int64_t>& deleteObjectives,
                                                 const std::vector<NewChild>& addResults) = 0;
    // A result row deleted: a pending creation is dropped, any other gets ACTVT_DEL_RESULT.
    virtual void deleteResult(int64_t key) = 0;
    // The DESCRIPTION of the commercial action ("1") or the LEAD_DESC of the activation ("2") a result links to.
    virtual std::optional<std::u16string> linkedDescription(const std::u16string& objType,
                                                            const std::u16string& objId) = 0;
};

ActivityDetailStore& kolvaActivityDetailStore();

}  // namespace app
