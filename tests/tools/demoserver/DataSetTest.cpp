// The demo data set against the model: the model's table layouts are those of the file the object layer creates,
// every shipped data file validates, relative dates resolve against a fixed day, bad files refuse the start naming
// file, row and field, and the seeded generator gives the same rows every time.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "packages/cmkt/ZYR_CMKTCMKTDB.h"
#include "packages/kolva/KolvaTestPackage.h"
#include "packages/support/PackageSyncSupport.h"
#include "support/TestPaths.h"
#include "support/demobackend/DemoData.h"
#include "support/demobackend/DemoModel.h"
#include "support/demobackend/DemoTestOptions.h"

namespace {

namespace fs = std::filesystem;
using demobackend::DataError;
using demobackend::DataSet;
using demobackend::Model;
using testsupport::SyncDate;
using testsupport::SyncDecimal;
using testsupport::SyncRow;
using testsupport::SyncTime;
using testsupport::SyncTimestamp;
using testsupport::SyncValue;

// A Monday and the second day of its month, and the expected values lean on both. Yesterday is
// still in March but two days ago is 28 February, the daily figures run over exactly two days, and
// the planner test takes 2 March as day 0 of the week. Another date here means working out those
// numbers again.
const SyncDate kToday{2015, 3, 2};

// The model and the shipped set as the back ends of the tests read them; the test of the shipped files' validation
// loads them itself.
const demobackend::KeptTestInputs& shipped() {
    // Built at the first call and kept until the program ends, so the model and the data are
    // loaded once however many tests ask. References into it, such as the one model() hands out,
    // stay valid in every test.
    static const demobackend::KeptTestInputs inputs(1, kToday);
    return inputs;
}

// Tests that load a data set of their own, from the shipped directory or from a temporary one,
// still check it against this one shared model. Calling this therefore builds the shared inputs if
// no earlier test has.
const Model& model() {
    return shipped().model;
}

// The served tables against the files of both packages, each table against its own package's.
class ModelAgainstTheFile : public kolva::testing::KolvaDatabaseFixture {
  protected:
    // The base fixture's set-up must be called by hand because this one overrides it. Only the
    // CMKT file is created here; db_, the other file that fileOf() gives, is not declared in this
    // class and comes from the base.
    void SetUp() override {
        kolva::testing::KolvaDatabaseFixture::SetUp();
        cmkt_->getSynchronizationProfile()->setUser(u"alice");
        cmkt_->createDatabase();
    }
    // Picks the file by the package of the table's entity. A table without an entity, like any
    // table outside CMKT, goes to db_. The cast gives the conditional a common base type, so that
    // a reference to either file can be returned.
    objectlayer::ZYRAbstractDBRBS& fileOf(const std::string& table) {
        const auto* entity = model().entityOfTable(table);
        return entity && entity->package == "CMKT" ? static_cast<objectlayer::ZYRAbstractDBRBS&>(*cmkt_) : *db_;
    }

