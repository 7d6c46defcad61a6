// The activity screens offscreen: the creation wizard in its popover, walked by clicks from the type to the
// creation while the popover grows and shrinks in place, and the detail's typed comment. Grabs go under the build
// folder for people to look at.
#include <gtest/gtest.h>

#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "app/activity/ActivityTestDates.h"
#include "app/activity/CreationTestRows.h"
#include "app/activity/DetailTestRows.h"
#include "app/activity/XoActivityDetail.h"
#include "app/activity/qt/ActivityDetailViews.h"
#include "app/pdv/qt/SegmentationViews.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/ui/qt/TextFieldWidget.h"
#include "app/activity/XoCreacionActividad.h"
#include "app/shell/ShellFixture.h"
#include "platform/time/Clock.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/DateTimePicker.h"
#include "platform/time/Calendar.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/QtNavigator.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/textfit/TextFit.h"

namespace app {
namespace {

class ActivityCreationWidgetsTest : public testing::ShellTest {
  protected:
    static void SetUpTestSuite() {
        ui::qt::testing::ensureTestApplication();
        activityqt::registerActivityScreenViews();
        pdvqt::registerSegmentationViews();  // the shell's date picker
    }
    void SetUp() override {
        ShellTest::SetUp();
        AppContext& c = AppContext::current();
        c.timeZone = zone_;
        c.clock = &clock_;
        bridge_ = std::make_unique<ui::qt::MainLoopBridge>();
        window_ = std::make_unique<ui::qt::AppWindow>();
        c.navigator = &window_->navigator();
        c.alerts = &window_->alerts();
        window_->show();
    }
    void TearDown() override {
        window_.reset();
        ui::qt::testing::processFor(0.01);
        bridge_.reset();
        ShellTest::TearDown();
    }
    // The wizard of a ZOLT representative (role GC) over the demo's catalogue; opened for the partner with the key
    // and its role ("P" a point of sale) when one is given.
    std::shared_ptr<XoCreacionActividad> zoltWizard(std::optional<std::u16string> key = std::nullopt,
                                                    const std::u16string& role = u"") {
        BuildVariant variant = BuildVariant::ofThisBuild();
        variant.companyMode = u"ZOLT";
        variant.userRole = u"GC";
        return key ? std::make_shared<XoCreacionActividad>(variant, catalog_, *key, role)
                   : std::make_shared<XoCreacionActividad>(variant, catalog_);
    }
    // The wizard in its popover, where the tests put it.
    void showWizard(const std::shared_ptr<XoCreacionActividad>& wizard) {
        window_->navigator().showPopover(wizard, {320, 140}, nullptr, ui::Rect(400, 300, 10, 10));
    }
    activityqt::CreationWizardWidget* wizardView(const std::shared_ptr<XoCreacionActividad>& wizard) {
        return dynamic_cast<activityqt::CreationWizardWidget*>(window_->navigator().viewFor(wizard));
    }
    // The wizard shown in its popover, once the popover has come in: its view.
    activityqt::CreationWizardWidget* shownWizard(const std::shared_ptr<XoCreacionActividad>& wizard) {
        showWizard(wizard);
        ui::qt::testing::processFor(0.4);
        return wizardView(wizard);
    }
    // Clicks the row of the wizard's table.
    void click(ui::qt::TableWidget* table, ui::IndexPath path) {
        const auto rect = table->rectFor(path);
        ASSERT_TRUE(rect.has_value()) << path.section << "/" << path.row;
        QTest::mouseClick(table->canvas(), Qt::LeftButton, {}, rect->center().toPoint());
        ui::qt::testing::processFor(0.05);
    }

