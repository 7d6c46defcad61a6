// The potential-volume editor without a window: the order of its lists, the totals, the dump, the deletion rules,
// the line editor and the data table, totals panel and report it shows.
#include <gtest/gtest.h>

#include "SectionFixture.h"
#include "VolumeFixture.h"
#include "app/pdv/XoVolumeLists.h"
#include "app/pdv/XoVolumePotential.h"
#include "platform/text/Utf.h"

namespace app::testing {
namespace {

using Ids = std::vector<std::int64_t>;

// Checks the volume code from the inside out: number texts, then the sorted lists, totals and dump
// as plain functions over the table store, then the screen and its line editor. A screen test puts
// rows in store_, opens the screen, taps or calls it, answers any pending alert, and compares the
// store's ops with what the screen shows. The ops are compared whole and in order, so an extra
// write fails a test as surely as a missing one.
template <class Rows>
Ids idsOf(const Rows& rows) {
    Ids out;
    for (const auto& r : rows)
        out.push_back(r.id);
    return out;
}

// Thousands take a dot, decimals a comma, always with two places. 0.125 and 0.375 are exact in
// binary, so they are true ties: they go to the even digit, 0,12 and 0,38. 0.999 carries over into
// 1,00.
TEST(VolumeFormat, LitresInTheScreensFormat) {
    const struct {
        double value;
        const char16_t* text;
    } cases[] = {
        {1234.5, u"1.234,50"},          {0, u"0,00"},     {1244.75, u"1.244,75"}, {0.125, u"0,12"}, {0.375, u"0,38"},
        {1234567.891, u"1.234.567,89"}, {999, u"999,00"}, {1000, u"1.000,00"},    {0.999, u"1,00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatLitres(c.value), c.text) << c.value;
}

TEST(VolumeFormat, TextsReadAsNumbers) {
    EXPECT_DOUBLE_EQ(parseLitres(u"1.234,50"), 1234.5);
    EXPECT_DOUBLE_EQ(parseLitres(u"0,00"), 0);
    // floatValue expects a decimal point, skips leading blanks, stops at the first character that
    // is no part of a number and gives 0 when there is none, so "  12abc" is 12.
    EXPECT_FLOAT_EQ(floatValue(u"1234.5"), 1234.5F);
    EXPECT_FLOAT_EQ(floatValue(u"  12abc"), 12.0F);
    EXPECT_FLOAT_EQ(floatValue(u"abc"), 0.0F);
    EXPECT_FLOAT_EQ(floatValue(u""), 0.0F);
    // The text for editing has a comma but no thousands dot and no padding, unlike formatLitres,
    // which would give 1.500,50. An absent volume is edited as "0".
    EXPECT_EQ(volumeEditText(1500.5), u"1500,5");
    EXPECT_EQ(volumeEditText(std::nullopt), u"0");
}

TEST_F(VolumeTest, OwnLinesOfTypeOneFirstThenByHierarchyIgnoringCase) {
    store_->own = {ownLine(1, u"2", u"OWN_BAR_LAG_AUR_30", 1), ownLine(2, u"1", u"OWN_LAT_SIN_BRI_33", 1),
                   ownLine(3, u"1", u"OWN_BOT_LAG_MAR_13", 1), ownLine(4, u"1", u"OWN_BOT_ESP_ROB_13", 1),
                   ownLine(5, u"1", u"OWN_BOT_LAG_AUR_13", 1), ownLine(6, u"2", u"OWN_LAT_SIN_BRI_33", 1),
                   ownLine(7, u"1", u"OWN_BAR_LAG_AUR_30", 1)};
    const auto lists = buildVolumeLists(*store_, kVolKey);
    // Type "1": Barril; botella/Especial; Botella/Lager/Aurora; Botella/Lager/marea; Lata. Then type "2".
    EXPECT_EQ(idsOf(lists.dProp), (Ids{7, 4, 5, 3, 2, 1, 6}));
}

// The container is looked up through the format id, the segment and brand through the material id,
// so a line needs both tables to find its place.
TEST_F(VolumeTest, CompetitorLinesByContainerSegmentAndBrand) {
    store_->comp = {compLine(1, u"CF_BOT_33", u"CM_LAG_B", 1), compLine(2, u"CF_BOT_13", u"CM_LAG_A", 1),
                    compLine(3, u"CF_BAR_30", u"CM_LAG_B", 1), compLine(4, u"CF_BOT_13", u"CM_ESP_A", 1)};
    const auto lists = buildVolumeLists(*store_, kVolKey);
    // Barril first; within Botella, Especial before Lager, then brand A before B; the format plays no part.
    EXPECT_EQ(idsOf(lists.dComp), (Ids{3, 4, 2, 1}));
}

TEST_F(VolumeTest, DeletedAndUncategorisedLinesInNoListAndNoTotal) {
    store_->own = {ownLine(1, u"1", u"OWN_BAR_LAG_AUR_30", 10), ownLine(2, u"1", u"", 20),
                   ownLine(3, u"2", u"OWN_BAR_LAG_AUR_30", 40, deletedPending())};
    store_->comp = {compLine(4, u"", u"CM_LAG_A", 80), compLine(5, u"CF_BAR_30", u"CM_LAG_A", 160, deletedPending()),
                    compLine(6, u"CF_BAR_30", u"CM_LAG_A", 5)};
    const auto lists = buildVolumeLists(*store_, kVolKey);
    EXPECT_EQ(idsOf(lists.dProp), (Ids{1}));
    EXPECT_EQ(idsOf(lists.dComp), (Ids{6}));
    EXPECT_EQ(dataTotals(lists), (std::vector<std::u16string>{u"10,00", u"5,00", u"15,00"}));
}

// The category is missing from ownCats, so its three names are nil, and nil sorts ahead of
// "Barril". An unknown category keeps the line visible, whereas an empty one hides it.
TEST_F(VolumeTest, LineWithoutHierarchyRowIsListedFirstWithNilNames) {
    store_->own = {ownLine(1, u"1", u"OWN_BAR_LAG_AUR_30", 1), ownLine(2, u"1", u"SIN_JERARQUIA", 1)};
    const auto lists = buildVolumeLists(*store_, kVolKey);
    EXPECT_EQ(idsOf(lists.dProp), (Ids{2, 1}));
    const XoProp p = XoProp::make(u"SIN_JERARQUIA", 2, store_->ownCats);
    EXPECT_FALSE(p.CONTAINER || p.SEGMENT || p.MARK);
}

TEST_F(VolumeTest, Totals) {
    EXPECT_EQ(dataTotals({}), (std::vector<std::u16string>{u"0,00", u"0,00", u"0,00"}));
    VolumeLists lists;
    // The third line has no volume and counts as 0: 1000.25 + 234.25 gives 1.234,50, and 10.25
    // from the competitor line brings the sum to 1.244,75.
    lists.dProp = {ownLine(1, u"1", u"A", 1000.25), ownLine(2, u"1", u"B", 234.25), ownLine(3, u"2", u"C", {})};
    lists.dComp = {compLine(4, u"F", u"M", 10.25)};
    EXPECT_EQ(dataTotals(lists), (std::vector<std::u16string>{u"1.234,50", u"10,25", u"1.244,75"}));
    VolAccumRow a;
    a.months[0] = 1234.5;
    a.months[11] = 0.5;
    // Each row adds up its first and last month to 1235, and the two rows together give 2470.
    EXPECT_EQ(totalAccum({a, a}), u"2.470,00");
}

VolAccumRow accumRow(std::int64_t id, std::u16string cat, std::vector<std::optional<double>> months) {
    VolAccumRow a;
    a.id = id;
    a.categoryId = std::move(cat);
    // Stops at twelve months however long the list is; an empty entry in it stays a missing month,
    // which is not the same as a month of 0.
    for (std::size_t i = 0; i < months.size() && i < 12; ++i)
        a.months[i] = months[i];
    return a;
}

TEST_F(VolumeTest, DumpCreatesUpdatesAndRestoresTypeOneLines) {
    store_->own = {ownLine(1, u"1", u"OWN_BAR_LAG_AUR_30", 300),                    // equal and deleted: back
                   ownLine(2, u"1", u"OWN_BOT_LAG_AUR_13", 999, deletedPending()),  // differs, deleted
                   ownLine(3, u"1", u"OWN_LAT_SIN_BRI_33", 5),                      // differs, clean
                   ownLine(4, u"2", u"OWN_BOT_ESP_ROB_13", 1),                      // type "2": untouched
                   ownLine(5, u"1", u"OWN_BOT_LAG_MAR_13", 70, updated())};         // differs, pending
    store_->own[0].state = deletedPending();
    // Row 13 has a gap between 3 and 4, which adds nothing. Its category exists just as a type "2"
    // line, so a new type "1" line is created beside it.
    store_->accum = {accumRow(10, u"OWN_BAR_LAG_AUR_30", {100, 200}), accumRow(11, u"OWN_BOT_LAG_AUR_13", {1, 2}),
                     accumRow(12, u"OWN_LAT_SIN_BRI_33", {7}),        accumRow(13, u"OWN_BOT_ESP_ROB_13", {3, {}, 4}),
                     accumRow(14, u"OWN_BOT_LAG_MAR_13", {8}),        accumRow(15, u"", {9})};
    dumpAccumulated(*store_, kVolKey);
    // The writes follow the order of the accumulated rows. The last entry ends in a blank because
    // the category of row 15 is empty.
    EXPECT_EQ(store_->ops, (std::vector<std::u16string>{u"cancelPending 1", u"updateCore 2", u"UPDATE_PDV_VOLPOT_OWN 3",
                                                        u"CREATE_PDV_VOLPOT_OWN 1 OWN_BOT_ESP_ROB_13", u"updateCore 5",
                                                        u"CREATE_PDV_VOLPOT_OWN 1 "}));
    // The deleted line with a new volume stays deleted; the line with an empty category is hidden.
    const auto lists = buildVolumeLists(*store_, kVolKey);
    EXPECT_EQ(std::count_if(lists.dProp.begin(), lists.dProp.end(), [](const auto& r) { return r.id == 2; }), 0);
    EXPECT_EQ(std::count_if(lists.dProp.begin(), lists.dProp.end(), [](const auto& r) { return r.catProp.empty(); }),
              0);
    // The sum 1 + 2 replaced 999 although the line is deleted.
    EXPECT_EQ(store_->own[1].vol, 3.0);
}

// The change from 1 to 100 throws inside the store, before anything is written. The dump catches
// that and goes on with the next category, so the creation is the single operation logged.
TEST_F(VolumeTest, DumpGoesOnWhenAnUpdateFails) {
    store_->own = {ownLine(1, u"1", u"OWN_BAR_LAG_AUR_30", 1)};
    store_->accum = {accumRow(10, u"OWN_BAR_LAG_AUR_30", {100}), accumRow(11, u"OWN_LAT_SIN_BRI_33", {7})};
    store_->failUpdates = true;
    dumpAccumulated(*store_, kVolKey);
    EXPECT_EQ(store_->ops, (std::vector<std::u16string>{u"CREATE_PDV_VOLPOT_OWN 1 OWN_LAT_SIN_BRI_33"}));
}

class VolumeScreenTest : public VolumeTest {
  protected:
    // The screen gets the same store_ the test filled, so rows must be in place before this call.
    // viewDidLoad is called by hand after the presentation.
    std::shared_ptr<XoVolumePotential> open() {
        auto s = std::make_shared<XoVolumePotential>(kVolKey, store_);
        navigator_.present(s, ui::Presentation::fullScreen());
        s->viewDidLoad();
        return s;
    }
    // The first deleteItem enters edit mode, for which the screen needs at least one line. Rows
    // count the own lines first and the competitor lines after them, and a second tap on a row
    // deselects it.
    void select(XoVolumePotential& s, std::vector<int> rows) {
        s.deleteItem();  // edit mode
        for (int r : rows)
            s.data().tapRow(r);
    }
    void confirmDelete(XoVolumePotential& s) {
        s.deleteItem();
        ASSERT_NE(alerts_.pending(), nullptr);
        alerts_.answer(1);
    }
};

TEST_F(VolumeScreenTest, TitleAndDumpButtonFromTheStoredRows) {
    store_->name = u"Bar Sol";
    auto s = open();
    EXPECT_EQ(s->title(), u"Volumen Potencial para Bar Sol");
    // dumpButtonHidden follows the accumulated rows, of which there are none, while
    // dumpButtonVisible follows the view shown, so both can be true at once.
    EXPECT_TRUE(s->dumpButtonHidden());
    s->changeDataView();
    EXPECT_TRUE(s->dumpButtonVisible());
    // In the report view the button names the other view, the one it leads back to. The report has
    // a single total, against three in the data view.
    EXPECT_EQ(s->rightButtonTitle(), u"Volumen Potencial");
    EXPECT_EQ(s->totals().data(), (std::vector<std::u16string>{u"0,00"}));
    store_->name.reset();
    EXPECT_EQ(open()->title(), u"Volumen Potencial");
}

// With nothing to delete the screen does not enter edit mode, so the next call would not ask for
// confirmation but say the same again.
TEST_F(VolumeScreenTest, DeletingTwoEmptyListsSaysSo) {
    auto s = open();
    s->deleteItem();
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->message, u"No hay líneas para eliminar");
    EXPECT_FALSE(s->editing());
}

// Covers the cases by kind and state. A created line is simply cancelled. An own line with a
// pending update is deleted, but a competitor line with one has its change cancelled. A clean line
// is deleted.
TEST_F(VolumeScreenTest, DeletionByLineState) {
    store_->own = {ownLine(1, u"1", u"OWN_BAR_LAG_AUR_30", 10, created()),
                   ownLine(2, u"1", u"OWN_BOT_LAG_AUR_13", 20, updated()), ownLine(3, u"1", u"OWN_LAT_SIN_BRI_33", 40)};
    store_->comp = {compLine(4, u"CF_BAR_30", u"CM_LAG_A", 80, updated()), compLine(5, u"CF_BOT_13", u"CM_LAG_A", 1)};
    store_->downloaded[4] = 8;
    auto s = open();
    select(*s, {4, 1, 0, 3});  // in any order
    EXPECT_EQ(s->deleteButtonTitle(), u"Borrar Selección");
    // The screen is already in edit mode, so this second call asks for confirmation instead of
    // entering it.
    s->deleteItem();
    EXPECT_EQ(alerts_.pending()->message, u"Se eliminarán 4 elementos");
    alerts_.answer(1);
    // Ascending rows, each index corrected by the rows already removed.
    EXPECT_EQ(store_->ops, (std::vector<std::u16string>{u"cancelPending 1", u"DELETE_PDV_VOLPOT_OWN 2",
                                                        u"cancelPending 4", u"DELETE_PDV_VOLPOT_COMP 5"}));
    EXPECT_EQ(idsOf(s->data().propias()), (Ids{3}));
    EXPECT_TRUE(s->data().comp().empty());
    EXPECT_EQ(s->totals().data(), (std::vector<std::u16string>{u"40,00", u"0,00", u"40,00"}));
    EXPECT_FALSE(s->editing());
    // The discarded competitor change comes back, with its former volume, at the next refresh.
    s->createNewItem();
    s->cancel();
    s->editDataAtPath(0);
    s->updateItem(u"41");
    ASSERT_EQ(s->lists().dComp.size(), 1U);
    EXPECT_EQ(s->lists().dComp[0].id, 4);
    EXPECT_EQ(s->lists().dComp[0].vol, 8.0);
}

// Two ways out of edit mode without a write: confirming an empty selection, and cancelling with a
// row selected. The second also drops the selection.
TEST_F(VolumeScreenTest, CancellingTheDeletionKeepsTheLines) {
    store_->own = {ownLine(1, u"1", u"OWN_BAR_LAG_AUR_30", 10)};
    auto s = open();
    s->deleteItem();
    s->deleteItem();  // no row selected
    EXPECT_EQ(alerts_.pending()->message, u"Se eliminarán 0 elementos");
    alerts_.answer(1);
    EXPECT_TRUE(store_->ops.empty());
    EXPECT_EQ(s->data().propias().size(), 1U);
    EXPECT_FALSE(s->editing());
    select(*s, {0});
    s->cancelDeleteItem();
    EXPECT_FALSE(s->editing());
    EXPECT_FALSE(s->data().selectedPath());
}

TEST_F(VolumeScreenTest, VolumeChange) {
    store_->own = {ownLine(1, u"1", u"OWN_BAR_LAG_AUR_30", 1500.5),
                   ownLine(2, u"1", u"OWN_LAT_SIN_BRI_33", 3, created())};
    auto s = open();
    s->data().tapRow(0);
    // The screen itself is the first modal and the change sheet the second, so the sheet is at the
    // back.
    ASSERT_EQ(navigator_.modalRecords().size(), 2U);
    auto sheet = std::dynamic_pointer_cast<XoVPItem>(navigator_.modals().back());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->volumeText(), u"1500,5");
    EXPECT_EQ(sheet->title(), u"Modificar Volumen");
    // In the change sheet an emptied field stands for 0. The new-line editor refuses an empty
    // volume.
    sheet->textChanged(XoVPItem::kVolumeField, u"");
    sheet->createItem();
    EXPECT_EQ(store_->ops, (std::vector<std::u16string>{u"UPDATE_PDV_VOLPOT_OWN 1"}));
    EXPECT_EQ(store_->own[0].vol, 0.0);
    // A pending row is written over, with no second operation.
    s->editDataAtPath(0);
    s->updateItem(u"1500,5");
    s->editDataAtPath(1);
    s->updateItem(u"7");
    EXPECT_EQ(store_->ops, (std::vector<std::u16string>{u"UPDATE_PDV_VOLPOT_OWN 1", u"updateCore 1", u"updateCore 2"}));
    EXPECT_EQ(store_->own[0].vol, 1500.5);
    EXPECT_EQ(s->totals().data()[0], u"1.507,50");
}

// A volume typed with a decimal comma reaches the store as the decimal typed (not the float nearest it, 123.44999695),
// from the change sheet and from the new-line editor.
TEST_F(VolumeScreenTest, ATypedVolumeReachesTheStoreAsTheDecimalTyped) {
    store_->own = {ownLine(1, u"1", u"OWN_BAR_LAG_AUR_30", 1500.5)};
    auto s = open();
    s->data().tapRow(0);
    auto sheet = std::dynamic_pointer_cast<XoVPItem>(navigator_.modals().back());
    ASSERT_TRUE(sheet);
    sheet->textChanged(XoVPItem::kVolumeField, u"123,45");
    sheet->createItem();
    s->editDataAtPath(0);
    // Twenty digits before the comma and eight after it are more than a double can hold, so a
    // detour through one would alter the text that arrives.
    s->updateItem(u"98765432109876543210,12345678");
    EXPECT_EQ(store_->typed, (std::vector<std::string>{"123.45", "98765432109876543210.12345678"}));
}

// The exception does not leave updateItem. The store threw before writing, so the total still
// shows the old 2,00 and not the 5 that was typed.
TEST_F(VolumeScreenTest, AFailedUpdateIsLoggedAndTheScreenGoesOn) {
    store_->own = {ownLine(1, u"1", u"OWN_BAR_LAG_AUR_30", 2)};
    store_->failUpdates = true;
    auto s = open();
    s->editDataAtPath(0);
    s->updateItem(u"5");
    EXPECT_TRUE(store_->ops.empty());
    EXPECT_EQ(s->totals().data()[0], u"2,00");
}

TEST_F(VolumeScreenTest, DumpFromTheReportEndsInTheDataView) {
    store_->accum = {accumRow(10, u"OWN_BAR_LAG_AUR_30", {100, 200})};
    auto s = open();
    EXPECT_FALSE(s->dumpButtonHidden());
    s->changeDataView();
    s->showConfirmationForDumpData();
    ASSERT_NE(alerts_.pending(), nullptr);
    // The tag tells the dump's question apart from the screen's other alerts when the answer comes
    // back.
    EXPECT_EQ(alerts_.pending()->tag, XoVolumePotential::kDumpTag);
    alerts_.answer(1);
    // Status 0 is the data view. The dump leaves the report and rebuilds the lists, so the new
    // line with 100 + 200 already counts in the totals.
    EXPECT_EQ(s->viewStatus(), 0);
    EXPECT_EQ(store_->ops, (std::vector<std::u16string>{u"CREATE_PDV_VOLPOT_OWN 1 OWN_BAR_LAG_AUR_30"}));
    EXPECT_EQ(s->totals().data(), (std::vector<std::u16string>{u"300,00", u"0,00", u"300,00"}));
}

// Closing is tested twice over the same rows: the first screen changed nothing and leaves the
// section store's log empty, the second changed a volume and marks the point once.
TEST_F(VolumeScreenTest, ClosingAfterAChangeMarksThePointOfSaleWhenConnected) {
    auto sections = std::make_shared<TableSectionStore>();
    sections->points[kVolKey] = PdvRowState{};
    installedSectionStore() = sections;
    PdvDetailServices s;
    s.checkNetwork = [] { return true; };
    s.connectionStatus = [] { return 103; };
    PdvDetailServices::install(std::move(s));
    store_->own = {ownLine(1, u"1", u"OWN_BAR_LAG_AUR_30", 2)};
    auto unchanged = open();
    unchanged->dismissView();
    EXPECT_TRUE(sections->ops.empty());
    auto screen = open();
    screen->editDataAtPath(0);
    screen->updateItem(u"5");
    screen->dismissView();
    EXPECT_EQ(sections->ops, (std::vector<std::u16string>{u"UPDATE_PDV_GEN_DATA 0000100001"}));
    // VolumeTest has no clean-up for these globals, so they are put back here; otherwise the next
    // test would find this store and these services.
    installedSectionStore().reset();
    PdvDetailServices::install({});
}

// The line editor.

class VolumeItemTest : public VolumeScreenTest {
  protected:
    // The screen holds the editor from createNewItem until the line is created or the entry
    // cancelled, after which createIt() is empty. A test therefore fetches a new one for each
    // line, except after a refusal, when the same editor goes on.
    std::shared_ptr<XoVPItem> editor(XoVolumePotential& s) {
        s.createNewItem();
        auto e = s.createIt();
        navigator_.present(e, ui::Presentation::formSheet({400, 536}));  // embedded in the screen's view
        return e;
    }
    // Goes the way a user does: opens the row's popover, finds the entry among its data and taps
    // it, which must close the popover. A failed ASSERT leaves this helper but not the test that
    // called it.
    void pick(XoVPItem& e, int row, std::u16string entry) {
        e.tapRow({0, row});
        auto picker = std::dynamic_pointer_cast<XoVContainer>(navigator_.popover());
        ASSERT_TRUE(picker) << "row " << row;
        const auto& d = picker->datos();
        const auto it = std::find(d.begin(), d.end(), entry);
        ASSERT_NE(it, d.end()) << "row " << row;
        picker->tapRow({0, static_cast<int>(it - d.begin())});
        EXPECT_FALSE(navigator_.popover());
    }
    // The order matters: a row opens no list until the level above it is chosen. The volume is
    // given as text, just as typed.
    void fill(XoVPItem& e, std::u16string tipo, std::u16string env, std::u16string seg, std::u16string mark,
              std::u16string fmt, std::u16string vol) {
        pick(e, 0, tipo);
        pick(e, 1, env);
        pick(e, 2, seg);
        pick(e, 3, mark);
        pick(e, 4, fmt);
        e.textChanged(XoVPItem::kVolumeField, vol);
    }
};

// A duplicate is a line with the same type and category. The first "Paralelo" passes beside the
// distributor line of the same category; the second round is refused, so two creations are logged
// and not three.
TEST_F(VolumeItemTest, NewLinesOfEachTypeAndTheDuplicateRule) {
    auto s = open();
    auto e = editor(*s);
    // The typed "1.234,5" has a thousands dot and one decimal, and must arrive as 1234.5.
    fill(*e, u"Fact por Distribuidor", u"Barril", u"Lager", u"Aurora", u"30 L", u"1.234,5");
    e->createItem();
    EXPECT_FALSE(s->createIt());
    ASSERT_EQ(store_->own.size(), 1U);
    EXPECT_EQ(store_->own[0].type, u"1");
    EXPECT_EQ(store_->own[0].vol, 1234.5);
    EXPECT_EQ(s->totals().data()[0], u"1.234,50");
    // A "Paralelo" line of the same category is allowed once.
    for (int round = 0; round < 2; ++round) {
        e = editor(*s);
        fill(*e, u"Paralelo", u"Barril", u"Lager", u"Aurora", u"30 L", u"10");
        e->createItem();
    }
    EXPECT_EQ(opsNamed(u"CREATE_PDV_VOLPOT_OWN"),
              (std::vector<std::u16string>{u"CREATE_PDV_VOLPOT_OWN 1 OWN_BAR_LAG_AUR_30",
                                           u"CREATE_PDV_VOLPOT_OWN 2 OWN_BAR_LAG_AUR_30"}));
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->message, u"La línea ya existe");
    EXPECT_TRUE(s->createIt());  // the editor keeps its values
    EXPECT_EQ(e->formato(), u"30 L");
    alerts_.answer(0);
    // A competitor line: every segment whatever the container, every format of the container.
    e->selectedObject(u"Competencia", XoVPItem::kRowTipo);
    EXPECT_FALSE(e->tEnvase());
    pick(*e, 1, u"Barril");
    EXPECT_EQ(e->pickerList(2), (std::vector<std::u16string>{u"Especial", u"Lager"}));
    pick(*e, 2, u"Lager");
    EXPECT_EQ(e->pickerList(3), (std::vector<std::u16string>{u"Competencia A", u"Competencia B"}));
    pick(*e, 3, u"Competencia B");
    // Barril has just the 30 L format in the table; the two Botella formats must not appear.
    EXPECT_EQ(e->pickerList(4), (std::vector<std::u16string>{u"30 L"}));
    pick(*e, 4, u"30 L");
    e->createItem();
    EXPECT_EQ(opsNamed(u"CREATE_PDV_VOLPOT_COMP"),
              (std::vector<std::u16string>{u"CREATE_PDV_VOLPOT_COMP CF_BAR_30 CM_LAG_B"}));
    e = editor(*s);
    // The volume differs from that of the stored line, but the volume is no part of the duplicate
    // check.
    fill(*e, u"Competencia", u"Barril", u"Lager", u"Competencia B", u"30 L", u"3");
    e->createItem();
    EXPECT_EQ(alerts_.pending()->message, u"La línea ya existe");
}

// The new-line path has its own conversion from the field to the store; 123,45 must arrive with a
// point and no further digits.
TEST_F(VolumeItemTest, ANewLinesVolumeIsTheDecimalTyped) {
    auto s = open();
    auto e = editor(*s);
    fill(*e, u"Fact por Distribuidor", u"Barril", u"Lager", u"Aurora", u"30 L", u"123,45");
    e->createItem();
    EXPECT_EQ(store_->typed, std::vector<std::string>{"123.45"});
}

// The levels are type, container, segment, brand and format. Choosing a different value at one
// clears those below it, while choosing the present value again clears nothing.
TEST_F(VolumeItemTest, EachLevelClearsTheLevelsAfterIt) {
    auto s = open();
    auto e = editor(*s);
    // Rows 2 to 4 do nothing before the level above them is chosen.
    for (int row : {2, 3, 4}) {
        e->tapRow({0, row});
        EXPECT_FALSE(navigator_.popover()) << row;
    }
    // The container type before a type: the placeholder row, which hands nothing over.
    e->tapRow({0, 1});
    auto picker = std::dynamic_pointer_cast<XoVContainer>(navigator_.popover());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->cell({0, 0}).texts[0], u"No existes datos");
    picker->tapRow({0, 0});
    EXPECT_FALSE(e->tEnvase());

