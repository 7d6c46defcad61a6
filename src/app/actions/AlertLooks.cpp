/*
 * Turns the raw codes of an alert row into what the screens show: colours, titles, partner names,
 * dates and live results. The priority helpers that take a code go through priorityOf, so an
 * unknown code ends as nullopt or an empty text, while those that take a Priority return a value
 * in every case. Partner and category lookups read through the AlertData passed in. Nothing is
 * kept between calls.
 */
#include "app/actions/AlertLooks.h"

#include "app/actions/AlertTexts.h"
#include "app/shell/DayText.h"
#include "app/shell/OnlineRequests.h"
#include "platform/core/Format.h"
#include "platform/text/NumberParse.h"

namespace app::alerts {

namespace t = alert_texts;

std::optional<Priority> priorityOf(const std::optional<std::u16string>& code) {
    if (!code)
        return std::nullopt;
    // The index of the matching code is cast straight to the enum, so kPriorityCodes must stay in
    // the enum's order: "5" is found at index 2 and gives medium. The match is exact, so "2" or
    // "05" gives nullopt.
    for (int i = 0; i < kPriorityCount; ++i)
        if (*code == kPriorityCodes[static_cast<size_t>(i)])
            return static_cast<Priority>(i);
    return std::nullopt;
}

ui::Color priorityColor(Priority p) {
    switch (p) {
        case Priority::critical:
            return ui::Color::rgb(255, 0, 0);
        case Priority::high:
            return ui::Color::rgb(127.5, 0, 127.5);
        case Priority::medium:
            return ui::Color::rgb(255, 127.5, 0);
        case Priority::low:
            break;
    }
    // Low leaves the switch to end here, which gives the function a return on every path.
    return ui::Color::rgb(255, 255, 0);
}

std::optional<ui::Color> priorityColor(const std::optional<std::u16string>& code) {
    if (const auto p = priorityOf(code))
        return priorityColor(*p);
    return std::nullopt;
}

std::u16string sectionTitle(Priority p) {
    switch (p) {
        case Priority::critical:
            return t::kPrioridadCritica;
        case Priority::high:
            return t::kPrioridadAlta;
        case Priority::medium:
            return t::kPrioridadMedia;
        case Priority::low:
            break;
    }
    return t::kPrioridadBaja;
}

std::u16string listPriorityText(const std::optional<std::u16string>& code) {
    const auto p = priorityOf(code);
    if (!p)
        return {};
    // Only critical has its own list text; the other three share the overview's wording, so a
    // change in sectionTitle also changes the lists.
    return *p == Priority::critical ? std::u16string(t::kPrioridadCriticaLista) : sectionTitle(*p);
}

std::optional<std::u16string> headerPriorityText(const std::optional<std::u16string>& code) {
    const auto p = priorityOf(code);
    if (!p)
        return std::nullopt;
    static constexpr const char16_t* kTexts[] = {t::kCritica, t::kAlta, t::kMedia, t::kBaja};
    // Indexed by the enum value, so the texts must stay in the order critical, high, medium, low.
    return kTexts[static_cast<int>(*p)];
}

bool isClosed(const AlertRow& a) {
    return a.status == std::u16string_view(kClosedStatus);
}

bool isPointOfSale(const AlertRow& a) {
    return a.bpRole == std::u16string_view(kPointOfSaleRole);
}

bool isExpiry(const AlertRow& a) {
    return Utils::esAlertaConVencimiento(a.type.value_or(u""), a.category.value_or(u""));
}

std::optional<AlertPartner> partnerOf(AlertData& data, const AlertRow& a) {
    if (!a.bpNumber)
        return std::nullopt;
    // Every role other than kPointOfSaleRole is looked up as a distributor.
    return isPointOfSale(a) ? data.pointOfSale(*a.bpNumber) : data.distributor(*a.bpNumber);
}

std::u16string cardPartnerName(AlertData& data, const AlertRow& a) {
    const auto p = partnerOf(data, a);
    if (!p || !p->name || p->name->empty())
        return t::kNA;
    return *p->name;
}

int repetitions(const AlertRow& a) {
    if (!a.retries)
        return 0;
    return platform::readInt32(*a.retries);
}

std::u16string detailTitle(const std::optional<AlertPartner>& partner, const AlertRow& a) {
    const int n = repetitions(a);
    // A name that is present but empty still counts here, unlike in cardPartnerName. With the name
    // "Sol" and 2 repetitions the title is "Alerta de Sol (2º Repetición)"; with 0 it is "Alerta
    // de Sol".
    if (partner && partner->name) {
        if (n != 0)
            return platform::format(t::kAlertaDeRepeticion, *partner->name, n);
        return platform::format(t::kAlertaDe, *partner->name);
    }
    // Without a name, only an alert that is not a point of sale's keeps its count: 3 repetitions
    // give "Alerta de N/A (3º Repetición)", while a point of sale gets plain "Alerta".
    if (!isPointOfSale(a) && n != 0)
        return platform::format(t::kAlertaDeRepeticion, std::u16string(t::kNA), n);
    return t::kAlerta;
}

bool tratarPermiso(const std::optional<std::u16string>& value) {
    // An absent value compares unequal, so it gives no permission.
    return value == std::u16string_view(kPermitted);
}

std::optional<std::u16string> categoryText(AlertData& data, const AlertRow& a) {
    return data.categoryText(a.type.value_or(u""), a.category.value_or(u""));
}

std::u16string dayOf(const std::optional<platform::Date>& date) {
    return date ? dayText(*date) : std::u16string();
}

std::u16string expiryText(const AlertRow& a) {
    return a.expiryDate ? platform::format(t::kVencimiento, dayText(*a.expiryDate)) : std::u16string();
}

std::vector<AlertResult> liveResults(AlertData& data, const std::u16string& alertId) {
    std::vector<AlertResult> out;
    // The kept results are copied in the order they were read.
    for (auto& r : data.results(alertId))
        if (!r.deleted)
            out.push_back(r);
    return out;
}

}  // namespace app::alerts
