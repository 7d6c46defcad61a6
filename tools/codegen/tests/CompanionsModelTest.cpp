// The generator on the companions shape (the pull query, subscription and synchronisation parameters that a root's
// "companions" member makes) and on the figure families that use it: the shape makes exactly the classes that a
// family states by hand, and a contradictory figure model stops the build naming the entity and what is wrong.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "KolvaModelFiles.h"
#include "codegen/Emit.h"
#include "codegen/ModelCheck.h"
#include "codegen/ModelReader.h"

namespace codegen {
namespace {

struct FigureModel : KolvaModelTexts {
    std::string findingsText() const {
        try {
            std::string out;
            for (const std::string& line : findings(read()))
                out += line + "\n";
            return out;
        } catch (const ModelError& error) {
            return error.message + "\n";
        }
    }
    // The family's header and source, one after the other.
    std::string emitted(const std::string& familyName) const {
        const Package package = read();
        for (const Family& family : package.families) {
            if (family.name != familyName)
                continue;
            std::string out;
            for (const GeneratedFile& file : emitFamily(package, family, "packages/kolva"))
                out += file.name + "\n" + file.text;
            return out;
        }
        return "";
    }
};

TEST(CompanionsModel, TheShapeMakesTheCompanionsAFamilyStatesByHand) {
    // The monthly profit-and-loss family states its three companions in full; the same family with a companions
    // member instead must generate the same classes, letter for letter.
    FigureModel stated;
    ASSERT_EQ(stated.findingsText(), "");
    nlohmann::json family = nlohmann::json::parse(stated.texts.at("pdv_profit_loss.json"));
    nlohmann::json& entities = family.at("entities");
    ASSERT_EQ(entities.size(), 4U);
    entities.erase(entities.begin() + 1, entities.end());
    entities[0]["companions"] = nlohmann::json::parse(R"~({
        "parameter": {"length": 12, "sqlType": "varchar(48)", "structureSqlType": "varchar(12)"},
        "pullQuery": {"id": 91, "attributeIds": {"username": 6775, "remoteId": 6776, "SyncpUseridParam": 6779, "id": 6774}},
        "subscription": {"attributeIds": {"SyncpUserid": 6760}},
        "syncParameters": {"id": 202, "attributeIds": {"SyncpUserid": 6762, "SyncpUseridUserDefined": 6763, "size_sp": 6765, "user_sp": 6764}}
    })~");
    FigureModel shaped;
    shaped.texts["pdv_profit_loss.json"] = family.dump(2);
    EXPECT_EQ(shaped.findingsText(), "");
    const std::string expected = stated.emitted("PdvProfitLoss");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(shaped.emitted("PdvProfitLoss"), expected);

    // The widths and defaults are the model's own: the wide parameter and the L = 20 defaults come out as stated.
    FigureModel wide;
    ASSERT_TRUE(wide.replace("figures_brand.json", R"~("structureSqlType": "varchar(75)")~",
                             R"~("structureSqlType": "varchar(75)", "default": "", "defaultIsNull": false)~"));
    const Package package = wide.read();
    const Entity* pull = package.entity("PDV_VTAS_ACCUM_AGNO_MARCA_DW_pull_pq");
    const Entity* subscription = package.entity("PDV_VTAS_ACCUM_AGNO_MARCA_DWSubscription");
    const Entity* parameters = package.entity("PDV_VTAS_ACCUM_AGNO_MARCA_DWSynchronizationParameters");
    ASSERT_TRUE(pull && subscription && parameters);
    const Attribute* param = pull->attribute("SyncpUseridParam");
    ASSERT_TRUE(param);
    EXPECT_EQ(param->sqlType, "varchar(300)");
    EXPECT_EQ(param->length, 75);
    EXPECT_EQ(param->defaultValue, "");
    EXPECT_EQ(subscription->attributes.at(0).sqlType, "varchar(75)");
    EXPECT_FALSE(subscription->attributes.at(0).column.has_value());
    const Attribute* value = parameters->attribute("SyncpUserid");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->sqlType, "varchar(300)");
    EXPECT_EQ(value->defaultValue, "");
    EXPECT_FALSE(value->defaultIsNull);
    EXPECT_EQ(parameters->table, "co_kolva_1_0_pdv_vtas_accum_agno_marca_dwsp");
    EXPECT_EQ(wide.findingsText(), "");
}

struct BadFigureModel {
    const char* name;
    const char* file;
    const char* from;
    const char* to;
    const char* finding;
};

constexpr const char* kBrand = "figures_brand.json";
constexpr const char* kNonBeer = "figures_nonbeer_sku.json";

