// XoOperaciones: how many business objects still hold changes that the server has not received, one counter per
// family (points of sale, activities, distributors, tasks, alerts, notices, activations, surveys) and the total
// that the status panel and the support screen show. Counting also tidies up: a pending update whose values are
// those last downloaded (XoMBOController::compareTwoMBOs, an absent value equal only to an absent one) is no
// change at all, so its pending state is cancelled and it is not counted. A pending delete is never cancelled that
// way: its values are the downloaded ones by nature, and cancelling it would lose the deletion.
//
// The counters are class operations without state, run on the calling thread. A single counter lets the package's
// failures through (but for its guarded per-row loops); the total never raises: a counter that fails adds nothing,
// with a console line, and the sum goes on.
//
// Background count: contarEnFondo runs the total on a thread of its own. At most one such thread runs in the
// process: a request made while a count runs is served by that count's thread (the count runs once more for
// requests that arrived after it had read the families), so the status panel and the support screen never count,
// and purge, side by side. The total itself also waits for a running submission (XoMBOController).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace app {

class XoOperaciones {
  public:
    static int32_t contarPDVPendientes();
    static int32_t contarACTVTPendientes();
    static int32_t contarRESELLERPendientes();
    static int32_t contarTASKPendientes();
    static int32_t contarALERTPendientes();
    static int32_t contarNOTIFPendientes();
    static int32_t contarLEADPendientes();
    static int32_t contarSURVEYPendientes();
    // The sum of the eight, in the order points of sale, activities, alerts, distributors, tasks, notices,
    // activations, surveys. Never raises. Waits while a submission runs.
    static int32_t obtenerOperacionesPendientes();

    // One caller's request for a background count. The result is delivered, once, on the counting thread, only
    // while the caller keeps the request and has not cancelled it; a screen hands it to the main thread itself.
    class Peticion {
      public:
        explicit Peticion(std::function<void(int32_t total)> alTerminar) : alTerminar_(std::move(alTerminar)) {}
        void cancelar() { cancelada_.store(true); }
        bool cancelada() const { return cancelada_.load(); }
        // Runs the callback unless cancelled (the counting thread).
        void entregar(int32_t total);

      private:
        std::function<void(int32_t)> alTerminar_;
        std::atomic<bool> cancelada_{false};
    };

    // Starts the total on the background counting thread, or joins the count that runs (see the header comment).
    // Any thread; the result callback may ask for another count.
    [[nodiscard]] static std::shared_ptr<Peticion> contarEnFondo(std::function<void(int32_t total)> alTerminar);
    // Whether the counting thread is at work.
    static bool contandoEnFondo();
    // Waits until no background count runs (and its thread has ended). On the main thread it keeps running the
    // main queue meanwhile, so a result that waits for the main thread is not stuck. Never from a result callback.
    static void esperarRecuentos();
};

}  // namespace app
