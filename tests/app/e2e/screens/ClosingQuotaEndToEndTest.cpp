// Role "GA" on a fixed day: Bar Sol's visit, opened from its block in "Mi Agenda", takes two results that each
// assign the nearly used-up commercial action (plan 10, assigned 9) once: the results form opened twice from
// "Seleccionar Resultados", the result tapped and the action tapped in the picker beside it each time (one form
// offers the action once); its "Finalizar" refuses with the quota message and leaves the quota row and the
// activity as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "app/activity/XoActionPicker.h"
#include "app/activity/XoActivityDetail.h"
#include "app/activity/XoActivityForm.h"
#include "app/activity/XoActivityRoot.h"
#include "app/e2e/DemoAppFixture.h"
#include "app/e2e/screens/ActivityTouchSteps.h"
#include "app/main/AppMain.h"
#include "app/shell/XoActivityControl.h"
#include "packages/cmkt/ActionQuotas.h"
#include "packages/cmkt/Actions.h"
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

    // The visit from its block in "Mi Agenda".
    const auto opened = openFromAgenda(app, kQuotaVisit);
    const auto detail = opened.first;
    const auto root = opened.second;
    ASSERT_TRUE(detail && root);
    // The result that assigns an action, completed with the nearly used-up one, in two openings of the form.
    const auto assignResult = [](const XoActivityForm& form, std::size_t c, std::size_t r) {
        const auto& e = form.categs()[c].elements[r];
        return e.code == u"0020" && e.group == u"ZR400020";
    };
    const auto nearlyUsedUp = [](const XoContenedorAcciones& picker) -> std::optional<int> {
        const auto& items = picker.listadoAcciones();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (const auto* a = std::get_if<PickerAction>(&items[i]); a && a->actionId == kNearlyUsedUp)
                return static_cast<int>(i);
        return std::nullopt;
    };
    for (int opening = 0; opening < 2; ++opening)
        ASSERT_TRUE(chooseResults(app, detail, assignResult, nearlyUsedUp)) << "opening " << opening;
    // The detail lists both, each naming the action.
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            const auto& rs = detail->resultados();
            return std::count_if(rs.begin(), rs.end(), [](const DetailResult& r) {
                       return r.code == u"0020" && r.objType == u"1" && r.objId == kNearlyUsedUp;
                   }) == 2;
        },
        30))
        << "the two results were not taken with the action";

    // "Finalizar".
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
