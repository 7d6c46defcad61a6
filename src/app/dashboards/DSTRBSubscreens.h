// The two subscreens the distributor detail opens in the detail pane:
//   DSTRBComment "Comentario": one free-text comment about the distributor, shown from the comment rows the save
//     works on (a row's pending text before its stored one, deleted rows left out) and saved, after the screen has
//     gone and only when it was edited, as the main comment row "00": with rows, the first (lowest index) is updated and every other one deleted, then the
//     reseller's default update; without rows a new one is created by the upsert. Either way the reseller's
//     pending changes are then marked for submission; they travel with the next synchronisation.
//   DSTRBLogic "Datos Logísticos": read only, the sub-dealers ("ZDISSC") and sub-distributors ("ZDISSD").
//
// While the detail that opened them shows a dashboard or a back-end page, their going away skips the base
// screen's fade and breadcrumb clean-up.
//
// Threads: main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/dashboards/DstrbStore.h"
#include "app/shell/BaseScreens.h"

namespace app {

// What the subscreens ask of the detail that opened them.
class DstrbSubscreenOwner {
  public:
    virtual ~DstrbSubscreenOwner() = default;
    virtual bool cuadroMando() const = 0;
};

class DstrbSubscreen : public XoPDVGeneric {
  public:
    DstrbSubscreen(std::u16string key, std::shared_ptr<DstrbStore> store);
    // The detail that opened the screen (held weakly: a root detail may leave the master pane first).
    void setOwner(std::weak_ptr<ui::Screen> owner) { owner_ = std::move(owner); }
    void viewWillDisappear() override;

  protected:
    DstrbStore& store() const { return *store_; }

  private:
    std::shared_ptr<DstrbStore> store_;
    std::weak_ptr<ui::Screen> owner_;
};

class DSTRBComment : public DstrbSubscreen {
  public:
    static constexpr char16_t kClassName[] = u"DSTRBComment";
    static constexpr char16_t kTextField[] = u"text";
    static constexpr double kRowHeight = 500;
    static constexpr ui::Rect kTextFrame{10, 10, 600, 490};

    DSTRBComment(std::u16string key, std::shared_ptr<DstrbStore> store);
    std::u16string className() const override { return kClassName; }
    std::u16string title() const override;
    static void registerClass();

    void viewDidLoad() override;
    void viewDidDisappear() override;

    int numberOfSections() const override { return 1; }
    int numberOfRows(int) const override { return 1; }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath) const override { return kRowHeight; }
    std::optional<ui::HeaderModel> header(int section) const override;

    void textChanged(std::u16string_view field, std::u16string_view text) override;

    // The save described above; nothing unless edited. A text the store refuses is said in an alert.
    void guardar();
    const std::u16string& shownText() const { return shown_; }
    const std::u16string& comentario() const { return comentario_; }

  private:
    void storeComment(const std::u16string& key);
    std::u16string shown_;
    std::u16string comentario_;
};

class DSTRBLogic : public DstrbSubscreen {
  public:
    static constexpr char16_t kClassName[] = u"DSTRBLogic";
    static constexpr double kRowHeight = 80;

    DSTRBLogic(std::u16string key, std::shared_ptr<DstrbStore> store);
    std::u16string className() const override { return kClassName; }
    std::u16string title() const override;
    static void registerClass();

    void viewDidLoad() override;

    int numberOfSections() const override { return 2; }
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath) const override { return kRowHeight; }
    std::optional<ui::HeaderModel> header(int section) const override;

    const std::vector<DstrbLogisticRow>& subcon() const { return subcon_; }
    const std::vector<DstrbLogisticRow>& distri() const { return distri_; }

  private:
    std::vector<DstrbLogisticRow> subcon_, distri_;
};

}  // namespace app
