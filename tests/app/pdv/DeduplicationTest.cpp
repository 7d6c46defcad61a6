// The de-duplication without a window: the selection of header cards, the request sent on the shared session to
// the back end's https address, the messages of every kind of answer, and the local deletions, which only ever
// touch the keys that were sent.
#include <gtest/gtest.h>

#include <mutex>
#include <set>

#include "DetailFixture.h"
#include "app/pdv/PVControllerMultiSelect.h"
#include "app/pdv/PVRootView.h"
#include "app/shell/BackendFixture.h"
#include "platform/core/Object.h"

namespace app::testing {
namespace {

// Drives the multi-select controller with posted notifications and scripted HTTP answers, and
// tests the answer parser on its own. A test opens the controller on a first key, adds or removes
// cards through select(), scripts an answer and then calls deduplicate(), which presses the button
// and waits for the closing dialog. The recording store and list keep what the controller did to
// local data and to its delegate. The script has to be in place before the button is pressed.
const std::string kPath = "/kolvaetweb/proxy/ActionServletPdv";
const std::u16string kServer = u"Error del servidor. Por favor, inténtelo en otro momento.";

// Keeps keys in sets, so a key deleted twice shows once and the order of deletions is not
// recorded. The lock lets a test poll while another thread may still be inserting.
class RecordingDedupStore : public PdvDedupStore {
  public:
    // Reports success for each key, so the controller sees head deletions that work.
    bool deleteHead(const std::u16string& key) override {
        std::lock_guard<std::mutex> lock(mutex_);
        heads_.insert(key);
        return true;
    }
    void deleteLoadControls(const std::u16string& key) override {
        std::lock_guard<std::mutex> lock(mutex_);
        loadControls_.insert(key);
    }
    // Returns a copy made under the lock, which later insertions cannot change.
    std::set<std::u16string> heads() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return heads_;
    }
    std::set<std::u16string> loadControls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return loadControls_;
    }

  private:
    mutable std::mutex mutex_;
    std::set<std::u16string> heads_, loadControls_;
};

// One vector for the three callbacks, so a test can compare their order as well as their presence.
class RecordingList : public PVControllerMultiSelectDelegate {
  public:
    std::vector<std::string> calls;
    void exitEditMode() override { calls.push_back("exitEditMode"); }
    void completeReloadTableView() override { calls.push_back("completeReloadTableView"); }
    void resetDetailView() override { calls.push_back("resetDetailView"); }
};

class DeduplicationTest : public BackendTest {
  protected:
    void SetUp() override {
        BackendTest::SetUp();
        platform::MainQueue::setMainThread();
        PdvDetailServices s;
        s.store = std::make_shared<TableDetailStore>();
        s.checkNetwork = [] { return false; };
        s.connectionStatus = [] { return 0; };
        PdvDetailServices::install(std::move(s));
    }
    void TearDown() override {
        // Replaces the services with empty ones, so the store and lambdas of this test are not
        // left installed for the next.
        PdvDetailServices::install({});
        BackendTest::TearDown();
    }
    std::shared_ptr<PVControllerMultiSelect> open(const std::u16string& first) {
        auto s = std::make_shared<PVControllerMultiSelect>(first, dedupStore_);
        // Set before the push, so the delegate is already there when the screen appears.
        s->setDelegate(&list_);
        navigator_.push(ui::Pane::detail, s, false);  // appearing adds the first card
        return s;
    }
    // Adds a card by default; passing kRemovePdV as the name takes one away. The row travels as a
    // boxed 64-bit integer under indexPath.
    void select(const std::u16string& key, int row = 0, const char16_t* name = PVRootView::kAddPdV) {
        auto info = std::make_shared<platform::DictionaryBox>();
        info->set(u"idPdV", platform::box(key));
        info->set(u"indexPath", platform::box(static_cast<int64_t>(row)));
        AppContext::current().notificationCenter().post(platform::Notification{name, nullptr, info});
    }
    // Runs "Deduplicar" and waits for the dialog that ends it.
    const ui::AlertSpec* deduplicate(PVControllerMultiSelect& s) {
        // Without this, a dialog left from an earlier step would end the wait at once and be taken
        // for the new one. On a timeout the result is null, which callers that read the dialog
        // must check.
        alerts_.clear();
        s.btnDeduplicarPressed();
        EXPECT_TRUE(waitUntil([&] { return alerts_.pending() != nullptr; }));
        return alerts_.pending();
    }

