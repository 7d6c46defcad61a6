// DstrbRows: the distributor screens' contents as plain values, and the rules that order, group, search, filter and
// lay them out. The list reads the reseller rows once into DstrbRow values (DstrbStore), so that every search and
// filter runs on an immutable snapshot off the main thread; nothing here touches the database.
//
// Typed texts are data: the search and the filter find them as literal parts of a row's text, compared without
// regard to case, never as patterns, so "%" and "_" are searched for as characters.
//
// Threads: pure functions over values; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

using DstrbText = std::optional<std::u16string>;

// One reseller as the list shows and filters it.
struct DstrbRow {
    std::u16string key;  // RESLLER_NUM
    DstrbText name, city, postalCode, type;
};

// A reseller type of the filter's picker.
struct DstrbType {
    std::u16string code;         // RESELLER_TYPE
    std::u16string description;  // TYPE_DESC
};

// Name order: a plain comparison of the UTF-16 code units; an absent name sorts as an empty one, first.
void dstrbSortByName(std::vector<DstrbRow>& rows);

// The search-bar rule: the rows, in order, whose name holds the text; rows without a name are never found.
std::vector<DstrbRow> dstrbNameSearch(const std::vector<DstrbRow>& rows, std::u16string_view text);

// Sections by initial: the upper-cased first whole character of the name (" " for an empty or absent name),
// the titles in plain order (so " " comes first), each section's rows in the rows' order.
struct DstrbSection {
    std::u16string title;
    std::vector<std::size_t> rows;  // indexes into the rows
};
std::vector<DstrbSection> dstrbSections(const std::vector<DstrbRow>& rows);

// The filter's query: one match test per given value, in the order name, locality, postal code, type, joined by
// "and". No test at all: every row.
enum class DstrbAttribute { name, city, postalCode, type };
struct DstrbMatchTest {
    DstrbAttribute attribute;
    std::u16string value;
    bool operator==(const DstrbMatchTest&) const = default;
};
struct DstrbQuery {
    std::vector<DstrbMatchTest> tests;
    bool matches(const DstrbRow& row) const;
};
// Absent and empty values add no test.
DstrbQuery dstrbDynamicQuery(const DstrbText& nombre, const DstrbText& localidad, const DstrbText& codigo,
                             const DstrbText& tipo);
// The rows that satisfy the query, in their order.
std::vector<DstrbRow> dstrbRunQuery(const std::vector<DstrbRow>& rows, const DstrbQuery& query);

// The general information of one distributor.
struct DstrbAddress {
    DstrbText standard;  // STANDARDADDRESS ("X" for the standard one)
    DstrbText streetType, street;
};
struct DstrbManager {
    DstrbText firstName, lastName, fromKz1;
};
struct DstrbInfo {
    std::u16string key;
    DstrbText name, taxNum, city, type, telNumber, email;
    std::vector<DstrbAddress> addresses;
    std::vector<DstrbAddress> storeAddresses;
    std::vector<DstrbManager> managers;
};

// "STREET_TYPE STREET", empty when either part is missing.
std::u16string dstrbStreetText(const DstrbAddress& address);
// The standard address: the last address marked "X" wins; empty without one.
std::u16string dstrbStandardAddress(const std::vector<DstrbAddress>& addresses);
// "first last"; "N/A" when either is missing.
std::u16string dstrbManagerName(const DstrbManager& manager);

// The general-information table's sections, in order; managers and store addresses only when there are any.
enum class DstrbInfoSection { general, information, managers, storeAddresses };
std::vector<DstrbInfoSection> dstrbInfoSections(const DstrbInfo& info);
// The height of the detail's general-information row: 500 plus 50 per store address and per manager.
double dstrbHeaderRowHeight(const DstrbInfo* info);

// One comment row of a reseller.
struct DstrbCommentRow {
    std::int64_t id = 0;  // the row's surrogate key
    std::u16string ind;
    DstrbText text;
    bool deleted = false;
    DstrbText updateText;  // the pending update's "IM_TEXT"
    DstrbText upsertText;  // the pending upsert's "IM_TEXT"
};
// The text the comment screen shows: for each row not deleted, its pending update text, else its pending upsert
// text, else its own text, joined with nothing between: the back end keeps a long comment in rows of the row's
// length, cut anywhere in a word, and the screen gives it back as typed.
std::u16string dstrbCommentText(const std::vector<DstrbCommentRow>& rows);

// One logistic relation.
struct DstrbLogisticRow {
    std::u16string related;  // RESLLER_REL
    DstrbText name;
};
inline constexpr char16_t kDstrbSubDealer[] = u"ZDISSC";
inline constexpr char16_t kDstrbSubDistributor[] = u"ZDISSD";

}  // namespace app
