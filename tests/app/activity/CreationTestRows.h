// Rows for the activity creation's tests: a catalog of types, points of sale, distributors, objectives and
// durations given by the test, and the demo-like set most tests start from.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/activity/CreationRules.h"
#include "app/shell/ReadFailures.h"

namespace app::testing {

// Lookups scan the vectors and keep the order in which the test added the rows, so any sorting
// seen in a result comes from the code under test.
class RowsCatalog : public CreationCatalog {
  public:
    std::vector<CreationType> types;
    std::vector<CreationPartner> pdvs;
    std::vector<CreationPartner> dists;
    std::map<std::u16string, std::vector<std::u16string>> statuses;
    std::vector<CreationObjective> objectiveRows;
    std::map<std::u16string, int64_t> durations;
    // The read that raises as a package that cannot be read does ("types", "partners", "partner").
    ReadFault fault;

    std::vector<CreationType> typesLike(const std::u16string& pattern) override {
        fault.check(u"types");
        // The last character of the pattern is dropped as its wildcard, and the rest must start
        // the code. A pattern of ZP and one more character matches ZP10 but not ZA10. An empty
        // pattern leaves an empty prefix, which matches every type.
        const std::u16string prefix = pattern.substr(0, pattern.size() - 1);
        std::vector<CreationType> out;
        for (const auto& t : types)
            if (t.code.rfind(prefix, 0) == 0)
                out.push_back(t);
        return out;
    }
    std::vector<CreationType> typesForGaZolt() override {
        fault.check(u"types");
        std::vector<CreationType> out;
        // Types starting with ZA, plus three single ZP codes. From the demo set this gives ZP60,
        // ZP70 and the five ZA types; ZP80 isn't in that set.
        for (const auto& t : types)
            if (t.code.rfind(u"ZA", 0) == 0 || typeIsOneOf(t.code, {u"ZP60", u"ZP70", u"ZP80"}))
                out.push_back(t);
        return out;
    }
    std::vector<CreationPartner> pointsOfSaleOfFront(const std::u16string& front) override {
        fault.check(u"partners");
        std::vector<CreationPartner> out;
        for (const auto& p : pdvs)
            if (p.front == front)
                out.push_back(p);
        return out;
    }
    // The distributor reads don't consult the fault, so they answer even while a fault is set for
    // the partner reads.
    std::vector<CreationPartner> distributors() override { return dists; }
    std::optional<CreationPartner> pointOfSale(const std::u16string& key) override {
        // A separate name from "partners", so a test can let the list load and fail just the read
        // of one point of sale.
        fault.check(u"partner");
        for (const auto& p : pdvs)
            if (p.key == key)
                return p;
        return std::nullopt;
    }
    std::optional<CreationPartner> distributor(const std::u16string& key) override {
        for (const auto& p : dists)
            if (p.key == key)
                return p;
        return std::nullopt;
    }
    std::vector<std::u16string> openActivityStatuses(const std::u16string& bp) override { return statuses[bp]; }
    std::vector<CreationObjective> objectives(const std::u16string& type) override {
        std::vector<CreationObjective> out;
        for (const auto& o : objectiveRows)
            if (o.type == type)
                out.push_back(o);
        return out;
    }
    std::optional<int64_t> duration(const std::u16string& type) override {
        const auto it = durations.find(type);
        // A type without a row gives nullopt, which differs from a stored duration of 0.
        return it == durations.end() ? std::nullopt : std::optional(it->second);
    }
};

// Statuses, objectives and durations stay empty; a test that needs them adds them to its copy.
inline RowsCatalog demoCatalog() {
    RowsCatalog c;
    for (const char16_t* code : {u"ZP10", u"ZP20", u"ZP30", u"ZP40", u"ZP51", u"ZP60", u"ZP61", u"ZP62", u"ZP63",
                                 u"ZP64", u"ZP70", u"ZG01", u"ZG02", u"ZA01", u"ZA10", u"ZA30", u"ZA60", u"ZA70",
                                 u"ZS10", u"ZS40", u"ZS60"})
        c.types.push_back({code, std::u16string(u"Tipo ") + code});
    // Relies on ZP10 being the first code above. The other types keep generated descriptions such
    // as "Tipo ZP20".
    c.types[0].description = u"Visita";
    c.pdvs = {{u"P1", u"Taberna Los Arcos", u"RF", false}, {u"P2", u"Bar Sol", u"FA", false},
              {u"P3", u"Cafetería La Plaza", u"RC", false}, {u"P4", u"Pub La Luna", u"FC", false},
              {u"P5", u"Mesón El Cordero", u"FA", true}, {u"P6", u"Sin frente", u"", false}};
    // Listed out of order both by key and by name, so a result that was sorted differs from one
    // left as read.
    c.dists = {{u"D2", u"Bebidas del Sur S.A.", std::nullopt, false},
               {u"D1", u"Almacenes Ruiz e Hijos", std::nullopt, false}};
    return c;
}

}  // namespace app::testing
