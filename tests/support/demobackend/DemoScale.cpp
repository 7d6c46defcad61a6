/*
 * Enlarges a demo data set by appending numbered copies of its rows. The identifiers to be
 * renumbered are collected first, from all the files together, and that set is then passed to the
 * functions that copy rows, extend figure lists or derive visits and activations from the copied
 * heads. The original data counts as copy 0 and the added copies run from 1 to scale - 1. One
 * formula renumbers an identifier wherever it occurs, so references between files still agree
 * within a copy. Inputs are left unchanged, and distributors are generated from the scale alone.
 */
#include "support/demobackend/DemoScale.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace demobackend {

using nlohmann::json;

namespace {

// The files whose entries are copied, and the entity and attribute that name each kind of identifier.
constexpr std::array<const char*, 5> kScaledFiles = {"pdv.json", "activities.json", "alerts.json",
                                                     "pdv_load_control.json", "activity_detail.json"};
// This file has no rows to copy; scaledContent extends the value lists of its generators instead.
constexpr const char* kFiguresFile = "figures.json";
// These pairs decide which values count as identifiers. Other rows need no listing here: a
// reference is recognised by its value, whatever its attribute is called.
constexpr std::array<std::pair<const char*, const char*>, 6> kIdentifiers = {{{"PDV_HEAD", "PDV_KEY"},
                                                                              {"ACTVT_ACTIVE", "ACTVT_ID"},
                                                                              {"ACTVT_CLOSED", "ACTVT_ID"},
                                                                              {"ALERT_ACTIVE", "ALERT_ID"},
                                                                              {"PDV_ADDRESS", "ADDRNUMBER"},
                                                                              {"PDV_CONTACT_PERSON", "CP_NUMBER"}}};
// An identifier is ten digits below this, so a copy's number fits in front of it.
constexpr int64_t kIdentifierStride = 10000000;
// Surrogate keys are numbers, not ten-digit texts, and get a wider stride: 17 becomes 2000000017
// in copy 2, which needs 64 bits.
constexpr int64_t kSurrogateStride = 1000000000;
constexpr std::array<const char*, 2> kNameAttributes = {"NAME", "COMPANY_NAME"};

bool isScaledFile(const std::string& file) {
    return std::find(kScaledFiles.begin(), kScaledFiles.end(), file) != kScaledFiles.end();
}

// Exactly ten digits, of which the first three must be zero: "0001234567" passes, "0010000000"
// does not. The length and digit tests come first, so std::stoll gets nothing it could throw on.
bool isIdentifierText(const std::string& text) {
    return text.size() == 10 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           std::stoll(text) < kIdentifierStride;
}

// Matches by the ending, in capitals. The length test excludes an attribute called just "FK".
bool isSurrogateAttribute(const std::string& name) {
    return name == "surrogateKey" || (name.size() > 2 && name.compare(name.size() - 2, 2, "FK") == 0);
}

bool hasText(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c != ' ' && c != '\t'; });
}

// Compares values and ignores attribute names, so a row that merely refers to an identifier counts
// as well.
bool holdsIdentifier(const json& row, const std::set<std::string>& identifiers) {
    for (const auto& [name, value] : row.items())
        if (value.is_string() && identifiers.count(value.get<std::string>()))
            return true;
    return false;
}

}  // namespace

// In copy 3 "0001234567" becomes 30000000 + 1234567 = 31234567, padded to "0031234567". The copy
// number must not exceed 999: beyond that the result has more than ten digits and the unsigned
// padding length would wrap around.
std::string renumbered(const std::string& text, int copy) {
    std::string digits = std::to_string(copy * kIdentifierStride + std::stoll(text));
    return std::string(10 - digits.size(), '0') + digits;
}

