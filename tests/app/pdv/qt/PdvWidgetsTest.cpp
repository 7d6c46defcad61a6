// The point-of-sale list's widget offscreen: sections and a search typed through the keyboard, a long press that
// starts the editing mode, the filter popover's "Buscar", the Horeca channel sheet of the filter form, and a list
// of 10,000 rows scrolled to its end.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include "app/pdv/PVFilterContent.h"
#include "app/pdv/PdvFixture.h"
#include "app/pdv/qt/PdvControls.h"
#include "app/pdv/qt/PdvViews.h"
#include "app/resources/AppImages.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/SwitchWidget.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/TextFieldWidget.h"
#include "platform/ui/qt/textfit/TextFit.h"

namespace app {
namespace {

using testing::pdv;

class PdvWidgetsTest : public testing::PdvListTest {
  protected:
    static void SetUpTestSuite() {
        ui::qt::testing::ensureTestApplication();
        registerAppImages();
        pdvqt::registerPdvViews();
    }
    void SetUp() override {
        PdvListTest::SetUp();
        bridge_ = std::make_unique<ui::qt::MainLoopBridge>();  // the list's results come through the main queue
        window_ = std::make_unique<ui::qt::AppWindow>();
        AppContext::current().navigator = &window_->navigator();
        AppContext::current().alerts = &window_->alerts();
        window_->show();
    }
    void TearDown() override {
        list_.reset();
        window_.reset();
        ui::qt::testing::processFor(0.01);
        bridge_.reset();
        PdvListTest::TearDown();
    }
    // The list on the master pane of the window, its contents shown.
    pdvqt::PVRootViewWidget* show() {
        list_ = std::make_shared<PVRootView>(MenuScreenRequest{}, store_);
        window_->navigator().showSplitView(list_, nullptr);
        EXPECT_TRUE(ui::qt::testing::processUntil([this] { return !list_->busy(); }, 60.0));
        ui::qt::testing::processFor(0.4);  // the push's slide
        return dynamic_cast<pdvqt::PVRootViewWidget*>(window_->navigator().viewFor(list_));
    }
    bool settled() {
        return ui::qt::testing::processUntil([this] { return !list_->busy(); }, 60.0);
    }

    struct FilterForm {
        std::shared_ptr<PVFilterContent> form;
        ui::qt::TableWidget* view = nullptr;
    };
    // The filter form, opened in its popover by the list's filter button. Empty when it did not open.
    FilterForm openFilterForm(pdvqt::PVRootViewWidget* view) {
        QTest::mouseClick(view->filterButton(), Qt::LeftButton);
        ui::qt::testing::processFor(0.1);
        auto form = std::dynamic_pointer_cast<PVFilterContent>(window_->navigator().popover());
        if (!form)
            return {};
        auto* formView = dynamic_cast<ui::qt::TableWidget*>(window_->navigator().viewFor(form));
        return {std::move(form), formView};
    }
    // The list shown, and its filter form opened from it.
    void showWithFilterForm(FilterForm& filter) {
        auto* view = show();
        ASSERT_NE(view, nullptr);
        filter = openFilterForm(view);
        ASSERT_TRUE(filter.form);
        ASSERT_NE(filter.view, nullptr);
    }
    static int rowOf(const PVFilterContent& form, PVFilterContent::Row kind) {
        const auto kinds = form.rowKinds();
        return static_cast<int>(std::find(kinds.begin(), kinds.end(), kind) - kinds.begin());
    }
    // A tap on the form's row of that kind; false when the form has no such row on screen.
    static bool tapRow(const FilterForm& filter, PVFilterContent::Row kind) {
        const auto rect = filter.view->rectFor({0, rowOf(*filter.form, kind)});
        if (!rect)
            return false;
        QTest::mouseClick(filter.view->canvas(), Qt::LeftButton, {}, rect->center().toPoint());
        return true;
    }

