#include "support/demobackend/DemoBackend.h"

#include <openssl/rand.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>

#include "HandServer.h"
#include "support/demobackend/DemoInputs.h"
#include "support/demobackend/DemoState.h"
#include "support/httpserver/TempDir.h"
#include "support/httpserver/TestPki.h"

namespace demobackend {

namespace fs = std::filesystem;
using nlohmann::json;
using testsupport::HttpReply;
using testsupport::HttpRequest;
using testsupport::SyncDecimal;
using testsupport::SyncDownloadOp;
using testsupport::SyncRow;
using testsupport::SyncTableSchema;
using testsupport::SyncUploadedRow;
using testsupport::SyncValue;

namespace {

constexpr const char* kReplayEntity = "OperationReplay";
constexpr const char* kKeyGeneratorEntity = "KeyGenerator";
constexpr const char* kLogRecordEntity = "LogRecordImpl";
// The log record that goes with a replay refused because a new row took a key that another row holds: its code
// tells the device to give the change's new rows keys of its own range, its level is an error's (the package log's
// scale, 1 trace to 6 fatal), and its message ids lie above every range the back end hands out.
constexpr int64_t kKeyTakenCode = 409;
// The log record's code of a refused change of a point of sale that a de-duplication merged into another (its own
// head or row: the server keeps none of them any more).
constexpr int64_t kMergedAwayCode = 410;
// The log record's code of any other refusal.
constexpr int64_t kReplayRefusedCode = 500;
constexpr int64_t kLogLevelError = 5;
constexpr int64_t kFirstLogRecordId = 9000000000000000000;
// The alerts that "alerta" adds: keys above those the data set's loader numbers, on this point of sale.
constexpr const char* kAlertEntity = "ALERT_ACTIVE";
constexpr int64_t kFirstAlertKey = 900000001;
constexpr const char* kAlertPointOfSale = "0000100001";
constexpr const char* kAlertGroup = "SyncGrpAlertActive";
constexpr const char* kComponentSuffix = "_rs";
// In the device's JSON of an entity: the entity name of a child, and its change ("C", "U", "D").
constexpr const char* kChildEntity = "?";
constexpr const char* kChildChange = "_op";
constexpr int64_t kRangeSize = 100000;
// The remote id of the rows a device holds until the server gives it one: its placeholder rows, and the range that
// devices shared under it before each got its own.
constexpr const char* kSharedRemoteId = ".";
constexpr int64_t kRangeBatch = 1;
constexpr std::array<int64_t, 2> kPlaceholderBatches = {1, 2};
constexpr int64_t kFirstRange = 10000000;
constexpr const char* kPromptInterval = "600";
constexpr const char* kPriorityTitle = "Prioridad Q3: Barril en terrazas";
// 16 bytes as standard Base64: 24 characters.
constexpr const char* kPriorityGuid = "3q2+7wAAAAAAAAAAAAAAAA==";
constexpr const char* kCookieName = "KOLVAETDEMO";
constexpr size_t kMaxBody = 1 << 20;
// The servers' names, in the state file's "ports" and in the warnings.
constexpr const char* kMessagingPortName = "messaging";
constexpr const char* kSyncPortName = "synchronisation";
constexpr const char* kHttpsPortName = "https";
constexpr const char* kHttpPortName = "http";
// The back end's services behind the gateway: its OData services and web applications.
constexpr const char* kGatewayPrefix = "/qor/";

// The device whose replay an answer's id names ("TABLE:COMPONENT:KEY:REMOTE/REQUEST"): the remote id its session
// authenticated with, or "." where none was known.
std::string deviceOfAnswer(const std::string& id) {
    const size_t slash = id.rfind('/');
    const size_t colon = slash == std::string::npos ? std::string::npos : id.rfind(':', slash);
    return colon == std::string::npos ? std::string(kSharedRemoteId) : id.substr(colon + 1, slash - colon - 1);
}

// Whether a replay's answer goes to the session of `device`: a server keeps each device's replays apart and
// answers a device's own alone, so another device of the user never takes the completion of a replay it did not
// send for one of its own. An answer kept under "." (a state file of before) goes to any device.
bool answersTo(const std::string& owner, const std::string& device) {
    return owner == kSharedRemoteId || owner == device;
}

void writeOwnerOnly(const fs::path& file, const std::string& text) {
    try {
        testsupport::writeOwnerOnlyFile(file.string(), text);
    } catch (const std::runtime_error&) {
        throw std::runtime_error(file.string() + ": cannot be written");
    }
}

// Whether a file of that name is there. A name the system cannot look up (256 bytes or more, a path past its
// length limit) names no file: the request gets its "not found" rather than losing its connection.
bool isFile(const fs::path& file) {
    std::error_code ec;
    return fs::is_regular_file(file, ec);
}

std::string readText(const fs::path& file) {
    return testsupport::readFile(file.string());
}

std::string htmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// A form body as a page may show it: the value of a "password" field masked.
std::string withoutPasswords(const std::string& body) {
    std::string out;
    size_t start = 0;
    while (start <= body.size()) {
        const size_t end = std::min(body.find('&', start), body.size());
        const std::string field = body.substr(start, end - start);
        out += field.rfind("password=", 0) == 0 ? std::string("password=***") : field;
        if (end == body.size())
            break;
        out += '&';
        start = end + 1;
    }
    return out;
}

// The same kind of value as `like` (decimal or integer) holding n.
SyncValue numberLike(const testsupport::SyncColumnSchema& column, int64_t n) {
    return column.type == 3 ? SyncValue(SyncDecimal{std::to_string(n)}) : SyncValue(n);
}

std::string basicUser(const HttpRequest& request, std::string* password) {
    const auto header = request.header("Authorization");
    if (!header || header->rfind("Basic ", 0) != 0)
        return {};
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string decoded;
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : header->substr(6)) {
        if (c == '=')
            break;
        const size_t at = kAlphabet.find(c);
        if (at == std::string::npos)
            return {};
        buffer = buffer << 6 | static_cast<uint32_t>(at);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            decoded.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    const size_t colon = decoded.find(':');
    if (colon == std::string::npos)
        return {};
    *password = decoded.substr(colon + 1);
    return decoded.substr(0, colon);
}

HttpReply textReply(int status, const std::string& reason, const std::string& body,
                    const std::string& type = "text/plain; charset=utf-8") {
    HttpReply r;
    r.status = status;
    r.reason = reason;
    r.body = body;
    r.add("Content-Type", type);
    return r;
}

HttpReply page(const std::string& title, const std::string& content) {
    return textReply(200, "OK",
                     "<!DOCTYPE html>\n<html lang=\"es\"><head><meta charset=\"utf-8\"><title>" + htmlEscape(title) +
                         "</title></head><body><h1>" + htmlEscape(title) + "</h1>\n" + content + "</body></html>\n",
                     "text/html; charset=utf-8");
}

std::string cookieOf(const HttpRequest& request) {
    const auto header = request.header("Cookie");
    if (!header)
        return {};
    const std::string key = std::string(kCookieName) + "=";
    const size_t at = header->find(key);
    if (at == std::string::npos)
        return {};
    const size_t end = header->find(';', at);
    return header->substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
}

std::string randomHex(size_t bytes) {
    std::vector<unsigned char> data(bytes);
    if (RAND_bytes(data.data(), static_cast<int>(data.size())) != 1)
        throw std::runtime_error("no random bytes for a session");
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : data) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// The model and the data set as the last start in this process read them: a test that restarts its back end, or
// a test program that runs one for each of its tests, reads its folders once instead of at every start (most of
// a start's time). A change of folder, file, day or scale reads them again. With a cache folder, what a process
// read is kept there for the program's later processes (DemoInputs.h).
struct LoadedInputs {
    std::string key;
    std::shared_ptr<const Model> model;
    std::shared_ptr<const DataSet> data;
};

LoadedInputs loadInputs(const BackendOptions& options) {
    static std::mutex mutex;
    static LoadedInputs last;
    const std::string key = inputsKey(options.packagesDir, options.dataDir, options.today, options.scale);
    std::lock_guard<std::mutex> lock(mutex);
    if (last.model && last.key == key)
        return last;
    auto model = std::make_shared<Model>();
    auto data = std::make_shared<DataSet>();
    loadKeptInputs(options.packagesDir, options.dataDir, options.today, options.scale, options.inputsCache, *model,
                   *data, options.warn);
    last = LoadedInputs{key, std::move(model), std::move(data)};
    return last;
}

// Calls fn(entity, child) for each child that an entity sent inside itself and this back end serves, as its
// relationships carry them (a list or one object); the parent's plain attributes are its own values.
template <typename Fn>
void forEachSentChild(const Model& model, const ModelEntity& parent, const json& source, Fn fn) {
    if (!source.is_object())
        return;
    for (const auto& [name, value] : source.items()) {
        const ModelAttribute* relation = parent.attribute(name);
        if (!relation || relation->columnNumber >= 0 || !(value.is_array() || value.is_object()))
            continue;
        const auto visit = [&](const json& child) {
            if (!child.is_object() || !child.contains(kChildEntity) || !child[kChildEntity].is_string())
                return;
            const ModelEntity* entity = model.entity(child[kChildEntity].get<std::string>(), parent.package);
            if (entity && model.served(*entity))
                fn(*entity, child);
        };
        if (value.is_array())
            for (const json& child : value)
                visit(child);
        else
            visit(value);
    }
}

// Whether a sent child makes the change `change` ("C", "D") by its "_op" or by a named operation of kind `kind`
// ("create", "delete"); *record is its operation record, or null where it has none that reads.
bool sentChange(const ModelEntity& entity, const json& child, const char* change, const char* kind, json* record) {
    bool makes = child.contains(kChildChange) && child[kChildChange] == change;
    *record = nullptr;
    if (child.contains("cvpOperation") && child["cvpOperation"].is_string()) {
        try {
            *record = parseKeepingDecimals(child["cvpOperation"].get<std::string>());
            if (record->is_object() && record->contains("cvp_name") && (*record)["cvp_name"].is_string()) {
                const auto found = entity.operations.find((*record)["cvp_name"].get<std::string>());
                makes = makes || (found != entity.operations.end() && found->second == kind);
            }
        } catch (const json::exception&) {
            *record = nullptr;  // no readable record: the change kind decides
        }
    }
    return makes;
}

// A new row under a surrogate key that another row holds: the replay is refused before anything is applied.
struct KeyTaken : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct MergedAway : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace

std::string settingsText(const std::string& messagingPort, const std::string& user, const std::string& code,
                         const std::string& password, const std::string& caFile, const std::string& httpsPort,
                         const std::string& tileUrl) {
    json settings = {{"zyrservername", "127.0.0.1"}, {"zyrserverport", messagingPort}, {"zyrfarmid", "0"},
                     {"urlprefix", ""},              {"zyrusername", user},            {"activationcode", code},
                     {"ldap_user", user},            {"ldap_pass", password},          {"syncTemp_user", user},
                     {"backend_ca_file", caFile}};
    if (!httpsPort.empty())
        settings["backend_https_port"] = httpsPort;
    if (!tileUrl.empty())
        settings["map_tile_url"] = tileUrl;
    return settings.dump(2) + "\n";
}

DemoBackend::DemoBackend(BackendOptions options) : options_(std::move(options)) {
    const LoadedInputs inputs = loadInputs(options_);
    model_ = *inputs.model;
    if (!options_.warn)
        options_.warn = options_.log ? options_.log : [](const std::string&) {};
    const DataSet& data = *inputs.data;
    searches_ = data.searches();
    handlers_ = std::make_unique<ReplayHandlers>(model_, data.held());
    data_ = inputs.data;  // its rows are served as they are until this back end changes their table
    if (!options_.stateFile.empty() && fs::exists(options_.stateFile))
        loadState();

    std::error_code ec;
    fs::create_directories(options_.folder / "messaging", ec);
    if (!ec)
        fs::create_directories(options_.folder / "pki", ec);
    if (ec)
        throw std::runtime_error(options_.folder.string() + ": cannot be created: " + ec.message());
    ::chmod(options_.folder.c_str(), 0700);
    // The CA and the server certificate, on keys of this process's start number kept by an earlier process of the
    // program where there are any (DemoInputs.h).
    static std::atomic<int> starts{0};
    const int start = starts++;
    std::vector<std::string> keys;
    std::optional<KeptFileLock> keysLock;  // held while this start's keys are made and kept
    if (!options_.inputsCache.empty()) {
        keys = keptStartKeys(options_.inputsCache, start);
        if (keys.empty()) {
            keysLock.emplace(startKeysFile(options_.inputsCache, start));
            keys = keptStartKeys(options_.inputsCache, start);
        }
    }
    const auto makePki = [&](const std::vector<std::string>& given) {
        return std::make_unique<testsupport::TestPki>((options_.folder / "pki").string(), 2048,
                                                      testsupport::TestPki::Parts::caAndServer, given);
    };
    try {
        pki_ = makePki(keys);
    } catch (const std::runtime_error&) {
        if (keys.empty())
            throw;
        keys.clear();  // a kept key that does not read: new ones
        pki_ = makePki(keys);
    }
    if (keys.empty() && !options_.inputsCache.empty())
        keepStartKeys(options_.inputsCache, start, pki_->caKeyPem, pki_->serverKeyPem);
    keysLock.reset();
    caFile_ = fs::path(pki_->caCertFile);

    sync_ = listen(kSyncPortName, portToTake(kSyncPortName, 0), [&](uint16_t port) {
        return std::make_unique<testsupport::SyncTestServer>(testsupport::SyncTestServer::Transport::http,
                                                             model_.tables(), port);
    });
    sync_->setPlan(syncPlan());
    sync_->setDownloadSource([this](const std::string& user, const std::string& version,
                                    const std::vector<std::string>& publications,
                                    const std::vector<SyncUploadedRow>&) {
        // The committed rows are taken from the server's record (download()).
        return download(user, version, publications);
    });

    // The messaging server's account and the settings its exchange pushes.
    // The device names the user with its security configuration ("JGARCIA@balmorid") when it set one.
    const std::string account = " " + options_.password + " " + options_.activationCode + "\n";
    writeOwnerOnly(options_.folder / "accounts",
                   options_.user + account +
                       (options_.securityConfiguration.empty()
                            ? std::string()
                            : options_.user + "@" + options_.securityConfiguration + account));
    std::ostringstream settings;
    settings << "7=localhost\n8=127.0.0.1\n9=" << sync_->port() << "\n10=http\n"
             << "2300=demo\n2301=" << kPromptInterval << "\n2302=" << options_.dataModelVersion << "\n2303=demo\n";
    if (options_.e2ee)
        settings << "2800=true\n2801=rsa\n";  // the device encrypts its synchronisation for the pushed key
    writeOwnerOnly(options_.folder / "messaging" / "settings", settings.str());
    writeOwnerOnly(options_.folder / "messaging" / "trustedCertificates", pki_->caCertPem);
    writeOwnerOnly(options_.folder / "messaging" / "e2eeKey", pki_->serverCertPem);
    msgserver::HandOptions hand;
    hand.dataDir = (options_.folder / "messaging").string();
    hand.accountsFile = (options_.folder / "accounts").string();
    hand.keyFile = (options_.folder / "messaging-key.pem").string();
    auto sink = options_.log ? options_.log : [](const std::string&) {};
    messaging_ = listen(kMessagingPortName, portToTake(kMessagingPortName, options_.messagingPort), [&](uint16_t port) {
        hand.port = port;
        std::string why;
        auto server = msgserver::HandServer::start(hand, sink, sink, &why);
        if (!server)
            throw std::runtime_error("the messaging server does not start: " + why);
        return server;
    });

    testsupport::ServerTls tls{pki_->serverCertFile, pki_->serverKeyFile, ""};
    https_ = listen(kHttpsPortName, portToTake(kHttpsPortName, 0), [&](uint16_t port) {
        return std::make_unique<testsupport::HttpTestServer>([this](const HttpRequest& r) { return answerHttp(r); },
                                                             &tls, port);
    });
    http_ = listen(kHttpPortName, portToTake(kHttpPortName, 0), [&](uint16_t port) {
        return std::make_unique<testsupport::HttpTestServer>([this](const HttpRequest& r) { return answerHttp(r); },
                                                             nullptr, port);
    });
    const std::map<std::string, uint16_t> listening = {{kMessagingPortName, messaging_->port()},
                                                       {kSyncPortName, sync_->port()},
                                                       {kHttpsPortName, https_->port()},
                                                       {kHttpPortName, http_->port()}};
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::exchange(keptPorts_, listening) != listening)
        saveState();  // the first start, or a kept port replaced
}

uint16_t DemoBackend::portToTake(const char* name, uint16_t given) const {
    if (given != 0)
        return given;
    const auto kept = keptPorts_.find(name);
    return kept == keptPorts_.end() ? 0 : kept->second;
}

namespace {

// A port for a back end whose later starts keep it: below the range from which the system hands out the ports of
// outgoing connections and of listeners on port 0, so that no connection of another program takes it between two
// starts (a device registered before knows only the first start's ports).
uint16_t keepablePortCandidate() {
    unsigned low = 32768, high = 60999;
    if (std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range"); !(range >> low >> high) || low <= 2048)
        low = 32768;
    const unsigned first = low > 13024 ? low - 12000 : 1024;
    static std::mt19937 random{std::random_device{}()};
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<uint16_t>(std::uniform_int_distribution<unsigned>(first, low - 1)(random));
}

}  // namespace

template <typename Start>
auto DemoBackend::listen(const char* name, uint16_t port, Start start) -> decltype(start(uint16_t{})) {
    // A new port: one that later starts can keep where they keep it, else any.
    const auto fresh = [&] {
        if (!options_.stateFile.empty()) {
            for (int attempt = 0; attempt < 32; ++attempt) {
                // A port that another home keeps while its back end is stopped is passed over as a taken one.
                const uint16_t candidate = keepablePortCandidate();
                if (!claimPort(options_.portClaims, candidate, options_.stateFile))
                    continue;
                try {
                    return start(candidate);
                } catch (const std::exception&) {
                    // taken: another one
                }
            }
        }
        return start(0);
    };
    if (port == 0)
        return fresh();
    try {
        auto server = start(port);
        claimPort(options_.portClaims, port, options_.stateFile);  // again, should the claims have gone meanwhile
        return server;
    } catch (const std::exception& e) {
        const auto kept = keptPorts_.find(name);
        if (kept == keptPorts_.end() || kept->second != port)
            throw;
        auto server = fresh();
        options_.warn("the " + std::string(name) + " port " + std::to_string(port) + " kept in " +
                      options_.stateFile.string() + " is taken (" + e.what() + "); it listens on " +
                      std::to_string(server->port()) + " now, which a device registered before does not know");
        return server;
    }
}

bool DemoBackend::hasSession(const HttpRequest& request) const {
    std::string password;
    if (const std::string user = basicUser(request, &password); !user.empty())
        return user == options_.user && password == options_.password;
    std::lock_guard<std::mutex> lock(mutex_);
    return sessions_.count(cookieOf(request)) > 0;
}

DemoBackend::~DemoBackend() {
    if (sync_)
        sync_->stop();
    if (https_)
        https_->stop();
    if (http_)
        http_->stop();
    messaging_.reset();
}

uint16_t DemoBackend::messagingPort() const {
    return messaging_->port();
}
uint16_t DemoBackend::syncPort() const {
    return sync_->port();
}
uint16_t DemoBackend::httpsPort() const {
    return https_->port();
}
uint16_t DemoBackend::httpPort() const {
    return http_->port();
}

bool DemoBackend::httpIdle() const {
    return http_->connectionsFinished() == http_->connections();
}

void DemoBackend::writeSettings(const fs::path& file) const {
    writeOwnerOnly(file, settingsText(std::to_string(messagingPort()), options_.user, options_.activationCode,
                                      options_.password, fs::absolute(caFile_).string(),
                                      std::to_string(httpsPort()),
                                      "https://127.0.0.1:" + std::to_string(httpsPort()) + "/tiles/{z}/{x}/{y}.png"));
}

testsupport::SyncPlan DemoBackend::syncPlan() const {
    // The device compresses unless told otherwise; a database set up without it synchronises too.
    testsupport::SyncPlan plan;
    plan.compression = true;
    plan.compressionOptional = true;
    if (options_.e2ee)
        plan.e2eePrivateKeyPem = pki_->serverKeyPem;
    return plan;
}

std::shared_ptr<testsupport::SyncHold> DemoBackend::holdSynchronisations() {
    auto plan = syncPlan();
    plan.hold = std::make_shared<testsupport::SyncHold>();
    sync_->setPlan(plan);
    return plan.hold;
}

void DemoBackend::scriptReplayFailure(const std::string& operation, const std::string& exceptionText) {
    std::lock_guard<std::mutex> lock(mutex_);
    scriptedFailures_[operation] = exceptionText;
}

void DemoBackend::deferReplayAnswers(const std::string& operation) {
    std::lock_guard<std::mutex> lock(mutex_);
    deferNext_ = operation;
}

void DemoBackend::scriptDeduplicationKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    scriptedDedupKey_ = key;
}

std::vector<ReplayAnswer> DemoBackend::replays() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return replays_;
}

