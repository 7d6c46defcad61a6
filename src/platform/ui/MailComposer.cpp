/*
 * Turns a draft into one mailto URL and hands it to the URL opener. Each value is percent-encoded
 * on its own before it is joined to the rest, so only the separators written here give the URL its
 * structure. The opener's yes or no becomes the result, which returns to the caller through the
 * main queue.
 */
#include "platform/ui/MailComposer.h"

#include "platform/dispatch/MainQueue.h"
#include "platform/text/PercentEncoding.h"
#include "platform/ui/UrlOpener.h"

namespace ui {
namespace {

std::string encodeAddress(const std::u16string& address) {
    const std::string encoded = platform::percentEncode(address, platform::PercentSet::formValue);
    std::string out;
    out.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        // A percent sign in the address is itself encoded, so "%40" here can only stem from an
        // "@": a typed "%40" arrives as "%2540" and stays that way.
        if (encoded.compare(i, 3, "%40") == 0) {
            out += '@';
            i += 2;
        } else {
            out += encoded[i];
        }
    }
    return out;
}

// Every line break as CR LF: a lone CR, a lone LF and CR LF each count as one.
std::u16string crlfLines(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i;
            }
            out += u"\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::string mailtoUrl(const MailDraft& draft) {
    std::string url = "mailto:";
    for (std::size_t i = 0; i < draft.to.size(); ++i) {
        if (i > 0) {
            url += ',';
        }
        url += encodeAddress(draft.to[i]);
    }
    // The first field with a value takes "?" and later ones "&"; with an empty subject the body
    // therefore follows "?".
    char separator = '?';
    const auto field = [&](const char* name, const std::u16string& value) {
        if (value.empty()) {
            return;
        }
        url += separator;
        url += name;
        url += '=';
        url += platform::percentEncode(value, platform::PercentSet::formValue);
        separator = '&';
    };
    field("subject", draft.subject);
    field("body", crlfLines(draft.body));
    return url;
}

void MailtoComposer::compose(const MailDraft& draft, std::function<void(MailResult)> finished) {
    const MailResult result = opener_.openUrl(mailtoUrl(draft)) ? MailResult::sent : MailResult::failed;
    if (finished) {
        // Posted although the result is already known, so that `finished` does not run inside this
        // call.
        platform::MainQueue::async([finished = std::move(finished), result] { finished(result); });
    }
}

}  // namespace ui
