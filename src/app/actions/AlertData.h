// AlertData: what the alert screens read and record of the alerts package family: the alerts with their results,
// comments and responsible managers, the customizing texts, the partner names, the authorisations and the named
// operations that answer and close an alert. The screens hold plain rows (AlertRow ...) and re-read them here;
// the real implementation works on the KOLVA package's entities, tests install tables of their own.
//
// Threads: reads may run on any thread (the overview's background reload); records run on the main thread,
// except submit(), which the detail's background send calls.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/time/Time.h"

namespace app {

struct AlertRow {
    std::u16string alertId;
    std::optional<std::u16string> type;      // ALERT_TYPE
    std::optional<std::u16string> category;  // ALERT_CAT
    std::optional<std::u16string> desc;      // ALERT_DESC
    std::optional<std::u16string> priority;  // "1", "3", "5", "9"
    std::optional<std::u16string> status;    // "E0003" closed
    std::optional<std::u16string> bpNumber;
    std::optional<std::u16string> bpRole;   // "ZCRPDV" a point of sale, any other a distributor
    std::optional<std::u16string> retries;  // NRETRIES, as text
    std::optional<platform::Date> initDate;
    std::optional<platform::Date> expiryDate;
    std::optional<platform::Date> commitmentDate;  // COMPRO_DATE
    std::optional<platform::Date> closureDate;
    std::u16string numOperExt;  // the special agreement
};

struct AlertResult {
    std::int64_t key = 0;  // the row's own key within the package
    std::optional<std::u16string> resultCode;
    std::optional<std::u16string> codeGruppe;
    bool pending = false;  // recorded here and not yet sent
    bool created = false;  // a pending create
    bool deleted = false;  // marked deleted
};

struct AlertComment {
    std::int64_t key = 0;
    std::optional<std::u16string> textId;
    std::optional<std::u16string> ind;
    std::optional<std::u16string> text;
    // IM_TEXT of a recorded ALERT_UPDATE_COMMENTS or ALERT_UPSERT_COMMENTS operation.
    std::optional<std::u16string> updateText;
    std::optional<std::u16string> upsertText;
};

// The comment rows in the order they read: each comment kind (TEXTID) where its first row comes, its rows by IND
// ("00", "01", ...), as the back end keeps a long comment in lines of a row's length.
inline std::vector<AlertComment> inLineOrder(std::vector<AlertComment> rows) {
    std::vector<std::optional<std::u16string>> kinds;
    for (const auto& r : rows)
        if (std::find(kinds.begin(), kinds.end(), r.textId) == kinds.end())
            kinds.push_back(r.textId);
    const auto kindOf = [&](const AlertComment& r) {
        return std::find(kinds.begin(), kinds.end(), r.textId) - kinds.begin();
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const AlertComment& a, const AlertComment& b) {
        const auto ka = kindOf(a), kb = kindOf(b);
        return ka != kb ? ka < kb : a.ind.value_or(u"") < b.ind.value_or(u"");
    });
    return rows;
}

struct AlertResponsible {
    std::optional<std::u16string> roleType;  // BP_ROLE_TYPE, "ZGEACT" an activation manager
    std::optional<std::u16string> isMain;    // "X" the main manager
    std::optional<std::u16string> firstName;
    std::optional<std::u16string> lastName;
};

struct AlertResultChoice {
    std::u16string type;
    std::optional<std::u16string> resultCode;
    std::optional<std::u16string> codeGruppe;
    std::optional<std::u16string> resultDesc;
    std::optional<std::u16string> gruppeDesc;
    bool operator==(const AlertResultChoice&) const = default;
};

struct AlertPartner {
    std::optional<std::u16string> name;
    bool deleted = false;  // a point of sale marked deleted
};

// What a row of the full list shows beside the alert itself.
struct AlertListFacts {
    std::optional<std::u16string> pointOfSaleName;  // NAME of the point-of-sale head of BP_NUMBER, if any
    std::optional<std::u16string> categoryText;     // of the alert's type and category
    bool hasLiveResult = false;                      // an expiry alert with a result not marked deleted
    bool operator==(const AlertListFacts&) const = default;
};

