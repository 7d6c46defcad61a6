// The demo back end: the messaging, synchronisation and back-end HTTP(S) servers that the application needs to start
// and show its screens, on free loopback ports, fed from the data set (DemoData.h) through the model (DemoModel.h).
// Tests run it in-process; kolvaet-demo-server runs it as a program.
//
// Messaging: the hand messaging server (tools/msgserver) with the demo account: registration with the password or
// the activation code, then the settings exchange pushes the synchronisation host, port, protocol and stream
// parameters, custom 1 to 4 (2: the prompt interval "600", 3: the data-model version), with end-to-end encryption
// its switch and type (2800 "true", 2801 "rsa"), and the security file of trusted certificates (the demo CA).
// Refusals, repeated requests and requests sealed for another server's key are handled and logged as msgserver
// does (HandServer.h).
//
// Synchronisation (HTTP; compression offered, and a device that does not compress served as well): every group's
// publication carries the current rows of its served tables, of the package the session's script version names (of every package for a version that names none; "system" and "initialSync"
// stand in both); "test" and the groups of families without attributes answer nothing. Each device (told apart by
// the remote id its database authenticates with) gets a key range of its own package under that remote id at its
// first synchronisation, and its rows under "." go. Uploaded operation-replay rows are answered in the same
// exchange (or, with asynchronous replay, in the exchange that the "asyncReplayCompleted" push starts) with the
// replay row completed and the rows the operation produced (Replay below); a scripted deferral keeps them back for
// the package's following exchange, the upload taken meanwhile (deferReplayAnswers). The state (the rows as changed
// by replays, the key ranges handed out) lives in memory and, with a state file (DemoState.h), survives a restart.
//
// Replay: the operation's entity comes from the component ("KOLVA.PDV_LDCTRL_rs"), its values from the parameters'
// "entity" object. The named handlers (DemoHandlers.h) answer the on-demand download, the head-extension search and
// the creation of an activity; the searches by partner answer with the data set's search rows. Other operations of kind "delete" remove the row; names ending in "_RESET" reset a load control (the
// reset row goes, and nothing else is sent); a removed row's removal goes in every later download of its table, to
// each device of the user; every other operation comes back as the device sent it, as a
// downloaded row (not pending, nothing to replay). The children the device sends inside such an entity (the
// pending rows of its cascading relationships: a point of sale's other data, comments, contact persons ...) are
// applied with it, each by its own change (a deletion, "_op" "D" or an operation of kind "delete", removes the row;
// any other keeps it as sent), and come back with it. A new row or child under a surrogate key that another row
// holds (a key that another device drew) fails the replay, and nothing of it is applied; a log record of the
// replayed object with code 409 says why. The key generator's rows of a download also take the ranges of other
// devices out of the device's table (a table copied from another device holds them).
// A scripted failure completes the replay with an exception text.
// Each replay (package, component, entity key, remote id, request id) is answered once: a replay sent again gets the first answer again,
// also after a restart with a state file, which keeps each answer's rows with its id. An answer goes again in each
// later download of its package until the device's deletion of the replay row reaches the back end, as a server
// does: a download that failed after the upload was committed lost it, and the device does not send a replay
// whose upload was acknowledged again. The state file keeps these unconfirmed answers too. A replay's answer
// (completed, kept back or unconfirmed) goes to the device that sent it alone, as a server's replay queue is each
// device's own: another device of the user gets the rows it produced as served rows, never its completion.
//
// HTTP(S): the login endpoints "/sso/1/loginredirect" and "/sso/2/loginredirect" (Basic with the demo user: 200 and
// a session cookie; another user: 401), the OData services of the bottle parametrisation and the action priority,
// the de-duplication service "/kolvaetweb/proxy/ActionServletPdv?action=deduplicar" (the first key sent is the
// master; the others are merged into it and their rows leave the server), the directory servlet
// "/kolvaetweb/directorio" (a form POST: a page saying what it received), the pages under data/pages (Spanish HTML
// of our own; a page answers what it was sent), and "/sso/protegida" (401 until a login set the cookie, then 200).
// The certificate comes from a CA made at start and written into the back end's folder.
//
// Ports: with a state file, the four ports are kept in it from the first start on, and a later start listens on the
// same ones, since a registered device keeps the messaging and synchronisation ports it was given; a kept port
// that another program holds now is replaced by a free one, and `warn` says so.
//
// Sessions: the OData services and the web applications under "/qor/" answer 401 with a Basic challenge unless the
// request carries the cookie of a login or the demo user's Basic credentials, as the real gateway does.
//
// Threads: the servers run their own threads; the public calls may come from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/demobackend/DemoData.h"
#include "support/demobackend/DemoHandlers.h"
#include "support/demobackend/DemoModel.h"
#include "support/demobackend/DemoPortClaims.h"
#include "support/httpserver/HttpTestServer.h"
#include "support/syncserver/SyncTestServer.h"

