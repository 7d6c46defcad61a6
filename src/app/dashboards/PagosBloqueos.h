// pagosBloqueosViewController: the payment forms, the payment condition and the blocks of a point of sale of the
// second edition, from its further data and the payment-form customizing (which turns each one-character code
// into its description). Opened in a page sheet from the financial situation, or pushed from the point-of-sale
// sections. "Atrás" dismisses the page sheet.
//
// Threads: main thread (the reading runs on its own thread).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/dashboards/FinanceFrame.h"

namespace app {

namespace finance_texts {
inline constexpr char16_t kPagosTitle[] = u"Condición de Pago y Bloqueo: ";
inline constexpr char16_t kPagosBarTitle[] = u"Condiciones de Pagos y Bloqueos de ";
inline constexpr char16_t kFormaPago[] = u"Forma de Pago";
inline constexpr char16_t kCondicionPago[] = u"Condición de Pago";
inline constexpr char16_t kBloqueo[] = u"Bloqueo";
inline constexpr char16_t kBloqueos[] = u"Bloqueos";
}  // namespace finance_texts

// The payment-form lines: for each code of `paymentForm` but "0", its description followed by a line break; a
// later customizing row of a code replaces an earlier one; a code without a customizing row gives its code.
std::u16string financePaymentFormLines(std::u16string_view paymentForm, const std::vector<FinancePaymentForm>& forms);

class pagosBloqueosViewController : public FinanceFrameScreen {
  public:
    static constexpr char16_t kClassName[] = u"pagosBloqueosViewController";
    static constexpr double kFirstRowHeight = 200;

    explicit pagosBloqueosViewController(std::u16string pdvKey);
    ~pagosBloqueosViewController() override { joinThreads(); }

    std::u16string className() const override { return kClassName; }
    std::vector<TableInfo> tables() const override;
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath path) const override;
    std::optional<std::u16string> leftButtonTitle() const override { return finance_texts::kAtras; }
    void tapLeftButton() override { backAction(); }

    const std::u16string& formaPago() const { return formaPago_; }
    const std::u16string& condPago() const { return condPago_; }
    const std::u16string& bloqueos() const { return bloqueos_; }
    // No reading has found the point of sale's further data.
    bool nothingToShow() const override { return !found_; }

  protected:
    void startLoading() override;

  private:
    std::u16string formaPago_;
    std::u16string condPago_;
    std::u16string bloqueos_;
    bool found_ = false;
};

}  // namespace app
