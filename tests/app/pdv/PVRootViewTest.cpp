// The point-of-sale list through the fake navigator: what it lists and shows, the search field, the front
// switch, selection and the editing mode, the filter popover and the breadcrumb.
#include <gtest/gtest.h>

#include "PdvFixture.h"
#include "app/pdv/PVFilterContent.h"
#include "app/pdv/Texts.h"
#include "app/shell/BackendSession.h"
#include "app/shell/WebScreens.h"
#include "platform/notify/NotificationCenter.h"

namespace app {
namespace {

using testing::pdv;
using testing::PdvListTest;
using ui::IndexPath;
using ui::Pane;

// A detail container as the detail module will give it: it records the keys it is given.
class RecordingDetail : public ui::Screen, public PdvDetailTarget {
  public:
    explicit RecordingDetail(std::u16string key = {}) : key_(std::move(key)) {}
    std::u16string className() const override { return u"PVController"; }
    std::u16string key() const override { return key_; }
    void addDataToDetail(const std::u16string& key, int headType) override {
        shown.push_back(key);
        types.push_back(headType);
        // The container then reports the key it was last given, not the one it was built with.
        key_ = key;
    }
    std::vector<std::u16string> shown;
    std::vector<int> types;

  private:
    std::u16string key_;
};

// Carries only a class name, for tests that need something on a pane and look at no more than its
// name or the depth of the stack.
class PlainScreen : public ui::Screen {
  public:
    explicit PlainScreen(std::u16string name) : name_(std::move(name)) {}
    std::u16string className() const override { return name_; }

  private:
    std::u16string name_;
};

// Six points of sale shared by most tests. For GC the RC one is left out, which leaves five in
// sections B (Bar Sol, Bar Solera), C (Cafetería La Plaza, Cervecería El Grifo) and R (Restaurante
// Casa Pepe). Index paths in the tests follow that sorted order, not the order written here, so a
// new or renamed row can shift them.
std::vector<PdvRow> demoRows() {
    return {pdv(u"0000100001", u"Bar Sol"),
            pdv(u"0000100002", u"Cafetería La Plaza", u"FC"),
            pdv(u"0000100003", u"Restaurante Casa Pepe", u"RF"),
            pdv(u"0000100004", u"Cervecería El Grifo"),
            pdv(u"0000100005", u"Bar Solera", u"FC"),
            pdv(u"0000100006", u"Taberna Los Arcos", u"RC")};
}

TEST_F(PdvListTest, AnEmptyListHasNoSections) {
    auto& list = open();
    EXPECT_EQ(list.numberOfSections(), 0);
    EXPECT_EQ(list.filterButtonTitle(), u" Filtros: 0 PdVs");
    EXPECT_EQ(list.title(), u"Mis Clientes");
}

TEST_F(PdvListTest, SectionsRowsAndCells) {
    store_->rows = demoRows();
    // A point of sale without a name gets the section "Sin nombre", which comes first and so moves
    // B to index 1.
    store_->rows.push_back(pdv(u"0000100007", u""));
    auto head = pdv(u"0000100008", u"Bar Nuevo");
    head.full = false;  // a head row without its full row
    store_->rows.push_back(head);
    auto& list = open();
    // GC's own list: FA, FC and RF; the RC point of sale is left out.
    EXPECT_EQ(list.sectionTitles(), (std::vector<std::u16string>{u"Sin nombre", u"B", u"C", u"R"}));
    // Six demo rows less the RC one make five; the unnamed row and Bar Nuevo bring the count to
    // seven.
    EXPECT_EQ(list.filterButtonTitle(), u" Filtros: 7 PdVs");
    EXPECT_EQ(list.header(1)->title, u"B");
    // Bar Nuevo, Bar Sol and Bar Solera in name order, so cell {1, 0} is the head without its full
    // row and {1, 1} a full one.
    ASSERT_EQ(list.numberOfRows(1), 3);
    const auto cell = list.cell({1, 0});
    EXPECT_EQ(cell.texts,
              (std::vector<std::u16string>{u"Bar Nuevo", u"Id 0000100008", u"Localidad Madrid", u"Frente Activación"}));
    EXPECT_EQ(cell.accessory, ui::Accessory::none);
    EXPECT_EQ(list.cell({1, 1}).texts[0], u"Bar Sol");
    EXPECT_EQ(list.cell({1, 1}).accessory, ui::Accessory::disclosure);
    EXPECT_EQ(list.cell({2, 0}).texts[3], u"Frente Fidelización Cliente");
    EXPECT_EQ(list.cell({3, 0}).texts[3], u"Frente Rentabilización Frente");
}

TEST_F(PdvListTest, TypingThenDeletingRestoresTheSections) {
    store_->rows = demoRows();
    auto& list = open();
    // Kept from before the search, so that deleting the text can be checked against the very
    // sections that were there.
    const auto sections = list.sectionTitles();
    list.textChanged(PVRootView::kSearchField, u"sol");
    settle();
    // Search results come as one section without a header, whatever initials they have. The
    // lower-case "sol" finds both Bar Sol and Bar Solera.
    EXPECT_EQ(list.numberOfSections(), 1);
    EXPECT_FALSE(list.header(0));
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"Bar Sol", u"Bar Solera"}));
    EXPECT_EQ(list.filterButtonTitle(), u" Filtros: 2 PdVs");
    list.textChanged(PVRootView::kSearchField, u"");
    settle();
    EXPECT_EQ(list.sectionTitles(), sections);
    EXPECT_EQ(list.numberOfSections(), static_cast<int>(sections.size()));
    EXPECT_EQ(list.filterButtonTitle(), u" Filtros: 5 PdVs");
}

