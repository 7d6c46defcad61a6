// The two list selectors and the date picker that screens show in popovers. The selectors take plain rows; their
// owners map them from the customizing entities.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Date.h"
#include "platform/ui/Screen.h"

namespace app {

// One segmentation attribute value.
struct SegmentationValue {
    std::u16string SEG_NAME;   // the attribute the value belongs to
    std::u16string SEG_VALUE;  // the value's code
    std::u16string SEG_TEXT;   // the text shown
    // Compares all three texts, so two values with the same code but another shown text differ.
    bool operator==(const SegmentationValue&) const = default;
};

class XoCustoSelectProtocol {
  public:
    virtual ~XoCustoSelectProtocol() = default;
    // The dictionary holds one entry, "kCustoObject": the chosen item.
    virtual void customSelectedItem(const std::map<std::u16string, SegmentationValue>& choice) = 0;
};

// Single-choice list that serves as its own table source. A tap leaves its state as it was; what
// follows from the choice is left to the delegate.
class XoCustoSelect : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"XoCustoSelect";

    explicit XoCustoSelect(std::vector<SegmentationValue> items) : custom_(std::move(items)) {}
    XoCustoSelect(std::vector<SegmentationValue> items, std::vector<SegmentationValue> selected)
        : custom_(std::move(items)), selected_(std::move(selected)) {}

    std::u16string className() const override { return kClassName; }
    const ui::TableSource* tableSource() const override { return this; }
    int numberOfRows(int) const override { return static_cast<int>(custom_.size()); }
    ui::CellModel cell(ui::IndexPath path) const override;
    void tapRow(ui::IndexPath path) override;

    // Borrowed, not owned: the delegate must outlive its use here or be reset to nullptr, which
    // tapRow accepts.
    void setDelegate(XoCustoSelectProtocol* d) { delegate_ = d; }
    const std::vector<SegmentationValue>& selected() const { return selected_; }

  private:
    std::vector<SegmentationValue> custom_;
    std::vector<SegmentationValue> selected_;
    XoCustoSelectProtocol* delegate_ = nullptr;
};

// One activity objective record.
struct ObjectiveRecord {
    // Also the matching key: rows are compared with records by this text, so records sharing a
    // description cannot be told apart in the list.
    std::u16string OBJECTIVE_DESC;
    std::u16string key;  // whatever identifies the record to its owner
    bool operator==(const ObjectiveRecord&) const = default;
};

class XoCustoObjSelectProtocol {
  public:
    virtual ~XoCustoObjSelectProtocol() = default;
    // Sent after the row was marked and, where a selection is kept, a matching record added. The
    // index is the tapped path.
    virtual void customObjSelectedItem(const std::u16string& desc, ui::IndexPath index) = 0;
    // The position counts within the selection as it was before the removal, so an owner holding a
    // parallel list can erase the same index.
    virtual void removeItemSelectedAtPath(std::size_t position) = 0;
};

// Multiple-choice list whose rows are plain descriptions. With a kept selection, a tap looks up
// the full record for a description and adds it, and the next tap on that row takes it out again.
class XoCustoObjSelect : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"XoCustoObjSelect";
    // Every objective record (the owner reads the customizing entity).
    using RecordSource = std::function<std::vector<ObjectiveRecord>()>;

    XoCustoObjSelect(std::vector<std::u16string> items, RecordSource records)
        : custom_(std::move(items)), records_(std::move(records)) {}
    // An empty `selected` still counts as a kept list, which is why a flag and not emptiness
    // decides.
    XoCustoObjSelect(std::vector<std::u16string> items, std::vector<ObjectiveRecord> selected, RecordSource records)
        : custom_(std::move(items)),
          selected_(std::move(selected)),
          hasSelection_(true),
          records_(std::move(records)) {}

    std::u16string className() const override { return kClassName; }
    const ui::TableSource* tableSource() const override { return this; }
    int numberOfRows(int) const override { return static_cast<int>(custom_.size()); }
    ui::CellModel cell(ui::IndexPath path) const override;
    void tapRow(ui::IndexPath path) override;

    void setDelegate(XoCustoObjSelectProtocol* d) { delegate_ = d; }
    const std::vector<ObjectiveRecord>& selected() const { return selected_; }
    // Whether a selection list is kept (none when created without one).
    bool hasSelection() const { return hasSelection_; }

  private:
    bool ticked(const std::u16string& desc) const;

    std::vector<std::u16string> custom_;
    std::vector<ObjectiveRecord> selected_;
    bool hasSelection_ = false;
    // Empty until the first accepted tap, then as long as custom_, so a reader must check the size
    // first.
    std::vector<bool> checkMarks_;  // the rows' check marks as the table shows them
    // Called at each tap that ticks a row while a selection is kept, so it can give the owner's
    // current records; an empty function adds none.
    RecordSource records_;
    XoCustoObjSelectProtocol* delegate_ = nullptr;
};

class XoPickerViewDelegate {
  public:
    virtual ~XoPickerViewDelegate() = default;
    // Called from viewDidLoad with the opening date as well as on later changes, so an implementer
    // must be ready before the screen loads.
    virtual void changeDate(platform::Date date) = 0;
};

// setDatePickerMode takes these as plain integers that viewDidLoad casts back, so the numbers must
// not change.
enum class DatePickerMode { time = 0, date = 1, dateAndTime = 2, countDownTimer = 3 };

class XoPickerViewController : public ui::Screen {
  public:
    static constexpr char16_t kClassName[] = u"XoPickerViewController";
    static constexpr ui::Size kContentSize{320, 320};
    static constexpr int kMinuteInterval = 5;

    explicit XoPickerViewController(std::optional<platform::Date> date = std::nullopt) : dateSelected_(date) {}
    XoPickerViewController(std::optional<platform::Date> date, std::optional<platform::Date> min,
                           std::optional<platform::Date> max)
        : dateSelected_(date), dateMin_(min), dateMax_(max) {}

    std::u16string className() const override { return kClassName; }
    void viewDidLoad() override;
    // The picker's value-changed action.
    void dateChange(platform::Date value);

    void setDelegate(XoPickerViewDelegate* d) { delegate_ = d; }
    // 0 leaves the picker in date mode.
    void setDatePickerMode(int mode) { datePickerMode_ = mode; }

    // What the platform picker is given.
    const std::optional<platform::Date>& pickerDate() const { return pickerDate_; }
    const std::optional<platform::Date>& minimumDate() const { return minimumDate_; }
    const std::optional<platform::Date>& maximumDate() const { return maximumDate_; }
    int minuteInterval() const { return kMinuteInterval; }
    DatePickerMode pickerMode() const { return mode_; }
    const std::optional<platform::Date>& dateSelected() const { return dateSelected_; }

  private:
    // The opening date, filled with the current time when none was given; dateChange leaves it
    // alone.
    std::optional<platform::Date> dateSelected_;
    std::optional<platform::Date> dateMin_;
    std::optional<platform::Date> dateMax_;
    int datePickerMode_ = 0;
    XoPickerViewDelegate* delegate_ = nullptr;
    // Follows dateChange, unlike dateSelected_; empty until viewDidLoad or dateChange runs.
    std::optional<platform::Date> pickerDate_;
    // The limits are copied here in viewDidLoad; one that was not given stays empty.
    std::optional<platform::Date> minimumDate_;
    std::optional<platform::Date> maximumDate_;
    DatePickerMode mode_ = DatePickerMode::date;
};

}  // namespace app
