// The keys that devices draw for their new rows against the demo back end, through the package's own
// synchronisation: a contact person created offline on each device of one user (each device a KOLVA database in a
// home of its own), across starts that run only the start-up synchronisations, a kill right after a key was drawn
// (a forked child), and the devices synchronising in either order. Whatever happened, no key is drawn twice, the back
// end holds every contact once under its own key, and one more synchronisation brings every contact to every device.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DemoBackedKolva.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "packages/kolva/KolvaTestPackage.h"
#include "packages/kolva/PdvContactsComments.h"
#include "packages/kolva/PointsOfSale.h"
#include "packages/kolva/SystemKeys.h"
#include "platform/files/ApplicationHome.h"
#include "platform/text/TextOps.h"
#include "platform/text/Utf.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoState.h"
#include "support/demobackend/DemoTestOptions.h"
#include "support/faultfile/ForkedChild.h"

namespace {

namespace fs = std::filesystem;
using kolva::ZYR_KOLVAKOLVADB;
using kolva::ZYR_KOLVAPDV;
using kolva::ZYR_KOLVAPDV_CONTACT_PERSON;

// The group of the points of sale and their contact persons; every group carries the key generator's table.
constexpr char16_t kGroup[] = u"SyncGrpPdvData";
constexpr char16_t kPointOfSale[] = u"0000100001";
constexpr char kContactTable[] = "kolva_1_0_pdv_contact_person";

// One step of a scenario, on one device.
enum class Step {
    start,           // the application starts: the package opened, subscribed, and its start-up synchronisation
    contact,         // a new contact person for the point of sale, offline
    synchronise,     // the pending changes submitted and the group synchronised
    killAfterKey,    // a new process of the application draws a key and is killed at once
    close,           // the application ends
    restartBackend,  // the back end ends and starts again from its state file (device 0 is ignored)
};

struct Action {
    int device;
    Step step;
};

class KeyRanges : public ::testing::Test {
  protected:
    struct Device {
        fs::path home;
        std::shared_ptr<ZYR_KOLVAKOLVADB> db;
    };

    void SetUp() override { startBackend(); }
    void startBackend() {
        const fs::path folder = fs::path(top_.path()) / "backend";
        auto options = demobackend::demoTestOptions(folder);
        options.stateFile = folder / "state.json";
        options.e2ee = false;  // the packages synchronise without the application's pushed key
        backend_ = std::make_unique<demobackend::DemoBackend>(options);
    }
    void restartBackend() {
        backend_.reset();
        startBackend();
        for (auto& d : devices_)
            if (d.db)
                d.db->getSynchronizationProfile()->setPortNumber(backend_->syncPort());
    }
    void TearDown() override {
        for (auto& device : devices_)
            close(device);
        backend_.reset();
    }

    Device& device(int n) {
        while (devices_.size() <= static_cast<size_t>(n)) {
            Device d;
            d.home = fs::path(top_.path()) / ("device" + std::to_string(devices_.size()));
            fs::create_directories(d.home);
            devices_.push_back(std::move(d));
        }
        return devices_[static_cast<size_t>(n)];
    }

    // The device's package open on its own home, as a start of the application opens it (no synchronisation).
    void open(Device& d) {
        for (auto& other : devices_)
            if (&other != &d)
                close(other);
        if (d.db)
            return;
        ::setenv("KOLVAET_HOME", d.home.c_str(), 1);
        platform::ApplicationHome::reset();
        platform::ApplicationHome::ensureCreated();
        d.db = std::make_shared<ZYR_KOLVAKOLVADB>(ZYR_KOLVAKOLVADB::Token{});
        // The back end's port is kept in its state file: the same after a restart.
        demobackend::testing::pointAtBackend(*d.db->getSynchronizationProfile(), *backend_);
        d.db->createDatabase();
    }
    static void close(Device& d) {
        if (!d.db)
            return;
        d.db->closeConnection();
        d.db.reset();
    }

