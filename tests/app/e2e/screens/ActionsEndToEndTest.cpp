// The commercial actions as a manager (role GA) meets them after the first start on an empty home: "Mis Acciones"
// lists the demo's actions, the filter narrows them by type and status, an old action shows its header, quota and
// groups and builds its online page from the back end's address, and its activations are filtered by state.
// Pictures of the list, the detail, the comment cards, the filter and the activation list are written under the
// home for people to look at.
#include <gtest/gtest.h>

#include <curl/curl.h>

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
#include "platform/ui/qt/QtTestApp.h"
#include "support/demobackend/DemoBackend.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace actions_end_to_end {
namespace {

using ui::qt::testing::processFor;
using ui::qt::testing::processUntil;

constexpr testsupport::SyncDate kToday{2026, 12, 16};
constexpr char16_t kVeranoId[] = u"A000000001";

size_t collectPage(char* data, size_t size, size_t n, void* into) {
    static_cast<std::string*>(into)->append(data, size * n);
    return size * n;
}

// The page a request of the web container gets from the back end (its CA trusted), or "" on a failure.
std::string fetchPage(const ui::WebRequest& request, const std::string& caFile) {
    std::string body;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers)
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (request.method == "POST")
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectPage);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    const CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return rc == CURLE_OK ? body : std::string();
}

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
    processFor(0.3);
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
    processFor(0.3);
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
    processFor(0.3);
    picture(app, "actions-detail.png");
    EXPECT_EQ(XoAccionDetalle::obtenerURLPeticion(), backendBaseUrl() + "/kolvaetweb/ldap/Ldap_servlet");

    // A new action's online page ("Detalle Acción") from the back end of the session: the request of the web
    // container that the group presents (the page itself is not shown here; the web view is tested on its own).
    auto web = XoContenedorWeb::initConURLyAccion(XoAccionDetalle::obtenerURLPeticion(),
                                                  XoAccionDetalle::kWebTipoAcciones, u"A000000003");
    EXPECT_EQ(web->accion, u"A000000003");
    const auto request = web->cargarPeticion();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url.rfind(backendBaseUrl(), 0), 0u) << request->url;
    const std::string onlinePage = fetchPage(*request, backend->caFile().string());
    EXPECT_NE(onlinePage.find("Acciones online"), std::string::npos) << onlinePage;
    EXPECT_NE(onlinePage.find("idAccion=A000000003"), std::string::npos) << onlinePage;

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
    processFor(0.4);  // the push's slide
    // A finger's drag to the left over most of a card: the cards come to rest on the next one.
    ui::qt::testing::dragAt(commentsView, commentsView->rect().center(),
                            {-static_cast<int>(XoAComentario::kPageWidth * 0.7), 0});
    processFor(0.5);
    EXPECT_EQ(comments->highlighted(), 1);
    processFor(0.4);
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
    processFor(0.3);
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
}

}  // namespace
}  // namespace actions_end_to_end
}  // namespace app
