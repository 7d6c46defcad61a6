/*
 * Finds the rows that still wait to be sent, family by family, and adds the families into one
 * total. A family counter walks its pending rows, lets purged() cancel those that turn out
 * unchanged, and collects the business key of the others in a list whose size becomes the count,
 * so counting also alters pending state. obtenerOperacionesPendientes holds the pending-work lock
 * across its counters. CountRunner calls it from a background thread and hands the total to
 * callers that still hold their Peticion. The single counters take no lock themselves.
 */
#include "app/shell/XoOperaciones.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/PendingRows.h"
#include "app/shell/XoActivityControl.h"
#include "app/shell/XoMBOController.h"
#include "objectlayer/persistence/ZYRAbstractEntityRBS.h"
#include "objectlayer/trace/ZYRSystemLog.h"
#include "objectlayer/util/MBOLogger.h"
#include "packages/cmkt/Leads.h"
#include "packages/cmkt/Surveys.h"
#include "packages/kolva/Activities.h"
#include "packages/kolva/ActivityChildren.h"
#include "packages/kolva/Alerts.h"
#include "packages/kolva/Notifications.h"
#include "packages/kolva/PdvChildrenB.h"
#include "packages/kolva/PdvCommCond.h"
#include "packages/kolva/PdvContactsComments.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/PdvLoadControl.h"
#include "packages/kolva/PointsOfSale.h"
#include "packages/kolva/ResellerChildren.h"
#include "packages/kolva/Resellers.h"
#include "packages/kolva/Segmentation.h"
#include "packages/kolva/Tasks.h"
#include "packages/kolva/Volumes.h"
#include "platform/core/NoDestructor.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"

