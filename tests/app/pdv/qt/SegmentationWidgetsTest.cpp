// The Horeca questionnaire's sheet offscreen: one path walked by clicks, the progress bar and the result, and
// "Cerrar" handing the codes over. The segmentation screen in the window: a field's selector popover, the closure
// dates' picker popover and the period-type popover, each chosen by clicks.
#include <gtest/gtest.h>

#include <QtCore/QDate>
#include <QtGui/QPixmap>
#include <QtTest/QTest>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include <memory>
#include <optional>
#include <string>

#include "app/pdv/PVSegmSimulation.h"
#include "app/pdv/SegmentationFixture.h"
#include "app/pdv/XoSegmentacion.h"
#include "app/pdv/qt/SegmentationViews.h"
#include "app/resources/AppImages.h"
#include "app/shell/ShellFixture.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/textfit/TextFit.h"

namespace app {
namespace {

// Drives the questionnaire sheet and the segmentation screen with mouse events and checks both the
// widgets and the screen objects behind them. Each test gets its own window and main-loop bridge
// from the fixture, puts a screen into the window's navigator and asks that navigator for the
// widget showing it. A click is followed by a short run of the event loop, so that its effects are
// there before the next expectation reads them. The segmentation tests go through one table-backed
// data source, which has to be filled and installed before the screen is built; Recorder takes the
// codes that the questionnaire hands to its delegate.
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
    // Runs once for the suite. Qt needs its application object before any widget or pixmap exists,
    // so that call comes first.
    static void SetUpTestSuite() {
        ui::qt::testing::ensureTestApplication();
        registerAppImages();
        pdvqt::registerSegmentationViews();
    }
    void SetUp() override {
        ShellTest::SetUp();
        bridge_ = std::make_unique<ui::qt::MainLoopBridge>();
        window_ = std::make_unique<ui::qt::AppWindow>();
        // The context gets the address of a navigator that the window owns, so it is good only
        // while window_ lives.
        AppContext::current().navigator = &window_->navigator();
        window_->show();
    }
    void TearDown() override {
        // The data source is uninstalled first, then the window goes before the bridge. The event
        // loop runs once between the two, so work left behind by the window's end is handled while
        // the bridge still exists.
        SegmentationData::install(nullptr);
        window_.reset();
        ui::qt::testing::processFor(0.01);
        bridge_.reset();
        ShellTest::TearDown();
    }
    // A failed ASSERT returns from this helper only: the test is marked as failed but carries on
    // after the call.
    void click(QPushButton* b) {
        ASSERT_TRUE(b->isVisible());
        QTest::mouseClick(b, Qt::LeftButton);
        ui::qt::testing::processFor(0.05);
    }

    // Polls with a limit of 10, as the widget may come only after the event loop has run. The
    // lambda leaves its last cast in `view`, so the result is null for a null screen, a widget of
    // another type or a timeout.
    template <class View>
    View* viewOf(const ui::ScreenPtr& screen) {
        View* view = nullptr;
        ui::qt::testing::processUntil(
            [&] { return screen && (view = dynamic_cast<View*>(window_->navigator().viewFor(screen))) != nullptr; },
            10);
        return view;
    }
    // Clicks the row of the table widget that shows the screen (the segmentation screen's own table).
    void tapRow(const ui::ScreenPtr& screen, ui::IndexPath path) {
        // A selector popover is shown by a TableWidget itself, while the segmentation screen's
        // widget holds one inside. The first cast does not wait, so the segmentation view must
        // already exist; only the popover branch polls for its view.
        ui::qt::TableWidget* table = nullptr;
        if (auto* segmentation = dynamic_cast<pdvqt::XoSegmentacionWidget*>(window_->navigator().viewFor(screen)))
            table = segmentation->table();
        else
            table = viewOf<ui::qt::TableWidget>(screen);
        ASSERT_NE(table, nullptr);
        ASSERT_TRUE(table->isVisible());
        // The rectangle is in the canvas's coordinates, which is why the click goes to the canvas
        // and not to the table around it.
        const auto r = table->rectFor(path);
        ASSERT_TRUE(r);
        QTest::mouseClick(table->canvas(), Qt::LeftButton, {}, r->center().toPoint());
        ui::qt::testing::processFor(0.1);
    }