    // GoogleTest makes a new fixture object for each test, so every test starts with its own CMKT
    // database object, made before SetUp() runs.
    std::shared_ptr<cmkt::ZYR_CMKTCMKTDB> cmkt_ = std::make_shared<cmkt::ZYR_CMKTCMKTDB>(cmkt::ZYR_CMKTCMKTDB::Token{});
};

// Compares both layouts as lists of words, table by table. The descriptions of the files are
// gathered first, and only then does the loop over the model compare them, so each file is
// described in a single call.
TEST_F(ModelAgainstTheFile, EveryServedTableHasTheLayoutOfTheCreatedFile) {
    ASSERT_FALSE(model().tables().empty());
    // Turns a layout into one line per column and two closing lines for the key and the indexed
    // columns, so that a failure prints readable text. Order counts: a key made of columns 0 and 2
    // gives "key 0 2", one of 2 and 0 gives "key 2 0", and a table without indexed columns gives
    // just "indexed".
    const auto describe = [](const testsupport::SyncTableSchema& t) {
        std::vector<std::string> out;
        for (const auto& c : t.columns)
            out.push_back(c.name + " " + testsupport::syncTypeName(c) + (c.nullable ? " null" : ""));
        std::string key = "key";
        for (int k : t.key)
            key += " " + std::to_string(k);
        out.push_back(key);
        std::string indexed = "indexed";
        for (int k : t.indexed)
            indexed += " " + std::to_string(k);
        out.push_back(indexed);
        return out;
    };
    // Each file's tables described at once (its catalogue read once for all of them), in the model's order.
    std::map<objectlayer::ZYRAbstractDBRBS*, std::vector<std::string>> namesByFile;
    // Grouped by the address of the file. Within each group the names keep the order in which they
    // were added, which is what lets the answers be matched to them by position below.
    for (const auto& table : model().tables())
        namesByFile[&fileOf(table.name)].push_back(table.name);
    std::map<std::string, testsupport::SyncTableSchema> inFile;
    for (const auto& [file, names] : namesByFile) {
        const auto described = packagetest::describeTables(*file, names);
        // The loop below pairs names[i] with described[i], so the two lists must be equally long
        // before any index is used.
        ASSERT_EQ(described.size(), names.size());
        for (size_t i = 0; i < names.size(); ++i)
            inFile[names[i]] = described[i];
    }
    // These two flags show that the comparison reached a table of each package. Without them, a
    // model that had lost one package would still pass, since the loop looks only at the tables
    // the model does have.
    bool loadControl = false;
    bool cmktRanges = false;
    for (const auto& table : model().tables()) {
        // The at() finds every table, because the map was filled from this same list of the
        // model's tables.
        EXPECT_EQ(describe(table), describe(inFile.at(table.name))) << table.name;
        loadControl = loadControl || table.name == "kolva_1_0_pdv_ldctrl";
        cmktRanges = cmktRanges || table.name == "cmkt_1_0_keygenerator";
    }
    EXPECT_TRUE(loadControl);
    EXPECT_TRUE(cmktRanges) << "the second package's system tables are served too";
    EXPECT_TRUE(model().table("kolva_1_0_alert_active")) << "a generated family is served";
    EXPECT_TRUE(model().table("kolva_1_0_actvt_closed")) << "the activities are served";
    EXPECT_TRUE(model().table("kolva_1_0_pdv_vtas_accum_agno_marca_dw_pull_pq"))
        << "a pull query that a root's companions make is served";
    EXPECT_TRUE(model().table("kolva_1_0_reseller")) << "the resellers are served";
    EXPECT_TRUE(model().table("kolva_1_0_reseller_comments")) << "the reseller children are served";
    EXPECT_FALSE(model().table("co_kolva_1_0_pdv_ldctrlsp")) << "client-only tables are not served";
}

TEST(DemoDataSet, TheShippedFilesValidateAndHoldTheDemoUsersLoadControls) {
    // Loaded here and not taken from shipped(), so that a refusal of a shipped file shows up as a
    // failure of this test. A DataError would leave the test as an uncaught exception, which
    // GoogleTest reports with its message.
    const DataSet data = DataSet::load(model(), testpaths::demoDataDir, kToday);
    const auto& rows = data.rows();
    ASSERT_TRUE(rows.count("kolva_1_0_pdv_ldctrl"));
    const auto& table = *model().table("kolva_1_0_pdv_ldctrl");
    // A row is a plain list of values in the order of the table's columns, so a value is reached
    // by looking up its column's position by name. The result is the number of columns when no
    // column has that name.
    const auto column = [&](const char* name) {
        for (size_t i = 0; i < table.columns.size(); ++i)
            if (table.columns[i].name == name)
                return i;
        return table.columns.size();
    };
    ASSERT_FALSE(rows.at("kolva_1_0_pdv_ldctrl").empty());
    for (const auto& row : rows.at("kolva_1_0_pdv_ldctrl")) {
        EXPECT_EQ(row[column("b")], SyncValue(std::string("JGARCIA")));
        // The value is a variant, so its type is compared along with its content: the number must
        // be held as a 64-bit integer, and a text "0" or a null would not be equal.
        EXPECT_EQ(row[column("pending")], SyncValue(int64_t{0}));
        EXPECT_EQ(row[column("_pc")], SyncValue(std::string("N")));
    }
    // The activities of this week and their history: dates relative to today, times of day.
    ASSERT_TRUE(rows.count("kolva_1_0_actvt_active"));
    ASSERT_TRUE(rows.count("kolva_1_0_actvt_closed"));
    EXPECT_EQ(rows.at("kolva_1_0_actvt_closed").size(), 7u);  // one of them two days ago, with a "Z04" result
    const auto& activities = *model().table("kolva_1_0_actvt_active");
    const auto at = [&](const char* name) {
        for (size_t i = 0; i < activities.columns.size(); ++i)
            if (activities.columns[i].name == name)
                return i;
        return activities.columns.size();
    };
    // Takes the first row as loaded, so the order of the rows matters here: the activity with this
    // number must come first, lie on today's date and begin at 09:00.
    const auto& first = rows.at("kolva_1_0_actvt_active").front();
    EXPECT_EQ(first[at("b")], SyncValue(std::string("0004000001")));
    EXPECT_EQ(first[at("g")], SyncValue(kToday));
    EXPECT_EQ(first[at("i")], SyncValue(SyncTime{9, 0, 0, 0}));

    // Planned visits on each working day of this week and the next; this Tuesday holds exactly the three
    // overlapping visits 08:30–11:00, 10:00–12:00 and 11:30–12:30.
    const auto minutes = [](const SyncValue& v) {
        // Minutes since midnight, seconds left out: 08:30 gives 510. A value that is not a time
        // gives -1, so a visit without a start or an end would appear in the set as an odd pair
        // and not be lost.
        const auto* t = std::get_if<SyncTime>(&v);
        return t ? t->hour * 60 + t->minute : -1;
    };
    std::map<int, std::set<std::pair<int, int>>> plannedByDay;  // days from today's Monday -> start and end minutes
    for (const auto& row : rows.at("kolva_1_0_actvt_active")) {
        // Only rows with this status count as planned visits. Activities in any other status are
        // passed over, so they may lie on any date or have none.
        if (row[at("n")] != SyncValue(std::string("E0002")))
            continue;
        const auto& id = std::get<std::string>(row[at("b")]);
        const auto* date = std::get_if<SyncDate>(&row[at("g")]);
        ASSERT_TRUE(date) << id << ": a planned visit has a date";
        // Works only because today is Monday the 2nd: Tuesday 3 March gives 1 and Friday 13 March
        // gives 11. A date in another month or year gives -100, which the range check below
        // refuses.
        const int day = date->year == 2015 && date->month == 3 ? date->day - 2 : -100;
        // Days 0 to 11 run from this Monday to the Friday of next week. Days 5 and 6 are the
        // Saturday and Sunday between them, 7 and 8 March.
        ASSERT_TRUE(day >= 0 && day < 12 && day != 5 && day != 6) << id << ": on a working day";
        plannedByDay[day].insert({minutes(row[at("i")]), minutes(row[at("j")])});
    }
    // The index operator makes an empty set for a day that has no visits, so a missing day fails
    // this check and is named in the message.
    for (int day : {0, 1, 2, 3, 4, 7, 8, 9, 10, 11})
        EXPECT_FALSE(plannedByDay[day].empty()) << "day " << day;
    // The whole set is compared, so a fourth, different time span on this day would fail as well.
    // In minutes the pairs are 510 to 660, 600 to 720 and 690 to 750, each overlapping the next.
    EXPECT_EQ(plannedByDay[1], (std::set<std::pair<int, int>>{{8 * 60 + 30, 11 * 60}, {10 * 60, 12 * 60},
                                                               {11 * 60 + 30, 12 * 60 + 30}}));

    // The history's comments and results hang on a closed activity: its key and its ACTVT_ID.
    const auto& closedTable = *model().table("kolva_1_0_actvt_closed");
    const auto columnOf = [](const testsupport::SyncTableSchema& schema, const char* name) {
        for (size_t i = 0; i < schema.columns.size(); ++i)
            if (schema.columns[i].name == name)
                return i;
        return schema.columns.size();
    };
    std::map<std::string, SyncValue> closedIds;  // key text -> ACTVT_ID
    for (const auto& row : rows.at("kolva_1_0_actvt_closed"))
        closedIds[std::get<SyncDecimal>(row[columnOf(closedTable, "z")]).text] = row[columnOf(closedTable, "a")];
    std::map<std::string, std::set<std::string>> withChildren;  // child table -> keys of the closed activities named
    for (const char* name : {"kolva_1_0_c_actvt_comments", "kolva_1_0_c_actvt_results"}) {
        ASSERT_TRUE(rows.count(name)) << name;
        EXPECT_FALSE(rows.at(name).empty()) << name;
        const auto& schema = *model().table(name);
        for (const auto& row : rows.at(name)) {
            // Every child must name a parent: a null foreign key would not hold a decimal and
            // stops the test here, before the std::get below could throw.
            const auto& fk = row[columnOf(schema, "ACTVTCLOSED1FK")];
            ASSERT_TRUE(std::holds_alternative<SyncDecimal>(fk)) << name;
            const auto parent = closedIds.find(std::get<SyncDecimal>(fk).text);
            ASSERT_NE(parent, closedIds.end()) << name << ": names no closed activity";
            // The child repeats the parent's activity number beside the foreign key. Both must
            // point to the same activity, or a lookup by number and one by key would give
            // different parents.
            EXPECT_EQ(row[columnOf(schema, "a")], parent->second) << name;
            withChildren[name].insert(parent->first);
        }
    }
    std::vector<std::string> both;
    // std::set_intersection needs sorted ranges, which a std::set gives. Every key in the two sets
    // was found among the closed activities above, so an intersection as large as that map means
    // that no closed activity lacks either kind of child.
    std::set_intersection(withChildren["kolva_1_0_c_actvt_comments"].begin(),
                          withChildren["kolva_1_0_c_actvt_comments"].end(),
                          withChildren["kolva_1_0_c_actvt_results"].begin(),
                          withChildren["kolva_1_0_c_actvt_results"].end(), std::back_inserter(both));
    EXPECT_EQ(both.size(), closedIds.size()) << "every closed visit has results and comments";
}

// A device keeps the rows of its first synchronisation and takes a later day's rows by their keys: a row the back
// end numbered otherwise on another day would be a second row beside the first (two load controls for one point of
// sale, of which a de-duplication deletes one). Every numbered row keeps its key whatever day the back end starts
// on; a later day of the month adds only that month's days to the daily figures.
TEST(DemoDataSet, EveryNumberedRowKeepsItsKeyOnEveryDayTheBackEndStarts) {
    // table -> the surrogate keys of its rows, for the tables numbered by the loader
    using Keys = std::map<std::string, std::set<std::string>>;
    // Loads the shipped files as if the back end had started on the given day and returns the keys
    // by table. The second result goes into the caller's map, which must start empty, since a
    // point of sale already in it counts as a duplicate.
    const auto keysOn = [](const SyncDate& day, std::map<std::string, std::string>& loadControls) {
        Keys keys;
        const DataSet data = DataSet::load(model(), testpaths::demoDataDir, day);
        for (const auto& [table, rows] : data.rows()) {
            const auto* entity = model().entityOfTable(table);
            // Leaves out tables without an entity and those whose key is anything but the single
            // surrogateKey. Their rows are identified by their own values, so there is no number
            // to compare between days.
            if (!entity || entity->keys != std::vector<std::string>{"surrogateKey"})
                continue;
            const int key = entity->attribute("surrogateKey")->columnNumber;
            const auto* number = entity->attribute("PDV_NUMBER");
            for (const SyncRow& row : rows) {
                const std::string text = testsupport::syncValueText(row[static_cast<size_t>(key)]);
                keys[table].insert(text);
                // The table's name is part of the map's key, so the same point of sale may have
                // one control in each of the two tables. A second one in the same table makes
                // emplace() return false and fails the test.
                if (table == "kolva_1_0_pdv_ldctrl" || table == "kolva_1_0_pdv_head_ldctrl") {
                    const std::string pdv =
                        table + " " + testsupport::syncValueText(row[static_cast<size_t>(number->columnNumber)]);
                    EXPECT_TRUE(loadControls.emplace(pdv, text).second) << pdv << ": two load controls";
                }
            }
        }
        return keys;
    };
    std::map<std::string, std::string> firstControls;
    const Keys first = keysOn(kToday, firstControls);
    // 8 points of sale in each of 2 tables make 16 entries. The exact count also keeps the
    // comparisons below from passing on an empty map.
    ASSERT_EQ(firstControls.size(), 16u);  // both load controls of the demo user's 8 points of sale
    struct Case {
        SyncDate day;
        bool sameDayOfMonth;  // else a later day of the same month
    };
    // On 10 and 31 March the month has more days so far than on the 2nd, so the daily tables may
    // gain rows. On 2 January 2027 month and year differ but the days so far are again two, so the
    // sets of keys must be equal.
    for (const Case& c : {Case{{2015, 3, 10}, false}, Case{{2015, 3, 31}, false}, Case{{2027, 1, 2}, true}}) {
        SCOPED_TRACE(std::to_string(c.day.year) + "-" + std::to_string(c.day.month) + "-" + std::to_string(c.day.day));
        std::map<std::string, std::string> controls;
        const Keys later = keysOn(c.day, controls);
        // Compares points of sale and keys together, so a control that merely swapped its number
        // with another one fails too.
        EXPECT_EQ(controls, firstControls);
        // Equal numbers of tables, along with the check that each table of the first day is there
        // on the later one, mean that both days have the same tables.
        ASSERT_EQ(later.size(), first.size());
        for (const auto& [table, keys] : first) {
            ASSERT_TRUE(later.count(table)) << table;
            if (c.sameDayOfMonth)
                EXPECT_EQ(later.at(table), keys) << table;
            else
                EXPECT_TRUE(std::includes(later.at(table).begin(), later.at(table).end(), keys.begin(), keys.end()))
                    << table;
        }
    }
}

// The CMKT surveys and leads of the data set: two surveys whose children name their header's key, rules by zone,
// front and channel, and the demo user's leads.
TEST(DemoDataSet, TheShippedSurveysAndLeadsHangTogether) {
    const DataSet& data = shipped().data;
    const auto& rows = data.rows();
    const auto columnOf = [&](const char* tableName, const char* name) {
        const auto& table = *model().table(tableName);
        for (size_t i = 0; i < table.columns.size(); ++i)
            if (table.columns[i].name == name)
                return i;
        return table.columns.size();
    };
    ASSERT_TRUE(rows.count("cmkt_1_0_eval_head"));
    ASSERT_EQ(rows.at("cmkt_1_0_eval_head").size(), 2u);
    // Kept as whole values, not as texts, so that a child's foreign key must equal a header's key
    // in type as well as in content. A null foreign key therefore matches nothing unless a
    // header's key were null.
    std::vector<SyncValue> headers;
    for (const auto& row : rows.at("cmkt_1_0_eval_head"))
        headers.push_back(row[columnOf("cmkt_1_0_eval_head", "e")]);
    for (const char* child : {"cmkt_1_0_eval_cat", "cmkt_1_0_eval_qu", "cmkt_1_0_eval_qv"}) {
        ASSERT_TRUE(rows.count(child)) << child;
        for (const auto& row : rows.at(child))
            EXPECT_NE(std::find(headers.begin(), headers.end(), row[columnOf(child, "EVALHEADFK")]), headers.end())
                << child;
    }
    std::set<std::string> questionKinds;
    for (const auto& row : rows.at("cmkt_1_0_eval_qu"))
        questionKinds.insert(std::get<std::string>(row[columnOf("cmkt_1_0_eval_qu", "f")]));
    // Counts the distinct codes only, so more questions of either kind can be added without
    // touching this test, while a third kind would fail it.
    EXPECT_EQ(questionKinds.size(), 2u) << "yes/no and free-text questions";
    ASSERT_TRUE(rows.count("cmkt_1_0_eval_rule"));
    EXPECT_GE(rows.at("cmkt_1_0_eval_rule").size(), 3u);
    ASSERT_TRUE(rows.count("cmkt_1_0_lead"));
    EXPECT_EQ(rows.at("cmkt_1_0_lead").size(), 41u);
    for (const auto& row : rows.at("cmkt_1_0_lead"))
        EXPECT_EQ(row[columnOf("cmkt_1_0_lead", "pending")], SyncValue(int64_t{0}));
}

TEST(DemoDataSet, TheShippedSpecialAgreementsHoldTheirConditionsGuaranteesAndFigures) {
    const DataSet& data = shipped().data;
    const auto& rows = data.rows();
    const auto columnOf = [](const char* table, const char* name) {
        const auto& columns = model().table(table)->columns;
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].name == name)
                return i;
        return columns.size();
    };
    // Gives a fixed word for a null or any other value that is not text, so that a gap in the data
    // shows up in a comparison and does not throw.
    const auto text = [](const SyncValue& value) {
        return std::holds_alternative<std::string>(value) ? std::get<std::string>(value) : std::string("(none)");
    };
    const char* agreements = "kolva_1_0_pdv_aaee_dw";
    ASSERT_TRUE(rows.count(agreements));
    // Agreements of the three types, live ("A", "B", "C", "E") and historic, each with a key of its own.
    std::map<std::string, std::string> byKey;  // surrogate key -> point of sale and agreement number
    std::set<std::string> types;
    bool live = false, historic = false;
    for (const auto& row : rows.at(agreements)) {
        // The conditional below yields one of the two flags itself, and the assignment sets that
        // one. A status outside the four letters counts as historic, and so does a missing one,
        // which reads "(none)".
        const std::string status = text(row[columnOf(agreements, "s")]);
        (status == "A" || status == "B" || status == "C" || status == "E" ? live : historic) = true;
        types.insert(text(row[columnOf(agreements, "f")]));
        const auto key = std::get<SyncDecimal>(row[columnOf(agreements, "w")]).text;
        // The map serves two ends: a failed emplace() reveals a key used twice, and the stored
        // "point of sale/number" text is what the condition lines are checked against further
        // down.
        EXPECT_TRUE(byKey.emplace(key, text(row[columnOf(agreements, "a")]) + "/" +
                                           text(row[columnOf(agreements, "b")]))
                        .second)
            << key;
    }
    EXPECT_EQ(types, (std::set<std::string>{"YFPE", "YPRA", "ZPEX"}));
    EXPECT_TRUE(live);
    EXPECT_TRUE(historic);
    // Every condition line belongs to an agreement of its own point of sale and number.
    const char* conditions = "kolva_1_0_pdv_comm_terms_aaee_dw";
    ASSERT_TRUE(rows.count(conditions));
    for (const auto& row : rows.at(conditions)) {
        const auto fk = std::get<SyncDecimal>(row[columnOf(conditions, "PDVAAEEDWFK")]).text;
        ASSERT_TRUE(byKey.count(fk)) << fk;
        // The foreign key alone could name a valid agreement of another customer. Comparing the
        // point of sale and number that the line itself carries catches a line hung on the wrong
        // agreement.
        EXPECT_EQ(byKey.at(fk), text(row[columnOf(conditions, "a")]) + "/" + text(row[columnOf(conditions, "b")]));
    }
    // These tables are only required to have rows; what the rows say is not checked here.
    for (const char* table : {"kolva_1_0_pdv_guarantee_aaee_dw", "kolva_1_0_pdv_profit_aaee_dw",
                              "kolva_1_0_pdv_asocpdv_aaee_dw", "kolva_1_0_pdv_ib_dw", "kolva_1_0_pdv_activos_dw",
                              "kolva_1_0_pdv_visitas_dw", "kolva_1_0_routes_voq", "kolva_1_0_thrsh_comm_terms_cust",
                              "kolva_1_0_commterms_distype_cust", "kolva_1_0_payment_form_voq_cust"}) {
        ASSERT_TRUE(rows.count(table)) << table;
        EXPECT_FALSE(rows.at(table).empty()) << table;
    }
}

