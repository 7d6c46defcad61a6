// The closing of a demo visit over the demo back end, on a fixed day: Bar Sol's Monday visit, opened from its block
// in "Mi Agenda", takes a result tapped in the results form that loses the barrel (its front moves from RC to RP),
// a typed result comment, a next-visit day picked in its row's picker and a typed comment, and the survey its zone
// carries; after the synchronisations the back end has the closing operations, the follow-up visit,
// the survey response and the front change, each once, the result comment's row holds its text, and the next visit
// is in the agenda's data.
#include <gtest/gtest.h>

#include <QtCore/QDate>
#include <QtCore/QTime>
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "app/actions/XoEncuesta.h"
#include "app/actions/qt/SurveyViews.h"
#include "app/activity/ActivityClosing.h"
#include "app/activity/XoActivityDetail.h"
#include "app/activity/XoActivityForm.h"
#include "app/activity/XoActivityRoot.h"
#include "app/activity/qt/ActivityFormViews.h"
#include "app/e2e/DemoAppFixture.h"
#include "app/e2e/screens/ActivityTouchSteps.h"
#include "app/main/AppMain.h"
#include "app/shell/AppContext.h"
#include "app/shell/XoActivityControl.h"
#include "packages/kolva/Activities.h"
#include "platform/time/Calendar.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/QtTestApp.h"
#include "support/demobackend/DemoBackend.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace closing_end_to_end {
namespace {

constexpr char16_t kSolVisit[] = u"0004000001";  // ZP10 at Bar Sol, Monday of the demo week
constexpr char16_t kSol[] = u"0000100001";
constexpr testsupport::SyncDate kClosingDay{2026, 7, 15};  // a Wednesday

int replaysOf(const demobackend::DemoBackend& backend, const std::string& operation) {
    const auto replays = backend.replays();
    return static_cast<int>(std::count_if(replays.begin(), replays.end(), [&](const demobackend::ReplayAnswer& r) {
        return r.operation == operation && r.exception.empty();
    }));
}

class ClosingEndToEnd : public testing::ActivityTouchTest {
  protected:
    void SetUp() override { useDemoHome("closing"); }
};

TEST_F(ClosingEndToEnd, AVisitClosesWithItsSurveyAndItsNextVisit) {
    auto backend = startBackend(kClosingDay);
    ASSERT_EQ(importBackendSettings(*backend), "");
    AppOptions options;
    options.today = AppOptions::Day{kClosingDay.year, kClosingDay.month, kClosingDay.day};
    KolvaetApp app(options);
    app.start();
    auto& navigator = app.window().navigator();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";

    // Bar Sol's visit from its block in "Mi Agenda".
    const auto opened = openFromAgenda(app, kSolVisit);
    const auto detail = opened.first;
    const auto root = opened.second;
    ASSERT_TRUE(detail && root);
    ASSERT_EQ(root->buttonTitle(4), std::optional<std::u16string>(u"Finalizar"));

    // The result that loses the barrel, tapped in the results form.
    ASSERT_TRUE(chooseResults(app, detail, [](const XoActivityForm& form, std::size_t c, std::size_t r) {
        const auto& e = form.categs()[c].elements[r];
        return e.code == u"0070" && e.group == u"ZR100010";
    })) << "the demo customizing has the result";
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            const auto& rs = detail->resultados();
            return std::any_of(rs.begin(), rs.end(), [](const DetailResult& r) { return r.code == u"0070"; });
        },
        30));
    // The next visit a week on at 10:00, in the picker of its row, and its comment.
    const platform::Calendar calendar(AppContext::current().zone());
    const platform::Date next = *calendar.date(2026, 7, 22, 10, 0);
    ASSERT_TRUE(pickNextVisit(app, detail, QDate(2026, 7, 22), QTime(10, 0)));
    ASSERT_TRUE(typeInto(navigator.viewFor(detail), detail_field_ids::kNextComment, u"Volver con la cartelería nueva"));
    // The result comment typed into its box: the closing stores it, and its row carries the text to the back end.
    const std::u16string resultComment = u"Retirado el barril; seguirá con botellas";
    ASSERT_TRUE(typeInto(navigator.viewFor(detail), detail_field_ids::kResultComment, resultComment));

    // "Finalizar": the survey of the zone first.
    ASSERT_TRUE(tap(app, viewShowing(app, root), QStringLiteral("Finalizar")));
    std::shared_ptr<XoEncuesta> survey;
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            for (const auto& m : navigator.modals())
                if (auto s = std::dynamic_pointer_cast<XoEncuesta>(m))
                    survey = s;
            return survey && !survey->respuestas().empty();
        },
        30))
        << "the survey opens and its categories in view get their records";
    EXPECT_EQ(survey->cuestionario()->idSurvey, u"0000000001");
    // The first question's switch tapped to "Si", then the bar's "Finalizar".
    auto* surveyView = viewShowing<actionsqt::SurveyWidget>(app, survey);
    ASSERT_TRUE(surveyView && !surveyView->switches().empty() && !surveyView->switches()[0].empty());
    QPushButton* first = surveyView->switches()[0][0];
    ASSERT_FALSE(first->isChecked());
    ASSERT_TRUE(click(app, first));
    EXPECT_EQ(first->text(), QStringLiteral("Si"));
    testing::settle();
    picture(app, "closing-survey.png");
    ASSERT_TRUE(tap(app, surveyView, QStringLiteral("Finalizar")));
    ASSERT_TRUE(
        ui::qt::testing::processUntil([] { return XoActivityControl::estaPendienteCerrar(kSolVisit); }, 60))
        << "the closing ran after the survey";
    testing::settle();
    picture(app, "closing-messages.png");
    EXPECT_FALSE(surveyDone(kSolVisit));

    // The results still wait for the server: planned again, then closed after a synchronisation.
    synchronize(app);
    synchronize(app);
    EXPECT_EQ(replaysOf(*backend, "CLOSE_ACTVT"), 1);
    EXPECT_EQ(replaysOf(*backend, "PDV_HEAD_CHANGE_FRENTE"), 1);
    EXPECT_EQ(replaysOf(*backend, "CREATE_ACTVT"), 1) << "the next visit";
    int responses = 0;
    for (const auto& r : backend->replays())
        if (r.component.find("RESPOND_SURVEY") != std::string::npos && r.exception.empty())
            ++responses;
    EXPECT_EQ(responses, 1) << "the survey response";
    EXPECT_FALSE(XoActivityControl::estaPendienteCerrar(kSolVisit));
    EXPECT_EQ(servedTexts(*backend, "A_ACTVT_COMMENTS", {{"ACTVT_ID", platform::u8(kSolVisit)}, {"TEXTID", "ZP02"}},
                          "TEXT"),
              std::vector<std::string>{platform::u8(resultComment)})
        << "the back end's row of the result comment";

    // The next visit, in the agenda's data after the download: front RP gives a ZP20.
    bool nextVisit = false;
    const auto list = kolva::ZYR_KOLVAACTVT_ACTIVE::findByBuinessPartner(kSol);
    for (int32_t i = 0; list && i < list->size(); ++i)
        if (auto a = std::dynamic_pointer_cast<kolva::ZYR_KOLVAACTVT_ACTIVE>(list->getObject(i)))
            if (a->ACTVT_TYPE() == u"ZP20" && a->DATE_INI() && std::abs(*a->DATE_INI() - next) < 86400 &&
                a->ACTVT_ID() != kSolVisit)
                nextVisit = true;
    EXPECT_TRUE(nextVisit);
}

