/*
 * Runs the synchronisation of two packages, KOLVA and CMKT, reached through packageLinks(), and
 * decides at start-up whether the stored data must be wiped first. A server request enters by
 * nuevaPeticion, which stores its group and the related ones in the user defaults and restarts a
 * timer; when that fires, runQueue sends each package its stored groups and takes them off the
 * list after success. Groups cut off by closing the application go to a second stored list with
 * its own methods. The package flags and the timer are guarded by mutex_; the lists live in the
 * user defaults, so they outlast the process.
 */
#include "app/shell/XoSyncController.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/shell/AppContext.h"
#include "app/shell/DefaultsLists.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/XoSettingController.h"
#include "objectlayer/util/MBOLogger.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/core/Object.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/files/ApplicationHome.h"
#include "platform/text/TextOps.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"

namespace app {
namespace {

namespace c = constants;

platform::UserDefaults& syncDefaults() { return AppContext::current().userDefaults(); }

// A start over that waited for changes to be sent: the version check records the version it saw, so a changed
// version would not be seen again.
constexpr char16_t kStartOverOwed[] = u"kStartOverOwed";

bool listContains(const std::vector<std::u16string>& list, const std::u16string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// The inner function answers whether the list is to be stored, so an id that is already there
// causes no write.
void addUnique(std::u16string_view key, const std::u16string& id) {
    changeDefaultsList(key, [&](std::vector<std::u16string>& list, bool) {
        if (listContains(list, id))
            return false;
        list.push_back(id);
        return true;
    });
}

// Removes every copy of the id, and writes nothing when there is none.
void removeAll(std::u16string_view key, const std::u16string& id) {
    changeDefaultsList(key, [&](std::vector<std::u16string>& list, bool) {
        if (!listContains(list, id))
            return false;
        list.erase(std::remove(list.begin(), list.end(), id), list.end());
        return true;
    });
}

// Indexed by package, then by flag, in the order of the flags array in setFlag and of the entries
// in crearObservs. So setFlag(1, 2, true) logs the CMKT.isReset text with 1. A change of order has
// to be made in all three places.
const char16_t* const kFlagLogs[2][4] = {
    {u"INFO: KOLVA Login Online - KOLVA.isLogged: %i", u"INFO: KOLVA Suscripción - KOLVA.isSubscribed: %i",
     u"INFO: KOLVA Operaciones de Reset - KOLVA.isReset: %i", u"INFO: KOLVA Descargado - KOLVA.isCompleted: %i"},
    {u"INFO: CMKT Login Online - CMKT.isLogged: %i", u"INFO: CMKT Suscripción - CMKT.isSubscribed: %i",
     u"INFO: CMKT Operaciones de Reset - CMKT.isReset: %i", u"INFO: CMKT Descargado - CMKT.isCompleted: %i"}};

// Keeps the stored order, and a group stored twice comes out twice. With PdvData, Lead and
// TaskData stored, the KOLVA list yields PdvData and TaskData and the CMKT list yields Lead. A
// missing list counts as empty.
std::vector<std::u16string> queuedOf(const std::vector<std::u16string>& packageList) {
    std::vector<std::u16string> out;
    for (const auto& g : readDefaultsList(c::kGruposGuardados).value_or(std::vector<std::u16string>{})) {
        if (listContains(packageList, g))
            out.push_back(g);
    }
    return out;
}

}  // namespace

std::u16string XoPk::description() const {
    return u"Paquete = " + pkName + u",\nisLogged = " + (isLogged ? u"1" : u"0") + u",\nisSubscribed = " +
           (isSubscribed ? u"1" : u"0") + u",\nisReset = " + (isReset ? u"1" : u"0") + u",\nisCompleted = " +
           (isCompleted ? u"1" : u"0") + u",";
}

// The names are set before the observers exist, so a notification finds both entries ready.
XoSyncController::XoSyncController(platform::Interval queueDelay) : queueDelay_(queueDelay) {
    pks_[0].pkName = kKolvaName;
    pks_[1].pkName = kCmktName;
    crearObservs();
}

// Observers and timer both call back through a plain this, so both are ended before the members
// go.
XoSyncController::~XoSyncController() {
    eliminarObservs();
    std::lock_guard<std::mutex> lock(mutex_);
    if (timer_)
        timer_->cancel();
}

// Returns a copy made under the lock; later notifications do not change what the caller holds.
XoPk XoSyncController::obtenerKZ01Pk() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pks_[0];
}
XoPk XoSyncController::obtenerCMKTPk() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pks_[1];
}

