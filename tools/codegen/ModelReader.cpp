/*
 * Turns the JSON texts of the code generator's model into Package, Family and Entity values,
 * throwing a ModelError at the first problem found. readPackage makes the Package from the package
 * text; readFamily then adds a family's entities to that same Package, so it comes second. Both
 * parse the text and wrap the JSON objects they read in a Node, which refuses unknown members,
 * checks types and builds the location put in front of an error. An entity with a "companions"
 * member brings three derived entities with it, placed right after it. The lookups on Entity and
 * Package search whatever has been added so far.
 */
#include "codegen/ModelReader.h"

#include "codegen/Sql.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace codegen {

namespace {

using Json = nlohmann::json;

// One JSON object being read, with the words of the errors that concern it.
class Node {
  public:
    // Both members are initialised before the body runs, so fail() can already use where_ here.
    // Later accessors rely on this test: they look members up without asking again whether the
    // value is an object.
    Node(const Json& json, std::string where) : json_(json), where_(std::move(where)) {
        if (!json_.is_object())
            fail("expected an object");
    }

    // Throws in all cases, and [[noreturn]] tells the compiler so, which lets callers carry on
    // below as if the tested condition held. With nested locations a message reads like:
    // orders.json: entity Order attribute total: member "type" is missing.
    [[noreturn]] void fail(const std::string& message) const { throw ModelError{where_ + ": " + message}; }

    // Every member must be one of the names.
    void allow(std::initializer_list<std::string_view> names) const {
        // Without this pass a misspelt optional member, say "lenght", would look like an absent
        // one and quietly take its fallback. The first unknown key ends the read, so a new member
        // has to be added to the caller's list as well as to the code that reads it.
        for (auto it = json_.begin(); it != json_.end(); ++it) {
            bool known = false;
            for (const auto name : names)
                known = known || it.key() == name;
            if (!known)
                fail("member \"" + it.key() + "\" is not known");
        }
    }
    // Tests presence, not content: a member stated as JSON null counts as present and then fails
    // the type test of its accessor instead of taking a fallback.
    bool has(const char* name) const { return json_.contains(name); }
    // Required access: the accessors without a fallback go through here, so an absent member gives
    // a ModelError with its location and not the JSON library's own exception.
    const Json& member(const char* name) const {
        if (!has(name))
            fail(std::string("member \"") + name + "\" is missing");
        return json_.at(name);
    }

    std::string text(const char* name) const {
        const Json& value = member(name);
        if (!value.is_string())
            fail(std::string("member \"") + name + "\" must be a string");
        return value.get<std::string>();
    }
    // The fallback replaces an absent member, not a wrong one: a number where a string belongs
    // still fails.
    std::string text(const char* name, const std::string& fallback) const { return has(name) ? text(name) : fallback; }
    // For members where "not stated" must stay distinct from an empty string, such as an
    // attribute's column or an operation's select.
    std::optional<std::string> optionalText(const char* name) const {
        if (!has(name))
            return std::nullopt;
        return text(name);
    }
    // Accepts JSON integers, so 5 passes while 5.0 and "5" are refused.
    int number(const char* name) const {
        const Json& value = member(name);
        if (!value.is_number_integer())
            fail(std::string("member \"") + name + "\" must be an integer");
        // Taken as 64 bits first so that the range test sees the real value: 3000000000 is
        // reported as out of range, where a direct read into int would narrow it silently.
        const auto wide = value.get<int64_t>();
        if (wide < INT32_MIN || wide > INT32_MAX)
            fail(std::string("member \"") + name + "\" is out of range");
        return static_cast<int>(wide);
    }
    int number(const char* name, int fallback) const { return has(name) ? number(name) : fallback; }
    bool flag(const char* name, bool fallback) const {
        if (!has(name))
            return fallback;
        const Json& value = member(name);
        if (!value.is_boolean())
            fail(std::string("member \"") + name + "\" must be true or false");
        return value.get<bool>();
    }
    // An absent member and an empty array both give an empty list; a caller that must tell them
    // apart asks has() first. The order of the array is kept.
    std::vector<std::string> texts(const char* name) const {
        std::vector<std::string> out;
        if (!has(name))
            return out;
        for (const Json& item : array(name)) {
            if (!item.is_string())
                fail(std::string("member \"") + name + "\" must hold strings");
            out.push_back(item.get<std::string>());
        }
        return out;
    }
    // Returns a reference into the parsed document, so callers can iterate without copying; it is
    // valid as long as that document is.
    const Json& array(const char* name) const {
        const Json& value = member(name);
        if (!value.is_array())
            fail(std::string("member \"") + name + "\" must be an array");
        return value;
    }
    const std::string& where() const { return where_; }

