// The scaled demo data set (--scale N): N times the points of sale, each copy with its children, load controls,
// activities, alerts and figures, renumbered so that every reference stays within its copy, and one unplanned
// visit and one activation of a demo action at each copied point of sale; the customizing stays as it is. A scaled set validates against the model on the same path as the shipped files, and a KOLVA database
// synchronised against a back end at that scale receives every copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DemoBackedKolva.h"
#include "packages/kolva/KolvaTestPackage.h"
#include "platform/text/Utf.h"
#include "support/TestPaths.h"
#include "support/httpserver/TempDir.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoData.h"
#include "support/demobackend/DemoModel.h"
#include "support/demobackend/DemoScale.h"
#include "support/demobackend/DemoTestOptions.h"

// A namespace of its own: the test files of this program are compiled together.
namespace scaledset {
namespace {

namespace fs = std::filesystem;
using demobackend::DataError;
using demobackend::DataSet;
using demobackend::Model;
using testsupport::SyncRow;
using testsupport::SyncValue;

const testsupport::SyncDate kToday{2015, 3, 2};
constexpr int kScale = 3;

// The shipped set and its model, and below the set at kScale, as the back ends of the tests read them.
const demobackend::KeptTestInputs& shipped() {
    static const demobackend::KeptTestInputs inputs(1, kToday);
    return inputs;
}

const Model& model() {
    return shipped().model;
}

// The rows of an entity's table, and one attribute's value in a row.
struct Table {
    const demobackend::ModelEntity* entity;
    std::shared_ptr<const std::vector<SyncRow>> rows;  // decoded from the data set's packed rows
    std::string text(const SyncRow& row, const char* attribute) const {
        const auto* a = entity->attribute(attribute);
        return a && a->columnNumber >= 0 ? demobackend::valueText(row[static_cast<size_t>(a->columnNumber)])
                                         : std::string("(no attribute)");
    }
    std::set<std::string> values(const char* attribute) const {
        std::set<std::string> out;
        for (const SyncRow& row : *rows)
            out.insert(text(row, attribute));
        return out;
    }
};

Table tableOf(const DataSet& data, const char* entityName, const char* package = "KOLVA") {
    const auto* entity = model().entity(entityName, package);
    const auto it = entity ? data.tables().find(entity->table) : data.tables().end();
    return {entity, std::make_shared<const std::vector<SyncRow>>(it == data.tables().end() ? std::vector<SyncRow>{}
                                                                                           : it->second.all())};
}

class ScaledDataSet : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        base_ = &shipped().data;
        scaled_ = new demobackend::KeptTestInputs(kScale, kToday);
        scaledSet_ = &scaled_->data;
    }
    static void TearDownTestSuite() {
        delete scaled_;
        scaled_ = nullptr;
        scaledSet_ = nullptr;
    }
    static inline const DataSet* base_ = nullptr;
    static inline const demobackend::KeptTestInputs* scaled_ = nullptr;
    static inline const DataSet* scaledSet_ = nullptr;
};

TEST_F(ScaledDataSet, EachCopyBringsItsPointsOfSaleWithTheirChildrenActivitiesAlertsAndFigures) {
    struct Case {
        const char* entity;
        size_t factor;  // rows per row of the shipped set
    };
    const std::vector<Case> cases = {{"PDV_HEAD", kScale},
                                     {"PDV", kScale},
                                     {"PDV_ADDRESS", kScale},
                                     {"PDV_CONTACT_PERSON", kScale},
                                     {"SEGMENTATION", kScale},
                                     {"PDV_LDCTRL", kScale},
                                     {"ACTVT_CLOSED", kScale},
                                     {"C_ACTVT_RESULTS", kScale},
                                     {"ALERT_ACTIVE", kScale},
                                     {"A_ALERT_COMMENTS", kScale},
                                     {"PDV_VTAS_MARCA_DW", kScale},
                                     // what the copies share: the customizing and the distributors
                                     {"FRENTE_VENTAS_CUST", 1},
                                     {"ACTVT_TYPE_CUST", 1},
                                     {"ALERT_CAT_CUST", 1},
                                     {"RESELLER", 1},
                                     {"DIST_CR_DW", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entity);
        const Table base = tableOf(*base_, c.entity);
        const Table scaled = tableOf(*scaledSet_, c.entity);
        ASSERT_FALSE(base.rows->empty());
        EXPECT_EQ(scaled.rows->size(), base.rows->size() * c.factor);
    }
    // The points of sale: keys of their own, ten digits, the shipped ones among them, and names told apart.
    const Table heads = tableOf(*scaledSet_, "PDV_HEAD");
    const std::set<std::string> keys = heads.values("PDV_KEY");
    EXPECT_EQ(keys.size(), heads.rows->size());
    EXPECT_TRUE(keys.count("0000100001"));
    EXPECT_TRUE(keys.count("0010100001"));
    EXPECT_TRUE(keys.count("0020100040"));
    for (const std::string& key : keys)
        EXPECT_EQ(key.size(), 10u) << key;
    std::set<std::string> names = heads.values("NAME");
    EXPECT_TRUE(names.count("Bar Sol"));
    EXPECT_TRUE(names.count("Bar Sol 2"));
    EXPECT_TRUE(names.count("Bar Sol 3"));
    // The shipped point of sale without a name has copies without one: no copy is named by its number alone.
    std::map<std::string, std::string> nameOf;
    for (const SyncRow& row : *heads.rows)
        nameOf[heads.text(row, "PDV_KEY")] = heads.text(row, "NAME");
    for (const char* key : {"0000100041", "0010100041", "0020100041"})
        EXPECT_EQ(nameOf[key], "") << key;
    EXPECT_EQ(tableOf(*scaledSet_, "PDV_VTAS_MARCA_DW").values("ID_PDV").count("0020100008"), 1u);
}

