// The potential-volume screen offscreen in the application's window: a line added through the embedded line
// editor, each level picked in the popover that its row opens and its quantity typed into the editable cell, the
// totals panel showing the new totals, and the report opening a row under its month bar.
#include <gtest/gtest.h>

#include <QtCore/QPropertyAnimation>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <optional>

#include "app/pdv/VolumeFixture.h"
#include "app/pdv/XoVolumePotential.h"
#include "app/pdv/qt/PdvControls.h"
#include "app/pdv/qt/PdvDetailViews.h"
#include "app/pdv/qt/VolumeEditorClicks.h"
#include "app/pdv/qt/VolumeViews.h"
#include "app/resources/AppImages.h"
#include "app/shell/qt/InkContrast.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/Fade.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/TextFieldWidget.h"
#include "platform/ui/qt/textfit/TextFit.h"

namespace app {
namespace {

class VolumeWidgets : public testing::VolumeTest {
  protected:
    static void SetUpTestSuite() {
        ui::qt::testing::ensureTestApplication();
        registerAppImages();
        pdvqt::registerPdvDetailViews();
    }
    void SetUp() override {
        VolumeTest::SetUp();
        bridge_ = std::make_unique<ui::qt::MainLoopBridge>();
        window_ = std::make_unique<ui::qt::AppWindow>();
        AppContext::current().navigator = &window_->navigator();
        window_->show();
        window_->navigator().showSplitView(nullptr, nullptr);
        ui::qt::testing::processFor(0.1);
    }
    void TearDown() override {
        window_.reset();
        ui::qt::testing::processFor(0.01);
        bridge_.reset();
        VolumeTest::TearDown();
    }
    pdvqt::XoVolumePotentialWidget* open() {
        screen_ = std::make_shared<XoVolumePotential>(testing::kVolKey, store_);
        window_->navigator().present(screen_, ui::Presentation::fullScreen());
        pdvqt::XoVolumePotentialWidget* view = nullptr;
        ui::qt::testing::processUntil(
            [&] {
                view = dynamic_cast<pdvqt::XoVolumePotentialWidget*>(window_->navigator().viewFor(screen_));
                return view != nullptr && view->isVisible();
            },
            10);
        return view;
    }
    static void click(QPushButton* b) {
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isVisible());
        QTest::mouseClick(b, Qt::LeftButton);
        ui::qt::testing::processFor(0.05);
    }
    // The report of one accumulated row (a volume in its first month), shown by the switch button.
    void openReport(pdvqt::XoVolumePotentialWidget*& view) {
        VolAccumRow a;
        a.id = 10;
        a.categoryId = u"OWN_BAR_LAG_AUR_30";
        a.months[0] = 1234.5;
        store_->accum = {a};
        view = open();
        ASSERT_NE(view, nullptr);
        click(view->switchButton());
    }
    // The screen's texts that do not fit their boxes, a line each.
    std::string misfitTexts() const {
        QStringList unfit;
        for (const auto& m : testsupport::textfit::misfits(window_.get(), QStringLiteral("XoVolumePotential")))
            unfit << m;
        return unfit.join(u'\n').toStdString();
    }
    ui::qt::TextFieldWidget* field(const std::u16string& id) {
        for (auto* w : window_->findChildren<QWidget*>())
            if (auto* f = dynamic_cast<ui::qt::TextFieldWidget*>(w); f && f->model().id == id && f->isVisible())
                return f;
        return nullptr;
    }

