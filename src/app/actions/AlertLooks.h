// AlertLooks: the alert vocabulary the screens share: the four priorities with their codes, names and stripe
// colours, the expiry alerts, the partner of an alert and its name, the detail's title and the edit permission.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "app/actions/AlertData.h"
#include "platform/ui/Color.h"

namespace app::alerts {

inline constexpr char16_t kClosedStatus[] = u"E0003";
inline constexpr char16_t kPointOfSaleRole[] = u"ZCRPDV";
inline constexpr char16_t kActivationManager[] = u"ZGEACT";
inline constexpr char16_t kMainManager[] = u"X";
inline constexpr char16_t kCommentInd[] = u"00";
inline constexpr char16_t kPermitted[] = u"02";
inline constexpr char16_t kCategoryCapped[] = u"Z81";
inline constexpr char16_t kCategoryOpen[] = u"Z82";
inline constexpr char16_t kTypeActive[] = u"activa";
inline constexpr char16_t kTypeClosed[] = u"cerrada";

// The priorities in the overview's order: 0 critical, 1 high, 2 medium, 3 low.
enum class Priority { critical = 0, high = 1, medium = 2, low = 3 };
inline constexpr int kPriorityCount = 4;
inline constexpr std::array<const char16_t*, kPriorityCount> kPriorityCodes{u"1", u"3", u"5", u"9"};
// The overview's section keys.
inline constexpr std::array<char16_t, kPriorityCount> kSectionKeys{u'C', u'A', u'M', u'B'};

// The priority of a PRIORITY code, nullopt for any other value.
std::optional<Priority> priorityOf(const std::optional<std::u16string>& code);
// Red, purple, orange, yellow.
ui::Color priorityColor(Priority p);
std::optional<ui::Color> priorityColor(const std::optional<std::u16string>& code);
// The overview's section titles ("Prioridad Crítica" ...).
std::u16string sectionTitle(Priority p);
// The lists' texts ("Prioridad Critica" ...), empty for another code.
std::u16string listPriorityText(const std::optional<std::u16string>& code);
// The header's texts ("Critica" ...), nullopt for another code.
std::optional<std::u16string> headerPriorityText(const std::optional<std::u16string>& code);

bool isClosed(const AlertRow& a);
bool isPointOfSale(const AlertRow& a);
// Type "ZT22" with category "Z81" or "Z82".
bool isExpiry(const AlertRow& a);

// The partner: the point-of-sale head for "ZCRPDV", else the distributor; nullopt without a number or a row.
std::optional<AlertPartner> partnerOf(AlertData& data, const AlertRow& a);
// The partner's name, "N/A" without a partner or with an empty name (the overview's cards).
std::u16string cardPartnerName(AlertData& data, const AlertRow& a);
// NRETRIES read as an integer (0 for none or text that is not a number).
int repetitions(const AlertRow& a);
// The detail's title by the partner and the repetition.
std::u16string detailTitle(const std::optional<AlertPartner>& partner, const AlertRow& a);
// YES only for "02".
bool tratarPermiso(const std::optional<std::u16string>& value);
// The category description of the alert's type and category.
std::optional<std::u16string> categoryText(AlertData& data, const AlertRow& a);
// "dd/MM/yyyy" of the date in the application's zone, empty without one.
std::u16string dayOf(const std::optional<platform::Date>& date);
// "Vencimiento: %@" with the expiry date, or empty.
std::u16string expiryText(const AlertRow& a);
// The results of the alert without those marked deleted.
std::vector<AlertResult> liveResults(AlertData& data, const std::u16string& alertId);

}  // namespace app::alerts