std::vector<SentSurveyAnswer> DemoBackend::surveyAnswers(const std::string& taskId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<SentSurveyAnswer> out;
    for (const auto& [task, answer] : surveyAnswers_)
        if (task == taskId)
            out.push_back(answer);
    return out;
}

std::vector<SyncRow> DemoBackend::rows(const std::string& table) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<SyncRow> out;
    if (const auto it = state_.find(table); it != state_.end()) {
        for (const auto& [key, row] : it->second)
            out.push_back(*row);
        return out;
    }
    // The data set's rows in the same order as a table of this back end's own: by key text, a later row of a key
    // in place of an earlier one.
    std::map<std::string, SyncRow> byKey;
    forEachRow(table, [&](const SyncRow& row) { byKey[keyOf(table, row)] = row; });
    for (auto& [key, row] : byKey)
        out.push_back(std::move(row));
    return out;
}

void DemoBackend::forEachRow(const std::string& table, const std::function<void(const SyncRow&)>& each) const {
    if (const auto own = state_.find(table); own != state_.end()) {
        for (const auto& [key, row] : own->second)
            each(*row);
        return;
    }
    if (const auto stored = data_->tables().find(table); stored != data_->tables().end())
        stored->second.forEach(each);
}

std::map<std::string, std::shared_ptr<const SyncRow>>& DemoBackend::ownRows(const std::string& table) {
    if (const auto own = state_.find(table); own != state_.end())
        return own->second;
    std::map<std::string, std::shared_ptr<const SyncRow>> rows;
    if (const auto stored = data_->tables().find(table); stored != data_->tables().end())
        stored->second.forEach(
            [&](const SyncRow& row) { rows[keyOf(table, row)] = std::make_shared<const SyncRow>(row); });
    return state_[table] = std::move(rows);
}

