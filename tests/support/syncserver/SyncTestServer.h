#pragma once
// The loopback synchronisation server of the tests: it speaks the client's record protocol over raw TCP or HTTP on
// 127.0.0.1 with a decoder of its own (it shares no code with the client), answers from a plan the test gives, keeps
// the sequence ids of the uploads it committed, and logs every record it receives.
//
// Decisions the client side leaves open, used the same on both sides:
//   - Scrambling constant: 0x9E3779B9 (the key starts there and grows by it after each 4-byte word).
//   - Every answer ends with an "ok" record (type 2) whose id is that of the client's end-of-request record (2 for
//     the previous-upload question, 4 for the main request, the automatic id of the first-contact question); over
//     raw TCP the client's end-of-synchronisation record is echoed as an ok record with the same id.
//   - First contact (hello ending in 10) is answered by capabilities (type 36: u64 mask, u64 required) and ok.
//   - The download data record has type 21 and id 1. Its header time is u32 minute word then u32 microsecond word
//     (big-endian, as all download integers); the u64 of the header is 0. The last-download-time record (13) carries
//     per publication a u64 whose low half is the minute word and high half the microsecond word.
//   - A resume request (record 11) is answered at once: restart token, the download record resumed from the
//     (fragment, offset) position of the record sent before (its first fragment holds the rest of that fragment,
//     later ones are cut as before), and ok with id 4.
//   - Compression (plan.compression): the client's 19-byte negotiation record (id 100, type 26) is answered by an
//     accepted record (type 2) before the first answer byte; what follows is one zlib stream each way, the
//     server's flushed after every record fragment it writes. With plan.compressionOptional a client that starts
//     without the negotiation record is served uncompressed, as a server that offers compression serves both.
//   - HTTP: a flushed POST and a GET are answered with what the session wrote until it waits for more; a GET that
//     finds nothing to answer (the session waits for a request, or has ended) gets 409, so the client's
//     synchronisation fails instead of asking again for ever.
//   - End-to-end encryption (plan.e2eePrivateKeyPem): the handshake record (id 200, type 40) is decrypted with the
//     test key and its check values verified, the answer (type 20) carries the server's initialisation vector;
//     then AES-128-CBC frames both ways (u16 length, padding bytes holding the pad count - 1). Compression runs
//     inside the encryption, as the client stacks it.
//   - HTTP authentication (plan.httpAuth): a request without valid credentials gets 401 with a Basic or a Digest
//     (MD5, qop "auth") challenge; its body is dropped unread by the session.
//   - Row images travel as the engine stores them (bit vector, values in storage order); this server knows the
//     integer, bit, text/binary and long types (long values follow the image as chunks of a big-endian u16
//     length and the bytes, ended by length 0), NUMERIC, FLOAT, DOUBLE, DATE, TIME and TIMESTAMP, and points
//     (download only).
//   - Plan values are checked when the plan is set: a value that its column cannot hold exactly (a NUMERIC with
//     more digits than its precision or scale allow, 2023-02-29, 24:00, an integer out of its type's range, a
//     text longer than a declared size, a NULL in a column that is not nullable) throws std::invalid_argument
//     naming table, column and value. Nothing is ever rounded or cut.
//   - The client's table descriptions (record 15, or the digest of ones it sent before) are compared with this
//     server's tables: a table the server knows whose columns differ in number, name, type, nullability or a
//     declared size the server gives (precision and scale always) refuses the synchronisation with an error
//     record (code -143, id 3: nothing committed, the client's rows stay pending), as does an upload for a table
//     the server does not know (-141) and an upload image it cannot read (-157). Each refusal is logged
//     (refusals(), and the refusal observer). The descriptions carry no primary key, so the key cannot be
//     compared; a description without columns (only hand-made records send one) is taken as the server's.
//
// Threads: the server runs its own threads; the accessors copy under a lock and may be called at any time.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "support/httpserver/LoopbackServer.h"

