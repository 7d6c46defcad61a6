// A commercial-terms store over rows of the test's own, with the finders' rules (active: ending on or after the
// day or awaiting approval; historic: ended before the day and not awaiting approval; thresholds matched and
// ordered as the package's finders do), recording every change the screens ask for.
#pragma once

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/dashboards/XoCTRules.h"
#include "app/dashboards/XoCTStore.h"
#include "app/shell/AppContext.h"
#include "app/shell/ReadFailures.h"
#include "platform/time/Calendar.h"

namespace app::testing {

// Keeps the commercial-terms rows in plain public vectors and maps that a test fills before the
// screens read them. Queries filter those rows on each call and return copies, leaving matching
// and ordering of thresholds to the shared ct rules. Of the changes, addLine alone alters what
// later reads return; ending, cancelling and updating a line are just noted for the test to
// inspect. An armed fault can make the head and line reads raise instead of answering.
inline std::optional<platform::Decimal> ctDec(const char* text) {
    return platform::Decimal::parse(std::string_view(text));
}

// Noon of a day in GMT.
inline platform::Date ctDay(int y, int m, int d) {
    return platform::Calendar::gmt().date(y, m, d, 12, 0).value();
}

// The arguments of one endLine call, kept as they came so that a test can check the date and the
// invalidate flag together.
struct CTEnded {
    std::int64_t id;
    platform::Date dateFin;
    bool invalidate;
};

class CommTermsTestStore : public XoCTStore {
  public:
    // One point of sale is there from the start, P1 with front FA, which frontRows describes, and
    // code 03, the one horecaDesc answers.
    std::vector<CTPdvHead> heads{{u"P1", u"Bar Pepe", u"FA", u"03"}};
    std::vector<CTLine> lines;
    std::vector<CTMaterial> materials;
    std::vector<CTDiscountType> types;
    std::vector<CTHierarchy> hierarchy;
    std::vector<CTThreshold> thresholdRows;
    std::vector<CTFront> frontRows{
        {u"FA", u"Activación"}, {u"FC", u"Fidelización Cliente"}, {u"RF", u"Rentabilización Frente"}};
    std::vector<Agreement> agreementRows;
    std::u16string resellerNameRow = u"Distribuciones Sur";
    std::map<std::u16string, std::vector<AgreementProfit>> profitRows;
    std::map<std::u16string, std::vector<AgreementGuarantee>> guaranteeRows;
    std::map<std::u16string, std::vector<AgreementPdv>> pdvRows;
    std::map<std::u16string, std::vector<AgreementCondition>> conditionRows;

    std::vector<std::pair<std::u16string, CTNewLine>> added;
    std::vector<CTEnded> ended;
    std::vector<std::int64_t> cancelled;
    std::vector<std::int64_t> updated;
    // Raised before use, so the first line added gets id 901. Rows a test writes itself should
    // stay clear of the ids above 900.
    std::int64_t nextId = 900;

