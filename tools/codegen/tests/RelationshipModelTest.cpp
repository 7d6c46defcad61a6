// The generator on the relationships of the notification family: the sound model checks clean, each contradiction
// put into it stops the build with the entity and attribute or operation named, a text that reads an entity not yet
// generated waits instead of passing, and a package without relationships still gets valid tables.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "KolvaModelFiles.h"
#include "codegen/Emit.h"
#include "codegen/ModelCheck.h"
#include "codegen/ModelReader.h"

namespace codegen {
namespace {

// The KOLVA model with every file's text replaceable.
using NotificationModel = KolvaModelTexts;

// Gives the findings as one string with a line for each, or the message of the ModelError if
// reading already failed. Tests that alter a Package after reading it cannot use this, because it
// reads the texts again; they call findings on their own package.
std::string notificationFindings(const NotificationModel& model) {
    try {
        std::string out;
        for (const std::string& line : findings(model.read()))
            out += line + "\n";
        return out;
    } catch (const ModelError& error) {
        return error.message + "\n";
    }
}

// The notices of one model file (other families' texts may wait for entities of their own).
std::vector<std::string> noticesOf(const NotificationModel& model, const std::string& file) {
    std::vector<std::string> out;
    for (const std::string& notice : notices(model.read())) {
        // The colon is part of the prefix, so that only the complete file name matches, and
        // position 0 restricts rfind to the start of the notice.
        if (notice.rfind(file + ":", 0) == 0)
            out.push_back(notice);
    }
    return out;
}

TEST(RelationshipModel, TheNotificationFamilyChecksCleanAndWaitsForNothing) {
    const NotificationModel model;
    EXPECT_EQ(notificationFindings(model), "");
    // Notices are separate from findings: a text that waits for another entity leaves the findings
    // empty, so both have to be checked.
    EXPECT_TRUE(noticesOf(model, "notification.json").empty());
}

// One contradiction, made by replacing a text in a single file, and the sentence that must then be
// among the findings. The rows hold only pointers to literals, and the test builds a new model for
// each of them.
struct BadNotificationModel {
    const char* name;
    // The file edited, not always the one at fault in the finding: changing a cascade in
    // package.json is reported for the entity and attribute whose stated end no longer agrees with
    // it.
    const char* file;
    // Long enough to single out the intended place. The row on the missing finder runs on to the
    // name of the entity that follows, NOTIFICATION_pull_pq, and so hits the last operation before
    // it and not a similar finder elsewhere.
    const char* from;
    const char* to;
    // Looked for inside the findings, so it may leave out the file name at the start and stop
    // before the end of the line.
    const char* finding;
};

constexpr const char* kNotifications = "notification.json";
// The first stated condition of the family: findAllOrderdByDate's.
constexpr const char* kOrderedByDate = R"~("where": "x.\"a\" <> ''", "orderBy": "  ORDER BY x.\"f\" , x.\"g\"")~";

// The rows that replace kOrderedByDate swap a condition and an order for a complete query text,
// which makes findAllOrderdByDate the carrier of the checks on tables and columns. The bind rows
// show that parameters are checked by name and not by number: with "status" bound twice both
// places are filled, yet "name" is reported as bound to none. The row on the missing finder keeps
// an equivalent query but drops its "relationship" entry, and that alone makes the finder count as
// missing.
const BadNotificationModel kBadNotificationModels[] = {
    {"child end names another parent end", kNotifications, R"~("inverseAttribute": "NOTIFCOMMENTSs")~",
     R"~("inverseAttribute": "NOTIFRESPONSIBLEs")~",
     "notification.json: entity NOTIF_COMMENTS attribute NOTIFICATION1: the parent's end "
     "NOTIFICATION.NOTIFRESPONSIBLEs is not the list of NOTIF_COMMENTS through NOTIFICATION1"},
    {"child end names another entity", kNotifications, R"~("inverseEntity": "NOTIFICATION", "inverseAttribute": "NOTIFCOMMENTSs")~",
     R"~("inverseEntity": "TASK", "inverseAttribute": "NOTIFCOMMENTSs")~",
     "entity NOTIF_COMMENTS attribute NOTIFICATION1: a child's end has the type \"TASK\""},
    {"parent end names another child", kNotifications, R"~("inverseEntity": "NOTIF_COMMENTS")~",
     R"~("inverseEntity": "NOTIF_RESPONSIBLE")~",
     "entity NOTIFICATION attribute NOTIFCOMMENTSs: a parent's end has the type \"NOTIF_RESPONSIBLE*\""},
    {"foreign keys disagree", kNotifications, R"~("foreignKey": "NOTIFICATION1FK")~",
     R"~("foreignKey": "NOTIFICATIONFK")~",
     "entity NOTIF_COMMENTS attribute NOTIFICATION1: the foreign key is NOTIFICATION1FK, not \"NOTIFICATIONFK\""},
    {"ends disagree with the package's relationship", "package.json",
     R"~("child": "NOTIF_COMMENTS", "childEnd": "NOTIFICATION1", "foreignKey": "NOTIFICATION1FK", "cascade": "save,create,update,delete")~",
     R"~("child": "NOTIF_COMMENTS", "childEnd": "NOTIFICATION1", "foreignKey": "NOTIFICATION1FK", "cascade": "none")~",
     "entity NOTIFICATION attribute NOTIFCOMMENTSs: disagrees with the package's relationship "
     "NOTIFICATION.NOTIFCOMMENTSs"},
    {"role off the naming rule", "package.json", R"~("roleNaming": "numbered")~", R"~("roleNaming": "bare")~",
     "entity NOTIF_COMMENTS attribute NOTIFICATION1: the role of the parent NOTIFICATION is NOTIFICATION (role "
     "naming bare)"},
    {"copied attribute the parent lacks", kNotifications, R"~("parent": "NOTIF_ID")~", R"~("parent": "NOTIF_KEY")~",
     "entity NOTIF_COMMENTS attribute NOTIFICATION1: copies NOTIFICATION.NOTIF_KEY, which the parent lacks"},
    {"copy into a missing attribute", kNotifications, R"~("copies": [{"attribute": "NOTIF_ID")~",
     R"~("copies": [{"attribute": "NOTIF_NR")~",
     "entity NOTIF_COMMENTS attribute NOTIFICATION1: copies into NOTIF_NR, which is not an attribute"},
    {"child without its finder", kNotifications, R"~(, "relationship": "NOTIFICATION1"}
      ]
    },
    {
      "name": "NOTIFICATION_pull_pq")~",
     R"~(, "bind": ["surrogateKey"], "where": "x.\"NOTIFICATION1FK\" = ?"}
      ]
    },
    {
      "name": "NOTIFICATION_pull_pq")~",
     "entity NOTIF_RESPONSIBLE attribute NOTIFICATION1: needs its finder getNOTIFRESPONSIBLEs_for_NOTIFICATION"},
    {"text names a missing column", kNotifications, kOrderedByDate,
     R"~("text": " x.\"a\",x.\"zz\" FROM \"kolva_1_0_notification\" x")~",
     "entity NOTIFICATION operation findAllOrderdByDate: names the column \"zz\", which its tables do not have"},
    {"text names an undeclared table", kNotifications, kOrderedByDate,
     R"~("text": " x.\"a\" FROM \"kolva_1_0_nowhere\" x")~",
     "entity NOTIFICATION operation findAllOrderdByDate: reads the table \"kolva_1_0_nowhere\", which no entity "
     "declares"},
    {"text reads a table it does not name", kNotifications, kOrderedByDate,
     R"~("text": " x.\"a\" FROM \"kolva_1_0_notification\" x WHERE x.\"a\" IN (SELECT t.\"a\" FROM \"kolva_1_0_notif_comments\" t)")~",
     "entity NOTIFICATION operation findAllOrderdByDate: reads the table \"kolva_1_0_notif_comments\" of "
     "NOTIF_COMMENTS, which the operation does not name in \"reads\""},
    {"text reads a named entity's missing column", kNotifications, kOrderedByDate,
     R"~("reads": ["NOTIF_COMMENTS"], "text": " x.\"a\" FROM \"kolva_1_0_notification\" x WHERE x.\"a\" IN (SELECT t.\"zz\" FROM \"kolva_1_0_notif_comments\" t)")~",
     "entity NOTIFICATION operation findAllOrderdByDate: names the column \"zz\", which its tables do not have"},
    {"bind list leaves a parameter out", kNotifications,
     R"~("parameters": [{"name": "NOTIF_ID", "type": "string"}], "where": "x.\"a\" = ?", "bind": ["NOTIF_ID"])~",
     R"~("parameters": [{"name": "NOTIF_ID", "type": "string"}, {"name": "STATUS", "type": "string"}], "where": "x.\"a\" = ?", "bind": ["NOTIF_ID"])~",
     "entity NOTIFICATION operation findByNotifId: parameter STATUS is bound to no placeholder"},
    {"bind list names a parameter the query lacks", kNotifications,
     R"~("parameters": [{"name": "NOTIF_ID", "type": "string"}], "where": "x.\"a\" = ?", "bind": ["NOTIF_ID"])~",
     R"~("parameters": [{"name": "NOTIF_ID", "type": "string"}], "where": "x.\"a\" = ?", "bind": ["NOTIFID"])~",
     "entity NOTIFICATION operation findByNotifId: binds NOTIFID, which is not a parameter"},
    {"name search binds its status twice", "activities.json", R"~("bind": ["status", "name"], "reads": ["PDV_HEAD"])~",
     R"~("bind": ["status", "status"], "reads": ["PDV_HEAD"])~",
     "activities.json: entity ACTVT_ACTIVE operation findByPdvName: parameter name is bound to no placeholder"},
    {"name search binds a parameter it lacks", "activities.json", R"~("bind": ["status", "name"], "reads": ["RESELLER"])~",
     R"~("bind": ["status", "nombre"], "reads": ["RESELLER"])~",
     "activities.json: entity ACTVT_ACTIVE operation findByResellerName: binds nombre, which is not a parameter"},
    {"duplicate entity id", kNotifications, R"~("id": 64,)~", R"~("id": 60,)~",
     "entity NOTIF_RESPONSIBLE: id 60 is also the id of entity NOTIF_COMMENTS"},
    {"base beside a default update", kNotifications, R"~("plainUpdate": "supported")~", R"~("plainUpdate": "base")~",
     "entity NOTIFICATION: plainUpdate \"base\" contradicts the model's default update operation"},
    {"record short name", "system_logs.json",
     R"~("name": "replayCounter", "id": 20004, "type": "long", "sqlType": "decimal(20,0)", "column": "_rc", "shortName": "_rc")~",
     R"~("name": "replayCounter", "id": 20004, "type": "long", "sqlType": "decimal(20,0)", "column": "_rc")~",
     "system_logs.json: entity LogRecordImpl attribute replayCounter: has the short name \"_rc\", not \"\""},
    {"two attributes with one JSON key", kNotifications, R"~("name": "IND", "id": 4397, "type": "string", "sqlType": "varchar(8)", "column": "b")~",
     R"~("name": "IND", "id": 4397, "type": "string", "sqlType": "varchar(8)", "column": "b", "shortName": "TEXTID")~",
     "entity NOTIF_COMMENTS attribute IND: JSON key \"TEXTID\" is also the key of TEXTID"},
};