std::string DemoBackend::keyOf(const std::string& table, const SyncRow& row) const {
    const SyncTableSchema* schema = model_.table(table);
    std::string key;
    for (int k : schema->key)
        key += testsupport::syncValueText(row[static_cast<size_t>(k)]) + "\x1f";
    return key;
}

ServedRows DemoBackend::servedRows() {
    return {[this](const std::string& table) {
                std::vector<SyncRow> list;
                forEachRow(table, [&](const SyncRow& r) { list.push_back(r); });
                return list;
            },
            [this](const std::string& table, const SyncRow& r) { putRow(table, r); },
            [this](const std::string& table, const SyncRow& r) { removeRow(table, r); }};
}

void DemoBackend::putRow(const std::string& table, SyncRow row) {
    std::string key = keyOf(table, row);
    if (const auto gone = removed_.find(table); gone != removed_.end() && gone->second.erase(key) &&
                                                gone->second.empty())
        removed_.erase(gone);
    ownRows(table)[std::move(key)] = std::make_shared<const SyncRow>(std::move(row));
}

void DemoBackend::removeRow(const std::string& table, const SyncRow& row) {
    const std::string key = keyOf(table, row);
    bool held = state_.count(table) > 0;
    if (!held)  // a table of the data set: this back end takes it over only when the row is in it
        forEachRow(table, [&](const SyncRow& r) { held = held || keyOf(table, r) == key; });
    if (!held)
        return;
    ownRows(table).erase(key);
    // Every device that holds the row drops it at its next download of the table: a download sends the rows
    // that are, and a row that is no more would stay on every device but the one whose replay removed it.
    const SyncTableSchema* schema = model_.table(table);
    SyncRow gone(schema->columns.size());
    for (int k : schema->key)
        gone[static_cast<size_t>(k)] = row[static_cast<size_t>(k)];
    removed_[table][key] = std::make_shared<const SyncRow>(std::move(gone));
}

void DemoBackend::dropPointOfSale(const std::string& key) {
    for (const auto& [name, attribute] : pointOfSaleEntities()) {
        const ModelEntity* entity = model_.entity(name, "KOLVA");
        const ModelAttribute* a = entity ? entity->attribute(attribute) : nullptr;
        if (!a || a->columnNumber < 0)
            continue;
        const auto column = static_cast<size_t>(a->columnNumber);
        std::vector<SyncRow> gone;
        forEachRow(entity->table, [&](const SyncRow& row) {
            if (valueText(row[column]) == key)
                gone.push_back(row);
        });
        if (gone.empty())
            continue;
        // The rows the device that asked for the merge drops with the merged one's load are removed as a replay
        // removes a row, so that the user's other devices drop them at their next download too. The point of
        // sale's own row stays on the devices, as on the one that asked: its visits and alerts still name it, and
        // a device that holds it without its head says it is not available (and does not offer its download).
        if (name == "PDV") {
            std::erase_if(ownRows(entity->table),
                          [&](const auto& entry) { return valueText((*entry.second)[column]) == key; });
            continue;
        }
        for (const SyncRow& row : gone)
            removeRow(entity->table, row);
    }
}

void DemoBackend::appendCommentLine(const ModelEntity& entity, const std::string& master, SyncRow& line) const {
    // A comment is its lines read in the order of their numbers: the carried line goes after the master's own,
    // a space between the two texts where the line still holds it.
    constexpr size_t kLineLength = 132;
    const ModelAttribute* number = entity.attribute("IND");
    const ModelAttribute* text = entity.attribute("TEXT");
    const ModelAttribute* owner = entity.attribute("BP_NUMBER");
    if (!number || !text || !owner || number->columnNumber < 0 || text->columnNumber < 0 || owner->columnNumber < 0)
        return;
    const auto numberColumn = static_cast<size_t>(number->columnNumber);
    const auto textColumn = static_cast<size_t>(text->columnNumber);
    const auto ownerColumn = static_cast<size_t>(owner->columnNumber);
    int next = 0;
    bool holdsText = false;
    forEachRow(entity.table, [&](const SyncRow& row) {
        if (valueText(row[ownerColumn]) != master)
            return;
        const std::string n = valueText(row[numberColumn]);
        if (!n.empty() && std::all_of(n.begin(), n.end(), [](unsigned char c) { return std::isdigit(c); }))
            next = std::max(next, std::stoi(n) + 1);
        holdsText = holdsText || !valueText(row[textColumn]).empty();
    });
    char numbered[8];
    std::snprintf(numbered, sizeof numbered, "%02d", next);
    line[numberColumn] = SyncValue(std::string(numbered));
    std::string body = valueText(line[textColumn]);
    const auto characters = std::count_if(body.begin(), body.end(), [](unsigned char c) { return (c & 0xC0) != 0x80; });
    if (holdsText && !body.empty() && body.front() != ' ' && static_cast<size_t>(characters) < kLineLength)
        line[textColumn] = SyncValue(" " + body);
}

json DemoBackend::carriedChildren(const ModelEntity& parent, json source, const std::string& master) const {
    std::map<std::string, std::string> pdvAttribute;  // entity -> the attribute that names its point of sale
    for (const auto& [name, attribute] : pointOfSaleEntities())
        pdvAttribute.emplace(name, attribute);
    int nextLine = -1;  // the master's next comment line, once known
    const std::function<void(const ModelEntity&, json&)> carry = [&](const ModelEntity& owner, json& object) {
        for (auto& [name, value] : object.items()) {
            const ModelAttribute* relation = owner.attribute(name);
            if (!relation || relation->columnNumber >= 0 || !(value.is_array() || value.is_object()))
                continue;
            const auto visit = [&](json& child) {
                if (!child.is_object() || !child.contains(kChildEntity) || !child[kChildEntity].is_string())
                    return;
                const ModelEntity* entity = model_.entity(child[kChildEntity].get<std::string>(), owner.package);
                if (!entity || !model_.served(*entity))
                    return;
                json record;
                const auto attribute = pdvAttribute.find(entity->name);
                // A removal goes as it came: under the merged key it takes only a row of the merged one.
                if (attribute != pdvAttribute.end() && child.contains(attribute->second) &&
                    !sentChange(*entity, child, "D", "delete", &record)) {
                    child[attribute->second] = master;
                    if (entity->name == "PDV_COMMENT" && record.is_object() && record.contains("cvp_params") &&
                        record["cvp_params"].is_object() && record["cvp_params"].contains("IM_TEXT") &&
                        record["cvp_params"]["IM_TEXT"].is_string()) {
                        // The comment's text goes after the master's own lines, a space between the two.
                        SyncRow line = downloadedRow(*entity, child, "carried comment");
                        appendCommentLine(*entity, master, line);
                        const ModelAttribute* ind = entity->attribute("IND");
                        std::string first = valueText(line[static_cast<size_t>(ind->columnNumber)]);
                        if (nextLine >= 0) {
                            char numbered[8];
                            std::snprintf(numbered, sizeof numbered, "%02d", nextLine);
                            first = numbered;
                        }
                        child["IND"] = first;
                        std::string text = record["cvp_params"]["IM_TEXT"].get<std::string>();
                        if (first != "00" && !text.empty() && text.front() != ' ')
                            text = " " + text;
                        record["cvp_params"]["IM_TEXT"] = text;
                        child["cvpOperation"] = record.dump();
                        nextLine = std::stoi(first) + 1;
                    }
                }
                carry(*entity, child);
            };
            if (value.is_array())
                for (json& child : value)
                    visit(child);
            else
                visit(value);
        }
    };
    carry(parent, source);
    return source;
}

