// The generator's checks against the KOLVA model: the model as it is checks clean, and each fault put into it is
// found with the file, the entity and the attribute (or operation) named; the naming rules of the writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "KolvaModelFiles.h"
#include "codegen/Emit.h"
#include "codegen/ModelCheck.h"
#include "codegen/ModelReader.h"
#include "codegen/Sql.h"

namespace codegen {
namespace {

// Exercises the generator from model text to findings, SQL and C++ output. A Model keeps the JSON
// texts in memory, with the load control family apart from the others because most edits go there;
// read() parses them into a Package, and allFindings() turns the result of the checks into one
// string. The fault table and several single tests edit a text and look for the finding it must
// cause. The naming, SQL and emit tests call the writer's functions directly or on a parsed
// package and compare pieces of the generated text.
struct Model {
    std::string package = readModel("package.json");
    std::string family = readModel("pdv_load_control.json");
    // The other families of the package: file name and text.
    std::vector<std::pair<std::string, std::string>> others = otherFamilies();

    // A vector of pairs keeps the order of kFamilyFiles, so the families enter the package in the
    // same order as in the other generator tests.
    static std::vector<std::pair<std::string, std::string>> otherFamilies() {
        std::vector<std::pair<std::string, std::string>> texts;
        for (const char* file : kFamilyFiles)
            texts.emplace_back(file, readModel(file));
        return texts;
    }

    // Parses from the texts on each call and leaves them untouched. The load control family goes
    // in first, which tests that take package.families.front() depend on.
    Package read() const {
        Package p = readPackage(package, "package.json");
        readFamily(p, family, "pdv_load_control.json");
        for (const auto& [file, text] : others)
            readFamily(p, text, file);
        return p;
    }
    // Replaces the first occurrence of `from` in the family (or the package) text; the test fails without one.
    Model& replace(const std::string& from, const std::string& to, bool inPackage = false) {
        std::string& text = inPackage ? package : family;
        const auto at = text.find(from);
        // EXPECT_NE is used since an ASSERT macro returns without a value and this function
        // returns a reference. Execution therefore goes on after a failure, and the condition
        // below is needed: std::string::replace throws std::out_of_range when given npos as its
        // position.
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return *this;
    }
};

// Gives one finding per line and an empty string for a model without findings. A ModelError from
// the reader ends up in the same string, so callers compare text no matter which stage refused the
// model.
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

// The fault cases rest on this result: as the unchanged model yields nothing, a finding that
// appears after an edit comes from that edit.
TEST(ModelCheck, TheKolvaModelIsSound) {
    EXPECT_EQ(allFindings(Model()), "");
}

// One edit of the model and the finding it must raise. The name serves both as the printed value
// and, with its blanks turned to underscores, as the last part of the test's name.
struct FaultCase {
    const char* name;
    const char* from;
    const char* to;
    // True edits package.json, false the load control family; the other families cannot be reached
    // from this table.
    bool inPackage;
    const char* finding;  // a part of the finding, naming entity and attribute
};

// The raw strings use the delimiter ~ because the JSON holds a closing parenthesis followed by a
// quote, as in "varchar(48)", which would end a plain raw string. Edits that touch the same text
// can aim at different rules: changing entity id 102 to 97 makes a duplicate, while changing it to
// 300 leaves 102 unused and breaks the rule that ids run without gaps.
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
    {"parameter named twice", R"~("parameters": [{"name": "PDV_NUMBER", "type": "string"}, {"name": "USERID")~",
     R"~("parameters": [{"name": "PDV_NUMBER", "type": "string"}, {"name": "PDV_NUMBER")~", false,
     "entity PDV_PRLDCTRL operation findByPrimaryKey: parameter PDV_NUMBER is named twice"},
    {"unknown member", R"~("column": "b", "length": 12)~", R"~("colum": "b", "length": 12)~", false,
     "pdv_load_control.json: entity PDV_HEAD_LDCTRL attribute USERID: member \"colum\" is not known"},
    {"member of the wrong kind", R"~("name": "USERID", "id": 2673)~", R"~("name": "USERID", "id": "2673")~", false,
     "entity PDV_HEAD_LDCTRL attribute USERID: member \"id\" must be an integer"},
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of FaultCase. Without it a failing case would be printed as the raw bytes of the struct, mostly
// pointers.
void PrintTo(const FaultCase& fault, std::ostream* out) {
    *out << fault.name;
}

// Holds no state; it ties the FaultCase parameter to the TEST_P below and to its instantiation.
class ModelFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ModelFault, IsFoundWithEntityAndAttributeNamed) {
    const FaultCase& fault = GetParam();
    Model model;
    // When the text to replace does not occur, replace() records a failure and the model stays as
    // it was, so the search for the finding fails as well.
    model.replace(fault.from, fault.to, fault.inPackage);
    const std::string found = allFindings(model);
    // A part is enough to match, since the report may carry a file name in front of the finding
    // and one edit can break more than one rule.
    EXPECT_NE(found.find(fault.finding), std::string::npos) << "findings:\n" << found;
}

// The generator function gives each case a readable name in place of its index, so that a single
// fault can be chosen with a test filter.
INSTANTIATE_TEST_SUITE_P(Faults, ModelFault, ::testing::ValuesIn(kFaults), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    // GoogleTest accepts letters, digits and underscores in a parameter name, so "wrong column"
    // becomes wrong_column. Names must also stay unique after this step: two that differ in
    // punctuation alone would clash. The cast to unsigned char keeps isalnum defined for negative
    // char values.
    return name;
});

