#include "platform/ui/fake/FakeMail.h"

namespace ui::fake {

void FakeMailComposer::compose(const MailDraft& draft, std::function<void(MailResult)> finished) {
    drafts_.push_back({draft, std::move(finished), false});
}

bool FakeMailComposer::finish(MailResult result) {
    for (auto it = drafts_.rbegin(); it != drafts_.rend(); ++it) {
        if (!it->answered) {
            it->answered = true;
            // The completion may compose again (and grow the list): run a copy.
            auto finished = it->finished;
            if (finished) {
                finished(result);
            }
            return true;
        }
    }
    return false;
}

}  // namespace ui::fake
