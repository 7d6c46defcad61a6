// The rows of a list screen of the menu pane in sections by initial, with the name search above them: the
// distributors' list and the points of sale's list each hold one. The screen reads its rows (off the main thread)
// and hands them over with their sections; the list answers the table's questions for them, or for the search's
// result while a search is on (one section, no headers), and draws the section headers and the search field as both
// screens show them. A section's index that no longer names a row of the contents (a section computed for earlier
// rows) shows no row.
//
// The search field's edits come to the list, whose search runs as searchNamesInBackground() runs it: each edit of
// the text takes a new generation, and a result for an older one is dropped.
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/shell/ListNameSearch.h"
#include "platform/ui/Table.h"
#include "platform/ui/TextField.h"

namespace app {

// The header of a section titled `title`: the title in the titles' colour across the menu pane.
ui::HeaderModel sectionedListHeader(const std::u16string& title);
// The search field above the rows, beside the filter button.
ui::TextFieldModel sectionedListSearchField(std::u16string id, std::u16string text, std::u16string placeholder);

// `Section` has a `title` and `rows`, indexes into the contents.
template <typename Row, typename Section>
class SectionedNameList {
  public:
    using Rows = ListRows<Row>;
    using NameSearch = std::vector<Row> (*)(const std::vector<Row>&, std::u16string_view);

    // `alive` expires with the screen, whose background work the list counts with its own; `changed` tells the
    // screen that what the list shows changed (an edit of the search text, a search's result).
    SectionedNameList(NameSearch search, std::weak_ptr<bool> alive, std::string taskName,
                      std::function<void()> changed)
        : search_(search), alive_(std::move(alive)), taskName_(std::move(taskName)), changed_(std::move(changed)) {}

    // The contents and their sections (computed for them).
    void setContents(Rows rows, std::vector<Section> sections) {
        rows_ = std::move(rows);
        sections_ = std::move(sections);
    }
    // Empties the contents; a search still out is dropped.
    void clear() {
        setContents(std::make_shared<const std::vector<Row>>(), {});
        stopSearch(false);
    }
    const std::vector<Row>& rows() const { return *rows_; }
    const Rows& sharedRows() const { return rows_; }
    std::vector<Section>& sections() { return sections_; }
    const std::vector<Section>& sections() const { return sections_; }
    std::vector<std::u16string> sectionTitles() const {
        std::vector<std::u16string> out;
        for (const auto& s : sections_)
            out.push_back(s.title);
        return out;
    }

    // The search.
    bool searchOn() const { return searchOn_; }
    const std::u16string& searchText() const { return searchText_; }
    const std::vector<Row>& searchResult() const { return *searchResult_; }
    // The rows shown: the search's result while it is on, else the contents.
    const std::vector<Row>& shown() const { return searchOn_ ? *searchResult_ : *rows_; }
    // An edit of the search field's text: its result starts empty, and a text that is not empty is searched for.
    void editSearch(std::u16string_view text) {
        searchText_ = std::u16string(text);
        searchOn_ = !searchText_.empty();
        dropResult();
        searchAgain();
        changed_();
    }
    // The search key, or new contents: an active search runs again over the contents.
    void searchAgain() {
        if (searchOn_)
            search();
    }
    // The search ends; `keepText`: the field keeps what was typed.
    void stopSearch(bool keepText) {
        searchOn_ = false;
        if (!keepText)
            searchText_.clear();
        dropResult();
    }
    // Background work still out: the screen counts its reads here too.
    int& inFlight() { return inFlight_; }
    bool busy() const { return inFlight_ > 0; }

    // The table.
    int numberOfSections() const { return searchOn_ ? 1 : static_cast<int>(sections_.size()); }
    int numberOfRows(int section) const {
        if (searchOn_)
            return section == 0 ? static_cast<int>(searchResult_->size()) : 0;
        const Section* s = sectionAt(section);
        return s ? static_cast<int>(s->rows.size()) : 0;
    }
    const Row* rowAt(ui::IndexPath p) const {
        if (p.row < 0)
            return nullptr;
        const auto row = static_cast<std::size_t>(p.row);
        if (searchOn_)
            return p.section == 0 && row < searchResult_->size() ? &(*searchResult_)[row] : nullptr;
        const Section* s = sectionAt(p.section);
        if (!s || row >= s->rows.size() || s->rows[row] >= rows_->size())
            return nullptr;
        return &(*rows_)[s->rows[row]];
    }
    std::optional<ui::HeaderModel> header(int section) const {
        const Section* s = searchOn_ ? nullptr : sectionAt(section);
        return s ? std::optional(sectionedListHeader(s->title)) : std::nullopt;
    }

  private:
    void search() {
        searchNamesInBackground<Row>(
            rows_, searchText_, search_, {alive_, &searchGeneration_, &inFlight_},
            [this](Rows result) {
                if (!searchOn_)
                    return;
                searchResult_ = std::move(result);
                changed_();
            },
            taskName_);
    }
    const Section* sectionAt(int section) const {
        return section >= 0 && static_cast<std::size_t>(section) < sections_.size()
                   ? &sections_[static_cast<std::size_t>(section)]
                   : nullptr;
    }
    void dropResult() {
        ++searchGeneration_;  // a result still out is for an older text
        searchResult_ = std::make_shared<const std::vector<Row>>();
    }

    NameSearch search_;
    std::weak_ptr<bool> alive_;
    std::string taskName_;
    std::function<void()> changed_;
    Rows rows_ = std::make_shared<const std::vector<Row>>();
    Rows searchResult_ = std::make_shared<const std::vector<Row>>();
    std::vector<Section> sections_;
    std::u16string searchText_;
    bool searchOn_ = false;
    std::uint64_t searchGeneration_ = 0;
    int inFlight_ = 0;
};

}  // namespace app
