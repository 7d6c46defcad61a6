// The menu pane: its grid per edition and role, the drawn star, the web applications' addresses, the start
// background, the loading overlay and the navigation through both panes and the breadcrumb.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ShellFixture.h"
#include "app/shell/RootViewController.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/WebScreens.h"
#include "app/shell/XoSettingController.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/core/Object.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/ui/fake/FakeWebView.h"

namespace app::testing {
namespace {

using ui::Pane;

// A screen that is nothing but a class name. The tests tell what lies on a stack, in a modal or in
// the breadcrumb by that name, so one type can stand in for each screen the menu opens.
class PlainScreen : public ui::Screen {
  public:
    explicit PlainScreen(std::u16string name) : name_(std::move(name)) {}
    std::u16string className() const override { return name_; }

  private:
    std::u16string name_;
};

// A front page that records what the menu pane asks of it; changeBack replaces the start background as the
// real one does.
// The activity tab screen as the breadcrumb asks it whether it pushed a screen of its own.
class ActivityTabs : public PlainScreen, public MenuNavPushed {
  public:
    // The name equals the breadcrumb entry used for the activity tabs, while pushed is the fixed
    // answer given through MenuNavPushed. One object has to be both a screen on the stack and that
    // interface.
    explicit ActivityTabs(bool pushed) : PlainScreen(u"PVActivities"), pushed_(pushed) {}
    bool navPushed() const override { return pushed_; }

  private:
    bool pushed_;
};

// Stands in for the front page in the right pane. It holds the surface by reference, so the
// surface has to exist before the page and outlive the calls made through it. Counters and
// changed_ belong to one page, so a new showMenu() starts them afresh.
class RecordingMenuFrontPage : public MenuFrontPage {
  public:
    explicit RecordingMenuFrontPage(SplitViewSurface& surface) : surface_(surface) {}
    bool changed() const override { return changed_; }
    // Setting changed_ is what sends the following press down the other path; without it a second
    // press would count as a first one again and changeBacks would go past 1.
    void changeBack() override {
        ++changeBacks;
        changed_ = true;
        surface_.setBackground(XoColorSelector::backgroundColorImage());
    }
    void pushViewController(int tag) override { pushedTags.push_back(tag); }
    // This call carries no tag, so the distributors' tag is recorded for it. That keeps pushedTags
    // a single list in call order, whichever of the two methods the menu used.
    void pushViewControllerAndDelegate() override { pushedTags.push_back(menu_tags::kDistribuidores); }
    void pushViewControllerWithTag(int tag, const std::u16string& bp) override { partners.emplace_back(tag, bp); }
    void navigateToActivityDetail(ui::ScreenPtr detail) override { details.push_back(detail); }
    // The overlay is counted and then passed on to the surface, so tests find it in subviews() by
    // either route and syncViewsAdded tells which route was taken.
    void addSyncView(std::shared_ptr<LoadingOverlay> overlay) override {
        ++syncViewsAdded;
        surface_.addSubview(std::move(overlay));
    }
    // Takes away one view per call, the first that carries the overlay's tag, at once and without
    // a fade.
    void removeSyncView() override { surface_.removeFirstWithTag(LoadingOverlay::kTag); }
    void setControlador(RootViewController* menu) override { controlador = menu; }
    void showConnectedBanner() override { ++banners; }
    void realizarSincronizacion() override { ++syncs; }

    int changeBacks = 0, banners = 0, syncs = 0, syncViewsAdded = 0;
    std::vector<int> pushedTags;
    std::vector<std::pair<int, std::u16string>> partners;
    std::vector<ui::ScreenPtr> details;
    // Not owned; compared by address with the fixture's menu.
    RootViewController* controlador = nullptr;