// Besides the copies of the shipped activities, each copied point of sale gets one unplanned visit of its own, to
// be planned this week or the next.
TEST_F(ScaledDataSet, EachCopiedPointOfSaleGetsOneUnplannedVisit) {
    const Table baseHeads = tableOf(*base_, "PDV_HEAD");
    const std::set<std::string> shippedKeys = baseHeads.values("PDV_KEY");
    std::set<std::string> copiedKeys;
    for (const std::string& key : tableOf(*scaledSet_, "PDV_HEAD").values("PDV_KEY"))
        if (!shippedKeys.count(key))
            copiedKeys.insert(key);
    ASSERT_EQ(copiedKeys.size(), baseHeads.rows->size() * (kScale - 1));

    const Table baseActivities = tableOf(*base_, "ACTVT_ACTIVE");
    const Table activities = tableOf(*scaledSet_, "ACTVT_ACTIVE");
    EXPECT_EQ(activities.rows->size(), baseActivities.rows->size() * kScale + copiedKeys.size());
    // The shipped activities and their copies (k * 10^7 plus a shipped number) set apart, the rest are the new ones.
    std::set<long long> shippedNumbers;
    for (const std::string& id : baseActivities.values("ACTVT_ID"))
        shippedNumbers.insert(std::stoll(id));
    std::multiset<std::string> visited;
    for (const SyncRow& row : *activities.rows) {
        const std::string id = activities.text(row, "ACTVT_ID");
        if (shippedNumbers.count(std::stoll(id) % 10000000))
            continue;
        SCOPED_TRACE(id);
        visited.insert(activities.text(row, "BP_NUMBER"));
        EXPECT_EQ(activities.text(row, "STATUS"), "E0001");
        EXPECT_EQ(activities.text(row, "DATE_INI"), demobackend::valueText(SyncValue()));
        EXPECT_EQ(activities.text(row, "DATE_MAX_INI"), demobackend::valueText(SyncValue(kToday)));
        EXPECT_EQ(activities.text(row, "DATE_MAX_FIN"),
                  demobackend::valueText(SyncValue(testsupport::SyncDate{2015, 3, 13})));
    }
    EXPECT_EQ(std::set<std::string>(visited.begin(), visited.end()), copiedKeys);
    EXPECT_EQ(visited.size(), copiedKeys.size()) << "one each";
}

