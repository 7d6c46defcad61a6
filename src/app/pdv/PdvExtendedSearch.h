// PdvExtendedSearch: the other points of sale of the role "GC", found on the back end. Entering the mode empties
// the list and the detail; each search records a reset and then a search operation on the head-extension entity,
// synchronises "SyncGrpPdvHdExtSearch" on a thread of its own, and lists the rows the server returned into that
// entity, sorted by name, without the device's own reset and search rows (their key is empty). A row picked is
// shown in the detail container as an extended point of sale (type 1), from where it can be downloaded.
//
// The search's thread reaches the screen only with MainQueue::async. When the search fails with an exception it
// still ends on the main thread: the overlay goes and asynchronous replay is switched back on.
//
// Threads: main thread only (the steps run on the search's thread).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/pdv/PVRootView.h"
#include "app/pdv/PdvRows.h"
#include "app/shell/BackgroundThreads.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Table.h"

namespace app {

namespace pdv_texts::ext_search {
inline constexpr char16_t kBuscando[] = u"Buscando otros Puntos de Venta";
inline constexpr char16_t kNoConexion[] = u"No se puede realizar la conexión";
inline constexpr char16_t kDeduplicando[] = u"No puede acceder a otros PdV mientras que se está deduplicando";
inline constexpr char16_t kNoServidor[] = u"No se puede conectar con el servidor";
inline constexpr char16_t kEstableciendo[] = u"La conexión con el servidor se está estableciendo.";
inline constexpr char16_t kSinResultados[] = u"No se han encontrado PdVs";
}  // namespace pdv_texts::ext_search

// The seven parameters of the head-extension search, in the operation's order; null where the form sent nothing.
struct PdvExtSearchParameters {
    std::optional<std::u16string> postalCode, name, city, street, clasificCod, frenteCod, horecaCod;
    bool operator==(const PdvExtSearchParameters&) const = default;
};

// The search's parameters for what the filter form sent. A bottle selection sends `bottleCode` (the first code
// of bottle development), whichever codes were chosen; without one the classification is the empty text. The
// Horeca channel is never sent: the form has no single channel code.
PdvExtSearchParameters pdvExtSearchParameters(const PdvFilterRequest& request, const std::u16string& bottleCode);

// The listed results: rows with a key, sorted by name.
std::vector<PdvRow> pdvExtSearchResults(std::vector<PdvRow> rows);

// The package work of a search, run on the search's thread. Failures are exceptions.
class PdvSearchSteps {
  public:
    virtual ~PdvSearchSteps() = default;
    virtual void setAsyncReplay(bool on) = 0;
    // A new head-extension row of the user with every other field empty, saved, with the reset recorded and
    // submitted.
    virtual void recordReset(const std::u16string& user) = 0;
    // The package synchronisation of the search group alone.
    virtual void synchronizeSearchGroup() = 0;
    // The same kind of row with the search recorded and submitted.
    virtual void recordSearch(const std::u16string& user, const PdvExtSearchParameters& parameters) = 0;
    // The change groups followed by the search group (asynchronous replay on).
    virtual void synchronizeChanges() = 0;
    // Every head-extension row on the device.
    virtual std::vector<PdvRow> results() = 0;
    // The first bottle-development code, or the empty text.
    virtual std::u16string bottleCode() = 0;
    // Off: a synchronisation in progress stops at its next wait (the owner is going); on undoes it.
    virtual void allowSynchronizations(bool on) { (void)on; }
};

std::shared_ptr<PdvSearchSteps> makePackageSearchSteps();

class PdvExtendedSearch : public ui::Screen, public ui::TableSource, public PVFilterContentDelegate {
  public:
    static constexpr char16_t kClassName[] = u"PdvExtendedSearch";
    static constexpr double kRowHeight = 100;
    // Where the view puts its buttons: the own-list button in the top panel, as the list's right-hand button, and
    // the filter button under it, as on the list; the filter form's popover points at the filter button.
    static constexpr double kTopPanelHeight = 60;
    static constexpr ui::Rect kOwnListButtonRect{208, 10, 102, 40};
    static constexpr ui::Rect kFilterButtonRect = PVRootView::kFilterButtonRect;
    static constexpr double kTableY = 110;
    // The application's connection status when connected.
    static constexpr int kConnected = 103;

