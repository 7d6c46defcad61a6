#include "HandServer.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "support/msgserver/DeviceRequests.h"

namespace msgserver {

namespace fs = std::filesystem;
using testsupport::FreshRequest;
using testsupport::RmiParam;
using testsupport::RmiRequest;
using testsupport::RmiResponse;
using testsupport::ServerRequest;

namespace {

constexpr const char* kRegistrationObject = "quelm:DeviceManagement.dll:DeviceManagement";
constexpr const char* kSettingsObject = "quelm:SettingsExchange.dll:SettingsExchange";
constexpr const char* kFileTransferHelper = "quelm:DeviceManagement.dll:FTHelper";
constexpr const char* kTraceFilesMethod = "RequestTraceFilesCallback";
constexpr const char* kDeviceLogsObject = "GetDeviceLogs";
// The device's answer to "logs": each log file goes through the package message channel, one call a file, with
// the handler id "ClientLogs", a JSON description of the file ("fileName" among it) and the file's bytes.
constexpr const char* kMessageChannelObject = "quelm:ZYRBridge.dll:ZyrMessageChannel";
constexpr const char* kMessageChannelMethod = "Execute";
constexpr const char* kClientLogsHandler = "ClientLogs";
constexpr int32_t kDomainNameProperty = 7;
// Ids are kept this many ahead of the last one handed out; the device takes them as 32-bit numbers.
constexpr int64_t kRequestIdBlock = 1000;
constexpr int64_t kLastRequestId = INT32_MAX;
constexpr const char* kDefaultDomainName = "localhost";
// The registration answer's code for a wrong user name or password: the device reports it as an authentication
// failure (101 would say that the server could not be reached).
constexpr int32_t kServerErrorBadLogin = 100;
constexpr size_t kSecurityFileChunk = 4096;
// The key exchange sends the public key's DER form as the server's authentication key too, in a field of at most
// 256 bytes: a 1024-bit key is the largest whose form fits.
constexpr int kServerKeyBits = 1024;
constexpr uint8_t kPassIn = 1;
constexpr uint8_t kPassOut = 0;
constexpr uint8_t kTypeLong = 7;
const char* const kSecurityFiles[] = {"e2eeKey", "trustedCertificates"};

std::string nowText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

bool readFile(const fs::path& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string trim(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

bool sameSecret(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

const RmiParam* param(const RmiRequest& call, const std::string& name) {
    return testsupport::findParam(call.params, name);
}

std::string textOf(const RmiRequest& call, const std::string& name) {
    const RmiParam* p = param(call, name);
    return p != nullptr ? p->text : std::string();
}

// A header as printed: the values of the credential members ("upa", "ppm") are masked.
std::string maskedHeader(std::string header) {
    for (const char* key : {"\"upa\":\"", "\"ppm\":\""}) {
        for (size_t at = header.find(key); at != std::string::npos; at = header.find(key, at + 1)) {
            size_t pos = at + std::string(key).size();
            const size_t start = pos;
            while (pos < header.size() && header[pos] != '"')
                pos += header[pos] == '\\' ? 2 : 1;
            pos = std::min(pos, header.size());
            header.replace(start, pos - start, "***");
        }
    }
    return header;
}

// The number after "cid": in a JSON header, or -1.
int64_t cidOf(const std::string& header) {
    const size_t at = header.find("\"cid\":");
    if (at == std::string::npos)
        return -1;
    size_t pos = at + 6;
    while (pos < header.size() && header[pos] == ' ')
        ++pos;
    int64_t value = 0;
    bool digits = false;
    for (; pos < header.size() && std::isdigit(static_cast<unsigned char>(header[pos])); ++pos) {
        value = value * 10 + (header[pos] - '0');
        digits = true;
        if (value > (int64_t{1} << 40))
            return -1;
    }
    return digits ? value : -1;
}

// Letters, digits, '.', '-' and '_' of a name that goes into a file name; the rest becomes '_'.
std::string safeName(const std::string& name) {
    std::string out;
    for (char c : name)
        out += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_') ? c : '_';
    while (!out.empty() && out.front() == '.')
        out.front() = '_';
    return out.empty() ? std::string("file") : out.substr(0, 100);
}

// The text of the string member `name` of a flat JSON object, its common escapes undone; "" when it has none.
std::string jsonText(const std::string& json, const std::string& name) {
    const std::string key = "\"" + name + "\"";
    size_t pos = json.find(key);
    if (pos == std::string::npos)
        return {};
    pos = json.find_first_not_of(" \t\r\n", pos + key.size());
    if (pos == std::string::npos || json[pos] != ':')
        return {};
    pos = json.find_first_not_of(" \t\r\n", pos + 1);
    if (pos == std::string::npos || json[pos] != '"')
        return {};
    std::string out;
    for (++pos; pos < json.size() && json[pos] != '"'; ++pos) {
        if (json[pos] == '\\' && pos + 1 < json.size()) {
            ++pos;
            out += json[pos];  // the escaped character as it is (an escaped "n" stays "n")
        } else {
            out += json[pos];
        }
    }
    return out;
}

std::string newActivationCode() {
    uint8_t bytes[5];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return {};
    static const char kDigits[] = "0123456789ABCDEF";
    std::string code;
    for (uint8_t b : bytes) {
        code += kDigits[b >> 4];
        code += kDigits[b & 15];
    }
    return code;
}

RmiParam longParam(const std::string& name, int32_t value, uint8_t pass) {
    RmiParam p = testsupport::rmiInt32(name, value, pass);
    p.dataType = kTypeLong;
    return p;
}

RmiResponse registrationAnswer(const std::string& activationCode, int32_t errorCode, const std::string& message) {
    RmiResponse r;
    if (!activationCode.empty())
        r.params.push_back(testsupport::rmiText("sActivationCode", activationCode));
    r.params.push_back(longParam("iErrorCode", errorCode, kPassOut));
    r.params.push_back(testsupport::rmiText("sErrorMessage", message));
    return r;
}

std::string paramText(const RmiParam& p) {
    if (!p.text.empty() || p.dataType == 0 || p.dataType == 26)
        return "\"" + p.text + "\"";
    if (!p.bytes.empty())
        return std::to_string(p.bytes.size()) + " bytes";
    return std::to_string(p.integer);
}

}  // namespace

const char* HandServer::commandHelp() {
    return "commands (one a line; DEVICE is a device id as \"devices\" lists it, or - for the only device):\n"
           "  devices                              the devices seen, with their user and what they have got\n"
           "  push DEVICE PACKAGE METHOD [BODY]    a server message to the package channel (PACKAGE such as\n"
           "                                       KOLVA:1.0) of the client id the device last sent; BODY is JSON\n"
           "                                       (default {}); the notifications tcn and asyncReplayCompleted\n"
           "                                       go without a client id to a device that sent none\n"
           "  request DEVICE OBJECT METHOD [NAME=VALUE... NAME?...]\n"
           "                                       a server request to the device object: NAME=VALUE an input text,\n"
           "                                       NAME? an output text; its results are printed when they come\n"
           "  logs DEVICE                          asks the device to upload its logs\n"
           "  help                                 this text\n"
           "  quit                                 stops the server (as does the end of standard input)\n";
}

HandServer::HandServer(HandOptions options, Sink out, Sink err)
    : options_(std::move(options)), out_(std::move(out)), err_(std::move(err)) {}

HandServer::~HandServer() {
    // Its threads end before the state they use goes, while server_ still points at it (they send through it).
    if (server_)
        server_->stop();
    server_.reset();
}

std::unique_ptr<HandServer> HandServer::start(const HandOptions& options, Sink out, Sink err, std::string* why) {
    std::unique_ptr<HandServer> hand(new HandServer(options, std::move(out), std::move(err)));
    if (!hand->load(why))
        return nullptr;
    try {
        hand->server_ = std::make_unique<testsupport::MsgServer>(
            [h = hand.get()](const RmiRequest& call) { return h->answer(call); }, hand->key_.get(), options.port);
    } catch (const std::exception& e) {
        *why = "cannot listen on 127.0.0.1:" + std::to_string(options.port) + " (" + e.what() + ")";
        return nullptr;
    }
    if (!options.dataDir.empty()) {
        hand->server_->setFirstRequestId(hand->firstRequestId());
        hand->server_->setRequestIdObserver([h = hand.get()](int64_t next) { h->reserveRequestIds(next); });
    }
    hand->server_->setContinuation(options.continuation);
    if (!options.versionText.empty())
        hand->server_->setVersionText(options.versionText);
    hand->server_->setAuthenticator([h = hand.get()](const FreshRequest& r) { return h->authenticate(r); });
    hand->server_->setEventLog([h = hand.get()](bool refusal, const std::string& line) {
        if (refusal)
            h->complain(line);
        else
            h->say(line);
    });
    // A device sends a queued request again when it was killed between the answer and the deletion of its row:
    // the server's side runs it once.
    hand->server_->setRepeatFilter(true);
    hand->server_->setResultListener(
        [h = hand.get()](int64_t id, const ServerRequest& request, const std::vector<RmiParam>& results) {
            h->onResults(id, request, results);
        });
    return hand;
}

bool HandServer::load(std::string* why) {
    std::ifstream accounts(options_.accountsFile);
    if (!accounts) {
        *why = "the accounts file " + options_.accountsFile + " cannot be read";
        return false;
    }
    int lineNumber = 0;
    for (std::string line; std::getline(accounts, line);) {
        ++lineNumber;
        line = trim(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        const auto fields = words(line);
        if (fields.size() < 2 || fields.size() > 3) {
            *why = "line " + std::to_string(lineNumber) + " of the accounts file " + options_.accountsFile +
                   " is not \"USER PASSWORD [ACTIVATION-CODE]\"";
            return false;
        }
        Account& account = accounts_[fields[0]];
        account.password = fields[1] == "-" ? std::string() : fields[1];
        account.activationCode = fields.size() == 3 ? fields[2] : std::string();
    }
    if (accounts_.empty()) {
        *why = "the accounts file " + options_.accountsFile + " holds no account";
        return false;
    }

    bool domainGiven = false;
    if (!options_.dataDir.empty()) {
        std::error_code ec;
        if (!fs::is_directory(options_.dataDir, ec)) {
            *why = "the data folder " + options_.dataDir + " does not exist";
            return false;
        }
        const fs::path settingsPath = fs::path(options_.dataDir) / "settings";
        if (fs::exists(settingsPath, ec)) {
            std::ifstream settings(settingsPath);
            if (!fs::is_regular_file(settingsPath, ec) || !settings) {
                *why = "the settings file " + settingsPath.string() + " cannot be read";
                return false;
            }
            lineNumber = 0;
            for (std::string line; std::getline(settings, line);) {
                ++lineNumber;
                line = trim(line);
                if (line.empty() || line[0] == '#')
                    continue;
                const size_t equals = line.find('=');
                char* end = nullptr;
                const std::string id = trim(line.substr(0, equals));
                const long number = std::strtol(id.c_str(), &end, 10);
                if (equals == std::string::npos || id.empty() || *end != '\0' || number <= 0 || number > 99999) {
                    *why = "line " + std::to_string(lineNumber) + " of " + settingsPath.string() +
                           " is not \"PROPERTY-ID=VALUE\"";
                    return false;
                }
                settings_.push_back({static_cast<int32_t>(number), "", trim(line.substr(equals + 1)), 0});
                domainGiven = domainGiven || number == kDomainNameProperty;
            }
        }
        // A device counts as registered once it has both files: with one of them alone, none ever would.
        const fs::path firstFile = fs::path(options_.dataDir) / kSecurityFiles[0];
        const fs::path secondFile = fs::path(options_.dataDir) / kSecurityFiles[1];
        if (fs::exists(firstFile, ec) != fs::exists(secondFile, ec)) {
            const bool first = fs::exists(firstFile, ec);
            *why = "the security file " + (first ? firstFile : secondFile).string() + " is there without " +
                   (first ? secondFile : firstFile).string() + ": a device is registered once it has both";
            return false;
        }
        for (const char* name : kSecurityFiles) {
            const fs::path path = fs::path(options_.dataDir) / name;
            if (!fs::exists(path, ec))
                continue;
            std::vector<uint8_t> bytes;
            if (!readFile(path, bytes) || bytes.empty()) {
                *why = "the security file " + path.string() + " cannot be read or is empty";
                return false;
            }
            securityFiles_.emplace_back(name, std::move(bytes));
        }
        const fs::path devicesPath = fs::path(options_.dataDir) / "devices";
        if (fs::exists(devicesPath, ec)) {
            std::ifstream issued(devicesPath);
            if (!fs::is_regular_file(devicesPath, ec) || !issued) {
                *why = "the devices file " + devicesPath.string() + " cannot be read";
                return false;
            }
            lineNumber = 0;
            for (std::string line; std::getline(issued, line);) {
                ++lineNumber;
                const auto fields = words(line);
                if (fields.empty())
                    continue;
                // A code lost to a damaged line would refuse its device for ever.
                if (fields.size() != 3) {
                    *why = "line " + std::to_string(lineNumber) + " of the devices file " + devicesPath.string() +
                           " is not \"DEVICE USER ACTIVATION-CODE\"";
                    return false;
                }
                devices_[fields[0]].user = fields[1];
                devices_[fields[0]].issuedCode = fields[2];
            }
        }
        const fs::path uploads = fs::path(options_.dataDir) / "uploads";
        if (fs::exists(uploads, ec) && !fs::is_directory(uploads, ec)) {
            *why = "the uploads folder " + uploads.string() + " is not a folder";
            return false;
        }
    }
    if (!domainGiven)
        settings_.push_back({kDomainNameProperty, "", kDefaultDomainName, 0});

    if (!options_.keyFile.empty()) {
        key_ = testsupport::TmServerKey::loadOrCreate(options_.keyFile, kServerKeyBits, why);
        if (!key_)
            return false;
    } else {
        key_ = std::make_unique<testsupport::TmServerKey>(kServerKeyBits);
    }
    return true;
}

int64_t HandServer::firstRequestId() {
    const fs::path path = fs::path(options_.dataDir) / "request-ids";
    int64_t first = 1;
    std::error_code ec;
    if (fs::exists(path, ec)) {
        std::ifstream in(path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        text = trim(text);
        char* end = nullptr;
        errno = 0;
        const long long value = std::strtoll(text.c_str(), &end, 10);
        if (!in.bad() && !text.empty() && end != nullptr && *end == '\0' && errno == 0 && value >= 1 &&
            value <= kLastRequestId - kRequestIdBlock) {
            first = value;
        } else {
            // Any id a run kept before lies below the seconds since 2020 (one run a second, a block each, would
            // take until 2088 to pass them).
            first = static_cast<int64_t>(std::time(nullptr)) - 1577836800;
            complain("the request ids kept in " + path.string() + " are not a number from 1 to " +
                     std::to_string(kLastRequestId - kRequestIdBlock) + "; this run counts from " +
                     std::to_string(first));
        }
    }
    reserveRequestIds(first);
    return first;
}

void HandServer::reserveRequestIds(int64_t next) {
    std::lock_guard<std::mutex> lock(idsMutex_);
    // A new block while half of the last one is left: ids taken at once on other threads stay inside it.
    if (idsReserved_ != 0 && next + kRequestIdBlock / 2 < idsReserved_)
        return;
    const int64_t reserved = std::min(next + kRequestIdBlock, kLastRequestId);
    const fs::path path = fs::path(options_.dataDir) / "request-ids";
    const fs::path aside = fs::path(options_.dataDir) / "request-ids.new";
    std::ofstream out(aside, std::ios::trunc | std::ios::binary);
    out << reserved << "\n";
    out.close();
    std::error_code ec;
    if (!out || (fs::rename(aside, path, ec), ec)) {
        complain("the request ids could not be kept in " + path.string() +
                 ": a device that meets this server after its restart may take new requests for answered ones");
        return;
    }
    idsReserved_ = reserved;
}

uint16_t HandServer::port() const {
    return server_->port();
}

void HandServer::say(const std::string& line) {
    std::lock_guard<std::mutex> lock(outputMutex_);
    out_(line);
}

void HandServer::failCommand(const std::string& line) {
    ++commandFailures_;
    complain(line);
}

void HandServer::complain(const std::string& line) {
    std::lock_guard<std::mutex> lock(outputMutex_);
    err_(line);
}

std::optional<testsupport::TmRefusal> HandServer::authenticate(const FreshRequest& request) {
    std::string refusal;
    testsupport::TmRefusal answer = testsupport::kRefuseCredentials;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto account = accounts_.find(request.userName);
        if (account == accounts_.end()) {
            refusal = "unknown user \"" + request.userName + "\"";
        } else if (!request.activationCode.empty()) {
            const auto device = devices_.find(request.deviceId);
            const bool issued = device != devices_.end() && !device->second.issuedCode.empty() &&
                                device->second.user == request.userName &&
                                sameSecret(request.activationCode, device->second.issuedCode);
            const bool given = !account->second.activationCode.empty() &&
                               sameSecret(request.activationCode, account->second.activationCode);
            if (!issued && !given) {
                refusal = "wrong activation code for user \"" + request.userName + "\"";
                answer = testsupport::kRefuseActivationCode;
            }
        } else if (request.noAuth) {
            // A registration call: it carries the password itself and is checked when it is answered.
        } else if (request.authEncrypted) {
            refusal = "an encrypted password, which this server does not take";
        } else if (account->second.password.empty() || !sameSecret(request.authData, account->second.password)) {
            refusal = "wrong password for user \"" + request.userName + "\"";
        }
        if (refusal.empty()) {
            Device& device = devices_[request.deviceId];
            device.user = request.userName;
            device.lastSeen = nowText();
        }
    }
    if (refusal.empty())
        return std::nullopt;
    complain("refused a request of device " + request.deviceId + ": " + refusal);
    return answer;
}

RmiResponse HandServer::registerDevice(const RmiRequest& call) {
    const std::string user = textOf(call, "sUserName");
    const std::string password = textOf(call, "sZYRPassword");
    std::string code;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto account = accounts_.find(user);
        if (account != accounts_.end() && !account->second.password.empty() &&
            sameSecret(password, account->second.password)) {
            Device& device = devices_[call.deviceId];
            if (device.issuedCode.empty() || device.user != user)
                device.issuedCode = newActivationCode();
            device.user = user;
            // A device that registers again may have lost what it was sent (a home wiped after a kill during its
            // first start): its next settings exchange sends everything again.
            device.settingsSent = device.filesSent = false;
            code = device.issuedCode;
        }
    }
    if (code.empty()) {
        complain("refused the registration of device " + call.deviceId + ": wrong user name or password");
        return registrationAnswer("", kServerErrorBadLogin, "Invalid user name or password.");
    }
    saveIssuedCodes();
    server_->forgetRequestsOf(call.deviceId);
    say("device " + call.deviceId + " registered with the password of user \"" + user +
        "\"; it got its activation code");
    return registrationAnswer(code, 0, "");
}

void HandServer::saveIssuedCodes() {
    if (options_.dataDir.empty())
        return;
    std::string text;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [id, device] : devices_)
            if (!device.issuedCode.empty())
                text += id + " " + device.user + " " + device.issuedCode + "\n";
    }
    // The codes are credentials: owner-only, replaced whole.
    const fs::path path = fs::path(options_.dataDir) / "devices";
    const fs::path aside = fs::path(options_.dataDir) / "devices.new";
    const mode_t old = ::umask(077);
    std::ofstream out(aside, std::ios::trunc | std::ios::binary);
    ::umask(old);
    out << text;
    out.close();
    std::error_code ec;
    if (!out || (fs::rename(aside, path, ec), ec))
        complain("the issued activation codes could not be kept in " + path.string());
}

void HandServer::exchangeSettings(const std::string& device) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::vector<testsupport::PropChangeRow> rows;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        rows = settings_;
        Device& d = devices_[device];
        d.settingsSent = true;
        if (!d.filesSent)
            files = securityFiles_;
        d.filesSent = true;
    }
    server_->queueServerRequestFor(
        testsupport::propChangeRequest(testsupport::rmiDateTime("", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                                                                utc.tm_hour, utc.tm_min, utc.tm_sec),
                                       rows),
        device);
    server_->queueServerRequestFor(testsupport::settingsCompleteRequest(), device);
    for (const auto& [name, bytes] : files)
        for (auto& request : testsupport::putSecFileRequests(name, bytes, kSecurityFileChunk))
            server_->queueServerRequestFor(std::move(request), device);
    say("settings exchange with device " + device + ": " + std::to_string(rows.size()) + " settings and " +
        std::to_string(files.size()) + " security files sent");
    if (files.empty() && securityFiles_.empty())
        complain("no security files in the data folder: device " + device + " will not count as registered");
}