    // "P1" of front FC, establishment type "1" and image level "2", authorised for the establishment type (and the
    // image level when `both`), shown on the detail pane.
    std::shared_ptr<XoSegmentacion> openSegmentation(bool both) {
        namespace f = seg_fields;
        auto variant = testing::variantWith(u"ZOLT");
        variant.userRole = u"GC";
        // The context is filled in after the variant is installed, including the navigator that
        // SetUp had already put there.
        install(variant);
        AppContext::current().timeZone = *platform::TimeZone::named("Europe/Madrid");
        AppContext::current().navigator = &window_->navigator();
        data_->fronts[u"P1"] = u"FC";
        // Codes, not the texts on screen: establishment type "1" is shown as "Bar". The nullopt is
        // a field without a value.
        data_->seg[u"P1"] = {
            {f::kTipoEstab, u"1"}, {f::kNivelImg, u"2"}, {f::kOpb, std::nullopt}, {f::kTematico, u"Z"}};
        data_->other[u"P1"] = {u"", std::nullopt, std::nullopt, std::nullopt};
        // Authorisation is looked up by field, front and a third key. Without the second entry
        // below, the image level is not authorised and the "Segmentador" button stays hidden.
        data_->auth[{f::kTipoEstab, u"FC", u"ZBUP03"}] = u"02";
        if (both)
            data_->auth[{f::kNivelImg, u"FC", u"ZBUP03"}] = u"02";
        SegmentationData::install(data_);
        // The detail pane belongs to the split view, so this must be shown, with both panes empty,
        // before the push below.
        window_->navigator().showSplitView(nullptr, nullptr);
        auto screen = std::make_shared<XoSegmentacion>(u"P1");
        window_->navigator().push(ui::Pane::detail, screen, false);
        return screen;
    }

    std::shared_ptr<testing::TableSegmentationData> data_ = std::make_shared<testing::TableSegmentationData>();
    std::unique_ptr<ui::qt::MainLoopBridge> bridge_;
    std::unique_ptr<ui::qt::AppWindow> window_;
};

TEST_F(SegmentationWidgetsTest, WalksYesYesYesToItsSegment) {
    Recorder recorder;
    auto sheet = std::make_shared<PVSegmSimulation>();
    sheet->setDelegate(&recorder);
    window_->navigator().present(sheet, ui::Presentation::formSheet({540, 620}));
    // Gives the sheet time to come up: the lookup after it is a single try, not a poll.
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
    // The bar does not move in equal steps: the three answers take it from 0 to 200, 700 and 1000,
    // and 1000 goes with the result.
    EXPECT_EQ(view->progress()->value(), 200);
    click(view->yesButton());
    EXPECT_EQ(view->progress()->value(), 700);
    click(view->yesButton());
    // At the end of a path the question's label carries the segment's name and both answer buttons
    // are gone.
    EXPECT_EQ(view->question()->text(), QStringLiteral("Restaurante Conv.Plus"));
    EXPECT_EQ(view->progress()->value(), 1000);
    EXPECT_FALSE(view->yesButton()->isVisible());
    EXPECT_FALSE(view->noButton()->isVisible());

    // Drops the test's own reference first, so that closing has to work with the sheet held by the
    // navigator alone.
    sheet.reset();
    click(view->closeButton());
    // One call exactly: the codes are handed over on closing, once, and not also when the result
    // appears.
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_EQ(recorder.type, std::optional<std::u16string>(u"5"));
    EXPECT_EQ(recorder.image, std::optional<std::u16string>(u"2"));
}

// The longest questions are lists of conditions: each shows whole, above the bar and the answers, along every path
// of answers to them.
TEST_F(SegmentationWidgetsTest, EveryQuestionShowsWholeAboveTheAnswers) {
    const struct {
        const char* answers;  // y: "SI", n: "NO"
        // Start of the label's text after the last answer. The comparison is exact, so the leading
        // space given for "nnnn" must be in the text too.
        const char16_t* startsWith;
    } paths[] = {
        {"yy", u"En comparación"}, {"nnnn", u" En comparación"}, {"nnnyn", u"En comparación"},
        {"nnnnn", u"En comparación"}, {"nnnyy", u"Cervecería Internacional"}, {"nny", u"Cafetería"},
        {"yn", u"¿Está basado"},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.answers);
        auto sheet = std::make_shared<PVSegmSimulation>();
        window_->navigator().present(sheet, ui::Presentation::formSheet({540, 620}));
        ui::qt::testing::processFor(0.4);
        auto* view = dynamic_cast<pdvqt::PVSegmSimulationWidget*>(window_->navigator().viewFor(sheet));
        ASSERT_NE(view, nullptr);
        for (const char* a = path.answers; *a; ++a) {
            // The result hides the answers, so a path that ends earlier than its string says stops
            // here instead of clicking a hidden button.
            ASSERT_TRUE(view->yesButton()->isVisible());
            click(*a == 'y' ? view->yesButton() : view->noButton());
            ui::qt::testing::processFor(0.05);
            QLabel* question = view->question();
            // heightForWidth is the height the wrapped text needs at the label's present width; a
            // smaller label would cut its last lines.
            EXPECT_GE(question->height(), question->heightForWidth(question->width()))
                << "cut: " << question->text().toStdString();
            EXPECT_LE(question->geometry().bottom(), view->progress()->geometry().top());
            EXPECT_LE(view->yesButton()->geometry().bottom(), view->height());
            // ADD_FAILURE does not stop the test, so each text that does not fit is reported, not
            // just the first.
            for (const auto& m : testsupport::textfit::misfits(view, QStringLiteral("PVSegmSimulation")))
                ADD_FAILURE() << m.toStdString();
        }
        EXPECT_TRUE(view->question()->text().startsWith(QString::fromStdU16String(path.startsWith)))
            << view->question()->text().toStdString();
        window_->grab().save(QStringLiteral("segmentation-question-%1.png").arg(QString::fromUtf8(path.answers)));
        click(view->closeButton());
        // A longer wait than after an answer, so the closed sheet is out of the way before the
        // next path presents its own.
        ui::qt::testing::processFor(0.4);
    }
}

