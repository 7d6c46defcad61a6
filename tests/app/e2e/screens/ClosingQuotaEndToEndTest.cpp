// Role "GA" on a fixed day: Bar Sol's visit takes two results that each assign the nearly used-up commercial
// action (plan 10, assigned 9) once, as the form does when the action picker completes a result; opened from its
// block in "Mi Agenda", its "Finalizar" refuses with the quota message and leaves the quota row and the activity as
// they were.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/activity/XoActivityDetail.h"
#include "app/activity/XoActivityRoot.h"
#include "app/e2e/DemoAppFixture.h"
#include "app/e2e/screens/ActivityTouchSteps.h"
#include "app/main/AppMain.h"
#include "app/shell/XoActivityControl.h"
#include "packages/cmkt/ActionQuotas.h"
#include "packages/cmkt/Actions.h"
#include "packages/kolva/Activities.h"
#include "packages/kolva/ActivityChildren.h"
#include "platform/core/Object.h"
#include "platform/ui/qt/QtTestApp.h"
#include "support/demobackend/DemoBackend.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace closing_quota_end_to_end {
namespace {

constexpr char16_t kQuotaVisit[] = u"0004000001";
constexpr char16_t kNearlyUsedUp[] = u"A000000002";
constexpr testsupport::SyncDate kQuotaDay{2026, 7, 15};

int64_t assignedOf(const std::u16string& actionId) {
    const auto action = cmkt::ZYR_CMKTACTION::findByPrimaryKey(actionId);
    const auto rows = action ? action->ACTIONQUOTADATAs() : nullptr;
    if (!rows || rows->size() == 0)
        return -1;
    const auto row = std::dynamic_pointer_cast<cmkt::ZYR_CMKTACTION_QUOTA_DATA>(rows->getObject(0));
    const auto n = row ? std::dynamic_pointer_cast<platform::NumberBox>(row->QUOTA_ASIG()) : nullptr;
    return n ? n->int64Value() : -1;
}

class ClosingQuotaEndToEnd : public testing::ActivityTouchTest {
  protected:
    void SetUp() override { useDemoHome("closing-ga"); }
};

TEST_F(ClosingQuotaEndToEnd, AResultBeyondTheQuotaIsRefused) {
    auto backend = startBackend(kQuotaDay);
    ASSERT_EQ(importBackendSettings(*backend), "");
    AppOptions options;
    options.today = AppOptions::Day{kQuotaDay.year, kQuotaDay.month, kQuotaDay.day};
    options.variant = BuildVariant::Choice{BuildVariant::ofThisBuild().companyMode, u"GA"};
    KolvaetApp app(options);
    app.start();
    auto& navigator = app.window().navigator();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
    ASSERT_EQ(AppContext::current().variant.userRole, u"GA");
    ASSERT_EQ(assignedOf(kNearlyUsedUp), 9);

    const auto activity = kolva::ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(kQuotaVisit);
    ASSERT_TRUE(activity);
    for (const char16_t* counter : {u"0001", u"0002"}) {
        auto r = kolva::ZYR_KOLVAA_ACTVT_RESULTS::getInstance();
        r->setCODEGRUPPE(u"ZR400020");
        r->setRESULT_CODE(u"0020");
        r->setCOUNTER(counter);
        r->setOBJ_TYPE(std::u16string(u"1"));
        r->setOBJ_ID(std::u16string(kNearlyUsedUp));
        r->setACTVTACTIVE1(activity);
        r->ACTVT_ADD_RESULT();
    }

    // The visit from its block in "Mi Agenda", and its "Finalizar".
    const auto root = openFromAgenda(app, kQuotaVisit).second;
    ASSERT_TRUE(root);
    ASSERT_TRUE(tap(app, viewShowing(app, root), QStringLiteral("Finalizar")));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return app.window().alerts().visibleAlert().has_value(); }, 30));
    const auto shown = app.window().alerts().visibleAlert();
    EXPECT_EQ(shown->title, u"Error");
    EXPECT_EQ(shown->message, u"Se sobrepasa el cupo asignado en los resultados, por favor revise la asignación");
    picture(app, "closing-quota.png");
    EXPECT_EQ(assignedOf(kNearlyUsedUp), 9) << "a refused check writes nothing";
    EXPECT_FALSE(XoActivityControl::estaPendienteCerrar(kQuotaVisit));
    EXPECT_TRUE(navigator.modals().empty()) << "no survey for a refused closing";
}

}  // namespace
}  // namespace closing_quota_end_to_end
}  // namespace app
