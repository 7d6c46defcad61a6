// The section screens of "Bar Sol" over the device's real database after the first start on an empty home: they
// show the demo data's rows, and the other data, the comment and a new contact are recorded as pending
// operations when their screens go, which reopened screens show; a manual synchronisation sends them, the back end
// holds them as they were typed, and the screens show the server's confirmed rows after its download. The other
// point of sale's contacts list shows the contacts that the back end serves for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/e2e/DemoAppFixture.h"
#include "app/shell/XoOperaciones.h"
#include "app/main/AppMain.h"
#include "app/main/plays/PdvPlaySteps.h"
#include "app/main/plays/PlaySequences.h"
#include "app/pdv/DetailTexts.h"
#include "app/pdv/PVContact.h"
#include "app/pdv/PVAgrupController.h"
#include "app/pdv/PVController.h"
#include "app/pdv/PVGeneralInformation.h"
#include "app/pdv/PdvDetailServices.h"
#include "app/pdv/PdvScreens.h"
#include "app/pdv/PdvSectionScreens.h"
#include "app/pdv/PdvSectionStore.h"
#include "app/pdv/PVSegmSimulation.h"
#include "app/pdv/PdvSections.h"
#include "app/pdv/XoSegmentacion.h"
#include "packages/kolva/PdvChildrenB.h"
#include "packages/kolva/PdvContactsComments.h"
#include "packages/kolva/Segmentation.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/QtTestApp.h"
#include "support/demobackend/DemoBackend.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace pdv_sections_end_to_end {
namespace {

namespace fs = std::filesystem;

constexpr char16_t kSol[] = u"0000100001";
constexpr char16_t kOther[] = u"0000100002";

class PdvSectionsEndToEnd : public testing::DemoAppTest {
  protected:
    void SetUp() override { useDemoHome("pdv-sections"); }
    void TearDown() override {
        installedSectionStore().reset();
        PdvDetailServices::install({});
        DemoAppTest::TearDown();
    }
    // The sheet of that class once its view shows; null when it does not come.
    template <class S>
    static std::shared_ptr<S> shownSheet(KolvaetApp& app) {
        std::shared_ptr<S> shown;
        ui::qt::testing::processUntil([&] { return (shown = topSheet<S>(app)) && viewShowing(app, shown); }, 10);
        testing::settle();  // the sheet's fade
        return shown;
    }
    // "Bar Sol" from "Mis Clientes", then "Información General" in its detail's menu, which puts the menu on the
    // master pane.
    static std::shared_ptr<PVGeneralInformation> openBarSol(KolvaetApp& app) {
        const auto detail = openPointOfSale(app, kSol);
        return detail && tapRowReading(app, detail->agrup(), detail_texts::kInformacionGeneral)
                   ? shownOnDetail<PVGeneralInformation>(app)
                   : nullptr;
    }
};

TEST_F(PdvSectionsEndToEnd, EditsOfBarSolArePendingAndShownAgain) {
    auto backend = startBackend();
    ASSERT_EQ(importBackendSettings(*backend), "");
    KolvaetApp app(AppOptions{});
    app.start();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";

    // What the demo data holds for "Bar Sol".
    const auto gi = openBarSol(app);
    ASSERT_TRUE(gi) << "\"Bar Sol\"'s general information did not open from the list";
    EXPECT_EQ(gi->giHeader().cell({0, 0}).texts.at(1), u"CL Calle del Sol,Nº 12");
    ASSERT_EQ(gi->giHeader().numberOfRows(2), 1);
    EXPECT_EQ(gi->giHeader().cell({2, 0}).accessoryImage.name, u"finalizar24.png");
    {
        const auto origin = openSection<PVOrigin>(app, detail_texts::kOrigenes);
        ASSERT_TRUE(origin) << "no \"Orígenes\" in the menu";
        ASSERT_EQ(origin->numberOfSections(), 1);
        EXPECT_EQ(origin->cell({0, 0}).texts.at(1), u"Alta en CRM");
    }

    // "Información General" again, from the menu: the sections go, the menu stays on the master pane.
    {
        const auto menu = topOf<PVController>(app, ui::Pane::master);
        const auto again = openSection<PVGeneralInformation>(app, detail_texts::kInformacionGeneral);
        ASSERT_TRUE(again);
        EXPECT_NE(again, gi);
        EXPECT_EQ(app.window().navigator().stack(ui::Pane::detail).size(), 3u) << "the detail pane's root, the "
                                                                                   "container and the information";
        ASSERT_TRUE(menu);
        ASSERT_TRUE(topOf<PVController>(app, ui::Pane::master)) << "the menu left the master pane";
    }
    // A play's step that waits for a row the shown menu lacks fails soon, naming the row and the rows there are.
    {
        PlayRun run(app, "sections");
        std::string failure;
        ASSERT_TRUE(ui::qt::testing::processUntil(
            [&] {
                try {
                    EXPECT_FALSE(play::tapSection(run, u"Sección que no existe"));
                } catch (const StepFailed& e) {
                    failure = e.what();
                }
                return !failure.empty();
            },
            60))
            << "the step kept waiting for a row the menu does not offer";
        EXPECT_NE(failure.find("no row \"Sección que no existe\""), std::string::npos) << failure;
        EXPECT_NE(failure.find("\"Información General\""), std::string::npos) << failure;
        ASSERT_TRUE(topOf<PVController>(app, ui::Pane::master));
    }

    // The other data: the e-mail and the opening hours typed over.
    {
        const auto other = openSection<PVOther>(app, detail_texts::kOtrosDatos);
        ASSERT_TRUE(other) << "no \"Otros datos\" in the menu";
        EXPECT_EQ(other->cell({0, 1}).field->text, u"contacto1@hosteleria.example");
        EXPECT_TRUE(typeInto(viewShowing(app, other), PVOther::kEmailField, u"reservas@barsol.es"));
        EXPECT_TRUE(typeInto(viewShowing(app, other), PVOther::kHorarioField, u"De 8 a 24"));
    }
    {
        const auto comment = openSection<PVComment>(app, detail_texts::kComentarioMenu);
        ASSERT_TRUE(comment) << "no \"Comentario\" in the menu";
        EXPECT_EQ(comment->shownText(), u"Prefiere las visitas por la mañana.");
        EXPECT_TRUE(typeInto(viewShowing(app, comment), PVComment::kTextField, u"Terraza abierta todo el año."));
    }
    // A new contact, from the list's "Añadir" button, typed into its editor and kept with "Hecho".
    {
        const auto contacts = openSection<PVContact>(app, detail_texts::kPersonasContacto);
        ASSERT_TRUE(contacts) << "no \"Personas de Contacto\" in the menu";
        const int before = contacts->numberOfRows(PVContact::kContactSection);
        EXPECT_EQ(before, 3);
        ASSERT_TRUE(tapNamed(app, viewShowing(app, contacts), QStringLiteral("newContact")));
        const auto editor = shownSheet<PVContactDetail>(app);
        ASSERT_TRUE(editor) << "\"Añadir\" opened no contact editor";
        EXPECT_TRUE(typeInto(viewShowing(app, editor), PVContactDetail::kNombre, u"Julia"));
        EXPECT_TRUE(typeInto(viewShowing(app, editor), PVContactDetail::kApellido, u"Sanz"));
        ASSERT_TRUE(tapNamed(app, viewShowing(app, editor), QStringLiteral("hecho")));
        ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !topSheet<PVContactDetail>(app); }, 10))
            << "\"Hecho\" left the editor open";
        testing::settle();
        EXPECT_EQ(contacts->numberOfRows(PVContact::kContactSection), before + 1);
    }

    // The segmentation through the questionnaire: "SI" three times is "Restaurante Conv.Plus".
    {
        const auto seg = openSection<XoSegmentacion>(app, detail_texts::kSegmentacion);
        ASSERT_TRUE(seg) << "no \"Segmentación\" in the menu";
        EXPECT_EQ(seg->fieldText(seg_fields::kTipoEstab), u"Cafetería");
        ASSERT_TRUE(tapNamed(app, viewShowing(app, seg), QStringLiteral("segmentador")))
            << "the segmentation shows no questionnaire button";
        const auto sheet = shownSheet<PVSegmSimulation>(app);
        ASSERT_TRUE(sheet);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(tapNamed(app, viewShowing(app, sheet), QStringLiteral("yes"))) << "answer " << i;
        ASSERT_TRUE(sheet->showsResult());
        ASSERT_TRUE(tapNamed(app, viewShowing(app, sheet), QStringLiteral("close")));
        ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !topSheet<PVSegmSimulation>(app); }, 10));
        testing::settle();
        EXPECT_EQ(seg->fieldText(seg_fields::kTipoEstab), u"Restaurante");
        EXPECT_EQ(seg->fieldText(seg_fields::kNivelImg), u"Nivel 2");
    }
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

    // Reopened, the screens show the edits that wait to be sent (the other data's covers the segmentation).
    const auto julia = [](const PVContact& contacts, bool pending) {
        for (const auto& c : contacts.contactos())
            if (c.values.nombre == u"Julia" && c.state.pending == pending &&
                (!pending || (c.cpNumber && c.cpNumber->size() == 10)))
                return true;
        return false;
    };
    {
        const auto reopened = openSection<PVOther>(app, detail_texts::kOtrosDatos);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(reopened->cell({0, 1}).field->text, u"reservas@barsol.es");
        const auto shown = openSection<PVComment>(app, detail_texts::kComentarioMenu);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->shownText(), u"Terraza abierta todo el año.");
        const auto again = openSection<PVContact>(app, detail_texts::kPersonasContacto);
        ASSERT_TRUE(again);
        EXPECT_TRUE(julia(*again, true));
    }

    // The segmentation, stored when its screen went under the other data.
    const auto segmentation = [] { return kolva::ZYR_KOLVASEGMENTATION::findByPrimaryKey(kSol); };
    ASSERT_TRUE(segmentation());
    EXPECT_TRUE(segmentation()->isPending());
    EXPECT_EQ(segmentation()->ZGC_TIPOESTAB(), u"5");
    EXPECT_EQ(segmentation()->ZGC_SGNIVELIMG(), u"2");

    // The front page's status panel counts what waits to be sent when it opens: counting drops no edit.
    EXPECT_GT(XoOperaciones::obtenerOperacionesPendientes(), 0);
    ASSERT_TRUE(other());
    EXPECT_TRUE(other()->isPending()) << "the other data's edit was dropped by the count";
    EXPECT_GT(pendingComments(), 0) << "the comment was dropped by the count";

    // A manual synchronisation, from the front page (the pane bar's "Atrás" back to the menu), sends them; the
    // screens, opened again from the list, show what the server confirmed.
    backToMenu(app);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return topOf<DetailViewController>(app, ui::Pane::detail) != nullptr; }, 10))
        << "the front page did not come back with the menu";
    synchronize(app);
    bool sent = false;
    for (const auto& r : backend->replays())
        if (r.operation == "UPDATE_PDV_GEN_DATA") {
            EXPECT_EQ(r.exception, "");
            sent = true;
        }
    EXPECT_TRUE(sent) << "the point of sale's change carries the other data, the comments and the contact";
    // What the back end holds now, as it received it.
    const std::string sol = platform::u8(kSol);
    EXPECT_EQ(servedTexts(*backend, "OTHER_DATA", {{"PDV_KEY", sol}}, "SMT_ADR"),
              std::vector<std::string>{"reservas@barsol.es"});
    EXPECT_EQ(servedTexts(*backend, "OTHER_DATA", {{"PDV_KEY", sol}}, "APERTURE_COMMENT"),
              std::vector<std::string>{"De 8 a 24"});
    {
        const auto comments = servedTexts(*backend, "PDV_COMMENT", {{"BP_NUMBER", sol}}, "TEXT");
        EXPECT_TRUE(std::any_of(comments.begin(), comments.end(), [](const std::string& t) {
            return t.find("Terraza abierta todo el año.") != std::string::npos;
        })) << "the back end holds no typed comment";
        const auto names = servedContactNames(*backend, "PDV_CONTACT_PERSON", sol);
        EXPECT_NE(std::find(names.begin(), names.end(), "Julia Sanz"), names.end()) << "no new contact on the back end";
    }
    EXPECT_EQ(servedTexts(*backend, "SEGMENTATION", {{"PDV_KEY", sol}}, "ZGC_TIPOESTAB"), std::vector<std::string>{"5"});
    ASSERT_TRUE(other());
    EXPECT_FALSE(other()->isPending());
    EXPECT_EQ(other()->SMT_ADR(), u"reservas@barsol.es");
    EXPECT_EQ(other()->APERTURE_COMMENT(), u"De 8 a 24");
    EXPECT_EQ(pendingComments(), 0);
    ASSERT_TRUE(segmentation());
    EXPECT_FALSE(segmentation()->isPending());
    EXPECT_EQ(segmentation()->ZGC_TIPOESTAB(), u"5");
    {
        ASSERT_TRUE(openBarSol(app));
        const auto synced = openSection<PVComment>(app, detail_texts::kComentarioMenu);
        ASSERT_TRUE(synced);
        EXPECT_EQ(synced->shownText(), u"Terraza abierta todo el año.");
        const auto confirmed = openSection<PVContact>(app, detail_texts::kPersonasContacto);
        ASSERT_TRUE(confirmed);
        EXPECT_TRUE(julia(*confirmed, false));
    }

    // The other point of sale, opened from the list, shows its two contacts as the back end serves them, the one
    // without a telephone too.
    {
        const auto detail = openPointOfSale(app, kOther);
        ASSERT_TRUE(detail) << "the other point of sale did not open from the list";
        ASSERT_TRUE(tapRowReading(app, detail->agrup(), detail_texts::kInformacionGeneral));
        ASSERT_TRUE(shownOnDetail<PVGeneralInformation>(app));
        const auto contacts = openSection<PVContact>(app, detail_texts::kPersonasContacto);
        ASSERT_TRUE(contacts) << "no \"Personas de Contacto\" in its menu";
        ASSERT_EQ(topOf<PVController>(app, ui::Pane::master)->key(), kOther);
        std::vector<std::string> shown;
        for (const auto& text : shownRowTexts(app, contacts, PVContact::kContactSection))
            shown.push_back(platform::u8(text));
        std::sort(shown.begin(), shown.end());
        const auto served = servedContactNames(*backend, "PDV_CONTACT_PERSON", platform::u8(kOther));
        EXPECT_EQ(served.size(), 2u);
        EXPECT_EQ(shown, served);
    }
}

