// The rappels of a point of sale of the second edition: RappelViewController lists its agreements in a page
// sheet, one large row each; picking one shows its detail lines in RappelDetailViewController over it, whose
// back button ("Atrás", the list's title while it is covered) returns to the list. "Aceptar" on either closes the
// whole page sheet.
//
// Threads: main thread (the list's reading runs on its own thread; the detail lines are read on the main thread
// when an agreement is picked).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dashboards/FinanceFrame.h"

namespace app {

namespace finance_texts {
inline constexpr char16_t kRappelTitle[] = u"Rappeles de ";
inline constexpr char16_t kRappelDetailTitle[] = u"Condiciones de Rappel: ";
inline constexpr char16_t kSinAcuerdo[] = u"No hay información sobre este acuerdo";
inline constexpr char16_t kNAcuerdo[] = u"Nº Acuerdo:";
inline constexpr char16_t kDescripcion[] = u"Descripción";
inline constexpr char16_t kPeriodo[] = u"Periodo";
inline constexpr char16_t kRappelHeader[] = u"Acuerdos de Rappel";
}  // namespace finance_texts

class RappelViewController : public FinanceFrameScreen {
  public:
    static constexpr char16_t kClassName[] = u"RappelViewController";
    static constexpr double kRowHeight = 100;

    explicit RappelViewController(std::u16string pdvKey);
    ~RappelViewController() override { joinThreads(); }

    std::u16string className() const override { return kClassName; }
    std::vector<TableInfo> tables() const override;
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<std::u16string> rightButtonTitle() const override { return finance_texts::kAceptar; }
    void tapRightButton() override { backAction(); }
    // Opens the agreement's detail lines, or says that it has none.
    void tapRow(ui::IndexPath path) override;
    // Covered by the detail, the list's title becomes the detail's back button.
    void viewWillDisappear() override;

    const std::vector<FinanceRappelRow>& rappelData() const { return rows_; }
    bool nothingToShow() const override { return rows_.empty(); }
    // The texts of an agreement's row: number, description, period and "Desde … Hasta …".
    static std::vector<std::u16string> rappelTexts(const FinanceRappelRow& row);

  protected:
    void startLoading() override;

  private:
    std::vector<FinanceRappelRow> rows_;
};

class RappelDetailViewController : public FinanceFrameScreen {
  public:
    static constexpr char16_t kClassName[] = u"RappelDetailViewController";
    static constexpr double kRowHeight = 22;

    RappelDetailViewController(FinanceRappelRow cabecera, std::vector<FinanceTermRow> lines,
                               std::weak_ptr<RappelViewController> list = {});
    ~RappelDetailViewController() override { joinThreads(); }

    std::u16string className() const override { return kClassName; }
    std::vector<TableInfo> tables() const override;
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    // The back button shows the list's title.
    std::optional<std::u16string> leftButtonTitle() const override;
    std::optional<std::u16string> rightButtonTitle() const override { return finance_texts::kAceptar; }
    // Back to the list.
    void tapLeftButton() override;
    // Closes the whole page sheet.
    void tapRightButton() override;

    const FinanceRappelRow& cabecera() const { return cabecera_; }
    const std::vector<FinanceTermRow>& rappelDetailData() const { return lines_; }

    static const FinanceColumnLayout& columns();
    static std::vector<std::u16string> lineTexts(const FinanceTermRow& row);

  protected:
    void startLoading() override;

  private:
    FinanceRappelRow cabecera_;
    std::vector<FinanceTermRow> lines_;
    std::weak_ptr<RappelViewController> list_;
};

}  // namespace app
