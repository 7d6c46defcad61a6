// The sales-front change screen: the fronts a role may change to, the approval step with its summary and
// comment, and what "Confirmar" hands to the owner.
#include <gtest/gtest.h>

#include "DetailFixture.h"
#include "app/pdv/XoCambioFrente.h"

namespace app {
namespace {

using testing::DetailTest;

// The lists are compared with their order, which is also the order of the rows on the screen: for
// RC under ZOLT and GC, RF comes first, then RP, then FA.
TEST(PdvFrontChange, PossibleFrontsByModeRoleAndCurrentFront) {
    struct Case {
        std::u16string mode, role, current;
        std::vector<std::u16string> fronts;
    };
    // No single column decides the result: FA offers nothing to GC but RF and RC to GA under ZOLT,
    // and nothing to GA under VOQ. An unknown mode such as "OTRO" gives an empty list.
    const std::vector<Case> cases = {
        {u"ZOLT", u"GC", u"RC", {u"RF", u"RP", u"FA"}},
        {u"VOQ", u"GC", u"RP", {u"FC", u"RC"}},
        {u"ZOLT", u"GC", u"RF", {u"RC", u"FA"}},
        {u"VOQ", u"GC", u"FC", {u"RP"}},
        {u"ZOLT", u"GC", u"FA", {}},
        {u"ZOLT", u"GA", u"FA", {u"RF", u"RC"}},
        {u"VOQ", u"GA", u"FA", {}},
        {u"ZOLT", u"GA", u"RC", {}},
        {u"OTRO", u"GC", u"RC", {}},
    };
    for (const auto& c : cases) {
        // Copying char16_t units into a char string works here because the codes are plain ASCII.
        SCOPED_TRACE(std::string(c.mode.begin(), c.mode.end()) + " " + std::string(c.role.begin(), c.role.end()) + " " +
                     std::string(c.current.begin(), c.current.end()));
        EXPECT_EQ(XoCambioFrente::codigosPosibles(c.mode, c.role, c.current), c.fronts);
    }
}

// The owner as the header is to the screen: it gives the current front and records what it is handed.
class Owner : public XoCambioFrenteDelegado {
  public:
    explicit Owner(std::u16string front) : front_(std::move(front)) {}
    std::optional<std::u16string> obtenerFrenteActual() override { return front_; }
    // Only records the call; front_ stays as it was, so the owner goes on reporting the old front
    // after a confirmation.
    void cambiarFrente(const std::optional<std::u16string>& code, bool wf,
                       const std::optional<std::u16string>& comment) override {
        calls.push_back({code, wf, comment});
    }
    struct Call {
        std::optional<std::u16string> code;
        bool wf;
        std::optional<std::u16string> comment;
    };
    std::vector<Call> calls;