// The branches are tried in order, so a value that is an identifier is renumbered even under a
// name attribute. A name gets the copy number plus one, as the original is the first: "Bar" is
// "Bar 2" in copy 1. Other values are shared by all copies.
json copyOfRow(const json& row, int copy, const std::set<std::string>& identifiers) {
    json out = row;
    for (auto& [name, value] : out.items()) {
        if (value.is_string() && identifiers.count(value.get<std::string>()))
            value = renumbered(value.get<std::string>(), copy);
        else if (value.is_number_integer() && isSurrogateAttribute(name))
            value = value.get<int64_t>() + copy * kSurrogateStride;
        else if (value.is_string() && hasText(value.get<std::string>()) &&
                 std::find(kNameAttributes.begin(), kNameAttributes.end(), name) != kNameAttributes.end())
            value = value.get<std::string>() + " " + std::to_string(copy + 1);  // a nameless copy stays nameless
    }
    return out;
}

// One row with a known identifier is enough for the whole entry to be copied, including its rows
// without one. Entries marked "held" stay single.
bool isCopiedEntry(const std::string& file, const json& entry, const std::set<std::string>& identifiers) {
    // The object test has to precede value(), which throws on anything that is not an object.
    if (!isScaledFile(file) || !entry.is_object() || entry.value("held", false) || !entry.contains("rows") ||
        !entry["rows"].is_array())
        return false;
    const json& rows = entry["rows"];
    return std::any_of(rows.begin(), rows.end(), [&](const json& r) { return holdsIdentifier(r, identifiers); });
}

// Must see all the files before any is scaled, because a row in one file can refer to an
// identifier that another file defines. The set absorbs an identifier that occurs under several
// owners.
std::set<std::string> scaledIdentifiers(const std::vector<std::pair<std::string, json>>& files) {
    std::set<std::string> out;
    for (const auto& [file, content] : files) {
        if (!isScaledFile(file) || !content.is_array())
            continue;
        for (const json& entry : content) {
            // The same conditions as in isCopiedEntry, so rows that are not copied do not add
            // identifiers.
            if (!entry.is_object() || entry.value("held", false) || !entry.contains("rows") ||
                !entry["rows"].is_array())
                continue;
            const std::string entity = entry.value("entity", "");
            for (const auto& [owner, attribute] : kIdentifiers) {
                if (entity != owner)
                    continue;
                // A value of another type or shape is passed over; unless another row adds it, the
                // copies then keep it unchanged.
                for (const json& row : entry["rows"])
                    if (row.is_object() && row.contains(attribute) && row[attribute].is_string() &&
                        isIdentifierText(row[attribute].get<std::string>()))
                        out.insert(row[attribute].get<std::string>());
            }
        }
    }
    return out;
}

// Content that does not apply, by file name, by shape or because the scale is 1 or less, comes
// back unchanged instead of raising an error.
json scaledContent(const std::string& file, const json& content, int scale, const std::set<std::string>& identifiers) {
    if (scale <= 1)
        return content;
    if (file == kFiguresFile) {
        if (!content.is_object() || !content.contains("generators") || !content["generators"].is_array())
            return content;
        json out = content;
        for (json& generator : out["generators"]) {
            if (!generator.is_object() || !generator.contains("each") || !generator["each"].is_object())
                continue;
            for (auto& [name, values] : generator["each"].items()) {
                if (!values.is_array())
                    continue;
                // Collected apart from `values`, since appending to the array while iterating over
                // it would invalidate the iteration.
                json all = values;
                // With scale 3, ["0000000012", "x"] gains "0010000012" and "0020000012"; "x" is no
                // identifier and stays single.
                for (int copy = 1; copy < scale; ++copy)
                    for (const json& value : values)
                        if (value.is_string() && identifiers.count(value.get<std::string>()))
                            all.push_back(renumbered(value.get<std::string>(), copy));
                values = std::move(all);
            }
        }
        return out;
    }
    if (!isScaledFile(file) || !content.is_array())
        return content;
    json out = content;
    for (json& entry : out) {
        if (!isCopiedEntry(file, entry, identifiers))
            continue;  // customizing beside the copied rows
        const json& rows = entry["rows"];
        // Starts with the original rows and appends whole copies in order, so 4 rows at scale 3
        // become 12, the first 4 unchanged.
        json all = rows;
        for (int copy = 1; copy < scale; ++copy)
            for (const json& row : rows)
                all.push_back(row.is_object() ? copyOfRow(row, copy, identifiers) : row);
        // `rows` refers to the member replaced here, so this has to wait until the copying is
        // done.
        entry["rows"] = std::move(all);
    }
    return out;
}

