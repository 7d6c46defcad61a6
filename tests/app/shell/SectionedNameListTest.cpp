// The sectioned list that the distributors' and the points of sale's lists share: its table over the contents and
// its sections, the search's single section, and the bounds of both.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/SectionedNameList.h"
#include "platform/dispatch/MainQueue.h"

namespace app {
namespace {

struct NamedRow {
    std::u16string name;
};
struct NamedSection {
    std::u16string title;
    std::vector<std::size_t> rows;
};

std::vector<NamedRow> byPart(const std::vector<NamedRow>& rows, std::u16string_view text) {
    std::vector<NamedRow> out;
    for (const auto& r : rows)
        if (r.name.find(text) != std::u16string::npos)
            out.push_back(r);
    return out;
}

using List = SectionedNameList<NamedRow, NamedSection>;

// Runs the main queue until the list's background work has come back (a hang ends the test).
void settle(const List& list) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (list.busy() && std::chrono::steady_clock::now() < limit)
        platform::MainQueue::runFor(platform::Interval(0.01));
    ASSERT_FALSE(list.busy()) << "the search never came back";
}

std::shared_ptr<const std::vector<NamedRow>> rows(std::vector<NamedRow> r) {
    return std::make_shared<const std::vector<NamedRow>>(std::move(r));
}

TEST(SectionedNameList, ASectionShowsOnlyTheRowsItsContentsHold) {
    auto alive = std::make_shared<bool>(true);
    List list(byPart, alive, "SectionedNameListTest", [] {});
    // The second section was computed for more rows than the contents hold now.
    list.setContents(rows({{u"Alfa"}, {u"Beta"}}), {{u"A", {0}}, {u"B", {1, 5}}});
    EXPECT_EQ(list.sectionTitles(), (std::vector<std::u16string>{u"A", u"B"}));
    const struct {
        ui::IndexPath path;
        const char16_t* name;  // null: no row
    } cases[] = {
        {{0, 0}, u"Alfa"}, {{1, 0}, u"Beta"}, {{1, 1}, nullptr}, {{1, 2}, nullptr},
        {{2, 0}, nullptr}, {{-1, 0}, nullptr}, {{0, -1}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.path.section) + "," + std::to_string(c.path.row));
        const NamedRow* row = list.rowAt(c.path);
        if (!c.name) {
            EXPECT_EQ(row, nullptr);
            continue;
        }
        ASSERT_TRUE(row);
        EXPECT_EQ(row->name, c.name);
    }
    EXPECT_EQ(list.numberOfSections(), 2);
    EXPECT_EQ(list.numberOfRows(2), 0);
    EXPECT_EQ(list.numberOfRows(-1), 0);
    ASSERT_TRUE(list.header(1));
    EXPECT_EQ(list.header(1)->title, u"B");
    EXPECT_FALSE(list.header(2));
}

TEST(SectionedNameList, TheSearchShowsItsResultInOneSectionWithoutHeaders) {
    auto alive = std::make_shared<bool>(true);
    int changes = 0;
    List list(byPart, alive, "SectionedNameListTest", [&] { ++changes; });
    list.setContents(rows({{u"Bar Sol"}, {u"Mesón"}, {u"Bar Luna"}}), {{u"B", {0, 2}}, {u"M", {1}}});
    list.editSearch(u"Bar");
    EXPECT_TRUE(list.searchOn());
    EXPECT_TRUE(list.busy());
    settle(list);
    EXPECT_EQ(changes, 2) << "the edit, then the result";
    EXPECT_EQ(list.numberOfSections(), 1);
    EXPECT_EQ(list.numberOfRows(0), 2);
    EXPECT_EQ(list.numberOfRows(1), 0);
    EXPECT_FALSE(list.header(0));
    ASSERT_TRUE(list.rowAt({0, 1}));
    EXPECT_EQ(list.rowAt({0, 1})->name, u"Bar Luna");
    EXPECT_EQ(list.rowAt({0, 2}), nullptr);

    // A result still out when the text changes is dropped.
    list.editSearch(u"Mes");
    list.editSearch(u"Luna");
    settle(list);
    EXPECT_EQ(changes, 5) << "two edits and the last text's result";
    ASSERT_EQ(list.searchResult().size(), 1u);
    EXPECT_EQ(list.searchResult()[0].name, u"Bar Luna");
    list.stopSearch(true);
    EXPECT_EQ(list.searchText(), u"Luna");
    EXPECT_EQ(list.numberOfSections(), 2);
    list.stopSearch(false);
    EXPECT_EQ(list.searchText(), u"");
    list.editSearch(u"");
    EXPECT_FALSE(list.searchOn());
    EXPECT_FALSE(list.busy());
}

}  // namespace
}  // namespace app