  private:
    SplitViewSurface& surface_;
    bool changed_ = false;
};

// Knows one open and one closed activity. Any other id, such as "NOPE", gives nullopt from both
// lookups, which is how the tests present an activity that is not on the device.
class FixedActivities : public MenuActivityLookup {
  public:
    std::optional<MenuActivity> findOpen(const std::u16string& id) override {
        return id == open.id ? std::optional(open) : std::nullopt;
    }
    std::optional<MenuActivity> findClosed(const std::u16string& id) override {
        return id == closed.id ? std::optional(closed) : std::nullopt;
    }
    MenuActivity open{MenuActivity::Kind::open, u"A1", u"E0001"};
    MenuActivity closed{MenuActivity::Kind::closed, u"C1", u"E0002"};
};

// A test normally picks the variant, calls registerAll() if it opens screens, then showMenu(), and
// afterwards drives menu_ or posts notifications. The results are read from front_, surface_,
// requests_ and the navigator.
class MenuPaneTest : public ShellTest {
  protected:
    void SetUp() override {
        // The base set-up runs first and the default ZOLT/GC variant is installed on top of it.
        ShellTest::SetUp();
        useVariant(u"ZOLT", u"GC");
    }
    void TearDown() override {
        // Registrations are static and the factories of registerAll() capture this fixture. Left
        // in place they would refer to a destroyed object, and the next test would find entries
        // enabled that it expects to be disabled. This also runs after tests that registered
        // nothing.
        for (auto s : {MenuScreen::pointOfSaleList, MenuScreen::weekAgenda, MenuScreen::distributorList,
                       MenuScreen::actionList, MenuScreen::activityDetail, MenuScreen::activityRoot})
            MenuScreens::unregisterScreen(s);
        // Without the reset the fixture's reference would last until its members are destroyed,
        // which is after the base class has torn down.
        menu_.reset();
        ShellTest::TearDown();
    }
    // Replaces edition and role together. Tests that switch variant build a new menu afterwards;
    // none expects a menu already built to change.
    void useVariant(std::u16string mode, std::u16string role) {
        BuildVariant v = variantWith(std::move(mode));
        v.userRole = std::move(role);
        install(v);
    }
    // The split view with the menu pane on the left and a plain right pane.
    void showMenu() {
        // The surface comes first because the front page and the menu are both constructed with
        // it.
        surface_ = std::make_shared<SplitViewSurface>();
        front_ = std::make_unique<RecordingMenuFrontPage>(*surface_);
        RootViewController::Hooks hooks;
        // The web application containers get a fake web view, so opening one loads no page.
        hooks.makeWebView = [] { return std::make_unique<ui::fake::FakeWebView>(); };
        menu_ = std::make_shared<RootViewController>(surface_, hooks);
        // The menu receives plain pointers to the front page and the activity lookup, so both have
        // to stay alive while it is used.
        menu_->setDetailViewController(front_.get());
        menu_->setActivityLookup(&activities_);
        // The navigation controller is entry 0 of the breadcrumb, which is why the expected lists
        // begin with it. The list is not emptied here, unlike in setBread(), so a test that calls
        // showMenu() repeatedly looks at the last entry alone.
        XoSettingController::addController(BreadEntry{screen_classes::kNavigationController, u""});
        navigator_.showSplitView(menu_, std::make_shared<PlainScreen>(u"XoFrontPage"));
    }
    // Registers every screen the menu opens; each factory records its request.
    void registerAll() {
        // The factory runs long after reg and its parameters are gone, so it captures kind and
        // name by value. It stores a copy of the request before it returns the screen; made() and
        // lastRequest() read those copies.
        const auto reg = [this](MenuScreen kind, std::u16string name) {
            MenuScreens::registerScreen(kind, [this, kind, name](const MenuScreenRequest& r) {
                requests_.emplace_back(kind, r);
                return std::make_shared<PlainScreen>(name);
            });
        };
        reg(MenuScreen::pointOfSaleList, u"PVRootView");
        reg(MenuScreen::weekAgenda, u"XoWeekCalendar");
        reg(MenuScreen::distributorList, u"DSTBRootView");
        reg(MenuScreen::actionList, u"XoAccionPrincipal");
        reg(MenuScreen::activityDetail, u"XoActivityDetail");
        reg(MenuScreen::activityRoot, u"XoActivityRoot");
    }
    // Counts how often the menu asked for a screen, not how many are showing: a screen since
    // popped or dismissed still counts. Clearing requests_ restarts the count.
    int made(MenuScreen kind) const {
        int n = 0;
        for (const auto& [k, r] : requests_)
            n += k == kind;
        return n;
    }
    // Searches from the newest request backwards and throws if there is none, which fails the
    // test. The reference points into requests_, where a further request may move the elements, so
    // read it before the next navigation.
    const MenuScreenRequest& lastRequest(MenuScreen kind) const {
        for (auto it = requests_.rbegin(); it != requests_.rend(); ++it) {
            if (it->first == kind)
                return it->second;
        }
        throw std::runtime_error("no request");
    }
    // The names leave out the root entry, which is added here. One name therefore gives a list of
    // two, and the first name sits at position 1.
    void setBread(const std::vector<std::u16string>& names) {
        XoSettingController::removeAllObjects();
        XoSettingController::addController(BreadEntry{screen_classes::kNavigationController, u""});
        for (const auto& n : names)
            XoSettingController::addController(BreadEntry{n, u""});
    }
    std::vector<std::u16string> breadNames() const {
        std::vector<std::u16string> out;
        // Oldest entry first, root included. If there is no list the result is empty, so back() on
        // it needs an earlier showMenu() or setBread().
        for (const auto& e : XoSettingController::navViewControllers().value_or(std::vector<BreadEntry>{}))
            out.push_back(e.className);
        return out;
    }
    // The menu reacts as an observer, so it has to exist before the post. A null object matters:
    // "ControllerSync" without one is treated differently from "ControllerSync" with a group name.
    static void post(const std::u16string& name, platform::ObjectPtr object = nullptr) {
        platform::NotificationCenter::defaultCenter().post(name, std::move(object));
    }