// pk is 0 for KOLVA and 1 for CMKT, which is 0 to 3; neither is checked, so callers must keep to
// those ranges. The lock covers only the write, and the log line is written after its release.
void XoSyncController::setFlag(int pk, int which, bool v) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        bool* flags[4] = {&pks_[pk].isLogged, &pks_[pk].isSubscribed, &pks_[pk].isReset, &pks_[pk].isCompleted};
        *flags[which] = v;
    }
    MBO_LOG(4, kFlagLogs[pk][which], static_cast<int64_t>(v ? 1 : 0));
}

// KZ01 in these names is entry 0, whose pkName is kKolvaName, so these setters log under KOLVA.
void XoSyncController::setLoginKZ01(bool v) { setFlag(0, 0, v); }
void XoSyncController::setSubscribeKZ01(bool v) { setFlag(0, 1, v); }
void XoSyncController::setResetKZ01(bool v) { setFlag(0, 2, v); }
void XoSyncController::setCompletedKZ01(bool v) { setFlag(0, 3, v); }
void XoSyncController::setLoginCMKT(bool v) { setFlag(1, 0, v); }
void XoSyncController::setSubscribeCMKT(bool v) { setFlag(1, 1, v); }
void XoSyncController::setResetCMKT(bool v) { setFlag(1, 2, v); }
void XoSyncController::setCompletedCMKT(bool v) { setFlag(1, 3, v); }

void XoSyncController::crearObservs() {
    auto& center = AppContext::current().notificationCenter();
    // The flag travels as a boxed number in the notification's object. A missing object or one of
    // another type reads as false, so such a notification clears the flag and does not leave it as
    // it was.
    const auto flagOf = [](const platform::Notification& n) {
        const auto number = std::dynamic_pointer_cast<platform::NumberBox>(n.object);
        return number && number->int64Value() != 0;
    };
    struct Entry {
        const char16_t* name;
        int pk;
        int which;
    };
    const Entry entries[] = {{u"KZ01LoginSuccess", 0, 0},  {u"KZ01SubscribeSuccess", 0, 1},
                             {u"KZ01ResetSuccess", 0, 2},  {u"KZ01Compeleted", 0, 3},
                             {u"CMKTLoginSuccess", 1, 0},  {u"CMKTSubscribeSuccess", 1, 1},
                             {u"CMKTResetSuccess", 1, 2},  {u"CMKTCompeleted", 1, 3}};
    // Drops earlier registrations first; a second call would otherwise make each notification run
    // its handler twice.
    eliminarObservs();
    for (const auto& e : entries) {
        observers_.emplace_back(center, center.addObserver(std::u16string(e.name), nullptr,
                                                           [this, e, flagOf](const platform::Notification& n) {
                                                               setFlag(e.pk, e.which, flagOf(n));
                                                           }));
    }
    for (const char16_t* name : {u"ACTIVITYSYNC_END", u"ActScheduledEnd"}) {
        observers_.emplace_back(center, center.addObserver(std::u16string(name), nullptr,
                                                           [this](const platform::Notification&) {
                                                               finSincronizacionActividades();
                                                           }));
    }
}

void XoSyncController::eliminarObservs() { observers_.clear(); }

void XoSyncController::configurarDBConAplicacion() {
    const auto links = packageLinks();
    links.cmkt->configureConnection();
    links.kolva->configureConnection();
}

// Both packages get the same profile. Only an absent user falls back to the login user; an empty
// one is used as given.
void XoSyncController::configuracionSincronizacion(const std::optional<std::u16string>& user) {
    SyncProfileValues v;
    v.user = user ? *user : XoSettingController::upperCaseLoginUser();
    v.password = XoSettingController::syncPass();
    v.serverName = XoSettingController::upperCaseServerName();
    const auto port = XoSettingController::portNumber();
    try {
        // std::stoi reads the leading digits, so "2480x" gives 2480. Text without digits and a
        // number too large for an int both throw and end as 0.
        v.port = port ? std::stoi(platform::u8(*port)) : 0;
    } catch (const std::exception&) {
        v.port = 0;  // as the integer value of a text that is not a number
    }
    v.protocol = u"http";
    const auto farm = XoSettingController::farmId();
    if (farm && !farm->empty()) {
        std::u16string suffix = *farm;
        // Changes each "MBS" in the farm id to "RBS", so "farm.MBS1" becomes "farm.RBS1". Both are
        // three characters long, so the search goes on right behind the replaced part. Without a
        // farm id streamParameters keeps its default.
        for (std::size_t at = suffix.find(u"MBS"); at != std::u16string::npos; at = suffix.find(u"MBS", at + 3))
            suffix.replace(at, 3, u"RBS");
        v.streamParameters = u"url_suffix=/qvt_relay_server/client/rs_client.dll/" + suffix;
    }
    const auto links = packageLinks();
    links.kolva->configureSynchronization(v);
    links.cmkt->configureSynchronization(v);
}

