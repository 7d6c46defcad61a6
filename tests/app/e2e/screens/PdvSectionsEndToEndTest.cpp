// The section screens of "Bar Sol" over the device's real database after the first start on an empty home: they
// show the demo data's rows, and the other data, the comment and a new contact are recorded as pending
// operations when their screens go, which reopened screens show; a manual synchronisation sends them, and the
// screens show the server's confirmed rows after its download.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/e2e/DemoAppFixture.h"
#include "app/shell/XoOperaciones.h"
#include "app/main/AppMain.h"
#include "app/pdv/PVContact.h"
#include "app/pdv/PVGeneralInformation.h"
#include "app/pdv/PdvDetailServices.h"
#include "app/pdv/PdvScreens.h"
#include "app/pdv/PdvSectionScreens.h"
#include "app/pdv/PdvSectionStore.h"
#include "app/pdv/PdvSections.h"
#include "app/pdv/XoSegmentacion.h"
#include "packages/kolva/PdvChildrenB.h"
#include "packages/kolva/PdvContactsComments.h"
#include "packages/kolva/Segmentation.h"
#include "platform/ui/qt/QtTestApp.h"
#include "support/demobackend/DemoBackend.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace pdv_sections_end_to_end {
namespace {

namespace fs = std::filesystem;

constexpr char16_t kSol[] = u"0000100001";

class PdvSectionsEndToEnd : public testing::DemoAppTest {
  protected:
    void SetUp() override { useDemoHome("pdv-sections"); }
    void TearDown() override {
        installedSectionStore().reset();
        PdvDetailServices::install({});
        DemoAppTest::TearDown();
    }
    // Shows the screen on the detail pane and leaves it again.
    template <class S, class Edit>
    static void visit(ui::Navigator& navigator, std::shared_ptr<S> screen, Edit edit) {
        navigator.push(ui::Pane::detail, screen, false);
        ui::qt::testing::processFor(0.3);
        edit(*screen);
        navigator.pop(ui::Pane::detail, false);
        ui::qt::testing::processFor(0.3);
    }
};

TEST_F(PdvSectionsEndToEnd, EditsOfBarSolArePendingAndShownAgain) {
    auto backend = startBackend();
    ASSERT_EQ(importBackendSettings(*backend), "");
    KolvaetApp app(AppOptions{});
    app.start();
    auto& navigator = app.window().navigator();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
    registerPointOfSaleSections();

    // What the demo data holds for "Bar Sol".
    {
        auto origin = std::make_shared<PVOrigin>(kSol);
        origin->viewDidLoad();
        ASSERT_EQ(origin->numberOfSections(), 1);
        EXPECT_EQ(origin->cell({0, 0}).texts.at(1), u"Alta en CRM");
        auto gi = std::make_shared<PVGeneralInformation>(kSol);
        EXPECT_EQ(gi->giHeader().cell({0, 0}).texts.at(1), u"CL Calle del Sol,Nº 12");
        ASSERT_EQ(gi->giHeader().numberOfRows(2), 1);
        EXPECT_EQ(gi->giHeader().cell({2, 0}).accessoryImage.name, u"finalizar24.png");
    }

    visit(navigator, std::make_shared<PVOther>(kSol), [](PVOther& other) {
        EXPECT_EQ(other.cell({0, 1}).field->text, u"contacto1@hosteleria.example");
        other.beginEditing(PVOther::kEmailField);
        other.textChanged(PVOther::kEmailField, u"reservas@barsol.es");
        other.endEditing(PVOther::kEmailField);
        other.textChanged(PVOther::kHorarioField, u"De 8 a 24");
    });
    visit(navigator, std::make_shared<PVComment>(kSol), [](PVComment& comment) {
        EXPECT_EQ(comment.shownText(), u"Prefiere las visitas por la mañana.");
        comment.textChanged(PVComment::kTextField, u"Terraza abierta todo el año.");
    });
    auto contacts = std::make_shared<PVContact>(kSol, std::u16string(kPdvRole));
    const int before = contacts->numberOfRows(1);
    EXPECT_EQ(before, 3);
    // The other point of sale lists its contact without a telephone too.
    EXPECT_EQ(std::make_shared<PVContact>(u"0000100002", std::u16string(kPdvRole))->numberOfRows(1), 2);
    contacts->newContactDetail();
    {
        auto editor = std::dynamic_pointer_cast<PVContactDetail>(navigator.modals().back());
        ASSERT_TRUE(editor);
        editor->textChanged(PVContactDetail::kNombre, u"Julia");
        editor->textChanged(PVContactDetail::kApellido, u"Sanz");
        ASSERT_TRUE(editor->closeModal());
    }
    ui::qt::testing::processFor(0.3);
    EXPECT_EQ(contacts->numberOfRows(1), before + 1);

    // The segmentation through the questionnaire: "SI" three times is "Restaurante Conv.Plus".
    visit(navigator, std::make_shared<XoSegmentacion>(kSol), [&navigator](XoSegmentacion& seg) {
        EXPECT_EQ(seg.fieldText(seg_fields::kTipoEstab), u"Cafetería");
        ASSERT_TRUE(seg.puedeModificarCampos());
        seg.mostrarSegmentador();
        const auto modals = navigator.modals();
        ASSERT_FALSE(modals.empty());
        auto sheet = std::dynamic_pointer_cast<PVSegmSimulation>(modals.back());
        ASSERT_TRUE(sheet);
        for (int i = 0; i < 3; ++i)
            sheet->selectYes();
        ASSERT_TRUE(sheet->showsResult());
        sheet->closeModal();
        ui::qt::testing::processFor(0.2);
        EXPECT_EQ(seg.fieldText(seg_fields::kTipoEstab), u"Restaurante");
        EXPECT_EQ(seg.fieldText(seg_fields::kNivelImg), u"Nivel 2");
    });
    const auto segmentation = [] { return kolva::ZYR_KOLVASEGMENTATION::findByPrimaryKey(kSol); };
    ASSERT_TRUE(segmentation());
    EXPECT_TRUE(segmentation()->isPending());
    EXPECT_EQ(segmentation()->ZGC_TIPOESTAB(), u"5");
    EXPECT_EQ(segmentation()->ZGC_SGNIVELIMG(), u"2");

    const auto other = [] { return kolva::ZYR_KOLVAOTHER_DATA::findByPrimaryKey(kSol); };
    ASSERT_TRUE(other());
    EXPECT_TRUE(other()->isPending());
    EXPECT_EQ(other()->SMT_ADR(), u"reservas@barsol.es");
    EXPECT_EQ(other()->APERTURE_COMMENT(), u"De 8 a 24");
    const auto pendingComments = [] {
        int n = 0;
        const auto rows = kolva::ZYR_KOLVAPDV_COMMENT::findByBP_NUMBER(kSol);
        for (int32_t i = 0; rows && i < rows->size(); ++i)
            if (const auto c = std::dynamic_pointer_cast<kolva::ZYR_KOLVAPDV_COMMENT>(rows->getObject(i)))
                n += c->isPending() ? 1 : 0;
        return n;
    };
    EXPECT_GT(pendingComments(), 0);

    // Reopened, the screens show the edits that wait to be sent.
    auto reopened = std::make_shared<PVOther>(kSol);
    reopened->viewDidLoad();
    reopened->viewWillAppear();
    EXPECT_EQ(reopened->cell({0, 1}).field->text, u"reservas@barsol.es");
    auto shown = std::make_shared<PVComment>(kSol);
    shown->viewDidLoad();
    EXPECT_EQ(shown->shownText(), u"Terraza abierta todo el año.");
    auto again = std::make_shared<PVContact>(kSol, std::u16string(kPdvRole));
    bool julia = false;
    for (const auto& c : again->contactos())
        julia = julia || (c.values.nombre == u"Julia" && c.state.pending && c.cpNumber && c.cpNumber->size() == 10);
    EXPECT_TRUE(julia);

    // The front page's status panel counts what waits to be sent when it opens: counting drops no edit.
    EXPECT_GT(XoOperaciones::obtenerOperacionesPendientes(), 0);
    ASSERT_TRUE(other());
    EXPECT_TRUE(other()->isPending()) << "the other data's edit was dropped by the count";
    EXPECT_GT(pendingComments(), 0) << "the comment was dropped by the count";

    // A manual synchronisation sends them, and the screens show what the server confirmed.
    synchronize(app);
    bool sent = false;
    for (const auto& r : backend->replays())
        if (r.operation == "UPDATE_PDV_GEN_DATA") {
            EXPECT_EQ(r.exception, "");
            sent = true;
        }
    EXPECT_TRUE(sent) << "the point of sale's change carries the other data, the comments and the contact";
    ASSERT_TRUE(other());
    EXPECT_FALSE(other()->isPending());
    EXPECT_EQ(other()->SMT_ADR(), u"reservas@barsol.es");
    EXPECT_EQ(other()->APERTURE_COMMENT(), u"De 8 a 24");
    EXPECT_EQ(pendingComments(), 0);
    ASSERT_TRUE(segmentation());
    EXPECT_FALSE(segmentation()->isPending());
    EXPECT_EQ(segmentation()->ZGC_TIPOESTAB(), u"5");
    auto synced = std::make_shared<PVComment>(kSol);
    synced->viewDidLoad();
    EXPECT_EQ(synced->shownText(), u"Terraza abierta todo el año.");
    auto confirmed = std::make_shared<PVContact>(kSol, std::u16string(kPdvRole));
    bool juliaConfirmed = false;
    for (const auto& c : confirmed->contactos())
        juliaConfirmed = juliaConfirmed || (c.values.nombre == u"Julia" && !c.state.pending);
    EXPECT_TRUE(juliaConfirmed);
}

}  // namespace
}  // namespace pdv_sections_end_to_end
}  // namespace app