std::optional<DemoBackend::MergedRow> DemoBackend::ofMergedPointOfSale(const ModelEntity& entity,
                                                                       const SyncRow& row) const {
    if (mergedPdvs_.empty() || entity.package != "KOLVA")
        return std::nullopt;
    for (const auto& [name, attribute] : pointOfSaleEntities()) {
        if (name != entity.name)
            continue;
        const ModelAttribute* a = entity.attribute(attribute);
        if (!a || a->columnNumber < 0)
            continue;
        const auto column = static_cast<size_t>(a->columnNumber);
        if (const auto merged = mergedPdvs_.find(valueText(row[column])); merged != mergedPdvs_.end())
            return MergedRow{column, merged->second};
    }
    return std::nullopt;
}

const ModelPackage* DemoBackend::packageOfVersion(const std::string& version) const {
    for (const ModelPackage& package : model_.packages()) {
        std::string lower = package.name;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string release = package.version;
        std::replace(release.begin(), release.end(), '.', '_');
        const std::string tail = "_" + lower + "." + release;
        if (version.size() > tail.size() && version.compare(version.size() - tail.size(), tail.size(), tail) == 0)
            return &package;
    }
    return nullptr;
}

std::shared_ptr<const testsupport::SyncTestServer::DownloadMap> DemoBackend::download(
    const std::string&, const std::string& version, const std::vector<std::string>& publications) {
    auto map = std::make_shared<testsupport::SyncTestServer::DownloadMap>();
    // A group name may stand in two packages ("system"): a session gets the tables of its own package only.
    const ModelPackage* session = packageOfVersion(version);
    // The remote id of the device's own key range: the id its database authenticates with, which no other device
    // has. A client that names none gets no range: any range would be one that another could get too.
    const std::string deviceRemoteId = testsupport::SyncTestServer::sessionRemoteId();
    std::vector<std::pair<std::string, SyncDownloadOp>> produced;
    bool replayed = false;
    bool stateChanged = false;  // without a replay of this package
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Every row committed since the last download, this session's upload last: an upload whose answer broke
        // before the download was made is taken now (the device, told it was committed, does not send it again).
        const std::vector<SyncUploadedRow> committed = sync_->committedUploads(committedTaken_);
        committedTaken_ += committed.size();
        // The answers an earlier download of the package kept back come now (before this upload's own).
        for (auto it = deferred_.begin(); it != deferred_.end();) {
            if ((session && it->first.first != session->name) || it->first.second != deviceRemoteId) {
                ++it;
                continue;
            }
            produced.insert(produced.end(), std::make_move_iterator(it->second.begin()),
                            std::make_move_iterator(it->second.end()));
            it = deferred_.erase(it);
        }
        for (const SyncUploadedRow& row : committed) {
            const ModelEntity* entity = model_.entityOfTable(row.table);
            if (!entity)
                continue;
            if (row.action == 2) {
                // The device dropped a completed replay: its answer arrived.
                const auto kept = unconfirmed_.find({row.table, keyOf(row.table, row.row)});
                if (entity->name == kReplayEntity && kept != unconfirmed_.end() &&
                    answersTo(deviceOfAnswer(kept->second), row.remoteId)) {
                    unconfirmed_.erase(kept);
                    stateChanged = true;
                }
                continue;
            }
            if (entity->name == kReplayEntity) {
                // Another package's or another device's replay (its session committed meanwhile) is answered and
                // waits, unconfirmed, for that package's download by that device.
                if ((session && entity->package != session->name) || row.remoteId != deviceRemoteId) {
                    std::vector<std::pair<std::string, SyncDownloadOp>> elsewhere;
                    answerReplay(row, elsewhere);
                    stateChanged = true;
                } else {
                    std::vector<std::pair<std::string, SyncDownloadOp>> answer;
                    const std::string operation = answerReplay(row, answer);
                    auto& to = deferNext_ && (deferNext_->empty() || *deferNext_ == operation)
                                   ? deferred_[{entity->package, row.remoteId}]
                                   : produced;
                    if (deferNext_ && !deferNext_->empty() && *deferNext_ == operation)
                        deferNext_.reset();  // that operation's next replay only
                    to.insert(to.end(), std::make_move_iterator(answer.begin()), std::make_move_iterator(answer.end()));
                    replayed = true;
                }
            } else if (entity->name == kKeyGeneratorEntity) {
                // The device's own progress through its range, which the range sent back must keep.
                const ModelAttribute* remote = entity->attribute("remoteId");
                const ModelAttribute* next = entity->attribute("nextId");
                if (remote && remote->columnNumber >= 0 && next && next->columnNumber >= 0) {
                    const std::pair<std::string, std::string> owner{
                        entity->package, valueText(row.row[static_cast<size_t>(remote->columnNumber)])};
                    const std::string text = valueText(row.row[static_cast<size_t>(next->columnNumber)]);
                    int64_t uploaded = 0;
                    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), uploaded);
                    if (ranges_.count(owner) && error == std::errc() && end == text.data() + text.size()) {
                        int64_t& kept = rangeNext_[owner];
                        if (uploaded > kept) {
                            kept = uploaded;
                            stateChanged = true;
                        }
                    }
                }
            }
        }
        if (replayed && deferNext_ && deferNext_->empty())
            deferNext_.reset();  // every replay of this upload was kept back
        // The answers held for the completion message are this device's: another device's session leaves them.
        auto& asyncHeld = asyncHeld_[deviceRemoteId];
        if (options_.asyncReplay && replayed) {
            asyncHeld.insert(asyncHeld.end(), produced.begin(), produced.end());
            produced.clear();
        } else if (!replayed && !asyncHeld.empty()) {
            produced = std::move(asyncHeld);
            asyncHeld.clear();
        }
        {
            // The answers a failed download lost go before this exchange's (the last version of a row is kept
            // below); those answered now or held back for the completion message are not sent twice.
            std::set<std::pair<std::string, std::string>> answeredNow;
            for (const auto& held : {std::cref(produced), std::cref(asyncHeld)})
                for (const auto& [table, op] : held.get())
                    if (model_.table(table) && model_.entityOfTable(table)->name == kReplayEntity)
                        answeredNow.insert({table, keyOf(table, op.rowData())});
            for (const auto& [owner, kept] : deferred_)
                for (const auto& [table, op] : kept)
                    if (owner.second == deviceRemoteId && model_.table(table) &&
                        model_.entityOfTable(table)->name == kReplayEntity)
                        answeredNow.insert({table, keyOf(table, op.rowData())});
            auto resent = unconfirmedAnswers(session, deviceRemoteId, answeredNow);
            produced.insert(produced.begin(), std::make_move_iterator(resent.begin()),
                            std::make_move_iterator(resent.end()));
        }
        // The rows of the groups asked for, each table once: the server sends a table's rows for every listed
        // publication that names it, and a row sent twice would be inserted twice.
        std::set<std::string> listed;
        // Rows that replays produced travel once, as their answer (with asynchronous replay or a deferral: held back
        // until then).
        std::set<std::pair<std::string, std::string>> answeredRows;
        for (const auto& held : {std::cref(produced), std::cref(asyncHeld)})
            for (const auto& [table, op] : held.get())
                if (model_.table(table) && model_.entityOfTable(table)->name != kReplayEntity)
                    answeredRows.insert({table, keyOf(table, op.rowData())});
        for (const auto& [owner, kept] : deferred_)
            for (const auto& [table, op] : kept)
                if (owner.second == deviceRemoteId && model_.table(table) &&
                    model_.entityOfTable(table)->name != kReplayEntity)
                    answeredRows.insert({table, keyOf(table, op.rowData())});
        for (const std::string& publication : publications) {
            auto& perTable = (*map)[publication];
            for (const auto& package : model_.packages()) {
                if (session && package.name != session->name)
                    continue;
                const auto members = package.publications.find(publication);
                if (members == package.publications.end())
                    continue;
                for (const std::string& name : members->second) {
                    const ModelEntity* entity = model_.entity(name, package.name);
                    if (!entity || !model_.served(*entity) || !listed.insert(entity->table).second)
                        continue;
                    if (entity->name == kKeyGeneratorEntity) {
                        if (!deviceRemoteId.empty())
                            keyRangeRows(*entity, deviceRemoteId, perTable[entity->table], stateChanged);
                        continue;
                    }
                    if (entity->name == kReplayEntity)
                        continue;
                    if (const auto it = state_.find(entity->table); it != state_.end()) {
                        for (const auto& [key, row] : it->second)
                            if (!answeredRows.count({entity->table, key}))
                                perTable[entity->table].push_back({SyncDownloadOp::upsert, {}, 0, {}, 0, row});
                    } else if (const auto stored = data_->tables().find(entity->table);
                               stored != data_->tables().end() && stored->second.size() > 0) {
                        // The data set's rows, decoded as the download is written; the rows that replays
                        // answered left out.
                        std::set<std::string> skip;
                        for (const auto& [table, key] : answeredRows)
                            if (table == entity->table)
                                skip.insert(key);
                        SyncDownloadOp op;
                        op.stream = [this, data = data_, table = entity->table,
                                     skip = std::move(skip)](const std::function<void(const SyncRow&)>& each) {
                            data->tables().at(table).forEach([&](const SyncRow& row) {
                                if (skip.empty() || !skip.count(keyOf(table, row)))
                                    each(row);
                            });
                        };
                        perTable[entity->table].push_back(std::move(op));
                    }
                    if (const auto gone = removed_.find(entity->table); gone != removed_.end())
                        for (const auto& [key, row] : gone->second)
                            if (!answeredRows.count({entity->table, key}))
                                perTable[entity->table].push_back({SyncDownloadOp::remove, {}, 0, {}, 0, row});
                }
            }
        }
        if (options_.log) {
            std::string names;
            for (const std::string& p : publications)
                names += " " + p;
            std::string tables;
            for (const SyncUploadedRow& row : committed)
                tables += " " + row.table + "(" + std::to_string(row.action) + ")";
            options_.log("synchronisation of" + names + ": " + std::to_string(committed.size()) + " rows uploaded:" +
                         tables);
        }
        // A row that several replays of one upload produced (two saves of one alert, each submitted) travels once,
        // as the last of them left it: a download holds one version of a row, and the device refuses a second one
        // (a duplicate key), which would lose the answers to every replay of the upload.
        {
            std::set<std::pair<std::string, std::string>> seen;
            std::vector<std::pair<std::string, SyncDownloadOp>> once;
            for (auto it = produced.rbegin(); it != produced.rend(); ++it)
                if (!model_.table(it->first) || seen.insert({it->first, keyOf(it->first, it->second.rowData())}).second)
                    once.push_back(std::move(*it));
            std::reverse(once.begin(), once.end());
            produced = std::move(once);
        }
        // What the replays produced goes with the first group asked for that carries its table (the device
        // receives only the tables of the groups it synchronises), else with the first group (every group's
        // publication carries the replay table); rows of a table no group asked for reach the device with a later
        // synchronisation of their group, as the server's rows.
        for (auto& [table, op] : produced) {
            std::string carrier = publications.empty() ? std::string() : publications.front();
            if (const ModelEntity* owner = model_.entityOfTable(table)) {
                const std::vector<std::string> carriers = model_.publicationsOf(*owner);
                const auto first = std::find_first_of(publications.begin(), publications.end(), carriers.begin(),
                                                      carriers.end());
                if (first != publications.end())
                    carrier = *first;
            }
            (*map)[carrier][table].push_back(op);
        }
        if (replayed || stateChanged)
            saveState();
    }
    if (options_.asyncReplay && replayed) {
        // The device's own groups: not the replay publication that its engine adds to every exchange, which is
        // no group of the package (the device refuses a message naming a group it does not know).
        std::set<std::string> groups;
        for (const std::string& p : publications) {
            std::string lower = p;
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (lower != "operationreplay")
                groups.insert(p);
        }
        std::string names;
        for (const std::string& g : groups)
            names += (names.empty() ? "" : ",") + g;
        messaging_->command("push - " + (session ? session->versionedPrefix : std::string("KOLVA:1.0")) +
                            " asyncReplayCompleted " +
                            (names.empty() ? json::object() : json{{"synchronizationGroup", names}}).dump());
    }
    return map;
}

