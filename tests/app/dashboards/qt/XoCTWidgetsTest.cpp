// The commercial-terms and special-agreement widgets offscreen: the lines screen slides its editor in and creates
// a line whose discount is typed into the editable cell; the thresholds sheet switches fronts and a long comment
// wraps whole in its popover; the agreements screen pages between agreements and shows its lights.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

#include "app/dashboards/CommTermsFixture.h"
#include "app/dashboards/PDVAAEEController.h"
#include "app/dashboards/XoCommTerms.h"
#include "app/dashboards/XoCommTermsMain.h"
#include "app/dashboards/qt/DashboardView.h"
#include "app/dashboards/qt/PDVAAEEView.h"
#include "app/dashboards/qt/XoCTViews.h"
#include "app/resources/AppImages.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtNavigator.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/TextFieldWidget.h"

namespace app {
namespace {

using testing::ctDec;

class CTWidgetsTest : public testing::CommTermsTest {
  protected:
    static void SetUpTestSuite() {
        ui::qt::testing::ensureTestApplication();
        registerAppImages();
        dashboardsqt::registerDashboardViews();
    }
    void SetUp() override {
        CommTermsTest::SetUp();
        bridge_ = std::make_unique<ui::qt::MainLoopBridge>();
        window_ = std::make_unique<ui::qt::AppWindow>();
        AppContext::current().navigator = &window_->navigator();
        AppContext::current().alerts = &window_->alerts();
        window_->show();
    }
    void TearDown() override {
        if (auto d = std::dynamic_pointer_cast<DashboardScreen>(screen_))
            ui::qt::testing::processUntil([&] { return !d->loading() && DashboardScreen::readingsInProgress() == 0; });
        screen_.reset();
        window_.reset();
        ui::qt::testing::processFor(0.01);
        bridge_.reset();
        CommTermsTest::TearDown();
    }
    template <class V>
    V* present(ui::ScreenPtr screen, ui::Presentation how = ui::Presentation::fullScreen()) {
        screen_ = screen;
        window_->navigator().present(screen, how);
        ui::qt::testing::processFor(0.2);
        return dynamic_cast<V*>(window_->navigator().viewFor(screen));
    }
    static ui::qt::TextFieldWidget* fieldOf(QWidget* in, const char16_t* id) {
        // The field widget has no meta-object of its own: find it among the widgets.
        for (auto* w : in->findChildren<QWidget*>())
            if (auto* f = dynamic_cast<ui::qt::TextFieldWidget*>(w); f && f->model().id == id)
                return f;
        return nullptr;
    }
    Agreement agreement(std::u16string cod, std::u16string type) {
        Agreement a;
        a.idPdv = u"P1";
        a.codAcuer = std::move(cod);
        a.tipo = std::move(type);
        a.statAcuer = u"A";
        a.fechaIni = ct::addCalendar(now(), -12, 0);
        return a;
    }

    std::unique_ptr<ui::qt::MainLoopBridge> bridge_;
    std::unique_ptr<ui::qt::AppWindow> window_;
    ui::ScreenPtr screen_;
};

TEST_F(CTWidgetsTest, TheLinesScreenSlidesTheEditorInAndCreatesALine) {
    store_->hierarchy = {{u"CT1", u"BAR", u"SG1", u"MK1", u"Barril", u"Lager", u"Marca Uno", u"Caña"}};
    store_->materials = {{u"M1", u"Lager 30L", u"BAR", u"Barril", u"CT1"}};
    store_->types = {{u"01", u"Descuento libre", u"X", u"X", std::nullopt, std::nullopt, ctDec("0")}};
    store_->thresholdRows = {{u"C", u"*", u"BAR", u"CT1", u"MK1", u"FA", ctDec("5"), ctDec("0.3"), u""}};
    auto lines = std::make_shared<XoCommTerms>(u"P1");
    auto* view = present<dashboardsqt::XoCommTermsView>(lines);
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->button("nueva"));
    QTest::mouseClick(view->button("nueva"), Qt::LeftButton);
    ui::qt::testing::processFor(0.05);
    ASSERT_TRUE(view->editorPanel());
    EXPECT_GT(view->editorPanel()->x(), 619) << "it starts off to the right";
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return view->editorPanel()->x() == 619; }, 10));

    auto editor = lines->editor();
    ASSERT_TRUE(editor);
    for (int row = XoCTItem::rowEnvase; row <= XoCTItem::rowTipo; ++row) {
        ASSERT_TRUE(editor->touchRow(row)) << row;
        editor->selectedObject(row, 0);
    }
    ui::qt::testing::processFor(0.1);
    auto* discount = fieldOf(view->editorTable(), XoCTItem::kDiscountId);
    ASSERT_TRUE(discount && discount->lineEdit());
    discount->lineEdit()->setFocus();
    QTest::keyClicks(discount->lineEdit(), QStringLiteral("4"));
    QTest::keyClicks(discount->lineEdit(), QStringLiteral("x"));  // refused
    QTest::keyClicks(discount->lineEdit(), QStringLiteral(",5"));
    ui::qt::testing::processFor(0.05);
    EXPECT_EQ(editor->discountText(), u"4,5");
    EXPECT_EQ(editor->estado(), std::u16string(ct::kDentro));
    window_->grab().save(QStringLiteral("commterms-editor.png"));

    ASSERT_TRUE(view->editorButton("crear"));
    QTest::mouseClick(view->editorButton("crear"), Qt::LeftButton);
    ui::qt::testing::processFor(0.1);
    ASSERT_EQ(store_->added.size(), 1u);
    EXPECT_EQ(store_->added[0].second.discount, u"4.5");
    EXPECT_FALSE(view->editorPanel());
    EXPECT_EQ(lines->table().numberOfRows(), 1);
}