    std::unique_ptr<ui::qt::MainLoopBridge> bridge_;
    std::unique_ptr<ui::qt::AppWindow> window_;
};

std::vector<PdvRow> someRows() {
    return {pdv(u"0000100001", u"Bar Sol"), pdv(u"0000100002", u"Cafetería La Plaza", u"FC"),
            pdv(u"0000100003", u"Restaurante Casa Pepe", u"RF"), pdv(u"0000100004", u"Bar Solera", u"FC"),
            pdv(u"0000100005", u"Mesón El Cordero")};
}

TEST_F(PdvWidgetsTest, SectionsAndATypedSearch) {
    store_->rows = someRows();
    auto* view = show();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->table()->headerTitles(), (std::vector<std::u16string>{u"B", u"C", u"M", u"R"}));
    EXPECT_EQ(view->filterButton()->text(), QStringLiteral(" Filtros: 5 PdVs"));
    EXPECT_EQ(view->frontSwitch()->text(), QStringLiteral("Ver todos los PdV"));
    EXPECT_FALSE(view->rightButton()->isEnabled());
    ASSERT_NE(view->table()->searchField(), nullptr);
    // Empty, the field shows: its box and the placeholder inside it.
    {
        auto* empty = view->table()->searchField();
        EXPECT_TRUE(empty->lineEdit()->text().isEmpty());
        EXPECT_EQ(empty->lineEdit()->placeholderText(), QStringLiteral("Buscar"));
        EXPECT_FALSE(empty->searchBox().isEmpty());
        EXPECT_TRUE(empty->searchBox().contains(empty->lineEdit()->geometry())) << "the text lies in the box";
        empty->grab().save(QStringLiteral("pdv-list-empty-search.png"));
    }
    QTest::keyClicks(view->table()->searchField()->lineEdit(), QStringLiteral("sol"));
    ASSERT_TRUE(settled());
    ui::qt::testing::processFor(0.05);
    EXPECT_EQ(list_->searchText(), u"sol");
    EXPECT_EQ(view->table()->rowCount(), 2);
    EXPECT_TRUE(view->table()->headerTitles().empty());
    EXPECT_EQ(view->filterButton()->text(), QStringLiteral(" Filtros: 2 PdVs"));
    view->grab().save(QStringLiteral("pdv-list-search.png"));
}

TEST_F(PdvWidgetsTest, ALongPressEntersEditingMode) {
    store_->rows = someRows();
    auto* view = show();
    ASSERT_NE(view, nullptr);
    const auto rect = view->table()->rectFor({0, 1});
    ASSERT_TRUE(rect);
    const QPoint at = rect->center().toPoint();
    QTest::mousePress(view->table()->canvas(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(ui::qt::testing::processUntil([this] { return list_->isEditing(); }, 5.0));
    QTest::mouseRelease(view->table()->canvas(), Qt::LeftButton, {}, at);
    EXPECT_EQ(list_->selectedKeys(), std::vector<std::u16string>{u"0000100004"});
    EXPECT_TRUE(list_->cell({0, 1}).selected);
}

TEST_F(PdvWidgetsTest, TheFilterPopoversBottleSwitchSetsTheBottleFilter) {
    store_->rows = someRows();
    store_->bottleCodes = {u"BO"};
    FilterForm filter;
    ASSERT_NO_FATAL_FAILURE(showWithFilterForm(filter));
    const auto& [form, formView] = filter;
    const int row = rowOf(*form, PVFilterContent::Row::botella);
    // On opening, every row below the first has its field or switch too.
    EXPECT_NE(formView->canvas()->fieldFor(PVFilterContent::kFieldCp), nullptr);
    ui::qt::SwitchWidget* bottle = formView->canvas()->switchFor({0, row});
    ASSERT_NE(bottle, nullptr);
    EXPECT_TRUE(bottle->isVisible());
    EXPECT_EQ(bottle->accessibleName(), QStringLiteral("Desarrollo Botella"));
    EXPECT_EQ(bottle->size(), QSize(75, 30));
    EXPECT_FALSE(bottle->isChecked());
    EXPECT_EQ(bottle->stateText(), QStringLiteral("No"));

    QTest::mouseClick(bottle, Qt::LeftButton);
    EXPECT_TRUE(form->botellaOn());
    bottle = formView->canvas()->switchFor({0, row});
    ASSERT_NE(bottle, nullptr);
    EXPECT_TRUE(bottle->isChecked());
    EXPECT_EQ(bottle->stateText(), QStringLiteral("Si"));
    formView->grab().save(QStringLiteral("pdv-filter-bottle.png"));

    ASSERT_TRUE(tapRow(filter, PVFilterContent::Row::buscar));
    ASSERT_TRUE(ui::qt::testing::processUntil([this] { return list_->lastFilter().has_value(); }, 5.0));
    ASSERT_TRUE(settled());
    EXPECT_EQ(list_->lastFilter()->botella, std::vector<std::u16string>{u"BO"});
}

// The name typed into the filter form reads whole: its field lies clear of the form's scroll bar, inside what the
// popover shows, and the fit check finds nothing cut or covered.
TEST_F(PdvWidgetsTest, TheNameTypedIntoTheFilterFormReadsWholeBesideItsScrollBar) {
    store_->rows = someRows();
    FilterForm filter;
    ASSERT_NO_FATAL_FAILURE(showWithFilterForm(filter));
    const auto& [form, formView] = filter;
    ASSERT_TRUE(formView->scrollArea());
    auto* bar = formView->scrollArea()->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible()) << "the form is taller than its popover";
    auto* name = formView->canvas()->fieldFor(PVFilterContent::kFieldNombre);
    ASSERT_NE(name, nullptr);
    ASSERT_NE(name->lineEdit(), nullptr);
    QTest::mouseClick(name->lineEdit(), Qt::LeftButton);
    QTest::keyClicks(name->lineEdit(), QStringLiteral("sol"));
    ui::qt::testing::processFor(0.05);
    EXPECT_EQ(name->lineEdit()->text(), QStringLiteral("sol"));
    QWidget* port = formView->scrollArea()->viewport();
    const QRect field(name->mapTo(port, QPoint()), name->size());
    EXPECT_TRUE(port->rect().contains(field))
        << "field " << field.x() << "+" << field.width() << ", viewport " << port->width();
    QWidget* popover = window_->navigator().popoverFrame();
    ASSERT_NE(popover, nullptr);
    popover->grab().save(QStringLiteral("pdv-filter-name.png"));
    for (const auto& m : testsupport::textfit::misfits(popover, QStringLiteral("PVFilterContent")))
        ADD_FAILURE() << m.toStdString();
}

TEST_F(PdvWidgetsTest, TheFilterPopoversBuscarFiltersTheList) {
    store_->rows = someRows();
    store_->rows.push_back(pdv(u"0000100006", u"Bar Sol de Noche", u"RC"));
    FilterForm filter;
    ASSERT_NO_FATAL_FAILURE(showWithFilterForm(filter));
    const auto& [form, formView] = filter;
    ui::qt::TextFieldWidget* name = formView->canvas()->fieldFor(PVFilterContent::kFieldNombre);
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name->lineEdit(), QStringLiteral("sol"));
    ASSERT_TRUE(tapRow(filter, PVFilterContent::Row::buscar));
    ASSERT_TRUE(ui::qt::testing::processUntil([this] { return list_->lastFilter().has_value(); }, 5.0));
    ASSERT_TRUE(settled());
    EXPECT_EQ(list_->lastFilter()->nombre, u"sol");
    EXPECT_EQ(list_->dataSource().size(), 3u);  // the RC one too: a filter searches every point of sale
    EXPECT_FALSE(window_->navigator().popover());
}

TEST_F(PdvWidgetsTest, TheHorecaSheetTakesChannelsAndClosesByAceptar) {
    store_->rows = someRows();
    FilterForm filter;
    ASSERT_NO_FATAL_FAILURE(showWithFilterForm(filter));
    const auto& [form, formView] = filter;
    const int horecaRow = 6;  // "Canal Horeca" in a build of the role "GC"
    ASSERT_EQ(form->cell({0, horecaRow}).texts.at(0), u"Canal Horeca");
    const auto horeca = formView->rectFor({0, horecaRow});
    ASSERT_TRUE(horeca);
    QTest::mouseClick(formView->canvas(), Qt::LeftButton, {}, horeca->center().toPoint());
    std::shared_ptr<PVHorecaFilter> sheet;
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            const auto modals = window_->navigator().modals();
            return !modals.empty() && (sheet = std::dynamic_pointer_cast<PVHorecaFilter>(modals.back())) != nullptr;
        },
        5.0));
    ui::qt::testing::processFor(0.4);  // the cross-dissolve
    auto* sheetView = dynamic_cast<pdvqt::PVHorecaFilterWidget*>(window_->navigator().viewFor(sheet));
    ASSERT_NE(sheetView, nullptr);
    auto* title = pdvqt::shownControl<QLabel>(sheetView, QStringLiteral("Canal Horeca"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->parentWidget()->size(), QSize(320, 40));
    auto* table = sheetView->table();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 6);
    // "Bar" and "Hotel", each by a tap on its row.
    for (const int row : {2, 3}) {
        const auto rect = table->rectFor({0, row});
        ASSERT_TRUE(rect);
        QTest::mouseClick(table->canvas(), Qt::LeftButton, {}, rect->center().toPoint());
        ui::qt::testing::processFor(0.05);
    }
    sheetView->grab().save(QStringLiteral("pdv-horeca-sheet.png"));
    auto* aceptar = pdvqt::shownControl<QPushButton>(sheetView, QStringLiteral("Aceptar"));
    ASSERT_NE(aceptar, nullptr);
    QTest::mouseClick(aceptar, Qt::LeftButton);
    ASSERT_TRUE(ui::qt::testing::processUntil([this] { return window_->navigator().modals().empty(); }, 5.0));
    // The form shows the number of channels chosen, and "Buscar" passes them.
    EXPECT_EQ(form->cell({0, horecaRow}).texts.at(1), u"2");
    const auto request = form->request();
    ASSERT_TRUE(request.horeca);
    ASSERT_EQ(request.horeca->size(), 2u);
    EXPECT_EQ(request.horeca->at(0).description, u"Bar");
    EXPECT_EQ(request.horeca->at(1).description, u"Hotel");
}

