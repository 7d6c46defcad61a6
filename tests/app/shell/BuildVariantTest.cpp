// The company mode and user role chosen at run time ("MODE/ROLE" of kolvaet-app --variant): the four editions the
// screens know, and a refusal in one sentence for anything else.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/shell/BuildVariant.h"
#include "platform/text/Utf.h"

namespace app {
namespace {

TEST(BuildVariantTest, AChoiceIsAModeAndARoleTheScreensKnow) {
    struct Case {
        std::string text;
        std::optional<std::pair<std::u16string, std::u16string>> choice;  // mode and role; nullopt: refused
    };
    const Case cases[] = {
        {"ZOLT/GC", std::pair{u"ZOLT", u"GC"}},
        {"ZOLT/GA", std::pair{u"ZOLT", u"GA"}},
        {"VOQ/GC", std::pair{u"VOQ", u"GC"}},
        {"VOQ/GA", std::pair{u"VOQ", u"GA"}},
        // The screens compare the values exactly: another spelling is another edition, which none shows.
        {"voq/ga", std::nullopt},
        {"Zolt/GC", std::nullopt},
        {"VOQ", std::nullopt},
        {"VOQ/", std::nullopt},
        {"/GA", std::nullopt},
        {"VOQ/GA/GC", std::nullopt},
        {"VOQ GA", std::nullopt},
        {" VOQ/GA", std::nullopt},
        {"ABC/GA", std::nullopt},
        {"VOQ/XX", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error = "left from before";
        const auto choice = BuildVariant::parseChoice(c.text, error);
        if (c.choice) {
            ASSERT_TRUE(choice);
            EXPECT_EQ(choice->companyMode, c.choice->first);
            EXPECT_EQ(choice->userRole, c.choice->second);
            EXPECT_EQ(error, "");
        } else {
            EXPECT_FALSE(choice);
            // One sentence that names the option, the text given and what is accepted.
            EXPECT_NE(error.find("--variant"), std::string::npos) << error;
            EXPECT_NE(error.find("\"" + c.text + "\""), std::string::npos) << error;
            EXPECT_NE(error.find("ZOLT or VOQ"), std::string::npos) << error;
            EXPECT_NE(error.find("GC or GA"), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        }
    }
}

TEST(BuildVariantTest, AChoiceChangesTheModeAndTheRoleOnly) {
    const BuildVariant build = BuildVariant::ofThisBuild();
    std::string error;
    const auto choice = BuildVariant::parseChoice("VOQ/GA", error);
    ASSERT_TRUE(choice);
    const BuildVariant chosen = build.with(*choice);
    EXPECT_EQ(chosen.companyMode, u"VOQ");
    EXPECT_EQ(chosen.userRole, u"GA");
    EXPECT_FALSE(chosen.isZolt());
    EXPECT_EQ(chosen.environment, build.environment);
    EXPECT_EQ(chosen.model, build.model);
    EXPECT_EQ(chosen.applicationId, build.applicationId);
    EXPECT_EQ(chosen.bundleVersion, build.bundleVersion);
}

}  // namespace
}  // namespace app
