/*
 * Selects, sorts and groups point-of-sale rows held in memory, without touching the database or
 * the screen. The list functions take the rows by const reference and return new vectors, so the
 * caller's data stays as it was. pdvList and pdvFilter finish with sortByName, while pdvNameSearch
 * and pdvSections keep the order they are given, so these two expect rows already in display
 * order.
 */
#include "app/pdv/PdvRows.h"

#include <algorithm>
#include <unordered_map>

#include "app/shell/ListText.h"
#include "platform/text/TextOps.h"

namespace app {

namespace {

// Blank text counts as no criterion, so a field holding just spaces does not filter anything out.
bool hasText(std::u16string_view text) {
    return !platform::trim(text).empty();
}

bool inList(const std::vector<std::u16string>& list, std::u16string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Looks for each code inside the row's text instead of comparing the whole, so code "B1" matches
// "A0,B1" but also "B12". No codes means no match.
bool anyClassification(const PdvRow& row, const std::vector<std::u16string>& codes) {
    return std::any_of(codes.begin(), codes.end(),
                       [&row](const std::u16string& code) { return containsIgnoringCase(row.clasificCod, code); });
}

// All criteria given must hold; absent ones are skipped. Names, city and street match on a part,
// channel and codes on the whole value: cp " 28001 " is trimmed and finds "28001", while "280"
// does not.
bool matchesFilter(const PdvRow& row, const PdvFilter& f) {
    if (!f.horeca.empty() && !inList(f.horeca, row.horecaCod))
        return false;
    if (hasText(f.nombre) && !containsIgnoringCase(row.name, f.nombre))
        return false;
    if (hasText(f.localidad) && !containsIgnoringCase(row.city, f.localidad))
        return false;
    if (hasText(f.cp) && row.postalCode != platform::trim(f.cp))
        return false;
    if (hasText(f.codFrente) && row.frenteCod != platform::trim(f.codFrente))
        return false;
    if (hasText(f.calle) && !containsIgnoringCase(row.street, f.calle))
        return false;
    if (!f.botella.empty() && !anyClassification(row, f.botella))
        return false;
    return true;
}

bool matchesManager(const PdvRow& row, const PdvFilter& f) {
    // Rows without full data are left out as soon as a manager is searched for.
    if (!row.full)
        return false;
    if (hasText(f.nomGC) && !containsIgnoringCase(row.managerFirstName, f.nomGC))
        return false;
    if (hasText(f.appGC) && !containsIgnoringCase(row.managerLastName, f.appGC))
        return false;
    return true;
}

}  // namespace

// Compares code units, not language order: "Zeta" comes before "alfa", and accented initials
// follow "z". Rows with equal names keep their previous order.
void sortByName(std::vector<PdvRow>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const PdvRow& a, const PdvRow& b) { return a.name < b.name; });
}

std::vector<PdvRow> pdvList(const std::vector<PdvRow>& all, PdvListKind kind, std::u16string_view role,
                            const std::vector<std::u16string>& bottleCodes) {
    using namespace pdv_codes;
    std::vector<PdvRow> out;
    const bool ga = role == u"GA";
    for (const auto& row : all) {
        bool keep = false;
        switch (kind) {
            case PdvListKind::allFronts:
                keep = true;
                break;
            case PdvListKind::own:
                // For "GA", a row of another front still belongs to the own list when its
                // classification contains a bottle code.
                keep = ga ? (row.frenteCod == kFrenteActivacion ||
                             (!bottleCodes.empty() && anyClassification(row, bottleCodes)))
                          : (row.frenteCod == kFrenteActivacion || row.frenteCod == kFrenteFidelizacion ||
                             row.frenteCod == kFrenteRentabilizacion);
                break;
            case PdvListKind::salesFrontGA:
                keep = (row.frenteCod == kFrenteFidelizacion || row.frenteCod == kFrenteRentabilizacion) &&
                       row.clasificCod != kClasificBotella;
                break;
        }
        if (keep)
            out.push_back(row);
    }
    sortByName(out);
    return out;
}

std::vector<PdvRow> pdvFilter(const std::vector<PdvRow>& all, const PdvFilter& filter, std::u16string_view role) {
    // For roles other than "GA" the manager fields are ignored, even when filled in.
    const bool managers = role == u"GA" && (hasText(filter.nomGC) || hasText(filter.appGC));
    std::vector<PdvRow> out;
    for (const auto& row : all) {
        if (matchesFilter(row, filter) && (!managers || matchesManager(row, filter)))
            out.push_back(row);
    }
    sortByName(out);
    return out;
}

std::vector<PdvRow> pdvNameSearch(const std::vector<PdvRow>& rows, std::u16string_view text) {
    std::vector<PdvRow> out;
    const std::u16string part = platform::toLower(text);
    for (const auto& row : rows) {
        // Empty search text is found in every name, so it keeps all named rows; nameless rows are
        // dropped in either case.
        if (!row.name.empty() && platform::toLower(row.name).find(part) != std::u16string::npos)
            out.push_back(row);
    }
    return out;
}

std::u16string pdvTitle(std::u16string_view name, std::u16string_view key) {
    return std::u16string(hasText(name) ? name : key);
}

// Sections appear in the order their titles first occur and hold indexes into `rows`, which are
// valid as long as that vector is unchanged. Titles A, B, A give A with {0, 2} and B with {1}.
std::vector<PdvSection> pdvSections(const std::vector<PdvRow>& rows) {
    std::vector<PdvSection> sections;
    std::unordered_map<std::u16string, std::size_t> byTitle;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::u16string title = nameInitial(rows[i].name);
        // sections.size() is the index the new section will get, so it must be taken before the
        // push_back. For a known title try_emplace leaves the stored index alone. The key is
        // copied, so `title` can still be moved below.
        auto [it, added] = byTitle.try_emplace(title, sections.size());
        if (added)
            sections.push_back(PdvSection{std::move(title), {}});
        sections[it->second].rows.push_back(i);
    }
    return sections;
}

}  // namespace app
