/*
 * Reads the package model folders into one in-memory model and answers lookups on it. Loading goes
 * through the packages and their files in sorted order, expands companions into entities of their
 * own, turns SQL types into column descriptions, and collects packages, entities and served
 * tables; the name index over the tables comes last, once their positions are final. Lookups
 * return pointers into the model's own vectors, or null when nothing fits, so a result lives no
 * longer than the model it came from. Whether an entity counts as served is answered through that
 * index, which the search by table name relies on too.
 */
#include "support/demobackend/DemoModel.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>

namespace demobackend {

namespace fs = std::filesystem;
using nlohmann::json;
using testsupport::SyncColumnSchema;
using testsupport::SyncTableSchema;

namespace {

// Works on its own copy of the argument. The cast to unsigned char is needed because std::tolower
// is undefined for negative values, which a plain char can hold for bytes above 127.
std::string lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A root's "companions" member stands for its pull query, subscription and synchronisation parameters, which the
// generator's model reader makes in their shared shape (tools/codegen/ModelReader.cpp); the same entities here, as
// far as the server needs them: names, kinds, tables, keys, columns and their SQL types.
json withCompanions(const json& entities) {
    // Entities keep their order, and a root's three companions follow directly behind it. The
    // order matters to load, where the first entity to name a table gets it.
    json out = json::array();
    for (const json& e : entities) {
        out.push_back(e);
        if (!e.is_object() || !e.contains("companions"))
            continue;
        // The const operator[] requires the key to exist, so the check above has to come first.
        const json& c = e["companions"];
        const std::string name = e.value("name", "");
        const std::string table = e.value("table", "");
        const json parameter = c.value("parameter", json::object());
        // A companion description without a SQL type leaves this empty; load then gives
        // SyncpUseridParam and SyncpUserid no column, and the columns after them move up by one.
        const std::string sqlType = parameter.value("sqlType", "");
        const auto attribute = [](const std::string& attributeName, const std::string& type,
                                  const std::string& attributeSqlType, bool column) {
            json a = {{"name", attributeName}, {"type", type}, {"sqlType", attributeSqlType}};
            // Without a "column" member load leaves the attribute's columnNumber at -1, which is
            // what the subscription's parameter needs, as it has no table.
            if (column)
                a["column"] = attributeName;
            return a;
        };
        // With a SQL type given, the columns are numbered username 0, remoteId 1, SyncpUseridParam
        // 2 and id 3, so load derives key {3} and indexed columns {1, 2} from the names listed
        // here.
        out.push_back({{"name", name + "_pull_pq"},
                       {"kind", "pullQuery"},
                       {"table", table + "_pull_pq"},
                       {"group", "unsubscribe"},
                       {"keys", json::array({"id"})},
                       {"indexes", json::array({{{"name", "remoteId"}, {"attributes", json::array({"remoteId"})}},
                                                {{"name", "param_pull_index"},
                                                 {"attributes", json::array({"SyncpUseridParam"})}}})},
                       {"attributes", json::array({attribute("username", "string?", "varchar(300)", true),
                                                   attribute("remoteId", "string?", "varchar(300)", true),
                                                   attribute("SyncpUseridParam", "string?", sqlType, true),
                                                   attribute("id", "long", "decimal(20,0)", true)})}});
        out.push_back({{"name", name + "Subscription"},
                       {"kind", "subscription"},
                       {"attributes", json::array({attribute("SyncpUserid", "string?",
                                                             parameter.value("structureSqlType", ""), false)})}});
        // The "co_" prefix makes load keep this entity in the model without serving a table for
        // it.
        out.push_back({{"name", name + "SynchronizationParameters"},
                       {"kind", "syncParameters"},
                       {"table", "co_" + table + "sp"},
                       {"group", ""},
                       {"keys", json::array({"user_sp"})},
                       {"attributes", json::array({attribute("SyncpUserid", "string?", sqlType, true),
                                                   attribute("SyncpUseridUserDefined", "boolean", "tinyint", true),
                                                   attribute("size_sp", "int", "integer", true),
                                                   attribute("user_sp", "string", "varchar(300)", true)})}});
    }
    return out;
}

// Both failures, an unreadable file and bad JSON, become a runtime_error that begins with the
// file's path, since the parser's own message does not know it.
json readJson(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error(file.string() + ": cannot be read");
    // Parsed from memory: the library's stream reader costs a call per character.
    std::ostringstream text;
    // An empty file puts no characters in and only sets the stream's fail bit; the empty string is
    // then refused by the parser and reported as not JSON.
    text << in.rdbuf();
    try {
        return json::parse(std::move(text).str());
    } catch (const json::exception& e) {
        throw std::runtime_error(file.string() + ": not JSON: " + e.what());
    }
}

// A missing member and one that is not a string both give an empty string, whereas json::value
// would throw for a member of the wrong type. Callers therefore treat empty as "not given".
std::string text(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The numbers in "name(a)" or "name(a,b)".
std::vector<int> typeArguments(const std::string& type, size_t open) {
    std::vector<int> out;
    // -1 means that no digit has been read since the bracket or the last comma. It keeps "()" and
    // "(,2)" apart from a written zero, as in "(20,0)".
    int value = -1;
    for (size_t i = open + 1; i < type.size(); ++i) {
        const char c = type[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            // For "(20,0)" the value goes 2, 20, is stored at the comma, then goes to 0 and is
            // stored at the bracket, giving {20, 0}.
            value = (value < 0 ? 0 : value * 10) + (c - '0');
            // The limit lets a length fit the uint16_t size of a column and also keeps the
            // multiplication from overflowing: the largest value reached is 655359.
            if (value > 65535)
                return {};
        } else if (c == ',' || c == ')') {
            if (value < 0)
                return {};
            out.push_back(value);
            value = -1;
            // The closing bracket must be the last character, so "varchar(40) x" gives an empty
            // list, which the caller takes as a malformed type.
            if (c == ')')
                return i + 1 == type.size() ? out : std::vector<int>{};
        } else if (c != ' ') {
            return {};
        }
    }
    // The text ended without a closing bracket.
    return {};
}

}  // namespace

// Splits the type at its first bracket into a base name and numbers, then requires the number of
// arguments that the base takes. Case does not matter, but the base must match exactly, so a blank
// before the bracket is refused. Columns start out nullable; load clears that for key columns.
SyncColumnSchema columnOfSqlType(const std::string& column, const std::string& sqlType) {
    SyncColumnSchema c;
    c.name = column;
    c.nullable = true;
    const std::string type = lower(sqlType);
    const size_t open = type.find('(');
    const std::string base = type.substr(0, open == std::string::npos ? type.size() : open);
    const std::vector<int> args = open == std::string::npos ? std::vector<int>{} : typeArguments(type, open);
    const auto bad = [&] { return std::invalid_argument("column \"" + column + "\": type \"" + sqlType + "\""); };
    // After this check an empty argument list means that the type was written without brackets,
    // which the branches below depend on.
    if (open != std::string::npos && args.empty())
        throw bad();
    // Synonyms share a number: "int" and "integer" are both 2, "timestamp" and "datetime" both 13.
    // The map is built once, on the first call.
    static const std::map<std::string, uint8_t> kPlain = {
        {"smallint", 1},       {"integer", 2},      {"int", 2},   {"float", 4},  {"double", 5},
        {"date", 6},           {"long varchar", 10}, {"long binary", 12}, {"timestamp", 13}, {"datetime", 13},
        {"time", 14},          {"tinyint", 19},     {"bigint", 20}, {"bit", 24}};
    // A plain type takes no arguments, so "integer(4)" passes this branch by and ends in the error
    // below.
    if (const auto it = kPlain.find(base); it != kPlain.end() && args.empty()) {
        c.type = it->second;
    } else if ((base == "varchar" || base == "char") && args.size() == 1 && args[0] > 0) {
        // The length is required and must be above zero: "char" alone is refused, and
        // "varchar(40)" gives size 40. The cast loses nothing, as typeArguments stops at 65535.
        c.type = 9;
        c.size = static_cast<uint16_t>(args[0]);
    } else if (base == "binary" && args.size() == 1 && args[0] > 0) {
        c.type = 11;
        c.size = static_cast<uint16_t>(args[0]);
    } else if ((base == "decimal" || base == "numeric") && args.size() == 2 && args[0] >= 1 && args[0] <= 127 &&
               args[1] <= args[0]) {
        // The condition keeps precision within 1 to 127 and scale no larger than it, so both fit
        // in a byte: "decimal(20,0)" gives precision 20 and scale 0.
        c.type = 3;
        c.precision = static_cast<uint8_t>(args[0]);
        c.scale = static_cast<uint8_t>(args[1]);
    } else {
        throw bad();
    }
    return c;
}

// The pointer refers into the attributes vector and becomes invalid when that vector grows. load
// asks for attributes only after all of them have been added.
const ModelAttribute* ModelEntity::attribute(const std::string& wanted) const {
    for (const auto& a : attributes)
        if (a.name == wanted)
            return &a;
    return nullptr;
}

// The test on columnNumber passes over attributes that name a column without storing one, such as
// the ends of a relationship, which could otherwise hide the real column.
const ModelAttribute* ModelEntity::attributeOfColumn(const std::string& wanted) const {
    for (const auto& a : attributes)
        if (a.column == wanted && a.columnNumber >= 0)
            return &a;
    return nullptr;
}

// Builds the whole model or throws; no partly filled model is returned. For an entity the
// attributes come first, as they number the columns that the keys and indexes are then resolved
// against.
Model Model::load(const fs::path& packagesDir) {
    Model model;
    std::vector<fs::path> packageDirs;
    // With an error code the iterator's constructor does not throw but yields an empty range, so
    // an unreadable folder reaches the check after the loop and is reported with its path.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(packagesDir, ec))
        if (fs::exists(entry.path() / "model" / "package.json"))
            packageDirs.push_back(entry.path() / "model");
    if (ec)
        throw std::runtime_error(packagesDir.string() + ": cannot be read: " + ec.message());
    // Directory iteration has no defined order. Sorting makes the table order, and the choice
    // between two entities naming the same table, the same on each run.
    std::sort(packageDirs.begin(), packageDirs.end());
    if (packageDirs.empty())
        throw std::runtime_error(packagesDir.string() + ": no package model (model/package.json) below it");
    // Shared by all packages, so a table name used in one package is also taken for those loaded
    // later.
    std::set<std::string> tableNames;
    for (const fs::path& dir : packageDirs) {
        const json package = readJson(dir / "package.json");
        ModelPackage p;
        p.name = text(package, "package");
        p.versionedPrefix = text(package, "versionedPrefix");
        p.version = text(package, "version");
        p.protocolVersion = package.value("protocolVersion", 0);
        // Publications are keyed by name, so a second one with the same name in the package
        // replaces the first one's members.
        for (const json& publication : package.value("publications", json::array()))
            p.publications[text(publication, "name")] =
                publication.value("members", json::array()).get<std::vector<std::string>>();
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().extension() == ".json" && entry.path().filename() != "package.json")
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            const json family = readJson(file);
            for (const json& e : withCompanions(family.value("entities", json::array()))) {
                ModelEntity entity;
                entity.package = p.name;
                entity.name = text(e, "name");
                entity.kind = text(e, "kind");
                entity.table = text(e, "table");
                entity.group = text(e, "group");
                entity.allowPending = e.value("allowPending", false);
                for (const json& k : e.value("keys", json::array()))
                    entity.keys.push_back(k.get<std::string>());
                for (const json& op : e.value("operations", json::array())) {
                    entity.operations[text(op, "name")] = text(op, "kind");
                    // Kept per kind; if several operations of one kind are marked as default, the
                    // last one read stays.
                    if (op.value("default", false))
                        entity.defaults[text(op, "kind")] = text(op, "name");
                }
                SyncTableSchema table{entity.table, {}, {}};
                for (const json& a : e.value("attributes", json::array())) {
                    ModelAttribute attribute{text(a, "name"), text(a, "column"), text(a, "sqlType")};
                    attribute.length = a.value("length", 0);
                    // A relationship's own attributes (either end) hold objects, not a column of the table.
                    const bool stored = !a.contains("association");
                    // The attribute itself is recorded in any case; these conditions decide only
                    // whether it also becomes a column.
                    if (stored && !attribute.column.empty() && attribute.column != "none" && !attribute.sqlType.empty()) {
                        try {
                            table.columns.push_back(columnOfSqlType(attribute.column, attribute.sqlType));
                        } catch (const std::invalid_argument& why) {
                            throw std::runtime_error(file.string() + ": entity \"" + entity.name + "\", " +
                                                     why.what());
                        }
                        // Counts stored columns, not attributes: of a stored, a relationship and
                        // another stored attribute, the numbers are 0, -1 and 1.
                        attribute.columnNumber = static_cast<int>(table.columns.size()) - 1;
                    }
                    entity.attributes.push_back(std::move(attribute));
                }
                // rfind with position 0 is a prefix test. An entity that fails any condition still
                // joins entities_, so it can be found by name although it adds no table.
                const bool servable = !entity.table.empty() && entity.table.rfind("co_", 0) != 0 &&
                                      !table.columns.empty() && tableNames.count(entity.table) == 0;
                if (servable) {
                    // A copy, so that the entity's own keys stay as the model lists them, without
                    // "pending".
                    std::vector<std::string> keyNames = entity.keys;
                    if (entity.attribute("pending"))
                        keyNames.push_back("pending");
                    for (const std::string& k : keyNames) {
                        const ModelAttribute* a = entity.attribute(k);
                        if (!a || a->columnNumber < 0)
                            throw std::runtime_error(file.string() + ": entity \"" + entity.name + "\": key \"" + k +
                                                     "\" is not a column");
                        // Keys name attributes while the table wants column numbers, hence the
                        // lookup. A key without a column is an error, as the table could not be
                        // laid out.
                        table.key.push_back(a->columnNumber);
                        table.columns[static_cast<size_t>(a->columnNumber)].nullable = false;
                    }
                    // The engine keeps a key's columns in column order, whatever order the key names them in.
                    std::sort(table.key.begin(), table.key.end());
                    // The set drops columns named by several indexes and yields them in ascending
                    // order. Names that are not stored columns are skipped here, unlike in keys.
                    std::set<int> indexed;
                    for (const json& index : e.value("indexes", json::array()))
                        for (const json& name : index.value("attributes", json::array()))
                            if (const ModelAttribute* a = entity.attribute(name.get<std::string>());
                                a && a->columnNumber >= 0)
                                indexed.insert(a->columnNumber);
                    table.indexed.assign(indexed.begin(), indexed.end());
                    tableNames.insert(entity.table);
                    // Stores a copy, so the local table can be renamed for the original-state
                    // table below, which takes over the same columns, key and indexes.
                    model.tables_.push_back(table);
                    if (entity.allowPending) {
                        table.name += "_os";
                        model.tables_.push_back(table);
                    }
                }
                model.entities_.push_back(std::move(entity));
            }
        }
        model.packages_.push_back(std::move(p));
    }
    // Positions rather than pointers are stored, so the index stays right when the model is moved
    // or copied on return.
    for (size_t i = 0; i < model.tables_.size(); ++i)
        model.tableIndex_.emplace(model.tables_[i].name, i);
    return model;
}

