// Changes that the back end does not take, as a rep meets them: a new contact of "Bar Sol" typed into its editor and
// sent with a synchronisation from the front page. A refusal tells the rep the back end's reason and keeps the
// contact on the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/e2e/DemoAppFixture.h"
#include "app/main/AppMain.h"
#include "app/pdv/DetailTexts.h"
#include "app/pdv/PVContact.h"
#include "app/pdv/PVController.h"
#include "app/pdv/PVGeneralInformation.h"
#include "app/pdv/PdvDetailServices.h"
#include "app/pdv/PdvSectionScreens.h"
#include "app/pdv/PdvSectionStore.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/QtTestApp.h"
#include "support/demobackend/DemoBackend.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace refused_changes_end_to_end {
namespace {

constexpr char16_t kSol[] = u"0000100001";
// The reason the back end gives for the refusal it is scripted to make.
constexpr char kReason[] = "Interlocutor bloqueado en el sistema central";

class RefusedChangesEndToEnd : public testing::DemoAppTest {
  protected:
    void TearDown() override {
        installedSectionStore().reset();
        PdvDetailServices::install({});
        DemoAppTest::TearDown();
    }
    // "Bar Sol"'s contacts: the point of sale from "Mis Clientes", "Información General", then "Personas de
    // Contacto" in its menu.
    static std::shared_ptr<PVContact> openContacts(KolvaetApp& app) {
        const auto detail = openPointOfSale(app, kSol);
        if (!detail || !tapRowReading(app, detail->agrup(), detail_texts::kInformacionGeneral) ||
            !shownOnDetail<PVGeneralInformation>(app))
            return nullptr;
        const auto menu = topOf<PVController>(app, ui::Pane::master);
        if (!menu || !tapRowReading(app, menu->agrup(), detail_texts::kPersonasContacto))
            return nullptr;
        return shownOnDetail<PVContact>(app);
    }
    // A new contact from the list's "Añadir", typed into its editor and kept with "Hecho".
    static void addContact(KolvaetApp& app, const std::shared_ptr<PVContact>& contacts, const std::u16string& first,
                           const std::u16string& last) {
        ASSERT_TRUE(tapNamed(app, viewShowing(app, contacts), QStringLiteral("newContact")));
        std::shared_ptr<PVContactDetail> editor;
        ASSERT_TRUE(ui::qt::testing::processUntil(
            [&] { return (editor = topSheet<PVContactDetail>(app)) && viewShowing(app, editor); }, 10))
            << "\"Añadir\" opened no contact editor";
        testing::settle();
        EXPECT_TRUE(typeInto(viewShowing(app, editor), PVContactDetail::kNombre, first));
        EXPECT_TRUE(typeInto(viewShowing(app, editor), PVContactDetail::kApellido, last));
        ASSERT_TRUE(tapNamed(app, viewShowing(app, editor), QStringLiteral("hecho")));
        ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !topSheet<PVContactDetail>(app); }, 10))
            << "\"Hecho\" left the editor open";
        testing::settle();
    }
    // Back to the front page with the pane bar's "Atrás" (the contacts' screen goes, which stores the new contact
    // as a change waiting to be sent), and the user's synchronisation from there.
    static void sendFromFrontPage(KolvaetApp& app) {
        backToMenu(app);
        ASSERT_TRUE(ui::qt::testing::processUntil(
            [&] { return topOf<DetailViewController>(app, ui::Pane::detail) != nullptr; }, 10))
            << "the front page did not come back with the menu";
        synchronize(app);
    }
    // Whether the list shows the contact, waiting to be sent or confirmed by the server.
    static bool lists(const PVContact& contacts, const std::u16string& first, bool pending) {
        return std::any_of(contacts.contactos().begin(), contacts.contactos().end(), [&](const auto& c) {
            return c.values.nombre == first && c.state.pending == pending;
        });
    }
};

// A refusal of the new contact for a reason other than a taken key: the alert gives the back end's reason, the
// contact stays on the device waiting to be sent, and the back end holds nothing of it.
TEST_F(RefusedChangesEndToEnd, ARefusedNewContactSaysTheBackEndsReasonAndStays) {
    useDemoHome("refused-reason");
    auto backend = startBackend();
    ASSERT_EQ(importBackendSettings(*backend), "");
    KolvaetApp app(AppOptions{});
    app.start();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
    {
        const auto contacts = openContacts(app);
        ASSERT_TRUE(contacts) << "\"Bar Sol\"'s contacts did not open";
        addContact(app, contacts, u"Julia", u"Sanz");
    }
    // The point of sale's change that carries only its new contact goes up without an operation name.
    backend->scriptReplayFailure("", kReason);
    sendFromFrontPage(app);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return app.window().alerts().visibleAlert().has_value(); }, 60))
        << "the refusal showed no alert; replays:" << [&] {
               std::string seen;
               for (const auto& r : backend->replays())
                   seen += " " + r.operation + (r.exception.empty() ? "" : " (failed)");
               return seen;
           }();
    const std::string said = platform::u8(app.window().alerts().visibleAlert()->message);
    EXPECT_NE(said.find(kReason), std::string::npos) << said;
    EXPECT_NE(said.find("queda pendiente en el dispositivo"), std::string::npos) << said;
    const auto buttons = app.window().alerts().visibleButtons();
    ASSERT_EQ(buttons.size(), 1u);
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !app.window().alerts().visibleAlert().has_value(); }, 10));
    testing::settle();
    {
        const auto contacts = openContacts(app);
        ASSERT_TRUE(contacts);
        EXPECT_TRUE(lists(*contacts, u"Julia", true)) << "the refused contact is not kept as waiting to be sent";
    }
    const auto names = servedContactNames(*backend, "PDV_CONTACT_PERSON", platform::u8(kSol));
    EXPECT_EQ(std::find(names.begin(), names.end(), "Julia Sanz"), names.end()) << "the back end took the refused row";
}

}  // namespace
}  // namespace refused_changes_end_to_end
}  // namespace app
