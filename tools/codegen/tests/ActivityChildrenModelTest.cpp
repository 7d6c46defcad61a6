// The generator on the activity children: the family checks clean, and a twin or a child that contradicts its
// parent stops the build with the entity and the attribute or operation named.
#include <gtest/gtest.h>

#include <string>

#include "KolvaModelFiles.h"
#include "codegen/ModelCheck.h"
#include "codegen/ModelReader.h"

namespace codegen {
namespace {

// Reads the Kolva model texts and checks them, once unchanged and once for each contradiction put
// into the activity children. childrenFindings folds both ways a model can be rejected into one
// string: the checker's findings, one to a line, or the message of a ModelError. An empty result
// therefore means that neither reading nor checking objected, and a test can search for a message
// without knowing which step raised it.
std::string childrenFindings(const KolvaModelTexts& model) {
    try {
        std::string out;
        for (const std::string& line : findings(model.read()))
            out += line + "\n";
        return out;
    } catch (const ModelError& error) {
        return error.message + "\n";
    }
}

constexpr const char* kChildren = "activity_children.json";
// The closed comments' end: the first closed child of the file.
constexpr const char* kClosedEnd =
    R"~("inverseAttribute": "CACTVTCOMMENTSs", "foreignKey": "ACTVTCLOSED1FK", "cascade": "none", "copies": [{"attribute": "ACTVT_ID", "parent": "ACTVT_ID"}])~";

TEST(ActivityChildrenModel, TheFamilyChecksClean) {
    EXPECT_EQ(childrenFindings(KolvaModelTexts()), "");
}

TEST(ActivityChildrenModel, EachContradictionWithTheParentIsFoundWithWhatItConcerns) {
    struct Bad {
        const char* name;
        const char* from;
        const char* to;
        const char* finding;
    };
    // Each replacement is itself well-formed JSON, so the model is rejected for its meaning and
    // not for its syntax. In the first row only the copied parent name changes, from ACTVT_ID to
    // ACTVT_NR, and the finding names ACTVT_CLOSED.ACTVT_NR.
    const Bad cases[] = {
        {"a twin copies an attribute its parent lacks", kClosedEnd,
         R"~("inverseAttribute": "CACTVTCOMMENTSs", "foreignKey": "ACTVTCLOSED1FK", "cascade": "none", "copies": [{"attribute": "ACTVT_ID", "parent": "ACTVT_NR"}])~",
         "entity C_ACTVT_COMMENTS attribute ACTVTCLOSED1: copies ACTVT_CLOSED.ACTVT_NR, which the parent lacks"},
        {"a twin's foreign key is not its role's", kClosedEnd,
         R"~("inverseAttribute": "CACTVTCOMMENTSs", "foreignKey": "ACTVTACTIVE1FK", "cascade": "none", "copies": [{"attribute": "ACTVT_ID", "parent": "ACTVT_ID"}])~",
         "entity C_ACTVT_COMMENTS attribute ACTVTCLOSED1: foreign key ACTVTACTIVE1FK is not an attribute"},
        {"a child finder follows another role", R"~("relationship": "ACTVTACTIVE1"})~",
         R"~("relationship": "ACTVTCLOSED1"})~",
         "entity A_ACTVT_COMMENTS operation getAACTVTCOMMENTSs_for_ACTVT_ACTIVE: follows ACTVTCLOSED1, which is not a "
         "parent role of the entity"},
        {"a twin names the other parent",
         R"~("type": "ACTVT_CLOSED", "sqlType": "LONG VARCHAR", "column": "none", "association": {"side": "child", "inverseEntity": "ACTVT_CLOSED")~",
         R"~("type": "ACTVT_ACTIVE", "sqlType": "LONG VARCHAR", "column": "none", "association": {"side": "child", "inverseEntity": "ACTVT_ACTIVE")~",
         "entity C_ACTVT_COMMENTS attribute ACTVTCLOSED1: the role of the parent ACTVT_ACTIVE is ACTVTACTIVE1"},
    };
    for (const Bad& bad : cases) {
        // A fresh model for each case keeps one contradiction from adding findings to the next.
        KolvaModelTexts model;
        // Without this check, a fragment that no longer occurs in the file would show up below as
        // a missing finding.
        ASSERT_TRUE(model.replace(kChildren, bad.from, bad.to)) << bad.name;
        const std::string found = childrenFindings(model);
        // The finding is searched as a part of the text because one edit may cause further
        // findings.
        EXPECT_NE(found.find(bad.finding), std::string::npos) << bad.name << "; findings:\n" << found;
    }
}

}  // namespace
}  // namespace codegen