namespace app {
namespace {

using namespace kolva;
using pending::add;
using pending::addOnce;
using pending::Keys;
using pending::rowsOf;
using pending::textOf;

int32_t sizeOf(const Keys& keys) {
    return static_cast<int32_t>(keys.size());
}

// The purge rule: a pending row equal to its downloaded state is no change; its pending state is cancelled and the
// row is not counted. Equal means every value equal, an absent one only to an absent one: a field the user filled
// where the server had none (or emptied) is a change that would otherwise be thrown away. A pending delete keeps
// its values by nature and is always a change. So is a row whose cascading children wait to be sent: a point of
// sale marked changed carries its other data, comments and contacts in its own replay, and cancelling it would
// cancel theirs with it.
template <class E>
bool purged(const std::shared_ptr<E>& row) {
    if (row->pendingChange() == objectlayer::ZYRAbstractEntityRBS::kChangeDelete)
        return false;
    if (row->hasPendingCascadeChildren())
        return false;
    if (!XoMBOController::compareTwoMBOs(row->getDownloadState(), row, /*absentIsEqual=*/false))
        return false;
    MBO_LOG(4, u"Operación pendiente purgada - DownloadState == CurrentState");
    MBO_LOG(4, u" Objeto purgado %@", row->toString());
    row->cancelPending();
    return true;
}

// Counts rows as they stand, without purged() and without keys, so two rows of the same point of
// sale count as two. A null list counts as zero.
template <class E>
int32_t pendingRowCount() {
    const auto list = E::getPendingObjects();
    return list ? list->size() : 0;
}

void console(const char16_t* format, const Keys& keys) {
    objectlayer::ZYRSystemLog::log(format, pending::text(keys));
}

bool emptyText(const std::u16string& text) {
    return text.empty();
}

// The loop of a point-of-sale child whose created rows are skipped while `unset` holds, each row in a guard of
// its own that logs `failure` and goes on.
template <class E, class Skip, class Key>
void guardedLoop(Keys& keys, Skip skip, Key key, const char16_t* failure) {
    // The list is fetched outside the try block: a failure of the fetch itself leaves the function
    // and ends the calling counter, while a failure on one row costs only that row.
    for (const auto& r : rowsOf<E>()) {
        try {
            // purged() is evaluated first, so an unchanged row is cancelled even when it would
            // have been skipped. The skip test applies to created rows alone: an updated row with
            // the same empty field is still counted.
            if (purged(r) || (r->isCreated() && skip(*r)))
                continue;
            addOnce(keys, key(*r));
        } catch (const std::exception&) {
            MBO_LOG(4, failure);
        }
    }
}

// Tasks, alerts and notices: the main rows, then the comments.
template <class Main, class Comment, class MainKey, class CommentKey>
Keys headAndComments(MainKey mainKey, CommentKey commentKey) {
    // Both loops fill one list under the parent's id, so a comment stands for its task, alert or
    // notice and not for itself. The callers return the size of this list. Created rows are kept
    // here, unlike in the points of sale.
    Keys keys;
    for (const auto& r : rowsOf<Main>()) {
        if (!purged(r))
            add(keys, mainKey(*r));
    }
    for (const auto& r : rowsOf<Comment>()) {
        if (!purged(r))
            addOnce(keys, commentKey(*r));
    }
    return keys;
}

// The background counting thread: at most one in the process.
class CountRunner {
  public:
    // Only a weak reference is queued, so the returned pointer is what keeps the request alive: a
    // caller that drops it gets no result. The state is changed under the mutex, so two
    // simultaneous requests cannot both see running_ false and start two threads.
    std::shared_ptr<XoOperaciones::Peticion> request(std::function<void(int32_t)> alTerminar) {
        auto peticion = std::make_shared<XoOperaciones::Peticion>(std::move(alTerminar));
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_.push_back(peticion);
        if (!running_) {
            // Set before the thread exists, so that a request arriving next joins this count.
            // Joining the old thread with the mutex held cannot block on that mutex: the old
            // thread cleared running_ under it and had released it before this code could get in.
            running_ = true;
            // The previous thread has delivered and said so; it only has to return.
            if (thread_.joinable())
                thread_.join();
            thread_ = std::thread([this] { run(); });
        }
        return peticion;
    }
    bool running() {
        std::lock_guard<std::mutex> lock(mutex_);
        return running_;
    }
    // A result callback runs on the counting thread while running_ is still true, so a wait made
    // from there would wait for itself.
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (running_) {
            if (platform::MainQueue::isMainThread()) {
                // The mutex is released while the main queue runs, because a task on that queue
                // may ask for a new count or query running(), and both take the mutex.
                lock.unlock();
                platform::MainQueue::runUntilIdle();
                lock.lock();
                // The short timeout brings the loop back to the main queue about every 10 ms. An
                // unlimited wait would hang if a result callback were itself waiting for work
                // queued to the main thread.
                idle_.wait_for(lock, std::chrono::milliseconds(10));
            } else {
                idle_.wait(lock);
            }
        }
        if (thread_.joinable())
            thread_.join();
    }

