// The point-of-sale family against the rest of the KOLVA model: a companion whose id, table or parameter length
// disagrees with the catalogue, or that the catalogue still declares beside the family, stops the generator with
// the entity and the field named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KolvaModelFiles.h"
#include "codegen/ModelCheck.h"
#include "codegen/ModelReader.h"

namespace codegen {
namespace pos_model {
namespace {

// Reads the model from its texts and gives the findings as one string, a line for each. Reading
// can already fail on a contradiction, and the message of that ModelError is returned in the same
// form. The tests below therefore compare or search one string: it is empty for the sound model,
// and holds the expected sentence after an edit.
std::string findingsText(const KolvaModelTexts& model) {
    try {
        std::string out;
        for (const auto& line : findings(model.read()))
            out += line + "\n";
        return out;
    } catch (const ModelError& error) {
        return error.message + "\n";
    }
}

TEST(PointOfSaleModel, TheFamilyChecksCleanWithTheCatalogue) {
    const KolvaModelTexts model;
    EXPECT_EQ(findingsText(model), "");
    // The head family's sales-front subset is the one text of these files that may wait: for the open activities.
    for (const std::string& notice : notices(model.read())) {
        // `rfind(prefix, 0) == 0` tests whether the notice starts with the prefix. "pdv" covers
        // pdv.json, pdv_head.json and pdv_contacts_comments.json alike; notices of other families
        // are passed over.
        if (notice.rfind("pdv", 0) == 0 || notice.rfind("other_data_voq", 0) == 0 || notice.rfind("employee", 0) == 0) {
            // Allows this one notice without demanding it: with no notice from these files the
            // loop checks nothing and the test still passes.
            EXPECT_NE(notice.find("findGAFrenteSubset: the column \"z\" is checked once ACTVT_ACTIVE is generated"),
                      std::string::npos)
                << notice;
        }
    }
}

TEST(PointOfSaleModel, ACompanionThatContradictsTheCatalogueIsRefusedNamingEntityAndField) {
    struct Case {
        const char* name;
        // The file that is edited, which need not be the one the finding names. Changing the id of
        // PDV_pull_pq in pdv.json from 147 to 205 is reported for pdv_head.json, where
        // PDV_HEAD_EXTSynchronizationParameters already has 205.
        const char* file;
        // Has to match the file's text exactly, line breaks and indentation included. Several rows
        // span two lines to tie an id or a table to the entity named beside it.
        const char* from;
        const char* to;
        const char* finding;
    };
    // Some rows are only understood through a second entity. Moving id 69 to 400 is reported as
    // the gap it leaves at 69. The row on the parameter length changes the length from 12 to 20
    // and the SQL type from varchar(48) to varchar(80) together, four for each character in both,
    // so the attribute still agrees with itself and only the comparison with the synchronization
    // parameters, still at 12, fails.
    const Case cases[] = {
        {"pull-query table", "pdv_head.json", R"~("table": "kolva_1_0_pdv_head_pull_pq")~", R"~("table": "kolva_1_0_pdv_head_pq")~",
         "pdv_head.json: entity PDV_HEAD_pull_pq: table \"kolva_1_0_pdv_head_pq\" is not \"kolva_1_0_pdv_head_pull_pq\""},
        {"parameters table", "other_data_voq.json", R"~("table": "co_kolva_1_0_other_data_voqsp")~", R"~("table": "co_kolva_1_0_voqsp")~",
         "other_data_voq.json: entity OTHER_DATA_VOQSynchronizationParameters: table \"co_kolva_1_0_voqsp\" is not "
         "\"co_kolva_1_0_other_data_voqsp\""},
        // The catalogue's parameters of the same root keep the width 12.
        {"parameter length", "pdv_head.json",
         R"~("name": "SyncpUseridParam", "id": 6853, "type": "string?", "sqlType": "varchar(48)", "column": "SyncpUseridParam", "length": 12)~",
         R"~("name": "SyncpUseridParam", "id": 6853, "type": "string?", "sqlType": "varchar(80)", "column": "SyncpUseridParam", "length": 20)~",
         "entity PDV_HEADSynchronizationParameters: parameter length 12 differs from 20 of PDV_HEAD_pull_pq"},
        {"entity id", "pdv.json", R"~("name": "PDV_pull_pq",
      "id": 147,)~",
         R"~("name": "PDV_pull_pq",
      "id": 205,)~",
         "pdv_head.json: entity PDV_HEAD_EXTSynchronizationParameters: id 205 is also the id of entity "
         "PDV_pull_pq"},
        {"entity id outside the catalogue's run", "other_data_voq.json", R"~("name": "OTHER_DATA_VOQ_pull_pq",
      "id": 69,)~",
         R"~("name": "OTHER_DATA_VOQ_pull_pq",
      "id": 400,)~",
         "entity id 69 is missing: ids run without gaps"},
        {"attribute id", "pdv.json", R"~("name": "SyncpUserid", "id": 6094,)~", R"~("name": "SyncpUserid", "id": 6096,)~",
         "entity PDVSynchronizationParameters attribute SyncpUserid: id 6096 is also the id of "
         "PDVSubscription.SyncpUserid"},
        {"root", "other_data_voq.json", R"~("root": "OTHER_DATA_VOQ",
      "table": "kolva_1_0_other_data_voq_pull_pq")~",
         R"~("root": "OTHER_DATA_VOQ2",
      "table": "kolva_1_0_other_data_voq_pull_pq")~",
         "other_data_voq.json: entity OTHER_DATA_VOQ_pull_pq: root OTHER_DATA_VOQ2 is not declared"},
        // The head family's own contradictions.
        {"default flag on a parameterised operation", "pdv_head.json",
         R"~({"id": 9, "name": "PDV_HEAD_CHANGE_FRENTE_WF", "kind": "update",)~",
         R"~({"id": 9, "name": "PDV_HEAD_CHANGE_FRENTE_WF", "kind": "update", "default": true,)~",
         "pdv_head.json: entity PDV_HEAD operation PDV_HEAD_CHANGE_FRENTE_WF: a default operation takes no parameters"},
        {"bind of a parameter the finder lacks", "pdv_head.json", R"~("bind": ["FRENTE_COD"])~",
         R"~("bind": ["FRENTE"])~",
         "pdv_head.json: entity PDV_HEAD operation findByFrenteCod: binds FRENTE, which is not a parameter"},
        {"copied attribute the point of sale lacks", "pdv_contacts_comments.json",
         R"~("copies": [{"attribute": "BP_NUMBER", "parent": "PDV_KEY"}])~",
         R"~("copies": [{"attribute": "BP_NUMBER", "parent": "PDV_NUMBER"}])~",
         "pdv_contacts_comments.json: entity PDV_CONTACT_PERSON attribute PDV1: copies PDV.PDV_NUMBER, which the parent "
         "lacks"},
        {"copy into an attribute the child lacks", "pdv_contacts_comments.json",
         R"~("copies": [{"attribute": "BP_NUMBER", "parent": "PDV_KEY"}])~",
         R"~("copies": [{"attribute": "PDV_KEY", "parent": "PDV_KEY"}])~",
         "pdv_contacts_comments.json: entity PDV_CONTACT_PERSON attribute PDV1: copies into PDV_KEY, which is not an "
         "attribute"},
        {"foreign table not named", "pdv_head.json", R"~("reads": ["ACTVT_ACTIVE"],)~", "",
         "pdv_head.json: entity PDV_HEAD operation findGAFrenteSubset: reads the table \"kolva_1_0_actvt_active_os\" of "
         "ACTVT_ACTIVE, which the operation does not name in \"reads\""},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so that a finding cannot stem from the edit of an earlier row.
        KolvaModelTexts model;
        // A failure here ends the whole test, not just this case, so the rows after it are not
        // tried. The name of the case tells which row no longer fits its file.
        ASSERT_TRUE(model.replace(c.file, c.from, c.to)) << c.name;
        const std::string found = findingsText(model);
        EXPECT_NE(found.find(c.finding), std::string::npos) << c.name << ":\n" << found;
    }

}

}  // namespace
}  // namespace pos_model
}  // namespace codegen