TEST_F(SegmentationWidgetsTest, SegmentationScreenChoosesThroughItsPopovers) {
    namespace f = seg_fields;
    const auto screen = openSegmentation(false);
    auto* view = viewOf<pdvqt::XoSegmentacionWidget>(screen);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->segmentador()->isVisible()) << "not authorised for the image level";
    EXPECT_EQ(screen->fieldText(f::kTipoEstab), u"Bar");

    // The establishment type's selector lists its three values; "Restaurante" closes it.
    tapRow(screen, {0, 0});
    const auto selector = window_->navigator().popover();
    ASSERT_TRUE(std::dynamic_pointer_cast<XoCustoSelect>(selector));
    auto* list = viewOf<ui::qt::TableWidget>(selector);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->rowCount(), 3);
    tapRow(selector, {0, 1});
    EXPECT_EQ(screen->fieldText(f::kTipoEstab), u"Restaurante");
    EXPECT_FALSE(window_->navigator().popover());

    // The season switched on, the start date's picker: 5 March picked in its calendar.
    EXPECT_FALSE(view->clearButton(XoSegmentacion::kStartDateRow)->isVisible());
    EXPECT_EQ(view->seasonSwitch()->accessibleName(), QStringLiteral("Temporalidad"));
    EXPECT_EQ(view->seasonSwitch()->stateText(), QStringLiteral("No"));
    QTest::mouseClick(view->seasonSwitch(), Qt::LeftButton);
    ui::qt::testing::processFor(0.1);
    // The date and period rows used below need the season on, so a switch that did not react ends
    // the test here.
    ASSERT_TRUE(screen->switchOn());
    EXPECT_TRUE(view->seasonSwitch()->isChecked());
    EXPECT_EQ(view->seasonSwitch()->stateText(), QStringLiteral("Si"));
    tapRow(screen, {1, 1});
    const auto picker = window_->navigator().popover();
    ASSERT_TRUE(std::dynamic_pointer_cast<XoPickerViewController>(picker));
    auto* pickerView = viewOf<pdvqt::XoPickerViewWidget>(picker);
    ASSERT_NE(pickerView, nullptr);
    ASSERT_TRUE(pickerView->calendar()->isVisible());
    EXPECT_FALSE(pickerView->time()->isVisible()) << "a date picker";
    // Set on the calendar directly, without a click on a day. The selection change alone must
    // carry the date to the screen, written day first: 5 March 2015 becomes 05/03/2015.
    pickerView->calendar()->setSelectedDate(QDate(2015, 3, 5));
    ui::qt::testing::processFor(0.05);
    EXPECT_EQ(screen->fechaIniTemp(), u"05/03/2015");
    // The date has already reached the screen by now; closing the popover is not what commits it.
    window_->navigator().dismissPopover();
    ui::qt::testing::processFor(0.1);

    // The period type's selector.
    tapRow(screen, {1, 3});
    const auto periods = window_->navigator().popover();
    ASSERT_TRUE(std::dynamic_pointer_cast<XoCustoSelectTemporalidad>(periods));
    tapRow(periods, {0, 1});
    EXPECT_EQ(screen->periodText(), u"Invierno");
    EXPECT_FALSE(window_->navigator().popover());

    // The picked date's clear button empties it again.
    auto* clear = view->clearButton(XoSegmentacion::kStartDateRow);
    ASSERT_TRUE(clear->isVisible());
    view->grab().save(QStringLiteral("pdv-segmentation.png"));
    // Only the start date was picked, so the end date's button stays hidden: each date row shows
    // its own.
    EXPECT_FALSE(view->clearButton(XoSegmentacion::kEndDateRow)->isVisible());
    QTest::mouseClick(clear, Qt::LeftButton);
    ui::qt::testing::processFor(0.1);
    // Cleared means an empty string, and the button goes away with the date.
    EXPECT_EQ(screen->fechaIniTemp(), u"");
    EXPECT_FALSE(clear->isVisible());
}

