// Twin entities: the task load control is declared the twin of the notification's, and each difference of shape
// put into it is found with the entity and the attribute or operation named.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "KolvaModelFiles.h"
#include "codegen/ModelCheck.h"
#include "codegen/ModelReader.h"

namespace codegen {
namespace twins {
namespace {

// Compares the task load control with its twin by reading the package and its family files,
// optionally after one change to the file named here, and collecting what the checker reports.
// TwinModel holds the texts, replace edits them in memory and findingsText builds a new Package
// from them on each call. An edit must therefore come before findingsText to have an effect. The
// test first asks for silence on the unchanged texts, then for one given sentence per change.
constexpr const char* kTaskLoadControl = "task_load_control.json";

struct TwinModel {
    std::string package = readModel("package.json");
    // The lambda runs for every TwinModel constructed, so each object reads the files anew and
    // starts without the edits of another. The order of this list is the order in which the
    // families are read.
    std::vector<std::pair<std::string, std::string>> families = [] {
        std::vector<std::pair<std::string, std::string>> texts = {{"pdv_load_control.json", ""}};
        for (const char* file : kFamilyFiles)
            texts.emplace_back(file, "");
        // The binding is a reference, so the text is stored in the pair itself; a plain auto would
        // fill a copy and leave the list empty of texts.
        for (auto& [file, text] : texts)
            text = readModel(file);
        return texts;
    }();

    // Replaces the first occurrence of `from` in the task load control's file; false without one.
    bool replace(const std::string& from, const std::string& to) {
        for (auto& [file, text] : families) {
            // Edits reach the task's file alone. The notification's side keeps its shape, so a
            // reported difference comes from the edit.
            if (file != kTaskLoadControl)
                continue;
            const auto at = text.find(from);
            if (at == std::string::npos)
                return false;
            text.replace(at, from.size(), to);
            return true;
        }
        return false;
    }
    std::string findingsText() const {
        try {
            // The package comes first because readFamily adds each family to it.
            Package p = readPackage(package, "package.json");
            for (const auto& [file, text] : families)
                readFamily(p, text, file);
            std::string out;
            for (const std::string& line : findings(p))
                out += line + "\n";
            return out;
        } catch (const ModelError& error) {
            return error.message + "\n";
        }
    }
};

TEST(TwinModel, TheTwinsAgreeAndEachDifferenceIsFound) {
    // The baseline gives the cases their meaning: with no findings before an edit, what turns up
    // afterwards was caused by it.
    EXPECT_EQ(TwinModel().findingsText(), "");

    struct Case {
        const char* name;
        const char* from;
        const char* to;
        const char* finding;
    };
    // The raw strings need the ~ delimiter, since text such as "varchar(48)" contains a bracket
    // followed by a quote, which would end a plain raw string. Ids in the search text choose the
    // entity: USERID is 3741 in TASK_LDCTRL and 3780 in TASK_PRLDCTRL. In the last case
    // TASK_LDCTRL is still the twin of NOTIF_LDCTRL, while its companion now claims one whose root
    // is NOTIFICATION, so the roots disagree.
    const Case cases[] = {
        {"an attribute of another width",
         R"~({"name": "USERID", "id": 3741, "type": "string", "sqlType": "varchar(48)", "column": "b", "length": 12})~",
         R"~({"name": "USERID", "id": 3741, "type": "string", "sqlType": "varchar(40)", "column": "b", "length": 10})~",
         "task_load_control.json: entity TASK_LDCTRL attribute USERID: its SQL type differs from that of USERID of its "
         "twin NOTIF_LDCTRL"},
        {"a named operation where the twin has a default one",
         R"~({"id": 1, "name": "LOAD_TASK_LDCTRL", "kind": "create", "default": true})~",
         R"~({"id": 1, "name": "LOAD_TASK_LDCTRL", "kind": "create"})~",
         "entity TASK_LDCTRL operation LOAD_TASK_LDCTRL: its shape differs from that of LOAD_NOTIF_LDCTRL of its twin "
         "NOTIF_LDCTRL"},
        {"a plain operation the twin refuses", R"~("plainDelete": "unsupported")~", R"~("plainDelete": "supported")~",
         "entity TASK_LDCTRL: a plain operation differs from that of its twin NOTIF_LDCTRL"},
        {"a parameter without its default key", R"~("SyncpUseridParam", "length": 12, "defaultKey": "PK_USERID", )~",
         R"~("SyncpUseridParam", "length": 12, )~",
         "entity TASK_LDCTRL_pull_pq attribute SyncpUseridParam: its default key differs from that of "
         "SyncpUseridParam of its twin NOTIF_LDCTRL_pull_pq"},
        {"an attribute more",
         R"~({"name": "USERID", "id": 3780, "type": "string", "sqlType": "varchar(48)", "column": "b", "length": 12},)~",
         R"~({"name": "USERID", "id": 3780, "type": "string", "sqlType": "varchar(48)", "column": "b", "length": 12},
             {"name": "EXTRA", "id": 3789, "type": "string", "sqlType": "varchar(48)", "column": "c", "length": 12},)~",
         "entity TASK_PRLDCTRL: the number of attributes differs from that of its twin NOTIF_PRLDCTRL"},
        {"a twin that is not there", R"~("twinOf": "NOTIF_PRLDCTRL")~", R"~("twinOf": "NOTIF_PRLDCTR")~",
         "entity TASK_PRLDCTRL: its twin NOTIF_PRLDCTR is no generated entity"},
        {"a companion whose root is no twin", R"~("twinOf": "NOTIF_LDCTRL_pull_pq")~",
         R"~("twinOf": "NOTIFICATION_pull_pq")~",
         "entity TASK_LDCTRL_pull_pq: its root TASK_LDCTRL is not the twin of NOTIFICATION, the root of its twin "
         "NOTIFICATION_pull_pq"},
    };
    for (const Case& c : cases) {
        TwinModel model;
        // replace gives false when the search text is absent, which stops the test before an
        // unchanged model is judged.
        ASSERT_TRUE(model.replace(c.from, c.to)) << c.name;
        const std::string found = model.findingsText();
        EXPECT_NE(found.find(c.finding), std::string::npos) << c.name << "; findings:\n" << found;
    }
}

}  // namespace
}  // namespace twins
}  // namespace codegen