    std::shared_ptr<SplitViewSurface> surface_;
    std::unique_ptr<RecordingMenuFrontPage> front_;
    std::shared_ptr<RootViewController> menu_;
    FixedActivities activities_;
    std::vector<std::pair<MenuScreen, MenuScreenRequest>> requests_;
};

// The grid ---------------------------------------------------------------------------------------------------------

TEST_F(MenuPaneTest, TheGridFollowsTheEditionAndTheRole) {
    // slots counts all buttons, the hidden ones too, while captions and tags list the visible
    // ones; the two can differ.
    struct Case {
        std::u16string mode, role;
        std::vector<std::u16string> captions;  // visible buttons in slot order
        std::vector<int> tags;
        int slots;
    };
    // The edition decides the number of slots (six for ZOLT, four for VOQ) and the role decides
    // what fills them. Tags are not unique: under ZOLT/GC both "On-line" and "WorkFlow" have 9400,
    // while under ZOLT/GA 9400 belongs to the priorities, which are 9500 for GC. A tag alone
    // therefore doesn't identify an entry.
    const std::vector<Case> cases = {
        {u"ZOLT",
         u"GC",
         {u"Mis Clientes", u"Mi Agenda", u"Mis Distribuidores", u"On-line", u"WorkFlow", u"Prioridades en acción"},
         {9000, 9100, 9200, 9400, 9400, 9500},
         6},
        {u"ZOLT",
         u"GA",
         {u"Mis Clientes", u"Mi Agenda", u"Mis Distribuidores", u"Mis Acciones", u"Prioridades en acción"},
         {9000, 9100, 9200, 9300, 9400},
         6},
        {u"VOQ",
         u"GC",
         {u"Mis Clientes", u"Mi Agenda", u"KolvaEt Online", u"Mis Acciones"},
         {9000, 9100, 9400, 9300},
         4},
        {u"VOQ",
         u"GA",
         {u"Mis Clientes", u"Mi Agenda", u"Mis Distribuidores", u"Mis Acciones"},
         {9000, 9100, 9200, 9300},
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::u8(c.mode + u"/" + c.role));
        useVariant(c.mode, c.role);
        // The grid can be read from a menu that has no surface, so no split view is set up.
        RootViewController menu(nullptr);
        const auto buttons = menu.menuButtons();
        // An assertion that stops the test, because buttons[5] is indexed below.
        ASSERT_EQ(buttons.size(), static_cast<std::size_t>(c.slots));
        std::vector<std::u16string> captions;
        std::vector<int> tags;
        for (const auto& b : buttons) {
            if (!b.hidden) {
                captions.push_back(b.caption);
                tags.push_back(b.tag);
            }
        }
        EXPECT_EQ(captions, c.captions);
        EXPECT_EQ(tags, c.tags);
        // Applies to ZOLT/GA, with five captions in six slots: the unused slot must be the last
        // one and still be present as a hidden button.
        if (c.slots == 6 && c.captions.size() == 5) {
            EXPECT_TRUE(buttons[5].hidden);
        }
    }
}

TEST_F(MenuPaneTest, SlotsFormTwoColumnsAndImagesFollowTheEdition) {
    const auto buttons = RootViewController(nullptr).menuButtons();
    // Slot i lies at x = 30 + 150 * (i % 2) and y = 90 + 160 * (i / 2). Slot 3, for example, is in
    // the second column of the second row, at (180, 250).
    const std::vector<ui::Rect> frames = {{30, 90, 120, 120},   {180, 90, 120, 120}, {30, 250, 120, 120},
                                          {180, 250, 120, 120}, {30, 410, 120, 120}, {180, 410, 120, 120}};
    ASSERT_EQ(buttons.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(buttons[i].frame, frames[i]) << i;
    EXPECT_EQ(buttons[0].normalImage.name, u"B_MI_Cartera.png");
    EXPECT_EQ(buttons[3].normalImage.name, u"kolvet_online.png");
    EXPECT_EQ(buttons[4].highlightedImage.name, u"workflow_1_pulsado.png");
    EXPECT_TRUE(buttons[5].star);
    // A caption's place doesn't follow from its slot alone. The star's caption starts 20 to the
    // left of its button and 116 below the button's top, while slot 3 under VOQ has its caption 8
    // to the right and 110 below.
    EXPECT_EQ(buttons[5].captionFrame, ui::Rect(160, 526, 200, 50));
    useVariant(u"VOQ", u"GA");
    const auto voq = RootViewController(nullptr).menuButtons();
    EXPECT_EQ(voq[0].highlightedImage.name, u"B_Mi_Cartera_Upon_VOQ.png");
    EXPECT_EQ(voq[3].captionFrame, ui::Rect(188, 360, 150, 50));
}

TEST_F(MenuPaneTest, AnEntryIsEnabledOnceItsScreenIsRegistered) {
    // Builds a new menu on each call, so the result reflects the registrations at that moment.
    const auto enabledTags = [] {
        std::vector<int> out;
        for (const auto& b : RootViewController(nullptr).menuButtons()) {
            if (b.enabled)
                out.push_back(b.tag);
        }
        return out;
    };
    // With nothing registered three entries stay enabled: "On-line", "WorkFlow" and the
    // priorities. They open web applications and need no registered screen. This relies on earlier
    // tests having removed their registrations.
    EXPECT_EQ(enabledTags(), (std::vector<int>{9400, 9400, 9500}));
    MenuScreens::registerScreen(MenuScreen::weekAgenda,
                                [](const MenuScreenRequest&) { return std::make_shared<PlainScreen>(u"Agenda"); });
    // The agenda's tag appears in slot order, ahead of the web entries, although it was enabled
    // last.
    EXPECT_EQ(enabledTags(), (std::vector<int>{9100, 9400, 9400, 9500}));

    // A disabled entry does nothing when pressed, not even the background change.
    showMenu();
    menu_->pressButton(menu_->menuButtons()[0]);
    EXPECT_EQ(front_->changeBacks, 0);
    // The one screen is the menu itself, so nothing was pushed on top of it.
    EXPECT_EQ(navigator_.stack(Pane::master).size(), 1u);
}

// The star ---------------------------------------------------------------------------------------------------------

TEST_F(MenuPaneTest, TheStarHasTwentyVerticesAtRadii76And62) {
    const ui::Path path = RootViewController::starPath();
    const auto& el = path.elements();
    ASSERT_EQ(el.size(), 22u);  // the start, twenty lines, the close
    const auto* start = std::get_if<ui::Path::MoveTo>(&el[0]);
    ASSERT_NE(start, nullptr);
    // The centre is (75, 75) and the path starts at the top on the outer radius, so y is 75 - 76 =
    // -1.
    EXPECT_NEAR(start->to.x, 75, 1e-9);
    EXPECT_NEAR(start->to.y, -1, 1e-9);
    // The start vertex gives dx = 0 and dy = 76, an angle of a quarter turn.
    double previous = std::numbers::pi / 2;
    for (std::size_t i = 1; i <= 20; ++i) {
        const auto* line = std::get_if<ui::Path::LineTo>(&el[i]);
        ASSERT_NE(line, nullptr) << i;
        // The differences run from the vertex to the centre, so a vertex is (75 - r cos a, 75 - r
        // sin a). The first line has r = 62 and a = 72 degrees and ends near (55.84, 16.03).
        const double dx = 75 - line->to.x, dy = 75 - line->to.y;
        // The path starts on the outer radius, so odd vertices are inner and even ones outer.
        // Vertex 20 is even and lands on the start again.
        EXPECT_NEAR(std::hypot(dx, dy), i % 2 == 1 ? 62 : 76, 1e-9) << i;
        // Each vertex is a tenth of a half turn on from the one before, clockwise on the screen.
        const double angle = std::atan2(dy, dx);
        // atan2 answers between minus pi and pi, so the falling angle jumps up by a full turn once
        // on the way round, at vertex 15 or 16 depending on rounding. There the difference is -1.9
        // pi, and adding 2 pi gives back the expected 0.1 pi.
        double step = previous - angle;
        while (step < 0)
            step += 2 * std::numbers::pi;
        EXPECT_NEAR(step, std::numbers::pi / 10, 1e-9) << i;
        previous = angle;
    }
    // The loop has already asserted that element 20 is a line, so the pointer needs no check of
    // its own. Twenty steps of a tenth of a half turn make one full turn.
    const auto* last = std::get_if<ui::Path::LineTo>(&el[20]);
    EXPECT_NEAR(last->to.x, 75, 1e-9);
    EXPECT_NEAR(last->to.y, -1, 1e-9);
    EXPECT_TRUE(std::holds_alternative<ui::Path::Close>(el[21]));
}

TEST_F(MenuPaneTest, TheStarIsFilledTopToBottomAndCarriesThePriorityText) {
    // A stored value of nullopt means that the key is absent, an empty string that it is present
    // without text. Both must show the fallback text. The pressed state changes the two colours
    // and not the text.
    struct Case {
        bool pressed;
        std::optional<std::u16string> stored;
        ui::Color from, to;
        std::u16string text;
    };
    const std::vector<Case> cases = {
        {false, std::nullopt, ui::Color::rgb(71, 123, 97), ui::Color::rgb(40, 95, 60), u"No está disponible"},
        {true, u"", ui::Color::rgb(10, 162, 82), ui::Color::rgb(0, 104, 16), u"No está disponible"},
        {false, u"Visitar 3 bares", ui::Color::rgb(71, 123, 97), ui::Color::rgb(40, 95, 60), u"Visitar 3 bares"},
    };
    for (const auto& c : cases) {
        // The defaults keep their value from one case to the next, so each case has to set or
        // remove the key itself.
        if (c.stored)
            defaults().setString(*c.stored, menu_keys::kPrioridadesText);
        else
            defaults().removeObjectForKey(menu_keys::kPrioridadesText);
        const auto list = RootViewController::getStarPressed(c.pressed);
        const auto gradients = list.all<ui::DrawGradient>();
        ASSERT_EQ(gradients.size(), 1u);
        EXPECT_EQ(gradients[0].start, c.from);
        EXPECT_EQ(gradients[0].end, c.to);
        // The outline is taller (152) than wide, so the gradient runs from its top (-1) to its bottom (151).
        EXPECT_NEAR(gradients[0].from.y, -1, 1e-9);
        EXPECT_NEAR(gradients[0].to.y, 151, 1e-9);
        // The widest outer vertices lie 72 degrees from the top, so the width is 2 * 76 * sin 72,
        // about 144.6, against a height of 152. The longer side sets the direction, and equal x
        // values make the gradient exactly vertical.
        EXPECT_DOUBLE_EQ(gradients[0].from.x, gradients[0].to.x);
        // Clip and stroke are checked by number alone; their order in the list is not tested.
        EXPECT_EQ(list.all<ui::DrawClip>().size(), 1u);
        EXPECT_EQ(list.all<ui::DrawStroke>().size(), 1u);
        const auto texts = list.all<ui::DrawText>();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, c.text);
        EXPECT_EQ(texts[0].rect, ui::Rect(16, 54, 120, 80));
        EXPECT_EQ(texts[0].font, ui::FontSpec::system(18));
        EXPECT_EQ(texts[0].color, ui::Color::white());
        EXPECT_EQ(texts[0].alignment, ui::TextAlignment::center);
    }
}

// Web applications -------------------------------------------------------------------------------------------------

TEST_F(MenuPaneTest, WebAddressesUseHttpsOnTheConfiguredServerAndItsHttpsPort) {
    struct Case {
        std::string settings;
        std::string base;
    };
    // The demo back end listens on the loopback host at a free HTTPS port, which its settings name.
    const std::vector<Case> cases = {
        {R"({"zyrservername": "127.0.0.1", "backend_https_port": "46817"})", "https://127.0.0.1:46817"},
        {R"({"zyrservername": "127.0.0.1"})", "https://127.0.0.1"},
        {R"({"zyrservername": "SRV.Example.ORG"})", "https://srv.example.org"}};
    // Without a stored GUID there is no priorities address at all, so it is set once for all
    // cases. It ends up unchanged in the guid parameter.
    defaults().setString(u"4f1c-77", menu_keys::kPrioridadesGuid);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        // The addresses come from static methods that read the settings when called, so rewriting
        // the settings is enough to move on to the next case. A missing port leaves the port out
        // of the address, and the host comes out in lower case.
        writeSettings(c.settings);
        EXPECT_EQ(RootViewController::urlAltaPdv(), c.base + "/kolvaetweb/ldap/Ldap_servlet");
        EXPECT_EQ(RootViewController::urlWorkFlow(), c.base + "/qor/bc/wa5_wa5/qor/zgw_movacconl/index.html");
        EXPECT_EQ(RootViewController::urlPrioridadesEnAccion(),
                  c.base + "/qor/bc/wa5_wa5/qor/zcrm_managerwa5/prioridadAccion.html?guid=4f1c-77");
    }
}

TEST_F(MenuPaneTest, WebApplicationsOpenTheContainerWithTheirRequestTypes) {
    writeSettings(R"({"zyrservername": "srv.example.org"})");
    // The priorities container depends on this value, and the pointer is asserted below before it
    // is used.
    defaults().setString(u"G1", menu_keys::kPrioridadesGuid);
    showMenu();
    const auto alta = menu_->contenedorAltaPDV();
    EXPECT_EQ(alta->tipoAplicacion, 0);
    EXPECT_EQ(alta->url, "https://srv.example.org/kolvaetweb/ldap/Ldap_servlet");
    EXPECT_EQ(menu_->contenedorWorkFlow()->tipoAplicacion, 6);
    const auto prioridades = menu_->contenedorPrioridadesEnAccion();
    ASSERT_TRUE(prioridades);
    EXPECT_EQ(prioridades->tipoAplicacion, 9);
    EXPECT_TRUE(prioridades->addTimestamp);
    EXPECT_TRUE(prioridades->gwAuthentication);
    EXPECT_FALSE(alta->addTimestamp);

    // "On-line" presents the registration page modally; it is no menu press that ends the start background.
    menu_->pressButton(menu_->menuButtons()[3]);
    // Slot 3 is "On-line" in the ZOLT/GC grid. It shares its tag with "WorkFlow", so the press is
    // made with the whole button rather than a tag.
    ASSERT_EQ(navigator_.modals().size(), 1u);
    EXPECT_EQ(navigator_.modals()[0]->className(), u"XoContenedorWeb");
    EXPECT_EQ(front_->changeBacks, 0);
}

TEST_F(MenuPaneTest, AMissingOrEmptyPriorityGuidShowsTheAlertInstead) {
    showMenu();
    std::vector<std::u16string> logged;
    objectlayer::MBOLogger::setSinkForTesting([&](const std::u16string& line) { logged.push_back(line); });
    // Two ways of having no GUID, the key absent and the key empty, must behave alike.
    for (const std::optional<std::u16string>& stored :
         {std::optional<std::u16string>{}, std::optional(std::u16string())}) {
        if (stored)
            defaults().setString(*stored, menu_keys::kPrioridadesGuid);
        else
            defaults().removeObjectForKey(menu_keys::kPrioridadesGuid);
        // Alerts add up, so they are cleared for the second pass to find exactly one again.
        alerts_.clear();
        EXPECT_FALSE(RootViewController::urlPrioridadesEnAccion());
        menu_->mostrarPrioridadesEnAccion();
        EXPECT_TRUE(navigator_.modals().empty());
        ASSERT_EQ(alerts_.shown().size(), 1u);
        EXPECT_EQ(alerts_.shown()[0].spec.title, u"Error");
        EXPECT_EQ(alerts_.shown()[0].spec.message,
                  u"Las prioridades en acción aún no están disponibles, por favor inténtelo en otro momento");
        EXPECT_EQ(alerts_.shown()[0].spec.buttons, std::vector<std::u16string>{u"Entendido"});
    }
    // The sink refers to the local vector, so it is detached before that vector goes out of scope.
    objectlayer::MBOLogger::setSinkForTesting(nullptr);
    ASSERT_FALSE(logged.empty());
    // Looks for the message inside the last line logged, so whatever else the logger puts on that
    // line doesn't matter.
    EXPECT_NE(logged.back().find(u"Error al mostrar las prioridades en acción, el GUID no está guardado"),
              std::u16string::npos);
}

// The start background -------------------------------------------------------------------------------------------

TEST_F(MenuPaneTest, TheFirstMenuPressEndsTheStartBackground) {
    registerAll();
    showMenu();
    // No background is set until a press, so the one found afterwards must come from the press.
    ASSERT_FALSE(surface_->background());
    menu_->navigate(menu_tags::kPuntosDeVenta);
    EXPECT_EQ(front_->changeBacks, 1);
    EXPECT_EQ(surface_->background(), XoColorSelector::backgroundColorImage());
    // Once changed, a press only sets the theme background again.
    surface_->setBackground(PatternColor{{u"Fondo_land.png"}});
    menu_->navigate(menu_tags::kDistribuidores);
    EXPECT_EQ(front_->changeBacks, 1);
    EXPECT_EQ(surface_->background(), XoColorSelector::backgroundColorImage());

    // The new showMenu() brings a front page whose count is 0 and whose changed() is false again.
    // That the count stays 0 therefore shows that this edition doesn't go through changeBack().
    useVariant(u"VOQ", u"GA");
    registerAll();
    showMenu();
    menu_->navigate(menu_tags::kPuntosDeVenta);
    EXPECT_EQ(front_->changeBacks, 0);
}

TEST_F(MenuPaneTest, MenuEntriesOpenListsInTheMenuPaneAndDetailsInTheRightPane) {
    registerAll();
    showMenu();
    menu_->navigate(menu_tags::kPuntosDeVenta);
    EXPECT_EQ(navigator_.top(Pane::master)->className(), u"PVRootView");
    const auto& pv = lastRequest(MenuScreen::pointOfSaleList);
    EXPECT_TRUE(pv.fromRoot);
    // A press in the menu asks for needToCatch = true; opening a partner through navigateToInter()
    // asks for false.
    EXPECT_EQ(pv.needToCatch, true);
    // Back to the menu, so that the next entry opens from the same state as the first.
    navigator_.pop(Pane::master, false);

    // The action list's request carries the screen on top of the right pane, so one is put there
    // before the press.
    navigator_.push(Pane::detail, std::make_shared<PlainScreen>(u"XoAccionDetalle"), false);
    menu_->navigate(menu_tags::kAcciones);
    EXPECT_EQ(lastRequest(MenuScreen::actionList).detail->className(), u"XoAccionDetalle");
    navigator_.pop(Pane::master, false);

    menu_->navigate(menu_tags::kAgenda);
    ASSERT_EQ(navigator_.modals().size(), 1u);
    EXPECT_EQ(navigator_.modals()[0]->className(), u"XoWeekCalendar");
    EXPECT_EQ(breadNames().back(), u"XoWeekCalendar");
    // The tags of the points of sale and the actions reached the front page; the agenda, which
    // opens as a modal, sent none.
    EXPECT_EQ(front_->pushedTags, (std::vector<int>{9000, 9300}));
}

// Overlays ---------------------------------------------------------------------------------------------------------

TEST_F(MenuPaneTest, TwoInitChargeInitGiveOneOverlay) {
    showMenu();
    post(u"initChargeInit");
    post(u"initChargeInit");
    // A second overlay would be more than a cosmetic matter: removeSyncView() takes away one view
    // per call and would leave the other covering the screen.
    ASSERT_EQ(surface_->subviews().size(), 1u);
    const auto& overlay = *surface_->subviews()[0];
    EXPECT_EQ(overlay.tag, 707000);
    // The trailing blanks belong to the text and are compared exactly.
    EXPECT_EQ(overlay.text, u"Sincronización diaria de los datos. Por favor no cierre la aplicación     ");
    EXPECT_EQ(overlay.background, PatternColor{{u"Fondo_land.png"}});
    EXPECT_EQ(overlay.frame, ui::Rect(0, 0, 1024, 768));
    ASSERT_TRUE(overlay.progressBar);
    // The bar keeps a margin of 10 on both sides, 1024 - 20 = 1004. The label starts 20 below the
    // bar's top, so the two overlap between 698 and 728.
    EXPECT_EQ(overlay.progressBar->frame, ui::Rect(10, 678, 1004, 50));
    EXPECT_DOUBLE_EQ(overlay.progressBar->progress, 0.01);
    EXPECT_EQ(overlay.labelFrame, ui::Rect(0, 698, 1024, 50));
}

TEST_F(MenuPaneTest, InPortraitTheOverlayGoesThroughTheFrontPageAndThePaneShowsThePopoverBackground) {
    struct Case {
        ui::Orientation orientation;
        int throughFrontPage;
        std::optional<PatternColor> background;
    };
    for (const auto& c : {Case{ui::Orientation::landscapeRight, 0, std::nullopt},
                          Case{ui::Orientation::portrait, 1, PatternColor{{u"back_popover.png"}}}}) {
        showMenu();
        // The orientation is set before the pane appears and before the overlay is shown, as both
        // the pane's background and the overlay's route depend on it.
        menu_->setOrientation(c.orientation);
        menu_->viewDidAppear();
        EXPECT_EQ(menu_->background(), c.background);
        menu_->showLoadingViewWithText(u"Cargando");
        EXPECT_EQ(front_->syncViewsAdded, c.throughFrontPage);
        ASSERT_EQ(surface_->subviews().size(), 1u);
        // Even in portrait the overlay keeps the landscape size.
        EXPECT_EQ(surface_->subviews()[0]->frame, ui::Rect(0, 0, 1024, 768));
    }
}

TEST_F(MenuPaneTest, ProgressReportsMoveTheBarTo45PercentUntilItIsFull) {
    showMenu();
    menu_->showLoadingViewWithText(u"Cargando");
    post(u"UPDATE_PROGRESS_BAR", platform::NumberBox::fromDouble(0.9));
    // The report takes effect once the loop has run, so the bar is read after the pump. A report
    // of 0.9 leaves it at 0.45.
    pump(0.05);
    ASSERT_TRUE(menu_->pView());
    EXPECT_DOUBLE_EQ(menu_->pView()->progress, 0.45);
    // A full bar stops listening.
    menu_->updateProgressBarB(1.5);
    // The value passed was 1.5, so progress is capped at 1.
    EXPECT_DOUBLE_EQ(menu_->pView()->progress, 1.0);
    post(u"UPDATE_PROGRESS_BAR");
    // Pumping gives an update the chance to run; if the menu still listened, the bar would leave 1
    // here.
    pump(0.05);
    EXPECT_DOUBLE_EQ(menu_->pView()->progress, 1.0);
}

TEST_F(MenuPaneTest, ControllerSyncWithoutObjectHidesTheOverlayAndKeepsOnSync) {
    showMenu();
    post(u"ControllerSyncStart", std::make_shared<platform::StringBox>(u"SyncGrpPdvData"));
    EXPECT_TRUE(menu_->onSync());
    menu_->showLoadingViewWithText(u"Cargando");
    // Removes the first overlay, the one with the progress bar, so that the next call has to
    // create another.
    front_->removeSyncView();  // the front page's removal is exercised separately below
    menu_->showLoadingViewWithText(u"Cargando");
    ASSERT_EQ(surface_->subviews().size(), 1u);
    // Without the front page's removal the overlay fades and goes by itself.
    menu_->setDetailViewController(nullptr);
    // Posted without an object, this hides the overlay but leaves onSync() true. The post with the
    // group name further down is what ends the synchronisation.
    post(u"ControllerSync");
    EXPECT_TRUE(menu_->onSync());
    // The overlay is still a subview while it fades; it goes once the 0.8 seconds have been
    // pumped.
    ASSERT_EQ(surface_->subviews().size(), 1u);
    EXPECT_TRUE(surface_->subviews()[0]->fadingOut);
    pump(0.8);
    EXPECT_TRUE(surface_->subviews().empty());
    // The later bar-less overlay: only the first one carried the bar.
    menu_->showLoadingViewWithText(u"Otra");
    EXPECT_FALSE(surface_->subviews()[0]->progressBar);

    // With the front page back, the overlay is removed through it at once, which is why no pump is
    // needed before the last check.
    menu_->setDetailViewController(front_.get());
    post(u"ControllerSync", std::make_shared<platform::StringBox>(u"SyncGrpPdvData"));
    EXPECT_FALSE(menu_->onSync());
    EXPECT_TRUE(surface_->subviews().empty());
}

TEST_F(MenuPaneTest, ADailySyncErrorEndsTheOverlayWithAnAlertOnlyWhileItShows) {
    showMenu();
    // No overlay is showing yet, so the error passes without an alert.
    post(u"XoDailySincError");
    EXPECT_TRUE(alerts_.shown().empty());
    menu_->showLoadingViewWithText(u"Cargando");
    post(u"XoDailySincError");
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].spec.message,
              u"Se ha producido un error en la sincronización. Contacte con el administrador");
    EXPECT_EQ(alerts_.shown()[0].spec.buttons, std::vector<std::u16string>{u"Aceptar"});
    // The alert comes at once, the overlay's removal after its fade. The wait matters for the last
    // post, which has to find no overlay and so leave the number of alerts at 1.
    pump(0.8);
    EXPECT_TRUE(surface_->subviews().empty());
    post(u"XoDailySincError");
    EXPECT_EQ(alerts_.shown().size(), 1u);
}

