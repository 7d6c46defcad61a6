#include "codegen/Emit.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>

#include "codegen/Sql.h"

namespace codegen {

namespace {

// C++ keywords and alternative tokens, and the names the object root and the generated classes take.
const std::set<std::string>& reservedNames() {
    static const std::set<std::string> names = {
        "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch",
        "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval", "constexpr",
        "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype", "default", "delete",
        "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for",
        "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
        "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register", "reinterpret_cast",
        "requires", "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast", "struct", "switch",
        "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid", "typename", "union",
        "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq",
        // Taken by the object root and the generated classes.
        "id", "description", "hash", "isEqual", "className", "toString", "info", "state"};
    return names;
}

[[noreturn]] void fail(const Entity& e, const std::string& what, const std::string& message) {
    throw ModelError{e.file + ": entity " + e.name + (what.empty() ? "" : " " + what) + ": " + message};
}

std::string setterName(const std::string& member) {
    if (member.empty())
        return "set";
    std::string out = "set" + member;
    out[3] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[3])));
    return out;
}

// A UTF-16 literal of the text.
std::string u16(const std::string& text) {
    std::string out = "u\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (c == '\t') {
            out += "\\t";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// The file's name without its folder: generated texts do not depend on where the checkout lies.
std::string fileName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string baseType(const std::string& type) {
    return !type.empty() && type.back() == '?' ? type.substr(0, type.size() - 1) : type;
}

// The C++ face of an attribute type: value type, setter argument and the typed-access family of the base.
struct CppType {
    std::string value;
    std::string argument;
    std::string family;
    bool large = false;
};

bool cppType(const std::string& type, CppType& out) {
    const bool nullable = !type.empty() && type.back() == '?';
    const std::string base = baseType(type);
    struct Row {
        const char* base;
        const char* plain;
        const char* family;
        const char* nullableValue;  // nullptr: boxed (platform::ObjectPtr)
    };
    static constexpr Row kRows[] = {
        {"string", "std::u16string", "String", "std::optional<std::u16string>"},
        {"char", "char16_t", "Char", "std::optional<std::u16string>"},
        {"binary", "std::vector<uint8_t>", "Binary", "std::optional<std::vector<uint8_t>>"},
        {"boolean", "bool", "Boolean", nullptr},
        {"byte", "int8_t", "Byte", nullptr},
        {"short", "int16_t", "Short", nullptr},
        {"int", "int32_t", "Int", nullptr},
        {"long", "int64_t", "Long", nullptr},
        {"float", "float", "Float", nullptr},
        {"double", "double", "Double", nullptr},
        {"integer", "platform::Decimal", "Integer", "std::optional<platform::Decimal>"},
        {"decimal", "platform::Decimal", "Decimal", "std::optional<platform::Decimal>"},
        {"date", "platform::Date", "Date", "std::optional<platform::Date>"},
        {"time", "platform::Date", "Time", "std::optional<platform::Date>"},
        {"dateTime", "platform::Date", "DateTime", "std::optional<platform::Date>"},
    };
    if (base == "bigString" || base == "bigBinary") {
        out = {"platform::ObjectPtr", "", "LargeObject", true};
        return true;
    }
    for (const Row& row : kRows) {
        if (base != row.base)
            continue;
        if (!nullable) {
            const std::string plain = row.plain;
            const bool byValue = plain.find("std::") != 0 && plain.find("platform::Decimal") != 0;
            out = {plain, byValue ? plain : "const " + plain + "&", row.family};
        } else {
            const std::string value = row.nullableValue ? row.nullableValue : "platform::ObjectPtr";
            out = {value, "const " + value + "&", std::string("Nullable") + row.family};
        }
        return true;
    }
    return false;
}

// The argument type of a query or operation parameter: a scalar of a kind the binder knows, or (operations only) a
// list of structures of the package.
std::string argumentType(const Entity& e, const Operation& op, const Parameter& parameter) {
    if (const ParameterKind* kind = parameterKind(parameter.acceptsNil ? parameter.type + "?" : parameter.type))
        return kind->argument;
    if (op.kind != "query" && !structureListOf(parameter.type).empty())
        return "const objectlayer::generated::ObjectListPtr&";
    fail(e, "operation " + op.name + " parameter " + parameter.name, "type " + parameter.type + " is not supported");
}

// What each entity kind becomes: its place in the emitted file (a companion class before the classes that
// name it), its runtime base class and its metadata kind. Replicated and local
// entities share the last place and keep their order in the model.
struct KindTraits {
    const char* kind;
    int rank;
    const char* runtimeBase;
    const char* descriptorKind;
    const char* catalogueKind;  // the CatalogueKind of the package's catalogue table
    const char* catalogueBase;  // the device class the entity's class derives from (system entities name theirs)
};
constexpr KindTraits kKinds[] = {
    {"pullQuery", 0, "ZYRGeneratedPullQuery", "PullQueryEntity", "PullQuery", "ZYRAbstractROEntity"},
    {"subscription", 1, "ZYRGeneratedStructure", "Structure", "", ""},
    {"syncParameters", 2, "ZYRGeneratedSynchronizationParameters", "SynchronizationParameters",
     "SynchronizationParameters", "ZYRAbstractSynchronizationParameters"},
    {"structure", 3, "ZYRGeneratedStructure", "Structure", "", ""},
    {"personalizationParameters", 3, "ZYRGeneratedPersonalizationParameters", "Structure", "", ""},
    {"replicated", 4, "ZYRGeneratedEntityRBS", "ReplicatedEntity", "Replicated", "ZYRAbstractEntityRBS"},
    {"local", 4, "ZYRGeneratedLocalEntity", "LocalEntity", "Local", "ZYRAbstractLocalEntity"},
    // Without attributes catalogue-level only; with them the class derives from its generatedBase and the
    // metadata kind follows its flags (systemDescriptorKind).
    {"system", 4, "", "", "System", ""},
};

const KindTraits& kindTraits(const Entity& e) {
    for (const KindTraits& traits : kKinds) {
        if (e.kind == traits.kind)
            return traits;
    }
    fail(e, "kind", "\"" + e.kind + "\" is not a kind of entity");
}

int kindRank(const Entity& e) { return kindTraits(e).rank; }
// The base of the generated class: the kind's, or the entity's own class template over the class.
std::string runtimeBase(const Entity& e, const std::string& className) {
    if (!e.generatedBase.empty())
        return e.generatedBase + "<" + className + ">";
    return kindTraits(e).runtimeBase;
}
// A system entity's metadata is that of a replicated entity when it keeps pending changes, else a local one's.
const char* descriptorKind(const Entity& e) {
    if (e.kind == "system")
        return e.allowPending ? "ReplicatedEntity" : "LocalEntity";
    return kindTraits(e).descriptorKind;
}

const Attribute* syncParameter(const Entity& e) {
    for (const Attribute& a : e.attributes) {
        if (a.syncParameter)
            return &a;
    }
    return nullptr;
}

// The single key of a row entity when it is a text (a user name) rather than a number.
const Attribute* textKey(const Entity& e) {
    if (e.kind != "replicated" && e.kind != "local" && e.kind != "pullQuery")
        return nullptr;
    const Attribute* key = surrogateKey(e);
    return key && baseType(key->type) == "string" ? key : nullptr;
}

bool isPersonalizationKey(const Entity& e, const Attribute& a) {
    return e.kind == "personalizationParameters" && a.personalization != 3;
}

bool isGenericFindAll(const Operation& op) {
    return op.kind == "query" && op.name == "findAll" && op.parameters.empty() && op.where.empty() &&
           op.orderBy.empty() && !op.single;
}

// The queries that get a finder of their own: a system entity's only when the model stores its text (its other
// queries are its base template's, listed in its metadata).
bool hasFinder(const Entity& e, const Operation& op) {
    if (op.kind != "query" || isGenericFindAll(op))
        return false;
    return e.kind != "system" || op.text.has_value();
}

// The family's entities with their companions, in the order the tables must be written (companions first).
struct FamilyView {
    const Package& package;
    std::vector<const Entity*> ordered;
    std::vector<std::string> tags;  // per ordered entity: the suffix of its file-local tables' names

    const Entity* companion(const Entity& root, const std::string& kind) const {
        for (const Entity* e : ordered) {
            if (e->kind == kind && e->root == root.name)
                return e;
        }
        return nullptr;
    }
    std::string tag(const Entity& e) const {
        for (std::size_t i = 0; i < ordered.size(); ++i) {
            if (ordered[i] == &e)
                return tags[i];
        }
        return "?";
    }
};

class FamilyWriter {
  public:
    FamilyWriter(const Package& package, const Family& family, std::string includePrefix)
        : view_{package, {}, {}}, family_(family), includePrefix_(std::move(includePrefix)) {
        for (const std::string& name : family.entities) {
            const Entity* e = package.entity(name);
            if (e && e->hasAttributes)
                view_.ordered.push_back(e);
        }
        std::stable_sort(view_.ordered.begin(), view_.ordered.end(),
                         [](const Entity* a, const Entity* b) { return kindRank(*a) < kindRank(*b); });
        // The tags name the source's file-local tables; the family's name in them keeps them apart from
        // another family's where the build compiles several families' sources as one translation unit.
        std::string prefix;
        for (char ch : family.name)
            prefix += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        for (std::size_t i = 0; i < view_.ordered.size(); ++i)
            view_.tags.push_back(prefix + "_" + std::to_string(i));
    }

    std::vector<GeneratedFile> run() {
        header_
            << "// Generated by tools/codegen from " << fileName(family_.file) << ": do not edit.\n"
            << "// The classes of the family " << family_.name << " of the package " << view_.package.name
            << ".\n#pragma once\n\n#include <cstdint>\n#include <memory>\n#include <optional>\n#include <string>\n\n"
            << "#include \"objectlayer/persistence/ZYRGeneratedEntity.h\"\n";
        // Each irregular class's base template has a header of its own name.
        std::set<std::string> bases;
        for (const Entity* e : view_.ordered) {
            if (!e->generatedBase.empty() && bases.insert(e->generatedBase).second)
                header_ << "#include \"objectlayer/persistence/" << e->generatedBase << ".h\"\n";
        }
        if (std::any_of(view_.ordered.begin(), view_.ordered.end(),
                        [](const Entity* e) { return e->kind == "personalizationParameters"; }))
            header_ << "#include \"objectlayer/query/personalisation/ZYRGeneratedPersonalizationParameters.h\"\n";
        header_ << "\nnamespace " << view_.package.cppNamespace << " {\n\n";
        for (const Entity* e : view_.ordered)
            header_ << "class " << view_.package.className(*e) << ";\n";
        // The other ends of relationships that live in other families.
        std::set<std::string> otherFamilies;
        for (const Entity* e : view_.ordered) {
            for (const Attribute& a : e->attributes) {
                const Entity* other = linkedEnd(*e, a);
                if (!other || inFamily(*other))
                    continue;
                header_ << "class " << view_.package.className(*other) << ";\n";
                if (const Family* family = view_.package.familyOf(other->name))
                    otherFamilies.insert(family->name);
            }
            // The structures that stored lists hold, and those that operation parameters list, for their JSON
            // lists.
            for (const Attribute& a : e->attributes) {
                const Entity* structure = a.association ? nullptr : view_.package.entity(structureListOf(a.type));
                const Family* family = structure && !inFamily(*structure) ? view_.package.familyOf(structure->name)
                                                                           : nullptr;
                if (family && family->emitted)
                    otherFamilies.insert(family->name);
            }
            for (const Operation& op : e->operations) {
                for (const Parameter& parameter : op.parameters) {
                    const Entity* structure = parameterKind(parameter.type) || op.kind == "query"
                                                  ? nullptr
                                                  : view_.package.entity(structureListOf(parameter.type));
                    const Family* family = structure && !inFamily(*structure)
                                               ? view_.package.familyOf(structure->name)
                                               : nullptr;
                    if (family && family->emitted)
                        otherFamilies.insert(family->name);
                }
            }
        }
        header_ << "\n";
        source_ << "// Generated by tools/codegen from " << fileName(family_.file) << ": do not edit.\n#include \""
                << includePrefix_ << "/" << family_.name << ".h\"\n\n#include \"" << includePrefix_ << "/"
                << packageFileName(view_.package) << ".h\"\n";
        for (const std::string& other : otherFamilies)
            source_ << "#include \"" << includePrefix_ << "/" << other << ".h\"\n";
        // Stored lists of structures read their JSON arrays.
        if (std::any_of(view_.ordered.begin(), view_.ordered.end(), [&](const Entity* e) {
                return std::any_of(e->attributes.begin(), e->attributes.end(),
                                   [&](const Attribute& a) { return storedStructureList(*e, a) != nullptr; });
            }))
            source_ << "#include \"objectlayer/json/ZYRJsonArray.h\"\n";
        source_ << "#include \"objectlayer/json/ZYRJsonObject.h\"\n#include \"objectlayer/query/ZYRQueryResultSet.h\"\n\n"
                << "namespace " << view_.package.cppNamespace << " {\n\nusing namespace objectlayer;\n\n";
        for (const Entity* e : view_.ordered) {
            writeTables(*e);
            writeClass(*e);
        }
        header_ << "}  // namespace " << view_.package.cppNamespace << "\n";
        source_ << members_.str() << "}  // namespace " << view_.package.cppNamespace << "\n";
        return {{family_.name + ".h", header_.str()}, {family_.name + ".cpp", source_.str()}};
    }

  private:
    std::string cls(const Entity& e) const { return view_.package.className(e); }

    bool inFamily(const Entity& e) const {
        return std::find(view_.ordered.begin(), view_.ordered.end(), &e) != view_.ordered.end();
    }
    // The other end of a relationship attribute when both ends are generated (its accessors and tables are
    // written only then; the metadata carries the relationship either way), else nullptr.
    const Entity* linkedEnd(const Entity& e, const Attribute& a) const {
        if (!a.association || !e.hasAttributes)
            return nullptr;
        const Entity* other = view_.package.entity(a.association->inverseEntity);
        return other && other->hasAttributes ? other : nullptr;
    }
    // The structure of a structure-list operation parameter, or nullptr for a scalar one.
    const Entity* listedStructure(const Entity& e, const Operation& op, const Parameter& parameter) const {
        if (parameterKind(parameter.type))
            return nullptr;
        const Entity* structure = view_.package.entity(structureListOf(parameter.type));
        if (!structure || structure->kind != "structure" || !structure->hasAttributes)
            fail(e, "operation " + op.name + " parameter " + parameter.name,
                 "type " + parameter.type + " names no generated structure of the package");
        return structure;
    }
    // The structure of a stored list-of-structures attribute (not a relationship), or nullptr.
    const Entity* storedStructureList(const Entity& e, const Attribute& a) const {
        if (a.association || structureListOf(a.type).empty() || (e.kind != "replicated" && e.kind != "local"))
            return nullptr;
        const Entity* structure = view_.package.entity(structureListOf(a.type));
        if (!structure || structure->kind != "structure" || !structure->hasAttributes)
            fail(e, "attribute " + a.name, "type " + a.type + " names no generated structure of the package");
        return structure;
    }

    // A row's stored lists of structures travel as JSON arrays through the structure's class delegate, both in the
    // row's column and in its JSON form.
    void writeStructureListJson(const Entity& e) {
        std::vector<std::pair<const Attribute*, const Entity*>> lists;
        for (const Attribute& a : e.attributes) {
            if (const Entity* structure = storedStructureList(e, a))
                lists.emplace_back(&a, structure);
        }
        if (lists.empty())
            return;
        const std::string c = cls(e);
        const std::string base = runtimeBase(e, c);
        header_ << "    platform::ObjectPtr getAttributeJson(int32_t id) override;\n"
                << "    void setAttributeJson(int32_t id, platform::ObjectPtr json) override;\n";
        members_ << "platform::ObjectPtr " << c << "::getAttributeJson(int32_t id) {\n";
        // No list is a NULL column (toJSONList itself answers the empty array for no list).
        for (const auto& [a, structure] : lists)
            members_ << "    if (id == kId" << memberName(a->name) << ") {\n        const auto list = "
                     << memberName(a->name) << "();\n        return list ? platform::ObjectPtr(" << cls(*structure)
                     << "::toJSONList(list)) : nullptr;\n    }\n";
        members_ << "    return " << base << "::getAttributeJson(id);\n}\n\n"
                 << "void " << c << "::setAttributeJson(int32_t id, platform::ObjectPtr json) {\n";
        for (const auto& [a, structure] : lists)
            members_ << "    if (id == kId" << memberName(a->name) << ") {\n        " << setterName(memberName(a->name))
                     << "(" << cls(*structure)
                     << "::fromJSONList(std::dynamic_pointer_cast<ZYRJsonArray>(json)));\n        return;\n    }\n";
        members_ << "    " << base << "::setAttributeJson(id, std::move(json));\n}\n\n";
    }

    // The position of a query among the class's finders (the order of its queries table).
    static std::size_t finderIndex(const Entity& e, const std::string& role) {
        std::size_t index = 0;
        for (const Operation& op : e.operations) {
            if (!hasFinder(e, op))
                continue;
            if (op.relationship == role)
                return index;
            ++index;
        }
        fail(e, "attribute " + role, "has no finder of its parent's rows");
    }
    int32_t idOf(const Entity& e, const std::string& name) const {
        const Attribute* a = e.attribute(name);
        if (!a)
            fail(e, "", "attribute " + name + " is missing");
        return a->id;
    }

    // The relationship tables of a class: its lists and its parent references.
    void writeRelationshipTables(const Entity& e) {
        const std::string t = view_.tag(e);
        std::ostringstream children;
        std::ostringstream parents;
        for (std::size_t i = 0; i < e.attributes.size(); ++i) {
            const Attribute& a = e.attributes[i];
            const Entity* other = linkedEnd(e, a);
            if (!other)
                continue;
            const Association& r = *a.association;
            if (r.parent) {
                const Attribute* role = other->attribute(r.inverseAttribute);
                if (!role || !role->association)
                    fail(e, "attribute " + a.name, "the child has no role " + r.inverseAttribute);
                children << "    {.attributeId = " << a.id << ", .child = &" << cls(*other)
                         << "::info, .childFinder = " << finderIndex(*other, role->name)
                         << ", .fkAttribute = " << u16(role->association->foreignKey) << ", .childRoleId = " << role->id
                         << ", .backReferenceOnLoad = " << (view_.package.backReferenceOnLoadOf(e) ? "true" : "false")
                         << "},\n";
                continue;
            }
            if (!r.copies.empty()) {
                source_ << "constexpr ZYRCopiedAttribute kCopies" << t << "_" << i << "[] = {";
                for (const CopiedAttribute& copy : r.copies)
                    source_ << "{" << idOf(e, copy.attribute) << ", " << idOf(*other, copy.parentAttribute) << "}, ";
                source_ << "};\n";
            }
            parents << "    {.roleId = " << a.id << ", .fkId = " << idOf(e, r.foreignKey)
                    << ", .validId = " << idOf(e, a.name + "Valid") << ", .parent = &" << cls(*other) << "::info";
            if (!r.copies.empty())
                parents << ", .copies = kCopies" << t << "_" << i;
            parents << "},\n";
        }
        if (!children.str().empty())
            source_ << "constexpr ZYRGeneratedChildren kChildren" << t << "[] = {\n" << children.str() << "};\n";
        if (!parents.str().empty())
            source_ << "constexpr ZYRGeneratedParent kParents" << t << "[] = {\n" << parents.str() << "};\n";
    }

    // The typed relationship members: a parent's list accessors, a child's parent reference.
    void writeRelationshipMembers(const Entity& e) {
        const std::string c = cls(e);
        const std::string list = "objectlayer::generated::ObjectListPtr";
        const std::string query = "const std::shared_ptr<objectlayer::ZYRQuery>& query";
        for (const Attribute& a : e.attributes) {
            const Entity* other = linkedEnd(e, a);
            if (!other)
                continue;
            const std::string name = memberName(a.name);
            const std::string id = "kId" + name;
            if (a.association->parent) {
                header_ << "    " << list << " " << name << "() { return children(" << id << ", false, false); }\n"
                        << "    " << list << " " << name << "(bool pendingOnly, bool noDisableSubmit) {\n"
                        << "        return children(" << id << ", pendingOnly, noDisableSubmit);\n    }\n"
                        << "    void " << setterName(name) << "(const " << list << "& list) { setChildren(" << id
                        << ", list); }\n"
                        << "    " << list << " get" << a.name << "FilterBy(" << query << ") {\n"
                        << "        return childrenFilterBy(" << id << ", query, 0, objectlayer::kGeneratedTakeAll);\n"
                        << "    }\n"
                        << "    " << list << " get" << a.name << "FilterBy(" << query
                        << ", int32_t skip, int32_t take) {\n"
                        << "        return childrenFilterBy(" << id << ", query, skip, take);\n    }\n"
                        << "    int32_t get" << a.name << "Size(" << query << ") { return childrenSize(" << id
                        << ", query); }\n";
                continue;
            }
            const std::string parent = "std::shared_ptr<" + cls(*other) + ">";
            header_ << "    " << parent << " " << name << "();\n"
                    << "    " << parent << " " << name << "Entity() { return " << name << "(); }\n"
                    << "    void " << setterName(name) << "(const " << parent << "& parent);\n"
                    << "    void " << setterName(name) << "Entity(const " << parent << "& parent);\n"
                    << "    void " << setterName(name) << "(const " << parent << "& parent, bool fromParent);\n";
            members_ << parent << " " << c << "::" << name << "() {\n    return std::dynamic_pointer_cast<"
                     << cls(*other) << ">(parentOf(" << id << "));\n}\n\n"
                     << "void " << c << "::" << setterName(name) << "(const " << parent << "& parent) {\n"
                     << "    setParentLink(" << id << ", parent, false);\n}\n\n"
                     << "void " << c << "::" << setterName(name) << "Entity(const " << parent << "& parent) {\n"
                     << "    setParentLink(" << id << ", parent, true);\n}\n\n"
                     << "void " << c << "::" << setterName(name) << "(const " << parent
                     << "& parent, bool fromParent) {\n    setParentLink(" << id << ", parent, fromParent);\n}\n\n";
        }
    }

    // The constant tables of one class, in the anonymous namespace of the source.
    void writeTables(const Entity& e) {
        const std::string t = view_.tag(e);
        const std::string c = cls(e);
        source_ << "// " << c << "\nnamespace {\n\n";
        source_ << "constexpr ZYRAttributeDescriptor kAttributes" << t << "[] = {\n";
        for (const Attribute& a : e.attributes)
            source_ << "    " << attributeDescriptor(a) << ",\n";
        source_ << "};\n";
        bool hasOperations = false;
        for (std::size_t i = 0; i < e.operations.size(); ++i) {
            const Operation& op = e.operations[i];
            if (op.parameters.empty() || !op.inMetadata)
                continue;
            source_ << "constexpr ZYRParameterDescriptor kParameters" << t << "_" << i << "[] = {";
            for (const Parameter& parameter : op.parameters)
                source_ << "{" << u16(parameter.name) << ", " << u16(parameter.type) << "}, ";
            source_ << "};\n";
        }
        // A stated tail replaces the kind's generic operations: the table then lists every operation itself.
        std::vector<const TailOperation*> tail;
        if (e.operationTail) {
            for (const std::string& name : *e.operationTail) {
                const TailOperation* op =
                    e.kind == "replicated" ? replicatedTailOperation(name) : localTailOperation(name);
                if (!op)
                    fail(e, "", "operationTail names " + name + ", which is no generic operation of its kind");
                tail.push_back(op);
            }
            if (std::any_of(tail.begin(), tail.end(), [](const TailOperation* op) { return op->takesQuery; }))
                source_ << "constexpr ZYRParameterDescriptor kQueryParameter" << t
                        << "[] = {{u\"query\", u\"com.tarvik.persistence.Query\"}};\n";
        }
        const bool anyListed =
            !tail.empty() ||
            std::any_of(e.operations.begin(), e.operations.end(), [](const Operation& op) { return op.inMetadata; });
        if (anyListed) {
            hasOperations = true;
            source_ << "constexpr ZYROperationDescriptor kOperations" << t << "[] = {\n";
            for (std::size_t i = 0; i < e.operations.size(); ++i) {
                const Operation& op = e.operations[i];
                if (!op.inMetadata)
                    continue;
                source_ << "    {.name = " << u16(op.name);
                if (op.returns != "void")
                    source_ << ", .returnType = " << u16(op.returns);
                if (op.kind == "query")
                    source_ << ", .isStatic = true";
                else if (op.kind != "instance")
                    source_ << ", .kind = ZYROperationKind::"
                            << (op.kind == "create"   ? "Create"
                                : op.kind == "update" ? "Update"
                                                      : "Delete");
                if (!op.parameters.empty())
                    source_ << ", .parameters = kParameters" << t << "_" << i;
                source_ << "},\n";
            }
            for (const TailOperation* op : tail) {
                const std::string returns = std::string(op->returns) == "pk" ? (textKey(e) ? "string?" : "long?")
                                            : *op->returns == '\0'          ? e.name + "*"
                                                                             : std::string(op->returns);
                source_ << "    {.name = " << u16(op->name);
                if (returns != "void")
                    source_ << ", .returnType = " << u16(returns);
                if (op->isStatic)
                    source_ << ", .isStatic = true";
                if (op->isCreate)
                    source_ << ", .kind = ZYROperationKind::Create";
                if (op->takesQuery)
                    source_ << ", .parameters = kQueryParameter" << t;
                source_ << "},\n";
            }
            source_ << "};\n";
        }
        for (std::size_t i = 0; i < e.indexes.size(); ++i) {
            source_ << "constexpr std::u16string_view kIndex" << t << "_" << i << "[] = {";
            for (const std::string& name : e.indexes[i].attributes)
                source_ << u16(name) << ", ";
            source_ << "};\n";
        }
        if (!e.indexes.empty()) {
            source_ << "constexpr ZYRIndexDescriptor kIndexes" << t << "[] = {\n";
            for (std::size_t i = 0; i < e.indexes.size(); ++i)
                source_ << "    {" << u16(e.indexes[i].name) << ", kIndex" << t << "_" << i
                        << (e.indexes[i].unique ? ", true" : "") << "},\n";
            source_ << "};\n";
        }
        if (!e.keys.empty()) {
            source_ << "constexpr std::u16string_view kKeys" << t << "[] = {";
            for (const std::string& key : e.keys)
                source_ << u16(key) << ", ";
            source_ << "};\n";
        }
        bool hasRelationships = false;
        for (const Attribute& a : e.attributes)
            hasRelationships = hasRelationships || a.association.has_value();
        if (hasRelationships) {
            source_ << "constexpr ZYRRelationshipDescriptor kRelationships" << t << "[] = {\n";
            for (const Attribute& a : e.attributes) {
                if (!a.association)
                    continue;
                const Association& r = *a.association;
                source_ << "    {.attribute = " << u16(a.name)
                        << ", .side = ZYRRelationshipSide::" << (r.parent ? "Parent" : "Child")
                        << ", .inverseEntity = " << u16(r.inverseEntity)
                        << ", .inverseAttribute = " << u16(r.inverseAttribute);
                if (!r.foreignKey.empty())
                    source_ << ", .fkAttribute = " << u16(r.foreignKey);
                if (!r.cascade.empty())
                    source_ << ", .cascadeString = " << u16(r.cascade);
                if (!r.parent && !r.cascadeParent)
                    source_ << ", .cascadeParent = false";
                source_ << "},\n";
            }
            source_ << "};\n";
        }
        source_ << "constexpr ZYRClassDescriptor kDescriptor" << t
                << "{\n    .kind = ZYRMetaDataKind::" << descriptorKind(e);
        if (e.isEntityKind())
            source_ << ",\n    .id = " << e.id;
        source_ << ",\n    .name = " << u16(e.name) << ",\n    .klass = &" << c << "::kClassReference";
        if (e.isEntityKind())
            source_ << ",\n    .table = " << u16(e.table) << ",\n    .synchronizationGroup = " << u16(e.group);
        source_ << ",\n    .attributes = kAttributes" << t;
        if (hasOperations)
            source_ << ",\n    .operations = kOperations" << t;
        if (!e.indexes.empty())
            source_ << ",\n    .indexes = kIndexes" << t;
        if (!e.keys.empty())
            source_ << ",\n    .keys = kKeys" << t;
        if (hasRelationships)
            source_ << ",\n    .relationships = kRelationships" << t;
        if (textKey(e))
            source_ << ",\n    .pkType = u\"string?\"";
        if (!e.superClassDefined)
            source_ << ",\n    .superClassDefined = false";
        if (e.isEntityKind() && !e.keyClass.empty())
            source_ << ",\n    .keyClass = " << u16(e.keyClass);
        if (e.kind == "system" || e.operationTail)
            source_ << ",\n    .genericOperations = false";
        else if (e.kind == "local" && e.group.empty())
            source_ << ",\n    .systemLocalEntity = true";
        source_ << "};\n";
        writeQueries(e);
        writeRelationshipTables(e);
        writeInfo(e);
        source_ << "\n}  // namespace\n\n";
        members_ << "const ZYRGeneratedClass& " << c << "::info() {\n    return kInfo" << t << ";\n}\n\n"
                 << "ZYRGeneratedState& " << c << "::state() {\n    static ZYRGeneratedState state;\n"
                 << "    return state;\n}\n\n";
    }

    std::string attributeDescriptor(const Attribute& a) const {
        std::ostringstream s;
        s << "{.ident = " << a.id << ", .dataType = " << u16(a.type);
        if (!a.sqlType.empty())
            s << ", .sqlType = " << u16(a.sqlType);
        s << ", .name = " << u16(a.name);
        if (!a.shortName.empty())
            s << ", .shortName = " << u16(a.shortName);
        if (a.column && !a.column->empty())
            s << ", .column = " << u16(*a.column);
        if (!a.sqlDefault.empty())
            s << ", .sqlDefault = " << u16(a.sqlDefault);
        if (a.length != -1)
            s << ", .maxLength = " << a.length;
        if (a.precision != 0)
            s << ", .precision = " << a.precision;
        if (a.scale != 0)
            s << ", .scale = " << a.scale;
        if (a.defaultValue != "null")
            s << ", .defaultValue = " << u16(a.defaultValue);
        if (a.defaultIsNull)
            s << ", .defaultIsNull = true";
        if (!a.defaultKey.empty())
            s << ", .defaultKey = " << u16(a.defaultKey);
        if (a.key)
            s << ", .isKey = true";
        if (a.nullable())
            s << ", .isNullable = true";
        if (a.association)
            s << ", .isAssociation = true";
        if (a.association && a.association->parent && a.association->cascadeParent)
            s << ", .isCascadeParent = true";
        if (a.scheme != 0)
            s << ", .generatedScheme = " << a.scheme;
        if (a.syncParameter)
            s << ", .isSynchronizationParameters = true";
        if (a.personalization != 3)
            s << ", .personalizationType = " << a.personalization;
        if (a.encrypted)
            s << ", .isEncrypted = true";
        s << "}";
        return s.str();
    }

    // The queries' types and stored texts.
    static bool hasQueries(const Entity& e) {
        return std::any_of(e.operations.begin(), e.operations.end(),
                           [&](const Operation& op) { return hasFinder(e, op); });
    }

    void writeQueries(const Entity& e) {
        const std::string t = view_.tag(e);
        bool any = false;
        for (std::size_t i = 0; i < e.operations.size(); ++i) {
            const Operation& op = e.operations[i];
            if (!hasFinder(e, op))
                continue;
            any = true;
            if (!op.bind.empty()) {
                source_ << "constexpr std::u16string_view kQueryTypes" << t << "_" << i << "[] = {";
                for (const std::string& name : op.bind) {
                    for (const Parameter& parameter : op.parameters) {
                        if (parameter.name == name)
                            source_ << u16(parameter.type) << ", ";
                    }
                }
                source_ << "};\n";
            }
            if (!op.columns.empty()) {
                source_ << "constexpr ZYRGeneratedResultColumn kResultColumns" << t << "_" << i << "[] = {";
                for (const ResultColumn& column : op.columns)
                    source_ << "{" << u16(column.name) << ", " << u16(column.type) << "}, ";
                source_ << "};\n";
            }
        }
        if (!any)
            return;
        source_ << "constexpr ZYRGeneratedQuery kQueries" << t << "[] = {\n";
        for (std::size_t i = 0; i < e.operations.size(); ++i) {
            const Operation& op = e.operations[i];
            if (!hasFinder(e, op))
                continue;
            source_ << "    {.name = " << u16(op.name) << ",\n     .text = " << u16(finderText(e, &op));
            if (!op.bind.empty())
                source_ << ",\n     .parameterTypes = kQueryTypes" << t << "_" << i;
            if (op.single)
                source_ << ",\n     .single = true";
            if (!op.columns.empty())
                source_ << ",\n     .resultColumns = kResultColumns" << t << "_" << i;
            source_ << "},\n";
        }
        source_ << "};\n";
    }

    void writeInfo(const Entity& e) {
        const std::string t = view_.tag(e);
        const Package& p = view_.package;
        source_ << "constexpr ZYRGeneratedClass kInfo" << t << "{\n    .className = " << u16(cls(e))
                << ",\n    .entityName = " << u16(e.name) << ",\n    .descriptor = &kDescriptor" << t
                << ",\n    .package = &" << p.cppNamespace << "::package,\n    .state = &" << cls(e) << "::state";
        if (hasQueries(e))
            source_ << ",\n    .queries = kQueries" << t;
        if (std::any_of(e.attributes.begin(), e.attributes.end(), [&](const Attribute& a) {
                return linkedEnd(e, a) && a.association->parent;
            }))
            source_ << ",\n    .children = kChildren" << t;
        if (std::any_of(e.attributes.begin(), e.attributes.end(), [&](const Attribute& a) {
                return linkedEnd(e, a) && !a.association->parent;
            }))
            source_ << ",\n    .parents = kParents" << t;
        if (e.kind == "replicated" && std::none_of(e.operations.begin(), e.operations.end(),
                                                   [](const Operation& op) { return op.kind != "query"; }))
            source_ << ",\n    .recordFree = true";
        auto idOf = [&](const std::string& name) {
            const Attribute* a = e.attribute(name);
            if (!a)
                fail(e, "", "attribute " + name + " is missing");
            return a->id;
        };
        if (e.kind == "system") {
            // Its own base serves its operations; a pending-keeping one has the template's plain operations and
            // no operation record.
            auto mode = [](const std::string& m) {
                return m == "supported" ? "ZYRPlainOperation::Supported" : "ZYRPlainOperation::Unsupported";
            };
            if (e.allowPending)
                source_ << ",\n    .plainCreate = " << mode(e.plainCreate)
                        << ",\n    .plainUpdate = " << mode(e.plainUpdate)
                        << ",\n    .plainDelete = " << mode(e.plainDelete);
            if (const Attribute* key = surrogateKey(e); key && key->scheme != 0)
                source_ << ",\n    .surrogateKeyId = " << key->id;
        }
        if (e.kind == "replicated") {
            source_ << ",\n    .recordId = " << idOf("cvpOperation")
                    << ",\n    .recordLobsId = " << idOf("cvpOperationLobs");
            auto mode = [](const std::string& m) {
                return m == "supported" ? "ZYRPlainOperation::Supported"
                       : m == "base"    ? "ZYRPlainOperation::Base"
                                        : "ZYRPlainOperation::Unsupported";
            };
            source_ << ",\n    .plainCreate = " << mode(e.plainCreate)
                    << ",\n    .plainUpdate = " << mode(e.plainUpdate)
                    << ",\n    .plainDelete = " << mode(e.plainDelete);
        }
        if (e.kind == "replicated" || e.kind == "local") {
            if (const Attribute* key = surrogateKey(e); key && key->scheme != 0)
                source_ << ",\n    .surrogateKeyId = " << key->id;
            std::string findAll = finderText(e, nullptr);
            for (const Operation& op : e.operations) {
                if (isGenericFindAll(op))
                    findAll = finderText(e, &op);
            }
            source_ << ",\n    .findAllText = " << u16(findAll);
            const Entity* pullQuery = view_.companion(e, "pullQuery");
            const Entity* subscription = view_.companion(e, "subscription");
            const Entity* parameters = view_.companion(e, "syncParameters");
            if (pullQuery || subscription || parameters) {
                if (!pullQuery || !subscription || !parameters)
                    fail(e, "",
                         "a subscription root has its pull query, subscription and synchronisation parameters "
                         "in its family");
                source_ << ",\n    .pullQuery = &kInfo" << view_.tag(*pullQuery) << ",\n    .subscription = &kInfo"
                        << view_.tag(*subscription)
                        << ",\n    .synchronizationParametersName = " << u16(parameters->name);
            }
        }
        const Attribute* parameter = syncParameter(e);
        if (e.kind == "pullQuery") {
            if (!parameter || !parameter->column)
                fail(e, "", "a pull query needs its synchronisation-parameter attribute");
            source_ << ",\n    .findAllText = " << u16(pullQueryFindAllText(e))
                    << ",\n    .findSubText = " << u16(pullQueryFindSubText(e, *parameter->column))
                    << ",\n    .parameterId = " << parameter->id << ",\n    .userNameId = " << idOf("username")
                    << ",\n    .defaultKey = " << u16(parameter->defaultKey);
        }
        if (e.kind == "personalizationParameters")
            source_ << ",\n    .clientKeyTable = " << u16(e.table);
        if (e.kind == "syncParameters" || e.kind == "subscription") {
            const Entity* root = p.entity(e.root);
            const Entity* pullQuery = root ? view_.companion(*root, "pullQuery") : nullptr;
            if (!pullQuery)
                fail(e, "", "its root's pull query is not in the family");
            if (e.kind == "subscription") {
                if (e.attributes.size() != 1)
                    fail(e, "", "a subscription has one attribute");
                parameter = &e.attributes.front();
            }
            if (!parameter)
                fail(e, "", "no synchronisation-parameter attribute");
            source_ << ",\n    .pullQuery = &kInfo" << view_.tag(*pullQuery)
                    << ",\n    .parameterId = " << parameter->id;
            if (e.kind == "syncParameters")
                source_ << ",\n    .parameterUserDefinedId = " << idOf(parameter->name + "UserDefined");
            source_ << ",\n    .defaultKey = " << u16(parameter->defaultKey);
        }
        source_ << "};\n";
    }

    // The class declaration in the header, and the member bodies that are more than a line in the source.
    void writeClass(const Entity& e) {
        const std::string c = cls(e);
        const std::string t = view_.tag(e);
        header_ << "class " << c << " final : public objectlayer::ZYRGeneratedClassBase<" << c
                << ", objectlayer::" << runtimeBase(e, c) << "> {\n  public:\n"
                << "    static const objectlayer::ZYRGeneratedClass& info();\n"
                << "    static objectlayer::ZYRGeneratedState& state();\n"
                << "    static constexpr objectlayer::ZYRClassReference kClassReference{" << u16(c)
                << ", &newObject};\n";
        writeIds(e);
        writeAccessors(e);
        writeStructureListJson(e);
        writeRelationshipMembers(e);
        // A system entity's base template serves its class operations; only its finders with stored texts are
        // written.
        if (e.kind != "system")
            writeClassOperations(e);
        writeQueryMembers(e, t);
        if (e.kind != "system")
            writeOperations(e);
        header_ << "};\n\n";
    }

    bool servedByBase(const Entity& e, const Attribute& a) const {
        if (a.association)
            return true;
        if (e.kind == "replicated")
            return (a.id >= 20001 && a.id <= 20006) || a.name == "cvpOperation" || a.name == "cvpOperationLobs";
        if (e.kind == "system" && e.allowPending)
            return a.id >= 20001 && a.id <= 20006;
        if (e.kind == "syncParameters")
            return a.name == "user_sp" || a.name == "size_sp";
        return false;
    }

    void writeIds(const Entity& e) {
        for (const Attribute& a : e.attributes) {
            if (a.id >= 20001 && a.id <= 20006)
                continue;
            header_ << "    static constexpr int32_t kId" << memberName(a.name) << " = " << a.id << ";\n";
        }
        if (e.keyRangeErrorCode > 0)
            header_ << "    static constexpr int32_t kKeyRangeErrorCode = " << e.keyRangeErrorCode << ";\n";
    }

    void writeAccessors(const Entity& e) {
        if (e.baseAccessors)
            return;
        const Attribute* parameter = syncParameter(e);
        const Attribute* key =
            (e.kind == "replicated" || e.kind == "local" || e.kind == "pullQuery") ? surrogateKey(e) : nullptr;
        for (const Attribute& a : e.attributes) {
            if (servedByBase(e, a))
                continue;
            const std::string getter = memberName(a.name);
            const std::string setter = setterName(getter);
            const std::string id = "kId" + getter;
            if (e.kind == "syncParameters" && parameter && &a == parameter) {
                header_ << "    std::optional<std::u16string> " << getter << "() { return parameter(); }\n"
                        << "    void " << setter
                        << "(const std::optional<std::u16string>& value) { setParameter(value); }\n";
                continue;
            }
            if (e.kind == "syncParameters" && parameter && a.name == parameter->name + "UserDefined") {
                header_ << "    bool " << getter << "() { return parameterUserDefined(); }\n"
                        << "    void " << setter << "(bool value) { setParameterUserDefined(value); }\n";
                continue;
            }
            if (e.kind == "subscription") {
                header_ << "    std::optional<std::u16string> " << getter << "() { return subscriptionParameter(); }\n"
                        << "    void " << setter
                        << "(const std::optional<std::u16string>& value) { setSubscriptionParameter(value); }\n";
                continue;
            }
            if (isPersonalizationKey(e, a)) {
                // A key setter always marks the key as set by the application, even for the value it holds.
                header_ << "    std::optional<std::u16string> " << getter << "() { return getAttributeNullableString("
                        << id << "); }\n"
                        << "    void " << setter << "(const std::optional<std::u16string>& value) { setKeyValue("
                        << u16(a.name) << ", value); }\n";
                continue;
            }
            if (storedStructureList(e, a)) {
                // The list is the value itself: setting another list marks the row dirty, the structures in it
                // are the caller's.
                header_ << "    objectlayer::generated::ObjectListPtr " << getter
                        << "() {\n        return std::dynamic_pointer_cast<objectlayer::ZYRObjectList>(getAttributeObject("
                        << id << "));\n    }\n"
                        << "    void " << setter << "(const objectlayer::generated::ObjectListPtr& list) { "
                        << "setAttributeObject(" << id << ", list); }\n";
                continue;
            }
            CppType type;
            if (!cppType(a.type, type))
                fail(e, "attribute " + a.name, "type " + a.type + " has no accessors");
            if (type.large) {
                header_ << "    platform::ObjectPtr " << getter << "() { return getAttributeLargeObject(" << id
                        << ", true); }\n";
                continue;
            }
            header_ << "    " << type.value << " " << getter << "() { return getAttribute" << type.family << "(" << id
                    << "); }\n";
            if (e.kind == "system" && a.key && (type.family == "Long" || type.family == "Int")) {
                // Every part of a system entity's key marks the object new.
                header_ << "    void " << setter << "(" << type.argument << " value) { objectlayer::generated::"
                        << (type.family == "Long" ? "setKeyMarkingNew" : "setIntKeyMarkingNew") << "(*this, " << id
                        << ", value); }\n";
            } else if (key && &a == key && a.scheme != 0 && type.family == "Long") {
                header_ << "    void " << setter << "(int64_t value) { objectlayer::generated::setKeyMarkingNew(*this, "
                        << id << ", value); }\n";
            } else if (e.compositeKey() && a.key && (type.family == "String" || type.family == "Long")) {
                // A part of a composite key marks the object new, not dirty: it names another row.
                header_ << "    void " << setter << "(" << type.argument
                        << " value) { objectlayer::generated::setKeyMarkingNew(*this, " << id << ", value); }\n";
            } else if (key && &a == key && textKey(e) == key) {
                header_ << "    void " << setter << "(" << type.argument
                        << " value) { objectlayer::generated::setKeyMarkingNew(*this, " << id << ", value); }\n";
            } else if (e.kind == "structure") {
                header_ << "    void " << setter << "(" << type.argument
                        << " value) {\n        const bool dirty = isDirty();\n"
                        << "        setAttribute" << type.family << "(" << id << ", value);\n"
                        << "        setIsDirty(dirty);\n    }\n";
            } else {
                header_ << "    void " << setter << "(" << type.argument << " value) { setAttribute" << type.family
                        << "(" << id << ", value); }\n";
            }
        }
    }

    void writeClassOperations(const Entity& e) {
        const std::string c = cls(e);
        const std::string list = "objectlayer::generated::ObjectListPtr";
        if (e.kind == "local" && e.refuseWideTexts) {
            // save runs these too.
            header_ << "    void create() override {\n"
                    << "        objectlayer::generated::refuseTextsWiderThanTheirColumns(*this);\n"
                    << "        ZYRGeneratedLocalEntity::create();\n    }\n"
                    << "    void update() override {\n"
                    << "        objectlayer::generated::refuseTextsWiderThanTheirColumns(*this);\n"
                    << "        ZYRGeneratedLocalEntity::update();\n    }\n";
        }
        if (e.kind == "local" && e.refreshNewObjects)
            header_ << "    void refresh() override { objectlayer::generated::refreshTheRowTheKeyNames(*this); }\n";
        if (e.kind == "personalizationParameters") {
            // A new object of the class reads the stored keys; the package's own object is made without loading
            // by the class reference and loaded by the database delegate.
            header_ << "    static std::shared_ptr<" << c << "> getInstance() {\n"
                    << "        auto object = ZYRGeneratedClassBase::getInstance();\n        object->load();\n"
                    << "        return object;\n    }\n";
        }
        if (e.compositeKey()) {
            // The key object of the key class: find and load take one, _pk makes one from the key attributes.
            const Entity* keyClass = view_.package.entity(e.keyClass);
            if (!keyClass)
                fail(e, "", "key class " + e.keyClass + " is not declared");
            const std::string keyObject = "std::shared_ptr<" + cls(*keyClass) + ">";
            header_ << "    " << keyObject << " _pk() { return std::dynamic_pointer_cast<" << cls(*keyClass)
                    << ">(i_pk()); }\n"
                    << "    static std::shared_ptr<" << c << "> find(const " << keyObject
                    << "& key) {\n        return std::dynamic_pointer_cast<" << c
                    << ">(objectlayer::generated::findWithKeyObject(info(), key));\n    }\n"
                    << "    static std::shared_ptr<" << c << "> load(const " << keyObject
                    << "& key) {\n        return std::dynamic_pointer_cast<" << c
                    << ">(objectlayer::generated::load(info(), key));\n    }\n"
                    << "    static " << list << " findAll() { return findAll(0, objectlayer::kGeneratedTakeAll); }\n"
                    << "    static " << list
                    << " findAll(int32_t skip, int32_t take) { return objectlayer::generated::findAll(info(), skip, "
                       "take); }\n";
        } else if (e.kind == "replicated" || e.kind == "local" || e.kind == "pullQuery") {
            const std::string keyType = textKey(e) ? "const std::u16string&" : "int64_t";
            if (textKey(e))
                header_ << "    std::optional<std::u16string> _pk() { return "
                           "objectlayer::generated::primaryKeyText(*this); }\n";
            header_ << "    static std::shared_ptr<" << c << "> find(" << keyType
                    << " key) {\n        return std::dynamic_pointer_cast<" << c
                    << ">(objectlayer::generated::find(info(), platform::box(key)));\n    }\n"
                    << "    static std::shared_ptr<" << c << "> load(" << keyType
                    << " key) {\n        return std::dynamic_pointer_cast<" << c
                    << ">(objectlayer::generated::load(info(), platform::box(key)));\n    }\n"
                    << "    static " << list << " findAll() { return findAll(0, objectlayer::kGeneratedTakeAll); }\n"
                    << "    static " << list
                    << " findAll(int32_t skip, int32_t take) { return objectlayer::generated::findAll(info(), skip, "
                       "take); }\n";
        }
        if (e.kind == "replicated" || e.kind == "local") {
            header_ << "    static " << list
                    << " findWithQuery(const std::shared_ptr<objectlayer::ZYRQuery>& query) {\n"
                    << "        return objectlayer::generated::findWithQuery(info(), query);\n    }\n"
                    << "    static int32_t getSize(const std::shared_ptr<objectlayer::ZYRQuery>& query) {\n"
                    << "        return objectlayer::generated::getSize(info(), query);\n    }\n";
        }
        if (e.kind == "replicated") {
            header_ << "    static " << list
                    << " getPendingObjects() { return objectlayer::generated::getPendingObjects(info()); }\n"
                    << "    static " << list << " getPendingObjects(int32_t skip, int32_t take) {\n"
                    << "        return objectlayer::generated::getPendingObjects(info(), skip, take);\n    }\n"
                    << "    static void submitPendingOperations() { "
                       "objectlayer::generated::submitPendingOperations(info()); }\n"
                    << "    static void cancelPendingOperations() { "
                       "objectlayer::generated::cancelPendingOperations(info()); }\n"
                    << "    static std::shared_ptr<objectlayer::ZYRCallbackHandler> callbackHandler() {\n"
                    << "        return objectlayer::generated::callbackHandler(info());\n    }\n"
                    << "    static void registerCallbackHandler(std::shared_ptr<objectlayer::ZYRCallbackHandler> "
                       "handler) {\n"
                    << "        objectlayer::generated::registerCallbackHandler(info(), std::move(handler));\n    }\n";
        }
        if (e.kind == "replicated" || e.kind == "local") {
            const Entity* subscription = view_.companion(e, "subscription");
            const Entity* parameters = view_.companion(e, "syncParameters");
            if (subscription && parameters) {
                const std::string s = cls(*subscription);
                header_ << "    static " << list
                        << " getSubscriptions() { return objectlayer::generated::getSubscriptions(info()); }\n"
                        << "    static void addSubscription(const std::shared_ptr<" << s << ">& subscription) {\n"
                        << "        objectlayer::generated::addSubscription(info(), subscription);\n    }\n"
                        << "    static void removeSubscription(const std::shared_ptr<" << s << ">& subscription) {\n"
                        << "        objectlayer::generated::removeSubscription(info(), subscription);\n    }\n"
                        << "    static std::shared_ptr<" << cls(*parameters) << "> getSynchronizationParameters() {\n"
                        << "        return std::dynamic_pointer_cast<" << cls(*parameters)
                        << ">(objectlayer::generated::getSynchronizationParameters(info()));\n    }\n";
            }
        }
        if (e.kind == "pullQuery") {
            header_ << "    static std::shared_ptr<" << c
                    << "> findSub(const std::optional<std::u16string>& username, const std::optional<std::u16string>& "
                       "SyncpUserid) {\n"
                    << "        return std::dynamic_pointer_cast<" << c
                    << ">(objectlayer::generated::findSub(info(), username, SyncpUserid));\n    }\n"
                    << "    static std::shared_ptr<objectlayer::ZYREntityDelegate> getEntityDelegateForPQ() { return "
                       "delegate(); }\n";
        }
        if (e.kind == "syncParameters") {
            header_ << "    static std::shared_ptr<" << c << "> find(const std::u16string& key) {\n"
                    << "        return std::dynamic_pointer_cast<" << c
                    << ">(objectlayer::generated::find(info(), platform::box(key)));\n    }\n"
                    << "    static std::shared_ptr<" << c << "> load(const std::u16string& key) {\n"
                    << "        return std::dynamic_pointer_cast<" << c
                    << ">(objectlayer::generated::load(info(), platform::box(key)));\n    }\n";
        }
    }

    void writeQueryMembers(const Entity& e, const std::string& t) {
        const std::string c = cls(e);
        const std::string list = "objectlayer::generated::ObjectListPtr";
        int index = 0;
        for (const Operation& op : e.operations) {
            if (!hasFinder(e, op))
                continue;
            const int q = index++;
            std::string arguments;
            std::string names;
            for (const Parameter& parameter : op.parameters) {
                arguments +=
                    (arguments.empty() ? "" : ", ") + argumentType(e, op, parameter) + " " + memberName(parameter.name);
                names += (names.empty() ? "" : ", ") + memberName(parameter.name);
            }
            std::string values = "    const platform::ObjectPtr values[] = {";
            for (const std::string& name : op.bind)
                values += "objectlayer::generated::boxValue(" + memberName(name) + "), ";
            values += "};\n";
            // The model's unused parameters are taken and ignored.
            std::string ignored;
            for (const std::string& name : op.unused)
                ignored += "    (void)" + memberName(name) + ";\n";
            const std::string span = op.bind.empty() ? "{}" : "values";
            const std::string name = memberName(op.name);
            if (op.resultSet()) {
                const std::string rows = "std::shared_ptr<objectlayer::ZYRQueryResultSet>";
                const std::string paged = arguments + (arguments.empty() ? "" : ", ") + "int32_t skip, int32_t take";
                header_ << "    static " << rows << " " << name << "(" << arguments << ") {\n        return " << name
                        << "(" << names << (names.empty() ? "" : ", ") << "0, objectlayer::kGeneratedTakeAll);\n    }\n"
                        << "    static " << rows << " " << name << "(" << paged << ");\n";
                members_ << "std::shared_ptr<ZYRQueryResultSet> " << c << "::" << name << "(" << paged << ") {\n"
                         << (op.bind.empty() ? "" : values) << ignored << "    return generated::findResultSet(info(), kQueries"
                         << t << "[" << q << "], " << span << ", skip, take);\n}\n\n";
                continue;
            }
            if (op.single) {
                header_ << "    static std::shared_ptr<" << c << "> " << name << "(" << arguments << ");\n";
                members_ << "std::shared_ptr<" << c << "> " << c << "::" << name << "(" << arguments << ") {\n"
                         << (op.bind.empty() ? "" : values) << ignored << "    return std::dynamic_pointer_cast<" << c
                         << ">(generated::findSingle(info(), kQueries" << t << "[" << q << "], " << span
                         << "));\n}\n\n";
                continue;
            }
            const std::string paged = arguments + (arguments.empty() ? "" : ", ") + "int32_t skip, int32_t take";
            header_ << "    static " << list << " " << name << "(" << arguments << ") {\n        return " << name << "("
                    << names << (names.empty() ? "" : ", ") << "0, objectlayer::kGeneratedTakeAll);\n    }\n"
                    << "    static " << list << " " << name << "(" << paged << ");\n";
            members_ << "generated::ObjectListPtr " << c << "::" << name << "(" << paged << ") {\n"
                     << (op.bind.empty() ? "" : values) << ignored << "    return generated::findList(info(), kQueries" << t << "["
                     << q << "], " << span << ", skip, take);\n}\n\n";
        }
    }

    void writeOperations(const Entity& e) {
        // A local entity's create operation is its base's create: nothing of its own is generated.
        if (e.kind == "local")
            return;
        const std::string c = cls(e);
        for (const Operation& op : e.operations) {
            if (op.kind == "query")
                continue;
            const std::string name = memberName(op.name);
            const char* kindCode = op.kind == "create" ? "kOpCreate" : op.kind == "update" ? "kOpUpdate" : "kOpDelete";
            if (op.isDefault) {
                const char* body = op.kind == "create"   ? "defaultCreate"
                                   : op.kind == "update" ? "defaultUpdate"
                                                         : "defaultDelete";
                header_ << "    void " << name << "() { " << body << "(); }\n";
                continue;
            }
            std::string arguments;
            for (const Parameter& parameter : op.parameters)
                arguments +=
                    (arguments.empty() ? "" : ", ") + argumentType(e, op, parameter) + " " + memberName(parameter.name);
            header_ << "    void " << name << "(" << arguments << ");\n";
            members_ << "void " << c << "::" << name << "(" << arguments << ") {\n";
            if (op.parameters.empty()) {
                members_ << "    namedOperation(" << u16(op.name) << ", nullptr, " << kindCode << ");\n}\n\n";
            } else {
                members_ << "    auto parameters = ZYRJsonObject::getInstance();\n";
                for (const Parameter& parameter : op.parameters) {
                    if (const Entity* structure = listedStructure(e, op, parameter)) {
                        // A list records the array of its structures' JSON forms; a nil list records null, which
                        // the record decides here: toJSONList answers the empty array for no list.
                        const std::string list = memberName(parameter.name);
                        members_ << "    parameters->setArray(" << u16(parameter.name) << ", " << list << " ? "
                                 << cls(*structure) << "::toJSONList(" << list << ") : nullptr);\n";
                        continue;
                    }
                    members_ << "    parameters->" << parameterKind(parameter.type)->jsonSetter << "("
                             << u16(parameter.name) << ", " << memberName(parameter.name) << ");\n";
                }
                members_ << "    namedOperation(" << u16(op.name) << ", parameters, " << kindCode << ");\n}\n\n";
            }
            // The parameters of the last call, read back from the record.
            for (const Parameter& parameter : op.parameters) {
                if (const Entity* structure = listedStructure(e, op, parameter)) {
                    const std::string getter = memberName(op.name + parameter.name);
                    header_ << "    objectlayer::generated::ObjectListPtr " << getter << "();\n";
                    members_ << "generated::ObjectListPtr " << c << "::" << getter
                             << "() {\n    return operationParameterList(" << u16(op.name) << ", "
                             << u16(parameter.name) << ", " << cls(*structure) << "::info());\n}\n\n";
                    continue;
                }
                const bool text = baseType(parameter.type) == "string";
                // A number is read back as the boxed number it was recorded as.
                const bool integer = baseType(parameter.type) == "int";
                header_ << "    " << (text ? "std::optional<std::u16string> " : "platform::ObjectPtr ")
                        << memberName(op.name + parameter.name) << "() { return "
                        << (text ? "operationParameterText(" : integer ? "operationParameterInt(" : "operationParameter(")
                        << u16(op.name) << ", " << u16(parameter.name) << "); }\n";
            }
        }
    }

    FamilyView view_;
    const Family& family_;
    std::string includePrefix_;
    std::ostringstream header_;
    std::ostringstream source_;
    std::ostringstream members_;
};

}  // namespace