const BadFigureModel kBadFigureModels[] = {
    {"a single finder given the paged form of a list", kNonBeer,
     R"~("returns": "PDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DW", "single": true)~",
     R"~("returns": "PDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DW*", "single": true)~",
     "figures_nonbeer_sku.json: entity PDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DW operation findByPrimaryKey: returns "
     "\"PDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DW*\"; expected \"PDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DW\""},
    {"a result-set finder whose columns disagree with its select list", kNonBeer, R"~("select": "MAX(x.\"d\")")~",
     R"~("select": "MAX(x.\"d\"), MIN(x.\"d\")")~",
     "entity PDV_VTAS_SKU_NOCERV_DW operation maxByID_PDV: select list \"MAX(x.\"d\"), MIN(x.\"d\")\" has 2 items "
     "but 1 result columns"},
    {"a result-set finder that is single", kNonBeer, R"~("name": "countByID_PDV", "kind": "query",)~",
     R"~("name": "countByID_PDV", "kind": "query", "single": true,)~",
     "entity PDV_VTAS_SKU_NOCERV_DW operation countByID_PDV: only a list query states result columns"},
    {"a figure column out of sequence", kBrand, R"~("column": "l", "precision")~", R"~("column": "k", "precision")~",
     "entity PDV_VTAS_MARCA_DW attribute VAR_DCTO: column \"k\" is out of sequence"},
    {"companions without an attribute id", kBrand, R"~(, "user_sp": 7504)~", "",
     "figures_brand.json: entity PDV_VTAS_MARCA_DW companions syncParameters attributeIds: member \"user_sp\" is "
     "missing"},
    {"companions with an attribute the shape does not have", kBrand, R"~("SyncpUserid": 7500})~",
     R"~("SyncpUserid": 7500, "remoteId": 1})~",
     "entity PDV_VTAS_MARCA_DW companions subscription attributeIds: member \"remoteId\" is not known"},
    {"companions without the parameter's widths", kBrand,
     R"~("parameter": {"length": 12, "sqlType": "varchar(48)", "structureSqlType": "varchar(12)"})~",
     R"~("parameter": {"length": 12, "sqlType": "varchar(48)"})~",
     "entity PDV_VTAS_MARCA_DW companions parameter: member \"structureSqlType\" is missing"},
    {"a parameter width that disagrees with its length", kBrand, R"~("length": 75, "sqlType": "varchar(300)")~",
     R"~("length": 75, "sqlType": "varchar(48)")~",
     "entity PDV_VTAS_ACCUM_AGNO_MARCA_DW_pull_pq attribute SyncpUseridParam: SQL type \"varchar(48)\" does not fit "
     "length 75"},
    {"an attribute id the companions share with the root", kBrand, R"~("SyncpUserid": 7500})~",
     R"~("SyncpUserid": 3332})~",
     "entity PDV_VTAS_MARCA_DWSubscription attribute SyncpUserid: id 3332 is also the id of PDV_VTAS_MARCA_DW.ID_PDV"},
};

TEST(CompanionsModel, AContradictoryFigureModelStopsTheBuildNamingEntityAndAttribute) {
    for (const BadFigureModel& bad : kBadFigureModels) {
        FigureModel model;
        ASSERT_TRUE(model.replace(bad.file, bad.from, bad.to)) << bad.name;
        const std::string found = model.findingsText();
        EXPECT_NE(found.find(bad.finding), std::string::npos) << bad.name << "\n" << found;
    }
    // A companion stated by hand beside the shape is one class too many.
    FigureModel twice;
    ASSERT_TRUE(twice.replace(
        kBrand, R"~(    {
      "name": "PDV_VTAS_ACCUM_AGNO_MARCA_DW",)~",
        R"~(    {"name": "PDV_VTAS_MARCA_DWSubscription", "kind": "subscription", "root": "PDV_VTAS_MARCA_DW",
      "attributes": [{"name": "SyncpUserid", "id": 7500, "type": "string?", "sqlType": "varchar(12)", "length": 12}]},
    {
      "name": "PDV_VTAS_ACCUM_AGNO_MARCA_DW",)~"));
    EXPECT_NE(twice.findingsText().find(
                  "figures_brand.json: entity PDV_VTAS_MARCA_DWSubscription: the entity name is declared twice"),
              std::string::npos)
        << twice.findingsText();
    // Companions belong to an entity that has a table of its own rows.
    FigureModel structure;
    ASSERT_TRUE(structure.replace(kBrand, R"~("kind": "local",)~", R"~("kind": "structure",)~"));
    EXPECT_NE(structure.findingsText().find(
                  "entity PDV_VTAS_MARCA_DW companions: only a local or replicated entity has companions"),
              std::string::npos)
        << structure.findingsText();
}

// Every companion is generated, so its parameter attribute alone gives the parameter's width: a companion that
// states a width of its own besides is refused, naming the member.
TEST(CompanionsModel, ACompanionStatesNoWidthBesidesItsParameterAttribute) {
    FigureModel model;
    ASSERT_TRUE(
        model.replace("pdv.json", R"~("name": "PDV_pull_pq",)~", R"~("name": "PDV_pull_pq", "parameterLength": 12,)~"));
    const std::string found = model.findingsText();
    EXPECT_NE(found.find("PDV_pull_pq"), std::string::npos) << found;
    EXPECT_NE(found.find("member \"parameterLength\" is not known"), std::string::npos) << found;
}

}  // namespace
}  // namespace codegen