    fill(*e, u"Paralelo", u"Botella", u"Lager", u"Aurora", u"1/3", u"5");
    e->selectedObject(u"Paralelo", XoVPItem::kRowTipo);  // the same type keeps the levels
    EXPECT_EQ(e->formato(), u"1/3");
    e->selectedObject(u"Botella", XoVPItem::kRowEnvase);
    EXPECT_EQ(e->segmento(), u"Lager");
    e->selectedObject(u"Lager", XoVPItem::kRowSegmento);
    // The brand changes from Aurora to marea, so the format below it is cleared and the segment
    // above it stays.
    e->selectedObject(u"marea", XoVPItem::kRowMarca);
    EXPECT_FALSE(e->formato());
    EXPECT_EQ(e->segmento(), u"Lager");
    e->selectedObject(u"Especial", XoVPItem::kRowSegmento);
    EXPECT_FALSE(e->aMarca());
    e->selectedObject(u"Lata", XoVPItem::kRowEnvase);
    EXPECT_FALSE(e->segmento());
    e->selectedObject(u"Competencia", XoVPItem::kRowTipo);
    EXPECT_FALSE(e->tEnvase());
    EXPECT_EQ(e->tipo(), XoVPItem::kCompetencia);
    // Greyed titles follow the chain.
    EXPECT_NE(e->cell({0, 1}).textColor, e->cell({0, 2}).textColor);
    e->clearItem();
    EXPECT_EQ(e->tipo(), XoVPItem::kNone);
    EXPECT_TRUE(e->volumeText().empty());
}

