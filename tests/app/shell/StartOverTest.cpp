// When the start-up starts the device over: what goes and what stays of the home's Documents for a change of
// user, a device that never completed a start, and a first start cut short once its registration had delivered
// a security file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ShellFixture.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/XoSettingController.h"
#include "app/shell/XoSyncController.h"
#include "platform/files/ApplicationHome.h"

namespace app::testing {
namespace {

class StartOverTest : public ShellTest {};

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

}  // namespace
}  // namespace app::testing