TEST_F(MenuPaneTest, TheSyncMessageShowsTheBannerAndFades) {
    showMenu();
    post(u"SYNC_KZ01_COMPLETED");
    EXPECT_EQ(front_->banners, 1);
    ASSERT_TRUE(menu_->syncMessage());
    EXPECT_EQ(menu_->syncMessage()->text, u"Se ha realizado la sincronización correctamente");
    EXPECT_EQ(menu_->syncMessage()->frame, ui::Rect(10, 595, 300, 50));
    // The alpha the message is heading for is checked, not its current one, as no time has been
    // pumped.
    EXPECT_DOUBLE_EQ(menu_->syncMessage()->targetAlpha, 1.0);
}

// Navigation -------------------------------------------------------------------------------------------------------

TEST_F(MenuPaneTest, APartnerOpenedFromTheAgendaReopensTheAgendaOnce) {
    registerAll();
    showMenu();
    // The second argument picks the list: "ZCRPDV" opens the points of sale with tag 9000,
    // "ZCRDIST" the distributors with tag 9200. The partner number is passed on as text and keeps
    // its leading zeros.
    menu_->navigateToInter(u"0000100", u"ZCRPDV");
    EXPECT_EQ(navigator_.top(Pane::master)->className(), u"PVRootView");
    EXPECT_EQ(lastRequest(MenuScreen::pointOfSaleList).needToCatch, false);
    ASSERT_EQ(front_->partners.size(), 1u);
    EXPECT_EQ(front_->partners[0], std::make_pair(9000, std::u16string(u"0000100")));

    navigator_.pop(Pane::master, false);  // back to the menu
    EXPECT_EQ(made(MenuScreen::weekAgenda), 1);
    // The menu makes itself known to the front page on this path.
    EXPECT_EQ(front_->controlador, menu_.get());
    navigator_.dismiss(navigator_.modals().at(0));
    // A second return to the menu, this time from an unrelated screen: the wish to reopen the
    // agenda was used up by the first return, so the count stays at 1.
    navigator_.push(Pane::master, std::make_shared<PlainScreen>(u"Other"), false);
    navigator_.pop(Pane::master, false);
    EXPECT_EQ(made(MenuScreen::weekAgenda), 1);

    menu_->navigateToInter(u"D42", u"ZCRDIST");
    EXPECT_EQ(navigator_.top(Pane::master)->className(), u"DSTBRootView");
    EXPECT_EQ(front_->partners.back(), std::make_pair(9200, std::u16string(u"D42")));
}

