// Every image name the application's sources use resolves to one of our own drawings, never to the placeholder,
// and so does every name of the list the screens draw from (the names of the screens still to come included).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "app/resources/AppImages.h"
#include "platform/text/Utf.h"
#include "platform/ui/ImageTable.h"
#include "support/TestPaths.h"

namespace app::testing {
namespace {

namespace fs = std::filesystem;

// The image names written as UTF-16 literals (u"....png") in the sources under src/app, except the image table
// itself; a name in a comment or a plain "..." literal (a file the program writes) does not count.
std::set<std::string> imageNamesInSources() {
    const fs::path root = testpaths::appSourceDir;
    const std::regex literal(R"re(u"([A-Za-z0-9_@~.+-]+\.png)")re");
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
            continue;
        if (fs::relative(entry.path(), root).begin()->string() == "resources")
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        for (std::sregex_iterator it(s.begin(), s.end(), literal), end; it != end; ++it)
            names.insert((*it)[1].str());
    }
    return names;
}

TEST(AppImagesTest, EveryImageNameOfTheSourcesIsListedAndDrawnByUs) {
    registerAppImages();
    const auto used = imageNamesInSources();
    // The menu's tiles, the banner's looks and the backgrounds are among them: the scan found the sources.
    ASSERT_GE(used.size(), 25u);
    const auto& listed = appImageNames();
    for (const auto& name : used) {
        const std::u16string u16 = platform::u16(name);
        EXPECT_TRUE(ui::ImageTable::resolves(u16)) << name;
        EXPECT_NE(std::find(listed.begin(), listed.end(), u16), listed.end()) << name << " is not in appImageNames()";
    }
}

TEST(AppImagesTest, EveryListedNameResolvesThePressedStatesThroughTheirBase) {
    registerAppImages();
    for (const auto& name : appImageNames()) {
        EXPECT_TRUE(ui::ImageTable::resolves(name)) << platform::u8(name);
    }
    // Names as the screens spell them: pressed states whose base differs in more than the suffix, a name without
    // its extension, one with it twice.
    struct Case {
        const char16_t* name;
        std::optional<std::u16string> base;
    };
    const Case cases[] = {
        {u"B_Mi_Cartera_Upon.png", u"B_MI_Cartera.png"},
        {u"B_Mi_Cartera_Upon_VOQ.png", u"B_MI_Cartera_VOQ.png"},
        {u"B_Mis_Actividades_Upon_VOQ.png", u"B_Mis_Actividades_VOQ.png"},
        {u"workflow_1_pulsado.png", u"workflow_1_normal.png"},
        {u"button_editar_black_hit.png", u"button_editar_black_Normal.png"},
        {u"button_mas_info_black_hit.png", u"button_mas_info_black_Normal.png"},
        {u"BPDV_AAEE_press.png", u"BPDV_AAEE.png"},
        {u"Next_Button_Upon.png", u"Next_Button.png"},
        {u"3gris", std::nullopt},
        {u"reiniciar_filtro.png.png", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ui::ImageTable::pressedBase(c.name), c.base) << platform::u8(c.name);
        EXPECT_TRUE(ui::ImageTable::resolves(c.name)) << platform::u8(c.name);
        if (c.base) {
            EXPECT_FALSE(ui::ImageTable::find(c.name))
                << "a pressed state is its base tinted, not a drawing of its own";
        }
    }
    EXPECT_FALSE(ui::ImageTable::resolves(u"B_Unknown.png"));
    EXPECT_FALSE(ui::ImageTable::resolves(u"B_Unknown"));
}

}  // namespace
}  // namespace app::testing
