// PVActivations: the activations of one point of sale (its leads of the CMKT package), read once when the screen
// loads, sorted by end date and then start date. A row shows the lead's description, its validity as
// "(dd/MM/yyyy) - (dd/MM/yyyy) " and its status text; tapping it opens the commercial action behind it.
//
// Threads: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pdv/PdvActivityData.h"
#include "app/shell/BaseScreens.h"
#include "app/shell/SectionNavigation.h"

namespace app {

class PVActivations : public XoPDVGeneric, public MasterBackNavigation {
  public:
    static constexpr char16_t kClassName[] = u"PVActivations";
    static constexpr char16_t kTitle[] = u"Activaciones";
    static constexpr char16_t kBackTitle[] = u"Atrás";
    static constexpr char16_t kHeaderFormat[] = u"Activaciones para el PdV: (%@)";
    static constexpr double kRowHeight = 60;
    static constexpr double kHeaderHeight = 50;
    static constexpr double kFontSize = 18;
    static constexpr ui::Size kStatusSize{200, 35};
    static constexpr ui::Point kStatusOriginWide{440, 5};    // a view wider than 320 points
    static constexpr ui::Point kStatusOriginNarrow{100, 0};  // else

    explicit PVActivations(std::u16string pdvKey);
    std::u16string className() const override { return kClassName; }
    std::u16string title() const override { return title_; }

    // Opens the commercial action of a lead (the action detail, once it is there); the key is the lead's OBJ_REF.
    using ActionOpener = std::function<void(PVActivations& from, const std::u16string& objRef)>;
    static void setActionOpener(ActionOpener opener);

    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewDidDisappear() override;
    void tapRow(ui::IndexPath path) override;
    // The container left while this screen was on top: back to the second screen of the detail stack.
    void navegacionDelMaestro() override;

    // "(01/03/2015) - (15/03/2015) "; the start part is left out without a start date, the end part without an
    // end date.
    static std::u16string subtitle(const PdvActivation& lead);
    // By DATE_FIN, then DATE_INI, both ascending; a missing date sorts first.
    static void sortActivations(std::vector<PdvActivation>& leads);

    const std::vector<PdvActivation>& activationsList() const { return leads_; }
    const std::u16string& namePdv() const { return namePdv_; }
    // The status text of a row (empty without STATUS or a status row) and its label's frame.
    std::u16string statusText(int row) const;
    ui::Rect statusFrame() const;
    void setViewWidth(double w) { viewWidth_ = w; }

    int numberOfSections() const override { return 1; }
    int numberOfRows(int) const override { return static_cast<int>(leads_.size()); }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath) const override { return kRowHeight; }
    std::optional<ui::HeaderModel> header(int section) const override;

  private:
    std::u16string title_{kTitle};
    std::vector<PdvActivation> leads_;
    std::vector<std::u16string> status_;
    std::u16string namePdv_;
    double viewWidth_ = 703;
    bool loaded_ = false;
};

// Factory of the section screen for the detail container.
ui::ScreenPtr makePVActivations(const std::u16string& key);

}  // namespace app
