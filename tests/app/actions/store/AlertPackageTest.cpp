// The alert screens over the data set's alerts, synchronised from the demo back end into a KOLVA database: the
// four priorities of the overview, the detail's titles and permissions, the history by month, and the operations that
// answering and closing record in the package.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/actions/AlertData.h"
#include "app/actions/AlertLists.h"
#include "app/actions/AlertLooks.h"
#include "app/actions/MainTableViewController.h"
#include "app/actions/XoAlertDetail.h"
#include "app/shell/AppContext.h"
#include "packages/kolva/Alerts.h"
#include "packages/kolva/KolvaTestPackage.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"
#include "platform/ui/fake/FakeAlertPresenter.h"
#include "platform/ui/fake/FakeNavigator.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoHandlers.h"
#include "support/demobackend/DemoTestOptions.h"

namespace app::testing {
namespace {

namespace fs = std::filesystem;
using kolva::ZYR_KOLVAA_ALERT_COMMENTS;
using kolva::ZYR_KOLVAA_ALERT_RESULTS;
using kolva::ZYR_KOLVAALERT_ACTIVE;

class AlertPackageTest : public kolva::testing::KolvaFixture {
  protected:
    void SetUp() override {
        kolva::testing::KolvaFixture::SetUp();
        AppContext c;
        c.timeZone = platform::TimeZone::gmt();
        c.clock = &clock_;
        c.navigator = &navigator_;
        c.alerts = &alerts_;
        scope_ = std::make_unique<ScopedAppContext>(std::move(c));
        backend_ = demobackend::startPlainBackendFor(*db_, std::filesystem::path(home_.path()) / "backend");
        for (const auto* group : {u"SyncGrpAlertActive", u"SyncGrpCustData", u"SyncGrpPdvData", u"SyncGrpResellerData"})
            db_->synchronize(std::u16string(group));
        ASSERT_TRUE(backend_->syncServer().refusals().empty()) << backend_->syncServer().refusals().front();
    }
    void TearDown() override {
        backend_.reset();
        scope_.reset();
        kolva::testing::KolvaFixture::TearDown();
    }

