// The notice list and the notice sheet: which notices are listed and counted, the read marking, the decision of a
// "ZA3" notice, the header rows and the final write.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TaskFixture.h"
#include "app/actions/XoAvisoList.h"

namespace app::testing {
namespace {

// Each test puts notices in tasks_ first and then builds the list, because the list shows the rows
// it read at viewDidLoad. Later changes to the store appear only after a refresh or when a sheet
// closes.
class NoticeLogicTest : public TaskTest {
  protected:
    std::shared_ptr<XoAvisoList> loadedNotices() {
        auto list = std::make_shared<XoAvisoList>(tasks_);
        list->viewDidLoad();
        return list;
    }
    // The tap presents the sheet as a modal, so the newest modal is the sheet just opened. The
    // result is null when nothing was presented or when the modal is of another type. The returned
    // pointer keeps the sheet usable after it has left the navigator.
    std::shared_ptr<XoAvisoDetail> openNotice(XoAvisoList& list, int row) {
        list.tapRow({0, row});
        return navigator_.modals().empty() ? nullptr
                                           : std::dynamic_pointer_cast<XoAvisoDetail>(navigator_.modals().back());
    }
};

// Status E0010 and an empty id keep a notice out of the list. Of the three listed, only N2 has
// status E0001, so the count is 1 and not 3.
TEST_F(NoticeLogicTest, WithdrawnNoticesAreNeverListedAndOnlyUnreadOnesCounted) {
    tasks_->addNotice(noticeRow(u"N1", u"E0003", u"ZA1", u""));
    tasks_->addNotice(noticeRow(u"N2", u"E0001"));
    tasks_->addNotice(noticeRow(u"N3", u"E0010"));
    tasks_->addNotice(noticeRow(u"N4", u"E0003", u"ZA3", u"R"));
    tasks_->addNotice(noticeRow(u"", u"E0001"));  // no id: not among the finder's rows
    auto list = loadedNotices();
    std::vector<std::u16string> ids;
    for (const auto& n : list->avisos())
        ids.push_back(n.notifId);
    EXPECT_EQ(ids, (std::vector<std::u16string>{u"N1", u"N2", u"N4"}));
    EXPECT_EQ(list->contadorElementos(), 1);
    EXPECT_EQ(list->header(0)->title, u"Avisos");

    const auto read = list->row(list->avisos()[0]);
    EXPECT_EQ(read.detail, u"20/12/2026 09:30");
    EXPECT_FALSE(read.unread);
    EXPECT_EQ(read.decision, u"");
    EXPECT_TRUE(list->row(list->avisos()[1]).unread);
    EXPECT_EQ(list->row(list->avisos()[2]).decision, u"Rechazado");
    // The detail text shrinks with the data: date and time give "20/12/2026 09:30", the date alone
    // gives "20/12/2026", and with neither it is empty.
    NoticeRow undated = noticeRow(u"N9", u"E0003");
    undated.creaTime.reset();
    EXPECT_EQ(list->row(undated).detail, u"20/12/2026");
    undated.creaDate.reset();
    EXPECT_EQ(list->row(undated).detail, u"");

    // Emptying the store changes nothing on the list until refrescarDatos reads it again. The
    // header title follows the number of rows, so it changes along with them.
    tasks_->noticeEntries.clear();
    list->refrescarDatos();
    EXPECT_EQ(list->numberOfRows(0), 0);
    EXPECT_EQ(list->header(0)->title, u"No existen Avisos");
}

TEST_F(NoticeLogicTest, AnUnreadNoticeIsMarkedReadAsItOpensAndTheListRefreshesOnAtras) {
    tasks_->addNotice(noticeRow(u"N2", u"E0001"));
    auto list = loadedNotices();
    ASSERT_EQ(list->contadorElementos(), 1);
    auto detail = openNotice(*list, 0);
    ASSERT_TRUE(detail);
    EXPECT_TRUE(detail->buttons().empty());
    EXPECT_TRUE(detail->avisoModificado());
    // This notice asks for no decision, so opening it already counts as reading it. The status
    // change to E0003 is recorded at once, while submitPending comes only when the sheet is left.
    EXPECT_EQ(tasks_->ops, (std::vector<std::u16string>{u"NOTIF_UPDATE_STATUS N2 E0003"}));
    EXPECT_EQ(list->contadorElementos(), 1) << "the list reads its notices when the sheet goes";
    detail->backAction();
    EXPECT_EQ(list->contadorElementos(), 0);
    EXPECT_EQ(tasks_->ops.back(), u"submitPending N2") << "written and sent as the sheet went";
}

TEST_F(NoticeLogicTest, ADecidedZa3NoticeOpensWithoutButtonsAndUnchanged) {
    tasks_->addNotice(noticeRow(u"N4", u"E0003", u"ZA3", u"A"));
    auto list = loadedNotices();
    auto detail = openNotice(*list, 0);
    EXPECT_TRUE(detail->buttons().empty());
    EXPECT_FALSE(detail->avisoModificado());
    // Nothing was modified, so leaving the sheet neither records a status nor sends anything. An
    // already decided notice can be opened again without producing an operation.
    detail->backAction();
    EXPECT_TRUE(tasks_->ops.empty());
}

TEST_F(NoticeLogicTest, AceptarAndRechazarRecordTheDecisionAndCloseTheSheet) {
    struct Case {
        int tag;
        std::u16string decision;
    };
    for (const auto& c : {Case{XoAvisoDetail::kTagAccept, u"A"}, Case{XoAvisoDetail::kTagReject, u"R"}}) {
        // Both cases share one fixture. Without clearing, the second turn would find N3 listed
        // twice and the operations of the first turn still in the log.
        tasks_->noticeEntries.clear();
        tasks_->ops.clear();
        tasks_->addNotice(noticeRow(u"N3", u"E0001", u"ZA3"));
        auto list = loadedNotices();
        auto detail = openNotice(*list, 0);
        ASSERT_EQ(detail->buttons().size(), 2u);
        EXPECT_EQ(detail->buttons()[0].title, u"Aceptar");
        EXPECT_EQ(detail->buttons()[0].tag, 90001);
        EXPECT_EQ(detail->buttons()[1].title, u"Rechazar");
        EXPECT_EQ(detail->buttons()[1].tag, 90002);
        EXPECT_TRUE(tasks_->ops.empty()) << "a notice that asks for a decision stays unread until then";
        // One operation carries both changes: for Aceptar it reads "NOTIF_UPDATE_STATUS N3 E0003
        // A", that is, the read status followed by the decision letter. The send follows it, and
        // the sheet closes itself without a backAction.
        detail->cambiarDecisionAviso(c.tag);
        EXPECT_EQ(tasks_->ops, (std::vector<std::u16string>{u"NOTIF_UPDATE_STATUS N3 E0003 " + c.decision,
                                                             u"submitPending N3"}));
        EXPECT_TRUE(navigator_.modals().empty());
        EXPECT_EQ(list->row(list->avisos()[0]).decision, c.decision == u"A" ? u"Aceptado" : u"Rechazado");
    }
}

TEST_F(NoticeLogicTest, ARefusedDecisionIsShownAndTheSheetClosesAnyway) {
    tasks_->addNotice(noticeRow(u"N3", u"E0001", u"ZA3"));
    auto list = loadedNotices();
    auto detail = openNotice(*list, 0);
    // The failures are switched on after the sheet is open, so they hit the decision and the send.
    // Only the refused status change raises an alert; the failed send goes to the log, which keeps
    // the alert count at one.
    tasks_->failing = {u"NOTIF_UPDATE_STATUS", u"submitPending"};
    detail->cambiarDecisionAviso(XoAvisoDetail::kTagAccept);
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].spec.message,
              u"Se ha producido un error al actualizar el estado del aviso. Descripción del error 'bloqueado'");
    EXPECT_TRUE(navigator_.modals().empty());
    const auto lines = log();
    EXPECT_NE(std::find(lines.begin(), lines.end(), u"[ERROR] Error al enviar la tarea bloqueado"), lines.end());
}

