/*
 * Parses a string strictly and returns the hand-off's own verdict for URLs that pass.
 */
#include "platform/ui/qt/QtUrlOpener.h"

#include <QtGui/QDesktopServices>

namespace ui::qt {

QtUrlOpener::QtUrlOpener(Handoff handoff) : handoff_(std::move(handoff)) {
    if (!handoff_) {
        handoff_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    }
}

bool QtUrlOpener::openUrl(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    // A relative reference such as page.html parses as valid, so only the scheme test stops it.
    if (!parsed.isValid() || parsed.scheme().isEmpty()) {
        return false;
    }
    return handoff_(parsed);
}

}  // namespace ui::qt