    // The back end's day.
    platform::ManualClock clock_{*platform::Calendar::gmt().date(2015, 3, 2, 12)};
    std::shared_ptr<AlertData> data_ = packageAlertData();
    ui::fake::FakeNavigator navigator_;
    ui::fake::FakeAlertPresenter alerts_;
    std::unique_ptr<ScopedAppContext> scope_;
    std::unique_ptr<demobackend::DemoBackend> backend_;
};

TEST_F(AlertPackageTest, TheDataSetFillsAllFourPriorities) {
    auto overview = std::make_shared<MainTableViewController>(data_);
    ASSERT_EQ(overview->getCurrentSections(), 4);
    EXPECT_EQ(overview->titleForSection(0), u"Prioridad Crítica");
    EXPECT_EQ(overview->titleForSection(3), u"Prioridad Baja");
    std::vector<int> sizes;
    for (int s = 0; s < 4; ++s)
        sizes.push_back(overview->cardList(s)->numberOfCards());
    // 2 critical, 3 high, 4 medium and the alert of a partner not on the device, 3 low; the closed ones left out.
    EXPECT_EQ(sizes, (std::vector<int>{2, 3, 5, 3}));
    EXPECT_EQ(overview->contadorElementos(), 13);
    EXPECT_EQ(overview->cardList(0)->cardAt(0)->name, u"Bar Sol") << "the later expiry first";
    EXPECT_EQ(overview->cardList(0)->cardAt(1)->name, u"Cervecería El Grifo");
}

TEST_F(AlertPackageTest, TheDetailAndTheHistoryReadTheDataSet) {
    struct Case {
        const char16_t* id;
        std::u16string title;
        bool permitted;
    };
    const Case cases[] = {
        {u"0008000002", u"Alerta de Cervecería El Grifo (2º Repetición)", true},
        {u"0008000004", u"Alerta de Distribuciones Levante S.L.", false},  // ZT10/Z03: "2"
        {u"0008000005", u"Alerta de Restaurante Casa Pepe", true},
        {u"0008000013", u"Alerta", true},
    };
    for (const auto& c : cases) {
        XoAlertDetail d(c.id, u"activa", data_);
        EXPECT_EQ(d.title(), c.title) << platform::u8(c.id);
        EXPECT_EQ(d.permiso(), c.permitted) << platform::u8(c.id);
    }
    const XoAlertRespon managers(data_->responsibles(u"0008000001"));
    ASSERT_EQ(managers.numberOfSections(), 2);
    EXPECT_EQ(managers.header(1)->title, u"Gestor Activación");
    EXPECT_EQ(XoHDetail(*data_->byId(u"0008000005"), nullptr, data_).sComment(),
              u"Comentario: caducidad del acuerdo especial.");

    XoAlertHistory history(u"0000100001", data_);
    ASSERT_EQ(history.numberOfSections(), 12);
    // March 2015 back to April 2014: the closed alerts of the eleven months before this one but September, the
    // open ones of February.
    std::vector<std::u16string> titles;
    std::vector<size_t> sizes;
    for (int s = 0; s < history.numberOfSections(); ++s) {
        titles.push_back(history.header(s)->title);
        sizes.push_back(history.meses()[static_cast<size_t>(s)].items.size());
    }
    EXPECT_EQ(titles,
              (std::vector<std::u16string>{u"Marzo", u"Febrero", u"Enero", u"Diciembre", u"Noviembre", u"Octubre",
                                           u"Septiembre", u"Agosto", u"Julio", u"Junio", u"Mayo", u"Abril"}));
    EXPECT_EQ(sizes, (std::vector<size_t>{0, 3, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}));
}

// The full list's facts, read for the whole list, are those the alert-by-alert reads give: for a few alerts (their
// keys bound as a list) and for many (the tables read whole), with a result created here and one deleted here.
TEST_F(AlertPackageTest, TheListFactsOfManyAlertsAreThoseOfEachAlert) {
    std::vector<AlertRow> open;
    for (const auto* priority : {u"1", u"3", u"5", u"9"})
        for (auto& a : data_->byPriority(priority))
            open.push_back(std::move(a));
    ASSERT_FALSE(open.empty());
    const auto expiry = std::find_if(open.begin(), open.end(), [](const AlertRow& a) { return alerts::isExpiry(a); });
    ASSERT_NE(expiry, open.end()) << "the data set has an expiry alert";
    data_->addResult(expiry->alertId, {u"ZT22", u"R10", u"ZAR3", u"Acuerdo renovado", u"Acuerdos"});
    const auto answered = std::find_if(open.begin(), open.end(), [&](const AlertRow& a) {
        return alerts::isExpiry(a) && a.alertId != expiry->alertId && !data_->results(a.alertId).empty();
    });
    if (answered != open.end())
        data_->deleteResult(answered->alertId, data_->results(answered->alertId).at(0).key);

    std::vector<AlertRow> many;
    while (many.size() < 100)
        many.insert(many.end(), open.begin(), open.end());
    for (const auto* list : {&open, &many}) {
        const auto facts = data_->listFacts(*list);
        ASSERT_EQ(facts, data_->AlertData::listFacts(*list)) << list->size() << " alerts";
        EXPECT_TRUE(std::any_of(facts.begin(), facts.end(), [](const AlertListFacts& f) { return f.hasLiveResult; }));
        EXPECT_TRUE(std::any_of(facts.begin(), facts.end(), [](const AlertListFacts& f) {
            return f.pointOfSaleName == std::optional<std::u16string>(u"Bar Sol");
        }));
    }
}

TEST_F(AlertPackageTest, AnsweringRecordsTheNamedOperations) {
    const std::u16string id = u"0008000001";
    const AlertResultChoice r02{u"ZT10", u"R02", u"ZAR1", u"Resuelta por teléfono", u"Resolución"};
    data_->addResult(id, r02);
    auto results = data_->results(id);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].pending);
    EXPECT_EQ(ZYR_KOLVAA_ALERT_RESULTS::getPendingObjects()->size(), 1);
    // A result created here and not sent: deleting withdraws the create.
    data_->deleteResult(id, results[0].key);
    EXPECT_TRUE(data_->results(id).empty());
    EXPECT_EQ(ZYR_KOLVAA_ALERT_RESULTS::getPendingObjects()->size(), 0);

