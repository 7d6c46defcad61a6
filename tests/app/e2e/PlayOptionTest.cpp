// kolvaet-app-demo --play NAME: the option names a sequence of the registry; later screens add their own. kolvaet-app,
// which a rep runs, carries no plays and refuses the option.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/main/AppMain.h"
#include "app/main/plays/PlaySequences.h"

namespace app {
namespace {

// Turns a list of strings into the argc and argv that parseArguments expects, so each test can
// check the resulting options or error text without starting the application. The plays pointer
// chooses the program: the default is the demo's registry, and nullptr stands for kolvaet-app,
// which has none. The registry is reached through static calls and shared by the tests, so a
// sequence that one test adds can be seen by those that run after it.
AppOptions parse(std::vector<std::string> args, const AppPlays* plays = &PlaySequences::options()) {
    std::vector<char*> argv{const_cast<char*>("kolvaet-app-demo")};
    for (auto& a : args)
        argv.push_back(a.data());
    // The vector has no closing null pointer as main's argv does, so the count alone marks the
    // end.
    return parseArguments(static_cast<int>(argv.size()), argv.data(), plays);
}

TEST(PlayOption, NamesAKnownSequence) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
        std::optional<std::string> play;
    };
    // A missing name and an empty one are different errors: "--play" alone lacks its value, while
    // "" is looked up and reported as unknown. After either error play stays unset.
    const Case cases[] = {
        {{"--play", "pdv-list"}, "", "pdv-list"},
        {{"--play", "pdv-list", "--quit-after", "60"}, "", "pdv-list"},
        {{"--play"}, "--play needs the name of a sequence", std::nullopt},
        {{"--play", "lista"}, "--play: no sequence named \"lista\"", std::nullopt},
        {{"--play", ""}, "--play: no sequence named \"\"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto options = parse(c.args);
        EXPECT_EQ(options.error, c.error) << c.args.size();
        EXPECT_EQ(options.play, c.play);
    }
    const std::string demoUsage = usage(&PlaySequences::options());
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(demoUsage.rfind("usage: kolvaet-app-demo ", 0), 0u) << demoUsage;
    EXPECT_NE(demoUsage.find("[--play NAME]"), std::string::npos) << demoUsage;
    EXPECT_NE(demoUsage.find("(sequences: pdv-list, pdv-detail,"), std::string::npos) << demoUsage;
}

TEST(PlayOption, TheApplicationRefusesIt) {
    // Both forms give the same error, so without plays the refusal comes before any check for a
    // name.
    for (const auto& args : {std::vector<std::string>{"--play", "pdv-list"}, std::vector<std::string>{"--play"}}) {
        const auto options = parse(args, nullptr);
        EXPECT_EQ(options.error,
                  "--play: kolvaet-app carries no plays; kolvaet-app-demo plays them (scripts/run.sh --play NAME)");
        EXPECT_EQ(options.play, std::nullopt);
    }
    EXPECT_EQ(usage().find("--play"), std::string::npos) << usage();
    EXPECT_EQ(usage().find("sequences"), std::string::npos) << usage();
}

TEST(PlayOption, TheStallLogNamesAFile) {
    EXPECT_EQ(parse({"--play", "stalls", "--stall-log", "stalls.log"}).stallLog, std::filesystem::path("stalls.log"));
    EXPECT_EQ(parse({"--play", "stalls"}).stallLog, std::nullopt);
    EXPECT_EQ(parse({"--stall-log"}).error, "--stall-log needs a file");
    EXPECT_NE(usage().find("--stall-log FILE"), std::string::npos) << usage();
    // Unlike --play, this option is also accepted without plays.
    EXPECT_EQ(parse({"--stall-log", "stalls.log"}, nullptr).stallLog, std::filesystem::path("stalls.log"));
}

TEST(PlayOption, ASequenceAddedLaterIsPlayable) {
    EXPECT_FALSE(PlaySequences::contains("one-step-for-this-test"));
    PlaySequences::add("one-step-for-this-test", [] {
        return std::vector<PlayStep>{{"one step", [](PlayRun&) { return PlayResult::done(); }}};
    });
    EXPECT_EQ(parse({"--play", "one-step-for-this-test"}).play, "one-step-for-this-test");
    const auto names = PlaySequences::names();
    EXPECT_EQ(names.front(), "pdv-list");
    // The newest name comes last, so this holds only while nothing else is added after it.
    EXPECT_EQ(names.back(), "one-step-for-this-test");
    ASSERT_TRUE(PlaySequences::make("one-step-for-this-test"));
    EXPECT_EQ(PlaySequences::make("one-step-for-this-test")->size(), 1u);
    EXPECT_FALSE(PlaySequences::make("lista"));
}

}  // namespace
}  // namespace app
