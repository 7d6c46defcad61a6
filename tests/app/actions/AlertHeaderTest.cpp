// The detail's header: the information rows, the commitment date of expiry alerts, the comment and the
// responsible managers.
#include <gtest/gtest.h>

#include "AlertFixture.h"
#include "app/actions/XoAlertDetail.h"

namespace app::testing {
namespace {

// Opens a presented detail over rows seeded in data_ and checks what its header shows, what it
// writes back and which popovers it opens. The header works on the same data_ as the test, so a
// stored date is checked by finding the row there again, and popovers are read back from
// navigator_. The grouping of managers needs no detail: it is tested on a list built straight from
// its entries.
class AlertHeaderTest : public AlertTest {
  protected:
    void SetUp() override {
        AlertTest::SetUp();
        customizing();
    }
    // Presents the detail as well as building it, so that popovers opened from its header can be
    // read back from navigator_. Tests that need only the header let the returned pointer go.
    std::shared_ptr<XoAlertDetail> open(const std::u16string& id) {
        auto d = std::make_shared<XoAlertDetail>(id, u"activa", data_);
        navigator_.present(d, XoAlertDetail::presentation());
        return d;
    }
    // Gathers one text from every row of section 0: index 0 is the label, 1 the value. The index
    // is not checked, so it must exist in every row.
    static std::vector<std::u16string> column(const XoHDetail& h, int text) {
        std::vector<std::u16string> out;
        for (int r = 0; r < h.numberOfRows(0); ++r)
            out.push_back(h.cell({0, r}).texts[static_cast<size_t>(text)]);
        return out;
    }
};

TEST_F(AlertHeaderTest, SixRowsForAnOrdinaryAlertSevenForAnExpiryOne) {
    auto a = alert(u"A1", u"5");
    // Lucía comes first but Javier carries the X, and it is Javier who must appear as Gestor
    // Principal: the flag decides, not the order.
    data_->add(a).responsibles = {{u"ZGC", u"", u"Lucía", u"Martín"}, {u"ZGC", u"X", u"Javier", u"García"}};
    auto x = alert(u"X1", u"1", u"ZT22", u"Z81");
    x.numOperExt = u"AC1";
    x.commitmentDate = day(2026, 12, 20, 12);
    data_->add(x);
    data_->amortisations[u"AC1"] = day(2026, 11, 1);
    data_->gcAuth[{u"ZT22", u"Z81"}] = u"2";  // read-only: the date is a plain detail

    const auto ordinary = open(u"A1")->headerContainer();
    EXPECT_EQ(column(*ordinary, 0),
              (std::vector<std::u16string>{u"Prioridad", u"Titulo de la Alerta", u"Fecha de Creación",
                                           u"Fecha de Vencimiento", u"Gestor Principal", u"Estado"}));
    EXPECT_EQ(column(*ordinary, 1), (std::vector<std::u16string>{u"Media", u"Caída de volumen de barril", u"01/12/2026",
                                                                 u"15/01/2027", u"Javier García", u"Abierta"}));
    EXPECT_EQ(ordinary->header(0)->title, u"Información de la Alerta");
    EXPECT_EQ(ordinary->header(1)->title, u"Comentario");

    const auto expiry = open(u"X1")->headerContainer();
    ASSERT_EQ(expiry->numberOfRows(0), 7);
    // The commitment date takes row 3, where an ordinary alert has its due date, so the manager
    // stays in row 4; the seventh row comes from the amortisation, found through numOperExt.
    EXPECT_EQ(expiry->cell({0, 3}).texts,
              (std::vector<std::u16string>{u"Fecha de Compromiso (max. 30 días)", u"20/12/2026"}));
    EXPECT_EQ(expiry->cell({0, 6}).texts, (std::vector<std::u16string>{u"Fecha última Amortización", u"01/11/2026"}));
    EXPECT_EQ(expiry->cell({0, 4}).texts[1], u"") << "no main manager";
}

TEST_F(AlertHeaderTest, ThePickerStartsAtTodayOrTheLimitAndCapsOnlyZ81) {
    // The limit lies 30 days after init: 20 December gives 19 January, 1 November gives 1
    // December. The picker starts at the earlier of today and that limit, so the first case starts
    // today and the other two on 1 December. Z82 starts at its limit too, but gets no maximum.
    struct Case {
        const char16_t* category;
        platform::Date init;
        platform::Date initial;
        std::optional<platform::Date> max;
    };
    // Today is 29 December 2026, 10:00.
    const Case cases[] = {
        {u"Z81", day(2026, 12, 20), day(2026, 12, 29, 10), day(2027, 1, 19)},
        {u"Z81", day(2026, 11, 1), day(2026, 12, 1), day(2026, 12, 1)},
        {u"Z82", day(2026, 11, 1), day(2026, 12, 1), std::nullopt},
    };
    for (const auto& c : cases) {
        data_->entries.clear();
        auto x = alert(u"X1", u"1", u"ZT22", c.category);
        x.initDate = c.init;
        data_->add(x);
        const auto d = open(u"X1");
        const auto header = d->headerContainer();
        EXPECT_EQ(header->cell({0, 3}).accessory, ui::Accessory::detailButton) << "editable, no date yet";
        header->tapRow({0, 3});
        const auto picker = std::dynamic_pointer_cast<XoPickerViewController>(navigator_.popover());
        ASSERT_TRUE(picker);
        EXPECT_EQ(navigator_.popoverRecord()->size, (ui::Size{320, 220}));
        EXPECT_EQ(picker->minimumDate(), std::optional(c.init));
        EXPECT_EQ(picker->maximumDate(), c.max);
        // The picker reports its first date as it loads: that date is stored at noon.
        EXPECT_TRUE(header->isModifyFVenc());
        const auto parts = platform::Calendar::gmt().components(*data_->find(u"X1")->row.commitmentDate);
        const auto want = platform::Calendar::gmt().components(c.initial);
        // The day comes from the picker's start, but the hour is 12 whatever the start's own hour:
        // 29 December 10:00 is stored as 29 December 12:00.
        EXPECT_EQ(std::tuple(parts->year, parts->month, parts->day, parts->hour),
                  std::tuple(want->year, want->month, want->day, 12));
        navigator_.dismissPopover();
        navigator_.dismiss(d);
    }
}

TEST_F(AlertHeaderTest, TheSameDateAgainSetsNoFlagAndClearingDoes) {
    auto x = alert(u"X1", u"1", u"ZT22", u"Z82");
    x.commitmentDate = day(2027, 1, 5, 12);
    data_->add(x);
    const auto header = open(u"X1")->headerContainer();
    EXPECT_TRUE(header->showsClearButton());
    header->changeDate(day(2027, 1, 5, 12));
    header->changeDate(day(2027, 1, 5, 18));  // the same day: kept at noon
    EXPECT_FALSE(header->isModifyFVenc());
    header->changeDate(day(2027, 1, 8, 7));
    EXPECT_TRUE(header->isModifyFVenc());
    EXPECT_EQ(data_->find(u"X1")->row.commitmentDate, std::optional(day(2027, 1, 8, 12)));
    // Lowers the flag raised by the change above, so that the check after the cleaning proves the
    // cleaning itself raises it.
    header->clearModifyFVenc();
    header->cleanFechaCompromiso();
    EXPECT_TRUE(header->isModifyFVenc());
    EXPECT_FALSE(data_->find(u"X1")->row.commitmentDate);
}

TEST_F(AlertHeaderTest, ManagersAreGroupedByKind) {
    struct Case {
        std::vector<AlertResponsible> all;
        std::vector<std::u16string> sections;
    };
    const AlertResponsible gc1{u"ZGC", u"X", u"Javier", u"García"}, gc2{u"ZGA", u"", u"Lucía", u"Martín"},
        act{u"ZGEACT", u"", u"Ana", u"Ruiz"}, act2{u"ZGEACT", u"", u"Luis", u"Sanz"};
    // ZGC and ZGA count as one commercial kind, ZGEACT as activation. A title turns plural from
    // two managers, and a kind without managers gets no section, so act alone stands in section 0.
    const Case cases[] = {
        {{gc1, gc2}, {u"Gestores Comerciales"}},
        {{act}, {u"Gestor Activación"}},
        {{gc1, act, act2}, {u"Gestor Comercial", u"Gestores Activación"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        XoAlertRespon list(c.all);
        std::vector<std::u16string> sections;
        for (int s = 0; s < list.numberOfSections(); ++s)
            sections.push_back(list.header(s)->title);
        EXPECT_EQ(sections, c.sections);
    }
    // The activation manager is given first, yet the commercial section still leads. A missing
    // last part blanks the whole name: "Sin" is not shown by itself.
    XoAlertRespon both({act, gc1, {u"ZGC", u"", u"Sin", std::nullopt}});
    EXPECT_EQ(both.cell({0, 0}).texts[0], u"Javier García");
    EXPECT_EQ(both.cell({0, 1}).texts[0], u"") << "a name without its last part";
    EXPECT_EQ(both.cell({1, 0}).texts[0], u"Ana Ruiz");
}

TEST_F(AlertHeaderTest, TheManagerRowOpensTheListSizedByItsEntries) {
    data_->add(alert(u"A1", u"1")).responsibles = {{u"ZGC", u"X", u"Javier", u"García"},
                                                   {u"ZGEACT", u"", u"Ana", u"Ruiz"}};
    const auto header = open(u"A1")->headerContainer();
    header->tapRow({0, 4});
    ASSERT_TRUE(std::dynamic_pointer_cast<XoAlertRespon>(navigator_.popover()));
    EXPECT_EQ(navigator_.popoverRecord()->size, (ui::Size{420, 250}));
}

TEST_F(AlertHeaderTest, APendingCommentShowsItsRecordedText) {
    // An edited text wins over the saved one, and so does a new text; the third comment has
    // neither and keeps its saved text. The pieces are joined as they are: the spaces between them
    // are their own trailing ones.
    data_->add(alert(u"A1", u"1")).comments = {{7, u"A001", u"00", u"Texto guardado. ", u"Texto editado. ", {}},
                                               {8, u"A001", u"00", u"Otro. ", {}, u"Nuevo. "},
                                               {9, u"A001", u"00", u"Tercero.", {}, {}}};
    const auto header = open(u"A1")->headerContainer();
    EXPECT_EQ(header->sComment(), u"Texto editado. Nuevo. Tercero.");
    EXPECT_EQ(header->cell({1, 0}).field->text, u"Texto editado. Nuevo. Tercero.");
}

}  // namespace
}  // namespace app::testing