// Types eight texts in a row over a large list, so that reads for earlier texts can still be out
// when later ones are typed. "c" and "ca" match Casa, while every later text matches only Bar Sol;
// a Casa among the recorded names would therefore be a late result shown under a newer text.
TEST_F(PdvListTest, AResultForAnEarlierTextIsNeverShown) {
    for (int i = 0; i < 3000; ++i)
        store_->rows.push_back(pdv(u"K" + platform::u16(std::to_string(i).c_str()), i % 2 ? u"Bar Sol" : u"Casa"));
    auto& list = open();
    std::vector<std::vector<std::u16string>> seen;
    // Records the names at each change the list reports, but only while a search is on, because
    // the full list rightly contains Casa. The returned observation is held in a variable for the
    // length of the test.
    const auto observation = list.observeChanges([this, &seen] {
        if (list_->isSearchOn())
            seen.push_back(names());
    });
    for (const auto* text : {u"c", u"ca", u"b", u"ba", u"bar", u"bar s", u"bar so", u"sol"})
        list.textChanged(PVRootView::kSearchField, text);
    settle();
    // Guards the loops below, which would pass without checking anything if no change had been
    // recorded.
    ASSERT_FALSE(seen.empty());
    for (const auto& shown : seen)
        for (const auto& name : shown)
            ASSERT_EQ(name, u"Bar Sol");
    // Odd values of i are named Bar Sol, which makes 1500 of the 3000 rows.
    EXPECT_EQ(list.rows().size(), 1500u);
}

