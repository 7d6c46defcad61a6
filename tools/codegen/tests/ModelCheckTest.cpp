// The generator's checks against the KOLVA model: the model as it is checks clean, and each fault put into it is
// found with the file, the entity and the attribute (or operation) named; the naming rules of the writer.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "codegen/Emit.h"
#include "codegen/ModelCheck.h"
#include "codegen/ModelReader.h"
#include "codegen/Sql.h"

namespace codegen {
namespace {

std::string readModel(const std::string& name) {
    std::ifstream in(std::string(KOLVAET_KOLVA_MODEL_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The family files besides the one the fault cases edit.
constexpr const char* kOtherFamilyFiles[] = {"system_personalization.json"};
constexpr const char* kCatalogueFiles[] = {"catalogue_activities.json", "catalogue_customizing.json",
                                           "catalogue_pdv.json", "catalogue_sales.json", "catalogue_system.json"};

struct Model {
    std::string package = readModel("package.json");
    std::string family = readModel("pdv_load_control.json");

    Package read() const {
        Package p = readPackage(package, "package.json");
        readFamily(p, family, "pdv_load_control.json");
        for (const char* file : kOtherFamilyFiles)
            readFamily(p, readModel(file), file);
        for (const char* file : kCatalogueFiles) {
            readFamily(p, readModel(file), file);
            p.families.back().emitted = false;
        }
        return p;
    }
    // Replaces the first occurrence of `from` in the family (or the package) text; the test fails without one.
    Model& replace(const std::string& from, const std::string& to, bool inPackage = false) {
        std::string& text = inPackage ? package : family;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return *this;
    }
};

std::string allFindings(const Model& model) {
    try {
        const auto found = findings(model.read());
        std::string out;
        for (const auto& line : found)
            out += line + "\n";
        return out;
    } catch (const ModelError& error) {
        return error.message + "\n";
    }
}

TEST(ModelCheck, TheKolvaModelIsSound) {
    EXPECT_EQ(allFindings(Model()), "");
}

struct FaultCase {
    const char* name;
    const char* from;
    const char* to;
    bool inPackage;
    const char* finding;  // a part of the finding, naming entity and attribute
};

const FaultCase kFaults[] = {
    {"wrong column", R"~("name": "USERID", "id": 2673, "type": "string", "sqlType": "varchar(48)", "column": "b")~",
     R"~("name": "USERID", "id": 2673, "type": "string", "sqlType": "varchar(48)", "column": "d")~", false,
     "pdv_load_control.json: entity PDV_HEAD_LDCTRL attribute USERID: column \"d\" is out of sequence; expected \"b\""},
    {"duplicate attribute id", R"~("name": "USERID", "id": 2673)~", R"~("name": "USERID", "id": 2672)~", false,
     "entity PDV_HEAD_LDCTRL attribute USERID: id 2672 is also the id of PDV_HEAD_LDCTRL.PDV_NUMBER"},
    {"duplicate attribute id across entities", R"~("name": "PDV_NUMBER", "id": 2747)~",
     R"~("name": "PDV_NUMBER", "id": 2672)~", false,
     "entity PDV_LDCTRL attribute PDV_NUMBER: id 2672 is also the id of PDV_HEAD_LDCTRL.PDV_NUMBER"},
    {"duplicate entity id", R"~("id": 102)~", R"~("id": 97)~", false,
     "entity PDV_LDCTRL: id 97 is also the id of entity PDV_HEAD_LDCTRL"},
    {"SQL type against length", R"~("sqlType": "varchar(48)", "column": "b", "length": 12)~",
     R"~("sqlType": "varchar(40)", "column": "b", "length": 12)~", false,
     "entity PDV_HEAD_LDCTRL attribute USERID: SQL type \"varchar(40)\" does not fit length 12"},
    {"SQL type against type", R"~("name": "surrogateKey", "id": 2674, "type": "long", "sqlType": "decimal(20,0)")~",
     R"~("name": "surrogateKey", "id": 2674, "type": "long", "sqlType": "varchar(20)")~", false,
     "entity PDV_HEAD_LDCTRL attribute surrogateKey: SQL type \"varchar(20)\" does not fit the type long"},
    {"system attribute id", R"~("name": "pending", "id": 20001)~", R"~("name": "pending", "id": 20009)~", false,
     "entity PDV_HEAD_LDCTRL attribute pending: has the id 20001 in every class"},
    {"system attribute column", R"~("column": "cvp_operation_header")~", R"~("column": "cvp_header")~", false,
     "entity PDV_HEAD_LDCTRL attribute cvpOperation: has the column \"cvp_operation_header\""},
    {"operation id out of order", R"~({"id": 2, "name": "PDV_HEAD_LDCTRL_RESET")~",
     R"~({"id": 3, "name": "PDV_HEAD_LDCTRL_RESET")~", false,
     "entity PDV_HEAD_LDCTRL operation PDV_HEAD_LDCTRL_RESET: id 3 is out of order; expected 2"},
    {"update without default", R"~("plainUpdate": "unsupported")~", R"~("plainUpdate": "supported")~", false,
     "entity PDV_HEAD_LDCTRL: plainUpdate is supported exactly when the model has a default update operation"},
    {"placeholders against bind", R"~("where": "x.\"a\" = ? AND x.\"b\" = ?", "bind": ["PDV_NUMBER", "USERID"])~",
     R"~("where": "x.\"a\" = ? AND x.\"b\" = ?", "bind": ["PDV_NUMBER"])~", false,
     "entity PDV_PRLDCTRL operation findByPrimaryKey: 2 placeholders but 1 bound parameters"},
    {"stated select list", R"~("name": "findByUSERID", "kind": "query")~",
     R"~("name": "findByUSERID", "select": "x.\"a\",x.\"c\"", "kind": "query")~", false,
     "entity PDV_PRLDCTRL operation findByUSERID: select list \"x.\"a\",x.\"c\"\" differs from the derived"},
    {"key not declared", "\"keys\": [\"surrogateKey\"],\n      \"clientOnly\"",
     "\"keys\": [\"surrogate\"],\n      \"clientOnly\"", false,
     "entity PDV_PRLDCTRL: key surrogate is not an attribute"},
    {"index attribute not declared", R"~({"name": "remoteId", "attributes": ["remoteId"]})~",
     R"~({"name": "remoteId", "attributes": ["remote"]})~", false,
     "entity PDV_HEAD_LDCTRL_pull_pq index remoteId: remote is not an attribute"},
    {"companion table", R"~("table": "co_kolva_1_0_pdv_ldctrlsp")~", R"~("table": "co_kolva_1_0_pdv_ldctrl_sp")~",
     false, "entity PDV_LDCTRLSynchronizationParameters: table \"co_kolva_1_0_pdv_ldctrl_sp\" is not"},
    {"replicated table", R"~("table": "kolva_1_0_pdv_ldctrl")~", R"~("table": "kolva_1_0_pdvldctrl")~", false,
     "entity PDV_LDCTRL: table \"kolva_1_0_pdvldctrl\" is not \"kolva_1_0_pdv_ldctrl\""},
    {"entity missing from the package", R"~("PDV_PRLDCTRL", )~", "", true,
     "entity PDV_PRLDCTRL: not in the package's entity list"},
    {"publication count", R"~({"name": "SyncGrpTaskLoadCtrl", "count": 8)~",
     R"~({"name": "SyncGrpTaskLoadCtrl", "count": 9)~", true, "publication SyncGrpTaskLoadCtrl: count 9 but 8 members"},
    {"id gap", R"~("id": 102)~", R"~("id": 300)~", false, "entity id 102 is missing: ids run without gaps"},
    {"superClassDefined outside the key generators", R"~("kind": "local")~",
     R"~("kind": "local", "superClassDefined": false)~", false,
     "entity PDV_PRLDCTRL: superClassDefined is false only for the key generators"},
    {"class order", R"~("ZYR_KOLVAACTVT_ACTIVE", "ZYR_KOLVAACTVT_CLOSED")~",
     R"~("ZYR_KOLVAACTVT_CLOSED", "ZYR_KOLVAACTVT_ACTIVE")~", true,
     "the entity list is not the class list's entities in class order"},
    {"relationship without its foreign-key index", R"~("foreignKey": "TASK1FK")~", R"~("foreignKey": "TASK1")~", true,
     "relationship TASK.TASKCOMMENTSs: the child TASK_COMMENTS ends its index list with an index TASK1"},
    {"pull query outside its business group", R"~(, "TASK_LDCTRL_pull_pq", "KeyGenerator")~", R"~(, "KeyGenerator")~",
     true, "entity TASK_LDCTRL_pull_pq: a pull query is a member of exactly one business"},
    {"unknown member", R"~("column": "b", "length": 12)~", R"~("colum": "b", "length": 12)~", false,
     "pdv_load_control.json: entity PDV_HEAD_LDCTRL attribute USERID: member \"colum\" is not known"},
    {"member of the wrong kind", R"~("name": "USERID", "id": 2673)~", R"~("name": "USERID", "id": "2673")~", false,
     "entity PDV_HEAD_LDCTRL attribute USERID: member \"id\" must be an integer"},
};

void PrintTo(const FaultCase& fault, std::ostream* out) {
    *out << fault.name;
}

class ModelFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ModelFault, IsFoundWithEntityAndAttributeNamed) {
    const FaultCase& fault = GetParam();
    Model model;
    model.replace(fault.from, fault.to, fault.inPackage);
    const std::string found = allFindings(model);
    EXPECT_NE(found.find(fault.finding), std::string::npos) << "findings:\n" << found;
}

INSTANTIATE_TEST_SUITE_P(Faults, ModelFault, ::testing::ValuesIn(kFaults), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

TEST(ModelCheck, ACheckThrowsEveryFindingAtOnce) {
    Model model;
    model.replace(R"~("name": "USERID", "id": 2673)~", R"~("name": "USERID", "id": 2672)~");
    model.replace(R"~("id": 102)~", R"~("id": 97)~");
    try {
        check(model.read());
        ADD_FAILURE() << "the model has faults";
    } catch (const ModelError& error) {
        EXPECT_NE(error.message.find("attribute USERID"), std::string::npos);
        EXPECT_NE(error.message.find("entity PDV_LDCTRL: id 97"), std::string::npos);
    }
}

TEST(ModelCheck, CatalogueEntriesWithoutAttributesAreValid) {
    const Package package = Model().read();
    ASSERT_TRUE(package.entity("TASK_PRLDCTRL"));
    EXPECT_FALSE(package.entity("TASK_PRLDCTRL")->hasAttributes);
    for (const GeneratedFile& file : emitFamily(package, package.families.front(), "packages/kolva"))
        EXPECT_EQ(file.text.find("TASK_PRLDCTRL"), std::string::npos) << "no class is generated for it";
    const auto files = emitPackage(package, "packages/kolva");
    const std::string& source = files.at(1).text;
    EXPECT_NE(source.find(R"~({174, u"TASK_PRLDCTRL", CatalogueKind::Local)~"), std::string::npos)
        << "it stands in the catalogue table";
    EXPECT_EQ(source.find("CatalogueSystem.h"), std::string::npos) << "catalogue files generate no headers";
}

TEST(Naming, GeneratedColumnsSkipK) {
    const std::pair<int, const char*> cases[] = {{0, "a"},   {9, "j"},   {10, "l"},  {24, "z"},
                                                 {25, "ba"}, {26, "bb"}, {34, "bj"}, {35, "bl"}};
    for (const auto& [index, column] : cases)
        EXPECT_EQ(generatedColumn(index), column) << index;
}

TEST(Naming, KeywordsAndTakenNamesGetAnUnderscore) {
    const std::pair<const char*, const char*> cases[] = {{"delete", "delete_"},           {"and", "and_"},
                                                         {"description", "description_"}, {"id", "id_"},
                                                         {"PDV_NUMBER", "PDV_NUMBER"},    {"username", "username"}};
    for (const auto& [name, member] : cases)
        EXPECT_EQ(memberName(name), member);
}

TEST(Sql, ReplicatedQueriesCombineThePendingFilterWithTheirCondition) {
    Package package = Model().read();
    const Entity& entity = *package.entity("PDV_LDCTRL");
    Operation query;
    query.kind = "query";
    query.where = R"~(x."a" <> '')~";
    query.orderBy = R"~(  ORDER BY x."b" , x."c")~";
    EXPECT_EQ(finderText(entity, &query),
              R"~( x."a",x."b",x."pending",x."_pc",x."_rp",x."_rf",x."c",x."_rc",x."_ds",x."cvpOperation_length",)~"
              R"~(x."cvpOperationLobs_length" FROM "kolva_1_0_pdv_ldctrl" x WHERE (((x."pending" = 1 or not exists )~"
              R"~((select x_os."c" from "kolva_1_0_pdv_ldctrl_os" x_os where x_os."c" = x."c")))) and ( x."a" <> ''))~"
              R"~(  ORDER BY x."b" , x."c")~");
    query.single = true;
    query.orderBy.clear();
    const Entity& local = *package.entity("PDV_PRLDCTRL");
    query.where = R"~(x."a" = ? AND x."b" = ?)~";
    EXPECT_EQ(finderText(local, &query),
              R"~(SELECT x."a",x."b",x."c" FROM "kolva_1_0_pdv_prldctrl" x WHERE x."a" = ? AND x."b" = ?)~");
}

TEST(Emit, NamedOperationsWithParametersRecordThemAndReadThemBack) {
    Model model;
    model.replace(
        R"~({"id": 2, "name": "PDV_LDCTRL_RESET", "kind": "create"})~",
        R"~({"id": 2, "name": "PDV_LDCTRL_RESET", "kind": "create", "parameters": [{"name": "IM_TEXT", "type": "string?"}, {"name": "delete", "type": "int"}]})~");
    const Package package = model.read();
    const auto files = emitFamily(package, package.families.front(), "packages/kolva");
    ASSERT_EQ(files.size(), 2u);
    const std::string& header = files[0].text;
    const std::string& source = files[1].text;
    EXPECT_NE(header.find("void PDV_LDCTRL_RESET(const std::optional<std::u16string>& IM_TEXT, int32_t delete_);"),
              std::string::npos);
    EXPECT_NE(header.find("std::optional<std::u16string> PDV_LDCTRL_RESETIM_TEXT() { return "
                          "operationParameterText(u\"PDV_LDCTRL_RESET\", u\"IM_TEXT\"); }"),
              std::string::npos);
    EXPECT_NE(source.find("parameters->setNullableString(u\"IM_TEXT\", IM_TEXT);"), std::string::npos);
    EXPECT_NE(source.find("parameters->setInt(u\"delete\", delete_);"), std::string::npos);
    EXPECT_NE(source.find("{.name = u\"PDV_LDCTRL_RESET\", .kind = ZYROperationKind::Create, .parameters = "),
              std::string::npos);
}

}  // namespace
}  // namespace codegen
