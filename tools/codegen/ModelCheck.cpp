/*
 * Compares a package's model of entities, attributes, operations, relationships and publications
 * with the rules the generated code depends on, and collects the disagreements as text lines that
 * start with a file name. One pass goes through the entities in package order: run() tests names
 * and ids across entities, checkEntity() sends the entity on to the checks its kind calls for, and
 * checkPackage() closes with the lists that span entities. The checks append to two shared
 * vectors, findings and notices, and go on after a problem, so later checks have to cope with a
 * model that earlier ones have already reported. The two public query functions each build a
 * checker of their own, since a pass moves its results out, and check() turns a non-empty list of
 * findings into a single ModelError.
 */
#include "codegen/ModelCheck.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "codegen/Emit.h"
#include "codegen/Sql.h"

namespace codegen {

namespace {

// The replicated-row system attributes: name, id (0: the entity's own), type, column, SQL type.
struct SystemAttribute {
    const char* name;
    int id;
    const char* type;
    const char* column;
    const char* sqlType;
};
// checkReplicated() compares each row here, field by field, with the attribute of the same name,
// so a row added here becomes mandatory in every replicated entity. The shared ids fill 20001 to
// 20006, the range that run() leaves out of its duplicate test; a shared id outside that range
// would be reported as a duplicate from the second entity on.
constexpr SystemAttribute kSystem[] = {
    {"pending", 20001, "boolean", "pending", "tinyint"},
    {"pendingChange", 20002, "char", "_pc", "char(1)"},
    {"replayPending", 20005, "long", "_rp", "decimal(20,0)"},
    {"replayFailure", 20006, "long", "_rf", "decimal(20,0)"},
    {"cvpOperation", 0, "bigString?", "cvp_operation_header", "long varchar"},
    {"cvpOperationLobs", 0, "bigString?", "cvp_operation_lobs", "long varchar"},
    {"replayCounter", 20004, "long", "_rc", "decimal(20,0)"},
    {"disableSubmit", 20003, "boolean", "_ds", "tinyint"},
    {"cvpOperationLength", 0, "long", "cvpOperation_length", "decimal(20,0)"},
    {"cvpOperationLobsLength", 0, "long", "cvpOperationLobs_length", "decimal(20,0)"},
};

// Good for one pass: run() and notices() move the collected lines out of the object, so a second
// call would not give the same answer. Several checks repeat a rule for entries with and without
// attributes; a rule changed in checkCatalogueEntry() often has a partner in checkReplicated() or
// checkCompanion().
class Checker {
  public:
    explicit Checker(const Package& package) : p_(package) {}

    // Findings come out in package order: for an entity first its clashes of name and id, then its
    // own checks, and last of all the findings about the package's lists.
    std::vector<std::string> run() {
        // Both id maps live for the whole pass, so ids are compared across entities and not just
        // inside one. They keep the first owner of an id: when a second entity comes with id 7,
        // emplace leaves the map as it is and returns the first entry, whose name goes into the
        // message.
        std::map<int, std::string> entityIds;
        std::map<int, std::string> attributeIds;
        std::set<std::string> names;
        for (const Entity& e : p_.all) {
            if (!names.insert(e.name).second)
                entityFinding(e, "the entity name is declared twice");
            if (e.isEntityKind()) {
                // A negative id stands for a missing one. It is not entered in the map, so two
                // entities without ids are each told that they need one instead of being reported
                // as sharing it.
                if (e.id < 0)
                    entityFinding(e, "an entity needs an id");
                else if (const auto [it, fresh] = entityIds.emplace(e.id, e.name); !fresh)
                    entityFinding(e, "id " + std::to_string(e.id) + " is also the id of entity " + it->second);
            }
            for (const Attribute& a : e.attributes) {
                if (a.id >= 20001 && a.id <= 20006)
                    continue;  // the shared system ids, checked with the system attributes
                // The stored text is "entity.attribute", because the first owner of the id may
                // belong to a different entity than the one being reported.
                if (const auto [it, fresh] = attributeIds.emplace(a.id, e.name + "." + a.name); !fresh)
                    attributeFinding(e, a, "id " + std::to_string(a.id) + " is also the id of " + it->second);
            }
            checkEntity(e);
        }
        // Comes after the loop so that the findings about lists follow those about single
        // entities. It reads just the package and does not depend on what the loop found.
        checkPackage();
        // out_ is a member, so a plain return would copy the vector; the move hands it over and
        // leaves the checker without its findings.
        return std::move(out_);
    }
    // Runs the whole pass, because notices arise in the middle of the ordinary checks, in
    // checkRelationships() and checkTexts(). The findings of that pass are dropped here; a caller
    // that wants both asks twice.
    std::vector<std::string> notices() {
        run();
        return std::move(notices_);
    }

  private:
    // The three helpers fix the form of a line: file, entity, then attribute or operation, then
    // the message. Findings about an index, and notices, build the same prefix by hand, so a
    // change of form has to be made there as well.
    void entityFinding(const Entity& e, const std::string& message) {
        out_.push_back(e.file + ": entity " + e.name + ": " + message);
    }
    void attributeFinding(const Entity& e, const Attribute& a, const std::string& message) {
        out_.push_back(e.file + ": entity " + e.name + " attribute " + a.name + ": " + message);
    }
    void operationFinding(const Entity& e, const Operation& op, const std::string& message) {
        out_.push_back(e.file + ": entity " + e.name + " operation " + op.name + ": " + message);
    }

