// The Horeca questionnaire's sheet offscreen: one path walked by clicks, the progress bar and the result, and
// "Cerrar" handing the codes over.
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include <memory>
#include <optional>
#include <string>

#include "app/pdv/PVSegmSimulation.h"
#include "app/pdv/qt/SegmentationViews.h"
#include "app/resources/AppImages.h"
#include "app/shell/ShellFixture.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtTestApp.h"

namespace app {
namespace {

struct Recorder : PVSegmSimulationProtocol {
    std::optional<std::u16string> type, image;
    int calls = 0;
    void setTypeSeg(const std::optional<std::u16string>& t, const std::optional<std::u16string>& i) override {
        ++calls;
        type = t;
        image = i;
    }
};

class SegmentationWidgetsTest : public testing::ShellTest {
  protected:
    static void SetUpTestSuite() {
        ui::qt::testing::ensureTestApplication();
        registerAppImages();
        pdvqt::registerSegmentationViews();
    }
    void SetUp() override {
        ShellTest::SetUp();
        bridge_ = std::make_unique<ui::qt::MainLoopBridge>();
        window_ = std::make_unique<ui::qt::AppWindow>();
        AppContext::current().navigator = &window_->navigator();
        window_->show();
    }
    void TearDown() override {
        window_.reset();
        ui::qt::testing::processFor(0.01);
        bridge_.reset();
        ShellTest::TearDown();
    }
    void click(QPushButton* b) {
        ASSERT_TRUE(b->isVisible());
        QTest::mouseClick(b, Qt::LeftButton);
        ui::qt::testing::processFor(0.05);
    }

    std::unique_ptr<ui::qt::MainLoopBridge> bridge_;
    std::unique_ptr<ui::qt::AppWindow> window_;
};

TEST_F(SegmentationWidgetsTest, WalksYesYesYesToItsSegment) {
    Recorder recorder;
    auto sheet = std::make_shared<PVSegmSimulation>();
    sheet->setDelegate(&recorder);
    window_->navigator().present(sheet, ui::Presentation::formSheet({540, 620}));
    ui::qt::testing::processFor(0.4);
    auto* view = dynamic_cast<pdvqt::PVSegmSimulationWidget*>(window_->navigator().viewFor(sheet));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->yesButton()->text(), QStringLiteral("SI"));
    EXPECT_EQ(view->noButton()->text(), QStringLiteral("NO"));
    EXPECT_FALSE(view->otherButton()->isVisible());
    EXPECT_EQ(view->progress()->value(), 0);

    click(view->yesButton());
    EXPECT_EQ(view->question()->text(),
              QStringLiteral("¿Abre el establecimiento exclusivamente en horario de comidas y cenas?"));
    EXPECT_EQ(view->progress()->value(), 200);
    click(view->yesButton());
    EXPECT_EQ(view->progress()->value(), 700);
    click(view->yesButton());
    EXPECT_EQ(view->question()->text(), QStringLiteral("Restaurante Conv.Plus"));
    EXPECT_EQ(view->progress()->value(), 1000);
    EXPECT_FALSE(view->yesButton()->isVisible());
    EXPECT_FALSE(view->noButton()->isVisible());

    sheet.reset();
    click(view->closeButton());
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_EQ(recorder.type, std::optional<std::u16string>(u"5"));
    EXPECT_EQ(recorder.image, std::optional<std::u16string>(u"2"));
}

}  // namespace
}  // namespace app