    std::unique_ptr<ui::qt::MainLoopBridge> bridge_;
    std::unique_ptr<ui::qt::AppWindow> window_;
    std::shared_ptr<XoVolumePotential> screen_;
};

TEST_F(VolumeWidgets, LineAddedThroughTheEditorShowsInTheGridAndTotals) {
    store_->comp = {compLine(1, u"CF_BAR_30", u"CM_LAG_A", 10.25)};
    auto* view = open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Volumen Potencial"));
    click(pdvqt::shownControl<QPushButton>(view, QStringLiteral("Nueva línea")));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return view->lineEditor() != nullptr; }, 10));
    auto item = std::dynamic_pointer_cast<XoVPItem>(view->lineEditor()->screen());
    ASSERT_TRUE(item);
    auto* editor = dynamic_cast<pdvqt::XoVPItemWidget*>(view->lineEditor());
    // Each level from the picker its row opens.
    ASSERT_TRUE(testing::pickVolumeLevel(window_->navigator(), editor, XoVPItem::kRowTipo, u"Fact por Distribuidor"));
    ASSERT_TRUE(testing::pickVolumeLevel(window_->navigator(), editor, XoVPItem::kRowEnvase, u"Barril"));
    ASSERT_TRUE(testing::pickVolumeLevel(window_->navigator(), editor, XoVPItem::kRowSegmento, u"Lager"));
    ASSERT_TRUE(testing::pickVolumeLevel(window_->navigator(), editor, XoVPItem::kRowMarca, u"Aurora"));
    ASSERT_TRUE(testing::pickVolumeLevel(window_->navigator(), editor, XoVPItem::kRowFormato, u"30 L"));
    EXPECT_EQ(item->tipo(), XoVPItem::kFactDistribuidor);
    EXPECT_EQ(item->formato(), u"30 L");
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return field(XoVPItem::kVolumeField) != nullptr; }, 10));
    auto* edit = field(XoVPItem::kVolumeField)->lineEdit();
    ASSERT_NE(edit, nullptr);
    // A tap on the row's title puts the typing into its field.
    std::optional<QRectF> volumeRow;
    for (const auto& row : editor->canvas()->items())
        if (row.kind == ui::qt::TableCanvas::Item::Kind::row && row.path.row == XoVPItem::kRowVolumen)
            volumeRow = row.rect;
    ASSERT_TRUE(volumeRow);
    QTest::mouseClick(editor->canvas(), Qt::LeftButton, {}, QPoint(20, static_cast<int>(volumeRow->center().y())));
    ui::qt::testing::processFor(0.05);
    EXPECT_TRUE(edit->hasFocus());
    QTest::keyClicks(edit, QStringLiteral("1a234.,5"));  // the letter and the point are refused
    ui::qt::testing::processFor(0.05);
    EXPECT_EQ(item->volumeText(), u"1234,5");
    view->grab().save(QStringLiteral("volume-line-editor.png"));
    click(pdvqt::shownControl<QPushButton>(editor, QStringLiteral("Crear")));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return view->lineEditor() == nullptr; }, 10));
    EXPECT_EQ(store_->ops, (std::vector<std::u16string>{u"CREATE_PDV_VOLPOT_OWN 1 OWN_BAR_LAG_AUR_30"}));
    EXPECT_EQ(screen_->data().numberOfRows(0), 2);
    EXPECT_EQ(screen_->totals().data(), (std::vector<std::u16string>{u"1.234,50", u"10,25", u"1.244,75"}));
    EXPECT_TRUE(view->totalsPanel()->isVisible());
    view->grab().save(QStringLiteral("volume-data.png"));
    // A tap on the new row opens its volume change as a form sheet.
    QTest::mouseClick(view->dataGrid(), Qt::LeftButton, {}, QPoint(40, 10));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return window_->navigator().modals().size() == 2; }, 10));
    auto sheet = std::dynamic_pointer_cast<XoVPItem>(window_->navigator().modals().back());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->volumeText(), u"1234,5");
}