TEST_F(PdvListTest, TheFrontSwitchAlternates) {
    auto rows = demoRows();
    rows.push_back(pdv(u"0000100009", u"Bodega Botella", u"RC"));
    rows.back().clasificCod = u"BO";
    store_->rows = rows;
    struct Case {
        std::u16string role;
        std::vector<std::u16string> titles;  // before the first tap, after it, after the second
        std::vector<std::size_t> counts;
    };
    // GC goes from its five own rows to all seven and back. For GA both sides hold three rows, so
    // there the title and the tag are what show that the switch has moved.
    const std::vector<Case> cases = {
        {u"GC", {u"Ver todos los PdV", u"Ir a Frente de Ventas", u"Ver todos los PdV"}, {5, 7, 5}},
        {u"GA", {u"Ir a Frente Ventas", u"Ir a Frente Activación", u"Ir a Frente Ventas"}, {3, 3, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::u8(c.role));
        useRole(c.role);
        auto& list = open();
        // Pass 0 looks at the list as opened; passes 1 and 2 tap first. Even passes thus expect
        // the starting state and the odd one the switched state.
        for (std::size_t i = 0; i < 3; ++i) {
            if (i > 0) {
                list.tapFrontSwitch();
                settle();
            }
            EXPECT_EQ(list.frontSwitchTag(), i % 2 == 0 ? 300005 : 300004);
            EXPECT_EQ(list.frontSwitchTitle(), c.titles[i]);
            EXPECT_EQ(list.dataSource().size(), c.counts[i]);
        }
    }
}

TEST_F(PdvListTest, SelectionHandsTheKeyToTheDetail) {
    store_->rows = demoRows();
    std::vector<std::u16string> made;
    // Notes each key the factory is called with, so the test can tell a newly made container from
    // one that was reused.
    PdvScreens::registerDetail([&made](const std::u16string& key) {
        made.push_back(key);
        return std::make_shared<RecordingDetail>(key);
    });
    auto& list = open();
    // No detail container on the detail pane: the registered one comes with the key.
    navigator_.push(Pane::detail, std::make_shared<PlainScreen>(u"XoDetailViewController"), false);
    list.tapRow({0, 0});
    ASSERT_EQ(made, std::vector<std::u16string>{u"0000100001"});
    EXPECT_EQ(navigator_.top(Pane::detail)->key(), u"0000100001");
    // A detail container on top is given the key.
    list.tapRow({1, 1});
    // The second tap, on Cervecería El Grifo, reaches the container made by the first. Its record
    // holds only that key, since the first one came through the constructor, and the factory has
    // still been called once.
    auto detail = std::dynamic_pointer_cast<RecordingDetail>(navigator_.top(Pane::detail));
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->shown, std::vector<std::u16string>{u"0000100004"});
    EXPECT_EQ(detail->types, std::vector<int>{kPdvHeadOwn});
    EXPECT_EQ(made.size(), 1u);
    EXPECT_EQ(list.pdvSelected(), u"0000100004");
}

TEST_F(PdvListTest, RowsMarkedDeletedGiveTheirAlerts) {
    store_->rows = demoRows();
    store_->rows[0].deleted = true;  // "Bar Sol"
    PdvScreens::registerDetail([](const std::u16string& key) { return std::make_shared<RecordingDetail>(key); });
    auto& list = open();
    // The depth before the tap, to show that a refused row pushes nothing onto the detail pane.
    const auto detailBefore = navigator_.stack(Pane::detail).size();
    list.tapRow({0, 0});
    ASSERT_TRUE(alerts_.pending());
    EXPECT_EQ(alerts_.pending()->title, u"Información");
    EXPECT_EQ(alerts_.pending()->message,
              u"No es posible acceder al PdV seleccionado, se encuentra en proceso de deduplicación.");
    EXPECT_EQ(navigator_.stack(Pane::detail).size(), detailBefore);
    EXPECT_FALSE(list.pdvSelected());
    // The first alert is answered so that the pending one checked further down can only come from
    // the tap in editing mode.
    alerts_.answer(0);

    // Editing starts from Bar Solera, which is not marked deleted. Tapping the deleted Bar Sol
    // then gives the selection's own message instead of the one about opening it.
    list.longPress({0, 1});
    ASSERT_TRUE(list.isEditing());
    list.tapRow({0, 0});
    ASSERT_TRUE(alerts_.pending());
    EXPECT_EQ(alerts_.pending()->message,
              u"No es posible seleccionar el PdV, se encuentra en proceso de deduplicación.");
    EXPECT_EQ(alerts_.pending()->buttons, std::vector<std::u16string>{u"Aceptar"});
}

