// A KOLVA database synchronised against the demo back end: the load-control group brings the data set's rows, an
// upload for a table the model does not know is refused with the rows kept pending, and a submitted load comes
// back completed (not pending any more), also across a restart of the back end with its state file; the command
// "alerta" adds a critical alert that the alerts' group brings; the credit and debt searches are answered with
// the data set's rows for the partners asked for; the customizing group brings the split view's sales fronts and
// channels and the segmentation fields' authorisations; the distributor group brings the special agreements with
// their conditions, guarantees and profitability; the reseller group brings the demo resellers with their details.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DemoBackedKolva.h"
#include "objectlayer/db/ZYRCallbackHandler.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "packages/cmkt/SystemKeys.h"
#include "packages/cmkt/ZYR_CMKTCMKTDB.h"
#include "packages/kolva/Agreements.h"
#include "packages/kolva/Alerts.h"
#include "packages/kolva/CommTermsCustomizing.h"
#include "packages/kolva/FinanceSearch.h"
#include "packages/kolva/KolvaTestPackage.h"
#include "packages/kolva/PdvContactsComments.h"
#include "packages/kolva/PdvCustomizing.h"
#include "packages/kolva/PdvInstalledBase.h"
#include "packages/kolva/PdvLoadControl.h"
#include "packages/kolva/PointsOfSale.h"
#include "packages/kolva/ResellerChildren.h"
#include "packages/kolva/Resellers.h"
#include "platform/text/Utf.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoState.h"
#include "support/demobackend/DemoTestOptions.h"
#include "support/syncserver/SyncFaultPoints.h"

