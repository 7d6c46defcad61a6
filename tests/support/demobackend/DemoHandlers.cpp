/*
 * Answers replayed device operations whose result is more than the row that was sent.
 * ReplayHandlers::answer is the dispatcher: it tries the handlers in a fixed order, and a handler
 * that takes the operation returns true after appending the rows for the device to `out`; false
 * passes the operation on. Rows the back end is to keep also go through the ServedRows callbacks,
 * while a search touches `out` alone. The held rows are a read-only stock from which loads and
 * searches copy. Two maps carry state between calls: searched_ lets a reset withdraw earlier
 * matches, and activityKeys_ lets children sent after their activity find its new key.
 */
#include "support/demobackend/DemoHandlers.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <stdexcept>

namespace demobackend {

using nlohmann::json;
using testsupport::SyncDecimal;
using testsupport::SyncDownloadOp;
using testsupport::SyncRow;
using testsupport::SyncValue;

namespace {

// The on-demand download: a load control's entity, the attribute naming the point of sale, and the entities whose
// rows the load brings, each with its attribute holding the point of sale's number.
struct DemandLoad {
    // Matched against the name of the entity whose row carries the load, not against the operation
    // name.
    const char* entity;
    const char* numberAttribute;
    std::vector<std::pair<const char*, const char*>> rows;
};
const std::vector<DemandLoad>& demandLoads() {
    // Built once and returned by reference. load() calls this function separately for begin() and
    // end(), so both must see the same vector; returning a copy would pair iterators of two
    // different vectors.
    static const std::vector<DemandLoad> kLoads = {
        {"PDV_HEAD_LDCTRL", "PDV_NUMBER", {{"PDV_HEAD", "PDV_KEY"}}},
        {"PDV_LDCTRL",
         "PDV_NUMBER",
         {{"PDV_HEAD", "PDV_KEY"},
          {"PDV", "PDV_KEY"},
          {"STATUS", "PDV_KEY"},
          {"REQUESTOR", "PDV_KEY"},
          {"OTHER_DATA", "PDV_KEY"},
          {"PDV_RESELLER", "PDV_KEY"},
          {"ORIGINS", "PDV_KEY"},
          {"SEGMENTATION", "PDV_KEY"},
          {"SEGMENTATION_MULTILINE", "PDV_KEY"},
          {"PDV_ADDRESS", "BP_NUMBER"},
          {"PDV_CONTACT_PERSON", "BP_NUMBER"},
          {"PDV_COMMENT", "BP_NUMBER"},
          {"PDV_COMM_COND", "PDV_KEY"},
          {"PDV_VOL_POT_OWN", "PDV_KEY"},
          {"PDV_VOL_POT_COMP", "PDV_KEY"},
          {"PDV_VOLCAT_ACUM", "PDV_KEY"}}},
    };
    return kLoads;
}

// Whether the entity is one whose rows a load control brings (the point of sale and its children): its own load
// request (the point of sale's, with its children inside) is answered by the load control's rows.
bool broughtByLoadControl(const std::string& entity) {
    // Only the full load's list counts, and PDV_HEAD is left out of it. A load sent on PDV_HEAD
    // itself therefore gives false here and is not taken by load().
    for (const DemandLoad& l : demandLoads())
        if (std::string(l.entity) == "PDV_LDCTRL")
            for (const auto& [name, attribute] : l.rows)
                if (entity == name && entity != "PDV_HEAD")
                    return true;
    return false;
}

constexpr const char* kLeadLoad = "LOAD_LEAD_LDCTRL_BY_PDV";
constexpr const char* kLeadsLoad = "LOAD_LEAD_BY_PDV";
constexpr const char* kActionLoad = "LOAD_ACTION_LDCTRL_BY_PDV";
constexpr const char* kPartnerParameter = "IM_BP_NUMBER";

constexpr const char* kSearchEntity = "PDV_HEAD_EXT";
constexpr const char* kSearchReset = "PDV_HEAD_EXT_SEARCH_RESET";
// search() removes this prefix by cutting three characters from the name, so its length and that
// cut must stay in step.
constexpr const char* kCriterionPrefix = "IM_";
constexpr const char* kActivityCreate = "CREATE_ACTVT";
constexpr const char* kActivityKey = "ACTVT_ID";
// Both the width to which a new activity key is padded and the longest id that counts when the
// highest key is sought.
constexpr size_t kActivityKeyDigits = 10;
// The children the device records with a new activity: they travel under its local id and take the server's key.
constexpr const char* kActivityChildren[] = {"A_ACTVT_OBJECTIVES", "A_ACTVT_RESPONSIBLE", "A_ACTVT_COMMENTS",
                                             "A_ACTVT_RESULTS"};

// The comment entities whose create and update carry the whole text, each with the attributes naming whose
// comment a line is.
struct CommentFamily {
    const char* entity;
    // Columns that must all be equal for two rows to be lines of the same comment. With TASK_ID
    // and TEXTID, two texts of one task stay separate comments.
    std::vector<const char*> owner;
};
const std::vector<CommentFamily>& commentFamilies() {
    // As with the demand loads, a single static list: commentLines() compares iterators from
    // separate calls of this function.
    static const std::vector<CommentFamily> kFamilies = {
        {"PDV_COMMENT", {"BP_NUMBER"}},          {"RESELLER_COMMENTS", {"BP_NUMBER"}},
        {"TASK_COMMENTS", {"TASK_ID", "TEXTID"}}, {"NOTIF_COMMENTS", {"NOTIF_ID", "TEXTID"}},
        {"A_ALERT_COMMENTS", {"ALERT_ID", "TEXTID"}}, {"A_ACTVT_COMMENTS", {"ACTVT_ID", "TEXTID"}},
    };
    return kFamilies;
}
constexpr const char* kWholeText = "IM_TEXT";
// The server's keys of the lines it adds start here: above the data set's and the device ranges' keys.
constexpr int64_t kFirstLineKey = 800000001;
// Two digits give the indexes 00 to 99, so a comment can have at most 100 lines.
constexpr size_t kLineIndexDigits = 2;

bool isActivityChild(const std::string& name) {
    return std::any_of(std::begin(kActivityChildren), std::end(kActivityChildren),
                       [&](const char* c) { return name == c; });
}

bool startsWith(const std::string& text, const std::string& head) {
    return text.size() >= head.size() && text.compare(0, head.size(), head) == 0;
}

char lower(char c) {
    // tolower is undefined for negative values other than EOF, and a plain char holding a byte of
    // a UTF-8 sequence may be negative, hence the step through unsigned char.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Joins the key columns' texts, each closed by a separator byte. Without it the keys ("1", "23")
// and ("12", "3") would both read "123", and one of the two rows would be dropped as a duplicate.
std::string rowKey(const testsupport::SyncTableSchema& table, const SyncRow& row) {
    std::string key;
    for (int k : table.key)
        key += testsupport::syncValueText(row[static_cast<size_t>(k)]) + "\x1f";
    return key;
}

// A criterion that must match exactly: codes and the postal code.
bool exactCriterion(const std::string& attribute) {
    // The length test asks for at least one character before the suffix: "X_COD" is exact, "_COD"
    // alone is not.
    return attribute == "POSTAL_CODE" ||
           (attribute.size() > 4 && attribute.compare(attribute.size() - 4, 4, "_COD") == 0);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> pointOfSaleEntities() {
    std::vector<std::pair<std::string, std::string>> out;
    // Derived from the same table that load() walks, so an entity added to the full load appears
    // here too.
    for (const DemandLoad& l : demandLoads())
        if (std::string(l.entity) == "PDV_LDCTRL")
            for (const auto& [name, attribute] : l.rows)
                out.emplace_back(name, attribute);
    return out;
}

std::string valueText(const SyncValue& v) {
    // Text, decimal and integer values become comparable with each other: the integer 5 equals the
    // decimal "5". The decimal's text is taken as it is, so "5.0" and "5" differ.
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    if (const auto* d = std::get_if<SyncDecimal>(&v))
        return d->text;
    if (const auto* i = std::get_if<int64_t>(&v))
        return std::to_string(*i);
    return {};
}

namespace {

// The DOM builder of the JSON library, with a fraction's literal put in as its text.
class DecimalKeepingSax {
  public:
    // The second argument lets the DOM builder throw, so malformed JSON leaves
    // parseKeepingDecimals as an exception and not as a half-built value.
    explicit DecimalKeepingSax(json& result) : dom_(result, true) {}
    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(json::number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(json::number_unsigned_t v) { return dom_.number_unsigned(v); }
    // Reached for literals with a fraction or an exponent, and for integers too large for 64 bits.
    // The parsed double is ignored, so 0.10 stays "0.10" and loses no digits. The builder's
    // string() takes a non-const reference, which is another reason for the local copy.
    bool number_float(json::number_float_t, const json::string_t& literal) {
        // The library hands over its token with the C library locale's decimal point put where it read '.' (so
        // that strtod reads it): under es_ES "5.5" arrives here as "5,5". A JSON number has no other point.
        json::string_t text = literal;
        const char point = *std::localeconv()->decimal_point;
        if (point != '.')
            std::replace(text.begin(), text.end(), point, '.');
        return dom_.string(text);
    }
    bool string(json::string_t& v) { return dom_.string(v); }
    bool binary(json::binary_t& v) { return dom_.binary(v); }
    bool start_object(std::size_t n) { return dom_.start_object(n); }
    bool key(json::string_t& v) { return dom_.key(v); }
    bool end_object() { return dom_.end_object(); }
    bool start_array(std::size_t n) { return dom_.start_array(n); }
    bool end_array() { return dom_.end_array(); }
    template <class Exception>
    bool parse_error(std::size_t at, const std::string& token, const Exception& e) {
        return dom_.parse_error(at, token, e);
    }

  private:
    nlohmann::detail::json_sax_dom_parser<json> dom_;
};

}  // namespace

json parseKeepingDecimals(const std::string& text) {
    json result;
    DecimalKeepingSax sax(result);
    // The returned flag can be ignored because errors are thrown. The parser object writes into
    // `result` by reference, so `result` has to exist before it and outlive it.
    json::sax_parse(text, &sax);
    return result;
}

std::vector<std::string> splitIntoLines(const std::string& text, size_t units) {
    // Starting with one line gives the empty text its single empty line, and means that
    // commentLines() always has a first line for the device's own row.
    std::vector<std::string> lines(1);
    size_t used = 0;
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The lead byte gives the sequence length: 0xC3 starts two bytes, 0xE2 three, 0xF0 four. A
        // stray continuation byte (0x80 to 0xBF) falls through to one.
        size_t bytes = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // A sequence cut off by the end of the text is taken byte by byte, so that the loop never
        // steps past the end.
        if (at + bytes > text.size())
            bytes = 1;
        const size_t width = bytes == 4 ? 2 : 1;
        // With 3 units, "ab" followed by a 4-byte character and "c" gives "ab", then the 4-byte
        // character with "c": 2 + 2 passes 3, so the wide character opens a new line. The `used >
        // 0` test avoids an empty line ahead of a character that is wider than the limit by
        // itself.
        if (used + width > units && used > 0) {
            lines.emplace_back();
            used = 0;
        }
        lines.back().append(text, at, bytes);
        used += width;
        at += bytes;
    }
    return lines;
}

bool likeMatches(const std::string& pattern, const std::string& text) {
    // Iterative matching with one back-tracking point (the last "%"): linear in practice, never recursive.
    size_t p = 0, t = 0, star = std::string::npos, mark = 0;
    // Pattern "%ab%" on "xaab": the "%" is noted at position 0, "x" fails against "a" and is
    // skipped. The first "a" matches but the second fails against "b", so matching restarts at the
    // second "a", where "ab" fits. The closing "%" is consumed after the loop.
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '_' || lower(pattern[p]) == lower(text[t]))) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '%') {
            star = p++;
            mark = t;
        } else if (star != std::string::npos) {
            // A mismatch lets the last "%" take one more character: the pattern resumes just
            // behind it, and the text one place after the previous attempt. Since `mark` only
            // grows, the loop ends.
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    // Wildcards left over can stand for nothing, so "%" matches the empty text. Anything else left
    // over means the text was too short.
    while (p < pattern.size() && pattern[p] == '%')
        ++p;
    return p == pattern.size();
}

// The model is kept as a reference and must outlive this object; the held rows are taken over by
// value.
ReplayHandlers::ReplayHandlers(const Model& model, std::map<std::string, std::vector<SyncRow>> held)
    : model_(model), held_(std::move(held)) {}

std::string ReplayHandlers::text(const ModelEntity& entity, const SyncRow& row, const std::string& attribute) const {
    const ModelAttribute* a = entity.attribute(attribute);
    // The column number must be checked before the cast to size_t: a negative one would turn into
    // a huge index. The same test stands before the other row accesses in this file.
    if (!a || a->columnNumber < 0)
        return {};
    return valueText(row[static_cast<size_t>(a->columnNumber)]);
}

bool ReplayHandlers::answer(const std::string& operation, const ModelEntity& entity, const SyncRow& row,
                            const json& parameters, const ServedRows& served, ReplayRows& out) {
    // Comes first because a comment of an activity is also an activity child. Tried later, its
    // whole text would be missed and the row would merely be moved to the new key.
    if (commentLines(operation, entity, row, parameters, served, out))
        return true;
    // These names also begin with "LOAD_", so they must be tested before the general prefix below,
    // which would send them to load().
    if (operation == kLeadLoad || operation == kActionLoad)
        return loadByPartner(operation, entity, parameters, served, out);
    if (operation == kLeadsLoad)
        return true;  // the leads come with the lead load control's answer; the device's request row goes
    if (startsWith(operation, "LOAD_"))
        return load(operation, entity, row, served, out);
    if (entity.name == kSearchEntity)
        return search(operation, entity, row, parameters, out);
    if (operation == kActivityCreate && entity.name == "ACTVT_ACTIVE")
        return createActivity(entity, row, served, out);
    if (isActivityChild(entity.name)) {
        // A child sent after its activity was given the server's key.
        const auto key = activityKeys_.find(text(entity, row, kActivityKey));
        // Without an entry the child is not taken here. If its activity is created later,
        // createActivity() looks for the child among the served rows.
        if (key != activityKeys_.end()) {
            rekeyChild(entity, row, key->second, served, out);
            return true;
        }
    }
    return false;
}

bool ReplayHandlers::commentLines(const std::string& operation, const ModelEntity& entity, SyncRow row,
                                  const json& parameters, const ServedRows& served, ReplayRows& out) {
    const auto family = std::find_if(commentFamilies().begin(), commentFamilies().end(),
                                     [&](const CommentFamily& f) { return entity.name == f.entity; });
    const auto kind = entity.operations.find(operation);
    // Every condition is tested before anything is changed, so that false really means nothing was
    // done and answer() can go on to the other handlers. The operation's kind comes from the
    // model, not from its name.
    if (family == commentFamilies().end() || kind == entity.operations.end() ||
        (kind->second != "create" && kind->second != "update") || !parameters.is_object() ||
        !parameters.contains(kWholeText) || !parameters[kWholeText].is_string())
        return false;
    const ModelAttribute* textAttribute = entity.attribute("TEXT");
    const ModelAttribute* indAttribute = entity.attribute("IND");
    const ModelAttribute* keyAttribute = entity.attribute("surrogateKey");
    if (!textAttribute || !indAttribute || !keyAttribute || textAttribute->columnNumber < 0 ||
        indAttribute->columnNumber < 0 || keyAttribute->columnNumber < 0 || textAttribute->length <= 0)
        return false;
    const auto textColumn = static_cast<size_t>(textAttribute->columnNumber);
    const auto indColumn = static_cast<size_t>(indAttribute->columnNumber);
    const auto keyColumn = static_cast<size_t>(keyAttribute->columnNumber);
    // Must come before the owner values are read. Otherwise the comment's earlier lines, already
    // under the server's key, would not be recognised as the same comment, and the new ones would
    // be stored under the device's id.
    rekey(entity, row);  // an activity's line under the server's key of its activity

    const std::vector<std::string> lines =
        splitIntoLines(parameters[kWholeText].get<std::string>(), static_cast<size_t>(textAttribute->length));
    const std::string ind = valueText(row[indColumn]);
    // An IND that is empty or not all digits starts the numbering at 0.
    size_t first = 0;
    if (!ind.empty() && std::all_of(ind.begin(), ind.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
        first = std::stoul(ind);
    size_t limit = 1;
    for (size_t d = 0; d < kLineIndexDigits; ++d)
        limit *= 10;
    if (first + lines.size() > limit)
        throw std::runtime_error("the comment's " + std::to_string(lines.size()) + " lines from line " +
                                 std::to_string(first) + " pass the last line index " + std::to_string(limit - 1));

    std::vector<std::pair<size_t, std::string>> owner;
    for (const char* name : family->owner)
        if (const ModelAttribute* a = entity.attribute(name); a && a->columnNumber >= 0)
            owner.push_back({static_cast<size_t>(a->columnNumber), valueText(row[static_cast<size_t>(a->columnNumber)])});
    // Compares with the values of the rekeyed row, captured above as pairs of column and text.
    const auto sameComment = [&](const SyncRow& r) {
        return std::all_of(owner.begin(), owner.end(),
                           [&](const auto& o) { return valueText(r[o.first]) == o.second; });
    };
    const std::string ownKey = valueText(row[keyColumn]);
    int64_t nextKey = kFirstLineKey;
    // One pass does two jobs: it finds the next free key over the whole table and removes this
    // comment's replaced lines. The callback returns a vector of its own, so removing served rows
    // inside the loop does not disturb the iteration.
    for (const SyncRow& r : served.rows(entity.table)) {
        const std::string k = valueText(r[keyColumn]);
        // At most 18 digits, which fit an int64_t, so stoll cannot overflow. Keys below the start
        // value have no effect; a served 800000004 makes the next key 800000005.
        if (!k.empty() && k.size() < 19 && std::all_of(k.begin(), k.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
            nextKey = std::max<int64_t>(nextKey, std::stoll(k) + 1);
        // The lines this text replaces: the comment's from the row's own line on.
        const std::string lineInd = valueText(r[indColumn]);
        // A comparison of texts, which agrees with the numeric order as long as both indexes have
        // two digits. A line without an index is not "before" and is replaced.
        const bool before = !lineInd.empty() && lineInd < ind;
        // The row with the device's own key is spared, because it is put again below as the first
        // line.
        if (sameComment(r) && k != ownKey && !before) {
            served.remove(entity.table, r);
            out.push_back({entity.table, {SyncDownloadOp::remove, r, 0, {}, 0}});
        }
    }
    const testsupport::SyncTableSchema& table = *model_.table(entity.table);
    const bool decimalKey = table.columns[keyColumn].type == 3;
    // For IND "03" and three lines the rows get "03", "04" and "05". The first keeps the device's
    // key; the other two are copies of the row with new keys, so they share its owner and
    // remaining columns.
    for (size_t i = 0; i < lines.size(); ++i) {
        SyncRow line = row;
        std::string number = std::to_string(first + i);
        number.insert(0, kLineIndexDigits - std::min(kLineIndexDigits, number.size()), '0');
        line[indColumn] = number;
        line[textColumn] = lines[i];
        if (i > 0) {
            const int64_t key = nextKey++;
            // The key has to be the kind of value its column holds: a decimal carries the number
            // as text, otherwise it is a plain integer.
            line[keyColumn] = decimalKey ? SyncValue(SyncDecimal{std::to_string(key)}) : SyncValue(key);
        }
        served.put(entity.table, line);
        out.push_back({entity.table, {SyncDownloadOp::upsert, line, 0, {}, 0}});
    }
    return true;
}

void ReplayHandlers::rekey(const ModelEntity& child, SyncRow& row) const {
    if (!isActivityChild(child.name))
        return;
    const ModelAttribute* a = child.attribute(kActivityKey);
    if (!a || a->columnNumber < 0)
        return;
    const auto key = activityKeys_.find(valueText(row[static_cast<size_t>(a->columnNumber)]));
    if (key != activityKeys_.end())
        row[static_cast<size_t>(a->columnNumber)] = key->second;
}

// Used from both sides: by answer() for a child that arrives after its activity, and by
// createActivity() for children already served. The row is a copy, so the caller's row keeps the
// device's id.
void ReplayHandlers::rekeyChild(const ModelEntity& child, SyncRow row, const std::string& serverKey,
                                const ServedRows& served, ReplayRows& out) {
    const ModelAttribute* a = child.attribute(kActivityKey);
    if (!a || a->columnNumber < 0)
        return;
    row[static_cast<size_t>(a->columnNumber)] = serverKey;
    served.put(child.table, row);
    out.push_back({child.table, {SyncDownloadOp::upsert, row, 0, {}, 0}});
}

bool ReplayHandlers::load(const std::string&, const ModelEntity& entity, const SyncRow& row, const ServedRows& served,
                          ReplayRows& out) {
    // The entity alone selects the load; the operation's name is not used, hence the unnamed
    // parameter.
    const auto load = std::find_if(demandLoads().begin(), demandLoads().end(),
                                   [&](const DemandLoad& l) { return entity.name == l.entity; });
    if (load == demandLoads().end()) {
        // The point of sale's own load request: its rows came with the load control's answer (none for a point
        // of sale the server does not know), and the device withdraws its pending rows when the replay completes.
        return broughtByLoadControl(entity.name);
    }
    const std::string number = text(entity, row, load->numberAttribute);
    if (number.empty())
        throw std::runtime_error(std::string("the load names no point of sale (") + load->numberAttribute + ")");
    // The load control itself, as the device sent it.
    served.put(entity.table, row);
    out.push_back({entity.table, {SyncDownloadOp::upsert, row, 0, {}, 0}});
    for (const auto& [name, attribute] : load->rows) {
        const ModelEntity* part = model_.entity(name, entity.package);
        if (!part || !model_.served(*part))
            continue;  // a family not generated yet
        const ModelAttribute* a = part->attribute(attribute);
        if (!a || a->columnNumber < 0)
            continue;
        const auto column = static_cast<size_t>(a->columnNumber);
        const testsupport::SyncTableSchema& table = *model_.table(part->table);
        // Served rows first, then held ones the server did not serve yet (a key is sent once).
        std::set<std::string> sent;
        // Collected in full before the first put, so that the rows added for this answer play no
        // part in the search for them.
        std::vector<SyncRow> found;
        for (const SyncRow& r : served.rows(part->table))
            if (valueText(r[column]) == number && sent.insert(rowKey(table, r)).second)
                found.push_back(r);
        // When a key is both served and held, the insert into `sent` fails here and the served row
        // wins. Held rows are never removed from held_, so without this a later load would send
        // the original row over one changed since.
        if (const auto held = held_.find(part->table); held != held_.end())
            for (const SyncRow& r : held->second)
                if (valueText(r[column]) == number && sent.insert(rowKey(table, r)).second)
                    found.push_back(r);
        for (const SyncRow& r : found) {
            // Putting the held rows makes them served, so later loads find them in the first of
            // the two passes.
            served.put(part->table, r);
            out.push_back({part->table, {SyncDownloadOp::upsert, r, 0, {}, 0}});
        }
    }
    return true;
}

bool ReplayHandlers::loadByPartner(const std::string& operation, const ModelEntity& entity, const json& parameters,
                                   const ServedRows& served, ReplayRows& out) {
    // A missing partner is an error, whereas a model without a served LEAD entity, below, gives an
    // answer with no rows.
    if (!parameters.is_object() || !parameters.contains(kPartnerParameter) ||
        !parameters[kPartnerParameter].is_string() || parameters[kPartnerParameter].get<std::string>().empty())
        throw std::runtime_error(std::string("the load names no point of sale (") + kPartnerParameter + ")");
    const std::string partner = parameters[kPartnerParameter].get<std::string>();
    // The partner's held leads; the action load controls of the actions they refer to.
    const ModelEntity* leads = model_.entity("LEAD", entity.package);
    if (!leads || !model_.served(*leads))
        return true;
    const ModelAttribute* bp = leads->attribute("BP_NUMBER");
    const ModelAttribute* id = leads->attribute("LEAD_ID");
    const ModelAttribute* ref = leads->attribute("OBJ_REF");
    if (!bp || !id || !ref || bp->columnNumber < 0 || id->columnNumber < 0 || ref->columnNumber < 0)
        return true;
    // Sets, because several leads may refer to one action: its load control is then brought once.
    std::set<std::string> leadIds, actionIds;
    std::vector<SyncRow> found;
    if (const auto held = held_.find(leads->table); held != held_.end())
        for (const SyncRow& r : held->second)
            if (valueText(r[static_cast<size_t>(bp->columnNumber)]) == partner) {
                found.push_back(r);
                leadIds.insert(valueText(r[static_cast<size_t>(id->columnNumber)]));
                actionIds.insert(valueText(r[static_cast<size_t>(ref->columnNumber)]));
            }
    // Held rows of `name` whose `attribute` is one of `ids`: served from then on.
    const auto bring = [&](const char* name, const char* attribute, const std::set<std::string>& ids) {
        const ModelEntity* e = model_.entity(name, entity.package);
        const ModelAttribute* a = e ? e->attribute(attribute) : nullptr;
        if (!e || !a || a->columnNumber < 0 || !model_.served(*e))
            return;
        if (const auto held = held_.find(e->table); held != held_.end())
            for (const SyncRow& r : held->second)
                if (ids.count(valueText(r[static_cast<size_t>(a->columnNumber)]))) {
                    served.put(e->table, r);
                    out.push_back({e->table, {SyncDownloadOp::upsert, r, 0, {}, 0}});
                }
    };
    // The two operations share the search for the partner's leads, but only this one sends the
    // leads. The other uses them just to find the actions.
    if (operation == kLeadLoad) {
        bring("LEAD_LDCTRL", "LEAD_ID", leadIds);
        for (const SyncRow& r : found) {
            served.put(leads->table, r);
            out.push_back({leads->table, {SyncDownloadOp::upsert, r, 0, {}, 0}});
        }
    } else {
        bring("ACTION_LDCTRL", "ACTION_ID", actionIds);
    }
    return true;
}

bool ReplayHandlers::search(const std::string& operation, const ModelEntity& entity, const SyncRow& row,
                            const json& parameters, ReplayRows& out) {
    const testsupport::SyncTableSchema& table = *model_.table(entity.table);
    // Reached by reference, so matches recorded here last until a reset. The entry is created
    // empty on first use, which makes a reset without an earlier search harmless.
    auto& sentBefore = searched_[entity.table];
    if (operation == kSearchReset) {
        // The reset row and every row the searches sent go.
        out.push_back({entity.table, {SyncDownloadOp::remove, row, 0, {}, 0}});
        for (const auto& [key, sent] : sentBefore)
            out.push_back({entity.table, {SyncDownloadOp::remove, sent, 0, {}, 0}});
        sentBefore.clear();
        return true;
    }
    if (!startsWith(operation, "PDV_HEAD_EXT_SEARCH"))
        return false;
    // The criteria: "IM_X" restricts the attribute "X" when it is a text that is not empty.
    std::vector<std::pair<size_t, std::string>> exact, like;
    // Without parameters both criteria lists stay empty, and every held row matches.
    if (parameters.is_object()) {
        for (const auto& [name, value] : parameters.items()) {
            if (!startsWith(name, kCriterionPrefix) || !value.is_string() || value.get<std::string>().empty())
                continue;
            // "IM_POSTAL_CODE" becomes "POSTAL_CODE". A criterion that names no attribute throws
            // instead of being skipped, since skipping it would silently widen the result.
            const std::string attribute = name.substr(3);
            const ModelAttribute* a = entity.attribute(attribute);
            if (!a || a->columnNumber < 0)
                throw std::runtime_error("the search criterion \"" + name + "\" names no attribute of " + entity.name);
            const std::string criterion = value.get<std::string>();
            const auto column = static_cast<size_t>(a->columnNumber);
            if (exactCriterion(attribute))
                exact.push_back({column, criterion});
            else
                like.push_back({column, criterion.find_first_of("%_") == std::string::npos
                                            ? "%" + criterion + "%"
                                            : criterion});
        }
    }
    const ModelAttribute* user = entity.attribute("USERID");
    const SyncValue searcher = user && user->columnNumber >= 0 ? row[static_cast<size_t>(user->columnNumber)]
                                                               : SyncValue(std::monostate{});
    // Queued before the held rows are looked up, so the searching row goes even when nothing
    // matches.
    out.push_back({entity.table, {SyncDownloadOp::remove, row, 0, {}, 0}});
    const auto held = held_.find(entity.table);
    if (held == held_.end())
        return true;
    // A copy on purpose: the user is written into it below, and the held row must stay as it was
    // for the next search.
    for (SyncRow candidate : held->second) {
        bool matches = true;
        for (const auto& [column, value] : exact) {
            const std::string have = valueText(candidate[column]);
            // The sizes are compared first because this form of std::equal reads as many
            // characters from the criterion as the row's value has.
            matches = matches && have.size() == value.size() &&
                      std::equal(have.begin(), have.end(), value.begin(),
                                 [](char a, char b) { return lower(a) == lower(b); });
        }
        for (const auto& [column, pattern] : like)
            matches = matches && likeMatches(pattern, valueText(candidate[column]));
        if (!matches)
            continue;
        if (user && user->columnNumber >= 0)
            candidate[static_cast<size_t>(user->columnNumber)] = searcher;
        // The key is built after the user was written in, so it describes the row exactly as the
        // device received it. A row matched by several searches is kept once and withdrawn once.
        sentBefore[rowKey(table, candidate)] = candidate;
        out.push_back({entity.table, {SyncDownloadOp::upsert, candidate, 0, {}, 0}});
    }
    return true;
}

bool ReplayHandlers::keepsChildren(const std::string& operation) {
    return operation == kActivityCreate;
}

bool ReplayHandlers::createActivity(const ModelEntity& entity, const SyncRow& row, const ServedRows& served,
                                    ReplayRows& out) {
    const ModelAttribute* key = entity.attribute(kActivityKey);
    if (!key || key->columnNumber < 0)
        return false;
    // One above every activity key the server holds, open or closed.
    uint64_t highest = 0;
    // Closed activities count as well; otherwise a new activity could be given the key of a closed
    // one.
    for (const char* name : {"ACTVT_ACTIVE", "ACTVT_CLOSED"}) {
        const ModelEntity* e = model_.entity(name, entity.package);
        const ModelAttribute* a = e ? e->attribute(kActivityKey) : nullptr;
        if (!e || !a || a->columnNumber < 0 || !model_.served(*e))
            continue;
        for (const SyncRow& r : served.rows(e->table)) {
            const std::string id = valueText(r[static_cast<size_t>(a->columnNumber)]);
            // Ids that are longer or contain other characters are passed over, so they neither
            // raise the highest key nor make stoull fail.
            if (!id.empty() && id.size() <= kActivityKeyDigits &&
                std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
                highest = std::max<uint64_t>(highest, std::stoull(id));
        }
    }
    // With 41 as the highest key the new one is "0000000042"; with none it is "0000000001". The
    // length must be checked before the padding, because the subtraction there would wrap around
    // for an eleven-digit number.
    std::string id = std::to_string(highest + 1);
    if (id.size() > kActivityKeyDigits)
        throw std::runtime_error("the activity keys are used up");
    id.insert(0, kActivityKeyDigits - id.size(), '0');
    const std::string deviceId = valueText(row[static_cast<size_t>(key->columnNumber)]);
    SyncRow created = row;
    created[static_cast<size_t>(key->columnNumber)] = id;
    served.put(entity.table, created);
    out.push_back({entity.table, {SyncDownloadOp::upsert, created, 0, {}, 0}});
    // An empty id must not be recorded or searched for: it would claim every child whose ACTVT_ID
    // is null or empty.
    if (deviceId.empty())
        return true;
    // From here on, answer() and rekey() translate the device's id for children and comment lines
    // that arrive later.
    activityKeys_[deviceId] = id;
    // The children that came before it move under the server's key too.
    for (const char* name : kActivityChildren) {
        const ModelEntity* child = model_.entity(name, entity.package);
        const ModelAttribute* a = child ? child->attribute(kActivityKey) : nullptr;
        if (!child || !a || a->columnNumber < 0 || !model_.served(*child))
            continue;
        // Covers children served before the activity was created. They are recognised by the
        // device's id, which is why it was read from the untouched `row`.
        for (const SyncRow& r : served.rows(child->table))
            if (valueText(r[static_cast<size_t>(a->columnNumber)]) == deviceId)
                rekeyChild(*child, r, id, served, out);
    }
    return true;
}

}  // namespace demobackend