// Deleting and creating have separate try blocks: when a deletion fails, the creation is still
// tried. Failures are only logged, so the caller cannot tell from the call whether the databases
// exist afterwards.
void XoSyncController::reinicioDB() {
    XoSettingController::eliminarZYRVERSION();
    borrarBasesDatos();
    const auto links = packageLinks();
    try {
        if (links.kolva->databaseExists())
            links.kolva->deleteDatabase();
        if (links.cmkt->databaseExists())
            links.cmkt->deleteDatabase();
    } catch (const std::exception& e) {
        MBO_LOG(2, u"No se ha podido eliminar la base de datos: %@", platform::u16(e.what()));
    }
    try {
        links.kolva->createDatabase();
        links.cmkt->createDatabase();
    } catch (const std::exception& e) {
        MBO_LOG(2, u"No se ha podido crear la base de datos: %@", platform::u16(e.what()));
    }
}

void XoSyncController::borrarBasesDatos() {
    const auto docs = platform::ApplicationHome::documents();
    for (const char* name : kDatabaseFiles) {
        std::error_code ec;
        if (std::filesystem::exists(docs / name, ec)) {
            std::filesystem::remove(docs / name, ec);
            return;
        }
    }
}

void XoSyncController::borrarDocuments() {
    namespace fs = std::filesystem;
    const fs::path docs = platform::ApplicationHome::documents();
    std::error_code ec;
    if (!fs::exists(docs, ec))
        return;
    // Paths are gathered first and removed afterwards, because changing a folder while an iterator
    // walks it leaves open what the iterator still visits.
    std::vector<fs::path> doomed;
    for (auto it = fs::recursive_directory_iterator(docs, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // The test uses the path relative to Documents, so a ".sqlite" in the path of Documents
        // itself does not count. Within it the text may stand anywhere: "a.sqlite-wal" is kept,
        // and so is a file below a folder with ".sqlite" in its name.
        const std::string relative = fs::relative(it->path(), docs, ec).string();
        if (relative.find(".sqlite") == std::string::npos)
            doomed.push_back(it->path());
    }
    // Deepest first, so a folder goes after its contents; a folder that still holds a kept file stays.
    std::sort(doomed.begin(), doomed.end(), [](const fs::path& a, const fs::path& b) { return a.native() > b.native(); });
    // The descending order works because a folder's path is the beginning of the paths inside it
    // and therefore compares lower: "docs/a/b" comes before "docs/a".
    for (const auto& p : doomed) {
        std::error_code rm;
        if (fs::is_directory(p, rm) && !fs::is_empty(p, rm))
            continue;
        fs::remove(p, rm);
        if (rm)
            MBO_LOG(2, u"%@", platform::u16(rm.message()));
    }
}

void XoSyncController::guardarParametrosPersonalizacion() {
    const auto links = packageLinks();
    for (PackageLink* link : {links.kolva, links.cmkt}) {
        // The try is inside the loop, so a failure in one package does not keep the user from
        // being saved in the other.
        try {
            link->savePersonalizationUser(XoSettingController::upperCaseSyncUser());
        } catch (const std::exception&) {
            MBO_LOG(5, u"Error al informar las claves de personalización");
        }
    }
}

namespace {

// A package refuses to start a synchronisation (21999) while any thread is inside its synchronisation callback,
// which the background thread completing a replay may be when the start-up subscribes: such a refusal is waited
// out (the callback is short); any other failure passes at once.
constexpr int32_t kRefusedInsideCallback = 21999;

// Blocks the calling thread while it waits. There are at most 50 attempts with 100 ms between
// them, so a refusal that lasts is passed on after 49 waits, about 4.9 s, and suscripcion logs it.
void subscribeWaitingOutCallbacks(PackageLink* link) {
    for (int attempt = 1;; ++attempt) {
        try {
            link->subscribe();
            return;
        } catch (const objectlayer::ZYRPersistenceException& e) {
            if (e.errorCode() != kRefusedInsideCallback || attempt >= 50)
                throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace

// Returns true when something failed, not when it succeeded. Each package has its own try block,
// so KOLVA is subscribed even after CMKT has failed, and the result does not tell which of them it
// was.
bool XoSyncController::suscripcion() {
    bool failed = false;
    const auto links = packageLinks();
    MBO_LOG(4, u"Inicio Subscripcion CMKT");
    try {
        subscribeWaitingOutCallbacks(links.cmkt);
    } catch (const std::exception& e) {
        MBO_LOG(2, u"ERROR: Suscripcion paquete CMKT : %@: %@", u"Exception", platform::u16(e.what()));
        failed = true;
    }
    MBO_LOG(4, u"Fin Subscripcion CMKT");
    MBO_LOG(4, u"SUSCRIPCION --------------------------------------------------------------------------------");
    MBO_LOG(4, u"Inicio Subscripcion KOLVA");
    try {
        subscribeWaitingOutCallbacks(links.kolva);
    } catch (const std::exception& e) {
        MBO_LOG(2, u"ERROR: Suscripcion paquete KOLVA : %@: %@", u"Exception", platform::u16(e.what()));
        failed = true;
    }
    MBO_LOG(4, u"Fin Subscripcion KOLVA");
    MBO_LOG(4, u"FIN SUSCRIPCION ------------------------------------------------------------------------------");
    return failed;
}

// No group list is passed here, unlike in runQueue. Exceptions are not caught: if KOLVA fails,
// CMKT is not synchronised and the caller has to deal with the error.
void XoSyncController::sincronizacionInicial() {
    XoSettingController::desactivarAsync();
    const auto links = packageLinks();
    links.kolva->synchronize(std::nullopt);
    links.cmkt->synchronize(std::nullopt);
}

namespace {

// The last write of each registration file in Documents, nullopt for a missing one (a file whose time cannot be
// read: the file clock's epoch).
struct RegistrationFileTimes {
    std::optional<std::filesystem::file_time_type> key;
    std::optional<std::filesystem::file_time_type> certificates;
};

// Looks only at the top level of Documents. If the folder cannot be opened, the loop does not run
// and both files count as missing.
RegistrationFileTimes registrationFileTimes() {
    namespace fs = std::filesystem;
    RegistrationFileTimes times;
    std::error_code ec;
    for (auto it = fs::directory_iterator(platform::ApplicationHome::documents(), ec);
         !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The files are known by the ends of their names, whatever stands before. Should several
        // names end alike, the one visited last gives the time, and the directory order is not
        // defined.
        std::optional<fs::file_time_type>* slot = name.ends_with("_e2eeKey.key")               ? &times.key
                                                  : name.ends_with("_trustedCertificates.crt") ? &times.certificates
                                                                                               : nullptr;
        if (!slot)
            continue;
        // Has its own error code, because ec controls the loop: an unreadable time must not end
        // the walk. The slot is filled even then, so the file still counts as present.
        std::error_code timeError;
        const auto written = it->last_write_time(timeError);
        *slot = timeError ? fs::file_time_type{} : written;
    }
    return times;
}

}  // namespace

bool XoSyncController::aRegistrationFileDelivered() {
    const auto times = registrationFileTimes();
    return times.key || times.certificates;
}

// Zero means that at least one of the two files is missing. With both there, the result is the
// earlier write time, counted from the file clock's epoch, which need not be 1970, so it should be
// compared only with other file clock times.
std::chrono::nanoseconds XoSyncController::registrationFilesWritten() {
    const auto [key, certificates] = registrationFileTimes();
    if (!key || !certificates)
        return std::chrono::nanoseconds::zero();
    const auto older = std::min(*key, *certificates);
    // A file whose time cannot be read counts as delivered long ago.
    const auto count = std::chrono::duration_cast<std::chrono::nanoseconds>(older.time_since_epoch());
    // Zero is taken by the "missing" answer, so a real count of zero is returned as 1 ns.
    return count == std::chrono::nanoseconds::zero() ? std::chrono::nanoseconds(1) : count;
}

// Has three answers: true for changes still to be sent, false for none, nullopt when they could
// not be counted. Callers must not take nullopt for false, since data might then be deleted
// unseen.
std::optional<bool> XoSyncController::pendingChangesStored() {
    const auto links = packageLinks();
    std::optional<bool> pending = false;
    for (PackageLink* link : {links.kolva, links.cmkt}) {
        try {
            if (!link->databaseExists())
                continue;
            // The connection is configured before the count reads the database. A package without
            // a database has been passed over by now and counts as having nothing pending.
            link->configureConnection();
            pending = link->hasPendingOperations();
        } catch (const std::exception& e) {
            MBO_LOG(2, u"No se pueden contar las operaciones pendientes: %@", platform::u16(e.what()));
            pending = std::nullopt;
        }
        // nullopt differs from false too, so the loop stops at the first package that has changes
        // or cannot be counted. If KOLVA has none and CMKT throws, the answer is nullopt.
        if (pending != false)
            break;
    }
    // Counting opened the databases; a start over that follows deletes their files.
    for (PackageLink* link : {links.kolva, links.cmkt}) {
        // Each close has its own try block, so an error in one package does not leave the other's
        // database open.
        try {
            link->closeConnections();
        } catch (const std::exception& e) {
            MBO_LOG(2, u"%@", platform::u16(e.what()));
        }
    }
    return pending;
}

// Answers none when nothing calls for a wipe, done after one, putOff when unsent changes stand in
// the way and notCounted when they could not be counted. With pendingGivenUp the count is skipped
// and unsent changes are lost with the data.
XoSyncController::StartOver XoSyncController::controlSincronizacion(bool pendingGivenUp) {
    const double last = ultimaSincronizacionCompleta();
    // The user is recorded when the first full synchronisation completes: none recorded and none completed is a
    // first start that did not finish.
    const bool neverCompleted = last == 0 && !syncDefaults().stringForKey(u"old_syn_user");
    // Either file counts: the server sends each once, so a start that wiped the one it had would wait for its
    // registration for ever.
    if (neverCompleted && aRegistrationFileDelivered()) {
        MBO_LOG(4, u"Primer arranque sin terminar: se conserva el registro del dispositivo");
        XoSettingController::eliminarZYRVERSION();
        // Only the database files go here. borrarDocuments would also take the key and certificate
        // files this branch is there to keep.
        const auto docs = platform::ApplicationHome::documents();
        for (const char* name : kDatabaseFiles) {
            std::error_code ec;
            std::filesystem::remove(docs / name, ec);
        }
        return StartOver::done;
    }
    // The checks run one by one before the condition; inside it, a first true would keep the later
    // ones from running, and the version check also records what it saw.
    const bool userChanged = XoSettingController::syncUserChange();
    const bool versionChanged = XoSettingController::haCambiadoVersion();
    const bool serverChanged = XoSettingController::serverNameChange();
    const bool owed = syncDefaults().boolForKey(kStartOverOwed);
    if (!(userChanged || versionChanged || last == 0 || serverChanged || owed))
        return StartOver::none;
    // After a completed start the databases may hold the user's changes not yet sent: they stay (the start's
    // synchronisations carry them up) and the start over waits for a start with nothing to send. Before it, no
    // screen has opened: what is pending is the cut first start's own, which its next run records again.
    if (!neverCompleted && !pendingGivenUp) {
        const auto pending = pendingChangesStored();
        // Both true and nullopt lead in here. From here on a filled pending can only mean true, so
        // testing whether it holds a value is enough to choose the log text and the result.
        if (pending != false) {
            MBO_LOG(2, pending ? u"Hay operaciones pendientes de enviar: no se borran las bases de datos hasta enviarlas"
                               : u"No se han podido contar las operaciones pendientes: no se borran las bases de datos");
            // Remembered across starts, because the reason for the wipe may be gone by the next
            // one. That start then comes past the condition above on this flag alone and counts
            // again.
            syncDefaults().setBool(true, kStartOverOwed);
            (void)syncDefaults().synchronize();
            return pending ? StartOver::putOff : StartOver::notCounted;
        }
    }
    MBO_LOG(4, u"Se prepara de nuevo la aplicación: se borran las bases de datos");
    try {
        XoSettingController::cleanSettings();
        XoSettingController::eliminarZYRVERSION();
        borrarDocuments();
        // The owed flag goes last: if an earlier step throws, a flag that was set stays set and
        // the next start tries again. The failure is only logged, and the result is still done.
        syncDefaults().removeObjectForKey(kStartOverOwed);
        (void)syncDefaults().synchronize();
    } catch (const std::exception& e) {
        MBO_LOG(2, u"No se ha podido eliminar la base de datos %@", platform::u16(e.what()));
    }
    return StartOver::done;
}

// The time stored here is what controlSincronizacion and sincronizacionDiaria read later. Until it
// is written it reads as 0, which controlSincronizacion takes as a reason to start over.
void XoSyncController::sincronizacionCompletada() {
    syncDefaults().setString(kFinalizada, kSyncStatus);
    syncDefaults().setDouble(AppContext::current().clockOrSystem().now().timeIntervalSince1970(), c::kLastAllSync);
    (void)syncDefaults().synchronize();
}

double XoSyncController::ultimaSincronizacionCompleta() const { return syncDefaults().doubleForKey(c::kLastAllSync); }

bool XoSyncController::sincronizacionDiaria() const {
    // Today's calendar day in the device's zone against the day of the last full synchronisation: what comparing
    // the two dates' full-style texts answers.
    const platform::Calendar calendar(AppContext::current().zone());
    const auto now = calendar.components(AppContext::current().clockOrSystem().now());
    const auto last = calendar.components(platform::Date::fromTimeIntervalSince1970(ultimaSincronizacionCompleta()));
    // A date that cannot be split into its parts counts as another day, so in doubt a
    // synchronisation is due.
    if (!now || !last)
        return true;
    // The calendar day decides, not the hours passed: from 23:50 to 00:10 gives true after 20
    // minutes, from 00:10 to 23:50 of one day gives false.
    return now->year != last->year || now->month != last->month || now->day != last->day;
}

// The state is kept in the user defaults, not in this object, so other instances see it and it
// keeps its last value over a restart until estadoSincronizacion changes it.
bool XoSyncController::estaSincronizando() const { return syncDefaults().boolForKey(kEstaSincronizando); }
void XoSyncController::estadoSincronizacion(bool running) { syncDefaults().setBool(running, kEstaSincronizando); }

std::vector<std::u16string> XoSyncController::obtenerACTVT_CLOSED_PENDING() const {
    return readDefaultsList(c::kActvtCloPending).value_or(std::vector<std::u16string>{});
}
// Adding an id again leaves a single entry, so one call of the matching borrar method is enough to
// end the pending state.
void XoSyncController::anadirACTVT_CLOSED_PENDING(const std::u16string& id) { addUnique(c::kActvtCloPending, id); }
void XoSyncController::borrarACTVT_CLOSED_PENDING(const std::u16string& id) { removeAll(c::kActvtCloPending, id); }
bool XoSyncController::estaPendienteCerrar(const std::u16string& id) const {
    return listContains(obtenerACTVT_CLOSED_PENDING(), id);
}
std::vector<std::u16string> XoSyncController::obtenerACTVT_CREATE_PENDING() const {
    return readDefaultsList(c::kActvtCrePending).value_or(std::vector<std::u16string>{});
}
void XoSyncController::anadirACTVT_CREATE_PENDING(const std::u16string& id) { addUnique(c::kActvtCrePending, id); }
void XoSyncController::borrarACTVT_CREATE_PENDING(const std::u16string& id) { removeAll(c::kActvtCrePending, id); }
bool XoSyncController::estaPendienteCrear(const std::u16string& id) const {
    return listContains(obtenerACTVT_CREATE_PENDING(), id);
}

// runQueue sends a stored group only if it stands in this list or in cmktQueueGroups, and the list
// also decides which package sends it. A new group has to be entered in one of them.
const std::vector<std::u16string>& XoSyncController::kolvaQueueGroups() {
    static const std::vector<std::u16string> groups{
        c::kSyncGrpNotifLoadCtrl,      c::kSyncGrpNotifData,        c::kSyncGrpTaskData,
        c::kSyncGrpTaskLoadCtrl,       c::kSyncGrpResellerData,     c::kSyncGrpPdvLoadCtrl,
        c::kSyncGrpPdvData,            c::kSyncGrpPdvDistrDW,       c::kSyncGrpPdvVOQDW,
        c::kSyncGrpClosedActvtLoadCtrl, c::kSyncGrpActvtClosedQueue, c::kSyncGrpActvtActive,
        c::kSyncGrpActiveActvtLoadCtrl};
    return groups;
}

const std::vector<std::u16string>& XoSyncController::cmktQueueGroups() {
    static const std::vector<std::u16string> groups{c::kSyncGrpLead, c::kSyncGrpLeadLoadCtrl, c::kSyncEvalData};
    return groups;
}

// Gathers requests that come close together into one run. With a delay of 5 s, requests at 0, 3
// and 4 s each restart the timer, and the queue runs once, at 9 s.
void XoSyncController::nuevaPeticion(const std::optional<std::u16string>& group) {
    if (!group || group->empty()) {
        MBO_LOG(4, u"El grupo de sincronizacion no existe, ignorando petición");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (timer_)
            timer_->cancel();
        timer_ = platform::Timer::scheduleOnMainQueue(queueDelay_, false,
                                                      [this](platform::Timer&) { finTimerPeticiones(); });
    }
    // The group is written to the user defaults at once, so it is still queued if the application
    // ends before the timer fires.
    guardarGrupoSincronizacion(*group);
}

// The related groups are worked out for the new group alone and added behind it. If the group is
// already queued, nothing is added, not even related groups that are no longer in the list.
void XoSyncController::guardarGrupoSincronizacion(const std::u16string& group) {
    const auto related = controlCambiosServidorParaGrupo(group);
    changeDefaultsList(c::kGruposGuardados, [&](std::vector<std::u16string>& list, bool) {
        if (listContains(list, group))
            return true;  // stored unchanged
        list.push_back(group);
        list.insert(list.end(), related.begin(), related.end());
        return true;
    });
}

// Names the groups to be fetched along with g, one level deep: the related groups of the result
// are not followed, so groups that name each other cause no endless loop. A group without a case
// here gives an empty list and is queued alone.
std::vector<std::u16string> XoSyncController::controlCambiosServidorParaGrupo(const std::u16string& g) const {
    if (g == c::kSyncGrpNotifLoadCtrl)
        return {c::kSyncGrpActiveActvtLoadCtrl, c::kSyncGrpActvtActive, c::kSyncGrpNotifData, c::kSyncGrpTaskLoadCtrl,
                c::kSyncGrpTaskData};
    if (g == c::kSyncGrpActiveAlertsLoadCtrl)
        return {c::kSyncGrpAlertActive};
    if (g == c::kSyncGrpActiveActvtLoadCtrl)
        return {c::kSyncGrpActvtActive, c::kSyncGrpNotifLoadCtrl, c::kSyncGrpNotifData, c::kSyncGrpTaskLoadCtrl,
                c::kSyncGrpTaskData};
    if (g == c::kSyncGrpClosedActvtLoadCtrl)
        return {c::kSyncGrpActvtClosedQueue};
    if (g == c::kSyncGrpTaskLoadCtrl)
        return {c::kSyncGrpActiveActvtLoadCtrl, c::kSyncGrpActvtActive, c::kSyncGrpNotifLoadCtrl,
                c::kSyncGrpNotifData, c::kSyncGrpTaskData};
    if (g == c::kSyncGrpPdvLoadCtrl) {
        std::vector<std::u16string> out{c::kSyncGrpPdvData, c::kSyncGrpPdvDistrDW};
        // The company mode decides on the last group: kSyncGrpPdvLoadCtrl brings three more groups
        // with "VOQ" and two otherwise.
        if (AppContext::current().variant.companyMode == u"VOQ")
            out.push_back(c::kSyncGrpPdvVOQDW);
        return out;
    }
    if (g == c::kSyncGrpActvtActive)
        return {c::kSyncGrpActiveActvtLoadCtrl, c::kSyncGrpNotifLoadCtrl, c::kSyncGrpNotifData, c::kSyncGrpTaskLoadCtrl,
                c::kSyncGrpTaskData};
    return {};
}

std::vector<std::u16string> XoSyncController::obtenerGruposSincronizacionKOLVA() const {
    return queuedOf(kolvaQueueGroups());
}
std::vector<std::u16string> XoSyncController::obtenerGruposSincronizacionCMKT() const {
    return queuedOf(cmktQueueGroups());
}

// The lock is held from reading to writing, so another holder of it cannot add a group in between
// that the write would drop. Every copy of a KOLVA group goes. If nothing is left the key itself
// is removed, which readers here treat like an empty list.
void XoSyncController::eliminarGruposSincronizacionKOLVA() {
    std::lock_guard<std::recursive_mutex> lock(defaultsListsLock());
    auto list = readDefaultsList(c::kGruposGuardados).value_or(std::vector<std::u16string>{});
    std::erase_if(list, [](const std::u16string& g) { return listContains(kolvaQueueGroups(), g); });
    if (list.empty())
        syncDefaults().removeObjectForKey(c::kGruposGuardados);
    else
        writeDefaultsList(c::kGruposGuardados, list);
}

void XoSyncController::eliminarGruposSincronizacionCMKT() {
    changeDefaultsList(c::kGruposGuardados, [](std::vector<std::u16string>& list, bool) {
        std::erase_if(list, [](const std::u16string& g) { return g == c::kSyncGrpLead || g == c::kSyncGrpLeadLoadCtrl; });
        return true;  // an emptied list is stored empty
    });
}

// Sends CMKT first, then KOLVA, each in its own try block, so a failure of one does not stop the
// other. A call that does not come from the timer leaves a running timer alone.
void XoSyncController::runQueue(bool fromTimer) {
    if (fromTimer) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (timer_)
            timer_->cancel();
        // Dropping the timer makes queueTimerRunning answer false from here on, even while the
        // synchronisations below still run.
        timer_.reset();
    }
    const auto links = packageLinks();
    const auto cmkt = obtenerGruposSincronizacionCMKT();
    if (!cmkt.empty()) {
        try {
            links.cmkt->synchronize(platform::join(cmkt, u","));
            // Reached only when synchronize returned: if it throws, the groups stay stored and the
            // next run sends them again. The call before it gets them as one text, such as "A,B"
            // for A and B.
            eliminarGruposSincronizacionCMKT();
        } catch (const std::exception& e) {
            MBO_LOG(2, u"%@", platform::u16(e.what()));
        }
    }
    const auto kolva = obtenerGruposSincronizacionKOLVA();
    if (!kolva.empty()) {
        try {
            links.kolva->synchronize(platform::join(kolva, u","));
            eliminarGruposSincronizacionKOLVA();
        } catch (const std::exception& e) {
            MBO_LOG(2, u"%@", platform::u16(e.what()));
        }
    }
}

void XoSyncController::finTimerPeticiones() { runQueue(true); }
void XoSyncController::tieneSincronizacionesPendientes() { runQueue(false); }
// Empties the queue of both packages, but not the groups kept at closing, which are under
// kSyncGroupKept.
void XoSyncController::reiniciarGruposPendientes() { syncDefaults().removeObjectForKey(c::kGruposGuardados); }

bool XoSyncController::queueTimerRunning() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return timer_ && timer_->isValid();
}

// Adds the running groups to those kept before, each as a dictionary with its name and package
// key. The lock spans reading and writing, so two callers cannot overwrite each other's additions.
void XoSyncController::guardarGruposSincronizacionEnCierre(const std::vector<RunningGroup>& groups) {
    std::lock_guard<std::recursive_mutex> lock(defaultsListsLock());
    const auto stored = syncDefaults().arrayForKey(kSyncGroupKept);
    auto array = stored ? std::make_shared<platform::ArrayBox>(stored->items()) : std::make_shared<platform::ArrayBox>();
    // Compares the name only; the package key plays no part. Entries that are not a dictionary, or
    // have no text as name, match nothing and stay in the array.
    const auto storedName = [&](const std::u16string& name) {
        for (const auto& item : array->items()) {
            const auto d = std::dynamic_pointer_cast<platform::DictionaryBox>(item);
            const auto n = d ? std::dynamic_pointer_cast<platform::StringBox>(d->get(kDictSync)) : nullptr;
            if (n && n->value() == name)
                return true;
        }
        return false;
    };
    for (const auto& g : groups) {
        // The name check is used only when an array was already stored; it then also sees the
        // groups added earlier in this loop. With nothing stored, each group is added without a
        // check.
        if (stored && storedName(g.name))
            continue;
        auto d = std::make_shared<platform::DictionaryBox>();
        d->set(kDictSync, std::make_shared<platform::StringBox>(g.name));
        d->set(kDictPk, std::make_shared<platform::StringBox>(g.packageKey));
        array->push_back(d);
    }
    syncDefaults().setObject(array, kSyncGroupKept);
}

// Turns the kept entries into one comma-separated text per package. Entries A and B for KOLVA and
// none for CMKT give "A,B" and an empty text. An entry without a name or key, or with a key of
// neither package, is passed over.
std::map<std::u16string, std::u16string> XoSyncController::gruposSincronizacionEnCierre() {
    std::vector<std::u16string> kolva, cmkt;
    if (const auto array = syncDefaults().arrayForKey(kSyncGroupKept)) {
        for (const auto& item : array->items()) {
            const auto d = std::dynamic_pointer_cast<platform::DictionaryBox>(item);
            if (!d)
                continue;
            const auto n = std::dynamic_pointer_cast<platform::StringBox>(d->get(kDictSync));
            const auto k = std::dynamic_pointer_cast<platform::StringBox>(d->get(kDictPk));
            if (!n || !k)
                continue;
            if (k->value() == kKolvaDbKey)
                kolva.push_back(n->value());
            else if (k->value() == kCmktDbKey)
                cmkt.push_back(n->value());
        }
    }
    // Both keys are present even when nothing was kept, and sincronizarPendienteCierreApp relies
    // on it: its calls to at() would throw on a missing one.
    return {{kCmktDbKey, platform::join(cmkt, u",")}, {kKolvaDbKey, platform::join(kolva, u",")}};
}

bool XoSyncController::existenGruposPendientes() {
    const auto array = syncDefaults().arrayForKey(kSyncGroupKept);
    return array && array->size() > 0;
}

void XoSyncController::eliminarGruposSincronizacion() { syncDefaults().removeObjectForKey(kSyncGroupKept); }

// Does not clear the kept groups: until eliminarGruposSincronizacion is called, the next call
// sends them again. Exceptions go to the caller, and one from KOLVA means that CMKT is not tried.
void XoSyncController::sincronizarPendienteCierreApp() {
    if (!existenGruposPendientes())
        return;
    const auto kept = gruposSincronizacionEnCierre();
    const auto links = packageLinks();
    if (const auto& k = kept.at(kKolvaDbKey); !k.empty())
        links.kolva->synchronize(k);
    if (const auto& m = kept.at(kCmktDbKey); !m.empty())
        links.cmkt->synchronize(m);
}

}  // namespace app