TEST_F(NoticeLogicTest, TheHeaderHasADecisionRowUnlessTheDecisionIsEmpty) {
    tasks_->noticeStatuses = {{u"E0003", u"Leído"}};
    struct Case {
        std::optional<std::u16string> decision;
        int rows;
        std::u16string last;
    };
    // Only an empty string drops the decision row, leaving the status text last at index 4. A
    // missing decision or an unknown letter such as Z still gets the sixth row, with blank text,
    // so empty and missing must not be treated as the same value.
    const Case cases[] = {{u"", 5, u"Leído"}, {u"A", 6, u"Aceptado"}, {u"R", 6, u"Rechazado"},
                          {std::nullopt, 6, u""}, {u"Z", 6, u""}};
    for (const auto& c : cases) {
        XoHAviso header(noticeRow(u"N1", u"E0003", u"ZA3", c.decision), tasks_);
        ASSERT_EQ(header.numberOfRows(0), c.rows);
        EXPECT_EQ(header.value(c.rows - 1), c.last);
    }
    XoHAviso header(noticeRow(u"N1", u"E0003"), tasks_);
    EXPECT_EQ(header.header(0)->title, u"Información del Aviso");
    EXPECT_EQ(header.cell({0, 0}).texts, (std::vector<std::u16string>{u"Título", u"Nueva tarifa de barril"}));
    EXPECT_EQ(header.cell({0, 1}).texts, (std::vector<std::u16string>{u"Fecha", u"20/12/2026"}));
    EXPECT_EQ(header.cell({0, 2}).texts, (std::vector<std::u16string>{u"Hora", u"09:30"}));
}

TEST_F(NoticeLogicTest, OnlyAResponsibleWhoIsNotTheMainOneIsItsCreator) {
    struct Case {
        std::vector<TaskNoticeResponsible> people;
        std::u16string creator;
    };
    // The second field decides: X marks the main responsible, who is passed over, and an unset
    // value does not qualify either; only an empty one does. In the last case the first qualifying
    // person has no surname, and the result is blank rather than the next person's name.
    const Case cases[] = {
        {{{u"ZGA", u"X", u"Lucía", u"Martín Ruiz"}}, u""},
        {{{u"ZGA", u"X", u"Lucía", u"Martín Ruiz"}, {u"ZGC", u"", u"Javier", u"García López"}}, u"Javier García López"},
        {{{u"ZGC", std::nullopt, u"Javier", u"García López"}}, u""},
        {{{u"ZGC", u"", u"Javier", std::nullopt}, {u"ZGC", u"", u"Ana", u"Ruiz"}}, u""},  // the first one counts
    };
    for (const auto& c : cases) {
        tasks_->noticeEntries.clear();
        // addNotice returns the stored entry, so the people are in place before the header is
        // built. Row 3 is the creator, after title, date and time.
        tasks_->addNotice(noticeRow(u"N1", u"E0003")).responsibles = c.people;
        EXPECT_EQ(XoHAviso(tasks_->noticeEntries[0].row, tasks_).value(3), c.creator);
    }
}

}  // namespace
}  // namespace app::testing