TEST_F(MenuPaneTest, LeavingAnActivityReopensTheAgendaUnlessItCameFromTheTaskList) {
    registerAll();
    struct Case {
        bool fromTaskList;
        int agendas;
    };
    for (const Case c : {Case{false, 1}, Case{true, 0}}) {
        SCOPED_TRACE(c.fromTaskList);
        // The requests outlive showMenu(), so without this the second pass would still count the
        // agenda of the first.
        requests_.clear();
        showMenu();
        menu_->setFromAlertDetail(c.fromTaskList);
        menu_->navigateToActivity(activities_.open);
        // The flag is cleared straight after the navigation to show that the menu took its value
        // over at that moment: fromTaskDetail() still reports it.
        menu_->setFromAlertDetail(false);
        EXPECT_EQ(menu_->fromTaskDetail(), c.fromTaskList);
        EXPECT_EQ(navigator_.top(Pane::master)->className(), u"XoActivityRoot");
        ASSERT_EQ(front_->details.size(), 1u);
        EXPECT_EQ(breadNames().back(), u"XoActivityDetail");
        // exit() comes before the pop and already clears fromTaskDetail(). The pop must
        // nevertheless reopen no agenda in the task list case.
        menu_->exit();
        EXPECT_FALSE(menu_->fromTaskDetail());
        navigator_.pop(Pane::master, false);
        EXPECT_EQ(made(MenuScreen::weekAgenda), c.agendas);
    }
}