// Puts faults into two different entities and expects both in one message: check() has to gather
// the findings before it throws, so that a model's author sees them together.
TEST(ModelCheck, ACheckThrowsEveryFindingAtOnce) {
    Model model;
    // 2672 is already the id of PDV_NUMBER in the same entity, and 97 in the next edit is that of
    // PDV_HEAD_LDCTRL.
    model.replace(R"~("name": "USERID", "id": 2673)~", R"~("name": "USERID", "id": 2672)~");
    model.replace(R"~("id": 102)~", R"~("id": 97)~");
    try {
        check(model.read());
        // Reached only when check() returns normally; without this line a check that throws
        // nothing would let the test pass.
        ADD_FAILURE() << "the model has faults";
    } catch (const ModelError& error) {
        EXPECT_NE(error.message.find("attribute USERID"), std::string::npos);
        EXPECT_NE(error.message.find("entity PDV_LDCTRL: id 97"), std::string::npos);
    }
}

TEST(Naming, GeneratedColumnsSkipK) {
    // Without k there are 25 letters, which act as digits with a as zero. Index 9 is j and 10 is
    // l; index 25 is 1 * 25 + 0 and gives "ba", not "aa"; index 35 is 1 * 25 + 10 and gives "bl".
    const std::pair<int, const char*> cases[] = {{0, "a"},   {9, "j"},   {10, "l"},  {24, "z"},
                                                 {25, "ba"}, {26, "bb"}, {34, "bj"}, {35, "bl"}};
    for (const auto& [index, column] : cases)
        EXPECT_EQ(generatedColumn(index), column) << index;
}

TEST(Naming, KeywordsAndTakenNamesGetAnUnderscore) {
    // "delete" and "and" cannot be C++ identifiers, the latter being another spelling of &&. The
    // last two names pass unchanged, so the underscore is added where it is needed and not as a
    // general suffix.
    const std::pair<const char*, const char*> cases[] = {{"delete", "delete_"},           {"and", "and_"},
                                                         {"description", "description_"}, {"id", "id_"},
                                                         {"PDV_NUMBER", "PDV_NUMBER"},    {"username", "username"}};
    for (const auto& [name, member] : cases)
        EXPECT_EQ(memberName(name), member);
}

TEST(Naming, NamesReservedToTheImplementationLoseTheirLeadingUnderscores) {
    // C++ reserves names that begin with an underscore and a capital, and names with a double
    // underscore, hence BY_ and by_. A single underscore before a small letter is allowed inside a
    // class, so _pk stays, and "_" stays since stripping it would leave no name. BY_ maps to
    // itself, which means that a model with both _BY and BY_ would get one member name twice.
    const std::pair<const char*, const char*> cases[] = {
        {"_BY", "BY_"}, {"__by", "by_"}, {"_pk", "_pk"}, {"MAT_UNIT", "MAT_UNIT"}, {"BY_", "BY_"}, {"_", "_"}};
    for (const auto& [name, member] : cases)
        EXPECT_EQ(memberName(name), member) << name;
}

