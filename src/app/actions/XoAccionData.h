// ActionData: what the commercial-action screens read of the CMKT package (the actions with their channels,
// provinces, fronts, products, comment lines and quota, the action customizing, the activations) and of the KOLVA
// package (point-of-sale names and addresses, channel and front texts). The screens hold plain rows and ask again
// by key; the real implementation works on the packages' entities, tests install tables of their own.
//
// Threads: reads may run on any thread (the list's and the activations' background readings). Any read may throw
// (the data layer's exception); the screens decide what a failed read shows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/time/Time.h"

namespace app {

struct ActionRow {
    std::u16string actionId;
    std::optional<std::u16string> description;
    std::optional<std::u16string> type;    // ACTION_TYPE
    std::optional<std::u16string> status;  // STATUS
    std::optional<std::u16string> parentDescr;
    std::optional<std::u16string> objective;
    std::u16string typeDetail;
    std::u16string accionAnt;  // "X": an action that is not new
    std::u16string productId;  // the action's material, "" without one
    std::u16string productText;
    std::optional<std::int64_t> unitCost;  // as a whole number
    std::optional<std::u16string> unitCostCurrency;
    std::optional<platform::Date> start;
    std::optional<platform::Date> end;
};

struct ActionProduct {
    std::u16string actionId;
    std::u16string productId;
    std::u16string productDescr;
};

struct ActionChannelRow {
    std::u16string actionId;
    std::u16string horecaCode;
};

// A row of one of the action customizing tables: its code and its description.
struct ActionCodeText {
    std::u16string code;
    std::u16string text;
};

struct ActionQuota {
    std::optional<std::int64_t> plan, assigned, implemented;
};

// An activation: a lead whose OBJ_REF is the action.
struct ActionActivation {
    std::u16string leadId;
    std::optional<std::u16string> desc;      // LEAD_DESC
    std::optional<std::u16string> status;    // LEAD status code
    std::optional<std::u16string> bpNumber;  // the point of sale
};

struct ActionPdvAddress {
    std::optional<std::u16string> standard;  // STANDARDADDRESS, "X" the standard one
    std::optional<std::u16string> streetType, street, number, city;
};

// What an activation row shows of its point of sale.
struct ActionPdvPlace {
    std::optional<std::u16string> name;
    std::vector<ActionPdvAddress> addresses;
};

class ActionData {
  public:
    virtual ~ActionData() = default;

    // Actions with an ACTION_ID, newest start first, then newest end.
    virtual std::vector<ActionRow> allOrderedByDates() = 0;
    virtual std::vector<ActionRow> byType(const std::u16string& type) = 0;
    virtual std::vector<ActionRow> byStatus(const std::u16string& status) = 0;
    virtual std::optional<ActionRow> byId(const std::u16string& actionId) = 0;

    // Product rows whose PRODUCT_DESCR is LIKE the pattern.
    virtual std::vector<ActionProduct> productsLike(const std::u16string& pattern) = 0;
    // Channel rows of any of the codes (every row for no code).
    virtual std::vector<ActionChannelRow> channelRows(const std::vector<std::u16string>& codes) = 0;

    // The action's children, in relationship order.
    virtual std::vector<std::u16string> channels(const std::u16string& actionId) = 0;   // HORECA_COD
    virtual std::vector<std::u16string> provinces(const std::u16string& actionId) = 0;  // PROVINCIA_DESC
    virtual std::vector<std::u16string> fronts(const std::u16string& actionId) = 0;     // FRENTE_COD
    virtual std::vector<ActionProduct> products(const std::u16string& actionId) = 0;
    // TEXT of the comment lines of one text id, in IND order.
    virtual std::vector<std::optional<std::u16string>> commentLines(const std::u16string& actionId,
                                                                    const std::u16string& textId) = 0;
    // The quota row the screens show (the local copy while changes wait), or nullopt.
    virtual std::optional<ActionQuota> quota(const std::u16string& actionId) = 0;

    // Customizing, in table order.
    virtual std::vector<ActionCodeText> statuses() = 0;
    virtual std::vector<ActionCodeText> types() = 0;
    virtual std::vector<ActionCodeText> objectives() = 0;
    virtual std::vector<ActionCodeText> typeDetails() = 0;
    virtual std::vector<ActionCodeText> leadStatuses() = 0;
    // Texts of the KOLVA customizing, nullopt without a row.
    virtual std::optional<std::u16string> channelText(const std::u16string& horecaCode) = 0;
    virtual std::optional<std::u16string> frontText(const std::u16string& frenteCode) = 0;
    // Every Horeca channel, in table order.
    virtual std::vector<ActionCodeText> allChannels() = 0;

    // Activations of the action (order not promised) and the points of sale behind them.
    virtual std::vector<ActionActivation> activations(const std::u16string& actionId) = 0;
    virtual std::optional<std::u16string> pdvName(const std::u16string& bpNumber) = 0;
    virtual std::vector<ActionPdvAddress> addresses(const std::u16string& bpNumber) = 0;
    // pdvName() and the addresses of each number, in the order given; the addresses hold at least those marked "X",
    // in their order. This one reads them number by number; the packages' reads the heads' names and the standard
    // addresses, one statement per table.
    virtual std::vector<ActionPdvPlace> places(const std::vector<std::u16string>& bpNumbers);

    // The installed one (the packages' when none is installed).
    static std::shared_ptr<ActionData> current();
    static void install(std::shared_ptr<ActionData> data);
};

// The packages' rows.
std::shared_ptr<ActionData> packageActionData();

}  // namespace app