// The demo resellers' details: every one of the six shipped resellers has rows of each of the six detail tables
// (the two added for the initials' cases have none), each row names its reseller by key and by number, and the
// logistic data has both relation types the distributor screen reads.
TEST(DemoDataSet, TheShippedResellersHaveEachOfTheirDetails) {
    const DataSet& data = shipped().data;
    const auto& rows = data.rows();
    const auto columnOf = [](const char* table, const char* name) {
        const auto& columns = model().table(table)->columns;
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].name == name)
                return i;
        return columns.size();
    };
    const auto text = [](const SyncValue& value) {
        return std::holds_alternative<std::string>(value) ? std::get<std::string>(value) : std::string("(none)");
    };
    ASSERT_TRUE(rows.count("kolva_1_0_reseller"));
    std::map<std::string, std::string> numbers;  // surrogate key -> reseller number
    // Built first because each detail row is checked against it twice: its foreign key must be
    // found here, and the number it carries must be the one stored under that key.
    for (const auto& row : rows.at("kolva_1_0_reseller"))
        numbers[std::get<SyncDecimal>(row[columnOf("kolva_1_0_reseller", "j")]).text] =
            text(row[columnOf("kolva_1_0_reseller", "a")]);
    ASSERT_EQ(numbers.size(), 8u);
    for (const char* table : {"kolva_1_0_reseller_logistic_data", "kolva_1_0_reseller_address",
                              "kolva_1_0_reseller_store_address", "kolva_1_0_reseller_comments",
                              "kolva_1_0_reseller_manager_data", "kolva_1_0_reseller_presales_data"}) {
        ASSERT_TRUE(rows.count(table)) << table;
        // A set, so that a reseller with several rows in a table is counted once and the size
        // gives the number of resellers that have details.
        std::set<std::string> parents;
        for (const auto& row : rows.at(table)) {
            const auto& fk = row[columnOf(table, "RESELLER1FK")];
            ASSERT_TRUE(std::holds_alternative<SyncDecimal>(fk)) << table;
            const auto parent = numbers.find(std::get<SyncDecimal>(fk).text);
            ASSERT_NE(parent, numbers.end()) << table << ": names no reseller";
            EXPECT_EQ(text(row[columnOf(table, "a")]), parent->second) << table << ": the reseller's number";
            parents.insert(parent->first);
        }
        EXPECT_EQ(parents.size(), 6u) << table << ": every shipped reseller has some";
    }
    std::set<std::string> relations;
    for (const auto& row : rows.at("kolva_1_0_reseller_logistic_data"))
        relations.insert(text(row[columnOf("kolva_1_0_reseller_logistic_data", "d")]));
    // An exact comparison: a missing relation type fails, and so does an additional one or a row
    // without any, which would read "(none)".
    EXPECT_EQ(relations, (std::set<std::string>{"ZDISSC", "ZDISSD"}));
}