// Each copied point of sale also gets one activation (a lead) of the demo action "A000000005", in the four lead
// states in turn; the shipped leads stay as they are.
TEST_F(ScaledDataSet, EachCopiedPointOfSaleGetsOneActivationOfTheDemoAction) {
    const auto cmktTable = [](const DataSet& data, const char* entityName) {
        return tableOf(data, entityName, "CMKT");
    };
    const std::set<std::string> shippedKeys = tableOf(*base_, "PDV_HEAD").values("PDV_KEY");
    std::set<std::string> copiedKeys;
    for (const std::string& key : tableOf(*scaledSet_, "PDV_HEAD").values("PDV_KEY"))
        if (!shippedKeys.count(key))
            copiedKeys.insert(key);
    const Table baseLeads = cmktTable(*base_, "LEAD");
    const Table leads = cmktTable(*scaledSet_, "LEAD");
    ASSERT_FALSE(baseLeads.rows->empty());
    EXPECT_EQ(leads.rows->size(), baseLeads.rows->size() + copiedKeys.size());
    EXPECT_EQ(leads.values("LEAD_ID").size(), leads.rows->size()) << "lead ids are unique";
    EXPECT_EQ(cmktTable(*scaledSet_, "LEAD_LDCTRL").rows->size(),
              cmktTable(*base_, "LEAD_LDCTRL").rows->size() + copiedKeys.size());
    const std::set<std::string> shippedLeads = baseLeads.values("LEAD_ID");
    std::set<std::string> activated, states;
    for (const SyncRow& row : *leads.rows) {
        if (shippedLeads.count(leads.text(row, "LEAD_ID")))
            continue;
        EXPECT_EQ(leads.text(row, "OBJ_REF"), "A000000005");
        activated.insert(leads.text(row, "BP_NUMBER"));
        states.insert(leads.text(row, "STATUS"));
    }
    EXPECT_EQ(activated, copiedKeys);
    EXPECT_EQ(states, (std::set<std::string>{"E0001", "E0002", "E0003", "E0004"}));
}

TEST_F(ScaledDataSet, EveryReferenceOfACopyStaysWithinTheSetAndItsKeysAreUnique) {
    constexpr long long kAlertOfAMissingPartner = 8000013;
    const std::set<std::string> pointsOfSale = tableOf(*scaledSet_, "PDV_HEAD").values("PDV_KEY");
    const std::set<std::string> resellers = tableOf(*scaledSet_, "RESELLER").values("RESLLER_NUM");
    struct Reference {
        const char* entity;
        const char* attribute;
    };
    // Every point of sale that a row names exists (an alert may name a distributor instead).
    for (const Reference& r : std::vector<Reference>{{"PDV", "PDV_KEY"},
                                                     {"PDV_ADDRESS", "BP_NUMBER"},
                                                     {"PDV_LDCTRL", "PDV_NUMBER"},
                                                     {"ACTVT_ACTIVE", "BP_NUMBER"},
                                                     {"ALERT_ACTIVE", "BP_NUMBER"},
                                                     {"PDV_VTAS_MARCA_DW", "ID_PDV"}}) {
        SCOPED_TRACE(std::string(r.entity) + "." + r.attribute);
        const Table t = tableOf(*scaledSet_, r.entity);
        for (const SyncRow& row : *t.rows) {
            const std::string named = t.text(row, r.attribute);
            // The one alert that names a point of sale not on the device, on purpose (in each copy).
            if (std::string(r.entity) == "ALERT_ACTIVE" &&
                std::stoll(t.text(row, "ALERT_ID")) % 10000000 == kAlertOfAMissingPartner)
                continue;
            if (named.empty())
                continue;  // an activity without a business partner names none
            EXPECT_TRUE(pointsOfSale.count(named) || resellers.count(named)) << named;
        }
    }
    // The children reach their parents through the parents' surrogate keys, within the same copy.
    const Table pdvs = tableOf(*scaledSet_, "PDV");
    std::map<std::string, std::string> pdvOfSurrogate;
    for (const SyncRow& row : *pdvs.rows)
        pdvOfSurrogate[pdvs.text(row, "surrogateKey")] = pdvs.text(row, "PDV_KEY");
    EXPECT_EQ(pdvOfSurrogate.size(), pdvs.rows->size()) << "surrogate keys are unique";
    const Table addresses = tableOf(*scaledSet_, "PDV_ADDRESS");
    for (const SyncRow& row : *addresses.rows) {
        const auto parent = pdvOfSurrogate.find(addresses.text(row, "PDV1FK"));
        ASSERT_NE(parent, pdvOfSurrogate.end()) << addresses.text(row, "PDV1FK");
        EXPECT_EQ(parent->second, addresses.text(row, "BP_NUMBER"));
    }
    for (const auto& [entity, attribute] : std::vector<std::pair<const char*, const char*>>{
             {"ACTVT_ACTIVE", "ACTVT_ID"}, {"ALERT_ACTIVE", "ALERT_ID"}, {"PDV_CONTACT_PERSON", "CP_NUMBER"}}) {
        const Table t = tableOf(*scaledSet_, entity);
        EXPECT_EQ(t.values(attribute).size(), t.rows->size()) << entity;
    }
}