    // The read that raises as a package that cannot be read does ("head", "lines").
    ReadFault fault;
    std::optional<CTPdvHead> pdvHead(const std::u16string& key) override {
        // Checked before the search, so an armed fault raises even when the key has no row.
        fault.check(u"head");
        for (const auto& h : heads)
            if (h.key == key)
                return h;
        return std::nullopt;
    }
    // Compares by day, not by instant: a line that ended at 08:00 is not before the same day's
    // noon, so it still counts as active that day.
    static bool beforeDay(platform::Date a, platform::Date day) { return !ct::sameDay(a, day) && a < day; }
    // A line without an end date is returned only while it awaits approval. Without an end date
    // and not awaiting, it appears neither here nor in inactiveLines.
    std::vector<CTLine> activeLines(const std::u16string& key, platform::Date date) override {
        fault.check(u"lines");
        std::vector<CTLine> out;
        for (const auto& l : lines)
            if (l.pdvKey == key && ((l.dateFin && !beforeDay(*l.dateFin, date)) || ct::awaitingApproval(l.status)))
                out.push_back(l);
        return out;
    }
    std::vector<CTLine> inactiveLines(const std::u16string& key, platform::Date date) override {
        // The same fault name as in activeLines, so arming "lines" affects both lists.
        fault.check(u"lines");
        std::vector<CTLine> out;
        for (const auto& l : lines)
            if (l.pdvKey == key && l.dateFin && beforeDay(*l.dateFin, date) && !ct::awaitingApproval(l.status))
                out.push_back(l);
        return out;
    }
    // Keeps the request twice: untouched in added, for checking what the screen asked, and as a
    // row in lines, so the next read shows it.
    void addLine(const std::u16string& key, const CTNewLine& v) override {
        added.emplace_back(key, v);
        CTLine l;
        l.id = ++nextId;
        l.pdvKey = key;
        // A missing product or discount type becomes an empty string in the row; the request in
        // added still shows that it was missing.
        l.productId = v.productId.value_or(u"");
        l.discountType = v.discountType.value_or(u"");
        l.dateIni = v.dateIni;
        l.dateFin = v.dateFin;
        // The discount goes through the single-precision reading while the threshold is copied as
        // given, so the discount in the row may differ slightly from the one requested.
        l.discount = ct::readSinglePrecision(v.discount);
        l.discountUnit = v.discountUnit;
        l.threshold = v.threshold;
        l.status = v.status;
        l.comments = v.comments;
        // Marks the row as created on the device and not yet sent, unlike rows a test adds without
        // setting pending.
        l.pending = CTLine::Pending::created;
        lines.push_back(l);
    }
    // The row in lines keeps its old end date, so activeLines goes on returning the line after
    // this call.
    void endLine(std::int64_t id, platform::Date dateFin, bool invalidate) override {
        ended.push_back({id, dateFin, invalidate});
    }
    void cancelPending(std::int64_t id) override { cancelled.push_back(id); }
    // Keeps the id alone; the two amounts are dropped, so a test can tell that a line was updated
    // but not to which values.
    void updateLine(std::int64_t id, const platform::Decimal&, const platform::Decimal&) override {
        updated.push_back(id);
    }

    std::optional<CTMaterial> material(const std::u16string& productId) override {
        for (const auto& m : materials)
            if (m.productId == productId)
                return m;
        return std::nullopt;
    }
    std::vector<CTMaterial> materialsOfCategory(const std::u16string& categoryId) override {
        std::vector<CTMaterial> out;
        for (const auto& m : materials)
            if (m.categoryId == categoryId)
                out.push_back(m);
        return out;
    }
    std::optional<CTDiscountType> discountType(const std::u16string& code) override {
        for (const auto& t : types)
            if (t.discountType == code)
                return t;
        return std::nullopt;
    }
    std::vector<CTDiscountType> discountTypes() override { return types; }

    // Filters first, then sorts by the name at the given level: 0 container, 1 segment, 2 mark, 3
    // format. The sort is stable, so rows with equal names keep the order of hierarchy. Repeated
    // names are not merged: two rows of one container both come back from containers().
    std::vector<CTHierarchy> sortedBy(int level, const std::function<bool(const CTHierarchy&)>& keep) const {
        std::vector<CTHierarchy> out;
        for (const auto& h : hierarchy)
            if (keep(h))
                out.push_back(h);
        std::stable_sort(out.begin(), out.end(), [level](const CTHierarchy& a, const CTHierarchy& b) {
            return ct::hierarchyName(a, level) < ct::hierarchyName(b, level);
        });
        return out;
    }
    std::vector<CTHierarchy> containers() override {
        return sortedBy(0, [](const CTHierarchy&) { return true; });
    }
    std::vector<CTHierarchy> segments(const std::u16string& c) override {
        return sortedBy(1, [&](const CTHierarchy& h) { return h.container == c; });
    }
    std::vector<CTHierarchy> marks(const std::u16string& c, const std::u16string& s) override {
        return sortedBy(2, [&](const CTHierarchy& h) { return h.container == c && h.segment == s; });
    }
    std::vector<CTHierarchy> formats(const std::u16string& c, const std::u16string& s,
                                     const std::u16string& m) override {
        return sortedBy(3, [&](const CTHierarchy& h) { return h.container == c && h.segment == s && h.mark == m; });
    }
    // Several rows can share a container or mark id; the first in hierarchy's order wins, so the
    // order in which a test adds them matters.
    std::optional<CTHierarchy> firstWhere(const std::function<bool(const CTHierarchy&)>& f) const {
        for (const auto& h : hierarchy)
            if (f(h))
                return h;
        return std::nullopt;
    }
    std::optional<CTHierarchy> hierarchyByContainerId(const std::u16string& id) override {
        return firstWhere([&](const CTHierarchy& h) { return h.containerId == id; });
    }
    std::optional<CTHierarchy> hierarchyByMarkId(const std::u16string& id) override {
        return firstWhere([&](const CTHierarchy& h) { return h.markId == id; });
    }
    std::optional<CTHierarchy> hierarchyByCategoryId(const std::u16string& id) override {
        return firstWhere([&](const CTHierarchy& h) { return h.categoryId == id; });
    }

