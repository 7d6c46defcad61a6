// The extended search and the on-demand download as a user meets them after the first start on an empty home:
// "Otros PdV" of "Mis Clientes" opens the extended search; the search for a name finds a point of sale that the
// server holds, a second search in the same session finds its own rows, its download (its row tapped, the
// container's "Descargar información PdV" and the question's "Aceptar") brings the point of sale with its children,
// leads and action load controls through the load operations, a point of sale unknown to the server ends with the
// lost-connection alert, answered with its button, and a download still synchronising when the window closes lets
// the program end. Pictures of the search results are written under the home for people to look at.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <variant>

#include "app/e2e/DemoAppFixture.h"
#include "app/main/AppMain.h"
#include "app/main/plays/PlaySequences.h"
#include "app/pdv/DetailTexts.h"
#include "app/pdv/PVController.h"
#include "app/pdv/PVFilterContent.h"
#include "app/pdv/PVRootView.h"
#include "app/pdv/PdvDownload.h"
#include "app/pdv/PdvExtendedSearch.h"
#include "app/pdv/PdvDetailServices.h"
#include "app/pdv/PdvScreens.h"
#include "app/pdv/qt/PdvDetailViews.h"
#include "app/pdv/qt/PdvExtendedSearchView.h"
#include "app/shell/RootViewController.h"
#include "app/shell/SupportServices.h"
#include "packages/cmkt/ZYR_CMKTCMKTDB.h"
#include "packages/kolva/PointsOfSale.h"
#include "packages/kolva/ZYR_KOLVAKOLVADB.h"
#include "platform/files/ApplicationHome.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/TextFieldWidget.h"
#include "support/demobackend/DemoBackend.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace pdv_download_end_to_end {
namespace {

namespace fs = std::filesystem;

class PdvDownloadEndToEnd : public testing::DemoAppTest {
  protected:
    void SetUp() override { useDemoHome("pdvdownload"); }
    // The extended search's rows for a name, searched over the back end as a person searches: the search's filter
    // button, the name typed into the form and its "Buscar".
    static std::vector<PdvRow> search(ui::qt::QtNavigator& navigator, const std::shared_ptr<PdvExtendedSearch>& s,
                                      const std::u16string& name) {
        auto* view = dynamic_cast<pdvqt::PdvExtendedSearchWidget*>(navigator.viewFor(s));
        EXPECT_NE(view, nullptr);
        if (!view)
            return {};
        QTest::mouseClick(view->filterButton(), Qt::LeftButton);
        std::shared_ptr<PVFilterContent> form;
        EXPECT_TRUE(ui::qt::testing::processUntil(
            [&] { return (form = std::dynamic_pointer_cast<PVFilterContent>(navigator.popover())) != nullptr; }, 10));
        auto* formView = form ? dynamic_cast<ui::qt::TableWidget*>(navigator.viewFor(form)) : nullptr;
        auto* field = formView ? formView->canvas()->fieldFor(PVFilterContent::kFieldNombre) : nullptr;
        EXPECT_NE(field, nullptr) << "the filter form has its name field";
        if (!field)
            return {};
        // Key by key, as the keyboard gives them ("ó" included).
        for (const QChar c : QString::fromStdU16String(name))
            play::typeKey(field->lineEdit(), c);
        const auto kinds = form->rowKinds();
        const auto buscar = std::find(kinds.begin(), kinds.end(), PVFilterContent::Row::buscar);
        const auto at = formView->rectFor({0, static_cast<int>(buscar - kinds.begin())});
        EXPECT_TRUE(at);
        if (!at)
            return {};
        const auto before = s->lastParameters();
        QTest::mouseClick(formView->canvas(), Qt::LeftButton, {}, at->center().toPoint());
        EXPECT_TRUE(ui::qt::testing::processUntil([&] { return s->lastParameters() != before || s->searching(); }, 10))
            << "\"Buscar\" started no search";
        EXPECT_TRUE(ui::qt::testing::processUntil([&] { return !s->searching(); }, 120)) << "the search never ended";
        return s->rows();
    }
    // The downloads of the application's own downloader (the one the container's button starts) whose thread has
    // not ended; -1 without one.
    static int downloadsRunning() {
        const auto d = std::dynamic_pointer_cast<PdvDownload>(PdvDetailServices::current().download);
        return d ? d->running() : -1;
    }
    // The button of the newest alert that reads `caption`, once one shows; null when none came.
    static QPushButton* alertButton(KolvaetApp& app, const std::u16string& title, const QString& caption) {
        QPushButton* button = nullptr;
        ui::qt::testing::processUntil(
            [&] {
                const auto alert = app.window().alerts().visibleAlert();
                if (!alert || alert->title != title)
                    return false;
                for (auto* b : app.window().alerts().visibleButtons())
                    if (b->text() == caption && b->isVisible() && b->isEnabled())
                        button = b;
                return button != nullptr;
            },
            150);
        return button;
    }
    // The extended search on the menu pane listing the row: the one shown, or "Otros PdV" of the list of "Mis
    // Clientes" (opened first when the menu pane shows no list); the row's name searched for where it lists no
    // such row. Null when the search did not open.
    static std::shared_ptr<PdvExtendedSearch> extendedSearchFor(KolvaetApp& app, const PdvRow& row) {
        auto& navigator = app.window().navigator();
        const auto top = [&] { return navigator.stack(ui::Pane::master).back(); };
        if (auto shown = std::dynamic_pointer_cast<PdvExtendedSearch>(top())) {
            const auto& rows = shown->rows();
            if (std::none_of(rows.begin(), rows.end(), [&](const PdvRow& r) { return r.key == row.key; }))
                search(navigator, shown, row.name);
            return shown;
        }
        if (!std::dynamic_pointer_cast<PVRootView>(top()) && !openPointOfSaleList(app))
            return nullptr;
        QPushButton* otros = nullptr;
        for (auto* b : app.window().findChildren<QPushButton*>(QStringLiteral("rightButton")))
            if (b->isVisible() && b->text() == QStringLiteral("   Otros PdV   "))
                otros = b;
        if (!otros || !click(app, otros) ||
            !ui::qt::testing::processUntil(
                [&] { return std::dynamic_pointer_cast<PdvExtendedSearch>(top()) != nullptr; }, 10))
            return nullptr;
        testing::settle();
        auto s = std::dynamic_pointer_cast<PdvExtendedSearch>(top());
        search(navigator, s, row.name);
        return s;
    }
    // A download asked for as a person does: the search's row of the point of sale tapped (the search opened
    // again where it went), the container's "Descargar información PdV" on the detail pane, and "Aceptar" in its
    // question (which names the point of sale). False when a step showed nothing to tap; the download then runs.
    static bool askForDownload(KolvaetApp& app, const PdvRow& row) {
        // A container that came into the detail pane takes the menu pane back to the list: the search again.
        const auto s = extendedSearchFor(app, row);
        if (!s) {
            ADD_FAILURE() << "\"Otros PdV\" opened no search";
            return false;
        }
        const auto& rows = s->rows();
        const auto at = std::find_if(rows.begin(), rows.end(), [&](const PdvRow& r) { return r.key == row.key; });
        if (at == rows.end() || !tapRow(app, s, {0, static_cast<int>(at - rows.begin())})) {
            std::string shown;
            for (const auto& r : rows)
                shown += " \"" + platform::u8(r.name) + "\"";
            for (const auto& m : app.window().navigator().stack(ui::Pane::master))
                shown += " [" + platform::u8(m->className()) + "]";
            shown += viewShowing<ui::qt::TableWidget>(app, s) ? " table shown" : " no table";
            ADD_FAILURE() << "the search shows no row of " << platform::u8(row.name) << " to tap; it shows" << shown;
            return false;
        }
        auto& navigator = app.window().navigator();
        QPushButton* button = nullptr;
        ui::qt::testing::processUntil(
            [&] {
                const auto stack = navigator.stack(ui::Pane::detail);
                const auto container = stack.empty() ? nullptr : std::dynamic_pointer_cast<PVController>(stack.back());
                auto* view = container && container->key() == row.key
                                 ? viewShowing<pdvqt::PVControllerWidget>(app, container)
                                 : nullptr;
                button = view ? view->findChild<QPushButton*>(QStringLiteral("descargar")) : nullptr;
                return button && button->isVisible();
            },
            30);
        if (!button) {
            ADD_FAILURE() << "the container of " << platform::u8(row.name) << " shows no download button";
            return false;
        }
        EXPECT_EQ(button->text().toStdU16String(), detail_texts::kDescargar);
        if (!click(app, button))
            return false;
        QPushButton* accept = alertButton(app, detail_texts::kMensaje, QString::fromUtf16(detail_texts::kAceptar));
        if (!accept) {
            ADD_FAILURE() << "the download button asked no question";
            return false;
        }
        EXPECT_NE(app.window().alerts().visibleAlert()->message.find(row.name), std::u16string::npos)
            << "the question names the point of sale";
        QTest::mouseClick(accept, Qt::LeftButton);
        return true;
    }
    static int64_t count(const std::u16string& sql) {
        return testing::countWith(*kolva::ZYR_KOLVAKOLVADB::instance(), sql);
    }
    // Whether a committed upload carries the text (the replayed rows' parameters are JSON texts).
    static bool uploaded(demobackend::DemoBackend& backend, const std::string& text) {
        for (const auto& row : backend.syncServer().committedUploads())
            for (const auto& value : row.row)
                if (const auto* s = std::get_if<std::string>(&value); s && s->find(text) != std::string::npos)
                    return true;
        return false;
    }
};

TEST_F(PdvDownloadEndToEnd, SearchFindsAHeldPointOfSaleAndItsDownloadBringsItsRows) {
    auto backend = startBackend();
    ASSERT_EQ(importBackendSettings(*backend), "");
    KolvaetApp app(AppOptions{});
    app.start();
    auto& navigator = app.window().navigator();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [] { return SupportServices::current().connectionStatus() == PdvExtendedSearch::kConnected; }, 120));
    // "Mis Clientes", then its "   Otros PdV   " button, as the application registered them.
    auto list = openPointOfSaleList(app);
    ASSERT_TRUE(list) << "\"Mis Clientes\" did not open its list";
    QPushButton* otros = nullptr;
    for (auto* b : app.window().findChildren<QPushButton*>(QStringLiteral("rightButton")))
        if (b->isVisible())
            otros = b;
    ASSERT_TRUE(otros);
    EXPECT_EQ(otros->text(), QStringLiteral("   Otros PdV   "));
    ASSERT_TRUE(otros->isEnabled()) << "the extended search is registered";
    ASSERT_TRUE(click(app, otros));
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            return std::dynamic_pointer_cast<PdvExtendedSearch>(navigator.stack(ui::Pane::master).back()) != nullptr;
        },
        10));
    auto extended = std::dynamic_pointer_cast<PdvExtendedSearch>(navigator.stack(ui::Pane::master).back());
    EXPECT_TRUE(list->isExtended());
    EXPECT_EQ(list->numberOfSections(), 0);
    testing::settle();
    EXPECT_FALSE(app.window().findChildren<pdvqt::PdvExtendedSearchWidget*>().isEmpty())
        << "the search shows in its own widget";

    const auto found = search(navigator, extended, u"Bar");
    std::vector<std::u16string> names;
    for (const auto& r : found)
        names.push_back(r.name);
    EXPECT_NE(std::find(names.begin(), names.end(), u"Bar Alegría"), names.end());
    for (const auto& r : found)
        EXPECT_FALSE(r.key.empty());
    testing::settle();
    picture(app, "pdv-extended-search.png");

    // A second search in the same session: the server's reset removes the first search's rows, and the device
    // lists the new ones alone.
    const auto hotels = search(navigator, extended, u"Hotel");
    std::vector<std::u16string> hotelNames;
    for (const auto& r : hotels)
        hotelNames.push_back(r.name);
    EXPECT_NE(std::find(hotelNames.begin(), hotelNames.end(), u"Hotel Levante"), hotelNames.end());
    EXPECT_NE(std::find(hotelNames.begin(), hotelNames.end(), u"Hotel Alegría"), hotelNames.end());
    for (const auto& name : hotelNames)
        EXPECT_TRUE(name.starts_with(u"Hotel")) << platform::u8(name);

    // More searches, enough for the device to number its replays past its first block of ids: each one's reset
    // and search reach the server as replays of their own (a request id used again would be taken for the
    // earlier replay and answered with its rows), and each lists its own rows.
    for (const char16_t* name : {u"Pub", u"Mesón", u"Taberna", u"Cafetería"}) {
        const auto rows = search(navigator, extended, name);
        ASSERT_FALSE(rows.empty()) << platform::u8(name);
        for (const auto& r : rows)
            EXPECT_TRUE(r.name.starts_with(name)) << platform::u8(r.name);
    }
    EXPECT_EQ(search(navigator, extended, u"Bar").size(), found.size()) << "the first search once more";
    std::map<std::string, int> answered;
    for (const auto& r : backend->replays())
        ++answered[r.operation];
    EXPECT_EQ(answered["PDV_HEAD_EXT_SEARCH_RESET"], 7) << "one reset per search";
    EXPECT_EQ(answered["PDV_HEAD_EXT_SEARCH_V2"], 7) << "one search replay per search";
    ASSERT_FALSE(found.empty());
    const auto bar = std::find_if(found.begin(), found.end(), [](const PdvRow& r) { return r.name == u"Bar Alegría"; });
    ASSERT_NE(bar, found.end());
    const std::u16string key = bar->key;
    EXPECT_EQ(key, u"0000500001");
    EXPECT_FALSE(kolva::ZYR_KOLVAPDV::findByPrimaryKey(key)) << "only its head is known before the download";

    // Its download, asked for from its row: the point of sale comes with its children, and its container shows
    // its menu in place of the download button.
    ASSERT_TRUE(askForDownload(app, *bar));
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] { return kolva::ZYR_KOLVAPDV::findByPrimaryKey(key) && downloadsRunning() == 0; }, 150))
        << "the download brought no point of sale";
    testing::settle();
    EXPECT_EQ(app.window().alerts().visibleCount(), 0) << "a delivered download shows no alert";
    {
        const auto stack = navigator.stack(ui::Pane::detail);
        const auto container = std::dynamic_pointer_cast<PVController>(stack.back());
        ASSERT_TRUE(container && container->key() == key);
        auto* view = viewShowing<pdvqt::PVControllerWidget>(app, container);
        ASSERT_TRUE(view);
        auto* button = view->findChild<QPushButton*>(QStringLiteral("descargar"));
        EXPECT_TRUE(button && !button->isVisible()) << "the downloaded point of sale still offers its download";
    }
    const auto pdv = kolva::ZYR_KOLVAPDV::findByPrimaryKey(key);
    ASSERT_TRUE(pdv);
    EXPECT_FALSE(pdv->isCreated());
    EXPECT_EQ(pdv->GC_FNAME(), u"Javier");
    EXPECT_EQ(count(u"select count(*) from kolva_1_0_pdv where \"a\" = '0000500001'"), 1)
        << "the device's own pending row went";
    EXPECT_EQ(count(u"select count(*) from kolva_1_0_pdv_comm_cond where \"a\" = '0000500001'"), 3);
    EXPECT_EQ(testing::countWith(*cmkt::ZYR_CMKTCMKTDB::instance(),
                                 u"select count(*) from cmkt_1_0_lead where \"j\" = '0000500001'"),
              2);
    std::vector<std::string> operations;
    for (const auto& r : backend->replays())
        operations.push_back(r.operation);
    for (const char* op : {"LOAD_PDV_LDCTRL", "LOAD_PDV_GEN_DATA", "LOAD_LEAD_LDCTRL_BY_PDV", "LOAD_LEAD_BY_PDV",
                           "LOAD_ACTION_LDCTRL_BY_PDV"})
        EXPECT_NE(std::find(operations.begin(), operations.end(), op), operations.end()) << op;
    EXPECT_TRUE(uploaded(*backend, "\"CP_NUMBER\":\" \"")) << "the contact persons' load asks with one blank";

    // A point of sale the server does not know: the lost-connection alert, answered with its button, and no row
    // stays pending.
    const auto unknown =
        std::find_if(found.begin(), found.end(), [](const PdvRow& r) { return r.name == u"Bar Desaparecido"; });
    ASSERT_NE(unknown, found.end());
    ASSERT_TRUE(askForDownload(app, *unknown));
    QPushButton* lost = alertButton(app, u"Error", QString::fromUtf16(detail_texts::kAceptar));
    ASSERT_TRUE(lost) << "the failed download showed no error";
    EXPECT_EQ(app.window().alerts().visibleCount(), 1);
    EXPECT_NE(app.window().alerts().visibleAlert()->message.find(u"Se ha perdido la conexión"), std::u16string::npos);
    QTest::mouseClick(lost, Qt::LeftButton);
    EXPECT_TRUE(ui::qt::testing::processUntil([&] { return app.window().alerts().visibleCount() == 0; }, 10))
        << "the error's button left it open";
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return downloadsRunning() == 0; }, 150));
    EXPECT_EQ(count(u"select count(*) from kolva_1_0_pdv where \"a\" = '" + unknown->key + u"'"), 0);

    // The window closes while a download synchronises: the application ends, its download stopped first.
    const auto other = std::find_if(found.begin(), found.end(), [](const PdvRow& r) { return r.name == u"Bar Bahía"; });
    ASSERT_NE(other, found.end());
    ASSERT_TRUE(askForDownload(app, *other));
    EXPECT_GT(downloadsRunning(), 0) << "\"Aceptar\" started no download";
    app.window().close();
}

}  // namespace
}  // namespace pdv_download_end_to_end
}  // namespace app
