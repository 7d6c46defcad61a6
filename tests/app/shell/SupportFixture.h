// Fakes for the status panel, the support screen and the manual synchronisation: recorded support services (the
// counters and submit, the middleware and the package synchronisations, each call logged as "<what>[ <arg>]",
// any of them scriptable to raise or to wait at a gate), and a front page that records what the screens ask of it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FakeLinks.h"
#include "app/shell/SupportServices.h"
#include "app/shell/XoSoporte.h"
#include "app/shell/XoStatusControlView.h"
#include "objectlayer/db/ZYRCallbackHandler.h"
#include "objectlayer/db/ZYRSynchronizationContext.h"
#include "platform/ui/NetworkStatus.h"

namespace app::testing {

// Holds a background call until the test opens it.
class Gate {
  public:
    // Closing holds only the calls that reach pass() afterwards; one that has already gone through
    // is not called back.
    void close() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = false;
    }
    void open() {
        {
            // The flag changes under the mutex, so a waiter cannot test it, miss the change and
            // then sleep through the notification.
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }
    void pass() {
        std::unique_lock<std::mutex> lock(mutex_);
        // The wait ends after ten seconds even if the gate is still closed, and the call then goes
        // on as if it had been opened. A forgotten gate delays a test instead of hanging it.
        cv_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    // Open from the start, so tests that do not use the gates run straight through them.
    bool open_ = true;
};

// The functions handed out by services() capture this object, so it must outlive both their
// installation and any thread that still runs one of them.
class FakeSupportBackend {
  public:
    explicit FakeSupportBackend(CallLog& log) : log_(log) {}

    SupportServices services() {
        SupportServices s;
        s.obtenerOperacionesPendientes = [this] {
            // The call is logged before the gate, so a test can see that a count has begun while
            // it is held. The number is read after the gate, so a value set in the meantime is the
            // one returned.
            call("count");
            countGate.pass();
            return pendingCount.load();
        };
        s.KZ01hasPendingOperations = [this] {
            call("hasPending");
            return hasPending.load();
        };
        s.submitPendingOperationForKZ01 = [this] { call("submit"); };
        // Null until a test sets the controller; the callers share ownership of it.
        s.synStatus = [this] { return controller; };
        s.connectionStatus = [this] { return status.load(); };
        s.custom2 = [this] {
            std::lock_guard<std::mutex> lock(mutex_);
            return custom2_;
        };
        s.stopConnection = [this](int seconds) { call("stopConnection " + std::to_string(seconds)); };
        s.synchronizeWithListener = [this](PackageId id,
                                           const std::shared_ptr<objectlayer::ZYRSyncStatusListener>& listener) {
            const std::string what = std::string("sync ") + (id == PackageId::kolva ? "kolva" : "cmkt");
            // A scripted failure leaves here, before the gate and the feed. Without a failure the
            // gate holds the run first, and the feed then reports progress or throws in the
            // engine's place. With no feed the synchronisation succeeds silently.
            call(what);
            syncGate.pass();
            if (feed)
                feed(id, *listener);
        };
        s.unsubscribe = [this](PackageId id) {
            call(std::string("unsubscribe ") + (id == PackageId::kolva ? "kolva" : "cmkt"));
        };
        return s;
    }
    void setCustom2(std::optional<std::u16string> v) {
        std::lock_guard<std::mutex> lock(mutex_);
        custom2_ = std::move(v);
    }

    // Atomic because tests change these values while background threads may be reading them.
    std::atomic<int> pendingCount{0};
    std::atomic<bool> hasPending{false};
    std::atomic<int> status{103};
    std::shared_ptr<XoSyncController> controller;
    // Called inside a synchronisation with its listener (set before the run).
    std::function<void(PackageId, objectlayer::ZYRSyncStatusListener&)> feed;
    Gate countGate;
    Gate syncGate;

  private:
    // Logged before it can raise, so a call that fails still appears in the log.
    void call(const std::string& what) {
        log_.add(what);
        log_.maybeFail(what);
    }
    CallLog& log_;
    std::mutex mutex_;
    std::optional<std::u16string> custom2_;
};

// A network of a kind with a signal strength.
class SignalNetwork : public ui::NetworkStatus {
  public:
    ui::NetworkKind kind() const override { return kind_; }
    int signalStrength() const override { return strength_; }
    ui::NetworkKind kind_ = ui::NetworkKind::wifi;
    int strength_ = 73;
};

// One object plays the three roles the screens talk to. Requests are appended to `calls` in order,
// while the three queries only return their flags and leave no entry, so tests can compare the
// whole list exactly.
class RecordingFrontPage : public XoStatusControllerConnectionUpdater,
                           public XoSincronizacionDelegado,
                           public XoSoporteDelegado {
  public:
    void updateConnectionStatus(const std::u16string& code) override {
        calls.push_back("status " + platform::u8(code));
    }
    void mostrarPantallaReinicio() override { calls.push_back("mostrarPantallaReinicio"); }
    void accionSalvame() override { calls.push_back("accionSalvame"); }
    void accionGrabar() override { calls.push_back("accionGrabar"); }
    void mostrarVentanaSoporte() override { calls.push_back("mostrarVentanaSoporte"); }
    bool existeConexion() override { return conectado; }
    bool estaSincronizando() override { return sincronizando; }
    void realizarSincronizacion() override { calls.push_back("realizarSincronizacion"); }
    bool estaMostrando() override { return mostrando; }
    // The flag means an error: "YES" is a failed synchronisation and "NO" a successful one.
    void sincronizacionCompletada(bool error) override {
        calls.push_back(std::string("sincronizacionCompletada ") + (error ? "YES" : "NO"));
    }
    void actualizarElementosPortada() override { calls.push_back("actualizarElementosPortada"); }
    void actualizarEstadoBotonSincronizacion() override { calls.push_back("actualizarEstadoBotonSincronizacion"); }
    void reiniciarAplicacion() override { calls.push_back("reiniciarAplicacion"); }

    bool has(const std::string& call) const {
        for (const auto& c : calls)
            if (c == call)
                return true;
        return false;
    }

    std::vector<std::string> calls;
    bool conectado = true;
    bool sincronizando = false;
    bool mostrando = true;
};

// A progress report of the engine.
inline std::shared_ptr<objectlayer::ZYRSyncStatusInfo> syncStep(int32_t state, std::optional<std::u16string> entity,
                                                                int64_t received, int64_t sent) {
    // Note the order, received before sent. The six remaining figures stay zero.
    return std::make_shared<objectlayer::ZYRSyncStatusInfo>(state, std::move(entity), received, sent, 0, 0, 0, 0, 0, 0);
}

}  // namespace app::testing
