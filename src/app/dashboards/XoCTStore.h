// XoCTStore: what the commercial-terms and special-agreement screens read and change, as plain rows. The process
// installs the KOLVA package's store (the default); a test installs rows of its own. Every operation runs on the
// caller's thread and may throw the data layer's exceptions.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Date.h"
#include "platform/decimal/Decimal.h"

namespace app {

using CTDecimal = std::optional<platform::Decimal>;
using CTText = std::optional<std::u16string>;
using CTDate = std::optional<platform::Date>;

// A commercial-terms line (PDV_COMM_COND). `id` is the row's identity (its surrogate key).
struct CTLine {
    enum class Pending { none, created, updated, other };
    std::int64_t id = 0;
    std::u16string pdvKey;
    std::u16string productId;
    CTText comments;
    std::u16string discountType;
    CTDate dateIni;
    CTDate dateFin;
    CTDecimal discount;
    CTText discountUnit;
    CTDecimal threshold;
    CTDecimal orderCuant;
    CTText orderUnit;
    CTText status;
    Pending pending = Pending::none;
};

// The values of a new line as the editor hands them over; an absent member is a key missing from the editor's
// dictionary.
struct CTNewLine {
    CTText productId;
    CTText comments;
    CTText discountType;
    CTDate dateIni;
    CTDate dateFin;
    CTText discount;  // "." as decimal point
    CTText discountUnit;
    CTDecimal threshold;
    CTText status;
    CTText orderCuant;
    CTText orderUnit;
};

struct CTMaterial {
    std::u16string productId;
    std::u16string productDesc;
    std::u16string umeasure;
    std::u16string umeasureDesc;
    std::u16string categoryId;
};

struct CTDiscountType {
    std::u16string discountType;
    std::u16string discountDesc;
    std::u16string actInitDate;  // "X": today; "-": the user gives it unless a default exists
    std::u16string actFinDate;
    CTDate defInitDate;
    CTDate defFinDate;
    CTDecimal defDiscount;
};

// A row of the category hierarchy (CATHIER_OWN_CUST).
struct CTHierarchy {
    std::u16string categoryId;
    std::u16string containerId;
    std::u16string segmentId;
    std::u16string markId;
    std::u16string container;
    std::u16string segment;
    std::u16string mark;
    std::u16string catFormat;
};

struct CTThreshold {
    std::u16string condCode;
    std::u16string manager;
    std::u16string containerId;
    std::u16string formatId;
    std::u16string markId;
    std::u16string frente;
    CTDecimal percent;
    CTDecimal eurLit;
    std::u16string comments;
};

struct CTFront {
    std::u16string code;
    std::u16string desc;
};

// The head of a point of sale (PDV_HEAD, or its extension).
struct CTPdvHead {
    std::u16string key;
    std::u16string name;
    std::u16string frenteCod;
    std::u16string horecaCod;
};

// A special agreement (PDV_AAEE_DW).
struct Agreement {
    std::u16string idPdv;
    std::u16string codAcuer;
    CTDate fechaIni;
    CTDate fechaFin;
    std::optional<std::int64_t> numMeses;
    CTText tipo;
    CTDecimal impAcuer;
    CTDecimal costeTeo;
    CTDecimal litrPact;
    CTText cliEspec;
    CTDecimal consAcum;
    CTDecimal impAmort;
    CTDecimal deudaPen;
    CTDecimal impAcPro;
    CTDecimal rentabilidad;
    CTText marca;
    CTText idPdvTit;
    CTText statAcuer;
    CTDecimal impAmortEf;
    CTDecimal impAmortTi;
    std::optional<std::int64_t> cuotasImpagadas;
};

struct AgreementProfit {
    CTDate mes;
    CTDecimal consumo;
    CTDecimal cantAmorCo;
    CTDecimal cantAmorEf;
    CTDecimal cantAmorTi;
    CTDecimal porDesvTi;
};

struct AgreementGuarantee {
    std::int64_t codGuar = 0;
    CTText tipo;
    CTDate fechaFin;
    CTDecimal impGuar;
};

struct AgreementPdv {
    std::u16string codPdv;
    CTText nombre;
};

struct AgreementCondition {
    std::u16string codMat;
    CTText desMat;
    CTDecimal amount;
    CTText unit;
    CTDecimal byValue;
    CTText matUnit;
};

class XoCTStore {
  public:
    virtual ~XoCTStore() = default;

