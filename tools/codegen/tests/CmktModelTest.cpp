// The generator on the CMKT model set: it checks clean with the package's switches, its key generator states the
// package's range error, the action's children take the bare role without a back-reference on load, and each
// contradiction put into it stops the generation with what it concerns named.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "codegen/Emit.h"
#include "codegen/ModelCheck.h"
#include "codegen/ModelReader.h"
#include "support/TestPaths.h"

namespace codegen {
namespace {

// Reads the CMKT model files into memory, checks them and examines both the resulting package and
// the code emitted from it. CmktModel holds the texts, so a test can alter one with replace before
// read turns them into a Package; the files on disk stay as they are. allFindings gives the
// outcome of reading and checking as one text, empty for a clean model. The first tests pin down
// names, counts and generated fragments of the unchanged model, and the last one runs a table of
// contradictions, each on its own copy.
std::string readCmkt(const std::string& name) {
    std::ifstream in(std::string(testpaths::cmktModelDir) + "/" + name, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened adds no characters here and so yields an empty text; the
    // failure shows up later, when that text is read as a model.
    text << in.rdbuf();
    return text.str();
}

// The default member initializers read the files again for each new object, so an edit to one
// model never reaches another.
struct CmktModel {
    std::string package = readCmkt("package.json");
    // The file name is kept beside its text for two uses: replace finds the text by it, and read
    // hands it to readFamily. A new family file of the model set has to be added here, or the
    // tests run without its entities.
    std::vector<std::pair<std::string, std::string>> families = {
        {"action_customizing.json", readCmkt("action_customizing.json")},
        {"action_ldctrl.json", readCmkt("action_ldctrl.json")},
        {"action_quotas.json", readCmkt("action_quotas.json")},
        {"actions.json", readCmkt("actions.json")},
        {"lead_customizing.json", readCmkt("lead_customizing.json")},
        {"lead_ldctrl.json", readCmkt("lead_ldctrl.json")},
        {"leads.json", readCmkt("leads.json")},
        {"surveys.json", readCmkt("surveys.json")},
        {"system_keys.json", readCmkt("system_keys.json")},
        {"system_logs.json", readCmkt("system_logs.json")},
        {"system_personalization.json", readCmkt("system_personalization.json")}};
    // Families that take part in reading and checking but are marked as not emitted.
    std::vector<std::pair<std::string, std::string>> catalogue = {};

    Package read() const {
        // The package text comes first because readFamily adds each family to the Package that
        // this call returns.
        Package p = readPackage(package, "package.json");
        for (const auto& [file, text] : families)
            readFamily(p, text, file);
        for (const auto& [file, text] : catalogue) {
            readFamily(p, text, file);
            // The mark goes to the family that was just appended, so it has to be set before the
            // next readFamily call.
            p.families.back().emitted = false;
        }
        return p;
    }
    // Replaces the first occurrence of `from` in the named file's text; the test fails without one.
    CmktModel& replace(const std::string& file, const std::string& from, const std::string& to) {
        // Points into this object's own texts, so the replacement below changes what the next read
        // sees. It stays null when neither the package nor one of the lists has the name.
        std::string* text = file == "package.json" ? &package : nullptr;
        for (auto* list : {&families, &catalogue}) {
            for (auto& [name, body] : *list) {
                if (name == file)
                    text = &body;
            }
        }
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns a reference. The explicit return below takes over the task of
        // keeping the null pointer from being dereferenced.
        EXPECT_TRUE(text) << file;
        if (!text)
            return *this;
        const auto at = text->find(from);
        // A fragment that does not occur is recorded as a failure and leaves the text unchanged.
        // The caller carries on, so the other rows of a table still run.
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text->replace(at, from.size(), to);
        // Returning the model itself lets several replacements be chained.
        return *this;
    }
};

// Findings are collected over the whole model, whereas a ModelError ends the reading at once, so
// in that case the text holds a single message. Either way a rejected model gives a text that is
// not empty.
std::string allFindings(const CmktModel& model) {
    try {
        std::string out;
        for (const auto& line : findings(model.read()))
            out += line + "\n";
        return out;
    } catch (const ModelError& error) {
        return error.message + "\n";
    }
}

TEST(CmktModel, ChecksCleanWithItsSwitchesStated) {
    const Package package = CmktModel().read();
    EXPECT_EQ(allFindings(CmktModel()), "");
    // Notices are reported apart from findings, so the empty findings text above says nothing
    // about them.
    EXPECT_TRUE(notices(package).empty());
    EXPECT_EQ(package.roleNamingOf(*package.entity("LEAD")), "bare");
    // The survey header is the package's one parent that gives its children the back-reference on load.
    EXPECT_TRUE(package.backReferenceOnLoadOf(*package.entity("EVAL_HEAD")));
    EXPECT_FALSE(package.backReferenceOnLoadOf(*package.entity("ACTION")));
    // These totals are exact on purpose: adding or removing a class or an entity in the model
    // files means adapting them here.
    EXPECT_EQ(package.classes.size(), 54u);
    EXPECT_EQ(package.entities.size(), 43u);
    EXPECT_EQ(package.entity("KeyGenerator")->keyRangeErrorCode, 23501);
    const auto files = emitPackage(package, "packages/cmkt");
    // ASSERT, because the next line indexes the list.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "CmktPackage.h");
}

// The action's relationships: the six of the package table, the children named by the bare role with no
// back-reference on load; the quota list's accessors wait for its child's family.
TEST(CmktModel, TheActionsChildrenTakeTheBareRoleAndNoBackReference) {
    const Package package = CmktModel().read();
    // The loop below copies the range up to begin() + 6, which would run past the end of a shorter
    // list; ASSERT stops the test before that.
    ASSERT_EQ(package.relationships.size(), 9u);
    // This relies on the order of the relationships: the action's six stand first, and the other
    // three are not looked at here.
    for (const Relationship& r : std::vector<Relationship>(package.relationships.begin(), package.relationships.begin() + 6)) {
        EXPECT_EQ(r.parent, "ACTION");
        EXPECT_EQ(r.childEnd, "ACTION") << r.child;
        EXPECT_EQ(r.foreignKey, "ACTIONFK") << r.child;
        EXPECT_EQ(r.cascade, "save,create,update,delete") << r.child;
    }
    for (const char* child : {"ACTION_CHORECA_DATA", "ACTION_COMMENTS_DATA", "ACTION_FRENTE_DATA", "ACTION_PROD_DATA",
                              "ACTION_PROV_DATA", "ACTION_QUOTA_DATA"}) {
        const Entity* e = package.entity(child);
        ASSERT_TRUE(e && e->hasAttributes) << child;
        EXPECT_EQ(package.roleNamingOf(*e), "bare") << child;
        // Each child needs three attributes for its parent: the role ACTION, the foreign key
        // ACTIONFK and ACTIONValid. The role is bare, so none of the names carries a number.
        EXPECT_TRUE(e->attribute("ACTION") && e->attribute("ACTIONFK") && e->attribute("ACTIONValid")) << child;
    }
    EXPECT_FALSE(package.backReferenceOnLoadOf(*package.entity("ACTION")));

    std::string header;
    std::string source;
    for (const auto& file : emitFamily(package, *package.familyOf("ACTION"), "packages/cmkt")) {
        if (file.name == "Actions.h")
            header = file.text;
        if (file.name == "Actions.cpp")
            source = file.text;
    }
    // Without the source the count below would come to zero and hide the real cause, which is that
    // no Actions.cpp was emitted.
    ASSERT_FALSE(source.empty());
    std::size_t ends = 0;
    // Visits each place where the source sets the switch. Going on from at + 1 is enough, since
    // the searched text cannot overlap itself.
    for (std::size_t at = source.find(".backReferenceOnLoad = "); at != std::string::npos;
         at = source.find(".backReferenceOnLoad = ", at + 1)) {
        ++ends;
        // 28 is the length of the compared text: 23 characters up to and including the blank after
        // the equals sign, and 5 for false. Changing the text means changing the number. The 40
        // characters in the message only show what stands there instead.
        EXPECT_EQ(source.compare(at, 28, ".backReferenceOnLoad = false"), 0) << source.substr(at, 40);
    }
    // The loop passes without a single check when the switch is missing altogether, so the count
    // has to be tested too.
    EXPECT_EQ(ends, 6u) << "one parent end per child";
    EXPECT_NE(header.find("ACTIONCHORECADATAs()"), std::string::npos);
    EXPECT_NE(header.find("ACTIONQUOTADATAs()"), std::string::npos);
    EXPECT_NE(header.find("std::shared_ptr<ZYR_CMKTACTION> ACTION();"), std::string::npos);
    // Rules out the numbered role anywhere in the header, which the searches for the expected
    // names above would not notice.
    EXPECT_EQ(header.find("ACTION1"), std::string::npos);
}

// The local quota copy states that it refuses texts wider than its narrow columns and that refresh reads the row a
// new object's key names; every other local entity keeps the base's create, update and refresh.
TEST(CmktModel, OnlyTheLocalQuotaCopyOverridesCreateUpdateAndRefresh) {
    const Package package = CmktModel().read();
    // Counts the occurrences of a text, because the test needs to know how often an override is
    // generated and not just that it is there.
    const auto count = [](const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    // The second entity is the counterexample: it is expected to have none of the overrides, which
    // shows that they come from the model's statement and not from being local.
    for (const char* entity : {"ACTION_QUOTA_DATA_LOCAL", "ACTION_TYPE_CUST"}) {
        SCOPED_TRACE(entity);
        const bool stated = std::string(entity) == "ACTION_QUOTA_DATA_LOCAL";
        std::string header;
        for (const auto& file : emitFamily(package, *package.familyOf(entity), "packages/cmkt")) {
            // The length is tested first because size() - 2 would wrap around for a shorter name,
            // and compare throws when its start lies past the end.
            if (file.name.size() > 2 && file.name.compare(file.name.size() - 2, 2, ".h") == 0)
                header += file.text;
        }
        // An empty header would satisfy the expected count of zero for ACTION_TYPE_CUST without
        // proving anything.
        ASSERT_FALSE(header.empty());
        // Two occurrences stand for create and update, which both refuse wide texts; refresh is a
        // single override and is counted once below.
        EXPECT_EQ(count(header, "objectlayer::generated::refuseTextsWiderThanTheirColumns(*this);"), stated ? 2u : 0u);
        EXPECT_EQ(count(header, "void refresh() override { objectlayer::generated::refreshTheRowTheKeyNames(*this); }"),
                  stated ? 1u : 0u);
    }
}

// The survey response: its answer list is stored as JSON text through the answer structure's class delegate, its
// metadata lists the model's own tail with "create", and it has no member named after the header's operation; the
// header's interval finder binds its date twice and takes the channel without using it.
TEST(CmktModel, TheSurveyResponseStoresItsAnswersAsJsonAndTheIntervalIgnoresTheChannel) {
    const Package package = CmktModel().read();
    std::string header;
    std::string source;
    for (const auto& file : emitFamily(package, *package.familyOf("EVAL_HEAD"), "packages/cmkt")) {
        if (file.name == "Surveys.h")
            header = file.text;
        if (file.name == "Surveys.cpp")
            source = file.text;
    }
    ASSERT_FALSE(source.empty());
    // These fragments are compared character by character, including blanks and line breaks. The
    // last one spans two lines to show that paramFecha is boxed twice, once for each placeholder,
    // and that the cast of paramCanal to void follows directly after the argument list.
    for (const char* expected : {
             "return list ? platform::ObjectPtr(ZYR_CMKTZNO_RFC_SURVEY_CREATE_IM_ZNO_TT_SURVEY_RESP::toJSONList(list)) : nullptr;",
             "setIM_ZNO_TT_SURVEY_RESP(ZYR_CMKTZNO_RFC_SURVEY_CREATE_IM_ZNO_TT_SURVEY_RESP::fromJSONList("
             "std::dynamic_pointer_cast<ZYRJsonArray>(json)));",
             "#include \"objectlayer/json/ZYRJsonArray.h\"",
             "{.name = u\"create\", .kind = ZYROperationKind::Create},",
             "{.name = u\"submitPendingOperations\", .isStatic = true},",
             "objectlayer::generated::boxValue(paramFecha), objectlayer::generated::boxValue(paramFecha), };\n"
             "    (void)paramCanal;",
         })
        EXPECT_NE(source.find(expected), std::string::npos) << expected;
    EXPECT_NE(header.find("void setIM_ZNO_TT_SURVEY_RESP(const objectlayer::generated::ObjectListPtr& list)"),
              std::string::npos);
    // The opening bracket matters: the class name EVAL_HEADRESPOND_SURVEYOperation contains
    // RESPOND_SURVEY as well, but only a member of that name would be followed by a bracket.
    EXPECT_EQ(header.find("RESPOND_SURVEY("), std::string::npos);
    // The families without a stored list keep their sources as they were.
    for (const auto& file : emitFamily(package, *package.familyOf("LEAD"), "packages/cmkt"))
        EXPECT_EQ(file.text.find("ZYRJsonArray.h"), std::string::npos) << file.name;
}

TEST(CmktModel, EachContradictionStopsTheGenerationNamingWhatItConcerns) {
    // The text from is replaced by to in the named file, and finding must be part of the resulting
    // text; what only labels the case in a failure message.
    struct Case {
        const char* what;
        const char* file;
        const char* from;
        const char* to;
        const char* finding;
    };
    // Several rows approach one rule from different sides. A finder's parameter must be either
    // bound or stated unused: with paramCanal in neither list the finding says it is bound to no
    // placeholder, and with paramCanal in both it says the parameter is stated unused but is
    // bound. Since replace changes the first occurrence, a short fragment such as the id 25 has to
    // meet the intended entity first in its file.
    const Case cases[] = {
        {"a publication member that is not an entity", "package.json",
         R"("members": ["PackageProperties", "KeyGenerator"])", R"("members": ["PackageProperties", "LEADS"])",
         "publication initialSync: member LEADS is not in the entity list"},
        {"an id used twice", "lead_ldctrl.json", R"("id": 25,)", R"("id": 24,)",
         "entity LEAD: id 24 is also the id of entity LEAD_LDCTRL"},
        {"a stored list of a structure the package does not have", "surveys.json",
         R"("type": "ZNO_RFC_SURVEY_CREATE_IM_ZNO_TT_SURVEY_RESP*")", R"("type": "ZNO_NO_SUCH_RESP*")",
         "entity EVAL_HEADRESPOND_SURVEYOperation attribute IM_ZNO_TT_SURVEY_RESP: lists ZNO_NO_SUCH_RESP, which is "
         "not a structure of the package"},
        {"a stored list without its column", "surveys.json",
         R"("sqlType": "LONG VARCHAR", "column": "e"})", R"("sqlType": "LONG VARCHAR", "column": "none"})",
         "entity EVAL_HEADRESPOND_SURVEYOperation attribute IM_ZNO_TT_SURVEY_RESP: a list of structures is stored as "
         "JSON text and needs its column"},
        {"a bind list naming a parameter the finder lacks", "surveys.json",
         R"("bind": ["paramFecha", "paramFecha"])", R"("bind": ["paramFecha", "paramFechaHasta"])",
         "entity EVAL_HEAD operation findByInterval: binds paramFechaHasta, which is not a parameter"},
        {"a parameter left out without being stated unused", "surveys.json", R"(, "unused": ["paramCanal"])", "",
         "entity EVAL_HEAD operation findByInterval: parameter paramCanal is bound to no placeholder"},
        {"an unused parameter that is bound", "surveys.json", R"("bind": ["paramFecha", "paramFecha"])",
         R"("bind": ["paramFecha", "paramCanal"])",
         "entity EVAL_HEAD operation findByInterval: parameter paramCanal is stated unused but is bound"},
        {"an unused name that is no parameter", "surveys.json", R"("unused": ["paramCanal"])",
         R"("unused": ["paramCanal", "paramZona"])",
         "entity EVAL_HEAD operation findByInterval: states paramZona unused, which is not a parameter"},
        {"a stated create of an entity whose plain create is refused", "surveys.json",
         R"("plainCreate": "supported",)", R"("plainCreate": "unsupported",)",
         "entity EVAL_HEADRESPOND_SURVEYOperation: operationTail lists create, but the entity's plain create is not "
         "supported"},
        {"a replicated tail naming an operation of no kind", "surveys.json", R"("operationTail": ["create", )",
         R"("operationTail": ["create", "RESPOND_SURVEY", )",
         "entity EVAL_HEADRESPOND_SURVEYOperation: operationTail names RESPOND_SURVEY, which is no generic operation "
         "of a replicated entity"},
        {"an entity (and so a listener) without a class", "package.json", R"("KeyGenerator", "LocalKeyGenerator"])",
         R"("KeyGenerator", "LocalKeyGenerator", "GHOST"])", "the entity list names GHOST, which no family declares"},
        {"two attributes on one column", "system_logs.json",
         R"({"name": "code", "id": 929, "type": "int", "sqlType": "integer", "column": "f"})",
         R"({"name": "code", "id": 929, "type": "int", "sqlType": "integer", "column": "e"})",
         "entity LogRecordImpl attribute code: column \"e\" is also the column of another attribute"},
        {"a CMKT child whose role carries the main package's \"1\"", "actions.json",
         R"({"name": "ACTION", "id": 755, "type": "ACTION")", R"({"name": "ACTION1", "id": 755, "type": "ACTION")",
         "entity ACTION_CHORECA_DATA attribute ACTION1: the role of the parent ACTION is ACTION (role naming bare)"},
        {"a child copying an attribute its parent lacks", "actions.json",
         R"("inverseAttribute": "ACTIONPROVDATAs", "foreignKey": "ACTIONFK", "cascade": "none", "copies": [{"attribute": "ACTION_ID", "parent": "ACTION_ID"}])",
         R"("inverseAttribute": "ACTIONPROVDATAs", "foreignKey": "ACTIONFK", "cascade": "none", "copies": [{"attribute": "ACTION_ID", "parent": "ACTION_NO"}])",
         "entity ACTION_PROV_DATA attribute ACTION: copies ACTION.ACTION_NO, which the parent lacks"},
        {"a parent's end that names the numbered role", "actions.json",
         R"("inverseEntity": "ACTION_FRENTE_DATA", "inverseAttribute": "ACTION")",
         R"("inverseEntity": "ACTION_FRENTE_DATA", "inverseAttribute": "ACTION1")",
         "entity ACTION attribute ACTIONFRENTEDATAs: disagrees with the package's relationship"},
        {"a child whose table lacks the foreign-key index", "action_quotas.json",
         R"({"name": "ACTIONFK", "attributes": ["ACTIONFK"]})",
         R"({"name": "BYPARTNER", "attributes": ["BU_PARTNER"]})",
         "relationship ACTION.ACTIONQUOTADATAs: the child ACTION_QUOTA_DATA ends its index list with an index "
         "ACTIONFK"},
        {"a recorded operation whose parameter has no type the record can hold", "actions.json",
         R"("parameters": [{"name": "IM_BP_NUMBER", "type": "string"}])",
         R"("parameters": [{"name": "IM_BP_NUMBER", "type": "strin"}])",
         "entity ACTION operation LOAD_ACTION_BY_PDV: parameter IM_BP_NUMBER: type \"strin\" is not a type the binder "
         "knows"},
        {"a replicated entity that would refuse wide texts", "action_quotas.json",
         R"("plainCreate": "unsupported",
      "plainUpdate": "supported",)",
         R"("refuseWideTexts": true, "plainCreate": "unsupported",
      "plainUpdate": "supported",)",
         "entity ACTION_QUOTA_DATA: only a local entity states refuseWideTexts"},
        {"a pull query that would refresh new objects", "action_quotas.json", R"("kind": "pullQuery",)",
         R"("kind": "pullQuery", "refreshNewObjects": true,)",
         "entity ACTION_QUOTA_DATA_pull_pq: only a local entity states refreshNewObjects"},
        {"a composite key naming an attribute that is no key", "action_quotas.json",
         R"("keys": ["ACTION_ID", "BU_PARTNER"],)", R"("keys": ["ACTION_ID", "QUOTA_PLAN"],)", "entity ACTION_QUOTA_DATA_LOCAL attribute QUOTA_PLAN: is in the key list but not marked as a key"},
        {"a key class whose attributes differ from the key list", "action_quotas.json",
         R"({"name": "BU_PARTNER", "id": 900,)", R"({"name": "PARTNER", "id": 900,)", "entity ACTION_QUOTA_DATA_LOCAL: key class ACTION_QUOTA_DATA_LOCALKey does not hold the key attributes in key "
         "order"},
        {"a metadata tail listing _pk for a key-class entity", "action_quotas.json",
         R"("operationTail": ["refresh", "save",)", R"("operationTail": ["refresh", "_pk", "save",)",
         "entity ACTION_QUOTA_DATA_LOCAL: operationTail names _pk, but the key of a composite-key entity is its key "
         "object (ACTION_QUOTA_DATA_LOCALKey), which the metadata does not list"},
        {"a recorded operation naming its parameter twice", "actions.json",
         R"("parameters": [{"name": "IM_BP_NUMBER", "type": "string"}])",
         R"("parameters": [{"name": "IM_BP_NUMBER", "type": "string"}, {"name": "IM_BP_NUMBER", "type": "string"}])",
         "entity ACTION operation LOAD_ACTION_BY_PDV: parameter IM_BP_NUMBER is named twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CmktModel model;
        // A fragment that is missing from the file fails this case inside replace, and the loop
        // still goes on to the next one.
        model.replace(c.file, c.from, c.to);
        const std::string found = allFindings(model);
        // A model that wrongly checks clean gives an empty text, so this search fails for it as
        // well as for a different message.
        EXPECT_NE(found.find(c.finding), std::string::npos) << found;
    }
}

}  // namespace
}  // namespace codegen
