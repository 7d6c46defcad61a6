// The personalisation classes of KOLVA: what the package's generated companions take from the personalisation
// parameters; the parameters object, the client-key table and the key-name structure behave as every package's do
// (PersonalisationBehaviour.h), run here on KOLVA's classes together with the offline authentication.
#include <gtest/gtest.h>

#include "KolvaTestPackage.h"
#include "packages/kolva/PdvLoadControl.h"
#include "packages/kolva/SystemPersonalization.h"
#include "packages/support/PersonalisationBehaviour.h"

namespace kolva {
namespace {

using namespace objectlayer;

class KolvaPersonalisationTest : public testing::KolvaFixture {};

TEST_F(KolvaPersonalisationTest, FreshCompanionsTakeTheCurrentUserId) {
    EXPECT_EQ(ZYR_KOLVAPDV_HEAD_LDCTRL_pull_pq::getInstance()->SyncpUseridParam(), u"");
    const auto parameters =
        std::dynamic_pointer_cast<ZYR_KOLVAPersonalizationParameters>(db_->delegate()->personalizationParameters());
    ASSERT_NE(parameters, nullptr);
    parameters->setPK_USERID(u"ALICE");
    EXPECT_EQ(ZYR_KOLVAPDV_HEAD_LDCTRL_pull_pq::getInstance()->SyncpUseridParam(), u"ALICE");
    EXPECT_EQ(ZYR_KOLVAPDV_HEAD_LDCTRLSubscription::getInstance()->SyncpUserid(), u"ALICE");
}

}  // namespace
}  // namespace kolva

namespace packagetest {
INSTANTIATE_TYPED_TEST_SUITE_P(Kolva, PackagePersonalisationTest, kolva::testing::KolvaTraits);
INSTANTIATE_TYPED_TEST_SUITE_P(Kolva, PackageOfflineAuthenticationTest, kolva::testing::KolvaTraits);
}  // namespace packagetest
