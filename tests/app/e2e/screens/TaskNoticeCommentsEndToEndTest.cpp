// The comment boxes of a task's and a notice's sheets over the demo back end, after the first start on an empty home.
// A task whose box shows the back end's own text (a line of another kind than the device's "A001"): the rep adds to
// it after that text, twice, leaving the sheet with "Atrás" each time, and the box shows the back end's text once
// and what was added, on the sheet opened again, after the synchronisation (the back end keeps the added text in the
// task's "A001" lines and its own line as it was) and after the application has ended and started again. A comment
// typed into a task's sheet, one into a notice's and one into an alert's, while the application is closed with the
// sheet open, is on the sheet after the next start and reaches the back end with the synchronisation.
#include <gtest/gtest.h>

#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <string>
#include <vector>

#include "app/actions/AlertFrontPageTabs.h"
#include "app/actions/XoAlertDetail.h"
#include "app/actions/XoAvisoList.h"
#include "app/actions/XoTareaList.h"
#include "app/actions/qt/AlertViews.h"
#include "app/actions/qt/TaskViews.h"
#include "app/e2e/DemoAppFixture.h"
#include "app/main/AppMain.h"
#include "app/shell/DetailViewController.h"
#include "platform/text/Utf.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/qt/CardListWidget.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/TextFieldWidget.h"
#include "support/demobackend/DemoBackend.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace task_notice_comments_end_to_end {
namespace {

using ui::qt::testing::processFor;
using ui::qt::testing::processUntil;

constexpr testsupport::SyncDate kDay{2026, 12, 29};
// "Confirmar stock de barril con el distribuidor": its one comment line is the back end's ("Z002").
constexpr char16_t kTask[] = u"0009000002";
constexpr char kTaskId[] = "0009000002";
constexpr char16_t kCentral[] = u"Indicación de la central: llamar antes de las 12.";
// What the rep adds, each time after what the box holds: accents, inverted marks and an emoji (two UTF-16 units).
constexpr char16_t kFirst[] = u" Llamé a las 11:30: ¿mañana? ¡Sí! 😀";
constexpr char16_t kSecond[] = u" Pingüino ñú 😀x";

std::size_t occurrences(const std::u16string& text, const std::u16string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::u16string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

class TaskCentralCommentEndToEnd : public testing::DemoAppTest {
  protected:
    void SetUp() override { useDemoHome("task-central-comment"); }

    static std::shared_ptr<XoTareaDetail> openTask(KolvaetApp& app, const std::u16string& id = kTask) {
        return openSheet<XoTareaDetail>(app, 1, id);
    }
    // The alert's sheet from its card on the front page's alert tab (the row of cards swiped by wheel turns until
    // the card is wholly in view); null when a step found nothing.
    static std::shared_ptr<XoAlertDetail> openAlert(KolvaetApp& app, const std::u16string& alertId) {
        std::shared_ptr<AlertFrontPageTabs> tabs;
        if (!processUntil(
                [&] { return (tabs = tabsOf(app)) && tabs->overview() && tabs->overview()->numberOfSections() > 0; },
                120))
            return nullptr;
        auto* tabsView = viewShowing<actionsqt::AlertTabsWidget>(app, tabs);
        if (!tabsView || tabsView->tabButtons().empty())
            return nullptr;
        QTest::mouseClick(tabsView->tabButtons()[0], Qt::LeftButton);
        processFor(0.6);  // a tap right after the release would be taken for a double click
        testing::settle();
        for (int section = 0; section < tabs->overview()->numberOfSections(); ++section) {
            const auto cards = tabs->overview()->cardList(section);
            for (std::size_t i = 0; cards && i < cards->list().size(); ++i)
                if (cards->list()[i].alertId == alertId) {
                    if (!tapCard(app, cards, static_cast<int>(i)))
                        return nullptr;
                    std::shared_ptr<XoAlertDetail> sheet;
                    processUntil([&] {
                        const auto modals = app.window().navigator().modals();
                        sheet = modals.empty() ? nullptr : std::dynamic_pointer_cast<XoAlertDetail>(modals.back());
                        return sheet != nullptr;
                    });
                    testing::settle();  // the sheet's fade
                    return sheet;
                }
        }
        return nullptr;
    }
    // The sheets name their comment box "comentario".
    static ui::qt::TextFieldWidget* commentBox(KolvaetApp& app, const ui::ScreenPtr& sheet) {
        QWidget* view = app.window().navigator().viewFor(sheet);
        for (auto* w : view ? view->findChildren<QWidget*>() : QList<QWidget*>())
            if (auto* f = dynamic_cast<ui::qt::TextFieldWidget*>(w);
                f && (f->model().id == XoTareaDetail::kCommentField || f->model().id == XoHDetail::kCommentField) &&
                f->isVisible())
                return f;
        return nullptr;
    }
    // What the sheet's comment box shows.
    static std::u16string shownComment(KolvaetApp& app, const ui::ScreenPtr& sheet) {
        auto* box = commentBox(app, sheet);
        return box ? box->text().toStdU16String() : u"(no comment box)";
    }
    // Typed key by key after what the box holds, as a person taps at its end and types on.
    static bool typeAtTheEnd(KolvaetApp& app, const ui::ScreenPtr& sheet, const std::u16string& text) {
        auto* box = commentBox(app, sheet);
        if (!box)
            return false;
        box->setFocus();
        testing::settle();
        QTest::keyClick(box->editor(), Qt::Key_End, Qt::ControlModifier);
        const QString typed = QString::fromStdU16String(text);
        for (qsizetype i = 0; i < typed.size(); ++i) {
            const QChar c = typed[i];
            if (c.unicode() < 0x80) {
                QTest::keyClick(box->editor(), c.toLatin1());
                continue;
            }
            const qsizetype n = c.isHighSurrogate() && i + 1 < typed.size() ? 2 : 1;
            QTest::sendKeyEvent(QTest::Click, box->editor(), Qt::Key_unknown, typed.mid(i, n), Qt::NoModifier);
            i += n - 1;
        }
        testing::settle();
        return true;
    }
    static bool leave(KolvaetApp& app, const ui::ScreenPtr& sheet) {
        if (!tap(app, app.window().navigator().viewFor(sheet), QStringLiteral("Atrás")))
            return false;
        return processUntil([&] { return app.window().navigator().modals().empty(); }, 10);
    }
    // The back end's lines of the comment of that kind of the task (or of another row of that entity), joined in
    // the order of their IND.
    static std::string servedComment(demobackend::DemoBackend& backend, const std::string& textId,
                                     const char* entityName = "TASK_COMMENTS", const char* parent = "TASK_ID",
                                     const std::string& parentId = kTaskId) {
        const demobackend::ModelEntity* entity = backend.model().entity(entityName, "KOLVA");
        const auto column = [&](const char* attribute) {
            return static_cast<std::size_t>(entity->attribute(attribute)->columnNumber);
        };
        std::vector<std::pair<std::string, std::string>> lines;
        for (const auto& row : backend.rows(entity->table))
            if (demobackend::valueText(row[column(parent)]) == parentId &&
                demobackend::valueText(row[column("TEXTID")]) == textId)
                lines.emplace_back(demobackend::valueText(row[column("IND")]),
                                   demobackend::valueText(row[column("TEXT")]));
        std::sort(lines.begin(), lines.end());
        std::string text;
        for (const auto& l : lines)
            text += l.second;
        return text;
    }
    // The box holds the back end's text once and, besides it, exactly what the rep added.
    static void expectCentralOnceAndAdded(const std::u16string& shown, const std::u16string& added,
                                          const char* where) {
        EXPECT_EQ(occurrences(shown, kCentral), 1u) << where << ": \"" << platform::u8(shown) << "\"";
        std::u16string rest = shown;
        if (const auto at = rest.find(kCentral); at != std::u16string::npos)
            rest.erase(at, std::u16string(kCentral).size());
        EXPECT_EQ(platform::u8(rest), platform::u8(added)) << where;
    }
};

TEST_F(TaskCentralCommentEndToEnd, TheBackEndsTextShowsOnceAfterEachSaveTheSyncAndARestart) {
    auto backend = startBackend(kDay);
    ASSERT_EQ(importBackendSettings(*backend), "");
    AppOptions options;
    options.today = AppOptions::Day{kDay.year, kDay.month, kDay.day};
    const std::u16string added = std::u16string(kFirst) + kSecond;
    {
        KolvaetApp app(options);
        app.start();
        ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";

        auto sheet = openTask(app);
        ASSERT_TRUE(sheet) << "the task's sheet did not open";
        EXPECT_EQ(platform::u8(shownComment(app, sheet)), platform::u8(kCentral)) << "the data set's comment";
        ASSERT_TRUE(typeAtTheEnd(app, sheet, kFirst));
        EXPECT_EQ(platform::u8(shownComment(app, sheet)), platform::u8(std::u16string(kCentral) + kFirst));
        ASSERT_TRUE(leave(app, sheet)) << "\"Atrás\" did not close the sheet";

        sheet = openTask(app);
        ASSERT_TRUE(sheet) << "the task's sheet did not open again";
        expectCentralOnceAndAdded(shownComment(app, sheet), kFirst, "the sheet opened again");
        ASSERT_TRUE(typeAtTheEnd(app, sheet, kSecond));
        ASSERT_TRUE(leave(app, sheet)) << "\"Atrás\" did not close the sheet";

        sheet = openTask(app);
        ASSERT_TRUE(sheet) << "the task's sheet did not open a third time";
        expectCentralOnceAndAdded(shownComment(app, sheet), added, "the sheet after the second save");
        picture(app, "task-central-comment.png");
        ASSERT_TRUE(leave(app, sheet));

        synchronize(app);
        EXPECT_TRUE(processUntil([&] { return servedComment(*backend, "A001") == platform::u8(added); }, 120))
            << "the back end's \"A001\" lines: \"" << servedComment(*backend, "A001") << "\"";
        EXPECT_EQ(servedComment(*backend, "Z002"), platform::u8(kCentral)) << "the back end's own line";

        sheet = openTask(app);
        ASSERT_TRUE(sheet) << "the task's sheet did not open after the synchronisation";
        expectCentralOnceAndAdded(shownComment(app, sheet), added, "the sheet after the synchronisation");
        ASSERT_TRUE(leave(app, sheet));
        ui::AppLifecycle::prepareToTerminate();
    }
    resetHome();

    KolvaetApp app(options);
    app.start();
    ASSERT_TRUE(reachesSplitView(app)) << "the second start did not reach the split view";
    auto sheet = openTask(app);
    ASSERT_TRUE(sheet) << "the task's sheet did not open after the restart";
    expectCentralOnceAndAdded(shownComment(app, sheet), added, "the sheet after the restart");
}

// A suite of its own: a process starts the application once a test.
class CommentAtCloseEndToEnd : public TaskCentralCommentEndToEnd {
  protected:
    void SetUp() override { useDemoHome("comment-at-close"); }
};

TEST_F(CommentAtCloseEndToEnd, ACommentTypedWhenTheApplicationClosesIsKeptAndSent) {
    // "Preparar el despacho de seguimiento", without a comment; "Nueva tarifa de barril desde el lunes", with the
    // back end's "A001" line.
    const std::u16string task = u"0009000004";
    const std::u16string notice = u"0009500001";
    const std::u16string noticeBefore = u"Comentario de la central sobre el aviso.";
    const std::u16string taskTyped = u"Cerrada la app: ¿despacho mañana? ¡ñú! 😀";
    const std::u16string noticeTyped = u" Visto; ¿sábado? ¡Sí! ü 😀";
    // Bar Sol's critical alert "Caída de volumen de barril", with the back end's comment line.
    const std::u16string alert = u"0008000001";
    const std::u16string alertBefore = u"Comentario: caída de volumen de barril.";
    const std::u16string alertTyped = u" Hablado con el dueño ¿lunes? ñ 😀";
    auto backend = startBackend(kDay);
    ASSERT_EQ(importBackendSettings(*backend), "");
    AppOptions options;
    options.today = AppOptions::Day{kDay.year, kDay.month, kDay.day};
    {
        KolvaetApp app(options);
        app.start();
        ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
        auto sheet = openTask(app, task);
        ASSERT_TRUE(sheet) << "the task's sheet did not open";
        ASSERT_TRUE(typeAtTheEnd(app, sheet, taskTyped));
        // The window closed with the sheet open.
        ui::AppLifecycle::prepareToTerminate();
    }
    resetHome();
    {
        KolvaetApp app(options);
        app.start();
        ASSERT_TRUE(reachesSplitView(app)) << "the second start did not reach the split view";
        auto sheet = openTask(app, task);
        ASSERT_TRUE(sheet) << "the task's sheet did not open after the restart";
        EXPECT_EQ(platform::u8(shownComment(app, sheet)), platform::u8(taskTyped)) << "the task's comment";
        ASSERT_TRUE(leave(app, sheet));
        auto noticeSheet = openSheet<XoAvisoDetail>(app, 2, notice);
        ASSERT_TRUE(noticeSheet) << "the notice's sheet did not open";
        EXPECT_EQ(platform::u8(shownComment(app, noticeSheet)), platform::u8(noticeBefore)) << "the data set's";
        ASSERT_TRUE(typeAtTheEnd(app, noticeSheet, noticeTyped));
        ui::AppLifecycle::prepareToTerminate();
    }
    resetHome();
    {
        KolvaetApp app(options);
        app.start();
        ASSERT_TRUE(reachesSplitView(app)) << "the third start did not reach the split view";
        auto noticeSheet = openSheet<XoAvisoDetail>(app, 2, notice);
        ASSERT_TRUE(noticeSheet) << "the notice's sheet did not open after the restart";
        EXPECT_EQ(platform::u8(shownComment(app, noticeSheet)), platform::u8(noticeBefore + noticeTyped))
            << "the notice's comment";
        ASSERT_TRUE(leave(app, noticeSheet));
        auto alertSheet = openAlert(app, alert);
        ASSERT_TRUE(alertSheet) << "the alert's sheet did not open";
        EXPECT_EQ(platform::u8(shownComment(app, alertSheet)), platform::u8(alertBefore)) << "the data set's";
        ASSERT_TRUE(typeAtTheEnd(app, alertSheet, alertTyped));
        ui::AppLifecycle::prepareToTerminate();
    }
    resetHome();

    KolvaetApp app(options);
    app.start();
    ASSERT_TRUE(reachesSplitView(app)) << "the fourth start did not reach the split view";
    auto alertSheet = openAlert(app, alert);
    ASSERT_TRUE(alertSheet) << "the alert's sheet did not open after the restart";
    EXPECT_EQ(platform::u8(shownComment(app, alertSheet)), platform::u8(alertBefore + alertTyped))
        << "the alert's comment";
    ASSERT_TRUE(tap(app, app.window().navigator().viewFor(alertSheet), QStringLiteral("Atrás")));
    ASSERT_TRUE(processUntil([&] { return app.window().navigator().modals().empty(); }, 10));
    synchronize(app);
    EXPECT_TRUE(processUntil(
        [&] {
            return servedComment(*backend, "A001", "TASK_COMMENTS", "TASK_ID", "0009000004") ==
                       platform::u8(taskTyped) &&
                   servedComment(*backend, "A001", "NOTIF_COMMENTS", "NOTIF_ID", "0009500001") ==
                       platform::u8(noticeBefore + noticeTyped) &&
                   servedComment(*backend, "A001", "A_ALERT_COMMENTS", "ALERT_ID", "0008000001") ==
                       platform::u8(alertBefore + alertTyped);
        },
        120))
        << "the back end's task comment \""
        << servedComment(*backend, "A001", "TASK_COMMENTS", "TASK_ID", "0009000004") << "\", notice comment \""
        << servedComment(*backend, "A001", "NOTIF_COMMENTS", "NOTIF_ID", "0009500001") << "\", alert comment \""
        << servedComment(*backend, "A001", "A_ALERT_COMMENTS", "ALERT_ID", "0008000001") << "\"";
}

}  // namespace
}  // namespace task_notice_comments_end_to_end
}  // namespace app