std::string HandServer::keepFile(const std::string& device, const std::string& name,
                                 const std::vector<uint8_t>& bytes) {
    if (options_.dataDir.empty())
        return "not kept (no data folder)";
    int upload = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        upload = ++devices_[device].uploads;
    }
    const fs::path folder = fs::path(options_.dataDir) / "uploads";
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path path = folder / (safeName(device) + "-" + std::to_string(upload) + "-" + safeName(name));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return out ? "saved as " + path.string() : "could not be saved as " + path.string();
}

void HandServer::keepUpload(const RmiRequest& call) {
    int count = 0;
    for (int n = 1;; ++n) {
        const RmiParam* name = param(call, "TraceFileName" + std::to_string(n));
        const RmiParam* data = param(call, "TraceFile" + std::to_string(n));
        if (name == nullptr || data == nullptr)
            break;
        if (name->text.empty())
            continue;
        ++count;
        const std::string where = keepFile(call.deviceId, name->text, data->bytes);
        say("log upload from device " + call.deviceId + ": " + name->text + " (" + std::to_string(data->bytes.size()) +
            " bytes) " + where);
    }
    if (count == 0)
        say("log upload from device " + call.deviceId + " with no files");
}

void HandServer::keepChannelLog(const RmiRequest& call) {
    // The upload credential ("sUpa") is never printed: the login of the call already said who sent it.
    const RmiParam* headers = param(call, "baHeaders");
    const RmiParam* data = param(call, "baData");
    const std::string description =
        headers != nullptr ? std::string(headers->bytes.begin(), headers->bytes.end()) : std::string();
    std::string name = jsonText(description, "fileName");
    if (name.empty())
        name = "log.txt";
    static const std::vector<uint8_t> kNothing;
    const std::vector<uint8_t>& bytes = data != nullptr ? data->bytes : kNothing;
    const std::string where = keepFile(call.deviceId, name, bytes);
    say("log upload from device " + call.deviceId + ": " + name + " (" + std::to_string(bytes.size()) + " bytes) " +
        where);
}

