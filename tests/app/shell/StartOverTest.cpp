// When the start-up starts the device over: what goes and what stays of the home's Documents for a change of
// user, a device that never completed a start, and a first start cut short once its registration had delivered
// a security file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FakeLinks.h"
#include "ShellFixture.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/XoSettingController.h"
#include "app/shell/XoSyncController.h"
#include "platform/files/ApplicationHome.h"

namespace app::testing {
namespace {

class StartOverTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        kolva_.exists = true;
        cmkt_.exists = true;
    }
    CallLog log_;
    RecordingLink kolva_{PackageId::kolva, log_};
    RecordingLink cmkt_{PackageId::cmkt, log_};
    ScopedPackageLinks links_{PackageLinks{&kolva_, &cmkt_}};
};

TEST_F(StartOverTest, AFirstStartCutShortAfterItsRegistrationKeepsTheRegistration) {
    const std::vector<std::string> packages = {"KOLVA1_0.cvl", "CMKT1_0.cvl"};
    const std::vector<std::string> registration = {"qd_messaging.sql", "yvt_dev_id.txt", "KOLVA:1.0_cid.txt"};
    const std::vector<std::string> securityFiles = {"KolvaEtTEST_e2eeKey.key", "KolvaEtTEST_trustedCertificates.crt"};
    struct Case {
        const char* name;
        bool completedBefore;   // a full synchronisation and its user recorded
        size_t filesDelivered;  // how many of the security files are in Documents (the key first)
        const char* user;       // the settings' user now
        bool registrationKept;  // the messaging store, the device id, the channel ids and the security files
    };
    const Case cases[] = {
        {"first start killed after the registration", false, 2, "jgarcia", true},
        {"first start killed between the two security files", false, 1, "jgarcia", true},
        {"first start killed before the security files", false, 0, "jgarcia", false},
        {"another user after a completed start", true, 2, "plopez", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        install(BuildVariant::ofThisBuild());
        writeSettings(std::string(R"({"zyrservername": "127.0.0.1", "ldap_user": ")") + c.user +
                      R"(", "syncTemp_user": ")" + c.user + R"("})");
        if (c.completedBefore) {
            defaults().setDouble(1434794400, constants::kLastAllSync);
            defaults().setString(u"JGARCIA", u"old_syn_user");
            defaults().setString(u"127.0.0.1", u"old_zyrservername");
        }
        const auto docs = platform::ApplicationHome::documents();
        std::vector<std::string> all = packages;
        all.insert(all.end(), registration.begin(), registration.end());
        all.insert(all.end(), securityFiles.begin(),
                   securityFiles.begin() + static_cast<std::ptrdiff_t>(c.filesDelivered));
        for (const auto& name : all)
            writeFile(docs / name, "x");

        XoSyncController().controlSincronizacion();

        for (const auto& name : packages)
            EXPECT_FALSE(fs::exists(docs / name)) << name << ": a start over synchronises the packages again";
        for (const auto& name : registration)
            EXPECT_EQ(fs::exists(docs / name), c.registrationKept) << name;
        for (size_t i = 0; i < c.filesDelivered; ++i)
            EXPECT_EQ(fs::exists(docs / securityFiles[i]), c.registrationKept) << securityFiles[i];
    }
}