  private:
    // A reference, not a copy: the parsed document must outlive the Node. readPackage and
    // readFamily hold it in a local for their whole run, and what goes into the model is copied
    // out of it.
    const Json& json_;
    std::string where_;
};

// Called to build a location before the Node constructor has checked the value, so it has to
// tolerate a value that is no object or has no string name. It answers "?" then, and the proper
// error follows from the Node.
std::string nameIn(const Json& json) {
    if (json.is_object() && json.contains("name") && json.at("name").is_string())
        return json.at("name").get<std::string>();
    return "?";
}

// Shared by entity operations and the package's database operations. The order of the array
// becomes the parameter order; an absent member means no parameters.
std::vector<Parameter> readParameters(const Node& node) {
    std::vector<Parameter> out;
    if (!node.has("parameters"))
        return out;
    for (const Json& item : node.array("parameters")) {
        const Node parameter(item, node.where() + " parameter " + nameIn(item));
        parameter.allow({"name", "type", "acceptsNil"});
        Parameter each{parameter.text("name"), parameter.text("type")};
        each.acceptsNil = parameter.flag("acceptsNil", false);
        // The empty test comes first because back() needs a character. A type already ending in
        // "?" is refused, and otherwise its nullable form must be one parameterKind knows: for
        // "int" the lookup is made with "int?".
        if (each.acceptsNil && (each.type.empty() || each.type.back() == '?' || !parameterKind(each.type + "?")))
            parameter.fail("only a parameter of a non-nullable scalar type accepts nil");
        out.push_back(std::move(each));
    }
    return out;
}

// Reads one attribute; name, id and type are required and the rest fall back to the values given
// here. Whether the SQL type, length and data type agree is not tested at this point.
Attribute readAttribute(const Json& json, const std::string& entityWhere) {
    const Node node(json, entityWhere + " attribute " + nameIn(json));
    node.allow({"name", "id", "type", "sqlType", "column", "shortName", "sqlDefault", "length", "precision", "scale",
                "default", "defaultIsNull", "defaultKey", "key", "scheme", "syncParameter", "personalization",
                "encrypted", "association"});
    Attribute a;
    a.name = node.text("name");
    a.id = node.number("id");
    a.type = node.text("type");
    a.sqlType = node.text("sqlType", "");
    // Kept optional so that an attribute without a column differs from one whose column is stated
    // as an empty text.
    a.column = node.optionalText("column");
    a.shortName = node.text("shortName", "");
    a.sqlDefault = node.text("sqlDefault", "");
    // -1 stands for a length that was not stated, which keeps it apart from a stated 0. The
    // companions built below use the same value for their attributes without a length.
    a.length = node.number("length", -1);
    a.precision = node.number("precision", 0);
    a.scale = node.number("scale", 0);
    // The default is held as text, and an attribute that states none gets the four letters null,
    // not an empty string.
    a.defaultValue = node.text("default", "null");
    a.defaultIsNull = node.flag("defaultIsNull", false);
    a.defaultKey = node.text("defaultKey", "");
    a.key = node.flag("key", false);
    a.scheme = node.number("scheme", 0);
    a.syncParameter = node.flag("syncParameter", false);
    a.personalization = node.number("personalization", 3);
    a.encrypted = node.flag("encrypted", false);
    if (node.has("association")) {
        const Node association(node.member("association"), node.where() + " association");
        association.allow({"side", "inverseEntity", "inverseAttribute", "foreignKey", "cascade", "cascadeParent",
                           "copies"});
        Association r;
        const std::string side = association.text("side");
        // Checked before it is reduced to a bool; otherwise a misspelt "parent" would pass as a
        // child.
        if (side != "parent" && side != "child")
            association.fail("side must be \"parent\" or \"child\"");
        r.parent = side == "parent";
        r.inverseEntity = association.text("inverseEntity");
        r.inverseAttribute = association.text("inverseAttribute", "");
        r.foreignKey = association.text("foreignKey", "");
        r.cascade = association.text("cascade", "");
        r.cascadeParent = association.flag("cascadeParent", true);
        if (association.has("copies")) {
            // Depends on r.parent being set above. The test is on presence, so a parent side fails
            // even with an empty copies array.
            if (r.parent)
                association.fail("only a child copies attributes of its parent");
            for (const Json& item : association.array("copies")) {
                const Node copy(item, association.where() + " copy");
                copy.allow({"attribute", "parent"});
                r.copies.push_back({copy.text("attribute"), copy.text("parent")});
            }
        }
        a.association = r;
    }
    return a;
}

// Reads one operation and refuses combinations of members that do not fit its kind. The rules
// follow the reads they depend on, so a new rule belongs after the fields it tests.
Operation readOperation(const Json& json, const std::string& entityWhere) {
    const Node node(json, entityWhere + " operation " + nameIn(json));
    node.allow({"id", "name", "kind", "default", "returns", "single", "parameters", "where", "orderBy", "bind",
                "select", "text", "metadata", "relationship", "reads", "columns", "unused"});
    Operation op;
    op.id = node.number("id");
    op.name = node.text("name");
    op.kind = node.text("kind");
    // Checked early because the rules further down compare against "query" and would treat a
    // misspelt kind as one of the non-query kinds.
    if (op.kind != "query" && op.kind != "create" && op.kind != "update" && op.kind != "delete" &&
        op.kind != "instance")
        node.fail("kind must be \"query\", \"create\", \"update\", \"delete\" or \"instance\"");
    op.isDefault = node.flag("default", false);
    op.returns = node.text("returns", "void");
    op.single = node.flag("single", false);
    op.parameters = readParameters(node);
    // readParameters cannot enforce this, as it does not know the kind of operation it reads for.
    if (op.kind != "query" && std::any_of(op.parameters.begin(), op.parameters.end(),
                                          [](const Parameter& parameter) { return parameter.acceptsNil; }))
        node.fail("only a query's parameter accepts nil");
    op.where = node.text("where", "");
    op.orderBy = node.text("orderBy", "");
    op.bind = node.texts("bind");
    op.unused = node.texts("unused");
    if (!op.unused.empty() && op.kind != "query")
        node.fail("only a query leaves parameters unused");
    // Both stay optional: the rules below test whether a select or a text was stated at all, so
    // even an empty one counts as stated.
    op.select = node.optionalText("select");
    op.text = node.optionalText("text");
    op.inMetadata = node.flag("metadata", true);
    op.relationship = node.text("relationship", "");
    op.reads = node.texts("reads");
    if (node.has("columns")) {
        for (const Json& item : node.array("columns")) {
            const Node column(item, node.where() + " column " + nameIn(item));
            column.allow({"name", "type"});
            op.columns.push_back({column.text("name"), column.text("type")});
        }
    }
    // Applies once at least one column was read; an empty columns array passes for any kind. A
    // single query and a relationship finder are refused as well as the non-queries.
    if (!op.columns.empty() && (op.kind != "query" || op.single || !op.relationship.empty()))
        node.fail("only a list query states result columns");
    if (op.text && op.kind != "query")
        node.fail("only a query has a stored text");
    // The conflict test must run before the loop fills op.bind, since afterwards a derived bind
    // list could not be told from a stated one. A finder with the parameter "orderId" ends up with
    // the bind list "orderId".
    if (!op.relationship.empty()) {
        if (op.kind != "query" || op.single)
            node.fail("a relationship finder is a list query");
        if (op.text || !op.where.empty() || !op.orderBy.empty() || !op.bind.empty() || op.select)
            node.fail("a relationship finder's text is derived: it states no text, condition, order or bind list");
        // Its one placeholder binds its one parameter, the parent's key.
        for (const Parameter& parameter : op.parameters)
            op.bind.push_back(parameter.name);
    }
    if (!op.reads.empty() && !op.text)
        node.fail("only a stated text reads other entities' tables");
    return op;
}

// An absent member means "unsupported", so an entity has to opt in to a plain create, update or
// delete. The value is kept as text, and a new mode must be added to this test.
std::string plainMode(const Node& node, const char* name) {
    const std::string value = node.text(name, "unsupported");
    if (value != "supported" && value != "unsupported" && value != "base")
        node.fail(std::string("member \"") + name + "\" must be \"supported\", \"unsupported\" or \"base\"");
    return value;
}

// Has no fallback of its own: callers ask has() first and leave their field alone when the member
// is absent. Used for the package and for single entities.
std::string roleNaming(const Node& node) {
    const std::string value = node.text("roleNaming");
    if (value != "numbered" && value != "bare")
        node.fail("member \"roleNaming\" must be \"numbered\" or \"bare\"");
    return value;
}

// Reads one entity without looking at the others, so names of other entities (root, twinOf, an
// inverse entity) are taken as written. The "companions" member is allowed here but read by
// readFamily, which needs the finished entity for it.
Entity readEntity(const Json& json, const std::string& file) {
    const Node node(json, file + ": entity " + nameIn(json));
    node.allow({"name",
                "id",
                "kind",
                "table",
                "group",
                "keys",
                "keyClass",
                "allowPending",
                "clientOnly",
                "superClassDefined",
                "fixedTable",
                "fixedColumns",
                "root",
                "base",
                "generatedBase",
                "baseAccessors",
                "plainCreate",
                "plainUpdate",
                "plainDelete",
                "parameterGetters",
                "roleNaming",
                "backReferenceOnLoad",
                "keyRangeErrorCode",
                "twinOf",
                "columnOrder",
                "statedSqlTypes",
                "refuseWideTexts",
                "bareChildTest",
                "refreshNewObjects",
                "operationTail",
                "attributes",
                "indexes",
                "operations",
                "companions"});
    Entity e;
    e.file = file;
    e.name = node.text("name");
    e.kind = node.text("kind");
    // The accepted kinds. The tests on e.kind in this function and in readCompanions compare with
    // these exact spellings.
    static constexpr std::string_view kKinds[] = {"replicated", "local",  "pullQuery", "syncParameters", "subscription",
                                                  "structure",  "system", "personalizationParameters"};
    bool knownKind = false;
    for (const auto kind : kKinds)
        knownKind = knownKind || e.kind == kind;
    if (!knownKind)
        node.fail("kind \"" + e.kind + "\" is not known");
    // -1 marks an entity that states no metadata id.
    e.id = node.number("id", -1);
    e.table = node.text("table", "");
    e.group = node.text("group", "");
    e.keys = node.texts("keys");
    e.keyClass = node.text("keyClass", "");
    e.allowPending = node.flag("allowPending", false);
    e.clientOnly = node.flag("clientOnly", false);
    e.superClassDefined = node.flag("superClassDefined", true);
    e.fixedTable = node.flag("fixedTable", false);
    e.fixedColumns = node.flag("fixedColumns", false);
    e.root = node.text("root", "");
    e.base = node.text("base", "");
    // An empty base counts as none, so stating "base" as an empty text fails too.
    if (e.kind == "system" && e.base.empty())
        node.fail("a system entity names its base class");
    e.generatedBase = node.text("generatedBase", "");
    e.baseAccessors = node.flag("baseAccessors", false);
    // Tests presence, so a system entity with an empty attributes array needs a generatedBase as
    // well.
    if (e.kind == "system" && node.has("attributes") && e.generatedBase.empty())
        node.fail("a system entity with attributes names the runtime base of its generated class (generatedBase)");
    if (!e.generatedBase.empty() && e.kind != "system" && e.kind != "structure")
        node.fail("only system entities and structures name a generatedBase");
    e.plainCreate = plainMode(node, "plainCreate");
    e.plainUpdate = plainMode(node, "plainUpdate");
    e.plainDelete = plainMode(node, "plainDelete");
    e.parameterGetters = node.text("parameterGetters", "all");
    // Assigned only when stated, as are backReferenceOnLoad and operationTail below: an entity
    // that says nothing keeps the field's initial value, not one chosen here. The true passed to
    // flag() below is therefore not used.
    if (node.has("roleNaming"))
        e.roleNaming = roleNaming(node);
    if (node.has("backReferenceOnLoad"))
        e.backReferenceOnLoad = node.flag("backReferenceOnLoad", true);
    e.twinOf = node.text("twinOf", "");
    e.columnOrder = node.texts("columnOrder");
    e.statedSqlTypes = node.flag("statedSqlTypes", false);
    e.refuseWideTexts = node.flag("refuseWideTexts", false);
    e.bareChildTest = node.flag("bareChildTest", false);
    e.refreshNewObjects = node.flag("refreshNewObjects", false);
    if (node.has("operationTail"))
        e.operationTail = node.texts("operationTail");
    e.keyRangeErrorCode = node.number("keyRangeErrorCode", 0);
    // Asks for presence rather than a value other than 0, because 0 is also the fallback: an
    // explicitly stated 0 is refused, while an absent member passes for any entity.
    if (node.has("keyRangeErrorCode") &&
        (e.kind != "system" || e.base != "ZYRKeyGenerator" || e.keyRangeErrorCode <= 0))
        node.fail("only a server-range key generator (a system entity on ZYRKeyGenerator) states a keyRangeErrorCode, "
                  "a positive number");
    if (node.has("attributes")) {
        // Records that the member was there, since an empty attributes array and an absent one
        // both leave the vector empty.
        e.hasAttributes = true;
        for (const Json& item : node.array("attributes"))
            e.attributes.push_back(readAttribute(item, node.where()));
    }
    if (node.has("indexes")) {
        for (const Json& item : node.array("indexes")) {
            const Node index(item, node.where() + " index " + nameIn(item));
            // The lists fall back to empty and unique to false; the attribute names are not looked
            // up here.
            index.allow({"name", "attributes", "unique", "columns"});
            e.indexes.push_back(
                {index.text("name"), index.texts("attributes"), index.flag("unique", false), index.texts("columns")});
        }
    }
    if (node.has("operations")) {
        // Operations keep the order of the file, and their ids are taken as stated, not assigned.
        for (const Json& item : node.array("operations"))
            e.operations.push_back(readOperation(item, node.where()));
    }
    return e;
}

// The three companions of a root that the server fills per user (pull query, subscription, synchronisation
// parameters) share one shape; the root's "companions" member gives what differs between families (the metadata
// ids, the attribute ids and the parameter's widths and defaults) and the reader makes the three entities as a
// family file would state them, after the root. Nothing is derived from the parameter's length: the model states
// each width itself.
std::vector<Entity> readCompanions(const Entity& root, const Json& json, const std::string& where) {
    // Returns the entities in the order pull query, subscription, synchronisation parameters. The
    // "parameter" member is read once and shared by the three, so their user id attributes agree
    // in length. For a root Order with table "orders" the entities are Order_pull_pq on table
    // orders_pull_pq, OrderSubscription without a table, and OrderSynchronizationParameters on
    // table co_orderssp.
    const Node node(json, where + " companions");
    node.allow({"parameter", "pullQuery", "subscription", "syncParameters"});
    if (root.kind != "local" && root.kind != "replicated")
        node.fail("only a local or replicated entity has companions");
    // Two companion tables are built around this name; an empty one would yield "_pull_pq" and
    // "co_sp", the same for all such roots.
    if (root.table.empty())
        node.fail("the root names its table");
    const Node parameter(node.member("parameter"), node.where() + " parameter");
    parameter.allow({"length", "sqlType", "structureSqlType", "default", "defaultIsNull"});
    const int length = parameter.number("length");
    const std::string sqlType = parameter.text("sqlType");
    const std::string structureSqlType = parameter.text("structureSqlType");
    const std::string defaultValue = parameter.text("default", "null");
    // Falls back to true, unlike an attribute stated in a family file, where the fallback is
    // false. It is applied to the synchronisation parameters.
    const bool defaultIsNull = parameter.flag("defaultIsNull", true);

    // The attribute ids of a companion, one for each of its attributes and no others.
    auto ids = [](const Node& companion, std::initializer_list<std::string_view> names) {
        // allow() refuses extra ids and number() refuses missing ones. The result follows the
        // order of names, not of the JSON, so the indexes used below depend on the list passed in.
        const Node idNode(companion.member("attributeIds"), companion.where() + " attributeIds");
        idNode.allow(names);
        std::vector<int> out;
        for (const auto name : names)
            out.push_back(idNode.number(std::string(name).c_str()));
        return out;
    };
    auto text = [](std::string name, int id, std::string type, std::string sqlType, int length) {
        Attribute a;
        // Copied here because the same string is moved into the column further down; moving it at
        // this point would leave the column without its name.
        a.name = name;
        a.id = id;
        a.type = std::move(type);
        a.sqlType = std::move(sqlType);
        a.column = std::move(name);
        a.length = length;
        return a;
    };
    // The common part of a companion. It takes the root's file, so errors about a companion point
    // to the file that states the root.
    auto companion = [&](const std::string& suffix, const std::string& kind) {
        Entity e;
        e.file = root.file;
        e.name = root.name + suffix;
        e.kind = kind;
        e.root = root.name;
        e.hasAttributes = true;
        return e;
    };
    std::vector<Entity> out;

    const Node pullNode(node.member("pullQuery"), node.where() + " pullQuery");
    pullNode.allow({"id", "attributeIds"});
    // The positions match the uses below: 0 username, 1 remoteId, 2 SyncpUseridParam, 3 id.
    // Reordering this list without the indexes would give attributes each other's ids.
    const auto pullIds = ids(pullNode, {"username", "remoteId", "SyncpUseridParam", "id"});
    Entity pull = companion("_pull_pq", "pullQuery");
    pull.id = pullNode.number("id");
    pull.table = root.table + "_pull_pq";
    pull.group = "unsubscribe";
    pull.keys = {"id"};
    pull.clientOnly = true;
    // The index entries name attributes by their model names, so renaming remoteId or
    // SyncpUseridParam means changing them here, in the id list and in the attribute itself.
    pull.indexes = {{"remoteId", {"remoteId"}, false, {}}, {"param_pull_index", {"SyncpUseridParam"}, false, {}}};
    pull.attributes.push_back(text("username", pullIds[0], "string?", "varchar(300)", 300));
    pull.attributes.push_back(text("remoteId", pullIds[1], "string?", "varchar(300)", 300));
    Attribute pullParameter = text("SyncpUseridParam", pullIds[2], "string?", sqlType, length);
    pullParameter.defaultValue = defaultValue;
    pullParameter.defaultKey = "PK_USERID";
    pullParameter.syncParameter = true;
    pull.attributes.push_back(pullParameter);
    // Unlike the other attributes of this entity its type has no "?", and it is the one named in
    // pull.keys above; the key flag and that list have to agree.
    Attribute pullKey = text("id", pullIds[3], "long", "decimal(20,0)", -1);
    pullKey.key = true;
    pullKey.scheme = 2;
    pull.attributes.push_back(pullKey);
    out.push_back(std::move(pull));

    const Node subscriptionNode(node.member("subscription"), node.where() + " subscription");
    // No id is accepted here: this companion gets no id, table or keys, and those fields keep
    // their initial values.
    subscriptionNode.allow({"attributeIds"});
    Entity subscription = companion("Subscription", "subscription");
    Attribute value = text("SyncpUserid", ids(subscriptionNode, {"SyncpUserid"})[0], "string?", structureSqlType,
                           length);
    // text() sets the column to the attribute's name, so it has to be cleared again.
    value.column.reset();  // a structure field, stored nowhere
    value.defaultKey = "PK_USERID";
    subscription.attributes.push_back(value);
    out.push_back(std::move(subscription));

    const Node spNode(node.member("syncParameters"), node.where() + " syncParameters");
    spNode.allow({"id", "attributeIds"});
    // Again the positions matter: 0 SyncpUserid, 1 SyncpUseridUserDefined, 2 size_sp, 3 user_sp.
    const auto spIds = ids(spNode, {"SyncpUserid", "SyncpUseridUserDefined", "size_sp", "user_sp"});
    Entity sp = companion("SynchronizationParameters", "syncParameters");
    sp.id = spNode.number("id");
    sp.table = "co_" + root.table + "sp";
    sp.keys = {"user_sp"};
    sp.clientOnly = true;
    // Uses the table's SQL type, as the pull query does, whereas the subscription takes
    // structureSqlType; the length is the same in all three.
    Attribute spParameter = text("SyncpUserid", spIds[0], "string?", sqlType, length);
    spParameter.defaultValue = defaultValue;
    spParameter.defaultIsNull = defaultIsNull;
    spParameter.defaultKey = "PK_USERID";
    spParameter.syncParameter = true;
    sp.attributes.push_back(spParameter);
    Attribute userDefined = text("SyncpUseridUserDefined", spIds[1], "boolean", "tinyint", -1);
    userDefined.defaultValue = "false";
    sp.attributes.push_back(userDefined);
    Attribute size = text("size_sp", spIds[2], "int", "integer", -1);
    size.defaultValue = "1";
    sp.attributes.push_back(size);
    Attribute user = text("user_sp", spIds[3], "string", "varchar(300)", 300);
    // Must match sp.keys above, which names user_sp as the key.
    user.key = true;
    sp.attributes.push_back(user);
    out.push_back(std::move(sp));
    return out;
}

// Turns the library's exception into a ModelError with the file name, so callers have one error
// type to handle for bad syntax and for bad content.
Json parse(const std::string& text, const std::string& file) {
    try {
        return Json::parse(text);
    } catch (const Json::exception& error) {
        throw ModelError{file + ": not JSON: " + error.what()};
    }
}

}  // namespace