// The five choices are complete and just the volume is empty, which is enough to refuse the line.
// The editor stays open until it is cancelled.
TEST_F(VolumeItemTest, AllFieldsAreNeeded) {
    auto s = open();
    auto e = editor(*s);
    fill(*e, u"Paralelo", u"Botella", u"Lager", u"Aurora", u"1/3", u"");
    e->createItem();
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->message, u"Debe informar todos los campos");
    EXPECT_TRUE(store_->ops.empty());
    alerts_.answer(0);
    e->cancel();
    EXPECT_FALSE(s->createIt());
}

// The cases agree on one rule: shortening the text is taken, and an insertion is taken when it
// contains a digit or a comma. So "ab3" passes for its 3 and "x,y" for its comma, while the x put
// into "12" and a dot are refused.
TEST(VolumeInput, WhatTheVolumeFieldTakes) {
    const struct {
        const char16_t *before, *after;
        bool taken;
    } cases[] = {
        {u"", u"1", true},   {u"1", u"1,", true}, {u"1", u"1.", false}, {u"1", u"1a", false},   {u"12", u"1", true},
        {u"", u"ab3", true}, {u"", u"x,y", true}, {u"", u"abc", false}, {u"12", u"1x2", false}, {u"1,5", u"1,55", true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(XoVPItem::acceptsVolumeEdit(cases[i].before, cases[i].after), cases[i].taken) << "case " << i;
}

// The data table, the totals panel and the report.

TEST_F(VolumeScreenTest, DataTableColumns) {
    // The second line has neither a known category nor a volume: its names come out as empty
    // texts, its volume as 0,00.
    store_->own = {ownLine(1, u"1", u"OWN_BAR_LAG_AUR_30", 1234.5), ownLine(2, u"2", u"SIN_JERARQUIA", {})};
    store_->comp = {compLine(3, u"CF_BOT_13", u"CM_LAG_B", 2)};
    auto s = open();
    const auto& d = s->data();
    ASSERT_EQ(d.numberOfRows(0), 3);
    EXPECT_EQ(d.columns(0).texts, (std::array<std::u16string, 6>{u"Facturado por Distribuidor", u"Barril", u"Lager",
                                                                 u"Aurora", u"30 L", u"1.234,50"}));
    EXPECT_EQ(d.columns(1).texts, (std::array<std::u16string, 6>{u"Paralelo", u"", u"", u"", u"", u"0,00"}));
    EXPECT_TRUE(d.columns(2).competitor);
    EXPECT_EQ(d.columns(2).texts,
              (std::array<std::u16string, 6>{u"Competencia", u"Botella", u"Lager", u"Competencia B", u"1/3", u"2,00"}));
    // A type number that is not 1 reads as "Paralelo", even one no line uses.
    EXPECT_EQ(XoVTData::createStringForType(7), u"Paralelo");
}

// Row 1 is tapped twice and so ends up deselected; row 0, tapped in between, must survive that.
TEST_F(VolumeScreenTest, DeselectingRemovesOnlyThatRow) {
    store_->own = {ownLine(1, u"1", u"OWN_BAR_LAG_AUR_30", 1), ownLine(2, u"1", u"OWN_LAT_SIN_BRI_33", 1)};
    auto s = open();
    select(*s, {1, 0, 1});
    EXPECT_EQ(s->data().selectedPath(), (std::vector<int>{0}));
}

// Collapsing moves the panel down and gives the data table more height. With three totals it moves
// 130; the report's single total already starts 90 lower and moves 40 more, so the collapsed panel
// ends at the same 130 in both views.
TEST_F(VolumeScreenTest, TotalsPanelCollapsesByItsDistance) {
    auto s = open();
    const double y = s->totalsFrame().y();
    const double h = s->dataFrame().height();
    auto& t = s->totals();
    EXPECT_EQ(t.rows().size(), 3U);
    EXPECT_EQ(t.rows()[1].title, u"Total Competencia Litros");
    EXPECT_TRUE(t.rows()[1].blue);
    t.changeSize();
    EXPECT_EQ(t.rightButtonTitle(), u"Mostrar");
    EXPECT_DOUBLE_EQ(s->totalsFrame().y(), y + 130);
    EXPECT_DOUBLE_EQ(s->dataFrame().height(), h + 120);
    t.changeSize();
    EXPECT_EQ(t.rightButtonTitle(), u"Ocultar");
    EXPECT_DOUBLE_EQ(s->totalsFrame().y(), y);
    s->changeDataView();  // the report view's one total
    EXPECT_DOUBLE_EQ(s->totalsFrame().y(), y + 90);
    t.changeSize();
    EXPECT_DOUBLE_EQ(s->totalsFrame().y(), y + 90 + 40);
    EXPECT_EQ(t.rows().size(), 1U);
    EXPECT_EQ(t.rows()[0].title, u"Total Litros");
}

// The two Barril rows become one report line with 1 + 0 + 10 + 20 = 31, sorted ahead of Lata
// although stored after it. The row with an empty category is left out of the total, so 1234.5 +
// 31 gives 1.265,50 without the 99.
TEST_F(VolumeScreenTest, ReportMergesACategoryAndShowsMissingMonths) {
    store_->accum = {accumRow(10, u"OWN_LAT_SIN_BRI_33", {1234.5}), accumRow(11, u"OWN_BAR_LAG_AUR_30", {1, {}, 0}),
                     accumRow(12, u"OWN_BAR_LAG_AUR_30", {10, 20}), accumRow(13, u"", {99})};
    auto s = open();
    const auto& r = s->informe();
    ASSERT_EQ(r.distinc(), (std::vector<std::u16string>{u"OWN_BAR_LAG_AUR_30", u"OWN_LAT_SIN_BRI_33"}));
    EXPECT_EQ(r.columns(0)[5], u"31,00");
    EXPECT_EQ(r.columns(1), (std::array<std::u16string, 6>{u"Facturado por Distribuidor", u"Lata", u"Sin alcohol",
                                                           u"Brisa", u"33 cl", u"1.234,50"}));
    const auto months = r.monthTexts(0);
    EXPECT_EQ(months[0], u"1,00");  // the first row's values only
    // A missing month shows as "0,0" with one decimal, a stored 0 as "0,00", so the two can be
    // told apart.
    EXPECT_EQ(months[1], u"0,0");
    EXPECT_EQ(months[2], u"0,00");
    EXPECT_EQ(s->totalForAccum(), (std::vector<std::u16string>{u"1.265,50"}));
    EXPECT_FALSE(r.isOpen(0));
    s->informe().tapRow(0);
    EXPECT_TRUE(r.isOpen(0));
    EXPECT_EQ(r.rowHeight({0, 0}), XoVTInforme::kOpenHeight);
}

// Volumes that cannot be read open empty, with nothing to dump over the stored lines, and say so in one sentence
// (the want of room as such): the lines, the accumulated rows, the categories.
TEST_F(VolumeScreenTest, VolumesThatCannotBeReadOpenEmptyAndSaySo) {
    store_->own = {ownLine(1, u"1", u"OWN_BAR_LAG_AUR_30", 1)};
    store_->accum = {accumRow(10, u"OWN_BAR_LAG_AUR_30", {100})};
    // Each of the three reads fails once with each kind of failure. Whichever one fails, both the
    // lines and the report must be empty: rows that could be read are not shown alone.
    for (const char16_t* read : {u"own", u"accum", u"categories"})
        for (const auto& f : kReadFailures) {
            SCOPED_TRACE(platform::u8(std::u16string(read) + u": " + f.reason));
            store_->fault = {read, f.reason};
            // Built here and not through open(), so the test makes no viewDidLoad call of its own
            // before it checks that the message was given once.
            auto s = std::make_shared<XoVolumePotential>(kVolKey, store_);
            navigator_.present(s, ui::Presentation::fullScreen());
            EXPECT_TRUE(testing::toldOnce(alerts_, f.said));
            EXPECT_TRUE(s->data().propias().empty());
            EXPECT_TRUE(s->informe().distinc().empty());
            EXPECT_TRUE(s->dumpButtonHidden());
            navigator_.dismiss(s);
            // Checked after the dismissal, so a write made while closing would count too. ops is
            // not cleared between rounds, so it must stay empty through all of them.
            EXPECT_TRUE(store_->ops.empty()) << "nothing stored";
        }
}

}  // namespace
}  // namespace app::testing
