// The panes' navigation bars as a person uses them: the back button read and clicked, the screens' bar buttons,
// a bar a screen hides, Esc over sheets and popovers, and the drag from a pane's left edge.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include "QtTestApp.h"
#include "platform/ui/fake/FakeNavigator.h"
#include "platform/ui/qt/AppWindow.h"
#include "platform/ui/qt/ScreenView.h"

namespace ui::qt {
namespace {

// A screen that, as the screens of the application do, reads "Atrás" while covered by another.
class TitledScreen final : public Screen {
  public:
    explicit TitledScreen(std::u16string title, std::u16string covered = {})
        : title_(std::move(title)), shown_(title_), covered_(std::move(covered)) {}
    std::u16string className() const override { return u"TitledScreen"; }
    std::u16string title() const override { return title_; }
    void viewWillAppear() override { title_ = shown_; }
    void viewDidDisappear() override {
        if (!covered_.empty())
            title_ = covered_;
    }
    void swipe(SwipeDirection d) override { swipes.push_back(d); }
    void pinch() override { ++pinches; }
    bool backRequested() override { return goesBackItself && (++ownBacks, true); }

    std::vector<SwipeDirection> swipes;
    int pinches = 0;
    int ownBacks = 0;
    bool goesBackItself = false;

  private:
    std::u16string title_;
    std::u16string shown_;
    std::u16string covered_;
};

class NavigationBarTest : public testing::WindowTest {
  protected:
    QtNavigator& nav() { return window_->navigator(); }
    QWidget* bar(Pane pane) { return nav().navigationBar(pane); }
    // The bar's button of that accessible name, as a crawler finds it (hidden or leaving ones are not there).
    QPushButton* button(Pane pane, const QString& name) {
        for (auto* b : bar(pane)->findChildren<QPushButton*>())
            if (b->accessibleName() == name && b->isVisibleTo(bar(pane)))
                return b;
        return nullptr;
    }
    QString barTitle(Pane pane) {
        for (auto* l : bar(pane)->findChildren<QLabel*>(QStringLiteral("navigationTitle")))
            if (l->isVisibleTo(bar(pane)))
                return l->text();
        return {};
    }
    bool settled(const ScreenPtr& s) {
        return testing::processUntil([&] {
            auto* v = nav().viewFor(s);
            return v && v->isVisible() && v->x() == 0;
        });
    }
    void settle() { testing::processFor(kSlideSeconds + 0.1); }
};

TEST_F(NavigationBarTest, TheBackButtonReadsTheCoveredTitleAndClickingItPopsThePane) {
    auto menu = std::make_shared<TitledScreen>(u"Menú", u"Atrás");
    auto list = std::make_shared<TitledScreen>(u"Mis Clientes", u"Mis Clientes");
    auto detail = std::make_shared<TitledScreen>(u"Información PdV");
    nav().showSplitView(menu, std::make_shared<TitledScreen>(u""));
    ASSERT_TRUE(bar(Pane::master)->isVisible());
    EXPECT_EQ(barTitle(Pane::master), QStringLiteral("Menú"));
    EXPECT_EQ(bar(Pane::master)->findChildren<QPushButton*>().size(), 0);  // a root has no way back

    nav().push(Pane::master, list);
    ASSERT_TRUE(settled(list));
    EXPECT_EQ(barTitle(Pane::master), QStringLiteral("Mis Clientes"));
    // The view lies below the bar.
    EXPECT_EQ(nav().viewFor(list)->geometry(), QRect(0, 44, 320, 748 - 44));
    ASSERT_NE(button(Pane::master, QStringLiteral("Atrás")), nullptr);
    EXPECT_EQ(button(Pane::master, QStringLiteral("Atrás"))->text(), QStringLiteral("Atrás"));

    nav().push(Pane::master, detail);
    ASSERT_TRUE(settled(detail));
    ASSERT_NE(button(Pane::master, QStringLiteral("Mis Clientes")), nullptr);  // the list's title while covered

    QTest::mouseClick(button(Pane::master, QStringLiteral("Mis Clientes")), Qt::LeftButton);
    ASSERT_TRUE(settled(list));
    EXPECT_EQ(nav().stack(Pane::master).size(), 2u);
    EXPECT_EQ(barTitle(Pane::master), QStringLiteral("Mis Clientes"));
    QTest::mouseClick(button(Pane::master, QStringLiteral("Atrás")), Qt::LeftButton);
    ASSERT_TRUE(settled(menu));
    EXPECT_EQ(nav().stack(Pane::master), std::vector<ScreenPtr>{menu});
    EXPECT_EQ(barTitle(Pane::master), QStringLiteral("Menú"));
    EXPECT_EQ(button(Pane::master, QStringLiteral("Atrás")), nullptr);
    settle();
    EXPECT_EQ(nav().viewFor(list), nullptr);

    // A longer title beside the back button is shown whole in the menu pane's 320 points.
    nav().push(Pane::master, std::make_shared<TitledScreen>(u"Mis Distribuidores"), false);
    EXPECT_EQ(barTitle(Pane::master), QStringLiteral("Mis Distribuidores"));
}

TEST_F(NavigationBarTest, TheBarShowsWhatTheTopScreenAsksFor) {
    auto root = std::make_shared<TitledScreen>(u"Inicio");
    nav().showSplitView(nullptr, root);
    int menus = 0, saves = 0;
    struct Case {
        const char* name;
        std::function<void(Screen&)> ask;
        bool barShown;
        bool backShown;
        QStringList buttons;  // accessible names of the bar's buttons besides the back button
    };
    const Case cases[] = {
        {"plain", [](Screen&) {}, true, true, {}},
        {"back hidden", [](Screen& s) { s.setHidesBackButton(true); }, true, false, {}},
        {"bar hidden", [](Screen& s) { s.setNavigationBarHidden(true); }, false, false, {}},
        {"buttons",
         [&](Screen& s) {
             s.setRightBarButtons({{u"Menú", {}, [&] { ++menus; }}, {u"Guardar", {}, [&] { ++saves; }}});
             s.setLeftBarButtons({{u"Editar", {}, {}}});
         },
         true,
         true,
         {"Editar", "Menú", "Guardar"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto top = std::make_shared<TitledScreen>(u"Sección");
        c.ask(*top);
        nav().push(Pane::detail, top, false);
        EXPECT_EQ(bar(Pane::detail)->isVisible(), c.barShown);
        EXPECT_EQ(nav().viewFor(top)->y(), c.barShown ? 44 : 0);
        EXPECT_EQ(button(Pane::detail, QStringLiteral("Inicio")) != nullptr, c.backShown);
        for (const auto& name : c.buttons) {
            auto* b = button(Pane::detail, name);
            ASSERT_NE(b, nullptr) << name.toStdString();
            EXPECT_FALSE(b->objectName().isEmpty());
        }
        nav().pop(Pane::detail, false);
        settle();
    }
    // The bar buttons call the screen's actions, as they stand when tapped.
    auto top = std::make_shared<TitledScreen>(u"Sección");
    top->setRightBarButtons({{u"Menú", {}, [&] { ++menus; }}});
    nav().push(Pane::detail, top, false);
    QTest::mouseClick(button(Pane::detail, QStringLiteral("Menú")), Qt::LeftButton);
    EXPECT_EQ(menus, 1);
    // A screen that hides its bar while shown gets the whole pane, and the bar comes back when asked.
    top->setNavigationBarHidden(true);
    EXPECT_FALSE(bar(Pane::detail)->isVisible());
    EXPECT_EQ(nav().viewFor(top)->geometry(), QRect(0, 0, 703, 748));
    top->setNavigationBarHidden(false);
    EXPECT_TRUE(bar(Pane::detail)->isVisible());
    EXPECT_EQ(nav().viewFor(top)->y(), 44);
    EXPECT_EQ(saves, 0);
}

TEST_F(NavigationBarTest, EscClosesThePopoverThenTheSheetThenGoesBackInThePane) {
    auto root = std::make_shared<TitledScreen>(u"Inicio");
    auto pushed = std::make_shared<TitledScreen>(u"Sección");
    nav().showSplitView(std::make_shared<TitledScreen>(u"Menú"), root);
    nav().push(Pane::detail, pushed, false);
    auto sheet = std::make_shared<TitledScreen>(u"Hoja");
    nav().present(sheet, Presentation::formSheet({540, 620}));
    auto popover = std::make_shared<TitledScreen>(u"Lista");
    nav().showPopover(popover, {320, 300}, nullptr, Rect{600, 100, 60, 40}, kArrowUp);

    QTest::keyClick(window_.get(), Qt::Key_Escape);
    EXPECT_EQ(nav().popover(), nullptr);
    EXPECT_EQ(nav().modals(), std::vector<ScreenPtr>{sheet});
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    EXPECT_TRUE(nav().modals().empty());
    EXPECT_EQ(sheet->pinches, 1);                     // a sheet's own close (a dashboard's pinch) is asked first
    EXPECT_EQ(nav().stack(Pane::detail).size(), 2u);  // not the screen beneath the sheet
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    EXPECT_EQ(nav().stack(Pane::detail), std::vector<ScreenPtr>{root});
    // With no back button anywhere, Esc is the pinch of the detail pane's top screen.
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    EXPECT_EQ(root->pinches, 1);

    // A screen that goes back itself does so, and the navigator leaves the pane alone.
    pushed->goesBackItself = true;
    nav().push(Pane::detail, pushed, false);
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    EXPECT_EQ(pushed->ownBacks, 1);
    EXPECT_EQ(nav().stack(Pane::detail).size(), 2u);
}

TEST_F(NavigationBarTest, EscGoesBackInTheMasterPaneWhenTheDetailHidesItsBackButton) {
    auto menu = std::make_shared<TitledScreen>(u"Menú");
    nav().showSplitView(menu, std::make_shared<TitledScreen>(u"Inicio"));
    nav().push(Pane::master, std::make_shared<TitledScreen>(u"Información PdV"), false);
    auto section = std::make_shared<TitledScreen>(u"Información General");
    section->setHidesBackButton(true);
    nav().push(Pane::detail, section, false);
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    EXPECT_EQ(nav().stack(Pane::master), std::vector<ScreenPtr>{menu});
    EXPECT_EQ(nav().stack(Pane::detail).size(), 2u);
}

TEST_F(NavigationBarTest, ADragFromAPanesLeftEdgeRightwardsGoesBack) {
    auto root = std::make_shared<TitledScreen>(u"Inicio");
    nav().showSplitView(std::make_shared<TitledScreen>(u"Menú"), root);
    struct Case {
        const char* name;
        int fromX;  // in the pushed view
        int toX;
        int toY;
        bool hidesBack;
        bool back;
    };
    const Case cases[] = {
        {"from the edge", 3, 150, 305, false, true}, {"from the middle", 200, 350, 300, false, false},
        {"too short", 3, 40, 300, false, false},     {"mostly downwards", 3, 80, 420, false, false},
        {"back hidden", 3, 150, 300, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto top = std::make_shared<TitledScreen>(u"Sección");
        top->setHidesBackButton(c.hidesBack);
        nav().push(Pane::detail, top, false);
        QWidget* view = nav().viewFor(top);
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(c.fromX, 300));
        QTest::mouseMove(view, QPoint(c.toX, c.toY));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(c.toX, c.toY));
        EXPECT_EQ(nav().stack(Pane::detail).size(), c.back ? 1u : 2u);
        if (c.back) {
            EXPECT_TRUE(top->swipes.empty());  // the drag went back; it is no swipe of the screen as well
        } else {
            nav().pop(Pane::detail, false);
        }
        settle();
    }
    // Over a full-screen sheet the drag from its edge closes the sheet, not the pane beneath.
    nav().push(Pane::detail, std::make_shared<TitledScreen>(u"Sección"), false);
    auto sheet = std::make_shared<TitledScreen>(u"Hoja");
    nav().present(sheet, Presentation::fullScreen());
    settle();
    QWidget* view = nav().viewFor(sheet);
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(2, 400));
    QTest::mouseMove(view, QPoint(200, 400));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(200, 400));
    EXPECT_TRUE(nav().modals().empty());
    EXPECT_EQ(nav().stack(Pane::detail).size(), 2u);
}

// The fake navigator reads the same bar for a stack as the window shows.
TEST(FakeNavigationBar, TheBarStateAndTheBackButtonFollowTheTopScreen) {
    fake::FakeNavigator nav;
    auto menu = std::make_shared<TitledScreen>(u"Menú", u"Atrás");
    nav.showSplitView(menu, nullptr);
    EXPECT_TRUE(nav.barState(Pane::master).shown);
    EXPECT_FALSE(nav.barState(Pane::master).backTitle);
    EXPECT_FALSE(nav.tapBackButton(Pane::master));
    auto list = std::make_shared<TitledScreen>(u"Mis Clientes");
    nav.push(Pane::master, list);
    EXPECT_EQ(nav.barState(Pane::master).title, u"Mis Clientes");
    EXPECT_EQ(nav.barState(Pane::master).backTitle, std::u16string(u"Atrás"));
    list->setHidesBackButton(true);
    EXPECT_FALSE(nav.tapBackButton(Pane::master));
    list->setHidesBackButton(false);
    EXPECT_TRUE(nav.tapBackButton(Pane::master));
    EXPECT_EQ(nav.top(Pane::master), menu);
    EXPECT_FALSE(nav.barState(Pane::detail).shown);
}

}  // namespace
}  // namespace ui::qt
