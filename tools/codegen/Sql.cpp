#include "codegen/Sql.h"

#include <algorithm>
#include <cctype>

namespace codegen {

namespace {

constexpr const char* kSystemAttributes[] = {
    "pending",          "pendingChange", "replayPending", "replayFailure",      "cvpOperation",
    "cvpOperationLobs", "replayCounter", "disableSubmit", "cvpOperationLength", "cvpOperationLobsLength"};

// The generated column alphabet: "k" is left out.
constexpr std::string_view kColumnLetters = "abcdefghijlmnopqrstuvwxyz";

std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

}  // namespace

bool isSystemAttribute(const std::string& name) {
    return std::find(std::begin(kSystemAttributes), std::end(kSystemAttributes), name) != std::end(kSystemAttributes);
}

std::string generatedColumn(int index) {
    const int base = static_cast<int>(kColumnLetters.size());
    std::string out;
    do {
        out.insert(out.begin(), kColumnLetters[static_cast<std::size_t>(index % base)]);
        index /= base;
    } while (index > 0);
    return out;
}

bool isLarge(const Attribute& attribute) {
    return attribute.type.rfind("bigString", 0) == 0 || attribute.type.rfind("bigBinary", 0) == 0;
}

bool isStored(const Attribute& attribute) {
    return !attribute.association && attribute.column && !attribute.column->empty() && *attribute.column != "none";
}

const Attribute* surrogateKey(const Entity& entity) {
    if (entity.keys.size() != 1)
        return nullptr;
    return entity.attribute(entity.keys.front());
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string selectList(const Entity& entity, const std::string& alias) {
    std::string out;
    for (const Attribute& a : entity.attributes) {
        if (!isStored(a) || isLarge(a))
            continue;
        if (!out.empty())
            out += ",";
        out += alias + "." + quoted(*a.column);
    }
    return out;
}

std::string pendingFilter(const Entity& entity) {
    const Attribute* key = surrogateKey(entity);
    const std::string column = key && key->column ? quoted(*key->column) : quoted("?");
    return "(((x.\"pending\" = 1 or not exists (select x_os." + column + " from " + quoted(entity.table + "_os") +
           " x_os where x_os." + column + " = x." + column + "))))";
}

std::string childFinderText(const Entity& entity, const Operation& query) {
    const Attribute* role = entity.attribute(query.relationship);
    const std::string fk = role && role->association ? role->association->foreignKey : query.relationship + "FK";
    std::string text = " " + selectList(entity, "x") + " from " + quoted(entity.table) + " x where ";
    // A replicated child's test stands in brackets after its pending filter; a local child has no pending state,
    // and its test stands in brackets or, where the model says so, bare.
    const std::string test = "( x." + quoted(fk) + "=?)";
    if (entity.kind == "replicated")
        return text + pendingFilter(entity) + " and " + test;
    return text + (entity.bareChildTest ? "x." + quoted(fk) + "=?" : test);
}

std::vector<std::string> quotedNames(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\'') {
            // A string literal: its content names nothing.
            const auto end = text.find('\'', i + 1);
            if (end == std::string::npos)
                break;
            i = end;
        } else if (text[i] == '"') {
            const auto end = text.find('"', i + 1);
            if (end == std::string::npos)
                break;
            out.push_back(text.substr(i + 1, end - i - 1));
            i = end;
        }
    }
    return out;
}

std::string finderText(const Entity& entity, const Operation* query) {
    if (query && query->text)
        return *query->text;
    if (query && !query->relationship.empty())
        return childFinderText(entity, *query);
    const bool single = query && query->single;
    const std::string select = query && query->select ? *query->select : selectList(entity, "x");
    std::string text = (single ? "SELECT " : " ") + select + " FROM " + quoted(entity.table) + " x";
    const bool hasCondition = query && !query->where.empty();
    if (entity.kind == "replicated") {
        text += hasCondition ? " WHERE " + pendingFilter(entity) + " and ( " + query->where + ")"
                             : " where " + pendingFilter(entity);
    } else if (hasCondition) {
        text += " WHERE " + query->where;
    }
    if (query)
        text += query->orderBy;
    return text;
}

