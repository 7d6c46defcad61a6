// The generator on the CMKT model set: it checks clean with the package's switches and no relationships (its
// catalogue tables are then empty spans, which compile), its key generator states the package's range error, and
// each contradiction put into it stops the generation with what it concerns named.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "codegen/Emit.h"
#include "codegen/ModelCheck.h"
#include "codegen/ModelReader.h"

namespace codegen {
namespace {

std::string readCmkt(const std::string& name) {
    std::ifstream in(std::string(KOLVAET_CMKT_MODEL_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct CmktModel {
    std::string package = readCmkt("package.json");
    std::vector<std::pair<std::string, std::string>> families = {
        {"system_keys.json", readCmkt("system_keys.json")},
        {"system_logs.json", readCmkt("system_logs.json")},
        {"system_personalization.json", readCmkt("system_personalization.json")}};
    std::vector<std::pair<std::string, std::string>> catalogue = {
        {"catalogue_actions.json", readCmkt("catalogue_actions.json")},
        {"catalogue_customizing.json", readCmkt("catalogue_customizing.json")},
        {"catalogue_evaluations.json", readCmkt("catalogue_evaluations.json")},
        {"catalogue_leads.json", readCmkt("catalogue_leads.json")}};

    Package read() const {
        Package p = readPackage(package, "package.json");
        for (const auto& [file, text] : families)
            readFamily(p, text, file);
        for (const auto& [file, text] : catalogue) {
            readFamily(p, text, file);
            p.families.back().emitted = false;
        }
        return p;
    }
    // Replaces the first occurrence of `from` in the named file's text; the test fails without one.
    CmktModel& replace(const std::string& file, const std::string& from, const std::string& to) {
        std::string* text = file == "package.json" ? &package : nullptr;
        for (auto* list : {&families, &catalogue}) {
            for (auto& [name, body] : *list) {
                if (name == file)
                    text = &body;
            }
        }
        EXPECT_TRUE(text) << file;
        if (!text)
            return *this;
        const auto at = text->find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text->replace(at, from.size(), to);
        return *this;
    }
};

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

TEST(CmktModel, ChecksCleanWithoutRelationshipsAndItsSwitchesStated) {
    const Package package = CmktModel().read();
    EXPECT_EQ(allFindings(CmktModel()), "");
    EXPECT_TRUE(notices(package).empty());
    EXPECT_EQ(package.roleNamingOf(*package.entity("LEAD")), "bare");
    EXPECT_FALSE(package.backReferenceOnLoadOf(*package.entity("EVAL_HEAD")));
    EXPECT_TRUE(package.relationships.empty());
    EXPECT_EQ(package.classes.size(), 54u);
    EXPECT_EQ(package.entities.size(), 43u);
    EXPECT_EQ(package.entity("KeyGenerator")->keyRangeErrorCode, 23501);
    const auto files = emitPackage(package, "packages/cmkt");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "CmktPackage.h");
    EXPECT_NE(files[1].text.find("constexpr std::span<const CatalogueRelationship> kRelationships{};"),
              std::string::npos)
        << "an empty table is an empty span, never an empty array";
}

TEST(CmktModel, EachContradictionStopsTheGenerationNamingWhatItConcerns) {
    struct Case {
        const char* what;
        const char* file;
        const char* from;
        const char* to;
        const char* finding;
    };
    const Case cases[] = {
        {"a publication member that is not an entity", "package.json",
         R"("members": ["PackageProperties", "KeyGenerator"])", R"("members": ["PackageProperties", "LEADS"])",
         "publication initialSync: member LEADS is not in the entity list"},
        {"an id used twice", "catalogue_leads.json", R"("name": "LEAD_LDCTRL", "id": 25,)",
         R"("name": "LEAD_LDCTRL", "id": 24,)", "entity LEAD_LDCTRL: id 24 is also the id of entity LEAD"},
        {"an entity (and so a listener) without a class", "package.json", R"("KeyGenerator", "LocalKeyGenerator"])",
         R"("KeyGenerator", "LocalKeyGenerator", "GHOST"])", "the entity list names GHOST, which no family declares"},
        {"two attributes on one column", "system_logs.json",
         R"({"name": "code", "id": 929, "type": "int", "sqlType": "integer", "column": "f"})",
         R"({"name": "code", "id": 929, "type": "int", "sqlType": "integer", "column": "e"})",
         "entity LogRecordImpl attribute code: column \"e\" is also the column of another attribute"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CmktModel model;
        model.replace(c.file, c.from, c.to);
        const std::string found = allFindings(model);
        EXPECT_NE(found.find(c.finding), std::string::npos) << found;
    }
}

}  // namespace
}  // namespace codegen
