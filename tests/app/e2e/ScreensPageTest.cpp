// docs/screens.md against the view registry of the running application: after the application's own
// registrations (its constructor makes them), every controller class with a widget of its own has a row on the
// page that names a view, and every row that names a view is for a class that has one registered. The registry
// answers by name only, so the names asked are every identifier-like u"..." literal of the application's sources
// and every name on the page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/e2e/AppHomeFixture.h"
#include "app/main/AppMain.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/ViewRegistry.h"
#include "support/TestPaths.h"

namespace app {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> cellsOf(const std::string& row) {
    std::vector<std::string> cells;
    std::string cell;
    for (std::size_t i = 1; i < row.size(); ++i) {  // past the leading '|'
        if (row[i] == '|') {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell += row[i];
        }
    }
    return cells;
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    const auto last = s.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

// A row of the page: the controller's class name (the first `name` of its "controller" cell) and what its
// "view" cell says.
struct PageRow {
    int line = 0;
    std::string view;
};

// The rows of every table whose header has a "controller" and a "view" column, by class name.
std::map<std::string, PageRow> screenRows(const std::string& page, std::vector<std::string>& problems) {
    std::map<std::string, PageRow> rows;
    std::istringstream in(page);
    std::string line;
    int number = 0;
    int controllerColumn = -1;
    int viewColumn = -1;
    const std::regex firstName("`([A-Za-z_][A-Za-z0-9_]*)`");
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] != '|') {
            controllerColumn = viewColumn = -1;
            continue;
        }
        const auto cells = cellsOf(line);
        if (controllerColumn < 0) {
            for (std::size_t i = 0; i < cells.size(); ++i) {
                const auto name = trimmed(cells[i]);
                if (name == "controller")
                    controllerColumn = static_cast<int>(i);
                else if (name == "view")
                    viewColumn = static_cast<int>(i);
            }
            if (viewColumn < 0)
                controllerColumn = -1;
            continue;
        }
        if (trimmed(cells[0]).starts_with("---") || static_cast<int>(cells.size()) <= viewColumn)
            continue;
        std::smatch match;
        const auto& controller = cells[static_cast<std::size_t>(controllerColumn)];
        if (!std::regex_search(controller, match, firstName)) {
            problems.push_back("docs/screens.md:" + std::to_string(number) + ": the row names no controller class");
            continue;
        }
        // A screen reached from two places has two rows; the first counts.
        rows.try_emplace(match[1].str(), PageRow{number, trimmed(cells[static_cast<std::size_t>(viewColumn)])});
    }
    return rows;
}

// Every identifier-like u"..." literal in the application's sources.
std::set<std::string> namesInSources() {
    std::set<std::string> names;
    const std::regex literal("u\"([A-Za-z_][A-Za-z0-9_]*)\"");
    for (const auto& entry : fs::recursive_directory_iterator(testpaths::appSourceDir)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
            continue;
        const auto text = readFile(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it)
            names.insert((*it)[1].str());
    }
    return names;
}

// What a view cell says when the class has no widget of its own.
bool sharedView(const std::string& view) {
    return view == "generic table" || view == "title only";
}

// The web screens have their widget only where Qt WebEngine is installed.
bool webOnly(const std::string& view) {
    return view.find("WebEngine") != std::string::npos;
}

class ScreensPageTest : public testing::AppHomeTest {
  protected:
    void SetUp() override { useNewHome("screens-page"); }
};

TEST_F(ScreensPageTest, NamesEveryRegisteredScreenAndNoOther) {
    AppOptions options;
    options.startSeconds = 0.1;
    KolvaetApp app(options);  // makes the application's view registrations

    const fs::path pageFile = fs::path(testpaths::docsDir) / "screens.md";
    const auto page = readFile(pageFile);
    ASSERT_FALSE(page.empty()) << pageFile;
    std::vector<std::string> problems;
    const auto rows = screenRows(page, problems);
    for (const auto& problem : problems)
        ADD_FAILURE() << problem;

    auto names = namesInSources();
    for (const auto& [name, row] : rows)
        names.insert(name);
    std::set<std::string> registered;
    for (const auto& name : names) {
        if (ui::qt::ViewRegistry::contains(platform::u16(name)))
            registered.insert(name);
    }
    // The scan found the registrations at all (the application registers some sixty).
    ASSERT_GT(registered.size(), 40u);

    for (const auto& name : registered) {
        const auto row = rows.find(name);
        if (row == rows.end())
            ADD_FAILURE() << "docs/screens.md has no row for " << name
                          << ", which has a view of its own registered: add its row (title, controller, view, "
                             "store, tests)";
        else if (sharedView(row->second.view))
            ADD_FAILURE() << "docs/screens.md:" << row->second.line << ": " << name << " has a view of its own "
                          << "registered, but its row says \"" << row->second.view << "\"";
    }
    for (const auto& [name, row] : rows) {
        if (!sharedView(row.view) && !webOnly(row.view) && !registered.contains(name))
            ADD_FAILURE() << "docs/screens.md:" << row.line << ": " << name << " is given the view \"" << row.view
                          << "\", but no view is registered for that class";
    }
}

}  // namespace
}  // namespace app