TEST_F(PdvListTest, EditingModeKeepsAtMostFive) {
    // Names "Bar 0" to "Bar 6" sort in the order of their keys, so row n of the single section has
    // the key ending in n.
    for (int i = 0; i < 7; ++i)
        store_->rows.push_back(pdv(u"000010000" + platform::u16(std::to_string(i).c_str()),
                                   u"Bar " + platform::u16(std::to_string(i).c_str())));
    // Declared before the observers, whose lambdas write to these vectors by reference, so they
    // are destroyed after them.
    std::vector<std::u16string> added, removed;
    auto& center = AppContext::current().notificationCenter();
    // Takes the key from the notification's user info, which has to be present. An entry that is
    // missing or not a string gives an empty key, which the comparisons below would show.
    const auto keyOf = [](const platform::Notification& n) {
        const auto key = std::dynamic_pointer_cast<platform::StringBox>(n.userInfo->get(u"idPdV"));
        return key ? key->value() : std::u16string();
    };
    platform::ScopedObserver add(
        center, center.addObserver(std::u16string(PVRootView::kAddPdV), nullptr,
                                   [&](const platform::Notification& n) { added.push_back(keyOf(n)); }));
    platform::ScopedObserver remove(
        center, center.addObserver(std::u16string(PVRootView::kRemovePdV), nullptr,
                                   [&](const platform::Notification& n) { removed.push_back(keyOf(n)); }));
    std::vector<std::u16string> multiSelect;
    PdvScreens::registerMultiSelect([&multiSelect](const std::u16string& key, PVRootView&) {
        multiSelect.push_back(key);
        return std::make_shared<PlainScreen>(u"PVControllerMultiSelect");
    });
    auto& list = open();
    // The long press does three things at once: it starts the editing mode, selects its own row
    // and opens the multiple-selection screen with that row's key.
    list.longPress({0, 0});
    EXPECT_TRUE(list.isEditing());
    EXPECT_TRUE(list.cell({0, 0}).selected);
    EXPECT_EQ(multiSelect, std::vector<std::u16string>{u"0000100000"});
    EXPECT_EQ(navigator_.top(Pane::detail)->className(), u"PVControllerMultiSelect");
    list.longPress({0, 3});  // a second long press while editing does nothing
    EXPECT_EQ(list.selectedKeys().size(), 1u);
    // Four taps on top of the long-pressed row reach the limit of five exactly, and no alert may
    // appear yet.
    for (int row = 1; row <= 4; ++row)
        list.tapRow({0, row});
    EXPECT_EQ(list.selectedKeys().size(), 5u);
    EXPECT_FALSE(alerts_.pending());
    list.tapRow({0, 5});  // the sixth
    ASSERT_TRUE(alerts_.pending());
    EXPECT_EQ(alerts_.pending()->title, u"Error");
    EXPECT_EQ(alerts_.pending()->message, u"No puede seleccionar más de 5 PdVs");
    EXPECT_EQ(alerts_.pending()->buttons, std::vector<std::u16string>{u"OK"});
    EXPECT_EQ(list.selectedKeys().size(), 5u);
    EXPECT_FALSE(list.cell({0, 5}).selected);
    // Tapping a selected row takes it out again and posts its key under kRemovePdV.
    list.tapRow({0, 2});  // deselected
    EXPECT_EQ(removed, std::vector<std::u16string>{u"0000100002"});
    // Only rows 1 to 4 were announced as added. Neither the row selected by the long press nor the
    // refused sixth posts kAddPdV.
    EXPECT_EQ(added.size(), 4u);
    list.exitEditMode();
    EXPECT_FALSE(list.isEditing());
}

// For GA a long press changes nothing, and the right button creates a point of sale instead of
// opening "Otros PdV". It is enabled without any extended search being registered.
TEST_F(PdvListTest, LongPressOnlyForGC) {
    store_->rows = demoRows();
    useRole(u"GA");
    auto& list = open();
    list.longPress({0, 0});
    EXPECT_FALSE(list.isEditing());
    EXPECT_EQ(list.rightButtonTitle(), u"   + PdV   ");
    EXPECT_TRUE(list.rightButtonEnabled());
}

TEST_F(PdvListTest, NewPointOfSalePageComesFromTheBackEnd) {
    useRole(u"GA");
    auto& list = open();
    list.tapRightButton();
    ASSERT_EQ(navigator_.modals().size(), 1u);
    // The cast also checks that the modal is the web container, as the test reads the application
    // type and address that the list set on it.
    auto web = std::dynamic_pointer_cast<XoContenedorWeb>(navigator_.modals().front());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->tipoAplicacion, 2);
    EXPECT_EQ(web->url, backendBaseUrl() + "/kolvaetweb/ldap/Ldap_servlet");
}