TEST(RelationshipModel, EachContradictionIsFoundWithWhatItConcerns) {
    for (const BadNotificationModel& bad : kBadNotificationModels) {
        NotificationModel model;
        // An edit that does not apply would leave the sound model and a misleading empty list of
        // findings, so the test ends here and names the row.
        ASSERT_TRUE(model.replace(bad.file, bad.from, bad.to)) << bad.name;
        const std::string found = notificationFindings(model);
        EXPECT_NE(found.find(bad.finding), std::string::npos) << bad.name << "; findings:\n" << found;
    }
}

TEST(RelationshipModel, ATextOverAnEntityNotYetGeneratedWaitsInsteadOfPassing) {
    // Builds a model whose query selects the given column from the addresses. For "q" the inner
    // part becomes `SELECT t."q" FROM "kolva_1_0_reseller_address" t`, with the quotes escaped
    // because the text is placed inside a JSON string. It uses EXPECT_TRUE since a lambda that
    // returns a model cannot contain an ASSERT.
    const auto overAddresses = [](const char* column) {
        NotificationModel model;
        EXPECT_TRUE(model.replace(
            kNotifications, kOrderedByDate,
            std::string(R"~("reads": ["RESELLER_ADDRESS"], "text": " x.\"a\" FROM \"kolva_1_0_notification\" x WHERE x.\"a\" IN (SELECT t.\")~") +
                column +
                R"~(\" FROM \"kolva_1_0_reseller_address\" t WHERE NOT EXISTS (SELECT 1 FROM \"kolva_1_0_reseller_address_os\" o))")~"));
        return model;
    };
    // The addresses are generated: their columns are checked (they run a to s without k).
    EXPECT_EQ(notificationFindings(overAddresses("q")), "") << "a named entity's original-state table is one of its tables";
    // Only the column letter differs from the query accepted above, so the finding can come from
    // nothing but the column.
    EXPECT_NE(notificationFindings(overAddresses("k"))
                  .find("entity NOTIFICATION operation findAllOrderdByDate: names the column \"k\", which its tables do "
                        "not have"),
              std::string::npos);

    // The addresses brought back to the catalogue (no attributes known): the same text waits instead of passing.
    Package package = overAddresses("k").read();
    // The change is made on the package already read, through a reference, because an `Entity`
    // copied in the loop would leave the package as it was. Clearing hasAttributes means that
    // there are no columns to check "k" against.
    for (Entity& e : package.all) {
        if (e.name == "RESELLER_ADDRESS")
            e.hasAttributes = false;
    }
    // Called directly on the altered package. The column that was a finding a moment ago must now
    // give none and turn up among the notices instead.
    EXPECT_TRUE(findings(package).empty());
    std::vector<std::string> waiting;
    for (const std::string& notice : notices(package)) {
        if (notice.rfind(std::string(kNotifications) + ":", 0) == 0)
            waiting.push_back(notice);
    }
    // Ends the test unless there is exactly one notice, which also keeps front() below from being
    // called on an empty vector.
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting.front(), "notification.json: entity NOTIFICATION operation findAllOrderdByDate: the column \"k\" "
                               "is checked once RESELLER_ADDRESS is generated");
}

