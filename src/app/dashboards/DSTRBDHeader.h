// DSTRBDHeader: a distributor's general information, the table in the distributor detail's second section: tax
// number, key, locality and type; the standard address, the e-mail and the telephone; the commercial managers
// and the store addresses, each section only when there are rows for it.
//
// The e-mail is the one editable value. Editing it sets `isModify`; the end of the edit (the return key, or a tap
// that takes the keyboard elsewhere) checks the address and warns with an alert when it is not one, but the typed
// text is still what is stored.
// actualizarEmail() writes the field's text into the reseller's EMAIL and records "RESELLER_UPDATE_EMAIL" as a
// pending update, which the shell's pending submission sends; the detail calls it before it shows another
// distributor and when it leaves the screen. `isModify` is never cleared, so each later store writes the field
// again; an e-mail never edited stores nothing.
//
// Threads: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/dashboards/DstrbStore.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Screen.h"

namespace app {

class DSTRBDHeader : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"DSTRBDHeader";
    static constexpr char16_t kEmailField[] = u"resellerMail";
    static constexpr double kHeaderHeight = 50;
    static constexpr double kRowHeight = 48;
    static constexpr ui::Rect kEmailFrame{230, 0, 450, 48};
    static constexpr double kEmailLeastFontSize = 12;

    DSTRBDHeader(std::u16string distKey, std::optional<DstrbInfo> dist, std::shared_ptr<DstrbStore> store);
    // The width the table is laid out at: the detail pane's, or the menu pane's for the detail's copy there.
    void setWidth(double width) { width_ = width; }

    std::u16string className() const override { return kClassName; }
    std::u16string key() const override { return distKey_; }
    const ui::TableSource* tableSource() const override { return this; }
    void viewDidLoad() override;

    ui::TableStyle tableStyle() const override { return ui::TableStyle::grouped; }
    int numberOfSections() const override;
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath) const override { return kRowHeight; }
    std::optional<ui::HeaderModel> header(int section) const override;
    std::optional<ui::Color> backgroundColor() const override { return ui::Color::clear(); }

    // The e-mail field's edits and the end of its edit.
    void textChanged(std::u16string_view field, std::u16string_view text) override;
    void textEditingEnded(std::u16string_view field) override;

    // Stores an edited e-mail as a pending update (see above). A failure of the data layer is logged.
    void actualizarEmail();

    bool isModify() const { return isModify_; }
    const std::u16string& emailText() const { return email_; }
    const std::optional<DstrbInfo>& dist() const { return dist_; }
    std::vector<DstrbInfoSection> sections() const;
    // The e-mail field's frame in a table of the width set: it ends inside the row.
    ui::Rect emailFrame() const;

  private:
    std::u16string distKey_;
    double width_ = ui::kDetailWidth;
    std::optional<DstrbInfo> dist_;
    std::shared_ptr<DstrbStore> store_;
    std::u16string email_;
    bool isModify_ = false;
    bool unchecked_ = false;  // edited since the last check: the return key and the leaving that follows warn once
};

}  // namespace app
