// The activity tab: the next planned visit, the web pages of its buttons, and the reactions to a closed activity:
// the barrel-order question and the deregistration e-mail.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ActivityDataFixture.h"
#include "app/pdv/PVActivations.h"
#include "app/pdv/PVActivities.h"
#include "app/shell/WebScreens.h"
#include "platform/core/Object.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/text/Utf.h"

namespace app::testing {
namespace {

using platform::DictionaryBox;
using platform::NumberBox;
using platform::StringBox;

// Drives the activity tab from outside: the fixture's data_ supplies planned visits and names, and
// a posted closing notification triggers the reactions. open builds a loaded screen, which must
// exist before postClosing so that something is listening. The results are read from the shared
// fakes: alerts_ for questions and errors, navigator_ for modal web pages and popovers, mail_ for
// drafts. These fakes keep their contents within a test, so the table-driven tests clear them or
// compare against an earlier count.
class PdvActivitiesTest : public ActivityDataTest {
  protected:
    // The role is set before viewDidLoad, so the load already runs with it.
    std::shared_ptr<PVActivities> open(const std::u16string& key) {
        auto s = std::make_shared<PVActivities>(key);
        s->setBpRol(u"P");
        s->viewDidLoad();
        return s;
    }
    static platform::ObjectPtr str(std::u16string s) { return std::make_shared<StringBox>(std::move(s)); }
    void postClosing(std::shared_ptr<DictionaryBox> info) {
        AppContext::current().notificationCenter().post(std::u16string(kActivityDetailClosed), nullptr,
                                                        std::move(info));
    }
    // Looks only at the modal presented last and gives null when there is none or when it is not a
    // web container, so a test can assert on the pointer before it reads the page's fields.
    std::shared_ptr<XoContenedorWeb> presentedWeb() const {
        const auto modals = navigator_.modals();
        return modals.empty() ? nullptr : std::dynamic_pointer_cast<XoContenedorWeb>(modals.back());
    }
};

TEST_F(PdvActivitiesTest, NextVisitIsTheLatestPlannedOne) {
    // Both visits are planned for P1, and the section still has one row: the visit of 6 January
    // 2027 wins over that of 30 December 2026.
    data_->planned[u"P1"] = {{u"A1", u"Visita mensual", day(2026, 12, 30, 10)},
                             {u"A2", u"Revisión", day(2027, 1, 6, 12)}};
    const auto s = open(u"P1");
    EXPECT_EQ(s->title(), u"Actividades");
    ASSERT_EQ(s->numberOfRows(1), 1);
    EXPECT_EQ(s->cell({1, 0}).texts.at(0), u"Revisión el día 06/01/2027");
    EXPECT_EQ(s->header(1)->title, u"Próxima visita planificada");

    // An empty description replaces the whole sentence, so the date is not shown either.
    EXPECT_EQ(PVActivities::nextVisitText({u"A3", u"", day(2027, 1, 6)}), u"No dispone de descripción");

    const auto none = open(u"P2");
    EXPECT_EQ(none->numberOfRows(1), 0);
    EXPECT_EQ(none->header(1)->title, u"Próxima visita planificada");
}

// The activity tab's reads that fail show nothing and say so in one sentence (the want of room as such): the next
// visit, the activations.
TEST_F(PdvActivitiesTest, WhatTheActivityTabCannotReadShowsNothingAndSaysSo) {
    // Both reads have a row to return, so an empty list below comes from the failure and not from
    // a lack of data.
    data_->planned[u"P1"] = {{u"A1", u"Visita mensual", day(2026, 12, 30, 10)}};
    PdvActivation lead;
    lead.status = u"E0002";
    data_->leads[u"P1"] = {lead};
    for (const char16_t* read : {u"planned", u"activations"})
        for (const auto& f : kReadFailures) {
            SCOPED_TRACE(platform::u8(std::u16string(read) + u": " + f.reason));
            // The fault names one read and its reason, and it has to be in place before the screen
            // loads, because the load is what runs the read.
            data_->fault = {read, f.reason};
            // The view compares the characters; comparing the two char16_t pointers directly would
            // compare addresses.
            if (std::u16string_view(read) == u"planned") {
                EXPECT_EQ(open(u"P1")->numberOfRows(1), 0);
            } else {
                auto activations = std::make_shared<PVActivations>(u"P1");
                activations->viewDidLoad();
                EXPECT_EQ(activations->numberOfRows(0), 0);
            }
            EXPECT_TRUE(toldOnce(alerts_, f.said));
        }
    data_->fault = {};
}

TEST_F(PdvActivitiesTest, SchedulingRefreshesTheNextVisit) {
    std::optional<ui::Rect> anchor;
    // Only the second opener is given, the one that receives the anchor rectangle for scheduling a
    // visit. The openers belong to the class and this one refers to a local variable, so they are
    // reset at the end of the test.
    PVActivities::setOpeners({{}, [&](PVActivities&, ui::Rect r) { anchor = r; }});
    const auto s = open(u"P1");
    s->setViewWidth(703);
    EXPECT_EQ(s->numberOfRows(1), 0);
    s->mostrarCreacionActividad();
    // The anchor is measured from the right edge of the view: with a width of 703 its left side is
    // 703 - 195 = 508. The width must therefore be set before the button's action runs.
    EXPECT_EQ(anchor, ui::Rect(703 - 195, 30, 150, 40));
    // The screen is already loaded with no visit, so the new one shows up only once
    // refrescoDatosActividad has read the data again.
    data_->planned[u"P1"] = {{u"N1", u"Nueva", day(2027, 2, 1, 9)}};
    s->refrescoDatosActividad();
    EXPECT_EQ(s->cell({1, 0}).texts.at(0), u"Nueva el día 01/02/2027");
    PVActivities::setOpeners({});
}

TEST_F(PdvActivitiesTest, ButtonsOpenTheHistoryAndEvaluationPages) {
    const auto s = open(u"P1");
    const auto buttons = s->headerButtons();
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0].title, u"Agendar Visita");
    EXPECT_EQ(buttons[1].title, u"Historial");
    EXPECT_EQ(buttons[2].title, u"Última evaluación");
    s->mostrarHistorialWeb();
    ASSERT_TRUE(presentedWeb());
    EXPECT_EQ(presentedWeb()->tipoAplicacion, 3);
    EXPECT_EQ(presentedWeb()->pdv, u"P1");
    // The history page is not dismissed first; presentedWeb takes the last modal, so it now
    // answers with the evaluation page.
    s->verUltimaEvaluacion();
    EXPECT_EQ(presentedWeb()->tipoAplicacion, 5);
}