void DemoBackend::keyRangeRows(const ModelEntity& entity, const std::string& device, std::vector<SyncDownloadOp>& out,
                               bool& stateChanged) {
    const SyncTableSchema& t = *model_.table(entity.table);
    const auto rangeRow = [&](const std::string& remote, int64_t batch, int64_t first, int64_t last, int64_t next) {
        SyncRow r(t.columns.size());
        for (const ModelAttribute& a : entity.attributes) {
            if (a.columnNumber < 0)
                continue;
            const auto& c = t.columns[static_cast<size_t>(a.columnNumber)];
            SyncValue& v = r[static_cast<size_t>(a.columnNumber)];
            if (a.name == "firstId")
                v = numberLike(c, first);
            else if (a.name == "nextId")
                v = numberLike(c, next);
            else if (a.name == "lastId")
                v = numberLike(c, last);
            else if (a.name == "remoteId")
                v = remote;
            else if (a.name == "batchId")
                v = numberLike(c, batch);
        }
        return r;
    };
    const std::pair<std::string, std::string> owner{entity.package, device};
    auto range = ranges_.find(owner);
    if (range == ranges_.end()) {
        // A range above every range handed out, of either package, also those a state file brought.
        int64_t first = kFirstRange;
        for (const auto& [other, taken] : ranges_)
            first = std::max(first, taken + kRangeSize);
        range = ranges_.emplace(owner, first).first;
        stateChanged = true;
    }
    const int64_t first = range->second;
    const auto progress = rangeNext_.find(owner);
    // Never behind what the device has handed out: it would number its rows again from the start of the range.
    const int64_t next = std::max(first, progress == rangeNext_.end() ? first : progress->second);
    out.push_back(
        {SyncDownloadOp::upsert, rangeRow(device, kRangeBatch, first, first + kRangeSize - 1, next), 0, {}, 0});
    if (device == kSharedRemoteId)
        return;  // a database that names itself so keeps the rows it has
    // The rows under "." go: the device's remote id is the one of its own range from now on, and the range that
    // devices shared under "." is drawn from no more.
    for (const int64_t batch : kPlaceholderBatches)
        out.push_back({SyncDownloadOp::remove, rangeRow(kSharedRemoteId, batch, 0, -1, 0), 0, {}, 0});
    // So do the ranges of other devices that a copied or damaged key table holds: their keys are theirs.
    for (const auto& [other, taken] : ranges_)
        if (other.first == entity.package && other.second != device && other.second != kSharedRemoteId)
            out.push_back({SyncDownloadOp::remove, rangeRow(other.second, kRangeBatch, 0, -1, 0), 0, {}, 0});
}