// In the second edition the screen's title, the column header's captions, the bar's buttons and the totals' bar
// read on the light green title colour (white read at about 2:1).
TEST_F(VolumeWidgets, TheColumnCaptionsAndButtonsReadInTheSecondEdition) {
    window_.reset();
    install(testing::variantWith(u"VOQ"), true);
    window_ = std::make_unique<ui::qt::AppWindow>();
    AppContext::current().navigator = &window_->navigator();
    window_->show();
    window_->navigator().showSplitView(nullptr, nullptr);
    auto* view = open();
    ASSERT_NE(view, nullptr);
    ui::qt::testing::processFor(0.6);  // the header's fade in
    std::vector<QWidget*> parts;
    for (auto* caption : view->columnHeader()->findChildren<QLabel*>())
        parts.push_back(caption);
    ASSERT_EQ(parts.size(), 6u) << "the six column captions";
    parts.push_back(view->switchButton());
    std::vector<QRect> areas;
    for (QWidget* part : parts)
        areas.push_back(part->rect().adjusted(3, 3, -3, -3));  // off the black edges
    // The title's label is wider than its text and reaches under the bar's buttons: the text's own box.
    QLabel* title = view->titleLabel();
    const QSize text = title->fontMetrics().size(0, title->text()) + QSize(6, 2);
    parts.push_back(title);
    areas.push_back(QRect(title->rect().center() - QPoint(text.width() / 2, text.height() / 2), text));
    // The totals' bar is painted by its panel: its caption's strip, left of its button.
    QWidget* totals = view->totalsPanel();
    parts.push_back(totals);
    areas.push_back(QRect(0, 3, totals->width() - 120, 30));
    for (size_t i = 0; i < parts.size(); ++i) {
        QWidget* part = parts[i];
        ASSERT_TRUE(part->isVisible());
        SCOPED_TRACE(part->objectName().toStdString() + " " + std::to_string(i));
        const testing::InkOnGround look = testing::inkOnGround(
            window_->grab(areas[i].translated(part->mapTo(window_.get(), QPoint(0, 0)))).toImage());
        EXPECT_GE(look.contrast, 4.5) << "its text on " << QColor::fromRgb(look.ground).name().toStdString()
                                      << " has a contrast of " << look.contrast;
    }
}

// The picker that a level's row opens points at the line editor at the screen's right, not at the same place in
// the window's corner.

TEST_F(VolumeWidgets, ALevelsPickerOpensOverTheLineEditor) {
    auto* view = open();
    ASSERT_NE(view, nullptr);
    click(pdvqt::shownControl<QPushButton>(view, QStringLiteral("Nueva línea")));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return view->lineEditor() != nullptr; }, 10));
    auto* editor = dynamic_cast<pdvqt::XoVPItemWidget*>(view->lineEditor());
    ASSERT_NE(editor, nullptr);
    std::optional<QRectF> tipo;
    for (const auto& item : editor->canvas()->items())
        if (item.kind == ui::qt::TableCanvas::Item::Kind::row && item.path.row == XoVPItem::kRowTipo)
            tipo = item.rect;
    ASSERT_TRUE(tipo);
    QTest::mouseClick(editor->canvas(), Qt::LeftButton, {}, tipo->center().toPoint());
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return window_->navigator().popoverFrame() != nullptr; }, 10));
    ui::qt::testing::processFor(0.05);
    QWidget* root = window_->navigator().root();
    const QRect frame = window_->navigator().popoverFrame()->geometry();
    const QRect shown(editor->mapTo(root, QPoint(0, 0)), editor->size());
    view->grab().save(QStringLiteral("volume-level-picker.png"));
    EXPECT_GE(frame.center().x(), shown.left()) << "the picker at x " << frame.x() << ", the editor at " << shown.x();
    EXPECT_LE(frame.center().x(), shown.right());
}

TEST_F(VolumeWidgets, ReportOpensARowUnderItsMonthBar) {
    pdvqt::XoVolumePotentialWidget* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(openReport(view));
    EXPECT_EQ(view->switchButton()->text(), QStringLiteral("Volumen Potencial"));
    EXPECT_TRUE(view->reportGrid()->isVisible());
    EXPECT_FALSE(view->dataGrid()->isVisible());
    EXPECT_TRUE(view->dumpButton()->isVisible());
    QTest::mouseClick(view->reportGrid(), Qt::LeftButton, {}, view->reportGrid()->rowRect(0).center().toPoint());
    ui::qt::testing::processFor(0.05);
    EXPECT_TRUE(screen_->informe().isOpen(0));
    EXPECT_DOUBLE_EQ(view->reportGrid()->rowRect(0).height(), XoVTInforme::kOpenHeight);
    view->grab().save(QStringLiteral("volume-report.png"));
    click(view->totalsPanel()->toggle());
    EXPECT_EQ(view->totalsPanel()->toggle()->text(), QStringLiteral("Mostrar"));
}