// Linear search by exact name. With duplicate names the first one wins, and nullptr means there is
// none. The pointer refers into this entity's own list and is not to be kept across changes to it.
const Attribute* Entity::attribute(const std::string& attributeName) const {
    for (const Attribute& a : attributes) {
        if (a.name == attributeName)
            return &a;
    }
    return nullptr;
}

// Searches all families' entities, companions included, in the order they were read. Take the
// pointer after the last readFamily call, as adding entities may move the stored ones.
const Entity* Package::entity(const std::string& entityName) const {
    for (const Entity& e : all) {
        if (e.name == entityName)
            return &e;
    }
    return nullptr;
}

// Goes by the names listed in the families, which include those of companions; nullptr when no
// family read so far holds the entity.
const Family* Package::familyOf(const std::string& entityName) const {
    for (const Family& family : families) {
        if (std::find(family.entities.begin(), family.entities.end(), entityName) != family.entities.end())
            return &family;
    }
    return nullptr;
}

// Starts the Package with everything but its entities: p.entities holds the names the package text
// lists, while families and all are filled by readFamily.
Package readPackage(const std::string& text, const std::string& file) {
    const Json json = parse(text, file);
    const Node node(json, file);
    node.allow({"package", "namespace", "classPrefix", "tablePrefix", "versionedPrefix", "databaseName",
                "databaseClass", "version", "protocolVersion", "classes", "entities", "publications", "relationships",
                "operations", "roleNaming", "backReferenceOnLoad"});
    Package p;
    p.file = file;
    p.name = node.text("package");
    p.cppNamespace = node.text("namespace");
    p.classPrefix = node.text("classPrefix");
    p.tablePrefix = node.text("tablePrefix");
    p.versionedPrefix = node.text("versionedPrefix");
    p.databaseName = node.text("databaseName");
    p.databaseClass = node.text("databaseClass");
    p.version = node.text("version");
    p.protocolVersion = node.number("protocolVersion");
    p.classes = node.texts("classes");
    p.entities = node.texts("entities");
    if (node.has("roleNaming"))
        p.roleNaming = roleNaming(node);
    // The package's fallback is true, so a package has to switch this off explicitly.
    p.backReferenceOnLoad = node.flag("backReferenceOnLoad", true);
    if (node.has("publications")) {
        for (const Json& item : node.array("publications")) {
            const Node publication(item, file + ": publication " + nameIn(item));
            publication.allow({"name", "count", "members"});
            p.publications.push_back(
                {publication.text("name"), publication.number("count"), publication.texts("members")});
        }
    }
    if (node.has("relationships")) {
        for (const Json& item : node.array("relationships")) {
            // A relationship has no name, so the child's name labels it in errors. The checks are
            // written out because this runs before the Node constructor has made sure that the
            // item is an object.
            const Node r(item, file + ": relationship " +
                                   (item.is_object() && item.contains("child") && item.at("child").is_string()
                                        ? item.at("child").get<std::string>()
                                        : std::string("?")));
            r.allow({"parent", "parentEnd", "child", "childEnd", "foreignKey", "cascade"});
            // All six are required, even when empty, unlike an attribute's association, where
            // foreignKey and cascade may be left out.
            p.relationships.push_back({r.text("parent"), r.text("parentEnd"), r.text("child"), r.text("childEnd"),
                                       r.text("foreignKey"), r.text("cascade")});
        }
    }
    if (node.has("operations")) {
        for (const Json& item : node.array("operations")) {
            const Node op(item, file + ": database operation " + nameIn(item));
            op.allow({"name", "returns", "parameters"});
            p.operations.push_back({op.text("name"), op.text("returns", "void"), readParameters(op)});
        }
    }
    return p;
}

