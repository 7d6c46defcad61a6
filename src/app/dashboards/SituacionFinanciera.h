// SituacionFinancieraViewController: the credit limit and the open debts of a point of sale of the second edition,
// fetched from the back end on request. "Consultar" names the point of sale's partners in the financial system
// (its origins of code "ZSRT"), records a credit-limit search and a debt search with them, sends them with a
// synchronisation of "SyncGrpFIStatusVOQ" and shows the rows that come back. "Cond. Pagos y Bloqueos" opens the
// payment form and blocks in a page sheet.
//
// The query runs on a thread of its own, so the window stays responsive while the synchronisations wait for the
// server and no main-thread read meets the engine's lock; its end reaches the screen with MainQueue::async only.
// However it ends (answered, an exception, a lost connection, a failed synchronisation), asynchronous replay is
// switched back on. A query whose change synchronisation failed shows the connection error and keeps the figures
// shown before. A screen that goes stops a synchronisation still waiting, so its join is short.
//
// Threads: main thread only (the query's steps run on its thread).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dashboards/FinanceFrame.h"
#include "platform/notify/NotificationCenter.h"

namespace app {

namespace finance_texts {
inline constexpr char16_t kSitTitle[] = u"Situación Financiera: ";
inline constexpr char16_t kConsultar[] = u"Consultar";
inline constexpr char16_t kCondPagos[] = u"Cond. Pagos y Bloqueos";
inline constexpr char16_t kSitMensaje[] = u"Mensaje: Situación Financiera";
inline constexpr char16_t kSitError[] = u"Error: Situación Financiera";
inline constexpr char16_t kNoOrigenes[] = u"No existen origenes Sertan para este PdV";
inline constexpr char16_t kNoConectar[] = u"No es posible conectar con el servidor en estos momentos";
inline constexpr char16_t kConexionPerdida[] = u"Se ha perdido la conexión con el servidor";
inline constexpr char16_t kSinLimite[] = u"Este PdV no tiene  información de límite de crédito.";
inline constexpr char16_t kSinDeuda[] = u"Este PdV no tiene información de deuda.";
inline constexpr char16_t kSinNada[] = u"Este PdV no tiene información de límite de crédito o deuda.";
inline constexpr char16_t kConcedido[] = u"Concedido";
inline constexpr char16_t kLimiteGastado[] = u"Límite Gastado";
inline constexpr char16_t kGradoAgotamiento[] = u"Grado de Agotamiento";
inline constexpr char16_t kLimiteCredito[] = u"Límite de Crédito";
inline constexpr char16_t kDeuda[] = u"Deuda";
inline constexpr char16_t kFIGroup[] = u"SyncGrpFIStatusVOQ";
inline constexpr char16_t kOriginCode[] = u"ZSRT";
inline constexpr char16_t kConsultaTerminada[] = u"consultaDCTerminada";
}  // namespace finance_texts

// The package work of a query, run on the query's thread. Failures are exceptions.
class FinanceQuerySteps {
  public:
    virtual ~FinanceQuerySteps() = default;
    virtual void setAsyncReplay(bool on) = 0;
    // A new credit-limit (debt) row with its reset recorded and submitted.
    virtual void resetCredit() = 0;
    virtual void resetDebt() = 0;
    // The package synchronisation of "SyncGrpFIStatusVOQ" alone.
    virtual void synchronizeGroup() = 0;
    // A new row with the search for the partner numbers recorded and submitted.
    virtual void searchCredit(const std::vector<std::u16string>& partners) = 0;
    virtual void searchDebt(const std::vector<std::u16string>& partners) = 0;
    // The change groups followed by "SyncGrpFIStatusVOQ" (asynchronous replay on).
    virtual void synchronizeChanges() = 0;
    // Off: a synchronisation in progress stops at its next wait (the screen is going); on undoes it.
    virtual void allowSynchronizations(bool on) { (void)on; }
};

std::shared_ptr<FinanceQuerySteps> makePackageFinanceQuerySteps();

class SituacionFinancieraViewController : public FinanceFrameScreen {
  public:
    static constexpr char16_t kClassName[] = u"SituacionFinancieraViewController";
    // The application's connection status when connected.
    static constexpr int kConnected = 103;
    static constexpr std::size_t kPartnerLength = 10;

    struct Options {
        std::shared_ptr<FinanceQuerySteps> steps;  // the package steps when null
        // Whether the network answers and the connection status (XoNetworkUtils' and SupportServices' when
        // empty).
        std::function<bool()> networkUp;
        std::function<int()> connectionStatus;
    };

    explicit SituacionFinancieraViewController(std::u16string pdvKey, Options options = {});
    ~SituacionFinancieraViewController() override;

    std::u16string className() const override { return kClassName; }
    std::vector<TableInfo> tables() const override;
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;

    std::optional<std::u16string> leftButtonTitle() const override { return finance_texts::kConsultar; }
    std::optional<std::u16string> rightButtonTitle() const override { return finance_texts::kCondPagos; }
    void tapLeftButton() override { doReset(); }
    void tapRightButton() override { mostrarCPYB(); }

    void viewDidLoad() override;
    void viewWillDisappear() override;

    // The online query ("Consultar").
    void doReset();
    // Opens the payment form and blocks in a page sheet.
    void mostrarCPYB();

    // What the tables show: one credit element (nothing when no row had a currency) once loaded, the debts.
    const std::optional<std::optional<FinanceCreditRow>>& creditData() const { return creditData_; }
    const std::vector<FinanceDebtRow>& deudaData() const { return deudaData_; }
    bool querying() const { return querying_; }
    int contador() const { return contador_; }
    // The partner numbers of the last query started.
    const std::vector<std::u16string>& lastPartners() const { return lastPartners_; }

    // The debts' columns.
    static const FinanceColumnLayout& debtColumns();
    // The texts of a debt row's six columns, without their trailing blanks.
    static std::vector<std::u16string> debtTexts(const FinanceDebtRow& row);

  protected:
    void startLoading() override;

  private:
    struct Results {
        std::vector<FinanceCreditRow> credit;
        std::vector<FinanceDebtRow> debts;
    };
    struct Ended {
        bool failed = false;  // the change synchronisation did not reach the server
        std::optional<Results> results;
    };
    static void query(std::shared_ptr<FinanceQuerySteps> steps, std::shared_ptr<FinanceFrameData> data,
                      std::vector<std::u16string> partners, std::weak_ptr<bool> alive,
                      SituacionFinancieraViewController* self);
    void queryEnded(Ended ended);
    void showResults(Results results);
    void receiveNotification(const std::u16string& name);
    void reloadFromTables();

    Options options_;
    std::optional<std::optional<FinanceCreditRow>> creditData_;
    std::vector<FinanceDebtRow> deudaData_;
    bool showing_ = false;
    int contador_ = 0;
    bool querying_ = false;
    std::vector<std::u16string> lastPartners_;
    std::optional<platform::ScopedObserver> consultaObserver_;
    std::optional<platform::ScopedObserver> failureObserver_;
};

}  // namespace app