namespace {

namespace fs = std::filesystem;
using kolva::ZYR_KOLVAPDV_LDCTRL;

class BackendSync : public kolva::testing::KolvaFixture {
  protected:
    void SetUp() override {
        kolva::testing::KolvaFixture::SetUp();
        folder_ = fs::path(home_.path()) / "backend";
    }
    std::unique_ptr<demobackend::DemoBackend> start(bool asyncReplay = false) {
        auto options = demobackend::demoTestOptions(folder_);
        options.stateFile = folder_ / "state.json";
        options.asyncReplay = asyncReplay;
        options.e2ee = false;  // the database synchronises without the application's pushed key
        auto backend = std::make_unique<demobackend::DemoBackend>(options);
        demobackend::testing::pointAtBackend(*db_->getSynchronizationProfile(), *backend);
        return backend;
    }
    std::vector<std::u16string> loads() {
        return rows(u"select \"a\", \"pending\" from kolva_1_0_pdv_ldctrl order by \"a\", \"pending\"", 2);
    }
    fs::path folder_;
};

TEST_F(BackendSync, TheLoadControlGroupBringsTheDataSetsRows) {
    const auto backend = start();
    db_->synchronize(std::u16string(u"SyncGrpPdvLoadCtrl"));
    EXPECT_TRUE(backend->syncServer().refusals().empty()) << backend->syncServer().refusals().front();
    const std::vector<std::u16string> expected = {u"0000100001,0", u"0000100002,0", u"0000100003,0", u"0000100004,0",
                                                  u"0000100005,0", u"0000100006,0", u"0000100007,0", u"0000100008,0"};
    EXPECT_EQ(loads(), expected);
    EXPECT_EQ(rows(u"select \"a\" from kolva_1_0_pdv_head_ldctrl order by \"a\"", 1).size(), 8u);
    EXPECT_EQ(column(u"select \"b\" from \"kolva_1_0_packageproperties\" where \"a\" = 'protocol_version'"),
              std::vector<std::u16string>{u"4"});

    db_->synchronize(std::u16string(u"test"));
    EXPECT_EQ(loads(), expected) << "\"test\" answers nothing and removes nothing";
    db_->synchronize(std::u16string(u"SyncGrpPdvLoadCtrl"));
    EXPECT_EQ(loads(), expected) << "a second full synchronisation sends the same rows again";
}

TEST_F(BackendSync, TheCustomizingGroupBringsFrontsChannelsAndTheFieldAuthorisations) {
    const auto backend = start();
    db_->synchronize(std::u16string(u"SyncGrpCustData"));
    EXPECT_TRUE(backend->syncServer().refusals().empty()) << backend->syncServer().refusals().front();
    EXPECT_EQ(column(u"select \"b\" from kolva_1_0_frente_ventas_cust order by \"a\""),
              (std::vector<std::u16string>{u"Activación", u"Fidelización Cliente", u"Recuperación Cliente",
                                           u"Rentabilización Frente", u"Red de Preventa"}));
    EXPECT_EQ(kolva::ZYR_KOLVAHORECA_CHANNEL_CUST::findAll()->size(), 6);
    EXPECT_EQ(kolva::ZYR_KOLVAHORECA_CHANNEL_CUST::findByPrimaryKey(u"03")->HORECA_DESC(), u"Bar");
    // The demo user's role asks "ZBUP03": granted with "02", denied for the public, whose code is "2".
    EXPECT_EQ(kolva::ZYR_KOLVASEG_ATTRIB_AUTH_CUST::findByPrimaryKey(u"ZGC_TIPOESTAB", u"RC", u"ZBUP03")->AUTORIZACION(),
              u"02");
    EXPECT_EQ(kolva::ZYR_KOLVASEG_ATTRIB_AUTH_CUST::findByPrimaryKey(u"ZGC_PUBLICO", u"RC", u"ZBUP03")->AUTORIZACION(),
              u"2");
    EXPECT_EQ(kolva::ZYR_KOLVACATHIER_OWN_CUST::getContainers()->size(), 8);
    EXPECT_EQ(kolva::ZYR_KOLVAMATERIAL_CUST::findByCategoryId(u"CAT-BA-LA-AU30")->size(), 1);
}

TEST_F(BackendSync, TheResellerGroupBringsTheResellersWithTheirDetails) {
    const auto backend = start();
    db_->synchronize(std::u16string(u"SyncGrpResellerData"));
    EXPECT_TRUE(backend->syncServer().refusals().empty()) << backend->syncServer().refusals().front();
    const auto reseller = kolva::ZYR_KOLVARESELLER::findByPrimaryKey(u"0000200001");
    ASSERT_TRUE(reseller);
    EXPECT_EQ(reseller->RESELLERCONTACTPERSONs()->size(), 1);
    EXPECT_EQ(reseller->RESELLERADDRESSs()->size(), 1);
    EXPECT_EQ(reseller->RESELLERSTOREADDRESSs()->size(), 2);
    EXPECT_EQ(reseller->RESELLERCOMMENTSs()->size(), 1);
    EXPECT_EQ(reseller->RESELLERMANAGERDATAs()->size(), 3);
    EXPECT_EQ(reseller->RESELLERPRESALESDATAs()->size(), 1);
    EXPECT_EQ(reseller->RESELLERLOGISTICDATAs()->size(), 2);
    EXPECT_EQ(kolva::ZYR_KOLVARESELLER_LOGISTIC_DATA::findByResellerNumAndType(u"0000200001", u"ZDISSD")->size(), 1);
    EXPECT_EQ(kolva::ZYR_KOLVARESELLER_COMMENTS::findAll()->size(), 8);
    const auto comment = kolva::ZYR_KOLVARESELLER_COMMENTS::findByPrimaryKey(u"0000200001", u"00");
    ASSERT_TRUE(comment);
    ASSERT_TRUE(comment->RESELLER1());
    EXPECT_EQ(comment->RESELLER1()->surrogateKey(), reseller->surrogateKey());
}

TEST_F(BackendSync, TheDistributorGroupBringsTheSpecialAgreementsWithTheirConditions) {
    const auto backend = start();
    db_->synchronize(std::u16string(u"SyncGrpPdvDistrDW,SyncGrpCommTermsThrsh,SyncGrpCustData"));
    EXPECT_TRUE(backend->syncServer().refusals().empty()) << backend->syncServer().refusals().front();
    const auto agreements = kolva::ZYR_KOLVAPDV_AAEE_DW::findByPdvKey(u"0000100001");
    ASSERT_EQ(agreements->size(), 3);
    for (int32_t i = 0; i < agreements->size(); ++i) {
        const auto agreement = std::dynamic_pointer_cast<kolva::ZYR_KOLVAPDV_AAEE_DW>(agreements->item(i));
        EXPECT_FALSE(agreement->PDVCOMMTERMSAAEEDWs()->size() == 0) << "conditions through their agreement";
        EXPECT_EQ(agreement->PDVCOMMTERMSAAEEDWs()->size(),
                  kolva::ZYR_KOLVAPDV_COMM_TERMS_AAEE_DW::findByID_PDV_CODACUER(u"0000100001", agreement->CODACUER())
                      ->size());
        EXPECT_EQ(kolva::ZYR_KOLVAPDV_GUARANTEE_AAEE_DW::findByCodAcuer(agreement->CODACUER())->size(), 2);
        EXPECT_FALSE(kolva::ZYR_KOLVAPDV_PROFIT_AAEE_DW::findByCodAcuer(agreement->CODACUER())->size() == 0);
    }
    EXPECT_EQ(kolva::ZYR_KOLVAPDV_AAEE_DW::findyByPdvAndStatus(u"0000100001", u"A")->size(), 1);
    EXPECT_FALSE(kolva::ZYR_KOLVAPDV_VISITAS_DW::findByID_PDV_TIPO(u"0000100001", u"PREV")->size() == 0);
    const auto thresholds =
        kolva::ZYR_KOLVATHRSH_COMM_TERMS_CUST::getThresholds(u"JGARCIA", u"CT01", u"MK01", u"CAT-BA-LA-AU30", u"FA");
    ASSERT_FALSE(thresholds->size() == 0);
    EXPECT_EQ(std::dynamic_pointer_cast<kolva::ZYR_KOLVATHRSH_COMM_TERMS_CUST>(thresholds->item(0))->FORMAT_ID(),
              u"CAT-BA-LA-AU30");
    EXPECT_EQ(kolva::ZYR_KOLVAPAYMENT_FORM_VOQ_CUST::findAll()->size(), 4);
}

// "initialSync" and "system" stand in both packages: each package's session gets its own package's tables, its
// "protocol_version" row and the key range it asked for, not the other package's.
TEST_F(BackendSync, TheSystemGroupsOfEachPackageCarryThatPackagesRowsAndRange) {
    const auto backend = start();
    const auto cmktDb = std::make_shared<cmkt::ZYR_CMKTCMKTDB>(cmkt::ZYR_CMKTCMKTDB::Token{});
    cmktDb->getConnectionProfile()->setFlushForTesting(false);
    demobackend::testing::pointAtBackend(*cmktDb->getSynchronizationProfile(), *backend);
    cmktDb->createDatabase();
    const auto cmktRows = [&](const std::u16string& sql) { return demobackend::testing::columnOf(*cmktDb, sql); };
    for (const char16_t* group : {u"initialSync", u"system"}) {
        db_->synchronize(std::u16string(group));
        cmktDb->synchronize(std::u16string(group));
    }
    EXPECT_TRUE(backend->syncServer().refusals().empty()) << backend->syncServer().refusals().front();
    EXPECT_EQ(cmktRows(u"select \"b\" from \"cmkt_1_0_packageproperties\" where \"a\" = 'protocol_version'"),
              std::vector<std::u16string>{u"4"});
    EXPECT_EQ(column(u"select \"b\" from \"kolva_1_0_packageproperties\" where \"a\" = 'protocol_version'"),
              std::vector<std::u16string>{u"4"});
    // A device asks under the remote id "." (the row of batch 0); its range comes back as a row of batch 1.
    const std::u16string ranges = u"\"first_id\" from \"%s_1_0_keygenerator\" where \"batch_id\" = 1";
    const auto cmktRanges = cmktRows(u"select " + std::u16string(ranges).replace(ranges.find(u"%s"), 2, u"cmkt"));
    const auto kolvaRanges = column(u"select " + std::u16string(ranges).replace(ranges.find(u"%s"), 2, u"kolva"));
    ASSERT_EQ(cmktRanges.size(), 1u) << "its own range only";
    ASSERT_EQ(kolvaRanges.size(), 1u) << "its own range only";
    EXPECT_NE(cmktRanges.front(), kolvaRanges.front());
    EXPECT_NO_THROW(cmkt::ZYR_CMKTKeyGenerator::generateId()) << "the CMKT range is usable";
}

TEST_F(BackendSync, ASubmittedLoadComesBackCompletedAndSurvivesARestart) {
    auto backend = start();
    db_->synchronize(std::u16string(u"SyncGrpPdvLoadCtrl"));
    auto load = ZYR_KOLVAPDV_LDCTRL::getInstance();
    load->setUSERID(u"JGARCIA");
    load->setPDV_NUMBER(u"0000109999");
    load->LOAD_PDV_LDCTRL();
    load->submitPending();
    EXPECT_TRUE(db_->hasPendingOperations());
    db_->synchronize(std::u16string(u"SyncGrpPdvLoadCtrl"));
    ASSERT_TRUE(backend->syncServer().refusals().empty()) << backend->syncServer().refusals().front();

    const auto replays = backend->replays();
    ASSERT_EQ(replays.size(), 1u);
    EXPECT_EQ(replays[0].operation, "LOAD_PDV_LDCTRL");
    EXPECT_EQ(replays[0].component, "KOLVA.PDV_LDCTRL_rs");
    EXPECT_EQ(replays[0].exception, "");
    EXPECT_EQ(column(u"select \"pending\" from kolva_1_0_pdv_ldctrl where \"a\" = '0000109999'"),
              std::vector<std::u16string>{u"0"})
        << "the row is the server's now, not a pending change";
    EXPECT_FALSE(db_->hasPendingOperations());
    EXPECT_EQ(column(u"select count(*) from kolva_1_0_operationreplay"), std::vector<std::u16string>{u"0"});

    // The state file keeps the one table the replay changed; the others are the data set's.
    std::vector<std::string> kept;
    for (const auto& [table, rows] : demobackend::readState(folder_ / "state.json", backend->model()).tables)
        kept.push_back(table);
    EXPECT_EQ(kept, std::vector<std::string>{"kolva_1_0_pdv_ldctrl"});
    const auto changed = backend->rows("kolva_1_0_pdv_ldctrl");
    const auto heads = backend->rows("kolva_1_0_pdv_head");

    // A second start of the back end remembers the load, and every other row as it was; a fresh device receives
    // it.
    backend.reset();
    backend = start();
    bool remembered = false;
    for (const auto& row : backend->rows("kolva_1_0_pdv_ldctrl"))
        remembered = remembered || row[0] == testsupport::SyncValue(std::string("0000109999"));
    EXPECT_TRUE(remembered);
    EXPECT_EQ(backend->rows("kolva_1_0_pdv_ldctrl"), changed);
    EXPECT_EQ(backend->rows("kolva_1_0_pdv_head"), heads);
    EXPECT_FALSE(heads.empty());
    db_->synchronize(std::u16string(u"SyncGrpPdvLoadCtrl"));
    EXPECT_EQ(loads().size(), 9u);
}

// A de-duplication over the back end's plain HTTP port: the answer's status (0 when none came).
long deduplicateOverHttp(uint16_t port, const std::string& body) {
    CURL* curl = curl_easy_init();
    if (!curl)
        return 0;
    const std::string url =
        "http://127.0.0.1:" + std::to_string(port) + "/kolvaetweb/proxy/ActionServletPdv?action=deduplicar";
    std::string answer;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
            static_cast<std::string*>(out)->append(data, size * count);
            return size * count;
        });
    long status = 0;
    if (curl_easy_perform(curl) == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    return status;
}