  private:
    std::u16string front_;
};

class FrontChangeScreen : public DetailTest {
  protected:
    // Builds the screen from the catalogue rows in the store at this moment, so a test that
    // changes them does so before opening. The owner is set before the screen is presented.
    std::shared_ptr<XoCambioFrente> open(Owner& owner) {
        auto screen = std::make_shared<XoCambioFrente>(store_->frontRows);
        screen->setDelegado(&owner);
        navigator_.present(screen, ui::Presentation::formSheet(XoCambioFrente::kSheetSize));
        return screen;
    }
    // Looks the row up by code because its position depends on mode, role and current front: from
    // RC, RP is row 1 and FA row 2. Gives -1 for a front that is not offered.
    static int rowOf(const XoCambioFrente& s, std::u16string_view code) {
        const auto& f = s.frentesPosibles();
        for (std::size_t i = 0; i < f.size(); ++i)
            if (f[i].code == code)
                return static_cast<int>(i);
        return -1;
    }
};

TEST_F(FrontChangeScreen, ShowsTheCurrentFrontAndThePossibleOnes) {
    Owner owner(u"RC");
    auto s = open(owner);
    EXPECT_EQ(s->cell({0, 0}).texts, std::vector<std::u16string>{u"Recuperación Cliente"});
    // The three targets of RC for ZOLT and GC; only Activación carries the second text that
    // announces the approval.
    ASSERT_EQ(s->numberOfRows(1), 3);
    EXPECT_EQ(s->cell({1, 0}).texts, std::vector<std::u16string>{u"Rentabilización Frente"});
    EXPECT_EQ(s->cell({1, 1}).texts, std::vector<std::u16string>{u"Red de Preventa"});
    EXPECT_EQ(s->cell({1, 2}).texts, (std::vector<std::u16string>{u"Activación", u"Requiere Aprobación"}));
    EXPECT_EQ(s->header(0)->title, u"Frente Actual");
    EXPECT_EQ(s->header(1)->title, u"Nuevo Frente");
    EXPECT_FALSE(s->confirmarVisible());
    // The current front cannot be chosen.
    s->tapRow({0, 0});
    EXPECT_FALSE(s->seleccion());

    // A front the catalogue lacks is left out.
    store_->frontRows.erase(store_->frontRows.begin() + 4);  // "RP"
    Owner owner2(u"RC");
    auto s2 = open(owner2);
    EXPECT_EQ(s2->numberOfRows(1), 2);
}

TEST_F(FrontChangeScreen, SummaryTexts) {
    struct Case {
        std::u16string from, to, summary;
    };
    // The two differ in the word "Frente": it is put before "Recuperación Cliente", which lacks
    // it, but not before "Rentabilización Frente", which has it already. Both go to FA, since the
    // summary belongs to the approval step.
    const std::vector<Case> cases = {
        {u"RC", u"FA", u"Cambio de Frente Recuperación Cliente a Activación"},
        {u"RF", u"FA", u"Cambio de Rentabilización Frente a Activación"},
    };
    for (const auto& c : cases) {
        Owner owner(c.from);
        auto s = open(owner);
        s->tapRow({1, rowOf(*s, c.to)});
        EXPECT_EQ(s->step(), XoCambioFrente::Step::request);
        EXPECT_EQ(s->resumen(), c.summary);
        // Section 0 held the current front before the tap; in the request step the same row holds
        // the summary.
        EXPECT_EQ(s->cell({0, 0}).texts.at(0), c.summary);
        // The summary is read, not chosen: a tap on it shows no highlight.
        EXPECT_FALSE(s->cell({0, 0}).selectable);
        EXPECT_EQ(s->header(0)->title, u"Petición");
        EXPECT_EQ(s->header(1)->title, u"Comentario");
    }
}

TEST_F(FrontChangeScreen, WhatConfirmHandsOver) {
    struct Case {
        const char* what;
        std::u16string to;
        std::optional<std::u16string> typed;
        bool wf;
        std::optional<std::u16string> comment;
    };
    // An empty comment and a null one mean different things to the owner: the first comes with an
    // approval request left blank, the second with a direct change.
    const std::vector<Case> cases = {
        {"approval, nothing typed: an empty comment", u"FA", std::nullopt, true, u""},
        {"approval with a comment", u"FA", u"Cliente nuevo en la zona", true, u"Cliente nuevo en la zona"},
        {"direct change: no comment", u"RP", std::nullopt, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Owner owner(u"RC");
        auto s = open(owner);
        s->tapRow({1, rowOf(*s, c.to)});
        EXPECT_TRUE(s->confirmarVisible());
        // Choosing FA moves on to the request step, choosing RP stays on the list of fronts;
        // confirming is possible in both.
        EXPECT_EQ(s->step(), c.wf ? XoCambioFrente::Step::request : XoCambioFrente::Step::fronts);
        if (c.typed) {
            s->comentarioBegin();
            s->textChanged(XoCambioFrente::kCommentField, *c.typed);
        }
        s->cambiarFrente();
        // The count is asserted first, as the lines below index the first call.
        ASSERT_EQ(owner.calls.size(), 1u);
        EXPECT_EQ(owner.calls[0].code, c.to);
        EXPECT_EQ(owner.calls[0].wf, c.wf);
        EXPECT_EQ(owner.calls[0].comment, c.comment);
        EXPECT_TRUE(navigator_.modals().empty());
    }
}

TEST_F(FrontChangeScreen, ModifyingTheRequestAndClosing) {
    Owner owner(u"RC");
    auto s = open(owner);
    s->tapRow({1, rowOf(*s, u"FA")});
    // Going back drops the choice as well as the step, so nothing can be confirmed until a row is
    // tapped again.
    s->volverAtras();
    EXPECT_EQ(s->step(), XoCambioFrente::Step::fronts);
    EXPECT_FALSE(s->seleccion());
    EXPECT_FALSE(s->confirmarVisible());
    // Choosing a row twice deselects it.
    s->tapRow({1, rowOf(*s, u"RP")});
    s->tapRow({1, rowOf(*s, u"RP")});
    EXPECT_FALSE(s->confirmarVisible());
    s->cambiarFrente();  // nothing chosen
    s->cerrarVista();
    // Neither confirming without a choice nor closing reaches the owner.
    EXPECT_TRUE(owner.calls.empty());
    EXPECT_TRUE(navigator_.modals().empty());
}

TEST_F(FrontChangeScreen, WithNoPossibleFrontNothingCanBeConfirmed) {
    Owner owner(u"FA");  // "GC" of the default build: none
    use(u"ZOLT", u"GC");
    auto s = open(owner);
    EXPECT_EQ(s->numberOfRows(0), 1);
    EXPECT_EQ(s->numberOfRows(1), 0);
    // Section 1 has no rows, so this tap names a row that doesn't exist and must be ignored.
    s->tapRow({1, 0});
    EXPECT_FALSE(s->confirmarVisible());
}

// Through the header: "Cambio de Frente" presents the screen, and its confirmation reaches the head row.
TEST_F(FrontChangeScreen, TheHeaderRecordsWhatTheScreenConfirms) {
    use(u"ZOLT", u"GC");
    addFull(testing::head(u"0000100001", u"Bar Sol", u"RC"));
    PVController detail(false, u"0000100001");
    detail.headerController()->tapButton(PdvHeaderButton::Action::cambioFrente);
    ASSERT_EQ(navigator_.modals().size(), 1u);
    // The navigator holds plain screens; the cast gives null if the header presented something
    // else, which the ASSERT catches before use.
    auto s = std::dynamic_pointer_cast<XoCambioFrente>(navigator_.modals()[0]);
    ASSERT_TRUE(s);
    s->viewDidLoad();
    s->tapRow({1, rowOf(*s, u"FA")});
    s->cambiarFrente();
    ASSERT_EQ(store_->changes.size(), 1u);
    EXPECT_TRUE(store_->changes[0].change.workflow);
    EXPECT_EQ(store_->changes[0].change.comment, u"");
    // A change that needs approval only flags the head row: frenteCod is still RC, not the FA that
    // was asked for.
    EXPECT_EQ(store_->own[u"0000100001"].flagWf, u"X");
    EXPECT_EQ(store_->own[u"0000100001"].frenteCod, u"RC");
}

}  // namespace
}  // namespace app
