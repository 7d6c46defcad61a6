// Rules of the point-of-sale section screens that need no screen: the origins' parsing and order, the contact
// number of a new contact, the comment text shown and the dates of the status (the e-mail check is the shell's,
// EmailAddress.h).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/pdv/PdvSectionStore.h"
#include "platform/core/Date.h"
#include "platform/time/TimeZone.h"

namespace app::sections {

// One origin as shown: DESC split into the origin and its last movement.
struct OriginEntry {
    std::u16string code;     // BP_ID, or empty
    std::u16string desc;     // the part before ">", or the whole text
    std::u16string lastMov;  // the text after ":" of the part after ">", unchanged; or empty
    double order = 0;        // lastMov read as "dd/MM/yyyy" in seconds since 1970; 0 when it does not read
};

OriginEntry parseOrigin(const PdvOriginRow& row, const platform::TimeZone& zone);
// The entries of the rows, most recent last movement first; entries without a date keep their order at the end.
std::vector<OriginEntry> parseOrigins(const std::vector<PdvOriginRow>& rows, const platform::TimeZone& zone);

// "dd/MM/yyyy" of the date in the zone; empty without a date.
std::u16string shortDate(const std::optional<platform::Date>& date, const platform::TimeZone& zone);

// The contact number of a new contact: "ddMMHHmmss" of `now` in the zone, on the 24-hour clock, moved on by one
// second while `taken` answers yes, so that no two contacts of a partner share it.
std::u16string contactNumber(platform::Date now, const platform::TimeZone& zone,
                             const std::function<bool(const std::u16string&)>& taken);

// The comment text shown: the rows' pieces in order, without deleted rows; a pending row shows the texts of its
// pending update and creation.
std::u16string commentText(const std::vector<PdvCommentRow>& rows);

// Whether a contact carries none of its six values (such a row is a download stub, not listed).
bool isEmptyContact(const PdvContactValues& v);

}  // namespace app::sections
