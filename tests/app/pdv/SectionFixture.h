// The section screens over rows of the test's own: a store that answers from tables and records each operation as
// "NAME target", and the shell's temporary home with its fake navigator and alert presenter.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/pdv/PdvDetailServices.h"
#include "app/pdv/PdvSectionStore.h"
#include "app/shell/ReadFailures.h"
#include "app/shell/ShellFixture.h"

namespace app::testing {

// Answers the section screens' reads from maps and logs their writes as text. Five of the reads
// first ask fault, which raises for the read a test has named. Some writes also change the maps,
// so that a later read sees them, while others leave nothing but a line in ops. SectionTest
// installs one such store before each test and removes it afterwards; a test fills the maps,
// drives a screen and then compares ops, whose order is the order of the calls.
class TableSectionStore : public PdvSectionStore {
  public:
    std::map<std::u16string, std::vector<PdvOriginRow>> originRows;
    std::map<std::u16string, PdvStatusFacts> statusRows;
    std::map<std::u16string, PdvOtherFacts> otherRows;
    std::map<std::u16string, PdvRowState> points;
    std::map<std::u16string, std::vector<PdvCommentRow>> commentRows;
    std::map<std::u16string, std::vector<PdvContactRow>> pdvContacts, resellerContacts;
    std::map<std::u16string, std::u16string> resellerNumbers;
    std::map<std::u16string, std::vector<PdvResellerRow>> resellerRows;
    std::map<std::u16string, PdvGeneralFacts> generalRows;
    std::vector<std::u16string> ops;
    std::int64_t nextId = 1000;
    // The read that raises as a package that cannot be read does ("origins", "status", "other", "comments",
    // "general").
    ReadFault fault;

    void record(std::u16string op, const std::u16string& target) { ops.push_back(op + u" " + target); }
    // Decimal digits and the minus sign are ASCII, so widening char by char gives valid UTF-16:
    // 1000 becomes u"1000".
    static std::u16string id(std::int64_t n) {
        const std::string s = std::to_string(n);
        return std::u16string(s.begin(), s.end());
    }

    // A key without an entry gets an empty one from operator[], so an unknown point reads as no
    // rows. status and otherData go through find instead and answer nullopt.
    std::vector<PdvOriginRow> origins(const std::u16string& k) override {
        fault.check(u"origins");
        return originRows[k];
    }
    std::optional<PdvStatusFacts> status(const std::u16string& k) override {
        fault.check(u"status");
        return find(statusRows, k);
    }
    std::optional<PdvOtherFacts> otherData(const std::u16string& k) override {
        fault.check(u"other");
        return find(otherRows, k);
    }
    // An absent row is refused before anything is recorded, so a false result leaves ops
    // unchanged.
    bool updateOtherData(const std::u16string& k, const PdvOtherFacts& v) override {
        const auto it = otherRows.find(k);
        if (it == otherRows.end())
            return false;
        it->second = v;
        record(u"UPDATE_PDV_OTHER_DATA", k);
        return true;
    }
    std::optional<PdvRowState> pointState(const std::u16string& k) override { return find(points, k); }
    // Leaves the points table alone; the call shows in ops and nowhere else.
    void markPointChanged(const std::u16string& k) override { record(u"UPDATE_PDV_GEN_DATA", k); }

    std::vector<PdvCommentRow> comments(const std::u16string& k) override {
        fault.check(u"comments");
        return commentRows[k];
    }
    // The call carries no point of sale, so the id is looked for under every key. The row stays in
    // its list, blanked and flagged deleted, and comments() still returns it. The operation is
    // logged even when no row has the id.
    void deleteComment(std::int64_t n) override {
        for (auto& [k, rows] : commentRows)
            for (auto& r : rows)
                if (r.id == n) {
                    r.text = u"";
                    r.state.deleted = true;
                }
        record(u"DELETE_PDV_COMMENT_FROM_CDB", id(n));
    }
    // The new row takes the next id, starting at 1000, and the indicator "00" by which
    // updateMainComment finds it. The operation is logged with the text, not with the id.
    void createMainComment(const std::u16string& k, const std::u16string& text) override {
        PdvCommentRow r;
        r.id = nextId++;
        r.ind = u"00";
        r.text = text;
        r.upsertText = text;
        r.state.pending = r.state.created = true;
        commentRows[k].push_back(r);
        record(u"UPSERT_PDV_COMMENT", text);
    }
    // Changes the first "00" row that is not deleted and stops there. With no such row nothing is
    // changed or logged; the pending flags and upsertText stay as they were.
    void updateMainComment(const std::u16string& k, const std::u16string& text) override {
        for (auto& r : commentRows[k])
            if (r.ind == u"00" && !r.state.deleted) {
                r.text = text;
                record(u"UPDATE_PDV_COMMENT", id(r.id) + u" " + text);
                return;
            }
    }