// The texts a header or a row paints, in order.
std::vector<std::u16string> paintedTexts(const std::optional<ui::DisplayList>& drawing) {
    std::vector<std::u16string> out;
    if (drawing)
        for (const auto& text : drawing->all<ui::DrawText>())
            out.push_back(text.text);
    return out;
}

// Points of sale without a name (the data set has one, and its copies at scale): they come first, under a header
// that says so, each titled by its key; the filter form still finds them by their locality.
TEST_F(PdvWidgetsTest, PointsOfSaleWithoutANameComeFirstUnderAHeaderTitledByTheirKeys) {
    store_->rows = someRows();
    store_->rows.push_back(pdv(u"0000100041", u"", u"FA", u"03", u"Sevilla"));
    store_->rows.push_back(pdv(u"0010100041", u"  ", u"FC", u"03", u"Sevilla"));  // blanks are no name either
    auto* view = show();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->table()->headerTitles(), (std::vector<std::u16string>{u"Sin nombre", u"B", u"C", u"M", u"R"}));
    const ui::TableSource* source = view->table()->screen()->tableSource();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(paintedTexts(source->header(0)->drawing), std::vector<std::u16string>{u"Sin nombre"});
    ASSERT_EQ(source->numberOfRows(0), 2);
    const auto titles = [source](int section) {
        std::vector<std::u16string> out;
        for (int row = 0; row < source->numberOfRows(section); ++row) {
            const auto texts = paintedTexts(source->cell({section, row}).drawing);
            out.push_back(texts.empty() ? u"(nothing painted)" : texts.front());
        }
        return out;
    };
    EXPECT_EQ(titles(0), (std::vector<std::u16string>{u"0000100041", u"0010100041"}));
    EXPECT_EQ(
        paintedTexts(source->cell({0, 0}).drawing),
        (std::vector<std::u16string>{u"0000100041", u"Id 0000100041", u"Localidad Sevilla", u"Frente Activación"}));
    view->grab().save(QStringLiteral("pdv-list-nameless.png"));

    // "Sevilla" in the filter form's locality, then "Buscar".
    const auto filter = openFilterForm(view);
    const auto& [form, formView] = filter;
    ASSERT_TRUE(form);
    ASSERT_NE(formView, nullptr);
    ui::qt::TextFieldWidget* city = formView->canvas()->fieldFor(PVFilterContent::kFieldLocalidad);
    ASSERT_NE(city, nullptr);
    QTest::keyClicks(city->lineEdit(), QStringLiteral("Sevilla"));
    ASSERT_TRUE(tapRow(filter, PVFilterContent::Row::buscar));
    ASSERT_TRUE(ui::qt::testing::processUntil([this] { return list_->lastFilter().has_value(); }, 5.0));
    ASSERT_TRUE(settled());
    ui::qt::testing::processFor(0.05);
    EXPECT_EQ(view->table()->headerTitles(), std::vector<std::u16string>{u"Sin nombre"});
    EXPECT_EQ(titles(0), (std::vector<std::u16string>{u"0000100041", u"0010100041"}));
    EXPECT_EQ(view->filterButton()->text(), QStringLiteral(" Filtros: 2 PdVs"));
}

