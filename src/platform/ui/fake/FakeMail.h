// FakeMailComposer and FakeUrlOpener: record what a screen asked for. The composer keeps each draft with its
// completion until the test answers it (finish), as the user would in the mail program; the opener answers with
// a settable result.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/MailComposer.h"
#include "platform/ui/UrlOpener.h"

namespace ui::fake {

class FakeMailComposer final : public MailComposer {
  public:
    struct Record {
        MailDraft draft;
        std::function<void(MailResult)> finished;
        bool answered = false;
    };

    bool canSendMail() const override { return canSend; }
    void compose(const MailDraft& draft, std::function<void(MailResult)> finished) override;

    // Ends the newest unanswered draft with `result` (its completion runs now). False when none waits.
    bool finish(MailResult result);
    const std::vector<Record>& drafts() const { return drafts_; }

    bool canSend = true;

  private:
    std::vector<Record> drafts_;
};

class FakeUrlOpener final : public UrlOpener {
  public:
    bool openUrl(const std::string& url) override {
        opened.push_back(url);
        return answer;
    }

    std::vector<std::string> opened;
    bool answer = true;
};

}  // namespace ui::fake
