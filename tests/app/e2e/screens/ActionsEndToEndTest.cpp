// The commercial actions as a manager (role GA) meets them after the first start on an empty home: "Mis Acciones"
// lists the demo's actions, the filter narrows them by type and status, an old action shows its header, quota and
// groups, its activations are filtered by state, and a new action's group shows its online page from the back end.
// Pictures of the list, the detail, the comment cards, the filter and the activation list are written under the
// home for people to look at.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <memory>

#include "app/actions/XoAComentario.h"
#include "app/actions/XoAEstado.h"
#include "app/actions/XoAccionDetalle.h"
#include "app/actions/XoAccionPrincipal.h"
#include "app/actions/XoCabeceraAccion.h"
#include "app/actions/XoFiltroAccion.h"
#include "app/actions/qt/XoAccionViews.h"
#include "app/e2e/DemoAppFixture.h"
#include "app/main/AppMain.h"
#include "app/shell/BackendSession.h"
#include "app/shell/WebScreens.h"
#include "app/shell/qt/ShellViews.h"
#include "platform/ui/qt/QtTestApp.h"
#include "support/demobackend/DemoBackend.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace actions_end_to_end {
namespace {

using ui::qt::testing::processUntil;

constexpr testsupport::SyncDate kToday{2026, 12, 16};
constexpr char16_t kVeranoId[] = u"A000000001";
constexpr char16_t kBrisaId[] = u"A000000003";  // "Carta con marcas Brisa", a new action

class ActionsEndToEnd : public testing::DemoAppTest {
  protected:
    void SetUp() override { useDemoHome("actions"); }
};

TEST_F(ActionsEndToEnd, MisAccionesListsFiltersOpensAnOldActionAndItsActivations) {
    auto backend = startBackend(kToday);
    ASSERT_EQ(importBackendSettings(*backend), "");
    AppOptions options;
    options.variant = BuildVariant::Choice{u"ZOLT", u"GA"};
    options.today = AppOptions::Day{kToday.year, kToday.month, kToday.day};
    KolvaetApp app(options);
    // The online page is shown by the container's view without the web engine (the web view itself is exercised by
    // the web tests), which loads the container's request on the shared session and shows the page as text.
    shellqt::registerWebContainerWithoutEngine();
    app.start();
    auto& navigator = app.window().navigator();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";

    ASSERT_TRUE(pressMenuEntry(app, u"Mis Acciones"));
    std::shared_ptr<XoAccionPrincipal> list;
    ASSERT_TRUE(processUntil(
        [&] {
            list = std::dynamic_pointer_cast<XoAccionPrincipal>(navigator.stack(ui::Pane::master).back());
            return list && !list->estaCalculando();
        },
        60));
    ASSERT_EQ(list->acciones().size(), 9u);
    const auto descriptions = [&] {
        std::vector<std::u16string> out;
        for (const auto& a : list->acciones())
            out.push_back(a.description.value_or(u""));
        return out;
    };
    EXPECT_EQ(descriptions().front(), u"Expositor de latas Marea");  // the newest start
    const auto detail = list->detalle();
    ASSERT_TRUE(detail);
    EXPECT_EQ(navigator.stack(ui::Pane::detail).back(), detail);
    testing::settle();
    picture(app, "actions-list.png");

    // The filter popover, opened by the toolbar's "    Filtros    ": type "Activación de barril" and status
    // "En ejecución".
    auto* listView = dynamic_cast<actionsqt::AccionPrincipalWidget*>(navigator.viewFor(list));
    ASSERT_TRUE(listView) << "the list has its toolbar";
    QTest::mouseClick(listView->filterButton(), Qt::LeftButton);
    auto filter = std::dynamic_pointer_cast<XoFiltroAccion>(navigator.popover());
    ASSERT_TRUE(filter);
    ASSERT_TRUE(processUntil([&] { return !filter->listaTipos().empty() && !filter->listaEstatus().empty(); }, 30));
    // The pickers of the type and the status open under their rows, their names drawn in the row's open footer.
    ASSERT_TRUE(tapRow(app, filter, {XoFiltroAccion::kTipo, 0}));
    ASSERT_TRUE(filter->selector());
    ASSERT_TRUE(tapRow(app, filter->selector(), {0, 0})) << "the types' names are not drawn";
    ASSERT_TRUE(processUntil([&] { return !filter->selector(); }, 10));
    ASSERT_TRUE(tapRow(app, filter, {XoFiltroAccion::kEstatus, 0}));
    ASSERT_TRUE(filter->selector());
    ASSERT_TRUE(tapRow(app, filter->selector(), {0, 1})) << "the statuses' names are not drawn";
    ASSERT_TRUE(processUntil([&] { return !filter->selector(); }, 10));
    EXPECT_EQ(filter->descTipo(), u"Activación de barril");
    EXPECT_EQ(filter->descEstatus(), u"En ejecución");
    testing::settle();
    picture(app, "actions-filter.png");
    ASSERT_TRUE(tapRow(app, filter, {XoFiltroAccion::kBuscar, 0}));
    EXPECT_FALSE(navigator.popover());
    EXPECT_EQ(descriptions(), (std::vector<std::u16string>{u"Barril de verano en terrazas"}));

    // The old action in the detail pane.
    ASSERT_TRUE(tapRow(app, list, {0, 0}));
    EXPECT_EQ(detail->obtenerClaveAccion(), kVeranoId);
    EXPECT_EQ(detail->rowHeight({0, 0}), 970);  // material, two channels and one front
    auto header = detail->cabeceraTabla();
    ASSERT_TRUE(header);
    ASSERT_EQ(header->numberOfSections(), 4);
    EXPECT_EQ(header->header(0)->title, u"Barril de verano en terrazas");
    EXPECT_EQ(header->fila({0, 0}).second, u"Activación de barril");
    EXPECT_EQ(header->fila({0, 5}).second, u"100200 - Barril Aurora 30 L");
    EXPECT_EQ(header->fila({2, 0}), (std::pair<std::u16string, std::u16string>{u"Canal Horeca", u"Restaurante"}));
    EXPECT_EQ(header->fila({2, 2}).first, u"Frente");
    EXPECT_EQ(header->celdaParaCupo(0).second, u"5");
    EXPECT_EQ(header->celdaParaCupo(1).second, u"1");  // 5 − 3 − 1
    EXPECT_EQ(header->celdaParaCupo(4).second, u"12 EUR");
    ASSERT_TRUE(detail->agrupacion());
    EXPECT_EQ(detail->agrupacion()->numberOfSections(), 3);
    testing::settle();
    picture(app, "actions-detail.png");
    EXPECT_EQ(XoAccionDetalle::obtenerURLPeticion(), backendBaseUrl() + "/kolvaetweb/ldap/Ldap_servlet");

    // Its comments, paged.
    ASSERT_TRUE(tapRow(app, detail->agrupacion(), {2, 0}));
    std::shared_ptr<XoAComentario> comments;
    ASSERT_TRUE(processUntil([&] {
        comments = std::dynamic_pointer_cast<XoAComentario>(navigator.stack(ui::Pane::detail).back());
        return comments != nullptr;
    }));
    EXPECT_EQ(comments->comentario(0),
              u"Colocar barril Aurora de 30 L en terrazas con más de diez mesas. Incluye grifo doble y material de "
              u"terraza.");
    auto* commentsView = viewShowing(app, comments);
    ASSERT_TRUE(commentsView);
    testing::settle();  // the push's slide
    // A finger's drag to the left over most of a card: the cards come to rest on the next one.
    ui::qt::testing::dragAt(commentsView, commentsView->rect().center(),
                            {-static_cast<int>(XoAComentario::kPageWidth * 0.7), 0});
    testing::settle();
    EXPECT_EQ(comments->highlighted(), 1);
    testing::settle();
    picture(app, "actions-comments.png");

    // Its activations, by state: Bar Sol's is "En curso".
    auto copy = std::dynamic_pointer_cast<XoAccionDetalle>(navigator.stack(ui::Pane::master).back());
    ASSERT_TRUE(copy);
    ASSERT_TRUE(tapRow(app, copy->agrupacion(), {1, 0}));
    std::shared_ptr<XoAEstado> states;
    ASSERT_TRUE(processUntil(
        [&] {
            states = std::dynamic_pointer_cast<XoAEstado>(navigator.stack(ui::Pane::detail).back());
            return states && !states->busy();
        },
        60));
    EXPECT_TRUE(states->controlesHabilitados());
    const auto all = states->contenedor()->listadoActivaciones().size();
    EXPECT_GE(all, 8u);
    testing::settle();
    picture(app, "actions-activations.png");
    auto* statesView = viewShowing<actionsqt::AccionEstadoWidget>(app, states);
    ASSERT_TRUE(statesView);
    ASSERT_TRUE(click(app, statesView->stateButton()));
    ASSERT_TRUE(navigator.popover());
    ASSERT_TRUE(tapRow(app, navigator.popover(), {0, 0}));  // "Abierta"
    EXPECT_EQ(states->tituloEstado(), u"Abierta");
    ASSERT_TRUE(click(app, statesView->searchButton()));
    ASSERT_TRUE(processUntil([&] { return !states->busy(); }, 30));
    const auto& open = states->contenedor()->listadoActivaciones();
    EXPECT_LT(open.size(), all);
    ASSERT_FALSE(open.empty());
    for (const auto& e : open)
        EXPECT_EQ(e.activation.status, u"E0001");

    // A new action's online page ("Detalle Acción") from the back end of the session: the list opened again, the
    // new action chosen, and its detail's group tapped, which presents the web container; the back end's page
    // says which action it was asked for.
    ASSERT_TRUE(pressMenuEntry(app, u"Mis Acciones"));
    ASSERT_TRUE(processUntil(
        [&] {
            list = std::dynamic_pointer_cast<XoAccionPrincipal>(navigator.stack(ui::Pane::master).back());
            return list && !list->estaCalculando() && list->acciones().size() == 9u;
        },
        60));
    const auto& all9 = list->acciones();
    const auto brisa = std::find_if(all9.begin(), all9.end(), [](const ActionRow& a) { return a.actionId == kBrisaId; });
    ASSERT_NE(brisa, all9.end()) << "the list does not list the new action";
    ASSERT_TRUE(tapRow(app, list, {0, static_cast<int>(brisa - all9.begin())}));
    const auto newDetail = list->detalle();
    ASSERT_TRUE(newDetail);
    ASSERT_TRUE(processUntil([&] { return newDetail->obtenerClaveAccion() == kBrisaId && newDetail->agrupacion(); }, 10));
    ASSERT_TRUE(newDetail->esAccionNueva());
    ASSERT_TRUE(tapRow(app, newDetail->agrupacion(), {1, 0})) << "the new action's detail shows no online group";
    std::shared_ptr<XoContenedorWeb> web;
    ASSERT_TRUE(processUntil(
        [&] {
            const auto modals = navigator.modals();
            web = modals.empty() ? nullptr : std::dynamic_pointer_cast<XoContenedorWeb>(modals.back());
            return web != nullptr;
        },
        10))
        << "the group presented no online page";
    EXPECT_EQ(web->url.rfind(backendBaseUrl(), 0), 0u) << web->url;
    const std::string onlinePage = shownPageText(app, web);
    EXPECT_NE(onlinePage.find("Acciones online"), std::string::npos) << onlinePage;
    EXPECT_NE(onlinePage.find("idAccion=A000000003"), std::string::npos) << onlinePage;
    picture(app, "actions-online.png");
    ASSERT_TRUE(closeSheet(app, web)) << "the online page's \"Salir\" left it open";
}

}  // namespace
}  // namespace actions_end_to_end
}  // namespace app