namespace msgserver {
class HandServer;
}
namespace testsupport {
struct TestPki;
}

namespace demobackend {

struct BackendOptions {
    std::filesystem::path packagesDir;  // holds <package>/model/*.json
    std::filesystem::path dataDir;      // the data set
    std::filesystem::path folder;       // the back end's own files: CA, key, messaging data (created)
    std::filesystem::path stateFile;    // empty: state in memory only
    // Where the ports that state files keep are claimed (DemoPortClaims.h); with a state file only.
    std::filesystem::path portClaims = defaultPortClaims();
    // Where a start keeps what it read of the model and the data set, and the keys of its CA and server, for the
    // later processes of the same program (DemoInputs.h); empty: nowhere, each process reads the folders and
    // makes its keys.
    std::filesystem::path inputsCache;
    testsupport::SyncDate today;
    std::string user = "JGARCIA";
    std::string password = "demo-clave";
    std::string activationCode = "4711";
    // The security configuration the application registers under: the account answers for "USER@CONFIGURATION"
    // too.
    std::string securityConfiguration = "balmorid";
    std::string wrongUser = "NADIE";  // the login endpoints answer 401 for it
    std::string dataModelVersion = "1.0";
    bool asyncReplay = false;
    // The messaging server's port (0: the one the state file keeps, else a free one). Its key is kept in the
    // folder, so that a device registered with an earlier run on the same port and folder connects again.
    uint16_t messagingPort = 0;
    // N times the data set's points of sale with what belongs to them (DemoScale.h); 1: the data set as it is.
    int scale = 1;
    // The synchronisation is end-to-end encrypted for the key whose certificate the messaging server pushes as the
    // device's encryption key (a registration completes only with it). Off: plain synchronisation, the key still
    // pushed (for tests that synchronise a database without the application's settings).
    bool e2ee = true;
    // Output of the messaging server (lines); empty: dropped.
    std::function<void(const std::string&)> log;
    // What the person running the back end should know (a kept port that was taken); empty: to `log`.
    std::function<void(const std::string&)> warn;
};

// What a replay was answered with.
struct ReplayAnswer {
    std::string remoteId;
    std::string requestId;
    std::string operation;
    std::string component;
    std::string exception;  // empty: succeeded
};

// One answer of a survey response the device sent (the operation's list of answers), as sent.
struct SentSurveyAnswer {
    std::string idSurvey, idCat, idQu, respSiNo, respTexto, flgNoAp;
};

class DemoBackend {
  public:
    // Throws DataError (data set), std::runtime_error (model, ports, folder, state file).
    explicit DemoBackend(BackendOptions options);
    ~DemoBackend();
    DemoBackend(const DemoBackend&) = delete;
    DemoBackend& operator=(const DemoBackend&) = delete;

    uint16_t messagingPort() const;
    uint16_t syncPort() const;
    uint16_t httpsPort() const;
    uint16_t httpPort() const;  // the same services over plain HTTP (the de-duplication service is called so)
    // Whether every connection to the plain HTTP port has been served to its end.
    bool httpIdle() const;
    const std::filesystem::path& caFile() const { return caFile_; }