    // A new contact person of the point of sale, numbered for the test; its key joins those drawn.
    int64_t newContact(Device& d) {
        open(d);
        const std::u16string number = u"K" + platform::u16(std::to_string(++contacts_));
        const auto person = ZYR_KOLVAPDV_CONTACT_PERSON::getInstance();
        person->setCP_NUMBER(number);
        person->setNAME_FIRST(u"Contacto " + number);
        person->setBP_NUMBER(std::u16string(kPointOfSale));
        person->setPDV1(ZYR_KOLVAPDV::findByPrimaryKey(std::u16string(kPointOfSale)));
        person->CREATE_PDV_CONTACT_PERSON();
        created_.insert(platform::u8(number));
        drawn_.push_back(person->surrogateKey());
        return person->surrogateKey();
    }
    void start(Device& d) {
        close(d);
        open(d);
        d.db->subscribe();
        d.db->synchronize(std::u16string(u"test"));
    }
    void synchronise(Device& d) {
        open(d);
        if (const auto pdv = ZYR_KOLVAPDV::findByPrimaryKey(std::u16string(kPointOfSale)))
            pdv->submitPending();
        d.db->synchronize(std::u16string(kGroup));
        ASSERT_TRUE(backend_->syncServer().refusals().empty()) << backend_->syncServer().refusals().front();
    }
    // A new process of the application on the device's home draws a key and is killed right after.
    void killAfterKey(Device& d) {
        close(d);
        const ChildEnd end = runForkedChild([&](const AckFn& ack) {
            open(d);
            const int64_t key = kolva::ZYR_KOLVAKeyGenerator::generateId();
            ack(static_cast<int32_t>(key));
            ::raise(SIGKILL);
            return 0;
        });
        ASSERT_EQ(end.signal, SIGKILL) << "the child ended with " << end.exitCode;
        ASSERT_EQ(end.acks, 1);
        drawn_.push_back(end.lastAck);
    }

