// PdvDownload: fetches the full data of one point of sale whose head row alone is on the device. On a thread of
// its own it records the load operations of both packages for the point of sale (its load control, the point of
// sale with one load request per child, its leads and commercial actions), synchronises the load-control and data
// groups of both packages, and checks that the point of sale's row arrived. A guard of 120 seconds on the
// application clock (AppContext::clockOrSystem) reports a time-out when the download is slower.
//
// Exactly one of the two reports a download that succeeds: the guard's check and the background end's check of it
// both run on the main thread. A success that comes after the time-out opens nothing. Failures (a row that could
// not be made, a synchronisation that failed, a point of sale the server did not send) end in the lost-connection
// alert, also after a time-out. The point of sale's pending creation and its leads' are withdrawn on the time-out
// and when the row is still a pending creation after the synchronisation.
//
// The background thread hands everything to the main queue with MainQueue::async and never waits for it, so a
// main thread that is closing the window can never deadlock with a download. The destructor stops a
// synchronisation in progress at its next wait and joins the thread; what it posted is then dropped.
//
// Threads: main thread only (the steps run on the download's thread).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/pdv/PdvDownloadPort.h"
#include "app/shell/BackgroundThreads.h"

namespace platform {
class Clock;
class Timer;
}  // namespace platform

namespace app {

namespace pdv_texts::download {
// Two blanks after "datos", as the build text has it.
inline constexpr char16_t kDescargando[] = u"Descargando los datos  completos del Punto de Venta";
inline constexpr char16_t kConexionPerdida[] = u"No se ha podido completar la descarga. Se ha perdido la conexión";
inline constexpr char16_t kPdvNoDescargado[] =
    u"No se ha podido completar la descarga del PdV. Se ha perdido la conexión";
inline constexpr char16_t kTiempoAgotado[] =
    u"No se ha podido descargar el PdV por el momento. Si pasado unos minutos no le aparece descargado vuelva a "
    u"intentar la descarga";
}  // namespace pdv_texts::download

// The groups the download synchronises, joined by commas: CMKT's, and KOLVA's for the build's company mode
// ("VOQ" appends its figures group).
std::u16string cmktDownloadGroups();
std::u16string kolvaDownloadGroups(std::u16string_view companyMode);

// What the synchronisation left of the point of sale's row.
enum class PdvDelivery {
    delivered,     // a downloaded row
    stillPending,  // the device's own pending creation: the server did not answer it
    absent,        // no row
};

// The package work of a download, run on the download's thread. Failures are exceptions.
class PdvDownloadSteps {
  public:
    virtual ~PdvDownloadSteps() = default;
    // Asynchronous operation replay of both packages.
    virtual void setAsyncReplay(bool on) = 0;
    // The KOLVA rows: the load control (submitted), the point of sale with one load request per child (submitted).
    virtual void createKolvaRows(const std::u16string& key, const std::u16string& user) = 0;
    // The CMKT rows: the lead load control, the leads' load and the action load control, each submitted.
    virtual void createCmktRows(const std::u16string& key, const std::u16string& user) = 0;
    // CMKT's groups, then KOLVA's, on the calling thread.
    virtual void synchronize(const std::u16string& cmktGroups, const std::u16string& kolvaGroups) = 0;
    virtual PdvDelivery delivery(const std::u16string& key) = 0;
    // Withdraws the pending creation of the point of sale's row and of its leads' rows.
    virtual void cancelPending(const std::u16string& key) = 0;
    // Off: a synchronisation in progress stops at its next wait (the owner is going); on undoes it.
    virtual void allowSynchronizations(bool on) { (void)on; }
};

// The steps over the KOLVA and CMKT packages of the process.
std::shared_ptr<PdvDownloadSteps> makePackageDownloadSteps();

class PdvDownload final : public PdvDownloadPort {
  public:
    static constexpr double kTimeoutSeconds = 120;
    // Posted on the main thread when a point of sale's full row has arrived (object: its key), also after a
    // time-out, so that lists refresh what they show of it.
    static constexpr char16_t kDelivered[] = u"PdvDownloadDelivered";
    // How often the guard reads the clock.
    static constexpr double kCheckSeconds = 0.5;

    struct Options {
        std::shared_ptr<PdvDownloadSteps> steps;  // the package steps when null
        // The loading overlay; either may be empty.
        std::function<void(const std::u16string& text)> showLoading;
        std::function<void()> hideLoading;
        double timeoutSeconds = kTimeoutSeconds;
        double checkSeconds = kCheckSeconds;
    };

    explicit PdvDownload(Options options);
    ~PdvDownload() override;
    PdvDownload(const PdvDownload&) = delete;
    PdvDownload& operator=(const PdvDownload&) = delete;

    // Shows the overlay, starts the background download and the guard. `done` runs once on the main thread with
    // the outcome: at the time-out, or when the background download ends first.
    void descargarPdV(const std::u16string& key, std::function<void(PdvDownloadOutcome)> done) override;

    // Background downloads whose thread has not ended (a timed-out one may still run).
    int running() const;

  private:
    struct Run;
    // The background download (its own thread).
    static void download(std::shared_ptr<Run> run, std::shared_ptr<PdvDownloadSteps> steps);
    // Main thread: the guard's firing, and the background download's end.
    static void timeOut(const std::shared_ptr<Run>& run);
    static void finish(const std::shared_ptr<Run>& run, bool failed, bool exists);

    Options options_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    BackgroundThreads threads_;
};

}  // namespace app
