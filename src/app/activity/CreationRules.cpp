/*
 * Holds the rules that drive the creation form: which types may be chosen, which partners fit a
 * type, which fields it shows and when the draft is complete. The company mode and user role
 * select the family of type codes, and the code then determines everything after it. The rules are
 * lists of literal codes spread over several functions, so a new code has to be considered in each
 * of them. Data is read through the catalogue; the static methods depend on their arguments alone.
 */
#include "app/activity/CreationRules.h"

#include <algorithm>
#include <initializer_list>

#include "platform/text/TextOps.h"

namespace app {

namespace {

std::vector<CreationType> without(std::vector<CreationType> types, std::initializer_list<const char16_t*> codes) {
    std::erase_if(types, [&](const CreationType& t) { return typeIsOneOf(t.code, codes); });
    return types;
}

std::vector<CreationType> joined(std::vector<CreationType> first, const std::vector<CreationType>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Partners without a name compare as empty and come first. The comparison is by code unit, so
// capitals precede small letters and accented letters follow both. Being stable, the sort keeps
// the catalogue's order among equal names.
void sortByName(std::vector<CreationPartner>& list) {
    std::stable_sort(list.begin(), list.end(), [](const CreationPartner& a, const CreationPartner& b) {
        return a.name.value_or(u"") < b.name.value_or(u"");
    });
}

}  // namespace

// The excluded codes differ per branch: "ZP30" is dropped from the first list, while "ZS30" stays
// in the last. The "ZG" types are appended after the others in each list.
std::optional<std::vector<CreationType>> CreationRules::freeTypes() const {
    const bool zolt = variant_.companyMode == variant::kZolt;
    const bool ga = variant_.userRole == variant::kRoleGA;
    if (zolt && !ga)
        return joined(without(catalog_.typesLike(u"ZP%"), {u"ZP60", u"ZP61", u"ZP62", u"ZP63", u"ZP64", u"ZP30"}),
                      catalog_.typesLike(u"ZG%"));
    if (zolt)
        return joined(without(catalog_.typesForGaZolt(),
                              {u"ZA60", u"ZA61", u"ZA62", u"ZA63", u"ZA64", u"ZP60", u"ZA01", u"ZA02"}),
                      catalog_.typesLike(u"ZG%"));
    if (!ga)
        return joined(without(catalog_.typesLike(u"ZS%"), {u"ZS60", u"ZS61", u"ZS62", u"ZS63"}),
                      catalog_.typesLike(u"ZG%"));
    // Reached only by the GA role outside the Zolt mode. nullopt is distinct from an empty list,
    // so callers must test for it.
    return std::nullopt;
}

// Starting from a known partner, the types are narrowed to those that suit it. A point of sale
// gets the entries of a single code, set by its front: with front "RP" that is "ZP20" for GC in
// Zolt mode, "ZA20" for another role there, and "ZS20" outside that mode.
std::vector<CreationType> CreationRules::typesForPartner(PartnerKind kind,
                                                         const std::optional<CreationPartner>& pdv) const {
    const bool zolt = variant_.companyMode == variant::kZolt;
    const bool gc = variant_.userRole == variant::kRoleGC;
    const std::vector<CreationType> source = !zolt ? catalog_.typesLike(u"ZS%")
                                             : gc  ? catalog_.typesLike(u"ZP%")
                                                   : catalog_.typesForGaZolt();
    std::vector<CreationType> out;
    if (kind == PartnerKind::pointOfSale) {
        // A missing partner or front becomes an empty string, which matches neither group; the
        // code then stays empty and so does the result.
        const std::u16string front = pdv ? pdv->front.value_or(u"") : u"";
        std::u16string code;
        if (typeIsOneOf(front, {u"FA", u"RF", u"RC"}))
            code = !zolt ? u"ZS10" : gc ? u"ZP10" : u"ZA10";
        else if (typeIsOneOf(front, {u"FC", u"RP"}))
            code = !zolt ? u"ZS20" : gc ? u"ZP20" : u"ZA20";
        if (pdv && !code.empty())
            std::copy_if(source.begin(), source.end(), std::back_inserter(out),
                         [&](const CreationType& t) { return t.code == code; });
        return out;
    }
    // Every kind other than a point of sale ends here, PartnerKind::none included.
    std::copy_if(source.begin(), source.end(), std::back_inserter(out),
                 [](const CreationType& t) { return typeIsOneOf(t.code, {u"ZA51", u"ZS51", u"ZP51"}); });
    return out;
}

PartnerKind CreationRules::partnerKind(const std::u16string& type) {
    if (typeIsOneOf(type, {u"ZP10", u"ZS10", u"ZA10", u"ZP20", u"ZS20", u"ZA20"}))
        return PartnerKind::pointOfSale;
    // "ZS40" is absent although "ZP40" and "ZA40" are listed: it takes no partner, and fields()
    // and complete() treat it accordingly.
    if (typeIsOneOf(type, {u"ZP30", u"ZS30", u"ZA30", u"ZP40", u"ZA40", u"ZA51", u"ZS51", u"ZP51", u"ZS50", u"ZP50",
                       u"ZA50"}))
        return PartnerKind::distributor;
    return PartnerKind::none;
}

std::u16string CreationRules::partnerTitle(const std::u16string& type) {
    switch (partnerKind(type)) {
        case PartnerKind::pointOfSale:
            return u"Punto de Venta";
        case PartnerKind::distributor:
            return u"Distribuidor";
        case PartnerKind::none:
            break;
    }
    return creation_fields::kDescription;
}

// An empty list means that the type takes a partner but none was found; nullopt means that it
// takes no partner from a list.
std::optional<std::vector<CreationPartner>> CreationRules::candidates(const std::u16string& type) const {
    std::vector<const char16_t*> fronts;
    if (typeIsOneOf(type, {u"ZP10", u"ZS10"}))
        fronts = {u"FA", u"RF", u"RC"};
    else if (type == u"ZA10")
        fronts = {u"FA"};
    else if (typeIsOneOf(type, {u"ZP20", u"ZS20", u"ZA20"}))
        fronts = {u"FC", u"RP"};
    std::vector<CreationPartner> out;
    if (!fronts.empty()) {
        // Each front is a query of its own and the results are simply appended, so the order by
        // name comes from the sort at the end.
        for (const char16_t* f : fronts) {
            auto some = catalog_.pointsOfSaleOfFront(f);
            out.insert(out.end(), std::make_move_iterator(some.begin()), std::make_move_iterator(some.end()));
        }
    } else if (partnerKind(type) == PartnerKind::distributor) {
        out = catalog_.distributors();
    } else {
        return std::nullopt;
    }
    sortByName(out);
    return out;
}

// The order of the names is part of the result: "ZS40" has the date before the description, "ZP70"
// the reverse. Codes without a rule, such as "ZP60", give an empty list.
std::vector<std::u16string> CreationRules::fields(const std::u16string& type) {
    using namespace creation_fields;
    if (typeIsOneOf(type, {u"ZP10", u"ZS10", u"ZA10", u"ZP20", u"ZS20", u"ZA20", u"ZP30", u"ZS30", u"ZA30", u"ZP40",
                       u"ZA40", u"ZP50", u"ZS50", u"ZA50"}))
        return {kDate, kObjectives};
    if (typeIsOneOf(type, {u"ZP51", u"ZA51", u"ZS51"}))
        return {kDate};
    if (typeIsOneOf(type, {u"ZP70", u"ZS70", u"ZA70", u"ZP80", u"ZS80", u"ZA80"}))
        return {kDescription, kDate};
    if (type == u"ZG01")
        return {kDescription, kName, kAddress, kPostalCode, kDate};
    if (type == u"ZS40")
        return {kDate, kDescription, kObjectives};
    return {};
}

bool CreationRules::complete(const CreationDraft& d) {
    if (!d.type)
        return false;
    // Types that can be created without a partner. A code left out of this list stays incomplete
    // until a partner is chosen.
    const bool needsNone = typeIsOneOf(*d.type, {u"ZP60", u"ZP70", u"ZP80", u"ZS60", u"ZS70", u"ZS40", u"ZS80", u"ZA70",
                                             u"ZA80", u"ZG01"});
    if (!d.hasPartner && !needsNone)
        return false;
    if (!d.planned)
        return false;
    // Only the general visit has compulsory texts. An empty description, name or objective list
    // does not hold back any type.
    if (*d.type == u"ZG01" && (d.address.empty() || d.postalCode.empty()))
        return false;
    return true;
}

// Compares contents, not pointers, and the whole code: "ZP1" does not match "ZP10". Case counts
// too.
bool typeIsOneOf(const std::u16string& code, std::initializer_list<const char16_t*> codes) {
    return std::any_of(codes.begin(), codes.end(), [&](const char16_t* c) { return code == c; });
}

std::vector<CreationPartner> filterPartners(const std::vector<CreationPartner>& all, std::u16string_view text) {
    if (text.empty())
        return all;
    const std::u16string needle = platform::toLower(text);
    std::vector<CreationPartner> out;
    // Finds the text anywhere in the name, ignoring case: "sol" finds "Bar Sol". Partners without
    // a name appear only while the filter is empty. The incoming order is kept, so a sorted list
    // stays sorted.
    for (const auto& p : all)
        if (p.name && platform::toLower(*p.name).find(needle) != std::u16string::npos)
            out.push_back(p);
    return out;
}

}  // namespace app