// Goes through all entities instead of stopping at the first match, because a second match without
// a package must give null rather than an arbitrary one of the two.
const ModelEntity* Model::entity(const std::string& name, const std::string& package) const {
    const ModelEntity* found = nullptr;
    for (const auto& e : entities_) {
        if (e.name != name || (!package.empty() && e.package != package))
            continue;
        if (found)
            return nullptr;  // ambiguous without the package
        found = &e;
    }
    return found;
}

// For an entity table "visit" both "visit" and "visit_os" match, while "visits" fails on length
// and "visit_xx" on the suffix. The served test applies to the entity's base table.
const ModelEntity* Model::entityOfTable(const std::string& table) const {
    for (const auto& e : entities_)
        if (!e.table.empty() && table.compare(0, e.table.size(), e.table) == 0 &&
            (table.size() == e.table.size() ||
             (table.size() == e.table.size() + 3 && table.compare(e.table.size(), 3, "_os") == 0)) &&
            served(e))
            return &e;
    return nullptr;
}

const SyncTableSchema* Model::table(const std::string& name) const {
    const auto it = tableIndex_.find(name);
    return it == tableIndex_.end() ? nullptr : &tables_[it->second];
}

// Entity names may repeat between packages, so membership counts only within the entity's own
// package. The names come out in alphabetical order, as the publications are kept in a map.
std::vector<std::string> Model::publicationsOf(const ModelEntity& entity) const {
    std::vector<std::string> out;
    for (const auto& p : packages_)
        if (p.name == entity.package)
            for (const auto& [name, members] : p.publications)
                if (std::find(members.begin(), members.end(), entity.name) != members.end())
                    out.push_back(name);
    return out;
}

}  // namespace demobackend