// A point of sale merged into another, and the back end restarted with its state file. A change of a section row
// of the merged one that the device sends afterwards (its comment) is carried to the one it went into, as a line
// after that one's own; a change of its own row alone is refused with its reason, and the server holds no row of
// it.
TEST_F(BackendSync, AReplayOfAMergedPointOfSaleAfterARestartIsCarriedOrRefused) {
    const std::u16string master = u"0000100003", merged = u"0000100011";
    auto backend = start();
    db_->synchronize(std::u16string(u"SyncGrpPdvData"));
    const auto pdv = kolva::ZYR_KOLVAPDV::findByPrimaryKey(merged);
    ASSERT_TRUE(pdv);
    const auto comments = kolva::ZYR_KOLVAPDV_COMMENT::findByBP_NUMBER(merged);
    ASSERT_TRUE(comments && comments->size() == 1);
    const auto comment = std::dynamic_pointer_cast<kolva::ZYR_KOLVAPDV_COMMENT>(comments->item(0));
    ASSERT_TRUE(comment);
    ASSERT_EQ(deduplicateOverHttp(backend->httpPort(),
                                  R"({"pdvs":[")" + platform::u8(master) + R"(",")" + platform::u8(merged) + R"("]})"),
              200);
    const std::string table = backend->model().entity("PDV", "KOLVA")->table;
    const auto holds = [&](const demobackend::DemoBackend& b, const std::u16string& key) {
        const auto rows = b.rows(table);
        return std::any_of(rows.begin(), rows.end(), [&](const testsupport::SyncRow& r) {
            return std::find(r.begin(), r.end(), testsupport::SyncValue(platform::u8(key))) != r.end();
        });
    };
    ASSERT_FALSE(holds(*backend, merged));

    backend.reset();
    backend = start();
    comment->UPDATE_PDV_COMMENT(u"Cambia de encargado en septiembre.");
    comment->submitPending();
    db_->synchronize(std::u16string(u"SyncGrpPdvData"));
    ASSERT_TRUE(backend->syncServer().refusals().empty()) << backend->syncServer().refusals().front();
    ASSERT_EQ(backend->replays().size(), 1u);
    EXPECT_EQ(backend->replays()[0].exception, "")
        << backend->replays()[0].operation << " of " << backend->replays()[0].component;
    const std::string commentTable = backend->model().entity("PDV_COMMENT", "KOLVA")->table;
    const auto commentRows = backend->rows(commentTable);
    EXPECT_EQ(std::count_if(commentRows.begin(), commentRows.end(),
                            [&](const testsupport::SyncRow& r) {
                                return r[0] == testsupport::SyncValue(platform::u8(master)) &&
                                       r[1] == testsupport::SyncValue(std::string("02")) &&
                                       r[2] ==
                                           testsupport::SyncValue(std::string(" Cambia de encargado en septiembre."));
                            }),
              1)
        << "the comment was not carried to the point of sale it went into";
    const auto carried = kolva::ZYR_KOLVAPDV_COMMENT::find(comment->surrogateKey());
    ASSERT_TRUE(carried);
    EXPECT_EQ(carried->BP_NUMBER(), master);
    EXPECT_FALSE(carried->isPending());

    pdv->UPDATE_PDV_GEN_DATA();
    pdv->submitPending();
    db_->synchronize(std::u16string(u"SyncGrpPdvData"));
    ASSERT_EQ(backend->replays().size(), 2u);
    EXPECT_NE(backend->replays()[1].exception.find("se ha fusionado con el punto de venta " + platform::u8(master)),
              std::string::npos)
        << backend->replays()[1].operation << ": " << backend->replays()[1].exception;
    EXPECT_FALSE(holds(*backend, merged)) << "the replay brought the merged point of sale back to the server";
    EXPECT_TRUE(holds(*backend, master));
}