std::string DemoBackend::answerReplay(const SyncUploadedRow& uploaded,
                                      std::vector<std::pair<std::string, SyncDownloadOp>>& out) {
    const ModelEntity& replay = *model_.entityOfTable(uploaded.table);
    const auto column = [&](const char* name) -> int {
        const ModelAttribute* a = replay.attribute(name);
        return a ? a->columnNumber : -1;
    };
    const auto value = [&](const char* name) {
        const int c = column(name);
        return c >= 0 ? valueText(uploaded.row[static_cast<size_t>(c)]) : std::string();
    };
    // Every device names its replays under "."; the remote id it authenticates with tells two devices' replays of
    // one request id apart (a device whose key table is another's numbers its requests as that one did).
    const std::string& device = uploaded.remoteId;
    std::string remote = value("remoteId");
    if (remote == kSharedRemoteId && !device.empty())
        remote = device;
    const std::string id = remote + "/" + value("requestId");
    // A replay is known by its package's replay table, component and entity key too: both packages' devices number
    // their replays under the same remote id, and a request id alone has been seen twice on one device (a load
    // after a search), which would give the second replay the first one's answer. A replay sent again keeps all
    // four.
    std::string answeredKey = uploaded.table + ":" + value("component") + ":" + value("entityKey") + ":" + id;
    // A state file of before keeps its answers under "."; a replay it answered and sent again keeps that answer.
    if (const std::string shared = uploaded.table + ":" + value("component") + ":" + value("entityKey") + ":" +
                                   value("remoteId") + "/" + value("requestId");
        shared != answeredKey && !answered_.count(answeredKey) && answered_.count(shared))
        answeredKey = shared;
    unconfirmed_[{uploaded.table, keyOf(uploaded.table, uploaded.row)}] = answeredKey;
    if (const auto known = answered_.find(answeredKey); known != answered_.end()) {
        out.insert(out.end(), known->second.begin(), known->second.end());
        return {};
    }
    ReplayAnswer answer{remote, value("requestId"), value("operation"), value("component"), {}};

    std::vector<std::pair<std::string, SyncDownloadOp>> result;
    // The operation's own name: a named operation travels in the entity's operation record, a default one (such
    // as the load of a load control) as the kind it has.
    json parameters;
    try {
        parameters = parseKeepingDecimals(value("parameters"));
    } catch (const json::exception&) {
        parameters = nullptr;
    }
    const json* source = nullptr;
    if (parameters.is_object())
        for (const auto& [k, v] : parameters.items())
            if (k == "entity" || k == "ENTITY" || k == "Entity")
                source = &v;
    std::string component = answer.component;
    const size_t dot = component.find('.');
    const std::string package = dot == std::string::npos ? std::string() : component.substr(0, dot);
    std::string entityName = dot == std::string::npos ? component : component.substr(dot + 1);
    if (entityName.size() > 3 && entityName.compare(entityName.size() - 3, 3, kComponentSuffix) == 0)
        entityName.resize(entityName.size() - 3);
    const ModelEntity* entity = model_.entity(entityName, package);
    std::string handler = answer.operation;
    json record;  // the named operation's record: {"cvp_name": NAME, "cvp_params": {...}}
    if (source && source->is_object() && source->contains("cvpOperation") && (*source)["cvpOperation"].is_string()) {
        try {
            record = parseKeepingDecimals((*source)["cvpOperation"].get<std::string>());
            if (record.is_object() && record.contains("cvp_name") && record["cvp_name"].is_string())
                handler = record["cvp_name"].get<std::string>();
        } catch (const json::exception&) {
            record = nullptr;
        }
    } else if (entity) {
        if (const auto d = entity->defaults.find(answer.operation); d != entity->defaults.end())
            handler = d->second;
    }
    answer.operation = handler;
    // A survey response's answers travel as a list the entity's row does not keep: kept aside for the tests.
    if (source && source->is_object() && source->contains("IM_ZNO_TT_SURVEY_RESP")) {
        json list = (*source)["IM_ZNO_TT_SURVEY_RESP"];
        if (list.is_string()) {
            try {
                list = json::parse(list.get<std::string>());
            } catch (const json::exception&) {
                list = nullptr;
            }
        }
        const auto text = [](const json& o, const char* key) {
            return o.contains(key) && o[key].is_string() ? o[key].get<std::string>() : std::string();
        };
        const std::string task = text(*source, "IM_TASK_ID");
        if (list.is_array())
            for (const json& a : list)
                if (a.is_object())
                    surveyAnswers_.push_back({task,
                                              {text(a, "ID_SURVEY"), text(a, "ID_CAT"), text(a, "ID_QU"),
                                               text(a, "RESP_SINO"), text(a, "RESP_TEXTO"), text(a, "FLG_NOAP")}});
    }
    int64_t refusalCode = kReplayRefusedCode;
    if (const auto failure = scriptedFailures_.find(handler); failure != scriptedFailures_.end()) {
        answer.exception = failure->second;
        scriptedFailures_.erase(failure);
    }
    // The entity row the operation produced.
    if (answer.exception.empty() && entity && model_.served(*entity)) {
        try {
            const SyncRow row = downloadedRow(*entity, source ? *source : json(), "replay " + id);
            const auto kind = entity->operations.find(handler);
            const bool removes = (kind != entity->operations.end() && kind->second == "delete") || handler == "delete";
            const bool reset = handler.size() > 6 && handler.compare(handler.size() - 6, 6, "_RESET") == 0;
            const auto search = searches_.find(handler);
            const ServedRows served = servedRows();
            const json named = record.is_object() && record.contains("cvp_params") ? record["cvp_params"] : json();
            if (handlers_->answer(handler, *entity, row, named, served, result)) {
                // A named handler's answer; the children the device sent with a new activity's row (its
                // responsible and objectives) are kept under the keys the handler gave.
                if (source && ReplayHandlers::keepsChildren(handler))
                    applyChildren(*entity, *source, "replay " + id, result,
                                  [this](const ModelEntity& child, SyncRow& r) { handlers_->rekey(child, r); });
            } else if (search != searches_.end() && search->second.table == entity->table) {
                // A search: the row that carried it goes, and the answers for each element of its list come
                // (once, as the replay's answer; the server keeps no row of them).
                result.push_back({entity->table, {SyncDownloadOp::remove, row, 0, {}, 0}});
                const json* list = nullptr;
                if (record.is_object() && record.contains("cvp_params") && record["cvp_params"].is_object() &&
                    record["cvp_params"].contains(search->second.parameter))
                    list = &record["cvp_params"][search->second.parameter];
                if (list && list->is_array())
                    for (const json& element : *list) {
                        if (!element.is_object() || !element.contains(search->second.key) ||
                            !element[search->second.key].is_string())
                            continue;
                        const auto answers = search->second.rows.find(element[search->second.key].get<std::string>());
                        if (answers != search->second.rows.end())
                            for (const SyncRow& answerRow : answers->second)
                                result.push_back({entity->table, {SyncDownloadOp::upsert, answerRow, 0, {}, 0}});
                    }
            } else if (removes || reset) {
                if (source && !reset)
                    claimNewKeys(*entity, row, false, source, device);
                removeRow(entity->table, row);
                result.push_back({entity->table, {SyncDownloadOp::remove, row, 0, {}, 0}});
                if (source && !reset)
                    applyChildren(*entity, *source, "replay " + id, result);
            } else if (const auto merged = ofMergedPointOfSale(*entity, row)) {
                // A change of a point of sale merged meanwhile: the server holds no row of it any more. A change
                // of its head (its front) is one the merge gave up with the head: the answer is the head's
                // removal, as for the device that asked for the merge. A row of its sections (a comment, a
                // contact) is carried to the one it was merged into; the device gets it there (and loses it under
                // the old key when that key named the point of sale). The point of sale's own replay carries its
                // sections' changes (the operation that sends them, UPDATE_PDV_GEN_DATA, sends the row as the
                // device holds it): they are carried, and its own row, which the merge gave up for that one's, is
                // not taken. A change of its own row alone, or one whose merge the state file kept without the
                // point of sale it went into, has nowhere to go: it is refused, with the reason, and stays on the
                // device.
                const std::string key = valueText(row[merged->column]);
                bool sendsChildren = false;
                if (source)
                    forEachSentChild(model_, *entity, *source,
                                     [&](const ModelEntity&, const json&) { sendsChildren = true; });
                if (entity->name == "PDV_HEAD") {
                    result.push_back({entity->table, {SyncDownloadOp::remove, row, 0, {}, 0}});
                } else if (!merged->master.empty() && entity->name == "PDV" && sendsChildren) {
                    const json carried = carriedChildren(*entity, *source, merged->master);
                    claimNewKeys(*entity, row, false, &carried, device);
                    applyChildren(*entity, carried, "replay " + id, result);
                } else if (merged->master.empty() || entity->name == "PDV") {
                    throw MergedAway(
                        "el punto de venta " + key + " se ha fusionado" +
                        (merged->master.empty() ? std::string() : " con el punto de venta " + merged->master) +
                        " y el servidor ya no lo tiene");
                } else {
                    SyncRow carried = row;
                    carried[merged->column] = SyncValue(merged->master);
                    if (entity->name == "PDV_COMMENT")
                        appendCommentLine(*entity, merged->master, carried);
                    claimNewKeys(*entity, carried,
                                 (kind != entity->operations.end() && kind->second == "create") || handler == "create",
                                 source, device);
                    putRow(entity->table, carried);
                    if (keyOf(entity->table, carried) != keyOf(entity->table, row))
                        result.push_back({entity->table, {SyncDownloadOp::remove, row, 0, {}, 0}});
                    result.push_back({entity->table, {SyncDownloadOp::upsert, carried, 0, {}, 0}});
                }
            } else {
                const bool creates =
                    (kind != entity->operations.end() && kind->second == "create") || handler == "create";
                claimNewKeys(*entity, row, creates, source, device);
                putRow(entity->table, row);
                result.push_back({entity->table, {SyncDownloadOp::upsert, row, 0, {}, 0}});
                if (source)
                    applyChildren(*entity, *source, "replay " + id, result);
            }
        } catch (const KeyTaken& e) {
            answer.exception = std::string("the back end could not apply the operation: ") + e.what();
            refusalCode = kKeyTakenCode;
            result.clear();
        } catch (const MergedAway& e) {
            answer.exception = e.what();
            refusalCode = kMergedAwayCode;
            result.clear();
        } catch (const std::exception& e) {
            answer.exception = std::string("the back end could not apply the operation: ") + e.what();
            result.clear();
        }
    }
    // A refused replay's log record for the replayed object says why, as a server's does: the device tells the
    // rep, and tells a taken key from the other refusals by its code.
    if (!answer.exception.empty() && entity)
        if (const ModelEntity* log = model_.entity(kLogRecordEntity, entity->package); log && model_.served(*log))
            result.push_back(
                {log->table,
                 {SyncDownloadOp::upsert,
                  downloadedRow(*log,
                                json{{"messageId", kFirstLogRecordId + static_cast<int64_t>(answered_.size())},
                                     {"level", kLogLevelError},
                                     {"code", refusalCode},
                                     {"message", answer.exception},
                                     {"component", entity->name},
                                     {"entityKey", value("entityKey")},
                                     {"operation", handler},
                                     {"requestId", value("requestId")}},
                                "log record of replay " + id),
                  0,
                  {},
                  0}});
    SyncRow completed = uploaded.row;
    const SyncTableSchema& replayTable = *model_.table(uploaded.table);
    if (const int c = column("completed"); c >= 0)
        completed[static_cast<size_t>(c)] = numberLike(replayTable.columns[static_cast<size_t>(c)], 1);
    if (const int c = column("exception"); c >= 0)
        completed[static_cast<size_t>(c)] =
            answer.exception.empty() ? SyncValue(std::monostate{}) : SyncValue(answer.exception);
    result.push_back({uploaded.table, {SyncDownloadOp::upsert, completed, 0, {}, 0}});
    answered_[answeredKey] = result;
    replays_.push_back(answer);
    if (options_.log) {
        // With the replay id of the change, which tells two homes' changes under one request id apart.
        std::string replayId;
        for (const char* name : {"_rc", "replayCounter"})
            if (replayId.empty() && source && source->is_object() && source->contains(name))
                replayId = (*source)[name].is_string() ? (*source)[name].get<std::string>() : (*source)[name].dump();
        options_.log("replay " + id + " " + handler + " of " + answer.component + " " + value("entityKey") +
                     " (replay id " + (replayId.empty() ? std::string("none") : replayId) +
                     "): " + (answer.exception.empty() ? std::string("completed") : "failed: " + answer.exception));
    }
    out.insert(out.end(), result.begin(), result.end());
    return handler;
}

std::vector<std::pair<std::string, SyncDownloadOp>> DemoBackend::unconfirmedAnswers(
    const ModelPackage* package, const std::string& device,
    const std::set<std::pair<std::string, std::string>>& skip) const {
    std::vector<std::pair<std::string, SyncDownloadOp>> out;
    for (const auto& [replayRow, id] : unconfirmed_) {
        const ModelEntity* replay = model_.entityOfTable(replayRow.first);
        const auto answer = answered_.find(id);
        if (!replay || (package && replay->package != package->name) || skip.count(replayRow) ||
            !answersTo(deviceOfAnswer(id), device) ||
            answer == answered_.end())
            continue;
        for (const auto& [table, op] : answer->second) {
            if (table == replayRow.first || !model_.table(table)) {
                out.push_back({table, op});
                continue;
            }
            // A row this back end serves may have changed since (a later replay): its current version goes.
            const std::string key = keyOf(table, op.rowData());
            std::shared_ptr<const SyncRow> current;
            if (const auto own = state_.find(table); own != state_.end()) {
                if (const auto row = own->second.find(key); row != own->second.end())
                    current = row->second;
            } else {
                const std::string& name = table;  // a name the lambda can take
                forEachRow(name, [&](const SyncRow& row) {
                    if (!current && keyOf(name, row) == key)
                        current = std::make_shared<const SyncRow>(row);
                });
            }
            if (current)
                out.push_back({table, {SyncDownloadOp::upsert, {}, 0, {}, 0, current}});
            else
                out.push_back({table, op});
        }
    }
    return out;
}