// The results form of Bar Sol's visit in each edition: every row of every category table lies whole inside its
// table as the form opens, with nothing over it, so that a finger reaches it without a drag; "Cierre del punto de
// venta", tapped where it shows, joins the chosen results.
class ResultsFormRows : public testing::ActivityTouchTest {
  protected:
    void SetUp() override { useDemoHome("results-form-rows"); }
    void everyRowIsInReach(const char16_t* mode, const char16_t* role) {
        auto backend = startBackend(kClosingDay);
        ASSERT_EQ(importBackendSettings(*backend), "");
        AppOptions options;
        options.today = AppOptions::Day{kClosingDay.year, kClosingDay.month, kClosingDay.day};
        options.variant = BuildVariant::Choice{mode, role};
        KolvaetApp app(options);
        app.start();
        auto& navigator = app.window().navigator();
        ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
        const auto detail = openFromAgenda(app, kSolVisit).first;
        ASSERT_TRUE(detail);
        ASSERT_TRUE(tapNamed(app, viewShowing(app, detail), QStringLiteral("selectResults")));
        std::shared_ptr<XoActivityForm> form;
        activityqt::ActivityFormWidget* view = nullptr;
        ASSERT_TRUE(ui::qt::testing::processUntil(
            [&] {
                const auto modals = navigator.modals();
                form = modals.empty() ? nullptr : std::dynamic_pointer_cast<XoActivityForm>(modals.back());
                return form && (view = viewShowing<activityqt::ActivityFormWidget>(app, form)) != nullptr;
            },
            10));
        testing::settle();
        picture(app, ("results-form-" + platform::u8(mode) + "-" + platform::u8(role) + ".png").c_str());
        ASSERT_EQ(view->tables().size(), form->categs().size());
        std::vector<std::u16string> reached;
        std::optional<std::pair<ui::qt::TableWidget*, QPoint>> cierre;
        for (std::size_t c = 0; c < form->categs().size(); ++c) {
            auto* table = view->tables()[c];
            QWidget* viewport = table->scrollArea()->viewport();
            const QRect shown(table->canvas()->mapFrom(viewport, QPoint()), viewport->size());
            for (std::size_t r = 0; r < form->categs()[c].elements.size(); ++r) {
                const auto& name = form->categs()[c].elements[r].description;
                SCOPED_TRACE(platform::u8(name));
                const auto rect = table->rectFor({0, static_cast<int>(r)});
                ASSERT_TRUE(rect);
                const QRect row = rect->toRect();
                EXPECT_TRUE(shown.contains(row)) << "the row lies outside its table's " << shown.height()
                                                 << " points: only a drag shows it";
                if (!shown.contains(row) || !onTop(app, table->canvas(), row.center()))
                    continue;
                reached.push_back(name);
                if (name == u"Cierre del punto de venta")
                    cierre = std::make_pair(table, row.center());
            }
        }
        for (const char16_t* wanted : {u"Asignar acción comercial", u"Cierre del punto de venta"})
            EXPECT_NE(std::find(reached.begin(), reached.end(), wanted), reached.end()) << platform::u8(wanted);
        ASSERT_TRUE(cierre);
        QTest::mouseClick(cierre->first->canvas(), Qt::LeftButton, {}, cierre->second);
        testing::settle();
        EXPECT_TRUE(std::any_of(form->created().begin(), form->created().end(), [](const XoActivityForm::Added& a) {
            return !a.deleted && a.row.code == u"0120";
        })) << "the tap on \"Cierre del punto de venta\" chose nothing";
    }
};

// One suite an edition: each start of the application needs a process of its own.
class ResultsFormRowsZoltGc : public ResultsFormRows {};
class ResultsFormRowsZoltGa : public ResultsFormRows {};
class ResultsFormRowsVoqGc : public ResultsFormRows {};
class ResultsFormRowsVoqGa : public ResultsFormRows {};

TEST_F(ResultsFormRowsZoltGc, EveryRowIsInReachWithoutADrag) { everyRowIsInReach(u"ZOLT", u"GC"); }
TEST_F(ResultsFormRowsZoltGa, EveryRowIsInReachWithoutADrag) { everyRowIsInReach(u"ZOLT", u"GA"); }
TEST_F(ResultsFormRowsVoqGc, EveryRowIsInReachWithoutADrag) { everyRowIsInReach(u"VOQ", u"GC"); }
TEST_F(ResultsFormRowsVoqGa, EveryRowIsInReachWithoutADrag) { everyRowIsInReach(u"VOQ", u"GA"); }

}  // namespace
}  // namespace closing_end_to_end
}  // namespace app
