// The generator on the special-agreement family and what it added for it: a local child's relationship finder (no
// pending filter, so its test stands without brackets), a relationship without cascade whose ends must both deny a
// cascade parent, finders that share one statement under two names, and finder parameters declared non-nullable
// that still take nil (their argument is optional, their metadata type unchanged). A contradictory model stops the
// build naming the entity and the attribute or operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "KolvaModelFiles.h"
#include "codegen/Emit.h"
#include "codegen/ModelCheck.h"
#include "codegen/ModelReader.h"
#include "codegen/Sql.h"

namespace codegen {
namespace {

constexpr const char* kAgreementsFile = "agreements.json";
constexpr const char* kCustomizingFile = "commterms_customizing.json";

struct AgreementModel : KolvaModelTexts {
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
    std::string emitted(const std::string& familyName) const {
        const Package package = read();
        for (const Family& family : package.families) {
            if (family.name != familyName)
                continue;
            std::string out;
            for (const GeneratedFile& file : emitFamily(package, family, "packages/kolva"))
                out += file.text;
            return out;
        }
        return "";
    }
};

const Operation* agreementOperation(const Entity& e, const std::string& name) {
    const auto found =
        std::find_if(e.operations.begin(), e.operations.end(), [&](const Operation& op) { return op.name == name; });
    return found == e.operations.end() ? nullptr : &*found;
}

TEST(AgreementsModel, ALocalChildsFinderTestsItsForeignKeyWithoutBrackets) {
    const AgreementModel model;
    ASSERT_EQ(model.findingsText(), "");
    const Package package = model.read();
    const Entity* condition = package.entity("PDV_COMM_TERMS_AAEE_DW");
    ASSERT_TRUE(condition);
    const Operation* finder = agreementOperation(*condition, "getPDVCOMMTERMSAAEEDWs_for_PDV_AAEE_DW");
    ASSERT_TRUE(finder);
    EXPECT_EQ(finderText(*condition, finder),
              " x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"PDVAAEEDWFK\",x.\"j\" from "
              "\"kolva_1_0_pdv_comm_terms_aaee_dw\" x where x.\"PDVAAEEDWFK\"=?");
    // A replicated child keeps its pending filter and the bracketed test.
    const Entity* comments = package.entity("NOTIF_COMMENTS");
    ASSERT_TRUE(comments);
    const std::string replicated =
        finderText(*comments, agreementOperation(*comments, "getNOTIFCOMMENTSs_for_NOTIFICATION"));
    EXPECT_NE(replicated.find(" and ( x.\"NOTIFICATION1FK\"=?)"), std::string::npos) << replicated;
}

TEST(AgreementsModel, AParameterThatAcceptsNilTakesAnOptionalAndKeepsItsType) {
    const AgreementModel model;
    const std::string source = model.emitted("CommTermsCustomizing");
    EXPECT_NE(source.find("getThresholds(const std::optional<std::u16string>& MANAGER, const "
                          "std::optional<std::u16string>& CONTAINER_ID"),
              std::string::npos);
    EXPECT_NE(source.find("{u\"MANAGER\", u\"string\"}"), std::string::npos) << "the metadata keeps \"string\"";
    EXPECT_EQ(source.find("{u\"MANAGER\", u\"string?\"}"), std::string::npos);
    // Without the flag the argument is a plain text, as before.
    AgreementModel plain;
    ASSERT_TRUE(plain.replace(kCustomizingFile,
                              R"~({"name": "FRENTE", "type": "string", "acceptsNil": true}], "where": "x.\"g\" = ?)~",
                              R"~({"name": "FRENTE", "type": "string"}], "where": "x.\"g\" = ?)~"));
    EXPECT_EQ(plain.findingsText(), "");
    EXPECT_NE(plain.emitted("CommTermsCustomizing").find("findByFrente(const std::u16string& FRENTE)"),
              std::string::npos);
}

struct BadAgreementModel {
    const char* name;
    const char* file;
    const char* from;
    const char* to;
    const char* finding;
};

const BadAgreementModel kBadAgreementModels[] = {
    {"a parent end without cascade that claims a cascade parent", kAgreementsFile,
     R"~("inverseAttribute": "PDVAAEEDW", "cascade": "none", "cascadeParent": false})~",
     R"~("inverseAttribute": "PDVAAEEDW", "cascade": "none"})~",
     "agreements.json: entity PDV_AAEE_DW attribute PDVCOMMTERMSAAEEDWs: a relationship without cascade has no "
     "cascade parent"},
    {"a child end that claims a cascade parent its parent denies", kAgreementsFile,
     R"~("cascade": "none", "cascadeParent": false, "copies")~", R"~("cascade": "none", "copies")~",
     "entity PDV_AAEE_DW attribute PDVCOMMTERMSAAEEDWs: the two ends disagree on cascadeParent"},
    {"two finders of one statement with other parameter types", kAgreementsFile,
     R"~([{"name": "pdv_key", "type": "string"}])~", R"~([{"name": "pdv_key", "type": "string?"}])~",
     "agreements.json: entity PDV_AAEE_DW operation findByPdvKey: runs the statement of findByID_PDV with other "
     "parameter types"},
    {"the role by the package's numbered rule", kAgreementsFile, R"~("roleNaming": "bare",)~", "",
     "entity PDV_COMM_TERMS_AAEE_DW attribute PDVAAEEDW: the role of the parent PDV_AAEE_DW is PDVAAEEDW1"},
    {"a nullable parameter that accepts nil", kCustomizingFile,
     R"~({"name": "DISCOUNT_TYPE", "type": "string", "acceptsNil": true})~",
     R"~({"name": "DISCOUNT_TYPE", "type": "string?", "acceptsNil": true})~",
     "entity COMMTERMS_DISTYPE_CUST operation findByPrimaryKey parameter DISCOUNT_TYPE: only a parameter of a "
     "non-nullable scalar type accepts nil"},
};

TEST(AgreementsModel, AContradictoryModelStopsTheBuildNamingEntityAndAttribute) {
    for (const BadAgreementModel& bad : kBadAgreementModels) {
        AgreementModel model;
        ASSERT_TRUE(model.replace(bad.file, bad.from, bad.to)) << bad.name;
        const std::string found = model.findingsText();
        EXPECT_NE(found.find(bad.finding), std::string::npos) << bad.name << "\n" << found;
    }
    // Two finders of one statement and one parameter type are two names of one reading.
    EXPECT_EQ(AgreementModel().findingsText(), "");
}

}  // namespace
}  // namespace codegen