  private:
    // One pass takes the waiting requests, counts once and serves them with the same total. If A
    // starts the thread and B arrives during the count, A gets the first total and B gets the
    // total of a second pass, which also covers changes made in between.
    void run() {
        for (;;) {
            std::vector<std::weak_ptr<XoOperaciones::Peticion>> served;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Taking the batch before the count matters: a request added later stays in
                // waiting_ and is not answered with a figure read before it was made.
                served.swap(waiting_);
            }
            // Counted and delivered without mutex_, so request() does not block during a long
            // count and a callback may call it again.
            const int32_t total = XoOperaciones::obtenerOperacionesPendientes();
            for (const auto& weak : served) {
                // A request whose owner has let go of it no longer locks and is passed over. A
                // successful lock keeps it alive until its callback returns.
                if (const auto peticion = weak.lock())
                    peticion->entregar(total);
            }
            std::lock_guard<std::mutex> lock(mutex_);
            // The emptiness test and the clearing of running_ share one lock. A request therefore
            // either lands before the test and gets another pass, or finds running_ false and
            // starts a new thread; none is left in the queue unserved.
            if (waiting_.empty()) {
                running_ = false;
                idle_.notify_all();
                return;
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable idle_;
    bool running_ = false;                                         // guarded by mutex_
    std::vector<std::weak_ptr<XoOperaciones::Peticion>> waiting_;  // guarded by mutex_
    std::thread thread_;                                           // guarded by mutex_
};

// Never destroyed: a count still running at exit must not meet a destroyed thread object.
CountRunner& runner() {
    static platform::NoDestructor<CountRunner> instance;
    return instance.get();
}

}  // namespace

// The cancelled flag is read once, just before the call, so a cancellation that arrives after that
// does not stop a callback already under way.
void XoOperaciones::Peticion::entregar(int32_t total) {
    if (!cancelada() && alTerminar_)
        alTerminar_(total);
}

// Heads, segmentation, volumes, comments and contacts count under the key of their point of sale.
// In the first loops purged() stands before isCreated(), so a created row can be cancelled
// although it is not counted in either case.
int32_t XoOperaciones::contarPDVPendientes() {
    Keys keys;
    for (const auto& r : rowsOf<ZYR_KOLVAPDV>()) {
        if (!purged(r) && !r->isCreated())
            add(keys, r->PDV_KEY());
    }
    for (const auto& r : rowsOf<ZYR_KOLVAPDV_HEAD>()) {
        if (!purged(r) && !r->isCreated())
            add(keys, r->PDV_KEY());
    }
    for (const auto& r : rowsOf<ZYR_KOLVASEGMENTATION>()) {
        if (!purged(r) && !r->isCreated())
            addOnce(keys, r->PDV_KEY());
    }
    for (const auto& r : rowsOf<ZYR_KOLVAOTHER_DATA>()) {
        if (!purged(r) && !r->isCreated())
            addOnce(keys, r->PDV_KEY());
    }
    // A comment row without a text is left out, as is a created one. The key comes from BP_NUMBER
    // here, not from PDV_KEY.
    for (const auto& r : rowsOf<ZYR_KOLVAPDV_COMMENT>()) {
        if (!purged(r) && !r->isCreated() && r->TEXT())
            addOnce(keys, r->BP_NUMBER());
    }
    // Created rows do count here, provided they name a product: a created row with an empty
    // PRODUCT_ID is left out, while an updated row counts either way. The volume loop below
    // applies the same rule to CATEGORY_ID.
    for (const auto& r : rowsOf<ZYR_KOLVAPDV_COMM_COND>()) {
        if (!purged(r) && !(r->isCreated() && emptyText(r->PRODUCT_ID())))
            addOnce(keys, r->PDV_KEY());
    }
    for (const auto& r : rowsOf<ZYR_KOLVAPDV_VOLCAT_ACUM>()) {
        if (!purged(r) && !(r->isCreated() && emptyText(r->CATEGORY_ID())))
            addOnce(keys, r->PDV_KEY());
    }
    guardedLoop<ZYR_KOLVAPDV_VOL_POT_OWN>(
        keys, [](ZYR_KOLVAPDV_VOL_POT_OWN& r) { return emptyText(r.CAT_PROP()); },
        [](ZYR_KOLVAPDV_VOL_POT_OWN& r) { return r.PDV_KEY(); },
        u"Error recuperando operaciones pendientes - Volumen potencial propio");
    guardedLoop<ZYR_KOLVAPDV_VOL_POT_COMP>(
        keys, [](ZYR_KOLVAPDV_VOL_POT_COMP& r) { return emptyText(r.CAT_COMP_FORMAT()); },
        [](ZYR_KOLVAPDV_VOL_POT_COMP& r) { return r.PDV_KEY(); },
        u"Error recuperando operaciones pendientes - Volumen potencial competencia");
    guardedLoop<ZYR_KOLVAPDV_CONTACT_PERSON>(
        keys, [](ZYR_KOLVAPDV_CONTACT_PERSON& r) { return r.NAME_FIRST().value_or(u"").empty(); },
        [](ZYR_KOLVAPDV_CONTACT_PERSON& r) { return r.BP_NUMBER(); },
        u"Error recuperando operaciones pendientes - Personas de Contacto");
    // Load-control rows are requests of their own, neither purged nor keyed.
    const int32_t result =
        sizeOf(keys) + pendingRowCount<ZYR_KOLVAPDV_LDCTRL>() + pendingRowCount<ZYR_KOLVAPDV_HEAD_LDCTRL>();
    // The console line names the keys alone. With 3 keys, 2 load-control rows and 1 head
    // load-control row the result is 6 and the line lists 3; with load-control rows only, the line
    // appears with no keys.
    if (result > 0)
        console(u"PdVs pendientes: %@", keys);
    return result;
}

// Active and closed activities are kept in separate lists and their sizes added, so an id present
// in both counts twice.
int32_t XoOperaciones::contarACTVTPendientes() {
    Keys open, closed;
    for (const auto& r : rowsOf<ZYR_KOLVAACTVT_ACTIVE>()) {
        if (!purged(r))
            add(open, r->ACTVT_ID());
    }
    for (const auto& r : rowsOf<ZYR_KOLVAACTVT_CLOSED>()) {
        if (!purged(r))
            add(closed, r->ACTVT_ID());
    }
    // Activities waiting to be closed come from XoActivityControl as bare ids, not as rows. They
    // count as open ones and there is nothing to purge.
    for (const std::u16string& id : XoActivityControl::obtenerListaActividadesPendientesCierre())
        addOnce(open, id);
    for (const auto& r : rowsOf<ZYR_KOLVAA_ACTVT_OBJECTIVES>()) {
        if (!purged(r))
            addOnce(open, r->ACTVT_ID());
    }
    for (const auto& r : rowsOf<ZYR_KOLVAA_ACTVT_RESULTS>()) {
        if (!purged(r))
            addOnce(open, r->ACTVT_ID());
    }
    for (const auto& r : rowsOf<ZYR_KOLVAA_ACTVT_COMMENTS>()) {
        if (!purged(r))
            addOnce(open, r->ACTVT_ID());
    }
    // The closed activities' children are not purged: they are written once, when the activity closes.
    for (const auto& r : rowsOf<ZYR_KOLVAC_ACTVT_OBJECTIVES>())
        addOnce(closed, r->ACTVT_ID());
    for (const auto& r : rowsOf<ZYR_KOLVAC_ACTVT_RESULTS>())
        addOnce(closed, r->ACTVT_ID());
    for (const auto& r : rowsOf<ZYR_KOLVAC_ACTVT_COMMENTS>())
        addOnce(closed, r->ACTVT_ID());
    if (!open.empty())
        console(u"Actividades activas %@", open);
    if (!closed.empty())
        console(u"Actividades cerradas %@", closed);
    return sizeOf(open) + sizeOf(closed);
}

// Created distributors are left out, but a created contact person counts under its BP_NUMBER.
int32_t XoOperaciones::contarRESELLERPendientes() {
    Keys keys;
    for (const auto& r : rowsOf<ZYR_KOLVARESELLER>()) {
        if (!purged(r) && !r->isCreated())
            add(keys, r->RESLLER_NUM());
    }
    for (const auto& r : rowsOf<ZYR_KOLVARESELLER_CONTACT_PERSON>()) {
        if (!purged(r))
            addOnce(keys, r->BP_NUMBER());
    }
    // Fixed before the comments join the list. With only a comment pending, the console line names
    // its distributor and the result is still 0. The comment rows are purged all the same.
    const int32_t result = sizeOf(keys);
    // The distributors' comments are named in the console line, not counted.
    for (const auto& r : rowsOf<ZYR_KOLVARESELLER_COMMENTS>()) {
        if (!purged(r))
            addOnce(keys, r->BP_NUMBER());
    }
    if (!keys.empty())
        console(u"Distribuidores pendientes: %@", keys);
    return result;
}

int32_t XoOperaciones::contarTASKPendientes() {
    const Keys keys = headAndComments<ZYR_KOLVATASK, ZYR_KOLVATASK_COMMENTS>(
        [](ZYR_KOLVATASK& r) { return r.TASK_ID(); }, [](ZYR_KOLVATASK_COMMENTS& r) { return r.TASK_ID(); });
    if (!keys.empty())
        console(u"Tareas pendientes: %@", keys);
    return sizeOf(keys);
}

int32_t XoOperaciones::contarALERTPendientes() {
    const Keys keys = headAndComments<ZYR_KOLVAALERT_ACTIVE, ZYR_KOLVAA_ALERT_COMMENTS>(
        [](ZYR_KOLVAALERT_ACTIVE& r) { return r.ALERT_ID(); },
        [](ZYR_KOLVAA_ALERT_COMMENTS& r) { return r.ALERT_ID(); });
    if (!keys.empty())
        console(u"Alertas pendientes: %@", keys);
    return sizeOf(keys);
}

int32_t XoOperaciones::contarNOTIFPendientes() {
    const Keys keys = headAndComments<ZYR_KOLVANOTIFICATION, ZYR_KOLVANOTIF_COMMENTS>(
        [](ZYR_KOLVANOTIFICATION& r) { return r.NOTIF_ID(); }, [](ZYR_KOLVANOTIF_COMMENTS& r) { return r.NOTIF_ID(); });
    if (!keys.empty())
        console(u"Notificaciones pendientes: %@", keys);
    return sizeOf(keys);
}

// A created activation is not counted, though purged() has already had the chance to cancel it.
int32_t XoOperaciones::contarLEADPendientes() {
    Keys keys;
    for (const auto& r : rowsOf<cmkt::ZYR_CMKTLEAD>()) {
        if (!purged(r) && !r->isCreated())
            add(keys, r->LEAD_ID());
    }
    if (!keys.empty())
        console(u"Activaciones pendientes: %@", keys);
    return sizeOf(keys);
}

int32_t XoOperaciones::contarSURVEYPendientes() {
    Keys keys;
    for (const auto& r : rowsOf<cmkt::ZYR_CMKTEVAL_HEADRESPOND_SURVEYOperation>()) {
        // The key joins survey and task, so the same survey answered for two tasks gives two
        // different keys. An absent part is written as "(null)": survey 12 without a task gives
        // "12/(null)".
        if (!purged(r))
            add(keys, r->IM_ID_SURVEY().value_or(u"(null)") + u"/" + r->IM_TASK_ID().value_or(u"(null)"));
    }
    if (!keys.empty())
        console(u"Evaluaciones pendientes: %@", keys);
    return sizeOf(keys);
}

int32_t XoOperaciones::obtenerOperacionesPendientes() {
    // Held until the sum is complete, so a submission cannot change rows between two families.
    // This is a plain std::mutex: a thread that already holds it must not call this method.
    std::lock_guard<std::mutex> lock(XoMBOController::pendingWorkLock());
    struct Counter {
        int32_t (*count)();
        const char16_t* failure;
    };
    static constexpr Counter kCounters[] = {
        {&contarPDVPendientes, u"Error al obtener las operaciones pendientes PDV %@"},
        {&contarACTVTPendientes, u"Error al obtener las operaciones pendientes ACTVT %@"},
        {&contarALERTPendientes, u"Error al obtener las operaciones pendientes ALERT %@"},
        {&contarRESELLERPendientes, u"Error al obtener las operaciones pendientes RESELLER %@"},
        {&contarTASKPendientes, u"Error al obtener las operaciones pendientes TASK %@"},
        {&contarNOTIFPendientes, u"Error al obtener las operaciones pendientes NOTIF %@"},
        {&contarLEADPendientes, u"Error al obtener las operaciones pendientes LEAD %@"},
        {&contarSURVEYPendientes, u"Error al obtener las operaciones pendientes SURVEY %@"},
    };
    int32_t total = 0;
    // The guard is around each counter separately. When one throws, its partial count is lost and
    // total keeps the sum so far, but rows it had already purged stay cancelled. With families
    // giving 4, a failure and 2, the total is 6.
    for (const Counter& counter : kCounters) {
        try {
            total += counter.count();
        } catch (const std::exception& e) {
            objectlayer::ZYRSystemLog::log(counter.failure, textOf(e));
        }
    }
    return total;
}

std::shared_ptr<XoOperaciones::Peticion> XoOperaciones::contarEnFondo(std::function<void(int32_t total)> alTerminar) {
    return runner().request(std::move(alTerminar));
}

bool XoOperaciones::contandoEnFondo() {
    return runner().running();
}

void XoOperaciones::esperarRecuentos() {
    runner().wait();
}

}  // namespace app