std::string memberName(const std::string& name) {
    // A name that begins with an underscore and a capital letter, or with two underscores, is reserved to the
    // implementation in every scope: it loses its leading underscores and takes the trailing one ("_BY" gives BY_
    // and setBY_). Its column, metadata name and JSON key keep the model's name.
    if (name.size() > 1 && name[0] == '_' &&
        (name[1] == '_' || std::isupper(static_cast<unsigned char>(name[1])) != 0)) {
        const auto start = name.find_first_not_of('_');
        return start == std::string::npos ? "u" + std::to_string(name.size()) + "_" : name.substr(start) + "_";
    }
    return reservedNames().count(name) != 0 ? name + "_" : name;
}

std::string packageFileName(const Package& package) {
    std::string out = package.cppNamespace;
    if (!out.empty())
        out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out + "Package";
}

std::vector<GeneratedFile> emitFamily(const Package& package, const Family& family, const std::string& includePrefix) {
    return FamilyWriter(package, family, includePrefix).run();
}

namespace {

// The catalogue: what every entity of the package declares about itself, as constant tables, for entities with
// and without attributes alike.
constexpr const char* kCatalogueDeclarations =
    R"~(enum class CatalogueKind : uint8_t { Replicated, Local, PullQuery, SynchronizationParameters, System };

struct CatalogueIndex {
    std::u16string_view name;
    std::span<const std::u16string_view> attributes;
    std::span<const std::u16string_view> columns;
    bool unique;
};

struct CatalogueEntity {
    int32_t id;
    std::u16string_view name;
    CatalogueKind kind;
    std::u16string_view base;  // the runtime base class of the entity's class
    std::u16string_view table;
    std::u16string_view group;
    std::span<const std::u16string_view> keys;
    std::u16string_view keyClass;  // empty: none
    std::u16string_view root;      // companions: the subscription root
    bool allowPending;
    bool clientOnly;
    bool superClassDefined;
    std::span<const CatalogueIndex> indexes;
};

struct CatalogueRelationship {
    std::u16string_view parent;
    std::u16string_view parentEnd;
    std::u16string_view child;
    std::u16string_view childEnd;
    std::u16string_view foreignKey;
    std::u16string_view cascade;
};

// Every entity of the package, in entity order.
std::span<const CatalogueEntity> catalogue();
// The entity of an id, or nullptr when no entity has it.
const CatalogueEntity* catalogueEntity(int64_t id);
// The entity of a name, or nullptr.
const CatalogueEntity* catalogueEntity(std::u16string_view name);
// The names of every class of the package (entities and structures), in class order.
std::span<const std::u16string_view> classNames();
// The one-to-many relationships, in model order.
std::span<const CatalogueRelationship> relationships();
)~";