TEST(ScaledDataSetBounds, AScaleOutsideItsRangeIsRefusedWithTheRange) {
    for (int scale : {0, -1, demobackend::kMaxScale + 1}) {
        try {
            DataSet::load(model(), testpaths::demoDataDir, kToday, scale);
            ADD_FAILURE() << scale << " was taken";
        } catch (const DataError& e) {
            EXPECT_NE(std::string(e.what()).find("1 to " + std::to_string(demobackend::kMaxScale)), std::string::npos)
                << e.what();
        }
    }
}

// A KOLVA database synchronised against a back end at that scale: every copy arrives through the real exchange.
class ScaledBackendSync : public kolva::testing::KolvaFixture {};

TEST_F(ScaledBackendSync, ADatabaseReceivesEveryCopyThroughASynchronisation) {
    const fs::path folder = fs::path(home_.path()) / "backend";
    auto options = demobackend::demoTestOptions(folder, kToday);
    options.e2ee = false;
    options.scale = kScale;
    demobackend::DemoBackend backend(options);
    demobackend::testing::pointAtBackend(*db_->getSynchronizationProfile(), backend);
    const DataSet& shippedSet = shipped().data;
    struct Case {
        const char16_t* group;
        const char* entity;
    };
    for (const Case& c : std::vector<Case>{{u"SyncGrpPdvLoadCtrl", "PDV_LDCTRL"},
                                           {u"SyncGrpPdvData", "PDV_HEAD"},
                                           {u"SyncGrpActvtActive", "ACTVT_ACTIVE"},
                                           {u"SyncGrpAlertActive", "ALERT_ACTIVE"}}) {
        SCOPED_TRACE(c.entity);
        db_->synchronize(std::u16string(c.group));
        ASSERT_TRUE(backend.syncServer().refusals().empty()) << backend.syncServer().refusals().front();
        const auto* entity = model().entity(c.entity, "KOLVA");
        ASSERT_TRUE(entity);
        size_t expected = tableOf(shippedSet, c.entity).rows->size() * kScale;
        if (std::string(c.entity) == "ACTVT_ACTIVE")  // and the copied points of sale's own unplanned visits
            expected += tableOf(shippedSet, "PDV_HEAD").rows->size() * (kScale - 1);
        EXPECT_EQ(column(u"select count(*) from " + platform::u16(entity->table)),
                  std::vector<std::u16string>{platform::u16(std::to_string(expected))});
    }
}

// The back ends of a process serve the one data set they share, and a row that one of them adds is its own.
TEST(ScaledBackendRows, TheBackEndsOfAProcessShareTheDataSetAndKeepTheirOwnRows) {
    testsupport::TempDir home("scaled-rows");
    const auto start = [&](const char* name) {
        auto options = demobackend::demoTestOptions(fs::path(home.path()) / name, kToday);
        options.e2ee = false;
        options.scale = kScale;
        return std::make_unique<demobackend::DemoBackend>(options);
    };
    const auto first = start("first");
    const auto second = start("second");
    for (const char* name : {"PDV_HEAD", "ACTVT_ACTIVE", "ALERT_ACTIVE"}) {
        SCOPED_TRACE(name);
        const std::string table = model().entity(name, "KOLVA")->table;
        const auto a = first->rows(table);
        EXPECT_GT(a.size(), static_cast<size_t>(kScale));
        EXPECT_EQ(a, second->rows(table));
    }
    const std::string alerts = model().entity("ALERT_ACTIVE", "KOLVA")->table;
    const auto before = second->rows(alerts);
    first->command("alerta");
    const auto added = first->rows(alerts);
    ASSERT_EQ(added.size(), before.size() + 1);
    EXPECT_EQ(
        std::count_if(added.begin(), added.end(),
                      [&](const SyncRow& row) { return std::find(before.begin(), before.end(), row) == before.end(); }),
        1);
    EXPECT_EQ(second->rows(alerts), before);
}

