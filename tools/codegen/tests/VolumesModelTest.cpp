// The volume children of the point of sale and the article figures against the rest of the KOLVA model: the
// families check clean; the load request of the monthly article figures is an update because the model says so,
// not by its place among the operations; a contradictory family stops the generator with the entity and the
// operation named.
#include <gtest/gtest.h>

#include <string>

#include "KolvaModelFiles.h"
#include "codegen/Emit.h"
#include "codegen/ModelCheck.h"
#include "codegen/ModelReader.h"

namespace codegen {
namespace volumes_model {
namespace {

// Checks the volume and article figure families twice over: by what the checker says of the model
// and by the code emitted from it. Model adds both views to the shared texts, and each call reads
// those texts again, so an edit made beforehand shows in the findings and in the emitted code
// alike. The first test also swaps two operations to show that the kind in the model, and not the
// position, decides the generated body. The second puts in one contradiction per case.
struct Model : KolvaModelTexts {
    std::string findingsText() const {
        // Reading and checking share the try block, so a ModelError from either becomes text in
        // the same form as a finding.
        try {
            std::string out;
            for (const std::string& line : findings(read()))
                out += line + "\n";
            return out;
        } catch (const ModelError& error) {
            return error.message + "\n";
        }
    }
    // The family's header (0) or source (1).
    std::string emitted(const std::string& familyName, int which) const {
        const Package package = read();
        for (const Family& family : package.families) {
            if (family.name == familyName)
                return emitFamily(package, family, "packages/kolva")[static_cast<std::size_t>(which)].text;
        }
        // An unknown family name gives an empty text, in which the tests' searches find nothing
        // and so fail.
        return "";
    }
};

TEST(VolumesModel, TheFamiliesCheckCleanAndEachLoadRequestIsWhatTheModelSays) {
    const Model model;
    EXPECT_EQ(model.findingsText(), "");
    const std::string sku = model.emitted("FiguresSku", 0);
    EXPECT_NE(sku.find("void LOAD_PDV_VTAS_SKU_DW() { defaultUpdate(); }"), std::string::npos);
    const std::string volumes = model.emitted("Volumes", 0);
    EXPECT_NE(volumes.find("void LOAD_PDV_VOLPOT_OWN() { defaultCreate(); }"), std::string::npos);
    EXPECT_NE(volumes.find("void LOAD_PDV_VOLCAT_ACUM() { defaultCreate(); }"), std::string::npos);
    // This one ends in a semicolon, being declared without a body in the header, unlike the
    // default operations above, whose bodies stand there.
    EXPECT_NE(volumes.find("void CREATE_PDV_VOLPOT_OWN();"), std::string::npos) << "the recorded create";

    // Put last among the operations, the load request is still the update the model calls it.
    Model moved;
    // A reference is needed here: the edit must land in moved itself for the calls below to see
    // it.
    std::string& text = moved.texts.at("figures_sku.json");
    const std::string load = R"~({"id": 2, "name": "LOAD_PDV_VTAS_SKU_DW", "kind": "update", "default": true})~";
    const auto finderAt = text.find(R"~({"id": 1, "name": "findByID_PDV_CODIGMES")~");
    const auto loadAt = text.find(load);
    ASSERT_NE(finderAt, std::string::npos);
    ASSERT_NE(loadAt, std::string::npos);
    // Takes everything from the start of the finder up to the load request, with the separator
    // between them. The finder has to stand first, or the unsigned difference would wrap round.
    std::string finder = text.substr(finderAt, loadAt - finderAt);
    // Cuts after the last closing brace, which drops the comma and blanks that followed the
    // finder.
    finder = finder.substr(0, finder.rfind('}') + 1);
    // The eight characters replaced are {"id": 1, so the finder becomes number 2 and the ids still
    // run 1, 2 after the swap.
    finder.replace(0, 8, R"~({"id": 2)~");
    // Overwrites both operations in one step: the load request goes first with id 1, then the
    // finder. Two separate edits would shift the positions found above.
    text.replace(finderAt, loadAt + load.size() - finderAt,
                 R"~({"id": 1, "name": "LOAD_PDV_VTAS_SKU_DW", "kind": "update", "default": true}, )~" + finder);
    EXPECT_EQ(moved.findingsText(), "");
    EXPECT_NE(moved.emitted("FiguresSku", 0).find("void LOAD_PDV_VTAS_SKU_DW() { defaultUpdate(); }"),
              std::string::npos);
}

TEST(VolumesModel, AContradictoryFamilyIsRefusedNamingEntityAndOperation) {
    struct Case {
        const char* name;
        const char* file;
        const char* from;
        const char* to;
        const char* finding;
    };
    // The first case names cat_id twice, so the list keeps its three entries while vol_type is
    // left without a placeholder. The others break the rule that a plain operation is supported
    // exactly when a default one of that kind exists, from either side: a default operation added
    // where the plain one is refused, or taken away where it is offered. The last turns the create
    // into an update and asks for the finding on plainUpdate.
    const Case cases[] = {
        {"a bind list that leaves out a parameter", "volumes.json", R"~("bind": ["pdv_key", "cat_id", "vol_type"])~",
         R"~("bind": ["pdv_key", "cat_id", "cat_id"])~",
         "volumes.json: entity PDV_VOL_POT_OWN operation findByPdvAndCat: parameter vol_type is bound to no "
         "placeholder"},
        {"a refused create with a default create", "figures_sku.json",
         R"~({"id": 2, "name": "LOAD_PDV_VTAS_SKU_DW", "kind": "update", "default": true})~",
         R"~({"id": 2, "name": "LOAD_PDV_VTAS_SKU_DW", "kind": "update", "default": true}, {"id": 3, "name": "NEW_PDV_VTAS_SKU_DW", "kind": "create", "default": true})~",
         "figures_sku.json: entity PDV_VTAS_SKU_DW: plainCreate is supported exactly when the model has a default "
         "create operation"},
        {"an offered create without a default create", "volumes.json",
         R"~({"id": 1, "name": "LOAD_PDV_VOLCAT_ACUM", "kind": "create", "default": true})~",
         R"~({"id": 1, "name": "LOAD_PDV_VOLCAT_ACUM", "kind": "create"})~",
         "volumes.json: entity PDV_VOLCAT_ACUM: plainCreate is supported exactly when the model has a default create "
         "operation"},
        {"a refused update with a default update", "volumes.json",
         R"~({"id": 1, "name": "LOAD_PDV_VOLCAT_ACUM", "kind": "create", "default": true})~",
         R"~({"id": 1, "name": "LOAD_PDV_VOLCAT_ACUM", "kind": "update", "default": true})~",
         "volumes.json: entity PDV_VOLCAT_ACUM: plainUpdate is supported exactly when the model has a default update "
         "operation"},
    };
    for (const Case& c : cases) {
        Model model;
        ASSERT_TRUE(model.replace(c.file, c.from, c.to)) << c.name;
        const std::string found = model.findingsText();
        // The text is searched, not compared as a whole, because one edit can break two rules: the
        // last case also removes the default create.
        EXPECT_NE(found.find(c.finding), std::string::npos) << c.name << "; findings:\n" << found;
    }
}

}  // namespace
}  // namespace volumes_model
}  // namespace codegen
