/*
 * Turns the saved state of the demo back end into JSON text and back, and checks what it reads
 * against the model's tables. Reading starts at parseState: parse() tries the one-pass
 * StateRowsReader, and when that gives up, parseWhole() reads the same text again as one JSON
 * value and words the refusal. Both leave the members besides "tables" to readOthers(). Writing
 * ends in writeStateText(), which streams the rows. The value format lives in decodeValue(),
 * StateRowsReader, encodeValue() and appendValue(), so a change to it has to be made in these four
 * together.
 */
#include "support/demobackend/DemoState.h"

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace demobackend {

namespace fs = std::filesystem;
using nlohmann::json;
using testsupport::SyncDate;
using testsupport::SyncDecimal;
using testsupport::SyncDownloadOp;
using testsupport::SyncPoint;
using testsupport::SyncRow;
using testsupport::SyncTime;
using testsupport::SyncTimestamp;
using testsupport::SyncValue;

namespace {

// Written before ranges were kept per package: the ranges of this one.
constexpr const char* kOldRangesPackage = "KOLVA";
// How much of a refused member a refusal quotes.
constexpr size_t kQuoted = 60;

// The member as the file has it, for a refusal: a number, text, true, false or null as JSON text (cut short when
// long), a list or an object by its kind (a damaged file may nest them deeper than is worth printing).
std::string quote(const json& j) {
    if (j.is_array())
        return "a list";
    if (j.is_object())
        return "an object";
    // With the "replace" handler a text that is not valid UTF-8 is still printed, with replacement
    // characters; the default handler would throw here and hide the refusal being worded.
    std::string text = j.dump(-1, ' ', false, json::error_handler_t::replace);
    // The limit counts bytes of the JSON text, its opening quote mark included: a text of 100
    // letters comes out as the quote mark, 59 letters and three dots.
    if (text.size() > kQuoted)
        text = text.substr(0, kQuoted) + "...";
    return text;
}

// Going through a JSON text gives the name its quote marks and escapes, and the same length limit
// as a quoted value.
std::string quoteName(const std::string& name) {
    return quote(json(name));
}

// An integer from min to max, or nothing: a number with a fraction, another type or a value outside is refused by
// the caller (a conversion would truncate or wrap it).
template <typename T>
bool integerIn(const json& j, T min, T max, T* out) {
    // The library counts an unsigned number as an integer too, so this kind has to be asked for
    // first: read as int64_t, a value above the signed maximum would wrap.
    if (j.is_number_unsigned()) {
        const auto n = j.get<uint64_t>();
        // The lower limit counts only when it is positive: a negative min cast to uint64_t would
        // become huge and refuse nearly everything. For a port (1 to 65535), 0 fails the first
        // test and 65536 the second.
        if ((min > 0 && n < static_cast<uint64_t>(min)) || n > static_cast<uint64_t>(max))
            return false;
        *out = static_cast<T>(n);
        return true;
    }
    if (j.is_number_integer()) {
        const auto n = j.get<int64_t>();
        // The test for n >= 0 comes before the cast of n, since -1 as uint64_t would be above any
        // max. With min 1, a value of -5 is already refused by the signed comparison.
        if (n < static_cast<int64_t>(min) || (n >= 0 && static_cast<uint64_t>(n) > static_cast<uint64_t>(max)))
            return false;
        *out = static_cast<T>(n);
        return true;
    }
    // Numbers read as floating point end here, even whole ones: 3.0 and 1e3 are refused, and so is
    // an integer too long for 64 bits, which the library reads as a double.
    return false;
}

template <typename T>
bool integer(const json& j, T* out) {
    return integerIn(j, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), out);
}

// For a value of the wrong shape or type; a number of the right place that does not fit its
// integer type goes to outOfRange(), which can name the number and its tag.
[[noreturn]] void damagedValue() {
    throw std::runtime_error("a value of the state file is damaged");
}

[[noreturn]] void outOfRange(const std::string& tag, const json& number) {
    throw std::runtime_error("a value of the state file is out of range: " + quote(number) + " in \"" + tag + "\"");
}

// The numbers of a date, time or timestamp. How many there must be depends on the tag, so the
// caller checks the count. An element that is no number is damaged; one such as 1.5 or 3000000000
// is out of range for an int.
std::vector<int> ints(const json& value, const std::string& tag) {
    if (!value.is_array())
        damagedValue();
    std::vector<int> n;
    for (const json& element : value) {
        int x = 0;
        if (!element.is_number())
            damagedValue();
        if (!integer(element, &x))
            outOfRange(tag, element);
        n.push_back(x);
    }
    return n;
}

// The reverse of encodeValue. Null and text stand bare; any other value is an object with exactly
// one member, whose name is the type's tag: {"i":5} is an integer, {"n":"1.50"} a decimal,
// {"d":[2024,5,17]} a date. A bare number or a boolean is therefore damaged.
SyncValue decodeValue(const json& j) {
    if (j.is_null())
        return std::monostate{};
    if (j.is_string())
        return j.get<std::string>();
    if (!j.is_object() || j.size() != 1)
        damagedValue();
    const std::string& tag = j.begin().key();
    const json& v = j.begin().value();
    if (tag == "i") {
        int64_t n = 0;
        if (!v.is_number())
            damagedValue();
        if (!integer(v, &n))
            outOfRange(tag, v);
        return n;
    }
    if (tag == "n") {
        if (!v.is_string())
            damagedValue();
        // A decimal is held as text from end to end, so that its digits and trailing zeros are not
        // changed by a trip through a double.
        return SyncDecimal{v.get<std::string>()};
    }
    if (tag == "f") {
        if (!v.is_number())
            damagedValue();
        return v.get<double>();
    }
    if (tag == "p") {
        // A point is [srid, x, y, wkbLength]: the outer two must be integers that fit their
        // members, while the coordinates take any number, with or without a fraction.
        if (!v.is_array() || v.size() != 4 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number() ||
            !v[3].is_number())
            damagedValue();
        SyncPoint point;
        if (!integer(v[0], &point.srid))
            outOfRange(tag, v[0]);
        if (!integer(v[3], &point.wkbLength))
            outOfRange(tag, v[3]);
        point.x = v[1].get<double>();
        point.y = v[2].get<double>();
        return point;
    }
    // Unknown tags are turned away before ints() runs, so that they are reported as damage and not
    // as a number out of range.
    if (tag != "d" && tag != "t" && tag != "ts")
        damagedValue();
    const std::vector<int> n = ints(v, tag);
    if (tag == "d" && n.size() == 3)
        return SyncDate{n[0], n[1], n[2]};
    if (tag == "t" && n.size() == 4)
        return SyncTime{n[0], n[1], n[2], n[3]};
    if (tag == "ts" && n.size() == 7)
        return SyncTimestamp{{n[0], n[1], n[2]}, {n[3], n[4], n[5], n[6]}};
    // Reached when the tag is known but the count is not the one it needs, such as a "d" with two
    // numbers.
    damagedValue();
}

// The last branch takes whatever the branches before it do not name, which is the point. A further
// type in SyncValue would land there too and fail to compile unless it had a point's members.
json encodeValue(const SyncValue& v) {
    return std::visit(
        [](const auto& x) -> json {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return nullptr;
            else if constexpr (std::is_same_v<T, int64_t>)
                return json{{"i", x}};
            else if constexpr (std::is_same_v<T, std::string>)
                return x;
            else if constexpr (std::is_same_v<T, SyncDecimal>)
                return json{{"n", x.text}};
            else if constexpr (std::is_same_v<T, SyncDate>)
                return json{{"d", {x.year, x.month, x.day}}};
            else if constexpr (std::is_same_v<T, SyncTime>)
                return json{{"t", {x.hour, x.minute, x.second, x.microsecond}}};
            else if constexpr (std::is_same_v<T, SyncTimestamp>)
                return json{{"ts",
                             {x.date.year, x.date.month, x.date.day, x.time.hour, x.time.minute, x.time.second,
                              x.time.microsecond}}};
            else if constexpr (std::is_same_v<T, double>)
                return json{{"f", x}};
            else
                return json{{"p", {x.srid, x.x, x.y, x.wkbLength}}};
        },
        v);
}

// The member `key` of the state, which must be an object when present; nullptr when absent.
const json* optionalObject(const json& state, const char* key) {
    // An absent member is fine, but one that is present as null is refused like any other wrong
    // type. The pointer returned leads into `state` and is good as long as that value lives and is
    // not changed.
    const auto it = state.find(key);
    if (it == state.end())
        return nullptr;
    if (!it->is_object())
        throw std::runtime_error("\"" + std::string(key) + "\" is " + quote(*it) + ", not an object");
    return &*it;
}

// `field` completes the sentence of the refusal: "of " and a name gives "the range of ... is ...".
// The same check serves the range progress.
int64_t firstOfRange(const json& first, const std::string& field) {
    int64_t n = 0;
    if (!integer(first, &n))
        throw std::runtime_error("the range " + field + " is " + quote(first) + ", not an integer of 64 bits");
    return n;
}

// The rows of "tables" or "removed" (an object, named by `member`), in the order of the table names.
std::vector<std::pair<std::string, std::vector<SyncRow>>> readTables(const json& tables, const char* member,
                                                                     const Model& model, SavedState& saved) {
    if (!tables.is_object())
        throw std::runtime_error("\"" + std::string(member) + "\" is " + quote(tables) + ", not an object");
    std::vector<std::pair<std::string, std::vector<SyncRow>>> out;
    for (const auto& [table, rows] : tables.items()) {
        const testsupport::SyncTableSchema* schema = model.table(table);
        if (!schema) {
            // The name is noted and the rows are passed over unchecked, so damage inside such a
            // table does not stop the state from being read.
            saved.unknownTables.insert(table);  // a table the model no longer serves
            continue;
        }
        if (!rows.is_array())
            throw std::runtime_error("the rows of " + quoteName(table) + " are " + quote(rows) + ", not a list");
        std::vector<SyncRow> list;
        for (const json& r : rows) {
            if (!r.is_array())
                throw std::runtime_error("a row of " + quoteName(table) + " is " + quote(r) + ", not a list");
            SyncRow row;
            for (const json& v : r)
                row.push_back(decodeValue(v));
            // The row is held against the model by its number of values alone; whether a value's
            // type suits its column is not looked at here.
            if (row.size() != schema->columns.size())
                throw std::runtime_error("a row of \"" + table + "\" has another number of columns");
            list.push_back(std::move(row));
        }
        out.emplace_back(table, std::move(list));
    }
    return out;
}

// The rows one replay's answer sent, as "answers" holds them for the replay `id`.
std::vector<std::pair<std::string, SyncDownloadOp>> readAnswer(const json& rows, const Model& model,
                                                               const std::string& id, SavedState& saved) {
    if (!rows.is_array())
        throw std::runtime_error("the answer of the replay " + quoteName(id) + " is " + quote(rows) + ", not a list");
    std::vector<std::pair<std::string, SyncDownloadOp>> out;
    for (const json& r : rows) {
        // find() is asked of an object only; for anything else the three iterators are set to
        // end(), and the first test of the condition below refuses the row before one of them is
        // followed.
        const auto table = r.is_object() ? r.find("table") : r.end();
        const auto remove = r.is_object() ? r.find("remove") : r.end();
        const auto values = r.is_object() ? r.find("row") : r.end();
        if (!r.is_object() || table == r.end() || !table->is_string() || remove == r.end() || !remove->is_boolean() ||
            values == r.end() || !values->is_array())
            throw std::runtime_error("a row of the answer of the replay " + quoteName(id) + " is " + quote(r) +
                                     ", not {\"table\": text, \"remove\": true or false, \"row\": list}");
        const testsupport::SyncTableSchema* schema = model.table(table->get<std::string>());
        // Just this row is dropped: the replay keeps its entry and its other rows, and so still
        // counts as answered.
        if (!schema) {
            saved.unknownTables.insert(table->get<std::string>());  // a table the model no longer serves
            continue;
        }
        SyncDownloadOp op;
        op.kind = remove->get<bool>() ? SyncDownloadOp::remove : SyncDownloadOp::upsert;
        for (const json& v : *values)
            op.row.push_back(decodeValue(v));
        if (op.row.size() != schema->columns.size())
            throw std::runtime_error("a row of the answer of the replay " + quoteName(id) + " for \"" +
                                     table->get<std::string>() + "\" has another number of columns");
        out.emplace_back(table->get<std::string>(), std::move(op));
    }
    return out;
}

// The members besides "tables" in `saved`.
void readOthers(const json& state, const Model& model, SavedState& saved) {
    if (const json* ranges = optionalObject(state, "ranges"))
        for (const auto& [remote, first] : ranges->items())
            saved.ranges[{kOldRangesPackage, remote}] = firstOfRange(first, "of " + quoteName(remote));
    // Read after "ranges", so that a range of the package kOldRangesPackage given in both members
    // ends up with the value from here.
    if (const json* packageRanges = optionalObject(state, "packageRanges")) {
        for (const auto& [package, remotes] : packageRanges->items()) {
            if (!remotes.is_object())
                throw std::runtime_error("the ranges of the package " + quoteName(package) + " are " + quote(remotes) +
                                         ", not an object");
            for (const auto& [remote, first] : remotes.items())
                saved.ranges[{package, remote}] =
                    firstOfRange(first, "of " + quoteName(remote) + " in the package " + quoteName(package));
        }
    }
    if (const json* progress = optionalObject(state, "rangeProgress")) {
        for (const auto& [package, remotes] : progress->items()) {
            if (!remotes.is_object())
                throw std::runtime_error("the range progress of the package " + quoteName(package) + " is " +
                                         quote(remotes) + ", not an object");
            for (const auto& [remote, next] : remotes.items())
                saved.rangeProgress[{package, remote}] =
                    firstOfRange(next, "progress of " + quoteName(remote) + " in the package " + quoteName(package));
        }
    }
    if (const auto answered = state.find("answered"); answered != state.end()) {
        if (!answered->is_array())
            throw std::runtime_error("\"answered\" is " + quote(*answered) + ", not a list");
        for (const json& id : *answered) {
            if (!id.is_string())
                throw std::runtime_error("an answered replay is " + quote(id) + ", not a text");
            // A bare identifier stands for an answered replay without rows: operator[] creates the
            // empty answer. When "answers" holds the same identifier, the assignment further down
            // replaces it.
            saved.answered[id.get<std::string>()];
        }
    }
    if (const json* answers = optionalObject(state, "answers"))
        for (const auto& [id, rows] : answers->items())
            saved.answered[id] = readAnswer(rows, model, id, saved);
    // Has to come after "answered" and "answers", because an identifier listed here must already
    // have its entry in saved.answered.
    if (const auto unconfirmed = state.find("unconfirmed"); unconfirmed != state.end()) {
        if (!unconfirmed->is_array())
            throw std::runtime_error("\"unconfirmed\" is " + quote(*unconfirmed) + ", not a list");
        for (const json& id : *unconfirmed) {
            if (!id.is_string())
                throw std::runtime_error("an unconfirmed replay is " + quote(id) + ", not a text");
            if (!saved.answered.count(id.get<std::string>()))
                throw std::runtime_error("the unconfirmed replay " + quoteName(id.get<std::string>()) +
                                         " has no answer");
            saved.unconfirmed.insert(id.get<std::string>());
        }
    }
    if (const auto merged = state.find("merged"); merged != state.end()) {
        if (merged->is_object()) {
            for (const auto& [key, master] : merged->items()) {
                if (!master.is_string())
                    throw std::runtime_error("the point of sale that " + quoteName(key) + " was merged into is " +
                                             quote(master) + ", not a text");
                saved.merged[key] = master.get<std::string>();
            }
        } else if (merged->is_array()) {
            // A list names the merged points of sale without saying what they were merged into;
            // the empty text stands for that. A key listed twice is kept once.
            for (const json& key : *merged) {
                if (!key.is_string())
                    throw std::runtime_error("a merged point of sale is " + quote(key) + ", not a text");
                saved.merged.emplace(key.get<std::string>(), std::string());
            }
        } else {
            throw std::runtime_error("\"merged\" is " + quote(*merged) + ", not an object");
        }
    }
    // Has the form of "tables" and the same checks. Names the model does not know join the same
    // set, saved.unknownTables.
    if (const json* removed = optionalObject(state, "removed"))
        saved.removed = readTables(*removed, "removed", model, saved);
    if (const json* ports = optionalObject(state, "ports")) {
        for (const auto& [name, port] : ports->items()) {
            uint16_t n = 0;
            if (!integerIn<uint16_t>(port, 1, 65535, &n))
                throw std::runtime_error("the port " + quoteName(name) + " is " + quote(port) +
                                         ", not a port from 1 to 65535");
            saved.ports[name] = n;
        }
    }
}

// The file read as one JSON value: what every refusal is worded from.
SavedState parseWhole(const std::string& text, const Model& model) {
    SavedState saved;
    // Malformed JSON makes the library throw here, and a missing "tables" makes at() throw below.
    // parseState() gives both messages the file's name.
    const json state = json::parse(text);
    if (!state.is_object())
        throw std::runtime_error("the file holds " + quote(state) + ", not an object");
    saved.tables = readTables(state.at("tables"), "tables", model, saved);
    readOthers(state, model, saved);
    return saved;
}

// Builds one JSON value from the reader's events, as the library's own reader does (a member given twice keeps
// the last value).
class StateValueCapture {
  public:
    bool complete() const { return complete_; }
    json& value() { return root_; }
    // Has to be called before each new value: it drops what was left in root_ and clears
    // complete_, which would otherwise still be true from the value before.
    void start() {
        root_ = nullptr;
        stack_.clear();
        complete_ = false;
    }
    template <typename V>
    void put(V&& v) {
        *slot() = std::forward<V>(v);
        if (stack_.empty())
            complete_ = true;
    }
    // The container is first stored in its final place and then made the innermost one, so what
    // follows is added to it there. For {"a":[1,2]} the object becomes root_, key() notes "a",
    // slot() gives root_["a"] for the list, and the two numbers are appended to it.
    void open(json container) {
        json* s = slot();
        *s = std::move(container);
        stack_.push_back(s);
    }
    void key(const std::string& k) { key_ = k; }
    // Takes the innermost container off the stack; the value is complete once the outermost one is
    // closed.
    void close() {
        stack_.pop_back();
        if (stack_.empty())
            complete_ = true;
    }

  private:
    // Only the innermost open container grows: the places of the outer ones stay where they are.
    json* slot() {
        if (stack_.empty())
            return &root_;
        json& top = *stack_.back();
        if (top.is_array()) {
            top.push_back(nullptr);
            return &top.back();
        }
        // For a name given twice this finds the existing member, and the caller then overwrites
        // it.
        return &top[key_];
    }
    json root_;
    std::vector<json*> stack_;
    std::string key_;
    bool complete_ = false;
};

// Reads a state file in one pass, each row's values straight into the row: most of a state is its rows, and a
// JSON value of them first costs several times as much. Anything it does not take as the writer writes it (a
// damaged file, a table given twice) stops it; the file is then read whole (parseWhole), which says what is
// wrong, or takes what this reader did not expect.
class StateRowsReader {
  public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    explicit StateRowsReader(const Model& model) : model_(model) {}

    // The state read; false: read it whole.
    bool read(const std::string& text, SavedState& saved) {
        // Well-formed JSON is not enough. An object without "tables", for instance, is parsed to
        // its end with at_ at done, but sawTables_ is false, and parseWhole() then has the word.
        // Up to here `saved` has not been touched.
        if (!json::sax_parse(text, this) || !stopped_.empty() || at_ != At::done || !sawTables_)
            return false;
        for (auto& [table, rows] : tables_)
            saved.tables.emplace_back(table, std::move(rows));
        // Assigned before readOthers() runs, because that adds the unknown tables of "answers" and
        // "removed" to the same set; in the other order they would be overwritten. What
        // readOthers() throws goes straight to parseState(), without a second reading.
        saved.unknownTables = unknown_;
        readOthers(others_, model_, saved);
        return true;
    }

    bool null() {
        if (at_ == At::row) {
            row_.emplace_back(std::monostate{});
            return true;
        }
        return scalar(json(nullptr));
    }
    // A row has no booleans, so scalar() stops the reading there; elsewhere one may belong to
    // another member or a skipped table.
    bool boolean(bool b) { return scalar(json(b)); }
    // The number is handed on in two forms, since its place decides which is needed: a JSON value
    // for the members besides "tables", a StateNumber for the rows.
    bool number_integer(number_integer_t n) { return number(json(n), StateNumber{StateNumber::signedNumber, n, 0, 0}); }
    bool number_unsigned(number_unsigned_t n) {
        return number(json(n), StateNumber{StateNumber::unsignedNumber, 0, n, 0});
    }
    bool number_float(number_float_t d, const string_t&) {
        return number(json(d), StateNumber{StateNumber::floatNumber, 0, 0, d});
    }
    // The parser hands its text over for the taking, so it is moved into the row rather than
    // copied.
    bool string(string_t& s) {
        if (at_ == At::row) {
            row_.emplace_back(std::move(s));
            return true;
        }
        if (at_ == At::valueMember && tag_ == "n") {
            row_.emplace_back(SyncDecimal{std::move(s)});
            at_ = At::valueEnd;
            return true;
        }
        return scalar(json(std::move(s)));
    }
    bool binary(binary_t&) { return stop("binary"); }
    bool start_object(std::size_t) {
        switch (at_) {
            case At::start:
                at_ = At::top;
                return true;
            case At::tablesValue:
                at_ = At::tables;
                return true;
            case At::other:
                capture_.open(json::object());
                at_ = At::capture;
                return true;
            case At::skipped:
                ++skipDepth_;
                return true;
            case At::row:
                at_ = At::valueKey;
                return true;
            default:
                if (capturing()) {
                    capture_.open(json::object());
                    return true;
                }
                return stop("an object");
        }
    }
    bool key(string_t& k) {
        switch (at_) {
            case At::top:
                if (k == "tables") {
                    // The library's own reader would let the second "tables" replace the first.
                    // This one has already sorted rows into tables_, so it leaves the case to
                    // parseWhole().
                    if (sawTables_)
                        return stop("\"tables\" twice");
                    sawTables_ = true;
                    at_ = At::tablesValue;
                    return true;
                }
                key_ = k;
                capture_.start();
                at_ = At::other;
                return true;
            case At::tables:
                // Without this the rows of the second list would be appended to those of the
                // first, where parseWhole() keeps the last list alone.
                if (tables_.count(k))
                    return stop("a table twice");
                schema_ = model_.table(k);
                table_ = k;
                if (!schema_)
                    unknown_.insert(k);
                at_ = schema_ ? At::rowsValue : At::skipped;
                skipDepth_ = 0;
                return true;
            case At::valueKey:
                tag_ = k;
                // Numbers of the value before must not be counted with this one's, as
                // numbersValue() goes by how many there are.
                numbers_.clear();
                at_ = At::valueMember;
                return true;
            case At::skipped:
                return true;
            default:
                if (capturing()) {
                    capture_.key(k);
                    return true;
                }
                return stop("a member");
        }
    }
    bool end_object() {
        switch (at_) {
            case At::top:
                at_ = At::done;
                return true;
            case At::tables:
                at_ = At::top;
                return true;
            // A tagged value closes only after its one member was read. An empty object is still
            // at valueKey and a second member arrives at valueEnd; both stop the reading, as
            // decodeValue() refuses a size other than 1.
            case At::valueEnd:
                at_ = At::row;
                return true;
            case At::skipped:
                return endSkipped();
            default:
                if (capturing()) {
                    capture_.close();
                    return finishCapture();
                }
                return stop("the end of an object");
        }
    }
    bool start_array(std::size_t) {
        switch (at_) {
            case At::rowsValue:
                // Creates the entry even if no row follows, so that an empty table is kept and a
                // second one of the same name is noticed.
                tables_[table_];
                at_ = At::rows;
                return true;
            case At::rows:
                row_.clear();
                row_.reserve(schema_->columns.size());
                at_ = At::row;
                return true;
            case At::valueMember:
                // These three tags take a single value. A list under any other tag is let in, and
                // numbersValue() then stops at a tag it does not know.
                if (tag_ == "n" || tag_ == "i" || tag_ == "f")
                    return stop("a list");
                at_ = At::valueNumbers;
                return true;
            case At::other:
                capture_.open(json::array());
                at_ = At::capture;
                return true;
            case At::skipped:
                ++skipDepth_;
                return true;
            default:
                if (capturing()) {
                    capture_.open(json::array());
                    return true;
                }
                return stop("a list");
        }
    }
    bool end_array() {
        switch (at_) {
            case At::rows:
                at_ = At::tables;
                return true;
            case At::row:
                // The same test as in readTables(), but the wording of the refusal is left to the
                // second reading.
                if (row_.size() != schema_->columns.size())
                    return stop("another number of columns");
                tables_[table_].push_back(std::move(row_));
                // The row was moved from, which leaves its content unspecified; a new one gives
                // the next row a known start.
                row_ = SyncRow();
                at_ = At::rows;
                return true;
            case At::valueNumbers:
                return numbersValue();
            case At::skipped:
                return endSkipped();
            default:
                if (capturing()) {
                    capture_.close();
                    return finishCapture();
                }
                return stop("the end of a list");
        }
    }
    // Returning false ends the parse. The details are dropped because parseWhole() meets the same
    // error and its message is the one reported.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return stop("not JSON"); }

  private:
    // Where the reader is: the top object, a member besides "tables" (its value next, or being captured), the
    // tables, a table's rows, a row, a tagged value ({"i": ...}: its tag next, its member, its numbers, its end), a
    // table the model does not serve.
    enum class At {
        // For {"tables":{"T":[[{"i":5}]]}}, with T known to the model, the reader goes through
        // start, top, tablesValue, tables, rowsValue, rows, row, valueKey, valueMember and
        // valueEnd, then back through row, rows, tables and top to done.
        start,
        top,
        other,
        capture,
        tablesValue,
        tables,
        rowsValue,
        rows,
        row,
        valueKey,
        valueMember,
        valueNumbers,
        valueEnd,
        skipped,
        done
    };
    // A number as the parser delivered it: `kind` tells which of i, u and d holds it, the other
    // two being 0. The type it must fit is known only once the tag and its position are.
    struct StateNumber {
        enum Kind { signedNumber, unsignedNumber, floatNumber } kind;
        int64_t i;
        uint64_t u;
        double d;
        // Coordinates and "f" values may be written without a fraction, so the integer kinds are
        // converted as well.
        double real() const {
            return kind == signedNumber ? static_cast<double>(i) : kind == unsignedNumber ? static_cast<double>(u) : d;
        }
        // As integerIn: an integer from min to max, or nothing.
        template <typename T>
        bool in(T* out) const {
            // 3000000000 passes for an int64_t but not for an int, whose maximum is 2147483647; a
            // floating-point number is refused even when it is whole.
            if (kind == unsignedNumber) {
                if (u > static_cast<uint64_t>(std::numeric_limits<T>::max()))
                    return false;
                *out = static_cast<T>(u);
                return true;
            }
            if (kind == signedNumber) {
                if (i < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
                    (i >= 0 && static_cast<uint64_t>(i) > static_cast<uint64_t>(std::numeric_limits<T>::max())))
                    return false;
                *out = static_cast<T>(i);
                return true;
            }
            return false;
        }
    };

    // The false returned is passed back to the parser and ends the parse. Of the text, read()
    // looks only at whether it is empty.
    bool stop(const char* what) {
        stopped_ = what;
        return false;
    }
    bool capturing() const { return at_ == At::capture; }
    bool finishCapture() {
        // Called after each value put and each container closed inside a capture. Until the
        // outermost container is closed the reader stays in capture; then the value moves to
        // others_ under key_, replacing an earlier one of that name.
        if (capture_.complete()) {
            others_[key_] = std::move(capture_.value());
            at_ = At::top;
        }
        return true;
    }
    // A value that is no part of a row.
    bool scalar(json value) {
        switch (at_) {
            case At::other:
                others_[key_] = std::move(value);
                at_ = At::top;
                return true;
            case At::skipped:
                // At depth 0 the scalar is the whole value of the unknown table, as in "OLD": 5,
                // so the skipping ends with it; deeper down it is just passed over.
                return skipDepth_ == 0 ? endSkippedValue() : true;
            default:
                if (capturing()) {
                    capture_.put(std::move(value));
                    return finishCapture();
                }
                return stop("a value");
        }
    }
    bool number(json value, const StateNumber& n) {
        // Collected unchecked, since the numbers of a list may be integers or coordinates;
        // numbersValue() sorts that out at the end of the list.
        if (at_ == At::valueNumbers) {
            numbers_.push_back(n);
            return true;
        }
        if (at_ == At::valueMember) {
            if (tag_ == "i") {
                int64_t v = 0;
                if (!n.in(&v))
                    return stop("out of range");
                row_.emplace_back(v);
            } else if (tag_ == "f") {
                row_.emplace_back(n.real());
            } else {
                // "n" wants a text and the remaining tags want a list, so a bare number is not
                // taken for them.
                return stop("a number");
            }
            at_ = At::valueEnd;
            return true;
        }
        return scalar(std::move(value));
    }
    bool numbersValue() {
        at_ = At::valueEnd;
        std::vector<int> n;
        if (tag_ == "p") {
            if (numbers_.size() != 4)
                return stop("a point");
            SyncPoint point;
            if (!numbers_[0].in(&point.srid) || !numbers_[3].in(&point.wkbLength))
                return stop("out of range");
            point.x = numbers_[1].real();
            point.y = numbers_[2].real();
            row_.emplace_back(point);
            return true;
        }
        for (const StateNumber& each : numbers_) {
            int x = 0;
            if (!each.in(&x))
                return stop("out of range");
            n.push_back(x);
        }
        // Tag and count must agree. A "d" with four numbers, or a tag not known at all, falls
        // through to the last branch and stops the reading.
        if (tag_ == "d" && n.size() == 3)
            row_.emplace_back(SyncDate{n[0], n[1], n[2]});
        else if (tag_ == "t" && n.size() == 4)
            row_.emplace_back(SyncTime{n[0], n[1], n[2], n[3]});
        else if (tag_ == "ts" && n.size() == 7)
            row_.emplace_back(SyncTimestamp{{n[0], n[1], n[2]}, {n[3], n[4], n[5], n[6]}});
        else
            return stop("a damaged value");
        return true;
    }
    // The end of a container of a table the model does not serve.
    bool endSkipped() { return --skipDepth_ == 0 ? endSkippedValue() : true; }
    // The next event is then another table's name or the end of "tables".
    bool endSkippedValue() {
        at_ = At::tables;
        return true;
    }

    // Held by reference, and schema_ points to what it returned, so the model has to outlive the
    // reader.
    const Model& model_;
    At at_ = At::start;
    std::string stopped_;
    bool sawTables_ = false;
    std::map<std::string, std::vector<SyncRow>> tables_;  // by name, as the object's members are ordered
    std::set<std::string> unknown_;  // the tables the model does not serve, skipped
    json others_ = json::object();
    std::string key_;  // the member of others_ being read
    StateValueCapture capture_;
    std::string table_;
    // The table being read. It is null for an unknown one, but then the reader is in `skipped` and
    // does not get to the places that follow the pointer.
    const testsupport::SyncTableSchema* schema_ = nullptr;
    SyncRow row_;
    std::string tag_;
    std::vector<StateNumber> numbers_;
    // The open containers within a skipped table. For "OLD": [[1]] it goes 0, 1, 2, stays 2 at the
    // number, then 1 and 0, and at 0 the table is over.
    int skipDepth_ = 0;
};

SavedState parse(const std::string& text, const Model& model) {
    SavedState saved;
    // A reader is made for one reading, as its members are not reset. When it gives up, `saved` is
    // left aside and parseWhole() starts with an empty state.
    if (StateRowsReader(model).read(text, saved))
        return saved;
    return parseWhole(text, model);
}

}  // namespace

