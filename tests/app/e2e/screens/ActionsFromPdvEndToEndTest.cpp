// In the default build an activation in "Bar Sol"'s activations list (its section reached from "Mis Clientes")
// opens its commercial action, as the detail of an activation: the action's header and its groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "app/actions/XoAccionDetalle.h"
#include "app/actions/XoCabeceraAccion.h"
#include "app/e2e/DemoAppFixture.h"
#include "app/e2e/screens/ActivityTouchSteps.h"
#include "app/main/AppMain.h"
#include "app/pdv/PVActivations.h"
#include "platform/ui/qt/QtTestApp.h"
#include "support/demobackend/DemoBackend.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace actions_from_pdv_end_to_end {
namespace {

using ui::qt::testing::processUntil;

constexpr testsupport::SyncDate kPdvToday{2026, 12, 16};

class ActionsFromPdvEndToEnd : public testing::ActivityTouchTest {
  protected:
    void SetUp() override { useDemoHome("actionspdv"); }
};

TEST_F(ActionsFromPdvEndToEnd, AnActivationOfBarSolOpensItsAction) {
    auto backend = startBackend(kPdvToday);
    ASSERT_EQ(importBackendSettings(*backend), "");
    AppOptions options;
    options.today = AppOptions::Day{kPdvToday.year, kPdvToday.month, kPdvToday.day};
    KolvaetApp app(options);
    app.start();
    auto& navigator = app.window().navigator();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";

    // "Mis Clientes", Bar Sol's row and its "Activaciones".
    auto activations = std::dynamic_pointer_cast<PVActivations>(
        openSectionOf(app, u"0000100001", QStringLiteral("Bar Sol"), PVActivations::kTitle));
    ASSERT_TRUE(activations) << "the section menu's \"Activaciones\" shows the activations";
    ASSERT_TRUE(processUntil([&] { return !activations->activationsList().empty(); }, 30));
    EXPECT_EQ(activations->namePdv(), u"Bar Sol");
    const auto& leads = activations->activationsList();
    const auto verano = std::find_if(leads.begin(), leads.end(), [](const PdvActivation& l) {
        return l.objRef == std::optional<std::u16string>(u"A000000001");
    });
    ASSERT_NE(verano, leads.end());
    ASSERT_TRUE(tapRow(app, activations, {0, static_cast<int>(verano - leads.begin())}));

    std::shared_ptr<XoAccionDetalle> detail;
    ASSERT_TRUE(processUntil([&] {
        detail = std::dynamic_pointer_cast<XoAccionDetalle>(navigator.stack(ui::Pane::detail).back());
        return detail != nullptr;
    }));
    EXPECT_EQ(detail->obtenerClaveAccion(), u"A000000001");
    EXPECT_TRUE(detail->navegacionActivaciones());
    EXPECT_FALSE(detail->backButtonHidden());
    ASSERT_TRUE(detail->cabeceraTabla());
    EXPECT_EQ(detail->cabeceraTabla()->header(0)->title, u"Barril de verano en terrazas");
    ASSERT_TRUE(detail->agrupacion());
    EXPECT_EQ(detail->agrupacion()->titleOf(1), u"Estatus Activaciones");
    testing::settle();
    picture(app, "actions-from-activation.png");
}

}  // namespace
}  // namespace actions_from_pdv_end_to_end
}  // namespace app
