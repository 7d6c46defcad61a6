// docs/screens.md against the view registry of the running application: after the application's own
// registrations (its constructor makes them), every controller class with a widget of its own has a row on the
// page that names a view, and every row that names a view is for a class that has one registered. The registry
// answers by name only, so the names asked are every identifier-like u"..." literal of the application's sources
// and every name on the page. The rows that the registry cannot vouch for, those of the generic table, are held
// to the sources: the controller is a screen's class name (a `kClassName`), every other class the row names is
// declared in src/app and every path it names is there; and every file of the tests column of every row exists.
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

// The `quoted` pieces of a cell, in order.
std::vector<std::string> quotedIn(const std::string& cell) {
    std::vector<std::string> pieces;
    const std::regex quoted("`([^`]*)`");
    for (std::sregex_iterator it(cell.begin(), cell.end(), quoted), end; it != end; ++it)
        pieces.push_back((*it)[1].str());
    return pieces;
}

bool identifier(const std::string& text) {
    static const std::regex name("[A-Za-z_][A-Za-z0-9_]*");
    return std::regex_match(text, name);
}

// A row of the page: the controller's class name (the first `name` of its "controller" cell), what its "view"
// cell says, the other quoted pieces of its "controller" and "store" cells, and the files of its "tests" cell.
struct PageRow {
    int line = 0;
    std::string name;
    std::string view;
    std::vector<std::string> named;
    std::vector<std::string> tests;
};

// The rows of every table whose header has a "controller" and a "view" column, in the page's order.
std::vector<PageRow> screenRows(const std::string& page, std::vector<std::string>& problems) {
    std::vector<PageRow> rows;
    std::istringstream in(page);
    std::string line;
    int number = 0;
    int controllerColumn = -1;
    int viewColumn = -1;
    int storeColumn = -1;
    int testsColumn = -1;
    const std::regex firstName("`([A-Za-z_][A-Za-z0-9_]*)`");
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] != '|') {
            controllerColumn = viewColumn = storeColumn = testsColumn = -1;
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
                else if (name == "store")
                    storeColumn = static_cast<int>(i);
                else if (name == "tests")
                    testsColumn = static_cast<int>(i);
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
        const auto cell = [&cells](int column) {
            return column >= 0 && static_cast<std::size_t>(column) < cells.size()
                       ? cells[static_cast<std::size_t>(column)]
                       : std::string();
        };
        PageRow row{number, match[1].str(), trimmed(cell(viewColumn)), {}, quotedIn(cell(testsColumn))};
        auto named = quotedIn(controller);
        named.erase(named.begin());  // the controller's own name, found above
        for (const auto& piece : quotedIn(cell(storeColumn)))
            named.push_back(piece);
        row.named = std::move(named);
        rows.push_back(std::move(row));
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

// The screens' class names (`kClassName[] = u"..."`) and the classes and structs declared in the application's
// sources.
struct Declared {
    std::set<std::string> screens;
    std::set<std::string> classes;
};

Declared declaredInSources() {
    Declared declared;
    const std::regex screen("kClassName\\[\\]\\s*=\\s*u\"([A-Za-z_][A-Za-z0-9_]*)\"");
    const std::regex type("\\b(?:class|struct)\\s+([A-Za-z_][A-Za-z0-9_]*)(?=\\s*(?:final\\b|:|\\{))");
    for (const auto& entry : fs::recursive_directory_iterator(testpaths::appSourceDir)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
            continue;
        // Line by line, and only the lines that can hold either, so that the expressions read little.
        std::istringstream text(readFile(entry.path()));
        std::smatch match;
        for (std::string line; std::getline(text, line);) {
            if (line.find("kClassName") != std::string::npos && std::regex_search(line, match, screen))
                declared.screens.insert(match[1].str());
            if (line.find("class ") == std::string::npos && line.find("struct ") == std::string::npos)
                continue;
            for (std::sregex_iterator it(line.begin(), line.end(), type), end; it != end; ++it)
                declared.classes.insert((*it)[1].str());
        }
    }
    return declared;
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
    const auto pageRows = screenRows(page, problems);
    for (const auto& problem : problems)
        ADD_FAILURE() << problem;
    // A screen reached from two places has two rows; the first counts.
    std::map<std::string, PageRow> rows;
    for (const auto& row : pageRows)
        rows.try_emplace(row.name, row);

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

// The generic table's rows name classes that the registry does not know, and every row names its tests' files:
// a class renamed or removed, or a test file moved, leaves the page behind without either check above noticing.
TEST(ScreensPage, GenericTableRowsAndTestFilesExist) {
    const fs::path pageFile = fs::path(testpaths::docsDir) / "screens.md";
    const auto page = readFile(pageFile);
    ASSERT_FALSE(page.empty()) << pageFile;
    std::vector<std::string> problems;
    const auto rows = screenRows(page, problems);
    for (const auto& problem : problems)
        ADD_FAILURE() << problem;
    const Declared declared = declaredInSources();
    // The scan found the declarations at all.
    ASSERT_GT(declared.screens.size(), 80u);
    const fs::path sources = fs::path(testpaths::appSourceDir).parent_path();              // src/
    const fs::path tests = fs::path(testpaths::docsDir).parent_path() / "tests" / "app";  // what the tests cells name
    int generic = 0;
    int testFiles = 0;
    for (const auto& row : rows) {
        const std::string at = "docs/screens.md:" + std::to_string(row.line) + ": ";
        if (row.view == "generic table") {
            ++generic;
            if (!declared.screens.contains(row.name))
                ADD_FAILURE() << at << row.name << " is no screen's class name (no kClassName of src/app is it)";
            for (const auto& piece : row.named) {
                if (piece.find('/') != std::string::npos) {
                    if (!fs::exists(sources / piece))
                        ADD_FAILURE() << at << "src/" << piece << " does not exist";
                } else if (identifier(piece) && !declared.classes.contains(piece)) {
                    ADD_FAILURE() << at << "no class " << piece << " is declared in src/app";
                }
            }
        }
        for (const auto& file : row.tests) {
            ++testFiles;
            if (!fs::exists(tests / file))
                ADD_FAILURE() << at << "the test file tests/app/" << file << " does not exist";
        }
    }
    // The page was read as tables at all (it has some twenty rows of the generic table and a hundred test files).
    EXPECT_GT(generic, 10);
    EXPECT_GT(testFiles, 100);
}

}  // namespace
}  // namespace app
