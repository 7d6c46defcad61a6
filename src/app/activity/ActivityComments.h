// ActivityComments: the three free-text comments of an activity ("ZP01" objectives, "ZP02" results, "ZP03" next
// visit) as comment lines. Reading joins the lines of a type, preferring the text of a pending update, then of a
// pending create, to the synchronised text. Writing keeps the application's text in the line "00": the other
// lines are deleted on the back end and submitted, and the "00" line is updated, or replaced by a fresh line when
// its creation is still on its way. A type without any "00" line gets a new one, so the text is never lost.
//
// Threads: any (pure functions).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

namespace comment_types {
inline constexpr char16_t kObjective[] = u"ZP01";
inline constexpr char16_t kResult[] = u"ZP02";
inline constexpr char16_t kNextVisit[] = u"ZP03";
}  // namespace comment_types

inline constexpr char16_t kFirstCommentLine[] = u"00";
inline constexpr char16_t kUpsertCommentOperation[] = u"ACTVT_UPSERT_COMMENT";

struct CommentLine {
    std::u16string textId;  // TEXTID
    std::u16string ind;     // IND
    std::optional<std::u16string> text;           // TEXT
    std::optional<std::u16string> pendingUpdate;  // text of a pending ACTVT_UPDATE_COMMENTS
    std::optional<std::u16string> pendingCreate;  // text of a pending ACTVT_UPSERT_COMMENT
    std::u16string lastOperation;
};

// The comment of the type as shown; the lines of a closed activity only have their TEXT.
std::u16string commentText(const std::vector<CommentLine>& lines, std::u16string_view type, bool closed);

struct CommentStep {
    enum class Kind {
        deleteOnBackend,  // ACTVT_DEL_COMMENT_FROM_CDB and submitPending of the line
        replaceCreated,   // cancel the line's pending creation and record a fresh "00" line with the text
        update,           // ACTVT_UPDATE_COMMENTS with the text
        createNew,        // a new "00" line of the type with ACTVT_UPSERT_COMMENT
    };
    Kind kind;
    std::size_t line = 0;  // index into the lines (not for createNew)
    bool operator==(const CommentStep&) const = default;
};

// What storing a text of the type does to the lines, in order.
std::vector<CommentStep> commentPlan(const std::vector<CommentLine>& lines, std::u16string_view type);

}  // namespace app