// An operation that the package refused; `what()` is its description.
class AlertOperationError : public std::exception {
  public:
    explicit AlertOperationError(std::string message, std::optional<std::u16string> textRefusal = std::nullopt)
        : message_(std::move(message)), textRefusal_(std::move(textRefusal)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    // A store refused because a text would not fit its column: the sentence to show (app/shell/TextRefusal.h).
    const std::optional<std::u16string>& textRefusal() const { return textRefusal_; }

  private:
    std::string message_;
    std::optional<std::u16string> textRefusal_;
};

class AlertData {
  public:
    virtual ~AlertData() = default;

    // Alerts of one priority, of one partner (both by EXPIRY_DATE descending), or one by id.
    virtual std::vector<AlertRow> byPriority(const std::u16string& priority) = 0;
    virtual std::vector<AlertRow> byPartner(const std::u16string& bpNumber) = 0;
    virtual std::optional<AlertRow> byId(const std::u16string& alertId) = 0;

    // The alert's children, in relationship order.
    virtual std::vector<AlertResult> results(const std::u16string& alertId) = 0;
    virtual std::vector<AlertComment> comments(const std::u16string& alertId) = 0;
    virtual std::vector<AlertResponsible> responsibles(const std::u16string& alertId) = 0;

    // Customizing.
    virtual std::optional<std::u16string> categoryText(const std::u16string& type, const std::u16string& category) = 0;
    virtual std::vector<AlertResultChoice> resultChoices(const std::u16string& type) = 0;
    virtual std::optional<std::u16string> statusText(const std::u16string& code) = 0;
    // GC_AUTH (or GA_AUTH when `ga`) of the process type and category; nullopt without a row.
    virtual std::optional<std::u16string> authorisation(const std::u16string& type, const std::u16string& category,
                                                        bool ga) = 0;

    // Partners: the point-of-sale head or the distributor, nullopt when absent.
    virtual std::optional<AlertPartner> pointOfSale(const std::u16string& bpNumber) = 0;
    virtual std::optional<AlertPartner> distributor(const std::u16string& bpNumber) = 0;
    // The list facts of many alerts at once, in their order. The package's reads them in a few statements for
    // the whole list (one per table), whatever its length; this default asks per alert.
    virtual std::vector<AlertListFacts> listFacts(const std::vector<AlertRow>& alerts);

    // The latest MES of the special agreement's monthly profitability rows.
    virtual std::optional<platform::Date> lastAmortisation(const std::u16string& agreement) = 0;

    // Records (each may throw AlertOperationError).
    // ALERT_ADD_RESULT of a new result.
    virtual void addResult(const std::u16string& alertId, const AlertResultChoice& choice) = 0;
    // cancelPending of a result created and not yet sent, else ALERT_DELETE_RESULT.
    virtual void deleteResult(const std::u16string& alertId, std::int64_t key) = 0;
    // ALERT_DELETE_COMMENTS_FROM_CDB.
    virtual void deleteComment(const std::u16string& alertId, std::int64_t key) = 0;
    // ALERT_UPDATE_COMMENTS of the comment with TEXTID "A001" and the text.
    virtual void updateComment(const std::u16string& alertId, std::int64_t key, const std::u16string& text) = 0;
    // ALERT_UPSERT_COMMENTS of a new comment.
    virtual void upsertComment(const std::u16string& alertId, const std::u16string& text) = 0;
    // STATUS "E0003", CLOUSURE_DATE and CLOUSURE_TIME `now`, ALERT_CLOSE.
    virtual void closeAlert(const std::u16string& alertId, platform::Date now) = 0;
    // COMPRO_DATE written into the row without an operation (the header's edit).
    virtual void writeCommitmentDate(const std::u16string& alertId, std::optional<platform::Date> date) = 0;
    // ALERT_UPDATE_FCOMP of the row as it stands.
    virtual void recordCommitmentDate(const std::u16string& alertId) = 0;

    // Whether the alert row itself has a pending change; submitPending of the alert (its children cascade).
    virtual bool alertPending(const std::u16string& alertId) = 0;
    virtual void submit(const std::u16string& alertId) = 0;

    // The installed one (the package's when none is installed).
    static std::shared_ptr<AlertData> current();
    static void install(std::shared_ptr<AlertData> data);
};

// The package's rows.
std::shared_ptr<AlertData> packageAlertData();

}  // namespace app
