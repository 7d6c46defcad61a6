// How much each free-text field of the screens takes. A field either stops at what its stored row holds (the data
// model's length of the attribute, in UTF-16 code units as the object layer counts; the column keeps four bytes a
// character, so a text of that length is always kept whole) and shows what is left, or, for a comment, takes up to
// four comment rows: the whole text travels in the operation's IM_TEXT, the back end keeps it in rows "00" to "03"
// of the row's length, and the screens join them again. docs/screens.md lists every field with its limit.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/TextField.h"

namespace app::text_limits {

// TEXT of a comment row (point of sale, distributor, task, notice, alert, activity).
inline constexpr int kCommentRow = 132;
// The rows one comment takes, "00" to "03": the 528 characters a comment has always been given.
inline constexpr int kCommentRows = 4;
inline constexpr int kComment = kCommentRow * kCommentRows;
// NAME_FIRST, NAME_LAST, REST_DAY, APERTURE_COMMENT, ACTVT_DESC, COMPANY_NAME.
inline constexpr int kName = 40;
inline constexpr int kPosition = 20;    // CP_POSITION
inline constexpr int kTelephone = 30;   // TEL_NUMBER, MOB_NUMBER
inline constexpr int kEmail = 241;      // SMT_ADR, EMAIL
inline constexpr int kWeb = 132;        // URL_WEB
inline constexpr int kStreet = 60;      // STREET
inline constexpr int kPostalCode = 10;  // POST_CODE
inline constexpr int kAnswer = 250;     // RESP_TEXTO of a questionnaire's answer

// The field stops at `length` characters and shows how many are left.
inline ui::TextFieldModel& limitTo(ui::TextFieldModel& field, int length) {
    field.maxLength = length;
    field.showsRemaining = true;
    return field;
}

}  // namespace app::text_limits