TEST_F(PdvListTest, OtrosPdvWaitsForTheExtendedSearch) {
    auto& list = open();
    EXPECT_EQ(list.rightButtonTitle(), u"   Otros PdV   ");
    EXPECT_FALSE(list.rightButtonEnabled());
    // Registered while the list is already open: the button's state follows the registration
    // without the list being opened again.
    PdvScreens::registerExtendedSearch([](PVRootView&) { return std::make_shared<PlainScreen>(u"PVExtSearch"); });
    EXPECT_TRUE(list.rightButtonEnabled());
    list.tapRightButton();
    EXPECT_EQ(navigator_.top(Pane::master)->className(), u"PVExtSearch");
}

TEST_F(PdvListTest, TheFilterPopoverHandsItsSearchToTheList) {
    store_->rows = demoRows();
    // An RC row whose name also contains "sol". The own list leaves it out, so finding it in the
    // result proves that the filter looks beyond that list.
    store_->rows.push_back(pdv(u"0000100010", u"Bar Sol de Noche", u"RC", u"05"));
    auto& list = open();
    list.tapFilterButton();
    auto form = std::dynamic_pointer_cast<PVFilterContent>(navigator_.popover());
    ASSERT_TRUE(form);
    EXPECT_EQ(navigator_.popoverRecord()->size.height, 394);
    form->textChanged(PVFilterContent::kFieldNombre, u"sol");
    form->tapRow({0, 7});  // "Buscar"
    settle();
    EXPECT_FALSE(navigator_.popover());
    // The filter searches every point of sale, the RC one too.
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"Bar Sol", u"Bar Sol de Noche", u"Bar Solera"}));
    // The list keeps the filter it last applied, until clearing the filters removes it.
    ASSERT_TRUE(list.lastFilter());
    EXPECT_EQ(list.lastFilter()->nombre, u"sol");

    // "Limpiar Filtros" goes back to the own list and closes the form.
    list.tapFilterButton();
    form = std::dynamic_pointer_cast<PVFilterContent>(navigator_.popover());
    ASSERT_TRUE(form);
    form->tapRow({0, 8});
    settle();
    EXPECT_FALSE(navigator_.popover());
    // Five of the seven stored rows: both RC ones are left out again.
    EXPECT_EQ(list.dataSource().size(), 5u);
    EXPECT_FALSE(list.lastFilter());
}

TEST_F(PdvListTest, BreadcrumbRowsOtherThanTheFirstOnlyDismiss) {
    auto& list = open();
    navigator_.push(Pane::detail, std::make_shared<PlainScreen>(u"PVController"), false);
    navigator_.push(Pane::detail, std::make_shared<PlainScreen>(u"PVComments"), false);
    for (int index : {1, 2, 3}) {
        // A popover is put up on each pass so there is something to dismiss. Indexes 1 to 3 must
        // close it and leave both stacks as they are.
        navigator_.showPopover(std::make_shared<PlainScreen>(u"XoNavViewController"), {350, 350}, nullptr, {});
        list.navigateToIndex(index);
        EXPECT_FALSE(navigator_.popover());
        EXPECT_EQ(navigator_.stack(Pane::detail).size(), 2u);
        EXPECT_EQ(navigator_.stack(Pane::master).size(), 1u);
    }
    // Row 0 does move: the detail pane goes back from two screens to its root.
    list.navigateToIndex(0);
    EXPECT_EQ(navigator_.stack(Pane::detail).size(), 1u);
}

TEST_F(PdvListTest, ASyncErrorShowsTheCommunicationAlert) {
    auto& list = open();
    // The handler is called directly with an empty notification, so the alert's texts cannot
    // depend on what the notification carries.
    list.receiveOnSyncError(platform::Notification{});
    ASSERT_TRUE(alerts_.pending());
    EXPECT_EQ(alerts_.pending()->title, u"Erro");
    EXPECT_EQ(alerts_.pending()->message, u"Se ha producido un error en la comunicación con el servidor");
}

}  // namespace
}  // namespace app
