// Helpers of the KOLVA metadata tests: a generated class's entity record, the stored text of its finders and the
// check of its operation list against the rows the model gives.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "KolvaTestPackage.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYROperationMetaData.h"
#include "objectlayer/query/metadata/ZYRParameterMetaData.h"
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

// The query parameter of findWithQuery and getSize.
inline const std::pair<std::u16string_view, std::u16string_view> kQuery{u"query", u"com.tarvik.persistence.Query"};

}  // namespace kolva::testing::metadata