TEST(DemoDataSet, RelativeDatesResolveAgainstToday) {
    struct Case {
        const char* text;
        SyncValue value;
        bool month;
    };
    // The type of the result follows the text: without a time it is a date, with one a timestamp.
    // A month form gives the first of the month, so "month-3" from March 2015 crosses the year to
    // 1 December 2014. A fraction is read as decimal places and kept in microseconds, so ".25"
    // becomes 250000 and not 25.
    const Case cases[] = {
        {"+0d", SyncDate{2015, 3, 2}, false},
        {"-1d", SyncDate{2015, 3, 1}, false},
        {"-2d", SyncDate{2015, 2, 28}, false},
        {"+2d 10:00", SyncTimestamp{{2015, 3, 4}, {10, 0, 0, 0}}, false},
        {"-3w", SyncDate{2015, 2, 9}, false},
        {"+44w", SyncDate{2016, 1, 4}, false},
        {"month-2", SyncDate{2015, 1, 1}, true},
        {"month-3", SyncDate{2014, 12, 1}, true},
        {"month", SyncDate{2015, 3, 1}, true},
        {"2016-02-29 23:59:59", SyncTimestamp{{2016, 2, 29}, {23, 59, 59, 0}}, false},
        // the device's own times carry a fraction of a second
        {"2016-02-29 12:20:00.000", SyncTimestamp{{2016, 2, 29}, {12, 20, 0, 0}}, false},
        {"+0d 12:20:05.25", SyncTimestamp{{2015, 3, 2}, {12, 20, 5, 250000}}, false},
        {"+0d 12:20:05.123456", SyncTimestamp{{2015, 3, 2}, {12, 20, 5, 123456}}, false},
    };
    for (const Case& c : cases) {
        const auto resolved = demobackend::resolveDate(c.text, kToday);
        // Must stop the test on failure, because the lines below read through the result, which is
        // empty for a refused text.
        ASSERT_TRUE(resolved) << c.text;
        EXPECT_EQ(resolved->value, c.value) << c.text;
        EXPECT_EQ(resolved->month, c.month) << c.text;
    }
    // With the month flag set the day is dropped, leaving year and month as six digits.
    EXPECT_EQ(demobackend::dateCode(SyncDate{2015, 1, 1}, true), "201501");
    // Each text breaks one rule: an unknown unit, a missing sign or number, a day the year lacks
    // (2015 has no 29 February), an hour of 24 or of one digit, or a fraction that is empty,
    // follows a comma, has no seconds before it or runs to seven digits.
    for (const char* bad : {"+2x", "2d", "+d", "month-", "month2", "2015-02-29", "+2d 24:00", "+2d 9:00", "hoy", "",
                            "+0d 12:20:00.", "+0d 12:20:00,000", "+0d 12:20.000", "+0d 12:20:00.1234567"})
        EXPECT_FALSE(demobackend::resolveDate(bad, kToday)) << bad;
}