    // The settings file for `kolvaet-app --import-settings`: server, port, farm, activation user and code, login
    // user and password, the CA file, the HTTPS port and the map tiles' address template. Owner-only (it holds the demo password).
    void writeSettings(const std::filesystem::path& file) const;

    const Model& model() const { return model_; }
    testsupport::SyncTestServer& syncServer() { return *sync_; }
    msgserver::HandServer& messaging() { return *messaging_; }

    // From now on each synchronisation waits, its upload read and before its answer, until the returned hold is
    // released; the test sees the device waiting for the server in between. After the release they answer at once.
    std::shared_ptr<testsupport::SyncHold> holdSynchronisations();

    // The next replay of this operation fails with the text.
    void scriptReplayFailure(const std::string& operation, const std::string& exceptionText);
    // The answers of the replays that the next synchronisation uploads (with an operation named: of that
    // operation's next replay only) are kept back: that synchronisation takes the upload and answers without the
    // replays' completion rows or the rows they produced, and that device's following synchronisation of the
    // package brings them, as a server whose middleware completes a replay after the exchange that carried it.
    // Each is replayed once.
    void deferReplayAnswers(const std::string& operation = {});
    // The de-duplication service's next answer names this key (sent or not) among those to delete.
    void scriptDeduplicationKey(const std::string& key);
    std::vector<ReplayAnswer> replays() const;
    // The answers of the survey responses sent for the task, in the order sent (the latest response's last).
    std::vector<SentSurveyAnswer> surveyAnswers(const std::string& taskId) const;
    // The current rows of a served table, in the order of their keys' texts.
    std::vector<testsupport::SyncRow> rows(const std::string& table) const;
    // Runs a line of the program's standard input, or a messaging command; false: "quit". "alerta" adds a critical
    // alert (priority "1", status "E0001") on the point of sale "0000100001" to the served rows and the state file,
    // and pushes the device a notice that makes it synchronise "SyncGrpAlertActive" (an "asyncReplayCompleted"
    // naming that group: the application drops the server's change notifications).
    bool command(const std::string& line);

