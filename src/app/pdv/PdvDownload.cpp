/*
 * Runs one point-of-sale download as a race between a background thread and a repeating timer,
 * which share a Run. The thread records the load operations, synchronises, looks at what became of
 * the row and posts finish to the main queue; the timer calls timeOut once the clock passes the
 * limit. Since finish and timeOut both run on the main thread, they need no lock: whichever comes
 * first stops the guard and takes the callback. Destroying the PdvDownload expires its alive
 * token, after which queued work returns without touching the owner's callbacks.
 */
#include "app/pdv/PdvDownload.h"

#include <exception>
#include <utility>

#include "app/pdv/Texts.h"
#include "app/shell/AppContext.h"
#include "app/shell/PackageSync.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/XoSettingController.h"
#include "objectlayer/util/MBOLogger.h"
#include "packages/cmkt/ActionLdCtrl.h"
#include "packages/cmkt/LeadLdCtrl.h"
#include "packages/cmkt/Leads.h"
#include "packages/kolva/PdvChildrenB.h"
#include "packages/kolva/PdvCommCond.h"
#include "packages/kolva/PdvContactsComments.h"
#include "packages/kolva/PdvLoadControl.h"
#include "packages/kolva/PointsOfSale.h"
#include "packages/kolva/Segmentation.h"
#include "packages/kolva/Volumes.h"
#include "platform/core/Object.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/text/TextOps.h"
#include "platform/text/Utf.h"
#include "platform/time/Clock.h"
#include "platform/ui/Alert.h"

namespace app {

namespace t = pdv_texts;
namespace c = constants;

namespace {

constexpr char16_t kCompanyModeVOQ[] = u"VOQ";
// How far back the leads' load reaches, in days.
constexpr int32_t kLeadHistoryDays = 365;

std::u16string describe(const std::exception& e) {
    return platform::u16(e.what());
}

void alert(std::u16string title, std::u16string message) {
    // Without an alert presenter the message is dropped, while the outcome still reaches the
    // callback.
    if (auto* a = AppContext::current().alerts)
        a->show(ui::AlertSpec{std::move(title), std::move(message), {t::kAceptar}, 0}, nullptr);
}

// Every child gets its link to the point of sale, then its load request; it travels with its parent.
template <class Child, class Setup>
void loadChild(const std::shared_ptr<kolva::ZYR_KOLVAPDV>& pdv, Setup setup) {
    // The link comes before setup because each setup ends with the LOAD_ call that records the
    // request; the row must know its parent by then.
    const auto child = Child::getInstance();
    child->setPDV1(pdv);
    setup(*child);
}

// Has no fields of its own, so one instance serves the download's thread and, in timeOut, the main
// thread.
class PackageDownloadSteps final : public PdvDownloadSteps {
  public:
    void setAsyncReplay(bool on) override { package_sync::setAsyncReplay(on); }