namespace testsupport {

// A spatial point as the download carries it: identifier, then a well-known binary point of x and y, or, when
// wkbLength is not 21, that many zero bytes in its place.
struct SyncPoint {
    int32_t srid = 0;
    double x = 0, y = 0;
    size_t wkbLength = 21;
    bool operator==(const SyncPoint&) const = default;
};
// A NUMERIC value as its exact decimal text. The server writes uploaded values as an optional "-", the integer
// digits (at least one, no leading zeros) and, for a column with a scale, "." and exactly that many digits:
// "-12.50000000" and "0.00000000" in decimal(28,8), "0" and twenty nines in decimal(20,0). A plan may give the
// same forms with fewer decimals than the scale ("-12.5"), a leading "+" or leading zeros.
struct SyncDecimal {
    std::string text;
    bool operator==(const SyncDecimal&) const = default;
};
// A date of the engine's calendar: year 1..9999, month 1..12, day 1..31 (as the month has).
struct SyncDate {
    int year = 1, month = 1, day = 1;
    bool operator==(const SyncDate&) const = default;
};
// Today in the machine's time zone.
inline SyncDate localToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}
// A time of day: 00:00:00.000000 to 23:59:59.999999.
struct SyncTime {
    int hour = 0, minute = 0, second = 0, microsecond = 0;
    bool operator==(const SyncTime&) const = default;
};
// A date and a time of day. From the year 7911 on the engine keeps no hour and minute: such a timestamp must
// have hour and minute 0.
struct SyncTimestamp {
    SyncDate date;
    SyncTime time;
    bool operator==(const SyncTimestamp&) const = default;
};
// Values by column type: integers and bit int64_t; varchar, binary and the long types std::string; NUMERIC
// SyncDecimal; FLOAT and DOUBLE double (a FLOAT value must be exactly a single-precision number); DATE SyncDate;
// TIME SyncTime; TIMESTAMP SyncTimestamp; st_geometry SyncPoint; NULL std::monostate.
using SyncValue = std::variant<std::monostate, int64_t, std::string, SyncPoint, SyncDecimal, SyncDate, SyncTime,
                               SyncTimestamp, double>;
using SyncRow = std::vector<SyncValue>;  // in column-number order

struct SyncColumnSchema {
    std::string name;
    uint8_t type = 2;  // engine type code (1, 2, 19-24 integers; 3 numeric; 4 float; 5 double; 6 date; 9 varchar
                       // (also CHAR columns); 11 binary; 10, 12 long values; 13 timestamp; 14 time;
                       // 16 st_geometry, download only)
    bool nullable = false;
    uint8_t precision = 0, scale = 0;  // numeric: 1..127 digits, of them `scale` after the point
    uint16_t size = 0;                 // varchar, binary: the declared size, checked when not 0
};

// One table as the test describes it: columns in column-number order, the primary key's column numbers, the
// columns of the keys of the table's other indexes, and the storage order that follows (key columns, then the
// other indexes' columns, then the rest, each group in column-number order).
struct SyncTableSchema {
    std::string name;
    std::vector<SyncColumnSchema> columns;
    std::vector<int> key;
    std::vector<int> indexed{};
};

// The engine's name of a column type as the server writes it: "integer", "varchar(30)", "numeric(20,0)", "date".
std::string syncTypeName(const SyncColumnSchema& column);
// A value as the server writes it in messages and logs: 12, 'text', -12.50, 2024-02-29, 23:59:59.999999,
// 2024-02-29 10:30:00.000000, NULL.
std::string syncValueText(const SyncValue& value);

struct SyncDownloadOp {
    enum Kind : uint8_t { upsert = 1, remove = 2, rowBuffer = 4, truncate = 10, tableError = 5 };
    Kind kind = upsert;
    SyncRow row;  // upsert: every column; remove: at least the key columns
    uint16_t errorCode = 0;
    std::string errorText;
    uint32_t size = 0;  // rowBuffer: the announced row buffer size
    // When set, the row in place of `row`: one that the server holds anyway, sent without a copy of it.
    std::shared_ptr<const SyncRow> held = nullptr;
    // When set (with kind upsert), an upsert of every row it gives, in place of one row: rows that the server
    // keeps packed, decoded as the download is written rather than held for it.
    std::function<void(const std::function<void(const SyncRow&)>&)> stream = nullptr;
    const SyncRow& rowData() const { return held ? *held : row; }
    // Equal when they send the same: a held row equals its copy (a stream only when neither has one).
    bool operator==(const SyncDownloadOp& other) const {
        return kind == other.kind && !stream && !other.stream && rowData() == other.rowData() &&
               errorCode == other.errorCode && errorText == other.errorText && size == other.size;
    }
};

// A point where the server stops before it answers the main request, until the test lets it go on: the test
// waits until the server has arrived (the client is then waiting for the answer), looks, and releases it.
class SyncHold {
  public:
    void arrive();       // server side: tell the test, then wait for the release
    void waitArrived();  // test side
    void release();

  private:
    std::mutex m_;
    std::condition_variable cv_;
    bool arrived_ = false, released_ = false;
};