    testing::RowsCatalog catalog_ = testing::demoCatalog();
    platform::TimeZone zone_ = testdates::zoneWithOffset(1);
    platform::ManualClock clock_{testdates::local(zone_, 2016, 3, 15, 10, 32)};
    std::unique_ptr<ui::qt::MainLoopBridge> bridge_;
    std::unique_ptr<ui::qt::AppWindow> window_;
};

TEST_F(ActivityCreationWidgetsTest, TheWizardWalksFromTypeToCreationInOnePopover) {
    auto wizard = zoltWizard();
    std::vector<CreationRequest> recorded;
    wizard->setRecorder([&](CreationRequest r, std::function<void(const CreatedActivity&)> done) {
        recorded.push_back(r);
        done(creationValues(r, 60, u"ID"));
    });
    auto* view = shownWizard(wizard);
    QWidget* frame = window_->navigator().popoverFrame();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(view);
    ui::qt::TableWidget* table = view->table();
    auto& nav = window_->navigator();
    EXPECT_DOUBLE_EQ(nav.popoverSize().height, 100 + 40 * 7);
    table->grab().save(QStringLiteral("wizard-types.png"));

    click(table, {0, 0});  // "Visita": a point of sale
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return nav.popoverSize().height == 650; }, 10.0));
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !wizard->searching(); }, 10.0));
    ui::qt::testing::processFor(0.1);
    EXPECT_TRUE(wizard->partnerListOpen());
    ASSERT_TRUE(table->searchField());
    table->grab().save(QStringLiteral("wizard-partners.png"));

    click(table, {1, 0});  // the first candidate
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return nav.popoverSize().height == 50 + 40 * 4; }, 10.0));
    ASSERT_TRUE(wizard->cabeceraPdV().has_value());
    EXPECT_EQ(window_->navigator().popoverFrame(), frame) << "the same popover, resized";
    table->grab().save(QStringLiteral("wizard-fields.png"));

    click(table, {3, 0});  // "Crear Actividad"
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !recorded.empty(); }, 10.0));
    EXPECT_EQ(recorded[0].type.code, u"ZP10");
    EXPECT_EQ(recorded[0].partner->key, wizard->cabeceraPdV()->key);
}

// The time under the wizard's calendar takes a typed hour over the one it shows, as it takes typed minutes and the
// arrow keys; the wizard keeps what was typed.
TEST_F(ActivityCreationWidgetsTest, TheWizardsTimeTakesATypedHour) {
    auto wizard = zoltWizard();
    auto* view = shownWizard(wizard);
    ASSERT_TRUE(view);
    ui::qt::TableWidget* table = view->table();
    click(table, {0, 0});  // "Visita": a point of sale
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return !wizard->searching() && wizard->partnerListOpen(); }, 10));
    click(table, {1, 0});  // the first candidate
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return wizard->cabeceraPdV().has_value(); }, 10));
    ui::qt::testing::processFor(0.4);
    const auto& fields = wizard->camposOtrosDatos();
    const auto date = std::find(fields.begin(), fields.end(), std::u16string(u"Fecha y Hora"));
    ASSERT_NE(date, fields.end());
    click(table, {2, static_cast<int>(date - fields.begin())});
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return view->pickerView() && view->pickerView()->isVisible(); }, 10));
    ui::qt::testing::processFor(0.4);
    auto* time = dynamic_cast<ui::qt::TimeField*>(view->pickerView()->findChild<QTimeEdit*>());
    ASSERT_TRUE(time && time->isVisible());
    // Tomorrow, so that no hour of the day lies before the wizard's minimum (now, 10:32).
    auto* calendar = view->pickerView()->findChild<QCalendarWidget*>();
    ASSERT_TRUE(calendar);
    const auto tomorrow = ui::qt::calendarDayPlace(*calendar, QDate(2016, 3, 16));
    ASSERT_TRUE(tomorrow.grid);
    QTest::mouseClick(tomorrow.grid->viewport(), Qt::LeftButton, {}, tomorrow.rect.center());
    ui::qt::testing::processFor(0.2);
    const auto shownHour = [&] {
        const auto c = platform::Calendar(zone_).components(wizard->planificacion().value_or(platform::Date()));
        return c ? std::pair<int, int>{c->hour, c->minute} : std::pair<int, int>{-1, -1};
    };
    ASSERT_EQ(shownHour().first, 10);
    const int minute = shownHour().second;
    const struct {
        const char* keys;
        int hour;
    } cases[] = {{"08", 8}, {"14", 14}, {"23", 23}, {"10", 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        auto* line = time->findChild<QLineEdit*>();
        ASSERT_TRUE(line);
        QTest::mouseClick(line, Qt::LeftButton, {}, time->hoursPlace());  // one tap on the hours shown
        QTest::keyClicks(time, QString::fromUtf8(c.keys));
        QTest::keyClick(time, Qt::Key_Return);
        ui::qt::testing::processFor(0.1);
        EXPECT_EQ(time->time().hour(), c.hour) << "the field shows " << time->text().toStdString();
        EXPECT_EQ(shownHour(), (std::pair<int, int>{c.hour, minute})) << "the wizard keeps the typed hour";
    }
}

