// The commercial-action widgets offscreen: the list drives the detail with its header and groups, the comment cards
// page with a drag, the filter popover hands its search to the list, and the activation list shows its waiting row
// and then its rows. Pictures are written beside the test program for people to look at.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>

#include "AccionFixture.h"
#include "app/actions/XoAComentario.h"
#include "app/actions/XoAEstado.h"
#include "app/actions/XoAccionDetalle.h"
#include "app/actions/XoAccionPrincipal.h"
#include "app/actions/XoFiltroAccion.h"
#include "app/actions/qt/XoAccionViews.h"
#include "app/resources/AppImages.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/TableWidget.h"

namespace app::testing {
namespace {

class AccionWidgetsTest : public AccionTest {
  protected:
    static void SetUpTestSuite() {
        ui::qt::testing::ensureTestApplication();
        registerAppImages();
        actionsqt::registerActionViews();
    }
    void SetUp() override {
        AccionTest::SetUp();
        customizing();
        auto verano = action(u"A1", u"Barril de verano en terrazas", true);
        verano.productId = u"100200";
        verano.productText = u"Barril Aurora 30 L";
        data_->actions = {verano, action(u"A2", u"Degustación Aurora en barra", true, u"ZA02"),
                          action(u"A3", u"Carta con marcas Brisa", false, u"ZA03", u"E0001")};
        data_->channelRowsTable = {{u"A1", u"02"}, {u"A1", u"03"}};
        data_->quotas[u"A1"] = {5, 3, 1};
        data_->comments[{u"A1", u"DESC"}] = {u"Colocar barril Aurora en terrazas."};
        data_->comments[{u"A1", u"ZRES"}] = {u"Confirmar la fecha de instalación."};
        data_->comments[{u"A1", u"ZAMS"}] = {u"Fotografiar la terraza."};
        data_->addActivation(u"A1", u"L1", u"P1", u"E0002", u"Bar Sol");
        data_->addActivation(u"A1", u"L2", u"P2", u"E0001", u"Cervecería El Grifo");
        data_->addressRows[u"P1"] = {{u"X", u"Calle", u"del Sol", u"12", u"Madrid"}};
        bridge_ = std::make_unique<ui::qt::MainLoopBridge>();
        window_ = std::make_unique<ui::qt::AppWindow>();
        AppContext::current().navigator = &window_->navigator();
        window_->show();
        detail_ = std::make_shared<XoAccionDetalle>(data_);
        list_ = std::make_shared<XoAccionPrincipal>(detail_, data_);
        window_->navigator().showSplitView(list_, detail_);
        ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !list_->estaCalculando(); }));
    }
    void TearDown() override {
        list_.reset();
        detail_.reset();
        window_.reset();
        ui::qt::testing::processFor(0.01);
        bridge_.reset();
        AccionTest::TearDown();
    }
    template <typename W>
    W* viewOf(const ui::ScreenPtr& screen) {
        W* found = nullptr;
        EXPECT_TRUE(ui::qt::testing::processUntil([&] {
            found = dynamic_cast<W*>(window_->navigator().viewFor(screen));
            return found != nullptr;
        }));
        return found;
    }
    static void click(ui::qt::TableWidget* table, ui::IndexPath path) {
        const auto rect = table->rectFor(path);
        ASSERT_TRUE(rect);
        QTest::mouseClick(table->canvas(), Qt::LeftButton, {}, rect->center().toPoint());
    }

    std::unique_ptr<ui::qt::MainLoopBridge> bridge_;
    std::unique_ptr<ui::qt::AppWindow> window_;
    std::shared_ptr<XoAccionDetalle> detail_;
    std::shared_ptr<XoAccionPrincipal> list_;
};