    // The head row of the key, else the first row of its extension.
    virtual std::optional<CTPdvHead> pdvHead(const std::u16string& key) = 0;

    // Lines ending on or after the date or awaiting approval; lines ended before it and not awaiting approval.
    // Database order, pending rows included.
    virtual std::vector<CTLine> activeLines(const std::u16string& key, platform::Date date) = 0;
    virtual std::vector<CTLine> inactiveLines(const std::u16string& key, platform::Date date) = 0;
    // Creates the line as a pending create carrying ADD_PDV_COMM_COND.
    virtual void addLine(const std::u16string& key, const CTNewLine& line) = 0;
    // Sets the end date and records INVALIDAETE_PDV_COMM_COND (invalidate) or the default delete.
    virtual void endLine(std::int64_t id, platform::Date dateFin, bool invalidate) = 0;
    // Discards the pending change of the line (a line created on the device disappears).
    virtual void cancelPending(std::int64_t id) = 0;
    // New discount and units: a pending line keeps its pending change; another one becomes a plain update.
    virtual void updateLine(std::int64_t id, const platform::Decimal& discount, const platform::Decimal& units) = 0;

    virtual std::optional<CTMaterial> material(const std::u16string& productId) = 0;
    virtual std::vector<CTMaterial> materialsOfCategory(const std::u16string& categoryId) = 0;
    virtual std::optional<CTDiscountType> discountType(const std::u16string& code) = 0;
    virtual std::vector<CTDiscountType> discountTypes() = 0;

    // Hierarchy rows ordered by the name of the level; filtered by the names chosen above it.
    virtual std::vector<CTHierarchy> containers() = 0;
    virtual std::vector<CTHierarchy> segments(const std::u16string& container) = 0;
    virtual std::vector<CTHierarchy> marks(const std::u16string& container, const std::u16string& segment) = 0;
    virtual std::vector<CTHierarchy> formats(const std::u16string& container, const std::u16string& segment,
                                             const std::u16string& mark) = 0;
    virtual std::optional<CTHierarchy> hierarchyByContainerId(const std::u16string& id) = 0;
    virtual std::optional<CTHierarchy> hierarchyByMarkId(const std::u16string& id) = 0;
    virtual std::optional<CTHierarchy> hierarchyByCategoryId(const std::u16string& id) = 0;

    // The thresholds whose keys each equal the argument or are "*", most specific format first (see
    // orderThresholdsForLookup); the thresholds of a front or "*", by manager, container, mark, format descending.
    virtual std::vector<CTThreshold> thresholds(const std::u16string& manager, const std::u16string& containerId,
                                                const std::u16string& markId, const std::u16string& formatId,
                                                const std::u16string& frente) = 0;
    virtual std::vector<CTThreshold> thresholdsOfFront(const std::u16string& frente) = 0;
    virtual std::vector<CTFront> fronts() = 0;
    virtual std::optional<std::u16string> frontDesc(const std::u16string& code) = 0;
    virtual std::optional<std::u16string> horecaDesc(const std::u16string& code) = 0;
    virtual std::optional<std::u16string> resellerName(const std::u16string& key) = 0;
    virtual std::optional<std::u16string> city(const std::u16string& key) = 0;

    virtual std::vector<Agreement> agreements(const std::u16string& key) = 0;
    virtual std::vector<AgreementProfit> profits(const std::u16string& codAcuer) = 0;        // by month
    virtual std::vector<AgreementGuarantee> guarantees(const std::u16string& codAcuer) = 0;  // by end date
    virtual std::vector<AgreementPdv> associatedPdvs(const std::u16string& codAcuer) = 0;
    virtual std::vector<AgreementCondition> conditions(const std::u16string& idPdv, const std::u16string& codAcuer) = 0;

    // The installed store (the KOLVA one until a test installs another). Any thread.
    static std::shared_ptr<XoCTStore> current();
    static void install(std::shared_ptr<XoCTStore> store);
};

std::shared_ptr<XoCTStore> makeKolvaCTStore();

}  // namespace app