    void createKolvaRows(const std::u16string& key, const std::u16string& user) override {
        const auto control = kolva::ZYR_KOLVAPDV_LDCTRL::getInstance();
        control->setUSERID(user);
        control->setPDV_NUMBER(key);
        control->LOAD_PDV_LDCTRL();
        control->submitPending();

        const auto pdv = kolva::ZYR_KOLVAPDV::getInstance();
        pdv->setUSERID(user);
        pdv->setPDV_KEY(key);
        // The point of sale is created first, so that each child's load finds its parent stored.
        pdv->LOAD_PDV_GEN_DATA();
        loadChild<kolva::ZYR_KOLVAPDV_ADDRESS>(pdv, [&](auto& r) {
            r.setBP_NUMBER(key);
            r.setADDRNUMBER(u"");
            r.LOAD_PDV_ADDRESS();
        });
        loadChild<kolva::ZYR_KOLVAORIGINS>(pdv, [&](auto& r) {
            r.setPDV_KEY(key);
            r.setCLID(u"");
            r.setBP_ID(u"");
            r.LOAD_PDV_ORIGINS();
        });
        loadChild<kolva::ZYR_KOLVAPDV_COMMENT>(pdv, [&](auto& r) {
            r.setBP_NUMBER(key);  // IND stays unset (null)
            r.LOAD_PDV_COMMENTS();
        });
        loadChild<kolva::ZYR_KOLVAPDV_VOL_POT_COMP>(pdv, [&](auto& r) {
            r.setPDV_KEY(key);
            r.setCAT_COMP_MAT(u"");
            r.setCAT_COMP_FORMAT(u"");
            r.setVOL(std::nullopt);
            r.LOAD_PDV_VOLPOT_COMP();
        });
        loadChild<kolva::ZYR_KOLVAPDV_VOL_POT_OWN>(pdv, [&](auto& r) {
            r.setPDV_KEY(key);
            r.setTYPE(u"");
            r.setCAT_PROP(u"");
            r.setVOL(std::nullopt);
            r.LOAD_PDV_VOLPOT_OWN();
        });
        loadChild<kolva::ZYR_KOLVAPDV_VOLCAT_ACUM>(pdv, [&](auto& r) {
            r.setPDV_KEY(key);
            r.setCATEGORY_ID(u"");
            r.LOAD_PDV_VOLCAT_ACUM();
        });
        loadChild<kolva::ZYR_KOLVAPDV_CONTACT_PERSON>(pdv, [&](auto& r) {
            r.setBP_NUMBER(key);
            r.setCP_NUMBER(u" ");  // one blank: the server's mark of "every contact person"
            r.LOAD_PDV_CONTACT_PERSON();
        });
        loadChild<kolva::ZYR_KOLVAOTHER_DATA>(pdv, [&](auto& r) {
            r.setPDV_KEY(key);
            r.LOAD_PDV_OTHER_DATA();
        });
        loadChild<kolva::ZYR_KOLVAREQUESTOR>(pdv, [&](auto& r) {
            r.setPDV_KEY(key);
            r.LOAD_PDV_REQUESTOR();
        });
        loadChild<kolva::ZYR_KOLVASEGMENTATION>(pdv, [&](auto& r) {
            r.setPDV_KEY(key);
            r.LOAD_PDV_SEGMENTATION();
        });
        loadChild<kolva::ZYR_KOLVASEGMENTATION_MULTILINE>(pdv, [&](auto& r) {
            r.setPDV_KEY(key);
            r.LOAD_PDV_SEGM_MULTILINE();
        });
        loadChild<kolva::ZYR_KOLVASTATUS>(pdv, [&](auto& r) {
            r.setPDV_KEY(key);
            r.LOAD_PDV_STATUS();
        });
        loadChild<kolva::ZYR_KOLVAPDV_RESELLER>(pdv, [&](auto& r) {
            r.setPDV_KEY(key);
            r.setRESELLER_COD(u"");
            r.LOAD_PDV_RESELLERS();
        });
        loadChild<kolva::ZYR_KOLVAPDV_COMM_COND>(pdv, [&](auto& r) {
            r.setPDV_KEY(key);
            r.LOAD_PDV_COMM_COND();
        });
        // No further write of the point of sale before the submission: its children's loads have marked its row,
        // and writing the object over it would drop those marks (nothing of the loads would go up).
        pdv->submitPending();
    }

    void createCmktRows(const std::u16string& key, const std::u16string& user) override {
        // The three loads are submitted one by one, so an exception in one leaves the earlier ones
        // submitted and the later ones unmade.
        const auto leadControl = cmkt::ZYR_CMKTLEAD_LDCTRL::getInstance();
        leadControl->setUSERID(user);
        leadControl->setLEAD_ID(u"");
        leadControl->LOAD_LEAD_LDCTRL_BY_PDV(user, kLeadHistoryDays, key);
        leadControl->submitPending();

        const auto leads = cmkt::ZYR_CMKTLEAD::getInstance();
        leads->LOAD_LEAD_BY_PDV(platform::box(static_cast<int64_t>(kLeadHistoryDays)), key);
        leads->submitPending();

        const auto actionControl = cmkt::ZYR_CMKTACTION_LDCTRL::getInstance();
        actionControl->setUSERID(user);
        actionControl->LOAD_ACTION_LDCTRL_BY_PDV(key);
        actionControl->submitPending();
    }

