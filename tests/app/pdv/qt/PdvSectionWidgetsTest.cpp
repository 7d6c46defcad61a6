// The section screens offscreen in the application's window: the comment typed into its box and saved on leave,
// a long comment wrapped inside the box, and the general information's distributor popover.
#include <gtest/gtest.h>

#include <QtGui/QFontMetrics>
#include <QtTest/QTest>
#include <QtWidgets/QPlainTextEdit>

#include "app/pdv/PVGeneralInformation.h"
#include "app/pdv/PdvSectionScreens.h"
#include "app/pdv/SectionFixture.h"
#include "app/resources/AppImages.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/TextFieldWidget.h"

namespace app {
namespace {

using testing::kSolKey;

class PdvSectionWidgets : public testing::SectionTest {
  protected:
    static void SetUpTestSuite() {
        ui::qt::testing::ensureTestApplication();
        registerAppImages();
    }
    void SetUp() override {
        SectionTest::SetUp();
        bridge_ = std::make_unique<ui::qt::MainLoopBridge>();
        window_ = std::make_unique<ui::qt::AppWindow>();
        AppContext::current().navigator = &window_->navigator();
        AppContext::current().alerts = &window_->alerts();
        window_->show();
        window_->navigator().showSplitView(nullptr, nullptr);
        ui::qt::testing::processFor(0.1);
    }
    void TearDown() override {
        window_.reset();
        ui::qt::testing::processFor(0.01);
        bridge_.reset();
        SectionTest::TearDown();
    }
    ui::qt::TextFieldWidget* field(const std::u16string& id) {
        // The field widget has no meta-object of its own: find it by its C++ type.
        for (auto* w : window_->findChildren<QWidget*>())
            if (auto* f = dynamic_cast<ui::qt::TextFieldWidget*>(w); f && f->model().id == id && f->isVisible())
                return f;
        return nullptr;
    }

    std::unique_ptr<ui::qt::MainLoopBridge> bridge_;
    std::unique_ptr<ui::qt::AppWindow> window_;
};

TEST_F(PdvSectionWidgets, CommentTypedIntoItsBoxIsSavedOnLeave) {
    // A screen below, so that the comment can be popped.
    window_->navigator().push(ui::Pane::detail, std::make_shared<PVStatus>(kSolKey), false);
    auto comment = std::make_shared<PVComment>(kSolKey);
    window_->navigator().push(ui::Pane::detail, comment, false);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return field(PVComment::kTextField) != nullptr; }, 10));
    auto* box = field(PVComment::kTextField)->textEdit();
    ASSERT_NE(box, nullptr);
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("Abre a las 8"));
    ui::qt::testing::processFor(0.05);
    EXPECT_EQ(comment->shownText(), u"Abre a las 8");
    window_->navigator().pop(ui::Pane::detail, false);
    ui::qt::testing::processFor(0.2);
    EXPECT_EQ(store_->ops, (std::vector<std::u16string>{u"UPSERT_PDV_COMMENT Abre a las 8"}));
}

TEST_F(PdvSectionWidgets, LongCommentWrapsInsideItsBox) {
    std::u16string text;
    for (int i = 0; i < 12; ++i)
        text += u"El encargado prefiere las visitas por la mañana antes de las once y pide aviso previo. ";
    store_->commentRows[kSolKey] = {{1, u"00", text, {}, {}, {}}};
    auto comment = std::make_shared<PVComment>(kSolKey);
    window_->navigator().push(ui::Pane::detail, comment, false);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return field(PVComment::kTextField) != nullptr; }, 10));
    auto* box = field(PVComment::kTextField)->textEdit();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->toPlainText(), QString::fromStdU16String(text));
    const QRect area = box->viewport()->rect();
    const QRect needed =
        QFontMetrics(box->font()).boundingRect(area, Qt::TextWordWrap, QString::fromStdU16String(text));
    EXPECT_LE(needed.width(), area.width());
    EXPECT_LE(needed.height(), area.height());  // the whole text is visible without scrolling
    EXPECT_GE(area.width(), 500);
}

TEST_F(PdvSectionWidgets, GeneralInformationOpensTheDistributorPopover) {
    store_->resellerRows[kSolKey] = {{u"D1", u"Distribuciones Sur", u"X"}, {u"D2", u"Bebidas Norte", u""}};
    auto gi = std::make_shared<PVGeneralInformation>(kSolKey);
    window_->navigator().push(ui::Pane::detail, gi, false);
    ui::qt::testing::processFor(0.2);
    ASSERT_NE(window_->navigator().viewFor(gi), nullptr);
    gi->establecerPreferente();
    ui::qt::testing::processFor(0.2);
    const auto popover = window_->navigator().popover();
    ASSERT_TRUE(std::dynamic_pointer_cast<PVGIHeaderContainer>(popover));
    auto* view = window_->navigator().viewFor(popover);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
}

}  // namespace
}  // namespace app
