/*
 * Checks the actions popover of a planned activity: which rows and buttons it offers, what a tap
 * on one does, and how its height follows. Each test fills in a PopoverActivity, builds the
 * popover from it and taps buttons. Effects are read in two places: calls to the agenda are
 * recorded by a delegate, while questions, alerts and the picker are state of the popover itself.
 * The delegate is set before the first tap, since the taps report through it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/activity/ActivityTestDates.h"
#include "app/activity/XoAccionesActividad.h"

namespace app {
namespace {

using Button = XoAccionesActividad::Button;
using testdates::local;

// Stands in for the agenda and keeps calls in order. Cancelling a planning and deleting an
// activity both arrive as deletePlanification, so the recorded text is the same for the two.
struct RecordingAgenda : XoAccionesActividadDelegado {
    std::vector<std::string> calls;
    std::vector<double> heights;
    std::optional<platform::Date> newEnd;
    void navigateToActivity(const PopoverActivity&, bool from) override {
        calls.push_back(from ? "activity(YES)" : "activity(NO)");
    }
    void deletePlanification(const PopoverActivity& a) override {
        // Copies the UTF-16 id unit by unit into chars, which is enough for the ASCII ids used
        // here but would garble others.
        calls.push_back("delete " + std::string(a.id.begin(), a.id.end()));
    }
    void navigateToPDV(const PopoverActivity&) override { calls.push_back("pdv"); }
    void navigateToDIST(const PopoverActivity&) override { calls.push_back("dist"); }
    void openOnlineDetail(const PopoverActivity&) override { calls.push_back("online"); }
    void changeSizeToSelectedView(double h) override { heights.push_back(h); }
    void changeEnd(const PopoverActivity&, platform::Date end) override { newEnd = end; }
};

// An open, modifiable visit with a partner. The tests change single fields of it, so a change here
// moves the expected rows, buttons and heights of several of them.
PopoverActivity visit() {
    PopoverActivity a;
    a.id = u"A7";
    a.type = u"ZP10";
    a.category = u"ZP1";
    a.bpNumber = u"0000100234";
    a.bpRole = u"ZCRPDV";
    a.bpName = u"Bar Sol";
    a.typeText = u"Visita";
    a.hasPartnerDetail = true;
    a.mayModify = true;
    return a;
}

class XoAccionesActividadTest : public ::testing::Test {
  protected:
    platform::TimeZone zone_ = testdates::zoneWithOffset(1);
    RecordingAgenda agenda_;
};

TEST_F(XoAccionesActividadTest, RowsButtonsAndHeightByActivity) {
    XoAccionesActividad full(visit(), zone_);
    EXPECT_EQ(full.headerTitle(), u"Bar Sol");
    ASSERT_EQ(full.rows().size(), 2u);
    EXPECT_EQ(full.rows()[0].title, u"Cuenta");
    EXPECT_EQ(full.rows()[0].value, u"0000100234");
    EXPECT_EQ(full.rows()[1].value, u"Visita");
    EXPECT_EQ(full.buttons(), (std::vector<Button>{Button::information, Button::activity, Button::cancelPlanning,
                                                   Button::changeDuration}));
    EXPECT_EQ(XoAccionesActividad::buttonTitle(Button::cancelPlanning), u"Cancelar Planificación");
    // Four buttons of 45, two rows in 80 and 55 for the rest make 315. The general activity below
    // has three buttons and one row: 135 + 95 = 230.
    EXPECT_DOUBLE_EQ(full.contentHeight(), 45 * 4 + 80 + 55);

    // A general type without a partner detail.
    PopoverActivity general = visit();
    general.type = u"ZG01";
    general.bpName.clear();
    general.hasPartnerDetail = false;
    general.category = u"ZP2";
    XoAccionesActividad g(general, zone_);
    EXPECT_EQ(g.headerTitle(), u"Acciones");
    ASSERT_EQ(g.rows().size(), 1u);
    EXPECT_EQ(g.rows()[0].title, u"Tipo");
    // Without a partner detail the information button goes, and category ZP2 offers deletion where
    // ZP1 offers cancelling the planning.
    EXPECT_EQ(g.buttons(), (std::vector<Button>{Button::activity, Button::deleteActivity, Button::changeDuration}));
    EXPECT_EQ(XoAccionesActividad::buttonTitle(Button::deleteActivity), u"Eliminar Actividad");
    EXPECT_DOUBLE_EQ(g.contentHeight(), 45.0 * 3 + 95);

    // Not modifiable, online type, closed.
    PopoverActivity locked = visit();
    locked.mayModify = false;
    locked.hasOnlineDetail = true;
    // Without the right to modify, both the planning and the duration buttons go. An online detail
    // takes the place of the activity button.
    EXPECT_EQ(XoAccionesActividad(locked, zone_).buttons(),
              (std::vector<Button>{Button::information, Button::onlineDetail}));
    PopoverActivity closed = visit();
    // Closing has the same effect on the changing buttons even though mayModify is still true.
    closed.closed = true;
    EXPECT_EQ(XoAccionesActividad(closed, zone_).buttons(),
              (std::vector<Button>{Button::information, Button::activity}));
}

TEST_F(XoAccionesActividadTest, DeleteAsksOnlyForDeviceActivities) {
    XoAccionesActividad cancel(visit(), zone_);
    cancel.setDelegate(&agenda_);
    cancel.tap(Button::cancelPlanning);
    // Category ZP1 goes straight to the agenda, with no question in between.
    EXPECT_EQ(agenda_.calls, std::vector<std::string>{"delete A7"});

    PopoverActivity own = visit();
    own.category = u"ZP2";
    XoAccionesActividad del(own, zone_);
    del.setDelegate(&agenda_);
    del.tap(Button::deleteActivity);
    EXPECT_TRUE(del.questionPending());
    // agenda_ is shared with the popover above, so the count of 1 is its earlier call: neither
    // asking nor answering no has added one.
    EXPECT_EQ(agenda_.calls.size(), 1u);
    del.answerDelete(false);
    EXPECT_EQ(agenda_.calls.size(), 1u);
    del.tap(Button::deleteActivity);
    del.answerDelete(true);
    EXPECT_EQ(agenda_.calls, (std::vector<std::string>{"delete A7", "delete A7"}));
}

TEST_F(XoAccionesActividadTest, InformationAndOnlineDetail) {
    struct Case {
        const char16_t* role;
        bool deleted;
        std::vector<std::string> calls;
        bool alert;
    };
    // The role picks the screen and an unknown role does nothing. A deleted partner gives an alert
    // instead of navigating, although its role is a valid one.
    const Case cases[] = {
        {u"ZCRPDV", false, {"pdv"}, false},
        {u"ZKZDIS", false, {"dist"}, false},
        {u"", false, {}, false},
        {u"ZCRPDV", true, {}, true},
    };
    for (const auto& c : cases) {
        RecordingAgenda agenda;
        PopoverActivity a = visit();
        a.bpRole = c.role;
        a.partnerDeleted = c.deleted;
        XoAccionesActividad p(a, zone_);
        p.setDelegate(&agenda);
        p.tap(Button::information);
        EXPECT_EQ(agenda.calls, c.calls);
        EXPECT_EQ(p.alert().has_value(), c.alert);
    }
    PopoverActivity online = visit();
    online.type = u"ZP51";
    online.hasOnlineDetail = true;
    online.created = true;
    XoAccionesActividad p(online, zone_);
    p.setDelegate(&agenda_);
    p.tap(Button::onlineDetail);
    ASSERT_TRUE(p.alert());
    EXPECT_EQ(p.alert()->message,
              u"La actividad aún no se ha creado en el servidor, por favor, realice una sincronización");
    // The alert replaces the opening: an activity still marked as created never reaches the
    // agenda's online detail.
    EXPECT_TRUE(agenda_.calls.empty());
}

TEST_F(XoAccionesActividadTest, DurationPicker) {
    PopoverActivity a = visit();
    a.dateIni = a.dateFin = testdates::planDay(2016, 3, 15);
    a.timeIni = local(zone_, 2016, 3, 15, 10, 0);
    a.timeFin = local(zone_, 2016, 3, 15, 11, 0);
    XoAccionesActividad p(a, zone_);
    p.setDelegate(&agenda_);
    // Taken before the picker opens, so the two checks on the height measure the picker's 250
    // alone, once added and once taken away.
    const double closedHeight = p.contentHeight();
    p.tap(Button::changeDuration);
    EXPECT_TRUE(p.pickerShown());
    EXPECT_DOUBLE_EQ(p.contentHeight(), closedHeight + 250);
    // The earliest end is 20 minutes after the start, here 10:00 plus 20.
    EXPECT_EQ(p.pickerMinimum(), local(zone_, 2016, 3, 15, 10, 20));

    // Ten minutes after the start is below the minimum.
    p.pickEnd(local(zone_, 2016, 3, 15, 10, 10));
    EXPECT_EQ(agenda_.newEnd, local(zone_, 2016, 3, 15, 10, 20));
    p.pickEnd(local(zone_, 2016, 3, 15, 11, 30));
    // A minute is 1.4 points high. The first pick was raised to 20 minutes and gives 28, the
    // second lasts 90 and gives 126.
    EXPECT_EQ(agenda_.heights, (std::vector<double>{28, 126}));
    p.tap(Button::changeDuration);
    EXPECT_DOUBLE_EQ(p.contentHeight(), closedHeight);

    // An end on the next day counts in full: two hours across midnight are 120 minutes, or 168
    // points.
    EXPECT_DOUBLE_EQ(XoAccionesActividad::heightFor(local(zone_, 2016, 3, 15, 23, 0), local(zone_, 2016, 3, 16, 1, 0)),
                     168);
}

}  // namespace
}  // namespace app