TEST(Sql, ReplicatedQueriesCombineThePendingFilterWithTheirCondition) {
    // The package is kept in a variable because entity() hands out pointers into it; the
    // references taken below are valid for as long as it lives.
    Package package = Model().read();
    const Entity& entity = *package.entity("PDV_LDCTRL");
    Operation query;
    query.kind = "query";
    // This condition and the sort order are put into the query by hand, so the expected text shows
    // exactly where finderText places them.
    query.where = R"~(x."a" <> '')~";
    query.orderBy = R"~(  ORDER BY x."b" , x."c")~";
    // The filter contains an `or`, and `and` binds more tightly in SQL, so the parentheses around
    // the filter and around the model's condition are part of the result: without them the
    // condition would limit just the second half of the filter. The sort order is appended as
    // given, with its two leading blanks. The text starts at the select list, without the word
    // SELECT.
    EXPECT_EQ(finderText(entity, &query),
              R"~( x."a",x."b",x."pending",x."_pc",x."_rp",x."_rf",x."c",x."_rc",x."_ds",x."cvpOperation_length",)~"
              R"~(x."cvpOperationLobs_length" FROM "kolva_1_0_pdv_ldctrl" x WHERE (((x."pending" = 1 or not exists )~"
              R"~((select x_os."c" from "kolva_1_0_pdv_ldctrl_os" x_os where x_os."c" = x."c")))) and ( x."a" <> ''))~"
              R"~(  ORDER BY x."b" , x."c")~");
    // The same Operation is reused for a single finder on a local entity. The sort order has to be
    // cleared or it would appear in the second text, which is a whole SELECT statement with the
    // condition alone and no pending filter.
    query.single = true;
    query.orderBy.clear();
    const Entity& local = *package.entity("PDV_PRLDCTRL");
    query.where = R"~(x."a" = ? AND x."b" = ?)~";
    EXPECT_EQ(finderText(local, &query),
              R"~(SELECT x."a",x."b",x."c" FROM "kolva_1_0_pdv_prldctrl" x WHERE x."a" = ? AND x."b" = ?)~");
}

TEST(Emit, NamedOperationsWithParametersRecordThemAndReadThemBack) {
    Model model;
    // The edit gives an operation two parameters chosen for their mapping: a nullable string,
    // which becomes a std::optional passed by reference, and an int whose name is a C++ keyword.
    model.replace(
        R"~({"id": 2, "name": "PDV_LDCTRL_RESET", "kind": "create"})~",
        R"~({"id": 2, "name": "PDV_LDCTRL_RESET", "kind": "create", "parameters": [{"name": "IM_TEXT", "type": "string?"}, {"name": "delete", "type": "int"}]})~");
    const Package package = model.read();
    // front() is the load control family, because read() adds it before the others.
    const auto files = emitFamily(package, package.families.front(), "packages/kolva");
    // Fatal, since the next lines index both elements: the header comes first and the source
    // second.
    ASSERT_EQ(files.size(), 2u);
    const std::string& header = files[0].text;
    const std::string& source = files[1].text;
    EXPECT_NE(header.find("void PDV_LDCTRL_RESET(const std::optional<std::u16string>& IM_TEXT, int32_t delete_);"),
              std::string::npos);
    // The accessor's name is the operation's name directly followed by the parameter's, so
    // PDV_LDCTRL_RESET and IM_TEXT give PDV_LDCTRL_RESETIM_TEXT.
    EXPECT_NE(header.find("std::optional<std::u16string> PDV_LDCTRL_RESETIM_TEXT() { return "
                          "operationParameterText(u\"PDV_LDCTRL_RESET\", u\"IM_TEXT\"); }"),
              std::string::npos);
    EXPECT_NE(source.find("parameters->setNullableString(u\"IM_TEXT\", IM_TEXT);"), std::string::npos);
    // The C++ parameter is delete_, but the value is recorded under the model's name "delete"; the
    // key used for writing has to match the one used for reading back.
    EXPECT_NE(source.find("parameters->setInt(u\"delete\", delete_);"), std::string::npos);
    EXPECT_NE(source.find("{.name = u\"PDV_LDCTRL_RESET\", .kind = ZYROperationKind::Create, .parameters = "),
              std::string::npos);
}