// A point of sale merged at another device's request (this one never had the answer that names it): its next
// synchronisation of the points of sale takes the merged one's head away (it leaves the lists), and keeps the one
// it was merged into.
TEST_F(BackendSync, APointOfSaleMergedByAnotherDeviceLeavesThisOneAtItsNextSynchronisation) {
    const std::u16string master = u"0000100003", merged = u"0000100011";
    auto backend = start();
    db_->synchronize(std::u16string(u"SyncGrpPdvData"));
    ASSERT_TRUE(kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(merged));
    ASSERT_EQ(deduplicateOverHttp(backend->httpPort(),
                                  R"({"pdvs":[")" + platform::u8(master) + R"(",")" + platform::u8(merged) + R"("]})"),
              200);
    for (int round = 0; round < 2; ++round) {
        db_->synchronize(std::u16string(u"SyncGrpPdvData"));
        EXPECT_FALSE(kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(merged)) << "round " << round;
        EXPECT_TRUE(kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(master)) << "round " << round;
    }
    EXPECT_FALSE(db_->hasPendingOperations());
}

// A state file written before the back end kept only the tables it changed holds every table: the tables that are
// the data set's are served from it again, the one that differs as the file gives it, and the next state file keeps
// only the tables that differ.
TEST_F(BackendSync, AStateFileOfEveryTableKeepsOnlyTheTablesThatDiffer) {
    auto backend = start();
    const std::string loads = "kolva_1_0_pdv_ldctrl", heads = "kolva_1_0_pdv_head";
    demobackend::SavedState old = demobackend::readState(folder_ / "state.json", backend->model());
    const demobackend::KeptTestInputs inputs;
    for (const auto& [table, rows] : inputs.data.rows())
        old.tables.emplace_back(table, backend->rows(table));
    auto changed = backend->rows(loads);
    ASSERT_GT(changed.size(), 1u);
    changed.erase(changed.begin());
    for (auto& [table, rows] : old.tables)
        if (table == loads)
            rows = changed;
    const auto served = backend->rows(heads);
    backend.reset();
    std::ofstream(folder_ / "state.json", std::ios::trunc) << demobackend::stateText(old);

    backend = start();
    EXPECT_EQ(backend->rows(loads), changed);
    EXPECT_EQ(backend->rows(heads), served);
    backend->command("alerta");
    std::set<std::string> kept;
    for (const auto& [table, rows] : demobackend::readState(folder_ / "state.json", backend->model()).tables)
        kept.insert(table);
    EXPECT_EQ(kept, (std::set<std::string>{loads, backend->model().entity("ALERT_ACTIVE", "KOLVA")->table}));
}

