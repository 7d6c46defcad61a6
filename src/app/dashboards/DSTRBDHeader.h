// DSTRBDHeader: a distributor's general information, the table in the distributor detail's second section: tax
// number, key, locality and type; the standard address, the e-mail and the telephone; the commercial managers
// and the store addresses, each section only when there are rows for it.
//
// The e-mail is the one editable value. Editing it sets `isModify`; the end of the edit (the return key, or a tap
// that takes the keyboard elsewhere) checks the address and warns with an alert when it is not one, but the typed
// text is still what is stored.
// Every header of one distributor alive at once (the detail pane's and the copy a section puts on the menu pane)
// shares one e-mail: what is typed in either shows in both, and the last text typed is the one stored.
// actualizarEmail() writes that text into the reseller's EMAIL and records "RESELLER_UPDATE_EMAIL" as a pending
// update, which the shell's pending submission sends; the detail calls it before it shows another distributor and
// when it leaves the screen. A store clears `isModify` (of every header sharing the e-mail), so a header left later
// stores nothing older over it; an e-mail never edited stores nothing.
//
// Threads: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    ~DSTRBDHeader() override;
    DSTRBDHeader(const DSTRBDHeader&) = delete;
    DSTRBDHeader& operator=(const DSTRBDHeader&) = delete;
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

    bool isModify() const { return email_->modified; }
    const std::u16string& emailText() const { return email_->text; }
    const std::optional<DstrbInfo>& dist() const { return dist_; }
    std::vector<DstrbInfoSection> sections() const;
    // The e-mail field's frame in a table of the width set: it ends inside the row.
    ui::Rect emailFrame() const;

  private:
    std::u16string distKey_;
    double width_ = ui::kDetailWidth;
    std::optional<DstrbInfo> dist_;
    std::shared_ptr<DstrbStore> store_;
    // The e-mail the headers of one distributor share, with the headers that show it.
    struct SharedEmail {
        std::u16string text;
        bool modified = false;
        std::vector<DSTRBDHeader*> headers;
    };
    static std::shared_ptr<SharedEmail> sharedEmail(const std::u16string& key);
    // The other headers showing the e-mail draw it again.
    void showEmailElsewhere();
    std::shared_ptr<SharedEmail> email_;
    bool unchecked_ = false;  // edited since the last check: the return key and the leaving that follows warn once
};

}  // namespace app
