// The messaging server that msgserver runs: the loopback messaging server with what a device's life needs around
// it. It checks every fresh request against the accounts (password, or the activation code given in the accounts
// file or issued by a registration with the password; an unknown user or a wrong password is refused as bad
// credentials, which the device reports as 563, a wrong activation code as such, 580), runs a queued request that a
// device sends again only once (the repeat gets the first answer), logs every key exchange and every request sealed
// for another server's key (the device's id and this server's key fingerprint), answers "AddDeviceRegistration" and
// "DeleteDeviceRegistration", answers a device's "GetDeviceSettings" with the settings of the data folder, the end
// of the exchange and the security files, keeps the log uploads in the data folder (the trace files, and the logs
// sent through the package message channel's "ClientLogs" handler), and takes commands: push a message to a package
// channel, send a server request to a device object, ask a device for its logs, list the devices.
//
// Data folder (all optional): "settings" (lines ID=VALUE: the properties the settings exchange pushes; without it
// the domain name, property 7, is "localhost"), "e2eeKey" and "trustedCertificates" (the security files), "devices"
// (written by the server: the activation codes it issued, owner-only) and "uploads/" (the log files devices send).
//
// Accounts file: one account a line, "USER PASSWORD [ACTIVATION-CODE]", "-" for no password; "#" starts a comment.
//
// Output goes through the two sinks given (lines without their line end); any thread may produce it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/msgserver/MsgServer.h"

namespace msgserver {

struct HandOptions {
    uint16_t port = 0;
    std::string keyFile;       // empty: a new server key for this run only
    std::string dataDir;       // empty: defaults, nothing kept (request ids then grow from 1 on each start)
    std::string accountsFile;  // required
    std::string versionText;   // empty: the server's default
    bool continuation = false;
};

class HandServer {
  public:
    using Sink = std::function<void(const std::string& line)>;
    // Null and a reason (a sentence) when a file cannot be read, the key cannot be had or the port is taken.
    static std::unique_ptr<HandServer> start(const HandOptions& options, Sink out, Sink err, std::string* why);
    ~HandServer();
    HandServer(const HandServer&) = delete;
    HandServer& operator=(const HandServer&) = delete;

    uint16_t port() const;
    // Runs one command line. False when it asks the server to stop.
    bool command(const std::string& line);
    // Commands that could not be run (each said why on the error sink).
    int commandFailures() const { return commandFailures_.load(); }
    // The lines "help" prints.
    static const char* commandHelp();

  private:
    struct Account {
        std::string password;        // empty: no password login
        std::string activationCode;  // empty: none given
    };
    struct Device {
        std::string user;
        std::string issuedCode;  // by a registration with the password
        std::string lastSeen;
        int64_t lastCid = -1;
        bool settingsSent = false;
        bool filesSent = false;
        int uploads = 0;
    };

    HandServer(HandOptions options, Sink out, Sink err);
    bool load(std::string* why);
    // Nothing for a request it takes; else how it is refused: an unknown user or a wrong password as bad
    // credentials, a wrong activation code as such.
    std::optional<testsupport::TmRefusal> authenticate(const testsupport::FreshRequest& request);
    testsupport::RmiResponse answer(const testsupport::RmiRequest& call);
    void onResults(int64_t id, const testsupport::ServerRequest& request,
                   const std::vector<testsupport::RmiParam>& results);
    testsupport::RmiResponse registerDevice(const testsupport::RmiRequest& call);
    void exchangeSettings(const std::string& device);
    // Keeps one uploaded file under the data folder's "uploads/"; says where (or why not), for the line printed.
    std::string keepFile(const std::string& device, const std::string& name, const std::vector<uint8_t>& bytes);
    void keepUpload(const testsupport::RmiRequest& call);
    void keepChannelLog(const testsupport::RmiRequest& call);
    void saveIssuedCodes();
    // The first request id of this run: the data folder's "request-ids" keeps the first id that no run has handed
    // out yet. A device holds the results of the requests it answered until the server moves on to a new id, and
    // answers an id it holds results for with them, unrun; so a restarted server must not count from 1 again.
    int64_t firstRequestId();
    // Keeps `next` plus a block of ids as the first free id, so that a run killed later still never repeats one.
    void reserveRequestIds(int64_t next);
    // The device a command names ("-": the only one), or "" after saying why not.
    std::string deviceFor(const std::string& name);
    void say(const std::string& line);
    void complain(const std::string& line);
    void failCommand(const std::string& line);

    HandOptions options_;
    Sink out_;
    Sink err_;
    std::mutex outputMutex_;
    std::atomic<int> commandFailures_{0};
    std::mutex mutex_;  // accounts_, devices_, settings_, files_
    std::map<std::string, Account> accounts_;
    std::map<std::string, Device> devices_;
    std::vector<testsupport::PropChangeRow> settings_;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> securityFiles_;
    std::unique_ptr<testsupport::TmServerKey> key_;
    std::mutex idsMutex_;
    int64_t idsReserved_ = 0;  // the first id not covered by "request-ids" (guarded by idsMutex_)
    std::unique_ptr<testsupport::MsgServer> server_;  // last: its threads call the members above
};

}  // namespace msgserver
