// A play's table: its rows become the play's steps in order, over one state that each run of the play makes new
// (two runs of one play never share what a step remembers) and that the caller may give.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/main/plays/PlayTable.h"

namespace app {
namespace {

struct Remembered {
    int shown = 0;  // what a step would remember between its polls
};
using State = std::shared_ptr<Remembered>;

// The states that the shared rows were made over, in the order they were made.
std::vector<const Remembered*>& madeOver() {
    static std::vector<const Remembered*> states;
    return states;
}

PlayResult ownStep(PlayRun&, const State&) {
    return PlayResult::done();
}

PlayStep oneShared(const State& state) {
    madeOver().push_back(state.get());
    return {"one shared", [](PlayRun&) { return PlayResult::done(); }, 5};
}

std::vector<PlayStep> twoShared(const State& state) {
    madeOver().push_back(state.get());
    return {{"first of two", [](PlayRun&) { return PlayResult::done(); }},
            {"second of two", [](PlayRun&) { return PlayResult::done(); }}};
}

constexpr PlayRow<Remembered> kTable[] = {
    {"own step", ownStep, 900},
    {.step = oneShared},
    {.steps = twoShared},
};

std::vector<std::string> namesOf(const std::vector<PlayStep>& steps) {
    std::vector<std::string> names;
    for (const auto& s : steps)
        names.push_back(s.name);
    return names;
}

TEST(PlayTable, RowsBecomeStepsInOrderOverOneStateARun) {
    madeOver().clear();
    const auto first = playTable(kTable);
    EXPECT_EQ(namesOf(first), (std::vector<std::string>{"own step", "one shared", "first of two", "second of two"}));
    std::vector<double> limits;
    for (const auto& s : first)
        limits.push_back(s.limitSeconds);
    EXPECT_EQ(limits, (std::vector<double>{900, 5, PlayStep::kLimitSeconds, PlayStep::kLimitSeconds}));
    ASSERT_EQ(madeOver().size(), 2u);
    EXPECT_EQ(madeOver()[0], madeOver()[1]) << "the rows of one run share its state";

    const auto second = playTable(kTable);
    ASSERT_EQ(madeOver().size(), 4u);
    EXPECT_EQ(madeOver()[2], madeOver()[3]);
    EXPECT_NE(madeOver()[2], madeOver()[0]) << "a second run of the play shares the first one's state";

    const auto given = std::make_shared<Remembered>();
    (void)playTable(kTable, given);
    ASSERT_EQ(madeOver().size(), 6u);
    EXPECT_EQ(madeOver()[4], given.get());
    EXPECT_EQ(madeOver()[5], given.get());
}

}  // namespace
}  // namespace app