// Where a scripted fault strikes the main request of a faulted session (faultsOnce sessions, as the other faults).
// "Closes" drop the line the way a killed server would: nothing more is read or written on it.
enum class SyncFault : uint8_t {
    none,
    beforeUpload,    // close when the upload begins (record 16), before reading the upload record
    inUpload,        // close after faultBytes payload bytes of the upload record (19)
    beforeCommit,    // the whole request read and its upload decoded: close without committing it
    afterCommit,     // commit the upload, then close without answering (as dropBeforeAnswer)
    inDownload,      // commit and answer, closing before fragment faultFragment of the download record
    refuse,          // answer with an error record of id 3 (faultCode, faultText): nothing committed
    garbleAnswer,    // commit, then answer with a record of a type the protocol does not have, before the ack
    garbleDownload,  // commit and acknowledge, then send a download whose first operation code is unknown
    repeatAnswer,    // commit and send the whole answer twice
};

struct SyncPlan {
    uint64_t capabilities = 1, requiredCapabilities = 0;
    bool capabilitiesInAnswer = false;  // the main answer starts with a capabilities record (type 36) too
    std::shared_ptr<SyncHold> hold;     // the first main request of a session waits here
    uint16_t protocolCheck = 4;
    uint16_t authStatus = 1;  // 3, 4, 5: refused
    uint16_t authValue = 0;
    std::optional<std::string> password;  // when set, another password gets status 4
    std::optional<std::pair<int32_t, std::string>> errorRecord;
    uint16_t errorRecordId = 3;
    bool reject = false;
    uint8_t uploadAckFlags = 0;
    // Download per publication name ("" is the default publication), then per table.
    std::map<std::string, std::map<std::string, std::vector<SyncDownloadOp>>> download;
    uint32_t downloadMinutes = 1000, downloadMicros = 0;
    uint32_t rowBufferSize = 2048;
    std::string restartToken;  // sent before the download when not empty
    // Answer to a server notification query (record 47): record 18 with status 201, the queried name and this
    // message; none: status 200.
    std::optional<std::string> notification;
    // Faults.
    bool dropBeforeAnswer = false;         // commit the upload, then close without answering
    std::optional<size_t> dropAtByte;      // close after this many bytes of the main answer
    std::optional<size_t> dropAtFragment;  // close before fragment K (0-based) of the download record
    size_t fragmentPayload = 4000;         // payload bytes per fragment of the server's records
    bool keepAliveBetweenFragments = false;
    SyncFault fault = SyncFault::none;
    size_t faultBytes = 0;     // inUpload
    size_t faultFragment = 0;  // inDownload
    int32_t faultCode = -10000;
    std::string faultText = "refused by the test";
    int faultsOnce = 1;  // faults apply to this many synchronisations, then the plan runs clean
    // Layers and HTTP authentication.
    bool compression = false;
    bool compressionOptional = false;  // with compression: a client that does not negotiate is served plain
    std::string e2eePrivateKeyPem;  // not empty: the conversation is end-to-end encrypted for this key
    enum class HttpAuth { none, basic, digest } httpAuth = HttpAuth::none;
    std::string httpUser, httpPassword;
};

struct SyncRecord {
    int session = 0;
    uint16_t type = 0, id = 0;
    std::vector<uint8_t> payload;
    int fragments = 1;
};

struct SyncUploadedRow {
    std::string table;
    uint8_t action = 0;
    SyncRow row;
    std::string remoteId;  // the one the uploading session's client authenticated with
};

class SyncTestServer {
  public:
    enum class Transport { tcp, http };
    // Listens on 127.0.0.1 at port (0: any free port); throws std::runtime_error when it cannot, and
    // std::invalid_argument for a table it cannot serve (an unknown type code, a numeric column without a valid
    // precision and scale, a key or index column number out of range).
    SyncTestServer(Transport transport, std::vector<SyncTableSchema> schema, uint16_t port = 0);
    ~SyncTestServer();