TEST_F(BackendSync, TheAlertCommandAddsACriticalAlertThatTheAlertsGroupBrings) {
    using kolva::ZYR_KOLVAALERT_ACTIVE;
    auto backend = start();
    db_->synchronize(std::u16string(u"SyncGrpAlertActive"));
    ASSERT_TRUE(backend->syncServer().refusals().empty()) << backend->syncServer().refusals().front();
    const size_t before = ZYR_KOLVAALERT_ACTIVE::findByPriority(u"1")->size();
    const size_t onThePointOfSale = ZYR_KOLVAALERT_ACTIVE::findByBP(u"0000100001")->size();
    const size_t served = backend->rows("kolva_1_0_alert_active").size();  // the data set's alerts

    EXPECT_TRUE(backend->command("alerta"));
    EXPECT_TRUE(backend->command("alerta"));
    db_->synchronize(std::u16string(u"SyncGrpAlertActive"));
    ASSERT_TRUE(backend->syncServer().refusals().empty()) << backend->syncServer().refusals().front();
    const auto critical = ZYR_KOLVAALERT_ACTIVE::findByPriority(u"1");
    ASSERT_EQ(static_cast<size_t>(critical->size()), before + 2) << "two alerts, two rows";
    // The new ones: keys of their own, above those of the data set's alerts.
    std::shared_ptr<ZYR_KOLVAALERT_ACTIVE> alert;
    for (int32_t i = 0; i < critical->size() && !alert; ++i) {
        const auto candidate = std::dynamic_pointer_cast<ZYR_KOLVAALERT_ACTIVE>(critical->item(i));
        if (candidate->ALERT_ID().rfind(u"A", 0) == 0)
            alert = candidate;
    }
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->STATUS(), u"E0001");
    EXPECT_EQ(alert->BP_NUMBER(), u"0000100001");
    EXPECT_EQ(alert->BP_ROL(), u"ZCRPDV");
    ASSERT_TRUE(alert->EXPIRY_DATE());
    EXPECT_EQ(alert->getLastOperation(), u"") << "a downloaded alert, nothing pending";
    EXPECT_EQ(static_cast<size_t>(ZYR_KOLVAALERT_ACTIVE::findByBP(u"0000100001")->size()), onThePointOfSale + 2);
    const auto id = alert->ALERT_ID();
    EXPECT_TRUE(ZYR_KOLVAALERT_ACTIVE::findByAlertId(id));

    // The state file keeps them: a second start serves the same alerts, and a third one gets a key of its own.
    backend.reset();
    backend = start();
    EXPECT_EQ(backend->rows("kolva_1_0_alert_active").size(), served + 2);
    EXPECT_TRUE(backend->command("alerta"));
    EXPECT_EQ(backend->rows("kolva_1_0_alert_active").size(), served + 3);
    db_->synchronize(std::u16string(u"SyncGrpAlertActive"));
    EXPECT_EQ(static_cast<size_t>(ZYR_KOLVAALERT_ACTIVE::findByPriority(u"1")->size()), before + 3);
}