// The report's rows start under the column header: none covers "Volcado de datos" or a column's caption, closed
// or opened under its month bar.
TEST_F(VolumeWidgets, TheReportLeavesTheButtonsAndTheColumnHeaderInView) {
    pdvqt::XoVolumePotentialWidget* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(openReport(view));
    ui::qt::testing::processFor(1.2);  // the header's fade out and in
    ASSERT_TRUE(view->dumpButton()->isVisible());
    const QRect dump(view->dumpButton()->mapTo(view, QPoint()), view->dumpButton()->size());
    const QRect firstRow =
        view->reportGrid()->rowRect(0).toAlignedRect().translated(view->reportGrid()->mapTo(view, QPoint()));
    EXPECT_FALSE(firstRow.intersects(dump)) << "the first row lies under the button";
    EXPECT_EQ(misfitTexts(), "") << "closed";
    // Opened: the month bar and the twelve volumes under the row.
    QTest::mouseClick(view->reportGrid(), Qt::LeftButton, {}, view->reportGrid()->rowRect(0).center().toPoint());
    ui::qt::testing::processFor(0.05);
    ASSERT_TRUE(screen_->informe().isOpen(0));
    EXPECT_EQ(misfitTexts(), "") << "opened";
}

// In the report, as over the lines, the column header's captions and "Volcado de datos" are what a finger reaches
// at every point of them: no part of the report lies over them.
TEST_F(VolumeWidgets, NothingCoversTheColumnHeaderOrTheDumpButtonInTheReport) {
    pdvqt::XoVolumePotentialWidget* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(openReport(view));
    ui::qt::testing::processFor(1.2);  // the header's fade out and in
    ASSERT_TRUE(view->dumpButton()->isVisible());
    const auto reached = [&](QWidget* w) {
        QStringList covered;
        const QRect r = w->rect().adjusted(1, 1, -1, -1);
        for (const QPoint at : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight(), r.center()}) {
            QWidget* hit = window_->childAt(w->mapTo(window_.get(), at));
            if (hit != w && !w->isAncestorOf(hit))
                covered << QStringLiteral("(%1,%2) under %3").arg(at.x()).arg(at.y()).arg(
                               hit ? QString::fromLatin1(hit->metaObject()->className()) : QStringLiteral("nothing"));
        }
        return covered.join(QStringLiteral(", ")).toStdString();
    };
    EXPECT_EQ(reached(view->dumpButton()), "") << "Volcado de datos";
    const auto captions = view->columnHeader()->findChildren<QLabel*>();
    ASSERT_EQ(captions.size(), 6);
    for (auto* caption : captions) {
        EXPECT_TRUE(caption->isVisible());
        EXPECT_EQ(reached(caption), "") << caption->text().toStdString();
    }
}