// The week form: a weekday of this week (Monday first) or of another one, whatever day of the week today is.
TEST(DemoDataSet, WeekRelativeDatesNameADayOfTodaysWeek) {
    // Each case brings its own today, unlike the cases of the test above, since the result depends
    // on the weekday on which the text is read.
    struct Case {
        SyncDate today;
        const char* text;
        SyncValue value;
    };
    // The way to a result is back to today's Monday, then whole weeks, then the weekday. From
    // Wednesday 4 March, "week+1 fri" goes to 2 March, adds 7 and then 4 days, and gives 13 March.
    // The 1970 case lands before 1 January of that year, so the count of days must also work below
    // zero.
    const Case cases[] = {
        {{2015, 3, 2}, "week+0 mon", SyncDate{2015, 3, 2}},  // a Monday
        {{2015, 3, 2}, "week+0 tue 08:30", SyncTimestamp{{2015, 3, 3}, {8, 30, 0, 0}}},
        {{2015, 3, 4}, "week+0 mon", SyncDate{2015, 3, 2}},  // a Wednesday
        {{2015, 3, 4}, "week+1 fri", SyncDate{2015, 3, 13}},
        {{2015, 3, 7}, "week+0 fri", SyncDate{2015, 3, 6}},  // a Saturday: its own week, not the next
        {{2015, 3, 8}, "week+0 mon", SyncDate{2015, 3, 2}},  // a Sunday ends the week
        {{2015, 3, 8}, "week+0 sun 23:59:59", SyncTimestamp{{2015, 3, 8}, {23, 59, 59, 0}}},
        {{2015, 3, 8}, "week+1 mon", SyncDate{2015, 3, 9}},
        {{2015, 3, 4}, "week-1 wed", SyncDate{2015, 2, 25}},
        {{2015, 12, 31}, "week+0 sun", SyncDate{2016, 1, 3}},  // across the year
        {{2016, 2, 24}, "week+0 mon 10:00", SyncTimestamp{{2016, 2, 22}, {10, 0, 0, 0}}},
        {{2016, 2, 24}, "week+1 mon", SyncDate{2016, 2, 29}},  // a leap year
        {{1970, 1, 1}, "week+0 mon", SyncDate{1969, 12, 29}},
    };
    for (const Case& c : cases) {
        const auto resolved = demobackend::resolveDate(c.text, c.today);
        ASSERT_TRUE(resolved) << c.text;
        EXPECT_EQ(resolved->value, c.value) << c.text << " on " << c.today.year << "-" << c.today.month << "-"
                                            << c.today.day;
        EXPECT_FALSE(resolved->month) << c.text;
    }
    // The form is strict: a signed number of weeks, one space, a weekday of three small letters
    // and, if wanted, one space and a time with a two-digit hour. Nothing is trimmed or guessed,
    // so a doubled space or a capital letter is refused.
    for (const char* bad : {"week+0", "week+0 ", "week tue", "week0 tue", "week+0 tuesday", "week+0 Tue",
                            "week+1 fri 25:00", "week+1 fri 8:30", "week+0 tue  08:30", "week+x mon", "week+1d"})
        EXPECT_FALSE(demobackend::resolveDate(bad, kToday)) << bad;
}

