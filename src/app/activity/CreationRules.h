// CreationRules: what the activity creation offers and asks for. The types of the build's company mode and user
// role (free mode) or of a fixed partner's sales front (partner mode), the kind of partner a type needs (a point
// of sale, a distributor or none), the candidates listed for it, the field rows of the type and when the data is
// complete. The rules keep no state: they read the build variant and a CreationCatalog, the narrow view of the
// KOLVA package they need (the real one reads the package; tests give rows of their own).
//
// ZA30 and ZA50 take a distributor, like ZP30, ZS30, ZP50 and ZS50, so they are complete with a partner and a date.
//
// Threads: any; the real catalog enters the package, which takes its own locks.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/BuildVariant.h"
#include "platform/core/Date.h"

namespace app {

struct CreationType {
    std::u16string code;         // ACTVT_TYPE
    std::u16string description;  // ACTVT_TY_DESC
    bool operator==(const CreationType&) const = default;
};

// A point of sale (PDV_HEAD) or a distributor (RESELLER) that an activity may be for.
struct CreationPartner {
    std::u16string key;                  // PDV_KEY or RESLLER_NUM
    std::optional<std::u16string> name;  // NAME
    std::optional<std::u16string> front;  // FRENTE_COD of a point of sale
    bool deleted = false;                // the point of sale is being de-duplicated
    bool operator==(const CreationPartner&) const = default;
};

// A customizing objective of a type (ACTVT_OBJECTIVE_CUST).
struct CreationObjective {
    std::u16string type;         // ACTVT_TYPE
    std::u16string code;         // OBJECTIVE_CODE
    std::u16string group;        // CODEGRUPPE
    std::u16string description;  // OBJECTIVE_DESC
    std::u16string category;     // GRUPPE_DESC
    // The same objective: type, code and group.
    bool sameAs(const CreationObjective& o) const { return type == o.type && code == o.code && group == o.group; }
};

// Business-partner roles of an activity (BP_ROL).
inline constexpr char16_t kPointOfSaleRole[] = u"ZCRPDV";
inline constexpr char16_t kDistributorRole[] = u"ZKZDIS";

enum class PartnerKind { none = -1, pointOfSale = 0, distributor = 1 };

class CreationCatalog {
  public:
    virtual ~CreationCatalog() = default;
    // Activity types whose code is LIKE the pattern ("ZP%"), in the package's order.
    virtual std::vector<CreationType> typesLike(const std::u16string& pattern) = 0;
    // The types of role GA in the first company mode: "ZA%", ZP60, ZP70 and ZP80.
    virtual std::vector<CreationType> typesForGaZolt() = 0;
    // Points of sale of one sales front.
    virtual std::vector<CreationPartner> pointsOfSaleOfFront(const std::u16string& front) = 0;
    virtual std::vector<CreationPartner> distributors() = 0;
    virtual std::optional<CreationPartner> pointOfSale(const std::u16string& key) = 0;
    virtual std::optional<CreationPartner> distributor(const std::u16string& key) = 0;
    // The STATUS of every open activity of the business partner.
    virtual std::vector<std::u16string> openActivityStatuses(const std::u16string& bpNumber) = 0;
    // The objectives of the type, by category text and then code.
    virtual std::vector<CreationObjective> objectives(const std::u16string& type) = 0;
    // DURATION of the type's procedure row in whole minutes; nullopt without a row.
    virtual std::optional<int64_t> duration(const std::u16string& type) = 0;
};

// The catalog over the KOLVA package.
CreationCatalog& kolvaCreationCatalog();

// What the completeness check looks at.
struct CreationDraft {
    std::optional<std::u16string> type;  // the chosen type's code
    bool hasPartner = false;
    std::optional<platform::Date> planned;
    std::u16string address;
    std::u16string postalCode;
};

namespace creation_fields {
inline constexpr char16_t kDate[] = u"Fecha y Hora";
inline constexpr char16_t kObjectives[] = u"Objetivos";
inline constexpr char16_t kDescription[] = u"Descripción";
inline constexpr char16_t kName[] = u"Nombre PdV";
inline constexpr char16_t kAddress[] = u"Dirección";
inline constexpr char16_t kPostalCode[] = u"Código Postal";
}  // namespace creation_fields

class CreationRules {
  public:
    CreationRules(BuildVariant variant, CreationCatalog& catalog) : variant_(std::move(variant)), catalog_(catalog) {}

    // Free mode: a new list on every call (nullopt for the second company mode with role GA).
    std::optional<std::vector<CreationType>> freeTypes() const;
    // Partner mode: the type of a point of sale's front, or the online visit types of a distributor.
    std::vector<CreationType> typesForPartner(PartnerKind kind, const std::optional<CreationPartner>& pdv) const;

    static PartnerKind partnerKind(const std::u16string& type);
    static bool needsPartner(const std::u16string& type) { return partnerKind(type) != PartnerKind::none; }
    // "Punto de Venta", "Distribuidor" or "Descripción".
    static std::u16string partnerTitle(const std::u16string& type);
    // The candidates of the type, sorted by name; nullopt for a type without a partner.
    std::optional<std::vector<CreationPartner>> candidates(const std::u16string& type) const;
    // The field rows of the type, in order.
    static std::vector<std::u16string> fields(const std::u16string& type);
    static bool complete(const CreationDraft& d);

    CreationCatalog& catalog() const { return catalog_; }

  private:
    BuildVariant variant_;
    CreationCatalog& catalog_;
};

// Whether the type code is one of the codes.
bool typeIsOneOf(const std::u16string& code, std::initializer_list<const char16_t*> codes);

// The entries of `all` whose name contains `text` ignoring case (an empty text: all of them).
std::vector<CreationPartner> filterPartners(const std::vector<CreationPartner>& all, std::u16string_view text);

}  // namespace app