    std::vector<CTThreshold> thresholds(const std::u16string& manager, const std::u16string& containerId,
                                        const std::u16string& markId, const std::u16string& formatId,
                                        const std::u16string& frente) override {
        std::vector<CTThreshold> out;
        for (const auto& t : thresholdRows)
            if (ct::thresholdMatches(t, manager, containerId, markId, formatId, frente))
                out.push_back(t);
        // The order is part of the answer, since a caller taking the first row depends on it. The
        // sheet's list below uses a different ordering.
        ct::orderThresholdsForLookup(out);
        return out;
    }
    // Rows for any front are included beside the front's own. A code with no rows of its own
    // therefore still gets the general ones.
    std::vector<CTThreshold> thresholdsOfFront(const std::u16string& frente) override {
        std::vector<CTThreshold> out;
        for (const auto& t : thresholdRows)
            if (t.frente == frente || t.frente == ct::kAny)
                out.push_back(t);
        ct::orderThresholdsForSheet(out);
        return out;
    }
    std::vector<CTFront> fronts() override { return frontRows; }
    std::optional<std::u16string> frontDesc(const std::u16string& code) override {
        for (const auto& f : frontRows)
            if (f.code == code)
                return f.desc;
        return std::nullopt;
    }
    std::optional<std::u16string> horecaDesc(const std::u16string& code) override {
        return code == u"03" ? std::optional<std::u16string>(u"Bar") : std::nullopt;
    }
    // Answers the same name for every code; a test sets resellerNameRow to change it.
    std::optional<std::u16string> resellerName(const std::u16string&) override { return resellerNameRow; }
    std::optional<std::u16string> city(const std::u16string&) override { return u"Sevilla"; }

    std::vector<Agreement> agreements(const std::u16string& key) override {
        std::vector<Agreement> out;
        for (const auto& a : agreementRows)
            if (a.idPdv == key)
                out.push_back(a);
        return out;
    }
    std::vector<AgreementProfit> profits(const std::u16string& cod) override {
        // Counted before the lookup, so a read of an unknown code counts too.
        ++profitReads;
        return rowsOf(profitRows, cod);
    }
    std::vector<AgreementGuarantee> guarantees(const std::u16string& cod) override { return rowsOf(guaranteeRows, cod); }
    std::vector<AgreementPdv> associatedPdvs(const std::u16string& cod) override { return rowsOf(pdvRows, cod); }
    // The first argument is ignored: conditions are found by the agreement code alone.
    std::vector<AgreementCondition> conditions(const std::u16string&, const std::u16string& cod) override {
        return rowsOf(conditionRows, cod);
    }
    // Readings of two screens may run at once on background threads: they only look rows up.
    template <typename Rows>
    static typename Rows::mapped_type rowsOf(const Rows& rows, const std::u16string& cod) {
        // Uses find because operator[] on a map inserts a missing key, and that write would not be
        // safe beside another thread's read. An unknown code gives an empty vector.
        const auto it = rows.find(cod);
        return it == rows.end() ? typename Rows::mapped_type{} : it->second;
    }
    // Atomic because profits() may run on two threads at once and a plain increment could lose a
    // count.
    std::atomic<int> profitReads{0};
};

}  // namespace app::testing