SyncRow DemoBackend::downloadedRow(const ModelEntity& entity, const json& source, const std::string& where) const {
    json values = json::object();
    if (source.is_object())
        for (const auto& [k, v] : source.items())
            if (!v.is_object() && !v.is_array() && entity.attribute(k) && entity.attribute(k)->columnNumber >= 0)
                values[k] = v;
    // As downloaded: not pending, nothing to replay, no operation record.
    for (const char* system : {"pending", "pendingChange", "replayPending", "replayFailure", "replayCounter",
                               "disableSubmit", "cvpOperation", "cvpOperationLobs", "cvpOperationLength",
                               "cvpOperationLobsLength"})
        values.erase(system);
    return DataSet::makeRow(model_, entity, values.dump(), options_.today, where);
}

bool DemoBackend::holdsKey(const std::string& table, const std::string& key) const {
    if (const auto own = state_.find(table); own != state_.end())
        return own->second.count(key) > 0;
    bool held = false;
    forEachRow(table, [&](const SyncRow& row) { held = held || keyOf(table, row) == key; });
    return held;
}

void DemoBackend::claimNewKeys(const ModelEntity& entity, const SyncRow& row, bool creates, const json* source,
                               const std::string& device) {
    std::vector<std::pair<std::string, std::string>> claimed;
    newKeysOf(entity, row, creates, source, device, claimed);
    for (auto& key : claimed)
        keyOwners_[std::move(key)] = device;
}

void DemoBackend::newKeysOf(const ModelEntity& entity, const SyncRow& row, bool creates, const json* source,
                            const std::string& device,
                            std::vector<std::pair<std::string, std::string>>& claimed) const {
    // Only keys that the devices draw from their ranges: a row keyed otherwise may be created again on purpose.
    const ModelAttribute* surrogate =
        entity.keys == std::vector<std::string>{"surrogateKey"} ? entity.attribute("surrogateKey") : nullptr;
    if (creates && surrogate && surrogate->columnNumber >= 0) {
        std::pair<std::string, std::string> key{entity.table, keyOf(entity.table, row)};
        // The device's own row sent again (a second submission in one upload) is no other row.
        const auto owner = keyOwners_.find(key);
        if (holdsKey(key.first, key.second) && (owner == keyOwners_.end() || owner->second != device))
            throw KeyTaken("the key " + valueText(row[static_cast<size_t>(surrogate->columnNumber)]) + " of " +
                           entity.name + " is another row's already; nothing was applied");
        claimed.push_back(std::move(key));
    }
    if (!source || !source->is_object())
        return;
    // The children sent inside the entity, as applyChildren reads them: a new one ("_op" "C", or a named operation
    // of kind "create") must not take a key that a row holds.
    forEachSentChild(model_, entity, *source, [&](const ModelEntity& childEntity, const json& child) {
        json record;
        const bool childCreates = sentChange(childEntity, child, "C", "create", &record);
        newKeysOf(childEntity, downloadedRow(childEntity, child, childEntity.name), childCreates, &child, device,
                  claimed);
    });
}

void DemoBackend::applyChildren(const ModelEntity& parent, const json& source, const std::string& where,
                                std::vector<std::pair<std::string, SyncDownloadOp>>& out,
                                const std::function<void(const ModelEntity&, SyncRow&)>& rekey) {
    forEachSentChild(model_, parent, source, [&](const ModelEntity& entity, const json& child) {
        // The child's change: "_op" "D", or a named operation of kind "delete", removes it.
        json record;
        const bool removes = sentChange(entity, child, "D", "delete", &record);
        SyncRow row = downloadedRow(entity, child, where + " " + entity.name);
        if (rekey)
            rekey(entity, row);
        const ServedRows served = servedRows();
        if (!removes && record.is_object() && record.contains("cvp_name") && record["cvp_name"].is_string() &&
            handlers_->commentLines(record["cvp_name"].get<std::string>(), entity, row,
                                    record.value("cvp_params", json()), served, out)) {
            // A comment's whole text, in lines.
        } else if (removes) {
            removeRow(entity.table, row);
            out.push_back({entity.table, {SyncDownloadOp::remove, row, 0, {}, 0}});
        } else {
            putRow(entity.table, row);
            out.push_back({entity.table, {SyncDownloadOp::upsert, row, 0, {}, 0}});
        }
        applyChildren(entity, child, where, out, rekey);
    });
}

void DemoBackend::loadState() {
    SavedState saved = readState(options_.stateFile, model_);
    if (!saved.unknownTables.empty() && options_.warn) {
        std::string names;
        for (const std::string& name : saved.unknownTables)
            names += (names.empty() ? "" : ", ") + name;
        options_.warn("the state file " + options_.stateFile.string() +
                      " holds tables this back end does not serve, ignored: " + names);
    }
    // The tables the file keeps replace the data set's. Files written before the back end kept only the tables it
    // changed keep every table: one that is the data set's as this start made it is served from there again.
    for (auto& [name, rows] : saved.tables) {
        const std::string& table = name;  // a name the lambda below can take
        std::map<std::string, std::shared_ptr<const SyncRow>> own;
        for (SyncRow& row : rows) {
            std::string key = keyOf(table, row);
            own[std::move(key)] = std::make_shared<const SyncRow>(std::move(row));
        }
        rows.clear();
        const auto stored = data_->tables().find(table);
        bool same = stored == data_->tables().end() ? own.empty() : stored->second.size() == own.size();
        if (same && stored != data_->tables().end())
            stored->second.forEach([&](const SyncRow& row) {
                if (same) {
                    const auto it = own.find(keyOf(table, row));
                    same = it != own.end() && *it->second == row;
                }
            });
        if (same)
            state_.erase(table);
        else
            state_[table] = std::move(own);
    }
    ranges_ = std::move(saved.ranges);
    rangeNext_ = std::move(saved.rangeProgress);
    answered_ = std::move(saved.answered);
    // Each unconfirmed answer under its replay row, the row that completes it (its last of the replay table).
    for (const std::string& id : saved.unconfirmed) {
        const auto& answer = answered_.at(id);  // the file refuses an unconfirmed id without an answer
        for (auto it = answer.rbegin(); it != answer.rend(); ++it)
            if (const ModelEntity* entity = model_.entityOfTable(it->first);
                entity && entity->name == kReplayEntity) {
                unconfirmed_[{it->first, keyOf(it->first, it->second.rowData())}] = id;
                break;
            }
    }
    mergedPdvs_ = std::move(saved.merged);
    for (auto& [table, rows] : saved.removed)
        for (SyncRow& row : rows) {
            std::string key = keyOf(table, row);
            removed_[table][std::move(key)] = std::make_shared<const SyncRow>(std::move(row));
        }
    keptPorts_ = std::move(saved.ports);
}

void DemoBackend::saveState() const {
    if (options_.stateFile.empty())
        return;
    HeldTables tables;  // the served rows as they stand, not copied
    for (const auto& [table, rows] : state_) {
        auto& held = tables[table];
        held.reserve(rows.size());
        for (const auto& [key, row] : rows)
            held.push_back(row.get());
    }
    SavedState saved;
    saved.ranges = ranges_;
    saved.rangeProgress = rangeNext_;
    saved.answered = answered_;
    for (const auto& [replayRow, id] : unconfirmed_)
        saved.unconfirmed.insert(id);
    saved.merged = mergedPdvs_;
    for (const auto& [table, rows] : removed_) {
        auto& list = saved.removed.emplace_back(table, std::vector<SyncRow>()).second;
        for (const auto& [key, row] : rows)
            list.push_back(*row);
    }
    saved.ports = keptPorts_;
    const fs::path temporary = options_.stateFile.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        writeStateText(out, saved, tables);
        if (!out.flush())
            throw std::runtime_error(temporary.string() + ": cannot be written");
    }
    ::chmod(temporary.c_str(), 0600);
    std::error_code ec;
    fs::rename(temporary, options_.stateFile, ec);
}

bool DemoBackend::command(const std::string& line) {
    if (line == "alerta") {
        // A new critical alert on the first point of sale of the data set, served from now on (and kept in the
        // state file); the push tells the device to synchronise the alerts' group, which brings it.
        const ModelEntity* entity = model_.entity(kAlertEntity, "KOLVA");
        if (entity && model_.served(*entity)) {
            std::lock_guard<std::mutex> lock(mutex_);
            int64_t key = kFirstAlertKey;
            if (const ModelAttribute* a = entity->attribute("surrogateKey"); a && a->columnNumber >= 0) {
                forEachRow(entity->table, [&](const SyncRow& row) {
                    const std::string value = valueText(row[static_cast<size_t>(a->columnNumber)]);
                    if (!value.empty() && std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c) != 0; }) && value.size() < 19)
                        key = std::max<int64_t>(key, std::stoll(value) + 1);
                });
            }
            ++alerts_;
            const json values = {{"ALERT_ID", "A" + std::to_string(key)},
                                 {"ALERT_TYPE", "ZT10"},
                                 {"ALERT_CAT", "Z01"},
                                 {"ALERT_DESC", "Nueva alerta crítica " + std::to_string(alerts_)},
                                 {"PRIORITY", "1"},
                                 {"INIT_DATE", "+0d"},
                                 {"EXPIRY_DATE", "+7d"},
                                 {"BP_NUMBER", kAlertPointOfSale},
                                 {"BP_ROL", "ZCRPDV"},
                                 {"STATUS", "E0001"},
                                 {"NRETRIES", "0"},
                                 {"NUM_OPER_EXT", ""},
                                 {"surrogateKey", key}};
            putRow(entity->table, DataSet::makeRow(model_, *entity, values.dump(), options_.today, "alerta"));
            saveState();
        }
        // The application drops the server's change notification ("tcn") by design, so the device is told with
        // the notice it acts on: the end of a replay, naming the alerts' group, which it then synchronises.
        return messaging_->command("push - KOLVA:1.0 asyncReplayCompleted " +
                                   json{{"synchronizationGroup", kAlertGroup}}.dump());
    }
    return messaging_->command(line);
}