TEST_F(PdvWidgetsTest, TenThousandRowsScrolledToTheEnd) {
    const std::vector<std::u16string> first = {u"Bar", u"Casa", u"Mesón", u"Taberna", u"Zumería"};
    for (int i = 0; i < 10000; ++i) {
        const auto n = platform::u16(std::to_string(500001 + i).c_str());
        store_->rows.push_back(pdv(u"0000" + n, first[static_cast<std::size_t>(i) % first.size()] + u" " + n));
        store_->rows.back().clasificCod = n;  // one code a row: the store counts the cells built
    }
    auto* view = show();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->table()->sectionCount(), 5);
    QScrollBar* bar = view->table()->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ui::qt::testing::processFor(0.05);
    const auto last = view->table()->rectFor({4, 1999});
    ASSERT_TRUE(last);
    EXPECT_GE(last->top(), bar->value());
    EXPECT_LE(last->bottom(), bar->value() + view->table()->scrollArea()->viewport()->height() + 1);
    EXPECT_EQ(view->table()->headerTitles().back(), u"Z");
    // Only the rows on screen (the first screenful and the last) were asked for their cells.
    EXPECT_GT(store_->descriptionReads, 0);
    EXPECT_LT(store_->descriptionReads, 100);
    view->grab().save(QStringLiteral("pdv-list-end.png"));
}

}  // namespace
}  // namespace app
