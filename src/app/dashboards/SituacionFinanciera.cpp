/*
 * Shows a point of sale's credit limit and open debts, and runs the query that refreshes them.
 * doReset() checks on the main thread that a query is possible, then query() synchronises and
 * searches on a background thread and posts its outcome back, where queryEnded() and showResults()
 * update the tables. Notifications are a second way in: they can reload the tables without a new
 * query. The screen's own state is changed on the main thread only, and the alive token guards
 * each task posted back to it.
 */
#include "app/dashboards/SituacionFinanciera.h"

#include <exception>
#include <utility>

#include "app/dashboards/DashboardFormats.h"
#include "app/dashboards/PagosBloqueos.h"
#include "app/shell/AppContext.h"
#include "app/shell/SupportServices.h"
#include "app/shell/XoNetworkUtils.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace ft = finance_texts;

namespace {

constexpr int kSitCreditSection = 0;
constexpr int kSitDebtSection = 1;
constexpr int kSitCreditRows = 3;
constexpr char16_t kSitConnectFailure[] = u"ZYRConnectFailure";

// Runs `step`; a failure is logged with `format` and the query goes on. Whether it ran through.
template <typename Step>
bool sitLoggedStep(const char16_t* format, Step&& step) {
    // The result matters to one caller only: query() uses it to learn whether synchronizeChanges()
    // succeeded. The other steps are allowed to fail.
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        MBO_LOG(4, format, platform::u16(e.what()));
    } catch (...) {  // as above: a step's failure of any kind is logged and the query goes on
        MBO_LOG(4, format, std::u16string(u"?"));
    }
    return false;
}

}  // namespace

SituacionFinancieraViewController::SituacionFinancieraViewController(std::u16string pdvKey, Options options)
    : FinanceFrameScreen(std::move(pdvKey), ft::kSitTitle, ft::kSitTitle), options_(std::move(options)) {
    // Steps given in the options are kept, so the query can run against another implementation;
    // the package's own steps are the default.
    if (!options_.steps)
        options_.steps = makePackageFinanceQuerySteps();
}

// The order matters. Dropping the observers stops new notifications, clearing the alive flag turns
// tasks already queued on the main thread into no-ops, and only then are the background threads
// joined, since they hold a raw pointer to this screen.
SituacionFinancieraViewController::~SituacionFinancieraViewController() {
    // The query never waits for the main thread; a synchronisation still waiting stops at its next wait.
    consultaObserver_.reset();
    failureObserver_.reset();
    *aliveToken().lock() = false;
    threads().stopAndJoin([steps = options_.steps](bool on) { steps->allowSynchronizations(on); });
}

std::vector<FinanceFrameScreen::TableInfo> SituacionFinancieraViewController::tables() const {
    return {{ft::kLimiteCredito, 44}, {ft::kDeuda, 44}};
}

int SituacionFinancieraViewController::numberOfRows(int section) const {
    // creditData_ has two levels: the outer optional tells whether a result has ever been shown,
    // the inner one whether it had a usable credit row. The three rows appear as soon as the outer
    // one is set, even with no values to show.
    if (section == kSitCreditSection)
        return creditData_ ? kSitCreditRows : 0;
    if (section == kSitDebtSection)
        return static_cast<int>(deudaData_.size());
    return 0;
}

const FinanceColumnLayout& SituacionFinancieraViewController::debtColumns() {
    static const FinanceColumnLayout layout{
        {{118, true}, {91, true}, {87}, {71}, {124, true}, {94, false, false, false}}, 13};
    return layout;
}

// The six texts follow the column order of debtColumns(), so reorder both together. Amount and
// currency share the fifth column.
std::vector<std::u16string> SituacionFinancieraViewController::debtTexts(const FinanceDebtRow& row) {
    return {row.docNo,
            row.docType,
            financeDate(row.postingDate),
            financeDate(row.baselineDate),
            financeAmount(row.amount) + row.currency,
            row.reference};
}

ui::CellModel SituacionFinancieraViewController::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.height = 44;
    c.selectable = false;
    if (path.section == kSitCreditSection && creditData_) {
        static const char16_t* const kTitles[] = {ft::kConcedido, ft::kLimiteGastado, ft::kGradoAgotamiento};
        if (path.row < 0 || path.row >= kSitCreditRows)
            return c;
        c.texts = {kTitles[path.row]};
        const auto& credit = *creditData_;
        // Without a currency the row shows its title alone. With dbwae "EUR", rows 0 and 1 end in
        // " EUR", while row 2 is a percentage with one decimal; it too is left out when the
        // currency is missing.
        if (credit && credit->dbwae && !credit->dbwae->empty()) {
            switch (path.row) {
                case 0:
                    c.texts.push_back(formatNumber(credit->klimk, 0) + u" " + *credit->dbwae);
                    break;
                case 1:
                    c.texts.push_back(formatNumber(credit->oblig, 0) + u" " + *credit->dbwae);
                    break;
                default:
                    c.texts.push_back(formatNumber(credit->agota, 1) + u" %");
                    break;
            }
        }
        c.drawing = financeValueRowDrawing(c.texts[0], c.texts.size() > 1 ? c.texts[1] : std::u16string());
        return c;
    }
    // Any other path, including a row past the end of the debts, falls through to the plain
    // 44-point cell.
    if (path.section == kSitDebtSection && path.row >= 0 && path.row < static_cast<int>(deudaData_.size())) {
        const auto texts = debtTexts(deudaData_[static_cast<std::size_t>(path.row)]);
        c.texts = texts;
        c.drawing = financeColumnRow(debtColumns(), texts, 44);
    }
    return c;
}