TEST(RelationshipModel, ANamedPendingEntityBringsItsOriginalStateCopyAndALocalOneDoesNot) {
    // The query reads both the comments and their "_os" table, while "reads" names NOTIF_COMMENTS
    // alone. That it checks clean shows that one name covers both tables, and that the columns "c"
    // and "e" are found in them.
    NotificationModel withCopy;
    ASSERT_TRUE(withCopy.replace(
        kNotifications, kOrderedByDate,
        R"~("reads": ["NOTIF_COMMENTS"], "text": " x.\"a\" FROM \"kolva_1_0_notification\" x WHERE x.\"a\" IN (SELECT t.\"c\" FROM \"kolva_1_0_notif_comments\" t WHERE not exists (select t_os.\"e\" from \"kolva_1_0_notif_comments_os\" t_os where t_os.\"e\" = t.\"e\"))")~"));
    EXPECT_EQ(notificationFindings(withCopy), "");

    // A local entity keeps no original-state copy, so its "_os" name is no table of the text's.
    NotificationModel local;
    ASSERT_TRUE(local.replace(
        kNotifications, kOrderedByDate,
        R"~("reads": ["NOTIF_CAT_CUST"], "text": " x.\"a\" FROM \"kolva_1_0_notification\" x WHERE x.\"c\" IN (SELECT t.\"a\" FROM \"kolva_1_0_notif_cat_cust_os\" t)")~"));
    // The expected text stops after the table name, so the test fixes which table is refused but
    // not the wording of the reason.
    EXPECT_NE(notificationFindings(local).find("entity NOTIFICATION operation findAllOrderdByDate: reads the table "
                                               "\"kolva_1_0_notif_cat_cust_os\""),
              std::string::npos)
        << notificationFindings(local);
}

TEST(RelationshipModel, EntitiesOverrideTheBackReferenceAndARelationshipMayHaveNoCascade) {
    NotificationModel model;
    // States the back reference for a single entity; it has to come out in the generated source as
    // `.backReferenceOnLoad = false`.
    ASSERT_TRUE(model.replace(kNotifications, R"~("plainDelete": "unsupported",)~",
                              R"~("plainDelete": "unsupported", "backReferenceOnLoad": false,)~"));
    // The responsibles' relationship without cascade: "none" at both ends and in the package, no cascade parent.
    ASSERT_TRUE(model.replace(kNotifications,
                              R"~("inverseAttribute": "NOTIFICATION1", "cascade": "save,create,update,delete"}},
        {"name": "pending")~",
                              R"~("inverseAttribute": "NOTIFICATION1", "cascade": "none", "cascadeParent": false}},
        {"name": "pending")~"));
    // The child's end already states the cascade "none", so only cascadeParent is added here,
    // whereas the parent's end above changes its cascade as well.
    ASSERT_TRUE(model.replace(kNotifications,
                              R"~("inverseAttribute": "NOTIFRESPONSIBLEs", "foreignKey": "NOTIFICATION1FK", "cascade": "none",)~",
                              R"~("inverseAttribute": "NOTIFRESPONSIBLEs", "foreignKey": "NOTIFICATION1FK", "cascade": "none", "cascadeParent": false,)~"));
    // The package lists the same relationship and has to follow. If it kept the old cascade, the
    // ends would disagree with it, which is one of the contradictions in the table above.
    ASSERT_TRUE(model.replace("package.json",
                              R"~("child": "NOTIF_RESPONSIBLE", "childEnd": "NOTIFICATION1", "foreignKey": "NOTIFICATION1FK", "cascade": "save,create,update,delete")~",
                              R"~("child": "NOTIF_RESPONSIBLE", "childEnd": "NOTIFICATION1", "foreignKey": "NOTIFICATION1FK", "cascade": "none")~"));
    // Checked before generating, so that the source examined below comes from a model without
    // contradictions.
    EXPECT_EQ(notificationFindings(model), "");
    const Package package = model.read();
    const auto family = std::find_if(package.families.begin(), package.families.end(),
                                     [](const Family& f) { return f.name == "Notifications"; });
    // Has to come before the iterator is dereferenced, since a family that was renamed or removed
    // would leave it at the end.
    ASSERT_NE(family, package.families.end());
    // Index 1 is the source, index 0 the header. The family lies inside `package`, so that object
    // has to stay alive and unchanged while it is used.
    const std::string source = emitFamily(package, *family, "packages/kolva")[1].text;
    EXPECT_NE(source.find(".childRoleId = 4401, .backReferenceOnLoad = false"), std::string::npos);
    // The relationship to the comments was not edited and serves as the counterpart: it keeps
    // `.isCascadeParent = true`.
    EXPECT_NE(source.find(".name = u\"NOTIFCOMMENTSs\", .column = u\"l\", .isAssociation = true, .isCascadeParent = true}"),
              std::string::npos);
    // The closing brace directly after isAssociation is the point of this check, as it shows that
    // no isCascadeParent was written for the responsibles.
    EXPECT_NE(source.find(".name = u\"NOTIFRESPONSIBLEs\", .column = u\"m\", .isAssociation = true}"), std::string::npos);
    EXPECT_NE(source.find(".fkAttribute = u\"NOTIFICATION1FK\", .cascadeString = u\"none\", .cascadeParent = false}"),
              std::string::npos);
}

TEST(RelationshipModel, APackageWithoutRelationshipsGetsEmptyTables) {
    Package package = NotificationModel().read();
    package.relationships.clear();
    // The findings are left out on purpose of the test: only the relationships of the package are
    // removed, and what counts is the form of the tables generated from the empty list.
    const auto files = emitPackage(package, "packages/kolva");
    ASSERT_EQ(files.size(), 2u);
    const std::string& source = files[1].text;
    // An empty list has to become an empty span, because C++ does not allow an array of unknown
    // size to be initialised with empty braces. The next check makes sure that this form does not
    // appear.
    EXPECT_NE(source.find("constexpr std::span<const CatalogueRelationship> kRelationships{};"), std::string::npos);
    EXPECT_EQ(source.find("kRelationships[] = {}"), std::string::npos);
}

TEST(RelationshipModel, AccessorsOfARelationshipAreWrittenOnlyOnceBothEndsAreGenerated) {
    // The responsibles' parent brought back to the catalogue: its children keep the metadata end, not the accessors.
    Package package = NotificationModel().read();
    // Only the parent is changed. Its children keep their attributes, so they are still generated
    // and show what becomes of a relationship with one generated end.
    for (Entity& e : package.all) {
        if (e.name == "NOTIFICATION")
            e.hasAttributes = false;
    }
    // Looked up in the altered package, and that same package is passed to emitFamily, so the
    // generator sees the parent without its attributes.
    const auto family = std::find_if(package.families.begin(), package.families.end(),
                                     [](const Family& f) { return f.name == "Notifications"; });
    ASSERT_NE(family, package.families.end());
    const auto files = emitFamily(package, *family, "packages/kolva");
    const std::string& header = files[0].text;
    const std::string& source = files[1].text;
    // The absence is checked in both files: no accessor for the parent's entity in the header, and
    // no kParents in the source. These two searches cover the whole text of the family, not just
    // one class.
    EXPECT_EQ(header.find("NOTIFICATION1Entity"), std::string::npos);
    EXPECT_EQ(source.find("kParents"), std::string::npos);
    // The text ends after the side, so the remaining fields of the entry are left open.
    EXPECT_NE(source.find("{.attribute = u\"NOTIFICATION1\", .side = ZYRRelationshipSide::Child"), std::string::npos)
        << "the metadata still carries the relationship";
    EXPECT_NE(header.find("getNOTIFCOMMENTSs_for_NOTIFICATION"), std::string::npos) << "the child's finder stays";
}

}  // namespace
}  // namespace codegen
