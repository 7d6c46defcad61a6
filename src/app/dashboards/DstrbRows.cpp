/*
 * Works out what the distributor screens show from rows already in memory. Sorting reorders the
 * given vector in place, while the search and the filter return copies of the matching rows in
 * their existing order. Sections hold indexes instead of rows, so they fit only the exact vector
 * they were built from and must be rebuilt after it is sorted or replaced.
 */
#include "app/dashboards/DstrbRows.h"

#include <algorithm>
#include <map>

#include "app/shell/ListText.h"
#include "platform/text/TextOps.h"

namespace app {

namespace {

constexpr char16_t kDstrbStandardMark[] = u"X";
constexpr char16_t kDstrbNoName[] = u"N/A";
constexpr double kDstrbHeaderBaseHeight = 500;
constexpr double kDstrbHeaderLineHeight = 50;

const std::u16string& dstrbNameOf(const DstrbRow& row) {
    // Static so that the returned reference outlives the call when the name is absent; otherwise
    // the reference lives only as long as the row.
    static const std::u16string kEmpty;
    return row.name ? *row.name : kEmpty;
}

const DstrbText& dstrbValueOf(const DstrbRow& row, DstrbAttribute a) {
    switch (a) {
        case DstrbAttribute::name:
            return row.name;
        case DstrbAttribute::city:
            return row.city;
        case DstrbAttribute::postalCode:
            return row.postalCode;
        case DstrbAttribute::type:
            // Leaves the switch for the final return; a new attribute without a case of its own
            // would be read as the type too.
            break;
    }
    return row.type;
}

}  // namespace

void dstrbSortByName(std::vector<DstrbRow>& rows) {
    // Rows with equal names keep their earlier order. Comparing code units puts "Z" before "a",
    // and "Á" after "z".
    std::stable_sort(rows.begin(), rows.end(),
                     [](const DstrbRow& a, const DstrbRow& b) { return dstrbNameOf(a) < dstrbNameOf(b); });
}

std::vector<DstrbRow> dstrbNameSearch(const std::vector<DstrbRow>& rows, std::u16string_view text) {
    std::vector<DstrbRow> out;
    // Lowered once for all rows. An empty text is found at position 0 of any name, so it returns
    // every row with a non-empty name.
    const std::u16string part = platform::toLower(text);
    for (const auto& row : rows)
        if (row.name && !row.name->empty() && platform::toLower(*row.name).find(part) != std::u16string::npos)
            out.push_back(row);
    return out;
}

std::vector<DstrbSection> dstrbSections(const std::vector<DstrbRow>& rows) {
    // The point-of-sale list's initial: a whole character, upper-cased, " " for no name.
    std::map<std::u16string, std::vector<std::size_t>> byTitle;
    // Indexes are added in ascending order, which keeps the rows' order inside a section: "Bar",
    // "ana", "Ana" give "A" with 1 and 2, and "B" with 0.
    for (std::size_t i = 0; i < rows.size(); ++i)
        byTitle[nameInitial(dstrbNameOf(rows[i]))].push_back(i);
    std::vector<DstrbSection> out;
    out.reserve(byTitle.size());
    for (auto& [title, indexes] : byTitle)
        out.push_back(DstrbSection{title, std::move(indexes)});
    return out;
}

bool DstrbQuery::matches(const DstrbRow& row) const {
    // A row that lacks the tested value fails, so filtering by city drops the rows without one.
    return std::all_of(tests.begin(), tests.end(), [&row](const DstrbMatchTest& t) {
        const DstrbText& value = dstrbValueOf(row, t.attribute);
        return value && containsIgnoringCase(*value, t.value);
    });
}

DstrbQuery dstrbDynamicQuery(const DstrbText& nombre, const DstrbText& localidad, const DstrbText& codigo,
                             const DstrbText& tipo) {
    DstrbQuery q;
    const auto add = [&q](DstrbAttribute a, const DstrbText& v) {
        if (v && !v->empty())
            q.tests.push_back({a, *v});
    };
    add(DstrbAttribute::name, nombre);
    add(DstrbAttribute::city, localidad);
    add(DstrbAttribute::postalCode, codigo);
    add(DstrbAttribute::type, tipo);
    return q;
}

std::vector<DstrbRow> dstrbRunQuery(const std::vector<DstrbRow>& rows, const DstrbQuery& query) {
    if (query.tests.empty())
        return rows;
    std::vector<DstrbRow> out;
    for (const auto& row : rows)
        if (query.matches(row))
            out.push_back(row);
    return out;
}

std::u16string dstrbStreetText(const DstrbAddress& a) {
    if (!a.streetType || !a.street)
        return {};
    return *a.streetType + u" " + *a.street;
}

std::u16string dstrbStandardAddress(const std::vector<DstrbAddress>& addresses) {
    std::u16string out;
    // The loop runs to the end so that the last marked address wins, even when it lacks a street
    // and so replaces an earlier complete one with the empty text.
    for (const auto& a : addresses)
        if (a.standard == kDstrbStandardMark)
            out = dstrbStreetText(a);
    return out;
}

std::u16string dstrbManagerName(const DstrbManager& m) {
    // Tests presence, not content: an empty first name still passes and gives a text that starts
    // with a space.
    if (!m.firstName || !m.lastName)
        return kDstrbNoName;
    return *m.firstName + u" " + *m.lastName;
}

std::vector<DstrbInfoSection> dstrbInfoSections(const DstrbInfo& info) {
    std::vector<DstrbInfoSection> out{DstrbInfoSection::general, DstrbInfoSection::information};
    if (!info.managers.empty())
        out.push_back(DstrbInfoSection::managers);
    if (!info.storeAddresses.empty())
        out.push_back(DstrbInfoSection::storeAddresses);
    return out;
}

double dstrbHeaderRowHeight(const DstrbInfo* info) {
    if (!info)
        return kDstrbHeaderBaseHeight;
    // Two store addresses and one manager give 500 + 50 * 3 = 650.
    return kDstrbHeaderBaseHeight +
           kDstrbHeaderLineHeight * static_cast<double>(info->storeAddresses.size() + info->managers.size());
}

std::u16string dstrbCommentText(const std::vector<DstrbCommentRow>& rows) {
    std::u16string out;
    for (const auto& r : rows) {
        if (r.deleted)
            continue;
        // Presence decides, so a pending update with an empty text hides the row's own text. Rows
        // are joined as they come ("Entr" and "ega" give "Entrega"), so the caller must pass them
        // in reading order.
        if (r.updateText)
            out += *r.updateText;
        else if (r.upsertText)
            out += *r.upsertText;
        else if (r.text)
            out += *r.text;
    }
    return out;
}

}  // namespace app
