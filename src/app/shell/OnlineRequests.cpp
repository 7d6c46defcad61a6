/*
 * Downloads two OData sets from the back end, keeps what they say in the user defaults, and
 * answers other code's questions from those stored values. BackendStartup creates the operations;
 * each sends its GET through the single sign-on helper, and its handleAnswer turns status and body
 * into defaults entries. Two pieces of state tie this together: a persistent bad-credentials flag,
 * set by a 401 or 407 and read when an operation is created, and a run number that stop() raises
 * so that late answers are dropped. Utils then reads the bottle tables without any network access,
 * so its lookups find nothing until a download has been stored.
 */
#include "app/shell/OnlineRequests.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <utility>

#include "app/shell/AppContext.h"
#include "app/shell/BackendSession.h"
#include "app/shell/SingleSignOn.h"
#include "app/shell/SmallViews.h"
#include "app/shell/XoSettingController.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/core/Object.h"
#include "platform/crypto/Hmac.h"
#include "platform/crypto/HttpDigest.h"
#include "platform/crypto/Random.h"
#include "platform/defaults/DefaultsCodec.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/keychain/Keychain.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/text/PercentEncoding.h"
#include "platform/text/TextOps.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"
#include "platform/time/DateFormatter.h"
#include "platform/ui/Alert.h"