    // Returns a reference into the map, so createContact can append through it; contacts() hands
    // out a copy of the same rows.
    std::vector<PdvContactRow>& contactRows(bool isPdv, const std::u16string& k) {
        return isPdv ? pdvContacts[k] : resellerContacts[k];
    }
    std::vector<PdvContactRow> contacts(bool isPdv, const std::u16string& k) override { return contactRows(isPdv, k); }
    // Searches the lists of all keys and lets a later match replace an earlier one, so with
    // duplicates the last row in key order, then list order, is returned. contactWithKey stops at
    // the first match.
    std::optional<PdvContactRow> findContact(bool isPdv, const std::u16string& cp, const std::u16string& bp) override {
        std::optional<PdvContactRow> last;
        for (auto& [k, rows] : isPdv ? pdvContacts : resellerContacts)
            for (auto& r : rows)
                if (r.cpNumber == cp && r.bpNumber == bp)
                    last = r;
        return last;
    }
    std::optional<PdvContactRow> contactWithKey(bool isPdv, std::int64_t n) override {
        for (auto& [k, rows] : isPdv ? pdvContacts : resellerContacts)
            for (auto& r : rows)
                if (r.id == n)
                    return r;
        return std::nullopt;
    }
    OptText resellerNumber(const std::u16string& k) override {
        const auto it = resellerNumbers.find(k);
        return it == resellerNumbers.end() ? OptText() : OptText(it->second);
    }
    void createContact(bool isPdv, const std::u16string& k, const std::u16string& cp,
                       const PdvContactValues& v) override {
        PdvContactRow r;
        r.id = nextId++;
        r.cpNumber = cp;
        // For a reseller without a number, operator[] adds an empty one. bpNumber therefore holds
        // a value in both branches, which the dereference in the record call below depends on.
        r.bpNumber = isPdv ? k : resellerNumbers[k];
        r.values = v;
        r.state.pending = r.state.created = true;
        contactRows(isPdv, k).push_back(r);
        record(isPdv ? u"CREATE_PDV_CONTACT_PERSON" : u"RESELLER_CREATE_CPERSON", cp + u" " + *r.bpNumber);
    }
    // The id alone finds the row, in both tables; isPdv chooses just the name that is logged. The
    // row's state flags are not touched.
    void updateContact(bool isPdv, const std::u16string&, std::int64_t n, const PdvContactValues& v) override {
        for (auto* map : {&pdvContacts, &resellerContacts})
            for (auto& [k, rows] : *map)
                for (auto& r : rows)
                    if (r.id == n)
                        r.values = v;
        record(isPdv ? u"UPDATE_PDV_CONTACT_PERSON" : u"RESELLER_UPDATE_CPERSON", id(n));
    }
    // Neither this nor deleteContact alters the rows, so a test checks them through ops and not by
    // reading the contacts again.
    void cancelPending(bool, std::int64_t n) override { record(u"cancelPending", id(n)); }
    void deleteContact(bool isPdv, std::int64_t n) override {
        record(isPdv ? u"DELETE_PDV_CONTACT_PERSON" : u"RESELLER_DELETE_CPERSON", id(n));
    }

    std::vector<PdvResellerRow> resellers(const std::u16string& k) override { return resellerRows[k]; }
    // Each row with the code takes the new value. The log line joins both, so code "7" with
    // preference "X" gives "submit 7=X", whether or not a row matched.
    void setPreferred(const std::u16string& k, const std::u16string& code, const std::u16string& prefer) override {
        for (auto& r : resellerRows[k])
            if (r.code == code)
                r.prefer = prefer;
        record(u"submit", code + u"=" + prefer);
    }
    void recordPreference(const std::u16string&, const std::u16string& code) override {
        record(u"UPDATE_RESELLER_PREF", code);
    }
    PdvGeneralFacts general(const std::u16string& k) override {
        fault.check(u"general");
        return generalRows[k];
    }

  private:
    // Uses Map::find rather than operator[], so asking for a missing key adds no entry and the map
    // can be const.
    template <class Map>
    static std::optional<typename Map::mapped_type> find(const Map& m, const std::u16string& k) {
        const auto it = m.find(k);
        if (it == m.end())
            return std::nullopt;
        return it->second;
    }
};

inline constexpr char16_t kSolKey[] = u"0000100001";

class SectionTest : public ShellTest {
  protected:
    // The base fixture is set up first because navigator_ is used at the end. The split view is
    // shown with two null panes.
    void SetUp() override {
        ShellTest::SetUp();
        installedSectionStore() = store_;
        PdvDetailServices s;
        // These lambdas read the members at each call, so a test may go online or offline after
        // the screen exists.
        s.checkNetwork = [this] { return network_; };
        s.connectionStatus = [this] { return status_; };
        PdvDetailServices::install(std::move(s));
        navigator_.showSplitView(nullptr, nullptr);
    }
    // The services hold lambdas that capture this fixture, so they are replaced before it is
    // destroyed. The base is torn down last, the reverse of SetUp.
    void TearDown() override {
        installedSectionStore().reset();
        PdvDetailServices::install({});
        ShellTest::TearDown();
    }
    // Sets both answers of the services together; until it is called a test runs with no network
    // and status 0.
    void online() {
        status_ = 103;
        network_ = true;
    }
    // rfind with position 0 tests the start of the string. The prefix u"UPDATE_PDV" finds both
    // "UPDATE_PDV_OTHER_DATA ..." and "UPDATE_PDV_GEN_DATA ...", in the order logged.
    std::vector<std::u16string> opsNamed(std::u16string_view prefix) const {
        std::vector<std::u16string> out;
        for (const auto& o : store_->ops)
            if (o.rfind(prefix, 0) == 0)
                out.push_back(o);
        return out;
    }

    std::shared_ptr<TableSectionStore> store_ = std::make_shared<TableSectionStore>();
    bool network_ = false;
    int status_ = 0;
};

}  // namespace app::testing