    // A downloaded result: deleting records the delete.
    const std::u16string answered = u"0008000003";
    const auto downloaded = data_->results(answered);
    ASSERT_EQ(downloaded.size(), 1u);
    data_->deleteResult(answered, downloaded[0].key);
    EXPECT_TRUE(alerts::liveResults(*data_, answered).empty());

    const auto comments = data_->comments(id);
    ASSERT_EQ(comments.size(), 1u);
    data_->updateComment(id, comments[0].key, u"Visto con el encargado");
    EXPECT_EQ(data_->comments(id)[0].updateText, std::optional<std::u16string>(u"Visto con el encargado"));

    EXPECT_FALSE(data_->alertPending(id));
    data_->closeAlert(id, platform::Date::now());
    EXPECT_TRUE(data_->alertPending(id));
    const auto closed = ZYR_KOLVAALERT_ACTIVE::findByAlertId(id);
    EXPECT_EQ(closed->STATUS(), u"E0003");
    EXPECT_TRUE(closed->isUpdated()) << "ALERT_CLOSE is the alert's update";
    EXPECT_TRUE(closed->CLOUSURE_DATE());
}

// The expiry alert saved twice with "Grabar" before the next synchronisation, each save submitted on its own (the
// comment, then the result chosen): both replays of the alert travel in one upload, and the synchronisation that
// carries them ends well, leaves nothing waiting on the device and the back end with both changes.
TEST_F(AlertPackageTest, TwoSubmissionsOfOneAlertInOneSynchronisationBothReachTheBackEnd) {
    const std::u16string id = u"0008000005";
    const std::u16string text = u"Renovación acordada con el dueño";
    const auto comments = data_->comments(id);
    if (comments.empty())
        data_->upsertComment(id, text);
    else
        data_->updateComment(id, comments.front().key, text);
    data_->submit(id);
    const auto alert = data_->byId(id);
    ASSERT_TRUE(alert && alert->type);
    const auto choices = data_->resultChoices(*alert->type);
    ASSERT_EQ(choices.size(), 1u) << "the expiry alert's one result";
    data_->addResult(id, choices.front());
    data_->submit(id);

    EXPECT_NO_THROW(db_->synchronize(std::u16string(u"SyncGrpAlertActive")));
    EXPECT_FALSE(data_->alertPending(id));
    const auto results = data_->results(id);
    EXPECT_TRUE(std::none_of(results.begin(), results.end(), [](const AlertResult& r) { return r.pending; }))
        << "a result still waits for its answer";
    EXPECT_EQ(ZYR_KOLVAA_ALERT_COMMENTS::getPendingObjects()->size(), 0);

    const auto served = [&](const char* entityName, const char* attribute) {
        const demobackend::ModelEntity* entity = backend_->model().entity(entityName, "KOLVA");
        std::vector<std::string> out;
        for (const auto& row : backend_->rows(entity->table))
            if (demobackend::valueText(row[static_cast<size_t>(entity->attribute("ALERT_ID")->columnNumber)]) ==
                "0008000005")
                out.push_back(
                    demobackend::valueText(row[static_cast<size_t>(entity->attribute(attribute)->columnNumber)]));
        return out;
    };
    EXPECT_EQ(served("A_ALERT_COMMENTS", "TEXT"), std::vector<std::string>{"Renovación acordada con el dueño"});
    EXPECT_EQ(served("A_ALERT_RESULTS", "RESULT_CODE"), std::vector<std::string>{"R10"});
}

}  // namespace
}  // namespace app::testing