TEST_F(MenuPaneTest, OnlyAnOpenActivityNotInE0003OpensWithTheTypeFlag) {
    registerAll();
    showMenu();
    struct Case {
        MenuActivity activity;
        bool flag;
    };
    // The flag needs both conditions. A2 is open but in E0003 and gets false, A3 has no state and
    // counts as not being in E0003, and C1 gets false for being closed whatever its state.
    const std::vector<Case> cases = {
        {{MenuActivity::Kind::open, u"A1", u"E0001"}, true},
        {{MenuActivity::Kind::open, u"A2", u"E0003"}, false},
        {{MenuActivity::Kind::open, u"A3", std::nullopt}, true},
        {{MenuActivity::Kind::closed, u"C1", u"E0002"}, false},
    };
    for (const auto& c : cases) {
        menu_->navigateToActivity(c.activity);
        const auto& r = lastRequest(MenuScreen::activityDetail);
        EXPECT_EQ(r.activity->id, c.activity.id);
        EXPECT_EQ(r.forActType, c.flag) << platform::u8(c.activity.id);
    }
}

TEST_F(MenuPaneTest, FromAnActivityToItsPartnerAndBackReopensTheActivity) {
    registerAll();
    showMenu();
    // "C1" is found by the closed lookup alone, so the menu remembers it as the closed activity
    // and leaves the open one empty.
    menu_->selectedNavigateToPDV(u"0000100", u"ZCRPDV", u"C1");
    EXPECT_EQ(menu_->title(), u"Atrás");
    EXPECT_FALSE(menu_->actActvSelected());
    ASSERT_TRUE(menu_->cloActvSelected());
    const auto& pv = lastRequest(MenuScreen::pointOfSaleList);
    EXPECT_EQ(pv.mostrarPrimerPDV, false);
    EXPECT_TRUE(pv.fromBackDetail);
    // Returning to the menu reopens the remembered activity in place of the agenda, and the memory
    // is emptied so that this happens once.
    navigator_.pop(Pane::master, false);
    EXPECT_EQ(navigator_.top(Pane::master)->className(), u"XoActivityRoot");
    EXPECT_EQ(made(MenuScreen::weekAgenda), 0);
    ASSERT_EQ(made(MenuScreen::activityDetail), 1);
    EXPECT_EQ(lastRequest(MenuScreen::activityDetail).activity->id, u"C1");
    EXPECT_FALSE(lastRequest(MenuScreen::activityDetail).forActType);
    EXPECT_FALSE(menu_->cloActvSelected());

    // An activity that is not on the device is not remembered; the partner still opens.
    menu_->selectedNavigateToPDV(u"D1", u"ZCRDIST", u"NOPE");
    EXPECT_FALSE(menu_->actActvSelected());
    EXPECT_FALSE(menu_->cloActvSelected());
    EXPECT_EQ(navigator_.top(Pane::master)->className(), u"DSTBRootView");
}