HttpReply DemoBackend::answerHttp(const HttpRequest& request) {
    const std::string& target = request.target;
    const std::string path = target.substr(0, target.find('?'));
    const std::string query = target.find('?') == std::string::npos ? std::string() : target.substr(target.find('?') + 1);
    if (request.body.size() > kMaxBody)
        return textReply(413, "Payload Too Large", "Petición demasiado grande\n");
    if (path.rfind(kGatewayPrefix, 0) == 0 && !hasSession(request)) {
        HttpReply r = textReply(401, "Unauthorized", "Se necesita iniciar sesión\n");
        r.add("WWW-Authenticate", "Basic realm=\"KolvaEt demo\"");
        return r;
    }
    if (path == "/sso/1/loginredirect" || path == "/sso/2/loginredirect") {
        std::string password;
        const std::string user = basicUser(request, &password);
        if (user != options_.user || password != options_.password) {
            HttpReply r = textReply(401, "Unauthorized", "Usuario o contraseña incorrectos\n");
            r.add("WWW-Authenticate", "Basic realm=\"KolvaEt demo\"");
            return r;
        }
        const std::string session = randomHex(16);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            sessions_.insert(session);
        }
        HttpReply r = page("Sesión iniciada", "<p>Bienvenido, " + htmlEscape(user) + ".</p>\n");
        r.add("Set-Cookie", std::string(kCookieName) + "=" + session + "; Path=/; Secure; HttpOnly");
        return r;
    }
    if (path == "/sso/protegida") {
        bool known = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            known = sessions_.count(cookieOf(request)) > 0;
        }
        if (!known) {
            HttpReply r = textReply(401, "Unauthorized", "Se necesita iniciar sesión\n");
            r.add("WWW-Authenticate", "Basic realm=\"KolvaEt demo\"");
            return r;
        }
        return page("Página protegida", "<p>Sesión válida.</p>\n");
    }
    if (path == "/qor/opu/odata/QOR/ZCRM_AM_MA_LOAD_CONTROL_SRV/AttributeCusSet") {
        json results = json::array();
        const std::vector<std::array<const char*, 6>> kBottles = {
            {"BOT01", "Barril 30 L", "Barril de 30 litros", "S", "Aurora", "X"},
            {"BOT02", "Botella 1/3", "Botella de un tercio", "S", "Brisa", "X"},
            {"BOT03", "Lata 33 cl", "Lata de 33 centilitros", "N", "Marea", ""}};
        for (const auto& b : kBottles)
            results.push_back({{"Codigo", b[0]}, {"DescripCorta", b[1]}, {"DescripLarga", b[2]},
                               {"DesarrollloBot", b[3]}, {"Brisvada", b[4]}, {"FactZolt", b[5]}});
        return textReply(200, "OK", json{{"d", {{"results", results}}}}.dump(), "application/json");
    }
    if (path.rfind("/qor/opu/odata/QOR/ZCRM_PRIORIDAD_ACCION_SRV/PrioridadActivaGestorSet", 0) == 0) {
        const size_t open = path.find("(Gestor='");
        const size_t close = path.rfind("')");
        if (open == std::string::npos || close == std::string::npos || close < open + 9)
            return textReply(400, "Bad Request", "Falta el gestor\n");
        const std::string manager = path.substr(open + 9, close - open - 9);
        std::string answer;
        try {
            answer = json{{"d", {{"Gestor", manager}, {"Guid", kPriorityGuid}, {"Titulo", kPriorityTitle}}}}.dump();
        } catch (const json::type_error&) {
            // Not UTF-8: the answer could not carry it back (and the connection would close without one).
            return textReply(400, "Bad Request", "El gestor no es un texto UTF-8\n");
        }
        return textReply(200, "OK", answer, "application/json");
    }
    if (path == "/kolvaetweb/proxy/ActionServletPdv" && query == "action=deduplicar") {
        json body;
        try {
            body = json::parse(request.body);
        } catch (const json::exception&) {
            return textReply(400, "Bad Request", "El cuerpo no es JSON\n");
        }
        if (!body.is_object() || !body.contains("pdvs") || !body["pdvs"].is_array() || body["pdvs"].size() < 2)
            return textReply(400, "Bad Request", "Se esperaba {\"pdvs\": [al menos dos claves]}\n");
        std::vector<std::string> keys;
        for (const json& k : body["pdvs"]) {
            if (!k.is_string())
                return textReply(400, "Bad Request", "Las claves deben ser textos\n");
            keys.push_back(k.get<std::string>());
        }
        json remove = json::array();
        for (size_t i = 1; i < keys.size(); ++i)
            remove.push_back(keys[i]);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The merged points of sale are gone from the server: no later synchronisation brings them back.
            for (size_t i = 1; i < keys.size(); ++i)
                if (keys[i] != keys.front()) {
                    dropPointOfSale(keys[i]);
                    mergedPdvs_[keys[i]] = keys.front();
                }
            saveState();
            if (scriptedDedupKey_) {
                remove.push_back(*scriptedDedupKey_);
                scriptedDedupKey_.reset();
            }
        }
        return textReply(200, "OK",
                         json{{"resultCode", "S"},
                              {"resultMessage", "Deduplicación iniciada"},
                              {"maestro", keys.front()},
                              {"pdvs", remove}}
                             .dump(),
                         "application/json");
    }
    if (path == "/kolvaetweb/directorio") {
        if (request.method != "POST")
            return textReply(405, "Method Not Allowed", "Solo se admite POST\n");
        return page("Directorio",
                    "<p>Formulario recibido:</p>\n<pre>" + htmlEscape(withoutPasswords(request.body)) + "</pre>\n");
    }
    // The common access of the web applications: the online actions (from "nui/accionesProm.html") and the visit
    // history (from "nui/visitas.html") answer with pages of their own, any other form with what it received.
    std::string pageName;
    if (path == "/kolvaetweb/ldap/Ldap_servlet" &&
        request.body.find("from=nui/accionesProm.html") != std::string::npos) {
        pageName = "acciones_online.html";
    } else if (path == "/kolvaetweb/ldap/Ldap_servlet") {
        if (request.method != "POST")
            return textReply(405, "Method Not Allowed", "Solo se admite POST\n");
        // The visit history is a page of its own, asked for by the form's "from" field.
        if (request.body.find("&from=nui/visitas.html&") != std::string::npos)
            pageName = "historial_visitas.html";
    }
    if (path == "/kolvaetweb/ldap/Ldap_servlet" && pageName.empty()) {
        return page("Directorio", "<p>Tipo de contenido: " + htmlEscape(request.header("Content-Type").value_or("")) +
                                      "</p>\n<p>Formulario recibido:</p>\n<pre>" +
                                      htmlEscape(withoutPasswords(request.body)) + "</pre>\n");
    }
    // The web applications under "/qor/bc/wa5_wa5/qor/": our own pages, by the page's file name, behind the
    // single-sign-on gateway (above).
    static const std::map<std::string, std::string> kWebApps = {
        {"/qor/bc/wa5_wa5/qor/zgw_movacconl/index.html", "workflow.html"},
        {"/qor/bc/wa5_wa5/qor/zcrm_managerwa5/planesAccion.html", "planes_accion.html"},
        {"/qor/bc/wa5_wa5/qor/zcrm_manager_cm/ventasfh.html", "informe_ventas.html"},
        {"/qor/bc/wa5_wa5/qor/zcrm_managerwa5/prioridadAccion.html", "prioridad.html"},
        {"/qor/bc/wa5_wa5/qor/zcrm_managerwa5/despachoMG.html", "acciones_online.html"},
        {"/qor/bc/wa5_wa5/qor/zcrm_managerwa5/despachoAMD.html", "acciones_online.html"},
        {"/qor/bc/wa5_wa5/qor/zcrm_managerwa5/reunionEquipo.html", "acciones_online.html"}};
    if (const auto app = kWebApps.find(path); !pageName.empty()) {
        // Chosen above.
    } else if (app != kWebApps.end()) {
        pageName = app->second;
    } else if (path.rfind("/paginas/", 0) == 0) {
        pageName = path.substr(9);
    } else if (path.rfind("/tiles/", 0) == 0) {
        // Map tiles of our own, "/tiles/Z/X/Y.png", from "pages/tiles/Z_X_Y.png".
        std::string rest = path.substr(7);
        const bool png = rest.size() > 4 && rest.compare(rest.size() - 4, 4, ".png") == 0;
        if (png)
            rest.resize(rest.size() - 4);
        int slashes = 0;
        bool digits = png && !rest.empty() && rest.front() != '/' && rest.back() != '/';
        for (char& c : rest) {
            if (c == '/') {
                ++slashes;
                c = '_';
            } else if (c < '0' || c > '9') {
                digits = false;
            }
        }
        const fs::path file = options_.dataDir / "pages" / "tiles" / (rest + ".png");
        if (!digits || slashes != 2 || rest.find("__") != std::string::npos || !isFile(file))
            return textReply(404, "Not Found", "Tesela no encontrada\n");
        return textReply(200, "OK", readText(file), "image/png");
    }
    if (!pageName.empty()) {
        const std::string name = pageName;
        const bool safe = !name.empty() && name.find("..") == std::string::npos && name.find('/') == std::string::npos;
        const fs::path file = options_.dataDir / "pages" / name;
        if (!safe || !isFile(file))
            return textReply(404, "Not Found", "Página no encontrada\n");
        std::string html = readText(file);
        const std::string received =
            "<p class=\"recibido\">Recibido: " + htmlEscape(request.method) + " " + htmlEscape(target) +
            (request.body.empty() ? "" : ", cuerpo: " + htmlEscape(withoutPasswords(request.body))) + "</p>";
        const size_t at = html.find("<!--recibido-->");
        if (at != std::string::npos)
            html.replace(at, 15, received);
        return textReply(200, "OK", html, "text/html; charset=utf-8");
    }
    return textReply(404, "Not Found", "No existe: " + path + "\n");
}

}  // namespace demobackend
