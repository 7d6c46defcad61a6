// The schema on disk: the catalog table "sysqkdata" (one row per table, publication and property) and the
// catalog record, a self-describing stream of tagged fields kept in a row's long value.
//
// Catalog record: numbers are unsigned varints (7-bit groups, least significant first). The record starts
// with the byte 0 and a field of tag 0x7FFEFEFE holding one byte 0, and ends with the field 0x7EFEFEFE of
// kind 3. A field is tag, kind, a length for kinds whose bits 4-5 are 01, then the data. Readers take
// fields by tag in writing order: looking for a tag skips every other field; a missing field reads as 0 or
// an empty string. Kinds 81 and 113 carry scrambled data.
//
// Engine mutex held; errors are posted into the current request.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/db/CVDatabase.h"

constexpr uint32_t kCVCatalogStartTag = 0x7FFEFEFE;
constexpr uint32_t kCVCatalogEndTag = 0x7EFEFEFE;
constexpr uint8_t kCVFieldByte = 1;
constexpr uint8_t kCVFieldNumber = 2;
constexpr uint8_t kCVFieldMarker = 3;
constexpr uint8_t kCVFieldBytes = 17;
constexpr uint8_t kCVFieldNull = 49;
constexpr uint8_t kCVFieldScrambled = 81;
constexpr uint8_t kCVFieldScrambledNull = 113;
constexpr uint8_t kCVScrambleConstant = 0x5B;
constexpr uint16_t kCVFirstTableObjectId = 21;

// Error bits of a record.
constexpr uint8_t kCVRecordTransferFailed = 1;
constexpr uint8_t kCVRecordEndReached = 2;
constexpr uint8_t kCVRecordStringCut = 4;
constexpr uint8_t kCVRecordFieldSkipped = 8;

// One routine serves both directions: in write mode Exchange* appends the field, in read mode it looks the
// tag up and fills the variable.
class CVCatalogRecord {
  public:
    CVCatalogRecord() = default;
    // Write mode over an empty buffer (Finish closes it).
    void OpenWrite();
    // Read mode over the bytes of a record.
    void OpenRead(std::vector<uint8_t> bytes);
    void Finish();
    bool Writing() const { return writing_; }
    // The tag of the next field, or the end tag.
    uint32_t NextTag();
    void ExchangeField(uint32_t tag, uint8_t kind, void* variable, unsigned size);
    void ExchangeNumber(uint32_t tag, uint64_t* value);
    void ExchangeByte(uint32_t tag, uint8_t* value);
    void ExchangeMarker(uint32_t tag);
    // A string of at most limit bytes written (longer ones are cut and flagged); reads as empty when missing.
    void ExchangeString(uint32_t tag, std::string* text, size_t limit = 0xFFFF, bool* isNull = nullptr);
    void ExchangeBytes(uint32_t tag, uint8_t* buffer, size_t length);
    void SetScramble(bool on) { scramble_ = on; }
    uint8_t Errors() const { return errors_; }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

  private:
    void PutNumber(uint64_t v);
    bool GetNumber(uint64_t* v);
    // Read mode: moves to the field with the tag; false (end reached) when none follows.
    bool Seek(uint32_t tag, uint8_t* kind, uint64_t* length);
    bool SkipData(uint8_t kind);

    std::vector<uint8_t> bytes_;
    size_t pos_ = 0;
    bool writing_ = false;
    bool scramble_ = false;
    uint8_t errors_ = 0;
};
// XORs data with the scramble sequence of the tag (its own inverse).
void cvCatalogScramble(uint32_t tag, uint8_t* data, size_t length);

// The built-in descriptor of sysqkdata (columns name, type, setting, long_setting; key name, type).
std::unique_ptr<CVTableDescriptor> cvCatalogTableDescriptor();
enum CVCatalogColumn : uint16_t { kCVCatName = 0, kCVCatType = 1, kCVCatSetting = 2, kCVCatLongSetting = 3 };

