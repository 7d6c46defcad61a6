// TaskNoticeHeader: the header table of a task's or a notice's sheet (XoHTarea, XoHAviso): one row a field, its
// label and its value, under a title, in the grouped style; below it the sheet's comment box
// (taskNoticeCommentField).
//
// TaskNoticeList: the front page's list of tasks or of notices, written once for both (XoTareaList, XoAvisoList).
// It reads its items from the package at once or on a background thread (the rows installed on the main thread,
// nothing when the package cannot be read yet), says "Cargando ..." in its header until they were ever read, shows
// one row an item and opens the tapped item's detail as a form sheet with the list as the detail's delegate.
//
// `List` is the list itself and says what differs:
//   static std::vector<Item> readItems(TaskNoticeData&)  the items listed (an exception: the package not open)
//   static constexpr TaskNoticeListTexts kTexts          its texts
//   Row row(const Item&) const                           the row shown: `text`, `detail` and its `rowNote()`
//
// Threads: main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/actions/TaskNoticeData.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Table.h"

namespace app {

class TaskNoticeHeader : public ui::Screen, public ui::TableSource {
  public:
    static constexpr double kRowHeight = 50;

    const ui::TableSource* tableSource() const override { return this; }
    ui::TableStyle tableStyle() const override { return ui::TableStyle::grouped; }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<ui::HeaderModel> header(int section) const override;
    // The label and the value of a row.
    virtual std::u16string label(int row) const = 0;
    virtual std::u16string value(int row) const = 0;

  protected:
    virtual std::u16string headerTitle() const = 0;
};

// The comment box of a task's or a notice's sheet: editable, several lines, as long as a comment may be.
ui::TextFieldModel taskNoticeCommentField(std::u16string_view id, std::u16string text, ui::Rect frame);

struct TaskNoticeListTexts {
    const char16_t* readFailure;  // the log line of a read before the package is open, "%@" the reason
    const char16_t* readWhat;     // what a failed read could not read, for its log line ("las tareas")
    const char* readTaskName;     // the background read's task name
    const char16_t* emptyTitle;   // the header without items
    const char16_t* listTitle;    // the header with items
};

template <typename List, typename Item, typename Detail>
class TaskNoticeList : public ui::Screen, public ui::TableSource {
  public:
    static constexpr double kRowHeight = 60;
    static constexpr double kHeaderHeight = 35;

    const ui::TableSource* tableSource() const override { return this; }
    ui::TableStyle tableStyle() const override { return ui::TableStyle::grouped; }
    int numberOfRows(int) const override { return static_cast<int>(items_.size()); }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<ui::HeaderModel> header(int section) const override;
    void tapRow(ui::IndexPath path) override;

    // Whether the items were ever read: until then the header says "Cargando ...", never that there are none.
    bool known() const { return known_; }
    // Whether a background read is out.
    bool busy() const { return reads_ > 0; }
    std::vector<Item> obtenerPendientes();
    // The detail opened last (for the tests' and the program's hand).
    const std::shared_ptr<Detail>& openedDetail() const { return opened_; }

  protected:
    explicit TaskNoticeList(std::shared_ptr<TaskNoticeData> data) : data_(std::move(data)) {}

    // The items listed; nullopt when the package cannot be read yet.
    static std::optional<std::vector<Item>> readPending(TaskNoticeData& data);
    // Reads the items at once; a read that fails keeps what is shown.
    void reload();
    // The same read on a background thread, the rows installed on the main thread and `read` told there (not when
    // they still cannot be read).
    void reloadInBackground(std::function<void(List&)> read);
    // Shows the rows read (without telling the view); nullopt keeps what is shown.
    void install(std::optional<std::vector<Item>> rows);

    std::shared_ptr<TaskNoticeData> data_;
    std::vector<Item> items_;
    bool loaded_ = false;

  private:
    bool known_ = false;
    int reads_ = 0;  // background reads out
    std::shared_ptr<Detail> opened_;
};

}  // namespace app
