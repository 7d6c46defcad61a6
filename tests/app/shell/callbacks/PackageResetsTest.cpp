// The reset operations of the CMKT load controls that the first start and the daily manual synchronisation record,
// through the real package link, on the test's database.
#include <gtest/gtest.h>

#include "CmktTestPackage.h"
#include "app/shell/PackageLink.h"
#include "packages/cmkt/ActionLdCtrl.h"
#include "packages/cmkt/LeadLdCtrl.h"

namespace cmkt::testing {
namespace {

class CmktResetsTest : public CmktFixture {};

TEST_F(CmktResetsTest, TheActionThenTheLeadLoadControlIsResetForTheUser) {
    EXPECT_EQ(app::realPackageLinks().cmkt->recordResetOperations(u"JGARCIA"),
              (std::vector<std::u16string>{u"RESET_ACTION_LDCTRL", u"RESET_LEAD_LDCTRL"}));
    const auto actions = ZYR_CMKTACTION_LDCTRL::getPendingObjects();
    const auto leads = ZYR_CMKTLEAD_LDCTRL::getPendingObjects();
    ASSERT_EQ(actions->size(), 1);
    ASSERT_EQ(leads->size(), 1);
    const auto action = std::dynamic_pointer_cast<ZYR_CMKTACTION_LDCTRL>(actions->objectAtIndex(0));
    const auto lead = std::dynamic_pointer_cast<ZYR_CMKTLEAD_LDCTRL>(leads->objectAtIndex(0));
    ASSERT_TRUE(action);
    ASSERT_TRUE(lead);
    EXPECT_EQ(action->USERID(), u"JGARCIA");
    EXPECT_EQ(lead->USERID(), u"JGARCIA");
    EXPECT_NE(action->replayPending(), 0) << "submitted for the next synchronisation";
    EXPECT_NE(lead->replayPending(), 0) << "submitted for the next synchronisation";
}

// The first start records its resets only where none of the user's is in the package yet, so that a start killed
// after recording them (before it marked them done) does not send them twice; the daily one records them again.
TEST_F(CmktResetsTest, TheFirstStartRecordsTheResetsOnceTheDailySynchronisationEachTime) {
    using Recording = app::PackageLink::ResetRecording;
    auto& link = *app::realPackageLinks().cmkt;
    const std::vector<std::u16string> both{u"RESET_ACTION_LDCTRL", u"RESET_LEAD_LDCTRL"};
    EXPECT_EQ(link.recordResetOperations(u"JGARCIA", Recording::unlessRecorded), both);
    EXPECT_EQ(link.recordResetOperations(u"JGARCIA", Recording::unlessRecorded), std::vector<std::u16string>{});
    EXPECT_EQ(ZYR_CMKTACTION_LDCTRL::getPendingObjects()->size(), 1);
    EXPECT_EQ(ZYR_CMKTLEAD_LDCTRL::getPendingObjects()->size(), 1);
    EXPECT_EQ(link.recordResetOperations(u"OTRO", Recording::unlessRecorded), both) << "another user's are its own";
    EXPECT_EQ(link.recordResetOperations(u"JGARCIA", Recording::everyTime), both);
    EXPECT_EQ(ZYR_CMKTACTION_LDCTRL::getPendingObjects()->size(), 3);
    EXPECT_EQ(ZYR_CMKTLEAD_LDCTRL::getPendingObjects()->size(), 3);
}

}  // namespace
}  // namespace cmkt::testing