// The month and year over the picker's days are written in a colour that differs from the one they are painted on
// (the popover paints its content white).
TEST_F(SegmentationWidgetsTest, ThePickersMonthAndYearStandOutFromTheirBar) {
    const auto screen = openSegmentation(false);
    auto* view = viewOf<pdvqt::XoSegmentacionWidget>(screen);
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view->seasonSwitch(), Qt::LeftButton);
    ui::qt::testing::processFor(0.1);
    tapRow(screen, {1, 1});
    auto* pickerView = viewOf<pdvqt::XoPickerViewWidget>(window_->navigator().popover());
    ASSERT_NE(pickerView, nullptr);
    ASSERT_TRUE(pickerView->calendar()->isVisible());
    pickerView->grab().save(QStringLiteral("pdv-segmentation-picker.png"));
    // These object names are the ones Qt gives to the parts inside QCalendarWidget, which has no
    // accessor for them; the asserts catch a name that is not found.
    const auto* bar = pickerView->calendar()->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
    ASSERT_NE(bar, nullptr);
    for (const char* name : {"qt_calendar_monthbutton", "qt_calendar_yearbutton"}) {
        const auto* title = bar->findChild<QToolButton*>(QString::fromLatin1(name));
        ASSERT_NE(title, nullptr) << name;
        EXPECT_TRUE(title->isVisible()) << name;
        EXPECT_FALSE(title->text().isEmpty()) << name;
        const QColor text = title->palette().color(QPalette::ButtonText);
        const QColor own = title->palette().color(QPalette::Button);
        // A button with a fully transparent background lets the bar show through, so the bar's
        // window colour is then the one behind the text. With any alpha above 0 the button's own
        // colour counts.
        const QColor behind = own.alpha() > 0 ? own : bar->palette().color(QPalette::Window);
        // rgb() leaves alpha out, and the check asks only for two different colours, not for a
        // given contrast.
        EXPECT_NE(text.rgb(), behind.rgb()) << name << " is written " << text.name().toStdString() << " on "
                                            << behind.name().toStdString();
    }
}

// The image level is authorised here, which makes the button visible.
TEST_F(SegmentationWidgetsTest, SegmentadorButtonOpensTheQuestionnaire) {
    const auto screen = openSegmentation(true);
    auto* view = viewOf<pdvqt::XoSegmentacionWidget>(screen);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->segmentador()->isVisible());
    EXPECT_EQ(view->segmentador()->text(), QStringLiteral("Segmentador"));
    QTest::mouseClick(view->segmentador(), Qt::LeftButton);
    ui::qt::testing::processFor(0.2);
    const auto modals = window_->navigator().modals();
    ASSERT_FALSE(modals.empty());
    // The sheet just opened is the last of the modals.
    EXPECT_TRUE(std::dynamic_pointer_cast<PVSegmSimulation>(modals.back()));
}

}  // namespace
}  // namespace app