    void synchronize(const std::u16string& cmktGroups, const std::u16string& kolvaGroups) override {
        // If CMKT's synchronisation throws, KOLVA's is not attempted; download() catches the
        // exception and counts the transfer as failed.
        package_sync::synchronizeCmkt(cmktGroups);
        package_sync::synchronizeKolva(kolvaGroups);
    }

    PdvDelivery delivery(const std::u16string& key) override {
        const auto pdv = kolva::ZYR_KOLVAPDV::findByPrimaryKey(key);
        if (!pdv)
            return PdvDelivery::absent;
        // createKolvaRows stored this row itself, so finding it proves nothing; it counts as
        // delivered only once it is no longer a pending creation.
        return pdv->isCreated() ? PdvDelivery::stillPending : PdvDelivery::delivered;
    }

    void cancelPending(const std::u16string& key) override {
        // Rows that are not pending creations are left alone, so a point of sale or lead already
        // delivered stays.
        if (const auto pdv = kolva::ZYR_KOLVAPDV::findByPrimaryKey(key); pdv && pdv->isCreated())
            pdv->cancelPending();
        const auto leads = cmkt::ZYR_CMKTLEAD::findByPdv(key);
        for (int32_t i = 0; leads && i < leads->size(); ++i)
            if (const auto lead = std::dynamic_pointer_cast<cmkt::ZYR_CMKTLEAD>(leads->getObject(i));
                lead && lead->isCreated())
                lead->cancelPending();
    }

    void allowSynchronizations(bool on) override { package_sync::allowSynchronizations(on); }
};

}  // namespace

std::u16string cmktDownloadGroups() {
    return platform::join(std::vector<std::u16string>{c::kSyncGrpLeadLoadCtrl, c::kSyncGrpLead}, u",");
}

std::u16string kolvaDownloadGroups(std::u16string_view companyMode) {
    // "SyncGrpActvtActive" and "SyncGrpPdvData" are named twice: the server expects this list as it stands.
    std::vector<std::u16string> groups{c::kSyncGrpPdvLoadCtrl,
                                       c::kSyncGrpPdvData,
                                       c::kSyncGrpPdvDistrDW,
                                       c::kSyncGrpActvtActive,
                                       c::kSyncGrpClosedActvtLoadCtrl,
                                       c::kSyncGrpActiveActvtLoadCtrl,
                                       c::kSyncGrpActvtClosed,
                                       c::kSyncGrpActvtActive,
                                       c::kSyncGrpPdvData,
                                       c::kSyncGrpTaskData,
                                       c::kSyncGrpNotifData,
                                       c::kSyncGrpAlertActive,
                                       c::kSyncGrpTaskLoadCtrl,
                                       c::kSyncGrpNotifLoadCtrl,
                                       c::kSyncGrpResellerData,
                                       c::kSyncGrpActiveAlertsLoadCtrl};
    // The figures group goes last: the list has 16 names, or 17 when the mode is exactly "VOQ".
    if (companyMode == kCompanyModeVOQ)
        groups.emplace_back(c::kSyncGrpPdvVOQDW);
    return platform::join(groups, u",");
}

std::shared_ptr<PdvDownloadSteps> makePackageDownloadSteps() {
    return std::make_shared<PackageDownloadSteps>();
}

// One download. The guard and the callbacks are touched on the main thread only; the background thread reads the
// constant fields.
struct PdvDownload::Run {
    std::u16string key;
    std::u16string user;
    std::u16string companyMode;
    std::shared_ptr<PdvDownloadSteps> steps;
    // Expires with the PdvDownload. A Run can outlive it, held by the main queue, so main-thread
    // work checks this first.
    std::weak_ptr<bool> alive;
    const platform::Clock* clock = nullptr;
    std::uint64_t startNanoseconds = 0;
    double timeoutSeconds = kTimeoutSeconds;
    std::function<void()> hideLoading;
    // Main thread only.
    std::shared_ptr<platform::Timer> guard;  // set while the time-out is still to come
    std::function<void(PdvDownloadOutcome)> done;