SavedState parseState(const std::string& text, const Model& model, const std::string& name) {
    try {
        // Library errors and the refusals worded above arrive here alike and leave as one
        // runtime_error that begins with `name`.
        return parse(text, model);
    } catch (const std::exception& e) {
        throw std::runtime_error(name + ": not a state file of this back end: " + e.what());
    }
}

SavedState readState(const fs::path& file, const Model& model) {
    // Binary mode keeps the bytes as they are on platforms that translate line ends. A file that
    // cannot be opened yields an empty text, which parseState() refuses as it is not JSON.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return parseState(std::move(text).str(), model, file.string());
}

namespace {

// A text as JSON: printable ASCII without a quote or a backslash (the common case) as it stands, any other as
// the JSON library writes it.
void appendText(std::string& out, const std::string& text) {
    // A byte of a multi-byte UTF-8 character fails one of the two limits whether char is signed or
    // not, so such texts go to the library, which throws if they are not valid UTF-8.
    const bool plain = std::all_of(text.begin(), text.end(),
                                   [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
    if (!plain) {
        out += json(text).dump();
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

// Writes {"d":[2024,5,17]} for the key d and those three numbers. The key is not escaped, so it
// must be plain, as the tags are.
void appendNumbers(std::string& out, const char* key, std::initializer_list<int64_t> numbers) {
    out += "{\"";
    out += key;
    out += "\":[";
    bool first = true;
    for (const int64_t n : numbers) {
        if (!first)
            out += ',';
        first = false;
        out += std::to_string(n);
    }
    out += "]}";
}

// What encodeValue(v).dump() writes, without building the value.
void appendValue(std::string& out, const SyncValue& v) {
    std::visit(
        [&out, &v](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out += "null";
            } else if constexpr (std::is_same_v<T, int64_t>) {
                out += "{\"i\":" + std::to_string(x) + "}";
            } else if constexpr (std::is_same_v<T, std::string>) {
                appendText(out, x);
            } else if constexpr (std::is_same_v<T, SyncDecimal>) {
                out += "{\"n\":";
                // Quoted like any text, since the reader takes a decimal as text and stops at a
                // bare number.
                appendText(out, x.text);
                out += '}';
            } else if constexpr (std::is_same_v<T, SyncDate>) {
                appendNumbers(out, "d", {x.year, x.month, x.day});
            } else if constexpr (std::is_same_v<T, SyncTime>) {
                appendNumbers(out, "t", {x.hour, x.minute, x.second, x.microsecond});
            } else if constexpr (std::is_same_v<T, SyncTimestamp>) {
                appendNumbers(out, "ts",
                              {x.date.year, x.date.month, x.date.day, x.time.hour, x.time.minute, x.time.second,
                               x.time.microsecond});
            } else {
                out += encodeValue(v).dump();  // doubles and points: the library's number texts
            }
        },
        v);
}

}  // namespace

// The rows are most of a state: they are written straight into the text rather than built as one JSON value
// first, with the same text as the value's dump ("tables" is the last member of the sorted object).
std::string stateText(const SavedState& state) {
    // Holds pointers to the rows of `state`, not copies, so the table is good only while `state`
    // is unchanged; here it does not outlive the call.
    HeldTables tables;
    for (const auto& [table, rows] : state.tables) {
        auto& held = tables[table];
        // If state.tables names a table twice, the later rows take the place of the earlier ones,
        // as a repeated member of a JSON object would.
        held.clear();
        for (const SyncRow& row : rows)
            held.push_back(&row);
    }
    return stateText(state, tables);
}

std::string stateText(const SavedState& state, const HeldTables& tables) {
    std::ostringstream out;
    writeStateText(out, state, tables);
    return std::move(out).str();
}

// The rows written are those of `tables`; state.tables is not looked at, so a caller with rows
// held elsewhere need not copy them into the state. Each pointer must lead to a live row.
void writeStateText(std::ostream& stream, const SavedState& state, const HeldTables& tables) {
    // Made as empty objects first: without a range or an answer they are written as {} and not
    // left out.
    json out = {{"packageRanges", json::object()}, {"answers", json::object()}};
    for (const auto& [owner, first] : state.ranges)
        out["packageRanges"][owner.first][owner.second] = first;
    // Written only when a device uploaded its progress, so that the files of the other states stay as they were.
    for (const auto& [owner, next] : state.rangeProgress)
        out["rangeProgress"][owner.first][owner.second] = next;
    for (const auto& [id, rows] : state.answered) {
        json& answer = out["answers"][id];
        // A replay whose answer has no rows must be written as [], because a member left at null
        // would be refused by readAnswer().
        answer = json::array();
        for (const auto& [table, op] : rows) {
            json values = json::array();
            for (const SyncValue& v : op.rowData())
                values.push_back(encodeValue(v));
            answer.push_back({{"table", table}, {"remove", op.kind == SyncDownloadOp::remove}, {"row", values}});
        }
    }
    // Written only while a replay waits for its confirmation, so that the files of the other states stay as they
    // were.
    if (!state.unconfirmed.empty())
        out["unconfirmed"] = state.unconfirmed;
    // Written only after a de-duplication, likewise.
    if (!state.merged.empty())
        out["merged"] = state.merged;
    // Written only after a replay removed a served row, likewise.
    for (const auto& [table, rows] : state.removed) {
        json& list = out["removed"][table];
        // As above, the empty list keeps a table without rows from being written as null, which
        // readTables() does not take.
        list = json::array();
        for (const SyncRow& row : rows) {
            json values = json::array();
            for (const SyncValue& v : row)
                values.push_back(encodeValue(v));
            list.push_back(std::move(values));
        }
    }
    out["ports"] = state.ports;
    // The object's members, then the rows before its closing brace, written piece by piece: a scaled set's text
    // is never held whole.
    const std::string head = out.dump();
    // The last byte of the dump is the closing brace; it is held back so that "tables" can follow
    // as one more member. The comma below relies on a member being there, which packageRanges,
    // answers and ports ensure.
    stream.write(head.data(), static_cast<std::streamsize>(head.size() - 1));
    std::string rowsText = ",\"tables\":{";
    // Clearing the text after writing lets the same buffer serve the next piece.
    const auto flush = [&] {
        stream.write(rowsText.data(), static_cast<std::streamsize>(rowsText.size()));
        rowsText.clear();
    };
    bool firstTable = true;
    for (const auto& [table, rows] : tables) {  // by name, as the object sorts them
        if (!firstTable)
            rowsText += ',';
        firstTable = false;
        appendText(rowsText, table);
        rowsText += ":[";
        for (size_t r = 0; r < rows.size(); ++r) {
            rowsText += r == 0 ? "[" : ",[";
            const SyncRow& row = *rows[r];
            for (size_t c = 0; c < row.size(); ++c) {
                if (c > 0)
                    rowsText += ',';
                appendValue(rowsText, row[c]);
            }
            rowsText += ']';
            // Tested after each full row, so the buffer grows past 65536 bytes by no more than
            // about one row, however many rows the table has.
            if (rowsText.size() >= (size_t{1} << 16))
                flush();
        }
        rowsText += ']';
    }
    // The first brace closes "tables", the second is the one held back from the head. The flush
    // after it writes what is left below the limit, which for a small state is the whole of the
    // rows.
    rowsText += "}}";
    flush();
}

}  // namespace demobackend