namespace {

// Calls `each(copy, position, copiedHead)` for every point-of-sale head of the file in every copy (1 .. scale - 1),
// `position` counting the heads within one copy.
template <typename Each>
void forEachCopiedHead(const json& pdvContent, int scale, const std::set<std::string>& identifiers, Each each) {
    if (scale <= 1 || !pdvContent.is_array())
        return;
    for (int copy = 1; copy < scale; ++copy) {
        // Starts again for each copy but runs on across the file's entries, so copy and position
        // together identify one head.
        int64_t position = 0;
        for (const json& entry : pdvContent) {
            if (!entry.is_object() || entry.value("entity", "") != "PDV_HEAD" || entry.value("held", false) ||
                !entry.contains("rows") || !entry["rows"].is_array())
                continue;
            for (const json& head : entry["rows"]) {
                // A head whose key is not a known identifier would keep that key in the copies, so
                // it is skipped and does not advance the position.
                if (!head.is_object() || !head.contains("PDV_KEY") || !head["PDV_KEY"].is_string() ||
                    !identifiers.count(head["PDV_KEY"].get<std::string>()))
                    continue;
                each(copy, position++, copyOfRow(head, copy, identifiers));
            }
        }
    }
}

// Ten digits: k * 10^7 + base + position.
std::string copyNumber(int copy, int64_t base, int64_t position) {
    // Copy 2, base 5000000 and position 7 give 25000007, padded to "0025000007". Base plus
    // position must stay below 10000000, or the number would fall into the next copy's range.
    std::string id = std::to_string(copy * kIdentifierStride + base + position);
    id.insert(0, 10 - id.size(), '0');
    return id;
}

}  // namespace

// Makes one visit for each copied head, all in a single entry. Without copied heads the result is
// JSON null, not an empty entry, so the caller has to test for it.
json unplannedVisitsOfCopies(const json& pdvContent, int scale, const std::set<std::string>& identifiers) {
    constexpr int64_t kOwnVisitBase = 5000000;  // above the data set's own activity numbers
    json rows = json::array();
    forEachCopiedHead(pdvContent, scale, identifiers, [&](int copy, int64_t position, const json& copied) {
        // The head arrives already renumbered, so BP_NUMBER points at the copy's own point of
        // sale. PDV_KEY can be read unchecked, as forEachCopiedHead passes on only heads that have
        // it.
        json visit = {{"ACTVT_ID", copyNumber(copy, kOwnVisitBase, position)},
                      {"ACTVT_TYPE", "ZP10"},
                      {"ACTVT_CAT", "001"},
                      {"ACTVT_DESC", "Visita pendiente de planificar"},
                      {"PRIORITY", "3"},
                      {"BP_NUMBER", copied["PDV_KEY"]},
                      {"BP_ROL", "ZCRPDV"},
                      {"STATUS", "E0001"},
                      {"CRUSR", "JGARCIA"},
                      {"DATE_MAX_INI", "week+0 mon"},
                      {"DATE_MAX_FIN", "week+1 fri"}};
        // Pairs the head's attribute with the visit's name for it. A missing or non-text value
        // leaves the attribute out; the name already carries the copy's suffix.
        for (const auto& [from, to] : {std::pair<const char*, const char*>{"NAME", "COMPANY_NAME"},
                                       {"STREET", "STREET"},
                                       {"POSTAL_CODE", "POST_CODE"}})
            if (copied.contains(from) && copied[from].is_string())
                visit[to] = copied[from];
        rows.push_back(std::move(visit));
    });
    if (rows.empty())
        return nullptr;
    return {{"entity", "ACTVT_ACTIVE"}, {"rows", std::move(rows)}};
}