  private:
    std::shared_ptr<const testsupport::SyncTestServer::DownloadMap> download(
        const std::string& user, const std::string& version, const std::vector<std::string>& publications);
    // The package whose script version this is ("KOLVAET_cmkt.1_0": a domain, "_", the package's name in lower
    // case, ".", its version with "_" for "."); nullptr for none.
    const ModelPackage* packageOfVersion(const std::string& version) const;
    // The key generator's rows for the device that authenticated with this remote id: its own range (given at its
    // first synchronisation) with the progress it uploaded, and the removal of its rows under "."; the lock is
    // held.
    void keyRangeRows(const ModelEntity& entity, const std::string& device,
                      std::vector<testsupport::SyncDownloadOp>& out, bool& stateChanged);
    // Answers the replay row for the device that uploaded it. Returns the operation answered (empty for a replay
    // answered before).
    std::string answerReplay(const testsupport::SyncUploadedRow& row,
                             std::vector<std::pair<std::string, testsupport::SyncDownloadOp>>& out);
    // The unconfirmed answers of the package's replays (of every package for none) that the device (its remote id)
    // sent, but for those of the replay rows in `skip`: their completion rows and the rows only they hold as they
    // were sent, and the rows that this back end serves as they stand now (the answer's version may be older).
    std::vector<std::pair<std::string, testsupport::SyncDownloadOp>> unconfirmedAnswers(
        const ModelPackage* package, const std::string& device,
        const std::set<std::pair<std::string, std::string>>& skip) const;
    testsupport::HttpReply answerHttp(const testsupport::HttpRequest& request);
    // The synchronisation server's plan: compression offered, end-to-end encryption when on.
    testsupport::SyncPlan syncPlan() const;
    void loadState();
    void saveState() const;
    // Whether the request passes the gateway: a session cookie of a login, or the demo user's Basic credentials.
    bool hasSession(const testsupport::HttpRequest& request) const;
    // The port kept under `name` in the state file when the options give none; 0: any free port.
    uint16_t portToTake(const char* name, uint16_t given) const;
    // Starts a server on `port`; when that port is a kept one and taken, warns and starts it on a free port.
    template <typename Start>
    auto listen(const char* name, uint16_t port, Start start) -> decltype(start(uint16_t{}));
    // The entity's row from the device's JSON of it, as downloaded (not pending, no operation record).
    testsupport::SyncRow downloadedRow(const ModelEntity& entity, const nlohmann::json& source,
                                       const std::string& where) const;
    // The children the device sent inside the entity's JSON (its cascading relationships, each child with its own
    // change) applied to the served rows, and their rows added to `out`.
    void applyChildren(const ModelEntity& parent, const nlohmann::json& source, const std::string& where,
                       std::vector<std::pair<std::string, testsupport::SyncDownloadOp>>& out, const std::function<void(const ModelEntity&, testsupport::SyncRow&)>& rekey = {});
    // Throws std::runtime_error, before anything is applied, when the row (`creates`: a new row) or a new child the
    // device (its remote id) sent inside `source` takes a surrogate key that a served row holds already and that
    // is not this device's own (an old device, a damaged key table): that row must not be overwritten. Otherwise
    // the new keys are the device's from now on.
    void claimNewKeys(const ModelEntity& entity, const testsupport::SyncRow& row, bool creates,
                      const nlohmann::json* source, const std::string& device);
    void newKeysOf(const ModelEntity& entity, const testsupport::SyncRow& row, bool creates,
                   const nlohmann::json* source, const std::string& device,
                   std::vector<std::pair<std::string, std::string>>& claimed) const;
    bool holdsKey(const std::string& table, const std::string& key) const;
    void putRow(const std::string& table, testsupport::SyncRow row);
    void removeRow(const std::string& table, const testsupport::SyncRow& row);
    // The served rows as a handler reads and changes them (the caller holds the lock).
    ServedRows servedRows();
    // The table's rows held by this back end from now on, from the data set's when it had none of its own.
    std::map<std::string, std::shared_ptr<const testsupport::SyncRow>>& ownRows(const std::string& table);
    // Each current row of the table: this back end's own, else the data set's.
    void forEachRow(const std::string& table, const std::function<void(const testsupport::SyncRow&)>& each) const;
    // Removes every served row of the point of sale (its head and what its full load brings); the lock is held.
    void dropPointOfSale(const std::string& key);
    // When the row of a point-of-sale entity belongs to a point of sale merged into another: the column that names
    // it and the one it was merged into ("" when the state file did not say).
    struct MergedRow {
        size_t column;
        std::string master;
    };
    std::optional<MergedRow> ofMergedPointOfSale(const ModelEntity& entity, const testsupport::SyncRow& row) const;
    // The children sent inside a merged point of sale's row, carried to `master`: each names it instead, a comment
    // goes after its own lines (removals go as they came).
    nlohmann::json carriedChildren(const ModelEntity& parent, nlohmann::json source, const std::string& master) const;
    // A comment line of a merged point of sale carried to `master`: numbered after the master's own lines.
    void appendCommentLine(const ModelEntity& entity, const std::string& master, testsupport::SyncRow& line) const;
    std::string keyOf(const std::string& table, const testsupport::SyncRow& row) const;