// A family of one irregular key structure and one system entity with attributes.
constexpr const char* kSystemFamily = R"~({"family": "SystemDemo", "entities": [
  {"name": "DemoKey", "kind": "structure", "attributes": [
    {"name": "entityType", "id": 90001, "type": "int", "sqlType": "integer"}]},
  {"name": "DemoLog", "id": 900, "kind": "system", "base": "ZYRAbstractEntityRBS", "generatedBase": "ZYRGeneratedDemo",
   "table": "kolva_1_0_demolog", "group": "system", "keys": ["entityType", "surrogateKey"], "keyClass": "DemoKey",
   "clientOnly": true,
   "attributes": [
    {"name": "note", "id": 90002, "type": "string?", "sqlType": "varchar(10)", "column": "c", "length": 10},
    {"name": "entityType", "id": 90003, "type": "int", "sqlType": "integer", "column": "a", "key": true},
    {"name": "surrogateKey", "id": 90004, "type": "long", "sqlType": "decimal(20,0)", "column": "b", "key": true}],
   "operations": [
    {"id": 1, "name": "refresh", "kind": "instance"},
    {"id": 2, "name": "create", "kind": "create"},
    {"id": 3, "name": "getSize", "kind": "query", "returns": "int"}]}]})~";

// The class derives from its own base template over itself, the metadata states the whole operation list, and no
// class operation of the template's kinds is written.
TEST(Emit, SystemEntitiesDeriveFromTheirBaseTemplateWithTheirOwnOperationList) {
    // The demonstration family is added to the complete model, so back() below is the family just
    // read. No check runs on the package here; the test is about the emitted text.
    Package package = Model().read();
    readFamily(package, kSystemFamily, "system_demo.json");
    const auto files = emitFamily(package, package.families.back(), "packages/kolva");
    const std::string& header = files.at(0).text;
    const std::string& source = files.at(1).text;
    EXPECT_NE(header.find("#include \"objectlayer/persistence/ZYRGeneratedDemo.h\""), std::string::npos);
    EXPECT_NE(header.find("class ZYR_KOLVADemoLog final : public objectlayer::ZYRGeneratedClassBase<"
                          "ZYR_KOLVADemoLog, objectlayer::ZYRGeneratedDemo<ZYR_KOLVADemoLog>>"),
              std::string::npos)
        << header;
    // The key parts are an int and a long, and they go through different helper functions, so both
    // setters are looked up. The int helper is also passed the identity type.
    EXPECT_NE(header.find("void setEntityType(int32_t value) { objectlayer::generated::setIntKeyMarkingNew(*this, "
                          "kIdentityType, value); }"),
              std::string::npos)
        << "every key part marks new";
    EXPECT_NE(header.find("void setSurrogateKey(int64_t value) { objectlayer::generated::setKeyMarkingNew("),
              std::string::npos);
    // Absence is tested on the opening of a call or declaration, so a generated finder with any
    // parameters would be noticed.
    EXPECT_EQ(header.find("find("), std::string::npos) << "the base template serves the class operations";
    EXPECT_EQ(header.find("void create()"), std::string::npos);
    EXPECT_NE(source.find(".keyClass = u\"DemoKey\""), std::string::npos);
    EXPECT_NE(source.find(".genericOperations = false"), std::string::npos);
    EXPECT_NE(source.find("{.name = u\"refresh\"},"), std::string::npos) << "an instance operation of no kind";
    EXPECT_NE(source.find("{.name = u\"create\", .kind = ZYROperationKind::Create},"), std::string::npos);
    // The three operations show the three forms of an entry: an instance operation has its name
    // alone, a create operation has a kind, and a query has its return type and is static.
    EXPECT_NE(source.find("{.name = u\"getSize\", .returnType = u\"int\", .isStatic = true},"), std::string::npos);
    EXPECT_NE(source.find(".kind = ZYRMetaDataKind::LocalEntity,\n    .id = 900"), std::string::npos)
        << "a system entity without pending state has local metadata";
}

