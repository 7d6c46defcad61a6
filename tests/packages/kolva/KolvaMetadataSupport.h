// Helpers of the KOLVA metadata tests: a generated class's entity record, the stored text of its finders and the
// check of its operation list against the rows the model gives.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "KolvaTestPackage.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYROperationMetaData.h"
#include "objectlayer/query/metadata/ZYRParameterMetaData.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "platform/text/Utf.h"

namespace kolva::testing::metadata {

inline std::shared_ptr<ZYRClassMetaDataRBS> classOf(const ZYRGeneratedClass& info) {
    return objectlayer::generated::metaData(info);
}
inline std::shared_ptr<ZYREntityMetaDataRBS> entityOf(const ZYRGeneratedClass& info) {
    return std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(classOf(info));
}

// The stored text of a named query of the class, or of its findAll:take: / findSub.
inline std::u16string storedText(const ZYRGeneratedClass& info, std::u16string_view name) {
    if (name == u"findAll")
        return std::u16string(info.findAllText);
    if (name == u"findSub")
        return std::u16string(info.findSubText);
    for (const ZYRGeneratedQuery& query : info.queries) {
        if (query.name == name)
            return std::u16string(query.text);
    }
    return u"(no such query)";
}

// For failure messages.
inline std::string utf8(std::u16string_view text) {
    return platform::utf16ToUtf8(std::u16string(text)).value_or("?");
}

// "Class finder", for failure messages.
inline std::string finderName(const ZYRGeneratedClass& info, std::u16string_view name) {
    return utf8(info.className) + " " + utf8(name);
}

// One finder's stored text as the model states it.
struct FinderText {
    const ZYRGeneratedClass& info;
    std::u16string_view name;
    std::u16string_view text;
};

inline void expectFinderText(const FinderText& row) {
    EXPECT_EQ(storedText(row.info, row.name), row.text) << finderName(row.info, row.name);
}
inline void expectFinderTexts(std::span<const FinderText> rows) {
    for (const FinderText& row : rows)
        expectFinderText(row);
}

// The named query of the class (a class's query names are unique); null when it has none of that name.
inline const ZYRGeneratedQuery* findQuery(const ZYRGeneratedClass& info, std::u16string_view name) {
    for (const ZYRGeneratedQuery& query : info.queries) {
        if (query.name == name)
            return &query;
    }
    return nullptr;
}

// The data types a query binds, in placeholder order.
inline std::vector<std::u16string_view> parameterTypes(const ZYRGeneratedQuery& query) {
    return std::vector<std::u16string_view>(query.parameterTypes.begin(), query.parameterTypes.end());
}

// Whether a finder answers one object, and the data types it binds in placeholder order.
struct FinderShape {
    const ZYRGeneratedClass& info;
    std::u16string_view name;
    bool single;
    std::vector<std::u16string_view> types;
};

// Stops at a finder the class does not have: what follows would only repeat that it is missing.
inline void expectFinderShape(const FinderShape& row) {
    const std::string where = finderName(row.info, row.name);
    const ZYRGeneratedQuery* found = findQuery(row.info, row.name);
    ASSERT_TRUE(found) << where << ": no such finder";
    EXPECT_EQ(found->single, row.single) << where;
    EXPECT_EQ(parameterTypes(*found), row.types) << where;
}
inline void expectFinderShapes(std::span<const FinderShape> rows) {
    for (const FinderShape& row : rows) {
        ASSERT_NO_FATAL_FAILURE(expectFinderShape(row));
    }
}

// One operation as the model lists it; the list's position gives its id.
struct OperationRow {
    std::u16string_view name;
    std::u16string_view returns;
    bool isStatic;
    char kind;  // 'c', 'u', 'd' or 'o'
    std::vector<std::pair<std::u16string_view, std::u16string_view>> parameters;
};

// The operation list in id order: the ids count from 1.
inline void expectOperations(const ZYRGeneratedClass& info, const std::vector<OperationRow>& rows) {
    const auto entity = entityOf(info);
    const std::string cls = utf8(info.className);
    ASSERT_TRUE(entity) << cls;
    ASSERT_EQ(entity->operations()->size(), static_cast<int32_t>(rows.size())) << cls;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const OperationRow& row = rows[i];
        const auto op = std::dynamic_pointer_cast<ZYROperationMetaData>(entity->operations()->item(int32_t(i)));
        const std::string where = cls + "." + utf8(row.name);
        EXPECT_EQ(op->id(), int32_t(i) + 1) << where;
        EXPECT_EQ(op->name(), row.name) << cls << " #" << i + 1;
        EXPECT_EQ(op->returnType()->toString(), row.returns) << where;
        EXPECT_EQ(op->isStatic(), row.isStatic) << where;
        EXPECT_EQ(op->isCreate(), row.kind == 'c') << where;
        EXPECT_EQ(op->isUpdate(), row.kind == 'u') << where;
        EXPECT_EQ(op->isDelete(), row.kind == 'd') << where;
        const auto parameters = op->parameters();
        ASSERT_EQ(parameters ? parameters->size() : 0, static_cast<int32_t>(row.parameters.size())) << where;
        for (std::size_t p = 0; p < row.parameters.size(); ++p) {
            const auto each = std::dynamic_pointer_cast<ZYRParameterMetaData>(parameters->item(int32_t(p)));
            EXPECT_EQ(each->name(), row.parameters[p].first) << where;
            EXPECT_EQ(each->dataType()->toString(), row.parameters[p].second) << where;
        }
    }
}

