// The customizing and segmentation families against the rest of the KOLVA model: a contradictory family stops the
// generator with the entity and the attribute (or operation) named, among others a business-key finder that does
// not take its index's attributes in order.
#include <gtest/gtest.h>

#include <string>

#include "KolvaModelFiles.h"
#include "codegen/ModelCheck.h"
#include "codegen/ModelReader.h"

namespace codegen {
namespace customizing_model {
namespace {

// Checks two families, customizing and segmentation, inside the complete KOLVA model, since
// findings such as a relationship end or an entity reference depend on the other families too. A
// Model holds the text of those two files; a case edits one of them with replace(), and
// findingsText() then reads the whole package again and returns what the reader or the checks
// report. The first test fixes the starting point, an empty report for the unchanged texts, and
// the second runs a table of single edits and looks for the expected finding in the report.
struct Model {
    std::string customizing = readModel("customizing_pdv.json");
    std::string segmentation = readModel("segmentation.json");

    std::string findingsText() const {
        try {
            // The package comes first because readFamily adds to it. The load control family is
            // read by hand since kFamilyFiles does not list it.
            Package p = readPackage(readModel("package.json"), "package.json");
            readFamily(p, readModel("pdv_load_control.json"), "pdv_load_control.json");
            for (const char* file : kFamilyFiles) {
                const std::string name = file;
                // The two held texts stand in for their files, so an edit made by replace()
                // reaches the reader. The other families come from disk anew on each call, which
                // keeps one case from affecting the next.
                readFamily(p,
                           name == "customizing_pdv.json" ? customizing
                           : name == "segmentation.json"  ? segmentation
                                                          : readModel(file),
                           file);
            }
            std::string out;
            for (const auto& line : findings(p))
                out += line + "\n";
            return out;
        } catch (const ModelError& error) {
            // A fault can stop the reader before findings() runs. Its message is returned in the
            // same form as a finding, so a case need not say which stage refuses the model.
            return error.message + "\n";
        }
    }
    // Changes the first occurrence. The return type has to be void because ASSERT_NE leaves the
    // function with a plain return. That ends replace() alone: the calling loop goes on with the
    // unchanged text, so the case then also fails on its finding.
    static void replace(std::string& text, const std::string& from, const std::string& to) {
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
};

TEST(CustomizingModel, TheFamiliesCheckCleanWithThePointOfSaleAndTheCatalogue) {
    EXPECT_EQ(Model().findingsText(), "");
}

// The edits are small enough to get past the neighbouring checks. Binding (CARACTERISTICA, FRENTE,
// FRENTE) still gives three values for three placeholders, so the count agrees and the refusal has
// to come from RLTYP being bound nowhere.
TEST(CustomizingModel, AContradictoryEntityIsRefusedNamingEntityAndAttributeOrOperation) {
    struct Case {
        const char* name;
        bool segmentation;  // the change is in segmentation.json, else in customizing_pdv.json
        const char* from;
        const char* to;
        const char* finding;
    };
    // Each replacement hits the first occurrence.
    const Case cases[] = {
        {"index over a missing attribute", false, R"~({"name": "findByPrimaryKeyIndex", "attributes": ["FRENTE_COD"]})~",
         R"~({"name": "findByPrimaryKeyIndex", "attributes": ["FRENTE_CODE"]})~",
         "customizing_pdv.json: entity FRENTE_VENTAS_CUST index findByPrimaryKeyIndex: FRENTE_CODE is not an attribute"},
        {"single finder with a list result", false,
         R"~("name": "getCategoryId", "kind": "query", "returns": "CATHIER_OWN_CUST")~",
         R"~("name": "getCategoryId", "kind": "query", "returns": "CATHIER_OWN_CUST*")~",
         "customizing_pdv.json: entity CATHIER_OWN_CUST operation getCategoryId: returns \"CATHIER_OWN_CUST*\"; "
         "expected \"CATHIER_OWN_CUST\""},
        {"key finder taking the key out of order", false,
         R"~("parameters": [{"name": "CATEGORY", "type": "string"}, {"name": "FRENTE", "type": "string"}], )~"
         R"~("where": "x.\"a\" = ? AND x.\"b\" = ?", "bind": ["CATEGORY", "FRENTE"])~",
         R"~("parameters": [{"name": "FRENTE", "type": "string"}, {"name": "CATEGORY", "type": "string"}], )~"
         R"~("where": "x.\"a\" = ? AND x.\"b\" = ?", "bind": ["FRENTE", "CATEGORY"])~",
         "customizing_pdv.json: entity FRENTES_CUST operation findByPrimaryKey: takes (FRENTE, CATEGORY) and binds "
         "(FRENTE, CATEGORY), not the attributes of index findByPrimaryKeyIndex in order (CATEGORY, FRENTE)"},
        {"key finder leaving a part out", false,
         R"~({"name": "RLTYP", "type": "string"}], "where": "x.\"a\" = ? AND x.\"b\" = ? AND x.\"c\" = ?", )~"
         R"~("bind": ["CARACTERISTICA", "FRENTE", "RLTYP"])~",
         R"~({"name": "RLTYP", "type": "string"}], "where": "x.\"a\" = ? AND x.\"b\" = ? AND x.\"c\" = ?", )~"
         R"~("bind": ["CARACTERISTICA", "FRENTE", "FRENTE"])~",
         "customizing_pdv.json: entity SEG_ATTRIB_AUTH_CUST operation findByPrimaryKey: parameter RLTYP is bound to no "
         "placeholder"},
        {"key finder binding the parts out of order", true, R"~("bind": ["PDV_KEY", "ATTRIB_NAME", "ATTRIB_VALUE"])~",
         R"~("bind": ["ATTRIB_NAME", "PDV_KEY", "ATTRIB_VALUE"])~",
         "segmentation.json: entity SEGMENTATION_MULTILINE operation findByPrimaryKey: takes (PDV_KEY, ATTRIB_NAME, "
         "ATTRIB_VALUE) and binds (ATTRIB_NAME, PDV_KEY, ATTRIB_VALUE), not the attributes of index "
         "findByPrimaryKeyIndex in order (PDV_KEY, ATTRIB_NAME, ATTRIB_VALUE)"},
        {"key finder testing another column", false, R"~("where": "x.\"e\" = ?", "bind": ["CATEGORY_ID"])~",
         R"~("where": "x.\"f\" = ?", "bind": ["CATEGORY_ID"])~",
         "customizing_pdv.json: entity CATHIER_OWN_CUST operation findByPrimaryKey: tests the columns (f), not those of "
         "index findByPrimaryKeyIndex in order (e)"},
        {"two default creates", true, R"~("name": "LOAD_PDV_SEGM_MULTILINE", "kind": "create")~",
         R"~("name": "LOAD_PDV_SEGM_MULTILINE", "kind": "create", "default": true)~",
         "segmentation.json: entity SEGMENTATION_MULTILINE: more than one default create operation"},
        {"inverse the parent lacks", true, R"~("inverseAttribute": "SEGMENTATIONs")~",
         R"~("inverseAttribute": "SEGMENTATION")~",
         "segmentation.json: entity SEGMENTATION attribute PDV1: no relationship of the package has the parent's end "
         "PDV.SEGMENTATION"},
    };
    // A new Model per case starts from the files again, so edits do not add up. The finding is
    // searched as a part of the report, because one edit may raise further lines.
    for (const Case& c : cases) {
        Model model;
        Model::replace(c.segmentation ? model.segmentation : model.customizing, c.from, c.to);
        const std::string found = model.findingsText();
        EXPECT_NE(found.find(c.finding), std::string::npos) << c.name << ":\n" << found;
    }
}

}  // namespace
}  // namespace customizing_model
}  // namespace codegen