// Gives each test an empty directory to fill with its own data files and a way to read back why
// the loader refused them. The files must be written before refusal() is called, since every call
// loads the directory afresh.
class BadDataFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process number in the name keeps test programs running at the same time out of each
        // other's directory. The removal that follows clears what an aborted run with the same
        // number may have left.
        dir_ = fs::temp_directory_path() / ("demo-data-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Replaces a file of the same name, which lets one test go through many contents. The stream
    // is a temporary and closes at the end of the statement, so the text is written out before the
    // next load reads it.
    void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
    // Turns the outcome into a text: the message of the DataError, or "(accepted)" when the load
    // goes through. Any other kind of exception is not caught and fails the test.
    std::string refusal() {
        try {
            DataSet::load(model(), dir_, kToday);
        } catch (const DataError& e) {
            return e.what();
        }
        return "(accepted)";
    }
    fs::path dir_;
};

TEST_F(BadDataFiles, RefuseTheStartNamingFileRowAndField) {
    // Put before the bad row in each case, so the message has to say "row 2". That shows that rows
    // are counted from 1 and that the row at fault is named, not just the first one.
    const std::string good = R"({"PDV_NUMBER": "0000100001", "USERID": "JGARCIA"})";
    struct Case {
        std::string row;
        std::vector<std::string> said;
    };
    // Each row is wrong in one way: an attribute the entity lacks, a number where a text belongs,
    // a text of 49 characters, a relative date that cannot be read, and a key with decimals. For
    // some only the field is checked, which leaves the rest of the wording free.
    const Case cases[] = {
        {R"({"PDV_NUMBER": "1", "CIUDAD": "Madrid"})", {"field \"CIUDAD\"", "no such attribute"}},
        {R"({"PDV_NUMBER": 100001})", {"field \"PDV_NUMBER\"", "expected a text"}},
        {R"({"USERID": ")" + std::string(49, 'X') + R"("})", {"field \"USERID\""}},
        {R"({"PDV_NUMBER": {"date": "+2x"}})", {"field \"PDV_NUMBER\"", "+2x"}},
        {R"({"surrogateKey": "12.5"})", {"field \"surrogateKey\""}},
    };
    for (const Case& c : cases) {
        write("load.json", R"([{"entity": "PDV_LDCTRL", "rows": [)" + good + "," + c.row + "]}]");
        const std::string said = refusal();
        EXPECT_NE(said.find("load.json: row 2"), std::string::npos) << said;
        for (const std::string& part : c.said)
            EXPECT_NE(said.find(part), std::string::npos) << c.row << " -> " << said;
    }
    // The entity is looked up even when its list of rows is empty, so a misspelt name is refused
    // and not silently ignored.
    write("load.json", R"([{"entity": "PDV_NOTHING", "rows": []}])");
    EXPECT_NE(refusal().find("load.json: entry 1: unknown entity \"PDV_NOTHING\""), std::string::npos);
    // This differs from an unknown name: the entity exists in the model but has no served table,
    // so its rows would have nowhere to go.
    write("load.json", R"([{"entity": "PDV_LDCTRLSynchronizationParameters", "rows": [{}]}])");
    EXPECT_NE(refusal().find("has no table the server serves"), std::string::npos);
    write("load.json", "[{");
    EXPECT_NE(refusal().find("load.json: not JSON"), std::string::npos);
    // Shows that a relative date is allowed in this text attribute, so the refusal of "+2x" above
    // is due to the date itself and not to the place where it stands.
    write("load.json", R"([{"entity": "PDV_LDCTRL", "rows": [{"PDV_NUMBER": {"date": "month-2"}}]}])");
    EXPECT_EQ(refusal(), "(accepted)");
}