// Installs the catalog table and, unless creating, reads the user tables, boot record and options.
bool cvDbLoadSchema(CVDatabase* db, bool creating);
void cvDbFreeSchema(CVDatabase* db);
// Publications: reads every "pub" row (entry 0 is "qk_default_pub") and computes the tables' masks.
bool cvDbLoadPublications(CVDatabase* db);
bool cvDbStorePublication(CVDatabase* db, const CVPublication& publication);

// Writes the table record of a table (columns and indexes with their ids).
void cvCatalogExchangeTable(CVCatalogRecord* record, CVTableDescriptor* table);
// Reads a table record into a new descriptor; null with -301 (internal code 5) for a malformed record.
std::unique_ptr<CVTableDescriptor> cvCatalogReadTable(CVCatalogRecord* record);
// Stores (inserts or updates) the ("tbl", object id) row of a table and ends the statement.
bool cvDbStoreTable(CVDatabase* db, CVTableDescriptor* table);
// Boot record of the database's creation values and collation.
void cvCatalogExchangeBoot(CVCatalogRecord* record, CVDatabase* db);
// Deletes the row (type, name).
bool cvCatalogRemoveEntry(CVDatabase* db, const char* type, const std::string& name);

// Reads or writes a catalog row's long value: the record bytes of row (type, name).
bool cvCatalogReadRow(CVDatabase* db, const char* type, const std::string& name, std::vector<uint8_t>* bytes);
bool cvCatalogWriteRow(CVDatabase* db, const char* type, const std::string& name, const std::vector<uint8_t>& bytes);

// Lookups. Names of 8 or more characters starting with "sys" are first compared with the seven system
// tables (scan kinds 2-8); otherwise user tables and then segment 2, ignoring case.
uint16_t cvFindTableByName(CVDatabase* db, const char* name, size_t length, uint8_t* scanKind);
uint16_t cvFindTableByNameChecked(CVDatabase* db, const char* name, size_t length);
uint16_t cvFindTableByCName(CVDatabase* db, const char* name);
int cvFindIndexByName(CVTableDescriptor* table, const char* name);
int cvTableFindColumn(const CVTableDescriptor* table, const char* name);
// A change to sysqkdata or a read-only system table outside the engine's own catalog writes: -121.
bool cvCheckTableWritable(CVDatabase* db, CVTableDescriptor* table);

// Identifiers for new objects: the lowest free number from 21 (tables), 1 (columns, indexes, publications).
uint16_t cvNewTableId(CVDatabase* db);
uint16_t cvNewColumnId(const CVTableDescriptor* table);
uint16_t cvNewIndexId(const CVTableDescriptor* table);
uint16_t cvNewPublicationId(CVDatabase* db);

// Publication lists ("a b, 'c'", "*" alone, empty = the default). The mask, or 0 with the error posted
// when report is set (-95 "publications", -280 name).
uint64_t cvParsePublicationList(CVDatabase* db, const char* text, bool report);

// Short settings: writes "setting" (null text deletes the row); reads either column.
bool cvCatalogWriteSetting(CVDatabase* db, const char* type, const std::string& name, const std::string* setting);
bool cvCatalogReadSetting(CVDatabase* db, const char* type, const std::string& name, std::string* setting,
                          std::vector<uint8_t>* longBytes, bool* isLong);

// A new publication entry: the lowest free id, no articles, the reset download time.
CVPublication cvPublicationAssignId(CVDatabase* db, const std::string& name);
// Index of the publication (case-insensitive), or -1.
int cvFindPublication(CVDatabase* db, const char* name);
// Foreign keys of a table just read from its record: referenced object ids become table handles (the
// table's own id its own handle).
void cvDbResolveForeignKeys(CVDatabase* db, CVTableDescriptor* table);
// Recomputes every user table's list of the foreign keys that refer to it.
void cvDbLinkTableReferences(CVDatabase* db);
// Takes the user table out of the table list: later tables move down one handle, and everything that names
// them by handle (foreign keys, transaction logs, the purge list) follows; the row cache is cleared. The
// descriptor is destroyed; its storage is the caller's to free first.
void cvDbRemoveUserTable(CVDatabase* db, uint16_t handle);
// Reads the ("tbl", object id) row again into the table's descriptor (columns, indexes, flags).
bool cvDbReloadTable(CVDatabase* db, uint16_t objectId);