    struct Options {
        std::shared_ptr<PdvSearchSteps> steps;  // the package steps when null
        std::function<void(const std::u16string& text)> showLoading;
        std::function<void()> hideLoading;
        // Whether the network answers (XoNetworkUtils::checkNetwork when empty) and the connection status
        // (SupportServices' when empty).
        std::function<bool()> networkUp;
        std::function<int()> connectionStatus;
        // What the filter form offers (fronts, channels); the device's database when null.
        std::shared_ptr<PdvStore> store;
    };

    explicit PdvExtendedSearch(Options options);
    ~PdvExtendedSearch() override;

    // The entry checks, with their alerts: no de-duplication open (`editing`), the network, the connection.
    // True: the mode may open.
    bool canEnter(bool editing) const;
    // Enters the mode: empty list, empty detail.
    void enter();

    std::u16string className() const override { return kClassName; }
    std::u16string title() const override { return title_; }
    const ui::TableSource* tableSource() const override { return this; }
    static void registerClass();

    // TableSource.
    int numberOfSections() const override { return 1; }
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath) const override { return kRowHeight; }
    std::optional<ui::Color> backgroundColor() const override { return ui::Color::clear(); }
    void tapRow(ui::IndexPath path) override;
    // The filter form in a popover at the filter button; its "Buscar" starts the search.
    void tapFilterButton();
    // " Filtros: N PdVs" with the number of rows listed.
    std::u16string filterButtonTitle() const;
    // The own-list button: back to the representative's own points of sale (the list under the search). Not
    // while a search runs.
    void changetoMyPDV();
    std::u16string ownListButtonTitle() const;

    // PVFilterContentDelegate.
    void startSearch(const PdvFilterRequest& request) override;
    void resetFilters() override;
    void showHorecaFilter(ui::ScreenPtr sheet) override;

    const std::vector<PdvRow>& rows() const { return rows_; }
    const std::optional<std::u16string>& selectedExtPdv() const { return selected_; }
    // A search is running (its thread has not handed its end back yet).
    bool searching() const { return searching_; }
    // The last search ended and found no point of sale (until the next search, a reset or a new entry).
    bool foundNothing() const { return foundNothing_; }
    // The parameters of the last search started.
    const std::optional<PdvExtSearchParameters>& lastParameters() const { return lastParameters_; }

  private:
    struct Ended {
        bool failed = false;
        std::vector<PdvRow> rows;
    };
    static void search(std::shared_ptr<PdvSearchSteps> steps, std::u16string user, PdvExtSearchParameters parameters,
                       std::weak_ptr<bool> alive, PdvExtendedSearch* self);
    void busquedaExtendidaTerminada(Ended ended);
    void showAlert(std::u16string title, std::u16string message, std::u16string button) const;
    void emptyDetail();
    ui::Navigator* nav() const;

    Options options_;
    std::u16string title_;
    std::vector<PdvRow> rows_;
    // The sales fronts' descriptions by code, read when a row is first shown.
    mutable std::optional<std::unordered_map<std::u16string, std::u16string>> frontDescriptions_;
    std::optional<std::u16string> selected_;
    std::optional<PdvExtSearchParameters> lastParameters_;
    bool searching_ = false;
    bool foundNothing_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    BackgroundThreads threads_;
};

// Registers the extended search as the screen "Otros PdV" opens: it checks the entry conditions against the list
// (with their alerts), empties the detail and covers the split view with the list's loading overlay while a
// search runs.
void registerPointOfSaleExtendedSearch();

}  // namespace app