// Appends one family to a package made by readPackage. Duplicate names are not refused here. The
// family itself is added last, so a ModelError part way leaves the entities read until then in
// package.all without a family.
void readFamily(Package& package, const std::string& text, const std::string& file) {
    const Json json = parse(text, file);
    const Node node(json, file);
    node.allow({"family", "entities"});
    Family family;
    family.name = node.text("family");
    family.file = file;
    for (const Json& item : node.array("entities")) {
        Entity entity = readEntity(item, file);
        std::vector<Entity> companions;
        // Must happen while entity still holds its values, as it is moved into package.all a few
        // lines on; the companions take their names, file and tables from it.
        if (item.contains("companions"))
            companions = readCompanions(entity, item.at("companions"), file + ": entity " + entity.name);
        // The name is copied before the move below empties the entity; the loop over the
        // companions keeps the same order for the same reason.
        family.entities.push_back(entity.name);
        package.all.push_back(std::move(entity));
        // Companions follow their root directly, both in the family's name list and in
        // package.all, as if the file had stated them there. Without companions the loop does
        // nothing.
        for (Entity& companion : companions) {
            family.entities.push_back(companion.name);
            package.all.push_back(std::move(companion));
        }
    }
    package.families.push_back(std::move(family));
}

}  // namespace codegen