// A closing with code Z04 or Z03 asks its own question, and answering yes opens a web page that
// carries the activity's ID and the code. Z05 stands for a code that asks nothing.
TEST_F(PdvActivitiesTest, BarrelCodeAsksAndYesOpensTheOrder) {
    struct Case {
        std::u16string code;
        std::u16string question;  // empty: no question
    };
    const std::vector<Case> cases{
        {u"Z04", u"¿Desea crear una orden de pérdida de instalación de barril?"},
        {u"Z03", u"¿Desea crear una orden de cierre de instalación de barril?"},
        {u"Z05", u""},
    };
    for (const auto& c : cases) {
        // Copies each char16_t into a char, which keeps the text intact because the codes are
        // plain ASCII.
        SCOPED_TRACE(std::string(c.code.begin(), c.code.end()));
        alerts_.clear();
        const auto s = open(u"P1");
        // Pages opened by earlier cases can still be in the modal list, so the check below expects
        // one more than this count instead of a fixed number.
        const auto before = navigator_.modals().size();
        // Posted on the main thread, the closing is handled before post returns: the alert is
        // checked straight away, without running the main queue.
        postClosing(std::make_shared<DictionaryBox>(
            std::initializer_list<DictionaryBox::Entry>{{u"DBIcode", str(c.code)}, {u"DBIactivityID", str(u"ID7")}}));
        if (c.question.empty()) {
            EXPECT_TRUE(alerts_.shown().empty());
            continue;
        }
        ASSERT_EQ(alerts_.shown().size(), 1u);
        const auto& spec = alerts_.shown()[0].spec;
        EXPECT_EQ(spec.title, u"Confirme");
        EXPECT_EQ(spec.message, c.question);
        EXPECT_EQ(spec.buttons, (std::vector<std::u16string>{u"No", u"Si"}));
        // Answers go by button index: 0 is "No" and 1 is "Si".
        ASSERT_TRUE(alerts_.answer(1));
        ASSERT_EQ(navigator_.modals().size(), before + 1);
        const auto web = presentedWeb();
        ASSERT_TRUE(web);
        EXPECT_EQ(web->tipoAplicacion, 1);
        // The page's pdv field carries the activity ID from the notification here, not the key P1
        // of the screen.
        EXPECT_EQ(web->pdv, u"ID7");
        EXPECT_EQ(web->motivo, c.code);
    }
}