void SituacionFinancieraViewController::viewDidLoad() {
    contador_ = 0;
    if (consultaObserver_)
        return;  // observers are registered once
    auto& center = AppContext::current().notificationCenter();
    std::weak_ptr<bool> alive = aliveToken();
    const auto observe = [&](const char16_t* name) {
        // The name is copied into an owned string because the callback keeps it for later.
        const std::u16string n = name;
        return platform::ScopedObserver(
            center, center.addObserver(n, nullptr, [this, alive, n](const platform::Notification&) {
                auto handle = [this, alive, n] {
                    if (const auto a = alive.lock(); a && *a)
                        receiveNotification(n);
                };
                // A notification may arrive on any thread. On the main thread it is handled at
                // once, otherwise it is queued; either way the alive token is checked just before
                // the screen is used.
                if (platform::MainQueue::isMainThread())
                    handle();
                else
                    platform::MainQueue::async(std::move(handle));
            }));
    };
    consultaObserver_.emplace(observe(ft::kConsultaTerminada));
    failureObserver_.emplace(observe(kSitConnectFailure));
}

void SituacionFinancieraViewController::viewWillDisappear() {
    // Connection failures are no longer reported once the screen goes away, while the observer for
    // finished queries stays until destruction.
    failureObserver_.reset();
}

void SituacionFinancieraViewController::startLoading() {
    // Only the title: the tables keep what the last query showed.
    loadInBackground<bool>([](FinanceFrameData&) { return true; }, [](bool) {});
}

void SituacionFinancieraViewController::receiveNotification(const std::u16string& name) {
    if (name == ft::kConsultaTerminada) {
        // Only every second notification reloads: the first raises contador_ from 0 to 1, the
        // second finds 1, resets it to 0 and reads the tables.
        if (contador_ == 1) {
            contador_ = 0;
            reloadFromTables();
        } else {
            ++contador_;
        }
        return;
    }
    showAlert(ft::kSitError, ft::kConexionPerdida);
    setLoading(false);
}

void SituacionFinancieraViewController::reloadFromTables() {
    // Read on a thread of its own, like every other read of this screen.
    std::weak_ptr<bool> alive = aliveToken();
    // Fetched here on the calling thread and captured as a shared pointer, so the data object
    // stays alive while the thread reads it.
    auto data = FinanceFrameData::current();
    threads().start([data, alive, self = this] {
        // Stays unset when reading throws; the posted task then does nothing and the old figures
        // remain.
        std::optional<Results> results;
        try {
            results.emplace(Results{data->creditRows(), data->debtRows()});
        } catch (const std::exception& e) {
            MBO_LOG(4, u"Exception: %@", platform::u16(e.what()));
        }
        platform::MainQueue::async([alive, self, results = std::move(results)]() mutable {
            if (const auto a = alive.lock(); a && *a && results)
                self->showResults(std::move(*results));
        });
    });
}

void SituacionFinancieraViewController::doReset() {
    // querying_ is set just before the thread starts and cleared in queryEnded(), both on the main
    // thread, so it needs no lock.
    if (querying_)
        return;  // one query at a time
    std::vector<std::u16string> partners;
    for (const auto& identifier : FinanceFrameData::current()->financeOrigins(pdvKey()))
        partners.push_back(financePartnerNumber(identifier, kPartnerLength));
    if (partners.empty()) {
        showAlert(ft::kSitMensaje, ft::kNoOrigenes);
        return;
    }
    // Lets showResults() give its information alert once more for this query. Later reloads from
    // notifications find the flag set and stay quiet.
    showing_ = false;
    // The checks in the options, when set, replace the real network and connection checks. Both
    // conditions must hold before a thread is started.
    const bool up = options_.networkUp ? options_.networkUp() : XoNetworkUtils::checkNetwork();
    const int status =
        options_.connectionStatus ? options_.connectionStatus() : SupportServices::current().connectionStatus();
    if (!up || status != kConnected) {
        showAlert(ft::kSitError, ft::kNoConectar);
        return;
    }
    lastPartners_ = partners;
    querying_ = true;
    setLoading(true);
    threads().start([steps = options_.steps, data = FinanceFrameData::current(), partners = std::move(partners),
                     alive = aliveToken(), self = this]() mutable {
        query(std::move(steps), std::move(data), std::move(partners), std::move(alive), self);
    });
}