namespace app {

namespace {

using nlohmann::json;
namespace okeys = online_keys;

// Looked up in the current AppContext at each call, so the reference must not be kept beyond the
// application's life.
platform::UserDefaults& defaults() {
    return AppContext::current().userDefaults();
}

std::shared_ptr<platform::DictionaryBox> table(std::u16string_view key) {
    return defaults().dictionaryForKey(key);
}

// An empty code, a table not yet downloaded and a code absent from the table all give nullopt, so
// callers cannot tell these cases apart.
std::optional<std::u16string> tableEntry(std::u16string_view key, std::u16string_view code) {
    if (code.empty())
        return std::nullopt;
    const auto t = table(key);
    if (!t)
        return std::nullopt;
    const auto value = t->get(code);
    if (!value)
        return std::nullopt;
    return value->description();
}

// A missing entry counts as "not equal", so each yes/no question built on this answers false
// before the first download.
bool entryIs(std::u16string_view key, std::u16string_view code, std::u16string_view expected) {
    const auto value = tableEntry(key, code);
    return value && *value == expected;
}

// The presence test has to come before the indexing: on a const json object, operator[] with an
// absent key is undefined behaviour. A member that is null or a number is treated like a missing
// one; nothing is converted to text.
std::optional<std::u16string> jsonText(const json& object, const char* member) {
    if (!object.is_object() || !object.contains(member) || !object[member].is_string())
        return std::nullopt;
    return platform::utf8ToUtf16(object[member].get<std::string>());
}

// The key of the HMAC that protects the stored former gateway password: random, kept in the keychain.
std::optional<std::vector<uint8_t>> gatewayDigestKey() {
    platform::Keychain keychain(AppContext::current().keychainPath());
    platform::KeychainQuery query;
    query.itemClass = platform::KeychainClass::Key;
    query.attributes.service = "kolvaet.gateway";
    query.attributes.account = "former-pass-hmac";
    platform::KeychainItem item;
    // The length is checked as well as the status, so an entry that is not 32 bytes long is
    // replaced below instead of being used as a key. A new key makes every digest stored under the
    // old one differ, and checkIfGatewayCredentialsChanged then reports a password change once,
    // although the password is the same.
    if (keychain.find(query, item) == platform::KeychainStatus::Success && item.data.size() == 32)
        return item.data;
    auto fresh = platform::crypto::randomBytes(32);
    if (!fresh)
        return std::nullopt;
    // The item found by the search is reset first, so no attribute or data of a rejected entry is
    // carried into the new one. The entry under the same service and account is removed before the
    // add; that result is ignored because having nothing to remove is the normal first case.
    item = {};
    item.itemClass = platform::KeychainClass::Key;
    item.attributes = query.attributes;
    item.attributes.accessible = std::string(platform::keychain_accessible::kAlwaysThisDeviceOnly);
    item.data = *fresh;
    (void)keychain.remove(query);
    // A key that could not be stored is not returned: a digest made with it could not be compared
    // at the next check, which would have another key.
    if (keychain.add(item) != platform::KeychainStatus::Success)
        return std::nullopt;
    return fresh;
}

// HMAC-SHA256 of the password's UTF-8 bytes, written as hexadecimal: 32 bytes, so 64 digits. Equal
// passwords give equal text as long as the keychain key stays the same, which is what the
// comparison in checkIfGatewayCredentialsChanged relies on. Gives nullopt when no key could be
// read or made.
std::optional<std::u16string> passwordDigest(std::u16string_view password) {
    const auto key = gatewayDigestKey();
    if (!key)
        return std::nullopt;
    const std::string utf8 = platform::u8(password);
    const auto mac = platform::crypto::hmacSha256(
        *key, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size()));
    return hexadecimalString(mac);
}

// Sets no Authorization header; the request is handed as it is to the single sign-on helper by
// sendThroughSso.
platform::UrlRequest odataRequest(const std::string& url) {
    platform::UrlRequest request;
    request.method = "GET";
    request.url = url;
    request.headers.emplace_back("Accept-Encoding", "gzip, deflate");
    return request;
}

// The server's certificate was refused: the log and the user are told so and why, instead of an answer without
// a status.
void reportRefusedCertificate(const char16_t* tag, const platform::UrlError& error) {
    // The certificate problem is the more exact text; the general error message stands in when it
    // is empty.
    const std::u16string reason = platform::u16(error.certificateProblem.empty() ? error.message : error.certificateProblem);
    MBO_LOG(2, u"### %@ - ERROR: the server's certificate was refused: %@ (code %ld)", tag, reason,
            static_cast<std::int64_t>(error.loadingCode));
    ui::AlertSpec spec{online_texts::kAtencion,
                       std::u16string(online_texts::kServerCertificateRefused) + u" (" + reason + u"). " +
                           online_texts::kCheckCertificateAuthority,
                       {u"Aceptar"},
                       0};
    // The alert is moved into the job and shown on the main queue, whatever thread the answer came
    // on. The presenter is looked up only when the job runs, and without one the log line above is
    // all that remains.
    platform::MainQueue::async([spec = std::move(spec)] {
        if (ui::AlertPresenter* alerts = AppContext::current().alerts)
            alerts->show(spec, nullptr);
    });
}

// Sends the request and calls handle with the status and body. The callback holds op, so the
// operation outlives the caller's own reference until the answer has come. The handler is also
// called when there was no response at all, so an operation can always finish.
void sendThroughSso(const std::shared_ptr<BackendOperation>& op, const char16_t* tag, platform::UrlRequest request,
                    std::function<void(int, const std::string&)> handle) {
    const auto started = std::chrono::steady_clock::now();
    auto helper = SSOTaskHelper::sharedSession();
    helper->dataTaskWithRequest(
        std::move(request),
        [op, tag, started, handle = std::move(handle)](const std::string& data,
                                                        const std::optional<platform::UrlResponse>& response,
                                                        const platform::UrlError& error) {
            // Without a response the status is 0, which the handleAnswer methods treat like any
            // other failed status: neither success nor refused credentials.
            const int status = response ? response->status : 0;
            if (!response && platform::UrlLoadingCode::isCertificateFailure(error.loadingCode))
                reportRefusedCertificate(tag, error);
            else
                MBO_LOG(4, u"### %@ - HTTP response status code: %ld", tag, static_cast<std::int64_t>(status));
            MBO_LOG(4, u"### %@ - HTTP time : %f secs", tag,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
            handle(status, data);
        });
    // The task is queued first and the helper resumed afterwards.
    helper->resume();
}

constexpr char16_t kBottleTag[] = u"GET PARAMETRIZACIÓN BOTELLA";
constexpr char16_t kPriorityTag[] = u"PRIORIDADES EN ACCIÓN";

// The application's runs of the downloads: BackendStartup::stop() ends the current one.
std::atomic<std::uint64_t> currentRunNumber{0};

// The bottle download's timer of the current run, cancelled by its stop.
std::mutex bottleTimerMutex;
// Read and replaced only with bottleTimerMutex held, because stop() may be called from any thread
// while startDownloads stores a new timer.
std::shared_ptr<platform::Timer> bottleTimer;

// An answer that came after its run stopped: logged, nothing else.
bool droppedAfterStop(const BackendOperation& op, const char16_t* tag) {
    // Callers test this before handleAnswer, since that method writes to the defaults of the
    // current application. They return without finished(), so a dropped answer does not count
    // towards the end of the downloads.
    if (!op.runStopped())
        return false;
    MBO_LOG(4, u"### %@ - answer after the application's stop, dropped", tag);
    return true;
}

}  // namespace

// --- operations ---

BackendOperation::BackendOperation() : run_(currentRunNumber.load()) {}

// A run number is never reused, so comparing for inequality is enough: an operation made in run 3
// is stopped as soon as the number becomes 4, and stays so after later starts.
bool BackendOperation::runStopped() const {
    return run_ != currentRunNumber.load();
}

// The two refusals differ on purpose in their effect. A stopped run returns silently, as nobody
// should be called back any more; a cancelled operation still calls finished(), without which the
// count of two in startDownloads would never reach zero.
void BackendOperation::start() {
    if (runStopped())
        return;
    if (cancelled_) {
        finished();
        return;
    }
    main();
}

// Called from the create() functions, so the flag is read once, when the operation is made. A flag
// set between create() and start() does not cancel it.
void BackendOperation::checkCredentialsFlag(const char16_t* logTag) {
    if (Utils::badGatewayCredentialsFlag()) {
        MBO_LOG(2, u"### %@ - OP NOT STARTED, BAD GATEWAY CREDENTIALS", logTag);
        cancel();
    }
}

void BackendOperation::finished() {
    if (onFinished)
        onFinished();
}

// The operation must be owned by a shared_ptr before start(), because main() calls
// shared_from_this(), which throws std::bad_weak_ptr on an object without an owner.
std::shared_ptr<GetParametrizacionBotellaOp> GetParametrizacionBotellaOp::create() {
    auto op = std::shared_ptr<GetParametrizacionBotellaOp>(new GetParametrizacionBotellaOp());
    op->checkCredentialsFlag(kBottleTag);
    return op;
}

std::string GetParametrizacionBotellaOp::url() {
    return platform::percentEncode(
        backendBaseUrl() + "/qor/opu/odata/QOR/ZCRM_AM_MA_LOAD_CONTROL_SRV/AttributeCusSet?$format=json",
        platform::PercentSet::urlText);
}

void GetParametrizacionBotellaOp::main() {
    const std::string address = url();
    MBO_LOG(4, u"### %@ - URL -> %@", kBottleTag, platform::u16(address));
    auto self = shared_from_this();
    sendThroughSso(self, kBottleTag, odataRequest(address), [self](int status, const std::string& body) {
        if (droppedAfterStop(*self, kBottleTag))
            return;
        // The answer is stored before finished() runs, so onFinished can already read the new
        // tables.
        handleAnswer(status, body);
        self->finished();
    });
}

// Replaces the five bottle tables with those of a good answer. Any other outcome leaves the tables
// as they were and changes only the credentials flag: set for 401 and 407, cleared for everything
// else, including status 0.
void GetParametrizacionBotellaOp::handleAnswer(int status, const std::string& body) {
    if (status == 200) {
        MBO_LOG(4, u"### %@ - HTTP OK", kBottleTag);
        Utils::setBadGatewayCredentialsFlag(false);
        // With exceptions turned off, a body that is not JSON yields a discarded value, caught by
        // the next test. Such a body under status 200 still clears the credentials flag but keeps
        // the former tables.
        const json answer = json::parse(body, nullptr, false);
        if (answer.is_discarded() || !answer.is_object() || !answer.contains("d") || !answer["d"].is_object())
            return;
        const json& d = answer["d"];
        // Pairs each JSON member with the defaults key of its table; tables[i] below belongs to
        // columns[i], so the order here binds the two. A row with Codigo "A1", DesarrollloBot "BO"
        // and FactZolt "X" puts A1 into the development and invoiced tables only, so
        // paramBotella_EsDesarrolloBotella("A1") is true and paramBotella_EsBrisvada("A1") is
        // false.
        const std::pair<const char*, const char16_t*> columns[] = {{"DescripCorta", okeys::kBottleShort},
                                                                   {"DescripLarga", okeys::kBottleLong},
                                                                   {"DesarrollloBot", okeys::kBottleDevelopment},
                                                                   {"Brisvada", okeys::kBottleBrand},
                                                                   {"FactZolt", okeys::kBottleInvoiced}};
        std::vector<std::shared_ptr<platform::DictionaryBox>> tables;
        for (size_t i = 0; i < 5; ++i)
            tables.push_back(std::make_shared<platform::DictionaryBox>());
        if (d.contains("results") && d["results"].is_array()) {
            for (const json& row : d["results"]) {
                const auto code = jsonText(row, "Codigo");
                // A row without a text code has no key to be stored under and is skipped; the
                // other rows still count.
                if (!code)
                    continue;
                for (size_t i = 0; i < 5; ++i) {
                    if (auto value = jsonText(row, columns[i].first))
                        tables[i]->set(*code, std::make_shared<platform::StringBox>(*value));
                }
            }
        }
        // The tables are built completely before any is stored, and each replaces its predecessor
        // whole, so codes no longer sent disappear. An answer without a results array, or with an
        // empty one, stores five empty tables.
        for (size_t i = 0; i < 5; ++i)
            defaults().setObject(tables[i], columns[i].second);
        defaults().synchronize();
    } else if (status == 401 || status == 407) {
        MBO_LOG(2, u"### %@ - ERROR : HTTP UNAUTHORIZED", kBottleTag);
        Utils::setBadGatewayCredentialsFlag(true);
    } else {
        MBO_LOG(2, u"### %@ - ERROR ON HTTP REQUEST, code %li", kBottleTag, static_cast<std::int64_t>(status));
        Utils::setBadGatewayCredentialsFlag(false);
    }
}

std::shared_ptr<GetPrioridadesAccionOp> GetPrioridadesAccionOp::create() {
    auto op = std::shared_ptr<GetPrioridadesAccionOp>(new GetPrioridadesAccionOp());
    op->checkCredentialsFlag(kPriorityTag);
    return op;
}

// The manager in the key is the synchronisation user in upper case, whereas getGatewayUser takes
// the login user. The name is encoded by itself before it is placed between the quotes.
std::string GetPrioridadesAccionOp::url() {
    const std::string manager =
        platform::percentEncode(XoSettingController::upperCaseSyncUser(), platform::PercentSet::formValue);
    return platform::percentEncode(backendBaseUrl() +
                                       "/qor/opu/odata/QOR/ZCRM_PRIORIDAD_ACCION_SRV/PrioridadActivaGestorSet(Gestor='" +
                                       manager + "')?$format=json",
                                   platform::PercentSet::urlText);
}

void GetPrioridadesAccionOp::main() {
    const std::string address = url();
    MBO_LOG(4, u"### %@ - URL -> %@", kPriorityTag, platform::u16(address));
    // shared_from_this() gives a pointer to the base class; the cast is needed because
    // handleAnswer here is a member of the derived class.
    auto self = std::static_pointer_cast<GetPrioridadesAccionOp>(shared_from_this());
    sendThroughSso(self, kPriorityTag, odataRequest(address), [self](int status, const std::string& body) {
        if (droppedAfterStop(*self, kPriorityTag))
            return;
        self->handleAnswer(status, body);
        self->finished();
    });
}

// Stores the title and GUID of the active priority and announces it. A 200 whose body is not a
// JSON object with an object "d" returns early: the stored priority stays and no notification is
// posted.
void GetPrioridadesAccionOp::handleAnswer(int status, const std::string& body) {
    if (status == 200) {
        MBO_LOG(4, u"### %@ - HTTP OK", kPriorityTag);
        Utils::setBadGatewayCredentialsFlag(false);
        const json answer = json::parse(body, nullptr, false);
        if (answer.is_discarded() || !answer.is_object() || !answer.contains("d") || !answer["d"].is_object())
            return;
        const json& d = answer["d"];
        const auto manager = jsonText(d, "Gestor");
        const auto guid = jsonText(d, "Guid");
        const auto title = jsonText(d, "Titulo");
        MBO_LOG(4, u"### %@ - Gestor: %@, Guid: %@, Titulo: %@", kPriorityTag, manager.value_or(u""),
                guid.value_or(u""), title.value_or(u""));
        // No title means no active text, so the former one is removed rather than left on show.
        if (title)
            defaults().setString(*title, okeys::kPriorityText);
        else
            defaults().removeObjectForKey(okeys::kPriorityText);
        // A Guid that is absent, not text or empty removes the stored one. Only a non-empty text
        // that does not decode leaves the former value in place.
        if (!guid) {
            defaults().removeObjectForKey(okeys::kPriorityGuid);
        } else if (!guid->empty()) {
            // Only a GUID that decodes is stored, as hexadecimal digits: the menu pane puts it into a URL.
            if (auto hex = Utils::guidToHex(*guid))
                defaults().setString(*hex, okeys::kPriorityGuid);
            else
                MBO_LOG(2, u"### %@ - GUID no válido, se mantiene el anterior: %@", kPriorityTag, *guid);
        } else {
            defaults().removeObjectForKey(okeys::kPriorityGuid);
        }
        // Stored before the notification is sent, so whoever receives it reads the new values.
        defaults().synchronize();
        sendNotificationSuccess();
    } else if (status == 401 || status == 407) {
        MBO_LOG(2, u"### %@ - ERROR : HTTP UNAUTHORIZED", kPriorityTag);
        ui::AlertSpec spec{online_texts::kAtencion, online_texts::kGatewayUserMisconfigured, {u"Aceptar"}, 0};
        auto self = shared_from_this();
        // The run is checked again on the main queue, since stop() may have come between the
        // answer and this job; the alert would then belong to an application that is ending.
        platform::MainQueue::async([spec, self] {
            if (self->runStopped())
                return;
            if (ui::AlertPresenter* alerts = AppContext::current().alerts)
                alerts->show(spec, nullptr);
        });
        // From here on, operations created later are cancelled at once, until the next launch or a
        // change of credentials clears the flag.
        Utils::setBadGatewayCredentialsFlag(true);
    } else {
        MBO_LOG(2, u"### %@ - ERROR ON HTTP REQUEST, code %li", kPriorityTag, static_cast<std::int64_t>(status));
        Utils::setBadGatewayCredentialsFlag(false);
    }
}

// The centre's address is taken now but used only after the run has been checked on the main
// queue. The captured operation keeps the run number available for that check.
void GetPrioridadesAccionOp::sendNotificationSuccess() {
    auto self = shared_from_this();
    platform::NotificationCenter* center = &AppContext::current().notificationCenter();
    platform::MainQueue::async([center, self] {
        if (self->runStopped())
            return;  // the centre may have gone with the application
        center->post(okeys::kPrioritySuccessNotification, nullptr);
    });
}

// --- start-up ---

void BackendStartup::onLaunch() {
    // The flag is persistent, so without this a refusal in an earlier launch would still cancel
    // the downloads of this one.
    Utils::setBadGatewayCredentialsFlag(false);
}

// Starts both downloads and returns without waiting for either. The credentials check must come
// before the operations are created, because create() reads the flag that this check may remove.
void BackendStartup::startDownloads(std::function<void()> finished, platform::Interval bottleDelay) {
    if (Utils::checkIfGatewayCredentialsChanged()) {
        MBO_LOG(4, u"Se restablece el flag de credenciales de gateway incorectos");
        defaults().removeObjectForKey(okeys::kBadGatewayCredentials);
        defaults().synchronize();
    }
    // Read once, so that both operations and the final callback belong to the same run even if
    // stop() comes before they are made.
    const std::uint64_t run = currentRunNumber.load();
    // One count for each download. The counter is shared and atomic because the two may finish on
    // different threads; whichever brings it to 0 queues finished, so it runs at most once.
    auto remaining = std::make_shared<std::atomic<int>>(2);
    auto done = [remaining, finished, run] {
        if (--*remaining == 0 && finished && run == currentRunNumber.load())
            platform::MainQueue::async(finished);
    };
    // The priority request is sent from a thread of its own; until it has been, the application's end waits for it.
    auto pending = std::make_shared<PendingUrlRequest>();
    platform::performInBackground(
        [done, pending, run]() mutable {
            auto op = GetPrioridadesAccionOp::create();
            op->setRun(run);  // a stop before this thread got here is seen
            op->onFinished = done;
            op->start();
            pending.reset();
        },
        "prioridades");
    // The operation is made when the timer fires, not now. A 401 to the priorities request within
    // the delay has then already set the flag, so the bottle download is cancelled without being
    // sent and still counts as done.
    auto timer = platform::MainQueue::asyncAfter(bottleDelay, [done, run] {
        auto op = GetParametrizacionBotellaOp::create();
        op->setRun(run);
        op->onFinished = done;
        op->start();
    });
    std::lock_guard<std::mutex> lock(bottleTimerMutex);
    // If stop() ran just before this store, it did not see the timer; its operation still carries
    // the old run number, so start() sends nothing.
    bottleTimer = std::move(timer);
}

void BackendStartup::stop() {
    std::shared_ptr<platform::Timer> timer;
    {
        // Raising the number and taking the timer happen under one lock; the cancel follows after
        // its release, so the mutex is not held during that call.
        std::lock_guard<std::mutex> lock(bottleTimerMutex);
        ++currentRunNumber;
        timer = std::exchange(bottleTimer, nullptr);
    }
    if (timer)
        timer->cancel();
}

std::uint64_t BackendStartup::currentRun() {
    return currentRunNumber.load();
}

// --- Utils ---

std::u16string Utils::getGatewayUser() {
    return XoSettingController::upperCaseLoginUser();
}

std::u16string Utils::getGatewayPass() {
    return XoSettingController::syncPass();
}

// For user "A" and password "b" the encoded text is "A:b" and the result "Basic QTpi". The
// receiver splits at the first colon, so a user name cannot contain one, while a password can.
std::string Utils::basicAuthorization(std::u16string_view user, std::u16string_view pass) {
    return "Basic " + platform::crypto::base64(platform::u8(user) + ":" + platform::u8(pass));
}

platform::UrlRequest& Utils::autenticarRequestHTTP(platform::UrlRequest& request) {
    return setHTTPBasicAuth(request, getGatewayUser(), getGatewayPass());
}

platform::UrlRequest& Utils::setHTTPBasicAuth(platform::UrlRequest& request, std::u16string_view user,
                                              std::u16string_view pass) {
    // The former value is removed first, so authenticating the same request again, perhaps with
    // another user, replaces the header instead of adding a second. The caller's request is
    // changed in place and returned for chaining.
    std::erase_if(request.headers, [](const auto& h) { return h.first == "Authorization"; });
    request.headers.emplace_back("Authorization", basicAuthorization(user, pass));
    return request;
}

bool Utils::badGatewayCredentialsFlag() {
    return defaults().boolForKey(okeys::kBadGatewayCredentials);
}

// Kept in the user defaults rather than in memory, and written out at once, so it outlasts the
// operation that set it.
void Utils::setBadGatewayCredentialsFlag(bool value) {
    if (value)
        MBO_LOG(2, u"### Gateway bad credentials detected, setting flag...");
    defaults().setObject(platform::NumberBox::fromBool(value), okeys::kBadGatewayCredentials);
    defaults().synchronize();
}

// Compares the current user and password with those last recorded, and records the new ones as it
// goes. A change is therefore reported once: a second call with the same credentials returns
// false. Values seen for the first time are recorded but are not a change, and an empty user or
// password is neither compared nor recorded.
bool Utils::checkIfGatewayCredentialsChanged() {
    const std::u16string user = getGatewayUser();
    if (user.empty()) {
        MBO_LOG(3, u"Can't fetch current gateway user");
        return false;
    }
    const auto former = defaults().stringForKey(okeys::kFormerGatewayUser);
    if (!former) {
        MBO_LOG(4, u"Setting gateway user to %@", user);
        defaults().setString(user, okeys::kFormerGatewayUser);
        defaults().synchronize();
        return false;
    }
    if (*former != user) {
        MBO_LOG(4, u"Gateway user has changed, former was: %@, new is %@", *former, user);
        defaults().setString(user, okeys::kFormerGatewayUser);
        defaults().synchronize();
        // Returns before the password is looked at, so its recorded digest stays as it was; a
        // password that changed together with the user is noticed by the next call.
        return true;
    }
    MBO_LOG(4, u"Gateway user: %@", user);
    const std::u16string pass = getGatewayPass();
    if (pass.empty()) {
        MBO_LOG(3, u"Can't fetch current gateway pass");
        return false;
    }
    const auto digest = passwordDigest(pass);
    // Without a keychain key the passwords cannot be compared, and the answer is "not changed";
    // the recorded digest is left alone.
    if (!digest)
        return false;
    const auto formerDigest = defaults().stringForKey(okeys::kFormerGatewayPass);
    if (!formerDigest) {
        defaults().setString(*digest, okeys::kFormerGatewayPass);
        defaults().synchronize();
        return false;
    }
    if (*formerDigest == *digest)
        return false;
    MBO_LOG(4, u"Gateway password has changed");
    defaults().setString(*digest, okeys::kFormerGatewayPass);
    defaults().synchronize();
    return true;
}

// Gives the page address for an activity, the bare base address when no rule matches the type, and
// nullopt when either argument is empty. Callers must tell the last two apart.
std::optional<std::u16string> Utils::getURLStringForActivityType(std::u16string_view type,
                                                                 std::u16string_view objectId) {
    if (type.empty() || objectId.empty())
        return std::nullopt;
    const std::u16string base = platform::u16(backendBaseUrl());
    struct Rule {
        const char16_t* contains;
        const char16_t* page;
    };
    // A rule matches when its digits occur anywhere in the type, and the first match wins, so the
    // order matters: "ZT60" gives despachoMG.html, and a type holding both 51 and 61 gives
    // despachoAMD.html.
    static constexpr Rule kRules[] = {{u"60", u"despachoMG.html"},
                                      {u"51", u"despachoAMD.html"},
                                      {u"61", u"reunionEquipo.html"}};
    for (const Rule& rule : kRules) {
        if (type.find(rule.contains) == std::u16string_view::npos)
            continue;
        // Each value is encoded by itself before it is joined, so that a character such as "&"
        // inside it cannot be read as the start of another parameter.
        auto enc = [](std::u16string_view v) {
            return platform::u16(platform::percentEncode(v, platform::PercentSet::formValue));
        };
        return base + u"/qor/bc/wa5_wa5/qor/zcrm_managerwa5/" + rule.page + u"?qor-client=002&tipoact=" + enc(type) +
               u"&objectid=" + enc(objectId) + u"&partner=" + enc(XoSettingController::upperCaseSyncUser());
    }
    return base;
}

std::optional<std::u16string> Utils::getParamBotella(std::u16string_view code, bool descLarga) {
    return tableEntry(descLarga ? okeys::kBottleLong : okeys::kBottleShort, code);
}

// Collects the codes whose development entry is exactly "BO", in the order in which the table
// gives its keys. Empty when nothing has been downloaded.
std::vector<std::u16string> Utils::paramBotella_obtenerTodosDesarrolloBotella() {
    std::vector<std::u16string> out;
    const auto t = table(okeys::kBottleDevelopment);
    if (!t)
        return out;
    for (const auto& key : t->keys()) {
        const auto value = t->get(key);
        if (value && value->description() == u"BO")
            out.push_back(key);
    }
    return out;
}

// With several matching codes the first in the table's key order is taken, so the choice depends
// on that order. An empty string, not an error, says that there is none.
std::u16string Utils::paramBotella_obtenerSingleDesarrolloBotella() {
    const auto all = paramBotella_obtenerTodosDesarrolloBotella();
    if (all.empty()) {
        MBO_LOG(3, u"No se puede devolver un SingleDesarrolloBotella, devolviendo cadena vacía");
        return {};
    }
    return all.front();
}

bool Utils::paramBotella_EsDesarrolloBotella(std::u16string_view code) {
    return entryIs(okeys::kBottleDevelopment, code, u"BO");
}

bool Utils::paramBotella_EsBrisvada(std::u16string_view code) {
    return entryIs(okeys::kBottleBrand, code, u"DP");
}

bool Utils::paramBotella_EsFacturadoPorZolt(std::u16string_view code) {
    return entryIs(okeys::kBottleInvoiced, code, u"X");
}

// Both parts must match: type "ZT22" with category "Z81" is true, the same type with "Z83" is
// false, and so is "Z81" under any other type.
bool Utils::esAlertaConVencimiento(std::u16string_view type, std::u16string_view category) {
    return type == u"ZT22" && (category == u"Z81" || category == u"Z82");
}

// Codes are compared exactly, case included; an unknown or empty code gives black.
ui::Color Utils::obtenerColorFrente(std::u16string_view front) {
    if (front == u"FA")
        return ui::Color::rgb(208, 208, 24);
    if (front == u"RF")
        return ui::Color::rgb(53, 101, 59);
    if (front == u"FC")
        return ui::Color::rgb(254, 133, 24);
    return ui::Color::black();
}

platform::TimeZone Utils::getTimeZone() {
    return AppContext::current().zone();
}

void Utils::printlnDate(platform::Date date, std::u16string_view label) {
    // A formatter that could not be created does not stop the log line; the date is then left
    // empty.
    const auto formatter = platform::DateFormatter::create(std::u16string_view(u"dd-MM-yyyy HH:mm"), getTimeZone());
    MBO_LOG(4, u"GMT %@ -> FECHA %@", std::u16string(label), formatter ? formatter->format(date) : std::u16string());
}

// Both moments are split in the same time zone, so the day kept is the local one. A day of 5 March
// 23:10 with a time of 08:45:30 gives 5 March 08:45:00: the day's own hour and the seconds are
// dropped. Gives nullopt when either moment cannot be split.
std::optional<platform::Date> Utils::fixDate(platform::Date day, platform::Date time) {
    const platform::Calendar calendar(getTimeZone());
    const auto d = calendar.components(day);
    const auto t = calendar.components(time);
    if (!d || !t)
        return std::nullopt;
    return calendar.date(d->year, d->month, d->day, t->hour, t->minute, 0);
}

// Each byte becomes two digits, so a GUID of 16 bytes, 24 characters in Base64, gives 32. Text
// that cannot be decoded, or decodes to nothing, gives nullopt, so a caller that has a value never
// holds an empty string.
std::optional<std::u16string> Utils::guidToHex(std::u16string_view base64) {
    const auto text = platform::utf16ToUtf8(base64);
    if (!text)
        return std::nullopt;
    const auto bytes = platform::defaults_codec::base64Decode(*text);
    if (!bytes || bytes->empty())
        return std::nullopt;
    const std::u16string hex = platform::toUpper(hexadecimalString(*bytes));
    if (hex.empty())
        return std::nullopt;
    return hex;
}

}  // namespace app
