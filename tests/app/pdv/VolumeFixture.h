// The potential-volume screens over rows of the test's own: a store that keeps the lines with their pending state
// as the object layer gives it, and records each write as "NAME id" or "NAME category".
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/pdv/PdvVolumeStore.h"
#include "app/shell/ReadFailures.h"
#include "app/shell/ShellFixture.h"

namespace app::testing {

// Keeps one point of sale's volume lines in plain vectors and plays the pending-state rules on
// them as the screen writes. Reads ignore the key they are given. Creating, changing, deleting and
// cancelling alter the rows themselves, so the next read shows the result, and each completed
// write adds a line to ops. VolumeTest fills the category tables and hands this store to the code
// under test directly instead of installing it.
class TableVolumeStore : public PdvVolumeStore {
  public:
    OptText name;
    std::vector<VolOwnRow> own;
    std::vector<VolCompRow> comp;
    std::vector<VolAccumRow> accum;
    std::vector<OwnCategoryRow> ownCats;
    std::vector<CompFormatRow> formats;
    std::vector<CompMatRow> materials;
    std::vector<std::u16string> ops;
    std::int64_t nextId = 900;
    // Reaches updateVolume alone; updateCore, the creations and the deletions still work, so a
    // test can follow a failed update with other writes.
    bool failUpdates = false;  // UPDATE_* throws
    // The read that raises as a package that cannot be read does ("own", "accum", "categories").
    ReadFault fault;

    static std::u16string num(std::int64_t n) {
        const std::string s = std::to_string(n);
        return std::u16string(s.begin(), s.end());
    }

    OptText pdvName(const std::u16string&) override { return name; }
    std::vector<VolOwnRow> ownLines(const std::u16string&) override {
        fault.check(u"own");
        return own;
    }
    std::vector<VolCompRow> compLines(const std::u16string&) override { return comp; }
    std::vector<VolAccumRow> accumRows(const std::u16string&) override {
        fault.check(u"accum");
        return accum;
    }
    std::vector<OwnCategoryRow> ownCategories() override {
        fault.check(u"categories");
        return ownCats;
    }

    std::vector<CompFormatRow> compFormats() override { return formats; }
    std::vector<CompMatRow> compMaterials() override { return materials; }

    // The row keeps the volume as a double while typed keeps the decimal's own text, so a test can
    // tell whether digits were lost before the store was reached.
    void createOwn(const std::u16string&, const std::u16string& type, const std::u16string& cat, const platform::Decimal& vol) override {
        VolOwnRow r{nextId++, type, cat, vol.toDouble(), {}};
        typed.push_back(vol.toString());
        r.state.pending = r.state.created = true;
        own.push_back(r);
        ops.push_back(u"CREATE_PDV_VOLPOT_OWN " + type + u" " + cat);
    }
    void createComp(const std::u16string&, const std::u16string& f, const std::u16string& m, const platform::Decimal& vol) override {
        VolCompRow r{nextId++, f, m, vol.toDouble(), {}};
        typed.push_back(vol.toString());
        r.state.pending = r.state.created = true;
        comp.push_back(r);
        ops.push_back(u"CREATE_PDV_VOLPOT_COMP " + f + u" " + m);
    }
    // The refusal comes before write(), so a failed update leaves the row, typed and ops
    // untouched.
    void updateVolume(VolLineKind kind, std::int64_t id, const platform::Decimal& vol) override {
        if (failUpdates)
            throw std::runtime_error("replay refused");
        write(kind, id, vol, true);
        ops.push_back((kind == VolLineKind::own ? u"UPDATE_PDV_VOLPOT_OWN " : u"UPDATE_PDV_VOLPOT_COMP ") + num(id));
    }
    // Writes the volume without setting the pending or updated flag, so a created row stays
    // created and a clean row stays clean.
    void updateCore(VolLineKind kind, std::int64_t id, const platform::Decimal& vol) override {
        write(kind, id, vol, false);
        ops.push_back(u"updateCore " + num(id));
    }
    // The row remains in the vector with its volume; whoever builds the lists has to leave deleted
    // rows out. A created flag is kept.
    void deleteLine(VolLineKind kind, std::int64_t id) override {
        each(kind, id, [](PdvRowState& s, std::optional<double>&) {
            s.pending = s.deleted = true;
            s.updated = false;
        });
        ops.push_back((kind == VolLineKind::own ? u"DELETE_PDV_VOLPOT_OWN " : u"DELETE_PDV_VOLPOT_COMP ") + num(id));
    }
    void cancelPending(VolLineKind kind, std::int64_t id) override {
        // A created line goes; any other comes back as downloaded.
        if (kind == VolLineKind::own)
            cancelIn(own, id);
        else
            cancelIn(comp, id);
        ops.push_back(u"cancelPending " + num(id));
    }