// The master pane's section menu shades the row of the section that is open, and no other: opening "Orígenes"
// and then "Estado de PdV" after "Información General" moves the grey shade with them.
// A suite of its own: the application object is process-wide, and each suite runs in a process of its own.
class PdvSectionMenuEndToEnd : public PdvSectionsEndToEnd {};

TEST_F(PdvSectionMenuEndToEnd, TheMenuShadesTheOpenSection) {
    auto backend = startBackend();
    ASSERT_EQ(importBackendSettings(*backend), "");
    KolvaetApp app(AppOptions{});
    app.start();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
    ASSERT_TRUE(openBarSol(app)) << "\"Bar Sol\"'s general information did not open from the list";
    const QColor shade(204, 204, 204);  // the menu's light grey, light enough for the title colour to read on it
    // The titles of the menu's rows painted in the shade, as the master pane shows them.
    const auto shaded = [&] {
        std::vector<std::u16string> out;
        const auto menu = topOf<PVController>(app, ui::Pane::master);
        auto* table = menu ? viewShowing<ui::qt::TableWidget>(app, menu->agrup()) : nullptr;
        if (!table)
            return out;
        const QImage shown = table->canvas()->grab().toImage();
        for (const auto& item : table->canvas()->items()) {
            if (item.kind != ui::qt::TableCanvas::Item::Kind::row)
                continue;
            const QPoint at(static_cast<int>(item.rect.left()) + 3, static_cast<int>(item.rect.center().y()));
            if (shown.valid(at) && shown.pixelColor(at) == shade)
                out.push_back(PVAgrupController::titleFor(item.path));
        }
        return out;
    };
    using Titles = std::vector<std::u16string>;
    EXPECT_EQ(shaded(), Titles{detail_texts::kInformacionGeneral});
    ASSERT_TRUE(openSection<PVOrigin>(app, detail_texts::kOrigenes));
    ui::qt::testing::processUntil([&] { return shaded() == Titles{detail_texts::kOrigenes}; }, 10);
    EXPECT_EQ(shaded(), Titles{detail_texts::kOrigenes});
    ASSERT_TRUE(openSection<PVStatus>(app, detail_texts::kEstadoPdV));
    ui::qt::testing::processUntil([&] { return shaded() == Titles{detail_texts::kEstadoPdV}; }, 10);
    EXPECT_EQ(shaded(), Titles{detail_texts::kEstadoPdV});
}

}  // namespace
}  // namespace pdv_sections_end_to_end
}  // namespace app
