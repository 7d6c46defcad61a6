// PdvSectionStore: what the section screens of a point of sale read and change in the device's database: origins,
// status, other data, comments, contact persons (of a point of sale or of a distributor), the distributors with
// their preference and what the general information shows. Changes are recorded as pending entity operations;
// only the preferred-distributor choice submits at once. Tests give a store of their own rows; the real one goes
// through the KOLVA package.
//
// Threads: main thread (the screens' thread).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Date.h"

namespace app {

using OptText = std::optional<std::u16string>;

struct PdvOriginRow {
    OptText desc;  // DESC
    OptText bpId;  // BP_ID
};

struct PdvStatusFacts {
    std::optional<platform::Date> creation, leaving;  // CREATION_DATE, LEAVING_DATE
    OptText reason, activation;                       // REASON, ACTIVATIONSTS
};

// The five edited values of the other-data row.
struct PdvOtherFacts {
    OptText telefono;         // TEL_NUMBER
    OptText email;            // SMT_ADR
    OptText web;              // URL_WEB
    OptText festivoSemanal;   // REST_DAY
    OptText horarioApertura;  // APERTURE_COMMENT
};

// Entity state of a row as the screens decide by it.
struct PdvRowState {
    bool deleted = false;  // isDeleted
    bool pending = false;  // isPending
    bool created = false;  // a pending creation
    bool updated = false;  // a pending update
    std::int64_t replayPending = 0;
};

struct PdvCommentRow {
    std::int64_t id = 0;  // the row's surrogate key
    OptText ind, text;    // IND, TEXT
    OptText updateText;   // IM_TEXT of a pending UPDATE_PDV_COMMENT
    OptText upsertText;   // IM_TEXT of a pending UPSERT_PDV_COMMENT
    PdvRowState state;
};

// The six values a contact person carries.
struct PdvContactValues {
    OptText nombre, apellido, cargo, email, telefono, movil;
    bool operator==(const PdvContactValues&) const = default;
};

struct PdvContactRow {
    std::int64_t id = 0;  // surrogate key
    OptText cpNumber;     // CP_NUMBER
    OptText bpNumber;     // BP_NUMBER
    PdvContactValues values;
    PdvRowState state;
};

struct PdvResellerRow {
    std::u16string code;    // RESELLER_COD
    OptText name;           // RESELLER_NAME
    std::u16string prefer;  // DISTRIB_PREFER: "X" for the preferred one
};

struct PdvGeneralFacts {
    // The standard address (the last ZYR_KOLVAPDV_ADDRESS row with STANDARDADDRESS "X").
    bool hasAddress = false;
    OptText streetType, street, number, city, regionName;
    // POSTAL_CODE of the head row, or of the first head-extension row; nil without either.
    OptText postalCode;
    OptText gcFirst, gcLast, gaFirst, gaLast;
};

class PdvSectionStore {
  public:
    virtual ~PdvSectionStore() = default;

    virtual std::vector<PdvOriginRow> origins(const std::u16string& key) = 0;
    virtual std::optional<PdvStatusFacts> status(const std::u16string& key) = 0;

    // The first row of the point of sale's OTHERDATA, or nil.
    virtual std::optional<PdvOtherFacts> otherData(const std::u16string& key) = 0;
    // Writes the values into the other-data row and records UPDATE_PDV_OTHER_DATA. False, with nothing recorded,
    // when there is no row.
    virtual bool updateOtherData(const std::u16string& key, const PdvOtherFacts& values) = 0;

    // The point of sale's own state; nil without a ZYR_KOLVAPDV row.
    virtual std::optional<PdvRowState> pointState(const std::u16string& key) = 0;
    // Records UPDATE_PDV_GEN_DATA on the point of sale.
    virtual void markPointChanged(const std::u16string& key) = 0;

    virtual std::vector<PdvCommentRow> comments(const std::u16string& key) = 0;
    // Empties the row's TEXT and records DELETE_PDV_COMMENT_FROM_CDB.
    virtual void deleteComment(std::int64_t id) = 0;
    // A new "00" row with the text, recorded by UPSERT_PDV_COMMENT.
    virtual void createMainComment(const std::u16string& key, const std::u16string& text) = 0;
    // The first "00" row of a fresh lookup takes the text, recorded by UPDATE_PDV_COMMENT.
    virtual void updateMainComment(const std::u16string& key, const std::u16string& text) = 0;

    // Contact persons: of a point of sale (`isPdv`) by BP_NUMBER, or of the distributor with that number.
    virtual std::vector<PdvContactRow> contacts(bool isPdv, const std::u16string& key) = 0;
    // The stored row with the contact number and partner number (for a distributor the last one).
    virtual std::optional<PdvContactRow> findContact(bool isPdv, const std::u16string& cpNumber,
                                                     const std::u16string& bpNumber) = 0;
    // The stored row with the key; nil when no row has it.
    virtual std::optional<PdvContactRow> contactWithKey(bool isPdv, std::int64_t id) = 0;
    // RESLLER_NUM of a distributor; nil when there is no such distributor.
    virtual OptText resellerNumber(const std::u16string& key) = 0;
    // A new contact with the number and values, recorded by CREATE_PDV_CONTACT_PERSON or RESELLER_CREATE_CPERSON.
    virtual void createContact(bool isPdv, const std::u16string& key, const std::u16string& cpNumber,
                               const PdvContactValues& values) = 0;
    // The values written into the row, recorded by UPDATE_PDV_CONTACT_PERSON or RESELLER_UPDATE_CPERSON.
    virtual void updateContact(bool isPdv, const std::u16string& key, std::int64_t id,
                               const PdvContactValues& values) = 0;
    virtual void cancelPending(bool isPdv, std::int64_t id) = 0;
    // Records DELETE_PDV_CONTACT_PERSON or RESELLER_DELETE_CPERSON.
    virtual void deleteContact(bool isPdv, std::int64_t id) = 0;

    // The distributors of the point of sale in relationship order.
    virtual std::vector<PdvResellerRow> resellers(const std::u16string& key) = 0;
    // Writes DISTRIB_PREFER of the distributor row, saves and submits it.
    virtual void setPreferred(const std::u16string& key, const std::u16string& code, const std::u16string& prefer) = 0;
    // Records UPDATE_RESELLER_PREF on the distributor row (left pending).
    virtual void recordPreference(const std::u16string& key, const std::u16string& code) = 0;
    virtual PdvGeneralFacts general(const std::u16string& key) = 0;
};

// The device's database through the KOLVA package.
std::shared_ptr<PdvSectionStore> makeKolvaPdvSectionStore();

// The store the section screens use: the one installed (tests), else the KOLVA store.
std::shared_ptr<PdvSectionStore>& installedSectionStore();
std::shared_ptr<PdvSectionStore> sectionStore();

}  // namespace app