TEST(ModelCheck, SystemEntitiesNameTheirBaseTemplateAndOnlyTheyStateInstanceOperations) {
    std::string family = kSystemFamily;
    const std::string base = R"~("generatedBase": "ZYRGeneratedDemo",)~";
    // The line to remove must occur in kSystemFamily exactly as written in `base`; erase() throws
    // std::out_of_range if find() returns npos.
    family.erase(family.find(base), base.size());
    Package package = Model().read();
    // The refusal comes from readFamily itself, before findings() could run, so the exception is
    // caught here instead of going through allFindings().
    try {
        readFamily(package, family, "system_demo.json");
        ADD_FAILURE() << "a system entity with attributes names its base template";
    } catch (const ModelError& error) {
        EXPECT_NE(error.message.find("system_demo.json: entity DemoLog"), std::string::npos) << error.message;
        EXPECT_NE(error.message.find("generatedBase"), std::string::npos) << error.message;
    }

    // The second half turns a create operation of PDV_LDCTRL, which is not a system entity, into
    // an instance operation; the kind that DemoLog may use is refused there.
    Model instance;
    instance.replace(R"~({"id": 2, "name": "PDV_LDCTRL_RESET", "kind": "create"})~",
                     R"~({"id": 2, "name": "PDV_LDCTRL_RESET", "kind": "instance"})~");
    EXPECT_NE(allFindings(instance).find(
                  "entity PDV_LDCTRL operation PDV_LDCTRL_RESET: only system entities state instance operations"),
              std::string::npos)
        << allFindings(instance);
}

TEST(Emit, ThePackageDatabaseOperationsKeepTheModelsOrderAndParameters) {
    Model model;
    // Returns the package's source text, the second of the emitted files. It takes the Model as an
    // argument because the test emits twice, before and after its edit.
    const auto source = [](const Model& m) {
        const Package package = m.read();
        return emitPackage(package, "packages/kolva")[1].text;
    };
    const std::string text = source(model);
    const auto first = text.find("{.name = u\"createDatabase\", .returnType = u\"void\", .isStatic = true},");
    const auto withParameter = text.find(
        "{.name = u\"cleanAllData\", .returnType = u\"void\", .isStatic = true, .parameters = kDatabaseParameters1},");
    const auto last =
        text.find("{.name = u\"getPersonalizationParameters\", .returnType = u\"PersonalizationParameters\"");
    // npos is the largest value of its type, so the comparisons catch an absent first or middle
    // entry by themselves. An absent last entry would satisfy EXPECT_LT, which is why `last` has a
    // check of its own.
    EXPECT_NE(first, std::string::npos);
    EXPECT_LT(first, withParameter);
    EXPECT_LT(withParameter, last);
    EXPECT_NE(last, std::string::npos);
    // The number in an array's name does not count its parameters: kDatabaseParameters4 holds two,
    // p0 and p1.
    EXPECT_NE(text.find("constexpr ZYRParameterDescriptor kDatabaseParameters4[] = {{u\"p0\", u\"string\"}, "
                        "{u\"p1\", u\"string\"}, };"),
              std::string::npos);
    // A package without operations has no table (an empty array would not compile) and an empty list.
    const auto start = model.package.find("\"operations\": [");
    // Takes the first "]," after the start as the end of the operations list, so no entry of the
    // list may contain that pair of characters. The length end - start + 1 covers the bracket and
    // leaves the comma, which keeps the JSON well formed.
    const auto end = model.package.find("],", start);
    model.package.replace(start, end - start + 1, "\"operations\": []");
    const std::string none = source(model);
    EXPECT_EQ(none.find("kDatabaseOperations[]"), std::string::npos);
    EXPECT_NE(none.find("std::span<const ZYROperationDescriptor> databaseOperations() {\n    return {};"),
              std::string::npos);
}

// The findings of the model with one text of the family of the key generators, package properties and operation
// replay replaced.
std::string systemFindings(const std::string& from, const std::string& to) {
    Model model;
    // The loop binds by reference so that the edit lands in the model's own text; a copy would
    // leave the model unchanged.
    for (auto& [file, text] : model.others) {
        if (file != "system_keys.json")
            continue;
        const auto at = text.find(from);
        // As in Model::replace, the failure is recorded and the edit skipped when the text does
        // not occur, which also keeps npos out of std::string::replace.
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    }
    return allFindings(model);
}

