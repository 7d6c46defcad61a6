// What a replicated delete leaves for the server, on the generated load-control class: a second delete of the
// same object (or of the object read back) adds nothing to the replay queue, a pending delete whose rows are gone
// submits quietly, and wiping the package's data with the client-only tables lets the synchronisation parameters
// be saved again at once.
#include <gtest/gtest.h>

#include "KolvaTestPackage.h"
#include "packages/kolva/PdvLoadControl.h"

namespace kolva::testing {
namespace {

using LoadControl = ZYR_KOLVAPDV_LDCTRL;

class KolvaDeleteAndCleanTest : public KolvaFixture {
  protected:
    // A downloaded (synchronised) row of the user.
    void download(int64_t key, const std::u16string& number) {
        exec(
            u"insert into kolva_1_0_pdv_ldctrl (\"a\",\"b\",\"c\",\"pending\",\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\") "
            u"values ('" +
            number + u"','ALICE'," + platform::NumberBox::fromInt64(key)->description() + u",0,'N',0,0,0,0)");
    }
    std::vector<std::u16string> table() {
        return rows(u"select \"a\", \"pending\", \"_pc\" from kolva_1_0_pdv_ldctrl order by \"c\", \"pending\"", 3);
    }
    size_t replayRows() { return column(u"select \"c\" from kolva_1_0_operationreplay").size(); }
};

TEST_F(KolvaDeleteAndCleanTest, ASecondDeleteQueuesNothing) {
    using Delete = void (*)(const std::shared_ptr<LoadControl>&);
    const struct {
        const char* what;
        Delete remove;
    } ways[] = {
        {"the default delete operation", [](const std::shared_ptr<LoadControl>& o) { o->PDV_LDCRTL_DEL_CDB(); }},
        {"delete", [](const std::shared_ptr<LoadControl>& o) { o->delete_(); }},
    };
    int64_t key = 7;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        exec(u"delete from kolva_1_0_pdv_ldctrl");
        exec(u"delete from kolva_1_0_operationreplay");
        download(key, u"GONE");
        const auto object = LoadControl::find(key);
        ASSERT_TRUE(object);
        way.remove(object);
        object->submitPending();
        EXPECT_EQ(replayRows(), 1u);

        way.remove(object);
        const auto readBack = LoadControl::find(key);
        ASSERT_TRUE(readBack);
        EXPECT_TRUE(readBack->isDeletedOrPendingDelete());
        way.remove(readBack);
        object->submitPending();
        readBack->submitPending();
        EXPECT_EQ(replayRows(), 1u) << "the server must replay the delete once";
        EXPECT_EQ(table(), (std::vector<std::u16string>{u"GONE,0,N", u"GONE,1,D"}));
        ++key;
    }
}

TEST_F(KolvaDeleteAndCleanTest, APendingDeleteWhoseRowsAreGoneSubmitsQuietly) {
    download(7, u"GONE");
    const auto object = LoadControl::find(7);
    ASSERT_TRUE(object);
    object->PDV_LDCRTL_DEL_CDB();
    exec(u"delete from kolva_1_0_pdv_ldctrl");  // a download or a clean-up took the rows meanwhile
    EXPECT_NO_THROW(object->submitPending());
    EXPECT_EQ(replayRows(), 0u);
}

TEST_F(KolvaDeleteAndCleanTest, TheParametersCanBeSavedRightAfterTheDataIsWiped) {
    db_->delegate()->setPersonalizationParameters(std::make_shared<FixedPersonalisation>());
    const auto parameters = LoadControl::getSynchronizationParameters();
    ASSERT_TRUE(parameters);
    parameters->setSyncpUserid(u"ALICE");
    parameters->save();

    db_->delegate()->cleanAllData(false);
    EXPECT_TRUE(rows(u"select \"user_sp\" from co_kolva_1_0_pdv_ldctrlsp", 1).empty());
    const auto fresh = LoadControl::getSynchronizationParameters();
    ASSERT_TRUE(fresh);
    fresh->setSyncpUserid(u"BOB");
    EXPECT_NO_THROW(fresh->save());
    EXPECT_EQ(rows(u"select \"user_sp\", \"SyncpUserid\" from co_kolva_1_0_pdv_ldctrlsp", 2),
              (std::vector<std::u16string>{u"alice,BOB"}));
}

}  // namespace
}  // namespace kolva::testing