// One attribute as the model declares it. What a row leaves unstated follows the model's rules: a type ending in
// "?" is nullable, the surrogate key has generated scheme 1 and every other attribute none, replayCounter's short
// name is "_rc", the key is whatever has a scheme and the structure's user_sp, a synchronisation parameter is what
// has a default key and a column (a subscription's parameter has an empty one), and an attribute without a column is
// a relationship, and a decimal has the precision and scale of its SQL type ("decimal(28,8)"), anything else none.
// An empty SQL type is not checked.
struct AttributeRow {
    int32_t id;
    std::u16string_view name;
    std::u16string_view type;
    std::u16string_view sqlType;
    std::optional<std::u16string_view> column;  // none: no column (a relationship)
    int32_t length;
    std::optional<bool> nullable = std::nullopt;
    std::u16string_view shortName = u"";         // empty: the model's rule
    std::u16string_view defaultValue = u"null";  // "(absent)": no default
    std::u16string_view defaultKey = u"";
    std::optional<int32_t> scheme = std::nullopt;
    std::optional<bool> key = std::nullopt;
    std::optional<bool> syncParameter = std::nullopt;
};

// The system rows that every replicated entity declares, the same in every package but for the entity's own ids. In
// the model's order a replicated entity's list runs: its own attributes (and relationships), replicationRows(),
// operationRows(), what the entity adds there (foreign keys), its surrogate key, counterRows(), and
// operationLengthRows().
inline std::vector<AttributeRow> replicationRows() {
    return {{20001, u"pending", u"boolean", u"tinyint", u"pending", -1},
            {20002, u"pendingChange", u"char", u"char(1)", u"_pc", 1},
            {20005, u"replayPending", u"long", u"decimal(20,0)", u"_rp", -1},
            {20006, u"replayFailure", u"long", u"decimal(20,0)", u"_rf", -1}};
}
inline std::vector<AttributeRow> operationRows(int32_t record, int32_t lobs) {
    return {{record, u"cvpOperation", u"bigString?", u"long varchar", u"cvp_operation_header", -1},
            {lobs, u"cvpOperationLobs", u"bigString?", u"long varchar", u"cvp_operation_lobs", -1}};
}
inline std::vector<AttributeRow> counterRows() {
    return {{20004, u"replayCounter", u"long", u"decimal(20,0)", u"_rc", -1},
            {20003, u"disableSubmit", u"boolean", u"tinyint", u"_ds", -1}};
}
inline std::vector<AttributeRow> operationLengthRows(int32_t length, int32_t lobsLength) {
    return {{length, u"cvpOperationLength", u"long", u"decimal(20,0)", u"cvpOperation_length", -1},
            {lobsLength, u"cvpOperationLobsLength", u"long", u"decimal(20,0)", u"cvpOperationLobs_length", -1}};
}
// The parts one after the other.
inline std::vector<AttributeRow> joinRows(std::initializer_list<std::vector<AttributeRow>> parts) {
    std::vector<AttributeRow> rows;
    for (const std::vector<AttributeRow>& part : parts)
        rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

// An attribute row of a named class, for tables that mix classes and look attributes up by id.
struct ClassAttributeRow {
    const ZYRGeneratedClass& (*info)();
    AttributeRow row;
};

inline void expectAttribute(const ZYRAttributeMetaDataRBS& a, const AttributeRow& row, const std::string& where) {
    const int32_t scheme = row.scheme.value_or(row.name == u"surrogateKey" ? 1 : 0);
    EXPECT_EQ(a.ident(), row.id) << where;
    EXPECT_EQ(a.name(), row.name) << where;
    EXPECT_EQ(a.dataType()->name(), row.type) << where;
    if (!row.sqlType.empty()) {
        EXPECT_EQ(a.sqlType(), row.sqlType) << where;
    }
    if (row.column)
        EXPECT_EQ(a.column().value_or(u"(absent)"), *row.column) << where;
    else
        EXPECT_FALSE(a.column()) << where << ": a relationship has no column";
    EXPECT_EQ(a.isAssociation(), !row.column) << where;
    int32_t precision = 0;
    int32_t scale = 0;
    if (row.type.starts_with(u"decimal") && row.sqlType.starts_with(u"decimal(")) {
        const std::string digits = utf8(row.sqlType.substr(8));
        precision = std::stoi(digits);
        scale = std::stoi(digits.substr(digits.find(',') + 1));
    }
    EXPECT_EQ(a.precision(), precision) << where;
    EXPECT_EQ(a.scale(), scale) << where;
    EXPECT_EQ(a.maxLength(), row.length) << where;
    EXPECT_EQ(a.isNullable(), row.nullable.value_or(row.type.ends_with(u'?'))) << where;
    const std::u16string_view shortName = !row.shortName.empty()         ? row.shortName
                                          : row.name == u"replayCounter" ? u"_rc"
                                                                         : row.name;
    EXPECT_EQ(a.shortName(), shortName) << where;
    EXPECT_EQ(a.defaultValue().value_or(u"(absent)"), row.defaultValue) << where;
    EXPECT_EQ(a.defaultKey().value_or(u""), row.defaultKey) << where;
    EXPECT_EQ(a.generatedScheme(), scheme) << where;
    EXPECT_EQ(a.isKey(), row.key.value_or(scheme != 0 || row.name == u"user_sp")) << where;
    const bool syncParameter = !row.defaultKey.empty() && row.column && !row.column->empty();
    EXPECT_EQ(a.isSynchronizationParameters(), row.syncParameter.value_or(syncParameter)) << where;
}

// The class's whole attribute list equals the rows, in metadata order.
inline void expectAttributeList(const std::shared_ptr<ZYRClassMetaDataRBS>& metadata,
                                const std::vector<AttributeRow>& rows) {
    ASSERT_TRUE(metadata);
    const std::string cls = utf8(metadata->name().value_or(u"?"));
    ASSERT_EQ(metadata->attributes()->size(), static_cast<int32_t>(rows.size())) << cls;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto a =
            std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(metadata->attributes()->item(static_cast<int32_t>(i)));
        const std::string where = cls + " #" + std::to_string(i) + " " + utf8(rows[i].name);
        ASSERT_TRUE(a) << where;
        expectAttribute(*a, rows[i], where);
    }
}
inline void expectAttributeList(const ZYRGeneratedClass& info, const std::vector<AttributeRow>& rows) {
    expectAttributeList(classOf(info), rows);
}