TEST_F(MenuPaneTest, BreadcrumbPositionOne) {
    registerAll();
    showMenu();
    // Two entries: only the popover and, while a dashboard is shown ("mando"), that dashboard go.
    setBread({u"XoWeekCalendar"});
    XoSettingController::changeStatusNav(u"mando");
    navigator_.present(std::make_shared<PlainScreen>(u"Dashboard"), ui::Presentation::fullScreen());
    navigator_.showPopover(std::make_shared<PlainScreen>(u"XoNavViewController"), {350, 350}, nullptr, {});
    menu_->navigateToIndex(1);
    EXPECT_FALSE(navigator_.popover());
    EXPECT_TRUE(navigator_.modals().empty());
    // Position 1 keeps entries 0 and 1, which is the whole list here, so it stays as it was and no
    // new agenda is requested.
    EXPECT_EQ(breadNames(), (std::vector<std::u16string>{u"UINavigationController", u"XoWeekCalendar"}));
    EXPECT_EQ(XoSettingController::statusNav(), u"mando");
    EXPECT_EQ(made(MenuScreen::weekAgenda), 0);

    // Four entries: back to the agenda with the list cut to two.
    setBread({u"XoWeekCalendar", u"PVController", u"PVComments"});
    // Gives the right pane a second screen; after the jump the front page alone must be left
    // there.
    navigator_.push(Pane::detail, std::make_shared<PlainScreen>(u"PVController"), false);
    menu_->navigateToIndex(1);
    EXPECT_EQ(breadNames(), (std::vector<std::u16string>{u"UINavigationController", u"XoWeekCalendar"}));
    EXPECT_EQ(XoSettingController::statusNav(), u"nomando");
    EXPECT_EQ(made(MenuScreen::weekAgenda), 1);
    EXPECT_EQ(navigator_.stack(Pane::detail).size(), 1u);
}

