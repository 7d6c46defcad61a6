// The generator on the reseller families: the contact person and the six details copy the reseller's number under
// names of their own (RESLLER_NUM into BP_NUMBER, RESELLER_NUM, ...), and a reseller model that contradicts itself
// stops the build with the entity and attribute named.
#include <gtest/gtest.h>

#include <string>

#include "KolvaModelFiles.h"
#include "codegen/ModelCheck.h"
#include "codegen/ModelReader.h"

namespace codegen {
namespace {

// Checks the reseller part of the KOLVA model: reads its texts into a Package, runs the checker
// over it and compares the outcome. A model can be refused by a list of findings or by a thrown
// ModelError; findingsOf turns either into lines of text, so an empty string means that nothing
// was reported. Two tests follow the association RESELLER1 from child entities to the one
// attribute it copies. The other two damage a text and look for the sentence that must come back.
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
        // The search runs on after a match, and person points into p.all, so p has to stay alive
        // and unchanged while person is used.
        if (entity.name == "RESELLER_CONTACT_PERSON")
            person = &entity;
    }
    ASSERT_NE(person, nullptr);
    const Attribute* role = person->attribute("RESELLER1");
    // The order of the operands matters: role may be null, and an attribute may have no
    // association, so each is tested before the lines below go through it.
    ASSERT_TRUE(role && role->association);
    // This must be an ASSERT, because copies[0] below would read past the end of an empty list. A
    // size of one also rules out a second copied attribute.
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
    // Each case swaps one piece of the JSON and gives the sentence it must cause. In the first,
    // the copy's parent goes from RESLLER_NUM to RESELLER_NUM, one letter more, and the checker
    // then looks for RESELLER.RESELLER_NUM, which the parent does not have.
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
        // A new model for each case keeps one contradiction from adding to the next.
        KolvaModelTexts model;
        // A failed replacement ends the whole test here, as the unchanged model could not show the
        // finding. Cases after it do not run.
        ASSERT_TRUE(model.replace("reseller.json", bad.from, bad.to)) << bad.name;
        const std::string found = findingsOf(model);
        // The finding is searched for as a part of the text, so one change may cause further
        // findings without failing the case.
        EXPECT_NE(found.find(bad.finding), std::string::npos) << bad.name << "; findings:\n" << found;
    }
}

// The six details each copy the reseller's number into an attribute of their own naming.
TEST(ResellerModel, EachDetailCopiesTheResellersNumberIntoItsOwnAttribute) {
    const Package p = KolvaModelTexts().read();
    // The first name is the child entity, the second the attribute in it that receives the number.
    // Three spellings occur, and they have to match the model letter for letter.
    const std::pair<const char*, const char*> cases[] = {
        {"RESELLER_LOGISTIC_DATA", "RESLLER_NUM"}, {"RESELLER_ADDRESS", "BP_NUMBER"},
        {"RESELLER_STORE_ADDRESS", "RESLLER_NUM"}, {"RESELLER_COMMENTS", "BP_NUMBER"},
        {"RESELLER_MANAGER_DATA", "RESELLER_NUM"}, {"RESELLER_PRESALES_DATA", "RESLLER_NUM"},
    };
    for (const auto& [name, into] : cases) {
        const Entity* child = nullptr;
        for (const Entity& entity : p.all) {
            if (entity.name == name)
                child = &entity;
        }
        ASSERT_NE(child, nullptr) << name;
        EXPECT_TRUE(child->hasAttributes) << name << " is generated";
        const Attribute* role = child->attribute("RESELLER1");
        ASSERT_TRUE(role && role->association) << name;
        ASSERT_EQ(role->association->copies.size(), 1u) << name;
        EXPECT_EQ(role->association->copies[0].attribute, into) << name;
        // The source is the same for all six, whatever the child calls its copy: RESELLER_ADDRESS,
        // for example, takes RESLLER_NUM into BP_NUMBER.
        EXPECT_EQ(role->association->copies[0].parentAttribute, "RESLLER_NUM") << name;
    }
}

TEST(ResellerModel, EachContradictionOfTheDetailsIsFoundWithWhatItConcerns) {
    struct Bad {
        const char* name;
        const char* from;
        const char* to;
        const char* finding;
    };
    // The second case points the presales association at RESELLERMANAGERDATAs. That list belongs
    // to the manager data, so the parent's end no longer leads back to RESELLER_PRESALES_DATA, and
    // the finding names both ends.
    const Bad cases[] = {
        {"the manager data's number taken from a reseller attribute of its own spelling",
         R"~("copies": [{"attribute": "RESELLER_NUM", "parent": "RESLLER_NUM"}])~",
         R"~("copies": [{"attribute": "RESELLER_NUM", "parent": "RESELLER_NUM"}])~",
         "reseller_children.json: entity RESELLER_MANAGER_DATA attribute RESELLER1: copies RESELLER.RESELLER_NUM, "
         "which the parent lacks"},
        {"two details claiming the same list of the reseller", R"~("inverseAttribute": "RESELLERPRESALESDATAs")~",
         R"~("inverseAttribute": "RESELLERMANAGERDATAs")~",
         "reseller_children.json: entity RESELLER_PRESALES_DATA attribute RESELLER1: the parent's end "
         "RESELLER.RESELLERMANAGERDATAs is not the list of RESELLER_PRESALES_DATA through RESELLER1"},
    };
    for (const Bad& bad : cases) {
        KolvaModelTexts model;
        ASSERT_TRUE(model.replace("reseller_children.json", bad.from, bad.to)) << bad.name;
        // Reading happens inside this call, so a replacement that already stops the reader is
        // reported in the same form as one the checker finds.
        const std::string found = findingsOf(model);
        EXPECT_NE(found.find(bad.finding), std::string::npos) << bad.name << "; findings:\n" << found;
    }
}

}  // namespace
}  // namespace codegen