TEST_F(CTWidgetsTest, TheThresholdsSheetSwitchesFrontsAndWrapsALongComment) {
    const std::u16string longComment =
        u"El umbral de este formato se aplica a todos los gestores comerciales del área y prevalece sobre los "
        u"umbrales propios de cada gestor, que solo valen para los formatos sin umbral definido; se revisa cada "
        u"trimestre con la dirección comercial y se comunica a los distribuidores antes de su entrada en vigor.";
    store_->thresholdRows = {{u"C1", u"*", u"*", u"*", u"*", u"FA", ctDec("5"), ctDec("0.3"), longComment},
                             {u"C2", u"*", u"*", u"*", u"*", u"FC", ctDec("7"), std::nullopt, u"Corto"}};
    auto sheet = std::make_shared<XoCTUmbrales>(u"P1");
    auto* view = present<dashboardsqt::XoCTUmbralesView>(
        sheet, ui::Presentation::formSheet(XoCTUmbrales::kSheetSize, ui::ModalTransition::crossDissolve));
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->frontButton(0) && view->frontButton(1));
    EXPECT_TRUE(view->frontButton(0)->isChecked());
    QTest::mouseClick(view->frontButton(1), Qt::LeftButton);
    EXPECT_EQ(sheet->frenteLabel(), u"FC");
    EXPECT_TRUE(view->frontButton(1)->isChecked());
    EXPECT_FALSE(view->frontButton(0)->isChecked());
    ASSERT_EQ(sheet->arrayDatos().size(), 1u);
    EXPECT_EQ(sheet->arrayDatos()[0].condCode, u"C2");
    QTest::mouseClick(view->frontButton(0), Qt::LeftButton);

    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(100, dashboardsqt::XoCTUmbralesView::kTableTop + 5));
    ui::qt::testing::processFor(0.2);
    const auto popover = std::dynamic_pointer_cast<XoCTUmbralComment>(window_->navigator().popover());
    ASSERT_TRUE(popover) << "the comment opens in a popover";
    EXPECT_EQ(popover->comment(), longComment);
    auto* table = dynamic_cast<ui::qt::TableWidget*>(window_->navigator().viewFor(popover));
    ASSERT_TRUE(table);
    const auto row = table->rectFor({0, 0});
    ASSERT_TRUE(row);
    EXPECT_GT(row->height(), 200) << "the row grows to the whole wrapped comment";
    window_->grab().save(QStringLiteral("commterms-thresholds.png"));
}

TEST_F(CTWidgetsTest, TheAgreementsScreenPagesAndShowsTheLights) {
    auto yfpe = agreement(u"1", u"YFPE");
    yfpe.impAcPro = ctDec("8000");  // amber amount light
    store_->agreementRows = {yfpe, agreement(u"2", u"ZZZZ"), agreement(u"3", u"ZZZZ")};
    store_->profitRows[u"1"] = {{ct::addCalendar(now(), -1, 0), {}, {}, {}, {}, {}}};
    auto agreements = std::make_shared<PDVAAEEController>(u"P1");
    auto* view = present<dashboardsqt::PDVAAEEView>(agreements);
    ASSERT_TRUE(view);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !agreements->loading() && view->pageCount() == 3; }, 20));
    EXPECT_EQ(view->light()->property("image").toString(), QStringLiteral("3ambar.png"));
    EXPECT_EQ(view->pages()->widget()->width(), 2781);
    EXPECT_EQ(view->currentPage(), 0);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(view->currentPage(), 1);
    view->showPage(2);
    EXPECT_EQ(view->currentPage(), 2);
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(view->currentPage(), 2) << "no page after the last";
    view->showPage(0);
    // The amounts of the in-force YFPE agreement carry its light.
    auto* header = view->pages()->widget()->findChild<QWidget*>(QStringLiteral("aaeeHeader"));
    ASSERT_TRUE(header);
    for (auto* b : header->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Importes"))
            QTest::mouseClick(b, Qt::LeftButton);
    ui::qt::testing::processFor(0.05);
    const auto lights = header->findChildren<QLabel*>(QStringLiteral("rowLight"));
    ASSERT_EQ(lights.size(), 1);
    EXPECT_EQ(lights[0]->property("image").toString(), QStringLiteral("3ambar.png"));
    window_->grab().save(QStringLiteral("commterms-agreements.png"));
}

}  // namespace
}  // namespace app