    void report(PdvDownloadOutcome outcome) {
        // The callback is taken out before it is called, so it runs once at most and a report made
        // from inside it finds nothing. After a time-out, finish reports into this empty slot
        // without effect.
        auto call = std::move(done);
        done = nullptr;
        if (call)
            call(outcome);
    }
    // Invalidates and forgets the guard; true when it was still running (then the caller owns the outcome).
    bool stopGuard() {
        // Read before cancel(), which ends the timer's validity. The reset below makes a second
        // call return false, and that is how finish learns that timeOut came first.
        const bool running = guard && guard->isValid();
        if (guard)
            guard->cancel();
        guard.reset();
        return running;
    }
};

PdvDownload::PdvDownload(Options options) : options_(std::move(options)) {
    if (!options_.steps)
        options_.steps = makePackageDownloadSteps();
}

PdvDownload::~PdvDownload() {
    *alive_ = false;
    // Expiry is what the guard and finish test, not the bool's value. This is the only strong
    // reference, so from here on both return without reporting.
    alive_.reset();
    // A synchronisation still running stops at its next wait, so the join is short; the thread never waits for
    // the main thread.
    threads_.stopAndJoin([steps = options_.steps](bool on) { steps->allowSynchronizations(on); });
}

int PdvDownload::running() const {
    return threads_.running();
}

void PdvDownload::descargarPdV(const std::u16string& key, std::function<void(PdvDownloadOutcome)> done) {
    if (options_.showLoading)
        options_.showLoading(t::download::kDescargando);
    const AppContext& context = AppContext::current();
    auto run = std::make_shared<Run>();
    // What the thread needs is copied in here, on the main thread, so download() itself reads
    // neither AppContext nor options_.
    run->key = key;
    run->user = XoSettingController::upperCaseSyncUser();
    run->companyMode = context.variant.companyMode;
    run->steps = options_.steps;
    run->alive = alive_;
    run->clock = &context.clockOrSystem();
    run->startNanoseconds = run->clock->monotonicNanoseconds();
    run->timeoutSeconds = options_.timeoutSeconds;
    run->hideLoading = options_.hideLoading;
    run->done = std::move(done);

    // The thread may end before the guard below exists. Its finish is queued for the main thread,
    // which is still busy in this method, so run->guard is set before finish looks at it.
    threads_.start([run, steps = options_.steps] { download(run, steps); });

    MBO_LOG(4, u"INFO: Arrancando timer para timeout de la descarga onDemand");
    // The Run owns the timer, so a strong capture would form a cycle and keep both alive until the
    // guard was stopped.
    std::weak_ptr<Run> weak = run;
    run->guard = platform::Timer::scheduleOnMainQueue(
        platform::Interval(options_.checkSeconds), true, [weak](platform::Timer& timer) {
            const auto r = weak.lock();
            if (!r || r->alive.expired()) {
                timer.cancel();
                return;
            }
            // Converts monotonic nanoseconds to seconds. With the defaults, a check at 119.8 s
            // does nothing and the next, at about 120.3 s, times out, so the report can come about
            // one interval late.
            const double elapsed = static_cast<double>(r->clock->monotonicNanoseconds() - r->startNanoseconds) / 1e9;
            if (elapsed >= r->timeoutSeconds)
                timeOut(r);
        });
}

void PdvDownload::download(std::shared_ptr<Run> run, std::shared_ptr<PdvDownloadSteps> steps) {
    // Each step has its own try, so a failure is logged and the next steps still run; the flags
    // gather what went wrong.
    bool creationFailed = false;
    bool transferFailed = false;
    bool notDelivered = false;
    bool exists = false;
    try {
        steps->setAsyncReplay(false);
    } catch (const std::exception& e) {
        MBO_LOG(4, u"Exception %@", describe(e));
        transferFailed = true;
    }
    try {
        steps->createKolvaRows(run->key, run->user);
    } catch (const std::exception& e) {
        MBO_LOG(2, u"Error en la creación %@", describe(e));
        creationFailed = true;
    }
    try {
        steps->createCmktRows(run->key, run->user);
    } catch (const std::exception& e) {
        MBO_LOG(4, u"Exception %@", describe(e));
        transferFailed = true;
    }
    try {
        steps->synchronize(cmktDownloadGroups(), kolvaDownloadGroups(run->companyMode));
    } catch (const std::exception& e) {
        MBO_LOG(4, u"Exception %@", describe(e));
        transferFailed = true;
    }
    // Set before cancelPending is called, so that if the withdrawal throws, the row still counts
    // as not delivered. If delivery() itself throws, this and exists both stay false, and finish,
    // unless an earlier step failed, treats the point of sale as missing.
    bool foundPending = false;
    try {
        const PdvDelivery delivery = steps->delivery(run->key);
        exists = delivery == PdvDelivery::delivered;
        if (delivery == PdvDelivery::stillPending) {
            // The server did not deliver the point of sale.
            foundPending = true;
            steps->cancelPending(run->key);
            notDelivered = true;
        }
    } catch (const std::exception& e) {
        MBO_LOG(4, u"%@", describe(e));
        notDelivered = foundPending;
    }
    // A row that arrived does not make up for a failed step: with a delivered row and an exception
    // in synchronize, failed and exists are both true, and finish treats it as a failure.
    const bool failed = creationFailed || transferFailed || notDelivered;
    // The lambda's copy of run keeps it alive until the main thread gets to it. The outcome is
    // posted before replay is switched back on, so an exception there is logged and changes
    // nothing in it.
    platform::MainQueue::async([run, failed, exists] { finish(run, failed, exists); });
    try {
        steps->setAsyncReplay(true);
    } catch (const std::exception& e) {
        MBO_LOG(4, u"Exception %@", describe(e));
    }
}

void PdvDownload::finish(const std::shared_ptr<Run>& run, bool failed, bool exists) {
    if (run->alive.expired())
        return;
    if (run->hideLoading)
        run->hideLoading();
    // Stopped before any alert or report, so the guard cannot add a time-out to this outcome.
    // False means that timeOut has already reported.
    const bool owns = run->stopGuard();
    // Posted whoever owns the outcome: observers learn of a row that came late, though the
    // callback does not.
    if (!failed && exists)
        AppContext::current().notificationCenter().post(std::u16string(PdvDownload::kDelivered),
                                                        platform::box(run->key), nullptr);
    if (failed) {
        // Told also after a time-out: the user learns that the data did not come.
        alert(t::kError, t::download::kConexionPerdida);
        run->report(PdvDownloadOutcome::notDelivered);
        return;
    }
    if (!owns)
        return;  // the time-out has told the user already
    // With no failed step and no row (absent, or a check that threw), the user gets the message
    // about the point of sale.
    if (exists) {
        run->report(PdvDownloadOutcome::delivered);
    } else {
        alert(t::kError, t::download::kPdvNoDescargado);
        run->report(PdvDownloadOutcome::notDelivered);
    }
}

void PdvDownload::timeOut(const std::shared_ptr<Run>& run) {
    // The thread may still be synchronising and is not stopped here. An exception in this check is
    // only logged, so the time-out is still reported.
    try {
        if (run->steps->delivery(run->key) == PdvDelivery::stillPending)
            run->steps->cancelPending(run->key);
    } catch (const std::exception& e) {
        MBO_LOG(4, u"%@", describe(e));
    }
    // The timer repeats, so without this the next check would time out again and show the alert
    // once more.
    run->stopGuard();
    if (run->hideLoading)
        run->hideLoading();
    alert(t::kMensaje, t::download::kTiempoAgotado);
    run->report(PdvDownloadOutcome::timedOut);
}

}  // namespace app