RmiResponse HandServer::answer(const RmiRequest& call) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Device& device = devices_[call.deviceId];
        if (!call.userName.empty())
            device.user = call.userName;
        device.lastSeen = nowText();
    }
    if (call.objectName == kRegistrationObject && call.methodName == "AddDeviceRegistration")
        return registerDevice(call);
    if (call.objectName == kRegistrationObject && call.methodName == "DeleteDeviceRegistration") {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            Device& device = devices_[call.deviceId];
            device.issuedCode.clear();
            device.settingsSent = device.filesSent = false;
        }
        saveIssuedCodes();
        server_->forgetRequestsOf(call.deviceId);
        say("device " + call.deviceId + " removed its registration");
        return registrationAnswer("", 0, "");
    }
    if (call.objectName == kSettingsObject && call.methodName == "GetDeviceSettings") {
        exchangeSettings(call.deviceId);
        return {};
    }
    if (call.objectName == kFileTransferHelper && call.methodName == kTraceFilesMethod) {
        keepUpload(call);
        return {};
    }
    if (call.objectName == kMessageChannelObject && call.methodName == kMessageChannelMethod &&
        textOf(call, "sHandlerId") == kClientLogsHandler) {
        keepChannelLog(call);
        return {};
    }
    if (call.methodName == "MessageFromClient") {
        const std::string header = textOf(call, "Header");
        const int64_t cid = cidOf(header);
        if (cid >= 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            devices_[call.deviceId].lastCid = cid;
        }
        // The ping of a registration with an activation code: the device may have made its store anew, and wiped
        // what it was sent (a start over deletes the security files), so its next settings exchange sends
        // everything again, as a registration with the password does.
        if (header.find("\"method\":\"pingMessagingServer\"") != std::string::npos) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                Device& device = devices_[call.deviceId];
                device.settingsSent = device.filesSent = false;
            }
            server_->forgetRequestsOf(call.deviceId);
        }
        const RmiParam* data = param(call, "Data");
        say("message from device " + call.deviceId + ": " + maskedHeader(header) + " with a body of " +
            std::to_string(data != nullptr ? data->bytes.size() : 0) + " bytes");
        return {};
    }
    say("call " + call.objectName + "." + call.methodName + " from device " + call.deviceId + " with " +
        std::to_string(call.params.size()) + " parameters");
    return {};
}