    uint16_t port() const;
    // Throws std::invalid_argument when a value of the plan's download does not fit its column.
    void setPlan(const SyncPlan& plan);
    // The check of setPlan against the tables given.
    static void checkPlan(const std::vector<SyncTableSchema>& schema, const SyncPlan& plan);
    // The same check of one row that goes down whole (an upsert) into the table given.
    static void checkRow(const SyncTableSchema& table, const SyncRow& row);
    // Called on a server thread with each uploaded row once the whole upload record decoded (before the upload is
    // committed), with no lock held.
    void setUploadObserver(std::function<void(const SyncUploadedRow&)> observer);
    // Consulted on a server thread before each download with the session's user and script version (lastVersion),
    // the publications the client asked for and the rows of the upload the session just committed (empty without
    // one), with no lock held: a non-null
    // answer replaces the plan's download for that answer (the way a server answers uploads with what they
    // produced). Its values are not checked as setPlan checks them.
    using DownloadMap = std::map<std::string, std::map<std::string, std::vector<SyncDownloadOp>>>;
    using DownloadSource = std::function<std::shared_ptr<const DownloadMap>(
        const std::string& user, const std::string& version, const std::vector<std::string>& publications,
        const std::vector<SyncUploadedRow>& committed)>;
    void setDownloadSource(DownloadSource source);
    // Inside a download source's call: the remote id that the session's client authenticated with (the database's
    // own, which tells one device from another); "" elsewhere.
    static std::string sessionRemoteId();
    // Called on a server thread with the reason of each refused synchronisation (the text refusals() keeps), with
    // no lock held.
    void setRefusalObserver(std::function<void(const std::string&)> observer);
    // Why synchronisations were refused, in order: "unknown table \"x\"", "table \"sale\": ...", "damaged
    // upload: table \"t\", column \"c\": ...".
    std::vector<std::string> refusals() const;
    std::vector<SyncRecord> records() const;
    std::vector<uint16_t> recordTypes(int session) const;  // types of one session's records, in order
    // The rows committed, in order, from the `from`th on.
    std::vector<SyncUploadedRow> committedUploads(size_t from = 0) const;
    std::vector<SyncUploadedRow> lastUpload() const;
    int sessions() const;
    std::string lastUser() const;
    std::string lastPassword() const;  // unscrambled
    // The script version of the last authentication record, by which a server tells the package and version the
    // client synchronises apart (a package database sends its synchronisation-parameters version, such as
    // "KOLVAET_cmkt.1_0").
    std::string lastVersion() const;
    std::vector<std::string> lastAuthParms() const;
    // (fragment, offset) of every resume request (record 11) received.
    std::vector<std::pair<uint32_t, uint16_t>> resumes() const;
    // (name, remote id) of every server notification query received.
    std::vector<std::pair<std::string, std::string>> notificationQueries() const;
    // HTTP: 401 answers sent, requests accepted with credentials, and body bytes received and sent.
    int httpChallenges() const;
    int httpAuthorized() const;
    uint64_t wireBytesIn() const;
    uint64_t wireBytesOut() const;
    // How many sessions failed in a layer (bad handshake, check value, frame or compressed data).
    int layerFailures() const;
    void stop();

    class Channel;

  private:
    void serveTcp(ServerConnection& connection);
    void serveHttp(ServerConnection& connection);
    void runSession(Channel& channel, bool tcp);

    Transport transport_;
    std::vector<SyncTableSchema> schema_;
    mutable std::mutex mutex_;
    SyncPlan plan_;  // without its download, kept in download_
    // The plan's download rows, shared by the sessions instead of copied into each (100,000 rows of a benchmark
    // would otherwise be copied at the start of every session).
    std::shared_ptr<const std::map<std::string, std::map<std::string, std::vector<SyncDownloadOp>>>> download_;
    std::function<void(const SyncUploadedRow&)> uploadObserver_;
    DownloadSource downloadSource_;
    std::function<void(const std::string&)> refusalObserver_;
    std::vector<std::string> refusals_;
    std::vector<SyncRecord> records_;
    std::vector<SyncUploadedRow> committed_, lastUpload_;
    std::set<std::string> committedSeqIds_;
    std::string knownDigest_;
    std::vector<uint8_t> knownDescriptions_;
    int sessions_ = 0;
    int faultedSessions_ = 0;
    std::string user_, version_, password_;
    std::vector<std::string> authParms_;
    // The last download record, for resumption: what makes its payload again (it is written as it is made,
    // never held whole).
    struct KeptDownload;
    std::shared_ptr<const KeptDownload> lastDownload_;
    size_t lastFragmentPayload_ = 0;
    std::vector<std::pair<uint32_t, uint16_t>> resumes_;
    std::vector<std::pair<std::string, std::string>> notificationQueries_;
    std::map<std::string, std::shared_ptr<Channel>> httpSessions_;
    int httpChallenges_ = 0, httpAuthorized_ = 0;
    std::atomic<int> layerFailures_{0};
    uint64_t wireIn_ = 0, wireOut_ = 0;
    std::string digestNonce_;
    std::unique_ptr<LoopbackServer> server_;
};

}  // namespace testsupport
