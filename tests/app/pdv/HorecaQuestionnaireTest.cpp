// The Horeca questionnaire: the answer paths through the question tree with their segments and codes, the
// progress bar, and what closing hands to the segmentation screen.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pdv/PVQuestionStore.h"
#include "app/pdv/PVSegmSimulation.h"
#include "app/shell/ShellFixture.h"

namespace app::testing {
namespace {

using Opt = std::optional<std::u16string>;

// Counting the calls tells a hand-over of two empty values from no hand-over at all, which type
// and image alone could not show.
struct Recorder : PVSegmSimulationProtocol {
    int calls = 0;
    Opt type, image;
    void setTypeSeg(const Opt& t, const Opt& i) override {
        ++calls;
        type = t;
        image = i;
    }
};

class HorecaQuestionnaireTest : public ShellTest {
  protected:
    // The screen gets the address of the fixture's recorder, so one recorder serves all screens a
    // test opens and has to be cleared between them.
    std::shared_ptr<PVSegmSimulation> open() {
        auto s = std::make_shared<PVSegmSimulation>();
        s->setDelegate(&recorder);
        navigator_.present(s, ui::Presentation::formSheet({540, 620}));
        return s;
    }
    Recorder recorder;
};

struct Path {
    const char* name;
    std::vector<bool> answers;  // true: "SI"
    // As long as answers: the starting node counts, and the last answer leads to a result instead
    // of a node. For "no yes" the two answers are given at nodes 0 and 2.
    std::vector<int> nodes;     // the nodes shown, in order
    std::u16string result;
    Opt type;
    Opt image;  // nullopt: left unchanged; empty: cleared
};

TEST_F(HorecaQuestionnaireTest, EachPathEndsInItsSegmentWithItsCodes) {
    const std::vector<Path> paths{
        {"yes yes yes", {true, true, true}, {0, 1, 3}, u"Restaurante Conv.Plus", u"5", u"2"},
        {"no at every question",
         {false, false, false, false, false, false},
         {0, 2, 4, 5, 7, 9},
         u"Bar Convencional",
         u"1",
         u"3"},
        {"no yes", {false, true}, {0, 2}, u"Noche", u"4", u""},
        {"no no no yes yes",
         {false, false, false, true, true},
         {0, 2, 4, 5, 10},
         u"Cervecería Internacional ",
         u"11",
         std::nullopt},
        {"no no no yes no no no",
         {false, false, false, true, false, false, false},
         {0, 2, 4, 5, 10, 8, 11},
         u"Cervecería Convencional",
         u"3",
         u"3"},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.name);
        // Clears the previous path's values, so the count of one call below belongs to this path.
        recorder = {};
        const auto s = open();
        // A separate copy of the question tree supplies the expected text for whatever node the
        // screen says it is on.
        const PVQuestionStore store;
        // Starts with the node shown before any answer, which is 0 in each path.
        std::vector<int> seen{s->indexQuestion()};
        for (std::size_t i = 0; i < p.answers.size(); ++i) {
            EXPECT_FALSE(s->showsResult());
            EXPECT_EQ(s->text(), store.questionAtIndex(s->indexQuestion()).question);
            EXPECT_EQ(s->yesTitle(), u"SI");
            EXPECT_EQ(s->noTitle(), u"NO");
            EXPECT_TRUE(s->otherButtonHidden());
            p.answers[i] ? s->selectYes() : s->selectNo();
            // The answer that ends the path shows no further question, so its index is left out of
            // the list.
            if (!s->showsResult())
                seen.push_back(s->indexQuestion());
        }
        EXPECT_EQ(seen, p.nodes);
        // Stops here if the path has not ended, since the checks below read the result and not a
        // question.
        ASSERT_TRUE(s->showsResult());
        EXPECT_EQ(s->text(), p.result);
        EXPECT_TRUE(s->answersHidden());
        EXPECT_FLOAT_EQ(s->progress(), 1.0f);
        // The result is drawn large, white on the theme's title colour.
        const auto c = s->cell({0, 0});
        EXPECT_EQ(c.texts.at(0), p.result);
        ASSERT_TRUE(c.font.has_value());
        EXPECT_EQ(c.font->size, 30);
        EXPECT_EQ(c.textColor, ui::Color::white());

        s->closeModal();
        // Closing reports to the delegate once and also takes the sheet off the navigator.
        EXPECT_EQ(recorder.calls, 1);
        EXPECT_EQ(recorder.type, p.type);
        // Compares the optionals themselves, so an empty image code and an absent one count as
        // different results.
        EXPECT_EQ(recorder.image, p.image);
        EXPECT_TRUE(navigator_.modals().empty());
    }
}

// Progress depends on the node reached and not on the number of answers, so the steps are uneven.
TEST_F(HorecaQuestionnaireTest, ProgressFollowsTheNodeShown) {
    const auto s = open();
    EXPECT_FLOAT_EQ(s->progress(), 0.0f);
    EXPECT_EQ(s->cell({0, 0}).font->size, 20);
    // The answers no, no, no, yes lead from node 0 through 2, 4 and 5 to 10, and the expected
    // values belong to those nodes in turn.
    const std::vector<std::pair<bool, float>> steps{{false, 0.3f}, {false, 0.4f}, {false, 0.6f}, {true, 0.7f}};
    for (const auto& [yes, progress] : steps) {
        yes ? s->selectYes() : s->selectNo();
        EXPECT_FLOAT_EQ(s->progress(), progress);
    }
    s->selectYes();  // node 10: a final yes
    EXPECT_FLOAT_EQ(s->progress(), 1.0f);
    // After a result only closing is possible: further answers change nothing.
    s->selectNo();
    s->selectOther();
    EXPECT_EQ(s->text(), u"Cervecería Internacional ");
    EXPECT_EQ(s->type(), Opt(u"11"));
}

// Zero, one and two times "NO" stop at nodes 0, 2 and 4, none of which is a result. The delegate
// is still called once, with both values absent, so a receiver must accept that.
TEST_F(HorecaQuestionnaireTest, ClosingBeforeAResultHandsOverNothing) {
    for (int answered = 0; answered < 3; ++answered) {
        SCOPED_TRACE(answered);
        recorder = {};
        const auto s = open();
        for (int i = 0; i < answered; ++i)
            s->selectNo();
        s->closeModal();
        EXPECT_EQ(recorder.calls, 1);
        EXPECT_EQ(recorder.type, std::nullopt);
        EXPECT_EQ(recorder.image, std::nullopt);
    }
}

// Runs without the shell fixture because the tree is plain data that needs no screen or navigator.
TEST(HorecaQuestionTree, HasTwelveNumberedYesNoNodes) {
    const PVQuestionStore store;
    // Asserted first because the loop reads nodes 0 to 11 and a shorter tree would throw there.
    ASSERT_EQ(store.allQuestions().size(), 12u);
    for (int i = 0; i < 12; ++i) {
        // A node's number equals its index, which is what lets the path test compare indexQuestion
        // with node numbers.
        EXPECT_EQ(store.questionAtIndex(i).number, i);
        EXPECT_TRUE(store.questionAtIndex(i).optionsYesNo);
    }
    EXPECT_EQ(store.questionAtIndex(1).question,
              u"¿Abre el establecimiento exclusivamente en horario de comidas y cenas?");
    // The valid range is 0 to 11, so the first index past the end and a negative one both throw.
    // The cast to void drops the unused result.
    EXPECT_THROW((void)store.questionAtIndex(12), std::out_of_range);
    EXPECT_THROW((void)store.questionAtIndex(-1), std::out_of_range);
}

}  // namespace
}  // namespace app::testing
