// The demo back end's named replay handlers: the operations whose answer is more than the device's own row.
//
// - The on-demand download: "LOAD_PDV_LDCTRL" brings the point of sale's full rows (head, general data and its
//   children: status, requestor, other data, distributors, origins, segmentation, addresses, contact persons,
//   comments), "LOAD_PDV_HEAD_LDCTRL" its head only; both with the load-control row. The rows come from the served
//   rows and from the data set's held rows (DemoData.h), which become served rows from then on, so that later
//   synchronisations of their groups bring them too. The point of sale's own load request (with its children's
//   inside) is answered by those rows alone, so a point of sale the server does not know comes back as nothing.
// - The leads' loads by partner: "LOAD_LEAD_LDCTRL_BY_PDV" brings the held leads of the partner "IM_BP_NUMBER"
//   with their load controls, "LOAD_ACTION_LDCTRL_BY_PDV" the held action load controls of the actions those
//   leads refer to (OBJ_REF); "LOAD_LEAD_BY_PDV" answers nothing (its rows came with the first).
// - The head-extension search ("PDV_HEAD_EXT_SEARCH", "PDV_HEAD_EXT_SEARCH_V2"): the held head-extension rows that
//   match every criterion given ("IM_X" for the attribute "X"; an empty or null criterion does not restrict). Codes
//   and the postal code match exactly; the other texts as SQL LIKE ("%" any text, "_" one character), a text without
//   a wildcard as contained anywhere; all without regard to ASCII case. The row that carried the search goes, the
//   matches come with the searching row's user, and the server keeps no row of them; "PDV_HEAD_EXT_SEARCH_RESET"
//   takes back every row the searches sent.
// - "CREATE_ACTVT": the activity comes back with the server's key (ACTVT_ID: ten digits, one above every activity
//   the server holds, open or closed) and is served from then on.
// - A comment's create or update (the point of sale's, the distributor's, a task's, a notice's, an alert's, an
//   open activity's): the server keeps the operation's whole text ("IM_TEXT"), not the row's own TEXT, in lines of
//   the model's length of TEXT (characters as UTF-16 units; a surrogate pair never split), as the row's IND and
//   the ones after it ("00", "01", ...). The row the device sent holds the first line; the others are new rows under
//   server keys; the comment's lines from the row's IND on that the server held before go (the text replaces
//   them). A comment is the lines of one owner (the point of sale or distributor; the task, notice, alert or
//   activity with the text id). A row sent inside its parent's operation is handled the same (commentLines).
//
// Every other operation is left to the default answer (DemoBackend.h).
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/demobackend/DemoModel.h"
#include "support/syncserver/SyncTestServer.h"

namespace demobackend {

// The rows a replay answers with, each with its table.
using ReplayRows = std::vector<std::pair<std::string, testsupport::SyncDownloadOp>>;

// The back end's served rows, as a handler may read and change them (the caller holds the back end's lock).
struct ServedRows {
    std::function<std::vector<testsupport::SyncRow>(const std::string& table)> rows;
    std::function<void(const std::string& table, const testsupport::SyncRow& row)> put;
    std::function<void(const std::string& table, const testsupport::SyncRow& row)> remove;
};

class ReplayHandlers {
  public:
    // `held`: the data set's held rows by table.
    ReplayHandlers(const Model& model, std::map<std::string, std::vector<testsupport::SyncRow>> held);

    // Answers the operation `operation` of `entity`, whose row the device sent is `row` (as downloaded state) and
    // whose named parameters are `parameters` (the operation record's "cvp_params"; null when it has none). False:
    // no named handler takes it. Throws std::runtime_error when the row lacks what the handler needs.
    bool answer(const std::string& operation, const ModelEntity& entity, const testsupport::SyncRow& row,
                const nlohmann::json& parameters, const ServedRows& served, ReplayRows& out);

    // A comment line's create or update named `operation` whose parameters carry "IM_TEXT": the whole text kept
    // in lines (above), each served and sent back in `out`. False: not such an operation (nothing done). Throws
    // std::runtime_error when the text needs more lines than IND can number.
    bool commentLines(const std::string& operation, const ModelEntity& entity, testsupport::SyncRow row,
                      const nlohmann::json& parameters, const ServedRows& served, ReplayRows& out);

    // A child row of an activity the server gave its own key: the row under that key (others unchanged).
    void rekey(const ModelEntity& child, testsupport::SyncRow& row) const;
    // Whether the server keeps the children the device sent with the operation's row (a new activity's
    // responsible and objectives); other named operations answer for their own row only.
    static bool keepsChildren(const std::string& operation);

  private:
    bool load(const std::string& operation, const ModelEntity& entity, const testsupport::SyncRow& row,
              const ServedRows& served, ReplayRows& out);
    bool loadByPartner(const std::string& operation, const ModelEntity& entity, const nlohmann::json& parameters,
                       const ServedRows& served, ReplayRows& out);
    bool search(const std::string& operation, const ModelEntity& entity, const testsupport::SyncRow& row,
                const nlohmann::json& parameters, ReplayRows& out);
    bool createActivity(const ModelEntity& entity, const testsupport::SyncRow& row, const ServedRows& served,
                        ReplayRows& out);
    // A row of an activity's child under the server's key of its activity, served and sent back.
    void rekeyChild(const ModelEntity& child, testsupport::SyncRow row, const std::string& serverKey,
                    const ServedRows& served, ReplayRows& out);
    std::string text(const ModelEntity& entity, const testsupport::SyncRow& row, const std::string& attribute) const;

    const Model& model_;
    std::map<std::string, std::vector<testsupport::SyncRow>> held_;
    // The rows the head-extension searches sent, by table, then key text: a reset takes them back.
    std::map<std::string, std::map<std::string, testsupport::SyncRow>> searched_;
    // The device's own activity ids and the server's keys that replaced them.
    std::map<std::string, std::string> activityKeys_;
};

// The KOLVA entities that hold a point of sale's rows, each with its attribute naming the point of sale: the head
// and everything its full load brings.
std::vector<std::pair<std::string, std::string>> pointOfSaleEntities();

// A UTF-8 text in lines of at most `units` UTF-16 units, in whole characters (a 4-byte character is two units and
// never split); the empty text is one empty line. An invalid byte counts as one unit.
std::vector<std::string> splitIntoLines(const std::string& text, size_t units);

// SQL LIKE without regard to ASCII case: "%" any text, "_" one character (one byte).
bool likeMatches(const std::string& pattern, const std::string& text);

// A text, decimal or integer value as its text (other kinds: empty), as keys and criteria compare it.
std::string valueText(const testsupport::SyncValue& v);

}  // namespace demobackend