TEST(ModelCheck, SystemEntitiesStoreTheirFindersTextsAndLeaveFindersOutOfTheMetadata) {
    // Each entry pairs an edit (from, to) with the finding it must raise. Taking out the bind
    // list, for example, leaves the one placeholder of findReadyToReplay with nothing bound, hence
    // "1 placeholders but 0 bound parameters".
    const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
        {{R"~("generatedBase": "ZYRGeneratedKeyGenerator",)~", ""},
         "entity KeyGenerator: a system entity with attributes names the runtime base of its generated class"},
        {{R"~({"id": 1, "name": "saveErrorInfo", "kind": "instance"})~",
          R"~({"id": 1, "name": "saveErrorInfo", "kind": "instance", "text": "x"})~"},
         "operation saveErrorInfo: only a query has a stored text"},
        {{R"~("bind": ["remoteId"],)~", ""},
         "entity OperationReplay operation findReadyToReplay: 1 placeholders but 0 bound parameters"},
        {{R"~("name": "findReadyToFinish", "kind": "query", "returns": "OperationReplay*",)~",
          R"~("name": "findReadyToFinish", "kind": "query", "returns": "PackageProperties*",)~"},
         "entity OperationReplay operation findReadyToFinish: returns \"PackageProperties*\""},
        {{R"~("sqlType": "LONG VARCHAR", "column": "e"})~",
          R"~("sqlType": "LONG VARCHAR", "column": "e", "length": 5})~"},
         "entity OperationReplay attribute attributes: a long varchar has no length"},
        {{R"~("table": "kolva_1_0_keygenerator")~", R"~("table": "kolva_1_0_key_generator")~"},
         "entity KeyGenerator: table \"kolva_1_0_key_generator\" does not follow the naming rule"},
    };
    for (const auto& [replacement, finding] : cases) {
        const std::string found = systemFindings(replacement.first, replacement.second);
        EXPECT_NE(found.find(finding), std::string::npos) << "findings:\n" << found;
    }
    // Replacing a text by itself is the control: it shows that the lookup works on
    // system_keys.json and that the findings above do not come from the helper.
    EXPECT_EQ(systemFindings("\"family\"", "\"family\""), "");
}

TEST(Emit, SystemClassesOfTheKeyFamilyDeriveFromTheirBaseTemplatesAndListTheModelsOperations) {
    const Package package = Model().read();
    // This family is neither the first nor the last of the package, so it is looked up by its
    // name; the assertion below guards the dereference of the iterator.
    const auto family = std::find_if(package.families.begin(), package.families.end(),
                                     [](const Family& f) { return f.name == "SystemKeys"; });
    ASSERT_NE(family, package.families.end());
    const auto files = emitFamily(package, *family, "packages/kolva");
    ASSERT_EQ(files.size(), 2u);
    const std::string& header = files[0].text;
    const std::string& source = files[1].text;
    // The header to include and the template used do not share a name: the template
    // ZYRGeneratedKeyGenerator comes with the header of ZYRGeneratedLocalKeyGenerator.
    EXPECT_NE(header.find("#include \"objectlayer/persistence/ZYRGeneratedLocalKeyGenerator.h\""), std::string::npos);
    EXPECT_NE(header.find("class ZYR_KOLVAKeyGenerator final : public objectlayer::ZYRGeneratedClassBase<"
                          "ZYR_KOLVAKeyGenerator, objectlayer::ZYRGeneratedKeyGenerator<ZYR_KOLVAKeyGenerator>> {"),
              std::string::npos);
    // An attribute can have its id constant in the generated class and still no accessor: firstId
    // has the constant alone, while requestId below has both.
    EXPECT_NE(header.find("static constexpr int32_t kIdfirstId = 14676;"), std::string::npos);
    EXPECT_EQ(header.find("firstId()"), std::string::npos) << "the template's base holds the fields";
    EXPECT_NE(header.find("int64_t requestId() { return getAttributeLong(kIdrequestId); }"), std::string::npos)
        << "accessors where the model asks for them";
    // The list finder takes its model parameter first and then the paging pair skip and take.
    EXPECT_NE(header.find("findReadyToReplay(const std::u16string& remoteId, int32_t skip, int32_t take);"),
              std::string::npos);
    EXPECT_NE(source.find(".genericOperations = false"), std::string::npos);
    EXPECT_EQ(header.find("findWithQuery("), std::string::npos) << "a query without a stored text is the base's";
    EXPECT_NE(source.find("{.name = u\"submitPendingOperations\", .isStatic = true},"), std::string::npos);
    EXPECT_NE(source.find("{.name = u\"_pk\", .returnType = u\"string?\"},"), std::string::npos);
    EXPECT_NE(source.find("{.name = u\"findReadyToFinish\", .returnType = u\"OperationReplay*\", .isStatic = true},"),
              std::string::npos);
    // The finder is declared in the header, as checked above, yet has no entry with a return type
    // in the operation list, so calling code and metadata are checked separately.
    EXPECT_EQ(source.find("{.name = u\"findReadyToReplay\", .returnType"), std::string::npos)
        << "a finder the metadata leaves out";
    // A stored text is written out as it stands, with its leading blank, its alias r and column b
    // at the end; a derived text would use the alias x, as the finder tests above show.
    EXPECT_NE(source.find(R"~(.text = u" r.\"a\",r.\"c\",r.\"d\",r.\"e\",r.\"f\",r.\"g\",r.\"h\",r.\"i\",r.\"j\",)~"
                          R"~(r.\"b\" from \"kolva_1_0_operationreplay\" r where r.\"j\" = 1 order by r.\"b\"")~"),
              std::string::npos)
        << "the stored text as the model states it";
}