TEST_F(BackendSync, AFailedReplayIsReportedAndTheChangeIsNotTakenAsTheServers) {
    const auto backend = start();
    backend->scriptReplayFailure("LOAD_PDV_LDCTRL", "Punto de venta bloqueado");
    auto load = ZYR_KOLVAPDV_LDCTRL::getInstance();
    load->setUSERID(u"JGARCIA");
    load->setPDV_NUMBER(u"0000108888");
    load->LOAD_PDV_LDCTRL();
    load->submitPending();
    db_->synchronize(std::u16string(u"SyncGrpPdvLoadCtrl"));
    const auto replays = backend->replays();
    ASSERT_EQ(replays.size(), 1u);
    EXPECT_EQ(replays[0].exception, "Punto de venta bloqueado");
    EXPECT_EQ(column(u"select count(*) from kolva_1_0_pdv_ldctrl where \"a\" = '0000108888' and \"pending\" = 0"),
              std::vector<std::u16string>{u"0"});
    for (const auto& row : backend->rows("kolva_1_0_pdv_ldctrl"))
        EXPECT_NE(row[0], testsupport::SyncValue(std::string("0000108888")));
}

TEST_F(BackendSync, WithAsynchronousReplayTheResultComesWithTheNextSynchronisation) {
    const auto backend = start(/*asyncReplay=*/true);
    auto load = ZYR_KOLVAPDV_LDCTRL::getInstance();
    load->setUSERID(u"JGARCIA");
    load->setPDV_NUMBER(u"0000107777");
    load->LOAD_PDV_LDCTRL();
    load->submitPending();
    db_->synchronize(std::u16string(u"SyncGrpPdvLoadCtrl"));
    ASSERT_EQ(backend->replays().size(), 1u);
    EXPECT_EQ(column(u"select \"pending\" from kolva_1_0_pdv_ldctrl where \"a\" = '0000107777'"),
              std::vector<std::u16string>{u"1"})
        << "the upload is taken, its result waits for the completion message's synchronisation";
    db_->synchronize(std::u16string(u"SyncGrpPdvLoadCtrl"));
    EXPECT_EQ(column(u"select \"pending\" from kolva_1_0_pdv_ldctrl where \"a\" = '0000107777'"),
              std::vector<std::u16string>{u"0"});
    EXPECT_EQ(backend->replays().size(), 1u) << "answered once";
}

// A deferral scripted: the synchronisation that uploads the replay takes it (the device sends it no more) and
// answers without its completion, so the change stays pending on the device; the following synchronisation brings
// the answer. The replay runs once. A deferral of every replay of the next upload, or of one operation's next
// replay, keeps the load's answer back; a deferral of another operation leaves it to come at once.
TEST_F(BackendSync, ADeferredReplayAnswerComesWithTheFollowingSynchronisation) {
    const auto backend = start();
    const struct {
        const char* deferred;  // the operation named; "" every replay of the next upload
        const char16_t* pdv;
        bool waits;
    } cases[] = {
        {"", u"0000107701", true},
        {"LOAD_PDV_LDCTRL", u"0000107702", true},
        {"PLAN_ACTVT", u"0000107703", false},
    };
    size_t replayed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deferred);
        backend->deferReplayAnswers(c.deferred);
        auto load = ZYR_KOLVAPDV_LDCTRL::getInstance();
        load->setUSERID(u"JGARCIA");
        load->setPDV_NUMBER(c.pdv);
        load->LOAD_PDV_LDCTRL();
        load->submitPending();
        const std::u16string pending =
            u"select \"pending\" from kolva_1_0_pdv_ldctrl where \"a\" = '" + std::u16string(c.pdv) + u"'";
        db_->synchronize(std::u16string(u"SyncGrpPdvLoadCtrl"));
        ASSERT_TRUE(backend->syncServer().refusals().empty()) << backend->syncServer().refusals().front();
        EXPECT_EQ(backend->replays().size(), ++replayed) << "the upload was taken and replayed";
        EXPECT_EQ(column(pending), std::vector<std::u16string>{c.waits ? u"1" : u"0"});
        db_->synchronize(std::u16string(u"SyncGrpPdvLoadCtrl"));
        EXPECT_EQ(column(pending), std::vector<std::u16string>{u"0"}) << "the answer came";
        EXPECT_FALSE(db_->hasPendingOperations());
        db_->synchronize(std::u16string(u"SyncGrpPdvLoadCtrl"));
        EXPECT_EQ(column(pending), std::vector<std::u16string>{u"0"});
        EXPECT_EQ(backend->replays().size(), replayed) << "replayed once";
    }
}