// Each row's attribute, found by id in its class's list, equals the row.
inline void expectAttributesById(const std::vector<ClassAttributeRow>& rows) {
    for (const ClassAttributeRow& each : rows) {
        const auto metadata = classOf(each.info());
        const std::string where = utf8(each.info().className) + "." + utf8(each.row.name);
        ASSERT_TRUE(metadata) << where;
        std::shared_ptr<ZYRAttributeMetaDataRBS> found;
        for (int32_t i = 0; i < metadata->attributes()->size(); ++i) {
            auto a = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(metadata->attributes()->item(i));
            if (a && a->ident() == each.row.id)
                found = a;
        }
        ASSERT_TRUE(found) << where << ": no attribute with id " << each.row.id;
        expectAttribute(*found, each.row, where);
    }
}

// The root's relationship list is its to-many roles in order (each a `Role` with the role's `name` and the `child`
// entity it lists): cascading lists whose child end is `inverse`, naming no foreign key at the root's end.
template <class Role>
void expectRootLists(const std::shared_ptr<ZYREntityMetaDataRBS>& root, std::span<const Role> roles,
                     std::u16string_view inverse) {
    ASSERT_TRUE(root);
    for (std::size_t i = 0; i < roles.size(); ++i) {
        const Role& role = roles[i];
        const std::string where = utf8(role.name);
        const auto listed =
            std::dynamic_pointer_cast<ZYRRelationshipMetaData>(root->relationList()->item(static_cast<int32_t>(i)));
        ASSERT_TRUE(listed) << where;
        EXPECT_EQ(listed->name(), role.name) << "in the order of the table";
        EXPECT_EQ(root->getRelation(role.name), listed) << where;
        EXPECT_EQ(listed->cascadeString(), u"save,create,update,delete") << where;
        EXPECT_TRUE(listed->isMany()) << where;
        EXPECT_TRUE(listed->isAssociation()) << where;
        EXPECT_TRUE(listed->isCascadeParent()) << where;
        EXPECT_EQ(listed->inverseEntity(), role.child) << where;
        EXPECT_EQ(listed->inverseAttribute(), inverse) << where;
        EXPECT_FALSE(listed->fkAttribute()) << "the parent's end names no foreign key: " << where;
    }
}

// The pull-query table of a root's table.
inline std::u16string pullTableOf(std::u16string_view rootTable) {
    return std::u16string(rootTable) + u"_pull_pq";
}

// The stored findAll and findSub texts of a root's pull-query table (its subscription rows): all rows, and the row of
// a user and a value, where no value finds the row without one.
inline std::u16string pullFindAllText(std::u16string_view pullTable) {
    return u" s.\"username\",s.\"remoteId\",s.\"SyncpUseridParam\",s.\"id\" from \"" + std::u16string(pullTable) +
           u"\" s";
}
inline std::u16string pullFindSubText(std::u16string_view pullTable) {
    return u"select s.\"username\",s.\"remoteId\",s.\"SyncpUseridParam\",s.\"id\" from \"" + std::u16string(pullTable) +
           u"\" s where s.\"username\" =? and ( s.\"SyncpUseridParam\"=? or (s.\"SyncpUseridParam\" IS NULL AND "
           u"CAST(? AS varchar(100)) IS NULL))";
}

// The query parameter of findWithQuery and getSize.
inline const std::pair<std::u16string_view, std::u16string_view> kQuery{u"query", u"com.tarvik.persistence.Query"};

}  // namespace kolva::testing::metadata
