// The generator on the reseller families: the contact person copies the reseller's number under another name
// (RESLLER_NUM into BP_NUMBER), and a reseller model that contradicts itself stops the build with the entity and
// attribute named.
#include <gtest/gtest.h>

#include <string>

#include "KolvaModelFiles.h"
#include "codegen/ModelCheck.h"
#include "codegen/ModelReader.h"

namespace codegen {
namespace {

std::string findingsOf(const KolvaModelTexts& model) {
    try {
        std::string out;
        for (const std::string& line : findings(model.read()))
            out += line + "\n";
        return out;
    } catch (const ModelError& error) {
        return error.message + "\n";
    }
}

TEST(ResellerModel, TheContactPersonCopiesTheResellersNumberUnderItsOwnName) {
    const KolvaModelTexts model;
    EXPECT_EQ(findingsOf(model), "");
    const Package p = model.read();
    const Entity* person = nullptr;
    for (const Entity& entity : p.all) {
        if (entity.name == "RESELLER_CONTACT_PERSON")
            person = &entity;
    }
    ASSERT_NE(person, nullptr);
    const Attribute* role = person->attribute("RESELLER1");
    ASSERT_TRUE(role && role->association);
    ASSERT_EQ(role->association->copies.size(), 1u);
    EXPECT_EQ(role->association->copies[0].attribute, "BP_NUMBER");
    EXPECT_EQ(role->association->copies[0].parentAttribute, "RESLLER_NUM");
}

TEST(ResellerModel, EachContradictionIsFoundWithWhatItConcerns) {
    struct Bad {
        const char* name;
        const char* from;
        const char* to;
        const char* finding;
    };
    const Bad cases[] = {
        {"a copied attribute the parent lacks", R"~("parent": "RESLLER_NUM")~", R"~("parent": "RESELLER_NUM")~",
         "reseller.json: entity RESELLER_CONTACT_PERSON attribute RESELLER1: copies RESELLER.RESELLER_NUM, which the "
         "parent lacks"},
        {"a copy into an attribute the child lacks", R"~("attribute": "BP_NUMBER", "parent")~",
         R"~("attribute": "BP_NUM", "parent")~",
         "reseller.json: entity RESELLER_CONTACT_PERSON attribute RESELLER1: copies into BP_NUM, which is not an "
         "attribute"},
        {"a relationship letter on a business column", R"~("LONG VARCHAR", "column": "l",)~",
         R"~("LONG VARCHAR", "column": "a",)~",
         "reseller.json: entity RESELLER attribute RESELLERADDRESSs: column \"a\" is out of sequence"},
    };
    for (const Bad& bad : cases) {
        KolvaModelTexts model;
        ASSERT_TRUE(model.replace("reseller.json", bad.from, bad.to)) << bad.name;
        const std::string found = findingsOf(model);
        EXPECT_NE(found.find(bad.finding), std::string::npos) << bad.name << "; findings:\n" << found;
    }
}

}  // namespace
}  // namespace codegen