// The searches by partner: the row that carried each search goes, and the data set's answers for the partners
// listed come down in "SyncGrpFIStatusVOQ" (a partner without answers adds nothing); the answers are not the
// server's rows, so a later synchronisation of the group brings nothing new.
TEST_F(BackendSync, TheCreditAndDebtSearchesBringTheAnswersForThePartnersAsked) {
    using kolva::ZYR_KOLVACREDIT_LIMIT_VOQ;
    using kolva::ZYR_KOLVADEBT_VOQ;
    using kolva::ZYR_KOLVAZ_CRM_SFINAN_CLIENTE_I_PARTNER;
    const auto backend = start();
    const auto partners = [](std::initializer_list<const char16_t*> numbers) {
        auto list = objectlayer::ZYRObjectList::getInstance();
        for (const char16_t* number : numbers) {
            auto partner = ZYR_KOLVAZ_CRM_SFINAN_CLIENTE_I_PARTNER::getInstance();
            partner->setKUNNR(number);
            list->add(partner);
        }
        return list;
    };
    const auto debts = ZYR_KOLVADEBT_VOQ::getInstance();
    debts->DEBT_VOQ_SEARCH(partners({u"0000100001", u"0000100003"}));
    debts->submitPending();
    const auto limits = ZYR_KOLVACREDIT_LIMIT_VOQ::getInstance();
    limits->CREDIT_LIMIT_VOQ_SEARCH(partners({u"0000100002"}));
    limits->submitPending();
    db_->synchronize(std::u16string(u"SyncGrpFIStatusVOQ"));
    ASSERT_TRUE(backend->syncServer().refusals().empty()) << backend->syncServer().refusals().front();
    EXPECT_FALSE(db_->hasPendingOperations());

    const std::vector<std::u16string> expectedDebts = {u"1400012345,1250.40,EUR,RV", u"1400012399,318.75,EUR,RV"};
    const auto debtRows = [&] {
        return rows(u"select \"a\", cast(\"e\" as numeric(12,2)), \"c\", \"d\" from kolva_1_0_debt_voq order by \"a\"", 4);
    };
    EXPECT_EQ(debtRows(), expectedDebts) << "partner 0000100001's two debts; 0000100003 owes nothing";
    EXPECT_EQ(rows(u"select cast(\"a\" as numeric(12,2)), cast(\"b\" as numeric(12,2)), \"c\" from kolva_1_0_credit_limit_voq", 3),
              std::vector<std::u16string>{u"3000.00,86.10,EUR"});
    EXPECT_EQ(column(u"select count(*) from kolva_1_0_debt_voq where \"pending\" <> 0"), std::vector<std::u16string>{u"0"});

    db_->synchronize(std::u16string(u"SyncGrpFIStatusVOQ"));
    EXPECT_EQ(debtRows(), expectedDebts) << "answered once, not served again";
}

using demobackend::testing::ReplayResults;

// The fault points at which the server has committed the upload and the device does not receive the answer.
std::vector<testsupport::SyncFaultPoint> faultsAfterTheCommit() {
    std::vector<testsupport::SyncFaultPoint> points;
    for (const auto& point : testsupport::kSyncFaultPoints) {
        testsupport::SyncPlan plan;
        point.arm(plan);
        using testsupport::SyncFault;
        if (point.fails && (plan.dropAtByte || plan.fault == SyncFault::afterCommit ||
                            plan.fault == SyncFault::inDownload || plan.fault == SyncFault::garbleAnswer ||
                            plan.fault == SyncFault::garbleDownload))
            points.push_back(point);
    }
    return points;
}

// A submitted load whose synchronisation breaks after the back end committed it: the next good synchronisation
// brings the answer, applied once, with the back end restarted in between or not; once the device has dropped the
// completed replay, the back end stops sending it.
class BackendSyncFault : public BackendSync,
                         public ::testing::WithParamInterface<std::tuple<testsupport::SyncFaultPoint, bool>> {};