// The text rows of a type without a partner ("Descripción", "Nombre PdV", "Dirección", "Código Postal"): what is
// typed shows beside its row's title, never over it.
TEST_F(ActivityCreationWidgetsTest, TypedValuesOfTheTextRowsStandClearOfTheirTitles) {
    auto wizard = zoltWizard();
    auto* view = shownWizard(wizard);
    ASSERT_TRUE(view);
    ui::qt::TableWidget* table = view->table();
    std::optional<int> generic;
    for (int row = 0; row < wizard->numberOfRows(0); ++row)
        if (const auto texts = wizard->cell({0, row}).texts; !texts.empty() && texts[0] == u"Tipo ZG01")
            generic = row;
    ASSERT_TRUE(generic);
    click(table, {0, *generic});
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return wizard->numberOfRows(2) == 5; }, 10.0));
    // Typed after a tap on the title.
    click(table, {2, 3});
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("28001"));
    ui::qt::testing::processFor(0.4);
    table->grab().save(QStringLiteral("wizard-text-rows.png"));
    int fields = 0;
    for (int row = 0; row < wizard->numberOfRows(2); ++row) {
        const ui::CellModel cell = wizard->cell({2, row});
        if (!cell.field)
            continue;
        ++fields;
        auto* field = table->canvas()->fieldFor(cell.field->id);
        ASSERT_NE(field, nullptr) << row;
        const auto rect = table->rectFor({2, row});
        ASSERT_TRUE(rect);
        const QFontMetricsF metrics(ui::qt::toQFont(cell.font.value_or(ui::defaultCellFont())));
        const double titleEnd = rect->x() + ui::CellTextLayout::kTextInset + metrics.horizontalAdvance(
                                                                                  ui::qt::toQString(cell.texts[0]));
        EXPECT_GE(field->geometry().x(), titleEnd) << platform::u8(cell.texts[0]);
        EXPECT_LE(field->geometry().right(), rect->right()) << platform::u8(cell.texts[0]);
    }
    EXPECT_EQ(fields, 4);
    EXPECT_EQ(wizard->cell({2, 3}).field->text, u"28001");
}

// Opened for a point of sale (its "Agendar Visita"), the type and the point of sale are fixed: their rows do not
// react to a tap, and a press on them shows no highlight either (a row that lights up under the finger and then
// does nothing reads as broken).
TEST_F(ActivityCreationWidgetsTest, TheFixedRowsOfAPointOfSalesWizardDoNotLightUpUnderAPress) {
    auto wizard = zoltWizard(u"P2", u"P");
    auto& nav = window_->navigator();
    showWizard(wizard);
    ASSERT_TRUE(ui::qt::testing::processUntil([&] { return wizard->cabeceraPdV().has_value(); }, 10.0));
    ui::qt::testing::processFor(0.8);
    auto* view = wizardView(wizard);
    ASSERT_TRUE(view);
    ui::qt::TableWidget* table = view->table();
    const double height = nav.popoverSize().height;
    for (const ui::IndexPath path : {ui::IndexPath{0, 0}, ui::IndexPath{1, 0}}) {
        const auto rect = table->rectFor(path);
        ASSERT_TRUE(rect.has_value()) << path.section << "/" << path.row;
        const QImage before = table->canvas()->grab().toImage();
        QTest::mousePress(table->canvas(), Qt::LeftButton, {}, rect->center().toPoint());
        ui::qt::testing::processFor(0.05);
        const QImage pressed = table->canvas()->grab().toImage();
        QTest::mouseRelease(table->canvas(), Qt::LeftButton, {}, rect->center().toPoint());
        ui::qt::testing::processFor(0.3);
        EXPECT_TRUE(pressed == before) << "row " << path.section << "/" << path.row << " lights up under a press";
        EXPECT_EQ(wizard->cabeceraPdV()->key, u"P2");
        EXPECT_DOUBLE_EQ(nav.popoverSize().height, height);
    }
}