void HandServer::onResults(int64_t id, const ServerRequest& request, const std::vector<RmiParam>& results) {
    std::string line =
        "results of request " + std::to_string(id) + " (" + request.objectName + "." + request.methodName + "):";
    for (const RmiParam& p : results)
        if (p.passType != 5)  // the request id
            line += " " + (p.name.empty() ? std::string("?") : p.name) + "=" + paramText(p);
    say(line);
}

std::string HandServer::deviceFor(const std::string& name) {
    std::string found;
    size_t known = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        known = devices_.size();
        if (name != "-") {
            if (devices_.count(name) != 0)
                found = name;
        } else if (devices_.size() == 1) {
            found = devices_.begin()->first;
        }
    }
    if (found.empty())
        failCommand(name == "-"
                        ? "\"-\" names the only device, but this server has seen " + std::to_string(known) + " devices"
                        : "no device \"" + name + "\" has reached this server; \"devices\" lists those that have");
    return found;
}

bool HandServer::command(const std::string& rawLine) {
    const std::string line = trim(rawLine);
    const auto args = words(line);
    if (args.empty())
        return true;
    const std::string& verb = args[0];
    if (verb == "quit" || verb == "exit")
        return false;
    if (verb == "help") {
        std::istringstream help(commandHelp());
        for (std::string l; std::getline(help, l);)
            say(l);
        return true;
    }
    if (verb == "devices") {
        std::vector<std::string> lines;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const auto& [id, d] : devices_)
                lines.push_back(id + " user=" + (d.user.empty() ? "-" : d.user) +
                                " last-seen=" + (d.lastSeen.empty() ? "-" : d.lastSeen) +
                                " activation-code=" + (d.issuedCode.empty() ? "from-accounts-or-none" : "issued") +
                                " settings=" + (d.settingsSent ? "sent" : "not-sent") +
                                " security-files=" + (d.filesSent ? "sent" : "not-sent") +
                                " client-id=" + (d.lastCid >= 0 ? std::to_string(d.lastCid) : std::string("-")));
        }
        if (lines.empty())
            say("no device has reached this server yet");
        for (const auto& l : lines)
            say(l);
        return true;
    }
    if (verb == "push") {
        if (args.size() < 4) {
            failCommand("push needs a device, a package and a method: push DEVICE PACKAGE METHOD [BODY]");
            return true;
        }
        const std::string device = deviceFor(args[1]);
        if (device.empty())
            return true;
        int64_t cid = -1;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            cid = devices_[device].lastCid;
        }
        // A notification reaches its channel whatever the client id, so it needs none: a device that started
        // again may have sent nothing that carries one.
        const bool notification = args[3] == "tcn" || args[3] == "asyncReplayCompleted";
        if (cid < 0 && !notification) {
            failCommand("device " + device + " has sent no message yet, so the client id of its channel is not known");
            return true;
        }
        // The body is the rest of the line after the method, as typed.
        std::string body = "{}";
        size_t pos = 0;
        for (int skip = 0; skip < 4; ++skip) {
            pos = line.find_first_not_of(" \t", pos);
            pos = line.find_first_of(" \t", pos);
        }
        if (pos != std::string::npos && !trim(line.substr(pos)).empty())
            body = trim(line.substr(pos));
        const std::string header = "{\"method\":\"" + args[3] + "\"" +
                                   (cid >= 0 ? ",\"cid\":" + std::to_string(cid) : std::string()) + ",\"pkg\":\"" +
                                   args[2] + "\"}";
        if (args[2].find('"') != std::string::npos || args[3].find('"') != std::string::npos) {
            failCommand("a package or method name cannot hold a double quote");
            return true;
        }
        const int64_t id = server_->queueServerRequestFor(
            ServerRequest{"ZYR",
                          "Message",
                          {testsupport::rmiText("Header", header, kPassIn),
                           testsupport::rmiBinary("Data", std::vector<uint8_t>(body.begin(), body.end()), kPassIn)}},
            device);
        say("queued request " + std::to_string(id) + ": message " + header + " for device " + device);
        return true;
    }
    if (verb == "request") {
        if (args.size() < 4) {
            failCommand("request needs a device, an object and a method: request DEVICE OBJECT METHOD [NAME=VALUE...]");
            return true;
        }
        const std::string device = deviceFor(args[1]);
        if (device.empty())
            return true;
        ServerRequest request{args[2], args[3], {}};
        for (size_t i = 4; i < args.size(); ++i) {
            const std::string& a = args[i];
            const size_t equals = a.find('=');
            if (equals != std::string::npos && equals > 0) {
                request.params.push_back(testsupport::rmiText(a.substr(0, equals), a.substr(equals + 1), kPassIn));
            } else if (a.size() > 1 && a.back() == '?') {
                request.params.push_back(testsupport::rmiText(a.substr(0, a.size() - 1), "", kPassOut));
            } else {
                failCommand("\"" + a + "\" is neither NAME=VALUE (an input) nor NAME? (an output)");
                return true;
            }
        }
        const int64_t id = server_->queueServerRequestFor(std::move(request), device);
        say("queued request " + std::to_string(id) + ": " + args[2] + "." + args[3] + " for device " + device);
        return true;
    }
    if (verb == "logs") {
        if (args.size() != 2) {
            failCommand("logs needs a device: logs DEVICE");
            return true;
        }
        const std::string device = deviceFor(args[1]);
        if (device.empty())
            return true;
        const int64_t id = server_->queueServerRequestFor(ServerRequest{kDeviceLogsObject, "Invoke", {}}, device);
        say("queued request " + std::to_string(id) + ": asked device " + device + " for its logs");
        return true;
    }
    failCommand("unknown command \"" + verb + "\"; \"help\" lists the commands");
    return true;
}

}  // namespace msgserver