// After a completed start, a start over deletes nothing while a package database holds a change not yet sent,
// unless the user agreed to lose it (the change of user's question): it is put off (the user is to be told) until
// a start with nothing to send, even when the data-model version it was for was seen only once. Before the first
// full synchronisation completes no screen has opened: what is pending is the cut first start's own, and it goes.
TEST_F(StartOverTest, ChangesNotYetSentPutTheStartOverOff) {
    using StartOver = XoSyncController::StartOver;
    struct Case {
        const char* name;
        const char* server;     // the settings' server now (the completed start's was 127.0.0.1)
        bool modelBuild;        // a build that tracks the data-model version, whose stored version is older
        bool completedBefore;   // a full synchronisation and its user recorded
        bool securityFile;      // the registration delivered a security file
        bool pendingGivenUp;
        StartOver answer;       // with a change not yet sent
    };
    const Case cases[] = {
        {"new server", "10.0.0.9", false, true, false, false, StartOver::putOff},
        {"new data-model version", "127.0.0.1", true, true, false, false, StartOver::putOff},
        {"first start that did not complete", "127.0.0.1", false, false, false, false, StartOver::done},
        {"first start cut short after its registration", "127.0.0.1", false, false, true, false, StartOver::done},
        {"new server, the loss agreed to", "10.0.0.9", false, true, false, true, StartOver::done},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        install(c.modelBuild ? variantWith(u"ZOLT", u"DEBUG", u"MODEL") : BuildVariant::ofThisBuild());
        writeSettings(R"({"zyrservername": "127.0.0.1", "ldap_user": "jgarcia", "syncTemp_user": "jgarcia"})");
        (void)XoSettingController::haCambiadoVersion();
        if (c.modelBuild)
            defaults().setString(u"KolvaEt V.0.1", u"version_New");
        if (c.completedBefore) {
            defaults().setDouble(1434794400, constants::kLastAllSync);
            XoSettingController::saveUpperCaseSyncUserFromLdapUser();
            XoSettingController::saveUpperCaseServerName();
        }
        writeSettings(std::string(R"({"zyrservername": ")") + c.server +
                      R"(", "ldap_user": "jgarcia", "syncTemp_user": "jgarcia"})");
        const auto docs = platform::ApplicationHome::documents();
        fs::create_directories(docs);
        if (c.securityFile)
            writeFile(docs / "KolvaEtTEST_e2eeKey.key", "x");
        for (const char* name : {"KOLVA1_0.cvl", "CMKT1_0.cvl"})
            writeFile(docs / name, "rows");
        kolva_.pending = false;
        cmkt_.pending = true;

        EXPECT_EQ(XoSyncController().controlSincronizacion(c.pendingGivenUp), c.answer);
        const bool kept = c.answer != StartOver::done;
        for (const char* name : {"KOLVA1_0.cvl", "CMKT1_0.cvl"})
            EXPECT_EQ(fs::exists(docs / name), kept) << name;
        if (!kept)
            continue;
        EXPECT_EQ(defaults().doubleForKey(constants::kLastAllSync), c.completedBefore ? 1434794400 : 0);

        // Once the change was sent, the next start starts over.
        cmkt_.pending = false;
        EXPECT_EQ(XoSyncController().controlSincronizacion(), StartOver::done);
        for (const char* name : {"KOLVA1_0.cvl", "CMKT1_0.cvl"})
            EXPECT_FALSE(fs::exists(docs / name)) << name;
        // And only once.
        if (c.completedBefore) {
            defaults().setDouble(1434794400, constants::kLastAllSync);
            XoSettingController::saveUpperCaseSyncUserFromLdapUser();
            XoSettingController::saveUpperCaseServerName();
            EXPECT_EQ(XoSyncController().controlSincronizacion(), StartOver::none);
        }
    }
}

// A count of the changes not yet sent that fails is no answer: after a change of server nothing is deleted, the
// answer says the count failed (not that changes wait), and the start over stays owed until a start whose count
// runs and finds nothing pending.
TEST_F(StartOverTest, ACountThatFailsPutsTheStartOverOffAsNotCounted) {
    using StartOver = XoSyncController::StartOver;
    install(BuildVariant::ofThisBuild());
    writeSettings(R"({"zyrservername": "127.0.0.1", "ldap_user": "jgarcia", "syncTemp_user": "jgarcia"})");
    (void)XoSettingController::haCambiadoVersion();
    defaults().setDouble(1434794400, constants::kLastAllSync);
    XoSettingController::saveUpperCaseSyncUserFromLdapUser();
    XoSettingController::saveUpperCaseServerName();
    writeSettings(R"({"zyrservername": "localhost", "ldap_user": "jgarcia", "syncTemp_user": "jgarcia"})");
    const auto docs = platform::ApplicationHome::documents();
    fs::create_directories(docs);
    for (const char* name : {"KOLVA1_0.cvl", "CMKT1_0.cvl"})
        writeFile(docs / name, "rows");

    log_.failOn("kolva.configureConnection", 1);
    EXPECT_EQ(XoSyncController().controlSincronizacion(), StartOver::notCounted);
    for (const char* name : {"KOLVA1_0.cvl", "CMKT1_0.cvl"})
        EXPECT_EQ(readFile(docs / name), "rows") << name;
    EXPECT_EQ(defaults().doubleForKey(constants::kLastAllSync), 1434794400);

    // The next start counts, finds nothing, and starts over.
    EXPECT_EQ(XoSyncController().controlSincronizacion(), StartOver::done);
    for (const char* name : {"KOLVA1_0.cvl", "CMKT1_0.cvl"})
        EXPECT_FALSE(fs::exists(docs / name)) << name;
}

}  // namespace
}  // namespace app::testing