TEST_F(ActivityCreationWidgetsTest, TheDetailShowsItsSectionsAndTakesATypedComment) {
    testing::RowsDetailStore store;
    store.partners[u"0000100001"] = u"Bar Sol";
    store.openRows[u"A1"] = testing::visit(u"A1", u"ZP10");
    auto detail = std::make_shared<XoActivityDetail>(DetailRequest{u"A1", false, std::nullopt, 1}, store);
    window_->navigator().showSplitView(nullptr, detail);
    ui::qt::testing::processFor(0.4);
    auto* view = dynamic_cast<activityqt::ActivityDetailWidget*>(window_->navigator().viewFor(detail));
    ASSERT_TRUE(view);
    ui::qt::TableWidget* table = view->table();
    EXPECT_EQ(table->sectionCount(), 4);
    EXPECT_EQ(table->headerTitles(), (std::vector<std::u16string>{u"Información Actividad", u"Objetivo",
                                                                  u"Resultado", u"Próxima Visita"}));
    // The result comment's field: typed into, kept whole by the detail.
    const auto rect = table->rectFor({2, 0});
    ASSERT_TRUE(rect.has_value());
    table->scrollArea()->ensureVisible(static_cast<int>(rect->center().x()), static_cast<int>(rect->center().y()));
    ui::qt::testing::processFor(0.1);
    ui::qt::TextFieldWidget* field = nullptr;
    for (auto* w : table->findChildren<QWidget*>())
        if (auto* f = dynamic_cast<ui::qt::TextFieldWidget*>(w); f && f->model().id == detail_field_ids::kResultComment)
            field = f;
    ASSERT_TRUE(field);
    const std::u16string text = u"Pedido de dos barriles de 30 L y carteles nuevos para la terraza del local, entrega el lunes";
    field->setFocus();
    QTest::keyClicks(field->editor(), QString::fromStdU16String(text));
    ui::qt::testing::processFor(0.1);
    EXPECT_EQ(detail->commentResult(), text);
    table->grab().save(QStringLiteral("activity-detail.png"));
}

// A comment typed into the result's box shows whole beside its label, neither drawn through the other.
TEST_F(ActivityCreationWidgetsTest, TheDetailsTypedCommentKeepsOffItsLabel) {
    testing::RowsDetailStore store;
    store.partners[u"0000100001"] = u"Bar Sol";
    store.openRows[u"A1"] = testing::visit(u"A1", u"ZP10");
    auto detail = std::make_shared<XoActivityDetail>(DetailRequest{u"A1", false, std::nullopt, 1}, store);
    window_->navigator().showSplitView(nullptr, detail);
    ui::qt::testing::processFor(0.4);
    auto* view = dynamic_cast<activityqt::ActivityDetailWidget*>(window_->navigator().viewFor(detail));
    ASSERT_TRUE(view);
    ui::qt::TableWidget* table = view->table();
    const auto rect = table->rectFor({2, 0});
    ASSERT_TRUE(rect.has_value());
    table->scrollArea()->ensureVisible(static_cast<int>(rect->center().x()), static_cast<int>(rect->center().y()),
                                       0, static_cast<int>(rect->height()));
    ui::qt::testing::processFor(0.1);
    ui::qt::TextFieldWidget* field = nullptr;
    for (auto* w : table->findChildren<QWidget*>())
        if (auto* f = dynamic_cast<ui::qt::TextFieldWidget*>(w); f && f->model().id == detail_field_ids::kResultComment)
            field = f;
    ASSERT_TRUE(field);
    QTest::mouseClick(field->editor(), Qt::LeftButton);
    for (const auto* line : {"Pedido de dos barriles de 30 L.", "Carteles nuevos para la terraza.",
                             "Entrega el lunes temprano.", "Llamar antes al encargado.", "Revisar la nevera."}) {
        QTest::keyClicks(field->editor(), QString::fromUtf8(line));
        QTest::keyClick(field->editor(), Qt::Key_Return);
    }
    ui::qt::testing::processFor(0.1);
    field->clearFocus();
    ui::qt::testing::processFor(0.1);
    QStringList unfit;
    for (const auto& m : testsupport::textfit::misfits(view, QStringLiteral("XoActivityDetail")))
        unfit << m;
    EXPECT_TRUE(unfit.isEmpty()) << unfit.join(u'\n').toStdString();
    view->grab().save(QStringLiteral("activity-detail-comment.png"));
}

}  // namespace
}  // namespace app
