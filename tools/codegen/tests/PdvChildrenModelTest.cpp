// The point-of-sale children against the rest of the KOLVA model: a contradictory family stops the generator with
// the entity and the attribute (or operation) named.
#include <gtest/gtest.h>

#include <string>

#include "KolvaModelFiles.h"
#include "codegen/ModelCheck.h"
#include "codegen/ModelReader.h"

namespace codegen {
namespace pdv_children_model {
namespace {

// Holds the text of pdv_children_b.json so that a test can edit it in memory, and builds the
// package from it on demand. A test edits `family` through replace and then searches the one
// string that findingsText returns. Each Model reads its text anew, so an edit made for one case
// does not reach the next.
struct Model {
    std::string family = readModel("pdv_children_b.json");

    // A contradiction can surface in two ways, as a line from findings or as a ModelError thrown
    // while reading; both come back as text ending in a newline. An empty string therefore means
    // that the model was read and nothing was found.
    std::string findingsText() const {
        try {
            Package p = readPackage(readModel("package.json"), "package.json");
            readFamily(p, readModel("pdv_load_control.json"), "pdv_load_control.json");
            // The entry is wrapped in a std::string for the comparison, since comparing two `const
            // char*` would compare addresses. On a match the edited text is read under the file's
            // usual name, which is the name the expected findings start with.
            for (const char* file : kFamilyFiles)
                readFamily(p, std::string(file) == "pdv_children_b.json" ? family : readModel(file), file);
            std::string out;
            for (const auto& line : findings(p))
                out += line + "\n";
            return out;
        } catch (const ModelError& error) {
            return error.message + "\n";
        }
    }
    // Returns void because ASSERT_NE needs a function without a result. A missing `from` fails the
    // test and leaves only this function, so the calling loop still goes on.
    static void replace(std::string& text, const std::string& from, const std::string& to) {
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
};

TEST(PdvChildrenModel, TheFamilyChecksCleanWithThePointOfSaleAndTheCatalogue) {
    // This is the baseline for the cases below: since the unedited model yields no text, what they
    // find comes from their edit.
    EXPECT_EQ(Model().findingsText(), "");
}

TEST(PdvChildrenModel, AContradictoryChildIsRefusedNamingEntityAndAttribute) {
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        const char* finding;
    };
    // Each replacement hits the first occurrence: STATUS for the shared texts.
    const Case cases[] = {
        {"copied key the parent lacks", R"~({"attribute": "PDV_KEY", "parent": "PDV_KEY"})~",
         R"~({"attribute": "PDV_KEY", "parent": "PDV_NUMBER"})~",
         "pdv_children_b.json: entity STATUS attribute PDV1: copies PDV.PDV_NUMBER, which the parent lacks"},
        {"copy into a missing attribute", R"~({"attribute": "PDV_KEY", "parent": "PDV_KEY"})~",
         R"~({"attribute": "PDV_CLAVE", "parent": "PDV_KEY"})~",
         "pdv_children_b.json: entity STATUS attribute PDV1: copies into PDV_CLAVE, which is not an attribute"},
        {"index over a missing attribute", R"~({"name": "findByPrimaryKeyIndex", "attributes": ["PDV_KEY"]})~",
         R"~({"name": "findByPrimaryKeyIndex", "attributes": ["PDV_KEYS"]})~",
         "pdv_children_b.json: entity STATUS index findByPrimaryKeyIndex: PDV_KEYS is not an attribute"},
        {"two default operations of one kind", R"~("name": "LOAD_PDV_OTHER_DATA", "kind": "create")~",
         R"~("name": "LOAD_PDV_OTHER_DATA", "kind": "update")~",
         "pdv_children_b.json: entity OTHER_DATA: more than one default update operation"},
        {"inverse the parent lacks", R"~("inverseAttribute": "OTHERDATA")~", R"~("inverseAttribute": "OTHERDATAs")~",
         "pdv_children_b.json: entity OTHER_DATA attribute PDV1: no relationship of the package has the parent's end "
         "PDV.OTHERDATAs"},
        {"missing foreign key", R"~("foreignKey": "PDV1FK", "cascade": "none")~",
         R"~("foreignKey": "PDV2FK", "cascade": "none")~",
         "pdv_children_b.json: entity STATUS attribute PDV1: foreign key PDV2FK is not an attribute"},
        {"bound parameter the finder lacks", R"~("where": "x.\"a\" = ? AND x.\"b\" = ?", "bind": ["PDV_KEY", "CLID"])~",
         R"~("where": "x.\"a\" = ? AND x.\"b\" = ?", "bind": ["PDV_KEY", "CLIDS"])~",
         "pdv_children_b.json: entity ORIGINS operation findByPDV_KEY_CLID: binds CLIDS, which is not a parameter"},
    };
    for (const Case& c : cases) {
        Model model;
        Model::replace(model.family, c.from, c.to);
        const std::string found = model.findingsText();
        // Searched for as a part of the text, because one edit may lead to further findings beside
        // the expected one.
        EXPECT_NE(found.find(c.finding), std::string::npos) << c.name << ":\n" << found;
    }
}

}  // namespace
}  // namespace pdv_children_model
}  // namespace codegen
