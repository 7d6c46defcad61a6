// The generator on the family of the personalisation classes: the class of the personalisation keys, columns that
// the data model names itself, texts kept in long columns and local entities keyed by a text.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "KolvaModelFiles.h"
#include "codegen/Emit.h"
#include "codegen/ModelCheck.h"
#include "codegen/ModelReader.h"

namespace codegen {
namespace {

// The KOLVA model with its personalisation family text replaceable.
struct PersonalisationModel {
    // Starts as the file's own text; replace edits it in place, and read and emit work from
    // whatever it holds at that moment.
    std::string family = readModel("system_personalization.json");

    // Parses all the texts again on each call, so it reflects the edits made so far and hands the
    // caller a package of its own. The package file comes first because readFamily adds to the
    // Package that readPackage returns. A ModelError thrown here is passed on; findingsOf turns it
    // into text.
    Package read() const {
        Package p = readPackage(readModel("package.json"), "package.json");
        readFamily(p, readModel("pdv_load_control.json"), "pdv_load_control.json");
        // Each entry is copied into a std::string, so that `==` below compares the characters and
        // not pointers.
        for (const std::string file : kFamilyFiles)
            readFamily(p, file == "system_personalization.json" ? family : readModel(file), file);
        return p;
    }
    // Replaces the first occurrence of `from` after `after`; the test fails without one.
    PersonalisationModel& replace(const std::string& after, const std::string& from, const std::string& to) {
        // The anchor picks out one attribute or entity where `from` alone would be ambiguous:
        // `"personalization": 2` is looked for from `"name": "username"` onwards. The search
        // starts at the beginning of the anchor, not behind it, so `from` may lie inside it. With
        // the anchor `"name": "PK_USERIDUserDefined"` the text PK_USERIDUserDefined is found 9
        // characters in.
        const auto start = family.find(after);
        const auto at = start == std::string::npos ? start : family.find(from, start);
        // An EXPECT, because the function returns a reference and an ASSERT only compiles in a
        // function returning void. A missing anchor and a missing `from` both arrive here as npos.
        EXPECT_NE(at, std::string::npos) << after << " ... " << from;
        // The failed expectation above does not stop the function, and std::string::replace throws
        // std::out_of_range when given npos as its position.
        if (at != std::string::npos)
            family.replace(at, from.size(), to);
        return *this;
    }
    // Generates the files of the personalisation family only, but from the complete package, as
    // emitFamily takes both. The findings are not run first; the test that the family checks clean
    // covers that.
    std::vector<GeneratedFile> emit() const {
        const Package package = read();
        for (const Family& f : package.families) {
            if (f.name == "SystemPersonalization")
                return emitFamily(package, f, "packages/kolva");
        }
        // Marks the test as failed but goes on, and the empty list then stops the callers at their
        // check for two files, before they index into it.
        ADD_FAILURE() << "no personalisation family";
        return {};
    }
};

// Joins the findings, one per line, or gives the message of the ModelError that ended the reading,
// so that a fault can be looked for without knowing which of the two stages reports it.
std::string findingsOf(const PersonalisationModel& model) {
    try {
        std::string out;
        for (const auto& line : findings(model.read()))
            out += line + "\n";
        return out;
    } catch (const ModelError& error) {
        return error.message + "\n";
    }
}

TEST(PersonalisationModel, TheFamilyChecksClean) {
    EXPECT_EQ(findingsOf(PersonalisationModel()), "");
}

// One row of the parameterised test below: `from` is replaced by `to` at its first occurrence from
// `after` on, and `finding` must then be part of the findings.
struct PersonalisationFault {
    const char* name;
    const char* after;  // where the replaced text starts looking
    const char* from;
    const char* to;
    const char* finding;
};

// Each row breaks one rule and leaves the rest of the file alone. An empty `to` deletes text:
// without `"fixedColumns": true,` the columns have to run in sequence from "a", so passwordHash
// with its column "b" is reported. In the row with two attributes on one column, `user` is moved
// onto "key_name", which another attribute already has.
const PersonalisationFault kPersonalisationFaults[] = {
    {"key without its companion", R"~("name": "PK_USERIDUserDefined")~", "PK_USERIDUserDefined", "PK_USERIDSet",
     "entity PersonalizationParameters attribute PK_USERID: a personalisation key needs its boolean companion "
     "PK_USERIDUserDefined"},
    {"key that is not a text", R"~("name": "username")~", R"~("type": "string", "sqlType": "varchar(300)")~",
     R"~("type": "int", "sqlType": "integer")~",
     "entity PersonalizationParameters attribute username: a personalisation key is a text"},
    {"unknown key kind", R"~("name": "username")~", R"~("personalization": 2)~", R"~("personalization": 5)~",
     "entity PersonalizationParameters attribute username: personalization 5 is not 0, 1, 2 or 3"},
    {"client-key table of no entity", R"~("kind": "personalizationParameters")~",
     R"~("co_kolva_1_0_clientpersonalization")~", R"~("co_kolva_1_0_nothing")~",
     "entity PersonalizationParameters: table \"co_kolva_1_0_nothing\" is not the table of a client-only local "
     "entity"},
    {"two attributes on one stated column", R"~("name": "ClientPersonalization")~", R"~("column": "user")~",
     R"~("column": "key_name")~",
     "entity ClientPersonalization attribute user: column \"key_name\" is also the column of another attribute"},
    {"stated columns need the flag", R"~("name": "OfflineAuthentication")~", R"~("fixedColumns": true,)~", "",
     "entity OfflineAuthentication attribute passwordHash: column \"b\" is out of sequence; expected \"a\""},
    {"a sized text still needs its length", R"~("name": "value")~", R"~("LONG VARCHAR")~", R"~("varchar(10)")~",
     "entity ClientPersonalization attribute value: a string needs its length"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PersonalisationFault. Without it a failing parameter would be printed as the raw bytes of the
// struct.
void PrintTo(const PersonalisationFault& fault, std::ostream* out) {
    *out << fault.name;
}

// Has no state of its own; it only gives TEST_P its parameter type.
class PersonalisationModelFault : public ::testing::TestWithParam<PersonalisationFault> {};

TEST_P(PersonalisationModelFault, IsFoundWithEntityAndAttributeNamed) {
    const PersonalisationFault& fault = GetParam();
    PersonalisationModel model;
    model.replace(fault.after, fault.from, fault.to);
    const std::string found = findingsOf(model);
    // The expected texts begin at "entity" and leave out the file name, so they are searched for
    // inside the line and not compared with the whole of it.
    EXPECT_NE(found.find(fault.finding), std::string::npos) << "findings:\n" << found;
}

INSTANTIATE_TEST_SUITE_P(Faults, PersonalisationModelFault, ::testing::ValuesIn(kPersonalisationFaults),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter's name, so "client-key table of no entity" becomes
                             // client_key_table_of_no_entity. The names must also stay distinct
                             // after this, as duplicates are refused; two names that differ only
                             // in punctuation would collide.
                             std::string name = info.param.name;
                             // The cast to unsigned char is needed because std::isalnum is
                             // undefined for negative values, which a plain char can hold.
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(PersonalisationModel, ALocalEntityKeyedByATextFindsByTheTextAndMarksAChangedKeyNew) {
    const auto files = PersonalisationModel().emit();
    // Stops the test before the indexing below if the number differs; the header is expected at
    // index 0 and the source at 1.
    ASSERT_EQ(files.size(), 2u);
    const std::string& header = files[0].text;
    const std::string& source = files[1].text;
    EXPECT_NE(header.find("static std::shared_ptr<ZYR_KOLVAOfflineAuthentication> find(const std::u16string& key)"),
              std::string::npos);
    EXPECT_NE(header.find("static std::shared_ptr<ZYR_KOLVAOfflineAuthentication> load(const std::u16string& key)"),
              std::string::npos);
    // The setter of the key goes through setKeyMarkingNew, while passwordHash, which is not the
    // key, is expected further down with the plain setAttributeString.
    EXPECT_NE(header.find("void setUser(const std::u16string& value) { "
                          "objectlayer::generated::setKeyMarkingNew(*this, kIduser, value); }"),
              std::string::npos);
    EXPECT_NE(
        header.find("std::optional<std::u16string> _pk() { return objectlayer::generated::primaryKeyText(*this); }"),
        std::string::npos);
    // The expected text runs across a line break, so the order of the two fields and the four
    // spaces of indentation are checked too.
    EXPECT_NE(source.find(".pkType = u\"string?\",\n    .systemLocalEntity = true"), std::string::npos)
        << "a local entity in no group is one of the package's own";
    // A numeric key keeps the 64-bit finders and the other attributes of a text-keyed entity their plain setters.
    EXPECT_NE(header.find("static std::shared_ptr<ZYR_KOLVAClientPersonalization> find(int64_t key)"),
              std::string::npos);
    EXPECT_NE(header.find("void setPasswordHash(const std::u16string& value) { setAttributeString(kIdpasswordHash, "
                          "value); }"),
              std::string::npos);
    // Stated columns are kept as they are.
    EXPECT_NE(source.find(R"~(.name = u"user", .column = u"user")~"), std::string::npos);
}

TEST(PersonalisationModel, TheParametersClassSetsKeysThroughTheKeySetterAndNamesItsClientTable) {
    const auto files = PersonalisationModel().emit();
    ASSERT_EQ(files.size(), 2u);
    const std::string& header = files[0].text;
    const std::string& source = files[1].text;
    EXPECT_NE(header.find("#include \"objectlayer/query/personalisation/ZYRGeneratedPersonalizationParameters.h\""),
              std::string::npos);
    EXPECT_NE(header.find("objectlayer::ZYRGeneratedClassBase<ZYR_KOLVAPersonalizationParameters, "
                          "objectlayer::ZYRGeneratedPersonalizationParameters>"),
              std::string::npos);
    // The value is an optional, so a key can also be set to no value, and the setter passes the
    // key's name on as text instead of using an attribute id.
    EXPECT_NE(header.find("void setPK_USERID(const std::optional<std::u16string>& value) { "
                          "setKeyValue(u\"PK_USERID\", value); }"),
              std::string::npos);
    EXPECT_NE(header.find("object->load();"), std::string::npos) << "getInstance reads the stored keys";
    EXPECT_NE(source.find(".clientKeyTable = u\"co_kolva_1_0_clientpersonalization\""), std::string::npos);
    EXPECT_NE(source.find(".kind = ZYRMetaDataKind::Structure"), std::string::npos);
    // The fields have to follow one another exactly as written here, so a field newly emitted
    // between them breaks this expectation.
    EXPECT_NE(source.find(R"~(.name = u"PK_USERID", .maxLength = 300, .defaultValue = u"", .personalizationType = 1)~"),
              std::string::npos);
    // No attribute is named in this text, so it holds as soon as one key of type 2 is written as
    // encrypted.
    EXPECT_NE(source.find(R"~(.personalizationType = 2, .isEncrypted = true)~"), std::string::npos);
}

}  // namespace
}  // namespace codegen
