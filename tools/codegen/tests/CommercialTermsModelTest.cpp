// The generator on the commercial terms, conditions and rappels: a name reserved to the C++ implementation
// ("_BY") becomes a member name of its own while its column, metadata name and JSON key stay the model's; a name
// that mangles onto another member and a date parameter compared with a column that holds no date stop the build
// with the entity and the attribute or operation named.
#include <gtest/gtest.h>

#include <string>

#include "KolvaModelFiles.h"
#include "codegen/Emit.h"
#include "codegen/ModelCheck.h"
#include "codegen/ModelReader.h"

namespace codegen {
namespace {

struct CommercialModel : KolvaModelTexts {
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
    // The header and the source of a family, one after the other.
    std::string generated(const std::string& familyName) const {
        const Package package = read();
        for (const Family& family : package.families) {
            if (family.name == familyName) {
                const auto files = emitFamily(package, family, "packages/kolva");
                return files.at(0).text + files.at(1).text;
            }
        }
        return "";
    }
};

TEST(CommercialTermsModel, UnderscoreNamesKeepTheirModelNameEverywhereButInCpp) {
    const CommercialModel model;
    EXPECT_EQ(model.findingsText(), "");
    for (const char* family : {"PdvCommTerms", "PdvRappels"}) {
        const std::string text = model.generated(family);
        ASSERT_FALSE(text.empty()) << family;
        EXPECT_NE(text.find("std::optional<platform::Decimal> BY_() {"), std::string::npos) << family;
        EXPECT_NE(text.find("void setBY_(const std::optional<platform::Decimal>& value)"), std::string::npos)
            << family;
        EXPECT_NE(text.find(".name = u\"_BY\""), std::string::npos) << family << ": the metadata name";
        // No identifier of the generated C++ begins with the reserved "_B".
        for (auto at = text.find("_BY"); at != std::string::npos; at = text.find("_BY", at + 1)) {
            const char before = at == 0 ? ' ' : text[at - 1];
            const bool inIdentifier = std::isalnum(static_cast<unsigned char>(before)) != 0 || before == '_';
            EXPECT_TRUE(inIdentifier || before == '"')
                << family << ": \"_BY\" stands as a C++ name at " << text.substr(at > 40 ? at - 40 : 0, 80);
        }
    }
}

TEST(CommercialTermsModel, ContradictionsStopTheBuildNamingEntityAndMember) {
    struct Bad {
        const char* name;
        const char* file;
        const char* from;
        const char* to;
        const char* finding;
    };
    const Bad cases[] = {
        {"a name that mangles onto another attribute", "comm_terms.json", R"~("name": "MAT_UNIT", "id": 2238)~",
         R"~("name": "BY_", "id": 2238)~",
         "comm_terms.json: entity PDV_COMM_TERMS attribute BY_: its C++ name BY_ is also that of attribute _BY"},
        {"an attribute named as an operation", "rappels.json", R"~("name": "PERIOD", "id": 2859)~",
         R"~("name": "findByID_PDV", "id": 2859)~",
         "entity PDV_RAPPEL operation findByID_PDV: its C++ name findByID_PDV is also that of attribute "
         "findByID_PDV"},
        {"a date parameter compared with a text column", "comm_cond.json",
         R"~("where": "x.\"a\" = ? AND ( x.\"f\" >= ?)~", R"~("where": "x.\"a\" = ? AND ( x.\"b\" >= ?)~",
         "comm_cond.json: entity PDV_COMM_COND operation findActiveCondByPdv: date parameter DATE is bound against "
         "column b of attribute PRODUCT_ID, which is of type string"},
        {"a date parameter compared with a number column", "comm_cond.json",
         R"~("where": "x.\"a\" = ? AND x.\"f\" < ?)~", R"~("where": "x.\"a\" = ? AND x.\"g\" < ?)~",
         "entity PDV_COMM_COND operation findInactiveCondByPdv: date parameter DATE is bound against column g of "
         "attribute DISCOUNT, which is of type decimal?"},
    };
    for (const Bad& bad : cases) {
        CommercialModel model;
        ASSERT_TRUE(model.replace(bad.file, bad.from, bad.to)) << bad.name;
        const std::string found = model.findingsText();
        EXPECT_NE(found.find(bad.finding), std::string::npos) << bad.name << "; findings:\n" << found;
    }
}

}  // namespace
}  // namespace codegen