// Runs on the background thread and gets all it needs as arguments; self is only passed on to the
// main-thread task at the end.
void SituacionFinancieraViewController::query(std::shared_ptr<FinanceQuerySteps> steps,
                                              std::shared_ptr<FinanceFrameData> data,
                                              std::vector<std::u16string> partners, std::weak_ptr<bool> alive,
                                              SituacionFinancieraViewController* self) {
    Ended ended;
    try {
        sitLoggedStep(u"EXCEPTION RESET: %@", [&] { steps->resetCredit(); });
        sitLoggedStep(u"EXCEPTION RESET: %@", [&] { steps->resetDebt(); });
        // Not wrapped like the steps around it: if this throws, the outer handler marks the query
        // failed and the synchronisations and searches are skipped.
        steps->setAsyncReplay(false);
        sitLoggedStep(u"Exception: %@", [&] { steps->synchronizeGroup(); });
        try {
            steps->synchronizeGroup();
        } catch (...) {  // the second synchronisation's failure is ignored, as the first one's was logged
        }
        sitLoggedStep(u"EXCEPTION GETLIST: %@", [&] { steps->searchCredit(partners); });
        sitLoggedStep(u"EXCEPTION GETLIST: %@", [&] { steps->searchDebt(partners); });
        // Of the wrapped steps, only this one decides the outcome. A failed search or group
        // synchronisation is tolerated, and the tables are still read below.
        ended.failed = !sitLoggedStep(u"Exception: %@", [&] { steps->synchronizeChanges(); });
    } catch (const std::exception& e) {
        MBO_LOG(4, u"Exception: %@", platform::u16(e.what()));
        ended.failed = true;
    }
    // Replay must not stay off for every later synchronisation, whatever happened above.
    sitLoggedStep(u"Exception: %@", [&] { steps->setAsyncReplay(true); });
    if (!ended.failed) {
        try {
            Results results;
            results.debts = data->debtRows();
            MBO_LOG(4, u"%d", static_cast<int>(results.debts.size()));
            results.credit = data->creditRows();
            // Assigned only after both reads have succeeded, so debts are never shown without
            // their matching credit rows.
            ended.results = std::move(results);
        } catch (const std::exception& e) {
            MBO_LOG(4, u"Exception: %@", platform::u16(e.what()));
            ended.failed = true;
        }
    }
    // `self` is touched only on the main thread while `alive` holds (the destructor joins this thread first).
    platform::MainQueue::async([alive, self, ended = std::move(ended)]() mutable {
        if (const auto a = alive.lock(); a && *a)
            self->queryEnded(std::move(ended));
    });
}

void SituacionFinancieraViewController::queryEnded(Ended ended) {
    // Cleared before the outcome is looked at, so the user can query again after a failure too.
    querying_ = false;
    if (ended.failed || !ended.results) {
        // The figures shown before stay.
        setLoading(false);
        showAlert(ft::kSitError, ft::kNoConectar);
        return;
    }
    showResults(std::move(*ended.results));
}

void SituacionFinancieraViewController::showResults(Results results) {
    deudaData_ = std::move(results.debts);
    // Takes the first credit row whose currency is set, even to an empty text; rows with an unset
    // currency are passed over.
    std::optional<FinanceCreditRow> shown;
    for (auto& row : results.credit) {
        if (row.dbwae) {
            shown = std::move(row);
            break;
        }
    }
    // Sets the outer optional even when no row was found, which makes the three credit rows appear
    // with titles only.
    creditData_.emplace(std::move(shown));
    setLoading(false);
    if (!showing_) {
        showing_ = true;
        const auto& credit = *creditData_;
        const std::optional<std::u16string> currency = credit ? credit->dbwae : std::nullopt;
        // An empty currency stands for "no limit", and a missing credit row does not count as one.
        // So an empty currency with debts gives kSinLimite, an empty currency without debts
        // kSinNada, and no debts otherwise kSinDeuda. With a filled currency and debts there is no
        // alert.
        const bool emptyCurrency = currency && currency->empty();
        const bool debts = !deudaData_.empty();
        if (emptyCurrency && debts)
            showAlert(ft::kInformacion, ft::kSinLimite);
        else if (!emptyCurrency && !debts)
            showAlert(ft::kInformacion, ft::kSinDeuda);
        else if (emptyCurrency && !debts)
            showAlert(ft::kInformacion, ft::kSinNada);
    }
    // Comes last, so whoever reacts to the change already reads the new rows.
    notifyChanged();
}

void SituacionFinancieraViewController::mostrarCPYB() {
    // Without a navigator there is nothing to present on, and the call does nothing.
    auto* n = nav();
    if (!n)
        return;
    n->present(std::make_shared<pagosBloqueosViewController>(pdvKey()), ui::Presentation::pageSheet());
}

}  // namespace app