TEST_F(PdvActivitiesTest, BarrelQuestionNeedsBothValuesAndNoOpensNothing) {
    const auto s = open(u"P1");
    // The code alone would call for the question, but without the activity ID there is nothing to
    // open the order for, so nothing is asked.
    postClosing(
        std::make_shared<DictionaryBox>(std::initializer_list<DictionaryBox::Entry>{{u"DBIcode", str(u"Z04")}}));
    EXPECT_TRUE(alerts_.shown().empty());
    postClosing(std::make_shared<DictionaryBox>(
        std::initializer_list<DictionaryBox::Entry>{{u"DBIcode", str(u"Z04")}, {u"DBIactivityID", str(u"ID7")}}));
    ASSERT_TRUE(alerts_.answer(0));
    EXPECT_TRUE(navigator_.modals().empty());
}

// mustSendMail decides first: unless it is a number box holding 1, neither a draft nor an error
// appears. After that, an empty address and an empty key each give their own alert and no draft.
TEST_F(PdvActivitiesTest, DeregistrationMail) {
    data_->ownNames[u"P1"] = u"Bar Sol";
    struct Case {
        // An error and a body exclude each other in the table. When both are empty, the closing
        // must leave no trace at all.
        const char* name;
        platform::ObjectPtr must;
        std::u16string address, pdv;
        std::u16string error;  // the alert's message, empty when none
        std::u16string body;   // the draft's body, empty when no draft
    };
    // With a known name the text reads "Bar Sol (P1)", the key in brackets; without one, as for
    // P9, the bare key takes that place.
    const std::u16string withName =
        u"Buenas,\nLe informo de que debe dar de baja el PdV Bar Sol (P1) por pérdida/traspaso/desaparición del "
        u"mismo.\nGracias, un saludo";
    const std::u16string keyOnly =
        u"Buenas,\nLe informo de que debe dar de baja el PdV P9 por pérdida/traspaso/desaparición del mismo.\n"
        u"Gracias, un saludo";
    const std::vector<Case> cases{
        {"mustSendMail 0", NumberBox::fromInt32(0), u"gc@example.com", u"P1", u"", u""},
        {"mustSendMail 1", NumberBox::fromInt32(1), u"gc@example.com", u"P1", u"", withName},
        {"a head that is missing", NumberBox::fromInt32(1), u"gc@example.com", u"P9", u"", keyOnly},
        {"an empty address", NumberBox::fromInt32(1), u"", u"P1",
         u"No es posible obtener la dirección de correo del GC asociado a este PdV, por lo que no se podrá enviar "
         u"el correo.",
         u""},
        {"an empty key", NumberBox::fromInt32(1), u"gc@example.com", u"",
         u"No es posible enviar el correo al GC para que dé de baja el PdV", u""},
        {"a text in place of the number", str(u"1"), u"gc@example.com", u"P1", u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        alerts_.clear();
        // Replaces the whole mail fake, so drafts of earlier cases are gone and the count below
        // starts from zero.
        mail_ = {};
        const auto s = open(u"P1");
        // The dictionary has no DBIcode, so the barrel question stays out and any alert seen below
        // belongs to the mail.
        postClosing(std::make_shared<DictionaryBox>(std::initializer_list<DictionaryBox::Entry>{
            {u"mustSendMail", c.must}, {u"mailToSendAddress", str(c.address)}, {u"mailToSendPdV", str(c.pdv)}}));
        if (c.error.empty()) {
            EXPECT_TRUE(alerts_.shown().empty());
        } else {
            ASSERT_EQ(alerts_.shown().size(), 1u);
            EXPECT_EQ(alerts_.shown()[0].spec.title, u"Error");
            EXPECT_EQ(alerts_.shown()[0].spec.message, c.error);
            EXPECT_EQ(alerts_.shown()[0].spec.buttons, std::vector<std::u16string>{u"OK"});
        }
        if (c.body.empty()) {
            EXPECT_TRUE(mail_.drafts().empty());
            continue;
        }
        ASSERT_EQ(mail_.drafts().size(), 1u);
        const auto& d = mail_.drafts()[0].draft;
        EXPECT_EQ(d.subject, u"KolvaEt - Debe dar de baja un PdV");
        EXPECT_EQ(d.to, std::vector<std::u16string>{c.address});
        EXPECT_EQ(d.body, c.body);
    }
}

TEST_F(PdvActivitiesTest, DeviceWithoutMailOpensNothingAndSaysNothing) {
    // With canSend off, even a valid address and key produce no draft, and the user gets no alert
    // about it.
    mail_.canSend = false;
    const auto s = open(u"P1");
    s->doSendEmail(u"gc@example.com", u"P1");
    EXPECT_TRUE(mail_.drafts().empty());
    EXPECT_TRUE(alerts_.shown().empty());
}

TEST_F(PdvActivitiesTest, ClosingPostedFromAnotherThreadIsHandledOnTheMainQueue) {
    const auto s = open(u"P1");
    std::thread poster([&] {
        postClosing(std::make_shared<DictionaryBox>(
            std::initializer_list<DictionaryBox::Entry>{{u"DBIcode", str(u"Z04")}, {u"DBIactivityID", str(u"ID7")}}));
    });
    // After the join the post has certainly been made, so the empty alert list that follows shows
    // that the handling was put off, not that the notification was late.
    poster.join();
    EXPECT_TRUE(alerts_.shown().empty());
    // Runs the work waiting for the main queue; only now does the handler ask its question, and it
    // does so once.
    platform::MainQueue::runUntilIdle();
    EXPECT_EQ(alerts_.shown().size(), 1u);
}

}  // namespace
}  // namespace app::testing