// Gives each copied head a lead and a control row under the same identifier, collected in two
// lists that grow in step. With no heads the result is an empty array.
json activationsOfCopies(const json& pdvContent, int scale, const std::set<std::string>& identifiers) {
    constexpr int64_t kOwnLeadBase = 6000000;  // above the data set's own lead numbers
    static const char* const kStates[] = {"E0001", "E0002", "E0003", "E0004"};
    json leads = json::array(), controls = json::array();
    forEachCopiedHead(pdvContent, scale, identifiers, [&](int copy, int64_t position, const json& copied) {
        const std::string id = copyNumber(copy, kOwnLeadBase, position);
        // The status cycles with copy plus position: position 0 of copy 1 takes index 1, "E0002",
        // and position 3 wraps to "E0001". Neighbouring heads thus differ, and so does the same
        // head in successive copies.
        leads.push_back({{"LEAD_ID", id},
                         {"LEAD_TYPE", "ZL01"},
                         {"LEAD_DESC", "Promoción Roble " + std::to_string(copy + 1)},
                         {"DATE_INI", json::object({{"date", "-2w"}})},
                         {"DATE_FIN", json::object({{"date", "+4w"}})},
                         {"STATUS", kStates[static_cast<size_t>(copy + position) % std::size(kStates)]},
                         {"RESPONSIBLE", "JGARCIA"},
                         {"RESPONSIBLE_FNAME", "Javier"},
                         {"RESPONSIBLE_LNAME", "García López"},
                         {"BP_NUMBER", copied["PDV_KEY"]},
                         {"CRUSR", "JGARCIA"},
                         {"OBJ_REF", kScaledActivationsAction}});
        controls.push_back({{"LEAD_ID", id}, {"USERID", "JGARCIA"}});
    });
    if (leads.empty())
        return json::array();
    return json::array(
        {{{"entity", "LEAD"}, {"rows", std::move(leads)}}, {{"entity", "LEAD_LDCTRL"}, {"rows", std::move(controls)}}});
}

// Adds one distributor for every ten of scale, rounded down: 25 gives 2, and 9 gives none and an
// empty array. Nothing is random, so the same scale yields the same rows.
json scaledDistributors(int scale) {
    static const char* const kInitials[] = {"Almacenes",    "Bebidas", "Cervezas",   "Distribuciones", "Envases",
                                            "Frigoríficos", "Grupo",   "Hostelería", "Mayoristas",     "Suministros"};
    static const char* const kCities[][2] = {{"Madrid", "28013"}, {"Valencia", "46001"}, {"Sevilla", "41004"},
                                             {"Málaga", "29015"}, {"Bilbao", "48001"},   {"Zaragoza", "50001"}};
    static const char* const kTypes[] = {"ZD1", "ZD2", "ZD3"};
    constexpr int64_t kKeyBase = 9000000000;       // ten digits, apart from every key of the data set
    constexpr int64_t kSurrogateBase = 900000000;  // below the copies' surrogate-key strides
    const int count = scale / 10;
    json heads = json::array(), controls = json::array();
    for (int i = 1; i <= count; ++i) {
        const std::string key = std::to_string(kKeyBase + i);
        // City, name and type cycle independently, over 6, 10 and 3 values. Number 1 becomes
        // "Bebidas de escala 1" in Valencia with type "ZD2".
        const auto& city = kCities[static_cast<size_t>(i) % std::size(kCities)];
        heads.push_back({{"RESLLER_NUM", key},
                         {"NAME", std::string(kInitials[static_cast<size_t>(i) % std::size(kInitials)]) +
                                      " de escala " + std::to_string(i)},
                         {"CITY", city[0]},
                         {"POSTAL_CODE", city[1]},
                         {"TYPE", kTypes[static_cast<size_t>(i) % std::size(kTypes)]},
                         {"surrogateKey", kSurrogateBase + i}});
        // The control row repeats the key of the head, so both lists have the same length and
        // order.
        controls.push_back({{"RESLLER_NUM", key}, {"USERID", "JGARCIA"}});
    }
    if (count == 0)
        return json::array();
    return json::array({{{"entity", "RESELLER"}, {"rows", std::move(heads)}},
                        {{"entity", "RESELLER_LDCTRL"}, {"rows", std::move(controls)}}});
}

}  // namespace demobackend
