// The generator on the parameter and result kinds of the financial search and profit-and-loss families: the sound
// model checks clean, and each bad model stops the build with the entity and the operation or attribute named.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "KolvaModelFiles.h"
#include "codegen/Emit.h"
#include "codegen/ModelCheck.h"
#include "codegen/ModelReader.h"
#include "support/TestPaths.h"

namespace codegen {
namespace {

// The KOLVA model read from texts that a case may change, with its findings and emitted sources.
struct EditableKolvaModel : KolvaModelTexts {
    // Every finding, or the reader's error, one per line.
    std::string findingsText() const {
        // A model can fail in two ways: the reader throws ModelError, or the reading succeeds and
        // findings lists what is wrong. Both come back as plain text, so a row of a case table
        // need not say which stage refuses its model. The empty string means that the model was
        // read and nothing was found.
        try {
            std::string out;
            for (const std::string& line : findings(read()))
                out += line + "\n";
            return out;
        } catch (const ModelError& error) {
            return error.message + "\n";
        }
    }
    // An unknown family name gives the empty string and no failure. A test that expects some text
    // to be absent would then hold by itself, so pair it with one that expects text of the same
    // family to be present.
    std::string source(const std::string& familyName) const {
        const Package package = read();
        for (const Family& family : package.families) {
            // Index 1 is the second file emitFamily returns, the one that holds the function
            // bodies and descriptor tables searched below. If the emitter changes the order of its
            // files, this index has to follow.
            if (family.name == familyName)
                return emitFamily(package, family, "packages/kolva")[1].text;
        }
        return "";
    }
};

TEST(ParameterKindsModel, TheSearchAndProfitAndLossFamiliesCheckClean) {
    const EditableKolvaModel model;
    EXPECT_EQ(model.findingsText(), "");
    // The structure list is recorded through the structure's JSON list and read back through it; the record keeps
    // a nil list as null itself, as the JSON list of no list is the empty array.
    const std::string search = model.source("FinanceSearch");
    // The searched text is the emitted statement character for character, null test included, so a
    // change in the emitter's spacing or line layout fails here as well as a change in meaning.
    EXPECT_NE(search.find("parameters->setArray(u\"I_PARTNER\", I_PARTNER ? "
                          "ZYR_KOLVAZ_CRM_SFINAN_CLIENTE_I_PARTNER::toJSONList(I_PARTNER) : nullptr);"),
              std::string::npos);
    // The guarded call is followed by " : nullptr);" and so does not contain this text. It matches
    // just where the call is itself the last argument, with two closing parentheses in a row.
    EXPECT_EQ(search.find("::toJSONList(I_PARTNER));"), std::string::npos) << "no unguarded list in a record";
    EXPECT_NE(search.find("return operationParameterList(u\"DEBT_VOQ_SEARCH\", u\"I_PARTNER\", "
                          "ZYR_KOLVAZ_CRM_SFINAN_CLIENTE_I_PARTNER::info());"),
              std::string::npos);
}

// One edit to a sound model and the finding it must cause. The members are bare pointers that own
// nothing, so a row built from a std::string needs that string to stay alive and unchanged while
// the table is in use.
struct BadModel {
    const char* name;
    // The model file to edit. The composite-key table leaves it empty, because
    // compositeKeyFindings looks for the text in its family files itself.
    const char* file;
    // Must match the model file exactly, spaces and commas included; a row whose text is not there
    // fails its test.
    const char* from;
    const char* to;
    // Looked for as a part of the findings text. A row may therefore leave out the leading file
    // name, or stop early, as the one ending in "differs from the derived " does before the
    // derived list.
    const char* finding;
};

constexpr const char* kMonthly = "pdv_profit_loss.json";
constexpr const char* kSearch = "finance_search.json";
// The comma and space at the end belong to the text, so that replacing it with nothing leaves
// well-formed JSON. The ~ in the raw string delimiter is needed because the JSON itself contains a
// parenthesis followed by a quote, as in "(x.*)", which would end a plain raw string.
constexpr const char* kCountColumns = R"~("columns": [{"name": "(x.*)", "type": "int"}], )~";

// An edit must leave JSON that still parses and must not set off an earlier check. The row for a
// select list without columns shows this: it also changes the return type to PDV_CR_VOQ*, since a
// result-set finder that merely lost its columns gets the finding of the first row. In the row for
// fewer columns, the select list grows to MAX and MIN, two items, while the single column
// x.CODIGMES stays.
const BadModel kBadModels[] = {
    {"result-set finder without typed columns", kMonthly, kCountColumns, "",
     "pdv_profit_loss.json: entity PDV_CR_VOQ operation countByID_PDV: a result-set finder needs its typed result "
     "columns"},
    {"result-set finder without its aggregate select list", kMonthly, R"~("select": "COUNT(*)", )~", "",
     "entity PDV_CR_VOQ operation countByID_PDV: a result-set finder states its aggregate select list"},
    {"aggregate select list without its column list", kMonthly,
     R"~("returns": "com.tarvik.persistence.QueryResultSet", "parameters": [{"name": "ID_PDV", "type": "string"}], "select": "MAX(x.\"c\")", "columns": [{"name": "x.CODIGMES", "type": "string"}], )~",
     R"~("returns": "PDV_CR_VOQ*", "parameters": [{"name": "ID_PDV", "type": "string"}], "select": "MAX(x.\"c\")", )~",
     "entity PDV_CR_VOQ operation maxByID_PDV: select list \"MAX(x.\"c\")\" differs from the derived "},
    {"result columns on a finder of objects", kMonthly, R"~("returns": "PDV_CR_VOQ*",)~",
     R"~("returns": "PDV_CR_VOQ*", "columns": [{"name": "n", "type": "int"}],)~",
     "entity PDV_CR_VOQ operation findByID_PDV_CODIGMES: result columns belong to a finder that returns "
     "\"com.tarvik.persistence.QueryResultSet\""},
    {"fewer result columns than select items", kMonthly, R"~("select": "MAX(x.\"c\")")~",
     R"~("select": "MAX(x.\"c\"), MIN(x.\"c\")")~",
     "entity PDV_CR_VOQ operation maxByID_PDV: select list \"MAX(x.\"c\"), MIN(x.\"c\")\" has 2 items but 1 result "
     "columns"},
    {"result column of an unknown type", kMonthly, R"~({"name": "x.CODIGMES", "type": "string"})~",
     R"~({"name": "x.CODIGMES", "type": "text"})~",
     "entity PDV_CR_VOQ operation maxByID_PDV: result column \"x.CODIGMES\": type \"text\" is not a type the binder "
     "knows"},
    {"finder parameter of a type the binder does not know", kMonthly,
     R"~("parameters": [{"name": "ID_PDV", "type": "string"}, {"name": "CODIGMES", "type": "string"}])~",
     R"~("parameters": [{"name": "ID_PDV", "type": "string"}, {"name": "CODIGMES", "type": "yyyyMM"}])~",
     "entity PDV_CR_VOQ operation findByID_PDV_CODIGMES: parameter CODIGMES: type \"yyyyMM\" is not a type the binder "
     "knows"},
    {"finder parameter that lists structures", kMonthly,
     R"~("parameters": [{"name": "ID_PDV", "type": "string"}, {"name": "CODIGMES", "type": "string"}])~",
     R"~("parameters": [{"name": "ID_PDV", "type": "string"}, {"name": "CODIGMES", "type": "Z_CRM_SFINAN_CLIENTE_I_PARTNER*"}])~",
     "entity PDV_CR_VOQ operation findByID_PDV_CODIGMES: parameter CODIGMES: type "
     "\"Z_CRM_SFINAN_CLIENTE_I_PARTNER*\" is not a type the binder knows"},
    {"structure list of a structure the package does not have", kSearch, R"~("type": "Z_CRM_SFINAN_CLIENTE_I_PARTNER*")~",
     R"~("type": "Z_CRM_NO_PARTNER*")~",
     "finance_search.json: entity DEBT_VOQ operation DEBT_VOQ_SEARCH: parameter I_PARTNER lists Z_CRM_NO_PARTNER, "
     "which is not a structure of the package"},
    {"structure list of an entity", kSearch, R"~("type": "Z_CRM_SFINAN_CLIENTE_I_PARTNER*")~",
     R"~("type": "CREDIT_LIMIT_VOQ*")~",
     "entity DEBT_VOQ operation DEBT_VOQ_SEARCH: parameter I_PARTNER lists CREDIT_LIMIT_VOQ, which is not a structure "
     "of the package"},
    {"key naming a missing attribute", kMonthly, R"~("keys": ["surrogateKey"])~", R"~("keys": ["ID_PDV", "NO_SUCH"])~",
     "entity PDV_CR_VOQ: key NO_SUCH is not an attribute"},
};

TEST(ParameterKindsModel, EachBadModelIsFoundWithWhatItConcerns) {
    for (const BadModel& bad : kBadModels) {
        // A new model for each row, so that one row's edit cannot cause or hide the finding of the
        // next.
        EditableKolvaModel model;
        // Without this check a row whose text has left the model would test the sound model and
        // fail with an empty list of findings, which hides the cause. ASSERT leaves the test
        // function, so the rows after it do not run.
        ASSERT_TRUE(model.replace(bad.file, bad.from, bad.to)) << bad.name;
        const std::string found = model.findingsText();
        // EXPECT lets the loop go on, so one run reports all rows whose finding is missing, with
        // the findings that did come.
        EXPECT_NE(found.find(bad.finding), std::string::npos) << bad.name << "; findings:\n" << found;
    }
}

// The generator's test package, whose composite-key entity has the shape of a client-only quota copy; the case's
// text is replaced in the first family file that holds it.
std::string readCgtest(const std::string& name) {
    // Binary mode keeps the bytes as they are on disk, with no translation of line ends, so
    // multi-line text would match alike on each platform. A file that cannot be opened yields the
    // empty string here, not an error.
    std::ifstream in(std::string(testpaths::codegenTestModelDir) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives the findings, the reader's error or a fixed note that the text was not found, in one
// string. Two empty arguments check the unedited package: find("") matches at position 0, and
// replacing nothing with nothing changes nothing.
std::string compositeKeyFindings(const std::string& from, const std::string& to) {
    // The order matters: text that both files hold is changed in param_kinds.json alone. A case
    // meant for subscribed.json needs text that the first file lacks, such as the pullQuery kind.
    std::string families[] = {readCgtest("param_kinds.json"), readCgtest("subscribed.json")};
    bool replaced = false;
    for (std::string& family : families) {
        // find gives the first occurrence, and just that one is replaced. Text that occurs several
        // times has to be lengthened until its first occurrence is the wanted one.
        const auto at = family.find(from);
        if (at == std::string::npos)
            continue;
        family.replace(at, from.size(), to);
        replaced = true;
        break;
    }
    // Returned as if it were a finding, the note matches no expected text, so the case fails and
    // its message prints the reason.
    if (!replaced)
        return "(the case's text is not in the model)";
    try {
        // The package comes first because the families are read into it. Both families are read
        // before findings runs, so a check can see the whole package.
        Package p = readPackage(readCgtest("package.json"), "package.json");
        readFamily(p, families[0], "param_kinds.json");
        readFamily(p, families[1], "subscribed.json");
        std::string out;
        for (const std::string& line : findings(p))
            out += line + "\n";
        return out;
    } catch (const ModelError& error) {
        return error.message + "\n";
    }
}

TEST(ParameterKindsModel, CompositeKeyShapesAndTheirBadModels) {
    // The unedited package must be free of findings; otherwise a finding below could come from the
    // package and not from the row's edit.
    EXPECT_EQ(compositeKeyFindings("", ""), "");
    // The row with the other key order swaps the entity's keys and leaves QUOTA_LOCALKey alone, so
    // the two disagree. The last row removes statedSqlTypes, which brings back the rule that a
    // varchar is four times the length: 24 would need varchar(96), as length 5 goes with
    // varchar(20) for LOC_CURRCY further down, so varchar(24) is refused.
    const BadModel cases[] = {
        {"no key class", "", R"~("keyClass": "QUOTA_LOCALKey",)~", "",
         "entity QUOTA_LOCAL: a composite key names its key class (keyClass)"},
        {"key class that is no structure", "", R"~("keyClass": "QUOTA_LOCALKey")~", R"~("keyClass": "PARAM_KINDS")~",
         "entity QUOTA_LOCAL: key class PARAM_KINDS is not a generated structure of the package"},
        {"key class in another order", "", R"~("keys": ["ACTION_ID", "BU_PARTNER"])~",
         R"~("keys": ["BU_PARTNER", "ACTION_ID"])~",
         "entity QUOTA_LOCAL: key class QUOTA_LOCALKey does not hold the key attributes in key order"},
        {"key naming a missing attribute", "", R"~("keys": ["ACTION_ID", "BU_PARTNER"])~",
         R"~("keys": ["ACTION_ID", "BU_PARTNR"])~", "entity QUOTA_LOCAL: key BU_PARTNR is not an attribute"},
        {"column order without an attribute", "", R"~(, "QUOTA_IMPL"])~", "]",
         "entity QUOTA_LOCAL: columnOrder leaves out the stored attribute QUOTA_IMPL"},
        {"column order naming a missing attribute", "", R"~(, "QUOTA_IMPL"])~", R"~(, "QUOTA_IMPL", "QUOTA_X"])~",
         "entity QUOTA_LOCAL: columnOrder names QUOTA_X, which is no stored attribute"},
        {"columns out of the stated order", "", R"~("id": 290, "type": "int?", "sqlType": "integer", "column": "c")~",
         R"~("id": 290, "type": "int?", "sqlType": "integer", "column": "d")~",
         "entity QUOTA_LOCAL attribute QUOTA_PLAN: column \"d\" is out of sequence; expected \"c\""},
        {"SQL type not stated: the four-times rule", "", R"~("statedSqlTypes": true,)~", "",
         "entity QUOTA_LOCAL attribute ACTION_ID: SQL type \"varchar(24)\" does not fit length 24"},
    };
    for (const BadModel& bad : cases) {
        const std::string found = compositeKeyFindings(bad.from, bad.to);
        EXPECT_NE(found.find(bad.finding), std::string::npos) << bad.name << "; findings:\n" << found;
    }
}

// A local entity written on the device lists the base's create among its operations and may state the generic
// operations that follow the model's own; what either cannot be is refused, naming the entity and operation.
TEST(ParameterKindsModel, OperationTailAndLocalCreateAndTheirBadModels) {
    const std::string kTail = R"~("operationTail": ["refresh", "save", "findWithQuery", "getSize"])~";
    const std::string kCreate = R"~({"id": 5, "name": "create", "kind": "create"})~";
    // The texts are std::string here, unlike in BadModel, because one row joins kCreate with more
    // text. A bare pointer into that temporary would dangle once the row was built.
    struct Case {
        const char* name;
        std::string from;
        std::string to;
        const char* finding;
    };
    // The clash between the tail and the model's operations is made from the other side: the
    // finder is renamed to getSize, which the unchanged tail already lists. In the last row the
    // second create has id 6, so it repeats the name and kind but not the id.
    const Case cases[] = {
        {"tail on a pull query", R"~("kind": "pullQuery",)~", R"~("kind": "pullQuery", "operationTail": ["save"],)~",
         "subscribed.json: entity GUARANTEE_L20_pull_pq: only a local or replicated entity states an operationTail"},
        {"tail naming an unknown operation", kTail,
         R"~("operationTail": ["refresh", "store", "findWithQuery", "getSize"])~",
         "param_kinds.json: entity QUOTA_LOCAL: operationTail names store, which is no generic operation of a local "
         "entity"},
        {"tail naming an operation twice", kTail,
         R"~("operationTail": ["refresh", "save", "save", "findWithQuery", "getSize"])~",
         "entity QUOTA_LOCAL: operationTail names save twice"},
        {"tail naming one of the model's operations", R"~("name": "findByBU_PARTNER")~", R"~("name": "getSize")~",
         "entity QUOTA_LOCAL: operationTail names getSize, which is also an operation of the model"},
        {"update on a local entity", kCreate, R"~({"id": 5, "name": "create", "kind": "update"})~",
         "entity QUOTA_LOCAL operation create: a local entity's only operation is the base's create"},
        {"create of another name", kCreate, R"~({"id": 5, "name": "CREATE_QUOTA", "kind": "create"})~",
         "entity QUOTA_LOCAL operation CREATE_QUOTA: a local entity's create is the base's: named \"create\""},
        {"create with a parameter", kCreate,
         R"~({"id": 5, "name": "create", "kind": "create", "parameters": [{"name": "X", "type": "string"}]})~",
         "entity QUOTA_LOCAL operation create: a local entity's create is the base's"},
        {"create as a default operation", kCreate,
         R"~({"id": 5, "name": "create", "kind": "create", "default": true})~",
         "entity QUOTA_LOCAL operation create: a local entity's create is the base's"},
        {"create twice", kCreate, kCreate + R"~(, {"id": 6, "name": "create", "kind": "create"})~",
         "entity QUOTA_LOCAL operation create: a local entity lists its create once"},
    };
    for (const Case& bad : cases) {
        const std::string found = compositeKeyFindings(bad.from, bad.to);
        EXPECT_NE(found.find(bad.finding), std::string::npos) << bad.name << "; findings:\n" << found;
    }

    // The stated tail replaces the kind's list in the emitted table; without it the table is as before.
    Package p = readPackage(readCgtest("package.json"), "package.json");
    readFamily(p, readCgtest("param_kinds.json"), "param_kinds.json");
    readFamily(p, readCgtest("subscribed.json"), "subscribed.json");
    ASSERT_TRUE(findings(p).empty());
    const std::string quota = emitFamily(p, p.families[0], "packages/cgtest")[1].text;
    // The opening brace in the searched text picks the definition itself, not a mere mention of
    // the name or a longer number such as _20.
    const auto descriptor = quota.find("constexpr ZYRClassDescriptor kDescriptor" + p.families[0].name + "_2{");
    // Has to stop the test, because substr throws when its start is npos.
    ASSERT_NE(descriptor, std::string::npos);
    // Cut down to this one descriptor, so that the checks for a present and an absent member are
    // not answered by another entity's table in the same source.
    const std::string table = quota.substr(descriptor, quota.find("};", descriptor) - descriptor);
    EXPECT_NE(table.find(".genericOperations = false"), std::string::npos) << table;
    EXPECT_EQ(table.find(".systemLocalEntity"), std::string::npos) << table;
    // Shows the order of the table: the model's own create with its kind, then the tail's names as
    // stated, which carry no kind.
    EXPECT_NE(quota.find("    {.name = u\"create\", .kind = ZYROperationKind::Create},\n    {.name = u\"refresh\"},\n"
                         "    {.name = u\"save\"},\n"),
              std::string::npos);
    const std::string guarantee = emitFamily(p, p.families[1], "packages/cgtest")[1].text;
    // An entity without a tail leaves the member out instead of setting it to true, so the
    // member's default applies.
    EXPECT_EQ(guarantee.find(".genericOperations"), std::string::npos);
}

// The keys a row whose stored attribute lists structures, a finder that takes a parameter it does not bind, and a
// replicated entity whose metadata lists its own tail are stated in the model, and each misuse stops the build.
TEST(ParameterKindsModel, StoredStructureListsUnusedParametersAndAReplicatedTail) {
    const std::string currency =
        R"~({"name": "LOC_CURRCY", "id": 1575, "type": "string", "sqlType": "varchar(20)", "column": "c", "length": 5})~";
    // Keeps the name, id and column of the attribute above and changes what it stores: a list has
    // no length and lies in a LONG VARCHAR as JSON text.
    const std::string partners =
        R"~({"name": "LOC_CURRCY", "id": 1575, "type": "Z_CRM_SFINAN_CLIENTE_I_PARTNER*", "sqlType": "LONG VARCHAR", "column": "c"})~";
    const std::string bind = R"~("bind": ["ID_PDV", "CODIGMES"]})~";
    // ID_PDV is bound twice, so there are still two bound values while CODIGMES stays a parameter
    // that nothing binds. The closing brace in both texts ties the match to the end of the
    // operation.
    const std::string unused = R"~("bind": ["ID_PDV", "ID_PDV"], "unused": ["CODIGMES"]})~";
    const std::string plain = R"~("plainCreate": "supported",)~";
    const std::string tail = R"~("plainCreate": "supported", "operationTail": ["create", "refresh", "save"],)~";

    EditableKolvaModel model;
    ASSERT_TRUE(model.replace(kSearch, currency, partners));
    ASSERT_TRUE(model.replace(kMonthly, bind, unused));
    ASSERT_TRUE(model.replace(kSearch, plain, tail));
    // Asserted before any source is searched: the three edits together must give a sound model, or
    // the emitted text below would prove nothing.
    ASSERT_EQ(model.findingsText(), "");
    const std::string search = model.source("FinanceSearch");
    // In order: the header for arrays, the getter that keeps a null list null, the setter that
    // reads the list back from JSON, the fallback to the base for other attributes, and the
    // operation table. The last text runs on to the closing brace, which shows that nothing
    // follows save.
    for (const char* expected :
         {"#include \"objectlayer/json/ZYRJsonArray.h\"",
          "return list ? platform::ObjectPtr(ZYR_KOLVAZ_CRM_SFINAN_CLIENTE_I_PARTNER::toJSONList(list)) : nullptr;",
          "setLOC_CURRCY(ZYR_KOLVAZ_CRM_SFINAN_CLIENTE_I_PARTNER::fromJSONList(std::dynamic_pointer_cast<ZYRJsonArray>("
          "json)));",
          "return ZYRGeneratedEntityRBS::getAttributeJson(id);",
          "{.name = u\"create\", .kind = ZYROperationKind::Create},\n    {.name = u\"refresh\"},\n    {.name = "
          "u\"save\"},\n};"})
        EXPECT_NE(search.find(expected), std::string::npos) << expected;
    const std::string monthly = model.source("PdvProfitLoss");
    // Both bound places take ID_PDV, and the cast to void keeps the compiler from warning about
    // the parameter left over.
    EXPECT_NE(monthly.find("objectlayer::generated::boxValue(ID_PDV), objectlayer::generated::boxValue(ID_PDV), };\n"
                           "    (void)CODIGMES;"),
              std::string::npos);
    // A family without a stored list includes no array header.
    EXPECT_EQ(EditableKolvaModel().source("FinanceSearch").find("ZYRJsonArray.h"), std::string::npos);

    // Several rows point into currency and bind through c_str(), so those strings must outlive
    // this table and stay unmodified. The row with the wrong column type turns the attribute into
    // a list but leaves varchar(20), so the SQL type is what gets refused.
    const BadModel bad[] = {
        {"stored list of a structure the package does not have", kSearch, currency.c_str(),
         R"~({"name": "LOC_CURRCY", "id": 1575, "type": "Z_NO_SUCH*", "sqlType": "LONG VARCHAR", "column": "c"})~",
         "entity DEBT_VOQ attribute LOC_CURRCY: lists Z_NO_SUCH, which is not a structure of the package"},
        {"stored list in a column of another type", kSearch, currency.c_str(),
         R"~({"name": "LOC_CURRCY", "id": 1575, "type": "Z_CRM_SFINAN_CLIENTE_I_PARTNER*", "sqlType": "varchar(20)", "column": "c"})~",
         "entity DEBT_VOQ attribute LOC_CURRCY: SQL type \"varchar(20)\" does not fit a list stored as JSON text"},
        {"unused parameter that is bound", kMonthly, bind.c_str(),
         R"~("bind": ["ID_PDV", "CODIGMES"], "unused": ["CODIGMES"]})~",
         "entity PDV_CR_VOQ operation findByID_PDV_CODIGMES: parameter CODIGMES is stated unused but is bound"},
        {"unused name that is no parameter", kMonthly, bind.c_str(),
         R"~("bind": ["ID_PDV", "CODIGMES"], "unused": ["MONTH"]})~",
         "entity PDV_CR_VOQ operation findByID_PDV_CODIGMES: states MONTH unused, which is not a parameter"},
        {"replicated tail with a create the entity refuses", kSearch, R"~("plainCreate": "supported",)~",
         R"~("plainCreate": "unsupported", "operationTail": ["create"],)~",
         "entity DEBT_VOQ: operationTail lists create, but the entity's plain create is not supported"},
        {"replicated tail naming no generic operation", kSearch, R"~("plainCreate": "supported",)~",
         R"~("plainCreate": "supported", "operationTail": ["DEBT_VOQ_SEARCH"],)~",
         "entity DEBT_VOQ: operationTail names DEBT_VOQ_SEARCH, which is no generic operation of a replicated entity"},
        {"key named id without a stated tail", kSearch, R"~({"name": "surrogateKey", "id": 1580,)~",
         R"~({"name": "id", "id": 1580,)~", "entity DEBT_VOQ: the key list of a replicated entity is surrogateKey alone"},
    };
    for (const BadModel& b : bad) {
        EditableKolvaModel edited;
        ASSERT_TRUE(edited.replace(b.file, b.from, b.to)) << b.name;
        const std::string found = edited.findingsText();
        EXPECT_NE(found.find(b.finding), std::string::npos) << b.name << "; findings:\n" << found;
    }
}

}  // namespace
}  // namespace codegen