    std::shared_ptr<RecordingDedupStore> dedupStore_ = std::make_shared<RecordingDedupStore>();
    RecordingList list_;
};

TEST_F(DeduplicationTest, OneSelectedIsNotEnough) {
    auto s = open(u"0000100001");
    s->btnDeduplicarPressed();
    // Checked without waiting: the refusal has to be raised within the button call itself, and
    // nothing may be sent.
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->title, u"Error");
    EXPECT_EQ(alerts_.pending()->message, u"Debe tener seleccionado al menos dos puntos de venta para deduplicar");
    EXPECT_EQ(alerts_.pending()->buttons, (std::vector<std::u16string>{u"OK"}));
    EXPECT_TRUE(session_.sent().empty());
    EXPECT_EQ(s->title(), u"Seleccione para deduplicar");
}

TEST_F(DeduplicationTest, ASixthIsRefusedAndDeselectingChangesTheFirstKey) {
    auto s = open(u"0000100001");
    std::vector<std::u16string> refused;
    auto& center = AppContext::current().notificationCenter();
    // Declared after the vector its lambda refers to, so the observer is removed before the vector
    // is destroyed.
    platform::ScopedObserver o(
        center,
        center.addObserver(std::u16string(PVRootView::kDemasiadosPdvs), nullptr, [&](const platform::Notification& n) {
            refused.push_back(n.userInfo->get(u"indexPath")->description());
        }));
    // The loop index is both the last digit of the key and the row. With the card from open(),
    // keys 2 to 5 make five; key 6 is refused, and the refusal hands back its row, 6.
    for (int i = 2; i <= 6; ++i)
        select(u"000010000" + std::u16string(1, static_cast<char16_t>(u'0' + i)), i);
    EXPECT_EQ(s->listaDeHeaders().size(), 5U);
    EXPECT_EQ(refused, (std::vector<std::u16string>{u"6"}));
    // Removing the first card moves the next one to the front, so the request below carries keys 2
    // to 5 in the order of selection. They stay strings, which keeps their leading zeros.
    select(u"0000100001", 0, PVRootView::kRemovePdV);
    EXPECT_EQ(s->keys().front(), u"0000100002");
    // Any answer that ends in a dialog would do, as only the request is examined here.
    session_.script(kPath, ScriptedSession::status(500));
    deduplicate(*s);
    const auto sent = session_.sent();
    ASSERT_EQ(sent.size(), 1U);
    const auto& r = sent[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.url, "https://kolvaet.example.com/kolvaetweb/proxy/ActionServletPdv?action=deduplicar");
    EXPECT_EQ(r.body, R"({"pdvs":["0000100002","0000100003","0000100004","0000100005"]})");
    EXPECT_NE(std::find(r.headers.begin(), r.headers.end(),
                        std::pair<std::string, std::string>{"Accept", "application/json"}),
              r.headers.end());
}

TEST(DeduplicationAnswer, Messages) {
    const std::vector<std::u16string> sent = {u"A", u"B"};
    // An absent or empty resultCode gets its own message, while a value of the wrong type gives
    // the bare server text. Without a response, the transport text is appended if there is one;
    // otherwise the answer counts as null, as do an empty body, HTML and a JSON array.
    const struct {
        int status;
        bool responded;
        std::string body;
        std::u16string transport;
        bool success;
        std::u16string message;
    } cases[] = {
        {200, true, R"({"resultCode":"E"})", u"", false, u"No se ha realizado la deduplicación. "},
        {200, true, R"({"resultCode":"E","resultMessage":"PdV bloqueado"})", u"", false,
         u"No se ha realizado la deduplicación. PdV bloqueado"},
        {200, true, R"({"resultCode":"S","maestro":"A","pdvs":["B"]})", u"", true,
         u"La deduplicación se ha iniciado correctamente. El PdV designado como maestro es A.  \nLos datos de "
         u"cabecera del PdV maestro serán actualizados mañana"},
        {500, true, "", u"", false, kServer + u" (ResultCode != 200)"},
        {0, false, "", u"Could not connect to server", false, kServer + u" - Could not connect to server"},
        {0, false, "", u"", false, kServer + u" (Respuesta nula)"},
        {200, true, "", u"", false, kServer + u" (Respuesta nula)"},
        {200, true, "<html>", u"", false, kServer + u" (Respuesta nula)"},
        {200, true, "[1]", u"", false, kServer + u" (Respuesta nula)"},
        {200, true, R"({"maestro":"A"})", u"", false, kServer + u" (No se encuentra el código del resultado)"},
        {200, true, R"({"resultCode":""})", u"", false, kServer + u" (No se encuentra el código del resultado)"},
        {200, true, R"({"resultCode":7,"pdvs":["B"]})", u"", false, kServer},
        {200, true, R"({"resultCode":"S","pdvs":"B"})", u"", false, kServer},
        {200, true, R"({"resultCode":"S","pdvs":["B",3]})", u"", false, kServer},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const auto out = dedup::readAnswer(c.status, c.responded, c.body, c.transport, sent);
        EXPECT_EQ(out.success, c.success) << "case " << i;
        EXPECT_EQ(out.message, c.message) << "case " << i;
        // A failure must not leave a partial list: for "pdvs":["B",3] the valid B is dropped too,
        // although the code is "S".
        if (!out.success) {
            EXPECT_TRUE(out.toDelete.empty()) << "case " << i;
        }
    }
}