TEST_F(MenuPaneTest, BreadcrumbPositionFourGoesBackToTheActivityTab) {
    showMenu();
    struct Case {
        std::vector<std::u16string> bread;
        int pops;
        std::vector<std::u16string> after;
    };
    // With no activity tab in the list everything above the root goes, three screens in all. With
    // "PVActivities" at position 2 the jump stops there, and one pop removes the contacts screen
    // above it.
    const std::vector<Case> cases = {
        {{u"PVController", u"PVComments", u"PVContacts"}, 3, {u"UINavigationController"}},
        {{u"PVController", u"PVActivities", u"PVContacts"},
         1,
         {u"UINavigationController", u"PVController", u"PVActivities"}},
    };
    for (const auto& c : cases) {
        setBread(c.bread);
        // Brings the right pane back to the front page left over from the previous case. The pop
        // count is read after this, so the clearing isn't counted.
        navigator_.popTo(Pane::detail, 0, false);
        // The right pane mirrors the breadcrumb screen for screen, so the number of pops can be
        // compared with the entries dropped.
        for (const auto& name : c.bread)
            navigator_.push(Pane::detail, std::make_shared<PlainScreen>(name), false);
        const int before = navigator_.popCount(Pane::detail);
        menu_->navigateToIndex(4);
        EXPECT_EQ(navigator_.popCount(Pane::detail) - before, c.pops);
        EXPECT_EQ(breadNames(), c.after);
    }
}

TEST_F(MenuPaneTest, BreadcrumbPositionsZeroTwoAndThree) {
    showMenu();
    struct Case {
        const char* what;
        int position;
        std::vector<std::u16string> bread;
        // nullopt puts no tab screen on the stack; true or false adds one that gives this answer
        // to navPushed().
        std::optional<bool> tabsPushed;  // an activity tab screen in the right pane
        std::vector<std::u16string> after;
        int detailPops;
    };
    // In the last two cases position 3 is "PVActivities". Tabs that pushed nothing keep their
    // entry, so four entries remain; tabs that pushed lose it too, leaving three. Neither pops the
    // right pane. In the history case it is the other way round: one screen is popped and the list
    // stays whole.
    const std::vector<Case> cases = {
        {"home", 0, {u"PVController", u"PVComments"}, std::nullopt, {u"UINavigationController"}, 1},
        {"activity: back to the detail",
         2,
         {u"XoWeekCalendar", u"XoActivityDetail", u"PVContacts"},
         std::nullopt,
         {u"UINavigationController", u"XoWeekCalendar", u"XoActivityDetail"},
         1},
        {"activity: a trailing detail goes, then all but the first",
         2,
         {u"XoWeekCalendar", u"PVComments", u"XoActivityDetail"},
         std::nullopt,
         {u"UINavigationController"},
         1},
        {"history: one screen back",
         3,
         {u"PVController", u"PVActivityHistory"},
         std::nullopt,
         {u"UINavigationController", u"PVController", u"PVActivityHistory"},
         1},
        {"tabs that pushed nothing stay",
         3,
         {u"XoWeekCalendar", u"PVController", u"PVActivities", u"Y", u"Z"},
         false,
         {u"UINavigationController", u"XoWeekCalendar", u"PVController", u"PVActivities"},
         0},
        {"tabs that pushed go too",
         3,
         {u"XoWeekCalendar", u"PVController", u"PVActivities", u"Y", u"Z"},
         true,
         {u"UINavigationController", u"XoWeekCalendar", u"PVController"},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setBread(c.bread);
        navigator_.popTo(Pane::detail, 0, false);
        // The right pane holds this one screen above the front page however long the breadcrumb
        // is, so going home takes one pop although two entries are dropped.
        navigator_.push(Pane::detail, std::make_shared<PlainScreen>(u"PVController"), false);
        if (c.tabsPushed)
            navigator_.push(Pane::detail, std::make_shared<ActivityTabs>(*c.tabsPushed), false);
        const int before = navigator_.popCount(Pane::detail);
        // Set to true beforehand, so that finding false afterwards proves the jump cleared it.
        // Position 3 is left out of that check.
        menu_->setFromActivities(true);
        menu_->navigateToIndex(c.position);
        EXPECT_EQ(breadNames(), c.after);
        EXPECT_EQ(navigator_.popCount(Pane::detail) - before, c.detailPops);
        if (c.position != 3) {
            EXPECT_FALSE(menu_->fromActivities());
        }
    }
}

TEST_F(MenuPaneTest, AnsweringSiToTheSyncQuestionSynchronises) {
    showMenu();
    // Both answers are given in turn; a count of 1 at the end shows that "No" started nothing. The
    // answer is recognised by the button's text, so it has to match the caption.
    menu_->alertViewClickedButton(u"No");
    menu_->alertViewClickedButton(u"Si");
    EXPECT_EQ(front_->syncs, 1);
}

}  // namespace
}  // namespace app::testing