    // Every volume written, as the decimal's text.
    std::vector<std::string> typed;
    // The volume a line had when it was downloaded.
    std::map<std::int64_t, std::optional<double>> downloaded;

  private:
    template <class F>
    void each(VolLineKind kind, std::int64_t id, F f) {
        if (kind == VolLineKind::own) {
            for (auto& r : own)
                if (r.id == id)
                    f(r.state, r.vol);
        } else {
            for (auto& r : comp)
                if (r.id == id)
                    f(r.state, r.vol);
        }
    }
    void write(VolLineKind kind, std::int64_t id, const platform::Decimal& vol, bool markUpdated) {
        typed.push_back(vol.toString());
        each(kind, id, [&](PdvRowState& s, std::optional<double>& v) {
            // Must run before the volume and the flags change. A clean line at 1500.5 set to 0
            // stores 1500.5 here; a second change finds it pending and leaves that value alone.
            // emplace also keeps an entry that already exists.
            if (!s.pending)
                downloaded.emplace(id, v);
            v = vol.toDouble();
            if (markUpdated) {
                s.pending = true;
                s.updated = true;
            }
        });
    }
    template <class Rows>
    void cancelIn(Rows& rows, std::int64_t id) {
        for (auto it = rows.begin(); it != rows.end(); ++it)
            if (it->id == id) {
                if (it->state.created) {
                    // Erasing invalidates the iterator, so the function returns at once instead of
                    // going on with the loop.
                    rows.erase(it);
                    return;
                }
                // Without a noted volume the row keeps its present one and just its state is
                // cleared.
                if (const auto d = downloaded.find(id); d != downloaded.end())
                    it->vol = d->second;
                it->state = {};
                return;
            }
    }
};

// Rows of the demo's hierarchies.
inline std::vector<OwnCategoryRow> demoOwnCategories() {
    // The lower-case "botella" and "marea" stand beside capitalised names, so a sort that heeds
    // case puts them in other places than one that ignores it.
    return {{u"OWN_BAR_LAG_AUR_30", u"Barril", u"Lager", u"Aurora", u"30 L"},
            {u"OWN_BOT_LAG_AUR_13", u"Botella", u"Lager", u"Aurora", u"1/3"},
            {u"OWN_BOT_ESP_ROB_13", u"botella", u"Especial", u"Roble", u"1/3"},
            {u"OWN_LAT_SIN_BRI_33", u"Lata", u"Sin alcohol", u"Brisa", u"33 cl"},
            {u"OWN_BOT_LAG_MAR_13", u"Botella", u"Lager", u"marea", u"1/3"}};
}
inline std::vector<CompFormatRow> demoCompFormats() {
    return {
        {u"CF_BAR_30", u"Barril", u"30 L"}, {u"CF_BOT_13", u"Botella", u"1/3"}, {u"CF_BOT_33", u"Botella", u"33 cl"}};
}
inline std::vector<CompMatRow> demoCompMaterials() {
    // Two brands share the segment Lager, and "Competencia A" occurs in two segments, so neither
    // text alone picks out one material.
    return {{u"CM_LAG_A", u"Lager", u"Competencia A"},
            {u"CM_LAG_B", u"Lager", u"Competencia B"},
            {u"CM_ESP_A", u"Especial", u"Competencia A"}};
}

inline constexpr char16_t kVolKey[] = u"0000100001";

class VolumeTest : public ShellTest {
  protected:
    // No lines are added here: a test starts with categories, formats and materials but with empty
    // line lists.
    void SetUp() override {
        ShellTest::SetUp();
        store_->ownCats = demoOwnCategories();
        store_->formats = demoCompFormats();
        store_->materials = demoCompMaterials();
    }
    static VolOwnRow ownLine(std::int64_t id, std::u16string type, std::u16string cat, std::optional<double> vol,
                             PdvRowState state = {}) {
        return {id, std::move(type), std::move(cat), vol, state};
    }
    static VolCompRow compLine(std::int64_t id, std::u16string f, std::u16string m, std::optional<double> vol,
                               PdvRowState state = {}) {
        return {id, std::move(f), std::move(m), vol, state};
    }
    // This and the next two fill PdvRowState by position, so they depend on the order of its
    // fields.
    static PdvRowState created() { return {false, true, true, false, 0}; }
    static PdvRowState updated() { return {false, true, false, true, 0}; }
    static PdvRowState deletedPending() { return {true, true, false, false, 0}; }
    // Keeps the lines that begin with the prefix, in the order written; "CREATE_PDV_VOLPOT_OWN"
    // leaves out the competitor creations.
    std::vector<std::u16string> opsNamed(std::u16string_view prefix) const {
        std::vector<std::u16string> out;
        for (const auto& o : store_->ops)
            if (o.rfind(prefix, 0) == 0)
                out.push_back(o);
        return out;
    }

    std::shared_ptr<TableVolumeStore> store_ = std::make_shared<TableVolumeStore>();
};

}  // namespace app::testing
