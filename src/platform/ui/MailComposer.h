// MailComposer: an e-mail that the user finishes and sends in the mail program. A screen fills a MailDraft and
// asks the composer; the composer calls `finished` once, later, on the main queue, with how it ended.
//
// MailtoComposer is the desktop's composer: it hands the draft to the system's mail program as a "mailto:" URL
// (RFC 6068) through a UrlOpener, and reports `sent` once the program took it (what the user then does there is
// not seen) or `failed` when no program took it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ui {

class UrlOpener;

struct MailDraft {
    std::vector<std::u16string> to;
    std::u16string subject;
    std::u16string body;  // plain text; line breaks may be "\n" or "\r\n"
};

enum class MailResult { cancelled, saved, sent, failed };

class MailComposer {
  public:
    virtual ~MailComposer() = default;
    // Whether this device can send mail at all; a screen opens nothing when it cannot.
    virtual bool canSendMail() const = 0;
    // Main thread. `finished` may be empty.
    virtual void compose(const MailDraft& draft, std::function<void(MailResult)> finished) = 0;
};

// The "mailto:" URL of the draft: the recipients joined by "," and the subject and body as header fields. Every
// character of a value that is not unreserved (the "@" of an address excepted) is percent-encoded as UTF-8, so
// that no value can end its field or add one ("?cc=" in an address stays part of it); a body's line breaks are
// sent as CR LF, as the scheme asks.
std::string mailtoUrl(const MailDraft& draft);

class MailtoComposer final : public MailComposer {
  public:
    explicit MailtoComposer(UrlOpener& opener) : opener_(opener) {}
    bool canSendMail() const override { return true; }
    void compose(const MailDraft& draft, std::function<void(MailResult)> finished) override;

  private:
    UrlOpener& opener_;
};

}  // namespace ui