    BackendOptions options_;
    Model model_;
    std::filesystem::path caFile_;
    mutable std::mutex mutex_;
    // The loaded data set, shared by the back ends of a process with the same inputs: the rows of every table that
    // this back end has not changed (a scaled set is held once, packed).
    std::shared_ptr<const DataSet> data_;
    // The tables this back end changed (a replay, "alerta", a de-duplication, or its state file gave them), whole,
    // by key text: these alone go into the state file. A download sends their rows by pointer
    // (SyncDownloadOp::held), the data set's as a stream of its packed rows.
    std::map<std::string, std::map<std::string, std::shared_ptr<const testsupport::SyncRow>>> state_;
    std::map<std::string, std::vector<std::pair<std::string, testsupport::SyncDownloadOp>>> answered_;  // by replay
    // The answers held for the completion message, by the remote id of the device whose replays they answer.
    std::map<std::string, std::vector<std::pair<std::string, testsupport::SyncDownloadOp>>> asyncHeld_;
    // The answered replays whose completion the device has not confirmed (by the deletion of its replay row), by
    // replay table and the row's key -> their id in answered_: a download that failed after the commit lost the
    // answer, and the device does not send an acknowledged replay again, so each later download of the package by
    // that device (the one the id names) carries it until the deletion comes.
    std::map<std::pair<std::string, std::string>, std::string> unconfirmed_;
    // How many of the synchronisation server's committed rows were taken: a session whose answer broke before its
    // download was made committed rows that no download was asked with, and the next download takes them.
    size_t committedTaken_ = 0;
    std::vector<ReplayAnswer> replays_;
    std::vector<std::pair<std::string, SentSurveyAnswer>> surveyAnswers_;  // by task id
    std::map<std::string, std::string> scriptedFailures_;
    // The scripted deferral: the operation whose next replay's answer is kept back, "" for every replay of the next
    // upload; none when nothing is scripted.
    std::optional<std::string> deferNext_;
    // The answers kept back, by package and the remote id of the device that sent the replays, for that device's
    // following download of the package.
    std::map<std::pair<std::string, std::string>, std::vector<std::pair<std::string, testsupport::SyncDownloadOp>>>
        deferred_;
    std::map<std::string, SearchAnswers> searches_;  // by operation name
    std::unique_ptr<ReplayHandlers> handlers_;
    std::optional<std::string> scriptedDedupKey_;
    // Points of sale merged into another, with the one each went into: a later replay of a change of a row of
    // their sections is carried to it, one of their own row alone refused (kept in the state file, so that a
    // restarted back end answers it so too).
    std::map<std::string, std::string> mergedPdvs_;
    // The served rows that replays removed (their key columns), by table and key text: each download of the table
    // sends their removal, so that the other devices of the user drop them too (kept in the state file). A row put
    // again under the key leaves it.
    std::map<std::string, std::map<std::string, std::shared_ptr<const testsupport::SyncRow>>> removed_;
    // (package, remote id) -> first id of its range: each device's own, under the remote id its database
    // authenticates with; "." the range that devices shared before.
    std::map<std::pair<std::string, std::string>, int64_t> ranges_;
    // (package, remote id) -> the highest next id the device uploaded for its range.
    std::map<std::pair<std::string, std::string>, int64_t> rangeNext_;
    // (table, key) -> the remote id of the device whose replay created the row (in memory only: after a restart a
    // key held is no device's, and a new row under it is refused).
    std::map<std::pair<std::string, std::string>, std::string> keyOwners_;
    std::set<std::string> sessions_;                    // cookies handed out by the login endpoints
    std::map<std::string, uint16_t> keptPorts_;          // by server name, from the state file
    int alerts_ = 0;
    std::unique_ptr<testsupport::TestPki> pki_;
    std::unique_ptr<testsupport::SyncTestServer> sync_;
    std::unique_ptr<msgserver::HandServer> messaging_;
    std::unique_ptr<testsupport::HttpTestServer> https_;
    std::unique_ptr<testsupport::HttpTestServer> http_;
};

// The demo settings file's text for the ports given (what writeSettings writes).
// `httpsPort` (when given) is the "backend_https_port" setting through which the application reaches the HTTPS
// services on their free port. `tileUrl` (when given) is the "map_tile_url" setting: the template of the map tiles'
// address, "{z}", "{x}" and "{y}" standing for the zoom and the tile's column and row (the back end serves its own
// under "/tiles/Z/X/Y.png").
std::string settingsText(const std::string& messagingPort, const std::string& user, const std::string& code,
                         const std::string& password, const std::string& caFile, const std::string& httpsPort = {},
                         const std::string& tileUrl = {});

}  // namespace demobackend
