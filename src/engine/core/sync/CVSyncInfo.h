// The description of one synchronisation (CVSyncInfo), its checks, and its text form: the parameter text of
// a stored synchronisation profile ("TessaroUid=u;ScriptVersion=v;..."), with the merge of overrides into a
// profile and the reading of one option.
//
// Functions that post errors run under the engine mutex. Texts that hold passwords are wiped before their
// memory is released. Reading options back (cvSyncProfileGetOption) never shows a password in clear.
#pragma once

#include "engine/core/CVError.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CVParmList;
struct CVDatabase;

// A text wiped when it is replaced or destroyed.
class CVSecretText {
  public:
    CVSecretText() = default;
    CVSecretText(const std::string& text) : text_(text) {}  // NOLINT: reads as a plain assignment
    CVSecretText(const CVSecretText& other) : text_(other.text_) {}
    CVSecretText& operator=(const CVSecretText& other);
    ~CVSecretText();
    const std::string& str() const { return text_; }
    bool empty() const { return text_.empty(); }
    void assign(const std::string& text);

  private:
    std::string text_;
};

struct CVSyncInfo {
    std::string userName;      // "TessaroUid"
    CVSecretText password;     // "TessaroPwd"
    CVSecretText newPassword;  // "NewTessaroPwd"
    std::string version;       // "ScriptVersion"
    std::string stream;        // "Stream" before its braces
    CVSecretText streamParms;  // the braces part of "Stream"
    char streamOpener = '{';   // what opened that part: '{' or '(' (each closes only its own kind)
    void* clientWords[2] = {};
    uint8_t uploadOnly = 0;
    uint8_t downloadOnly = 0;
    uint8_t sendDownloadAck = 0;
    uint8_t sendColumnNames = 0;
    uint8_t ping = 0;
    std::vector<std::optional<std::string>> authParms;  // "AuthParms"; an empty entry is refused by the check
    uint8_t keepPartialDownload = 0;
    uint8_t continueDownload = 0;
    std::string publications;     // "Publications"
    std::string additionalParms;  // AllowDownloadDupRows, CheckpointStore, DisableConcurrency, TableOrder
    uint8_t partialDownloadRetained = 0;
    const CVSyncInfo* initVerify = nullptr;  // points at the record itself once initialised
};

// Clears the record, turns SendColumnNames on and marks it initialised (its own address).
void cvSyncInfoInit(CVSyncInfo* info);

// The additional parameters.
struct CVSyncExtraParms {
    uint8_t allowDownloadDupRows = 0;
    uint8_t checkpointStore = 0;
    uint8_t disableConcurrency = 0;
    uint32_t clientWords[4] = {1, 0, 1, 0};
    std::string tableOrder;
    // Filled by cvSyncInfoCheck from TableOrder: the user tables in upload order, parents first.
    std::vector<uint16_t> uploadOrder;
};

// Parses additional_parms. False with the error posted (-95 syntax, -1002 an unknown parameter, -1053 a bad
// switch value, -78).
bool cvSyncParmsParse(const std::string& text, CVSyncExtraParms* extra);

// The checks, in order; each failure posts -956 with the parameter's name ("init_verify", "Ping",
// "DownloadOnly (download_only)", "UploadOnly (upload_only)", "TessaroUid (user_name)", "ScriptVersion
// (version)", "Publications", "AuthParms (auth_parms)"), or for TableOrder -141, -822 or -95. With an extra
// block the upload order is built (db needed; without db the schema checks are skipped).
bool cvSyncInfoCheck(CVDatabase* db, const CVSyncInfo* info, CVSyncExtraParms* extra);
// The init_verify check, the parse of additional_parms (-956 "additional_parms"), then cvSyncInfoCheck.
bool cvSyncInfoValidate(CVDatabase* db, const CVSyncInfo* info, CVSyncExtraParms* extra = nullptr);

// A record from profile text (length -1: NUL-terminated). Null on failure with the error posted: -95 for a
// malformed list, -1224 (profile name, parameter name) for an unknown parameter or a bad value, -78.
std::unique_ptr<CVSyncInfo> cvSyncInfoFromText(const char* profileName, const char* text, long length);
// The canonical profile text of a record: "name=value;" items in a fixed order, switches only when they
// differ from their defaults. A value that could not be read back unquoted is quoted.
std::string cvSyncInfoToText(const CVSyncInfo* info);
// Whether the text makes a valid record (cvSyncInfoFromText and discard).
bool cvSyncProfileValidate(const char* profileName, const char* text, long length);

// Merges override text into profile text: an override replaces every parameter of its name in place (an
// empty value removes it), "a.b" merges b into the braces list of parameter a, others are appended.
// False with the error posted (-1224 profile name, override name, when a dotted name has no parent; -95).
bool cvSyncProfileMergeParms(const char* profileName, std::string* profileText, const char* overrides,
                             long overridesLength);

// One option of profile text: by name ("a.b" inside the braces list of a; "*" the whole text) or by index
// (1-based over the parameters and the lists inside them, as "name=value" or "parent.name=value"; 0 the
// whole text). Passwords (names holding "pwd", "passwd" or "password", at any depth) come back as "***".
// Writes at most size - 1 bytes and a NUL (warning 101 when cut); returns the length written, 0 when the
// option does not exist.
size_t cvSyncProfileGetOption(const char* profileText, char* buffer, size_t size, uint32_t index,
                              const char* optionName, bool byIndex);
// The same, as a string (nullopt when the option does not exist).
std::optional<std::string> cvSyncProfileOption(const std::string& profileText, uint32_t index,
                                               const std::string& optionName, bool byIndex);

// Which upload action a row needs: 0 nothing, 1 upload as inserted or updated, 2 upload a deletion, 6 a row
// deleted without upload that has upload history. Pure; any thread.
int cvRowSyncOperation(uint16_t rowFlags, uint8_t ownerState, bool allSyncTable);