// Of B, Z, B, A, the repeated B is kept once and the order of first mention stays. Z was not sent,
// so it lands in refused and is named in the message. A is deleted even though it is also the
// maestro, because having been sent is what counts.
TEST(DeduplicationAnswer, OnlySentKeysAreDeleted) {
    const auto out =
        dedup::readAnswer(200, true, R"({"resultCode":"S","maestro":"A","pdvs":["B","Z","B","A"]})", u"", {u"A", u"B"});
    ASSERT_TRUE(out.success);
    EXPECT_EQ(out.toDelete, (std::vector<std::u16string>{u"B", u"A"}));
    EXPECT_EQ(out.refused, (std::vector<std::u16string>{u"Z"}));
    EXPECT_NE(out.message.find(u"Z"), std::u16string::npos);
}

TEST_F(DeduplicationTest, SuccessDeletesTheNamedKeysAndLeavesTheSelection) {
    auto s = open(u"0000100001");
    select(u"0000100002");
    select(u"0000100003");
    session_.script(kPath, ScriptedSession::status(200, R"({"resultCode":"S","resultMessage":"Deduplicación iniciada",)"
                                                        R"("maestro":"0000100001",)"
                                                        R"("pdvs":["0000100002","0000100003","0000199999"]})"));
    const auto* spec = deduplicate(*s);
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->title, u"Información");
    // The server's resultMessage sits between the maestro sentence and the line break; without
    // one, two spaces remain there.
    EXPECT_NE(spec->message.find(u"El PdV designado como maestro es 0000100001. Deduplicación iniciada \n"),
              std::u16string::npos);
    // The dialog may appear before the deletions are done, hence the wait. The heads are then
    // compared without a wait of their own, which relies on them being deleted no later than the
    // load controls. Key 0000199999 was never selected and must be in neither set.
    ASSERT_TRUE(waitUntil([&] { return dedupStore_->loadControls().size() == 2; }));
    EXPECT_EQ(dedupStore_->heads(), (std::set<std::u16string>{u"0000100002", u"0000100003"}));
    EXPECT_EQ(dedupStore_->loadControls(), (std::set<std::u16string>{u"0000100002", u"0000100003"}));
    // The table is reloaded before edit mode ends, and the detail view is reset last.
    EXPECT_EQ(list_.calls, (std::vector<std::string>{"completeReloadTableView", "exitEditMode", "resetDetailView"}));
    EXPECT_FALSE(s->waitingText());
}

TEST_F(DeduplicationTest, AnErrorDeletesNothing) {
    auto s = open(u"0000100001");
    select(u"0000100002");
    // The answer names a key that was sent, so it is the "E" alone that must prevent the deletion.
    session_.script(kPath, ScriptedSession::status(200, R"({"resultCode":"E","pdvs":["0000100002"]})"));
    const auto* spec = deduplicate(*s);
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->title, u"Error");
    EXPECT_EQ(spec->message, u"No se ha realizado la deduplicación. ");
    EXPECT_TRUE(dedupStore_->heads().empty());
    // Edit mode is left after an error too, but without the table reload that a success brings.
    EXPECT_EQ(list_.calls, (std::vector<std::string>{"exitEditMode", "resetDetailView"}));
}

}  // namespace
}  // namespace app::testing
