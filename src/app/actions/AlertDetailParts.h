// The alert detail's tables: the header on the left (XoHDetail: the alert's information and its comment, with
// the commitment date of an expiry alert and the responsible managers' popover, XoAlertRespon), the result table
// on the right (XoHResultContainer) and the result picker that replaces it while a result is chosen
// (XoAResultContainer).
//
// Threads: main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/actions/AlertData.h"
#include "app/shell/Selectors.h"
#include "platform/ui/Screen.h"

namespace app {

// What the header asks of the detail.
class XoHDetailProtocol {
  public:
    virtual ~XoHDetailProtocol() = default;
    virtual bool puedeEditar() const = 0;
    virtual void createComment(const std::u16string& text) = 0;
    virtual void updateFechaCompromiso() = 0;
    virtual bool esAlertaVencimiento() const = 0;
};

// What the result picker tells the detail.
class XoAResultContainerDelegate {
  public:
    virtual ~XoAResultContainerDelegate() = default;
    virtual void insertResult(const AlertResultChoice& choice) = 0;
    virtual void deleteResult(const AlertResultChoice& choice) = 0;
    virtual std::u16string obtenerTipoAlerta() const = 0;
};

// The responsible managers, commercial ones first.
class XoAlertRespon : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"XoAlertRespon";
    explicit XoAlertRespon(const std::vector<AlertResponsible>& all);

    std::u16string className() const override { return kClassName; }
    const ui::TableSource* tableSource() const override { return this; }
    ui::TableStyle tableStyle() const override { return ui::TableStyle::grouped; }
    int numberOfSections() const override;
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<ui::HeaderModel> header(int section) const override;

    const std::vector<AlertResponsible>& gcList() const { return gc_; }
    const std::vector<AlertResponsible>& gaList() const { return ga_; }

  private:
    const std::vector<AlertResponsible>& listOf(int section) const;
    std::vector<AlertResponsible> gc_, ga_;
};

class XoHDetail : public ui::Screen, public ui::TableSource, public XoPickerViewDelegate {
  public:
    static constexpr char16_t kClassName[] = u"XoHDetail";
    static constexpr char16_t kCommentField[] = u"comment";
    static constexpr ui::Rect kFrame{15, 60, 470, 590};
    static constexpr ui::Size kPickerSize{320, 220};
    static constexpr int kPickerDays = 30;
    static constexpr int kCommitmentRow = 3;
    static constexpr int kManagerRow = 4;
    // The commitment date and its clear button ("closeGreen.png", calling cleanFechaCompromiso), in the row. The
    // row is inset in the table, which holds the button 5 points short of 430 (the table's edge); the date ends
    // where the button starts.
    static constexpr ui::Rect kClearDateFrame{430, 11, 35, 35};
    static constexpr ui::Rect kCommitmentDateFrame{330, 0, 95, 50};
    static constexpr char16_t kClearDateImage[] = u"closeGreen.png";

    XoHDetail(AlertRow alert, XoHDetailProtocol* delegate, std::shared_ptr<AlertData> data);

    std::u16string className() const override { return kClassName; }
    const ui::TableSource* tableSource() const override { return this; }
    ui::TableStyle tableStyle() const override { return ui::TableStyle::grouped; }
    int numberOfSections() const override { return 2; }
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<ui::HeaderModel> header(int section) const override;

    void viewDidLoad() override;
    // Hands the edited comment and the changed commitment date to the detail.
    void viewWillDisappear() override;
    void tapRow(ui::IndexPath path) override;
    void textChanged(std::u16string_view field, std::u16string_view text) override;

    // XoPickerViewDelegate.
    void changeDate(platform::Date date) override;
    void cleanFechaCompromiso();
    void showPopOverDate(ui::Rect rect);
    void showResponInFrame(ui::Rect rect);
    std::u16string getUltimaAmortizacion() const;

    // The picker's bounds for this alert: INIT_DATE, and INIT_DATE + 30 days except for "Z82"; the initial date.
    std::optional<platform::Date> pickerLimit() const;
    platform::Date pickerInitialDate() const;

    const AlertRow& alert() const { return alert_; }
    const std::u16string& sComment() const { return sComment_; }
    bool isModify() const { return isModify_; }
    bool isModifyFVenc() const { return isModifyFVenc_; }
    void clearModify() { isModify_ = false; }
    void clearModifyFVenc() { isModifyFVenc_ = false; }
    // The commitment row shows the date with a clear button (editable with a date).
    bool showsClearButton() const;

  private:
    std::u16string createAlertComment() const;
    bool expiry() const;
    bool editable() const;

    AlertRow alert_;
    XoHDetailProtocol* delegate_;
    std::shared_ptr<AlertData> data_;
    std::u16string sComment_;
    bool isModify_ = false;
    bool isModifyFVenc_ = false;
};

class XoHResultContainer : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"XoHResultContainer";
    static constexpr ui::Rect kFrame{500, 100, 400, 400};

    // `alert` is nullopt for a detail of a closed alert.
    XoHResultContainer(std::optional<AlertRow> alert, bool expiry, std::shared_ptr<AlertData> data);

    std::u16string className() const override { return kClassName; }
    const ui::TableSource* tableSource() const override { return this; }
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    bool isEditing() const override { return editing_; }
    void tapRow(ui::IndexPath path) override;

    void updateResults(std::vector<AlertResult> results);
    const std::vector<AlertResult>& results() const { return results_; }
    void setEditing(bool editing);
    const std::vector<ui::IndexPath>& selectedPath() const { return selectedPath_; }
    void clearSelection() { selectedPath_.clear(); }

  private:
    std::optional<AlertRow> alert_;
    bool expiry_;
    std::vector<AlertResult> results_;
    std::vector<AlertResultChoice> customizing_;
    std::vector<ui::IndexPath> selectedPath_;
    bool editing_ = false;
};

class XoAResultContainer : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"XoAResultContainer";
    static constexpr ui::Rect kFrame{500, 100, 400, 550};

    XoAResultContainer(const std::u16string& type, const std::u16string& category, XoAResultContainerDelegate* d,
                       std::shared_ptr<AlertData> data);

    std::u16string className() const override { return kClassName; }
    const ui::TableSource* tableSource() const override { return this; }
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<ui::HeaderModel> header(int section) const override;
    bool isEditing() const override { return true; }
    // Selecting a row reports insertResult, deselecting it deleteResult.
    void tapRow(ui::IndexPath path) override;

    void updateSelected(std::vector<AlertResultChoice> selected);
    const std::vector<AlertResultChoice>& elements() const { return elements_; }

  private:
    bool isSelected(const AlertResultChoice& c) const;

    std::vector<AlertResultChoice> elements_;
    std::vector<AlertResultChoice> selected_;
    XoAResultContainerDelegate* delegate_;
    bool expiry_;
};

}  // namespace app
