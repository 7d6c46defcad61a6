// The dashboards' drawn frames read whole: every title and column title fits its box.
#include <gtest/gtest.h>

#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include <memory>

#include "app/dashboards/PurchaseReport.h"
#include "platform/ui/qt/DisplayListPainter.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/textfit/TextFit.h"

namespace app {
namespace {

// The report's frame as its dashboard paints it.
class FrameView : public QWidget {
  public:
    explicit FrameView(ui::DisplayList list) : list_(std::move(list)) { resize(1024, 768); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        ui::qt::paintDisplayList(p, list_);
    }

  private:
    ui::DisplayList list_;
};

class ReportFitWidgetsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ui::qt::testing::ensureTestApplication(); }
};

TEST_F(ReportFitWidgetsTest, ThePurchaseReportsColumnTitlesFitTheirBoxes) {
    PurchaseReport report;
    report.setMonthCode(u"201405");
    FrameView view(report.drawFrame());
    view.show();
    ui::qt::testing::processFor(0.02);
    QStringList found;
    for (const auto& m : testsupport::textfit::misfits(&view, QStringLiteral("Informe de compras")))
        found << m;
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

}  // namespace
}  // namespace app