TEST_F(BadDataFiles, ASearchFileNamesWhatItLacks) {
    struct Case {
        std::string search;
        std::string said;
    };
    // The row inside has an attribute that the entity lacks. Only the first case uses it, so the
    // other cases fail for their own reason.
    const std::string answers = R"("answers": {"0000100001": [{"DOC_NO": "1", "CIUDAD": "Madrid"}]})";
    // Covers the answers' rows, which are checked like table rows and reported with the number of
    // their search, then a missing parameter name, an unknown entity, and an answer that is an
    // object where a list of rows is needed.
    const Case cases[] = {
        {R"({"operation": "DEBT_VOQ_SEARCH", "entity": "DEBT_VOQ", "parameter": "I_PARTNER", "key": "KUNNR", )" +
             answers + "}",
         "searches.json (search 1): row 1: field \"CIUDAD\""},
        {R"({"operation": "DEBT_VOQ_SEARCH", "entity": "DEBT_VOQ", "key": "KUNNR", "answers": {}})",
         "searches.json: search 1: needs the text \"parameter\""},
        {R"({"operation": "X", "entity": "NO_SUCH", "parameter": "P", "key": "K", "answers": {}})",
         "searches.json: search 1: unknown entity \"NO_SUCH\""},
        {R"({"operation": "X", "entity": "DEBT_VOQ", "parameter": "P", "key": "K", "answers": {"1": {}}})",
         "searches.json: search 1: the answer for \"1\" is not a list"},
    };
    for (const Case& c : cases) {
        write("searches.json", R"({"searches": [)" + c.search + "]}");
        const std::string said = refusal();
        EXPECT_NE(said.find(c.said), std::string::npos) << c.search << " -> " << said;
    }
    // Each of the two searches is acceptable by itself, so the refusal can only come from both
    // having the same operation.
    write("searches.json", R"({"searches": [{"operation": "X", "entity": "DEBT_VOQ", "parameter": "P", "key": "K",
        "answers": {}}, {"operation": "X", "entity": "DEBT_VOQ", "parameter": "P", "key": "K", "answers": {}}]})");
    EXPECT_NE(refusal().find("the operation \"X\" is answered twice"), std::string::npos);
}

TEST_F(BadDataFiles, TheGeneratorGivesTheSameRowsFromTheSameSeed) {
    // One row is made for each user and month: 2 users times January, February and March 2015, the
    // range from "month-2" to "month+0" with both ends included, makes 6. The months go into a
    // text attribute, where they appear as codes such as "201501".
    write("figures.json", R"({"seed": 7, "generators": [{"entity": "PDV_LDCTRL",
        "each": {"USERID": ["JGARCIA", "LMARTIN"]}, "months": ["month-2", "month+0"], "monthAttribute": "PDV_NUMBER",
        "random": {"surrogateKey": {"min": 1, "max": 999999999}}}]})");
    // The plain auto copies the rows. That is needed, because the loaded data set is a temporary
    // that is gone at the end of the statement; a reference into it would be left dangling.
    const auto first = DataSet::load(model(), dir_, kToday).rows().at("kolva_1_0_pdv_ldctrl");
    const auto second = DataSet::load(model(), dir_, kToday).rows().at("kolva_1_0_pdv_ldctrl");
    ASSERT_EQ(first.size(), 6u) << "two users times three months";
    // Compares all values and the order of the rows, so two loads of one file must draw the same
    // random numbers in the same order.
    EXPECT_EQ(first, second);
    const auto& table = *model().table("kolva_1_0_pdv_ldctrl");
    std::set<std::string> months;
    std::set<std::string> keys;
    for (const auto& row : first) {
        for (size_t i = 0; i < table.columns.size(); ++i) {
            if (table.columns[i].name == "a")
                months.insert(std::get<std::string>(row[i]));
            if (table.columns[i].name == "c") {
                const std::string key = std::get<SyncDecimal>(row[i]).text;
                keys.insert(key);
                EXPECT_GE(std::stoll(key), 1);
                EXPECT_LE(std::stoll(key), 999999999);
            }
        }
    }
    EXPECT_EQ(months, (std::set<std::string>{"201501", "201502", "201503"}));
    // Six different keys from six rows: the random numbers drawn with this seed do not repeat,
    // which matters because the column is the table's key.
    EXPECT_EQ(keys.size(), 6u);
    // The same file but for the seed, so any difference in the rows comes from the random numbers
    // alone.
    write("figures.json", R"({"seed": 8, "generators": [{"entity": "PDV_LDCTRL",
        "each": {"USERID": ["JGARCIA", "LMARTIN"]}, "months": ["month-2", "month+0"], "monthAttribute": "PDV_NUMBER",
        "random": {"surrogateKey": {"min": 1, "max": 999999999}}}]})");
    EXPECT_NE(DataSet::load(model(), dir_, kToday).rows().at("kolva_1_0_pdv_ldctrl"), first) << "another seed";
}

TEST_F(BadDataFiles, TheDailyGeneratorGivesTheDaysOfTodaysMonthUpToToday) {
    // Daily figures: each day from the first of the month to today, or today alone for the year-to-date twins.
    write("figures.json", R"({"seed": 7, "generators": [{"entity": "PDV_VTAS_MARCA_D_DW",
        "each": {"ID_PDV": ["0000100001"]}, "days": "all", "monthAttribute": "CODIGMES", "dayAttribute": "CODIGDIA",
        "fixed": {"CODMARCA": "-"}}, {"entity": "PDV_VTAS_ACCUM_AGNO_MARCA_D_DW",
        "each": {"ID_PDV": ["0000100001"]}, "days": "last", "monthAttribute": "CODIGMES", "dayAttribute": "CODIGDIA",
        "fixed": {"CODMARCA": "-"}}]})");
    const auto rows = DataSet::load(model(), dir_, kToday).rows();
    // Joins month and day of each row in the order of the rows, so "201503" and "02" give
    // "20150302". The result is a list and not a set, which makes the order of the days and any
    // repeated day part of the check.
    const auto codes = [&](const char* tableName) {
        const auto& table = *model().table(tableName);
        std::vector<std::string> out;
        for (const auto& row : rows.at(tableName)) {
            std::string month, day;
            for (size_t i = 0; i < table.columns.size(); ++i) {
                if (table.columns[i].name == "c")
                    month = std::get<std::string>(row[i]);
                if (const auto* text = std::get_if<std::string>(&row[i]); text && table.columns[i].name == "h")
                    day = *text;
            }
            out.push_back(month + day);
        }
        return out;
    };
    // kToday is 2 March 2015.
    EXPECT_EQ(codes("kolva_1_0_pdv_vtas_marca_d_dw"), (std::vector<std::string>{"20150301", "20150302"}));
    // With "last" the same month gives a single row, the one for today, and no row for the 1st.
    EXPECT_EQ(codes("kolva_1_0_pdv_vtas_accum_agno_marca_d_dw"), std::vector<std::string>{"20150302"});
    // A word other than the known ones is refused by name and does not fall back to one of them.
    write("figures.json", R"({"seed": 7, "generators": [{"entity": "PDV_VTAS_MARCA_D_DW", "days": "every",
        "monthAttribute": "CODIGMES", "dayAttribute": "CODIGDIA"}]})");
    EXPECT_NE(refusal().find("\"days\" must be"), std::string::npos);
}