// A copy's rows are made one copy at a time, its figures drawn and derived alone: each is the row that a
// generation of every copy at once made (the rows below are what that generation gave at scale 3, each column's
// text joined by "|"): a copied point of sale, its activity, its own unplanned visit, its alert and activation,
// leaf and derived figures of copies 2 and 3.
TEST_F(ScaledDataSet, ACopysRowsAreWhatAGenerationOfEveryCopyAtOnceMade) {
    struct Case {
        const char* table;
        const char* row;
    };
    const std::vector<Case> cases = {
        {"kolva_1_0_pdv_head",
         "0020100001|Bar Sol 3|Madrid|28013|03|RC|Calle del Sol 12||Bar|Recuperación "
         "Cliente|OR|Oro|0|N|0|0|||100019887|0|0||"},
        {"kolva_1_0_actvt_active",
         "Bar Sol 3|0024000001|ZP10|001|Visita|3|||||0020100001|ZCRPDV|E0002|||||||||JGARCIA|Calle del Sol "
         "12|28013|0|N|0|0|||100000387|0|0||"},
        {"kolva_1_0_actvt_active",
         "Bar Sol 3|0025000000|ZP10|001|Visita pendiente de planificar|3|||||0020100001|ZCRPDV|E0001|||||||||JGARCIA|"
         "Calle del Sol 12|28013|0|N|0|0|||100000551|0|0||"},
        {"kolva_1_0_alert_active",
         "0028000001|ZT10|Z01|Caída de volumen de "
         "barril|1|||0020100001|ZCRPDV|E0001|0|||||||0|N|0|0|||2008000001|0|0||"},
        {"cmkt_1_0_lead",
         "0026000000|ZL01|Promoción Roble 3|||E0003|JGARCIA|Javier|García "
         "López|0020100001|JGARCIA|A000000005|0|N|0|0|||"
         "100000133|0|0||"},
        {"kolva_1_0_pdv_vtas_sku_dw",
         "0020100008|RNO|000000000000100330|201403|Rubia Norte tercio 33 cl|Rubia "
         "Norte|254|1848.28|39.91|1924.83|2.07|0.0216|20.22|17.43|0|N|0|0|||100005179|0|0||"},
        {"kolva_1_0_pdv_vtas_marca_dw",
         "0010100001|RNO|201403|Rubia Norte|250|3463.57|34.34|2921.57|1.18|0.0099|11.02|2.52|100001240"},
        {"kolva_1_0_pdv_vtas_accum_agno_sku_d_dw",
         "0020100002|RNO|000000000000100330|201503|Rubia Norte tercio 33 cl|Rubia "
         "Norte|419|1374.20|-15.34|02|100016549"},
        {"kolva_1_0_pdv_cr_voq",
         "0020100005|01|201403|Venta bruta|63338.09|82.09|100.00|64014.86|93.38|100.00|-1.06|-12.09||22.62|100016896"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const auto stored = scaledSet_->tables().find(c.table);
        ASSERT_NE(stored, scaledSet_->tables().end());
        std::set<std::string> texts;
        stored->second.forEach([&](const SyncRow& row) {
            std::string text;
            for (size_t i = 0; i < row.size(); ++i)
                text += (i ? "|" : "") + demobackend::valueText(row[i]);
            texts.insert(text);
        });
        EXPECT_EQ(texts.count(c.row), 1u) << c.row;
    }
}

// The back end sends a table of the data set as it is kept, without looking for rows of one key (a row sent twice
// would be inserted twice on the device): no two rows of a table of the scaled set share a key.
TEST_F(ScaledDataSet, NoTwoRowsOfATableShareAKey) {
    for (const auto& [name, store] : scaledSet_->tables()) {
        SCOPED_TRACE(name);
        const auto* table = scaled_->model.table(name);
        ASSERT_NE(table, nullptr);
        std::set<std::string> keys;
        size_t rows = 0;
        store.forEach([&](const SyncRow& row) {
            std::string key;
            for (int k : table->key)
                key += testsupport::syncValueText(row[static_cast<size_t>(k)]) + "\x1f";
            keys.insert(key);
            ++rows;
        });
        EXPECT_EQ(keys.size(), rows);
    }
}

// A tenth of the scale in distributors: heads and their load controls, ten-digit keys apart from the data set's.
TEST(ScaledDistributors, ATenthOfTheScaleInHeadsWithTheirLoadControls) {
    EXPECT_TRUE(demobackend::scaledDistributors(9).empty());
    const auto entries = demobackend::scaledDistributors(25);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]["entity"], "RESELLER");
    ASSERT_EQ(entries[0]["rows"].size(), 2u);
    EXPECT_EQ(entries[0]["rows"][0]["RESLLER_NUM"], "9000000001");
    EXPECT_EQ(entries[0]["rows"][1]["NAME"], "Cervezas de escala 2");
    EXPECT_EQ(entries[1]["entity"], "RESELLER_LDCTRL");
    EXPECT_EQ(entries[1]["rows"][1]["RESLLER_NUM"], "9000000002");
    // They load with the shipped files, validated against the model like them.
    const DataSet data = DataSet::load(model(), testpaths::demoDataDir, kToday, 10);
    EXPECT_EQ(tableOf(data, "RESELLER").rows->size(), 9u) << "the eight shipped and one of the scale";
}

}  // namespace
}  // namespace scaledset
