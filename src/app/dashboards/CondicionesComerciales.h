// CondicionesComercialesViewController: the commercial-term lines of a point of sale of the second edition
// (material, description, amount with its unit, reference quantity, material unit, validity), read from the local
// database each time the screen appears. "Rappeles" opens the point of sale's rappels in a page sheet.
//
// Threads: main thread (the reading runs on its own thread).
#pragma once

#include <string>
#include <vector>

#include "app/dashboards/FinanceFrame.h"

namespace app {

namespace finance_texts {
inline constexpr char16_t kCondTitle[] = u"Cond. Comerciales: ";
// The title with the name keeps its own spelling.
inline constexpr char16_t kCondTitlePrefix[] = u"Cond. Comeriales: ";
inline constexpr char16_t kRappeles[] = u"Rappeles";
inline constexpr char16_t kBonificaciones[] = u"Bonificaciones";
}  // namespace finance_texts

class CondicionesComercialesViewController : public FinanceFrameScreen {
  public:
    static constexpr char16_t kClassName[] = u"CondicionesComercialesViewController";

    explicit CondicionesComercialesViewController(std::u16string pdvKey);
    ~CondicionesComercialesViewController() override { joinThreads(); }

    std::u16string className() const override { return kClassName; }
    std::vector<TableInfo> tables() const override;
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<std::u16string> rightButtonTitle() const override { return finance_texts::kRappeles; }
    void tapRightButton() override { mostrarRappeles(); }

    // Opens the rappels in a page sheet.
    void mostrarRappeles();

    const std::vector<FinanceTermRow>& bonificacionesData() const { return rows_; }
    bool nothingToShow() const override { return rows_.empty(); }

    static const FinanceColumnLayout& columns();
    // The six column texts of a commercial term, without their trailing blanks.
    static std::vector<std::u16string> termTexts(const FinanceTermRow& row);

  protected:
    void startLoading() override;

  private:
    std::vector<FinanceTermRow> rows_;
};

}  // namespace app