    // Names become C++ names of the generated code.
    static bool isIdentifier(const std::string& name) {
        // The empty test is needed because all_of is true for an empty range, so a name without
        // characters would otherwise pass. The cast keeps a negative char away from isdigit, for
        // which such a value is undefined.
        if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])) != 0)
            return false;
        // Tests the characters alone, so a C++ keyword such as "class" passes here; reserved names
        // are a matter for memberName().
        return std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) != 0 || c == '_'; });
    }

    // Runs for catalogue-level entries too, since checkEntity() calls it before it asks whether
    // the entry has attributes.
    void checkNames(const Entity& e) {
        if (!isIdentifier(e.name))
            entityFinding(e, "the name is not an identifier");
        for (const Attribute& a : e.attributes) {
            if (!isIdentifier(a.name))
                attributeFinding(e, a, "the name is not an identifier");
        }
        for (const Operation& op : e.operations) {
            if (!isIdentifier(op.name))
                operationFinding(e, op, "the name is not an identifier");
            for (const Parameter& parameter : op.parameters) {
                if (!isIdentifier(parameter.name))
                    operationFinding(e, op, "parameter \"" + parameter.name + "\" is not an identifier");
            }
        }
        // The C++ names the attributes and operations take in the class (getter and setter, after the mangling of
        // reserved names): two model names that come out as one member would not compile, or would call each other.
        std::map<std::string, std::string> members;
        // Claims a C++ member name for an owner such as "attribute total". The same owner may
        // claim a name again without a finding: an attribute declared twice gives equal owner
        // texts and is reported by checkEntity() as a duplicate. An attribute and an operation of
        // one name have different owner texts, so that clash is caught here.
        const auto take = [&](const std::string& member, const std::string& owner) {
            const auto [it, fresh] = members.emplace(member, owner);
            if (!fresh && it->second != owner)
                out_.push_back(e.file + ": entity " + e.name + " " + owner + ": its C++ name " + member +
                               " is also that of " + it->second);
        };
        for (const Attribute& a : e.attributes) {
            const std::string getter = memberName(a.name);
            std::string setter = "set" + getter;
            // Index 3 is the first character after "set", so a getter "total" gives the setter
            // "setTotal". The setter is built from the getter and not from the model name, so it
            // carries along whatever memberName() changed.
            setter[3] = static_cast<char>(std::toupper(static_cast<unsigned char>(setter[3])));
            take(getter, "attribute " + a.name);
            take(setter, "attribute " + a.name);
        }
        // Operations come after the attributes, so in a clash between the two the operation is the
        // one reported and the attribute is named as the holder. If memberName() leaves both names
        // alone, an attribute "name" and an operation "setName" meet here, because the attribute
        // has already claimed its setter.
        for (const Operation& op : e.operations)
            take(memberName(op.name), "operation " + op.name);
    }

    // A date parameter compares with the column its placeholder stands against: that column holds a date.
    void checkDateBindings(const Entity& e, const Operation& op) {
        // The n-th bound name belongs to the n-th question mark, so the position moves on once for
        // each name of the bind list, whatever the type of the parameter.
        std::size_t at = 0;
        for (const std::string& name : op.bind) {
            at = op.where.find('?', at);
            if (at == std::string::npos)
                return;  // the placeholder count is reported on its own
            // Looks backwards from the placeholder for the nearest column written as x."name".
            // This takes the column to stand in front of its placeholder, as in x."ab" = ?, and
            // makes no attempt to read the expression between them.
            const auto quote = op.where.rfind("x.\"", at);
            // Keeps the placeholder's position for the test below and steps past it at once. The
            // step must come before the continue statements: otherwise a parameter that is not a
            // date would leave the search at the same question mark, and the next name would be
            // paired with the wrong column.
            const std::size_t from = at++;
            const auto parameter = std::find_if(op.parameters.begin(), op.parameters.end(),
                                                [&](const Parameter& p) { return p.name == name; });
            // A name that is no parameter is passed over here; checkOperations() reports it.
            if (parameter == op.parameters.end() || (parameter->type != "date" && parameter->type != "date?"))
                continue;
            if (quote == std::string::npos)
                continue;
            // The 3 is the length of x." in front of the name. For x."ab" = ? at position 0 the
            // name starts at 3 and its closing quote is at 5, which gives a length of 5 - 0 - 3 =
            // 2 and the column "ab".
            const auto end = op.where.find('"', quote + 3);
            // A closing quote beyond the placeholder means that no complete column name stands in
            // front of it, so there is nothing to compare.
            if (end == std::string::npos || end > from)
                continue;
            const std::string column = op.where.substr(quote + 3, end - quote - 3);
            // The column is matched with the entity's own attributes. A column that none of them
            // has gives no finding here; checkTexts() looks at the names a statement quotes.
            for (const Attribute& a : e.attributes) {
                if (a.column && *a.column == column && a.type != "date" && a.type != "date?")
                    operationFinding(e, op, "date parameter " + name + " is bound against column " + column +
                                                " of attribute " + a.name + ", which is of type " + a.type);
            }
        }
    }

    // The order matters in one place: names and the catalogue entry are checked for every entry,
    // and the return after them keeps entries without attributes away from the checks that compare
    // attributes. The calls further down are independent of each other and merely decide the order
    // of the findings.
    void checkEntity(const Entity& e) {
        checkNames(e);
        checkCatalogueEntry(e);
        if (!e.hasAttributes)
            return;  // a catalogue-level entry
        std::set<std::string> seen;
        for (const Attribute& a : e.attributes) {
            if (!seen.insert(a.name).second)
                attributeFinding(e, a, "the attribute is declared twice");
            checkSqlType(e, a);
        }
        // The key list and the key marks state the same fact twice, so they are compared in both
        // directions: here from the list to the marks, and in the next loop from the marks to the
        // list.
        for (const std::string& key : e.keys) {
            const Attribute* a = e.attribute(key);
            if (!a)
                entityFinding(e, "key " + key + " is not an attribute");
            else if (!a->key)
                attributeFinding(e, *a, "is in the key list but not marked as a key");
        }
        for (const Attribute& a : e.attributes) {
            if (a.key && std::find(e.keys.begin(), e.keys.end(), a.name) == e.keys.end())
                attributeFinding(e, a, "is marked as a key but not in the key list");
            // Just the child's end of a relationship carries a foreign key of its own entity, so a
            // parent's end is skipped. An empty foreign key is passed over here and reported by
            // checkRelationships(), which expects a fixed name.
            if (a.association && !a.association->parent && !a.association->foreignKey.empty() &&
                !e.attribute(a.association->foreignKey))
                attributeFinding(e, a, "foreign key " + a.association->foreignKey + " is not an attribute");
            checkStructureList(e, a);
        }
        for (const Index& index : e.indexes) {
            for (const std::string& name : index.attributes) {
                if (!e.attribute(name))
                    out_.push_back(e.file + ": entity " + e.name + " index " + index.name + ": " + name +
                                   " is not an attribute");
            }
        }
        // An entity with a composite key may state a columnOrder whatever its kind; the finding in
        // the second branch is for the others. The content of a stated order is checked in
        // checkColumns().
        if (e.compositeKey())
            checkKeyClass(e);
        else if (!e.columnOrder.empty() && e.kind != "local")
            entityFinding(e, "only a local entity states a columnOrder");
        if (e.parameterGetters != "all")
            entityFinding(e, "parameterGetters \"" + e.parameterGetters + "\" is not known (\"all\")");
        // An entity can fall under several of the tests from here on: a replicated one gets both
        // checkColumns() and checkReplicated(). The checks by kind are separate conditions, not a
        // chain, for that reason.
        if (e.kind == "replicated" || e.kind == "local")
            checkColumns(e);
        if (e.kind == "system")
            checkSystemColumns(e);
        if (e.kind == "replicated")
            checkReplicated(e);
        if (e.kind == "pullQuery" || e.kind == "syncParameters" || e.kind == "subscription")
            checkCompanion(e);
        if (e.kind == "personalizationParameters")
            checkPersonalizationParameters(e);
        checkShortNames(e);
        checkRelationships(e);
        checkOperations(e);
        checkTexts(e);
        checkTwin(e);
    }

    // A list of structures that is not a relationship is a stored attribute of a row, written as the JSON text of
    // its structures: the structure is one of the package's, with attributes, and the list has its column.
    void checkStructureList(const Entity& e, const Attribute& a) {
        // structureListOf() gives an empty text for a type that is no list of structures. An
        // attribute with an association is left out because its list of children is a relationship
        // and not a stored value.
        const std::string listed = structureListOf(a.type);
        if (a.association || listed.empty())
            return;
        // The tests form a chain, so an attribute gets one finding at most, beginning with the
        // missing structure; the later messages make sense once the structure exists.
        const Entity* structure = p_.entity(listed);
        if (!structure || structure->kind != "structure" || !structure->hasAttributes)
            attributeFinding(e, a, "lists " + listed + ", which is not a structure of the package");
        else if (e.kind != "replicated" && e.kind != "local")
            attributeFinding(e, a, "only a row entity stores a list of structures");
        else if (!a.column || a.column->empty() || *a.column == "none")
            attributeFinding(e, a, "a list of structures is stored as JSON text and needs its column");
    }

    // A twin is built exactly like the entity it names: the same kind, flags, plain operations and keys, and
    // attribute by attribute, operation by operation and index by index the same shape; only names, ids, tables
    // and groups differ. A difference means the two families were meant alike and one of them is wrong.
    void checkTwin(const Entity& e) {
        if (e.twinOf.empty())
            return;
        const Entity* t = p_.entity(e.twinOf);
        // A twin that is only a catalogue-level entry has no attributes to compare with, so it is
        // treated like a twin that does not exist.
        if (!t || !t->hasAttributes) {
            entityFinding(e, "its twin " + e.twinOf + " is no generated entity");
            return;
        }
        const std::string of = " of its twin " + t->name;
        auto entityDiffers = [&](const std::string& what) { entityFinding(e, what + " differs from that" + of); };
        if (e.kind != t->kind)
            entityDiffers("the kind");
        if (e.allowPending != t->allowPending || e.clientOnly != t->clientOnly)
            entityDiffers("allowPending or clientOnly");
        if (e.plainCreate != t->plainCreate || e.plainUpdate != t->plainUpdate || e.plainDelete != t->plainDelete)
            entityDiffers("a plain operation");
        if (e.keys != t->keys)
            entityDiffers("the key list");
        // The roots cannot be equal, since the two families have different names; they have to be
        // twins themselves. If this entity has the root B and its twin has the root A, then B must
        // state twinOf A. An entity without a root skips the test.
        if (!e.root.empty() && (!p_.entity(e.root) || p_.entity(e.root)->twinOf != t->root))
            entityFinding(e, "its root " + e.root + " is not the twin of " + t->root + ", the root" + of);
        // Attributes are compared by position, so this is done only for lists of equal size. One
        // attribute too many near the top would otherwise shift the rest and bring a finding for
        // nearly each of them.
        if (e.attributes.size() != t->attributes.size()) {
            entityDiffers("the number of attributes");
        } else {
            for (std::size_t i = 0; i < e.attributes.size(); ++i) {
                const Attribute& a = e.attributes[i];
                const Attribute& b = t->attributes[i];
                // Picks the first field that differs and leaves the pointer null when none does,
                // so an attribute gets one finding even if several fields are different. A field
                // added to Attribute that twins must share needs a branch here. For associations
                // just their presence is compared, because the entities they name belong to
                // different families.
                const char* field = a.type != b.type                         ? "type"
                                    : a.sqlType != b.sqlType                 ? "SQL type"
                                    : a.column != b.column                   ? "column"
                                    : a.length != b.length                   ? "length"
                                    : a.precision != b.precision || a.scale != b.scale ? "precision or scale"
                                    : a.defaultValue != b.defaultValue || a.defaultIsNull != b.defaultIsNull
                                        ? "default"
                                    : a.defaultKey != b.defaultKey           ? "default key"
                                    : a.sqlDefault != b.sqlDefault           ? "SQL default"
                                    : a.shortName != b.shortName             ? "short name"
                                    : a.key != b.key || a.scheme != b.scheme ? "key or scheme"
                                    : a.syncParameter != b.syncParameter     ? "synchronisation-parameter flag"
                                    : a.personalization != b.personalization ? "personalisation type"
                                    : a.encrypted != b.encrypted             ? "encryption"
                                    : a.association.has_value() != b.association.has_value() ? "association"
                                                                                             : nullptr;
                if (field)
                    attributeFinding(e, a, std::string("its ") + field + " differs from that of " + b.name + of);
            }
        }
        if (e.operations.size() != t->operations.size()) {
            entityDiffers("the number of operations");
        } else {
            for (std::size_t i = 0; i < e.operations.size(); ++i) {
                const Operation& a = e.operations[i];
                const Operation& b = t->operations[i];
                // Parameters are compared by their types in order; their names may differ between
                // twins.
                std::vector<std::string> typesA, typesB;
                for (const Parameter& parameter : a.parameters)
                    typesA.push_back(parameter.type);
                for (const Parameter& parameter : b.parameters)
                    typesB.push_back(parameter.type);
                // The SQL pieces must agree literally, while names are left out: a bind list is
                // compared by its length, and a relationship by whether there is one.
                if (a.kind != b.kind || a.isDefault != b.isDefault || a.single != b.single || typesA != typesB ||
                    a.where != b.where || a.orderBy != b.orderBy || a.bind.size() != b.bind.size() ||
                    a.inMetadata != b.inMetadata || a.relationship.empty() != b.relationship.empty())
                    operationFinding(e, a, "its shape differs from that of " + b.name + of);
            }
        }
        // Turns an index into the positions of its attributes, so that indexes over differently
        // named attributes can be compared. With the attributes a, b, c an index over c and a
        // becomes 2, 0. An unknown name becomes -1 and is reported by checkEntity(). The
        // subtraction needs attribute() to return a pointer into this entity's own attribute
        // vector.
        auto positions = [](const Entity& entity, const Index& index) {
            std::vector<std::ptrdiff_t> out;
            for (const std::string& name : index.attributes) {
                const Attribute* a = entity.attribute(name);
                out.push_back(a ? a - entity.attributes.data() : -1);
            }
            return out;
        };
        bool indexesAlike = e.indexes.size() == t->indexes.size();
        // The flag in the loop condition does two jobs: it ends the comparison at the first
        // difference, and it keeps the loop from starting when the lists have different lengths,
        // which would read past the end of the twin's list.
        for (std::size_t i = 0; indexesAlike && i < e.indexes.size(); ++i)
            indexesAlike = e.indexes[i].unique == t->indexes[i].unique &&
                           positions(e, e.indexes[i]) == positions(*t, t->indexes[i]);
        if (!indexesAlike)
            entityDiffers("the index list");
    }

    // What every entry declares about itself, with or without attributes: the table by the kind's naming rule, the
    // key, the flags of the kind and the index columns.
    void checkCatalogueEntry(const Entity& e) {
        if (!e.isEntityKind())
            return;
        const std::string rootName = lower(e.root);
        // The expected table for the ordinary case, replaced below for the other kinds. With the
        // prefix "ab_" an entity "order" gets "ab_order", its pull query "ab_order_pull_pq" and
        // its synchronisation parameters "co_ab_ordersp". A local or system entity without a group
        // gets "co_ab_order".
        std::string table = p_.tablePrefix + lower(e.name);
        if (e.kind == "pullQuery")
            table = p_.tablePrefix + rootName + "_pull_pq";
        else if (e.kind == "syncParameters")
            table = "co_" + p_.tablePrefix + rootName + "sp";
        else if ((e.kind == "local" || e.kind == "system") && e.group.empty())
            table = "co_" + table;  // client-only
        // Entries with attributes of the other kinds have their tables checked with their columns.
        if (!e.fixedTable && e.table != table && (!e.hasAttributes || e.kind == "local" || e.kind == "system"))
            entityFinding(e, "table \"" + e.table + "\" does not follow the naming rule (\"" + table + "\")");
        if (e.keys.empty())
            entityFinding(e, "an entity needs its key attributes");
        // A companion without attributes does not reach checkCompanion(), so its root and group
        // are tested here for both forms.
        if ((e.kind == "pullQuery" || e.kind == "syncParameters") && !p_.entity(e.root))
            entityFinding(e, "root " + e.root + " is not declared");
        if (e.kind == "pullQuery" && e.group != "unsubscribe")
            entityFinding(e, "a pull query's group is \"unsubscribe\"");
        if (e.kind == "syncParameters" && !e.group.empty())
            entityFinding(e, "synchronisation parameters belong to no group");
        if (e.kind == "local" && (e.allowPending || !e.clientOnly))
            entityFinding(e, "a local entity has allowPending false and clientOnly true");
        if (e.kind == "pullQuery" || e.kind == "syncParameters") {
            for (const Entity& other : p_.all) {
                // The two companions of one root must agree on the length of their synchronisation
                // parameter. The comparison of kinds as text, "pullQuery" < "syncParameters", lets
                // the pair be seen once and reported from the side of the synchronisation
                // parameters; without it both would be reported. An entry without exactly one such
                // attribute counts as length 0.
                if (&other != &e && other.root == e.root && (other.kind == "pullQuery" || other.kind == "syncParameters") &&
                    other.kind < e.kind && parameterLengthOf(other) != parameterLengthOf(e))
                    entityFinding(e, "parameter length " + std::to_string(parameterLengthOf(e)) + " differs from " +
                                         std::to_string(parameterLengthOf(other)) + " of " + other.name);
            }
        }
        // checkReplicated() states the same rule for entities with attributes, so a change to one
        // has to be made in the other.
        if (e.kind == "replicated" && (!e.allowPending || e.clientOnly))
            entityFinding(e, "a replicated entity has allowPending true and clientOnly false");
        if ((e.kind == "pullQuery" || e.kind == "syncParameters") && (e.allowPending || !e.clientOnly))
            entityFinding(e, "a companion has allowPending false and clientOnly true");
        // Only the key generators leave the flag as their runtime base sets it.
        const bool keyGenerator = e.base == "ZYRKeyGenerator" || e.base == "ZYRLocalKeyGenerator";
        // The two booleans have to be opposites: a key generator must leave the flag false and the
        // others must have it true. Equal values are therefore the mistake, and the message
        // depends on which side the entity is on.
        if (e.superClassDefined == keyGenerator)
            entityFinding(e, keyGenerator ? "a key generator leaves superClassDefined to its base class"
                                          : "superClassDefined is false only for the key generators");
        std::set<std::string> indexNames;
        for (const Index& index : e.indexes) {
            if (!indexNames.insert(index.name).second)
                entityFinding(e, "index " + index.name + " is declared twice");
            // An index may leave its columns out altogether; once it states them, there has to be
            // one for each attribute.
            if (!index.columns.empty() && index.columns.size() != index.attributes.size())
                entityFinding(e, "index " + index.name + " names " + std::to_string(index.columns.size()) +
                                     " columns for " + std::to_string(index.attributes.size()) + " attributes");
            // The loop is bounded by both lists because a difference in length has just been
            // reported without leaving the index. The pairs that do exist are still compared.
            for (std::size_t i = 0; e.hasAttributes && i < index.columns.size() && i < index.attributes.size(); ++i) {
                const Attribute* a = e.attribute(index.attributes[i]);
                if (a && a->column && *a->column != index.columns[i])
                    entityFinding(e, "index " + index.name + ": column \"" + index.columns[i] +
                                         "\" is not the column \"" + *a->column + "\" of " + a->name);
            }
        }
    }

    // The SQL type against the data type and the length.
    void checkSqlType(const Entity& e, const Attribute& a) {
        // A relationship's end has an entity as its type and no SQL type of its own to compare.
        if (a.association)
            return;
        // The question mark marks a type as nullable. It makes no difference to the SQL type, so
        // "long?" and "long" go through the same branch below.
        std::string base = a.type;
        if (!base.empty() && base.back() == '?')
            base.pop_back();
        const std::string& sql = a.sqlType;
        // Reads the number in a type such as varchar(80). With the prefix "varchar" of 7
        // characters the digits start at 8, and 11 - 7 - 2 = 2 of them are taken, giving 80. The
        // prefix test comes first, so sql.back() is not reached with an empty text. The size is
        // written just when the whole form fits.
        auto sized = [&](const std::string& prefix, int& size) {
            if (sql.rfind(prefix + "(", 0) != 0 || sql.back() != ')')
                return false;
            const std::string digits = sql.substr(prefix.size() + 1, sql.size() - prefix.size() - 2);
            // Nine digits are the limit because 999999999 still fits a 32-bit int; with more
            // digits std::stoi could throw and end the whole check instead of giving a finding.
            if (digits.empty() || digits.size() > 9 ||
                !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
                return false;
            size = std::stoi(digits);
            return true;
        };
        int size = 0;
        // A string stored as long varchar has no bound, which the model states as length -1. This
        // branch must come before the general one for strings, which asks for a varchar and a
        // positive length.
        if (base == "string" && lower(sql) == "long varchar") {
            if (a.length != -1)
                attributeFinding(e, a, "a long varchar has no length");
        } else if (base == "string") {
            if (!sized("varchar", size)) {
                attributeFinding(e, a, "SQL type \"" + sql + "\" does not fit the type " + a.type);
            } else if (a.length <= 0) {
                attributeFinding(e, a, "a string needs its length");
            } else {
                // Business attributes hold four bytes per character; the companion tables state the length as is.
                const bool business = a.column && a.column->size() <= 2 && *a.column == lower(*a.column) &&
                                      (e.kind == "replicated" || e.kind == "local") && !e.fixedColumns &&
                                      !e.statedSqlTypes;
                // For a length of 20 a business attribute must have varchar(80), while other
                // attributes may have either varchar(80) or varchar(20). An attribute counts as
                // business by its column name of at most two lower-case characters, unless the
                // entity fixes its columns or states its SQL types.
                if (size != 4 * a.length && (business || size != a.length))
                    attributeFinding(e, a, "SQL type \"" + sql + "\" does not fit length " + std::to_string(a.length));
            }
        } else if (base == "char") {
            // A char is sized as stated, without the factor of four that the varchar columns of
            // business attributes have: a length of 1 needs char(1).
            if (!sized("char", size) || size != a.length)
                attributeFinding(e, a,
                                 "SQL type \"" + sql + "\" does not fit a char of length " + std::to_string(a.length));
        } else if (base == "long" || base == "integer") {
            if (sql != "decimal(20,0)" && sql != "bigint")
                attributeFinding(e, a, "SQL type \"" + sql + "\" does not fit the type " + a.type);
        } else if (base == "int" || base == "short" || base == "byte") {
            if (sql != "integer" && sql != "smallint" && sql != "tinyint")
                attributeFinding(e, a, "SQL type \"" + sql + "\" does not fit the type " + a.type);
        } else if (base == "boolean") {
            if (sql != "tinyint" && sql != "bit")
                attributeFinding(e, a, "SQL type \"" + sql + "\" does not fit the type " + a.type);
        } else if (base == "decimal") {
            // The expected text is built and compared as a whole, so a precision of 10 and a scale
            // of 2 fit "decimal(10,2)" and nothing else, not even the same text with a space after
            // the comma.
            if (sql != "decimal(" + std::to_string(a.precision) + "," + std::to_string(a.scale) + ")")
                attributeFinding(e, a, "SQL type \"" + sql + "\" does not fit precision and scale");
        } else if (base == "bigString" || base == "bigBinary") {
            if (sql != "long varchar" && sql != "long binary")
                attributeFinding(e, a, "SQL type \"" + sql + "\" does not fit the type " + a.type);
        } else if (base == "date" || base == "time" || base == "dateTime") {
            // The date and time types share one list of SQL types; which of them goes with which
            // model type is not tested here.
            if (sql != "date" && sql != "time" && sql != "timestamp" && sql != "datetime")
                attributeFinding(e, a, "SQL type \"" + sql + "\" does not fit the type " + a.type);
        } else if (base == "double" || base == "float") {
            if (sql != "double" && sql != "real" && sql != "float")
                attributeFinding(e, a, "SQL type \"" + sql + "\" does not fit the type " + a.type);
        } else if (base == "binary") {
            // sized() is used for its form alone: the number in brackets has to be there and
            // readable, but it is not compared with the attribute's length.
            if (!sized("varbinary", size) && !sized("binary", size))
                attributeFinding(e, a, "SQL type \"" + sql + "\" does not fit the type " + a.type);
        } else if (!structureListOf(a.type).empty()) {
            // A stored list of structures is JSON text (checkStructureList).
            if (lower(sql) != "long varchar")
                attributeFinding(e, a, "SQL type \"" + sql + "\" does not fit a list stored as JSON text");
        } else {
            // A type that none of the branches knows ends here. A new model type therefore needs
            // its branch in this chain before a model can use it.
            attributeFinding(e, a, "type " + a.type + " is not known");
        }
    }

    // The business attributes take the generated columns in declaration order.
    void checkColumns(const Entity& e) {
        // The foreign-key attributes are named through the child's end of a relationship. They
        // have a column of their own naming rule, tested in checkRelationships(), and so must not
        // use up a generated column.
        std::set<std::string> foreignKeys;
        for (const Attribute& a : e.attributes) {
            if (a.association && !a.association->foreignKey.empty())
                foreignKeys.insert(a.association->foreignKey);
        }
        int next = 0;
        std::set<std::string> columns;
        // The parent ends of relationships take the letters after the stored attributes' (the key's included):
        // their columns are given to the attribute factory and then dropped.
        std::vector<const Attribute*> ordered;
        // The sequence of generated columns follows this list, so its order decides which column
        // an attribute is expected to have. The stored attributes come first, in stated or
        // declared order, and the ends of relationships after them.
        if (!e.columnOrder.empty()) {
            // The stated order names every stored attribute once; the others keep their declaration order.
            std::set<std::string> named;
            for (const std::string& name : e.columnOrder) {
                // A wrong or repeated name in the stated order is reported and takes no place in
                // the list, so the attributes after it keep the columns they would have had
                // without it.
                const Attribute* a = e.attribute(name);
                if (!a || a->association)
                    entityFinding(e, "columnOrder names " + name + ", which is no stored attribute");
                else if (!named.insert(name).second)
                    entityFinding(e, "columnOrder names " + name + " twice");
                else
                    ordered.push_back(a);
            }
            for (const Attribute& a : e.attributes) {
                // An attribute left out of the stated order gets no expected column at all, so
                // without this finding it would escape the checks below. One that is not stored
                // may be left out.
                if (!a.association && named.count(a.name) == 0 && isStored(a))
                    entityFinding(e, "columnOrder leaves out the stored attribute " + a.name);
            }
        } else {
            for (const Attribute& a : e.attributes) {
                if (!a.association)
                    ordered.push_back(&a);
            }
        }
        for (const Attribute& a : e.attributes) {
            if (a.association)
                ordered.push_back(&a);
        }
        for (const Attribute* each : ordered) {
            const Attribute& a = *each;
            // These attributes take no place in the sequence: the system attributes of a
            // replicated entity, foreign keys, attributes with the column "none", and the child's
            // end of a relationship. In a local entity an attribute that has the name of a system
            // attribute is counted like any other.
            if ((e.kind == "replicated" && isSystemAttribute(a.name)) || foreignKeys.count(a.name) != 0 ||
                (a.column && *a.column == "none") || (a.association && !a.association->parent))
                continue;
            // The counter moves after the skips above. With a stored attribute, one with the
            // column "none" and a second stored one, the first gets generatedColumn(0) and the
            // last gets generatedColumn(1).
            const std::string expected = generatedColumn(next++);
            if (e.fixedColumns) {
                // The data model names these columns itself: each attribute has one, and no two share it.
                if (!a.column || a.column->empty())
                    attributeFinding(e, a, "has no column");
                else if (!columns.insert(*a.column).second)
                    attributeFinding(e, a, "column \"" + *a.column + "\" is also the column of another attribute");
                continue;
            }
            // The expectation depends on the position and not on the columns stated so far, so one
            // wrong column gives one finding and the attributes after it are still judged
            // correctly.
            if (!a.column)
                attributeFinding(e, a, "has no column; the next generated column is \"" + expected + "\"");
            else if (*a.column != expected)
                attributeFinding(e, a,
                                 "column \"" + *a.column + "\" is out of sequence; expected \"" + expected + "\"");
        }
    }

    // A system entity names its columns itself (its runtime base reads them with SQL of its own); no two of its
    // stored attributes may share one, or the table could not be made.
    void checkSystemColumns(const Entity& e) {
        std::set<std::string> columns;
        for (const Attribute& a : e.attributes) {
            // An attribute that has no column, or "none", takes no place in the table, so several
            // of them may stand side by side.
            if (a.association || !a.column || a.column->empty() || *a.column == "none")
                continue;
            if (!columns.insert(*a.column).second)
                attributeFinding(e, a, "column \"" + *a.column + "\" is also the column of another attribute");
        }
    }

    // Holds a replicated entity to what its generated class takes for granted: flags, table, one
    // surrogate key, the system attributes with their fixed ids, columns and types, and plain
    // operations that match the model's default operations.
    void checkReplicated(const Entity& e) {
        if (!e.allowPending || e.clientOnly)
            entityFinding(e, "a replicated entity has allowPending true and clientOnly false");
        if (!e.fixedTable && e.table != p_.tablePrefix + lower(e.name))
            entityFinding(e, "table \"" + e.table + "\" is not \"" + p_.tablePrefix + lower(e.name) + "\"");
        // The rows that are the calls of another entity's operation (they state their tail) may name the key "id".
        const Attribute* key = surrogateKey(e);
        // A null from surrogateKey() is reported in the same way as a key with a wrong name. The
        // scheme is tested last, once the key is known to be the right attribute.
        if (!key || (key->name != "surrogateKey" && !(e.operationTail && key->name == "id")))
            entityFinding(e, e.operationTail ? "the key list of a replicated entity is surrogateKey or id alone"
                                             : "the key list of a replicated entity is surrogateKey alone");
        else if (key->scheme != 1)
            attributeFinding(e, *key, "the surrogate key has generated scheme 1");
        // Goes from the table to the entity, so a system attribute that is absent is noticed. One
        // that is present gets a finding for each field that differs, since the tests are not a
        // chain.
        for (const SystemAttribute& s : kSystem) {
            const Attribute* a = e.attribute(s.name);
            if (!a) {
                entityFinding(e, std::string("system attribute ") + s.name + " is missing");
                continue;
            }
            if (s.id != 0 && a->id != s.id)
                attributeFinding(e, *a, "has the id " + std::to_string(s.id) + " in every class");
            // The attributes with id 0 in the table have an ordinary id in each entity, which
            // run() compares with those of the rest of the package. An id from the shared range
            // would slip past that comparison, so it is refused here.
            if (s.id == 0 && a->id >= 20001 && a->id <= 20008)
                attributeFinding(e, *a, "needs an id of the entity's own");
            if (a->type != s.type)
                attributeFinding(e, *a, std::string("has the type ") + s.type);
            if (!a->column || *a->column != s.column)
                attributeFinding(e, *a, std::string("has the column \"") + s.column + "\"");
            if (a->sqlType != s.sqlType)
                attributeFinding(e, *a, std::string("has the SQL type \"") + s.sqlType + "\"");
        }
        for (const Attribute& a : e.attributes) {
            // The opposite direction: run() passes over these ids when it looks for duplicates, so
            // an ordinary attribute that used one would go unnoticed without this loop.
            if (a.id >= 20001 && a.id <= 20006 && !isSystemAttribute(a.name))
                attributeFinding(e, a, "ids 20001 to 20006 belong to the system attributes");
        }
        // Default operations against the plain ones.
        int defaults[3] = {0, 0, 0};
        // Counts the default operations by kind in the order create, update, delete. The arrays of
        // names and modes below use the same order and are read with the same index.
        for (const Operation& op : e.operations) {
            if (!op.isDefault)
                continue;
            // A default operation leaves no record, so it has nowhere to keep parameters.
            if (!op.parameters.empty() && op.kind != "query")
                operationFinding(e, op, "a default operation takes no parameters");
            if (op.kind == "create")
                ++defaults[0];
            else if (op.kind == "update")
                ++defaults[1];
            else if (op.kind == "delete")
                ++defaults[2];
            else
                operationFinding(e, op, "a query cannot be a default operation");
        }
        const char* kinds[3] = {"create", "update", "delete"};
        const std::string* modes[3] = {&e.plainCreate, &e.plainUpdate, &e.plainDelete};
        for (int i = 0; i < 3; ++i) {
            if (defaults[i] > 1)
                entityFinding(e, std::string("more than one default ") + kinds[i] + " operation");
            // "base" and a default operation exclude each other. The message puts the field name
            // together from its parts: for "create" the upper-case C follows "plain", and kinds[i]
            // + 1 points at "reate", which makes plainCreate.
            if (*modes[i] == "base" && defaults[i] != 0)
                entityFinding(e, std::string("plain") + static_cast<char>(std::toupper(kinds[i][0])) +
                                     (kinds[i] + 1) + " \"base\" contradicts the model's default " + kinds[i] +
                                     " operation");
        }
        // A class that refuses create cannot store what its default create asks for, and one that offers create
        // without a default create has no operation the server replays it as, unless its stated tail lists
        // "create" itself (an operation entity's rows are replayed as that create).
        const bool statesCreate = e.operationTail && std::find(e.operationTail->begin(), e.operationTail->end(),
                                                               "create") != e.operationTail->end();
        // Compares two booleans: "supported" must go with exactly one default create. One default
        // create without "supported" is a finding, and so is "supported" without a default create.
        // The value "base" is left out, since the loop above has dealt with it.
        if (e.plainCreate != "base" && !(statesCreate && e.plainCreate == "supported") &&
            (e.plainCreate == "supported") != (defaults[0] == 1))
            entityFinding(e, "plainCreate is supported exactly when the model has a default create operation");
        // Update and delete follow the plain form of the rule; a stated tail makes no exception
        // for them.
        if (e.plainUpdate != "base" && (e.plainUpdate == "supported") != (defaults[1] == 1))
            entityFinding(e, "plainUpdate is supported exactly when the model has a default update operation");
        if (e.plainDelete != "base" && (e.plainDelete == "supported") != (defaults[2] == 1))
            entityFinding(e, "plainDelete is supported exactly when the model has a default delete operation");
    }

    // Short names are the JSON keys of an object: unique in the class, and those of the replicated-row system
    // attributes fixed ("_rc" for replayCounter, none for the others), in every class that keeps them.
    void checkShortNames(const Entity& e) {
        std::map<std::string, std::string> keys;
        for (const Attribute& a : e.attributes) {
            // An attribute without a short name uses its full name as the key, so the two kinds of
            // names share one space: an attribute "city" clashes with another that has the short
            // name "city".
            const std::string key = a.shortName.empty() ? a.name : a.shortName;
            if (const auto [it, fresh] = keys.emplace(key, a.name); !fresh)
                attributeFinding(e, a, "JSON key \"" + key + "\" is also the key of " + it->second);
            // Outside replicated entities a system attribute's name alone is not enough; the id
            // must also be one of the shared ones. A local entity may thus have its own attribute
            // of that name with any short name.
            const bool systemRow = isSystemAttribute(a.name) && (e.kind == "replicated" || (a.id >= 20001 && a.id <= 20006));
            if (!systemRow)
                continue;
            const std::string expected = a.name == "replayCounter" ? "_rc" : "";
            if (a.shortName != expected)
                attributeFinding(e, a, expected.empty() ? "has no short name"
                                                        : "has the short name \"" + expected + "\", not \"" +
                                                              a.shortName + "\"");
        }
    }

    // The role by the naming rule: the parent's name without underscores, with "1" when numbered.
    std::string roleFor(const Entity& child, const std::string& parent) const {
        // A parent "order_item" gives the role "orderitem", or "orderitem1" when the child's roles
        // are numbered. checkRelationships() builds the names of the foreign key and of the valid
        // flag from this role.
        std::string role;
        for (const char c : parent) {
            if (c != '_')
                role += c;
        }
        return p_.roleNamingOf(child) == "numbered" ? role + "1" : role;
    }

    // A relationship is identified by its parent and the attribute at the parent's end. Both ends
    // look it up through this function: the child passes its parent's name and the inverse
    // attribute. Returns null when the package has no such entry.
    const Relationship* packageRelationship(const std::string& parent, const std::string& parentEnd) const {
        for (const Relationship& r : p_.relationships) {
            if (r.parent == parent && r.parentEnd == parentEnd)
                return &r;
        }
        return nullptr;
    }

    // Both ends of every relationship agree with each other and with the package's relationship table; a child's
    // role follows the naming rule, carries its foreign key and flag, has its finder and copies only what its
    // parent has.
    void checkRelationships(const Entity& e) {
        // Each end is checked from its own side, and the parent's half ends with a continue, so
        // what follows it is about the child's end. One disagreement between two ends can
        // therefore appear once for each entity.
        for (const Attribute& a : e.attributes) {
            if (!a.association)
                continue;
            const Association& r = *a.association;
            const Entity* other = p_.entity(r.inverseEntity);
            if (!other) {
                attributeFinding(e, a, "inverse entity " + r.inverseEntity + " is not declared");
                // The tests below use the other entity without asking again, so an undeclared one
                // ends the check of this attribute here.
                continue;
            }
            // An end that states no cascade gets the usual one for its side: the full list for a
            // parent's end and "none" for a child's. The result is compared with the package's
            // table, where the cascade is written out.
            const std::string cascade = !r.cascade.empty() ? r.cascade : r.parent ? "save,create,update,delete" : "none";
            if (cascade != "save,create,update,delete" && cascade != "none")
                attributeFinding(e, a, "cascade \"" + cascade + "\" is not known");
            if (r.parent) {
                // A relationship that carries nothing to its children makes its parent no cascade parent.
                if (cascade == "none" && r.cascadeParent)
                    attributeFinding(e, a, "a relationship without cascade has no cascade parent (cascadeParent false)");
                // The star marks a list: the parent's end of a relationship to "item" has the type
                // "item*", and the child's end has the parent's plain name as its type.
                if (a.type != other->name + "*")
                    attributeFinding(e, a, "a parent's end has the type \"" + other->name + "*\"");
                const Relationship* table = packageRelationship(e.name, a.name);
                if (!table)
                    attributeFinding(e, a, "is not in the package's relationships");
                else if (table->child != other->name || table->childEnd != r.inverseAttribute ||
                         table->cascade != cascade)
                    attributeFinding(e, a, "disagrees with the package's relationship " + table->parent + "." +
                                               table->parentEnd + " (" + table->child + "." + table->childEnd + ", \"" +
                                               table->cascade + "\")");
                // A child that is only a catalogue-level entry has no attributes, so there is no
                // other end to compare yet. The package's table has been compared with it above in
                // any case.
                if (other->hasAttributes) {
                    const Attribute* end = other->attribute(r.inverseAttribute);
                    // The tests run from left to right, so a missing attribute or one without an
                    // association is caught before its fields are read. cascadeParent is compared
                    // once the two ends are known to belong together.
                    if (!end || !end->association || end->association->parent ||
                        end->association->inverseEntity != e.name || end->association->inverseAttribute != a.name)
                        attributeFinding(e, a, "the child's end " + other->name + "." + r.inverseAttribute +
                                                   " is not the reference to " + e.name + " through " + a.name);
                    else if (end->association->cascadeParent != r.cascadeParent)
                        attributeFinding(e, a, "the two ends disagree on cascadeParent");
                }
                continue;
            }
            // The child's end.
            if (a.type != other->name)
                attributeFinding(e, a, "a child's end has the type \"" + other->name + "\"");
            if (cascade != "none")
                attributeFinding(e, a, "a child's end has the cascade \"none\"");
            // The expected names below start from a.name and not from this role, so a wrongly
            // named role gives one finding here and no further ones for its foreign key and flag,
            // as long as those fit the name in use.
            const std::string role = roleFor(e, other->name);
            if (a.name != role)
                attributeFinding(e, a, "the role of the parent " + other->name + " is " + role + " (role naming " +
                                           p_.roleNamingOf(e) + ")");
            if (r.foreignKey != a.name + "FK")
                attributeFinding(e, a, "the foreign key is " + a.name + "FK, not \"" + r.foreignKey + "\"");
            // Looked up by the naming rule and not by r.foreignKey, so the attribute is tested
            // even when the association states a different name. The type is nullable because a
            // child may have no parent, and the column has the attribute's own name.
            const Attribute* fk = e.attribute(a.name + "FK");
            if (!fk || fk->type != "long?" || !fk->column || *fk->column != a.name + "FK")
                attributeFinding(e, a, "needs the attribute " + a.name + "FK (long?, column \"" + a.name + "FK\")");
            // The flag is not stored, which its column "none" expresses; checkColumns() passes
            // over it for the same reason.
            const Attribute* valid = e.attribute(a.name + "Valid");
            if (!valid || valid->type != "boolean" || !valid->column || *valid->column != "none")
                attributeFinding(e, a, "needs the flag " + a.name + "Valid (boolean, column \"none\")");
            const Relationship* table = packageRelationship(other->name, r.inverseAttribute);
            if (!table)
                attributeFinding(e, a, "no relationship of the package has the parent's end " + other->name + "." +
                                           r.inverseAttribute);
            else if (table->child != e.name || table->childEnd != a.name || table->foreignKey != r.foreignKey)
                attributeFinding(e, a, "disagrees with the package's relationship " + table->parent + "." +
                                           table->parentEnd + " (" + table->child + "." + table->childEnd + ", " +
                                           table->foreignKey + ")");
            // The same test as in the parent's half, seen from the child: the other end must be a
            // parent's end that names this entity and this attribute.
            if (other->hasAttributes) {
                const Attribute* end = other->attribute(r.inverseAttribute);
                if (!end || !end->association || !end->association->parent ||
                    end->association->inverseEntity != e.name || end->association->inverseAttribute != a.name)
                    attributeFinding(e, a, "the parent's end " + other->name + "." + r.inverseAttribute +
                                               " is not the list of " + e.name + " through " + a.name);
            }
            // For a parent "order" whose list is called "items" the finder is named
            // getitems_for_order.
            const std::string finder = "get" + r.inverseAttribute + "_for_" + other->name;
            // The finder is looked for by its relationship and not by its name, so a misnamed
            // finder is reported as misnamed and not as missing. If several state the same
            // relationship, the name of the first is the one compared.
            const auto found = std::find_if(e.operations.begin(), e.operations.end(),
                                            [&](const Operation& op) { return op.relationship == a.name; });
            if (found == e.operations.end())
                attributeFinding(e, a, "needs its finder " + finder + " (an operation with the relationship " +
                                           a.name + ")");
            else if (found->name != finder)
                operationFinding(e, *found, "the finder of the role " + a.name + " is named " + finder);
            for (const CopiedAttribute& copy : r.copies) {
                const Attribute* mine = e.attribute(copy.attribute);
                if (!mine) {
                    attributeFinding(e, a, "copies into " + copy.attribute + ", which is not an attribute");
                    continue;
                }
                // A parent without attributes cannot show whether it has the copied attribute, so
                // the question is put off with a notice. A notice does not make check() throw.
                if (!other->hasAttributes) {
                    notices_.push_back(e.file + ": entity " + e.name + " attribute " + a.name + ": the copy of " +
                                       other->name + "." + copy.parentAttribute + " waits for " + other->name +
                                       " to be generated");
                    continue;
                }
                const Attribute* theirs = other->attribute(copy.parentAttribute);
                // Types are compared without the nullable mark: a "string?" of the parent may be
                // copied into a "string" and the other way round, while a "long" into a "string"
                // is a finding.
                if (!theirs)
                    attributeFinding(e, a, "copies " + other->name + "." + copy.parentAttribute +
                                               ", which the parent lacks");
                else if (baseTypeOf(theirs->type) != baseTypeOf(mine->type))
                    attributeFinding(e, a, "copies " + other->name + "." + copy.parentAttribute + " (" +
                                               theirs->type + ") into " + copy.attribute + " (" + mine->type + ")");
            }
        }
        // The reverse direction of the search for finders above: an operation that states a
        // relationship must name a child's end of this entity.
        for (const Operation& op : e.operations) {
            if (op.relationship.empty())
                continue;
            const Attribute* role = e.attribute(op.relationship);
            if (!role || !role->association || role->association->parent) {
                operationFinding(e, op, "follows " + op.relationship + ", which is not a parent role of the entity");
                continue;
            }
            const Entity* parent = p_.entity(role->association->inverseEntity);
            // The parameter has the name of the parent's key. When the parent has no attributes,
            // or surrogateKey() finds no single key, the usual name "surrogateKey" is expected
            // instead.
            const Attribute* key = parent && parent->hasAttributes ? surrogateKey(*parent) : nullptr;
            const std::string keyName = key ? key->name : "surrogateKey";
            if (op.parameters.size() != 1 || op.parameters[0].type != "long?" || op.parameters[0].name != keyName)
                operationFinding(e, op, "a relationship finder has the one parameter " + keyName + " (long?)");
        }
    }

    // Takes off one trailing question mark, so "long?" becomes "long"; an empty type stays empty.
    static std::string baseTypeOf(const std::string& type) {
        return !type.empty() && type.back() == '?' ? type.substr(0, type.size() - 1) : type;
    }

    std::set<std::string> columnsOf(const Entity& e) const {
        std::set<std::string> out;
        for (const Attribute& a : e.attributes) {
            // The column is read without a further test, so isStored() must not be true for an
            // attribute that has none.
            if (isStored(a))
                out.insert(*a.column);
        }
        return out;
    }

    // Every name a finder's text quotes is a table the finder may read (its own, its original-state copy, the
    // tables of the entities it names) or a column of one of them. A column that only a named entity not yet
    // generated could have is reported as waiting, not passed.
    void checkTexts(const Entity& e) {
        for (const Operation& op : e.operations) {
            // A system entity's finder is looked at just when the model states its text.
            if (op.kind != "query" || (e.kind == "system" && !op.text))
                continue;
            // The entity's own table and its copy with "_os" are allowed from the start; other
            // tables have to come through the names in reads.
            std::set<std::string> tables = {e.table, e.table + "_os"};
            std::set<std::string> columns = columnsOf(e);
            std::vector<std::string> waiting;
            for (const std::string& name : op.reads) {
                const Entity* read = p_.entity(name);
                if (!read || !read->isEntityKind()) {
                    operationFinding(e, op, "reads " + name + ", which is not an entity");
                    continue;
                }
                tables.insert(read->table);
                // A pending-keeping entity's original-state copy goes with it: a text that filters its rows as
                // the pending filter does reads both.
                if (read->allowPending)
                    tables.insert(read->table + "_os");
                // Without attributes the entity adds its table but no columns. Its name is kept,
                // so that an unknown column can be blamed on it below instead of being reported as
                // wrong.
                if (!read->hasAttributes)
                    waiting.push_back(name);
                const auto more = columnsOf(*read);
                columns.insert(more.begin(), more.end());
            }
            // A quoted name passes when it is any of the allowed tables or a column of any of
            // them. Which alias it is written with is not compared, so a column that exists in the
            // wrong one of two tables passes too.
            for (const std::string& name : quotedNames(finderText(e, &op))) {
                if (tables.count(name) != 0 || columns.count(name) != 0)
                    continue;
                // The name is neither an allowed table nor a known column, so the rest finds the
                // most useful message for it. A table that an entity of the package owns, or its
                // "_os" copy, means that the reads list is incomplete.
                const Entity* owner = nullptr;
                for (const Entity& other : p_.all) {
                    if (other.isEntityKind() && !other.table.empty() &&
                        (other.table == name || other.table + "_os" == name))
                        owner = &other;
                }
                // The order of the branches goes from certain to uncertain: a table with an owner,
                // a name that starts like one of the package's tables, a column that may belong to
                // an entity not yet generated, and last a column that does not exist. The notice
                // names just the first of the waiting entities.
                if (owner)
                    operationFinding(e, op, "reads the table \"" + name + "\" of " + owner->name +
                                                ", which the operation does not name in \"reads\"");
                else if (name.rfind(p_.tablePrefix, 0) == 0 || name.rfind("co_" + p_.tablePrefix, 0) == 0)
                    operationFinding(e, op, "reads the table \"" + name + "\", which no entity declares");
                else if (!waiting.empty())
                    notices_.push_back(e.file + ": entity " + e.name + " operation " + op.name + ": the column \"" +
                                       name + "\" is checked once " + waiting.front() + " is generated");
                else
                    operationFinding(e, op, "names the column \"" + name + "\", which its tables do not have");
            }
        }
    }

    // Checks the entities that accompany a root entity: name, table, group and key all follow from
    // the root, so an undeclared root ends the check at once.
    void checkCompanion(const Entity& e) {
        const Entity* root = p_.entity(e.root);
        if (!root) {
            entityFinding(e, "root \"" + e.root + "\" is not an entity");
            return;
        }
        if (root->kind != "replicated" && root->kind != "local")
            entityFinding(e, "root " + root->name + " is not a replicated or local entity");
        // Compares the whole name: for a root "order" the pull query must be called
        // "order_pull_pq".
        auto expectName = [&](const std::string& suffix) {
            if (e.name != root->name + suffix)
                entityFinding(e, "the name is \"" + root->name + suffix + "\"");
        };
        // Reports a missing attribute itself and then returns null, so the callers test the
        // pointer just to decide whether they can look further.
        auto expectAttribute = [&](const std::string& name) -> const Attribute* {
            const Attribute* a = e.attribute(name);
            if (!a)
                entityFinding(e, "attribute " + name + " is missing");
            return a;
        };
        if (e.kind == "pullQuery") {
            expectName("_pull_pq");
            // Starts from the root's table as the model states it. A root with the fixed table
            // "t1" has the pull query table "t1_pull_pq", whatever the root is called.
            if (e.table != root->table + "_pull_pq")
                entityFinding(e, "table \"" + e.table + "\" is not \"" + root->table + "_pull_pq\"");
            if (e.group != "unsubscribe")
                entityFinding(e, "the group of a pull query is \"unsubscribe\"");
            if (e.keys != std::vector<std::string>{"id"})
                entityFinding(e, "the key list of a pull query is id alone");
            expectAttribute("username");
            expectAttribute("remoteId");
            // When the attribute is missing the lambda has already reported it, and the null
            // pointer skips the test of the scheme.
            if (const Attribute* id = expectAttribute("id"); id && id->scheme != 2)
                attributeFinding(e, *id, "the key of a pull query has generated scheme 2");
            // parameterOf() returns null for no synchronisation parameter as well as for more than
            // one, so the message covers both.
            if (parameterOf(e) == nullptr)
                entityFinding(e, "a pull query needs one synchronisation-parameter attribute");
        } else if (e.kind == "syncParameters") {
            expectName("SynchronizationParameters");
            if (e.table != "co_" + root->table + "sp")
                entityFinding(e, "table \"" + e.table + "\" is not \"co_" + root->table + "sp\"");
            if (!e.group.empty())
                entityFinding(e, "the group of synchronisation parameters is empty");
            if (e.keys != std::vector<std::string>{"user_sp"})
                entityFinding(e, "the key list of synchronisation parameters is user_sp alone");
            expectAttribute("user_sp");
            expectAttribute("size_sp");
            // The flag that belongs to the parameter has its name with "UserDefined" after it; for
            // a parameter "region" that is "regionUserDefined".
            if (const Attribute* parameter = parameterOf(e))
                expectAttribute(parameter->name + "UserDefined");
            else
                entityFinding(e, "synchronisation parameters need one synchronisation-parameter attribute");
        } else {
            expectName("Subscription");
            if (e.attributes.size() != 1)
                entityFinding(e, "a subscription has one attribute");
        }
    }

    // Gives 0 when there is no single synchronisation parameter, so a companion without one and a
    // companion with a length of 20 are reported as different in checkCatalogueEntry().
    static int parameterLengthOf(const Entity& e) {
        const Attribute* parameter = parameterOf(e);
        return parameter ? parameter->length : 0;
    }

    // Goes through the whole list instead of stopping at the first hit, because a second
    // synchronisation parameter makes the answer null.
    static const Attribute* parameterOf(const Entity& e) {
        const Attribute* found = nullptr;
        for (const Attribute& a : e.attributes) {
            if (a.syncParameter) {
                if (found)
                    return nullptr;
                found = &a;
            }
        }
        return found;
    }

    // The class of the personalisation keys: each key a text with its boolean companion "<key>UserDefined", the
    // table the client-key table of a declared local entity, no key and no operations of its own.
    void checkPersonalizationParameters(const Entity& e) {
        // The entity itself is not used further; it matters just that a client-only local entity
        // with the same table exists.
        const Entity* clientKeys = nullptr;
        for (const Entity& other : p_.all) {
            if (other.kind == "local" && other.clientOnly && !other.table.empty() && other.table == e.table)
                clientKeys = &other;
        }
        if (!clientKeys)
            entityFinding(e, "table \"" + e.table + "\" is not the table of a client-only local entity");
        if (!e.keys.empty())
            entityFinding(e, "personalisation parameters have no key");
        for (const Attribute& a : e.attributes) {
            if (a.personalization < 0 || a.personalization > 3)
                attributeFinding(e, a, "personalization " + std::to_string(a.personalization) + " is not 0, 1, 2 or 3");
            // An attribute with the value 3 is not held to the rules of a key. The boolean
            // companions have to carry it: with 0, 1 or 2 they would themselves be asked to be
            // texts and to have companions.
            if (a.personalization == 3)
                continue;
            if (a.type != "string" && a.type != "string?")
                attributeFinding(e, a, "a personalisation key is a text");
            const Attribute* companion = e.attribute(a.name + "UserDefined");
            if (!companion || companion->type != "boolean")
                attributeFinding(e, a, "a personalisation key needs its boolean companion " + a.name + "UserDefined");
        }
    }

    // Goes through the operations in order. Those of a system entity leave early, then come the
    // operations that are not queries, and the part after that is about finders alone, with an
    // exit of its own for result sets.
    void checkOperations(const Entity& e) {
        int expected = 1;
        int localCreates = 0;
        checkOperationTail(e);
        for (const Operation& op : e.operations) {
            // Ids must run 1, 2, 3 in the order of the list. The expected value follows the
            // position, so the ids 1, 3, 3 give one finding, for the second operation.
            if (op.id != expected)
                operationFinding(
                    e, op, "id " + std::to_string(op.id) + " is out of order; expected " + std::to_string(expected));
            ++expected;
            if (!op.inMetadata && e.kind != "system")
                operationFinding(e, op, "only a system entity's metadata leaves out one of its finders");
            // A system entity's operations are its metadata's list; its own base class serves them, but for the
            // finders whose stored texts the model states (checked below).
            if (e.kind == "system" && !(op.kind == "query" && op.text))
                continue;
            checkParameterTypes(e, op);
            if (op.kind == "instance")
                operationFinding(e, op, "only system entities state instance operations");
            if (op.kind != "query") {
                if (e.kind == "local") {
                    // The base's create, listed in the metadata; a local entity records nothing for the server.
                    if (op.kind != "create")
                        operationFinding(e, op, "a local entity's only operation is the base's create");
                    else if (op.name != "create" || !op.parameters.empty() || op.returns != "void" || op.isDefault)
                        operationFinding(e, op,
                                         "a local entity's create is the base's: named \"create\", without "
                                         "parameters, returning \"void\", not a default operation");
                    else if (++localCreates > 1)
                        operationFinding(e, op, "a local entity lists its create once");
                } else if (e.kind != "replicated") {
                    operationFinding(e, op, "only replicated and local entities have create operations, and only "
                                            "replicated ones update and delete operations");
                }
                // Holds for operations of every kind except queries: they run no statement of
                // their own, so SQL pieces in the model would be ignored.
                if (op.single || !op.where.empty() || !op.bind.empty())
                    operationFinding(e, op, "an operation has no SQL");
                continue;
            }
            // The test reads the condition in op.where, so it is left out for finders that run a
            // stated text or the derived text of a relationship.
            if (!op.text && op.relationship.empty())
                checkDateBindings(e, op);
            // The statement to count in has three sources: the stated text as it is, the derived
            // text for a relationship's finder, and otherwise just the condition, because that is
            // where such a finder has its placeholders.
            const std::string sql = op.text ? *op.text : !op.relationship.empty() ? finderText(e, &op) : op.where;
            // Counts question marks one by one; a parameter used twice needs two entries in the
            // bind list, so the number of parameters is not what is compared.
            const auto placeholders = std::count(sql.begin(), sql.end(), '?');
            if (static_cast<std::size_t>(placeholders) != op.bind.size())
                operationFinding(e, op,
                                 std::to_string(placeholders) + " placeholders but " + std::to_string(op.bind.size()) +
                                     " bound parameters");
            for (const std::string& name : op.bind) {
                const bool declared = std::any_of(op.parameters.begin(), op.parameters.end(),
                                                  [&](const Parameter& parameter) { return parameter.name == name; });
                if (!declared)
                    operationFinding(e, op, "binds " + name + ", which is not a parameter");
            }
            // The bind list may repeat a parameter or take them in another order than the arguments, but a
            // parameter it leaves out would be an argument the finder silently ignores.
            // A parameter the model states as unused is left out on purpose, and only then.
            for (const Parameter& parameter : op.parameters) {
                // Two of the four combinations are fine: bound and not stated unused, or stated
                // unused and not bound. The other two have a finding each, so the mark cannot stay
                // behind when a parameter comes into use.
                const bool bound = std::find(op.bind.begin(), op.bind.end(), parameter.name) != op.bind.end();
                const bool unused =
                    std::find(op.unused.begin(), op.unused.end(), parameter.name) != op.unused.end();
                if (!bound && !unused)
                    operationFinding(e, op, "parameter " + parameter.name + " is bound to no placeholder");
                if (bound && unused)
                    operationFinding(e, op, "parameter " + parameter.name + " is stated unused but is bound");
            }
            for (const std::string& name : op.unused) {
                if (std::none_of(op.parameters.begin(), op.parameters.end(),
                                 [&](const Parameter& parameter) { return parameter.name == name; }))
                    operationFinding(e, op, "states " + name + " unused, which is not a parameter");
            }
            // A result-set finder does not return entities, so the tests of select list, return
            // type and business key below do not apply to it.
            if (op.resultSet()) {
                checkResultSet(e, op);
                continue;
            }
            if (!op.columns.empty())
                operationFinding(e, op, std::string("result columns belong to a finder that returns \"") +
                                            kQueryResultSetType + "\"");
            // A stated select list is allowed when it repeats the derived one exactly; the
            // generated reading of the columns depends on that order.
            if (op.select && *op.select != selectList(e, "x"))
                operationFinding(e, op,
                                 "select list \"" + *op.select + "\" differs from the derived \"" + selectList(e, "x") +
                                     "\"; an aggregate select list needs its result columns and the return type \"" +
                                     kQueryResultSetType + "\"");
            const std::string list = e.name + "*";
            // A single finder returns the entity's name and a list finder the name with a star:
            // "order" against "order*".
            if (op.single ? op.returns != e.name : op.returns != list)
                operationFinding(e, op,
                                 "returns \"" + op.returns + "\"; expected \"" + (op.single ? e.name : list) + "\"");
            checkPrimaryKeyFinder(e, op);
        }
        // Comes after the loop because it compares the operations in pairs.
        checkSharedStatements(e);
    }

    // Finders may share one statement under different names (their traces tell them apart), but then they bind
    // the same kinds of values: the same statement with other parameter types is two readings of one text.
    void checkSharedStatements(const Entity& e) {
        // Lists the types in the order of the bind list, not of the parameters, since that is the
        // order in which values meet placeholders. A parameter bound twice appears twice; a bound
        // name that is no parameter adds nothing and has been reported already.
        auto types = [](const Operation& op) {
            std::vector<std::string> out;
            for (const std::string& name : op.bind) {
                for (const Parameter& parameter : op.parameters) {
                    if (parameter.name == name)
                        out.push_back(parameter.type);
                }
            }
            return out;
        };
        for (std::size_t i = 0; i < e.operations.size(); ++i) {
            const Operation& op = e.operations[i];
            if (op.kind != "query" || !op.relationship.empty())
                continue;
            // The complete statement is compared, so two finders with the same condition but a
            // different order clause are not the same statement.
            const std::string text = finderText(e, &op);
            // Looks just at the operations before this one, so a pair is compared once and the
            // later finder is reported. With three finders on one text the third can be reported
            // against both of the others.
            for (std::size_t j = 0; j < i; ++j) {
                const Operation& earlier = e.operations[j];
                // A single finder and a list finder are not treated as sharing a statement, even
                // when the text is equal.
                if (earlier.kind != "query" || !earlier.relationship.empty() || earlier.single != op.single ||
                    finderText(e, &earlier) != text)
                    continue;
                if (types(earlier) != types(op))
                    operationFinding(e, op, "runs the statement of " + earlier.name + " with other parameter types");
            }
        }
    }

    // The business-key finder of an entity with a business-key index takes that index's attributes, in index order,
    // and tests their columns in that order: a finder that took them in another order would look up another row.
    void checkPrimaryKeyFinder(const Entity& e, const Operation& op) {
        // A stated text is left alone because the columns are read from op.where, and a
        // relationship's finder follows its own rule.
        if (op.name != "findByPrimaryKey" || op.text || !op.relationship.empty() || !e.hasAttributes)
            return;
        const auto index = std::find_if(e.indexes.begin(), e.indexes.end(),
                                        [](const Index& each) { return each.name == "findByPrimaryKeyIndex"; });
        if (index == e.indexes.end())
            return;
        std::vector<std::string> parameters;
        for (const Parameter& parameter : op.parameters)
            parameters.push_back(parameter.name);
        std::vector<std::string> columns;
        for (const std::string& name : index->attributes) {
            const Attribute* a = e.attribute(name);
            // An attribute that is missing or has no column leaves an empty text in its place, so
            // the columns after it keep their positions and the comparison fails instead of
            // shifting.
            columns.push_back(a && a->column ? *a->column : "");
        }
        auto joined = [](const std::vector<std::string>& names) {
            std::string out;
            for (const std::string& name : names)
                out += (out.empty() ? "" : ", ") + name;
            return out;
        };
        // Arguments and bind list must both equal the index's attributes, order included. For an
        // index over country and number, a finder that takes number and country is reported even
        // if its bind list puts them right.
        if (parameters != index->attributes || op.bind != index->attributes)
            operationFinding(e, op, "takes (" + joined(parameters) + ") and binds (" + joined(op.bind) +
                                        "), not the attributes of index findByPrimaryKeyIndex in order (" +
                                        joined(index->attributes) + ")");
        else if (quotedNames(op.where) != columns)
            operationFinding(e, op, "tests the columns (" + joined(quotedNames(op.where)) +
                                        "), not those of index findByPrimaryKeyIndex in order (" + joined(columns) +
                                        ")");
    }

    // A stated tail: generic operations of a local or replicated entity, each once, none of them also one of the model's own.
    void checkOperationTail(const Entity& e) {
        // These two flags have nothing to do with the tail; they stand before the return so that
        // they are tested for entities without a tail as well.
        if (e.refuseWideTexts && e.kind != "local")
            entityFinding(e, "only a local entity states refuseWideTexts");
        if (e.refreshNewObjects && e.kind != "local")
            entityFinding(e, "only a local entity states refreshNewObjects");
        if (!e.operationTail)
            return;
        if (e.kind != "local" && e.kind != "replicated") {
            entityFinding(e, "only a local or replicated entity states an operationTail");
            return;
        }
        const bool replicated = e.kind == "replicated";
        // The plain create has to be supported before its name may stand in the tail.
        // checkReplicated() reads the same pair from the other side and then asks for no default
        // create.
        if (replicated && e.plainCreate != "supported" &&
            std::find(e.operationTail->begin(), e.operationTail->end(), "create") != e.operationTail->end())
            entityFinding(e, "operationTail lists create, but the entity's plain create is not supported (plainCreate)");
        std::set<std::string> seen;
        for (const std::string& name : *e.operationTail) {
            // Which names are allowed depends on the kind, and the two messages list them; a name
            // added to either function has to be added to its message too. The tests form a chain,
            // so a name that is not generic is not also reported as a repetition.
            if (!(replicated ? replicatedTailOperation(name) : localTailOperation(name)))
                entityFinding(e, "operationTail names " + name +
                                     (replicated ? ", which is no generic operation of a replicated entity (create, "
                                                   "refresh, _pk, submitPending, cancelPending, "
                                                   "submitPendingOperations, cancelPendingOperations, save, "
                                                   "findWithQuery, getSize)"
                                                 : ", which is no generic operation of a local entity (refresh, _pk, "
                                                   "save, findWithQuery, getSize)"));
            else if (!seen.insert(name).second)
                entityFinding(e, "operationTail names " + name + " twice");
            else if (name == "_pk" && e.compositeKey())
                entityFinding(e, "operationTail names _pk, but the key of a composite-key entity is its key object "
                                 "(" + e.keyClass + "), which the metadata does not list");
            else if (std::any_of(e.operations.begin(), e.operations.end(),
                                 [&](const Operation& op) { return op.name == name && op.inMetadata; }))
                entityFinding(e, "operationTail names " + name + ", which is also an operation of the model");
        }
    }

    // A composite key: its class is a structure of the entity's family that holds the key attributes, of the same
    // types, in key order; the key attributes are texts or numbers that the caller sets.
    void checkKeyClass(const Entity& e) {
        // The early returns go from the outside in: without a name, a class or the right
        // attributes in the right order, the comparison of the parts below would have nothing
        // reliable to compare.
        if (e.keyClass.empty()) {
            entityFinding(e, "a composite key names its key class (keyClass)");
            return;
        }
        const Entity* keyClass = p_.entity(e.keyClass);
        if (!keyClass || keyClass->kind != "structure" || !keyClass->hasAttributes) {
            entityFinding(e, "key class " + e.keyClass + " is not a generated structure of the package");
            return;
        }
        // Entities of one family stand in the same file, so the file name decides this. It does
        // not end the check, because the attributes can still be compared.
        if (keyClass->file != e.file)
            entityFinding(e, "key class " + e.keyClass + " is not in the entity's family");
        std::vector<std::string> keyNames;
        for (const Attribute& a : keyClass->attributes)
            keyNames.push_back(a.name);
        // The order counts as well as the names: the keys a, b and a class that holds b, a are a
        // finding.
        if (keyNames != e.keys) {
            entityFinding(e, "key class " + e.keyClass + " does not hold the key attributes in key order");
            return;
        }
        for (const Attribute& part : keyClass->attributes) {
            const Attribute* a = e.attribute(part.name);
            if (!a)
                continue;  // reported with the key list
            if (a->type != part.type)
                attributeFinding(e, *a, "has the type " + a->type + " but " + part.type + " in key class " +
                                            e.keyClass);
            // The nullable forms "string?" and "long?" are refused too, as the comparison is with
            // the exact type.
            if (a->type != "string" && a->type != "long")
                attributeFinding(e, *a, "a part of a composite key is a string or a long");
            if (a->scheme != 0)
                attributeFinding(e, *a, "a part of a composite key is set by the caller (no generated scheme)");
        }
    }

    // Finder parameters are scalars of the kinds the binder knows; an operation may also take a list of one of the
    // package's structures, recorded as its JSON array.
    void checkParameterTypes(const Entity& e, const Operation& op) {
        // One name, one value: the record is a JSON object of the parameters and each has its read-back getter.
        std::set<std::string> names;
        for (const Parameter& parameter : op.parameters) {
            if (!names.insert(parameter.name).second)
                operationFinding(e, op, "parameter " + parameter.name + " is named twice");
        }
        for (const Parameter& parameter : op.parameters) {
            // A type that the binder knows needs nothing more. The rest of the loop is about lists
            // of structures, which just operations other than queries may take.
            if (parameterKind(parameter.type))
                continue;
            const std::string listed = structureListOf(parameter.type);
            if (op.kind == "query" || listed.empty()) {
                operationFinding(e, op, "parameter " + parameter.name + ": type \"" + parameter.type +
                                            "\" is not a type the binder knows");
                continue;
            }
            const Entity* structure = p_.entity(listed);
            // A structure that is missing and one that is declared without attributes get
            // different messages, because the second needs its attributes and not a new name.
            if (!structure || structure->kind != "structure")
                operationFinding(e, op, "parameter " + parameter.name + " lists " + listed +
                                            ", which is not a structure of the package");
            else if (!structure->hasAttributes)
                operationFinding(e, op, "parameter " + parameter.name + " lists " + listed +
                                            ", which is not generated yet (a catalogue-level entry)");
        }
    }

    // A result-set finder: a list query whose select list is the model's own aggregate expression, one typed
    // result column per select item.
    void checkResultSet(const Entity& e, const Operation& op) {
        // This finding does not end the check, while a missing column list or select list does:
        // the count below needs both of them.
        if (op.single)
            operationFinding(e, op, "a result-set finder is a list query");
        if (op.columns.empty()) {
            operationFinding(e, op, "a result-set finder needs its typed result columns");
            return;
        }
        if (!op.select || op.select->empty()) {
            operationFinding(e, op, "a result-set finder states its aggregate select list");
            return;
        }
        // The items and the result columns are matched by position, so their numbers have to
        // agree: a select list with two items and three typed columns would leave one column
        // without a value.
        const std::size_t items = selectItemCount(*op.select);
        if (items != op.columns.size())
            operationFinding(e, op, "select list \"" + *op.select + "\" has " + std::to_string(items) +
                                        " items but " + std::to_string(op.columns.size()) + " result columns");
        for (const ResultColumn& column : op.columns) {
            if (column.name.empty())
                operationFinding(e, op, "a result column needs its name");
            if (!parameterKind(column.type))
                operationFinding(e, op, "result column \"" + column.name + "\": type \"" + column.type +
                                            "\" is not a type the binder knows");
        }
    }

    // Checks what belongs to the package and not to one entity. Findings about a list carry the
    // package's file, and those about an entity that a list lacks carry the entity's file.
    void checkPackage() {
        const std::string where = p_.file + ": ";
        // Goes over pointers, so that two fields of the package can share one test without being
        // copied.
        for (const std::string* name : {&p_.cppNamespace, &p_.classPrefix}) {
            if (!isIdentifier(*name))
                out_.push_back(where + "\"" + *name + "\" is not an identifier");
        }
        // A set for the lookups here and in the publications below. It hides repetitions, which
        // come to light in checkCatalogue(), where the lists are compared in order.
        std::set<std::string> listed(p_.entities.begin(), p_.entities.end());
        for (const std::string& name : p_.entities) {
            const Entity* e = p_.entity(name);
            if (!e)
                out_.push_back(where + "the entity list names " + name + ", which no family declares");
            else if (!e->isEntityKind())
                out_.push_back(where + "the entity list names " + name + ", which is a " + e->kind);
        }
        for (const Entity& e : p_.all) {
            if (e.isEntityKind() && listed.count(e.name) == 0)
                out_.push_back(e.file + ": entity " + e.name + ": not in the package's entity list");
        }
        checkCatalogue();
        for (const Publication& publication : p_.publications) {
            // The model states the number of members separately, and the two have to be kept in
            // step; a repeated member counts here like any other.
            if (publication.count != static_cast<int>(publication.members.size()))
                out_.push_back(where + "publication " + publication.name + ": count " +
                               std::to_string(publication.count) + " but " +
                               std::to_string(publication.members.size()) + " members");
            for (const std::string& member : publication.members) {
                if (listed.count(member) == 0)
                    out_.push_back(where + "publication " + publication.name + ": member " + member +
                                   " is not in the entity list");
            }
        }
    }

    // The package-wide invariants: ids without gaps, the class and entity lists, publications against the groups,
    // relationships against their ends and indexes.
    void checkCatalogue() {
        const std::string where = p_.file + ": ";
        // Negative ids stand for missing ones and are left out; run() has reported them.
        std::set<int> ids;
        for (const Entity& e : p_.all) {
            if (e.isEntityKind() && e.id >= 0)
                ids.insert(e.id);
        }
        // Counts from 0 to the largest id in use, so the ids 0, 1 and 3 give one finding, for 2.
        // The test for an empty set must come first, because rbegin() of an empty set may not be
        // read.
        for (int id = 0; !ids.empty() && id <= *ids.rbegin(); ++id) {
            if (ids.count(id) == 0)
                out_.push_back(where + "entity id " + std::to_string(id) + " is missing: ids run without gaps");
        }
        std::set<std::string> seen;
        std::vector<std::string> entitiesByClass;
        // Collects the entities in the order of their classes while it checks the names, for the
        // comparison with the entity list below. Structures and other classes that are no entities
        // are left out of that order.
        for (const std::string& name : p_.classes) {
            if (!seen.insert(name).second)
                out_.push_back(where + "the class list names " + name + " twice");
            // A class name is the prefix and the entity's name: with the prefix "Ab" the class
            // "AbOrder" stands for "Order". A name without the prefix cannot belong to the package
            // and is reported like an unknown one.
            const Entity* e =
                name.rfind(p_.classPrefix, 0) == 0 ? p_.entity(name.substr(p_.classPrefix.size())) : nullptr;
            if (!e)
                out_.push_back(where + "the class list names " + name + ", which no family declares");
            else if (e->isEntityKind())
                entitiesByClass.push_back(e->name);
        }
        for (const Entity& e : p_.all) {
            if (seen.count(p_.className(e)) == 0)
                out_.push_back(e.file + ": entity " + e.name + ": class " + p_.className(e) +
                               " is not in the package's class list");
        }
        // Compares order as well as content, so a single entity in the wrong place is enough for
        // the finding; it is one line for the whole list.
        if (entitiesByClass != p_.entities)
            out_.push_back(where + "the entity list is not the class list's entities in class order");
        std::set<std::string> groups;
        std::map<std::string, int> memberships;
        for (const Publication& publication : p_.publications) {
            if (!groups.insert(publication.name).second)
                out_.push_back(where + "publication " + publication.name + " is declared twice");
            std::set<std::string> members;
            for (const std::string& member : publication.members) {
                if (!members.insert(member).second)
                    out_.push_back(where + "publication " + publication.name + ": member " + member + " twice");
                const Entity* e = p_.entity(member);
                // An unknown member is passed over here, since checkPackage() reports members that
                // are not in the entity list.
                if (!e)
                    continue;
                if (e->kind == "syncParameters" || e->table.rfind("co_", 0) == 0)
                    out_.push_back(where + "publication " + publication.name + ": " + member +
                                   " is client-only and belongs to no publication");
                if ((e->kind == "replicated" || e->kind == "local") && e->group != publication.name)
                    out_.push_back(where + "publication " + publication.name + ": " + member + " names the group " +
                                   e->group);
                // Counts the publications of a pull query other than that of its own group, which
                // is "unsubscribe" by the rule in checkCatalogueEntry(). The loop over the
                // entities below expects exactly one.
                if (e->kind == "pullQuery" && publication.name != e->group)
                    ++memberships[member];
            }
        }
        for (const Entity& e : p_.all) {
            // A package without publications has no memberships to compare; leaving at the first
            // entity keeps its groups from being reported as unknown.
            if (p_.publications.empty())
                break;
            if ((e.kind == "replicated" || e.kind == "local") && !e.group.empty() && groups.count(e.group) != 0) {
                // The condition above has made sure that a publication with this name exists, so
                // the result of the search can be used without a test. Without that condition a
                // wrong group would lead to reading past the end of the list.
                const auto& members =
                    std::find_if(p_.publications.begin(), p_.publications.end(), [&](const Publication& x) {
                        return x.name == e.group;
                    })->members;
                if (std::find(members.begin(), members.end(), e.name) == members.end())
                    entityFinding(e, "not a member of its group's publication " + e.group);
            } else if ((e.kind == "replicated" || e.kind == "local") && !e.group.empty()) {
                entityFinding(e, "group " + e.group + " is not a publication");
            }
            // The brackets create a count of 0 for a pull query that no publication has named, so
            // it is reported as a member of 0 groups.
            if (e.kind == "pullQuery" && memberships[e.name] != 1)
                entityFinding(e, "a pull query is a member of exactly one business group, not " +
                                     std::to_string(memberships[e.name]));
        }
        for (const Relationship& r : p_.relationships) {
            const Entity* parent = p_.entity(r.parent);
            const Entity* child = p_.entity(r.child);
            const std::string what = where + "relationship " + r.parent + "." + r.parentEnd + ": ";
            if (!parent || !child) {
                out_.push_back(what + "an end's entity is not declared");
                continue;
            }
            if (r.cascade != "save,create,update,delete" && r.cascade != "none")
                out_.push_back(what + "cascade \"" + r.cascade + "\" is not known");
            // The foreign key's index must be the last of the child's list, have the name of the
            // foreign key and cover it alone. The test for an empty list stands first because
            // back() may not be called on one.
            if (child->indexes.empty() || child->indexes.back().name != r.foreignKey ||
                child->indexes.back().attributes != std::vector<std::string>{r.foreignKey})
                out_.push_back(what + "the child " + r.child + " ends its index list with an index " + r.foreignKey +
                               " on that attribute");
            // Entries without attributes cannot show their end, so the question is left open for
            // them. This loop finds relationships that the package lists and an entity lacks; the
            // opposite case is found in checkRelationships().
            if (parent->hasAttributes) {
                const Attribute* end = parent->attribute(r.parentEnd);
                // The ends that the entities do declare are checked with the entities.
                if (!end || !end->association)
                    out_.push_back(what + "the parent " + r.parent + " has no end " + r.parentEnd);
            }
            if (child->hasAttributes) {
                const Attribute* end = child->attribute(r.childEnd);
                if (!end || !end->association)
                    out_.push_back(what + "the child " + r.child + " has no end " + r.childEnd);
            }
        }
    }

    // A reference and not a copy: the package must outlive the checker. The pointers to entities
    // and attributes that the checks work with are looked up in it, and the pass does not change
    // it.
    const Package& p_;
    std::vector<std::string> out_;
    // Questions that cannot be answered until another entity has its attributes. They are kept
    // apart from the findings because an incomplete package may still be valid.
    std::vector<std::string> notices_;
};

}  // namespace

// The checker lives for this one expression, so no state is carried from one call to the next.
std::vector<std::string> findings(const Package& package) {
    return Checker(package).run();
}

// Goes through the whole model again, so calling both functions costs two passes.
std::vector<std::string> notices(const Package& package) {
    return Checker(package).notices();
}

// Returns quietly when there are no findings and otherwise throws them together, so that the
// caller sees the complete list at once. Notices are not part of it.
void check(const Package& package) {
    const auto found = findings(package);
    if (found.empty())
        return;
    std::string message;
    // The line break goes in front of each line except the first, so the message neither starts
    // nor ends with one.
    for (const std::string& line : found)
        message += (message.empty() ? "" : "\n") + line;
    throw ModelError{message};
}

}  // namespace codegen