    void run(const std::vector<Action>& actions) {
        for (const Action& a : actions) {
            Device& d = device(a.device);
            switch (a.step) {
                case Step::start:
                    start(d);
                    break;
                case Step::contact:
                    newContact(d);
                    break;
                case Step::synchronise:
                    synchronise(d);
                    break;
                case Step::killAfterKey:
                    killAfterKey(d);
                    break;
                case Step::close:
                    close(d);
                    break;
                case Step::restartBackend:
                    restartBackend();
                    break;
            }
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }

    // The contact persons of the point of sale that the back end serves: number -> key.
    std::multimap<std::string, std::string> served() const {
        const demobackend::ModelEntity* entity = backend_->model().entity("PDV_CONTACT_PERSON", "KOLVA");
        const auto column = [&](const char* name) {
            return static_cast<size_t>(entity->attribute(name)->columnNumber);
        };
        std::multimap<std::string, std::string> out;
        for (const auto& row : backend_->rows(kContactTable))
            if (demobackend::valueText(row[column("BP_NUMBER")]) == platform::u8(kPointOfSale))
                out.emplace(demobackend::valueText(row[column("CP_NUMBER")]),
                            demobackend::valueText(row[column("surrogateKey")]));
        return out;
    }
    // The numbers of the point of sale's contact persons on the device.
    std::set<std::string> held(Device& d) {
        open(d);
        std::set<std::string> out;
        const auto list = ZYR_KOLVAPDV_CONTACT_PERSON::findByBP_NUMBER(std::u16string(kPointOfSale));
        for (int32_t i = 0; i < list->size(); ++i)
            out.insert(
                platform::u8(std::dynamic_pointer_cast<ZYR_KOLVAPDV_CONTACT_PERSON>(list->item(i))->CP_NUMBER()));
        return out;
    }

    void exec(Device& d, const std::u16string& sql) {
        open(d);
        demobackend::testing::execOn(*d.db, sql);
    }
    // The first column of every row of the query, as text.
    std::vector<std::u16string> column(Device& d, const std::u16string& sql) {
        open(d);
        return demobackend::testing::columnOf(*d.db, sql);
    }

    // Two devices of one user, each started and synchronised once: each has its own range.
    void startTwoDevices() {
        run({{0, Step::start}, {0, Step::synchronise}, {1, Step::start}, {1, Step::synchronise}});
    }
    // The device's key table replaced by one range under a remote id, as a device of before or a copied home has it;
    // its local generator keeps only its placeholder row.
    void replaceKeyTable(Device& d, const std::u16string& first, const std::u16string& last,
                         const std::u16string& remote) {
        exec(d, u"delete from kolva_1_0_keygenerator");
        exec(d, u"delete from co_kolva_1_0_localkeygenerator where \"remote_id\" <> '*'");
        exec(d,
             u"insert into kolva_1_0_keygenerator(\"first_id\",\"last_id\",\"next_id\",\"remote_id\",\"batch_id\") "
             u"values (" +
                 first + u"," + last + u"," + first + u",'" + remote + u"',1)");
    }
    // Every contact the test created is on the back end once, and no two of them share a key.
    void expectEachContactOnceOnTheBackEnd(const char* what) {
        std::set<std::string> numbers;
        std::set<std::string> keys;
        for (const auto& [number, key] : served()) {
            if (!created_.count(number))
                continue;
            EXPECT_TRUE(numbers.insert(number).second) << number << " is held twice";
            EXPECT_TRUE(keys.insert(key).second) << "two contacts under the key " << key;
        }
        EXPECT_EQ(numbers, created_) << what;
    }
    // The device holds every contact the test created.
    void expectEveryContactOn(Device& d) {
        std::set<std::string> mine;
        for (const auto& n : held(d))
            if (created_.count(n))
                mine.insert(n);
        EXPECT_EQ(mine, created_) << "on " << d.home;
    }

    objectlayer::testing::TempHome top_;
    std::unique_ptr<demobackend::DemoBackend> backend_;
    std::vector<Device> devices_;
    int contacts_ = 0;
    std::set<std::string> created_;  // contact numbers
    std::vector<int64_t> drawn_;     // every key handed out
};

struct Scenario {
    const char* name;
    std::vector<Action> actions;
};

using S = Step;
const Scenario kScenarios[] = {
    {"PendingRowThenAStartWithOnlyTheStartUpSynchronisationsThenANewRow",
     {{0, S::start},
      {0, S::synchronise},
      {0, S::contact},
      {0, S::synchronise},
      {0, S::contact},
      {0, S::close},
      {0, S::start},
      {0, S::contact},
      {0, S::synchronise}}},
    {"KillRightAfterAKeyWasDrawnThenARestartAndANewRow",
     {{0, S::start},
      {0, S::synchronise},
      {0, S::contact},
      {0, S::killAfterKey},
      {0, S::start},
      {0, S::contact},
      {0, S::synchronise}}},
    {"KillAfterAKeyTheBackEndRestartedThenAStartAndANewRow",
     {{0, S::start},
      {0, S::synchronise},
      {0, S::contact},
      {0, S::synchronise},
      {0, S::killAfterKey},
      {0, S::start},
      {0, S::restartBackend},
      {0, S::start},
      {0, S::contact},
      {0, S::synchronise}}},
    {"TwoDevicesOfOneUserEachAContactOfflineTheFirstSynchronisingFirst",
     {{0, S::start},
      {0, S::synchronise},
      {1, S::start},
      {1, S::synchronise},
      {0, S::contact},
      {1, S::contact},
      {0, S::synchronise},
      {1, S::synchronise}}},
    {"TwoDevicesOfOneUserEachAContactOfflineTheSecondSynchronisingFirst",
     {{0, S::start},
      {0, S::synchronise},
      {1, S::start},
      {1, S::synchronise},
      {0, S::contact},
      {1, S::contact},
      {1, S::synchronise},
      {0, S::synchronise}}},
    {"ThreeDevicesTwoOfThemDrawingTwice",
     {{0, S::start},
      {0, S::synchronise},
      {1, S::start},
      {1, S::synchronise},
      {2, S::start},
      {2, S::synchronise},
      {2, S::contact},
      {0, S::contact},
      {1, S::contact},
      {1, S::synchronise},
      {2, S::contact},
      {2, S::synchronise},
      {0, S::contact},
      {0, S::synchronise}}},
};

class KeyRangeScenarios : public KeyRanges, public ::testing::WithParamInterface<Scenario> {};

// In every case no key is handed out twice, the back end holds every contact once under a key of its own, and one
// more synchronisation brings every contact to every device.
TEST_P(KeyRangeScenarios, NoKeyIsDrawnTwiceAndEveryRowReachesEveryDevice) {
    run(GetParam().actions);
    ASSERT_FALSE(HasFatalFailure());
    for (auto& d : devices_)
        synchronise(d);
    std::vector<int64_t> sorted = drawn_;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end())
        << "a key was drawn twice: " << testing::PrintToString(drawn_);
    expectEachContactOnceOnTheBackEnd("the back end holds every contact");
    for (auto& d : devices_) {
        synchronise(d);
        expectEveryContactOn(d);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyRangeScenarios, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// Each device gets a remote id and a range of its own at its first synchronisation, and the package reads the
// remote id from its key table; a device still holding the rows under "." (its placeholders, or a range that
// devices once shared there) gets its own at its next synchronisation and draws from that one.
TEST_F(KeyRanges, EachDeviceGetsItsOwnRemoteIdAndRangeAlsoOneStillOnTheSharedRemoteId) {
    startTwoDevices();
    ASSERT_FALSE(HasFatalFailure());
    const std::u16string rowsSql =
        u"select \"remote_id\" || ',' || \"batch_id\" || ',' || \"first_id\" || ',' || "
        u"\"last_id\" from kolva_1_0_keygenerator";
    std::vector<std::vector<std::u16string>> ranges;
    for (int n : {0, 1}) {
        const auto rows = column(device(n), rowsSql);
        ASSERT_EQ(rows.size(), 1u) << "device " << n << ": its own range alone";
        const auto parts = platform::split(rows.front(), u",");
        ASSERT_EQ(parts.size(), 4u);
        EXPECT_NE(parts[0], u".") << "device " << n;
        EXPECT_EQ(device(n).db->delegate()->getRemoteId(), std::optional<std::u16string>(parts[0]));
        ranges.push_back(parts);
    }
    EXPECT_NE(ranges[0][0], ranges[1][0]) << "two remote ids";
    const int64_t firsts[] = {std::stoll(platform::u8(ranges[0][2])), std::stoll(platform::u8(ranges[1][2]))};
    const int64_t lasts[] = {std::stoll(platform::u8(ranges[0][3])), std::stoll(platform::u8(ranges[1][3]))};
    EXPECT_TRUE(lasts[0] < firsts[1] || lasts[1] < firsts[0]) << "ranges that do not overlap";

    // Device 1 as a device of before: the range of device 0 under ".", and the second placeholder.
    Device& old = device(1);
    replaceKeyTable(old, ranges[0][2], ranges[0][3], u".");
    exec(old,
         u"insert into kolva_1_0_keygenerator(\"first_id\",\"last_id\",\"next_id\",\"remote_id\",\"batch_id\") "
         u"values (0,-1,0,'.',2)");
    close(old);
    synchronise(old);
    EXPECT_EQ(column(old, rowsSql),
              std::vector<std::u16string>{ranges[1][0] + u",1," + ranges[1][2] + u"," + ranges[1][3]})
        << "its own range again, and nothing under \".\"";
    const int64_t key = newContact(old);
    EXPECT_GE(key, firsts[1]);
    EXPECT_LE(key, lasts[1]);
}

// A device whose key table is another's (a home copied from another device, a damaged table) draws the keys that
// the other drew. The back end refuses the new row that would take another device's key, keeps that device's row,
// and says why in a log record; the exchange takes the other device's range out of the key table. The refused row
// stays on its device, gets a key of the device's own range and goes again, once, with the next synchronisation,
// whatever comes in between.
enum class Between {
    nothing,           // the device synchronises again
    restart,           // the application ends and starts again (its start-up synchronisations) first
    killAfterAKey,     // a new process draws a key and is killed, then the application starts again
    restartBackend,    // the back end ends and starts again from its state file
    firstDrawsAgain,   // the device whose key it was creates another contact and synchronises first
};

struct CollisionCase {
    const char* name;
    Between between;
};

class KeyCollisions : public KeyRanges, public ::testing::WithParamInterface<CollisionCase> {
  protected:
    // The copy's range and remote id: the device's key table, one row "remote,first,last".
    std::vector<std::u16string> rangeOf(Device& d) {
        return column(d, u"select \"remote_id\" || ',' || \"first_id\" || ',' || \"last_id\" from "
                         u"kolva_1_0_keygenerator");
    }
};

TEST_P(KeyCollisions, TheRefusedRowStaysGetsAKeyOfItsOwnAndReachesTheBackEndOnce) {
    startTwoDevices();
    ASSERT_FALSE(HasFatalFailure());
    Device& first = device(0);
    Device& copy = device(1);
    const auto range = rangeOf(first);
    ASSERT_EQ(range.size(), 1u) << "the device's own range alone";
    const auto own = rangeOf(copy);
    ASSERT_EQ(own.size(), 1u);
    const int64_t taken = newContact(first);
    synchronise(first);
    ASSERT_EQ(served().count("K1"), 1u);

    const auto parts = platform::split(range.front(), u",");
    ASSERT_EQ(parts.size(), 3u);
    replaceKeyTable(copy, parts[1], parts[2], parts[0]);
    close(copy);  // the next start's generator reads the table
    ASSERT_EQ(newContact(copy), taken) << "the copied table gives the key again";
    const size_t before = backend_->replays().size();
    synchronise(copy);

    auto replays = backend_->replays();
    ASSERT_EQ(replays.size(), before + 1);
    EXPECT_NE(replays.back().exception.find("the key " + std::to_string(taken) + " of PDV_CONTACT_PERSON"),
              std::string::npos)
        << replays.back().exception;
    {
        const auto rows = served();
        EXPECT_EQ(rows.count("K2"), 0u) << "the refused contact is not on the back end";
        ASSERT_EQ(rows.count("K1"), 1u);
        EXPECT_EQ(rows.find("K1")->second, std::to_string(taken)) << "the first device's contact keeps its key";
    }
    EXPECT_EQ(rangeOf(copy), own) << "the copy draws from its own range again, and from nothing else";
    const auto ownParts = platform::split(own.front(), u",");
    ASSERT_EQ(ownParts.size(), 3u);
    const int64_t ownFirst = std::stoll(platform::u8(ownParts[1]));
    const int64_t ownLast = std::stoll(platform::u8(ownParts[2]));
    int64_t rekeyed = 0;
    {
        open(copy);
        const auto refused = ZYR_KOLVAPDV_CONTACT_PERSON::findByPrimaryKey(u"K2", std::u16string(kPointOfSale));
        ASSERT_TRUE(refused) << "the refused contact stays on its device";
        EXPECT_TRUE(refused->isCreated()) << "still to be sent";
        rekeyed = refused->surrogateKey();
        EXPECT_GE(rekeyed, ownFirst) << "a key of the device's own range";
        EXPECT_LE(rekeyed, ownLast);
        EXPECT_EQ(column(copy, u"select count(*) from kolva_1_0_logrecordimpl where \"f\" = 409"),
                  std::vector<std::u16string>{u"0"})
            << "the refusal's log record, acted on, is gone";
    }

    switch (GetParam().between) {
        case Between::nothing:
            break;
        case Between::restart:
            start(copy);
            break;
        case Between::killAfterAKey:
            killAfterKey(copy);
            ASSERT_FALSE(HasFatalFailure());
            start(copy);
            break;
        case Between::restartBackend:
            restartBackend();
            break;
        case Between::firstDrawsAgain:
            newContact(first);
            synchronise(first);
            break;
    }
    ASSERT_FALSE(HasFatalFailure());
    // No submission of its own: the refused change was sent again when its keys were given.
    open(copy);
    copy.db->synchronize(std::u16string(kGroup));
    ASSERT_TRUE(backend_->syncServer().refusals().empty()) << backend_->syncServer().refusals().front();
    replays = backend_->replays();
    for (size_t i = before + 1; i < replays.size(); ++i)
        EXPECT_EQ(replays[i].exception, "") << replays[i].operation;

    // A new contact of each device after it, and one more synchronisation of both.
    newContact(copy);
    synchronise(copy);
    newContact(first);
    synchronise(first);
    synchronise(copy);
    expectEachContactOnceOnTheBackEnd("the back end holds every contact once");
    const auto rows = served();
    ASSERT_EQ(rows.count("K2"), 1u);
    EXPECT_EQ(rows.find("K2")->second, std::to_string(rekeyed)) << "under the key it was given";
    for (Device* d : {&first, &copy})
        expectEveryContactOn(*d);
}

const CollisionCase kCollisionCases[] = {
    {"TheNextSynchronisation", Between::nothing},
    {"ARestartWithItsStartUpSynchronisations", Between::restart},
    {"AKillRightAfterAKeyThenARestart", Between::killAfterAKey},
    {"ABackEndRestart", Between::restartBackend},
    {"TheOtherDeviceCreatingAndSynchronisingFirst", Between::firstDrawsAgain},
};

INSTANTIATE_TEST_SUITE_P(Cases, KeyCollisions, ::testing::ValuesIn(kCollisionCases),
                         [](const ::testing::TestParamInfo<CollisionCase>& info) { return std::string(info.param.name); });

// Each device of the user changes the same point of sale (a new contact each) and synchronises, the first device's
// answer not yet confirmed by its next synchronisation, or lost with a download that broke after the back end had
// committed its upload. Each device applies the completion of its own replay once and never another's; the first
// device's answer waits for it, and once both have synchronised again no answer is kept for sending.
class ReplayAnswersPerDevice : public KeyRanges, public ::testing::WithParamInterface<bool> {
  protected:
    // The device synchronised (the point of sale's pending changes submitted first); the results it applied.
    demobackend::testing::ReplayResults synchroniseCounting(Device& d, bool breakAfterCommit = false) {
        open(d);
        const auto results = std::make_shared<demobackend::testing::ReplayResults>();
        d.db->registerCallbackHandler(results);
        if (const auto pdv = ZYR_KOLVAPDV::findByPrimaryKey(std::u16string(kPointOfSale)))
            pdv->submitPending();
        if (breakAfterCommit) {
            testsupport::SyncPlan plan;
            plan.dropBeforeAnswer = true;  // this session only
            backend_->syncServer().setPlan(plan);
            EXPECT_ANY_THROW(d.db->synchronize(std::u16string(kGroup))) << "the broken synchronisation says so";
        } else {
            d.db->synchronize(std::u16string(kGroup));
            EXPECT_TRUE(backend_->syncServer().refusals().empty()) << backend_->syncServer().refusals().front();
        }
        d.db->registerCallbackHandler(nullptr);
        return *results;
    }
    bool contactsSettled(Device& d) {
        return column(d, u"select count(*) from kolva_1_0_pdv_contact_person where \"pending\" <> 0") ==
               std::vector<std::u16string>{u"0"};
    }
};

TEST_P(ReplayAnswersPerDevice, EachDeviceAppliesTheCompletionOfItsOwnReplayOnce) {
    const bool lostDownload = GetParam();
    startTwoDevices();
    ASSERT_FALSE(HasFatalFailure());
    Device& first = device(0);
    Device& second = device(1);
    newContact(first);
    const demobackend::testing::ReplayResults firstSent = synchroniseCounting(first, lostDownload);
    EXPECT_EQ(firstSent.successes, lostDownload ? 0 : 1);
    newContact(second);
    const demobackend::testing::ReplayResults secondSent = synchroniseCounting(second);
    EXPECT_EQ(secondSent.successes, 1) << "its own replay's completion, and not the first device's";
    EXPECT_EQ(secondSent.failures, 0);
    EXPECT_TRUE(contactsSettled(second));

    const demobackend::testing::ReplayResults firstAgain = synchroniseCounting(first);
    EXPECT_EQ(firstAgain.successes, lostDownload ? 1 : 0) << "the first device's answer, once, where it was lost";
    EXPECT_EQ(firstAgain.failures, 0);
    EXPECT_TRUE(contactsSettled(first));
    // Once more each: nothing arrives, and the deletions of the completed replays have reached the back end.
    for (Device* d : {&second, &first}) {
        const demobackend::testing::ReplayResults again = synchroniseCounting(*d);
        EXPECT_EQ(again.successes + again.failures, 0) << d->home;
    }
    expectEachContactOnceOnTheBackEnd("each contact once");
    for (Device* d : {&first, &second})
        expectEveryContactOn(*d);
    EXPECT_TRUE(demobackend::readState(fs::path(top_.path()) / "backend" / "state.json", backend_->model())
                    .unconfirmed.empty())
        << "no answer is kept for sending again";
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplayAnswersPerDevice, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "TheFirstDevicesDownloadLost" : "TheFirstDeviceNotSynchronisedSince");
});

// A contact that both devices of the user hold, deleted on one of them: once that device has synchronised, the
// other's next synchronisation takes it away too, also from a back end started again from its state file since.
class RemovalsReachEveryDevice : public KeyRanges, public ::testing::WithParamInterface<bool> {};

TEST_P(RemovalsReachEveryDevice, AContactDeletedOnOneDeviceLeavesTheOther) {
    const bool restart = GetParam();
    startTwoDevices();
    ASSERT_FALSE(HasFatalFailure());
    Device& first = device(0);
    Device& second = device(1);
    const int64_t key = newContact(first);
    const std::string number = "K" + std::to_string(contacts_);
    run({{0, Step::synchronise}, {1, Step::synchronise}});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(held(second).count(number)) << "the contact reached the other device";

    open(first);
    const auto person = ZYR_KOLVAPDV_CONTACT_PERSON::find(key);
    ASSERT_TRUE(person);
    person->DELETE_PDV_CONTACT_PERSON();
    run({{0, Step::synchronise}});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(held(first).count(number)) << "on the deleting device";
    EXPECT_EQ(served().count(number), 0u) << "on the back end";
    if (restart)
        run({{0, Step::restartBackend}});
    // Twice: the removal comes once it is due, and a later download brings the row back no more.
    for (int round = 0; round < 2; ++round) {
        run({{1, Step::synchronise}});
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_FALSE(held(second).count(number)) << "on the other device, round " << round;
    }
    run({{0, Step::synchronise}});
    EXPECT_FALSE(held(first).count(number)) << "on the deleting device, again";
}

INSTANTIATE_TEST_SUITE_P(Cases, RemovalsReachEveryDevice, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "AfterABackEndRestart" : "AtTheNextSynchronisation");
});

}  // namespace