const char* catalogueKind(const Entity& e) {
    return kindTraits(e).catalogueKind;
}
const char* catalogueBase(const Entity& e) {
    return e.kind == "system" ? e.base.c_str() : kindTraits(e).catalogueBase;
}

// The catalogue tables of the package source. Lists of names that repeat (the key "surrogateKey") are written once.
void emitCatalogue(std::ostringstream& s, const Package& p) {
    std::map<std::vector<std::string>, std::string> lists;
    std::ostringstream arrays;
    auto list = [&](const std::vector<std::string>& names) -> std::string {
        if (names.empty())
            return "{}";
        auto [it, fresh] = lists.emplace(names, "kNames" + std::to_string(lists.size()));
        if (fresh) {
            arrays << "constexpr std::u16string_view " << it->second << "[] = {";
            for (const std::string& name : names)
                arrays << u16(name) << ", ";
            arrays << "};\n";
        }
        return it->second;
    };
    std::ostringstream entries;
    std::vector<std::pair<int, std::size_t>> byId;
    for (const std::string& name : p.entities) {
        const Entity* e = p.entity(name);
        if (!e)
            continue;
        std::string indexes = "{}";
        if (!e->indexes.empty()) {
            indexes = "kIndexes" + std::to_string(byId.size());
            std::ostringstream rows;
            for (const Index& index : e->indexes) {
                std::vector<std::string> columns = index.columns;
                if (columns.empty()) {
                    for (const std::string& attribute : index.attributes) {
                        const Attribute* a = e->attribute(attribute);
                        columns.push_back(a && a->column ? *a->column : attribute);
                    }
                }
                rows << "    {" << u16(index.name) << ", " << list(index.attributes) << ", " << list(columns) << ", "
                     << (index.unique ? "true" : "false") << "},\n";
            }
            arrays << "constexpr CatalogueIndex " << indexes << "[] = {\n" << rows.str() << "};\n";
        }
        entries << "    {" << e->id << ", " << u16(e->name) << ", CatalogueKind::" << catalogueKind(*e) << ", "
                << u16(catalogueBase(*e)) << ", " << u16(e->table) << ", " << u16(e->group) << ", " << list(e->keys)
                << ", " << u16(e->keyClass) << ", " << u16(e->root) << ", " << (e->allowPending ? "true" : "false")
                << ", " << (e->clientOnly ? "true" : "false") << ", " << (e->superClassDefined ? "true" : "false")
                << ", " << indexes << "},\n";
        byId.emplace_back(e->id, byId.size());
    }
    std::sort(byId.begin(), byId.end());
    // An empty table is an empty span: an array needs an element.
    auto table = [&s](const char* type, const char* name, const std::string& rows) {
        if (rows.empty())
            s << "constexpr std::span<const " << type << "> " << name << "{};\n";
        else
            s << "constexpr " << type << " " << name << "[] = {\n" << rows << "};\n";
    };
    s << arrays.str() << "\n";
    table("CatalogueEntity", "kCatalogue", entries.str());
    // Ids run without gaps (the checker makes sure), so the id is the position in this table.
    std::ostringstream byIdRows;
    for (const auto& [id, at] : byId)
        byIdRows << "    " << at << ",\n";
    table("int16_t", "kCatalogueById", byIdRows.str());
    std::ostringstream names;
    for (const std::string& name : p.classes)
        names << "    " << u16(name.substr(std::min(name.size(), p.classPrefix.size()))) << ",\n";
    table("std::u16string_view", "kClassNames", names.str());
    std::ostringstream relationshipRows;
    for (const Relationship& r : p.relationships) {
        relationshipRows << "    {" << u16(r.parent) << ", " << u16(r.parentEnd) << ", " << u16(r.child) << ", "
                         << u16(r.childEnd) << ", " << u16(r.foreignKey) << ", " << u16(r.cascade) << "},\n";
    }
    table("CatalogueRelationship", "kRelationships", relationshipRows.str());
    s << "\n";
}

