/*
 * Joins the comment lines of one text type into a single text, and plans the steps that leave that
 * type with just its first line.
 */
#include "app/activity/ActivityComments.h"

namespace app {

std::u16string commentText(const std::vector<CommentLine>& lines, std::u16string_view type, bool closed) {
    std::u16string out;
    for (const auto& l : lines) {
        if (l.textId != type)
            continue;
        // Pending text goes before stored text, an update before a creation; once closed, only
        // stored text counts.
        if (!closed && l.pendingUpdate)
            out += *l.pendingUpdate;
        else if (!closed && l.pendingCreate)
            out += *l.pendingCreate;
        else if (l.text)
            out += *l.text;
    }
    return out;
}

std::vector<CommentStep> commentPlan(const std::vector<CommentLine>& lines, std::u16string_view type) {
    std::vector<CommentStep> steps;
    std::optional<std::size_t> first;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].textId != type)
            continue;
        if (lines[i].ind == kFirstCommentLine)
            first = i;
        else
            steps.push_back({CommentStep::Kind::deleteOnBackend, i});
    }
    // The step for the first line comes last: with it at index 1 of three, 0 and 2 are deleted,
    // then 1 is written.
    if (!first)
        steps.push_back({CommentStep::Kind::createNew, 0});
    else if (lines[*first].lastOperation == kUpsertCommentOperation)
        steps.push_back({CommentStep::Kind::replaceCreated, *first});
    else
        steps.push_back({CommentStep::Kind::update, *first});
    return steps;
}

}  // namespace app