TEST(DemoDataSet, TheActivityCustomizingCoversEveryShippedActivityType) {
    const DataSet& data = shipped().data;
    const auto& rows = data.rows();
    const auto columnOf = [](const char* tableName, const char* name) {
        const auto& table = *model().table(tableName);
        for (size_t i = 0; i < table.columns.size(); ++i)
            if (table.columns[i].name == name)
                return i;
        return table.columns.size();
    };
    // Each table's values of one column.
    const auto values = [&](const char* table, const char* name) {
        std::set<std::string> out;
        EXPECT_TRUE(rows.count(table)) << table;
        // The check above only records the failure and goes on, since a fatal assertion cannot be
        // used in a lambda that returns a value. Leaving here with an empty set keeps rows.at()
        // from throwing.
        if (!rows.count(table))
            return out;
        for (const auto& row : rows.at(table)) {
            if (const auto* text = std::get_if<std::string>(&row[columnOf(table, name)]))
                out.insert(*text);
        }
        return out;
    };
    const auto types = values("kolva_1_0_actvt_type_cust", "a");
    // Only asks that these codes are present, so further types may be added. The comparisons below
    // then hold the other customizing tables to the full list, whatever it contains.
    for (const char* code : {"ZP10", "ZP20", "ZP40", "ZP51", "ZP60", "ZP61", "ZP70", "ZG01", "ZA10", "ZA20", "ZS10"})
        EXPECT_TRUE(types.count(code)) << code;
    // Equality works both ways: a type without a duration fails, and so does a duration for a type
    // that is not defined. The two checks that follow do the same for objectives and results.
    EXPECT_EQ(values("kolva_1_0_actvt_procdur_cust", "a"), types) << "every type has its planned duration";
    EXPECT_EQ(values("kolva_1_0_actvt_objective_cust", "a"), types) << "every type has its objectives";
    EXPECT_EQ(values("kolva_1_0_actvt_result_cust", "a"), types) << "every type has its results";
    // One open activity has on purpose a type without customizing (the planner draws it in black).
    std::set<std::string> uncustomized;
    for (const char* table : {"kolva_1_0_actvt_active", "kolva_1_0_actvt_closed"}) {
        // The two tables keep the type in different columns, "c" for the open activities and "b"
        // for the closed ones. The word put before the type tells in the failure message which
        // table it came from.
        const bool open = std::string(table) == "kolva_1_0_actvt_active";
        for (const std::string& type : values(table, open ? "c" : "b"))
            if (!types.count(type))
                uncustomized.insert(std::string(open ? "open " : "closed ") + type);
    }
    EXPECT_EQ(uncustomized, (std::set<std::string>{"open ZX99"}));
    // The set above holds the type once however many activities have it, so the rows are counted
    // to make sure there is just one.
    size_t ofThatType = 0;
    for (const auto& row : rows.at("kolva_1_0_actvt_active"))
        ofThatType += row[columnOf("kolva_1_0_actvt_active", "c")] == SyncValue(std::string("ZX99")) ? 1 : 0;
    EXPECT_EQ(ofThatType, 1u);
    EXPECT_EQ(values("kolva_1_0_actvt_status_cust", "a"), (std::set<std::string>{"E0001", "E0002", "E0003", "E0009"}));
    // The activation results that the leads are linked to.
    bool activation = false;
    // Both values must stand in the same row. The helper above reads one column at a time and
    // could not tell that from two separate rows.
    for (const auto& row : rows.at("kolva_1_0_actvt_result_cust"))
        activation =
            activation || (row[columnOf("kolva_1_0_actvt_result_cust", "a")] == SyncValue(std::string("ZA10")) &&
                           row[columnOf("kolva_1_0_actvt_result_cust", "e")] == SyncValue(std::string("ACTIVACION")));
    EXPECT_TRUE(activation);
}

// Held rows (for the operations that bring them) are checked like the others, kept apart from the served rows, and
// numbered with them, so that a held row never takes a served row's key.
TEST_F(BadDataFiles, HeldRowsAreCheckedKeptApartAndNumberedWithTheServedOnes) {
    // The held entry stands between two served ones, so numbering that started again for either
    // kind would give equal keys. An entry without "held" and one with it set to false both count
    // as served, which makes two served rows and one held.
    write("heads.json", R"([{"entity": "PDV_HEAD", "rows": [{"PDV_KEY": "0000100001", "NAME": "Bar Sol"}]},
                            {"entity": "PDV_HEAD", "held": true, "rows": [{"PDV_KEY": "0000500001", "NAME": "Bar Alegría"}]},
                            {"entity": "PDV_HEAD", "held": false, "rows": [{"PDV_KEY": "0000100002"}]}])");
    const DataSet set = DataSet::load(model(), dir_, kToday);
    const std::string table = "kolva_1_0_pdv_head";
    ASSERT_EQ(set.rows().at(table).size(), 2u);
    ASSERT_EQ(set.held().at(table).size(), 1u);
    EXPECT_EQ(set.held().at(table)[0][0], testsupport::SyncValue(std::string("0000500001")));
    const auto* attribute = model().entity("PDV_HEAD")->attribute("surrogateKey");
    ASSERT_NE(attribute, nullptr);
    // The position of the key comes from the model and not from a fixed index, so the test still
    // reads the right column if the table's layout changes.
    const auto key = static_cast<size_t>(attribute->columnNumber);
    // Compared with both served rows, the one given before the held row and the one after it,
    // since a clash could come from either side.
    EXPECT_NE(set.held().at(table)[0][key], set.rows().at(table)[0][key]);
    EXPECT_NE(set.held().at(table)[0][key], set.rows().at(table)[1][key]);

    struct Case {
        std::string file;
        std::string said;
    };
    // A text such as "yes" is not taken for true. In the second case the unknown attribute is
    // reported with file, row and field, just as for a served row.
    const Case cases[] = {
        {R"([{"entity": "PDV_HEAD", "held": "yes", "rows": []}])", "heads.json: entry 1: \"held\" must be true or false"},
        {R"([{"entity": "PDV_HEAD", "held": true, "rows": [{"PDV_KEY": "1", "NOMBRE": "x"}]}])",
         "heads.json: row 1: field \"NOMBRE\""},
    };
    for (const Case& c : cases) {
        write("heads.json", c.file);
        const std::string said = refusal();
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
}

}  // namespace
