// The general information of a point of sale ("Información General"): PVGIHeader, the read-only table of the
// address, the two account managers and the distributors; PVGIHeaderContainer, the popover list from which the
// preferred distributor is chosen; PVGeneralInformation, the screen that hosts the header.
//
// Threads: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pdv/PdvSectionScreens.h"

namespace app {

class PVGIHeaderContainerProtocol {
  public:
    virtual ~PVGIHeaderContainerProtocol() = default;
    virtual void selectedObject(const std::u16string& code) = 0;
    virtual void closePopover() = 0;
};

class PVGIHeaderContainer : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"PVGIHeaderContainer";
    static constexpr double kWidth = 500;
    static constexpr double kRowHeight = 45;

    explicit PVGIHeaderContainer(std::vector<PdvResellerRow> datos) : datos_(std::move(datos)) {}
    std::u16string className() const override { return kClassName; }
    const ui::TableSource* tableSource() const override { return this; }
    void setDelegate(PVGIHeaderContainerProtocol* d) { delegate_ = d; }
    ui::Size contentSize() const { return {kWidth, kRowHeight * static_cast<double>(datos_.size())}; }

    void tapRow(ui::IndexPath path) override;

    int numberOfRows(int) const override { return static_cast<int>(datos_.size()); }
    ui::CellModel cell(ui::IndexPath path) const override;

  private:
    std::vector<PdvResellerRow> datos_;
    PVGIHeaderContainerProtocol* delegate_ = nullptr;  // not owned: the header
};

class PVGIHeader : public ui::TableSource, public PVGIHeaderContainerProtocol {
  public:
    // The distributors, whose footer holds the "Establecer Preferente" button (laid over it by the view).
    static constexpr int kResellerSection = 2;

    explicit PVGIHeader(std::u16string key);

    const std::vector<PdvResellerRow>& resellers() const { return resellers_; }
    bool isModify() const { return isModify_; }
    // "Establecer Preferente": the popover over the distributors, its arrow up at the first distributor row
    // (`firstRow`, in `anchor`'s view) moved 40 points up.
    std::shared_ptr<PVGIHeaderContainer> showPopOverForView(const ui::ScreenPtr& anchor, ui::Rect firstRow);
    void selectedObject(const std::u16string& code) override;
    void closePopover() override;
    // Run when the header's view disappears: UPDATE_RESELLER_PREF on the preferred row after a choice.
    void tratarDistribuidores();
    void reload();

    ui::TableStyle tableStyle() const override { return ui::TableStyle::grouped; }
    int numberOfSections() const override { return resellers_.empty() ? 2 : 3; }
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<ui::HeaderModel> header(int section) const override;
    std::optional<ui::HeaderModel> footer(int section) const override;
    std::optional<ui::Color> backgroundColor() const override { return ui::Color::clear(); }

  private:
    std::u16string key_;
    std::shared_ptr<PdvSectionStore> store_;
    PdvGeneralFacts facts_;
    std::vector<PdvResellerRow> resellers_;
    bool isModify_ = false;
    std::shared_ptr<PVGIHeaderContainer> popover_;
};

class PVGeneralInformation : public PdvSectionScreen {
  public:
    static constexpr char16_t kClassName[] = u"PVGeneralInformation";
    explicit PVGeneralInformation(std::u16string key);
    std::u16string className() const override { return kClassName; }
    std::u16string title() const override { return title_; }
    const ui::TableSource* tableSource() const override { return header_.get(); }

    PVGIHeader& giHeader() { return *header_; }
    void viewWillAppear() override;
    void viewWillDisappear() override;
    // The "Establecer Preferente" button; its view says where the first distributor row lies (without it, the
    // view's first row's place).
    void establecerPreferente(std::optional<ui::Rect> firstDistributorRow = std::nullopt);

  private:
    std::unique_ptr<PVGIHeader> header_;
    std::u16string title_;
};

}  // namespace app
