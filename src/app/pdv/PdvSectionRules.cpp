/*
 * Turns stored rows into what the section screens show, and makes numbers for new contacts. An
 * origin's text is cut at its separators, its date is read into a sortable number, and the list is
 * then ordered by that number. The functions keep no state; time zone, current time and the test
 * for used numbers come from the caller.
 */
#include "app/pdv/PdvSectionRules.h"

#include <algorithm>
#include <cstdio>

#include "platform/time/Calendar.h"
#include "platform/time/DateFormatter.h"

namespace app::sections {

namespace {

constexpr char16_t kMovementSeparator = u'>';
constexpr char16_t kLabelSeparator = u':';
constexpr char16_t kDatePattern[] = u"dd/MM/yyyy";
constexpr double kNoDate = 0;
// One day of seconds. It ends the search when every number tried is taken, and contactNumber then
// returns an empty text.
constexpr int kMaxSecondsTried = 86400;

// Keeps empty pieces, so the count is always separators plus one: "a>" gives "a" and "". The
// pieces are views into text, which must outlive them.
std::vector<std::u16string_view> split(std::u16string_view text, char16_t sep) {
    std::vector<std::u16string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::u16string_view::npos ? std::u16string_view::npos : at - start));
        if (at == std::u16string_view::npos)
            return parts;
        start = at + 1;
    }
}

}  // namespace

OriginEntry parseOrigin(const PdvOriginRow& row, const platform::TimeZone& zone) {
    OriginEntry e;
    e.code = row.bpId.value_or(u"");
    const std::u16string text = row.desc.value_or(u"");
    const auto parts = split(text, kMovementSeparator);
    // "Bar>Mov:05/03/2021" gives desc "Bar" and lastMov "05/03/2021". With no ">" or more than
    // one, the whole text becomes desc and order stays 0.
    if (parts.size() != 2) {
        e.desc = text;
        return e;
    }
    e.desc = std::u16string(parts[0]);
    const auto movement = split(parts[1], kLabelSeparator);
    // A second ":" in the movement, as in a time of day, also ends here: desc is kept but lastMov
    // stays empty.
    if (movement.size() != 2)
        return e;
    e.lastMov = std::u16string(movement[1]);
    if (const auto f = platform::DateFormatter::create(std::u16string_view(kDatePattern), zone))
        if (const auto d = f->parse(e.lastMov))
            e.order = d->timeIntervalSince1970();
    return e;
}

std::vector<OriginEntry> parseOrigins(const std::vector<PdvOriginRow>& rows, const platform::TimeZone& zone) {
    std::vector<OriginEntry> out;
    out.reserve(rows.size());
    for (const auto& r : rows)
        out.push_back(parseOrigin(r, zone));
    std::stable_sort(out.begin(), out.end(), [](const OriginEntry& a, const OriginEntry& b) {
        // Entries without a date are set apart first because dates before 1970 are negative:
        // orders 0, -50, 100 become 100, -50, 0, where a plain descending sort would put 0 before
        // -50.
        if ((a.order == kNoDate) != (b.order == kNoDate))
            return b.order == kNoDate;
        return a.order > b.order;
    });
    return out;
}

std::u16string shortDate(const std::optional<platform::Date>& date, const platform::TimeZone& zone) {
    if (!date)
        return {};
    const auto f = platform::DateFormatter::create(std::u16string_view(kDatePattern), zone);
    return f ? f->format(*date) : std::u16string();
}

std::u16string contactNumber(platform::Date now, const platform::TimeZone& zone,
                             const std::function<bool(const std::u16string&)>& taken) {
    const platform::Calendar calendar(zone);
    platform::Date when = now;
    for (int attempt = 0; attempt < kMaxSecondsTried; ++attempt, when = when + 1.0) {
        const auto c = calendar.components(when);
        if (!c)
            break;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d%02d%02d%02d%02d", c->day, c->month, c->hour, c->minute, c->second);
        std::u16string number(buf, buf + 10);
        // 5 March, 14:07:09 gives "0503140709"; if that is taken, the next try is "0503140710". An
        // empty function counts as nothing taken.
        if (!taken || !taken(number))
            return number;
    }
    return {};
}

std::u16string commentText(const std::vector<PdvCommentRow>& rows) {
    std::u16string text;
    for (const auto& r : rows) {
        if (r.state.deleted)
            continue;
        // A pending row's stored text is passed over, and pieces are joined with no separator
        // between them.
        if (r.state.pending) {
            if (r.updateText)
                text += *r.updateText;
            if (r.upsertText)
                text += *r.upsertText;
        } else if (r.text) {
            text += *r.text;
        }
    }
    return text;
}

bool isEmptyContact(const PdvContactValues& v) {
    // Tests presence, not content: a value that is present but blank still makes the contact count
    // as filled.
    return !v.nombre && !v.apellido && !v.cargo && !v.telefono && !v.movil && !v.email;
}

}  // namespace app::sections