const char* kCatalogueFunctions = R"~(std::span<const CatalogueEntity> catalogue() {
    return kCatalogue;
}

const CatalogueEntity* catalogueEntity(int64_t id) {
    if (id < 0 || id >= static_cast<int64_t>(std::size(kCatalogueById)))
        return nullptr;
    return &kCatalogue[kCatalogueById[id]];
}

const CatalogueEntity* catalogueEntity(std::u16string_view name) {
    for (const CatalogueEntity& entity : kCatalogue) {
        if (entity.name == name)
            return &entity;
    }
    return nullptr;
}

std::span<const std::u16string_view> classNames() {
    return kClassNames;
}

std::span<const CatalogueRelationship> relationships() {
    return kRelationships;
}

)~";

// The package database class's own operations, as the package model lists them (their ids are 1, 2, 3 ...):
// all class-level, with their parameters.
void emitDatabaseOperations(std::ostringstream& s, const Package& p) {
    if (p.operations.empty())
        return;
    for (std::size_t i = 0; i < p.operations.size(); ++i) {
        if (p.operations[i].parameters.empty())
            continue;
        s << "constexpr ZYRParameterDescriptor kDatabaseParameters" << i << "[] = {";
        for (const Parameter& parameter : p.operations[i].parameters)
            s << "{" << u16(parameter.name) << ", " << u16(parameter.type) << "}, ";
        s << "};\n";
    }
    s << "constexpr ZYROperationDescriptor kDatabaseOperations[] = {\n";
    for (std::size_t i = 0; i < p.operations.size(); ++i) {
        const DatabaseOperation& op = p.operations[i];
        s << "    {.name = " << u16(op.name) << ", .returnType = " << u16(op.returns) << ", .isStatic = true";
        if (!op.parameters.empty())
            s << ", .parameters = kDatabaseParameters" << i;
        s << "},\n";
    }
    s << "};\n\n";
}

}  // namespace