// Twenty lines are more than the grid shows: a drag scrolls them and opens none, a tap opens the line under it,
// also one that only the drag brought into view.
TEST_F(VolumeWidgets, ADragScrollsTheLinesAndATapOpensOne) {
    const std::u16string cats[] = {u"OWN_BAR_LAG_AUR_30", u"OWN_BOT_LAG_AUR_13", u"OWN_BOT_ESP_ROB_13",
                                   u"OWN_LAT_SIN_BRI_33", u"OWN_BOT_LAG_MAR_13"};
    for (int i = 0; i < 20; ++i)
        store_->own.push_back(ownLine(100 + i, i % 2 ? u"1" : u"2", cats[i % 5], 1000 + i));
    auto* view = open();
    ASSERT_NE(view, nullptr);
    ui::qt::testing::processFor(0.2);
    auto* grid = view->dataGrid();
    ASSERT_EQ(screen_->data().numberOfRows(0), 20);
    QWidget* port = grid->parentWidget();  // the scroll area's viewport
    ASSERT_TRUE(port);
    const auto inView = [&](int row) {
        const QRect r(grid->mapTo(port, QPoint(0, row * 42)), QSize(grid->width(), 42));
        return port->rect().contains(r);
    };
    ASSERT_FALSE(inView(19)) << "the last line shows without scrolling";
    const auto modals = [&] { return window_->navigator().modals().size(); };
    for (int i = 0; i < 4 && !inView(19); ++i) {
        const QPoint from = port->mapTo(window_.get(), port->rect().center() + QPoint(0, 100));
        ui::qt::testing::dragAt(window_.get(), from, {0, -200});
        ui::qt::testing::processFor(0.1);
        EXPECT_EQ(modals(), 1u) << "a drag opened a line";
    }
    ASSERT_TRUE(inView(19)) << "the drag did not bring the last line into view";
    const QPoint last(grid->width() / 2, 19 * 42 + 21);
    ASSERT_EQ(grid->rowAt(last), 19);
    QTest::mouseClick(grid, Qt::LeftButton, {}, last);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return modals() == 2u; }, 10)) << "the tap opened no line";
    EXPECT_TRUE(std::dynamic_pointer_cast<XoVPItem>(window_->navigator().modals().back()));
}

TEST_F(VolumeWidgets, TheColumnHeaderFadesOutAndBackInHalfASecondEachWayWhenTheReportReplacesTheLines) {
    auto* view = open();
    ASSERT_NE(view, nullptr);
    QWidget* header = view->columnHeader();
    const auto fade = [&] {
        auto* f = header->findChild<QPropertyAnimation*>(QStringLiteral("fade"), Qt::FindDirectChildrenOnly);
        return f && f->state() == QAbstractAnimation::Running ? f : nullptr;
    };
    EXPECT_EQ(ui::qt::widgetOpacity(header), 1.0);
    EXPECT_FALSE(fade());

    QTest::mouseClick(view->switchButton(), Qt::LeftButton);
    auto* out = fade();
    ASSERT_TRUE(out) << "the header fades out as the report comes";
    EXPECT_EQ(out->duration(), 500);
    EXPECT_EQ(out->endValue().toDouble(), 0.0);
    out->setCurrentTime(250);
    EXPECT_GT(ui::qt::widgetOpacity(header), 0.0);
    EXPECT_LT(ui::qt::widgetOpacity(header), 1.0);
    out->setCurrentTime(500);  // at the bottom: the way back in starts
    auto* in = fade();
    ASSERT_TRUE(in);
    EXPECT_EQ(in->duration(), 500);
    EXPECT_EQ(in->endValue().toDouble(), 1.0);
    EXPECT_EQ(ui::qt::widgetOpacity(header), 0.0);
    view->grab().save(QStringLiteral("volume-header-hidden.png"));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !fade(); }, 10));
    EXPECT_EQ(ui::qt::widgetOpacity(header), 1.0);

    // Back to the lines and, during that fade, to the report again: the first ends shown, the second runs whole.
    QTest::mouseClick(view->switchButton(), Qt::LeftButton);
    ASSERT_TRUE(fade());
    fade()->setCurrentTime(100);
    QTest::mouseClick(view->switchButton(), Qt::LeftButton);
    EXPECT_EQ(screen_->viewStatus(), 1);
    auto* again = fade();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->startValue().toDouble(), 1.0) << "the interrupted fade ended with the header shown";
    EXPECT_EQ(again->endValue().toDouble(), 0.0);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !fade(); }, 10));
    EXPECT_EQ(ui::qt::widgetOpacity(header), 1.0);
    EXPECT_TRUE(view->reportGrid()->isVisible());
}

}  // namespace
}  // namespace app
