// The load-control lookups of a point of sale: the first row of the synchronisation user for the number, or none.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "KolvaTestPackage.h"
#include "app/shell/AppContext.h"
#include "app/shell/OnlineRequests.h"
#include "packages/kolva/PdvLoadControl.h"
#include "platform/defaults/UserDefaults.h"

namespace kolva::testing {
namespace {

// Checks that the look-ups choose a row by number, by user and by table. SetUp writes a settings
// file naming the user and installs it through the application context, which is where the
// look-ups can learn whose rows to take. The test then inserts rows directly with SQL and
// recognises the one returned by its surrogate key.
class LoadControlLookups : public KolvaFixture {
  protected:
    void SetUp() override {
        KolvaFixture::SetUp();
        dir_ = std::filesystem::temp_directory_path() / ("shell-ldctrl-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        // Written before the defaults are built on the same path; the temporary stream closes at
        // the end of the statement, so the content is on disk by then.
        std::ofstream(dir_ / "settings.json") << R"({"syncTemp_user": "alice", "ldap_user": "alice"})";
        defaults_ = std::make_unique<platform::UserDefaults>(dir_ / "defaults.json", dir_ / "settings.json");
        app::AppContext context;
        context.defaults = defaults_.get();
        context.settingsFile = dir_ / "settings.json";
        context.keychainFile = dir_ / "keychain.kc";
        scope_ = std::make_unique<app::ScopedAppContext>(std::move(context));
    }
    void TearDown() override {
        scope_.reset();
        defaults_.reset();
        std::filesystem::remove_all(dir_);
    }
    // The number goes to column a, the user to b and the key to c. The texts are joined into the
    // SQL unescaped, so they must hold no single quote.
    void row(const char16_t* table, int64_t key, const std::u16string& number, const std::u16string& user) {
        exec(std::u16string(u"insert into ") + table +
             u" (\"a\",\"b\",\"c\",\"pending\",\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\") values ('" + number + u"','" +
             user + u"'," + platform::NumberBox::fromInt64(key)->description() + u",0,'N',0,0,0,0)");
    }
    std::filesystem::path dir_;
    std::unique_ptr<platform::UserDefaults> defaults_;
    std::unique_ptr<app::ScopedAppContext> scope_;
};

TEST_F(LoadControlLookups, TheUsersRowForTheNumberOrNone) {
    row(u"kolva_1_0_pdv_ldctrl", 1, u"P1", u"BOB");
    row(u"kolva_1_0_pdv_ldctrl", 2, u"P1", u"ALICE");
    row(u"kolva_1_0_pdv_ldctrl", 3, u"P2", u"ALICE");
    row(u"kolva_1_0_pdv_head_ldctrl", 4, u"P2", u"ALICE");
    // The settings say "alice" and the rows "ALICE", yet key 2 is found, so the case of the user's
    // name does not matter. Key 1 has the same number and comes first, but belongs to BOB.
    const auto found = app::Utils::dinamicQueryPdvLdctrl(u"P1");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->surrogateKey(), 2);
    EXPECT_EQ(app::Utils::dinamicQueryPdvLdctrl(u"P9"), nullptr);
    const auto head = app::Utils::dinamicQueryPdvHeadLdctrl(u"P2");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->surrogateKey(), 4);
    // P1 has rows in the other load-control table only, so this null shows that the two look-ups
    // do not share a table.
    EXPECT_EQ(app::Utils::dinamicQueryPdvHeadLdctrl(u"P1"), nullptr);
}

}  // namespace
}  // namespace kolva::testing