TEST(Emit, AKeyGeneratorStatesTheErrorOfAnEmptyRangeOnlyWhenItsModelDoes) {
    Package package = Model().read();
    const auto family = std::find_if(package.families.begin(), package.families.end(),
                                     [](const Family& f) { return f.name == "SystemKeys"; });
    ASSERT_NE(family, package.families.end());
    const std::string kConstant = "static constexpr int32_t kKeyRangeErrorCode";
    // Emits the unchanged model first, so the later match is due to the value set in between.
    EXPECT_EQ(emitFamily(package, *family, "packages/kolva")[0].text.find(kConstant), std::string::npos)
        << "without the key the template's own code holds";
    // Sets the value on the parsed entity, past the reader and the checks. The emitter has to take
    // the entity from package.all for this to show in its output, and the family iterator stays
    // valid because the list of families is not touched.
    for (Entity& e : package.all) {
        if (e.name == "KeyGenerator")
            e.keyRangeErrorCode = 23501;
    }
    EXPECT_NE(emitFamily(package, *family, "packages/kolva")[0].text.find(kConstant + " = 23501;"),
              std::string::npos);
}

TEST(ModelCheck, OnlyAServerRangeKeyGeneratorStatesAKeyRangeErrorCode) {
    const std::string kRefusal = "only a server-range key generator (a system entity on ZYRKeyGenerator) states a "
                                 "keyRangeErrorCode";
    Model local;
    // PDV_PRLDCTRL is a local entity, so the code is refused whatever its value; the two searches
    // tie the refusal to that entity's name.
    local.replace("\"name\": \"PDV_PRLDCTRL\",", "\"name\": \"PDV_PRLDCTRL\", \"keyRangeErrorCode\": 23501,");
    const std::string found = allFindings(local);
    EXPECT_NE(found.find("PDV_PRLDCTRL"), std::string::npos) << found;
    EXPECT_NE(found.find(kRefusal), std::string::npos) << found;
    Model generator;
    std::string* keys = nullptr;
    // The pointer refers to a string inside generator.others, so later edits through it change the
    // model directly. It stays valid as long as nothing is added to or removed from that vector;
    // read() and allFindings() leave it alone.
    for (auto& [file, text] : generator.others)
        if (file == "system_keys.json")
            keys = &text;
    ASSERT_NE(keys, nullptr);
    keys->replace(keys->find("\"name\": \"KeyGenerator\","), std::string("\"name\": \"KeyGenerator\",").size(),
                  "\"name\": \"KeyGenerator\", \"keyRangeErrorCode\": 23501,");
    // The same value is accepted on the key generator, and the package read next shows that it
    // arrives in the entity as a number.
    EXPECT_EQ(allFindings(generator), "");
    const Package read = generator.read();
    EXPECT_EQ(read.entity("KeyGenerator")->keyRangeErrorCode, 23501);
    // The 5 is the length of "23501". A code of 0 is refused with the same message although the
    // entity is the right one, so leaving the member out is the way to state no code.
    keys->replace(keys->find("23501"), 5, "0");
    EXPECT_NE(allFindings(generator).find(kRefusal), std::string::npos);
}

}  // namespace
}  // namespace codegen
