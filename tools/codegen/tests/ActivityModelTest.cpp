// The generator on the activity load controls, the activity customizing tables and the companions of the four
// activity roots: the families check clean, the fixed patterns of the type finders stay in the stored texts as the
// model writes them, and a contradictory model stops the build naming the entity and the attribute.
#include <gtest/gtest.h>

#include <string>

#include "KolvaModelFiles.h"
#include "codegen/Emit.h"
#include "codegen/ModelCheck.h"
#include "codegen/ModelReader.h"

namespace codegen {
namespace activitymodel {
namespace {

// Checks the activity families of the Kolva model and looks into the code generated from them.
// activityFindings reduces reading and checking to one text that is empty for a clean model, while
// activityFamily goes on to the emitter and returns the generated text of one family. The first
// test uses both on the unchanged model; the second puts one contradiction at a time into a new
// copy and searches the findings for the expected message.
std::string activityFindings(const KolvaModelTexts& model) {
    try {
        std::string out;
        for (const std::string& line : findings(model.read()))
            out += line + "\n";
        return out;
    } catch (const ModelError& error) {
        return error.message + "\n";
    }
}

// Reads the model anew and joins the text of all files emitted for the family. A ModelError is not
// caught here, so it ends the calling test as an exception instead of passing for generated text.
std::string activityFamily(const KolvaModelTexts& model, const std::string& familyName) {
    const Package package = model.read();
    for (const Family& family : package.families) {
        if (family.name != familyName)
            continue;
        std::string out;
        // With the files joined, a search does not depend on which of them holds the text.
        for (const GeneratedFile& file : emitFamily(package, family, "packages/kolva"))
            out += file.text;
        return out;
    }
    // An unknown family name gives an empty text, in which a search for a pattern then fails.
    return "";
}

TEST(ActivityModel, TheFamiliesCheckCleanAndKeepTheFixedPatternsVerbatim) {
    const KolvaModelTexts model;
    EXPECT_EQ(activityFindings(model), "");
    const std::string customizing = activityFamily(model, "ActivityCustomizing");
    // The backslashes belong to the searched text: the statement stands inside a C++ string
    // literal in the generated source, where its quotes are escaped.
    EXPECT_NE(customizing.find(R"~(x.\"a\" LIKE 'ZA%' OR x.\"a\" = 'ZP60' OR x.\"a\" = 'ZP70' OR x.\"a\" = 'ZP80')~"),
              std::string::npos);
    EXPECT_NE(customizing.find(R"~(x.\"a\" = ? and ( x.\"e\" = 'ACTIVACION' ))~"), std::string::npos);
    // The activities' companions take the wide parameter; the load controls' the narrow one.
    const Package package = model.read();
    // The wide parameter has length 75 and four bytes for each character, hence varchar(300); the
    // narrow one below has length 12, hence varchar(48).
    for (const char* name : {"ACTVT_ACTIVE_pull_pq", "ACTVT_CLOSED_pull_pq"}) {
        const Entity* pull = package.entity(name);
        // ASSERT ends the test before a null entity is dereferenced in the next line.
        ASSERT_TRUE(pull && pull->hasAttributes) << name;
        EXPECT_EQ(pull->attribute("SyncpUseridParam")->sqlType, "varchar(300)") << name;
    }
    const Entity* load = package.entity("ACTVT_ACTIVE_LDCTRLSynchronizationParameters");
    ASSERT_TRUE(load && load->hasAttributes);
    EXPECT_EQ(load->attribute("SyncpUserid")->sqlType, "varchar(48)");
    EXPECT_TRUE(load->attribute("SyncpUserid")->defaultIsNull);
}

// One edit and its outcome: in the named file the text from becomes to, and finding must then
// occur in the findings text.
struct BadActivityModel {
    const char* name;
    const char* file;
    const char* from;
    const char* to;
    const char* finding;
};

// Some fragments run on into the pullQuery line because its id tells apart blocks that otherwise
// read alike. The line break and the indentation inside these raw strings are part of the match,
// so reformatting the JSON file breaks them.
const BadActivityModel kBadActivityModels[] = {
    {"the activities' parameter four characters a byte too narrow (the catalogue's old width)", "activities.json",
     R"~("parameter": {"length": 75, "sqlType": "varchar(300)", "structureSqlType": "varchar(75)"},
        "pullQuery": {"id": 3,)~",
     R"~("parameter": {"length": 75, "sqlType": "varchar(48)", "structureSqlType": "varchar(75)"},
        "pullQuery": {"id": 3,)~",
     "entity ACTVT_ACTIVE_pull_pq attribute SyncpUseridParam: SQL type \"varchar(48)\" does not fit length 75"},
    {"a subscription width that disagrees with the parameter's length", "activity_ldctrl.json",
     R"~("structureSqlType": "varchar(12)"},
        "pullQuery": {"id": 7,)~",
     R"~("structureSqlType": "varchar(75)"},
        "pullQuery": {"id": 7,)~",
     "entity ACTVT_CLOSE_LDCTRLSubscription attribute SyncpUserid: SQL type \"varchar(75)\" does not fit length 12"},
    {"a load control without its key's second part", "activity_ldctrl.json",
     R"~("attributes": ["ACTVT_ID", "USERID"])~", R"~("attributes": ["ACTVT_ID", "USER_ID"])~",
     "activity_ldctrl.json: entity ACTVT_ACTIVE_LDCTRL index findByPrimaryKeyIndex: USER_ID is not an attribute"},
    {"a customizing column out of sequence", "activity_customizing.json",
     R"~("name": "CODEGRUPPE", "id": 1030, "type": "string", "sqlType": "varchar(32)", "column": "d")~",
     R"~("name": "CODEGRUPPE", "id": 1030, "type": "string", "sqlType": "varchar(32)", "column": "k")~",
     "entity ACTVT_OBJECTIVE_CUST attribute CODEGRUPPE: column \"k\" is out of sequence"},
    {"a finder that binds a parameter it does not have", "activity_customizing.json", R"~("bind": ["actvt_type"])~",
     R"~("bind": ["ACTVT_TYPE"])~",
     "entity ACTVT_RESULT_CUST operation getResultsRelatedToLeadsByActvt: binds ACTVT_TYPE, which is not a parameter"},
};

TEST(ActivityModel, AContradictoryModelStopsTheBuildNamingEntityAndAttribute) {
    for (const BadActivityModel& bad : kBadActivityModels) {
        KolvaModelTexts model;
        // A fragment that is not found ends the whole test here, so the remaining rows do not run
        // until the row is adapted to the model file.
        ASSERT_TRUE(model.replace(bad.file, bad.from, bad.to)) << bad.name;
        const std::string found = activityFindings(model);
        EXPECT_NE(found.find(bad.finding), std::string::npos) << bad.name << "\n" << found;
    }
}

}  // namespace
}  // namespace activitymodel
}  // namespace codegen