namespace app::testing {
namespace {

TEST_F(PdvActivitiesTest, PortraitShowsTheMenuButtonAndBackgroundUntilLandscape) {
    const auto s = open(u"P1");
    // The orientation has to be set before viewWillAppear, which applies the button, the back
    // button and the background for it. Turning the screen without a new appearance is not covered
    // here.
    s->setOrientation(ui::Orientation::portrait);
    s->viewWillAppear();
    EXPECT_FALSE(s->backButtonHidden());
    EXPECT_EQ(s->rightButtonTitle(), std::optional<std::u16string>(u"Menú"));
    ASSERT_TRUE(s->parentBackground());
    EXPECT_EQ(s->parentBackground()->image.name, u"Fondo_port.png");
    s->showPopOver();  // no menu to show: nothing, and no failure
    EXPECT_FALSE(navigator_.popover());
    const auto menu = std::make_shared<PVActivities>(std::nullopt);
    // The provider hands out the same menu object each time, so the popover's content can be
    // compared by pointer.
    s->setMenuProvider([&] { return menu; });
    s->showPopOver();
    EXPECT_EQ(navigator_.popover(), menu);
    EXPECT_EQ(navigator_.popoverRecord()->size, (ui::Size{320, 700}));

    s->setOrientation(ui::Orientation::landscapeRight);
    // Appearing again in landscape must undo all three portrait changes: the back button is
    // hidden, and the menu button and background are gone.
    s->viewWillAppear();
    EXPECT_TRUE(s->backButtonHidden());
    EXPECT_FALSE(s->rightButtonTitle());
    EXPECT_FALSE(s->parentBackground());
}

}  // namespace
}  // namespace app::testing