const ParameterKind* parameterKind(const std::string& type) {
    // Nullable numbers and booleans travel boxed (nullptr binds NULL), as the typed accessors of the base do.
    static constexpr ParameterKind kKinds[] = {
        {"string", "const std::u16string&", "setString"},
        {"string?", "const std::optional<std::u16string>&", "setNullableString"},
        {"int", "int32_t", "setInt"},
        {"int?", "const platform::ObjectPtr&", "setNullableInt"},
        {"long", "int64_t", "setLong"},
        {"long?", "const platform::ObjectPtr&", "setNullableLong"},
        {"boolean", "bool", "setBoolean"},
        {"boolean?", "const platform::ObjectPtr&", "setNullableBoolean"},
        {"decimal", "const platform::Decimal&", "setDecimal"},
        {"decimal?", "const std::optional<platform::Decimal>&", "setNullableDecimal"},
        {"date", "platform::Date", "setDate"},
        {"date?", "const std::optional<platform::Date>&", "setNullableDate"},
        {"time?", "const std::optional<platform::Date>&", "setNullableTime"},
    };
    for (const ParameterKind& kind : kKinds) {
        if (type == kind.type)
            return &kind;
    }
    return nullptr;
}

std::string structureListOf(const std::string& type) {
    if (type.size() < 2 || type.back() != '*')
        return "";
    return type.substr(0, type.size() - 1);
}

std::size_t selectItemCount(const std::string& select) {
    std::size_t items = 1;
    int depth = 0;
    for (std::size_t i = 0; i < select.size(); ++i) {
        const char c = select[i];
        if (c == '\'' || c == '"') {
            const auto end = select.find(c, i + 1);
            if (end == std::string::npos)
                break;
            i = end;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == ',' && depth == 0) {
            ++items;
        }
    }
    return items;
}

std::string pullQueryFindAllText(const Entity& pullQuery) {
    return " " + selectList(pullQuery, "s") + " from " + quoted(pullQuery.table) + " s";
}

std::string pullQueryFindSubText(const Entity& pullQuery, const std::string& parameterColumn) {
    const std::string p = "s." + quoted(parameterColumn);
    return "select " + selectList(pullQuery, "s") + " from " + quoted(pullQuery.table) +
           " s where s.\"username\" =? and ( " + p + "=? or (" + p + " IS NULL AND CAST(? AS varchar(100)) IS NULL))";
}

const TailOperation* localTailOperation(const std::string& name) {
    // The local kind's own list (refresh, _pk, findWithQuery, getSize) and the save of one written on the device.
    static constexpr TailOperation kOperations[] = {
        {"refresh", "void", false, false},
        {"_pk", "pk", false, false},
        {"save", "void", false, false},
        {"findWithQuery", "", true, true},
        {"getSize", "int", true, true},
    };
    for (const TailOperation& op : kOperations) {
        if (name == op.name)
            return &op;
    }
    return nullptr;
}

const TailOperation* replicatedTailOperation(const std::string& name) {
    static constexpr TailOperation kOperations[] = {
        {"create", "void", false, false, true},
        {"refresh", "void", false, false},
        {"_pk", "pk", false, false},
        {"submitPending", "void", false, false},
        {"cancelPending", "void", false, false},
        {"submitPendingOperations", "void", true, false},
        {"cancelPendingOperations", "void", true, false},
        {"save", "void", false, false},
        {"findWithQuery", "", true, true},
        {"getSize", "int", true, true},
    };
    for (const TailOperation& op : kOperations) {
        if (name == op.name)
            return &op;
    }
    return nullptr;
}

}  // namespace codegen