TEST_P(BackendSyncFault, TheNextSynchronisationBringsTheReplaysAnswerOnce) {
    const auto& [point, restart] = GetParam();
    auto backend = start();
    const auto results = std::make_shared<ReplayResults>();
    db_->registerCallbackHandler(results);
    auto load = ZYR_KOLVAPDV_LDCTRL::getInstance();
    load->setUSERID(u"JGARCIA");
    load->setPDV_NUMBER(u"0000109999");
    load->LOAD_PDV_LDCTRL();
    load->submitPending();

    testsupport::SyncPlan plan;
    plan.fragmentPayload = 60;  // the answer spans fragments, so a cut inside the download has one to cut
    point.arm(plan);
    backend->syncServer().setPlan(plan);  // the next session only
    bool failed = false;
    try {
        db_->synchronize(std::u16string(u"SyncGrpPdvLoadCtrl"));
    } catch (const std::exception&) {
        failed = true;
    }
    EXPECT_TRUE(failed) << "the faulted synchronisation reports its failure";
    if (restart) {
        backend.reset();
        backend = start();
    }

    db_->synchronize(std::u16string(u"SyncGrpPdvLoadCtrl"));
    ASSERT_TRUE(backend->syncServer().refusals().empty()) << backend->syncServer().refusals().front();
    EXPECT_EQ(results->successes, 1) << "the answer is applied once";
    EXPECT_EQ(results->failures, 0);
    EXPECT_FALSE(db_->hasPendingOperations());
    EXPECT_EQ(column(u"select count(*) from kolva_1_0_operationreplay"), std::vector<std::u16string>{u"0"})
        << "no replay waits for its answer";
    EXPECT_EQ(column(u"select \"pending\" from kolva_1_0_pdv_ldctrl where \"a\" = '0000109999'"),
              std::vector<std::u16string>{u"0"});
    EXPECT_EQ(demobackend::readState(folder_ / "state.json", backend->model()).answered.size(), 1u)
        << "answered once";
    size_t held = 0;
    for (const auto& row : backend->rows("kolva_1_0_pdv_ldctrl"))
        held += row[0] == testsupport::SyncValue(std::string("0000109999")) ? 1 : 0;
    EXPECT_EQ(held, 1u);

    // The device's deletion of the completed replay reaches the back end: later downloads leave it out.
    db_->synchronize(std::u16string(u"SyncGrpPdvLoadCtrl"));
    db_->synchronize(std::u16string(u"SyncGrpPdvLoadCtrl"));
    EXPECT_EQ(results->successes, 1);
    EXPECT_TRUE(demobackend::readState(folder_ / "state.json", backend->model()).unconfirmed.empty())
        << "no answer is kept for sending again";
}

INSTANTIATE_TEST_SUITE_P(AfterTheCommit, BackendSyncFault,
                         ::testing::Combine(::testing::ValuesIn(faultsAfterTheCommit()), ::testing::Bool()),
                         [](const auto& info) {
                             return testsupport::syncTestName(std::get<0>(info.param).what) +
                                    (std::get<1>(info.param) ? "_restarted" : "");
                         });

}  // namespace

// The application synchronises through the relay path of its farm ("url_suffix=/qvt_relay_server/client/
// rs_client.dll/0") and compresses: the back end answers there as on the bare path.
TEST_F(BackendSync, TheFarmsRelayPathSynchronisesLikeTheBarePath) {
    const auto backend = start();
    db_->getSynchronizationProfile()->setNetworkStreamParams(
        std::u16string(u"url_suffix=/qvt_relay_server/client/rs_client.dll/0"));
    db_->getSynchronizationProfile()->setZlibCompression(true);
    db_->synchronize(std::u16string(u"SyncGrpPdvLoadCtrl"));
    EXPECT_TRUE(backend->syncServer().refusals().empty()) << backend->syncServer().refusals().front();
    EXPECT_EQ(loads().size(), 8u);
}

// A synchronisation waiting for a server that stopped answering ends once synchronisations are switched off (what
// the start-up does when the application quits), with nothing received; switched on again, the next one runs.
TEST_F(BackendSync, SwitchingSynchronisationsOffEndsOneThatWaitsForTheServer) {
    const auto backend = start();
    auto hold = std::make_shared<testsupport::SyncHold>();
    testsupport::SyncPlan plan;
    plan.compression = plan.compressionOptional = true;
    plan.hold = hold;
    backend->syncServer().setPlan(plan);
    std::thread syncing([&] {
        try {
            db_->synchronize(std::u16string(u"SyncGrpPdvLoadCtrl"));
        } catch (const std::exception&) {
            // an interrupted synchronisation may report itself either way; what counts is that it ends
        }
    });
    hold->waitArrived();  // the request is out; the answer never comes while the hold lasts
    db_->disableSync();
    syncing.join();  // returns while the server still holds the answer
    EXPECT_TRUE(loads().empty());
    hold->release();

    db_->enableSync();
    plan.hold.reset();
    backend->syncServer().setPlan(plan);
    db_->synchronize(std::u16string(u"SyncGrpPdvLoadCtrl"));
    EXPECT_EQ(loads().size(), 8u);
}