std::vector<GeneratedFile> emitPackage(const Package& p, const std::string& includePrefix) {
    const std::string base = packageFileName(p);
    std::ostringstream h;
    h << "// Generated by tools/codegen from " << fileName(p.file) << ": do not edit.\n"
      << "// The package " << p.name << ": its binding, constants, class order and publications.\n#pragma once\n\n"
      << "#include <cstdint>\n#include <memory>\n#include <span>\n#include <string_view>\n\n"
      << "#include \"objectlayer/persistence/ZYRGeneratedClass.h\"\n\nnamespace objectlayer {\nclass "
         "ZYRAbstractDBRBS;\n"
      << "class ZYRDatabaseDelegate;\nclass ZYRObjectList;\n}  // namespace objectlayer\n\nnamespace " << p.cppNamespace
      << " {\n\n"
      << "inline constexpr std::u16string_view kPackageName = " << u16(p.name) << ";\n"
      << "inline constexpr std::u16string_view kVersionedPrefix = " << u16(p.versionedPrefix) << ";\n"
      << "inline constexpr std::u16string_view kDatabaseName = " << u16(p.databaseName) << ";\n"
      << "inline constexpr std::u16string_view kDatabaseClassName = " << u16(p.databaseClass) << ";\n"
      << "inline constexpr std::u16string_view kVersion = " << u16(p.version) << ";\n"
      << "inline constexpr int32_t kProtocolVersion = " << p.protocolVersion << ";\n\n"
      << "// The binding of the package's generated classes to its package database object.\n"
      << "objectlayer::ZYRGeneratedPackage& package();\n"
      << "// The generated classes, in the model's class order; the generated entities, in its entity order.\n"
      << "std::span<const objectlayer::ZYRGeneratedClass* const> generatedClasses();\n"
      << "std::span<const objectlayer::ZYRGeneratedClass* const> generatedEntities();\n"
      << "// Binds the package object, registers every class by name (ZYRClassRegistry) and makes its class\n"
      << "// delegate, in class order, for the package's delegate.\n"
      << "void registerClasses(const std::shared_ptr<objectlayer::ZYRDatabaseDelegate>& dbDelegate,\n"
      << "                     const std::shared_ptr<objectlayer::ZYRAbstractDBRBS>& database);\n"
      << "// A new list of the generated entities' metadata, in entity order.\n"
      << "std::shared_ptr<objectlayer::ZYRObjectList> entityMetaData();\n\n"
      << "struct PublicationInfo {\n    std::u16string_view name;\n    std::span<const std::u16string_view> "
         "members;\n};\n"
      << "// The publications with their members, in the model's order.\n"
      << "std::span<const PublicationInfo> publications();\n\n"
      << "// The package database class's operations, in id order (ids from 1).\n"
      << "std::span<const objectlayer::ZYROperationDescriptor> databaseOperations();\n\n"
      << kCatalogueDeclarations << "\n}  // namespace " << p.cppNamespace << "\n";

    std::ostringstream s;
    s << "// Generated by tools/codegen from " << fileName(p.file) << ": do not edit.\n#include \"" << includePrefix
      << "/" << base
      << ".h\"\n\n#include <iterator>\n#include <vector>\n\n#include "
         "\"objectlayer/query/metadata/ZYRClassMetaDataRBS.h\"\n"
      << "#include \"objectlayer/query/metadata/ZYRClassRegistry.h\"\n"
      << "#include \"objectlayer/util/ZYRTypedLists.h\"\n";
    for (const Family& family : p.families) {
        if (family.emitted)
            s << "#include \"" << includePrefix << "/" << family.name << ".h\"\n";
    }
    s << "\nnamespace " << p.cppNamespace << " {\n\nusing namespace objectlayer;\n\nnamespace {\n\n"
      << "using InfoFunction = const ZYRGeneratedClass& (*)();\n\nconstexpr InfoFunction kClasses[] = {\n";
    for (const std::string& name : p.classes) {
        for (const Entity& e : p.all) {
            if (e.hasAttributes && p.className(e) == name)
                s << "    &" << name << "::info,\n";
        }
    }
    s << "};\nconstexpr InfoFunction kEntities[] = {\n";
    for (const std::string& name : p.entities) {
        const Entity* e = p.entity(name);
        if (e && e->hasAttributes && e->isEntityKind())
            s << "    &" << p.className(*e) << "::info,\n";
    }
    s << "};\n\n";
    for (std::size_t i = 0; i < p.publications.size(); ++i) {
        if (p.publications[i].members.empty())
            continue;
        s << "constexpr std::u16string_view kPublication" << i << "[] = {";
        for (const std::string& member : p.publications[i].members)
            s << u16(member) << ", ";
        s << "};\n";
    }
    if (!p.publications.empty()) {
        s << "constexpr PublicationInfo kPublications[] = {\n";
        for (std::size_t i = 0; i < p.publications.size(); ++i) {
            s << "    {" << u16(p.publications[i].name) << ", "
              << (p.publications[i].members.empty() ? std::string("{}") : "kPublication" + std::to_string(i)) << "},\n";
        }
        s << "};\n";
    }
    emitCatalogue(s, p);
    emitDatabaseOperations(s, p);
    s << "\n"
      << "std::vector<const ZYRGeneratedClass*> resolve(std::span<const InfoFunction> functions) {\n"
      << "    std::vector<const ZYRGeneratedClass*> out;\n    for (const InfoFunction function : functions)\n"
      << "        out.push_back(&function());\n    return out;\n}\n\n}  // namespace\n\n"
      << "ZYRGeneratedPackage& package() {\n    static ZYRGeneratedPackage binding(kPackageName);\n    return "
         "binding;\n}\n\n"
      << "std::span<const ZYRGeneratedClass* const> generatedClasses() {\n"
      << "    static const std::vector<const ZYRGeneratedClass*> classes = resolve(kClasses);\n    return "
         "classes;\n}\n\n"
      << "std::span<const ZYRGeneratedClass* const> generatedEntities() {\n"
      << "    static const std::vector<const ZYRGeneratedClass*> entities = resolve(kEntities);\n    return "
         "entities;\n}\n\n"
      << "void registerClasses(const std::shared_ptr<ZYRDatabaseDelegate>& dbDelegate,\n"
      << "                     const std::shared_ptr<ZYRAbstractDBRBS>& database) {\n    package().bind(database);\n"
      << "    for (const ZYRGeneratedClass* info : generatedClasses()) {\n"
      << "        ZYRClassRegistry::registerClass(*info->descriptor->klass);\n"
      << "        generated::makeDelegate(*info, dbDelegate, database);\n    }\n}\n\n"
      << "std::shared_ptr<ZYRObjectList> entityMetaData() {\n    auto list = ZYRObjectList::getInstance();\n"
      << "    for (const ZYRGeneratedClass* info : generatedEntities())\n        "
         "list->add(generated::metaData(*info));\n"
      << "    return list;\n}\n\n"
      << "std::span<const PublicationInfo> publications() {\n    return "
      << (p.publications.empty() ? "{}" : "kPublications") << ";\n}\n\n"
      << "std::span<const ZYROperationDescriptor> databaseOperations() {\n    return "
      << (p.operations.empty() ? "{}" : "kDatabaseOperations") << ";\n}\n\n"
      << kCatalogueFunctions << "}  // namespace " << p.cppNamespace << "\n";
    return {{base + ".h", h.str()}, {base + ".cpp", s.str()}};
}

}  // namespace codegen