TEST_F(AccionWidgetsTest, TheListDrivesTheDetailWithItsHeaderAndGroups) {
    auto* table = viewOf<ui::qt::TableWidget>(list_);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rowCount(), 3);
    click(table, {0, 0});
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return detail_->obtenerClaveAccion().has_value(); }));
    EXPECT_EQ(detail_->obtenerClaveAccion(), u"A1");
    auto* view = viewOf<actionsqt::AccionDetalleWidget>(detail_);
    ASSERT_TRUE(view);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return view->headerTable() && view->groupTable(); }));
    EXPECT_EQ(view->headerTable()->sectionCount(), 4);
    EXPECT_EQ(view->groupTable()->sectionCount(), 3);
    EXPECT_EQ(view->headerTable()->headerTitles().front(),
              QStringLiteral("Barril de verano en terrazas").toStdU16String());
    window_->grab().save(QStringLiteral("actions-list-detail.png"));
}

TEST_F(AccionWidgetsTest, TheCommentCardsPageWithADrag) {
    detail_->mostrarDetalleAccion(u"A1");
    auto comments = std::make_shared<XoAComentario>(detail_);
    window_->navigator().push(ui::Pane::detail, comments, false);
    auto* view = viewOf<actionsqt::AccionComentarioWidget>(comments);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->card()->toPlainText(), QStringLiteral("Colocar barril Aurora en terrazas."));
    const QPoint from(600, 400), to(200, 400);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    for (int x = from.x(); x >= to.x(); x -= 40)
        QTest::mouseMove(view, QPoint(x, 400));
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return comments->highlighted() == 1; }));
    EXPECT_EQ(view->card()->toPlainText(), QStringLiteral("Confirmar la fecha de instalación."));
    QTest::mouseClick(view->button(2), Qt::LeftButton);
    EXPECT_EQ(comments->highlighted(), 2);
    EXPECT_EQ(view->card()->toPlainText(), QStringLiteral("Fotografiar la terraza."));
    window_->grab().save(QStringLiteral("actions-comments.png"));
}

TEST_F(AccionWidgetsTest, TheFilterPopoverHandsItsSearchToTheList) {
    list_->mostrarFiltros();
    auto filter = std::dynamic_pointer_cast<XoFiltroAccion>(window_->navigator().popover());
    ASSERT_TRUE(filter);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return filter->listaTipos().size() == 3; }));
    filter->tapRow({XoFiltroAccion::kTipo, 0});
    filter->selector()->tapRow({0, 1});  // "Degustación"
    auto* table = viewOf<ui::qt::TableWidget>(filter);
    ASSERT_TRUE(table);
    window_->grab().save(QStringLiteral("actions-filter.png"));
    click(table, {XoFiltroAccion::kBuscar, 0});
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !window_->navigator().popover(); }));
    ASSERT_EQ(list_->acciones().size(), 1u);
    EXPECT_EQ(list_->acciones().front().actionId, u"A2");
}

TEST_F(AccionWidgetsTest, TheActivationListShowsItsWaitingRowThenItsRows) {
    detail_->mostrarDetalleAccion(u"A1");
    auto states = std::make_shared<XoAEstado>(detail_, data_);
    window_->navigator().push(ui::Pane::detail, states, false);
    // The reading hands its rows over on the main queue, which has not run yet.
    auto* view = dynamic_cast<actionsqt::AccionEstadoWidget*>(window_->navigator().viewFor(states));
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->list());
    ASSERT_TRUE(states->busy());
    EXPECT_EQ(view->list()->rowCount(), 1);
    EXPECT_EQ(states->contenedor()->cell({0, 0}).texts.at(0), u"Obteniendo Activaciones ... ");
    EXPECT_FALSE(view->searchButton()->isEnabled());
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !states->busy(); }));
    EXPECT_EQ(view->list()->rowCount(), 2);
    EXPECT_TRUE(view->searchButton()->isEnabled());
    window_->grab().save(QStringLiteral("actions-activations.png"));
    QTest::mouseClick(view->stateButton(), Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return window_->navigator().popover() != nullptr; }));
    window_->navigator().popover()->tapRow({0, 0});  // "Abierta"
    QTest::mouseClick(view->searchButton(), Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !states->busy() && view->list()->rowCount() == 1; }));
}

}  // namespace
}  // namespace app::testing
