// The demo back end's map tiles cover the map of every located point of sale of the demo data: the locator's map
// (705 x 455 points, 0.01 degrees around the point of sale) finds a served tile, or an ancestor of one, for every
// tile it shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/ui/MapModel.h"
#include "support/TestPaths.h"

namespace app::testing {
namespace {

namespace fs = std::filesystem;

TEST(DemoTilesTest, EveryDemoPointOfSaleLiesOnServedTiles) {
    const fs::path data = testpaths::demoDataDir;
    const std::regex coordinates(R"re("LATITUDE": "([-0-9.]+)",\s*"LONGITUDE": "([-0-9.]+)")re");
    int points = 0;
    for (const char* file : {"pdv.json", "pdv_on_demand.json"}) {
        std::ifstream in(data / file);
        ASSERT_TRUE(in) << file;
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        for (std::sregex_iterator it(s.begin(), s.end(), coordinates), end; it != end; ++it) {
            const ui::Coordinate at{std::stod((*it)[1].str()), std::stod((*it)[2].str())};
            if (at.latitude == 0 || at.longitude == 0)
                continue;  // no location: the locator shows its data error, not a map
            ui::MapModel map;
            map.setRegion({at, {0.01, 0.01}});
            const ui::Size view{705, 455};
            for (const auto& tile : map.visibleTiles(view)) {
                // The zoom the tiles are served at; the map enlarges them for closer zooms.
                const int levels = tile.key.zoom - 12;
                ASSERT_GE(levels, 0);
                ASSERT_LE(levels, ui::MapTiles::kMaxFallbackLevels);
                const ui::TileKey served = tile.key.ancestor(levels);
                const fs::path png = data / "pages" / "tiles" /
                                     (std::to_string(served.zoom) + "_" + std::to_string(served.x) + "_" +
                                      std::to_string(served.y) + ".png");
                EXPECT_TRUE(fs::is_regular_file(png)) << at.latitude << "," << at.longitude << ": " << png;
            }
            ++points;
        }
    }
    EXPECT_GE(points, 40);
}

}  // namespace
}  // namespace app::testing
